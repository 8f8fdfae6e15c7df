// The grid's list editor (see IPComboEdit.h).
#include "Editor/IPComboEdit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A null text becomes an empty string, so no entry is ever null; the copy must be freed with
// delete[].
WCHAR* CopyText(const WCHAR* text) {
  const size_t n = text ? std::char_traits<char16_t>::length(text) : 0;
  auto* copy = new WCHAR[n + 1];
  if (n)
    std::memcpy(copy, text, n * sizeof(WCHAR));
  copy[n] = u'\0';
  return copy;
}

} // namespace

BEGIN_MESSAGE_MAP(CIPComboEdit, CComboBox)
ON_WM_CHAR()
ON_WM_KILLFOCUS()
ON_WM_DESTROY()
ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
ON_CONTROL_REFLECT(CBN_EDITUPDATE, OnEditUpdate)
ON_CONTROL_REFLECT(CBN_KILLFOCUS, OnKillFocusNotify)
ON_MESSAGE(WM_TABLE_ENDEDIT, OnEmbeddedEnd)
END_MESSAGE_MAP()

CIPComboEdit::CIPComboEdit() { m_embedded.SetHashMode(1); }

CIPComboEdit::~CIPComboEdit() {
  // A window still open goes without a report: its grid is gone before its editors.
  m_bOpen = 0;
  // With m_bOpen at 0, the EndEdit that OnDestroy calls returns at once and nothing is sent.
  m_bDying = 1;
  m_embedded.Abandon();
  if (m_hWnd)
    DestroyWindow();
  FreeEntries();
}

int CIPComboEdit::OpensWindow() { return 1; }

void CIPComboEdit::FreeEntries() {
  for (int i = 0; i < m_nEntries; ++i)
    delete[] m_ppEntries[i];
  delete[] m_ppEntries;
  m_ppEntries = nullptr;
  m_nEntries = 0;
}

// The old entries are freed before the new ones are read, so items must not point into this
// editor's own list. Null items or a count of 0 leave the list empty.
void CIPComboEdit::SetItems(const WCHAR* const* items, int count) {
  FreeEntries();
  if (!items || count <= 0)
    return;
  m_ppEntries = new WCHAR*[static_cast<size_t>(count)];
  for (int i = 0; i < count; ++i)
    m_ppEntries[i] = CopyText(items[i]);
  m_nEntries = count;
}

void CIPComboEdit::SetItemsFromArray(const KyrArray<KyrStringW>& items) {
  FreeEntries();
  const int count = items.GetSize();
  if (count <= 0)
    return;
  m_ppEntries = new WCHAR*[static_cast<size_t>(count)];
  for (int i = 0; i < count; ++i)
    m_ppEntries[i] = CopyText(static_cast<const WCHAR*>(items[i]));
  m_nEntries = count;
}

void CIPComboEdit::SetEditable(int editable) {
  m_bEditable = editable;
  // The two ways of typing exclude each other: an editable box has its own edit field, a fixed
  // list gets the embedded editor on entry 0.
  m_bFirstEntryEdit = editable ? 0 : 1;
}

