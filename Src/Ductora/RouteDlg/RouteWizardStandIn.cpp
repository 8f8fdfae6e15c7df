/*
 * Works the routing command through real dialogs and toolbars: it builds the routing page and the
 * dimension popup, turns clicks and typing into changes of the command's RoutingState, and shows
 * that state back in the controls. Messages find the object through the window's user data and end
 * in OnPageCommand or OnPopupCommand. Pressed buttons are themselves input: the toggles and
 * ApplyDirectionButtons read them, so callers set the checks first. m_bWriting tells the program's
 * own edit writes from the user's typing. Without a page, its buttons read as unchecked and its
 * edits as zero.
 */
#include "RouteDlg/RouteWizardStandIn.h"

#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "resource.h"

#include <commctrl.h>

#include <KyrDebug.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr double kTol = 1e-4;
constexpr double kPi = 3.14159265358979323846;
// The order carries meaning: entry i is base plane i + 1 in RoutingState, and the axis buttons
// below follow the same rule for the choices 1 to 3.
constexpr int kPlaneButtons[3] = {RWC_SQUARE_XY, RWC_SQUARE_XZ, RWC_SQUARE_YZ};
constexpr int kAxisButtons[3] = {RWC_ARROW_X, RWC_ARROW_Y, RWC_ARROW_Z};
constexpr int kOrthogonalEdits[3] = {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z};

// The mode bar's buttons in order with the mode each sets.
constexpr struct {
  int command;
  int mode;
} kModeButtons[] = {{1647, 6},  {1648, 7},  {1661, 9},  {1649, 12}, {1652, 13}, {1654, 15},
                    {1068, 25}, {1644, 27}, {1750, 19}, {1751, 20}, {1752, 21}, {1754, 22},
                    {1657, 28}, {1665, 17}, {1666, 18}, {1662, 16}, {59964, 23}};

// SetMode saves the controls on entering one of these modes from outside the group and puts them
// back on leaving it.
bool IsOneShot(int mode) { return (mode >= 16 && mode <= 22) || mode == 25 || mode == 27 || mode == 28; }

TBBUTTON Button(int image, int command, BYTE style, BYTE state = TBSTATE_ENABLED) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = state;
  b.fsStyle = style;
  return b;
}

RouteWizardStandIn* Self(HWND window) {
  return reinterpret_cast<RouteWizardStandIn*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

template <INT_PTR (RouteWizardStandIn::*Handler)(UINT, WPARAM, LPARAM)>
INT_PTR CALLBACK Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The object is bound here and the handler is not called, so the setup of the controls is left
  // to the code after CreateDialogParamW. Messages that arrive earlier find a null pointer and get
  // FALSE.
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    return TRUE;
  }
  RouteWizardStandIn* self = Self(window);
  return self ? (self->*Handler)(msg, wParam, lParam) : FALSE;
}

void Trace(const std::string& text) {
  // Each byte becomes one UTF-16 unit, which is right for ASCII text only.
  std::u16string wide(text.begin(), text.end());
  wide += u'\n';
  OutputDebugStringW(wide.c_str());
}

std::u16string Wide(const char* text) { return std::u16string(text, text + std::strlen(text)); }

KyGeVector3d Unit(const KyGeVector3d& v) {
  const double length = v.length();
  // A vector that is too short or not finite becomes the zero vector, which avoids a division by
  // nearly zero.
  return std::isfinite(length) && length > 1e-12 ? v * (1.0 / length) : KyGeVector3d(0.0, 0.0, 0.0);
}

// Bits of a part key as the host prints them: 16 hex digits.
bool ReadKey(const std::u16string& text, DbId& key) {
  // Fewer than 16 digits are accepted and count as the low ones, so "1f" is read as 0x1F. An empty
  // or longer text is refused, and key is left alone.
  if (text.empty() || text.size() > 16)
    return false;
  unsigned long long bits = 0;
  for (const char16_t c : text) {
    const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                      : c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                               : -1;
    if (digit < 0)
      return false;
    // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
    // Sixteen digits fill the 64 bits exactly.
    bits = bits << 4 | static_cast<unsigned>(digit);
  }
  double value = 0.0;
  // The bits are copied, not converted: the key is the double with this very bit pattern, not the
  // number the digits spell.
  std::memcpy(&value, &bits, sizeof value);
  key.SetFromDouble(value);
  return true;
}

} // namespace

// ---- Construction ----

RouteWizardStandIn::RouteWizardStandIn(kyrCmdPiping& command) : m_command(command) {}

RouteWizardStandIn::~RouteWizardStandIn() { DestroyWindows(); }

// ---- The routing page's window ----

