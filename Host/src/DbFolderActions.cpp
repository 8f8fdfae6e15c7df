/*
 * Turns the arguments of the db- and browser-fail script commands into calls on the kytyp host,
 * which holds the folders, elements, items and parameters; no state is kept here. An action that
 * parses text checks all its words before its one changing kytyp call, so a malformed word throws
 * ScriptError and leaves the data as it was. When an add, set or remove call returns false, that
 * becomes a ScriptError too. Order matters in a script: a folder must exist before its elements,
 * and an element before its items, parameters or stamp. DbFolders reads everything back as text,
 * with ids in the hexadecimal form the other actions accept.
 */
#include "DbFolderActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <kywin/utf8.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrGeometry.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <vector>

namespace kyhost {
namespace {

ULONGLONG Hex64(const std::string& text, const std::string& what) {
  // Signs, blanks and a 0x prefix are refused here, and 16 digits just fill 64 bits, so the
  // std::stoull below can neither throw nor stop early. "1F" gives 31.
  if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw ScriptError("'" + text + "' is no " + what + " (up to 16 hexadecimal digits)");
  return std::stoull(text, nullptr, 16);
}

// Writes lower case without leading zeros, so an id entered as 00AB is listed as ab; Hex64 reads
// both as the same number.
std::string HexId(ULONGLONG value) {
  char text[20];
  std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(value));
  return text;
}

// Splits "name=value" into its two halves; the whole word is the value of a quoted text.
bool Field(const script::Word& word, std::string& name, std::string& value) {
  // The split is at the first equals sign, so text=a=b gives the name "text" and the value "a=b".
  // A quoted word is never a field, even with an equals sign in it. On false, name and value are
  // left untouched.
  const size_t equals = word.text.find('=');
  if (word.isText || equals == std::string::npos)
    return false;
  name = word.text.substr(0, equals);
  value = word.text.substr(equals + 1);
  return true;
}

// The value after "name=": the rest of the word, or the quoted word that follows it.
std::string FieldValue(const std::vector<script::Word>& words, size_t& k, const std::string& value) {
  // Taking the quoted word moves the caller's loop index past it; otherwise the loop would meet it
  // next and reject it as no field. With no quoted word after it, "caption=" simply means an empty
  // text.
  if (value.empty() && k + 1 < words.size() && words[k + 1].isText)
    return words[++k].text;
  return value;
}

std::string Number(double value) { return script::NumberText(value); }

// A parameter as db-param takes it: a text, a point, a vector, a point with its direction
// or a number.
std::string ParamText(const kytyp::ParamImage& p) {
  const auto three = [](const double* v) { return Number(v[0]) + ',' + Number(v[1]) + ',' + Number(v[2]); };
  switch (p.type) {
  case KYRPARAM_TEXT: return '"' + kywin::Utf16ToUtf8(p.text) + '"';
  case KYRPARAM_POINT: return "point:" + three(p.point);
  case KYRPARAM_VECTOR: return "vector:" + three(p.vector);
  case KYRPARAM_POINT_DIRECTION: return "pointdir:" + three(p.point) + ',' + three(p.vector);
  // Any type not named above is written as a plain number.
  default: return Number(p.number);
  }
}

} // namespace

void DbFolder(const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  if (words.empty())
    throw ScriptError(std::string("db-folder needs ") + kDbFolderUsage);
  std::u16string caption;
  int value = 0;
  // Word 0 is the folder's path, so fields start at 1. They may come in any order, and a repeated
  // field overwrites the earlier value.
  for (size_t k = 1; k < words.size(); ++k) {
    std::string name;
    std::string text;
    if (!Field(words[k], name, text))
      throw ScriptError("db-folder takes caption=TEXT and value=N, not '" + words[k].text + "'");
    text = FieldValue(words, k, text);
    if (name == "caption")
      caption = kywin::Utf8ToUtf16(text);
    else if (name == "value")
      value = script::Int32(text, "folder value");
    else
      throw ScriptError("db-folder has no field '" + name + "'");
  }
  if (!kytyp::AddDbFolder(kywin::Utf8ToUtf16(words[0].text), caption, value))
    throw ScriptError("cannot add folder '" + words[0].text + "': it exists, its parent does not, or a name is empty");
}

void DbElement(const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  if (words.size() < 2)
    throw ScriptError(std::string("db-element needs ") + kDbElementUsage);
  // Fields the script leaves out keep the defaults of DbElementImage.
  kytyp::DbElementImage element;
  element.folder = kywin::Utf8ToUtf16(words[0].text);
  element.id = Hex64(words[1].text, "element id");
  for (size_t k = 2; k < words.size(); ++k) {
    std::string name;
    std::string text;
    if (!Field(words[k], name, text))
      throw ScriptError("db-element takes name=, text=, stamp= and picture= fields, not '" + words[k].text + "'");
    text = FieldValue(words, k, text);
    if (name == "name") {
      element.name = kywin::Utf8ToUtf16(text);
    } else if (name == "text") {
      element.text = kywin::Utf8ToUtf16(text);
    } else if (name == "stamp") {
      element.stamp = Hex64(text, "stamp");
    } else if (name == "picture") {
      // 64x48 splits at the x into width 64 and height 48. Each half must pass script::Int32 by
      // itself.
      const size_t x = text.find('x');
      if (x == std::string::npos)
        throw ScriptError("picture= takes WIDTHxHEIGHT, not '" + text + "'");
      // A negative size wraps in the cast: -1 becomes 4294967295, far above the 4096 limit named
      // in the error below.
      element.pictureWidth = static_cast<DWORD>(script::Int32(text.substr(0, x), "picture width"));
      element.pictureHeight = static_cast<DWORD>(script::Int32(text.substr(x + 1), "picture height"));
    } else {
      throw ScriptError("db-element has no field '" + name + "'");
    }
  }
  if (!kytyp::AddDbElement(element))
    throw ScriptError("cannot add element " + words[1].text +
                      ": no such folder, the id is in use, or the picture size is not 0x0 or 1 to 4096 each way");
}

