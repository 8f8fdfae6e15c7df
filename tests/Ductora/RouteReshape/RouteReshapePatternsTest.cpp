// Every pattern row of modes 3 and 4 and every pattern of modes 8 and 9 on a route of its
// own, with the positions worked out by hand: bends of radius 100 in right-angled corners
// (tangent points 100 from the corner), tangents from a point to a circle, tangent
// lengths r / tan(α/2), and triangles of 30 and 60 degrees. A pattern no row takes is
// refused and the route stays as it was.
#include "RouteReshapeTestUtil.h"

#include <functional>
#include <map>

namespace {

using namespace reshapetest;

class Patterns : public ReshapeHost {};

// A quarter arc of radius 100 about the centre, from angle a0 (degrees, counter-clockwise
// from +x) through 90 degrees.
KyGeCircArc3d Quarter(const KyGePoint3d& centre, double a0, double sweep = 90.0) {
  const double r = std::numbers::pi / 180.0;
  return KyGeCircArc3d(centre, KyGeVector3d(0, 0, 1), KyGeVector3d(std::cos(a0 * r), std::sin(a0 * r), 0), 100.0, 0.0,
                       sweep * r);
}

// 0 (0,0), 1 (1000,0), line 2; 3 at the arc's end, arc 4 from 1 (centre (1000,100)).
void BuildLB(KyRouteManager& m, double sweep) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  const KyGeCircArc3d arc = Quarter(P(1000, 100), -90.0, sweep);
  AddPointAt(m, arc.endPoint());
  AddArc(m, 1, arc, 3);
}

// The hairpin: LB with a half circle to (1000,200), then line 6 to 5 (0,200).
void BuildLTL(KyRouteManager& m) {
  BuildLB(m, 180.0);
  AddPointAt(m, P(0, 200));
  AddLine(m, 3, 5);
}

// (0,0) - (1000,0) - (1000,1000) - (2000,1000), bends of 100 at both corners: points 1
// (900,0), 3 (1000,100), 5 (1000,900), 7 (1100,1000), 9 (2000,1000); lines 2, 6, 10; arcs 4, 8.
void BuildLBLBL(KyRouteManager& m) { BuildPath(m, {P(0, 0), P(1000, 0), P(1000, 1000), P(2000, 1000)}, {100, 100}); }

// The same corners with a bend at the second only: 1 (1000,0), 3 (1000,900), 5 (1100,1000),
// 7 (2000,1000); lines 2, 4, 8; arc 6.
void BuildLLBL(KyRouteManager& m) { BuildPath(m, {P(0, 0), P(1000, 0), P(1000, 1000), P(2000, 1000)}, {0, 100}); }

// With a bend at the first only: 1 (900,0), 3 (1000,100), 5 (1000,1000), 7 (2000,1000);
// lines 2, 6, 8; arc 4.
void BuildLBLL(KyRouteManager& m) { BuildPath(m, {P(0, 0), P(1000, 0), P(1000, 1000), P(2000, 1000)}, {100, 0}); }

// A straight chain to (2000,0) that turns back as a hairpin: 1 (1000,0), 3 (2000,0), half
// circle 6 to 5 (2000,200), line 8 to 7 (1000,200).
void BuildLLTL(KyRouteManager& m) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(2000, 0));
  AddLine(m, 1, 3);
  AddPointAt(m, P(2000, 200));
  AddArc(m, 3, Quarter(P(2000, 100), -90.0, 180.0), 5);
  AddPointAt(m, P(1000, 200));
  AddLine(m, 5, 7);
}

// Two bends in a row (an S): line 2 to (1000,0), arc 4 to 3 (1100,100), arc 6 to 5
// (1200,200) about (1200,100), line 8 up to 7 (1200,1000).
void BuildLBBL(KyRouteManager& m) {
  BuildLB(m, 90.0);
  AddPointAt(m, P(1200, 200));
  AddArc(m, 3,
         KyGeCircArc3d(P(1200, 100), KyGeVector3d(0, 0, -1), KyGeVector3d(-1, 0, 0), 100.0, 0.0, std::numbers::pi / 2),
         5);
  AddPointAt(m, P(1200, 1000));
  AddLine(m, 5, 7);
}

