// CxTreeListCtrl over the layer's report list view (CxTreeListCtrl.h).
#include <CxTreeListCtrl.h>

#include <algorithm>
#include <string>

// Shows a tree as the flat rows of a report list view and lets cells be edited in place. m_lines
// runs parallel to the rows in depth-first order, so row i is m_lines[i] and a line's subtree is
// the run of deeper lines right after it; inserts and deletes must change both. Callers hold item
// pointers, which FindItem turns into rows. A click goes from OnClick to EditItem, which opens the
// CInPlaceCtrl over the cell; Enter, Escape or lost focus leads to EndEdit, which asks the owner
// through Notify before it stores the text.
struct CxTreeListItem {
  CxTreeListItem* parent = nullptr;
  int depth = 0;
  int image = -1;
  LPARAM data = 0;
  std::map<int, UINT> editors; // per cell, over the column's
  std::map<int, UINT> borders;
};

// ---- The in-place editor ----

BEGIN_MESSAGE_MAP(CInPlaceCtrl, CWnd)
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CInPlaceCtrl::setChoices(const CString* choices, int count, int nSelect) {
  // Does nothing unless a drop list is open, which it already is when EditItem sends
  // XTLN_GETCHOICES. A negative nSelect leaves nothing selected, and EditItem then picks the
  // cell's current text.
  if (m_nKind != XTL_EDIT_DROPLIST || !m_hWnd)
    return;
  SendMessage(CB_RESETCONTENT);
  for (int i = 0; i < count; ++i)
    SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choices[i].GetString()));
  if (nSelect >= 0)
    SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect));
}

void CInPlaceCtrl::setChoices(const CArray<CString>& choices, int nSelect) {
  const int n = static_cast<int>(choices.GetSize());
  // An empty array has no element 0 to take the address of, so the list is emptied with a null
  // pointer and a count of 0.
  if (n == 0) {
    setChoices(nullptr, 0, nSelect);
    return;
  }
  setChoices(&choices[0], n, nSelect);
}

// Claims all keys, or a dialog would take Enter and Escape before OnKeyDown sees them.
UINT CInPlaceCtrl::OnGetDlgCode() { return CWnd::OnGetDlgCode() | DLGC_WANTALLKEYS; }

void CInPlaceCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_RETURN || nChar == VK_ESCAPE) {
    if (m_pList)
      m_pList->EndEdit(nChar == VK_ESCAPE);
    // EndEdit destroys this window, so the key must not go on to the base handler.
    return;
  }
  CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CInPlaceCtrl::OnKillFocus(CWnd* pNewWnd) {
  // The base runs first because EndEdit destroys this window. Losing focus keeps the typed text,
  // where Escape drops it.
  CWnd::OnKillFocus(pNewWnd);
  if (m_pList)
    m_pList->EndEdit(FALSE);
}

// ---- The list ----

BEGIN_MESSAGE_MAP(CxTreeListCtrl, CListCtrl)
ON_NOTIFY_REFLECT_EX(NM_CLICK, OnClick)
ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, OnItemChanged)
ON_WM_GETDLGCODE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CxTreeListCtrl::CxTreeListCtrl() = default;
// Defaulted here because m_lines owns its items through unique_ptr, and deleting them needs the
// full CxTreeListItem defined above.
CxTreeListCtrl::~CxTreeListCtrl() = default;

int CxTreeListCtrl::InsertColumn(int nCol, LPCWSTR lpszCaption, int nFormat, int nWidth, int nSubItem, int, void*) {
  return CListCtrl::InsertColumn(nCol, lpszCaption ? lpszCaption : u"", nFormat, nWidth, nSubItem < 0 ? -1 : nSubItem);
}

// Returns the row just past the line and all its descendants. With depths 0, 1, 2, 0 the subtree
// of row 0 ends at 3, and that of row 2 also at 3.
int CxTreeListCtrl::EndOfSubtree(int index) const {
  const int depth = m_lines[static_cast<size_t>(index)]->depth;
  int end = index + 1;
  while (end < static_cast<int>(m_lines.size()) && m_lines[static_cast<size_t>(end)]->depth > depth)
    ++end;
  return end;
}

