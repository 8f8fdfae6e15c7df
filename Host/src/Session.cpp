#include "Session.h"
#include "Words.h"

#include <kywin/utf8.h>
#include <KyTypHostParts.h>

#include "CalculatorActions.h"
#include "DbFolderActions.h"
#include "DebugMonitor.h"
#include "UiActions.h"

#include "DocumentFile.h"
#include "ExcelActions.h"
#include "LeaderActions.h"
#include "ObjectInfoActions.h"
#include "PartActions.h"
#include "RouteActions.h"
#include "PdmActions.h"
#include "SpcActions.h"
#include "ScriptReader.h"

#include <KyCoreHost.h>
#include <KyGearMaterialManager.h>
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyTable.h>
#include <KyTableHost.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <KyrSpcExports.h>
#include <KyrGeometry.h>
#include <VelmCtlTesting.h>
#include <afxwin.h>
#include <kymfc/testing.h>
#include <kyrparserHost.h>
#include <kywin/testing.h>
#include <kywin/wholefile.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>

namespace kyhost {

namespace {

// "KYRInit" and "KYRUnInit" take no arguments; the pipe and gear plug-ins' (and the test plug-ins')
// answer nothing, the specification plug-in's a 64-bit value (KyrSpcExports.h) that the host
// ignores. Each is called through its own type: a call through another is undefined, and the
// sanitizers' function check stops it.
using InitProc = void (*)();

void CallEntry(const std::u16string& stem, FARPROC entry) {
  if (stem == u"tabulon")
    reinterpret_cast<PFN_KYRSpcEntry>(entry)();
  else
    reinterpret_cast<InitProc>(entry)();
}

std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos)
    return {};
  size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

// The line without its comment: a '#' that starts the line, or follows a blank and is followed by
// a blank or the line's end, starts one. "#1" (an object by number) and a '#' inside a quoted
// text stay part of the line.
std::string WithoutComment(const std::string& line) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < line.size())
        ++i;
      else if (c == '"')
        quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '#') {
      const bool starts = line.find_first_not_of(" \t") == i;
      if (starts || (i > 0 && blank(line[i - 1]) && (i + 1 == line.size() || blank(line[i + 1]))))
        return line.substr(0, i);
    }
  }
  return line;
}

// The first word of args and the rest.
std::pair<std::string, std::string> SplitWord(const std::string& args) {
  const std::string text = Trim(args);
  const size_t blank = text.find_first_of(" \t");
  if (blank == std::string::npos)
    return {text, {}};
  return {text.substr(0, blank), Trim(text.substr(blank))};
}

// The module stem the way the platform layer compares names: file name, no folder,
// no extension, lower case.
std::u16string ModuleStem(const std::string& path) {
  std::string name = path;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos)
    name = name.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0)
    name = name.substr(0, dot);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return kywin::Utf8ToUtf16(name);
}

// The words of a script line (Words.h).
using words::IsText;
using words::Token;
using words::Tokens;

// The path an action takes: the rest of the line as it stands, blanks and all, or one quoted text
// without its quotes, as other actions read their words, so that a path written quoted names the
// file the user meant and not one whose name holds the quotes. An empty one names no file; a line
// without one is refused as "ACTION needs WHAT" ("doc-save needs a path").
std::string PathArgument(const std::string& rest, const std::string& action, const std::string& what) {
  std::string path = rest;
  if (!rest.empty() && rest.front() == '"') {
    // Inside quotes a backslash escapes the next character, so "C:\dir\new.dbf" would name
    // "C:dir" and a line feed: a Windows path quoted must double its backslashes.
    for (size_t i = 1; i + 1 < rest.size() && rest[i] != '"'; ++i)
      if (rest[i] == '\\' && rest[++i] != '\\' && rest[i] != '"')
        throw ScriptError(action +
                          ": a backslash in a quoted path is written \\\\ (or leave the path unquoted), not '\\" +
                          rest[i] + "' as in '" + rest + "'");
    const std::vector<Token> tokens = Tokens(rest);
    if (tokens.size() != 1 || !IsText(tokens[0]))
      throw ScriptError(action + ": a quoted path is the whole rest of the line, not '" + rest + "'");
    path = tokens[0].text;
  }
  if (path.empty())
    throw ScriptError(action + " needs " + what + (rest.empty() ? "" : ", not an empty text"));
  return path;
}

long long ParseInteger(const std::string& text, const std::string& what) {
  if (text.empty())
    throw ScriptError(what + " is missing");
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (errno != 0 || end != text.c_str() + text.size())
    throw ScriptError("'" + text + "' is no " + what);
  return value;
}

int ParseInt32(const std::string& text, const std::string& what) {
  const long long value = ParseInteger(text, what);
  if (value < INT32_MIN || value > INT32_MAX)
    throw ScriptError("'" + text + "' is out of range for " + what);
  return static_cast<int>(value);
}

// A 32-bit word: written signed or unsigned (-1 and 0xFFFFFFFF are the same word).
DWORD ParseWord(const std::string& text, const std::string& what) {
  const long long value = ParseInteger(text, what);
  if (value < INT32_MIN || value > UINT32_MAX)
    throw ScriptError("'" + text + "' is out of range for " + what);
  return static_cast<DWORD>(static_cast<uint32_t>(value));
}

// A 32-bit word in hexadecimal digits, with or without "0x" ("16000000" is 0x16000000).
DWORD ParseHexWord(const std::string& text, const std::string& what) {
  const size_t start = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? 2 : 0;
  if (text.size() <= start || text.size() - start > 8 ||
      text.find_first_not_of("0123456789abcdefABCDEF", start) != std::string::npos)
    throw ScriptError(what + " needs up to 8 hexadecimal digits, not '" + text + "'");
  return static_cast<DWORD>(std::strtoul(text.c_str() + start, nullptr, 16));
}

// A finite number: an overflow ("1e999"), an infinity or a NaN is refused, since whatever
// takes the value next may convert it to an integer.
double ParseNumber(const std::string& text, const std::string& what) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size())
    throw ScriptError("'" + text + "' is no " + what);
  if (!std::isfinite(value))
    throw ScriptError("'" + text + "' is out of range for " + what);
  return value;
}

GUID ParseGuid(const std::string& text, const std::string& what) {
  GUID id{};
  if (CLSIDFromString(kywin::Utf8ToUtf16(text).c_str(), &id) != S_OK)
    throw ScriptError("'" + text + "' is no " + what + " (a braced GUID)");
  return id;
}

KyGePoint3d ParsePoint(const std::string& text, const std::string& what) {
  double v[3];
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(',', start);
    if ((i < 2) != (comma != std::string::npos))
      throw ScriptError("'" + text + "' is no " + what + " (x,y,z)");
    v[i] = ParseNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), what);
    start = comma + 1;
  }
  return KyGePoint3d(v[0], v[1], v[2]);
}

// The types of TYPE:TEXT values.
struct ValueType {
  const char* name;
  int type;
};
constexpr ValueType kValueTypes[] = {
    {"int", KYRVT_INT},         {"int64", KYRVT_INT64},          {"double", KYRVT_DOUBLE},
    {"bool", KYRVT_BOOL},       {"string", KYRVT_STRING},        {"id", KYRVT_WORKID},
    {"ints", KYRVT_INT_ARRAY},  {"doubles", KYRVT_DOUBLE_ARRAY}, {"strings", KYRVT_STRING_ARRAY},
    {"bytes", KYRVT_BYTE_ARRAY}};

// A value: empty; a bare integer or number; a quoted text; or TYPE:TEXT with TYPE one of
// int, double, bool, string, id, ints, doubles, strings, bytes (the value's text form; a bool
// bool:1 or bool:0).
KYRVariant ParseVariant(const Token& token) {
  KYRVariant value;
  // A quoted part is the whole value ("text") or the text after the type (string:"a b").
  if (token.quoted && !IsText(token) && token.quoteAt != token.text.find(':') + 1)
    throw ScriptError("'" + token.text + "' is no value");
  if (IsText(token)) {
    value.SetString(kywin::Utf8ToUtf16(token.text).c_str());
    return value;
  }
  if (token.text == "empty")
    return value;
  const size_t colon = token.text.find(':');
  if (colon != std::string::npos) {
    const std::string name = token.text.substr(0, colon);
    for (const ValueType& type : kValueTypes)
      if (name == type.name) {
        if (type.type == KYRVT_BOOL) {
          const std::optional<bool> flag = script::FlagText(token.text.substr(colon + 1));
          if (!flag)
            throw ScriptError(script::NoFlagReason(token.text));
          value.SetBool(*flag);
          return value;
        }
        if (!value.FromString(type.type, kywin::Utf8ToUtf16(token.text.substr(colon + 1)).c_str()))
          throw ScriptError("'" + token.text + "' is no " + name + " value");
        return value;
      }
    throw ScriptError("unknown value type '" + name + "'");
  }
  char* end = nullptr;
  errno = 0;
  const long long integer = std::strtoll(token.text.c_str(), &end, 10);
  if (!token.text.empty() && end == token.text.c_str() + token.text.size() && errno == 0 && integer >= INT32_MIN &&
      integer <= INT32_MAX) {
    value.SetInt(static_cast<LONG>(integer));
    return value;
  }
  value.SetDouble(ParseNumber(token.text, "value (empty, a number, \"text\" or TYPE:TEXT)"));
  return value;
}

std::vector<BYTE> ParseHex(const std::string& text) {
  if (text.size() % 2)
    throw ScriptError("'" + text + "' is no hex byte string");
  std::vector<BYTE> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const std::string pair = text.substr(i, 2);
    if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])))
      throw ScriptError("'" + text + "' is no hex byte string");
    bytes.push_back(static_cast<BYTE>(std::strtoul(pair.c_str(), nullptr, 16)));
  }
  return bytes;
}

std::string HexText(const std::vector<BYTE>& bytes) {
  std::string text;
  char pair[3];
  for (BYTE b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", b);
    text += pair;
  }
  return text;
}

std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// A message box's button as the box shows it.
std::string ButtonName(int button) {
  switch (button) {
  case IDOK: return "OK";
  case IDCANCEL: return "Cancel";
  case IDABORT: return "Abort";
  case IDRETRY: return "Retry";
  case IDIGNORE: return "Ignore";
  case IDYES: return "Yes";
  case IDNO: return "No";
  case IDTRYAGAIN: return "Try Again";
  case IDCONTINUE: return "Continue";
  default: return "button " + std::to_string(button);
  }
}

std::string Quoted(const std::u16string& text) { return kywin::Utf16ToUtf8(kytyp::ArgText(text.c_str())); }

std::string PointText(const KyGePoint3d& p) { return script::PointText(p.x, p.y, p.z); }

// A point with a direction: "x,y,z,dx,dy,dz".
void ParsePointDirection(const std::string& text, EntityParam& param) {
  size_t split = std::string::npos;
  for (int commas = 0, i = 0; i < static_cast<int>(text.size()); ++i)
    if (text[i] == ',' && ++commas == 3) {
      split = static_cast<size_t>(i);
      break;
    }
  if (split == std::string::npos)
    throw ScriptError("'" + text + "' is no point with a direction (x,y,z,dx,dy,dz)");
  param.m_point = ParsePoint(text.substr(0, split), "point with a direction");
  const KyGePoint3d d = ParsePoint(text.substr(split + 1), "point with a direction");
  param.m_vector.set(d.x, d.y, d.z);
  param.m_nType = KYRPARAM_POINT_DIRECTION;
}

// One argument of a script function: a number, "text", point:x,y,z, vector:x,y,z,
// pointdir:x,y,z,dx,dy,dz, or unset.
EntityParam ParseArgument(const Token& token) {
  EntityParam param;
  if (token.quoted && !IsText(token))
    throw ScriptError("'" + token.text + "' is no argument");
  if (IsText(token)) {
    param.SetText(kywin::Utf8ToUtf16(token.text).c_str());
  } else if (token.text == "unset") {
    // a new record: type number, number unset
  } else if (token.text.rfind("point:", 0) == 0) {
    param.SetPoint(ParsePoint(token.text.substr(6), "point"));
  } else if (token.text.rfind("pointdir:", 0) == 0) {
    ParsePointDirection(token.text.substr(9), param);
  } else if (token.text.rfind("vector:", 0) == 0) {
    const KyGePoint3d p = ParsePoint(token.text.substr(7), "vector");
    param.m_vector.set(p.x, p.y, p.z);
    param.m_nType = KYRPARAM_VECTOR;
  } else {
    param.SetDouble(ParseNumber(
        token.text, "argument (a number, \"text\", point:x,y,z, vector:x,y,z, pointdir:x,y,z,dx,dy,dz or unset)"));
  }
  return param;
}

std::string ArgumentText(const EntityParam& param) {
  switch (param.m_nType) {
  case KYRPARAM_POINT: return "point " + PointText(param.m_point);
  case KYRPARAM_VECTOR: return "vector " + PointText(KyGePoint3d(param.m_vector.x, param.m_vector.y, param.m_vector.z));
  case KYRPARAM_NUMBER: return "number " + script::NumberText(param.m_dValue);
  case KYRPARAM_TEXT: return "text " + Quoted(std::u16string(param.m_strText));
  case KYRPARAM_POINT_DIRECTION:
    return "point " + PointText(param.m_point) + " direction " +
           PointText(KyGePoint3d(param.m_vector.x, param.m_vector.y, param.m_vector.z));
  default: return "type " + std::to_string(param.m_nType);
  }
}

// The most kyhost reads of a file a session names (a script, a document, the run folder's
// settings and database, drafting standards): a device without an end or a file larger than
// memory is refused by name, never read until the memory is gone.
constexpr size_t kMaxReadBytes = size_t{64} << 20;

// A file's bytes; found is false, with the reason, when the path names no file that can be read
// whole: a folder, a file above kMaxReadBytes, and with regularOnly anything but a regular file.
std::vector<uint8_t> ReadBinaryFile(const std::string& path, bool& found, std::string* reason = nullptr,
                                    bool regularOnly = true) {
  std::string bytes, why;
  found = kywin::ReadWholeFile(path, kMaxReadBytes, bytes, why, regularOnly);
  if (!found && reason)
    *reason = why;
  return found ? std::vector<uint8_t>(bytes.begin(), bytes.end()) : std::vector<uint8_t>();
}

// Why doc-open would refuse a file of a save (its bytes, the document or the run folder's
// settings or database) in its words; empty when it would read it.
std::string WhyUnopenable(const std::vector<uint8_t>& bytes, const std::string& what) {
  if (bytes.size() > kMaxReadBytes)
    return "it would hold " + std::to_string(bytes.size()) + " bytes, more than the " +
           kywin::ByteSizeText(kMaxReadBytes) + " it reads";
  std::string error;
  if (what == "document") {
    kytyp::DocumentImage image;
    if (!ReadDocumentFile(bytes, image, error))
      return error;
  } else if (what == "settings") {
    std::vector<kytyp::SectionImage> sections;
    if (!ReadSettingsFile(bytes, sections, error))
      return error;
  } else {
    std::vector<DbNodeImage> nodes;
    DbFolderTree tree;
    if (!ReadDatabaseFile(bytes, nodes, tree, error))
      return error;
  }
  return {};
}

// A file kyhost saves, written whole beside its target (a symbolic link's file, not the link) and
// put in its place by Commit with the earlier file's permissions: a full disk, a folder that
// cannot be written or a death midway leaves the earlier file as it was, and a failed save no
// temporary one.
class SavedFile {
public:
  // Its folder is there: the run folder, or the one script::SaveTarget made.
  SavedFile(const std::string& path, const std::vector<uint8_t>& bytes) : path_(path) {
    if (!file_.Open(path) || !file_.Write(bytes.data(), bytes.size())) {
      // The step that failed: a folder that takes no new file (/proc) said "No such file or
      // directory" of a file that is there.
      if (file_.TemporaryNotMade())
        throw ScriptError("cannot write '" + path_ + "': its folder '" +
                          std::filesystem::path(kywin::SystemPath(file_.Target())).parent_path().string() +
                          "' takes no new file, and a save writes its file beside it first (" +
                          std::strerror(file_.Error()) + ")");
      Fail(file_.Error());
    }
  }
  // All that Commit may refuse short of the rename (kywin::WholeFile::Ready), done for every file
  // of a save before any is renamed.
  void Ready() {
    if (!file_.Ready())
      Refused();
  }
  // Once renamed the file is saved, whatever follows: a folder that could not be flushed after
  // the rename answers a note (empty when there is none), never a failure.
  std::string Commit() {
    if (!file_.Commit())
      Refused();
    kywin::RecordWrittenFile(path_);
    if (const int error = file_.FolderNotFlushed())
      return "note: '" + path_ + "' is saved, but its folder could not be flushed to the disk (" +
             std::strerror(error) + "): a power loss now may lose the save\n";
    return {};
  }

private:
  [[noreturn]] void Fail(int error, const std::string& why = {}) {
    throw ScriptError("cannot write '" + path_ + "': " + std::strerror(error) + why);
  }
  // A refusal of Ready or Commit; an owner that cannot be kept is named, as the system's text
  // ("Operation not permitted") does not say whose file it is.
  [[noreturn]] void Refused() {
    if (const auto& owner = file_.OwnerNotKept())
      Fail(file_.Error(), " (its owner, user " + std::to_string(owner->user) + " group " +
                              std::to_string(owner->group) + ", cannot be kept)");
    Fail(file_.Error());
  }

  std::string path_;
  kywin::WholeFile file_;
};

