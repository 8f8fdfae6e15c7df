// The prerequisite model: reading the component sections and deciding what must be run.
#include "Prerequisites.h"

#include "EnvironmentChecks.h"
#include "MsiBinding.h"
#include "ProcessRunner.h"
#include "SettingsFile.h"
#include "SetupLog.h"

#include <algorithm>
#include <climits>
#include <cwctype>

namespace {

// Turns numbered settings sections into component lists and decides which prerequisites must be
// run. ReadPrerequisites fills an item from each named section and hands it to
// IsPrerequisiteInstalled, where true means the component has to be run; that call also writes
// found, description and updateMode, so it must come before the item is copied into the list.
// Registry conditions pass through IsValidRegCond, which chooses a CRegComparer subclass by
// keyword, and registry reads share QueryValue with its size limit. ReadPostrequisites fills its
// list without any such checks.
constexpr LONG kPathNotFound = 3;          // ERROR_PATH_NOT_FOUND
constexpr DWORD kDatatypeMismatch = 1629;  // ERROR_DATATYPE_MISMATCH
constexpr DWORD kNoVersionResource = 1812; // ERROR_RESOURCE_DATA_NOT_FOUND
constexpr size_t kTextBuffer = 260;        // characters of a text value, its terminator included

struct RootName {
  const char16_t* name;
  HKEY key;
};
const RootName kRoots[] = {
    {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {u"HKEY_USERS", HKEY_USERS},
    {u"HKEY_PERFORMANCE_DATA", reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000004u))},
};

// Only the ASCII letters change, u'A' (65) to u'a' (97), so matching of root names and keywords
// does not depend on the locale.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i]))
      return false;
  return true;
}

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

bool ContainsNoCase(std::u16string_view text, std::u16string_view part) {
  // The sum on the left avoids an unsigned wrap: text.size() - part.size() would become huge when
  // the part is longer than the text.
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (EqualNoCase(text.substr(i, part.size()), part))
      return true;
  return false;
}

// The C runtime's _wcsicmp: character by character, each lowered.
int CompareNoCase(const std::u16string& a, const std::u16string& b) {
  for (size_t i = 0;; ++i) {
    // The end of a text counts as 0, so a text that is the beginning of a longer one sorts before
    // it.
    const wint_t x = i < a.size() ? std::towlower(a[i]) : 0, y = i < b.size() ? std::towlower(b[i]) : 0;
    if (x != y)
      return x < y ? -1 : 1;
    if (x == 0)
      return 0;
  }
}

// Only the full names in kRoots are known, in any ASCII case; a short form such as HKLM gives
// nullptr, which callers must test.
HKEY RootKey(std::u16string_view name) {
  for (const RootName& root : kRoots)
    if (EqualNoCase(name, root.name))
      return root.key;
  return nullptr;
}

void ReplaceAll(std::u16string& text, std::u16string_view from, const std::u16string& to) {
  // The search resumes after the inserted text, so a replacement that itself contains the macro
  // cannot loop forever. The searched text must not be empty.
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::u16string Format(const char16_t* format, int index) { return FormatText(format, index); }

// A value with its type; the text types end at the first null character. Never more than
// `limit` bytes: a longer value is ERROR_MORE_DATA.
LONG QueryValue(HKEY root, const std::u16string& key, const std::u16string& name, bool view64, DWORD& type,
                std::vector<BYTE>& data, DWORD limit) {
  HKEY opened = nullptr;
  // KEY_WOW64_64KEY makes even a 32-bit process read the 64-bit registry view; without it the
  // process gets its default view.
  const LONG open = RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | (view64 ? KEY_WOW64_64KEY : 0), &opened);
  if (open != ERROR_SUCCESS)
    return open;
  data.assign(limit, 0);
  DWORD size = limit;
  const LONG result = RegQueryValueExW(opened, name.c_str(), nullptr, &type, data.data(), &size);
  RegCloseKey(opened);
  // On success the vector shrinks to the bytes really stored; on failure it is emptied, so no
  // partial data reaches the caller.
  data.resize(result == ERROR_SUCCESS ? size : 0);
  return result;
}

std::u16string TextOf(const std::vector<BYTE>& data) {
  std::u16string text;
  // Joins bytes in pairs, low byte first: 0x41 0x00 gives u'A'. An odd last byte is dropped, and a
  // value stored without its terminator ends where the data ends.
  for (size_t i = 0; i + 1 < data.size(); i += 2) {
    const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
    if (c == 0)
      break;
    text += c;
  }
  return text;
}

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

