// Saving a file whole (kywin/wholefile.h): written beside its target, renamed over it at the end.
#include "internal.h"

#include <kywin/wholefile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <string>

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

} // namespace

WholeFile::~WholeFile() {
  if (fd_ >= 0)
    close(fd_);
  if (!committed_ && !temporary_.empty())
    unlink(temporary_.c_str());
}

bool WholeFile::Fail(int error) {
  error_ = error ? error : EIO;
  return false;
}

bool WholeFile::Open(const std::string& path, mode_t newMode) {
  newMode_ = newMode;
  if (path.empty())
    return Fail(ENOENT);
  if (!detail::ResolveLinks(path, target_))
    return Fail(errno);
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      return Fail(EISDIR);
    if (access(target_.c_str(), W_OK) != 0)
      return Fail(errno);
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe holds no earlier file to lose: it is written as it is.
      fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      return fd_ >= 0 || Fail(errno);
    }
  } else if (errno != ENOENT) {
    return Fail(errno);
  }
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  // A short piece of the name shows whose file it is and keeps the temporary name within the
  // system's limit.
  const std::string name = (slash == std::string::npos ? target_ : target_.substr(slash + 1)).substr(0, 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = folder + "." + name + "." + RandomSuffix() + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      fd_ = fd;
      temporary_ = temporary;
      return true;
    }
    if (errno != EEXIST)
      return Fail(errno);
  }
  return Fail(EEXIST);
}

bool WholeFile::Write(const void* bytes, size_t size) {
  if (fd_ < 0)
    return Fail(EBADF);
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t n = write(fd_, at, size);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return Fail(n < 0 ? errno : ENOSPC);
    at += n;
    size -= static_cast<size_t>(n);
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

bool WholeFile::Commit(bool replace) {
  if (committed_)
    return true;
  if (temporary_.empty()) {
    // Written in place (a device): nothing to put anywhere.
    if (fd_ < 0 && target_.empty())
      return Fail(EBADF);
    committed_ = Close();
    return committed_;
  }
  // The bytes reach the disk before the name does: a crash after the rename finds them there.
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
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (!replace)
      return Fail(EEXIST);
    // Who may read the file stays as it was: the owner and group first (only a privileged process
    // may give a file away), then the permissions, which a change of owner may have cut.
    struct stat mine;
    if (stat(temporary_.c_str(), &mine) != 0)
      return Fail(errno);
    if ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) && chown(temporary_.c_str(), st.st_uid, st.st_gid) != 0)
      return Fail(errno);
    if (chmod(temporary_.c_str(), st.st_mode & 07777) != 0)
      return Fail(errno);
  } else if (chmod(temporary_.c_str(), newMode_ & 0777 & ~detail::ProcessUmask()) != 0) {
    return Fail(errno);
  }
  if (replace ? rename(temporary_.c_str(), target_.c_str()) != 0 : !detail::RenameNoReplace(temporary_, target_))
    return Fail(errno);
  committed_ = true;
  return true;
}

} // namespace kywin
