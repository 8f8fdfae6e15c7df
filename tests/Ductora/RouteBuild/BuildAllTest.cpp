// The whole build: route L made into the elbow and its two tubes, a second build that adds
// nothing, a tube that cannot be bound (the rest built, still true, one grouped message naming
// the run in the user's language), the length check before the build (passes repeated until
// none splits, one synchronisation, tubes no longer than the limit, a refused route that builds
// nothing) and the point fittings alone.
#include "BuildTestUtil.h"
#include "PipeVocabulary.h"
#include "resource.h"
#include "kyrCmdPipingTestAccess.h"

#include <cmath>

namespace {

using namespace buildtest;

constexpr double kPi = 3.14159265358979323846;

class BuildAll : public BuildHost {
protected:
  // The x of every point between the route's ends that ends a tube run, ascending.
  std::vector<double> JointXs() {
    std::vector<double> xs;
    KyRoutePointArray points;
    m().GetAllPoints(points);
    for (int i = 0; i < points.GetSize(); ++i)
      if (points[i].m_dwFlags & 0x23F40) {
        KyGePoint3d at;
        points[i].m_geometry.getPoint(at);
        xs.push_back(at.x);
      }
    std::sort(xs.begin(), xs.end());
    return xs;
  }
  int Calls(const std::string& name) {
    const auto& calls = RoutingCommandStandIn().calls;
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
  }
};

// The texts (quoted) the host's message list was given since the host calls were last cleared.
std::vector<std::u16string> WarningMessages() {
  std::vector<std::u16string> texts;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyNotificator::addMessage" && !call.args.empty())
      texts.push_back(call.args.front());
  return texts;
}

bool SamePath(const std::vector<KyGePoint3d>& a, const std::vector<KyGePoint3d>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].distanceTo(b[i]) > 1e-6)
      return false;
  return true;
}

// The corner gets the elbow (its ports 40 from the corner on the two lines), each run a tube
// from the route end to the elbow's port; a second build finds everything built.
TEST_F(BuildAll, RouteLBecomesTheElbowAndTwoTubesAndASecondBuildAddsNothing) {
  ASSERT_TRUE(command->BuildAll());
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_EQ(element.m_part.m_nKind, 4);
  const auto tubes = Tubes();
  ASSERT_EQ(tubes.size(), 2u);
  EXPECT_TRUE(SamePath(tubes.at(u"0 1 2 2 -1 1"), {P(0, 0), P(960, 0)}));
  EXPECT_TRUE(SamePath(tubes.at(u"1 3 4 4 0 -1"), {P(1000, 40), P(1000, 1000)}));
  EXPECT_TRUE(Header() & 0x200);
  EXPECT_TRUE(TestFields(command).m_buildFailedPoints.GetSize() == 0 && TestFields(command).m_buildGaps.empty() &&
              TestFields(command).m_buildFaults.empty());
  ExpectEveryPartKnownOnce();

  const std::vector<std::u16string> before = DocumentIds();
  kytyp::ClearHostCalls();
  EXPECT_TRUE(command->BuildAll());
  EXPECT_EQ(DocumentIds(), before);
  EXPECT_TRUE(Notices().empty());
}

// The line that names the run the build left without a tube, as the user reads it: the run's
// ends and why, in the language of the host.
std::u16string GapLine(const BuildGap& gap) {
  KyrStringW format, line;
  LoadResString(format, IDS_BUILD_GAP);
  line.Format(format, gap.firstPoint, gap.lastPoint, static_cast<const WCHAR*>(gap.reason));
  return u"\"" + std::u16string(static_cast<const WCHAR*>(line)) + u"\"";
}

