// The routing command's drawing steps: the candidate next segment under the direction
// constraints, compass and grid snaps and held values; its commit into points and segments;
// typed coordinates and their refusals; the command's undo stack; the UCS and compass.
//
// Unless a case says otherwise: line 2 (0,0,0)-(1000,0,0) with the current point 1 at
// (1000,0,0), the world UCS there, view -Z, bend radius 50, minimal straight length 40,
// mode 6, orthogonal input, the wizard's recording double shown.

#include "RouteCommandsTestUtil.h"

#include "PipeSettings.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KyTypHost.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace routingsteps {

using namespace routecmdtest;

constexpr double kPi = 3.14159265358979323846;
// Looking along -Z, a cursor on the XY plane keeps its X and Y, so the cases that use this view
// can give the cursor directly as the point it is meant to mark.
const KyGeVector3d kDown(0, 0, -1);

// Ends of one line item as read back from the candidate array. The first end is where the leg
// starts, so a list of these also shows the order of the legs.
struct Seg {
  KyGePoint3d a, b;
};
// An expected bend, held as plain numbers so that a table can spell it out; the tests compare it
// with the first arc item's ends, centre and radius.
struct Arc {
  KyGePoint3d start, end, centre;
  double radius;
};

// Each test drives a real command against the host double and the recording wizard. A test usually
// sets the state fields, runs one step through ComputeNextSegment or ApplyTypedCoordinates, and
// then reads the result from the candidate arrays, the route manager, the recorder's calls or the
// host's calls. The private fields are reached through TestFields, which lets a test set up a
// situation without the picks and clicks that would lead to it.
class RoutingStepsTest : public CommandsHost {
protected:
  // The order matters: the host comes up first, then the recorder is reset and installed, and only
  // then is the command made, because it already holds its wizard when its constructor returns.
  // Installed later, the recorder would miss that wizard.
  void SetUp() override {
    CommandsHost::SetUp();
    RouteWizardRecording().Reset();
    InstallRouteWizardRecorder(true);
    // These display settings are global and outlive the command, so they are cleared here and
    // again in TearDown; otherwise the grid of one test would round the cursor of the next.
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    c = std::make_unique<kyrCmdPiping>();
    ASSERT_TRUE(TestFields(c).m_pWizard);
    TestFields(c).m_pWizard->CreateWizard(nullptr, 0);
    ASSERT_EQ(c->InitGraphics(), S_OK);
    PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
    // With radius 50 and minimum 40, a right-angled corner takes 50 from both its straights and
    // needs 40 left on them: a leg with one bend must be at least 90 long, one with bends at both
    // ends at least 140.
    settings.m_dMinStraight = 40.0;
    settings.m_dMinBendRadius = 50.0;
    // The radius in use is a separate field from the pipeline's minimum. Here it sits exactly on
    // that minimum, which is allowed; the refusal test lowers this one to 30.
    TestFields(c).m_dBendRadius = 50.0;
    RoutingState& s = TestFields(c).m_state;
    s.m_nMode = 6;
    s.m_bOrthogonalInput = 1;
    s.m_ucsX = KyGeVector3d(1, 0, 0);
    s.m_ucsY = KyGeVector3d(0, 1, 0);
    s.m_ucsZ = KyGeVector3d(0, 0, 1);
    // The mode was written straight into the state, so the candidate arrays still have to be sized
    // for it; this call does that.
    c->UpdateStepDialog();
    // Whatever the setup itself sent to the host is dropped, so that Shown and Notices report the
    // test's own steps.
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    // The reverse of SetUp: the command goes first, while the recorder and the host it works with
    // are still in place.
    c.reset();
    InstallRouteWizardRecorder(false);
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    CommandsHost::TearDown();
  }

  // Line 2 from the origin along X, outside any undo step; its end is the current point.
  void Line2(double length = 1000.0) {
    KyRouteManager& m = TestFields(c).m_routeManager;
    KyRoutePoint a, b;
    a.m_geometry.setPoint(KyGePoint3d(0, 0, 0));
    b.m_geometry.setPoint(KyGePoint3d(length, 0, 0));
    // AddPoint writes the new id back into its argument, which the segment below relies on. Points
    // and segments draw from one counter: the points get 0 and 1, the line gets 2, and the next
    // point added would be 3.
    ASSERT_TRUE(m.AddPoint(a));
    ASSERT_TRUE(m.AddPoint(b));
    KyRouteSegment line;
    line.m_nStart = a.m_nId;
    line.m_nEnd = b.m_nId;
    line.m_geometry.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(length, 0, 0));
    ASSERT_TRUE(m.AddSegment(line));
    ASSERT_EQ(line.m_nId, 2);
    // Adding to the manager does not go through the command, so the state is set by hand to what a
    // committed step would leave: the current point, the current segment with its geometry, and
    // the UCS origin at the line's end.
    TestFields(c).m_state.m_nCurrentPoint = 1;
    TestFields(c).m_state.m_nCurrentSegment = 2;
    TestFields(c).m_state.m_currentSegment = line.m_geometry;
    TestFields(c).m_state.m_ucsOrigin = KyGePoint3d(length, 0, 0);
    c->UpdateStepDialog();
  }
  // Writes the three settings that decide how many lines and bends a candidate has, then has the
  // arrays sized to match. A direct write to the state without the update would leave arrays of
  // the former setting.
  void Set(int mode, int axis, bool bending) {
    TestFields(c).m_state.m_nMode = mode;
    TestFields(c).m_state.m_nAxisChoice = axis;
    TestFields(c).m_state.m_bBendingOn = bending ? 1 : 0;
    c->UpdateStepDialog();
  }
  // Copies the candidate's lines out of the preview array, so a test can keep them and compare
  // after a later step has changed the array. The check inside is an EXPECT because a gtest ASSERT
  // cannot be used in a function that returns a value.
  std::vector<Seg> Lines() {
    std::vector<Seg> out;
    const kyrGeomEntArray& items = *c->PreviewArray(RPI_SEGMENT_LINES, false);
    for (int i = 0; i < items.GetSize(); ++i) {
      Seg s;
      EXPECT_TRUE(items[i].getLine(s.a, s.b));
      out.push_back(s);
    }
    return out;
  }
  // The same for the bends. A bend that was not made may still be present as the tiny placeholder
  // arc, so a non-empty result does not by itself mean that there is a bend.
  std::vector<KyGeCircArc3d> Arcs() {
    std::vector<KyGeCircArc3d> out;
    const kyrGeomEntArray& items = *c->PreviewArray(RPI_SEGMENT_ARCS, false);
    for (int i = 0; i < items.GetSize(); ++i) {
      KyGeCircArc3d arc;
      EXPECT_TRUE(items[i].getArc(arc));
      out.push_back(arc);
    }
    return out;
  }
  // Returns the message box texts and then clears the whole host log, notices included. Call
  // Notices first where both are wanted. Some tests call it just to drop earlier messages.
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage") {
        // The log keeps string arguments in quotes; they are stripped here so the tests can
        // compare with the plain text.
        std::string t(call.args.at(0).begin(), call.args.at(0).end());
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
          t = t.substr(1, t.size() - 2);
        texts.push_back(t);
      }
    kytyp::ClearHostCalls();
    return texts;
  }
  // The texts the host's message list took since the host calls were last cleared.
  static std::vector<std::string> Notices() {
    // Unlike Shown, this leaves the host log as it is, so calling it twice gives the same texts.
    std::vector<std::string> texts;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyNotificator::addMessage") {
        std::string t(call.args.at(0).begin(), call.args.at(0).end());
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
          t = t.substr(1, t.size() - 2);
        texts.push_back(t);
      }
    return texts;
  }
  // The sum of the route's line lengths and arc lengths.
  double RouteLength() {
    KyRouteSegmentArray segments;
    TestFields(c).m_routeManager.GetAllSegments(segments);
    double total = 0.0;
    for (int i = 0; i < segments.GetSize(); ++i) {
      KyGePoint3d a, b;
      KyGeCircArc3d arc;
      // getLine answers false for an arc, which sends it to the second branch. There the length is
      // the radius times the swept angle: a quarter bend of radius 50 gives 50 * pi/2 = 78.540.
      if (segments[i].m_geometry.getLine(a, b))
        total += a.distanceTo(b);
      else if (segments[i].m_geometry.getArc(arc))
        total += arc.radius() * std::fabs(arc.endAng() - arc.startAng());
    }
    return total;
  }
  KyGePoint3d PointAt(int id) {
    KyRoutePoint point;
    // An id the route does not hold yields this far-off point, so a comparison with an expected
    // place fails. A default of the origin could match by accident, as the route's first point
    // lies there.
    KyGePoint3d at(-1e9, -1e9, -1e9);
    if (TestFields(c).m_routeManager.GetPoint(id, point))
      point.m_geometry.getPoint(at);
    return at;
  }
  // Offsets count from the UCS origin, which a committed step moves to the new end: Typed(1000, 0)
  // followed by Typed(0, 1000) ends at (1000,1000,0). False means that no step was made.
  bool Typed(double x, double y, double z = 0.0) { return c->ApplyTypedCoordinates(x, y, z, 0.0, 0.0); }
  // Searches from the newest call backwards and matches the beginning of the text, so
  // "SetBasePlane" also finds "SetBasePlaneXZ". With no match it returns an empty string, which
  // one test uses to show that nothing was logged.
  static std::string LastLogged(const std::string& prefix) {
    const std::vector<std::string>& calls = RouteWizardRecording().calls;
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->rfind(prefix, 0) == 0)
        return *it;
    return "";
  }

  // A fresh command and host for the next case of a table.
  void Fresh() {
    // Runs the fixture's own pair by hand, so the command, the recorder and the undo stack start
    // anew. A failed ASSERT inside SetUp leaves just SetUp; the table's case would still go on.
    TearDown();
    SetUp();
  }
  // Compares item by item with ==, without the tolerance of Near, since the refusal test wants the
  // arrays back exactly as they were.
  static bool SameItems(const kyrGeomEntArray& a, const kyrGeomEntArray& b) {
    if (a.GetSize() != b.GetSize())
      return false;
    for (int i = 0; i < a.GetSize(); ++i)
      if (!(a[i] == b[i]))
        return false;
    return true;
  }

  // Owned by the fixture, but released explicitly in TearDown: left to the fixture's destructor,
  // it would outlive the recorder and the host.
  std::unique_ptr<kyrCmdPiping> c;
};

