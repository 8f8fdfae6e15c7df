// The id-indexed stores under the route manager: the store of points or segments must
// answer every look-up as its map does and keep the map's iteration order, whatever the
// ids (the manager's dense ones, negative ones, ids far apart as a stream may hold); the
// index of the open step must answer as a plain map. And an undo step keeps a point's
// segment lists and fitting kinds exactly, whether or not they fit in place.
#include "RouteManagerTestUtil.h"

#include <map>
#include <utility>
#include <vector>

namespace {

using namespace routetest;

// The store against a plain map of the same bucket count: the same entries, the same
// order, the same answers for present and absent ids.
void ExpectStoreAsMap(const RouteObjectStore<int>& store, const KyrMap<int, int>& reference,
                      const std::vector<int>& probes) {
  KyrIntArray keys, expected;
  store.GetMap().GetKeys(keys);
  reference.GetKeys(expected);
  EXPECT_EQ(Ids(keys), Ids(expected));
  for (const int id : probes) {
    const int* found = store.Lookup(id);
    const int* wanted = reference.Lookup(id);
    ASSERT_EQ(found != nullptr, wanted != nullptr) << "id " << id;
    if (found) {
      EXPECT_EQ(*found, *wanted) << "id " << id;
    }
  }
}

struct StoreOp {
  bool add; // else remove
  int id;
};

TEST(RouteObjectStore, AnswersAsItsMapForEveryKindOfId) {
  // Dense ids, negative ones, ids past the table's reach that later come within it, ids
  // far apart, removals of each kind, and a removal of every entry (the map gives its
  // table back) followed by new entries.
  std::vector<StoreOp> ops;
  for (int id = 0; id < 1500; ++id)
    ops.push_back({true, id});
  ops.push_back({true, -7});
  ops.push_back({true, 9000});       // past the reach of 1 500 records
  ops.push_back({true, 2000000000}); // never reached
  for (int id = 1500; id < 4000; ++id)
    ops.push_back({true, id}); // the table widens past 9000
  ops.push_back({true, 8999});
  // Past five nodes a chain makes the map grow its bucket table: the same growth, at
  // the same entry, as the map's own find-or-add.
  for (int id = 4000; id < 7500; ++id)
    if (id != 5000)
      ops.push_back({true, id});
  ops.push_back({true, 5000});
  ops.push_back({false, 9000});
  ops.push_back({false, -7});
  ops.push_back({false, 2000000000});
  ops.push_back({false, 12345}); // absent
  for (int id = 0; id < 7500; id += 3)
    ops.push_back({false, id});
  ops.push_back({true, 0});
  const std::vector<int> probes = {-7,   -1,   0,    1,    2,    3,    1499,  1500,
                                   3999, 4000, 5000, 7499, 8999, 9000, 12345, 2000000000};

  // A small table, so that it grows more than once on the way.
  RouteObjectStore<int> store;
  store.InitHashTable(97);
  KyrMap<int, int> reference;
  reference.InitHashTable(97);
  const UINT initialBuckets = store.GetMap().BucketCount();
  int value = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    const StoreOp& op = ops[i];
    if (op.add) {
      store.SetAt(op.id, ++value);
      reference.SetAt(op.id, value);
    } else {
      EXPECT_EQ(store.RemoveKey(op.id), reference.RemoveKey(op.id)) << "id " << op.id;
    }
    if (i % 97 == 0 || (i + 1 < ops.size() && ops[i + 1].add != op.add))
      ExpectStoreAsMap(store, reference, probes);
  }
  ExpectStoreAsMap(store, reference, probes);
  EXPECT_EQ(store.GetCount(), reference.GetCount());
  EXPECT_GT(store.GetMap().BucketCount(), 10 * initialBuckets); // the table grew twice

  // Emptied one by one, then used again.
  KyrIntArray keys;
  store.GetMap().GetKeys(keys);
  for (int i = 0; i < keys.GetSize(); ++i) {
    EXPECT_TRUE(store.RemoveKey(keys.GetData()[i]));
    reference.RemoveKey(keys.GetData()[i]);
  }
  EXPECT_TRUE(store.IsEmpty());
  ExpectStoreAsMap(store, reference, probes);
  store.SetAt(3, 30);
  reference.SetAt(3, 30);
  ExpectStoreAsMap(store, reference, probes);
}

TEST(RouteObjectStore, SwapInAReadRouteIndexesEveryRecord) {
  RouteObjectStore<int> store;
  store.InitHashTable(1021);
  store.SetAt(1, 10);
  store.SetAt(2, 20);
  KyrMap<int, int> read;
  const int ids[] = {-5, 0, 3, 700, 50000, 1000000000};
  for (const int id : ids)
    read.SetAt(id, id + 1);
  store.Swap(read);
  EXPECT_EQ(read.GetCount(), 2); // the old records went to the other map
  ASSERT_EQ(store.GetCount(), 6);
  for (const int id : ids) {
    ASSERT_NE(store.Lookup(id), nullptr) << "id " << id;
    EXPECT_EQ(*store.Lookup(id), id + 1);
  }
  EXPECT_EQ(store.Lookup(1), nullptr);
  EXPECT_EQ(store.Lookup(2), nullptr);
  // Entries added after the swap widen the table over the far ones it did not reach.
  for (int id = 4; id < 60000; id += 2)
    store.SetAt(id, -id);
  for (const auto& [id, wanted] : {std::pair{50000, -50000}, {1000000000, 1000000001}, {-5, -4}, {3, 4}}) {
    ASSERT_NE(store.Lookup(id), nullptr) << "id " << id;
    EXPECT_EQ(*store.Lookup(id), wanted);
  }
  EXPECT_TRUE(store.RemoveKey(-5));
  EXPECT_EQ(store.Lookup(-5), nullptr);
  store.RemoveAll();
  EXPECT_EQ(store.Lookup(3), nullptr);
  EXPECT_EQ(store.Lookup(1000000000), nullptr);
}

