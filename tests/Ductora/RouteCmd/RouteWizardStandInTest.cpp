// The route wizard's stand-in driving the routing command: its pages, mode buttons, plane and
// direction buttons, typed values, read-outs, hold buttons, undo and the popup, played as the
// user's `ui` actions on its headless windows. Also keeps the session fixture of the route
// settings ("KYR_Ductora") in step with the settings writer.
//
// Unless a case says otherwise: L (points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0), lines 2
// and 4), current point 3, minimal bend radius 50, minimal straight 40, the wizard on page 2.

#include "RouteCommandsTestUtil.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace wizardstandin {

using namespace routecmdtest;

// The route settings of the end-to-end session: external-cone pipeline type 4, D 20, s 2,
// R 50, straight between bends 40.
PipelineSettings SessionSettings() {
  PipelineSettings s;
  s.m_nPipelineType = 4;
  s.m_dDiameter = 20.0;
  s.m_dWall = 2.0;
  s.m_dMinBendRadius = 50.0;
  s.m_dMinStraight = 40.0;
  return s;
}

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += static_cast<char>(*p);
  return out;
}

class WizardStandInTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    c = std::make_unique<kyrCmdPiping>();
    c->m_pWizard = MakeRouteWizardDialog(*c);
    w = &static_cast<RouteWizardDialog*>(c->m_pWizard.get())->Routing();
    ASSERT_EQ(c->InitGraphics(), S_OK);
    ASSERT_EQ(c->StartInputMonitor(), S_OK);
    BuildL(M());
    ASSERT_TRUE(M().ShowAll(true));
    PipelineSettings& settings = M().GetPipelineSettings();
    settings.m_dMinStraight = 40.0;
    settings.m_dMinBendRadius = 50.0;
    RoutingState& s = c->m_state;
    s.m_ucsX = KyGeVector3d(1, 0, 0);
    s.m_ucsY = KyGeVector3d(0, 1, 0);
    s.m_ucsZ = KyGeVector3d(0, 0, 1);
    s.m_ucsOrigin = KyGePoint3d(1000, 1000, 0);
    s.m_nCurrentPoint = 3;
    s.m_nCurrentSegment = 4;
    M().GetHeader().m_nState = 2;
    ASSERT_TRUE(c->m_pWizard->CreateWizard(nullptr, 2));
    ASSERT_TRUE(c->m_pWizard->CreatePopup(nullptr));
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    while (kywin::TakeAnswer(kywin::AnswerKind::Pick))
      ;
    while (kywin::TakeAnswer(kywin::AnswerKind::Dialog))
      ;
    c.reset();
    kywin::TakeLeftoverUi();
    CommandsHost::TearDown();
  }
  KyRouteManager& M() { return c->m_routeManager; }
  // One `ui` line played at once.
  static void Ui(const std::string& line) {
    const kywin::UiParse p = kywin::ParseUi(line);
    ASSERT_TRUE(p.action.has_value()) << line << ": " << p.error;
    kywin::QueueUi(*p.action);
    kywin::PumpUi();
  }
  std::string EditText(HWND window, int id) {
    WCHAR text[130] = {};
    GetDlgItemTextW(window, id, text, 129);
    return Narrow(text);
  }
  std::string PageText(int id) { return EditText(w->GetPageWindow(), id); }
  bool Refused() {
    for (const std::u16string& line : kywin::UiLog())
      if (line.rfind(u"refused", 0) == 0)
        return true;
    return false;
  }

  std::unique_ptr<kyrCmdPiping> c;
  RouteWizardStandIn* w = nullptr;
};

// ---- The session's settings fixture ----

