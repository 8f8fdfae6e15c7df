// Locale-aware compare: the Russian word sort of lstrcmpW and CompareStringW and its flags.
#include <windows.h>
#include <kywin/collation.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// The collation locale outlives a test, so it is reset before and after each one;
// UserLocaleCanBeChanged relies on the same call to get the Russian order back.
class WinCollationTest : public ::testing::Test {
protected:
  void SetUp() override { kywin::ResetAll(); }
  void TearDown() override { kywin::ResetAll(); }
};

// In word-sort order for the Russian locale: Cyrillic before Latin; ё after е only when all
// letters are equal; lower case before upper case; hyphen and apostrophe count last, a blank
// counts as a character before the letters.
const std::vector<std::u16string> kSorted = {
    u"а",     u"А",      u"баня",   u"еж",    u"Еж",    u"ёж",   u"Ёж",    u"ёлка", u"ель",   u"кто то", u"кто-нибудь",
    u"ктото", u"кто-то", u"яблоко", u"apple", u"Apple", u"coop", u"co-op", u"dont", u"don't", u"donut",  u"zebra",
};

// All 484 ordered pairs of the 22 texts are compared, so each pair is tried both ways round and
// each text against itself. That proves the order is consistent, which std::sort below needs from
// its predicate.
TEST_F(WinCollationTest, RussianWordSortOrder) {
  for (size_t i = 0; i < kSorted.size(); ++i) {
    for (size_t j = 0; j < kSorted.size(); ++j) {
      const int expected = i < j ? -1 : i > j ? 1 : 0;
      EXPECT_EQ(lstrcmpW(kSorted[i].c_str(), kSorted[j].c_str()), expected)
          << i << " vs " << j; // the indexes of kSorted
      // CSTR_EQUAL is 2, so adding -1, 0 or 1 gives CSTR_LESS_THAN (1), CSTR_EQUAL or
      // CSTR_GREATER_THAN (3).
      EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, kSorted[i].c_str(), -1, kSorted[j].c_str(), -1),
                CSTR_EQUAL + expected);
    }
  }
  std::vector<std::u16string> shuffled = kSorted;
  // The fixed seed makes the same shuffle on each run with a given library. As no two texts
  // compare equal, sorting has just one right result.
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  std::sort(shuffled.begin(), shuffled.end(),
            [](const std::u16string& a, const std::u16string& b) { return lstrcmpW(a.c_str(), b.c_str()) < 0; });
  EXPECT_EQ(shuffled, kSorted);
}

TEST_F(WinCollationTest, IgnoringCase) {
  EXPECT_EQ(lstrcmpiW(u"Ёж", u"ёж"), 0);
  EXPECT_EQ(lstrcmpiW(u"PIPE", u"pipe"), 0);
  EXPECT_LT(lstrcmpiW(u"еж", u"Ёж"), 0) << "the accent still counts";
  // The second letter decides, р before т, although the first letters differ in case.
  EXPECT_LT(lstrcmpiW(u"Кран", u"кт"), 0);
  EXPECT_NE(lstrcmpW(u"PIPE", u"pipe"), 0);
}

// A null pointer sorts before an empty text, and two nulls are equal, so null is not treated as
// the empty text here.
TEST_F(WinCollationTest, NullsAndEmptyTexts) {
  EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
  EXPECT_LT(lstrcmpW(nullptr, u""), 0);
  EXPECT_GT(lstrcmpW(u"", nullptr), 0);
  EXPECT_LT(lstrcmpW(u"", u"а"), 0);
  EXPECT_EQ(lstrcmpiW(nullptr, nullptr), 0);
}

