// Last error, process and thread ids, process end, debug output and the clock.
#include "internal.h"
#include "machine.h"

#include <kywin/testing.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace kywin::detail {
namespace {

thread_local DWORD tLastError = 0;

std::mutex gMutex; // guards what follows; the debug output may come from any thread
std::vector<std::u16string> gDebugOutput;
bool gTrapTermination = false;
std::optional<UINT> gTerminationCode;
std::optional<SYSTEMTIME> gClock; // UTC; none: the real clock
DWORD gClockStep = 0;             // milliseconds gClock moves on after each reading

HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));

void Debug(std::u16string text) {
  const char* toStderr = std::getenv("KYWIN_DEBUG_STDERR");
  if (toStderr && std::strcmp(toStderr, "1") == 0) {
    const std::string utf8 = Utf16ToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  }
  std::lock_guard lock(gMutex);
  gDebugOutput.push_back(std::move(text));
}

// Throws while the trap is on; answers otherwise.
void TrapOrReturn(UINT code) {
  std::unique_lock lock(gMutex);
  if (!gTrapTermination)
    return;
  gTerminationCode = code;
  lock.unlock();
  throw ProcessTerminated{code};
}

SYSTEMTIME FromTm(const std::tm& tm, WORD milliseconds) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(tm.tm_year + 1900);
  st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st.wDay = static_cast<WORD>(tm.tm_mday);
  st.wHour = static_cast<WORD>(tm.tm_hour);
  st.wMinute = static_cast<WORD>(tm.tm_min);
  st.wSecond = static_cast<WORD>(tm.tm_sec);
  st.wMilliseconds = milliseconds;
  return st;
}

// A clock's time as seconds since 1970 and milliseconds.
void TimeOf(const SYSTEMTIME& clock, time_t& seconds, WORD& milliseconds) {
  std::tm tm{};
  tm.tm_year = clock.wYear - 1900;
  tm.tm_mon = clock.wMonth - 1;
  tm.tm_mday = clock.wDay;
  tm.tm_hour = clock.wHour;
  tm.tm_min = clock.wMinute;
  tm.tm_sec = clock.wSecond;
  seconds = timegm(&tm);
  milliseconds = clock.wMilliseconds;
}

// The time a test set the clock to, as seconds since 1970 and milliseconds; false while the real
// clock runs.
bool SetTime(time_t& seconds, WORD& milliseconds) {
  std::lock_guard lock(gMutex);
  if (!gClock)
    return false;
  TimeOf(*gClock, seconds, milliseconds);
  return true;
}

// The current time as seconds since 1970 and milliseconds.
void Now(time_t& seconds, WORD& milliseconds) {
  // A process started on a named machine takes the machine's clock, if it has one, before its
  // first reading.
  NamedMachineFolder();
  {
    std::lock_guard lock(gMutex);
    if (gClock) {
      TimeOf(*gClock, seconds, milliseconds);
      // A clock with a step moves on once read.
      if (gClockStep) {
        const long long next = static_cast<long long>(seconds) * 1000 + milliseconds + gClockStep;
        const time_t nextSeconds = static_cast<time_t>(next / 1000);
        std::tm moved{};
        gmtime_r(&nextSeconds, &moved);
        gClock = FromTm(moved, static_cast<WORD>(next % 1000));
      }
      return;
    }
  }
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  seconds = ts.tv_sec;
  milliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

} // namespace

std::optional<timespec> SetClockTime() {
  time_t seconds;
  WORD milliseconds;
  if (!SetTime(seconds, milliseconds))
    return std::nullopt;
  return timespec{seconds, milliseconds * 1000000L};
}

void ResetProcess() {
  std::lock_guard lock(gMutex);
  gDebugOutput.clear();
  gTrapTermination = false;
  gTerminationCode.reset();
  gClock.reset();
  gClockStep = 0;
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

DWORD WINAPI GetLastError() { return tLastError; }
void WINAPI SetLastError(DWORD dwErrCode) { tLastError = dwErrCode; }
DWORD WINAPI GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD WINAPI GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }
HANDLE WINAPI GetCurrentProcess() { return kCurrentProcess; }

BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode) {
  if (hProcess != kCurrentProcess) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  TrapOrReturn(uExitCode);
  std::fflush(nullptr);
  ReportExitCode(uExitCode);
  _exit(static_cast<int>(uExitCode));
}

void WINAPI ExitProcess(UINT uExitCode) {
  TrapOrReturn(uExitCode);
  ReportExitCode(uExitCode);
  std::exit(static_cast<int>(uExitCode));
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString)
    Debug(ToWide(CP_ACP, lpOutputString));
}

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  if (lpOutputString)
    Debug(std::u16string(View(lpOutputString)));
}

void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime)
    return;
  time_t seconds;
  WORD milliseconds;
  Now(seconds, milliseconds);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  *lpSystemTime = FromTm(tm, milliseconds);
}

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (!lpSystemTime)
    return;
  time_t seconds;
  WORD milliseconds;
  Now(seconds, milliseconds);
  std::tm tm{};
  localtime_r(&seconds, &tm);
  *lpSystemTime = FromTm(tm, milliseconds);
}

} // extern "C"

namespace kywin {

void TrapTermination(bool on) {
  std::lock_guard lock(gMutex);
  gTrapTermination = on;
  if (on)
    gTerminationCode.reset();
}

std::optional<UINT> TerminationCode() {
  std::lock_guard lock(gMutex);
  return gTerminationCode;
}

std::vector<std::u16string> DebugOutput() {
  std::lock_guard lock(gMutex);
  return gDebugOutput;
}

std::vector<std::u16string> TakeDebugOutput() {
  std::lock_guard lock(gMutex);
  return std::exchange(gDebugOutput, {});
}

void ClearDebugOutput() {
  std::lock_guard lock(gMutex);
  gDebugOutput.clear();
}

void SetClock(const SYSTEMTIME& utc, DWORD stepMilliseconds) {
  std::lock_guard lock(gMutex);
  gClock = utc;
  gClockStep = stepMilliseconds;
}

void UseRealClock() {
  std::lock_guard lock(gMutex);
  gClock.reset();
  gClockStep = 0;
}

void ResetAll() {
  ResetWindows();
  detail::ResetAnswers();
  detail::ResetModules();
  detail::ResetProcess();
  detail::ResetCodePages();
  detail::ResetCollation();
  detail::ResetDrives();
  detail::ResetDiskSpace();
  detail::ResetWrittenFiles();
  detail::ResetFlushedFolders();
}

} // namespace kywin
