// The routing command's shape edits, each one undo step: bend and unbend, combine, split (with
// the branch compass), erase and lock, and routes from a 3D sketch. Values worked out by hand.
//
// Unless a case says otherwise: bend radius 20, minimal straight length 10, the wizard's
// recording double shown. L: points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0), lines 2 and 4;
// LBL: points 0, 1 (900,0,0), 3 (1000,100,0), 5 (1000,1000,0), line 2, arc 4, line 6.

#include "RouteCommandsTestUtil.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KyTypHost.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace routeedits {

using namespace routecmdtest;

constexpr double kPi = std::numbers::pi;

struct Line {
  int start, end;
  KyGePoint3d a, b;
};

class RouteEditsTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    RouteWizardRecording().Reset();
    InstallRouteWizardRecorder(true);
    c = std::make_unique<kyrCmdPiping>();
    ASSERT_TRUE(TestFields(c).m_pWizard);
    TestFields(c).m_pWizard->CreateWizard(nullptr, 0);
    ASSERT_EQ(c->InitGraphics(), S_OK);
    PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
    settings.m_dMinStraight = 10.0;
    settings.m_dMinBendRadius = 20.0;
    TestFields(c).m_dBendRadius = 20.0;
    TestFields(c).m_state.m_nMode = 6;
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    c.reset();
    InstallRouteWizardRecorder(false);
    CommandsHost::TearDown();
  }
  KyRouteManager& M() { return TestFields(c).m_routeManager; }

  // A corner at (100,0,0): points 0 (100-a,0,0), 1 (100,0,0), 3 (100,b,0), lines 2 and 4.
  void Corner(double a, double b) {
    AddPointAt(M(), P(100 - a, 0));
    AddPointAt(M(), P(100, 0));
    AddLine(M(), 0, 1);
    AddPointAt(M(), P(100, b));
    AddLine(M(), 1, 3);
  }
  // Points 0, 1, 3 along X at the three positions, lines 2 (0->1) and 4 (1->3).
  void Chain(double x0, double x1, double x3) {
    AddPointAt(M(), P(x0, 0));
    AddPointAt(M(), P(x1, 0));
    AddLine(M(), 0, 1);
    AddPointAt(M(), P(x3, 0));
    AddLine(M(), 1, 3);
  }
  bool LineOf(int id, Line& line) {
    KyRouteSegment s;
    if (!M().GetSegment(id, s) || !s.m_geometry.getLine(line.a, line.b))
      return false;
    line.start = s.m_nStart;
    line.end = s.m_nEnd;
    return true;
  }
  std::vector<int> PointIds() {
    KyRoutePointArray points;
    M().GetAllPoints(points);
    std::vector<int> ids;
    for (int i = 0; i < points.GetSize(); ++i)
      ids.push_back(points[i].m_nId);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  std::vector<int> SegmentIds() {
    KyRouteSegmentArray segments;
    M().GetAllSegments(segments);
    std::vector<int> ids;
    for (int i = 0; i < segments.GetSize(); ++i)
      ids.push_back(segments[i].m_nId);
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  double RouteLength() {
    KyRouteSegmentArray segments;
    M().GetAllSegments(segments);
    double total = 0.0;
    for (int i = 0; i < segments.GetSize(); ++i) {
      KyGePoint3d a, b;
      KyGeCircArc3d arc;
      if (segments[i].m_geometry.getLine(a, b))
        total += a.distanceTo(b);
      else if (segments[i].m_geometry.getArc(arc))
        total += arc.radius() * std::fabs(arc.endAng() - arc.startAng());
    }
    return total;
  }
  // Every point and segment as stored, for "the route is unchanged".
  std::string Snapshot() {
    std::string out;
    for (int id : PointIds()) {
      const KyGePoint3d p = WorldPosition(M(), id);
      char text[128];
      std::snprintf(text, sizeof text, "p%d(%.6f,%.6f,%.6f) ", id, p.x, p.y, p.z);
      out += text;
    }
    for (int id : SegmentIds()) {
      KyRouteSegment s;
      M().GetSegment(id, s);
      char text[64];
      std::snprintf(text, sizeof text, "s%d:%d-%d/%d ", id, s.m_nStart, s.m_nEnd, s.m_geometry.getType());
      out += text;
    }
    return out;
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage") {
        std::string t(call.args.at(0).begin(), call.args.at(0).end());
        if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
          t = t.substr(1, t.size() - 2);
        texts.push_back(t);
      }
    kytyp::ClearHostCalls();
    return texts;
  }

  std::unique_ptr<kyrCmdPiping> c;
};

