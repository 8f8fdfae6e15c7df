// The one UTF-8 <-> UTF-16 conversion (kywin/utf8.h): each table row was worked out by hand
// from the encoding's bit layout, and the ill-formed rows from its maximal-subpart rule.
#include <kywin/utf8.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using kywin::BadText;

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string replaced; // under BadText::Replace
  std::u16string kept;     // under BadText::Keep
  bool wellFormed;
};

const std::vector<DecodeCase>& DecodeCases() {
  static const std::vector<DecodeCase> cases = {
      {"empty", "", u"", u"", true},
      {"ascii", "Az0\x7F", u"Az0\x7F", u"Az0\x7F", true},
      {"nul", "a\0b"s, u"a\0b"s, u"a\0b"s, true},
      {"two-byte lowest", "\xC2\x80", u"\x0080", u"\x0080", true},
      {"two-byte e acute", "\xC3\xA9", u"\x00E9", u"\x00E9", true},
      {"two-byte cyrillic", "\xD0\x96", u"\x0416", u"\x0416", true},
      {"two-byte highest", "\xDF\xBF", u"\x07FF", u"\x07FF", true},
      {"three-byte lowest", "\xE0\xA0\x80", u"\x0800", u"\x0800", true},
      {"three-byte euro", "\xE2\x82\xAC", u"\x20AC", u"\x20AC", true},
      {"three-byte below surrogates", "\xED\x9F\xBF", u"\xD7FF", u"\xD7FF", true},
      {"three-byte above surrogates", "\xEE\x80\x80", u"\xE000", u"\xE000", true},
      {"three-byte highest", "\xEF\xBF\xBF", u"\xFFFF", u"\xFFFF", true},
      {"four-byte lowest", "\xF0\x90\x80\x80", u"\xD800\xDC00", u"\xD800\xDC00", true},
      {"four-byte emoji", "\xF0\x9F\x98\x80", u"\xD83D\xDE00", u"\xD83D\xDE00", true},
      {"four-byte highest", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", u"\xDBFF\xDFFF", true},
      {"mixed", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z", u"a\x00E9\x20AC\xD83D\xDE00z", u"a\x00E9\x20AC\xD83D\xDE00z",
       true},
      {"lone continuation", "\x80", u"\xFFFD", u"\x0080", false},
      {"never a lead", "\xC1\xF5\xFF", u"\xFFFD\xFFFD\xFFFD", u"\x00C1\x00F5\x00FF", false},
      {"overlong two-byte", "\xC0\x80", u"\xFFFD\xFFFD", u"\x00C0\x0080", false},
      {"overlong three-byte", "\xE0\x80\x80", u"\xFFFD\xFFFD\xFFFD", u"\x00E0\x0080\x0080", false},
      {"overlong four-byte", "\xF0\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD", u"\x00F0\x0080\x0080\x0080", false},
      {"cut at the end", "a\xC3", u"a\xFFFD", u"a\x00C3", false},
      {"three-byte cut, one subpart", "\xE2\x82", u"\xFFFD", u"\x00E2\x0082", false},
      {"three-byte broken by ascii",
       "\xE2\x82"
       "A",
       u"\xFFFD"
       u"A",
       u"\x00E2\x0082"
       u"A",
       false},
      {"four-byte cut, one subpart", "\xF0\x9F\x98z", u"\xFFFDz", u"\x00F0\x009F\x0098z", false},
      {"encoded lead surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", u"\xD800", false},
      {"encoded trail surrogate", "\xED\xBF\xBF", u"\xFFFD\xFFFD\xFFFD", u"\xDFFF", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD", u"\x00F4\x0090\x0080\x0080", false},
  };
  return cases;
}

struct EncodeCase {
  const char* name;
  std::u16string text;
  std::string replaced; // under BadText::Replace
  std::string kept;     // under BadText::Keep
};

const std::vector<EncodeCase>& EncodeCases() {
  static const std::vector<EncodeCase> cases = {
      {"empty", u"", "", ""},
      {"ascii", u"Az0\x7F", "Az0\x7F", "Az0\x7F"},
      {"two-byte lowest", u"\x0080", "\xC2\x80", "\xC2\x80"},
      {"two-byte cyrillic", u"\x0416", "\xD0\x96", "\xD0\x96"},
      {"two-byte highest", u"\x07FF", "\xDF\xBF", "\xDF\xBF"},
      {"three-byte lowest", u"\x0800", "\xE0\xA0\x80", "\xE0\xA0\x80"},
      {"three-byte euro", u"\x20AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"three-byte highest", u"\xFFFF", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
      {"pair lowest", u"\xD800\xDC00", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
      {"pair emoji", u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"pair highest", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
      {"lone lead", u"\xD800", "\xEF\xBF\xBD", "\xED\xA0\x80"},
      {"lone trail", u"\xDFFF", "\xEF\xBF\xBD", "\xED\xBF\xBF"},
      {"lead before ascii",
       u"\xD83D"
       u"A",
       "\xEF\xBF\xBD"
       "A",
       "\xED\xA0\xBD"
       "A"},
      {"lead at the end", u"a\xDBFF", "a\xEF\xBF\xBD", "a\xED\xAF\xBF"},
      {"halves swapped", u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xED\xB8\x80\xED\xA0\xBD"},
  };
  return cases;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes)
    out += "0123456789ABCDEF"[c >> 4], out += "0123456789ABCDEF"[c & 15], out += ' ';
  return out;
}

std::string Hex(const std::u16string& text) {
  std::string out;
  for (char16_t c : text)
    for (int shift = 12; shift >= 0; shift -= 4)
      out += "0123456789ABCDEF"[(c >> shift) & 15];
  return out;
}

TEST(Utf8Test, DecodesByTheTable) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(kywin::Utf8ToUtf16(c.bytes)), Hex(c.replaced));
    EXPECT_EQ(Hex(kywin::Utf8ToUtf16(c.bytes, BadText::Replace)), Hex(c.replaced));
    EXPECT_EQ(Hex(kywin::Utf8ToUtf16(c.bytes, BadText::Keep)), Hex(c.kept));
  }
}

TEST(Utf8Test, EncodesByTheTable) {
  for (const EncodeCase& c : EncodeCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(kywin::Utf16ToUtf8(c.text)), Hex(c.replaced));
    EXPECT_EQ(Hex(kywin::Utf16ToUtf8(c.text, BadText::Replace)), Hex(c.replaced));
    EXPECT_EQ(Hex(kywin::Utf16ToUtf8(c.text, BadText::Keep)), Hex(c.kept));
  }
}

// Keep loses nothing: every UTF-16 text, lone surrogates included, comes back from its bytes.
TEST(Utf8Test, KeepRoundTripsEveryText) {
  for (const EncodeCase& c : EncodeCases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(kywin::Utf8ToUtf16(kywin::Utf16ToUtf8(c.text, BadText::Keep), BadText::Keep)), Hex(c.text));
  }
}

