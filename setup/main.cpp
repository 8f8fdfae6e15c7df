// The program's entry on Linux: the arguments after the program name become the Windows command
// line text that wWinMain reads, and its value is the exit code.
#include "Installer.h"

#include <string>

int main(int argc, char** argv) {
  std::u16string commandLine = JoinCommandLine(argc, argv);
  return wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
