// Files, searches, named mutexes and tokens on POSIX: one handle table for them all.
#include "internal.h"
#include "machine.h"

#include <kywin/machine.h>
#include <kywin/winsys.h>
#include <kywin/testing.h>
#include <kywin/wholefile.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

namespace kywin::detail {
namespace {

// Implements the Win32 calls for files, searches, mutexes and temporary names with POSIX calls. A
// handle is a key into gHandles, whose Object tells its kind and holds its descriptor; a call
// looks it up under gHandleMutex, refuses a wrong kind, and CloseHandle removes it. Errors go out
// through SetLastError, with errno translated by ErrorOf. A search is a list taken whole by
// FindFirstFileW, through which FindNextFileW steps by index. Paths opened for writing, copied or
// moved are noted in gWritten, and WriteFile draws on an optional byte budget, each under its own
// mutex.
struct FindState {
  std::vector<WIN32_FIND_DATAW> found;
  size_t next = 0;
};

// One entry of the handle table; the kind decides which fields have a meaning. It has no
// destructor that closes fd, so dropping an entry without CloseHandle leaks the descriptor.
// Entries are built by position as {kind, fd, name, find}, so the order of the first four fields
// must stay.
struct Object {
  enum Kind { File, Find, Mutex, Token, Process, Thread } kind = File;
  int fd = -1;         // File; Mutex: the lock file, -1 when another process holds it; Process: the
                       // read end of the child's exit-code channel
  std::u16string name; // Mutex
  FindState find;      // Find
  bool pipe = false;   // File: an end of an anonymous pipe
  // Set through SetInherit and read through InheritableFd. It changes nothing on the descriptor
  // itself.
  bool inherit = false;
  pid_t pid = 0;                                // Process
  std::optional<DWORD> exitCode = std::nullopt; // Process: once it ended and was reaped
};

// Guards gHandles, gNextHandle and gMutexCounts. It is not recursive, so a function that holds it
// must not call AddHandle or CloseHandle.
std::mutex gHandleMutex;
std::map<uintptr_t, Object> gHandles;
// Raised by 4 before each use, so the first handle is 0x1004. Numbers are not given out again, so
// a closed handle does not come to mean a newer object.
uintptr_t gNextHandle = 0x1000;
// The named mutexes this process has handles of: how many, and the lock file it holds (-1 when
// another process held it at the first creation).
struct NamedMutex {
  int count = 0;
  int fd = -1;
};
std::map<std::u16string, NamedMutex> gMutexCounts;
std::atomic<UINT> gErrorMode{0};

// The table takes over the object's descriptor, which CloseHandle closes later. Call it without
// gHandleMutex held; CreateMutexW inserts by hand where it already has the lock.
HANDLE AddHandle(Object object) {
  std::lock_guard lock(gHandleMutex);
  gNextHandle += 4;
  gHandles.emplace(gNextHandle, std::move(object));
  return reinterpret_cast<HANDLE>(gNextHandle);
}

} // namespace

// errno is passed by value because the stat calls in here may change it. The path matters only for
// ENOENT and ENXIO, and callers working on an open descriptor pass an empty one.
DWORD ErrorOf(int error, const std::string& path) {
  switch (error) {
  case ENOENT: {
    // Windows tells a missing file from a missing folder on the way.
    const size_t slash = path.rfind('/');
    struct stat st;
    // For "/a/b/c" the folder "/a/b" is asked: if it is missing the path is wrong, otherwise only
    // the file is. A name directly below the root skips the question.
    if (slash != std::string::npos && slash > 0 && stat(path.substr(0, slash).c_str(), &st) != 0)
      return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
  }
  case ENOTDIR: return ERROR_PATH_NOT_FOUND;
  case ENXIO: {
    // A fifo opened for writing without waiting, which no process reads.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode) ? ERROR_PIPE_NOT_CONNECTED : ERROR_ACCESS_DENIED;
  }
  case EEXIST: return ERROR_FILE_EXISTS;
  case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
  case ELOOP: return ERROR_CANT_ACCESS_FILE;
  case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
  case EINVAL: return ERROR_INVALID_NAME;
  // A file-size limit is a full disk to Windows as well.
  case ENOSPC:
  case EFBIG: return ERROR_DISK_FULL;
  default: return ERROR_ACCESS_DENIED;
  }
}

namespace {

// Sets the last error and hands back the caller's failure value, so that each failure is a single
// return statement.
template <class T> T FailWith(DWORD error, T value) {
  SetLastError(error);
  return value;
}

std::string PathArg(LPCWSTR name) { return PosixPath(View(name)); }

// Windows matching of "*" and "?" with case ignored; "*.*" matches every name.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*")
    pattern = u"*";
  // The comparison is exact, so both strings must be folded beforehand. `star` is the last "*"
  // seen and `mark` the place in the name up to which it has been stretched. On a mismatch it
  // swallows one more character and matching resumes behind it: "*ab" on "aab" fails at the second
  // a, restarts there and succeeds. Going back to the last star only is enough.
  size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  // Stars left at the end match nothing.
  while (p < pattern.size() && pattern[p] == u'*')
    ++p;
  return p == pattern.size();
}

// `st` describes the file behind a link, and `link` tells whether the name itself is one.
DWORD AttributesOf(const struct stat& st, bool link) {
  DWORD attributes = 0;
  if (link)
    attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (S_ISDIR(st.st_mode))
    attributes |= FILE_ATTRIBUTE_DIRECTORY;
  // Read-only means that nobody may write: mode 0444 has the attribute, 0644 does not.
  if (!(st.st_mode & 0222))
    attributes |= FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL is valid only alone, so it is given when no other bit is set.
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

WIN32_FIND_DATAW FindData(const std::string& path, const std::u16string& name) {
  WIN32_FIND_DATAW data{};
  struct stat st {};
  struct stat lst {};
  const bool linked = lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  // A dangling link has no target to describe, so the link's own data stands in.
  if (stat(path.c_str(), &st) != 0)
    st = lst;
  data.dwFileAttributes = AttributesOf(st, linked);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  // A longer name is cut. The structure starts zeroed, so the last character remains as the
  // terminator; the times also stay zero.
  const size_t n = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
  std::copy_n(name.data(), n, data.cFileName);
  return data;
}

// Makes a mutex name usable as a single file name. Other characters become "%" and four hex
// digits, so "Global\App" gives "Global%005CApp". "%" is escaped too, so two different names do
// not meet in one file, and a "/" cannot lead into another folder.
std::u16string EscapeMutexName(std::u16string_view name) {
  std::u16string out;
  for (char16_t c : name) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-' ||
        c == u'{' || c == u'}' || c == u'.') {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%%%04X", static_cast<unsigned>(c));
      for (const char* h = hex; *h; ++h)
        out += static_cast<char16_t>(*h);
    }
  }
  return out;
}

} // namespace