bool IsAbsoluteFolder(const std::u16string& folder) {
  if (folder.empty())
    return false;
  if (folder[0] == u'\\' || folder[0] == u'/')
    return true;
  // The slash after the colon is required: "C:tools" is relative to the current folder of drive C
  // and is refused, while "C:\tools" passes.
  return folder.size() >= 3 && ((folder[0] >= u'A' && folder[0] <= u'Z') || (folder[0] >= u'a' && folder[0] <= u'z')) &&
         folder[1] == u':' && (folder[2] == u'\\' || folder[2] == u'/');
}

} // namespace

// Reads leading blanks, one sign and then digits, stopping at the first other character: "12abc"
// gives 12, and text without a leading number, or an empty one, gives 0. Values out of range are
// clamped to INT_MIN or INT_MAX.
int WideToInt(const std::u16string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    // One above INT_MAX is still let through, because "-2147483648" reaches 2147483648 before the
    // sign is applied. Leaving the loop here also keeps the long long from overflowing on a long
    // run of digits.
    if (value > static_cast<long long>(INT_MAX) + 1)
      return negative ? INT_MIN : INT_MAX;
  }
  if (negative)
    return static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Missing or non-numeric parts become 0 and anything after the fifth part is ignored: "9.0.3"
// gives 9, 0, 3, 0, 0. Returns false only for an empty text, with all parts still set to 0.
bool SplitVersion(const std::u16string& text, int parts[5]) {
  std::fill(parts, parts + 5, 0);
  if (text.empty())
    return false;
  size_t start = 0;
  for (int i = 0; i < 5 && start <= text.size(); ++i) {
    const size_t dot = text.find(u'.', start);
    parts[i] = WideToInt(text.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start));
    if (dot == std::u16string::npos)
      break;
    start = dot + 1;
  }
  return true;
}

// getFolderPath can be used only while this object lives, since the destructor releases the
// library. It has to be tested before a call, as the library or the function may not be found.
CShell32::CShell32() {
  module_ = LoadSystemLibrary(u"shell32.dll");
  if (module_)
    getFolderPath = reinterpret_cast<GetFolderPath>(GetProcAddress(module_, "SHGetFolderPathW"));
}

CShell32::~CShell32() {
  if (module_)
    FreeLibrary(module_);
}

void ExpandFolderMacros(std::u16string& text) {
  char16_t system[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH + 1);
  // Without the system folder the text is left entirely as it was, the other macros included.
  if (length == 0 || length > MAX_PATH)
    return;
  ReplaceAll(text, u"#System#", std::u16string(system, length));
  if (text.find(u"#CommonProgramFiles#") != std::u16string::npos) {
    std::u16string common;
    CShell32 shell;
    char16_t folder[MAX_PATH + 1] = {};
    if (shell.getFolderPath && shell.getFolderPath(nullptr, 43, nullptr, 0, folder) == 0)
      common = folder;
    // When the folder lookup fails, common is still empty and the macro is simply removed from the
    // text.
    ReplaceAll(text, u"#CommonProgramFiles#", common);
  }
  ReplaceAll(text, u"#Root#", GetModulePath(false, false));
}

LONG ReadRegistryPathValue(const std::u16string& path, bool view64, std::u16string& value) {
  if (path.empty())
    return kPathNotFound;
  std::vector<std::u16string> parts;
  SplitString(path, u'\\', true, parts);
  // A root, at least one key and a value name are needed. "HKEY_LOCAL_MACHINE\Software\App\Cmd"
  // opens key "Software\App" and reads value "Cmd".
  if (parts.size() < 3)
    return kPathNotFound;
  const HKEY root = RootKey(parts[0]);
  if (!root)
    return kPathNotFound;
  std::u16string key;
  for (size_t i = 1; i + 1 < parts.size(); ++i)
    key += (i > 1 ? u"\\" : u"") + parts[i];
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
  // The limit is 260 * 2 = 520 bytes; a longer value fails instead of being cut short.
  const LONG result = QueryValue(root, key, parts.back(), view64, type, data, kTextBuffer * sizeof(char16_t));
  if (result != ERROR_SUCCESS)
    return result;
  if (!IsText(type))
    return static_cast<LONG>(kDatatypeMismatch);
  value = TextOf(data);
  return ERROR_SUCCESS;
}

