// Profile file model: parsing, writing, lookups and edits.
#include "ini.h"

#include "internal.h"

#include <algorithm>

namespace kywin::ini {
namespace {

using detail::EqualNoCase;

// Turns the bytes of a profile file into sections of lines, and back. Parse decodes by byte-order
// mark, trims each line and files it under the latest header; Serialize writes the same structure
// in the stored encoding. Lookups return pointers into the profile, and the edits build on them,
// so such a pointer must not be kept across an edit. Comments and blank lines are kept as lines,
// so they survive a rewrite.
bool IsBlankChar(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\n'; }

// Returns a view into the caller's text, which must outlive it.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlankChar(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && IsBlankChar(s.back()))
    s.remove_suffix(1);
  return s;
}

std::u16string Decode(std::string_view bytes, Encoding& encoding) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    encoding = Encoding::Utf16;
    std::u16string text((bytes.size() - 2) / 2, u'\0'); // an odd last byte is no character
    // The low byte comes first. The casts to unsigned char keep bytes from 0x80 up from being
    // sign-extended into the other half.
    for (size_t i = 0; i < text.size(); ++i)
      text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                      static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    return text;
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding = Encoding::Utf8;
    return Utf8ToUtf16(bytes.substr(3));
  }
  encoding = Encoding::Ansi;
  return detail::ToWide(CP_ACP, bytes);
}

Line ParseLine(std::u16string_view text) {
  // Tested before looking for '=', so a comment such as ";a=b" stays whole and does not become a
  // key.
  if (text.empty() || text[0] == u';')
    return {std::u16string(text), std::nullopt};
  // The first '=' splits, so "a=b=c" has the key "a" and the value "b=c". "a=" has an empty value,
  // which differs from "a" with none.
  const size_t eq = text.find(u'=');
  if (eq == std::u16string_view::npos)
    return {std::u16string(text), std::nullopt};
  return {std::u16string(Trim(text.substr(0, eq))), std::u16string(Trim(text.substr(eq + 1)))};
}

// The const_cast is sound because the profile passed in is not const; it saves a second copy of
// the search.
Section* FindMutable(Profile& profile, std::u16string_view name) {
  return const_cast<Section*>(FindSection(profile, name));
}

} // namespace

bool IsComment(const Line& line) { return !line.value && !line.key.empty() && line.key[0] == u';'; }
bool IsBlank(const Line& line) { return !line.value && line.key.empty(); }

Profile Parse(std::string_view bytes) {
  Profile profile;
  const std::u16string text = Decode(bytes, profile.encoding);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(u"\r\n", pos);
    if (end == std::u16string::npos)
      end = text.size();
    const std::u16string_view line = Trim(std::u16string_view(text).substr(pos, end - pos));
    pos = end;
    // CR LF is consumed as one line end, while two line ends in a row give a blank line. A line
    // end at the very end of the text adds no extra line.
    if (pos < text.size() && text[pos] == u'\r')
      ++pos;
    if (pos < text.size() && text[pos] == u'\n')
      ++pos;

    // The last ']' closes the name, so "[a]b] x" names the section "a]b" and the rest is dropped.
    // A '[' with no ']' is read as an ordinary line.
    const size_t close = line.rfind(u']');
    if (!line.empty() && line[0] == u'[' && close != std::u16string_view::npos) {
      profile.sections.push_back({std::u16string(Trim(line.substr(1, close - 1))), true, {}});
      continue;
    }
    // Lines before the first header need a section to hold them; header false keeps Serialize from
    // writing a "[]" that was not there.
    if (profile.sections.empty())
      profile.sections.push_back({u"", false, {}});
    profile.sections.back().lines.push_back(ParseLine(line));
  }
  return profile;
}

