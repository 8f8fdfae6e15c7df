// Finite cones: construction, refused values and intersections with lines.
#include "GeTestUtil.h"

#include <KyGeL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <numbers>

namespace {

// Checks finite cones by intersecting them with lines and segments and comparing the points with
// solutions worked out by hand. MakeCone builds the valid cones, and CheckConeLineCases runs the
// tables of two tests. Where the points are not known beforehand, OnCone measures them from the
// cone's own apex, axis and angle instead. Only the side surface between apex and rim counts:
// points on the opposite nappe or inside the base disc are not intersections.
constexpr double kConePi = std::numbers::pi;
const KyGeTol kConeTol(1e-8, 1e-8);
const double kRoot2 = std::sqrt(2.0);
const double kRoot3 = std::sqrt(3.0);
const double kRoot6 = std::sqrt(6.0);

// EXPECT is used because gtest's ASSERT macros need a function returning void. After a failure the
// caller therefore carries on with whatever cone set left behind.
KyGeCone MakeCone(const KyGePoint3d& apex, const KyGeVector3d& axis, double halfAngle, double height) {
  KyGeCone cone;
  KyGe::ErrorCondition error = KyGe::kEqualArg1Arg2;
  cone.set(apex, axis, halfAngle, height, error);
  EXPECT_EQ(error, KyGe::kOk);
  return cone;
}

// Whether the point lies on the cone's surface, by the angle of the apex-to-point
// direction to the axis and the distance along the axis.
testing::AssertionResult OnCone(const KyGeCone& cone, const KyGePoint3d& p) {
  const KyGeVector3d w = p - cone.apex();
  const double along = w.dotProduct(cone.axis());
  // The apex belongs to the surface but has no direction to measure, and the division below would
  // be by zero.
  if (w.length() < 1e-9)
    return testing::AssertionSuccess();
  const double angle = std::acos(along / w.length());
  // A point on the opposite nappe fails by its angle, which is pi minus the half angle.
  if (std::fabs(angle - cone.halfAngle()) <= 1e-9 && along >= -1e-9 && along <= cone.height() + 1e-9)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << p << " is at " << angle << " rad, " << along << " along the axis";
}

TEST(KyGeCone, ConstructionAndRefusedValues) {
  const KyGeCone unit;
  EXPECT_TRUE(Near(unit.apex(), KyGePoint3d(0, 0, 0), 0));
  EXPECT_TRUE(Near(unit.axis(), KyGeVector3d::kZAxis, 0));
  EXPECT_DOUBLE_EQ(unit.halfAngle(), kConePi / 4);
  EXPECT_EQ(unit.height(), 1.0);

  const KyGeCone tilted = MakeCone({1, 2, 3}, {2, 2, 0}, kConePi / 3, 4);
  EXPECT_TRUE(Near(tilted.axis(), KyGeVector3d(1 / kRoot2, 1 / kRoot2, 0), 1e-15));
  // The axis (2, 2, 0) is normalised before the height is applied, so the base centre is 4 / sqrt
  // 2 = 2 sqrt 2 from the apex in x and in y. The base radius is 4 tan 60 = 4 sqrt 3.
  EXPECT_TRUE(Near(tilted.baseCenter(), KyGePoint3d(1 + 2 * kRoot2, 2 + 2 * kRoot2, 3), 1e-14));
  EXPECT_NEAR(tilted.baseRadius(), 4 * kRoot3, 1e-14);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Bad {
    const char* name;
    KyGePoint3d apex;
    KyGeVector3d axis;
    double halfAngle, height;
    KyGe::ErrorCondition error;
  };
  // Each row spoils a single argument, so the expected code does not depend on the order in which
  // set checks them. Both limits of the half angle are excluded, and a NaN must be refused
  // although it compares false with either limit.
  const Bad bad[] = {
      {"apex not finite", {nan, 0, 0}, {0, 0, 1}, 0.5, 1, KyGe::kNonFiniteApex},
      {"zero axis", {0, 0, 0}, {0, 0, 0}, 0.5, 1, KyGe::kZeroAxis},
      {"axis within equalVector of zero", {0, 0, 0}, {1e-13, 0, 0}, 0.5, 1, KyGe::kZeroAxis},
      {"axis not finite", {0, 0, 0}, {inf, 0, 0}, 0.5, 1, KyGe::kZeroAxis},
      {"half angle 0", {0, 0, 0}, {0, 0, 1}, 0, 1, KyGe::kHalfAngleOutOfRange},
      {"half angle negative", {0, 0, 0}, {0, 0, 1}, -0.5, 1, KyGe::kHalfAngleOutOfRange},
      {"half angle 90 degrees", {0, 0, 0}, {0, 0, 1}, kConePi / 2, 1, KyGe::kHalfAngleOutOfRange},
      {"half angle 120 degrees", {0, 0, 0}, {0, 0, 1}, 2 * kConePi / 3, 1, KyGe::kHalfAngleOutOfRange},
      {"half angle not a number", {0, 0, 0}, {0, 0, 1}, nan, 1, KyGe::kHalfAngleOutOfRange},
      {"height 0", {0, 0, 0}, {0, 0, 1}, 0.5, 0, KyGe::kNonPositiveHeight},
      {"height negative", {0, 0, 0}, {0, 0, 1}, 0.5, -2, KyGe::kNonPositiveHeight},
      {"height infinite", {0, 0, 0}, {0, 0, 1}, 0.5, inf, KyGe::kNonPositiveHeight},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    KyGeCone cone = tilted;
    KyGe::ErrorCondition error = KyGe::kOk;
    cone.set(b.apex, b.axis, b.halfAngle, b.height, error);
    EXPECT_EQ(error, b.error);
    // The comparisons are exact, so set has to validate all its arguments before it stores one of
    // them.
    EXPECT_TRUE(Near(cone.apex(), tilted.apex(), 0)) << "a refused set leaves the cone";
    EXPECT_TRUE(Near(cone.axis(), tilted.axis(), 0));
    EXPECT_EQ(cone.halfAngle(), tilted.halfAngle());
    EXPECT_EQ(cone.height(), tilted.height());
  }
}

// One line or segment through p1 and p2 with its expected result. Rows with fewer than two points
// leave the unused ones empty, and these are not compared.
struct ConeLineCase {
  const char* name;
  KyGePoint3d p1, p2;
  bool segment;
  int count;
  KyGePoint3d first, second;
};

void CheckConeLineCases(const KyGeCone& cone, const ConeLineCase* cases, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const ConeLineCase& c = cases[i];
    SCOPED_TRACE(c.name);
    int count = -1;
    // This point lies on none of the tested cones, so finding it unchanged shows that second was
    // not written.
    KyGePoint3d first(-7, -7, -7);
    KyGePoint3d second(-7, -7, -7);
    bool found;
    if (c.segment)
      found = cone.intersectWith(KyGeLineSeg3d(c.p1, c.p2), count, first, second, kConeTol);
    else
      found = cone.intersectWith(KyGeLine3d(c.p1, c.p2), count, first, second, kConeTol);
    EXPECT_EQ(found, c.count > 0);
    // A failure here leaves only this function: the remaining rows are skipped, but the calling
    // test continues.
    ASSERT_EQ(count, c.count);
    if (count > 0) {
      EXPECT_TRUE(Near(first, c.first, 1e-9));
    }
    if (count > 1) {
      EXPECT_TRUE(Near(second, c.second, 1e-9));
    } else {
      EXPECT_TRUE(Near(second, KyGePoint3d(-7, -7, -7), 0)) << "points beyond the count are not written";
    }
  }
}