HWND RouteWizardStandIn::CreatePage(HWND wizard) {
  // The wizard takes its pages down with it; a new wizard makes the page anew.
  if (m_page && IsWindow(m_page))
    return m_page;
  ModuleResourceScope resources;
  m_wizard = wizard;
  m_page = CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_ROUTING_PAGE), wizard,
                              &Proc<&RouteWizardStandIn::OnPageMessage>, reinterpret_cast<LPARAM>(this));
  // One list serves the bars of the page and of the popup, whichever is made first. It outlives a
  // page that went down with its wizard and is used again for the next.
  if (!m_images)
    m_images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
  if (m_page) {
    TBBUTTON modes[17];
    for (int i = 0; i < 17; ++i)
      modes[i] = Button(i, kModeButtons[i].command, TBSTYLE_CHECKGROUP);
    // Wrapping after the 6th and the 12th button lays the 17 buttons out in rows of 6, 6 and 5.
    modes[5].fsState |= TBSTATE_WRAP;
    modes[11].fsState |= TBSTATE_WRAP;
    TBBUTTON planes[3], axes[3];
    for (int i = 0; i < 3; ++i) {
      planes[i] = Button(i, kPlaneButtons[i], TBSTYLE_CHECKGROUP);
      axes[i] = Button(i, kAxisButtons[i], TBSTYLE_CHECK);
    }
    const TBBUTTON tools[] = {
        Button(0, ID_RP_SHOW_ALL_UCS, TBSTYLE_CHECK),
        Button(1, ID_RP_SHOW_ALL_DIMENSIONS, TBSTYLE_CHECK),
        Button(2, ID_RP_SETTINGS, TBSTYLE_BUTTON, TBSTATE_ENABLED | TBSTATE_WRAP),
        Button(3, ID_RP_GENERATE_SKETCH, TBSTYLE_BUTTON, TBSTATE_ENABLED | TBSTATE_HIDDEN),
        Button(4, ID_RP_UNDO, TBSTYLE_BUTTON),
        Button(5, ID_RP_REDO, TBSTYLE_BUTTON),
    };
    m_modeBar = CreateToolbarInPlace(m_page, modes, 17, IDC_RP_MODE_BAR, m_images, nullptr);
    m_planeBar = CreateToolbarInPlace(m_page, planes, 3, IDC_RP_PLANE_BAR, m_images, nullptr);
    m_directionBar = CreateToolbarInPlace(m_page, axes, 3, IDC_RP_DIRECTION_BAR, m_images, nullptr);
    m_toolsBar = CreateToolbarInPlace(m_page, tools, 6, IDC_RP_TOOLS_BAR, m_images, nullptr);
    for (int i = 0; i < 6; ++i) {
      // Each hold button has a bar of its own, whose index is the id less RWC_HOLD_FIRST; BarOf
      // relies on that. The first five stay down and belong to X, Y, Z, length and angle in this
      // order, while the sixth is a plain push button.
      const int id = RWC_HOLD_FIRST + i;
      const TBBUTTON hold[] = {Button(0, id, i < 5 ? TBSTYLE_CHECK : TBSTYLE_BUTTON)};
      m_holdBars[i] = CreateToolbarInPlace(m_page, hold, 1, id, m_images, nullptr);
    }
    for (int id : {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z, RWC_EDIT_LENGTH, RWC_EDIT_ANGLE})
      WriteEdit(m_page, id, u"0.000");
    // The flag true lets the minimum radius through even when it is below the command's present
    // radius.
    ShowLength(MinBendRadius(), true);
    UpdateUndoButtons();
  }
  return m_page;
}

void RouteWizardStandIn::DestroyWindows() {
  // A parent may already have taken the window down, hence the IsWindow test. The toolbars are
  // children and go with their dialogs, so their handles are only cleared.
  if (m_popup && IsWindow(m_popup)) {
    KillTimer(m_popup, kPopupValueTimer);
    DestroyWindow(m_popup);
  }
  m_popup = nullptr;
  m_popupBar = nullptr;
  if (m_page && IsWindow(m_page))
    DestroyWindow(m_page);
  m_wizard = m_page = nullptr;
  m_modeBar = m_planeBar = m_directionBar = m_toolsBar = nullptr;
  for (HWND& bar : m_holdBars)
    bar = nullptr;
  // Last, because the toolbars use the list without owning it and have to be gone first.
  if (m_images) {
    ImageList_Destroy(m_images);
    m_images = nullptr;
  }
}

// ---- The routing page ----

int RouteWizardStandIn::ModeButton(int mode) {
  // These modes have no button of their own and light that of a neighbour: 8 shows the button of
  // 7, 10 and 11 that of 9, and 14 that of 13. A mode found nowhere, such as 26, gives 0.
  switch (mode) {
  case 8: return 1648;
  case 10:
  case 11: return 1661;
  case 14: return 1652;
  default: break;
  }
  for (const auto& b : kModeButtons)
    if (b.mode == mode)
      return b.command;
  return 0;
}

