// The route wizard's routing page (dialog 1107) driving a real routing command: the set-up of
// each mode, plane and direction constraints, coordinate kinds, point info, Enter, measuring,
// the keys from the wizard's hook, edit colours and read-outs, the display toggles, undo and
// redo, the measure bars on newer hosts and what is left after the wizard closes.
//
// Unless a case says otherwise: L (points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0), lines 2
// and 4), current point 3 with the world UCS there, minimal bend radius 50, minimal straight
// 40, the wizard shown on page 2.

#include "RouteCommandsTestUtil.h"

#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "RouteDlg/RoutingPage.h"
#include "resource.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <CommonImageLists.h>

namespace routingpage {

using namespace routecmdtest;

// Used for the measured angle: the host answers in radians and the edit takes degrees, so kPi / 4
// has to read "45".
constexpr double kPi = 3.14159265358979323846;

// The routes that Make() can build. Empty has no points and so no current point; L has two
// straights meeting at point 1; LBL has an arc between straights.
enum class Route { Empty, L, LBL };

// Each UTF-16 unit is cut to its low byte, which is lossless for the plain ASCII texts compared
// here. A text with other letters would come out changed.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t ch : text)
    out += static_cast<char>(ch);
  return out;
}

// The fixture owns one command in c, and the command owns the wizard dialog. d and p are plain
// pointers into that dialog, so they go stale as soon as c is reset or Make() runs again. A test
// that needs a clean page per table row calls Make() inside its loop.
class RoutingPageTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    kytyp::HostMainWindow();
    // The host's shared image lists (the routing page and the popup take pictures from them)
    // live with the process.
    GetCommonImageList16x16();
    // Both lists have to exist before the live counts are taken below. Made later, inside a test,
    // they would outlive the command and show up as a difference from m_live.
    GetCommonImageListDisabled16x16();
    m_live = kywin::Live();
  }
  void TearDown() override {
    // The global is cleared before the command goes, so it never points at a destroyed command.
    // The leftover windows are collected after that, once the command has had its chance to close
    // its own.
    gpActiveRoutingCommand = nullptr;
    c.reset();
    kywin::TakeLeftoverUi();
    CommandsHost::TearDown();
  }
  // A new command on the route with the wizard made on page 2 (and the popup).
  void Make(Route route = Route::L, int currentPoint = 3, double minRadius = 50.0) {
    // The old command is destroyed before the new one is constructed. The assignment below alone
    // would build the second while the first still lived, and two commands and wizards would
    // overlap.
    c.reset();
    c = std::make_unique<kyrCmdPiping>();
    TestFields(c).m_pWizard = MakeRouteWizardDialog(*c);
    // The command holds the dialog through its own pointer type. The cast is unchecked and relies
    // on MakeRouteWizardDialog() having made a RouteWizardDialog.
    d = static_cast<RouteWizardDialog*>(TestFields(c).m_pWizard.get());
    // A failing ASSERT in a helper returns from the helper alone. The test body would then go on
    // with p still unset or pointing into the previous command's dialog, so the first failure
    // reported is the one to look at.
    ASSERT_EQ(c->InitGraphics(), S_OK);
    if (route == Route::L)
      BuildL(M());
    else if (route == Route::LBL)
      BuildLBL(M());
    // Settings and routing state are filled in before the wizard is created, so the page is made
    // over a finished route. The radius given here is also what the bend radius starts from: cases
    // with 50 later find m_dBendRadius at 50.
    PipelineSettings& settings = M().GetPipelineSettings();
    settings.m_nPipelineType = 4;
    settings.m_dMinBendRadius = minRadius;
    settings.m_dMinStraight = 40.0;
    RoutingState& s = TestFields(c).m_state;
    s.m_ucsX = KyGeVector3d(1, 0, 0);
    s.m_ucsY = KyGeVector3d(0, 1, 0);
    s.m_ucsZ = KyGeVector3d(0, 0, 1);
    // An empty route has no current point, written as -1; the currentPoint argument is then
    // ignored.
    s.m_nCurrentPoint = route == Route::Empty ? -1 : currentPoint;
    // The UCS origin is moved to the current point, for example to (1000, 1000, 0) for point 3 of
    // L. With the world axes set above, a typed dX of 120.5 therefore ends at x = 1120.5.
    if (route != Route::Empty) {
      KyRoutePoint point;
      ASSERT_TRUE(M().GetPoint(currentPoint, point));
      point.m_geometry.getPoint(s.m_ucsOrigin);
    }
    ASSERT_TRUE(d->CreateWizard(nullptr, 2));
    ASSERT_TRUE(d->CreatePopup(nullptr));
    p = &d->GetRoutingPage();
    // Set-up may itself raise the interrupt, call the host or log windows. All three are cleared
    // last, so that a test sees what its own steps caused.
    TestFields(c).m_bInterrupt = 0;
    kytyp::ClearHostCalls();
    kywin::TakeUiLog();
  }
  // The reference belongs to the current command and must not be kept across a Make().
  KyRouteManager& M() { return TestFields(c).m_routeManager; }
  HWND Page() { return p->m_hWnd; }
  HWND Item(int id) { return GetDlgItem(Page(), id); }
  bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
  bool Checked(int id) { return IsDlgButtonChecked(Page(), id) == BST_CHECKED; }
  std::string Text(int id) {
    WCHAR text[130] = {};
    // The count includes the terminating zero, so at most 128 characters are read and the buffer
    // stays terminated.
    GetDlgItemTextW(Page(), id, text, 129);
    return Narrow(text);
  }
  void SetText(int id, const char* text) {
    std::u16string wide;
    for (const char* q = text; *q; ++q)
      wide += static_cast<char16_t>(*q);
    // Setting the text makes an edit control notify its parent, as typing does. The page therefore
    // reacts at once: the bend radius cases see the new radius without any Enter.
    SetDlgItemTextW(Page(), id, wide.c_str());
  }
  bool BarEnabled(HWND bar, int id) {
    // A null bar counts as not enabled, and in BarChecked() as not checked, instead of sending a
    // message to no window.
    return bar && SendMessageW(bar, TB_ISBUTTONENABLED, static_cast<WPARAM>(id), 0) != 0;
  }
  bool BarChecked(HWND bar, int id) {
    return bar && SendMessageW(bar, TB_ISBUTTONCHECKED, static_cast<WPARAM>(id), 0) != 0;
  }
  // "101": the three buttons' states in order.
  std::string Three(HWND bar, const int (&ids)[3], bool checked) {
    // The position in the string is the position in ids, so "010" for the planes means XZ and for
    // the axes means Y.
    std::string out;
    for (int id : ids)
      out += (checked ? BarChecked(bar, id) : BarEnabled(bar, id)) ? '1' : '0';
    return out;
  }
  std::string PlaneEnabled() { return Three(p->GetPlaneBar(), kPlanes, false); }
  std::string PlaneChecked() { return Three(p->GetPlaneBar(), kPlanes, true); }
  std::string AxisEnabled() { return Three(p->GetDirectionBar(), kAxes, false); }
  std::string AxisChecked() { return Three(p->GetDirectionBar(), kAxes, true); }
  // The five coordinate edits' enabled states: dX dY dZ length angle.
  std::string Edits() {
    std::string out;
    for (int id : {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z, RWC_EDIT_LENGTH, RWC_EDIT_ANGLE})
      out += Enabled(id) ? '1' : '0';
    return out;
  }
  // The six measure buttons' enabled states.
  std::string Measures() {
    std::string out;
    // The loop goes one past RWC_HOLD_LAST because the radius button follows the hold buttons
    // directly but is not one of them: it is a plain button without a held state.
    for (int id = RWC_HOLD_FIRST; id <= RWC_HOLD_LAST + 1; ++id)
      out += BarEnabled(p->GetMeasureBar(id), id) ? '1' : '0';
    return out;
  }
  // The command's routing state as one line.
  std::string State() {
    // Printed by SCOPED_TRACE when a check fails, and compared as a whole where a call must change
    // nothing. The int casts make the flags print as numbers whatever small type they have.
    const RoutingState& s = TestFields(c).m_state;
    std::ostringstream out;
    out << "mode " << s.m_nMode << " prev " << s.m_nPreviousMode << " constraint " << s.m_nAxisChoice << " plane "
        << s.m_nBasePlane << " ortho " << int(s.m_bOrthogonalInput) << " polar " << int(s.m_bPolarInput) << " bend "
        << int(s.m_bBendingOn) << " radius " << TestFields(c).m_dBendRadius << " interrupt "
        << int(TestFields(c).m_bInterrupt);
    return out.str();
  }
  // The control handle is passed as 0, so the page has to act on the id and the code. Code 0 is
  // BN_CLICKED, the code of an ordinary click.
  void Command(int id, int code = 0) { SendMessageW(Page(), WM_COMMAND, MAKEWPARAM(id, code), 0); }
  // A tool-bar button clicked by the user: its state flips, then the page hears the command.
  void Toggle(HWND bar, int id) {
    // Only the clicked button is flipped here; its neighbours keep their state even if the bar
    // groups them. Where a test then finds another button released, the page's handler did it.
    SetToolbarButtonChecked(bar, id, !BarChecked(bar, id));
    Command(id);
  }

  // The order XY, XZ, YZ matches the base plane numbers 1, 2, 3, so position i in a plane string
  // stands for plane i + 1. The axes below match constraints 1 to 3 in the same way.
  static constexpr int kPlanes[3] = {RWC_SQUARE_XY, RWC_SQUARE_XZ, RWC_SQUARE_YZ};
  static constexpr int kAxes[3] = {RWC_ARROW_X, RWC_ARROW_Y, RWC_ARROW_Z};

  std::unique_ptr<kyrCmdPiping> c;
  RouteWizardDialog* d = nullptr;
  RoutingPage* p = nullptr;
  // The live window and object counts from SetUp(), the baseline that the last test compares with.
  kywin::LiveCounts m_live;
};

