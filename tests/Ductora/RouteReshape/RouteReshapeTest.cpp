// Typed values on the fixture routes, checked against values worked out by hand (tangents
// from a point to a circle, fillets in right-angled corners, triangles of 30 and 60
// degrees): lengths in modes 3 to 5, radii in modes 1 and 2, angles in modes 6 to 10 and
// the 180-degree removal; refusals with their messages and the route left bit for bit as
// it was; the quiet path and its result lists; a second value on the same selection; the
// undo step of their own that the entry points open when the caller has none.
#include "RouteReshapeTestUtil.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace reshapetest;

class Reshape : public ReshapeHost {};

// The angle between two straight segments, each read from the corner outwards (degrees).
double AngleAt(const KyRouteManager& m, int own, int other) {
  KyRouteSegment a, b;
  KyGePoint3d a1, a2, b1, b2;
  if (!m.GetSegment(own, a) || !m.GetSegment(other, b) || !a.m_geometry.getLine(a1, a2) ||
      !b.m_geometry.getLine(b1, b2))
    return -1.0;
  // Own runs towards the corner, other away from it.
  return (a1 - a2).angleTo(b2 - b1) * 180.0 / std::numbers::pi;
}

// LLL: L and line 6 from point 3 to point 5 (2000,1000,0).
void BuildLLL(KyRouteManager& m) {
  BuildL(m);
  AddPointAt(m, P(2000, 1000));
  AddLine(m, 3, 5);
}

// A straight chain: 0 (0,0,0), 1 (1000,0,0), 3 (2000,0,0); lines 2 and 4.
void BuildStraight(KyRouteManager& m) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(2000, 0));
  AddLine(m, 1, 3);
}

TEST_F(Reshape, LengthsOnLAndLLL) {
  struct Case {
    const char* name;
    bool lll;
    int mode;
    KyGePoint3d p1, p3;
    KyGePoint3d line4Start, line4End;
  };
  const Case cases[] = {
      // The next straight keeps its far end and turns: |(1200,0)-(1000,1000)| = sqrt(200² + 1000²).
      {"mode 3 on L", false, 3, P(1200, 0), P(1000, 1000), P(1200, 0), P(1000, 1000)},
      // Mode 4 on L ("LL") and mode 5: everything beyond moves by d = (200,0,0).
      {"mode 4 on L", false, 4, P(1200, 0), P(1200, 1000), P(1200, 0), P(1200, 1000)},
      {"mode 5 on L", false, 5, P(1200, 0), P(1200, 1000), P(1200, 0), P(1200, 1000)},
      // LLL in mode 4: line 4 moves parallel to x = 1200 and meets line 6 at (1200,1000).
      {"mode 4 on LLL", true, 4, P(1200, 0), P(1200, 1000), P(1200, 0), P(1200, 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager& m = Fresh();
    c.lll ? BuildLLL(m) : BuildL(m);
    ASSERT_TRUE(SelectSegment(m, 2, c.mode));
    ASSERT_TRUE(m.SetSegmentDimensionValue(2, 1200));
    EXPECT_TRUE(Same(WorldPosition(m, 0), P(0, 0)));
    EXPECT_TRUE(Near(WorldPosition(m, 1), c.p1));
    EXPECT_TRUE(Near(WorldPosition(m, 3), c.p3));
    EXPECT_TRUE(LineIs(m, 2, P(0, 0), c.p1));
    EXPECT_TRUE(LineIs(m, 4, c.line4Start, c.line4End));
    if (c.mode == 3) {
      EXPECT_NEAR(LineLength(m, 4), 1019.804, 1e-3);
    }
    if (c.lll) {
      EXPECT_TRUE(Same(WorldPosition(m, 5), P(2000, 1000)));
      EXPECT_TRUE(LineIs(m, 6, P(1200, 1000), P(2000, 1000)));
      EXPECT_NEAR(LineLength(m, 6), 800.0, 1e-6);
    }
    EXPECT_TRUE(Messages().empty());
  }
}

// The value step on a route whose base is off the world origin, at (5000,-3000,200): the edited
// segments are judged at their points in one frame, and the step is the one the L at the origin
// takes (mode 3 to 1200: point 1 at (1200,0,0), line 4 from there to (1000,1000,0)). Judged with
// the points in the route's own frame, every step there was refused as "Invalid new dimension".
TEST_F(Reshape, AValueOnARouteWhoseBaseIsOffTheWorldOriginIsTaken) {
  for (const int mode : {3, 5}) {
    SCOPED_TRACE(mode);
    KyRouteManager& m = Fresh();
    ASSERT_TRUE(m.SetBaseCoordinateSystem(P(5000, -3000, 200), KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0),
                                          KyGeVector3d(0, 0, 1)));
    BuildL(m);
    ASSERT_TRUE(SelectSegment(m, 2, mode));
    EXPECT_TRUE(m.SetSegmentDimensionValue(2, 1200));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Same(WorldPosition(m, 0), P(0, 0)));
    EXPECT_TRUE(Near(WorldPosition(m, 1), P(1200, 0)));
    const KyGePoint3d far = mode == 3 ? P(1000, 1000) : P(1200, 1000);
    EXPECT_TRUE(Near(WorldPosition(m, 3), far));
    EXPECT_TRUE(LineIs(m, 2, P(0, 0), P(1200, 0)));
    EXPECT_TRUE(LineIs(m, 4, P(1200, 0), far));
  }
}