TEST(RouteStepIndex, AnswersAsAMapAcrossSteps) {
  RouteStepIndex index;
  std::map<int, int> reference;
  // Two steps: ids of every kind, then a clear, then ids the table reaches only after
  // it widened (moved over from the far map).
  const std::vector<std::vector<int>> steps = {
      {0, 1, 2, -3, 5000, 7000000, 3, 4095, 4096},
      {9000, 12, -1, 1, 20000, 30000, 2000000000},
  };
  for (const std::vector<int>& ids : steps) {
    index.Clear();
    reference.clear();
    int next = 0;
    for (const int id : ids) {
      EXPECT_EQ(index.Lookup(id), -1) << "id " << id;
      index.Set(id, next);
      reference[id] = next++;
    }
    // Enough entries that the table's reach passes every id below 20 000.
    for (int id = 100; id < 9000; ++id)
      if (!reference.count(id)) {
        index.Set(id, next);
        reference[id] = next++;
      }
    for (const auto& [id, at] : reference)
      EXPECT_EQ(index.Lookup(id), at) << "id " << id;
    for (const int absent : {-2, 9001, 19999, 40000, 7000001})
      if (!reference.count(absent)) {
        EXPECT_EQ(index.Lookup(absent), -1) << "id " << absent;
      }
  }
  index.Clear();
  EXPECT_EQ(index.Lookup(9000), -1);
  EXPECT_EQ(index.Lookup(2000000000), -1);
  EXPECT_EQ(index.Lookup(1), -1);
}

// A star: centre point 0 at the origin with four lines out and three in, and fitting kinds.
class StarRoute : public RouteHost {
protected:
  void Build() {
    ASSERT_TRUE(m.BeginUndoStep(state, false));
    centre = AddPointAt(m, P(0, 0));
    for (int i = 0; i < 7; ++i) {
      const int other = AddPointAt(m, P(100.0 * (i + 1), 50.0 * i));
      if (i < 4)
        AddLine(m, centre, other);
      else
        AddLine(m, other, centre);
    }
    ASSERT_TRUE(m.CommitUndoStep());
    KyRoutePoint* stored = m.FindPoint(centre);
    ASSERT_NE(stored, nullptr);
    stored->m_fittingKinds.Add(27);
    stored->m_fittingKinds.Add(3);
    before = *stored;
  }
  void ExpectListsAsBefore() {
    const KyRoutePoint* stored = m.FindPoint(centre);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Ids(stored->m_outgoing), Ids(before.m_outgoing));
    EXPECT_EQ(Ids(stored->m_incoming), Ids(before.m_incoming));
    EXPECT_EQ(Ids(stored->m_fittingKinds), Ids(before.m_fittingKinds));
  }

  KyRouteManager m;
  RoutingState state;
  int centre = -1;
  KyRoutePoint before;
};

TEST_F(StarRoute, UndoKeepsListsLongerThanFitInPlace) {
  Build();
  ASSERT_EQ(before.m_outgoing.GetSize() + before.m_incoming.GetSize() + before.m_fittingKinds.GetSize(), 9);
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  ASSERT_TRUE(MovePoint(m, centre, P(0, 0, 10)));
  // The move wrote the lists as they were; empty them inside the step as an edit would.
  KyRoutePoint point;
  ASSERT_TRUE(m.GetPoint(centre, point));
  point.m_outgoing.RemoveAll();
  point.m_incoming.RemoveAll();
  ASSERT_TRUE(m.SetPoint(centre, point));
  ASSERT_TRUE(m.CommitUndoStep());
  EXPECT_EQ(m.FindPoint(centre)->m_outgoing.GetSize(), 0);
  ASSERT_TRUE(m.Undo(state));
  ExpectListsAsBefore();
  ASSERT_TRUE(m.Redo(state));
  EXPECT_EQ(m.FindPoint(centre)->m_outgoing.GetSize(), 0);
  EXPECT_EQ(m.FindPoint(centre)->m_incoming.GetSize(), 0);
  ASSERT_TRUE(m.Undo(state));
  ExpectListsAsBefore();
}

TEST_F(StarRoute, UndoOfAMergeGivesBothPointsTheirLists) {
  Build();
  // A second centre at the same place, with one line of its own.
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  const int twin = AddPointAt(m, P(0, 0));
  const int far = AddPointAt(m, P(0, -500));
  const int line = AddLine(m, twin, far);
  ASSERT_TRUE(m.CommitUndoStep());
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  ASSERT_EQ(m.MergePoints(centre, twin), centre);
  ASSERT_TRUE(m.CommitUndoStep());
  std::vector<int> merged = Ids(before.m_outgoing);
  merged.push_back(line);
  EXPECT_EQ(Ids(m.FindPoint(centre)->m_outgoing), merged);
  EXPECT_EQ(m.FindPoint(centre)->m_fittingKinds.GetSize(), 0);
  EXPECT_EQ(m.FindPoint(twin), nullptr);
  ASSERT_TRUE(m.Undo(state));
  ExpectListsAsBefore();
  ASSERT_NE(m.FindPoint(twin), nullptr);
  EXPECT_EQ(Ids(m.FindPoint(twin)->m_outgoing), std::vector<int>{line});
  EXPECT_EQ(m.FindSegment(line)->m_nStart, twin);
}

} // namespace
