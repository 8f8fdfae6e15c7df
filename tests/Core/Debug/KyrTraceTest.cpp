// The trace entry points, the records the debug monitor receives, the error and
// warning loggers and the check macros.
//
// A monitor window exists from before the first trace of this process (the global
// environment below), so the trace clients of this program find it at their first
// call. Cases without a monitor run in fresh copies of the probe module.

#include "MonitorWindow.h"
#include "ProbeModule.h"

#include <KyrDebug.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class MonitorEnvironment : public testing::Environment {
public:
  void SetUp() override { monitor::Start(); }
};
// Registered while static objects are initialised, before the tests run. The framework takes
// ownership of the environment and deletes it, so nothing here may.
const testing::Environment* const gMonitorEnvironment = testing::AddGlobalTestEnvironment(new MonitorEnvironment);

class TraceTest : public testing::Test {
protected:
  // Starts each test with a running monitor and an empty log, because the tests count records and
  // address them by index.
  void SetUp() override {
    if (!monitor::Running())
      monitor::Start();
    monitor::Take();
  }
  void TearDown() override {
    // Later tests of this process rely on a running monitor.
    if (!monitor::Running())
      monitor::Start();
  }
};

// Stores the low byte first: 0x789 with size 4 becomes 89 07 00 00. The caller must make the
// vector long enough, as nothing is extended.
void PutLE(std::vector<uint8_t>& bytes, size_t offset, uint64_t value, size_t size) {
  for (size_t i = 0; i < size; ++i)
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint64_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// If the path has no slash, rfind gives npos, and adding 1 wraps to 0, so the whole path is used
// as the name.
std::u16string ExeName() {
  WCHAR path[256] = {};
  GetModuleFileNameW(nullptr, path, 256);
  std::u16string s(path);
  return s.substr(s.rfind(u'/') + 1);
}

TEST_F(TraceTest, RecordBytesAsTheMonitorReadsThem) {
  const WCHAR* text = u"Überprüfung 42";
  const char* path = "Core/Include/kyrtempl.h";
  ASSERT_TRUE(KyrTraceW(text, 0x8040000, 0xAB0064BE, path, 1234));
  const auto got = monitor::Take();
  ASSERT_EQ(got.size(), 1u);
  const ReceivedRecord& r = got[0];

  // Builds the 72-byte record by hand at fixed offsets. A changed field order, width or alignment
  // shows up here even if sender and receiver share the same structure and would agree with each
  // other.
  std::vector<uint8_t> expected(72, 0);
  PutLE(expected, 0, GetCurrentProcessId(), 4);
  PutLE(expected, 4, GetCurrentThreadId(), 4);
  // The text has 14 UTF-16 units. Ü and ü count as one each, where a UTF-8 byte count would give
  // 16.
  PutLE(expected, 8, 14, 4);
  // The record holds the address of the caller's text and not the text itself, so the text has to
  // stay valid until the send returns.
  PutLE(expected, 16, Address(text), 8);
  PutLE(expected, 24, std::strlen(path), 4);
  PutLE(expected, 32, Address(path), 8);
  PutLE(expected, 40, 1234, 4);
  PutLE(expected, 44, 0x8040100, 4);
  // The top byte of the colour is cut off: 0xAB0064BE becomes 0x64BE.
  PutLE(expected, 48, 0x64BE, 4);
  PutLE(expected, 52, 0x789, 4);
  PutLE(expected, 56, r.record.exeName, 8); // checked through the text it points to
  PutLE(expected, 64, ExeName().size(), 4);
  std::vector<uint8_t> actual(r.bytes.begin(), r.bytes.end());
  // These gaps come from aligning the 8-byte fields after 4-byte ones, and at 68 from rounding up
  // the record's size. They are zeroed to match the expected block.
  for (size_t padding : {12u, 28u, 68u}) // contents undefined
    std::memset(actual.data() + padding, 0, 4);
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(r.bytes[52], 0x89);
  EXPECT_EQ(r.bytes[53], 0x07);

  EXPECT_EQ(r.text, u"Überprüfung 42");
  EXPECT_TRUE(r.textTerminated);
  EXPECT_EQ(r.path, path);
  EXPECT_EQ(r.exeName, ExeName());
  EXPECT_EQ(r.exeName, u"KyrDebugTests");
  EXPECT_EQ(r.lParam, static_cast<LPARAM>(GetCurrentProcessId()));
}

// Each entry point, with and without a source path, with flags and colours at their edges.
TEST_F(TraceTest, EntryPointsFillTheRecord) {
  enum class Entry { A, W, Str };
  struct Case {
    Entry entry;
    DWORD flags, colour;
    const char* path;
    int line;
    DWORD wantFlags, wantColour;
  };
  // 0x100 is always added to the flags and does no harm where it is already set. The colour keeps
  // its low 24 bits, so 0x12000000 becomes 0. An empty path is not the same as a null one: it
  // keeps its address and line, with length 0.
  const Case cases[] = {
      {Entry::A, 0, 0, nullptr, 77, 0x100, 0},
      {Entry::W, 2, 0xFF, "Src/Ductora/PipeTools.cpp", 9, 0x102, 0xFF},
      {Entry::Str, 0x8040002, 0x64BE, "x", 1, 0x8040102, 0x64BE},
      {Entry::A, 0xFFFFFFFF, 0xFFFFFFFF, "Core/Include/KyrMap.h", 500, 0xFFFFFFFF, 0xFFFFFF},
      {Entry::W, 0x100, 0x12000000, nullptr, 5, 0x100, 0},
      {Entry::Str, 0xC080000, 0xAB0000BE, "", 3, 0xC080100, 0xBE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.entry) << " flags " << c.flags);
    bool sent = false;
    switch (c.entry) {
    // The narrow entry takes one byte per letter in code page 1251, so these six bytes must arrive
    // as the same six letters the other two entries send.
    case Entry::A: sent = KyrTraceA("\xCF\xF0\xE8\xE2\xE5\xF2", c.flags, c.colour, c.path, c.line); break; // CP1251
    case Entry::W: sent = KyrTraceW(u"Привет", c.flags, c.colour, c.path, c.line); break;
    case Entry::Str: sent = KyrTraceStr(KyrStringW(u"Привет"), c.flags, c.colour, c.path, c.line); break;
    }
    EXPECT_TRUE(sent);
    const auto got = monitor::Take();
    ASSERT_EQ(got.size(), 1u);
    const DebugMonitorRecord& r = got[0].record;
    EXPECT_EQ(got[0].text, u"Привет");
    EXPECT_EQ(r.textLength, 6u);
    EXPECT_EQ(r.flags, c.wantFlags);
    EXPECT_EQ(r.colour, c.wantColour);
    EXPECT_EQ(r.marker, 0x789u);
    EXPECT_EQ(r.processId, GetCurrentProcessId());
    if (c.path) {
      // The address is compared, not the characters, which shows that the path is passed on
      // without a copy.
      EXPECT_EQ(r.path, Address(c.path));
      EXPECT_EQ(r.pathLength, std::strlen(c.path));
      EXPECT_EQ(r.line, c.line);
    } else {
      EXPECT_EQ(r.path, 0u) << "no path: null address, length 0 and line 0";
      EXPECT_EQ(r.pathLength, 0u);
      EXPECT_EQ(r.line, 0);
    }
  }
}