// Line 2 of LBL to 700 in mode 3: the bend (radius 100) slides to centre (700,100,0); from
// E = (1000,1000,0) the tangent to that circle on the far side touches it at
// (700,100) + 100·(cos a, sin a), a = atan2(900,300) − acos(100/√(300²+900²)), which is
// (797.673,78.553,0); the sweep is a + 90° = 77.616°.
TEST_F(Reshape, LineBeforeABendInModeThree) {
  KyRouteManager& m = Fresh();
  BuildLBL(m);
  ASSERT_TRUE(SelectSegment(m, 2, 3));
  ASSERT_TRUE(m.SetSegmentDimensionValue(2, 700));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(700, 0), 1e-6));
  EXPECT_TRUE(Near(WorldPosition(m, 3), P(797.673, 78.553), 1e-3));
  EXPECT_TRUE(Same(WorldPosition(m, 5), P(1000, 1000)));
  const KyGeCircArc3d bend = ArcOf(m, 4);
  EXPECT_NEAR(bend.radius(), 100.0, 1e-6);
  EXPECT_TRUE(Near(bend.center(), P(700, 100), 1e-6));
  EXPECT_TRUE(Near(bend.startPoint(), P(700, 0), 1e-6));
  EXPECT_TRUE(Near(bend.endPoint(), P(797.673, 78.553), 1e-3));
  EXPECT_NEAR((bend.endAng() - bend.startAng()) * 180.0 / std::numbers::pi, 77.616, 1e-3);
  EXPECT_TRUE(LineIs(m, 6, P(797.673, 78.553), P(1000, 1000)));
  EXPECT_NEAR(LineLength(m, 6), 943.398, 1e-3);
  EXPECT_NEAR(TotalLength(m), 1778.863, 1e-3);
}

// The bend of LBL to radius 150. Mode 1: the tangent points slide along the legs of the
// corner (1000,0,0), 150 from it. Mode 2: the start stays, the centre goes to (900,150,0),
// and everything beyond moves by (50,50,0).
TEST_F(Reshape, BendRadiusInModesOneAndTwo) {
  struct Case {
    const char* name;
    int mode;
    bool lockLine6;
    KyGePoint3d p1, p3, p5, centre;
    double total;
  };
  const Case cases[] = {
      {"mode 1", 1, false, P(850, 0), P(1000, 150), P(1000, 1000), P(850, 150), 1935.619},
      {"mode 2", 2, false, P(900, 0), P(1050, 150), P(1050, 1050), P(900, 150), 2035.619},
      // A locked line 6 that moves sideways fails the check; mode 2 applies anyway.
      {"mode 2, line 6 locked", 2, true, P(900, 0), P(1050, 150), P(1050, 1050), P(900, 150), 2035.619},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager& m = Fresh();
    BuildLBL(m);
    EXPECT_NEAR(TotalLength(m), 1957.080, 1e-3);
    if (c.lockLine6) {
      ASSERT_TRUE(m.SetSegmentLocked(6, true));
    }
    ASSERT_TRUE(SelectSegment(m, 4, c.mode));
    ASSERT_TRUE(m.SetSegmentDimensionValue(4, 150));
    EXPECT_TRUE(Near(WorldPosition(m, 1), c.p1, 1e-6));
    EXPECT_TRUE(Near(WorldPosition(m, 3), c.p3, 1e-6));
    EXPECT_TRUE(Near(WorldPosition(m, 5), c.p5, 1e-6));
    const KyGeCircArc3d bend = ArcOf(m, 4);
    EXPECT_NEAR(bend.radius(), 150.0, 1e-6);
    EXPECT_TRUE(Near(bend.center(), c.centre, 1e-6));
    EXPECT_TRUE(Near(bend.startPoint(), c.p1, 1e-6));
    EXPECT_TRUE(Near(bend.endPoint(), c.p3, 1e-6));
    EXPECT_TRUE(LineIs(m, 2, P(0, 0), c.p1));
    EXPECT_TRUE(LineIs(m, 6, c.p3, c.p5));
    EXPECT_NEAR(TotalLength(m), c.total, 1e-3);
    // The corner of the two legs stays where it was.
    KyGePoint3d corner;
    KyRouteSegment a, b;
    m.GetSegment(2, a);
    m.GetSegment(6, b);
    KyGePoint3d a1, a2, b1, b2;
    a.m_geometry.getLine(a1, a2);
    b.m_geometry.getLine(b1, b2);
    ASSERT_TRUE(IntersectLines(a1, a2, b1, b2, corner, 0));
    EXPECT_TRUE(Near(corner, c.mode == 1 ? P(1000, 0) : P(1050, 0), 1e-6));
    EXPECT_TRUE(Messages().empty());
  }
}

// The corner of L {2,4,1} from 90 to 60 degrees. tan 60° = 1000/577.350 and
// 1000 − 1000·cos 30° = 133.975, 1000·sin 30° = 500.
TEST_F(Reshape, AngleOfLInEachMode) {
  struct Case {
    int mode;
    KyGePoint3d p0, p1, p3;
  };
  const Case cases[] = {
      {6, P(0, 0), P(1000, -577.350), P(1000, 1000)},
      {7, P(0, 0), P(1577.350, 0), P(1000, 1000)},
      {8, P(133.975, 500), P(1000, 0), P(1000, 1000)},
      {10, P(133.975, 500), P(1000, 0), P(1000, 1000)},
      // The second side: line 4 turns to (1000,0) + 1000·(−cos 60°, sin 60°).
      {9, P(0, 0), P(1000, 0), P(500, 866.025)},
      {11, P(0, 0), P(1000, 0), P(500, 866.025)},
  };
  const DimensionKey key{2, 4, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    KyRouteManager& m = Fresh();
    BuildL(m);
    ASSERT_TRUE(m.ShowDimensions(true, false));
    ASSERT_TRUE(SelectAngle(m, key, c.mode));
    ASSERT_TRUE(m.SetDimensionValue(key, 60));
    EXPECT_TRUE(Near(WorldPosition(m, 0), c.p0, 1e-3));
    EXPECT_TRUE(Near(WorldPosition(m, 1), c.p1, 1e-3));
    EXPECT_TRUE(Near(WorldPosition(m, 3), c.p3, 1e-3));
    EXPECT_TRUE(LineIs(m, 2, c.p0, c.p1));
    EXPECT_TRUE(LineIs(m, 4, c.p1, c.p3));
    if (c.mode == 6) {
      EXPECT_NEAR(LineLength(m, 4), 1577.350, 1e-3);
    }
    // The new angle between the two lines.
    const KyGeVector3d u1 = WorldPosition(m, 0) - WorldPosition(m, 1), u2 = WorldPosition(m, 3) - WorldPosition(m, 1);
    EXPECT_NEAR(u1.angleTo(u2) * 180.0 / std::numbers::pi, 60.0, 1e-6);
    // The dimension stays, in its mode, with its new text.
    const RouteDimension* dimension = m.FindDimension(key);
    ASSERT_NE(dimension, nullptr);
    EXPECT_TRUE(dimension->m_nFlags & (0x100 << (c.mode - 6)));
    EXPECT_EQ(dimtest::DimText(dimension->m_pGraphics->geometry(false).GetData()[0]), W("60\xB0"));
    EXPECT_TRUE(Messages().empty());
  }
}

