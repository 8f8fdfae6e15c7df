// Lines, segments and planes.
#include "GeTestUtil.h"

#include <KyGeL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

const KyGeTol kLineTol(1e-8, 1e-8);

struct CrossingCase {
  const char* name;
  KyGePoint3d a1, a2, b1, b2;
  bool linesCross;    // as infinite lines
  bool segmentsCross; // as segments
  KyGePoint3d point;
};

const CrossingCase kCrossings[] = {
    {"crossing", {0, 0, 0}, {10, 0, 0}, {5, -5, 0}, {5, 5, 0}, true, true, {5, 0, 0}},
    {"crossing in space", {0, 0, 0}, {2, 2, 2}, {2, 0, 0}, {0, 2, 2}, true, true, {1, 1, 1}},
    {"beyond the segments", {0, 0, 0}, {1, 0, 0}, {5, 1, 0}, {5, 2, 0}, true, false, {5, 0, 0}},
    {"one end touches", {0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {4, 3, 0}, true, true, {4, 0, 0}},
    {"end beyond by 1e-9", {0, 0, 0}, {4, 0, 0}, {4 + 1e-9, 0, 0}, {4, 3, 0}, true, true, {4, 0, 0}},
    {"end short by 1e-6", {0, 0, 0}, {4, 0, 0}, {4, 1e-6, 0}, {4, 3, 0}, true, false, {4, 0, 0}},
    {"parallel", {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {10, 1, 0}, false, false, {}},
    {"on one line", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {20, 0, 0}, false, false, {}},
    {"skew", {0, 0, 0}, {10, 0, 0}, {5, -5, 1}, {5, 5, 1}, false, false, {}},
    {"skew within 1e-8", {0, 0, 0}, {10, 0, 0}, {5, -5, 5e-9}, {5, 5, 5e-9}, true, true, {5, 0, 0}},
    {"small angle", {0, 0, 0}, {1, 0, 0}, {-1, -1e-6, 0}, {1, 1e-6, 0}, true, true, {0, 0, 0}},
    {"zero length", {0, 0, 0}, {10, 0, 0}, {5, 0, 0}, {5, 0, 0}, false, false, {}},
};

TEST(KyGeLinearEnt, CrossingsOfLinesAndSegments) {
  for (const CrossingCase& c : kCrossings) {
    SCOPED_TRACE(c.name);
    KyGePoint3d point(-1, -1, -1);
    EXPECT_EQ(KyGeLine3d(c.a1, c.a2).intersectWith(KyGeLine3d(c.b1, c.b2), point, kLineTol), c.linesCross);
    if (c.linesCross) {
      EXPECT_TRUE(Near(point, c.point, 1e-8));
    }
    point.set(-1, -1, -1);
    EXPECT_EQ(KyGeLineSeg3d(c.a1, c.a2).intersectWith(KyGeLineSeg3d(c.b1, c.b2), point, kLineTol), c.segmentsCross);
    if (c.segmentsCross) {
      EXPECT_TRUE(Near(point, c.point, 1e-8));
    } else {
      EXPECT_TRUE(Near(point, KyGePoint3d(-1, -1, -1), 0)) << "no crossing: the point is not written";
    }
    // A line and a segment: the segment bounds only itself.
    point.set(-1, -1, -1);
    const bool mixed = KyGeLine3d(c.a1, c.a2).intersectWith(KyGeLineSeg3d(c.b1, c.b2), point, kLineTol);
    EXPECT_EQ(mixed, KyGeLineSeg3d(c.b1, c.b2).intersectWith(KyGeLine3d(c.a1, c.a2), point, kLineTol));
  }
}

TEST(KyGeLinearEnt, NearestPointsAndMembership) {
  const KyGeLineSeg3d seg({0, 0, 0}, {10, 0, 0});
  const KyGeLine3d line({0, 0, 0}, KyGeVector3d(2, 0, 0));
  struct Case {
    KyGePoint3d query, onSegment, onLine;
  };
  const Case cases[] = {
      {{5, 3, 4}, {5, 0, 0}, {5, 0, 0}},
      {{-5, 1, 0}, {0, 0, 0}, {-5, 0, 0}},
      {{15, 0, 1}, {10, 0, 0}, {15, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Near(seg.closestPointTo(c.query), c.onSegment)) << c.query;
    EXPECT_TRUE(Near(line.closestPointTo(c.query), c.onLine)) << c.query;
    EXPECT_DOUBLE_EQ(seg.distanceTo(c.query), seg.closestPointTo(c.query).distanceTo(c.query));
  }
  EXPECT_TRUE(seg.isOn({10, 0, 0}));
  EXPECT_FALSE(seg.isOn({10.001, 0, 0}));
  EXPECT_TRUE(line.isOn({10.001, 0, 0}));
  EXPECT_FALSE(line.isOn({3, 1e-3, 0}));
  EXPECT_TRUE(line.isOn({3, 1e-5, 0}, KyGeTol(1e-4, 1e-4)));

  // A zero-length segment is a point.
  const KyGeLineSeg3d dot({1, 1, 1}, {1, 1, 1});
  EXPECT_TRUE(Near(dot.closestPointTo({5, 5, 5}), KyGePoint3d(1, 1, 1)));
  EXPECT_TRUE(dot.isOn({1, 1, 1}));
  EXPECT_TRUE(Near(dot.direction(), KyGeVector3d()));
  EXPECT_FALSE(dot.isParallelTo(seg));
  EXPECT_EQ(dot.length(), 0.0);

  EXPECT_TRUE(Near(seg.midPoint(), KyGePoint3d(5, 0, 0)));
  EXPECT_TRUE(Near(seg.endPoint(), KyGePoint3d(10, 0, 0)));
  EXPECT_DOUBLE_EQ(seg.length(), 10.0);
  EXPECT_TRUE(Near(line.direction(), KyGeVector3d::kXAxis));
  EXPECT_TRUE(Near(KyGeLine3d().direction(), KyGeVector3d::kXAxis));
  EXPECT_TRUE(Near(KyGeLineSeg3d().endPoint(), KyGePoint3d(1, 0, 0)));
}

TEST(KyGeLinearEnt, DirectionRelations) {
  const KyGeTol tol(1e-4, 1e-4);
  const KyGeLine3d x({0, 0, 0}, KyGeVector3d::kXAxis);
  struct Case {
    KyGeLine3d other;
    bool parallel, perpendicular, colinear;
  };
  const Case cases[] = {
      {KyGeLine3d({5, 0, 0}, KyGeVector3d(-3, 0, 0)), true, false, true},
      {KyGeLine3d({5, 1, 0}, KyGeVector3d(1, 0, 0)), true, false, false},
      {KyGeLine3d({5, 5e-5, 0}, KyGeVector3d(1, 5e-5, 0)), true, false, true},
      {KyGeLine3d({5, 1, 0}, KyGeVector3d(0, 0, 1)), false, true, false},
      {KyGeLine3d({5, 1, 0}, KyGeVector3d(1, 1, 0)), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x.isParallelTo(c.other, tol), c.parallel);
    EXPECT_EQ(x.isPerpendicularTo(c.other, tol), c.perpendicular);
    EXPECT_EQ(x.isColinearTo(c.other, tol), c.colinear);
  }
}

TEST(KyGeLinearEnt, TransformKeepsTheSegmentsEnds) {
  KyGeLineSeg3d seg({1, 0, 0}, {3, 0, 0});
  seg.transformBy(KyGeMatrix3d::rotation(std::numbers::pi / 2, KyGeVector3d::kZAxis) *
                  KyGeMatrix3d::translation({0, 0, 1}));
  EXPECT_TRUE(Near(seg.startPoint(), KyGePoint3d(0, 1, 1), 1e-15));
  EXPECT_TRUE(Near(seg.endPoint(), KyGePoint3d(0, 3, 1), 1e-15));
}

TEST(KyGePlane, ConstructionDistancesProjection) {
  const KyGePlane byPoints({0, 0, 2}, {1, 0, 2}, {0, 1, 2});
  EXPECT_TRUE(Near(byPoints.normal(), KyGeVector3d::kZAxis));
  EXPECT_DOUBLE_EQ(byPoints.signedDistanceTo({5, 5, 7}), 5.0);
  EXPECT_DOUBLE_EQ(byPoints.signedDistanceTo({5, 5, -1}), -3.0);
  EXPECT_DOUBLE_EQ(byPoints.distanceTo({5, 5, -1}), 3.0);
  EXPECT_TRUE(byPoints.isOn({100, -3, 2}));
  EXPECT_TRUE(Near(byPoints.closestPointTo({3, 4, 9}), KyGePoint3d(3, 4, 2)));
  double a, b, c, d;
  byPoints.getCoefficients(a, b, c, d);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(c, 1.0);
  EXPECT_EQ(d, -2.0);

  const KyGePlane xy;
  EXPECT_TRUE(Near(xy.normal(), KyGeVector3d::kZAxis));
  EXPECT_TRUE(Near(KyGePlane({1, 1, 1}, KyGeVector3d(0, 0, -4)).normal(), -KyGeVector3d::kZAxis));

  // Three points on one line, or a zero normal: no plane, no NaN, no crossings.
  const KyGePlane flat({0, 0, 0}, {1, 1, 1}, {2, 2, 2});
  EXPECT_TRUE(Near(flat.normal(), KyGeVector3d()));
  EXPECT_EQ(flat.distanceTo({3, 0, 0}), 0.0);
  KyGePoint3d point(-1, -1, -1);
  EXPECT_FALSE(flat.intersectWith(KyGeLine3d({0, 0, 5}, KyGeVector3d::kZAxis), point));
  KyGeLine3d common;
  EXPECT_FALSE(flat.intersectWith(xy, common));
  EXPECT_FALSE(KyGePlane({0, 0, 0}, KyGeVector3d()).intersectWith(xy, common));
}

TEST(KyGePlane, CrossingsWithLinesAndPlanes) {
  const KyGePlane plane({0, 0, 2}, KyGeVector3d::kZAxis);
  struct Case {
    const char* name;
    KyGePoint3d p1, p2;
    bool lineCrosses, segmentCrosses;
    KyGePoint3d point;
  };
  const Case cases[] = {
      {"straight through", {1, 1, 0}, {1, 1, 5}, true, true, {1, 1, 2}},
      {"slanted", {0, 0, 0}, {2, 4, 4}, true, true, {1, 2, 2}},
      {"short of the plane", {1, 1, 0}, {1, 1, 1}, true, false, {1, 1, 2}},
      {"parallel above", {0, 0, 3}, {5, 0, 3}, false, false, {}},
      {"in the plane", {0, 0, 2}, {5, 0, 2}, false, false, {}},
      {"segment ends on it", {1, 1, 0}, {1, 1, 2}, true, true, {1, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyGePoint3d point;
    EXPECT_EQ(plane.intersectWith(KyGeLine3d(c.p1, c.p2), point), c.lineCrosses);
    if (c.lineCrosses) {
      EXPECT_TRUE(Near(point, c.point));
    }
    EXPECT_EQ(plane.intersectWith(KyGeLineSeg3d(c.p1, c.p2), point), c.segmentCrosses);
    EXPECT_EQ(KyGeLineSeg3d(c.p1, c.p2).intersectWith(plane, point), c.segmentCrosses);
  }

  KyGeLine3d common;
  ASSERT_TRUE(plane.intersectWith(KyGePlane({3, 0, 0}, KyGeVector3d(1, 0, 0)), common));
  EXPECT_TRUE(common.isOn({3, 0, 2}));
  EXPECT_TRUE(common.isOn({3, 17, 2}));
  EXPECT_TRUE(Near(common.direction(), KyGeVector3d(0, 1, 0))); // Z x X
  ASSERT_TRUE(plane.intersectWith(KyGePlane({0, 0, 0}, KyGeVector3d(0, 1, 1)), common));
  EXPECT_TRUE(common.isOn({5, -2, 2}, KyGeTol(1e-12, 1e-12)));
  EXPECT_FALSE(plane.intersectWith(KyGePlane({0, 0, 9}, KyGeVector3d(0, 0, -1)), common));

  EXPECT_TRUE(plane.isParallelTo(KyGePlane({0, 0, 9}, KyGeVector3d(0, 0, -1))));
  EXPECT_FALSE(plane.isCoplanarTo(KyGePlane({0, 0, 9}, KyGeVector3d(0, 0, -1))));
  EXPECT_TRUE(plane.isCoplanarTo(KyGePlane({4, 4, 2}, KyGeVector3d(0, 0, -1))));
  EXPECT_TRUE(plane.isPerpendicularTo(KyGePlane({4, 4, 2}, KyGeVector3d(1, 1, 0))));
  EXPECT_TRUE(plane.isParallelTo(KyGeLine3d({0, 0, 0}, KyGeVector3d(1, 1, 0))));
  EXPECT_TRUE(plane.isPerpendicularTo(KyGeLine3d({0, 0, 0}, KyGeVector3d(0, 0, -1))));
}

TEST(KyGePlane, Transform) {
  KyGePlane plane({0, 0, 2}, KyGeVector3d::kZAxis);
  plane.transformBy(KyGeMatrix3d::rotation(std::numbers::pi / 2, KyGeVector3d::kXAxis));
  EXPECT_TRUE(Near(plane.normal(), KyGeVector3d(0, -1, 0), 1e-15));
  EXPECT_TRUE(plane.isOn({7, -2, 9}, KyGeTol(1e-12, 1e-12)));
  // Uneven scaling: the normal still stands on the plane.
  KyGePlane slanted({0, 0, 0}, KyGeVector3d(1, 1, 0));
  KyGeMatrix3d stretch;
  stretch(0, 0) = 2.0;
  slanted.transformBy(stretch);
  EXPECT_TRUE(slanted.isOn({2, -1, 5}, KyGeTol(1e-12, 1e-12)));
  EXPECT_NEAR(slanted.normal().length(), 1.0, 1e-15);
}

} // namespace
