// Device contexts, GDI objects, menus and the standard controls of the MFC stand-in.
#include "afxstate.h"

#include <string>

using kymfc::detail::State;

// ---- GDI objects ----

CGdiObject::~CGdiObject() { DeleteObject(); }

// Refuses a null handle, so a failed create call shows as FALSE, and refuses a second one, so the
// handle already held is not lost.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (!hObject || m_hObject)
    return FALSE;
  m_hObject = hObject;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject)
    return FALSE;
  // Detached first, so the object is empty whatever the call returns and the destructor does not
  // delete the handle twice.
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

BOOL CBitmap::LoadBitmap(LPCWSTR lpszResourceName) {
  // Tested before loading: Attach would refuse the new bitmap, and no object would be left to
  // delete it.
  if (m_hObject)
    return FALSE;
  return Attach(::LoadBitmapW(AfxFindResourceHandle(lpszResourceName, RT_BITMAP), lpszResourceName));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return Attach(::CreateCompatibleBitmap(pDC ? pDC->m_hDC : nullptr, nWidth, nHeight));
}

CSize CBitmap::GetBitmapDimension() const {
  BITMAP bm{};
  if (!GetObject(sizeof bm, &bm))
    return CSize();
  return CSize(bm.bmWidth, bm.bmHeight);
}

// ---- Device contexts ----

CDC::~CDC() {
  // Set by CreateCompatibleDC; a DC taken by Attach or FromHandle belongs to someone else and is
  // not deleted.
  if (m_bOwned)
    DeleteDC();
}

// One temporary object per handle, kept in the shared state: asking twice gives the same pointer.
// It does not own the DC, and callers must not delete it or keep it past the clearing of the map.
CDC* CDC::FromHandle(HDC hDC) {
  if (!hDC)
    return nullptr;
  auto& temp = State().tempDC;
  auto it = temp.find(hDC);
  if (it != temp.end())
    return it->second.get();
  auto dc = std::make_unique<CDC>();
  dc->m_hDC = hDC;
  return temp.emplace(hDC, std::move(dc)).first->second.get();
}

BOOL CDC::Attach(HDC hDC) {
  if (!hDC || m_hDC)
    return FALSE;
  m_hDC = hDC;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = nullptr;
  // Ownership leaves with the handle, so the caller of Detach now has to delete or release the DC.
  m_bOwned = false;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  if (m_hDC)
    return FALSE;
  m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
  m_bOwned = m_hDC != nullptr;
  return m_hDC != nullptr;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC)
    return FALSE;
  // Read before Detach, which clears the flag.
  const bool owned = m_bOwned;
  HDC h = Detach();
  return owned ? ::DeleteDC(h) : TRUE;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

namespace {
// The object a selection gave back, as a temporary object of the caller's type that never
// deletes it (MFC answers its temporary map's object, freed by AfxUnlockTempMaps).
template <class T> T* Previous(HGDIOBJ h) {
  if (!h)
    return nullptr;
  // One handle can have several temporaries, one for each type asked for: a pen may be wanted as
  // CPen and, through SelectStockObject, as CGdiObject.
  auto& objects = State().tempGdi.objects[h];
  for (auto& o : objects) {
    CGdiObject& object = *o;
    if (typeid(object) == typeid(T))
      return static_cast<T*>(o.get());
  }
  auto made = std::make_unique<T>();
  // T's destructor deletes the handle it holds, so this one must be taken out before the object is
  // destroyed.
  made->m_hObject = h;
  T* out = made.get();
  objects.push_back(std::move(made));
  return out;
}
} // namespace

// The result stands for the pen that was selected before; select it back before deleting the new
// one.
CPen* CDC::SelectObject(CPen* pPen) { return Previous<CPen>(::SelectObject(m_hDC, pPen ? pPen->m_hObject : nullptr)); }
CBrush* CDC::SelectObject(CBrush* pBrush) {
  return Previous<CBrush>(::SelectObject(m_hDC, pBrush ? pBrush->m_hObject : nullptr));
}
CFont* CDC::SelectObject(CFont* pFont) {
  return Previous<CFont>(::SelectObject(m_hDC, pFont ? pFont->m_hObject : nullptr));
}
CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
  return Previous<CBitmap>(::SelectObject(m_hDC, pBitmap ? pBitmap->m_hObject : nullptr));
}
CGdiObject* CDC::SelectStockObject(int nIndex) {
  return Previous<CGdiObject>(::SelectObject(m_hDC, ::GetStockObject(nIndex)));
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  HBRUSH brush = ::CreateSolidBrush(clr);
  ::FillRect(m_hDC, lpRect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
  // RECT holds edges, not sizes: x 10 and cx 5 give a right edge of 15, which FillRect leaves
  // unpainted.
  const RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, clr);
}

