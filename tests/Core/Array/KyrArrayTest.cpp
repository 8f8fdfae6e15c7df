// KyrArray: layout, growth, insertion, removal, search, sort and the allocator traffic.

#include "ArrayTestSupport.h"
#include "MonitorWindow.h"

#include <KyrMemTesting.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

// The monitor exists before the first trace of this program.
class MonitorEnvironment : public testing::Environment {
public:
  void SetUp() override { monitor::Start(); }
};
// Registered while static objects are initialised, because googletest wants its environments
// before RUN_ALL_TESTS. The framework owns the object and deletes it.
const testing::Environment* const gMonitorEnvironment = testing::AddGlobalTestEnvironment(new MonitorEnvironment);

constexpr const char* kTemplHeader = "Core/Include/kyrtempl.h";

// Every case starts without records and must leave no block behind.
class ArrayTest : public testing::Test {
protected:
  void SetUp() override {
    kycore::MemResetRecords();
    mark_ = kycore::MemRequestCount();
    // The result is dropped on purpose: taking the pending traces empties the monitor, so a case
    // that counts traces does not see those of an earlier one.
    monitor::Take();
    Counted::Reset();
  }
  void TearDown() override {
    kycore::MemFailFromRequest(0);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty()) << "blocks left behind";
    EXPECT_TRUE(kycore::MemFlagMismatches().empty());
    EXPECT_EQ(kycore::MemUnknownBlockCount(), 0u);
    EXPECT_EQ(Counted::Live(), 0) << "elements made and not destroyed";
  }
  // Drains the monitor. A second call returns just the traces sent since the first, which lets a
  // test check its steps one after the other.
  std::vector<std::u16string> Traces() {
    std::vector<std::u16string> out;
    for (const auto& r : monitor::Take())
      out.push_back(r.text);
    return out;
  }
  uint64_t mark_ = 0;
};

TEST_F(ArrayTest, NewArrayIsFourZeroFields) {
  KyrArray<int> a;
  const ArrayFields f = FieldsOf(a);
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.size, 0);
  EXPECT_EQ(f.capacity, 0);
  EXPECT_EQ(f.growBy, 0);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(kycore::MemRequestCount(), mark_) << "no allocation";
  static_assert(sizeof(KyrIntArray) == sizeof(KyrArray<int, int>));
  // One 8-byte pointer and three 4-byte numbers make 20 bytes, padded to 24 for the pointer's
  // alignment. A virtual function or a further field would break this.
  static_assert(sizeof(kyrWorkIDArray) == 24);
}

TEST_F(ArrayTest, RepeatedAddGrowsByHalfTheSizeAtLeastTen) {
  KyrArray<int> a;
  std::vector<int> capacities;
  for (int i = 0; i < 103; ++i) {
    EXPECT_EQ(a.Add(i * 3), i);
    const int capacity = FieldsOf(a).capacity;
    if (capacities.empty() || capacities.back() != capacity)
      capacities.push_back(capacity);
  }
  // The first Add takes a block of exactly 1. Half the size stays under 10 up to 11 and is 10 at
  // 21, giving 11, 21 and 31; then 31 + 15 = 46, 46 + 23 = 69 and 69 + 34 = 103. The loop ends
  // just as the last block is full.
  EXPECT_EQ(capacities, (std::vector<int>{1, 11, 21, 31, 46, 69, 103}));
  for (int i = 0; i < 103; ++i)
    ASSERT_EQ(a[i], i * 3);
}

// An array of unsigned char has no padding, so the element size is exactly N and the slot limit
// can be worked out from it.
template <size_t N> struct Bytes { unsigned char b[N]; };

// The automatic step: half the size, at least 10, at most 1 MiB of slots.
template <size_t N> void ExpectSteps(const std::vector<std::pair<int, int>>& sizeAndStep) {
  for (const auto& [size, step] : sizeAndStep) {
    SCOPED_TRACE(testing::Message() << "element size " << N << ", size " << size);
    KyrArray<Bytes<N>> a;
    // The first SetSize on an empty array takes a block of exactly that size. With no slot to
    // spare, one element more forces a growth, and the difference in capacity is the step.
    a.SetSize(size);
    ASSERT_EQ(FieldsOf(a).capacity, size);
    a.SetSize(size + 1);
    EXPECT_EQ(FieldsOf(a).capacity - size, step);
  }
}

