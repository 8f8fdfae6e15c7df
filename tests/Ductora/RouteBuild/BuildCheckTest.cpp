// The check of a whole build: every segment of the route followed once by a recorded tube that
// follows its run, or named in a gap, never both; and one tube laid against its run (lines,
// bends, two bends that touch, a half circle split in two, a path that strays).
#include "BuildTestUtil.h"
#include "PathBlockWriter.h"
#include "RouteCmd/RouteBuildCheck.h"
#include "kyrCmdPipingTestAccess.h"

#include <KyGeCircArc3d.h>

#include <functional>
#include <numbers>

namespace {

using namespace buildtest;

class BuildCheck : public BuildHost {
protected:
  std::vector<BuildFaultKind> Kinds(const std::vector<BuildGap>& gaps) {
    std::vector<BuildFaultKind> kinds;
    for (const BuildFault& fault : CheckRouteBuild(m(), gaps))
      kinds.push_back(fault.kind);
    return kinds;
  }
  // The key and record of the route's part link along the segment.
  std::pair<KyrStringW, PartLinkRecord> LinkAlong(int segment) {
    std::pair<KyrStringW, PartLinkRecord> found;
    ForEachValue(m().GetFittingData().m_partLinks, [&](const KyrStringW& key, const PartLinkRecord& link) {
      for (int i = 0; i < link.m_run.m_segments.GetSize(); ++i)
        if (link.m_run.m_segments[i] == segment)
          found = {key, link};
    });
    return found;
  }
  // The tube's path replaced by corner vertices (world), as another writer might leave it.
  void WritePath(const kyrWorkID& tube, const std::vector<PathVertex>& vertices) {
    MObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(PartOf(tube)));
    ASSERT_EQ(tools->SetupCoordinateSystem(), S_OK);
    ASSERT_EQ(tools->ReadPipeParameters(0, 0, 0), S_OK);
    tools->m_vertices.RemoveAll();
    for (const PathVertex& v : vertices)
      tools->m_vertices.Add(v);
    ASSERT_EQ(tools->SavePath(2, 0), S_OK);
  }
  // The radius of the bend at the corner (200,-50,0) whose tangent points are (0,0,0) and
  // (150,150,0): the tangent length times tan of half the corner's angle.
  static double OtherRadius() {
    const KyGeVector3d toStart = P(0, 0) - P(200, -50), toEnd = P(150, 150) - P(200, -50);
    return toStart.length() * std::tan(toStart.angleTo(toEnd) / 2);
  }
  static PathVertex V(double x, double y, double radius = 0.0) {
    PathVertex v;
    v.x = x, v.y = y, v.z = 0, v.radius = radius;
    return v;
  }
};

