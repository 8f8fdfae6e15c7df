// Child processes, their waits and exit codes, anonymous pipes and the shell's "runas": programs
// run by absolute path through posix_spawn, never through a shell.
#include "internal.h"

#include <kywin/machine.h>
#include <kywin/winsys.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Starts child processes from Windows-style calls and carries their full exit codes back over a
// pipe. ShellExecuteExW builds a command line and passes it to CreateProcessW, which splits it,
// resolves the program to a POSIX file, prepares descriptors and environment, and calls
// posix_spawn. The child finds its end of the pipe through an environment variable read at load
// time, and ReportExitCode later writes to it. The parent keeps the read end in the process
// handle, which the wait and exit-code calls query through ProcessState.
extern char** environ;

namespace kywin::detail {
namespace {

// The environment variable that hands a child the descriptor of its exit-code channel.
constexpr const char* kExitFdVariable = "KYWIN_EXIT_FD";
// The descriptor number the channel has in the child.
constexpr int kChildExitFd = 3;

int gExitFd = -1; // this process's channel to its parent, when it has one

// Takes the channel from the environment at load time, so that nothing this process starts
// inherits it.
__attribute__((constructor)) void TakeExitChannel() {
  const char* value = std::getenv(kExitFdVariable);
  if (!value)
    return;
  char* end = nullptr;
  const long fd = std::strtol(value, &end, 10);
  // The value must be a whole number in range and name an open descriptor; a stale or malformed
  // one leaves gExitFd at -1, and ReportExitCode then does nothing.
  if (end && *end == 0 && fd >= 0 && fd < 1 << 20 && fcntl(static_cast<int>(fd), F_GETFD) >= 0) {
    gExitFd = static_cast<int>(fd);
    // The descriptor arrived through dup2, which clears close-on-exec, so the flag has to be set
    // again here.
    fcntl(gExitFd, F_SETFD, FD_CLOEXEC);
  }
  // Removed even when the value was rejected, so later children do not see it in the copied
  // environment.
  unsetenv(kExitFdVariable);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

template <class T> T FailWith(DWORD error, T value) {
  SetLastError(error);
  return value;
}

// Tests only for a regular file, following links; the execute permission is checked apart in
// ResolveProgram so that it gets its own error code.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWithExe(std::u16string_view name) {
  return name.size() > 4 && EqualNoCase(name.substr(name.size() - 4), u".exe");
}

// The POSIX file of a program path, or an error code.
DWORD ResolveProgram(std::u16string_view program, std::string& path) {
  path = PosixPath(program);
  if (path.empty() || path[0] != '/')
    return ERROR_FILE_NOT_FOUND; // no search: a program runs by its full path only
  // The exact name has priority. If /opt/tool.exe is no regular file, /opt/tool is tried; the
  // suffix is plain ASCII, so four characters are four bytes.
  if (!IsExecutableFile(path) && EndsWithExe(program))
    path.resize(path.size() - 4);
  if (!IsExecutableFile(path))
    return ERROR_FILE_NOT_FOUND;
  if (access(path.c_str(), X_OK) != 0)
    return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// The environment of the child: the given block (UTF-16 "NAME=VALUE" texts ended by an empty
// one) or this process's, less any exit channel, plus the child's channel.
std::vector<std::string> ChildEnvironment(LPVOID block) {
  std::vector<std::string> out;
  if (block) {
    // Each step skips one text and its terminator; the empty text that ends the block stops the
    // loop.
    for (const char16_t* p = static_cast<const char16_t*>(block); *p; p += Length(p) + 1)
      out.push_back(Utf16ToUtf8(View(p)));
  } else {
    for (char** e = environ; *e; ++e)
      out.emplace_back(*e);
  }
  const std::string prefix = std::string(kExitFdVariable) + "=";
  // A caller's block may carry an entry of this name, so it is dropped before the new one is added
  // and the child sees exactly one.
  std::erase_if(out, [&](const std::string& entry) { return entry.rfind(prefix, 0) == 0; });
  out.push_back(prefix + std::to_string(kChildExitFd));
  return out;
}

// Frees the spawn actions on every way out of CreateProcessW. Copying is off because two owners
// would destroy the same actions twice.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  SpawnActions() { posix_spawn_file_actions_init(&actions); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};

// Translates the error number posix_spawn returns; those without a case of their own become
// ERROR_ACCESS_DENIED.
DWORD ErrorOfSpawn(int error) {
  switch (error) {
  case ENOENT: return ERROR_FILE_NOT_FOUND;
  case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
  case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
  case ENOTDIR: return ERROR_DIRECTORY;
  default: return ERROR_ACCESS_DENIED;
  }
}

} // namespace
} // namespace kywin::detail

using namespace kywin::detail;

namespace kywin {

// The result has at least one element, an empty one for an empty line, so callers may read the
// program at index 0. The program and the arguments follow different quoting rules, hence the two
// parts.
std::vector<std::u16string> SplitWindowsCommandLine(std::u16string_view line) {
  std::vector<std::u16string> args;
  size_t i = 0;
  // The program: no escapes, a quote only opens and closes.
  std::u16string first;
  if (i < line.size() && line[i] == u'"') {
    const size_t close = line.find(u'"', i + 1);
    // Without a closing quote the rest of the line is the program. Backslashes stay as they are,
    // so a folder path needs no doubling.
    first = std::u16string(
        line.substr(i + 1, close == std::u16string_view::npos ? std::u16string_view::npos : close - i - 1));
    i = close == std::u16string_view::npos ? line.size() : close + 1;
  } else {
    while (i < line.size() && !IsBlank(line[i]))
      first += line[i++];
  }
  args.push_back(std::move(first));
  for (;;) {
    while (i < line.size() && IsBlank(line[i]))
      ++i;
    if (i >= line.size())
      break;
    // Created before any character is read, so a bare "" still yields an empty argument.
    std::u16string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || !IsBlank(line[i]))) {
      // Backslashes are counted first because their meaning depends on whether a quote follows.
      // Before a quote, 2 give one backslash and the quote opens or closes; 3 give one backslash
      // and a literal quote.
      size_t slashes = 0;
      while (i < line.size() && line[i] == u'\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == u'"') {
        arg.append(slashes / 2, u'\\');
        if (slashes % 2) {
          arg += u'"';
          ++i;
        } else if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
          arg += u'"'; // "" inside quotes
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        // No quote follows, so the backslashes are literal: a\\b keeps both. The blank test is
        // repeated because a blank right after them ends an unquoted argument.
        arg.append(slashes, u'\\');
        if (i < line.size() && (quoted || !IsBlank(line[i])))
          arg += line[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// Writes one argument so that the argument rules of SplitWindowsCommandLine read it back
// unchanged. It does not suit the program position, where backslash escapes are not understood.
std::u16string QuoteWindowsArgument(std::u16string_view arg) {
  // An empty argument must be quoted or it would vanish between the blanks.
  if (!arg.empty() && arg.find_first_of(u" \t\"") == std::u16string_view::npos)
    return std::u16string(arg);
  std::u16string out = u"\"";
  size_t slashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++slashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1: the pairs read back as n and the odd one
    // escapes the quote. Before other characters they stay as they are.
    out.append(c == u'"' ? slashes * 2 + 1 : slashes, u'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, u'\\');
  out += u'"';
  return out;
}

} // namespace kywin

namespace kywin::detail {

// Sends the code as four bytes, since a POSIX exit status keeps only the low 8 bits: 259 would
// arrive as 3. The channel is closed after the first report, so further calls do nothing.
void ReportExitCode(UINT code) {
  if (gExitFd < 0)
    return;
  const uint32_t value = code;
  [[maybe_unused]] const ssize_t n = write(gExitFd, &value, sizeof value);
  close(gExitFd);
  gExitFd = -1;
}

} // namespace kywin::detail

extern "C" {

BOOL WINAPI CreateProcessW(LPCWSTR lpApplicationName, LPWSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                           LPSECURITY_ATTRIBUTES, BOOL bInheritHandles, DWORD, LPVOID lpEnvironment,
                           LPCWSTR lpCurrentDirectory, LPSTARTUPINFOW lpStartupInfo,
                           LPPROCESS_INFORMATION lpProcessInformation) {
  if (!lpProcessInformation || (!lpApplicationName && !lpCommandLine))
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  const std::u16string line(View(lpCommandLine));
  std::vector<std::u16string> args = kywin::SplitWindowsCommandLine(line);
  // The application name, when given, decides which file runs; the command line then supplies only
  // the arguments after its first word.
  const std::u16string program = lpApplicationName ? std::u16string(View(lpApplicationName)) : args[0];
  std::string path;
  if (const DWORD error = ResolveProgram(program, path))
    return FailWith(error, FALSE);

  SpawnActions spawn;
  std::vector<int> opened; // descriptors this call opened, closed after the start
  // Without this flag and inheritance no redirection is added, and the child starts with this
  // process's descriptors 0 to 2.
  if (bInheritHandles && lpStartupInfo && (lpStartupInfo->dwFlags & STARTF_USESTDHANDLES)) {
    const HANDLE std[3] = {lpStartupInfo->hStdInput, lpStartupInfo->hStdOutput, lpStartupInfo->hStdError};
    for (int target = 0; target < 3; ++target) {
      bool inherit = false;
      int fd = std[target] ? InheritableFd(std[target], inherit) : -1;
      if (fd < 0 || !inherit) {
        // A missing or non-inheritable handle leaves the child the null device.
        fd = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (fd < 0)
          return FailWith(ERROR_ACCESS_DENIED, FALSE);
        opened.push_back(fd);
      }
      posix_spawn_file_actions_adddup2(&spawn.actions, fd, target);
    }
  }
  int channel[2];
  // Both ends are close-on-exec, so the child keeps only the copy that dup2 makes.
  if (pipe2(channel, O_CLOEXEC) != 0) {
    for (int fd : opened)
      close(fd);
    return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  }
  // Actions run in the order added. The standard streams are copied first, because one of them may
  // come from descriptor 3, which this copy overwrites.
  posix_spawn_file_actions_adddup2(&spawn.actions, channel[1], kChildExitFd);
  // The change of folder happens in the child alone; the program path is absolute, so it still
  // names the same file.
  if (lpCurrentDirectory && *lpCurrentDirectory)
    posix_spawn_file_actions_addchdir_np(&spawn.actions, PosixPath(View(lpCurrentDirectory)).c_str());

  std::vector<std::string> argv8;
  // The child's first argument is the resolved POSIX path, not the first word of the command line.
  argv8.push_back(path);
  for (size_t i = 1; i < args.size(); ++i)
    argv8.push_back(Utf16ToUtf8(args[i]));
  std::vector<char*> argv;
  // The pointers lead into the strings of argv8, so that vector must be complete first: growing it
  // could move the text. The environment is built in the same two passes.
  for (std::string& a : argv8)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env8 = ChildEnvironment(lpEnvironment);
  std::vector<char*> envp;
  for (std::string& e : env8)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  const int error = posix_spawn(&pid, path.c_str(), &spawn.actions, nullptr, argv.data(), envp.data());
  // The parent must give up its write end; while it stayed open, the read end would not reach end
  // of file after the child is gone.
  close(channel[1]);
  for (int fd : opened)
    close(fd);
  if (error != 0) {
    close(channel[0]);
    return FailWith(ErrorOfSpawn(error), FALSE);
  }
  // Reading the channel must not block while the child is running and has written nothing.
  fcntl(channel[0], F_SETFL, O_NONBLOCK);
  kywin::AppendMachineRecord(u"start " + line);
  // The process handle receives the pid and the read end, which is therefore not closed here.
  lpProcessInformation->hProcess = NewProcessHandle(pid, channel[0]);
  lpProcessInformation->hThread = NewThreadHandle();
  lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
  lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  if (dwMilliseconds == INFINITE) {
    const int state = ProcessState(hHandle, true, nullptr);
    return state == 0 ? WAIT_FAILED : WAIT_OBJECT_0;
  }
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    const int state = ProcessState(hHandle, false, nullptr);
    if (state != 0)
      return WAIT_OBJECT_0;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond part may be negative and still adds up: from 10.9 s to 12.1 s it is 2000 -
    // 800 = 1200 ms. The monotonic clock ignores changes of the system time.
    const long long elapsed = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    // Compared after the state check, so a timeout of 0 tests the process once and returns without
    // sleeping.
    if (elapsed >= dwMilliseconds)
      return WAIT_TIMEOUT;
    usleep(1000);
  }
}

BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
  if (!lpExitCode)
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  DWORD code = 0;
  // Asks without waiting. A negative state is a bad handle and leaves the caller's variable
  // untouched; 0 means still running and is reported as STILL_ACTIVE.
  const int state = ProcessState(hProcess, false, &code);
  if (state < 0)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  *lpExitCode = state == 0 ? STILL_ACTIVE : code;
  return TRUE;
}

BOOL WINAPI CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes, DWORD) {
  if (!hReadPipe || !hWritePipe)
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return FailWith(ERROR_NOT_ENOUGH_MEMORY, FALSE);
  // Both descriptors stay close-on-exec. The wish to inherit is handed to the pipe handles
  // instead, and CreateProcessW consults it when it redirects the standard streams.
  const bool inherit = lpPipeAttributes && lpPipeAttributes->bInheritHandle;
  *hReadPipe = NewPipeHandle(fds[0], inherit);
  *hWritePipe = NewPipeHandle(fds[1], inherit);
  return TRUE;
}

BOOL WINAPI SetHandleInformation(HANDLE hObject, DWORD dwMask, DWORD dwFlags) {
  // A mask without the inherit bit succeeds without looking at the handle.
  if (!(dwMask & HANDLE_FLAG_INHERIT))
    return TRUE;
  return SetInherit(hObject, (dwFlags & HANDLE_FLAG_INHERIT) != 0) ? TRUE : FailWith(ERROR_INVALID_HANDLE, FALSE);
}

// Becomes a C++ exception that carries the code alone; flags and arguments are dropped.
void WINAPI RaiseException(DWORD dwExceptionCode, DWORD, DWORD, const ULONG_PTR*) {
  throw kywin::StructuredException{dwExceptionCode};
}

BOOL WINAPI ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW) || !info->lpFile || !*info->lpFile)
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  // Cleared before the remaining checks, so a later failure does not leave an old handle in the
  // structure.
  info->hProcess = nullptr;
  const std::u16string verb(View(info->lpVerb));
  const std::u16string file(View(info->lpFile));
  const std::u16string parameters(View(info->lpParameters));
  if (!verb.empty() && !EqualNoCase(verb, u"open") && !EqualNoCase(verb, u"runas"))
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  if (EqualNoCase(verb, u"runas")) {
    // An answer containing "cancel" plays the user's refusal; no answer, or another one, lets the
    // start go ahead. From there "runas" starts the program just as "open" does.
    if (std::optional<std::u16string> answer = kywin::TakeMachineAnswer(u"runas");
        answer && answer->find(u"cancel") != std::u16string::npos) {
      kywin::AppendMachineRecord(u"runas refused " + file);
      return FailWith(ERROR_CANCELLED, FALSE);
    }
    kywin::AppendMachineRecord(u"runas " + file + (parameters.empty() ? u"" : u" " + parameters));
  }
  // The file is quoted so that blanks in its path stay part of the program; the parameters are
  // appended untouched, as they already follow command-line quoting.
  std::u16string line = u"\"" + file + u"\"" + (parameters.empty() ? u"" : u" " + parameters);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, info->lpDirectory, &startup, &process))
    return FALSE;
  CloseHandle(process.hThread);
  // The caller gets the process handle, and must close it, only when it asked for it; closing it
  // here does not depend on the child having ended.
  if (info->fMask & SEE_MASK_NOCLOSEPROCESS)
    info->hProcess = process.hProcess;
  else
    CloseHandle(process.hProcess);
  info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(42));
  return TRUE;
}

} // extern "C"