// Whether path lies inside folder (both made absolute, neither resolved further).
bool InFolder(const std::string& path, const std::string& folder) {
  if (folder.empty())
    return false;
  std::error_code error;
  const std::filesystem::path inside = kywin::SystemPath(path);
  const std::filesystem::path outer = kywin::SystemPath(folder);
  const std::filesystem::path relative = inside.lexically_relative(outer);
  return !error && !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The host's settings and database are kyhost's own files of the run, in the run folder.
constexpr const char* kSettingsFile = "kyhost.settings";
constexpr const char* kDatabaseFile = "kyhost.db";
// The file every save into the run folder locks for its turn (RunFolderTurn).
constexpr const char* kLockFile = "kyhost.lock";

// The file a path names, its links followed and its folder resolved: two spellings of one file
// (relative or absolute, through "..", through a linked folder or a link to the file) give one
// path, also for a file not made yet.
// The path name a document keeps, as a host keeps it: whole, from the root, however the session
// named it (a link relative to the document is taken against its folder, which a path relative
// to the session's folder would name twice).
std::string DocumentPathName(const std::string& path) { return kywin::SystemPath(path); }

std::filesystem::path FileNamed(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::path at = fs::absolute(path, error);
  for (int i = 0; i < 40 && fs::is_symlink(at, error); ++i) {
    const fs::path link = fs::read_symlink(at, error);
    if (error)
      break;
    at = link.is_absolute() ? link : at.parent_path() / link;
  }
  const fs::path resolved = fs::weakly_canonical(at, error);
  return error ? at.lexically_normal() : resolved;
}

// The saves of one run folder take turns, each from reading the run folder's save number to its
// last rename: two at once took one number, and the document of one beside the run-folder files
// of the other opened as one save. Every run takes its turn on one file, the run folder's
// kyhost.lock, whatever it may do with the folder: a lock on the folder (which a run that may not
// read it cannot open) and one on a file exclude nothing. The lock goes with the descriptor, also
// when the run dies. The file stays; it is made exclusively, never through a link, and readable
// and writable by everyone whatever the umask, so that a run of another user saving into the
// folder can open it for its turn and keep its number there.
//
// It holds the last save number handed out and the identity of the folder it was handed out in
// ("SERIES NUMBER DEVICE INODE", in hexadecimal but for the number's 10 decimal digits), written
// before the save's first rename: a run killed after its document's rename but before the run
// folder's files leaves that number where the next save reads it, which then never takes it
// again; and a copy of the folder (cp -a), whose lock names the folder it was copied from, begins
// a series of its own. A lock holding anything else is no lock of kyhost's and is left as it is:
// writing the number into it would cut a file another name shares, or whatever a user put there.
class RunFolderTurn {
public:
  explicit RunFolderTurn(const std::string& lock) : lock_(lock) {
    struct stat folder {};
    if (stat(std::filesystem::path(lock).parent_path().c_str(), &folder) != 0)
      Fail(std::strerror(errno));
    folder_ = {static_cast<uint64_t>(folder.st_dev), static_cast<uint64_t>(folder.st_ino)};
    // A few rounds: each is lost only to a run that made, removed or replaced the file between
    // two opens, or while this one waited for its turn.
    for (int round = 0; round < 1000; ++round) {
      made_ = false;
      fd_ = open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd_ < 0 && errno == ENOENT) {
        fd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
        made_ = fd_ >= 0;
        if (fd_ >= 0)
          fchmod(fd_, 0666); // the umask aside: the other users of the folder lock it and write it too
        else if (errno == EEXIST)
          continue;
      }
      if (fd_ < 0)
        Fail(errno == ELOOP ? "it is a symbolic link" : errno == EACCES ? NotWritable() : std::strerror(errno));
      struct stat held {};
      if (fstat(fd_, &held) != 0)
        Fail(std::strerror(errno));
      if (!S_ISREG(held.st_mode))
        Fail("it is no regular file (" + kywin::FileKindText(held.st_mode) + ")");
      while (flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR)
          Fail(std::strerror(errno));
      // A file deleted or replaced while this run waited is one no other run takes its turn on:
      // the turn is taken again on the file at the name.
      struct stat named {};
      if (lstat(lock.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
        ReadHeld();
        return;
      }
      close(fd_);
      fd_ = -1;
    }
    Fail("it was replaced again and again while this run waited");
  }
  RunFolderTurn(const RunFolderTurn&) = delete;
  RunFolderTurn& operator=(const RunFolderTurn&) = delete;
  ~RunFolderTurn() {
    if (fd_ >= 0)
      close(fd_); // ends the turn
  }

  // The last save number handed out in the run folder; none in a lock that holds none (an
  // empty one, as earlier runs made it) or that was copied with its folder from another.
  const std::optional<SaveMark>& LastHandedOut() const { return handedOut_; }
  // Whether the lock names no folder, or another than the one it stands in: the folder is a copy
  // (its files of the series of the folder it was copied from), or its lock is empty or of an
  // earlier kyhost, which kept no folder, so that a copy cannot be told from the original.
  bool Copied() const { return copied_; }
  // Keeps the number handed out, on the disk, before any file of the save takes its place.
  void HandOut(const SaveMark& mark) {
    char text[kTextSize + 1];
    std::snprintf(text, sizeof text, "%016llx %010u %016llx %016llx\n", static_cast<unsigned long long>(mark.series),
                  mark.number, static_cast<unsigned long long>(folder_.first),
                  static_cast<unsigned long long>(folder_.second));
    struct stat st {};
    if (pwrite(fd_, text, kTextSize, 0) != static_cast<ssize_t>(kTextSize) ||
        (fstat(fd_, &st) == 0 && st.st_size != static_cast<off_t>(kTextSize) && ftruncate(fd_, kTextSize) != 0) ||
        (fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS))
      Fail(std::strerror(errno), "the save number cannot be kept in the run folder's lock");
  }

private:
  // The lock's text: "SERIES NUMBER\n" as kyhost wrote it before it kept the folder, or with the
  // folder's device and inode after them.
  static constexpr size_t kOldTextSize = 28;
  static constexpr size_t kTextSize = 62;

  // Reads what the lock holds, under the turn; a lock that is not kyhost's is refused.
  void ReadHeld() {
    struct stat held {};
    if (fstat(fd_, &held) != 0)
      Fail(std::strerror(errno));
    if (held.st_nlink > 1)
      NotKyhosts("the file has " + std::to_string(held.st_nlink) +
                 " names: a hard link shares it with another, whose bytes a save would cut");
    const auto size = static_cast<unsigned long long>(held.st_size);
    // A lock found without a folder named (empty, or an earlier kyhost's) may have been copied
    // with its folder: a series of this folder's own begins. One this run made goes on from the
    // folder's files, as a folder with none did before.
    copied_ = !made_ && size != kTextSize;
    if (size == 0)
      return;
    char text[kTextSize + 1] = {};
    const bool sized = size == kOldTextSize || size == kTextSize;
    if (!sized || pread(fd_, text, size, 0) != static_cast<ssize_t>(size) || !Parse(text, size))
      NotKyhosts("it holds " + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
                 " that are no save number of kyhost's");
  }
  // Hexadecimal digits into value; false for anything else.
  static bool Hex(const char* text, uint64_t& value) {
    value = 0;
    for (int i = 0; i < 16; ++i) {
      const char c = text[i];
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0)
        return false;
      value = value << 4 | static_cast<uint64_t>(digit);
    }
    return true;
  }
  bool Parse(const char* text, size_t size) {
    SaveMark mark;
    uint64_t number = 0;
    if (!Hex(text, mark.series) || mark.series == 0 || text[16] != ' ' || text[size - 1] != '\n')
      return false;
    for (size_t i = 17; i < 27; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
      number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (number > UINT32_MAX)
      return false;
    mark.number = static_cast<uint32_t>(number);
    if (size == kTextSize) {
      std::pair<uint64_t, uint64_t> folder;
      if (text[27] != ' ' || !Hex(text + 28, folder.first) || text[44] != ' ' || !Hex(text + 45, folder.second))
        return false;
      copied_ = folder != folder_;
    }
    if (!copied_)
      handedOut_ = mark;
    return true;
  }
  // Why a lock this run may not write cannot be taken, and what its owner can do: kyhost made its
  // lock for its owner alone before the lock kept the save number.
  std::string NotWritable() const {
    struct stat st {};
    if (lstat(lock_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      return std::strerror(EACCES);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string(std::strerror(EACCES)) + ": it is user " + std::to_string(st.st_uid) + "'s, mode " + mode +
           ", which only its owner may write, as kyhost made its lock before the lock kept the save number; its "
           "owner (or root) lets every user's run take it with chmod a+rw '" +
           lock_ + "'";
  }
  [[noreturn]] void NotKyhosts(const std::string& why) {
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
    throw ScriptError("cannot save the document: '" + lock_ + "' is not kyhost's lock (" + why +
                      "); nothing was written, and it is left as it was (moved away while no run saves into the "
                      "folder, the next save makes the lock anew)");
  }
  [[noreturn]] void Fail(const std::string& why, const std::string& what = {}) {
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
    throw ScriptError(
        "cannot save the document: " +
        (what.empty() ? "the run folder's lock '" + lock_ + "' cannot be taken" : what + " '" + lock_ + "'") + " (" +
        why + "); nothing was written");
  }
  std::string lock_;
  int fd_ = -1;
  std::pair<uint64_t, uint64_t> folder_; // the run folder's device and inode
  std::optional<SaveMark> handedOut_;
  bool copied_ = false;
  bool made_ = false; // the lock was made by this turn
};

} // namespace

namespace {

// The lock a save of the run folder takes its turn on: the run folder's own, or, where its
// database (else its settings) is a link to another folder's file, that folder's lock. Run folders
// that share one database take their turns on one lock, so that two saves into it never take
// one number.
std::string TurnLockPath(const std::string& databasePath, const std::string& settingsPath) {
  std::error_code error;
  for (const std::string& path : {databasePath, settingsPath})
    if (std::filesystem::is_symlink(path, error))
      return (FileNamed(path).parent_path() / kLockFile).string();
  return (std::filesystem::path(databasePath).parent_path() / kLockFile).string();
}

} // namespace

bool Session::MakeRunFolder(const std::string& folder, std::string& reason) {
  std::vector<std::string> missing;
  std::string notFolder;
  if (std::string why = script::FoldersToMake(folder, missing, notFolder); !why.empty()) {
    reason = notFolder.empty() ? why : "'" + notFolder + "' is no folder (" + why + ")";
    return false;
  }
  std::vector<std::string> made;
  for (const std::string& one : missing) {
    if (mkdir(one.c_str(), 0777) == 0) {
      made.push_back(one);
    } else if (errno != EEXIST) {
      reason = std::strerror(errno);
      for (auto it = made.rbegin(); it != made.rend(); ++it)
        rmdir(it->c_str());
      return false;
    }
  }
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    reason = stat(folder.c_str(), &st) != 0 ? std::strerror(errno) : "it is no folder";
    return false;
  }
  return true;
}

bool Session::ReadScriptFile(const std::string& path, std::string& text, std::string& reason) {
  // A pipe or device is read as a script too (kyhost <(...)), up to the limit.
  if (!kywin::ReadWholeFile(path, kMaxReadBytes, text, reason))
    return false;
  if (text.rfind("\xEF\xBB\xBF", 0) == 0)
    text.erase(0, 3);
  return true;
}

namespace {

kyrWorkID ActiveDocumentOrFail(const char* action) {
  const std::optional<kyrWorkID> active = kytyp::ActiveDocument();
  if (!active)
    throw ScriptError(std::string(action) + " needs an open document");
  return *active;
}

} // namespace

// The readers above for the action files (ScriptReader.h).
namespace script {
std::vector<Word> Words(const std::string& args) {
  std::vector<Word> words;
  for (const Token& token : Tokens(args))
    words.push_back({token.text, IsText(token)});
  return words;
}
int Int32(const std::string& text, const std::string& what) { return ParseInt32(text, what); }
double Number(const std::string& text, const std::string& what) { return ParseNumber(text, what); }
GUID Guid(const std::string& text, const std::string& what) { return ParseGuid(text, what); }
KyGePoint3d Point(const std::string& text, const std::string& what) { return ParsePoint(text, what); }
std::vector<BYTE> Hex(const std::string& text) { return ParseHex(text); }
std::string Path(const std::string& rest, const std::string& action, const std::string& what) {
  return PathArgument(rest, action, what);
}
KYRVariant Value(const std::string& args, size_t index) {
  const std::vector<Token> tokens = Tokens(args);
  if (index >= tokens.size())
    throw ScriptError("a value is missing");
  return ParseVariant(tokens[index]);
}
KYRVariant WordValue(const Word& word) {
  if (!word.isText && word.text != "empty") {
    const size_t colon = word.text.find(':');
    const std::string type = colon == std::string::npos ? std::string() : word.text.substr(0, colon);
    const bool typed = std::any_of(std::begin(kValueTypes), std::end(kValueTypes),
                                   [&](const ValueType& known) { return type == known.name; });
    char* end = nullptr;
    std::strtod(word.text.c_str(), &end);
    const bool number = !word.text.empty() && end == word.text.c_str() + word.text.size();
    if (!typed && !number) {
      KYRVariant text;
      text.SetString(kywin::Utf8ToUtf16(word.text).c_str());
      return text;
    }
  }
  return ParseVariant(Token{word.text, word.isText, word.isText ? 0 : std::string::npos});
}
SaveTarget::SaveTarget(const std::string& path) : path_(path) {
  const auto refuse = [&path](const std::string& why) {
    throw ScriptError("cannot write '" + path + "': " + why + "; nothing was written");
  };
  if (!path.empty() && path.back() == '/')
    refuse("a file path is needed, and it ends in '/' (a folder)");
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      refuse("it is a folder; a file path is needed");
    // A fifo would hold the save (and every other save into the run folder) until something
    // reads it; a device keeps nothing a later doc-open could read.
    if (!S_ISREG(st.st_mode))
      refuse("it is no regular file (" + kywin::FileKindText(st.st_mode) + "); a save writes a regular file");
  }
  std::string notFolder;
  if (const std::string why = FoldersToMake(std::filesystem::path(path).parent_path().string(), missing_, notFolder);
      !why.empty()) {
    if (!notFolder.empty())
      throw ScriptError("cannot make the folder '" + notFolder + "' for '" + path + "': " + why);
    refuse(why);
  }
}

std::string FoldersToMake(const std::string& path, std::vector<std::string>& missing, std::string& notFolder) {
  // Those missing at the end of the path. One that '..' leaves would stay behind though what is
  // made goes elsewhere.
  std::filesystem::path folder = path;
  std::vector<std::filesystem::path> absent;
  struct stat st {};
  while (!folder.empty() && folder != folder.root_path() && lstat(folder.c_str(), &st) != 0 && errno == ENOENT) {
    absent.push_back(folder);
    folder = folder.parent_path();
  }
  if (!folder.empty() && stat(folder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
    notFolder = folder.string();
    return std::strerror(ENOTDIR);
  }
  for (auto it = absent.rbegin(); it != absent.rend(); ++it) {
    if (it->filename() == "..")
      return "its folder '" + it->parent_path().string() + "' is missing, and '..' leaves it again";
    if (it->filename() != ".")
      missing.push_back(it->string());
  }
  return {};
}

SaveTarget::~SaveTarget() {
  for (auto it = made_.rbegin(); it != made_.rend(); ++it)
    rmdir(it->c_str()); // only an empty one: another run may have put something in it since
}

void SaveTarget::Make() {
  for (const std::string& folder : missing_) {
    if (mkdir(folder.c_str(), 0777) == 0)
      made_.push_back(folder);
    else if (errno != EEXIST)
      throw ScriptError("cannot make the folder '" + folder + "' for '" + path_ + "': " + std::strerror(errno));
  }
  missing_.clear();
}
std::string AngleText(double radians) { return NumberText(radians) + " rad"; }
std::string HexText(const std::vector<BYTE>& bytes) { return kyhost::HexText(bytes); }
std::string ValueText(const EntityParam& param) { return ArgumentText(param); }
} // namespace script

namespace {

// A document file as the host opens a linked one: through the file functions of the Windows
// layer, so that '\\' paths and mapped drive letters read as they do for the plug-ins.
bool ReadLinkedDocument(const std::u16string& path, kytyp::DocumentImage& image, std::string& error) {
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot open the file";
    return false;
  }
  LARGE_INTEGER size{};
  std::vector<uint8_t> bytes;
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart >= 0 && size.QuadPart <= (64 << 20);
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    ok = bytes.empty() ||
         (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
  }
  CloseHandle(file);
  if (!ok) {
    error = "cannot read the file";
    return false;
  }
  return ReadDocumentFile(bytes, image, error);
}

// What the stand-ins record for tests to take and no action of a session reads: the prompts of
// the host's input, its measurements, the bridge byte at each erasure of a preview entity, and
// MFC's EnableModeless calls and exceptions of message handlers. A day's session of routing
// grew by about half a KB a route with them; emptied after each action, they stay empty.
void ForgetUnreadRecords() {
  (void)kytyp::TakePrompts();
  (void)kytyp::TakeMeasureCalls();
  (void)kytyp::TakePreviewEraseBytes();
  (void)kymfc::TakeEnableModelessLog();
  (void)kymfc::TakeExceptionLog();
}

} // namespace

Session::Session(std::ostream& out, SessionOptions options) : out_(out), options_(std::move(options)) {
  // Before any plug-in traces: each trace client looks for the monitor once. It listens without
  // --trace too, so that a command that only traces its failure is still noted.
  monitor_ = std::make_unique<DebugMonitor>();
  kytyp::SetDocumentFileReader(ReadLinkedDocument);
  SetFormFolders();
  script::SetExactNumbers(options_.exact);
}

