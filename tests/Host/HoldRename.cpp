// Holds a process just after a rename, as a debugger stopped there would (loaded with LD_PRELOAD
// by a test): after the first rename whose new name ends in KYTEST_HOLD_AFTER_RENAME, the process
// makes the file "held" in the folder KYTEST_HOLD_FOLDER and waits until the test makes "go" there
// (a minute at most, so that a test that fails never leaves it waiting).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  static bool held = false;
  const int result = real(from, to);
  const char* suffix = std::getenv("KYTEST_HOLD_AFTER_RENAME");
  const char* folder = std::getenv("KYTEST_HOLD_FOLDER");
  if (result != 0 || held || !suffix || !folder || !to)
    return result;
  const size_t length = std::strlen(to), suffixLength = std::strlen(suffix);
  if (length < suffixLength || std::strcmp(to + length - suffixLength, suffix) != 0)
    return result;
  held = true;
  const int saved = errno;
  const std::string at(folder);
  const int fd = open((at + "/held").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0)
    close(fd);
  for (int i = 0; i < 6000 && access((at + "/go").c_str(), F_OK) != 0; ++i)
    usleep(10000);
  errno = saved;
  return result;
}
