// KyrMapEx: bucket counts, growth, hashing, removal, iteration, sets and failures.

#include "MapTestSupport.h"
#include "MonitorWindow.h"

#include <KYRTypes.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

class MonitorEnvironment : public testing::Environment {
public:
  void SetUp() override { monitor::Start(); }
};
// Registered while globals are initialised, before the tests run, so the monitor is started ahead
// of them. GoogleTest takes ownership of the object and deletes it.
const testing::Environment* const gMonitorEnvironment = testing::AddGlobalTestEnvironment(new MonitorEnvironment);

constexpr const char* kMapHeader = "Core/Include/KyrMap.h";

using IntMap = KyrMap<int, int>;

// Each test ends with three balances: no live block requested since mark_, no mismatch of
// allocation flags, and as many CountedValue destructions as constructions. The maps are locals of
// the test bodies, so they are gone before TearDown looks.
class MapTest : public testing::Test {
protected:
  void SetUp() override {
    monitor::Start();
    kycore::MemResetRecords();
    mark_ = kycore::MemRequestCount();
    monitor::Take();
    CountedValue::Reset();
  }
  void TearDown() override {
    kycore::MemFailFromRequest(0);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty()) << "tables left behind";
    EXPECT_TRUE(kycore::MemFlagMismatches().empty());
    EXPECT_EQ(CountedValue::constructed, CountedValue::destroyed);
  }
  std::vector<uint64_t> Tables() const { return BucketTables(mark_, kMapHeader); }
  uint64_t mark_ = 0;
};

TEST(KyrMapRoundToPrime, BucketCountsForRequests) {
  // From 10 to 999999 the rows keep the leading digit, fill the rest with nines and take the
  // largest prime not above that: 38 gives 39 and then 37, 10000 gives 19999 and then 19997. From
  // 1000000 on the answer is capped at 1000003. 0 and numbers that need more than 32 bits give 19.
  const std::pair<ULONGLONG, UINT> cases[] = {
      {1, 7},
      {9, 7},
      {0, 19},
      {10, 19},
      {11, 19},
      {19, 19},
      {38, 37},
      {99, 97},
      {100, 199},
      {101, 199},
      {199, 199},
      {499, 499},
      {999, 997},
      {1000, 1999},
      {1021, 1999},
      {9999, 9973},
      {10000, 19997},
      {55555, 59999},
      {999999, 999983},
      {1000000, 1000003},
      {123456789, 1000003},
      {0xFFFFFFFFull, 1000003},
      {1ull << 32, 19},
      {~0ull, 19},
  };
  for (const auto& [requested, buckets] : cases)
    EXPECT_EQ(IntMap::RoundToPrime(requested), buckets) << requested;
}

TEST_F(MapTest, NewMapHoldsNothingAndAllocatesNothing) {
  IntMap map;
  const MapHeader h = HeaderOf(map);
  EXPECT_EQ(h.table, nullptr);
  EXPECT_EQ(h.buckets, 11);
  EXPECT_EQ(h.count, 0);
  EXPECT_EQ(h.freeList, nullptr);
  EXPECT_EQ(h.blocks, nullptr);
  EXPECT_EQ(h.blockSize, 10);
  EXPECT_EQ(h.warned, 0);
  EXPECT_EQ(h.valuesNotOwned, 0);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  // A recognisable value, since a lookup that misses must leave the caller's variable alone.
  int out = 5;
  EXPECT_FALSE(map.Lookup(3, out));
  EXPECT_EQ(out, 5);
  EXPECT_EQ(map.Lookup(3), nullptr);
  EXPECT_FALSE(map.Contains(3));
  EXPECT_FALSE(map.RemoveKey(3));
  EXPECT_EQ(kycore::MemRequestCount(), mark_) << "no allocation at all";
}

// The constructor's block size: below 1 or too large, the system's 10.
TEST_F(MapTest, BlockSizeIsAlwaysUsable) {
  // 2^31 is one more than an int can hold, and 2^32 would be 0 after truncation to 32 bits; both
  // fall back to 10.
  const std::pair<LONGLONG, int> cases[] = {
      {10, 10}, {1, 1}, {3, 3}, {0, 10}, {-4, 10}, {LONGLONG(1) << 32, 10}, {LONGLONG(1) << 31, 10}};
  for (const auto& [given, used] : cases) {
    SCOPED_TRACE(given);
    IntMap map(given);
    EXPECT_EQ(HeaderOf(map).blockSize, used);
    EXPECT_EQ(HeaderOf(map).buckets, 11);
    for (int i = 0; i < 25; ++i)
      map.SetAt(i, i * 2);
    EXPECT_EQ(map.GetCount(), 25);
    EXPECT_EQ(*map.Lookup(24), 48);
  }
}

