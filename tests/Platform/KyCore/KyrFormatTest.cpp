// KyrStringW::Format: the conversions, flags, widths and precisions the plug-ins use.

#include <KyrString.h>

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct FormatCase {
  const char* name;
  std::function<void(KyrStringW&)> format;
  std::u16string expected;
};

TEST(KyrStringWFormat, Conversions) {
  const WCHAR* nullText = nullptr;
  const char* nullNarrow = nullptr;
  const std::vector<FormatCase> cases = {
      {"plain text", [](KyrStringW& s) { s.Format(u"no conversions"); }, u"no conversions"},
      {"%d", [](KyrStringW& s) { s.Format(u"%d", 42); }, u"42"},
      {"%i negative", [](KyrStringW& s) { s.Format(u"%i", -7); }, u"-7"},
      {"%5d", [](KyrStringW& s) { s.Format(u"[%5d]", 42); }, u"[   42]"},
      {"%-5d", [](KyrStringW& s) { s.Format(u"[%-5d]", 42); }, u"[42   ]"},
      {"%02d", [](KyrStringW& s) { s.Format(u"%02d:%02i", 5, 7); }, u"05:07"},
      {"%04d negative", [](KyrStringW& s) { s.Format(u"%04d", -5); }, u"-005"},
      {"%+d", [](KyrStringW& s) { s.Format(u"%+d", 42); }, u"+42"},
      {"% d", [](KyrStringW& s) { s.Format(u"% d", 42); }, u" 42"},
      {"%u", [](KyrStringW& s) { s.Format(u"%u", 4294967295u); }, u"4294967295"},
      {"%x %X", [](KyrStringW& s) { s.Format(u"%x %X", 255, 255); }, u"ff FF"},
      {"%#x", [](KyrStringW& s) { s.Format(u"%#x", 255); }, u"0xff"},
      {"%08X", [](KyrStringW& s) { s.Format(u"%08X", 0xBEEFu); }, u"0000BEEF"},
      {"%08lx", [](KyrStringW& s) { s.Format(u"%08lx", 0x8007000Eu); }, u"8007000e"},
      {"%ld is 32-bit", [](KyrStringW& s) { s.Format(u"%ld|%d", static_cast<LONG>(-3), 4); }, u"-3|4"},
      {"%I64X", [](KyrStringW& s) { s.Format(u"%I64X", 0x1234567890ABCDEFull); }, u"1234567890ABCDEF"},
      {"%lld", [](KyrStringW& s) { s.Format(u"%lld", -9000000000ll); }, u"-9000000000"},
      {"%hd", [](KyrStringW& s) { s.Format(u"%hd", 70000); }, u"4464"},
      {"%s", [](KyrStringW& s) { s.Format(u"%s", u"Привет"); }, u"Привет"},
      {"%ls", [](KyrStringW& s) { s.Format(u"<%ls>", u"Ду50"); }, u"<Ду50>"},
      {"%16s", [](KyrStringW& s) { s.Format(u"%16s", u"Point"); }, u"           Point"},
      {"%-8s", [](KyrStringW& s) { s.Format(u"%-8s|", u"ab"); }, u"ab      |"},
      {"%.2s", [](KyrStringW& s) { s.Format(u"%.2s", u"Труба"); }, u"Тр"},
      {"%s null", [nullText](KyrStringW& s) { s.Format(u"%s", nullText); }, u"(null)"},
      {"%S narrow", [](KyrStringW& s) { s.Format(u"%S", "abc"); }, u"abc"},
      {"%hs narrow", [](KyrStringW& s) { s.Format(u"%hs!", "xy"); }, u"xy!"},
      {"%S null", [nullNarrow](KyrStringW& s) { s.Format(u"%S", nullNarrow); }, u"(null)"},
      {"%c", [](KyrStringW& s) { s.Format(u"%c%c", u'Ж', u'a'); }, u"Жa"},
      {"%3c", [](KyrStringW& s) { s.Format(u"%3c", u'x'); }, u"  x"},
      {"%f", [](KyrStringW& s) { s.Format(u"%f", 1.5); }, u"1.500000"},
      {"%.3lf zero", [](KyrStringW& s) { s.Format(u"%.3lf", 0.0); }, u"0.000"},
      {"%.3lf", [](KyrStringW& s) { s.Format(u"%.3lf", 2.5); }, u"2.500"},
      {"%.3lf rounding", [](KyrStringW& s) { s.Format(u"%.3lf", 1.23456); }, u"1.235"},
      {"%12.3lf", [](KyrStringW& s) { s.Format(u"%12.3lf", -12.5); }, u"     -12.500"},
      {"%.1lf", [](KyrStringW& s) { s.Format(u"%.1lf", 0.05); }, u"0.1"},
      {"%.2f", [](KyrStringW& s) { s.Format(u"%.2f", 3.14159); }, u"3.14"},
      {"%g", [](KyrStringW& s) { s.Format(u"%g %g %g", 0.0001, 1e20, 100.0); }, u"0.0001 1e+20 100"},
      {"%.14g", [](KyrStringW& s) { s.Format(u"%.14g", 0.1); }, u"0.1"},
      {"%.15g", [](KyrStringW& s) { s.Format(u"%.15g", 2.0 / 3.0); }, u"0.666666666666667"},
      {"%e", [](KyrStringW& s) { s.Format(u"%e", 12345.678); }, u"1.234568e+04"},
      {"%*d", [](KyrStringW& s) { s.Format(u"[%*d]", 5, 42); }, u"[   42]"},
      {"%*d negative width", [](KyrStringW& s) { s.Format(u"[%*d]", -5, 42); }, u"[42   ]"},
      {"%.*f", [](KyrStringW& s) { s.Format(u"%.*f", 2, 3.14159); }, u"3.14"},
      {"%.*s", [](KyrStringW& s) { s.Format(u"%.*s", 3, u"abcdef"); }, u"abc"},
      {"%p", [](KyrStringW& s) { s.Format(u"%p", reinterpret_cast<void*>(0x12AB)); }, u"00000000000012AB"},
      {"%%", [](KyrStringW& s) { s.Format(u"100%% %d%%", 5); }, u"100% 5%"},
      {"unknown conversion copied", [](KyrStringW& s) { s.Format(u"%y %d", 3); }, u"%y 3"},
      {"%n not supported", [](KyrStringW& s) { s.Format(u"a%nb"); }, u"a%nb"},
      {"trailing percent", [](KyrStringW& s) { s.Format(u"50%"); }, u"50%"},
      {"unfinished spec", [](KyrStringW& s) { s.Format(u"x%5"); }, u"x%5"},
      {"Cyrillic format text", [](KyrStringW& s) { s.Format(u"Труба %d мм, %s", 50, u"сталь"); },
       u"Труба 50 мм, сталь"},
      {"%c zero ends the text", [](KyrStringW& s) { s.Format(u"ab%cde", 0); }, u"ab"},
      {"null format", [](KyrStringW& s) { s.Format(nullptr); }, u""},
      {"vertex line", [](KyrStringW& s) { s.Format(u"  %d\t%12.3lf\t%12.3lf\r\n", 1, 10.0, -2.25); },
       u"  1\t      10.000\t      -2.250\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyrStringW s(u"previous content");
    c.format(s);
    EXPECT_EQ(Text(s), c.expected);
    EXPECT_EQ(s.GetLength(), static_cast<int>(c.expected.size()));
  }
}

TEST(KyrStringWFormat, LongOutputAndArgumentsFromItself) {
  const std::u16string long_text(5000, u'я');
  KyrStringW s;
  s.Format(u"<%s>", long_text.c_str());
  EXPECT_EQ(s.GetLength(), 5002);
  EXPECT_EQ(Text(s), u"<" + long_text + u">");

  // The argument may be the string being formatted.
  KyrStringW self(u"abc");
  KyrStringW shared(self);
  self.Format(u"%s-%s", static_cast<const WCHAR*>(self), static_cast<const WCHAR*>(self));
  EXPECT_EQ(Text(self), u"abc-abc");
  EXPECT_EQ(Text(shared), u"abc");
}

TEST(KyrStringWFormat, HugeWidthIsBounded) {
  KyrStringW s;
  s.Format(u"%2000000000d", 1);
  EXPECT_LE(s.GetLength(), 1 << 20);
  EXPECT_EQ(static_cast<const WCHAR*>(s)[s.GetLength() - 1], u'1');
}

} // namespace
