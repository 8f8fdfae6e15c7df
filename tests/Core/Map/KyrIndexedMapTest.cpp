// KyrIndexedMap: insertion order through the pointer arrays and positions, growth by
// doubling, the liveness record of positions, and failures.

#include "MapTestSupport.h"
#include "MonitorWindow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr const char* kHeader = "Core/Include/kyrtempl.h";

using IdMap = KyrIndexedMap<kyrWorkID, const kyrWorkID&, kyrWorkID, const kyrWorkID&>;
using IntIndexedMap = KyrIndexedMap<int, int, int, int>;

// Reaches the nodes, which the map keeps to itself.
template <class M> class Inspect : public M {
public:
  using M::M;
  int BucketCount() const { return this->m_nHashTableSize; }
  // Scans every chain instead of hashing, so the answer does not depend on which bucket holds the
  // key. An absent key gives -2 because -1 is taken: nodes of a map without pointer arrays carry
  // it.
  int IndexOf(int key) const {
    for (int b = 0; this->m_pHashTable && b < this->m_nHashTableSize; ++b)
      for (auto* a = this->m_pHashTable[b]; a; a = a->pNext)
        if (a->key == key)
          return a->nIndex;
    return -2;
  }
  const KyrIndexedMapToken* Token() const { return this->m_pToken; }
};

// Varies two of the four 32-bit words of the GUID, the first and, through its top byte, the third:
// Id(1) puts 1 in the one and 0x01000000 in the other.
kyrWorkID Id(UINT n) {
  kyrWorkID id;
  id.id.Data1 = n;
  id.id.Data4[3] = static_cast<BYTE>(n);
  return id;
}

class IndexedMapTest : public testing::Test {
protected:
  void SetUp() override {
    monitor::Start();
    kycore::MemResetRecords();
    // Taken after the reset, so TearDown looks only at blocks requested from here on.
    mark_ = kycore::MemRequestCount();
    monitor::Take();
  }
  void TearDown() override {
    // Comes first because an assertion that fails mid-test can leave the injected failure on.
    kycore::MemFailFromRequest(0);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty()) << "blocks left behind";
    EXPECT_TRUE(kycore::MemFlagMismatches().empty());
  }
  uint64_t mark_ = 0;
};

TEST_F(IndexedMapTest, EntriesInInsertionOrder) {
  Inspect<IntIndexedMap> map;
  const int keys[] = {40, 7, 18, 29, 3};
  for (int i = 0; i < 5; ++i)
    map.SetAt(keys[i], keys[i] * 2);
  map.SetAt(7, 70); // present: no new entry
  ASSERT_EQ(map.GetCount(), 5);
  const auto& keyPointers = map.GetKeyPointers();
  const auto& valuePointers = map.GetValuePointers();
  ASSERT_EQ(keyPointers.GetSize(), 5);
  ASSERT_EQ(valuePointers.GetSize(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(map.IndexOf(keys[i]), i) << "the n-th inserted entry has index n - 1";
    EXPECT_EQ(*keyPointers[i], keys[i]);
    EXPECT_EQ(*valuePointers[i], keys[i] == 7 ? 70 : keys[i] * 2);
  }

  std::vector<int> walked;
  for (KyrIndexedMapPos pos = map.GetStartPosition(); pos.IsBefore(map.GetCount()); pos.Next()) {
    const int* key = map.GetKeyAt(pos);
    ASSERT_NE(key, nullptr);
    walked.push_back(*key);
  }
  EXPECT_EQ(walked, (std::vector<int>{40, 7, 18, 29, 3}));
  KyrIntArray listed;
  EXPECT_EQ(map.GetKeys(listed), 5);
  EXPECT_EQ(std::vector<int>(listed.GetData(), listed.GetData() + 5), walked);

  KyrIndexedMapPos past = map.GetStartPosition();
  // The index is set by hand to one past the last entry, 5 where 0 to 4 exist, and then to -1;
  // both must answer null.
  past.m_nIndex = 5;
  EXPECT_EQ(map.GetKeyAt(past), nullptr);
  past.m_nIndex = -1;
  EXPECT_EQ(map.GetKeyAt(past), nullptr);

  map.RemoveAll();
  EXPECT_EQ(map.GetKeyPointers().GetSize(), 0);
  EXPECT_EQ(map.GetValuePointers().GetSize(), 0);
  EXPECT_EQ(map.GetCount(), 0);
  EXPECT_EQ(map.IndexOf(40), -2);
  map.SetAt(1, 1);
  EXPECT_EQ(map.IndexOf(1), 0) << "indexes start again";
}

TEST_F(IndexedMapTest, NotIndexedMapsListNothing) {
  Inspect<IntIndexedMap> map(10, false);
  map.SetAt(1, 10);
  map.SetAt(2, 20);
  EXPECT_EQ(map.IndexOf(1), -1);
  EXPECT_EQ(map.GetKeyPointers().GetSize(), 0);
  // Without the pointer arrays there is nothing to walk, so the start position holds no token and
  // GetKeyAt answers null. The entries are still reachable by key, as map[2] shows.
  KyrIndexedMapPos pos = map.GetStartPosition();
  EXPECT_EQ(pos.m_nVisited, -1);
  EXPECT_EQ(pos.m_nIndex, -1);
  EXPECT_EQ(pos.m_nDirection, 0);
  EXPECT_EQ(pos.m_pToken, nullptr);
  EXPECT_EQ(map.GetKeyAt(pos), nullptr);
  KyrIntArray keys;
  EXPECT_EQ(map.GetKeys(keys), 2) << "the count, though no key is handed out";
  EXPECT_EQ(keys.GetSize(), 0);
  EXPECT_EQ(map[2], 20);
}

TEST_F(IndexedMapTest, WorkIdsToWorkIds) {
  IdMap map;
  map.SetAt(Id(1), Id(100));
  map.SetAt(Id(2), Id(200));
  kyrWorkID again = Id(1);
  again.subId = 42; // compared by the 16 bytes
  // Finds the entry of Id(1) although subId differs, so only the value changes: its Data1 stays
  // 100 and its subId becomes 7.
  map[again].subId = 7;
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map[Id(1)].id.Data1, 100u);
  EXPECT_EQ(map[Id(1)].subId, 7);
  const kyrWorkID* key;
  kyrWorkID* value;
  map.FindOrAdd(Id(3), key, value);
  EXPECT_EQ(value->subId, -1) << "a new value is the null id";
  EXPECT_EQ(map.GetCount(), 3);
}

