// The setup utilities.
#include "Utilities.h"

#include "SetupContext.h"
#include "SetupLog.h"

#include <wchar_crt.h>

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <new>
#include <optional>
#include <vector>

namespace {

std::optional<LANGID> gUserLanguage;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

// The C runtime's _wtoi: blanks, a sign and leading digits; out of range gives INT_MAX or INT_MIN.
int ToInt(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
    negative = text[i++] == u'-';
  long long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > static_cast<long long>(INT_MAX) + 1)
      return negative ? INT_MIN : INT_MAX;
  }
  if (negative)
    return static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

} // namespace

void RestrictLibrarySearch() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

HMODULE LoadSystemLibrary(const char16_t* name) { return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32); }

LANGID GetUserLanguage() {
  if (!gUserLanguage)
    gUserLanguage = GetUserDefaultLangID();
  return *gUserLanguage;
}

void ForgetUserLanguage() { gUserLanguage.reset(); }

std::u16string LoadLocalizedStringFrom(HMODULE module, LANGID language, UINT id) {
  int size = 1024;
  std::u16string text;
  for (int round = 0; round < 10; ++round) {
    std::u16string buffer(static_cast<size_t>(size), u'\0');
    int length = 0;
    HRSRC block = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), language);
    if (block) {
      const auto* entry = static_cast<const char16_t*>(LockResource(LoadResource(module, block)));
      const DWORD bytes = SizeofResource(module, block);
      const char16_t* end = entry + bytes / sizeof(char16_t);
      // Sixteen counted entries; walk to the one of the id, never past the block.
      for (UINT i = 0; entry && i < id % 16 && entry < end; ++i)
        entry += 1 + *entry;
      if (entry && entry < end) {
        const size_t count = std::min<size_t>(*entry, static_cast<size_t>(end - entry - 1));
        length = static_cast<int>(std::min<size_t>(count, static_cast<size_t>(size - 1)));
        std::copy_n(entry + 1, length, buffer.data());
      }
    } else {
      length = LoadStringW(module ? module : GetModuleHandleW(nullptr), id, buffer.data(), size);
    }
    text.assign(buffer.data(), static_cast<size_t>(length));
    if (length < size - 1)
      break;
    size *= 4;
  }
  return text;
}

std::u16string LoadLocalizedString(UINT id) { return LoadLocalizedStringFrom(nullptr, GetUserLanguage(), id); }

std::u16string FormatTextV(const char16_t* format, va_list args) {
  va_list count;
  va_copy(count, args);
  const int length = _vscwprintf(format, count);
  va_end(count);
  if (length <= 0)
    return {};
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  _vsnwprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::u16string FormatText(const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = FormatTextV(format, args);
  va_end(args);
  return text;
}

std::u16string FormatLocalizedString(UINT id, ...) {
  const std::u16string format = LoadLocalizedString(id);
  va_list args;
  va_start(args, id);
  std::u16string text = FormatTextV(format.c_str(), args);
  va_end(args);
  return text;
}

std::u16string FormatErrorText(DWORD code) {
  char16_t buffer[1024];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                      GetUserLanguage(), buffer, 1024, nullptr);
  if (length == 0)
    return FormatText(u"Unknown error 0x%08X", code);
  std::u16string text(buffer, length);
  if (!text.empty() && text.back() == u'\n') {
    text.pop_back();
    if (!text.empty() && text.back() == u'\r')
      text.pop_back();
  }
  return text;
}

std::u16string FormatErrorCode(DWORD code) {
  return FormatText(u"Error(%d) '%s'", static_cast<int>(code), FormatErrorText(code).c_str());
}

std::u16string FormatErrorWithCaption(DWORD code) {
  return FormatText(u"%s(%d) '%s'", LoadLocalizedString(IDS_ERROR).c_str(), static_cast<int>(code),
                    FormatErrorText(code).c_str());
}

int LogAndShowMessage(HWND owner, const std::u16string& text, const std::u16string& caption, UINT style) {
  LogText(text + u"\r\n", true);
  if (GetSetupContext().uiLevel != kUiLevelFull)
    return IDOK;
  return MessageBoxW(owner, text.c_str(), caption.c_str(), style);
}

int ShowMessageInFullUI(const std::u16string& text, const char16_t* caption, UINT style, HWND owner) {
  if (GetSetupContext().uiLevel != kUiLevelFull)
    return IDOK;
  const std::u16string shown =
      caption && *caption ? std::u16string(caption) : LoadLocalizedString(IDS_INSTALLATION_ERROR);
  return MessageBoxW(owner, text.c_str(), shown.c_str(), style);
}

