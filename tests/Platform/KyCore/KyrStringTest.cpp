// KyrStringW and KyrStringA: buffer layout, sharing, and the text operations.

#include <KyrString.h>

#include <kywin/testing.h>

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The header as the plug-ins' headers see it: 12 bytes before the text, the length
// in the second 32-bit field.
int32_t HeaderLength(const void* text) {
  int32_t length = 0;
  std::memcpy(&length, static_cast<const BYTE*>(text) - 12 + 4, sizeof(length));
  return length;
}
int32_t HeaderRefs(const void* text) {
  int32_t refs = 0;
  std::memcpy(&refs, static_cast<const BYTE*>(text) - 12, sizeof(refs));
  return refs;
}

// Text never null, header length equal to the real length and to GetLength.
void ExpectSound(const KyrStringW& s) {
  const WCHAR* text = s;
  ASSERT_NE(text, nullptr);
  const auto real = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
  EXPECT_EQ(HeaderLength(text), real);
  EXPECT_EQ(s.GetLength(), real);
  EXPECT_EQ(s.IsEmpty(), real == 0);
}

TEST(KyrStringW, DefaultTakesTheSharedEmptyBuffer) {
  KyrStringW a;
  KyrStringW b;
  const WCHAR* empty = KyrStringW::GetEmptyString();
  EXPECT_EQ(static_cast<const WCHAR*>(a), empty);
  EXPECT_EQ(static_cast<const WCHAR*>(b), empty);
  EXPECT_EQ(empty[0], 0);
  ExpectSound(a);
  EXPECT_TRUE(a.IsEmpty());
}

TEST(KyrStringW, HeaderHoldsTheLengthInItsSecondField) {
  KyrStringW s(u"Труба DN50");
  EXPECT_EQ(HeaderLength(static_cast<const WCHAR*>(s)), 10);
  EXPECT_EQ(s.GetLength(), 10);
  EXPECT_EQ(sizeof(KyrStringW), sizeof(void*));
  EXPECT_EQ(sizeof(KyrStringData), 12u);
}

struct ConstructCase {
  const WCHAR* text;
  int length;
  std::u16string expected;
};

TEST(KyrStringW, ConstructionFromText) {
  const std::vector<ConstructCase> cases = {
      {u"abc", 0, u"abc"},    {u"abc", 2, u"ab"}, {u"abc", 3, u"abc"}, {u"abc", 50, u"abc"}, // never past the zero
      {u"abc", -1, u"abc"},   {u"", 0, u""},      {nullptr, 0, u""},   {nullptr, 5, u""},    {u"Привет", 0, u"Привет"},
      {u"Привет", 3, u"При"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length);
    KyrStringW s(c.text, c.length);
    ExpectSound(s);
    EXPECT_EQ(Text(s), c.expected);
  }
}

TEST(KyrStringW, CopiesShareTheBufferUntilOneChanges) {
  KyrStringW original(u"shared text");
  KyrStringW copy(original);
  EXPECT_EQ(static_cast<const WCHAR*>(copy), static_cast<const WCHAR*>(original));
  EXPECT_EQ(HeaderRefs(static_cast<const WCHAR*>(original)), 2);
  KyrStringW assigned;
  assigned = original;
  EXPECT_EQ(static_cast<const WCHAR*>(assigned), static_cast<const WCHAR*>(original));
  EXPECT_EQ(HeaderRefs(static_cast<const WCHAR*>(original)), 3);
  {
    KyrStringW temporary(original);
    EXPECT_EQ(HeaderRefs(static_cast<const WCHAR*>(original)), 4);
  }
  EXPECT_EQ(HeaderRefs(static_cast<const WCHAR*>(original)), 3);
}

struct MutationCase {
  const char* name;
  std::function<void(KyrStringW&)> change;
  std::u16string expected;
};

