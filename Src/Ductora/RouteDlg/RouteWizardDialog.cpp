/*
 * Runs a five-page wizard as one modeless dialog on behalf of a routing command. Create makes the
 * window, OnInitDialog builds the toolbars and the pages, and ShowPage puts the page of m_nPage on
 * screen and sets the command up for it. Back and Next go through MoveToPage, which lets
 * CanLeavePage apply the current page's data and restores the page numbers when ShowPage refuses.
 * A keyboard hook on the thread sends keys to the pages and the value popup. Destroying the window
 * asks the command to stop, unless DestroyWizard did it.
 */
#include "RouteDlg/RouteWizardDialog.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/RouteWizardCommand.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "RouteObj/RouteManagerUtil.h"
#include "resource.h"

#include <KyCore.h>
#include <KyDialogLayout.h>
#include <KyManagers.h>
#include <KyRouteAssembly.h>
#include <KyrDebug.h>

// Read from the profile in each Create. It decides whether Back leads from page 1 to page 0.
bool gbFittingCodeSwitch = false;
HHOOK ghRouteKeyboardHook = nullptr;

namespace {

const char kSource[] = "RouteDlg";
const WCHAR kPlacementName[] = u"RouteWizardDialog";
const WCHAR kSettingsSection[] = u"KYR_Ductora";
constexpr int kPageCount = 5;

struct PageInfo {
  UINT title;
  const WCHAR* help;
};
// Indexed by m_nPage, so the order must match GetPageWindow and the cases of ShowPage. Page 0 has
// no help topic, and ShowHelp turns it away before the null could be used.
constexpr PageInfo kPages[kPageCount] = {
    {IDS_RW_PAGE_TYPES, nullptr},
    {IDS_RW_PAGE_SETTINGS, u"KYR_HELP_ROUTE_MASTER_DLG_PAGE_1"},
    {IDS_RW_PAGE_ROUTING, u"KYR_HELP_ROUTE_MASTER_DLG_PAGE_2"},
    {IDS_RW_PAGE_ARMATURE, u"KYR_HELP_ROUTE_MASTER_DLG_PAGE_3"},
    {IDS_RW_PAGE_PLACE, u"KYR_HELP_ROUTE_MASTER_DLG_PAGE_4"},
};

TBBUTTON Button(int image, int command, BYTE state) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = state;
  b.fsStyle = TBSTYLE_BUTTON;
  return b;
}

HWND HostMainWindow() { return gpKyContext ? gpKyContext->getMainWindow() : nullptr; }

bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

} // namespace

// ---- Construction ----

RouteWizardDialog::RouteWizardDialog(RouteWizardCommand& command) : m_popup(&command), m_pCommand(&command) {
  // Set at construction because OnInitDialog already needs the margins for the minimum size and
  // the page positions. A frame width of 3 gives margins of 6 and 12.
  SetRoutePageMargins(2 * GetSystemMetrics(SM_CXDLGFRAME), 4 * GetSystemMetrics(SM_CXDLGFRAME));
}

RouteWizardDialog::~RouteWizardDialog() { DestroyWizard(); }

std::unique_ptr<RouteWizardCallbacks> MakeRouteWizardDialog(kyrCmdPiping& command) {
  return std::make_unique<RouteWizardDialog>(command);
}

void InstallRouteWizardDialog(bool install) { SetRouteWizardFactory(install ? &MakeRouteWizardDialog : nullptr); }

bool RouteWizardDialog::CreatePopup(HWND parent) {
  return m_popup.Create(m_pCommand, parent) == 0 && m_popup.GetWindow();
}

// WM_INITDIALOG runs inside CreateDialogParamW, so the page, the command and both flags must be
// set before that call. The result is -1 only for a null command; whether a window came about
// shows in m_hWnd, which CreateWizard tests. Equal current and previous pages mark the first
// display for ShowPage.
int RouteWizardDialog::Create(RouteWizardCommand* command, HWND parent, int startPage) {
  if (!command)
    return -1;
  gbFittingCodeSwitch = KyCoreGetProfileInt(u"Ductora", u"EnableSetFittingCode", 0) != 0;
  m_nPage = m_nPreviousPage = startPage;
  m_pCommand = command;
  m_bShown = false;
  m_bDetached = false;
  ModuleResourceScope resources;
  CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_ROUTE_WIZARD), parent, &RouteWizardDialog::DialogProc,
                     reinterpret_cast<LPARAM>(this));
  return 0;
}

