// The length check before a build, one pass at a time, with "Divide long segments" (0x1000),
// wall 2 and a maximal pipe length of 6 000: where a run is cut, what is only marked a joint,
// what cannot be cut, and what is refused without a change. Expected points are worked out by
// hand from the run lengths.
#include "BuildTestUtil.h"
#include "kyrCmdPipingTestAccess.h"

#include <cmath>

namespace {

using namespace buildtest;

constexpr double kQuarterTurn = 3.14159265358979323846 / 2;
constexpr DWORD kJoint = 0x20000;

class LengthCheck : public BuildHost {
protected:
  void Limits(double maxLength, bool flag = true) {
    m().GetPipelineSettings().m_dWall = 2;
    m().GetPipelineSettings().m_dMaxPipeLength = maxLength;
    if (flag)
      m().GetHeader().m_dwFlags |= 0x1000;
  }
  // The points carrying the joint bit, by world position.
  std::vector<KyGePoint3d> Joints() {
    std::vector<KyGePoint3d> out;
    KyRoutePointArray points;
    m().GetAllPoints(points);
    for (int i = 0; i < points.GetSize(); ++i) {
      KyRoutePoint point;
      KyGePoint3d at;
      if ((points[i].m_dwFlags & kJoint) && m().GetPoint(points[i].m_nId, point) && point.m_geometry.getPoint(at))
        out.push_back(at);
    }
    return out;
  }
  bool SamePoints(const std::vector<KyGePoint3d>& a, const std::vector<KyGePoint3d>& b) {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].distanceTo(b[i]) > 1e-6)
        return false;
    return true;
  }
  // Line 0 -> (x,0,0), a quarter arc turning to +Y of the radius, and a line of 100 on along
  // +Y (an arc at a run's end is a bend, not part of the tube run).
  void LineThenQuarterArc(double x, double radius) {
    FreshRoute();
    const int a = AddPointAt(m(), P(0, 0));
    const int b = AddPointAt(m(), P(x, 0));
    AddLine(m(), a, b);
    const int c = AddPointAt(m(), P(x + radius, radius));
    AddArc(m(), b, KyGeCircArc3d(P(x, radius), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), radius, -kQuarterTurn, 0),
           c);
    const int d = AddPointAt(m(), P(x + radius, radius + 100));
    AddLine(m(), c, d);
  }
};

// One row each: a straight run of 8 000 is cut at 6 000 (a new joint point, count 1, false) and
// the next pass cuts nothing; a run of exactly 6 000 is not cut; a line of 5 000 before a quarter
// arc of radius 1 000 (1 570.8) is cut on the line 6 000 - 5 000 = 1 000 from its start (the
// rest, 4 000 + 1 570.8 + 100, then fits); the
// limit on the point at 6 000 makes that point the joint and 9 000 stays inside the next tube
// (3 000 + 1 000 = 4 000 after the joint).
// Each row also with the route's frame turned a quarter about Z and moved: points are given
// and read in world coordinates, so the same world joints come out.
TEST_F(LengthCheck, RunsAreCutOrMarkedWhereTheLimitFalls) {
  const struct {
    const char* name;
    std::vector<double> xs; // a straight route; empty: the line and arc
    int added;
    bool answer;
    std::vector<KyGePoint3d> joints;
  } cases[] = {
      {"8 000 in two lines", {0, 4000, 8000}, 1, false, {P(6000, 0)}},
      {"one line of 6 000", {0, 6000}, 0, true, {}},
      {"line 5 000 and arc", {}, 1, false, {P(1000, 0)}},
      {"the limit on a point", {0, 6000, 9000, 10000}, 0, true, {P(6000, 0)}},
  };
  for (const bool turned : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      SCOPED_TRACE(turned ? "frame turned and moved" : "frame at the world's");
      if (c.xs.empty())
        LineThenQuarterArc(5000, 1000);
      else
        StraightRoute(c.xs);
      if (turned) {
        ASSERT_TRUE(m().SetBaseCoordinateSystem(KyGePoint3d(500, -300, 200), KyGeVector3d(0, 1, 0),
                                                KyGeVector3d(-1, 0, 0), KyGeVector3d(0, 0, 1)));
      }
      Limits(6000);
      const int points = m().GetPointCount();
      TestFields(command).m_state.m_nCurrentPoint = 77;
      int count = -1;
      EXPECT_EQ(command->CheckRouteBeforeBuild(&count), c.answer);
      EXPECT_EQ(count, c.added);
      EXPECT_EQ(m().GetPointCount(), points + c.added);
      EXPECT_TRUE(SamePoints(Joints(), c.joints)) << Joints().size();
      EXPECT_EQ(TestFields(command).m_state.m_nCurrentPoint, 77) << "the routing state is restored";
      EXPECT_EQ(m().GetHeader().m_dwFlags & 0x4000000, 0u);
      // The next pass finds nothing more to cut.
      EXPECT_TRUE(command->CheckRouteBeforeBuild(&count));
      EXPECT_EQ(count, 0);
      EXPECT_EQ(m().GetPointCount(), points + c.added);
    }
}

// A line of 100 before a quarter arc of 5 950 (and a line of 100): the cut would lie 5 900 from
// the first line's start, far beyond its end, so the run cannot be cut: 0x4000000, its three
// segments listed, false, and no point anywhere.
TEST_F(LengthCheck, ACutBeyondTheLineBeforeAnArcMakesTheRunUncuttable) {
  LineThenQuarterArc(100, 5950 / kQuarterTurn);
  Limits(6000);
  int count = -1;
  EXPECT_FALSE(command->CheckRouteBeforeBuild(&count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(m().GetPointCount(), 4);
  EXPECT_TRUE(Joints().empty());
  EXPECT_TRUE(m().GetHeader().m_dwFlags & 0x4000000);
  ASSERT_EQ(m().GetWarningLists().m_runs.GetSize(), 1);
  EXPECT_EQ(m().GetWarningLists().m_runs[0].m_ids.GetSize(), 3);
}

// A limit of 0, or one not above the wall (2), refuses the route untouched; without 0x1000
// nothing is checked at all.
TEST_F(LengthCheck, ALimitNotAboveTheWallRefusesWithoutAChange) {
  const struct {
    double limit;
    bool flag;
    bool answer;
  } cases[] = {{0, true, false}, {2, true, false}, {2.00005, true, false}, {0, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    StraightRoute({0, 9000});
    Limits(c.limit, c.flag);
    int count = -1;
    EXPECT_EQ(command->CheckRouteBeforeBuild(&count), c.answer);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(m().GetPointCount(), 2);
    EXPECT_TRUE(Joints().empty());
  }
}

} // namespace
