// Any UTF-16 text as a registry path and a condition (split at a zero word) against a machine
// whose registry holds a DWORD, a text and a version: the answers are yes or no, never a crash.
#include "Prerequisites.h"
#include "SetupContext.h"

#include <kywin/machine.h>
#include <kywin/testing.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_setup_reg_conditions {

namespace {

void Prepare() {
  static bool done = false;
  if (done)
    return;
  done = true;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kyfuzz-reg-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "registry.reg", std::ios::binary)
      << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\V]\r\n"
         "\"D\"=dword:00000007\r\n\"S\"=\"Text\"\r\n\"R\"=\"1.2.3.4\"\r\n";
  kywin::SetMachineFolder(folder.string());
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_setup_reg_conditions, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  Prepare();
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2)
    text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  const size_t zero = text.find(u'\0');
  const std::u16string path = text.substr(0, zero);
  const std::u16string condition = zero == std::u16string::npos ? std::u16string() : text.substr(zero + 1);
  (void)IsValidRegCond(path, condition, false);
  (void)IsValidRegCond(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\V\\D", condition, (size & 1) != 0);
  (void)IsValidRegCond(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\V\\S", condition, false);
  (void)IsValidRegCond(u"HKEY_LOCAL_MACHINE\\SOFTWARE\\V\\R", condition, false);
  std::u16string value;
  const LONG result = ReadRegistryPathValue(path, false, value);
  if (result == 0 && value.size() >= 260)
    __builtin_trap();
  int parts[5];
  (void)SplitVersion(condition, parts);
  return 0;
}

} // namespace fuzz_setup_reg_conditions