TEST_F(WinCollationTest, CompareStringFlagsAndLengths) {
  struct Case {
    LCID locale;
    DWORD flags;
    const char16_t* a;
    // Counts units of a, or is -1 for a terminated text; b is passed as terminated in each case.
    // With 5, only the first five letters of the longer word take part.
    int aLength;
    const char16_t* b;
    int expected;
  };
  const Case cases[] = {
      {LOCALE_USER_DEFAULT, NORM_IGNORECASE, u"ТРУБА", -1, u"труба", CSTR_EQUAL},
      {LOCALE_USER_DEFAULT, NORM_IGNORENONSPACE, u"ёж", -1, u"еж", CSTR_EQUAL},
      {LOCALE_USER_DEFAULT, NORM_IGNORENONSPACE, u"Еж", -1, u"еж", CSTR_GREATER_THAN}, // case still counts
      {LOCALE_USER_DEFAULT, NORM_IGNORENONSPACE | NORM_IGNORECASE, u"Ёж", -1, u"еж", CSTR_EQUAL},
      {LOCALE_USER_DEFAULT, NORM_IGNORESYMBOLS, u"co-op", -1, u"coop", CSTR_EQUAL},
      {LOCALE_USER_DEFAULT, NORM_IGNORESYMBOLS, u"a.b c", -1, u"abc", CSTR_EQUAL},
      {LOCALE_USER_DEFAULT, SORT_STRINGSORT, u"co-op", -1, u"coop", CSTR_LESS_THAN}, // '-' as punctuation
      {LOCALE_USER_DEFAULT, 0, u"трубопровод", 5, u"труба", CSTR_GREATER_THAN},      // "трубо"
      {LOCALE_USER_DEFAULT, 0, u"трубопровод", 4, u"труб", CSTR_EQUAL},
      {0x0419, 0, u"яблоко", -1, u"apple", CSTR_LESS_THAN},
      {0x0409, 0, u"яблоко", -1, u"apple", CSTR_GREATER_THAN}, // English: Latin first
      {LOCALE_INVARIANT, 0, u"яблоко", -1, u"apple", CSTR_GREATER_THAN},
  };
  // std::hex stays in force for the whole message, so the case index is printed in hex too: the
  // eleventh case appears as a.
  for (const Case& c : cases)
    EXPECT_EQ(CompareStringW(c.locale, c.flags, c.a, c.aLength, c.b, -1), c.expected)
        << std::hex << c.locale << " flags " << c.flags << " case " << (&c - cases);
}

TEST_F(WinCollationTest, CompareStringErrors) {
  SetLastError(0);
  // The result 0 means failure and lies below CSTR_LESS_THAN, so it can't be mistaken for an
  // order.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0x40000000, u"a", -1, u"b", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, nullptr, -1, u"b", -1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CompareStringW(0x0411, 0, u"a", -1, u"b", -1), 0) << "a locale this layer does not know";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(WinCollationTest, UserLocaleCanBeChanged) {
  ASSERT_TRUE(kywin::SetCollationLocale("en_US"));
  EXPECT_LT(lstrcmpW(u"apple", u"яблоко"), 0);
  kywin::ResetAll();
  EXPECT_GT(lstrcmpW(u"apple", u"яблоко"), 0);
}

TEST_F(WinCollationTest, LengthAndCopy) {
  EXPECT_EQ(lstrlenW(u"Труба"), 5);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  // The filler shows how far the copy writes: the terminator lands at index 5, and index 6 must
  // still hold its mark.
  WCHAR buf[8] = u"#######";
  EXPECT_EQ(lstrcpynW(buf, u"Трубопровод", 6), buf);
  EXPECT_EQ(std::u16string(buf), u"Трубо") << "five characters and the terminator";
  EXPECT_EQ(buf[6], u'#');
  lstrcpynW(buf, u"ab", 8);
  EXPECT_EQ(std::u16string(buf), u"ab");
}

} // namespace