TEST(RouteSettingsFixture, IsWhatTheSettingsWriterWrites) {
  KyRouteManager manager;
  manager.GetPipelineSettings() = SessionSettings();
  RouteStreamHolder stream;
  ASSERT_EQ(kyrCreateStream(stream, 0), S_OK);
  ASSERT_EQ(manager.WritePipelineSettings(stream), S_OK);
  KyrStringW text;
  ASSERT_EQ(stream->saveToText(&text), S_OK);
  const std::string expected =
      "# The route settings of the routing wizard's session (section \"KYR_Ductora\"): pipeline\n"
      "# type 4, D 20, s 2, R 50, straight between bends 40. Written by\n"
      "# RouteSettingsFixture.IsWhatTheSettingsWriterWrites (KY_WRITE_FIXTURES=1 rewrites it).\n"
      "setting KYR_Ductora PipelineSettings \"" +
      Narrow(text) + "\"\n";
  const std::filesystem::path file = std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora/route-settings.kys";
  if (const char* write = std::getenv("KY_WRITE_FIXTURES"); write && std::string(write) == "1") {
    std::ofstream(file, std::ios::binary) << expected;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_EQ(stored.str(), expected);
  // Read back, the text gives the same sizes.
  KyRouteManager back;
  RouteStreamHolder again;
  ASSERT_EQ(kyrCreateStream(again, 0), S_OK);
  ASSERT_EQ(again->loadFromText(text), S_OK);
  ASSERT_EQ(back.ReadPipelineSettings(again), S_OK);
  const PipelineSettings& s = back.GetPipelineSettings();
  EXPECT_EQ(s.m_nPipelineType, 4);
  EXPECT_DOUBLE_EQ(s.m_dDiameter, 20.0);
  EXPECT_DOUBLE_EQ(s.m_dWall, 2.0);
  EXPECT_DOUBLE_EQ(s.m_dMinBendRadius, 50.0);
  EXPECT_DOUBLE_EQ(s.m_dMinStraight, 40.0);
}

// ---- Pages, OK and Cancel ----

TEST_F(WizardStandInTest, NextAndBackRunThePagesEntriesAndEndsStopTheRun) {
  GTEST_SKIP() << "the wizard hosts RoutingPage as page 2 now (RoutingPageTest)";
  // A new route starts on page 1 (mode 2); Next shows the routing page in mode 6 (empty route)
  // or 0 (a route with points).
  c.reset();
  c = std::make_unique<kyrCmdPiping>();
  c->m_pWizard = MakeRouteWizardDialog(*c);
  w = &static_cast<RouteWizardDialog*>(c->m_pWizard.get())->Routing();
  ASSERT_EQ(c->InitGraphics(), S_OK);
  ASSERT_TRUE(c->m_pWizard->CreateWizard(nullptr, 1));
  EXPECT_EQ(c->m_pWizard->GetActivePage(), 1);
  EXPECT_EQ(c->m_state.m_nMode, 2);
  EXPECT_FALSE(IsWindowVisible(w->GetPageWindow())) << "the routing page is hidden on page 1";
  Ui("click 1118/tb:1671");
  EXPECT_EQ(c->m_pWizard->GetActivePage(), 2);
  EXPECT_EQ(c->m_state.m_nMode, 6) << "an empty route starts in serial building";
  EXPECT_TRUE(IsWindowVisible(w->GetPageWindow()));
  EXPECT_EQ(c->m_state.m_nBasePlane, 1);
  EXPECT_EQ(c->m_state.m_nAxisChoice, 1);
  EXPECT_EQ(c->m_state.m_bOrthogonalInput, 1);
  EXPECT_EQ(c->m_bPageChanged, 1);
  Ui("click 1118/tb:1673");
  EXPECT_EQ(c->m_pWizard->GetActivePage(), 1);
  EXPECT_EQ(c->m_state.m_nMode, 2);
  Ui("click 1118/tb:1673");
  EXPECT_EQ(c->m_pWizard->GetActivePage(), 1) << "page 0 needs the fitting-code switch";
  BuildL(M());
  Ui("click 1118/tb:1671");
  EXPECT_EQ(c->m_state.m_nMode, 0) << "a route with points starts without a mode";

  // OK applies the page and commits; Cancel and the close box only stop.
  const struct {
    const char* name;
    const char* action;
    BYTE commit;
  } ends[] = {{"OK", "click 1118/tb:1675", 1}, {"Cancel", "click 1118/tb:1674", 0}, {"close box", "close 1118/", 0}};
  for (const auto& e : ends) {
    SCOPED_TRACE(e.name);
    c->m_bFinish = c->m_bCommit = 0;
    if (!c->m_pWizard->GetWizardWindow()) {
      ASSERT_TRUE(c->m_pWizard->CreateWizard(nullptr, 2));
    }
    Ui(e.action);
    EXPECT_EQ(c->m_bFinish, 1);
    EXPECT_EQ(c->m_bCommit, e.commit);
  }
  EXPECT_EQ(c->m_pWizard->GetWizardWindow(), nullptr) << "the close box destroys the wizard";
}

// ---- Modes ----

TEST_F(WizardStandInTest, ModeButtonsSwitchTheModeWithTheOneShotRule) {
  const struct {
    const char* button;
    int from;
    int mode;
    int previous;
  } cases[] = {
      {"1647", 7, 6, 7},
      {"1648", 6, 7, 6},
      {"1661", 6, 9, 6},
      {"1649", 6, 12, 6},
      {"1652", 6, 13, 6},
      {"1654", 6, 15, 6},
      {"1662", 6, 16, 6},
      {"1665", 7, 17, 7},
      {"1666", 6, 18, 6},
      {"1750", 6, 19, 6},
      {"1751", 6, 20, 6},
      {"1752", 6, 21, 6},
      {"1754", 6, 22, 6},
      {"59964", 6, 23, 6},
      {"1068", 6, 25, 6},
      {"1644", 6, 27, 6},
      {"1657", 6, 28, 6},
      // From a one-shot mode the previous mode stays the one the user worked in.
      {"1648", 16, 7, 6},
      {"1657", 27, 28, 6},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.button);
    c->m_state.m_nMode = k.from;
    c->m_state.m_nPreviousMode = 6;
    c->m_bInterrupt = 0;
    Ui(std::string("click 1107/tb:") + k.button);
    EXPECT_EQ(c->m_state.m_nMode, k.mode);
    EXPECT_EQ(c->m_state.m_nPreviousMode, k.previous);
    EXPECT_EQ(c->m_bInterrupt, 1) << "the running pick restarts in the new mode";
  }
  // Turning by 180 is offered only at a point with one straight segment: point 1 has two.
  c->m_state.m_nMode = 6;
  c->m_state.m_nCurrentPoint = 1;
  Ui("click 1107/tb:1649");
  EXPECT_EQ(c->m_state.m_nMode, 6);
}

