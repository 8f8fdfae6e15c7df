// Comparators of standard references and standard-item names: the listed orders, both
// directions of every pair, and the strict weak order that sorting relies on.

#include "Specification/SpcCompare.h"

#include <kywin/testing.h>

#include <gtest/gtest.h>

#include "TestTexts.h"
#include "../StrictWeakOrder.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The tests hold two comparators to fixed tables and then to generated texts. CompareStandardNames
// writes the order through a pointer and returns whether the pair was decided, while
// CompareStandardItemNames returns the order itself. Table rows run in both directions, and the
// lists made by Cross and Sample go to a shared check of the strict weak order. The fixture resets
// the simulated Windows state around each test, so a switch to the Russian UI language does not
// reach the next one.
class SpcCompare : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    // Resource lookups go to the running program itself. This follows the reset so that the reset
    // cannot undo it.
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  }
  void TearDown() override { kywin::ResetAll(); }
};

// An order of 0 has two meanings that decided keeps apart: "DIN 912" against itself is 0 and
// decided, "DIN 912" against "ISO 4762" is 0 and undecided.
struct NamesCase {
  const char16_t* a;
  const char16_t* b;
  int order;
  bool decided;
};

// Each row is checked in both directions: the reverse answers the opposite order and the same
// decision.
void CheckStandardNames(const std::vector<NamesCase>& cases) {
  for (const NamesCase& c : cases) {
    // No row expects 9 or -9, so an order that the comparator fails to write is caught.
    int ab = 9;
    int ba = 9;
    const bool decidedAb = CompareStandardNames(c.a, c.b, &ab);
    const bool decidedBa = CompareStandardNames(c.b, c.a, &ba);
    EXPECT_EQ(ab, c.order) << Utf8(c.a) << " vs " << Utf8(c.b);
    EXPECT_EQ(ba, -c.order) << Utf8(c.b) << " vs " << Utf8(c.a);
    EXPECT_EQ(decidedAb, c.decided) << Utf8(c.a) << " vs " << Utf8(c.b);
    EXPECT_EQ(decidedBa, c.decided) << Utf8(c.b) << " vs " << Utf8(c.a);
  }
}

TEST_F(SpcCompare, StandardNamesEnglish) {
  // A leading blank makes " GOST 7798-70" rank like a text of another kind, so the pair is
  // undecided. A missing part counts differently by kind: "OST 12" equals "OST 12-0", but "GOST
  // 7798-70" comes before "GOST 7798". Numbers compare with a tolerance: 1.000001 and 1.000004 are
  // 3e-6 apart and equal, 1.00001 and 1.00003 are 2e-5 apart and ordered.
  CheckStandardNames({
      {u"GOST R ISO 4762", u"GOST R ISO 4017", 1, true},
      // GOST R ISO before GOST R before GOST, in either order of the arguments.
      {u"GOST R ISO 4762", u"GOST 7798-70", -1, true},
      {u"GOST R ISO 1", u"GOST R 5", -1, true},
      {u"GOST R 52645-2006", u"GOST 7798-70", -1, true},
      {u"GOST 7798-70", u"GOST 7798-70", 0, true},
      {u"GOST 7798-70", u" GOST 7798-70", -1, false},
      {u"GOST 7798-70", u"GOST 7798-75", -1, true},
      {u"GOST 7798-70", u"GOST 7805-70", -1, true},
      {u"GOST 7798-70", u"GOST  7798 - 70 ", 0, true},
      {u"GOST 7798-70", u"GOST 7798", -1, true}, // a text with a '-' part first
      {u"GOST 1-2-3", u"GOST 1-2", 1, true},     // fewer parts first
      {u"GOST 7798", u"GOST 7805", -1, true},
      {u"GOST 1,5", u"GOST 1.5", 0, true},
      {u"GOST 1.000001", u"GOST 1.000004", 0, true}, // within 1e-5
      {u"GOST 1.00001", u"GOST 1.00003", -1, true},
      {u"OST 1 12-80", u"OST 1 12-81", -1, true},
      {u"OST 1 12-80", u"OST 12-80", -1, true}, // "OST 1 " first, in either order
      {u"OST 12-80-3", u"OST 12-80-2", 1, true},
      {u"OST 12", u"OST 12-0", 0, true},
      {u"OST 12 - 80", u"OST 12-80", 0, true},
      // Different kinds: GOST before OST before anything else, undecided.
      {u"GOST 7798-70", u"OST 1 12-80", -1, false},
      {u"OST 1 12-80", u"DIN 912", -1, false},
      {u"GOST 1", u"DIN 912", -1, false},
      {u"DIN 912", u"DIN 912", 0, true},
      {u"DIN 912", u"ISO 4762", 0, false},
      {u"", u"", 0, true},
  });
  // The start value 5 shows that a null text still gets an order written, namely 0, along with the
  // answer false.
  int order = 5;
  EXPECT_FALSE(CompareStandardNames(nullptr, u"DIN 1", &order));
  EXPECT_EQ(order, 0);
  // The order pointer may be null when only the decision is wanted.
  EXPECT_TRUE(CompareStandardNames(u"GOST 1", u"GOST 1", nullptr));
}

