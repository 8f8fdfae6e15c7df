// The command line of setup: classification of the first token, the display and setup options,
// the public properties, the administrative target, and the usage box.
#pragma once

#include "SetupContext.h"

#include <string>

// One token of a command line: [begin, end) of the text, quotes included.
struct CommandToken {
  const char16_t* begin = nullptr;
  const char16_t* end = nullptr;
  bool quoted = false; // it starts with a double quote
  size_t size() const { return static_cast<size_t>(end - begin); }
};
// The token rule every scanner uses: blanks (space, tab) between tokens; a token starting with a
// quote, or the rest of a token after '=' directly followed by a quote, runs to the next quote
// (included) or the end; otherwise to the next blank. Characters are stepped whole (CharNextW).
// Moves `p` past the token; false when only blanks are left.
bool NextToken(const char16_t*& p, CommandToken& token);

// Option names longer than this end the option walks.
constexpr size_t kMaxOptionName = 258;
// A property token longer than this ends the property walk.
constexpr size_t kMaxPropertyToken = 1038;
// ParseAdminTarget's answer when the target is missing or more tokens follow it.
constexpr int kBadAdminTarget = 160;
// The process exit code after the usage box.
constexpr int kExitUsage = 3;

SetupMode ClassifyCommandLine(const char16_t* commandLine);
// /skiprunas sets skipRunAs; /log stores the rest of the line after one separator as logPath
// (empty when /log ends the line). Neither changes what the run does.
void ParseSetupOptions(const char16_t* commandLine, SetupContext& context);
int GetUILevel(const char16_t* commandLine); // 2, 67 or 5
void CollectPublicProperties(const char16_t* commandLine, std::u16string& properties);
// 0 with the target (quotes removed), or kBadAdminTarget. Reads the command line only.
int ParseAdminTarget(const char16_t* commandLine, std::u16string& target);
// The usage box (strings 137 and 138), shown whatever the UI level; nothing is logged.
void ShowUsage();