// ---- Bend and unbend ----

TEST_F(RouteEditsTest, BendAtARightAngleCornerLeavesTwoLinesOf80AndAQuarterCircle) {
  Corner(100, 100);
  const std::string before = Snapshot();
  ASSERT_TRUE(c->MakeBending(1));
  EXPECT_EQ(c->GetUndoStepCount(), 1);
  Line first, second;
  ASSERT_TRUE(LineOf(2, first));
  ASSERT_TRUE(LineOf(4, second));
  EXPECT_TRUE(Near(first.a, P(0, 0)) && Near(first.b, P(80, 0)));
  EXPECT_TRUE(Near(second.a, P(100, 20)) && Near(second.b, P(100, 100)));
  // The new point 5 took over line 4; the arc 6 runs from point 1 to it.
  EXPECT_EQ(second.start, 5);
  EXPECT_EQ(PointIds(), (std::vector<int>{0, 1, 3, 5}));
  KyRouteSegment arc;
  ASSERT_TRUE(M().GetSegment(6, arc));
  KyGeCircArc3d shape;
  ASSERT_TRUE(arc.m_geometry.getArc(shape));
  EXPECT_TRUE(Near(shape.center(), P(80, 20)));
  EXPECT_NEAR(shape.radius(), 20.0, 1e-9);
  EXPECT_EQ(arc.m_nStart, 1);
  EXPECT_EQ(arc.m_nEnd, 5);
  EXPECT_TRUE(Near(WorldPosition(M(), 1), P(80, 0)));
  EXPECT_TRUE(Near(WorldPosition(M(), 5), P(100, 20)));
  // 80 + 80 + 20 pi / 2.
  EXPECT_NEAR(RouteLength(), 191.416, 1e-3);
  ASSERT_TRUE(c->Undo());
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(RouteEditsTest, BendsThatDoNotFitAreRefusedWithoutAStep) {
  struct Case {
    const char* name;
    double a, b;   // the legs
    bool straight; // the second leg runs on along X
  } cases[] = {
      {"legs of 25 leave straights of 5", 25, 25, false},
      {"one leg of 25", 100, 25, false},
      {"collinear legs", 100, 100, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    if (k.straight)
      Chain(0, 100, 200);
    else
      Corner(k.a, k.b);
    const std::string before = Snapshot();
    RouteBendRecord record;
    record.m_nPoint = 1;
    record.m_dRadius = 20.0;
    record.m_dMinStraight = 10.0;
    EXPECT_FALSE(c->PrepareBending(record));
    EXPECT_FALSE(c->MakeBending(1));
    EXPECT_EQ(c->GetUndoStepCount(), 0);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(RouteEditsTest, BendRecordPutsTheSmallerFarIdFirst) {
  // Point 1 has outgoing line 4 (far point 3) and incoming line 2 (far point 0): swapped.
  Corner(100, 100);
  RouteBendRecord record;
  record.m_nPoint = 1;
  record.m_dRadius = 20.0;
  record.m_dMinStraight = 10.0;
  ASSERT_TRUE(c->PrepareBending(record));
  EXPECT_EQ(record.m_nSegments[0], 2);
  EXPECT_EQ(record.m_nSegments[1], 4);
  EXPECT_EQ(record.m_nFarPoints[0], 0);
  EXPECT_EQ(record.m_nFarPoints[1], 3);
  EXPECT_TRUE(Near(record.m_tangentPoints[0], P(80, 0)));
  EXPECT_TRUE(Near(record.m_tangentPoints[1], P(100, 20)));
}

TEST_F(RouteEditsTest, RemovingTheArcOfLBLLeavesTwoLinesMeetingAtTheCorner) {
  BuildLBL(M());
  const std::string before = Snapshot();
  RouteBendRemovalRecord record;
  record.m_nArc = 4;
  ASSERT_TRUE(c->PrepareBendRemoval(record));
  EXPECT_TRUE(Near(record.m_corner, P(1000, 0)));
  EXPECT_EQ(record.m_nFarPoints[0], 0);
  EXPECT_EQ(record.m_nFarPoints[1], 5);
  ASSERT_TRUE(c->RemoveBending(4));
  EXPECT_EQ(PointIds(), (std::vector<int>{0, 1, 5}));
  EXPECT_EQ(SegmentIds(), (std::vector<int>{2, 6}));
  EXPECT_TRUE(Near(WorldPosition(M(), 1), P(1000, 0)));
  Line l2, l6;
  ASSERT_TRUE(LineOf(2, l2));
  ASSERT_TRUE(LineOf(6, l6));
  EXPECT_TRUE(Near(l2.a, P(0, 0)) && Near(l2.b, P(1000, 0)));
  EXPECT_TRUE(Near(l6.a, P(1000, 0)) && Near(l6.b, P(1000, 1000)));
  EXPECT_EQ(l6.start, 1);
  EXPECT_NEAR(RouteLength(), 2000.0, 1e-9);
  ASSERT_TRUE(c->Undo());
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(RouteEditsTest, BendRemovalRefusals) {
  struct Case {
    const char* name;
    int route; // 0 LBL with the arc marked 2, 1 a half circle between anti-parallel lines, 2 L's line
    int segment;
  } cases[] = {
      {"arc carrying flag 2", 0, 4},
      {"parallel neighbours", 1, 4},
      {"not an arc", 2, 2},
      {"no such segment", 2, 40},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    if (k.route == 0) {
      BuildLBL(M());
      M().FindSegment(4)->m_dwFlags |= KYRROUTE_MARK;
    } else if (k.route == 1) {
      AddPointAt(M(), P(0, 0));
      AddPointAt(M(), P(900, 0));
      AddLine(M(), 0, 1);
      AddPointAt(M(), P(900, 200));
      AddArc(M(), 1,
             KyGeCircArc3d(P(900, 100), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, 1.5 * kPi, 2.5 * kPi), 3);
      AddPointAt(M(), P(0, 200));
      AddLine(M(), 3, 5);
    } else
      BuildL(M());
    const std::string before = Snapshot();
    EXPECT_FALSE(c->RemoveBending(k.segment));
    EXPECT_EQ(c->GetUndoStepCount(), 0);
    EXPECT_EQ(Snapshot(), before);
  }
}

// ---- Combine ----

TEST_F(RouteEditsTest, CombineKeepsThePointAndRemovesTheSecondSegment) {
  struct Case {
    const char* name;
    DWORD flags2, flags4; // segment flags of lines 2 and 4
    std::vector<int> points, segments;
    KyGePoint3d kept; // point 1's place
    int keptLine;
    KyGePoint3d a, b;
  } cases[] = {
      // At point 1 the first segment is the outgoing line 4, the second line 2: 2 goes.
      {"plain chain", 0, 0, {1, 3}, {4}, P(0, 0), 4, P(0, 0), P(1000, 0)},
      {"the second carries flag 2", KYRROUTE_MARK, 0, {0, 1}, {2}, P(1000, 0), 2, P(0, 0), P(1000, 0)},
      {"only the first carries flag 2", 0, KYRROUTE_MARK, {1, 3}, {4}, P(0, 0), 4, P(0, 0), P(1000, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    Chain(0, 400, 1000);
    M().FindSegment(2)->m_dwFlags |= k.flags2;
    M().FindSegment(4)->m_dwFlags |= k.flags4;
    ASSERT_TRUE(c->CombineCollinearSegments(1));
    EXPECT_EQ(c->GetUndoStepCount(), 1);
    EXPECT_EQ(PointIds(), k.points);
    EXPECT_EQ(SegmentIds(), k.segments);
    EXPECT_TRUE(Near(WorldPosition(M(), 1), k.kept));
    Line line;
    ASSERT_TRUE(LineOf(k.keptLine, line));
    EXPECT_TRUE(Near(line.a, k.a) && Near(line.b, k.b));
  }
}

TEST_F(RouteEditsTest, CombineRefusals) {
  struct Case {
    const char* name;
    int route; // 0 L, 1 chain with both lines marked, 2 LBL
    int point;
  } cases[] = {
      {"lines at 90 degrees", 0, 1},
      {"both carry flag 2", 1, 1},
      {"a line and an arc", 2, 1},
      {"a route end", 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    if (k.route == 0)
      BuildL(M());
    else if (k.route == 1) {
      Chain(0, 400, 1000);
      M().FindSegment(2)->m_dwFlags |= KYRROUTE_MARK;
      M().FindSegment(4)->m_dwFlags |= KYRROUTE_MARK;
    } else
      BuildLBL(M());
    const std::string before = Snapshot();
    EXPECT_FALSE(c->CombineCollinearSegments(k.point));
    EXPECT_EQ(c->GetUndoStepCount(), 0);
    EXPECT_EQ(Snapshot(), before);
  }
}

// ---- Split ----

TEST_F(RouteEditsTest, SplitAtThreeHundredMakesPointFiveCurrent) {
  BuildL(M());
  ASSERT_TRUE(c->SplitSegmentAt(2, P(300, 0), false));
  EXPECT_EQ(c->GetUndoStepCount(), 1);
  Line l2, l6;
  ASSERT_TRUE(LineOf(2, l2));
  ASSERT_TRUE(LineOf(6, l6));
  EXPECT_TRUE(Near(l2.a, P(0, 0)) && Near(l2.b, P(300, 0)));
  EXPECT_EQ(l2.start, 0);
  EXPECT_EQ(l2.end, 5);
  EXPECT_TRUE(Near(l6.a, P(300, 0)) && Near(l6.b, P(1000, 0)));
  EXPECT_EQ(l6.start, 5);
  EXPECT_EQ(l6.end, 1);
  EXPECT_NEAR(l2.a.distanceTo(l2.b), 300.0, 1e-9);
  EXPECT_NEAR(l6.a.distanceTo(l6.b), 700.0, 1e-9);
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentPoint, 5);
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsOrigin, P(300, 0)));
  EXPECT_FALSE(TestFields(c).m_state.m_compass.m_bEnabled);
}

TEST_F(RouteEditsTest, SplitAsABranchShowsTheCompassAndUndoKeepsIt) {
  BuildL(M());
  const std::string before = Snapshot();
  ASSERT_TRUE(c->SplitSegmentAt(2, P(300, 0), true));
  const CompassPreview& compass = TestFields(c).m_state.m_compass;
  EXPECT_TRUE(compass.m_bEnabled);
  EXPECT_TRUE(Near(compass.m_origin, P(300, 0)));
  EXPECT_TRUE(Near(compass.m_normal, KyGeVector3d(1, 0, 0)));
  EXPECT_TRUE(Near(compass.m_xAxis, KyGeVector3d(0, 1, 0)));
  ASSERT_TRUE(c->Undo());
  EXPECT_EQ(Snapshot(), before);
  EXPECT_TRUE(TestFields(c).m_state.m_compass.m_bEnabled);
  EXPECT_TRUE(Near(TestFields(c).m_state.m_compass.m_origin, P(300, 0)));
}

TEST_F(RouteEditsTest, SplitsThatWouldLeaveNoSegmentChangeNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    int segment;
    KyGePoint3d at;
  } cases[] = {
      {"on the start", 2, P(0, 0)},
      {"on the end", 2, P(1000, 0)},
      {"not a number", 2, P(nan, 0)},
      {"no such segment", 7, P(300, 0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    BuildL(M());
    const std::string before = Snapshot();
    EXPECT_TRUE(c->SplitSegmentAt(k.segment, k.at, false));
    EXPECT_EQ(c->GetUndoStepCount(), 0);
    EXPECT_EQ(Snapshot(), before);
  }
}

// ---- Erase and lock ----

TEST_F(RouteEditsTest, ErasingEverythingIsRefusedWithItsMessage) {
  BuildL(M());
  const std::string before = Snapshot();
  KyrIntArray points, segments;
  for (int id : {0, 1, 3})
    points.Add(id);
  for (int id : {2, 4})
    segments.Add(id);
  EXPECT_FALSE(c->EraseSubroute(points, segments));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"The whole geometry erasing is disabled"}));
  EXPECT_EQ(c->GetUndoStepCount(), 0);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(RouteEditsTest, ErasingTheCurrentEndMovesOnToTheNeighbour) {
  BuildL(M());
  TestFields(c).m_state.m_nCurrentPoint = 3;
  TestFields(c).m_state.m_nCurrentSegment = 4;
  KyrIntArray points, segments;
  points.Add(3);
  segments.Add(4);
  ASSERT_TRUE(c->EraseSubroute(points, segments));
  EXPECT_EQ(PointIds(), (std::vector<int>{0, 1}));
  EXPECT_EQ(SegmentIds(), (std::vector<int>{2}));
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentPoint, 1);
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentSegment, 2);
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsOrigin, P(1000, 0)));
  KyGePoint3d a, b;
  EXPECT_TRUE(TestFields(c).m_state.m_currentSegment.getLine(a, b));
  EXPECT_EQ(c->GetUndoStepCount(), 1);
}