int CIPComboEdit::Create(CWnd* grid, RECT* cell, const WCHAR* text, int itemData, int key) {
  // The window of the last opening may still wait for its posted close: it goes now, after its
  // one report (already sent unless it is still open), and its close goes with it.
  if (m_hWnd) {
    if (m_bOpen)
      EndEdit();
    m_bDying = 1;
    m_embedded.Abandon();
    DestroyWindow();
  }
  // The flags are reset only after DestroyWindow, since OnDestroy sets m_bDying; left at 1, it
  // would keep EndEdit from posting the close.
  m_bOpen = 0;
  m_bDying = 0;
  m_bLeaving = 0;
  m_bEmbeddedOpen = 0;
  m_bEraseKey = 0;
  m_nEndCode = EDITEND_OK;
  m_nItemData = itemData;
  if (!grid || !grid->m_hWnd || !cell)
    return 0;
  m_hWndGrid = grid->m_hWnd;
  CRect rect(*cell);
  // A cell 20 high gives items of 18; with 3 added above and 180 below, the window is 203 high.
  const int itemHeight = rect.Height() - 2;
  rect.right += 2;
  rect.top -= 3;
  rect.bottom += 10 * itemHeight; // the opened list
  const DWORD style = m_bEditable
                          ? WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_SORT
                          : WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_HASSTRINGS;
  if (!CreateEx(0, u"COMBOBOX", nullptr, style, rect, grid, 0))
    return 0;
  SetExtendedUI(TRUE);
  SetItemHeight(0, static_cast<UINT>(std::max(itemHeight, 0)));
  SetFont(grid->GetFontHandle());
  m_bOpen = 1;
  SetFocus();
  for (int i = 0; i < m_nEntries; ++i) {
    const int index = AddString(m_ppEntries[i]);
    if (index < 0)
      continue;
    // Sorting can move an entry, so its item data keeps its place in m_ppEntries.
    SetItemData(index, static_cast<DWORD_PTR>(i));
    if (text && std::u16string_view(m_ppEntries[i]) == std::u16string_view(text))
      SetCurSel(index);
  }
  // No entry equals the cell's text. A fixed list falls back to its first entry; an editable box
  // takes the text in as a new first entry, so that opening the cell doesn't lose it.
  if (GetCurSel() < 0) {
    if (!m_bEditable) {
      SetCurSel(0);
    } else if (text && *text) {
      InsertString(0, text);
      SetCurSel(0);
    }
  }
  if (m_bFirstEntryEdit && GetCurSel() == 0)
    OpenEmbeddedEditor();
  // The key that began the editing is played again, so that the window now holding the focus
  // receives it.
  if (key != 0 && m_hWnd)
    ::keybd_event(static_cast<BYTE>(key), static_cast<BYTE>(::MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)),
                  KEYEVENTF_EXTENDEDKEY, 0);
  m_nEndCode = EDITEND_OK;
  return 1;
}

void CIPComboEdit::OpenEmbeddedEditor() {
  // Set before the embedded editor exists: if it takes the focus, the focus handlers must already
  // see the flag, or they would end the whole edit.
  m_bEmbeddedOpen = 1;
  CRect rect;
  GetClientRect(&rect);
  rect.left += 1;
  rect.top += 1;
  rect.right -= 20;
  rect.bottom -= 3;
  CString text;
  GetWindowText(text);
  m_embedded.Create(this, &rect, text, 0, 0);
  if (m_embedded.m_hWnd)
    m_embedded.ModifyStyle(WS_BORDER, 0);
  else
    m_bEmbeddedOpen = 0;
}

BOOL CIPComboEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && m_bOpen) {
    // Remembered for OnEditUpdate, which must not complete a text that the user is shortening.
    m_bEraseKey = pMsg->wParam == VK_DELETE || pMsg->wParam == VK_BACK;
    if (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_TAB) {
      const int code = pMsg->wParam == VK_RETURN     ? EDITEND_OK
                       : pMsg->wParam == VK_ESCAPE   ? EDITEND_CANCEL
                       : ::GetKeyState(VK_SHIFT) < 0 ? EDITEND_PREV
                                                     : EDITEND_NEXT;
      m_nEndCode = code;
      // Set before the dispatch, because Enter can close an open list, and OnCloseUp would then
      // open the embedded editor on entry 0.
      m_bLeaving = 1;
      ::DispatchMessageW(pMsg);
      Leave(code);
      return TRUE;
    }
  }
  return CComboBox::PreTranslateMessage(pMsg);
}

// Sends no report itself: it stores the end code and moves the focus to the grid, and the focus
// loss then runs EndEdit with that code.
void CIPComboEdit::Leave(int code) {
  if (!m_bOpen)
    return;
  m_nEndCode = code;
  m_bLeaving = 1;
  if (m_hWndGrid && ::IsWindow(m_hWndGrid))
    ::SetFocus(m_hWndGrid);
}

void CIPComboEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Catches these keys when they arrive as characters without passing PreTranslateMessage;
  // Shift+Tab, for example, ends with EDITEND_PREV.
  if (nChar == VK_RETURN || nChar == VK_ESCAPE || nChar == VK_TAB) {
    Leave(nChar == VK_RETURN            ? EDITEND_OK
          : nChar == VK_ESCAPE          ? EDITEND_CANCEL
          : ::GetKeyState(VK_SHIFT) < 0 ? EDITEND_PREV
                                        : EDITEND_NEXT);
    return;
  }
  CComboBox::OnChar(nChar, nRepCnt, nFlags);
}