TEST_F(MapTest, FirstInsertionAllocatesElevenBuckets) {
  IntMap map;
  map.SetAt(7, 70);
  // The pool's blocks do not show up here, so the single block is the bucket array: 11 pointers,
  // 88 bytes where a pointer has 8.
  const auto live = kycore::MemLiveBlocks(mark_);
  ASSERT_EQ(live.size(), 1u) << "nodes come from the node pool, not from the allocator";
  EXPECT_EQ(live[0].size, 11 * sizeof(void*));
  EXPECT_TRUE(live[0].arrayFlag);
  EXPECT_EQ(live[0].path, kMapHeader);
  EXPECT_GT(live[0].line, 0);
  EXPECT_NE(HeaderOf(map).blocks, nullptr);
  EXPECT_EQ(HeaderOf(map).count, 1);
}

TEST_F(MapTest, InitHashTable) {
  // The first two members are the arguments, the last two the state expected right after the call.
  // 11 stays 11 although RoundToPrime(11) is 19, as it is the count the map already has. Without
  // allocNow the table waits for the first insertion.
  struct Case {
    ULONGLONG requested;
    bool allocNow;
    int buckets;
    bool table;
  };
  const Case cases[] = {
      {12, true, 19, true},   {11, true, 11, true},     {11, false, 11, false},
      {0, true, 19, true},    {1021, true, 1999, true}, {1000000, true, 1000003, true},
      {499, true, 499, true}, {199, false, 199, false}, {101, true, 199, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    IntMap map;
    map.InitHashTable(c.requested, c.allocNow);
    EXPECT_EQ(HeaderOf(map).buckets, c.buckets);
    EXPECT_EQ(HeaderOf(map).table != nullptr, c.table);
    map.SetAt(1, 1);
    EXPECT_EQ(Tables(), std::vector<uint64_t>{static_cast<uint64_t>(c.buckets)}) << "the first insertion's table";
  }

  IntMap held;
  held.SetAt(1, 2);
  const uint64_t requests = kycore::MemRequestCount();
  held.InitHashTable(1021, true);
  EXPECT_EQ(HeaderOf(held).buckets, 11) << "a map with entries is left alone";
  EXPECT_EQ(kycore::MemRequestCount(), requests);
  held.InitHashTable(11, true);
  EXPECT_EQ(kycore::MemRequestCount(), requests) << "the same count with a table: nothing";
}

// Integer keys are their own hash: 0, 11, ..., 55 share bucket 0 of 11.
TEST_F(MapTest, LongChainsGrowTheTableOnlyWhenInserting) {
  IntMap map;
  for (int k = 0; k <= 55; k += 11)
    map.SetAt(k, k);
  EXPECT_EQ(HeaderOf(map).buckets, 11) << "the sixth insertion compares only five nodes";
  int out;
  EXPECT_TRUE(map.Lookup(0, out)) << "the oldest key, at the end of the chain";
  EXPECT_TRUE(map.Contains(0));
  EXPECT_EQ(HeaderOf(map).buckets, 11) << "lookups never grow";
  // Taking out 0 leaves five nodes, so putting it back compares five and stays within the limit.
  EXPECT_TRUE(map.RemoveKey(0));
  map.SetAt(0, 0);
  EXPECT_EQ(HeaderOf(map).buckets, 11) << "removal never grows";

  // The chain has six nodes by now. After the growth all seven keys are below 199, so each gets a
  // bucket of its own.
  map.SetAt(66, 66);
  EXPECT_EQ(HeaderOf(map).buckets, 199) << "a walk past the fifth node grows first";
  EXPECT_EQ(map.GetCount(), 7);
  EXPECT_EQ(Tables(), std::vector<uint64_t>{199});
  for (int k = 0; k <= 66; k += 11)
    EXPECT_EQ(*map.Lookup(k), k);

  IntMap other;
  for (int k = 0; k <= 55; k += 11)
    other.SetAt(k, k);
  // The chain reads 55, 44, 33, 22, 11, 0, so the overwritten key is the sixth node. An overwrite
  // can therefore enlarge the table while the count stays at 6.
  other.SetAt(0, 100); // the oldest key: found behind the fifth node, after growing
  EXPECT_EQ(HeaderOf(other).buckets, 199);
  EXPECT_EQ(other.GetCount(), 6);
  EXPECT_EQ(*other.Lookup(0), 100);
  EXPECT_TRUE(monitor::Take().empty());
}

// Six keys sharing one bucket of the current table force the next growth.
std::vector<int> GrowthSequence(IntMap& map, int stop) {
  // The map must already hold 0. With it, the multiples 1 to 6 make a chain of seven and the last
  // insertion grows the table; without it, the sixth compares only five nodes, nothing grows and
  // the sequence ends early at the break.
  std::vector<int> seen{HeaderOf(map).buckets};
  while (seen.back() < stop) {
    const int buckets = HeaderOf(map).buckets;
    for (int i = 1; i <= 6 && HeaderOf(map).buckets == buckets; ++i)
      map.SetAt(buckets * i, i);
    if (HeaderOf(map).buckets == buckets)
      break;
    seen.push_back(HeaderOf(map).buckets);
  }
  return seen;
}

TEST_F(MapTest, GrowthByTenUpToTheLargestTable) {
  IntMap map;
  map.SetAt(0, 0);
  // Ten times the count is rounded as in RoundToPrime: 11 gives 110 and then 199, 199 gives 1990
  // and then 1999, and 199999 gives 1999990, which is capped.
  EXPECT_EQ(GrowthSequence(map, 1000003), (std::vector<int>{11, 199, 1999, 19997, 199999, 1000003}));
  IntMap from499;
  from499.InitHashTable(499);
  from499.SetAt(0, 0);
  EXPECT_EQ(GrowthSequence(from499, 1000003), (std::vector<int>{499, 4999, 49999, 499979, 1000003}));
}

TEST_F(MapTest, LargestTableWarnsOncePerMap) {
  IntMap map;
  map.InitHashTable(1000000);
  ASSERT_EQ(HeaderOf(map).buckets, 1000003);
  // Seven multiples of the bucket count all land in bucket 0. The seventh walks past the fifth
  // node, and since the table cannot grow any more, the warning comes instead.
  for (int i = 0; i <= 6; ++i)
    map.SetAt(1000003 * i, i);
  auto got = monitor::Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, u"Increase size of hash table or optimize KyrHashKey function");
  EXPECT_EQ(got[0].record.flags, 0x8040100u);
  EXPECT_EQ(got[0].record.colour, 190u);
  EXPECT_EQ(got[0].path, kMapHeader);
  EXPECT_EQ(HeaderOf(map).warned, 1);
  for (int i = 0; i <= 8; ++i)
    map.SetAt(1 + 1000003 * i, i); // another long chain
  map.SetAt(1000003 * 7, 7);
  EXPECT_TRUE(monitor::Take().empty()) << "once per map";
  EXPECT_EQ(map.GetCount(), 7 + 9 + 1);
  EXPECT_EQ(*map.Lookup(1000003 * 6), 6) << "long chains go on working";
  map.RemoveAll();
  EXPECT_EQ(HeaderOf(map).warned, 1) << "never cleared";
}