// ---- Set mode ----

// Each mode from mode 7 on L at point 3 (turning and bending allowed): the mode bar's checked
// button, the set-up letter's controls and the previous mode.
TEST_F(RoutingPageTest, SetModeSetsUpEachMode) {
  // The strings use the layouts of Edits() and Three(). The last two numbers are the expected
  // m_nAxisChoice and m_nBasePlane, where 0 means none.
  struct Setup {
    bool enter, radios;
    const char* edits;
    bool bending, radius;
    const char *planeOn, *axisOn, *planeChecked, *axisChecked;
    int constraint, plane;
  };
  // Worked out from the set-up letters; A and the popup mode keep mode 7's (B's) unchecked
  // buttons.
  const Setup D{true, true, "10000", true, false, "111", "110", "100", "100", 1, 1};
  // Three planes are on offer but none is taken, so there is no base plane, and without one no
  // axis is enabled either.
  const Setup E{true, false, "00000", true, false, "111", "000", "000", "000", 0, 0};
  // Plane YZ and axis Y are checked but locked: the user can change length and angle, not the
  // plane or the direction they are measured in.
  const Setup F{true, false, "00011", false, false, "000", "000", "001", "010", 2, 3};
  // Only the angle is open, and neither the plane nor the axis can be changed.
  const Setup G{false, false, "00001", true, false, "000", "000", "100", "100", 1, 1};
  const Setup A{false, false, "00000", true, false, "000", "000", "000", "000", 0, 0};
  const Setup B{false, false, "00000", false, false, "000", "000", "000", "000", 0, 0};
  // Button 0 stands for a mode without a button in the mode bar. No id in kModeButtons is 0, so
  // such a row expects every button in that list to be unchecked.
  const struct {
    int mode;
    int button;
    const Setup& setup;
  } rows[] = {
      {0, 0, B},     {1, 0, B},     {2, 0, B},      {3, 0, B},     {4, 0, B},     {5, 0, B},     {6, 1647, D},
      {7, 1648, A},  {8, 1648, E},  {9, 1661, A},   {10, 1661, A}, {11, 1661, D}, {12, 1649, F}, {13, 1652, A},
      {14, 1652, G}, {15, 1654, A}, {16, 1662, A},  {17, 1665, A}, {18, 1666, A}, {19, 1750, A}, {20, 1751, A},
      {21, 1752, A}, {22, 1754, A}, {23, 59964, A}, {24, 0, B},    {25, 1068, A}, {26, 0, A},    {27, 1644, A},
      {28, 1657, A}, {29, 0, B},    {30, 0, B},     {31, 0, B},    {32, 0, B},    {33, 0, B},    {34, 0, B},
      {35, 0, B},    {36, 0, B},    {37, 0, B},
  };
  constexpr int kModeButtons[] = {1647, 1648, 1661, 1649, 1652, 1654, 1068, 1644, 1750,
                                  1751, 1752, 1754, 1657, 1665, 1666, 1662, 59964};
  for (const auto& row : rows) {
    SCOPED_TRACE("mode " + std::to_string(row.mode));
    Make();
    // Starting from mode 7 gives the other rows a known previous mode. For the row of mode 7
    // itself the second call must not record 7 as its own predecessor, hence the expected 0 below.
    p->SetMode(7);
    p->SetMode(row.mode);
    SCOPED_TRACE(State());
    EXPECT_EQ(TestFields(c).m_state.m_nMode, row.mode);
    EXPECT_EQ(TestFields(c).m_state.m_nPreviousMode, row.mode == 7 ? 0 : 7);
    for (int button : kModeButtons) {
      EXPECT_EQ(BarChecked(p->GetModeBar(), button), button == row.button) << button;
      // Mode 14 greys two buttons. In the other modes the whole bar stays enabled, button 1649
      // included, because point 3 has one straight and turning is allowed there.
      const bool enabled = row.mode == 14 ? button != 1068 && button != 1644 : true;
      EXPECT_EQ(BarEnabled(p->GetModeBar(), button), enabled) << button;
    }
    const Setup& e = row.setup;
    EXPECT_EQ(Enabled(IDC_RP_ENTER), e.enter);
    EXPECT_EQ(Enabled(IDC_RP_ORTHOGONAL), e.radios);
    EXPECT_EQ(Enabled(IDC_RP_POLAR), e.radios);
    EXPECT_EQ(Edits(), e.edits);
    // Mode 19 uses set-up A, which disables the bending box, yet the mode itself checks it. With
    // the radius at 50 that also opens the radius edit and its measure button.
    const bool mode19 = row.mode == 19; // bending switched on
    EXPECT_EQ(Enabled(IDC_RP_BENDING), e.bending);
    EXPECT_EQ(Checked(IDC_RP_BENDING), mode19);
    EXPECT_EQ(Enabled(RWC_EDIT_RADIUS), e.radius || mode19);
    EXPECT_EQ(PlaneEnabled(), e.planeOn);
    EXPECT_EQ(AxisEnabled(), e.axisOn);
    EXPECT_EQ(PlaneChecked(), e.planeChecked);
    EXPECT_EQ(AxisChecked(), e.axisChecked);
    EXPECT_EQ(TestFields(c).m_state.m_nAxisChoice, e.constraint);
    EXPECT_EQ(TestFields(c).m_state.m_nBasePlane, e.plane);
    // Each measure button follows its edit.
    EXPECT_EQ(Measures(), std::string(e.edits) + ((e.radius || mode19) ? "1" : "0"));
    // The popup belongs to mode 10 alone; modes 9 and 11 share its button but leave the popup
    // hidden.
    EXPECT_EQ(d->IsPopupVisible(), row.mode == 10);
    EXPECT_EQ(TestFields(c).m_state.m_bShowAllDimensions, row.mode == 28 ? 1 : 0);
    EXPECT_EQ(BarChecked(p->GetToolsBar(), ID_RP_SHOW_ALL_DIMENSIONS), row.mode == 28);
    EXPECT_EQ(TestFields(c).m_state.m_bShowAllUcs, row.mode == 27 ? 1 : 0);
    EXPECT_EQ(BarChecked(p->GetToolsBar(), ID_RP_SHOW_ALL_UCS), row.mode == 27);
    // With the radius of 50 from Make(), 2R gives the length 100. Button 1288 is the hold of the
    // length edit, so later read-outs leave the 100 in place.
    if (row.mode == 12) {
      // 2R and 0, the length held.
      EXPECT_EQ(Text(RWC_EDIT_LENGTH), "100.000");
      EXPECT_EQ(Text(RWC_EDIT_ANGLE), "0.000");
      EXPECT_TRUE(BarChecked(p->GetMeasureBar(1288), 1288));
      EXPECT_EQ(TestFields(c).m_state.m_bPolarInput, 1);
      EXPECT_EQ(TestFields(c).m_state.m_bBendingOn, 0);
    }
  }
}

