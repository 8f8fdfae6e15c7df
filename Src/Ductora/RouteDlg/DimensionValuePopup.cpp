/*
 * Runs a small modeless dialog with an edit field and a toolbar, through which a length, radius or
 * angle is typed, measured, previewed, applied or switched to another side or edit mode. Messages
 * reach the object through DialogProc and OnMessage. ShowForDimension judges from the routing
 * state whether there is something to edit, sets the buttons and places the window at the cursor.
 * A change of the text starts a timer that ends in a preview, while Apply hands the value over for
 * good, both through m_pValues. The edit mode itself lives in the route manager, and UpdateLayout
 * redraws the buttons from it. OnDestroy releases what OnInitDialog made and clears m_pCommand, so
 * Create must supply it again.
 */
#include "RouteDlg/DimensionValuePopup.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "resource.h"

#include <CommonImageLists.h>
#include <KyCore.h>
#include <KyGeCircArc3d.h>
#include <KyManagers.h>

#include <cmath>
#include <cstdio>

// The headless layer's commctrl.h lacks the mixed-buttons style; its value is the system's.
#ifndef TBSTYLE_EX_MIXEDBUTTONS
#define TBSTYLE_EX_MIXEDBUTTONS 0x00000008
#endif

namespace {

// The string of each entry of the text table (28..31 are measured, not loaded).
constexpr UINT kTextIds[DimensionValuePopup::kFirstWidestText] = {
    IDS_DVP_MODE,
    IDS_DVP_SIDE,
    IDS_DVP_MEASURE_DISTANCE,
    IDS_DVP_MEASURE_ANGLE,
    IDS_DVP_MEASURE,
    IDS_DVP_APPLY,
    IDS_DVP_MOVE_POINT,
    IDS_DVP_MOVE_SEGMENT,
    IDS_DVP_MOVE_BRANCH,
    IDS_DVP_OFFSET_CENTER,
    IDS_DVP_TURN_BOUND,
    IDS_DVP_RADIUS_SYMMETRICAL,
    IDS_DVP_RADIUS_ONE_SIDED,
    IDS_DVP_DYNAMICAL_DOUBLE,
    IDS_DVP_TURN_BRANCH,
    IDS_DVP_LINEAR,
    IDS_DVP_ANGULAR,
    IDS_DVP_RADIAL,
    IDS_DVP_DYNAMIC,
    IDS_DVP_POINT,
    IDS_DVP_SEGMENT,
    IDS_DVP_BRANCH,
    IDS_DVP_CENTER_POINT,
    IDS_DVP_TERMINAL_POINT,
    IDS_DVP_TERMINAL_BRANCH,
    IDS_DVP_SYMMETRICAL,
    IDS_DVP_ONE_SIDED,
    IDS_DVP_DYNAMICAL,
};

// The edit-mode items 6..14: long text, short text and padding group (0..3, the table's 28..31).
struct ModeItem {
  // Index into m_texts of the wording for the drop-down menu and the tooltip.
  int longText;
  // Index into m_texts of the shorter wording on the mode button itself.
  int shortText;
  // Button texts of one group are padded to one width, so that switching among them does not
  // resize the popup.
  int group;
};
// Indexed by item number less kFirstItem, so the order of the rows is fixed: item 12 is row 6,
// {13, 27, 3}, with the texts IDS_DVP_DYNAMICAL_DOUBLE and IDS_DVP_DYNAMICAL.
constexpr ModeItem kItems[9] = {
    {6, 19, 0}, {7, 20, 0}, {8, 21, 0}, {9, 22, 1}, {10, 23, 1}, {11, 25, 2}, {13, 27, 3}, {14, 24, 1}, {12, 26, 2},
};
// An item number is also the index of its image and its command id in the drop-down menu. 0 must
// stay unused, since it stands for no item here and for a dismissed menu in TrackPopupMenu.
constexpr int kFirstItem = 6;
constexpr int kLastItem = 14;

// A -1 in either half makes the key name no dimension.
bool HasKey(const DimensionKey& key) { return key.m_nFirst != -1 && key.m_nSecond != -1; }

TBBUTTON Button(int image, int command, BYTE style) {
  TBBUTTON b{};
  b.iBitmap = image;
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = style;
  b.iString = -1;
  return b;
}

// The mode-button item of a subroute mode in routing mode 28 (0 for none).
int ItemOfSubroute(int subroute) {
  // Subroutes 3..5 map by adding 3 (4 gives item 7), which OnModeDropDown reverses. The pairs 6/7,
  // 8/9 and 10/11 share an item each, so the way back from an item has to choose between two
  // subroutes.
  switch (subroute) {
  case 1: return 11;
  case 2: return 14;
  case 3:
  case 4:
  case 5: return subroute + 3;
  case 6:
  case 7: return 9;
  case 8:
  case 9: return 10;
  case 10:
  case 11: return 13;
  default: return 0;
  }
}

} // namespace

// ---- Construction ----

DimensionValuePopup::DimensionValuePopup(const Roles& command)
    : m_pCommand(command.Get<RouteSession>()), m_pValues(command.Get<RouteDimensionValues>()) {
  for (int i = 0; i < kFirstWidestText; ++i)
    m_texts[i].LoadString(ModuleInstance, kTextIds[i]);
}

// The window must go before the object, because its DWLP_USER slot holds a bare pointer to it.
DimensionValuePopup::~DimensionValuePopup() { Destroy(); }