TEST_F(RouteEditsTest, AListedPointWithAnUnlistedSegmentSurvives) {
  BuildL(M());
  KyrIntArray points, segments;
  points.Add(1);
  points.Add(3);
  segments.Add(4);
  ASSERT_TRUE(c->EraseSubroute(points, segments));
  EXPECT_EQ(PointIds(), (std::vector<int>{0, 1}));
  EXPECT_EQ(SegmentIds(), (std::vector<int>{2}));
}

TEST_F(RouteEditsTest, ErasingTheCurrentPointWithNowhereToGoClearsTheCurrentIds) {
  // A triangle 0-1-3 with a tail 0-6; the tail end 6 is current. Once the tail is erased the
  // route has no end, so no point is found to go on from.
  AddPointAt(M(), P(0, 0));
  AddPointAt(M(), P(100, 0));
  AddLine(M(), 0, 1);
  AddPointAt(M(), P(0, 100));
  AddLine(M(), 1, 3);
  AddLine(M(), 3, 0);
  AddPointAt(M(), P(0, -100));
  EXPECT_EQ(AddLine(M(), 0, 6), 7);
  TestFields(c).m_state.m_nCurrentPoint = 6;
  TestFields(c).m_state.m_nCurrentSegment = 7;
  KyrIntArray points, segments;
  points.Add(6);
  segments.Add(7);
  ASSERT_TRUE(c->EraseSubroute(points, segments));
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentPoint, -1);
  EXPECT_EQ(TestFields(c).m_state.m_nCurrentSegment, -1);
}

