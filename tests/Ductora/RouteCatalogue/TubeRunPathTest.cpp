// The tube path of a run: collinear legs as one, arcs with their bulge, half circles split
// into two arcs and a short straight piece, runs that begin or end with a bend, and the runs
// that get no path.
#include "RouteCmd/TubeRunPath.h"

#include <KyGeCircArc3d.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

TubeRunLeg Line(KyGePoint3d a, KyGePoint3d b) {
  TubeRunLeg leg;
  leg.start = a;
  leg.geometry.setLine(a, b);
  return leg;
}

// An arc about +Z (or -Z) from its start angle over the sweep; the run enters it at entry.
TubeRunLeg Arc(KyGePoint3d centre, double radius, double startAngle, double sweep, bool enterAtEnd = false,
               KyGeVector3d normal = KyGeVector3d(0, 0, 1)) {
  TubeRunLeg leg;
  KyGeCircArc3d arc(centre, normal, normal.perpVector(), radius, startAngle, startAngle + sweep);
  leg.geometry.setArc(arc);
  leg.start = enterAtEnd ? arc.endPoint() : arc.startPoint();
  return leg;
}

struct V {
  double x, y, z, bulge;
};

void ExpectPath(const KyrArray<PathArcVertex>& out, const std::vector<V>& expected, double tol = 1e-7) {
  ASSERT_EQ(out.GetSize(), static_cast<int>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(out[static_cast<int>(i)].x, expected[i].x, tol);
    EXPECT_NEAR(out[static_cast<int>(i)].y, expected[i].y, tol);
    EXPECT_NEAR(out[static_cast<int>(i)].z, expected[i].z, tol);
    EXPECT_NEAR(out[static_cast<int>(i)].bulge, expected[i].bulge, 1e-8);
  }
}

TEST(TubeRunPath, CollinearLegsMakeOneStraightLeg) {
  KyrArray<PathArcVertex> out;
  ASSERT_TRUE(
      BuildTubeRunPath({0, 0, 0}, {600, 0, 0}, {Line({0, 0, 0}, {300, 0, 0}), Line({300, 0, 0}, {600, 0, 0})}, out));
  ExpectPath(out, {{0, 0, 0, 0}, {600, 0, 0, 0}});
  // A corner stays; the ends are the run's (a fitting's port, not the route point).
  ASSERT_TRUE(BuildTubeRunPath({40, 0, 0}, {1000, 960, 0},
                               {Line({0, 0, 0}, {1000, 0, 0}), Line({1000, 0, 0}, {1000, 1000, 0})}, out));
  ExpectPath(out, {{40, 0, 0, 0}, {1000, 0, 0, 0}, {1000, 960, 0, 0}});
}

// tan(sweep/4): a quarter circle 0.41421356, entered from its end the other way round.
TEST(TubeRunPath, AnArcIsOneRecordWithItsBulgeRadiusAndCentre) {
  KyrArray<PathArcVertex> out;
  ASSERT_TRUE(BuildTubeRunPath(
      {0, 0, 0}, {100, 200, 0},
      {Line({0, 0, 0}, {100, 0, 0}), Arc({100, 100, 0}, 100, -kPi / 2, kPi / 2), Line({200, 100, 0}, {200, 200, 0})},
      out));
  ExpectPath(out, {{0, 0, 0, 0}, {100, 0, 0, std::tan(kPi / 8)}, {200, 100, 0, 0}, {100, 200, 0, 0}});
  EXPECT_DOUBLE_EQ(out[1].radius, 100);
  EXPECT_DOUBLE_EQ(out[1].cx, 100);
  EXPECT_DOUBLE_EQ(out[1].cy, 100);
  EXPECT_EQ(out[2].radius, 0) << "a corner carries no arc";

  // The same arc run backwards turns the other way: down from (200,200,0), round to (100,0,0).
  ASSERT_TRUE(BuildTubeRunPath({200, 200, 0}, {0, 0, 0},
                               {Line({200, 200, 0}, {200, 100, 0}), Arc({100, 100, 0}, 100, -kPi / 2, kPi / 2, true),
                                Line({100, 0, 0}, {0, 0, 0})},
                               out));
  ExpectPath(out, {{200, 200, 0, 0}, {200, 100, 0, -std::tan(kPi / 8)}, {100, 0, 0, 0}, {0, 0, 0, 0}});
}