void CIPComboEdit::OnKillFocus(CWnd* pNewWnd) {
  CComboBox::OnKillFocus(pNewWnd); // closes an open list and tells the grid (reflected here)
  // A fixed list holds the focus itself, so its edit ends here. In an editable box the focus sits
  // in the inner edit field, and OnKillFocusNotify ends the edit instead.
  if (!m_bEditable && !m_bEmbeddedOpen)
    EndEdit();
}

void CIPComboEdit::OnKillFocusNotify() {
  if (m_bEditable && !m_bEmbeddedOpen)
    EndEdit();
}

void CIPComboEdit::OnCloseUp() {
  // Only the user's own closing of the list on entry 0 opens the embedded editor, not the list
  // closing because the focus went or the user is leaving.
  if (!m_bOpen || m_bLeaving || m_bEmbeddedOpen || !m_bFirstEntryEdit || ::GetFocus() != m_hWnd)
    return;
  if (GetCurSel() == 0)
    OpenEmbeddedEditor();
}

void CIPComboEdit::OnEditUpdate() {
  if (!m_bEditable || m_bEraseKey || !m_bOpen)
    return;
  CString typed;
  GetWindowText(typed);
  if (typed.IsEmpty())
    return;
  DWORD start = 0, end = 0;
  SendMessage(CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // From the second entry on, the first entry last.
  const int found = FindString(0, typed);
  if (found < 0)
    return;
  SetCurSel(found);
  // Selects the completed part: after typing "Be" with an entry "Beta", the box shows "Beta" with
  // "ta" selected, and the next character replaces it.
  SetEditSel(static_cast<int>(std::max(start, end)), -1);
}

LRESULT CIPComboEdit::OnEmbeddedEnd(WPARAM, LPARAM lParam) {
  // The embedded editor's end code does not matter: its text becomes entry 0.
  const auto* text = reinterpret_cast<const WCHAR*>(lParam);
  if (GetCount() > 0) {
    // Replacing the entry makes a new item, so its item data is carried over by hand.
    const DWORD_PTR data = GetItemData(0);
    DeleteString(0);
    InsertString(0, text ? text : u"");
    SetItemData(0, data);
  } else {
    InsertString(0, text ? text : u"");
  }
  SetCurSel(0);
  // A window on its way out must not take the focus again; the text in entry 0 is all that is
  // still needed.
  if (m_bDying) {
    m_bEmbeddedOpen = 0;
    return 1;
  }
  // The order matters. The box takes the focus while the flag still holds, then the flag falls,
  // and handing the focus back to the noted window is a real focus loss that ends the edit. If the
  // focus was on the box itself, editing goes on.
  const HWND noted = ::GetFocus();
  SetFocus();
  m_bEmbeddedOpen = 0;
  if (noted && noted != m_hWnd && ::IsWindow(noted))
    ::SetFocus(noted);
  return 1;
}

void CIPComboEdit::OnDestroy() {
  // Gone without a focus loss (its dialog closed): the embedded editor hands in its text, then
  // the edit ends once, as a focus loss.
  m_bDying = 1;
  // Must come before EndEdit, which reads the window text that the embedded editor's report has
  // just changed.
  if (m_bEmbeddedOpen && m_embedded.m_hWnd)
    m_embedded.DestroyWindow();
  m_bEmbeddedOpen = 0;
  EndEdit();
  CComboBox::OnDestroy();
}

void CIPComboEdit::EndEdit() {
  if (!m_bOpen || !m_hWnd)
    return;
  // Cleared first, so that focus loss, destruction and a new opening, which can all arrive here,
  // give one report per opening.
  m_bOpen = 0;
  CString text;
  GetWindowText(text);
  // The close is posted because this can run inside the window's own focus handler; a dying window
  // needs none.
  if (!m_bDying)
    PostMessage(WM_CLOSE);
  // The text is sent for every end code, cancel included, and its pointer is valid only during the
  // call, so the grid must copy what it keeps.
  if (m_hWndGrid && ::IsWindow(m_hWndGrid))
    ::SendMessageW(m_hWndGrid, WM_TABLE_ENDEDIT, static_cast<WPARAM>(m_nEndCode),
                   reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text)));
}