bool IsTokenHandle(HANDLE handle) {
  std::lock_guard lock(gHandleMutex);
  const auto it = gHandles.find(reinterpret_cast<uintptr_t>(handle));
  return it != gHandles.end() && it->second.kind == Object::Token;
}

HANDLE NewTokenHandle() { return AddHandle(Object{Object::Token, -1, {}, {}}); }

// The pipe mark makes ReadFile report a broken pipe at the end of the data instead of an empty
// read. The table closes fd with the handle.
HANDLE NewPipeHandle(int fd, bool inherit) {
  Object object{Object::File, fd, {}, {}};
  object.pipe = true;
  object.inherit = inherit;
  return AddHandle(std::move(object));
}

HANDLE NewProcessHandle(pid_t pid, int exitFd) {
  Object object{Object::Process, exitFd, {}, {}};
  object.pid = pid;
  return AddHandle(std::move(object));
}

HANDLE NewThreadHandle() { return AddHandle(Object{Object::Thread, -1, {}, {}}); }

// The descriptor still belongs to the table, so the caller must not close it. For a handle that is
// no file the result is -1 and `inherit` is left as it was.
int InheritableFd(HANDLE handle, bool& inherit) {
  std::lock_guard lock(gHandleMutex);
  const auto it = gHandles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == gHandles.end() || it->second.kind != Object::File)
    return -1;
  inherit = it->second.inherit;
  return it->second.fd;
}

bool SetInherit(HANDLE handle, bool inherit) {
  std::lock_guard lock(gHandleMutex);
  const auto it = gHandles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == gHandles.end() || it->second.kind != Object::File)
    return false;
  it->second.inherit = inherit;
  return true;
}

namespace {

// The Windows code of a child that waitpid reported ended; `exitFd` may carry the full code.
DWORD ExitCodeOf(int status, int exitFd) {
  // A POSIX exit status keeps only eight bits: a child ending with 259 would show as 3. If the
  // channel delivered all four bytes they are taken as the code, otherwise the status must do.
  if (exitFd >= 0) {
    uint32_t code = 0;
    if (read(exitFd, &code, sizeof code) == static_cast<ssize_t>(sizeof code))
      return code;
  }
  if (WIFEXITED(status))
    return static_cast<DWORD>(WEXITSTATUS(status));
  // A memory fault is given the code of an access violation, as a Windows process would have.
  // Other signals end up as 1.
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGBUS))
    return 0xC0000005u;
  return 1;
}

} // namespace

// Returns -1 if the handle is no process, 0 while the child still runs (only without `block`) and
// 1 once it has ended, with the code stored if asked for.
int ProcessState(HANDLE handle, bool block, DWORD* exitCode) {
  pid_t pid;
  int exitFd;
  {
    std::lock_guard lock(gHandleMutex);
    const auto it = gHandles.find(reinterpret_cast<uintptr_t>(handle));
    if (it == gHandles.end() || it->second.kind != Object::Process)
      return -1;
    // waitpid can collect a child only once, so later questions are answered from the stored code.
    if (it->second.exitCode) {
      if (exitCode)
        *exitCode = *it->second.exitCode;
      return 1;
    }
    // Copied out so that the lock is not held during waitpid. A blocking wait would otherwise stop
    // each call that needs the handle table.
    pid = it->second.pid;
    exitFd = it->second.fd;
  }
  int status = 0;
  pid_t done;
  do
    done = waitpid(pid, &status, block ? 0 : WNOHANG);
  while (done < 0 && errno == EINTR);
  if (done == 0)
    return 0;
  // If waitpid fails, for example because the child was already collected, the process counts as
  // ended with code 1.
  const DWORD code = done == pid ? ExitCodeOf(status, exitFd) : 1;
  std::lock_guard lock(gHandleMutex);
  // Looked up again, because the handle may have been closed during the wait.
  const auto it = gHandles.find(reinterpret_cast<uintptr_t>(handle));
  if (it != gHandles.end() && it->second.kind == Object::Process)
    it->second.exitCode = code;
  if (exitCode)
    *exitCode = code;
  return 1;
}

// The bytes WriteFile may still put into files (none: no limit).
std::mutex gDiskMutex;
std::optional<size_t> gDiskSpace;

void ResetDiskSpace() {
  std::lock_guard lock(gDiskMutex);
  gDiskSpace.reset();
}

std::mutex gWrittenMutex;
std::vector<std::string> gWritten; // each path once, oldest first

void ResetWrittenFiles() {
  std::lock_guard lock(gWrittenMutex);
  gWritten.clear();
}

