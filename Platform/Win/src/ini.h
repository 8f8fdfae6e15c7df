// The profile (ini) file model behind the GetPrivateProfile and WritePrivateProfile functions:
// bytes to sections and lines and back, lookups and edits. Exported for the fuzz target only.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kywin::ini {

// How the file is stored: chosen by its byte-order mark, kept when it is written back.
enum class Encoding { Ansi, Utf8, Utf16 };

// One line of a section: "key=value"; a key without '=' (no value); a comment (";...", no
// value); or a blank line (empty key, no value). Keys and values are trimmed of blanks.
struct Line {
  std::u16string key;
  std::optional<std::u16string> value;
  bool operator==(const Line&) const = default;
};

struct Section {
  std::u16string name; // trimmed
  bool header = true;  // false for the lines before the first "[section]"; never looked up
  std::vector<Line> lines;
  bool operator==(const Section&) const = default;
};

struct Profile {
  Encoding encoding = Encoding::Ansi;
  std::vector<Section> sections;
  bool operator==(const Profile&) const = default;
};

bool IsComment(const Line& line);
bool IsBlank(const Line& line);

// Any bytes give a profile: UTF-16LE or UTF-8 after their byte-order mark, else CP_ACP.
// One pass over the text; lines end at CR, LF or CR LF.
KYWIN_API Profile Parse(std::string_view bytes);
// Lines end with CR LF; the encoding's byte-order mark comes first.
KYWIN_API std::string Serialize(const Profile& profile);

// The first match, case-insensitively; names are trimmed first.
KYWIN_API const Section* FindSection(const Profile& profile, std::u16string_view name);
KYWIN_API const Line* FindKey(const Section& section, std::u16string_view key);

// The lists the profile functions hand out.
KYWIN_API std::vector<std::u16string> SectionNames(const Profile& profile);
KYWIN_API std::vector<std::u16string> KeyNames(const Section& section);     // keys with a value
KYWIN_API std::vector<std::u16string> SectionLines(const Section& section); // "key=value" or "key"

// Edits; each answers whether the profile changed. A new key goes after the section's last
// non-blank line, a new section at the end.
KYWIN_API bool SetValue(Profile& profile, std::u16string_view section, std::u16string_view key,
                        std::u16string_view value);
KYWIN_API bool DeleteKey(Profile& profile, std::u16string_view section, std::u16string_view key);
KYWIN_API bool DeleteSection(Profile& profile, std::u16string_view section); // every one of that name

} // namespace kywin::ini
