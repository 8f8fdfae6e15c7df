// The id-indexed stores under the route manager: the store of points or segments must
// answer every look-up as its map does, keep the map's iteration order and visit its
// records in id order, whatever the ids (the manager's dense ones, negative ones, ids far
// apart as a stream may hold), and put a few ids in the order a walk of the map meets them; the index of the open step
// must answer as a plain map. And an undo step keeps a point's segment lists and fitting kinds exactly, whether or not
// they fit in place. A step's change lists filled from the blocks of dropped steps hold what plain lists hold.
#include "RouteManagerTestUtil.h"

#include <algorithm>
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
  // In id order: every entry once, whether or not the table reaches them all.
  std::vector<std::pair<int, int>> byId, sorted;
  store.ForEachById([&](int id, const int& value) { byId.emplace_back(id, value); });
  for (int i = 0; i < expected.GetSize(); ++i)
    sorted.emplace_back(expected.GetData()[i], *reference.Lookup(expected.GetData()[i]));
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(byId, sorted);
  // A few ids (every seventh key, the probes, in falling order, some twice) in the map's walk
  // order: those present once each, as the map's keys list them.
  std::vector<int> few(probes.rbegin(), probes.rend());
  for (int i = expected.GetSize() - 1; i >= 0; i -= 7)
    few.push_back(expected.GetData()[i]);
  few.insert(few.end(), probes.begin(), probes.end());
  std::vector<int> walked;
  for (int i = 0; i < expected.GetSize(); ++i)
    if (std::find(few.begin(), few.end(), expected.GetData()[i]) != few.end())
      walked.push_back(expected.GetData()[i]);
  store.SortInWalkOrder(few);
  EXPECT_EQ(few, walked);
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

// A change that counts its living copies, so that a test sees which ones a list destroys.
struct SpareTestChange {
  static int s_nLiving;
  SpareTestChange() { ++s_nLiving; }
  SpareTestChange(const SpareTestChange& other) : m_nValue(other.m_nValue), m_nOther(other.m_nOther) { ++s_nLiving; }
  SpareTestChange& operator=(const SpareTestChange&) = default;
  ~SpareTestChange() { --s_nLiving; }
  int m_nValue = -1;
  int m_nOther = -1;
};
int SpareTestChange::s_nLiving = 0;

// Fills a list and its plain reference with count changes of values from first on.
void FillSideBySide(RouteChangeList<SpareTestChange>& list, std::vector<SpareTestChange>& reference, int count,
                    int first, RouteSpareBlocks<SpareTestChange>* spare) {
  for (int i = 0; i < count; ++i) {
    const int at = list.AppendDefault(spare);
    ASSERT_EQ(at, static_cast<int>(reference.size()));
    // A new change is a default one, whatever the block held before.
    EXPECT_EQ(list[at].m_nValue, -1) << at;
    EXPECT_EQ(list[at].m_nOther, -1) << at;
    list[at].m_nValue = first + i;
    reference.emplace_back();
    reference.back().m_nValue = first + i;
  }
}

void ExpectAsReference(const RouteChangeList<SpareTestChange>& list, const std::vector<SpareTestChange>& reference) {
  ASSERT_EQ(list.GetSize(), static_cast<int>(reference.size()));
  for (int i = 0; i < list.GetSize(); ++i) {
    EXPECT_EQ(list[i].m_nValue, reference[static_cast<size_t>(i)].m_nValue) << i;
    EXPECT_EQ(list[i].m_nOther, reference[static_cast<size_t>(i)].m_nOther) << i;
  }
}

TEST(RouteChangeList, FilledFromSpareBlocksHoldsWhatAPlainListHolds) {
  SpareTestChange::s_nLiving = 0;
  {
    RouteSpareBlocks<SpareTestChange> spare;
    // Lists of one change, of exactly a block, across blocks, of many blocks: each filled
    // from what the ones before gave up, and the changes written after, through the list.
    const int counts[] = {1, 64, 65, 150, 700, 3, 129};
    int first = 0;
    for (const int count : counts) {
      RouteChangeList<SpareTestChange> list;
      std::vector<SpareTestChange> reference;
      FillSideBySide(list, reference, count, first, &spare);
      for (int i = 0; i < count; i += 7) {
        list[i].m_nOther = i * 3;
        reference[static_cast<size_t>(i)].m_nOther = i * 3;
      }
      ExpectAsReference(list, reference);
      // Only the list's changes and the reference's live.
      EXPECT_EQ(SpareTestChange::s_nLiving, 2 * count);
      const size_t blocks = (static_cast<size_t>(count) + kRouteChangeBlock - 1) / kRouteChangeBlock;
      const size_t keptBefore = spare.GetCount();
      list.GiveBlocksTo(spare);
      EXPECT_EQ(list.GetSize(), 0);
      // The changes are gone with the blocks kept; the spare holds no more blocks than the
      // largest list given had.
      EXPECT_EQ(SpareTestChange::s_nLiving, count);
      EXPECT_GE(spare.GetCount(), std::min(blocks, keptBefore + blocks));
      EXPECT_LE(spare.GetCount(), static_cast<size_t>(700 + 63) / 64);
      first += count;
    }
    EXPECT_EQ(SpareTestChange::s_nLiving, 0);
    // A list whose last block was trimmed gives that block to the heap.
    RouteChangeList<SpareTestChange> trimmed;
    std::vector<SpareTestChange> reference;
    RouteSpareBlocks<SpareTestChange> fresh;
    FillSideBySide(trimmed, reference, 70, 0, nullptr);
    trimmed.FreeExtra();
    ExpectAsReference(trimmed, reference);
    trimmed.GiveBlocksTo(fresh);
    EXPECT_EQ(fresh.GetCount(), 1u);
    spare.Release();
    EXPECT_EQ(spare.GetCount(), 0u);
  }
  EXPECT_EQ(SpareTestChange::s_nLiving, 0);
}