namespace {

// The compare's fast path for plain text (printable ASCII and basic Cyrillic) must answer
// as ICU does: random texts of those characters and a few others, compared both ways.
TEST_F(WinCollationTest, PlainTextPathAnswersAsIcu) {
  // The accented é and the combining accent lie outside plain ASCII and basic Cyrillic, so texts
  // that are not plain get mixed in with those that are.
  const std::u16string alphabet =
      u"aAbBzZ09 .,;:#xX\u0430\u0410\u0431\u0416\u0436\u0439\u0419\u0451\u0401\u0435-'\u00E9\u0301";
  std::mt19937 rng(31);
  auto text = [&] {
    std::u16string t;
    // The length, 0 to 5, is drawn once; the loop then counts it down.
    for (unsigned n = rng() % 6; n > 0; --n)
      t += alphabet[rng() % alphabet.size()];
    return t;
  };
  struct Pair {
    std::u16string a, b;
  };
  std::vector<Pair> pairs;
  for (int i = 0; i < 4000; ++i) {
    Pair p{text(), text()};
    // Independent random texts mostly differ at once. Putting half of a in front of b, two units
    // of five for example, moves the deciding difference further in.
    if (i % 3 == 0)
      p.b = p.a.substr(0, p.a.size() / 2) + p.b; // common beginnings
    // Comes last so that it wins where both rules apply, as for pair 21: b is then an exact copy
    // of a.
    if (i % 7 == 0)
      p.b = p.a;
    pairs.push_back(p);
  }
  for (const char* locale : {"ru", "en_US"}) {
    ASSERT_TRUE(kywin::SetCollationLocale(locale));
    for (DWORD flags : {DWORD(0), DWORD(NORM_IGNORECASE)}) {
      std::vector<int> fast, icu;
      // The switch is set before each pass over the same pairs, so both result lists line up by
      // index and a mismatch names its pair. The fixed seed brings that pair back on the next run.
      kywin::SetCollationPlainPath(true);
      for (const Pair& p : pairs)
        fast.push_back(CompareStringW(LOCALE_USER_DEFAULT, flags, p.a.c_str(), -1, p.b.c_str(), -1));
      kywin::SetCollationPlainPath(false);
      for (const Pair& p : pairs)
        icu.push_back(CompareStringW(LOCALE_USER_DEFAULT, flags, p.a.c_str(), -1, p.b.c_str(), -1));
      for (size_t i = 0; i < pairs.size(); ++i)
        ASSERT_EQ(fast[i], icu[i]) << locale << " flags " << flags << " pair " << i;
    }
  }
}

// Every thread has its own collators; all of them answer alike.
TEST_F(WinCollationTest, ThreadsCompareAlike) {
  std::vector<int> results(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&results, t] {
      // Each thread counts for itself and writes only its own slot of results, so no lock is
      // needed. The vector is sized beforehand and is read after the joins.
      int wrong = 0;
      for (size_t i = 0; i < kSorted.size(); ++i)
        for (size_t j = 0; j < kSorted.size(); ++j) {
          const int expected = i < j ? -1 : i > j ? 1 : 0;
          if (lstrcmpW(kSorted[i].c_str(), kSorted[j].c_str()) != expected)
            ++wrong;
        }
      results[t] = wrong;
    });
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(results, std::vector<int>(4, 0));
}

// The text hash: plain text hashes over its own units; texts lstrcmpW calls equal hash alike.
TEST_F(WinCollationTest, TextHashFollowsTheCompare) {
  EXPECT_EQ(kywin::CollationHash(nullptr), 0u);
  EXPECT_EQ(kywin::CollationHash(u""), 0u);
  // Each step multiplies the hash by 33 and adds the next unit: 97 * 33 + 98 = 3299.
  EXPECT_EQ(kywin::CollationHash(u"ab"), 97u * 33u + 98u);
  EXPECT_EQ(kywin::CollationHash(u"Жa"), 0x416u * 33u + 97u);
  // The control character and the zero-width space don't count in the compare, so they must not
  // reach the hash either.
  EXPECT_EQ(kywin::CollationHash(u"a\u0007b\u200B"), kywin::CollationHash(u"ab"));
  EXPECT_EQ(kywin::CollationHash(u"e\u0301"), 0xE9u) << "composed before hashing";
  // The hash check below means something only if the compare calls these texts equal, hence the
  // ASSERT. The soft hyphens stand at different places and are ignored.
  ASSERT_EQ(lstrcmpW(u"co-op\u00AD", u"co-o\u00ADp"), 0);
  EXPECT_EQ(kywin::CollationHash(u"co-op\u00AD"), kywin::CollationHash(u"co-o\u00ADp"));
  EXPECT_NE(kywin::CollationHash(u"co-op"), kywin::CollationHash(u"coo-p")) << "the hyphen counts by its place";
}

} // namespace
