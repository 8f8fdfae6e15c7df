/*
 * Runs the modal specification editor: a dialog with a record grid, a tool bar, a menu and,
 * outside the native mode, an object tree beside the grid. EditTabulon is the way in; it may show
 * the position dialog first, then CTabulon, and afterwards writes the edits back to the drawing.
 * Commands are offered to the grid before the dialog looks at them. The grid answers with sent
 * messages, which WindowProc turns into button and menu states and into updates of the owner
 * entity and the tree. The current specification is asked of the grid each time, so the grid must
 * have it before the menu, the mass fields or the states are refreshed.
 */
#include "Editor/Tabulon.h"

#include "Editor/EditorDialogSupport.h"
#include "Editor/PositionEditDlg.h"
#include "Export/SpcExportSupport.h"
#include "Frame/SpcEditorBridge.h"
#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <KyDialogLayout.h>
#include <KyManagers.h>
#include <SpcEntityObject.h>
#include <commctrl.h>

#include <cstring>
#include <type_traits>

namespace {

using spc_editor::ErrorLine;
using spc_editor::HostFlags;

constexpr int kHostIcon = 101;
constexpr COLORREF kMask = RGB(192, 192, 192);
constexpr DWORD kDraftingStandard = 0x400000;
constexpr const WCHAR* kSettingsSection = u"KYRSpecification";
constexpr const WCHAR* kPlacement = u"SpcDlg";
constexpr const WCHAR* kLayoutName = u"CommonScript";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_SPECIFICATION";
// ReadUpdateMass and OnCommand share this name. The value is stored as a plain int, and a reader
// that asks for another size would treat it as absent.
constexpr const WCHAR* kUpdateMassName = u"Specification.bUpdateMass";
// Compared with the partition ids in OnRecordMoved: a record gets a tree node when it enters this
// partition and loses it when it leaves.
constexpr int kAssemblyPartition = 2;

bool NativeMode() { return UsesNativeSpecification(true); }

// The position of the item with that command in a menu (its own level only); -1 when none.
int PositionOf(HMENU menu, UINT id, int from = 0) {
  // An invalid menu gives a count of -1, so the loop is skipped and the answer is -1. Items that
  // open a submenu report an id of -1 and so match no command. A caller that passes from = 1 knows
  // that a hit has an item in front of it.
  const int count = ::GetMenuItemCount(menu);
  for (int i = from; i < count; ++i)
    if (::GetMenuItemID(menu, i) == id)
      return i;
  return -1;
}

// The first popup of the menu whose items hold that command.
HMENU SubmenuWith(HMENU menu, UINT id) {
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    // Plain items have no submenu and are passed over. The search goes one level down, not
    // further.
    HMENU sub = ::GetSubMenu(menu, i);
    if (sub && PositionOf(sub, id) >= 0)
      return sub;
  }
  return nullptr;
}

// The message takes a command id, not an index, and does nothing for a button the bar does not
// have. Callers can therefore pass full lists although SetUpToolBar deletes some buttons.
void EnableButton(CxToolBar& bar, UINT id, bool on) {
  if (bar.GetSafeHwnd())
    bar.SendMessage(TB_ENABLEBUTTON, id, MAKELONG(on ? TRUE : FALSE, 0));
}

// By command, the search also goes into the submenus, so callers can pass the whole menu bar. An
// id that SetUpMenu deleted is simply not found.
void EnableItem(HMENU menu, UINT id, bool on) {
  if (menu)
    ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void CheckItem(HMENU menu, UINT id, bool on) {
  if (menu)
    ::CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// The leader behind a work id, with a reference (and its object); null for anything else.
IKySpcLeader* LeaderOf(const KYRVariant& id, IKyObject** objectOut) {
  *objectOut = nullptr;
  // The type is tested before the id is read, so GetWorkId is asked only of a variant that holds a
  // work id.
  if (!gpKyObjManager || id.GetType() != KYRVT_WORKID || kyrIsNullWorkID(id.GetWorkId()))
    return nullptr;
  IKyObject* object = nullptr;
  if (gpKyObjManager->getObject(&object, id.GetWorkId()) != S_OK || !object) {
    if (object)
      object->Release();
    return nullptr;
  }
  // An object that is no leader still goes out through objectOut with a null result. The caller
  // must therefore release the object whether or not it got a leader, as RunEditors does.
  void* leader = nullptr;
  if (object->QueryInterface(IID_IKySpcLeader, &leader) != S_OK)
    leader = nullptr;
  *objectOut = object;
  return static_cast<IKySpcLeader*>(leader);
}

void NotifyHost(IKyObject* object) {
  IKyHostRecord* record = nullptr;
  if (object && kyGetHostRecord(object, &record) == S_OK && record) {
    record->notifyChange(0);
    record->Release();
  }
}

// Writes the specification's edits back to the drawing: the owner entity's links, or the
// specification's own update when it has no owner.
void WriteBack(CSpecification* specification) {
  kyrWorkID owner;
  specification->GetOwnerWorkId(&owner);
  if (kyrIsNullWorkID(owner)) {
    specification->UpdateFromDrawing(0);
    return;
  }
  // OwnerEntity hands over a reference, which is given back after use here and at its other calls;
  // it can also return null.
  if (IKySpecificationObject* entity = spc_editor::OwnerEntity(specification)) {
    entity->UpdateLinks(0);
    entity->Release();
  }
}

} // namespace

// ---- CTabulon ----

CTabulon::CTabulon(CWnd* parent) : CKyrDialog(IDD_SPECIFICATION_EDIT, parent) {}

CTabulon::~CTabulon() {
  if (m_tree) {
    // The tree may outlive this dialog if something else holds a reference, so it must forget the
    // callback before the dialog is gone.
    m_tree->SetCallback(nullptr);
    m_tree->Release();
  }
  // A run that ended without OK (an exception in the modal loop) still gives the host back its
  // modal state and the user the beep.
  m_modal.Leave();
  // After a normal close OnOK has already made both calls, so Leave and Restore must each stand
  // being called twice.
  m_beep.Restore();
  // A menu attached to a window is destroyed with that window. IsMenu rejects a handle that went
  // that way, and the comparison spares a menu still attached; what remains, such as a menu that
  // was never attached, is destroyed here.
  if (m_hMenu && ::IsMenu(m_hMenu) && !(GetSafeHwnd() && ::GetMenu(GetSafeHwnd()) == m_hMenu))
    ::DestroyMenu(m_hMenu);
}

void CTabulon::DoDataExchange(CDataExchange* pDX) {
  CKyrDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EDITOR_GRID, m_grid);
}

