// Plays a session script through the real kyhost program, as the suites that test end to end
// do: the script goes to a folder of its own for the running test, which is also the run's
// folder (--out), and what kyhost printed on each stream comes back with its exit code (-1 when
// it did not exit normally). The run prints the host's traces (--trace) and its numbers in the
// form that reads back as the same double (--exact), so a recorded output shows every bit.
#pragma once

#include "ShellQuoted.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kytest {

struct KyhostRun {
  int exitCode;
  std::string out;
  std::string err;
  std::string folder; // the run's folder
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder for the running test, named by prefix, the process, the suite and the test, so
// that suites running side by side never share one. It lies right in the temporary folder: the
// '/' of a parameterised suite or test name ("Sessions/Example") becomes '_', or removing the
// folder would leave its parents behind.
inline std::filesystem::path TestFolder(const std::string& prefix) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name();
  for (char& c : name)
    if (c == '/')
      c = '_';
  return std::filesystem::temp_directory_path() / name;
}

// The debug monitor's lines name the plug-in's source line, which moves with every edit of the
// plug-in: a "trace:" line keeps the file's name only ("trace: ERRRET : [RouteTools]").
inline std::string WithoutSourceLines(const std::string& out) {
  std::string result;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t colon = line.rfind(':');
    if (line.rfind("trace: ", 0) == 0 && !line.empty() && line.back() == ']' && colon != std::string::npos &&
        colon > line.rfind('[') && line.find_first_not_of("0123456789", colon + 1) == line.size() - 1 &&
        colon + 1 < line.size() - 1)
      line.erase(colon, line.size() - 1 - colon);
    result += line;
    if (!in.eof())
      result += '\n';
  }
  return result;
}

// The output with each path replaced by its stand-in: a file the session wrote in a folder that
// differs from run to run, named as the expected text names it.
inline std::string WithPaths(std::string out, const std::vector<std::pair<std::string, std::string>>& paths) {
  for (const auto& [path, standIn] : paths)
    for (size_t at = out.find(path); at != std::string::npos; at = out.find(path, at + standIn.size()))
      out.replace(at, path.size(), standIn);
  return out;
}

// A session as the suites play it from a folder of their own: its action lines with the paths
// it names from the source root (examples/, tests/data/) made absolute and the paths it writes to
// (/tmp/, build/examples/) moved into dir; comment lines stay as they are.
inline std::string Relocated(const std::string& script, const std::filesystem::path& dir) {
  static const std::regex written(R"((^|[ "])(/tmp/|build/examples/))");
  static const std::regex source(R"((^|[ "])(examples/|tests/data/))");
  std::string result;
  size_t from = 0;
  while (from < script.size()) {
    size_t end = script.find('\n', from);
    if (end == std::string::npos)
      end = script.size();
    std::string line = script.substr(from, end - from);
    if (line.rfind("#", 0) != 0) {
      line = std::regex_replace(line, written, "$1" + dir.string() + "/");
      line = std::regex_replace(line, source, "$1" + std::string(KY_SOURCE_DIR) + "/$2");
    }
    result += line + '\n';
    from = end + 1;
  }
  return result;
}

// Writes script to dir/session.kys and runs kyhost on it with its traces and exact numbers, keeping
// the run's files
// in dir (or runs kyhost with arguments, when given, in place of the options and the script's
// path: shell words, each path in them quoted, ShellQuoted.h); the output files stay in dir.
inline KyhostRun RunKyhostIn(const std::filesystem::path& dir, const std::string& script,
                             const std::string& arguments = {}) {
  const std::filesystem::path file = dir / "session.kys";
  std::ofstream(file, std::ios::binary) << script;
  const std::string cmd =
      ShellQuoted((std::filesystem::path(KY_BIN_DIR) / "kyhost").string()) + " " +
      (arguments.empty() ? "--trace --exact --out " + ShellQuoted(dir.string()) + " " + ShellQuoted(file.string())
                         : arguments) +
      " >" + ShellQuoted((dir / "out").string()) + " 2>" + ShellQuoted((dir / "err").string());
  const int status = std::system(cmd.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WithoutSourceLines(ReadWholeFile(dir / "out")),
          ReadWholeFile(dir / "err"), dir.string()};
}

// The same in a folder made for the call and removed after it.
inline KyhostRun RunKyhost(const std::string& prefix, const std::string& script) {
  const std::filesystem::path dir = TestFolder(prefix);
  std::filesystem::create_directories(dir);
  KyhostRun run = RunKyhostIn(dir, script);
  std::filesystem::remove_all(dir);
  return run;
}

// The ids the host makes differ from run to run: each one the script does not name becomes
// {#1}, {#2}, ... in the order of its first appearance.
inline std::string WithoutMadeIds(const std::string& out, const std::string& script) {
  static const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  std::map<std::string, std::string> made;
  std::string result;
  std::string::const_iterator from = out.begin();
  for (std::sregex_iterator it(out.begin(), out.end(), guid), end; it != end; ++it) {
    const std::string id = it->str();
    result.append(from, out.begin() + it->position());
    if (script.find(id) != std::string::npos) {
      result += id;
    } else {
      auto [entry, added] = made.emplace(id, "");
      if (added)
        entry->second = "{#" + std::to_string(made.size()) + "}";
      result += entry->second;
    }
    from = out.begin() + it->position() + it->length();
  }
  result.append(from, out.end());
  return result;
}

} // namespace kytest
