// Common controls, tool bars and the file dialog of the MFC stand-in.
#include "afxstate.h"

#include <afxdlgs.h>
#include <afxext.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace {

// Lets the file dialog's constructor take null for the filter and the default extension: both
// become empty strings.
std::u16string TextOf(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

} // namespace

// ---- Image lists ----

CImageList::~CImageList() { DeleteImageList(); }

// The wrapper belongs to the shared map, so callers must not delete it. The lookup goes by handle
// alone: a list that some CImageList already holds still comes back here as a separate temporary
// object, so compare handles, not pointers.
CImageList* CImageList::FromHandle(HIMAGELIST hImageList) {
  if (!hImageList)
    return nullptr;
  // A reference to the map's own slot: an unknown handle inserts an empty one, which is filled
  // below, and later calls with that handle find the same object.
  auto& slot = kymfc::detail::State().tempImageList[hImageList];
  if (!slot) {
    slot = std::make_unique<CImageList>();
    slot->m_hImageList = hImageList;
  }
  return slot.get();
}

// An object holds one list at a time, so a second handle is refused until Detach or
// DeleteImageList. Refusing null is what turns a failed creation in the Create overloads into
// FALSE.
BOOL CImageList::Attach(HIMAGELIST hImageList) {
  if (!hImageList || m_hImageList)
    return FALSE;
  m_hImageList = hImageList;
  return TRUE;
}

// The caller takes over the handle: with the member cleared, the destructor has nothing left to
// destroy.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  m_hImageList = nullptr;
  return h;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(LPCWSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
  // Checked before the bitmap is loaded, since Attach would refuse the new list and nobody would
  // then own it.
  if (m_hImageList)
    return FALSE;
  return Attach(
      ::ImageList_LoadBitmap(AfxFindResourceHandle(lpszBitmapID, RT_BITMAP), lpszBitmapID, cx, nGrow, crMask));
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList)
    return FALSE;
  // Detach clears the member before the list goes, so a second call, or the destructor after an
  // explicit delete, finds null and returns FALSE.
  return ::ImageList_Destroy(Detach());
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  return ::ImageList_Add(m_hImageList, pbmImage ? static_cast<HBITMAP>(pbmImage->m_hObject) : nullptr,
                         pbmMask ? static_cast<HBITMAP>(pbmMask->m_hObject) : nullptr);
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  return ::ImageList_AddMasked(m_hImageList, pbmImage ? static_cast<HBITMAP>(pbmImage->m_hObject) : nullptr, crMask);
}

// ---- List view ----

BOOL CListCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_LISTVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

// A width or subitem of -1 means "not given": its mask bit stays clear and the control picks its
// own default. Width 80 with subitem -1, for example, sends the format, text and width bits.
int CListCtrl::InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_TEXT;
  column.fmt = nFormat;
  column.pszText = const_cast<LPWSTR>(lpszColumnHeading);
  if (nWidth != -1) {
    column.mask |= LVCF_WIDTH;
    column.cx = nWidth;
  }
  if (nSubItem != -1) {
    column.mask |= LVCF_SUBITEM;
    column.iSubItem = nSubItem;
  }
  return InsertColumn(nCol, &column);
}

int CListCtrl::InsertItem(int nItem, LPCWSTR lpszItem) {
  // The record starts uninitialised, so a member left out below would hand the control whatever
  // was on the stack.
  LVITEMW item; // field by field, as in SetItemText
  item.mask = LVIF_TEXT;
  item.iItem = nItem;
  item.iSubItem = 0;
  item.state = item.stateMask = 0;
  item.pszText = const_cast<LPWSTR>(lpszItem);
  item.cchTextMax = item.iImage = 0;
  item.lParam = 0;
  item.iIndent = item.iGroupId = 0;
  item.cColumns = 0;
  item.puColumns = nullptr;
  item.piColFmt = nullptr;
  item.iGroup = 0;
  return InsertItem(&item);
}

