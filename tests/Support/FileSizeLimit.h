// A full disk and a death in the middle of a write, without root: the code under test runs in a
// forked child under a file-size limit (RLIMIT_FSIZE). With SIGXFSZ ignored the write that
// crosses the limit is cut short and the next one fails with EFBIG, as on a full disk; with
// SIGXFSZ at its default action the child dies at that byte (core dumps off). The limit holds for
// every file the child writes, its redirected output included.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace kytest {

enum class AtLimit { Fails, Dies };

// The child's exit code, or minus the signal that ended it.
inline int RunUnderFileSizeLimit(size_t limit, AtLimit atLimit, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0)
    return -1000;
  if (child == 0) {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    std::signal(SIGXFSZ, atLimit == AtLimit::Fails ? SIG_IGN : SIG_DFL);
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
      ::_exit(120);
    const int code = body();
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child)
    return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? -WTERMSIG(status) : -1000;
}

// A shell command in such a child (the limit passes to what it runs).
inline int RunCommandUnderFileSizeLimit(const std::string& command, size_t limit, AtLimit atLimit) {
  return RunUnderFileSizeLimit(limit, atLimit, [&] {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    return 127;
  });
}

// Runs body as an unprivileged user (nobody, 65534) when this process is root, which ignores
// folder permissions; as itself otherwise. The child's exit code; 121 when the case cannot run so
// here: the user could not be changed, or it cannot enter the temporary folder the test works in
// (a TMPDIR only its owner may enter, as mktemp -d makes one), which the child says.
inline int RunUnprivileged(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0)
    return -1000;
  if (child == 0) {
    if (::geteuid() == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(121);
      // Read as temp_directory_path reads it, which fails on the folder it cannot enter.
      const char* temp = std::getenv("TMPDIR");
      temp = temp && *temp ? temp : "/tmp";
      if (::access(temp, X_OK) != 0) {
        std::fprintf(stderr, "the unprivileged user 65534 cannot enter %s\n", temp);
        ::_exit(121);
      }
    }
    const int code = body();
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child)
    return -1000;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

} // namespace kytest