// The Windows stand-in's CP_UTF8 is the same conversion, and its strict flags refuse exactly
// the ill-formed rows.
TEST(Utf8Test, CodePageUtf8IsTheSameConversion) {
  for (const DecodeCase& c : DecodeCases()) {
    if (c.bytes.empty())
      continue; // Windows refuses an empty input
    SCOPED_TRACE(c.name);
    const int size = static_cast<int>(c.bytes.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), size, nullptr, 0);
    std::u16string wide(static_cast<size_t>(n), u'\0');
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, c.bytes.data(), size, wide.data(), n), n);
    EXPECT_EQ(Hex(wide), Hex(c.replaced));
    SetLastError(0);
    const int strict = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes.data(), size, nullptr, 0);
    EXPECT_EQ(strict != 0, c.wellFormed);
    if (!c.wellFormed) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
  }
  for (const EncodeCase& c : EncodeCases()) {
    if (c.text.empty())
      continue;
    SCOPED_TRACE(c.name);
    const int size = static_cast<int>(c.text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, c.text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(n), '\0');
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, c.text.data(), size, bytes.data(), n, nullptr, nullptr), n);
    EXPECT_EQ(Hex(bytes), Hex(c.replaced));
    const bool lone = c.replaced.find("\xEF\xBF\xBD") != std::string::npos;
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, c.text.data(), size, nullptr, 0, nullptr, nullptr) !=
                  0,
              !lone);
  }
}

} // namespace