// How many of size bytes fit on the disk, taken from its space.
size_t TakeDiskSpace(size_t size) {
  std::lock_guard lock(gDiskMutex);
  if (!gDiskSpace)
    return size;
  // With 10 bytes left and 16 asked for, 10 are granted and the budget falls to 0, so the next
  // request gets nothing.
  const size_t taken = std::min(size, *gDiskSpace);
  *gDiskSpace -= taken;
  return taken;
}

} // namespace kywin::detail

void kywin::SetDiskSpace(std::optional<size_t> bytes) {
  std::lock_guard lock(detail::gDiskMutex);
  detail::gDiskSpace = bytes;
}

void kywin::RecordWrittenFile(std::string_view path) {
  if (path.empty())
    return;
  // Named as the system reached it: "L/../y" through a linked folder L is not "y".
  const std::string text = kywin::SystemPath(std::string(path));
  std::lock_guard lock(detail::gWrittenMutex);
  // A path written again keeps its first place in the list.
  if (std::find(detail::gWritten.begin(), detail::gWritten.end(), text) != detail::gWritten.end())
    return;
  detail::gWritten.push_back(text);
  // Beyond the limit the oldest path is dropped.
  if (detail::gWritten.size() > kWrittenFilesKept)
    detail::gWritten.erase(detail::gWritten.begin());
}

std::vector<std::string> kywin::TakeWrittenFiles() {
  std::lock_guard lock(detail::gWrittenMutex);
  std::vector<std::string> taken;
  // The swap empties the list under the lock, so a path is reported once until it is written
  // again.
  taken.swap(detail::gWritten);
  return taken;
}

using namespace kywin::detail;