// A tube whose bind fails: the other run is still built and the build answers true (the wizard
// and the import go on with what was built); the run is kept with why and named in one message
// with one line under it.
TEST_F(BuildAll, ATubeThatCannotBeBoundIsNamedOnceAndTheBuildStillAnswersTrue) {
  kytyp::ClearHostCalls();
  kytyp::FailCall("IKyPartObject::setPartReferences", 1, E_FAIL);
  EXPECT_TRUE(command->BuildAll());
  EXPECT_EQ(Tubes().size(), 1u);
  ASSERT_EQ(TestFields(command).m_buildGaps.size(), 1u);
  const BuildGap gap = TestFields(command).m_buildGaps[0];
  // The run of line 2 meets the elbow at its end, the run of line 4 at its start.
  const bool first = gap.segments == std::vector<int>{2};
  EXPECT_TRUE(first || gap.segments == std::vector<int>{4});
  EXPECT_EQ(gap.firstPoint, first ? 0 : 1);
  EXPECT_EQ(gap.lastPoint, first ? 1 : 3);
  EXPECT_EQ(Utf8(static_cast<const WCHAR*>(gap.reason)), "the tube could not be bound to the part at point 1");
  EXPECT_TRUE(TestFields(command).m_buildFaults.empty());
  EXPECT_EQ(TestFields(command).m_buildFailedPoints.GetSize(), 0);
  EXPECT_EQ(Notices(), (std::vector<std::u16string>{u"\"Some parts of the route could not be built\"", GapLine(gap)}));
  ExpectEveryPartKnownOnce();

  // Built again, the missing tube is made and the build succeeds.
  kytyp::ClearHostCalls();
  EXPECT_TRUE(command->BuildAll());
  EXPECT_EQ(Tubes().size(), 2u);
  EXPECT_TRUE(Notices().empty());
}

// The grouped message was English only: the title and its lines follow the host's language.
TEST_F(BuildAll, TheGroupedMessageOfUnbuiltItemsIsInTheUsersLanguage) {
  const struct {
    LANGID language;
    std::u16string title, run;
  } cases[] = {
      {1033, u"Some parts of the route could not be built",
       u"The tube from point 0 to point 1 is not built: the tube could not be bound to the part at point 1."},
      {1049, u"Некоторые части трассы не удалось построить",
       u"Труба от точки 0 до точки 1 не построена: трубу не удалось привязать к детали в точке 1."},
      {3082, u"Algunas partes de la ruta no se pudieron construir",
       u"El tubo del punto 0 al punto 1 no se ha construido: el tubo no se pudo unir a la pieza del punto 1."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    FreshRoute();
    BuildL(m());
    kywin::SetUILanguage(c.language);
    kytyp::ClearHostCalls();
    kytyp::FailCall("IKyPartObject::setPartReferences", 1, E_FAIL);
    EXPECT_TRUE(command->BuildAll());
    ASSERT_EQ(TestFields(command).m_buildGaps.size(), 1u);
    ASSERT_EQ(TestFields(command).m_buildGaps[0].segments, std::vector<int>{2});
    EXPECT_EQ(Notices(), (std::vector<std::u16string>{u"\"" + c.title + u"\"", u"\"" + c.run + u"\""}));
  }
  kywin::SetUILanguage(1033);

  // A point left without any fitting is named by its id.
  const struct {
    LANGID language;
    std::u16string point;
  } points[] = {{1033, u"point 1"}, {1049, u"точка 1"}, {3082, u"punto 1"}};
  for (const auto& c : points) {
    SCOPED_TRACE(c.language);
    kywin::SetUILanguage(c.language);
    KyrStringW format, line;
    LoadResString(format, IDS_BUILD_FAILED_POINT);
    line.Format(format, 1);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(line)), c.point);
  }
  kywin::SetUILanguage(1033);
}