TEST_F(MapTest, LastRemovalGivesEverythingBackButTheBucketCount) {
  IntMap map;
  map.InitHashTable(1021);
  map.SetAt(5, 50);
  map.SetAt(6, 60);
  EXPECT_TRUE(map.RemoveKey(5));
  EXPECT_FALSE(map.RemoveKey(5));
  EXPECT_NE(HeaderOf(map).table, nullptr);
  EXPECT_TRUE(map.RemoveKey(6));
  const MapHeader h = HeaderOf(map);
  EXPECT_EQ(h.table, nullptr);
  EXPECT_EQ(h.blocks, nullptr);
  EXPECT_EQ(h.freeList, nullptr);
  // InitHashTable rounded 1021 to 1999, and that count outlives the table: the next insertion
  // allocates 1999 buckets and not 11.
  EXPECT_EQ(h.buckets, 1999);
  EXPECT_TRUE(Tables().empty());
  map.SetAt(7, 70);
  EXPECT_EQ(Tables(), std::vector<uint64_t>{1999});
}

TEST_F(MapTest, IterationByBucketNewestFirst) {
  IntMap map;
  // Modulo 11, 0 is in bucket 0, then 1, 12 and 23 in bucket 1, and 2 and 13 in bucket 2. New
  // nodes go to the front of a chain, which gives 0, then 23, 12, 1, then 13, 2.
  for (int k : {1, 12, 2, 23, 13, 0})
    map.SetAt(k, k * 10);
  std::vector<int> order;
  KYRPOSITION pos = map.GetStartPosition();
  // The start is a non-null marker, not an entry; the first GetNextAssoc moves from it to the
  // first entry.
  EXPECT_EQ(pos, KYR_BEFORE_START);
  while (pos) {
    const int* key;
    int* value;
    map.GetNextAssoc(pos, key, value);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(*value, *key * 10);
    order.push_back(*key);
  }
  EXPECT_EQ(order, (std::vector<int>{0, 23, 12, 1, 13, 2}));

  KyrIntArray keys;
  keys.Add(99);
  EXPECT_EQ(map.GetKeys(keys), 6);
  std::vector<int> listed(keys.GetData(), keys.GetData() + keys.GetSize());
  EXPECT_EQ(listed, order);

  KYRPOSITION stale = map.GetStartPosition();
  map.RemoveAll();
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  // Both pointers start out non-null, so the nulls expected below can only come from GetNextAssoc.
  const int* key = &order[0];
  int* value = &order[1];
  map.GetNextAssoc(stale, key, value);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(stale, KYR_BEFORE_START) << "the position stays";
}