// The new line goes after the whole subtree of pInsertAfter, else at the end of pParent's subtree,
// else last of all. Its depth comes from pParent alone, so pInsertAfter must be a sibling of the
// new line for the depth order to hold.
CxTreeListItem* CxTreeListCtrl::InsertItem(CxTreeListItem* pParent, int nImage, LPARAM lParam,
                                           CxTreeListItem* pInsertAfter) {
  int at = static_cast<int>(m_lines.size());
  if (pInsertAfter && FindItem(pInsertAfter) >= 0)
    at = EndOfSubtree(FindItem(pInsertAfter));
  else if (pParent && FindItem(pParent) >= 0)
    at = EndOfSubtree(FindItem(pParent));
  else if (pParent)
    return nullptr; // not a line of this list
  auto line = std::make_unique<CxTreeListItem>();
  line->parent = pParent;
  line->depth = pParent ? pParent->depth + 1 : 0;
  line->image = nImage;
  line->data = lParam;
  CxTreeListItem* made = line.get();
  // The row is made first: if the list refuses it, m_lines is untouched and the new line is freed
  // on return.
  if (CListCtrl::InsertItem(at, u"") < 0)
    return nullptr;
  m_lines.insert(m_lines.begin() + at, std::move(line));
  return made;
}

BOOL CxTreeListCtrl::DeleteItem(CxTreeListItem* pItem) {
  const int index = FindItem(pItem);
  if (index < 0)
    return FALSE;
  // An editor open on a line about to go is cancelled first, since its m_pItem would be left
  // pointing at a freed item.
  if (m_editor && m_editor->m_hWnd) {
    const int editing = FindItem(m_editor->m_pItem);
    if (editing >= index && editing < EndOfSubtree(index))
      EndEdit(TRUE);
  }
  const int end = EndOfSubtree(index);
  // Rows go from the bottom up, so the indexes of those still to be deleted do not shift.
  for (int i = end - 1; i >= index; --i) {
    if (m_pSelected == m_lines[static_cast<size_t>(i)].get())
      m_pSelected = nullptr;
    CListCtrl::DeleteItem(i);
  }
  m_lines.erase(m_lines.begin() + index, m_lines.begin() + end);
  return TRUE;
}

BOOL CxTreeListCtrl::DeleteAllItems() {
  EndEdit(TRUE);
  m_pSelected = nullptr;
  // With m_lines emptied first, GetItem answers null to a notification that arrives while the list
  // deletes its rows.
  m_lines.clear();
  return CListCtrl::DeleteAllItems();
}

BOOL CxTreeListCtrl::SetItemText(CxTreeListItem* pItem, int nCol, LPCWSTR lpszText) {
  const int index = FindItem(pItem);
  if (index < 0)
    return FALSE;
  return CListCtrl::SetItemText(index, nCol, lpszText ? lpszText : u"");
}

CString CxTreeListCtrl::GetItemText(CxTreeListItem* pItem, int nCol) const {
  const int index = FindItem(pItem);
  return index < 0 ? CString() : CListCtrl::GetItemText(index, nCol);
}

BOOL CxTreeListCtrl::SetItemData(CxTreeListItem* pItem, LPARAM lParam) {
  if (FindItem(pItem) < 0)
    return FALSE;
  pItem->data = lParam;
  return TRUE;
}

// A result of 0 can mean an unknown item as well as stored data of 0.
LPARAM CxTreeListCtrl::GetItemData(CxTreeListItem* pItem) const { return FindItem(pItem) < 0 ? 0 : pItem->data; }

CxTreeListItem* CxTreeListCtrl::GetParentItem(CxTreeListItem* pItem) const {
  return FindItem(pItem) < 0 ? nullptr : pItem->parent;
}

CxTreeListItem* CxTreeListCtrl::GetItem(int nIndex) const {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_lines.size()))
    return nullptr;
  return m_lines[static_cast<size_t>(nIndex)].get();
}

// Searches the rows after nStart, from the top when it is -1. It compares addresses and never
// reads through pItem, so the other methods call it before they touch an item. The cost grows with
// the number of lines.
int CxTreeListCtrl::FindItem(CxTreeListItem* pItem, int nStart) const {
  if (!pItem)
    return -1;
  for (int i = std::max(nStart + 1, 0); i < static_cast<int>(m_lines.size()); ++i)
    if (m_lines[static_cast<size_t>(i)].get() == pItem)
      return i;
  return -1;
}