// The whole: route L built (the elbow at point 1, a tube along line 2 and one along line 4),
// then each rule broken on its own.
TEST_F(BuildCheck, EverySegmentIsFollowedOnceOrNamed) {
  using K = BuildFaultKind;
  const struct Case {
    const char* name;
    std::function<std::vector<BuildGap>()> change;
    std::vector<BuildFaultKind> faults;
  } cases[] = {
      {"the build as it is", [] { return std::vector<BuildGap>{}; }, {}},
      {"a tube no record names: its segment is followed by none",
       [this] {
         m().GetFittingData().m_partLinks.RemoveKey(LinkAlong(4).first);
         return std::vector<BuildGap>{};
       },
       {K::Uncovered}},
      {"that segment named in a gap",
       [this] {
         m().GetFittingData().m_partLinks.RemoveKey(LinkAlong(4).first);
         BuildGap gap;
         gap.segments = {4};
         return std::vector<BuildGap>{gap};
       },
       {}},
      {"a gap that names a segment a tube follows",
       [] {
         BuildGap gap;
         gap.segments = {2};
         return std::vector<BuildGap>{gap};
       },
       {K::CoveredTwice}},
      {"two records of tubes along one segment",
       [this] {
         m().AddPartLink(KyrStringW(u"again"), LinkAlong(2).second);
         return std::vector<BuildGap>{};
       },
       {K::CoveredTwice}},
      {"the route moved under its tube: the tube strays and its segment is followed by none",
       [this] {
         m().FindPoint(3)->m_geometry.setPoint(P(1000, 1200));
         m().FindSegment(4)->m_geometry.setLine(P(1000, 0), P(1000, 1200));
         return std::vector<BuildGap>{};
       },
       {K::OffRoute, K::Uncovered}},
      {"a recorded tube that is gone",
       [this] {
         EXPECT_EQ(gpKyObjManager->eraseObjectById(LinkAlong(2).second.m_idTube), S_OK);
         return std::vector<BuildGap>{};
       },
       {K::TubeMissing, K::Uncovered}},
      {"a record whose run the route no longer holds",
       [this] {
         auto [key, link] = LinkAlong(2);
         link.m_run = TubeRun();
         link.m_nFirstSegment = -1;
         m().GetFittingData().m_partLinks.SetAt(key, link);
         return std::vector<BuildGap>{};
       },
       {K::TubeMissing, K::Uncovered}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case on a fresh host, command and route L.
    TearDown();
    SetUp();
    ASSERT_TRUE(command->BuildAll());
    ASSERT_TRUE(TestFields(command).m_buildGaps.empty());
    ASSERT_TRUE(TestFields(command).m_buildFaults.empty());
    const std::vector<BuildGap> gaps = c.change();
    EXPECT_EQ(Kinds(gaps), c.faults);
  }
}

// Build all against a fitting whose port lies off the route (the elbow at point 1 with its port
// on line 4 moved to (1010,40,0), as a fitting left behind by a moved route has it): the tube of
// that run would not lie on its line, so none is kept and the run is named with why; the other
// run's tube is built. The check of the whole then finds nothing more.
TEST_F(BuildCheck, ATubeThatWouldNotFollowItsRunIsNotKeptAndItsRunIsNamed) {
  Elbow();
  RouteElement elbow;
  ASSERT_TRUE(m().GetElement(1, elbow, true));
  elbow.m_ends[0].m_position = P(1010, 40);
  ASSERT_TRUE(m().SetElement(1, elbow, true));
  m().FindPoint(1)->m_dwFlags |= 0x800;
  kytyp::ClearHostCalls();
  ASSERT_TRUE(command->BuildAll());
  ASSERT_EQ(m().GetFittingData().m_partLinks.GetCount(), 1);
  EXPECT_EQ(LinkAlong(2).second.m_run.m_segments.GetSize(), 1);
  ASSERT_EQ(TestFields(command).m_buildGaps.size(), 1u);
  const BuildGap& gap = TestFields(command).m_buildGaps[0];
  EXPECT_EQ(gap.segments, std::vector<int>{4});
  EXPECT_EQ(Utf8(static_cast<const WCHAR*>(gap.reason)),
            "its tube would not follow the route: its straight 1 is off the run's line");
  EXPECT_TRUE(TestFields(command).m_buildFaults.empty());
  ExpectEveryPartKnownOnce();
}

// A tube built before that no longer follows its run (its route moved in place, not re-pathed):
// Build all does not build that run again, and its check of the whole names the tube in the
// build's one message.
TEST_F(BuildCheck, BuildAllNamesATubeThatNoLongerFollowsItsRun) {
  ASSERT_TRUE(command->BuildAll());
  m().FindPoint(3)->m_geometry.setPoint(P(1000, 1200));
  m().FindSegment(4)->m_geometry.setLine(P(1000, 0), P(1000, 1200));
  kytyp::ClearHostCalls();
  ASSERT_TRUE(command->BuildAll());
  const std::vector<BuildFault>& faults = TestFields(command).m_buildFaults;
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].kind, BuildFaultKind::OffRoute);
  EXPECT_EQ(faults[1].kind, BuildFaultKind::Uncovered);
  const std::vector<std::u16string> notices = Notices();
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0], u"\"Some parts of the route could not be built\"");
  EXPECT_EQ(Utf8(notices[1])
                .rfind("\"The build does not follow the route: the tube recorded as 1 3 4 4 0 -1 does "
                       "not follow its run: its straight 1 ends off the run's point (200 from it).\"",
                       0),
            0u)
      << Utf8(notices[1]);
  EXPECT_EQ(Utf8(notices[2]), "\"The build does not follow the route: no tube follows segment 4 and no reason is "
                              "given.\"");
}

