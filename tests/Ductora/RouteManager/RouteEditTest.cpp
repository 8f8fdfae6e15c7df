// Point and segment editing: locking, merging, splitting, replacing a segment's geometry,
// the validation of edited segments, the route's ends and the parallel check.
#include "RouteManagerTestUtil.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

namespace {

using namespace routetest;

class RouteEdit : public RouteHost {};

TEST_F(RouteEdit, LockingFollowsTheHoldFlag) {
  struct Case {
    DWORD flags;
    bool lock;
    bool locked;
  } cases[] = {
      {0, true, true}, {0x4, false, false}, {0x4 | 0x1, false, true}, {0x1, true, true}, {0x4, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " lock " << c.lock);
    KyRouteManager m;
    BuildL(m);
    m.FindPoint(1)->m_dwFlags = c.flags;
    m.FindSegment(2)->m_dwFlags = c.flags;
    m.GetHeader().m_dwFlags = 0;
    ASSERT_TRUE(m.SetPointLocked(1, c.lock));
    ASSERT_TRUE(m.SetSegmentLocked(2, c.lock));
    EXPECT_EQ((m.FindPoint(1)->m_dwFlags & 0x4) != 0, c.locked);
    EXPECT_EQ((m.FindSegment(2)->m_dwFlags & 0x4) != 0, c.locked);
    EXPECT_EQ(m.FindPoint(1)->m_dwFlags & 0x1, c.flags & 0x1);
    EXPECT_EQ(m.GetHeader().m_dwFlags, 0x100u);
  }
  KyRouteManager m;
  EXPECT_FALSE(m.SetPointLocked(-1, true));
  EXPECT_FALSE(m.SetSegmentLocked(5, true));
}

// Two lines meet at coincident points A and B: 0 -> A (segment s1) and B -> 3 (segment s2).
struct MergeRoute {
  KyRouteManager m;
  int a, b, s1, s2;
  MergeRoute(DWORD flagsA, DWORD flagsB, const KyGePoint3d& atB = P(100, 0)) {
    const int first = AddPointAt(m, P(0, 0));
    a = AddPointAt(m, P(100, 0), flagsA);
    s1 = AddLine(m, first, a);
    b = AddPointAt(m, atB, flagsB);
    const int last = AddPointAt(m, P(200, 0));
    s2 = AddLine(m, b, last);
    m.FindPoint(a)->m_fittingKinds.Add(38);
    m.FindPoint(b)->m_fittingKinds.Add(39);
  }
};

TEST_F(RouteEdit, MergeKeepsTheMarkedPointAndMovesTheOthersSegmentsToIt) {
  struct Case {
    DWORD flagsA, flagsB;
    bool keepsB;
  } cases[] = {{0, 0, false}, {0x2, 0, false}, {0, 0x2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flagsA << " " << c.flagsB);
    MergeRoute r(c.flagsA, c.flagsB);
    const int kept = c.keepsB ? r.b : r.a;
    const int gone = c.keepsB ? r.a : r.b;
    EXPECT_EQ(r.m.MergePoints(r.a, r.b), kept);
    EXPECT_EQ(r.m.FindPoint(gone), nullptr);
    const KyRoutePoint* point = r.m.FindPoint(kept);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(Ids(point->m_incoming), std::vector<int>{r.s1});
    EXPECT_EQ(Ids(point->m_outgoing), std::vector<int>{r.s2});
    EXPECT_EQ(point->m_fittingKinds.GetSize(), 0);
    EXPECT_EQ(r.m.FindSegment(r.s1)->m_nEnd, kept);
    EXPECT_EQ(r.m.FindSegment(r.s2)->m_nStart, kept);
  }
}

TEST_F(RouteEdit, MergeRefusesWithoutChangingAnything) {
  struct Case {
    const char* name;
    DWORD flagsA, flagsB;
    KyGePoint3d atB;
    bool self;
  } cases[] = {
      {"both marked", 0x2, 0x2, P(100, 0), false},
      {"apart", 0, 0, P(100, 0.001), false},
      {"itself", 0, 0, P(100, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MergeRoute r(c.flagsA, c.flagsB, c.atB);
    r.m.GetHeader().m_dwFlags = 0;
    EXPECT_EQ(r.m.MergePoints(r.a, c.self ? r.a : r.b), -1);
    EXPECT_NE(r.m.FindPoint(r.a), nullptr);
    EXPECT_NE(r.m.FindPoint(r.b), nullptr);
    EXPECT_EQ(Ids(r.m.FindPoint(r.a)->m_incoming), std::vector<int>{r.s1});
    EXPECT_EQ(r.m.GetHeader().m_dwFlags, 0u);
  }
  MergeRoute r(0, 0);
  EXPECT_EQ(r.m.MergePoints(r.a, 99), -1);
}

TEST_F(RouteEdit, AMergeIsUndoneWhole) {
  MergeRoute r(0, 0x2);
  RoutingState state;
  ASSERT_TRUE(r.m.BeginUndoStep(state, false));
  ASSERT_EQ(r.m.MergePoints(r.a, r.b), r.b);
  ASSERT_TRUE(r.m.CommitUndoStep());
  ASSERT_TRUE(r.m.Undo(state));
  ASSERT_NE(r.m.FindPoint(r.a), nullptr);
  EXPECT_EQ(r.m.FindSegment(r.s1)->m_nEnd, r.a);
  EXPECT_EQ(Ids(r.m.FindPoint(r.a)->m_incoming), std::vector<int>{r.s1});
  EXPECT_EQ(Ids(r.m.FindPoint(r.b)->m_incoming), std::vector<int>{});
  EXPECT_EQ(r.m.FindPoint(r.b)->m_fittingKinds.GetSize(), 1);
}

TEST_F(RouteEdit, SplitMovesTheListedSegmentsToANewCoincidentPoint) {
  struct Case {
    std::vector<int> moved; // of L's point 1: line 2 ends there, line 4 starts there
    std::vector<int> oldIn, oldOut, newIn, newOut;
  } cases[] = {
      {{}, {2}, {4}, {}, {}},
      {{4}, {2}, {}, {}, {4}},
      {{2, 4}, {}, {}, {2}, {4}},
      {{77}, {2}, {4}, {}, {}},
  };
  for (const Case& c : cases) {
    KyRouteManager m;
    BuildL(m);
    m.FindPoint(1)->m_dwFlags = 0x4;
    KyrIntArray list;
    for (int id : c.moved)
      list.Add(id);
    int created = -1;
    ASSERT_TRUE(m.SplitPoint(1, created, list));
    EXPECT_EQ(created, 5);
    const KyRoutePoint* point = m.FindPoint(created);
    ASSERT_NE(point, nullptr);
    EXPECT_TRUE(Near(WorldPosition(m, created), P(1000, 0), 0));
    EXPECT_EQ(point->m_dwFlags, 0u);
    EXPECT_EQ(Ids(m.FindPoint(1)->m_incoming), c.oldIn);
    EXPECT_EQ(Ids(m.FindPoint(1)->m_outgoing), c.oldOut);
    EXPECT_EQ(Ids(point->m_incoming), c.newIn);
    EXPECT_EQ(Ids(point->m_outgoing), c.newOut);
    for (int id : c.newIn)
      EXPECT_EQ(m.FindSegment(id)->m_nEnd, created);
    for (int id : c.newOut)
      EXPECT_EQ(m.FindSegment(id)->m_nStart, created);
  }
  KyRouteManager m;
  int created = -1;
  EXPECT_FALSE(m.SplitPoint(3, created, KyrIntArray()));
}

TEST_F(RouteEdit, SetSegmentKeepsItsEndsOnItsPoints) {
  KyRouteManager m;
  BuildLBL(m);
  m.GetHeader().m_dwFlags = 0;
  const KyRouteSegment arc = *m.FindSegment(4);
  // The same quarter about another centre: its ends are no longer points 1 and 3.
  KyRouteSegment moved;
  ASSERT_TRUE(m.GetSegment(4, moved));
  moved.m_geometry.setArc(KyGeCircArc3d(P(910, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0,
                                        1.5 * std::numbers::pi, 2.0 * std::numbers::pi));
  EXPECT_FALSE(m.SetSegment(4, moved));
  // A line in place of the arc.
  KyRouteSegment line;
  ASSERT_TRUE(m.GetSegment(4, line));
  line.m_geometry.setLine(P(900, 0), P(1000, 100));
  EXPECT_FALSE(m.SetSegment(4, line));
  EXPECT_FALSE(m.SetSegment(-1, line));
  EXPECT_TRUE(m.FindSegment(4)->m_geometry == arc.m_geometry);
  EXPECT_EQ(m.GetHeader().m_dwFlags, 0u);
  EXPECT_TRUE(m.GetChangedSegmentIds().GetSize() == 0);
  // A larger arc between the same points is taken.
  KyRouteSegment bigger;
  ASSERT_TRUE(m.GetSegment(4, bigger));
  KyGeCircArc3d through;
  KyGe::ErrorCondition error = KyGe::kOk;
  through.set(P(900, 0), P(970, 20), P(1000, 100), error);
  ASSERT_EQ(error, KyGe::kOk);
  bigger.m_geometry.setArc(through);
  EXPECT_TRUE(m.SetSegment(4, bigger));
  EXPECT_EQ(m.GetHeader().m_dwFlags, 0x100u);
  EXPECT_EQ(Ids(m.GetChangedSegmentIds()), std::vector<int>{4});
}

// The route's store takes no point, segment end or bend centre beyond the drawing's reach (1e11
// from the origin on an axis), whoever computed it: the wizard's typed step of 1e30 was stored as
// a line to (1e30, 0, 0). A refused edit leaves the route as it was; the same edits within the
// reach are taken, and so is a change of flags that leaves a point read beyond it where it is.
TEST_F(RouteEdit, TheStoreTakesNothingBeyondTheReach) {
  const auto point = [](KyRouteManager& m, const KyGePoint3d& at) {
    KyRoutePoint p;
    p.m_geometry.setPoint(at);
    return m.AddPoint(p);
  };
  const auto move = [](KyRouteManager& m, const KyGePoint3d& at) {
    KyRoutePoint p;
    EXPECT_TRUE(m.GetPoint(3, p));
    p.m_geometry.setPoint(at);
    return m.SetPoint(3, p);
  };
  // An arc from point 0 about a centre on the Y axis, to a point at its end (radius / 1000 along X).
  const auto arc = [](KyRouteManager& m, double radius) {
    const double sweep = std::asin(1e-3);
    const int end = AddPointAt(m, P(radius * std::sin(sweep), radius - radius * std::cos(sweep)));
    KyRouteSegment s;
    s.m_nStart = 0;
    s.m_nEnd = end;
    s.m_geometry.setArc(KyGeCircArc3d(P(0, radius), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), radius,
                                      1.5 * std::numbers::pi, 1.5 * std::numbers::pi + std::asin(1e-3)));
    return m.AddSegment(s);
  };
  const struct {
    const char* name;
    std::function<bool(KyRouteManager&)> edit;
    bool taken;
  } cases[] = {
      {"a point at 2e11", [&](KyRouteManager& m) { return point(m, P(2e11, 0)); }, false},
      {"a point at -1e30", [&](KyRouteManager& m) { return point(m, P(0, 0, -1e30)); }, false},
      {"a point at 1e11", [&](KyRouteManager& m) { return point(m, P(1e11, 0)); }, true},
      {"a point moved to 1e30", [&](KyRouteManager& m) { return move(m, P(1e30, 1000)); }, false},
      {"a point moved to 9.9e10", [&](KyRouteManager& m) { return move(m, P(1000, 9.9e10)); }, true},
      {"an arc about a centre at 2e11", [&](KyRouteManager& m) { return arc(m, 2e11); }, false},
      {"an arc about a centre at 1e6", [&](KyRouteManager& m) { return arc(m, 1e6); }, true},
      {"a line of no length",
       [&](KyRouteManager& m) {
         KyRouteSegment s;
         s.m_nStart = 3;
         s.m_nEnd = AddPointAt(m, P(1000, 1000));
         s.m_geometry.setLine(P(1000, 1000), P(1000, 1000));
         return m.AddSegment(s);
       },
       false},
      // A route read as stored keeps a point beyond the reach; its flags still change.
      {"the flags of a point read beyond the reach",
       [](KyRouteManager& m) {
         m.FindPoint(3)->m_geometry.setPoint(P(2e11, 1000));
         KyRoutePoint p;
         EXPECT_TRUE(m.GetPoint(3, p));
         p.m_dwFlags |= KYRROUTE_LOCKED;
         return m.SetPoint(3, p);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    BuildL(m);
    KyRouteSegmentArray segments;
    m.GetAllSegments(segments);
    const int before = segments.GetSize();
    KyRoutePoint corner;
    ASSERT_TRUE(m.GetPoint(3, corner));
    EXPECT_EQ(c.edit(m), c.taken);
    if (c.taken)
      continue;
    m.GetAllSegments(segments);
    EXPECT_EQ(segments.GetSize(), before);
    KyRoutePoint after;
    ASSERT_TRUE(m.GetPoint(3, after));
    EXPECT_TRUE(after.m_geometry == corner.m_geometry);
    KyRoutePointArray points;
    m.GetAllPoints(points);
    for (int i = 0; i < points.GetSize(); ++i) {
      KyGePoint3d at;
      points[i].m_geometry.getPoint(at);
      EXPECT_TRUE(std::fabs(at.x) <= 1e11 && std::fabs(at.y) <= 1e11 && std::fabs(at.z) <= 1e11) << i;
    }
  }
}

// The whole shape of what the route stores, worked out by hand: a point, a line or an arc between
// ends more than 1e-4 apart, all within the drawing's reach (1e11 on an axis), an arc's centre too,
// and an arc's radius above 1e-4.
TEST(RouteShape, WhatTheStoreTakes) {
  const auto point = [](const KyGePoint3d& at) {
    KyrEntityGeometry g;
    g.setPoint(at);
    return g;
  };
  const auto line = [](const KyGePoint3d& a, const KyGePoint3d& b) {
    KyrEntityGeometry g;
    g.setLine(a, b);
    return g;
  };
  const auto arc = [](const KyGeCircArc3d& a) {
    KyrEntityGeometry g;
    g.setArc(a);
    return g;
  };
  const double nan = std::nan("");
  const KyGeVector3d z(0, 0, 1), x(1, 0, 0);
  // The route of examples/route-wizard.kys: a line, a quarter bend of 50, a line.
  const struct {
    const char* name;
    KyrEntityGeometry geometry;
    bool sound;
  } cases[] = {
      {"a point", point(P(1000, 1000)), true},
      {"a point at the reach", point(P(-1e11, 0, 1e11)), true},
      {"a point beyond the reach", point(P(0, 2e11)), false},
      {"a point not a number", point(P(nan, 0)), false},
      {"the example's first line", line(P(0, 0), P(950, 0)), true},
      {"the example's bend", arc(KyGeCircArc3d(P(950, 50), z, x, 50, 1.5 * std::numbers::pi, 2 * std::numbers::pi)),
       true},
      {"the example's last line", line(P(1000, 50), P(1000, 1000)), true},
      {"a line of no length", line(P(500, 0), P(500, 5e-5)), false},
      {"a line to beyond the reach", line(P(0, 0), P(0, 0, -1e12)), false},
      {"a line to no number", line(P(0, 0), P(0, nan)), false},
      // A sweep of 1e-6 about (0, 1.5e11) from (0, 0): its end 150000 along, 0.075 up.
      {"an arc about a centre beyond the reach",
       arc(KyGeCircArc3d(P(0, 1.5e11), z, -KyGeVector3d(0, 1, 0), 1.5e11, 0, 1e-6)), false},
      // About (9e10, 0) with radius 5e10, the centre within the reach: a quarter from 0 starts at
      // (1.4e11, 0), beyond it; the quarter before 0 ends there.
      {"an arc whose start lies beyond the reach",
       arc(KyGeCircArc3d(P(9e10, 0), z, x, 5e10, 0, 0.5 * std::numbers::pi)), false},
      {"an arc whose end lies beyond the reach",
       arc(KyGeCircArc3d(P(9e10, 0), z, x, 5e10, 1.5 * std::numbers::pi, 2 * std::numbers::pi)), false},
      {"the same arc within the reach", arc(KyGeCircArc3d(P(5e10, 0), z, x, 5e10, 0, 0.5 * std::numbers::pi)), true},
      {"a full circle", arc(KyGeCircArc3d(P(0, 0), z, x, 50, 0, 2 * std::numbers::pi)), false},
      {"an arc of no sweep", arc(KyGeCircArc3d(P(0, 0), z, x, 50, 1, 1)), false},
      // A half circle of radius 8e-5: its ends 1.6e-4 apart.
      {"an arc of radius 8e-5", arc(KyGeCircArc3d(P(0, 0), z, x, 8e-5, 0, std::numbers::pi)), false},
      {"nothing", KyrEntityGeometry(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RouteGeometrySound(c.geometry), c.sound);
  }
}

// The route's test of the whole with where the object lies, worked out by hand: a segment ends at
// the points it joins (each coordinate within 1e-4, the PDMS import's node rule), and the route's
// base lies within the reach (1e11 on an axis), for a
// point as for a segment. The bend of R 50 between (1000, 0) and (1100, 100) about the
// corner (1100, 0), whose tangents give 100, runs from (1000, 50) to (1050, 100): 50 from both.
TEST(RouteShape, ASegmentEndsAtItsPointsAndTheBaseLiesWithinTheReach) {
  const auto point = [](const KyGePoint3d& at) {
    KyrEntityGeometry g;
    g.setPoint(at);
    return g;
  };
  const auto line = [](const KyGePoint3d& a, const KyGePoint3d& b) {
    KyrEntityGeometry g;
    g.setLine(a, b);
    return g;
  };
  const auto arc = [](const KyGePoint3d& centre, double radius) {
    KyrEntityGeometry g;
    g.setArc(KyGeCircArc3d(centre, KyGeVector3d(0, 0, 1), KyGeVector3d(0, -1, 0), radius, 0, std::numbers::pi / 2));
    return g;
  };
  const auto place = [](const KyGePoint3d& base, std::optional<KyGePoint3d> start = {},
                        std::optional<KyGePoint3d> end = {}) {
    return RouteGeometryPlace{base, start, end};
  };
  const KyGePoint3d origin(0, 0, 0);
  const struct {
    const char* name;
    KyrEntityGeometry geometry;
    RouteGeometryPlace place;
    bool sound;
  } cases[] = {
      {"a line at its points", line(P(0, 0), P(100, 0)), place(origin, P(0, 0), P(100, 0)), true},
      {"a line 5e-5 off its end", line(P(0, 0), P(100, 0)), place(origin, P(0, 0), P(100, 5e-5)), true},
      {"a line 2e-4 off its end", line(P(0, 0), P(100, 0)), place(origin, P(0, 0), P(100, 2e-4)), false},
      // The node rule: each coordinate within 1e-4, whatever the distance (here 1.39e-4).
      {"a line 8e-5 off its end on three axes", line(P(0, 0), P(100, 0)),
       place(origin, P(0, 0), P(100.00008, 8e-5, -8e-5)), true},
      {"a line 1.01e-4 off its start on one axis", line(P(0, 0), P(100, 0)), place(origin, P(0, 0, 1.01e-4), P(100, 0)),
       false},
      {"a line reversed", line(P(0, 0), P(100, 0)), place(origin, P(100, 0), P(0, 0)), false},
      {"a line off its start", line(P(0, 0), P(100, 0)), place(origin, P(0, 1), P(100, 0)), false},
      {"the bend of R 100 at its points", arc(P(1000, 100), 100), place(origin, P(1000, 0), P(1100, 100)), true},
      {"the bend of R 50 between the same points", arc(P(1000, 100), 50), place(origin, P(1000, 0), P(1100, 100)),
       false},
      {"the bend of R 50 at its own ends", arc(P(1000, 100), 50), place(origin, P(1000, 50), P(1050, 100)), true},
      {"a line with its points not asked", line(P(0, 0), P(100, 0)), place(origin), true},
      {"a line on a base at the reach", line(P(0, 0), P(100, 0)), place(P(1e11, -1e11), P(0, 0), P(100, 0)), true},
      {"a line on a base at 1e99", line(P(0, 0), P(100, 0)), place(P(1e99, 0), P(0, 0), P(100, 0)), false},
      {"a point on a base at 1e99", point(P(100, 0)), place(P(1e99, 0)), false},
      {"a point on a base of no number", point(P(100, 0)), place(P(std::nan(""), 0)), false},
      {"a point on a base at 2e11", point(P(100, 0)), place(P(0, 0, 2e11)), false},
      {"a point on a base at the reach", point(P(100, 0)), place(P(0, 0, -1e11)), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RouteGeometrySound(c.geometry, c.place), c.sound);
  }
}

// The store holds both for every writer: AddSegment refused the bend of R 50 between points
// its arc does not reach (before, it was stored 50 from both points), and the base of a route is
// never set beyond the reach (before, a base at 1e99 was taken, and a point at (100, 0, 0) added
// on it read back at (0, 0, 0)). A refused edit leaves the route as it was.
TEST_F(RouteEdit, TheStoreHoldsSegmentEndsAndTheBase) {
  KyRouteManager m;
  const int a = AddPointAt(m, P(1000, 0));
  const int b = AddPointAt(m, P(1100, 100));
  const auto bend = [&](double radius) {
    KyRouteSegment s;
    s.m_nStart = a;
    s.m_nEnd = b;
    s.m_geometry.setArc(
        KyGeCircArc3d(P(1000, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(0, -1, 0), radius, 0, std::numbers::pi / 2));
    return m.AddSegment(s);
  };
  EXPECT_FALSE(bend(50));
  EXPECT_EQ(m.GetSegmentCount(), 0);
  const int counter = m.GetIdCounter();
  EXPECT_TRUE(bend(100));
  EXPECT_EQ(m.GetSegmentCount(), 1);
  EXPECT_EQ(m.GetIdCounter(), counter + 1);

  // A base beyond the reach is refused, the route's frame and positions as they were.
  EXPECT_FALSE(
      m.SetBaseCoordinateSystem(P(1e99, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, -1, 0), KyGeVector3d(0, 0, 1)));
  EXPECT_FALSE(
      m.SetBaseCoordinateSystem(P(0, 2e11), KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0), KyGeVector3d(0, 0, 1)));
  KyGePoint3d origin;
  KyGeVector3d x, y, z;
  ASSERT_TRUE(m.GetBaseCoordinateSystem(origin, x, y, z));
  EXPECT_TRUE(origin.isEqualTo(P(0, 0), KyGeTol(0, 0)));
  EXPECT_TRUE(x.isEqualTo(KyGeVector3d(1, 0, 0), KyGeTol(0, 0)));
  EXPECT_TRUE(WorldPosition(m, b).isEqualTo(P(1100, 100), KyGeTol(0, 0)));
  // At the reach it is taken, and what the route holds keeps its world position.
  EXPECT_TRUE(
      m.SetBaseCoordinateSystem(P(1e11, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, -1, 0), KyGeVector3d(0, 0, 1)));
  EXPECT_TRUE(WorldPosition(m, b).isEqualTo(P(1100, 100), KyGeTol(1e-4, 1e-4)));
  const int c = AddPointAt(m, P(100, 0));
  EXPECT_TRUE(WorldPosition(m, c).isEqualTo(P(100, 0), KyGeTol(1e-4, 1e-4)));
}

// SetSegment judges a new geometry at its points in the world. On a base whose axes are 10 long
// the route's own coordinates are a tenth of the world's: an end 1.6e-4 off its point in the
// world lies 1.6e-5 off in the route's coordinates, and is refused all the same; an end 8e-5 off
// on two axes is a join by the rule (each coordinate within 1e-4) and is taken.
TEST_F(RouteEdit, SetSegmentIsJudgedAtItsPointsInTheWorld) {
  KyRouteManager m;
  ASSERT_TRUE(
      m.SetBaseCoordinateSystem(P(0, 0), KyGeVector3d(10, 0, 0), KyGeVector3d(0, 10, 0), KyGeVector3d(0, 0, 10)));
  const int a = AddPointAt(m, P(0, 0));
  const int b = AddPointAt(m, P(1000, 0));
  const int line = AddLine(m, a, b);
  // The route's coordinates are the world's scaled down.
  KyGePoint3d stored;
  ASSERT_TRUE(m.FindPoint(b)->m_geometry.getPoint(stored));
  ASSERT_NEAR(stored.x, 100, 1e-9);
  const KyrEntityGeometry before = m.FindSegment(line)->m_geometry;
  const struct {
    const char* name;
    KyGePoint3d end;
    bool taken;
  } cases[] = {{"1.6e-4 off along X", P(1000.00016, 0), false}, {"8e-5 off on two axes", P(1000.00008, 0.00008), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteSegment s;
    ASSERT_TRUE(m.GetSegment(line, s));
    s.m_geometry.setLine(P(0, 0), c.end);
    EXPECT_EQ(m.SetSegment(line, s), c.taken);
    if (!c.taken) {
      EXPECT_TRUE(m.FindSegment(line)->m_geometry == before);
    }
  }
}

// SetSegment keeps a geometry as it is stored only while its ends meet its points: a line whose
// start point was moved on its own, given back unchanged, is refused (taken, the route would hold a
// line that leaves its start point 50 away); given back before the move it is taken.
TEST_F(RouteEdit, AGeometryKeptAsStoredIsRefusedOnceItsStartPointMoved) {
  KyRouteManager m;
  const int a = AddPointAt(m, P(0, 0));
  const int b = AddPointAt(m, P(1000, 0));
  const int line = AddLine(m, a, b);
  KyRouteSegment kept;
  ASSERT_TRUE(m.GetSegment(line, kept));
  EXPECT_TRUE(m.SetSegment(line, kept));
  KyRoutePoint start;
  ASSERT_TRUE(m.GetPoint(a, start));
  start.m_geometry.setPoint(P(0, 50));
  ASSERT_TRUE(m.SetPoint(a, start));
  const KyrEntityGeometry stored = m.FindSegment(line)->m_geometry;
  EXPECT_FALSE(m.SetSegment(line, kept));
  EXPECT_TRUE(m.FindSegment(line)->m_geometry == stored);
}

// The way into the route is the exact inverse of the way out, whatever the base's axes: on a base
// far from orthonormal (origin (10, 20, 30), X (1, 0, 0), Y (0.5, 1, 0), Z (0, 0.2, 1)) a point
// added at (1000, 400, 30) is kept at its coordinates in the base's frame, worked out by hand:
// (990, 380, 0) = a X + b Y + c Z gives c = 0, b = 380, a = 990 - 0.5 b = 800; and reads back where
// it was added.
TEST_F(RouteEdit, APointIsKeptInTheBasesFrameOnABaseFarFromOrthonormal) {
  KyRouteManager m;
  ASSERT_TRUE(m.SetBaseCoordinateSystem(P(10, 20, 30), KyGeVector3d(1, 0, 0), KyGeVector3d(0.5, 1, 0),
                                        KyGeVector3d(0, 0.2, 1)));
  const int id = AddPointAt(m, P(1000, 400, 30));
  KyGePoint3d kept;
  ASSERT_TRUE(m.FindPoint(id)->m_geometry.getPoint(kept));
  EXPECT_TRUE(kept.isEqualTo(P(800, 380, 0), KyGeTol(1e-9, 1e-9))) << kept.x << " " << kept.y << " " << kept.z;
  EXPECT_TRUE(WorldPosition(m, id).isEqualTo(P(1000, 400, 30), KyGeTol(1e-9, 1e-9)));
}

// Axes that span no space (Y along X): the way in and the way out are a bare shift both ways, so
// a point added at (1000, 400, 30) reads back there (the inverse taken as it came, the identity a
// singular frame gives, would read it back at (1400, 0, 30)). Axes that all but span no space (Y
// 1e-15 off X) keep positions the doubles cannot carry back (the point would read back at (1024,
// 400, 30)): the store takes no point there, the route as it was.
TEST_F(RouteEdit, APointReadsBackWhereItWasAddedOrIsRefused) {
  const struct {
    double off;
    bool added;
  } cases[] = {{0.0, true}, {1e-15, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.off);
    KyRouteManager m;
    ASSERT_TRUE(
        m.SetBaseCoordinateSystem(P(0, 0, 0), KyGeVector3d(1, 0, 0), KyGeVector3d(1, c.off, 0), KyGeVector3d(0, 0, 1)));
    KyRoutePoint point;
    point.m_geometry.setPoint(P(1000, 400, 30));
    ASSERT_EQ(m.AddPoint(point), c.added);
    if (!c.added) {
      EXPECT_EQ(m.GetPointCount(), 0);
      continue;
    }
    const KyGePoint3d back = WorldPosition(m, point.m_nId);
    EXPECT_TRUE(back.isEqualTo(P(1000, 400, 30), KyGeTol(1e-9, 1e-9))) << back.x << " " << back.y << " " << back.z;
  }
}

// SetSegment takes only a whole shape too: LBL's bend from (900, 0) to (1000, 100) laid again as
// an arc between the same points about a centre 1.5e11 to the left of their chord is refused and
// leaves the segment as it was (before, it was taken: its ends lie on its points); about a centre
// 1e6 off it is taken.
TEST_F(RouteEdit, SetSegmentTakesOnlyAWholeShape) {
  for (const double off : {1.5e11, 1e6}) {
    SCOPED_TRACE(off);
    KyRouteManager m;
    BuildLBL(m);
    KyRouteSegment s;
    ASSERT_TRUE(m.GetSegment(4, s));
    const KyrEntityGeometry before = s.m_geometry;
    const KyGeVector3d left = KyGeVector3d(-1, 1, 0).normal();
    const double h = 50 * std::sqrt(2.0), r = std::hypot(h, off), half = std::asin(h / r);
    s.m_geometry.setArc(KyGeCircArc3d(P(950, 50) + left * off, KyGeVector3d(0, 0, 1), -left, r, -half, half));
    KyGeCircArc3d arc;
    ASSERT_TRUE(s.m_geometry.getArc(arc));
    ASSERT_TRUE(arc.startPoint().isEqualTo(P(900, 0), KyGeTol(1e-4, 1e-4)));
    ASSERT_TRUE(arc.endPoint().isEqualTo(P(1000, 100), KyGeTol(1e-4, 1e-4)));
    const bool taken = off < 1e11;
    EXPECT_EQ(m.SetSegment(4, s), taken);
    KyRouteSegment after;
    ASSERT_TRUE(m.GetSegment(4, after));
    EXPECT_EQ(after.m_geometry == before, !taken);
  }
}

// Validation: one edited segment between two points, against its entry before the edit.
struct Validation {
  const char* name;
  KyrEntityGeometry before;
  KyrEntityGeometry edited;
  DWORD flags;
  bool valid;
};

KyrEntityGeometry Line(const KyGePoint3d& a, const KyGePoint3d& b) {
  KyrEntityGeometry g;
  g.setLine(a, b);
  return g;
}
KyrEntityGeometry Quarter(const KyGePoint3d& centre, double radius) {
  KyrEntityGeometry g;
  g.setArc(KyGeCircArc3d(centre, KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), radius, 0.0, std::numbers::pi / 2));
  return g;
}

TEST_F(RouteEdit, ValidationOfEditedSegments) {
  const double r = 50.0;
  const Validation cases[] = {
      {"long enough within 1e-4", Line(P(0, 0), P(100, 0)), Line(P(0, 0), P(99.99995, 0)), 0, true},
      {"too short", Line(P(0, 0), P(100, 0)), Line(P(0, 0), P(99.9, 0)), 0, false},
      {"reversed", Line(P(0, 0), P(200, 0)), Line(P(200, 0), P(0, 0)), 0, false},
      {"locked, moved sideways", Line(P(0, 0), P(200, 0)), Line(P(0, 10), P(200, 10)), 0x4, false},
      {"locked, slid along", Line(P(0, 0), P(200, 0)), Line(P(50, 0), P(250, 0)), 0x4, true},
      {"locked, turned", Line(P(0, 0), P(200, 0)), Line(P(0, 0), P(200, 20)), 0x4, false},
      {"unlocked, moved sideways", Line(P(0, 0), P(200, 0)), Line(P(0, 10), P(200, 10)), 0, true},
      {"radius 5e-6 under", Quarter(P(0, 0), r), Quarter(P(0, 0), r - 0.000005), 0, true},
      {"radius 1e-3 under", Quarter(P(0, 0), r), Quarter(P(0, 0), r - 0.001), 0, false},
      {"locked arc, other centre", Quarter(P(0, 0), 60), Quarter(P(1, 0), 60), 0x4, false},
      {"locked arc, other radius", Quarter(P(0, 0), 60), Quarter(P(0, 0), 61), 0x4, false},
      {"unlocked arc, other centre", Quarter(P(0, 0), 60), Quarter(P(1, 0), 60), 0, true},
  };
  for (const Validation& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    m.GetPipelineSettings().m_dMinStraight = 100.0;
    m.GetPipelineSettings().m_dMinBendRadius = r;
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (!c.edited.getLine(a, b)) {
      ASSERT_TRUE(c.edited.getArc(arc));
      a = arc.startPoint();
      b = arc.endPoint();
    }
    AddPointAt(m, a);
    AddPointAt(m, b);
    RouteSegmentEntryArray before, edited;
    RouteSegmentEntry entry;
    entry.m_nId = 2;
    entry.m_nStart = 0;
    entry.m_nEnd = 1;
    entry.m_nFlags = static_cast<int>(c.flags);
    entry.m_geometry = c.before;
    before.Add(entry);
    entry.m_geometry = c.edited;
    edited.Add(entry);
    EXPECT_EQ(m.ValidateEditedSegments(before, edited), c.valid);
  }
}

TEST_F(RouteEdit, ValidationOfEmptyListsAndMissingPoints) {
  KyRouteManager m;
  RouteSegmentEntryArray none, one;
  RouteSegmentEntry entry;
  entry.m_nId = 2;
  entry.m_nStart = 0;
  entry.m_nEnd = 1;
  entry.m_geometry = Line(P(0, 0), P(500, 0));
  one.Add(entry);
  EXPECT_TRUE(m.ValidateEditedSegments(none, none));
  EXPECT_FALSE(m.ValidateEditedSegments(none, one));
  EXPECT_FALSE(m.ValidateEditedSegments(one, none));
  EXPECT_FALSE(m.ValidateEditedSegments(one, one)); // its points do not exist
}

TEST_F(RouteEdit, RouteEndsAreTheLinesLoosePointsLinesStartingThere) {
  KyRouteManager m;
  BuildLBL(m);
  KyRoutePointArray points;
  KyrEntityGeometryArray lines;
  ASSERT_TRUE(m.CollectRouteEnds(points, lines));
  ASSERT_EQ(points.GetSize(), 2);
  ASSERT_EQ(lines.GetSize(), 2);
  for (int i = 0; i < 2; ++i) {
    KyGePoint3d end, a, b;
    points.GetData()[i].m_geometry.getPoint(end);
    ASSERT_TRUE(lines.GetData()[i].getLine(a, b));
    EXPECT_TRUE(Same(a, end));
    EXPECT_TRUE(Same(b, points.GetData()[i].m_nId == 0 ? P(900, 0) : P(1000, 100)));
  }
  // Ends on arcs only: nothing.
  KyRouteManager arcs;
  AddPointAt(arcs, P(900, 0));
  AddPointAt(arcs, P(1000, 100));
  AddArc(arcs, 0, LblArc(), 1);
  EXPECT_FALSE(arcs.CollectRouteEnds(points, lines));
  EXPECT_EQ(points.GetSize(), 0);
  EXPECT_EQ(lines.GetSize(), 0);
}

TEST_F(RouteEdit, LockedSegmentsAtAPointMustBeParallelLines) {
  struct Case {
    const char* name;
    KyGePoint3d third;
    bool lockOther, lockPoint;
    bool parallel;
  } cases[] = {
      {"corner, other locked", P(1000, 1000), true, false, false},
      {"corner, other free", P(1000, 1000), false, false, true},
      {"straight on, other locked", P(2000, 0), true, false, true},
      {"point locked", P(2000, 0), true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    AddPointAt(m, P(0, 0));
    AddPointAt(m, P(1000, 0));
    AddLine(m, 0, 1);
    AddPointAt(m, c.third);
    AddLine(m, 1, 3);
    if (c.lockOther)
      m.FindSegment(4)->m_dwFlags |= 0x4;
    if (c.lockPoint)
      m.FindPoint(1)->m_dwFlags |= 0x4;
    EXPECT_EQ(m.AreLockedSegmentsParallel(1, 2), c.parallel);
  }
  KyRouteManager m;
  BuildLBL(m);
  m.FindSegment(2)->m_dwFlags |= 0x4;
  EXPECT_FALSE(m.AreLockedSegmentsParallel(1, 4)); // an arc against a locked line
  EXPECT_FALSE(m.AreLockedSegmentsParallel(1, 99));
}

TEST_F(RouteEdit, ListingsAndFlagsRefresh) {
  KyRouteManager m;
  RoutePointEntryArray points;
  RouteSegmentEntryArray segments;
  EXPECT_FALSE(m.GetPointsAndSegments(points, segments));
  BuildL(m);
  m.FindPoint(1)->m_dwFlags = 0x4 | 0x40 | 0x4000 | 0x10000; // 0x4000 is no fitting bit
  ASSERT_TRUE(m.GetPointsAndSegments(points, segments));
  EXPECT_EQ(points.GetSize(), 3);
  EXPECT_EQ(segments.GetSize(), 2);
  for (int i = 0; i < points.GetSize(); ++i)
    if (points.GetData()[i].m_nId == 1) {
      EXPECT_EQ(points.GetData()[i].m_nFlags, 0x40 | 0x10000);
    }
  m.FindPoint(1)->m_dwFlags = 0x8000 | 0x8;
  ASSERT_TRUE(m.RefreshPointFlags(points));
  for (int i = 0; i < points.GetSize(); ++i)
    if (points.GetData()[i].m_nId == 1) {
      EXPECT_EQ(points.GetData()[i].m_nFlags, 0x8000);
    }
  RoutePointEntryArray empty;
  EXPECT_FALSE(m.RefreshPointFlags(empty));
}

TEST_F(RouteEdit, DeletingArcsTakesThemOffTheirPoints) {
  KyRouteManager m;
  BuildLBL(m);
  ASSERT_TRUE(m.DeleteArcSegments());
  EXPECT_EQ(m.FindSegment(4), nullptr);
  EXPECT_EQ(m.GetSegmentCount(), 2);
  EXPECT_EQ(Ids(m.FindPoint(1)->m_outgoing), std::vector<int>{});
  EXPECT_EQ(Ids(m.FindPoint(3)->m_incoming), std::vector<int>{});
  EXPECT_EQ(Ids(m.GetDeletedSegmentIds()), std::vector<int>{4});
}

} // namespace
