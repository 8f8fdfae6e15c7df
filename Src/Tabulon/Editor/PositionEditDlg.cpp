/*
 * Runs a modal editing dialog around one specification grid. Set-up takes the host's modal state
 * and the beep, builds the menu and tool bar and puts the grid in leader mode; OnOK, or else the
 * destructor, gives both back. Commands are offered to the grid first, and what it declines is
 * handled here. A WM_TABLE_SELCHANGE recomputes which commands are enabled, while the grid's edit,
 * insert and delete messages are passed on to the specification's owner entity. Cancel and
 * WM_CLOSE end through Close with IDOK, as do the two hand-over commands, which first set a flag
 * for the caller.
 */
#include "Editor/PositionEditDlg.h"

#include "Editor/EditorDialogSupport.h"
#include "Frame/SpcEditorBridge.h"
#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <KyManagers.h>
#include <SpcEntityObject.h>
#include <commctrl.h>

namespace {

using spc_editor::ErrorLine;

constexpr int kHostIcon = 101;
constexpr COLORREF kMask = RGB(192, 192, 192);
constexpr const WCHAR* kSettingsSection = u"KYRSpecification";
constexpr const WCHAR* kPlacement = u"PosDlg";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_POSITION";

// Does nothing while the bar has no window, so the states can be computed even where its creation
// failed.
void EnableButton(CxToolBar& bar, UINT id, bool on) {
  if (bar.GetSafeHwnd())
    bar.SendMessage(TB_ENABLEBUTTON, id, MAKELONG(on ? TRUE : FALSE, 0));
}

// MF_BYCOMMAND searches submenus too, so the handle of the menu bar is enough to reach an item in
// a popup.
void EnableItem(HMENU menu, UINT id, bool on) {
  if (menu)
    ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

// The leader the grid edits, with a reference; null when its object is no leader.
IKySpcLeader* GridLeader(CSpecificationTable& grid) {
  const KYRVariant id = grid.GetSelectionObject();
  if (!gpKyObjManager || id.GetType() != KYRVT_WORKID || kyrIsNullWorkID(id.GetWorkId()))
    return nullptr;
  IKyObject* object = nullptr;
  // The out pointer is checked apart from the result, so an object handed out along with a failure
  // code is still released.
  if (gpKyObjManager->getObject(&object, id.GetWorkId()) != S_OK || !object) {
    if (object)
      object->Release();
    return nullptr;
  }
  void* leader = nullptr;
  if (object->QueryInterface(IID_IKySpcLeader, &leader) != S_OK)
    leader = nullptr;
  // QueryInterface took its own reference for the leader, so the object's is dropped whether or
  // not the query succeeded. The caller releases the leader.
  object->Release();
  return static_cast<IKySpcLeader*>(leader);
}

} // namespace

CPositionEditDlg::CPositionEditDlg(CWnd* parent) : CDialog(IDD_POSITION_EDIT, parent) {}

CPositionEditDlg::~CPositionEditDlg() {
  // A run that ended without OK still gives back the host's modal state and the beep.
  m_modal.Leave();
  m_beep.Restore();
  // Windows destroys a menu together with the window it is set on, so after an ordinary run IsMenu
  // finds the handle dead. The menu is destroyed here when it still exists and is not attached to
  // this window, which would otherwise destroy it a second time.
  if (m_hMenu && ::IsMenu(m_hMenu) && !(GetSafeHwnd() && ::GetMenu(GetSafeHwnd()) == m_hMenu))
    ::DestroyMenu(m_hMenu);
}

void CPositionEditDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The base OnInitDialog triggers this exchange, so m_grid has its window only after that call.
  DDX_Control(pDX, IDC_EDITOR_GRID, m_grid);
}