int CListCtrl::InsertItem(int nItem, LPCWSTR lpszItem, int nImage) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = nItem;
  item.pszText = const_cast<LPWSTR>(lpszItem);
  item.iImage = nImage;
  return InsertItem(&item);
}

// nLen counts the terminator, while the result does not: a buffer of 256 yields at most 255
// characters.
int CListCtrl::GetItemText(int nItem, int nSubItem, LPWSTR lpszText, int nLen) const {
  LVITEMW item{};
  item.iSubItem = nSubItem;
  item.pszText = lpszText;
  item.cchTextMax = nLen;
  return static_cast<int>(SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // Grows the buffer until the text fits with room to spare.
  for (int size = 256; size <= (1 << 20); size *= 4) {
    std::u16string buffer(static_cast<size_t>(size), u'\0');
    const int n = GetItemText(nItem, nSubItem, buffer.data(), size);
    // A result of size - 1 may be text that was cut, so it counts as not fitting. A text of 300
    // characters fills the first buffer with 255, fails the test, and comes back whole from the
    // second, of 1024.
    if (n < size - 1)
      return CString(buffer.data(), n);
  }
  // Reached when even the last buffer, of 1,048,576 characters, was filled: the caller gets an
  // empty string rather than a cut one.
  return CString();
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCWSTR lpszText) {
  // Field by field: a list being filled comes here for every cell, and zeroing the record as a
  // block costs more than the rest of the call.
  LVITEMW item;
  // The row travels in wParam and the message itself says that text is being set, so mask and
  // iItem can stay 0; iSubItem and pszText are what the control reads.
  item.mask = 0;
  item.iItem = 0;
  item.iSubItem = nSubItem;
  item.state = item.stateMask = 0;
  item.pszText = const_cast<LPWSTR>(lpszText);
  item.cchTextMax = item.iImage = 0;
  item.lParam = 0;
  item.iIndent = item.iGroupId = 0;
  item.cColumns = 0;
  item.puColumns = nullptr;
  item.piColFmt = nullptr;
  item.iGroup = 0;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

// Returns 0 when the item can't be read, which looks the same as an item whose stored value is 0.
DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
  LVITEMW item{};
  item.mask = LVIF_PARAM;
  item.iItem = nItem;
  item.lParam = static_cast<LPARAM>(dwData);
  return SetItem(&item);
}

// Bits outside nMask keep their value: state 0 with mask LVIS_SELECTED deselects the row and
// leaves its focus alone. This message takes the row from wParam and needs no item.mask.
BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEMW item{};
  item.state = nState;
  item.stateMask = nMask;
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
  // The rectangle is input as well as output: the control reads which part is wanted from left,
  // then overwrites the whole record. It must be set before sending, and lpRect can't be null.
  lpRect->left = static_cast<LONG>(nCode);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const {
  // As in GetItemRect, the request goes in through the result: top carries the subitem's index and
  // left the wanted area.
  ref.top = iSubItem;
  ref.left = nArea;
  return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(iItem), reinterpret_cast<LPARAM>(&ref)));
}

// Returns the row under the point, in client coordinates, or -1 when there is none; the flags tell
// which part was hit, and pFlags may be null.
int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  LVHITTESTINFO info{};
  info.pt = pt;
  const int item = static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  if (pFlags)
    *pFlags = info.flags;
  return item;
}

// Returns the list that was set before, as a temporary wrapper, or null if there was none. A null
// pImageList takes the current list away.
CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                  reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr))));
}

CImageList* CListCtrl::GetImageList(int nImageList) const {
  return CImageList::FromHandle(
      reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(nImageList))));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (!header)
    return nullptr;
  return kymfc::detail::WindowOf<CHeaderCtrl>(header);
}

