// CString: construction, pieces, searches, edits, case, formatting, comparisons, buffers and
// resource strings.

#include <afx.h>

#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>

// Exercises CString through its visible text: the tests build strings, act on them, convert the
// results with S and compare them with UTF-16 literals. Calls that must be refused go through
// ExpectStringInvalidArg, which passes only when the expected exception arrives. The fixture
// resets the kywin layer before and after each test, since the resource test changes the UI
// language and resource handle. That last test reads the table here, where an empty text is still
// an entry and a null text closes the list.
KYWIN_STRING_TABLE = {
    {1033, 7001, u"Sheet"},
    {1049, 7001, u"Лист"},
    {1033, 7002, u""},
    {0, 0, nullptr},
};

namespace {

// Takes the length from GetLength instead of stopping at the first zero, so a wrong stored length
// shows up as a failed comparison.
std::u16string S(const CString& s) { return std::u16string(s.GetString(), static_cast<size_t>(s.GetLength())); }

// MFC throws exceptions by pointer and the catcher owns them, so the handler must call Delete() or
// the object leaks. An exception of another type is not caught here and fails the test by
// escaping.
template <class F> void ExpectStringInvalidArg(F f) {
  bool thrown = false;
  try {
    f();
  } catch (CInvalidArgException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

class MfcString : public ::testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override { kywin::ResetAll(); }
};

TEST_F(MfcString, ConstructionFromTextsAndCharacters) {
  EXPECT_EQ(S(CString(static_cast<LPCWSTR>(nullptr))), u"");
  EXPECT_EQ(S(CString(u"Болт", 2)), u"Бо");
  EXPECT_EQ(S(CString(u"ab", 10)), u"ab"); // never past the terminator
  EXPECT_EQ(S(CString(u"ab", -1)), u"");
  EXPECT_EQ(S(CString(u'-', 3)), u"---");
  EXPECT_EQ(S(CString(u'-', 0)), u"");
  // Narrow text is in the system code page (1251 unless changed).
  EXPECT_EQ(S(CString("\xc1\xee\xeb\xf2 M12")), u"Болт M12");
  EXPECT_EQ(S(CString(static_cast<LPCSTR>(nullptr))), u"");

  CString a(u"x");
  CString b(a);
  // Writing to b would also change a if the two still shared one buffer at this point.
  b.SetAt(0, u'y');
  EXPECT_EQ(S(a), u"x"); // copies are independent
  a = a.GetString();     // assigning its own text keeps it
  EXPECT_EQ(S(a), u"x");
  // A text from inside its own buffer, a longer text after a shorter one and back (the buffer is
  // kept between assignments).
  CString c(u"Washer 8 GOST 11371-78");
  // The source starts 7 characters into c's own buffer, just after "Washer ", so source and
  // destination overlap. Clearing or freeing the buffer before copying would lose the remaining 15
  // characters.
  c = c.GetString() + 7;
  EXPECT_EQ(S(c), u"8 GOST 11371-78");
  c = u"Nut";
  EXPECT_EQ(S(c), u"Nut");
  // At 23 characters this is one longer than the first text, so the assignment cannot rely on the
  // room that text needed.
  c = u"Bolt M8x40 GOST 7798-70";
  EXPECT_EQ(S(c), u"Bolt M8x40 GOST 7798-70");
  c = static_cast<LPCWSTR>(nullptr);
  EXPECT_EQ(S(c), u"");
  a = u'Ж';
  EXPECT_EQ(S(a), u"Ж");
}

TEST_F(MfcString, IndexAccessIsChecked) {
  CString s(u"ГОСТ");
  EXPECT_EQ(s.GetAt(0), u'Г');
  EXPECT_EQ(s[3], u'Т');
  EXPECT_EQ(s.GetAt(4), 0); // the terminator may be read
  ExpectStringInvalidArg([&] { (void)s.GetAt(5); });
  ExpectStringInvalidArg([&] { (void)s.GetAt(-1); });
  // Index 4 equals the length: reading the terminator there is allowed, but overwriting it would
  // leave the text unterminated.
  ExpectStringInvalidArg([&] { s.SetAt(4, u'x'); });
  s.SetAt(0, u'Х');
  EXPECT_EQ(S(s), u"ХОСТ");
  EXPECT_FALSE(s.IsEmpty());
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(s.GetLength(), 0);
}

TEST_F(MfcString, PiecesClampTheirArguments) {
  // With 6 characters, Mid(4, 99) is cut to the 2 that remain, and Mid(-2) starts at 0. Negative
  // counts give an empty text, not an exception as a bad index does.
  const CString s(u"M12x60");
  struct Case {
    CString got;
    const char16_t* want;
  } cases[] = {
      {s.Left(3), u"M12"},    {s.Left(-1), u""},   {s.Left(99), u"M12x60"},  {s.Mid(4), u"60"},
      {s.Mid(-2), u"M12x60"}, {s.Mid(9), u""},     {s.Mid(1, 2), u"12"},     {s.Mid(4, 99), u"60"},
      {s.Mid(1, -1), u""},    {s.Right(2), u"60"}, {s.Right(99), u"M12x60"}, {s.Right(-3), u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S(c.got), c.want);
}

TEST_F(MfcString, Searches) {
  // "Болт " fills positions 0 to 4, so М is at 5, the first digit at 6 and ГОСТ at 12. The
  // searches with a later start begin one past the only match and must fail.
  const CString s(u"Болт М12х60 ГОСТ 7798-70");
  EXPECT_EQ(s.Find(u'М'), 5);
  EXPECT_EQ(s.Find(u'М', 6), -1);
  EXPECT_EQ(s.Find(u'о', -1), -1); // a start outside the text finds nothing
  EXPECT_EQ(s.Find(u"ГОСТ"), 12);
  EXPECT_EQ(s.Find(u"ГОСТ", 13), -1);
  EXPECT_EQ(s.Find(u"", 3), 3);
  EXPECT_EQ(s.Find(u"x", s.GetLength() + 1), -1);
  EXPECT_EQ(s.Find(static_cast<LPCWSTR>(nullptr)), -1);
  EXPECT_EQ(s.FindOneOf(u"0123456789"), 6);
  EXPECT_EQ(s.FindOneOf(u""), -1);
  EXPECT_EQ(s.ReverseFind(u'7'), 22);
  EXPECT_EQ(s.ReverseFind(u'Q'), -1);
}

TEST_F(MfcString, Edits) {
  CString s(u"a-b-c");
  EXPECT_EQ(s.Replace(u'-', u'+'), 2);
  EXPECT_EQ(S(s), u"a+b+c");
  EXPECT_EQ(s.Replace(u"+", u"--"), 2);
  EXPECT_EQ(S(s), u"a--b--c");
  // An empty search text counts as no match, although Find reports one at its start position.
  EXPECT_EQ(s.Replace(u"", u"x"), 0);
  EXPECT_EQ(s.Replace(u"--", nullptr), 2);
  EXPECT_EQ(S(s), u"abc");
  EXPECT_EQ(s.Replace(u"q", u"z"), 0);
  // Insert returns the new length, and positions are clamped: 3 characters become 4, then 99
  // appends at the end for 6, and -5 inserts at the front for 7.
  EXPECT_EQ(s.Insert(1, u'#'), 4);
  EXPECT_EQ(s.Insert(99, u"##"), 6);
  EXPECT_EQ(s.Insert(-5, u'>'), 7);
  EXPECT_EQ(S(s), u">a#bc##");
  EXPECT_EQ(s.Remove(u'#'), 3);
  EXPECT_EQ(S(s), u">abc");
  // Delete returns the length that remains, not the number removed. From ">abc" it leaves 3, then
  // 1; a start past the end or a negative count changes nothing.
  EXPECT_EQ(s.Delete(0), 3);
  EXPECT_EQ(s.Delete(1, 99), 1);
  EXPECT_EQ(s.Delete(5, 1), 1);
  EXPECT_EQ(s.Delete(0, -1), 1);
  EXPECT_EQ(S(s), u"a");
}

TEST_F(MfcString, Trims) {
  struct Case {
    const char16_t* text;
    int kind; // 0 Trim(), 1 TrimLeft(), 2 TrimRight(), 3 Trim('-'), 4 Trim(set), 5 TrimRight(set)
    const char16_t* want;
  } cases[] = {
      {u" \t x y \r\n", 0, u"x y"},
      {u"\u00a0\u3000x\u2003", 0, u"x"},
      {u"  x  ", 1, u"x  "},
      {u"  x  ", 2, u"  x"},
      {u"--x-y--", 3, u"x-y"},
      {u"- x -", 4, u"x"},
      {u"Х.001 СБ", 5, u"Х.001 "},
      {u"   ", 0, u""},
      {u"", 2, u""},
  };
  for (const Case& c : cases) {
    CString s(c.text);
    switch (c.kind) {
    case 0: s.Trim(); break;
    case 1: s.TrimLeft(); break;
    case 2: s.TrimRight(); break;
    case 3: s.Trim(u'-'); break;
    case 4: s.Trim(u" -"); break;
    // The argument is a set of characters, not a suffix: Б and С are stripped, and trimming stops
    // at the space because it is not in the set.
    default: s.TrimRight(u"СБ"); break;
    }
    EXPECT_EQ(S(s), c.want) << static_cast<int>(c.kind);
  }
}

TEST_F(MfcString, CaseMappingKnowsCyrillic) {
  CString s(u"Болт м12 ёж Straße");
  EXPECT_EQ(S(s.MakeUpper()), u"БОЛТ М12 ЁЖ STRAßE"); // one character for one: ß stays
  EXPECT_EQ(S(s.MakeLower()), u"болт м12 ёж straße");
  // U+10400 does have a lowercase form, U+10428, but it takes two code units, and the mapping
  // works on single units.
  CString surrogate(u"\U00010400x"); // supplementary characters stay as they are
  EXPECT_EQ(S(surrogate.MakeLower()), u"\U00010400x");
}

TEST_F(MfcString, FormatHasTheWideMeanings) {
  const char16_t* wide = u"ГОСТ";
  const char* narrow = "\xc3\xce\xd1\xd2"; // "ГОСТ" in 1251
  struct Case {
    CString got;
    const char16_t* want;
  };
  // Arguments pass through by value to the variadic Format, so each one must already have the type
  // its specifier reads.
  auto F = [](LPCWSTR format, auto... args) {
    CString s;
    s.Format(format, args...);
    return s;
  };
  // A star takes its width or precision from the argument before the value: 4 and 7 give "   7".
  // 2.25 lies exactly halfway, so one decimal rounds to the even digit, 2.2. Unknown specifiers
  // and a lone percent sign stay as text.
  const Case cases[] = {
      {F(u"%s %d", wide, 7798), u"ГОСТ 7798"},
      {F(u"%ls|%S|%hs", wide, narrow, narrow), u"ГОСТ|ГОСТ|ГОСТ"},
      {F(u"[%6s][%-6s][%.2s]", wide, wide, wide), u"[  ГОСТ][ГОСТ  ][ГО]"},
      {F(u"%i(%g)", 2, 1.5), u"2(1.5)"},
      {F(u"%5.2f|%e|%G", 3.14159, 1500.0, 0.00001), u" 3.14|1.500000e+03|1E-05"},
      {F(u"%x %X %o %u", 255u, 255u, 8u, 4000000000u), u"ff FF 10 4000000000"},
      {F(u"%ld %I64d %lld", -5, -9000000000LL, 9000000000LL), u"-5 -9000000000 9000000000"},
      {F(u"%c%c%C", u'Ж', u'ж', 'A'), u"ЖжA"},
      {F(u"%05d|%+d|% d|%#x", 42, 42, 42, 255), u"00042|+42| 42|0xff"},
      {F(u"%*d|%-*d|%.*f", 4, 7, 3, 7, 1, 2.25), u"   7|7  |2.2"},
      {F(u"100%% %q %n", 1), u"100% %q %n"},
      {F(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
      {F(u"tail %"), u"tail %"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(S(c.got), c.want);

  CString s(u"A1");
  s.AppendFormat(u" %s %i", u"sheet", 2);
  EXPECT_EQ(S(s), u"A1 sheet 2");
  s.Format(nullptr);
  EXPECT_EQ(S(s), u"");
}

TEST_F(MfcString, CompareIsByCodeUnitsCollateByLocale) {
  // Code units put Latin before Cyrillic; the Russian order puts Cyrillic first.
  EXPECT_GT(CString(u"Болт").Compare(u"Bolt"), 0);
  EXPECT_LT(CString(u"Болт").Collate(u"Bolt"), 0);
  EXPECT_EQ(CString(u"Болт").Compare(u"Болт"), 0);
  // A null argument compares like an empty text, so any non-empty string is greater.
  EXPECT_GT(CString(u"a").Compare(nullptr), 0);
  EXPECT_LT(CString(u"B").Compare(u"a"), 0);
  EXPECT_EQ(CString(u"БОЛТ m12").CompareNoCase(u"болт M12"), 0);
  EXPECT_LT(CString(u"болт").CompareNoCase(u"БОЛТЫ"), 0);
  EXPECT_EQ(CString(u"БОЛТ").CollateNoCase(u"болт"), 0);
  // Collate still tells upper from lower case, even where CollateNoCase calls the texts equal.
  EXPECT_NE(CString(u"БОЛТ").Collate(u"болт"), 0);

  const CString a(u"A1");
  EXPECT_TRUE(a == u"A1");
  EXPECT_TRUE(u"A1" == a);
  EXPECT_TRUE(a != CString(u"A2"));
  EXPECT_TRUE(a < u"A2");
  EXPECT_TRUE(u"A0" < a);
  EXPECT_TRUE(a <= CString(u"A1"));
  EXPECT_TRUE(CString(u"Б") > u"Z");
  EXPECT_TRUE(a >= u"A");
}

TEST_F(MfcString, Concatenation) {
  const CString a(u"Болт");
  EXPECT_EQ(S(a + u" " + CString(u"М12")), u"Болт М12");
  EXPECT_EQ(S(u"[" + a), u"[Болт");
  EXPECT_EQ(S(a + u'!'), u"Болт!");
  EXPECT_EQ(S(u'>' + a), u">Болт");
  CString b(a);
  // The source is b's own buffer, which may have to move as the text grows from 4 to 8 characters.
  b += b; // appending itself
  b += static_cast<LPCWSTR>(nullptr);
  EXPECT_EQ(S(b), u"БолтБолт");
}

TEST_F(MfcString, BufferWritingAndRelease) {
  CString s(u"ab");
  // The existing "ab" survives GetBuffer, so only the third character and a zero are written.
  // ReleaseBuffer without an argument then finds the length, 3, from that zero.
  LPWSTR p = s.GetBuffer(10);
  p[2] = u'c';
  p[3] = u'\0';
  s.ReleaseBuffer();
  EXPECT_EQ(S(s), u"abc");

  p = s.GetBuffer(8);
  for (int i = 0; i < 8; ++i)
    p[i] = static_cast<WCHAR>(u'0' + i);
  s.ReleaseBuffer(); // no zero written: the whole buffer
  EXPECT_EQ(S(s), u"01234567");

  // Asking for less room than the 8 characters in use does not cut the text; ReleaseBuffer(2) sets
  // the new length.
  p = s.GetBuffer(4);
  s.ReleaseBuffer(2);
  EXPECT_EQ(S(s), u"01");
  s.GetBuffer(0);
  s.ReleaseBuffer(99); // longer than the buffer: the buffer
  EXPECT_EQ(S(s), u"01");

  // The length changes at once, so index 4 is valid without a ReleaseBuffer call.
  p = s.GetBufferSetLength(5);
  EXPECT_EQ(s.GetLength(), 5);
  p[4] = u'z';
  EXPECT_EQ(s[4], u'z');
  ExpectStringInvalidArg([&] { s.GetBuffer(-1); });
}

TEST_F(MfcString, LoadStringReadsTheResourceModuleInTheUiLanguage) {
  AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  EXPECT_EQ(AfxGetResourceHandle(), kywin::GetResourceModule());
  CString s(u"old");
  ASSERT_TRUE(s.LoadString(7001));
  EXPECT_EQ(S(s), u"Sheet");
  kywin::SetUILanguage(1049);
  ASSERT_TRUE(s.LoadString(7001));
  EXPECT_EQ(S(s), u"Лист");
  kywin::SetUILanguage(3082); // no Spanish text: English
  ASSERT_TRUE(s.LoadString(7001));
  EXPECT_EQ(S(s), u"Sheet");
  // Success is told by the return value, because a loaded text may itself be empty.
  EXPECT_TRUE(s.LoadString(7002)); // an empty text exists
  EXPECT_EQ(S(s), u"");
  s = u"kept";
  // A failed load must leave the old text alone, so a caller can set a default first.
  EXPECT_FALSE(s.LoadString(7999));
  EXPECT_EQ(S(s), u"kept");
  EXPECT_FALSE(s.LoadString(reinterpret_cast<HINSTANCE>(&s), 7001)); // not a module
  EXPECT_EQ(S(s), u"kept");
}

} // namespace