// Steps of hundreds of changes (several blocks each) recorded, undone, dropped by the next
// commit and recorded again into the dropped ones' blocks: every undo and redo brings back
// the positions a plain record of each step's outcome says, and the tentative and rolled
// back steps in between change nothing.
TEST_F(StarRoute, StepsRecordedIntoTheBlocksOfDroppedStepsUndoExactly) {
  constexpr int kPoints = 300;
  std::vector<int> ids;
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  for (int i = 0; i < kPoints; ++i)
    ids.push_back(AddPointAt(m, P(10.0 * i, 0)));
  for (int i = 1; i < kPoints; ++i)
    AddLine(m, ids[static_cast<size_t>(i - 1)], ids[static_cast<size_t>(i)]);
  ASSERT_TRUE(m.CommitUndoStep());
  // The route at each position of the history: the height of point i is
  // heights[position][i] (position 0, before the build, is not looked at).
  std::vector<std::vector<double>> heights(2, std::vector<double>(kPoints, 0.0));
  auto expectHeights = [&](const std::vector<double>& wanted) {
    SCOPED_TRACE(testing::Message() << "position " << m.GetUndoPosition() << " of " << m.GetUndoStepCount());
    for (int i = 0; i < kPoints; ++i) {
      ASSERT_NEAR(WorldPosition(m, ids[static_cast<size_t>(i)]).z, wanted[static_cast<size_t>(i)], 1e-9) << i;
      ASSERT_NEAR(WorldPosition(m, ids[static_cast<size_t>(i)]).x, 10.0 * i, 1e-9) << i;
    }
  };
  // Moves every stride-th point to the height, in one step.
  auto moveStep = [&](int stride, double height) {
    ASSERT_TRUE(m.BeginUndoStep(state, false));
    std::vector<double> after = heights[static_cast<size_t>(m.GetUndoPosition())];
    for (int i = 0; i < kPoints; i += stride) {
      ASSERT_TRUE(MovePoint(m, ids[static_cast<size_t>(i)], P(10.0 * i, 0, height)));
      after[static_cast<size_t>(i)] = height;
    }
    ASSERT_TRUE(m.CommitUndoStep());
    heights.resize(static_cast<size_t>(m.GetUndoPosition()));
    heights.push_back(after);
    ASSERT_EQ(heights.size(), static_cast<size_t>(m.GetUndoPosition() + 1));
  };
  const struct {
    int stride;
    double height;
    int undos; // after the step
    int redos;
  } rounds[] = {{1, 5.0, 1, 0}, {1, 7.0, 1, 0}, {2, 9.0, 0, 0}, {3, 11.0, 2, 1}, {1, 13.0, 2, 2}, {5, 17.0, 1, 1}};
  for (const auto& round : rounds) {
    moveStep(round.stride, round.height);
    expectHeights(heights.back());
    // A rolled back step between them changes nothing.
    ASSERT_TRUE(m.BeginUndoStep(state, false));
    ASSERT_TRUE(MovePoint(m, ids[0], P(0, 0, 99.0)));
    ASSERT_TRUE(m.RollbackUndoStep(state));
    for (int u = 0; u < round.undos; ++u) {
      ASSERT_TRUE(m.Undo(state));
      expectHeights(heights[static_cast<size_t>(m.GetUndoPosition())]);
    }
    for (int r = 0; r < round.redos; ++r) {
      ASSERT_TRUE(m.Redo(state));
      expectHeights(heights[static_cast<size_t>(m.GetUndoPosition())]);
    }
  }
  // Every step still in the history undoes to the route as built, and redoes to the end.
  while (m.GetUndoPosition() > 1) {
    ASSERT_TRUE(m.Undo(state));
    expectHeights(heights[static_cast<size_t>(m.GetUndoPosition())]);
  }
  while (m.Redo(state))
    expectHeights(heights[static_cast<size_t>(m.GetUndoPosition())]);
  // After the history is cleared, the position 0 is the route as it stands.
  const std::vector<double> last = heights.back();
  ASSERT_TRUE(m.ClearUndoHistory());
  heights.assign(1, last);
  moveStep(1, 21.0);
  ASSERT_TRUE(m.Undo(state));
  expectHeights(last);
  EXPECT_FALSE(m.Undo(state));
}

} // namespace