extern "C" {

// The lock is held to the end, so the table entry, the count of the mutex name and the descriptors
// change together.
BOOL WINAPI CloseHandle(HANDLE hObject) {
  std::unique_lock lock(gHandleMutex);
  const auto it = gHandles.find(reinterpret_cast<uintptr_t>(hObject));
  if (it == gHandles.end())
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  Object object = std::move(it->second);
  gHandles.erase(it);
  if (object.kind == Object::Mutex) {
    auto named = gMutexCounts.find(object.name);
    // Each handle of a named mutex counts once, and the lock file is closed with the last of them.
    // An unnamed mutex has an empty name, which is not in the map.
    if (named != gMutexCounts.end() && --named->second.count == 0) {
      if (named->second.fd >= 0)
        close(named->second.fd); // the lock goes with the last handle
      gMutexCounts.erase(named);
    }
  }
  if (object.fd >= 0)
    close(object.fd); // a mutex's lock goes with its last descriptor
  return TRUE;
}

// The share mode, security attributes and template handle are ignored. On success the last error
// is meaningful too: it tells whether the file was there before.
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                          DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  if (!lpFileName || !*lpFileName)
    return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (HasRefusedCharacter(View(lpFileName)))
    return FailWith(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
  const std::string path = EqualNoCase(View(lpFileName), u"NUL") ? std::string("/dev/null") : PathArg(lpFileName);
  const bool read = dwDesiredAccess & GENERIC_READ;
  const bool write = dwDesiredAccess & (GENERIC_WRITE | FILE_APPEND_DATA);
  // O_NONBLOCK keeps the open from waiting for the other end of a fifo. For writing without a
  // reader it fails with ENXIO instead, which ErrorOf translates. O_CLOEXEC keeps the descriptor
  // out of programs started later.
  int flags = O_CLOEXEC | O_NONBLOCK | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  // Append access alone means that each write lands at the end, wherever the file pointer is. With
  // GENERIC_WRITE as well, the pointer decides.
  if ((dwDesiredAccess & FILE_APPEND_DATA) && !(dwDesiredAccess & GENERIC_WRITE))
    flags |= O_APPEND;
  // With O_NOFOLLOW a link as the last part of the path fails with ELOOP, so it is reported as
  // ERROR_CANT_ACCESS_FILE and not opened.
  if (dwFlagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT)
    flags |= O_NOFOLLOW;
  struct stat before;
  // Must be asked before the open, which may itself create the file.
  const bool existed = stat(path.c_str(), &before) == 0;
  switch (dwCreationDisposition) {
  case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
  case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
  case OPEN_EXISTING: break;
  case OPEN_ALWAYS: flags |= O_CREAT; break;
  case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
  default: return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  // A new file is the user's as any other program's: the usual mode, less the umask.
  const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  const int fd = open(path.c_str(), flags, mode);
  if (fd < 0)
    return FailWith(ErrorOf(errno, path), INVALID_HANDLE_VALUE);
  struct stat st;
  // A folder can be opened only with FILE_FLAG_BACKUP_SEMANTICS, as on Windows.
  if (fstat(fd, &st) != 0 || (S_ISDIR(st.st_mode) && !(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS))) {
    close(fd);
    return FailWith(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }
  // The flag was wanted for the open alone; reads and writes are to wait as usual.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Only regular files are noted, so writing to NUL or into a fifo leaves no trace in the list.
  if (write && S_ISREG(st.st_mode))
    kywin::RecordWrittenFile(path);
  const HANDLE handle = AddHandle(Object{Object::File, fd, {}, {}});
  // Windows reports ERROR_ALREADY_EXISTS here although the call succeeded, and callers use it to
  // tell an old file from a new one.
  const bool opened = existed && (dwCreationDisposition == OPEN_ALWAYS || dwCreationDisposition == CREATE_ALWAYS);
  SetLastError(opened ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

namespace {
// Gives the descriptor without passing on ownership, and the lock is released on return. The
// handle must therefore stay open for as long as the number is used.
int FileDescriptor(HANDLE handle, bool* pipe = nullptr) {
  std::lock_guard lock(gHandleMutex);
  const auto it = gHandles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == gHandles.end() || it->second.kind != Object::File)
    return -1;
  if (pipe)
    *pipe = it->second.pipe;
  return it->second.fd;
}
} // namespace

// Writes until all that fits has gone out, and keeps the byte count current, so that it is right
// even when a later piece fails.
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPVOID) {
  const int fd = FileDescriptor(hFile);
  if (lpNumberOfBytesWritten)
    *lpNumberOfBytesWritten = 0;
  if (fd < 0)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  const char* data = static_cast<const char*>(lpBuffer);
  // With 60 bytes of budget and 100 to write, 60 are written, the count says 60, and the call
  // fails with ERROR_DISK_FULL.
  const DWORD fits = static_cast<DWORD>(TakeDiskSpace(nNumberOfBytesToWrite));
  DWORD done = 0;
  while (done < fits) {
    // write may take fewer bytes than offered, so the loop goes on from where it stopped. An
    // interrupted call is simply repeated.
    const ssize_t n = write(fd, data + done, fits - done);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return FailWith(ErrorOf(errno, {}), FALSE);
    }
    done += static_cast<DWORD>(n);
    if (lpNumberOfBytesWritten)
      *lpNumberOfBytesWritten = done;
  }
  if (fits < nNumberOfBytesToWrite)
    return FailWith(ERROR_DISK_FULL, FALSE);
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  const int fd = FileDescriptor(hFile);
  if (fd < 0)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  if (fsync(fd) != 0)
    return FailWith(ErrorOf(errno, {}), FALSE);
  return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod) {
  const int fd = FileDescriptor(hFile);
  if (fd < 0)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  int whence;
  switch (dwMoveMethod) {
  case FILE_BEGIN: whence = SEEK_SET; break;
  case FILE_CURRENT: whence = SEEK_CUR; break;
  case FILE_END: whence = SEEK_END; break;
  default: return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  }
  // lseek answers EINVAL when the position would be negative, which Windows reports as
  // ERROR_NEGATIVE_SEEK.
  const off_t at = lseek(fd, static_cast<off_t>(liDistanceToMove.QuadPart), whence);
  if (at < 0)
    return FailWith(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorOf(errno, {}), FALSE);
  if (lpNewFilePointer)
    lpNewFilePointer->QuadPart = static_cast<LONGLONG>(at);
  return TRUE;
}

// Makes one read, so fewer bytes than asked for is still a success. The end of a file is TRUE with
// a count of 0.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead, LPVOID) {
  bool pipe = false;
  const int fd = FileDescriptor(hFile, &pipe);
  if (lpNumberOfBytesRead)
    *lpNumberOfBytesRead = 0;
  if (fd < 0)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  ssize_t n;
  do
    n = read(fd, lpBuffer, nNumberOfBytesToRead);
  while (n < 0 && errno == EINTR);
  if (n < 0)
    return FailWith(ErrorOf(errno, {}), FALSE);
  // A pipe whose writers are all gone says so, as Windows does.
  if (n == 0 && pipe && nNumberOfBytesToRead > 0)
    return FailWith(ERROR_BROKEN_PIPE, FALSE);
  if (lpNumberOfBytesRead)
    *lpNumberOfBytesRead = static_cast<DWORD>(n);
  return TRUE;
}

namespace {
FILETIME FileTimeOf(const struct timespec& t) {
  // Seconds from 1601-01-01 to 1970-01-01.
  constexpr int64_t kEpochSeconds = 11644473600;
  // Ticks are 100 nanoseconds, ten million to the second, hence the nanoseconds divided by 100.
  // 1970-01-01 itself gives 116444736000000000. The sum is made in signed numbers, so that a time
  // before 1970 comes out right.
  const uint64_t ticks = static_cast<uint64_t>((static_cast<int64_t>(t.tv_sec) + kEpochSeconds) * 10000000 +
                                               static_cast<int64_t>(t.tv_nsec) / 100);
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}
} // namespace

BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime) {
  const int fd = FileDescriptor(hFile);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  // The creation time is filled from st_ctim, the time of the last change to the file's status.
  if (lpCreationTime)
    *lpCreationTime = FileTimeOf(st.st_ctim);
  if (lpLastAccessTime)
    *lpLastAccessTime = FileTimeOf(st.st_atim);
  if (lpLastWriteTime)
    *lpLastWriteTime = FileTimeOf(st.st_mtim);
  return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
  const int fd = FileDescriptor(hFile);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  if (!lpFileSize)
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  lpFileSize->QuadPart = static_cast<LONGLONG>(st.st_size);
  return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
  const int fd = FileDescriptor(hFile);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
    return FailWith(ERROR_INVALID_HANDLE, static_cast<DWORD>(FILE_TYPE_UNKNOWN));
  // FILE_TYPE_UNKNOWN is also a valid answer, so the last error is cleared to tell it from a
  // failure.
  SetLastError(ERROR_SUCCESS);
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))
    return FILE_TYPE_DISK;
  // Sockets count as pipes, as they do on Windows.
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
    return FILE_TYPE_PIPE;
  if (S_ISCHR(st.st_mode))
    return FILE_TYPE_CHAR;
  return FILE_TYPE_UNKNOWN;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  const int fd = FileDescriptor(hFile);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  if (!lpFileInformation)
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  BY_HANDLE_FILE_INFORMATION& info = *lpFileInformation;
  info.dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  info.ftCreationTime = FileTimeOf(st.st_mtim);
  info.ftLastAccessTime = FileTimeOf(st.st_atim);
  info.ftLastWriteTime = FileTimeOf(st.st_mtim);
  info.dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  info.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
  info.nFileSizeLow = static_cast<DWORD>(static_cast<uint64_t>(st.st_size));
  info.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  // Volume and index together name the file, from device and inode: two handles with the same pair
  // refer to the same file.
  info.nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32);
  info.nFileIndexLow = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino));
  return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  const std::string path = PathArg(lpFileName);
  struct stat st;
  // lstat looks at the name itself, so a link to a folder passes and unlink removes the link. A
  // real folder is refused up front.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    return FailWith(ERROR_ACCESS_DENIED, FALSE);
  if (unlink(path.c_str()) != 0)
    return FailWith(ErrorOf(errno, path), FALSE);
  return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (!lpPathName || !*lpPathName)
    return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
  if (HasRefusedCharacter(View(lpPathName)))
    return FailWith(ERROR_INVALID_NAME, FALSE);
  const std::string path = PathArg(lpPathName);
  // The folder is open to its user only. An existing name is reported as ERROR_ALREADY_EXISTS
  // here, where ErrorOf would say ERROR_FILE_EXISTS.
  if (mkdir(path.c_str(), 0700) != 0)
    return FailWith(errno == EEXIST ? ERROR_ALREADY_EXISTS : ErrorOf(errno, path), FALSE);
  return TRUE;
}

} // extern "C"

