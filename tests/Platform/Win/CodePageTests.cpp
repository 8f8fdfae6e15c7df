// Code pages: round trips of Cyrillic text, unmappable characters, the Windows length rules.
#include <windows.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Code pages are process-wide state that a test may change, so they are reset on both sides.
// TearDown also runs after a failed ASSERT, which keeps a changed code page out of the next test.
class WinCodePageTest : public ::testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override { kywin::ResetAll(); }
};

// The first call has no buffer and asks for the length; the second must fill exactly that many
// units. The size is passed explicitly, so no terminator is counted: the 15 bytes of the 1251
// greeting give 15 units. If the length comes back as 0, the result is an empty string, and the
// caller's comparison has to catch it.
std::u16string ToWide(UINT cp, const std::string& bytes, DWORD flags = 0) {
  const int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), out.data(), n), n);
  return out;
}

// Both calls get the same default character and flag pointer, so on return the flag tells about
// the real conversion. For CP_UTF8 usedDefault must stay null, because InvalidCalls shows that
// such a call is refused.
std::string ToBytes(UINT cp, const std::u16string& text, BOOL* usedDefault = nullptr, LPCSTR defaultChar = nullptr) {
  const int n =
      WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, defaultChar, usedDefault);
  std::string out(static_cast<size_t>(n), '\0');
  EXPECT_EQ(
      WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, defaultChar, usedDefault),
      n);
  return out;
}