BOOL CPositionEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Read once at opening: ID_SELECT_FROM_FBV follows this value for the whole run, even if the
  // connection changes meanwhile.
  m_gatewayConnected = gpFbvGate ? gpFbvGate->isConnected() : 0;
  m_beep.SwitchOff();
  m_hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_POSITION_MENU));
  if (m_hMenu)
    ::SetMenu(GetSafeHwnd(), m_hMenu);
  // Without its tips or its bar the dialog opens as it stands, without the rest of the set-up.
  if (!spc_editor::AddChildTools(*this, m_toolTip))
    return FALSE;
  if (!m_toolBar.Create(this, IDC_EDITOR_TOOLBAR, IDR_POSITION_TB) ||
      !m_toolBar.LoadIDR(IDR_POSITION_TB, kMask, IDB_POSITION_TB_DISABLED, kMask))
    return FALSE;
  // The bar resource carries two auto-sort buttons, and one is dropped according to the standard
  // code. When the picture button stays, it takes over the command id ID_AUTOSORT, so that
  // OnCommand and the check mark in UpdateCommandStates need to know one id. Its index is looked
  // up after the deletion, because deleting a button shifts those behind it.
  if (gpKyContext && gpKyContext->getStandardCode() == 2) {
    m_toolBar.DeleteButton(ID_AUTOSORT_PICTURE);
  } else {
    m_toolBar.DeleteButton(ID_AUTOSORT);
    const int at = m_toolBar.CommandToIndex(ID_AUTOSORT_PICTURE);
    if (at >= 0) {
      UINT id = 0;
      UINT style = 0;
      int image = 0;
      m_toolBar.GetButtonInfo(at, id, style, image);
      m_toolBar.SetButtonInfo(at, ID_AUTOSORT, style, image);
    }
  }
  Layout();
  if (gpKyContext)
    SetIcon(gpKyContext->getIcon(kHostIcon), FALSE);
  m_modal.Enter();
  if (IKySettingsSection* section = gpKyContext ? gpKyContext->getSettingsSection(kSettingsSection) : nullptr) {
    section->restoreWindowPlacement(kPlacement, this);
    section->release();
  }
  m_grid.SetMode(SPC_GRID_LEADER);
  // With nEditFlag set and no item linked to the owner yet, the grid starts with a newly inserted
  // record. An owner that already has items is left as it is.
  if (m_selection && m_selection->nEditFlag)
    if (CSpecification* specification = m_grid.GetSpecification()) {
      ObjectLink link;
      if (!specification->GetObjectLink(m_selection->owner, link) || link.items.GetSize() == 0)
        m_grid.OnInsertRecord();
    }
  // Sent rather than posted, so the buttons and menu items are right before the dialog is first
  // used, even with no row selected.
  SendMessage(WM_TABLE_SELCHANGE);
  m_addStandardParts = 0;
  return TRUE;
}