// The branch beyond the bend of LBL turns to 60 degrees (mode 10 across the bend {2,6,4}):
// the bend keeps its start (1000,100,0) and centre and sweeps 180° − 60° = 120°, ending at
// (900,100) + 100·(cos −120°, sin −120°) = (850,13.397); line 2 leaves it along the tangent
// (−cos 30°, sin 30°) with its 900, to (70.577,463.397).
TEST_F(Reshape, BranchBeyondABendTurns) {
  KyRouteManager& m = Fresh();
  BuildLBL(m);
  ASSERT_TRUE(m.ShowDimensions(true, false));
  const DimensionKey key{2, 6, 4};
  ASSERT_TRUE(SelectAngle(m, key, 10));
  ASSERT_TRUE(m.SetDimensionValue(key, 60));
  EXPECT_TRUE(Near(WorldPosition(m, 0), P(70.577, 463.397), 1e-3));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(850, 13.397), 1e-3));
  EXPECT_TRUE(Same(WorldPosition(m, 3), P(1000, 100)));
  EXPECT_TRUE(Same(WorldPosition(m, 5), P(1000, 1000)));
  const KyGeCircArc3d bend = ArcOf(m, 4);
  EXPECT_TRUE(Near(bend.center(), P(900, 100), 1e-6));
  EXPECT_NEAR(bend.radius(), 100.0, 1e-9);
  EXPECT_NEAR((bend.endAng() - bend.startAng()) * 180.0 / std::numbers::pi, 120.0, 1e-6);
  EXPECT_TRUE(Near(bend.startPoint(), WorldPosition(m, 1), 1e-6));
  EXPECT_TRUE(Near(bend.endPoint(), P(1000, 100), 1e-6));
  EXPECT_NEAR(LineLength(m, 2), 900.0, 1e-6);
}

// A bend with one straight neighbour in mode 1: the end on the line stays, the free end
// follows the radius. Without a neighbour there is nothing to keep it in place.
TEST_F(Reshape, BendWithOneNeighbourInModeOne) {
  KyRouteManager& m = Fresh();
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1100, 100));
  AddArc(m, 1,
         KyGeCircArc3d(P(1000, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(0, -1, 0), 100.0, 0.0, std::numbers::pi / 2),
         3);
  ASSERT_TRUE(SelectSegment(m, 4, 1));
  ASSERT_TRUE(m.SetSegmentDimensionValue(4, 150));
  EXPECT_TRUE(Same(WorldPosition(m, 1), P(1000, 0)));
  EXPECT_TRUE(Near(WorldPosition(m, 3), P(1150, 150), 1e-6));
  EXPECT_TRUE(Near(ArcOf(m, 4).center(), P(1000, 150), 1e-6));

  KyRouteManager& alone = Fresh();
  AddPointAt(alone, P(1000, 0));
  AddPointAt(alone, P(1100, 100));
  AddArc(alone, 0,
         KyGeCircArc3d(P(1000, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(0, -1, 0), 100.0, 0.0, std::numbers::pi / 2),
         1);
  ASSERT_TRUE(SelectSegment(alone, 2, 1));
  const RoutePicture before = Picture(alone);
  EXPECT_FALSE(alone.SetSegmentDimensionValue(2, 150));
  EXPECT_TRUE(Picture(alone) == before);
}

// Mode 10 with 180: the branch turns by −90° about the corner, point 0 to (1000,−1000,0),
// and the dimension is gone from the map and from the index of its three ids.
TEST_F(Reshape, HalfTurnRemovesTheAngleDimension) {
  KyRouteManager& m = Fresh();
  BuildL(m);
  ASSERT_TRUE(m.ShowDimensions(true, false));
  const DimensionKey key{2, 4, 1};
  ASSERT_TRUE(SelectAngle(m, key, 10));
  ASSERT_TRUE(m.SetDimensionValue(key, 180));
  EXPECT_TRUE(Near(WorldPosition(m, 0), P(1000, -1000), 1e-6));
  EXPECT_TRUE(Same(WorldPosition(m, 1), P(1000, 0)));
  EXPECT_TRUE(LineIs(m, 2, P(1000, -1000), P(1000, 0)));
  EXPECT_EQ(m.FindDimension(key), nullptr);
  for (int id : {2, 4, 1}) {
    const auto* keys = m.GetDimensionKeysOf(id);
    if (!keys)
      continue;
    for (int i = 0; i < keys->GetSize(); ++i)
      EXPECT_FALSE(keys->GetData()[i] == key) << id;
  }
}

// Mode 8 on "LL": 0 (0,1000,0), 1 (0,0,0), 3 (1000,0,0), 5 (1000,1000,0), corner {4,6,3}
// to 60°: line 4 turns about point 3 and point 1 slides along line 2 to where the ray from
// (1000,0) at 60° from line 6 meets x = 0: y = 1000·tan 30° = 577.350.
TEST_F(Reshape, TurningTheBoundPointAlongTheLineBeyond) {
  KyRouteManager& m = Fresh();
  AddPointAt(m, P(0, 1000));
  AddPointAt(m, P(0, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1000, 0));
  AddLine(m, 1, 3);
  AddPointAt(m, P(1000, 1000));
  AddLine(m, 3, 5);
  ASSERT_TRUE(m.ShowDimensions(true, false));
  const DimensionKey key{4, 6, 3};
  ASSERT_NE(m.FindDimension(key), nullptr);
  ASSERT_TRUE(SelectAngle(m, key, 8));
  ASSERT_TRUE(m.SetDimensionValue(key, 60));
  EXPECT_TRUE(Same(WorldPosition(m, 0), P(0, 1000)));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(0, 577.350), 1e-3));
  EXPECT_TRUE(Same(WorldPosition(m, 3), P(1000, 0)));
  EXPECT_TRUE(Same(WorldPosition(m, 5), P(1000, 1000)));
  EXPECT_NEAR(LineLength(m, 2), 422.650, 1e-3);
  EXPECT_TRUE(LineIs(m, 4, P(0, 577.350), P(1000, 0)));
}

