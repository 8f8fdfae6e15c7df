// A word for a shell command line that the shell passes on as it stands, whatever it holds
// (blanks, quotes, $, `): a path below any TMPDIR put into std::system or popen.
#pragma once

#include <initializer_list>
#include <string>

namespace kytest {

inline std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Words that the shell passes on as they stand, a blank between: a program and its arguments
// (ShellWords({python, script, path}) + " 2>&1").
inline std::string ShellWords(std::initializer_list<std::string> words) {
  std::string line;
  for (const std::string& word : words)
    line += (line.empty() ? "" : " ") + ShellQuoted(word);
  return line;
}

} // namespace kytest
