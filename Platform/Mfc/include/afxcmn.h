// The common controls of the MFC stand-in: image lists, list view and header, tab control, tool
// tip and tool-bar controls, each a thin object over the layer's window class.
#pragma once

#include <afxwin.h>

#include <commctrl.h>

// Wraps the Windows common controls in classes whose inline methods mostly turn a call into one
// window message and cast the answer back. The control itself holds the items, columns, tabs and
// buttons, so these methods keep no copy that could go stale. Image lists differ: they are no
// windows, are reached through ImageList functions, and belong to the object holding the handle.
// Failure comes back as the control's own answer, commonly FALSE or -1, and a control must be
// created before its messages have any effect.
class KYMFC_API CImageList : public CObject {
public:
  CImageList() noexcept = default;
  ~CImageList() override; // destroys the list it still holds
  HIMAGELIST m_hImageList = nullptr;
  // Lends the handle without giving it up: it stays valid until this object destroys or detaches
  // the list.
  operator HIMAGELIST() const noexcept { return m_hImageList; }
  // Reads the member directly, so a pointer that may be null has to be tested before this call.
  HIMAGELIST GetSafeHandle() const noexcept { return m_hImageList; }
  // A temporary object (freed by AfxUnlockTempMaps) for a list handle; nullptr for null.
  static CImageList* PASCAL FromHandle(HIMAGELIST hImageList);
  BOOL Attach(HIMAGELIST hImageList);
  // The way to keep a list beyond this object's life: the destructor destroys what is still held,
  // and after this call the caller must destroy the handle.
  HIMAGELIST Detach();
  BOOL Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow);
  // The pictures of a bitmap resource (found as CBitmap::LoadBitmap finds it), cx wide each and as
  // high as the bitmap, masked with crMask (CLR_NONE: no mask). FALSE, and no list, when the
  // resource is missing.
  BOOL Create(LPCWSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask);
  // MAKEINTRESOURCEW carries the number in the low 16 bits of a pointer, so an id has to fit in 0
  // to 65535.
  BOOL Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Create(MAKEINTRESOURCEW(nBitmapID), cx, nGrow, crMask);
  }
  BOOL DeleteImageList();
  int GetImageCount() const { return ::ImageList_GetImageCount(m_hImageList); }
  int Add(CBitmap* pbmImage, CBitmap* pbmMask);
  int Add(CBitmap* pbmImage, COLORREF crMask);
  // Index -1 asks ImageList_ReplaceIcon to append. The answer is the new picture's index, or -1 on
  // failure; the list keeps its own picture, so the caller still owns the icon.
  int Add(HICON hIcon) { return ::ImageList_ReplaceIcon(m_hImageList, -1, hIcon); }
  // Later pictures move down by one, so indexes stored in items must be adjusted. An index of -1
  // removes all pictures.
  BOOL Remove(int nImage) { return ::ImageList_Remove(m_hImageList, nImage); }
  BOOL GetIconSize(int& cx, int& cy) const { return ::ImageList_GetIconSize(m_hImageList, &cx, &cy); }
  BOOL Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    return ::ImageList_Draw(m_hImageList, nImage, pDC ? pDC->m_hDC : nullptr, pt.x, pt.y, nStyle);
  }
  // Dragging a picture of the list (one drag at a time, as the system has one drag image).
  BOOL BeginDrag(int nImage, CPoint ptHotSpot) {
    // The hot spot is measured from the picture's upper left corner. A drag runs BeginDrag,
    // DragEnter, DragMove as the mouse moves, DragLeave, then EndDrag.
    return ::ImageList_BeginDrag(m_hImageList, nImage, ptHotSpot.x, ptHotSpot.y);
  }
  // The point counts from the upper left corner of the window, borders and title included, not of
  // its client area. The window should not be redrawn between DragEnter and DragLeave, or traces
  // of the picture may remain.
  static BOOL PASCAL DragEnter(CWnd* pWndLock, CPoint point) {
    return ::ImageList_DragEnter(AFX_HWND(pWndLock), point.x, point.y);
  }
  static BOOL PASCAL DragMove(CPoint pt) { return ::ImageList_DragMove(pt.x, pt.y); }
  static BOOL PASCAL DragLeave(CWnd* pWndLock) { return ::ImageList_DragLeave(AFX_HWND(pWndLock)); }
  static void PASCAL EndDrag() { ::ImageList_EndDrag(); }
};

