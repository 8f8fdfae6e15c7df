// The words and values of a kyhost script line, for the actions that live outside
// Session.cpp: the session's own readers, so every action reads numbers, ids and texts
// alike.
#pragma once

#include <windows.h>

#include <KYRVariant.h>
#include <KyGePoint3d.h>
#include <KyrGeometry.h>

#include <optional>
#include <string>
#include <vector>

namespace kyhost::script {

// A word of a line; isText when it is one quoted text (its quotes and escapes removed).
struct Word {
  std::string text;
  bool isText = false;
};
std::vector<Word> Words(const std::string& args);
// The text of `quoted`, one quoted text as a word's ("a \"b\"" is a "b"); a WordError when it
// is not one or a backslash in it escapes nothing.
std::string QuotedText(const std::string& quoted);

// Each throws ScriptError naming `what` when the text is no such value.
int Int32(const std::string& text, const std::string& what);
double Number(const std::string& text, const std::string& what);
GUID Guid(const std::string& text, const std::string& what);
KyGePoint3d Point(const std::string& text, const std::string& what); // x,y,z
std::vector<BYTE> Hex(const std::string& text);
// The flag of a value `bool:TEXT`: TEXT is 1 or 0, as the reference gives it, and nothing else.
// The value's own reader takes any number but 0 (2, -1), a word (TRUE) and blanks around the
// digit as Yes or No, so a slip would pass as a flag nobody wrote; no flag for those.
inline std::optional<bool> FlagText(const std::string& text) {
  if (text == "1" || text == "0")
    return text == "1";
  return std::nullopt;
}
// The script error's text for a `bool:TEXT` value (word) whose TEXT is no flag.
inline std::string NoFlagReason(const std::string& word) {
  return "'" + word + "' is no bool value (bool:1 or bool:0)";
}
// The path of an action that takes the rest of the line: the rest as it stands, or one quoted
// text without its quotes; a script error ("ACTION needs WHAT": "excel save needs PATH") when
// there is none or it is empty.
std::string Path(const std::string& rest, const std::string& action, const std::string& what);
// The value (as `run` reads one) of word `index` of the line's words; a script error when there
// is no such word.
KYRVariant Value(const std::string& args, size_t index);
// A word's value as `run` reads one (a whole number an int, another number a double, "text",
// TYPE:TEXT, empty), except that a bare word that is none of these is a text.
KYRVariant WordValue(const Word& word);

// A number as kyhost prints it for a person: at most 12 significant digits, trailing zeros cut
// ("70", "-0.24", "1e-07", "-0"), so the noise of floating-point arithmetic does not show. With
// exact numbers on (--exact) it is the shortest text that reads back as the same double.
std::string NumberText(double value);
void SetExactNumbers(bool exact);
// A point or vector as kyhost prints it, "(x, y, z)": a component below 1e-12 of the length
// prints as 0 (not with exact numbers).
std::string PointText(double x, double y, double z);
// The three components alone, as PointText prints them, with `between` between them.
std::string Components(double x, double y, double z, const char* between);
// An angle as kyhost prints it: the number with its unit ("0.5 rad").
std::string AngleText(double radians);

// The target of a save kyhost writes itself (doc-save, excel save), judged before anything is
// made or locked: a regular file or none at the name (a link's file), a name that is no folder
// (nor ends in '/'), and a folder that is there or can be made without going back out of one
// made ('..'). A script error naming the path and the refusal, with nothing made. Make then
// makes the missing folders; they go again, innermost first, unless Keep says the save is done,
// so a refused write leaves the file system as it found it.
class SaveTarget {
public:
  explicit SaveTarget(const std::string& path);
  SaveTarget(const SaveTarget&) = delete;
  SaveTarget& operator=(const SaveTarget&) = delete;
  ~SaveTarget();
  void Make();
  void Keep() { made_.clear(); }

private:
  std::string path_;
  std::vector<std::string> missing_; // outermost first
  std::vector<std::string> made_;
};

// The folders to make for path to be one (outermost first): those missing at its end. Empty when
// they can be made; else why not, with notFolder naming a file that stands where a folder is
// needed, or the folder '..' would leave again.
std::string FoldersToMake(const std::string& path, std::vector<std::string>& missing, std::string& notFolder);

std::string HexText(const std::vector<BYTE>& bytes);
// A named value as `call` prints an argument ("point (1, 2, 3)", "number 4", ...).
std::string ValueText(const EntityParam& param);

} // namespace kyhost::script