// ---- The candidate ----

struct CandidateCase {
  const char* name;
  // The previous mode is part of the input because it decides whether mode 6 accepts a leg that
  // folds back: it does when entered from mode 14.
  int mode, previous, axis;
  bool bending;
  double line2;
  KyGePoint3d cursor;
  KyGeVector3d view;
  // The expected answer of ComputeNextSegment. When it is false, the lines and the arc of the case
  // are not looked at.
  bool built;
  std::vector<Seg> lines;
  std::optional<Arc> arc; // the first arc item
};

// The candidate arrays are reset per mode, then per direction constraint: each line item the
// point (1000,0,0) to itself, each bend the placeholder arc through that point -X, +Y and +X
// by 0.001, i.e. the circle of radius 0.001 about it. The wizard's UpdateStepDialog resets them
// the same way from whatever arrays it finds.
TEST_F(RoutingStepsTest, ResetCandidateSegmentsSizesTheArraysByModeAndConstraint) {
  Line2();
  // The table shows who decides the counts. Modes 12, 14, 19 and 20 fix their own: 14 with
  // constraint 4 and bending on still has one line and no bend, and 12 has its arc with bending
  // off. In modes 6 and 8 the constraint gives one or two lines, bending adds as many bends, and
  // constraints 7 and -1 leave both arrays empty.
  struct Case {
    int mode, axis;
    bool bending;
    size_t lines, bends;
  } cases[] = {
      {12, 0, false, 1, 1}, {14, 4, true, 1, 0}, {19, 0, false, 0, 1}, {20, 0, true, 2, 0}, {6, 0, false, 1, 0},
      {6, 3, true, 1, 1},   {6, 4, false, 2, 0}, {8, 6, true, 2, 2},   {6, 7, true, 0, 0},  {6, -1, true, 0, 0},
  };
  const KyGePoint3d p(1000, 0, 0);
  RoutingState& s = TestFields(c).m_state;
  // Writes the fields without the update that the fixture's Set makes, because that update resets
  // the arrays itself and would hide whether the call under test did.
  const auto set = [&s](int mode, int axis, bool bending) {
    s.m_nMode = mode;
    s.m_nAxisChoice = axis;
    s.m_bBendingOn = bending ? 1 : 0;
  };
  // The sizes are asserted before the items are read. An ASSERT in this lambda ends just the
  // lambda, so the remaining settings are still tried.
  const auto expectReset = [&](const Case& k) {
    const std::vector<Seg> lines = Lines();
    const std::vector<KyGeCircArc3d> arcs = Arcs();
    ASSERT_EQ(lines.size(), k.lines);
    ASSERT_EQ(arcs.size(), k.bends);
    for (const Seg& line : lines) {
      EXPECT_NEAR(line.a.distanceTo(p), 0.0, 1e-12);
      EXPECT_NEAR(line.b.distanceTo(p), 0.0, 1e-12);
    }
    for (const KyGeCircArc3d& arc : arcs) {
      EXPECT_NEAR(arc.center().distanceTo(p), 0.0, 1e-9);
      EXPECT_NEAR(arc.radius(), 0.001, 1e-9);
    }
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << ", constraint " << k.axis << ", bending " << k.bending);
    set(k.mode, k.axis, k.bending);
    c->ResetCandidateSegments();
    expectReset(k);
    // UpdateStepDialog starts from the arrays of another setting (two lines and two bends, or
    // none), so only a reset by the current mode and constraint gives the arrays above.
    const bool none = k.lines == 0 && k.bends == 0;
    set(none ? 8 : 6, none ? 6 : 7, true);
    // A setting that expects empty arrays is preceded by mode 8 with constraint 6, which gives two
    // of both; the others are preceded by constraint 7, which gives none.
    c->ResetCandidateSegments();
    // Proves that the starting arrays really differ from the expected ones. Without this the last
    // check could pass although UpdateStepDialog did nothing.
    ASSERT_EQ(Lines().size(), none ? 2u : 0u);
    ASSERT_EQ(Arcs().size(), none ? 2u : 0u);
    set(k.mode, k.axis, k.bending);
    c->UpdateStepDialog();
    expectReset(k);
  }
}