// Collects the unnumbered pair first, then numbers 0 to 31. A pair lacking its path or its
// condition is dropped, and gaps in the numbering are allowed. The order matters because
// CheckRegConditions stops at the first condition that holds.
void ReadRegConditions(const char16_t* section, std::vector<RegCondition>& conditions) {
  const auto add = [&](const std::u16string& pathKey, const std::u16string& conditionKey) {
    RegCondition c{ReadIniString(section, pathKey.c_str()), ReadIniString(section, conditionKey.c_str())};
    if (!c.path.empty() && !c.condition.empty())
      conditions.push_back(std::move(c));
  };
  add(u"RegPath", u"RegCond");
  for (int n = 0; n <= 31; ++n)
    add(Format(u"RegPath%d", n), Format(u"RegCond%d", n));
}

void ReadPrerequisites(const char16_t* sectionFormat, PrerequisiteList& list) {
  list.clear();
  // All 100 numbers are tried, so a missing or skipped section does not hide those after it.
  for (int index = 0; index <= 99; ++index) {
    const std::u16string section = Format(sectionFormat, index);
    const char16_t* s = section.c_str();
    PrerequisiteItem item;
    item.name = ReadIniString(s, u"Name");
    if (item.name.empty())
      continue;
    item.url = ReadIniString(s, u"Url");
    item.instPath = ReadIniString(s, u"InstPath");
    if (!item.instPath.empty()) {
      ExpandFolderMacros(item.instPath);
      item.instParams = ReadIniString(s, u"InstParams");
      item.updateParams = ReadIniString(s, u"UpdateParams");
      if (ContainsNoCase(item.name, u"Libre Office") && ReadIniInt(s, u"NotAssociateWithMSOfficeFiles", 0) != 0)
        item.instParams += u" REGISTER_NO_MSO_TYPES=1 ";
    } else {
      const std::u16string path = ReadIniString(s, u"InstRegPath");
      // The command read there runs elevated: only the machine's own part of the registry,
      // which a user cannot write, may give it.
      std::vector<std::u16string> parts;
      SplitString(path, u'\\', true, parts);
      // An empty path passes this test on purpose of the code below: ReadRegistryPathValue then
      // answers kPathNotFound, and the section is logged and skipped there.
      if (!path.empty() && (parts.empty() || !EqualNoCase(parts[0], u"HKEY_LOCAL_MACHINE"))) {
        LogMessage(u"InstRegPath '%s' is not under HKEY_LOCAL_MACHINE; section '%s' is skipped.\r\n", path.c_str(), s);
        continue;
      }
      std::u16string value;
      const LONG result = ReadRegistryPathValue(path, false, value);
      if (result != ERROR_SUCCESS) {
        LogMessage(u"Can't read registry value from path '%s'. %s\r\n", path.c_str(),
                   FormatErrorCode(static_cast<DWORD>(result)).c_str());
        continue;
      }
      const size_t blank = value.find(u' ');
      if (!value.empty() && blank != std::u16string::npos) {
        item.instPath = value.substr(0, blank);
        item.instParams = value + u" " + ReadIniString(s, u"InstParams");
      }
    }
    if (item.instPath.empty())
      continue;
    item.instSha256 = ReadIniString(s, u"InstSha256");
    item.isUninstall = ReadIniInt(s, u"IsUninstall", 0);
    // A section that says nothing about rights is taken to need an administrator, which
    // InstallPrerequisites checks before running it.
    item.adminNeed = ReadIniInt(s, u"AdminNeed", 1);
    item.runAs = ReadIniInt(s, u"RunAs", 0);
    item.osBit = ReadIniInt(s, u"OSbit", 0);
    item.key64 = ReadIniInt(s, u"Key64", 0);
    item.filePath = ReadIniString(s, u"FilePath");
    ExpandFolderMacros(item.filePath);
    item.fileVer = ReadIniVersion(s, u"FileVer");
    item.fileTryLoad = ReadIniInt(s, u"FileTryLoad", 0);
    item.msiProd = ReadIniString(s, u"MsiProd");
    ReadRegConditions(s, item.regConditions);
    item.chooseDownload = ReadIniString(s, u"ChooseDownload");
    item.runExeCond = ReadIniString(s, u"RunExeCond");
    item.skipIfFoundInPath = ReadIniString(s, u"SkipIfFoundInPath");
    item.pgCustomize = ReadIniInt(s, u"PGCustomize", 0);
    const int optional = ReadIniOptional(s, 1);
    item.choice = optional == -1 ? ChoiceFixed : optional == 0 ? ChoiceUnchecked : ChoiceChecked;
    // The check stands on the left so that it runs for uninstall entries too and fills in their
    // found state; they are listed whatever it answers.
    if (IsPrerequisiteInstalled(item) || item.isUninstall != 0)
      list.push_back(item);
  }
}

