// The fitting kinds a point admits, the points still without a fitting, the segment a
// build starts from, and the port table of the element kinds.
#include "RouteFittingsTestUtil.h"

#include "RouteTools/TubeJointCatalogue.h"

#include <cmath>
#include <functional>

namespace {

using namespace fittingstest;

// The tests below use a new KyRouteManager for each route, so ids start at 0 again and the numbers
// written in the cases hold.
class FittingKinds : public FittingsHost {};

// A centre point with outgoing lines to the given world positions.
int Star(KyRouteManager& m, std::initializer_list<KyGePoint3d> ends) {
  const int centre = AddPointAt(m, P(0, 0));
  for (const KyGePoint3d& end : ends)
    AddLine(m, centre, AddPointAt(m, end));
  return centre;
}

// The angle at point 1 between the direction of line 0->1 (+X) and that of line 1->3.
int Corner(KyRouteManager& m, double degrees) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  // The angle is the turn made at point 1, not the inside angle of the corner: 0 would go straight
  // on, and 45 puts point 3 near (1707, 707), where the inside angle is 135.
  const double a = degrees * std::numbers::pi / 180.0;
  AddPointAt(m, P(1000 + 1000 * std::cos(a), 1000 * std::sin(a)));
  AddLine(m, 1, 3);
  return 1;
}