// Reads the count of holders that lies 12 bytes before the characters. This depends on the memory
// layout of KyrStringW and has to change with it.
int32_t Holders(const KyrStringW& s) {
  int32_t refs;
  std::memcpy(&refs, reinterpret_cast<const BYTE*>(static_cast<const WCHAR*>(s)) - 12, sizeof(refs));
  return refs;
}

TEST_F(TraceTest, TraceStrReleasesItsString) {
  KyrStringW text(u"kept by the caller");
  // The starting count must be 1, or the comparison after the call would not tell a released copy
  // from one still held.
  ASSERT_EQ(Holders(text), 1);
  EXPECT_TRUE(KyrTraceStr(text, 2, 0xFF, nullptr, 0));
  EXPECT_EQ(Holders(text), 1) << "the entry point's copy is gone when it returns";
  EXPECT_EQ(monitor::Take().size(), 1u);
}

TEST_F(TraceTest, ReportErrorAndWarningFormatCountAndTrace) {
  struct Case {
    bool warning;
    HRESULT code;
    const WCHAR* text;
    const char16_t* line;
    DWORD colour;
  };
  // Code 0 is printed as (0), while KYR_NO_ERROR_CODE leaves the brackets out altogether. Null
  // text is printed as empty. Errors and warnings differ in the leading word, the colour and the
  // counter.
  const Case cases[] = {
      {false, static_cast<HRESULT>(0x80004005), u"LOGERR zozor", u"ERROR(80004005) 'LOGERR zozor'", 0xBE},
      {false, KYR_NO_ERROR_CODE, u"LOGERR zozor", u"ERROR 'LOGERR zozor'", 0xBE},
      {false, 0, u"", u"ERROR(0) ''", 0xBE},
      {false, static_cast<HRESULT>(0x8007000E), nullptr, u"ERROR(8007000E) ''", 0xBE},
      {true, static_cast<HRESULT>(0x8004BA10), u"newer", u"WARNING(8004BA10) 'newer'", 0x64BE},
      {true, KYR_NO_ERROR_CODE, u"Нет таблицы", u"WARNING 'Нет таблицы'", 0x64BE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(c.code));
    // The counters run on through the whole process, so the test compares the change and not the
    // value. Both are checked, since a warning must not count as an error.
    const LONG errors = gKyCoreErrorCount;
    const LONG warnings = gKyCoreWarningCount;
    if (c.warning)
      ReportWarning(c.code, c.text, "Src/Tabulon/Spec.cpp", 31);
    else
      ReportError(c.code, c.text, "Src/Tabulon/Spec.cpp", 31);
    EXPECT_EQ(gKyCoreErrorCount, errors + (c.warning ? 0 : 1));
    EXPECT_EQ(gKyCoreWarningCount, warnings + (c.warning ? 1 : 0));
    const auto got = monitor::Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, c.line);
    EXPECT_EQ(got[0].record.flags, 0xC080100u);
    EXPECT_EQ(got[0].record.colour, c.colour);
    EXPECT_EQ(got[0].path, "Src/Tabulon/Spec.cpp");
    EXPECT_EQ(got[0].record.line, 31);
  }
}

