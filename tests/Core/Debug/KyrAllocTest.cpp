// Binding the allocator, the tracked operations, the kycore.ini switches and the
// assertion switch. Switch and binding cases run in fresh copies of the probe module,
// each with its own kycore.ini beside it, as a plug-in freshly loaded by the host.

#include "MonitorWindow.h"
#include "ProbeModule.h"

#include <KyrAlloc.h>
#include <KyrMemTesting.h>

#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using FlagsFn = DWORD (*)();
using AssertFn = bool (*)();
using AllocatorFn = KyrMem* (*)();
using AllocFn = void* (*)(ULONGLONG);
using FreeArrayFn = void (*)(int*);
using UnitSwitchesFn = void (*)(bool*, bool*, bool*);

TEST(KyrMemSwitches, FlagWordFromTheIniBesideThePlugIn) {
  struct Case {
    const char* ini; // null: no file
    DWORD flags;
  };
  // The word adds 1 for JumpArrOnAdd, 2 for JumpArrOnRemove and 4 for DefecateMem. Any nonzero
  // number sets a bit, so DefecateMem=2 gives 4 and -1 also counts as on. Section and key match
  // without regard to case, and an empty value counts as 0.
  const Case cases[] = {
      {nullptr, 0},
      {"[kycore]\nDefecateMem=2\n", 4},
      {"[kycore]\nJumpArrOnAdd=-1\n", 1},
      {"[kycore]\nJumpArrOnRemove=1\n", 2},
      {"[kycore]\nJumpArrOnAdd=1\nJumpArrOnRemove=7\nDefecateMem=1\n", 7},
      {"[KYCORE]\njumparronadd = 3\n", 1},
      {"[kycore]\nJumpArrOnAdd=0\nDefecateMem=\n", 0},
      {"[other]\nDefecateMem=1\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "(no kycore.ini)");
    ProbeModule probe(c.ini);
    // Without the module there is no function to call, so the case stops here.
    ASSERT_TRUE(probe.Loaded());
    const auto flags = probe.Fn<FlagsFn>("ProbeDebugFlags");
    EXPECT_EQ(flags(), c.flags);
    // Asking again must give the same word, now that the first answer has been kept.
    EXPECT_EQ(flags(), c.flags);
    // The unit's switches were set from the same word when the module loaded.
    bool defecate = false, onAdd = false, onRemove = false;
    // The switches are variables inside the probe, so they are read through an exported function
    // and not from this program's own copies.
    probe.Fn<UnitSwitchesFn>("ProbeUnitSwitches")(&defecate, &onAdd, &onRemove);
    EXPECT_EQ(defecate, (c.flags & 4) != 0);
    EXPECT_EQ(onAdd, (c.flags & 1) != 0);
    EXPECT_EQ(onRemove, (c.flags & 2) != 0);
  }
}

TEST(KyrMemSwitches, IniCreatedAfterTheFirstReadChangesNothing) {
  ProbeModule probe;
  ASSERT_TRUE(probe.Loaded());
  const auto flags = probe.Fn<FlagsFn>("ProbeDebugFlags");
  EXPECT_EQ(flags(), 0u);
  // The first call found no file and kept 0. That answer has to be kept just like a nonzero one,
  // or this file would be picked up late.
  probe.WriteIni("[kycore]\nJumpArrOnAdd=1\nJumpArrOnRemove=1\nDefecateMem=1\n");
  EXPECT_EQ(flags(), 0u) << "read once per load";

  // A second copy of the module has its own cached word, so it reads the file while the first copy
  // stays at 0.
  ProbeModule restarted("[kycore]\nJumpArrOnAdd=1\nJumpArrOnRemove=1\nDefecateMem=1\n");
  EXPECT_EQ(restarted.Fn<FlagsFn>("ProbeDebugFlags")(), 7u) << "a new load reads it";
}

TEST(KyrMemSwitches, AssertionSwitchIsFixedByTheFirstQuery) {
  struct Case {
    bool monitorAtFirstQuery;
    const char* ini;
    bool enabled;
  };
  // The assertions are on when a monitor runs at the first query and kyrassert is nonzero,
  // negative values included. Either condition alone gives false.
  const Case cases[] = {
      {true, "[kycore]\nkyrassert=1\n", true},   {true, "[kycore]\nkyrassert=-5\n", true},
      {true, "[kycore]\nkyrassert=0\n", false},  {true, nullptr, false},
      {false, "[kycore]\nkyrassert=1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "monitor " << c.monitorAtFirstQuery << ", " << (c.ini ? c.ini : "no ini"));
    ProbeModule probe(c.ini);
    ASSERT_TRUE(probe.Loaded());
    const auto enabled = probe.Fn<AssertFn>("ProbeAssertEnabled");
    // The module is loaded before the monitor is started or stopped, and the query follows. The
    // second case loads with the monitor stopped by the first and must still answer true, so the
    // query decides and not the load.
    if (c.monitorAtFirstQuery)
      monitor::Start();
    else
      monitor::Stop();
    EXPECT_EQ(enabled(), c.enabled);
    // Starting or stopping the monitor afterwards changes nothing.
    if (c.monitorAtFirstQuery)
      monitor::Stop();
    else
      monitor::Start();
    EXPECT_EQ(enabled(), c.enabled);
  }
  // The last case may leave the monitor in another state than later tests expect.
  monitor::Start();
}

// ---- Binding ----

class KyrMemBinding : public testing::Test {
protected:
  // With the trap on, ending the process raises ProcessTerminated in place of killing the test
  // program, which lets the cases look at the message afterwards.
  void SetUp() override {
    kywin::ClearMessageBoxLog();
    kywin::TrapTermination(true);
  }
  void TearDown() override {
    // Undone here and not in the tests, so a failed assertion halfway cannot leave the library
    // hidden for the next test.
    kywin::SetModuleAbsent(u"KyCore", false);
    kywin::TrapTermination(false);
    kywin::ClearMessageBoxLog();
  }
  // Expects exactly one message box in the log, so it fits once after one failed binding. The log
  // is cleared between tests by the fixture.
  static void ExpectFatalMessage() {
    const auto boxes = kywin::MessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].text, u"KyCore.DLL not loaded, program terminating...");
    EXPECT_EQ(boxes[0].caption, u"KyrMem");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST));
    EXPECT_EQ(kywin::TerminationCode(), 0xFFFFFFFFu);
  }
};