kyrWorkID CTabulon::GridOwner() {
  kyrWorkID owner;
  // With no specification the id goes back as it was constructed.
  if (CSpecification* specification = m_grid.GetSpecification())
    specification->GetOwnerWorkId(&owner);
  return owner;
}

BOOL CTabulon::OnInitDialog() {
  CKyrDialog::OnInitDialog();
  m_grid.SetExtendedStyle(m_grid.GetExtendedStyle() | LVS_EX_DOUBLEBUFFER);
  const bool native = NativeMode();
  // The tree is optional: if it cannot be created or lacks the interface, m_tree stays null and
  // the dialog opens without it. The other methods test the pointer for that reason.
  if (!native && !m_tree && gpKyObjManager) {
    IKyObject* object = nullptr;
    if (gpKyObjManager->createObject(&object, CLSID_KySpecObjectsTree, 0) == S_OK && object) {
      void* tree = nullptr;
      if (object->QueryInterface(IID_IKySpecObjectsTree, &tree) == S_OK)
        m_tree = static_cast<IKySpecObjectsTree*>(tree);
    }
    // QueryInterface took a reference of its own for m_tree, so the one from createObject is
    // dropped on success and failure alike.
    if (object)
      object->Release();
  }
  if (m_tree) {
    m_tree->Initialize(GetSafeHwnd());
    m_tree->SetCallback(this);
    if (HWND window = m_tree->GetWindow()) {
      ::SetParent(window, GetSafeHwnd());
      ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    // The tree window was attached above without a position or size; this call gives it both.
    Layout();
  }
  // Asked once, when the dialog opens. UpdateCommandStates uses the stored answer, so a connection
  // made or lost later does not change the commands during this run.
  m_gatewayConnected = gpFbvGate ? gpFbvGate->isConnected() : 0;
  m_beep.SwitchOff();
  m_hMenu = ::LoadMenuW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDR_SPECIFICATION_MENU));
  if (m_hMenu)
    ::SetMenu(GetSafeHwnd(), m_hMenu);
  // Without its tips or its bar the dialog opens as it stands, without the rest of the set-up.
  if (!spc_editor::AddChildTools(*this, m_toolTip) || !SetUpToolBar())
    return FALSE;
  // Must follow SetUpToolBar, because it also deletes a button from the bar.
  SetUpMenu();
  // Hidden first and shown again further down, depending on the host flags, so that they do not
  // appear during the set-up.
  for (int id : {IDC_UPDATE_MASS, IDC_TOTAL_MASS, IDC_MASS_PICTURE})
    if (CWnd* control = GetDlgItem(id))
      control->ShowWindow(SW_HIDE);
  RebuildPartitionMenu();
  if (gpKyContext)
    SetIcon(gpKyContext->getIcon(kHostIcon), FALSE);
  // OnOK ends this state, and the destructor does so if OnOK never ran. The early return above
  // comes before this line, so Leave can also run without an Enter.
  m_modal.Enter();
  if (IKySettingsSection* section = gpKyContext ? gpKyContext->getSettingsSection(kSettingsSection) : nullptr) {
    section->restoreWindowPlacement(kPlacement, this);
    section->release();
  }
  // With nothing to edit the dialog closes itself during its own set-up. OnCancel leads to OnOK
  // here, so DoModal still returns IDOK.
  if (native && !m_grid.GetSpecification()) {
    OnCancel();
    return TRUE;
  }
  m_grid.SetMode(-1);
  m_grid.NameStoredFaults();
  // Outside the native mode the enabling step below shows the total mass: summed once, the open of
  // a large specification reads every record's fields once less.
  if (native)
    m_grid.ShowTotalMass();
  ReadUpdateMass();
  // Sent to the dialog itself: WindowProc answers with UpdateCommandStates, the same path the
  // grid's own selection change takes.
  SendMessage(WM_TABLE_SELCHANGE);
  if (gKyDialogLayout)
    gKyDialogLayout->attachDialogEx(GetSafeHwnd(), IDD_SPECIFICATION_EDIT, TRUE, TRUE, TRUE, kLayoutName, 0, TRUE, 1,
                                    0);
  if (CWnd* place = GetDlgItem(IDC_GRID_PLACE))
    place->ShowWindow(SW_HIDE);
  if (HostFlags() != kDraftingStandard)
    for (int id : {IDC_UPDATE_MASS, IDC_TOTAL_MASS, IDC_MASS_PICTURE})
      if (CWnd* control = GetDlgItem(id))
        control->ShowWindow(SW_SHOW);
  if (native) {
    // A null text marks a control that may be absent without an error line.
    const struct {
      int id;
      const WCHAR* missing;
    } hidden[] = {{IDC_NO_SPEC_WARNING, u"Error: cant get IDC_NO_SPEC_WARNING control."},
                  {IDC_VERT_SPLITTER_LINE, u"Error: cant get IDC_VERT_SPLITTER_LINE control."},
                  {IDC_EDITOR_HIDDEN, nullptr},
                  {IDC_VERT_SPLITTER, u"Error: cant get IDC_VERT_SPLITTER control."}};
    for (const auto& control : hidden) {
      if (CWnd* window = GetDlgItem(control.id))
        window->ShowWindow(SW_HIDE);
      else if (control.missing)
        ErrorLine(control.missing);
    }
  } else {
    if (CWnd* splitter = GetDlgItem(IDC_VERT_SPLITTER))
      splitter->ShowWindow(SW_SHOW);
    if (CWnd* hidden = GetDlgItem(IDC_EDITOR_HIDDEN))
      hidden->ShowWindow(SW_HIDE);
    if (m_tree) {
      // The owner is passed by address only when there is a specification; otherwise the tree gets
      // null. The local must live until the call returns.
      const kyrWorkID owner = GridOwner();
      m_tree->SelectSpecification(m_grid.GetSpecification() ? &owner : nullptr);
    }
    // The grid took its mode for this specification a few steps up: its rows stand.
    EnableForSpecification(m_grid.GetSpecification() != nullptr, false);
  }
  if (gKyDialogLayout &&
      gKyDialogLayout->attachDialog(GetSafeHwnd(), IDD_SPECIFICATION_EDIT, TRUE, kLayoutName, 0, TRUE, 0) != S_OK) {
    ErrorLine(u"Error: cant active smart dialog control center.");
    return FALSE;
  }
  return TRUE;
}