// Refused values: the message, and the route exactly as it was (also its flags).
TEST_F(Reshape, RefusalsLeaveTheRouteAsItWas) {
  enum Route { kL, kLBL, kStraight };
  struct Case {
    const char* name;
    Route route;
    int select; // segment selected (-1: the corner of L)
    int mode;
    int segment; // segment given the value (-1: the corner, -2: a missing key)
    double value;
    const char* message; // shown before "Invalid new dimension" when not null
    bool trace;
  };
  const Case cases[] = {
      {"99 on a line", kL, 2, 3, 2, 99, "The length of segment must be not less than 100.0000 .", false},
      {"49 on an arc", kLBL, 4, 1, 4, 49, "Bend radius must be not less than 50.0000 .", false},
      {"a line reversed", kStraight, 2, 3, 2, 2500, nullptr, false},
      {"0 degrees", kL, -1, 6, -1, 0, nullptr, false},
      {"a missing segment", kL, 2, 3, 77, 500, nullptr, false},
      {"a missing key", kL, -1, 6, -2, 60, nullptr, false},
      {"an arc in mode 3", kLBL, 2, 3, 4, 150, nullptr, true},
      {"a line in mode 1", kLBL, 4, 1, 2, 500, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager& m = Fresh();
    c.route == kL ? BuildL(m) : c.route == kLBL ? BuildLBL(m) : BuildStraight(m);
    const DimensionKey key{2, 4, 1};
    if (c.select == -1) {
      ASSERT_TRUE(m.ShowDimensions(true, false));
      ASSERT_TRUE(SelectAngle(m, key, c.mode));
    } else {
      ASSERT_TRUE(SelectSegment(m, c.select, c.mode));
    }
    const RoutePicture before = Picture(m);
    const int steps = m.GetUndoStepCount();
    Messages();
    Traces();
    bool ok = true;
    if (c.segment == -1)
      ok = m.SetDimensionValue(key, c.value);
    else if (c.segment == -2)
      ok = m.SetDimensionValue(DimensionKey{2, 4, 99}, c.value);
    else
      ok = m.SetSegmentDimensionValue(c.segment, c.value);
    EXPECT_FALSE(ok);
    std::vector<std::u16string> expected;
    if (c.message)
      expected.push_back(W(c.message));
    expected.push_back(u"Invalid new dimension");
    EXPECT_EQ(Messages(), expected);
    const std::vector<std::string> traces = Traces();
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "Incorrect subroute mode!"), c.trace ? 1 : 0);
    EXPECT_TRUE(Picture(m) == before);
    EXPECT_EQ(m.GetUndoStepCount(), steps);
    EXPECT_FALSE(m.IsStepOpen());
  }
}

// Mode 5 on a square ring 0 (0,0) - 1 (1000,0) - 3 (1000,1000) - 5 (0,1000) - 0: everything
// beyond point 1 moves by (200,0,0), and line 7, which closes the ring at the fixed end,
// is laid anew from (200,1000,0) to (0,0,0).
TEST_F(Reshape, ALoopIsClosedByItsLastLine) {
  KyRouteManager& m = Fresh();
  BuildL(m);
  AddPointAt(m, P(0, 1000));
  AddLine(m, 3, 5);
  AddLine(m, 5, 0);
  ASSERT_TRUE(SelectSegment(m, 2, 5));
  ASSERT_TRUE(m.SetSegmentDimensionValue(2, 1200));
  EXPECT_TRUE(Same(WorldPosition(m, 0), P(0, 0)));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(1200, 0)));
  EXPECT_TRUE(Near(WorldPosition(m, 3), P(1200, 1000)));
  EXPECT_TRUE(Near(WorldPosition(m, 5), P(200, 1000)));
  EXPECT_TRUE(LineIs(m, 6, P(1200, 1000), P(200, 1000)));
  EXPECT_TRUE(LineIs(m, 7, P(200, 1000), P(0, 0)));
}

// The minimum itself is accepted; a radius of 50 too.
TEST_F(Reshape, ValuesAtTheMinimumsAreAccepted) {
  KyRouteManager& m = Fresh();
  BuildL(m);
  ASSERT_TRUE(SelectSegment(m, 2, 5));
  EXPECT_TRUE(m.SetSegmentDimensionValue(2, 100));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(100, 0), 1e-9));
  KyRouteManager& lbl = Fresh();
  BuildLBL(lbl);
  ASSERT_TRUE(SelectSegment(lbl, 4, 2));
  EXPECT_TRUE(lbl.SetSegmentDimensionValue(4, 50));
  EXPECT_NEAR(ArcOf(lbl, 4).radius(), 50.0, 1e-9);
  EXPECT_TRUE(Messages().empty());
}

