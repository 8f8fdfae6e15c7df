// The grid's text editor (see IPTextEdit.h).
#include "Editor/IPTextEdit.h"

#include <algorithm>
#include <cstring>

namespace {

// The clipboard's text as a single-line edit pastes it: up to the first line break. CF_TEXT is
// read in the ANSI code page when no Unicode text is offered.
bool ReadClipboardText(HWND owner, std::u16string& text) {
  if (!::OpenClipboard(owner))
    return false;
  bool found = false;
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const WCHAR*>(::GlobalLock(data))) {
      const size_t limit = ::GlobalSize(data) / sizeof(WCHAR);
      text.assign(chars, std::find(chars, chars + limit, u'\0'));
      found = true;
      ::GlobalUnlock(data);
    }
  } else if (HANDLE bytes = ::GetClipboardData(CF_TEXT)) {
    if (const auto* chars = static_cast<const char*>(::GlobalLock(bytes))) {
      const size_t limit = ::GlobalSize(bytes);
      const int n = static_cast<int>(std::find(chars, chars + limit, '\0') - chars);
      const int wide = n > 0 ? ::MultiByteToWideChar(CP_ACP, 0, chars, n, nullptr, 0) : 0;
      text.assign(static_cast<size_t>(std::max(wide, 0)), u'\0');
      if (wide > 0)
        ::MultiByteToWideChar(CP_ACP, 0, chars, n, text.data(), wide);
      found = true;
      ::GlobalUnlock(bytes);
    }
  }
  ::CloseClipboard();
  text = text.substr(0, text.find_first_of(u"\r\n"));
  return found;
}

} // namespace

BEGIN_MESSAGE_MAP(CIPTextEdit, CEdit)
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_KILLFOCUS()
ON_WM_DESTROY()
ON_MESSAGE(WM_PASTE, OnPaste)
ON_MESSAGE(WM_CUT, OnCut)
ON_MESSAGE(WM_CLEAR, OnClear)
ON_MESSAGE(EM_REPLACESEL, OnReplaceSel)
END_MESSAGE_MAP()

CIPTextEdit::CIPTextEdit() = default;

CIPTextEdit::~CIPTextEdit() {
  // A window still open goes without a report: its grid is gone before its editors.
  Abandon();
}

int CIPTextEdit::OpensWindow() { return 1; }

void CIPTextEdit::SetFixedParts(int leading, int trailing) {
  m_nFixedLeading = leading;
  m_nFixedTrailing = trailing;
}

void CIPTextEdit::GetFixedParts(int* leading, int* trailing) {
  if (leading)
    *leading = m_nFixedLeading;
  if (trailing)
    *trailing = m_nFixedTrailing;
}

void CIPTextEdit::SetCharRange(WCHAR lowest, WCHAR highest) {
  m_chLowest = lowest;
  m_chHighest = highest;
}

void CIPTextEdit::SetHashMode(int on) { m_bHashMode = on; }

int CIPTextEdit::Create(CWnd* grid, RECT* cell, const WCHAR* text, int itemData, int key) {
  // A window of an earlier opening that is still there ends first, with its own one report.
  if (m_hWnd) {
    if (m_bOpen)
      EndEdit();
    else
      DestroyWindow();
  }
  m_nItemData = itemData;
  m_nEndFlag = EDITEND_OK;
  if (!grid || !grid->m_hWnd || !cell)
    return 0;
  m_hWndGrid = grid->m_hWnd;
  CRect rect(*cell);
  rect.right += 2;
  rect.bottom += 1;
  if (!CreateEx(WS_EX_CLIENTEDGE, u"EDIT", u"", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_NOHIDESEL, rect,
                grid, 0))
    return 0;
  SetFont(grid->GetFontHandle());
  SetMargins(6, 0);
  SetWindowText(text ? text : u"");
  SetSel(m_nFixedLeading, GetWindowTextLength() - m_nFixedTrailing);
  m_bOpen = 1;
  SetFocus();
  // The key that opened the editor acts in it.
  if (key != 0 && m_hWnd && ::GetFocus() == m_hWnd)
    ::keybd_event(static_cast<BYTE>(key), static_cast<BYTE>(::MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC)),
                  KEYEVENTF_EXTENDEDKEY, 0);
  m_nEndFlag = EDITEND_OK;
  return 1;
}

BOOL CIPTextEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd &&
      (pMsg->wParam == VK_TAB || pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    ::TranslateMessage(pMsg);
    ::DispatchMessageW(pMsg);
    return TRUE;
  }
  return CEdit::PreTranslateMessage(pMsg);
}

std::u16string CIPTextEdit::Text() const {
  const int n = GetWindowTextLength();
  std::u16string text(static_cast<size_t>(std::max(n, 0)) + 1, u'\0');
  const int got = GetWindowText(text.data(), n + 1);
  text.resize(static_cast<size_t>(std::clamp(got, 0, n)));
  return text;
}

void CIPTextEdit::Selection(int& start, int& end) const {
  DWORD a = 0, b = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  start = static_cast<int>(std::min(a, b));
  end = static_cast<int>(std::max(a, b));
}

