// The undo history: steps, undo and redo bit for bit, the redo tail, empty steps, an
// open step under undo, tentative steps, and the per-object index of the open step.
#include "RouteManagerTestUtil.h"

#include <tuple>

namespace {

using namespace routetest;

// Two base systems: the world's own and a rotated, shifted one, where reading and writing
// goes through the matrices.
struct BaseSystem {
  const char* name;
  KyGePoint3d origin;
  KyGeVector3d x, y, z;
};
const BaseSystem kBases[] = {
    {"world", P(0, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {"rotated", P(10, 20, 30), {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
};

class UndoHistory : public RouteHost, public ::testing::WithParamInterface<BaseSystem> {
protected:
  void SetUp() override {
    RouteHost::SetUp();
    const BaseSystem& base = GetParam();
    m.SetBaseCoordinateSystem(base.origin, base.x, base.y, base.z);
  }
  // Step A builds L, step B moves point 1 to (1000,500,0), then to (1200,500,0), and lays
  // line 2 anew to it.
  void StepsAB() {
    ASSERT_TRUE(m.BeginUndoStep(state, false));
    BuildL(m);
    ASSERT_TRUE(m.CommitUndoStep());
    ASSERT_TRUE(m.GetPoint(1, point1));
    ASSERT_TRUE(m.GetSegment(2, line2));
    stored1 = *m.FindPoint(1);
    stored2 = *m.FindSegment(2);
    ASSERT_TRUE(m.BeginUndoStep(state, false));
    ASSERT_TRUE(MovePoint(m, 1, P(1000, 500)));
    ASSERT_TRUE(MovePoint(m, 1, P(1200, 500)));
    ASSERT_TRUE(RelayLine(m, 2, P(0, 0), P(1200, 500)));
    // One change per object however often it changed.
    EXPECT_EQ(m.GetOpenStep().m_points.GetSize(), 1);
    EXPECT_EQ(m.GetOpenStep().m_segments.GetSize(), 1);
    ASSERT_TRUE(m.CommitUndoStep());
  }
  void ExpectAsBeforeB() {
    KyRoutePoint p;
    KyRouteSegment s;
    ASSERT_TRUE(m.GetPoint(1, p));
    ASSERT_TRUE(m.GetSegment(2, s));
    // Bit for bit: the stored records and what reading them gives.
    EXPECT_TRUE(p.m_geometry == point1.m_geometry);
    EXPECT_TRUE(s.m_geometry == line2.m_geometry);
    EXPECT_TRUE(m.FindPoint(1)->m_geometry == stored1.m_geometry);
    EXPECT_TRUE(m.FindSegment(2)->m_geometry == stored2.m_geometry);
    EXPECT_EQ(Ids(m.FindPoint(1)->m_outgoing), Ids(stored1.m_outgoing));
    EXPECT_EQ(Ids(m.FindPoint(1)->m_incoming), Ids(stored1.m_incoming));
  }

  KyRouteManager m;
  RoutingState state;
  KyRoutePoint point1;
  KyRouteSegment line2;
  KyRoutePoint stored1;
  KyRouteSegment stored2;
};

TEST_P(UndoHistory, UndoRestoresThePointAndLineAsTheyWereBeforeTheStep) {
  StepsAB();
  EXPECT_EQ(m.GetUndoStepCount(), 2);
  EXPECT_EQ(m.GetUndoPosition(), 2);
  ASSERT_TRUE(m.Undo(state));
  EXPECT_EQ(m.GetUndoPosition(), 1);
  ExpectAsBeforeB();
}

TEST_P(UndoHistory, RedoGivesTheStepsStateAgain) {
  StepsAB();
  ASSERT_TRUE(m.Undo(state));
  ASSERT_TRUE(m.Redo(state));
  EXPECT_EQ(m.GetUndoPosition(), 2);
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(1200, 500), 1e-9));
  KyRouteSegment s;
  ASSERT_TRUE(m.GetSegment(2, s));
  KyGePoint3d a, b;
  ASSERT_TRUE(s.m_geometry.getLine(a, b));
  EXPECT_TRUE(Near(a, P(0, 0), 1e-9));
  EXPECT_TRUE(Near(b, P(1200, 500), 1e-9));
}

TEST_P(UndoHistory, UndoingEverythingEmptiesTheRouteAndRedoRebuildsItWithTheSameIds) {
  StepsAB();
  ASSERT_TRUE(m.Undo(state));
  ASSERT_TRUE(m.Undo(state));
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_FALSE(m.Undo(state)); // position 0
  ASSERT_TRUE(m.Redo(state));
  ASSERT_TRUE(m.Redo(state));
  EXPECT_FALSE(m.Redo(state)); // at the end
  EXPECT_EQ(m.GetPointCount(), 3);
  EXPECT_EQ(m.GetSegmentCount(), 2);
  for (int id : {0, 1, 3})
    EXPECT_NE(m.FindPoint(id), nullptr) << id;
  ASSERT_NE(m.FindSegment(4), nullptr);
  EXPECT_EQ(m.FindSegment(4)->m_nStart, 1);
  EXPECT_EQ(m.FindSegment(4)->m_nEnd, 3);
  EXPECT_EQ(Ids(m.FindPoint(1)->m_incoming), std::vector<int>{2});
  EXPECT_EQ(Ids(m.FindPoint(1)->m_outgoing), std::vector<int>{4});
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(1200, 500), 1e-9));
}

TEST_P(UndoHistory, ACommitAfterAnUndoDropsTheRedoTail) {
  StepsAB();
  ASSERT_TRUE(m.Undo(state));
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  ASSERT_TRUE(MovePoint(m, 3, P(1000, 900)));
  ASSERT_TRUE(m.CommitUndoStep());
  EXPECT_EQ(m.GetUndoStepCount(), 2);
  EXPECT_EQ(m.GetUndoPosition(), 2);
  EXPECT_FALSE(m.Redo(state));
  // The new step is the one undone now; point 1 is where step A put it.
  ASSERT_TRUE(m.Undo(state));
  EXPECT_TRUE(Near(WorldPosition(m, 3), P(1000, 1000), 1e-9));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(1000, 0), 1e-9));
}