TEST_F(RouteEditsTest, LockAndUnlockAreOneStepEach) {
  BuildL(M());
  KyrIntArray points, segments;
  points.Add(1);
  segments.Add(2);
  ASSERT_TRUE(c->LockSubroute(true, points, segments));
  EXPECT_TRUE(M().FindPoint(1)->m_dwFlags & KYRROUTE_LOCKED);
  EXPECT_TRUE(M().FindSegment(2)->m_dwFlags & KYRROUTE_LOCKED);
  EXPECT_FALSE(M().FindSegment(4)->m_dwFlags & KYRROUTE_LOCKED);
  ASSERT_TRUE(c->LockSubroute(false, points, segments));
  EXPECT_FALSE(M().FindPoint(1)->m_dwFlags & KYRROUTE_LOCKED);
  EXPECT_EQ(c->GetUndoStepCount(), 2);
}

TEST_F(RouteEditsTest, EditsDoNothingWhileTheWizardIsHidden) {
  BuildL(M());
  TestFields(c).m_pWizard->DestroyWizard();
  ASSERT_FALSE(TestFields(c).m_pWizard->IsWizardVisible());
  const std::string before = Snapshot();
  KyrIntArray points, segments;
  segments.Add(4);
  EXPECT_FALSE(c->EraseSubroute(points, segments));
  EXPECT_FALSE(c->LockSubroute(true, points, segments));
  EXPECT_FALSE(c->MakeBending(1));
  EXPECT_FALSE(c->CombineCollinearSegments(1));
  EXPECT_FALSE(c->SplitSegmentAt(2, P(300, 0), false));
  EXPECT_FALSE(c->BuildFromSketch());
  EXPECT_EQ(Snapshot(), before);
}

