// KyrMap and KyrIndexedMap against std::unordered_map over long runs of mixed
// operations, with fixed seeds and with the allocator failing now and then.

#include "MapTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Keys from a small range collide often in 11 buckets, and multiples of the early bucket
// counts make long chains, so the runs pass through several growths.
int PickKey(std::mt19937& rng) {
  // The four kinds are equally likely. The multiples 0, 199 up to 1592 share bucket 0 of 199, and
  // 7, 2006 up to 15999 share bucket 7 of 1999. The last kind reaches down to -100, so negative
  // keys are covered too.
  std::uniform_int_distribution<int> kind(0, 3), small(0, 60), many(0, 5000), step(0, 8);
  switch (kind(rng)) {
  case 0: return small(rng);
  case 1: return 199 * step(rng);
  case 2: return 1999 * step(rng) + 7;
  default: return many(rng) - 100;
  }
}

class MapRandomTest : public testing::TestWithParam<unsigned> {
protected:
  void SetUp() override {
    kycore::MemResetRecords();
    mark_ = kycore::MemRequestCount();
  }
  void TearDown() override {
    kycore::MemFailFromRequest(0);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty());
    EXPECT_TRUE(kycore::MemFlagMismatches().empty());
  }
  uint64_t mark_ = 0;
};

// A failed ASSERT leaves only this function, so the caller has to look at HasFatalFailure()
// itself. The counts are compared first, then every entry the walk hands out is looked up in the
// model.
void ExpectSame(const KyrMap<int, KyrStringW>& map, const std::unordered_map<int, std::u16string>& model, int step) {
  ASSERT_EQ(map.GetCount(), static_cast<int>(model.size())) << "step " << step;
  size_t visited = 0;
  // GetNextAssoc moves pos on and makes it null after the last entry, which ends the loop.
  for (KYRPOSITION pos = map.GetStartPosition(); pos;) {
    const int* key;
    KyrStringW* value;
    map.GetNextAssoc(pos, key, value);
    ASSERT_NE(key, nullptr) << "step " << step;
    const auto it = model.find(*key);
    ASSERT_NE(it, model.end()) << "step " << step << " key " << *key;
    ASSERT_EQ(std::u16string(static_cast<const WCHAR*>(*value)), it->second) << "step " << step;
    ++visited;
  }
  ASSERT_EQ(visited, model.size()) << "each entry once, step " << step;
}

TEST_P(MapRandomTest, KyrMapMatchesUnorderedMap) {
  std::mt19937 rng(GetParam());
  std::uniform_int_distribution<int> op(0, 99);
  KyrMap<int, KyrStringW> map;
  std::unordered_map<int, std::u16string> model;
  int failures = 0;
  int largestTable = 0;
  for (int step = 0; step < 4000; ++step) {
    const int key = PickKey(rng);
    // The remainder of a negative key would be negative, so the text is built from the magnitude:
    // -100 gives 100 % 7 + 1 = 3 letters 'a' + 22, that is vwww.
    const int spread = key < 0 ? -key : key;
    const std::u16string text =
        u"v" + std::u16string(static_cast<size_t>(spread % 7 + 1), static_cast<char16_t>(u'a' + spread % 26));
    // Of 100 draws about 45 insert, 20 look up, 25 remove, 2 clear and 8 list the keys.
    const int kind = op(rng);
    if (kind < 45) {
      // Now and then the allocator fails from a near request on.
      const bool inject = op(rng) < 8;
      // Failing starts at the next request or at the one after it, so different points within an
      // insertion are hit.
      if (inject)
        kycore::MemFailFromRequest(1 + op(rng) % 2);
      try {
        // The map goes first: when it throws, the model line is skipped, and ExpectSame then
        // demands that the failed call changed nothing.
        map.SetAt(key, text.c_str());
        model[key] = text;
      } catch (HRESULT hr) {
        ASSERT_EQ(hr, E_OUTOFMEMORY);
        ++failures;
      }
      kycore::MemFailFromRequest(0);
    } else if (kind < 65) {
      KyrStringW out;
      const bool found = map.Lookup(key, out);
      ASSERT_EQ(found, model.count(key) == 1) << "step " << step;
      if (found) {
        ASSERT_EQ(std::u16string(static_cast<const WCHAR*>(out)), model[key]);
      }
      ASSERT_EQ(map.Contains(key), found);
    } else if (kind < 90) {
      ASSERT_EQ(map.RemoveKey(key), model.erase(key) == 1) << "step " << step;
    } else if (kind < 92) {
      map.RemoveAll();
      model.clear();
    } else {
      KyrIntArray keys;
      ASSERT_EQ(map.GetKeys(keys), static_cast<int>(model.size()));
      std::vector<int> got(keys.GetData(), keys.GetData() + keys.GetSize());
      std::vector<int> want;
      for (const auto& kv : model)
        want.push_back(kv.first);
      // The two tables list their keys in different orders, so both lists are sorted before they
      // are compared.
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      ASSERT_EQ(got, want);
    }
    ExpectSame(map, model, step);
    if (HasFatalFailure())
      return;
    largestTable = std::max(largestTable, HeaderOf(map).buckets);
  }
  EXPECT_GT(failures, 0) << "the run met out-of-memory";
  // 11 buckets grow to 199 and then to 1999, so this bound takes two growths.
  EXPECT_GE(largestTable, 1999) << "the run grew the table more than once";
}