TEST_F(RoutingPageTest, ModeTwelveNeedsAPointWithOneStraightSegment) {
  const struct {
    const char* name;
    Route route;
    int point;
    int expected;
  } cases[] = {
      {"L end: one straight", Route::L, 3, 12},
      {"L corner: two straights", Route::L, 1, 6},
      {"LBL: an arc and a straight", Route::LBL, 3, 6},
      {"LBL end", Route::LBL, 5, 12},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Make(k.route, k.point);
    p->SetMode(6);
    p->SetMode(12);
    // The state is printed because a refusal gives no error: it shows only as mode 6 where 12 was
    // asked for.
    EXPECT_EQ(TestFields(c).m_state.m_nMode, k.expected) << State();
    EXPECT_EQ(BarEnabled(p->GetModeBar(), 1649), k.expected == 12);
  }
}

// Without a current point there is no direction to turn from and nothing to bend, so planes, axes,
// entry kind, bending and radius are off and three mode buttons remain. The X edit stays open for
// the first point.
TEST_F(RoutingPageTest, AnEmptyRouteOffersOnlyItsStartModes) {
  Make(Route::Empty);
  p->SetMode(6);
  SCOPED_TRACE(State());
  constexpr int kModeButtons[] = {1647, 1648, 1661, 1649, 1652, 1654, 1068, 1644, 1750,
                                  1751, 1752, 1754, 1657, 1665, 1666, 1662, 59964};
  for (int button : kModeButtons)
    EXPECT_EQ(BarEnabled(p->GetModeBar(), button), button == 1647 || button == 1068 || button == 59964) << button;
  EXPECT_EQ(PlaneEnabled(), "000");
  EXPECT_EQ(AxisEnabled(), "000");
  EXPECT_FALSE(Enabled(IDC_RP_ORTHOGONAL));
  EXPECT_FALSE(Enabled(IDC_RP_POLAR));
  EXPECT_FALSE(Enabled(IDC_RP_BENDING));
  EXPECT_FALSE(Enabled(RWC_EDIT_RADIUS));
  EXPECT_TRUE(Enabled(RWC_EDIT_X));
  DWORD start = 0, end = 0;
  // The whole text must be selected, so that the first key typed replaces the old value instead of
  // joining it.
  SendMessageW(Item(RWC_EDIT_X), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, static_cast<DWORD>(Text(RWC_EDIT_X).size()));
  // Guards the check above: with an empty edit, a selection from 0 to 0 would pass too.
  EXPECT_GT(end, 0u);
}

// At corner point 1 the point itself does not allow bending, so a checked box can come from the
// mode alone. A radius of 0 leaves nothing to bend with: the box stays unchecked and the edit
// closed. The box is locked in both cases.
TEST_F(RoutingPageTest, ModeNineteenChecksAndLocksBending) {
  for (double radius : {50.0, 0.0}) {
    SCOPED_TRACE(radius);
    Make(Route::L, 1, radius); // a corner: bending only by the mode
    p->SetMode(6);
    // The pass that follows works out again what the point allows, and it must not take back what
    // the mode has switched on.
    p->SetMode(19);
    // The loop's next pass.
    p->UpdatePointInfo();
    SCOPED_TRACE(State());
    EXPECT_EQ(Checked(IDC_RP_BENDING), radius > 0.0);
    EXPECT_FALSE(Enabled(IDC_RP_BENDING));
    EXPECT_EQ(Enabled(RWC_EDIT_RADIUS), radius > 0.0);
    EXPECT_EQ(TestFields(c).m_state.m_bBendingOn, radius > 0.0 ? 1 : 0);
  }
}

// A one-shot mode closes the edits and planes while it runs. Going back to mode 6 must bring back
// the user's own plane and axes, not the defaults of set-up D. The plane XZ with X and Z is chosen
// because it differs from those defaults.
TEST_F(RoutingPageTest, LeavingAOneShotModeRestoresTheControlsAndEndsTheHostSelection) {
  Make();
  p->SetMode(6);
  Toggle(p->GetPlaneBar(), RWC_SQUARE_XZ);
  // Taking plane XZ has already checked X. Adding Z gives the pair X and Z, which is constraint 5.
  Toggle(p->GetDirectionBar(), RWC_ARROW_Z);
  ASSERT_EQ(TestFields(c).m_state.m_nAxisChoice, 5);
  const std::string planes = PlaneChecked(), axes = AxisChecked(), planesOn = PlaneEnabled(), edits = Edits();
  const HWND main = kytyp::HostMainWindow();
  MSG msg{};
  // Empties the queue of the main window first, so that an Escape found later was posted within
  // the loop.
  while (PeekMessageW(&msg, main, 0, 0, PM_REMOVE))
    ;
  for (int oneShot : {16, 17, 18, 19, 20, 21, 22, 25, 27, 28}) {
    SCOPED_TRACE(oneShot);
    p->SetMode(oneShot);
    EXPECT_EQ(Edits(), "00000");
    EXPECT_EQ(PlaneEnabled(), "000");
    p->SetMode(6);
    // The one-shot mode is not recorded as the previous mode. After 6, 16, 6 the previous mode is
    // 6, not 16.
    EXPECT_EQ(TestFields(c).m_state.m_nPreviousMode, 6) << State();
    EXPECT_EQ(PlaneChecked(), planes);
    EXPECT_EQ(AxisChecked(), axes);
    EXPECT_EQ(PlaneEnabled(), planesOn);
    EXPECT_EQ(Edits(), edits);
    // Leaving modes 16 to 21 posts an Escape to the host's main window to end its selection. Modes
    // 22, 25, 27 and 28 must not, or the key would reach whatever the host is doing.
    const bool escape = oneShot >= 16 && oneShot <= 21;
    bool posted = false;
    // The loop reads the queue to its end even after a match, so nothing is left over for the next
    // mode's check.
    while (PeekMessageW(&msg, main, 0, 0, PM_REMOVE))
      posted = posted || (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE);
    EXPECT_EQ(posted, escape);
  }
  // One one-shot mode after another keeps the mode the user worked in.
  p->SetMode(16);
  // Here 16 is the mode being left, yet 6 has to stay the previous mode.
  p->SetMode(17);
  EXPECT_EQ(TestFields(c).m_state.m_nPreviousMode, 6);
}

TEST_F(RoutingPageTest, ModeTwentyFourHasNoButtonButItsCommand) {
  Make();
  p->SetMode(6);
  TestFields(c).m_bInterrupt = 0;
  // The mode has a menu command but no toolbar button. The raised interrupt shows that the command
  // goes through the same switch as the buttons and ends the waiting pick.
  Command(ID_RP_MODE_COIL);
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 24);
  EXPECT_EQ(TestFields(c).m_bInterrupt, 1);
  EXPECT_EQ(Edits(), "00000");
}

// ---- Routing mode from the buttons ----

TEST_F(RoutingPageTest, ModeButtonsSwitchAndRestartThePick) {
  Make();
  p->SetMode(6);
  TestFields(c).m_bInterrupt = 0;
  Command(1648);
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 7);
  EXPECT_EQ(TestFields(c).m_bInterrupt, 1);
  // The same mode again does nothing.
  TestFields(c).m_bInterrupt = 0;
  // Interrupting for an unchanged mode would throw away the running pick for nothing.
  p->SetRoutingMode(7);
  EXPECT_EQ(TestFields(c).m_bInterrupt, 0);
  // Built parts on show are released first: their display goes through one native batch.
  RouteElement element;
  element.m_part.m_idObject.id.Data1 = 5;
  M().GetFittingData().m_elements.SetAt(1, element);
  // Taking the calls also empties the host's record, so each count covers what happened since the
  // last one.
  const auto batches = [] {
    int count = 0;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      count += call.call == "IKyNativeGate::setBatchMode" ? 1 : 0;
    return count;
  };
  TestFields(c).m_bBuiltPartsShown = 1;
  kytyp::ClearHostCalls();
  p->SetRoutingMode(9);
  // One batch makes two calls, one to switch batch mode on and one to switch it off.
  EXPECT_EQ(batches(), 2);
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 9);
  // Not while the fittings are suppressed, nor with the display switch off.
  TestFields(c).m_bFittingsSuppressed = 1;
  p->SetRoutingMode(13);
  EXPECT_EQ(batches(), 0);
  TestFields(c).m_bFittingsSuppressed = 0;
  TestFields(c).m_bBuiltPartsShown = 0;
  p->SetRoutingMode(15);
  EXPECT_EQ(batches(), 0);
  // Skipping the release must not hold up the mode change itself.
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 15);
}

