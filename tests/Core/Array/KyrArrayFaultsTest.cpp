// KyrArray under failure: out of memory at every request, and the arguments that must
// never reach memory outside the block.

#include "ArrayTestSupport.h"
#include "MonitorWindow.h"

#include <KyrMemTesting.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string>
#include <vector>

namespace {

// Both the trace records and the failed memory request must carry this path, so the array has to
// make its requests and write its traces from the header's own lines.
constexpr const char* kHeader = "Core/Include/kyrtempl.h";

// Each test runs between a start mark and a leak check. SetUp empties the trace and zeroes the
// counters, so what TearDown finds belongs to the test alone.
class ArrayFaultTest : public testing::Test {
protected:
  void SetUp() override {
    monitor::Start();
    kycore::MemResetRecords();
    mark_ = kycore::MemRequestCount();
    monitor::Take();
    Counted::Reset();
  }
  void TearDown() override {
    // Switched off first, because a test may end with the failure still armed, as
    // FreeExtraToNothingIsNoFailure does, and it must not reach the next test.
    kycore::MemFailFromRequest(0);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty()) << "blocks left behind";
    EXPECT_TRUE(kycore::MemFlagMismatches().empty());
    // The arrays are locals of the test body and are gone by now, so a count other than 0 means an
    // element lost or destroyed twice.
    EXPECT_EQ(Counted::Live(), 0);
  }
  uint64_t mark_ = 0;
};

// Holds the block's address as well as the contents, so a move to a new block with equal elements
// also counts as a change. The texts are copies and do not depend on the array's storage.
struct Snapshot {
  ArrayFields fields;
  std::vector<int> values;
  std::vector<std::u16string> texts;
};
Snapshot Take(const KyrArray<Counted>& a) {
  Snapshot s{FieldsOf(a), Values(a), {}};
  for (int i = 0; i < a.GetSize(); ++i)
    s.texts.push_back(static_cast<const WCHAR*>(a.GetData()[i].text));
  return s;
}
void ExpectSame(const Snapshot& a, const Snapshot& b) {
  EXPECT_EQ(a.fields.data, b.fields.data);
  EXPECT_EQ(a.fields.size, b.fields.size);
  EXPECT_EQ(a.fields.capacity, b.fields.capacity);
  EXPECT_EQ(a.fields.growBy, b.fields.growBy);
  EXPECT_EQ(a.values, b.values);
  EXPECT_EQ(a.texts, b.texts);
}

