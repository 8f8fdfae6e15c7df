// SetupContext: the one run record of the setup program, what the command line asked for and
// what the run has found out so far. Written on the main thread only.
#pragma once

#include <windows.h>

#include <string>

enum SetupMode {
  ModeInstall = 0, // first option is /i
  ModeUsage = 1,   // the first token is not an accepted option
  ModeDefault = 2, // the command line holds no token
  ModeAdmin = 3,   // first option is /a (administrative install)
};

// Windows Installer UI levels.
constexpr int kUiLevelNone = 2;   // /quiet
constexpr int kUiLevelBasic = 67; // /passive and every administrative install
constexpr int kUiLevelFull = 5;   // the default; the only level that shows message boxes

struct SetupContext {
  int mode = 0;                 // SetupMode
  std::u16string operationType; // the ini value "MsiType" as read
  std::u16string adminTarget;   // folder of an administrative install
  std::u16string msiPath;       // full path of the package or patch
  std::u16string properties;    // public properties handed to Windows Installer
  int uiLevel = 0;
  int langId = 0;             // language of the language transform
  int codePage = 0;           // ANSI code page of the settings file; 0: the system's
  std::u16string transforms;  // full path of the chosen language transform, or empty
  std::u16string logPath;     // full path of the setup log
  std::u16string lostLogPath; // the log a line could not be written to (the first one), or empty
  DWORD lostLogError = 0;     // and why
  bool logWritten = false;    // a line went into the log at logPath: a file of setup's own there
  std::u16string defaultReinstallMode;
  bool skipRunAs = false; // /skiprunas was given (it changes nothing)
};

// The process-wide record.
SetupContext& GetSetupContext();
// Back to its start state (all texts empty, all numbers 0); for tests.
void ResetSetupContext();