// The visiting form of RemoveAll: every entry once, in the order of iteration, each still
// alive when it is handed over; afterwards the map is empty and every value destroyed.
TEST_F(MapTest, RemoveAllHandsEachEntryOverJustBeforeItIsDestroyed) {
  KyrMap<int, CountedValue> map;
  for (int k : {1, 12, 2, 23, 13, 0}) {
    const int* key = nullptr;
    CountedValue* value = nullptr;
    map.FindOrAdd(k, key, value);
    value->v = k * 10;
  }
  std::vector<int> visited;
  map.RemoveAll([&](const int& key, CountedValue& value) {
    EXPECT_EQ(value.v, key * 10);
    // The values destroyed so far equal the visits already finished: at the third visit two are
    // gone and the one handed over is not.
    EXPECT_EQ(CountedValue::destroyed, static_cast<int>(visited.size())) << "destroyed after its visit";
    visited.push_back(key);
  });
  EXPECT_EQ(visited, (std::vector<int>{0, 23, 12, 1, 13, 2}));
  EXPECT_EQ(CountedValue::destroyed, 6);
  EXPECT_TRUE(map.IsEmpty());
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  map.RemoveAll([&](const int&, CountedValue&) { ADD_FAILURE() << "an empty map visits nothing"; });
}

TEST_F(MapTest, FindOrAddHandsOutTheEntry) {
  KyrMap<int, CountedValue> map;
  const int* key = nullptr;
  CountedValue* value = nullptr;
  CountedValue* answer = map.FindOrAdd(4, key, value);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer, value);
  EXPECT_EQ(*key, 4);
  EXPECT_EQ(value->v, 0);
  EXPECT_EQ(CountedValue::constructed, 1);
  value->v = 9;
  EXPECT_EQ(map[4].v, 9);
  EXPECT_EQ(map.GetCount(), 1);
  // copy is still in scope at the last check, so the single destruction counted after RemoveKey is
  // that of the entry's value.
  CountedValue copy;
  EXPECT_TRUE(map.Lookup(4, copy));
  EXPECT_EQ(copy.v, 9);
  map.RemoveKey(4);
  EXPECT_EQ(CountedValue::destroyed, 1) << "the entry's value destroyed";
}

// Keys and values are handed out by address, so they sit at their natural alignment. A
// byte-packed node would put an 8-byte key at offset 12: every address handed out would
// be a misaligned access (undefined behaviour). Checked over three blocks of nodes.
template <class KEY, class ARG_KEY, class VALUE, class MAKE_KEY> void ExpectAlignedEntries(MAKE_KEY makeKey) {
  KyrMapEx<KEY, ARG_KEY, VALUE, VALUE> map;
  for (int i = 0; i < 25; ++i) {
    SCOPED_TRACE(i);
    const KEY* key = nullptr;
    VALUE* value = nullptr;
    const auto k = makeKey(i);
    map.FindOrAdd(k, key, value);
    ASSERT_NE(key, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(key) % alignof(KEY), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(value) % alignof(VALUE), 0u);
  }
}

