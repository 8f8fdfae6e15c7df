// Text keys: a map keyed by KyrStringW keeps one entry for texts its comparison calls
// equal, whatever the bucket count, because equal texts hash alike; and the array's
// search and the maps use one equality for strings and for C texts.

#include <KyrMap.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

struct TextPair {
  const char* what;
  std::u16string a, b;
  bool collateEqual; // lstrcmpW answers 0
  bool sameEntry;    // equal lengths as well: one entry, == true
};

// Worked out from the rule: the compare ignores control and format characters (BEL, the
// zero-width space, the soft hyphen), composes canonical equivalents, and counts hyphens
// and apostrophes by their places; equality also wants equal lengths.
const std::vector<TextPair> kPairs = {
    {"control character moved", u"x\u0007y", u"xy\u0007", true, true},
    {"zero-width space moved", u"a\u200Bb", u"ab\u200B", true, true},
    {"soft hyphen moved", u"pi\u00ADpe", u"pipe\u00AD", true, true},
    {"marks in the other order", u"\u1E0B\u0323", u"\u1E0D\u0307", true, true},
    {"angstrom sign and A with ring", u"\u212B", u"\u00C5", true, true},
    {"decomposed and composed, padded", u"e\u0301x", u"\u00E9\u200Bx", true, true},
    {"hyphen in place, mark across it", u"e-\u0301", u"\u00E9-\u200B", true, true},
    {"zero-width space added", u"ab", u"a\u200Bb", true, false},
    {"composed and decomposed", u"\u00E9", u"e\u0301", true, false},
    {"case", u"ab", u"aB", false, false},
    {"hyphen added", u"ab", u"a-b", false, false},
    {"hyphen moved", u"a-b", u"ab-", false, false},
    {"apostrophe or hyphen", u"don't", u"don-t", false, false},
    {"yo and ye", u"ёж", u"еж", false, false},
    {"Cyrillic and Latin look-alikes", u"\u0430", u"a", false, false},
};

UINT Hash(const std::u16string& text) { return KyrHashKey<const WCHAR*>(text.c_str()); }

TEST(TextKeys, EqualTextsHashAlikeAndOneEqualityServesStringsAndTexts) {
  for (const TextPair& p : kPairs) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(lstrcmpW(p.a.c_str(), p.b.c_str()) == 0, p.collateEqual);
    if (p.collateEqual) {
      EXPECT_EQ(Hash(p.a), Hash(p.b));
    }
    const KyrStringW sa(p.a.c_str()), sb(p.b.c_str());
    EXPECT_EQ(sa == sb, p.sameEntry);
    EXPECT_EQ(sa == p.b.c_str(), p.sameEntry);
    EXPECT_EQ(p.a.c_str() == sb, p.sameEntry);
    EXPECT_EQ(sb == p.a.c_str(), p.sameEntry);
    EXPECT_EQ(sa != p.b.c_str(), !p.sameEntry);
    EXPECT_EQ(KyrStringEquals(sa, sb), p.sameEntry);
  }
}

TEST(TextKeys, EqualTextsLandOnOneEntryWhateverTheBucketCount) {
  for (const TextPair& p : kPairs) {
    for (ULONGLONG buckets : {11ull, 19ull, 199ull, 1999ull, 199999ull}) {
      SCOPED_TRACE(testing::Message() << p.what << ", " << buckets << " buckets");
      KyrMap<KyrStringW, int> map;
      map.InitHashTable(buckets);
      map.SetAt(p.a.c_str(), 1);
      map.SetAt(p.b.c_str(), 2);
      EXPECT_EQ(map.GetCount(), p.sameEntry ? 1 : 2);
      ASSERT_NE(map.Lookup(p.a.c_str()), nullptr);
      EXPECT_EQ(*map.Lookup(p.a.c_str()), p.sameEntry ? 2 : 1);
      EXPECT_TRUE(map.RemoveKey(p.b.c_str()));
      EXPECT_EQ(map.GetCount(), p.sameEntry ? 0 : 1);

      KyrHashsetEx<KyrStringW> set;
      set.InitHashTable(buckets);
      set.AddKey(p.a.c_str());
      EXPECT_EQ(set.AddKey(p.b.c_str()), !p.sameEntry);
    }
    KyrArray<KyrStringW> array;
    array.Add(p.a.c_str());
    int index = -1;
    EXPECT_EQ(array.Find(p.b.c_str(), index), p.sameEntry) << p.what;
    EXPECT_EQ(array.AddUnique(p.b.c_str()), !p.sameEntry) << p.what;
  }
}

// A map grown through several tables still finds every key, by the hash its nodes keep.
TEST(TextKeys, GrowthKeepsEveryKeyFindable) {
  KyrMap<KyrStringW, int> map;
  std::vector<std::u16string> keys;
  for (int i = 0; i < 3000; ++i) {
    std::u16string k = u"Труба ";
    for (char c : std::to_string(i))
      k += static_cast<char16_t>(c);
    if (i % 3 == 0)
      k += u"\u200B"; // a third carry an ignored character
    keys.push_back(k);
    map.SetAt(k.c_str(), i);
  }
  EXPECT_EQ(map.GetCount(), 3000);
  for (int i = 0; i < 3000; ++i) {
    const int* v = map.Lookup(keys[i].c_str());
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(*v, i);
  }
  EXPECT_EQ(map.Lookup(u"Труба 3000"), nullptr);
}

// Random texts from characters the compare treats specially: whenever lstrcmpW calls two
// of them equal, their hashes agree.
TEST(TextKeys, HashAgreesWithTheCompareOnRandomTexts) {
  const char16_t pool[] = {u'a',      u'e',      u'\u00E9', u'\u0301', u'\u0323', u'\u0307', u'\u1E0B', u'\u1E0D',
                           u'\u0007', u'\u200B', u'\u00AD', u'-',      u'\'',     u'\u0435', u'\u0308', u'\u0451'};
  std::mt19937 rng(99);
  int equalPairs = 0;
  for (int round = 0; round < 20000; ++round) {
    std::u16string a, b;
    for (unsigned n = rng() % 5; n > 0; --n)
      a += pool[rng() % std::size(pool)];
    // b: a with ignored characters inserted or dropped, or another random text
    if (rng() % 2) {
      for (char16_t c : a) {
        if (c == u'\u0007' || c == u'\u200B' || c == u'\u00AD')
          continue;
        b += c;
        if (rng() % 4 == 0)
          b += pool[8 + rng() % 3];
      }
    } else {
      for (unsigned n = rng() % 5; n > 0; --n)
        b += pool[rng() % std::size(pool)];
    }
    if (lstrcmpW(a.c_str(), b.c_str()) == 0) {
      ++equalPairs;
      ASSERT_EQ(Hash(a), Hash(b)) << "round " << round;
    }
  }
  EXPECT_GT(equalPairs, 1000);
}

} // namespace