// The U-turn of radius 100 from (100,0,0) through (200,100,0) to (100,200,0): a = 89.99 degrees,
// so the points at a and 180 - a are (100 + 100 sin a, 100 -/+ 100 cos a), 2 * 100 * cos a =
// 0.0349066 apart, and each arc's bulge is tan(a/4).
TEST(TubeRunPath, AHalfCircleBecomesTwoArcsAndAShortStraightPiece) {
  KyrArray<PathArcVertex> out;
  ASSERT_TRUE(BuildTubeRunPath(
      {0, 0, 0}, {0, 200, 0},
      {Line({0, 0, 0}, {100, 0, 0}), Arc({100, 100, 0}, 100, -kPi / 2, kPi), Line({100, 200, 0}, {0, 200, 0})}, out));
  ExpectPath(out, {{0, 0, 0, 0},
                   {100, 0, 0, 0.41416244},
                   {199.9999985, 99.9825467, 0, 0},
                   {199.9999985, 100.0174533, 0, 0.41416244},
                   {100, 200, 0, 0},
                   {0, 200, 0, 0}});
  const double gap = std::hypot(out[3].x - out[2].x, out[3].y - out[2].y);
  EXPECT_NEAR(gap, 0.0349066, 1e-7);
}

// A bend 5e-5 short of a half circle (within its tolerance) is split like one, and its second arc
// ends where the bend does: the chord from the second arc's start to the bend's end is that of
// its sweep, 4 atan(bulge). Before, the second arc was laid to the half circle's end, 100 x 5e-5
// = 0.005 beyond the bend's end, wherever the bend lay.
TEST(TubeRunPath, ABendAlmostAHalfCircleEndsWhereItsArcDoes) {
  for (const double lacks : {5e-5, 9e-5, 0.0}) {
    SCOPED_TRACE(lacks);
    const double sweep = kPi - lacks;
    const TubeRunLeg arc = Arc({100, 100, 0}, 100, -kPi / 2, sweep);
    const double exitAngle = -kPi / 2 + sweep;
    const KyGePoint3d exit(100 + 100 * std::cos(exitAngle), 100 + 100 * std::sin(exitAngle), 0);
    const KyGeVector3d along(-std::sin(exitAngle), std::cos(exitAngle), 0);
    KyrArray<PathArcVertex> out;
    ASSERT_TRUE(BuildTubeRunPath({0, 0, 0}, exit + along * 100,
                                 {Line({0, 0, 0}, {100, 0, 0}), arc, Line(exit, exit + along * 100)}, out));
    ASSERT_EQ(out.GetSize(), 6);
    const double swept = 4 * std::atan(std::fabs(out[3].bulge));
    const KyGePoint3d second(out[3].x, out[3].y, out[3].z);
    EXPECT_NEAR(second.distanceTo(exit), 2 * 100 * std::sin(swept / 2), 1e-9);
    EXPECT_NEAR(KyGePoint3d(out[4].x, out[4].y, out[4].z).distanceTo(exit), 0.0, 1e-9);
    // The piece between the two arcs keeps the half circle's gap.
    EXPECT_NEAR(std::hypot(out[3].x - out[2].x, out[3].y - out[2].y), 0.0349066, 1e-6);
  }
}