TEST_F(IndexedMapTest, IntegersToStringArrays) {
  KyrIndexedMap<int, int, KyrArray<KyrStringW>, const KyrArray<KyrStringW>&> map;
  // operator[] creates an empty array for an absent key, so Add needs no insertion beforehand. Key
  // 1 is the second one created and so stands at index 1.
  map[5].Add(u"ГОСТ 8732");
  map[5].Add(u"DIN 2448");
  map[1].Add(u"ISO 1127");
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map[5].GetSize(), 2);
  EXPECT_EQ(map[5][1], u"DIN 2448");
  EXPECT_EQ(*map.GetKeyPointers()[1], 1);
}

// Integer keys are their own hash, so six keys per bucket force each growth.
TEST_F(IndexedMapTest, GrowthByDoubling) {
  Inspect<IntIndexedMap> map(10, false);
  map.SetAt(0, 0);
  std::vector<int> seen{map.BucketCount()};
  while (seen.back() < 1000003) {
    const int buckets = map.BucketCount();
    // Multiples of the bucket count land in bucket 0 behind the key 0 put in earlier: 0, 11, 22
    // and so on for 11 buckets. The loop stops at the insertion that grows the table.
    for (int i = 1; i <= 6 && map.BucketCount() == buckets; ++i)
      map.SetAt(buckets * i, i);
    ASSERT_NE(map.BucketCount(), buckets);
    seen.push_back(map.BucketCount());
  }
  EXPECT_EQ(seen, (std::vector<int>{11, 29, 59, 199, 397, 797, 1999, 3989, 7993, 19997, 39989, 79999, 199999, 399989,
                                    799999, 1000003}));
  EXPECT_EQ(BucketTables(mark_, kHeader), std::vector<uint64_t>{1000003}) << "one table, from the array form";
  EXPECT_TRUE(monitor::Take().empty());
  // At the largest size the chains can only lengthen. Buckets 0 and 1 each get a long one, yet one
  // message is expected for both.
  for (int i = 1; i <= 6; ++i)
    map.SetAt(1000003 * i, i);
  for (int i = 1; i <= 6; ++i)
    map.SetAt(1 + 1000003 * i, i);
  const auto got = monitor::Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, u"Increase the size of a hash table or optimize an KyrHashKey function");
  EXPECT_EQ(got[0].record.flags, 0x8040100u);
  EXPECT_EQ(got[0].record.colour, 190u);
  EXPECT_EQ(got[0].path, kHeader);
}