Session::~Session() {
  UnloadAll();
  // What a session kept in a folder of its own no later run can find.
  if (!ownFolder_.empty()) {
    std::error_code error;
    std::filesystem::remove_all(ownFolder_, error);
  }
}

std::string Session::KeptPath(const char* name) {
  // A session given no run folder keeps its files in one of its own, never in the current
  // folder, which is often a source tree.
  if (options_.runFolder.empty()) {
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    std::string pattern = ((error ? std::filesystem::path("/tmp") : temporary) / "kyhost-session-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
      throw ScriptError("cannot make a run folder in '" + std::filesystem::path(pattern).parent_path().string() +
                        "': " + std::strerror(errno));
    options_.runFolder = ownFolder_ = pattern;
  }
  return (std::filesystem::path(options_.runFolder) / name).string();
}

const std::map<std::string, Session::ActionInfo>& Session::Actions() {
  static const std::map<std::string, ActionInfo> actions = {
      {"load",
       {[](Session& s, const std::string& a) { s.Load(PathArgument(a, "load", "a plug-in path")); }, "load PATH",
        "load a plug-in (a bare name is looked up beside kyhost, then in the current folder) and call its KYRInit"}},
      {"unload",
       {[](Session& s, const std::string& a) { s.Unload(PathArgument(a, "unload", "a plug-in name")); }, "unload NAME",
        "call KYRUnInit of a loaded plug-in and unload it"}},
      {"echo", {[](Session& s, const std::string& a) { s.out_ << a << '\n'; }, "echo TEXT", "print TEXT"}},
      {"host",
       {[](Session& s, const std::string& a) { s.Host(a); },
        "host kind|type|flags|objflags|title|scaled|standard|standards V | host dll NAME VERSION | host drive LETTER "
        "DIR | host folder N PATH | host time YYYY-MM-DDTHH:MM:SS.mmm | host fbv absent|0|1 | host view3d on|off | "
        "host doc3d N | host rebind on|off | host profile SECTION KEY VALUE | host native HEX",
        "set the host's kind, type, flag word, object manager flags, title, whether documents report a scaled "
        "model, the drafting standard or standards (an XML file), or a system library's version; map a drive "
        "letter to a folder; set the path of a host folder id; stop the clock at a time; make the PDM gateway "
        "absent, present or connected; whether a 3D view is available; the active document's 3D type; whether "
        "previews may bind their entities again; an integer of the core profile; the 3D platform's version word "
        "(hexadecimal)"}},
      {"absent",
       {[](Session& s, const std::string& a) { s.ModuleAbsent(a, true); }, "absent MODULE",
        "make a host library look absent (e.g. kyrparser)"}},
      {"present",
       {[](Session& s, const std::string& a) { s.ModuleAbsent(a, false); }, "present MODULE", "undo absent"}},
      {"doc-new",
       {[](Session& s, const std::string& a) { s.DocNew(a); }, "doc-new TITLE",
        "open a new empty document; it becomes the active one"}},
      {"doc-open",
       {[](Session& s, const std::string& a) { s.DocOpen(PathArgument(a, "doc-open", "a path")); }, "doc-open PATH",
        "open a document file, and the settings and database the run folder keeps from an earlier run "
        "(kyhost.settings, kyhost.db)"}},
      {"doc-save",
       {[](Session& s, const std::string& a) { s.DocSave(PathArgument(a, "doc-save", "a path")); }, "doc-save PATH",
        "save the active document, and the settings and database in the run folder"}},
      {"doc-close",
       {[](Session& s, const std::string& a) { s.DocClose(a); }, "doc-close", "close the active document"}},
      {"doc-print",
       {[](Session& s, const std::string& a) { s.DocPrint(a); }, "doc-print",
        "print the active document's objects, named data and parameters"}},
      {"doc-param",
       {[](Session& s, const std::string& a) { s.DocParam(a); }, "doc-param ID VALUE",
        "set a parameter of the active document"}},
      {"doc-prop",
       {[](Session& s, const std::string& a) { s.DocProp(a); }, "doc-prop NAME VALUE",
        "set a named parameter of the active document (what a linked file's properties read)"}},
      {"format-add",
       {[](Session& s, const std::string& a) { s.FormatAdd(a); },
        "format-add ID NAME [prev=ID] [standard=N] [fields=A,B] [rect=X0,Y0,X1,Y1 zones=CxR] [view=CLASS] "
        "[PROPERTY[:CAPTION]=VALUE]...",
        "add a sheet format to the active document, behind format prev or after the last one"}},
      {"format-area",
       {[](Session& s, const std::string& a) { s.FormatArea(a); }, "format-area FID N X1 Y1 X2 Y2",
        "give a format of the active document its table area N (a rectangle in drawing units)"}},
      {"format-print",
       {[](Session& s, const std::string& a) { s.FormatPrint(a); }, "format-print",
        "print the active document's formats with their properties"}},
      {"data-set",
       {[](Session& s, const std::string& a) { s.DataSet(a); }, "data-set NAME HEX",
        "set named data of the active document"}},
      {"data-print",
       {[](Session& s, const std::string& a) { s.DataPrint(a); }, "data-print NAME",
        "print named data of the active document in hex"}},
      {"object-param",
       {[](Session& s, const std::string& a) { s.ObjectParam(a); }, "object-param ID N=V...",
        "set named parameters of a host object (the last of the name is replaced, or one added)"}},
      {"browser-node",
       {[](Session& s, const std::string& a) { s.BrowserNode(a); }, "browser-node NAME NODE [N=V...]",
        "add a node (hexadecimal id) to the host database with a parameter set: a catalogue template"}},
      {"object-name",
       {[](Session& s, const std::string& a) { s.ObjectName(a); }, "object-name ID",
        "print the name the host shows for an object or format of the active document"}},
      {"table-template",
       {[](Session& s, const std::string& a) { s.TableTemplate(a); }, "table-template NODE \"CELLS\" | NODE file PATH",
        "add a table template (hexadecimal node id) to the host database: rows split at ';', cells at '|', or "
        "read from a template file (format in docs/kyhost.md)"}},
      {"table",
       {[](Session& s, const std::string& a) { s.TablePrint(a); }, "table print [N|ID|all]",
        "print the active drawing's table objects (all, the N-th from 1, or the one of a braced id): grid, merges, "
        "codes, borders, "
        "properties"}},
      {"object-add",
       {[](Session& s, const std::string& a) { s.ObjectAdd(a); },
        "object-add ID CLASS [N=V...] [name=T dbid=HEX set=N flags=A,B prop:N=V...]",
        "add a host object with parameters (number, \"text\", point:x,y,z, pointdir:x,y,z,dx,dy,dz); a part "
        "object also with its catalogue name, database id, parameter-set index, two listing flag words and "
        "properties"}},
      {"setting",
       {[](Session& s, const std::string& a) { s.Setting(a); }, "setting SECTION NAME VALUE",
        "set an integer or a text of a settings section"}},
      {"setting-list",
       {[](Session& s, const std::string& a) { s.SettingList(a); }, "setting-list SECTION NAME [\"TEXT\"...]",
        "set a list of texts of a settings section (the set storage's kind of value)"}},
      {"settings-print",
       {[](Session& s, const std::string& a) { s.SettingsPrint(a); }, "settings-print",
        "print every settings section"}},
      {"profile-print",
       {[](Session& s, const std::string& a) { s.ProfilePrint(a); }, "profile-print SECTION KEY",
        "print a host profile list (newest first), as the plug-ins read it"}},
      {"param-edit",
       {[](Session& s, const std::string& a) { s.ParamEdit(a); }, "param-edit ID",
        "the host's parameter editor: the event sinks edit the parameter (event 22); prints the outcome"}},
      {"param",
       {[](Session& s, const std::string& a) { s.Param(a); }, "param ID VALUE",
        "set a host parameter (the event sinks may refuse it)"}},
      {"param-print",
       {[](Session& s, const std::string& a) { s.ParamPrint(a); }, "param-print ID",
        "print a parameter as a plug-in reads it"}},
      {"calc",
       {[](Session& s, const std::string& a) {
          CalculatorAction(s.out_, a);
          if (a == "run")
            s.NoteMissingSteelTable(true);
        },
        kCalculatorUsage, kCalculatorSummary}},
      {"run",
       {[](Session& s, const std::string& a) { s.Run(a); }, "run COMMAND [VALUE]",
        "run a registered command with an argument"}},
      {"call",
       {[](Session& s, const std::string& a) { s.Call(a); }, "call FUNCTION [on ID] ARGS",
        "call a script function; print its result and arguments"}},
      {"const-print",
       {[](Session& s, const std::string& a) { s.ConstPrint(a); }, "const-print NAME",
        "print a constant of the script parser"}},
      {"ui", {[](Session& s, const std::string& a) { UiAction(s.out_, a); }, kUiUsage, kUiSummary}},
      {"answer",
       {[](Session& s, const std::string& a) { s.Answer(a); }, "answer KIND ...",
        "queue the user's next answer (see below)"}},
      {"calls",
       {[](Session& s, const std::string& a) { s.Calls(true, a); }, "calls [NAME]",
        "print the host calls recorded since the last calls (only those named NAME; NAME ending in :: takes "
        "an interface's)"}},
      {"calls-clear",
       {[](Session& s, const std::string&) { s.Calls(false); }, "calls-clear", "forget the recorded host calls"}},
      {"part-set", {[](Session&, const std::string& a) { PartSet(a); }, kPartSetUsage, kPartSetSummary}},
      {"assembly",
       {[](Session& s, const std::string& a) { AssemblyAction(s.out_, a); }, kAssemblyUsage, kAssemblySummary}},
      {"preview", {[](Session& s, const std::string& a) { PreviewAction(s.out_, a); }, kPreviewUsage, kPreviewSummary}},
      {"event", {[](Session& s, const std::string& a) { EventAction(s.out_, a); }, kEventUsage, kEventSummary}},
      {"notify", {[](Session& s, const std::string& a) { NotifyAction(s.out_, a); }, kNotifyUsage, kNotifySummary}},
      {"view", {[](Session& s, const std::string& a) { ViewAction(s.out_, a); }, kViewUsage, kViewSummary}},
      {"object-print",
       {[](Session& s, const std::string& a) { ObjectPrint(s.out_, a); }, kObjectPrintUsage, kObjectPrintSummary}},
      {"object-set",
       {[](Session& s, const std::string& a) { ObjectSet(s.out_, a); }, kObjectSetUsage, kObjectSetSummary}},
      {"object-edit",
       {[](Session& s, const std::string& a) { ObjectEdit(s.out_, a); }, kObjectEditUsage, kObjectEditSummary}},
      {"commander",
       {[](Session& s, const std::string& a) { CommanderAction(s.out_, a); }, kCommanderUsage, kCommanderSummary}},
      {"part-data",
       {[](Session&, const std::string& a) { PartData(a); }, "part-data ID HEX", "set a part object's extended data"}},
      {"part-path",
       {[](Session& s, const std::string& a) { PartPath(a, s.PluginModule(u"ductora")); }, kPartPathUsage,
        kPartPathSummary}},
      {"spc",
       {[](Session& s, const std::string& a) { SpcAction(s.out_, a, s.PluginModule(u"tabulon")); }, kSpcUsage,
        kSpcSummary}},
      {"entity", {[](Session& s, const std::string& a) { EntityAction(s.out_, a); }, kEntityUsage, kEntitySummary}},
      {"objinfo", {[](Session&, const std::string& a) { ObjInfo(a); }, kObjInfoUsage, kObjInfoSummary}},
      {"objinfo-print",
       {[](Session& s, const std::string& a) { ObjInfoPrint(s.out_, a); }, kObjInfoPrintUsage, kObjInfoPrintSummary}},
      {"excel", {[](Session& s, const std::string& a) { ExcelAction(s.out_, a); }, kExcelUsage, kExcelSummary}},
      {"pdm", {[](Session& s, const std::string& a) { PdmAction(s.out_, a); }, kPdmUsage, kPdmSummary}},
      {"tree", {[](Session& s, const std::string& a) { TreeAction(s.out_, a); }, kTreeUsage, kTreeSummary}},
      {"entity-print",
       {[](Session& s, const std::string& a) { EntityPrint(s.out_, a); }, "entity-print #N|{ID}",
        "print a specification entity: header, parent and record formats"}},
      {"doc-model",
       {[](Session& s, const std::string& a) { s.DocModel(a); }, "doc-model 0|1 [TYPE]",
        "make the active document a 3D model of the model type (default 4), or a drawing"}},
      {"sheet-add",
       {[](Session& s, const std::string& a) { s.SheetAdd(a); }, "sheet-add NAME [PROPERTY VALUE]...",
        "add a sheet with properties (values as for run) to the active document"}},
      {"sheet-print",
       {[](Session& s, const std::string& a) { s.SheetPrint(a); }, "sheet-print",
        "print the active document's sheets: size, objects held and properties"}},
      {"sheet-fail",
       {[](Session& s, const std::string& a) { s.SheetFail(a); }, "sheet-fail add|resize [N]",
        "make the N-th (default 1) sheet creation or sheet resize from now fail; 0 turns it off"}},
      {"doc-relate",
       {[](Session& s, const std::string& a) { s.DocRelate(a); }, "doc-relate ID|TITLE KIND",
        "relate a document (braced id, or the title of an open one) to the active one, of a kind"}},
      {"db-record",
       {[](Session& s, const std::string& a) { s.DbRecord(a); }, "db-record NODE NAME TYPE STANDARD TEXT",
        "add a record to the host database's styles object NODE (hexadecimal id)"}},
      {"db-print",
       {[](Session& s, const std::string& a) { s.DbPrint(a); }, "db-print [NODE]",
        "print the records of the styles object NODE (hexadecimal id) or its table; every table without NODE"}},
      {"db-table",
       {[](Session& s, const std::string& a) { s.DbTable(a); }, "db-table NODE COLUMNS",
        "give the host database's node NODE (hexadecimal id) an empty table of COLUMNS columns"}},
      {"db-row",
       {[](Session& s, const std::string& a) { s.DbRow(a); }, "db-row NODE VALUE...",
        "append a row to the node's table: one number or \"text\" per column"}},
      {"materials",
       {[](Session& s, const std::string& a) { s.Materials(a); }, "materials [ROW]",
        "open the gear plug-in's material list over the main window with ROW (default -1) selected; print the "
        "result, the row and the tables; a note says how to make the steel table where it is missing"}},
      {"db-columns",
       {[](Session& s, const std::string& a) { s.DbColumns(a); }, "db-columns NODE NAME...",
        "name the columns of the node's table (one name a column): its element's table of sizes"}},
      {"db-fail",
       {[](Session& s, const std::string& a) { s.DbFail(a); }, "db-fail NODE insert|delete|write [N]",
        "make the next N (default 1, 0 none) row insertions, deletions or cell writes of the node's table fail"}},
      {"db-folder", {[](Session&, const std::string& a) { DbFolder(a); }, kDbFolderUsage, kDbFolderSummary}},
      {"db-element", {[](Session&, const std::string& a) { DbElement(a); }, kDbElementUsage, kDbElementSummary}},
      {"db-item", {[](Session&, const std::string& a) { DbItem(a); }, kDbItemUsage, kDbItemSummary}},
      {"db-param", {[](Session& s, const std::string& a) { s.DbParam(a); }, kDbParamUsage, kDbParamSummary}},
      {"db-stamp", {[](Session&, const std::string& a) { DbStamp(a); }, kDbStampUsage, kDbStampSummary}},
      {"db-remove", {[](Session&, const std::string& a) { DbRemove(a); }, kDbRemoveUsage, kDbRemoveSummary}},
      {"db-folders",
       {[](Session& s, const std::string& a) { DbFolders(s.out_, a); }, kDbFoldersUsage, kDbFoldersSummary}},
      {"browser-fail",
       {[](Session&, const std::string& a) { BrowserFail(a); }, kBrowserFailUsage, kBrowserFailSummary}},
      {"play",
       {[](Session& s, const std::string& a) { s.Play(PathArgument(a, "play", "a script path")); }, "play PATH",
        "run the actions of another script file in place, as if its lines stood here"}},
      {"leader-new",
       {[](Session& s, const std::string& a) { LeaderNew(s.out_, a); }, kLeaderNewUsage, kLeaderNewSummary}},
      {"leader-print",
       {[](Session& s, const std::string& a) { LeaderPrint(s.out_, a); }, kLeaderPrintUsage, kLeaderPrintSummary}},
      {"leader",
       {[](Session& s, const std::string& a) { LeaderAction(s.out_, a, s.PluginModule(u"tabulon")); }, kLeaderUsage,
        kLeaderSummary}},
      {"object-move",
       {[](Session& s, const std::string& a) { ObjectMove(s.out_, a); }, "object-move ID DX,DY",
        "move an object; the objects that depend on it hear of the change"}},
      {"object-erase",
       {[](Session& s, const std::string& a) { ObjectErase(s.out_, a); }, "object-erase ID",
        "erase an object after the objects that depend on it heard of it"}},
      {"paste",
       {[](Session& s, const std::string& a) { s.Paste(a); }, "paste ID... [from DOC]",
        "copy objects (of the document DOC, a braced id or the title of an open one) into the active "
        "document under new ids, tell each copy it was pasted, then raise host event 13"}},
      {"prj-node", {[](Session&, const std::string& a) { PrjNodeAction(a); }, kPrjNodeUsage, kPrjNodeSummary}},
      {"object-state",
       {[](Session& s, const std::string& a) { ObjectStateAction(s.out_, a); }, kObjectStateUsage,
        kObjectStateSummary}},
      {"draw", {[](Session& s, const std::string& a) { DrawEntity(s.out_, a); }, kDrawUsage, kDrawSummary}},
      {"part-print",
       {[](Session& s, const std::string& a) { PartPrint(s.out_, a, s.PluginModule(u"ductora")); }, "part-print ID|#N",
        "print a part object: fields, parameters, its path block decoded"}},
  };
  return actions;
}

std::vector<ActionHelp> Session::ActionList() {
  std::vector<ActionHelp> list;
  for (const auto& [name, info] : Actions())
    list.push_back({name.c_str(), info.usage, info.summary});
  return list;
}

namespace {

// One line of the help: the usage, then the summary from column 32.
void HelpLine(std::ostream& help, const std::string& usage, const std::string& summary) {
  help << "  " << usage << std::string(usage.size() < 30 ? 30 - usage.size() : 1, ' ') << summary << '\n';
}

} // namespace

std::string Session::Help() {
  std::ostringstream help;
  help << "Plays the host application from a session script, one action per line; blank lines are\n"
          "ignored, and a # at the start of a line, or after a blank and before a blank or the line's\n"
          "end, starts a comment (#1, an object by number, and a # inside quotes do not).\n"
          "The reference, with the values of the calculators' enumerated inputs and the table template\n"
          "format: docs/kyhost.md.\n\nActions:\n";
  for (const ActionHelp& action : ActionList())
    HelpLine(help, action.usage, action.summary);
  help << "\ncalc actions:\n";
  for (const ActionHelp& action : CalculatorActions())
    HelpLine(help, action.usage, action.summary);
  help << "Calculators (calc new NAME, or the class id):\n";
  for (const CalculatorName& name : CalculatorNames())
    HelpLine(help, name.name, kywin::Utf16ToUtf8(kytyp::ArgGuid(*name.classId)) + " " + name.title);
  help << "\nspc actions:\n";
  for (const ActionHelp& action : SpcActions())
    HelpLine(help, action.usage, action.summary);
  help << "\nui actions (TARGET: [DIALOG/]CONTROL by template and control id, DIALOG/ the dialog itself,\n"
          "tb:COMMAND a tool-bar button, focus the focus window):\n";
  for (const ActionHelp& action : UiActions())
    HelpLine(help, action.usage, action.summary);
  help << "\nValues: empty, a number, \"text\", or TYPE:TEXT with TYPE int, int64, double, bool, string, id,\n"
          "ints, doubles, strings or bytes.\n"
          "Answers: answer box yes|no|ok|cancel|N (a box of a choice with none queued takes its default\n"
          "button, which a note says); answer dialog N|ok|cancel [\"TEXT\"]; answer pick p=X,Y,Z\n"
          "[c=X,Y,Z] [v=X,Y,Z] [g=TYPE] [s=X,Y,Z e=X,Y,Z] [n=X,Y,Z] [ax=X,Y,Z,DX,DY,DZ [l=L]] [a=X,Y,Z]\n"
          "[r=R] [f=STATE] (v: the direction of view; s, e: a line's ends, g=256; n: a face's normal,\n"
          "g=65536; ax: a cylinder's or cone's axis, g=131072|262144, l: its length when not the axis's;\n"
          "g=512 a=CENTRE s=START e=END n=NORMAL: an arc counter-clockwise about n; g=1048576 a=CENTRE r=R:\n"
          "a sphere; g=16: a dimension); answer object o=ID p=X,Y,Z [...] [i=ID,ID...] (the id path of a\n"
          "picked composite; o=last: the object made last, o=#N: the N-th of the document when picked,\n"
          "o=preview:K: the K-th entity of the newest preview; k=ctrl: Ctrl held meanwhile);\n"
          "answer move [o=ID] p=X,Y,Z|c=X,Y,Z [...] (the cursor moves, no pick; a move\n"
          "the sink refuses is noted; f=16: the highlight is held); answer text \"TEXT\";\n"
          "answer keyword ID|LETTER; answer enter;\n"
          "answer cancel; answer print preview (the previews are printed when the waiting input takes it);\n"
          "answer select o=REF[,REF...]|cancel (the objects chosen in the host's selection, REF an ID or\n"
          "preview:K); answer browse NODE...|cancel (the nodes chosen in the database browser);\n"
          "answer pdm-item \"NAME\" \"DESIGNATION\" [FIELD=\"TEXT\"...]|none (the PDM gateway's picker);\n"
          "answer material \"NAME\"|cancel (the host's material list);\n"
          "answer file PATH|cancel (the next file dialog: the system's open and save dialogs and the host's\n"
          "choice of a document to link; none queued is a cancel);\n"
          "answer event NAME [N=V...] (what the next run of that part script event writes into its part);\n"
          "answer edit N=V...|cancel (what the host's next part edit writes into its part);\n"
          "answer flange NODE [NODE2] [parts N]|cancel (the flange-joint editor: flanges of those\n"
          "database nodes and N other parts);\n"
          "answer measure VALUE|cancel (the next measurement in the drawing: a distance, or an angle in\n"
          "radians).\n"
          "After each action kyhost prints the files written (wrote) and what the host showed: message\n"
          "boxes (box), log lines (log), notices (notice), answers an input did not take, with its\n"
          "prompt (note; the input goes on waiting for the next answer), without --trace a command that\n"
          "sent error lines to the debug monitor (note), and measurements with the windows visible\n"
          "meanwhile (measure); with --trace also the debug output (debug) and the debug monitor's lines\n"
          "(trace). `call` prints what the host showed during the call before its result.\n"
          "An input that finds no answer queued is cancelled after \"input ran out\" and WM_CLOSE to each\n"
          "visible top-level window (once each); 100 of them in a row end the script with an error.\n";
  return help.str();
}

int Session::RunText(const std::string& text, const std::string& name) {
  const int code = RunLines(text, name);
  if (code == 0) {
    // ui actions queued after the last action that plays them were never played.
    for (const kywin::UiAction& action : kywin::TakeLeftoverUi())
      out_ << "note: ui action left over: " << kywin::FormatUi(action) << '\n';
    UnloadAll();
    // An answer no input took is most likely a script that expected another dialog or box.
    ForgetTakenAnswers();
    for (const QueuedAnswer& answer : answers_)
      out_ << "note: answer never taken: " << answer.text << '\n';
    answers_.clear();
  }
  return code;
}

int Session::RunLines(const std::string& text, const std::string& name) {
  // A byte-order mark is no part of the first line.
  std::istringstream lines(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    try {
      RunLine(line);
      FlushShown();
    } catch (const ScriptError& e) {
      FlushShown();
      out_.flush();
      std::cerr << name << ':' << number << ": " << e.what() << '\n';
      return 2;
    }
  }
  return 0;
}

void Session::RunLine(const std::string& raw) {
  std::string line = Trim(WithoutComment(raw));
  if (line.empty())
    return;
  size_t blank = line.find_first_of(" \t");
  std::string verb = line.substr(0, blank);
  std::string args = blank == std::string::npos ? std::string() : Trim(line.substr(blank));
  auto it = Actions().find(verb);
  if (it == Actions().end())
    throw ScriptError("unknown action '" + verb + "'");
  const int modalDepth = kytyp::ModalDialogDepth();
  try {
    it->second.run(*this, args);
  } catch (const WordError& e) {
    throw ScriptError(verb + ": " + e.what());
  } catch (const kytyp::InputExhausted& e) {
    // What the host showed on the way is still printed.
    AfterUiLine(out_, "call", options_.trace);
    throw ScriptError(e.what());
  } catch (const std::bad_alloc&) {
    // Said as what it is, and the run ends as after any error: never an abort, nor a file
    // called malformed because the memory ran out while it was read.
    throw ScriptError(verb + ": out of memory: the host has too little memory for what this action makes");
  }
  // The calculator's dialog loops play queued actions as `call` does.
  const bool calcLoop = verb == "calc" && (args == "run" || args == "results");
  AfterUiLine(out_, calcLoop ? std::string("call") : verb, options_.trace);
  ForgetTakenAnswers();
  // kyhost never idles, so the temporary window, DC, menu and image-list objects that MFC frees
  // at idle are freed here, between actions: nothing of an action holds one past its end.
  AfxUnlockTempMaps();
  // The entity base's call record is read within the action that asks for it (spc view resets
  // it, acts, reads it); between actions it is emptied, so no session grows it without bound.
  velmctl::ResetEntityCalls();
  ForgetUnreadRecords();
  if (kytyp::ModalDialogDepth() > modalDepth)
    out_ << "note: " << kytyp::ModalDialogDepth() - modalDepth
         << " modal dialog(s) entered and not left (enterModalDialog without leaveModalDialog)\n";
}

// Another script's lines, run in place. Its errors name its own file and line; a script
// that plays itself (directly or not) stops at a fixed depth.
void Session::Play(const std::string& path) {
  if (path.empty())
    throw ScriptError("play needs a script path");
  constexpr int kMaxDepth = 16;
  if (playDepth_ >= kMaxDepth)
    throw ScriptError("play nests deeper than " + std::to_string(kMaxDepth) + " scripts");
  std::string text, reason;
  if (!ReadScriptFile(path, text, reason))
    throw ScriptError("cannot open script '" + path + "': " + reason);
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  ++playDepth_;
  try {
    while (std::getline(lines, line)) {
      ++number;
      try {
        RunLine(line);
      } catch (const ScriptError& e) {
        const std::string message = e.what();
        // An error of a nested play already names its place.
        throw ScriptError(message.rfind("in ", 0) == 0 ? message
                                                       : "in " + path + ':' + std::to_string(number) + ": " + message);
      }
      FlushShown();
    }
  } catch (...) {
    --playDepth_;
    throw;
  }
  --playDepth_;
}

void Session::FlushShown() {
  // Per action: the files written (those still there: a failed export removes its file), the
  // message boxes, then under trace the debug output and the monitor's lines, then log lines
  // and notices.
  for (const std::string& path : kywin::TakeWrittenFiles()) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
      out_ << "wrote " << path << '\n';
      wroteInRunFolder_ = wroteInRunFolder_ || InFolder(path, options_.runFolder);
    }
  }
  const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
  kywin::ClearMessageBoxLog();
  for (const kywin::MessageBoxCall& box : boxes) {
    out_ << "box: " << Quoted(box.text) << " [" << kywin::Utf16ToUtf8(box.caption) << "] -> " << box.answer << '\n';
    // A box of a choice that found no answer queued took its default button, as Enter does: a
    // question such as "Delete record?" is then answered Yes by no one, which the user is told.
    if (!box.queued && (box.type & MB_TYPEMASK) != MB_OK)
      out_ << "note: no answer box was queued: the box took its default button, " << ButtonName(box.answer) << " ("
           << box.answer << ")\n";
  }
  // No user sees the debug output; it is taken either way, so that it does not pile up.
  for (const std::u16string& text : kywin::TakeDebugOutput()) {
    std::string line = kywin::Utf16ToUtf8(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
      line.pop_back();
    if (options_.trace)
      out_ << "debug: " << line << '\n';
  }
  if (monitor_)
    for (const std::string& line : monitor_->Take())
      if (options_.trace)
        out_ << "trace: " << line << '\n';
  // "print": what an answer asked the host to print, as it stands.
  for (const kytyp::HostMessage& message : kytyp::TakeHostMessages())
    out_ << (message.kind == "print" ? std::string() : message.kind + ": ") << kywin::Utf16ToUtf8(message.text) << '\n';
}