TEST_F(ArrayTest, GrowthStepIsLimitedToOneMebibyteOfSlots) {
  // The limit is 1048576 bytes divided by the element size, rounded down: 131072 slots of 8 bytes,
  // 87381 of 12, 10082 of 104. With one-byte elements half of 1000000 is still below it, while
  // half of 3000000 is cut to 1048576.
  ExpectSteps<1>({{4, 10}, {100, 50}, {1000000, 500000}, {3000000, 1048576}});
  ExpectSteps<8>({{4, 10}, {100, 50}, {1000000, 131072}});
  ExpectSteps<12>({{4, 10}, {100, 50}, {1000000, 87381}});
  ExpectSteps<104>({{4, 10}, {100, 50}, {1000000, 10082}});
}

TEST_F(ArrayTest, FixedGrowByAndSizesBeyondTheStep) {
  KyrArray<int> a;
  a.SetSize(3, 4);
  EXPECT_EQ(FieldsOf(a).capacity, 4) << "the first block holds max(size, grow-by)";
  a.SetSize(5);
  EXPECT_EQ(FieldsOf(a).capacity, 8);
  // The step would give 8 + 4 = 12 slots, too few for 30, so the request itself becomes the
  // capacity.
  a.SetSize(30);
  EXPECT_EQ(FieldsOf(a).capacity, 30) << "a size beyond capacity + step is taken exactly";
  // Half of the 30 elements held before the call is 15, hence 30 + 15 = 45.
  a.SetSize(31, 0);
  EXPECT_EQ(FieldsOf(a).capacity, 45) << "grow-by 0 restores the automatic step";
  EXPECT_EQ(FieldsOf(a).growBy, 0);
  // Again the request wins: 45 slots plus half of 31 are 60, below 100.
  a.SetSize(100, -1);
  EXPECT_EQ(FieldsOf(a).capacity, 100);
}

TEST_F(ArrayTest, SetSizeConstructsZeroedElementsAndKeepsTheBlock) {
  KyrArray<Counted> a;
  a.SetSize(5, 16);
  ArrayFields f = FieldsOf(a);
  EXPECT_EQ(f.size, 5);
  EXPECT_EQ(f.capacity, 16);
  EXPECT_EQ(f.growBy, 16);
  // Only the 5 elements inside the size are constructed; the other 11 slots of the block are
  // storage without objects.
  EXPECT_EQ(Counted::constructed, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a[i].value, 0) << "zero-filled, then default-constructed";
    EXPECT_EQ(a[i].marker, 5);
  }
  auto live = kycore::MemLiveBlocks(mark_);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].size, 16 * sizeof(Counted));

  // Size zero destroys the elements but keeps the 16 slots for reuse. RemoveAll below is the call
  // that also gives the block back.
  a.SetSize(0);
  f = FieldsOf(a);
  EXPECT_EQ(f.size, 0);
  EXPECT_EQ(f.capacity, 16);
  EXPECT_NE(f.data, nullptr);
  EXPECT_EQ(Counted::Live(), 0);

  a.RemoveAll();
  f = FieldsOf(a);
  EXPECT_EQ(f.data, nullptr);
  EXPECT_EQ(f.capacity, 0);
  EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty());
}

TEST_F(ArrayTest, ElementBlocksAreTrackedWithTheHeadersPathAndNoArrayFlag) {
  auto* a = new KyrArray<int>;
  ASSERT_NE(a, nullptr);
  a->Add(1);
  // From 1 slot the automatic step reaches only 11, so the block is reallocated to exactly 40.
  a->SetSize(40);
  auto live = kycore::MemLiveBlocks(mark_);
  ASSERT_EQ(live.size(), 2u);
  for (const auto& b : live) {
    EXPECT_EQ(b.path, kTemplHeader);
    EXPECT_GT(b.line, 0);
    EXPECT_FALSE(b.arrayFlag);
  }
  EXPECT_EQ(live[0].block, a) << "the array object itself comes from the allocator";
  EXPECT_EQ(live[0].size, sizeof(KyrArray<int>));
  EXPECT_EQ(live[1].size, 40 * sizeof(int));
  const auto grow = kycore::MemLastRequest();
  EXPECT_EQ(grow.op, kycore::MemOp::Reallocate);
  EXPECT_EQ(grow.path, kTemplHeader);
  // The destructor frees the element block first and operator delete then frees the object, so the
  // last request seen is the release of the array object itself, in the non-array form.
  delete a;
  EXPECT_EQ(kycore::MemLastRequest().op, kycore::MemOp::Free);
  EXPECT_FALSE(kycore::MemLastRequest().arrayFlag);
}