// ---- Direction buttons and base planes ----

TEST_F(RoutingPageTest, DirectionButtonsGiveTheConstraint) {
  const struct {
    bool x, y, z;
    int constraint; // -1: unchanged
  } cases[] = {{false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2}, {false, false, true, 3},
               {true, true, false, 4},   {true, false, true, 5},  {false, true, true, 6},  {true, true, true, -1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.x) + std::to_string(k.y) + std::to_string(k.z));
    Make();
    p->SetMode(6);
    RoutingState& s = TestFields(c).m_state;
    // The UCS axes are the world axes shifted by one: UCS X is world Y, Y is world Z and Z is
    // world X. A direction taken from the world axes would therefore fail the checks below.
    s.m_ucsX = KyGeVector3d(0, 1, 0);
    s.m_ucsY = KyGeVector3d(0, 0, 1);
    s.m_ucsZ = KyGeVector3d(1, 0, 0);
    // Constraint 5 and the direction (7, 7, 7) are markers: if they are still there after the
    // command, it left them alone.
    s.m_nAxisChoice = 5;
    s.m_currentDirection = KyGeVector3d(7, 7, 7);
    const bool want[3] = {k.x, k.y, k.z};
    for (int i = 0; i < 3; ++i)
      SetToolbarButtonChecked(p->GetDirectionBar(), kAxes[i], want[i]);
    // The same button id is sent in every case. The handler has to read the states of all three
    // buttons, not derive the constraint from the id.
    Command(RWC_ARROW_Y);
    // Three axes at once are no constraint, so the earlier value stays.
    EXPECT_EQ(s.m_nAxisChoice, k.constraint < 0 ? 5 : k.constraint);
    // A single axis also sets the current direction. A pair or no axis has no single direction, so
    // the old one stays.
    const KyGeVector3d expected = k.constraint == 1   ? KyGeVector3d(0, 1, 0)
                                  : k.constraint == 2 ? KyGeVector3d(0, 0, 1)
                                  : k.constraint == 3 ? KyGeVector3d(1, 0, 0)
                                                      : KyGeVector3d(7, 7, 7);
    EXPECT_EQ(s.m_currentDirection.x, expected.x);
    EXPECT_EQ(s.m_currentDirection.y, expected.y);
    EXPECT_EQ(s.m_currentDirection.z, expected.z);
  }
}

// Under orthogonal entry an axis constraint opens the edits of its axes. Without one the base
// plane decides: plane 2 opens dX and dZ, "10100". Polar entry opens length and angle whatever the
// axis, and with neither kind set every edit stays closed.
TEST_F(RoutingPageTest, EnabledEditsFollowConstraintPlaneAndEntryKind) {
  const struct {
    int constraint, plane;
    bool ortho, polar;
    const char* edits; // dX dY dZ length angle
  } cases[] = {
      {0, 0, true, false, "00000"},  {0, 1, true, false, "11000"}, {0, 2, true, false, "10100"},
      {0, 3, true, false, "01100"},  {1, 1, true, false, "10000"}, {2, 1, true, false, "01000"},
      {3, 2, true, false, "00100"},  {1, 1, false, true, "00011"}, {3, 3, false, true, "00011"},
      {4, 0, true, false, "11000"},  {5, 0, true, false, "10100"}, {6, 0, true, false, "01100"},
      {1, 1, false, false, "00000"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.constraint) + " plane " + std::to_string(k.plane) + (k.ortho ? " ortho" : "") +
                 (k.polar ? " polar" : ""));
    Make();
    // Mode 0 closes every edit, so an edit found open was opened by ApplyDirectionButtons().
    p->SetMode(0); // everything off
    RoutingState& s = TestFields(c).m_state;
    s.m_nBasePlane = k.plane;
    s.m_bOrthogonalInput = k.ortho;
    s.m_bPolarInput = k.polar;
    const int c0 = k.constraint;
    // Turns the constraint back into buttons: 1 to 3 are X, Y and Z alone, 4 is X with Y, 5 is X
    // with Z and 6 is Y with Z. Constraint 5 thus checks X and Z.
    SetToolbarButtonChecked(p->GetDirectionBar(), RWC_ARROW_X, c0 == 1 || c0 == 4 || c0 == 5);
    SetToolbarButtonChecked(p->GetDirectionBar(), RWC_ARROW_Y, c0 == 2 || c0 == 4 || c0 == 6);
    SetToolbarButtonChecked(p->GetDirectionBar(), RWC_ARROW_Z, c0 == 3 || c0 == 5 || c0 == 6);
    p->ApplyDirectionButtons();
    EXPECT_EQ(s.m_nAxisChoice, k.constraint);
    EXPECT_EQ(Edits(), k.edits);
  }
}

// A plane enables its own two axes and checks the first of them. YZ has no X, so its default is Y,
// constraint 2.
TEST_F(RoutingPageTest, BasePlanesOfferTheirAxes) {
  const struct {
    int button, plane;
    const char *on, *checked;
  } cases[] = {{RWC_SQUARE_XY, 1, "110", "100"}, {RWC_SQUARE_XZ, 2, "101", "100"}, {RWC_SQUARE_YZ, 3, "011", "010"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.plane);
    Make();
    p->SetMode(6);
    // Mode 6 starts with XY checked, so in the first case this click releases XY. The plane must
    // still end up as 1: unlike mode 8, mode 6 keeps a base plane.
    Toggle(p->GetPlaneBar(), k.button);
    EXPECT_EQ(TestFields(c).m_state.m_nBasePlane, k.plane) << State();
    EXPECT_EQ(AxisEnabled(), k.on);
    EXPECT_EQ(AxisChecked(), k.checked);
    EXPECT_EQ(TestFields(c).m_state.m_nAxisChoice, k.plane == 3 ? 2 : 1);
  }
}

TEST_F(RoutingPageTest, ModeEightPlanesAreIndependentAndReleasable) {
  Make();
  p->SetMode(8);
  // A plane taken hides a visible popup.
  ASSERT_TRUE(d->ShowForDimension(true));
  Toggle(p->GetPlaneBar(), RWC_SQUARE_XZ);
  EXPECT_FALSE(d->IsPopupVisible());
  EXPECT_EQ(TestFields(c).m_state.m_nBasePlane, 2);
  EXPECT_EQ(PlaneChecked(), "010");
  // Another plane unchecks the first; released, it leaves no plane and no direction.
  Toggle(p->GetPlaneBar(), RWC_SQUARE_XY);
  // Toggle() set XY and left XZ alone, so it was the page that released XZ.
  EXPECT_EQ(PlaneChecked(), "100");
  EXPECT_EQ(TestFields(c).m_state.m_nBasePlane, 1);
  Toggle(p->GetPlaneBar(), RWC_SQUARE_XY);
  EXPECT_EQ(PlaneChecked(), "000");
  EXPECT_EQ(TestFields(c).m_state.m_nBasePlane, 0);
  EXPECT_EQ(AxisChecked(), "000");
  EXPECT_EQ(AxisEnabled(), "000");
  EXPECT_EQ(TestFields(c).m_state.m_nAxisChoice, 0);
}