// ---- Routes from a 3D sketch ----

RoutePointEntry SketchPoint(int id, const KyGePoint3d& at) {
  RoutePointEntry entry;
  entry.m_nId = id;
  entry.m_position = at;
  return entry;
}
RouteSegmentEntry SketchLine(int id, int start, int end, const KyGePoint3d& a, const KyGePoint3d& b) {
  RouteSegmentEntry entry;
  entry.m_nId = id;
  entry.m_nStart = start;
  entry.m_nEnd = end;
  entry.m_geometry.setLine(a, b);
  return entry;
}

// Points 10 (0,0,0), 20 (500,0,0), 30 (500,500,0); lines 11 (10-20) and 21 (20-30); times s.
void ThreeSketchPoints(RoutePointEntryArray& points, RouteSegmentEntryArray& segments, double s = 1.0) {
  points.Add(SketchPoint(10, P(0, 0)));
  points.Add(SketchPoint(20, P(500 * s, 0)));
  points.Add(SketchPoint(30, P(500 * s, 500 * s)));
  segments.Add(SketchLine(11, 10, 20, P(0, 0), P(500 * s, 0)));
  segments.Add(SketchLine(21, 20, 30, P(500 * s, 0), P(500 * s, 500 * s)));
}

TEST_F(RouteEditsTest, ASketchIntoLGetsTheManagersNextIds) {
  BuildL(M());
  RoutePointEntryArray points;
  RouteSegmentEntryArray segments;
  ThreeSketchPoints(points, segments);
  KyGeMatrix3d matrix;
  std::map<int, int> ids;
  ASSERT_TRUE(AddSketchToRoute(M(), matrix, points, segments, 1.0, &ids));
  EXPECT_EQ(ids, (std::map<int, int>{{10, 5}, {20, 6}, {30, 7}}));
  EXPECT_EQ(PointIds(), (std::vector<int>{0, 1, 3, 5, 6, 7}));
  EXPECT_EQ(SegmentIds(), (std::vector<int>{2, 4, 8, 9}));
  Line l8, l9;
  ASSERT_TRUE(LineOf(8, l8));
  ASSERT_TRUE(LineOf(9, l9));
  EXPECT_EQ(l8.start, 5);
  EXPECT_EQ(l8.end, 6);
  EXPECT_EQ(l9.start, 6);
  EXPECT_EQ(l9.end, 7);
  EXPECT_TRUE(Near(l9.b, P(500, 500)));
  KyRoutePoint p6;
  ASSERT_TRUE(M().GetPoint(6, p6));
  EXPECT_EQ(p6.m_outgoing.GetSize(), 1);
  EXPECT_EQ(p6.m_incoming.GetSize(), 1);
}