// The corner {6, 8, 5} at (1000,0) with a bend beyond its bound point: (0,1000) - (0,0)
// with a bend of 100 - (1000,0) - (1000,1000): points 1 (0,100), 3 (100,0), 5 (1000,0),
// 7 (1000,1000); lines 2, 6, 8; arc 4.
void BuildBendBeyondTheBound(KyRouteManager& m) {
  BuildPath(m, {P(0, 1000), P(0, 0), P(1000, 0), P(1000, 1000)}, {100, 0});
}

// The same with a bend at the corner too, whose dimension is {6, 10, 8}: points 1 (0,100),
// 3 (100,0), 5 (900,0), 7 (1000,100), 9 (1000,1000); lines 2, 6, 10; arcs 4, 8.
void BuildTwoBends(KyRouteManager& m) { BuildPath(m, {P(0, 1000), P(0, 0), P(1000, 0), P(1000, 1000)}, {100, 100}); }

// "LL" out of the corner's plane: 0 (0,1000,1000), 1 (0,0,0), 3 (1000,0,0), 5 (1000,1000,0);
// lines 2, 4, 6; the corner {4, 6, 3}.
void BuildSkewLL(KyRouteManager& m) {
  AddPointAt(m, P(0, 1000, 1000));
  AddPointAt(m, P(0, 0, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1000, 0, 0));
  AddLine(m, 1, 3);
  AddPointAt(m, P(1000, 1000, 0));
  AddLine(m, 3, 5);
}

struct Bend {
  KyGePoint3d centre;
  double radius;
};

struct Case {
  const char* name;
  std::function<void(KyRouteManager&)> build;
  const char* pattern;
  int segment; // the segment given a length, or -1 for the angle
  DimensionKey key;
  int mode;
  double value;
  bool ok;
  std::map<int, KyGePoint3d> points; // every point listed, each where it should be
  std::map<int, Bend> bends;
};

void RunCase(const Case& c, KyRouteManager& m) {
  SCOPED_TRACE(c.name);
  c.build(m);
  if (c.segment == -1) {
    ASSERT_TRUE(m.ShowDimensions(true, false));
    ASSERT_NE(m.FindDimension(c.key), nullptr);
    ASSERT_TRUE(SelectAngle(m, c.key, c.mode));
  } else {
    ASSERT_TRUE(SelectSegment(m, c.segment, c.mode));
  }
  ASSERT_GT(m.GetSubrouteChains().GetSize(), 0);
  EXPECT_EQ(dimtest::Pattern(m.GetSubrouteChains().GetData()[0]), W(c.pattern));
  const RoutePicture before = Picture(m);
  const bool ok =
      c.segment == -1 ? m.SetDimensionValue(c.key, c.value) : m.SetSegmentDimensionValue(c.segment, c.value);
  ASSERT_EQ(ok, c.ok);
  if (!c.ok) {
    EXPECT_TRUE(Picture(m) == before);
    return;
  }
  for (const auto& [id, at] : c.points)
    EXPECT_TRUE(Near(WorldPosition(m, id), at, 1e-3)) << "point " << id;
  for (const auto& [id, bend] : c.bends) {
    const KyGeCircArc3d arc = ArcOf(m, id);
    EXPECT_TRUE(Near(arc.center(), bend.centre, 1e-3)) << "bend " << id;
    EXPECT_NEAR(arc.radius(), bend.radius, 1e-6) << "bend " << id;
  }
  // Every segment still runs between its two points.
  for (int id = 0; id < m.GetIdCounter(); ++id) {
    KyRouteSegment segment;
    if (!m.GetSegment(id, segment))
      continue;
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (segment.m_geometry.getLine(a, b)) {
      EXPECT_TRUE(Near(a, WorldPosition(m, segment.m_nStart), 1e-4)) << "segment " << id;
      EXPECT_TRUE(Near(b, WorldPosition(m, segment.m_nEnd), 1e-4)) << "segment " << id;
    } else if (segment.m_geometry.getArc(arc)) {
      EXPECT_TRUE(Near(arc.startPoint(), WorldPosition(m, segment.m_nStart), 1e-4)) << "segment " << id;
      EXPECT_TRUE(Near(arc.endPoint(), WorldPosition(m, segment.m_nEnd), 1e-4)) << "segment " << id;
    }
  }
}

