/*
 * Runs the wizard's routing page, where the user picks a mode, plane, axes and coordinate kind and
 * types or measures the values of the next step. Window messages pass from DialogProc through
 * OnMessage to OnCommand; the handlers send the choice to the command's roles, read its
 * RoutingState back and set buttons and edits from it. SetMode is the hub: it switches the
 * command, then sets the controls up for the mode. Hold buttons follow their edits' enabled state
 * and shield typed values from the read-outs. Create has to store the roles before the window
 * exists, because initialisation already uses them.
 */
#include "RouteDlg/RoutingPage.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "RouteObj/RouteManagerUtil.h"
#include "resource.h"

#include <CommonImageLists.h>
#include <KyCore.h>
#include <KyManagers.h>
#include <KyrDebug.h>

#include <cmath>
#include <cstdio>

namespace {

const char kSource[] = "RouteDlg/RoutingPage";
// Slack of the bend radius comparisons: with a minimal radius of 50, a typed 49.99995 is taken and
// 49.999 is not.
constexpr double kTol = 1e-4;
constexpr double kPi = 3.14159265358979323846;

// The position in this array and the next is the plane or axis number less one; SetBasePlane and
// UpdateOptionButtons count on that order.
constexpr int kPlaneButtons[3] = {RWC_SQUARE_XY, RWC_SQUARE_XZ, RWC_SQUARE_YZ};
constexpr int kAxisButtons[3] = {RWC_ARROW_X, RWC_ARROW_Y, RWC_ARROW_Z};
// The six edits in the order of their measure buttons 1285 to 1290.
constexpr int kEdits[6] = {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z, RWC_EDIT_LENGTH, RWC_EDIT_ANGLE, RWC_EDIT_RADIUS};
constexpr int kModeCoil = 59965; // mode 24: no button on the bar

// The mode bar's buttons in order with the mode each sets.
constexpr struct {
  // A row's position is also its button's image index in the mode bitmaps and decides its place in
  // the bar's rows, so rows cannot be reordered alone.
  int command;
  int mode;
} kModeButtons[] = {{1647, 6},  {1648, 7},  {1661, 9},  {1649, 12}, {1652, 13}, {1654, 15},
                    {1068, 25}, {1644, 27}, {1750, 19}, {1751, 20}, {1752, 21}, {1754, 22},
                    {1657, 28}, {1665, 17}, {1666, 18}, {1662, 16}, {59964, 23}};
// Must equal the number of rows above, since CreateToolbar sizes its array and walks the table
// with it.
constexpr int kModeButtonCount = 17;

TBBUTTON Button(int image, int command, BYTE style, BYTE state = TBSTATE_ENABLED) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = state;
  b.fsStyle = style;
  return b;
}

// Widens byte by byte, which is enough for the ASCII number texts written here; going through
// unsigned char keeps a high byte from being sign-extended.
std::u16string Wide(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p)
    out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

// What the user measured in the drawing: the host's evaluation with a prompt and a measure
// kind (1 distance, 4 angle in radians); below 0 when cancelled or failed.
int MeasureInDrawing(double& value, const WCHAR* prompt, int kind) {
  value = 0.0;
  return gpKyContext ? gpKyContext->evaluate(&value, prompt, kind, -1) : -1;
}

// Whether the route has built parts or host objects whose display the switch governs.
bool HasBuiltObjects(KyRouteManager& manager) {
  // Part records settle the question at once; otherwise the fitting elements are searched for one
  // that carries a host object id.
  if (manager.GetPartRecords().GetCount() > 0)
    return true;
  bool built = false;
  ForEachValue(manager.GetFittingData().m_elements, [&](int, const RouteElement& element) {
    if (!kyrIsNullWorkID(element.m_part.m_idObject))
      built = true;
  });
  return built;
}

} // namespace

// ---- Construction ----

RoutingPage::RoutingPage() : m_hBackBrush(CreateSolidBrush(0xFFFFFF)) {}

// DestroyWindow delivers WM_DESTROY before it returns, so OnDestroy still finds a live page. The
// brush goes last because OnEditColour lends it to the window's edits.
RoutingPage::~RoutingPage() {
  if (m_hWnd && IsWindow(m_hWnd))
    DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  if (m_hBackBrush)
    DeleteObject(m_hBackBrush);
  m_hBackBrush = nullptr;
}

int RoutingPage::Create(const Roles& command, HWND parent) {
  if (!command)
    return -1;
  // The roles are fetched before the dialog is made: CreateDialogParamW sends WM_INITDIALOG before
  // it returns, and OnInitDialog already calls through them. The window handle is stored by
  // DialogProc.
  m_pCommand = command.Get<RouteSession>();
  m_pLoop = command.Get<RouteLoopControl>();
  m_pInput = command.Get<RouteInputFrame>();
  m_pSteps = command.Get<RouteSteps>();
  m_pPreview = command.Get<RoutePreviewControl>();
  m_pBuilt = command.Get<RouteBuiltState>();
  m_pHeaderSettings = command.Get<RouteHeaderSettings>();
  ModuleResourceScope resources;
  CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_ROUTING_PAGE), parent, &RoutingPage::DialogProc,
                     reinterpret_cast<LPARAM>(this));
  return 0;
}

INT_PTR CALLBACK RoutingPage::DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* page = reinterpret_cast<RoutingPage*>(lParam);
    // The page pointer travels in the creation parameter and is kept with the window, where the
    // later messages find it until OnDestroy clears it.
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    if (!page)
      return FALSE;
    page->m_hWnd = window;
    return page->OnInitDialog();
  }
  // Messages before WM_INITDIALOG find no page.
  auto* page = reinterpret_cast<RoutingPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return page ? page->OnMessage(msg, wParam, lParam) : FALSE;
}

INT_PTR RoutingPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_DESTROY: OnDestroy(); return 0;
  case WM_COMMAND: OnCommand(wParam, lParam); return TRUE;
  case WM_NOTIFY: {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || header->code != TTN_GETDISPINFOW)
      return FALSE;
    auto* request = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    const int id = static_cast<int>(header->idFrom);
    // The ids run from the dX button to the radius button at RWC_HOLD_LAST + 1. RWC_HOLD_LAST is
    // the angle; the others, the radius among them, share the distance text.
    if (id >= RWC_HOLD_FIRST && id <= RWC_HOLD_LAST + 1) {
      // The measure buttons' two texts, loaded once.
      KyrStringW& text = id == RWC_HOLD_LAST ? m_angleTip : m_distanceTip;
      if (text.IsEmpty())
        LoadResString(text, id == RWC_HOLD_LAST ? IDS_RP_MEASURE_ANGLE : IDS_RP_MEASURE_DISTANCE);
      // The tool tip keeps this pointer after the handler returns, so the text lives in a member.
      // A null hinst marks it as a string and not a resource id.
      request->lpszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(text));
      request->hinst = nullptr;
    } else {
      LoadToolTipText(request);
    }
    return TRUE;
  }
  // The brush is returned directly, as a dialog procedure must do for the WM_CTLCOLOR messages.
  case WM_CTLCOLOREDIT: return OnEditColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
  case WM_ROUTE_TYPED_KEY: OnTypedKey(wParam); return TRUE;
  case WM_ROUTE_EDIT_KEY: OnEditKey(wParam); return TRUE;
  default: return FALSE;
  }
}

BOOL RoutingPage::OnInitDialog() {
  if (!m_pCommand) {
    DestroyWindow(m_hWnd);
    return FALSE;
  }
  // The edits are looked up first because the hold buttons and the measure bar layout depend on
  // them, and the bars are made before SetMode checks buttons on them.
  for (int i = 0; i < 6; ++i)
    m_hEdits[i] = GetDlgItem(m_hWnd, kEdits[i]);
  CreateToolbar();
  HideMeasureBarsOnNewHosts();
  LoadIcons();
  SetMode(6);
  // This writes 0.000 as the radius without touching the radius setting, since WriteEdit silences
  // the change; the ShowLength call after it then puts in the minimal radius for both.
  ClearCoordinateEdits(true);
  ShowLength(MinBendRadius());
  return TRUE;
}