std::u16string ModulePathForm(const std::u16string& programPath, bool cutExtension, bool addBackslash) {
  if (programPath.empty())
    return {};
  std::u16string path = programPath;
  const size_t separator = path.find_last_of(u"\\/");
  size_t cut = separator;
  if (cutExtension) {
    // The extension is the file name's own: a dot in a folder name (C:\v1.2\setup) is no
    // extension, and a name without one is kept whole.
    const size_t nameStart = separator == std::u16string::npos ? 0 : separator + 1;
    const size_t dot = path.rfind(u'.');
    cut = dot != std::u16string::npos && dot >= nameStart ? dot : std::u16string::npos;
  }
  if (cut != std::u16string::npos)
    path.resize(cut);
  if (addBackslash)
    path += u'\\';
  return path;
}

std::u16string GetModulePath(bool cutExtension, bool addBackslash) {
  // One character more than a Windows path may hold tells a whole path from a cut one.
  char16_t buffer[MAX_PATH + 2];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH + 2);
  if (length == 0 || length > MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return {};
  }
  return ModulePathForm(std::u16string(buffer, length), cutExtension, addBackslash);
}

DWORD GetTempFileFullPath(std::u16string& path) {
  char16_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH)
    return length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
  char16_t name[MAX_PATH + 1];
  if (GetTempFileNameW(folder, u"NSE", 0, name) == 0)
    return GetLastError();
  path = name;
  return 0;
}

bool FileExists(const std::u16string& path) {
  if (path.find_first_of(u"*?") != std::u16string::npos)
    return false;
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  WIN32_FIND_DATAW data;
  HANDLE found = FindFirstFileW(path.c_str(), &data);
  SetErrorMode(previous);
  if (found == INVALID_HANDLE_VALUE)
    return false;
  FindClose(found);
  return true;
}

bool ExtractSubString(const std::u16string& text, int index, char16_t separator, std::u16string& part) {
  size_t start = 0;
  for (int i = 0; i < index; ++i) {
    const size_t next = text.find(separator, start);
    if (next == std::u16string::npos)
      return false;
    start = next + 1;
  }
  const size_t end = text.find(separator, start);
  part = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
  return true;
}

void SplitString(const std::u16string& text, char16_t separator, bool trim, std::vector<std::u16string>& parts) {
  std::u16string part;
  for (int i = 0; ExtractSubString(text, i, separator, part); ++i) {
    if (trim) {
      size_t b = 0, e = part.size();
      while (b < e && IsBlank(part[b]))
        ++b;
      while (e > b && IsBlank(part[e - 1]))
        --e;
      part = part.substr(b, e - b);
    }
    if (!part.empty())
      parts.push_back(part);
  }
}

Version ParseVersion(const std::u16string& text) {
  std::u16string_view rest(text);
  Version version = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t dot = rest.find(u'.');
    const std::u16string_view part = rest.substr(0, dot);
    rest.remove_prefix(dot == std::u16string_view::npos ? rest.size() : dot + 1);
    version = version << 16 | (static_cast<unsigned>(ToInt(part)) & 0xFFFFu);
  }
  return version;
}

int CompareVersions(Version a, Version b) {
  for (int shift = 48; shift >= 0; shift -= 16) {
    const unsigned pa = static_cast<unsigned>(a >> shift) & 0xFFFFu, pb = static_cast<unsigned>(b >> shift) & 0xFFFFu;
    if (pa != pb)
      return pa < pb ? -1 : 1;
  }
  return 0;
}

std::u16string FormatVersion(Version v) {
  return FormatText(u"%d.%d.%d.%d", static_cast<int>(v >> 48 & 0xFFFF), static_cast<int>(v >> 32 & 0xFFFF),
                    static_cast<int>(v >> 16 & 0xFFFF), static_cast<int>(v & 0xFFFF));
}

DWORD GetFileVersion(const std::u16string& path, DWORD& high, DWORD& low) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0)
    return GetLastError();
  std::vector<BYTE> data;
  try {
    data.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
    return GetLastError();
  void* fixed = nullptr;
  UINT length = 0;
  if (VerQueryValueW(data.data(), u"\\", &fixed, &length) && fixed && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    high = info->dwFileVersionMS;
    low = info->dwFileVersionLS;
  } else {
    high = 0xFFFFFFFFu;
    low = 0xFFFFFFFFu;
  }
  return 0;
}

std::u16string GetEnvironmentValue(const char16_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0)
    return {};
  std::u16string value(size, u'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

LONG ReadRegistryValue(HKEY root, const char16_t* subKey, const char16_t* valueName, DWORD type, void* buffer,
                       DWORD bufferSize, bool view64) {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(root, subKey, 0, KEY_READ | (view64 ? KEY_WOW64_64KEY : 0), &key);
  if (opened != ERROR_SUCCESS)
    return opened;
  DWORD size = bufferSize;
  const LONG result = RegQueryValueExW(key, valueName, nullptr, &type, static_cast<BYTE*>(buffer), &size);
  RegCloseKey(key);
  return result;
}

UINT GetAnsiCodePage(LCID locale) {
  DWORD codePage = 0;
  if (GetLocaleInfoW(locale, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&codePage),
                     sizeof codePage / sizeof(WCHAR)) == 0)
    return 0;
  return codePage;
}
