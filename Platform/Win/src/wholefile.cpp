// Saving a file whole (kywin/wholefile.h): written beside its target, renamed over it at the end.
#include "internal.h"

#include <kywin/wholefile.h>

#include <kywin/testing.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace kywin::detail {

bool ResolveLinks(const std::string& path, std::string& target) {
  std::string at = path;
  // As many links as the system itself follows before it gives up (ELOOP).
  for (int i = 0; i < 40; ++i) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = at;
      return true;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t n = readlink(at.c_str(), link.data(), link.size());
    if (n < 0)
      return false;
    link.resize(static_cast<size_t>(n));
    const size_t slash = at.rfind('/');
    at = link.front() == '/' || slash == std::string::npos ? link : at.substr(0, slash + 1) + link;
  }
  errno = ELOOP;
  return false;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // A file system without the flag: a second name made exclusively, then the first one dropped.
  if (link(from.c_str(), to.c_str()) != 0)
    return false;
  unlink(from.c_str());
  return true;
}

unsigned ProcessUmask() {
  // Read, not set and set back: another thread may be making a file meanwhile.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

FileTurn::FileTurn(const std::string& target, mode_t newMode) : target_(target) {
  // A few rounds: each is lost only to a writer that renamed in the meantime.
  for (int round = 0; round < 1000; ++round) {
    bool made = false;
    int fd = open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
      fd = open(target_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = open(target_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newMode & 0777);
      made = fd >= 0;
      if (fd < 0 && errno == EEXIST)
        continue; // another writer made it first: take its turn on that one
    }
    if (fd < 0)
      return;
    struct stat held, named;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      close(fd);
      return;
    }
    while (flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(fd);
        return;
      }
    }
    if (stat(target_.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      fd_ = fd;
      made_ = made;
      return;
    }
    // Replaced (or removed) while this one waited: the lock is on a file nobody writes any more.
    close(fd);
  }
}

FileTurn::~FileTurn() {
  if (fd_ < 0)
    return;
  // The empty file made for the turn goes again unless a write put a file in its place.
  struct stat held, named;
  if (made_ && fstat(fd_, &held) == 0 && held.st_size == 0 && stat(target_.c_str(), &named) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino)
    unlink(target_.c_str());
  close(fd_); // ends the turn
}

} // namespace kywin::detail

namespace kywin {
namespace {

// A name nobody else picks: eight random hex digits.
std::string RandomSuffix() {
  static std::mutex mutex;
  static std::mt19937 random{std::random_device{}()};
  std::lock_guard lock(mutex);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
  return hex;
}

// The temporaries this process has open: another save of the same target in this process is
// under way, and its temporary stays. Each is kept under its folder's real path, so that a save
// that names the target another way (relative or absolute, through "." or "..", through a linked
// folder) finds it.
std::mutex gOpenMutex;
std::set<std::string> gOpen;

// The folder a path names its file in.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string OpenKey(const std::string& path) {
  const std::string folder = FolderOf(path);
  const size_t slash = path.rfind('/');
  char* real = realpath(folder.c_str(), nullptr);
  if (!real)
    return path;
  std::string key = real;
  free(real);
  return key + "/" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// The folders flushed after a rename, for a test to count.
std::mutex gFlushMutex;
std::vector<std::string> gFlushed;

// The part of every temporary's name that names its target: ".NAME." A name too long to take the
// rest within the system's limit keeps its start and a hash of the whole, so that two long names
// with one start still part.
std::string TemporaryPrefix(const std::string& name) {
  constexpr size_t kKept = 200;
  if (name.size() <= kKept)
    return "." + name + ".";
  size_t cut = kKept;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
    --cut; // not inside a character
  uint64_t hash = 1469598103934665603u;
  for (const char c : name)
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
  char hex[24];
  std::snprintf(hex, sizeof hex, "~%016llx", static_cast<unsigned long long>(hash));
  return "." + name.substr(0, cut) + hex + ".";
}

// The writer's process id of a temporary named prefix + "PID.XXXXXXXX.tmp"; 0 for another name.
pid_t WriterOf(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
    return 0;
  const std::string rest = name.substr(prefix.size());
  const size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string::npos || dot > 9 || rest.size() != dot + 13 ||
      rest.compare(dot + 9, 4, ".tmp") != 0)
    return 0;
  pid_t pid = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (rest[i] < '0' || rest[i] > '9')
      return 0;
    pid = pid * 10 + (rest[i] - '0');
  }
  for (size_t i = dot + 1; i < dot + 9; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(rest[i])))
      return 0;
  return pid;
}