TEST_F(RoutingStepsTest, CandidateFollowsTheConstraintModeAndBending) {
  const KyGePoint3d p(1000, 0, 0);
  const std::vector<CandidateCase> cases = {
      {"XY, no bending",
       6,
       0,
       4,
       false,
       1000,
       {1300, 1000, 0},
       kDown,
       true,
       {{p, {1000, 1000, 0}}, {{1000, 1000, 0}, {1300, 1000, 0}}},
       std::nullopt},
      {"XY, X leg along line 2: Y first",
       6,
       0,
       4,
       false,
       1000,
       {2000, 300, 0},
       kDown,
       true,
       {{p, {1000, 300, 0}}, {{1000, 300, 0}, {2000, 300, 0}}},
       std::nullopt},
      {"Y axis, oblique view",
       6,
       0,
       2,
       false,
       1000,
       {1300, 400, 200},
       {-1, -1, -1},
       true,
       {{p, {1000, 150, 0}}},
       std::nullopt},
      {"folds back in mode 6", 6, 0, 0, false, 1000, {500, 0, 0}, kDown, false, {}, std::nullopt},
      {"folds back in mode 14", 14, 13, 0, false, 1000, {500, 0, 0}, kDown, true, {{p, {500, 0, 0}}}, std::nullopt},
      {"folds back in mode 6 entered from 14",
       6,
       14,
       0,
       false,
       1000,
       {500, 0, 0},
       kDown,
       true,
       {{p, {500, 0, 0}}},
       std::nullopt},
      {"bend of 90 degrees",
       6,
       0,
       0,
       true,
       1000,
       {1000, 1000, 0},
       kDown,
       true,
       {{p, {1000, 1000, 0}}},
       Arc{{950, 0, 0}, {1000, 50, 0}, {950, 50, 0}, 50}},
      {"bend of 45 degrees",
       6,
       0,
       0,
       true,
       1000,
       {2000, 1000, 0},
       kDown,
       true,
       {{p, {2000, 1000, 0}}},
       Arc{{979.2893219, 0, 0}, {1014.6446609, 14.6446609, 0}, {979.2893219, 50, 0}, 50}},
      {"straight 30 < 40: placeholder",
       6,
       0,
       0,
       true,
       80,
       {80, 1000, 0},
       kDown,
       true,
       {{{80, 0, 0}, {80, 1000, 0}}},
       Arc{{79.999, 0, 0}, {80.001, 0, 0}, {80, 0, 0}, 0.001}},
  };
  for (const CandidateCase& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    Line2(k.line2);
    // Set after Fresh and Line2, since Fresh makes a new command and anything written before it
    // would be lost.
    TestFields(c).m_state.m_nPreviousMode = k.previous;
    Set(k.mode, k.axis, k.bending);
    // Taken after the settings are in place, so a difference later can come from the refused
    // candidate alone.
    const KyGeVector3d before = TestFields(c).m_state.m_currentDirection;
    ASSERT_EQ(c->ComputeNextSegment(k.cursor, k.view, kyrWorkID()), k.built);
    if (!k.built) {
      EXPECT_TRUE(Near(TestFields(c).m_state.m_currentDirection, before));
      continue;
    }
    // The line items run to the sharp corner even where a bend is shown: with the 90 degree bend
    // the line still starts at (1000,0,0), not at the bend's end (1000,50,0). Trimming happens at
    // the commit.
    const std::vector<Seg> lines = Lines();
    ASSERT_EQ(lines.size(), k.lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(Near(lines[i].a, k.lines[i].a, 1e-6)) << i;
      EXPECT_TRUE(Near(lines[i].b, k.lines[i].b, 1e-6)) << i;
    }
    if (k.arc) {
      const std::vector<KyGeCircArc3d> arcs = Arcs();
      ASSERT_FALSE(arcs.empty());
      EXPECT_TRUE(Near(arcs[0].startPoint(), k.arc->start, 1e-6));
      EXPECT_TRUE(Near(arcs[0].endPoint(), k.arc->end, 1e-6));
      EXPECT_TRUE(Near(arcs[0].center(), k.arc->centre, 1e-6));
      EXPECT_NEAR(arcs[0].radius(), k.arc->radius, 1e-9);
    }
  }
}

TEST_F(RoutingStepsTest, TheFortyFiveDegreeBendIsAnEighthOfItsCircle) {
  Line2();
  Set(6, 0, true);
  ASSERT_TRUE(c->ComputeNextSegment({2000, 1000, 0}, kDown, kyrWorkID()));
  const KyGeCircArc3d arc = Arcs().at(0);
  // An eighth of a circle of radius 50 is 50 * pi/4 = 39.270. The sweep is taken as an absolute
  // value because the arc's sense of rotation is not what is tested.
  EXPECT_NEAR(arc.radius() * std::fabs(arc.endAng() - arc.startAng()), 39.270, 5e-4);
}

TEST_F(RoutingStepsTest, TurningBy180IsAHalfCircleAlongTheCompassAxis) {
  Line2();
  Set(12, 0, false);
  // The normal picks the plane and the side of the half circle: the step goes along Y and the arc
  // bulges towards +Z.
  TestFields(c).m_state.m_compass.m_normal = KyGeVector3d(0, 0, 1);
  ASSERT_TRUE(c->ComputeNextSegment({1000, 200, 0}, kDown, kyrWorkID()));
  const std::vector<Seg> lines = Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The line item spans the two ends of the turn. Its length of 200 is the diameter, which gives
  // the radius 100 and the centre (1000,100,0) checked below; the bend radius of 50 plays no part.
  EXPECT_TRUE(Near(lines[0].b, KyGePoint3d(1000, 200, 0)));
  const KyGeCircArc3d arc = Arcs().at(0);
  EXPECT_NEAR(arc.radius(), 100.0, 1e-9);
  EXPECT_TRUE(Near(arc.center(), KyGePoint3d(1000, 100, 0), 1e-9));
  // The centre and radius alone would also fit an arc lying in the XY plane. The point 100 above
  // the centre settles that it stands up along the compass normal.
  EXPECT_TRUE(arc.isOn(KyGePoint3d(1000, 100, 100), KyGeTol(1e-6, 1e-6)));
  EXPECT_NEAR(std::fabs(arc.endAng() - arc.startAng()), kPi, 1e-9);
}