BOOL CxTreeListCtrl::SelectItem(CxTreeListItem* pItem, int, BOOL bEnsureVisible, BOOL bNotify, BOOL bFocus) {
  const int index = FindItem(pItem);
  if (index < 0)
    return FALSE;
  const HWND savedNotify = m_hWndNotify;
  if (!bNotify)
    m_hWndNotify = reinterpret_cast<HWND>(-1); // quiet while the state changes
  // Index -1 addresses every row. Clearing first means that a row already selected becomes newly
  // selected again, which OnItemChanged reports unless Notify is silenced.
  SetItemState(-1, 0, LVIS_SELECTED);
  SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_hWndNotify = savedNotify;
  m_pSelected = pItem;
  if (bEnsureVisible)
    EnsureVisible(index, FALSE);
  if (bFocus)
    SetFocus();
  return TRUE;
}

// Asks the list itself rather than m_pSelected. With no selection GetNextItem gives -1, which
// GetItem turns into null.
CxTreeListItem* CxTreeListCtrl::GetSelectedItem() const { return GetItem(GetNextItem(-1, LVNI_SELECTED)); }

void CxTreeListCtrl::SetItemEditCtrl(CxTreeListItem* pItem, int nCol, UINT nKind) {
  if (!pItem)
    m_columnEditors[nCol] = nKind;
  else if (FindItem(pItem) >= 0)
    pItem->editors[nCol] = nKind;
}

// The cell's own setting wins over the column's, so XTL_EDIT_NONE set on a cell turns off the
// column's editor there. A null item asks for the column's setting.
UINT CxTreeListCtrl::GetItemEditCtrl(CxTreeListItem* pItem, int nCol) const {
  if (pItem && FindItem(pItem) >= 0) {
    auto it = pItem->editors.find(nCol);
    if (it != pItem->editors.end())
      return it->second;
  }
  auto it = m_columnEditors.find(nCol);
  return it == m_columnEditors.end() ? XTL_EDIT_NONE : it->second;
}

void CxTreeListCtrl::SetItemBorder(CxTreeListItem* pItem, int nCol, UINT nBorder) {
  if (!pItem)
    m_columnBorders[nCol] = nBorder;
  else if (FindItem(pItem) >= 0)
    pItem->borders[nCol] = nBorder;
}

// Looks up the cell, then the column, as GetItemEditCtrl does; 0 when neither is set.
UINT CxTreeListCtrl::GetItemBorder(CxTreeListItem* pItem, int nCol) const {
  if (pItem && FindItem(pItem) >= 0) {
    auto it = pItem->borders.find(nCol);
    if (it != pItem->borders.end())
      return it->second;
  }
  auto it = m_columnBorders.find(nCol);
  return it == m_columnBorders.end() ? 0 : it->second;
}

// The CInPlaceCtrl object is kept between edits, so the window handle tells whether an edit is
// open.
CInPlaceCtrl* CxTreeListCtrl::GetInPlaceCtrl() const { return m_editor && m_editor->m_hWnd ? m_editor.get() : nullptr; }

// Sends to m_hWndNotify, or to the parent when that is null; the handle -1 means silence. The send
// is synchronous, so the structure and text need to live only for the call. With nobody to ask it
// returns 0, which OnClick and EndEdit take as leave to go on.
LRESULT CxTreeListCtrl::Notify(UINT code, CxTreeListItem* pItem, int nCol, LPCWSTR text) {
  if (m_hWndNotify == reinterpret_cast<HWND>(-1))
    return 0;
  HWND to = m_hWndNotify ? m_hWndNotify : ::GetParent(m_hWnd);
  if (!to)
    return 0;
  NMXTREELIST n{{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), code}, pItem, FindItem(pItem), nCol, text};
  return ::SendMessageW(to, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

BOOL CxTreeListCtrl::EditItem(CxTreeListItem* pItem, int nCol) {
  const int index = FindItem(pItem);
  const UINT kind = GetItemEditCtrl(pItem, nCol);
  if (index < 0 || (kind != XTL_EDIT_TEXT && kind != XTL_EDIT_DROPLIST))
    return FALSE;
  EndEdit(FALSE);
  CRect cell;
  if (!GetSubItemRect(index, nCol, LVIR_LABEL, cell))
    return FALSE;
  if (!m_editor)
    m_editor = std::make_unique<CInPlaceCtrl>();
  // Set before the window exists, because its handlers use m_pList and setChoices checks m_nKind.
  m_editor->m_pList = this;
  m_editor->m_pItem = pItem;
  m_editor->m_nCol = nCol;
  m_editor->m_nKind = kind;
  const CString text = CListCtrl::GetItemText(index, nCol);
  BOOL made;
  if (kind == XTL_EDIT_TEXT) {
    made = m_editor->CreateEx(0, u"EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, cell, this, 1);
  } else {
    CRect drop = cell;
    // A combo box's height includes its dropped list, so a cell 20 high gives a window 140 high.
    drop.bottom += 120; // room for the list
    made = m_editor->CreateEx(0, u"COMBOBOX", nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, drop,
                              this, 1);
  }
  if (!made)
    return FALSE;
  if (kind == XTL_EDIT_DROPLIST) {
    Notify(XTLN_GETCHOICES, pItem, nCol, nullptr);
    // The owner's handler may have closed the editor, hence the handle test. If it selected
    // nothing, the cell's text is looked up among the choices.
    if (m_editor->m_hWnd && m_editor->SendMessage(CB_GETCURSEL) < 0)
      m_editor->SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.GetString()));
  }
  if (m_editor->m_hWnd) {
    m_editor->SetFocus();
    if (kind == XTL_EDIT_TEXT)
      m_editor->SendMessage(EM_SETSEL, 0, -1);
  }
  return TRUE;
}