TEST_F(MapTest, NodesKeepNaturalAlignmentAgainstMisalignedAccess) {
  // Multiples of 714025 all hash to 150889, so the 25 keys share one bucket whatever the table
  // size, and the addresses are checked in a long chain and across growths.
  ExpectAlignedEntries<LONGLONG, LONGLONG, double>([](int i) { return static_cast<LONGLONG>(i) * 714025; });
  // The map the host's object interface takes: object pointers to integers.
  ExpectAlignedEntries<IKyObject*, IKyObject*, int>(
      [](int i) { return reinterpret_cast<IKyObject*>(static_cast<uintptr_t>(0x10000 + 64 * i)); });
  // Text keys, whose nodes also keep the full hash.
  ExpectAlignedEntries<KyrStringW, const WCHAR*, double>([](int i) {
    // Keeps the texts alive after the lambda returns. A later push_back may move the strings, so a
    // returned pointer is good only until the next call, which is enough because FindOrAdd uses it
    // before then.
    static std::vector<std::u16string> texts;
    texts.push_back(u"key " + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    return texts.back().c_str();
  });
}

TEST_F(MapTest, TextAndPointerKeys) {
  KyrMap<KyrStringW, int> byName;
  static_assert(std::is_same_v<decltype(byName), KyrMapEx<KyrStringW, const WCHAR*, int, int>>);
  byName.SetAt(u"труба", 1);
  byName.SetAt(u"flange", 2);
  byName[u"труба"] += 10;
  EXPECT_EQ(byName.GetCount(), 2);
  EXPECT_EQ(*byName.Lookup(u"труба"), 11);
  const KyrStringW name(u"flange");
  EXPECT_TRUE(byName.Contains(name));
  EXPECT_FALSE(byName.Contains(u"Flange"));
  EXPECT_TRUE(byName.RemoveKey(u"flange"));

  // Host objects to indexes, as the host's interfaces pass them.
  int objects[3];
  KyrMapEx<void*, void*, int, int> byObject;
  for (int i = 0; i < 3; ++i)
    byObject.SetAt(&objects[i], i);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(*byObject.Lookup(&objects[i]), i);

  KyrMap<kyrWorkID, int> byId;
  kyrWorkID a, b;
  a.id.Data1 = 5;
  b.id.Data1 = 5;
  b.subId = 77;
  byId.SetAt(a, 1);
  byId.SetAt(b, 2);
  EXPECT_EQ(byId.GetCount(), 1) << "ids compare by their 16 bytes";
  EXPECT_EQ(*byId.Lookup(a), 2);
}

TEST(KyrMapHash, KeyHashes) {
  // A LONGLONG key is hashed as (key * 4096 + 150889) % 714025: 0 gives 150889 and 1 gives 154985.
  EXPECT_EQ(KyrHashKey<LONGLONG>(0), 150889u);
  EXPECT_EQ(KyrHashKey<LONGLONG>(1), (4096u + 150889u) % 714025u);
  // Adding three times the modulus to the key adds a multiple of it to the dividend, so the
  // remainder is the same as long as the product does not wrap; 2^40 * 4096 is 2^52 and fits.
  for (LONGLONG k : {LONGLONG(0), LONGLONG(17), LONGLONG(123456789), LONGLONG(1) << 40})
    EXPECT_EQ(KyrHashKey<LONGLONG>(k), KyrHashKey<LONGLONG>(k + 714025 * 3)) << k;
  // Negative dividends give negative remainders, taken as 32 bits.
  const LONGLONG negative = -1000;
  // -4096000 + 150889 is -3945111, whose remainder is -374986; as an unsigned 32-bit number that
  // is 4294592310, with the top bit set.
  const LONGLONG mixed = negative * 4096 + 150889;
  EXPECT_EQ(KyrHashKey<LONGLONG>(negative), static_cast<UINT>(mixed % 714025));
  EXPECT_GT(KyrHashKey<LONGLONG>(negative), 0x7FFFFFFFu);
  // The product wraps.
  const LONGLONG huge = LONGLONG(1) << 62;
  EXPECT_EQ(KyrHashKey<LONGLONG>(huge), 150889u) << "2^62 * 4096 wraps to 0";
  void* pointer = reinterpret_cast<void*>(uintptr_t(0x10000));
  EXPECT_EQ(KyrHashKey<void*>(pointer), KyrHashKey<LONGLONG>(0x10000));
  EXPECT_EQ(KyrHashKey<int>(-1), 0xFFFFFFFFu);
  EXPECT_EQ(KyrHashKey<UINT>(1234567u), 1234567u);
  kyrWorkID id;
  // The four words are combined by exclusive or, which gives 0x77772226 here; subId is set to show
  // that it does not take part.
  const UINT words[4] = {0x11111111u, 0x22220000u, 0x00003333u, 0x44440004u};
  std::memcpy(&id.id, words, 16);
  id.subId = 12345;
  EXPECT_EQ(KyrHashKey<const kyrWorkID&>(id), 0x11111111u ^ 0x22220000u ^ 0x00003333u ^ 0x44440004u);
  // Each character is taken in as hash * 33 + character, starting from 0, so "ab" gives 3201 + 98
  // = 3299.
  EXPECT_EQ(KyrHashKey<const WCHAR*>(u"ab"), (97u * 33u) + 98u);
}

// A set whose values are counted, made as the set form makes its own.
class CountingSet : public KyrMapEx<int, int, CountedValue, const CountedValue&> {
public:
  // Set while the map is still empty, before a node could be given a value; with the flag on,
  // entries come and go without a CountedValue being constructed or destroyed.
  CountingSet() : KyrMapEx(10) { m_bValuesNotOwned = 1; }
};

TEST_F(MapTest, SetFormOwnsNoValues) {
  KyrHashsetEx<int> set;
  EXPECT_EQ(HeaderOf(set).valuesNotOwned, 1);
  EXPECT_TRUE(set.AddKey(2));
  EXPECT_FALSE(set.AddKey(2));
  KyrHashsetEx<int> from;
  for (int k : {1, 2, 3})
    from.AddKey(k);
  // 2 is in both sets, so copying adds two keys and the count is 3, not 4.
  set.CopyFrom(from);
  EXPECT_EQ(set.GetCount(), 3);
  for (int k : {1, 2, 3})
    EXPECT_TRUE(set.Contains(k));
  KyrHashsetEx<int> copy(from);
  EXPECT_EQ(copy.GetCount(), 3);
  EXPECT_EQ(HeaderOf(copy).valuesNotOwned, 1);

  {
    CountingSet counting;
    // 30 keys take up three blocks of 10. One is removed singly and the rest go with the
    // destructor, so both ways of freeing a node are covered.
    for (int k = 0; k < 30; ++k)
      counting.AddKey(k);
    counting.RemoveKey(3);
    EXPECT_EQ(counting.GetCount(), 29);
  }
  EXPECT_EQ(CountedValue::constructed, 0) << "never made";
  EXPECT_EQ(CountedValue::destroyed, 0) << "never destroyed";
}

// ---- Out of memory ----

TEST_F(MapTest, TableFailureAtTheFirstInsertion) {
  IntMap map;
  // Only fixes the bucket count at 1999; without allocNow no table is requested, so the request
  // that fails is the one inside SetAt.
  map.InitHashTable(1021, false);
  kycore::MemFailFromRequest(1);
  EXPECT_THROW(map.SetAt(1, 1), HRESULT);
  kycore::MemFailFromRequest(0);
  EXPECT_EQ(HeaderOf(map).buckets, 1999);
  EXPECT_EQ(HeaderOf(map).table, nullptr);
  EXPECT_EQ(map.GetCount(), 0);
  const auto got = monitor::Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, u"E_CHECK_OUT_OF_MEMORY");
  EXPECT_EQ(got[0].path, kMapHeader);
  EXPECT_EQ(got[0].record.colour, 190u);
  map.SetAt(1, 1);
  EXPECT_EQ(map.GetCount(), 1);
  EXPECT_EQ(Tables(), std::vector<uint64_t>{1999});
}