void RoutingPage::OnDestroy() {
  // ImageList_GetIcon made these icons as copies of their own, so the page has to destroy them
  // apart from the lists.
  for (HICON& icon : m_hIcons)
    if (icon) {
      DestroyIcon(icon);
      icon = nullptr;
    }
  // These are the page's own lists. The common lists of the measure bars are not among them and
  // must stay alive, as the host owns them.
  for (HIMAGELIST& list : m_hImages)
    if (list) {
      ImageList_Destroy(list);
      list = nullptr;
    }
  for (HWND* bar : {&m_hModeBar, &m_hPlaneBar, &m_hDirectionBar, &m_hToolsBar}) {
    if (*bar && IsWindow(*bar))
      DestroyWindow(*bar);
    *bar = nullptr;
  }
  for (HWND& bar : m_hMeasureBars) {
    if (bar && IsWindow(bar))
      DestroyWindow(bar);
    bar = nullptr;
  }
  for (HWND& edit : m_hEdits)
    edit = nullptr;
  // Messages that still arrive after this find no page and get FALSE from DialogProc, so they
  // cannot reach the cleared members.
  SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  m_hWnd = nullptr;
}

void RoutingPage::CreateToolbar() {
  TBBUTTON modes[kModeButtonCount];
  for (int i = 0; i < kModeButtonCount; ++i)
    modes[i] = Button(i, kModeButtons[i].command, TBSTYLE_CHECKGROUP);
  // Wrapping after the sixth and the twelfth button lays the seventeen out in rows of 6, 6 and 5.
  modes[5].fsState |= TBSTATE_WRAP;
  modes[11].fsState |= TBSTATE_WRAP;
  TBBUTTON planes[3], axes[3];
  for (int i = 0; i < 3; ++i) {
    // A plane excludes the other two, so the planes form a check group; the axes are plain checks
    // because two of them can be chosen together.
    planes[i] = Button(i, kPlaneButtons[i], TBSTYLE_CHECKGROUP);
    axes[i] = Button(i, kAxisButtons[i], TBSTYLE_CHECK);
  }
  const TBBUTTON tools[] = {
      Button(0, ID_RP_SHOW_ALL_UCS, TBSTYLE_CHECK),
      Button(1, ID_RP_SHOW_ALL_DIMENSIONS, TBSTYLE_CHECK),
      Button(2, ID_RP_SETTINGS, TBSTYLE_BUTTON, TBSTATE_ENABLED | TBSTATE_WRAP),
      Button(3, ID_RP_GENERATE_SKETCH, TBSTYLE_BUTTON),
      Button(4, ID_RP_UNDO, TBSTYLE_BUTTON),
      Button(5, ID_RP_REDO, TBSTYLE_BUTTON),
  };
  // Lists 0 to 5 come in pairs, the normal pictures at the even index and the disabled ones right
  // after. The loop below relies on it when it takes images + 1.
  m_hImages[0] = LoadImages(IDB_RP_MODES, 32, 20);
  m_hImages[1] = LoadImages(IDB_RP_MODES_DISABLED, 32, 20);
  m_hImages[2] = LoadImages(IDB_P3C_PLANES, 24, 15);
  m_hImages[3] = LoadImages(IDB_RP_PLANES_DISABLED, 24, 15);
  m_hImages[4] = LoadImages(IDB_P3C_AXES, 24, 15);
  m_hImages[5] = LoadImages(IDB_RP_AXES_DISABLED, 24, 15);
  m_hImages[6] = LoadImages(IDB_RP_TOOLS, 24, 20);
  const struct {
    HWND* bar;
    const TBBUTTON* buttons;
    int count;
    int place;
    int images;
  } bars[] = {{&m_hModeBar, modes, kModeButtonCount, static_cast<int>(IDC_RP_MODE_BAR), 0},
              {&m_hPlaneBar, planes, 3, static_cast<int>(IDC_RP_PLANE_BAR), 2},
              {&m_hDirectionBar, axes, 3, static_cast<int>(IDC_RP_DIRECTION_BAR), 4},
              {&m_hToolsBar, tools, 6, static_cast<int>(IDC_RP_TOOLS_BAR), 6}};
  for (const auto& b : bars) {
    *b.bar = CreateToolbarInPlace(m_hWnd, b.buttons, b.count, b.place, m_hImages[b.images], nullptr);
    // The tools bar has no disabled pictures: the list after its own, 7, holds the polar labels
    // and must not be attached here.
    if (*b.bar && b.images != 6 && m_hImages[b.images + 1])
      SendMessageW(*b.bar, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hImages[b.images + 1]));
  }
  // The measure buttons show image 99 of the host's common lists, which the host owns.
  HIMAGELIST common = GetCommonImageList16x16();
  HIMAGELIST commonDisabled = GetCommonImageListDisabled16x16();
  for (int i = 0; i < 6; ++i) {
    const int id = RWC_HOLD_FIRST + i;
    // The first five buttons stay down and so mark their edit as held; the radius button is a
    // plain push button that starts one measurement and holds nothing.
    const TBBUTTON measure[] = {Button(99, id, i < 5 ? TBSTYLE_CHECK : TBSTYLE_BUTTON)};
    m_hMeasureBars[i] = CreateToolbarInPlace(m_hWnd, measure, 1, id, common, nullptr);
    if (m_hMeasureBars[i] && commonDisabled)
      SendMessageW(m_hMeasureBars[i], TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(commonDisabled));
  }
  if (m_hToolsBar)
    ShowToolbarButton(m_hToolsBar, ID_RP_GENERATE_SKETCH, false);
}

