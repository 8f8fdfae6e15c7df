// Values typed into the dimension popup while routing, with the wizard's popup: the
// live preview of a new length or angle (the route and both undo histories untouched), the
// value applied as one undo step, refusals that leave the route and show the popup again, the
// split position of modes 13 and 22 from either end, the length along the moved point's axis
// in mode 8, the plane offset of mode 10, and the switch of a dimension to its other side.
//
// Unless a case says otherwise: L (points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0), lines 2
// and 4), current point 3, minimal bend radius 50, minimal straight 40, the wizard on page 2.

#include "RouteCommandsTestUtil.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace popupvalues {

using namespace routecmdtest;

std::string Narrow(const KyrStringW& text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += static_cast<char>(*p);
  return out;
}

// Whether the preview item's array is shown (its items carry the visibility).
bool Visible(const kyrGeomEntArray* items) { return items && items->GetSize() > 0 && (*items)[0].isVisible(); }

bool Near(const KyGePoint3d& a, const KyGePoint3d& b, double tol = 1e-6) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

class PopupValuesTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    c = std::make_unique<kyrCmdPiping>();
    TestFields(c).m_pWizard = MakeRouteWizardDialog(*c);
    w = &static_cast<RouteWizardDialog*>(TestFields(c).m_pWizard.get())->Popup();
    ASSERT_EQ(c->InitGraphics(), S_OK);
    ASSERT_EQ(c->StartInputMonitor(), S_OK);
    PipelineSettings& settings = M().GetPipelineSettings();
    settings.m_dMinStraight = 40.0;
    settings.m_dMinBendRadius = 50.0;
    RoutingState& s = TestFields(c).m_state;
    s.m_ucsX = KyGeVector3d(1, 0, 0);
    s.m_ucsY = KyGeVector3d(0, 1, 0);
    s.m_ucsZ = KyGeVector3d(0, 0, 1);
    M().GetHeader().m_nState = 2;
    ASSERT_TRUE(TestFields(c).m_pWizard->CreateWizard(nullptr, 2));
    ASSERT_TRUE(TestFields(c).m_pWizard->CreatePopup(nullptr));
  }
  void TearDown() override {
    while (kywin::TakeAnswer(kywin::AnswerKind::Pick))
      ;
    c.reset();
    kywin::TakeLeftoverUi();
    CommandsHost::TearDown();
  }
  KyRouteManager& M() { return TestFields(c).m_routeManager; }
  // L with its current point 3 on line 4.
  void L() {
    BuildL(M());
    ASSERT_TRUE(M().ShowAll(true));
    TestFields(c).m_state.m_ucsOrigin = KyGePoint3d(1000, 1000, 0);
    TestFields(c).m_state.m_nCurrentPoint = 3;
    TestFields(c).m_state.m_nCurrentSegment = 4;
    KyRouteSegment line;
    ASSERT_TRUE(M().GetSegment(4, line));
    TestFields(c).m_state.m_currentSegment = line.m_geometry;
    kytyp::ClearHostCalls();
  }
  // Mode 28 with line 2's length dimension picked (subroute mode 5) and the popup shown.
  void PickLengthOfLine2() {
    TestFields(c).m_state.m_nMode = 28;
    ASSERT_TRUE(M().HighlightSegment(2, true));
    ASSERT_EQ(M().GetSubrouteMode(), 5);
    TestFields(c).m_state.m_nPreviousPickedSegment = 2;
    ASSERT_TRUE(w->ShowForDimension(true));
    kytyp::ClearHostCalls();
  }
  KyGePoint3d At(int id) {
    KyRoutePoint point;
    KyGePoint3d at(-1e300, -1e300, -1e300);
    if (M().GetPoint(id, point))
      point.m_geometry.getPoint(at);
    return at;
  }
  // The route and both undo histories as they stand.
  struct Picture {
    std::vector<std::vector<BYTE>> chunks;
    int commandSteps, commandPosition, managerSteps, managerPosition;
    bool operator==(const Picture&) const = default;
  };
  Picture Take() {
    return {ChunksOf(M()), TestFields(c).m_undoStack.GetSize(), TestFields(c).m_nUndoPosition, M().GetUndoStepCount(),
            M().GetUndoPosition()};
  }
  std::vector<KyGePoint3d> PreviewPoints() {
    std::vector<KyGePoint3d> out;
    const kyrGeomEntArray* items = c->PreviewArray(RPI_MANAGER_POINTS, false);
    for (int i = 0; items && i < items->GetSize(); ++i) {
      KyGePoint3d at;
      EXPECT_TRUE((*items)[i].getPoint(at));
      out.push_back(at);
    }
    return out;
  }
  std::vector<std::pair<KyGePoint3d, KyGePoint3d>> PreviewLines() {
    std::vector<std::pair<KyGePoint3d, KyGePoint3d>> out;
    const kyrGeomEntArray* items = c->PreviewArray(RPI_MANAGER_LINES, false);
    for (int i = 0; items && i < items->GetSize(); ++i) {
      KyGePoint3d a, b;
      EXPECT_TRUE((*items)[i].getLine(a, b));
      out.emplace_back(a, b);
    }
    return out;
  }
  bool HasPoint(const std::vector<KyGePoint3d>& points, const KyGePoint3d& p) {
    for (const KyGePoint3d& q : points)
      if (Near(p, q))
        return true;
    return false;
  }
  bool HasLine(const KyGePoint3d& a, const KyGePoint3d& b) {
    for (const auto& line : PreviewLines())
      if (Near(line.first, a) && Near(line.second, b))
        return true;
    return false;
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call == "IKyContext::showMessage") {
        std::string text(call.args.at(0).begin(), call.args.at(0).end());
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
          text = text.substr(1, text.size() - 2);
        texts.push_back(text);
      }
    return texts;
  }
  static int PicksEnded() {
    int ended = 0;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      ended += call.call == "IEntityMonitor::cancelPick" ? 1 : 0;
    return ended;
  }
  std::string DimensionText(int index) {
    KyrStringW text;
    const kyrGeomEntArray* dimensions = c->PreviewArray(RPI_MEASURE_DIMENSIONS, false);
    if (dimensions && index < dimensions->GetSize())
      (*dimensions)[index].getDimText(text);
    return Narrow(text);
  }

  std::unique_ptr<kyrCmdPiping> c;
  DimensionValuePopup* w = nullptr;
};