// ---- Plug-ins ----

namespace {

// Why a plug-in did not load, for the user: the loader's reason for a file it found but could not
// load, a folder named as the library, or the places where no such library is.
std::string WhyNotLoaded(const std::string& path, const std::string& loader) {
  namespace fs = std::filesystem;
  if (!loader.empty())
    return "it is no library that loads here (" + loader + ")";
  std::error_code error;
  const bool bare = path.find_first_of("/\\") == std::string::npos;
  if (!bare) {
    if (fs::is_directory(path, error))
      return path + " is a folder, not a library";
    return "there is no file " + path + " (nor " + path + ".so)";
  }
  WCHAR program[4096] = {};
  const DWORD n = GetModuleFileNameW(nullptr, program, 4096);
  const fs::path beside = fs::path(kywin::Utf16ToUtf8(std::u16string(program, n < 4096 ? n : 0))).parent_path();
  const fs::path current = fs::current_path(error);
  std::string where = "beside kyhost (" + beside.string() + ")";
  if (!error && fs::weakly_canonical(current, error) != fs::weakly_canonical(beside, error))
    where += " or in the current folder (" + current.string() + ")";
  return "no library " + path + " or " + path + ".so " + where;
}

} // namespace

void Session::Load(const std::string& path) {
  if (path.empty())
    throw ScriptError("load needs a plug-in path");
  std::u16string stem = ModuleStem(path);
  for (const Plugin& p : plugins_)
    if (p.stem == stem)
      throw ScriptError("plug-in '" + path + "' is already loaded");
  const size_t debugLines = kywin::DebugOutput().size();
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(kywin::Utf8ToUtf16(path).c_str()));
  if (!module) {
    // The loader's own reason for a file it found, else what was looked for where.
    const std::vector<std::u16string> debug = kywin::DebugOutput();
    std::string loader;
    for (size_t i = std::min(debugLines, debug.size()); i < debug.size(); ++i)
      if (debug[i].rfind(u"LoadLibrary: ", 0) == 0)
        loader = Trim(kywin::Utf16ToUtf8(debug[i].substr(13)));
    throw ScriptError("cannot load plug-in '" + path + "': " + WhyNotLoaded(path, loader));
  }
  FARPROC init = GetProcAddress(module, "KYRInit");
  if (!init) {
    FreeLibrary(module);
    throw ScriptError("'" + path + "' has no KYRInit: not a plug-in");
  }
  plugins_.push_back({path, stem, module});
  CallEntry(stem, init);
}

void Session::Unload(const std::string& name) {
  std::u16string stem = ModuleStem(name);
  auto it = std::find_if(plugins_.begin(), plugins_.end(), [&](const Plugin& p) { return p.stem == stem; });
  if (it == plugins_.end())
    throw ScriptError("no plug-in '" + name + "' is loaded");
  if (const int objects = kytyp::ModuleObjectCount(it->module))
    throw ScriptError("'" + name + "' still has " + std::to_string(objects) +
                      " object(s) in open documents: close them first");
  Plugin plugin = *it;
  plugins_.erase(it);
  ReleaseCalculator(); // it may be this plug-in's object
  ReleaseSpc();        // the same
  Release(plugin);
}

void Session::Release(const Plugin& plugin) {
  if (FARPROC uninit = GetProcAddress(plugin.module, "KYRUnInit"))
    CallEntry(plugin.stem, uninit);
  // The host keeps registrations across KYRUnInit; once the code goes, they must go too.
  kytyp::ForgetModule(plugin.module);
  kyrparser::ForgetModule(plugin.module);
  FreeLibrary(plugin.module);
}

HMODULE Session::PluginModule(const std::u16string& stem) const {
  for (const Plugin& plugin : plugins_)
    if (plugin.stem == stem)
      return plugin.module;
  return nullptr;
}

void Session::UnloadAll() {
  // The calculator, the specification and the documents first: their objects may be the
  // plug-ins'.
  ReleaseCalculator();
  ReleaseSpc();
  // The documents left open keep their specifications too (the test seam), each made active for
  // its entities to be found.
  if (std::getenv("KYHOST_KEEP_SPECIFICATIONS"))
    for (const kyrWorkID& document : kytyp::Documents())
      try {
        kytyp::SetActiveDocument(document);
        KeepSpecifications(document);
      } catch (...) {
      }
  kytyp::CloseAllDocuments();
  while (!plugins_.empty()) {
    Plugin plugin = plugins_.back();
    plugins_.pop_back();
    Release(plugin);
  }
  FlushShown();
}

// ---- Host set-up ----

void Session::Host(const std::string& args) {
  const auto [key, value] = SplitWord(args);
  if (key == "kind")
    kytyp::SetHostKind(ParseInt32(value, "host kind"));
  else if (key == "type")
    kytyp::SetHostType(ParseInt32(value, "host type"));
  else if (key == "flags")
    kytyp::SetHostFlags(ParseWord(value, "flag word"));
  else if (key == "title")
    kytyp::SetAppTitle(kywin::Utf8ToUtf16(value));
  else if (key == "scaled")
    kytyp::SetScaledModels(ParseInt32(value, "host scaled") != 0);
  else if (key == "dll")
    DllVersion(value);
  else if (key == "standard")
    kytyp::SetCurrentStandard(ParseInt32(value, "drafting standard"));
  else if (key == "standards")
    Standards(PathArgument(value, "host standards", "a file"));
  else if (key == "drive")
    Drive(value);
  else if (key == "folder")
    Folder(value);
  else if (key == "time")
    Time(value);
  else if (key == "fbv")
    kytyp::SetFbvGate(value == "absent" ? -1 : ParseInt32(value, "host fbv (absent, 0 or 1)") != 0 ? 1 : 0);
  else if (key == "objflags")
    kytyp::SetObjManagerFlags(ParseWord(value, "object manager flags"));
  else if (key == "view3d" && (value == "on" || value == "off"))
    kytyp::SetView3dAvailable(value == "on");
  else if (key == "doc3d")
    kytyp::SetDocument3dType(ActiveDocumentOrFail("host doc3d"), ParseInt32(value, "3D document type"));
  else if (key == "rebind" && (value == "on" || value == "off"))
    kytyp::SetPreviewRebindRefused(value == "off");
  else if (key == "profile")
    ProfileInt(value);
  else if (key == "native")
    kytyp::SetNativeVersion(ParseHexWord(value, "host native"));
  else
    throw ScriptError("host needs kind, type, flags, objflags, title, scaled, dll, standard, standards, drive, "
                      "folder, time, fbv, view3d on|off, doc3d N, rebind on|off, profile or native, not '" +
                      key + "'");
}