TEST_F(ArrayTest, SetAtGrowFillsTheGapWithDefaultElements) {
  KyrArray<Counted> a;
  for (int i = 0; i < 3; ++i)
    a.Add(Counted(i + 1));
  // Index 7 on 3 elements makes the size 8: indexes 3 to 6 are default-constructed and only the
  // last slot gets the value.
  a.SetAtGrow(7, Counted(9));
  ASSERT_EQ(a.GetSize(), 8);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 0, 0, 0, 0, 9}));
  for (int i = 3; i < 7; ++i) {
    EXPECT_EQ(a[i].marker, 5);
    EXPECT_EQ(a[i].text.GetLength(), 0);
  }
  a.SetAtGrow(-1, Counted(1));
  // Cut down to 32 bits this index would be 0, a valid one, so the range test must come before any
  // narrowing. Both bad indexes are refused without a trace.
  a.SetAtGrow(LONGLONG(1) << 32, Counted(1));
  EXPECT_EQ(a.GetSize(), 8);
  EXPECT_TRUE(Traces().empty());
}

TEST_F(ArrayTest, SetAtIgnoresIndexesOutsideTheArray) {
  KyrIntArray a;
  a.Add(1);
  a.Add(2);
  a.SetAt(1, 20);
  // Unlike SetAtGrow, SetAt does not extend the array: an index equal to the size is already
  // outside.
  a.SetAt(2, 30);
  a.SetAt(-1, 40);
  a.SetAt(a.GetData()[0], 50); // index 1, by value
  EXPECT_EQ(Values(a), (std::vector<int>{1, 50}));
  KyrArray<Counted> c;
  c.Add(Counted(4));
  Counted::assigned = 0;
  // Source and target have the same address, which is detected before the assignment operator is
  // called.
  c.SetAt(0, c[0]); // the very element: nothing
  EXPECT_EQ(Counted::assigned, 0);
}

TEST_F(ArrayTest, SelfInsertWarnsAndStoresACorrectCopy) {
  KyrArray<Counted> a;
  a.Add(Counted(1));
  a.Add(Counted(2));              // capacity 11
  a.SetAtGrow(a.GetSize(), a[0]); // fits: still warned
  // Three elements and these eight fill the 11 slots, so the next call has to grow the block while
  // its argument still refers into it. The temporaries added here lie outside the block and cause
  // no warning.
  for (int i = 0; i < 8; ++i)
    a.Add(Counted(10 + i));
  ASSERT_EQ(a.GetSize(), 11);
  const void* before = a.GetData();
  // The value must be copied out before the reallocation; read afterwards, the reference would
  // point into the old block.
  a.SetAtGrow(a.GetSize(), a[1]); // grows: the source would move with the block
  EXPECT_EQ(a[11].value, 2);
  EXPECT_EQ(a[11].text, KyrStringW(u"#2"));
  a.Add(a[0]);
  EXPECT_EQ(a[12].value, 1);
  EXPECT_NE(static_cast<const void*>(a.GetData()), nullptr);
  (void)before;
  const auto traces = Traces();
  // One warning for each of the three calls that pass an element of the array. Add reports under
  // the name SetAtGrow because it stores through that method.
  ASSERT_EQ(traces.size(), 3u);
  for (const auto& t : traces)
    EXPECT_EQ(t, u"KyrArray::SetAtGrow --- Self-insert, can cause problems !");
}

TEST_F(ArrayTest, SelfInsertTraceCarriesTheWarningKind) {
  KyrIntArray a;
  a.Add(1);
  KyrArray<Counted> c;
  c.Add(Counted(3));
  // The single element fills its block of 1, so the source is threatened twice: the block grows
  // and the element itself shifts to make room at index 0.
  c.InsertAt(0, c[0], 2);
  const auto got = monitor::Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, u"KyrArray::InsertAt --- Self-insert, can cause problems !");
  EXPECT_EQ(got[0].record.flags, 0x8040100u);
  EXPECT_EQ(got[0].record.colour, 0x64BEu);
  EXPECT_EQ(got[0].path, kTemplHeader);
  EXPECT_EQ(Values(c), (std::vector<int>{3, 3, 3}));
}

TEST_F(ArrayTest, InsertCopiesOfOneElement) {
  struct Case {
    std::vector<int> start;
    LONGLONG index, count;
    std::vector<int> result;
  };
  const LONGLONG big = LONGLONG(1) << 32;
  // An index past the size opens a gap: index 5 on three elements leaves defaults at 3 and 4
  // before the two sevens. A zero or negative count, a negative index and values of 2^32 leave the
  // array unchanged.
  const Case cases[] = {
      {{1, 2, 3}, 0, 1, {7, 1, 2, 3}}, {{1, 2, 3}, 1, 2, {1, 7, 7, 2, 3}},
      {{1, 2, 3}, 3, 1, {1, 2, 3, 7}}, {{1, 2, 3}, 5, 2, {1, 2, 3, 0, 0, 7, 7}},
      {{}, 0, 3, {7, 7, 7}},           {{1, 2, 3}, 1, 0, {1, 2, 3}},
      {{1, 2, 3}, 1, -1, {1, 2, 3}},   {{1, 2, 3}, -1, 1, {1, 2, 3}},
      {{1, 2, 3}, big, 1, {1, 2, 3}},  {{1, 2, 3}, 0, big, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " count " << c.count);
    KyrArray<Counted> a;
    for (int v : c.start)
      a.Add(Counted(v));
    a.InsertAt(c.index, Counted(7), c.count);
    EXPECT_EQ(Values(a), c.result);
  }
}