// The commander's new first length: its value step (mode 5, line 2 from 1000 to 1200) moves
// points 1 and 3 by (200,0,0) under the tubes built before, and its build of tubes alone then
// names the tube along line 4, which still stands at x 1000.
TEST_F(BuildCheck, TheCommandersBuildOfTubesAfterAValueStepNamesATubeOffItsRun) {
  ASSERT_TRUE(command->BuildAll());
  ASSERT_TRUE(TestFields(command).m_buildFaults.empty());
  // As the commander steps: the dimension moves the line's far end, in mode 5.
  m().FindSegment(2)->m_dwFlags &= ~static_cast<DWORD>(0x20);
  ASSERT_TRUE(m().GetSubrouteMode() == 5 ? m().SelectSegmentSubroute(2, false) : m().SetSubrouteMode(5, 2));
  const RoutingState state;
  ASSERT_TRUE(m().BeginUndoStep(state, false));
  ASSERT_TRUE(m().SetSegmentDimensionValue(2, 1200));
  ASSERT_TRUE(m().CommitUndoStep());
  KyRoutePoint moved;
  KyGePoint3d at;
  ASSERT_TRUE(m().GetPoint(3, moved) && moved.m_geometry.getPoint(at));
  ASSERT_TRUE(at.isEqualTo(P(1200, 1000))) << at.x << " " << at.y;
  kytyp::ClearHostCalls();
  command->BuildTubes();
  std::vector<std::string> off;
  for (const BuildFault& fault : TestFields(command).m_buildFaults)
    if (fault.kind == BuildFaultKind::OffRoute)
      off.push_back(Utf8(static_cast<const WCHAR*>(fault.what)));
  ASSERT_EQ(off.size(), 1u);
  EXPECT_EQ(off[0].rfind("the tube recorded as 1 3 4 4 0 -1 does not follow its run: ", 0), 0u) << off[0];
}

// A build of tubes alone (the commander's, after a value step moved a line under a tube built
// before) accounts for the whole: the tube off its run is named, and so is its segment.
TEST_F(BuildCheck, BuildTubesNamesATubeThatNoLongerFollowsItsRun) {
  ASSERT_TRUE(command->BuildAll());
  m().FindPoint(3)->m_geometry.setPoint(P(1000, 1200));
  m().FindSegment(4)->m_geometry.setLine(P(1000, 0), P(1000, 1200));
  kytyp::ClearHostCalls();
  command->BuildTubes();
  const std::vector<BuildFault>& faults = TestFields(command).m_buildFaults;
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_EQ(faults[0].kind, BuildFaultKind::OffRoute);
  EXPECT_EQ(Utf8(static_cast<const WCHAR*>(faults[0].what))
                .rfind("the tube recorded as 1 3 4 4 0 -1 does not follow its run: its straight 1 ends off the "
                       "run's point (200 from it)",
                       0),
            0u)
      << Utf8(static_cast<const WCHAR*>(faults[0].what));
  EXPECT_EQ(faults[1].kind, BuildFaultKind::Uncovered);
}

// A refused Build all (a limit of pipe length not above the wall) builds nothing, and still
// names a tube built before that no longer follows its run.
TEST_F(BuildCheck, ARefusedBuildAllNamesATubeThatNoLongerFollowsItsRun) {
  ASSERT_TRUE(command->BuildAll());
  m().FindPoint(3)->m_geometry.setPoint(P(1000, 1200));
  m().FindSegment(4)->m_geometry.setLine(P(1000, 0), P(1000, 1200));
  m().GetHeader().m_dwFlags |= 0x1000;
  m().GetPipelineSettings().m_dMaxPipeLength = 1;
  RoutingCommandStandIn().Reset();
  kytyp::ClearHostCalls();
  ASSERT_FALSE(command->BuildAll());
  const std::vector<BuildFault>& faults = TestFields(command).m_buildFaults;
  ASSERT_FALSE(faults.empty());
  EXPECT_EQ(faults[0].kind, BuildFaultKind::OffRoute);
  EXPECT_EQ(Utf8(static_cast<const WCHAR*>(faults[0].what)).rfind("the tube recorded as 1 3 4 4 0 -1 ", 0), 0u)
      << Utf8(static_cast<const WCHAR*>(faults[0].what));
}

