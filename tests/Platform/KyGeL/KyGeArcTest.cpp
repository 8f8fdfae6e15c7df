// Circular arcs: construction, membership, intersections and transforms.
#include "GeTestUtil.h"

#include <KyGeL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Checks circular arcs by building them from known circles and comparing what they report with
// values worked out by hand, often from 3-4-5 triangles. Tables of named cases drive the larger
// tests, and SCOPED_TRACE puts the name of the case into a failure message. Error codes and counts
// often start at a wrong value, so that a result the arc never writes shows up. The constants are
// read-only and each test builds its own arcs, so the tests do not depend on their order.
constexpr double kPi = std::numbers::pi;
const KyGeTol kFine(1e-8, 1e-8);
const KyGeVector3d kX = KyGeVector3d::kXAxis;
const KyGeVector3d kY = KyGeVector3d::kYAxis;
const KyGeVector3d kZ = KyGeVector3d::kZAxis;

TEST(KyGeCircArc, ConstructionKeepsItsInvariants) {
  const KyGeCircArc3d unit;
  EXPECT_TRUE(Near(unit.startPoint(), KyGePoint3d(1, 0, 0)));
  EXPECT_TRUE(unit.isClosed());
  EXPECT_EQ(unit.radius(), 1.0);

  // The normal of length 7 must come back as a unit vector without scaling the radius.
  const KyGeCircArc3d circle({1, 2, 3}, KyGeVector3d(0, 0, 7), 4.0);
  EXPECT_TRUE(circle.isClosed());
  EXPECT_TRUE(Near(circle.normal(), kZ));
  EXPECT_TRUE(Near(circle.refVec(), kZ.perpVector()));
  // With no reference given, the start lies along the normal's perpVector, which for Z has to be
  // X: (1, 2, 3) + 4 * (1, 0, 0) = (5, 2, 3).
  EXPECT_TRUE(Near(circle.startPoint(), KyGePoint3d(5, 2, 3)));

  struct Case {
    const char* name;
    KyGeVector3d normal, ref;
    double radius, start, end;
    KyGeVector3d expectedNormal, expectedRef;
    double expectedRadius, expectedStart, expectedEnd;
  };
  // Each row holds the raw arguments, then the values the arc must keep. The reference (1, 0, 1)
  // loses its part along Z and becomes X. An end below the start is raised by a turn, so 1 to -5
  // becomes 1 to about 1.283, and a sweep of 3 pi is cut to 2 pi.
  const Case cases[] = {
      {"plain", kZ, kX, 2, 0, kPi / 2, kZ, kX, 2, 0, kPi / 2},
      {"reference off the plane", kZ, {1, 0, 1}, 2, 0, 1, kZ, kX, 2, 0, 1},
      {"reference along the normal", kZ, {0, 0, -3}, 2, 0, 1, kZ, kZ.perpVector(), 2, 0, 1},
      {"zero normal", {}, kX, 2, 0, 1, kZ, kX, 2, 0, 1},
      {"negative radius", kZ, kX, -2, 0, 1, kZ, kX, 2, 0, 1},
      {"end below start", kZ, kX, 1, kPi / 2, 0, kZ, kX, 1, kPi / 2, 2 * kPi},
      {"end far below start", kZ, kX, 1, 1, -5, kZ, kX, 1, 1, -5 + 2 * kPi},
      {"more than a turn", kZ, kX, 1, 0, 3 * kPi, kZ, kX, 1, 0, 2 * kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KyGeCircArc3d arc({0, 0, 0}, c.normal, c.ref, c.radius, c.start, c.end);
    EXPECT_TRUE(Near(arc.normal(), c.expectedNormal));
    EXPECT_TRUE(Near(arc.refVec(), c.expectedRef));
    EXPECT_EQ(arc.radius(), c.expectedRadius);
    EXPECT_DOUBLE_EQ(arc.startAng(), c.expectedStart);
    EXPECT_DOUBLE_EQ(arc.endAng(), c.expectedEnd);
  }

  const KyGeCircArc3d quarter({1, 1, 0}, kZ, kX, 2, 0, kPi / 2);
  EXPECT_TRUE(Near(quarter.startPoint(), KyGePoint3d(3, 1, 0)));
  EXPECT_TRUE(Near(quarter.endPoint(), KyGePoint3d(1, 3, 0)));
  // An angle outside the arc is evaluated on the full circle, not clamped: pi is past the end at
  // pi / 2, yet gives (1, 1) + 2 * (-1, 0) = (-1, 1).
  EXPECT_TRUE(Near(quarter.evalPoint(kPi), KyGePoint3d(-1, 1, 0)));
  const KyGeCircArc3d tilted({0, 0, 0}, kX, kY, 1, 0, kPi / 2); // about X: Y turns to Z
  EXPECT_TRUE(Near(tilted.endPoint(), KyGePoint3d(0, 0, 1)));
}

TEST(KyGeCircArc, ThroughThreePoints) {
  struct Case {
    const char* name;
    KyGePoint3d start, middle, end;
    KyGePoint3d center;
    double radius, sweep;
    KyGeVector3d normal;
  };
  const double r2 = std::sqrt(2.0);
  // The middle point decides the direction of turn, and the normal follows it so that the sweep
  // stays positive: (1, 0) to (-1, 0) by way of (0, -1) turns about -Z.
  const Case cases[] = {
      {"upper half", {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}, 1, kPi, kZ},
      {"lower half, turning the other way", {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 0}, 1, kPi, -kZ},
      {"three quarters", {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 0}, 1, 1.5 * kPi, kZ},
      {"quarter off the origin", {3, 1, 5}, {1 + r2, 1 + r2, 5}, {1, 3, 5}, {1, 1, 5}, 2, kPi / 2, kZ},
      {"in a vertical plane", {0, 0, 0}, {0, 1, 1}, {0, 0, 2}, {0, 0, 1}, 1, kPi, kX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyGeCircArc3d arc;
    // Starting from a failure code means that kOk afterwards can only come from set.
    KyGe::ErrorCondition error = KyGe::kEqualArg1Arg3;
    arc.set(c.start, c.middle, c.end, error);
    ASSERT_EQ(error, KyGe::kOk);
    EXPECT_TRUE(Near(arc.center(), c.center, 1e-12));
    EXPECT_NEAR(arc.radius(), c.radius, 1e-12);
    // Only the difference of the angles is checked, because each angle alone depends on the
    // reference vector that set chose.
    EXPECT_NEAR(arc.endAng() - arc.startAng(), c.sweep, 1e-12);
    EXPECT_TRUE(Near(arc.normal(), c.normal, 1e-12));
    EXPECT_TRUE(Near(arc.startPoint(), c.start, 1e-12));
    EXPECT_TRUE(Near(arc.endPoint(), c.end, 1e-12));
    EXPECT_TRUE(arc.isOn(c.middle, KyGeTol(1e-9, 1e-9)));
  }

  struct Bad {
    KyGePoint3d a, b, c;
    KyGe::ErrorCondition error;
  };
  // No circle passes through three distinct points of one line. The last two rows cover this with
  // the middle point between the ends and beyond the end.
  const Bad bad[] = {
      {{1, 1, 1}, {1, 1, 1}, {2, 0, 0}, KyGe::kEqualArg1Arg2},
      {{1, 1, 1}, {2, 0, 0}, {1, 1, 1}, KyGe::kEqualArg1Arg3},
      {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, KyGe::kEqualArg2Arg3},
      {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, KyGe::kLinearlyDependentArg1Arg2Arg3},
      {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, KyGe::kLinearlyDependentArg1Arg2Arg3},
  };
  for (const Bad& b : bad) {
    // The arc starts with values that none of the bad points would produce, so even a partial
    // write before the refusal would be noticed.
    KyGeCircArc3d arc({7, 7, 7}, kZ, kX, 3, 0.5, 1.5);
    KyGe::ErrorCondition error = KyGe::kOk;
    arc.set(b.a, b.b, b.c, error);
    EXPECT_EQ(error, b.error);
    EXPECT_TRUE(Near(arc.center(), KyGePoint3d(7, 7, 7), 0)) << "a refused set leaves the arc";
    EXPECT_EQ(arc.radius(), 3.0);
    EXPECT_EQ(arc.startAng(), 0.5);
  }
}

TEST(KyGeCircArc, MembershipAndNearestPoints) {
  const KyGeCircArc3d upper({0, 0, 0}, kZ, kX, 5, 0, kPi);
  EXPECT_TRUE(upper.isOn({3, 4, 0}));
  EXPECT_FALSE(upper.isOn({3, -4, 0}));
  EXPECT_FALSE(upper.isOn({3, 4, 1e-3}));
  EXPECT_TRUE(upper.isOn({5, -1e-9, 0}, kFine)); // the slack at the ends
  EXPECT_FALSE(upper.isOn({5, -1e-6, 0}, kFine));
  // Dropping z leaves (6, 8) at distance 10 from the centre, and scaling by 5 / 10 gives (3, 4).
  EXPECT_TRUE(Near(upper.closestPointTo({6, 8, 3}), KyGePoint3d(3, 4, 0)));
  // Straight out from the centre this point meets the missing half of the circle, so the nearer
  // end is the answer: (5, 0) is 5 away, (-5, 0) about 6.7.
  EXPECT_TRUE(Near(upper.closestPointTo({1, -3, 0}), KyGePoint3d(5, 0, 0)));
  EXPECT_TRUE(Near(upper.closestPointTo({-1, -3, 0}), KyGePoint3d(-5, 0, 0)));
  // Every point of the arc is equally far from a point on the axis; the start point is the
  // expected choice.
  EXPECT_TRUE(Near(upper.closestPointTo({0, 0, 4}), upper.startPoint())); // on the axis
}

TEST(KyGeCircArc, IntersectionsWithLinesAndSegments) {
  const KyGeCircArc3d upper({0, 0, 0}, kZ, kX, 5, 0, kPi);
  struct Case {
    const char* name;
    KyGePoint3d p1, p2;
    bool segment;
    int count;
    KyGePoint3d first, second;
  };
  const Case cases[] = {
      {"secant", {-10, 3, 0}, {10, 3, 0}, false, 2, {-4, 3, 0}, {4, 3, 0}},
      {"secant the other way", {10, 3, 0}, {0, 3, 0}, false, 2, {4, 3, 0}, {-4, 3, 0}},
      {"secant below the arc", {-10, -3, 0}, {10, -3, 0}, false, 0, {}, {}},
      {"through the centre", {0, -1, 0}, {0, 1, 0}, false, 1, {0, 5, 0}, {}},
      {"tangent", {-10, 5, 0}, {10, 5, 0}, false, 1, {0, 5, 0}, {}},
      {"tangent within tolerance", {-10, 5 + 5e-9, 0}, {10, 5 + 5e-9, 0}, false, 1, {0, 5 + 5e-9, 0}, {}},
      {"miss", {-10, 6, 0}, {10, 6, 0}, false, 0, {}, {}},
      {"segment reaching one point", {0, 3, 0}, {10, 3, 0}, true, 1, {4, 3, 0}, {}},
      {"segment inside", {-1, 3, 0}, {1, 3, 0}, true, 0, {}, {}},
      {"segment ending on the arc", {4, 0, 0}, {4, 3, 0}, true, 1, {4, 3, 0}, {}},
      {"across the plane on the arc", {3, 4, -2}, {3, 4, 2}, false, 1, {3, 4, 0}, {}},
      {"across the plane off the arc", {1, 1, -2}, {1, 1, 2}, false, 0, {}, {}},
      {"parallel to the plane", {-10, 3, 1}, {10, 3, 1}, false, 0, {}, {}},
      {"zero length", {4, 3, 0}, {4, 3, 0}, true, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int count = -1;
    KyGePoint3d first(-7, -7, -7);
    KyGePoint3d second(-7, -7, -7);
    bool found;
    if (c.segment)
      found = upper.intersectWith(KyGeLineSeg3d(c.p1, c.p2), count, first, second, kFine);
    else
      found = upper.intersectWith(KyGeLine3d(c.p1, c.p2), count, first, second, kFine);
    EXPECT_EQ(found, c.count > 0);
    // A wrong count ends the whole test here, since the checks below use it to decide which points
    // are meaningful.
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
  // A circle of radius 0 is touched by a line through its centre.
  const KyGeCircArc3d dot({1, 1, 0}, kZ, 0.0);
  int count = 0;
  KyGePoint3d a, b;
  // This line is given by a point and a direction: from (0, 1, 0) along X it runs through the
  // centre (1, 1, 0).
  EXPECT_TRUE(dot.intersectWith(KyGeLine3d({0, 1, 0}, kX), count, a, b, kFine));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(Near(a, KyGePoint3d(1, 1, 0)));
}

TEST(KyGeCircArc, IntersectionsOfTwoArcs) {
  const KyGeCircArc3d five({0, 0, 0}, kZ, 5.0);
  struct Case {
    const char* name;
    KyGeCircArc3d a, b;
    int count;
    KyGePoint3d first, second;
  };
  // Equal circles of radius 5 with centres 8 apart meet at x = 4, y = 3 and -3. They touch from
  // inside when the centre distance equals the difference of the radii, as in 2 = 5 - 3. A circle
  // about Y lies in the XZ plane, so it can meet the first one only on the X axis. Coincident
  // circles share all their points and report none.
  const Case cases[] = {
      {"two points", five, KyGeCircArc3d({8, 0, 0}, kZ, 5.0), 2, {4, 3, 0}, {4, -3, 0}},
      {"touching outside", five, KyGeCircArc3d({10, 0, 0}, kZ, 5.0), 1, {5, 0, 0}, {}},
      {"touching inside", five, KyGeCircArc3d({2, 0, 0}, kZ, 3.0), 1, {5, 0, 0}, {}},
      {"touching inside the other",
       KyGeCircArc3d({0, 0, 0}, kZ, 3.0),
       KyGeCircArc3d({2, 0, 0}, kZ, 5.0),
       1,
       {-3, 0, 0},
       {}},
      {"apart", five, KyGeCircArc3d({11, 0, 0}, kZ, 5.0), 0, {}, {}},
      {"one inside the other", five, KyGeCircArc3d({1, 0, 0}, kZ, 2.0), 0, {}, {}},
      {"concentric", five, KyGeCircArc3d({0, 0, 0}, kZ, 3.0), 0, {}, {}},
      {"coincident", five, KyGeCircArc3d({0, 0, 0}, -kZ, 5.0), 0, {}, {}},
      {"other normal sign", five, KyGeCircArc3d({8, 0, 0}, -kZ, 5.0), 2, {4, 3, 0}, {4, -3, 0}},
      {"crossing planes", five, KyGeCircArc3d({0, 0, 0}, kY, 5.0), 2, {5, 0, 0}, {-5, 0, 0}},
      {"crossing planes, touching", five, KyGeCircArc3d({5, 0, 3}, kY, 3.0), 1, {5, 0, 0}, {}},
      {"parallel planes", five, KyGeCircArc3d({0, 0, 1}, kZ, 5.0), 0, {}, {}},
      {"upper half only",
       KyGeCircArc3d({0, 0, 0}, kZ, kX, 5, 0, kPi),
       KyGeCircArc3d({8, 0, 0}, kZ, 5.0),
       1,
       {4, 3, 0},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int count = -1;
    KyGePoint3d first, second;
    EXPECT_EQ(c.a.intersectWith(c.b, count, first, second, kFine), c.count > 0);
    ASSERT_EQ(count, c.count);
    if (count > 0) {
      EXPECT_TRUE(Near(first, c.first, 1e-9));
    }
    if (count > 1) {
      EXPECT_TRUE(Near(second, c.second, 1e-9));
    }
    // Swapping the arcs must not change the count; the order of the points is left unchecked, and
    // first and second are free to be overwritten.
    int back = -1;
    c.b.intersectWith(c.a, back, first, second, kFine);
    EXPECT_EQ(back, c.count) << "the same points seen from the other arc";
  }
}

TEST(KyGeCircArc, TransformsCarryCentreRadiusAndAngles) {
  KyGeCircArc3d quarter({1, 0, 0}, kZ, kX, 2, 0, kPi / 2);
  const KyGePoint3d start = quarter.startPoint();
  const KyGePoint3d end = quarter.endPoint();
  const KyGeMatrix3d moves[] = {
      KyGeMatrix3d::rotation(kPi / 3, {1, 2, 3}, {4, 5, 6}) * KyGeMatrix3d::translation({1, -1, 2}),
      [] { // mirror in the YZ plane
        // Setting one entry is enough for a mirror because a default matrix is the identity.
        KyGeMatrix3d m;
        m(0, 0) = -1;
        return m;
      }(),
      [] { // twice the size
        KyGeMatrix3d m;
        m(0, 0) = m(1, 1) = m(2, 2) = 2;
        return m;
      }(),
  };
  for (const KyGeMatrix3d& m : moves) {
    KyGeCircArc3d arc = quarter;
    arc.transformBy(m);
    EXPECT_TRUE(Near(arc.startPoint(), m * start, 1e-12));
    // Under the mirror the ends run from (-3, 0) to (-1, 2) about (-1, 0), clockwise seen from +Z.
    // With the sweep still positive, this holds only if the normal turns to -Z.
    EXPECT_TRUE(Near(arc.endPoint(), m * end, 1e-12));
    EXPECT_TRUE(Near(arc.center(), m * KyGePoint3d(1, 0, 0), 1e-12));
    // The transformed unit vector has the scale factor as its length, and the quarter's radius is
    // 2, so doubling the size expects 4.
    EXPECT_NEAR(arc.radius(), 2 * (m * KyGeVector3d(1, 0, 0)).length(), 1e-12);
    EXPECT_TRUE(arc.isOn(m * quarter.evalPoint(kPi / 4), KyGeTol(1e-9, 1e-9)));
    EXPECT_DOUBLE_EQ(arc.endAng() - arc.startAng(), kPi / 2);
  }
}

} // namespace
