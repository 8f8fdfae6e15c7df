// Starting the components' installers and probes: the command line checks, plain and elevated
// runs waited for with the message pump, the password handed through an options copy, and the
// probes whose output and exit code decide.
#pragma once

#include "Prerequisites.h"

#include <windows.h>

#include <string>

constexpr UINT IDS_CANT_FIND_FILE = 133;
constexpr UINT IDS_CANT_INSTALL = 134;
constexpr UINT IDS_NO_UPDATE_PARAMETER = 167;

// The program and the arguments of a component command: msiexec commands split at the first
// blank, others need the program in double quotes. Logs and answers false otherwise.
bool SplitCommandLine(const std::u16string& command, std::u16string& program, std::u16string& arguments);
// Replaces the macros (exact case) in a command. A value standing outside quotes that holds a
// blank is quoted by the command-line rules, so it stays one argument; a value holding a double
// quote could change the arguments and is refused (false, logged).
struct CommandMacro {
  const char16_t* name;
  std::u16string value;
};
bool ExpandCommandMacros(std::u16string& command, const std::vector<CommandMacro>& macros);

DWORD RunProcess(const std::u16string& command);
DWORD RunProcessElevated(const std::u16string& command);
DWORD WaitWithMessagePump(HANDLE process);
DWORD RunComponent(PrerequisiteItem& component, std::u16string& errorText);

bool PreparePasswordFile(PrerequisiteItem& component);
bool CopyOptionsFileWithPassword(PrerequisiteItem& component, const std::u16string& password);
bool RemovePasswordFile(PrerequisiteItem& component);

// The most output bytes a probe's answer keeps.
constexpr size_t kMaxProbeOutput = 4095;

struct RunExe {
  static bool Function(const std::u16string& command, std::u16string& text, DWORD& exitCode);
  // The kept output bytes as text: UTF-8 (invalid bytes become U+FFFD), trimmed of blanks and
  // line ends at both ends.
  static std::u16string DecodeOutput(const std::string& bytes);
};

// The hex SHA-256 of a file, or empty when it cannot be read.
std::u16string FileSha256(const std::u16string& path);
