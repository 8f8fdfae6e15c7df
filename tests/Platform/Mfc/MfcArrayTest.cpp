// CArray: MFC's growth, element lifetimes, insertion and removal, and argument checks.

#include <afxtempl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

template <class F> void ExpectInvalidArg(F f) {
  bool thrown = false;
  try {
    f();
  } catch (CInvalidArgException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

// Counts live objects, to see every constructed element destroyed exactly once.
struct Tracked {
  static int live;
  int value = 7;
  Tracked() { ++live; }
  Tracked(const Tracked& o) : value(o.value) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  ~Tracked() { --live; }
};
int Tracked::live = 0;

// The element counts at which Add moved the storage.
template <class A> std::vector<INT_PTR> MovesWhileAdding(A& a, int count) {
  std::vector<INT_PTR> moves;
  for (int i = 0; i < count; ++i) {
    const int* before = a.GetData();
    a.Add(i);
    if (a.GetData() != before)
      moves.push_back(a.GetSize());
  }
  return moves;
}

std::vector<int> Values(const CArray<int, int>& a) { return std::vector<int>(a.GetData(), a.GetData() + a.GetSize()); }

TEST(MfcArray, GrowthFollowsTheGrowStep) {
  // Automatic step: 1/8 of the size, at least 4.
  CArray<int, int> automatic;
  EXPECT_EQ(MovesWhileAdding(automatic, 50), (std::vector<INT_PTR>{1, 2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 47}));
  // A fixed step of 10: the first allocation already takes 10.
  CArray<int, int> fixed;
  fixed.SetSize(0, 10);
  EXPECT_EQ(MovesWhileAdding(fixed, 25), (std::vector<INT_PTR>{1, 11, 21}));
  // Growing past capacity plus step takes the new size exactly.
  CArray<int, int> jump;
  jump.SetSize(3);
  jump.SetSize(100);
  const int* data = jump.GetData();
  jump.Add(1);
  EXPECT_NE(jump.GetData(), data);
  // Shrinking keeps the storage.
  data = jump.GetData();
  jump.SetSize(2);
  jump.SetSize(90);
  EXPECT_EQ(jump.GetData(), data);
}

TEST(MfcArray, NewElementsAreZeroAndConstructed) {
  CArray<int, int> ints;
  ints.SetSize(4);
  ints[1] = 5;
  ints.SetSize(1);
  ints.SetSize(3); // regrown elements are fresh, not the old values
  EXPECT_EQ(Values(ints), (std::vector<int>{0, 0, 0}));

  {
    CArray<Tracked> tracked;
    tracked.SetSize(5);
    EXPECT_EQ(Tracked::live, 5);
    EXPECT_EQ(tracked[4].value, 7);
    tracked.SetSize(2);
    EXPECT_EQ(Tracked::live, 2);
    for (int i = 0; i < 40; ++i)
      tracked.Add(Tracked());
    EXPECT_EQ(Tracked::live, 42);
    tracked.RemoveAt(3, 10);
    EXPECT_EQ(Tracked::live, 32);
    tracked.InsertAt(1, Tracked(), 3);
    EXPECT_EQ(Tracked::live, 35);
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(MfcArray, AccessAndBounds) {
  CArray<int, int> a;
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.GetUpperBound(), -1);
  ExpectInvalidArg([&] { (void)a.GetAt(0); });
  EXPECT_EQ(a.Add(10), 0);
  EXPECT_EQ(a.Add(20), 1);
  a.SetAt(0, 11);
  a.ElementAt(1) += 1;
  EXPECT_EQ(a.GetAt(0), 11);
  EXPECT_EQ(a[1], 21);
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a.GetUpperBound(), 1);
  ExpectInvalidArg([&] { a.SetAt(2, 0); });
  ExpectInvalidArg([&] { (void)a[-1]; });
  ExpectInvalidArg([&] { a.SetSize(-1); });
  a.SetAtGrow(4, 50);
  EXPECT_EQ(Values(a), (std::vector<int>{11, 21, 0, 0, 50}));
  ExpectInvalidArg([&] { a.SetAtGrow(-1, 0); });
  a.RemoveAll();
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetData(), nullptr);
}

TEST(MfcArray, InsertAndRemove) {
  CArray<int, int> a;
  for (int v : {1, 2, 3})
    a.Add(v);
  a.InsertAt(1, 9, 2);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 9, 9, 2, 3}));
  a.InsertAt(7, 8); // past the end: grows, the gap is zero
  EXPECT_EQ(Values(a), (std::vector<int>{1, 9, 9, 2, 3, 0, 0, 8}));
  a.RemoveAt(5, 2);
  a.RemoveAt(0);
  EXPECT_EQ(Values(a), (std::vector<int>{9, 9, 2, 3, 8}));
  a.RemoveAt(5, 0);
  ExpectInvalidArg([&] { a.RemoveAt(3, 3); });
  ExpectInvalidArg([&] { a.RemoveAt(-1); });
  ExpectInvalidArg([&] { a.RemoveAt(0, -1); });
  ExpectInvalidArg([&] { a.InsertAt(-1, 0); });
  ExpectInvalidArg([&] { a.InsertAt(0, 0, 0); });
  EXPECT_EQ(Values(a), (std::vector<int>{9, 9, 2, 3, 8}));

  CArray<int, int> b;
  b.Add(4);
  b.Add(5);
  a.InsertAt(1, &b);
  EXPECT_EQ(Values(a), (std::vector<int>{9, 4, 5, 9, 2, 3, 8}));
  a.InsertAt(7, &a); // itself
  EXPECT_EQ(Values(a), (std::vector<int>{9, 4, 5, 9, 2, 3, 8, 9, 4, 5, 9, 2, 3, 8}));
  CArray<int, int> empty;
  a.InsertAt(0, &empty);
  EXPECT_EQ(a.GetSize(), 14);
  ExpectInvalidArg([&] { a.InsertAt(0, static_cast<CArray<int, int>*>(nullptr)); });
}

TEST(MfcArray, AppendAndCopy) {
  CArray<CString, LPCWSTR> a;
  a.Add(u"Болт");
  CArray<CString, LPCWSTR> b;
  b.Add(u"Гайка");
  b.Add(u"Шайба");
  EXPECT_EQ(a.Append(b), 1);
  ASSERT_EQ(a.GetSize(), 3);
  EXPECT_TRUE(a[2] == u"Шайба");
  ExpectInvalidArg([&] { a.Append(a); });
  b.Copy(a);
  ASSERT_EQ(b.GetSize(), 3);
  EXPECT_TRUE(b[0] == u"Болт");
  b[0] = u"Винт";
  EXPECT_TRUE(a[0] == u"Болт"); // the copy is deep
  b.Copy(b);
  EXPECT_EQ(b.GetSize(), 3);
}

TEST(MfcArray, AddingAnOwnElementSurvivesGrowth) {
  // The argument refers into the storage that growing moves; short texts live inside the
  // string object itself, so a stale reference would read freed memory.
  CArray<CString> a;
  a.Add(CString(u"A1"));
  for (int i = 0; i < 40; ++i)
    a.Add(a[0]);
  CArray<CString, LPCWSTR> b;
  b.Add(u"B2");
  for (int i = 0; i < 40; ++i)
    b.Add(b[i]);
  for (int i = 0; i < 41; ++i) {
    EXPECT_TRUE(a[i] == u"A1");
    EXPECT_TRUE(b[i] == u"B2");
  }
  a.InsertAt(0, a[3], 5);
  EXPECT_EQ(a.GetSize(), 46);
  EXPECT_TRUE(a[45] == u"A1");
}

} // namespace