namespace {

// Copies the open file in to a new file whole at `to` (see CopyFileW); false with the last error
// set.
bool CopyWhole(int in, const struct stat& st, const std::string& to, bool replace) {
  kywin::WholeFile out;
  // The copy keeps the read, write and execute permissions; the mask leaves out the set-id and
  // sticky bits.
  if (!out.Open(to, st.st_mode & 0777))
    return FailWith(ErrorOf(out.Error(), to), false);
  char buf[65536];
  // Reads from the descriptor's current position to the end, so it must be freshly opened. The
  // caller still owns it and closes it.
  for (ssize_t n; (n = read(in, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return FailWith(ErrorOf(errno, {}), false);
    }
    if (!out.Write(buf, static_cast<size_t>(n)))
      return FailWith(ErrorOf(out.Error(), {}), false);
  }
  // Each failure above returns before this step. Without `replace` a name that was taken in the
  // meantime is refused here with EEXIST.
  if (!out.Commit(replace))
    return FailWith(out.Error() == EEXIST ? ERROR_FILE_EXISTS : ErrorOf(out.Error(), {}), false);
  kywin::RecordWrittenFile(to);
  return true;
}

// Drops a renamed or deleted file from the files written, so that a temporary name never shows.
void ForgetWrittenFile(const std::string& path) {
  std::error_code error;
  // The error code overload does not throw; if the absolute path cannot be formed, the path is
  // used as given.
  const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
  const std::string text = (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
  std::lock_guard lock(gWrittenMutex);
  gWritten.erase(std::remove(gWritten.begin(), gWritten.end(), text), gWritten.end());
}

} // namespace

extern "C" {

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  if (HasRefusedCharacter(View(lpExistingFileName)) || HasRefusedCharacter(View(lpNewFileName)))
    return FailWith(ERROR_INVALID_NAME, FALSE);
  const std::string from = PathArg(lpExistingFileName), to = PathArg(lpNewFileName);
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return FailWith(ErrorOf(errno, from), FALSE);
  struct stat st;
  // Only regular files are copied; a folder, device or fifo is refused.
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return FailWith(ERROR_ACCESS_DENIED, FALSE);
  }
  // A name already taken (a dangling link among them) is no new file.
  struct stat there;
  if (bFailIfExists && lstat(to.c_str(), &there) == 0) {
    close(in);
    return FailWith(ERROR_FILE_EXISTS, FALSE);
  }
  // Passed on as "do not replace", so a file that appears after the check above is refused as
  // well.
  const bool copied = CopyWhole(in, st, to, !bFailIfExists);
  // Kept across the close and set again, so the caller sees the reason why the copy failed.
  const DWORD error = GetLastError();
  close(in);
  return copied ? TRUE : FailWith(error, FALSE);
}

BOOL WINAPI ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName, LPCWSTR lpBackupFileName, DWORD,
                         LPVOID, LPVOID) {
  // No backup is made here, so a call that wants one is refused before anything is touched.
  if (lpBackupFileName)
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  if (HasRefusedCharacter(View(lpReplacedFileName)) || HasRefusedCharacter(View(lpReplacementFileName)))
    return FailWith(ERROR_INVALID_NAME, FALSE);
  const std::string named = PathArg(lpReplacedFileName), replacement = PathArg(lpReplacementFileName);
  std::string replaced;
  // If the name is a link, the file it leads to is replaced and the link remains. Renaming onto
  // the link would put a plain file in its place.
  if (!ResolveLinks(named, replaced))
    return FailWith(ErrorOf(errno, named), FALSE);
  struct stat st;
  // Both files must exist; a missing target is an error and not a reason to create it.
  if (stat(replaced.c_str(), &st) != 0)
    return FailWith(ErrorOf(errno, replaced), FALSE);
  struct stat next;
  if (stat(replacement.c_str(), &next) != 0)
    return FailWith(ErrorOf(errno, replacement), FALSE);
  // The owner first (only a privileged process may give a file away), then the permissions,
  // which a change of owner may have cut.
  // A replacement that cannot keep them is refused: the file's readers may no longer read it.
  if ((next.st_uid != st.st_uid || next.st_gid != st.st_gid) && chown(replacement.c_str(), st.st_uid, st.st_gid) != 0)
    return FailWith(ERROR_ACCESS_DENIED, FALSE);
  // The permissions are set before the rename, so the new file does not appear under the name with
  // the wrong ones. rename swaps it in as one step.
  if (chmod(replacement.c_str(), st.st_mode & 07777) != 0 || rename(replacement.c_str(), replaced.c_str()) != 0)
    return FailWith(ERROR_UNABLE_TO_MOVE_REPLACEMENT, FALSE);
  // The new name on the disk before the replace is answered as done.
  FlushFolderOf(replaced);
  // The replacement's name no longer exists, so it leaves the list. The result is noted under the
  // name the caller used.
  ForgetWrittenFile(replacement);
  kywin::RecordWrittenFile(named);
  return TRUE;
}