// An existing window is kept as it is, and firstPage is then ignored.
bool RouteWizardDialog::CreateWizard(HWND parent, int firstPage) {
  if (m_hWnd)
    return true;
  return Create(m_pCommand, parent, firstPage) == 0 && m_hWnd != nullptr;
}

void RouteWizardDialog::DestroyWizard() {
  // Must precede DestroyWindow: OnDestroy runs inside that call and would otherwise ask the
  // command to stop.
  m_bDetached = true;
  if (m_hWnd && IsWindow(m_hWnd))
    DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
  m_popup.Destroy();
}

bool RouteWizardDialog::IsWizardVisible() { return m_hWnd && IsWindow(m_hWnd) && IsWindowVisible(m_hWnd); }

// Leaves the caller's settings untouched as long as no snapshot has been stored.
void RouteWizardDialog::GetSettingsSnapshot(PipelineSettings& snapshot) {
  if (m_settingsPage.m_bSnapshotSet)
    snapshot = m_settingsPage.m_snapshot;
}

void RouteWizardDialog::SetSettingsSnapshot(const PipelineSettings& snapshot) {
  m_settingsPage.m_snapshot = snapshot;
  m_settingsPage.m_bSnapshotSet = true;
}

HWND RouteWizardDialog::GetPageWindow(int page) const {
  switch (page) {
  case 0: return m_typesPage.m_hWnd;
  case 1: return m_settingsPage.m_hWnd;
  case 2: return m_routingPage.m_hWnd;
  case 3: return m_armaturePage.m_hWnd;
  case 4: return m_placePage.m_hWnd;
  default: return nullptr;
  }
}

bool RouteWizardDialog::IsPageWindow(HWND window) const {
  if (!window)
    return false;
  for (int i = 0; i < kPageCount; ++i)
    if (GetPageWindow(i) == window)
      return true;
  return false;
}

// ---- The dialog procedure ----

INT_PTR CALLBACK RouteWizardDialog::DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<RouteWizardDialog*>(lParam);
    // The object pointer is stored with the window here, so messages that arrive before
    // WM_INITDIALOG find null and get the default handling.
    SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    if (!self)
      return FALSE;
    self->m_hWnd = window;
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<RouteWizardDialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->OnMessage(msg, wParam, lParam) : FALSE;
}

INT_PTR RouteWizardDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_DESTROY: OnDestroy(); return 0;
  case WM_MOVE: OnMove(); return 0;
  // Closing goes through OnDestroy, which also asks the command to stop.
  case WM_CLOSE: DestroyWindow(m_hWnd); return 0;
  case WM_GETMINMAXINFO: {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    if (info) {
      info->ptMinTrackSize.x = m_nMinWidth;
      info->ptMinTrackSize.y = m_nMinHeight;
    }
    return 0;
  }
  case WM_NOTIFY: {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header && header->code == TTN_GETDISPINFOW) {
      // A dialog procedure hands back a notification's result through DWLP_MSGRESULT; TRUE tells
      // the dialog manager to use it.
      SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, LoadToolTipText(reinterpret_cast<NMTTDISPINFOW*>(lParam)));
      return TRUE;
    }
    return 0;
  }
  case WM_HELP: ShowHelp(); return 1;
  case WM_COMMAND: OnCommand(wParam); return 0;
  case WM_ROUTE_PREVIEW_CLOSED:
    if (m_pCommand) {
      m_pCommand->ShowFittingImage(true, true);
    }
    return 0;
  case WM_ROUTE_RELAYOUT: LayoutToolbars(); return 0;
  default: return 0;
  }
}

