// KyrArray against std::vector over long runs of mixed operations, with fixed seeds.

#include "ArrayTestSupport.h"

#include <KyrMemTesting.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The model of each operation, with the array's own rules for bad arguments.
class Model {
public:
  // New places are filled with 0, the value that a default Counted gets from the construction
  // fill.
  std::vector<int> v;

  void SetSize(LONGLONG n) {
    if (n < 0 || n > 0xFFFFFFFFll)
      return;
    v.resize(static_cast<size_t>(n), 0);
  }
  // An index past the end first fills the gap with zeros: with 3 elements, index 5 and count 2
  // give 7 elements, of which 3 and 4 are zero.
  void InsertCopies(LONGLONG index, int value, LONGLONG count) {
    if (count <= 0 || index < 0)
      return;
    if (index >= static_cast<LONGLONG>(v.size()))
      v.resize(static_cast<size_t>(index), 0);
    v.insert(v.begin() + index, static_cast<size_t>(count), value);
  }
  // Unlike the other inserts, an index past the end is refused here instead of filled up to; an
  // index equal to the size appends.
  void InsertRange(LONGLONG index, const std::vector<int>& range) {
    if (range.empty() || index < 0 || index > static_cast<LONGLONG>(v.size()))
      return;
    v.insert(v.begin() + index, range.begin(), range.end());
  }
  void InsertArray(LONGLONG index, const std::vector<int>& other, LONGLONG start, LONGLONG count) {
    if (count <= 0 || index < 0 || start < 0 || start + count > static_cast<LONGLONG>(other.size()))
      return;
    // Taken before v changes, so the result would hold even if other were v itself.
    const std::vector<int> piece(other.begin() + start, other.begin() + start + count);
    if (index >= static_cast<LONGLONG>(v.size()))
      v.resize(static_cast<size_t>(index), 0);
    v.insert(v.begin() + index, piece.begin(), piece.end());
  }
  // A range that runs past the end is refused whole, not shortened: with 5 elements, index 3 and
  // count 3 remove nothing.
  void RemoveAt(LONGLONG index, LONGLONG count) {
    if (count <= 0 || index < 0 || index + count > static_cast<LONGLONG>(v.size()))
      return;
    v.erase(v.begin() + index, v.begin() + index + count);
  }
};

void ExpectEqual(const KyrArray<Counted>& a, const Model& m, int step) {
  ASSERT_EQ(a.GetSize(), static_cast<int>(m.v.size())) << "step " << step;
  const ArrayFields f = FieldsOf(a);
  ASSERT_LE(f.size, f.capacity);
  for (size_t i = 0; i < m.v.size(); ++i) {
    ASSERT_EQ(a.GetData()[i].value, m.v[i]) << "step " << step << " index " << i;
    // The constructor sets the marker to 5, so a place that was only zero-filled and never
    // constructed shows here.
    ASSERT_EQ(a.GetData()[i].marker, 5) << "step " << step << " index " << i;
  }
}

class ArrayRandomTest : public testing::TestWithParam<unsigned> {};

