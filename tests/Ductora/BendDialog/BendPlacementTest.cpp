// Where an assembled bend's parts go on route L: from (0,0,0) to P (1000,0,0), then along +Y;
// weld tube 57/3, bend radius 85.5. The sections come from the dialog's record as the builder
// takes them. Expected values: the reference table's for 90°, hand-worked for the others.
#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/AssembledBendGeometry.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPlacePi = 3.14159265358979323846;
const KyGePoint3d kP(1000, 0, 0);
const KyGeVector3d kU0(-1, 0, 0);
const KyGeVector3d kU1(0, 1, 0);

void ExpectPoint(const KyGePoint3d& p, double x, double y, double z) {
  EXPECT_NEAR(p.x, x, 1e-4);
  EXPECT_NEAR(p.y, y, 1e-4);
  EXPECT_NEAR(p.z, z, 1e-4);
}
void ExpectVector(const KyGeVector3d& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-4);
  EXPECT_NEAR(v.y, y, 1e-4);
  EXPECT_NEAR(v.z, z, 1e-4);
}

// Where two lines of the XY plane meet.
KyGePoint3d Meet2d(const KyGePoint3d& p, const KyGeVector3d& dp, const KyGePoint3d& q, const KyGeVector3d& dq) {
  const double det = dp.x * dq.y - dp.y * dq.x;
  const double t = ((q.x - p.x) * dq.y - (q.y - p.y) * dq.x) / det;
  return p + dp * t;
}

class BendPlacementTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
  // The record the builder would get back from the dialog for a bend of that kind and angle.
  AssembledBendRecord Sections(int type, int count, double degrees, const KyGeVector3d& u1) {
    AssembledBendRecord r;
    r.m_nValue = type;
    r.m_nSections = count;
    r.m_dValues[kBendD] = 57;
    r.m_dValues[kBendWall] = 3;
    r.m_dValues[kBendRadius] = 85.5;
    r.m_dValues[kBendAngle] = degrees * kPlacePi / 180;
    SetBendLimit(r, kBendMinRadius, 57);
    SetBendLimit(r, kBendMaxRadius, 900);
    SetBendLimit(r, kBendTubeDiameter, 57);
    SetBendLimit(r, kBendTubeWall, 3);
    AssembledBendDialog dialog;
    dialog.SetRecord(r, true);
    dialog.GetRecord(r);
    ok = ComputeBendPlacement(kP, kU0, u1, 57, r.m_dValues[kBendTrim1], r.m_dValues[kBendTrim2], r.m_sections,
                              placement);
    return r;
  }
  BendPlacement placement;
  bool ok = false;
};