// In a tentative step: no message, the moved points and reshaped segments in the result
// lists, and the rollback takes it all back.
TEST_F(Reshape, TentativeStepReportsResultsQuietly) {
  KyRouteManager& m = Fresh();
  BuildL(m);
  ASSERT_TRUE(SelectSegment(m, 2, 3));
  const RoutePicture before = Picture(m);
  const RoutingState state;
  ASSERT_TRUE(m.BeginUndoStep(state, true));
  Messages();
  EXPECT_FALSE(m.SetSegmentDimensionValue(2, 99));
  EXPECT_TRUE(Messages().empty());
  ASSERT_TRUE(m.SetSegmentDimensionValue(2, 1200));
  EXPECT_TRUE(Messages().empty());
  // Point 1 moved; line 4 (the subroute) and line 2 (the edited one) reshaped.
  const RouteObjectStateArray& moved = m.GetMovedPoints();
  ASSERT_EQ(moved.GetSize(), 1);
  KyGePoint3d at;
  EXPECT_EQ(moved.GetData()[0].m_nObject, 1);
  ASSERT_TRUE(moved.GetData()[0].m_geometry.getPoint(at));
  EXPECT_TRUE(Near(at, P(1200, 0)));
  const RouteObjectStateArray& reshaped = m.GetReshapedSegments();
  ASSERT_EQ(reshaped.GetSize(), 2);
  EXPECT_EQ(reshaped.GetData()[0].m_nObject, 4);
  EXPECT_EQ(reshaped.GetData()[0].m_nValues[0], 1);
  EXPECT_EQ(reshaped.GetData()[0].m_nValues[1], 3);
  KyGePoint3d a, b;
  ASSERT_TRUE(reshaped.GetData()[0].m_geometry.getLine(a, b));
  EXPECT_TRUE(Near(a, P(1200, 0)) && Near(b, P(1000, 1000)));
  EXPECT_EQ(reshaped.GetData()[1].m_nObject, 2);
  ASSERT_TRUE(reshaped.GetData()[1].m_geometry.getLine(a, b));
  EXPECT_TRUE(Near(a, P(0, 0)) && Near(b, P(1200, 0)));
  ASSERT_TRUE(m.RollbackUndoStep(state));
  const RoutePicture after = Picture(m);
  ASSERT_EQ(after.points.size(), before.points.size());
  for (size_t i = 0; i < after.points.size(); ++i)
    EXPECT_TRUE(after.points[i].geometry == before.points[i].geometry);
  for (size_t i = 0; i < after.segments.size(); ++i)
    EXPECT_TRUE(after.segments[i].geometry == before.segments[i].geometry);
  // A failure inside the tentative step leaves the lists empty.
  ASSERT_TRUE(m.BeginUndoStep(state, true));
  EXPECT_FALSE(m.SetSegmentDimensionValue(2, 99));
  EXPECT_EQ(m.GetMovedPoints().GetSize(), 0);
  EXPECT_EQ(m.GetReshapedSegments().GetSize(), 0);
  ASSERT_TRUE(m.RollbackUndoStep(state));
}

// After a success the chains hold the new state: a second value works on the same
// selection, and the lists are empty again.
TEST_F(Reshape, ASecondValueAppliesToTheSameSelection) {
  KyRouteManager& m = Fresh();
  BuildL(m);
  ASSERT_TRUE(SelectSegment(m, 2, 3));
  ASSERT_TRUE(m.SetSegmentDimensionValue(2, 1200));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(1200, 0)));
  EXPECT_TRUE(Near(At(m.GetSubrouteChains().GetData()[0].m_points.GetData()[0]), P(1200, 0)));
  ASSERT_TRUE(m.SetSegmentDimensionValue(2, 800));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(800, 0)));
  EXPECT_TRUE(LineIs(m, 4, P(800, 0), P(1000, 1000)));
  EXPECT_EQ(m.GetMovedPoints().GetSize(), 0);
  EXPECT_EQ(m.GetReshapedSegments().GetSize(), 0);
}

// Without an open step each value is an undo step of its own; inside the caller's step it
// joins that step.
TEST_F(Reshape, UndoStepsOfTheirOwn) {
  KyRouteManager& m = Fresh();
  BuildL(m);
  ASSERT_TRUE(SelectSegment(m, 2, 3));
  const RoutePicture before = Picture(m);
  ASSERT_TRUE(m.SetSegmentDimensionValue(2, 1200));
  EXPECT_FALSE(m.IsStepOpen());
  EXPECT_EQ(m.GetUndoStepCount(), 1);
  const RoutingState state;
  ASSERT_TRUE(m.Undo(state));
  EXPECT_TRUE(Same(WorldPosition(m, 1), P(1000, 0)));
  EXPECT_TRUE(LineIs(m, 4, P(1000, 0), P(1000, 1000), 0.0));
  // The caller's step holds the change; nothing is committed for it.
  ASSERT_TRUE(SelectSegment(m, 2, 3));
  ASSERT_TRUE(m.BeginUndoStep(state, false));
  ASSERT_TRUE(m.SetSegmentDimensionValue(2, 1500));
  EXPECT_TRUE(m.IsStepOpen());
  ASSERT_TRUE(m.RollbackUndoStep(state));
  EXPECT_TRUE(Same(WorldPosition(m, 1), P(1000, 0)));
  (void)before;
}

