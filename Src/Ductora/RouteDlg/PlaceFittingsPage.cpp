/*
 * Drives a wizard page that puts fittings on a route's points: toolbar clicks become fitting modes
 * or direct edits on the routing command, and an owner-drawn popup menu lets the user pick a part
 * for one point. Create stores the command's roles, then makes the dialog, whose messages
 * DialogProc passes to the page object. Mode changes go through SetFittingMode, which shows
 * markers and interrupts the running pick, and SetMode, which keeps the toolbar in step.
 * ChooseFitting fills m_entries and tracks the menu; the measure and draw handlers read that same
 * list, so it must stay unchanged while the menu is open.
 */
#include "RouteDlg/PlaceFittingsPage.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "resource.h"

#include <KyCore.h>
#include <KyManagers.h>
#include <KyrDebug.h>

#include <algorithm>
#include <string>

namespace {

// Compared with the settings' m_nPipelineType; it decides both the extra menu entries and whether
// the buttons in kWeldButtons are shown.
constexpr int kPipelineTypeWeld = 4;
// These five numbers share one range with the kinds in a point's m_fittingKinds and the ids of the
// settings' categories, so a new value must not collide with either.
constexpr int kVirtualFitting = 27;
constexpr int kAssembledBend = 38;
constexpr int kTubeJoint = 39;
constexpr int kFlangeJoint = 40;
constexpr int kCuttingIn = 41;
// A menu command is 16 bits wide and 0 means no choice: entry i is command i + 1.
constexpr size_t kLastMenuEntry = 0xFFFE;
constexpr int kMenuItemHeight = 18;
constexpr int kMenuPictureStep = 18;

// One toolbar button as table data; rowEnd becomes TBSTATE_WRAP, so the next button starts a new
// row.
struct BarButton {
  int command;
  BYTE style;
  bool rowEnd;
};

// The position in the table is also the picture index, so inserting or moving a line needs the
// same change in both image strips, enabled and disabled. The rowEnd marks split the bar into rows
// of 6, 3 and 4 buttons.
constexpr BarButton kManualButtons[] = {
    {ID_PFP_UPDATE_MARKERS, TBSTYLE_BUTTON, false},
    {ID_PFP_INSERT_FITTING, TBSTYLE_CHECKGROUP, false},
    {ID_PFP_INSERT_BEND, TBSTYLE_CHECKGROUP, false},
    {ID_PFP_INSERT_TUBE_JOINT, TBSTYLE_CHECKGROUP, false},
    {ID_PFP_INSERT_FLANGE_JOINT, TBSTYLE_CHECKGROUP, false},
    {ID_PFP_INSERT_CUTTING_IN, TBSTYLE_CHECKGROUP, true},
    {ID_PFP_HIDE_MARKERS, TBSTYLE_BUTTON, false},
    {ID_PFP_ERASE_FITTINGS, TBSTYLE_BUTTON, false},
    {ID_PFP_ERASE_TUBES, TBSTYLE_BUTTON, true},
    {ID_PFP_SELECT_FITTING, TBSTYLE_CHECKGROUP, false},
    {ID_PFP_ERASE_SELECTED, TBSTYLE_BUTTON, false},
    {ID_PFP_CHANGE_PLACEMENT, TBSTYLE_BUTTON, false},
    {ID_PFP_EDIT_PARAMETERS, TBSTYLE_BUTTON, false},
};
// Build commands live on their own bar, with picture indexes counted from 0 again in a separate
// strip.
constexpr BarButton kAutoButtons[] = {{ID_PFP_BUILD_FITTINGS, TBSTYLE_BUTTON, false},
                                      {ID_PFP_BUILD_ALL, TBSTYLE_BUTTON, false}};
// Shown or hidden together by ShowWeldButtons. They are the tail of the first row, including the
// button that carries its wrap mark.
constexpr int kWeldButtons[] = {ID_PFP_INSERT_BEND, ID_PFP_INSERT_TUBE_JOINT, ID_PFP_INSERT_FLANGE_JOINT,
                                ID_PFP_INSERT_CUTTING_IN};
// What suppressed fittings lock: every placing, selecting and erasing button.
constexpr int kLockedManual[] = {ID_PFP_UPDATE_MARKERS,    ID_PFP_INSERT_FITTING,      ID_PFP_INSERT_BEND,
                                 ID_PFP_INSERT_TUBE_JOINT, ID_PFP_INSERT_FLANGE_JOINT, ID_PFP_INSERT_CUTTING_IN,
                                 ID_PFP_HIDE_MARKERS,      ID_PFP_ERASE_FITTINGS,      ID_PFP_SELECT_FITTING,
                                 ID_PFP_ERASE_SELECTED,    ID_PFP_CHANGE_PLACEMENT,    ID_PFP_EDIT_PARAMETERS};
// Usable only with a selection: UpdateButtons turns all three off first and then back on one
// condition at a time.
constexpr int kSelectionButtons[] = {ID_PFP_ERASE_SELECTED, ID_PFP_CHANGE_PLACEMENT, ID_PFP_EDIT_PARAMETERS};

// Both arrays share the size N, so a table and its button array cannot differ in length. Fields
// not set here stay zero from the TBBUTTON{} assignment.
template <size_t N> void MakeButtons(const BarButton (&table)[N], TBBUTTON (&buttons)[N]) {
  for (size_t i = 0; i < N; ++i) {
    buttons[i] = TBBUTTON{};
    buttons[i].iBitmap = static_cast<int>(i);
    buttons[i].idCommand = table[i].command;
    buttons[i].fsState = static_cast<BYTE>(TBSTATE_ENABLED | (table[i].rowEnd ? TBSTATE_WRAP : 0));
    buttons[i].fsStyle = table[i].style;
  }
}

// Index -1 removes every image before the list itself goes. The handle is nulled through the
// reference, which makes a second call do nothing.
void DestroyImages(HIMAGELIST& list) {
  if (list) {
    ImageList_Remove(list, -1);
    ImageList_Destroy(list);
  }
  list = nullptr;
}

// The IsWindow test covers a child that Windows has already destroyed; the handle is nulled in
// either case.
void DestroyChild(HWND& window) {
  if (window && IsWindow(window))
    DestroyWindow(window);
  window = nullptr;
}

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "RouteDlg", line);
}