bool CTabulon::SetUpToolBar() {
  if (!m_toolBar.Create(this, IDC_EDITOR_TOOLBAR, IDR_SPECIFICATION_TB)) {
    ReportError(E_FAIL, u"LOGERRIF zozor, expr:!m_wndToolBar.Create(this,IDC_TOOLBAR,ID_SPECIFICATIONTB) ", __FILE__,
                __LINE__);
    return false;
  }
  // Without its pictures the bar still carries its commands.
  if (!m_toolBar.LoadIDR(IDR_SPECIFICATION_TB, kMask, IDB_SPECIFICATION_TB_DISABLED, kMask))
    ReportError(E_FAIL,
                u"LOGERRIF zozor, expr:!m_wndToolBar.LoadIDR(ID_SPECIFICATIONTB,RGB(192,192,192),ID_SPCTBDIS,RGB(192,"
                u"192,192)) ",
                __FILE__, __LINE__);
  m_toolBar.Reposition();
  m_toolBar.DeleteButton(ID_ADD_TO_LEADER);
  m_toolBar.DeleteButton(ID_REFRESH);
  // "Do numbering" joins "Sort"; the separator that followed it goes.
  const int numbering = m_toolBar.CommandToIndex(ID_DO_NUMBERING);
  if (numbering >= 0 && m_toolBar.MoveButton(ID_DO_NUMBERING, ID_SORT) &&
      (m_toolBar.GetButtonStyle(numbering) & TBBS_SEPARATOR))
    m_toolBar.DeleteButtonAt(numbering);
  if (gpKyContext && gpKyContext->getStandardCode() == 2) {
    m_toolBar.DeleteButton(ID_SORT_PICTURE);
  } else {
    // The picture button takes the place of the plain one: the plain button goes first, then the
    // picture button receives its id while keeping its own style and image. Code that enables or
    // handles ID_SORT thus works with either button, and the id is never in the bar twice.
    m_toolBar.DeleteButton(ID_SORT);
    const int sort = m_toolBar.CommandToIndex(ID_SORT_PICTURE);
    if (sort >= 0) {
      UINT id = 0;
      UINT style = 0;
      int image = 0;
      m_toolBar.GetButtonInfo(sort, id, style, image);
      m_toolBar.SetButtonInfo(sort, ID_SORT, style, image);
    }
  }
  if (UsesNativeSpecification(false)) {
    m_toolBar.DeleteButton(ID_ADD_LEADER);
    // Twice at the place of "Find in drawing": the button, then the separator after it.
    const int at = m_toolBar.CommandToIndex(ID_FIND_IN_DRAWING);
    if (at >= 0) {
      m_toolBar.DeleteButtonAt(at);
      m_toolBar.DeleteButtonAt(at);
    }
  }
  if (HostFlags() & kDraftingStandard)
    m_toolBar.DeleteButton(ID_ADD_MATERIAL);
  return true;
}

void CTabulon::SetUpMenu() {
  if (!m_hMenu)
    return;
  HMENU service = ::GetSubMenu(m_hMenu, 0);
  HMENU edit = ::GetSubMenu(m_hMenu, 1);
  // The submenu is recognised by its project entry, so it must be found before that entry is
  // deleted on the next lines.
  HMENU exports = service ? SubmenuWith(service, ID_EXPORT_PROJECT) : nullptr;
  if (exports)
    ::DeleteMenu(exports, ID_EXPORT_PROJECT, MF_BYCOMMAND);
  if (service)
    ::DeleteMenu(service, ID_REFRESH, MF_BYCOMMAND);
  if (exports)
    ::DeleteMenu(exports, ID_EXPORT_FABRIVO, MF_BYCOMMAND);
  // The first menu's own items (the Export submenu keeps its entries).
  for (UINT id : {ID_EXPORT_DRAWING, ID_EXPORT_EXCEL}) {
    // A delete by command would search the submenus too and could take the entry of the Export
    // submenu. PositionOf looks at one level only, so the delete by position hits the menu's own
    // item.
    const int at = service ? PositionOf(service, id) : -1;
    if (at >= 0)
      ::DeleteMenu(service, static_cast<UINT>(at), MF_BYPOSITION);
  }
  if (HostFlags() & kDraftingStandard) {
    if (exports)
      ::DeleteMenu(exports, ID_EXPORT_DBF, MF_BYCOMMAND);
    if (edit) {
      ::DeleteMenu(edit, ID_SELECT_FROM_FBV, MF_BYCOMMAND);
      const int material = PositionOf(edit, ID_ADD_MATERIAL);
      if (material >= 0) {
        ::DeleteMenu(edit, static_cast<UINT>(material), MF_BYPOSITION);
        // The separator in front of the deleted item would be left over. Its position is
        // unaffected by that delete: with the item at 6, the separator is still at 5. The test for
        // a position above 0 keeps the index from going below zero.
        if (material > 0 && (::GetMenuState(edit, static_cast<UINT>(material - 1), MF_BYPOSITION) & MF_SEPARATOR))
          ::DeleteMenu(edit, static_cast<UINT>(material - 1), MF_BYPOSITION);
      }
    }
  } else {
    m_toolBar.DeleteButton(ID_EXPORT_FABRIVO);
  }
  // Changing a menu that is attached to a window does not repaint the bar by itself.
  DrawMenuBar();
}

// Replaces the item directly in front of "move up" with a popup of the partitions in the
// specification's order. It can be called again at any time, since the popup it inserted stands in
// that same place and is the one replaced.
void CTabulon::RebuildPartitionMenu() {
  CSpecification* specification = m_grid.GetSpecification();
  if (!specification || !m_hMenu)
    return;
  HMENU edit = ::GetSubMenu(m_hMenu, 1);
  if (!edit)
    return;
  HMENU popup = ::CreatePopupMenu();
  if (!popup)
    return;
  const int count = specification->GetPartitionCount();
  // The command id is ID_PARTITION_FIRST plus the index, so the list stops where the id range
  // ends. Menu position and partition index stay equal, which UpdateCommandStates relies on for
  // the check marks.
  for (int i = 0; i < count && ID_PARTITION_FIRST + static_cast<UINT>(i) <= ID_PARTITION_LAST; ++i) {
    const WCHAR* name = specification->GetPartitionName(specification->GetPartitionId(i));
    ::AppendMenuW(popup, MF_STRING, ID_PARTITION_FIRST + static_cast<UINT>(i), name ? name : u"");
  }
  const int up = PositionOf(edit, ID_CMD_MOVE_UP, 1);
  // The search started at 1, so the item before the hit exists. DeleteMenu also destroys the popup
  // of the old item, and the menu bar owns the new one once it is inserted. If there is no place
  // for it, the new popup belongs to nobody and is destroyed here.
  if (up > 0) {
    ::DeleteMenu(edit, static_cast<UINT>(up - 1), MF_BYPOSITION);
    CString text;
    LoadResString(text, gTabulonModule, static_cast<int>(IDS_CHANGE_PARTITION));
    ::InsertMenuW(edit, static_cast<UINT>(up - 1), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup),
                  text.GetString());
  } else {
    ::DestroyMenu(popup);
  }
  // The new popup has no check mark and no enabled state yet; this sets both for the selected row.
  SendMessage(WM_TABLE_SELCHANGE);
}