TEST_F(RoutingStepsTest, PolarInputSnapsToTheNearestTickAndFollowsTheCursor) {
  Line2();
  Set(6, 1, false);
  // Orthogonal input is on from SetUp and has to be switched off for the polar input to be tried
  // by itself.
  TestFields(c).m_state.m_bOrthogonalInput = 0;
  TestFields(c).m_state.m_bPolarInput = 1;
  TestFields(c).m_state.m_nBasePlane = 1;
  CompassPreview& compass = TestFields(c).m_state.m_compass;
  compass.m_origin = KyGePoint3d(1000, 0, 0);
  compass.m_xAxis = KyGeVector3d(1, 0, 0);
  compass.m_normal = KyGeVector3d(0, 0, 1);
  compass.m_dTickAngle = 15.0;
  // Fills the tick table from the tick angle: 360 / 15 = 24 ticks. The angle is set in degrees
  // while the table holds radians, as the second tick shows.
  ASSERT_EQ(c->RebuildCompass(false), S_OK);
  ASSERT_EQ(compass.m_tickAngles.GetSize(), 24);
  EXPECT_NEAR(compass.m_tickAngles[1], 15.0 * kPi / 180.0, 1e-12);
  // The length is the cursor's distance projected on the chosen tick. At 7 degrees the tick is 0
  // and the length 1000 * cos(7) = 992.546. At 8 degrees the tick is 15, again 7 away, so the
  // length is the same and the end lies at (1958.726, 256.890). Halfway, at 7.5, the lower tick is
  // expected, with 1000 * cos(7.5) = 991.445.
  struct Case {
    double degrees;
    KyGePoint3d end;
    std::string readout;
  } const cases[] = {
      {7.0, {1992.546, 0, 0}, "ShowCoordinates 992.546 0"},
      {8.0, {1958.726, 256.890, 0}, "ShowCoordinates 992.546 15"},
      {7.5, {1991.445, 0, 0}, "ShowCoordinates 991.445 0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.degrees);
    const double r = k.degrees * kPi / 180.0;
    ASSERT_TRUE(c->ComputeNextSegment({1000 + 1000 * std::cos(r), 1000 * std::sin(r), 0}, kDown, kyrWorkID()));
    EXPECT_TRUE(Near(Lines().at(0).b, k.end, 1e-3));
    EXPECT_EQ(LastLogged("ShowCoordinates"), k.readout);
    // In polar input the readout is the length and angle shown as coordinates; the direction
    // fields are expected to be set to zero.
    EXPECT_EQ(LastLogged("ShowDirection"), "ShowDirection 0 0 0");
  }
}

TEST_F(RoutingStepsTest, GridTruncatesTowardZeroAndHeldValuesWin) {
  Line2();
  Set(6, 0, false);
  PipeDisplaySettings.routingSwitch = true;
  PipeDisplaySettings.routingStep = 5.0;
  // With a step of 5 the offsets 12.7 and -12.7 become 10 and -10. Rounding to the nearest would
  // give 15 and -15, and rounding down would give -15 for the second, so the two signs together
  // pin the truncation.
  ASSERT_TRUE(c->ComputeNextSegment({1012.7, -12.7, 0}, kDown, kyrWorkID()));
  EXPECT_TRUE(Near(Lines().at(0).b, KyGePoint3d(1010, -10, 0), 1e-9));
  EXPECT_EQ(LastLogged("ShowDirection"), "ShowDirection 10 -10 0");
  EXPECT_EQ(LastLogged("ShowCoordinates"), "ShowCoordinates 0 0");
  // Button 1285 pressed makes the value in the X box count instead of the cursor: 250 from the
  // current point at 1000 gives X 1250, while the free Y still takes its grid value of -10.
  RouteWizardRecording().buttons[1285] = true;
  RouteWizardRecording().values[RWC_EDIT_X] = 250.0;
  ASSERT_TRUE(c->ComputeNextSegment({1012.7, -12.7, 0}, kDown, kyrWorkID()));
  EXPECT_TRUE(Near(Lines().at(0).b, KyGePoint3d(1250, -10, 0), 1e-9));
  // Without the switch the held value alone applies; the free Y follows the cursor.
  PipeDisplaySettings.routingSwitch = false;
  ASSERT_TRUE(c->ComputeNextSegment({1012.7, -12.7, 0}, kDown, kyrWorkID()));
  EXPECT_TRUE(Near(Lines().at(0).b, KyGePoint3d(1250, -12.7, 0), 1e-9));
}

TEST_F(RoutingStepsTest, ModeEightSnapsToAPlaneSphere) {
  Line2();
  Set(8, 0, false);
  // The sphere is placed by hand instead of being drawn by the command. What matters is the work
  // id of its preview item, which is passed below as the thing under the cursor.
  kyrGeomEntArray& sphere = *c->PreviewArray(RPI_PLANE_SPHERE_2);
  sphere.init(1, KYRGEOM_SPHERE);
  sphere[0].setSphere(KyGePoint3d(1000, 500, 0), 10.0);
  ASSERT_TRUE(
      c->ComputeNextSegment({1200, 900, 0}, kDown, TestFields(c).m_previewItems[RPI_PLANE_SPHERE_2]->getWorkId()));
  // With the sphere's id the end is its centre and the cursor at (1200,900,0) is ignored. The same
  // cursor with an empty id follows the cursor again, and the flag has to go back to 0, or the
  // next step would still count as snapped.
  EXPECT_EQ(TestFields(c).m_bSnapped, 1);
  EXPECT_TRUE(Near(Lines().at(0).b, KyGePoint3d(1000, 500, 0)));
  ASSERT_TRUE(c->ComputeNextSegment({1200, 900, 0}, kDown, kyrWorkID()));
  EXPECT_EQ(TestFields(c).m_bSnapped, 0);
  EXPECT_TRUE(Near(Lines().at(0).b, KyGePoint3d(1200, 900, 0)));
}

// A cursor on the current point, or values that are no numbers, give no candidate, and the
// arrays and the current direction stay as they were.
TEST_F(RoutingStepsTest, DegenerateAndNonFiniteInputGiveNoCandidate) {
  Line2();
  Set(6, 0, false);
  // A good candidate is made first, so that the arrays and the direction hold something a refused
  // one could spoil.
  ASSERT_TRUE(c->ComputeNextSegment({1000, 700, 0}, kDown, kyrWorkID()));
  const KyGeVector3d direction = TestFields(c).m_state.m_currentDirection;
  const std::vector<Seg> before = Lines();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The second case is 0.00005 away from the current point: not equal to it, yet too short to give
  // a direction. The view cases keep a good cursor, so they can be refused for the view alone.
  const struct {
    const char* name;
    KyGePoint3d cursor;
    KyGeVector3d view;
  } cases[] = {
      {"on the current point", {1000, 0, 0}, kDown},
      {"within 1e-4 of it", {1000.00005, 0, 0}, kDown},
      {"cursor NaN", {nan, 0, 0}, kDown},
      {"cursor infinite", {inf, 0, 0}, kDown},
      {"view NaN", {1000, 700, 0}, {0, nan, -1}},
      {"view zero", {1000, 700, 0}, {0, 0, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_FALSE(c->ComputeNextSegment(k.cursor, k.view, kyrWorkID()));
    // Checked separately, so that the result does not depend on how the tolerance comparison
    // treats a NaN.
    EXPECT_TRUE(std::isfinite(TestFields(c).m_state.m_currentDirection.x));
    EXPECT_TRUE(Near(TestFields(c).m_state.m_currentDirection, direction));
    ASSERT_EQ(Lines().size(), before.size());
    EXPECT_TRUE(Near(Lines()[0].b, before[0].b));
  }
}

// ---- Commits ----

struct CommitCase {
  const char* name;
  int mode, axis;
  bool bending;
  KyGePoint3d typed; // the second typed value, in the UCS at (1000,0,0)
  std::vector<std::pair<int, KyGePoint3d>> points;
  std::vector<int> lines;
  std::vector<std::pair<int, KyGePoint3d>> arcs; // id, centre
  double length;
};

TEST_F(RoutingStepsTest, CommitsAddThePointsSegmentsAndBendsOfTheCandidate) {
  const std::vector<CommitCase> cases = {
      {"typed, bending",
       6,
       0,
       true,
       {0, 1000, 0},
       {{0, {0, 0, 0}}, {1, {950, 0, 0}}, {3, {1000, 50, 0}}, {5, {1000, 1000, 0}}},
       {2, 6},
       {{4, {950, 50, 0}}},
       1978.540},
      {"typed, no bending",
       6,
       0,
       false,
       {0, 1000, 0},
       {{0, {0, 0, 0}}, {1, {1000, 0, 0}}, {3, {1000, 1000, 0}}},
       {2, 4},
       {},
       2000.0},
      {"XY, bending",
       6,
       4,
       true,
       {300, 1000, 0},
       {{0, {0, 0, 0}},
        {1, {950, 0, 0}},
        {3, {1000, 50, 0}},
        {5, {1000, 950, 0}},
        {7, {1050, 1000, 0}},
        {9, {1300, 1000, 0}}},
       {2, 6, 10},
       {{4, {950, 50, 0}}, {8, {1050, 950, 0}}},
       2257.080},
      {"mode 12",
       12,
       0,
       false,
       {0, 200, 0},
       {{0, {0, 0, 0}}, {1, {1000, 0, 0}}, {3, {1000, 200, 0}}},
       {2},
       {{4, {1000, 100, 0}}},
       1314.159},
  };
  for (const CommitCase& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    // The first leg is made in mode 6 without a constraint in all cases; the mode under test
    // applies from the second step on.
    Set(6, 0, k.bending);
    ASSERT_TRUE(Typed(1000, 0));
    EXPECT_EQ(TestFields(c).m_state.m_nCurrentPoint, 1);
    // The typed values of the second step count from this origin, so the expected places hold only
    // if the first step has moved it.
    EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsOrigin, KyGePoint3d(1000, 0, 0)));
    // Needed by the mode 12 case, whose half circle stands along this normal; it is set after the
    // first step, just before the step that uses it.
    TestFields(c).m_state.m_compass.m_normal = KyGeVector3d(0, 0, 1);
    Set(k.mode, k.axis, k.bending);
    ASSERT_TRUE(Typed(k.typed.x, k.typed.y, k.typed.z));
    EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), static_cast<int>(k.points.size()));
    for (const auto& [id, at] : k.points)
      EXPECT_TRUE(Near(PointAt(id), at, 1e-6)) << "point " << id;
    EXPECT_EQ(TestFields(c).m_routeManager.GetSegmentCount(), static_cast<int>(k.lines.size() + k.arcs.size()));
    for (int id : k.lines) {
      KyRouteSegment s;
      KyGePoint3d a, b;
      ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(id, s)) << id;
      EXPECT_TRUE(s.m_geometry.getLine(a, b)) << id;
    }
    for (const auto& [id, centre] : k.arcs) {
      KyRouteSegment s;
      KyGeCircArc3d arc;
      ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(id, s)) << id;
      ASSERT_TRUE(s.m_geometry.getArc(arc)) << id;
      EXPECT_TRUE(Near(arc.center(), centre, 1e-6)) << id;
      // In mode 12 the radius is half the typed distance of 200; the other modes use the bend
      // radius.
      EXPECT_NEAR(arc.radius(), k.mode == 12 ? 100.0 : 50.0, 1e-9);
    }
    EXPECT_NEAR(RouteLength(), k.length, 1e-3);
    // The route's end is read from the last entry of the list, so a new case has to list its end
    // point last.
    EXPECT_EQ(TestFields(c).m_state.m_nCurrentPoint, k.points.back().first);
    EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsOrigin, k.points.back().second, 1e-6));
  }
}