// Gives -1 for any number outside 6..14, including the 0 of ItemOfSubroute, so callers test for a
// negative index before they touch m_texts.
int DimensionValuePopup::LongTextOf(int item) {
  return item >= kFirstItem && item <= kLastItem ? kItems[item - kFirstItem].longText : -1;
}

int DimensionValuePopup::Create(const Roles& command, HWND parent) {
  if (!command)
    return -1;
  // Taken before the test for an existing window, so that a call on a live popup still moves it to
  // the new command. OnInitDialog needs m_pCommand as well.
  m_pCommand = command.Get<RouteSession>();
  m_pValues = command.Get<RouteDimensionValues>();
  if (m_hWnd)
    return 0;
  ModuleResourceScope resources;
  CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_DIMENSION_POPUP), parent, &DimensionValuePopup::DialogProc,
                     reinterpret_cast<LPARAM>(this));
  return 0;
}

void DimensionValuePopup::Destroy() {
  if (m_hWnd && IsWindow(m_hWnd))
    DestroyWindow(m_hWnd);
  // DestroyWindow has already cleared the handle through OnDestroy by now; this covers a handle
  // whose window no longer existed.
  m_hWnd = nullptr;
}

bool DimensionValuePopup::IsVisible() const { return m_hWnd && IsWindowVisible(m_hWnd); }

// The checked button also acts as a lock on the value: typing presses it, SetValueText then leaves
// the field alone, and ApplyValue releases it.
bool DimensionValuePopup::IsMeasureDown() const {
  return m_hToolbar && SendMessageW(m_hToolbar, TB_ISBUTTONCHECKED, ID_DVP_MEASURE, 0) > 0;
}

// Also 0.0 when there is no window or the text is no number, so a caller cannot tell these from a
// typed 0.
double DimensionValuePopup::GetValue() const {
  double value = 0.0;
  return m_hWnd && ReadDialogDouble(m_hWnd, IDC_DVP_VALUE, &value, false) ? value : 0.0;
}

// ---- The dialog ----

INT_PTR CALLBACK DimensionValuePopup::DialogProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* popup = reinterpret_cast<DimensionValuePopup*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    if (!popup)
      return FALSE;
    // Set before OnInitDialog, which reaches the window and its controls through m_hWnd.
    popup->m_hWnd = window;
    return popup->OnInitDialog();
  }
  // The slot is 0 before WM_INITDIALOG and again after OnDestroy, so messages outside that span
  // get the default handling.
  auto* popup = reinterpret_cast<DimensionValuePopup*>(GetWindowLongPtrW(window, DWLP_USER));
  if (!popup || popup->m_hWnd != window)
    return FALSE;
  return popup->OnMessage(msg, wParam, lParam);
}

INT_PTR DimensionValuePopup::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_DESTROY: OnDestroy(); return TRUE;
  case WM_MEASUREITEM:
    // Windows sends 0 here for a menu and the control's id otherwise; only the drop-down menu is
    // drawn by this code.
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
    const LRESULT result = OnNotify(reinterpret_cast<NMHDR*>(lParam));
    // A dialog procedure's own return value only says that the message was handled. The answer to
    // a notification, such as TBDDRET_DEFAULT, has to go through DWLP_MSGRESULT.
    SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, result);
    return TRUE;
  }
  case WM_COMMAND: OnCommand(LOWORD(wParam), HIWORD(wParam)); return TRUE;
  case WM_TIMER: OnTimer(wParam); return TRUE;
  case WM_ROUTE_TYPED_KEY: OnTypedKey(wParam); return TRUE;
  case WM_ROUTE_EDIT_KEY: OnEditKey(wParam); return TRUE;
  // Closing only hides the window, which stays ready for the next dimension.
  case WM_CLOSE: ShowForDimension(false); return TRUE;
  default: return FALSE;
  }
}

