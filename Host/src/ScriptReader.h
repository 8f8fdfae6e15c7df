// The words and values of a kyhost script line, for the actions that live outside
// Session.cpp: the session's own readers, so every action reads numbers, ids and texts
// alike.
#pragma once

#include <windows.h>

#include <KYRVariant.h>
#include <KyGePoint3d.h>
#include <KyrGeometry.h>

#include <string>
#include <vector>

namespace kyhost::script {

// A word of a line; isText when it is one quoted text (its quotes and escapes removed).
struct Word {
  std::string text;
  bool isText = false;
};
std::vector<Word> Words(const std::string& args);

// Each throws ScriptError naming `what` when the text is no such value.
int Int32(const std::string& text, const std::string& what);
double Number(const std::string& text, const std::string& what);
GUID Guid(const std::string& text, const std::string& what);
KyGePoint3d Point(const std::string& text, const std::string& what); // x,y,z
std::vector<BYTE> Hex(const std::string& text);
// The value (as `run` reads one) of word `index` of the line's words; a script error when there
// is no such word.
KYRVariant Value(const std::string& args, size_t index);
// A word's value as `run` reads one (a whole number an int, another number a double, "text",
// TYPE:TEXT, empty), except that a bare word that is none of these is a text.
KYRVariant WordValue(const Word& word);

// A number as kyhost prints it: the shortest text that reads back as the same double ("20",
// "1500", "0.1", "1e-07", "-0"), so a print never rounds what a plug-in computed.
std::string NumberText(double value);
// An angle as kyhost prints it: the number with its unit ("0.5 rad").
std::string AngleText(double radians);

std::string HexText(const std::vector<BYTE>& bytes);
// A named value as `call` prints an argument ("point (1, 2, 3)", "number 4", ...).
std::string ValueText(const EntityParam& param);

} // namespace kyhost::script