// Tries a rename first and copies only if the two names lie on different file systems and the
// caller allows it.
BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  constexpr DWORD known = MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH;
  // Flags outside the known three are refused instead of being ignored.
  if (!lpExistingFileName || !lpNewFileName || (dwFlags & ~known))
    return FailWith(ERROR_INVALID_PARAMETER, FALSE);
  if (!*lpExistingFileName || !*lpNewFileName)
    return FailWith(ERROR_PATH_NOT_FOUND, FALSE);
  if (HasRefusedCharacter(View(lpExistingFileName)) || HasRefusedCharacter(View(lpNewFileName)))
    return FailWith(ERROR_INVALID_NAME, FALSE);
  const std::string from = PathArg(lpExistingFileName), to = PathArg(lpNewFileName);
  const bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
  struct stat source, there;
  // lstat, because moving a link moves the link and not the file behind it.
  if (lstat(from.c_str(), &source) != 0)
    return FailWith(ErrorOf(errno, from), FALSE);
  const bool taken = lstat(to.c_str(), &there) == 0;
  if (taken && !replace)
    return FailWith(ERROR_ALREADY_EXISTS, FALSE);
  // A folder is neither replaced nor put in place of something. The exception is when both names
  // lead to the same device and inode, as when only the case of a name changes on a file system
  // that ignores case.
  if (taken && (S_ISDIR(there.st_mode) || S_ISDIR(source.st_mode)) &&
      !(source.st_dev == there.st_dev && source.st_ino == there.st_ino))
    return FailWith(ERROR_ACCESS_DENIED, FALSE);
  // A plain rename replaces silently, so without the flag RenameNoReplace is used, which also
  // refuses a name taken since the check above.
  const bool moved = replace ? rename(from.c_str(), to.c_str()) == 0 : RenameNoReplace(from, to);
  if (!moved) {
    if (errno == EEXIST || errno == ENOTEMPTY)
      return FailWith(ERROR_ALREADY_EXISTS, FALSE);
    // EXDEV means two different file systems, the one failure that a copy can get round.
    if (errno != EXDEV)
      return FailWith(ErrorOf(errno, to), FALSE);
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED))
      return FailWith(ERROR_NOT_SAME_DEVICE, FALSE);
    // Links and folders are not copied across file systems, only regular files.
    if (!S_ISREG(source.st_mode))
      return FailWith(ERROR_ACCESS_DENIED, FALSE);
    // The copy is whole at the new name before the old one goes.
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
      return FailWith(ErrorOf(errno, from), FALSE);
    const bool copied = CopyWhole(in, source, to, replace);
    const DWORD error = GetLastError();
    close(in);
    // Translated so that a taken name gives the same error as it does on the rename path.
    if (!copied)
      return FailWith(error == ERROR_FILE_EXISTS ? DWORD{ERROR_ALREADY_EXISTS} : error, FALSE);
    // If the old name cannot be removed the call fails, although the copy is already in place at
    // the new one.
    if (unlink(from.c_str()) != 0)
      return FailWith(ErrorOf(errno, from), FALSE);
  }
  if (dwFlags & MOVEFILE_WRITE_THROUGH)
    FlushFolderOf(to); // the new name's folder, on the disk
  ForgetWrittenFile(from);
  // Only a regular file is noted at its new name. A moved folder or link is not.
  if (S_ISREG(source.st_mode))
    kywin::RecordWrittenFile(to);
  return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  const std::string path = PathArg(lpFileName);
  struct stat lst, st;
  if (lstat(path.c_str(), &lst) != 0)
    return FailWith(ErrorOf(errno, path), INVALID_FILE_ATTRIBUTES);
  const bool link = S_ISLNK(lst.st_mode);
  // A link is described by its target plus the reparse point mark; if the target is missing, the
  // link's own data is used.
  if (!link || stat(path.c_str(), &st) != 0)
    st = lst;
  return AttributesOf(st, link);
}

BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  const std::string path = PathArg(lpFileName);
  struct stat st;
  if (stat(path.c_str(), &st) != 0)
    return FailWith(ErrorOf(errno, path), FALSE);
  // Setting read-only takes the write bit from everyone, while clearing it returns it to the owner
  // alone: 0664 becomes 0444 and then 0644. Other attributes are accepted without effect.
  const mode_t mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & 07555) : (st.st_mode | 0200);
  if (chmod(path.c_str(), mode & 07777) != 0)
    return FailWith(ErrorOf(errno, path), FALSE);
  return TRUE;
}

