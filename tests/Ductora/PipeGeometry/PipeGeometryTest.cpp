// Crossings, fillets, tangents, sharp corners, arc records, turning sense and link ids.
#include "PipeTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
const KyGePoint3d kUnset(-99, -99, -99);
const KyGeVector3d kZ = KyGeVector3d::kZAxis;

TEST_F(PipeGeometry, IntersectLinesInfiniteAndSegmentModes) {
  struct Case {
    const char* name;
    KyGePoint3d p1, p2, q1, q2;
    bool infinite, segments;
    KyGePoint3d point;
  };
  const Case cases[] = {
      {"crossing", {0, 0, 0}, {10, 0, 0}, {4, -3, 0}, {4, 3, 0}, true, true, {4, 0, 0}},
      {"crossing in space", {0, 0, 0}, {0, 0, 10}, {-1, -1, 5}, {1, 1, 5}, true, true, {0, 0, 5}},
      {"segments short of each other", {0, 0, 0}, {2, 0, 0}, {4, 1, 0}, {4, 3, 0}, true, false, {4, 0, 0}},
      {"segments meeting at ends", {0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {4, 0, 0}, true, true, {4, 0, 0}},
      {"parallel", {0, 0, 0}, {10, 0, 0}, {0, 2, 0}, {10, 2, 0}, false, false, {}},
      {"on one line", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {15, 0, 0}, false, false, {}},
      {"skew", {0, 0, 0}, {10, 0, 0}, {4, -3, 1e-6}, {4, 3, 1e-6}, false, false, {}},
      {"zero length", {0, 0, 0}, {0, 0, 0}, {4, -3, 0}, {4, 3, 0}, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyGePoint3d point = kUnset;
    EXPECT_EQ(IntersectLines(c.p1, c.p2, c.q1, c.q2, point, 0), c.infinite);
    EXPECT_TRUE(Near(point, c.infinite ? c.point : kUnset));
    point = kUnset;
    EXPECT_EQ(IntersectLines(c.p1, c.p2, c.q1, c.q2, point, 3), c.segments);
    EXPECT_TRUE(Near(point, c.segments ? c.point : kUnset));
    for (int mode : {1, 2, 4, -1}) {
      EXPECT_FALSE(IntersectLines(c.p1, c.p2, c.q1, c.q2, point, mode)) << mode;
      EXPECT_TRUE(Near(point, c.segments ? c.point : kUnset));
    }
  }
}

TEST_F(PipeGeometry, ProjectPointOnLine) {
  KyGePoint3d point;
  EXPECT_TRUE(ProjectPointOnLine({1, 1, 0}, {2, 0, 0}, {5, 7, 3}, point));
  EXPECT_TRUE(Near(point, {5, 1, 0}));
  EXPECT_TRUE(ProjectPointOnLine({1, 1, 0}, {0, 0, 0}, {5, 7, 3}, point)); // no direction: the line's point
  EXPECT_TRUE(Near(point, {1, 1, 0}));
}

struct FilletCase {
  const char* name;
  KyGePoint3d p0, corner, p2;
  double radius;
  bool arc;       // FilletArc builds the bend
  bool fits;      // FilletFits with offset 1
  bool lengthSet; // FilletFits writes the length
  double length;  // tangent length + offset
  KyGePoint3d t1, t2;
};

KyGePoint3d Turned(double length, double degrees) {
  const double a = degrees * kPi / 180;
  return {length * std::cos(a), length * std::sin(a), 0};
}

const double kTan5 = std::tan(5 * kPi / 180);
const double kCot10 = 1 / std::tan(10 * kPi / 180);

const FilletCase kFillets[] = {
    {"right angle", {-10, 0, 0}, {0, 0, 0}, {0, 10, 0}, 2, true, true, true, 3, {-2, 0, 0}, {0, 2, 0}},
    {"shallow corner (10 degrees)",
     {-10, 0, 0},
     {0, 0, 0},
     Turned(10, 10),
     2,
     true,
     true,
     true,
     2 * kTan5 + 1,
     {-2 * kTan5, 0, 0},
     Turned(2 * kTan5, 10)},
    {"sharp corner (160 degrees)",
     {-10, 0, 0},
     {0, 0, 0},
     Turned(10, 160),
     1,
     true,
     true,
     true,
     kCot10 + 1,
     {-kCot10, 0, 0},
     Turned(kCot10, 160)},
    {"sharp corner, legs too short",
     {-10, 0, 0},
     {0, 0, 0},
     Turned(10, 160),
     2,
     false,
     false,
     true,
     2 * kCot10 + 1,
     {},
     {}},
    {"legs shorter than the tangent", {-1.5, 0, 0}, {0, 0, 0}, {0, 1.5, 0}, 2, false, false, true, 3, {}, {}},
    {"legs just as long as the tangent",
     {-2, 0, 0},
     {0, 0, 0},
     {0, 2, 0},
     2,
     true,
     false,
     true,
     3,
     {-2, 0, 0},
     {0, 2, 0}},
    {"legs short by 5e-6", {-2 + 5e-6, 0, 0}, {0, 0, 0}, {0, 2, 0}, 2, true, false, true, 3, {-2, 0, 0}, {0, 2, 0}},
    {"legs short by 2e-5", {-2 + 2e-5, 0, 0}, {0, 0, 0}, {0, 2, 0}, 2, false, false, true, 3, {}, {}},
    {"collinear legs", {-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, 2, false, false, false, 0, {}, {}},
    {"folded back", {-10, 0, 0}, {0, 0, 0}, {-5, 0, 0}, 2, false, false, false, 0, {}, {}},
    {"turning by half a degree",
     {-10, 0, 0},
     {0, 0, 0},
     Turned(10, 0.5),
     2,
     true,
     false,
     false,
     0,
     {-2 * std::tan(0.25 * kPi / 180), 0, 0},
     Turned(2 * std::tan(0.25 * kPi / 180), 0.5)},
    {"turning by 1.5 degrees",
     {-10, 0, 0},
     {0, 0, 0},
     Turned(10, 1.5),
     2,
     true,
     true,
     true,
     2 * std::tan(0.75 * kPi / 180) + 1,
     {-2 * std::tan(0.75 * kPi / 180), 0, 0},
     Turned(2 * std::tan(0.75 * kPi / 180), 1.5)},
    {"radius 1.05e-4", {-10, 0, 0}, {0, 0, 0}, {0, 10, 0}, 1.05e-4, false, true, true, 1 + 1.05e-4, {}, {}},
    {"radius 1.2e-4",
     {-10, 0, 0},
     {0, 0, 0},
     {0, 10, 0},
     1.2e-4,
     true,
     true,
     true,
     1 + 1.2e-4,
     {-1.2e-4, 0, 0},
     {0, 1.2e-4, 0}},
    {"zero legs", {0, 0, 0}, {0, 0, 0}, {0, 10, 0}, 2, false, false, false, 0, {}, {}},
};

TEST_F(PipeGeometry, FilletsAtCorners) {
  for (const FilletCase& c : kFillets) {
    SCOPED_TRACE(c.name);
    double length = -1;
    EXPECT_EQ(FilletFits(c.p0, c.corner, c.p2, c.radius, 1.0, length), c.fits);
    if (c.lengthSet) {
      EXPECT_NEAR(length, c.length, 1e-9);
    } else {
      EXPECT_EQ(length, -1) << "the length is not written";
    }

    KyGeCircArc3d arc({7, 7, 7}, kZ, 1.0);
    ASSERT_EQ(FilletArc(c.p0, c.corner, c.p2, c.radius, arc), c.arc);
    KyGePoint3d t1 = kUnset;
    KyGePoint3d t2 = kUnset;
    const int which1 = FilletTangentPoint(c.p0, c.corner, c.p2, c.radius, 1, t1);
    const int which2 = FilletTangentPoint(c.p0, c.corner, c.p2, c.radius, 2, t2);
    if (!c.arc) {
      EXPECT_TRUE(Near(arc.center(), {7, 7, 7}, 0)) << "a refused fillet leaves the arc";
      // No bend: the tangent point is refused, never handed back unset.
      EXPECT_EQ(which1, 1);
      EXPECT_EQ(which2, 1);
      EXPECT_TRUE(Near(t1, kUnset, 0));
      EXPECT_TRUE(Near(t2, kUnset, 0));
      continue;
    }
    // The bend runs from the tangent point on the P0 leg to the one on the P2 leg,
    // touches both legs and has the radius.
    EXPECT_TRUE(Near(arc.startPoint(), c.t1, 1e-9));
    EXPECT_TRUE(Near(arc.endPoint(), c.t2, 1e-9));
    EXPECT_NEAR(arc.radius(), c.radius, 1e-9);
    EXPECT_NEAR((arc.startPoint() - arc.center()).dotProduct(c.p0 - c.corner), 0.0, 1e-9);
    EXPECT_NEAR((arc.endPoint() - arc.center()).dotProduct(c.p2 - c.corner), 0.0, 1e-9);
    EXPECT_NEAR(arc.endAng() - arc.startAng(), kPi - (c.p0 - c.corner).angleTo(c.p2 - c.corner), 1e-9);
    EXPECT_EQ(which1, 0);
    EXPECT_EQ(which2, 0);
    EXPECT_TRUE(Near(t1, c.t1, 1e-9));
    EXPECT_TRUE(Near(t2, c.t2, 1e-9));
  }
}

TEST_F(PipeGeometry, FilletTangentPointSelectors) {
  for (int which : {0, 3, -1}) {
    KyGePoint3d point = kUnset;
    EXPECT_EQ(FilletTangentPoint({-10, 0, 0}, {0, 0, 0}, {0, 10, 0}, 2, which, point), -1);
    EXPECT_TRUE(Near(point, kUnset, 0));
  }
  // Bad selector before a bad corner: -1 either way.
  KyGePoint3d point = kUnset;
  EXPECT_EQ(FilletTangentPoint({-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, 2, 5, point), -1);
}

TEST_F(PipeGeometry, TangentPointsFromPoint) {
  struct Case {
    const char* name;
    KyGeCircArc3d circle;
    KyGePoint3d point;
    int result;
  };
  const Case cases[] = {
      {"outside", KyGeCircArc3d({0, 0, 0}, kZ, 5), {10, 0, 0}, 0},
      {"far outside", KyGeCircArc3d({1, 2, 3}, kZ, 5), {101, 2, 3}, 0},
      {"outside, circle in a vertical plane", KyGeCircArc3d({0, 0, 0}, KyGeVector3d::kXAxis, 2), {0, 3, 4}, 0},
      {"on the circle", KyGeCircArc3d({0, 0, 0}, kZ, 5), {5, 0, 0}, 1},
      {"inside", KyGeCircArc3d({0, 0, 0}, kZ, 5), {1, 1, 0}, 1},
      {"the centre", KyGeCircArc3d({0, 0, 0}, kZ, 5), {0, 0, 0}, 1},
      {"off the circle's plane", KyGeCircArc3d({0, 0, 0}, kZ, 5), {10, 0, 3}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyGePoint3d t1 = kUnset;
    KyGePoint3d t2 = kUnset;
    ASSERT_EQ(TangentPointsFromPoint(c.circle, c.point, t1, t2), c.result);
    if (c.result != 0) {
      EXPECT_TRUE(Near(t1, kUnset, 0));
      EXPECT_TRUE(Near(t2, kUnset, 0));
      continue;
    }
    const KyGePoint3d centre = c.circle.center();
    for (const KyGePoint3d& t : {t1, t2}) {
      EXPECT_TRUE(c.circle.isOn(t, KyGeTol(1e-9, 1e-9))) << t;
      EXPECT_NEAR((t - centre).dotProduct(c.point - t), 0.0, 1e-9) << "the line from the point touches at " << t;
    }
    EXPECT_GT(t1.distanceTo(t2), 1e-3);
  }
  KyGePoint3d t1, t2;
  ASSERT_EQ(TangentPointsFromPoint(KyGeCircArc3d({0, 0, 0}, kZ, 5), {10, 0, 0}, t1, t2), 0);
  const double h = 5 * std::sin(kPi / 3);
  EXPECT_TRUE(Near(t1, {2.5, -h, 0}) || Near(t1, {2.5, h, 0}));
  EXPECT_NEAR(t1.y, -t2.y, 1e-9);
}

// Checks that the segment touches both circles at its ends.
void ExpectTangent(const KyGeLineSeg3d& segment, const KyGePoint3d& c1, double r1, const KyGePoint3d& c2, double r2) {
  const KyGePoint3d a = segment.startPoint();
  const KyGePoint3d b = segment.endPoint();
  EXPECT_NEAR(a.distanceTo(c1), r1, 1e-9);
  EXPECT_NEAR(b.distanceTo(c2), r2, 1e-9);
  EXPECT_NEAR((a - c1).dotProduct(b - a), 0.0, 1e-7);
  EXPECT_NEAR((b - c2).dotProduct(b - a), 0.0, 1e-7);
}

TEST_F(PipeGeometry, CommonTangents) {
  struct Case {
    const char* name;
    KyGePoint3d c1, c2;
    KyGeVector3d n1, n2;
    double r1, r2;
    int crossed;
    int result;
  };
  const Case cases[] = {
      {"outer, equal radii", {0, 0, 0}, {10, 0, 0}, kZ, kZ, 2, 2, 1, 0},
      {"outer, equal radii, normals opposite", {0, 0, 0}, {10, 0, 0}, kZ, -kZ, 2, 2, 1, 0},
      {"outer, different radii", {0, 0, 0}, {10, 0, 0}, kZ, kZ, 3, 1, 1, 0},
      {"outer, second larger", {0, 0, 0}, {0, 10, 0}, kZ, kZ, 1, 3, 2, 0},
      {"outer, overlapping circles", {0, 0, 0}, {3, 0, 0}, kZ, kZ, 2, 2.5, 1, 0},
      {"crossed", {0, 0, 0}, {10, 0, 0}, kZ, kZ, 2, 3, 0, 0},
      {"crossed, overlapping circles", {0, 0, 0}, {4, 0, 0}, kZ, kZ, 2, 3, 0, 1},
      {"crossed, touching circles", {0, 0, 0}, {5, 0, 0}, kZ, kZ, 2, 3, 0, 1},
      {"outer, one inside the other", {0, 0, 0}, {1, 0, 0}, kZ, kZ, 5, 2, 1, 1},
      {"normals not parallel", {0, 0, 0}, {10, 0, 0}, kZ, KyGeVector3d::kXAxis, 2, 2, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyGeLineSeg3d s1({-9, -9, -9}, {-8, -8, -8});
    KyGeLineSeg3d s2 = s1;
    ASSERT_EQ(CommonTangents(c.c1, c.c2, c.n1, c.n2, c.r1, c.r2, c.crossed, s1, s2), c.result);
    if (c.result != 0) {
      EXPECT_TRUE(Near(s1.startPoint(), {-9, -9, -9}, 0)) << "a refusal assigns nothing";
      continue;
    }
    ExpectTangent(s1, c.c1, c.r1, c.c2, c.r2);
    ExpectTangent(s2, c.c1, c.r1, c.c2, c.r2);
    EXPECT_GT(s1.startPoint().distanceTo(s2.startPoint()), 1e-3) << "two different tangents";
    // Outer tangents keep both circles on one side; crossed ones pass between them.
    const KyGeVector3d n = c.n1;
    for (const KyGeLineSeg3d* s : {&s1, &s2}) {
      const KyGeVector3d side = n.crossProduct(s->endPoint() - s->startPoint());
      const double d1 = (c.c1 - s->startPoint()).dotProduct(side);
      const double d2 = (c.c2 - s->startPoint()).dotProduct(side);
      EXPECT_EQ(d1 * d2 > 0, c.crossed != 0);
    }
  }
  // Equal radii: the two outer tangents run parallel to the centre line, a radius off it.
  KyGeLineSeg3d s1, s2;
  ASSERT_EQ(CommonTangents({0, 0, 0}, {10, 0, 0}, kZ, kZ, 2, 2, 1, s1, s2), 0);
  EXPECT_TRUE(s1.direction().isEqualTo(KyGeVector3d::kXAxis, KyGeTol(1e-9, 1e-9)));
  EXPECT_TRUE(s2.direction().isEqualTo(KyGeVector3d::kXAxis, KyGeTol(1e-9, 1e-9)));
  EXPECT_NEAR(std::fabs(s1.startPoint().y), 2, 1e-9);
  EXPECT_NEAR(s1.startPoint().y, -s2.startPoint().y, 1e-9);
}

TEST_F(PipeGeometry, ArcPointTowardsCentre) {
  const KyGeCircArc3d circle({0, 0, 0}, kZ, 5);
  const KyGeCircArc3d upper({0, 0, 0}, kZ, KyGeVector3d::kXAxis, 5, 0, kPi);
  struct Case {
    const char* name;
    const KyGeCircArc3d& arc;
    KyGePoint3d point;
    bool found;
    KyGePoint3d expected;
  };
  const Case cases[] = {
      {"outside", circle, {10, 0, 0}, true, {5, 0, 0}},
      {"inside: the far side", circle, {1, 0, 0}, true, {-5, 0, 0}},
      {"the centre", circle, {0, 0, 0}, false, {}},
      {"outside above the arc", upper, {0, 10, 0}, true, {0, 5, 0}},
      {"outside below the arc: through the centre to it", upper, {0, -10, 0}, true, {0, 5, 0}},
      {"inside, the far side missing", upper, {0, 1, 0}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyGePoint3d point = kUnset;
    EXPECT_EQ(ArcPointTowardsCentre(c.arc, c.point, point), c.found);
    EXPECT_TRUE(Near(point, c.found ? c.expected : kUnset));
  }
}

TEST_F(PipeGeometry, IntersectArcLineAndArcs) {
  const KyGeCircArc3d upper({0, 0, 0}, kZ, KyGeVector3d::kXAxis, 5, 0, kPi);
  struct LineCase {
    const char* name;
    KyGePoint3d p1, p2;
    bool nearerFirst;
    int mode;
    bool found;
    KyGePoint3d expected;
  };
  const LineCase lines[] = {
      {"circle, nearer P1", {-10, 3, 0}, {10, 3, 0}, true, 0, true, {-4, 3, 0}},
      {"circle, nearer P2", {-10, 3, 0}, {10, 3, 0}, false, 0, true, {4, 3, 0}},
      {"circle below the arc", {-10, -3, 0}, {10, -3, 0}, true, 0, true, {-4, -3, 0}},
      {"arc below the arc", {-10, -3, 0}, {10, -3, 0}, true, 3, false, {}},
      {"arc, nearer P2", {-10, 3, 0}, {10, 3, 0}, false, 3, true, {4, 3, 0}},
      {"segment reaching one point", {0, 3, 0}, {10, 3, 0}, true, 3, true, {4, 3, 0}},
      {"infinite line from the middle, equal distance: the second", {0, 3, 0}, {10, 3, 0}, true, 0, true, {4, 3, 0}},
      {"tangent", {-10, 5, 0}, {10, 5, 0}, false, 0, true, {0, 5, 0}},
      {"miss", {-10, 6, 0}, {10, 6, 0}, true, 0, false, {}},
      {"other mode", {-10, 3, 0}, {10, 3, 0}, true, 1, false, {}},
  };
  for (const LineCase& c : lines) {
    SCOPED_TRACE(c.name);
    KyGePoint3d point = kUnset;
    EXPECT_EQ(IntersectArcLine(upper, c.nearerFirst, c.p1, c.p2, point, c.mode), c.found);
    EXPECT_TRUE(Near(point, c.found ? c.expected : kUnset));
  }

  // B: the left half of a circle about (8, 0, 0), from its top (8, 5) down to (8, -5).
  const KyGeCircArc3d leftHalf({8, 0, 0}, kZ, KyGeVector3d::kXAxis, 5, kPi / 2, 1.5 * kPi);
  const KyGeCircArc3d lowerRight({8, 0, 0}, kZ, KyGeVector3d::kXAxis, 5, 1.5 * kPi, 2 * kPi);
  struct ArcCase {
    const char* name;
    const KyGeCircArc3d& a;
    const KyGeCircArc3d& b;
    bool nearerStart;
    int mode;
    bool found;
    KyGePoint3d expected;
  };
  const KyGeCircArc3d circle({0, 0, 0}, kZ, 5);
  const ArcCase arcs[] = {
      {"circles, nearer B's start", circle, leftHalf, true, 0, true, {4, 3, 0}},
      {"circles, nearer B's end", circle, leftHalf, false, 0, true, {4, -3, 0}},
      {"arcs, one common point", upper, leftHalf, false, 3, true, {4, 3, 0}},
      {"arcs apart", upper, lowerRight, true, 3, false, {}},
      {"their circles meet", upper, lowerRight, true, 0, true, {4, -3, 0}},
      {"other mode", circle, leftHalf, true, 2, false, {}},
  };
  for (const ArcCase& c : arcs) {
    SCOPED_TRACE(c.name);
    KyGePoint3d point = kUnset;
    EXPECT_EQ(IntersectArcs(c.a, c.b, c.nearerStart, point, c.mode), c.found);
    EXPECT_TRUE(Near(point, c.found ? c.expected : kUnset));
  }
}

TEST_F(PipeGeometry, FindSharpCorner) {
  struct Case {
    const char* name;
    KyrArray<KyGePoint3d> points;
    bool usable;
    int index;
  };
  const Case cases[] = {
      {"no points", Points({}), true, -1},
      {"two points", Points({{0, 0, 0}, {1, 0, 0}}), true, -1},
      {"right angles", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 5}}), true, -1},
      {"straight on at 1", Points({{0, 0, 0}, {10, 0, 0}, {20, 0.05, 0}, {20, 10, 0}}), false, 1},
      {"folded back at 2", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10.1, 0, 0}}), false, 2},
      {"point repeated", Points({{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {10, 10, 0}}), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int index = 99;
    EXPECT_EQ(FindSharpCorner(c.points, index), c.usable);
    EXPECT_EQ(index, c.index);
  }
}

TEST_F(PipeGeometry, ArcMatchesRecord) {
  const KyGePoint3d p(1, 0, 0);
  const KyGePoint3d q(0, 1, 0);
  const KyGeCircArc3d quarter({0, 0, 0}, kZ, KyGeVector3d::kXAxis, 1, 0, kPi / 2);
  const KyGeCircArc3d half({0, 0, 0}, kZ, KyGeVector3d::kXAxis, 1, 0, kPi); // (1,0) over (0,1) to (-1,0)
  const KyGePoint3d left(-1, 0, 0);
  const double b = std::tan(kPi / 8);
  struct Case {
    const char* name;
    KyGePoint3d from, to;
    double bulge;
    const KyGeCircArc3d& arc;
    bool matches;
  };
  const Case cases[] = {
      {"quarter", p, q, b, quarter, true},
      {"quarter, negative bulge", p, q, -b, quarter, true},
      {"quarter, ends swapped", q, p, b, quarter, true},
      {"bulge off by 2e-4", p, q, b + 2e-4, quarter, false},
      {"bulge off by 5e-5", p, q, b + 5e-5, quarter, true},
      {"other end", p, left, b, quarter, false},
      {"half, positive, starts at P", p, left, 1.0, half, true},
      {"half, negative, starts at P", p, left, -1.0, half, false},
      {"half, negative, ends at P", left, p, -1.0, half, true},
      {"half, positive, ends at P", left, p, 1.0, half, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ArcMatchesRecord(c.from, c.to, c.bulge, c.arc), c.matches);
  }
}

TEST_F(PipeGeometry, TurnSense) {
  struct Case {
    const char* name;
    KyrArray<KyGePoint3d> points;
    HRESULT result;
    int sense;
  };
  const Case cases[] = {
      {"three points", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}), E_INVALIDARG, -5},
      {"five points", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 20, 0}}), E_INVALIDARG, -5},
      {"U in a plane", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}), 0, 1},
      {"U turning the other way", Points({{0, 0, 0}, {10, 0, 0}, {10, -10, 0}, {0, -10, 0}}), 0, 1},
      {"S in a plane", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}}), 0, 0},
      {"S in a vertical plane", Points({{0, 0, 0}, {0, 0, 10}, {0, 10, 10}, {0, 10, 20}}), 0, 0},
      {"twisted U", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 3}}), 0, 1},
      {"twisted S", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 3}}), 0, 0},
      {"S twisted by 1e-3", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0.01}}), 0, 0},
      {"S twisted the other way", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, -3}}), 0, 0},
      {"U twisted by 1e-3", Points({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0.01}}), 0, 1},
      {"straight at the start", Points({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20, 10, 0}}), 1, -5},
      {"all on one line", Points({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}), 1, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int sense = -5;
    EXPECT_EQ(TurnSense(c.points, sense), c.result);
    EXPECT_EQ(sense, c.sense);
  }
}