// An angle whose corner slides (mode 6) set while a line's subroute is the selection: that
// chain runs from the own line over the corner along the other, and the slide reads it back
// from the corner. L, line 2's subroute in modes 3, 4 and 5, 60°: line 2 turns about (0,0,0)
// to meet x = 1000 at (1000, −1000 tan 30°) = (1000, −577.350). LBL {2,6,4}, line 2's subroute,
// 60°: the virtual corner goes to (1000, −577.350) as on L; the bend of radius 100 takes its
// tangent length 100 / tan 30° = 173.205 from it on each leg: on line 6 at (1000, −404.145), on
// line 2 at (1000, −577.350) − 173.205 (cos 30°, −sin 30°) = (850, −490.748); its centre 100 left
// of the first, (900, −404.145).
TEST_F(Reshape, ASlidingCornerReadsALinesSubrouteFromTheCorner) {
  const struct {
    const char* name;
    bool bend;
    int lineMode;
    KyGePoint3d own, otherStart;
  } cases[] = {
      {"L, line 2 in mode 3", false, 3, P(1000, -577.350), P(1000, -577.350)},
      {"L, line 2 in mode 4", false, 4, P(1000, -577.350), P(1000, -577.350)},
      {"L, line 2 in mode 5", false, 5, P(1000, -577.350), P(1000, -577.350)},
      {"LBL, line 2 in mode 3", true, 3, P(850, -490.748), P(1000, -404.145)},
      {"LBL, line 2 in mode 5", true, 5, P(850, -490.748), P(1000, -404.145)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager& m = Fresh();
    c.bend ? BuildLBL(m) : BuildL(m);
    ASSERT_TRUE(m.ShowAll(true));
    ASSERT_TRUE(m.ShowDimensions(true, false));
    const DimensionKey key = c.bend ? DimensionKey{2, 6, 4} : DimensionKey{2, 4, 1};
    const int other = c.bend ? 6 : 4, far = c.bend ? 5 : 3;
    ASSERT_TRUE(SelectAngle(m, key, 6));
    ASSERT_TRUE(SelectSegment(m, 2, c.lineMode));
    ASSERT_EQ(m.GetSubrouteChains().GetData()[0].m_segments.GetData()[0].m_nId, 2) << "the line's own subroute";
    ASSERT_TRUE(m.SetDimensionValue(key, 60));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Near(WorldPosition(m, 0), P(0, 0), 1e-3));
    EXPECT_TRUE(Near(WorldPosition(m, 1), c.own, 1e-3));
    EXPECT_TRUE(LineIs(m, 2, P(0, 0), c.own));
    const int corner = c.bend ? 3 : 1;
    EXPECT_TRUE(Near(WorldPosition(m, corner), c.otherStart, 1e-3));
    EXPECT_TRUE(LineIs(m, other, c.otherStart, P(1000, 1000)));
    EXPECT_TRUE(Near(WorldPosition(m, far), P(1000, 1000), 1e-3));
    if (c.bend) {
      const KyGeCircArc3d arc = ArcOf(m, 4);
      EXPECT_TRUE(Near(arc.center(), P(900, -404.145), 1e-3));
      EXPECT_NEAR(arc.radius(), 100.0, 1e-9);
      EXPECT_TRUE(Near(arc.startPoint(), c.own, 1e-3));
      EXPECT_TRUE(Near(arc.endPoint(), c.otherStart, 1e-3));
    }
    EXPECT_NEAR(AngleAt(m, 2, other), 60.0, 1e-6);
  }
}

// Angles that turn the own line (modes 8 to 11) set while a line's subroute of L is the
// selection. Where that subroute is the own line's from its bound end (line 4's, its end
// (1000,1000,0) moving, for modes 9 and 11) the value is made as on the dimension's own
// subroute: line 4 turned to (1000,0) + 1000·(−cos 60°, sin 60°) = (500, 866.025). Where it is
// not, the value is refused and the route left as it was: line 2's subroute in modes 8 and 9
// (taken as applied while the angle stayed 90°), in mode 11, and line 4's in mode 10 (which
// turned line 4, storing 120°).
TEST_F(Reshape, AnAngleTurnedOverALinesSubrouteIsMadeOrRefused) {
  const struct {
    int mode, line;
    bool made;
  } cases[] = {{8, 2, false}, {9, 2, false}, {10, 4, false}, {11, 2, false}, {9, 4, true}, {11, 4, true}};
  const DimensionKey key{2, 4, 1};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", line " + std::to_string(c.line));
    KyRouteManager& m = Fresh();
    BuildL(m);
    ASSERT_TRUE(m.ShowAll(true));
    ASSERT_TRUE(m.ShowDimensions(true, false));
    ASSERT_TRUE(SelectAngle(m, key, c.mode));
    ASSERT_TRUE(SelectSegment(m, c.line, 5));
    const RoutePicture before = Picture(m);
    EXPECT_EQ(m.SetDimensionValue(key, 60), c.made);
    if (!c.made) {
      EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Invalid new dimension"});
      EXPECT_TRUE(Picture(m) == before);
      continue;
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Near(WorldPosition(m, 0), P(0, 0), 1e-3));
    EXPECT_TRUE(Near(WorldPosition(m, 1), P(1000, 0), 1e-3));
    EXPECT_TRUE(Near(WorldPosition(m, 3), P(500, 866.025), 1e-3));
    EXPECT_TRUE(LineIs(m, 4, P(1000, 0), P(500, 866.025)));
    EXPECT_NEAR(AngleAt(m, 2, 4), 60.0, 1e-6);
  }
}

// The same slide where the own line's far end goes on into a bend: a line's subroute walked
// from that end holds nothing beyond it, and turning line 6 about (0,900,0) would leave bend 4
// off its tangent. The value is refused and the route left as it was; on the dimension's own
// subroute, which holds the bend, the same value is made.
TEST_F(Reshape, ASlidingCornerIsRefusedWhereTheLinesSubrouteLeavesABendOut) {
  KyRouteManager& m = Fresh();
  // Line 2, bend 4 at (0,1000,0), line 6 to the corner point 5 at (0,0,0), line 8 to (1000,0,0).
  BuildPath(m, {P(-1000, 1000), P(0, 1000), P(0, 0), P(1000, 0)}, {100, 0});
  ASSERT_TRUE(m.ShowAll(true));
  ASSERT_TRUE(m.ShowDimensions(true, false));
  const DimensionKey key{6, 8, 5};
  ASSERT_TRUE(SelectAngle(m, key, 6));
  ASSERT_TRUE(SelectSegment(m, 6, 5));
  const RoutePicture before = Picture(m);
  EXPECT_FALSE(m.SetDimensionValue(key, 60));
  EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Invalid new dimension"});
  EXPECT_TRUE(Picture(m) == before);
  ASSERT_TRUE(SelectAngle(m, key, 6));
  EXPECT_TRUE(m.SetDimensionValue(key, 60));
  EXPECT_NEAR(AngleAt(m, 6, 8), 60.0, 1e-6);
}

} // namespace

