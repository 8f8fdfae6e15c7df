// KyrStringW::Split: the pieces between any of the characters, into an array of strings.

#include <kyrtempl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the array through the character pointer into standard strings, so one comparison covers
// count, order and text of all the pieces.
std::vector<std::u16string> Pieces(const KyrArray<KyrStringW>& a) {
  std::vector<std::u16string> out;
  for (int i = 0; i < a.GetSize(); ++i)
    out.push_back(static_cast<const WCHAR*>(a[i]));
  return out;
}

TEST(KyrStringSplit, PiecesBetweenAnyOfTheCharacters) {
  struct Case {
    const WCHAR* text;
    const WCHAR* chars;
    std::vector<std::u16string> pieces;
  };
  // Empty pieces are dropped: ",,A1,,B2," gives two. Matching respects case, so "лист" splits
  // "Лист 3" at и, с and т but leaves Л. A null or empty set gives back the whole text.
  const Case cases[] = {
      {u"A1,B2,C3", u",", {u"A1", u"B2", u"C3"}},
      {u",,A1,,B2,", u",", {u"A1", u"B2"}},
      {u"line1\r\nline2\r\n\r\nline3", u"\r\n", {u"line1", u"line2", u"line3"}},
      {u"1-2.5-", u"-", {u"1", u"2.5"}},
      {u"Лист 3", u"лист", {u"Л", u" 3"}},
      {u"whole", u",", {u"whole"}},
      {u"whole", nullptr, {u"whole"}},
      {u"whole", u"", {u"whole"}},
      {u"", u",", {}},
      {u",,,", u",", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    KyrArray<KyrStringW> out;
    // Without this element the empty-text cases would pass even if Split failed to empty the
    // target.
    out.Add(u"left over");
    const int count = KyrStringW(c.text).Split(c.chars, out);
    EXPECT_EQ(count, static_cast<int>(c.pieces.size()));
    EXPECT_EQ(Pieces(out), c.pieces) << "emptied first";
  }
}

TEST(KyrStringSplit, StringOfTheTargetArray) {
  KyrArray<KyrStringW> out;
  out.Add(u"a;b;c");
  // The text being split is itself an element of the array that Split empties, so its characters
  // must outlive that emptying.
  EXPECT_EQ(out[0].Split(u";", out), 3);
  EXPECT_EQ(Pieces(out), (std::vector<std::u16string>{u"a", u"b", u"c"}));
}

} // namespace