// The column header of a report list, or one on its own. Positions are item indexes, which need
// not match the displayed order once the user has dragged columns.
class KYMFC_API CHeaderCtrl : public CWnd {
public:
  int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(
        SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
  }
  // The caller sets the mask first to say which fields are wanted; for text it also supplies a
  // buffer and its length.
  BOOL GetItem(int nPos, HDITEMW* pHeaderItem) const {
    return static_cast<BOOL>(
        SendMessage(HDM_GETITEMW, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
  }
  BOOL SetItem(int nPos, HDITEMW* pHeaderItem) {
    return static_cast<BOOL>(
        SendMessage(HDM_SETITEMW, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(pHeaderItem)));
  }
  // Answers the new item's index, or -1 on failure. A position at or beyond the count appends.
  int InsertItem(int nPos, HDITEMW* phdi) {
    return static_cast<int>(SendMessage(HDM_INSERTITEMW, static_cast<WPARAM>(nPos), reinterpret_cast<LPARAM>(phdi)));
  }
  // Items behind the deleted one move down, so delete several from the highest position to the
  // lowest.
  BOOL DeleteItem(int nPos) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(nPos))); }
};

// A list view. Rows and columns are addressed by zero-based index; column 0 is the item itself and
// higher ones are its subitems.
class KYMFC_API CListCtrl : public CWnd {
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
  int InsertColumn(int nCol, LPCWSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  int InsertColumn(int nCol, const LVCOLUMNW* pColumn) {
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)));
  }
  BOOL DeleteColumn(int nCol) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol))); }
  BOOL GetColumn(int nCol, LVCOLUMNW* pColumn) const {
    return static_cast<BOOL>(SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn)));
  }
  int GetColumnWidth(int nCol) const {
    return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
  }
  BOOL SetColumnWidth(int nCol, int cx) {
    // The width travels in the low 16 bits. LVSCW_AUTOSIZE, -1, is sent as 0xFFFF and becomes -1
    // again when read as a signed 16-bit number; 32767 is the largest plain width that survives
    // this.
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), MAKELPARAM(cx, 0)));
  }
  int InsertItem(int nItem, LPCWSTR lpszItem);
  int InsertItem(int nItem, LPCWSTR lpszItem, int nImage);
  // The row comes from iItem inside the structure, as the message's first parameter is unused. A
  // sorted list may place the item elsewhere, so use the returned index.
  int InsertItem(const LVITEMW* pItem) {
    return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
  }
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
  // The structure names both the cell, by iItem and iSubItem, and the wanted fields, by mask. Set
  // these before the call.
  BOOL GetItem(LVITEMW* pItem) const {
    return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
  }
  BOOL SetItem(const LVITEMW* pItem) {
    return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
  }
  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPWSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCWSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetItemState(int nItem, UINT nMask) const {
    // Bits outside the mask come back as zero, so a zero answer says nothing about states that
    // were not asked for.
    return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask)));
  }
  // The mask picks the bits to change and nState gives their new values. To deselect, pass 0 with
  // LVIS_SELECTED as mask.
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  int GetNextItem(int nItem, int nFlags) const {
    // The search starts after nItem, so begin with -1 to include row 0. With rows 2 and 5 selected
    // and LVNI_SELECTED, passing back each answer gives 2, then 5, then -1.
    return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), MAKELPARAM(nFlags, 0)));
  }
  UINT GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }
  int SetSelectionMark(int iIndex) {
    return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, static_cast<LPARAM>(iIndex)));
  }
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const;
  // The item at the point (-1: none); pFlags gets the LVHT_* part hit.
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  // The caller fills in the point in client coordinates; the control writes the part hit and the
  // item into the same structure.
  int HitTest(LVHITTESTINFO* pHitTestInfo) const {
    return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }
  // Like HitTest, but also fills in iSubItem, which tells the column hit.
  int SubItemHitTest(LVHITTESTINFO* pInfo) {
    return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(pInfo)));
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  DWORD SetExtendedStyle(DWORD dwNewStyle) {
    // The zero mask replaces the whole set of extended styles. To add one, combine it with
    // GetExtendedStyle: with 0x01 set, adding 0x20 means passing 0x21.
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
  }
  // A Windows list view destroys its image lists with itself unless it has LVS_SHAREIMAGELISTS.
  // Use that style when a CImageList goes on owning the list, or detach the handle, so that it is
  // destroyed once.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  CImageList* GetImageList(int nImageList) const;
  BOOL SetCallbackMask(UINT nMask) { return static_cast<BOOL>(SendMessage(LVM_SETCALLBACKMASK, nMask)); }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR)); }
  BOOL SetBkColor(COLORREF cr) { return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr))); }
  BOOL SetTextColor(COLORREF cr) {
    return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr)));
  }
  CHeaderCtrl* GetHeaderCtrl() const;
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) {
    // TRUE accepts a row that is partly in view; FALSE scrolls until it is wholly visible.
    return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), bPartialOK));
  }
  // The amounts are relative, and negative ones scroll back; the cast keeps the sign bits of cx
  // for the control to read.
  BOOL Scroll(CSize size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, static_cast<WPARAM>(size.cx), size.cy)); }
  int GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
  // A drag picture of the item (a one-image list the caller deletes), or nullptr.
  CImageList* CreateDragImage(int nItem, LPPOINT lpPoint);
  // Owner-drawn list views (LVS_OWNERDRAWFIXED) draw here (reflected WM_DRAWITEM).
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // Reflected messages arrive here, including the WM_DRAWITEM that leads to DrawItem. A derived
  // class that overrides this should pass on what it does not handle, or its DrawItem is no longer
  // reached.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