TEST_F(Patterns, ModeThreeRows) {
  const DimensionKey none;
  const Case cases[] = {
      {"LB: the bend moves with the point",
       [](KyRouteManager& m) { BuildLB(m, 90.0); },
       "LB",
       2,
       none,
       3,
       1200,
       true,
       {{0, P(0, 0)}, {1, P(1200, 0)}, {3, P(1300, 100)}},
       {{4, {P(1200, 100), 100}}}},
      {"LT: the half circle moves with the point",
       [](KyRouteManager& m) { BuildLB(m, 180.0); },
       "LT",
       2,
       none,
       3,
       1200,
       true,
       {{1, P(1200, 0)}, {3, P(1200, 200)}},
       {{4, {P(1200, 100), 100}}}},
      // As LBL up to point 3; then bend 8 re-filleted at (1000,1000) between (797.673,78.553)
      // and (2000,1000): its legs make 102.38°, tangent length 100 / tan 51.19° = 80.425.
      {"LBLBL",
       BuildLBLBL,
       "LBLBL",
       2,
       none,
       3,
       700,
       true,
       {{0, P(0, 0)},
        {1, P(700, 0)},
        {3, P(797.673, 78.553)},
        {5, P(982.752, 921.447)},
        {7, P(1080.425, 1000)},
        {9, P(2000, 1000)}},
       {{4, {P(700, 100), 100}}, {8, {P(1080.425, 900), 100}}}},
      // The U-turn and point 3 move by (200,0,0); line 6 turns about point 5.
      {"LTL",
       BuildLTL,
       "LTL",
       2,
       none,
       3,
       1200,
       true,
       {{1, P(1200, 0)}, {3, P(1200, 200)}, {5, P(0, 200)}},
       {{4, {P(1200, 100), 100}}}},
      // Line 4 is collinear with line 2: it keeps its far end; nothing else moves.
      {"LLTL",
       BuildLLTL,
       "LLTL",
       2,
       none,
       3,
       1200,
       true,
       {{1, P(1200, 0)}, {3, P(2000, 0)}, {5, P(2000, 200)}, {7, P(1000, 200)}},
       {{6, {P(2000, 100), 100}}}},
      // The corner (1000,1000) stays; the bend is re-filleted between (700,0) and (2000,1000):
      // legs at 106.70°, tangent length 74.403.
      {"LLBL",
       BuildLLBL,
       "LLBL",
       2,
       none,
       3,
       700,
       true,
       {{1, P(700, 0)}, {3, P(978.620, 928.735)}, {5, P(1074.403, 1000)}, {7, P(2000, 1000)}},
       {{6, {P(1074.403, 900), 100}}}},
      {"two bends in a row", BuildLBBL, "LBBL", 2, none, 3, 1200, false, {}, {}},
  };
  for (const Case& c : cases)
    RunCase(c, Fresh());
}