void ReadPostrequisites(const char16_t* sectionFormat, PrerequisiteList& list) {
  list.clear();
  // Unlike the prerequisites, the numbering must start at 0 without gaps: the first section
  // without a name ends the list.
  for (int index = 0; index < INT_MAX; ++index) {
    const std::u16string section = Format(sectionFormat, index);
    const char16_t* s = section.c_str();
    PrerequisiteItem item;
    item.runAs = ReadIniInt(s, u"RunAs", 0);
    item.name = ReadIniString(s, u"Name");
    if (item.name.empty())
      break;
    item.url = ReadIniString(s, u"Url");
    item.instPath = ReadIniString(s, u"InstPath");
    if (!item.instPath.empty()) {
      ExpandFolderMacros(item.instPath);
      item.instParams = ReadIniString(s, u"InstParams");
      item.instSha256 = ReadIniString(s, u"InstSha256");
    }
    list.push_back(item);
  }
}

// Returns true when the component has to be run, false when it is present or does not apply. The
// first kind of check configured decides alone, in the order file, MSI product, registry, helper
// program; later kinds are not consulted. An item with none of them gives false.
bool IsPrerequisiteInstalled(PrerequisiteItem& item) {
  // osBit 1 limits the component to native x86 Windows and 2 to every other kind; other values put
  // no limit on it.
  if ((item.osBit == 1 && !IsNativeX86()) || (item.osBit == 2 && IsNativeX86()))
    return false;
  if (!item.selected)
    return false;
  item.found = true;
  // A hit in Path settles the matter before the other checks; a miss only passes on to them.
  if (!item.skipIfFoundInPath.empty() && IsFoundInPath(item.skipIfFoundInPath))
    return false;
  if (!item.filePath.empty()) {
    if (IsValidFileVersion(item.filePath, item.fileVer, item.fileTryLoad != 0))
      return false;
    item.found = false;
    return true;
  }
  if (!item.msiProd.empty()) {
    bool advertised = false;
    int relation = 0;
    const bool installed = QueryInstalledProduct(item.instPath, advertised, relation);
    return !installed && !advertised;
  }
  if (!item.regConditions.empty()) {
    if (CheckRegConditions(item.regConditions, item.key64 != 0))
      return false;
    item.found = false;
    return true;
  }
  if (!item.runExeCond.empty()) {
    std::u16string text;
    DWORD exitCode = 0;
    // If the helper program cannot be run, the component counts as not needed rather than missing.
    if (!RunExe::Function(item.runExeCond, text, exitCode))
      return false;
    if (item.name.compare(0, 7, u"Quorvix") != 0)
      return false;
    item.found = false;
    // Code 1 means present. Codes 2 and 4 both ask for a run in update mode, 3 for a run with a
    // description, and any other code for a run without one.
    switch (exitCode) {
    case 1: item.found = true; return false;
    case 2:
      item.description = text;
      item.updateMode = true;
      return true;
    case 3: item.description = text; return true;
    case 4:
      item.description = text;
      item.updateMode = true;
      return true;
    default: return true;
    }
  }
  return false;
}

bool IsFoundInPath(const std::u16string& fileNames) {
  std::vector<std::u16string> names, folders;
  SplitString(fileNames, u';', true, names);
  SplitString(GetEnvironmentValue(u"Path"), u';', true, folders);
  // Each folder is copied because a separator may be added to it below.
  for (std::u16string folder : folders) {
    // An empty or relative entry would name the current folder: never searched.
    if (!IsAbsoluteFolder(folder))
      continue;
    // back() needs a non-empty text, which IsAbsoluteFolder has just ensured.
    if (folder.back() != u'\\')
      folder += u'\\';
    for (const std::u16string& name : names)
      if (FileExists(folder + name))
        return true;
  }
  return false;
}