// ---- Mode 28: a new length ----

// Line 2 lengthened to 1200 in subroute mode 5: everything beyond moves by (200,0,0), so
// point 1 goes to (1200,0,0) and point 3 to (1200,1000,0).
TEST_F(PopupValuesTest, ANewLengthIsPreviewedWithoutATraceAndAppliedAsOneStep) {
  L();
  PickLengthOfLine2();
  const Picture before = Take();
  ASSERT_TRUE(c->PreviewDimensionValue(1200.0));
  EXPECT_TRUE(Take() == before) << "the route and both histories as they were";
  EXPECT_FALSE(M().IsStepOpen());
  const std::vector<KyGePoint3d> points = PreviewPoints();
  EXPECT_TRUE(HasPoint(points, KyGePoint3d(1200, 0, 0)));
  EXPECT_TRUE(HasPoint(points, KyGePoint3d(1200, 1000, 0)));
  EXPECT_FALSE(HasPoint(points, KyGePoint3d(1000, 0, 0)));
  EXPECT_TRUE(HasLine(KyGePoint3d(0, 0, 0), KyGePoint3d(1200, 0, 0)));
  EXPECT_TRUE(HasLine(KyGePoint3d(1200, 0, 0), KyGePoint3d(1200, 1000, 0)));
  EXPECT_TRUE(Visible(c->PreviewArray(RPI_MANAGER_POINTS, false))) << "the preview is shown";
  EXPECT_TRUE(Shown().empty()) << "a preview shows no message";

  ASSERT_TRUE(c->ApplyPopupValue(1200.0));
  EXPECT_EQ(TestFields(c).m_undoStack.GetSize(), 1);
  EXPECT_EQ(TestFields(c).m_nUndoPosition, 1);
  EXPECT_EQ(M().GetUndoStepCount(), 1);
  EXPECT_TRUE(Near(At(0), KyGePoint3d(0, 0, 0)));
  EXPECT_TRUE(Near(At(1), KyGePoint3d(1200, 0, 0)));
  EXPECT_TRUE(Near(At(3), KyGePoint3d(1200, 1000, 0)));
  EXPECT_TRUE(Near(TestFields(c).m_state.m_ucsOrigin, KyGePoint3d(1200, 1000, 0))) << "the moved current point";
  EXPECT_FALSE(Visible(c->PreviewArray(RPI_MANAGER_POINTS, false)));
  EXPECT_EQ(TestFields(c).m_dPopupValue, 1e308);
  EXPECT_EQ(TestFields(c).m_bPopupValueActive, 0);

  // A preview on a route with a history leaves that history too.
  const Picture applied = Take();
  ASSERT_TRUE(c->PreviewDimensionValue(900.0));
  EXPECT_TRUE(Take() == applied);

  ASSERT_TRUE(c->Undo());
  EXPECT_TRUE(Near(At(1), KyGePoint3d(1000, 0, 0)));
  EXPECT_TRUE(Near(At(3), KyGePoint3d(1000, 1000, 0)));
}