HWND RouteWizardStandIn::BarOf(int command) const {
  if (command >= RWC_SQUARE_XY && command <= RWC_SQUARE_YZ)
    return m_planeBar;
  if (command >= RWC_ARROW_X && command <= RWC_ARROW_Z)
    return m_directionBar;
  // The upper bound is one past RWC_HOLD_LAST to take in the sixth button, which holds nothing but
  // has its bar in the same array.
  if (command >= RWC_HOLD_FIRST && command <= RWC_HOLD_LAST + 1)
    return m_holdBars[command - RWC_HOLD_FIRST];
  if (command == ID_RP_SHOW_ALL_UCS || command == ID_RP_SHOW_ALL_DIMENSIONS)
    return m_toolsBar;
  if (command == ID_DVP_MEASURE)
    return m_popupBar;
  return m_modeBar;
}

bool RouteWizardStandIn::Checked(int command) const {
  HWND bar = BarOf(command);
  // Comparing with > 0 makes a negative answer count as unchecked, as a bar not yet created does.
  return bar && SendMessageW(bar, TB_ISBUTTONCHECKED, static_cast<WPARAM>(command), 0) > 0;
}

void RouteWizardStandIn::Check(int command, bool checked) {
  // TB_CHECKBUTTON sends no WM_COMMAND, so checking a button from code does not come back through
  // OnPageCommand. Callers have to apply the effect themselves.
  if (HWND bar = BarOf(command))
    SendMessageW(bar, TB_CHECKBUTTON, static_cast<WPARAM>(command), MAKELONG(checked ? TRUE : FALSE, 0));
}

bool RouteWizardStandIn::IsButtonChecked(int id) { return Checked(id); }

void RouteWizardStandIn::SetButtonChecked(int id, bool checked) { Check(id, checked); }

void RouteWizardStandIn::WriteEdit(HWND window, int id, const WCHAR* text) {
  if (!window)
    return;
  // SetDlgItemTextW makes the edit send EN_CHANGE before it returns. The flag keeps the handlers
  // from taking that for typing, which would press a hold button or start the popup's timer.
  m_bWriting = true;
  SetDlgItemTextW(window, id, text);
  m_bWriting = false;
}

double RouteWizardStandIn::ReadNumber(HWND window, int id) {
  WCHAR text[130] = {};
  if (window)
    GetDlgItemTextW(window, id, text, 129);
  double value = 0.0;
  // Text that cannot be read as a number counts as 0, just like an edit that is not there.
  return kyrCmdPiping::ReadBranchDistance(text, value) ? value : 0.0;
}

double RouteWizardStandIn::GetEditValue(int id) { return ReadNumber(m_page, id); }

double RouteWizardStandIn::MinBendRadius() const {
  return m_command.m_routeManager.GetPipelineSettings().m_dMinBendRadius;
}

void RouteWizardStandIn::SaveControlState() {
  for (int i = 0; i < 3; ++i) {
    // The planes take entries 0 to 2 and the axes 3 to 5; RestoreControlState reads them back in
    // the same layout.
    m_savedChecks[i] = Checked(kPlaneButtons[i]);
    m_savedChecks[3 + i] = Checked(kAxisButtons[i]);
  }
  m_bSavedOrthogonal = m_page && IsDlgButtonChecked(m_page, IDC_RP_ORTHOGONAL) == BST_CHECKED;
  m_bSavedPolar = m_page && IsDlgButtonChecked(m_page, IDC_RP_POLAR) == BST_CHECKED;
}

void RouteWizardStandIn::RestoreControlState() {
  for (int i = 0; i < 3; ++i) {
    Check(kPlaneButtons[i], m_savedChecks[i]);
    Check(kAxisButtons[i], m_savedChecks[3 + i]);
  }
  if (m_page) {
    CheckDlgButton(m_page, IDC_RP_ORTHOGONAL, m_bSavedOrthogonal ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_page, IDC_RP_POLAR, m_bSavedPolar ? BST_CHECKED : BST_UNCHECKED);
  }
}