// ---- The check macros ----

constexpr const char* kThisFile = "tests/Core/Debug/KyrTraceTest.cpp";

// Gives the line of the check two lines below. Nothing may be inserted between, and the same holds
// for the next constant.
constexpr int kErrRetLine = __LINE__ + 2;
HRESULT ReturnOnFailure(HRESULT hr) {
  ERRRET(hr);
  // S_FALSE marks that the check let the call through, as the macro itself returns the failed
  // code.
  return S_FALSE;
}
constexpr int kErrRetPtrLine = __LINE__ + 2;
HRESULT ReturnOnNull(const void* p) {
  ERRRET_PTR(p);
  return S_OK;
}
HRESULT ReturnIf(bool missing) {
  ERRRET_IF(missing, E_FAIL);
  return S_OK;
}
HRESULT LoggedReturn(HRESULT hr) {
  ERRRET_LOG(hr);
  return S_FALSE;
}
// The macro puts the text of its condition into the log, so the name x and the spacing are part of
// what the test below expects.
HRESULT ConditionReturn(int x) {
  RETERRIF(x > 1, E_INVALIDARG);
  return S_OK;
}
// The third argument is what the function returns, which lets a function that does not return an
// HRESULT use the check. The code in the second goes to the log.
bool ConditionReturn3(const void* format) {
  RETERRIF3(!format, E_FAIL, false);
  return true;
}