TEST_F(ArrayTest, InsertElementOfThisArrayBeforeItself) {
  KyrArray<Counted> a;
  for (int i = 1; i <= 4; ++i)
    a.Add(Counted(i));
  // Opening two slots at index 1 moves the element 3 from index 2 to index 4. Without a copy taken
  // first, the reference would no longer name that value.
  a.InsertAt(1, a[2], 2); // the source shifts with the tail
  EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 3, 2, 3, 4}));
  // The size goes from 6 to 7 within 11 slots, and index 0 is not part of the shifted tail, so the
  // source stays put and no warning is sent.
  a.InsertAt(5, a[0], 1); // before the insertion point and no growth: no copy needed
  EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 3, 2, 3, 1, 4}));
  // Here the source also lies before the insertion point, but 21 elements do not fit in 11 slots.
  // The block may move, so the copy and the warning are needed again.
  a.InsertAt(20, a[1], 1); // grows past the size and beyond the capacity
  EXPECT_EQ(a.GetSize(), 21);
  EXPECT_EQ(a[20].value, 3);
  EXPECT_EQ(Traces().size(), 2u);
}

TEST_F(ArrayTest, InsertARangeByPointer) {
  const int more[] = {7, 8, 9};
  struct Case {
    LONGLONG index, count;
    const int* source;
    std::vector<int> result;
  };
  // This form takes the count before the pointer and does not fill gaps: index 3, the size,
  // appends, while index 4 is refused. A null source or a zero count changes nothing.
  const Case cases[] = {
      {0, 3, more, {7, 8, 9, 1, 2, 3}}, {1, 2, more, {1, 7, 8, 2, 3}}, {3, 3, more, {1, 2, 3, 7, 8, 9}},
      {4, 1, more, {1, 2, 3}}, // past the size: refused
      {0, 0, more, {1, 2, 3}},          {0, 1, nullptr, {1, 2, 3}},    {-1, 1, more, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " count " << c.count);
    KyrIntArray a;
    for (int v : {1, 2, 3})
      a.Add(v);
    a.InsertAt(c.index, c.count, c.source);
    EXPECT_EQ(Values(a), c.result);
  }
  KyrIntArray a;
  a.Append(3, more);
  // The source count is the size before the call. It must be read before the array grows, or the
  // loop would chase its own end.
  a.Append(a);
  EXPECT_EQ(Values(a), (std::vector<int>{7, 8, 9, 7, 8, 9}));
}

TEST_F(ArrayTest, InsertARangeOfThisArray) {
  KyrIntArray a;
  for (int v : {1, 2, 3, 4})
    a.Add(v);
  // The source at indexes 2 and 3 shifts to 4 and 5 when the gap opens, so the values are copied
  // out first.
  a.InsertAt(1, 2, a.GetData() + 2); // {3, 4}: the range ends after the insertion point
  EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 4, 2, 3, 4}));
  EXPECT_EQ(Traces(), (std::vector<std::u16string>{u"KyrArray::InsertAt --- Self-append, can cause problems !"}));

  // Start 4 plus 3 is 7, past the 6 elements. A source inside the array's own block is checked
  // against the size, and the call is refused as a whole.
  a.InsertAt(6, 3, a.GetData() + 4); // {3, 4, ?}: runs past the last element
  EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 4, 2, 3, 4}));
  a.SetSize(5);                      // slot 5 holds no element now
  a.InsertAt(0, 1, a.GetData() + 5); // inside the block, past the elements
  EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 4, 2, 3}));

  a.InsertAt(5, 2, a.GetData()); // {1, 3} before the insertion point, with room: no copy needed
  EXPECT_EQ(Values(a), (std::vector<int>{1, 3, 4, 2, 3, 1, 3}));
  // The earlier check drained the monitor, so this covers the two refusals and the last insertion:
  // none of them warns.
  EXPECT_TRUE(Traces().empty());
}

