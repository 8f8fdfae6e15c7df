// A setup program in miniature for the tests that need a second process or a program file of
// their own: it links the setup code and answers one command.
//   setup_probe mutex <product code>  takes the setup lock, prints "running" or "acquired",
//                                     and holds it until its input ends
//   setup_probe inipath               prints the settings path and the value Main/MsiPath
//   setup_probe loadmsi open|system   loads "msi.dll" by bare name (system: from the system
//                                     folder only, as setup does) and prints "loaded" or "absent"
#include "EnvironmentChecks.h"
#include "ProductInfo.h"
#include "SettingsFile.h"
#include "Utilities.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}
} // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "mutex" && argc > 2) {
    for (const char* p = argv[2]; *p; ++p)
      GetProductInfo().productCode += static_cast<char16_t>(*p);
    HANDLE lock = nullptr;
    std::cout << (AcquireSetupMutex(lock) ? "running" : "acquired") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
  }
  if (command == "inipath") {
    const std::u16string path = GetIniPath();
    std::cout << (path.empty() ? std::string("<empty>") : Narrow(path)) << "\n"
              << Narrow(ReadIniString(u"Main", u"MsiPath")) << "\n"
              << ReadIniInt(u"Main", u"MsiPatch", -7) << std::endl;
    return 0;
  }
  if (command == "loadmsi" && argc > 2) {
    if (std::string(argv[2]) == "system")
      RestrictLibrarySearch();
    std::cout << (LoadLibraryW(u"msi.dll") ? "loaded" : "absent") << std::endl;
    return 0;
  }
  return 2;
}