BOOL RouteWizardDialog::OnInitDialog() {
  RouteWizardCommand* c = m_pCommand;
  if (!c) {
    DestroyWindow(m_hWnd);
    return FALSE;
  }
  InstallRouteKeyboardHook();

  RECT window{};
  GetWindowRect(m_hWnd, &window);
  // The minimum size is the template's size less one margin: 400 wide with a margin of 6 gives
  // 394. The window is set to that size at once, and the shared metrics are updated for the other
  // users.
  m_nMinWidth = (window.right - window.left) - RoutePageMargin();
  m_nMinHeight = (window.bottom - window.top) - RoutePageMargin();
  SetWindowPos(m_hWnd, nullptr, 0, 0, m_nMinWidth, m_nMinHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetRoutePageMinimumSize(m_nMinWidth, m_nMinHeight);

  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int grip = GetSystemMetrics(SM_CXHSCROLL);
  m_hGrip = CreateWindowExW(0, u"SCROLLBAR", nullptr,
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SBS_SIZEGRIP |
                                SBS_SIZEBOXBOTTOMRIGHTALIGN,
                            client.right - grip, client.bottom - grip, grip, grip, m_hWnd, nullptr, nullptr, nullptr);

  m_hHelpImages = LoadImages(IDB_RW_HELP, 16, 16);
  m_hNavImages = LoadImages(IDB_RW_NAVIGATION, 32, 16);
  const TBBUTTON help[] = {Button(0, ID_RW_HELP, TBSTATE_ENABLED),
                           Button(1, ID_RW_WARNING, TBSTATE_ENABLED | TBSTATE_HIDDEN)};
  const TBBUTTON nav[] = {Button(0, ID_RW_BACK, TBSTATE_ENABLED), Button(1, ID_RW_NEXT, TBSTATE_ENABLED),
                          Button(2, ID_RW_OK, TBSTATE_ENABLED), Button(3, ID_RW_CANCEL, TBSTATE_ENABLED)};
  m_hHelpBar = CreateToolbarInPlace(m_hWnd, help, 2, IDC_RW_HELP_BAR, m_hHelpImages, nullptr);
  m_hNavBar = CreateToolbarInPlace(m_hWnd, nav, 4, IDC_RW_NAV_BAR, m_hNavImages, nullptr);

  m_typesPage.Create(c, m_hWnd);
  m_settingsPage.Create(c, m_hWnd);
  m_routingPage.Create(c, m_hWnd);
  m_armaturePage.Create(c, m_hWnd);
  m_placePage.Create(c, m_hWnd);
  RECT place{};
  if (HWND box = GetDlgItem(m_hWnd, IDC_RW_PAGE_PLACE))
    GetChildRect(m_hWnd, box, &place);
  // The pages start hidden at the placeholder box, moved in by one margin. Their sizes stay as
  // created.
  for (int i = 0; i < kPageCount; ++i)
    if (HWND page = GetPageWindow(i)) {
      ShowWindow(page, SW_HIDE);
      SetWindowPos(page, nullptr, place.left + RoutePageMargin(), place.top + RoutePageMargin(), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    }

  KyrStringW caption;
  LoadResString(caption, IDS_RW_CAPTION);
  SetWindowTextW(m_hWnd, caption);
  if (gpKyContext)
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpKyContext->getIcon(101)));

  if (IKySettingsSection* section = gpKyContext ? gpKyContext->getSettingsSection(kSettingsSection) : nullptr) {
    section->restoreWindowPlacementHwnd(kPlacementName, m_hWnd);
    section->release();
  }
  // The pages all get the same control id, so that GetDlgItem with kRouteWizardPageId finds
  // whichever one is the wizard's child at the time. ShowPage keeps this unambiguous by moving the
  // other pages to another parent.
  for (int i = 0; i < kPageCount; ++i)
    if (HWND page = GetPageWindow(i))
      SetWindowLongPtrW(page, GWLP_ID, kRouteWizardPageId);

  ShowPage();

  // Only a page that was shown is visible: a refused start page leaves them all hidden.
  const HWND shownPage = GetDlgItem(m_hWnd, kRouteWizardPageId);
  // The style bit is tested because IsWindowVisible would also ask for a visible parent, and the
  // wizard itself may still be hidden at this point.
  if (shownPage && (GetWindowLongPtrW(shownPage, GWL_STYLE) & WS_VISIBLE)) {
    if (gKyDialogLayout)
      gKyDialogLayout->attachDialog(m_hWnd, IDD_ROUTE_WIZARD, TRUE, u"Main", 1, TRUE, 0);
  } else {
    // Without a page to lay out the wizard keeps its size.
    if (m_hGrip)
      ShowWindow(m_hGrip, SW_HIDE);
    const LONG_PTR style = GetWindowLongPtrW(m_hWnd, GWL_STYLE);
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MAXIMIZEBOX));
  }

  UpdateWarningButton(c->RouteManager().GetHeader().m_dwFlags);
  c->ReportWarnings();
  LayoutToolbars();
  ShowWindow(m_hWnd, SW_SHOW);
  // Set only after the first ShowPage, which therefore neither interrupts a pick nor tries to
  // restore the wizard's visibility.
  m_bShown = true;
  // FALSE keeps the focus that ShowPage set; TRUE would let the dialog manager set the default
  // focus.
  return FALSE;
}