TEST_F(SpcCompare, StandardNamesRussian) {
  // The words that mark a standard follow the UI language. The last row would be decided by 70
  // against 75 in English, but here it is 0 and undecided.
  kywin::SetUILanguage(1049);
  CheckStandardNames({
      {u"ГОСТ Р ИСО 4762", u"ГОСТ 7798-70", -1, true},
      {u"ГОСТ Р 52645-2006", u"ГОСТ Р 52644-2006", 1, true},
      {u"ГОСТ 7798-70", u"ОСТ 1 12-80", -1, false},
      {u"ОСТ 1 12-80", u"ОСТ 1 12-80", 0, true},
      {u"GOST 7798-70", u"GOST 7798-75", 0, false}, // Latin words are not the Russian ones
  });
}

// The keys apply in turn: the words of the name, then the standard, then the sizes. So M6x20 under
// GOST 1491-80 comes before M5x20 under GOST 1491-84. Among the sizes the diameter goes before the
// length, which puts M12x1,25x80 ahead of M16x1,5x50.
TEST_F(SpcCompare, StandardItemNames) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int order;
  } cases[] = {
      {u"Bolt M12x1,25x60 GOST 7798-70", u"Bolt M12x1,25x80 GOST 7798-70", -1}, // lengths 60, 80
      {u"Bolt M12x1,25x80 GOST 7798-70", u"Bolt M16x1,5x50 GOST 7798-70", -1},  // diameters 12, 16
      {u"Bolt M12x1,25x60 GOST 7798-70", u"Bolt M16x1,5x50 GOST 7798-70", -1},
      {u"Bolt M12x60 GOST 7798-70", u"Bolt M12x1,25x60 GOST 7798-70", 1}, // middle value last
      {u"Bolt M12x60 GOST 7798-70", u"Bolt M12x60", -1},                  // no reference: last
      {u"Nut M12 GOST 5915-70", u"Bolt M16x50 GOST 7798-70", 1},          // first words
      {u"Bolt M12 GOST 7798-70", u"Bolts M12 GOST 7798-70", -1},
      {u"Screw GOST R ISO 4762 M6x20", u"Screw M6x20 GOST 1491-80", -1}, // GOST R ISO first
      {u"Screw M6x20 GOST 1491-80", u"Screw M5x20 GOST 1491-84", -1},    // the standard before sizes
      {u"Pin OST 1 12-80", u"Axle GOST 1", 1},                           // OST after GOST
      {u"Washer 12 GOST 11371-78", u"Washer 10 GOST 11371-78", 1},
      {u"Washer 5 GOST 11371-78", u"Washer (M5) GOST 11371-78", -1}, // "0(" after the rest
      {u"Washer 12 GOST 11371-78", u"Washer M12 GOST 11371-78", 1},  // first numbers 12 and 0
      {u"Rivet 5x20 GOST 10299-80", u"Rivet 5x16 GOST 10299-80", 1},
      {u"Bolt M12x60 GOST 7798-70", u"Bolt M12x60 GOST 7798-70", 0},
      {u"Ring", u"Ring 2", -1},
      {u"", u"Ring", -1},
  };
  for (const Case& c : cases) {
    // The values are compared exactly, so the comparator must return -1, 0 or 1 and not just a
    // number of the right sign.
    EXPECT_EQ(CompareStandardItemNames(c.a, c.b), c.order) << Utf8(c.a) << " vs " << Utf8(c.b);
    EXPECT_EQ(CompareStandardItemNames(c.b, c.a), -c.order) << Utf8(c.b) << " vs " << Utf8(c.a);
  }
  EXPECT_EQ(CompareStandardItemNames(nullptr, nullptr), 0);

  // The switch has to come after the loop, because its rows rely on the English words.
  kywin::SetUILanguage(1049);
  EXPECT_EQ(CompareStandardItemNames(u"Болт М12х60 ГОСТ 7798-70", u"Болт М16х50 ГОСТ 7798-70"), -1);
  EXPECT_EQ(CompareStandardItemNames(u"Болт М12х1,25х60 ГОСТ 7798-70", u"Болт М12х1,25х50 ГОСТ 7798-70"), 1);
  EXPECT_EQ(CompareStandardItemNames(u"Шплинт 2х20 ОСТ 1 12-80", u"Болт М12 ГОСТ 7798-70"), 1);
}

// ---- Strict weak order over generated texts ----

std::vector<std::u16string> Cross(const std::vector<std::u16string>& a, const std::vector<std::u16string>& b,
                                  const char16_t* glue) {
  // The result holds each pair once, a.size() times b.size() texts. The glue is added even next to
  // an empty entry, so "Bolt" with "" gives "Bolt " and the sets include trailing and doubled
  // blanks.
  std::vector<std::u16string> out;
  for (const auto& x : a)
    for (const auto& y : b)
      out.push_back(x + glue + y);
  return out;
}

