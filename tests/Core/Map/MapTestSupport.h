// Helpers of the map suites: the map's packed header as the host reads it, and the
// bucket tables the allocator holds.
#pragma once

#include <KyrMap.h>
#include <KyrMemTesting.h>

#include <cstring>
#include <string>
#include <vector>

// The fields of a KyrMapEx in their fixed, byte-packed order.
struct MapHeader {
  const void* table;
  int buckets;
  int count;
  const void* freeList;
  const void* blocks;
  int blockSize;
  BYTE warned;
  BYTE valuesNotOwned;
};

template <class M> MapHeader HeaderOf(const M& map) {
  static_assert(sizeof(M) == 38, "pointer, two ints, two pointers, an int and two bytes, no padding");
  const auto* b = reinterpret_cast<const unsigned char*>(&map);
  MapHeader h;
  std::memcpy(&h.table, b + 0, 8);
  std::memcpy(&h.buckets, b + 8, 4);
  std::memcpy(&h.count, b + 12, 4);
  std::memcpy(&h.freeList, b + 16, 8);
  std::memcpy(&h.blocks, b + 24, 8);
  std::memcpy(&h.blockSize, b + 32, 4);
  h.warned = b[36];
  h.valuesNotOwned = b[37];
  return h;
}

// Bucket counts of the live bucket tables (array-flag blocks) taken since mark, oldest first.
inline std::vector<uint64_t> BucketTables(uint64_t mark, const char* path) {
  std::vector<uint64_t> out;
  for (const auto& b : kycore::MemLiveBlocks(mark))
    if (b.arrayFlag && b.path == path)
      out.push_back(b.size / sizeof(void*));
  return out;
}

// Counts what the map does to its values.
struct CountedValue {
  static inline int constructed = 0;
  static inline int destroyed = 0;
  static void Reset() { constructed = destroyed = 0; }
  int v = 0;
  CountedValue() { ++constructed; }
  CountedValue(const CountedValue& o) : v(o.v) { ++constructed; }
  CountedValue& operator=(const CountedValue& o) = default;
  ~CountedValue() { ++destroyed; }
};