// Switches the whole dialog between having a specification and having none. A caller whose grid
// has just taken its mode passes false for rebuildGrid, so that the rows are not built twice.
void CTabulon::EnableForSpecification(bool has, bool rebuildGrid) {
  if (CWnd* warning = GetDlgItem(IDC_NO_SPEC_WARNING))
    warning->ShowWindow(has ? SW_HIDE : SW_SHOW);
  if (m_grid.GetSafeHwnd()) {
    m_grid.EnableWindow(has);
    m_grid.ShowWindow(has ? SW_SHOW : SW_HIDE);
  }
  for (int id : {IDC_UPDATE_MASS, IDC_TOTAL_MASS})
    if (CWnd* control = GetDlgItem(id))
      control->EnableWindow(has);
  // These buttons depend on the selected row, so they all go off first. RebuildPartitionMenu below
  // ends in UpdateCommandStates, which turns on those that fit the row. Without a specification it
  // returns early and they stay off.
  for (UINT id : {ID_CMD_CUT, ID_CMD_COPY, ID_CMD_PASTE, ID_CMD_ADD_RECORD, ID_ADD_MATERIAL, ID_CMD_DELETE_RECORD,
                  ID_CMD_MOVE_DOWN, ID_CMD_MOVE_UP, ID_FIND_IN_DRAWING, ID_SORT, ID_ADD_LEADER, ID_ADD_TO_LEADER})
    EnableButton(m_toolBar, id, false);
  for (UINT id :
       {ID_DO_NUMBERING, ID_EXPORT_DRAWING, ID_EXPORT_EXCEL, ID_EXPORT_FABRIVO, ID_SORT_PICTURE, ID_SPC_SETTINGS_TB})
    EnableButton(m_toolBar, id, has);
  if (m_hMenu) {
    for (UINT i = 0; i < 2; ++i)
      ::EnableMenuItem(m_hMenu, i, MF_BYPOSITION | (has ? MF_ENABLED : MF_GRAYED));
    DrawMenuBar();
  }
  // The rows are rebuilt before the total mass is shown and the menu states are worked out, since
  // the states are read from the selected row.
  if (rebuildGrid)
    m_grid.SetMode(-1);
  m_grid.ShowTotalMass();
  ReadUpdateMass();
  RebuildPartitionMenu();
  if (CWnd* title = GetDlgItem(IDC_EDITOR_TOOLBAR))
    title->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CTabulon::ReadUpdateMass() {
  CSpecification* specification = m_grid.GetSpecification();
  if (!specification)
    return;
  int value = 0;
  // A missing value, or one of another size, counts as 0 and leaves the box unchecked.
  if (specification->GetNamedData(kUpdateMassName, &value, sizeof(value)) != static_cast<int>(sizeof(value)))
    value = 0;
  CheckDlgButton(IDC_UPDATE_MASS, value ? BST_CHECKED : BST_UNCHECKED);
}

void CTabulon::Layout() {
  CWnd* line = GetDlgItem(IDC_EDITOR_TOOLBAR_LINE);
  CWnd* place = GetDlgItem(IDC_GRID_PLACE);
  if (!m_grid.GetSafeHwnd() || !place)
    return;
  CRect area;
  // GetWindowRect gives screen coordinates, while MoveWindow on a child expects those of the
  // parent's client area, so each rectangle here is converted first.
  place->GetWindowRect(&area);
  ScreenToClient(&area);
  if (NativeMode()) {
    if (!line)
      return;
    CRect edge;
    line->GetWindowRect(&edge);
    ScreenToClient(&edge);
    // In the native mode the grid takes its left edge and width from the tool bar line, and its
    // top and height from the placeholder.
    m_grid.MoveWindow(edge.left, area.top, edge.Width(), area.Height(), FALSE);
    return;
  }
  if (!m_tree)
    return;
  if (CWnd* splitter = GetDlgItem(IDC_VERT_SPLITTER)) {
    CRect bar;
    splitter->GetWindowRect(&bar);
    ScreenToClient(&bar);
    const int x = gKyDialogLayout ? gKyDialogLayout->getDialogMetric(KYDL_METRIC_MARGIN, GetSafeHwnd()) : 0;
    // The tree runs from the margin to one pixel short of the splitter. With a margin of 7 and the
    // splitter at 207, the width is 199 and the tree covers pixels 7 to 205. A splitter at or left
    // of the margin would give a negative width, which becomes 0 below.
    const int width = bar.left - x - 1;
    m_tree->MoveWindow(x, bar.top, width > 0 ? width : 0, bar.Height());
  }
  m_grid.MoveWindow(area.left, area.top, area.Width(), area.Height(), FALSE);
}

void CTabulon::Close() {
  // The focus and window changes below send messages, and one of them could ask for a close again.
  // The flag is not reset, so the steps run once per dialog.
  if (m_closing)
    return;
  m_closing = true;
  SetFocus();
  // A minimized or maximized window goes back to its normal state before its placement is stored.
  ShowWindow(SW_RESTORE);
  SaveEditorPlacement(kSettingsSection, kPlacement, this);
  OnOK();
}

// Cancelling does not discard anything: it closes like the other ways out and ends with IDOK, so
// RunEditors still writes the edits back.
void CTabulon::OnCancel() { Close(); }

void CTabulon::OnOK() {
  // An open cell editor has to end while the grid and its specification are still there; after
  // EndDialog its text would have nowhere to go.
  FinishGridEditing(m_grid);
  m_modal.Leave();
  m_beep.Restore();
  EndDialog(IDOK);
}

void CTabulon::ShowHelp() {
  if (gpKyContext)
    gpKyContext->showHelp(kHelpTopic, GetSafeHwnd());
}

BOOL CTabulon::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
    ShowHelp();
    return TRUE;
  }
  // The grid sees its keys before the base class does, because dialog handling would otherwise use
  // keys such as Enter, Escape and Tab for itself.
  if (DispatchGridKey(pMsg))
    return TRUE;
  if (m_toolTip.GetSafeHwnd())
    m_toolTip.RelayEvent(pMsg);
  return CKyrDialog::PreTranslateMessage(pMsg);
}