bool CIPTextEdit::CanChange(std::u16string_view text, int start, int end, std::u16string_view insert) const {
  const int length = static_cast<int>(text.size());
  if (start < 0 || start > end || end > length)
    return false;
  if (start < m_nFixedLeading || end > length - m_nFixedTrailing)
    return false;
  for (char16_t c : insert)
    if (c < m_chLowest || c > m_chHighest)
      return false;
  if (!m_bHashMode)
    return true;
  const std::u16string_view removed = text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  if (insert.find(u'#') != std::u16string_view::npos || removed.find(u'#') != std::u16string_view::npos)
    return false;
  // The whole text counts: a field may lie anywhere in a long text.
  const auto before = std::count(text.begin(), text.begin() + start, u'#');
  if (before % 2 == 1)
    return true; // inside an open '#' field
  if (before > 0)
    return false; // between two fields
  // Before the first '#': editable only in a text without any.
  return text.find(u'#', static_cast<size_t>(start)) == std::u16string_view::npos;
}

int CIPTextEdit::CanEditSelection() {
  int start = 0, end = 0;
  Selection(start, end);
  return CanChange(Text(), start, end, {}) ? 1 : 0;
}

bool CIPTextEdit::SelectionChangeAllowed(std::u16string_view insert) {
  int start = 0, end = 0;
  Selection(start, end);
  return CanChange(Text(), start, end, insert);
}

void CIPTextEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  switch (nChar) {
  case VK_RETURN:
  case VK_ESCAPE:
  case VK_TAB:
    // The grid takes the focus, and the focus loss ends the edit with this code.
    m_nEndFlag = nChar == VK_RETURN            ? EDITEND_OK
                 : nChar == VK_ESCAPE          ? EDITEND_CANCEL
                 : ::GetKeyState(VK_SHIFT) < 0 ? EDITEND_PREV
                                               : EDITEND_NEXT;
    if (m_hWndGrid && ::IsWindow(m_hWndGrid))
      ::SetFocus(m_hWndGrid);
    return;
  case VK_BACK: {
    // What Backspace removes: the selection, or the character before the caret.
    int start = 0, end = 0;
    Selection(start, end);
    if (start == end && start > 0)
      --start;
    if (start != end && !CanChange(Text(), start, end, {}))
      return;
    break;
  }
  default:
    if (nChar >= 0x20 && !SelectionChangeAllowed(std::u16string(1, static_cast<char16_t>(nChar))))
      return;
    break;
  }
  CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CIPTextEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == VK_DELETE && ::GetKeyState(VK_SHIFT) >= 0) {
    // What Delete removes: the selection, or the character at the caret.
    const std::u16string text = Text();
    int start = 0, end = 0;
    Selection(start, end);
    if (start == end && end < static_cast<int>(text.size()))
      ++end;
    if (start != end && !CanChange(text, start, end, {}))
      return;
  }
  // Shift+Delete, Shift+Insert and the others reach WM_CUT and WM_PASTE, which test themselves.
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

LRESULT CIPTextEdit::OnPaste(WPARAM, LPARAM) {
  std::u16string text;
  if (!ReadClipboardText(m_hWnd, text))
    return 0;
  if (!SelectionChangeAllowed(text))
    return 0; // the whole paste is refused
  return Default();
}

LRESULT CIPTextEdit::OnCut(WPARAM, LPARAM) {
  int start = 0, end = 0;
  Selection(start, end);
  if (start != end && !CanChange(Text(), start, end, {})) {
    return 0;
  }
  return Default();
}

LRESULT CIPTextEdit::OnClear(WPARAM wParam, LPARAM lParam) { return OnCut(wParam, lParam); }

LRESULT CIPTextEdit::OnReplaceSel(WPARAM, LPARAM lParam) {
  const auto* text = reinterpret_cast<const WCHAR*>(lParam);
  if (!SelectionChangeAllowed(text ? std::u16string_view(text) : std::u16string_view()))
    return 0;
  return Default();
}

void CIPTextEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  EndEdit();
}

void CIPTextEdit::OnDestroy() {
  // Gone without a focus loss (its dialog closed): the edit still ends once, as a focus loss.
  EndEdit();
  CEdit::OnDestroy();
}

void CIPTextEdit::EndEdit() {
  if (!m_bOpen || !m_hWnd)
    return;
  m_bOpen = 0;
  const std::u16string text = Text();
  auto* buffer = new WCHAR[text.size() + 1];
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = u'\0';
  delete[] m_pText;
  m_pText = buffer;
  const HWND grid = m_hWndGrid;
  // Closing a window that is already going does nothing.
  SendMessage(WM_CLOSE);
  if (grid && ::IsWindow(grid))
    ::SendMessageW(grid, WM_TABLE_ENDEDIT, static_cast<WPARAM>(m_nEndFlag), reinterpret_cast<LPARAM>(m_pText));
}

void CIPTextEdit::Abandon() {
  m_bOpen = 0;
  if (m_hWnd)
    DestroyWindow();
}