TEST_F(RoutingPageTest, CoordinateKinds) {
  Make();
  p->SetMode(6);
  RoutingState& s = TestFields(c).m_state;
  // Both true: nothing.
  const std::string before = State();
  // The two kinds exclude each other. A request for both is dropped whole instead of letting one
  // of them win.
  p->SetCoordinateKind(true, true);
  EXPECT_EQ(State(), before);
  // The polar radio: flags read from the radios.
  CheckDlgButton(Page(), IDC_RP_ORTHOGONAL, BST_UNCHECKED);
  // CheckDlgButton() sends no notification, so both radios are set by hand, as a real click would
  // leave them, before the page hears the command.
  CheckDlgButton(Page(), IDC_RP_POLAR, BST_CHECKED);
  Command(IDC_RP_POLAR);
  EXPECT_EQ(s.m_bOrthogonalInput, 0);
  EXPECT_EQ(s.m_bPolarInput, 1);
  EXPECT_EQ(Edits(), "00011");
  // Direction buttons become a group under polar entry, independent under orthogonal.
  TBBUTTONINFOW info{};
  // The size must be set, or the toolbar refuses the request and fsStyle stays 0.
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STYLE;
  SendMessageW(p->GetDirectionBar(), TB_GETBUTTONINFOW, RWC_ARROW_X, reinterpret_cast<LPARAM>(&info));
  // TBSTYLE_CHECKGROUP is the check and group bits together, so the whole mask is compared. In the
  // orthogonal case below the group bit alone is tested, since the buttons remain check buttons.
  EXPECT_EQ(info.fsStyle & TBSTYLE_CHECKGROUP, TBSTYLE_CHECKGROUP);
  p->SetCoordinateKind(true, false);
  SendMessageW(p->GetDirectionBar(), TB_GETBUTTONINFOW, RWC_ARROW_X, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.fsStyle & TBSTYLE_GROUP, 0);
  EXPECT_TRUE(Checked(IDC_RP_ORTHOGONAL));
  EXPECT_FALSE(Checked(IDC_RP_POLAR));
  // Polar in YZ with neither Y nor Z: Y.
  Toggle(p->GetPlaneBar(), RWC_SQUARE_YZ);
  for (int axis : kAxes)
    SetToolbarButtonChecked(p->GetDirectionBar(), axis, false);
  // Polar entry needs an axis to measure the angle from. X does not lie in YZ, so the page has to
  // choose Y itself.
  p->SetCoordinateKind(false, true);
  EXPECT_EQ(AxisChecked(), "010");
  EXPECT_EQ(s.m_nAxisChoice, 2);
}

// ---- Point info ----

TEST_F(RoutingPageTest, TurningAndBendingAllowedByThePoint) {
  const struct {
    const char* name;
    Route route;
    int point;
    double radius;
    int mode;
    bool turning, bending;
  } cases[] = {
      {"one straight", Route::L, 3, 50.0, 6, true, true},
      {"two straights", Route::L, 1, 50.0, 6, false, false},
      {"arc and straight", Route::LBL, 3, 50.0, 6, false, false},
      {"R 0", Route::L, 3, 0.0, 6, true, false},
      {"mode 19 at a corner", Route::L, 1, 50.0, 19, false, true},
      {"mode 12", Route::L, 3, 50.0, 12, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Make(k.route, k.point, k.radius);
    // The box is checked beforehand, so that in the refused cases the page has something to
    // uncheck.
    CheckDlgButton(Page(), IDC_RP_BENDING, BST_CHECKED);
    // The mode is written straight into the state. SetMode() would run its own set-up, or refuse
    // mode 12, and hide what UpdatePointInfo() does alone.
    TestFields(c).m_state.m_nMode = k.mode;
    p->UpdatePointInfo();
    EXPECT_EQ(p->TurningAllowed(), k.turning);
    EXPECT_EQ(p->BendingAllowed(), k.bending);
    EXPECT_EQ(BarEnabled(p->GetModeBar(), 1649), k.turning);
    EXPECT_EQ(Checked(IDC_RP_BENDING), k.bending);
    // Mode 19 allows bending but keeps the box locked, because there the mode and not the user
    // decides.
    EXPECT_EQ(Enabled(IDC_RP_BENDING), k.bending && k.mode != 19);
    EXPECT_EQ(Enabled(RWC_EDIT_RADIUS), k.bending);
  }
}

// ---- Enter ----

TEST_F(RoutingPageTest, EnterTakesOrthogonalValues) {
  Make();
  p->SetMode(6);
  ASSERT_EQ(Edits(), "10000");
  // A decimal comma is read like a point. After Enter the text is written back with a point and
  // three decimals, "120.500".
  SetText(RWC_EDIT_X, "120,5");
  SetText(RWC_EDIT_Y, "5"); // disabled: not read
  SetText(RWC_EDIT_RADIUS, "60,5");
  const int points = M().GetPointCount();
  Command(IDC_RP_ENTER);
  SCOPED_TRACE(State());
  EXPECT_EQ(Text(RWC_EDIT_X), "120.500");
  // The value in the disabled edit is dropped and replaced by zero. Had it been read, the new
  // point would lie at y = 1005.
  EXPECT_EQ(Text(RWC_EDIT_Y), "0.000");
  // Enter rewrites the coordinate edits but leaves the radius text as the user typed it.
  EXPECT_EQ(Text(RWC_EDIT_RADIUS), "60,5");
  ASSERT_EQ(M().GetPointCount(), points + 1);
  // The new point lies 120.5 along the UCS X axis from point 3.
  const KyGePoint3d at = WorldPosition(M(), TestFields(c).m_state.m_nCurrentPoint);
  EXPECT_NEAR(at.x, 1120.5, 1e-9);
  EXPECT_NEAR(at.y, 1000.0, 1e-9);
  EXPECT_NEAR(at.z, 0.0, 1e-9);
}

// The edit shows degrees while the geometry turns by radians. Passing -45 on unconverted would
// still give a point at distance 200, but in another direction, so both coordinates are checked.
TEST_F(RoutingPageTest, EnterTakesPolarDegreesAsRadians) {
  Make();
  p->SetMode(6);
  CheckDlgButton(Page(), IDC_RP_ORTHOGONAL, BST_UNCHECKED);
  CheckDlgButton(Page(), IDC_RP_POLAR, BST_CHECKED);
  Command(IDC_RP_POLAR);
  ASSERT_EQ(Edits(), "00011");
  SetText(RWC_EDIT_LENGTH, "200");
  // -45, not -90: a leg along -Y would lie on the L's straight into point 3 and is refused.
  SetText(RWC_EDIT_ANGLE, "-45");
  Command(IDC_RP_ENTER);
  SCOPED_TRACE(State());
  EXPECT_EQ(Text(RWC_EDIT_LENGTH), "200.000");
  EXPECT_EQ(Text(RWC_EDIT_ANGLE), "-45.000");
  // XY plane, X constraint: the UCS X axis turned by -pi/4 about Z, 200 long: 100 sqrt 2 along X
  // and against Y.
  const KyGePoint3d at = WorldPosition(M(), TestFields(c).m_state.m_nCurrentPoint);
  // 200 * cos 45 degrees is about 141.42, so the point lies near (1141.42, 858.58).
  EXPECT_NEAR(at.x, 1000.0 + 100.0 * std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(at.y, 1000.0 - 100.0 * std::sqrt(2.0), 1e-6);
}

// In mode 14 Enter adds no route point. It rewrites the first line of the preview so that it runs
// one unit from the current point in the new direction, then marks the value as typed and
// interrupts the pick.
TEST_F(RoutingPageTest, EnterInModeFourteenTurnsTheBranch) {
  Make();
  p->SetMode(14);
  ASSERT_EQ(Edits(), "00001");
  kyrGeomEntArray* lines = c->PreviewArray(RPI_SEGMENT_LINES);
  ASSERT_TRUE(lines);
  ASSERT_GT(lines->GetSize(), 0);
  const struct {
    const char* angle;
    // A turn by t about Y takes (1, 0, 0) to (cos t, 0, -sin t). For 90 degrees that is (0, 0,
    // -1), so a positive angle turns towards -Z.
    KyGeVector3d direction; // the UCS X axis turned about Y
  } cases[] = {{"0", {1, 0, 0}}, {"90", {0, 0, -1}}, {"180", {-1, 0, 0}}, {"-90", {0, 0, 1}}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.angle);
    // Both flags are cleared for each angle, so one left over from the pass before cannot satisfy
    // the checks.
    TestFields(c).m_bInterrupt = 0;
    TestFields(c).m_bValueTyped = 0;
    SetText(RWC_EDIT_ANGLE, k.angle);
    Command(IDC_RP_ENTER);
    KyGePoint3d a, b;
    ASSERT_TRUE((*lines)[0].getLine(a, b));
    EXPECT_NEAR(a.x, 1000, 1e-9);
    EXPECT_NEAR(a.y, 1000, 1e-9);
    EXPECT_NEAR(b.x - a.x, k.direction.x, 1e-12);
    EXPECT_NEAR(b.y - a.y, k.direction.y, 1e-12);
    EXPECT_NEAR(b.z - a.z, k.direction.z, 1e-12);
    EXPECT_EQ(TestFields(c).m_bValueTyped, 1);
    EXPECT_EQ(TestFields(c).m_bInterrupt, 1);
  }
  // Without the candidate entity nothing is written and the pick goes on.
  lines->RemoveAll();
  TestFields(c).m_bInterrupt = 0;
  TestFields(c).m_bValueTyped = 0;
  MonitorTraces();
  Command(IDC_RP_ENTER);
  EXPECT_EQ(lines->GetSize(), 0);
  // The flags stay down together with the missing line. If the interrupt were raised, the pick
  // would end with no segment to take.
  EXPECT_EQ(TestFields(c).m_bValueTyped, 0);
  EXPECT_EQ(TestFields(c).m_bInterrupt, 0);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "no candidate segment"));
}