TEST_F(WizardStandInTest, EachModeSetsUpPlaneDirectionAndCoordinateKind) {
  GTEST_SKIP() << "the wizard hosts RoutingPage as page 2 now (RoutingPageTest)";
  const struct {
    int mode;
    int plane;
    int axis;
    BYTE orthogonal;
    BYTE polar;
    bool checked[6]; // XY XZ YZ X Y Z
  } cases[] = {
      {6, 1, 1, 1, 0, {true, false, false, true, false, false}},   // D
      {11, 1, 1, 1, 0, {true, false, false, true, false, false}},  // D
      {8, 0, 0, 1, 0, {false, false, false, false, false, false}}, // E: the kind as the radios read
      {12, 3, 2, 0, 1, {false, false, true, false, true, false}},  // F
      {14, 1, 1, 0, 1, {true, false, false, true, false, false}},  // G
      {3, 0, 0, 0, 0, {false, false, false, false, false, false}}, // B
  };
  const int buttons[6] = {1061, 1062, 1063, 1064, 1065, 1066};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode);
    c->m_state.m_nMode = 6;
    c->SetRoutingMode(7); // away from a set-up mode first
    c->SetRoutingMode(k.mode);
    EXPECT_EQ(c->m_state.m_nMode, k.mode);
    EXPECT_EQ(c->m_state.m_nBasePlane, k.plane);
    EXPECT_EQ(c->m_state.m_nAxisChoice, k.axis);
    EXPECT_EQ(c->m_state.m_bOrthogonalInput, k.orthogonal);
    EXPECT_EQ(c->m_state.m_bPolarInput, k.polar);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(w->IsButtonChecked(buttons[i]), k.checked[i]) << buttons[i];
  }
  // Mode 12 offers twice the bend radius as its held polar length.
  c->m_state.m_nMode = 6;
  c->m_dBendRadius = 50.0;
  c->SetRoutingMode(12);
  EXPECT_EQ(PageText(RWC_EDIT_LENGTH), "100.000");
  EXPECT_TRUE(w->IsButtonChecked(1288));
  // Mode 28 shows all dimensions, 27 all UCSs, 19 checks bending.
  c->SetRoutingMode(28);
  EXPECT_EQ(c->m_state.m_bShowAllDimensions, 1);
  EXPECT_TRUE(w->IsButtonChecked(1658));
  c->SetRoutingMode(27);
  EXPECT_EQ(c->m_state.m_bShowAllUcs, 1);
  c->m_state.m_nCurrentPoint = 1; // bending is offered in 19 whatever the point
  c->SetRoutingMode(19);
  EXPECT_EQ(c->m_state.m_bBendingOn, 1);
  // Switching all dimensions off in mode 28 goes back to the mode before.
  c->m_state.m_nMode = 6;
  c->SetRoutingMode(28);
  Ui("click 1107/tb:1658");
  EXPECT_EQ(c->m_state.m_bShowAllDimensions, 0);
  EXPECT_EQ(c->m_state.m_nMode, 6);
}