// True when the file's version is equal to or above the lowest one wanted. Each failure, an
// unreadable file or version included, is logged and gives false, so IsPrerequisiteInstalled then
// asks for the component to be run.
bool IsValidFileVersion(const std::u16string& path, Version lowest, bool tryLoad) {
  if (tryLoad) {
    // Checked as an image only: the elevated setup never runs the file's code.
    HMODULE image = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!image) {
      LogMessage(u"IsValidFileVersion() failed. Can't load file '%s'. %s\r\n", path.c_str(),
                 FormatErrorCode(GetLastError()).c_str());
      return false;
    }
    FreeLibrary(image);
  }
  DWORD high = 0, low = 0;
  DWORD error = GetFileVersion(path, high, low);
  // A resource without a readable fixed version is no version at all.
  if (error == 0 && high == 0xFFFFFFFFu && low == 0xFFFFFFFFu)
    error = kNoVersionResource;
  if (error != 0) {
    LogMessage(u"IsValidFileVersion() failed. Can't get version of file '%s'. %s\r\n", path.c_str(),
               FormatErrorCode(error).c_str());
    return false;
  }
  // The cast must come before the shift, because shifting a 32-bit DWORD by 32 is undefined. With
  // the high half on top, it outweighs any difference in the low half.
  const Version version = static_cast<Version>(high) << 32 | low;
  if (CompareVersions(version, lowest) >= 0)
    return true;
  LogMessage(u"IsValidFileVersion() failed. Current version(%s) of file '%s' early of required file vesion(%s).\r\n",
             FormatVersion(version).c_str(), path.c_str(), FormatVersion(lowest).c_str());
  return false;
}

// The conditions are alternatives: one that holds is enough, and the rest are then not read. An
// empty list gives false.
bool CheckRegConditions(const std::vector<RegCondition>& conditions, bool view64) {
  for (const RegCondition& c : conditions)
    if (IsValidRegCond(c.path, c.condition, view64))
      return true;
  return false;
}

// Evaluates one condition made of keyword, operator and expected value. "VERSION>=9.0.3" selects
// CRegComparerVersion, leaves ">=9.0.3", takes ">=" as the operator and compares with "9.0.3". A
// malformed path or condition is logged and counts as not met.
bool IsValidRegCond(const std::u16string& path, const std::u16string& condition, bool view64) {
  const size_t first = path.find(u'\\');
  if (path.empty() || first == std::u16string::npos) {
    LogMessage(u"IsValidRegCond() failed. Invalid registry key '%s'.\r\n", path.c_str());
    return false;
  }
  const std::u16string rootName = path.substr(0, first);
  const HKEY root = RootKey(rootName);
  if (!root) {
    LogMessage(u"IsValidRegCond() failed. Can't find root registry key '%s'.\r\n", rootName.c_str());
    return false;
  }
  const std::u16string rest = path.substr(first + 1);
  const size_t last = rest.rfind(u'\\');
  // Both a key and a value name must follow the root, so a path ending in a backslash is refused
  // and the default value of a key cannot be named.
  if (last == std::u16string::npos || last + 1 == rest.size()) {
    LogMessage(u"IsValidRegCond() failed. Invalid parameter RegPath='%s'.\r\n", path.c_str());
    return false;
  }
  const std::u16string valueName = rest.substr(last + 1), keyPath = rest.substr(0, last);
  std::unique_ptr<CRegComparer> comparer;
  std::u16string remainder;
  for (const char16_t* keyword : {u"DWORD", u"STRING", u"VERSION"}) {
    const std::u16string_view word(keyword);
    if (!StartsWithNoCase(condition, word))
      continue;
    remainder = condition.substr(word.size());
    if (word == u"DWORD")
      comparer = std::make_unique<CRegComparerDword>(root, keyPath, valueName, view64);
    else if (word == u"STRING")
      comparer = std::make_unique<CRegComparerString>(root, keyPath, valueName, view64);
    else
      comparer = std::make_unique<CRegComparerVersion>(root, keyPath, valueName, view64);
    break;
  }
  if (!comparer) {
    LogMessage(u"IsValidRegCond() failed. Invalid variable in condition '%s'. RegPath='%s'.\r\n", condition.c_str(),
               path.c_str());
    return false;
  }
  std::u16string op;
  // The operator must follow the keyword directly: "DWORD >=5" leaves " >=5", which starts with
  // neither candidate and is refused.
  for (const char16_t* candidate : {u"=", u">="}) {
    const std::u16string_view o(candidate);
    if (remainder.compare(0, o.size(), o) == 0) {
      op = candidate;
      break;
    }
  }
  if (op.empty()) {
    LogMessage(u"IsValidRegCond() failed. Invalid operation in condition '%s'. RegPath='%s'.\r\n", condition.c_str(),
               path.c_str());
    return false;
  }
  const bool result = comparer->Compare(op, remainder.substr(op.size()));
  if (!result)
    LogMessage(u"IsValidRegCond() failed. Invalid condition '%s'. RegPath='%s'.\r\n", condition.c_str(), path.c_str());
  return result;
}

