// Other file systems for a test, without touching the machine's: the body runs in a forked child
// with a mount namespace of its own (a user namespace too when the test does not run as root),
// where small tmpfs file systems are mounted in the order given; nobody outside the child sees
// them, and they go with it. A mount may lie over an earlier one's folder, or over /tmp itself.
// A mount never hides the tree the test runs from, wherever it was cloned or built: the source
// and build folders that lie below a mounted folder are bound back in place over the new file
// system (which holds only the empty folders they are bound on).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kytest {

struct TmpfsMount {
  std::string folder; // made when missing
  size_t bytes;       // the file system's size
};

struct MountedRun {
  bool made = false; // false: this machine lets no test make a mount namespace or a tmpfs
  int code = -1;     // the body's answer (0 when its checks held), or minus the signal that ended it,
                     // or kTreeHidden
};

namespace detail {

inline bool WriteText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Whether path is folder or lies below it (both absolute and without links).
inline bool Within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::filesystem::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

// The folders of the tree that stay in sight, each held open (O_PATH) before anything is
// mounted, so it can be bound back once a mount hides it.
struct KeptFolder {
  std::filesystem::path path;
  int fd;
};

inline std::vector<KeptFolder> TreeFolders() {
  std::vector<KeptFolder> kept;
  for (const char* folder : {KY_SOURCE_DIR, KY_BIN_DIR}) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical(folder, error);
    const int fd = error ? -1 : ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
      kept.push_back({path, fd});
  }
  return kept;
}

// Binds each kept folder that the mount at folder hides back in place, the source before the
// build (binding a folder already in sight again changes nothing).
inline bool BindBack(const std::vector<KeptFolder>& kept, const std::filesystem::path& folder) {
  for (const KeptFolder& k : kept) {
    if (!Within(k.path, folder))
      continue;
    std::error_code error;
    std::filesystem::create_directories(k.path, error);
    const std::string source = "/proc/self/fd/" + std::to_string(k.fd);
    if (error || ::mount(source.c_str(), k.path.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
      return false;
  }
  return true;
}

} // namespace detail

// The code a child answers when it could not make its mounts, and when it made them but could
// not bring the tree back in sight (a failure of the test, not a machine without mounts).
constexpr int kNoMounts = 125;
constexpr int kTreeHidden = 124;

inline MountedRun RunWithMounts(const std::vector<TmpfsMount>& mounts, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0)
    return {};
  if (child == 0) {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0
            ? ::unshare(CLONE_NEWNS) != 0
            : ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !detail::WriteText("/proc/self/setgroups", "deny") ||
                  !detail::WriteText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
                  !detail::WriteText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
      ::_exit(kNoMounts);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      ::_exit(kNoMounts);
    const std::vector<detail::KeptFolder> kept = detail::TreeFolders();
    for (const TmpfsMount& m : mounts) {
      std::error_code error;
      std::filesystem::create_directories(m.folder, error);
      const std::filesystem::path folder = std::filesystem::canonical(m.folder, error);
      const std::string options = "size=" + std::to_string(m.bytes) + ",mode=0777";
      if (error || ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        ::_exit(kNoMounts);
      if (!detail::BindBack(kept, folder))
        ::_exit(kTreeHidden);
    }
    for (const detail::KeptFolder& k : kept)
      ::close(k.fd);
    const int code = body();
    std::fflush(nullptr);
    ::_exit(code == kNoMounts || code == kTreeHidden ? kNoMounts + 1 : code);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child)
    return {};
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoMounts)
    return {};
  return {true, WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000};
}

// Fills the file system of folder to the last byte with a file of its own ("fill").
inline void FillUp(const std::filesystem::path& folder) {
  const int fd = ::open((folder / "fill").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return;
  const std::string block(4096, '\0');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

} // namespace kytest
