// The stable sort of the specification's lists, shared by the record administration and the
// sort keys.
#pragma once

#include <algorithm>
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