BOOL CTabulon::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  if (id == static_cast<UINT>(IDC_UPDATE_MASS)) {
    // The base class handles the click first, then the state of the box is read and stored in the
    // specification at once, without waiting for the dialog to close.
    const BOOL handled = CKyrDialog::OnCommand(wParam, lParam);
    if (CSpecification* specification = m_grid.GetSpecification()) {
      const int value = IsDlgButtonChecked(IDC_UPDATE_MASS) == BST_CHECKED ? 1 : 0;
      specification->SetNamedData(kUpdateMassName, &value, sizeof(value));
    }
    return handled;
  }
  // A nonzero answer means the grid has carried out the command. The partition range and the
  // switch below see only what the grid left alone.
  if (m_grid.GetSafeHwnd() && m_grid.SendMessage(WM_COMMAND, wParam, lParam)) {
    // These commands can change the list of partitions, so the popup is built again after the grid
    // has finished.
    if (id == ID_CHANGE_TEMPLATE || id == ID_SPC_SETTINGS || id == ID_SPC_SETTINGS_TB)
      RebuildPartitionMenu();
    return TRUE;
  }
  if (id >= ID_PARTITION_FIRST && id <= ID_PARTITION_LAST) {
    m_grid.OnChangePartition(id);
    return TRUE;
  }
  switch (id) {
  case ID_EDITOR_CLOSE: Close(); return TRUE;
  case ID_SPC_HELP: ShowHelp(); return TRUE;
  default: break;
  }
  return CKyrDialog::OnCommand(wParam, lParam);
}

BOOL CTabulon::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (spc_editor::ToolTipText(reinterpret_cast<NMHDR*>(lParam))) {
    if (pResult)
      *pResult = 0;
    return TRUE;
  }
  return CKyrDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CTabulon::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_TABLE_SELCHANGE: UpdateCommandStates(); return 0;
  case WM_TABLE_AFTEREDIT: OnCellEdited(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
  // A deletion is reported in two steps: this one removes the tree node, and the later "deleted"
  // message removes the owner entity's child.
  case WM_SPC_RECORDDELETING: OnRecordDeleting(static_cast<int>(wParam)); return 0;
  case WM_SPC_RECORDINSERTED: OnRecordInserted(static_cast<int>(wParam)); return 0;
  case WM_SPC_RECORDDELETED: OnRecordDeleted(static_cast<int>(wParam)); return 0;
  case WM_SPC_RECORDMOVED: OnRecordMoved(static_cast<int>(wParam), static_cast<int>(lParam)); return 0;
  // Breaks instead of returning, so the base class gets the message as well.
  case KYDL_LAYOUT_DONE: Layout(); break;
  case WM_CLOSE: Close(); return 0;
  case WM_HELP: ShowHelp(); return 0;
  case WM_LBUTTONDOWN:
    // A click on the bare dialog area gives the focus back to the grid, so the keyboard keeps
    // working on the records.
    if (m_grid.GetSafeHwnd())
      m_grid.SetFocus();
    break;
  default: break;
  }
  return CKyrDialog::WindowProc(message, wParam, lParam);
}

// ---- Command states ----