// Cleans up for every way the window can go. The placement is saved first, while m_hWnd is still
// valid, and the stop request comes last, when the handles are already cleared.
void RouteWizardDialog::OnDestroy() {
  RemoveRouteKeyboardHook();
  if (IKySettingsSection* section = gpKyContext ? gpKyContext->getSettingsSection(kSettingsSection) : nullptr) {
    section->saveWindowPlacementHwnd(kPlacementName, m_hWnd);
    section->release();
  }
  // The pages need their own DestroyWindow: those not on screen are children of the host's main
  // window and would not go down with the wizard.
  for (int i = 0; i < kPageCount; ++i)
    if (HWND page = GetPageWindow(i); page && IsWindow(page))
      DestroyWindow(page);
  for (HIMAGELIST* list : {&m_hNavImages, &m_hHelpImages})
    if (*list) {
      ImageList_Remove(*list, -1);
      ImageList_Destroy(*list);
      *list = nullptr;
    }
  for (HWND* window : {&m_hNavBar, &m_hHelpBar, &m_hGrip}) {
    if (*window && IsWindow(*window))
      DestroyWindow(*window);
    *window = nullptr;
  }
  m_hWnd = nullptr;
  m_bShown = false;
  if (m_pCommand && !m_bDetached)
    m_pCommand->RequestStop();
}

void RouteWizardDialog::OnCommand(WPARAM wParam) {
  // A nonzero high word is a control's notification code or an accelerator; only plain clicks with
  // code 0 are handled.
  if (HIWORD(wParam) != 0 || !m_pCommand)
    return;
  switch (static_cast<int>(LOWORD(wParam))) {
  case ID_RW_NEXT: GoNext(); break;
  case ID_RW_BACK: GoBack(); break;
  case ID_RW_CANCEL: m_pCommand->RequestStop(); break;
  case ID_RW_OK: m_pCommand->ApplySettingsPage(); break;
  case ID_RW_WARNING: m_pCommand->ReportWarnings(); break;
  case ID_RW_HELP: ShowHelp(); break;
  default: break;
  }
}

void RouteWizardDialog::ShowHelp() {
  if (m_nPage < 1 || m_nPage >= kPageCount || !gpKyContext)
    return;
  gpKyContext->showHelp(kPages[m_nPage].help, nullptr);
}

bool RouteWizardDialog::UpdateWarningButton(DWORD routeFlags) {
  // True as soon as any of the top six bits is set: 0x04000000 shows the button, 0x03FFFFFF with
  // all lower bits set does not.
  const bool on = routeFlags > 0x3FFFFFFu;
  if (m_hHelpBar)
    ShowToolbarButton(m_hHelpBar, ID_RW_WARNING, on);
  return on;
}

void RouteWizardDialog::EnableNavigation(int command, bool enable) {
  if (m_hNavBar)
    SetToolbarButtonEnabled(m_hNavBar, command, enable);
}

// Part records alone are enough; otherwise one route element with a non-null part object decides.
bool RouteWizardDialog::HasBuiltParts() const {
  KyRouteManager& manager = m_pCommand->RouteManager();
  if (manager.GetPartRecords().GetCount() > 0)
    return true;
  bool built = false;
  ForEachValue(manager.GetFittingData().m_elements, [&](int, const RouteElement& element) {
    if (!kyrIsNullWorkID(element.m_part.m_idObject))
      built = true;
  });
  return built;
}

// ---- Pages ----