TEST_F(KyrMemBinding, MissingCoreLibraryEndsTheProcessAfterTheMessage) {
  ProbeModule probe;
  ASSERT_TRUE(probe.Loaded());
  const auto allocator = probe.Fn<AllocatorFn>("ProbeAllocator");
  // The library is hidden after the probe has loaded but before its first request, because that
  // request does the lookup.
  kywin::SetModuleAbsent(u"KyCore", true);
  EXPECT_THROW(allocator(), kywin::ProcessTerminated);
  ExpectFatalMessage();

  // Nothing was cached: once the library is there, the next request binds it.
  kywin::SetModuleAbsent(u"KyCore", false);
  EXPECT_EQ(allocator(), gKyrMem);
  // Still the one box from the failed attempt: the successful binding added none.
  EXPECT_EQ(kywin::MessageBoxLog().size(), 1u);
}

TEST_F(KyrMemBinding, ModuleWithoutTheAllocatorExportIsTreatedAsMissing) {
  ProbeModule probe;
  const HMODULE win = probe.Handle();
  ASSERT_NE(win, nullptr);
  // The allocator is looked up by number, not by name. This check makes sure the probe does not
  // export 552, or the case below would prove nothing.
  ASSERT_EQ(GetProcAddress(win, MAKEINTRESOURCEA(552)), nullptr);
  EXPECT_THROW(kyralloc_detail::Bind(win), kywin::ProcessTerminated);
  ExpectFatalMessage();
}