namespace {

using namespace reshapetest;

class ReshapeAfterUndo : public ReshapeHost {};

// The U: 0 (0,1000,0), 1 (0,0,0), 3 (1000,0,0), 5 (1000,1000,0); lines 2, 4 and 6.
void BuildU(KyRouteManager& m) {
  AddPointAt(m, P(0, 1000));
  AddPointAt(m, P(0, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1000, 0));
  AddLine(m, 1, 3);
  AddPointAt(m, P(1000, 1000));
  AddLine(m, 3, 5);
}
void BuildLBLRoute(KyRouteManager& m) { BuildLBL(m); }

// Lines by their ends, arcs by centre, ends and radius (1e-6).
bool NearGeometry(const KyrEntityGeometry& a, const KyrEntityGeometry& b) {
  KyGePoint3d a1, a2, b1, b2;
  KyGeCircArc3d arcA, arcB;
  if (a.getLine(a1, a2) && b.getLine(b1, b2))
    return Near(a1, b1) && Near(a2, b2);
  if (a.getArc(arcA) && b.getArc(arcB))
    return Near(arcA.center(), arcB.center()) && Near(arcA.startPoint(), arcB.startPoint()) &&
           Near(arcA.endPoint(), arcB.endPoint()) && std::fabs(arcA.radius() - arcB.radius()) <= 1e-6;
  return false;
}

// A value typed after another value on the same selection was undone reshapes the route as
// the same value on a fresh route does: the undo leaves the angle dimension in its chosen mode
// and the selection's chains on the route as it now lies.
TEST_F(ReshapeAfterUndo, AValueAfterAnUndoneValueIsTheFreshRoutesValue) {
  const struct {
    const char* name;
    void (*build)(KyRouteManager&);
    int segment; // -1: the angle of key
    DimensionKey key;
    int mode;
    double first, second;
  } cases[] = {
      {"length in mode 3", BuildL, 2, DimensionKey(), 3, 1200, 800},
      {"length in mode 5", BuildU, 4, DimensionKey(), 5, 1300, 700},
      {"radius in mode 1", BuildLBLRoute, 4, DimensionKey(), 1, 150, 80},
      {"radius in mode 2", BuildLBLRoute, 4, DimensionKey(), 2, 150, 80},
      {"angle of L in mode 6", BuildL, -1, DimensionKey{2, 4, 1}, 6, 45, 60},
      {"angle of L in mode 8", BuildL, -1, DimensionKey{2, 4, 1}, 8, 45, 60},
      {"angle of the U in mode 8 (the line beyond the bound point)", BuildU, -1, DimensionKey{4, 6, 3}, 8, 70, 60},
      {"angle across the bend in mode 8", BuildLBLRoute, -1, DimensionKey{2, 6, 4}, 8, 45, 60},
      {"angle of L in mode 10", BuildL, -1, DimensionKey{2, 4, 1}, 10, 45, 60},
  };
  const RoutingState state;
  // The selection taken again (as the routing page's probe takes it), or only its mode chosen
  // as the popup does, which keeps the selection when the mode is the current one.
  for (const bool again : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(again ? "selected again" : "the mode chosen");
      const auto select = [&](KyRouteManager& m) {
        if (!again)
          return c.segment >= 0 ? m.SetSubrouteMode(c.mode, c.segment) : m.SetDimensionEditMode(c.mode, c.key);
        if (c.segment >= 0)
          return SelectSegment(m, c.segment, c.mode);
        return c.mode == m.GetSubrouteMode() ? m.SelectDimensionSubroute(c.key, false)
                                             : m.SetDimensionEditMode(c.mode, c.key);
      };
      const auto apply = [&](KyRouteManager& m, double value) {
        return c.segment >= 0 ? m.SetSegmentDimensionValue(c.segment, value) : m.SetDimensionValue(c.key, value);
      };
      KyRouteManager& fresh = Fresh();
      c.build(fresh);
      ASSERT_TRUE(fresh.ShowAll(true));
      ASSERT_TRUE(fresh.ShowDimensions(true, false));
      const RoutePicture before = Picture(fresh);
      ASSERT_TRUE(select(fresh));
      ASSERT_TRUE(apply(fresh, c.second));
      const RoutePicture expected = Picture(fresh);
      ASSERT_FALSE(expected == before) << "the value changes the route";

      KyRouteManager& m = Fresh();
      c.build(m);
      ASSERT_TRUE(m.ShowAll(true));
      ASSERT_TRUE(m.ShowDimensions(true, false));
      ASSERT_TRUE(select(m));
      ASSERT_TRUE(apply(m, c.first));
      ASSERT_TRUE(m.Undo(state));
      ASSERT_TRUE(select(m));
      ASSERT_TRUE(apply(m, c.second));
      const RoutePicture got = Picture(m);
      ASSERT_EQ(got.points.size(), expected.points.size());
      ASSERT_EQ(got.segments.size(), expected.segments.size());
      for (size_t i = 0; i < got.points.size(); ++i) {
        KyGePoint3d a, b;
        got.points[i].geometry.getPoint(a);
        expected.points[i].geometry.getPoint(b);
        EXPECT_TRUE(Near(a, b, 1e-6)) << "point " << got.points[i].id;
      }
      for (size_t i = 0; i < got.segments.size(); ++i)
        EXPECT_TRUE(NearGeometry(got.segments[i].geometry, expected.segments[i].geometry))
            << "segment " << got.segments[i].id;
    }
}

} // namespace