// Reads the folder once and keeps each match with its data, so files added or removed afterwards
// do not change the search. Matches come in the order readdir gives, not sorted.
HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFileName || !*lpFileName || !lpFindFileData)
    return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  const std::string path = PathArg(lpFileName);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::u16string pattern = Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
  // A path that ends in a slash leaves no name to look for.
  if (pattern.empty())
    return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  FindState state;
  DIR* dir = opendir(folder.c_str());
  // A name is appended so that ErrorOf sees the missing folder as one on the way and answers
  // ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
  if (!dir)
    return FailWith(ErrorOf(errno, folder + "/x"), INVALID_HANDLE_VALUE);
  const std::u16string folded = FoldCase(pattern);
  while (dirent* e = readdir(dir)) {
    const std::u16string name = Utf8ToUtf16(e->d_name);
    // The entries for the folder itself and its parent are left out, so a search of an empty
    // folder fails with ERROR_FILE_NOT_FOUND.
    if (name == u"." || name == u"..")
      continue;
    if (Matches(folded, FoldCase(name)))
      state.found.push_back(FindData(folder + "/" + e->d_name, name));
  }
  closedir(dir);
  if (state.found.empty())
    return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  *lpFindFileData = state.found[0];
  // Entry 0 has just been given to the caller.
  state.next = 1;
  return AddHandle(Object{Object::Find, -1, {}, std::move(state)});
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  std::lock_guard lock(gHandleMutex);
  const auto it = gHandles.find(reinterpret_cast<uintptr_t>(hFindFile));
  if (it == gHandles.end() || it->second.kind != Object::Find)
    return FailWith(ERROR_INVALID_HANDLE, FALSE);
  // A reference into the table, so the lock is held until the entry has been copied.
  FindState& state = it->second.find;
  if (state.next >= state.found.size())
    return FailWith(ERROR_NO_MORE_FILES, FALSE);
  *lpFindFileData = state.found[state.next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  {
    // The lock ends with this block, because CloseHandle takes it again and it is not recursive.
    std::lock_guard lock(gHandleMutex);
    const auto it = gHandles.find(reinterpret_cast<uintptr_t>(hFindFile));
    if (it == gHandles.end() || it->second.kind != Object::Find)
      return FailWith(ERROR_INVALID_HANDLE, FALSE);
  }
  return CloseHandle(hFindFile);
}

// The mode is only stored; the previous one is returned, 0 at first.
UINT WINAPI SetErrorMode(UINT uMode) { return gErrorMode.exchange(uMode); }

// TMPDIR, as the user's temporary folder, else the machine's; a machine a test or
// KYWIN_MACHINE names keeps its own, so that what it runs stays inside it.
DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::string folder;
  const char* tmp = std::getenv("TMPDIR");
  if (!kywin::detail::MachineFolderIsExplicit() && tmp && *tmp) {
    folder = tmp; // the machine's folder is not made for a path outside it
    if (folder.back() != '/')
      folder += '/';
  } else {
    folder = kywin::MachineFolder() + "/Temp/";
  }
  const std::u16string path = Utf8ToUtf16(folder);
  // A buffer that is too small or null gets the needed size with the terminator, while success
  // returns the length without it. A result above nBufferLength therefore means "try again".
  if (path.size() + 1 > nBufferLength || !lpBuffer)
    return static_cast<DWORD>(path.size() + 1);
  std::copy(path.begin(), path.end(), lpBuffer);
  lpBuffer[path.size()] = u'\0';
  return static_cast<DWORD>(path.size());
}

UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName)
    return FailWith(ERROR_INVALID_PARAMETER, 0u);
  std::u16string folder(View(lpPathName));
  if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\')
    folder += u'/';
  // At most three characters of the prefix are used: "setup" with the number 0x1A2F gives
  // "set1A2F.TMP".
  const std::u16string prefix(View(lpPrefixString).substr(0, 3));
  static std::mt19937 random{std::random_device{}()};
  // A number given by the caller is used as it is, and no file is made for it. Otherwise the
  // search starts at a random 16-bit number and tries each following one, wrapping at 0xFFFF.
  UINT number = uUnique ? uUnique : (random() & 0xFFFF);
  for (int attempt = 0; attempt < 0x10000; ++attempt, number = (number + 1) & 0xFFFF) {
    // Zero is the failure result, so it cannot serve as a number.
    if (!number)
      continue;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", number);
    const std::u16string name = folder + prefix + Utf8ToUtf16(hex) + u".TMP";
    // The caller's buffer holds MAX_PATH characters, one of them for the terminator.
    if (name.size() >= MAX_PATH)
      return FailWith(ERROR_BUFFER_OVERFLOW, 0u);
    if (!uUnique) {
      const std::string path = PosixPath(name);
      // O_EXCL claims the name in one step: if the file exists the next number is tried. The empty
      // file stays behind to reserve it.
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST)
          continue;
        return FailWith(ErrorOf(errno, path), 0u);
      }
      close(fd);
    }
    std::copy(name.begin(), name.end(), lpTempFileName);
    lpTempFileName[name.size()] = u'\0';
    return number;
  }
  return FailWith(ERROR_FILE_EXISTS, 0u);
}

// Gives the path back as it came and does not expand short names, but the file must exist. The
// length follows the convention of GetTempPathW.
DWORD WINAPI GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  if (!lpszShortPath)
    return FailWith(ERROR_INVALID_PARAMETER, 0u);
  const std::u16string path(View(lpszShortPath));
  struct stat st;
  if (stat(PosixPath(path).c_str(), &st) != 0)
    return FailWith(ErrorOf(errno, PosixPath(path)), 0u);
  if (path.size() + 1 > cchBuffer || !lpszLongPath)
    return static_cast<DWORD>(path.size() + 1);
  std::copy(path.begin(), path.end(), lpszLongPath);
  lpszLongPath[path.size()] = u'\0';
  return static_cast<DWORD>(path.size());
}

DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize) {
  const std::string name = Utf16ToUtf8(View(lpName));
  const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
  if (!value)
    return FailWith(ERROR_ENVVAR_NOT_FOUND, 0u);
  const std::u16string wide = Utf8ToUtf16(value);
  if (wide.size() + 1 > nSize || !lpBuffer)
    return static_cast<DWORD>(wide.size() + 1);
  std::copy(wide.begin(), wide.end(), lpBuffer);
  lpBuffer[wide.size()] = u'\0';
  // A variable that is set but empty also returns 0, so the cleared last error tells it from a
  // missing one.
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(wide.size());
}