TEST_F(RouteEditsTest, SketchScaleAndAxes) {
  // Sketch in tenths of the route's units, turned a quarter about Z.
  RoutePointEntryArray points;
  RouteSegmentEntryArray segments;
  ThreeSketchPoints(points, segments, 0.1);
  KyGeMatrix3d matrix;
  matrix.setToRotation(kPi / 2, KyGeVector3d(0, 0, 1));
  ASSERT_TRUE(AddSketchToRoute(M(), matrix, points, segments, 0.1));
  EXPECT_TRUE(Near(WorldPosition(M(), 2), P(500, 500), 1e-9));
  KyRoutePoint p;
  ASSERT_TRUE(M().GetPoint(0, p));
  EXPECT_TRUE(Near(p.m_xAxis, KyGeVector3d(0, 1, 0)));
  EXPECT_TRUE(Near(p.m_yAxis, KyGeVector3d(-1, 0, 0)));
  EXPECT_TRUE(Near(p.m_zAxis, KyGeVector3d(0, 0, 1)));
}

TEST_F(RouteEditsTest, BadSketchesAddNothing) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::function<void(RoutePointEntryArray&, RouteSegmentEntryArray&, KyGeMatrix3d&)> spoil;
  } cases[] = {
      {"a line ending on 99", [](auto&, auto& s, auto&) { s.GetData()[1].m_nEnd = 99; }},
      {"two points 20", [](auto& p, auto&, auto&) { p.GetData()[2].m_nId = 20; }},
      {"two segments 11", [](auto&, auto& s, auto&) { s.GetData()[1].m_nId = 11; }},
      {"an endless position", [inf](auto& p, auto&, auto&) { p.GetData()[2].m_position.x = inf; }},
      {"a line off its points", [](auto&, auto& s, auto&) { s.GetData()[0].m_geometry.setLine(P(0, 0), P(400, 0)); }},
      {"a segment that is a point", [](auto&, auto& s, auto&) { s.GetData()[0].m_geometry.setPoint(P(0, 0)); }},
      {"a line from a point to itself", [](auto&, auto& s, auto&) { s.GetData()[0].m_nEnd = 10; }},
      {"an arc not ending on its points",
       [](auto&, auto& s, auto&) {
         s.GetData()[0].m_geometry.setArc(
             KyGeCircArc3d(P(250, 0), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 250.0, 0.0, kPi / 2));
       }},
      {"axes without a plane", [](auto&, auto&, auto& m) { m(0, 0) = m(1, 0) = m(2, 0) = 0.0; }},
      // The route's store refuses the last point: before, the points before it stayed added.
      {"a point and its line beyond the drawing's reach",
       [](auto& p, auto& s, auto&) {
         p.GetData()[2].m_position = P(500, 2e11);
         s.GetData()[1].m_geometry.setLine(P(500, 0), P(500, 2e11));
       }},
      // The import's own checks hold what the route's store refuses, before anything is added:
      // without them, the store refuses the point or the arc after the points before it went in.
      {"a point on no segment beyond the drawing's reach",
       [](auto& p, auto&, auto&) { p.Add(SketchPoint(40, P(0, 0, 2e11))); }},
      // The line 21 from (500, 0) to (500, 500) laid as an arc between them about (500 - 1.5e11, 250).
      {"an arc about a centre beyond the drawing's reach",
       [](auto&, auto& s, auto&) {
         const double r = std::hypot(250.0, 1.5e11), half = std::asin(250 / r);
         s.GetData()[1].m_geometry.setArc(
             KyGeCircArc3d(P(500 - 1.5e11, 250), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), r, -half, half));
       }},
      {"a line of no length",
       [](auto& p, auto& s, auto&) {
         p.GetData()[2].m_position = P(500, 5e-5);
         s.GetData()[1].m_geometry.setLine(P(500, 0), P(500, 5e-5));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    BuildL(M());
    const std::string before = Snapshot();
    const int counter = M().GetIdCounter();
    RoutePointEntryArray points;
    RouteSegmentEntryArray segments;
    ThreeSketchPoints(points, segments);
    KyGeMatrix3d matrix;
    k.spoil(points, segments, matrix);
    EXPECT_FALSE(AddSketchToRoute(M(), matrix, points, segments, 1.0));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(M().GetIdCounter(), counter);
  }
}