void CTabulon::UpdateCommandStates() {
  // Works out the state of the commands for the selected row from scratch. Later steps
  // deliberately override earlier ones: first the row's kind, then whether a record can be
  // inserted, then the clipboard, the gateway and rows that take no new record. Moving a block
  // changes the outcome.
  CSpecification* specification = m_grid.GetSpecification();
  HMENU edit = m_hMenu ? ::GetSubMenu(m_hMenu, 1) : nullptr;
  if (!m_hMenu || !edit || !specification)
    return;
  // The partition popup has no id of its own, so it is found as in RebuildPartitionMenu: the item
  // directly in front of "move up".
  const int up = PositionOf(edit, ID_CMD_MOVE_UP, 1);
  const int partitionAt = up > 0 ? up - 1 : -1;
  HMENU partitions = partitionAt >= 0 ? ::GetSubMenu(edit, partitionAt) : nullptr;
  const int row = m_grid.GetSelectedItem();
  const int id = row >= 0 ? m_grid.GetRowRecordId(row) : -1;
  CRecord* record = id >= 0 ? static_cast<CRecord*>(specification->GetRecord(id)) : nullptr;
  bool hasPosition = false;
  bool canFind = false;
  if (record) {
    KYRVariant position;
    hasPosition = specification->GetRecordValue(id, SPC_FIELD_POSITION, position) && position.GetType() == KYRVT_INT &&
                  position.GetInt() >= 0;
    // A row without a position can still be found in the drawing if this other field holds a
    // string.
    KYRVariant linked;
    canFind = hasPosition || (specification->GetRecordValue(id, 29, linked) && linked.GetType() == KYRVT_STRING);
  }
  // Heading toggles.
  const unsigned char attributes = row >= 0 ? m_grid.GetRecordAttributes(row) : 0;
  // A heading is a selected row with no record behind it and at least one of these two attribute
  // bits set.
  const bool heading = row >= 0 && !record && (attributes & (0x01 | 0x08));
  for (UINT item : {ID_NEW_SHEET_YES, ID_NEW_SHEET_NO, ID_MERGE_YES, ID_MERGE_NO})
    EnableItem(m_hMenu, item, heading);
  if (heading) {
    const unsigned int key = m_grid.GetRecordLinkedData(row);
    bool sheet = false;
    bool merge = false;
    // This key names no partition, so the flags are looked up by the heading's text. If there is
    // no name column, the text comes from column 0.
    if (key == 0xFFFFFFFFu) {
      int column = m_grid.FindColumnByKey(SPC_FIELD_NAME);
      if (column < 0)
        column = 0;
      const KyrStringW name(m_grid.GetItemText(row, column).GetString());
      sheet = specification->IsNewSheetName(name);
      merge = specification->IsMergeToPageEndName(name);
    } else if (specification->GetDocumentType() == 4 && static_cast<int>(key) >> 16 > 0 &&
               static_cast<short>(key & 0xFFFF) < 0) {
      // The key carries two numbers: 0x0002FFFF, for instance, gives 2 in the high word and -1 in
      // the low word read as a short. For such a heading the new sheet is shown as set and cannot
      // be switched, while the merge flag is still looked up by key.
      sheet = true;
      EnableItem(m_hMenu, ID_NEW_SHEET_YES, false);
      EnableItem(m_hMenu, ID_NEW_SHEET_NO, false);
      merge = specification->IsMergeToPageEnd(static_cast<int>(key));
    } else {
      sheet = specification->IsNewSheet(static_cast<int>(key));
      merge = specification->IsMergeToPageEnd(static_cast<int>(key));
    }
    CheckItem(m_hMenu, ID_NEW_SHEET_YES, sheet);
    CheckItem(m_hMenu, ID_NEW_SHEET_NO, !sheet);
    CheckItem(m_hMenu, ID_MERGE_YES, merge);
    CheckItem(m_hMenu, ID_MERGE_NO, !merge);
  }
  // Main performance: group type B documents, a record of an integer partition with flags 0.
  bool mainEnabled = false;
  if (record && specification->GetDocumentType() == 2) {
    KYRVariant partition;
    // The record keeps its partition by id or, once edited, by name.
    int partitionId = -1;
    if (specification->GetRecordValue(id, SPC_FIELD_PARTITION, partition)) {
      if (partition.GetType() == KYRVT_INT)
        partitionId = partition.GetInt();
      else if (partition.GetType() == KYRVT_STRING)
        partitionId = specification->FindPartitionByName(partition.ToString());
    }
    mainEnabled = partitionId >= 0 && specification->GetPartitionFlags(partitionId) == 0;
  }
  EnableItem(m_hMenu, ID_MAIN_PERFORMANCE_YES, mainEnabled);
  EnableItem(m_hMenu, ID_MAIN_PERFORMANCE_NO, mainEnabled);
  if (mainEnabled) {
    KYRVariant performance;
    // A record counts as main when the field is missing, is not an integer or is negative; a value
    // of 0 already belongs to a particular performance.
    const bool main = !specification->GetRecordValue(id, SPC_FIELD_PERFORMANCE, performance) ||
                      performance.GetType() != KYRVT_INT || performance.GetInt() < 0;
    CheckItem(m_hMenu, ID_MAIN_PERFORMANCE_YES, main);
    CheckItem(m_hMenu, ID_MAIN_PERFORMANCE_NO, !main);
  }
  // Both start out off, and the branches below turn them on where the row allows it.
  EnableButton(m_toolBar, ID_CMD_ADD_RECORD, false);
  if (partitionAt >= 0)
    ::EnableMenuItem(edit, static_cast<UINT>(partitionAt), MF_BYPOSITION | MF_GRAYED);
  if (row < 0) {
    for (UINT item : {ID_CMD_CUT, ID_CMD_COPY, ID_CMD_PASTE, ID_CMD_ADD_RECORD, ID_ADD_MATERIAL, ID_CMD_DELETE_RECORD,
                      ID_CMD_MOVE_DOWN, ID_CMD_MOVE_UP, ID_FIND_IN_DRAWING, ID_SORT, ID_ADD_LEADER, ID_ADD_TO_LEADER})
      EnableButton(m_toolBar, item, false);
    for (UINT item : {ID_CMD_CUT, ID_CMD_COPY, ID_CMD_PASTE, ID_CMD_ADD_RECORD, ID_ADD_MATERIAL, ID_CMD_DELETE_RECORD,
                      ID_CMD_MOVE_DOWN, ID_CMD_MOVE_UP, ID_SELECT_FROM_FBV, ID_SORT})
      EnableItem(m_hMenu, item, false);
    EnableItem(m_hMenu, ID_EXPORT_FABRIVO, false);
  } else {
    EnableButton(m_toolBar, ID_SORT, true);
    EnableItem(m_hMenu, ID_SORT, true);
    // The same bit as RECATTR_FIXED in the grid: such a row can be neither moved, cut nor deleted.
    const bool fixed = (attributes & 0x02) != 0;
    if (fixed) {
      for (UINT item : {ID_CMD_CUT, ID_CMD_COPY, ID_CMD_DELETE_RECORD, ID_CMD_MOVE_DOWN, ID_CMD_MOVE_UP,
                        ID_FIND_IN_DRAWING, ID_ADD_LEADER, ID_ADD_TO_LEADER})
        EnableButton(m_toolBar, item, false);
      for (UINT item : {ID_CMD_CUT, ID_CMD_COPY, ID_CMD_DELETE_RECORD, ID_CMD_MOVE_DOWN, ID_CMD_MOVE_UP})
        EnableItem(m_hMenu, item, false);
    } else {
      for (UINT item : {ID_CMD_CUT, ID_CMD_COPY, ID_CMD_DELETE_RECORD, ID_CMD_MOVE_DOWN, ID_CMD_MOVE_UP}) {
        EnableButton(m_toolBar, item, true);
        EnableItem(m_hMenu, item, true);
      }
      // A leader can be added only while the record has no position yet, whereas finding it in the
      // drawing needs a position or the string read above.
      EnableButton(m_toolBar, ID_ADD_LEADER, !hasPosition);
      EnableButton(m_toolBar, ID_ADD_TO_LEADER, !hasPosition);
      EnableButton(m_toolBar, ID_FIND_IN_DRAWING, canFind);
      if (partitionAt >= 0)
        ::EnableMenuItem(edit, static_cast<UINT>(partitionAt), MF_BYPOSITION | MF_ENABLED);
      if (partitions) {
        // The low word of the row key is the partition id: 0x00010003 gives 3. The popup lists the
        // partitions by index, so item i is checked when the id of partition i equals it.
        const short partition = static_cast<short>(m_grid.GetRowPartitionKey(row) & 0xFFFF);
        const int count = ::GetMenuItemCount(partitions);
        for (int i = 0; i < count; ++i)
          ::CheckMenuItem(partitions, static_cast<UINT>(i),
                          MF_BYPOSITION | (specification->GetPartitionId(i) == partition ? MF_CHECKED : MF_UNCHECKED));
      }
    }
    if (m_grid.CanInsert()) {
      for (UINT item : {ID_CMD_PASTE, ID_CMD_ADD_RECORD, ID_ADD_MATERIAL})
        EnableButton(m_toolBar, item, true);
      for (UINT item : {ID_CMD_ADD_RECORD, ID_ADD_MATERIAL, ID_CMD_PASTE})
        EnableItem(m_hMenu, item, true);
      if (m_gatewayConnected)
        EnableItem(m_hMenu, ID_SELECT_FROM_FBV, true);
      if (!fixed)
        for (UINT item : {ID_CMD_CUT, ID_CMD_COPY}) {
          EnableButton(m_toolBar, item, true);
          EnableItem(m_hMenu, item, true);
        }
    } else {
      // Overrides the general step above, which turned cut and copy on for a row that is not
      // fixed.
      for (UINT item : {ID_CMD_CUT, ID_CMD_COPY}) {
        EnableButton(m_toolBar, item, false);
        EnableItem(m_hMenu, item, false);
      }
      for (UINT item : {ID_CMD_PASTE, ID_CMD_ADD_RECORD, ID_ADD_MATERIAL, ID_SELECT_FROM_FBV})
        EnableItem(m_hMenu, item, true);
      EnableButton(m_toolBar, ID_CMD_PASTE, true);
      EnableButton(m_toolBar, ID_ADD_MATERIAL, true);
      // The button stays off for a row that has no record and whose linked value ends in a low
      // word of -1.
      EnableButton(m_toolBar, ID_CMD_ADD_RECORD,
                   !(id == -1 && static_cast<short>(m_grid.GetRecordLinkedData(row) & 0xFFFF) == -1));
    }
    // Comes after both insert branches because each of them turns paste on without looking at the
    // clipboard.
    if (m_grid.ClipboardIsEmpty()) {
      EnableButton(m_toolBar, ID_CMD_PASTE, false);
      EnableItem(m_hMenu, ID_CMD_PASTE, false);
    }
    EnableItem(m_hMenu, ID_EXPORT_FABRIVO, m_gatewayConnected != 0);
    EnableItem(m_hMenu, ID_SELECT_FROM_FBV, m_gatewayConnected != 0);
    // The grid makes no record on a plain label or on a heading that names no partition, and
    // pastes nothing on the label: the commands that would are off there, so that none does
    // nothing and no pick made in their dialogs is dropped. A pending cut still pastes onto such a
    // heading, keeping its partition.
    if (m_grid.TakesNoNewRecord(row)) {
      const bool paste = !m_grid.IsPlainLabel(row) && m_grid.CutPending() && !m_grid.ClipboardIsEmpty();
      for (UINT item : {ID_CMD_ADD_RECORD, ID_ADD_MATERIAL})
        EnableButton(m_toolBar, item, false);
      for (UINT item : {ID_CMD_ADD_RECORD, ID_ADD_MATERIAL, ID_SELECT_FROM_FBV})
        EnableItem(m_hMenu, item, false);
      EnableButton(m_toolBar, ID_CMD_PASTE, paste);
      EnableItem(m_hMenu, ID_CMD_PASTE, paste);
    }
  }
  // An empty grid has no selected row, so the code above turned the button off. It is turned on
  // again here, or the first record could not be added from the tool bar.
  if (m_grid.GetItemCount() == 0 && m_grid.CountColumns() > 1)
    EnableButton(m_toolBar, ID_CMD_ADD_RECORD, true);
}