// The first creation of a name in this process opens its lock file and tries to lock it; later
// ones only raise the count. ERROR_ALREADY_EXISTS tells the caller that this process or another
// one has the name already.
HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR lpName) {
  // Without a name nobody else can refer to it, so there is no lock file and no count.
  if (!lpName || !*lpName) {
    SetLastError(ERROR_SUCCESS);
    return AddHandle(Object{Object::Mutex, -1, {}, {}});
  }
  const std::u16string name(View(lpName));
  {
    std::lock_guard lock(gHandleMutex);
    // A second descriptor with its own flock would collide with the one this process already
    // holds, so a known name does not open the file again.
    if (auto it = gMutexCounts.find(name); it != gMutexCounts.end()) {
      ++it->second.count;
      gNextHandle += 4;
      gHandles.emplace(gNextHandle, Object{Object::Mutex, -1, name, {}});
      SetLastError(ERROR_ALREADY_EXISTS);
      return reinterpret_cast<HANDLE>(gNextHandle);
    }
  }
  const std::string path = kywin::MachineFolder() + "/Mutex/" + Utf16ToUtf8(EscapeMutexName(name)) + ".lock";
  if (path.size() > 4000)
    return FailWith(ERROR_FILENAME_EXCED_RANGE, static_cast<HANDLE>(nullptr));
  // The machine's own lock file: never made through a link (a dangling one would make a file
  // wherever it points), nor a fifo waited on, nor a file another name shares.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  struct stat st;
  if (fd < 0) {
    // Saved because the lstat below may change errno.
    const int error = errno;
    if (lstat(path.c_str(), &st) == 0 && !kywin::NotOwnFileReason(st.st_mode, st.st_nlink).empty())
      kywin::NoteMachineFileRefused(path, kywin::NotOwnFileReason(st.st_mode, st.st_nlink));
    return FailWith(ErrorOf(error, path), static_cast<HANDLE>(nullptr));
  }
  if (fstat(fd, &st) != 0 || !kywin::NotOwnFileReason(st.st_mode, st.st_nlink).empty()) {
    kywin::NoteMachineFileRefused(path, kywin::NotOwnFileReason(st.st_mode, st.st_nlink));
    close(fd);
    return FailWith(ERROR_CANT_ACCESS_FILE, static_cast<HANDLE>(nullptr));
  }
  // LOCK_NB gives an answer at once instead of waiting for another process. The lock and not the
  // file's presence is what counts: the system drops it when its holder exits, so a file left over
  // from an earlier run does no harm.
  const bool mine = flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!mine)
    close(fd);
  HANDLE handle = AddHandle(Object{Object::Mutex, -1, name, {}});
  {
    std::lock_guard lock(gHandleMutex);
    // Recorded even when another process has the lock, with -1, so that closing the last handle
    // has nothing to release.
    gMutexCounts[name] = NamedMutex{1, mine ? fd : -1};
  }
  SetLastError(mine ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
  return handle;
}

// Hands the time to AdvanceClock instead of calling a system sleep.
void WINAPI Sleep(DWORD dwMilliseconds) { kywin::AdvanceClock(dwMilliseconds); }

// The machine is not restarted: the request is added to the machine's record and reported as done.
BOOL WINAPI ExitWindowsEx(UINT uFlags, DWORD dwReason) {
  char text[64];
  std::snprintf(text, sizeof text, "restart 0x%X 0x%X", uFlags, static_cast<unsigned>(dwReason));
  kywin::AppendMachineRecord(Utf8ToUtf16(text));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

} // extern "C"

namespace kywin {

// Opens a log that only grows, and makes it if it is missing. `created` is true only when this
// very call made the file.
HANDLE OpenOwnLogForAppend(std::u16string_view windowsPath, bool& created) {
  created = false;
  if (windowsPath.empty())
    return detail::FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
  if (detail::HasRefusedCharacter(windowsPath))
    return detail::FailWith(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
  const std::string path = detail::PosixPath(windowsPath);
  // A few rounds: each is lost only to a writer that made or removed the file in between.
  for (int round = 0; round < 100; ++round) {
    // Tried first without O_CREAT, and then with O_EXCL, so it is certain who made the file. A
    // link at the last name is refused in both cases.
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    bool made = false;
    if (fd < 0 && errno == ENOENT) {
      // The usual mode of a new file, less the umask, as CreateFileW makes one.
      fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      made = fd >= 0;
      // Someone else made the file between the two opens, so the next round opens it as an
      // existing one.
      if (fd < 0 && errno == EEXIST)
        continue;
    }
    if (fd < 0)
      return detail::FailWith(detail::ErrorOf(errno, path), INVALID_HANDLE_VALUE);
    struct stat st;
    // Only this user's own regular file with one name: a fifo, a device, another user's file (one
    // they left for this user to write) or a hard link (whose other name is a file the user keeps,
    // and which setup would then offer by mail) is no log of this run.
    if (fstat(fd, &st) != 0 || !kywin::NotOwnFileReason(st.st_mode, st.st_nlink).empty() || st.st_uid != geteuid()) {
      close(fd);
      return detail::FailWith(ERROR_CANT_ACCESS_FILE, INVALID_HANDLE_VALUE);
    }
    // O_NONBLOCK was there to keep a fifo from holding up the open; writes are to wait normally.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    kywin::RecordWrittenFile(path);
    created = made;
    return detail::AddHandle(detail::Object{detail::Object::File, fd, {}, {}});
  }
  // Reached when each of the hundred rounds found the file missing and then present.
  return detail::FailWith(ERROR_CANT_ACCESS_FILE, INVALID_HANDLE_VALUE);
}

} // namespace kywin