// Removes the temporaries of the target that a save killed midway left in folder: those of a
// process that no longer runs, and this process's own that no save of it holds open (an earlier
// process of the same id). A process that runs, though another user's, keeps its own.
void RemoveLeftTemporaries(const std::string& folder, const std::string& prefix) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir)
    return;
  std::vector<std::pair<std::string, pid_t>> found;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (const pid_t pid = WriterOf(name, prefix))
      found.emplace_back(folder + name, pid);
  }
  closedir(dir);
  for (const auto& [path, pid] : found) {
    if (pid == getpid()) {
      const std::string key = OpenKey(path);
      std::lock_guard lock(gOpenMutex);
      if (gOpen.count(key) == 0)
        unlink(path.c_str());
      continue;
    }
    struct stat st;
    if (kill(pid, 0) != 0 && errno == ESRCH && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      unlink(path.c_str());
  }
}

// The folder of a file renamed into it, on the disk: the new name outlives a power loss. A folder
// that may be written and searched but not read (a drop box) cannot be opened; the file system
// that holds it goes to the disk instead, through the file just renamed, which needs no right on
// the folder.
bool FlushFolder(const std::string& file) {
  const std::string folder = FolderOf(file);
  bool flushed = false;
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    // A file system that keeps no folder on a disk of its own answers EINVAL: nothing to wait for.
    flushed = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  } else if (errno == EACCES) {
    fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
      fd = open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    flushed = fd >= 0 && syncfs(fd) == 0;
  }
  const int error = errno;
  if (fd >= 0)
    close(fd);
  {
    std::lock_guard lock(gFlushMutex);
    gFlushed.push_back(folder);
    if (gFlushed.size() > kWrittenFilesKept)
      gFlushed.erase(gFlushed.begin()); // a process no test reads keeps the latest only
  }
  errno = error;
  return flushed;
}

} // namespace

namespace detail {

bool FlushFolderOf(const std::string& file) { return FlushFolder(file); }

void ResetFlushedFolders() {
  std::lock_guard lock(gFlushMutex);
  gFlushed.clear();
}

} // namespace detail

std::vector<std::string> TakeFlushedFolders() {
  std::lock_guard lock(gFlushMutex);
  std::vector<std::string> taken;
  taken.swap(gFlushed);
  return taken;
}

WholeFile::~WholeFile() {
  if (fd_ >= 0)
    close(fd_);
  if (!committed_ && !temporary_.empty())
    unlink(temporary_.c_str());
  if (!temporary_.empty()) {
    std::lock_guard lock(gOpenMutex);
    gOpen.erase(openKey_);
  }
}

DWORD WholeFile::LastError() const { return error_ ? detail::ErrorOf(error_, target_) : 0; }

bool WholeFile::Open(std::u16string_view windowsPath, mode_t newMode) {
  if (detail::HasRefusedCharacter(windowsPath))
    return Fail(EINVAL); // a name Windows refuses
  const std::string path = detail::PosixPath(windowsPath);
  if (!Open(path, newMode))
    return false;
  // Written through the Windows file functions: the file is among the files written, by the name
  // it was given, as CreateFileW records the files it writes.
  recorded_ = path;
  return true;
}

bool WholeFile::Fail(int error) {
  error_ = error ? error : EIO;
  return false;
}

bool WholeFile::Open(const std::string& path, mode_t newMode) {
  newMode_ = newMode;
  if (path.empty())
    return Fail(ENOENT);
  struct stat st;
  if (own_) {
    // Never through a link: the name itself is replaced, and only when it holds the program's own.
    if (lstat(path.c_str(), &st) == 0) {
      notOwn_ = NotOwnFileReason(st.st_mode, st.st_nlink);
      if (!notOwn_.empty())
        return Fail(ELOOP);
    } else if (errno != ENOENT) {
      return Fail(errno);
    }
    target_ = path;
  } else if (!detail::ResolveLinks(path, target_)) {
    return Fail(errno);
  }
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return Fail(EISDIR);
    if (access(target_.c_str(), W_OK) != 0)
      return Fail(errno);
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe holds no earlier file to lose: it is written as it is. A fifo that no
      // process reads is refused at once (ENXIO) rather than waited on for ever.
      fd_ = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0)
        return Fail(errno);
      fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
      return true;
    }
  } else if (errno != ENOENT) {
    return Fail(errno);
  }
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  const std::string prefix = TemporaryPrefix(slash == std::string::npos ? target_ : target_.substr(slash + 1));
  RemoveLeftTemporaries(folder, prefix);
  const std::string writer = std::to_string(getpid()) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = folder + prefix + writer + RandomSuffix() + ".tmp";
    const std::string key = OpenKey(temporary);
    std::lock_guard lock(gOpenMutex);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = temporary;
      openKey_ = key;
      gOpen.insert(openKey_);
      return true;
    }
    if (errno != EEXIST) {
      temporaryNotMade_ = true;
      return Fail(errno);
    }
  }
  temporaryNotMade_ = true;
  return Fail(EEXIST);
}

