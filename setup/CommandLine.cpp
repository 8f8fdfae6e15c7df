// The command-line scanners.
#include "CommandLine.h"

#include "Utilities.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// The character after p, never past the terminator.
const char16_t* Next(const char16_t* p) { return CharNextW(p); }

bool IsOption(const CommandToken& t) { return t.size() > 0 && (*t.begin == u'/' || *t.begin == u'-'); }

// Folds only A to Z, and only on the command line's side, so word must be given in lower case.
bool EqualsNoCase(const char16_t* begin, const char16_t* end, std::u16string_view word) {
  if (static_cast<size_t>(end - begin) != word.size())
    return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char16_t c = begin[i];
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != word[i])
      return false;
  }
  return true;
}

// Walks the option tokens after the first, calling `option(name begin, name end)` for each one
// whose name is 1 to kMaxOptionName characters long; a bare "/" or a longer name ends the walk,
// as does `option` answering false.
template <class Option> void WalkOptions(const char16_t* commandLine, Option option) {
  // A null command line is scanned as an empty one, so it has no options.
  const char16_t* p = commandLine ? commandLine : u"";
  CommandToken token;
  // The first token is dropped here because ClassifyCommandLine judges it as the mode.
  if (!NextToken(p, token))
    return;
  while (NextToken(p, token)) {
    if (!IsOption(token))
      continue;
    // IsOption has ruled out an empty token, so the subtraction cannot wrap.
    const size_t nameLength = token.size() - 1;
    if (nameLength == 0 || nameLength > kMaxOptionName)
      return;
    if (!option(token.begin + 1, token.end, token))
      return;
  }
}

} // namespace

// Leaves token untouched when it returns false. On success p stands just past the token, so
// repeated calls walk the line.
bool NextToken(const char16_t*& p, CommandToken& token) {
  if (!p)
    return false;
  while (IsBlank(*p))
    p = Next(p);
  if (!*p)
    return false;
  token.begin = p;
  token.quoted = *p == u'"';
  bool inQuotes = token.quoted;
  if (inQuotes)
    p = Next(p);
  while (*p) {
    if (inQuotes) {
      // The closing quote ends the token even with no blank after it: "a"b gives "a" and then b.
      // An unclosed quote runs to the terminator.
      if (*p == u'"') {
        p = Next(p);
        break;
      }
      p = Next(p);
      continue;
    }
    if (IsBlank(*p))
      break;
    // Reading p[1] is within the text, since *p is not the terminator. With A="x y" the scan jumps
    // to x in quoted state, so the blank does not split the token.
    if (*p == u'=' && p[1] == u'"') {
      // The value after the equals sign is quoted: the opening quote belongs to the token.
      p += 2;
      inQuotes = true;
      continue;
    }
    p = Next(p);
  }
  token.end = p;
  return true;
}

// Looks at the first token alone. An empty or blank line gives ModeDefault; /a is taken in either
// case, /i only in lower case.
SetupMode ClassifyCommandLine(const char16_t* commandLine) {
  const char16_t* p = commandLine ? commandLine : u"";
  CommandToken token;
  if (!NextToken(p, token))
    return ModeDefault;
  if (token.size() != 2 || token.quoted)
    return ModeUsage;
  if (token.begin[0] != u'/' && token.begin[0] != u'-')
    return ModeUsage;
  const char16_t c = token.begin[1];
  if (c == u'a' || c == u'A')
    return ModeAdmin;
  if (c == u'i')
    return ModeInstall;
  return ModeUsage;
}

void ParseSetupOptions(const char16_t* commandLine, SetupContext& context) {
  WalkOptions(commandLine, [&context](const char16_t* name, const char16_t* end, const CommandToken& token) {
    if (EqualsNoCase(name, end, u"skiprunas")) {
      context.skipRunAs = true;
    } else if (EqualsNoCase(name, end, u"log")) {
      // The rest of the line after one separator; nothing when /log ends the line.
      const char16_t* rest = *token.end ? token.end + 1 : token.end;
      context.logPath = rest;
    }
    // The walk goes on after /log, so a later /skiprunas still takes effect though its text is
    // also in the log path.
    return true;
  });
}

int GetUILevel(const char16_t* commandLine) {
  int level = kUiLevelFull;
  WalkOptions(commandLine, [&level](const char16_t* name, const char16_t* end, const CommandToken&) {
    if (EqualsNoCase(name, end, u"quiet"))
      level = kUiLevelNone;
    else if (EqualsNoCase(name, end, u"passive"))
      level = kUiLevelBasic;
    // Stops at the first display option found: /quiet /passive gives kUiLevelNone.
    return level == kUiLevelFull;
  });
  return level;
}

// Joins the NAME=value tokens after the first with single spaces, quotes kept. Other tokens, such
// as a path without an equals sign, are passed over.
void CollectPublicProperties(const char16_t* commandLine, std::u16string& properties) {
  properties.clear();
  const char16_t* p = commandLine ? commandLine : u"";
  CommandToken token;
  if (!NextToken(p, token))
    return;
  while (NextToken(p, token)) {
    if (IsOption(token))
      continue;
    // Properties gathered before the overlong token are kept.
    if (token.size() > kMaxPropertyToken)
      break;
    if (std::u16string_view(token.begin, token.size()).find(u'=') != std::u16string_view::npos) {
      properties.append(token.begin, token.end);
      properties += u' ';
    }
  }
  // Drops the space added after the last property: "A=1 B=2 " becomes "A=1 B=2".
  const size_t begin = properties.find_first_not_of(u" \t\r\n");
  const size_t end = properties.find_last_not_of(u" \t\r\n");
  properties = begin == std::u16string::npos ? std::u16string() : properties.substr(begin, end - begin + 1);
}

// Needs exactly two tokens, the mode and the folder: /a "C:\x y" gives C:\x y. On failure target
// keeps its old value.
int ParseAdminTarget(const char16_t* commandLine, std::u16string& target) {
  // A copy is scanned: the process's command line stays as it was.
  const std::u16string copy = commandLine ? commandLine : u"";
  const char16_t* p = copy.c_str();
  CommandToken token;
  if (!NextToken(p, token))
    return kBadAdminTarget;
  CommandToken folder;
  if (!NextToken(p, folder))
    return kBadAdminTarget;
  CommandToken more;
  if (NextToken(p, more))
    return kBadAdminTarget;
  target.clear();
  for (const char16_t* c = folder.begin; c != folder.end; ++c)
    if (*c != u'"')
      target += *c;
  return 0;
}

void ShowUsage() {
  const std::u16string text = LoadLocalizedString(137), caption = LoadLocalizedString(138);
  MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
}