// x^2 + y^2 = z^2 for 0 <= z <= 10.
TEST(KyGeCone, IntersectionsAboutTheZAxis) {
  const KyGeCone cone = MakeCone({0, 0, 0}, {0, 0, 1}, kConePi / 4, 10);
  const ConeLineCase cases[] = {
      {"through the axis", {-20, 0, 5}, {20, 0, 5}, false, 2, {-5, 0, 5}, {5, 0, 5}},
      {"through the axis the other way", {20, 0, 5}, {0, 0, 5}, false, 2, {5, 0, 5}, {-5, 0, 5}},
      {"through the axis, given far away", {1e6, 0, 5}, {1e6 - 1, 0, 5}, false, 2, {5, 0, 5}, {-5, 0, 5}},
      {"secant off the axis", {-20, 3, 5}, {20, 3, 5}, false, 2, {-4, 3, 5}, {4, 3, 5}},
      {"miss", {-20, 6, 5}, {20, 6, 5}, false, 0, {}, {}},
      {"tangent", {-20, 5, 5}, {20, 5, 5}, false, 1, {0, 5, 5}, {}},
      {"tangent within tolerance outside", {-20, 5 + 5e-9, 5}, {20, 5 + 5e-9, 5}, false, 1, {0, 5 + 5e-9, 5}, {}},
      {"tangent within tolerance inside", {-20, 5 - 5e-9, 5}, {20, 5 - 5e-9, 5}, false, 1, {0, 5 - 5e-9, 5}, {}},
      // (t, 0, 2 + t): (2 + t)^2 = t^2 at t = -1.
      {"parallel to a generator", {0, 0, 2}, {1, 0, 3}, false, 1, {-1, 0, 1}, {}},
      // (t, 0, 2 - t): (2 - t)^2 = t^2 at t = 1.
      {"parallel to a falling generator", {0, 0, 2}, {1, 0, 1}, false, 1, {1, 0, 1}, {}},
      // In the tangent plane x = z along the generator (t, 0, t): x^2 + 9 = z^2 never holds.
      {"parallel to a generator in its tangent plane", {0, 3, 0}, {1, 3, 1}, false, 0, {}, {}},
      {"above the height", {-20, 0, 12}, {20, 0, 12}, false, 0, {}, {}},
      {"at the rim", {-20, 0, 10}, {20, 0, 10}, false, 2, {-10, 0, 10}, {10, 0, 10}},
      // (t, 0, 8 + t / 2): t = 16 lies at z = 16, above the height; t = -16/3 at z = 16/3.
      {"one point above the height", {0, 0, 8}, {2, 0, 9}, false, 1, {-16.0 / 3, 0, 16.0 / 3}, {}},
      // (3, 0, t): t = -3 lies on the other nappe.
      {"one point on the other nappe", {3, 0, -10}, {3, 0, 10}, false, 1, {3, 0, 3}, {}},
      {"through the apex across", {-1, 0, 0}, {1, 0, 0}, false, 1, {0, 0, 0}, {}},
      {"along the axis", {0, 0, -5}, {0, 0, 5}, false, 1, {0, 0, 0}, {}},
      {"through the apex at a slant", {-1, -2, -3}, {1, 2, 3}, false, 1, {0, 0, 0}, {}},
      {"through the apex along a generator of the other nappe", {-1, 0, 1}, {1, 0, -1}, false, 1, {0, 0, 0}, {}},
      {"along a generator", {-1, 0, -1}, {1, 0, 1}, false, 0, {}, {}},
      {"segment reaching one point", {0, 0, 5}, {20, 0, 5}, true, 1, {5, 0, 5}, {}},
      {"segment inside", {-4, 0, 5}, {4, 0, 5}, true, 0, {}, {}},
      {"segment ending on the surface", {-5, 0, 5}, {-8, 0, 5}, true, 1, {-5, 0, 5}, {}},
      {"zero length", {5, 0, 5}, {5, 0, 5}, true, 0, {}, {}},
  };
  CheckConeLineCases(cone, cases, std::size(cases));
}