void RouteWizardStandIn::SetMode(int mode) {
  kyrCmdPiping& c = m_command;
  RoutingState& s = c.m_state;
  // The mode shown until now decides below whether a one-shot mode is being entered or left, so it
  // is kept before being overwritten.
  const int old = m_nShownMode;
  m_nShownMode = mode;
  if (IsPopupVisible())
    ShowForDimension(false);
  UpdatePointInfo();
  for (const auto& b : kModeButtons)
    Check(b.command, false);
  if (const int button = ModeButton(mode))
    Check(button, true);
  // Going from 7 to 19 saves the controls, going on from 19 to 20 does not, so the return to 7
  // finds the checks of before 19 and not those of the one-shot modes.
  if (IsOneShot(mode) && !IsOneShot(old))
    SaveControlState();
  // Coming back from a one-shot mode skips the set-up below, which would replace the user's plane
  // and axis with the mode's defaults.
  if (!IsOneShot(mode) && IsOneShot(old)) {
    RestoreControlState();
    c.ResetCandidateSegments();
    c.ShowCompass(true);
    return;
  }
  // Presses the button at index which and releases the other two; -1 releases all three.
  const auto checkOnly = [&](const int(&buttons)[3], int which) {
    for (int i = 0; i < 3; ++i)
      Check(buttons[i], i == which);
  };
  switch (mode) {
  case 6:
  case 11: // D
    s.m_nBasePlane = 1;
    s.m_nAxisChoice = 1;
    checkOnly(kPlaneButtons, 0);
    checkOnly(kAxisButtons, 0);
    SetBasePlane(1);
    // Comes after SetBasePlane, since it reads the pressed arrows and then applies them together
    // with the orthogonal input.
    SetCoordinateKind(true, false);
    c.ShowCurrentSegment(true, false);
    break;
  case 8: // E
    s.m_nBasePlane = 0;
    s.m_nAxisChoice = 0;
    checkOnly(kPlaneButtons, -1);
    checkOnly(kAxisButtons, -1);
    // With both flags false the input kind is taken from the page's boxes as they stand, so the
    // user's choice survives the change to this mode.
    SetCoordinateKind(false, false);
    c.ShowCurrentSegment(true, false);
    break;
  // The popup was hidden at the top of this method if it was open, so this mode always shows it
  // afresh.
  case 10: ShowForDimension(true); break;
  case 12: // F
    s.m_nBasePlane = 3;
    s.m_nAxisChoice = 2;
    s.m_bOrthogonalInput = 0;
    s.m_bPolarInput = 1;
    s.m_bBendingOn = 0;
    if (m_page) {
      CheckDlgButton(m_page, IDC_RP_POLAR, BST_CHECKED);
      CheckDlgButton(m_page, IDC_RP_ORTHOGONAL, BST_UNCHECKED);
      CheckDlgButton(m_page, IDC_RP_BENDING, BST_UNCHECKED);
    }
    checkOnly(kPlaneButtons, 2);
    checkOnly(kAxisButtons, 1);
    c.AlignUcsToSegment(false);
    c.ShowUcsPreview(false);
    break;
  case 14: // G
    s.m_nAxisChoice = 1;
    s.m_nBasePlane = 1;
    s.m_bOrthogonalInput = 0;
    s.m_bPolarInput = 1;
    checkOnly(kPlaneButtons, 0);
    checkOnly(kAxisButtons, 0);
    break;
  case 7:
  case 9:
  case 13:
  case 15:
  case 16:
  case 17:
  case 18:
  case 19:
  case 20:
  case 21:
  case 22:
  case 23:
  case 25:
  case 26:
  case 27:
  case 28: // A
    // Each of these modes switches on what it needs if it is still off. The button is pressed
    // before the toggle is called, because the toggle reads the button to learn the new state.
    if (mode == 28 && !s.m_bShowAllDimensions) {
      Check(ID_RP_SHOW_ALL_DIMENSIONS, true);
      ToggleShowAllDimensions();
    } else if (mode == 27 && !s.m_bShowAllUcs) {
      Check(ID_RP_SHOW_ALL_UCS, true);
      ToggleShowAllUcs();
    } else if (mode == 19 && MinBendRadius() > 0.0) {
      if (m_page)
        CheckDlgButton(m_page, IDC_RP_BENDING, BST_CHECKED);
      OnBendingToggled();
    }
    break;
  default: // B
    s.m_nAxisChoice = 0;
    s.m_nBasePlane = 0;
    s.m_bOrthogonalInput = 0;
    s.m_bPolarInput = 0;
    checkOnly(kPlaneButtons, -1);
    checkOnly(kAxisButtons, -1);
    break;
  }
  if (mode == 12) {
    // Shows twice the bend radius as the length, so a radius of 50 gives 100.000. The hold button
    // is pressed only afterwards, since ShowCoordinates skips a held edit; from then on, later
    // read-outs leave the length alone.
    ShowCoordinates(2.0 * c.m_dBendRadius, 0.0);
    Check(RWC_HOLD_FIRST + 3, true);
  }
  // The candidate's legs and bends follow the new set-up.
  c.ResetCandidateSegments();
  c.ShowCompass(true);
}

void RouteWizardStandIn::SetRoutingMode(int mode) {
  // Choosing the mode that is already active must not interrupt the pick in progress.
  if (mode == m_command.m_state.m_nMode)
    return;
  m_command.SetRoutingMode(mode);
  m_command.InterruptPick();
}

void RouteWizardStandIn::UpdatePointInfo() {
  kyrCmdPiping& c = m_command;
  const int mode = c.m_state.m_nMode;
  if (mode != 0) {
    const bool turn = c.CanTurnAtCurrentPoint();
    // Bending needs a minimum radius other than 0 and a point where the route can turn. Mode 19
    // does without the turn, and mode 12 rules bending out altogether. The box is only ever
    // cleared here, not checked.
    bool bending = MinBendRadius() != 0.0 && (turn || mode == 19) && mode != 12;
    if (!bending && m_page && IsDlgButtonChecked(m_page, IDC_RP_BENDING) == BST_CHECKED) {
      CheckDlgButton(m_page, IDC_RP_BENDING, BST_UNCHECKED);
      OnBendingToggled();
    }
  }
  UpdateUndoButtons();
}