TEST_F(RouteEditsTest, ASketchArcEndingOnItsPointsIsTaken) {
  RoutePointEntryArray points;
  RouteSegmentEntryArray segments;
  points.Add(SketchPoint(1, P(100, 0)));
  points.Add(SketchPoint(2, P(0, 100)));
  RouteSegmentEntry arc;
  arc.m_nId = 3;
  arc.m_nStart = 1;
  arc.m_nEnd = 2;
  arc.m_geometry.setArc(KyGeCircArc3d(P(0, 0), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, 0.0, kPi / 2));
  segments.Add(arc);
  ASSERT_TRUE(AddSketchToRoute(M(), KyGeMatrix3d(), points, segments, 1.0));
  KyRouteSegment stored;
  ASSERT_TRUE(M().GetSegment(2, stored));
  EXPECT_EQ(stored.m_geometry.getType(), KYRGEOM_ARC);
  EXPECT_NEAR(RouteLength(), 50.0 * kPi, 1e-9);
}

// The sketch read is the object the input monitor picked last, not what the command itself
// noted of another pick; without a monitor or a picked object nothing is read.
TEST_F(RouteEditsTest, TheSketchIsTheObjectTheInputMonitorPickedLast) {
  kytyp::Set3dSiteAvailable(true);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(gp3dSite->getActiveAssembly(&unknown), S_OK);
  TestFields(c).m_p3dAssembly = unknown;
  unknown->Release();
  const kyrWorkID sketch(GUID{0x5C000000, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}});
  ASSERT_TRUE(kytyp::AddAssemblySketch(sketch));
  const double scale = RouteSketchScale();
  ASSERT_TRUE(kytyp::SetSketchGeometry(sketch, KyGePoint3d(1, 0, 0), KyGePoint3d(0, 1, 0),
                                       {{10, P(0, 0)}, {20, P(500 * scale, 0)}, {30, P(500 * scale, 500 * scale)}},
                                       {{11, 10, 20, std::nullopt}, {21, 20, 30, std::nullopt}}));
  BuildL(M());
  const std::string before = Snapshot();
  // No monitor: nothing to read.
  TestFields(c).m_idPicked = sketch;
  EXPECT_TRUE(c->BuildFromSketch());
  EXPECT_EQ(Snapshot(), before);
  // The monitor's last pick names the sketch.
  kytyp::PushPick(
      *kytyp::ParsePickAnswer(kytyp::PickAnswer::Object, u"o={5C000000-0000-0000-0000-000000000001} p=0,0,0"));
  ASSERT_EQ(gpKyContext->createInput(&unknown), S_OK);
  TestFields(c).m_pMonitor = unknown;
  unknown->Release();
  PickResult pick;
  ASSERT_EQ(TestFields(c).m_pMonitor->getInput(u"Select", 0, &pick, 0, nullptr), S_OK);
  TestFields(c).m_idPicked = kyrWorkID();
  kytyp::ClearHostCalls();
  EXPECT_TRUE(c->BuildFromSketch());
  EXPECT_EQ(c->GetUndoStepCount(), 1);
  EXPECT_EQ(PointIds(), (std::vector<int>{0, 1, 3, 5, 6, 7}));
  EXPECT_EQ(SegmentIds(), (std::vector<int>{2, 4, 8, 9}));
  EXPECT_TRUE(Near(WorldPosition(M(), 7), P(500, 500), 1e-9));
  bool read = false;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    read = read || kytyp::FormatHostCall(call).find("readSketchGeometry({5C000000") != std::string::npos;
  EXPECT_TRUE(read);
  // A later pick of empty space leaves nothing to read: no step.
  kytyp::PushPick(*kytyp::ParsePickAnswer(kytyp::PickAnswer::Point, u"p=0,0,0"));
  ASSERT_EQ(TestFields(c).m_pMonitor->getInput(u"Select", 0, &pick, 0, nullptr), S_OK);
  const std::string after = Snapshot();
  EXPECT_TRUE(c->BuildFromSketch());
  EXPECT_EQ(c->GetUndoStepCount(), 1);
  EXPECT_EQ(Snapshot(), after);
}

TEST_F(RouteEditsTest, AnUnreadableSketchIsTracedAndChangesNothing) {
  BuildL(M());
  const std::string before = Snapshot();
  kytyp::SetAssemblyAnswer("readSketchGeometry", std::nullopt, E_FAIL);
  monitor::Take();
  EXPECT_TRUE(c->BuildFromSketch());
  EXPECT_EQ(c->GetUndoStepCount(), 0);
  EXPECT_EQ(Snapshot(), before);
  bool traced = false;
  for (const std::string& t : MonitorTraces())
    traced = traced || t.find("ERRRET") != std::string::npos;
  EXPECT_TRUE(traced);
}

} // namespace routeedits