// Builds an entry that stands for no catalogue part: m_key keeps its default, so ChooseFitting's
// caller has only the kind to go by.
FittingMenuEntry Made(UINT text, int kind, int state) {
  FittingMenuEntry entry;
  LoadResString(entry.m_strName, text);
  entry.m_nKind = kind;
  entry.m_nState = state;
  return entry;
}

FittingMenuEntry Separator() {
  FittingMenuEntry entry;
  entry.m_bSeparator = true;
  return entry;
}

// A null list holds nothing. The search covers the whole list, including kinds after the virtual
// fitting, where the menu loop stops.
bool Holds(const int* kinds, int count, int kind) {
  return kinds && std::find(kinds, kinds + count, kind) != kinds + count;
}

} // namespace

// ---- The menu's entries ----

std::vector<FittingMenuEntry> MakeFittingMenuEntries(const PipelineSettings& settings, const int* kinds, int kindCount,
                                                     int segmentCount) {
  // Entries follow the order of kinds, not the order of the settings' categories. For kinds {3,
  // 27} with a category 3 holding one reference of state 1 and two of state 2, the result is the
  // state 1 part, the two others, a separator and the virtual fitting.
  std::vector<FittingMenuEntry> entries;
  if (!kinds || kindCount <= 0)
    return entries;
  for (int i = 0; i < kindCount; ++i) {
    const int kind = kinds[i];
    const FittingCategory* category = nullptr;
    // The !category condition ends the search at the first category with this id; a later
    // duplicate is ignored.
    for (int c = 0; c < settings.m_categories.GetSize() && !category; ++c)
      if (settings.m_categories[c].m_nId == kind)
        category = &settings.m_categories[c];
    if (category) {
      const auto& references = category->m_entries;
      // Only the first reference in state 1 is taken, and it goes ahead of the state 2 ones
      // wherever it stands in the category. References in other states are not offered.
      for (int r = 0; r < references.GetSize(); ++r)
        if (references[r].m_nState == 1) {
          FittingMenuEntry entry;
          entry.m_strName = references[r].m_strName;
          entry.m_nKind = kind;
          entry.m_nState = 1;
          entry.m_key = references[r].m_idReference;
          entries.push_back(entry);
          break;
        }
      for (int r = 0; r < references.GetSize(); ++r)
        if (references[r].m_nState == 2) {
          FittingMenuEntry entry;
          entry.m_strName = references[r].m_strName;
          entry.m_nKind = kind;
          entry.m_nState = 2;
          entry.m_key = references[r].m_idReference;
          entries.push_back(entry);
        }
      // A separator follows the category only while more kinds remain, so the last kind leaves
      // none behind it.
      if (i + 1 < kindCount)
        entries.push_back(Separator());
    }
    // The virtual fitting needs no category and ends the walk: kinds listed after it add no parts
    // of their own. The weld entries below are still found, because Holds searches the full list.
    if (kind == kVirtualFitting) {
      entries.push_back(Made(IDS_PFP_VIRTUAL_FITTING, kVirtualFitting, 2));
      break;
    }
  }
  // The joints added here come from fixed texts, not from categories, and depend on how many
  // segments meet at the point: two allow bends, joints and cutting in, one allows a flange joint
  // only, and other counts add nothing.
  if (settings.m_nPipelineType == kPipelineTypeWeld) {
    if (segmentCount == 2) {
      if (Holds(kinds, kindCount, kAssembledBend)) {
        entries.push_back(Separator());
        entries.push_back(Made(IDS_PFP_ASSEMBLED_BEND, kAssembledBend, 2));
      }
      // One of these three kinds is enough to offer all three entries, so the chosen kind need not
      // itself be in the point's list.
      if (Holds(kinds, kindCount, kTubeJoint) || Holds(kinds, kindCount, kFlangeJoint) ||
          Holds(kinds, kindCount, kCuttingIn)) {
        entries.push_back(Separator());
        entries.push_back(Made(IDS_PFP_TUBE_JOINT, kTubeJoint, 2));
        entries.push_back(Made(IDS_PFP_FLANGE_JOINT, kFlangeJoint, 2));
        entries.push_back(Separator());
        entries.push_back(Made(IDS_PFP_CUTTING_IN, kCuttingIn, 0));
      }
    } else if (segmentCount == 1 && Holds(kinds, kindCount, kFlangeJoint)) {
      entries.push_back(Separator());
      entries.push_back(Made(IDS_PFP_FLANGE_JOINT, kFlangeJoint, 2));
    }
  }
  return entries;
}