TEST_F(ArrayTest, InsertAnotherArrayAndItself) {
  KyrArray<Counted> a, b;
  for (int v : {1, 2, 3})
    a.Add(Counted(v));
  for (int v : {7, 8, 9})
    b.Add(Counted(v));
  // The last two arguments are the start in the other array and the count, so {8, 9} is taken from
  // {7, 8, 9}.
  a.InsertAt(1, &b, 1, 2);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 8, 9, 2, 3}));
  a.InsertAt(0, &b, 2, 2); // start + count past the other's size
  a.InsertAt(0, nullptr, 0, 1);
  a.InsertAt(0, &b, -1, 1);
  EXPECT_EQ(a.GetSize(), 5);
  EXPECT_TRUE(Traces().empty());

  KyrArray<Counted> c;
  for (int v : {1, 2, 3})
    c.Add(Counted(v));
  // Inserting at the front shifts the whole source by three slots, so the elements have to be
  // copied before the tail moves.
  c.InsertAt(0, c);
  EXPECT_EQ(Values(c), (std::vector<int>{1, 2, 3, 1, 2, 3})) << "the copies stand in front";
  EXPECT_EQ(Traces(), (std::vector<std::u16string>{u"KyrArray::InsertAt --- Self-insert, can cause problems !"}));
  // The size is 6, so indexes 6 and 7 are filled with default elements and the 7 lands at index 8.
  c.InsertAt(8, &b, 0, 1); // past the size: grows as the one-element form
  EXPECT_EQ(Values(c), (std::vector<int>{1, 2, 3, 1, 2, 3, 0, 0, 7}));
}

TEST_F(ArrayTest, RemoveAt) {
  struct Case {
    LONGLONG index, count;
    std::vector<int> result;
  };
  // A range is removed whole or not at all: 3 + 3 = 6 exceeds the 5 elements, so nothing goes, not
  // even the two that exist. The last index would be 1 if cut to 32 bits and must not remove the
  // second element.
  const Case cases[] = {
      {0, 1, {2, 3, 4, 5}},
      {1, 3, {1, 5}},
      {4, 1, {1, 2, 3, 4}},
      {3, 3, {1, 2, 3, 4, 5}}, // past the end: nothing
      {0, 0, {1, 2, 3, 4, 5}},
      {-1, 1, {1, 2, 3, 4, 5}},
      {0, 5, {}},
      {(LONGLONG(1) << 32) + 1, 1, {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " count " << c.count);
    KyrArray<Counted> a;
    for (int v = 1; v <= 5; ++v)
      a.Add(Counted(v));
    const ArrayFields before = FieldsOf(a);
    a.RemoveAt(c.index, c.count);
    EXPECT_EQ(Values(a), c.result);
    // Equality means that the removed elements were destroyed once each and that closing the gap
    // left no extra object.
    EXPECT_EQ(Counted::Live(), a.GetSize());
    EXPECT_EQ(FieldsOf(a).data, before.data) << "the block stays";
    EXPECT_EQ(FieldsOf(a).capacity, before.capacity);
    for (int i = 0; i < a.GetSize(); ++i)
      EXPECT_EQ(a[i].text, KyrStringW(u"#") + static_cast<WCHAR>(u'0' + c.result[i]));
    // The elements must be destroyed before the counters are reset; otherwise their destructors
    // would run after the reset and push the live count below zero.
    a.RemoveAll();
    Counted::Reset();
  }
}

TEST_F(ArrayTest, FreeExtraShrinksToTheSize) {
  KyrIntArray a;
  a.SetSize(3, 20);
  a.FreeExtra();
  EXPECT_EQ(FieldsOf(a).capacity, 3);
  auto live = kycore::MemLiveBlocks(mark_);
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].size, 3 * sizeof(int));
  // SetSize keeps the block of 3 slots, and FreeExtra with no elements left releases it entirely
  // instead of shrinking it to nothing.
  a.SetSize(0);
  a.FreeExtra();
  EXPECT_EQ(FieldsOf(a).data, nullptr);
  EXPECT_EQ(FieldsOf(a).capacity, 0);
}

TEST_F(ArrayTest, CopyTakesElementsAndGrowBy) {
  KyrArray<Counted> a, b;
  // Sets a grow-by of 7 without making elements, a value that can be recognised in the copy.
  a.SetSize(0, 7);
  for (int v : {4, 5, 6})
    a.Add(Counted(v));
  b.Add(Counted(1));
  b.Copy(a);
  EXPECT_EQ(Values(b), (std::vector<int>{4, 5, 6}));
  EXPECT_EQ(FieldsOf(b).growBy, 7);
  EXPECT_EQ(b[2].text, KyrStringW(u"#6"));
  const KyrArray<Counted>& same = b;
  // Assigning an array to itself must leave it alone; clearing the target first would destroy the
  // source.
  b = same;
  EXPECT_EQ(Values(b), (std::vector<int>{4, 5, 6}));
  KyrArray<Counted> c(a);
  EXPECT_EQ(Values(c), (std::vector<int>{4, 5, 6}));
  KyrArray<Counted> empty;
  c = empty;
  EXPECT_EQ(c.GetSize(), 0);
  EXPECT_NE(FieldsOf(c).data, nullptr) << "copying an empty array keeps the block";
}

