// The installer objects of setup: the run sequence from the checks to the restart, for a
// package (CInstallerMsi) or a patch (CInstallerMsp), and the program's entry.
#pragma once

#include <windows.h>

#include <string>

// Exit codes of the run.
constexpr int kExitSuccess = 0;
constexpr int kExitNoIni = 2;
constexpr int kExitFailure = 3;
constexpr int kExitRestartNeeded = 3010;

class CInstaller {
public:
  CInstaller() = default;
  virtual ~CInstaller() = default;
  CInstaller(const CInstaller&) = delete;
  CInstaller& operator=(const CInstaller&) = delete;

  virtual bool Install(bool& reboot) = 0;
  virtual bool ReadProductInfo() = 0;
  virtual std::u16string GetProductName() = 0;
  virtual std::u16string GetProductNameLangNeutral() = 0;
  virtual std::u16string GetProductVersion() = 0;
  virtual std::u16string GetTitle() = 0;
  virtual bool CheckOperationType() = 0;

  int Run(const char16_t* commandLine);
  std::u16string CreateLogFile();
  // The pre-requisite pass with this installer's product name and title: 1 to go on.
  int RunPrerequisites(const char16_t* sectionFormat, bool& reboot);

  std::u16string title;

protected:
  // The command line given to Run (the restart suppression token is looked up in it).
  std::u16string commandLine_;
};

class CInstallerMsi : public CInstaller {
public:
  bool Install(bool& reboot) override;
  bool ReadProductInfo() override;
  std::u16string GetProductName() override;
  std::u16string GetProductNameLangNeutral() override;
  std::u16string GetProductVersion() override;
  std::u16string GetTitle() override;
  bool CheckOperationType() override;
  UINT InstallProduct(bool& reboot);
};

class CInstallerMsp : public CInstaller {
public:
  bool Install(bool& reboot) override;
  bool ReadProductInfo() override;
  std::u16string GetProductName() override;
  std::u16string GetProductNameLangNeutral() override;
  std::u16string GetProductVersion() override;
  std::u16string GetTitle() override;
  bool CheckOperationType() override;
  UINT ApplyPatch();
};

// 1 when the result is a failure (shown at full UI with the caption, logged), 0 when it counts
// as success.
int ReportInstallFailure(UINT result, const std::u16string& caption);

// A value for a property on the Windows Installer command line: in double quotes, each quote
// inside doubled.
std::u16string QuotedPropertyValue(const std::u16string& value);
// The property list with MsiHiddenProperties naming every secret property of it (PGPASSWORD and
// any name holding PASSWORD), so that Windows Installer's own log hides their values too.
std::u16string WithHiddenProperties(const std::u16string& properties);
// Whether the run must not restart the machine: REBOOT=ReallySuppress among the properties, or
// the token /norestart on the command line.
bool RestartSuppressed(const std::u16string& commandLine, const std::u16string& properties);

// The program's entry: the command line is the text after the program name.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int show);
// The command-line text after the program name that Windows would give for these arguments:
// each argument with blanks, tabs or quotes (or an empty one) quoted by the rules the command
// line is split by, so that it splits back into the same arguments.
std::u16string JoinCommandLine(int argc, const char* const* argv);
