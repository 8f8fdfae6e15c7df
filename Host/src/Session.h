// A kyhost session: reads a plain-text script, one action per line, and plays the host.
#pragma once

#include <windows.h>

#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kyhost {

// A script error: stops the session with exit code 2, naming the file and line.
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Session {
 public:
  explicit Session(std::ostream& out);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs a whole script file; returns the process exit code (0, or 2 after a script error).
  int RunFile(const std::string& path);
  // Runs the lines of a script; `name` is the file name used in messages.
  int RunText(const std::string& text, const std::string& name);

  // Unloads every plug-in still loaded, last loaded first.
  void UnloadAll();

  // One line per action, for `kyhost --help`.
  static std::string Help();

 private:
  struct Plugin {
    std::string name;  // module name as the script gave it, for messages
    std::u16string stem;  // lower-case file stem, to find it again by name
    HMODULE module = nullptr;
  };
  using Action = std::function<void(Session&, const std::string& args)>;
  struct ActionInfo {
    Action run;
    const char* usage;
    const char* summary;
  };

  static const std::map<std::string, ActionInfo>& Actions();
  void RunLine(const std::string& line);
  void FlushDebugOutput();

  void Load(const std::string& path);
  void Unload(const std::string& name);
  void Release(const Plugin& plugin);

  std::ostream& out_;
  std::vector<Plugin> plugins_;
};

}  // namespace kyhost