// Half angle 60 degrees about (1, 1, 0) from (1, 2, 3), height 4: at a distance e along
// the axis the radius is e tan 60 = e sqrt 3.
TEST(KyGeCone, IntersectionsAboutATiltedAxis) {
  const KyGeCone cone = MakeCone({1, 2, 3}, {2, 2, 0}, kConePi / 3, 4);
  const KyGePoint3d q2(1 + kRoot2, 2 + kRoot2, 3);             // 2 along the axis, radius 2 sqrt 3
  const KyGePoint3d q5(1 + 2.5 * kRoot2, 2 + 2.5 * kRoot2, 3); // 5 along the axis
  // A unit vector at right angles to the axis, so moving along it keeps the distance along the
  // axis and with it the radius.
  const KyGeVector3d across(1 / kRoot2, -1 / kRoot2, 0);
  // Moving 2 sqrt 3 along across changes x and y by 2 sqrt 3 / sqrt 2 = sqrt 6, which gives the
  // points of the second row. The last row passes through the apex into the opposite nappe, so the
  // apex is its only point.
  const ConeLineCase cases[] = {
      {"across the axis along Z",
       q2,
       q2 + KyGeVector3d(0, 0, 1),
       false,
       2,
       {q2.x, q2.y, 3 - 2 * kRoot3},
       {q2.x, q2.y, 3 + 2 * kRoot3}},
      {"across the axis in its plane",
       q2,
       q2 + across,
       false,
       2,
       {1 + kRoot2 - kRoot6, 2 + kRoot2 + kRoot6, 3},
       {1 + kRoot2 + kRoot6, 2 + kRoot2 - kRoot6, 3}},
      // Touches the circle of radius 2 sqrt 3 about q2 at its top point.
      {"tangent",
       q2 + KyGeVector3d(0, 0, 2 * kRoot3),
       q2 + KyGeVector3d(0, 0, 2 * kRoot3) + across,
       false,
       1,
       q2 + KyGeVector3d(0, 0, 2 * kRoot3),
       {}},
      {"beyond the height", q5, q5 + KyGeVector3d(0, 0, 1), false, 0, {}, {}},
      {"along the reversed axis", {3, 4, 3}, {1, 2, 3}, false, 1, {1, 2, 3}, {}},
  };
  CheckConeLineCases(cone, cases, std::size(cases));
}