TEST_F(IndexedMapTest, InitHashTableRoundsLikeTheOtherMap) {
  Inspect<IntIndexedMap> map;
  map.InitHashTable(12);
  EXPECT_EQ(map.BucketCount(), 19);
  EXPECT_EQ(BucketTables(mark_, kHeader), std::vector<uint64_t>{19});
  map.SetAt(1, 1);
  map.InitHashTable(1021);
  EXPECT_EQ(map.BucketCount(), 19) << "entries: left alone";
  Inspect<IntIndexedMap> zero(0); // a block size below 1 is made usable
  for (int i = 0; i < 30; ++i)
    zero.SetAt(i, i);
  EXPECT_EQ(zero.GetCount(), 30);
}

TEST_F(IndexedMapTest, PositionsKeepTheLivenessRecord) {
  // Both are declared outside the block so that they outlive the map whose record they come to
  // hold.
  KyrIndexedMapPos outlives;
  KyrIndexedMapPos copyOfOther;
  {
    Inspect<IntIndexedMap> map;
    map.SetAt(1, 1);
    const KyrIndexedMapToken* token = map.Token();
    EXPECT_EQ(token->holders, 0);
    EXPECT_EQ(token->alive, 1);
    {
      KyrIndexedMapPos a = map.GetStartPosition();
      EXPECT_EQ(token->holders, 1);
      KyrIndexedMapPos b(a);
      EXPECT_EQ(token->holders, 2);
      KyrIndexedMapPos c;
      c = b;
      EXPECT_EQ(token->holders, 3);
      const KyrIndexedMapPos& same = c;
      // Self-assignment has to give back as many holds as it takes, so the count stays at 3.
      c = same;
      EXPECT_EQ(token->holders, 3);
      // A fourth holder; when a, b and c leave the block, this one remains and the count drops to
      // 1.
      outlives = a;
      EXPECT_EQ(token->holders, 4);
    }
    EXPECT_EQ(token->holders, 1);
    Inspect<IntIndexedMap> other;
    copyOfOther = other.GetStartPosition();
    copyOfOther = outlives; // gives the other map's record back, takes this one
    EXPECT_EQ(token->holders, 2);
    EXPECT_EQ(other.Token()->holders, 0);
  }
  // The map is gone; its record lives on in the positions and goes with the last of them.
  EXPECT_EQ(outlives.m_pToken->alive, 0);
  EXPECT_EQ(outlives.m_pToken->holders, 2);
  // An empty position has no record, so assigning it only gives the old one back.
  copyOfOther = KyrIndexedMapPos();
  EXPECT_EQ(outlives.m_pToken->holders, 1);
}

TEST_F(IndexedMapTest, OutOfMemoryLeavesTheMapConsistent) {
  Inspect<IntIndexedMap> map;
  // 0, 11, 22, 33 and 44 all fall in bucket 0 of 11, so the keys 55 to 99 below lengthen that
  // chain and make the table grow while requests fail.
  for (int i = 0; i < 5; ++i)
    map.SetAt(i * 11, i);
  // Failing from each request on, in turn, until an insertion gets through.
  for (uint64_t n = 1; n < 10; ++n) {
    const int before = map.GetCount();
    kycore::MemFailFromRequest(n);
    bool threw = false;
    try {
      for (int k = 55; k <= 99; k += 11)
        map.SetAt(k, k);
    } catch (HRESULT hr) {
      EXPECT_EQ(hr, E_OUTOFMEMORY);
      threw = true;
    }
    // Off before the checks, since map[...] below takes the path that can insert.
    kycore::MemFailFromRequest(0);
    // Keys inserted earlier in a round stay, so a later round overwrites them and gets further.
    // Whichever request failed, each array must hold one pointer per entry, with no entry unlisted
    // and none listed twice.
    EXPECT_GE(map.GetCount(), before);
    EXPECT_EQ(map.GetKeyPointers().GetSize(), map.GetCount());
    EXPECT_EQ(map.GetValuePointers().GetSize(), map.GetCount());
    for (int i = 0; i < map.GetCount(); ++i) {
      EXPECT_EQ(map.IndexOf(*map.GetKeyPointers()[i]), i);
      EXPECT_EQ(*map.GetValuePointers()[i], map[*map.GetKeyPointers()[i]]);
    }
    if (!threw)
      break;
  }
  EXPECT_EQ(map.GetCount(), 10);
}

} // namespace