// ---- Record notifications ----

void CTabulon::OnRecordInserted(int id) {
  // In the native mode the dialog has no tree and updates no owner entity, so there is nothing to
  // pass on. The other record notifications leave early for the same reason.
  if (NativeMode())
    return;
  CSpecification* specification = m_grid.GetSpecification();
  if (!specification) {
    ErrorLine(u"Error: specification is null.");
    return;
  }
  if (id < 0) {
    ErrorLine(u"Error: incorrect record id.");
    return;
  }
  if (IKySpecificationObject* entity = spc_editor::OwnerEntity(specification)) {
    entity->CreateChildForRecord(id);
    entity->Release();
  }
  // Only records of the assembly kind appear in the tree; for the rest the entity's child is
  // enough.
  if (spc_editor::IsAssemblyRecord(specification, id)) {
    if (m_tree)
      m_tree->AddRecordNode(GridOwner(), id);
    else
      ErrorLine(u"Error: null spec tree control.");
  }
}

void CTabulon::OnCellEdited(int row, int column) {
  CSpecification* specification = m_grid.GetSpecification();
  if (NativeMode() || !specification)
    return;
  // Done before the row is checked, so the total is refreshed even when the edited row turns out
  // to have no record.
  m_grid.ShowTotalMass();
  const int field = static_cast<int>(m_grid.GetColumnKey(column));
  if (row < 0) {
    ErrorLine(u"Error: incorrect row index.");
    return;
  }
  const int id = m_grid.GetRowRecordId(row);
  if (id < 0) {
    ErrorLine(u"Error: incorrect record id.");
    return;
  }
  if (IKySpecificationObject* entity = spc_editor::OwnerEntity(specification)) {
    entity->OnRecordFieldChanged(id, field, 0);
    entity->Release();
  }
  if (spc_editor::IsAssemblyRecord(specification, id)) {
    if (m_tree)
      m_tree->UpdateRecordNode(GridOwner(), id, field);
    else
      ErrorLine(u"Error: null spec tree control.");
  }
}

void CTabulon::OnRecordDeleting(int id) {
  if (NativeMode() || !m_grid.GetSpecification())
    return;
  if (id < 0) {
    ErrorLine(u"Error: incorrect record id.");
    return;
  }
  if (!m_tree) {
    ErrorLine(u"Error: null spec tree control.");
    return;
  }
  // The record's partition is not checked here, so the call can name a record that has no node in
  // the tree.
  m_tree->RemoveRecordNode(GridOwner(), id);
}

void CTabulon::OnRecordDeleted(int id) {
  CSpecification* specification = m_grid.GetSpecification();
  if (NativeMode() || !specification)
    return;
  if (id < 0) {
    ErrorLine(u"Error: incorrect record id.");
    return;
  }
  if (IKySpecificationObject* entity = spc_editor::OwnerEntity(specification)) {
    entity->RemoveChildOfRecord(id);
    entity->Release();
  }
}