// Each operation with the allocator failing from its first request on: the array is
// as it was, the trace line names the failing request, and the plain result is thrown.
TEST_F(ArrayFaultTest, OutOfMemoryLeavesTheArrayAsItWas) {
  KyrArray<Counted> twenty;
  for (int i = 0; i < 20; ++i)
    twenty.Add(Counted(i));
  struct Case {
    const char* name;
    int prefill; // elements added first: 3 gives capacity 11
    std::function<void(KyrArray<Counted>&)> op;
  };
  // Three elements in a capacity of 11 leave room for 8. SetSize(12) is one too many, 10 copies
  // need 13 and twenty more need 23. Inserting the array into itself needs only 6, so that case
  // must fail at a request that is not for growth.
  const Case cases[] = {
      {"first block", 0, [](KyrArray<Counted>& a) { a.Add(Counted(1)); }},
      {"grow", 3, [](KyrArray<Counted>& a) { a.SetSize(12); }},
      {"add past the capacity", 11, [](KyrArray<Counted>& a) { a.Add(Counted(1)); }},
      {"insert copies", 3, [](KyrArray<Counted>& a) { a.InsertAt(1, Counted(9), 10); }},
      {"insert another array", 3, [&](KyrArray<Counted>& a) { a.InsertAt(0, twenty); }},
      {"insert itself", 3, [](KyrArray<Counted>& a) { a.InsertAt(1, a); }},
      {"copy", 3, [&](KyrArray<Counted>& a) { a.Copy(twenty); }},
      {"copy into empty", 0, [&](KyrArray<Counted>& a) { a = twenty; }},
      {"reverse", 3, [](KyrArray<Counted>& a) { a.Reverse(); }},
      {"relocate", 3, [](KyrArray<Counted>& a) { a.Relocate(); }},
      {"free extra", 3, [](KyrArray<Counted>& a) { a.FreeExtra(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyrArray<Counted> a;
    for (int v = 1; v <= c.prefill; ++v)
      a.Add(Counted(v));
    const Snapshot before = Take(a);
    // Armed only after the prefill and the snapshot, which need a working allocator. The trace is
    // emptied next, so that it holds the operation's records alone.
    kycore::MemFailFromRequest(1);
    monitor::Take();
    // S_OK stands for "nothing thrown", so an operation that quietly succeeds fails the check
    // below.
    HRESULT thrown = S_OK;
    try {
      c.op(a);
    } catch (HRESULT hr) {
      thrown = hr;
    }
    // Off again before the checks, and before the next case fills its array.
    kycore::MemFailFromRequest(0);
    EXPECT_EQ(thrown, E_OUTOFMEMORY);
    ExpectSame(Take(a), before);
    // The last request is still the failed one only if neither the unwinding nor the snapshot has
    // made another since.
    const auto failed = kycore::MemLastRequest();
    EXPECT_TRUE(failed.failed);
    const auto got = monitor::Take();
    // The name is compared as a std::string because two const char pointers would compare by
    // address. The assertion also keeps back() from an empty list.
    ASSERT_EQ(got.size(), c.name == std::string("insert itself") ? 2u : 1u) << "(the self-insert warning first)";
    const ReceivedRecord& r = got.back();
    EXPECT_EQ(r.text, u"E_CHECK_OUT_OF_MEMORY");
    EXPECT_EQ(r.record.flags, 0x8040100u);
    EXPECT_EQ(r.record.colour, 0xBEu);
    EXPECT_EQ(r.path, kHeader);
    EXPECT_EQ(failed.path, kHeader);
    EXPECT_EQ(r.record.line, failed.line) << "the line of the failing request";
  }
}

TEST_F(ArrayFaultTest, FreeExtraToNothingIsNoFailure) {
  KyrIntArray a;
  // Adding and removing one element leaves size 0 after a block has been obtained, so RemoveAll
  // has something to release.
  a.SetSize(0, 8);
  a.Add(1);
  a.RemoveAt(0);
  // RemoveAll must end with a null block and not take that null for a failed request, even while
  // requests are set to fail.
  kycore::MemFailFromRequest(1);
  EXPECT_NO_THROW(a.RemoveAll()) << "a reallocation to size 0 releases the block";
  EXPECT_EQ(FieldsOf(a).data, nullptr);
  EXPECT_TRUE(monitor::Take().empty());
}

TEST_F(ArrayFaultTest, BadIndexIsTracedAndThrownNeverDereferenced) {
  KyrArray<Counted> a;
  for (int v : {1, 2, 3})
    a.Add(Counted(v));
  const KyrArray<Counted>& ca = a;
  // 3 is the first index past the end. 2^32 and -2^40 both become 0 when cut to 32 bits, which
  // would be a valid index, so the range test has to come before any narrowing.
  const LONGLONG bad[] = {-1, 3, 4, LONGLONG(1) << 31, LONGLONG(1) << 32, -(LONGLONG(1) << 40)};
  for (LONGLONG index : bad) {
    SCOPED_TRACE(index);
    EXPECT_THROW(a.GetAt(index), HRESULT);
    EXPECT_THROW(ca.GetAt(index), HRESULT);
    EXPECT_THROW(a.ElementAt(index), HRESULT);
    EXPECT_THROW(a[index], HRESULT);
    EXPECT_THROW(ca[index], HRESULT);
    const auto got = monitor::Take();
    // One record for each of the five accessors, all with the GetAt text, whichever of them was
    // called.
    ASSERT_EQ(got.size(), 5u);
    for (const auto& r : got) {
      EXPECT_EQ(r.text, u"KyrArray::GetAt --- Index out of range !");
      EXPECT_EQ(r.record.flags, 0x102u);
      EXPECT_EQ(r.record.colour, 0xFFu);
      EXPECT_EQ(r.path, kHeader);
    }
  }
  // EXPECT_THROW checks only the type of what is thrown, so the value is read here. The loop has
  // already shown that index 3 throws.
  try {
    (void)a[3];
  } catch (HRESULT hr) {
    EXPECT_EQ(hr, E_BOUNDS);
  }
  EXPECT_EQ(a[2].value, 3) << "valid indexes as before";
  KyrIntArray empty;
  // An empty array has no valid index, so even 0 is refused.
  EXPECT_THROW(empty[0], HRESULT);
}

// Counts and indexes from 2^31 to 2^32 - 1 pass the 2^32 tests but not the 32-bit
// fields: refused with a trace, before any allocation.
TEST_F(ArrayFaultTest, CountsBeyondTheFieldsAreRefused) {
  // Cut to a signed 32-bit field, 2^31 would turn into -2^31 and 2^32 - 1 into -1. SetAtGrow is
  // also tried with 2^31 - 1: that index fits, but the size it needs, index + 1, does not.
  const LONGLONG h = LONGLONG(1) << 31;
  const LONGLONG top = (LONGLONG(1) << 32) - 1;
  // Holds a single element. The range case claims 2^31 elements from its block, so the count must
  // be refused before the source is read.
  KyrArray<Counted> other;
  other.Add(Counted(5));
  struct Case {
    const char* name;
    std::function<void(KyrArray<Counted>&)> op;
    const char16_t* trace;
  };
  const Case cases[] = {
      {"SetSize 2^31", [&](KyrArray<Counted>& a) { a.SetSize(h); }, u"KyrArray::SetSize --- Size out of range !"},
      {"SetSize 2^32-1", [&](KyrArray<Counted>& a) { a.SetSize(top); }, u"KyrArray::SetSize --- Size out of range !"},
      {"grow-by 2^31", [&](KyrArray<Counted>& a) { a.SetSize(5, h); }, u"KyrArray::SetSize --- Size out of range !"},
      {"SetAtGrow 2^31-1", [&](KyrArray<Counted>& a) { a.SetAtGrow(h - 1, Counted(1)); },
       u"KyrArray::SetAtGrow --- Index out of range !"},
      {"SetAtGrow 2^32-1", [&](KyrArray<Counted>& a) { a.SetAtGrow(top, Counted(1)); },
       u"KyrArray::SetAtGrow --- Index out of range !"},
      {"InsertAt count", [&](KyrArray<Counted>& a) { a.InsertAt(0, Counted(1), h); },
       u"KyrArray::InsertAt --- Size out of range !"},
      {"InsertAt index", [&](KyrArray<Counted>& a) { a.InsertAt(top, Counted(1), 1); },
       u"KyrArray::InsertAt --- Size out of range !"},
      {"InsertAt range", [&](KyrArray<Counted>& a) { a.InsertAt(0, h, other.GetData()); },
       u"KyrArray::InsertAt --- Size out of range !"},
      {"InsertAt other array", [&](KyrArray<Counted>& a) { a.InsertAt(h, &other, 0, 1); },
       u"KyrArray::InsertAt --- Size out of range !"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyrArray<Counted> a;
    a.Add(Counted(1));
    const Snapshot before = Take(a);
    const uint64_t requests = kycore::MemRequestCount();
    monitor::Take();
    // Called without a try block: these operations trace and return, unlike the indexed access,
    // which throws.
    c.op(a);
    ExpectSame(Take(a), before);
    EXPECT_EQ(kycore::MemRequestCount(), requests) << "nothing was allocated";
    const auto got = monitor::Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, c.trace);
  }
}

TEST_F(ArrayFaultTest, SortAndFindStayInsideTheElements) {
  KyrIntArray a;
  for (int v : {3, 1, 2})
    a.Add(v);
  // Start 2 and count 2 each fit three elements on their own, but their sum is 4. The same goes
  // for 1 and 3 in the next call, so the sum is what must be tested.
  a.Sort(true, 2, 2); // start + count past the last element
  EXPECT_EQ(Values(a), (std::vector<int>{3, 1, 2}));
  a.Sort([](int x, int y) { return x < y; }, true, 1, 3);
  EXPECT_EQ(Values(a), (std::vector<int>{3, 1, 2}));
  // Starts at 7 to show that a refused search still writes -1 to the index.
  int index = 7;
  EXPECT_FALSE(a.Find(3, index, -1)); // a negative start
  EXPECT_EQ(index, -1);
  // Cut to 32 bits this start would be 0, and the search would find the 3 at index 0.
  EXPECT_FALSE(a.Find(3, index, -(LONGLONG(1) << 40)));
  std::vector<std::u16string> texts;
  for (const auto& r : monitor::Take())
    texts.push_back(r.text);
  EXPECT_EQ(texts, (std::vector<std::u16string>{
                       u"KyrArray::Sort --- Range out of bounds !", u"KyrArray::Sort --- Range out of bounds !",
                       u"KyrArray::Find --- Start out of range !", u"KyrArray::Find --- Start out of range !"}));
}

// A comparison that is no ordering must not lead the sort out of the range.
TEST_F(ArrayFaultTest, SortWithABrokenComparisonStaysInTheRange) {
  KyrArray<Counted> a;
  for (int i = 0; i < 50; ++i)
    a.Add(Counted(i * 7 % 13));
  // Sorts elements 10 to 29 only, the next call all fifty. As the comparison is true both ways
  // round, a scan that waits for it to turn false would never stop by itself, so the range has to
  // stop it.
  a.Sort([](const Counted&, const Counted&) { return true; }, true, 10, 20);
  a.Sort([](const Counted&, const Counted&) { return true; }, false);
  EXPECT_EQ(a.GetSize(), 50);
  // No order can be expected after such a comparison, so both sides are sorted as plain integers.
  // A lost or doubled element still shows.
  std::vector<int> sorted = Values(a);
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> expected;
  for (int i = 0; i < 50; ++i)
    expected.push_back(i * 7 % 13);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected) << "a permutation of the elements";
}

// ---- Element operations ----

struct HalfSet {
  // Not set by the constructor, so a 0 here can come only from the fill.
  int first;
  int second;
  HalfSet() : second(7) {}
};

TEST(ElementOperations, ConstructZeroFillsThenConstructs) {
  alignas(HalfSet) unsigned char slots[3 * sizeof(HalfSet)];
  // A pattern other than zero, so that zeros found later were written by the call.
  std::memset(slots, 0xAB, sizeof(slots));
  auto* e = reinterpret_cast<HalfSet*>(slots);
  KyrConstructElements(e, 0);
  KyrConstructElements(e, -4);
  EXPECT_EQ(slots[0], 0xAB) << "a count below 1 does nothing";
  KyrConstructElements(e, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e[i].first, 0) << i;
    EXPECT_EQ(e[i].second, 7) << i;
  }
  // Has no constructor of its own, so both zeros come from the fill.
  struct Plain {
    double d;
    int i;
  };
  Plain p[2];
  std::memset(static_cast<void*>(p), 0x55, sizeof(p));
  KyrConstructElements(p, 2);
  EXPECT_EQ(p[1].d, 0.0);
  EXPECT_EQ(p[1].i, 0);
}

struct Thrower {
  static inline std::vector<int> destroyed;
  int id = 0;
  bool throws = false;
  // A destructor is noexcept by default, and a throw from it would end the program before
  // KyrDestructElements could catch it. The id is recorded before the throw, so the throwing
  // element is listed too.
  ~Thrower() noexcept(false) {
    destroyed.push_back(id);
    if (throws)
      throw 1;
  }
};

TEST(ElementOperations, AThrowingDestructorDoesNotStopTheOthers) {
  // Raw storage, so leaving the scope runs no destructors and each element is destroyed by the
  // tested call alone.
  alignas(Thrower) unsigned char slots[3 * sizeof(Thrower)];
  auto* e = reinterpret_cast<Thrower*>(slots);
  for (int i = 0; i < 3; ++i) {
    new (e + i) Thrower;
    e[i].id = i;
  }
  e[1].throws = true;
  Thrower::destroyed.clear();
  EXPECT_NO_THROW(KyrDestructElements(e, 3));
  EXPECT_EQ(Thrower::destroyed, (std::vector<int>{0, 1, 2})) << "every element destroyed, in order";
}

TEST(ElementOperations, CopyCompareAddressAndSwap) {
  // There is no fixture here to reset the counters. The inner block ends the objects' lives before
  // the final count.
  Counted::Reset();
  {
    Counted a(1), b(2), c[2];
    Counted src[2] = {Counted(8), Counted(9)};
    KyrCopyElements(c, src, 2);
    EXPECT_EQ(c[0].value, 8);
    EXPECT_EQ(c[1].text, KyrStringW(u"#9"));
    EXPECT_EQ(KyrAddressOf(a), &a);

    // Baseline for both swaps: the self-swap must leave it as it is, the real one may add 1.
    const int made = Counted::constructed;
    KyrSwapElements(a, a);
    EXPECT_EQ(Counted::constructed, made) << "the same element: no temporary";
    EXPECT_EQ(a.value, 1);
    KyrSwapElements(a, b);
    EXPECT_EQ(a.value, 2);
    EXPECT_EQ(b.value, 1);
    EXPECT_EQ(a.text, KyrStringW(u"#2"));
    EXPECT_EQ(Counted::constructed, made + 1) << "one temporary";

    int x = 3, y = 4;
    KyrSwapElements(x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 3);
  }
  EXPECT_EQ(Counted::Live(), 0);

  kyrWorkID stored, key;
  stored.id.Data1 = key.id.Data1 = 0x1234;
  stored.id.Data4[7] = key.id.Data4[7] = 9;
  stored.subId = 1;
  key.subId = 2;
  EXPECT_TRUE(KyrCompareElements(&stored, &key)) << "the trailing integer is not compared";
  // Changes only the last byte of the id, so a comparison that stops short of it would still
  // report equal.
  key.id.Data4[7] = 8;
  EXPECT_FALSE(KyrCompareElements(&stored, &key));
  const KyrStringW text(u"труба");
  // The key is a plain pointer to characters, so equality must come from the text and not from an
  // address.
  const WCHAR* same = u"труба";
  EXPECT_TRUE(KyrCompareElements(&text, &same));
  const LONGLONG big = LONGLONG(1) << 40;
  const LONGLONG other = big + 1;
  EXPECT_FALSE(KyrCompareElements(&big, &other));
}

} // namespace
