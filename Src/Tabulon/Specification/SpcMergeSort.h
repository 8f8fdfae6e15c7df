// The stable sort of the specification's lists, shared by the record administration and the
// sort keys.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

// Sorts the items stably: an item moves before an earlier one only when after(earlier, item).
// Bottom-up merging: it stays inside the items whatever after answers.
template <class ITEM, class AFTER> void SpcMergeSort(std::vector<ITEM>& items, AFTER after) {
  const size_t n = items.size();
  if (n < 2)
    return;
  std::vector<ITEM> buffer(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t left = 0; left < n; left += 2 * width) {
      const size_t middle = std::min(left + width, n);
      const size_t right = std::min(left + 2 * width, n);
      size_t i = left;
      size_t j = middle;
      size_t k = left;
      while (i < middle && j < right)
        buffer[k++] = after(items[i], items[j]) ? items[j++] : items[i++];
      while (i < middle)
        buffer[k++] = items[i++];
      while (j < right)
        buffer[k++] = items[j++];
    }
    items.swap(buffer);
  }
}

// Sorts the items stably by an unsigned 64-bit key (key(item)), a byte at a time from the lowest,
// leaving out the bytes in which all keys agree: linear in the items, where a sort by comparisons
// of 100 000 items costs more than reading them. buffer is room of any size for the passes.
template <class ITEM, class KEY> void SpcRadixSort(std::vector<ITEM>& items, std::vector<ITEM>& buffer, KEY key) {
  const size_t n = items.size();
  if (n < 64) {
    std::stable_sort(items.begin(), items.end(), [&key](const ITEM& a, const ITEM& b) { return key(a) < key(b); });
    return;
  }
  const uint64_t first = key(items[0]);
  uint64_t differ = 0;
  for (const ITEM& item : items)
    differ |= key(item) ^ first;
  buffer.resize(n);
  size_t starts[257];
  for (int shift = 0; shift < 64; shift += 8) {
    if (((differ >> shift) & 0xFF) == 0)
      continue;
    std::fill(std::begin(starts), std::end(starts), size_t{0});
    for (const ITEM& item : items)
      ++starts[((key(item) >> shift) & 0xFF) + 1];
    for (size_t d = 1; d < 257; ++d)
      starts[d] += starts[d - 1];
    for (const ITEM& item : items)
      buffer[starts[(key(item) >> shift) & 0xFF]++] = item;
    items.swap(buffer);
  }
}