// 2 r cos a >= 0.001 in steps of 0.01 degree: r 1 gives 89.97 (gap 0.0010472), r 0.4 gives
// 89.92; r 0.0004 can never reach 0.001 and once ran for ever.
TEST(TubeRunPath, TheSplitAngleOfSmallHalfCircles) {
  const struct {
    double radius;
    double degrees; // 0: none
  } cases[] = {{100, 89.99}, {1, 89.97}, {0.4, 89.92}, {0.0005, 0}, {0.0004, 0}, {1e-9, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    const double a = HalfCircleSplitAngle(c.radius);
    if (c.degrees == 0) {
      EXPECT_LE(a, 0.0);
      continue;
    }
    EXPECT_NEAR(a * 180 / kPi, c.degrees, 1e-9);
    EXPECT_GE(2 * c.radius * std::cos(a), kHalfCircleGap);
  }
  EXPECT_NEAR(2 * 1 * std::cos(HalfCircleSplitAngle(1)), 0.0010472, 1e-7);

  KyrArray<PathArcVertex> out;
  TubeRunPathError error = TubeRunPathError::None;
  EXPECT_FALSE(BuildTubeRunPath(
      {0, 0, 0}, {0, 0.0008, 0},
      {Line({-1, 0, 0}, {0, 0, 0}), Arc({0, 0.0004, 0}, 0.0004, -kPi / 2, kPi), Line({0, 0.0008, 0}, {-1, 0.0008, 0})},
      out, &error));
  EXPECT_EQ(error, TubeRunPathError::HalfCircleTooSmall);
  EXPECT_EQ(out.GetSize(), 0);
}

// A run may begin or end with its bend: the path then begins with a plain record and the bend's
// record at the same place (a straight of no length before the bend), or ends on the bend's end.
TEST(TubeRunPath, ARunBeginsOrEndsWithItsBend) {
  const TubeRunLeg quarter = Arc({100, 100, 0}, 100, -kPi / 2, kPi / 2); // (100,0,0) to (200,100,0)
  KyrArray<PathArcVertex> out;
  TubeRunPathError error = TubeRunPathError::EndOffBend;
  ASSERT_TRUE(BuildTubeRunPath({100, 0, 0}, {200, 200, 0}, {quarter, Line({200, 100, 0}, {200, 200, 0})}, out, &error));
  EXPECT_EQ(error, TubeRunPathError::None);
  ExpectPath(out, {{100, 0, 0, 0}, {100, 0, 0, std::tan(kPi / 8)}, {200, 100, 0, 0}, {200, 200, 0, 0}});
  EXPECT_DOUBLE_EQ(out[1].radius, 100);

  ASSERT_TRUE(BuildTubeRunPath({0, 0, 0}, {200, 100, 0}, {Line({0, 0, 0}, {100, 0, 0}), quarter}, out));
  ExpectPath(out, {{0, 0, 0, 0}, {100, 0, 0, std::tan(kPi / 8)}, {200, 100, 0, 0}});

  // Two bends one after the other with no straight between, the second turning back: the S of
  // R 150 from (500,0,0) through (650,150,0) to (800,300,0). Each bend is its own record.
  ASSERT_TRUE(BuildTubeRunPath({0, 0, 0}, {1500, 300, 0},
                               {Line({0, 0, 0}, {500, 0, 0}), Arc({500, 150, 0}, 150, -kPi / 2, kPi / 2),
                                Arc({800, 150, 0}, 150, kPi / 2, kPi / 2, true), Line({800, 300, 0}, {1500, 300, 0})},
                               out));
  ExpectPath(out, {{0, 0, 0, 0},
                   {500, 0, 0, std::tan(kPi / 8)},
                   {650, 150, 0, -std::tan(kPi / 8)},
                   {800, 300, 0, 0},
                   {1500, 300, 0, 0}});
  EXPECT_DOUBLE_EQ(out[2].cx, 800);
  EXPECT_DOUBLE_EQ(out[2].cy, 150);
}

TEST(TubeRunPath, RunsThatGetNoPath) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TubeRunLeg arc = Arc({100, 100, 0}, 100, -kPi / 2, kPi / 2);
  const TubeRunLeg line = Line({0, 0, 0}, {100, 0, 0});
  TubeRunLeg point;
  point.geometry.setPoint({0, 0, 0});
  const struct {
    const char* name;
    KyGePoint3d start;
    std::vector<TubeRunLeg> legs;
    TubeRunPathError error;
  } cases[] = {
      {"no segment", {0, 0, 0}, {}, TubeRunPathError::Empty},
      // The run's end must be the bend's own end when the run begins or ends with it.
      {"begins on a bend elsewhere",
       {90, 0, 0},
       {arc, Line({200, 100, 0}, {200, 200, 0})},
       TubeRunPathError::EndOffBend},
      {"ends on a bend elsewhere", {0, 0, 0}, {line, arc}, TubeRunPathError::EndOffBend},
      // The route's kink: a bend about (650,0,0) entered at (500,0,0) turns off the line along +Y.
      {"a bend that does not run on from its line",
       {0, 0, 0},
       {Line({0, 0, 0}, {500, 0, 0}), Arc({650, 0, 0}, 150, kPi / 2, kPi / 2, true),
        Line({650, 150, 0}, {650, 800, 0})},
       TubeRunPathError::NotTangent},
      {"a line that runs back over the one before",
       {0, 0, 0},
       {line, Line({100, 0, 0}, {50, 0, 0})},
       TubeRunPathError::FoldsBack},
      {"a start not finite", {nan, 0, 0}, {line}, TubeRunPathError::NotFinite},
      {"a leg not finite", {0, 0, 0}, {line, Line({100, 0, 0}, {inf, 0, 0})}, TubeRunPathError::NotFinite},
      {"a radius not finite",
       {0, 0, 0},
       {line, Arc({100, 100, 0}, inf, -kPi / 2, kPi / 2), line},
       TubeRunPathError::NotFinite},
      {"a point among lines", {0, 0, 0}, {line, point, line}, TubeRunPathError::BadGeometry},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyrArray<PathArcVertex> out;
    out.Add(PathArcVertex());
    TubeRunPathError error = TubeRunPathError::None;
    EXPECT_FALSE(BuildTubeRunPath(c.start, {100, 0, 0}, c.legs, out, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(out.GetSize(), 0);
  }
}

} // namespace