void RouteWizardStandIn::UpdateOptionButtons() {
  const RoutingState& s = m_command.m_state;
  for (int i = 0; i < 3; ++i)
    Check(kPlaneButtons[i], s.m_nBasePlane == i + 1);
  const int axis = s.m_nAxisChoice;
  // The choice packs the pressed arrows into one number: 1 to 3 are X, Y and Z alone, 4 is X with
  // Y, 5 is X with Z and 6 is Y with Z. ApplyDirectionButtons does the reverse.
  Check(RWC_ARROW_X, axis == 1 || axis == 4 || axis == 5);
  Check(RWC_ARROW_Y, axis == 2 || axis == 4 || axis == 6);
  Check(RWC_ARROW_Z, axis == 3 || axis == 5 || axis == 6);
  if (m_page) {
    CheckDlgButton(m_page, IDC_RP_ORTHOGONAL, s.m_bOrthogonalInput ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_page, IDC_RP_POLAR, s.m_bPolarInput ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_page, IDC_RP_BENDING, s.m_bBendingOn ? BST_CHECKED : BST_UNCHECKED);
  }
  Check(ID_RP_SHOW_ALL_DIMENSIONS, s.m_bShowAllDimensions != 0);
  Check(ID_RP_SHOW_ALL_UCS, s.m_bShowAllUcs != 0);
  // Has to follow the boxes above, because it may clear the bending box again at a point where no
  // bend is possible.
  UpdatePointInfo();
}

void RouteWizardStandIn::UpdateUndoButtons() {
  if (!m_page)
    return;
  char text[48];
  std::snprintf(text, sizeof text, "undo %d/%d", m_command.GetUndoPosition(), m_command.GetUndoStepCount());
  WriteEdit(m_page, IDC_RP_UNDO_STATE, Wide(text).c_str());
}

void RouteWizardStandIn::ShowDirection(double x, double y, double z) {
  const double values[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    // A held edit keeps what the user typed while the other two go on following the cursor's
    // values.
    if (Checked(RWC_HOLD_FIRST + i))
      continue;
    char text[64];
    std::snprintf(text, sizeof text, "%.3lf", values[i]);
    WriteEdit(m_page, kOrthogonalEdits[i], Wide(text).c_str());
  }
}

void RouteWizardStandIn::ShowCoordinates(double length, double angle) {
  const double values[2] = {length, angle};
  const int edits[2] = {RWC_EDIT_LENGTH, RWC_EDIT_ANGLE};
  for (int i = 0; i < 2; ++i) {
    if (Checked(RWC_HOLD_FIRST + 3 + i))
      continue;
    char text[64];
    std::snprintf(text, sizeof text, "%.3lf", values[i]);
    WriteEdit(m_page, edits[i], Wide(text).c_str());
  }
}

void RouteWizardStandIn::ShowLength(double length, bool empty) {
  if (!std::isfinite(length))
    return;
  // A length below the present bend radius is dropped, unless the caller passes empty or the route
  // has no content yet. With a radius of 50, 49.99995 still passes within the tolerance and 49.9
  // does not.
  if (!(length >= m_command.m_dBendRadius - kTol || empty || m_command.m_routeManager.IsEmpty()))
    return;
  char text[64];
  std::snprintf(text, sizeof text, "%.3lf", length);
  WriteEdit(m_page, RWC_EDIT_RADIUS, Wide(text).c_str());
  // Set directly, because the EN_CHANGE of the write above is ignored and would not carry the
  // value to the command.
  m_command.m_dBendRadius = length;
}

void RouteWizardStandIn::UncheckCoordinateButtons() {
  for (int id = RWC_HOLD_FIRST; id <= RWC_HOLD_LAST; ++id)
    Check(id, false);
}

void RouteWizardStandIn::SetBasePlane(int plane) {
  RoutingState& s = m_command.m_state;
  // plane has to be 1, 2 or 3, as it is used as an index without a check.
  const int button = kPlaneButtons[plane - 1];
  // In mode 8 a base plane is optional: if the button is up, the plane and all axes are given up.
  // If it is down, an open popup and the branch preview are closed before the plane is set.
  if (s.m_nMode == 8) {
    for (int other : kPlaneButtons)
      if (other != button)
        Check(other, false);
    if (!Checked(button)) {
      for (int axis : kAxisButtons)
        Check(axis, false);
      s.m_nBasePlane = 0;
      ApplyDirectionButtons();
      return;
    }
    if (IsPopupVisible()) {
      ShowForDimension(false);
      m_command.ShowBranchPreview(false, false);
    }
  }
  // The YZ plane does not contain X, so it starts with Y; the other two planes start with X.
  const int first = plane == 3 ? 1 : 0;
  for (int i = 0; i < 3; ++i)
    Check(kAxisButtons[i], i == first);
  s.m_nBasePlane = plane;
  ApplyDirectionButtons();
}