// Fills the whole buffer on success and leaves it untouched on failure, so callers must test the
// result before reading it.
bool CRegComparer::GetRegValue(DWORD type, void* buffer, DWORD size) {
  DWORD found = REG_NONE;
  std::vector<BYTE> data;
  // At least 8 bytes are read even for a 4-byte request, so that an 8-byte number is reported as a
  // type mismatch and not as too much data.
  LONG result = QueryValue(root_, keyPath_, valueName_, view64_, found, data, std::max<DWORD>(size, 8));
  if (result == ERROR_SUCCESS) {
    const bool fits = type == REG_DWORD ? found == REG_DWORD && data.size() == 4 : IsText(found);
    if (!fits)
      result = static_cast<LONG>(kDatatypeMismatch);
  }
  if (result != ERROR_SUCCESS) {
    LogMessage(u"CRegComparer.GetRegValue(%#x, '%s', '%s') failed. %s\r\n",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(root_)), keyPath_.c_str(), valueName_.c_str(),
               FormatErrorCode(static_cast<DWORD>(result)).c_str());
    return false;
  }
  // Clearing first means a text shorter than the buffer is followed by zeros, where TextOf stops.
  std::fill_n(static_cast<BYTE*>(buffer), size, BYTE{0});
  std::copy_n(data.begin(), std::min<size_t>(data.size(), size), static_cast<BYTE*>(buffer));
  return true;
}

bool CRegComparerDword::Compare(const std::u16string& op, const std::u16string& expected) {
  BYTE bytes[4];
  if (!GetRegValue(REG_DWORD, bytes, sizeof bytes))
    return false;
  // Rebuilds the number from its little-endian bytes and treats it as signed: FF FF FF FF becomes
  // -1 and so does not satisfy ">=0".
  const int value = static_cast<int>(static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 |
                                     static_cast<DWORD>(bytes[2]) << 16 | static_cast<DWORD>(bytes[3]) << 24);
  const int wanted = WideToInt(expected);
  return op == u"=" ? value == wanted : value >= wanted;
}

bool CRegComparerString::Compare(const std::u16string& op, const std::u16string& expected) {
  std::vector<BYTE> bytes(kTextBuffer * sizeof(char16_t));
  if (!GetRegValue(REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())))
    return false;
  const std::u16string value = TextOf(bytes);
  // The order is by character and not by number: "10" sorts before "9", so "STRING>=9" does not
  // hold for a stored "10".
  const int order = CompareNoCase(value, expected);
  return op == u"=" ? order == 0 : order >= 0;
}

bool CRegComparerVersion::Compare(const std::u16string& op, const std::u16string& expected) {
  std::vector<BYTE> bytes(kTextBuffer * sizeof(char16_t));
  if (!GetRegValue(REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size())))
    return false;
  int have[5], want[5];
  const bool hasValue = SplitVersion(TextOf(bytes), have), hasExpected = SplitVersion(expected, want);
  // Only two empty texts fail outright; a single empty one is compared as 0.0.0.0.
  if (!hasValue && !hasExpected)
    return false;
  // The first differing part decides: a stored 9.0.3 against ">=9.0.10" fails on 3 < 10. For "="
  // any difference fails. The fifth part is read by SplitVersion but takes no part here.
  for (int i = 0; i < 4; ++i)
    if (have[i] != want[i])
      return op == u">=" && have[i] > want[i];
  return true;
}