TEST_F(PopupValuesTest, RefusedValuesLeaveTheRouteAndShowThePopupAgain) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    double value;
    const char* message; // the first message shown on apply, none for null
  } cases[] = {
      {"below the minimal straight length", 39.0, "The length of segment must be not less than 40.0000 ."},
      {"not a number", nan, nullptr},
      {"infinite", std::numeric_limits<double>::infinity(), nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    L();
    PickLengthOfLine2();
    const Picture before = Take();
    EXPECT_FALSE(c->PreviewDimensionValue(k.value));
    EXPECT_TRUE(Take() == before);
    EXPECT_TRUE(Shown().empty()) << "a preview refuses quietly";
    EXPECT_FALSE(c->ApplyPopupValue(k.value));
    EXPECT_TRUE(Take() == before) << "nothing changed, nothing on the stack";
    const std::vector<std::string> shown = Shown();
    if (k.message) {
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown[0], k.message);
    }
    EXPECT_TRUE(w->IsVisible()) << "shown again for the correction";
    EXPECT_EQ(TestFields(c).m_bPopupValueActive, 0);
  }
  // A value equal to the minimum is taken.
  TearDown();
  SetUp();
  L();
  PickLengthOfLine2();
  EXPECT_TRUE(c->ApplyPopupValue(40.0));
  EXPECT_TRUE(Near(At(1), KyGePoint3d(40, 0, 0)));
}

// The angle {2,4,1} of L in subroute mode 10 set to 180: the branch turns by -90 degrees
// about point 1, point 0 to (1000,-1000,0), and the dimension is gone.
TEST_F(PopupValuesTest, AHalfTurnClearsTheSelectionAndHidesThePopup) {
  L();
  TestFields(c).m_state.m_nMode = 28;
  TestFields(c).m_state.m_bShowAllDimensions = 1;
  ASSERT_TRUE(M().ShowDimensions(true, false));
  const DimensionKey key{2, 4, 1};
  ASSERT_TRUE(M().SetDimensionEditMode(10, key));
  TestFields(c).m_state.m_previousDimension = key;
  ASSERT_TRUE(w->ShowForDimension(true));
  ASSERT_TRUE(c->ApplyPopupValue(180.0));
  EXPECT_TRUE(Near(At(0), KyGePoint3d(1000, -1000, 0)));
  EXPECT_EQ(M().FindDimension(key), nullptr);
  EXPECT_EQ(TestFields(c).m_state.m_previousDimension.m_nFirst, -1);
  EXPECT_FALSE(w->IsVisible());
  EXPECT_EQ(TestFields(c).m_undoStack.GetSize(), 1);
}

// The angle {2,4,1} of L in subroute mode 6 set to 60: the corner slides down line 4's line
// until the angle between the lines is 60 degrees, point 1 at (1000,-1000/sqrt(3),0). Whole
// half turns more give the same; a huge angle ends (it once turned half a turn at a time, and
// beyond 2^53 turns a subtraction changed nothing).
TEST_F(PopupValuesTest, AnAngleIsTakenModuloHalfTurnsAndAHugeOneEnds) {
  const struct {
    const char* name;
    double degrees;
    bool applies;
  } cases[] = {{"60", 60.0, true}, {"60 and 1000 half turns", 60.0 + 180.0 * 1000, true}, {"1e20", 1e20, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    L();
    TestFields(c).m_state.m_nMode = 28;
    TestFields(c).m_state.m_bShowAllDimensions = 1;
    ASSERT_TRUE(M().ShowDimensions(true, false));
    const DimensionKey key{2, 4, 1};
    ASSERT_EQ(M().FindDimension(key)->m_nFlags & 0xFF00, 0x100) << "mode 6";
    ASSERT_TRUE(M().SetDimensionEditMode(6, key));
    TestFields(c).m_state.m_previousDimension = key;
    const Picture before = Take();
    const bool applied = c->ApplyPopupValue(k.degrees);
    if (k.applies) {
      ASSERT_TRUE(applied);
      EXPECT_TRUE(Near(At(1), KyGePoint3d(1000, -1000.0 / std::sqrt(3.0), 0), 1e-6));
      EXPECT_TRUE(Near(At(0), KyGePoint3d(0, 0, 0)));
    } else if (!applied) {
      EXPECT_TRUE(Take() == before);
    } else {
      const KyGePoint3d at = At(1);
      EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z));
    }
  }
}

