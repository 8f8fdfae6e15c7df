// The inline comparisons and accessors of the host string that the plug-ins compile in.

#include <KyrString.h>
#include <afx.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The operands run through both ways to be equal, a shared buffer and a separate buffer with the
// same text. They then differ in one respect at a time: letter case with equal length, then length
// with a common prefix.
TEST(KyrStringCompare, EqualsIsTheSameBufferOrEqualLengthAndText) {
  const KyrStringW a(u"Труба");
  const KyrStringW shared(a);
  const KyrStringW other(u"Труба");
  // These two preconditions tell the cases apart: the copy shares its buffer with a, while other
  // holds the same text in a second one.
  ASSERT_EQ(static_cast<const WCHAR*>(shared), static_cast<const WCHAR*>(a));
  ASSERT_NE(static_cast<const WCHAR*>(other), static_cast<const WCHAR*>(a));
  EXPECT_TRUE(KyrStringEquals(a, shared));
  EXPECT_TRUE(a.Equals(other));
  EXPECT_FALSE(KyrStringEquals(a, KyrStringW(u"труба"))) << "letter case counts";
  EXPECT_FALSE(KyrStringEquals(a, KyrStringW(u"Труб")));
  EXPECT_TRUE(a != KyrStringW(u"Труб"));
  EXPECT_FALSE(a != other);

  // Two empty strings are equal whether or not they share a buffer.
  KyrStringW emptied(u"abc");
  // Deleting all three characters gives an empty string that once held text, unlike the
  // default-constructed one.
  emptied.Delete(0, 3);
  const KyrStringW empty;
  EXPECT_TRUE(KyrStringEquals(emptied, empty));
  EXPECT_TRUE(KyrStringEquals(empty, KyrStringW()));
}

TEST(KyrStringCompare, CompareTakesANullTextAsEmpty) {
  const KyrStringW empty;
  const KyrStringW text(u"abc");
  EXPECT_EQ(empty.Compare(nullptr), 0);
  EXPECT_EQ(text.Compare(text), 0) << "its own buffer";
  // For unequal texts just the sign is checked; the size of the result is no part of the contract.
  EXPECT_GT(text.Compare(nullptr), 0);
  EXPECT_LT(text.Compare(u"abd"), 0);
  EXPECT_TRUE(text == u"abc");
  EXPECT_TRUE(u"abc" == text);
  EXPECT_TRUE(text != u"ABC");
  EXPECT_EQ(text.CompareNoCase(u"ABC"), 0);
  // Case folding covers Cyrillic letters as well as ASCII.
  EXPECT_EQ(KyrStringW(u"ТРУБА").CompareNoCase(u"труба"), 0);
  EXPECT_EQ(empty.CompareNoCase(nullptr), 0);
  EXPECT_LT(text.CompareNoCase(u"ABD"), 0);
  EXPECT_EQ(text.CompareNoCase(text), 0);
}

TEST(KyrStringCompare, GetDataIsTheHeaderBeforeTheText) {
  const KyrStringW text(u"four");
  const KyrStringData* header = text.GetData();
  ASSERT_NE(header, nullptr);
  // The header takes the 12 bytes directly before the first character.
  EXPECT_EQ(reinterpret_cast<const BYTE*>(header) + 12, reinterpret_cast<const BYTE*>(static_cast<const WCHAR*>(text)));
  // The length counts characters without the terminating zero: 4 for "four", not its 8 bytes.
  EXPECT_EQ(header->nDataLength, 4);
  EXPECT_GE(header->nAllocLength, 4);
}

TEST(KyrStringCompare, CharacterAccessStopsAtTheTerminatingZero) {
  const KyrStringW text(u"ab");
  struct Case {
    // The index is 64 bits wide and must not be cut down: the low 32 bits of 0x100000000 are 0,
    // which would wrongly give 'a'.
    ULONGLONG index;
    bool pointer;
    WCHAR character;
  } cases[] = {{0, true, u'a'},  {1, true, u'b'},
               {2, true, 0}, // the length itself: the terminating zero
               {3, false, 0},    {0x100000000ull, false, 0},
               {~0ull, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const WCHAR* p = text.CharAt(c.index);
    EXPECT_EQ(p != nullptr, c.pointer);
    if (p) {
      EXPECT_EQ(*p, c.character);
    }
    // GetAt and the index operator answer 0 both at the terminating zero and beyond it; CharAt
    // tells the two apart by its null pointer.
    EXPECT_EQ(text.GetAt(c.index), c.character);
    EXPECT_EQ(text[c.index], c.character);
  }
}

TEST(KyrStringCompare, MfcStringsAssignAndCompare) {
  const CString cstring(u"Ду 25");
  KyrStringW text(u"old");
  text.AssignFromCString(cstring);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), u"Ду 25");
  EXPECT_TRUE(KyrStringEqualsCString(text, cstring));
  EXPECT_FALSE(KyrStringEqualsCString(text, CString(u"Ду 2")));
  EXPECT_FALSE(KyrStringEqualsCString(text, CString(u"ду 25")));
  text.AssignFromCString(CString());
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(KyrStringEqualsCString(text, CString()));
}

} // namespace