// Growing must not strand the entries: the map keeps them when the new table cannot be had.
TEST_F(MapTest, RehashFailureKeepsTheEntries) {
  KyrMap<int, KyrStringW> map;
  // Six nodes in bucket 0 of 11 are as many as insertions make without growth, so the next key
  // there needs the table of 199. The values run from v0 to v5.
  for (int k = 0; k <= 55; k += 11)
    map.SetAt(k, KyrStringW(u"v") + static_cast<WCHAR>(u'0' + k % 10));
  kycore::MemFailFromRequest(1);
  try {
    map.SetAt(66, u"new");
    FAIL() << "no throw";
  } catch (HRESULT hr) {
    EXPECT_EQ(hr, E_OUTOFMEMORY);
  }
  kycore::MemFailFromRequest(0);
  EXPECT_EQ(map.GetCount(), 6);
  EXPECT_EQ(HeaderOf(map).buckets, 11);
  EXPECT_NE(HeaderOf(map).table, nullptr);
  EXPECT_FALSE(map.Contains(66));
  int seen = 0;
  for (KYRPOSITION pos = map.GetStartPosition(); pos;) {
    const int* key;
    KyrStringW* value;
    map.GetNextAssoc(pos, key, value);
    ++seen;
  }
  EXPECT_EQ(seen, 6);
  EXPECT_EQ(*map.Lookup(55), u"v5");
  map.SetAt(66, u"new");
  EXPECT_EQ(HeaderOf(map).buckets, 199);
  EXPECT_EQ(map.GetCount(), 7);
}

} // namespace

