// Helpers of the array suites: the four fields as the host reads them, and element
// types that count what the containers do to them.
#pragma once

#include <kyrtempl.h>

#include <cstring>
#include <vector>

// The fields in their fixed order: block, size, capacity, grow-by.
struct ArrayFields {
  const void* data;
  int size;
  int capacity;
  int growBy;
};

template <class A> ArrayFields FieldsOf(const A& array) {
  static_assert(sizeof(A) == 24, "a block pointer and three 32-bit fields");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&array);
  ArrayFields f;
  std::memcpy(&f.data, bytes, sizeof(f.data));
  std::memcpy(&f.size, bytes + 8, 4);
  std::memcpy(&f.capacity, bytes + 12, 4);
  std::memcpy(&f.growBy, bytes + 16, 4);
  return f;
}

// Counts constructions, copies, assignments and destructions; keeps a string so that a
// lost or doubled element shows as a leak or a double release under the sanitizers.
struct Counted {
  static inline int constructed = 0;
  static inline int destroyed = 0;
  static inline int assigned = 0;
  static void Reset() { constructed = destroyed = assigned = 0; }
  static int Live() { return constructed - destroyed; }

  int value;      // left alone by the constructor: zero from the construction fill
  int marker = 5; // set by the constructor
  KyrStringW text;

  Counted() { ++constructed; }
  explicit Counted(int v) : value(v), text(KyrStringW(u"#") + static_cast<WCHAR>(u'0' + v % 10)) { ++constructed; }
  Counted(const Counted& o) : value(o.value), marker(o.marker), text(o.text) { ++constructed; }
  Counted& operator=(const Counted& o) {
    value = o.value;
    marker = o.marker;
    text = o.text;
    ++assigned;
    return *this;
  }
  ~Counted() { ++destroyed; }
  bool operator==(const Counted& o) const { return value == o.value; }
  bool operator<(const Counted& o) const { return value < o.value; }
  bool operator>(const Counted& o) const { return value > o.value; }
};

template <class A> std::vector<int> Values(const A& array) {
  std::vector<int> out;
  for (int i = 0; i < array.GetSize(); ++i)
    out.push_back(static_cast<int>(array.GetData()[i]));
  return out;
}
inline std::vector<int> Values(const KyrArray<Counted>& array) {
  std::vector<int> out;
  for (int i = 0; i < array.GetSize(); ++i)
    out.push_back(array.GetData()[i].value);
  return out;
}