BOOL DimensionValuePopup::OnInitDialog() {
  // Without a command the window takes itself down again. OnDestroy runs inside this call and
  // clears m_hWnd.
  if (!m_pCommand) {
    DestroyWindow(m_hWnd);
    return FALSE;
  }
  RECT frame{};
  GetWindowRect(m_hWnd, &frame);
  m_nWidth = frame.right - frame.left;
  // The template's height is kept for the window's life; FitWidth changes only the width.
  m_nHeight = frame.bottom - frame.top;
  // OnDrawItem relies on this order: 0 and 1 are the plain and the selected background, 2 and 3
  // the text colours that go with them.
  m_colors[0] = GetSysColor(COLOR_MENU);
  m_colors[1] = GetSysColor(COLOR_HIGHLIGHT);
  m_colors[2] = GetSysColor(COLOR_MENUTEXT);
  m_colors[3] = GetSysColor(COLOR_HIGHLIGHTTEXT);
  m_hMenuBrush = CreateSolidBrush(m_colors[0]);
  m_hHighlightBrush = CreateSolidBrush(m_colors[1]);
  m_hEdit = GetDlgItem(m_hWnd, IDC_DVP_VALUE);
  KyrStringW caption;
  caption.LoadString(ModuleInstance, IDS_DVP_CAPTION);
  SetWindowTextW(m_hWnd, caption);
  if (gpKyContext)
    if (HICON icon = gpKyContext->getIcon(101))
      SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

  // The list: the host's shared icon 99 first, then the popup's own fourteen images.
  m_hImages = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 15, 1);
  if (HIMAGELIST common = GetCommonImageList16x16())
    m_hIcon = ImageList_GetIcon(common, 99, 0);
  if (m_hImages) {
    // Has to be added first: the bitmap's images then start at index 1, and the item numbers 6..14
    // hit their own pictures.
    ImageList_ReplaceIcon(m_hImages, -1, m_hIcon);
    if (HBITMAP picture = KyCoreLoadBitmap(ModuleInstance, IDB_DVP_IMAGES)) {
      ImageList_AddMasked(m_hImages, picture, RGB(0xC0, 0xC0, 0xC0));
      // The image list keeps its own copy of the pixels, so the bitmap can go at once.
      DeleteObject(picture);
    }
  }
  const TBBUTTON buttons[] = {Button(0, ID_DVP_MEASURE, TBSTYLE_CHECK), Button(1, ID_DVP_APPLY, TBSTYLE_BUTTON),
                              Button(0, 0, TBSTYLE_SEP), Button(2, ID_DVP_SIDE, TBSTYLE_BUTTON),
                              Button(3, ID_DVP_NEXT_MODE, TBSTYLE_DROPDOWN | BTNS_SHOWTEXT)};
  m_hToolbar = CreateToolbarInPlace(m_hWnd, buttons, 5, IDC_DVP_BAR, m_hImages, nullptr);
  if (m_hToolbar) {
    // With the list style and the mixed-buttons style together, text is drawn only for a button
    // with BTNS_SHOWTEXT, here the mode button. The drop-down arrow style splits that button: its
    // body sends a command and steps to the next mode, its arrow sends TBN_DROPDOWN and opens the
    // menu.
    SetWindowLongPtrW(m_hToolbar, GWL_STYLE, GetWindowLongPtrW(m_hToolbar, GWL_STYLE) | TBSTYLE_LIST);
    SendMessageW(m_hToolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
    // The short texts measured as the bar's window draws them, the widest of each group kept.
    if (HDC dc = GetDC(m_hToolbar)) {
      for (int item = kFirstItem; item <= kLastItem; ++item) {
        const ModeItem& m = kItems[item - kFirstItem];
        const int width = TextWidth(dc, m_texts[m.shortText]);
        // The test for an empty text lets a group's first item in even if it measures 0. With
        // widths 60, 72 and 65 for items 9, 10 and 13, group 1 ends with 72 and the text of item
        // 10.
        if (width > m_nGroupWidth[m.group] || m_texts[kFirstWidestText + m.group].IsEmpty()) {
          m_nGroupWidth[m.group] = width;
          m_texts[kFirstWidestText + m.group] = m_texts[m.shortText];
        }
      }
      ReleaseDC(m_hToolbar, dc);
    }
    SetToolbarButtonText(m_hToolbar, ID_DVP_NEXT_MODE, m_texts[kFirstWidestText]);
  }
  LayoutToolbar();
  FitWidth();
  return TRUE;
}

void DimensionValuePopup::OnDestroy() {
  // Needs m_hWnd, so it comes before the handle is cleared below.
  StopTimer();
  if (m_hIcon) {
    DestroyIcon(m_hIcon);
    m_hIcon = nullptr;
  }
  if (m_hMenuBrush)
    DeleteObject(m_hMenuBrush);
  if (m_hHighlightBrush)
    DeleteObject(m_hHighlightBrush);
  m_hMenuBrush = m_hHighlightBrush = nullptr;
  if (m_hImages) {
    // An index of -1 removes all images.
    ImageList_Remove(m_hImages, -1);
    ImageList_Destroy(m_hImages);
    m_hImages = nullptr;
  }
  if (m_hToolbar && IsWindow(m_hToolbar))
    DestroyWindow(m_hToolbar);
  m_hToolbar = nullptr;
  m_hEdit = nullptr;
  // Forces the next SetModeItem to lay the bar out afresh, since a new window starts with its own
  // sizes.
  m_nPaddedWidth = 0;
  SetWindowLongPtrW(m_hWnd, DWLP_USER, 0);
  m_hWnd = nullptr;
  // From here on the handlers that test m_pCommand do nothing.
  m_pCommand = nullptr;
}

// Measures with the font selected in dc, so a caller that needs a certain font selects it first,
// as OnMeasureItem does.
int DimensionValuePopup::TextWidth(HDC dc, const KyrStringW& text) const {
  SIZE size{};
  if (!text.IsEmpty())
    GetTextExtentPoint32W(dc, text, text.GetLength(), &size);
  return size.cx;
}