// "YYYY-MM-DDTHH:MM:SS.mmm": the clock GetSystemTime reads from now on stands at that time.
void Session::Time(const std::string& value) {
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
  char tail = 0;
  if (value.size() != 23 ||
      std::sscanf(value.c_str(), "%4u-%2u-%2uT%2u:%2u:%2u.%3u%c", &year, &month, &day, &hour, &minute, &second, &milli,
                  &tail) != 7 ||
      year < 1601 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    throw ScriptError("host time needs YYYY-MM-DDTHH:MM:SS.mmm, not '" + value + "'");
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  t.wMilliseconds = static_cast<WORD>(milli);
  kywin::SetClock(t);
}

// "SECTION KEY VALUE": the integer KyCoreGetProfileInt answers for the section and key.
void Session::ProfileInt(const std::string& args) {
  const auto [section, rest] = SplitWord(args);
  const auto [key, value] = SplitWord(rest);
  if (section.empty() || key.empty() || value.empty())
    throw ScriptError("host profile needs SECTION KEY VALUE");
  const std::u16string s = kywin::Utf8ToUtf16(section), k = kywin::Utf8ToUtf16(key);
  kycore::SetProfileInt(s.c_str(), k.c_str(), ParseInt32(value, "host profile value"));
}

// "LETTER DIR": paths "LETTER:\\..." are read inside DIR (relative to the current folder).
void Session::Drive(const std::string& args) {
  const auto [letter, rest] = SplitWord(args);
  if (letter.size() != 1)
    throw ScriptError("host drive needs a drive letter and a folder");
  const std::string folder = PathArgument(rest, "host drive", "a drive letter and a folder");
  if (!kywin::SetDrive(static_cast<char16_t>(letter[0]), kywin::Utf8ToUtf16(folder)))
    throw ScriptError("'" + letter + "' is no drive letter (A to Z)");
}

// "NAME MAJOR.MINOR[.BUILD[.REVISION]]": the version the core reports for a system library;
// 0 makes it unknown.
void Session::DllVersion(const std::string& args) {
  const auto [name, text] = SplitWord(args);
  if (name.empty() || text.empty())
    throw ScriptError("host dll needs a file name and a version");
  ULONGLONG version = 0;
  if (text != "0") {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t dot; (dot = text.find('.', start)) != std::string::npos; start = dot + 1)
      parts.push_back(text.substr(start, dot - start));
    parts.push_back(text.substr(start));
    if (parts.size() < 2 || parts.size() > 4)
      throw ScriptError("'" + text + "' is no version (MAJOR.MINOR[.BUILD[.REVISION]])");
    for (size_t i = 0; i < 4; ++i) {
      const long long part = i < parts.size() ? ParseInteger(parts[i], "version part") : 0;
      if (part < 0 || part > 65535 || (i < parts.size() && !std::isdigit(static_cast<unsigned char>(parts[i][0]))))
        throw ScriptError("'" + text + "' is no version (parts 0 to 65535)");
      version = (version << 16) | static_cast<ULONGLONG>(part);
    }
  }
  kycore::SetDllVersion(kywin::Utf8ToUtf16(name).c_str(), version);
}

void Session::ModuleAbsent(const std::string& args, bool absent) {
  if (args.empty())
    throw ScriptError("a module name is missing");
  kywin::SetModuleAbsent(kywin::Utf8ToUtf16(args), absent);
}

// ---- Documents ----

void Session::DocNew(const std::string& args) {
  // The title is the rest of the line as it stands, or one quoted text (read as words are: a
  // title that opens with a quote is one).
  if (args.empty() || args.front() != '"') {
    kytyp::NewDocument(kywin::Utf8ToUtf16(args));
    return;
  }
  const std::vector<Token> tokens = Tokens(args);
  kytyp::NewDocument(kywin::Utf8ToUtf16(tokens.size() == 1 && IsText(tokens[0]) ? tokens[0].text : args));
}

void Session::DocOpen(const std::string& args) {
  if (args.empty())
    throw ScriptError("doc-open needs a path");
  bool found = false;
  std::string reason;
  const std::vector<uint8_t> bytes = ReadBinaryFile(args, found, &reason);
  if (!found)
    throw ScriptError("cannot open document '" + args + "': " + reason);
  kytyp::DocumentImage image;
  std::string error;
  std::optional<SaveMark> mark;
  if (!ReadDocumentFile(bytes, image, error, &mark))
    throw ScriptError("cannot open document '" + args + "': " + error);
  // The run folder's settings and database are an earlier run's (one with the same --out) until
  // this run saves its own; what this run saved, it holds already.
  if (!keptSaved_)
    ReadKeptFiles(args, mark ? &*mark : nullptr);
  if (mark && mark->series == saveSeries_)
    KnowSave(*mark);
  std::vector<std::u16string> problems;
  kytyp::SetDocumentPath(kytyp::ImportDocument(image, &problems), kywin::Utf8ToUtf16(DocumentPathName(args)));
  for (const std::u16string& problem : problems)
    out_ << "note: " << kywin::Utf16ToUtf8(problem) << " (kept as stored)\n";
  // The host's event 0: a document was opened.
  kytyp::RaiseHostEvent(0);
}

void Session::ReadKeptFiles(const std::string& path, const SaveMark* documentMark) {
  bool settingsFound = false, databaseFound = false;
  std::optional<SaveMark> settingsMark, databaseMark;
  std::string error;
  const std::string settingsPath = KeptPath(kSettingsFile);
  std::string unread;
  const std::vector<uint8_t> settingsBytes = ReadBinaryFile(settingsPath, settingsFound, &unread);
  // A run-folder file that is there but cannot be read whole (a folder, a fifo, one above the
  // limit) is named, not taken for a missing one.
  if (!settingsFound && std::filesystem::exists(std::filesystem::symlink_status(settingsPath)))
    throw ScriptError("cannot read settings '" + settingsPath + "': " + unread);
  if (settingsFound) {
    std::vector<kytyp::SectionImage> sections;
    if (!ReadSettingsFile(settingsBytes, sections, error, &settingsMark))
      throw ScriptError("cannot read settings '" + settingsPath + "': " + error);
    kytyp::ImportSettings(sections);
  }
  const std::string databasePath = KeptPath(kDatabaseFile);
  const std::vector<uint8_t> databaseBytes = ReadBinaryFile(databasePath, databaseFound, &unread);
  if (!databaseFound && std::filesystem::exists(std::filesystem::symlink_status(databasePath)))
    throw ScriptError("cannot read the database '" + databasePath + "': " + unread);
  if (databaseFound) {
    std::vector<DbNodeImage> nodes;
    DbFolderTree tree;
    if (!ReadDatabaseFile(databaseBytes, nodes, tree, error, &databaseMark) || !InstallDatabase(nodes, error) ||
        !InstallDbFolders(tree, error))
      throw ScriptError("cannot read the database '" + databasePath + "': " + error);
  }
  for (const std::optional<SaveMark>& kept : {settingsMark, databaseMark})
    if (kept)
      KnowSave(*kept);
  // A save replaces the document first, then the settings, then the database, each by a rename
  // of its own: a save killed between them leaves a document of a later save than a file of the
  // run folder. Nothing else tells such a pair from one save, so say what differs. A run-folder
  // file of a later save is the host's settings or database gone on (another document saved
  // since), as a host's are; a run folder with neither file is a new one.
  if (!documentMark || (!settingsFound && !databaseFound))
    return;
  const std::string document = "'" + path + "'";
  const std::string number = std::to_string(documentMark->number);
  std::vector<std::pair<std::string, std::string>> differing; // the file, and how
  const auto check = [&](const std::string& file, bool found, const std::optional<SaveMark>& kept) {
    if (!found)
      differing.emplace_back(file, "is missing and " + document + " is of save " + number +
                                       ", which wrote one: that save did not finish");
    else if (!kept)
      differing.emplace_back(file, "has no save number (written before kyhost numbered its saves) and " + document +
                                       " is of save " + number + ": they are not of one save");
    else if (kept->series != documentMark->series)
      differing.emplace_back(file, "is of save " + std::to_string(kept->number) +
                                       " of another series (another run folder's, or one begun anew) and " + document +
                                       " of save " + number + ": they are not of one save");
    else if (kept->number < documentMark->number)
      differing.emplace_back(file, "is of save " + std::to_string(kept->number) + " and " + document + " of save " +
                                       number +
                                       ": that save did not finish, and the run folder keeps the earlier "
                                       "save's file");
  };
  check(settingsPath, settingsFound, settingsMark);
  check(databasePath, databaseFound, databaseMark);
  if (differing.size() == 2 && differing[0].second == differing[1].second)
    out_ << "note: '" << differing[0].first << "' and '" << differing[1].first << "' "
         << (differing[0].second.rfind("is ", 0) == 0    ? "are " + differing[0].second.substr(3)
             : differing[0].second.rfind("has ", 0) == 0 ? "have " + differing[0].second.substr(4)
                                                         : differing[0].second)
         << '\n';
  else
    for (const auto& [file, how] : differing)
      out_ << "note: '" << file << "' " << how << '\n';
}

void Session::KnowSave(const SaveMark& mark) {
  if (mark.series != saveSeries_) {
    saveSeries_ = mark.series;
    saveNumber_ = 0;
  }
  saveNumber_ = std::max(saveNumber_, mark.number);
}

SaveMark Session::NextSaveMark(const std::optional<SaveMark>& handedOut, bool copied) {
  // Read under the run folder's turn, whatever this run knew: another run may have saved there
  // since, or while this one waited for its turn, and its number is taken. A run that opened
  // nothing saves into the run folder's series all the same: what it saves is the host's state
  // after the earlier saves there. A file that cannot be read counts as none. The lock's number
  // comes first: the files, read after it, go on past it in its series, or name the series
  // the run folder holds now (files put there by hand).
  // A run folder copied from another (its lock names that one) holds the other's series in its
  // files: it begins a series of its own, so that no save here and one there share a number.
  if (copied) {
    saveSeries_ = 0;
    return NewSeries();
  }
  if (handedOut)
    KnowSave(*handedOut);
  bool found = false;
  std::string error;
  std::optional<SaveMark> kept;
  std::vector<kytyp::SectionImage> sections;
  if (const std::vector<uint8_t> bytes = ReadBinaryFile(KeptPath(kSettingsFile), found);
      found && ReadSettingsFile(bytes, sections, error, &kept) && kept)
    KnowSave(*kept);
  std::vector<DbNodeImage> nodes;
  DbFolderTree tree;
  if (const std::vector<uint8_t> bytes = ReadBinaryFile(KeptPath(kDatabaseFile), found);
      found && ReadDatabaseFile(bytes, nodes, tree, error, &kept) && kept)
    KnowSave(*kept);
  if (saveSeries_ == 0 || saveNumber_ == UINT32_MAX)
    return NewSeries();
  return SaveMark{saveSeries_, ++saveNumber_};
}

SaveMark Session::NewSeries() {
  std::random_device random;
  do
    saveSeries_ = static_cast<uint64_t>(random()) << 32 | random();
  while (saveSeries_ == 0);
  saveNumber_ = 1;
  return SaveMark{saveSeries_, saveNumber_};
}

void Session::DocSave(const std::string& args) {
  if (args.empty())
    throw ScriptError("doc-save needs a path");
  const kyrWorkID active = ActiveDocumentOrFail("doc-save");
  // The run folder's own files are saved with the document, the database last: a document saved
  // under one of their names was replaced by it. One saved as the lock would put a file in its
  // place that no run waiting on the lock holds.
  const std::string settingsPath = KeptPath(kSettingsFile), databasePath = KeptPath(kDatabaseFile),
                    lockPath = TurnLockPath(databasePath, settingsPath);
  const std::filesystem::path named = FileNamed(args);
  for (const auto& [own, what] :
       {std::pair{settingsPath, "settings"}, std::pair{databasePath, "database"}, std::pair{lockPath, "lock"}})
    if (named == FileNamed(own))
      throw ScriptError("cannot save the document as '" + args + "': it is the run folder's " + what + " file ('" +
                        own + "'); nothing was written");
  // What the document's path needs is judged before the turn: a fifo there would hold every save
  // into the run folder, and a refusal after a folder was made for it would leave the folder.
  script::SaveTarget target(args);
  // So are the run folder's settings and database, which the save replaces too: a fifo there
  // would hold the turn as well, and a link to a device would take the database and keep nothing.
  const script::SaveTarget settingsTarget(settingsPath), databaseTarget(databasePath);
  kytyp::DocumentImage image;
  std::u16string problem;
  if (!kytyp::ExportDocument(active, image, &problem))
    throw ScriptError("cannot save the document: " + kywin::Utf16ToUtf8(problem));
  RunFolderTurn turn(lockPath);
  // One mark in all three files: a reader tells a document from a run-folder file of another save.
  const SaveMark mark = NextSaveMark(turn.LastHandedOut(), turn.Copied());
  std::vector<uint8_t> documentBytes, settingsBytes, databaseBytes;
  std::string error;
  if (!WriteDocumentFile(image, documentBytes, error, mark))
    throw ScriptError("cannot save the document: " + error);
  if (!WriteSettingsFile(kytyp::ExportSettings(), settingsBytes, error, mark))
    throw ScriptError("cannot save the settings: " + error);
  if (!WriteDatabaseFile(CurrentDatabase(), CurrentDbFolders(), databaseBytes, error, mark))
    throw ScriptError("cannot save the database: " + error);
  // What is saved opens again: a save doc-open would refuse (an assembly whose ids went past
  // their limit in this run, a file above what it reads) would replace the user's file with one
  // no later run opens.
  for (const auto& [path, bytes, what] :
       {std::tuple{&args, &documentBytes, "document"}, std::tuple{&settingsPath, &settingsBytes, "settings"},
        std::tuple{&databasePath, &databaseBytes, "database"}})
    if (const std::string refused = WhyUnopenable(*bytes, what); !refused.empty())
      throw ScriptError(
          "cannot save the document as '" + args + "': doc-open would refuse " +
          (*path == args ? std::string("it") : "the run folder's " + std::string(what) + " file '" + *path + "'") +
          " (" + refused + "); nothing was written");
  turn.HandOut(mark);
  // All three are written, and every check a commit makes short of its rename passed, before any
  // replaces its earlier file: a full disk, a run folder that cannot be written or a file whose
  // owner cannot be kept fails the save with the three earlier files in place.
  target.Make();
  SavedFile document(args, documentBytes);
  SavedFile settings(settingsPath, settingsBytes);
  SavedFile database(databasePath, databaseBytes);
  try {
    document.Ready();
    settings.Ready();
    database.Ready();
  } catch (const ScriptError& e) {
    throw ScriptError(std::string(e.what()) + "; the earlier document, settings and database are kept");
  }
  out_ << document.Commit();
  target.Keep();
  kytyp::SetDocumentPath(active, kywin::Utf8ToUtf16(DocumentPathName(args)));
  try {
    out_ << settings.Commit();
    out_ << database.Commit();
  } catch (const ScriptError& e) {
    // Only the rename itself failed: the document is this save's, and doc-open will say which
    // run-folder file is not.
    throw ScriptError(std::string(e.what()) + "; '" + args + "' is saved (save " + std::to_string(mark.number) +
                      ") and the run folder keeps the earlier save's file");
  }
  keptSaved_ = true;
}

void Session::DocModel(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.empty() || tokens.size() > 2 || (tokens[0].text != "0" && tokens[0].text != "1"))
    throw ScriptError("doc-model needs 0 or 1 and an optional model type");
  const int type = tokens.size() == 2 ? ParseInt32(tokens[1].text, "model type") : 4;
  kytyp::SetDocumentModel(ActiveDocumentOrFail("doc-model"), tokens[0].text == "1", type);
}

void Session::SheetAdd(const std::string& args) {
  // Property names have blanks ("Specification data source sheet"): name and value are two words.
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.empty() || tokens[0].text.empty() || tokens.size() % 2 != 1)
    throw ScriptError("sheet-add needs NAME [PROPERTY VALUE]...");
  std::vector<std::pair<std::u16string, KYRVariant>> properties;
  for (size_t i = 1; i + 1 < tokens.size(); i += 2)
    properties.emplace_back(kywin::Utf8ToUtf16(tokens[i].text), ParseVariant(tokens[i + 1]));
  kytyp::AddSheet(ActiveDocumentOrFail("sheet-add"), kywin::Utf8ToUtf16(tokens[0].text), properties);
}

void Session::SheetFail(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.empty() || tokens.size() > 2 || (tokens[0].text != "add" && tokens[0].text != "resize"))
    throw ScriptError("sheet-fail needs add|resize [N]");
  const int count = tokens.size() == 2 ? ParseInt32(tokens[1].text, "failure count") : 1;
  if (count < 0)
    throw ScriptError("sheet-fail needs a count of 0 or more");
  kytyp::FailCall(tokens[0].text == "add" ? "IKyDocument::addSheet" : "IKySheet::resize", count, E_FAIL);
}

void Session::SheetPrint(const std::string&) {
  for (const kytyp::SheetInfo& sheet : kytyp::Sheets(ActiveDocumentOrFail("sheet-print"))) {
    out_ << "sheet " << Quoted(sheet.name) << (sheet.active ? " (active)" : "");
    if (sheet.width > 0 || sheet.height > 0)
      out_ << " size " << script::NumberText(sheet.width) << " x " << script::NumberText(sheet.height);
    if (!sheet.objects.empty())
      out_ << " objects " << sheet.objects.size();
    out_ << '\n';
    for (const auto& [name, value] : sheet.properties)
      out_ << "  " << kywin::Utf16ToUtf8(name) << ": " << kywin::Utf16ToUtf8(kytyp::ArgVariant(value)) << '\n';
  }
}