// The caller owns the returned list and must delete it. An item with bounds from (0, 17) to (200,
// 34) gives a 200 by 17 image and sets lpPoint to (0, 17), the item's corner in client
// coordinates.
CImageList* CListCtrl::CreateDragImage(int nItem, LPPOINT lpPoint) {
  RECT r{};
  if (!GetItemRect(nItem, &r, LVIR_BOUNDS))
    return nullptr;
  auto* list = new CImageList;
  if (!list->Create(r.right - r.left, r.bottom - r.top, ILC_COLOR24 | ILC_MASK, 1, 0)) {
    delete list;
    return nullptr;
  }
  // The picture: a bitmap of the item's size (headless: its size is what counts).
  HDC screen = ::GetDC(m_hWnd);
  // ImageList_Add copies the bits into the list, so the bitmap is still ours afterwards and is
  // deleted at once.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
  ::ReleaseDC(m_hWnd, screen);
  ::ImageList_Add(list->m_hImageList, bitmap, nullptr);
  ::DeleteObject(bitmap);
  if (lpPoint)
    *lpPoint = {r.left, r.top};
  return list;
}

// Called from OnChildNotify; an owner-drawn list overrides it to paint its rows.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

// Windows sends WM_DRAWITEM to the control's parent; here it comes back to the control so that it
// can draw itself. TRUE reports the message as handled, which keeps it from the default handling.
BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult)
      *pResult = TRUE;
    return TRUE;
  }
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- Tab control ----

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(WC_TABCONTROLW, nullptr, dwStyle, rect, pParentWnd, nID);
}

LONG CTabCtrl::InsertItem(int nItem, LPCWSTR lpszItem) {
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<LPWSTR>(lpszItem);
  return InsertItem(nItem, &item);
}

// ---- Tool tips ----

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  // TTS_ALWAYSTIP shows tips even while the owner window is inactive. The size can be zero because
  // the control sizes itself to its text.
  return CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | dwStyle, 0, 0, 0, 0,
                        AFX_HWND(pParentWnd), nullptr);
}

// The control knows a tool by the pair hwnd and uId. AddTool, DelTool and UpdateTipText all fill
// it in here, so the same window and id lead to the same tool; a different pair would miss it.
void CToolTipCtrl::FillInToolInfo(TTTOOLINFOW& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
  ti = {};
  ti.cbSize = sizeof ti;
  if (nIDTool == 0) {
    // The whole window, known by its handle; its parent asks for the text.
    HWND target = AFX_HWND(pWnd);
    // A window without a parent stands in for its own. Since the parent is part of the key, the
    // window should keep the same one from AddTool to DelTool.
    ti.hwnd = ::GetParent(target) ? ::GetParent(target) : target;
    ti.uFlags = TTF_IDISHWND;
    ti.uId = reinterpret_cast<UINT_PTR>(target);
  } else {
    ti.hwnd = AFX_HWND(pWnd);
    ti.uId = nIDTool;
  }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCWSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  if (!pWnd)
    return FALSE;
  TTTOOLINFOW ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRectTool)
    ti.rect = *lpRectTool;
  // For a whole window the control watches the mouse messages itself. A tool with its own id gets
  // no such flag, so its window's mouse messages have to be relayed to the control.
  if (nIDTool == 0)
    ti.uFlags |= TTF_SUBCLASS;
  ti.lpszText = const_cast<LPWSTR>(lpszText);
  // The module to load from when lpszText is really a string resource id, which is how the
  // overload below passes nIDText.
  ti.hinst = AfxGetResourceHandle();
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  return AddTool(pWnd, MAKEINTRESOURCEW(nIDText), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TTTOOLINFOW ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TTTOOLINFOW ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = const_cast<LPWSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
}

// ---- Tool-bar control ----

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CWnd::Create(TOOLBARCLASSNAMEW, nullptr, dwStyle, rect, pParentWnd, nID))
    return FALSE;
  // Tells the control which TBBUTTON layout its caller was built with; it must come before the
  // first button is added.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  return TRUE;
}