// Moves the bar to its placeholder and makes it as wide as its visible buttons need. FitWidth has
// to follow, because it reads the bar's new width from the window.
void DimensionValuePopup::LayoutToolbar() {
  if (!m_hToolbar)
    return;
  SIZE size{};
  SendMessageW(m_hToolbar, TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
  RECT place{};
  if (HWND placeholder = GetDlgItem(m_hWnd, IDC_DVP_BAR))
    GetChildRect(m_hWnd, placeholder, &place);
  RECT bar{};
  GetWindowRect(m_hToolbar, &bar);
  SetWindowPos(m_hToolbar, nullptr, place.left, place.top, size.cx + 4, bar.bottom - bar.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(m_hToolbar, SW_SHOW);
}

void DimensionValuePopup::FitWidth() {
  if (!m_hToolbar || !m_hEdit)
    return;
  RECT bar{}, edit{};
  GetWindowRect(m_hToolbar, &bar);
  GetWindowRect(m_hEdit, &edit);
  // A bar of 180 and an edit field of 60 give a window 260 wide.
  m_nWidth = (bar.right - bar.left) + (edit.right - edit.left) + 20;
  SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Showing ----

int DimensionValuePopup::DimensionSegment() const {
  const RoutingState& s = m_pCommand->Routing();
  // The current pick counts as soon as it has a segment or a dimension; the previous one stands in
  // only when both are absent. DimensionKeyOf makes the same test, so segment and key come from
  // the same pick. With no picked segment but a valid m_dimension this gives -1, and the key
  // decides.
  return s.m_nPickedSegment >= 0 || HasKey(s.m_dimension) ? s.m_nPickedSegment : s.m_nPreviousPickedSegment;
}

DimensionKey DimensionValuePopup::DimensionKeyOf() const {
  const RoutingState& s = m_pCommand->Routing();
  return s.m_nPickedSegment >= 0 || HasKey(s.m_dimension) ? s.m_dimension : s.m_previousDimension;
}

// Returns true only when the popup is on screen for a dimension that can be edited. Any preview is
// taken off first, also when the call merely hides the window.
bool DimensionValuePopup::ShowForDimension(bool show) {
  if (m_pCommand)
    m_pValues->ShowDimensionPreview(false, true);
  if (!show || !m_pCommand || !m_hWnd) {
    if (IsVisible())
      ShowWindow(m_hWnd, SW_HIDE);
    m_nPaddedWidth = 0;
    return false;
  }
  RouteSession& c = *m_pCommand;
  KyRouteManager& manager = c.RouteManager();
  const int mode = c.Routing().m_nMode;
  // Both start disabled; the branches below enable only what the picked segment or dimension
  // allows.
  SetToolbarButtonEnabled(m_hToolbar, ID_DVP_SIDE, false);
  SetToolbarButtonEnabled(m_hToolbar, ID_DVP_NEXT_MODE, false);
  const auto hide = [&] {
    if (IsVisible())
      ShowWindow(m_hWnd, SW_HIDE);
    return false;
  };

  const int segmentId = DimensionSegment();
  const DimensionKey key = DimensionKeyOf();
  if (segmentId != -1) {
    KyRouteSegment segment;
    if (manager.GetSegment(segmentId, segment)) {
      const bool line = segment.m_geometry.getType() == KYRGEOM_LINE;
      if (mode == 28 && line) {
        const bool startMoves = manager.AreLockedSegmentsParallel(segment.m_nStart, segmentId);
        const bool endMoves = manager.AreLockedSegmentsParallel(segment.m_nEnd, segmentId);
        // Switching sides needs two ends that can move. Where neither can, the length cannot
        // change and the popup stays hidden.
        if (startMoves && endMoves)
          SetToolbarButtonEnabled(m_hToolbar, ID_DVP_SIDE, true);
        if (!startMoves && !endMoves)
          return hide();
        // Flag 0x20 drives the dimension from the end point: it must name an end that moves.
        DWORD flags = segment.m_dwFlags;
        // A set flag needs startMoves and a clear one needs endMoves. With only endMoves true, a
        // set flag is cleared; with only startMoves true, a clear flag is set.
        if ((flags & 0x20) && !startMoves)
          flags &= ~0x20u;
        else if (!(flags & 0x20) && !endMoves)
          flags |= 0x20u;
        // Written back only on a change, so that showing the popup does not otherwise touch the
        // route.
        if (flags != segment.m_dwFlags) {
          segment.m_dwFlags = flags;
          manager.SetSegment(segmentId, segment);
        }
      }
      if (mode == 28)
        SetToolbarButtonEnabled(m_hToolbar, ID_DVP_NEXT_MODE, true);
      if ((mode == 13 || mode == 22) && line) {
        SetToolbarButtonEnabled(m_hToolbar, ID_DVP_SIDE, true);
        SetToolbarButtonEnabled(m_hToolbar, ID_DVP_NEXT_MODE, true);
      }
    }
  } else if (HasKey(key)) {
    // The stored record as it is: a refresh (GetDimension) would put the dimension's edit mode
    // back to its first allowed one behind the subroute the user chose, and the value typed next
    // would then be refused.
    const RouteDimension* dimension = manager.FindDimension(key);
    if (!dimension)
      return hide();
    const int f = dimension->m_nFlags;
    // With the whole low byte clear there is no edit to offer, so the user gets a message in place
    // of the popup.
    if ((f & 0xFF) == 0) {
      if (gpKyNotificator) {
        KyrStringW text;
        text.LoadString(ModuleInstance, IDS_DVP_UNLOCK_ANGULAR);
        gpKyNotificator->addMessage(text, 1, 0, nullptr, 0);
      }
      return hide();
    }
    // Bits 0x100..0x2000 match bits 0x1..0x20 eight places lower, in three pairs. The side switch
    // needs the other low bit of the same pair, the mode switch a low bit of another pair. So
    // 0x103 enables only the side button (0x100 with 0x2), 0x105 only the mode button (0x100 with
    // 0x4), and 0x107 both.
    if (((f & 0x2000) && (f & 0x10)) || ((f & 0x100) && (f & 0x2)) || ((f & 0x200) && (f & 0x1)) ||
        ((f & 0x400) && (f & 0x8)) || ((f & 0x800) && (f & 0x4)) || ((f & 0x1000) && (f & 0x20)))
      SetToolbarButtonEnabled(m_hToolbar, ID_DVP_SIDE, true);
    if (((f & 0x3000) && (f & 0xF)) || ((f & 0x300) && (f & 0x3C)) || ((f & 0xC00) && (f & 0x33)))
      SetToolbarButtonEnabled(m_hToolbar, ID_DVP_NEXT_MODE, true);
  }

  // Has to precede the placement, because it can change the window's width. It also has the last
  // word on the side button for subroutes 1 and 2.
  UpdateLayout();
  if (mode == 8) {
    SetToolbarButtonEnabled(m_hToolbar, ID_DVP_NEXT_MODE, false);
    SetToolbarButtonEnabled(m_hToolbar, ID_DVP_SIDE, false);
  }
  // In this mode each showing starts with the value unlocked, so that SetValueText can fill the
  // field.
  if (mode == 28 && IsMeasureDown())
    SetToolbarButtonChecked(m_hToolbar, ID_DVP_MEASURE, false);

  // Right of and below the cursor; left of or above it where the work area ends.
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  RECT frame{};
  GetWindowRect(m_hWnd, &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  int x = cursor.x + 5, y = cursor.y + 5;
  // With a work area 1920 wide, a popup 220 wide and the cursor at 1800, 1805 + 220 goes past the
  // edge, and x becomes 1800 - 5 - 220 = 1575.
  if (x + width > work.right - work.left)
    x = cursor.x - 5 - width;
  if (y + height > work.bottom - work.top)
    y = cursor.y - 5 - height;
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetFocus(m_hEdit);
  // All text is selected, so the first key typed replaces the old value.
  SendMessageW(m_hEdit, EM_SETSEL, 0, -1);
  return true;
}

void DimensionValuePopup::SetValueText(const WCHAR* text) {
  if (!m_hWnd || IsMeasureDown())
    return;
  // The readout is no typing: the change it makes restarts no preview.
  SetWindowTextW(m_hEdit, text ? text : u"");
  // The edit field reports its change while SetWindowTextW is still running, and that starts the
  // timer; stopping it works only afterwards.
  StopTimer();
  SendMessageW(m_hEdit, EM_SETSEL, 0, -1);
  UpdateWindow(m_hEdit);
  UpdateLayout();
}

// ---- Layout ----

void DimensionValuePopup::HideButton(int command) {
  if (IsToolbarButtonVisible(m_hToolbar, command)) {
    ShowToolbarButton(m_hToolbar, command, false);
    LayoutToolbar();
    FitWidth();
  }
}

void DimensionValuePopup::ShowSideAndModeButtons() {
  if (IsToolbarButtonVisible(m_hToolbar, ID_DVP_SIDE) && IsToolbarButtonVisible(m_hToolbar, ID_DVP_NEXT_MODE))
    return;
  ShowToolbarButton(m_hToolbar, ID_DVP_SIDE, true);
  ShowToolbarButton(m_hToolbar, ID_DVP_NEXT_MODE, true);
  LayoutToolbar();
  FitWidth();
}

void DimensionValuePopup::SetModeItem(int item) {
  if (item < kFirstItem || item > kLastItem || !m_hToolbar)
    return;
  const ModeItem& m = kItems[item - kFirstItem];
  KyrStringW text = m_texts[m.shortText];
  // Blanks fill the text up to the group's width: with a group width of 72, a text of 60 and a
  // blank of 4, three are added. The division rounds down, so the padded text does not outgrow the
  // widest one.
  const int groupWidth = m_nGroupWidth[m.group];
  if (HDC dc = GetDC(m_hToolbar)) {
    const int space = TextWidth(dc, KyrStringW(u" "));
    // A font without a space width gets no padding rather than a division by zero.
    if (space > 0)
      for (int n = (groupWidth - TextWidth(dc, text)) / space; n > 0; --n)
        text += u" ";
    ReleaseDC(m_hToolbar, dc);
  }
  SetToolbarButtonText(m_hToolbar, ID_DVP_NEXT_MODE, text);
  // Items of one group share this width, so the window is resized only when the group's width
  // differs from the last one used.
  if (groupWidth != m_nPaddedWidth) {
    m_nPaddedWidth = groupWidth;
    LayoutToolbar();
    FitWidth();
  }
}

void DimensionValuePopup::UpdateLayout() {
  if (!m_hWnd || !m_pCommand)
    return;
  const int mode = m_pCommand->Routing().m_nMode;
  if (mode == 8) {
    SetWindowTextW(m_hWnd, m_texts[kDynamicDimension]);
    SetToolbarButtonImage(m_hToolbar, ID_DVP_APPLY, 1);
    HideButton(ID_DVP_SIDE);
    HideButton(ID_DVP_NEXT_MODE);
    return;
  }
  if (mode == 13 || mode == 22) {
    SetWindowTextW(m_hWnd, m_texts[kDynamicDimension]);
    SetToolbarButtonImage(m_hToolbar, ID_DVP_APPLY, 1);
    SetToolbarButtonImage(m_hToolbar, ID_DVP_SIDE, 12);
    // The side switch is this mode's own button: shown even after mode 8 hid it.
    if (!IsToolbarButtonVisible(m_hToolbar, ID_DVP_SIDE)) {
      ShowToolbarButton(m_hToolbar, ID_DVP_SIDE, true);
      LayoutToolbar();
      FitWidth();
    }
    HideButton(ID_DVP_NEXT_MODE);
    return;
  }
  if (mode != 28)
    return;
  const int subroute = m_pCommand->RouteManager().GetSubrouteMode();
  // A subroute without an item leaves the title and buttons as they are. Past this test subroute
  // is 1..11, so "<= 2" means 1 or 2, and what is neither radial nor linear is 6..11.
  const int item = ItemOfSubroute(subroute);
  if (!item)
    return;
  const bool radial = subroute <= 2, linear = subroute >= 3 && subroute <= 5;
  SetWindowTextW(m_hWnd, m_texts[radial ? kRadialDimension : linear ? kLinearDimension : kAngularDimension]);
  SetToolbarButtonImage(m_hToolbar, ID_DVP_APPLY, radial || linear ? 1 : 4);
  SetToolbarButtonImage(m_hToolbar, ID_DVP_SIDE, radial ? 3 : linear ? 2 : 5);
  SetToolbarButtonImage(m_hToolbar, ID_DVP_NEXT_MODE, item);
  // The symmetrical radius has no side to switch, the one-sided one has. This overrides what
  // ShowForDimension set before.
  if (subroute == 1)
    SetToolbarButtonEnabled(m_hToolbar, ID_DVP_SIDE, false);
  else if (subroute == 2)
    SetToolbarButtonEnabled(m_hToolbar, ID_DVP_SIDE, true);
  ShowSideAndModeButtons();
  SetModeItem(item);
}

// ---- Commands ----

void DimensionValuePopup::OnCommand(int id, int code) {
  if (id == static_cast<int>(IDC_DVP_VALUE)) {
    if (code == EN_CHANGE)
      StartTimer();
    return;
  }
  // Toolbar clicks arrive with code 0.
  if (code != 0)
    return;
  switch (id) {
  case ID_DVP_APPLY: ApplyValue(); break;
  case ID_DVP_SIDE: ChangeSide(); break;
  case ID_DVP_NEXT_MODE: NextEditMode(); break;
  case ID_DVP_MEASURE: OnMeasure(); break;
  default: break;
  }
}

void DimensionValuePopup::StartTimer() {
  // A window's timer is known by its id; SetTimer answers only whether it runs.
  m_nTimer = m_hWnd && SetTimer(m_hWnd, m_nTimerId, kTimerDelay, nullptr) ? m_nTimerId : 0;
}

void DimensionValuePopup::StopTimer() {
  if (m_nTimer && m_hWnd)
    KillTimer(m_hWnd, m_nTimerId);
  m_nTimer = 0;
}

void DimensionValuePopup::PreviewValue() {
  double value = 0.0;
  // A text that is no number (a first "-", say) previews nothing rather than 0.
  if (m_pCommand && ReadDialogDouble(m_hWnd, IDC_DVP_VALUE, &value, false))
    m_pValues->PreviewDimensionValue(value);
}

void DimensionValuePopup::OnTimer(UINT_PTR id) {
  // A WM_TIMER already queued can still arrive after KillTimer; m_nTimer is 0 by then and the
  // message is dropped.
  if (!m_nTimer || id != m_nTimer)
    return;
  // A Windows timer repeats until it is killed, and one preview per change is enough.
  StopTimer();
  PreviewValue();
}

void DimensionValuePopup::ApplyValue() {
  double value = 0.0;
  if (!m_pCommand)
    return;
  if (!ReadDialogDouble(m_hWnd, IDC_DVP_VALUE, &value, false)) {
    // A text that is no number is not applied, and the user is told which.
    KyrStringW text;
    if (DialogTextNotNumber(m_hWnd, IDC_DVP_VALUE, text) && gpKyContext) {
      KyrStringW format, message;
      LoadResString(format, IDS_DVP_VALUE_NOT_NUMBER);
      message.Format(format, static_cast<const WCHAR*>(text));
      gpKyContext->showMessage(message, 0);
    }
    return;
  }
  // This can hide the popup from within: in mode 28 an angle applied as 180 removes its dimension,
  // and SetSegmentValue then calls ShowForDimension(false).
  m_pValues->ApplyPopupValue(value);
  SetToolbarButtonChecked(m_hToolbar, ID_DVP_MEASURE, false);
}

void DimensionValuePopup::ChangeSide() {
  if (!m_pCommand)
    return;
  m_pValues->ChangeDimensionSide();
  // The same number means another geometry on the other side, so the preview is made again.
  // Outside mode 28 PreviewDimensionValue refuses and nothing more happens.
  PreviewValue();
}

void DimensionValuePopup::RedrawView() {
  if (m_pValues && m_pValues->Preview())
    m_pValues->Preview()->update(0, 1);
}

void DimensionValuePopup::NextEditMode() {
  if (!m_pCommand)
    return;
  KyRouteManager& manager = m_pCommand->RouteManager();
  const int segmentId = DimensionSegment();
  const DimensionKey key = DimensionKeyOf();
  // The manager must switch first: the layout reads the new subroute from it, and the preview is
  // worked out in that mode. A segment goes before a dimension key.
  if (segmentId >= 0)
    manager.SelectSegmentSubroute(segmentId, true);
  else if (HasKey(key))
    manager.SelectDimensionSubroute(key, true);
  UpdateLayout();
  PreviewValue();
  RedrawView();
}

void DimensionValuePopup::OnMeasure() {
  // The button has already toggled when its command arrives, so a click that releases it ends
  // here.
  if (!m_pCommand || !IsMeasureDown())
    return;
  const bool angle = HasKey(DimensionKeyOf());
  const KyrStringW& prompt = m_texts[angle ? kMeasureAngle : kMeasureDistance];
  const HWND wizard = m_pCommand->Wizard() ? m_pCommand->Wizard()->GetWizardWindow() : nullptr;
  // Popup and wizard both leave the screen while the user measures, and come back whether or not a
  // value was obtained.
  ShowWindow(m_hWnd, SW_HIDE);
  if (wizard)
    ShowWindow(wizard, SW_HIDE);
  double value = 0.0;
  if (gpKyContext && gpKyContext->evaluate(&value, prompt, angle ? 4 : 1, -1) >= 0) {
    char narrow[64] = {};
    // Six significant digits: 1234.5678 is entered as 1234.57.
    std::snprintf(narrow, sizeof narrow, "%g", value);
    WCHAR text[64] = {};
    for (int i = 0; narrow[i] && i < 63; ++i)
      text[i] = static_cast<WCHAR>(narrow[i]);
    // Unlike SetValueText this leaves the timer running, so the measured value is previewed like a
    // typed one.
    SetWindowTextW(m_hEdit, text);
    RECT edit{};
    GetWindowRect(m_hEdit, &edit);
    SetCursorPos((edit.left + edit.right) / 2, (edit.top + edit.bottom) / 2);
  }
  // In other modes the button stays down, which keeps SetValueText from replacing the measured
  // value.
  if (m_pCommand->Routing().m_nMode == 28)
    SetToolbarButtonChecked(m_hToolbar, ID_DVP_MEASURE, false);
  ShowWindow(m_hWnd, SW_SHOW);
  if (wizard)
    ShowWindow(wizard, SW_SHOW);
  SetFocus(m_hEdit);
}

// ---- The mode drop-down ----

LRESULT DimensionValuePopup::OnNotify(NMHDR* header) {
  if (!header)
    return 0;
  if (header->code == TTN_GETDISPINFOW) {
    auto* request = reinterpret_cast<NMTTDISPINFOW*>(header);
    const LRESULT result = LoadToolTipText(request);
    const int command = static_cast<int>(header->idFrom);
    const int mode = m_pCommand ? m_pCommand->Routing().m_nMode : 0;
    const int subroute = m_pCommand ? m_pCommand->RouteManager().GetSubrouteMode() : 0;
    int index = -1;
    if (command == ID_DVP_NEXT_MODE) {
      if (mode == 13 || mode == 22)
        index = 13;
      else if (mode == 28)
        index = LongTextOf(ItemOfSubroute(subroute));
    } else if (command == ID_DVP_MEASURE) {
      index = mode == 28 && subroute >= 6 && subroute <= 11 ? kMeasureAngle : kMeasureDistance;
    }
    // The tooltip gets a pointer straight into m_texts, which lives as long as the popup object.
    // It replaces what LoadToolTipText supplied for these two buttons.
    if (index >= 0)
      request->lpszText = const_cast<WCHAR*>(static_cast<const WCHAR*>(m_texts[index]));
    return result;
  }
  if (header->code == TBN_DROPDOWN && header->hwndFrom == m_hToolbar &&
      reinterpret_cast<NMTOOLBARW*>(header)->iItem == ID_DVP_NEXT_MODE) {
    OnModeDropDown();
    return TBDDRET_DEFAULT;
  }
  return 0;
}

void DimensionValuePopup::OnModeDropDown() {
  if (!m_pCommand)
    return;
  RouteSession& c = *m_pCommand;
  KyRouteManager& manager = c.RouteManager();
  const int mode = c.Routing().m_nMode;
  const int e = manager.GetSubrouteMode();
  const int segmentId = DimensionSegment();
  const DimensionKey key = DimensionKeyOf();
  int items[3] = {};
  int count = 0;
  if (mode == 13 || mode == 22) {
    items[count++] = 12;
  } else if (mode == 28 && (e == 1 || e == 2)) {
    KyRouteSegment segment;
    KyGeCircArc3d arc;
    // An arc from 0 to pi passes this test, and the symmetrical radius is then left out of the
    // menu.
    const bool halfCircle = manager.GetSegment(segmentId, segment) && segment.m_geometry.getArc(arc) &&
                            std::fabs(arc.endAng() - arc.startAng() - M_PI) <= 1e-4;
    if (!halfCircle)
      items[count++] = 11;
    items[count++] = 14;
  } else if (mode == 28 && e >= 3 && e <= 5) {
    items[count++] = 6;
    items[count++] = 7;
    items[count++] = 8;
  } else if (mode == 28 && e >= 6 && e <= 11) {
    items[count++] = 9;
    items[count++] = 10;
    items[count++] = 13;
  }
  if (!count)
    return;
  HMENU menu = CreatePopupMenu();
  if (!menu)
    return;
  for (int i = 0; i < count; ++i)
    AppendMenuW(menu, MF_OWNERDRAW, static_cast<UINT_PTR>(items[i]), reinterpret_cast<const WCHAR*>(items[i]));
  RECT bar{}, button{};
  GetWindowRect(m_hToolbar, &bar);
  const LRESULT index = SendMessageW(m_hToolbar, TB_COMMANDTOINDEX, ID_DVP_NEXT_MODE, 0);
  SendMessageW(m_hToolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
  // TPM_RETURNCMD makes the call wait and return the chosen id, or 0 when the menu is dismissed,
  // instead of posting a command. The menu's left edge is reckoned from the bar's right end, which
  // works because the mode button is the last one.
  const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD, bar.right - (button.right - button.left) - 1,
                                                     bar.bottom - 4, 0, m_hWnd, nullptr));
  DestroyMenu(menu);

  // g is the subroute to try first, f the other one of its pair, used if a dimension refuses g.
  // From subroute 8, item 9 tries 6 and then 7; from 9 it tries 7 and then 6.
  int g = 0, f = 0;
  switch (chosen) {
  case 6:
  case 7:
  case 8: g = chosen - 3; break;
  case 9:
    g = e == 8 || e == 10 ? 6 : 7;
    f = g == 6 ? 7 : 6;
    break;
  case 10:
    g = e == 6 || e == 10 ? 8 : 9;
    f = g == 8 ? 9 : 8;
    break;
  case 11: g = 1; break;
  case 13:
    g = e == 6 || e == 8 ? 10 : 11;
    f = g == 10 ? 11 : 10;
    break;
  case 14: g = 2; break;
  default: return; // nothing chosen, or "Dynamical" (12), which has no mode to switch to
  }
  if (segmentId >= 0)
    manager.SetSubrouteMode(g, segmentId);
  else if (HasKey(key) && !manager.SetDimensionEditMode(g, key))
    manager.SetDimensionEditMode(f, key);
  if (manager.GetSubrouteMode() == g)
    UpdateLayout();
  // The preview follows through the timer, as it does after typing.
  StartTimer();
  RedrawView();
}

void DimensionValuePopup::OnMeasureItem(MEASUREITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_MENU)
    return;
  const int index = LongTextOf(static_cast<int>(item->itemData));
  item->itemHeight = 20;
  // Kept for a number that has no text, or when no device context is to be had.
  item->itemWidth = 20;
  if (index < 0)
    return;
  if (HDC dc = GetDC(m_hWnd)) {
    // The width is taken in the stock GUI font; the 20 added leaves room for the 16-pixel image.
    // The old font goes back in before the context is released.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    item->itemWidth = static_cast<UINT>(TextWidth(dc, m_texts[index]) + 20);
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
  }
}

void DimensionValuePopup::OnDrawItem(const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_MENU)
    return;
  const int number = static_cast<int>(item->itemData);
  const int index = LongTextOf(number);
  if (index < 0)
    return;
  RECT r = item->rcItem;
  FillRect(item->hDC, &r, m_hMenuBrush);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  if (selected) {
    RECT high = r;
    // The highlight starts right of the image, which keeps the plain menu background behind it.
    high.left += 18;
    FillRect(item->hDC, &high, m_hHighlightBrush);
  }
  ImageList_Draw(m_hImages, number, item->hDC, r.left + 1, r.top + 1, ILD_TRANSPARENT);
  SetTextColor(item->hDC, selected ? m_colors[3] : m_colors[2]);
  SetBkColor(item->hDC, selected ? m_colors[1] : m_colors[0]);
  RECT text = r;
  text.left += 21;
  DrawTextW(item->hDC, m_texts[index], -1, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// ---- Keys ----

void DimensionValuePopup::OnTypedKey(WPARAM key) {
  if (!m_hEdit || !IsWindowEnabled(m_hEdit))
    return;
  const int vk = static_cast<int>(key);
  // Stays empty for a key that is neither a digit nor a minus, and the replacement below then just
  // clears the field. VK_NUMPAD0 + 7 gives "7".
  WCHAR text[2] = {};
  if (vk >= '0' && vk <= '9')
    text[0] = static_cast<WCHAR>(vk);
  else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
    text[0] = static_cast<WCHAR>(u'0' + (vk - VK_NUMPAD0));
  else if (vk == VK_SUBTRACT || vk == VK_OEM_MINUS)
    text[0] = u'-';
  // Pressed before the text goes in, so that a readout through SetValueText cannot overwrite what
  // the user begins to type.
  if (!IsMeasureDown())
    SetToolbarButtonChecked(m_hToolbar, ID_DVP_MEASURE, true);
  SetFocus(m_hEdit);
  // Selecting everything makes the character replace the old value; the caret then stands behind
  // it for the next key.
  SendMessageW(m_hEdit, EM_SETSEL, 0, -1);
  SendMessageW(m_hEdit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

void DimensionValuePopup::OnEditKey(WPARAM key) {
  const int vk = static_cast<int>(key);
  // Only keys that can alter the text or enter it count; arrows and Tab do not lock the value. The
  // range 0x60..0x6F is the numeric keypad with its operators.
  const bool counted = (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= 0x60 && vk <= 0x6F) ||
                       vk == VK_BACK || vk == VK_RETURN || vk == VK_SPACE || vk == VK_INSERT || vk == VK_DELETE ||
                       vk == VK_OEM_MINUS;
  if (!counted || ((GetKeyState(VK_CONTROL) & 0x8000) && (GetKeyState(VK_SHIFT) & 0x8000)))
    return;
  // Only the lock is set here; the character itself is not inserted by this method.
  if (m_hEdit && IsWindowEnabled(m_hEdit) && !IsMeasureDown())
    SetToolbarButtonChecked(m_hToolbar, ID_DVP_MEASURE, true);
}