// The length check: a 3000 run with a limit of 1250 is cut at 1250 in the first pass and at
// 2500 in the second; the third pass cuts nothing. The route is synchronised once, the tubes
// break at the new points and none is longer than the limit. A limit that falls on a point of
// the run (1250 below) makes that point the joint, and the next tube is measured from it: the
// point at 2000 stays inside a tube and the cut lies at 1250 + 1250.
TEST_F(BuildAll, LongRunsAreCutUntilNoPassCutsAndSynchronisedOnce) {
  const struct {
    const char* name;
    std::vector<double> xs;
    std::vector<double> joints;
    int added; // points the check added
  } cases[] = {
      {"one segment", {0, 3000}, {1250, 2500}, 2},
      {"the limit on a point", {0, 1250, 2000, 3000}, {1250, 2500}, 1},
      {"exactly the limit", {0, 1250}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StraightRoute(c.xs);
    RoutingCommandStandIn().Reset();
    m().GetHeader().m_dwFlags |= 0x1000 | 0x100;
    m().GetPipelineSettings().m_dMaxPipeLength = 1250;
    const int points = m().GetPointCount();
    EXPECT_TRUE(command->BuildAll());
    EXPECT_EQ(m().GetPointCount(), points + c.added);
    EXPECT_EQ(JointXs(), c.joints);
    EXPECT_EQ(Calls("SyncWithHost"), c.added > 0 ? 1 : 0);
    const auto tubes = Tubes();
    EXPECT_EQ(tubes.size(), c.joints.size() + 1);
    for (const auto& [key, path] : tubes) {
      ASSERT_EQ(path.size(), 2u) << Utf8(key);
      EXPECT_LE(path.front().distanceTo(path.back()), 1250 + 1e-6) << Utf8(key);
    }
    EXPECT_EQ(Header() & 0x1100, 0x1000u) << "0x100 cleared, 0x1000 kept";
  }
}

// A run that needs many cuts is cut to the end: the cap on the check's passes (which guards a
// check that never stops cutting) must not refuse a route only because it is long. 100000 with
// a limit of 1000 needs 99 cuts, one per pass.
TEST_F(BuildAll, ARunNeedingManyCutsIsCutToTheEndNotRefusedByThePassCap) {
  StraightRoute({0, 100000});
  m().GetHeader().m_dwFlags |= 0x1000;
  m().GetPipelineSettings().m_dMaxPipeLength = 1000;
  EXPECT_TRUE(command->BuildAll());
  EXPECT_EQ(m().GetPointCount(), 2 + 99);
  const std::vector<double> joints = JointXs();
  ASSERT_EQ(joints.size(), 99u);
  for (size_t i = 0; i < joints.size(); ++i)
    EXPECT_NEAR(joints[i], 1000.0 * static_cast<double>(i + 1), 1e-6) << i;
  EXPECT_EQ(Tubes().size(), 100u);
}

// What the check costs is its passes (the most cuts one run needs, one cut per pass) times the
// route as the cuts grow it, not the route's length, and the build of every piece the cuts add
// (32 visits each): a route whose cuts would cost more than two million segment visits is
// refused before the first cut, as a run that cannot be cut is: the warning 0x4000000 shown, its
// most-cut run listed, the check's break traced, nothing built. A segment of 1e14 with a limit of
// 12000 made the check cut one piece per pass for minutes; a point at -1.05e141 is what the
// route build fuzzer found; one run of 1416 limits needs 1415 cuts: 1415 passes over up to 1416
// segments (2 003 640 visits) and 1415 pieces (45 280), over.
TEST_F(BuildAll, ARouteWhoseCutsCostTooMuchIsRefusedWithItsWarningBeforeTheFirstCut) {
  const struct {
    const char* name;
    std::vector<double> xs;
    double limit;
  } cases[] = {
      {"1415 cuts in one run", {0, 1416000}, 1000},
      {"a segment of 1e14", {0, 1e14}, 12000},
      {"a point at -1.05e141", {-1.05e141, 0}, 12000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StraightRoute(c.xs);
    RoutingCommandStandIn().Reset();
    m().GetHeader().m_dwFlags |= 0x1000;
    m().GetPipelineSettings().m_dMaxPipeLength = c.limit;
    const std::vector<std::u16string> before = DocumentIds();
    const int points = m().GetPointCount();
    monitor::Take();
    kytyp::ClearHostCalls();
    EXPECT_FALSE(command->BuildAll());
    EXPECT_EQ(m().GetPointCount(), points) << "no cut";
    EXPECT_EQ(DocumentIds(), before);
    EXPECT_EQ(Calls("SyncWithHost"), 0);
    EXPECT_TRUE(Header() & 0x4000000);
    const std::vector<std::u16string> warnings = WarningMessages();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(), u"\"There are too long tube paths\"");
    ASSERT_EQ(m().GetWarningLists().m_runs.GetSize(), 1);
    EXPECT_EQ(m().GetWarningLists().m_runs[0].m_ids.GetSize(), static_cast<int>(c.xs.size()) - 1);
    const std::vector<std::string> traces = Traces();
    EXPECT_NE(std::find(traces.begin(), traces.end(), "ERRBREAK : "), traces.end()) << ::testing::PrintToString(traces);
  }
}

// The check's passes alone were counted: 700 runs of 43.5 limits need 43 cuts each, 43 passes
// over up to 30 800 segments (1 324 400 visits, within), but the build of their 30 100 pieces
// costs 963 200 more (the whole build took 28 s for 1000 such runs): refused before the first
// cut, with the too-long warning and the first run listed.
TEST_F(BuildAll, ManyRunsOfManyCutsAreRefusedForWhatTheirPiecesCostToBuild) {
  FreshRoute();
  int previous = AddPointAt(m(), P(0, 0));
  double x = 0, y = 0;
  for (int i = 0; i < 700; ++i) {
    (i % 2 ? y : x) += 43500;
    const int point = AddPointAt(m(), P(x, y));
    AddLine(m(), previous, point);
    previous = point;
  }
  m().GetHeader().m_dwFlags |= 0x1000;
  m().GetPipelineSettings().m_dMaxPipeLength = 1000;
  RoutingCommandStandIn().Reset();
  monitor::Take();
  EXPECT_FALSE(command->BuildAll());
  EXPECT_EQ(m().GetPointCount(), 701) << "no cut";
  EXPECT_EQ(Calls("SyncWithHost"), 0);
  EXPECT_TRUE(Header() & 0x4000000);
  const std::vector<std::u16string> warnings = WarningMessages();
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.front(), u"\"There are too long tube paths\"");
  ASSERT_EQ(m().GetWarningLists().m_runs.GetSize(), 1);
  EXPECT_EQ(m().GetWarningLists().m_runs[0].m_ids.GetSize(), 1);
  EXPECT_TRUE(Tubes().empty());
}