// On the newer 3D platform the host measures by itself: the measure buttons go and each edit
// takes their room.
void RoutingPage::HideMeasureBarsOnNewHosts() {
  if (!gpKyContext || !gpKyNativeGate || !(gpKyContext->getHostType() & 0x2000))
    return;
  // The top byte of the version has to be above 0x15: 0x16000000 gives 0x16 and goes on,
  // 0x15FFFFFF gives 0x15 and leaves the bars in place.
  if ((gpKyNativeGate->getNativeVersion() >> 24) <= 0x15)
    return;
  for (int i = 0; i < 6; ++i) {
    if (!m_hMeasureBars[i] || !m_hEdits[i])
      continue;
    ShowWindow(m_hMeasureBars[i], SW_HIDE);
    RECT edit{}, bar{};
    GetChildRect(m_hWnd, m_hEdits[i], &edit);
    GetChildRect(m_hWnd, m_hMeasureBars[i], &bar);
    // The edit keeps its left side and grows to the bar's right side, the radius edit to 6 pixels
    // less. With edit.left 10 and bar.right 80 the widths are 70 and 64.
    const int right = kEdits[i] == RWC_EDIT_RADIUS ? bar.right - 6 : bar.right;
    SetWindowPos(m_hEdits[i], nullptr, 0, 0, right - edit.left, edit.bottom - edit.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void RoutingPage::LoadIcons() {
  m_hImages[7] = LoadImages(IDB_P3C_POLAR_LABELS, 16, 16);
  m_hImages[8] = LoadImages(IDB_P3C_OFFSET_LABELS, 16, 16);
  const struct {
    int list, image, control;
  } kIcons[] = {{7, 0, static_cast<int>(IDC_P3C_LENGTH_ICON)}, {7, 1, static_cast<int>(IDC_P3C_ANGLE_ICON)},
                {7, 2, static_cast<int>(IDC_RP_ENTER_ICON)},   {8, 0, static_cast<int>(IDC_P3C_DX_ICON)},
                {8, 1, static_cast<int>(IDC_P3C_DY_ICON)},     {8, 2, static_cast<int>(IDC_P3C_DZ_ICON)},
                {8, 3, static_cast<int>(IDC_P3C_RADIUS_ICON)}};
  // The icons are kept slot by slot for OnDestroy, because a static control does not destroy the
  // icon it is given. The table's seven rows need as many slots in m_hIcons.
  int slot = 0;
  for (const auto& icon : kIcons) {
    HICON made = m_hImages[icon.list] ? ImageList_GetIcon(m_hImages[icon.list], icon.image, ILD_NORMAL) : nullptr;
    m_hIcons[slot++] = made;
    if (HWND label = GetDlgItem(m_hWnd, icon.control))
      SendMessageW(label, STM_SETICON, reinterpret_cast<WPARAM>(made), 0);
  }
}

// ---- Control helpers ----

HWND RoutingPage::GetMeasureBar(int id) const {
  // The hold ids are consecutive and in the order of kEdits: 1285 gives bar 0 for dX, 1288 gives
  // bar 3 for the length.
  return id >= RWC_HOLD_FIRST && id <= RWC_HOLD_LAST + 1 ? m_hMeasureBars[id - RWC_HOLD_FIRST] : nullptr;
}

HWND RoutingPage::BarOf(int command) const {
  // Finds the bar that carries a command, so that Check, Enable, Checked and ButtonEnabled need
  // just the id. The range tests rely on the plane, arrow and hold ids being consecutive.
  if (command >= RWC_SQUARE_XY && command <= RWC_SQUARE_YZ)
    return m_hPlaneBar;
  if (command >= RWC_ARROW_X && command <= RWC_ARROW_Z)
    return m_hDirectionBar;
  if (command >= RWC_HOLD_FIRST && command <= RWC_HOLD_LAST + 1)
    return GetMeasureBar(command);
  if (command == ID_RP_SHOW_ALL_UCS || command == ID_RP_SHOW_ALL_DIMENSIONS || command == ID_RP_SETTINGS ||
      command == ID_RP_GENERATE_SKETCH || command == ID_RP_UNDO || command == ID_RP_REDO)
    return m_hToolsBar;
  for (const auto& b : kModeButtons)
    if (b.command == command)
      return m_hModeBar;
  // A command without a button, such as kModeCoil, ends here; the helpers then do nothing or
  // answer false.
  return nullptr;
}

bool RoutingPage::Checked(int command) const {
  HWND bar = BarOf(command);
  if (!bar)
    return false;
  // The bar answers -1 for a command it does not know; as that value has the checked bit set, it
  // is ruled out first.
  const LRESULT state = SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0);
  return state != -1 && (state & TBSTATE_CHECKED) != 0;
}

void RoutingPage::Check(int command, bool checked) {
  if (HWND bar = BarOf(command))
    SetToolbarButtonChecked(bar, command, checked);
}

void RoutingPage::Enable(int command, bool enable) {
  if (HWND bar = BarOf(command))
    SetToolbarButtonEnabled(bar, command, enable);
}

bool RoutingPage::ButtonEnabled(int command) const {
  HWND bar = BarOf(command);
  if (!bar)
    return false;
  const LRESULT state = SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0);
  return state != -1 && (state & TBSTATE_ENABLED) != 0;
}

void RoutingPage::EnableControl(int id, bool enable) {
  if (HWND control = m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr)
    EnableWindow(control, enable ? TRUE : FALSE);
}

bool RoutingPage::ControlEnabled(int id) const {
  HWND control = m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr;
  return control && IsWindowEnabled(control);
}

bool RoutingPage::RadioChecked(int id) const { return m_hWnd && IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }

void RoutingPage::CheckRadio(int id, bool checked) {
  if (m_hWnd)
    CheckDlgButton(m_hWnd, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void RoutingPage::WriteEdit(int id, const char* text) {
  if (!m_hWnd)
    return;
  // Setting the text sends EN_CHANGE before the call returns. The flag makes OnBendRadiusChanged
  // ignore it, so a rounded read-out is not taken for the user's typing.
  m_bWriting = true;
  SetDlgItemTextW(m_hWnd, id, Wide(text).c_str());
  m_bWriting = false;
}

void RoutingPage::SetButtonStyle(HWND bar, int command, BYTE style) {
  if (!bar)
    return;
  TBBUTTONINFOW info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STYLE;
  if (SendMessageW(bar, TB_GETBUTTONINFOW, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info)) < 0)
    return;
  // Both the check and the group bit are cleared first, since going from TBSTYLE_CHECKGROUP to
  // TBSTYLE_CHECK would otherwise leave the group bit on. The other style bits survive.
  info.fsStyle = static_cast<BYTE>((info.fsStyle & ~(TBSTYLE_CHECK | TBSTYLE_GROUP)) | style);
  SendMessageW(bar, TB_SETBUTTONINFOW, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&info));
}

bool RoutingPage::IsButtonChecked(int id) const { return Checked(id); }

void RoutingPage::SetButtonChecked(int id, bool checked) { Check(id, checked); }

double RoutingPage::GetEditValue(int id) const {
  double value = 0.0;
  if (m_hWnd)
    ReadDialogDouble(m_hWnd, id, &value, false);
  return value;
}

double RoutingPage::MinBendRadius() const {
  // Without a command this is 0, the value at which UpdatePointInfo and OnBendingToggled rule
  // bending out.
  return m_pCommand ? m_pCommand->RouteManager().GetPipelineSettings().m_dMinBendRadius : 0.0;
}

bool RoutingPage::RouteEmpty() const { return !m_pCommand || m_pCommand->RouteManager().IsEmpty(); }

void RoutingPage::HidePopup() {
  if (m_pCommand && m_pCommand->Wizard() && m_pCommand->Wizard()->IsPopupVisible())
    m_pCommand->Wizard()->ShowForDimension(false);
}

int RoutingPage::ModeButton(int mode) {
  // Modes 8, 10, 11 and 14 have no button of their own: 8 lights the button that sets mode 7, 10
  // and 11 the one for 9, and 14 the one for 13.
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
  // Modes 24 and 26, for example, light no button.
  return 0;
}

// SetMode saves the input controls when it enters one of these modes from outside the group and
// puts them back on leaving it.
bool RoutingPage::IsOneShot(int mode) { return (mode >= 16 && mode <= 22) || mode == 25 || mode == 27 || mode == 28; }

// ---- Set mode ----

void RoutingPage::SetMode(int mode) {
  // The steps depend on their order: the old mode's leftovers are cleared, the command is
  // switched, and then the controls are set up from the state it holds.
  if (!m_pCommand)
    return;
  RouteSession& c = *m_pCommand;
  const RoutingState& s = c.Routing();
  HidePopup();
  // The command may have switched its state before it asks the page: the controls were set
  // up for the mode shown last.
  const int old = m_nShownMode;
  // Leaving modes 16 to 21 posts Escape to the host's main window. It is posted and not sent, so
  // it waits in the queue while the switch goes on.
  if ((old >= 16 && old <= 21) && gpKyContext)
    if (HWND main = gpKyContext->getMainWindow())
      PostMessageW(main, WM_KEYDOWN, VK_ESCAPE, 0);
  // This refreshes m_bTurningAllowed for the current point, which the next test uses to turn a
  // request for mode 12 into mode 6.
  UpdatePointInfo();
  if (mode == 12 && !m_bTurningAllowed)
    mode = 6;
  // The flag is worked out from the mode the state holds before this call, so it is false when
  // that mode was a one-shot one.
  m_pLoop->SwitchMode(mode, !IsOneShot(s.m_nMode));
  m_nShownMode = mode;
  const bool empty = RouteEmpty();
  ShowModeButtons(mode, empty);

  // Going from one one-shot mode to another, say 16 to 17, keeps the first snapshot; a second one
  // would record the controls as the pick had already disabled them.
  if (IsOneShot(mode) && !IsOneShot(old))
    SaveControlState();
  // The early return matters: the set-up below would replace the restored choices, for mode 6 with
  // the XY plane and the X axis.
  if (!IsOneShot(mode) && IsOneShot(old)) {
    RestoreControlState();
    m_pSteps->UpdateStepDialog();
    m_pPreview->ShowCompass(true);
    return;
  }
  // In mode 8 a checked plane can be clicked off again, which a check group does not allow;
  // SetBasePlane then handles the case of no plane.
  for (int plane : kPlaneButtons)
    SetButtonStyle(m_hPlaneBar, plane, mode == 8 ? TBSTYLE_CHECK : TBSTYLE_CHECKGROUP);

  switch (mode) {
  case 6:
  case 11: SetUpSegmentInput(empty); break;
  case 8: SetUpPointMove(); break;
  case 10:
    if (c.Wizard())
      c.Wizard()->ShowForDimension(true);
    break;
  case 12: SetUpTurnInput(); break;
  case 14: SetUpDirectionInput(); break;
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
  case 28: SetUpPick(mode); break;
  default: SetUpNoInput(); break;
  }
  // Runs after the set-up because a hold button is enabled exactly when its edit is.
  EnableMeasureButtons();
  if (mode == 12) {
    // The turn starts from a length of twice the bend radius, 100.000 for a radius of 50, and
    // angle 0. The length is held after it is written, as ShowCoordinates skips a held edit, and
    // later read-outs then leave it alone.
    ShowCoordinates(2.0 * m_pHeaderSettings->BendRadius(), 0.0);
    Check(RWC_HOLD_FIRST + 3, true);
  }
  m_pSteps->UpdateStepDialog();
  m_pPreview->ShowCompass(true);
}

void RoutingPage::ShowModeButtons(int mode, bool empty) {
  // Clearing the whole bar first leaves no stale check when the new mode has no button, as with
  // mode 24.
  for (const auto& b : kModeButtons)
    Check(b.command, false);
  if (const int button = ModeButton(mode))
    Check(button, true);
  for (const auto& b : kModeButtons) {
    bool enable = !empty;
    // These three set modes 6, 25 and 23, the ones that can be entered on an empty route. Button
    // 1649, mode 12, also needs a point where a turn is allowed.
    if (b.command == 1647 || b.command == 1068 || b.command == 59964)
      enable = true;
    else if (b.command == 1649)
      enable = !empty && m_bTurningAllowed;
    Enable(b.command, enable);
  }
}

void RoutingPage::CheckOnly(const int (&buttons)[3], int which) {
  // A which of -1 matches no position and so unchecks the three.
  for (int i = 0; i < 3; ++i)
    Check(buttons[i], i == which);
}

void RoutingPage::EnablePlaneAndAxisButtons(bool enable) {
  for (int i = 0; i < 3; ++i) {
    Enable(kPlaneButtons[i], enable);
    Enable(kAxisButtons[i], enable);
  }
}

void RoutingPage::EnableCoordinateEdits(bool enable) {
  // The sixth edit, the radius, is left out because bending governs it.
  for (int i = 0; i < 5; ++i)
    EnableControl(kEdits[i], enable);
}

// Modes 6 and 11: the next segment typed or measured, on the XY plane along X.
void RoutingPage::SetUpSegmentInput(bool empty) {
  m_pInput->SetInputFrame(1, 1);
  EnableControl(IDC_RP_ENTER, true);
  for (int axis : kAxisButtons)
    SetButtonStyle(m_hDirectionBar, axis, TBSTYLE_CHECK);
  EnableControl(IDC_RP_ORTHOGONAL, true);
  EnableControl(IDC_RP_POLAR, true);
  for (int plane : kPlaneButtons)
    Enable(plane, true);
  CheckOnly(kPlaneButtons, 0);
  Enable(RWC_ARROW_X, true);
  Enable(RWC_ARROW_Y, true);
  // Z lies outside the XY plane that this mode starts with.
  Enable(RWC_ARROW_Z, false);
  CheckOnly(kAxisButtons, 0);
  // The plane comes before the coordinate kind: both end in ApplyDirectionButtons, which opens the
  // edits for the plane and axes chosen by then.
  SetBasePlaneXY();
  SetCoordinateKind(true, false);
  // An empty route: the first segment is typed as coordinates, with nothing else to choose.
  if (empty) {
    // This has to follow the calls above, since SetBasePlane enables the two axis buttons of its
    // plane again.
    EnablePlaneAndAxisButtons(false);
    EnableControl(IDC_RP_ORTHOGONAL, false);
    EnableControl(IDC_RP_POLAR, false);
    EnableControl(IDC_RP_BENDING, false);
    EnableControl(RWC_EDIT_RADIUS, false);
    // With the whole text selected, the first typed character replaces it.
    SendDlgItemMessageW(m_hWnd, RWC_EDIT_X, EM_SETSEL, 0, -1);
  }
  m_pPreview->ShowCurrentSegment(true, false);
}

// Mode 8: the picked point moves along the axes of a plane the user checks.
void RoutingPage::SetUpPointMove() {
  m_pInput->SetInputFrame(0, 0);
  EnableControl(IDC_RP_ENTER, true);
  for (int axis : kAxisButtons)
    SetButtonStyle(m_hDirectionBar, axis, TBSTYLE_CHECK);
  EnableControl(IDC_RP_ORTHOGONAL, false);
  EnableControl(IDC_RP_POLAR, false);
  for (int plane : kPlaneButtons)
    Enable(plane, true);
  // The user has to choose the plane first; SetBasePlane enables the axis buttons when one is
  // checked.
  CheckOnly(kPlaneButtons, -1);
  for (int axis : kAxisButtons)
    Enable(axis, false);
  CheckOnly(kAxisButtons, -1);
  // Both flags false means that the kind is read from the radio buttons, which keep their choice
  // although they are disabled here.
  SetCoordinateKind(false, false);
  m_pPreview->ShowCurrentSegment(true, false);
}

// Mode 12: the turn typed as a length and an angle in the YZ plane of the segment.
void RoutingPage::SetUpTurnInput() {
  // Plane 3 and axis 2 are YZ and Y, the same pair that is checked below as positions 2 and 1.
  m_pInput->SetInputFrame(3, 2);
  m_pInput->SetInputKind(false, true);
  m_pInput->SetBending(false);
  CheckRadio(IDC_RP_POLAR, true);
  CheckRadio(IDC_RP_ORTHOGONAL, false);
  EnableControl(IDC_RP_ORTHOGONAL, false);
  EnableControl(IDC_RP_POLAR, false);
  EnableControl(IDC_RP_ENTER, true);
  EnableControl(RWC_EDIT_LENGTH, true);
  EnableControl(RWC_EDIT_ANGLE, true);
  // Positions 0 to 2 are dX, dY and dZ, which a polar turn does not use.
  for (int i = 0; i < 3; ++i)
    EnableControl(kEdits[i], false);
  CheckOnly(kAxisButtons, 1);
  CheckOnly(kPlaneButtons, 2);
  EnablePlaneAndAxisButtons(false);
  CheckRadio(IDC_RP_BENDING, false);
  EnableControl(IDC_RP_BENDING, false);
  EnableControl(RWC_EDIT_RADIUS, false);
  // The UCS is aligned before the compass is centred on it; the other way round the compass would
  // be placed by the old UCS.
  m_pSteps->AlignUcsToSegment(false);
  m_pInput->CentreCompassOnUcs();
  m_pPreview->ShowUcsPreview(false);
}

// Mode 14: only the angle of the new direction can be typed.
void RoutingPage::SetUpDirectionInput() {
  m_pInput->SetInputFrame(1, 1);
  m_pInput->SetInputKind(false, true);
  EnableControl(IDC_RP_ORTHOGONAL, false);
  EnableControl(IDC_RP_POLAR, false);
  EnableControl(IDC_RP_ENTER, false);
  for (int i = 0; i < 5; ++i)
    EnableControl(kEdits[i], kEdits[i] == RWC_EDIT_ANGLE);
  EnablePlaneAndAxisButtons(false);
  CheckOnly(kAxisButtons, 0);
  CheckOnly(kPlaneButtons, 0);
  // These buttons set modes 25 and 27. ShowModeButtons has just enabled them where the route
  // allowed it, so they are turned off after it.
  Enable(1068, false);
  Enable(1644, false);
}

// The pick modes: nothing typed, the checks kept; some picks need the route's UCSs,
// dimensions or the bend radius shown.
void RoutingPage::SetUpPick(int mode) {
  RouteSession& c = *m_pCommand;
  const RoutingState& s = c.Routing();
  EnableControl(IDC_RP_ORTHOGONAL, false);
  EnableControl(IDC_RP_POLAR, false);
  EnableControl(IDC_RP_ENTER, false);
  EnableCoordinateEdits(false);
  EnablePlaneAndAxisButtons(false);
  if (mode == 28 && !s.m_bShowAllDimensions) {
    // The button is checked before the toggle method runs, because that method takes the new
    // setting from the button. With the dimensions on, it also does not leave mode 28.
    m_pPreview->SetShowAllDimensions(true);
    Check(ID_RP_SHOW_ALL_DIMENSIONS, true);
    ToggleShowAllDimensions();
  } else if (mode == 27 && !s.m_bShowAllUcs) {
    m_pPreview->SetShowAllUcs(true);
    Check(ID_RP_SHOW_ALL_UCS, true);
    ToggleShowAllUcs();
  } else if (mode == 19 && MinBendRadius() > 0.0) {
    // Mode 19 works with the bend radius, so bending is switched on for the user. OnBendingToggled
    // reads the check box, which is why that is set first.
    EnableControl(IDC_RP_BENDING, true);
    CheckRadio(IDC_RP_BENDING, true);
    EnableControl(RWC_EDIT_RADIUS, true);
    OnBendingToggled();
  }
}

// Every other mode: no input on the page at all.
void RoutingPage::SetUpNoInput() {
  // Frame 0, 0 means no plane and no axis, in line with the buttons unchecked below.
  m_pInput->SetInputFrame(0, 0);
  m_pInput->SetInputKind(false, false);
  EnableControl(IDC_RP_ORTHOGONAL, false);
  EnableControl(IDC_RP_POLAR, false);
  EnableControl(IDC_RP_ENTER, false);
  EnableCoordinateEdits(false);
  EnableControl(IDC_RP_BENDING, false);
  EnableControl(RWC_EDIT_RADIUS, false);
  CheckOnly(kPlaneButtons, -1);
  CheckOnly(kAxisButtons, -1);
  EnablePlaneAndAxisButtons(false);
}

void RoutingPage::SetRoutingMode(int mode) {
  if (!m_pCommand || mode == m_pCommand->Routing().m_nMode)
    return;
  RouteSession& c = *m_pCommand;
  // The built state is released before the mode changes, and just when built parts are shown,
  // fittings are not suppressed and the route really has such objects.
  if (m_pBuilt->BuiltPartsShown() && !m_pBuilt->FittingsSuppressed() && HasBuiltObjects(c.RouteManager()))
    m_pBuilt->ReleaseBuiltState(false);
  SetMode(mode);
  // The running pick is interrupted after the switch, so that what follows it already sees the new
  // mode.
  m_pLoop->InterruptPick();
}

// ---- Point info, option and undo buttons ----

void RoutingPage::UpdatePointInfo() {
  if (!m_pCommand)
    return;
  RouteSession& c = *m_pCommand;
  const RoutingState& s = c.Routing();
  const int mode = s.m_nMode;
  if (mode != 0) {
    // One answer about the current point decides both whether mode 12 is offered and whether a
    // bend is possible there.
    const bool oneStraight = m_pInput->CanTurnAtCurrentPoint();
    m_pInput->EnableCompass(mode == 12 || mode == 14 || (mode == 6 && s.m_bPolarInput));
    m_pPreview->ShowAxesPreview(s.m_compass.m_bEnabled, true);
    m_bTurningAllowed = oneStraight;
    Enable(1649, !RouteEmpty() && m_bTurningAllowed);
    if (MinBendRadius() == 0.0)
      m_bBendingAllowed = false;
    else
      m_bBendingAllowed = oneStraight || mode == 19;
    // A turn fixes its own geometry, so mode 12 overrules the result above.
    if (mode == 12)
      m_bBendingAllowed = false;
    if (!m_bBendingAllowed) {
      CheckRadio(IDC_RP_BENDING, false);
      // Clearing the check box sends no command, so the handler is called by hand to switch
      // bending off in the command as well.
      OnBendingToggled();
    }
    // In mode 19 the box is locked, while the radius stays open for as long as the box is checked.
    EnableControl(IDC_RP_BENDING, m_bBendingAllowed && mode != 19);
    EnableControl(RWC_EDIT_RADIUS, m_bBendingAllowed && RadioChecked(IDC_RP_BENDING));
  }
  EnableMeasureButtons();
  UpdateUndoButtons();
}

void RoutingPage::UpdateOptionButtons() {
  if (!m_pCommand)
    return;
  const RoutingState& s = m_pCommand->Routing();
  for (int i = 0; i < 3; ++i)
    Check(kPlaneButtons[i], s.m_nBasePlane == i + 1);
  // Axis choices 1 to 3 are X, Y and Z alone; 4 is X with Y, 5 is X with Z and 6 is Y with Z. A
  // choice of 5 thus checks X and Z.
  const int axis = s.m_nAxisChoice;
  Check(RWC_ARROW_X, axis == 1 || axis == 4 || axis == 5);
  Check(RWC_ARROW_Y, axis == 2 || axis == 4 || axis == 6);
  Check(RWC_ARROW_Z, axis == 3 || axis == 5 || axis == 6);
  CheckRadio(IDC_RP_ORTHOGONAL, s.m_bOrthogonalInput != 0);
  CheckRadio(IDC_RP_POLAR, s.m_bPolarInput != 0);
  CheckRadio(IDC_RP_BENDING, s.m_bBendingOn != 0);
  Check(ID_RP_SHOW_ALL_DIMENSIONS, s.m_bShowAllDimensions != 0);
  Check(ID_RP_SHOW_ALL_UCS, s.m_bShowAllUcs != 0);
  // Comes last because it can take bending away again where the current point does not allow it.
  UpdatePointInfo();
}

void RoutingPage::UpdateUndoButtons() {
  if (!m_pCommand)
    return;
  const int count = m_pSteps->GetUndoStepCount();
  const int position = m_pSteps->GetUndoPosition();
  // With two steps, position 2 offers undo alone, position 1 offers both and position 0 offers
  // redo alone.
  Enable(ID_RP_UNDO, count > 0 && position > 0);
  Enable(ID_RP_REDO, count > 0 && position < count);
}

void RoutingPage::EnableMeasureButtons() {
  for (int i = 0; i < 6; ++i) {
    const int id = RWC_HOLD_FIRST + i;
    const bool enable = m_hEdits[i] && IsWindowEnabled(m_hEdits[i]);
    Enable(id, enable);
    // A disabled edit must not stay held: the read-outs skip held edits, and it would go on
    // showing its old text.
    if (!enable)
      Check(id, false);
  }
}

void RoutingPage::SaveControlState() {
  // Slots 0 to 2 are the planes and 3 to 5 the axes. Bending and the radius are not saved, as
  // UpdatePointInfo works them out afresh.
  for (int i = 0; i < 3; ++i) {
    m_saved.buttonEnabled[i] = ButtonEnabled(kPlaneButtons[i]);
    m_saved.buttonChecked[i] = Checked(kPlaneButtons[i]);
    m_saved.buttonEnabled[3 + i] = ButtonEnabled(kAxisButtons[i]);
    m_saved.buttonChecked[3 + i] = Checked(kAxisButtons[i]);
  }
  m_saved.radioEnabled[0] = ControlEnabled(IDC_RP_ORTHOGONAL);
  m_saved.radioEnabled[1] = ControlEnabled(IDC_RP_POLAR);
  m_saved.radioChecked[0] = RadioChecked(IDC_RP_ORTHOGONAL);
  m_saved.radioChecked[1] = RadioChecked(IDC_RP_POLAR);
  for (int i = 0; i < 5; ++i)
    m_saved.editEnabled[i] = ControlEnabled(kEdits[i]);
  m_saved.enterEnabled = ControlEnabled(IDC_RP_ENTER);
}

void RoutingPage::RestoreControlState() {
  // Setting checks this way sends no commands, so the controls change without the plane, axis or
  // kind handlers running.
  for (int i = 0; i < 3; ++i) {
    Enable(kPlaneButtons[i], m_saved.buttonEnabled[i]);
    Check(kPlaneButtons[i], m_saved.buttonChecked[i]);
    Enable(kAxisButtons[i], m_saved.buttonEnabled[3 + i]);
    Check(kAxisButtons[i], m_saved.buttonChecked[3 + i]);
  }
  EnableControl(IDC_RP_ORTHOGONAL, m_saved.radioEnabled[0]);
  EnableControl(IDC_RP_POLAR, m_saved.radioEnabled[1]);
  CheckRadio(IDC_RP_ORTHOGONAL, m_saved.radioChecked[0]);
  CheckRadio(IDC_RP_POLAR, m_saved.radioChecked[1]);
  for (int i = 0; i < 5; ++i)
    EnableControl(kEdits[i], m_saved.editEnabled[i]);
  EnableControl(IDC_RP_ENTER, m_saved.enterEnabled);
  EnableMeasureButtons();
}

// ---- Plane, direction, coordinate kind, bending ----

void RoutingPage::SetBasePlane(int plane) {
  if (!m_pCommand || plane < 1 || plane > 3)
    return;
  const RoutingState& s = m_pCommand->Routing();
  const int button = kPlaneButtons[plane - 1];
  if (s.m_nMode == 8) {
    // The planes are plain check buttons in this mode, so the other two are released by hand.
    for (int other : kPlaneButtons)
      if (other != button)
        Check(other, false);
    // A click on the checked plane has released it. Plane 0 then offers no axis, and
    // ApplyDirectionButtons passes axis choice 0 on.
    if (!Checked(button)) {
      for (int axis : kAxisButtons) {
        Check(axis, false);
        Enable(axis, false);
      }
      m_pInput->SetBasePlane(0);
      ApplyDirectionButtons();
      return;
    }
    if (m_pCommand->Wizard() && m_pCommand->Wizard()->IsPopupVisible()) {
      m_pCommand->Wizard()->ShowForDimension(false);
      m_pPreview->ShowBranchPreview(false, false);
    }
  }
  // The plane's two axes are offered, its first one checked.
  const bool axisOn[3][3] = {{true, true, false}, {true, false, true}, {false, true, true}};
  // For plane 3, YZ, the first axis is Y at position 1; the other two planes start with X.
  const int first = plane == 3 ? 1 : 0;
  for (int i = 0; i < 3; ++i) {
    Check(kAxisButtons[i], i == first);
    Enable(kAxisButtons[i], axisOn[plane - 1][i]);
  }
  // The plane goes to the command before the axes, because ApplyDirectionButtons reads both from
  // the state to decide which edits open.
  m_pInput->SetBasePlane(plane);
  ApplyDirectionButtons();
}

void RoutingPage::ApplyDirectionButtons() {
  if (!m_pCommand)
    return;
  RouteSession& c = *m_pCommand;
  const RoutingState& s = c.Routing();
  const bool x = Checked(RWC_ARROW_X), y = Checked(RWC_ARROW_Y), z = Checked(RWC_ARROW_Z);
  // Three checked axes have no code, so the choice in use is kept in that case.
  if (!(x && y && z)) {
    m_pInput->ChooseAxes(x && y ? 4 : x && z ? 5 : y && z ? 6 : x ? 1 : y ? 2 : z ? 3 : 0);
  }
  const int constraint = s.m_nAxisChoice;
  const int plane = s.m_nBasePlane;
  bool dx = false, dy = false, dz = false, polar = false;
  if (constraint == 0) {
    if (plane >= 1 && plane <= 3) {
      // With no axis chosen both axes of the plane are open: plane 2, XZ, gives dX and dZ.
      dx = plane != 3;
      dy = plane != 2;
      dz = plane != 1;
    }
  } else if (constraint <= 3) {
    // A single axis opens its own edit for orthogonal input, or the length and the angle for polar
    // input.
    if (s.m_bOrthogonalInput) {
      dx = constraint == 1;
      dy = constraint == 2;
      dz = constraint == 3;
    } else if (s.m_bPolarInput) {
      polar = true;
    }
  } else {
    // Two axes close the third edit: choice 5, X with Z, leaves dY disabled.
    dx = constraint != 6;
    dy = constraint != 5;
    dz = constraint != 4;
  }
  EnableControl(RWC_EDIT_X, dx);
  EnableControl(RWC_EDIT_Y, dy);
  EnableControl(RWC_EDIT_Z, dz);
  // The length and the angle are opened here but not closed; SetCoordinateKind does that when the
  // kind changes.
  if (polar) {
    EnableControl(RWC_EDIT_LENGTH, true);
    EnableControl(RWC_EDIT_ANGLE, true);
  }
  for (int i = 0; i < 5; ++i)
    if (m_hEdits[i])
      InvalidateRect(m_hEdits[i], nullptr, TRUE);
  // Follows the edits just switched, so that the hold button of a closed edit is released.
  EnableMeasureButtons();
  m_pSteps->UpdateStepDialog();
  m_pPreview->ShowCompass(false);
  m_pInput->EnableCompass(s.m_bPolarInput != 0);
  m_pSteps->SwitchCoordinateMode(false, true);
}

void RoutingPage::SetCoordinateKind(bool orthogonal, bool polar) {
  if (!m_pCommand || (orthogonal && polar))
    return;
  const RoutingState& s = m_pCommand->Routing();
  if (!orthogonal && !polar) {
    // The user has just clicked a radio button, so the buttons are the source; in the other branch
    // the caller decides and the buttons follow.
    m_pInput->SetInputKind(RadioChecked(IDC_RP_ORTHOGONAL), RadioChecked(IDC_RP_POLAR));
  } else {
    m_pInput->SetInputKind(orthogonal, polar);
    CheckRadio(IDC_RP_ORTHOGONAL, orthogonal);
    CheckRadio(IDC_RP_POLAR, polar);
  }
  for (int i = 0; i < 3; ++i)
    EnableControl(kEdits[i], s.m_bOrthogonalInput != 0);
  EnableControl(RWC_EDIT_LENGTH, s.m_bPolarInput != 0);
  EnableControl(RWC_EDIT_ANGLE, s.m_bPolarInput != 0);
  // Polar input takes one direction at a time, hence the check group; orthogonal input may combine
  // two axes.
  for (int axis : kAxisButtons)
    SetButtonStyle(m_hDirectionBar, axis,
                   s.m_bOrthogonalInput ? TBSTYLE_CHECK
                   : s.m_bPolarInput    ? TBSTYLE_CHECKGROUP
                                        : TBSTYLE_CHECK);
  // Polar entry keeps exactly one direction in the base plane.
  if (s.m_bPolarInput && s.m_nBasePlane >= 1 && s.m_nBasePlane <= 3) {
    // The pair is X and Y for plane 1, X and Z for plane 2, Y and Z for plane 3. The first of them
    // wins when both are checked and is chosen when neither is.
    const int first = s.m_nBasePlane == 3 ? RWC_ARROW_Y : RWC_ARROW_X;
    const int second = s.m_nBasePlane == 1 ? RWC_ARROW_Y : RWC_ARROW_Z;
    if (Checked(first))
      Check(second, false);
    else if (!Checked(second))
      Check(first, true);
  }
  EnableMeasureButtons();
  // Comes last because it narrows the edits opened above to the chosen axes: with X alone checked,
  // just dX stays open for orthogonal input.
  ApplyDirectionButtons();
}

void RoutingPage::OnBendingToggled() {
  if (!m_pCommand)
    return;
  // A minimal radius of 0 keeps bending off whatever the box shows.
  const bool on = RadioChecked(IDC_RP_BENDING) && MinBendRadius() > 0.0;
  m_pInput->SetBending(on);
  EnableControl(RWC_EDIT_RADIUS, on);
  EnableMeasureButtons();
  m_pSteps->UpdateStepDialog();
}

bool RoutingPage::TypedBendRadius(double& radius) const {
  radius = 0.0;
  // A text that holds no finite number as a whole leaves the radius in use as it was; a disabled
  // edit reads 0.
  const bool read = ReadDialogDouble(m_hWnd, RWC_EDIT_RADIUS, &radius, false) || !ControlEnabled(RWC_EDIT_RADIUS);
  return read && radius >= MinBendRadius() - kTol;
}

void RoutingPage::OnBendRadiusChanged() {
  if (!m_pCommand || m_bWriting)
    return;
  double radius = 0.0;
  // A refused text leaves the radius setting as it is, so a half-typed number does not reach the
  // route.
  if (TypedBendRadius(radius))
    m_pHeaderSettings->SetBendRadius(radius);
  // The edit shows at once whether its text is taken: red below the minimal radius.
  if (const HWND edit = GetDlgItem(m_hWnd, RWC_EDIT_RADIUS)) {
    InvalidateRect(edit, nullptr, TRUE);
    UpdateWindow(edit);
  }
}

// ---- Enter ----

void RoutingPage::OnEnter() {
  if (!m_pCommand || !m_hWnd)
    return;
  RouteSession& c = *m_pCommand;
  const RoutingState& s = c.Routing();
  // Returns the value at full precision but rewrites the edit with three decimals: "1,5" becomes
  // "1.500". A disabled edit is set to "0.000" and gives 0.
  const auto readAndRewrite = [&](int id) {
    double value = 0.0;
    ReadDialogDouble(m_hWnd, id, &value, true);
    if (ControlEnabled(id)) {
      char text[64];
      std::snprintf(text, sizeof text, "%.3lf", value);
      WriteEdit(id, text);
    }
    return value;
  };
  // A text that is no number is not read as 0: the step is refused naming it, and the text stays
  // for the user to mend.
  const struct {
    int id;
    bool used;
    const WCHAR* name;
  } typed[] = {{RWC_EDIT_X, s.m_bOrthogonalInput != 0, u"dX"},
               {RWC_EDIT_Y, s.m_bOrthogonalInput != 0, u"dY"},
               {RWC_EDIT_Z, s.m_bOrthogonalInput != 0, u"dZ"},
               {RWC_EDIT_LENGTH, s.m_bPolarInput != 0, u"the length"},
               {RWC_EDIT_ANGLE, s.m_bPolarInput != 0, u"the angle"}};
  // This pass comes before the reads below, which would rewrite a bad text as 0.000. Blank and
  // disabled edits pass it and count as 0.
  for (const auto& edit : typed) {
    KyrStringW text;
    if (edit.used && DialogTextNotNumber(m_hWnd, edit.id, text)) {
      KyrStringW format, message;
      LoadResString(format, IDS_ROUTE_STEP_NOT_NUMBER);
      message.Format(format, edit.name, static_cast<const WCHAR*>(text));
      if (gpKyContext)
        gpKyContext->showMessage(message, 0);
      if (HWND control = GetDlgItem(m_hWnd, edit.id)) {
        SetFocus(control);
        SendMessageW(control, EM_SETSEL, 0, -1);
      }
      return;
    }
  }
  double x = 0.0, y = 0.0, z = 0.0, length = 0.0, angle = 0.0, radius = 0.0;
  if (s.m_bOrthogonalInput) {
    x = readAndRewrite(RWC_EDIT_X);
    y = readAndRewrite(RWC_EDIT_Y);
    z = readAndRewrite(RWC_EDIT_Z);
  }
  if (s.m_bPolarInput) {
    length = readAndRewrite(RWC_EDIT_LENGTH);
    // The edit holds degrees and the command takes radians: 90 becomes about 1.5708.
    angle = readAndRewrite(RWC_EDIT_ANGLE) * kPi / 180.0;
  }
  ReadDialogDouble(m_hWnd, RWC_EDIT_RADIUS, &radius, false);
  (void)radius; // the command bends with its current radius, which the edit keeps up to date
  if (s.m_nMode != 14) {
    m_pSteps->ApplyTypedCoordinates(x, y, z, length, angle);
    return;
  }
  // The typed angle turns the new branch's direction about the UCS Y axis.
  const KyGeVector3d axisX = s.m_ucsX, axisY = s.m_ucsY;
  // The axis is divided by its length below, so a zero or non-finite one has to stop here.
  const double lengthY = axisY.length();
  if (!std::isfinite(lengthY) || lengthY <= 1e-12) {
    KyrTraceW(u"RoutingPage: no UCS Y axis to turn the branch about", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR,
              kSource, __LINE__);
    return;
  }
  const KyGeVector3d k = axisY * (1.0 / lengthY);
  // With X as (1, 0, 0), k as (0, 1, 0) and 90 degrees, cos is 0 and k x v is (0, 0, -1), so the
  // branch turns to minus Z.
  const double cosA = std::cos(angle), sinA = std::sin(angle);
  // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos).
  const KyGeVector3d direction = axisX * cosA + k.crossProduct(axisX) * sinA + k * (k.dotProduct(axisX) * (1.0 - cosA));
  kyrGeomEntArray* lines = m_pPreview->PreviewArray(RPI_SEGMENT_LINES);
  // The direction is written into the first candidate line, so that line must exist. A non-finite
  // direction is refused before it gets into the preview.
  if (!lines || lines->GetSize() == 0 || !std::isfinite(direction.length())) {
    KyrTraceW(u"RoutingPage: no candidate segment to take the typed direction", KYR_TRACE_ERROR_FLAGS,
              KYR_TRACE_ERROR_COLOR, kSource, __LINE__);
    return;
  }
  (*lines)[0].setLine(s.m_ucsOrigin, s.m_ucsOrigin + direction);
  m_pInput->TakeTypedDirection();
  m_pLoop->InterruptPick();
}

// ---- Measure ----

void RoutingPage::OnMeasureButton(int id) {
  if (!m_pCommand || id < RWC_HOLD_FIRST || id > RWC_HOLD_LAST + 1)
    return;
  // The first five buttons toggle: this click has released the button, which ends the hold and
  // measures nothing. The radius button has no such state and measures at each click.
  if (id <= RWC_HOLD_LAST && !Checked(id))
    return;
  const bool angle = id == RWC_HOLD_LAST;
  KyrStringW prompt;
  LoadResString(prompt, angle ? IDS_RP_MEASURE_ANGLE : IDS_RP_MEASURE_DISTANCE);
  HWND wizard = m_hWnd ? GetParent(m_hWnd) : nullptr;
  // The wizard is hidden so that it does not cover the drawing, and it is shown again below
  // whether or not the measurement succeeds.
  if (wizard)
    ShowWindow(wizard, SW_HIDE);
  double value = 0.0;
  const int result = MeasureInDrawing(value, prompt, angle ? 4 : 1);
  if (result >= 0 && std::isfinite(value)) {
    // The host measures angles in radians while the edit takes degrees, so 1.5708 is shown as
    // about 90.
    if (angle)
      value = value * 180.0 / kPi;
    const int edit = kEdits[id - RWC_HOLD_FIRST];
    char text[64];
    // %g drops trailing zeros, so 90 is written as "90". A million becomes "1e+06", which
    // HoldsFiniteNumber accepts.
    std::snprintf(text, sizeof text, "%g", value);
    WriteEdit(edit, text);
    if (HWND control = GetDlgItem(m_hWnd, edit)) {
      RECT r{};
      GetWindowRect(control, &r);
      SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // WriteEdit keeps the change notification from acting, so the measured radius is taken over by
    // this call.
    if (edit == RWC_EDIT_RADIUS)
      OnBendRadiusChanged();
  }
  if (wizard)
    ShowWindow(wizard, SW_SHOW);
}

// ---- Keys ----

void RoutingPage::OnTypedKey(WPARAM key) {
  // A key typed elsewhere goes to the first enabled edit of the five; the radius is not a target.
  // With none enabled the key is dropped.
  int target = -1;
  for (int i = 0; i < 5 && target < 0; ++i)
    if (m_hEdits[i] && IsWindowEnabled(m_hEdits[i]))
      target = i;
  if (target < 0)
    return;
  // The edit is held before the character goes in, or the next read-out would overwrite what the
  // user types.
  Check(RWC_HOLD_FIRST + target, true);
  SetFocus(m_hEdits[target]);
  SendMessageW(m_hEdits[target], EM_SETSEL, 0, -1);
  const int vk = static_cast<int>(key);
  char text[2] = {};
  // The virtual-key codes of the digit row equal their characters, while the keypad codes are
  // shifted: VK_NUMPAD0 + 3 gives '3'.
  if (vk >= '0' && vk <= '9')
    text[0] = static_cast<char>(vk);
  else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
    text[0] = static_cast<char>('0' + vk - VK_NUMPAD0);
  else if (vk == VK_SUBTRACT || vk == VK_OEM_MINUS)
    text[0] = '-';
  SendMessageW(m_hEdits[target], EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void RoutingPage::OnEditKey(WPARAM key) {
  const int vk = static_cast<int>(key);
  // These are the keys taken as editing a value; 0x60 to 0x6F are the keypad digits and operators.
  // Keys such as Tab and the arrows do not hold the edit.
  const bool counted = (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= 0x60 && vk <= 0x6F) ||
                       vk == VK_BACK || vk == VK_RETURN || vk == VK_SPACE || vk == VK_INSERT || vk == VK_DELETE;
  if (!counted)
    return;
  if ((GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_SHIFT) & 0x8000))
    return;
  const HWND focus = GetFocus();
  // The edit with the focus becomes held from its first counted key on, so that the read-outs
  // leave the typed text alone.
  for (int i = 0; i < 5; ++i)
    if (focus && m_hEdits[i] == focus && IsWindowEnabled(focus))
      Check(RWC_HOLD_FIRST + i, true);
}

// ---- Colours ----

INT_PTR RoutingPage::OnEditColour(HDC dc, HWND edit) {
  const int id = edit ? GetDlgCtrlID(edit) : 0;
  bool known = false;
  for (int e : kEdits)
    known = known || e == id;
  // FALSE leaves an edit that is not one of the six with its default colours.
  if (!known)
    return FALSE;
  COLORREF text = m_textColour;
  // Red is a radius not taken: the edit's colour and the radius in use read the text one way.
  double radius = 0.0;
  // The test is the one OnBendRadiusChanged uses, so the colour cannot disagree with whether the
  // radius was taken over.
  if (id == RWC_EDIT_RADIUS && !TypedBendRadius(radius))
    text = m_invalidColour;
  SetTextColor(dc, text);
  SetBkMode(dc, TRANSPARENT);
  SetBkColor(dc, m_backColour);
  return reinterpret_cast<INT_PTR>(m_hBackBrush);
}

// ---- Read-outs ----

void RoutingPage::ShowDirection(double dX, double dY, double dZ) {
  const double values[3] = {dX, dY, dZ};
  for (int i = 0; i < 3; ++i) {
    // A held edit carries the user's value, so the read-out passes it by.
    if (Checked(RWC_HOLD_FIRST + i) || !m_hEdits[i])
      continue;
    const bool enabled = IsWindowEnabled(m_hEdits[i]) != FALSE;
    char text[64];
    // A disabled edit and a non-finite value both show 0.000.
    std::snprintf(text, sizeof text, "%.3lf", enabled && std::isfinite(values[i]) ? values[i] : 0.0);
    WriteEdit(kEdits[i], text);
    // The text is left selected, so that typing replaces the read-out at once.
    if (enabled)
      SendMessageW(m_hEdits[i], EM_SETSEL, 0, -1);
    UpdateWindow(m_hEdits[i]);
  }
}

void RoutingPage::ShowCoordinates(double length, double angle) {
  const double values[2] = {length, angle};
  for (int i = 0; i < 2; ++i) {
    // Slots 3 and 4 are the length and the angle. The angle has to come in degrees, because
    // OnEnter reads the edit that way.
    const int slot = 3 + i;
    if (Checked(RWC_HOLD_FIRST + slot) || !m_hEdits[slot])
      continue;
    const bool enabled = IsWindowEnabled(m_hEdits[slot]) != FALSE;
    char text[64];
    std::snprintf(text, sizeof text, "%.3lf", enabled && std::isfinite(values[i]) ? values[i] : 0.0);
    WriteEdit(kEdits[slot], text);
    if (enabled)
      SendMessageW(m_hEdits[slot], EM_SETSEL, 0, -1);
    UpdateWindow(m_hEdits[slot]);
  }
}

void RoutingPage::ShowLength(double radius, bool empty) {
  if (!m_pCommand || !std::isfinite(radius))
    return;
  // A smaller radius than the one in use is ignored unless the caller passes empty or the route is
  // empty: with 80 in use, 50 changes nothing while 100 is taken.
  if (!(radius >= m_pHeaderSettings->BendRadius() - kTol || empty || RouteEmpty()))
    return;
  char text[64];
  std::snprintf(text, sizeof text, "%.3lf", radius);
  WriteEdit(RWC_EDIT_RADIUS, text);
  // The setting gets the unrounded value directly, as the silenced edit does not pass its
  // three-decimal text on.
  m_pHeaderSettings->SetBendRadius(radius);
}

void RoutingPage::ClearCoordinateEdits(bool zeroRadius) {
  for (int i = 0; i < 5; ++i)
    WriteEdit(kEdits[i], "0.000");
  char text[64];
  // Only the text changes here; the radius setting stays as it was.
  std::snprintf(text, sizeof text, "%.3lf", zeroRadius ? 0.0 : MinBendRadius());
  WriteEdit(RWC_EDIT_RADIUS, text);
}

void RoutingPage::UncheckCoordinateButtons() {
  for (int id = RWC_HOLD_FIRST; id <= RWC_HOLD_LAST + 1; ++id)
    Check(id, false);
}

// ---- Show all ----

void RoutingPage::ToggleShowAllUcs() {
  if (!m_pCommand)
    return;
  const RoutingState& s = m_pCommand->Routing();
  // The button is the source: its check goes to the command's state, and the route then shows or
  // hides the axes by that state.
  m_pPreview->SetShowAllUcs(Checked(ID_RP_SHOW_ALL_UCS));
  m_pCommand->RouteManager().ShowPointAxes(s.m_bShowAllUcs != 0, true);
}

void RoutingPage::ToggleShowAllDimensions() {
  if (!m_pCommand)
    return;
  const RoutingState& s = m_pCommand->Routing();
  m_pPreview->SetShowAllDimensions(Checked(ID_RP_SHOW_ALL_DIMENSIONS));
  m_pCommand->RouteManager().ShowDimensions(s.m_bShowAllDimensions != 0, true);
  // Mode 28 works on shown dimensions, which SetUpPick switches on. Hiding them therefore ends the
  // mode, goes back to the previous one and interrupts the pick.
  if (!s.m_bShowAllDimensions && s.m_nMode == 28) {
    SetMode(s.m_nPreviousMode);
    m_pLoop->InterruptPick();
  }
}

// ---- Commands ----

void RoutingPage::OnCommand(WPARAM wParam, LPARAM) {
  if (!m_pCommand)
    return;
  RouteSession& c = *m_pCommand;
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  // Has to come before the test of the code, which drops notifications other than 0. The
  // coordinate edits need no such case, as OnEnter reads them when they are used.
  if (id == RWC_EDIT_RADIUS && code == EN_CHANGE) {
    OnBendRadiusChanged();
    return;
  }
  // Button clicks and tool-bar commands arrive with code 0.
  if (code != 0)
    return;
  if (id == kModeCoil) {
    SetRoutingMode(24);
    return;
  }
  for (const auto& b : kModeButtons)
    if (b.command == id) {
      SetRoutingMode(b.mode);
      return;
    }
  switch (id) {
  case RWC_SQUARE_XY: SetBasePlaneXY(); break;
  case RWC_SQUARE_XZ: SetBasePlaneXZ(); break;
  case RWC_SQUARE_YZ: SetBasePlaneYZ(); break;
  case RWC_ARROW_X:
  case RWC_ARROW_Y:
  case RWC_ARROW_Z: ApplyDirectionButtons(); break;
  case IDC_RP_ORTHOGONAL:
    // A click on the kind already in use changes nothing; acting on it would set the axis buttons
    // and edits up again for no reason.
    if (RadioChecked(IDC_RP_ORTHOGONAL) != (c.Routing().m_bOrthogonalInput != 0))
      SetCoordinateKind(false, false);
    break;
  case IDC_RP_POLAR:
    if (RadioChecked(IDC_RP_POLAR) != (c.Routing().m_bPolarInput != 0))
      SetCoordinateKind(false, false);
    break;
  case IDC_RP_BENDING: OnBendingToggled(); break;
  case IDC_RP_ENTER: OnEnter(); break;
  case ID_RP_SHOW_ALL_UCS: ToggleShowAllUcs(); break;
  case ID_RP_SHOW_ALL_DIMENSIONS: ToggleShowAllDimensions(); break;
  case ID_RP_GENERATE_SKETCH: m_pBuilt->SyncWithHost(); break;
  case ID_RP_SETTINGS: m_pHeaderSettings->EditRouteSettings(); break;
  case ID_RP_UNDO: m_pSteps->Undo(); break;
  case ID_RP_REDO: m_pSteps->Redo(); break;
  default:
    // The hold ids are tested as a range, with the radius button at RWC_HOLD_LAST + 1; other ids
    // are ignored.
    if (id >= RWC_HOLD_FIRST && id <= RWC_HOLD_LAST + 1)
      OnMeasureButton(id);
    break;
  }
}
