// A word for a shell command line that the shell passes on as it stands, whatever it holds
// (blanks, quotes, $, `): a path below any TMPDIR put into std::system or popen.
#pragma once

#include <string>

namespace kytest {

inline std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

} // namespace kytest