// Runs that need few cuts each are not refused however long the route: a zigzag of 1300 runs of
// 1000 with a limit of 1250 needs no cut (1300 000 is more than 1000 limits, which the old cap
// refused), and 1000 runs of 1600 need one cut each, 2 passes (1 600 000 is 1600 limits).
TEST_F(BuildAll, ManyRunsNeedingFewCutsAreCutAndBuiltNotRefused) {
  const struct {
    const char* name;
    int runs;
    double side;
    double limit;
    int cuts;
  } cases[] = {
      {"1300 runs needing no cut", 1300, 1000, 1250, 0},
      {"1000 runs needing one cut each", 1000, 1600, 1000, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshRoute();
    // A zigzag: along X and Y in turn; the corners get fittings, which end the runs.
    int previous = AddPointAt(m(), P(0, 0));
    double x = 0, y = 0;
    for (int i = 0; i < c.runs; ++i) {
      (i % 2 ? y : x) += c.side;
      const int point = AddPointAt(m(), P(x, y));
      AddLine(m(), previous, point);
      previous = point;
    }
    m().GetHeader().m_dwFlags |= 0x1000;
    m().GetPipelineSettings().m_dMaxPipeLength = c.limit;
    RoutingCommandStandIn().Reset();
    EXPECT_TRUE(command->BuildAll());
    EXPECT_EQ(m().GetPointCount(), c.runs + 1 + c.cuts);
    EXPECT_EQ(Calls("SyncWithHost"), c.cuts > 0 ? 1 : 0);
    EXPECT_EQ(Tubes().size(), static_cast<size_t>(c.runs + c.cuts)) << "a tube for every run and piece";
    EXPECT_FALSE(Header() & 0x4000000);
  }
}

// A refused route builds nothing: a limit not above the wall, or a run whose arc is longer than
// the limit (0x4000000, its segments listed). A failed synchronisation after a cut answers false
// without a message.
TEST_F(BuildAll, ARefusedRouteShowsTheWarningsAndBuildsNothing) {
  StraightRoute({0, 3000});
  m().GetHeader().m_dwFlags |= 0x1000;
  m().GetPipelineSettings().m_dMaxPipeLength = 1;
  RoutingCommandStandIn().Reset();
  std::vector<std::u16string> before = DocumentIds();
  kytyp::ClearHostCalls();
  EXPECT_FALSE(command->BuildAll());
  EXPECT_EQ(DocumentIds(), before);
  EXPECT_EQ(WarningMessages(), std::vector<std::u16string>{}) << "no warning bit is set";
  EXPECT_EQ(m().GetPointCount(), 2);

  // Line 0-100, a quarter arc of radius 1000 (1571 long), line up to y 2000; limit 500.
  FreshRoute();
  const int a = AddPointAt(m(), P(0, 0));
  const int b = AddPointAt(m(), P(100, 0));
  const int line1 = AddLine(m(), a, b);
  const int c = AddPointAt(m(), P(1100, 1000));
  const int arc =
      AddArc(m(), b, KyGeCircArc3d(P(100, 1000), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 1000, -kPi / 2, 0), c);
  const int d = AddPointAt(m(), P(1100, 1400));
  const int line2 = AddLine(m(), c, d);
  m().GetHeader().m_dwFlags |= 0x1000;
  m().GetPipelineSettings().m_dMaxPipeLength = 500;
  RoutingCommandStandIn().Reset();
  before = DocumentIds();
  kytyp::ClearHostCalls();
  EXPECT_FALSE(command->BuildAll());
  EXPECT_EQ(DocumentIds(), before);
  EXPECT_TRUE(Header() & 0x4000000);
  const std::vector<std::u16string> warnings = WarningMessages();
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.front(), u"\"There are too long tube paths\"") << "the refused run is reported";
  ASSERT_EQ(m().GetWarningLists().m_runs.GetSize(), 1);
  const KyrIntArray& listed = m().GetWarningLists().m_runs[0].m_ids;
  EXPECT_TRUE(std::find(listed.GetData(), listed.GetData() + listed.GetSize(), arc) !=
              listed.GetData() + listed.GetSize());
  (void)line1, (void)line2;

  StraightRoute({0, 3000});
  m().GetHeader().m_dwFlags |= 0x1000;
  m().GetPipelineSettings().m_dMaxPipeLength = 1250;
  RoutingCommandStandIn().Reset();
  kytyp::SetAssemblyAnswer("syncRouteSketch", std::nullopt, E_FAIL);
  kytyp::ClearHostCalls();
  before = DocumentIds();
  EXPECT_FALSE(command->BuildAll());
  EXPECT_EQ(DocumentIds(), before);
  EXPECT_EQ(WarningMessages(), std::vector<std::u16string>{});
  EXPECT_TRUE(Notices().empty());
}