TEST_F(BendPlacementTest, CustomRightAngleWithTwoSections) {
  const AssembledBendRecord r = Sections(2, 2, 90, kU1);
  ASSERT_TRUE(ok);
  ASSERT_EQ(r.m_sections.GetSize(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(r.m_sections[i].m_dValues[kSectionLength], 30.5462, 1e-4);
    EXPECT_NEAR(r.m_sections[i].m_dValues[kSectionStartCut] * 180 / kPlacePi, 15, 1e-9);
    EXPECT_NEAR(r.m_sections[i].m_dValues[kSectionEndCut] * 180 / kPlacePi, 15, 1e-9);
  }
  ASSERT_EQ(placement.sections.size(), 2u);
  ExpectPoint(placement.sections[0].origin, 930.7962, -3.8183, 0);
  ExpectVector(placement.sections[0].xAxis, 0.8660, 0.5, 0);
  ExpectPoint(placement.sections[1].origin, 973.2721, 16.2962, 0);
  ExpectVector(placement.sections[1].xAxis, 0.5, 0.8660, 0);
  ExpectPoint(placement.startCut.pointOnPlane(), 937.4097, 0, 0);
  ExpectVector(placement.startCut.normal(), 0.9659, 0.2588, 0);
  ExpectPoint(placement.endCut.pointOnPlane(), 1000, 62.5903, 0);
  ExpectVector(placement.endCut.normal(), -0.2588, -0.9659, 0);
  ExpectPoint(placement.ports[0], 945.0462, 0, 0);
  ExpectPoint(placement.ports[1], 1000, 54.9538, 0);
  EXPECT_EQ(placement.pointFlag, 0x200u);
}

TEST_F(BendPlacementTest, TrimmingOnlyCutsThroughThePoint) {
  Sections(3, 0, 90, kU1);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(placement.sections.empty());
  // Trims 45°: the ports 28.5·tan 45° from P along each segment.
  ExpectPoint(placement.ports[0], 1028.5, 0, 0);
  ExpectPoint(placement.ports[1], 1000, -28.5, 0);
  ExpectPoint(placement.startCut.pointOnPlane(), 1000, 0, 0);
  ExpectPoint(placement.endCut.pointOnPlane(), 1000, 0, 0);
  ExpectVector(placement.startCut.normal(), 0.7071, 0.7071, 0);
  ExpectVector(placement.endCut.normal(), -0.7071, -0.7071, 0);
  EXPECT_EQ(placement.pointFlag, 0x100u);
}

TEST_F(BendPlacementTest, OneSectionEndsOnBothSegments) {
  Sections(2, 1, 90, kU1);
  ASSERT_TRUE(ok);
  ASSERT_EQ(placement.sections.size(), 1u);
  // Trims 22.5°, one section along 45° whose inner side is 2·57·tan 22.5° = 47.2203: its axis
  // runs from (1000 − L, 0) to (1000, L) and is longer than the inner side by 2·28.5·tan 22.5°,
  // so L = (47.2203 + 57·tan 22.5°)/√2 = 50.0848.
  const double start = 1000 - placement.startCut.pointOnPlane().x;
  const double end = placement.endCut.pointOnPlane().y;
  EXPECT_NEAR(start, 50.0848, 1e-4);
  EXPECT_NEAR(placement.startCut.pointOnPlane().y, 0, 1e-9);
  EXPECT_NEAR(placement.endCut.pointOnPlane().x, 1000, 1e-9);
  EXPECT_NEAR(start, end, 1e-9);
  ExpectVector(placement.sections[0].xAxis, std::sqrt(0.5), std::sqrt(0.5), 0);
  // The start plane's normal bisects tube 1's axis and the section's.
  ExpectVector(placement.startCut.normal(), std::cos(22.5 * kPlacePi / 180), std::sin(22.5 * kPlacePi / 180), 0);
}

TEST_F(BendPlacementTest, HundredTwentyDegreesWithThreeSections) {
  // The second segment leaves P at 120° from +X: 60° from the first one, a deflection of 120°.
  const KyGeVector3d u1(-0.5, std::sqrt(0.75), 0);
  const AssembledBendRecord r = Sections(2, 3, 120, u1);
  ASSERT_TRUE(ok);
  ASSERT_EQ(placement.sections.size(), 3u);
  // c = 120°/4 = 30°: each section turns the axis by 30° more than the one before.
  for (int k = 0; k < 3; ++k) {
    const double angle = (30.0 * (k + 1)) * kPlacePi / 180;
    ExpectVector(placement.sections[k].xAxis, std::cos(angle), std::sin(angle), 0);
  }
  // The joints lie on the segment lines, equally far from P.
  const KyGePoint3d start = placement.startCut.pointOnPlane();
  const KyGePoint3d end = placement.endCut.pointOnPlane();
  EXPECT_NEAR(start.y, 0, 1e-9);
  const KyGeVector3d along = end - kP;
  EXPECT_NEAR(along.crossProduct(u1).length(), 0, 1e-9);
  EXPECT_NEAR(kP.distanceTo(start), kP.distanceTo(end), 1e-6);
  // Each section's outer end on the next one's outer start, and the inner ends alike: the
  // outer side lines of two neighbours meet at O, the inner ones at I, the axes at the middle
  // of O and I, and the joint line O − I makes the same angle with both axes (a mitre).
  for (int k = 0; k + 1 < 3; ++k) {
    const BendSectionFrame& a = placement.sections[k];
    const BendSectionFrame& b = placement.sections[k + 1];
    const KyGePoint3d outer = Meet2d(a.origin + a.yAxis * 28.5, a.xAxis, b.origin + b.yAxis * 28.5, b.xAxis);
    const KyGePoint3d inner = Meet2d(a.origin - a.yAxis * 28.5, a.xAxis, b.origin - b.yAxis * 28.5, b.xAxis);
    const KyGePoint3d axes = Meet2d(a.origin, a.xAxis, b.origin, b.xAxis);
    ExpectPoint(axes, (outer.x + inner.x) / 2, (outer.y + inner.y) / 2, 0);
    KyGeVector3d joint = outer - inner;
    joint = joint * (1 / joint.length());
    EXPECT_NEAR(joint.dotProduct(a.xAxis) + joint.dotProduct(b.xAxis), 0, 1e-9) << k;
    // The inner side between the joints is the section's length.
    if (k == 0) {
      const KyGePoint3d before =
          Meet2d(a.origin - a.yAxis * 28.5, a.xAxis, start, placement.startCut.normal().crossProduct({0, 0, 1}));
      EXPECT_NEAR(before.distanceTo(inner), r.m_sections[0].m_dValues[kSectionLength], 1e-6);
    }
  }
}

TEST_F(BendPlacementTest, ParallelDirectionsFail) {
  AssembledBendRecord r;
  BendPlacement p;
  EXPECT_FALSE(ComputeBendPlacement(kP, kU0, kU0, 57, 0, 0, r.m_sections, p));
}

} // namespace
