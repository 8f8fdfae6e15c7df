// Text helpers of the specification: numbers, standard references, name splitting, name
// templates, zone lists, designation suffixes, paths, legacy buffer fields, title properties.

#include "Specification/SpcTextUtils.h"

#include <kywin/testing.h>

#include <gtest/gtest.h>

#include "TestTexts.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The tests call the text helpers row by row from tables and compare results through S, which
// turns both string classes into one comparable type. Output arguments usually start with a marker
// such as "old", "x", -7 or 0xEE, so a result that was written can be told from one left alone.
// The SpcText fixture restores a clean state with English texts around each test. LegacyBuffer
// extends it with a packed byte buffer, whose readers return the bytes they used so that the
// caller can step to the next field.
std::u16string S(const CString& s) { return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())); }
// This class is read up to its first zero, while the CString version above takes the stated
// length.
std::u16string S(const KyrStringW& s) { return std::u16string(static_cast<const WCHAR*>(s)); }

// The plug-in's string table is in this program; the UI language is English unless a test
// says otherwise.
class SpcText : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    // The string table is looked up in the running program; setting this after the reset keeps it
    // in force for the test.
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  }
  void TearDown() override { kywin::ResetAll(); }
};

// In " 12,5x" the blank is skipped, the comma reads as a decimal point and the index stops at 5,
// on the x. In "1.2.3" the value ends at 1.2 but the index passes the whole run, to 5. A lone ","
// gives 0 and still moves to 1. A null text, or a start outside the text such as 2 in "12", gives
// 0 and leaves the index argument alone.
TEST_F(SpcText, ParseNumberAt) {
  struct Case {
    const char16_t* text;
    int index;
    double want;
    int wantIndex; // -7: left alone
  } cases[] = {
      {u" 12,5x", 0, 12.5, 5}, {u"x12", 0, 0, 0}, {u"1,25", 0, 1.25, 4},  {u"1.2.3", 0, 1.2, 5}, {u"М12х60", 1, 12, 3},
      {u"a   7 b", 1, 7, 5},   {u"a 7", 0, 0, 0}, {u"12", 2, 0, -7},      {u"12", -1, 0, -7},    {nullptr, 0, 0, -7},
      {u"", 0, 0, -7},         {u",", 0, 0, 1},   {u"007.50", 0, 7.5, 6},
  };
  for (const Case& c : cases) {
    int out = -7;
    EXPECT_DOUBLE_EQ(ParseNumberAt(c.text, c.index, &out), c.want) << (c.text ? c.index : -1);
    EXPECT_EQ(out, c.wantIndex);
  }
  // A run of digits too long for a double reads as the C library reads it.
  const std::u16string huge(400, u'9');
  // 400 nines exceed the largest double, about 1.8e308, so the result is HUGE_VAL. The index
  // pointer may be null.
  EXPECT_EQ(ParseNumberAt(huge.c_str(), 0, nullptr), HUGE_VAL);
  // The value is 1e-401, below the smallest double above zero, so it reads as 0.
  EXPECT_EQ(ParseNumberAt((u"0." + std::u16string(400, u'0') + u"1").c_str(), 0, nullptr), 0.0);
}

// The result of SkipNumber tells whether a number was passed, not whether the index moved: for two
// blanks the index goes to 2 and the answer is false. Unlike ParseNumberAt it stops at a second
// separator, so "  12,5.3" ends at 6, on the dot. A start beyond the end is left as it is.
TEST_F(SpcText, SkipsAndNumericText) {
  struct Case {
    const char16_t* text;
    int index;
    bool moved;
    int wantIndex;
  } numbers[] = {
      {u"  12,5.3", 0, true, 6}, {u"ab", 0, false, 0}, {u"  ", 0, false, 2},
      {u" .5-", 0, true, 3},     {u"12", 5, false, 5},
  };
  for (const Case& c : numbers) {
    int index = c.index;
    EXPECT_EQ(SkipNumber(c.text, index), c.moved) << Utf8(c.text);
    EXPECT_EQ(index, c.wantIndex);
  }
  int index = 1;
  SkipBlanks(u"a   b", index);
  EXPECT_EQ(index, 4);
  int digit = -1;
  SkipToDigit(u"М12", 0, &digit);
  EXPECT_EQ(digit, 1);
  // Without a digit the result is the length of the text, here 3, so a caller has to compare it
  // with the end before using it.
  SkipToDigit(u"abc", 1, &digit);
  EXPECT_EQ(digit, 3);
  // A negative start counts as 0.
  SkipToDigit(u"1", -3, &digit);
  EXPECT_EQ(digit, 0);

  // Blanks and the empty text pass as numeric, but a decimal comma does not.
  EXPECT_TRUE(IsNumericText(u"12 34"));
  EXPECT_TRUE(IsNumericText(u""));
  EXPECT_FALSE(IsNumericText(u"12a"));
  EXPECT_FALSE(IsNumericText(u"1,5"));
}