// Without 0x1000 nothing is checked and the flags 0x100 and 0x4000000 stay; the point fittings
// alone split nothing even with 0x1000, and build no tube.
TEST_F(BuildAll, WithoutTheCheckFlagNothingIsSplitNorArePointFittings) {
  StraightRoute({0, 3000});
  m().GetHeader().m_dwFlags |= 0x100 | 0x4000000;
  m().GetPipelineSettings().m_dMaxPipeLength = 1250;
  EXPECT_TRUE(command->BuildAll());
  EXPECT_EQ(m().GetPointCount(), 2);
  EXPECT_EQ(Header() & 0x4000100, 0x4000100u);
  EXPECT_EQ(Tubes().size(), 1u);

  FreshRoute();
  AddPointAt(m(), P(0, 0));
  AddPointAt(m(), P(1000, 0));
  AddLine(m(), 0, 1);
  AddPointAt(m(), P(1000, 3000));
  AddLine(m(), 1, 3);
  m().GetHeader().m_dwFlags |= 0x1000;
  m().GetPipelineSettings().m_dMaxPipeLength = 1250;
  EXPECT_TRUE(command->BuildPointFittings());
  EXPECT_EQ(m().GetPointCount(), 3);
  RouteElement element;
  EXPECT_TRUE(m().GetElement(1, element, true));
  EXPECT_EQ(Tubes().size(), 0u);
}

} // namespace