TEST_F(PopupValuesTest, WithNothingSelectedOrTheWizardHiddenNothingIsTried) {
  L();
  TestFields(c).m_state.m_nMode = 28;
  const Picture before = Take();
  EXPECT_FALSE(c->PreviewDimensionValue(1200.0)) << "no segment, no dimension";
  EXPECT_FALSE(c->ApplyPopupValue(1200.0));
  EXPECT_TRUE(Take() == before);
  PickLengthOfLine2();
  const Picture picked = Take(); // the highlight is the pick's
  TestFields(c).m_state.m_nMode = 6;
  EXPECT_FALSE(c->PreviewDimensionValue(1200.0)) << "mode 28 only";
  TestFields(c).m_state.m_nMode = 28;
  ShowWindow(TestFields(c).m_pWizard->GetWizardWindow(), SW_HIDE);
  EXPECT_FALSE(c->PreviewDimensionValue(1200.0));
  EXPECT_FALSE(c->ApplyPopupValue(1200.0));
  EXPECT_TRUE(Take() == picked);
}

// ---- Modes 13 and 22: the split position ----

// A 100-long line 2 from (0,0,0) to (100,0,0), minimal straight length 20.
TEST_F(PopupValuesTest, TheSplitPositionIsMeasuredFromTheSwitchsEnd) {
  const struct {
    int mode;
    BYTE fromStart;
    double value;
    double x; // where the split is, from the segment's start
  } cases[] = {{22, 0, 25.0, 75.0}, {22, 1, 25.0, 25.0}, {13, 0, 30.0, 70.0}, {13, 1, 30.0, 30.0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.mode) + (k.fromStart ? " from the start" : " from the end"));
    TearDown();
    SetUp();
    M().GetPipelineSettings().m_dMinStraight = 20.0;
    routetest::AddPointAt(M(), KyGePoint3d(0, 0, 0));
    routetest::AddPointAt(M(), KyGePoint3d(100, 0, 0));
    routetest::AddLine(M(), 0, 1);
    ASSERT_TRUE(M().ShowAll(true));
    TestFields(c).m_state.m_nMode = k.mode;
    TestFields(c).m_state.m_bBranchFromStart = k.fromStart;
    TestFields(c).m_state.m_nPickedSegment = 2;
    KyRouteSegment line;
    ASSERT_TRUE(M().GetSegment(2, line));
    TestFields(c).m_state.m_branchSegment = line.m_geometry;
    kytyp::ClearHostCalls();
    ASSERT_TRUE(c->ApplyPopupValue(k.value));
    EXPECT_TRUE(Near(TestFields(c).m_state.m_branchPoint, KyGePoint3d(k.x, 0, 0)));
    EXPECT_EQ(DimensionText(0), std::to_string(static_cast<int>(k.x)) + ".0") << "from the start";
    EXPECT_EQ(DimensionText(1), std::to_string(static_cast<int>(100 - k.x)) + ".0") << "from the end";
    EXPECT_EQ(TestFields(c).m_bValueTyped, 1);
    EXPECT_EQ(PicksEnded(), 1);
    EXPECT_EQ(M().GetPointCount(), 2) << "the loop splits when the pick has ended";
  }
}

TEST_F(PopupValuesTest, TheLoopSplitsWhereTheTypedValueSays) {
  // The cursor over line 2 of L, then 250 typed and applied while the pick waits: side clear,
  // so the split is 250 from the end, at (750,0,0).
  L();
  c->SetRoutingMode(22);
  TestFields(c).m_state.m_bBranchFromStart = 0;
  KyRouteSegment line;
  ASSERT_TRUE(M().GetSegment(2, line));
  kytyp::PickAnswer move;
  move.kind = kytyp::PickAnswer::Move;
  move.object = line.m_idGraphics;
  move.point = KyGePoint3d(500, 0, 0);
  kytyp::PushPick(move);
  for (const char* action : {"set 1122/1267 250", "click 1122/tb:1656"}) {
    const kywin::UiParse p = kywin::ParseUi(action);
    ASSERT_TRUE(p.action.has_value()) << action;
    kywin::QueueUi(*p.action);
  }
  c->RunLoopStep();
  EXPECT_EQ(M().GetPointCount(), 4);
  bool found = false;
  for (int id2 = 0; id2 < M().GetIdCounter(); ++id2)
    if (M().FindPoint(id2) && Near(At(id2), KyGePoint3d(750, 0, 0)))
      found = true;
  EXPECT_TRUE(found) << "a point at (750,0,0)";
  EXPECT_EQ(TestFields(c).m_bValueTyped, 0) << "taken by the pick";
}