int RouteWizardDialog::ShowPage() {
  RouteWizardCommand& c = *m_pCommand;
  RouteHeader& header = c.RouteManager().GetHeader();
  // Without a sketch, pages 3 and 4 need a successful SyncWithHost. If it fails, page 2 is shown
  // instead and the call still counts as a success, so MoveToPage does not roll back.
  if (kyrIsNullWorkID(header.m_idSketch) && (m_nPage == 3 || m_nPage == 4) && c.SyncWithHost() != 0)
    m_nPage = 2;
  if (m_settingsPage.m_snapshot.m_nPipelineType == 0)
    c.LoadSettingsPage();

  KyrStringW step, title;
  LoadResString(step, IDS_RW_STEP);
  KyrStringW line;
  line.Format(step, m_nPage, 4);
  // Taken before the switch: pages 1 and 3 release the built state only when built parts are
  // neither shown nor suppressed.
  const bool fittingsShown = c.BuiltPartsShown() || c.FittingsSuppressed();
  switch (m_nPage) {
  case 0:
    EnableNavigation(ID_RW_BACK, false);
    EnableNavigation(ID_RW_NEXT, true);
    c.SetPageMode(1);
    break;
  case 1:
    c.LoadSettingsPage();
    EnableNavigation(ID_RW_BACK, gbFittingCodeSwitch);
    EnableNavigation(ID_RW_NEXT, true);
    c.SetPageMode(2);
    if (!fittingsShown)
      c.ReleaseBuiltState(true);
    break;
  case 2:
    EnableNavigation(ID_RW_BACK, true);
    EnableNavigation(ID_RW_NEXT, true);
    // An empty route, or a start record in mode 2, begins in routing mode 6; any other route
    // begins in mode 0.
    c.SetRoutingMode(c.RouteManager().IsEmpty() || c.StartRecord().m_nMode == 2 ? 6 : 0);
    if (HasBuiltParts() && c.FittingsSuppressed() && gpKyNotificator) {
      KyrStringW text;
      LoadResString(text, IDS_RW_UNSUPPRESS_FIRST);
      gpKyNotificator->addMessage(text, 1, 0, nullptr, 0);
    }
    break;
  case 3: {
    // Reset first, so that a pipeline type missing from the catalogue leaves -1 behind and not the
    // index of an earlier visit. The search stops at the first match: types 1, 4, 4 with type 4
    // wanted give index 1.
    m_armaturePage.m_nCatalogueIndex = -1;
    const int type = c.RouteManager().GetPipelineSettings().m_nPipelineType;
    int found = -1;
    for (int i = 0; c.Catalogue() && i < c.Catalogue()->GetSize() && found < 0; ++i)
      if ((*c.Catalogue())[i].m_nPipelineType == type)
        found = i;
    if (found < 0)
      return -1;
    m_armaturePage.m_nCatalogueIndex = found;
    EnableNavigation(ID_RW_NEXT, c.RefreshPartCatalogue());
    EnableNavigation(ID_RW_BACK, true);
    c.SetPageMode(3);
    if (!fittingsShown)
      c.ReleaseBuiltState(true);
    break;
  }
  case 4: {
    c.RefreshPartCatalogue();
    c.CheckThroughPassFittings();
    c.MakeRouteName();
    EnableNavigation(ID_RW_BACK, true);
    EnableNavigation(ID_RW_NEXT, false);
    m_placePage.SetMode(4);
    m_placePage.ShowWeldButtons();
    // The suppressed state is read from the assembly before ApplySuppressState, so that the page's
    // buttons follow the current state.
    if (c.Assembly())
      c.SetFittingsSuppressed(c.Assembly()->areFittingsSuppressed(header));
    if (c.FittingsSuppressed() && gpKyContext) {
      KyrStringW text;
      LoadResString(text, IDS_RW_UNLOCK_FITTINGS);
      gpKyContext->showMessage(text, 0);
    }
    m_placePage.ApplySuppressState();
    break;
  }
  default: return -1;
  }
  LoadResString(title, kPages[m_nPage].title);
  UpdateWarningButton(header.m_dwFlags);

  const HWND main = HostMainWindow();
  // Every page is hidden and handed to the host's main window, then the wanted one is taken back.
  // The wizard thus has a single child with the page id, which the layout call below relies on.
  for (int i = 0; i < kPageCount; ++i)
    if (HWND page = GetPageWindow(i)) {
      ShowWindow(page, SW_HIDE);
      SetParent(page, main);
    }
  if (HWND shown = GetPageWindow(m_nPage)) {
    SetParent(shown, m_hWnd);
    ShowWindow(shown, SW_SHOW);
  }
  if (GetDlgItem(m_hWnd, kRouteWizardPageId) && gKyDialogLayout)
    gKyDialogLayout->attachDialogEx(m_hWnd, IDD_ROUTE_WIZARD, TRUE, TRUE, TRUE, u"Main", 0, TRUE, TRUE, 0);

  // Leaving page 2 switches off what only belongs to routing: the command's flag, the button and
  // the display are reset together so that they agree on return, and the dimension popup is
  // hidden.
  if (m_nPreviousPage == 2 && m_nPage != 2) {
    if (c.Routing().m_bShowAllUcs) {
      c.SetShowAllUcs(false);
      m_routingPage.SetButtonChecked(ID_RP_SHOW_ALL_UCS, false);
      c.RouteManager().ShowPointAxes(false, false);
    }
    if (c.Routing().m_bShowAllDimensions) {
      c.SetShowAllDimensions(false);
      m_routingPage.SetButtonChecked(ID_RP_SHOW_ALL_DIMENSIONS, false);
      c.RouteManager().ShowDimensions(false, false);
    }
    if (m_popup.IsVisible())
      m_popup.ShowForDimension(false);
  }
  // The preview is refreshed on entering or leaving page 2 and when both page numbers are equal,
  // as on the first display. A move from 3 to 4 skips it.
  if (m_nPage == 2 || m_nPreviousPage == 2 || m_nPage == m_nPreviousPage)
    c.UpdateModePreview();
  if (m_nPreviousPage == 4 && m_nPage != 4)
    c.RouteManager().ShowFittingMarkers(false, false, 1);

  if (m_bShown && (!IsWindowVisible(m_hWnd) || !IsWindowEnabled(m_hWnd))) {
    KyrTraceW(u"Restore MasterDialog visibility...", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, 685);
    ShowWindow(m_hWnd, SW_SHOW);
    EnableWindow(m_hWnd, TRUE);
  }

  KyrStringW text(u" ");
  text += line;
  text += title;
  SetDlgItemTextW(m_hWnd, IDC_RW_TITLE, text);
  SetFocus(m_hWnd);
  c.NotePageChanged();
  // The loop restarts its prompt in the new page's mode (the first page needs no restart: no
  // pick runs yet).
  if (m_bShown)
    c.InterruptPick();
  return 0;
}

