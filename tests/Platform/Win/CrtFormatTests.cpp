// The C runtime's wide formatting: the buffer rules of _vsnwprintf and _vscwprintf, the zero
// character, and the conversions only one of the string classes used to know. The conversions
// the string classes rely on are tested through them (KyrStringW::Format, CString::Format).
#include <wchar_crt.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

class WinCrtFormatTest : public ::testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override { kywin::ResetAll(); }
};

int Count(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = _vscwprintf(format, args);
  va_end(args);
  return n;
}

int Print(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = _vsnwprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// The whole text, zeros included, as the pair of calls gives it.
template <class... Args> std::u16string Text(const WCHAR* format, Args... args) {
  const int n = Count(format, args...);
  EXPECT_GE(n, 0);
  std::u16string out(static_cast<size_t>(n) + 1, u'#');
  EXPECT_EQ(Print(out.data(), out.size(), format, args...), n);
  EXPECT_EQ(out[static_cast<size_t>(n)], u'\0');
  out.resize(static_cast<size_t>(n));
  return out;
}

TEST_F(WinCrtFormatTest, BufferRules) {
  struct Case {
    const char* name;
    size_t count;
    int result;
    std::u16string buffer; // what the buffer of 8 '#' holds afterwards
  };
  const Case cases[] = {
      {"room for the terminator", 8, 5, std::u16string(u"ab 42\0##", 8)},
      {"exactly the text: no terminator", 5, 5, u"ab 42###"},
      {"too short: cut, no terminator", 3, -1, u"ab #####"},
      {"count 0: only the length", 0, 5, u"########"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string buffer(8, u'#');
    EXPECT_EQ(Print(buffer.data(), c.count, u"ab %d", 42), c.result);
    EXPECT_EQ(buffer, c.buffer);
  }
  EXPECT_EQ(Count(u"ab %d", 42), 5);
  EXPECT_EQ(Print(nullptr, 0, u"ab %d", 42), 5);
}

TEST_F(WinCrtFormatTest, InvalidArgumentsAnswerMinusOne) {
  WCHAR buffer[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(Count(nullptr), -1);
  EXPECT_EQ(Print(buffer, 4, nullptr), -1);
  EXPECT_EQ(Print(nullptr, 4, u"x"), -1);
  EXPECT_EQ(buffer[0], u'#');
}

TEST_F(WinCrtFormatTest, ZeroCharacterIsWrittenAndCounted) {
  EXPECT_EQ(Text(u"ab%cde", 0), std::u16string(u"ab\0de", 5));
  EXPECT_EQ(Text(u"[%3c]", 0), std::u16string(u"[  \0]", 5));
}

TEST_F(WinCrtFormatTest, ConversionsOfTheWidePrintf) {
  const char* narrow = "\xc3\xce\xd1\xd2"; // "ГОСТ" in 1251
  struct Case {
    const char* name;
    std::u16string got;
    std::u16string want;
  };
  const Case cases[] = {
      {"hh makes %s and %c narrow", Text(u"%hhs|%hhc", narrow, 'A'), u"ГОСТ|A"},
      {"%C narrow, %lC and %wC wide", Text(u"%C%lC%wC", '\xc3', u'Ж', u'ж'), u"ГЖж"},
      {"%.2S cuts the narrow text", Text(u"%.2S|%-4hs|", narrow, "ab"), u"ГО|ab  |"},
      {"%o", Text(u"%o %#o", 8u, 8u), u"10 010"},
      {"%E %F %a", Text(u"%.2E %F %a", 1500.0, 1.5, 1.0), u"1.50E+03 1.500000 0x1p+0"},
      {"I32, I, z", Text(u"%I32d %Id %zu", -1, static_cast<intptr_t>(-2), static_cast<size_t>(3)), u"-1 -2 3"},
      {"%n refused and copied", Text(u"a%nb%%"), u"a%nb%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, c.want);
  }
  EXPECT_EQ(Count(u"%2000000000d|%.*s", 1, 2000000000, u"ab"), (1 << 20) + 3); // widths are cut
}

} // namespace