void CxTreeListCtrl::EndEdit(BOOL bCancel) {
  // Destroying a focused editor makes its OnKillFocus call back here; m_bEnding stops that second
  // pass.
  if (m_bEnding || !m_editor || !m_editor->m_hWnd)
    return;
  m_bEnding = true;
  CString text;
  m_editor->GetWindowText(text);
  CxTreeListItem* item = m_editor->m_pItem;
  const int column = m_editor->m_nCol;
  // The editor goes first, so the owner's answer sees the list as it will stay.
  HWND editor = m_editor->m_hWnd;
  const bool hadFocus = ::GetFocus() == editor;
  ::DestroyWindow(editor);
  if (hadFocus && m_hWnd)
    ::SetFocus(m_hWnd);
  if (!bCancel && m_hWnd && FindItem(item) >= 0) {
    const CString old = GetItemText(item, column);
    // A non-zero answer refuses the text. The item is looked up again because the owner may have
    // deleted it while answering.
    if (old != text && Notify(XTLN_ENDEDIT, item, column, text) == 0 && FindItem(item) >= 0)
      SetItemText(item, column, text);
  }
  m_bEnding = false;
}

BOOL CxTreeListCtrl::OnClick(NMHDR* pNMHDR, LRESULT*) {
  auto* click = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
  CxTreeListItem* item = GetItem(click->iItem);
  if (!item)
    return FALSE;
  const UINT kind = GetItemEditCtrl(item, click->iSubItem);
  if (kind == XTL_EDIT_NONE)
    return FALSE; // the parent hears of the click
  // A non-zero answer means the owner dealt with the click. For kinds other than text and drop
  // list, EditItem declines and this notification is the whole effect.
  if (Notify(XTLN_CELLCLICK, item, click->iSubItem, nullptr) == 0)
    EditItem(item, click->iSubItem);
  return FALSE;
}

BOOL CxTreeListCtrl::OnItemChanged(NMHDR* pNMHDR, LRESULT*) {
  auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  // Counts only the step from unselected to selected: old 0 to new 3 does, old 2 to new 3 is just
  // a gain of focus.
  const bool nowSelected = (change->uNewState & LVIS_SELECTED) && !(change->uOldState & LVIS_SELECTED);
  if (nowSelected && change->iItem >= 0) {
    m_pSelected = GetItem(change->iItem);
    Notify(XTLN_SELCHANGED, m_pSelected, 0, nullptr);
  }
  return FALSE;
}

UINT CxTreeListCtrl::OnGetDlgCode() {
  const UINT code = CListCtrl::OnGetDlgCode();
  // With m_bDialogKeys set, keys such as Enter and Escape are left to the dialog.
  return m_bDialogKeys ? code & ~DLGC_WANTALLKEYS : code | DLGC_WANTALLKEYS;
}

void CxTreeListCtrl::OnDestroy() {
  m_bEnding = true; // the editor goes with the list, without a word
  CListCtrl::OnDestroy();
  m_bEnding = false;
  // Frees the items, so pointers that callers still hold end with the window.
  m_lines.clear();
  m_pSelected = nullptr;
}
