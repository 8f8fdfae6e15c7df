// Any settings, installed product, user answers and installer result: the run of setup ends with
// one of its exit codes (0, 2, 3 or 3010) and never crashes. The settings text holds only the
// [Main] section: no component program is ever started.
#include "Installer.h"
#include "ProductInfo.h"
#include "SetupContext.h"
#include "Utilities.h"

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
namespace fuzz_setup_run {

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    auto f = std::filesystem::temp_directory_path() / ("kyfuzz-run-" + std::to_string(getpid()));
    std::filesystem::remove_all(f);
    std::filesystem::create_directories(f);
    std::filesystem::copy_file(std::string(KY_MSI_FIXTURES) + "/full.msi", f / "fixture.msi");
    kywin::SetMachineFolder(f.string());
    return f;
  }();
  return folder;
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_setup_run, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size < 4)
    return 0;
  const std::filesystem::path& folder = Folder();
  for (const char* name : {"msi-products.txt", "record.txt", "answers.txt", "setup.ini"})
    std::filesystem::remove(folder / name);
  std::error_code ignored;
  std::filesystem::remove_all(folder / "Temp", ignored);
  kywin::ResetAll();
  kywin::SetMachineFolder(folder.string());
  kywin::MachineFolder();
  kywin::SetProgramFile((folder / "setup.exe").u16string());
  ResetSetupContext();
  GetProductInfo() = ProductInfo{};

  static const char16_t* const kResults[] = {u"msi 0",    u"msi 1602", u"msi 1603", u"msi 2",
                                             u"msi 1638", u"msi 3010", u"msi 1641", u"msi 1642"};
  kywin::QueueMachineAnswer(kResults[data[0] % 8]);
  for (int i = 0; i < 6; ++i)
    kywin::PushAnswer(kywin::AnswerKind::MessageBox, (data[1] >> i & 1) ? IDYES : IDNO);
  static const char* const kProducts[] = {"", " 5 2.4.0\n", " 5 2.6.0\n", " 5 2.5.1\n", " 5 -\n", " 1 2.5.1\n"};
  if (const char* state = kProducts[data[2] % 6]; *state)
    Write(folder / "msi-products.txt", std::string("{6B8D1F62-3C0A-4E8B-9F4C-2D7A51E0C913}") + state);
  static const char16_t* const kCommands[] = {u"/i",
                                              u"/i /passive",
                                              u"/i /quiet",
                                              u"/a C:\\adm",
                                              u"",
                                              u"/x",
                                              u"/i /passive /norestart",
                                              u"/a",
                                              u"/i /passive REBOOT=ReallySuppress PGPASSWORD=x"};
  std::u16string commandLine = kCommands[data[3] % 9];

  // The settings: [Main] with the package, then the input's lines; section lines are dropped.
  std::string ini = "[Main]\r\nMsiPath=fixture.msi\r\n";
  std::string line;
  for (size_t i = 4; i <= size; ++i) {
    if (i == size || data[i] == '\n') {
      if (!line.empty() && line.find('[') == std::string::npos)
        ini += line + "\r\n";
      line.clear();
    } else if (data[i] != '\0' && data[i] != '\r') {
      line += static_cast<char>(data[i]);
    }
  }
  if (!(data[2] & 0x80))
    Write(folder / "setup.ini", ini);
  const int code = wWinMain(nullptr, nullptr, commandLine.data(), SW_SHOWNORMAL);
  if (code != 0 && code != 2 && code != 3 && code != 3010)
    __builtin_trap();
  return 0;
}

} // namespace fuzz_setup_run