// Spacing is not restored: "a = b" was trimmed on parsing and is written as "a=b".
std::string Serialize(const Profile& profile) {
  std::u16string text;
  for (const Section& section : profile.sections) {
    if (section.header)
      text += u"[" + section.name + u"]\r\n";
    for (const Line& line : section.lines) {
      text += line.key;
      if (line.value)
        text += u"=" + *line.value;
      text += u"\r\n";
    }
  }
  switch (profile.encoding) {
  case Encoding::Utf16: {
    std::string bytes = "\xFF\xFE";
    // Written low byte first, matching Decode.
    for (char16_t c : text) {
      bytes.push_back(static_cast<char>(c & 0xFF));
      bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
  }
  case Encoding::Utf8: return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
  case Encoding::Ansi: break;
  }
  return detail::FromWide(CP_ACP, text);
}

const Section* FindSection(const Profile& profile, std::u16string_view name) {
  name = Trim(name);
  // Sections without a header are skipped, so an empty name cannot find the lines before the first
  // header.
  for (const Section& s : profile.sections)
    if (s.header && EqualNoCase(s.name, name))
      return &s;
  return nullptr;
}

const Line* FindKey(const Section& section, std::u16string_view key) {
  key = Trim(key);
  // A key without '=' matches too, so a caller must check that the line has a value.
  for (const Line& line : section.lines)
    if (!IsBlank(line) && !IsComment(line) && EqualNoCase(line.key, key))
      return &line;
  return nullptr;
}

std::vector<std::u16string> SectionNames(const Profile& profile) {
  std::vector<std::u16string> names;
  for (const Section& s : profile.sections)
    if (s.header)
      names.push_back(s.name);
  return names;
}

std::vector<std::u16string> KeyNames(const Section& section) {
  std::vector<std::u16string> names;
  // Comments, blank lines and keys without '=' all lack a value, so this one test leaves them out.
  // SectionLines does keep the bare keys.
  for (const Line& line : section.lines)
    if (line.value)
      names.push_back(line.key);
  return names;
}

std::vector<std::u16string> SectionLines(const Section& section) {
  std::vector<std::u16string> lines;
  for (const Line& line : section.lines) {
    if (IsBlank(line) || IsComment(line))
      continue;
    lines.push_back(line.value ? line.key + u"=" + *line.value : line.key);
  }
  return lines;
}

// Changes the first matching key of the first matching section and leaves later duplicates alone.
// Missing sections and keys are created with trimmed names, but the value is stored as given.
bool SetValue(Profile& profile, std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  Section* s = FindMutable(profile, section);
  if (!s) {
    profile.sections.push_back(
        {std::u16string(Trim(section)), true, {{std::u16string(Trim(key)), std::u16string(value)}}});
    return true;
  }
  if (Line* line = const_cast<Line*>(FindKey(*s, key))) {
    // An equal value reports no change. A key that had no '=' differs even from an empty value, so
    // it gains one.
    if (line->value == value)
      return false;
    line->value = std::u16string(value);
    return true;
  }
  // Steps back over trailing blank lines, so the new key joins the others and the gap before the
  // next section stays.
  auto at = s->lines.end();
  while (at != s->lines.begin() && IsBlank(*(at - 1)))
    --at;
  s->lines.insert(at, {std::u16string(Trim(key)), std::u16string(value)});
  return true;
}

bool DeleteKey(Profile& profile, std::u16string_view section, std::u16string_view key) {
  Section* s = FindMutable(profile, section);
  const Line* line = s ? FindKey(*s, key) : nullptr;
  if (!line)
    return false;
  // The pointer's distance from the start of the vector gives the index to erase. Only the first
  // key of that name goes.
  s->lines.erase(s->lines.begin() + (line - s->lines.data()));
  return true;
}

bool DeleteSection(Profile& profile, std::u16string_view section) {
  section = Trim(section);
  const size_t before = profile.sections.size();
  // Removes every section of that name, since erasing only the first would let a later duplicate
  // be found in its place.
  std::erase_if(profile.sections, [&](const Section& s) { return s.header && EqualNoCase(s.name, section); });
  return profile.sections.size() != before;
}

} // namespace kywin::ini
