// The tube runs of a route between its fitting points, the match distance, and the check
// of route ends attached to the ports of placed parts.
#include "RouteFittingsTestUtil.h"

#include <KyPartObject.h>

#include <functional>
#include <set>

namespace {

using namespace fittingstest;

class TubeRuns : public FittingsHost {};

struct RunIds {
  std::vector<int> points, segments;
  bool operator==(const RunIds&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RunIds& run) {
  out << "{";
  for (int id : run.points)
    out << id << " ";
  out << "|";
  for (int id : run.segments)
    out << " " << id;
  return out << "}";
}

std::vector<RunIds> Runs(const TubeRunArray& runs) {
  std::vector<RunIds> out;
  for (int i = 0; i < runs.GetSize(); ++i)
    out.push_back({Ids(runs.GetData()[i].m_points), Ids(runs.GetData()[i].m_segments)});
  return out;
}

// A line from 0 (0,0,0) to 1 (1000,0,0), then a quarter arc to 3 (1100,100,0): the route
// ends in a bend.
void BuildLineArc(KyRouteManager& m) {
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1100, 100));
  AddArc(m, 1,
         KyGeCircArc3d(P(1000, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, 1.5 * std::numbers::pi,
                       2.0 * std::numbers::pi),
         3);
}

// The L of a PDMS branch listed tube 2, bend, tube 1: point 0 (650,150,0) where the bend ends,
// 1 (650,800,0); line 2 (0->1); point 3 (500,0,0), the bend 4 (3->0) about (650,0,0); point 5
// (0,0,0) and line 6 (5->3). The route's end search finds line 2, whose route end is its end.
void BuildLListedBackwards(KyRouteManager& m) {
  AddPointAt(m, P(650, 150));
  AddPointAt(m, P(650, 800));
  AddLine(m, 0, 1);
  AddPointAt(m, P(500, 0));
  AddArc(m, 3,
         KyGeCircArc3d(P(650, 0), KyGeVector3d(0, 0, -1), KyGeVector3d(1, 0, 0), 150.0, std::numbers::pi,
                       1.5 * std::numbers::pi),
         0);
  AddPointAt(m, P(0, 0));
  AddLine(m, 5, 3);
}

// A square of side 1000 with corners bent to R 100 and no fitting: lines 2, 6, 10, 14 and the
// bends 4, 8, 12, 15, the last closing the ring at point 0 (100,0,0).
void BuildBentRing(KyRouteManager& m) {
  const double pi = std::numbers::pi;
  const auto arc = [](double cx, double cy, double from) {
    return KyGeCircArc3d(P(cx, cy), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, from,
                         from + std::numbers::pi / 2);
  };
  AddPointAt(m, P(100, 0));
  AddPointAt(m, P(900, 0));
  AddLine(m, 0, 1);
  AddPointAt(m, P(1000, 100));
  AddArc(m, 1, arc(900, 100, 1.5 * pi), 3);
  AddPointAt(m, P(1000, 900));
  AddLine(m, 3, 5);
  AddPointAt(m, P(900, 1000));
  AddArc(m, 5, arc(900, 900, 0), 7);
  AddPointAt(m, P(100, 1000));
  AddLine(m, 7, 9);
  AddPointAt(m, P(0, 900));
  AddArc(m, 9, arc(100, 900, 0.5 * pi), 11);
  AddPointAt(m, P(0, 100));
  AddLine(m, 11, 13);
  AddArc(m, 13, arc(100, 100, pi), 0);
}

TEST_F(TubeRuns, TheRouteDividesIntoRunsBetweenFittings) {
  const struct Case {
    const char* name;
    std::function<void(KyRouteManager&)> build;
    std::vector<RunIds> runs;
    bool alert;
  } cases[] = {
      {"straight chain", [](KyRouteManager& m) { BuildChain(m); }, {{{0, 1, 3}, {2, 4}}}, false},
      {"L without fittings", [](KyRouteManager& m) { BuildL(m); }, {{{0, 1, 3}, {2, 4}}}, false},
      {"L with a virtual fitting at the corner",
       [](KyRouteManager& m) { BuildL(m), SetFlags(m, 1, 0x40); },
       {{{0, 1}, {2}}, {{1, 3}, {4}}},
       false},
      {"L with a cutting-in at the corner (no run end)",
       [](KyRouteManager& m) { BuildL(m), SetFlags(m, 1, 0x8000); },
       {{{0, 1, 3}, {2, 4}}},
       false},
      // A bend at a run's end is the tube's own end: no run leaves it out.
      {"LBL with a fitting at point 1: the run after it begins with the bend",
       [](KyRouteManager& m) { BuildLBL(m), SetFlags(m, 1, 0x800); },
       {{{0, 1}, {2}}, {{1, 3, 5}, {4, 6}}},
       false},
      {"LBL without fittings: one run through the bend",
       [](KyRouteManager& m) { BuildLBL(m); },
       {{{0, 1, 3, 5}, {2, 4, 6}}},
       false},
      {"a route that ends in a bend: the run ends with it",
       [](KyRouteManager& m) { BuildLineArc(m); },
       {{{0, 1, 3}, {2, 4}}},
       false},
      {"a route of one bend: a run of its own",
       [](KyRouteManager& m) {
         AddPointAt(m, P(900, 0));
         AddPointAt(m, P(1000, 100));
         AddArc(m, 0, LblArc(), 1);
       },
       {{{0, 1}, {2}}},
       false},
      // The run begins at the route end the search found, not at the found line's start, so
      // the bend lies inside it.
      {"an L whose found line ends at its route end",
       [](KyRouteManager& m) { BuildLListedBackwards(m); },
       {{{1, 0, 3, 5}, {2, 4, 6}}},
       false},
      {"a ring of lines and bends: one run from a line back to it through the closing bend",
       [](KyRouteManager& m) { BuildBentRing(m); },
       {{{0, 1, 3, 5, 7, 9, 11, 13, 0}, {2, 4, 6, 8, 10, 12, 14, 15}}},
       false},
      {"tee without a fitting: split with an alert",
       [](KyRouteManager& m) { BuildTee(m); },
       {{{0, 1}, {2}}, {{1, 3}, {4}}, {{1, 5}, {6}}},
       true},
      {"tee with a fitting",
       [](KyRouteManager& m) { BuildTee(m), SetFlags(m, 1, 0x800); },
       {{{0, 1}, {2}}, {{1, 3}, {4}}, {{1, 5}, {6}}},
       false},
      {"a ring of four points ends where it began",
       [](KyRouteManager& m) { BuildRing(m); },
       {{{0, 1, 3, 5, 0}, {2, 4, 6, 7}}},
       false},
      // From the fitting round to it again: point 0 has no fitting to end a run at.
      // The same ring added bend first: its run still begins on a line, so that its tube begins
      // and ends in a straight.
      {"a ring whose first segment is a bend: its run begins on a line",
       [](KyRouteManager& m) {
         const auto quarter = [](double cx, double cy, double from) {
           return KyGeCircArc3d(P(cx, cy), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, from,
                                from + std::numbers::pi / 2);
         };
         AddPointAt(m, P(900, 0));
         AddPointAt(m, P(1000, 100));
         AddArc(m, 0, quarter(900, 100, 1.5 * std::numbers::pi), 1);
         AddPointAt(m, P(1000, 900));
         AddLine(m, 1, 3);
         AddPointAt(m, P(900, 1000));
         AddArc(m, 3, quarter(900, 900, 0), 5);
         AddPointAt(m, P(100, 1000));
         AddLine(m, 5, 7);
         AddPointAt(m, P(0, 900));
         AddArc(m, 7, quarter(100, 900, 0.5 * std::numbers::pi), 9);
         AddPointAt(m, P(0, 100));
         AddLine(m, 9, 11);
         AddPointAt(m, P(100, 0));
         AddArc(m, 11, quarter(100, 100, std::numbers::pi), 13);
         AddLine(m, 13, 0);
       },
       {{{1, 3, 5, 7, 9, 11, 13, 0, 1}, {4, 6, 8, 10, 12, 14, 15, 2}}},
       false},
      {"a ring with a fitting",
       [](KyRouteManager& m) { BuildRing(m), SetFlags(m, 3, 0x40); },
       {{{3, 5, 0, 1, 3}, {6, 7, 2, 4}}},
       false},
      // The segment beyond the fitting ends there (3 -> 1): its run still starts at the
      // fitting and goes on through point 3, which has no fitting.
      {"a segment that ends at the fitting",
       [](KyRouteManager& m) {
         AddPointAt(m, P(0, 0));
         AddPointAt(m, P(1000, 0));
         AddLine(m, 0, 1);
         AddPointAt(m, P(2000, 0));
         AddLine(m, 3, 1);
         AddPointAt(m, P(3000, 0));
         AddLine(m, 3, 5);
         SetFlags(m, 1, 0x40);
       },
       {{{0, 1}, {2}}, {{1, 3, 5}, {4, 6}}},
       false},
      {"two pieces: the second starts at its own route end",
       [](KyRouteManager& m) {
         BuildL(m);
         AddPointAt(m, P(5000, 0));
         AddPointAt(m, P(6000, 0));
         AddLine(m, 5, 6);
       },
       {{{0, 1, 3}, {2, 4}}, {{5, 6}, {7}}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    c.build(m);
    Traces();
    TubeRunArray runs;
    EXPECT_TRUE(m.CollectTubeRuns(runs));
    EXPECT_EQ(Runs(runs), c.runs);
    const std::vector<std::string> traces = Traces();
    EXPECT_EQ(std::count(traces.begin(), traces.end(), "Alert! No RPFitting at this point!"), c.alert ? 1 : 0);
    // No segment lands in two runs.
    std::set<int> seen;
    for (const RunIds& run : Runs(runs))
      for (int id : run.segments) {
        EXPECT_TRUE(seen.insert(id).second) << id;
      }
  }
}

TEST_F(TubeRuns, RoutesWithoutSegmentsGiveNoRun) {
  const struct Case {
    const char* name;
    std::function<void(KyRouteManager&)> build;
  } cases[] = {
      {"empty", [](KyRouteManager&) {}},
      {"points only", [](KyRouteManager& m) { AddPointAt(m, P(0, 0)), AddPointAt(m, P(5, 0)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KyRouteManager m;
    c.build(m);
    TubeRunArray runs;
    runs.Add(TubeRun());
    EXPECT_FALSE(m.CollectTubeRuns(runs));
    EXPECT_EQ(runs.GetSize(), 0);
  }
}

// ---- End connections ----

class EndConnections : public FittingsHost {
protected:
  static kyrWorkID PartWith(const char16_t* name, int type, const KyGePoint3d& origin, const KyGeVector3d& normal) {
    kytyp::ParamImage wp;
    wp.name = name;
    wp.type = type;
    wp.point[0] = origin.x, wp.point[1] = origin.y, wp.point[2] = origin.z;
    wp.vector[0] = normal.x, wp.vector[1] = normal.y, wp.vector[2] = normal.z;
    return kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {wp});
  }
};

TEST_F(EndConnections, TheMatchDistanceIsTwiceTheOuterDiameter) {
  KyRouteManager m;
  m.GetPipelineSettings().m_dDiameter = 20;
  m.GetPipelineSettings().m_referencePipe.m_dPassage = 15;
  EXPECT_EQ(m.GetMatchDistance(), 40.0);
  m.GetPipelineSettings().m_nPipelineType = 9;
  EXPECT_EQ(m.GetMatchDistance(), 30.0);
}

// A route end at (0,0,0) whose one line runs along +X, connected at port 2 of a part; the
// pipeline's diameter is 20, so the workplane must lie within 40.
TEST_F(EndConnections, ARouteEndKeepsItsConnectionOnlyWhileItMeetsThePortsWorkplane) {
  const KyGeVector3d x(1, 0, 0);
  const struct Case {
    const char* name;
    int pipelineType;
    int kind;
    const char16_t* workplane;
    int type;
    KyGePoint3d origin;
    KyGeVector3d normal;
    bool kept;
  } cases[] = {
      {"WP3 within reach on the line", 0, 4, u"WP3", 32, P(-30, 0), x, true},
      {"opposite normal", 0, 4, u"WP3", 32, P(-30, 0), KyGeVector3d(-1, 0, 0), true},
      {"exactly at the match distance", 0, 4, u"WP3", 32, P(-40, 0), x, true},
      {"at the route end itself", 0, 4, u"WP3", 32, P(0, 0), x, true},
      {"pipeline 5, a T-joint: WP13", 5, 3, u"WP13", 32, P(-30, 0), x, true},
      {"pipeline 6, an adaptor: WP13", 6, 6, u"WP13", 32, P(-30, 0), x, true},
      {"pipeline 5, a T-joint, only WP3", 5, 3, u"WP3", 32, P(-30, 0), x, false},
      {"pipeline 5, an increaser: WP3", 5, 25, u"WP3", 32, P(-30, 0), x, true},
      {"pipeline 4, a T-joint: WP3", 4, 3, u"WP3", 32, P(-30, 0), x, true},
      {"out of reach", 0, 4, u"WP3", 32, P(-40.001, 0), x, false},
      {"within reach but off the line", 0, 4, u"WP3", 32, P(0, 10), x, false},
      {"a normal across the line", 0, 4, u"WP3", 32, P(-30, 0), KyGeVector3d(0, 1, 0), false},
      {"another port's workplane", 0, 4, u"WP2", 32, P(-30, 0), x, false},
      {"a workplane without a direction", 0, 4, u"WP3", 1, P(-30, 0), x, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    KyRouteManager m;
    m.GetPipelineSettings().m_nPipelineType = c.pipelineType;
    m.GetPipelineSettings().m_dDiameter = 20;
    AddPointAt(m, P(0, 0), 0x4000 | 0x4);
    AddPointAt(m, P(1000, 0));
    AddLine(m, 0, 1);
    PortConnection port;
    port.m_idPart = PartWith(c.workplane, c.type, c.origin, c.normal);
    port.m_nKind = c.kind;
    port.m_nPoint = 0;
    port.m_nPort = 2;
    m.GetFittingData().m_ports.Add(port);
    EXPECT_TRUE(m.CheckEndConnections());
    EXPECT_EQ(m.GetFittingData().m_ports.GetSize(), c.kept ? 1 : 0);
    EXPECT_EQ(m.FindPoint(0)->m_dwFlags, c.kept ? 0x4004u : 0x4u);
  }
}

TEST_F(EndConnections, TheRouteSideDecidesAsWell) {
  const KyGeVector3d x(1, 0, 0);
  const struct Case {
    const char* name;
    std::function<void(KyRouteManager&, const kyrWorkID&)> build; // point 0 is the end
    bool kept;
  } cases[] = {
      {"a point without segments within reach", [](KyRouteManager& m, const kyrWorkID&) { AddPointAt(m, P(0, 0)); },
       true},
      {"a point with two segments",
       [](KyRouteManager& m, const kyrWorkID&) {
         AddPointAt(m, P(0, 0));
         AddPointAt(m, P(1000, 0));
         AddLine(m, 0, 1);
         AddPointAt(m, P(-1000, 0));
         AddLine(m, 3, 0);
       },
       false},
      {"an arc at the end",
       [](KyRouteManager& m, const kyrWorkID&) {
         AddPointAt(m, P(0, 0));
         AddPointAt(m, P(100, 100));
         AddArc(m, 0,
                KyGeCircArc3d(P(0, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, 1.5 * std::numbers::pi,
                              2.0 * std::numbers::pi),
                1);
       },
       false},
      {"a line that ends at the route end",
       [](KyRouteManager& m, const kyrWorkID&) {
         AddPointAt(m, P(0, 0));
         AddPointAt(m, P(1000, 0));
         AddLine(m, 1, 0);
       },
       true},
      {"a part that no longer exists",
       [](KyRouteManager& m, const kyrWorkID& part) {
         AddPointAt(m, P(0, 0));
         gpKyObjManager->eraseObjectById(part);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    KyRouteManager m;
    m.GetPipelineSettings().m_dDiameter = 20;
    PortConnection port;
    port.m_idPart = PartWith(u"WP3", 32, P(-30, 0), x);
    port.m_nKind = 4;
    port.m_nPoint = 0;
    port.m_nPort = 2;
    c.build(m, port.m_idPart);
    SetFlags(m, 0, 0x4000);
    m.GetFittingData().m_ports.Add(port);
    m.CheckEndConnections();
    EXPECT_EQ(m.GetFittingData().m_ports.GetSize(), c.kept ? 1 : 0);
    EXPECT_EQ(m.FindPoint(0)->m_dwFlags, c.kept ? 0x4000u : 0u);
  }
}

// Without a record the flag goes; a record of a point without the flag is left alone.
TEST_F(EndConnections, TheFlagAndTheRecordsGoTogether) {
  KyRouteManager m;
  m.GetPipelineSettings().m_dDiameter = 20;
  BuildL(m);
  SetFlags(m, 0, 0x4000);
  PortConnection other;
  other.m_nPoint = 3; // the part does not exist, but point 3 has no flag
  m.GetFittingData().m_ports.Add(other);
  m.CheckEndConnections();
  EXPECT_EQ(m.FindPoint(0)->m_dwFlags, 0u);
  ASSERT_EQ(m.GetFittingData().m_ports.GetSize(), 1);
  EXPECT_EQ(m.GetFittingData().m_ports.GetData()[0].m_nPoint, 3);
}

// The workplane is world-placed; a moved base system keeps the check in world terms.
TEST_F(EndConnections, TheCheckIsInWorldCoordinates) {
  KyRouteManager m;
  m.SetBaseCoordinateSystem(P(10, 20, 30), KyGeVector3d(0, 1, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, 0, 1));
  m.GetPipelineSettings().m_dDiameter = 20;
  AddPointAt(m, P(0, 0), 0x4000);
  AddPointAt(m, P(1000, 0));
  AddLine(m, 0, 1);
  PortConnection port;
  port.m_idPart = PartWith(u"WP3", 32, P(-30, 0), KyGeVector3d(1, 0, 0));
  port.m_nKind = 4;
  port.m_nPoint = 0;
  port.m_nPort = 2;
  m.GetFittingData().m_ports.Add(port);
  m.CheckEndConnections();
  EXPECT_EQ(m.GetFittingData().m_ports.GetSize(), 1);
}

} // namespace