TEST_F(KyrMemBinding, BindsTheCoreLibrarysAllocatorOnce) {
  // This call makes sure the allocator is cached before the library is hidden. Otherwise the next
  // call would itself do the lookup and fail.
  EXPECT_EQ(GetKyrMemAllocator(), gKyrMem);
  kywin::SetModuleAbsent(u"KyCore", true);
  EXPECT_EQ(GetKyrMemAllocator(), gKyrMem) << "cached: the library is not looked up again";
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
}

// ---- Tracked operations ----

// Counts every call, to see what reaches the allocator at all.
class CountingMem final : public KyrMem {
public:
  struct Call {
    char op;
    ULONGLONG size;
    std::string path;
    int line;
    bool arrayFlag;
  };
  // The path is copied into a string because the probe's text may be gone by the time the calls
  // are examined; a null path is stored as empty.
  void* Allocate(ULONGLONG size, const char* path, int line, bool arrayFlag) override {
    calls.push_back({'A', size, path ? path : "", line, arrayFlag});
    // Large sizes are refused here so the request for ~0 bytes does not go to malloc. Size 0
    // becomes 1, since malloc may answer null for 0.
    return size > 1024 ? nullptr : std::malloc(size ? size : 1);
  }
  void* Reallocate(void* block, ULONGLONG size, const char* path, int line) override {
    calls.push_back({'R', size, path ? path : "", line, false});
    return std::realloc(block, size);
  }
  void Free(void* block, const char* path, int line, bool arrayFlag) override {
    calls.push_back({'F', 0, path ? path : "", line, arrayFlag});
    std::free(block);
  }
  std::vector<Call> calls;
};

TEST(KyrMemTracked, ArrayFormPassesTheArrayFlagAndNullNeverReachesTheAllocator) {
  ProbeModule probe;
  ASSERT_TRUE(probe.Loaded());
  CountingMem counting;
  KyrMem* const real = gKyrMem;
  // The probe binds whatever gKyrMem holds at its first request, so the swap must come before
  // ProbeAlloc. No check that could leave the test may stand between here and the restoring line,
  // or gKyrMem would keep pointing at a destroyed local.
  gKyrMem = &counting; // what the fresh module binds at its first request
  void* block = probe.Fn<AllocFn>("ProbeAlloc")(64);
  probe.Fn<FreeArrayFn>("ProbeFreeArray")(nullptr);
  probe.Fn<FreeArrayFn>("ProbeFreeArray")(static_cast<int*>(block));
  // The size function turns -1 into ~0, which then goes through the ordinary allocation path and
  // comes back as null.
  void* tooLarge = probe.Fn<AllocFn>("ProbeAlloc")(KyrMemArraySize<int>(-1));
  gKyrMem = real;

  EXPECT_NE(block, nullptr);
  EXPECT_EQ(tooLarge, nullptr);
  // Two allocations and one free. The indexes below depend on this count, so the test stops if it
  // differs.
  ASSERT_EQ(counting.calls.size(), 3u) << "freeing null made no call";
  EXPECT_EQ(counting.calls[0].op, 'A');
  EXPECT_EQ(counting.calls[0].size, 64u);
  EXPECT_TRUE(counting.calls[0].arrayFlag);
  EXPECT_EQ(counting.calls[0].path, "tests/Core/Debug/KyrDebugProbe.cpp");
  EXPECT_GT(counting.calls[0].line, 0);
  EXPECT_EQ(counting.calls[1].op, 'F');
  EXPECT_TRUE(counting.calls[1].arrayFlag);
  EXPECT_EQ(counting.calls[2].op, 'A');
  EXPECT_EQ(counting.calls[2].size, ~0ULL) << "a negative count asks for the largest size";
}

// A count that is negative or whose product overflows gives ~0, a size no allocator can meet, and
// not a small wrapped one. 2^62 doubles would need 2^65 bytes, which wraps to 0 in 64 bits.
TEST(KyrMemTracked, ArraySizeOfACount) {
  EXPECT_EQ(KyrMemArraySize<int>(0), 0u);
  EXPECT_EQ(KyrMemArraySize<int>(11), 44u);
  EXPECT_EQ(KyrMemArraySize<double>(-1), ~0ULL);
  EXPECT_EQ(KyrMemArraySize<double>(LONGLONG(1) << 62), ~0ULL) << "a size that does not fit";
}