TEST_F(Patterns, ModeFourRows) {
  const DimensionKey none;
  const Case cases[] = {
      // Line 4 moves parallel to x = 1200 and takes a new bend of 100 at (1200,1000).
      {"LLBL",
       BuildLLBL,
       "LLBL",
       2,
       none,
       4,
       1200,
       true,
       {{1, P(1200, 0)}, {3, P(1200, 900)}, {5, P(1300, 1000)}, {7, P(2000, 1000)}},
       {{6, {P(1300, 900), 100}}}},
      // The bend and point 3 move by (-200,0,0); line 6 stays upright and meets line 8.
      {"LBLL",
       BuildLBLL,
       "LBLL",
       2,
       none,
       4,
       700,
       true,
       {{1, P(700, 0)}, {3, P(800, 100)}, {5, P(800, 1000)}, {7, P(2000, 1000)}},
       {{4, {P(700, 100), 100}}}},
      // Line 6 moves to x = 800; both bends are filleted in its new corners.
      {"LBLBL",
       BuildLBLBL,
       "LBLBL",
       2,
       none,
       4,
       700,
       true,
       {{1, P(700, 0)}, {3, P(800, 100)}, {5, P(800, 900)}, {7, P(900, 1000)}, {9, P(2000, 1000)}},
       {{4, {P(700, 100), 100}}, {8, {P(900, 900), 100}}}},
      // LBL: everything beyond moves by (-200,0,0).
      {"LBL",
       [](KyRouteManager& m) { BuildLBL(m); },
       "LBL",
       2,
       none,
       4,
       700,
       true,
       {{1, P(700, 0)}, {3, P(800, 100)}, {5, P(800, 1000)}},
       {{4, {P(700, 100), 100}}}},
      {"LTL",
       BuildLTL,
       "LTL",
       2,
       none,
       4,
       1200,
       true,
       {{1, P(1200, 0)}, {3, P(1200, 200)}, {5, P(0, 200)}},
       {{4, {P(1200, 100), 100}}}},
      {"two bends in a row", BuildLBBL, "LBBL", 2, none, 4, 1200, false, {}, {}},
  };
  for (const Case& c : cases)
    RunCase(c, Fresh());
}

// The bound point's segment turns about the corner to 60 degrees (120 for the far nappe).
TEST_F(Patterns, ModesEightAndNine) {
  const Case cases[] = {
      // Mode 9 on the corner of L: line 4 turns about (1000,0) to 60° from line 2:
      // (1000,0) + 1000·(-cos 60°, sin 60°).
      {"L, mode 9",
       [](KyRouteManager& m) { BuildL(m); },
       "L",
       -1,
       DimensionKey{2, 4, 1},
       9,
       60,
       true,
       {{0, P(0, 0)}, {1, P(1000, 0)}, {3, P(500, 866.025)}},
       {}},
      // The ray at 60° from line 8 meets x = 0 at y = 577.350; the bend beyond the bound
      // point needs 100·cos 60° / sin 60° = 57.735 of it: point 1 at y = 635.085, point 3
      // 57.735 from the corner along the turned line 6.
      {"LBL, the own segment third",
       BuildBendBeyondTheBound,
       "LBL",
       -1,
       DimensionKey{6, 8, 5},
       8,
       60,
       true,
       {{0, P(0, 1000)}, {1, P(0, 635.085)}, {3, P(50, 548.483)}, {5, P(1000, 0)}, {7, P(1000, 1000)}},
       {{4, {P(100, 635.085), 100}}}},
      // Across the bend of LBL: the bend's tangent length for 60° is 173.205; line 2 keeps its
      // 900 beyond it; the bend's centre 200 from the corner on the bisector.
      {"LBL, own segment, bend, other segment",
       [](KyRouteManager& m) { BuildLBL(m); },
       "LBL",
       -1,
       DimensionKey{2, 6, 4},
       8,
       60,
       true,
       {{0, P(70.577, 536.603)}, {1, P(850, 86.603)}, {3, P(1000, 173.205)}, {5, P(1000, 1000)}},
       {{4, {P(900, 173.205), 100}}}},
      // As "LBL, the own segment third", and the dimension's bend re-filleted in the 60°
      // corner at (1000,0): tangent length 173.205, centre (900,173.205).
      {"LBLBL",
       BuildTwoBends,
       "LBLBL",
       -1,
       DimensionKey{6, 10, 8},
       8,
       60,
       true,
       {{1, P(0, 635.085)}, {3, P(50, 548.483)}, {5, P(850, 86.603)}, {7, P(1000, 173.205)}, {9, P(1000, 1000)}},
       {{4, {P(100, 635.085), 100}}, {8, {P(900, 173.205), 100}}}},
      // Line 2 runs out of the corner's plane: the directions at 60° from line 6 form a cone
      // about +y; line 2, (0,t,t), meets it where t / √(1000² + 2t²) = cos 60°, t = 707.107.
      {"LL out of the plane, 60",
       BuildSkewLL,
       "LL",
       -1,
       DimensionKey{4, 6, 3},
       8,
       60,
       true,
       {{0, P(0, 1000, 1000)}, {1, P(0, 707.107, 707.107)}, {3, P(1000, 0)}, {5, P(1000, 1000)}},
       {}},
      // At 120° the cone turns about -y: t = -707.107, beyond the old point 1.
      {"LL out of the plane, 120",
       BuildSkewLL,
       "LL",
       -1,
       DimensionKey{4, 6, 3},
       8,
       120,
       true,
       {{1, P(0, -707.107, -707.107)}, {3, P(1000, 0)}},
       {}},
  };
  for (const Case& c : cases)
    RunCase(c, Fresh());
}