TEST_F(FittingKinds, EachPointAdmitsTheKindsOfItsSegmentDirections) {
  const double s60 = 1000 * std::sqrt(3.0) / 2;
  const struct Case {
    const char* name;
    std::function<int(KyRouteManager&)> build; // the point to look at
    // Compared as a sequence, so the order of the kinds counts too. An empty list means that the
    // point admits nothing even with kinds 1 to 41 available.
    std::vector<int> kinds;
  } cases[] = {
      {"route end", [](KyRouteManager& m) { return BuildL(m), 0; }, {6, 5, 4, 26, 25, 40, 3, 2}},
      {"route end with a port connection", [](KyRouteManager& m) { return BuildL(m), SetFlags(m, 0, 0x4000), 0; }, {}},
      {"route end with a connection", [](KyRouteManager& m) { return BuildL(m), SetFlags(m, 0, 0x10000), 0; }, {}},
      {"corner of L", [](KyRouteManager& m) { return BuildL(m), 1; }, {4, 26, 38, 3, 2, 27}},
      {"45 degrees between the directions", [](KyRouteManager& m) { return Corner(m, 45); }, {5, 26, 38, 27}},
      {"135 degrees", [](KyRouteManager& m) { return Corner(m, 135); }, {26, 38, 27}},
      {"30 degrees", [](KyRouteManager& m) { return Corner(m, 30); }, {26, 38, 27}},
      {"in line", [](KyRouteManager& m) { return BuildChain(m), 1; }, {6, 3, 2, 39, 40, 41, 27}},
      {"in line, one segment reversed",
       [](KyRouteManager& m) {
         // The directions are 180 degrees apart here and 0 in the chain above, yet the same seven
         // kinds are expected: which way a segment was drawn must not matter.
         return Star(m, {P(1000, 0), P(-1000, 0)});
       },
       {6, 3, 2, 39, 40, 41, 27}},
      {"tee", [](KyRouteManager& m) { return BuildTee(m), 1; }, {3, 2, 27}},
      {"tee whose branch makes 60 degrees with the run",
       [&](KyRouteManager& m) {
         // The run is in line and the branch lies in its plane, so it is the 60 degrees that rule
         // out 3 and 2, admitted by the square tee above.
         return Star(m, {P(1000, 0), P(500, s60), P(-1000, 0)});
       },
       {27}},
      {"three segments along X, Y and Z",
       [](KyRouteManager& m) {
         return Star(m, {P(1000, 0), P(0, 1000), P(0, 0, 1000)});
       },
       {27}},
      {"plane cross",
       [](KyRouteManager& m) {
         return Star(m, {P(1000, 0), P(0, 1000), P(-1000, 0), P(0, -1000)});
       },
       {2, 27}},
      {"cross with a branch out of the plane",
       [](KyRouteManager& m) {
         // Compared with the plane cross, one arm is turned from -Y to Z. The run along X is still
         // there, but 2 is lost.
         return Star(m, {P(1000, 0), P(0, 1000), P(-1000, 0), P(0, 0, 1000)});
       },
       {27}},
      {"five segments",
       [](KyRouteManager& m) {
         // One segment more than a cross also loses 27, which the points with two to four straight
         // segments in this table admit.
         return Star(m, {P(1000, 0), P(0, 1000), P(-1000, 0), P(0, -1000), P(0, 0, 1000)});
       },
       {}},
      {"a point without segments", [](KyRouteManager& m) { return AddPointAt(m, P(5, 5)); }, {}},
      {"a point with an arc", [](KyRouteManager& m) { return BuildLBL(m), 1; }, {}},
      {"the arc's other end", [](KyRouteManager& m) { return BuildLBL(m), 3; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    AllKinds(m);
    const int id = c.build(m);
    m.FindPoint(id)->m_fittingKinds.Add(99); // what was there goes
    EXPECT_TRUE(m.UpdatePointFittingKinds());
    EXPECT_EQ(Ids(m.FindPoint(id)->m_fittingKinds), c.kinds);
  }
}

TEST_F(FittingKinds, OnlyTheAvailableKindsStayInTheirOrder) {
  KyRouteManager m;
  BuildL(m);
  // Added as 27, 4, 26 but expected as 4, 26, 27: the order comes from the point's own list, {4,
  // 26, 38, 3, 2, 27} at this corner, and the available kinds only filter it. Route end 0 does not
  // admit 27 at all.
  m.GetPipelineSettings().m_elementKinds.Add(27);
  m.GetPipelineSettings().m_elementKinds.Add(4);
  m.GetPipelineSettings().m_elementKinds.Add(26);
  m.UpdatePointFittingKinds();
  EXPECT_EQ(Ids(m.FindPoint(1)->m_fittingKinds), (std::vector<int>{4, 26, 27}));
  EXPECT_EQ(Ids(m.FindPoint(0)->m_fittingKinds), (std::vector<int>{4, 26}));
}

// The base system does not change what a point admits: the angles are the same in both.
TEST_F(FittingKinds, AMovedBaseSystemGivesTheSameKinds) {
  KyRouteManager m;
  AllKinds(m);
  m.SetBaseCoordinateSystem(P(10, 20, 30), KyGeVector3d(0, 1, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, 0, 1));
  BuildTee(m);
  m.UpdatePointFittingKinds();
  EXPECT_EQ(Ids(m.FindPoint(1)->m_fittingKinds), (std::vector<int>{3, 2, 27}));
}

TEST_F(FittingKinds, PointsWithoutFittingAreThoseStillToBeFitted) {
  const struct Case {
    const char* name;
    std::function<void(KyRouteManager&)> build;
    // The ids expected, with route ends in none of the lists. The three flag cases differ from the
    // first by one bit at point 1: 0x800 and 0x20000 take the corner off the list, 0x8000 leaves
    // it there.
    std::vector<int> open;
  } cases[] = {
      {"L: the corner, not the ends", [](KyRouteManager& m) { BuildL(m); }, {1}},
      {"chain: an in-line point takes an adaptor", [](KyRouteManager& m) { BuildChain(m); }, {}},
      {"L with a catalogue fitting at the corner", [](KyRouteManager& m) { BuildL(m), SetFlags(m, 1, 0x800); }, {}},
      {"L with a point inserted by the check", [](KyRouteManager& m) { BuildL(m), SetFlags(m, 1, 0x20000); }, {}},
      {"L with a cutting-in bit (not a run end)", [](KyRouteManager& m) { BuildL(m), SetFlags(m, 1, 0x8000); }, {1}},
      {"tee", [](KyRouteManager& m) { BuildTee(m); }, {1}},
      {"LBL: the arc's ends admit nothing", [](KyRouteManager& m) { BuildLBL(m); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    AllKinds(m);
    c.build(m);
    m.UpdatePointFittingKinds();
    KyrIntArray open;
    open.Add(77);
    EXPECT_EQ(m.CollectPointsWithoutFitting(open), !c.open.empty());
    EXPECT_EQ(Ids(open), c.open);
  }
}

// An in-line point whose pipeline offers no adaptor nor joint of tubes needs a fitting.
TEST_F(FittingKinds, AnInLinePointWithoutAdaptorsNeedsAFitting) {
  KyRouteManager m;
  BuildChain(m);
  // Of the in-line kinds {6, 3, 2, 39, 40, 41, 27} this leaves 27 alone at point 1. Having some
  // admitted kind is therefore not enough to keep an in-line point off the list.
  m.GetPipelineSettings().m_elementKinds.Add(27);
  m.UpdatePointFittingKinds();
  KyrIntArray open;
  EXPECT_TRUE(m.CollectPointsWithoutFitting(open));
  EXPECT_EQ(Ids(open), std::vector<int>{1});
}

TEST_F(FittingKinds, TheEndSegmentIsFoundAtARouteEnd) {
  const struct Case {
    const char* name;
    std::function<void(KyRouteManager&)> build;
    int segment, start, end;
  } cases[] = {
      {"L", [](KyRouteManager& m) { BuildL(m); }, 2, 0, 1},
      {"the first straight segment at a route end, not the first one",
       [](KyRouteManager& m) {
         for (double x : {0.0, 1000.0, 2000.0, 3000.0})
           AddPointAt(m, P(x, 0));
         AddLine(m, 1, 2); // 4: between two inner points
         AddLine(m, 0, 1); // 5: from route end 0
         AddLine(m, 2, 3); // 6
       },
       5, 0, 1},
      {"segment 2 reversed: from its route end",
       [](KyRouteManager& m) {
         AddPointAt(m, P(0, 0));
         AddPointAt(m, P(1000, 0));
         AddLine(m, 1, 0);
       },
       2, 1, 0},
      {"a ring whose first segment is an arc: the first straight one",
       [](KyRouteManager& m) {
         AddPointAt(m, P(0, 0));
         AddPointAt(m, P(1000, 0));
         KyGeCircArc3d arc;
         KyGe::ErrorCondition error = KyGe::kOk;
         arc.set(P(0, 0), P(500, -200), P(1000, 0), error);
         AddArc(m, 0, arc, 1);
         AddPointAt(m, P(1000, 1000));
         AddLine(m, 1, 3);
         AddPointAt(m, P(0, 1000));
         AddLine(m, 3, 5);
         AddLine(m, 5, 0);
       },
       4, 1, 3},
      {"no segments", [](KyRouteManager& m) { AddPointAt(m, P(0, 0)); }, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    c.build(m);
    // No case expects 9, so an output left unwritten shows up, also on failure, where all three
    // must become -1.
    int segment = 9, start = 9, end = 9;
    EXPECT_EQ(m.FindEndSegment(segment, start, end), c.segment != -1);
    EXPECT_EQ(segment, c.segment);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

// In these rows multi-port means at least one port, so 30 counts with its single one. 0, -1 and 42
// lie outside the kinds 1 to 41 and must give 0 and false. 27 has no ports here although
// AddElement converts all four of its ends, so the port count alone does not tell the ends in use.
TEST(ElementKinds, PortCountsAndMultiPortKindsFollowTheCatalogue) {
  // kind: ports, multi-port
  const int table[][3] = {{1, 0, 0},  {2, 4, 1},  {3, 3, 1},  {4, 2, 1},  {5, 2, 1},  {6, 2, 1},
                          {7, 0, 0},  {24, 0, 0}, {25, 2, 1}, {26, 2, 1}, {27, 0, 0}, {28, 3, 1},
                          {29, 2, 1}, {30, 1, 1}, {31, 0, 0}, {37, 0, 0}, {38, 2, 1}, {39, 2, 1},
                          {40, 2, 1}, {41, 0, 0}, {0, 0, 0},  {-1, 0, 0}, {42, 0, 0}};
  for (const auto& row : table) {
    SCOPED_TRACE(row[0]);
    EXPECT_EQ(GetElementPortCount(row[0]), row[1]);
    EXPECT_EQ(IsMultiPortElement(row[0]), row[2] != 0);
  }
}

} // namespace