// ---- Bend radius ----

// The radius edit is read one way for the radius in use and for its colour: a text whose whole
// is a number of at least the minimal radius (50, less 1e-4) is taken and shown black; anything
// else leaves the radius as it was and is shown red. Before, "0x100", "100abc" and "120mm" were
// shown black, read as 256, 100 and 120, while the radius in use stayed 50.
TEST_F(RoutingPageTest, TheBendRadiusEditIsTakenExactlyWhenItIsBlack) {
  // The limit is 50 - 0.0001 = 49.9999, so 49.99995 passes and 49.9998 does not. "1e999" is beyond
  // the range of a double. Blanks around a number are allowed, letters after it are not.
  const struct {
    const char* text;
    double radius; // the command's bend radius afterwards (starts at 50)
  } cases[] = {{"60", 60.0},     {"49,99995", 49.99995}, {"49.9998", 50.0}, {"40", 50.0},
               {"1e999", 50.0},  {"nan", 50.0},          {"abc", 50.0},     {"0x100", 50.0},
               {"100abc", 50.0}, {"120mm", 50.0},        {" 80 ", 80.0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    Make();
    p->SetMode(6);
    CheckDlgButton(Page(), IDC_RP_BENDING, BST_CHECKED);
    Command(IDC_RP_BENDING);
    ASSERT_TRUE(Enabled(RWC_EDIT_RADIUS));
    ASSERT_EQ(TestFields(c).m_dBendRadius, 50.0);
    // No Enter follows: the radius is taken from the change of the text itself.
    SetText(RWC_EDIT_RADIUS, k.text);
    EXPECT_DOUBLE_EQ(TestFields(c).m_dBendRadius, k.radius);
    // No accepted text in the table means 50 itself, so a radius other than 50 is the same as a
    // text that was taken.
    const bool taken = k.radius != 50.0;
    HDC dc = GetDC(Item(RWC_EDIT_RADIUS));
    // The edit asks its parent for colours through this message. The page sets them in the device
    // context and returns the background brush, so the test can read both from dc without
    // painting.
    const LRESULT brush = SendMessageW(Page(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(Item(RWC_EDIT_RADIUS)));
    EXPECT_NE(brush, 0);
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red, not blue.
    EXPECT_EQ(GetTextColor(dc), taken ? 0x000000u : 0x0000FFu);
    EXPECT_EQ(GetBkColor(dc), 0xFFFFFFu);
    ReleaseDC(Item(RWC_EDIT_RADIUS), dc);
  }
}

// The minimal radius limits the radius edit alone. A coordinate of -5 is an ordinary step against
// the axis and stays black.
TEST_F(RoutingPageTest, TheCoordinateEditsAreBlack) {
  Make();
  p->SetMode(6);
  SetText(RWC_EDIT_X, "-5");
  HDC dc = GetDC(Item(RWC_EDIT_X));
  SendMessageW(Page(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(Item(RWC_EDIT_X)));
  EXPECT_EQ(GetTextColor(dc), 0x000000u);
  ReleaseDC(Item(RWC_EDIT_X), dc);
}

// A typed step that is not made says why in a box, and adds nothing: a text that is no number is
// named and kept in its edit for the user to mend (before, "abc", "nan" and "120mm" read as 0 or
// as the number they begin with, and were rewritten as "0.000" or "120.000"); a step of 0 ends on
// the current point. A blank edit reads as 0.
TEST_F(RoutingPageTest, ATypedStepThatIsNotMadeSaysWhy) {
  const struct {
    const char* text;
    const char* kept;
    const char* box;
  } cases[] = {
      {"abc", "abc", "The step is not made: dX holds \"abc\", which is no number."},
      {"nan", "nan", "The step is not made: dX holds \"nan\", which is no number."},
      {"120mm", "120mm", "The step is not made: dX holds \"120mm\", which is no number."},
      {"0", "0.000",
       "The step is not made: it would end where it starts, at (1000, 1000, 0). Type a step of some length."},
      {" ", "0.000",
       "The step is not made: it would end where it starts, at (1000, 1000, 0). Type a step of some length."},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    Make();
    p->SetMode(6);
    // With dX as the one open edit, the message has to name dX, and the step has no other
    // component that could give it a length.
    ASSERT_EQ(Edits(), "10000");
    SetText(RWC_EDIT_X, k.text);
    const int points = M().GetPointCount();
    kytyp::ClearHostCalls();
    Command(IDC_RP_ENTER);
    EXPECT_EQ(M().GetPointCount(), points);
    EXPECT_EQ(Text(RWC_EDIT_X), k.kept);
    std::vector<std::string> boxes;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage")
        boxes.push_back(std::string(call.args.at(0).begin(), call.args.at(0).end()));
    // This has to stop the test on failure, because boxes[0] is read below.
    ASSERT_EQ(boxes.size(), 1u);
    // The host's record quotes the text, a quote inside it escaped.
    std::string quoted = "\"";
    // Inside this loop c is the character pointer and hides the fixture's command of the same
    // name.
    for (const char* c = k.box; *c; ++c)
      quoted += *c == '"' ? std::string("\\\"") : std::string(1, *c);
    EXPECT_EQ(boxes[0], quoted + "\"");
  }
}

// ---- Keys ----

TEST_F(RoutingPageTest, KeysTypedOutsideStartAValueInTheFirstFreeEdit) {
  const struct {
    // The digits of the number pad and both minus keys give the same characters as the main keys.
    // A letter puts no character in, but it still empties the edit, holds it and gives it the
    // focus.
    WPARAM key;
    const char* text;
  } cases[] = {{'7', "7"}, {VK_NUMPAD0 + 3, "3"}, {VK_SUBTRACT, "-"}, {VK_OEM_MINUS, "-"}, {'A', ""}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.text);
    Make();
    p->SetMode(6);
    // dX off, dY on: Y alone.
    Toggle(p->GetDirectionBar(), RWC_ARROW_X);
    // Between the two clicks no axis is checked and plane XY alone opens dX and dY. This click
    // narrows that to dY, so the first free edit is not simply the first edit.
    Toggle(p->GetDirectionBar(), RWC_ARROW_Y);
    ASSERT_EQ(Edits(), "01000");
    SendMessageW(Page(), WM_ROUTE_TYPED_KEY, k.key, 0);
    EXPECT_EQ(Text(RWC_EDIT_Y), k.text);
    // The hold keeps the read-outs, which follow the cursor, from overwriting the value being
    // typed.
    EXPECT_TRUE(BarChecked(p->GetMeasureBar(1286), 1286));
    EXPECT_EQ(GetFocus(), Item(RWC_EDIT_Y));
  }
  // No edit enabled: nothing.
  Make();
  p->SetMode(7);
  const std::string before = Text(RWC_EDIT_X);
  SendMessageW(Page(), WM_ROUTE_TYPED_KEY, '7', 0);
  EXPECT_EQ(Text(RWC_EDIT_X), before);
  EXPECT_FALSE(BarChecked(p->GetMeasureBar(1285), 1285));
}

// A key that can change the text holds the edit: digits, letters, Backspace and Delete. Moving the
// caret, a function key, or a digit pressed with Ctrl and Shift types nothing and must leave the
// edit following the cursor.
TEST_F(RoutingPageTest, KeysTypedInAnEditHoldItsValue) {
  const struct {
    WPARAM key;
    bool ctrlShift;
    bool held;
  } cases[] = {{'5', false, true},       {'Q', false, true},      {0x6F, false, true},   {VK_BACK, false, true},
               {VK_DELETE, false, true}, {VK_LEFT, false, false}, {VK_F2, false, false}, {'5', true, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.key) + (k.ctrlShift ? " ctrl+shift" : ""));
    Make();
    p->SetMode(6);
    SetFocus(Item(RWC_EDIT_X));
    kywin::SetKeyHeld(VK_CONTROL, k.ctrlShift);
    kywin::SetKeyHeld(VK_SHIFT, k.ctrlShift);
    SendMessageW(Page(), WM_ROUTE_EDIT_KEY, k.key, 0);
    // The simulated keys are released before the check, so they cannot affect the next case.
    kywin::SetKeyHeld(VK_CONTROL, false);
    kywin::SetKeyHeld(VK_SHIFT, false);
    EXPECT_EQ(BarChecked(p->GetMeasureBar(1285), 1285), k.held);
  }
}

// ---- Read-outs ----

TEST_F(RoutingPageTest, ReadOutsSkipHeldEditsAndZeroDisabledOnes) {
  Make();
  p->SetMode(6);
  // dX and dY on (X and Y), dZ off; dY held.
  Toggle(p->GetDirectionBar(), RWC_ARROW_Y);
  ASSERT_EQ(Edits(), "11000");
  SetText(RWC_EDIT_Y, "33");
  // The hold is set directly on the bar without a command, so no measuring starts.
  SetToolbarButtonChecked(p->GetMeasureBar(1286), 1286, true);
  p->ShowDirection(1.25, 2.5, 3.75);
  EXPECT_EQ(Text(RWC_EDIT_X), "1.250");
  EXPECT_EQ(Text(RWC_EDIT_Y), "33");
  // dZ is disabled, so it shows zero and not the 3.75 offered: the step will have no Z component.
  EXPECT_EQ(Text(RWC_EDIT_Z), "0.000");
  DWORD start = 0, end = 0;
  SendMessageW(Item(RWC_EDIT_X), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  // "1.250" has five characters, so the whole read-out is selected and the next key replaces it.
  EXPECT_EQ(end, 5u);
  p->ShowCoordinates(10.0, 45.0); // both polar edits disabled
  EXPECT_EQ(Text(RWC_EDIT_LENGTH), "0.000");
  EXPECT_EQ(Text(RWC_EDIT_ANGLE), "0.000");
  // Released holds take the next read-out.
  p->UncheckCoordinateButtons();
  // UncheckCoordinateButtons() released the hold on dY, so the 33 typed earlier now gives way to
  // 2.
  p->ShowDirection(1.0, 2.0, 3.0);
  EXPECT_EQ(Text(RWC_EDIT_Y), "2.000");
}

TEST_F(RoutingPageTest, ShowLengthKeepsALargerRadiusUnlessTheRouteIsEmpty) {
  const struct {
    Route route;
    double offered;
    double radius;
    const char* text;
  } cases[] = {{Route::L, 80.0, 80.0, "80.000"},
               {Route::L, 30.0, 50.0, "50.000"},
               {Route::L, 49.99995, 49.99995, "50.000"},
               {Route::Empty, 30.0, 30.0, "30.000"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.offered);
    Make(k.route);
    ASSERT_EQ(TestFields(c).m_dBendRadius, 50.0);
    p->ShowLength(k.offered);
    EXPECT_DOUBLE_EQ(TestFields(c).m_dBendRadius, k.radius);
    EXPECT_EQ(Text(RWC_EDIT_RADIUS), k.text);
  }
  Make();
  // The flag decides whether the radius is cleared as well. Without it the radius in use stays on
  // show.
  p->ClearCoordinateEdits(false);
  EXPECT_EQ(Text(RWC_EDIT_RADIUS), "50.000");
  EXPECT_EQ(Text(RWC_EDIT_ANGLE), "0.000");
  p->ClearCoordinateEdits(true);
  EXPECT_EQ(Text(RWC_EDIT_RADIUS), "0.000");
}

// ---- Display toggles, undo and redo ----

TEST_F(RoutingPageTest, ShowAllTogglesAndLeavingDimensionEditing) {
  Make();
  p->SetMode(6);
  Toggle(p->GetToolsBar(), ID_RP_SHOW_ALL_UCS);
  EXPECT_EQ(TestFields(c).m_state.m_bShowAllUcs, 1);
  Toggle(p->GetToolsBar(), ID_RP_SHOW_ALL_UCS);
  EXPECT_EQ(TestFields(c).m_state.m_bShowAllUcs, 0);
  Toggle(p->GetToolsBar(), ID_RP_SHOW_ALL_DIMENSIONS);
  EXPECT_EQ(TestFields(c).m_state.m_bShowAllDimensions, 1);
  // From the tools bar the dimensions are a mere display switch; the mode changes only through
  // button 1657.
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 6);
  // Off in mode 28: back to the mode before, the pick restarted.
  Command(1657);
  ASSERT_EQ(TestFields(c).m_state.m_nMode, 28);
  TestFields(c).m_bInterrupt = 0;
  // Mode 28 has switched the display on, so this click switches it off. As the mode exists for
  // those dimensions, it ends with them.
  Toggle(p->GetToolsBar(), ID_RP_SHOW_ALL_DIMENSIONS);
  EXPECT_EQ(TestFields(c).m_state.m_bShowAllDimensions, 0);
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 6) << State();
  EXPECT_EQ(TestFields(c).m_bInterrupt, 1);
}