BOOL CToolBarCtrl::AddButtons(int nNumButtons, LPCTBBUTTON lpButtons) {
  return static_cast<BOOL>(
      SendMessage(TB_ADDBUTTONSW, static_cast<WPARAM>(nNumButtons), reinterpret_cast<LPARAM>(lpButtons)));
}

CImageList* CToolBarCtrl::SetImageList(CImageList* pImageList) {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(
      SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr))));
}
CImageList* CToolBarCtrl::GetImageList() const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TB_GETIMAGELIST)));
}
CImageList* CToolBarCtrl::GetDisabledImageList() const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TB_GETDISABLEDIMAGELIST)));
}

void CToolBarCtrl::SetOwner(CWnd* pWnd) {
  // The control sends its commands and notifications to its owner from now on.
  SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(AFX_HWND(pWnd)));
  // The base class records the owner too, so GetOwner names the same window the control reports
  // to.
  CWnd::SetOwner(pWnd);
}

// ---- Control bars ----

int CControlBar::GetCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }

// The borders alone, whatever the two flags say; CToolBar adds the extent of its buttons to this.
CSize CControlBar::CalcFixedLayout(BOOL, BOOL) {
  return CSize(m_cxLeftBorder + m_cxRightBorder, m_cyTopBorder + m_cyBottomBorder);
}

// Commands and notifications reaching the bar go to its own handlers first, then to the owner,
// whose answer is returned. With no other window as owner, they fall through to the default
// handling.
LRESULT CControlBar::WindowProc(UINT nMsg, WPARAM wParam, LPARAM lParam) {
  if (nMsg == WM_COMMAND || nMsg == WM_NOTIFY) {
    LRESULT result = 0;
    if (OnWndMsg(nMsg, wParam, lParam, &result))
      return result;
    // A bar that is its own owner must not send to itself: the message would arrive here again
    // without end.
    if (CWnd* owner = GetOwner(); owner && owner->m_hWnd != m_hWnd)
      return owner->SendMessage(nMsg, wParam, lParam);
  }
  return CWnd::WindowProc(nMsg, wParam, lParam);
}

CToolBar::CToolBar() noexcept = default;

// The control object is a second view of the bar's own window, not another window. Its handle is
// copied anew on each call, so fetch it again after the bar is created.
CToolBarCtrl& CToolBar::GetToolBarCtrl() const {
  m_ctrl.m_hWnd = m_hWnd;
  return m_ctrl;
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID) {
  // dwStyle mixes two sets of bits: the CBRS ones stay in the bar, the rest go to the window.
  // WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS keeps the last two here and creates the window with
  // WS_VISIBLE and TBSTYLE_TOOLTIPS.
  m_dwStyle = dwStyle & CBRS_ALL;
  m_cxLeftBorder = rcBorders.left;
  m_cyTopBorder = rcBorders.top;
  m_cxRightBorder = rcBorders.right;
  m_cyBottomBorder = rcBorders.bottom;
  // The bar places itself: the control neither moves nor sizes on its own.
  DWORD windowStyle = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
  if (m_dwStyle & CBRS_TOOLTIPS)
    windowStyle |= TBSTYLE_TOOLTIPS;
  const RECT rect{0, 0, 0, 0};
  if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEW, nullptr, windowStyle | WS_CHILD, rect, pParentWnd, nID))
    return FALSE;
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  // Sends the sizes a caller may have set before the window existed, when SetSizes could do no
  // more than store them.
  SetSizes(m_sizeButton, m_sizeImage);
  SetOwner(pParentWnd);
  return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage) {
  m_sizeButton = sizeButton;
  m_sizeImage = sizeImage;
  if (!m_hWnd)
    return;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
}

