/*
 * Copies the probe library into a new temporary folder, writes its optional ini there before
 * loading it, and on destruction unloads it before deleting the folder.
 */
#include "ProbeModule.h"

#include <cstdlib>
#include <fstream>

ProbeModule::ProbeModule(const char* iniText) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kyrprobe-XXXXXX").string();
  // On failure folder_ stays empty and module_ null, so Loaded() is false and the destructor has
  // nothing to undo.
  if (!mkdtemp(pattern.data()))
    return;
  folder_ = pattern;
  const std::filesystem::path copy = folder_ / "KyrDebugProbe.so";
  std::filesystem::copy_file(std::filesystem::path(KY_BIN_DIR) / "KyrDebugProbe.so", copy);
  if (iniText)
    WriteIni(iniText);
  module_ = LoadLibraryA(copy.string().c_str());
}

ProbeModule::~ProbeModule() {
  if (module_)
    FreeLibrary(module_);
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

void ProbeModule::WriteIni(const char* text) const {
  std::ofstream out(folder_ / "kycore.ini", std::ios::binary | std::ios::trunc);
  out << text;
}
