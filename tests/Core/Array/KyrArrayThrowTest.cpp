// KyrArray when an element's constructor throws: at every construction an operation makes,
// one after the other, the array must hold what it held, no element may be left alive
// or half made, and nothing may leak (LeakSanitizer under the sanitizer build). This file
// is built into both array programs, so it runs with the debug switches off and on.

#include "ArrayTestSupport.h"

#include <KyrMemTesting.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Counts live objects and throws from its default constructor when asked to: after
// throwAfter more constructions. Each one owns a heap block, so an element that is never
// destroyed shows as a leak.
struct Fragile {
  static inline int live = 0;
  static inline int throwAfter = -1; // -1: never

  int value; // zero from the construction fill
  std::unique_ptr<int> heap;

  Fragile() : heap(std::make_unique<int>(0)) {
    if (throwAfter == 0) {
      throwAfter = -1;
      throw 7;
    }
    if (throwAfter > 0)
      --throwAfter;
    ++live;
  }
  explicit Fragile(int v) : value(v), heap(std::make_unique<int>(v)) { ++live; }
  Fragile(const Fragile& o) : value(o.value), heap(std::make_unique<int>(*o.heap)) { ++live; }
  Fragile& operator=(const Fragile& o) {
    value = o.value;
    *heap = *o.heap;
    return *this;
  }
  ~Fragile() { --live; }
  bool operator==(const Fragile& o) const { return value == o.value; }
};

std::vector<int> ValuesOf(const KyrArray<Fragile>& a) {
  std::vector<int> out;
  for (int i = 0; i < a.GetSize(); ++i)
    out.push_back(a.GetData()[i].value);
  return out;
}

class ArrayThrowTest : public testing::Test {
protected:
  void SetUp() override {
    kycore::MemResetRecords();
    mark_ = kycore::MemRequestCount();
    Fragile::live = 0;
    Fragile::throwAfter = -1;
  }
  void TearDown() override {
    Fragile::throwAfter = -1;
    EXPECT_EQ(Fragile::live, 0);
    EXPECT_TRUE(kycore::MemLiveBlocks(mark_).empty()) << "blocks left behind";
  }
  uint64_t mark_ = 0;
};

// Each case makes its array (values 1..filled, capacity as Add leaves it, or none), then
// the operation runs once for every construction it makes, the n-th one throwing.
TEST_F(ArrayThrowTest, AThrowingConstructorLeavesTheArrayAsItWas) {
  struct Case {
    const char* name;
    int filled;
    std::function<void(KyrArray<Fragile>&)> op;
    bool constructs; // the operation makes elements (some only under the switches)
  };
  const Fragile nine(9);
  KyrArray<Fragile> two, seven;
  two.SetSize(2);
  seven.SetSize(7);
  const Case cases[] = {
      {"set size on an empty array", 0, [](KyrArray<Fragile>& a) { a.SetSize(5); }, true},
      {"set size within the block", 3, [](KyrArray<Fragile>& a) { a.SetSize(9); }, true},
      {"set size past the block", 11, [](KyrArray<Fragile>& a) { a.SetSize(30, 4); }, true},
      {"add with room", 3, [&](KyrArray<Fragile>& a) { a.Add(nine); }, true},
      {"add past the block", 11, [&](KyrArray<Fragile>& a) { a.Add(nine); }, true},
      {"add one of its own", 11, [](KyrArray<Fragile>& a) { a.Add(a[0]); }, true},
      {"insert in the middle", 5, [&](KyrArray<Fragile>& a) { a.InsertAt(2, nine, 4); }, true},
      {"insert past the size", 3, [&](KyrArray<Fragile>& a) { a.InsertAt(6, nine, 2); }, true},
      {"insert another array", 4, [&](KyrArray<Fragile>& a) { a.InsertAt(1, two); }, true},
      {"relocate", 4, [](KyrArray<Fragile>& a) { a.Relocate(); }, true},
      {"remove", 6, [](KyrArray<Fragile>& a) { a.RemoveAt(1, 2); }, JumpArrOnRemove},
      {"copy", 2, [&](KyrArray<Fragile>& a) { a.Copy(seven); }, true},
  };
  const int outside = Fragile::live; // nine, two and seven
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int throws = 0;
    for (int n = 0; n < 200; ++n) {
      {
        KyrArray<Fragile> a;
        for (int i = 1; i <= c.filled; ++i)
          a.Add(Fragile(i));
        const std::vector<int> before = ValuesOf(a);
        const int liveBefore = Fragile::live;
        const ArrayFields fieldsBefore = FieldsOf(a);
        Fragile::throwAfter = n;
        bool threw = false;
        try {
          c.op(a);
        } catch (int) {
          threw = true;
        }
        const bool stillArmed = Fragile::throwAfter >= 0;
        Fragile::throwAfter = -1;
        if (!threw) {
          EXPECT_TRUE(stillArmed) << "a throw was due but none came, construction " << n;
          break;
        }
        ++throws;
        SCOPED_TRACE(testing::Message() << "construction " << n << " threw");
        EXPECT_EQ(ValuesOf(a), before);
        EXPECT_EQ(a.GetSize(), fieldsBefore.size);
        EXPECT_EQ(FieldsOf(a).growBy, fieldsBefore.growBy);
        EXPECT_EQ(Fragile::live, liveBefore) << "elements made and not destroyed, or destroyed twice";
        if (c.filled == 0) {
          EXPECT_EQ(a.GetData(), nullptr) << "the block made for the empty array went back";
        }
        // The array is still sound: it grows and shrinks as any other.
        a.Add(Fragile(42));
        EXPECT_EQ(a[a.GetSize() - 1].value, 42);
      }
      EXPECT_EQ(Fragile::live, outside) << "only the elements made outside the cases are left";
    }
    if (c.constructs)
      EXPECT_GT(throws, 0) << "the operation makes elements";
    else
      EXPECT_EQ(throws, 0);
  }
}

} // namespace