TEST_F(ArrayTest, FindAndAddUnique) {
  KyrIntArray a;
  for (int v : {5, 3, 5, 8})
    a.Add(v);
  struct Case {
    int value;
    LONGLONG start;
    bool found;
    int index;
  };
  // Starting at 1 skips the first 5 and finds the one at index 2. A start at or past the size is a
  // plain miss that writes -1 to the index.
  const Case cases[] = {
      {5, 0, true, 0}, {5, 1, true, 2}, {8, 0, true, 3}, {9, 0, false, -1}, {5, 4, false, -1}, {5, 100, false, -1},
  };
  for (const Case& c : cases) {
    int index = 42;
    EXPECT_EQ(a.Find(c.value, index, c.start), c.found) << c.value << " from " << c.start;
    EXPECT_EQ(index, c.index);
  }
  int untouched = 42;
  EXPECT_FALSE(a.Find(5, untouched, LONGLONG(1) << 32));
  EXPECT_EQ(untouched, 42) << "a start of 2^32 leaves the index alone";

  // A predicate gets the element's and the value's addresses.
  const auto sameParity = [](const int* e, const int* v) { return (*e - *v) % 2 == 0; };
  int index = -5;
  EXPECT_TRUE(a.Find(10, index, 0, sameParity));
  // 10 is even and the first three elements are odd, so the 8 at index 3 is the first match.
  EXPECT_EQ(index, 3);

  EXPECT_FALSE(a.AddUnique(3));
  EXPECT_TRUE(a.AddUnique(4));
  // The predicate replaces equality here as well: 6 is not in the array, but 8 has the same
  // parity, so nothing is added.
  EXPECT_FALSE(a.AddUnique(6, sameParity));
  EXPECT_EQ(Values(a), (std::vector<int>{5, 3, 5, 8, 4}));

  KyrArray<Counted> c;
  c.Add(Counted(1));
  EXPECT_FALSE(c.AddUnique(c[0])) << "an element of the array itself";
  EXPECT_TRUE(c.AddUnique(Counted(2)));
}

TEST_F(ArrayTest, BinarySearch) {
  KyrIntArray small;
  for (int v : {9, 2, 7, 4})
    small.Add(v);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(small.BinarySearch(small[i]), i) << "up to four elements: linear, sorted or not";
  EXPECT_EQ(small.BinarySearch(5), -1);
  EXPECT_EQ(KyrIntArray().BinarySearch(1), -1);

  // With 25 elements both arrays are past the linear case, so the order passed as the second
  // argument must match the data. They hold even numbers only, so the odd probes miss between
  // elements, and 49 and 101 miss above the largest value.
  KyrIntArray up, down;
  for (int v = 0; v < 25; ++v) {
    up.Add(v * 2);
    down.Add(100 - v * 2);
  }
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(up.BinarySearch(i * 2, true), i);
    EXPECT_EQ(up.BinarySearch(i * 2 + 1, true), -1);
    EXPECT_EQ(down.BinarySearch(100 - i * 2, false), i);
    EXPECT_EQ(down.BinarySearch(101 - i * 2, false), -1);
  }
}

TEST_F(ArrayTest, Sort) {
  struct Case {
    std::vector<int> start;
    bool ascending;
    LONGLONG first, count;
    std::vector<int> result;
  };
  // A count of 0 means up to the end: from 2, the elements 7, 6, 5 are sorted and 9, 8 stay. A
  // start at the size, a negative argument or a range running past the end leaves the order
  // unchanged.
  const Case cases[] = {
      {{3, 1, 2}, true, 0, 0, {1, 2, 3}},
      {{3, 1, 2}, false, 0, 0, {3, 2, 1}},
      {{9, 8, 7, 6, 5}, true, 2, 0, {9, 8, 5, 6, 7}},
      {{9, 8, 7, 6, 5}, true, 1, 3, {9, 6, 7, 8, 5}},
      {{1, 2, 3}, false, 1, 2, {1, 3, 2}},
      {{5, 5, 1, 5, 1}, true, 0, 0, {1, 1, 5, 5, 5}},
      {{3, 1, 2}, true, 3, 0, {3, 1, 2}}, // start at the size
      {{3, 1, 2}, true, -1, 0, {3, 1, 2}},
      {{3, 1, 2}, true, 0, 4, {3, 1, 2}}, // count over the size
      {{3, 1, 2}, true, 0, -1, {3, 1, 2}},
      {{3, 1, 2}, true, 2, 1, {3, 1, 2}}, // one element
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.first << " count " << c.count << " up " << c.ascending);
    KyrIntArray a;
    for (int v : c.start)
      a.Add(v);
    a.Sort(c.ascending, c.first, c.count);
    EXPECT_EQ(Values(a), c.result);
  }
  KyrIntArray empty;
  empty.Sort();
  EXPECT_EQ(empty.GetData(), nullptr);
}