// The end is the index of the last character, not one past it: "ISO 4762" has eight characters and
// gives 0 and 7. A word without a number still counts, so "Болт ГОСТ" gives 5 and 8. The Cyrillic
// words are found here although the UI language is English.
TEST_F(SpcText, FindStandardReference) {
  struct Case {
    const char16_t* text;
    bool found;
    int start;
    int end;
  } cases[] = {
      {u"Шайба 12 ГОСТ 11371-78", true, 9, 21},
      {u"Screw DIN 912 M6x20", true, 6, 12},
      {u"Bolt OST 1 12-80", false, 0, 0}, // Latin OST is no reference
      {u"Винт ГОСТ Р ИСО 4762 М6х20", true, 5, 19},
      {u"Гайка ГОСТ Р 52645-2006", true, 6, 22},
      {u"Болт ОСТ 1 12-80-3 цинк", true, 5, 17},
      {u"Bolt GOST 7798-70 zinc", true, 5, 16},
      {u"ISO 4762", true, 0, 7},
      {u"Болт ГОСТ", true, 5, 8},
      {u"ГОСТ 7798 -  70", true, 0, 14},
      {u"Кольцо", false, 0, 0},
      {u"", false, 0, 0},
      {nullptr, false, 0, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 shows that both positions are written as 0 when nothing is found.
    int start = -1;
    int end = -1;
    EXPECT_EQ(FindStandardReference(c.text, &start, &end), c.found) << Utf8(c.text);
    EXPECT_EQ(start, c.start) << Utf8(c.text);
    EXPECT_EQ(end, c.end) << Utf8(c.text);
  }
}

// The designation comes from before the standard when sizes stand there, and otherwise from behind
// it, as in "Винт ГОСТ Р ИСО 4762 М6х20". In that second form the name keeps its trailing blank. A
// dash that joins the designation is dropped, and the rest keeps its leading blank but loses the
// trailing ones.
TEST_F(SpcText, SplitNameAndStandardWithTheRussianTexts) {
  kywin::SetUILanguage(1049);
  struct Case {
    const char16_t* text;
    const char16_t* name;
    const char16_t* designation;
    const char16_t* standard;
    const char16_t* rest;
  } cases[] = {
      {u"Болт М12х60 ГОСТ 7798-70", u"Болт", u"М12х60", u"ГОСТ 7798-70", u""},
      {u"Винт ГОСТ Р ИСО 4762 М6х20", u"Винт ", u"М6х20", u"ГОСТ Р ИСО 4762", u""},
      {u"Шайба плоская 12 ГОСТ 11371-78 оцинк.  ", u"Шайба плоская", u"12", u"ГОСТ 11371-78", u" оцинк."},
      {u"Винт DIN 912 - M6x20 ", u"Винт ", u"M6x20", u"DIN 912", u""},
      {u"Кольцо - 2 ОСТ 1 12-80", u"Кольцо", u"2", u"ОСТ 1 12-80", u""},
      {u"ГОСТ 1", u"", u"", u"ГОСТ 1", u""},
      {u"Кольцо без стандарта", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    // All four start as "x" because a text without a standard must empty every one of them, even
    // the name.
    CString name(u"x");
    CString designation(u"x");
    CString standard(u"x");
    CString rest(u"x");
    SplitNameAndStandard(c.text, name, designation, standard, rest);
    EXPECT_EQ(S(name), c.name) << Utf8(c.text);
    EXPECT_EQ(S(designation), c.designation) << Utf8(c.text);
    EXPECT_EQ(S(standard), c.standard) << Utf8(c.text);
    EXPECT_EQ(S(rest), c.rest) << Utf8(c.text);
  }
}

TEST_F(SpcText, WordsAndCharacters) {
  CString word;
  int index = 0;
  EXPECT_EQ(S(NextWord(word, u"  Болт  М12", index)), u"Болт");
  // The index is left just behind the word: two blanks and four letters make 6. The next call goes
  // on from there, so the calls must share the variable.
  EXPECT_EQ(index, 6);
  EXPECT_EQ(S(NextWord(word, u"  Болт  М12", index)), u"М12");
  EXPECT_EQ(index, 11);
  EXPECT_EQ(S(NextWord(word, u"  Болт  М12", index)), u"");
  // A start beyond the end yields an empty word and leaves the index at 40.
  index = 40;
  EXPECT_EQ(S(NextWord(word, u"abc", index)), u"");
  EXPECT_EQ(index, 40);

  CString text(u"Bolt  \t  ");
  // Only spaces are trimmed. The tab stops the trimming, so it and the two spaces before it stay.
  TrimTrailingBlanks(text);
  EXPECT_EQ(S(text), u"Bolt  \t");
  CString out;
  EXPECT_EQ(S(RemoveCharacter(out, u"#M16# Bolt#", u'#')), u"M16 Bolt");
}

// Each '#' of the template takes the next #...# part of the source, in order, and becomes an empty
// "##" when none is left. So "## #" with the source "#a#" gives "#a#", "##", a blank and "##",
// which reads "#a### ##". With keep set to 1, a template without any mark gives way to the source
// text.
TEST_F(SpcText, MergeNameTemplate) {
  struct Case {
    const char16_t* templ;
    const char16_t* source;
    int keep;
    const char16_t* want;
  } cases[] = {
      {u"Bolt # GOST", u"Bolt #M16# GOST", 0, u"Bolt #M16# GOST"},
      {u"Bolt # GOST", u"Bolt #M16# GOST", 1, u"Bolt #M16# GOST"},
      {u"Bolt M20 GOST", u"Bolt #M16# GOST", 1, u"Bolt #M16# GOST"},
      {u"# x #", u"#a# y #b#", 0, u"#a# x #b#"},
      {u"A # B", u"no marks", 0, u"A ## B"},
      {u"A # B", u"text #open", 0, u"A #open# B"}, // never read past the source's end
      {u"## #", u"#a#", 0, u"#a### ##"},
      {u"A # B", nullptr, 0, u"A ## B"},
      {nullptr, u"#a#", 0, u""},
  };
  for (const Case& c : cases) {
    // The old text must go in every row, including the one with a null template, which yields an
    // empty result.
    CString out(u"old");
    EXPECT_EQ(S(MergeNameTemplate(out, c.templ, c.source, c.keep)), c.want);
  }
}

// Zones without a sheet come first, then the others by sheet number, so sheet 2 stands before
// sheet 10. Repeated zones collapse: "A2 sheet 2, A1, B1 sheet 2, A1" keeps a single A1.
TEST_F(SpcText, SortZoneList) {
  struct Case {
    const char16_t* zones;
    bool sorted;
    const char16_t* want;
  } cases[] = {
      {u"A2 sheet 2, A1, B1 sheet 2, A1", true, u"A1, A2 sheet 2, B1 sheet 2"},
      // The sheet word splits as a whole: zones written with its letters stay whole.
      {u"e1 sheet 2, h3, A1 sheet 2, h3", true, u"h3, A1 sheet 2, e1 sheet 2"},
      {u"test sheet 3,set", true, u"set, test sheet 3"},
      // Sheets in number order; an entry with the word twice is a zone of its own.
      {u"B1 sheet 10, A1 sheet 2, C1", true, u"C1, A1 sheet 2, B1 sheet 10"},
      {u"A1 sheet 2 sheet 3, B1", true, u"A1 sheet 2 sheet 3, B1"},
      {u"A1, A1", true, u"A1"},
      {u" , ", true, u""},
      {u"A1", false, u"untouched"},
      {u"A1,,", false, u"untouched"},
      {u"", false, u"untouched"},
  };
  for (const Case& c : cases) {
    // When the answer is false the result must keep this text. A list of nothing but blanks and a
    // comma is different: it answers true and empties the result.
    KyrStringW result(u"untouched");
    EXPECT_EQ(SortZoneList(KyrStringW(c.zones), result), c.sorted) << Utf8(c.zones);
    EXPECT_EQ(S(result), c.want) << Utf8(c.zones);
  }
}

// The suffix is a dash with exactly two digits at the very end. One call removes one suffix, so
// "X.001-01-02" becomes "X.001-01"; a text that does not match stays unchanged.
TEST_F(SpcText, DesignationSuffixes) {
  struct Case {
    const char16_t* text;
    bool stripped;
    const char16_t* want;
  } twoDigits[] = {
      {u"АБВГ.123456.001-01", true, u"АБВГ.123456.001"},
      {u"AB-1", false, u"AB-1"},
      {u"-01", true, u""},
      {u"01", false, u"01"},
      {u"X-0a", false, u"X-0a"},
      {u"X.001-01-02", true, u"X.001-01"},
  };
  for (const Case& c : twoDigits) {
    KyrStringW text(c.text);
    EXPECT_EQ(StripTwoDigitSuffix(text), c.stripped) << Utf8(c.text);
    EXPECT_EQ(S(text), c.want);
  }

  // Only the two letters «СБ» together are the assembly suffix; designations that merely end
  // in «С» or «Б» keep their letters.
  struct Trim {
    const char16_t* text;
    const char16_t* want;
  } trims[] = {
      {u"АБВГ.001 СБ", u"АБВГ.001"},
      {u"АБВГ.001СБ  ", u"АБВГ.001"},
      {u"АБВГ.001-ПС", u"АБВГ.001-ПС"},
      {u"ЖБ ", u"ЖБ"},
      {u"КБ СБ", u"КБ"},
      {u"СБ", u""},
      {u"АБВГ.001 БС", u"АБВГ.001 БС"},
      {u"АБВГ.001 ССБ", u"АБВГ.001 С"},
      {u"", u""},
  };
  // Trailing blanks go even when there is no suffix, as in "ЖБ ", and so do the blanks in front of
  // a removed one. Just one pair of letters is cut: "ССБ" leaves "С".
  for (const Trim& c : trims) {
    KyrStringW text(c.text);
    TrimDesignationSuffix(text);
    EXPECT_EQ(S(text), c.want) << Utf8(c.text);
  }
}

// The result keeps its closing separator, so a file name can be added directly. When a path mixes
// both kinds the backslash decides: "C:\\a/b" gives "C:\\", although the '/' comes later.
TEST_F(SpcText, FolderOfPath) {
  struct Case {
    const char16_t* path;
    const char16_t* want;
  } cases[] = {
      {u"C:\\a\\b\\doc.dwg", u"C:\\a\\b\\"}, {u"a/b/c", u"a/b/"}, {u"doc", u""}, {u"C:\\a/b", u"C:\\"}, {nullptr, u""},
  };
  for (const Case& c : cases) {
    CString out(u"old");
    EXPECT_EQ(S(GetFolderOfPath(out, c.path)), c.want);
  }
}

TEST_F(SpcText, MakeAbsolutePath) {
  struct Case {
    const char16_t* path;
    const char16_t* base;
    const char16_t* want;
  } cases[] = {
      {u"..\\x.dwg", u"C:\\a\\b\\doc.dwg", u"C:\\a\\x.dwg"},
      {u"x.dwg", u"C:\\a\\b\\doc.dwg", u"C:\\a\\b\\x.dwg"},
      {u"..\\..\\x.dwg", u"C:\\a\\b\\doc.dwg", u"C:\\x.dwg"},
      {u"sub\\..\\x", u"C:\\a\\doc.dwg", u"C:\\a\\sub\\..\\x"}, // only leading steps climb
      {u"D:\\x.dwg", u"C:\\a\\b\\doc.dwg", u"D:\\x.dwg"},
      {u"\\\\srv\\s\\x.dwg", u"C:\\a\\doc.dwg", u"\\\\srv\\s\\x.dwg"},
      {u"..\\x.dwg", nullptr, u"..\\x.dwg"},
      {u"", u"C:\\a\\doc.dwg", u""},
      {nullptr, u"C:\\a\\doc.dwg", u""},
      // Never above the root: the parent of a root is the root itself.
      {u"..\\..\\..\\..\\x.dwg", u"C:\\a\\b\\doc.dwg", u"C:\\x.dwg"},
      {u"..\\..\\..\\x.dwg", u"\\\\srv\\share\\a\\doc.dwg", u"\\\\srv\\share\\x.dwg"},
      {u"..\\..\\x.dwg", u"\\a\\doc.dwg", u"\\x.dwg"},
      {u"..\\x.dwg", u"C:doc.dwg", u"..\\x.dwg"},
      // A relative base keeps the steps it cannot take.
      {u"..\\..\\x.dwg", u"a\\doc.dwg", u"..\\x.dwg"},
      {u"..\\x.dwg", u"doc.dwg", u"..\\x.dwg"},
      {u"..\\x.dwg", u"C:/a/b/doc.dwg", u"C:/a/x.dwg"},
      // On this host a path from the root is whole (a drawing saved in a folder links one), and
      // the steps up may be written with '/'.
      {u"/home/parts/x.kyd", u"/home/work/doc.kyd", u"/home/parts/x.kyd"},
      {u"../parts/x.kyd", u"/home/work/doc.kyd", u"/home/parts/x.kyd"},
  };
  for (const Case& c : cases) {
    CString out(u"old");
    EXPECT_EQ(S(MakeAbsolutePath(out, c.path, c.base)), c.want) << Utf8(c.path) << " | " << Utf8(c.base);
  }
}

// The folders shared with the base are dropped, and each folder left in the base costs one step
// up. From C:\a\b\c\doc to C:\x\y only the root is shared, so a, b and c give three steps. The
// steps are written with a backslash even when the paths use '/', and a path on another drive
// stays whole.
TEST_F(SpcText, MakeRelativePath) {
  struct Case {
    const char16_t* path;
    const char16_t* base;
    const char16_t* want;
  } cases[] = {
      {u"C:\\a\\c\\part", u"C:\\a\\b\\doc", u"..\\c\\part"},
      {u"C:\\a\\b\\part.dwg", u"C:\\a\\b\\doc.dwg", u"part.dwg"},
      {u"C:\\a\\b\\c\\part", u"C:\\a\\b\\doc", u"c\\part"},
      {u"C:\\x\\y", u"C:\\a\\b\\c\\doc", u"..\\..\\..\\x\\y"},
      {u"D:\\x", u"C:\\a\\doc", u"D:\\x"},
      {u"C:/a/c/part", u"C:/a/b/doc", u"..\\c/part"},
      {u"part", u"doc", u"part"},
      {u"C:\\a\\part", nullptr, u"C:\\a\\part"},
      {u"", u"C:\\a\\doc", u""},
  };
  for (const Case& c : cases) {
    CString out(u"old");
    EXPECT_EQ(S(MakeRelativePath(out, c.path, c.base)), c.want) << Utf8(c.path);
  }
  // Relative and back again.
  CString relative;
  CString absolute;
  MakeRelativePath(relative, u"C:\\work\\lib\\bolt.dwg", u"C:\\work\\asm\\main.dwg");
  EXPECT_EQ(S(MakeAbsolutePath(absolute, relative, u"C:\\work\\asm\\main.dwg")), u"C:\\work\\lib\\bolt.dwg");
}

// A legacy buffer: a text in 1251, an integer at an odd offset, a blob, a second text.
class LegacyBuffer : public SpcText {
protected:
  void SetUp() override {
    // This override hides the one in SpcText, so the reset and the resource handle have to be set
    // up by an explicit call.
    SpcText::SetUp();
    // The layout that the offsets below rely on: the text with its zero at 0 to 4, the integer at
    // 5 to 8, the blob's length at 9 to 12, its ten bytes at 13 to 22 and the last text with its
    // zero at 23 to 26, 27 bytes in all.
    const char text[] = "\xc1\xee\xeb\xf2"; // «Болт»
    bytes.insert(bytes.end(), text, text + 5);
    // The lowest byte comes first, so these four make 0x8000002A, which is negative as an int.
    for (uint8_t b : {0x2A, 0x00, 0x00, 0x80})
      bytes.push_back(b); // -2147483606
    for (uint8_t b : {10, 0, 0, 0})
      bytes.push_back(b);
    for (uint8_t b = 1; b <= 10; ++b)
      bytes.push_back(b);
    for (char c : std::string("end"))
      bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  const char* At(int pos) const { return reinterpret_cast<const char*>(bytes.data()) + pos; }
  // The number of bytes from pos to the end, which is the bound the readers must not cross.
  int Left(int pos) const { return static_cast<int>(bytes.size()) - pos; }
  std::vector<uint8_t> bytes;
};

TEST_F(LegacyBuffer, FieldsReadInTurn) {
  int pos = 0;
  KyrStringW text;
  // The count returned includes the closing zero: four letters make 5. The 1251 bytes must come
  // out as Cyrillic.
  pos += UnpackAnsiString(text, At(pos), Left(pos));
  EXPECT_EQ(S(text), u"Болт");
  EXPECT_EQ(pos, 5);
  int value = 0;
  // The integer starts at offset 5, so it must be read without assuming that it is aligned.
  pos += UnpackInt(&value, At(pos), Left(pos));
  EXPECT_EQ(value, static_cast<int>(0x8000002Au));
  uint8_t out[8];
  // The fill shows that the copy stops after the four bytes asked for.
  std::memset(out, 0xEE, sizeof out);
  const int blob = UnpackBlob(out, 4, At(pos), Left(pos));
  // The 14 is made of 4 bytes of length and 10 of data. Advancing by the copied size alone would
  // put the next read in the middle of the blob.
  EXPECT_EQ(blob, 14); // copies 4 of the 10 stored bytes, advances over all of them
  EXPECT_EQ(std::vector<uint8_t>(out, out + 8), (std::vector<uint8_t>{1, 2, 3, 4, 0xEE, 0xEE, 0xEE, 0xEE}));
  pos += blob;
  CString tail;
  pos += AnsiToCString(tail, At(pos), Left(pos));
  EXPECT_EQ(S(tail), u"end");
  // The last text ends the buffer, so a wrong count from any earlier reader shows here.
  EXPECT_EQ(pos, static_cast<int>(bytes.size()));
}

TEST_F(LegacyBuffer, BadFieldsAreRefused) {
  KyrStringW text(u"old");
  CString ctext(u"old");
  int value = 5;
  uint8_t out[16];
  std::memset(out, 0xEE, sizeof out);
  const uint8_t untouched[16] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};

  // A text whose zero lies beyond the bound, or no bytes at all.
  EXPECT_EQ(UnpackAnsiString(text, At(0), 4), -1);
  EXPECT_EQ(S(text), u"");
  EXPECT_EQ(AnsiToCString(ctext, At(0), 0), -1);
  EXPECT_EQ(S(ctext), u"");
  EXPECT_EQ(UnpackAnsiString(text, nullptr, 10), -1);
  EXPECT_EQ(UnpackAnsiString(text, At(0), 5), 5);

  // An integer cut short.
  EXPECT_EQ(UnpackInt(&value, At(5), 3), -1);
  // A failed integer read leaves the old value in place, unlike the text readers.
  EXPECT_EQ(value, 5);
  // A null target still returns the size, so a field can be skipped.
  EXPECT_EQ(UnpackInt(nullptr, At(5), 4), 4);

  // A blob longer than what is left, a negative length, a length field cut short.
  EXPECT_EQ(UnpackBlob(out, 16, At(9), 13), -1);
  // The first four bytes read as a length of -1, which must be refused and not taken as a huge
  // size.
  const uint8_t negative[] = {0xFF, 0xFF, 0xFF, 0xFF, 1, 2};
  EXPECT_EQ(UnpackBlob(out, 16, negative, 6), -1);
  EXPECT_EQ(UnpackBlob(out, 16, At(9), 3), -1);
  // Checked after all three refusals, so none of them may have copied even a part.
  EXPECT_EQ(std::memcmp(out, untouched, sizeof out), 0);

  // An unknown out size copies nothing; so do a null out and a size of 0.
  EXPECT_EQ(UnpackBlob(out, -1, At(9), Left(9)), 14);
  EXPECT_EQ(UnpackBlob(nullptr, 16, At(9), Left(9)), 14);
  EXPECT_EQ(UnpackBlob(out, 0, At(9), Left(9)), 14);
  EXPECT_EQ(std::memcmp(out, untouched, sizeof out), 0);
  const uint8_t empty[] = {0, 0, 0, 0};
  // An empty blob is valid and takes up just its length field, so the answer is 4 and not -1.
  EXPECT_EQ(UnpackBlob(out, 16, empty, 4), 4);
  // The whole blob when the out buffer is large enough.
  EXPECT_EQ(UnpackBlob(out, 16, At(9), Left(9)), 14);
  // The last stored byte lands at index 9 and the byte behind it keeps the fill, although the
  // buffer has room for 16.
  EXPECT_EQ(out[9], 10);
  EXPECT_EQ(out[10], 0xEE);
}

// A property has a caption and a display caption, which may differ: "TechControl" has "T_control"
// and "T.contr.". Only the designation and the drawing name have a field number; the other rows,
// the unknown names among them, give -1.
TEST_F(SpcText, TitlePropertyTable) {
  struct Case {
    const char16_t* name;
    const char16_t* caption;
    const char16_t* display;
    int field;
  } cases[] = {
      {u"Designation", u"Mark", u"Mark", 4},
      {u"DrawingName", u"Name", u"Name", 5},
      {u"Author", u"Developed", u"Developed", -1},
      {u"TechControl", u"T_control", u"T.contr.", -1},
      {u"NormControl", u"N_control", u"N.contr.", -1},
      {u"Approve", u"Approved", u"Approved ", -1},
      {u"Add.text", u"ex_input", u"ex_input", -1},
      {u"First use", u"First use", u"First use", -1},
      {u"Sign&date 2", u"Sign&date 2", u"Sign&date 2", -1},
      {u"Reference#", u"Reference#", u"Reference#", -1},
      {u"designation", u"", u"", -1}, // names are case-sensitive
      {u"Material", u"", u"", -1},
  };
  for (const Case& c : cases) {
    KyrStringW out(u"old");
    EXPECT_EQ(S(GetTitlePropertyCaption(out, c.name)), c.caption) << Utf8(c.name);
    EXPECT_EQ(S(GetTitlePropertyDisplayCaption(out, c.name)), c.display) << Utf8(c.name);
    EXPECT_EQ(TitlePropertyFieldId(c.name), c.field);
    // Rows without a caption are unknown names, and an empty caption leads back to no name, so the
    // reverse lookup makes sense only for the others.
    if (*c.caption) {
      EXPECT_EQ(S(FindTitlePropertyByCaption(out, c.caption)), c.name);
    }
  }
  KyrStringW out(u"old");
  EXPECT_EQ(S(FindTitlePropertyByCaption(out, u"T.contr.")), u""); // display captions do not count
  EXPECT_EQ(S(FindTitlePropertyByCaption(out, u"mark")), u"");
  EXPECT_EQ(S(FindTitlePropertyByCaption(out, u"")), u"");
  EXPECT_EQ(S(GetTitlePropertyCaption(out, nullptr)), u"");
  EXPECT_EQ(TitlePropertyFieldId(nullptr), -1);

  // Russian captions where the texts are settled; English otherwise.
  kywin::SetUILanguage(1049);
  // The caption follows the language at the time of the call, and the reverse lookup accepts the
  // Russian text as well.
  EXPECT_EQ(S(GetTitlePropertyCaption(out, u"Author(date)")), u"Разраб.(дата)");
  EXPECT_EQ(S(FindTitlePropertyByCaption(out, u"Разраб.(дата)")), u"Author(date)");
  EXPECT_EQ(S(GetTitlePropertyCaption(out, u"Author")), u"Developed");
}

// The mark is the two characters backslash and n; a real line break stays. The text is passed over
// once: in the last row, two backslashes and two n, the middle pair goes and the outer two then
// form a new mark, which is kept.
TEST_F(SpcText, RemoveLineBreakMarks) {
  struct Case {
    const char16_t* text;
    const char16_t* want;
  } cases[] = {
      {u"a\\nb", u"ab"},
      {u"line\\n\\nend", u"lineend"},
      {u"real\nbreak", u"real\nbreak"},
      {u"\\", u"\\"},
      {u"n\\", u"n\\"},
      {u"\\\\nn", u"\\n"},
  };
  for (const Case& c : cases) {
    KyrStringW out(u"old");
    EXPECT_EQ(S(RemoveLineBreakMarks(out, KyrStringW(c.text))), c.want);
  }
}

} // namespace