bool WholeFile::OpenOwn(const std::string& path, mode_t newMode) {
  own_ = true;
  return Open(path, newMode);
}

bool WholeFile::Write(const void* bytes, size_t size) {
  if (fd_ < 0)
    return Fail(EBADF);
  const char* at = static_cast<const char*>(bytes);
  // The disk a test made small takes what fits, as WriteFile does.
  const size_t fits = temporary_.empty() ? size : detail::TakeDiskSpace(size);
  const bool full = fits < size;
  size = fits;
  while (size > 0) {
    const ssize_t n = write(fd_, at, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      cut_ = n < 0 ? errno : ENOSPC;
      return Fail(cut_);
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  if (full) {
    cut_ = ENOSPC;
    return Fail(cut_);
  }
  return true;
}

bool WholeFile::Close() {
  if (fd_ < 0)
    return true;
  const int fd = fd_;
  fd_ = -1;
  return close(fd) == 0 || Fail(errno);
}

bool WholeFile::Ready(bool replace) {
  if (committed_)
    return true;
  if (cut_ != 0)
    return Fail(cut_); // a file cut short never takes the target's place
  if (temporary_.empty())
    return fd_ >= 0 || !target_.empty() || Fail(EBADF); // written in place (a device): nothing to put anywhere
  // The bytes reach the disk before the name does: a crash after the rename finds them there.
  if (!synced_) {
    if (fd_ < 0)
      fd_ = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
      return Fail(errno);
    if (fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
      const int error = errno;
      Close();
      return Fail(error);
    }
    if (!Close())
      return false;
    synced_ = true;
    // While a test has set the clock, the file is last written at that time, as on a machine
    // whose clock reads it: the test, not the speed of the machine, decides whether two saves
    // of a file differ in time.
    if (const std::optional<timespec> now = detail::SetClockTime()) {
      const timespec times[2] = {*now, *now};
      utimensat(AT_FDCWD, temporary_.c_str(), times, 0);
    }
  }
  ownerNotKept_.reset();
  struct stat st;
  if (stat(target_.c_str(), &st) != 0) {
    if (errno != ENOENT)
      return Fail(errno); // a target that cannot be looked at is no new one
    return chmod(temporary_.c_str(), newMode_ & 0777 & ~detail::ProcessUmask()) == 0 || Fail(errno);
  }
  if (!replace)
    return Fail(EEXIST);
  // Who may read the file stays as it was: the owner and group first (only a privileged process
  // may give a file away), then the permissions, which a change of owner may have cut.
  struct stat mine;
  if (stat(temporary_.c_str(), &mine) != 0)
    return Fail(errno);
  if ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) && chown(temporary_.c_str(), st.st_uid, st.st_gid) != 0) {
    const int error = errno;
    ownerNotKept_ = Owner{st.st_uid, st.st_gid};
    return Fail(error);
  }
  return chmod(temporary_.c_str(), st.st_mode & 07777) == 0 || Fail(errno);
}

bool WholeFile::Commit(bool replace) {
  if (committed_)
    return true;
  if (!Ready(replace))
    return false;
  if (temporary_.empty()) {
    committed_ = Close();
    return committed_;
  }
  if (replace ? rename(temporary_.c_str(), target_.c_str()) != 0 : !detail::RenameNoReplace(temporary_, target_))
    return Fail(errno);
  committed_ = true;
  if (!recorded_.empty())
    RecordWrittenFile(recorded_);
  // The file is replaced: whatever follows is no failure of the save, only a note to make.
  if (!FlushFolder(target_))
    notFlushed_ = errno ? errno : EIO;
  return true;
}