namespace {

// A node id of the host database in hexadecimal digits.
ULONGLONG ParseNodeId(const std::string& text) {
  if (text.empty() || text.size() > 16 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw ScriptError("'" + text + "' is no node id (up to 16 hexadecimal digits)");
  return std::stoull(text, nullptr, 16);
}

} // namespace

// The host's drafting standards from an XML file (UTF-8).
void Session::Standards(const std::string& path) {
  if (path.empty())
    throw ScriptError("host standards needs a file");
  std::u16string xml;
  {
    std::string bytes, reason;
    if (!kywin::ReadWholeFile(path, kMaxReadBytes, bytes, reason))
      throw ScriptError("cannot open drafting standards '" + path + "': " + reason);
    xml = kywin::Utf8ToUtf16(bytes); // the bytes go before the standards are read: the least memory at once
  }
  std::string error;
  if (!kytyp::SetDraftingStandards(xml, &error))
    throw ScriptError("cannot take drafting standards '" + path + "': " + error);
}

void Session::Paste(const std::string& args) {
  std::vector<Token> tokens = Tokens(args);
  ActiveDocumentOrFail("paste");
  kyrWorkID from;
  if (tokens.size() >= 2 && tokens[tokens.size() - 2].text == "from" && !IsText(tokens[tokens.size() - 2])) {
    const Token& named = tokens.back();
    if (!named.text.empty() && named.text[0] == '{' && !IsText(named)) {
      from = kyrWorkID(ParseGuid(named.text, "document id"));
    } else {
      const std::u16string title = kywin::Utf8ToUtf16(named.text);
      for (const kyrWorkID& id : kytyp::Documents()) {
        kytyp::DocumentImage image;
        if (kytyp::ExportDocument(id, image) && image.title == title) {
          from = id;
          break;
        }
      }
    }
    if (kyrIsNullWorkID(from))
      throw ScriptError("no open document '" + named.text + "'");
    tokens.resize(tokens.size() - 2);
  }
  if (tokens.empty())
    throw ScriptError("paste needs ID... [from DOC]");
  std::vector<kyrWorkID> ids;
  for (const Token& token : tokens)
    ids.emplace_back(ParseGuid(token.text, "object id"));
  const std::vector<kyrWorkID> pasted = kytyp::PasteObjects(ids, from);
  out_ << "paste:";
  for (const kyrWorkID& id : pasted)
    out_ << ' ' << kywin::Utf16ToUtf8(kytyp::ArgGuid(id.id));
  out_ << '\n';
}

void Session::DocRelate(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 2)
    throw ScriptError("doc-relate needs ID|TITLE KIND");
  const kyrWorkID active = ActiveDocumentOrFail("doc-relate");
  std::optional<kyrWorkID> related;
  if (!tokens[0].text.empty() && tokens[0].text[0] == '{' && !IsText(tokens[0])) {
    related = kyrWorkID(ParseGuid(tokens[0].text, "document id"));
  } else {
    const std::u16string title = kywin::Utf8ToUtf16(tokens[0].text);
    for (const kyrWorkID& id : kytyp::Documents()) {
      kytyp::DocumentImage image;
      if (kytyp::ExportDocument(id, image) && image.title == title) {
        related = id;
        break;
      }
    }
    if (!related)
      throw ScriptError("no open document '" + tokens[0].text + "'");
  }
  kytyp::RelateDocument(active, *related, ParseInt32(tokens[1].text, "relation kind"));
}

void Session::DbRecord(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 5)
    throw ScriptError("db-record needs NODE NAME TYPE STANDARD TEXT");
  kytyp::DbRecordImage record;
  record.name = kywin::Utf8ToUtf16(tokens[1].text);
  record.typeName = kywin::Utf8ToUtf16(tokens[2].text);
  record.standard = ParseInt32(tokens[3].text, "drafting standard");
  record.text = kywin::Utf8ToUtf16(tokens[4].text);
  kytyp::AddDbRecord(ParseNodeId(tokens[0].text), record);
}

namespace {

std::string CellText(const kytyp::DbCell& cell) {
  if (cell.isText)
    return Quoted(cell.text);
  return script::NumberText(cell.number);
}

void PrintTable(std::ostream& out, const kytyp::DbTableImage& table) {
  out << "table " << kywin::Utf16ToUtf8(kytyp::ArgHex(table.id)) << " " << Quoted(table.name) << ": " << table.columns
      << " columns, " << table.rows.size() << " rows\n";
  for (size_t r = 0; r < table.rows.size(); ++r) {
    out << "  row " << r << ":";
    for (const kytyp::DbCell& cell : table.rows[r])
      out << ' ' << CellText(cell);
    out << '\n';
  }
}

} // namespace

void Session::DbPrint(const std::string& args) {
  if (args.empty()) {
    const std::vector<kytyp::DbTableImage> tables = kytyp::DbTables();
    if (tables.empty())
      out_ << "no tables\n";
    for (const kytyp::DbTableImage& table : tables)
      PrintTable(out_, table);
    return;
  }
  const ULONGLONG node = ParseNodeId(args);
  const auto records = kytyp::DbRecords(node);
  const auto table = kytyp::DbTable(node);
  if (!records && !table)
    throw ScriptError("the host database has no styles object or table " + args);
  if (records) {
    out_ << "db " << kywin::Utf16ToUtf8(kytyp::ArgHex(node)) << ": " << records->size() << " records\n";
    for (const kytyp::DbRecordImage& record : *records)
      out_ << "  record " << Quoted(record.name) << " type " << Quoted(record.typeName) << " standard "
           << kywin::Utf16ToUtf8(kytyp::ArgHex(static_cast<unsigned>(record.standard))) << ": " << Quoted(record.text)
           << '\n';
  }
  if (table)
    PrintTable(out_, *table);
}

void Session::DbTable(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 2)
    throw ScriptError("db-table needs NODE COLUMNS");
  const ULONGLONG node = ParseNodeId(tokens[0].text);
  const int columns = ParseInt32(tokens[1].text, "column count");
  if (kytyp::DbTable(node))
    throw ScriptError("node " + tokens[0].text + " has a table already");
  if (!kytyp::AddDbTable(node, columns))
    throw ScriptError("a table has 1 to 1000 columns, not " + tokens[1].text);
}

void Session::DbColumns(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() < 2)
    throw ScriptError("db-columns needs NODE NAME...");
  const ULONGLONG node = ParseNodeId(tokens[0].text);
  const std::optional<int> columns = kytyp::DbTableColumns(node);
  if (!columns)
    throw ScriptError("node " + tokens[0].text + " has no table");
  std::vector<std::u16string> names;
  for (size_t i = 1; i < tokens.size(); ++i)
    names.push_back(kywin::Utf8ToUtf16(tokens[i].text));
  if (!kytyp::SetDbTableColumns(node, names))
    throw ScriptError("node " + tokens[0].text + "'s table has " + std::to_string(*columns) + " columns, not " +
                      std::to_string(names.size()));
}

void Session::DbRow(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.empty())
    throw ScriptError("db-row needs NODE VALUE...");
  const ULONGLONG node = ParseNodeId(tokens[0].text);
  // The count alone: a copy of the table for each row made every row cost as much as the table.
  const std::optional<int> columns = kytyp::DbTableColumns(node);
  if (!columns)
    throw ScriptError("node " + tokens[0].text + " has no table");
  if (tokens.size() - 1 != static_cast<size_t>(*columns))
    throw ScriptError("db-row needs " + std::to_string(*columns) + " values, one per column, not " +
                      std::to_string(tokens.size() - 1));
  std::vector<kytyp::DbCell> row;
  for (size_t k = 1; k < tokens.size(); ++k) {
    kytyp::DbCell cell;
    if (IsText(tokens[k])) {
      cell.isText = true;
      cell.text = kywin::Utf8ToUtf16(tokens[k].text);
    } else {
      cell.number = ParseNumber(tokens[k].text, "cell " + std::to_string(k));
    }
    row.push_back(std::move(cell));
  }
  kytyp::AddDbTableRow(node, row);
}

// The material list as the gear dialogs open it: a manager of the plug-in's class through the
// object manager, opened on the gear-steel table, its list over the main window.
void Session::Materials(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() > 1)
    throw ScriptError("materials takes at most a ROW");
  int row = tokens.empty() ? -1 : ParseInt32(tokens[0].text, "row");
  if (!gpKyObjManager)
    throw ScriptError("the host has no object manager");
  MComQIPtr<IKyObject, &IID_IKyObject> object;
  gpKyObjManager->createObject(object, CLSID_KyGearMaterialManager, 0);
  MComQIPtr<IKyGearMaterialManager, &IID_IKyGearMaterialManager> manager;
  manager = static_cast<IKyObject*>(object);
  if (!manager)
    throw ScriptError("no material manager: the gear plug-in is not loaded");
  const HRESULT opened = manager->open();
  if (FAILED(opened)) {
    out_ << "materials: open " << kywin::Utf16ToUtf8(kytyp::ArgHex(static_cast<unsigned>(opened))) << '\n';
    NoteMissingSteelTable(false);
    return;
  }
  const HRESULT hr = manager->showMaterialsDialog(&row, kytyp::HostMainWindow());
  out_ << "materials: result " << kywin::Utf16ToUtf8(kytyp::ArgHex(static_cast<unsigned>(hr))) << ", row " << row
       << '\n';
  for (const kytyp::DbTableImage& table : kytyp::DbTables())
    PrintTable(out_, table);
}

namespace {

// The gear plug-in's strings: the node of its steel table, and its box for a table it cannot open.
constexpr UINT kSteelTableNodeString = 45648;
constexpr UINT kNoMaterialDatabaseString = 45747;

std::u16string ModuleString(HMODULE module, UINT id) {
  WCHAR text[512] = {};
  const int length = LoadStringW(module, id, text, 512);
  return std::u16string(reinterpret_cast<const char16_t*>(text), length > 0 ? static_cast<size_t>(length) : 0);
}

} // namespace

void Session::NoteMissingSteelTable(bool afterRun) {
  // Called where the plug-in could not open its table: the list's open failed, or a run showed
  // the plug-in's box for it (bevel-geometry's dialogs need no steels, and may show other boxes).
  // The open finds a table as soon as a session makes one, so it fails only where there is none.
  const HMODULE gear = PluginModule(u"cogwise");
  if (!gear)
    return;
  if (afterRun) {
    const std::u16string box = ModuleString(gear, kNoMaterialDatabaseString);
    const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
    if (std::none_of(boxes.begin(), boxes.end(), [&](const kywin::MessageBoxCall& shown) { return shown.text == box; }))
      return;
  }
  const std::string node = kywin::Utf16ToUtf8(ModuleString(gear, kSteelTableNodeString));
  kytyp::AddHostMessage(kytyp::HostMessage{
      "note", 0,
      kywin::Utf8ToUtf16("the host database holds no steel table, where the gear plug-in finds its steels (node " +
                         node + "): db-table " + node + " 18 and a db-row for each steel make one (docs/kyhost.md, " +
                         "The steel table)")});
}

void Session::DbFail(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() < 2 || tokens.size() > 3)
    throw ScriptError("db-fail needs NODE insert|delete|write [N]");
  const ULONGLONG node = ParseNodeId(tokens[0].text);
  kytyp::DbTableOp op;
  if (tokens[1].text == "insert")
    op = kytyp::DbTableOp::Insert;
  else if (tokens[1].text == "delete")
    op = kytyp::DbTableOp::Delete;
  else if (tokens[1].text == "write")
    op = kytyp::DbTableOp::Write;
  else
    throw ScriptError("db-fail takes insert, delete or write, not '" + tokens[1].text + "'");
  const int count = tokens.size() == 3 ? ParseInt32(tokens[2].text, "failure count") : 1;
  if (count < 0)
    throw ScriptError("db-fail needs a count of 0 or more");
  if (!kytyp::FailDbTable(node, op, count))
    throw ScriptError("node " + tokens[0].text + " has no table");
}

void Session::DocClose(const std::string&) {
  const kyrWorkID id = ActiveDocumentOrFail("doc-close");
  KeepSpecifications(id);
  // The sinks hear of the document's erasure while it is still there.
  IKyDocument* document = nullptr;
  if (gpKyDocManager && gpKyDocManager->getDocumentById(id, &document) == S_OK && document)
    kytyp::RaiseObjectErased(document);
  if (document)
    document->Release();
  ReleaseSpcOf(id);
  kytyp::CloseDocument(id);
}

namespace {

// A document parameter as the values are written (TYPE:TEXT), its numbers as kyhost prints them.
std::string ParamValueText(const KYRVariant& value) {
  if (value.GetType() == KYRVT_DOUBLE)
    return "double:" + script::NumberText(value.GetDouble());
  if (value.GetType() == KYRVT_DOUBLE_ARRAY) {
    std::string text = "doubles:";
    const double* numbers = value.GetDoubleArray();
    for (int i = 0; i < value.GetCount(); ++i)
      text += (i ? ";" : "") + script::NumberText(numbers[i]);
    return text;
  }
  return kywin::Utf16ToUtf8(kytyp::ArgVariant(value));
}

} // namespace

void Session::DocPrint(const std::string&) {
  const kyrWorkID active = ActiveDocumentOrFail("doc-print");
  kytyp::DocumentImage image;
  std::u16string problem;
  if (!kytyp::ExportDocument(active, image, &problem))
    throw ScriptError("cannot read the document: " + kywin::Utf16ToUtf8(problem));
  out_ << "document " << Quoted(image.title) << '\n';
  for (const kytyp::EntityImage& entity : image.entities) {
    out_ << "  object " << kywin::Utf16ToUtf8(kytyp::ArgGuid(entity.id.id)) << " class "
         << kywin::Utf16ToUtf8(kytyp::ArgGuid(entity.classId)) << " state "
         << kywin::Utf16ToUtf8(kytyp::ArgHex(entity.state));
    if (entity.kind == kytyp::EntityImage::HostObject) {
      out_ << ", host object\n";
      for (const kytyp::ParamImage& p : entity.params) {
        EntityParam param;
        param.m_nType = p.type;
        param.m_point.set(p.point[0], p.point[1], p.point[2]);
        param.m_vector.set(p.vector[0], p.vector[1], p.vector[2]);
        param.m_dValue = p.number;
        param.m_strText = p.text.c_str();
        out_ << "    " << kywin::Utf16ToUtf8(p.name) << ": " << ArgumentText(param) << '\n';
      }
      for (const kyrWorkID& id : entity.connections)
        out_ << "    connected to " << kywin::Utf16ToUtf8(kytyp::ArgGuid(id.id)) << '\n';
      if (!entity.extData.empty())
        out_ << "    extended data " << HexText(entity.extData) << '\n';
    } else if (entity.kind == kytyp::EntityImage::Analysis) {
      out_ << ", analysis at " << script::NumberText(entity.analysisPoint[0]) << ','
           << script::NumberText(entity.analysisPoint[1]) << ',' << script::NumberText(entity.analysisPoint[2]) << ", "
           << entity.stream.size() << " bytes\n";
    } else {
      out_ << ", plug-in object, " << entity.stream.size() << " bytes\n";
    }
  }
  for (const auto& [name, data] : image.namedData)
    out_ << "  data " << Quoted(name) << ", " << data.size() << " bytes\n";
  for (const auto& [id, value] : image.params)
    out_ << "  param " << id << " = " << ParamValueText(value) << '\n';
  if (image.isModel)
    out_ << "  model, type " << image.modelType << '\n';
  for (const auto& [id, kind] : image.related)
    out_ << "  related " << kywin::Utf16ToUtf8(kytyp::ArgGuid(id.id)) << " kind " << kind << '\n';
  for (const kytyp::SheetInfo& sheet : image.sheets)
    out_ << "  sheet " << Quoted(sheet.name) << (sheet.active ? " (active)" : "") << ", " << sheet.properties.size()
         << " properties\n";
}

void Session::DocParam(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 2)
    throw ScriptError("doc-param needs ID VALUE");
  const kyrWorkID active = ActiveDocumentOrFail("doc-param");
  kytyp::SetDocumentParam(active, ParseInt32(tokens[0].text, "parameter id"), ParseVariant(tokens[1]));
}

void Session::DocProp(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 2 || tokens[0].text.empty())
    throw ScriptError("doc-prop needs NAME VALUE");
  kytyp::SetNamedParam(ActiveDocumentOrFail("doc-prop"), kywin::Utf8ToUtf16(tokens[0].text), ParseVariant(tokens[1]));
}

// "ID NAME [prev=ID] [standard=N] [fields=A,B] [view=CLASS] [PROPERTY[:CAPTION]=VALUE]...": a
// format right behind format prev in the sheet chain, or after the last; its view object is made
// from the registered class CLASS.
void Session::FormatArea(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 6)
    throw ScriptError("format-area needs FID N X1 Y1 X2 Y2");
  const kyrWorkID active = ActiveDocumentOrFail("format-area");
  const kyrWorkID format(ParseGuid(tokens[0].text, "format id"));
  const int n = ParseInt32(tokens[1].text, "area number");
  std::array<double, 4> area{};
  for (size_t i = 0; i < 4; ++i) {
    char* end = nullptr;
    const std::string& word = tokens[i + 2].text;
    area[i] = std::strtod(word.c_str(), &end);
    if (word.empty() || *end != '\0' || !std::isfinite(area[i]))
      throw ScriptError("'" + word + "' is no number");
  }
  if (!kytyp::SetFormatTableArea(active, format, n, area))
    throw ScriptError("format-area: the active document has no format " + tokens[0].text);
}