void RouteWizardStandIn::ApplyDirectionButtons() {
  RoutingState& s = m_command.m_state;
  const bool x = Checked(RWC_ARROW_X), y = Checked(RWC_ARROW_Y), z = Checked(RWC_ARROW_Z);
  // Three arrows at once have no number, so the previous choice and direction stay. The candidate
  // is rebuilt all the same.
  if (!(x && y && z)) {
    // X and Z pressed give 5. Only a single axis also sets the current direction; a pair leaves it
    // as it was.
    s.m_nAxisChoice = x && y ? 4 : x && z ? 5 : y && z ? 6 : x ? 1 : y ? 2 : z ? 3 : 0;
    if (s.m_nAxisChoice == 1)
      s.m_currentDirection = s.m_ucsX;
    else if (s.m_nAxisChoice == 2)
      s.m_currentDirection = s.m_ucsY;
    else if (s.m_nAxisChoice == 3)
      s.m_currentDirection = s.m_ucsZ;
  }
  m_command.ResetCandidateSegments();
  m_command.ShowCompass(false);
  m_command.SwitchCoordinateMode(false, true);
}

void RouteWizardStandIn::SetCoordinateKind(bool orthogonal, bool polar) {
  RoutingState& s = m_command.m_state;
  // The two kinds exclude each other, so a request for both changes nothing.
  if (orthogonal && polar)
    return;
  if (!orthogonal && !polar) {
    s.m_bOrthogonalInput = m_page && IsDlgButtonChecked(m_page, IDC_RP_ORTHOGONAL) == BST_CHECKED;
    s.m_bPolarInput = m_page && IsDlgButtonChecked(m_page, IDC_RP_POLAR) == BST_CHECKED;
  } else {
    s.m_bOrthogonalInput = orthogonal;
    s.m_bPolarInput = polar;
    if (m_page) {
      CheckDlgButton(m_page, IDC_RP_ORTHOGONAL, orthogonal ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(m_page, IDC_RP_POLAR, polar ? BST_CHECKED : BST_UNCHECKED);
    }
  }
  // Polar entry keeps exactly one direction in the base plane.
  if (s.m_bPolarInput && s.m_nBasePlane >= 1 && s.m_nBasePlane <= 3) {
    // The two axes of the plane are X and Y for 1, X and Z for 2, Y and Z for 3. If both are down
    // the first one wins, if neither is down the first is pressed, and a lone second stays.
    const int first = s.m_nBasePlane == 3 ? RWC_ARROW_Y : RWC_ARROW_X;
    const int second = s.m_nBasePlane == 1 ? RWC_ARROW_Y : RWC_ARROW_Z;
    if (Checked(first))
      Check(second, false);
    else if (!Checked(second))
      Check(first, true);
  }
  ApplyDirectionButtons();
}

void RouteWizardStandIn::OnBendingToggled() {
  // The box alone is not enough: with a minimum bend radius of 0, or without a page, bending stays
  // off.
  m_command.m_state.m_bBendingOn =
      m_page && IsDlgButtonChecked(m_page, IDC_RP_BENDING) == BST_CHECKED && MinBendRadius() > 0.0 ? 1 : 0;
  m_command.ResetCandidateSegments();
}

void RouteWizardStandIn::OnBendRadiusChanged() {
  const double radius = ReadNumber(m_page, RWC_EDIT_RADIUS);
  // Runs at every keystroke, so half-typed numbers arrive too. With a minimum of 100, typing 150
  // passes 1 and 15, which are ignored, before 150 is taken.
  if (radius >= MinBendRadius() - kTol)
    m_command.m_dBendRadius = radius;
}

void RouteWizardStandIn::OnEnter() {
  kyrCmdPiping& c = m_command;
  RoutingState& s = c.m_state;
  // Shows the value with three decimals but returns it as read, so rounding does not enter the
  // geometry. WriteEdit keeps the rewriting from pressing a hold button.
  const auto readAndRewrite = [&](int id) {
    const double value = ReadNumber(m_page, id);
    char text[64];
    std::snprintf(text, sizeof text, "%.3lf", value);
    WriteEdit(m_page, id, Wide(text).c_str());
    return value;
  };
  double x = 0.0, y = 0.0, z = 0.0, length = 0.0, angle = 0.0;
  if (s.m_bOrthogonalInput) {
    x = readAndRewrite(RWC_EDIT_X);
    y = readAndRewrite(RWC_EDIT_Y);
    z = readAndRewrite(RWC_EDIT_Z);
  } else if (s.m_bPolarInput) {
    length = readAndRewrite(RWC_EDIT_LENGTH);
    angle = readAndRewrite(RWC_EDIT_ANGLE) * kPi / 180.0;
  }
  // The radius is brought up to date first, so the command has it when the coordinates are
  // applied.
  OnBendRadiusChanged();
  if (s.m_nMode != 14) {
    c.ApplyTypedCoordinates(x, y, z, length, angle);
    return;
  }
  // The typed angle turns the new branch about the UCS Y axis.
  const KyGeVector3d axisX = Unit(s.m_ucsX), axisY = Unit(s.m_ucsY);
  // An angle of 0 gives the X axis and 90 degrees gives Y cross X, which is minus Z in a
  // right-handed UCS.
  const KyGeVector3d direction = axisX * std::cos(angle) + axisY.crossProduct(axisX) * std::sin(angle);
  kyrGeomEntArray* lines = c.PreviewArray(RPI_SEGMENT_LINES);
  if (!lines || lines->GetSize() == 0 || !std::isfinite(direction.length()))
    return;
  (*lines)[0].setLine(s.m_ucsOrigin, s.m_ucsOrigin + direction);
  // Set before the interruption, so the command already finds the typed-value mark when its pick
  // ends.
  c.m_bValueTyped = 1;
  c.InterruptPick();
}

void RouteWizardStandIn::ToggleShowAllUcs() {
  RoutingState& s = m_command.m_state;
  // The toolbar has already flipped the button when the click arrives, so its state is the wanted
  // one and is not inverted here.
  s.m_bShowAllUcs = Checked(ID_RP_SHOW_ALL_UCS) ? 1 : 0;
  m_command.m_routeManager.ShowPointAxes(s.m_bShowAllUcs != 0, true);
}

void RouteWizardStandIn::ToggleShowAllDimensions() {
  RoutingState& s = m_command.m_state;
  s.m_bShowAllDimensions = Checked(ID_RP_SHOW_ALL_DIMENSIONS) ? 1 : 0;
  m_command.m_routeManager.ShowDimensions(s.m_bShowAllDimensions != 0, true);
  // Mode 28 needs the dimensions shown, so switching them off also ends it and returns to the mode
  // before.
  if (!s.m_bShowAllDimensions && s.m_nMode == 28) {
    m_command.SetRoutingMode(s.m_nPreviousMode);
    m_command.InterruptPick();
  }
}

void RouteWizardStandIn::OnPageCommand(int id, int code) {
  kyrCmdPiping& c = m_command;
  // The radius has no hold button and is handled before the coordinate edits; its changes go
  // straight to the command.
  if (id == RWC_EDIT_RADIUS && code == EN_CHANGE) {
    if (!m_bWriting)
      OnBendRadiusChanged();
    return;
  }
  // What the user types into a coordinate edit holds its value against the read-outs.
  if (code == EN_CHANGE && !m_bWriting) {
    const int edits[5] = {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z, RWC_EDIT_LENGTH, RWC_EDIT_ANGLE};
    for (int i = 0; i < 5; ++i)
      if (edits[i] == id)
        Check(RWC_HOLD_FIRST + i, true);
    return;
  }
  // Clicks on buttons and toolbars carry the code 0; other notifications, such as a change of
  // focus, are dropped.
  if (code != 0)
    return;
  for (const auto& b : kModeButtons)
    if (b.command == id) {
      SetRoutingMode(b.mode);
      return;
    }
  switch (id) {
  case RWC_SQUARE_XY: SetBasePlane(1); break;
  case RWC_SQUARE_XZ: SetBasePlane(2); break;
  case RWC_SQUARE_YZ: SetBasePlane(3); break;
  case RWC_ARROW_X:
  case RWC_ARROW_Y:
  case RWC_ARROW_Z: ApplyDirectionButtons(); break;
  case IDC_RP_ORTHOGONAL:
    // The boxes are read again only if this one now differs from the state, so a click that
    // changes nothing does not reset the candidate.
    if ((IsDlgButtonChecked(m_page, IDC_RP_ORTHOGONAL) == BST_CHECKED) != (c.m_state.m_bOrthogonalInput != 0))
      SetCoordinateKind(false, false);
    break;
  case IDC_RP_POLAR:
    if ((IsDlgButtonChecked(m_page, IDC_RP_POLAR) == BST_CHECKED) != (c.m_state.m_bPolarInput != 0))
      SetCoordinateKind(false, false);
    break;
  case IDC_RP_BENDING: OnBendingToggled(); break;
  case IDC_RP_ENTER: OnEnter(); break;
  case ID_RP_SHOW_ALL_UCS: ToggleShowAllUcs(); break;
  case ID_RP_SHOW_ALL_DIMENSIONS: ToggleShowAllDimensions(); break;
  case ID_RP_GENERATE_SKETCH: c.SyncWithHost(); break;
  case ID_RP_SETTINGS: c.EditRouteSettings(); break;
  case ID_RP_UNDO: c.Undo(); break;
  case ID_RP_REDO: c.Redo(); break;
  default: break; // the hold buttons only hold: the stand-in host measures nothing
  }
}

INT_PTR RouteWizardStandIn::OnPageMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != WM_COMMAND)
    return FALSE;
  OnPageCommand(LOWORD(wParam), HIWORD(wParam));
  return TRUE;
}