// Mode 3 on LLBL with a tee at point 5, the end of bend 6. Line 2 to 700 lays the bend again:
// the corner (1000,1000) stays on the line from (700,0), the legs meet at 106.699°, and the bend's
// end slides along line 8 to 1000 + 100 / tan(53.350°) = 1074.403 (x). The chain from line 2 takes
// only the first line beyond the bend; a tee's line there goes with point 5 as mode 5 carries a
// branch, moved by (-25.597,0,0) with what hangs on it: a tee out of the plane, a tee back down and
// a cross (up and down). Before, each was refused whole ("Invalid new dimension"). A branch that
// reaches the chain again (a ring through point 7) cannot go with its point: refused whole, the
// route as it was.
TEST_F(Patterns, ATeesLineGoesWithItsPointBeyondABend) {
  const KyGeVector3d offset(100.0 / std::tan(std::acos(-300.0 / std::hypot(300.0, 1000.0)) / 2) - 100.0, 0, 0);
  const struct {
    const char* what;
    std::vector<KyGePoint3d> tees; // the far ends of the tee's lines at point 5
    bool ring;                     // the first tee's far end joined to point 7 by a line
  } shapes[] = {{"a tee out of the plane", {P(1100, 1000, 1000)}, false},
                {"a tee back down", {P(1100, 500)}, false},
                {"a cross", {P(1100, 2000), P(1100, 500)}, false},
                {"a ring through point 7", {P(1100, 2000)}, true}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.what);
    KyRouteManager& m = Fresh();
    BuildLLBL(m);
    std::vector<std::pair<int, int>> tees; // (point, line)
    for (const KyGePoint3d& end : shape.tees) {
      const int point = AddPointAt(m, end);
      tees.emplace_back(point, AddLine(m, 5, point));
    }
    if (shape.ring)
      AddLine(m, tees.front().first, 7);
    ASSERT_TRUE(SelectSegment(m, 2, 3));
    ASSERT_GT(m.GetSubrouteChains().GetSize(), 0);
    EXPECT_EQ(dimtest::Pattern(m.GetSubrouteChains().GetData()[0]), u"LLBL");
    const RoutePicture before = Picture(m);
    const int steps = m.GetUndoStepCount();
    Messages();
    if (shape.ring) {
      EXPECT_FALSE(m.SetSegmentDimensionValue(2, 700));
      EXPECT_EQ(Messages(), std::vector<std::u16string>{u"Invalid new dimension"});
      EXPECT_TRUE(Picture(m) == before);
      EXPECT_EQ(m.GetUndoStepCount(), steps);
      continue;
    }
    ASSERT_TRUE(m.SetSegmentDimensionValue(2, 700));
    EXPECT_TRUE(Messages().empty());
    const KyGePoint3d p5 = P(1100, 1000) + offset;
    EXPECT_NEAR(p5.x, 1074.403, 1e-3);
    EXPECT_TRUE(Near(WorldPosition(m, 1), P(700, 0), 1e-6));
    EXPECT_TRUE(Near(WorldPosition(m, 5), p5, 1e-6));
    EXPECT_TRUE(Same(WorldPosition(m, 7), P(2000, 1000)));
    EXPECT_TRUE(LineIs(m, 8, p5, P(2000, 1000), 1e-6));
    for (size_t k = 0; k < tees.size(); ++k) {
      EXPECT_TRUE(Near(WorldPosition(m, tees[k].first), shape.tees[k] + offset, 1e-6));
      EXPECT_TRUE(LineIs(m, tees[k].second, p5, shape.tees[k] + offset, 1e-6));
    }
    // Undone, every point is where it was, the carried ones too.
    ASSERT_EQ(m.GetUndoStepCount(), steps + 1);
    ASSERT_TRUE(m.Undo(RoutingState()));
    EXPECT_TRUE(Same(WorldPosition(m, 5), P(1100, 1000)));
    for (size_t k = 0; k < tees.size(); ++k)
      EXPECT_TRUE(Same(WorldPosition(m, tees[k].first), shape.tees[k]));
  }
}