// The first run opens from the route's end, not from the fitting at its other end: line 1->0
// (the only line with a route end) meets line 1->2 at the elbow at point 1, and a quarter bend
// ends the route at (1150,1150,0). The tube along line 1->0 starts at (0,0,0) and ends at the
// elbow; the run beyond the elbow starts there and ends at the bend's end.
TEST_F(BuildCheck, TheFirstRunOpensFromTheRouteEnd) {
  FreshRoute();
  const int a = AddPointAt(m(), P(0, 0));
  const int b = AddPointAt(m(), P(1000, 0));
  const int c = AddPointAt(m(), P(1000, 1000));
  const int d = AddPointAt(m(), P(1150, 1150));
  const int back = AddLine(m(), b, a);
  const int up = AddLine(m(), b, c);
  AddArc(m(), c,
         KyGeCircArc3d(P(1150, 1000), KyGeVector3d(0, 0, -1), KyGeVector3d(1, 0, 0), 150.0, std::numbers::pi,
                       1.5 * std::numbers::pi),
         d);
  ASSERT_TRUE(command->BuildAll());
  ASSERT_TRUE(TestFields(command).m_buildGaps.empty());
  ASSERT_TRUE(TestFields(command).m_buildFaults.empty());
  const PartLinkRecord first = LinkAlong(back).second;
  const PartLinkRecord second = LinkAlong(up).second;
  EXPECT_EQ(first.m_nFirstPoint, a);
  EXPECT_EQ(first.m_nLastPoint, b);
  EXPECT_EQ(second.m_nFirstPoint, b);
  EXPECT_EQ(second.m_nLastPoint, d);
  const std::vector<KyGePoint3d> path = TubePath(first.m_idTube);
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(path.front().isEqualTo(P(0, 0))) << path.front().x << " " << path.front().y;
  const std::vector<KyGePoint3d> beyond = TubePath(second.m_idTube);
  ASSERT_FALSE(beyond.empty());
  EXPECT_TRUE(beyond.back().isEqualTo(P(1150, 1150))) << beyond.back().x << " " << beyond.back().y;
}

// A bend that does not run on from the line before it (a kink at point 1: entered at (500,0,0)
// along +X, it turns off along +Y) gets no tube, and the gap says so in the user's words.
TEST_F(BuildCheck, ABendThatDoesNotRunOnFromItsLineIsNamedInWords) {
  FreshRoute();
  AddPointAt(m(), P(0, 0));
  AddPointAt(m(), P(500, 0));
  AddLine(m(), 0, 1);
  AddPointAt(m(), P(650, 150));
  AddArc(m(), 1,
         KyGeCircArc3d(P(650, 0), KyGeVector3d(0, 0, -1), KyGeVector3d(1, 0, 0), 150.0, std::numbers::pi,
                       1.5 * std::numbers::pi),
         3);
  AddPointAt(m(), P(650, 800));
  AddLine(m(), 3, 5);
  command->BuildTubes();
  EXPECT_EQ(m().GetFittingData().m_partLinks.GetCount(), 0);
  ASSERT_EQ(TestFields(command).m_buildGaps.size(), 1u);
  EXPECT_EQ(Utf8(static_cast<const WCHAR*>(TestFields(command).m_buildGaps[0].reason)),
            "the bend at point 1 does not run on from the segment before it along its tangent");
}