// A deterministic sample of at most n texts, keeping duplicates apart from each other.
std::vector<std::u16string> Sample(const std::vector<std::u16string>& all, size_t n) {
  std::vector<std::u16string> out;
  // A fixed seed gives the same sample on every run, so a failure can be repeated.
  uint32_t state = 12345;
  // The test for an empty list also keeps the modulo below from dividing by zero.
  for (size_t i = 0; i < n && !all.empty(); ++i) {
    state = state * 1103515245u + 12345u;
    // The shift drops the lowest bits, which repeat with short periods in a generator of this
    // kind. A text can be drawn more than once.
    out.push_back(all[(state >> 8) % all.size()]);
  }
  return out;
}

// The three values 1.000004, 1.000011 and 1.000018 probe the tolerance. Neighbours are 7e-6 apart,
// within 1e-5, but the ends are 1.4e-5 apart, so a plain "close enough" test would call both
// neighbours equal and the ends different, which breaks the order. Bare words such as "GOST" and
// "GOST -" and the empty text cover references without a number.
const std::vector<std::u16string> kStandards = {
    u"GOST 7798-70",    u"GOST 7798-75",
    u"GOST 7798",       u"GOST 1-2-3",
    u"GOST 1-2",        u"GOST R 52645-2006",
    u"GOST R 52645",    u"GOST R ISO 4762",
    u"GOST R ISO 4017", u"GOST 1.000004",
    u"GOST 1.000011",   u"GOST 1.000018",
    u"GOST 1,5",        u"GOST",
    u"GOST -",          u"OST 1 12-80",
    u"OST 1 12-81",     u"OST 12-80-3",
    u"OST 12",          u"OST 12-0",
    u"OST 1 ",          u"DIN 912",
    u"ISO 4762",        u"",
    u"GOSTR 5",
};

// The qualified call inside reaches the global template, not this function again, and supplies
// Utf8 to print a text.
void ExpectStrictWeakOrder(const std::vector<std::u16string>& texts,
                           const std::function<int(const std::u16string&, const std::u16string&)>& compare) {
  ::ExpectStrictWeakOrder<std::u16string>(texts, compare, [](const std::u16string& t) { return Utf8(t); });
}

TEST_F(SpcCompare, StandardNamesAreAStrictWeakOrder) {
  ExpectStrictWeakOrder(kStandards, [](const std::u16string& a, const std::u16string& b) {
    int order = 0;
    // The decision is ignored on purpose: sorting sees only the order, so undecided pairs must fit
    // into it too.
    CompareStandardNames(a.c_str(), b.c_str(), &order);
    return order;
  });
}

TEST_F(SpcCompare, StandardItemNamesAreAStrictWeakOrder) {
  const std::vector<std::u16string> words = {u"Bolt", u"Nut", u"Washer", u"Pin", u"Bolts"};
  const std::vector<std::u16string> sizes = {
      u"M12x1,25x60", u"M12x60", u"M16x1,5x50", u"12", u"10", u"(M5)", u"0(x)", u"M6x20x",     u"10x",
      u"5-2",         u"#3",     u"/4",         u"x8", u"",   u"M12",  u"5x20", u"2,5x16x3x4",
  };
  std::vector<std::u16string> all = Cross(Cross(words, sizes, u" "), kStandards, u" ");
  // The second set puts the standard before the size, as in "Screw GOST R ISO 4762 M6x20".
  const std::vector<std::u16string> leading = Cross(Cross(words, kStandards, u" "), sizes, u" ");
  all.insert(all.end(), leading.begin(), leading.end());
  // Five words, 17 sizes and 25 standards give 2125 texts in each arrangement, 4250 together, so
  // only 60 of them are checked.
  ExpectStrictWeakOrder(Sample(all, 60), [](const std::u16string& a, const std::u16string& b) {
    return CompareStandardItemNames(a.c_str(), b.c_str());
  });
}

TEST_F(SpcCompare, RussianItemNamesAreAStrictWeakOrder) {
  kywin::SetUILanguage(1049);
  const std::vector<std::u16string> words = {u"Болт", u"Шайба"};
  const std::vector<std::u16string> sizes = {u"М12х1,25х60", u"М16х50", u"(М5)", u""};
  const std::vector<std::u16string> standards = {u"ГОСТ 7798-70", u"ГОСТ Р ИСО 4762", u"ОСТ 1 12-80", u"DIN 912", u""};
  std::vector<std::u16string> all = Cross(Cross(words, sizes, u" "), standards, u" ");
  // Two words, four sizes and five standards make just 40 texts, so all of them are checked
  // without sampling.
  ExpectStrictWeakOrder(all, [](const std::u16string& a, const std::u16string& b) {
    return CompareStandardItemNames(a.c_str(), b.c_str());
  });
}

} // namespace