// Every changing operation applied to a copy leaves the original alone.
TEST(KyrStringW, ChangingACopyLeavesTheOriginal) {
  const std::vector<MutationCase> cases = {
      {"+= text", [](KyrStringW& s) { s += u"!"; }, u"  Mixed Text  !"},
      {"+= char", [](KyrStringW& s) { s += u'!'; }, u"  Mixed Text  !"},
      {"+= string", [](KyrStringW& s) { s += KyrStringW(u"!"); }, u"  Mixed Text  !"},
      {"assign", [](KyrStringW& s) { s = u"other"; }, u"other"},
      {"Empty", [](KyrStringW& s) { s.Empty(); }, u""},
      {"Format", [](KyrStringW& s) { s.Format(u"%d", 7); }, u"7"},
      {"Delete", [](KyrStringW& s) { s.Delete(0, 2); }, u"Mixed Text  "},
      {"Remove", [](KyrStringW& s) { s.Remove(u' '); }, u"MixedText"},
      {"RemoveRight", [](KyrStringW& s) { s.RemoveRight(2); }, u"  Mixed Text"},
      {"Trim", [](KyrStringW& s) { s.Trim(); }, u"Mixed Text"},
      {"TrimLeft", [](KyrStringW& s) { s.TrimLeft(); }, u"Mixed Text  "},
      {"TrimRight char", [](KyrStringW& s) { s.TrimRight(u' '); }, u"  Mixed Text"},
      {"MakeLower", [](KyrStringW& s) { s.MakeLower(); }, u"  mixed text  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyrStringW original(u"  Mixed Text  ");
    KyrStringW copy(original);
    c.change(copy);
    EXPECT_EQ(Text(original), u"  Mixed Text  ");
    EXPECT_EQ(Text(copy), c.expected);
    ExpectSound(original);
    ExpectSound(copy);
  }
}

TEST(KyrStringW, EmptyStringIsNeverChangedInPlace) {
  KyrStringW a;
  a += u"x";
  KyrStringW b;
  EXPECT_EQ(Text(b), u"");
  EXPECT_EQ(static_cast<const WCHAR*>(b), static_cast<const WCHAR*>(KyrStringW::GetEmptyString()));
  a.Empty();
  EXPECT_EQ(static_cast<const WCHAR*>(a), static_cast<const WCHAR*>(KyrStringW::GetEmptyString()));
  // Operations on the empty string answer without touching the shared buffer.
  KyrStringW e;
  e.Trim();
  e.MakeLower();
  e.Delete(0, 3);
  e.Remove(u'a');
  e.RemoveRight(1);
  e.TrimRight(u'x');
  EXPECT_EQ(static_cast<const WCHAR*>(e), static_cast<const WCHAR*>(KyrStringW::GetEmptyString()));
  EXPECT_EQ(KyrStringW::GetEmptyString().GetLength(), 0);
}

TEST(KyrStringW, NullTextAssignsTheEmptyString) {
  KyrStringW s(u"text");
  s = static_cast<const WCHAR*>(nullptr);
  ASSERT_NE(static_cast<const WCHAR*>(s), nullptr);
  EXPECT_TRUE(s.IsEmpty());
  ExpectSound(s);
  s += static_cast<const WCHAR*>(nullptr);
  EXPECT_TRUE(s.IsEmpty());
}

TEST(KyrStringW, AssignmentFromItsOwnText) {
  KyrStringW s(u"abcdef");
  const KyrStringW& self = s;
  s = self;
  EXPECT_EQ(Text(s), u"abcdef");
  s = static_cast<const WCHAR*>(s) + 2; // the tail of its own buffer
  EXPECT_EQ(Text(s), u"cdef");
  ExpectSound(s);
  KyrStringW shared(s);
  s = static_cast<const WCHAR*>(s) + 1;
  EXPECT_EQ(Text(s), u"def");
  EXPECT_EQ(Text(shared), u"cdef");
  s += s;
  EXPECT_EQ(Text(s), u"defdef");
  s += static_cast<const WCHAR*>(s) + 3;
  EXPECT_EQ(Text(s), u"defdefdef");
  ExpectSound(s);
}

TEST(KyrStringW, Concatenation) {
  const KyrStringW a(u"Тру");
  const KyrStringW b(u"ба");
  struct Case {
    KyrStringW result;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {a + b, u"Труба"},
      {a + u"ба", u"Труба"},
      {u"Тру" + b, u"Труба"},
      {a + u'!', u"Тру!"},
      {u'!' + b, u"!ба"},
      {a + static_cast<const WCHAR*>(nullptr), u"Тру"},
      {static_cast<const WCHAR*>(nullptr) + b, u"ба"},
      {KyrStringW() + KyrStringW(), u""},
      {a + WCHAR(0), u"Тру"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(c.result), c.expected);
    ExpectSound(c.result);
  }
  EXPECT_EQ(Text(a), u"Тру");
  EXPECT_EQ(Text(b), u"ба");
}

TEST(KyrStringW, RepeatedAppendKeepsAllText) {
  KyrStringW s;
  std::u16string expected;
  for (int i = 0; i < 2000; ++i) {
    const WCHAR ch = static_cast<WCHAR>(u'a' + i % 26);
    s += ch;
    expected += ch;
  }
  EXPECT_EQ(Text(s), expected);
  ExpectSound(s);
}

struct FindCase {
  const WCHAR* text;
  const WCHAR* sub; // null with ch set: search a character
  WCHAR ch;
  int start;
  int expected;
};

TEST(KyrStringW, Find) {
  const std::vector<FindCase> cases = {
      {u"abcabc", nullptr, u'b', 0, 1},  {u"abcabc", nullptr, u'b', 2, 4},   {u"abcabc", nullptr, u'x', 0, -1},
      {u"abcabc", nullptr, u'a', 6, -1}, {u"abcabc", nullptr, u'a', 99, -1}, {u"abcabc", nullptr, u'a', -5, 0},
      {u"abc", nullptr, 0, 0, -1},       {u"", nullptr, u'a', 0, -1},        {u"Трубы", nullptr, u'б', 0, 3},
      {u"abcabc", u"ca", 0, 0, 2},       {u"abcabc", u"bc", 0, 2, 4},        {u"abcabc", u"abd", 0, 0, -1},
      {u"abcabc", u"", 0, 3, 3},         {u"abcabc", u"c", 0, 7, -1},        {u"abc", u"abcd", 0, 0, -1},
      {u"Труба Ду50", u"Ду", 0, 0, 6},   {u"abc", u"bc", 0, -2, 1},
  };
  for (const auto& c : cases) {
    const KyrStringW s(c.text);
    const int found = c.sub ? s.Find(c.sub, c.start) : s.Find(c.ch, c.start);
    EXPECT_EQ(found, c.expected) << "start " << c.start;
  }
  EXPECT_EQ(KyrStringW(u"abc").Find(static_cast<const WCHAR*>(nullptr)), -1);
}

TEST(KyrStringW, FindOneOfAndReverseFind) {
  struct Case {
    const WCHAR* text;
    const WCHAR* set;
    int expected;
  };
  const std::vector<Case> oneOf = {
      {u"R12a", u"0123456789", 1},
      {u"Rab", u"0123456789", -1},
      {u"abc", u"", -1},
      {u"abc", nullptr, -1},
      {u"", u"a", -1},
      {u"Ду50", u"5у", 1},
  };
  for (const auto& c : oneOf)
    EXPECT_EQ(KyrStringW(c.text).FindOneOf(c.set), c.expected);

  struct RevCase {
    const WCHAR* text;
    WCHAR ch;
    int expected;
  };
  const std::vector<RevCase> reverse = {
      {u"C:\\a\\b.txt", u'\\', 4}, {u"abc", u'x', -1}, {u"", u'a', -1}, {u"aaa", u'a', 2}, {u"abc", 0, -1},
  };
  for (const auto& c : reverse)
    EXPECT_EQ(KyrStringW(c.text).ReverseFind(c.ch), c.expected);
}

TEST(KyrStringW, PiecesAreClampedToTheText) {
  const KyrStringW s(u"abcdef");
  struct Case {
    KyrStringW piece;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {s.Left(2), u"ab"},        {s.Left(0), u""},    {s.Left(-3), u""},     {s.Left(6), u"abcdef"},
      {s.Left(100), u"abcdef"},  {s.Right(2), u"ef"}, {s.Right(0), u""},     {s.Right(-1), u""},
      {s.Right(100), u"abcdef"}, {s.Mid(2), u"cdef"}, {s.Mid(0), u"abcdef"}, {s.Mid(-4), u"abcdef"},
      {s.Mid(6), u""},           {s.Mid(99), u""},    {s.Mid(1, 3), u"bcd"}, {s.Mid(4, 10), u"ef"},
      {s.Mid(-2, 3), u"abc"},    {s.Mid(2, -1), u""}, {s.Mid(7, 2), u""},    {s.Mid(2, 0x7FFFFFFF), u"cdef"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(c.piece), c.expected);
    ExpectSound(c.piece);
  }
  EXPECT_EQ(Text(s), u"abcdef");
}

TEST(KyrStringW, DeleteRemoveAndRemoveRight) {
  struct DeleteCase {
    int index;
    int count;
    std::u16string expected;
  };
  const std::vector<DeleteCase> deletes = {
      {0, 1, u"bcdef"}, {2, 2, u"abef"},   {4, 10, u"abcd"},   {6, 1, u"abcdef"}, {9, 1, u"abcdef"},
      {-1, 2, u"cdef"}, {1, 0, u"abcdef"}, {1, -3, u"abcdef"}, {0, 6, u""},
  };
  for (const auto& c : deletes) {
    KyrStringW s(u"abcdef");
    const int length = s.Delete(c.index, c.count);
    EXPECT_EQ(Text(s), c.expected) << c.index << "," << c.count;
    EXPECT_EQ(length, static_cast<int>(c.expected.size()));
    ExpectSound(s);
  }

  KyrStringW r(u"a-b--c-");
  EXPECT_EQ(r.Remove(u'-'), 4);
  EXPECT_EQ(Text(r), u"abc");
  EXPECT_EQ(r.Remove(u'x'), 0);
  EXPECT_EQ(r.Remove(0), 0);
  ExpectSound(r);

  struct RightCase {
    int count;
    std::u16string expected;
  };
  const std::vector<RightCase> rights = {{1, u"abcde"}, {0, u"abcdef"}, {-2, u"abcdef"}, {6, u""}, {20, u""}};
  for (const auto& c : rights) {
    KyrStringW s(u"abcdef");
    EXPECT_EQ(s.RemoveRight(c.count), static_cast<int>(c.expected.size()));
    EXPECT_EQ(Text(s), c.expected);
    ExpectSound(s);
  }
}

TEST(KyrStringW, TrimVariants) {
  struct Case {
    const char* name;
    std::function<void(KyrStringW&)> trim;
    const WCHAR* text;
    std::u16string expected;
  };
  const std::vector<Case> cases = {
      {"Trim", [](KyrStringW& s) { s.Trim(); }, u" \t\r\n ab c \v\f", u"ab c"},
      {"TrimLeft", [](KyrStringW& s) { s.TrimLeft(); }, u"  ab  ", u"ab  "},
      {"TrimRight", [](KyrStringW& s) { s.TrimRight(); }, u"  ab  ", u"  ab"},
      {"Trim blanks only", [](KyrStringW& s) { s.Trim(); }, u"   ", u""},
      {"Trim nothing", [](KyrStringW& s) { s.Trim(); }, u"ab", u"ab"},
      {"Trim char", [](KyrStringW& s) { s.Trim(u'0'); }, u"0012.500", u"12.5"},
      {"TrimLeft char", [](KyrStringW& s) { s.TrimLeft(u'0'); }, u"0012.500", u"12.500"},
      {"TrimRight char", [](KyrStringW& s) { s.TrimRight(u'0'); }, u"2.500", u"2.5"},
      {"TrimRight zero char", [](KyrStringW& s) { s.TrimRight(WCHAR(0)); }, u"ab", u"ab"},
      {"Trim set", [](KyrStringW& s) { s.Trim(u"*-"); }, u"-*ab*-", u"ab"},
      {"TrimLeft set", [](KyrStringW& s) { s.TrimLeft(u"*-"); }, u"-*ab*-", u"ab*-"},
      {"TrimRight set", [](KyrStringW& s) { s.TrimRight(u".0"); }, u"3.000", u"3"},
      {"TrimRight null set", [](KyrStringW& s) { s.TrimRight(static_cast<const WCHAR*>(nullptr)); }, u"ab ", u"ab "},
      {"Trim keeps inner", [](KyrStringW& s) { s.Trim(u'x'); }, u"xaxbx", u"axb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyrStringW s(c.text);
    c.trim(s);
    EXPECT_EQ(Text(s), c.expected);
    ExpectSound(s);
  }
}

TEST(KyrStringW, MakeLower) {
  KyrStringW s(u"ABC Привет ЁЖ ÄÖ xyz 123");
  KyrStringW copy(s);
  s.MakeLower();
  EXPECT_EQ(Text(s), u"abc привет ёж äö xyz 123");
  EXPECT_EQ(Text(copy), u"ABC Привет ЁЖ ÄÖ xyz 123");
  ExpectSound(s);
  KyrStringW lower(u"already lower");
  const WCHAR* before = lower;
  lower.MakeLower();
  EXPECT_EQ(static_cast<const WCHAR*>(lower), before);
}

TEST(KyrStringW, ToInt) {
  struct Case {
    const WCHAR* text;
    int expected;
  };
  const std::vector<Case> cases = {
      {u"42", 42},
      {u"  -17", -17},
      {u"+8", 8},
      {u"12abc", 12},
      {u"abc", 0},
      {u"", 0},
      {u" \t 7", 7},
      {u"2147483647", 2147483647},
      {u"-2147483648", -2147483647 - 1},
      {u"99999999999", 2147483647},
      {u"-99999999999", -2147483647 - 1},
      {u"3.9", 3},
      {u"- 5", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KyrStringW(c.text).ToInt(), c.expected) << testing::PrintToString(std::u16string(c.text));
}

TEST(KyrStringW, ToDoubleAndAnySeparator) {
  struct Case {
    const WCHAR* text;
    double plain;    // ToDouble
    double anyPoint; // ToDoubleAnySeparator(".,")
  };
  const std::vector<Case> cases = {
      {u"12.5", 12.5, 12.5}, {u"12,5", 12.0, 12.5}, {u" -3,25e1", -3.0, -32.5}, {u"0.001", 0.001, 0.001},
      {u"abc", 0.0, 0.0},    {u"", 0.0, 0.0},       {u"7", 7.0, 7.0},           {u"1e3", 1000.0, 1000.0},
      {u"5мм", 5.0, 5.0},    {u"+2.5x", 2.5, 2.5},  {u",5", 0.0, 0.5},
  };
  for (const auto& c : cases) {
    const KyrStringW s(c.text);
    EXPECT_DOUBLE_EQ(s.ToDouble(), c.plain);
    EXPECT_DOUBLE_EQ(s.ToDoubleAnySeparator(u".,"), c.anyPoint);
  }
  EXPECT_DOUBLE_EQ(KyrStringW(u"12;5").ToDoubleAnySeparator(u";"), 12.5);
  EXPECT_DOUBLE_EQ(KyrStringW(u"12,5").ToDoubleAnySeparator(nullptr), 12.0);
}

// TrimLeft trims exactly the white space the number readers skip before a number, so a caller
// that looks at the start of a trimmed text (for a sign or "0x") sees what the readers read: for
// every UTF-16 unit c, c before "-5" reads as -5 exactly when TrimLeft takes c away. The six of
// C's isspace are the ones, the vertical tab and the form feed among them.
TEST(KyrStringW, TrimLeftTrimsWhatTheNumberReadersSkip) {
  std::u16string skipped;
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    const std::u16string text = {static_cast<char16_t>(c), u'-', u'5'};
    KyrStringW trimmed(text.c_str());
    trimmed.TrimLeft();
    const bool trims = std::u16string(static_cast<const WCHAR*>(trimmed)) == u"-5";
    const KyrStringW s(text.c_str());
    const bool read = s.ToDoubleAnySeparator(u".,") == -5.0 && s.ToDouble() == -5.0 && s.ToInt() == -5;
    EXPECT_EQ(trims, read) << static_cast<unsigned>(c);
    if (trims)
      skipped += static_cast<char16_t>(c);
  }
  EXPECT_EQ(skipped, u"\t\n\v\f\r ");
}

// Plain decimals are read without the narrow copy: every bit as strtod reads the same text with
// a point, also at the edges of rounding and range, and for negative zero.
TEST(KyrStringW, ToDoubleAnySeparatorMatchesStrtodBitForBit) {
  const std::vector<std::string> texts = {"0",
                                          "-0",
                                          "-0,0",
                                          "57",
                                          "1000",
                                          "5,06e+06",
                                          "1.5E-3",
                                          "2e0",
                                          "0.1",
                                          "0,3",
                                          "123456789012345678901234567890",
                                          "9007199254740993",
                                          "2.2250738585072011e-308",
                                          "4.9e-324",
                                          "1e-400",
                                          "1e400",
                                          "-1.7976931348623157e308",
                                          "  42,125",
                                          "0.30000000000000004",
                                          "3.14159265358979323846264338327950288419716939937510"};
  for (const std::string& text : texts) {
    std::string pointed = text;
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    const double expected = std::strtod(pointed.c_str(), nullptr);
    const double read = KyrStringW(std::u16string(text.begin(), text.end()).c_str()).ToDoubleAnySeparator(u".,");
    EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text << ": " << read << " against " << expected;
  }
}

TEST(KyrStringW, CompareNumericIsNaturalOrder) {
  struct Case {
    const WCHAR* a;
    const WCHAR* b;
    int sign; // expected sign of a.CompareNumeric(b)
  };
  const std::vector<Case> cases = {
      {u"a2", u"a10", -1},
      {u"a10", u"a2", 1},
      {u"a10", u"a10", 0},
      {u"2", u"10", -1},
      {u"a", u"a1", -1},
      {u"a1", u"a", 1},
      {u"x9y", u"x10a", -1},
      {u"b1", u"a2", 1},
      {u"1a", u"1b", -1},
      {u"10", u"9", 1},
      {u"", u"", 0},
      {u"", u"1", -1},
      {u"99", u"123456789012345678901234567890", -1},
      {u"R007", u"R8", -1},
      {u"0", u"00", -1},
      {u"a01", u"a1", -1},
      {u"a1", u"a01", 1},
      {u"Поз.2", u"Поз.11", -1},
  };
  auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
  for (const auto& c : cases) {
    const KyrStringW a(c.a);
    EXPECT_EQ(sign(a.CompareNumeric(c.b)), c.sign);
    // The order is antisymmetric.
    EXPECT_EQ(sign(KyrStringW(c.b).CompareNumeric(c.a)), -c.sign);
  }
  EXPECT_EQ(KyrStringW(u"").CompareNumeric(nullptr), 0);
  EXPECT_GT(KyrStringW(u"a").CompareNumeric(nullptr), 0);
}

// The operators answer through lstrcmpW, the system's locale-aware compare (Russian
// collation by default: case is weighed after the letters, Cyrillic sorts before Latin).
TEST(KyrStringW, ComparisonOperators) {
  kywin::ResetAll();
  const KyrStringW abc(u"abc");
  const KyrStringW abd(u"abd");
  const KyrStringW empty;
  EXPECT_TRUE(abc == KyrStringW(u"abc"));
  EXPECT_TRUE(abc == u"abc");
  EXPECT_TRUE(u"abc" == abc);
  EXPECT_FALSE(abc == abd);
  EXPECT_TRUE(abc != abd);
  EXPECT_TRUE(abc != u"ab");
  EXPECT_TRUE(u"abcd" != abc);
  EXPECT_FALSE(abc != KyrStringW(u"abc"));
  EXPECT_TRUE(abc < abd);
  EXPECT_TRUE(abc < u"abd");
  EXPECT_TRUE(u"ab" < abc);
  EXPECT_TRUE(abd > abc);
  EXPECT_TRUE(abc <= abc);
  EXPECT_TRUE(abc >= u"abc");
  EXPECT_FALSE(abc == u"ABC");
  EXPECT_TRUE(KyrStringW(u"a") < u"B") << "not by code units";
  EXPECT_TRUE(KyrStringW(u"яблоко") < u"apple");
  EXPECT_TRUE(KyrStringW(u"ёж") != u"еж");

  EXPECT_TRUE(empty == static_cast<const WCHAR*>(nullptr));
  EXPECT_TRUE(static_cast<const WCHAR*>(nullptr) == empty);
  EXPECT_TRUE(empty == KyrStringW());
  EXPECT_TRUE(empty == KyrStringW(u"x").Left(0)) << "two empty strings are equal";
  EXPECT_FALSE(abc == static_cast<const WCHAR*>(nullptr));
  EXPECT_TRUE(static_cast<const WCHAR*>(nullptr) < abc);

  EXPECT_EQ(abc.Compare(abc), 0) << "its own buffer";
  EXPECT_EQ(empty.Compare(nullptr), 0);
  EXPECT_LT(abc.Compare(u"abd"), 0);
  EXPECT_GT(abd.Compare(u"abc"), 0);
}

TEST(KyrStringA, NarrowString) {
  KyrStringA empty;
  ASSERT_NE(static_cast<const char*>(empty), nullptr);
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_STREQ(static_cast<const char*>(KyrStringA(nullptr)), "");

  KyrStringA s("abc");
  EXPECT_EQ(s.GetLength(), 3);
  EXPECT_EQ(HeaderLength(static_cast<const char*>(s)), 3);
  KyrStringA copy(s);
  EXPECT_EQ(static_cast<const char*>(copy), static_cast<const char*>(s));
  copy += 'd';
  EXPECT_STREQ(static_cast<const char*>(copy), "abcd");
  EXPECT_STREQ(static_cast<const char*>(s), "abc");
  EXPECT_EQ(HeaderLength(static_cast<const char*>(copy)), 4);
  copy += '\0';
  EXPECT_EQ(copy.GetLength(), 4);

  KyrStringA grown;
  for (int i = 0; i < 300; ++i)
    grown += static_cast<char>('a' + i % 26);
  EXPECT_EQ(grown.GetLength(), 300);
  EXPECT_EQ(std::strlen(grown), 300u);
  KyrStringA assigned;
  assigned = grown;
  EXPECT_EQ(static_cast<const char*>(assigned), static_cast<const char*>(grown));
}

} // namespace
