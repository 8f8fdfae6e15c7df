// The performances "Add position/performance" offers for a position, and the new number it adds
// when the position has them all.

#include "EditorTestSupport.h"

#include "Editor/SpcPerformanceChoice.h"

namespace performance_choice_test {

using namespace editor_test;

// Checks two functions against a specification made anew for each test.
// UnusedPerformancesOfPosition compares the style's performances with the records at one position,
// while AddLowestFreePerformance inserts into the style and answers the number added, or -1 when
// it adds none. The tests first replace the style's list with known numbers, then compare the
// answer and, where something is added, the list read back in its stored order.
class PerformanceChoice : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    spc_ = SpecificationWithStyle(2);
  }
  void SetPerformances(std::initializer_list<int> numbers) {
    // The style may come with performances of its own, so index 0 is removed until none is left.
    // The new ones then go in at 0, 1, 2 and so on, which keeps the order given, sorted or not.
    while (spc_->GetPerformanceCount() > 0)
      spc_->RemovePerformance(0);
    int index = 0;
    for (const int number : numbers) {
      const StylePerformance performance{number, 0};
      spc_->InsertPerformance(index++, &performance);
    }
  }
  std::vector<int> Performances() {
    std::vector<int> numbers;
    for (int i = 0; i < spc_->GetPerformanceCount(); ++i) {
      StylePerformance performance{};
      spc_->GetPerformance(i, &performance);
      numbers.push_back(performance.nNumber);
    }
    return numbers;
  }
  MObjPtr<CSpecification> spc_;
};

TEST_F(PerformanceChoice, APositionIsOfferedThePerformancesItHasNoRecordFor) {
  SetPerformances({0, 1, 3, 5});
  const int base = AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Int(0)}});
  AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Int(3)}});
  AddRecord(spc_, {{SPC_FIELD_POSITION, Int(6)}, {SPC_FIELD_PERFORMANCE, Int(1)}});     // another position
  AddRecord(spc_, {{SPC_FIELD_POSITION, Int(4)}, {SPC_FIELD_PERFORMANCE, Text(u"5")}}); // not a number
  // Position 4 has records for 0 and 3, so 1 and 5 of the style's 0, 1, 3, 5 remain. Performance 1
  // at position 6 does not use up 1 here, and the text "5" does not count as 5.
  EXPECT_EQ(UnusedPerformancesOfPosition(spc_, base), (std::vector<int>{1, 5}));
  const int unnumbered = AddRecord(spc_, {{SPC_FIELD_NAME, Text(u"No position")}});
  // A record without a Position, an unknown record id and a null specification each give an empty
  // list.
  EXPECT_TRUE(UnusedPerformancesOfPosition(spc_, unnumbered).empty());
  EXPECT_TRUE(UnusedPerformancesOfPosition(spc_, 999).empty());
  EXPECT_TRUE(UnusedPerformancesOfPosition(nullptr, base).empty());
}

TEST_F(PerformanceChoice, TheLowestFreeNumberIsAddedInItsPlace) {
  const struct {
    std::initializer_list<int> before;
    int added;
    std::vector<int> after;
  } cases[] = {
      {{0, 1, 3}, 2, {0, 1, 2, 3}}, {{1, 2}, 0, {0, 1, 2}},       {{}, 0, {0}},
      {{0, 1, 2}, 3, {0, 1, 2, 3}}, {{5, 0, 1}, 2, {2, 5, 0, 1}}, // before the first greater number, in the style's
                                                                  // order
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.added);
    SetPerformances(c.before);
    // The number is the lowest gap, not one past the last: 0, 1, 3 gives 2. In 5, 0, 1 the 2 goes
    // before the 5, as the list is not sorted first.
    EXPECT_EQ(AddLowestFreePerformance(spc_), c.added);
    EXPECT_EQ(Performances(), c.after);
  }
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(PerformanceChoice, WithZeroToNinetyNineInUseOneHundredIsAddedAtTheEnd) {
  while (spc_->GetPerformanceCount() > 0)
    spc_->RemovePerformance(0);
  for (int number = 0; number <= 99; ++number) {
    const StylePerformance performance{number, 0};
    // The number doubles as the index, so each performance goes in at the end and its index equals
    // its number.
    spc_->InsertPerformance(number, &performance);
  }
  // Takes out what was logged so far, so that the check below sees only lines from the call under
  // test.
  LogLines();
  EXPECT_EQ(AddLowestFreePerformance(spc_), 100);
  ASSERT_EQ(spc_->GetPerformanceCount(), 101);
  EXPECT_EQ(spc_->FindPerformance(100), 100); // no greater number: last
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(AddLowestFreePerformance(nullptr), -1);
}

// Mend: with 0 to 100 all in use the rule gives 100 again, and the style would hold it twice.
TEST_F(PerformanceChoice, OneHundredInUseAsWellIsNotAddedTwice) {
  while (spc_->GetPerformanceCount() > 0)
    spc_->RemovePerformance(0);
  for (int number = 0; number <= 100; ++number) {
    const StylePerformance performance{number, 0};
    spc_->InsertPerformance(number, &performance);
  }
  LogLines();
  EXPECT_EQ(AddLowestFreePerformance(spc_), -1);
  // A null specification also answers -1, so the unchanged count of 101 and the warning are what
  // show that the full list was met and left alone.
  EXPECT_EQ(spc_->GetPerformanceCount(), 101);
  EXPECT_EQ(LogLines(),
            (std::vector<std::u16string>{u"Warning! Performances 0 to 100 are all in use; no performance was added."}));
}

} // namespace performance_choice_test