void Session::FormatAdd(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() < 2 || tokens[1].text.empty())
    throw ScriptError("format-add needs ID NAME");
  const kyrWorkID active = ActiveDocumentOrFail("format-add");
  kytyp::FormatInfo format;
  format.id = kyrWorkID(ParseGuid(tokens[0].text, "format id"));
  format.name = kywin::Utf8ToUtf16(tokens[1].text);
  for (const kytyp::FormatInfo& existing : kytyp::Formats(active))
    if (existing.id == format.id)
      throw ScriptError("the document has a format " + tokens[0].text + " already");
  kyrWorkID prev;
  for (size_t i = 2; i < tokens.size(); ++i) {
    Token token = tokens[i];
    const size_t equals = token.text.find('=');
    if (equals == std::string::npos || equals == 0 || (token.quoted && token.quoteAt <= equals))
      throw ScriptError("a format property needs NAME=VALUE, not '" + tokens[i].text + "'");
    const std::string key = token.text.substr(0, equals);
    token.text = token.text.substr(equals + 1);
    if (token.quoted)
      token.quoteAt -= equals + 1;
    if (key == "prev") {
      prev = kyrWorkID(ParseGuid(token.text, "format id"));
      bool known = false;
      for (const kytyp::FormatInfo& existing : kytyp::Formats(active))
        known = known || existing.id == prev;
      if (!known)
        throw ScriptError("the document has no format " + token.text);
    } else if (key == "standard") {
      format.standard = ParseInt32(token.text, "format standard");
    } else if (key == "view") {
      format.viewClass = ParseGuid(token.text, "view class id");
    } else if (key == "rect") {
      double v[4];
      size_t start = 0;
      for (int k = 0; k < 4; ++k) {
        const size_t comma = token.text.find(',', start);
        if ((k < 3) != (comma != std::string::npos))
          throw ScriptError("format rect needs X0,Y0,X1,Y1, not '" + token.text + "'");
        v[k] = ParseNumber(token.text.substr(start, k < 3 ? comma - start : std::string::npos), "format rect");
        start = comma + 1;
      }
      if (!(v[2] > v[0] && v[3] > v[1]))
        throw ScriptError("format rect needs X0 < X1 and Y0 < Y1");
      std::copy(v, v + 4, format.rect);
    } else if (key == "zones") {
      const size_t x = token.text.find('x');
      if (x == std::string::npos)
        throw ScriptError("format zones needs CxR, not '" + token.text + "'");
      format.zoneColumns = ParseInt32(token.text.substr(0, x), "zone columns");
      format.zoneRows = ParseInt32(token.text.substr(x + 1), "zone rows");
      if (format.zoneColumns < 1 || format.zoneRows < 1 || format.zoneRows > 26)
        throw ScriptError("format zones needs 1 or more columns and 1 to 26 rows");
    } else if (key == "fields") {
      size_t start = 0;
      for (size_t comma; (comma = token.text.find(',', start)) != std::string::npos; start = comma + 1)
        format.fields.push_back(kywin::Utf8ToUtf16(token.text.substr(start, comma - start)));
      format.fields.push_back(kywin::Utf8ToUtf16(token.text.substr(start)));
    } else {
      const size_t colon = key.find(':');
      kytyp::FormatInfo::Property property;
      property.name = kywin::Utf8ToUtf16(key.substr(0, colon));
      if (colon != std::string::npos)
        property.caption = kywin::Utf8ToUtf16(key.substr(colon + 1));
      property.value = ParseVariant(token);
      format.properties.push_back(std::move(property));
    }
  }
  kytyp::AddFormat(active, format, prev);
}

void Session::FormatPrint(const std::string&) {
  for (const kytyp::FormatInfo& format : kytyp::Formats(ActiveDocumentOrFail("format-print"))) {
    out_ << "format " << Quoted(format.name) << " standard " << format.standard << '\n';
    std::string fields;
    for (const std::u16string& field : format.fields)
      fields += (fields.empty() ? "" : ",") + kywin::Utf16ToUtf8(field);
    if (!fields.empty())
      out_ << "  fields " << fields << '\n';
    for (const kytyp::FormatInfo::Property& property : format.properties)
      out_ << "  " << kywin::Utf16ToUtf8(property.name)
           << (property.caption.empty() ? "" : " (" + kywin::Utf16ToUtf8(property.caption) + ")") << ": "
           << kywin::Utf16ToUtf8(kytyp::ArgVariant(property.value)) << '\n';
  }
}

void Session::DataSet(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 2)
    throw ScriptError("data-set needs NAME HEX");
  const kyrWorkID active = ActiveDocumentOrFail("data-set");
  if (tokens[0].text.empty())
    throw ScriptError("named data needs a name");
  kytyp::SetNamedData(active, kywin::Utf8ToUtf16(tokens[0].text), ParseHex(tokens[1].text));
}

void Session::DataPrint(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 1)
    throw ScriptError("data-print needs NAME");
  const kyrWorkID active = ActiveDocumentOrFail("data-print");
  const std::optional<std::vector<BYTE>> data = kytyp::NamedData(active, kywin::Utf8ToUtf16(tokens[0].text));
  if (!data)
    throw ScriptError("the document has no data " + Quoted(kywin::Utf8ToUtf16(tokens[0].text)));
  out_ << "data " << Quoted(kywin::Utf8ToUtf16(tokens[0].text)) << ": " << HexText(*data) << '\n';
}

namespace {

// NAME=VALUE tokens from first on as parameters (a value as for run, which may be a quoted
// text: Name="a text").
std::vector<kytyp::ParamImage> ParamImages(const std::vector<Token>& tokens, size_t first) {
  std::vector<kytyp::ParamImage> params;
  for (size_t i = first; i < tokens.size(); ++i) {
    Token token = tokens[i];
    const size_t equals = token.text.find('=');
    if (equals == std::string::npos || equals == 0 || (token.quoted && token.quoteAt <= equals))
      throw ScriptError("a parameter needs NAME=VALUE, not '" + tokens[i].text + "'");
    const std::string name = token.text.substr(0, equals);
    token.text = token.text.substr(equals + 1);
    if (token.quoted)
      token.quoteAt -= equals + 1;
    const EntityParam param = ParseArgument(token);
    kytyp::ParamImage image;
    image.name = kywin::Utf8ToUtf16(name);
    image.type = param.m_nType;
    image.point[0] = param.m_point.x, image.point[1] = param.m_point.y, image.point[2] = param.m_point.z;
    image.vector[0] = param.m_vector.x, image.vector[1] = param.m_vector.y, image.vector[2] = param.m_vector.z;
    image.number = param.m_dValue;
    image.text = std::u16string(param.m_strText);
    params.push_back(std::move(image));
  }
  return params;
}

} // namespace

namespace {

// The token's value after its first `length` characters (a prefix such as "name=").
Token ValueAfter(const Token& token, size_t length) {
  Token value = token;
  value.text = token.text.substr(length);
  if (value.quoted) {
    if (token.quoteAt < length)
      throw ScriptError("'" + token.text + "' is no option");
    value.quoteAt -= length;
  }
  return value;
}

// The part options of object-add (name=, dbid=, set=, flags=A,B, prop:NAME=VALUE) taken out of
// the tokens into part; true when there was one.
bool TakePartOptions(std::vector<Token>& tokens, kytyp::PartImage& part) {
  bool any = false;
  for (auto it = tokens.begin() + 2; it != tokens.end();) {
    const std::string& text = it->text;
    if (text.rfind("name=", 0) == 0) {
      part.partName = kywin::Utf8ToUtf16(ValueAfter(*it, 5).text);
    } else if (text.rfind("dbid=", 0) == 0) {
      part.dbId = ParseNodeId(ValueAfter(*it, 5).text);
    } else if (text.rfind("set=", 0) == 0) {
      part.setIndex = ParseInt32(ValueAfter(*it, 4).text, "parameter-set index");
    } else if (text.rfind("flags=", 0) == 0) {
      const std::string words = ValueAfter(*it, 6).text;
      const size_t comma = words.find(',');
      if (comma == std::string::npos)
        throw ScriptError("flags needs two words A,B, not '" + words + "'");
      part.flagWords[0] = ParseWord(words.substr(0, comma), "first flag word");
      part.flagWords[1] = ParseWord(words.substr(comma + 1), "second flag word");
    } else if (text.rfind("prop:", 0) == 0) {
      const size_t equals = text.find('=');
      if (equals == std::string::npos || equals == 5 || (it->quoted && it->quoteAt <= equals))
        throw ScriptError("a property needs prop:NAME=VALUE, not '" + text + "'");
      const std::u16string name = kywin::Utf8ToUtf16(text.substr(5, equals - 5));
      const KYRVariant value = ParseVariant(ValueAfter(*it, equals + 1));
      auto existing = std::find_if(part.properties.begin(), part.properties.end(),
                                   [&](const std::pair<std::u16string, KYRVariant>& p) { return p.first == name; });
      if (existing != part.properties.end())
        existing->second = value;
      else
        part.properties.emplace_back(name, value);
    } else {
      ++it;
      continue;
    }
    any = true;
    it = tokens.erase(it);
  }
  return any;
}

} // namespace

void Session::ObjectAdd(const std::string& args) {
  std::vector<Token> tokens = Tokens(args);
  if (tokens.size() < 2)
    throw ScriptError("object-add needs ID CLASS");
  ActiveDocumentOrFail("object-add");
  const kyrWorkID id(ParseGuid(tokens[0].text, "object id"));
  const GUID classId = ParseGuid(tokens[1].text, "class id");
  kytyp::PartImage part;
  const bool partOptions = TakePartOptions(tokens, part);
  if (partOptions && classId != CLSID_KyPartObject)
    throw ScriptError("name=, dbid=, set=, flags= and prop: are for part objects only");
  const std::vector<kytyp::ParamImage> params = ParamImages(tokens, 2);
  if (kyrIsNullWorkID(kytyp::AddHostObject(id, classId, params)))
    throw ScriptError("the document has an object " + tokens[0].text + " already");
  kytyp::RaiseObjectAppended(id);
  if (partOptions)
    kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) {
      kytyp::PartImage edited = image.part.value_or(kytyp::PartImage());
      edited.partName = part.partName;
      edited.dbId = part.dbId;
      edited.setIndex = part.setIndex;
      edited.flagWords[0] = part.flagWords[0];
      edited.flagWords[1] = part.flagWords[1];
      edited.properties = part.properties;
      image.part = edited;
    });
}

void Session::ObjectParam(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() < 2)
    throw ScriptError("object-param needs ID N=V...");
  ActiveDocumentOrFail("object-param");
  const kyrWorkID id(ParseGuid(tokens[0].text, "object id"));
  const std::vector<kytyp::ParamImage> params = ParamImages(tokens, 1);
  const bool edited = kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) {
    for (const kytyp::ParamImage& param : params) {
      // The last of that name is the one readers find, so that is the one replaced.
      auto it = std::find_if(image.params.rbegin(), image.params.rend(),
                             [&](const kytyp::ParamImage& held) { return held.name == param.name; });
      if (it != image.params.rend())
        *it = param;
      else
        image.params.push_back(param);
    }
  });
  if (!edited)
    throw ScriptError("the document has no host object " + tokens[0].text);
}

void Session::BrowserNode(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() < 2)
    throw ScriptError("browser-node needs NAME NODE");
  if (tokens[0].text.empty())
    throw ScriptError("a browser node needs a name");
  const ULONGLONG node = ParseNodeId(tokens[1].text);
  kytyp::AddBrowserNode(kywin::Utf8ToUtf16(tokens[0].text), kytyp::DbIdFromBits(node), ParamImages(tokens, 2));
}

void Session::DbParam(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.empty())
    throw ScriptError(std::string("db-param needs ") + kDbParamUsage);
  const ULONGLONG id = DbParamElement(tokens[0].text);
  kyhost::DbParam(id, ParamImages(tokens, 1));
}

void Session::ObjectName(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 1)
    throw ScriptError("object-name needs ID");
  ActiveDocumentOrFail("object-name");
  const kyrWorkID id(ParseGuid(tokens[0].text, "object id"));
  IKyObject* object = nullptr;
  if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(&object, id)) || !object)
    throw ScriptError("the document has no object " + tokens[0].text);
  IKyHostRecord* record = nullptr;
  KyrStringW name;
  const HRESULT found = kyGetHostRecord(object, &record);
  if (SUCCEEDED(found) && record) {
    record->getName(&name);
    record->Release();
  }
  object->Release();
  out_ << "object-name: \"" << kywin::Utf16ToUtf8(static_cast<const WCHAR*>(name)) << "\"\n";
}

void Session::TableTemplate(const std::string& args) {
  // A bare `file` after the node reads a template file, whose path is the rest of the line, as
  // the actions of paths read theirs; none is refused, not taken for a template of one cell
  // "file" (a quoted "file" is that).
  const auto [node, afterNode] = SplitWord(args);
  const auto [form, path] = SplitWord(afterNode);
  if (form == "file") {
    const std::string file = PathArgument(path, "table-template", "NODE file PATH");
    std::string error;
    if (!kytyp::LoadTableTemplateFile(ParseNodeId(node), file, &error))
      throw ScriptError("table-template: " + error);
    return;
  }
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 2)
    throw ScriptError("table-template needs NODE \"CELLS\" or NODE file PATH");
  kytyp::SetTableTemplate(ParseNodeId(tokens[0].text), kywin::Utf8ToUtf16(tokens[1].text));
}

void Session::TablePrint(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.empty() || tokens[0].text != "print" || tokens.size() > 2)
    throw ScriptError("table needs print [N|all]");
  const bool all = tokens.size() == 1 || tokens[1].text == "all";
  const bool byId = !all && !tokens[1].text.empty() && tokens[1].text[0] == '{';
  const kyrWorkID wantedId = byId ? kyrWorkID(ParseGuid(tokens[1].text, "table id")) : kyrWorkID();
  const int wanted = all || byId ? 0 : ParseInt32(tokens[1].text, "table number");
  ActiveDocumentOrFail("table print");
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KyTable);
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  int number = 0;
  int shown = 0;
  for (int i = 0; i < ids.GetSize(); ++i) {
    IKyObject* object = nullptr;
    gpKyObjManager->getObject(&object, ids[i]);
    kytyp::TableImage image;
    const bool isTable = object && kytyp::GetTableImage(object, &image);
    if (object)
      object->Release();
    if (!isTable)
      continue;
    ++number;
    if (byId ? !(ids[i].id == wantedId.id) : (!all && number != wanted))
      continue;
    ++shown;
    out_ << "table " << number << '\n'
         << kytyp::DumpTable(image) << "  id " << kywin::Utf16ToUtf8(kytyp::ArgGuid(ids[i].id)) << '\n';
  }
  if (shown == 0)
    out_ << "table: none\n";
}

// ---- Settings and parameters ----

namespace {

// Puts one value into its section (made when missing), replacing a value of its name.
void StoreSetting(const std::u16string& sectionName, const kytyp::SettingImage& setting) {
  const std::u16string& name = setting.name;
  std::vector<kytyp::SectionImage> sections = kytyp::ExportSettings();
  auto section = std::find_if(sections.begin(), sections.end(),
                              [&](const kytyp::SectionImage& s) { return s.name == sectionName; });
  if (section == sections.end())
    section = sections.insert(sections.end(), kytyp::SectionImage{sectionName, {}});
  auto existing = std::find_if(section->values.begin(), section->values.end(),
                               [&](const kytyp::SettingImage& v) { return v.name == name; });
  if (existing != section->values.end())
    *existing = setting;
  else
    section->values.push_back(setting);
  kytyp::ImportSettings(sections);
}

} // namespace

void Session::Setting(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 3)
    throw ScriptError("setting needs SECTION NAME VALUE");
  const KYRVariant value = ParseVariant(tokens[2]);
  const std::u16string sectionName = kywin::Utf8ToUtf16(tokens[0].text);
  const std::u16string name = kywin::Utf8ToUtf16(tokens[1].text);
  if (sectionName.empty() || name.empty())
    throw ScriptError("a setting needs a section and a name");
  kytyp::SettingImage setting{name, false, 0, {}, false, {}};
  if (value.GetType() == KYRVT_INT) {
    setting.isInt = true;
    setting.intValue = value.GetInt();
  } else if (value.GetType() == KYRVT_STRING) {
    setting.text = std::u16string(value.ToString());
  } else {
    throw ScriptError("a setting is an integer or a text");
  }
  StoreSetting(sectionName, setting);
}

void Session::SettingList(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() < 2)
    throw ScriptError("setting-list needs SECTION NAME [TEXT...]");
  const std::u16string sectionName = kywin::Utf8ToUtf16(tokens[0].text);
  const std::u16string name = kywin::Utf8ToUtf16(tokens[1].text);
  if (sectionName.empty() || name.empty())
    throw ScriptError("a setting needs a section and a name");
  kytyp::SettingImage setting{name, false, 0, {}, true, {}};
  for (size_t i = 2; i < tokens.size(); ++i)
    setting.list.push_back(kywin::Utf8ToUtf16(tokens[i].text));
  StoreSetting(sectionName, setting);
}

void Session::SettingsPrint(const std::string&) {
  for (const kytyp::SectionImage& section : kytyp::ExportSettings()) {
    out_ << "section " << Quoted(section.name) << '\n';
    for (const kytyp::SettingImage& value : section.values) {
      out_ << "  " << kywin::Utf16ToUtf8(value.name) << " = ";
      if (value.isInt) {
        out_ << value.intValue << '\n';
      } else if (value.isList) {
        // A list shows as its entries in order, each on its own line.
        out_ << "list of " << value.list.size() << '\n';
        for (const std::u16string& entry : value.list)
          out_ << "    " << Quoted(entry) << '\n';
      } else {
        out_ << Quoted(value.text) << '\n';
      }
    }
  }
}

