// Process end, last error, ids, debug output and the clock.
#include <windows.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>
#include <thread>

namespace {

// These tests share state that outlives a single call, such as the termination trap, the message
// box log, the debug output and the clock, so the reset runs on both sides of each test. Exact
// counts, like the single logged message box, depend on that clean start.
class WinProcessTest : public ::testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override { kywin::ResetAll(); }
};

// The core library's fatal path: a message box, then the end of the process with -1.
TEST_F(WinProcessTest, TrappedTerminationIsObservable) {
  // With the trap on, ending the process throws ProcessTerminated instead, so the test lives on
  // and can read the code from the exception and from TerminationCode().
  kywin::TrapTermination(true);
  bool after = false;
  try {
    MessageBoxA(nullptr, "KyCore.DLL not loaded, program terminating...", "KyrMem",
                MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
    TerminateProcess(GetCurrentProcess(), 0xFFFFFFFF);
    after = true;
  } catch (const kywin::ProcessTerminated& e) {
    EXPECT_EQ(e.code, 0xFFFFFFFFu);
  }
  EXPECT_FALSE(after) << "nothing runs after the termination";
  EXPECT_EQ(kywin::TerminationCode(), 0xFFFFFFFFu);
  ASSERT_EQ(kywin::MessageBoxLog().size(), 1u);
  EXPECT_EQ(kywin::MessageBoxLog()[0].text, u"KyCore.DLL not loaded, program terminating...");

  // The trap is still armed after the first throw, and the newer code replaces the old one:
  // 0xFFFFFFFF becomes 3.
  EXPECT_THROW(ExitProcess(3), kywin::ProcessTerminated);
  EXPECT_EQ(kywin::TerminationCode(), 3u);
  kywin::TrapTermination(true);
  EXPECT_FALSE(kywin::TerminationCode()) << "a new trap forgets the old code";
}

TEST_F(WinProcessTest, UntrappedTerminationEndsTheProcess) {
  // No trap here: EXPECT_EXIT runs the call in a child process, which really ends while the test
  // runner carries on.
  EXPECT_EXIT(TerminateProcess(GetCurrentProcess(), 7), ::testing::ExitedWithCode(7), "");
  EXPECT_EXIT(ExitProcess(9), ::testing::ExitedWithCode(9), "");
}

TEST_F(WinProcessTest, TerminatingAnotherHandleFails) {
  kywin::TrapTermination(true);
  // Cleared first, so the check below can't pass on an error left by an earlier call.
  SetLastError(0);
  EXPECT_FALSE(TerminateProcess(nullptr, 1));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(kywin::TerminationCode());
}

TEST_F(WinProcessTest, LastErrorBelongsToTheThread) {
  SetLastError(ERROR_MOD_NOT_FOUND);
  // Starts at 1 so that the 0 expected below must come from the new thread's own reading.
  DWORD seen = 1;
  std::thread([&] {
    seen = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
  }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(WinProcessTest, Ids) {
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, GetCurrentThreadId());
  EXPECT_NE(other, 0u);
}

TEST_F(WinProcessTest, DebugOutputIsCaptured) {
  OutputDebugStringA("DUCTORA.DLL process attach\n");
  OutputDebugStringW(u"Трасса\n");
  // Narrow text is stored as UTF-16, so both variants land in one list, in call order.
  OutputDebugStringA("\xC0"); // CP1251 "А"
  // A null pointer adds no entry: four calls, three expected strings.
  OutputDebugStringW(nullptr);
  const std::vector<std::u16string> expected = {u"DUCTORA.DLL process attach\n", u"Трасса\n", u"А"};
  EXPECT_EQ(kywin::DebugOutput(), expected);
  // Taking returns the list and empties it, so the plain read has to come first.
  EXPECT_EQ(kywin::TakeDebugOutput(), expected);
  EXPECT_TRUE(kywin::DebugOutput().empty());
  OutputDebugStringW(u"x");
  kywin::ClearDebugOutput();
  EXPECT_TRUE(kywin::DebugOutput().empty());
}

// A clock with a step moves on after each reading: across a minute, an hour and a leap day in turn.
TEST_F(WinProcessTest, AClockWithAStepMovesOnAtEachReading) {
  // SYSTEMTIME puts the weekday before the day, so 0 is the weekday and 29 the day. The first
  // reading gives the set time; the second adds 700 ms: 59.600 s + 0.700 s = 60.300 s, which rolls
  // over to 1 March, 00:00:00.300.
  kywin::SetClock(SYSTEMTIME{2024, 2, 0, 29, 23, 59, 59, 600}, 700);
  SYSTEMTIME st{};
  GetSystemTime(&st);
  EXPECT_EQ(std::make_tuple(st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds),
            std::make_tuple(WORD{29}, WORD{23}, WORD{59}, WORD{59}, WORD{600}));
  GetSystemTime(&st);
  EXPECT_EQ(std::make_tuple(st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds),
            std::make_tuple(WORD{3}, WORD{1}, WORD{0}, WORD{0}, WORD{0}, WORD{300}));
  EXPECT_EQ(st.wDayOfWeek, 5) << "Friday";
  kywin::SetClock(SYSTEMTIME{2024, 2, 0, 29, 23, 59, 59, 600});
  GetSystemTime(&st);
  // Only a second reading could reveal a leftover step, as the first returns the set time either
  // way.
  GetSystemTime(&st);
  EXPECT_EQ(st.wSecond, 59) << "no step: frozen";
  kywin::UseRealClock();
}

TEST_F(WinProcessTest, ClockSetByTheTest) {
  SYSTEMTIME utc{};
  utc.wYear = 2024;
  utc.wMonth = 2;
  utc.wDay = 29;
  utc.wHour = 22;
  utc.wMinute = 45;
  utc.wSecond = 30;
  utc.wMilliseconds = 250;
  utc.wDayOfWeek = 0; // wrong on purpose: recomputed
  kywin::SetClock(utc);

  SYSTEMTIME st{};
  GetSystemTime(&st);
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 29);
  EXPECT_EQ(st.wDayOfWeek, 4) << "Thursday";
  EXPECT_EQ(st.wHour, 22);
  EXPECT_EQ(st.wMilliseconds, 250);

  const char* oldTz = std::getenv("TZ");
  // Copied because setenv may invalidate the pointer from getenv; the pointer itself still tells
  // an unset TZ from an empty one.
  const std::string saved = oldTz ? oldTz : "";
  // POSIX TZ offsets count westward, so MSK-3 is UTC+3: 22:45 on 29 February becomes 01:45 on 1
  // March, a Friday.
  setenv("TZ", "MSK-3", 1);
  tzset();
  GetLocalTime(&st);
  // Restored before the checks, so the zone doesn't leak into later tests.
  if (oldTz)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(st.wMonth, 3);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wHour, 1);
  EXPECT_EQ(st.wDayOfWeek, 5);

  // The real clock again: the time the system reads around the call, whatever it reads, to the
  // second (the milliseconds within it).
  kywin::UseRealClock();
  const time_t before = std::time(nullptr);
  GetSystemTime(&st);
  const time_t after = std::time(nullptr);
  std::tm read{};
  // tm counts years from 1900 and months from 0.
  read.tm_year = st.wYear - 1900;
  read.tm_mon = st.wMonth - 1;
  read.tm_mday = st.wDay;
  read.tm_hour = st.wHour;
  read.tm_min = st.wMinute;
  read.tm_sec = st.wSecond;
  // timegm reads the fields as UTC; mktime would shift them by the local zone.
  const time_t seconds = timegm(&read);
  EXPECT_LE(before, seconds);
  EXPECT_LE(seconds, after);
  EXPECT_LT(st.wMilliseconds, 1000);
  std::tm expected{};
  gmtime_r(&seconds, &expected);
  EXPECT_EQ(st.wDayOfWeek, expected.tm_wday);
}

} // namespace
