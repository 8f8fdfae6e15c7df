// Straight lengths of a connection between two pipe ends, with the core headers alone.
#include <KyrGeometry.h>
#include <KyrMemTesting.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>

namespace {

// Start-up gives the module tolerances 1e-4 and 1e-8; the geometry relies on them. The fit
// takes its scratch arrays from the core library's allocator and gives every block back.
class PipeGeometry : public testing::Test {
protected:
  void SetUp() override {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    m_since = kycore::MemRequestCount();
  }
  void TearDown() override {
    gModuleTol = KyGeTol();
    gModuleFineTol = KyGeTol();
    EXPECT_TRUE(kycore::MemLiveBlocks(m_since).empty());
  }

private:
  uint64_t m_since = 0;
};

KyrArray<KyGePoint3d> Points(std::initializer_list<KyGePoint3d> list) {
  KyrArray<KyGePoint3d> points;
  for (const KyGePoint3d& p : list)
    points.Add(p);
  return points;
}

PipeConnection Connection(const KyGePoint3d& s, const KyGeVector3d& ds, const KyGePoint3d& e, const KyGeVector3d& de,
                          double r1, double r2) {
  PipeConnection c;
  c.m_pntStart = s;
  c.m_vecStartDir = ds;
  c.m_pntEnd = e;
  c.m_vecEndDir = de;
  c.m_dStartRadius = r1;
  c.m_dEndRadius = r2;
  return c;
}

int SenseOf(const KyGePoint3d& a, const KyGePoint3d& b, const KyGePoint3d& c, const KyGePoint3d& d) {
  int sense = -1;
  EXPECT_EQ(TurnSense(Points({a, b, c, d}), sense), 0);
  return sense;
}

TEST_F(PipeGeometry, PipeConnectionStartsZeroed) {
  const PipeConnection c;
  const double* fields[] = {&c.m_dStartRadius, &c.m_dEndRadius,  &c.m_dStartLength,
                            &c.m_dEndLength,   &c.m_dStartBulge, &c.m_dEndBulge};
  for (const double* f : fields)
    EXPECT_EQ(*f, 0.0);
  EXPECT_EQ(c.m_vecStartDir.lengthSqrd() + c.m_vecEndDir.lengthSqrd(), 0.0);
  EXPECT_EQ(c.m_pntStart.asVector().lengthSqrd() + c.m_pntEnd.asVector().lengthSqrd(), 0.0);
}

TEST_F(PipeGeometry, FitStraightsFacingEndsOnOneLine) {
  const KyGeVector3d x = KyGeVector3d::kXAxis;
  PipeConnection facing = Connection({0, 0, 0}, x, {100, 0, 0}, -x, 5, 5);
  int shape = 0;
  EXPECT_TRUE(facing.FitStraights(2, true, shape));
  EXPECT_EQ(shape, 1); // straight on
  EXPECT_EQ(facing.m_dStartLength, 0.0);

  int shape3 = 3;
  EXPECT_FALSE(facing.FitStraights(2, true, shape3));
  EXPECT_EQ(shape3, 3);

  // Facing the same way, or facing but off the line: not a straight connection.
  struct Case {
    const char* name;
    PipeConnection c;
  };
  const Case refused[] = {
      {"both along +X", Connection({0, 0, 0}, x, {100, 0, 0}, x, 5, 5)},
      {"pointing away", Connection({0, 0, 0}, -x, {100, 0, 0}, x, 5, 5)},
      {"end behind the start", Connection({0, 0, 0}, x, {-100, 0, 0}, -x, 5, 5)},
  };
  for (const Case& r : refused) {
    PipeConnection c = r.c;
    int s = 0;
    EXPECT_FALSE(c.FitStraights(2, true, s)) << r.name;
    EXPECT_EQ(s, 0) << r.name;
  }
}

TEST_F(PipeGeometry, FitStraightsForOffsetEnds) {
  const KyGeVector3d x = KyGeVector3d::kXAxis;
  const KyGeVector3d y = KyGeVector3d::kYAxis;
  struct Case {
    const char* name;
    PipeConnection c;
    double step;
    bool growStart;
    double startLength, endLength; // given before the fit
  };
  const Case cases[] = {
      {"facing, offset (an S)", Connection({0, 0, 0}, x, {100, 20, 0}, -x, 5, 5), 2, true, 0, 0},
      {"facing, offset, the start kept", Connection({0, 0, 0}, x, {100, 20, 0}, -x, 5, 5), 2, false, 10, 0},
      {"side by side (a U)", Connection({0, 0, 0}, x, {0, 20, 0}, x, 5, 5), 2, true, 0, 0},
      {"at right angles", Connection({0, 0, 0}, x, {50, 50, 0}, -y, 8, 3), 1, true, 0, 0},
      {"S in space, unequal radii, lengths given", Connection({0, 0, 0}, x, {60, -15, 10}, -x, 4, 9), 3, true, 7, 5},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    PipeConnection c = t.c;
    c.m_dStartLength = t.startLength;
    c.m_dEndLength = t.endLength;
    const KyGePoint3d s = c.m_pntStart;
    const KyGePoint3d e = c.m_pntEnd;
    const int sigma0 = SenseOf(s, s + c.m_vecStartDir * t.step, e + c.m_vecEndDir * t.step, e);
    int shape = 0;
    ASSERT_TRUE(c.FitStraights(t.step, t.growStart, shape));
    EXPECT_EQ(shape, 3);
    if (!t.growStart) {
      EXPECT_EQ(c.m_dStartLength, t.startLength) << "the start keeps its straight";
    }
    // Both bends fit with a step to spare, the middle straight runs from bend to bend
    // at least a step long, and the turning sense stayed.
    const KyGePoint3d b = s + c.m_vecStartDir * c.m_dStartLength;
    const KyGePoint3d k = e + c.m_vecEndDir * c.m_dEndLength;
    double t1 = 0, t2 = 0;
    EXPECT_TRUE(FilletFits(s, b, k, c.m_dStartRadius, t.step, t1));
    EXPECT_TRUE(FilletFits(e, k, b, c.m_dEndRadius, t.step, t2));
    KyGePoint3d a1, a2;
    ASSERT_EQ(FilletTangentPoint(s, b, k, c.m_dStartRadius, 2, a1), 0);
    ASSERT_EQ(FilletTangentPoint(b, k, e, c.m_dEndRadius, 1, a2), 0);
    EXPECT_GE(a1.distanceTo(a2), t.step);
    EXPECT_EQ(SenseOf(s, b, k, e), sigma0);
  }
}

TEST_F(PipeGeometry, FitStraightsGivesUpAfter99Passes) {
  // Ends side by side, too close for two bends, and the start straight may not grow:
  // the first bend never fits.
  const KyGeVector3d x = KyGeVector3d::kXAxis;
  PipeConnection c = Connection({0, 0, 0}, x, {0, 1, 0}, x, 5, 5);
  int shape = 0;
  EXPECT_FALSE(c.FitStraights(2, false, shape));
  EXPECT_EQ(shape, 3);
  EXPECT_EQ(c.m_dStartLength, 2.0);
  // The end straight grew with the factors 0.1, 1, 5, 10, 50 and 100 in turn.
  EXPECT_GT(c.m_dEndLength, 100 * 2.0);
}

TEST_F(PipeGeometry, FitStraightsRefusesABendThatCannotBeBuilt) {
  // A bend radius of 0 passes FilletFits but has no fillet: no tangent points to
  // check, so no connection (never an answer from points that were not set).
  const KyGeVector3d x = KyGeVector3d::kXAxis;
  PipeConnection c = Connection({0, 0, 0}, x, {100, 20, 0}, -x, 0, 5);
  int shape = 0;
  EXPECT_FALSE(c.FitStraights(2, true, shape));
}

} // namespace