TEST_F(ArrayTest, SortWithAComparisonObjectAndStrings) {
  KyrArray<KyrStringW> names;
  for (const WCHAR* n : {u"bolt", u"nut", u"flange", u"bend", u"pipe"})
    names.Add(n);
  names.Sort(true);
  std::vector<std::u16string> got;
  for (int i = 0; i < names.GetSize(); ++i)
    got.push_back(static_cast<const WCHAR*>(names[i]));
  EXPECT_EQ(got, (std::vector<std::u16string>{u"bend", u"bolt", u"flange", u"nut", u"pipe"}));

  // By length, longest first; the object gets copies of the elements.
  names.Sort([](KyrStringW a, KyrStringW b) { return a.GetLength() < b.GetLength(); }, false);
  // Only the ends are checked, since bend, bolt and pipe share the length 4 and their mutual order
  // is not fixed by the comparison. The object says "shorter", and the false argument turns it
  // round.
  EXPECT_EQ(names[0], u"flange");
  EXPECT_EQ(names[4].GetLength(), 3);
  int index;
  EXPECT_TRUE(names.Find(u"pipe", index));
  EXPECT_EQ(names[index], u"pipe");
}

TEST_F(ArrayTest, ReverseMovesTheBytesToANewBlock) {
  KyrArray<Counted> a;
  for (int v : {1, 2, 3, 4})
    a.Add(Counted(v));
  const int made = Counted::constructed;
  const ArrayFields before = FieldsOf(a);
  EXPECT_EQ(&a.Reverse(), &a);
  EXPECT_EQ(Values(a), (std::vector<int>{4, 3, 2, 1}));
  // The text moved along with the value because the bytes of the element were carried over as they
  // are, without a constructor or an assignment.
  EXPECT_EQ(a[0].text, KyrStringW(u"#4"));
  EXPECT_EQ(Counted::constructed, made) << "no element made or destroyed";
  EXPECT_EQ(FieldsOf(a).capacity, before.capacity);
  const auto live = kycore::MemLiveBlocks(mark_);
  // A single live block of full capacity shows that the old one was freed and that the spare slots
  // were kept.
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live[0].size, before.capacity * sizeof(Counted));
  KyrArray<Counted> empty;
  empty.Reverse();
  EXPECT_EQ(empty.GetData(), nullptr);
}

TEST_F(ArrayTest, RelocateMovesByAssignment) {
  KyrArray<Counted> a;
  for (int v : {1, 2, 3})
    a.Add(Counted(v));
  const void* before = a.GetData();
  Counted::assigned = 0;
  a.Relocate();
  EXPECT_NE(static_cast<const void*>(a.GetData()), before);
  // One assignment per element, in contrast to Reverse, which moves raw bytes. The capacity stays
  // at 11 although only 3 slots are used.
  EXPECT_EQ(Counted::assigned, 3);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(FieldsOf(a).capacity, 11);
}

TEST_F(ArrayTest, ArrayOfStringsTakesWideTexts) {
  KyrArray<KyrStringW> a;
  // For string elements the argument type defaults to the text pointer, so literals can be passed
  // without building a string first.
  static_assert(std::is_same_v<KyrArray<KyrStringW>, KyrArray<KyrStringW, const WCHAR*>>);
  a.Add(u"один");
  a.Add(nullptr);
  a.InsertAt(0, u"ноль", 1);
  // After the insertion at the front the null text stands at index 2, and this call replaces it.
  a.SetAt(2, u"два");
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a[0], u"ноль");
  EXPECT_EQ(a[2], u"два");
  EXPECT_TRUE(a.AddUnique(u"три"));
  EXPECT_FALSE(a.AddUnique(u"один"));
  // Four elements are few enough for the linear search; these texts are not in order, so halving
  // could miss the last one.
  EXPECT_EQ(a.BinarySearch(u"три"), 3);
}