namespace {

using namespace reshapetest;

class ReshapeSecondValue : public ReshapeHost {};

// A zigzag with a corner at (0,0,0) between line 6 (down from (0,1000,0)) and line 8 (along
// x), and bends of radius 100 at (0,1000,0) and (1000,0,0): line 2, bend 4, line 6, line 8,
// bend 10, line 12. The corner's angle dimension is {6, 8, 5}.
void BuildCornerBetweenBends(KyRouteManager& m) {
  BuildPath(m, {P(-1000, 1000), P(0, 1000), P(0, 0), P(1000, 0), P(1000, -1000)}, {100, 0, 100});
}

// The same zigzag with a bend of radius 100 at (0,0,0) too: line 2, bend 4, line 6, bend 8,
// line 10, bend 12, line 14. The angle dimension across bend 8 is {6, 10, 8}.
void BuildBendBetweenBends(KyRouteManager& m) {
  BuildPath(m, {P(-1000, 1000), P(0, 1000), P(0, 0), P(1000, 0), P(1000, -1000)}, {100, 100, 100});
}

// A second value typed on the selection the first one left (the routing page does not select
// again between values) reshapes the route as that value does on a fresh selection of the
// route the first value left: the chains read the route as it now lies, their bends and lines
// included (two lengths on LBLBL read the first bend's circle and the middle line). An angle
// value selects its subroute afresh when it highlights its dimension again, so the angle
// cases hold either way; they stay to keep it so. Each case is checked by hand too: the angle
// or the length is the value typed last.
TEST_F(ReshapeSecondValue, ASecondValueOnTheSameSelectionIsTheFreshSelectionsValue) {
  struct Step {
    int segment; // -1: the angle of the route's corner
    int mode;
    double value;
  };
  // A route and its corner: the angle dimension and its two lines.
  struct Corner {
    void (*build)(KyRouteManager&);
    DimensionKey key;
    int own, other;
  };
  const Corner plain{BuildCornerBetweenBends, DimensionKey{6, 8, 5}, 6, 8};
  const Corner bent{BuildBendBetweenBends, DimensionKey{6, 10, 8}, 6, 10};
  const struct {
    const char* name;
    const Corner& route;
    Step first, second;
  } cases[] = {
      {"two angles, corner point slid along line 8 (LLBL)", plain, {-1, 6, 60}, {-1, 6, 75}},
      {"two angles, corner point slid along line 6 (LLBL)", plain, {-1, 7, 60}, {-1, 7, 75}},
      {"two angles, bound point of line 6 turned (LBL)", plain, {-1, 8, 70}, {-1, 8, 80}},
      {"two angles, bend slid along line 10 (LBLBL)", bent, {-1, 6, 60}, {-1, 6, 75}},
      {"two angles, bend slid along line 6 (LBLBL)", bent, {-1, 7, 60}, {-1, 7, 75}},
      {"two angles, bound point of line 6 turned (LBLBL)", bent, {-1, 8, 70}, {-1, 8, 80}},
      {"two angles, bound point of line 10 turned (LBLBL)", bent, {-1, 9, 70}, {-1, 9, 80}},
      {"a length, then an angle (LLBL)", plain, {8, 3, 700}, {-1, 6, 75}},
      {"a length, then an angle (LBLBL)", bent, {10, 3, 600}, {-1, 6, 75}},
      {"two lengths, the bend beyond re-laid (LBLBL)", bent, {2, 3, 700}, {2, 3, 500}},
      {"two lengths, the line beyond moved parallel (LBLBL)", bent, {2, 4, 700}, {2, 4, 500}},
  };
  const auto select = [](KyRouteManager& m, const DimensionKey& key, const Step& s) {
    if (s.segment >= 0)
      return SelectSegment(m, s.segment, s.mode);
    return SelectAngle(m, key, s.mode);
  };
  const auto apply = [](KyRouteManager& m, const DimensionKey& key, const Step& s) {
    return s.segment >= 0 ? m.SetSegmentDimensionValue(s.segment, s.value) : m.SetDimensionValue(key, s.value);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lastValue = [&](const KyRouteManager& m) {
      return c.second.segment < 0 ? AngleAt(m, c.route.own, c.route.other) : LineLength(m, c.second.segment);
    };
    // The values one at a time, each on a selection of its own.
    KyRouteManager& fresh = Fresh();
    c.route.build(fresh);
    ASSERT_TRUE(fresh.ShowAll(true));
    ASSERT_TRUE(fresh.ShowDimensions(true, false));
    ASSERT_TRUE(select(fresh, c.route.key, c.first));
    ASSERT_TRUE(apply(fresh, c.route.key, c.first));
    const RoutePicture between = Picture(fresh);
    ASSERT_TRUE(select(fresh, c.route.key, c.second));
    ASSERT_TRUE(apply(fresh, c.route.key, c.second));
    const RoutePicture expected = Picture(fresh);
    ASSERT_FALSE(expected == between) << "the second value changes the route";
    EXPECT_NEAR(lastValue(fresh), c.second.value, 1e-6);

    // The same values in a row: the second one where the selection is only taken again when
    // the value is of another kind (as picking the other dimension does).
    KyRouteManager& m = Fresh();
    c.route.build(m);
    ASSERT_TRUE(m.ShowAll(true));
    ASSERT_TRUE(m.ShowDimensions(true, false));
    ASSERT_TRUE(select(m, c.route.key, c.first));
    ASSERT_TRUE(apply(m, c.route.key, c.first));
    if ((c.first.segment < 0) != (c.second.segment < 0)) {
      ASSERT_TRUE(select(m, c.route.key, c.second));
    }
    const bool secondApplied = apply(m, c.route.key, c.second);
    EXPECT_TRUE(secondApplied);
    if (!secondApplied)
      continue;
    const RoutePicture got = Picture(m);
    EXPECT_NEAR(lastValue(m), c.second.value, 1e-6);
    ASSERT_EQ(got.points.size(), expected.points.size());
    ASSERT_EQ(got.segments.size(), expected.segments.size());
    for (size_t i = 0; i < got.points.size(); ++i) {
      KyGePoint3d a, b;
      got.points[i].geometry.getPoint(a);
      expected.points[i].geometry.getPoint(b);
      EXPECT_TRUE(Near(a, b, 1e-6)) << "point " << got.points[i].id;
    }
    for (size_t i = 0; i < got.segments.size(); ++i)
      EXPECT_TRUE(NearGeometry(got.segments[i].geometry, expected.segments[i].geometry))
          << "segment " << got.segments[i].id;
  }
}

} // namespace