void DbItem(const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  if (words.size() < 2)
    throw ScriptError(std::string("db-item needs ") + kDbItemUsage);
  kytyp::DbItemImage item;
  item.element = Hex64(words[0].text, "element id");
  item.name = kywin::Utf8ToUtf16(words[1].text);
  for (size_t k = 2; k < words.size(); ++k) {
    std::string name;
    std::string text;
    // The value is not passed through FieldValue, so the size has to be in the same word: picture=
    // followed by a quoted word leaves text empty and fails on the missing x.
    if (!Field(words[k], name, text) || name != "picture")
      throw ScriptError("db-item takes a picture= field only, not '" + words[k].text + "'");
    const size_t x = text.find('x');
    if (x == std::string::npos)
      throw ScriptError("picture= takes WIDTHxHEIGHT, not '" + text + "'");
    item.pictureWidth = static_cast<DWORD>(script::Int32(text.substr(0, x), "picture width"));
    item.pictureHeight = static_cast<DWORD>(script::Int32(text.substr(x + 1), "picture height"));
  }
  if (!kytyp::AddDbItem(item))
    throw ScriptError("cannot add item to element " + words[0].text +
                      ": there is no such element, or the picture size is not 0x0 or 1 to 4096 each way");
}

// Lets the code that builds the parameter list read the id by the same rules and with the same
// error text as the other actions.
ULONGLONG DbParamElement(const std::string& word) { return Hex64(word, "element id"); }

// The id arrives already parsed, so the error prints it through HexId, not as the script spelled
// it.
void DbParam(ULONGLONG id, const std::vector<kytyp::ParamImage>& params) {
  if (!kytyp::SetDbElementParams(id, params))
    throw ScriptError("there is no element " + HexId(id));
}

void DbStamp(const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  // Both words are required; there is no default stamp.
  if (words.size() != 2)
    throw ScriptError(std::string("db-stamp needs ") + kDbStampUsage);
  if (!kytyp::SetDbElementStamp(Hex64(words[0].text, "element id"), Hex64(words[1].text, "stamp")))
    throw ScriptError("there is no element " + words[0].text);
}

void DbRemove(const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  if (words.size() != 1)
    throw ScriptError(std::string("db-remove needs ") + kDbRemoveUsage);
  if (!kytyp::RemoveDbElement(Hex64(words[0].text, "element id")))
    throw ScriptError("there is no element " + words[0].text);
}

void BrowserFail(const std::string& args) {
  const std::vector<script::Word> words = script::Words(args);
  // The empty test must come first, as the later ones read words[0].
  if (words.empty() || words.size() > 2 || (words[0].text != "link" && words[0].text != "remove"))
    throw ScriptError(std::string("browser-fail needs ") + kBrowserFailUsage);
  int n = 1;
  if (words.size() == 2) {
    const std::string& digits = words[1].text;
    // Nine digits at most keep the count within 999999999, which fits an int, so std::stoi cannot
    // overflow. A minus sign is refused as a non-digit.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
      throw ScriptError("browser-fail needs a count of 0 or more, not '" + digits + "'");
    n = std::stoi(digits);
  }
  // The check above let only "link" and "remove" through, so the second branch can only mean
  // remove. The count is 1 when the script gives none.
  kytyp::FailCall(words[0].text == "link" ? "IKyBrowser::linkNodes" : "IKyBrowser::removeNode", n, E_FAIL);
}

void DbFolders(std::ostream& out, const std::string& args) {
  if (!args.empty())
    throw ScriptError("db-folders takes nothing");
  // One copy of the elements serves both the folder listing and the parameter listing at the end.
  const std::vector<kytyp::DbElementImage> elements = kytyp::DbElements();
  for (const kytyp::DbFolderImage& folder : kytyp::DbFolders()) {
    out << "folder " << kywin::Utf16ToUtf8(folder.path) << " \"" << kywin::Utf16ToUtf8(folder.caption) << "\" value "
        << folder.value << '\n';
    // The path must match exactly, so an element is listed under its own folder and not under a
    // parent. The link part appears only for an element that has one.
    for (const kytyp::DbElementImage& element : elements)
      if (element.folder == folder.path)
        out << "  element " << HexId(element.id) << " \"" << kywin::Utf16ToUtf8(element.name) << "\" text \""
            << kywin::Utf16ToUtf8(element.text) << "\" stamp " << HexId(element.stamp) << " picture "
            << element.pictureWidth << 'x' << element.pictureHeight
            << (kytyp::DbElementLink(element.id) ? " link " + HexId(*kytyp::DbElementLink(element.id)) : "") << '\n';
  }
  for (const kytyp::DbItemImage& item : kytyp::DbItems())
    out << "item of " << HexId(item.element) << " \"" << kywin::Utf16ToUtf8(item.name) << "\" picture "
        << item.pictureWidth << 'x' << item.pictureHeight << '\n';
  // An element without a parameter set gets no line, while one whose set is empty still gets
  // "parameters of" with its id and nothing after the colon.
  for (const kytyp::DbElementImage& element : elements)
    if (const std::optional<std::vector<kytyp::ParamImage>> params = kytyp::DbElementParams(element.id)) {
      out << "parameters of " << HexId(element.id) << ':';
      for (const kytyp::ParamImage& param : *params)
        out << ' ' << kywin::Utf16ToUtf8(param.name) << '=' << ParamText(param);
      out << '\n';
    }
}

} // namespace kyhost