// Each Enter that adds a segment makes one undo step. With two steps the position starts at 2: one
// undo leaves it at 1 with both directions open, and the second leaves only redo.
TEST_F(RoutingPageTest, UndoAndRedoFollowTheStack) {
  Make();
  p->SetMode(6);
  const HWND tools = p->GetToolsBar();
  EXPECT_FALSE(BarEnabled(tools, ID_RP_UNDO));
  EXPECT_FALSE(BarEnabled(tools, ID_RP_REDO));
  SetText(RWC_EDIT_X, "100");
  Command(IDC_RP_ENTER);
  SetText(RWC_EDIT_X, "200");
  Command(IDC_RP_ENTER);
  ASSERT_EQ(c->GetUndoStepCount(), 2) << State();
  p->UpdateUndoButtons();
  EXPECT_TRUE(BarEnabled(tools, ID_RP_UNDO));
  EXPECT_FALSE(BarEnabled(tools, ID_RP_REDO));
  Command(ID_RP_UNDO);
  EXPECT_EQ(c->GetUndoPosition(), 1);
  EXPECT_TRUE(BarEnabled(tools, ID_RP_UNDO));
  EXPECT_TRUE(BarEnabled(tools, ID_RP_REDO));
  Command(ID_RP_UNDO);
  EXPECT_FALSE(BarEnabled(tools, ID_RP_UNDO));
  EXPECT_TRUE(BarEnabled(tools, ID_RP_REDO));
  Command(ID_RP_REDO);
  EXPECT_TRUE(BarEnabled(tools, ID_RP_UNDO));
  // Hidden, the wizard offers neither.
  ShowWindow(d->GetWizardWindow(), SW_HIDE);
  // The steps are still on the stack, so the buttons go grey because of the hidden window and not
  // for lack of steps.
  p->UpdateUndoButtons();
  EXPECT_FALSE(BarEnabled(tools, ID_RP_UNDO));
  EXPECT_FALSE(BarEnabled(tools, ID_RP_REDO));
}

// ---- Measure ----