// Indexes into the 15 by 15 strip m_hKindImages, which also holds the state pictures 2 to 4. An
// unlisted kind gets picture 0 rather than an error.
int FittingKindImage(int kind) {
  switch (kind) {
  case 2: return 10;  // cross tees
  case 3: return 9;   // T-joints
  case 4: return 7;   // 90-degree angles
  case 5: return 8;   // 135-degree angles
  case 6: return 6;   // adaptors
  case 25: return 12; // increasers
  case 26: return 11; // bends
  case kVirtualFitting: return 13;
  case kAssembledBend: return 14;
  case kTubeJoint: return 15;
  case kFlangeJoint: return 16;
  case kCuttingIn: return 17;
  default: return 0;
  }
}

// State 1 gives picture 4, state 2 picture 3 and everything else picture 2, which is what the
// cutting-in entry with state 0 shows.
int FittingStateImage(int state) { return state == 1 ? 4 : state == 2 ? 3 : 2; }

// ---- The page ----

PlaceFittingsPage::~PlaceFittingsPage() {
  // DestroyWindow sends WM_DESTROY before it returns, so OnDestroy runs while the members it
  // releases still exist.
  if (m_hWnd && IsWindow(m_hWnd))
    DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}

int PlaceFittingsPage::Create(const Roles& command, HWND parent) {
  if (!command)
    return -1;
  // The roles must be stored before the dialog is created: WM_INITDIALOG arrives inside
  // CreateDialogParamW, and OnInitDialog destroys the window when m_pCommand is null.
  m_pCommand = command.Get<RouteSession>();
  m_pLoop = command.Get<RouteLoopControl>();
  m_pPreview = command.Get<RoutePreviewControl>();
  m_pBuilt = command.Get<RouteBuiltState>();
  m_pFittings = command.Get<RouteFittingEdits>();
  ModuleResourceScope resources;
  CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_PLACE_FITTINGS_PAGE), parent, &PlaceFittingsPage::DialogProc,
                     reinterpret_cast<LPARAM>(this));
  return 0;
}

