// The stable sort of the specification's lists, shared by the record administration and the
// sort keys.
#pragma once

#include <algorithm>
#include <bit>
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

// Sorts the items stably by an unsigned 64-bit key (key(item)), a digit at a time from the lowest,
// linear in the items, where a sort by comparisons of 100 000 items costs more than reading them.
// Only the bits from the lowest to the highest in which the keys differ are sorted by (the keys
// agree in the others), in as few passes of at most 11 bits as cover them: each pass reads and
// moves every item, and its counts stay in the nearest cache. buffer is room of any size for
// the passes.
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
  if (differ == 0)
    return;
  constexpr int kMostBits = 11;
  const int low = std::countr_zero(differ);
  const int bits = 64 - std::countl_zero(differ) - low;
  const int passes = (bits + kMostBits - 1) / kMostBits;
  const int width = (bits + passes - 1) / passes;
  const uint64_t mask = (uint64_t{1} << width) - 1;
  buffer.resize(n);
  size_t starts[(size_t{1} << kMostBits) + 1];
  for (int pass = 0; pass < passes; ++pass) {
    const int shift = low + pass * width;
    std::fill(starts, starts + mask + 2, size_t{0});
    for (const ITEM& item : items)
      ++starts[((key(item) >> shift) & mask) + 1];
    for (size_t d = 1; d <= mask + 1; ++d)
      starts[d] += starts[d - 1];
    for (const ITEM& item : items)
      buffer[starts[(key(item) >> shift) & mask]++] = item;
    items.swap(buffer);
  }
}