CPoint CDC::MoveTo(int x, int y) {
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old);
}

CSize CDC::GetTextExtent(LPCWSTR lpszString, int nCount) const {
  SIZE s{0, 0};
  ::GetTextExtentPoint32W(m_hDC, lpszString, nCount, &s);
  return CSize(s);
}

// The window is remembered because ReleaseDC needs the same one that GetDC was given.
CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(AFX_HWND(pWnd)) { Attach(::GetDC(m_hWnd)); }
CClientDC::~CClientDC() {
  if (m_hDC)
    ::ReleaseDC(m_hWnd, Detach());
}

// BeginPaint belongs to WM_PAINT, and each needs its EndPaint, so this object should live as long
// as the painting and no longer.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(AFX_HWND(pWnd)) { Attach(::BeginPaint(m_hWnd, &m_ps)); }
CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWnd, &m_ps);
  Detach();
}

// ---- Menus ----

CMenu::~CMenu() { DestroyMenu(); }

// Works like CDC::FromHandle, but ~CMenu destroys the menu it holds, so a temporary has to be
// detached before it is dropped or the real menu goes too.
CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu)
    return nullptr;
  auto& temp = State().tempMenu;
  auto it = temp.find(hMenu);
  if (it != temp.end())
    return it->second.get();
  auto m = std::make_unique<CMenu>();
  m->m_hMenu = hMenu;
  return temp.emplace(hMenu, std::move(m)).first->second.get();
}

BOOL CMenu::Attach(HMENU hMenu) {
  if (!hMenu || m_hMenu)
    return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::DestroyMenu() {
  if (!m_hMenu)
    return FALSE;
  return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const {
  WCHAR buffer[1024];
  // The buffer size counts the ending zero, so at most 1023 characters come back; a missing item
  // gives 0 and an empty string.
  const int n = ::GetMenuStringW(m_hMenu, nIDItem, buffer, 1024, nFlags);
  rString = CString(buffer, n);
  return n;
}

CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, AFX_HWND(pWnd), lpRect);
}

// ---- Standard controls ----

BOOL CStatic::Create(LPCWSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCWSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// Does nothing by itself: an owner-drawn button overrides it, and OnChildNotify calls it for
// WM_DRAWITEM.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

namespace {
// Owner-drawn controls draw and measure themselves: the parent's message reaches their
// virtual functions.
template <class Control> BOOL OwnerDrawNotify(Control* self, UINT message, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult)
      *pResult = TRUE;
    return TRUE;
  }
  // Compiled only for controls that have MeasureItem, such as the combo box and the list box; for
  // others WM_MEASUREITEM falls through to FALSE.
  if constexpr (requires { self->MeasureItem(static_cast<LPMEASUREITEMSTRUCT>(nullptr)); }) {
    if (message == WM_MEASUREITEM) {
      self->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      if (pResult)
        *pResult = TRUE;
      return TRUE;
    }
  }
  return FALSE;
}
} // namespace

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM)
    return OwnerDrawNotify(this, message, lParam, pResult);
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
  DWORD start = 0, end = 0;
  // Through the two pointers the positions come back as full DWORDs; the packed return value has
  // only 16 bits for each.
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  nStartChar = static_cast<int>(start);
  nEndChar = static_cast<int>(end);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
  // EM_SETSEL does not scroll the caret into view, so that takes a message of its own.
  if (!bNoScroll)
    SendMessage(EM_SCROLLCARET);
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
  const int n = GetLBTextLen(nIndex);
  // A bad index gives CB_ERR, which is -1; it must be caught before the cast to size_t makes it
  // huge.
  if (n < 0) {
    rString.Empty();
    return;
  }
  // Room for the ending zero: a text of 5 characters needs 6.
  std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
  const int got = GetLBText(nIndex, buffer.data());
  rString = CString(buffer.data(), got < 0 ? 0 : got);
}

void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM || message == WM_MEASUREITEM)
    return OwnerDrawNotify(this, message, lParam, pResult);
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

// Same steps as CComboBox::GetLBText: the length first, a buffer one longer, then the text cut to
// the length really copied.
void CListBox::GetText(int nIndex, CString& rString) const {
  const int n = GetTextLen(nIndex);
  if (n < 0) {
    rString.Empty();
    return;
  }
  std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
  const int got = GetText(nIndex, buffer.data());
  rString = CString(buffer.data(), got < 0 ? 0 : got);
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM || message == WM_MEASUREITEM)
    return OwnerDrawNotify(this, message, lParam, pResult);
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
