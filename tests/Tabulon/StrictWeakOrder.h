// Checks that a three-way comparator is a strict weak order, which every sort relies on:
// over every pair and triple of the items it must be irreflexive, antisymmetric, transitive
// and equivalence transitive; then a sort whose comparator checks each pair it is given
// must leave the items ordered.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

template <class T> void ExpectStrictWeakOrder(const std::vector<T>& items,
                                              const std::function<int(const T&, const T&)>& compare,
                                              const std::function<std::string(const T&)>& describe) {
  const auto sign = [&](const T& a, const T& b) {
    const int v = compare(a, b);
    return (v > 0) - (v < 0);
  };
  const size_t n = items.size();
  std::vector<int> m(n * n);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      m[i * n + j] = sign(items[i], items[j]);
  int failures = 0;
  for (size_t i = 0; i < n && failures < 5; ++i) {
    if (m[i * n + i] != 0) {
      ADD_FAILURE() << "not irreflexive: " << describe(items[i]);
      ++failures;
    }
    for (size_t j = 0; j < n && failures < 5; ++j) {
      if (m[i * n + j] != -m[j * n + i]) {
        ADD_FAILURE() << "not antisymmetric: " << describe(items[i]) << " | " << describe(items[j]);
        ++failures;
      }
      for (size_t k = 0; k < n && failures < 5; ++k) {
        const int ij = m[i * n + j];
        const int jk = m[j * n + k];
        const int ik = m[i * n + k];
        if ((ij < 0 && jk < 0 && ik >= 0) || (ij == 0 && jk == 0 && ik != 0)) {
          ADD_FAILURE() << "not transitive: " << describe(items[i]) << " | " << describe(items[j]) << " | "
                        << describe(items[k]);
          ++failures;
        }
      }
    }
  }

  std::vector<T> sorted = items;
  int checked = 0;
  std::sort(sorted.begin(), sorted.end(), [&](const T& a, const T& b) {
    const int ab = sign(a, b);
    EXPECT_EQ(ab, -sign(b, a)) << describe(a) << " | " << describe(b);
    ++checked;
    return ab < 0;
  });
  EXPECT_GT(checked, 0);
  for (size_t i = 0; i + 1 < sorted.size(); ++i)
    EXPECT_LE(sign(sorted[i], sorted[i + 1]), 0) << describe(sorted[i]) << " | " << describe(sorted[i + 1]);
}