std::string ByteSizeText(size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
    return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string FileKindText(unsigned mode) {
  return S_ISDIR(mode)    ? "a folder"
         : S_ISFIFO(mode) ? "a fifo"
         : S_ISCHR(mode)  ? "a character device"
         : S_ISBLK(mode)  ? "a block device"
         : S_ISSOCK(mode) ? "a socket"
         : S_ISLNK(mode)  ? "a symbolic link"
         : S_ISREG(mode)  ? "a regular file"
                          : "another kind of file";
}

std::string SystemPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path at = fs::absolute(path, error);
  if (error)
    return path;
  bool back = false;
  for (const fs::path& part : at)
    back = back || part == "..";
  if (!back)
    return at.lexically_normal().string();
  const fs::path name = at.filename();
  const fs::path resolved = name.empty() || name == "." || name == ".."
                                ? fs::weakly_canonical(at, error)
                                : fs::weakly_canonical(at.parent_path(), error) / name;
  return error ? at.lexically_normal().string() : resolved.string();
}

std::string NotOwnFileReason(unsigned mode, unsigned long links) {
  if (!S_ISREG(mode))
    return "it is " + FileKindText(mode);
  if (links != 1)
    return "it has " + std::to_string(links) + " names (a hard link)";
  return {};
}

namespace {

bool ReadWithin(const std::string& path, size_t maxBytes, std::string& bytes, std::string& reason, bool regularOnly,
                unsigned waitMilliseconds);

// "10 seconds", "50 milliseconds".
std::string WaitText(unsigned milliseconds) {
  if (milliseconds % 1000 == 0)
    return std::to_string(milliseconds / 1000) + (milliseconds == 1000 ? " second" : " seconds");
  return std::to_string(milliseconds) + (milliseconds == 1 ? " millisecond" : " milliseconds");
}

} // namespace

bool ReadWholeFile(const std::string& path, size_t maxBytes, std::string& bytes, std::string& reason, bool regularOnly,
                   unsigned waitMilliseconds) {
  try {
    return ReadWithin(path, maxBytes, bytes, reason, regularOnly, waitMilliseconds);
  } catch (const std::bad_alloc&) {
    // Within its bound all the same: the caller names the file, this what kept it from being read.
    bytes.clear();
    bytes.shrink_to_fit();
    reason = "out of memory (too little memory to read it)";
    return false;
  }
}

namespace {

bool ReadWithin(const std::string& path, size_t maxBytes, std::string& bytes, std::string& reason, bool regularOnly,
                unsigned waitMilliseconds) {
  bytes.clear();
  const auto fail = [&reason](const std::string& why) {
    reason = why;
    return false;
  };
  // Never waiting in the open: a fifo with no writer would hold it for ever.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return fail(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat st;
  if (fstat(fd, &st) != 0)
    return fail(std::strerror(errno));
  if (S_ISDIR(st.st_mode))
    return fail("it is a folder");
  const std::string limit = ByteSizeText(maxBytes);
  if (!S_ISREG(st.st_mode)) {
    if (regularOnly)
      return fail("it is no regular file (" + FileKindText(st.st_mode) + ")");
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    return fail("it is larger than " + limit + " (" + std::to_string(st.st_size) +
                " bytes), the most that is read of it");
  } else {
    bytes.reserve(static_cast<size_t>(st.st_size));
  }
  // A fifo or pipe is read as its writer writes, each wait for it bounded: a fifo no process
  // opens, or a writer that holds it open and writes nothing, is named rather than waited on.
  const bool stream = S_ISFIFO(st.st_mode);
  if (!stream)
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK); // a file or a device reads as it always did
  const auto await = [&]() {
    pollfd p{fd, POLLIN, 0};
    for (;;) {
      const int ready = poll(&p, 1, static_cast<int>(waitMilliseconds));
      if (ready < 0 && errno == EINTR)
        continue;
      return ready > 0;
    }
  };
  const std::string unwritten = "no process wrote into it within " + WaitText(waitMilliseconds) + " (it is " +
                                FileKindText(st.st_mode) + "), the longest that is waited for it";
  // One byte past the limit tells a file that grew, or a stream that holds more, from one that fits.
  constexpr size_t kChunk = 64 * 1024;
  char buffer[kChunk];
  while (bytes.size() <= maxBytes) {
    // A fifo with no writer yet reads as ended: its writer is waited for first.
    if (stream && !await())
      return fail(unwritten);
    const size_t want = std::min(kChunk, maxBytes + 1 - bytes.size());
    const ssize_t n = read(fd, buffer, want);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0 && errno == EAGAIN && stream)
      continue; // taken by another reader of the fifo: waited for again
    if (n < 0)
      return fail(std::strerror(errno));
    if (n == 0)
      return true;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  bytes.clear();
  bytes.shrink_to_fit();
  return fail("it holds more than " + limit + ", the most that is read of it");
}

} // namespace

} // namespace kywin