// Places the bar at 4 below the top edge and gives the grid the rest. With a bar 26 high, the bar
// covers 4 to 30 and the grid starts at 2 + 26 + 4 = 32; without a visible bar it starts at 4.
// IsWindowVisible also depends on the dialog itself being shown. A client area lower than the
// start gives the grid height 0, not a negative one.
void CPositionEditDlg::Layout() {
  CWnd* place = GetDlgItem(IDC_EDITOR_TOOLBAR);
  if (!place)
    return;
  SetFocus();
  CRect client;
  GetClientRect(&client);
  int top = 4;
  if (place->IsWindowVisible() && m_toolBar.GetSafeHwnd()) {
    const CSize size = m_toolBar.GetBarSize();
    place->SetWindowPos(nullptr, 0, 0, size.cx, size.cy + 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_toolBar.SetWindowPos(nullptr, 0, 4, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    m_toolBar.SetOwner(this);
    if (CWnd* line = GetDlgItem(IDC_EDITOR_TOOLBAR_LINE))
      line->MoveWindow(0, client.top, client.Width(), 2);
    top = 2 + size.cy + 4;
  }
  if (m_grid.GetSafeHwnd())
    m_grid.MoveWindow(0, top, client.Width(), client.Height() > top ? client.Height() - top : 0);
}

// Without a leader the order counts as automatic, which keeps the move buttons off.
bool CPositionEditDlg::AutoSortOn() {
  IKySpcLeader* leader = GridLeader(m_grid);
  if (!leader)
    return true;
  const bool on = leader->GetSortItems();
  leader->Release();
  return on;
}

void CPositionEditDlg::ToggleAutoSort() {
  if (IKySpcLeader* leader = GridLeader(m_grid)) {
    leader->SetSortItems(!leader->GetSortItems());
    CSpecification* specification = m_grid.GetSpecification();
    leader->LinkToSpecification(specification, 0);
    leader->LinkToSpecification(specification, 1);
    leader->Release();
    // The rows are read again after the new setting and both link calls, so that they show the
    // leader as it then stands.
    m_grid.FillRows();
  }
  // Sent even when there was no leader: the button's check mark is then set back from the actual
  // state.
  SendMessage(WM_TABLE_SELCHANGE);
}

// Without a selected row, adding and pasting stay possible and the commands that need a record are
// turned off. With one, the commands are first enabled broadly and then narrowed by clipboard and
// row picture, so the narrowing steps must come after the enabling ones.
void CPositionEditDlg::UpdateCommandStates() {
  const bool autoSort = AutoSortOn();
  if (m_toolBar.GetSafeHwnd())
    m_toolBar.SendMessage(TB_CHECKBUTTON, ID_AUTOSORT, MAKELONG(autoSort ? TRUE : FALSE, 0));
  EnableButton(m_toolBar, ID_ADD_POSITION, false);
  EnableItem(m_hMenu, ID_ADD_STANDARD_PARTS, m_selection && m_selection->bDrafting);
  const int row = m_grid.GetSelectedItem();
  const bool clipboard = !m_grid.ClipboardIsEmpty();
  if (row < 0) {
    for (UINT id : {ID_CMD_CUT, ID_CMD_COPY, ID_CMD_DELETE_RECORD, ID_CMD_MOVE_DOWN, ID_CMD_MOVE_UP, ID_LINK_FILE,
                    ID_BREAK_FILE_LINK, ID_FILE_LINK_INFO})
      EnableButton(m_toolBar, id, false);
    for (UINT id : {ID_LINK_FILE, ID_BREAK_FILE_LINK, ID_FILE_LINK_INFO})
      EnableItem(m_hMenu, id, false);
    EnableButton(m_toolBar, ID_CMD_ADD_RECORD, true);
    EnableButton(m_toolBar, ID_CMD_PASTE, clipboard);
    EnableItem(m_hMenu, ID_CMD_PASTE, clipboard);
    for (UINT id : {ID_CMD_CUT, ID_CMD_COPY, ID_CMD_DELETE_RECORD})
      EnableItem(m_hMenu, id, false);
    EnableItem(m_hMenu, ID_CMD_ADD_RECORD, true);
    EnableItem(m_hMenu, ID_SELECT_FROM_FBV, m_gatewayConnected != 0);
    return;
  }
  for (UINT id : {ID_ADD_POSITION, ID_CMD_ADD_RECORD, ID_CMD_PASTE, ID_LINK_FILE, ID_BREAK_FILE_LINK, ID_FILE_LINK_INFO,
                  ID_CMD_CUT, ID_CMD_COPY, ID_CMD_DELETE_RECORD})
    EnableButton(m_toolBar, id, true);
  for (UINT id : {ID_LINK_FILE, ID_BREAK_FILE_LINK, ID_FILE_LINK_INFO, ID_CMD_PASTE, ID_CMD_ADD_RECORD, ID_CMD_CUT,
                  ID_CMD_COPY, ID_CMD_DELETE_RECORD})
    EnableItem(m_hMenu, id, true);
  EnableItem(m_hMenu, ID_SELECT_FROM_FBV, m_gatewayConnected != 0);
  // Moving a row makes sense with at least two rows and an order kept by hand.
  const bool moves = m_grid.GetItemCount() >= 2 && !autoSort;
  EnableButton(m_toolBar, ID_CMD_MOVE_DOWN, moves);
  EnableButton(m_toolBar, ID_CMD_MOVE_UP, moves);
  if (!clipboard) {
    EnableButton(m_toolBar, ID_CMD_PASTE, false);
    EnableItem(m_hMenu, ID_CMD_PASTE, false);
  }
  // A file row keeps linking, breaking and link information. A standard row loses all three, and a
  // row with another picture keeps just linking.
  const int picture = m_grid.GetItemImage(row);
  if (picture == SPC_PICTURE_STANDARD) {
    EnableButton(m_toolBar, ID_LINK_FILE, false);
    EnableItem(m_hMenu, ID_LINK_FILE, false);
  }
  if (picture != SPC_PICTURE_FILE)
    for (UINT id : {ID_BREAK_FILE_LINK, ID_FILE_LINK_INFO}) {
      EnableButton(m_toolBar, id, false);
      EnableItem(m_hMenu, id, false);
    }
}

// The window is restored before its placement is saved, so a minimized or maximized state is
// undone first, and both happen while the window still exists.
void CPositionEditDlg::Close() {
  SetFocus();
  ShowWindow(SW_RESTORE);
  SaveEditorPlacement(kSettingsSection, kPlacement, this);
  OnOK();
}

// Cancelling discards nothing: it takes the same path as closing.
void CPositionEditDlg::OnCancel() { Close(); }

void CPositionEditDlg::OnOK() {
  // Editing is finished first, while the grid still has its window and before the host's modal
  // state is left.
  FinishGridEditing(m_grid);
  m_modal.Leave();
  m_beep.Restore();
  EndDialog(IDOK);
}

void CPositionEditDlg::ShowHelp() {
  if (gpKyContext)
    gpKyContext->showHelp(kHelpTopic, GetSafeHwnd());
}

BOOL CPositionEditDlg::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
    ShowHelp();
    return TRUE;
  }
  // The grid sees keys before the base class, which would take Enter and Escape as OK and Cancel.
  if (DispatchGridKey(pMsg))
    return TRUE;
  if (m_toolTip.GetSafeHwnd())
    m_toolTip.RelayEvent(pMsg);
  return CDialog::PreTranslateMessage(pMsg);
}

