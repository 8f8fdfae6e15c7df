// Dialog texts to numbers and script arguments and back.
#include "Dialogs/DialogValues.h"

#include <KyrGeometry.h>

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

namespace {

// Cuts every UTF-16 unit down to a char, which loses nothing here because the number texts are
// plain ASCII.
std::string Narrow(const KyrStringW& s) {
  const std::u16string wide = Text(s);
  return std::string(wide.begin(), wide.end());
}

TEST(DialogValues, RealsReadBothSeparatorsAndShowAsPercentG) {
  // An empty text and one without a number both give 0, the same as a real zero; telling them
  // apart takes IsRealText.
  struct Case {
    const char16_t* text;
    double value;
  } cases[] = {
      {u"2,5", 2.5}, {u"2.5", 2.5}, {u"-0,75", -0.75}, {u"100", 100.0}, {u"1e3", 1000.0}, {u"", 0.0}, {u"abc", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_DOUBLE_EQ(ParseReal(c.text), c.value);
  }
  // Null reads like an empty text, for reals and for integers.
  EXPECT_DOUBLE_EQ(ParseReal(nullptr), 0.0);
  EXPECT_EQ(ParseInteger(u"42"), 42);
  EXPECT_EQ(ParseInteger(u"-7"), -7);
  EXPECT_EQ(ParseInteger(nullptr), 0);
  // "%g": six significant digits, no trailing zeros, exponent form for large numbers.
  EXPECT_EQ(Text(FormatNumberG(2.5)), u"2.5");
  EXPECT_EQ(Text(FormatNumberG(1.125)), u"1.125");
  EXPECT_EQ(Text(FormatNumberG(100)), u"100");
  // One third keeps six digits after the leading zero, since that zero is not significant.
  EXPECT_EQ(Text(FormatNumberG(1.0 / 3.0)), u"0.333333");
  EXPECT_EQ(Text(FormatNumberG(1234567)), u"1.23457e+06");
  EXPECT_EQ(Text(FormatNumberG(-7777777)), u"-7.77778e+06");
}

// The "%g" text is printf's, for every kind of value a table may hold.
TEST(DialogValues, FormatNumberGIsPrintfsPercentG) {
  // The values sit on both sides of each change of form: 0.0001 stays fixed while 1e-5 takes an
  // exponent, and 999999 stays fixed while 999999.5 rounds up to 1e+06. Negative zero keeps its
  // sign, and 5e-324 is the smallest double above zero.
  const double values[] = {0.0,
                           -0.0,
                           1e-5,
                           0.0001,
                           123456,
                           1234567,
                           999999.5,
                           1e300,
                           -2.5e-300,
                           0.1,
                           1.0 / 7,
                           58,
                           -58,
                           1,
                           999999,
                           -999999,
                           1e6,
                           -1e6,
                           -7777777,
                           5e-324,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double x : values) {
    char expected[64];
    // The expected text is made at run time, so the spelling of infinity and NaN follows the C
    // library in use.
    std::snprintf(expected, sizeof expected, "%g", x);
    EXPECT_EQ(Narrow(FormatNumberG(x)), expected) << expected;
  }
}

TEST(DialogValues, IsRealTextTakesOneWholeFiniteNumber) {
  // Blanks around the number and either separator pass, but a second separator, a blank inside or
  // anything left over refuses the text. 1e999 is well formed yet overflows to infinity, so it is
  // refused. Hexadecimal, inf and nan are refused too, although strtod would read them.
  struct Case {
    const char16_t* text;
    bool real;
  } cases[] = {
      {u"2,5", true},    {u"2.5", true}, {u" 12 ", true},   {u"-5", true},   {u"+0,5", true},
      {u"1e3", true},    {u".5", true},  {u"", false},      {u"   ", false}, {u"abc", false},
      {u"1.2.3", false}, {u"5x", false}, {u"1e999", false}, {u"inf", false}, {u"nan", false},
      {u"0x1A", false},  {u"-", false},  {u"1,2,3", false}, {u"1 2", false}, {u"e5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(IsRealText(c.text), c.real);
  }
  // Null is no number, just like the empty text.
  EXPECT_FALSE(IsRealText(nullptr));
}

TEST(DialogValues, ATextGoesIntoAnArgumentByItsType) {
  // The type the argument has beforehand decides the conversion, not the look of the text: "2,5"
  // becomes 2.5 in a number but stays "2,5" in a text argument. Any other type turns into a number
  // whose value does not come from the text.
  struct Case {
    int type;
    const char16_t* text;
    int typeAfter;
    double number;             // for a number afterwards
    const char16_t* textAfter; // for a text afterwards
  } cases[] = {
      {KYRPARAM_NUMBER, u"2,5", KYRPARAM_NUMBER, 2.5, nullptr},
      {KYRPARAM_NUMBER, u"12.75", KYRPARAM_NUMBER, 12.75, nullptr},
      {KYRPARAM_TEXT, u"Steel 45", KYRPARAM_TEXT, 0, u"Steel 45"},
      {KYRPARAM_TEXT, u"2,5", KYRPARAM_TEXT, 0, u"2,5"},
      {8, u"3", KYRPARAM_NUMBER, KYRPARAM_UNSET, nullptr}, // no number nor text: unset, text dropped
      {KYRPARAM_POINT, u"3", KYRPARAM_NUMBER, -0.12345, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EntityParam param;
    param.m_nType = c.type;
    // An old text is put in first, so a text argument that was not overwritten would show.
    param.m_strText = u"old";
    StringToParserValue(c.text, param);
    EXPECT_EQ(param.m_nType, c.typeAfter);
    // Only the member that the resulting type uses is compared; textAfter is null in the number
    // rows and must not reach the text comparison.
    if (c.typeAfter == KYRPARAM_NUMBER)
      EXPECT_DOUBLE_EQ(param.m_dValue, c.number);
    else
      EXPECT_EQ(Text(param.m_strText), c.textAfter);
  }
}

TEST(DialogValues, AnArgumentShowsByItsType) {
  EntityParam number;
  number.SetDouble(2.25);
  EXPECT_EQ(Text(ParserValueToString(number)), u"2.25");
  EntityParam text;
  text.SetText(u"Steel 45");
  EXPECT_EQ(Text(ParserValueToString(text)), u"Steel 45");
  // A point has no text form here and shows as an empty string.
  EntityParam point;
  point.SetPoint(KyGePoint3d(1, 2, 3));
  EXPECT_EQ(Text(ParserValueToString(point)), u"");
  // There and back: the text a dialog shows is the number it stores.
  EntityParam back;
  // This gives the argument the number type. StringToParserValue goes by the type it finds, so
  // without this line the text might not be read as a number.
  back.SetDouble(0);
  StringToParserValue(ParserValueToString(number), back);
  EXPECT_DOUBLE_EQ(back.m_dValue, 2.25);
}

} // namespace