TEST_F(TraceTest, ReturningChecks) {
  // Serves as an address that is not null; its value is not used.
  const int line = __LINE__;
  EXPECT_EQ(ReturnOnFailure(E_NOTIMPL), E_NOTIMPL);
  EXPECT_EQ(ReturnOnFailure(S_OK), S_FALSE);
  EXPECT_EQ(ReturnOnNull(nullptr), E_POINTER);
  EXPECT_EQ(ReturnOnNull(&line), S_OK);
  EXPECT_EQ(ReturnIf(true), E_FAIL);
  EXPECT_EQ(ReturnIf(false), S_OK);
  auto got = monitor::Take();
  // Three of the six calls fail: the first, third and fifth. The others must leave no trace.
  ASSERT_EQ(got.size(), 3u) << "only failed checks write";
  for (const auto& r : got) {
    EXPECT_EQ(r.text, u"ERRRET : ");
    EXPECT_EQ(r.record.flags, 0x102u);
    EXPECT_EQ(r.record.colour, 0xFFu);
    EXPECT_EQ(r.path, kThisFile);
  }
  EXPECT_EQ(got[0].record.line, kErrRetLine) << "the line of the check itself";
  EXPECT_EQ(got[1].record.line, kErrRetPtrLine);

  const LONG errors = gKyCoreErrorCount;
  EXPECT_EQ(LoggedReturn(E_ACCESSDENIED), E_ACCESSDENIED);
  EXPECT_EQ(LoggedReturn(S_FALSE), S_FALSE);
  EXPECT_EQ(ConditionReturn(2), E_INVALIDARG);
  EXPECT_EQ(ConditionReturn(1), S_OK);
  EXPECT_FALSE(ConditionReturn3(nullptr));
  EXPECT_TRUE(ConditionReturn3(&line));
  // These logging checks raise the error count. The failed ones are E_ACCESSDENIED, x = 2 and the
  // null format; S_FALSE is a success code and is not counted.
  EXPECT_EQ(gKyCoreErrorCount, errors + 3);
  got = monitor::Take();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, u"ERROR(80070005) 'ERRRET zozor'");
  // 0x80070057 is E_INVALIDARG, printed in upper-case hexadecimal without a prefix, followed by
  // the condition as it stands in ConditionReturn.
  EXPECT_EQ(got[1].text, u"ERROR(80070057) 'RETERRIF zozor, expr: x > 1 '");
  EXPECT_EQ(got[2].text, u"ERROR(80004005) 'RETERRIF3 zozor, expr: !format '");
  for (const auto& r : got) {
    EXPECT_EQ(r.record.flags, 0xC080100u);
    EXPECT_EQ(r.path, kThisFile);
  }
}

TEST_F(TraceTest, LoopChecksLeaveOrSkip) {
  const HRESULT results[] = {S_OK, E_FAIL, S_OK, E_FAIL};
  std::vector<int> continued;
  for (int i = 0; i < 4; ++i) {
    // The macro must act on this loop. If its continue sat inside a loop of its own, the push
    // below would also run for the failed results at 1 and 3.
    ERRCONTINUE(results[i]);
    continued.push_back(i);
  }
  EXPECT_EQ(continued, (std::vector<int>{0, 2}));

  int brokeAt = -1;
  for (int i = 0; i < 4; ++i) {
    // Stored before the check, so it holds the index at which the loop was left: 1, the first
    // failure.
    brokeAt = i;
    ERRBREAK(results[i]);
  }
  EXPECT_EQ(brokeAt, 1);

  const int* items[] = {&brokeAt, nullptr, &brokeAt};
  int seen = 0;
  for (const int* p : items) {
    ERRCONTINUE_PTR(p);
    ++seen;
  }
  // The null in the middle is skipped and the loop goes on to the third element.
  EXPECT_EQ(seen, 2);
  for (const int* p : items) {
    ERRBREAK_PTR(p);
  }
  // Passes through all three outcomes: 0 is skipped, 1 runs through both checks silently, and 2
  // leaves the loop. That makes one trace of each kind.
  for (int i = 0; i < 3; ++i) {
    ERRCONTINUE_IF(i == 0);
    ERRBREAK_IF(i == 2);
  }
  int logged = 0;
  for (int i = 0; i < 3; ++i) {
    ++logged;
    ERRBREAK_LOG(results[i]);
  }
  // Counted before the check, so the failing second round is included and the third does not take
  // place.
  EXPECT_EQ(logged, 2);
  const bool ok = false;
  // Of these four lines the first and third write. A false condition and a success code stay
  // silent.
  LOGERRIF(!ok, E_FAIL);
  LOGERRIF(ok, E_FAIL);
  LOGERR(E_NOINTERFACE);
  LOGERR(S_OK);

  std::vector<std::u16string> texts;
  for (const auto& r : monitor::Take())
    texts.push_back(r.text);
  // The order is that of the loops above: two skips and a break on results, a skip and a break on
  // null, a skip and a break on conditions, then the three logged errors.
  EXPECT_EQ(texts, (std::vector<std::u16string>{
                       u"ERRCONTINUE : ", u"ERRCONTINUE : ", u"ERRBREAK : ", u"ERRCONTINUE : ", u"ERRBREAK : ",
                       u"ERRCONTINUE : ", u"ERRBREAK : ", u"ERROR(80004005) 'ERRBREAK zozor'",
                       u"ERROR(80004005) 'LOGERRIF zozor, expr:!ok '", u"ERROR(80004002) 'LOGERR zozor'"}));
}