TEST_F(RoutingPageTest, MeasuredValuesGoIntoThePairedEdit) {
  const struct {
    int button;
    double measured; // an angle in radians
    int edit;
    const char* text;
    const char* prompt;
    int kind;
  } cases[] = {
      {1285, 250.0, RWC_EDIT_X, "250", "Measure distance", 1},
      {1286, 12.5, RWC_EDIT_Y, "12.5", "Measure distance", 1},
      {1287, -3.0, RWC_EDIT_Z, "-3", "Measure distance", 1},
      {1288, 1000.25, RWC_EDIT_LENGTH, "1000.25", "Measure distance", 1},
      {1289, kPi / 4.0, RWC_EDIT_ANGLE, "45", "Measure angle", 4},
      {1290, 75.0, RWC_EDIT_RADIUS, "75", "Measure distance", 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.button);
    Make();
    p->SetMode(6);
    // Every edit on: X, Y and Z under orthogonal entry, then polar; bending on.
    CheckDlgButton(Page(), IDC_RP_BENDING, BST_CHECKED);
    Command(IDC_RP_BENDING);
    // The edits are enabled directly, since no real combination of plane, axis and entry kind
    // opens all five at once.
    for (int id : {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z, RWC_EDIT_LENGTH, RWC_EDIT_ANGLE})
      EnableWindow(Item(id), TRUE);
    // Enabling an edit does not tell its measure button, so the buttons have to be brought into
    // line before one is clicked.
    p->EnableMeasureButtons();
    kytyp::TakeMeasureCalls();
    // The answer is queued before the click, because the page asks for the measurement and uses
    // the result within that one command.
    kytyp::PushMeasureAnswer(k.measured);
    const HWND bar = p->GetMeasureBar(k.button);
    ASSERT_TRUE(BarEnabled(bar, k.button));
    if (k.button == 1290)
      Command(k.button); // a plain button
    else
      Toggle(bar, k.button);
    // A measured value is written in its shortest form, "250", not with the three decimals of the
    // read-outs.
    EXPECT_EQ(Text(k.edit), k.text);
    const std::vector<kytyp::MeasureCall> calls = kytyp::TakeMeasureCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Narrow(calls[0].prompt), k.prompt);
    EXPECT_EQ(calls[0].kind, k.kind);
    EXPECT_EQ(calls[0].reserved, -1);
    // The wizard is out of the way while the user measures, and back after.
    for (const std::u16string& window : calls[0].visible)
      EXPECT_EQ(Narrow(window).find("Pipeline designing master"), std::string::npos) << Narrow(window);
    EXPECT_TRUE(IsWindowVisible(d->GetWizardWindow()));
    RECT r{};
    GetWindowRect(Item(k.edit), &r);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The cursor is put in the middle of the edit just filled, so the user comes back from the
    // drawing to the value.
    EXPECT_EQ(cursor.x, (r.left + r.right) / 2);
    EXPECT_EQ(cursor.y, (r.top + r.bottom) / 2);
  }
}

// The click checks the hold before the measuring starts, and cancelling does not undo it. That is
// why the next click is a release, which must ask the host for nothing.
TEST_F(RoutingPageTest, ACancelledOrReleasingMeasureChangesNothing) {
  Make();
  p->SetMode(6);
  SetText(RWC_EDIT_X, "17");
  const HWND bar = p->GetMeasureBar(1285);
  kytyp::TakeMeasureCalls();
  // Cancelled: the edit keeps its text, the wizard is shown again.
  kytyp::PushMeasureAnswer(std::nullopt);
  Toggle(bar, 1285);
  EXPECT_EQ(Text(RWC_EDIT_X), "17");
  EXPECT_EQ(kytyp::TakeMeasureCalls().size(), 1u);
  EXPECT_TRUE(IsWindowVisible(d->GetWizardWindow()));
  // A click that releases the hold asks for nothing.
  ASSERT_TRUE(BarChecked(bar, 1285));
  Toggle(bar, 1285);
  EXPECT_FALSE(BarChecked(bar, 1285));
  EXPECT_TRUE(kytyp::TakeMeasureCalls().empty());
  // A measured value that is no finite number is not written.
  kytyp::PushMeasureAnswer(std::numeric_limits<double>::infinity());
  // Infinity is an answer, unlike the cancelled case, so the page has to test the value itself
  // before writing it.
  Toggle(bar, 1285);
  EXPECT_EQ(Text(RWC_EDIT_X), "17");
}

// ---- The page's bars, newer hosts and the end ----

TEST_F(RoutingPageTest, BarsAndTooltips) {
  Make();
  EXPECT_EQ(GetToolbarButtonCount(p->GetModeBar()), 17);
  EXPECT_EQ(GetToolbarButtonCount(p->GetPlaneBar()), 3);
  EXPECT_EQ(GetToolbarButtonCount(p->GetDirectionBar()), 3);
  EXPECT_EQ(GetToolbarButtonCount(p->GetToolsBar()), 6);
  EXPECT_FALSE(IsToolbarButtonVisible(p->GetToolsBar(), ID_RP_GENERATE_SKETCH));
  TBBUTTON button{};
  ASSERT_TRUE(GetToolbarButtonByIndex(p->GetMeasureBar(1289), 0, &button));
  EXPECT_EQ(button.iBitmap, 99);
  // The five hold buttons keep a checked state; the radius button next to them is plain, as its
  // value has no hold.
  EXPECT_EQ(button.fsStyle & TBSTYLE_CHECK, TBSTYLE_CHECK);
  ASSERT_TRUE(GetToolbarButtonByIndex(p->GetMeasureBar(1290), 0, &button));
  EXPECT_EQ(button.fsStyle & TBSTYLE_CHECK, 0);
  const struct {
    int id;
    const char* text;
  } tips[] = {{1647, "Serial building of route segments"},
              {59964, "Import Sketch3D"},
              {1725, "Redo"},
              {1289, "Measure angle"},
              {1290, "Measure distance"}};
  for (const auto& t : tips) {
    SCOPED_TRACE(t.id);
    NMTTDISPINFOW request{};
    request.hdr.code = TTN_GETDISPINFOW;
    // A tooltip names its button by command id, so the page can be asked directly without a real
    // tooltip window.
    request.hdr.idFrom = static_cast<UINT_PTR>(t.id);
    SendMessageW(Page(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
    std::string text;
    // The page may answer with a pointer or fill the built-in buffer, and both are accepted. A
    // resource id in the pointer field is no address and must not be read as text.
    if (request.lpszText && !IS_INTRESOURCE(request.lpszText))
      text = Narrow(request.lpszText);
    else if (request.szText[0])
      text = Narrow(request.szText);
    EXPECT_EQ(text, t.text);
  }
}

// The page hides its measure buttons when the host type is 0x2000 and the native version is high
// enough; 0x15000000 is too low, and type 0x1000 keeps the buttons even at 0x16000000. The edits
// then widen to take the place of the buttons.
TEST_F(RoutingPageTest, NewerHostsMeasureThemselves) {
  const struct {
    int hostType;
    DWORD native;
    bool hidden;
  } cases[] = {{0x2000, 0x16000000, true}, {0x2000, 0x15000000, false}, {0x1000, 0x16000000, false}};
  constexpr int kEdits[6] = {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z, RWC_EDIT_LENGTH, RWC_EDIT_ANGLE, RWC_EDIT_RADIUS};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.hostType) + " " + std::to_string(k.native));
    // The host is set before Make(), because the layout is checked straight after the page has
    // been created.
    kytyp::SetHostType(k.hostType);
    kytyp::SetNativeVersion(k.native);
    Make();
    for (int i = 0; i < 6; ++i) {
      const int id = RWC_HOLD_FIRST + i;
      const int editId = kEdits[i];
      const HWND bar = p->GetMeasureBar(id);
      EXPECT_EQ(IsWindowVisible(bar) == FALSE, k.hidden) << id;
      RECT edit{}, place{};
      GetChildRect(Page(), Item(editId), &edit);
      GetChildRect(Page(), bar, &place);
      // A widened edit ends at the right edge of its hidden button, except that the radius edit,
      // the last one, stops 6 short of it. With the buttons on show, the edit must end before its
      // button starts.
      if (k.hidden)
        EXPECT_EQ(edit.right, place.right - (i == 5 ? 6 : 0)) << id;
      else
        EXPECT_LT(edit.right, place.left) << id;
    }
  }
}

TEST_F(RoutingPageTest, NothingIsLiveAfterTheWizardCloses) {
  Make();
  p->SetMode(12);
  d->DestroyWizard();
  // DestroyWizard() closes the windows but not the dialog object, which the command still owns. p
  // is therefore valid here and has to answer null instead of old handles.
  EXPECT_EQ(p->GetModeBar(), nullptr);
  EXPECT_EQ(p->GetMeasureBar(1285), nullptr);
  // The command goes before the counts are compared, as it still owns the dialog and its route.
  // Any window or object left by either would make the counts differ from those of SetUp().
  c.reset();
  EXPECT_EQ(kywin::Live(), m_live);
}

} // namespace routingpage