INT_PTR CALLBACK PlaceFittingsPage::DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* page = reinterpret_cast<PlaceFittingsPage*>(lParam);
    // Stores the page pointer in the window so that later messages can find it; OnDestroy sets it
    // back to 0, after which messages go unhandled.
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    if (!page)
      return FALSE;
    page->m_hWnd = window;
    return page->OnInitDialog();
  }
  // Messages before WM_INITDIALOG find no page.
  auto* page = reinterpret_cast<PlaceFittingsPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return page ? page->OnMessage(msg, wParam, lParam) : FALSE;
}

INT_PTR PlaceFittingsPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_DESTROY: OnDestroy(); return TRUE;
  case WM_SIZE: OnSize(LOWORD(lParam), HIWORD(lParam)); return TRUE;
  case WM_MEASUREITEM:
    // For both owner-draw messages a wParam of 0 means that a menu sent them; controls send their
    // own id.
    if (wParam != 0)
      return FALSE;
    OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    return TRUE;
  case WM_DRAWITEM:
    if (wParam != 0)
      return FALSE;
    OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  case WM_NOTIFY: {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == TTN_GETDISPINFOW) {
      // A dialog procedure cannot return a notification's result directly: it goes into
      // DWLP_MSGRESULT, and TRUE says that it is set.
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, LoadToolTipText(reinterpret_cast<NMTTDISPINFOW*>(lParam)));
      return TRUE;
    }
    return FALSE;
  }
  case WM_COMMAND:
    // Button clicks, the check box and toolbar commands arrive with notification code 0; other
    // codes, such as focus changes, are swallowed here.
    if (HIWORD(wParam) == 0)
      OnCommand(LOWORD(wParam));
    return TRUE;
  default: return FALSE;
  }
}

BOOL PlaceFittingsPage::OnInitDialog() {
  // Destroying the window runs OnDestroy at once, which already clears m_hWnd, so nothing below
  // may run afterwards.
  if (!m_pCommand) {
    DestroyWindow(m_hWnd);
    return FALSE;
  }
  TBBUTTON manual[std::size(kManualButtons)];
  TBBUTTON automatic[std::size(kAutoButtons)];
  MakeButtons(kManualButtons, manual);
  MakeButtons(kAutoButtons, automatic);
  // The image lists are created before the bars that show them and stay owned by the page, which
  // frees them in OnDestroy.
  m_hManualImages = LoadImages(IDB_PFP_MANUAL, 32, 20);
  m_hManualDisabled = LoadImages(IDB_PFP_MANUAL_DISABLED, 32, 20);
  m_hAutoImages = LoadImages(IDB_PFP_AUTO, 32, 20);
  m_hAutoDisabled = LoadImages(IDB_PFP_AUTO_DISABLED, 32, 20);
  m_hManualBar = CreateToolbarInPlace(m_hWnd, manual, static_cast<int>(std::size(manual)), IDC_PFP_MANUAL_BAR,
                                      m_hManualImages, m_hManualDisabled);
  m_hAutoBar = CreateToolbarInPlace(m_hWnd, automatic, static_cast<int>(std::size(automatic)), IDC_PFP_AUTO_BAR,
                                    m_hAutoImages, m_hAutoDisabled);
  m_hKindImages = LoadImages(IDB_RW_FITTING_KINDS, 15, 15);
  // Comes last because it disables buttons, and EnableButton skips a bar that does not exist yet.
  ApplySuppressState();
  return TRUE;
}