TEST_F(RoutingStepsTest, ARouteStartedAtAnObjectLocksAndConnectsItsFirstPoint) {
  // Pairs the kind of the start object with the port number expected in the fitting data: kinds 1
  // and 11 give port 0, kind 4 gives 3 and kind 13 gives 2.
  const struct {
    int kind;
    int port;
  } cases[] = {{1, 0}, {4, 3}, {11, 0}, {13, 2}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.kind);
    Fresh();
    // The start connection must be in place before the first typed step, because that step creates
    // point 0 and ties it to the object.
    TestFields(c).m_startConnection.m_idObject = SketchId();
    TestFields(c).m_startConnection.m_nKind = k.kind;
    TestFields(c).m_startConnection.m_connection = KyGePoint3d(0, 0, 0);
    TestFields(c).m_startConnection.m_direction = KyGeVector3d(-1, 0, 0);
    TestFields(c).m_routeManager.GetPipelineSettings().m_dDiameter = 20.0;
    ASSERT_TRUE(Typed(1000, 0));
    KyRoutePoint first;
    KyRouteSegment line;
    ASSERT_TRUE(TestFields(c).m_routeManager.GetPoint(0, first));
    ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(2, line));
    // The point and its line share the flag bit 4; the point carries 0x4000 besides.
    EXPECT_EQ(first.m_dwFlags, 0x4004u);
    EXPECT_EQ(line.m_dwFlags, 4u);
    const auto& ports = TestFields(c).m_routeManager.GetFittingData().m_ports;
    // Exactly one port is recorded, for point 0. It takes the object's id, the connection's
    // direction and the pipeline's diameter of 20.
    ASSERT_EQ(ports.GetSize(), 1);
    EXPECT_TRUE(ports[0].m_idPart == SketchId());
    EXPECT_EQ(ports[0].m_nPoint, 0);
    EXPECT_EQ(ports[0].m_nPort, k.port);
    EXPECT_EQ(ports[0].m_end.m_nValue, 2);
    EXPECT_EQ(ports[0].m_end.m_dValue, 20.0);
    EXPECT_TRUE(Near(ports[0].m_end.m_direction, KyGeVector3d(-1, 0, 0)));
  }
}

TEST_F(RoutingStepsTest, ModeEightJoinsTheSnappedPointWithoutANewPoint) {
  Line2();
  KyRoutePoint target;
  target.m_geometry.setPoint(KyGePoint3d(0, 1000, 0));
  ASSERT_TRUE(TestFields(c).m_routeManager.AddPoint(target));
  Set(8, 0, false);
  // The snapped point is named directly in the state instead of being picked. The commit has to
  // end the segment at this id and not make a second point in the same place.
  TestFields(c).m_state.m_nSnappedPoint = target.m_nId;
  RouteWizardRecording().popupShown = true;
  RouteWizardRecording().values[RWC_POPUP_VALUE] = 0.0;
  // The candidate must be computed before the edit step runs, because RunEditStep is given no
  // coordinates and commits what the candidate holds.
  ASSERT_TRUE(c->ComputeNextSegment({0, 1000, 0}, kDown, kyrWorkID()));
  ASSERT_TRUE(c->RunEditStep());
  EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), 3) << "no new point";
  KyRouteSegment joined;
  ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(4, joined));
  EXPECT_EQ(joined.m_nStart, 1);
  EXPECT_EQ(joined.m_nEnd, target.m_nId);
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentPoint, target.m_nId);
  // The join flag must not outlast the step, or the next step would be taken for a join too.
  EXPECT_EQ(TestFields(c).m_bJoin, 0);
}

TEST_F(RoutingStepsTest, ABendOfRadiusPointZeroOneAddsNoArc) {
  Line2();
  // A radius of 0.01 is accepted although the pipeline's minimum is 50, while the refusal test
  // shows 30 being turned down. It acts as no bend: point 1 stays on the corner and the second
  // step adds one line, which makes two segments.
  TestFields(c).m_dBendRadius = 0.01;
  Set(6, 0, true);
  ASSERT_TRUE(Typed(0, 1000));
  EXPECT_EQ(TestFields(c).m_routeManager.GetSegmentCount(), 2);
  EXPECT_TRUE(Near(PointAt(1), KyGePoint3d(1000, 0, 0)));
  EXPECT_TRUE(Near(PointAt(3), KyGePoint3d(1000, 1000, 0)));
}

// ---- Refusals ----

// With bending on, a corner whose bend of the radius in use does not fit between its straights
// (each keeping the minimal straight length) is made sharp, as the candidate showed it, and the
// host's message list names the corner and the radius; no box. After the leg (0,0)-(1000,0):
// 1e9 fits between no legs; 980 along legs of 1000 and 1000 leaves straights of 20, below the
// minimum of 40; 560.0002 leaves 39.9998 of a second leg of 600, and is named as typed, not as
// 560; in the XY plane to (1300,120) the two bends of 50 leave 20 of the middle straight of 120,
// so the first is dropped and its corner at (1000,0) stays sharp while the second is made. A leg
// on along X asks for no bend and says nothing. (Before, each such step was refused.)
TEST_F(RoutingStepsTest, ACornerWhoseBendDoesNotFitStaysSharpAndIsSaid) {
  const struct {
    const char* name;
    int axis;
    double radius;
    KyGePoint3d typed;
    std::vector<std::pair<int, KyGePoint3d>> points;
    std::vector<std::pair<int, KyGePoint3d>> arcs; // id, centre
    // Beginning of the expected notice, up to the radius; the common ending is added at the
    // comparison. Null means that nothing may be said.
    const char* notice;
  } cases[] = {
      {"a radius too large for its legs",
       0,
       1e9,
       {0, 1000, 0},
       {{0, {0, 0, 0}}, {1, {1000, 0, 0}}, {3, {1000, 1000, 0}}},
       {},
       "The corner at (1000, 0, 0) stays sharp: a bend of radius 1e+09"},
      {"a radius that leaves a straight short",
       0,
       980,
       {0, 1000, 0},
       {{0, {0, 0, 0}}, {1, {1000, 0, 0}}, {3, {1000, 1000, 0}}},
       {},
       "The corner at (1000, 0, 0) stays sharp: a bend of radius 980"},
      {"a radius named as typed",
       0,
       560.0002,
       {0, 600, 0},
       {{0, {0, 0, 0}}, {1, {1000, 0, 0}}, {3, {1000, 600, 0}}},
       {},
       "The corner at (1000, 0, 0) stays sharp: a bend of radius 560.0002"},
      {"XY: no room for both bends, the first dropped",
       4,
       50,
       {300, 120, 0},
       {{0, {0, 0, 0}}, {1, {1000, 0, 0}}, {3, {1000, 70, 0}}, {5, {1050, 120, 0}}, {7, {1300, 120, 0}}},
       {{6, {1050, 70, 0}}},
       "The corner at (1000, 0, 0) stays sharp: a bend of radius 50"},
      {"straight on", 0, 1e9, {500, 0, 0}, {{0, {0, 0, 0}}, {1, {1000, 0, 0}}, {3, {1500, 0, 0}}}, {}, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    Set(6, 0, true);
    ASSERT_TRUE(Typed(1000, 0));
    // Changed after the first leg, so the radius under test concerns the corner alone. The first
    // leg has no corner before it.
    TestFields(c).m_dBendRadius = k.radius;
    Set(6, k.axis, true);
    // Drops what the first leg sent, so the count of one notice below belongs to the second step.
    kytyp::ClearHostCalls();
    ASSERT_TRUE(Typed(k.typed.x, k.typed.y, k.typed.z));
    // Read before Shown, which clears the host log.
    const std::vector<std::string> notices = Notices();
    EXPECT_TRUE(Shown().empty()) << "no box";
    EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), static_cast<int>(k.points.size()));
    for (const auto& [id, at] : k.points)
      EXPECT_TRUE(Near(PointAt(id), at, 1e-6)) << "point " << id;
    int arcs = 0;
    KyRouteSegmentArray segments;
    TestFields(c).m_routeManager.GetAllSegments(segments);
    // Arcs are counted over the whole route, so a bend stored under an unexpected id is noticed
    // too. In the XY case, dropping the first bend leaves 120 - 50 = 70 of the middle leg, which
    // is why point 3 is at (1000,70,0) and the remaining bend has its centre at (1050,70,0).
    for (int i = 0; i < segments.GetSize(); ++i)
      arcs += segments[i].m_geometry.getType() == KYRGEOM_ARC ? 1 : 0;
    EXPECT_EQ(arcs, static_cast<int>(k.arcs.size()));
    for (const auto& [id, centre] : k.arcs) {
      KyRouteSegment segment;
      KyGeCircArc3d arc;
      ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(id, segment)) << id;
      ASSERT_TRUE(segment.m_geometry.getArc(arc)) << id;
      EXPECT_TRUE(Near(arc.center(), centre, 1e-6)) << id;
    }
    if (k.notice) {
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0], std::string(k.notice) +
                                " does not fit between its straights, each of which must keep at least the minimal "
                                "straight length.");
    } else {
      EXPECT_TRUE(notices.empty());
    }
  }
}