int RouteWizardDialog::GoNext() {
  if (m_nPage < 0 || m_nPage >= 4)
    return -1;
  return MoveToPage(m_nPage + 1);
}

// Page 1 is the first page the user can go back to unless gbFittingCodeSwitch is on.
int RouteWizardDialog::GoBack() {
  if (m_nPage <= 0 || m_nPage > 4 || (m_nPage == 1 && !gbFittingCodeSwitch))
    return -1;
  return MoveToPage(m_nPage - 1);
}

// Returns 0 even when the move was refused; m_nPage tells where the wizard ended up. The numbers
// are changed before ShowPage because it works from them.
int RouteWizardDialog::MoveToPage(int to) {
  if (!CanLeavePage(m_nPage, to))
    return 0;
  const int current = m_nPage, previous = m_nPreviousPage;
  m_nPreviousPage = m_nPage;
  m_nPage = to;
  // A page that refuses to show leaves the wizard where it was: the page stored for the next
  // run must be the one on the screen.
  if (ShowPage() != 0) {
    m_nPage = current;
    m_nPreviousPage = previous;
  }
  return 0;
}

// Three forward moves, 1 to 2, 2 to 3 and 3 to 4, can be refused by the command. Going from 4 to 3
// applies the point flags but cannot be refused, and other moves are allowed unchecked. The
// warning button is updated last because applying may change the header's flags.
bool RouteWizardDialog::CanLeavePage(int from, int to) {
  RouteWizardCommand& c = *m_pCommand;
  bool result = true;
  if (from == 1 && to == 2)
    result = c.ApplyPipelineType(true);
  else if (from == 2 && to == 3)
    result = c.ApplyPipelineSizes(true);
  else if (from == 3 && to == 4)
    result = c.ApplyRouteHeader(true);
  else if (from == 4 && to == 3)
    c.ApplyPointFlags();
  UpdateWarningButton(c.RouteManager().GetHeader().m_dwFlags);
  return result;
}

