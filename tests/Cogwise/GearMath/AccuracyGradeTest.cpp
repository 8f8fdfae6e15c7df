// The accuracy grade record and its text form.

#include "Accuracy/AccuracyGrade.h"

#include "KyStringText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both letters count along with the three grades, so a parse that fills only part of the record is
// caught. The result is a single bool, so the callers in loops stream the text or the loop values
// to identify the case.
bool SameRecord(const AccuracyGrade& a, const AccuracyGrade& b) {
  return a.grade1 == b.grade1 && a.grade2 == b.grade2 && a.grade3 == b.grade3 && a.mating == b.mating &&
         a.tolerance == b.tolerance;
}

TEST(AccuracyGradeText, ParsesAndFormatsBack) {
  struct Case {
    std::u16string text;
    AccuracyGrade record;
    std::u16string formatted; // the text written back
  };
  const std::vector<Case> cases = {
      {u"7-B", {7, 7, 7, u'B', u'b'}, u"7-B"},
      {u"7-8-9-Ab", {7, 8, 9, u'A', u'b'}, u"7-8-9-Ab"},
      {u"7-8-9-Ba", {7, 8, 9, u'B', u'a'}, u"7-8-9-Ba"},
      {u"9-Ab", {9, 9, 9, u'A', u'b'}, u"9-Ab"},
      {u"7-8-9-B", {7, 8, 9, u'B', u'b'}, u"7-8-9-B"},
      {u"7-8-9-Bb", {7, 8, 9, u'B', u'b'}, u"7-8-9-B"}, // the default letter is left out
      {u"7-7-7-C", {7, 7, 7, u'C', u'c'}, u"7-C"},      // equal grades take the short form
      {u"10-11-12-Dh", {10, 11, 12, u'D', u'h'}, u"10-11-12-Dh"},
      {u"6-E", {6, 6, 6, u'E', u'h'}, u"6-E"},
      {u"6-H", {6, 6, 6, u'H', u'h'}, u"6-H"},
      {u"6-Ea", {6, 6, 6, u'E', u'a'}, u"6-Ea"},
      {u"06-A", {6, 6, 6, u'A', u'a'}, u"6-A"},
  };
  for (const Case& c : cases) {
    AccuracyGrade record{};
    // The case texts are plain ASCII, so narrowing each char16_t to char keeps the message
    // readable. ASSERT ends the test at the first refused text, because the checks below need a
    // filled record.
    ASSERT_TRUE(ParseAccuracyGrade(c.text.c_str(), record)) << std::string(c.text.begin(), c.text.end());
    EXPECT_TRUE(SameRecord(record, c.record)) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(Text(FormatAccuracyGrade(record)), c.formatted);
  }
}

TEST(AccuracyGradeText, RefusedFormsLeaveTheRecordUnchanged) {
  const std::vector<std::u16string> texts = {
      u"7-8-B", // two grades
      u"10-X",  // no mating letter
      u"",      u"7",     u"7-",   u"-B",   u"7B",       u"123-B",    u"7-8-9-", u"7-8-9-10-B", u"7-b",
      u"7-Bx",  u"7-Bab", u"7-B ", u" 7-B", u"7-8-9-Be", u"7-8-9-BB", u"a-B",    u"7-8-x-B",    u"7--B",
  };
  // The starting values differ from zero and from each other, so a partial write shows: storing
  // the grades of "7-8-9-Be" before its last letter is refused would turn 3, 4, 5 into 7, 8, 9.
  const AccuracyGrade before = {3, 4, 5, u'D', u'a'};
  for (const std::u16string& text : texts) {
    AccuracyGrade record = before;
    EXPECT_FALSE(ParseAccuracyGrade(text.c_str(), record)) << std::string(text.begin(), text.end());
    EXPECT_TRUE(SameRecord(record, before)) << std::string(text.begin(), text.end());
  }
  AccuracyGrade record = before;
  EXPECT_FALSE(ParseAccuracyGrade(nullptr, record));
  EXPECT_TRUE(SameRecord(record, before));
}

TEST(AccuracyGradeText, DefaultToleranceLetters) {
  // A to D pair with their own lower-case letter, while E and H both fall back to h. A letter that
  // is no mating kind, or a zero, gives 0.
  const std::vector<std::pair<WCHAR, WCHAR>> cases = {{u'A', u'a'}, {u'B', u'b'}, {u'C', u'c'}, {u'D', u'd'},
                                                      {u'E', u'h'}, {u'H', u'h'}, {u'X', 0},    {0, 0}};
  for (const auto& [mating, tolerance] : cases)
    EXPECT_EQ(DefaultToleranceLetter(mating), tolerance) << static_cast<int>(mating);
}

TEST(AccuracyGradeText, EveryParsedFormRoundTrips) {
  const char16_t* matings = u"ABCDEH";
  const char16_t* tolerances = u"abcdh";
  // The third grade is fixed at 9 and the first is never 9, so the three are never all equal and
  // the short form never applies. Pairs such as B with b still lose their last letter in the text,
  // and the parser has to restore it.
  for (int g1 : {0, 7, 99}) {
    for (int g2 : {7, 12}) {
      for (int m = 0; matings[m]; ++m) {
        for (int t = 0; tolerances[t]; ++t) {
          const AccuracyGrade record = {static_cast<BYTE>(g1), static_cast<BYTE>(g2), 9, matings[m], tolerances[t]};
          const KyrStringW text = FormatAccuracyGrade(record);
          AccuracyGrade back{};
          ASSERT_TRUE(ParseAccuracyGrade(text, back)) << g1 << " " << g2 << " " << m << " " << t;
          EXPECT_TRUE(SameRecord(back, record)) << g1 << " " << g2 << " " << m << " " << t;
        }
      }
    }
  }
}

} // namespace