void PlaceFittingsPage::OnDestroy() {
  // The bars go before their image lists, since a toolbar uses its lists without owning them.
  DestroyChild(m_hManualBar);
  DestroyChild(m_hAutoBar);
  for (HIMAGELIST* list : {&m_hManualImages, &m_hManualDisabled, &m_hAutoImages, &m_hAutoDisabled, &m_hKindImages})
    DestroyImages(*list);
  m_entries.clear();
  if (m_hWnd)
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
  m_hWnd = nullptr;
}

void PlaceFittingsPage::OnSize(int width, int height) {
  const int margin = RoutePageMargin();
  const int twice = RoutePageDoubleMargin();
  for (const UINT id : {IDC_PFP_MANUAL_GROUP, IDC_PFP_AUTO_GROUP, IDC_PFP_TOOLS_GROUP}) {
    HWND box = GetDlgItem(m_hWnd, static_cast<int>(id));
    if (!box)
      continue;
    RECT r{};
    GetChildRect(m_hWnd, box, &r);
    // Groups keep their top and are stretched sideways; only the tools group also grows down to
    // the page's lower margin. With margins of 5 and 10, a page 300 wide and 400 high gives groups
    // 290 wide, and the tools group ends at 395.
    const int bottom = id == IDC_PFP_TOOLS_GROUP ? height - margin : r.bottom;
    SetWindowPos(box, nullptr, margin, r.top, width - twice, bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (HWND box = GetDlgItem(m_hWnd, static_cast<int>(IDC_PFP_SUPPRESS))) {
    RECT r{};
    GetChildRect(m_hWnd, box, &r);
    // SWP_NOMOVE makes the two zeros irrelevant: only the width changes, to 270 in a page 300 wide
    // with a double margin of 10.
    SetWindowPos(box, nullptr, 0, 0, width - 3 * twice, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// ---- Modes and buttons ----

int PlaceFittingsPage::ModeButton(int mode) {
  // Maps a mode to the button that starts it. Mode 36, set after building the point fittings, has
  // no button and gives 0, so SetMode then leaves no button checked.
  switch (mode) {
  case 29: return ID_PFP_UPDATE_MARKERS;
  case 30: return ID_PFP_INSERT_FITTING;
  case 31: return ID_PFP_INSERT_BEND;
  case 32: return ID_PFP_INSERT_TUBE_JOINT;
  case 33: return ID_PFP_INSERT_FLANGE_JOINT;
  case 34: return ID_PFP_INSERT_CUTTING_IN;
  case 35: return ID_PFP_SELECT_FITTING;
  case 37: return ID_PFP_BUILD_ALL;
  default: return 0;
  }
}

void PlaceFittingsPage::SetFittingMode(int mode) {
  // A repeated request for the current mode ends here: it neither redraws markers nor interrupts
  // the pick.
  if (!m_pCommand || mode == m_pCommand->Routing().m_nMode)
    return;
  KyRouteManager& manager = m_pCommand->RouteManager();
  // The five inserting modes 30 to 34 become marker arguments 1 to 5; mode 32, for example, passes
  // 3. The point kinds are recomputed first unless the manager reports itself validated, since the
  // markers are shown from them.
  if (mode >= 30 && mode <= 34) {
    if (!manager.IsValidated())
      manager.UpdatePointFittingKinds();
    manager.ShowFittingMarkers(true, true, mode - 29);
  }
  SetMode(mode);
  // Interrupting comes after the mode is stored, so that the loop finds the new mode when its pick
  // ends.
  m_pLoop->InterruptPick();
}

void PlaceFittingsPage::SetMode(int mode) {
  if (!m_pCommand)
    return;
  m_pLoop->SetPageMode(mode);
  if (m_hManualBar) {
    // Only buttons with the check style can stay pressed. TBSTYLE_CHECKGROUP contains
    // TBSTYLE_CHECK and passes; mode 29 maps to a plain button and mode 37 to one on the other
    // bar, so both leave checked at 0.
    int checked = 0;
    for (const BarButton& b : kManualButtons)
      if (b.command == ModeButton(mode) && (b.style & TBSTYLE_CHECK))
        checked = b.command;
    UncheckToolbarButtonsExcept(m_hManualBar, checked, checked);
    if (checked)
      SetToolbarButtonChecked(m_hManualBar, checked, true);
  }
  // A mode change turns the selection buttons off; they return only through a call with enable set
  // to true.
  UpdateButtons(false);
  // The fitting modes draw no step of their own: refreshing the mode's preview items hides
  // what the routing modes left shown.
  m_pPreview->UpdateModePreview();
  m_pPreview->ShowCompass(false);
  m_pPreview->ShowPickPreview(false, true);
}

void PlaceFittingsPage::EnableButton(HWND bar, int command, bool enable) {
  if (bar)
    SetToolbarButtonEnabled(bar, command, enable);
}

void PlaceFittingsPage::UpdateButtons(bool enable) {
  // Everything is switched off first, so each early return below leaves exactly the buttons
  // enabled up to that point.
  for (const int command : kSelectionButtons)
    EnableButton(m_hManualBar, command, false);
  if (!m_pCommand || !enable)
    return;
  RouteSession& c = *m_pCommand;
  const PartRecord& fitting = m_pFittings->SelectedFitting();
  // A fitting counts as placed only with both a database object and a route point; -1 means no
  // point.
  const bool placed = !kyrIsNullWorkID(fitting.m_idObject) && fitting.m_nPoint != -1;
  // A selected point without a placed fitting is enough for erasing and editing, but not for
  // changing the placement, which needs the fitting's record.
  if (!placed && m_pFittings->SelectedPoint() == -1)
    return;
  EnableButton(m_hManualBar, ID_PFP_ERASE_SELECTED, true);
  EnableButton(m_hManualBar, ID_PFP_EDIT_PARAMETERS, true);
  if (!placed || fitting.m_nKind == kAssembledBend || fitting.m_nKind == kTubeJoint)
    return;
  // A fitting that holds connected parts or parts of its own cannot be turned; one whose
  // record cannot be read is not offered either.
  RouteElement element;
  if (!c.RouteManager().GetElement(fitting.m_nPoint, element, false))
    return;
  // One end with a connected object, in the list or as the single id, is enough to keep the
  // placement button off.
  for (const RouteElementEnd& end : element.m_ends)
    if (end.m_objects.GetSize() > 0 || !kyrIsNullWorkID(end.m_idObject))
      return;
  EnableButton(m_hManualBar, ID_PFP_CHANGE_PLACEMENT, true);
}

void PlaceFittingsPage::ShowWeldButtons() {
  if (!m_hManualBar || !m_pCommand)
    return;
  // The type is read from the route manager on each call, so this must be called again after the
  // pipeline type changes.
  const bool weld = m_pCommand->RouteManager().GetPipelineSettings().m_nPipelineType == kPipelineTypeWeld;
  for (const int command : kWeldButtons)
    ShowToolbarButton(m_hManualBar, command, weld);
  // Without the weld buttons 1685 ends the first row, so the rows below stay as they are.
  SetToolbarButtonState(m_hManualBar, ID_PFP_INSERT_FITTING,
                        static_cast<BYTE>(TBSTATE_ENABLED | (weld ? 0 : TBSTATE_WRAP)));
}

void PlaceFittingsPage::ApplySuppressState() {
  if (!m_hWnd || !m_pCommand)
    return;
  const bool suppressed = m_pBuilt->FittingsSuppressed() != 0;
  // CheckDlgButton sets the box without sending a click, so this does not come back through
  // OnCommand. With fittings not suppressed the method stops after this and leaves the button
  // states as they are.
  CheckDlgButton(m_hWnd, static_cast<int>(IDC_PFP_SUPPRESS), suppressed ? BST_CHECKED : BST_UNCHECKED);
  if (!suppressed)
    return;
  for (const int command : kLockedManual)
    EnableButton(m_hManualBar, command, false);
  for (const BarButton& b : kAutoButtons)
    EnableButton(m_hAutoBar, b.command, false);
}

// ---- Commands ----

void PlaceFittingsPage::OnCommand(int id) {
  if (!m_pCommand)
    return;
  RouteSession& c = *m_pCommand;
  KyRouteManager& manager = c.RouteManager();
  switch (id) {
  case IDC_PFP_SUPPRESS: {
    // Windows has already toggled the box when the click arrives, so its state is the new value.
    // The flag is stored at once, and the message is shown for either setting.
    m_pBuilt->SetFittingsSuppressed(IsDlgButtonChecked(m_hWnd, static_cast<int>(IDC_PFP_SUPPRESS)) == BST_CHECKED);
    KyrStringW text;
    LoadResString(text, IDS_PFP_APPLY_ON_OK);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    break;
  }
  case ID_PFP_UPDATE_MARKERS:
    // SetFittingMode(30) would return at once if mode 30 were already active. Going through 29
    // makes it a real change, so the checked button, the previews and the pick are all refreshed.
    SetFittingMode(29);
    manager.UpdatePointFittingKinds();
    manager.ShowFittingMarkers(true, true, 1);
    SetFittingMode(30);
    break;
  case ID_PFP_INSERT_FITTING: SetFittingMode(30); break;
  case ID_PFP_INSERT_BEND: SetFittingMode(31); break;
  case ID_PFP_INSERT_TUBE_JOINT: SetFittingMode(32); break;
  case ID_PFP_INSERT_FLANGE_JOINT: SetFittingMode(33); break;
  case ID_PFP_INSERT_CUTTING_IN: SetFittingMode(34); break;
  case ID_PFP_ERASE_SELECTED: m_pFittings->EraseSelectedPointFitting(true); break;
  case ID_PFP_BUILD_ALL:
    m_pFittings->BuildAll();
    manager.ShowFittingMarkers(false, true, 1);
    // Mode 37 lies outside 30 to 34, so setting it does not bring back the markers hidden just
    // before.
    SetFittingMode(37);
    break;
  case ID_PFP_BUILD_FITTINGS:
    m_pFittings->BuildPointFittings();
    manager.UpdatePointFittingKinds();
    manager.ShowFittingMarkers(true, true, 1);
    SetFittingMode(36);
    break;
  case ID_PFP_SELECT_FITTING:
    // SetFittingMode refreshes kinds and markers only for modes 30 to 34, so selecting does both
    // itself.
    SetFittingMode(35);
    manager.UpdatePointFittingKinds();
    manager.ShowFittingMarkers(true, true, 1);
    break;
  case ID_PFP_CHANGE_PLACEMENT: m_pFittings->ChangeFittingPlacement(); break;
  case ID_PFP_HIDE_MARKERS:
    SetFittingMode(29);
    manager.ShowFittingMarkers(false, true, 1);
    break;
  case ID_PFP_ERASE_FITTINGS: m_pFittings->EraseAllFittings(true); break;
  case ID_PFP_EDIT_PARAMETERS: m_pFittings->EditPointFittingParameters(); break;
  case ID_PFP_ERASE_TUBES: m_pFittings->EraseAllTubes(); break;
  default: break;
  }
}

// ---- The fitting menu ----

bool PlaceFittingsPage::ChooseFitting(int pointId, int& kind, DbId& partKey) {
  // On a false return kind and partKey are left untouched: no command, no such point, a point
  // without fitting kinds, no menu, or a menu closed without a choice.
  if (!m_pCommand)
    return false;
  KyRouteManager& manager = m_pCommand->RouteManager();
  KyRoutePoint point;
  if (!manager.GetPoint(pointId, point) || point.m_fittingKinds.GetSize() == 0)
    return false;
  // Entries and the measured width belong to one menu. A width left from an earlier menu would
  // size this one wrongly.
  m_entries.clear();
  m_nWidestName = -1;
  std::vector<FittingMenuEntry> made =
      MakeFittingMenuEntries(manager.GetPipelineSettings(), point.m_fittingKinds.GetData(),
                             point.m_fittingKinds.GetSize(), point.m_outgoing.GetSize() + point.m_incoming.GetSize());
  HMENU menu = CreatePopupMenu();
  if (!menu)
    return false;
  for (FittingMenuEntry& entry : made) {
    if (entry.m_bSeparator) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // Index 0xFFFE is the last one accepted and becomes command 0xFFFF; one more would no longer
    // fit into 16 bits.
    if (m_entries.size() > kLastMenuEntry) {
      // No command is left for the entry: it is not offered.
      Trace(u"PlaceFittingsPage: fitting menu entry beyond 0xFFFE left out", __LINE__);
      continue;
    }
    // Separators are not stored, so this index counts real entries only and can differ from the
    // position in the menu.
    const size_t index = m_entries.size();
    m_entries.push_back(std::move(entry));
    // The item data is the index, not a pointer, because m_entries may move its elements as it
    // grows.
    AppendMenuW(menu, MF_OWNERDRAW, index + 1, reinterpret_cast<LPCWSTR>(index));
  }
  POINT at{};
  GetCursorPos(&at);
  UINT chosen = 0;
  // TPM_RETURNCMD makes the call wait and return the chosen command, and TPM_NONOTIFY keeps it
  // from also arriving at OnCommand, where it could match a button id. A menu of separators alone
  // is not shown.
  if (!m_entries.empty() && m_hWnd)
    chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_CENTERALIGN | TPM_VCENTERALIGN | TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTBUTTON, at.x,
                       at.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  bool result = false;
  // 0 means the menu was dismissed. Command 1 is entry 0, hence the subtraction. The outputs are
  // copied before m_entries is cleared, as entry refers into it.
  if (chosen >= 1 && chosen <= m_entries.size()) {
    const FittingMenuEntry& entry = m_entries[chosen - 1];
    kind = entry.m_nKind;
    partKey = entry.m_key;
    result = true;
  }
  m_entries.clear();
  m_nWidestName = -1;
  return result;
}

void PlaceFittingsPage::OnMeasureItem(MEASUREITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_MENU)
    return;
  // Every entry is measured against all names: the widest is found once for the menu.
  if (m_nWidestName < 0) {
    // Set before measuring, so that a failed GetDC gives width 0 for the whole menu instead of a
    // new attempt for each entry.
    m_nWidestName = 0;
    if (HDC dc = GetDC(m_hWnd)) {
      // Must be the font that OnDrawItem selects, otherwise names would be cut off or leave a gap.
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      for (const FittingMenuEntry& entry : m_entries) {
        SIZE size{};
        const WCHAR* name = entry.m_strName;
        if (GetTextExtentPoint32W(dc, name, lstrlenW(name), &size))
          m_nWidestName = std::max(m_nWidestName, static_cast<int>(size.cx));
      }
      SelectObject(dc, old);
      ReleaseDC(m_hWnd, dc);
    }
  }
  item->itemHeight = kMenuItemHeight;
  // Room for two picture columns before the name: a widest name of 100 pixels gives 136.
  item->itemWidth = static_cast<UINT>(m_nWidestName + 2 * kMenuPictureStep);
}

void PlaceFittingsPage::OnDrawItem(const DRAWITEMSTRUCT* item) {
  // The item data must be a valid index into m_entries; anything else is left undrawn.
  if (!item || item->CtlType != ODT_MENU || item->itemData >= m_entries.size())
    return;
  const FittingMenuEntry& entry = m_entries[item->itemData];
  HDC dc = item->hDC;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  RECT r = item->rcItem;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_ACTIVECAPTION : COLOR_MENU));
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  // Centres the 15-pixel pictures vertically: in a row 18 high they start 1 pixel below its top.
  const int top = r.top + (r.bottom - r.top - 15) / 2;
  if (m_hKindImages) {
    // The kind picture stands at the left edge, the state picture 18 pixels further and the name
    // at 36, matching the width given in OnMeasureItem.
    ImageList_Draw(m_hKindImages, FittingKindImage(entry.m_nKind), dc, r.left, top, ILD_TRANSPARENT);
    ImageList_Draw(m_hKindImages, FittingStateImage(entry.m_nState), dc, r.left + kMenuPictureStep, top,
                   ILD_TRANSPARENT);
  }
  RECT text = r;
  text.left += 2 * kMenuPictureStep;
  // DT_NOPREFIX draws an ampersand in a part name as it is instead of underlining the next letter.
  DrawTextW(dc, entry.m_strName, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The device context belongs to the menu and serves further items, so font, colour and
  // background mode are put back.
  SelectObject(dc, oldFont);
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}
