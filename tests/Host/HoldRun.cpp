// Holds a process at a known step, as a debugger stopped there would (loaded with LD_PRELOAD by a
// test): just after the first rename whose new name ends in KYTEST_HOLD_AFTER_RENAME, or just
// after the first exclusive lock it takes on the folder KYTEST_HOLD_AFTER_LOCK or on a plain file
// in it. Held, the process makes the file "held" in the folder KYTEST_HOLD_FOLDER and waits until
// the test makes "go" there, however long the test takes on a loaded machine, or until the test
// that started it is gone (or its hold folder), so that a test that fails never leaves it waiting.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The test that started the process, its parent when the library loads.
const pid_t gTest = getppid();

void Hold() {
  const char* folder = std::getenv("KYTEST_HOLD_FOLDER");
  if (!folder)
    return;
  const int saved = errno;
  const std::string at(folder);
  const int fd = open((at + "/held").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0)
    close(fd);
  while (access((at + "/go").c_str(), F_OK) != 0 && access(at.c_str(), F_OK) == 0 && getppid() == gTest)
    usleep(10000);
  errno = saved;
}

bool EndsWith(const char* text, const char* suffix) {
  const size_t length = std::strlen(text), suffixLength = std::strlen(suffix);
  return length >= suffixLength && std::strcmp(text + length - suffixLength, suffix) == 0;
}

// Whether the descriptor names the folder itself or a plain file right in it.
bool InFolder(int fd, const std::string& folder) {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path.data(), path.size());
  if (n <= 0)
    return false;
  path.resize(static_cast<size_t>(n));
  if (path == folder)
    return true;
  struct stat st;
  const size_t slash = path.rfind('/');
  return slash != std::string::npos && path.substr(0, slash) == folder && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  static bool held = false;
  const int result = real(from, to);
  const char* suffix = std::getenv("KYTEST_HOLD_AFTER_RENAME");
  if (result == 0 && !held && suffix && to && EndsWith(to, suffix)) {
    held = true;
    Hold();
  }
  return result;
}

extern "C" int flock(int fd, int operation) {
  using Flock = int (*)(int, int);
  static const Flock real = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
  static bool held = false;
  const int result = real(fd, operation);
  const char* folder = std::getenv("KYTEST_HOLD_AFTER_LOCK");
  if (result == 0 && !held && folder && (operation & LOCK_EX) && InFolder(fd, folder)) {
    held = true;
    Hold();
  }
  return result;
}