void CTabulon::OnRecordMoved(int id, int previousPartition) {
  CSpecification* specification = m_grid.GetSpecification();
  if (NativeMode() || !specification)
    return;
  if (id < 0) {
    ErrorLine(u"Error: incorrect record id.");
    return;
  }
  KYRVariant partition;
  if (!specification->GetRecordValue(id, SPC_FIELD_PARTITION, partition)) {
    ErrorLine(u"Error: cant get record data.");
    return;
  }
  // After a move the partition is expected by name. An integer id, which UpdateCommandStates also
  // accepts, is reported as an error here and the move is not passed on.
  if (partition.GetType() != KYRVT_STRING) {
    ErrorLine(u"Error: incorrect return value type for partition.");
    return;
  }
  const int now = specification->FindPartitionByName(partition.ToString());
  const kyrWorkID owner = GridOwner();
  // With 2 as the assembly partition: a move from 2 to 5 removes the node and tells the entity;
  // from 5 to 2 it tells the entity and then adds the node; within 2 only the node's order is
  // updated; within 5 nothing happens.
  if (now != previousPartition) {
    if (previousPartition == kAssemblyPartition) {
      if (m_tree)
        m_tree->RemoveRecordNode(owner, id);
      else
        ErrorLine(u"Error: null spec tree control.");
    }
    if (IKySpecificationObject* entity = spc_editor::OwnerEntity(specification)) {
      entity->OnRecordFieldChanged(id, SPC_FIELD_PARTITION, 0);
      entity->Release();
    }
    if (now == kAssemblyPartition) {
      if (m_tree)
        m_tree->AddRecordNode(owner, id);
      else
        ErrorLine(u"Error: null spec tree control.");
    }
  } else if (now == kAssemblyPartition) {
    if (m_tree)
      m_tree->UpdateRecordNode(owner, id, SPC_FIELD_SORT_ORDER);
    else
      ErrorLine(u"Error: null spec tree control.");
  }
}

// ---- The tree ----

void CTabulon::OnSpecificationSelected(const kyrWorkID& id) {
  // Stays null for a null id or an object of another kind, and the grid is then given no
  // specification, which empties the editor.
  CSpecification* chosen = nullptr;
  if (!kyrIsNullWorkID(id) && gpKyObjManager) {
    IKyObject* object = nullptr;
    if (gpKyObjManager->getObject(&object, id) == S_OK && object) {
      void* raw = nullptr;
      if (object->QueryInterface(IID_IKySpecificationObject, &raw) == S_OK && raw) {
        auto* entity = static_cast<IKySpecificationObject*>(raw);
        // GetSpecification hands over a reference. It keeps the specification alive after the
        // entity and the object are released, and is given up at the end, once the grid has been
        // given the specification.
        chosen = entity->GetSpecification();
        entity->UpdateLinks(1);
        entity->Release();
      }
    }
    if (object)
      object->Release();
  }
  const bool native = NativeMode();
  // Must come before SetSpecification, while the grid still shows the specification whose opened
  // partitions are to be stored.
  if (!native)
    m_grid.StoreOpenedPartitions();
  m_grid.SetSpecification(chosen, true);
  if (!native)
    EnableForSpecification(chosen != nullptr);
  if (chosen)
    chosen->release();
}

// ---- EditTabulon ----

namespace {

int RunEditors(CSpecification* specification, SpcSelection* selection, ISpcDlgReactor* reactor) {
  CWnd* parent = gpKyContext ? CWnd::FromHandle(gpKyContext->getMainWindow()) : nullptr;
  if (specification) {
    const int updated = specification->UpdateFromDrawing(1);
    if (selection && selection->nEditFlag)
      specification->RemoveDuplicateObjectLinks(selection->owner);
    // The drawing could not be brought in, so no dialog opens. The value equals IDCANCEL, and
    // nothing is written back.
    if (updated == 0)
      return 2;
  }
  int result = 0;
  bool fullEditor = true;
  if (selection && !selection->owner.IsEmpty()) {
    // Each round shows a new position dialog. When the user asks for standard parts, they are
    // picked between two rounds, after which the dialog opens again with the same selection.
    for (;;) {
      CPositionEditDlg dialog(parent);
      dialog.Grid().SetSpecification(specification, false);
      dialog.Grid().SetSelectionObject(&selection->owner);
      dialog.Grid().SetReactor(reactor);
      dialog.SetSelection(selection);
      result = static_cast<int>(dialog.DoModal());
      // The flag applies to the first round only; a dialog opened again must not find it set.
      selection->nEditFlag = 0;
      const bool again = dialog.m_addStandardParts != 0;
      if (again && selection->bDrafting && reactor)
        reactor->PickStandardParts(specification, selection);
      if (again)
        continue;
      // After the position dialog the full editor opens only on request. Without a selected owner
      // the loop is skipped and it opens directly.
      fullEditor = dialog.m_openFullEditor != 0;
      break;
    }
  }
  if (fullEditor) {
    MarkExportSubstitutionsForReload();
    CTabulon dialog(parent);
    dialog.Grid().SetSpecification(specification, true);
    if (selection) {
      // The grid gets the address of the owner, so the selection must outlive the dialog. It is
      // cleared first, so that a filled owner after the run means something was chosen during it.
      selection->owner.Clear();
      dialog.Grid().SetSelectionObject(&selection->owner);
    }
    dialog.Grid().SetReactor(reactor);
    result = static_cast<int>(dialog.DoModal());
    if (!NativeMode())
      if (IKySpecificationObject* entity = spc_editor::OwnerEntity(dialog.Grid().GetSpecification())) {
        entity->UpdateLinks(0);
        entity->Release();
      }
  }
  if (result == IDOK && specification)
    WriteBack(specification);
  // Covers both paths: the owner the position dialog worked on, or one set while the full editor
  // was open.
  if (selection && !selection->owner.IsEmpty()) {
    IKyObject* object = nullptr;
    if (IKySpcLeader* leader = LeaderOf(selection->owner, &object)) {
      leader->LinkToSpecification(specification, 0);
      NotifyHost(object);
      leader->Release();
    }
    // LeaderOf may return an object without a leader, so this release does not depend on the
    // branch above.
    if (object)
      object->Release();
  }
  return result;
}

} // namespace

// The editor is bound by name from the plug-in's file and called through this type.
static_assert(std::is_same_v<decltype(&EditTabulon), EditTabulonProc>);

// Returns the result of the last dialog, 2 when the update from the drawing gave nothing, or -1
// after an exception.
int EditTabulon(CSpecification* specification, SpcSelection* selection, ISpcDlgReactor* reactor) {
  // Declared outside the try block, so the resources stay in place until the dialogs are
  // destroyed, also when an exception unwinds them.
  const TabulonResourceScope resources;
  int result = -1;
  try {
    result = RunEditors(specification, selection, reactor);
  } catch (...) {
    // The caller reaches this function through a pointer into the plug-in, so no exception may
    // leave it; it becomes an error line and a result of -1.
    ErrorLine(u"Error: the specification editor failed.");
    result = -1;
  }
  // Runs after success and failure alike, so no row keys from this run are left for the next one.
  PartListRowKeys::Clear();
  return result;
}