void Session::ProfilePrint(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 2 || tokens[0].text.empty() || tokens[1].text.empty())
    throw ScriptError("profile-print needs SECTION KEY");
  const std::u16string section = kywin::Utf8ToUtf16(tokens[0].text);
  const std::u16string key = kywin::Utf8ToUtf16(tokens[1].text);
  std::vector<std::u16string> entries;
  for (int i = 0;; ++i) {
    KyrStringW value;
    if (!gpKyContext || FAILED(gpKyContext->readProfileValue(section.c_str(), key.c_str(), i, &value)))
      break;
    entries.emplace_back(static_cast<const WCHAR*>(value));
  }
  out_ << "profile " << Quoted(section) << ' ' << Quoted(key) << ": " << entries.size() << '\n';
  for (const std::u16string& entry : entries)
    out_ << "  " << Quoted(entry) << '\n';
}

// "N PATH": the host answers PATH for folder id N.
void Session::Folder(const std::string& args) {
  const auto [id, rest] = SplitWord(args);
  const std::string path = PathArgument(rest, "host folder", "an id and a path");
  kytyp::SetFolderPath(ParseInt32(id, "folder id"), kywin::Utf8ToUtf16(path));
}

void Session::Param(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.size() != 2)
    throw ScriptError("param needs ID VALUE");
  const int id = ParseInt32(tokens[0].text, "parameter id");
  const HRESULT hr = kytyp::SetHostParam(id, ParseVariant(tokens[1]));
  if (FAILED(hr))
    out_ << "param " << id << " refused: " << HexCode(hr) << '\n';
}

void Session::ParamEdit(const std::string& args) {
  const int id = ParseInt32(Trim(args), "parameter id");
  const HRESULT hr = kytyp::EditHostParam(id);
  out_ << "param-edit " << id << ": "
       << (hr == 1    ? std::string("cancelled")
           : hr == 0  ? std::string("set")
           : hr == -1 ? std::string("no sink took it")
                      : "refused " + HexCode(hr))
       << '\n';
}

void Session::ParamPrint(const std::string& args) {
  const int id = ParseInt32(Trim(args), "parameter id");
  if (const std::optional<KYRVariant> value = kytyp::EffectiveParam(id))
    out_ << "param " << id << " = " << kywin::Utf16ToUtf8(kytyp::ArgVariant(*value)) << '\n';
  else
    out_ << "param " << id << " is not set\n";
}

// ---- Commands and script functions ----

void Session::Run(const std::string& args) {
  const std::vector<Token> tokens = Tokens(args);
  if (tokens.empty())
    throw ScriptError("run needs a command name");
  if (tokens.size() > 2)
    throw ScriptError("run takes one argument value");
  const std::u16string name = kywin::Utf8ToUtf16(tokens[0].text);
  if (!kytyp::FindCommand(name)) {
    std::string known;
    for (const kytyp::CommandInfo& command : kytyp::Commands())
      known += (known.empty() ? "" : ", ") + kywin::Utf16ToUtf8(command.name);
    throw ScriptError(
        "no command '" + tokens[0].text + "' is registered; " +
        (known.empty() ? std::string("no loaded plug-in registered a command") : "the commands are " + known));
  }
  KYRVariant argument = tokens.size() == 2 ? ParseVariant(tokens[1]) : KYRVariant();
  if (monitor_)
    (void)monitor_->TakeErrorCount();
  const HRESULT hr = kytyp::RunCommand(name, argument);
  if (hr == E_NOTIMPL)
    throw ScriptError("command '" + tokens[0].text + "' has no handler");
  // A command may end on a failure it only traces (the routing command without its catalogue):
  // without --trace, which shows those lines, the user is told that there were some, unless a
  // message box of the command told them already.
  const size_t errors = monitor_ ? monitor_->TakeErrorCount() : 0;
  if (errors && !options_.trace && kywin::MessageBoxLog().empty())
    out_ << "note: " << tokens[0].text << " ended with " << errors << " error trace(s); --trace shows them\n";
}

namespace {

// The argument counts the pipe plug-in's script functions take (UpdatePipeDraw takes any):
// what they take, in words, when count is not among it.
std::optional<std::string> ArgumentCountWanted(const std::string& function, int count) {
  static const struct {
    const char* name;
    int least;
    bool exact;
  } kCounts[] = {{"ExecuteCreatePipeDialog", 6, true},
                 {"ResetPipePathEnd", 3, false},
                 {"GetPipeEnd", 2, true},
                 {"ChooseICEquipmentKit", 4, true},
                 {"MovePipePathPoint", 3, true}};
  for (const auto& c : kCounts)
    if (function == c.name && (c.exact ? count != c.least : count < c.least))
      return std::string(c.exact ? "exactly " : "at least ") + std::to_string(c.least) + " arguments";
  return std::nullopt;
}

} // namespace

void Session::Call(const std::string& args) {
  std::vector<Token> tokens = Tokens(args);
  if (tokens.empty())
    throw ScriptError("call needs a function name");
  const std::u16string name = kywin::Utf8ToUtf16(tokens[0].text);
  kyrWorkID object;
  size_t first = 1;
  if (tokens.size() >= 3 && !IsText(tokens[1]) && tokens[1].text == "on") {
    object = kyrWorkID(ParseGuid(tokens[2].text, "object id"));
    first = 3;
  }
  EntityParamArray arguments;
  for (size_t i = first; i < tokens.size(); ++i)
    arguments.Add(ParseArgument(tokens[i]));
  const std::optional<int> result =
      kyrparser::CallFunction(name, arguments.GetSize(), arguments.GetSize() ? arguments.GetData() : nullptr, object);
  if (!result) {
    std::string known;
    for (const kyrparser::Registration& function : kyrparser::Functions())
      known += (known.empty() ? "" : ", ") + kywin::Utf16ToUtf8(function.name);
    throw ScriptError(
        "no script function '" + tokens[0].text + "' is registered; " +
        (known.empty() ? std::string("no loaded plug-in registered a function") : "the functions are " + known));
  }
  FlushShown();
  out_ << "call " << tokens[0].text << " -> " << *result << '\n';
  for (int i = 0; i < arguments.GetSize(); ++i)
    out_ << "  " << (i + 1) << ": " << ArgumentText(arguments[i]) << '\n';
  // The parser registers no argument count: a function called with a count it does not take
  // answers 0 and does nothing, which the user is told, with the count it takes.
  if (const std::optional<std::string> wanted = ArgumentCountWanted(tokens[0].text, arguments.GetSize()))
    out_ << "note: " << tokens[0].text << " takes " << *wanted << ", not " << arguments.GetSize() << '\n';
  // A function called on an id no document holds answers a bare code (E_POINTER from the pipe
  // functions): the user is told which id it was.
  if (first == 3) {
    IKyObject* found = nullptr;
    if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(&found, object)) || !found)
      out_ << "note: no open document has an object " << tokens[2].text << ", so " << tokens[0].text
           << " had none to work on\n";
    if (found)
      found->Release();
  }
}

void Session::ConstPrint(const std::string& args) {
  const std::optional<double> value = kyrparser::Constant(kywin::Utf8ToUtf16(Trim(args)));
  if (!value)
    throw ScriptError("the parser has no constant '" + Trim(args) + "'");
  out_ << "const " << Trim(args) << " = " << script::NumberText(*value) << '\n';
}

// ---- Answers ----

void Session::Answer(const std::string& args) {
  std::string queue = QueueAnswer(args);
  answers_.push_back({std::move(queue), Trim(args)});
}

void Session::ForgetTakenAnswers() {
  if (answers_.empty())
    return;
  // Each queue answers first in, first out: what a queue still holds are its latest answers.
  std::map<std::string, size_t> pending = {{"box", kywin::PendingAnswers(kywin::AnswerKind::MessageBox)},
                                           {"dialog", kywin::PendingAnswers(kywin::AnswerKind::Dialog)},
                                           {"pick", kywin::PendingAnswers(kywin::AnswerKind::Pick)},
                                           {"file", kywin::PendingAnswers(kywin::AnswerKind::FileDialog)},
                                           {"measure", kywin::PendingAnswers(kywin::AnswerKind::Measure)},
                                           {"material", kyrparser::PendingMaterialAnswers()}};
  const kytyp::PendingHostAnswers host = kytyp::PendingAnswers();
  pending["browse"] = host.browse;
  pending["flange"] = host.flange;
  pending["pdm-item"] = host.fbvItem;
  pending["edit"] = host.partEdit;
  for (const auto& [name, count] : host.scriptEvents)
    pending["event " + kywin::Utf16ToUtf8(name)] = count;
  std::vector<QueuedAnswer> kept;
  for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
    size_t& left = pending[it->queue];
    if (left > 0) {
      --left;
      kept.push_back(std::move(*it));
    }
  }
  answers_.assign(std::make_move_iterator(kept.rbegin()), std::make_move_iterator(kept.rend()));
}

namespace {

// A message box's answer: a button by name, or a number.
void QueueBoxAnswer(const std::string& rest) {
  static const struct {
    const char* name;
    int value;
  } kButtons[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};
  int value = 0;
  bool named = false;
  for (const auto& button : kButtons)
    if (rest == button.name) {
      value = button.value;
      named = true;
    }
  if (!named)
    value = ParseInt32(rest, "message box answer (yes, no, ok, cancel or a number)");
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, value);
}

// One or more nodes chosen, in order, or none.
void QueueBrowseAnswer(const std::string& rest) {
  if (rest == "cancel") {
    kytyp::PushBrowseAnswer(std::nullopt);
    return;
  }
  const std::vector<Token> tokens = Tokens(rest);
  if (tokens.empty())
    throw ScriptError("answer browse needs NODE... or cancel");
  std::vector<DbId> nodes;
  for (const Token& token : tokens)
    nodes.push_back(kytyp::DbIdFromBits(ParseNodeId(token.text)));
  kytyp::PushBrowseAnswers(nodes);
}

// "NAME" "DESIGNATION" [FIELD="TEXT"...], or none.
void QueuePdmItemAnswer(const std::string& rest) {
  if (Trim(rest) == "none") {
    kytyp::PushFbvItemAnswer(std::nullopt);
    return;
  }
  const std::vector<Token> tokens = Tokens(rest);
  if (tokens.size() < 2)
    throw ScriptError("answer pdm-item needs \"NAME\" \"DESIGNATION\" [FIELD=\"TEXT\"...] or none");
  kytyp::FbvItemAnswer item;
  item.name = kywin::Utf8ToUtf16(tokens[0].text);
  item.designation = kywin::Utf8ToUtf16(tokens[1].text);
  for (size_t i = 2; i < tokens.size(); ++i) {
    const size_t equals = tokens[i].text.find('=');
    if (equals == std::string::npos || equals == 0)
      throw ScriptError("answer pdm-item: an attribute is FIELD=\"TEXT\", not '" + tokens[i].text + "'");
    item.attributes.emplace_back(kywin::Utf8ToUtf16(tokens[i].text.substr(0, equals)),
                                 kywin::Utf8ToUtf16(tokens[i].text.substr(equals + 1)));
  }
  kytyp::PushFbvItemAnswer(item);
}

// NODE [NODE2] [parts N], or cancel.
void QueueFlangeAnswer(const std::string& rest) {
  const std::vector<Token> tokens = Tokens(rest);
  if (tokens.size() == 1 && tokens[0].text == "cancel") {
    kytyp::PushFlangeAnswer(std::nullopt);
    return;
  }
  kytyp::FlangeAnswer answer;
  size_t at = 0;
  if (tokens.empty() || tokens[0].text == "parts")
    throw ScriptError("answer flange needs NODE [NODE2] [parts N] or cancel");
  answer.first = kytyp::DbIdFromBits(ParseNodeId(tokens[at++].text));
  if (at < tokens.size() && tokens[at].text != "parts")
    answer.second = kytyp::DbIdFromBits(ParseNodeId(tokens[at++].text));
  if (at < tokens.size()) {
    if (tokens[at].text != "parts" || at + 2 != tokens.size())
      throw ScriptError("answer flange needs NODE [NODE2] [parts N] or cancel");
    answer.parts = ParseInt32(tokens[at + 1].text, "flange part count");
    if (answer.parts < 0)
      throw ScriptError("answer flange: the part count cannot be negative");
  }
  kytyp::PushFlangeAnswer(answer);
}

// A pick (a point, an object, a text, a keyword, ...) for the next prompt; false when kind names none.
bool QueuePickAnswer(const std::string& kind, const std::string& rest) {
  static const struct {
    const char* name;
    kytyp::PickAnswer::Kind kind;
  } kPicks[] = {{"pick", kytyp::PickAnswer::Point},   {"object", kytyp::PickAnswer::Object},
                {"text", kytyp::PickAnswer::Text},    {"keyword", kytyp::PickAnswer::Keyword},
                {"enter", kytyp::PickAnswer::Enter},  {"cancel", kytyp::PickAnswer::Cancel},
                {"move", kytyp::PickAnswer::Move},    {"print", kytyp::PickAnswer::Print},
                {"select", kytyp::PickAnswer::Select}};
  for (const auto& pick : kPicks) {
    if (kind != pick.name)
      continue;
    std::u16string text = kywin::Utf8ToUtf16(rest);
    if (pick.kind == kytyp::PickAnswer::Text || pick.kind == kytyp::PickAnswer::Keyword) {
      const std::vector<Token> tokens = Tokens(rest);
      if (tokens.size() != 1)
        throw ScriptError(std::string("answer ") + pick.name + " needs one word or a quoted text");
      text = kywin::Utf8ToUtf16(tokens[0].text);
    }
    const std::optional<kytyp::PickAnswer> answer = kytyp::ParsePickAnswer(pick.kind, text);
    if (!answer)
      throw ScriptError("bad answer " + kind + " '" + rest + "'");
    kytyp::PushPick(*answer);
    return true;
  }
  return false;
}

} // namespace

std::string Session::QueueAnswer(const std::string& args) {
  const auto [kind, rest] = SplitWord(args);
  if (kind == "file") {
    AnswerFile(rest);
    return "file";
  }
  if (kind == "box") {
    QueueBoxAnswer(rest);
    return "box";
  }
  if (kind == "browse") {
    QueueBrowseAnswer(rest);
    return "browse";
  }
  if (kind == "pdm-item") {
    QueuePdmItemAnswer(rest);
    return "pdm-item";
  }
  if (kind == "material") {
    if (Trim(rest) == "cancel") {
      kyrparser::PushMaterialAnswer(std::nullopt);
      return "material";
    }
    const std::vector<Token> tokens = Tokens(rest);
    if (tokens.size() != 1)
      throw ScriptError("answer material needs \"NAME\" or cancel");
    kyrparser::PushMaterialAnswer(kywin::Utf8ToUtf16(tokens[0].text));
    return "material";
  }
  if (kind == "event") {
    // NAME N=V...: what the next run of that script event writes into its part.
    const std::vector<Token> tokens = Tokens(rest);
    if (tokens.empty() || tokens[0].text.empty() || tokens[0].text.find('=') != std::string::npos)
      throw ScriptError("answer event needs NAME [N=V...]");
    kytyp::QueueScriptEventAnswer(kywin::Utf8ToUtf16(tokens[0].text), ParamImages(tokens, 1));
    return "event " + tokens[0].text;
  }
  if (kind == "edit") {
    // N=V...: what the host's next part edit writes into its part; cancel leaves it.
    const std::vector<Token> tokens = Tokens(rest);
    if (tokens.size() == 1 && tokens[0].text == "cancel") {
      kytyp::QueuePartEditAnswer(std::nullopt);
      return "edit";
    }
    if (tokens.empty() || tokens[0].text.find('=') == std::string::npos)
      throw ScriptError("answer edit needs N=V... or cancel");
    kytyp::QueuePartEditAnswer(ParamImages(tokens, 0));
    return "edit";
  }
  if (kind == "dialog") {
    const std::vector<Token> tokens = Tokens(rest);
    if (tokens.empty() || tokens.size() > 2)
      throw ScriptError("answer dialog needs N|ok|cancel [\"TEXT\"]");
    const int value = tokens[0].text == "ok"       ? IDOK
                      : tokens[0].text == "cancel" ? IDCANCEL
                                                   : ParseInt32(tokens[0].text, "dialog answer");
    kywin::PushAnswer(kywin::AnswerKind::Dialog, value,
                      tokens.size() == 2 ? kywin::Utf8ToUtf16(tokens[1].text) : std::u16string());
    return "dialog";
  }
  if (kind == "measure") {
    if (Trim(rest) == "cancel") {
      kytyp::PushMeasureAnswer(std::nullopt);
      return "measure";
    }
    kytyp::PushMeasureAnswer(ParseNumber(Trim(rest), "measured value (a number or cancel)"));
    return "measure";
  }
  if (kind == "flange") {
    QueueFlangeAnswer(rest);
    return "flange";
  }
  if (QueuePickAnswer(kind, rest))
    return "pick";
  throw ScriptError(
      "answer needs box, dialog, pick, object, move, text, keyword, enter, cancel, print, select, pdm-item, material, "
      "event, edit, flange, measure, browse or file, not '" +
      kind + "'");
}

// ---- The record ----

void Session::Calls(bool print, const std::string& name) {
  if (print && kytyp::HostCallsDropped())
    out_ << "host: ... " << kytyp::HostCallsDropped() << " earlier calls dropped\n";
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    // A name ending in "::" takes every call of that interface.
    if (print &&
        (name.empty() || call.call == name || (name.size() > 2 && name.ends_with("::") && call.call.starts_with(name))))
      out_ << "host: " << kytyp::FormatHostCall(call) << '\n';
}

} // namespace kyhost
