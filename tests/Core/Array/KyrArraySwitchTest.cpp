// The debug switches at work. This program runs with a kycore.ini beside it that turns
// on DefecateMem, JumpArrOnAdd and JumpArrOnRemove, read when it loaded.

#include "ArrayTestSupport.h"

#include <KyrMemTesting.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Plain {
  int a;
  double b;
};

// Works on raw storage, so padding inside a record must carry the fill as well. A length of zero
// passes without reading anything.
bool AllFC(const void* p, size_t bytes) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < bytes; ++i)
    if (b[i] != 0xFC)
      return false;
  return true;
}

class SwitchTest : public testing::Test {
protected:
  void SetUp() override {
    kycore::MemResetRecords();
    // Taken before the test body asks for memory, so the check in TearDown sees just the blocks
    // requested since. Local arrays of a test are already destroyed when TearDown runs.
    mark_ = kycore::MemRequestCount();
    Counted::Reset();
  }
  void TearDown() override {
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty());
    EXPECT_EQ(Counted::Live(), 0);
  }
  uint64_t mark_ = 0;
};

TEST_F(SwitchTest, UnitSwitchesComeFromTheIniBesideTheProgram) {
  EXPECT_EQ(GetKyrMemDebugFlags(), 7u);
  EXPECT_TRUE(DefecateMem);
  EXPECT_TRUE(JumpArrOnAdd);
  EXPECT_TRUE(JumpArrOnRemove);
}

TEST_F(SwitchTest, DefecateMemFillsUnusedAndDestroyedSlots) {
  KyrArray<Plain> a;
  a.SetSize(2, 8);
  EXPECT_TRUE(AllFC(a.GetData() + 2, 6 * sizeof(Plain))) << "the fresh block past the size";
  EXPECT_EQ(a[1].a, 0);
  // The grow-by of 8 from the first call still holds: 8 slots + 8 = 16, of which 9 are used and 7
  // must carry the fill.
  a.SetSize(9); // grows to 16
  ASSERT_EQ(FieldsOf(a).capacity, 16);
  EXPECT_TRUE(AllFC(a.GetData() + 9, 7 * sizeof(Plain))) << "the grown part past the size";
  a[8].a = 42;
  a.RemoveAt(8);
  EXPECT_TRUE(AllFC(a.GetData() + 8, sizeof(Plain))) << "the removed element";
  // The removal left 8 elements, so shrinking to 3 destroys the 5 at indexes 3 to 7; the block
  // keeps its 16 slots.
  a.SetSize(3);
  EXPECT_TRUE(AllFC(a.GetData() + 3, 5 * sizeof(Plain))) << "elements destroyed by shrinking";
  a.Reverse();
  EXPECT_TRUE(AllFC(a.GetData() + 3, 13 * sizeof(Plain))) << "the new block of the reversal";
}

// Numbers inserted into a block with room: the slots past the new size keep their fill.
TEST_F(SwitchTest, InsertingNumbersLeavesTheUnusedSlotsFilled) {
  KyrArray<int> a;
  a.SetSize(3, 10);
  a[0] = 1, a[1] = 2, a[2] = 3;
  a.InsertAt(1, 7, 2);
  ASSERT_EQ(a.GetSize(), 5);
  const int expected[] = {1, 7, 7, 2, 3};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(a[i], expected[i]) << i;
  EXPECT_TRUE(AllFC(a.GetData() + 5, 5 * sizeof(int)));
}

TEST_F(SwitchTest, DestructElementsFillsEveryByte) {
  Plain one{1, 2.0};
  KyrDestructElements(&one, 1);
  EXPECT_TRUE(AllFC(&one, sizeof(one)));
  double three[3] = {1, 2, 3};
  KyrDestructElements(three, 3); // the core library's own instance: the fill is its choice
  // Raw bytes instead of two Counted variables: the elements are destroyed by hand below, and
  // automatic destructors would run a second time over the filled storage.
  alignas(Counted) unsigned char slots[2 * sizeof(Counted)];
  auto* c = reinterpret_cast<Counted*>(slots);
  new (c) Counted(1);
  new (c + 1) Counted(2);
  KyrDestructElements(c, 2);
  EXPECT_EQ(Counted::Live(), 0);
  EXPECT_TRUE(AllFC(slots, sizeof(slots)));
  KyrDestructElements(c, 0);
}

TEST_F(SwitchTest, JumpArrOnAddMovesTheElementsBeforeEveryGrowth) {
  KyrArray<Counted> a;
  for (int i = 0; i < 11; ++i)
    a.Add(Counted(i));
  // The capacity went from 1 to 11, so the eleventh element fills the block and the next Add must
  // grow: 11 + 10 = 21 slots.
  ASSERT_EQ(FieldsOf(a).capacity, 11);
  const void* before = a.GetData();
  Counted::assigned = 0;
  const uint64_t requests = kycore::MemRequestCount();
  a.Add(Counted(11));
  EXPECT_NE(static_cast<const void*>(a.GetData()), before);
  EXPECT_EQ(Counted::assigned, 11 + 1) << "eleven moved by assignment, then the new one";
  EXPECT_EQ(kycore::MemRequestCount() - requests, 2u) << "a new block, then its growth";
  EXPECT_EQ(kycore::MemLastRequest().op, kycore::MemOp::Reallocate);
  EXPECT_EQ(FieldsOf(a).capacity, 21);
  for (int i = 0; i < 12; ++i)
    ASSERT_EQ(a[i].value, i);

  // Within the capacity nothing moves.
  const void* now = a.GetData();
  a.Add(Counted(12));
  EXPECT_EQ(static_cast<const void*>(a.GetData()), now);
}

TEST_F(SwitchTest, JumpArrOnRemoveMovesTheElementsBeforeEveryRemoval) {
  KyrArray<Counted> a;
  for (int i = 0; i < 5; ++i)
    a.Add(Counted(i));
  const void* before = a.GetData();
  Counted::assigned = 0;
  a.RemoveAt(1, 2);
  EXPECT_NE(static_cast<const void*>(a.GetData()), before);
  // Five assignments are the move of the whole array to its new block, including the two elements
  // about to be removed. Closing the gap afterwards adds none, so it does not go through the
  // assignment operator.
  EXPECT_EQ(Counted::assigned, 5);
  EXPECT_EQ(Values(a), (std::vector<int>{0, 3, 4}));
  a.RemoveAt(7); // refused before anything moves
  EXPECT_EQ(a.GetSize(), 3);
}

} // namespace