// Replaces the whole row of buttons. If an addition fails, the ones added before it stay and FALSE
// is returned.
BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
  while (GetCount() > 0)
    SendMessage(TB_DELETEBUTTON, 0);
  int image = 0;
  for (int i = 0; i < nIDCount; ++i) {
    TBBUTTON button{};
    // Without an array the call makes nIDCount placeholder buttons with command 0, to be filled in
    // by SetButtonInfo. ID_SEPARATOR is 0 in MFC as well, hence the test for the array below: it
    // keeps placeholders from turning into separators.
    const UINT id = lpIDArray ? lpIDArray[i] : 0;
    button.fsState = TBSTATE_ENABLED;
    if (lpIDArray && id == ID_SEPARATOR) {
      button.fsStyle = TBSTYLE_SEP;
      button.iBitmap = 6; // the separator's width
    } else {
      button.fsStyle = TBSTYLE_BUTTON;
      button.idCommand = static_cast<int>(id);
      // Separators use up no image: for the ids A, ID_SEPARATOR, B the buttons get images 0 and 1.
      button.iBitmap = image++;
    }
    if (!SendMessage(TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button)))
      return FALSE;
  }
  return TRUE;
}

int CToolBar::CommandToIndex(UINT nIDFind) const { return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nIDFind)); }

// Returns 0 for a bad index, but also for a separator made by SetButtons, whose command is left at
// 0.
UINT CToolBar::GetItemID(int nIndex) const {
  TBBUTTON button{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
    return 0;
  return static_cast<UINT>(button.idCommand);
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
  // On failure the caller gets an empty rectangle instead of whatever it held before.
  if (!SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)))
    *lpRect = {0, 0, 0, 0};
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
  TBBUTTON button{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
    return 0;
  // Style in the low word, state in the high word with the enabled bit flipped, so that a plain
  // enabled button reads as 0 there. With TBSTATE_ENABLED as 4, an enabled and checked button (5)
  // gives 1 and a disabled one (0) gives 4.
  return MAKELONG(button.fsStyle, button.fsState ^ TBSTATE_ENABLED);
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
  TBBUTTON button{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
    return;
  const BYTE style = static_cast<BYTE>(LOWORD(nStyle));
  // Undoes the flip made by GetButtonStyle: a high word of 1, checked, becomes state 5, checked
  // and enabled.
  const BYTE state = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
  // Spares the control a delete and insert when nothing would change.
  if (button.fsStyle == style && button.fsState == state)
    return;
  // The control changes a button's kind only by a new button in its place; the image index (a
  // separator's width) and command stay.
  button.fsStyle = style;
  button.fsState = state;
  // Deleting first and inserting at the same index leaves the other buttons where they were. The
  // rest of the record, such as text and item data, is carried over from the copy read above.
  SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex));
  SendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button));
}