namespace {

TEST_F(MapTest, SwapExchangesContentsWithoutAllocating) {
  IntMap a;
  IntMap b;
  for (int k = 0; k < 30; ++k)
    a[k] = k * 10;
  b[7] = 70;
  const uint64_t before = kycore::MemRequestCount();
  a.Swap(b);
  EXPECT_EQ(kycore::MemRequestCount(), before) << "no request for a swap";
  EXPECT_EQ(a.GetCount(), 1);
  EXPECT_EQ(b.GetCount(), 30);
  int value = 0;
  EXPECT_TRUE(a.Lookup(7, value));
  EXPECT_EQ(value, 70);
  EXPECT_FALSE(a.Lookup(8, value));
  EXPECT_TRUE(b.Lookup(29, value));
  EXPECT_EQ(value, 290);
  // The 30 entries fill three blocks of 10 exactly, so this one needs a new block.
  b[30] = 300; // the swapped map still grows from its own blocks
  EXPECT_EQ(b.GetCount(), 31);
}

// The walk with look-ahead visits the entries GetNextAssoc hands out, in the same order: over
// chains of several nodes (keys that share buckets), after removals, and not at all in an empty map.
TEST_F(MapTest, ForEachAheadFollowsTheIterationOrder) {
  auto iterated = [](const IntMap& map) {
    std::vector<std::pair<int, int>> out;
    KYRPOSITION pos = map.GetStartPosition();
    while (pos) {
      const int* key;
      int* value;
      map.GetNextAssoc(pos, key, value);
      out.emplace_back(*key, *value);
    }
    return out;
  };
  auto walked = [](const IntMap& map) {
    std::vector<std::pair<int, int>> out;
    map.ForEachAhead([&out](int key, int value) { out.emplace_back(key, value); });
    return out;
  };
  IntMap map;
  EXPECT_TRUE(walked(map).empty());
  // 11 buckets at first: keys 11 apart share a bucket, and 400 keys spread over many buckets.
  for (int i = 0; i < 5; ++i)
    map.SetAt(3 + 11 * i, i);
  // 3, 14, 25, 36 and 47 all lie in bucket 3: one chain of five, too short to grow the table.
  EXPECT_EQ(walked(map), iterated(map));
  EXPECT_EQ(walked(map).size(), 5u);
  for (int i = 0; i < 400; ++i)
    map.SetAt(1000 + 7 * i, -i);
  // Takes out every third key, 134 of the 400; with the first five keys 271 entries remain.
  for (int i = 0; i < 400; i += 3)
    map.RemoveKey(1000 + 7 * i);
  const auto all = walked(map);
  EXPECT_EQ(all, iterated(map));
  EXPECT_EQ(static_cast<int>(all.size()), map.GetCount());
  map.RemoveAll();
  EXPECT_TRUE(walked(map).empty());
}

} // namespace