// A monitor started again while the old handle is still held is found by the next send.
TEST_F(TraceTest, RestartedMonitorIsFoundAgain) {
  // This send makes sure the client holds the window of the monitor that is about to stop.
  ASSERT_TRUE(KyrTraceW(u"before", 2, 0xFF, nullptr, 0));
  monitor::Stop();
  ASSERT_TRUE(monitor::Start());
  // The old window no longer takes the record, so the client searches again and sends to the new
  // one. The caller sees true and loses nothing.
  EXPECT_TRUE(KyrTraceW(u"after", 2, 0xFF, nullptr, 0));
  EXPECT_TRUE(KyrTraceA("after", 2, 0xFF, nullptr, 0));
  const auto got = monitor::Take();
  // The record from before the restart is still in the log, so the later two are at 1 and 2.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].text, u"after");
  EXPECT_EQ(got[2].text, u"after");
}

// ---- Without a monitor: fresh modules ----

using TraceA = bool (*)(const char*);
using TraceW = bool (*)(const WCHAR*);
using Report = void (*)(HRESULT, const WCHAR*);

TEST_F(TraceTest, NoMonitorAtFirstCallStaysSilentButStillCounts) {
  ProbeModule probe;
  ASSERT_TRUE(probe.Loaded());
  // Stopped after loading but before the first trace, because each entry point looks for the
  // monitor at its first call.
  monitor::Stop();
  const LONG errors = gKyCoreErrorCount;
  EXPECT_FALSE(probe.Fn<TraceA>("ProbeTraceA")("a"));
  EXPECT_FALSE(probe.Fn<TraceW>("ProbeTraceW")(u"w"));
  EXPECT_FALSE(probe.Fn<TraceW>("ProbeTraceStr")(u"s"));
  probe.Fn<Report>("ProbeReportError")(E_FAIL, u"LOGERR zozor");
  // The probe and this program share the counter, so an error logged in the module is visible
  // here.
  EXPECT_EQ(gKyCoreErrorCount, errors + 1) << "the logger counts without a monitor";

  // A monitor started later is not looked for: the clients were made without one.
  ASSERT_TRUE(monitor::Start());
  // Each of the three entry points is tried again, since each has settled for itself that there is
  // no monitor.
  EXPECT_FALSE(probe.Fn<TraceA>("ProbeTraceA")("a"));
  EXPECT_FALSE(probe.Fn<TraceW>("ProbeTraceW")(u"w"));
  EXPECT_FALSE(probe.Fn<TraceW>("ProbeTraceStr")(u"s"));
  EXPECT_TRUE(monitor::Take().empty());
}

TEST_F(TraceTest, MonitorGoneAtASendSilencesThatClientForGood) {
  ProbeModule probe;
  ASSERT_TRUE(probe.Loaded());
  const auto traceW = probe.Fn<TraceW>("ProbeTraceW");
  const auto traceA = probe.Fn<TraceA>("ProbeTraceA");
  // The first call ties this entry point's client to the running monitor. The narrow one has not
  // been used yet, which matters further down.
  EXPECT_TRUE(traceW(u"one"));
  monitor::Stop();
  // Unlike a restart between two sends, here the renewed search finds nothing, and the client
  // gives up its window for good.
  EXPECT_FALSE(traceW(u"two")) << "searched again, found none";
  ASSERT_TRUE(monitor::Start());
  EXPECT_FALSE(traceW(u"three")) << "holds no window from then on";
  // This entry point has a client of its own, made just now, so the silence of the wide one does
  // not affect it.
  EXPECT_TRUE(traceA("first call of this entry point finds the new monitor"));
  const auto got = monitor::Take();
  // The second and third texts are lost and not held back for later delivery.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, u"one");
  EXPECT_EQ(got[1].path, "tests/Core/Debug/KyrDebugProbe.cpp");
}

} // namespace