TEST(KyGeCone, TangentLinesWithRounding) {
  // Half angle 30 degrees about Z: the generator through (2, 0, 2 sqrt 3), and lines in
  // its tangent plane through that point touch the cone there and only there.
  const KyGeCone cone = MakeCone({0, 0, 0}, {0, 0, 1}, kConePi / 6, 10);
  // The radius 2 fits the height 2 sqrt 3, because 2 / (2 sqrt 3) = tan 30.
  const KyGePoint3d touch(2, 0, 2 * kRoot3);
  // Each direction adds a multiple of the generator (0.5, 0, sqrt 3 / 2) to a part along Y.
  // Without the Y part the line would run along the generator and report no point.
  const KyGeVector3d directions[] = {{0, 1, 0}, {0.5, 1, kRoot3 / 2}, {-0.5, 1, -kRoot3 / 2}, {0.5, -3, kRoot3 / 2}};
  for (const KyGeVector3d& d : directions) {
    SCOPED_TRACE(testing::Message() << d);
    int count = -1;
    KyGePoint3d first, second;
    // The line starts 3.7 d away from the touching point, so rounding may make the tangent look
    // like a narrow miss or a double crossing; it must still give one point.
    EXPECT_TRUE(cone.intersectWith(KyGeLine3d(touch + d * 3.7, d), count, first, second, kConeTol));
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(Near(first, touch, 1e-9));
  }
}

TEST(KyGeCone, EveryPointFoundLiesOnTheCone) {
  const KyGeCone cone = MakeCone({-3, 1, 2}, {1, -2, 0.5}, 0.3, 7);
  // Lines from points around the cone to points on its axis, in both directions.
  int found = 0;
  for (int i = 0; i < 24; ++i) {
    const double turn = i * kConePi / 12;
    // The 24 starting points go round the apex in steps of 15 degrees at a horizontal distance of
    // 9, with z cycling from 0 to 4.
    const KyGePoint3d from(-3 + 9 * std::cos(turn), 1 + 9 * std::sin(turn), 2 + (i % 5) - 2.0);
    // The targets lie 0.5 to 6.25 along the axis, inside the height of 7, so each line passes
    // through the interior of the cone.
    const KyGePoint3d to = cone.apex() + cone.axis() * (0.5 + 0.25 * i);
    // Both directions describe the same line, which exercises the ordering of the points each way.
    for (const KyGeLine3d& line : {KyGeLine3d(from, to), KyGeLine3d(to, from)}) {
      int count = -1;
      KyGePoint3d first, second;
      cone.intersectWith(line, count, first, second, kConeTol);
      found += count;
      if (count > 0) {
        EXPECT_TRUE(OnCone(cone, first));
      }
      if (count > 1) {
        EXPECT_TRUE(OnCone(cone, second));
        const KyGeVector3d d = line.direction();
        // The direction need not have unit length, since its length scales both sides equally.
        EXPECT_LT((first - line.pointOnLine()).dotProduct(d), (second - line.pointOnLine()).dotProduct(d))
            << "ordered along the line";
      }
    }
  }
  // The checks in the loop run only for points that were found, so this keeps the test from
  // passing when hardly any of the 48 lines report one.
  EXPECT_GT(found, 24);
}

} // namespace