// A row of tabs. It shows no pages of its own: the owner shows and hides page windows to match the
// selection.
class KYMFC_API CTabCtrl : public CWnd {
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  LONG InsertItem(int nItem, LPCWSTR lpszItem);
  // The mask must name the fields that are filled in. The answer is the new tab's index, or -1 on
  // failure.
  LONG InsertItem(int nItem, TCITEMW* pTabCtrlItem) {
    return static_cast<LONG>(
        SendMessage(TCM_INSERTITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  BOOL GetItem(int nItem, TCITEMW* pTabCtrlItem) const {
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  BOOL SetItem(int nItem, TCITEMW* pTabCtrlItem) {
    return static_cast<BOOL>(
        SendMessage(TCM_SETITEMW, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  // Tabs behind it move down by one, so page tables kept by index must follow.
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  // Answers -1 when no tab is selected, so check before using it as an index.
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Answers the previous selection. Selecting by message sends no TCN_SELCHANGE, so the caller
  // must switch the page itself.
  int SetCurSel(int nItem) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
  }
};

// Shows tips for registered tools. A tool is identified by its window together with its id, so
// removing or retexting it takes the same pair that added it.
class KYMFC_API CToolTipCtrl : public CWnd {
public:
  // A tool tip owned by the window (TTS_ALWAYSTIP and the given styles).
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
  // A tool for a rectangle of the window (nIDTool) or for the whole window (nIDTool 0 with no
  // rectangle: by handle). Text: a string, a resource id (MAKEINTRESOURCE) or LPSTR_TEXTCALLBACK.
  BOOL AddTool(CWnd* pWnd, LPCWSTR lpszText = LPSTR_TEXTCALLBACKW, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCWSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  // Passes a mouse message on so that the tip can time its appearance. Tools not subclassed by the
  // tip need this for their window's messages, typically before they are dispatched.
  void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }
  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(bActivate)); }
  int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
  // The zero first parameter is TTDT_AUTOMATIC, which derives all three times from one number: 500
  // gives an initial delay of 500 ms, 100 ms between tools and 5000 ms of display.
  void SetDelayTime(UINT nDelay) { SendMessage(TTM_SETDELAYTIME, 0, static_cast<LPARAM>(nDelay)); }
  void Update() { SendMessage(TTM_UPDATE); }

private:
  void FillInToolInfo(TTTOOLINFOW& ti, CWnd* pWnd, UINT_PTR nIDTool) const;
};

// A row of command buttons. Some methods take a button's position and others its command id;
// CommandToIndex leads from the id to the position.
class KYMFC_API CToolBarCtrl : public CWnd {
public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL AddButtons(int nNumButtons, LPCTBBUTTON lpButtons);
  // Takes a position, not a command id. Later buttons move down, so positions fetched earlier are
  // stale.
  BOOL DeleteButton(int nIndex) { return static_cast<BOOL>(SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(nIndex))); }
  int CommandToIndex(UINT nID) const { return static_cast<int>(SendMessage(TB_COMMANDTOINDEX, nID)); }
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(
        SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
  }
  BOOL EnableButton(int nID, BOOL bEnable = TRUE) {
    // MAKELPARAM keeps the low 16 bits of the flag, so pass TRUE or FALSE: a value such as 0x10000
    // would arrive as 0 and disable the button.
    return static_cast<BOOL>(SendMessage(TB_ENABLEBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bEnable, 0)));
  }
  BOOL CheckButton(int nID, BOOL bCheck = TRUE) {
    return static_cast<BOOL>(SendMessage(TB_CHECKBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bCheck, 0)));
  }
  BOOL HideButton(int nID, BOOL bHide = TRUE) {
    return static_cast<BOOL>(SendMessage(TB_HIDEBUTTON, static_cast<WPARAM>(nID), MAKELPARAM(bHide, 0)));
  }
  BOOL IsButtonEnabled(int nID) const {
    return static_cast<BOOL>(SendMessage(TB_ISBUTTONENABLED, static_cast<WPARAM>(nID)));
  }
  BOOL IsButtonChecked(int nID) const {
    return static_cast<BOOL>(SendMessage(TB_ISBUTTONCHECKED, static_cast<WPARAM>(nID)));
  }
  // An unknown id gives -1, which has every bit set, so compare with -1 before testing single
  // TBSTATE bits.
  int GetState(int nID) const { return static_cast<int>(SendMessage(TB_GETSTATE, static_cast<WPARAM>(nID))); }
  // Replaces the whole state. TBSTATE_CHECKED alone, 1, also disables the button; pass 5 to keep
  // TBSTATE_ENABLED, 4, as well.
  BOOL SetState(int nID, UINT nState) {
    return static_cast<BOOL>(SendMessage(TB_SETSTATE, static_cast<WPARAM>(nID), MAKELPARAM(nState, 0)));
  }
  // The caller must set cbSize and dwMask first: the control checks the size and fills in the
  // fields the mask names.
  BOOL GetButtonInfo(int nID, TBBUTTONINFOW* ptbbi) const {
    return static_cast<BOOL>(SendMessage(TB_GETBUTTONINFOW, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(ptbbi)));
  }
  BOOL SetButtonInfo(int nID, TBBUTTONINFOW* ptbbi) {
    return static_cast<BOOL>(SendMessage(TB_SETBUTTONINFOW, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(ptbbi)));
  }
  CImageList* SetImageList(CImageList* pImageList);
  CImageList* GetImageList() const;
  CImageList* GetDisabledImageList() const;
  DWORD SetExtendedStyle(DWORD dwExStyle) {
    // Replaces all extended styles, so combine a new one with GetExtendedStyle to keep the others.
    return static_cast<DWORD>(SendMessage(TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(dwExStyle)));
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(TB_GETEXTENDEDSTYLE)); }
  void SetOwner(CWnd* pWnd);
  int GetRows() const { return static_cast<int>(SendMessage(TB_GETROWS)); }
};