kyrWorkID Id(unsigned int n) {
  kyrWorkID id;
  id.id.Data1 = n;
  id.subId = static_cast<LONG>(n);
  return id;
}

TEST_F(PipeGeometry, CollectLinkIds) {
  KyrArray<PipeLinkRecord> records;
  const unsigned int pairs[][2] = {{1, 2}, {3, 1}, {0, 4}, {2, 4}}; // first, second
  for (const auto& pair : pairs) {
    PipeLinkRecord record;
    record.lead = 0x1122334455667788ull;
    record.first = pair[0] ? Id(pair[0]) : kyrWorkID();
    record.second = Id(pair[1]);
    records.Add(record);
  }
  kyrWorkIDArray excluded;
  excluded.Add(Id(3));
  kyrWorkIDArray out;
  out.Add(Id(99)); // emptied first
  EXPECT_EQ(CollectLinkIds(records, excluded, out), 0);
  // Second before first, no repeats, none excluded; the null id counts like any id.
  const unsigned int expected[] = {2, 1, 4, 0};
  ASSERT_EQ(out.GetSize(), 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(out[i].id.Data1, expected[i]) << i;
  EXPECT_EQ(excluded.GetSize(), 1);

  kyrWorkIDArray none;
  EXPECT_EQ(CollectLinkIds(KyrArray<PipeLinkRecord>(), excluded, none), 0);
  EXPECT_EQ(none.GetSize(), 0);
}

} // namespace
