// A fresh copy of the probe module, loaded from a folder of its own with an optional
// kycore.ini beside it: a plug-in as the host would load it, with empty caches.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

class ProbeModule {
public:
  // iniText: the content of kycore.ini beside the copy; none when null.
  explicit ProbeModule(const char* iniText = nullptr);
  ~ProbeModule();
  ProbeModule(const ProbeModule&) = delete;
  ProbeModule& operator=(const ProbeModule&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  HMODULE Handle() const { return module_; }
  const std::filesystem::path& Folder() const { return folder_; }
  // Writes (or replaces) the kycore.ini beside the copy.
  void WriteIni(const char* text) const;

  template <class F> F Fn(const char* name) const { return reinterpret_cast<F>(GetProcAddress(module_, name)); }

private:
  std::filesystem::path folder_;
  HMODULE module_ = nullptr;
};