TEST_P(ArrayRandomTest, MatchesVector) {
  kycore::MemResetRecords();
  const uint64_t mark = kycore::MemRequestCount();
  Counted::Reset();
  {
    // The generator's sequence is fixed by the standard, but the distribution's mapping is not, so
    // a seed repeats the same run only with the same library.
    std::mt19937 rng(GetParam());
    // Both ends are included, so the switch below draws from twelve values and 11 goes to its
    // default branch.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    KyrArray<Counted> a, other;
    Model m, otherModel;
    for (int step = 0; step < 3000; ++step) {
      const LONGLONG size = static_cast<LONGLONG>(m.v.size());
      const int value = pick(0, 999);
      switch (pick(0, 11)) {
      case 0:
      case 1:
        a.Add(Counted(value));
        m.v.push_back(value);
        break;
      case 2: {
        // Both ranges reach into refused arguments: negative indexes, and counts of 0 and -1.
        const LONGLONG index = pick(-2, static_cast<int>(size) + 3);
        const LONGLONG count = pick(-1, 4);
        a.InsertAt(index, Counted(value), count);
        m.InsertCopies(index, value, count);
        break;
      }
      case 3: { // an element of the array itself
        if (size == 0)
          break;
        const LONGLONG from = pick(0, static_cast<int>(size) - 1);
        const LONGLONG index = pick(0, static_cast<int>(size) + 2);
        const int copied = m.v[static_cast<size_t>(from)];
        // The argument refers into the block that the insert shifts or replaces, so InsertAt has
        // to secure the value before it moves anything.
        a.InsertAt(index, a[from], 2);
        m.InsertCopies(index, copied, 2);
        break;
      }
      case 4: { // a range of this array by pointer
        if (size == 0)
          break;
        const LONGLONG start = pick(0, static_cast<int>(size) - 1);
        const LONGLONG count = pick(1, static_cast<int>(size - start));
        const LONGLONG index = pick(0, static_cast<int>(size));
        // A copy, because a vector may not insert a range of its own iterators.
        const std::vector<int> range(m.v.begin() + start, m.v.begin() + start + count);
        a.InsertAt(index, count, a.GetData() + start);
        m.InsertRange(index, range);
        break;
      }
      case 5: { // another array, or this one
        // True for one draw in three. Start and count may run past the source's end, which both
        // sides must refuse alike.
        const bool self = pick(0, 2) == 0;
        const Model& src = self ? m : otherModel;
        const KyrArray<Counted>& srcArray = self ? a : other;
        const LONGLONG srcSize = static_cast<LONGLONG>(src.v.size());
        const LONGLONG start = pick(0, static_cast<int>(srcSize) + 1);
        const LONGLONG count = pick(0, 5);
        const LONGLONG index = pick(-1, static_cast<int>(size) + 2);
        // The source may be the model that is about to change, so its old contents are kept.
        const std::vector<int> before = src.v;
        a.InsertAt(index, &srcArray, start, count);
        m.InsertArray(index, before, start, count);
        break;
      }
      case 6:
      case 7: {
        const LONGLONG index = pick(-1, static_cast<int>(size));
        const LONGLONG count = pick(-1, 6);
        a.RemoveAt(index, count);
        m.RemoveAt(index, count);
        break;
      }
      case 8: {
        const LONGLONG n = pick(0, 3) == 0 ? 0 : pick(0, static_cast<int>(size) + 30);
        // One call in five passes a grow-by from 0 to 20, the others -1. It does not affect the
        // contents, so the model ignores it.
        a.SetSize(n, pick(-1, 3) == 0 ? pick(0, 20) : -1);
        m.SetSize(n);
        break;
      }
      case 9:
        // Copies go both ways, and this is the only step that gives the second array any contents.
        if (pick(0, 1)) {
          other.Copy(a);
          otherModel = m;
        } else {
          a = other;
          m = otherModel;
        }
        break;
      case 10:
        switch (pick(0, 3)) {
        case 0: a.FreeExtra(); break;
        case 1:
          a.Reverse();
          std::reverse(m.v.begin(), m.v.end());
          break;
        case 2: {
          const bool ascending = pick(0, 1) == 1;
          a.Sort(ascending);
          // Counted compares by value alone, so equal elements cannot be told apart and reversing
          // the ascending order gives the descending one.
          std::sort(m.v.begin(), m.v.end());
          if (!ascending)
            std::reverse(m.v.begin(), m.v.end());
          break;
        }
        default:
          a.RemoveAll();
          m.v.clear();
          break;
        }
        break;
      default: {
        if (size == 0)
          break;
        const LONGLONG index = pick(0, static_cast<int>(size) + 5);
        a.SetAtGrow(index, Counted(value));
        // With 4 elements, index 6 gives 7: places 4 and 5 are zero and place 6 takes the value.
        if (index >= size)
          m.v.resize(static_cast<size_t>(index + 1), 0);
        m.v[static_cast<size_t>(index)] = value;
        break;
      }
      }
      ExpectEqual(a, m, step);
      // A failed ASSERT leaves only ExpectEqual, so the run has to be stopped here.
      if (testing::Test::HasFatalFailure())
        return;
      ASSERT_LT(m.v.size(), 5000u);
    }
  }
  // Checked after the inner block, when both arrays have been destroyed.
  EXPECT_EQ(Counted::Live(), 0) << "every element made was destroyed once";
  EXPECT_TRUE(kycore::MemLiveBlocks(mark).empty());
  EXPECT_TRUE(kycore::MemFlagMismatches().empty());
}

INSTANTIATE_TEST_SUITE_P(Seeds, ArrayRandomTest, testing::Values(1u, 7u, 2024u, 31337u));

} // namespace