TEST_F(WizardStandInTest, DirectionPlaneAndCoordinateKindRules) {
  GTEST_SKIP() << "the wizard hosts RoutingPage as page 2 now (RoutingPageTest)";
  c->SetRoutingMode(6); // XY, X
  RoutingState& s = c->m_state;
  const struct {
    const char* action;
    int plane;
    int axis;
  } steps[] = {
      {"click 1107/tb:1065", 1, 4}, // X and Y
      {"click 1107/tb:1064", 1, 2}, // Y alone
      {"click 1107/tb:1065", 1, 0}, // none: free in the base plane
      {"click 1107/tb:1063", 3, 2}, // YZ: Y alone
      {"click 1107/tb:1066", 3, 6}, // Y and Z
      {"click 1107/tb:1062", 2, 1}, // XZ: X alone
  };
  for (const auto& k : steps) {
    SCOPED_TRACE(k.action);
    Ui(k.action);
    EXPECT_EQ(s.m_nBasePlane, k.plane);
    EXPECT_EQ(s.m_nAxisChoice, k.axis);
  }
  EXPECT_EQ(s.m_currentDirection.x, 1.0) << "one direction: the UCS axis";
  // All three checked leaves the constraint as it was.
  Ui("click 1107/tb:1065");
  const int before = s.m_nAxisChoice;
  Ui("click 1107/tb:1066");
  EXPECT_EQ(s.m_nAxisChoice, before);
  // Polar entry on YZ with neither Y nor Z checked checks Y.
  Ui("click 1107/tb:1063");
  Ui("click 1107/tb:1065");
  EXPECT_EQ(s.m_nAxisChoice, 0);
  Ui("check 1107/1246 1");
  EXPECT_EQ(s.m_bPolarInput, 1);
  EXPECT_EQ(s.m_bOrthogonalInput, 0);
  EXPECT_TRUE(w->IsButtonChecked(1065));
  EXPECT_EQ(s.m_nAxisChoice, 2);
  // Bending follows "Enable" only where the pipeline bends at all.
  Ui("check 1107/1247 1");
  EXPECT_EQ(s.m_bBendingOn, 1);
  M().GetPipelineSettings().m_dMinBendRadius = 0.0;
  Ui("check 1107/1247 0");
  Ui("check 1107/1247 1");
  EXPECT_EQ(s.m_bBendingOn, 0);
}