// ---- The dimension value popup ----

bool RouteWizardStandIn::CreatePopup(HWND parent) {
  // An existing popup is kept and the new parent ignored.
  if (m_popup)
    return true;
  ModuleResourceScope resources;
  m_popup = CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_DIMENSION_POPUP), parent,
                               &Proc<&RouteWizardStandIn::OnPopupMessage>, reinterpret_cast<LPARAM>(this));
  if (!m_popup)
    return false;
  // For the separator, the first argument is its width in pixels and not an image index.
  TBBUTTON buttons[] = {Button(0, ID_DVP_MEASURE, TBSTYLE_CHECK), Button(1, ID_DVP_APPLY, TBSTYLE_BUTTON),
                        Button(8, 0, TBSTYLE_SEP), Button(2, ID_DVP_SIDE, TBSTYLE_BUTTON),
                        Button(3, ID_DVP_NEXT_MODE, TBSTYLE_DROPDOWN)};
  if (!m_images)
    m_images = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 1);
  m_popupBar = CreateToolbarInPlace(m_popup, buttons, 5, IDC_DVP_BAR, m_images, nullptr);
  return true;
}

bool RouteWizardStandIn::ShowForDimension(bool show) {
  // Without a popup of its own the page works the wizard's (DimensionValuePopup).
  if (!m_popup && m_command.m_pWizard)
    return m_command.m_pWizard->ShowForDimension(show);
  // The old preview goes away whether the popup is about to be shown or hidden.
  m_command.ShowDimensionPreview(false, true);
  if (!m_popup)
    return false;
  if (!show) {
    if (IsWindowVisible(m_popup))
      ShowWindow(m_popup, SW_HIDE);
    return false;
  }
  // Mode 28 starts with the button up, since SetValueText writes nothing while it is down.
  if (m_command.m_state.m_nMode == 28)
    Check(ID_DVP_MEASURE, false);
  ShowWindow(m_popup, SW_SHOW);
  return true;
}