// ---- Layout ----

void RouteWizardDialog::LayoutToolbars() {
  if (!m_hWnd)
    return;
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int grip = GetSystemMetrics(SM_CXHSCROLL);
  if (m_hGrip)
    SetWindowPos(m_hGrip, nullptr, client.right - grip, client.bottom - grip, grip, grip,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  const struct {
    HWND bar;
    int place;
  } bars[] = {{m_hHelpBar, IDC_RW_HELP_BAR}, {m_hNavBar, IDC_RW_NAV_BAR}};
  // The bars are moved to their placeholder controls but keep their size, so the placeholders
  // alone decide the layout.
  for (const auto& b : bars) {
    HWND place = GetDlgItem(m_hWnd, b.place);
    if (!b.bar || !place)
      continue;
    RECT r{};
    GetChildRect(m_hWnd, place, &r);
    SetWindowPos(b.bar, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Keeps a visible preview window beside the wizard, level with its top edge.
void RouteWizardDialog::OnMove() {
  HWND preview = m_armaturePage.m_preview.m_hWnd;
  if (!m_hWnd || !preview || !IsWindowVisible(preview))
    return;
  RECT wizard{}, own{}, work{};
  GetWindowRect(m_hWnd, &wizard);
  GetWindowRect(preview, &own);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int width = own.right - own.left;
  const int left = wizard.left - width;
  int x;
  // With a work area of 1920 from 0 and a preview 300 wide, a wizard from 1500 to 1900 has no room
  // on the right (2200), so x is 1200. A wizard from 100 to 500 has none on the left (-200), so x
  // is 500. Where both sides fit, a preview already to the right of the wizard stays there and any
  // other goes left.
  if (wizard.right + width > work.right - work.left)
    x = left < 0 ? 0 : left;
  else if (left < 0 || own.left > wizard.right)
    x = wizard.right;
  else
    x = left;
  SetWindowPos(preview, nullptr, x, wizard.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- The keyboard hook ----

bool InstallRouteKeyboardHook() {
  // An installed hook is kept, so repeated calls do not stack hooks. It is bound to the calling
  // thread, which must be the one that runs the wizard's messages.
  if (!ghRouteKeyboardHook)
    ghRouteKeyboardHook = SetWindowsHookExW(WH_KEYBOARD, &RouteKeyboardHookProc, nullptr, GetCurrentThreadId());
  return ghRouteKeyboardHook != nullptr;
}

bool RemoveRouteKeyboardHook() {
  // The handle is cleared only when unhooking succeeded; after a failure the function returns
  // false and can be called again.
  if (ghRouteKeyboardHook && UnhookWindowsHookEx(ghRouteKeyboardHook))
    ghRouteKeyboardHook = nullptr;
  return ghRouteKeyboardHook == nullptr;
}

LRESULT CALLBACK RouteKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  // Bit 31 of lParam is set when a key is released, so only presses reach the wizard. Returning 1
  // swallows the key; everything else goes down the hook chain.
  if (code == HC_ACTION && gpActiveRoutingCommand && !(static_cast<DWORD>(lParam) & 0x80000000u))
    if (auto* wizard = dynamic_cast<RouteWizardDialog*>(gpActiveRoutingCommand->Wizard()))
      if (wizard->OnHookKey(wParam, lParam))
        return 1;
  return CallNextHookEx(ghRouteKeyboardHook, code, wParam, lParam);
}

// Returns true when the key has been dealt with and must not reach the focused window. The order
// of the tests matters: undo and redo, Tab and Enter are settled before the check for typed
// digits.
bool RouteWizardDialog::OnHookKey(WPARAM key, LPARAM keyData) {
  const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT), alt = KeyDown(VK_MENU);
  const HWND focus = GetFocus();
  const HWND focusParent = focus ? GetParent(focus) : nullptr;
  const HWND routing = m_routingPage.m_hWnd;
  const HWND popup = m_popup.GetWindow();
  const int focusId = focus ? GetDlgCtrlID(focus) : 0;
  const bool inRouting = routing && focusParent == routing;
  const bool coordinateEdit = inRouting && (focusId == RWC_EDIT_X || focusId == RWC_EDIT_Y || focusId == RWC_EDIT_Z ||
                                            focusId == RWC_EDIT_LENGTH || focusId == RWC_EDIT_ANGLE);
  const bool radiusEdit = inRouting && focusId == RWC_EDIT_RADIUS;
  const bool popupEdit = popup && focusParent == popup && focusId == RWC_POPUP_VALUE;
  const bool routingVisible = routing && IsWindowVisible(routing);

  // Tells the focused edit's owner about the key but returns false, so the edit still receives it
  // in the normal way.
  const auto passOn = [&] {
    if (coordinateEdit)
      SendMessageW(routing, WM_ROUTE_EDIT_KEY, key, keyData);
    else if (popupEdit)
      SendMessageW(popup, WM_ROUTE_EDIT_KEY, key, keyData);
    return false;
  };

  // The codes 0x85 to 0x87 are treated as Backspace, Z and Y, so 0x86 with Ctrl alone is an undo.
  // Only vk is changed; passOn still sends the original key.
  int vk = static_cast<int>(key);
  if (vk == 0x85)
    vk = VK_BACK;
  else if (vk == 0x86)
    vk = 'Z';
  else if (vk == 0x87)
    vk = 'Y';

  if (vk == VK_BACK || vk == 'Y' || vk == 'Z') {
    if (routingVisible) {
      int command = 0;
      // Modifiers must match exactly: Ctrl+Z or Alt+Backspace undoes, Ctrl+Y or Ctrl+Shift+Z
      // redoes. A plain Z falls through to passOn.
      if ((vk == 'Z' && ctrl && !shift && !alt) || (vk == VK_BACK && alt && !ctrl && !shift))
        command = ID_RP_UNDO;
      else if ((vk == 'Y' && ctrl && !shift && !alt) || (vk == 'Z' && ctrl && shift && !alt))
        command = ID_RP_REDO;
      if (command) {
        SendMessageW(routing, WM_COMMAND, MAKEWPARAM(command, 0), 0);
        return true;
      }
    }
    return passOn();
  }
  if (vk == VK_TAB) {
    // The focus may sit deeper than a page's direct child, so the parents are climbed until a page
    // is found. That page moves its focus, backwards with Shift; Ctrl+Tab is left alone.
    if (!ctrl)
      for (HWND w = focusParent; w; w = GetParent(w))
        if (IsPageWindow(w)) {
          SendMessageW(w, WM_NEXTDLGCTL, shift ? 1 : 0, 0);
          return true;
        }
    return passOn();
  }
  if (vk == VK_RETURN) {
    if (coordinateEdit) {
      SendMessageW(routing, WM_COMMAND, MAKEWPARAM(IDC_RP_ENTER, 0), 0);
      return true;
    }
    if (popupEdit) {
      SendMessageW(popup, WM_COMMAND, MAKEWPARAM(ID_DVP_APPLY, 0), 0);
      return true;
    }
    return passOn();
  }
  // Top-row digits and minus count only without Shift and Ctrl, while the number pad's keys count
  // with any modifier.
  const bool typed = (((vk >= '0' && vk <= '9') || vk == VK_OEM_MINUS) && !shift && !ctrl) ||
                     (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) || vk == VK_SUBTRACT;
  if (!typed || !routingVisible)
    return passOn();
  HWND target = nullptr;
  // A visible popup takes typed digits ahead of the routing page, except while the radius is being
  // edited. If the focus is already in an edit that accepts the digits, the key is passed on so
  // that it is not entered twice.
  if (m_popup.IsVisible() && !radiusEdit) {
    if (popupEdit)
      return passOn();
    target = popup;
  } else {
    if (coordinateEdit || radiusEdit)
      return passOn();
    target = routing;
  }
  HWND owner = nullptr;
  // Finds the nearest popup-style window above the focus. Digits are redirected only if there is
  // none or it is the wizard, the value popup or the host's main window; typing in any other
  // dialog stays there.
  for (HWND w = focusParent; w; w = GetParent(w))
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP) {
      owner = w;
      break;
    }
  if (!owner || owner == m_hWnd || owner == popup || owner == HostMainWindow()) {
    SendMessageW(target, WM_ROUTE_TYPED_KEY, key, keyData);
    return true;
  }
  return passOn();
}