// The offset counts down to the macro line inside the class. Inserting or removing a line in
// between makes the line checks below fail.
constexpr int kDeclarationLine = __LINE__ + 3;
class Tracked {
public:
  DECLARE_KYRMEM_OPERATORS()
  explicit Tracked(int v) : value(v) {}
  int value;
  char padding[20] = {};
};

class KyrMemClassScope : public testing::Test {
protected:
  void SetUp() override {
    kycore::MemResetRecords();
    // Marks the current request number, so the leak check in TearDown looks at blocks of this test
    // and not at those of earlier ones.
    mark_ = kycore::MemRequestCount();
    monitor::Start();
    // Throws away traces already received, as one test below expects none and another exactly one.
    monitor::Take();
  }
  void TearDown() override {
    // Switches the forced failure off first, so it cannot reach the next test.
    kycore::MemFailFromRequest(0);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty());
    EXPECT_TRUE(kycore::MemFlagMismatches().empty());
  }
  uint64_t mark_ = 0;
};

TEST_F(KyrMemClassScope, NewAndDeleteCarryTheDeclarationsPathAndLine) {
  Tracked* t = new Tracked(5);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->value, 5);
  const auto live = kycore::MemLiveBlocks(mark_);
  ASSERT_EQ(live.size(), 1u);
  // The recorded address is the object's own: no header lies between the block and what new
  // returns.
  EXPECT_EQ(live[0].block, t);
  EXPECT_EQ(live[0].size, sizeof(Tracked));
  EXPECT_EQ(live[0].path, "tests/Core/Debug/KyrAllocTest.cpp");
  EXPECT_EQ(live[0].line, kDeclarationLine);
  EXPECT_FALSE(live[0].arrayFlag);
  delete t;
  const auto last = kycore::MemLastRequest();
  EXPECT_EQ(last.op, kycore::MemOp::Free);
  // The free is logged with the line of the declaration, not with that of the delete expression.
  EXPECT_EQ(last.line, kDeclarationLine);
  EXPECT_FALSE(last.arrayFlag);
}

TEST_F(KyrMemClassScope, NewWithoutMemoryAnswersNullSilently) {
  // From here on the first request to come fails, which is the new expression below.
  kycore::MemFailFromRequest(1);
  Tracked* t = nullptr;
  // A new expression skips the constructor on null when its operator new is declared not to throw.
  // Callers of such a class must test the pointer, as no exception will tell them.
  EXPECT_NO_THROW(t = new Tracked(1));
  EXPECT_EQ(t, nullptr) << "the constructor did not run on a null block";
  EXPECT_TRUE(monitor::Take().empty()) << "no trace";
  EXPECT_TRUE(kycore::MemLastRequest().failed);
}

TEST_F(KyrMemClassScope, OutOfMemoryCheckTracesThenThrowsThePlainResult) {
  // Must stay two lines above the macro, whose own line is what the trace reports.
  const int line = __LINE__ + 2;
  try {
    E_CHECK_OUT_OF_MEMORY(static_cast<void*>(nullptr));
    FAIL() << "no throw";
  } catch (HRESULT hr) {
    EXPECT_EQ(hr, E_OUTOFMEMORY);
  }
  const auto got = monitor::Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, u"E_CHECK_OUT_OF_MEMORY");
  // The trace always carries 0x100 in addition to the flags it is sent with, here 0x8040000.
  EXPECT_EQ(got[0].record.flags, 0x8040100u);
  EXPECT_EQ(got[0].record.colour, 0xBEu);
  EXPECT_EQ(got[0].path, "tests/Core/Debug/KyrAllocTest.cpp");
  EXPECT_EQ(got[0].record.line, line);

  int block = 0;
  // A pointer that is not null passes without throwing, so the macro can follow every allocation.
  EXPECT_NO_THROW(E_CHECK_OUT_OF_MEMORY(&block));
}

} // namespace