BOOL CPositionEditDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  // A non-zero answer means the grid has handled the command, so the ids below are reached only
  // when it declines.
  if (m_grid.GetSafeHwnd() && m_grid.SendMessage(WM_COMMAND, wParam, lParam)) {
    // What a command of the grid wrote (a file linked, a material, a paste) is stored as it ends,
    // through the check of the whole specification.
    if (m_grid.GetSpecification())
      m_grid.StoreOpenedPartitions();
    return TRUE;
  }
  switch (id) {
  case ID_SPECIFICATION_DIALOG:
    // The flag is set before Close, because the dialog's run ends there and the caller reads it
    // afterwards.
    m_openFullEditor = 1;
    Close();
    return TRUE;
  case ID_ADD_STANDARD_PARTS:
    m_addStandardParts = 1;
    Close();
    return TRUE;
  case ID_EDITOR_CLOSE: Close(); return TRUE;
  case ID_SPC_HELP: ShowHelp(); return TRUE;
  case ID_AUTOSORT: ToggleAutoSort(); return TRUE;
  default: break;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CPositionEditDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (spc_editor::ToolTipText(reinterpret_cast<NMHDR*>(lParam))) {
    if (pResult)
      *pResult = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CPositionEditDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_TABLE_SELCHANGE: UpdateCommandStates(); return 0;
  case WM_TABLE_AFTEREDIT:
  case WM_SPC_RECORDINSERTED:
  case WM_SPC_RECORDDELETED: {
    CSpecification* specification = m_grid.GetSpecification();
    // With the native specification in use, or with none in the grid, nothing is passed on; a
    // missing specification is reported for an insertion alone.
    if (UsesNativeSpecification(true) || !specification) {
      if (message == WM_SPC_RECORDINSERTED && !specification && !UsesNativeSpecification(true))
        ErrorLine(u"Error: specification is null.");
      return 0;
    }
    // Inserted and deleted records arrive with the record id in wParam. An edited cell arrives as
    // row and column instead, so both are translated to a record id and a field key first.
    int id = static_cast<int>(wParam);
    int field = 0;
    if (message == WM_TABLE_AFTEREDIT) {
      if (static_cast<int>(wParam) < 0) {
        ErrorLine(u"Error: incorrect row index.");
        return 0;
      }
      id = m_grid.GetRowRecordId(static_cast<int>(wParam));
      field = static_cast<int>(m_grid.GetColumnKey(static_cast<int>(lParam)));
    }
    if (id < 0) {
      ErrorLine(u"Error: incorrect record id.");
      return 0;
    }
    if (IKySpecificationObject* entity = spc_editor::OwnerEntity(specification)) {
      if (message == WM_TABLE_AFTEREDIT)
        entity->OnRecordFieldChanged(id, field, 0);
      else if (message == WM_SPC_RECORDINSERTED)
        entity->CreateChildForRecord(id);
      else
        entity->RemoveChildOfRecord(id);
      entity->Release();
    }
    return 0;
  }
  case WM_SIZE: {
    // A size with a zero side, as when minimized, is kept from the base class; Layout copes with
    // it.
    if (LOWORD(lParam) && HIWORD(lParam))
      CDialog::WindowProc(message, wParam, lParam);
    Layout();
    return 0;
  }
  case WM_CLOSE: Close(); return 0;
  // F1 is already answered in PreTranslateMessage, so the help message is swallowed here to keep
  // the framework from answering it too.
  case WM_HELP: return 0;
  case WM_USER + 8: ShowHelp(); return 0;
  case WM_LBUTTONDOWN:
    if (m_grid.GetSafeHwnd())
      m_grid.SetFocus();
    break;
  default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