TEST_P(MapRandomTest, KyrIndexedMapMatchesUnorderedMap) {
  std::mt19937 rng(GetParam());
  std::uniform_int_distribution<int> op(0, 99);
  KyrIndexedMap<int, int, KyrStringW, const WCHAR*> map;
  std::unordered_map<int, std::u16string> model;
  std::vector<int> order; // insertion order
  int failures = 0;
  for (int step = 0; step < 3000; ++step) {
    const int key = PickKey(rng);
    const int kind = op(rng);
    if (kind < 70) {
      // The text depends on the key alone: its low four bits pick 'A' to 'P', so 199 gives 7 and
      // 'H', and -1 gives 15 and 'P'.
      const std::u16string text = u"t" + std::u16string(1, static_cast<char16_t>(u'A' + (key & 15)));
      const bool inject = op(rng) < 8;
      if (inject)
        kycore::MemFailFromRequest(1 + op(rng) % 2);
      try {
        map.SetAt(key, text.c_str());
        // Must be asked before model[key] creates the entry. A key set again keeps its old place
        // in the order.
        if (model.count(key) == 0)
          order.push_back(key);
        model[key] = text;
      } catch (HRESULT hr) {
        ASSERT_EQ(hr, E_OUTOFMEMORY);
        ++failures;
      }
      kycore::MemFailFromRequest(0);
    } else if (kind < 97) {
      // Only keys the model has are passed on, since FindOrAdd would insert the others and the two
      // would drift apart.
      if (model.count(key)) {
        const int* k;
        KyrStringW* v;
        map.FindOrAdd(key, k, v);
        ASSERT_EQ(*k, key);
        ASSERT_EQ(std::u16string(static_cast<const WCHAR*>(*v)), model[key]);
      }
    } else {
      map.RemoveAll();
      model.clear();
      order.clear();
    }
    ASSERT_EQ(map.GetCount(), static_cast<int>(model.size())) << "step " << step;
    ASSERT_EQ(map.GetKeyPointers().GetSize(), static_cast<int>(order.size())) << "step " << step;
    ASSERT_EQ(map.GetValuePointers().GetSize(), static_cast<int>(order.size()));
    for (size_t i = 0; i < order.size(); ++i) {
      ASSERT_EQ(*map.GetKeyPointers()[static_cast<LONGLONG>(i)], order[i]) << "step " << step;
      ASSERT_EQ(std::u16string(static_cast<const WCHAR*>(*map.GetValuePointers()[static_cast<LONGLONG>(i)])),
                model[order[i]]);
    }
  }
  EXPECT_GT(failures, 0) << "the run met out-of-memory";
}

// Each seed runs both tests, six runs in all; a fixed seed makes a failing step repeatable.
INSTANTIATE_TEST_SUITE_P(Seeds, MapRandomTest, testing::Values(3u, 11u, 4242u));

} // namespace