// nStyle has the packed form of GetButtonStyle, so it can be passed back to SetButtonInfo
// unchanged. A bad index sets the three results to 0.
void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const {
  TBBUTTON button{};
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button))) {
    nID = 0, nStyle = 0, iImage = 0;
    return;
  }
  nID = static_cast<UINT>(button.idCommand);
  nStyle = MAKELONG(button.fsStyle, button.fsState ^ TBSTATE_ENABLED);
  iImage = button.iBitmap;
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
  TBBUTTON button{};
  // The old button is read first so that the fields not set here survive the replacement; a bad
  // index ends the call with nothing changed.
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button)))
    return;
  button.idCommand = static_cast<int>(nID);
  button.iBitmap = iImage; // a separator's width
  button.fsStyle = static_cast<BYTE>(LOWORD(nStyle));
  button.fsState = static_cast<BYTE>(HIWORD(nStyle) ^ TBSTATE_ENABLED);
  SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex));
  SendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(&button));
}

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz) {
  CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
  const int count = GetCount();
  LONG right = 0, bottom = 0;
  for (int i = 0; i < count; ++i) {
    RECT r{};
    // The control gives no rectangle for a hidden button, so it takes no room in the result.
    if (!SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      continue;
    // Button rectangles are in the bar's client area, so the furthest right and bottom edges give
    // the extent, also when buttons wrap into rows. Right edges of 23, 31 and 54 with a bottom of
    // 22 and borders adding 12 by 4 give 66 by 26.
    right = std::max(right, r.right);
    bottom = std::max(bottom, r.bottom);
  }
  size.cx += right;
  size.cy += bottom;
  return size;
}

void CToolBar::SetOwner(CWnd* pOwnerWnd) {
  // Before the window exists the owner is just recorded, and CreateEx then replaces it with the
  // parent. To have another owner, call this after CreateEx.
  if (m_hWnd)
    SendMessage(TB_SETPARENT, reinterpret_cast<WPARAM>(AFX_HWND(pOwnerWnd)));
  CWnd::SetOwner(pOwnerWnd);
}

// ---- File dialog ----

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : CDialog(static_cast<UINT>(0), pParentWnd), m_bOpenFileDialog(bOpenFileDialog) {
  // There is no template of our own: DoModal runs the system's dialog.
  m_lpszTemplateName = nullptr;
  m_filter = TextOf(lpszFilter);
  // MFC's filter form separates with '|'; the system's with terminators, ended by two.
  std::replace(m_filter.begin(), m_filter.end(), u'|', u'\0');
  // "Text|*.txt||" already ends in two terminators. "Text|*.txt" gets one here, and the string's
  // own closing one makes the second.
  if (!m_filter.empty() && m_filter.back() != u'\0')
    m_filter.push_back(u'\0');
  m_defExt = TextOf(lpszDefExt);
  if (lpszFileName) {
    const std::u16string name = lpszFileName;
    // A longer name is cut; the last slot of the buffer is left for the terminator.
    std::copy_n(name.begin(), std::min<size_t>(name.size(), std::size(m_szFileName) - 1), m_szFileName);
  }
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  // Filters count from 1, so this preselects the first pair.
  m_ofn.nFilterIndex = 1;
}

CFileDialog::~CFileDialog() = default;

// The record points into this object's own strings and buffer, so they must stay put while the
// dialog runs. A cancelled dialog and a failed one both return IDCANCEL.
INT_PTR CFileDialog::DoModal() {
  m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
  m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.c_str();
  m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
  // Goes both ways: it holds the proposed name on entry and the chosen path on return, which the
  // getters below take apart.
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = static_cast<DWORD>(std::size(m_szFileName));
  const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_szFileName); }

CString CFileDialog::GetFileName() const {
  const std::u16string path = m_szFileName;
  // Either kind of slash ends the folder; a path with none is a bare file name and is returned
  // whole.
  const size_t slash = path.find_last_of(u"\\/");
  return CString(path.substr(slash == std::u16string::npos ? 0 : slash + 1).c_str());
}

CString CFileDialog::GetFileExt() const {
  // Looks in the file name, not the path, so a dot in a folder isn't taken for the extension:
  // "C:\v1.2\readme" has none. The last dot counts: "a.tar.gz" gives "gz".
  const std::u16string name = GetFileName().GetString();
  const size_t dot = name.find_last_of(u'.');
  return dot == std::u16string::npos ? CString() : CString(name.substr(dot + 1).c_str());
}

CString CFileDialog::GetFileTitle() const {
  const std::u16string name = GetFileName().GetString();
  const size_t dot = name.find_last_of(u'.');
  // With no dot, npos as the length keeps the whole name; "a.tar.gz" gives "a.tar".
  return CString(name.substr(0, dot).c_str());
}

CString CFileDialog::GetFolderPath() const {
  const std::u16string path = m_szFileName;
  const size_t slash = path.find_last_of(u"\\/");
  // The closing slash is dropped: "C:\docs\a.txt" gives "C:\docs". A bare file name gives an empty
  // string.
  return slash == std::u16string::npos ? CString() : CString(path.substr(0, slash).c_str());
}