// ---- Mode 8: the length along the axis ----

TEST_F(PopupValuesTest, ModeEightMeasuresAlongTheAxisAndZeroJoinsTheSnappedPoint) {
  // Point 5 at (0,1000,0), snapped; the moved-point sphere on it; value 0 ends line 4's run on
  // point 5 without a new point, back in mode 6 with the pick ended.
  L();
  const int target = routetest::AddPointAt(M(), KyGePoint3d(0, 1000, 0));
  c->SetRoutingMode(8);
  TestFields(c).m_state.m_nBasePlane = 0;
  TestFields(c).m_state.m_nAxisChoice = 0;
  TestFields(c).m_state.m_bBendingOn = 0;
  c->UpdateStepDialog();
  kyrGeomEntArray* sphere = c->PreviewArray(RPI_MOVED_SPHERE);
  ASSERT_NE(sphere, nullptr);
  sphere->init(1, KYRGEOM_SPHERE);
  (*sphere)[0].setSphere(KyGePoint3d(0, 1000, 0), 10.0);
  TestFields(c).m_state.m_nSnappedPoint = target;
  kytyp::ClearHostCalls();
  ASSERT_TRUE(c->ApplyPopupValue(0.0));
  EXPECT_EQ(M().GetPointCount(), 4) << "no new point";
  KyRouteSegment joined;
  ASSERT_TRUE(M().GetSegment(TestFields(c).m_state.m_nCurrentSegment, joined));
  EXPECT_EQ(joined.m_nStart, 3);
  EXPECT_EQ(joined.m_nEnd, target);
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 6);
  EXPECT_EQ(TestFields(c).m_state.m_nSnappedPoint, -1);
  EXPECT_EQ(TestFields(c).m_bInterrupt, 1);
  EXPECT_EQ(PicksEnded(), 1);
  EXPECT_EQ(TestFields(c).m_undoStack.GetSize(), 1);

  // Without a snapped point: 200 along +Y from the sphere at (1500,1000,0) is a new point
  // (1500,1200,0), and the mode stays.
  TearDown();
  SetUp();
  L();
  c->SetRoutingMode(8);
  TestFields(c).m_state.m_nBasePlane = 0;
  TestFields(c).m_state.m_nAxisChoice = 0;
  c->UpdateStepDialog();
  sphere = c->PreviewArray(RPI_MOVED_SPHERE);
  sphere->init(1, KYRGEOM_SPHERE);
  (*sphere)[0].setSphere(KyGePoint3d(1500, 1000, 0), 10.0);
  TestFields(c).m_offsetDirection = KyGeVector3d(0, 1, 0);
  ASSERT_TRUE(c->ApplyPopupValue(200.0));
  EXPECT_EQ(M().GetPointCount(), 4);
  EXPECT_TRUE(Near(At(TestFields(c).m_state.m_nCurrentPoint), KyGePoint3d(1500, 1200, 0)));
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 8);
  // With no axis chosen only 0 can be meant; a refusal leaves the candidate as it was.
  TestFields(c).m_offsetDirection = KyGeVector3d(0, 0, 0);
  const Picture before = Take();
  EXPECT_FALSE(c->ApplyPopupValue(150.0));
  EXPECT_TRUE(Take() == before);
}

// ---- Mode 10: the plane offset ----

TEST_F(PopupValuesTest, ModeTenMovesThePlaneAndGoesOnToBuildToIt) {
  L();
  c->SetRoutingMode(10);
  TestFields(c).m_bPlanePicked = 1;
  TestFields(c).m_planeOrigin = KyGePoint3d(0, 0, 0);
  TestFields(c).m_planeNormal = KyGeVector3d(0, 0, 1);
  TestFields(c).m_pickedBlock.set(KyGePoint3d(-100, -100, 0), KyGePoint3d(100, 100, 0));
  kytyp::ClearHostCalls();
  ASSERT_TRUE(c->ApplyPopupValue(50.0));
  EXPECT_TRUE(Near(TestFields(c).m_planeOrigin, KyGePoint3d(0, 0, 50)));
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 11);
  EXPECT_EQ(TestFields(c).m_bInterrupt, 1);
  EXPECT_EQ(PicksEnded(), 1);
  EXPECT_EQ(M().GetPointCount(), 3) << "the route is not touched";
}