// Numbers, pointers and plain records take shortcuts (elements made from their source, a gap
// opened and filled at once, the library's sort for integers): the results are those of
// std::vector and std::sort, also for ranges, descending order and insertions that grow.
TEST_F(ArrayTest, PlainElementsMatchTheStandardContainers) {
  // A fixed seed makes each run repeat the same sequence, so a failing step number can be
  // reproduced. The unsigned arithmetic wraps at 2^32 by definition.
  std::uint32_t seed = 99;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  KyrArray<int> a;
  std::vector<int> v;
  for (int step = 0; step < 3000; ++step) {
    const int value = static_cast<int>(next() % 1000) - 500;
    switch (next() % 4) {
    case 0:
    case 1:
      EXPECT_EQ(a.Add(value), static_cast<int>(v.size()));
      v.push_back(value);
      break;
    case 2: {
      // The + 1 allows a position equal to the size, that is, an insertion at the end.
      const int at = v.empty() ? 0 : static_cast<int>(next() % (v.size() + 1));
      const int count = 1 + static_cast<int>(next() % 3);
      a.InsertAt(at, value, count);
      v.insert(v.begin() + at, static_cast<size_t>(count), value);
      break;
    }
    default:
      if (!v.empty()) {
        const int at = static_cast<int>(next() % v.size());
        a.RemoveAt(at);
        v.erase(v.begin() + at);
      }
    }
    // A fatal check, because the comparisons below read as many elements from the array as the
    // vector holds.
    ASSERT_EQ(a.GetSize(), static_cast<int>(v.size())) << step;
  }
  ASSERT_TRUE(std::equal(v.begin(), v.end(), a.GetData()));
  // Sorts: the whole, a range from 100 of 500 elements descending, then the rest from 700.
  a.Sort(false, 100, 500);
  std::sort(v.begin() + 100, v.begin() + 600, std::greater<int>());
  EXPECT_TRUE(std::equal(v.begin(), v.end(), a.GetData()));
  a.Sort(true, 700, 0);
  std::sort(v.begin() + 700, v.end());
  EXPECT_TRUE(std::equal(v.begin(), v.end(), a.GetData()));
  a.Sort();
  std::sort(v.begin(), v.end());
  EXPECT_TRUE(std::equal(v.begin(), v.end(), a.GetData()));

  struct Point {
    double x, y, z;
  };
  KyrArray<Point> points;
  // With steps of 4 slots, nine records need blocks of 8 and then 12, so the elements also have to
  // survive being moved.
  points.SetSize(0, 4);
  for (int i = 0; i < 9; ++i)
    points.Add(Point{static_cast<double>(i), -static_cast<double>(i), 0.5 * i});
  ASSERT_EQ(points.GetSize(), 9);
  EXPECT_EQ(points[8].y, -8.0);
  EXPECT_EQ(points[3].z, 1.5);
  KyrArray<KyrStringW> texts;
  texts.SetSize(0, 2);
  texts.Add(u"a");
  texts.Add(nullptr);
  texts.Add(u"");
  EXPECT_EQ(texts[0], u"a");
  EXPECT_TRUE(texts[1].IsEmpty()) << "a null text is the empty string";
  EXPECT_TRUE(texts[2].IsEmpty());
}

TEST_F(ArrayTest, WorkIdArrayCopiesIdsAndSubIds) {
  kyrWorkIDArray ids;
  kyrWorkID id;
  id.id.Data1 = 7;
  id.subId = 3;
  ids.Add(id);
  // The two added ids get -1 from their constructor, which runs after the zero fill; the fill
  // alone would leave 0.
  ids.SetSize(3);
  EXPECT_EQ(ids[0].subId, 3);
  EXPECT_EQ(ids[1].subId, -1) << "a new id is the null id";
  EXPECT_EQ(ids[1].id.Data1, 0u);
  int index;
  kyrWorkID other = id;
  other.subId = 99;
  EXPECT_TRUE(ids.Find(other, index)) << "compared by the 16 bytes alone";
  EXPECT_EQ(index, 0);
}

} // namespace

namespace {

TEST_F(ArrayTest, SwapExchangesContentsWithoutAllocating) {
  KyrArray<KyrStringW> a;
  KyrArray<KyrStringW> b;
  a.Add(u"one");
  a.Add(u"two");
  // The different grow-by shows below whether the swap exchanges this field along with the pointer
  // and the size.
  b.SetSize(0, 7);
  b.Add(u"three");
  const ArrayFields fieldsA = FieldsOf(a);
  const ArrayFields fieldsB = FieldsOf(b);
  const uint64_t before = kycore::MemRequestCount();
  a.Swap(b);
  EXPECT_EQ(kycore::MemRequestCount(), before) << "no request for a swap";
  // The blocks change owners and the strings stay where they are, so pointers to elements remain
  // valid but belong to the other array.
  EXPECT_EQ(FieldsOf(a).data, fieldsB.data);
  EXPECT_EQ(FieldsOf(b).data, fieldsA.data);
  EXPECT_EQ(FieldsOf(a).growBy, 7);
  ASSERT_EQ(a.GetSize(), 1);
  EXPECT_EQ(std::u16string(a[0]), u"three");
  ASSERT_EQ(b.GetSize(), 2);
  EXPECT_EQ(std::u16string(b[1]), u"two");
}

} // namespace