// The routing command's case as the user met it: the minimal straight 50 and the radius 70, a
// line typed to (500,150,0), then a step in the XZ plane to (550,150,400). Its first leg runs up
// Z to (500,150,400) and takes the bend of 70 at (500,150,0); its second leg is 50 long, too
// short for a bend of 70 and the minimum beside it: both legs are stored with the first bend,
// and the corner at (500,150,400) stays sharp and is named.
TEST_F(RoutingStepsTest, AStepWhoseSecondLegIsTooShortForItsBendIsMadeWithASharpCorner) {
  // The minimum and the radius are raised in the pipeline's settings, and the radius in use is
  // raised with them, since a radius of 50 would now be below the minimum and be refused.
  TestFields(c).m_routeManager.GetPipelineSettings().m_dMinStraight = 50.0;
  TestFields(c).m_routeManager.GetPipelineSettings().m_dMinBendRadius = 70.0;
  TestFields(c).m_dBendRadius = 70.0;
  Set(6, 0, true);
  ASSERT_TRUE(Typed(500, 150));
  Set(6, 5, true);
  kytyp::ClearHostCalls();
  // The typed values count from (500,150,0). A bend at the second corner would need 70 + 50 = 120
  // of the second leg, which has 50; the first corner has 400 on one side and about 522 on the
  // other.
  ASSERT_TRUE(Typed(50, 0, 400));
  // (0,0,0) - line - (500,150,0) less the bend's 70 - bend - 70 up Z - line - (500,150,400) - line - (550,150,400).
  const KyGeVector3d along = KyGeVector3d(500, 150, 0).normal();
  // At a right angle the bend takes its whole radius from the line, measured back along the line's
  // own direction and not along an axis.
  const KyGePoint3d bendStart = KyGePoint3d(500, 150, 0) - along * 70.0;
  EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), 5);
  EXPECT_TRUE(Near(PointAt(1), bendStart, 1e-6));
  EXPECT_TRUE(Near(PointAt(3), KyGePoint3d(500, 150, 70), 1e-6));
  EXPECT_TRUE(Near(PointAt(5), KyGePoint3d(500, 150, 400), 1e-6));
  EXPECT_TRUE(Near(PointAt(7), KyGePoint3d(550, 150, 400), 1e-6));
  KyRouteSegment bend, up, across;
  KyGeCircArc3d arc;
  ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(4, bend));
  ASSERT_TRUE(bend.m_geometry.getArc(arc));
  EXPECT_NEAR(arc.radius(), 70.0, 1e-9);
  KyGePoint3d a, b;
  ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(6, up));
  ASSERT_TRUE(up.m_geometry.getLine(a, b));
  EXPECT_TRUE(Near(b, KyGePoint3d(500, 150, 400), 1e-6));
  ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(8, across));
  ASSERT_TRUE(across.m_geometry.getLine(a, b));
  EXPECT_TRUE(Near(a, KyGePoint3d(500, 150, 400), 1e-6)) << "no bend at the corner";
  EXPECT_TRUE(Near(b, KyGePoint3d(550, 150, 400), 1e-6));
  const std::vector<std::string> notices = Notices();
  EXPECT_TRUE(Shown().empty());
  ASSERT_EQ(notices.size(), 1u);
  // Tests the beginning of the text only; the full sentence is compared in the test above.
  EXPECT_EQ(notices[0].rfind("The corner at (500, 150, 400) stays sharp: a bend of radius 70 does not fit", 0), 0u)
      << notices[0];
}

TEST_F(RoutingStepsTest, RefusedCandidatesLeaveRouteArraysAndStackAsTheyWere) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    bool line2;
    double radius;
    KyGePoint3d typed;
    // The box text expected for the refusal. Null stands for a refusal without a box, as with NaN.
    const char* message;
  } cases[] = {
      {"too short", false, 50, {30, 0, 0}, "The length of segment must be not less than 40.0000 ."},
      {"bend radius below the minimum", true, 30, {0, 1000, 0}, "Bend radius must be not less than 50.0000 ."},
      // Beyond the drawing's reach: the route's store takes no such point and the box says why.
      {"1e308", false, 50, {1e308, 0, 0}, "The point would lie more than 100000000000 from the origin on an axis."},
      {"1e308 after a line",
       true,
       50,
       {1e308, 1e308, 0},
       "The point would lie more than 100000000000 from the origin on an axis."},
      {"2e11", false, 50, {2e11, 0, 0}, "The point would lie more than 100000000000 from the origin on an axis."},
      {"NaN", false, 50, {nan, 0, 0}, nullptr},
      // Steps the candidate refuses, said in words (before, nothing was shown).
      {"back along the line",
       true,
       50,
       {-600, 0, 0},
       "The step is not made: it would run straight back along the route, which runs along (1, 0, 0) there."},
      {"no length",
       true,
       50,
       {0, 0, 0},
       "The step is not made: it would end where it starts, at (1000, 0, 0). Type a step of some length."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Fresh();
    if (k.line2)
      Line2();
    TestFields(c).m_dBendRadius = k.radius;
    Set(6, 0, true);
    ASSERT_TRUE(c->ComputeNextSegment({1000, 700, 0}, kDown, kyrWorkID()) || !k.line2);
    // Copies, not references: the command changes these arrays in place, and a reference would
    // compare the array with itself.
    const kyrGeomEntArray lines = *c->PreviewArray(RPI_SEGMENT_LINES, false);
    const kyrGeomEntArray arcs = *c->PreviewArray(RPI_SEGMENT_ARCS, false);
    const int points = TestFields(c).m_routeManager.GetPointCount();
    // Called for its clearing, so that a message from the candidate above is not counted as the
    // refusal's.
    Shown();
    EXPECT_FALSE(Typed(k.typed.x, k.typed.y, k.typed.z));
    const std::vector<std::string> shown = Shown();
    if (k.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], k.message);
    } else {
      EXPECT_TRUE(shown.empty());
    }
    EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), points);
    EXPECT_EQ(c->GetUndoStepCount(), 0);
    EXPECT_EQ(TestFields(c).m_routeManager.GetUndoStepCount(), 0);
    EXPECT_FALSE(TestFields(c).m_bStepOpen);
    EXPECT_TRUE(SameItems(*c->PreviewArray(RPI_SEGMENT_LINES, false), lines));
    EXPECT_TRUE(SameItems(*c->PreviewArray(RPI_SEGMENT_ARCS, false), arcs));
  }
}

// ---- The undo stack ----