TEST_F(WizardStandInTest, ButtonsPlayedWhileAPickWaitsDriveTheLoop) {
  // The user's actions queued before a pick's answer are played while the pick waits.
  const auto queue = [](const std::string& line) {
    const kywin::UiParse p = kywin::ParseUi(line);
    ASSERT_TRUE(p.action.has_value()) << line;
    kywin::QueueUi(*p.action);
  };
  const struct {
    const char* name;
    const char* action;
    int mode;
    BYTE finish;
    BYTE commit;
  } cases[] = {
      {"a mode button restarts the pick in its mode", "click 1107/tb:1654", 15, 0, 0},
      {"OK applies and ends", "click 1118/tb:1675", 6, 1, 1},
      {"Cancel ends", "click 1118/tb:1674", 6, 1, 0},
      {"the close box ends", "close 1118/", 6, 1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    c->SetRoutingMode(6);
    c->m_bFinish = c->m_bCommit = 0;
    queue(k.action);
    c->RunLoopStep();
    EXPECT_EQ(c->m_state.m_nMode, k.mode);
    EXPECT_EQ(c->m_bFinish, k.finish);
    EXPECT_EQ(c->m_bCommit, k.commit);
    EXPECT_EQ(M().GetPointCount(), 3) << "the route as it was";
  }
}

// ---- Typed values, read-outs and holds ----

TEST_F(WizardStandInTest, EnterTakesTheTypedValues) {
  GTEST_SKIP() << "the wizard hosts RoutingPage as page 2 now (RoutingPageTest)";
  // From the end point (1000,1000,0) of L: typed increments, '.' or ',', the polar angle in
  // degrees; each typed edit is rewritten as the command reads it.
  const struct {
    const char* name;
    bool polar;
    const char* first;
    const char* second;
    double x, y;
  } cases[] = {
      {"orthogonal", false, "300", "0", 1300, 1000},
      {"comma", false, "250,5", "0", 1250.5, 1000},
      {"polar", true, "300", "0", 1300, 1000},
      {"text reads 0: nothing typed", false, "abc", "0", 1000, 1000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    c->SetRoutingMode(6);
    const int points = M().GetPointCount();
    if (k.polar)
      Ui("check 1107/1246 1");
    const std::string first = k.polar ? "1025" : "1013", second = k.polar ? "1028" : "1016";
    Ui("set 1107/" + first + " " + k.first);
    Ui("set 1107/" + second + " " + k.second);
    EXPECT_TRUE(w->IsButtonChecked(k.polar ? 1288 : 1285)) << "typing holds the value";
    Ui("click 1107/1248");
    const bool added = !(k.x == 1000 && k.y == 1000);
    EXPECT_EQ(M().GetPointCount(), points + (added ? 1 : 0));
    if (added) {
      KyRoutePoint last;
      ASSERT_TRUE(M().GetPoint(c->m_state.m_nCurrentPoint, last));
      KyGePoint3d at;
      last.m_geometry.getPoint(at);
      EXPECT_NEAR(at.x, k.x, 1e-6);
      EXPECT_NEAR(at.y, k.y, 1e-6);
      EXPECT_FALSE(w->IsButtonChecked(1285)) << "an applied step releases the holds";
    }
    if (!k.polar) {
      EXPECT_EQ(PageText(1016), "0.000") << "rewritten as read";
    }
  }
}

TEST_F(WizardStandInTest, ReadOutsLeaveHeldEditsAlone) {
  GTEST_SKIP() << "the wizard hosts RoutingPage as page 2 now (RoutingPageTest)";
  Ui("set 1107/1016 77");
  w->ShowDirection(1.5, 2.5, 3.5);
  EXPECT_EQ(PageText(1013), "1.500");
  EXPECT_EQ(PageText(1016), "77") << "held";
  EXPECT_EQ(PageText(1022), "3.500");
  Ui("click 1107/tb:1289");
  w->ShowCoordinates(10.0, 45.0);
  EXPECT_EQ(PageText(1025), "10.000");
  EXPECT_NE(PageText(1028), "45.000") << "held";
  w->UncheckCoordinateButtons();
  w->ShowDirection(1.0, 1.0, 1.0);
  EXPECT_EQ(PageText(1016), "1.000");
  // A larger radius offered replaces the bend radius; a smaller one does not.
  c->m_dBendRadius = 60.0;
  w->ShowLength(55.0, false);
  EXPECT_DOUBLE_EQ(c->m_dBendRadius, 60.0);
  w->ShowLength(70.0, false);
  EXPECT_DOUBLE_EQ(c->m_dBendRadius, 70.0);
  EXPECT_EQ(PageText(1031), "70.000");
  // A typed radius below the pipeline's minimum is not taken.
  Ui("set 1107/1031 30");
  EXPECT_DOUBLE_EQ(c->m_dBendRadius, 70.0);
  Ui("set 1107/1031 80");
  EXPECT_DOUBLE_EQ(c->m_dBendRadius, 80.0);
}

TEST_F(WizardStandInTest, UndoButtonsAndTheirStatic) {
  GTEST_SKIP() << "the wizard hosts RoutingPage as page 2 now (RoutingPageTest)";
  c->SetRoutingMode(6);
  EXPECT_EQ(PageText(IDC_RP_UNDO_STATE), "undo 0/0");
  Ui("set 1107/1013 300");
  Ui("click 1107/1248");
  Ui("set 1107/1013 200");
  Ui("click 1107/1248");
  EXPECT_EQ(PageText(IDC_RP_UNDO_STATE), "undo 2/2");
  const int points = M().GetPointCount();
  Ui("click 1107/tb:1724");
  EXPECT_EQ(PageText(IDC_RP_UNDO_STATE), "undo 1/2");
  EXPECT_EQ(M().GetPointCount(), points - 1);
  Ui("click 1107/tb:1725");
  EXPECT_EQ(PageText(IDC_RP_UNDO_STATE), "undo 2/2");
  EXPECT_EQ(M().GetPointCount(), points);
}

// ---- The popup ----

TEST_F(WizardStandInTest, ThePopupTakesTypedValues) {
  // The wizard works its own popup now: the stand-in's is made for it alone.
  ASSERT_TRUE(w->CreatePopup(nullptr));
  c->m_state.m_nMode = 10;
  ASSERT_TRUE(w->ShowForDimension(true));
  Ui("set 1122/1267 12");
  EXPECT_TRUE(w->IsMeasureDown()) << "typed: the read-out leaves it";
  w->SetValueText(u"99");
  EXPECT_EQ(EditText(w->GetPopupWindow(), 1267), "12");
  // In mode 28 with line 2's length picked, the typed value is previewed 100 ms after the
  // last change, with the last value: 1200 moves point 1 to (1200,0,0).
  c->m_state.m_nMode = 28;
  ASSERT_TRUE(M().HighlightSegment(2, true));
  c->m_state.m_nPreviousPickedSegment = 2;
  const kyrGeomEntArray* points = c->PreviewArray(RPI_MANAGER_POINTS, false);
  ASSERT_NE(points, nullptr);
  Ui("set 1122/1267 125");
  Ui("set 1122/1267 1200");
  Ui("wait 99");
  EXPECT_FALSE(points->GetSize() > 0 && (*points)[0].isVisible()) << "not before 100 ms";
  Ui("wait 1");
  ASSERT_GT(points->GetSize(), 0);
  EXPECT_TRUE((*points)[0].isVisible());
  bool moved = false;
  for (int i = 0; i < points->GetSize(); ++i) {
    KyGePoint3d at;
    moved = moved || ((*points)[i].getPoint(at) && at.isEqualTo(KyGePoint3d(1200, 0, 0)));
  }
  EXPECT_TRUE(moved) << "the preview of the last value";
  EXPECT_DOUBLE_EQ(w->GetPopupValue(), 1200.0);
  EXPECT_EQ(M().GetUndoStepCount(), 0) << "only a preview";
  // On a branch, Set new dimension value puts the place into the branch dimension.
  c->m_state.m_nMode = 13;
  c->m_state.m_nPickedSegment = 2;
  KyRouteSegment line;
  ASSERT_TRUE(M().GetSegment(2, line));
  c->m_state.m_branchSegment = line.m_geometry;
  c->m_state.m_bBranchFromStart = 0;
  Ui("set 1122/1267 490,0");
  Ui("click 1122/tb:1656");
  kyrGeomEntArray* dimensions = c->PreviewArray(RPI_MEASURE_DIMENSIONS);
  ASSERT_NE(dimensions, nullptr);
  KyrStringW text;
  (*dimensions)[1].getDimText(text);
  EXPECT_EQ(Narrow(text), "490.0");
  EXPECT_EQ(c->m_bValueTyped, 1);
  EXPECT_FALSE(w->IsMeasureDown());
  Ui("click 1122/tb:1659");
  EXPECT_EQ(c->m_state.m_bBranchFromStart, 1) << "the other side";
  // The wizard's own popup may be up as well: the stand-in's is closed by its window.
  SendMessageW(w->GetPopupWindow(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(w->IsPopupVisible());
}

TEST_F(WizardStandInTest, ChooseFittingTakesTheDialogAnswer) {
  const struct {
    const char* name;
    int value;
    const char16_t* text;
    bool chosen;
  } cases[] = {{"kind 4, key", 4, u"417", true},
               {"no key", 4, u"", false},
               {"not hex", 4, u"xyz", false},
               {"cancel", IDCANCEL, u"", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    kywin::PushAnswer(kywin::AnswerKind::Dialog, k.value, k.text);
    int kind = 0;
    DbId key;
    EXPECT_EQ(w->ChooseFitting(3, kind, key), k.chosen);
    if (k.chosen) {
      EXPECT_EQ(kind, 4);
    }
  }
  int kind = 0;
  DbId key;
  EXPECT_FALSE(w->ChooseFitting(3, kind, key)) << "no answer: nothing chosen";
}

} // namespace wizardstandin