TEST_P(UndoHistory, AnEmptyStepIsNotAdded) {
  StepsAB();
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  EXPECT_FALSE(m.BeginUndoStep(state, false)); // one step at a time
  ASSERT_TRUE(m.CommitUndoStep());
  EXPECT_FALSE(m.CommitUndoStep()); // none open
  EXPECT_EQ(m.GetUndoStepCount(), 2);
  EXPECT_EQ(m.GetUndoPosition(), 2);
}

TEST_P(UndoHistory, UndoWithAStepOpenRollsItBackFirst) {
  StepsAB();
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  ASSERT_TRUE(MovePoint(m, 0, P(-50, 0)));
  ASSERT_TRUE(m.Undo(state));
  EXPECT_FALSE(m.IsStepOpen());
  EXPECT_TRUE(Near(WorldPosition(m, 0), P(0, 0), 1e-9));
  EXPECT_EQ(m.GetUndoPosition(), 1);
  ExpectAsBeforeB();
}

TEST_P(UndoHistory, ARollbackUndoesTheOpenStepOnly) {
  StepsAB();
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  const int added = AddPointAt(m, P(5, 5));
  ASSERT_TRUE(MovePoint(m, 3, P(1000, 800)));
  ASSERT_TRUE(m.RollbackUndoStep(state));
  EXPECT_EQ(m.FindPoint(added), nullptr);
  EXPECT_TRUE(Near(WorldPosition(m, 3), P(1000, 1000), 1e-9));
  EXPECT_EQ(m.GetUndoStepCount(), 2);
  EXPECT_FALSE(m.RollbackUndoStep(state));
}

INSTANTIATE_TEST_SUITE_P(Bases, UndoHistory, ::testing::ValuesIn(kBases),
                         [](const ::testing::TestParamInfo<BaseSystem>& info) { return info.param.name; });

class UndoEdges : public RouteHost {};

TEST_F(UndoEdges, EditsOutsideAStepAreNotRecorded) {
  KyRouteManager m;
  BuildL(m);
  EXPECT_EQ(m.GetUndoStepCount(), 0);
  RoutingState state;
  EXPECT_FALSE(m.Undo(state));
  PointChange change;
  change.m_nPoint = 1;
  EXPECT_FALSE(m.RecordPointChange(change));
}

TEST_F(UndoEdges, UndoingASegmentsCreationTakesItsIdOffItsPoints) {
  KyRouteManager m;
  RoutingState state;
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(100, 0));
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  const int line = AddLine(m, 0, 1);
  ASSERT_TRUE(m.CommitUndoStep());
  ASSERT_TRUE(m.Undo(state));
  EXPECT_EQ(m.FindSegment(line), nullptr);
  EXPECT_EQ(m.FindPoint(0)->m_outgoing.GetSize(), 0);
  EXPECT_EQ(m.FindPoint(1)->m_incoming.GetSize(), 0);
}