TEST_F(RoutingStepsTest, AHiddenWizardRecordsNothing) {
  // While the wizard is hidden, steps are refused at their beginning, so neither the route nor the
  // stack changes.
  RouteWizardRecording().hidden = true;
  EXPECT_FALSE(Typed(1000, 0));
  EXPECT_FALSE(c->BeginEditStep());
  EXPECT_FALSE(c->SetCurrentUcs({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
  EXPECT_EQ(c->GetUndoStepCount(), 0);
  EXPECT_EQ(c->GetUndoPosition(), 0);
  EXPECT_TRUE(TestFields(c).m_routeManager.IsEmpty());
  RouteWizardRecording().hidden = false;
  ASSERT_TRUE(Typed(1000, 0));
  RouteWizardRecording().hidden = true;
  EXPECT_EQ(c->GetUndoStepCount(), 0) << "the queries answer 0 while hidden";
  EXPECT_FALSE(c->Undo());
  RouteWizardRecording().hidden = false;
  // Hiding did not empty the stack; the query merely answered 0. The step made earlier is there
  // again once the wizard is shown.
  EXPECT_EQ(c->GetUndoStepCount(), 1);
}

TEST_F(RoutingStepsTest, ANewStepDropsTheRedoTail) {
  ASSERT_TRUE(Typed(1000, 0));
  ASSERT_TRUE(Typed(0, 1000));
  ASSERT_TRUE(Typed(1000, 0));
  // Two undone steps leave position 1 of 3. The next step cuts off the two that could be redone
  // and adds itself, which makes 2 of 2, and there is nothing left to redo.
  ASSERT_TRUE(c->Undo());
  ASSERT_TRUE(c->Undo());
  EXPECT_EQ(c->GetUndoPosition(), 1);
  EXPECT_EQ(c->GetUndoStepCount(), 3);
  ASSERT_TRUE(Typed(0, -1000));
  EXPECT_EQ(c->GetUndoStepCount(), 2);
  EXPECT_EQ(c->GetUndoPosition(), 2);
  EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), 3);
  EXPECT_TRUE(Near(PointAt(TestFields(c).m_state.m_nCurrentPoint), KyGePoint3d(1000, -1000, 0)));
  EXPECT_FALSE(c->Redo());
}

TEST_F(RoutingStepsTest, AUcsOnlyStepIsUndoneFromTheStateAlone) {
  // Kept to show that a step which changes just the UCS leaves the route manager's own history
  // where it was.
  const int position = TestFields(c).m_routeManager.GetUndoPosition();
  // A quarter turn about Z: X goes to (0,1,0) and Y to (-1,0,0), so the axes before and after are
  // easy to tell apart.
  ASSERT_TRUE(c->SetCurrentUcs({0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
  ASSERT_EQ(c->GetUndoStepCount(), 1);
  // The entry's two values are equal for a step that did not touch the route, so undo has just the
  // saved state to restore.
  EXPECT_EQ(TestFields(c).m_undoStack[0].m_nValues[0], TestFields(c).m_undoStack[0].m_nValues[1]);
  ASSERT_TRUE(c->Undo());
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsX, KyGeVector3d(1, 0, 0)));
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsY, KyGeVector3d(0, 1, 0)));
  EXPECT_EQ(TestFields(c).m_routeManager.GetUndoPosition(), position);
  ASSERT_TRUE(c->Redo());
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsX, KyGeVector3d(0, 1, 0)));
}

// The open step is rolled back before the entry's state is taken: the state then names only
// what the route still holds.
TEST_F(RoutingStepsTest, UndoWithAStepOpenEndsInTheEntrysBeforeState) {
  ASSERT_TRUE(Typed(1000, 0));
  ASSERT_TRUE(Typed(0, 1000));
  // Leaves a step open on purpose, with a point that exists only within it and a state that names
  // that point as current.
  ASSERT_TRUE(c->BeginEditStep());
  KyRoutePoint extra;
  extra.m_geometry.setPoint(KyGePoint3d(5, 5, 5));
  ASSERT_TRUE(TestFields(c).m_routeManager.AddPoint(extra));
  TestFields(c).m_state.m_nCurrentPoint = extra.m_nId;
  // One call takes back the open step and also the last finished one: of the points 0, 1, 3 and
  // the extra one, 0 and 1 remain, and the position goes from 2 to 1.
  ASSERT_TRUE(c->Undo());
  EXPECT_FALSE(TestFields(c).m_bStepOpen);
  EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), 2);
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentPoint, 1);
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentSegment, 2);
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsOrigin, KyGePoint3d(1000, 0, 0)));
  EXPECT_EQ(c->GetUndoPosition(), 1);
}

TEST_F(RoutingStepsTest, UndoAndRedoStopAtTheEndsAndWhileApplying) {
  EXPECT_FALSE(c->Undo()) << "nothing to undo";
  ASSERT_TRUE(Typed(1000, 0));
  EXPECT_FALSE(c->Redo()) << "nothing to redo";
  // Set by hand to imitate the command being busy applying a step. Beginning, undoing and typing
  // must then be refused, so that no step starts inside another; the count at the end shows that
  // none slipped in.
  TestFields(c).m_bApplying = 1;
  EXPECT_FALSE(c->BeginEditStep());
  EXPECT_FALSE(c->Undo());
  EXPECT_FALSE(Typed(0, 1000));
  TestFields(c).m_bApplying = 0;
  EXPECT_FALSE(c->CommitEditStep()) << "no step open";
  EXPECT_FALSE(c->CancelEditStep());
  EXPECT_EQ(c->GetUndoStepCount(), 1);
}

TEST_F(RoutingStepsTest, UndoRestoresTheRouteBitForBitAndRedoDoesItAgain) {
  Set(6, 0, true);
  ASSERT_TRUE(Typed(1000, 0));
  KyRoutePoint point1;
  KyRouteSegment line2;
  // Copies of the elements before the second step, against which the restored ones are compared.
  ASSERT_TRUE(TestFields(c).m_routeManager.GetPoint(1, point1));
  ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(2, line2));
  ASSERT_TRUE(Typed(0, 1000));
  ASSERT_TRUE(Near(PointAt(1), KyGePoint3d(950, 0, 0)));
  ASSERT_TRUE(c->Undo());
  KyRoutePoint p;
  KyRouteSegment s;
  ASSERT_TRUE(TestFields(c).m_routeManager.GetPoint(1, p));
  ASSERT_TRUE(TestFields(c).m_routeManager.GetSegment(2, s));
  KyGePoint3d a, b, a0, b0, at, at0;
  p.m_geometry.getPoint(at);
  point1.m_geometry.getPoint(at0);
  // Exact equality, without a tolerance: the undo has to bring back the stored values. Moving the
  // point from 950 by calculation could differ in the last bits.
  EXPECT_EQ(at.x, 1000.0);
  EXPECT_EQ(at.x, at0.x);
  EXPECT_EQ(at.y, at0.y);
  EXPECT_EQ(at.z, at0.z);
  ASSERT_TRUE(s.m_geometry.getLine(a, b));
  ASSERT_TRUE(line2.m_geometry.getLine(a0, b0));
  EXPECT_EQ(b.x, b0.x);
  EXPECT_EQ(b.y, b0.y);
  EXPECT_EQ(a.x, a0.x);
  EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), 2);
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentPoint, 1);
  ASSERT_TRUE(c->Redo());
  // The redo gives the same ids as the first time, so point 5 is again the end and the length is
  // again 950 + 78.540 + 950.
  EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), 4);
  EXPECT_TRUE(Near(PointAt(5), KyGePoint3d(1000, 1000, 0)));
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentPoint, 5);
  EXPECT_NEAR(RouteLength(), 1978.540, 1e-3);
}

TEST_F(RoutingStepsTest, ClearingEmptiesTheStackAndTheManagersHistory) {
  ASSERT_TRUE(Typed(1000, 0));
  ASSERT_TRUE(Typed(0, 1000));
  // Leaves one step to undo and one to redo, so the clearing is shown to drop both directions.
  ASSERT_TRUE(c->Undo());
  ASSERT_TRUE(c->ClearUndoStack());
  EXPECT_EQ(c->GetUndoStepCount(), 0);
  EXPECT_EQ(c->GetUndoPosition(), 0);
  EXPECT_EQ(TestFields(c).m_routeManager.GetUndoStepCount(), 0);
  EXPECT_FALSE(c->Undo());
  EXPECT_FALSE(c->Redo());
  EXPECT_EQ(TestFields(c).m_routeManager.GetPointCount(), 2) << "the route stays";
  RouteWizardRecording().hidden = true;
  EXPECT_FALSE(c->ClearUndoStack());
}

// ---- UCS and compass ----

