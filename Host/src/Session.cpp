#include "Session.h"

#include <kywin/testing.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>

namespace kyhost {

namespace {

using InitProc = void (*)();

std::u16string Utf8ToUtf16(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
  return narrow;
}

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

// The module stem the way the platform layer compares names: file name, no folder,
// no extension, lower case.
std::u16string ModuleStem(const std::string& path) {
  std::string name = path;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return Utf8ToUtf16(name);
}

}  // namespace

Session::Session(std::ostream& out) : out_(out) {}

Session::~Session() { UnloadAll(); }

const std::map<std::string, Session::ActionInfo>& Session::Actions() {
  static const std::map<std::string, ActionInfo> actions = {
      {"load", {[](Session& s, const std::string& a) { s.Load(a); }, "load PATH",
                "load a plug-in (a bare name is looked up beside kyhost) and call its KYRInit"}},
      {"unload", {[](Session& s, const std::string& a) { s.Unload(a); }, "unload NAME",
                  "call KYRUnInit of a loaded plug-in and unload it"}},
      {"echo", {[](Session& s, const std::string& a) { s.out_ << a << '\n'; }, "echo TEXT", "print TEXT"}},
  };
  return actions;
}

std::string Session::Help() {
  std::ostringstream help;
  help << "usage: kyhost SCRIPT\n"
          "Plays the host application from a session script, one action per line;\n"
          "blank lines and lines starting with # are ignored.\n\nActions:\n";
  for (const auto& [name, info] : Actions()) {
    std::string usage = info.usage;
    help << "  " << usage << std::string(usage.size() < 22 ? 22 - usage.size() : 1, ' ') << info.summary << '\n';
  }
  return help.str();
}

int Session::RunFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out_.flush();
    std::cerr << "kyhost: cannot open script '" << path << "'\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  return RunText(text.str(), path);
}

int Session::RunText(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    try {
      RunLine(line);
      FlushDebugOutput();
    } catch (const ScriptError& e) {
      FlushDebugOutput();
      out_.flush();
      std::cerr << name << ':' << number << ": " << e.what() << '\n';
      return 2;
    }
  }
  UnloadAll();
  return 0;
}

void Session::RunLine(const std::string& raw) {
  std::string line = Trim(raw);
  if (line.empty() || line[0] == '#') return;
  size_t blank = line.find_first_of(" \t");
  std::string verb = line.substr(0, blank);
  std::string args = blank == std::string::npos ? std::string() : Trim(line.substr(blank));
  auto it = Actions().find(verb);
  if (it == Actions().end()) throw ScriptError("unknown action '" + verb + "'");
  it->second.run(*this, args);
}

void Session::FlushDebugOutput() {
  for (const std::u16string& text : kywin::TakeDebugOutput()) {
    std::string line = Utf16ToUtf8(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    out_ << "debug: " << line << '\n';
  }
}

void Session::Load(const std::string& path) {
  if (path.empty()) throw ScriptError("load needs a plug-in path");
  std::u16string stem = ModuleStem(path);
  for (const Plugin& p : plugins_)
    if (p.stem == stem) throw ScriptError("plug-in '" + path + "' is already loaded");
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(Utf8ToUtf16(path).c_str()));
  if (!module) throw ScriptError("cannot load plug-in '" + path + "'");
  auto init = reinterpret_cast<InitProc>(GetProcAddress(module, "KYRInit"));
  if (!init) {
    FreeLibrary(module);
    throw ScriptError("'" + path + "' has no KYRInit: not a plug-in");
  }
  plugins_.push_back({path, stem, module});
  init();
}

void Session::Unload(const std::string& name) {
  std::u16string stem = ModuleStem(name);
  auto it = std::find_if(plugins_.begin(), plugins_.end(), [&](const Plugin& p) { return p.stem == stem; });
  if (it == plugins_.end()) throw ScriptError("no plug-in '" + name + "' is loaded");
  Plugin plugin = *it;
  plugins_.erase(it);
  Release(plugin);
}

void Session::Release(const Plugin& plugin) {
  if (auto uninit = reinterpret_cast<InitProc>(GetProcAddress(plugin.module, "KYRUnInit"))) uninit();
  FreeLibrary(plugin.module);
}

void Session::UnloadAll() {
  while (!plugins_.empty()) {
    Plugin plugin = plugins_.back();
    plugins_.pop_back();
    Release(plugin);
  }
  FlushDebugOutput();
}

}  // namespace kyhost
