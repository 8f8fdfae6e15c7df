// The settings file.
#include "SettingsFile.h"

#include "SetupContext.h"
#include "SetupLog.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace {

// Both counts include the terminating zero. This one is in bytes, because strings are read through
// the ANSI call; the section buffer below is in UTF-16 units.
constexpr DWORD kStringBuffer = 2048;
constexpr DWORD kSectionBuffer = 2048;

// A text in the run record's code page (characters it lacks become its default character).
std::string ToCodePage(const std::u16string& text) {
  const UINT codePage = static_cast<UINT>(GetSetupContext().codePage);
  if (text.empty())
    return {};
  // Measures first, then converts into a string of exactly that size. The length is passed
  // explicitly, so no terminator is counted. Empty text has to return earlier because the API
  // treats a length of 0 as an error.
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

// Turns null into empty text, so the profile functions are not handed a null section, key or
// value. To them null has a meaning of its own: a null value in a write, for instance, deletes the
// key, while an empty one is stored.
std::u16string Text(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

} // namespace

std::u16string GetIniPath() {
  const std::u16string base = GetModulePath(true, false);
  // An empty module path stays empty instead of becoming the bare name ".ini".
  return base.empty() ? std::u16string() : base + u".ini";
}

int ReadIniInt(const char16_t* section, const char16_t* key, int defaultValue) {
  const std::u16string path = GetIniPath();
  // The API returns an unsigned number; the cast restores a negative default, so -1 passes through
  // as -1.
  return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, path.c_str()));
}

std::u16string ReadIniString(const char16_t* section, const char16_t* key, const char16_t* defaultValue) {
  const std::string path = ToCodePage(GetIniPath()), fallback = ToCodePage(Text(defaultValue)),
                    name = ToCodePage(Text(key)), app = ToCodePage(Text(section));
  std::vector<char> buffer(kStringBuffer, '\0');
  const DWORD length =
      GetPrivateProfileStringA(app.c_str(), name.c_str(), fallback.c_str(), buffer.data(), kStringBuffer, path.c_str());
  // The returned length leaves out the terminator and is at most 2047 even when the value was cut.
  return FromCodePage(std::string(buffer.data(), std::min<DWORD>(length, kStringBuffer - 1)));
}

Version ReadIniVersion(const char16_t* section, const char16_t* key) {
  return ParseVersion(ReadIniString(section, key));
}

// Walks the zero-ended entries and stops at the first empty one. The match is an exact-case
// prefix: "Optional=1" and "OptionalX=1" both count, "optional=1" does not.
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
  // The returned length excludes the list's final zero, so one is added to take it in, capped at
  // the buffer. A missing section gives length 0, hence an empty list and -1.
  if (!SectionHasOptional(buffer.data(), std::min<size_t>(length + 1, kSectionBuffer)))
    return -1;
  // The default comes back when an entry merely begins with the word, such as "OptionalX=1", and
  // the key itself is absent.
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
  // Taken before logging, whose own file calls can overwrite the thread's last error.
  const DWORD error = GetLastError();
  LogMessage(u"Can't write string to file '%s'. Section='%s' Key='%s' Value='%s'. %s\r\n", Text(file).c_str(),
             Text(section).c_str(), Text(key).c_str(), shown.c_str(), FormatErrorCode(error).c_str());
  if (showError)
    ShowMessageInFullUI(
        FormatLocalizedString(IDS_CANNOT_WRITE_FILE, Text(file).c_str(), FormatErrorWithCaption(error).c_str()),
        nullptr, MB_ICONERROR, GetForegroundWindow());
  return false;
}

namespace {

// The result is a view into the caller's bytes, valid only while they stay unchanged.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts matter: tolower is undefined for negative values, which bytes above 127
           // have where char is signed.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

} // namespace

// Splits the text into lines that keep their own line breaks, changes or adds one entry, and joins
// them again, so the other lines come back byte for byte, save that a last line without a break
// may gain one.
std::string WithIniValue(const std::string& bytes, const char16_t* section, const char16_t* key, const char16_t* value,
                         const char16_t* file) {
  const std::string app = ToCodePage(Text(section)), name = ToCodePage(Text(key));
  const std::string line = name + "=" + ToCodePage(Text(value)) + "\r\n";
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    // Without a further line break, find gives npos and the minimum picks the last byte.
    // "[A]\r\nx=1" (8 bytes) yields bytes 0 to 4, then 5 to 7.
    const size_t end = std::min(bytes.find('\n', start), bytes.size() - 1);
    lines.push_back(bytes.substr(start, end + 1 - start));
    start = end + 1;
  }
  // The first section of the name is the one read, as the profile functions read it.
  constexpr size_t kNone = static_cast<size_t>(-1);
  bool inSection = false;
  size_t found = kNone, insertAt = kNone; // insertAt: past the section's last line that holds text
  for (size_t i = 0; i < lines.size() && found == kNone; ++i) {
    const std::string_view text = Trimmed(lines[i]);
    if (!text.empty() && text.front() == '[') {
      if (inSection)
        break;
      const size_t close = text.find(']');
      inSection = close != std::string_view::npos && SameName(Trimmed(text.substr(1, close - 1)), app);
      if (inSection)
        insertAt = i + 1;
    } else if (inSection && !text.empty()) {
      // Blank lines don't move this on, so a new key lands right under the last entry and the gap
      // before the next section stays below it.
      insertAt = i + 1;
      const size_t equals = text.find('=');
      if (equals != std::string_view::npos && SameName(Trimmed(text.substr(0, equals)), name)) {
        found = i;
        // The file's spelling of the key stays, while blanks around "=" go and the line ends in
        // "\r\n": setting KEY to 2 turns "Key = 1" into "Key=2". The new string is complete before
        // the assignment replaces the bytes that the view points to.
        lines[i] = std::string(Trimmed(text.substr(0, equals))) + line.substr(name.size()); // its name kept
      }
    }
  }
  // Only the text's last line can lack a break; without this the added text would run on in the
  // same line. No line is empty, so back() is valid.
  const auto endLine = [&](size_t i) {
    if (lines[i].back() != '\n')
      lines[i] += "\r\n";
  };
  // insertAt is set as i + 1, so it is at least 1 here and the line before it exists.
  if (found == kNone && insertAt != kNone) {
    endLine(insertAt - 1);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
  } else if (found == kNone) {
    if (!lines.empty())
      endLine(lines.size() - 1);
    lines.push_back("[" + app + "]\r\n" + line);
  }
  std::string out;
  for (const std::string& l : lines)
    out += l;
  LogMessage(u"String write to file '%s'. Section='%s' Key='%s' Value='%s'.\r\n", Text(file).c_str(),
             Text(section).c_str(), Text(key).c_str(), LoggedValue(Text(key), Text(value)).c_str());
  return out;
}