// ---- The other side ----

TEST_F(PopupValuesTest, TheSideSwitchKeepsTheSplitPlace) {
  // Mode 13 on line 2 of L: the first dimension's text is the place from the start.
  const struct {
    const char* text;
    double x;
  } cases[] = {{"490.0", 490.0}, {"490,0", 490.0}, {"", 40.0}, {"abc", 40.0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    TearDown();
    SetUp();
    L();
    TestFields(c).m_state.m_nMode = 13;
    TestFields(c).m_state.m_bBranchFromStart = 0;
    TestFields(c).m_state.m_nPickedSegment = 2;
    KyRouteSegment line;
    ASSERT_TRUE(M().GetSegment(2, line));
    TestFields(c).m_state.m_branchSegment = line.m_geometry;
    ASSERT_EQ(c->ShowMarkerPreview(), S_OK);
    KyrStringW text;
    for (const char* p = k.text; *p; ++p)
      text += static_cast<WCHAR>(*p);
    (*c->PreviewArray(RPI_MEASURE_DIMENSIONS))[0].setDimText(text);
    ASSERT_TRUE(c->ChangeDimensionSide());
    EXPECT_EQ(TestFields(c).m_state.m_bBranchFromStart, 1);
    // No number reads as 1, which the minimal straight length keeps 40 from the start.
    EXPECT_TRUE(Near(TestFields(c).m_state.m_branchPoint, KyGePoint3d(k.x, 0, 0)));
    EXPECT_EQ(M().GetPointCount(), 3);
  }
}

TEST_F(PopupValuesTest, InModeTwentyEightTheSideSwitchFlipsTheDimension) {
  L();
  ASSERT_TRUE(M().ShowDimensions(true, false));
  TestFields(c).m_state.m_nMode = 28;
  // A keyed angle: its active mode goes to the other side.
  const DimensionKey key{2, 4, 1};
  ASSERT_EQ(M().FindDimension(key)->m_nFlags & 0xFF00, 0x100);
  const int flags = M().FindDimension(key)->m_nFlags;
  TestFields(c).m_state.m_previousDimension = key;
  ASSERT_TRUE(c->ChangeDimensionSide());
  EXPECT_NE(M().FindDimension(key)->m_nFlags & 0x3F00, flags & 0x3F00);
  EXPECT_EQ(M().FindDimension(key)->m_nFlags & 0x0200, 0x0200) << "0x100 becomes 0x200";
  // Otherwise the selected segment's dimension: LBL's arc 4 measured from its other end.
  TearDown();
  SetUp();
  BuildLBL(M());
  ASSERT_TRUE(M().ShowAll(true));
  ASSERT_TRUE(M().ShowDimensions(true, false));
  TestFields(c).m_state.m_nMode = 28;
  TestFields(c).m_state.m_nPreviousPickedSegment = 4;
  ASSERT_TRUE(M().SetSubrouteMode(2, 4)); // one-sided: the radius has a moving end
  KyRouteSegment arc;
  ASSERT_TRUE(M().GetSegment(4, arc));
  const DWORD before = arc.m_dwFlags;
  ASSERT_TRUE(c->ChangeDimensionSide());
  ASSERT_TRUE(M().GetSegment(4, arc));
  EXPECT_EQ(arc.m_dwFlags ^ before, static_cast<DWORD>(KYRROUTE_DIM_BIT));
  // Other modes have no side.
  for (int mode : {6, 8, 10, 12}) {
    TestFields(c).m_state.m_nMode = mode;
    EXPECT_FALSE(c->ChangeDimensionSide()) << mode;
  }
}

TEST_F(PopupValuesTest, OtherModesTakeNoValue) {
  L();
  const Picture before = Take();
  for (int mode : {0, 6, 7, 9, 11, 12, 14, 15, 30}) {
    TestFields(c).m_state.m_nMode = mode;
    EXPECT_FALSE(c->ApplyPopupValue(100.0)) << mode;
    EXPECT_EQ(TestFields(c).m_bPopupValueActive, 0);
  }
  EXPECT_TRUE(Take() == before);
}

} // namespace popupvalues