TEST_F(WinCodePageTest, RoundTrips) {
  struct Case {
    UINT codePage;
    std::u16string text;
    std::string bytes;
  };
  // The CP_ACP and CP_OEMCP rows repeat the 1251 and 866 bytes, which ties them to the defaults
  // that ResetAll restores. In the UTF-8 row 16 bytes make 8 units, since the last character takes
  // four bytes but two units.
  const Case cases[] = {
      {1251, u"Привет, мир! Ёё", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xA8\xB8"},
      {CP_ACP, u"Привет, мир! Ёё", "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0! \xA8\xB8"},
      {866, u"Привет, мир! Ёё", "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0! \xF0\xF1"},
      {CP_OEMCP, u"Привет, мир! Ёё", "\x8F\xE0\xA8\xA2\xA5\xE2, \xAC\xA8\xE0! \xF0\xF1"},
      {1252, u"Café €", "Caf\xE9 \x80"},
      {1251, u"№ €", "\xB9 \x88"},
      {CP_UTF8, u"Ёлка €😀", "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0 \xE2\x82\xAC\xF0\x9F\x98\x80"},
      {1252, u"\u0081", "\x81"}, // a byte the code page leaves undefined stands for the C1 control
  };
  for (const Case& c : cases) {
    // Starts as TRUE, so a conversion that never writes the flag fails the check below.
    BOOL used = TRUE;
    EXPECT_EQ(ToWide(c.codePage, c.bytes), c.text) << c.codePage;
    EXPECT_EQ(ToBytes(c.codePage, c.text, c.codePage == CP_UTF8 ? nullptr : &used), c.bytes) << c.codePage;
    if (c.codePage != CP_UTF8) {
      EXPECT_FALSE(used) << c.codePage;
    }
  }
}

TEST_F(WinCodePageTest, UnmappableCharactersBecomeTheDefaultCharacter) {
  struct Case {
    UINT codePage;
    std::u16string text;
    LPCSTR defaultChar;
    std::string expected;
  };
  const Case cases[] = {
      {1251, u"café", nullptr, "caf?"}, {1251, u"a中b", "*", "a*b"},
      {1251, u"x😀y", nullptr, "x?y"}, // a surrogate pair is one character
      {866, u"€5", nullptr, "?5"},      {1252, u"Жук", nullptr, "???"},
  };
  for (const Case& c : cases) {
    // Starts as FALSE, the opposite of RoundTrips, so the call itself must set it.
    BOOL used = FALSE;
    EXPECT_EQ(ToBytes(c.codePage, c.text, &used, c.defaultChar), c.expected);
    EXPECT_TRUE(used);
  }
}

TEST_F(WinCodePageTest, LengthRules) {
  WCHAR wide[16];
  // -1: the terminator is converted and counted.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0\xC1", -1, nullptr, 0), 3);
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0\xC1", -1, wide, 16), 3);
  // The s suffix keeps the literal's length, so the zero written by the call is compared as the
  // third unit.
  EXPECT_EQ(std::u16string(wide, 3), u"АБ\0"s);
  // An explicit length converts no terminator.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0\xC1", 2, wide, 16), 2);
  // Too small.
  SetLastError(0);
  // Three units are needed and two are offered. The last error was cleared just before, so the
  // code read next comes from this call.
  EXPECT_EQ(MultiByteToWideChar(1251, 0, "\xC0\xC1", -1, wide, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  char narrow[16];
  EXPECT_EQ(WideCharToMultiByte(866, 0, u"АБ", -1, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(866, 0, u"АБ", -1, narrow, 16, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(narrow, 3), "\x80\x81\0"s);
  SetLastError(0);
  // With an explicit length two bytes are needed and one is offered.
  EXPECT_EQ(WideCharToMultiByte(866, 0, u"АБ", 2, narrow, 1, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(WinCodePageTest, InvalidCalls) {
  // The buffers are static so that the lambdas below can use them without a capture; a lambda with
  // a capture would not convert to the plain function pointer in Case.
  static WCHAR wide[8];
  static char narrow[8];
  static BOOL used;
  struct Case {
    const char* what;
    int (*call)();
    DWORD error;
  };
  const Case cases[] = {
      {"null source", [] { return MultiByteToWideChar(1251, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"empty source", [] { return MultiByteToWideChar(1251, 0, "abc", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"negative size", [] { return MultiByteToWideChar(1251, 0, "abc", 3, wide, -1); }, ERROR_INVALID_PARAMETER},
      {"unknown code page", [] { return MultiByteToWideChar(4711, 0, "abc", 3, wide, 8); }, ERROR_INVALID_PARAMETER},
      {"null wide source", [] { return WideCharToMultiByte(1251, 0, nullptr, 3, narrow, 8, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"UTF-8 has no default character",
       [] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, nullptr, &used); }, ERROR_INVALID_PARAMETER},
      {"UTF-8 flags", [] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8); },
       ERROR_INVALID_FLAGS},
      {"strict UTF-8", [] { return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8); },
       ERROR_NO_UNICODE_TRANSLATION},
      {"strict UTF-16",
       [] { return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"\xD800", 1, narrow, 8, nullptr, nullptr); },
       ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const Case& c : cases) {
    // Neighbouring cases often expect the same code, so one left over from the case before would
    // pass unnoticed.
    SetLastError(0);
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST_F(WinCodePageTest, BadUtf8BecomesReplacementCharacters) {
  // The literals are split because b is a hex digit and would be read as part of the escape before
  // it. FF can never start a character, and C3 lacks its second byte; each becomes one U+FFFD.
  EXPECT_EQ(ToWide(CP_UTF8, "a\xFF"
                            "b\xC3"),
            u"a\xFFFD"
            u"b\xFFFD");
  EXPECT_EQ(ToBytes(CP_UTF8, u"x\xD800y"), "x\xEF\xBF\xBDy") << "a lone surrogate";
}

TEST_F(WinCodePageTest, CodePagesCanBeChanged) {
  EXPECT_EQ(GetACP(), 1251u);
  EXPECT_EQ(GetOEMCP(), 866u);
  ASSERT_TRUE(kywin::SetCodePages(1252, 866));
  EXPECT_EQ(GetACP(), 1252u);
  // The same byte is a Cyrillic letter in 1251, so this result shows that CP_ACP follows the
  // change.
  EXPECT_EQ(ToWide(CP_ACP, "\xE9"), u"é");
  OutputDebugStringA("caf\xE9");
  EXPECT_EQ(kywin::TakeDebugOutput(), std::vector<std::u16string>{u"café"}) << "A functions read CP_ACP";
  EXPECT_FALSE(kywin::SetCodePages(4711, 866));
  // Here the first number is a good one and the second is not. The ANSI page must stay 1252, so a
  // refused pair may not be taken by half.
  EXPECT_FALSE(kywin::SetCodePages(1251, 0));
  EXPECT_EQ(GetACP(), 1252u) << "unchanged by a refused call";
  kywin::ResetAll();
  EXPECT_EQ(GetACP(), 1251u);
}

} // namespace
