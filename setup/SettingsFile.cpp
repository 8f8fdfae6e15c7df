// The settings file.
#include "SettingsFile.h"

#include "SetupContext.h"
#include "SetupLog.h"

#include <vector>

namespace {

constexpr DWORD kStringBuffer = 2048;
constexpr DWORD kSectionBuffer = 2048;

// A text in the run record's code page (characters it lacks become its default character).
std::string ToCodePage(const std::u16string& text) {
  const UINT codePage = static_cast<UINT>(GetSetupContext().codePage);
  if (text.empty())
    return {};
  const int size =
      WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (size <= 0)
    return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::u16string FromCodePage(const std::string& bytes) {
  const UINT codePage = static_cast<UINT>(GetSetupContext().codePage);
  if (bytes.empty())
    return {};
  const int size = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (size <= 0)
    return {};
  std::u16string out(static_cast<size_t>(size), u'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), size);
  return out;
}

std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

} // namespace

std::u16string GetIniPath() {
  const std::u16string base = GetModulePath(true, false);
  return base.empty() ? std::u16string() : base + u".ini";
}

int ReadIniInt(const char16_t* section, const char16_t* key, int defaultValue) {
  const std::u16string path = GetIniPath();
  return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, path.c_str()));
}

std::u16string ReadIniString(const char16_t* section, const char16_t* key, const char16_t* defaultValue) {
  const std::string path = ToCodePage(GetIniPath()), fallback = ToCodePage(Text(defaultValue)),
                    name = ToCodePage(Text(key)), app = ToCodePage(Text(section));
  std::vector<char> buffer(kStringBuffer, '\0');
  const DWORD length =
      GetPrivateProfileStringA(app.c_str(), name.c_str(), fallback.c_str(), buffer.data(), kStringBuffer, path.c_str());
  return FromCodePage(std::string(buffer.data(), std::min<DWORD>(length, kStringBuffer - 1)));
}

Version ReadIniVersion(const char16_t* section, const char16_t* key) {
  return ParseVersion(ReadIniString(section, key));
}

bool SectionHasOptional(const char16_t* buffer, size_t size) {
  constexpr std::u16string_view word = u"Optional";
  size_t i = 0;
  while (i < size && buffer[i]) {
    size_t end = i;
    while (end < size && buffer[end])
      ++end;
    std::u16string_view entry(buffer + i, end - i);
    while (!entry.empty() && (entry[0] == u' ' || entry[0] == u'\t'))
      entry.remove_prefix(1);
    if (entry.substr(0, word.size()) == word)
      return true;
    i = end + 1;
  }
  return false;
}

int ReadIniOptional(const char16_t* section, int defaultValue) {
  const std::u16string path = GetIniPath();
  std::vector<char16_t> buffer(kSectionBuffer, u'\0');
  const DWORD length = GetPrivateProfileSectionW(section, buffer.data(), kSectionBuffer, path.c_str());
  if (!SectionHasOptional(buffer.data(), std::min<size_t>(length + 1, kSectionBuffer)))
    return -1;
  return ReadIniInt(section, u"Optional", defaultValue);
}

bool WriteIniValue(const char16_t* section, const char16_t* key, const char16_t* value, const char16_t* file,
                   bool showError) {
  const std::string path = ToCodePage(Text(file)), app = ToCodePage(Text(section)), name = ToCodePage(Text(key)),
                    text = ToCodePage(Text(value));
  const std::u16string shown = LoggedValue(Text(key), Text(value));
  if (WritePrivateProfileStringA(app.c_str(), name.c_str(), text.c_str(), path.c_str())) {
    LogMessage(u"String write to file '%s'. Section='%s' Key='%s' Value='%s'.\r\n", Text(file).c_str(),
               Text(section).c_str(), Text(key).c_str(), shown.c_str());
    return true;
  }
  const DWORD error = GetLastError();
  LogMessage(u"Can't write string to file '%s'. Section='%s' Key='%s' Value='%s'. %s\r\n", Text(file).c_str(),
             Text(section).c_str(), Text(key).c_str(), shown.c_str(), FormatErrorCode(error).c_str());
  if (showError)
    ShowMessageInFullUI(
        FormatLocalizedString(IDS_CANNOT_WRITE_FILE, Text(file).c_str(), FormatErrorWithCaption(error).c_str()),
        nullptr, MB_ICONERROR, GetForegroundWindow());
  return false;
}