TEST_F(UndoEdges, UndoAndRedoGiveBackGeometriesOfEveryKindFieldForField) {
  // A step keeps a plain point or line by its positions and any other item whole: a lock
  // recorded over each kind of geometry gives that geometry back exactly both ways.
  auto point = [](DWORD colour, int transparency) {
    KyrEntityGeometry g;
    g.setPoint(P(1000, 0));
    g.setColor(colour);
    if (transparency >= 0)
      g.setIProperty(KYRGEOM_PROP_TRANSPARENCY, transparency);
    return g;
  };
  auto line = [](bool visible, DWORD attributes) {
    KyrEntityGeometry g;
    g.setLine(P(0, 0), P(1000, 0));
    g.setVisible(visible);
    g.setAttributes(attributes);
    return g;
  };
  KyrEntityGeometry halfCircle;
  halfCircle.setArc(KyGeCircArc3d(P(500, 0), KyGeVector3d(0, 0, 1), KyGeVector3d(-1, 0, 0), 500.0, 0.0, 3.14159));
  const struct {
    const char* name;
    bool segment;
    KyrEntityGeometry geometry;
  } cases[] = {
      {"plain point", false, point(0, -1)},
      {"coloured point", false, point(0xFF, -1)},
      {"point with a property", false, point(0, 100)},
      {"plain line", true, line(true, 0)},
      {"hidden line", true, line(false, 0)},
      {"line with attributes", true, line(true, 4)},
      {"arc", true, halfCircle},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    RoutingState state;
    BuildL(m);
    KyrEntityGeometry& stored = c.segment ? m.FindSegment(2)->m_geometry : m.FindPoint(1)->m_geometry;
    stored = c.geometry;
    ASSERT_TRUE(m.BeginUndoStep(state, false));
    ASSERT_TRUE(c.segment ? m.SetSegmentLocked(2, true) : m.SetPointLocked(1, true));
    ASSERT_TRUE(m.CommitUndoStep());
    ASSERT_TRUE(m.Undo(state));
    const KyRouteObject* object = c.segment ? static_cast<const KyRouteObject*>(m.FindSegment(2)) : m.FindPoint(1);
    EXPECT_TRUE(object->m_geometry == c.geometry);
    EXPECT_EQ(object->m_dwFlags & KYRROUTE_LOCKED, 0u);
    ASSERT_TRUE(m.Redo(state));
    object = c.segment ? static_cast<const KyRouteObject*>(m.FindSegment(2)) : m.FindPoint(1);
    EXPECT_TRUE(object->m_geometry == c.geometry);
    EXPECT_NE(object->m_dwFlags & KYRROUTE_LOCKED, 0u);
  }
}

TEST_F(UndoEdges, ApplyingChangesOutsideUndoIsRefused) {
  KyRouteManager m;
  KyRoutePoint before, after;
  after.m_nId = 7;
  EXPECT_FALSE(m.ApplyPointChange(before, after));
  KyRouteSegment from, to;
  to.m_nId = 7;
  EXPECT_FALSE(m.ApplySegmentChange(from, to));
}

TEST_F(UndoEdges, ClearingTheHistoryForgetsEverything) {
  KyRouteManager m;
  RoutingState state;
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  BuildL(m);
  ASSERT_TRUE(m.CommitUndoStep());
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  ASSERT_TRUE(m.ClearUndoHistory());
  EXPECT_EQ(m.GetUndoStepCount(), 0);
  EXPECT_EQ(m.GetUndoPosition(), 0);
  EXPECT_FALSE(m.IsStepOpen());
  EXPECT_FALSE(m.Undo(state));
  EXPECT_EQ(m.GetPointCount(), 3);
}