TEST_F(RoutingStepsTest, AlignOnASegmentAlongZ) {
  ASSERT_TRUE(TestFields(c).m_routeManager.IsEmpty());
  // The segment is put in the state alone; with an empty route, the alignment can take it from
  // nowhere else.
  TestFields(c).m_state.m_currentSegment.setLine(KyGePoint3d(0, 0, 0), KyGePoint3d(0, 0, 500));
  ASSERT_TRUE(c->AlignUcsToSegment(false));
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsOrigin, KyGePoint3d(0, 0, 500)));
  // X runs along the segment and the origin goes to its end. For a segment along Z the expected Y
  // is the world X, and Z is their cross product: (0,0,1) x (1,0,0) = (0,1,0).
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsX, KyGeVector3d(0, 0, 1)));
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsY, KyGeVector3d(1, 0, 0)));
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsZ, KyGeVector3d(0, 1, 0)));
  EXPECT_EQ(c->GetUndoStepCount(), 1);
}

TEST_F(RoutingStepsTest, APickedLineMustLieInThePickedPlane) {
  const double off = 90.0 * kPi / 180.0;
  // The angle is that between the line and the plane's normal, so 90 means in the plane. A
  // deviation of 0.005 degrees is accepted and one of 0.01 is refused, on either side.
  const struct {
    double degrees;
    bool accepted;
  } cases[] = {{90.0, true}, {89.995, true}, {89.99, false}, {90.01, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.degrees);
    // The deviation from the plane in radians. The line is tilted out of the XY plane by it: 0
    // gives (1,0,0), and a negative value dips below the plane.
    const double r = k.degrees * kPi / 180.0 - off;
    // Put back for each case, as an accepted line may have changed the axis in the case before.
    TestFields(c).m_state.m_ucsX = KyGeVector3d(1, 0, 0);
    TestFields(c).m_pickedLineDirection = KyGeVector3d(std::cos(r), 0, std::sin(r));
    TestFields(c).m_planeNormal = KyGeVector3d(0, 0, 1);
    Shown();
    EXPECT_EQ(c->SetAxisFromLine(), k.accepted);
    const std::vector<std::string> shown = Shown();
    if (k.accepted) {
      EXPECT_TRUE(shown.empty());
      EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsZ, KyGeVector3d(0, 0, 1)));
      EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsY, KyGeVector3d(0, 1, 0), 1e-4));
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], "The selected line is out of the selected plane.");
    }
  }
  TestFields(c).m_pickedLineDirection = KyGeVector3d(1, 0, 0);
  ASSERT_TRUE(c->SetAxisFromLine());
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsX, KyGeVector3d(1, 0, 0)));
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsY, KyGeVector3d(0, 1, 0)));
  // A line along the normal itself, the furthest it can be from lying in the plane. It is refused,
  // and the axis set by the good line just before has to remain.
  TestFields(c).m_pickedLineDirection = KyGeVector3d(0, 0, 1);
  const KyGeVector3d x = TestFields(c).m_state.m_ucsX;
  EXPECT_FALSE(c->SetAxisFromLine());
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsX, x)) << "the UCS is kept";
}

TEST_F(RoutingStepsTest, StoredUcsIsRightHanded) {
  Line2();
  Set(6, 0, false);
  // With base plane 2 and a view along -Y, the cursor is taken in the XZ plane, so the step goes
  // straight up from the current point.
  TestFields(c).m_state.m_nBasePlane = 2;
  ASSERT_TRUE(c->ComputeNextSegment({1000, 0, 400}, {0, -1, 0}, kyrWorkID()));
  ASSERT_TRUE(Near(Lines().at(0).b, KyGePoint3d(1000, 0, 400)));
  TestFields(c).m_state.m_compass.m_normal = KyGeVector3d(1, 0, 0);
  // The new X is the step's direction (0,0,1), Z is the compass normal (1,0,0), and Y follows as Z
  // x X = (0,-1,0). With the opposite sign for Y the system would be left-handed.
  ASSERT_TRUE(c->StoreUcsAtPoint());
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsX, KyGeVector3d(0, 0, 1)));
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsY, KyGeVector3d(0, -1, 0)));
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsZ, KyGeVector3d(1, 0, 0)));
  EXPECT_TRUE(
      Near(TestFields(c).m_state.m_ucsX.crossProduct(TestFields(c).m_state.m_ucsY), TestFields(c).m_state.m_ucsZ));
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentSegment, -1);
  KyRoutePoint stored;
  ASSERT_TRUE(TestFields(c).m_routeManager.GetPoint(1, stored));
  EXPECT_TRUE(Near(stored.m_yAxis, KyGeVector3d(0, -1, 0)));
}

TEST_F(RoutingStepsTest, TheCompassFollowsTheBasePlaneAndConstraint) {
  // The base plane alone gives the normal: 1 is Z, 2 is Y and 3 is X. The constraint gives the
  // reference axis: 1, 2 and 3 are X, Y and Z. In these cases the reference lies in the chosen
  // plane.
  const struct {
    int plane, axis;
    KyGeVector3d reference, normal;
  } cases[] = {
      {2, 1, {1, 0, 0}, {0, 1, 0}}, {2, 3, {0, 0, 1}, {0, 1, 0}}, {1, 2, {0, 1, 0}, {0, 0, 1}},
      {1, 1, {1, 0, 0}, {0, 0, 1}}, {3, 3, {0, 0, 1}, {1, 0, 0}}, {3, 2, {0, 1, 0}, {1, 0, 0}},
  };
  // An origin away from zero, so that a compass left at its default place would be noticed.
  TestFields(c).m_state.m_ucsOrigin = KyGePoint3d(5, 6, 7);
  for (const auto& k : cases) {
    TestFields(c).m_state.m_nBasePlane = k.plane;
    TestFields(c).m_state.m_nAxisChoice = k.axis;
    EXPECT_EQ(c->SwitchCoordinateMode(false, false), S_OK);
    EXPECT_TRUE(Near(TestFields(c).m_state.m_compass.m_xAxis, k.reference)) << k.plane << "/" << k.axis;
    EXPECT_TRUE(Near(TestFields(c).m_state.m_compass.m_normal, k.normal)) << k.plane << "/" << k.axis;
    EXPECT_TRUE(Near(TestFields(c).m_state.m_compass.m_origin, KyGePoint3d(5, 6, 7)));
  }
}

TEST_F(RoutingStepsTest, APickedSquareLatchesItsButtonAndSetsTheBasePlane) {
  EXPECT_FALSE(c->ApplyPickedUcsMarker()) << "nothing picked";
  // The glyph has to be drawn before anything can be picked, because the pick is recognised by the
  // work ids of its preview items.
  ASSERT_EQ(c->DrawUcsGlyph(false), S_OK);
  // Another square's button is latched beforehand, so the test can see it released when the XZ
  // square takes over.
  RouteWizardRecording().buttons[1061] = true;
  TestFields(c).m_idPicked = TestFields(c).m_previewItems[RPI_UCS_SQUARE_XZ]->getWorkId();
  // Emptied so that the SetBasePlane call found below must come from this pick.
  RouteWizardRecording().calls.clear();
  ASSERT_TRUE(c->ApplyPickedUcsMarker());
  EXPECT_TRUE(RouteWizardRecording().buttons[1062]);
  EXPECT_FALSE(RouteWizardRecording().buttons[1061]);
  EXPECT_FALSE(RouteWizardRecording().buttons[1063]);
  EXPECT_EQ(LastLogged("SetBasePlane"), "SetBasePlaneXZ");
  // Latched already: nothing changes.
  RouteWizardRecording().calls.clear();
  // The same square is still picked and its button is already down. The call succeeds but must not
  // set the base plane a second time.
  ASSERT_TRUE(c->ApplyPickedUcsMarker());
  EXPECT_EQ(LastLogged("SetBasePlane"), "");
  // An arrow goes the same way as a square, but it latches the button of its axis and sets the
  // axis direction, not the base plane.
  TestFields(c).m_idPicked = TestFields(c).m_previewItems[RPI_UCS_ARROW_Y]->getWorkId();
  ASSERT_TRUE(c->ApplyPickedUcsMarker());
  EXPECT_TRUE(RouteWizardRecording().buttons[1065]);
  EXPECT_EQ(LastLogged("SetAxisDirection"), "SetAxisDirectionY");
}

} // namespace routingsteps