// A tube built before whose stored block another writer replaced with one its reader refuses (a
// point at 3e11, beyond the drawing's reach; a corner of radius 600 on legs of 510 and 400, whose
// bend cannot fit them): Build all names the tube with the rule its stored path breaks, and its
// segment with that reason. Before, the tube's path "cannot be read" and segment 4 was followed
// by no tube "and no reason is given".
TEST_F(BuildCheck, BuildAllNamesTheRuleOfATubesUnreadStoredPath) {
  const struct {
    const char* name;
    std::vector<PathVertex> vertices; // pipe-local, version 2
    const char* rule;
  } cases[] = {
      {"a point at 3e11",
       {V(0, 0), V(3e11, 0)},
       "its point 2 lies more than 100000000000 from the origin on an axis, or is no number.)"},
      {"a corner too wide for its legs",
       {V(0, 0), V(510, 0, 600), V(510, 400)},
       "its bend at point 2 is no arc of its radius that joins the straights on either side.)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ASSERT_TRUE(command->BuildAll());
    const auto [key, link] = LinkAlong(4);
    // The block as stored, its vertices replaced.
    IDuctoraExDataManager* manager = nullptr;
    CreateIExDataManager(&manager);
    std::vector<BYTE> bytes = kytyp::HostObjectImage(link.m_idTube)->extData;
    BYTE* block = bytes.data();
    int version = 0;
    PathInput in;
    ASSERT_EQ(manager->SetExDataPtr(&block, -1, bytes.size()), S_OK);
    ASSERT_EQ(ReadPath(*manager, version, in), S_OK);
    in.vertices = c.vertices;
    in.arcs.clear();
    ASSERT_EQ(::WritePath(*manager, 2, in, bytes), S_OK);
    manager->release();
    ASSERT_TRUE(kytyp::EditHostObject(link.m_idTube, [&](kytyp::EntityImage& image) { image.extData = bytes; }));
    kytyp::ClearHostCalls();
    ASSERT_TRUE(command->BuildAll());
    const std::vector<BuildFault>& faults = TestFields(command).m_buildFaults;
    ASSERT_EQ(faults.size(), 2u);
    const std::string tube = Utf8(static_cast<const WCHAR*>(key));
    const std::string why = "its path cannot be read (The pipe's stored path is not used: " + std::string(c.rule);
    EXPECT_EQ(faults[0].kind, BuildFaultKind::OffRoute);
    EXPECT_EQ(Utf8(static_cast<const WCHAR*>(faults[0].what)),
              "the tube recorded as " + tube + " does not follow its run: " + why);
    EXPECT_EQ(faults[1].kind, BuildFaultKind::Uncovered);
    EXPECT_EQ(faults[1].segment, 4);
    EXPECT_EQ(Utf8(static_cast<const WCHAR*>(faults[1].what)),
              "no tube follows segment 4: its tube, recorded as " + tube + ", does not follow it: " + why);
  }
}

// One tube laid against its run: each run built by BuildTubes (no fittings, so each is one
// tube), then read back; a path another writer left is laid against the same run.
TEST_F(BuildCheck, ATubeFollowsItsRunOrSaysWhereItStrays) {
  const auto arc = [](double cx, double cy, double from, double sweep, bool clockwise = false) {
    const KyGeVector3d normal(0, 0, clockwise ? -1 : 1);
    return KyGeCircArc3d(P(cx, cy), normal, KyGeVector3d(1, 0, 0), 150.0, from, from + sweep);
  };
  const struct Case {
    const char* name;
    std::function<void()> route;
    std::vector<PathVertex> written; // empty: the path as built
    bool follows;
    const char* why;
    std::function<void()> afterBuild = {}; // the route changed once its tube is built
  } cases[] = {
      {"a line, a bend of R 150 and a line",
       [this, arc] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(500, 0));
         AddLine(m(), 0, 1);
         AddPointAt(m(), P(650, 150));
         AddArc(m(), 1, arc(500, 150, 1.5 * std::numbers::pi, std::numbers::pi / 2), 3);
         AddPointAt(m(), P(650, 800));
         AddLine(m(), 3, 5);
       },
       {},
       true,
       ""},
      // The S: about (500,150,0), then about (800,150,0) the other way, touching at (650,150,0).
      {"two bends that touch",
       [this, arc] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(500, 0));
         AddLine(m(), 0, 1);
         AddPointAt(m(), P(650, 150));
         AddArc(m(), 1, arc(500, 150, 1.5 * std::numbers::pi, std::numbers::pi / 2), 3);
         AddPointAt(m(), P(800, 300));
         AddArc(m(), 3, arc(800, 150, std::numbers::pi, std::numbers::pi / 2, true), 5);
         AddPointAt(m(), P(1500, 300));
         AddLine(m(), 5, 7);
       },
       {},
       true,
       ""},
      // The U of R 150 about (500,150,0): the builder splits it into two bends with a short chord
      // between, and the tube's corners (650,0,0) and (650,300,0) hold it as two quarter bends
      // that touch.
      {"a half circle",
       [this, arc] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(500, 0));
         AddLine(m(), 0, 1);
         AddPointAt(m(), P(500, 300));
         AddArc(m(), 1, arc(500, 150, 1.5 * std::numbers::pi, std::numbers::pi), 3);
         AddPointAt(m(), P(0, 300));
         AddLine(m(), 3, 5);
       },
       {},
       true,
       ""},
      // The path the S got when the arcs were paired with the records after them: a bend at
      // (500,0,0) and a sharp corner at (800,300,0).
      {"the S with a bend at neither place",
       [this, arc] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(500, 0));
         AddLine(m(), 0, 1);
         AddPointAt(m(), P(650, 150));
         AddArc(m(), 1, arc(500, 150, 1.5 * std::numbers::pi, std::numbers::pi / 2), 3);
         AddPointAt(m(), P(800, 300));
         AddArc(m(), 3, arc(800, 150, std::numbers::pi, std::numbers::pi / 2, true), 5);
         AddPointAt(m(), P(1500, 300));
         AddLine(m(), 5, 7);
       },
       {V(0, 0), V(500, 0, 150), V(800, 300), V(1500, 300)},
       false,
       "its straight 1 ends off the run's point (62.132 from it)"},
      {"a tube that stops short of its run's end",
       [this] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(1000, 0));
         AddLine(m(), 0, 1);
       },
       {V(0, 0), V(900, 0)},
       false,
       "its straight 1 ends off the run's point (100 from it)"},
      {"a tube that goes on past its run",
       [this] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(1000, 0));
         AddLine(m(), 0, 1);
       },
       {V(0, 0), V(1000, 0), V(1000, 500)},
       false,
       "it runs on beyond its run (1 pieces more)"},
      // A route of one quarter bend about (0,150,0) from (0,0,0) to (150,150,0); the tube's bend
      // written through the same ends from the corner (200,-50,0), whose tangents to both ends are
      // as long: an arc between the run's ends about another centre.
      {"a bend through the run's ends about another centre",
       [this, arc] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(150, 150));
         AddArc(m(), 0, arc(0, 150, 1.5 * std::numbers::pi, std::numbers::pi / 2), 1);
       },
       {V(0, 0), V(200, -50, OtherRadius()), V(150, 150)},
       false,
       "the run's bend 1 (radius 150) is not a bend of the tube about its centre"},
      {"a tube off its run's line",
       [this] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(1000, 0));
         AddLine(m(), 0, 1);
       },
       {V(0, 0), V(1000, 50)},
       false,
       "its straight 1 is off the run's line"},
      // The run's start made a fitting's end (the tube need not begin on its point): a tube on
      // the run's line that ends on the run's end but runs the other way, from beyond it.
      {"a straight laid against its run's direction",
       [this] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(1000, 0));
         AddLine(m(), 0, 1);
       },
       {V(2000, 0), V(1000, 0)},
       false,
       "its straight 1 is off the run's line",
       [this] { m().FindPoint(0)->m_dwFlags |= 0x800; }},
      // A route end no fitting holds: the tube must begin on its point.
      {"a tube that begins after its run's plain start",
       [this] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(1000, 0));
         AddLine(m(), 0, 1);
       },
       {V(100, 0), V(1000, 0)},
       false,
       "its straight 1 begins off the run's point (100 from it)"},
      // The run ends with a quarter bend about (500,150,0) from (500,0,0) to (650,150,0); the
      // tube's bend about the same centre turns 60 degrees only (corner (500+150 tan 30,0,0),
      // end (500+150 sin 60,150-150 cos 60,0)) and stops 2*150*sin 15 = 77.6457 short.
      {"a last bend that stops short of its run's bend end",
       [this, arc] {
         AddPointAt(m(), P(0, 0));
         AddPointAt(m(), P(500, 0));
         AddLine(m(), 0, 1);
         AddPointAt(m(), P(650, 150));
         AddArc(m(), 1, arc(500, 150, 1.5 * std::numbers::pi, std::numbers::pi / 2), 3);
       },
       {V(0, 0), V(500 + 150 * std::tan(std::numbers::pi / 6), 0, 150),
        V(500 + 150 * std::sin(std::numbers::pi / 3), 150 - 150 * std::cos(std::numbers::pi / 3))},
       false,
       "the tube's bend for the run's bend 2 ends 77.6457 from its end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshRoute();
    c.route();
    ASSERT_TRUE(command->BuildTubes());
    EXPECT_TRUE(TestFields(command).m_buildGaps.empty());
    EXPECT_TRUE(TestFields(command).m_buildFaults.empty());
    ASSERT_EQ(m().GetFittingData().m_partLinks.GetCount(), 1);
    const PartLinkRecord link = LinkAlong(2).second;
    if (!c.written.empty())
      WritePath(link.m_idTube, c.written);
    if (c.afterBuild)
      c.afterBuild();
    KyrStringW why;
    EXPECT_EQ(TubeFollowsRun(m(), PartOf(link.m_idTube), link.m_run, &why), c.follows);
    EXPECT_EQ(Utf8(static_cast<const WCHAR*>(why)), std::string(c.why));
  }
}

} // namespace
