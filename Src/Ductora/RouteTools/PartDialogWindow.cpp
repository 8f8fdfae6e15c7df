/*
 * Runs the part dialog as a window around a PartDialogContent: the content supplies rows, values,
 * rules and preview, while the window handles drawing, editing, tooltips and keys. RunPartDialog
 * builds one window object on the stack and runs it modally, or modelessly when a host input is
 * given. Init sets everything up on WM_INITDIALOG and OnDestroy takes it down on WM_DESTROY. In
 * between, grid clicks lead to a toggle, a popup menu or the edit box, and an accepted choice or
 * edit refills the rows and rebuilds the preview. The subclass procedures and the keyboard hook
 * find the object through gActiveWindow, so one dialog at a time can be open.
 */
#include "RouteTools/PartDialogWindow.h"

#include "PipeVocabulary.h"
#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteTools/PartDialogFrame.h"
#include "resource.h"

#include <commctrl.h>

#include <CommonImageLists.h>
#include <KyCore.h>
#include <KyrDebug.h>
#include <KyrPtr.h>

#include <cstdio>

#include <algorithm>
#include <vector>

namespace {

constexpr COLORREF kTextColor = 0x000000;
constexpr COLORREF kCellColor = 0xFFFFFF;
constexpr COLORREF kReadOnlyColor = 0xDEDEDE;
// COLORREF holds blue, green, red from the high byte down, so this is red.
constexpr COLORREF kErrorColor = 0x0000FF;
constexpr COLORREF kToolbarMask = 0xC0C0C0;
// Indexes into the common image list. Init copies them in this order, which makes them images 0
// and 1 of m_icons.
constexpr int kFixedPicture = 17;
constexpr int kAutoPicture = 18;
// Must stay above 0, because TrackPopupMenuEx answers 0 when the menu is closed without a choice.
constexpr UINT kFirstChoiceCommand = 100;
constexpr DWORD kModelEntityFlags = 0x200000;
const WCHAR* const kIconTip = u"Enable/disable auto recalculation of parameter";

// Thread keyboard hook, installed by the first Init and removed in OnDestroy; null means not
// installed.
HHOOK gHook = nullptr;
HWND gActiveDialog = nullptr;

class PartDialogWindow;
// The object behind the static callbacks. It is set together with gActiveDialog in Init, and both
// are cleared together in OnDestroy.
PartDialogWindow* gActiveWindow = nullptr;

KyrStringW NumberText(int number) {
  // The longest int, -2147483648, takes 11 characters, so 16 leaves room for the terminator.
  // Digits and the minus sign are ASCII, so each char can be widened by a plain cast.
  char text[16];
  std::snprintf(text, sizeof text, "%d", number);
  WCHAR wide[16] = {};
  for (int i = 0; text[i] && i < 15; ++i)
    wide[i] = static_cast<WCHAR>(text[i]);
  return KyrStringW(wide);
}

KyrStringW LoadText(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

// One run of the dialog. It owns the preview view, the model entities, the image lists and the GDI
// objects it creates; the content and the input are borrowed and must outlive it. Copying is
// deleted because the window's user data and gActiveWindow hold its address.
class PartDialogWindow {
public:
  PartDialogWindow(PartDialogContent& content, IKyInput* input) : m_content(content), m_input(input) {}
  // Repeats the release for a run whose window never reached OnDestroy; after a normal close there
  // is nothing left to release.
  ~PartDialogWindow() { ReleasePreview(); }
  PartDialogWindow(const PartDialogWindow&) = delete;
  PartDialogWindow& operator=(const PartDialogWindow&) = delete;

  // Answers 1 for OK and 2 for everything else, including a dialog that could not be created.
  // Without an input DialogBoxParamW runs its own message loop; with one, the host's input keeps
  // messages flowing and the parent is disabled by hand to imitate a modal dialog.
  int Run(HWND parent) {
    if (!m_input) {
      const INT_PTR code = DialogBoxParamW(ModuleInstance, MAKEINTRESOURCEW(kPartDialogId), parent, &DialogProc,
                                           reinterpret_cast<LPARAM>(this));
      return code == 1 ? 1 : 2;
    }
    if (parent)
      EnableWindow(parent, FALSE);
    // RunModelessInput loops only while this is -1, so it is reset before the window exists and
    // before a handler can set it.
    m_result = -1;
    HWND dialog = CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(kPartDialogId), parent, &DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    if (dialog) {
      ShowWindow(dialog, SW_SHOW);
      // m_result goes in by reference: Finish writes it from a message handler while getInput is
      // still waiting. OnDestroy sets m_dialog to null, so the loop also ends if the window is
      // destroyed from elsewhere.
      RunModelessInput(
          m_input, [&] { return m_dialog && IsWindow(m_dialog); }, m_result);
      // Finish does not destroy a modeless window, so this does; the check skips a window that has
      // already gone.
      if (m_dialog && IsWindow(m_dialog))
        DestroyWindow(m_dialog);
    } else {
      m_result = 2;
    }
    if (parent)
      EnableWindow(parent, TRUE);
    return m_result == 1 ? 1 : 2;
  }

private:
  // ---- The window procedures ----

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Messages sent before WM_INITDIALOG find no user data yet and are answered FALSE, which
    // leaves them to the dialog manager.
    auto* self = reinterpret_cast<PartDialogWindow*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
    if (msg == WM_INITDIALOG) {
      self = reinterpret_cast<PartDialogWindow*>(lParam);
      // Stored before Init runs, because Init sends messages and creates controls whose
      // notifications come back through this procedure.
      SetWindowLongPtrW(dialog, GWLP_USERDATA, lParam);
      self->Init(dialog);
      return TRUE;
    }
    return self ? self->OnMessage(msg, wParam, lParam) : FALSE;
  }

  static LRESULT CALLBACK GridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PartDialogWindow* self = gActiveWindow;
    // The handle test keeps a grid that is not the active dialog's away from this object; once
    // OnDestroy has cleared gActiveWindow, messages go to the default procedure.
    if (!self || hwnd != self->m_grid)
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->OnGridMessage(msg, wParam, lParam);
  }
  static LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PartDialogWindow* self = gActiveWindow;
    if (!self || hwnd != self->m_edit)
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_KILLFOCUS && IsWindowVisible(hwnd)) {
      // The edit control first finishes its own focus handling, then the box is hidden. The first
      // false means that text left by clicking elsewhere is dropped; Enter is what applies it.
      const LRESULT answer = CallWindowProcW(self->m_editProc, hwnd, msg, wParam, lParam);
      self->HideEdit(false, false);
      return answer;
    }
    return CallWindowProcW(self->m_editProc, hwnd, msg, wParam, lParam);
  }
  static LRESULT CALLBACK TooltipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PartDialogWindow* self = gActiveWindow;
    if (!self || hwnd != self->m_tooltip)
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    return self->OnTooltipMessage(msg, wParam, lParam);
  }
  static LRESULT CALLBACK KeyboardHook(int code, WPARAM key, LPARAM flags) {
    // Bit 31 of the flags is the transition state: 0 for a key going down, 1 for a release. Only
    // presses are decided on, so one keystroke does not act twice.
    const bool press = !(static_cast<DWORD>(flags) & 0x80000000u);
    if (code == HC_ACTION && press && gActiveWindow && gActiveWindow->m_dialog) {
      // Returning 1 swallows the key, so the focused window never sees it.
      if (gActiveWindow->OnHookKey(static_cast<UINT>(key)))
        return 1;
    }
    return CallNextHookEx(gHook, code, key, flags);
  }

  // ---- Set-up and tear-down ----

  void Init(HWND dialog) {
    m_dialog = dialog;
    gActiveDialog = dialog;
    BeginPartDialog(this);
    // Set before the controls are subclassed below, since GridProc, EditProc and TooltipProc reach
    // the object only through it.
    gActiveWindow = this;
    if (!gHook)
      gHook = SetWindowsHookExW(WH_KEYBOARD, &KeyboardHook, nullptr, GetCurrentThreadId());
    m_grid = GetDlgItem(dialog, kPartGridId);
    m_header = reinterpret_cast<HWND>(SendMessageW(m_grid, LVM_GETHEADER, 0, 0));
    // The margin is used both between controls in Layout and in the size limit, so it is computed
    // before m_minSize.
    m_margin = 2 * GetSystemMetrics(SM_CXDLGFRAME);
    RECT window{};
    GetWindowRect(dialog, &window);
    // Stores the opening size less the margins, and WM_GETMINMAXINFO adds them back. With a margin
    // of 6, a 400 wide window stores 388 and is limited to 400 again, so the dialog cannot shrink
    // below its opening size.
    m_minSize = {window.right - window.left - 2 * m_margin, window.bottom - window.top - 2 * m_margin};
    RECT client{};
    GetClientRect(dialog, &client);
    m_clientAtStart = {client.right, client.bottom};
    CreatePreview();
    CreateToolbar();
    SetWindowTextW(dialog, m_content.Caption());
    if (gpKyContext)
      if (HICON icon = gpKyContext->getIcon(101))
        SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    m_icons = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
    if (HIMAGELIST common = GetCommonImageList16x16())
      for (int picture : {kFixedPicture, kAutoPicture})
        if (HICON icon = ImageList_GetIcon(common, picture, 0)) {
          // ImageList_ReplaceIcon with -1 appends a copy, so the icon can be destroyed right
          // after.
          ImageList_ReplaceIcon(m_icons, -1, icon);
          DestroyIcon(icon);
        }
    m_font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (HDC dc = GetDC(m_grid)) {
      HGDIOBJ old = SelectObject(dc, m_font);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      // The row height is the font height plus 4 pixels. It has to be known before the grid asks
      // for it, since WM_MEASUREITEM is answered FALSE while it is 0.
      m_rowHeight = metrics.tmHeight + 4;
      SIZE ww{};
      GetTextExtentPoint32W(dc, u"WW", 2, &ww);
      // "WW" is the unit for the narrow columns and the smallest width of a column; the floor of 1
      // keeps it positive if measuring fails.
      m_ww = std::max<int>(ww.cx, 1);
      SelectObject(dc, old);
      ReleaseDC(m_grid, dc);
    }
    m_gridPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_INACTIVECAPTION));
    m_readOnlyBrush = CreateSolidBrush(kReadOnlyColor);
    m_cellBrush = CreateSolidBrush(kCellColor);
    // Needs m_ww, so it follows the font measuring, and it sets m_valueColumn, which FillRows and
    // DrawRow depend on.
    InsertColumns();
    SetWindowLongW(m_grid, GWL_STYLE, GetWindowLongW(m_grid, GWL_STYLE) | 0x1040D);
    SendMessageW(m_grid, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    SendMessageW(m_grid, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    m_gridProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PartDialogWindow::GridProc)));
    // The box is a child of the grid, so the rectangles from CellRect can be used as its position
    // unchanged. It starts hidden, and OpenEdit shows it.
    m_edit =
        CreateWindowExW(0, u"EDIT", nullptr, WS_CHILD | WS_BORDER | ES_AUTOHSCROLL | WS_CLIPSIBLINGS, 0, 0, 10, 10,
                        m_grid, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPartEditId)), ModuleInstance, nullptr);
    SendMessageW(m_edit, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    m_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PartDialogWindow::EditProc)));
    m_tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                                0, 0, dialog, nullptr, ModuleInstance, nullptr);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // A tracking tooltip does not show, move or hide by itself: OnGridMouseMove and HideTooltip
    // drive it. They identify the tool by the same window and a zero id, so those must match what
    // is registered here.
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = m_grid;
    tool.lpszText = const_cast<LPWSTR>(u"");
    SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    m_tooltipProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(m_tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PartDialogWindow::TooltipProc)));
    FillRows();
    // Builds the first preview, which has to happen before the view matrix is saved below: the
    // restore command returns to the view as it stood after that first build.
    UpdateState();
    if (m_view)
      m_view->getViewMatrix(&m_savedView);
  }

  // Each early return leaves m_view null, and the code that uses it checks for that or passes the
  // null on to the content. Entities are created only once the view is attached.
  void CreatePreview() {
    if (!gpKyObjManager)
      return;
    IKyObject* object = nullptr;
    if (FAILED(gpKyObjManager->createObject(&object, CLSID_KyPreviewView, 0)) || !object)
      return;
    IKyPreviewView* view = nullptr;
    const HRESULT found = object->QueryInterface(IID_IKyPreviewView, reinterpret_cast<void**>(&view));
    // QueryInterface took its own reference, so the creation reference is dropped whether or not
    // the query succeeded.
    object->Release();
    if (FAILED(found) || !view)
      return;
    if (FAILED(view->attach(GetDlgItem(m_dialog, kPartPreviewId), 3, 6))) {
      // The dialog works on without a preview.
      view->Release();
      return;
    }
    view->setColors(0x808080, 0xEE010101);
    m_view = view;
    if (IKyModelObject* model = m_content.Model())
      for (int i = 0; i < m_content.ModelEntityCount(); ++i) {
        IKyModelPreviewEntity* entity = nullptr;
        // An entity that cannot be created is left out, so the array given to BuildPreview can be
        // shorter than ModelEntityCount.
        if (SUCCEEDED(model->createPreviewEntity(kModelEntityFlags, &entity)) && entity)
          m_entities.push_back(entity);
      }
  }

  void CreateToolbar() {
    m_toolbarImages = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 0);
    // Button i shows image i, so the order of these two bitmaps decides which button gets which
    // picture.
    for (UINT bitmap : {IDB_PART_DIALOG_TOOLS, IDB_PART_DIALOG_VIEW})
      if (HBITMAP picture = KyCoreLoadBitmap(ModuleInstance, bitmap)) {
        // Pixels of the mask colour become transparent. The list keeps its own copy of the
        // picture, so the bitmap is deleted here.
        ImageList_AddMasked(m_toolbarImages, picture, kToolbarMask);
        DeleteObject(picture);
      }
    TBBUTTON buttons[4] = {};
    const int commands[4] = {kPartHelpCommand, kPartHiddenCommand, kPartDisplayCommand, kRestoreViewCommand};
    for (int i = 0; i < 4; ++i) {
      buttons[i].iBitmap = i;
      buttons[i].idCommand = commands[i];
      buttons[i].fsState = TBSTATE_ENABLED;
      buttons[i].fsStyle = TBSTYLE_BUTTON;
    }
    buttons[1].fsState |= TBSTATE_HIDDEN;
    // A check button switches its pressed look by itself, while OnCommand flips m_display. Both
    // start off and change once per click, which keeps them in step.
    buttons[2].fsStyle = TBSTYLE_CHECK;
    m_toolbar = CreateToolbarInPlace(m_dialog, buttons, 4, kPartToolbarPlaceId, m_toolbarImages, nullptr);
  }

  void InsertColumns() {
    RECT client{};
    GetClientRect(m_grid, &client);
    int parameter = 0, value = 0;
    ComputeColumnWidths(client.right, m_ww, parameter, value);
    const KyrStringW number = LoadText(IDS_PATHLIST_NUMBER);
    const KyrStringW parameterTitle = LoadText(IDS_PART_PARAMETER);
    const KyrStringW valueTitle = LoadText(IDS_PART_VALUE);
    std::vector<std::pair<const WCHAR*, int>> columns = {{static_cast<const WCHAR*>(number), m_ww},
                                                         {static_cast<const WCHAR*>(parameterTitle), parameter}};
    // The icon column goes in before the value column, so it has index 2 when present. Without it,
    // index 2 is the value column, which is why tests for column 2 also ask HasIconColumn.
    if (m_content.HasIconColumn())
      columns.push_back({u"", m_ww});
    columns.push_back({static_cast<const WCHAR*>(valueTitle), value});
    for (size_t i = 0; i < columns.size(); ++i) {
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
      column.cx = columns[i].second;
      column.pszText = const_cast<LPWSTR>(columns[i].first);
      column.iSubItem = static_cast<int>(i);
      SendMessageW(m_grid, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    // Three columns give 2, four give 3.
    m_valueColumn = static_cast<int>(columns.size()) - 1;
  }

  // WM_DESTROY reaches the dialog before its child windows are destroyed, so the controls can
  // still be used here. The globals are cleared first, so that messages caused by the clean-up no
  // longer reach this object through the subclass procedures.
  void OnDestroy() {
    KillTimer(m_tooltip, kTooltipTimerId);
    m_timer = false;
    EndPartDialog(this);
    if (gActiveWindow == this) {
      gActiveWindow = nullptr;
      gActiveDialog = nullptr;
    }
    if (gHook) {
      UnhookWindowsHookEx(gHook);
      gHook = nullptr;
    }
    ReleasePreview();
    // The original procedures go back before the windows are destroyed, so their last messages go
    // to the code that owns their data.
    if (m_grid && m_gridProc)
      SetWindowLongPtrW(m_grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_gridProc));
    if (m_edit && m_editProc)
      SetWindowLongPtrW(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_editProc));
    if (m_tooltip && m_tooltipProc)
      SetWindowLongPtrW(m_tooltip, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_tooltipProc));
    if (m_edit)
      DestroyWindow(m_edit);
    if (m_tooltip)
      DestroyWindow(m_tooltip);
    m_edit = m_tooltip = nullptr;
    if (m_grid) {
      SendMessageW(m_grid, LVM_DELETEALLITEMS, 0, 0);
      // Column 0 is deleted repeatedly, the rest moving down each time, until the call fails
      // because none is left.
      while (SendMessageW(m_grid, LVM_DELETECOLUMN, 0, 0)) {
      }
    }
    for (HIMAGELIST* list : {&m_icons, &m_toolbarImages})
      if (*list) {
        ImageList_Destroy(*list);
        *list = nullptr;
      }
    for (HGDIOBJ* object : {reinterpret_cast<HGDIOBJ*>(&m_gridPen), reinterpret_cast<HGDIOBJ*>(&m_readOnlyBrush),
                            reinterpret_cast<HGDIOBJ*>(&m_cellBrush)})
      if (*object) {
        DeleteObject(*object);
        *object = nullptr;
      }
    // Tells the modeless loop in Run that the window has gone.
    m_dialog = nullptr;
  }

  // Can be called repeatedly: the vector is emptied and the view pointer nulled, so a second call
  // does nothing. Entities are hidden before release, and the model is redrawn once after the loop
  // so that they disappear from the drawing.
  void ReleasePreview() {
    for (IKyModelPreviewEntity* entity : m_entities) {
      entity->setVisible(false);
      entity->Release();
    }
    if (!m_entities.empty())
      if (IKyModelObject* model = m_content.Model())
        model->redraw();
    m_entities.clear();
    if (m_view) {
      m_view->Release();
      m_view = nullptr;
    }
  }

  // ---- The dialog's messages ----

  INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND: return OnCommand(LOWORD(wParam));
    case WM_NOTIFY: return OnNotify(reinterpret_cast<NMHDR*>(lParam));
    case WM_MEASUREITEM: {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (measure && measure->CtlType == ODT_LISTVIEW && m_rowHeight > 0) {
        measure->itemHeight = static_cast<UINT>(m_rowHeight);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DRAWITEM: DrawRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_SIZE:
      // The box sits at fixed coordinates over its cell, so it is closed, without applying, before
      // the layout moves things.
      HideEdit(false, true);
      Layout(LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (info && m_minSize.cx > 0)
        info->ptMinTrackSize = {m_minSize.cx + 2 * m_margin, m_minSize.cy + 2 * m_margin};
      return TRUE;
    }
    case WM_HELP: ShowHelp(); return TRUE;
    case WM_CLOSE: Finish(2); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    default: return FALSE;
    }
  }

  // Takes commands from the buttons and the tool bar, and the restore command that OnHookKey sends
  // for Home.
  INT_PTR OnCommand(UINT command) {
    switch (command) {
    case IDOK:
      // While the content cannot be confirmed, OK is consumed without effect and the dialog stays
      // open.
      if (m_content.CanConfirm())
        Finish(1);
      return TRUE;
    case IDCANCEL: Finish(2); return TRUE;
    case kPartHelpCommand: ShowHelp(); return TRUE;
    case kPartDisplayCommand:
      m_display = !m_display;
      Rebuild();
      return TRUE;
    case kRestoreViewCommand:
      if (m_view) {
        m_view->setViewMatrix(m_savedView);
        m_view->redraw();
      }
      return TRUE;
    default: return FALSE;
    }
  }

  // Modal runs end through EndDialog. In a modeless run the result must be written before
  // stopInput, because RunModelessInput checks it as soon as getInput returns; Run then destroys
  // the window.
  void Finish(int result) {
    if (!m_input) {
      EndDialog(m_dialog, result);
      return;
    }
    m_result = result;
    m_input->stopInput();
  }

  void ShowHelp() {
    if (gpKyContext)
      gpKyContext->showHelp(m_content.HelpTopic(), m_dialog);
  }

  INT_PTR OnNotify(NMHDR* header) {
    if (!header)
      return FALSE;
    if (header->hwndFrom == m_grid && header->code == NM_CLICK) {
      const auto* click = reinterpret_cast<NMITEMACTIVATE*>(header);
      OnCellClick(click->iItem, click->iSubItem);
      return TRUE;
    }
    if (header->code == TTN_NEEDTEXTW) {
      // The tool bar's tips are the module's strings of its commands.
      auto* tip = reinterpret_cast<NMTTDISPINFOW*>(header);
      // The text is kept in a member because the tooltip reads the pointer after this handler has
      // returned; a local string would be gone by then.
      m_tipText = LoadText(static_cast<UINT>(header->idFrom));
      tip->lpszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(m_tipText));
      return TRUE;
    }
    return FALSE;
  }

  // The grid keeps its left edge and width and only grows in height, the preview takes the
  // remaining width, and the buttons and tool bar stay at the bottom. A zero size, as when
  // minimized, is ignored so that no control gets a negative extent.
  void Layout(int width, int height) {
    if (!m_grid || width <= 0 || height <= 0)
      return;
    auto place = [&](HWND control, int x, int y, int cx, int cy) {
      if (control)
        SetWindowPos(control, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    };
    auto rectOf = [&](HWND control) {
      RECT r{};
      if (control)
        GetChildRect(m_dialog, control, &r);
      return r;
    };
    const RECT grid = rectOf(m_grid);
    const RECT ok = rectOf(GetDlgItem(m_dialog, IDOK));
    const RECT cancel = rectOf(GetDlgItem(m_dialog, IDCANCEL));
    const int buttonHeight = ok.bottom - ok.top;
    // With height 300, margin 6 and buttons 23 high, the grid and preview end at 265 and the
    // buttons start at 271, leaving one margin between them and one below.
    const int bottom = height - m_margin - buttonHeight - m_margin;
    place(m_grid, grid.left, grid.top, grid.right - grid.left, bottom - grid.top);
    const RECT preview = rectOf(GetDlgItem(m_dialog, kPartPreviewId));
    place(GetDlgItem(m_dialog, kPartPreviewId), preview.left, grid.top, width - m_margin - preview.left,
          bottom - grid.top);
    // The view's own window is sized separately to the same extent as its placeholder, since
    // moving the placeholder does not resize it.
    if (m_view)
      if (HWND window = m_view->getWindow())
        place(window, 0, 0, width - m_margin - preview.left, bottom - grid.top);
    const int cancelWidth = cancel.right - cancel.left, okWidth = ok.right - ok.left;
    const int buttonsTop = height - m_margin - buttonHeight;
    place(GetDlgItem(m_dialog, IDCANCEL), width - m_margin - cancelWidth, buttonsTop, cancelWidth, buttonHeight);
    // Placed from the right edge: at width 400, margin 6 and both buttons 75 wide, Cancel starts
    // at 319 and OK at 238.
    place(GetDlgItem(m_dialog, IDOK), width - m_margin - cancelWidth - m_margin - okWidth, buttonsTop, okWidth,
          buttonHeight);
    for (HWND bottomLeft : {GetDlgItem(m_dialog, kPartToolbarPlaceId), m_toolbar}) {
      const RECT r = rectOf(bottomLeft);
      place(bottomLeft, r.left, height - m_margin - (r.bottom - r.top), r.right - r.left, r.bottom - r.top);
    }
  }

  // ---- The grid ----

  void FillRows() {
    SendMessageW(m_grid, LVM_DELETEALLITEMS, 0, 0);
    KyrIntArray rows;
    m_content.Rows(rows);
    for (int i = 0; i < rows.GetSize(); ++i) {
      const int row = rows[i];
      const KyrStringW number = NumberText(i + 1);
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(number));
      item.lParam = row;
      SendMessageW(m_grid, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      SetCell(i, 1, m_content.Label(row));
      SetCell(i, m_valueColumn, m_content.Value(row));
    }
  }

  void SetCell(int index, int column, const KyrStringW& text) {
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.pszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(text));
    SendMessageW(m_grid, LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cell));
  }

  // Answers 0 when the index is negative or the item does not exist.
  int RowIdAt(int index) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    if (index < 0 || !SendMessageW(m_grid, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
      return 0;
    return static_cast<int>(item.lParam);
  }

  RECT CellRect(int index, int column) const {
    RECT r{};
    // LVM_GETSUBITEMRECT takes its input in the rectangle itself: the column in top and the wanted
    // part in left. Both are overwritten by the answer.
    r.top = column;
    r.left = LVIR_BOUNDS;
    SendMessageW(m_grid, LVM_GETSUBITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return r;
  }

  // Paints one row cell by cell, asking the content for text and colours each time, so a changed
  // value shows after a plain redraw without refilling the grid. The order from left to right
  // matters: the bounds of column 0 span the whole row, and the later cells paint over it.
  void DrawRow(const DRAWITEMSTRUCT* draw) {
    if (!draw || draw->hwndItem != m_grid)
      return;
    const int index = static_cast<int>(draw->itemID);
    const int row = static_cast<int>(draw->itemData);
    HDC dc = draw->hDC;
    HGDIOBJ oldFont = SelectObject(dc, m_font);
    HGDIOBJ oldPen = SelectObject(dc, m_gridPen);
    SetBkMode(dc, TRANSPARENT);
    const int columns = m_valueColumn + 1;
    for (int column = 0; column < columns; ++column) {
      RECT cell = CellRect(index, column);
      HBRUSH brush = m_cellBrush;
      HBRUSH swatch = nullptr;
      // A negative swatch means no colour. The brush lives for this one cell and is deleted right
      // after the fill, whereas the shared brushes stay until OnDestroy.
      if (column == 1 && m_content.Swatch(row) >= 0)
        brush = swatch = CreateSolidBrush(static_cast<COLORREF>(m_content.Swatch(row)));
      if (column == m_valueColumn && m_content.ReadOnly(row))
        brush = m_readOnlyBrush;
      FillRect(dc, &cell, brush);
      if (swatch)
        DeleteObject(swatch);
      KyrStringW text;
      if (column == 0) {
        text = NumberText(index + 1);
      } else if (column == 1) {
        text = m_content.Label(row);
      } else if (column == m_valueColumn) {
        text = m_content.Value(row);
      }
      // A negative switch leaves the icon cell blank; 1 draws image 0 and other values image 1. A
      // held-down icon gets a sunken edge and moves one pixel to the right.
      if (column == 2 && m_content.HasIconColumn() && m_content.Switch(row) >= 0) {
        const bool pressed = m_iconPressed && m_pressedIndex == index;
        if (pressed)
          DrawEdge(dc, &cell, EDGE_SUNKEN, BF_RECT);
        ImageList_Draw(m_icons, m_content.Switch(row) == 1 ? 0 : 1, dc, cell.left + (pressed ? 2 : 1), cell.top + 1,
                       ILD_TRANSPARENT);
      }
      SetTextColor(dc, column == m_valueColumn && m_content.InError(row) ? kErrorColor : kTextColor);
      RECT inner = cell;
      inner.left += 2;
      if (text.GetLength())
        DrawTextW(dc, static_cast<const WCHAR*>(text), -1, &inner,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
      MoveToEx(dc, cell.left, cell.bottom - 1, nullptr);
      LineTo(dc, cell.right - 1, cell.bottom - 1);
      // LineTo leaves out its end point, so the line runs to top - 1 in order to paint the top
      // pixel as well.
      LineTo(dc, cell.right - 1, cell.top - 1);
    }
    // The pen must be out of the device context before OnDestroy can delete it.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
  }

  // Sees the grid's messages before the list view does. Most cases only do side work and then fall
  // through to the original procedure; those that return early replace its behaviour.
  LRESULT OnGridMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
    // The list moves under the box, which would then lie over the wrong cell, so the edit is
    // dropped first.
    case WM_MOUSEWHEEL: HideEdit(false, true); break;
    case WM_KEYDOWN: HideTooltip(); break;
    case WM_LBUTTONDOWN: {
      LVHITTESTINFO hit{};
      hit.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      SendMessageW(m_grid, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      // Remembers where the press began; OnCellClick compares it with the clicked cell, so
      // dragging onto an icon does not toggle it.
      m_pressedIndex = hit.iItem;
      m_pressedColumn = hit.iSubItem;
      m_iconPressed = m_content.HasIconColumn() && hit.iSubItem == 2 && hit.iItem >= 0;
      break;
    }
    case WM_MOUSEMOVE: OnGridMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); break;
    case WM_NOTIFY: {
      const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
      // The header is a child of the grid and notifies its parent, so these notifications arrive
      // here and not in OnNotify.
      if (nm && nm->hwndFrom == m_header) {
        const auto* header = reinterpret_cast<const NMHEADERW*>(lParam);
        if (nm->code == HDN_BEGINTRACKW)
          HideEdit(false, true);
        if (nm->code == HDN_DIVIDERDBLCLICKW) {
          HideEdit(false, true);
          SendMessageW(m_grid, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(header->iItem),
                       MAKELPARAM(FitColumnWidth(WidestText(header->iItem)), 0));
          // Returning without the original procedure keeps the list view from applying its own
          // automatic width.
          return 0;
        }
        if (nm->code == HDN_ITEMCHANGINGW && header->pitem && (header->pitem->mask & HDI_WIDTH) &&
            header->pitem->cxy < m_ww) {
          // A column stays at least "WW" wide.
          SendMessageW(m_grid, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(header->iItem), MAKELPARAM(m_ww, 0));
          // TRUE refuses the narrower width. The call above notifies again with a width equal to
          // m_ww, which is not below the limit, so the nesting ends there.
          return TRUE;
        }
      }
      break;
    }
    default: break;
    }
    return CallWindowProcW(m_gridProc, m_grid, msg, wParam, lParam);
  }

  // Gives the same text that DrawRow paints, for measuring and for tips; the icon column has none.
  KyrStringW CellText(int index, int column) const {
    const int row = RowIdAt(index);
    if (column == 0) {
      return NumberText(index + 1);
    }
    if (column == 1)
      return m_content.Label(row);
    if (column == m_valueColumn)
      return m_content.Value(row);
    return KyrStringW();
  }

  // Measures in the font the rows are drawn with, since another font would give wrong column
  // widths and tips. Without a device context the answer is 0.
  int TextWidth(const KyrStringW& text) const {
    SIZE size{};
    if (HDC dc = GetDC(m_grid)) {
      HGDIOBJ old = SelectObject(dc, m_font);
      GetTextExtentPoint32W(dc, static_cast<const WCHAR*>(text), text.GetLength(), &size);
      SelectObject(dc, old);
      ReleaseDC(m_grid, dc);
    }
    return size.cx;
  }

  int WidestText(int column) const {
    int widest = 0;
    const int count = static_cast<int>(SendMessageW(m_grid, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
      widest = std::max(widest, TextWidth(CellText(i, column)));
    return widest;
  }

  // Handles a completed click. In the icon column it toggles the row's switch; in the value column
  // it opens a menu if the content offers choices and the edit box otherwise. Other columns and
  // read-only values do nothing.
  void OnCellClick(int index, int column) {
    HideTooltip();
    const bool pressedHere = m_pressedIndex == index && m_pressedColumn == column;
    m_iconPressed = false;
    if (index < 0)
      return;
    const int row = RowIdAt(index);
    if (m_content.HasIconColumn() && column == 2) {
      // Toggle comes last in the chain, so the content is changed only when the press began on
      // this cell and the row has a switch that may be changed.
      if (pressedHere && m_content.Switch(row) >= 0 && !m_content.ReadOnly(row) && m_content.Toggle(row))
        RedrawWindow(m_grid, nullptr, nullptr, RDW_INVALIDATE);
      return;
    }
    if (column != m_valueColumn || m_content.ReadOnly(row))
      return;
    KyrIntArray values;
    KyrArray<KyrStringW> texts;
    int current = 0;
    if (m_content.Choices(row, values, texts, current)) {
      OpenPopup(index, row, values, texts, current);
      return;
    }
    OpenEdit(index, row);
  }

  void OpenPopup(int index, int row, const KyrIntArray& values, const KyrArray<KyrStringW>& texts, int current) {
    HMENU menu = CreatePopupMenu();
    for (int i = 0; i < values.GetSize(); ++i)
      AppendMenuW(menu, MF_STRING | (values[i] == current ? MF_CHECKED : 0), kFirstChoiceCommand + i,
                  static_cast<const WCHAR*>(texts[i]));
    const RECT cell = CellRect(index, m_valueColumn);
    POINT at{cell.left, cell.bottom};
    ClientToScreen(m_grid, &at);
    // TPM_RETURNCMD makes the call answer the chosen id instead of posting WM_COMMAND, so these
    // ids never reach OnCommand. The third entry answers 102, which gives values[2].
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, m_dialog, nullptr));
    DestroyMenu(menu);
    if (chosen < kFirstChoiceCommand || chosen >= kFirstChoiceCommand + static_cast<UINT>(values.GetSize()))
      return;
    const int value = values[static_cast<int>(chosen - kFirstChoiceCommand)];
    // Picking the current value again changes nothing, so the refill and preview rebuild are
    // skipped.
    if (value == current || !m_content.Choose(row, value))
      return;
    FillRows();
    UpdateState();
  }

  void OpenEdit(int index, int row) {
    RECT cell = CellRect(index, m_valueColumn);
    --cell.left; // one pixel wider on each side
    ++cell.right;
    // Stored before the box is shown and before Rebuild, which passes m_editRow to the content so
    // it can mark the row being edited.
    m_editIndex = index;
    m_editRow = row;
    SetWindowTextW(m_edit, static_cast<const WCHAR*>(m_content.Value(row)));
    SetWindowPos(m_edit, HWND_TOP, cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top, SWP_SHOWWINDOW);
    SetFocus(m_edit);
    SendMessageW(m_edit, EM_SETSEL, 0, -1);
    if (m_content.MarksEditedRow(row))
      Rebuild();
  }

  // Hides the edit box, with apply its text taken by the content's rules.
  void HideEdit(bool apply, bool cancelled) {
    // m_hiding stops re-entry: hiding the box or moving the focus can raise WM_KILLFOCUS, and
    // EditProc would call this again in the middle of the work.
    if (!m_edit || !IsWindowVisible(m_edit) || m_hiding)
      return;
    m_hiding = true;
    // Copied because the member is reset below, while the row is still needed at the end to ask
    // whether its mark must go.
    const int row = m_editRow;
    bool applied = false;
    if (apply) {
      const int length = GetWindowTextLengthW(m_edit);
      // One extra element holds the terminator, and it keeps the buffer valid for an empty text.
      std::vector<WCHAR> text(static_cast<size_t>(length) + 1, 0);
      GetWindowTextW(m_edit, text.data(), length + 1);
      applied = m_content.Edit(row, text.data());
    }
    m_editIndex = -1;
    // Reset before a Rebuild can run below, so that the preview is built with no row being edited.
    m_editRow = 0;
    m_editCancelled = cancelled;
    ShowWindow(m_edit, SW_HIDE);
    // The focus goes to the grid only if the box had it or nobody has it; a control the user has
    // just clicked keeps it.
    if (GetFocus() == m_edit || !GetFocus())
      SetFocus(m_grid);
    m_hiding = false;
    // An accepted text may change other rows too, so everything is refilled. A refused or dropped
    // text leaves the values alone; only the row's mark in the preview may need removing.
    if (applied) {
      FillRows();
      UpdateState();
    } else {
      RedrawWindow(m_grid, nullptr, nullptr, RDW_INVALIDATE);
      if (m_content.MarksEditedRow(row))
        Rebuild();
    }
  }

  // ---- Tooltip ----

  void OnGridMouseMove(POINT point) {
    LVHITTESTINFO hit{};
    hit.pt = point;
    SendMessageW(m_grid, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    // Works only when the pointer enters another cell, so moving within a cell does not measure
    // and show the tip again.
    if (hit.iItem == m_hoverIndex && hit.iSubItem == m_hoverColumn)
      return;
    m_hoverIndex = hit.iItem;
    m_hoverColumn = hit.iSubItem;
    if (hit.iItem < 0) {
      HideTooltip();
      return;
    }
    const bool icon = m_content.HasIconColumn() && hit.iSubItem == 2;
    const RECT cell = CellRect(hit.iItem, hit.iSubItem);
    const KyrStringW text = icon ? KyrStringW(kIconTip) : CellText(hit.iItem, hit.iSubItem);
    // A tip appears only for text that is cut off. The 4 allows for the 2 pixel inset on the left
    // and the same on the right: in a cell 100 wide, text of 96 gets no tip and 97 does.
    if (!icon && TextWidth(text) <= cell.right - cell.left - 4) {
      HideTooltip();
      return;
    }
    m_tipText = text;
    m_tipForIcon = icon;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_grid;
    tool.lpszText = const_cast<LPWSTR>(static_cast<const WCHAR*>(m_tipText));
    SendMessageW(m_tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    POINT at{cell.left, cell.top};
    ClientToScreen(m_grid, &at);
    SendMessageW(m_tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    // Text and position are set first so the tip does not appear with old ones. The message passes
    // through OnTooltipMessage, which starts the timer.
    SendMessageW(m_tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
  }

  // Switching tracking off also goes through OnTooltipMessage, which stops the timer, so callers
  // need not touch it.
  void HideTooltip() {
    if (!m_tooltip)
      return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_grid;
    SendMessageW(m_tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
    m_tipForIcon = false;
  }

  LRESULT OnTooltipMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case TTM_TRACKACTIVATE:
      switch (OnTrackActivate(wParam != 0, m_timer)) {
      // If SetTimer fails, m_timer stays false, and the next activation tries again.
      case TimerAction::Start: m_timer = SetTimer(m_tooltip, kTooltipTimerId, kTooltipTimerMs, nullptr) != 0; break;
      case TimerAction::Stop:
        KillTimer(m_tooltip, kTooltipTimerId);
        m_timer = false;
        break;
      case TimerAction::None: break;
      }
      break;
    case WM_TIMER:
      if (wParam == kTooltipTimerId) {
        // The grid gets no mouse moves once the pointer has left it, so the timer polls the
        // pointer's position instead.
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT tip{};
        GetWindowRect(m_tooltip, &tip);
        const bool inside =
            cursor.x >= tip.left && cursor.x < tip.right && cursor.y >= tip.top && cursor.y < tip.bottom;
        if (TooltipTickHides(inside, m_tipForIcon)) {
          HideTooltip();
          // Forgetting the cell lets the tip show again when the pointer comes back to the same
          // one.
          m_hoverIndex = m_hoverColumn = -1;
        }
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEWHEEL: {
      // The click or wheel belongs to the grid under the tip.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Button messages carry coordinates relative to the tip's window and must be converted to
      // the grid's; the wheel message carries screen coordinates and is passed on unchanged.
      if (msg != WM_MOUSEWHEEL)
        MapWindowPoints(m_tooltip, m_grid, &at, 1);
      HideTooltip();
      PostMessageW(m_grid, msg, wParam, msg == WM_MOUSEWHEEL ? lParam : MAKELPARAM(at.x, at.y));
      return 0;
    }
    default: break;
    }
    return CallWindowProcW(m_tooltipProc, m_tooltip, msg, wParam, lParam);
  }

  // ---- Keyboard hook ----

  bool OnHookKey(UINT key) {
    HWND focus = GetFocus();
    WCHAR className[256] = {};
    if (focus)
      GetClassNameW(focus, className, 256);
    // IsChild also covers deeper descendants, so the edit box inside the grid counts as inside the
    // dialog.
    const bool inside = focus && (focus == m_dialog || IsChild(m_dialog, focus));
    const HookAction action = DecideHookKey(key, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_SHIFT) < 0, inside,
                                            focus && focus == m_edit, className);
    switch (action) {
    case HookAction::PassOn: return false;
    case HookAction::NextControl: SendMessageW(m_dialog, WM_NEXTDLGCTL, 0, 0); return true;
    case HookAction::PrevControl: SendMessageW(m_dialog, WM_NEXTDLGCTL, 1, 0); return true;
    case HookAction::ApplyEdit: HideEdit(true, false); return true;
    case HookAction::CancelEdit: HideEdit(false, true); return true;
    case HookAction::RestoreView: SendMessageW(m_dialog, WM_COMMAND, kRestoreViewCommand, 0); return true;
    }
    return false;
  }

  // ---- State and preview ----

  void UpdateState() {
    EnableWindow(GetDlgItem(m_dialog, IDOK), m_content.CanConfirm());
    Rebuild();
    RedrawWindow(m_grid, nullptr, nullptr, RDW_INVALIDATE);
  }

  void Rebuild() {
    // The view may be null and the entity count 0, and m_editRow is 0 when no row is being edited.
    // The model is redrawn only if there are entities in it.
    m_content.BuildPreview(m_view, m_display, m_editRow, m_entities.data(), static_cast<int>(m_entities.size()));
    if (!m_entities.empty())
      if (IKyModelObject* model = m_content.Model())
        model->redraw();
  }

  PartDialogContent& m_content;
  // Null selects the modal run; Finish uses the same test to choose how to end the dialog.
  IKyInput* m_input;
  // -1 while the run is undecided, 1 for OK, 2 for Cancel.
  int m_result = -1;
  HWND m_dialog = nullptr;
  HWND m_grid = nullptr;
  HWND m_header = nullptr;
  HWND m_edit = nullptr;
  HWND m_tooltip = nullptr;
  HWND m_toolbar = nullptr;
  // The controls' original procedures, called for whatever the subclasses do not handle and put
  // back in OnDestroy.
  WNDPROC m_gridProc = nullptr;
  WNDPROC m_editProc = nullptr;
  WNDPROC m_tooltipProc = nullptr;
  IKyPreviewView* m_view = nullptr;
  // Each pointer holds a reference that ReleasePreview gives back.
  std::vector<IKyModelPreviewEntity*> m_entities;
  KyGeMatrix3d m_savedView;
  bool m_display = false;
  HIMAGELIST m_icons = nullptr;
  HIMAGELIST m_toolbarImages = nullptr;
  // A stock font, so unlike the pen and brushes it is not deleted.
  HFONT m_font = nullptr;
  HPEN m_gridPen = nullptr;
  HBRUSH m_readOnlyBrush = nullptr;
  HBRUSH m_cellBrush = nullptr;
  int m_rowHeight = 0;
  int m_ww = 1;
  int m_valueColumn = 2;
  int m_editIndex = -1;
  // Content row id under the edit box, 0 when the box is closed.
  int m_editRow = 0;
  bool m_editCancelled = false;
  bool m_hiding = false;
  // Cell last seen under the pointer, -1 for none.
  int m_hoverIndex = -1;
  int m_hoverColumn = -1;
  int m_pressedIndex = -1;
  int m_pressedColumn = -1;
  bool m_iconPressed = false;
  bool m_tipForIcon = false;
  // True while the tooltip timer runs; it keeps OnTrackActivate from starting a second one.
  bool m_timer = false;
  KyrStringW m_tipText;
  int m_margin = 0;
  SIZE m_minSize{};
  SIZE m_clientAtStart{};
};

} // namespace

int RunPartDialog(PartDialogContent& content, HWND parent, IKyInput* input) {
  // Tested before the window object exists, so a refused call leaves the open dialog's hook and
  // pointers untouched.
  if (ActivePartDialog()) {
    // One part dialog at a time: the hook and the active pointer belong to the open one.
    KyrTraceW(u"ERRBREAK : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "PartDialogWindow", __LINE__);
    return 2;
  }
  PartDialogWindow window(content, input);
  return window.Run(parent);
}

// Null when no part dialog is open.
HWND ActivePartDialogWindow() { return gActiveDialog; }