// A tentative step: geometry moves, nothing is recorded, the modified bit does not
// change, and a rollback puts everything back as it was, subroute chains included.
TEST_F(UndoEdges, ATentativeStepRollsBackToTheOldGeometryAndRecordsNothing) {
  KyRouteManager m;
  RoutingState state;
  BuildL(m);
  m.GetHeader().m_dwFlags = 0;
  const KyRoutePoint point1 = *m.FindPoint(1);
  const KyRouteSegment line2 = *m.FindSegment(2);
  SubrouteChain chain;
  chain.m_strPattern = u"before";
  m.GetSubrouteChains().Add(chain);

  ASSERT_TRUE(m.BeginUndoStep(state, true));
  EXPECT_TRUE(m.IsTentativeStep());
  ASSERT_TRUE(MovePoint(m, 1, P(1000, 500)));
  ASSERT_TRUE(MovePoint(m, 1, P(1100, 500))); // twice: the first position must come back
  ASSERT_TRUE(RelayLine(m, 2, P(0, 0), P(1100, 500)));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(1100, 500), 1e-9));
  EXPECT_EQ(m.GetOpenStep().m_points.GetSize(), 0);
  EXPECT_EQ(m.GetOpenStep().m_segments.GetSize(), 0);
  EXPECT_EQ(m.GetOpenStep().m_pointGeometry.GetSize(), 2);
  EXPECT_EQ(m.GetOpenStep().m_segmentGeometry.GetSize(), 1);
  EXPECT_EQ(m.GetHeader().m_dwFlags, 0u);
  m.GetSubrouteChains().GetData()[0].m_strPattern = u"during";

  ASSERT_TRUE(m.RollbackUndoStep(state));
  EXPECT_FALSE(m.IsTentativeStep());
  EXPECT_TRUE(m.FindPoint(1)->m_geometry == point1.m_geometry);
  EXPECT_TRUE(m.FindSegment(2)->m_geometry == line2.m_geometry);
  EXPECT_EQ(m.GetHeader().m_dwFlags, 0u);
  EXPECT_EQ(m.GetUndoStepCount(), 0);
  ASSERT_EQ(m.GetSubrouteChains().GetSize(), 1);
  EXPECT_TRUE(m.GetSubrouteChains().GetData()[0].m_strPattern == u"before");
}

// The highlight and subroute bits show the user's selection. Giving up an open step (a
// refused value) leaves the selection as it was; an undo or redo clears them on what it
// touches.
TEST_F(UndoEdges, ARollbackKeepsTheSelectionBitsAndAnUndoClearsThem) {
  constexpr DWORD kShown = KYRROUTE_HIGHLIGHT | KYRROUTE_SUBROUTE;
  for (const bool rollback : {true, false}) {
    SCOPED_TRACE(rollback ? "rollback" : "undo");
    KyRouteManager m;
    RoutingState state;
    BuildL(m);
    ASSERT_TRUE(m.BeginUndoStep(state, false));
    m.FindPoint(1)->m_dwFlags |= kShown;
    m.FindSegment(2)->m_dwFlags |= KYRROUTE_SUBROUTE;
    ASSERT_TRUE(MovePoint(m, 1, P(1000, 500)));
    ASSERT_TRUE(RelayLine(m, 2, P(0, 0), P(1000, 500)));
    if (rollback) {
      ASSERT_TRUE(m.RollbackUndoStep(state));
    } else {
      ASSERT_TRUE(m.CommitUndoStep());
      ASSERT_TRUE(m.Undo(state));
    }
    EXPECT_TRUE(Near(WorldPosition(m, 1), P(1000, 0), 1e-9));
    EXPECT_EQ(m.FindPoint(1)->m_dwFlags & kShown, rollback ? kShown : 0u);
    EXPECT_EQ(m.FindSegment(2)->m_dwFlags & kShown, rollback ? DWORD{KYRROUTE_SUBROUTE} : 0u);
  }
}

// Taking a routing state copies its dimension toggle.
TEST_F(UndoEdges, OpeningAStepTakesTheRoutingState) {
  KyRouteManager m;
  RoutingState state;
  state.m_bShowAllUcs = 1;
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  AddPointAt(m, P(0, 0));
  ASSERT_TRUE(m.CommitUndoStep());
  IKyPreview* preview = nullptr;
  ASSERT_EQ(gpKyContext->createPreview(&preview, nullptr), S_OK);
  ASSERT_TRUE(m.AttachGraphics(preview));
  preview->Release();
  // Redo of the point's creation shows it with its axes, as the state's toggle asks.
  ASSERT_TRUE(m.Undo(state));
  ASSERT_TRUE(m.Redo(state));
  const KyRoutePoint* point = m.FindPoint(0);
  ASSERT_NE(point, nullptr);
  ASSERT_TRUE(point->m_pAxesGraphics);
  EXPECT_TRUE(point->m_pAxesGraphics->geometry(false).GetData()[0].isVisible());
  EXPECT_TRUE(point->m_pGraphics->geometry(false).GetData()[0].isVisible());
}

} // namespace