// The preview of that value (a tentative step) lists the tee's line and its far point with what it
// reshaped and moved, at their new places, and the rollback takes them back.
TEST_F(Patterns, ThePreviewOfACarriedTeeListsItsLineAndPoint) {
  const KyGeVector3d offset(100.0 / std::tan(std::acos(-300.0 / std::hypot(300.0, 1000.0)) / 2) - 100.0, 0, 0);
  KyRouteManager& m = Fresh();
  BuildLLBL(m);
  const int tee = AddPointAt(m, P(1100, 2000));
  const int line = AddLine(m, 5, tee);
  ASSERT_TRUE(SelectSegment(m, 2, 3));
  const RoutePicture before = Picture(m);
  const RoutingState state;
  ASSERT_TRUE(m.BeginUndoStep(state, true));
  ASSERT_TRUE(m.SetSegmentDimensionValue(2, 700));
  EXPECT_TRUE(Messages().empty());
  const KyGePoint3d p5 = P(1100, 1000) + offset;
  bool lineListed = false, pointListed = false;
  const RouteObjectStateArray& reshaped = m.GetReshapedSegments();
  for (int i = 0; i < reshaped.GetSize(); ++i)
    if (reshaped.GetData()[i].m_nObject == line) {
      KyGePoint3d a, b;
      ASSERT_TRUE(reshaped.GetData()[i].m_geometry.getLine(a, b));
      EXPECT_TRUE(Near(a, p5, 1e-6) && Near(b, P(1100, 2000) + offset, 1e-6));
      lineListed = true;
    }
  const RouteObjectStateArray& moved = m.GetMovedPoints();
  for (int i = 0; i < moved.GetSize(); ++i)
    if (moved.GetData()[i].m_nObject == tee) {
      KyGePoint3d at;
      ASSERT_TRUE(moved.GetData()[i].m_geometry.getPoint(at));
      EXPECT_TRUE(Near(at, P(1100, 2000) + offset, 1e-6));
      pointListed = true;
    }
  EXPECT_TRUE(lineListed);
  EXPECT_TRUE(pointListed);
  ASSERT_TRUE(m.RollbackUndoStep(state));
  const RoutePicture after = Picture(m);
  ASSERT_EQ(after.points.size(), before.points.size());
  for (size_t i = 0; i < after.points.size(); ++i)
    EXPECT_TRUE(after.points[i].geometry == before.points[i].geometry);
  for (size_t i = 0; i < after.segments.size(); ++i)
    EXPECT_TRUE(after.segments[i].geometry == before.segments[i].geometry);
}

} // namespace