bool RouteWizardStandIn::IsPopupVisible() {
  if (!m_popup && m_command.m_pWizard)
    return m_command.m_pWizard->IsPopupVisible();
  return m_popup && IsWindowVisible(m_popup);
}

void RouteWizardStandIn::SetValueText(const WCHAR* text) {
  // The button being down marks a value the user typed, which measured values must not overwrite.
  // A null text empties the edit.
  if (!m_popup || Checked(ID_DVP_MEASURE))
    return;
  WriteEdit(m_popup, IDC_DVP_VALUE, text ? text : u"");
}

bool RouteWizardStandIn::IsMeasureDown() { return Checked(ID_DVP_MEASURE); }

double RouteWizardStandIn::GetPopupValue() { return ReadNumber(m_popup, IDC_DVP_VALUE); }

void RouteWizardStandIn::OnPopupCommand(int id, int code) {
  kyrCmdPiping& c = m_command;
  if (id == static_cast<int>(IDC_DVP_VALUE) && code == EN_CHANGE) {
    if (m_bWriting)
      return;
    // Typing presses the button to protect the value from SetValueText. SetTimer with the same id
    // starts the wait again, so the preview comes 100 ms after the last keystroke and not once for
    // each.
    Check(ID_DVP_MEASURE, true);
    SetTimer(m_popup, kPopupValueTimer, 100, nullptr);
    return;
  }
  if (code != 0)
    return;
  if (id == ID_DVP_APPLY) {
    c.ApplyPopupValue(GetPopupValue());
    // Released once the value has been handed over, so that measured values can appear in the edit
    // again.
    Check(ID_DVP_MEASURE, false);
  } else if (id == ID_DVP_SIDE) {
    // The other side, then the value tried again as the timer would.
    c.ChangeDimensionSide();
    c.PreviewDimensionValue(GetPopupValue());
  }
}

INT_PTR RouteWizardStandIn::OnPopupMessage(UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
  case WM_COMMAND: OnPopupCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
  case WM_TIMER:
    if (wParam != kPopupValueTimer)
      return FALSE;
    // A Windows timer repeats until it is killed; one preview for each pause in typing is enough.
    KillTimer(m_popup, kPopupValueTimer);
    m_command.PreviewDimensionValue(GetPopupValue());
    return TRUE;
  // Closing only hides the popup, so the same window can be shown again later.
  case WM_CLOSE: ShowForDimension(false); return TRUE;
  default: return FALSE;
  }
}

// ---- The other pages ----

bool RouteWizardStandIn::ChooseFitting(int pointId, int& kind, DbId& partKey) {
  const std::optional<kywin::Answer> answer = kywin::TakeAnswer(kywin::AnswerKind::Dialog);
  DbId key;
  // The answer's number has to be positive and becomes the kind, and its text has to be a readable
  // key. On failure neither output is touched, because the key is read into a local first.
  if (!answer || answer->value <= 0 || !ReadKey(answer->text, key)) {
    Trace("RouteWizard stand-in: no fitting chosen at point " + std::to_string(pointId));
    return false;
  }
  kind = answer->value;
  partKey = key;
  return true;
}
