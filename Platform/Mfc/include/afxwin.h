// Windows, dialogs, message maps, data exchange and the application object of the MFC
// stand-in, over the headless Windows layer.
//
// A CWnd is tied to its HWND through the handle map: windows made by CWnd::Create or a dialog
// are attached while they are created (the WH_CBT creation hook), existing windows by Attach or
// SubclassWindow. Every message of an attached window goes AfxWndProc -> WindowProc ->
// OnWndMsg (commands and notifications routed, with reflection to the sending control first,
// then the message map from the class up to CWnd) -> DefWindowProc (the window's previous
// procedure). A CException* thrown by a handler never unwinds through the window layer: the
// message returns, the exception is kept and the running modal loop ends by rethrowing it, so
// DoModal deletes it and answers -1.
#pragma once

#include <afx.h>

#include <afxmsg_.h>
#include <windows.h>

#include <cstddef>

class CWnd;
class CDC;
class CMenu;
class CScrollBar;
class CDataExchange;
class CWinApp;
class CImageList;

typedef CREATESTRUCTW* LPCREATESTRUCTW;

// ---- Geometry ----
class CSize : public SIZE {
public:
  CSize() noexcept : SIZE{0, 0} {}
  CSize(int x, int y) noexcept : SIZE{x, y} {}
  CSize(SIZE s) noexcept : SIZE(s) {}
  bool operator==(const SIZE& s) const noexcept { return cx == s.cx && cy == s.cy; }
  bool operator!=(const SIZE& s) const noexcept { return !(*this == s); }
  CSize operator+(SIZE s) const noexcept { return CSize(cx + s.cx, cy + s.cy); }
  CSize operator-(SIZE s) const noexcept { return CSize(cx - s.cx, cy - s.cy); }
};

class CPoint : public POINT {
public:
  CPoint() noexcept : POINT{0, 0} {}
  CPoint(int x0, int y0) noexcept : POINT{x0, y0} {}
  CPoint(POINT p) noexcept : POINT(p) {}
  explicit CPoint(LPARAM lParam) noexcept : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} {}
  void Offset(int dx, int dy) noexcept { x += dx, y += dy; }
  bool operator==(const POINT& p) const noexcept { return x == p.x && y == p.y; }
  bool operator!=(const POINT& p) const noexcept { return !(*this == p); }
  CPoint operator+(SIZE s) const noexcept { return CPoint(x + s.cx, y + s.cy); }
  CPoint operator-(SIZE s) const noexcept { return CPoint(x - s.cx, y - s.cy); }
  CSize operator-(POINT p) const noexcept { return CSize(x - p.x, y - p.y); }
  CPoint& operator+=(SIZE s) noexcept { return x += s.cx, y += s.cy, *this; }
  CPoint& operator-=(SIZE s) noexcept { return x -= s.cx, y -= s.cy, *this; }
};

class CRect : public RECT {
public:
  CRect() noexcept : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) noexcept : RECT{l, t, r, b} {}
  CRect(const RECT& r) noexcept : RECT(r) {}
  CRect(const RECT* r) noexcept : RECT(*r) {}
  CRect(POINT p, SIZE s) noexcept : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  CRect(POINT tl, POINT br) noexcept : RECT{tl.x, tl.y, br.x, br.y} {}
  int Width() const noexcept { return right - left; }
  int Height() const noexcept { return bottom - top; }
  CSize Size() const noexcept { return CSize(Width(), Height()); }
  CPoint& TopLeft() noexcept { return *reinterpret_cast<CPoint*>(&left); }
  const CPoint& TopLeft() const noexcept { return *reinterpret_cast<const CPoint*>(&left); }
  CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }
  bool IsRectEmpty() const noexcept { return right <= left || bottom <= top; }
  void OffsetRect(int dx, int dy) noexcept { left += dx, right += dx, top += dy, bottom += dy; }
  void OffsetRect(POINT p) noexcept { OffsetRect(p.x, p.y); }
  void OffsetRect(SIZE s) noexcept { OffsetRect(s.cx, s.cy); }
  void InflateRect(int dx, int dy) noexcept { left -= dx, right += dx, top -= dy, bottom += dy; }
  void DeflateRect(int dx, int dy) noexcept { InflateRect(-dx, -dy); }
  void InflateRect(int l, int t, int r, int b) noexcept { left -= l, top -= t, right += r, bottom += b; }
  void DeflateRect(int l, int t, int r, int b) noexcept { InflateRect(-l, -t, -r, -b); }
  bool operator==(const RECT& r) const noexcept {
    return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
  }
  bool operator!=(const RECT& r) const noexcept { return !(*this == r); }
  operator LPRECT() noexcept { return this; }
  operator const RECT*() const noexcept { return this; }
};

// ---- Objects and command targets ----
class KYMFC_API CObject {
public:
  CObject() noexcept = default;
  virtual ~CObject();
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

class KYMFC_API CCmdTarget : public CObject {
public:
  ~CCmdTarget() override;
  // Looks the command (nCode: the notification code in the low word, the message in the high
  // word, 0 meaning WM_COMMAND) up in the message map; true when a handler took it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // Finds the entry of a window message (nID 0) or of a command/notification in the map chain.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;

private:
  // The last four answers of FindMessageEntry, misses too: a control being filled gets the same
  // few messages thousands of times, each looked up along the whole chain of maps. The maps never
  // change; the key holds the object's map, which is a base class's while one is built or
  // destroyed. Like the rest of the object, used from one thread.
  struct FoundEntry {
    const AFX_MSGMAP* pMap = nullptr;
    UINT nMessage = 0;
    UINT nCode = 0;
    UINT nID = 0;
    const AFX_MSGMAP_ENTRY* pEntry = nullptr;
  };
  mutable FoundEntry m_found[4]; // the latest first
};

// ---- Modal loop flags, window flags ----
#define MLF_NOIDLEMSG 0x0001
#define MLF_NOKICKIDLE 0x0002
#define MLF_SHOWONIDLE 0x0004

#define WF_TOOLTIPS 0x0001
#define WF_MODALLOOP 0x0008
#define WF_CONTINUEMODAL 0x0010
#define WF_TRACKINGTOOLTIPS 0x0400

// Returns the HWND of a CWnd* that may be null.
#define AFX_HWND(pWnd) ((pWnd) ? (pWnd)->m_hWnd : nullptr)

struct CCreateContext;

class KYMFC_API CWnd : public CCmdTarget {
public:
  CWnd() noexcept;
  // Destroys the window it still holds (as MFC does, with no warning dialog).
  ~CWnd() override;

  HWND m_hWnd = nullptr;
  UINT m_nFlags = 0;
  WNDPROC m_pfnSuper = nullptr; // the procedure subclassing replaced
  HWND m_hWndOwner = nullptr;   // SetOwner
  HWND m_hWndToolTip = nullptr; // EnableToolTips' tool tip control

  operator HWND() const noexcept { return m_hWnd; }
  // Unlike MFC's, not callable through a null pointer: use AFX_HWND(pWnd) for a CWnd* that may be null.
  HWND GetSafeHwnd() const noexcept { return m_hWnd; }
  bool operator==(const CWnd& w) const noexcept { return m_hWnd == w.m_hWnd; }
  bool operator!=(const CWnd& w) const noexcept { return m_hWnd != w.m_hWnd; }

  // ---- The handle map ----
  // The permanent object of the window, or a temporary one made for it (freed by
  // AfxUnlockTempMaps); nullptr for a null handle.
  static CWnd* PASCAL FromHandle(HWND hWnd);
  static CWnd* PASCAL FromHandlePermanent(HWND hWnd);
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  // ---- Creation ----
  // Not virtual here: each control class has a Create of its own form.
  BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
              UINT nID, CCreateContext* pContext = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
  // A dialog from a template in memory, attached to this object while it is made.
  BOOL CreateDlgIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst);

  // ---- Messages ----
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // The message being handled now (what Default passes on).
  LRESULT Default();
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // A control hears its own notifications first (reflection); true when it took them.
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // Offers the message to the windows from its target up to the top-level window (or hWndStop),
  // innermost first; true when one took it.
  static BOOL PASCAL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);
  virtual void PreSubclassWindow();
  virtual void PostNcDestroy();
  virtual void DoDataExchange(CDataExchange* pDX);
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  // ---- Modal loops ----
  int RunModalLoop(DWORD dwFlags = 0);
  virtual BOOL ContinueModal();
  virtual void EndModalLoop(int nResult);
  int m_nModalResult = 0;

  // ---- Tool tips ----
  // Children of the window get tips asked from this window with TTN_NEEDTEXTW while WF_TOOLTIPS
  // is set; answers whether they were on.
  BOOL EnableToolTips(BOOL bEnable = TRUE);

  // ---- State ----
  DWORD GetStyle() const;
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  int GetDlgCtrlID() const;
  CWnd* GetDlgItem(int nID) const;
  void GetDlgItem(int nID, HWND* phWnd) const;
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetWindow(UINT nCmd) const;
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int nCmdShow);
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsChild(const CWnd* pWnd) const;
  void SetWindowText(LPCWSTR lpszString);
  int GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int nID, LPCWSTR lpszString);
  int GetDlgItemText(int nID, CString& rString) const;
  int GetDlgItemText(int nID, LPWSTR lpStr, int nMaxCount) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const;
  void MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const;
  CWnd* SetFocus();
  static CWnd* PASCAL GetFocus();
  CWnd* SetActiveWindow();
  static CWnd* PASCAL GetActiveWindow();
  BOOL SetForegroundWindow();
  CWnd* SetCapture();
  void SetRedraw(BOOL bRedraw = TRUE);
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgnUpdate = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  void SetFont(HFONT hFont, BOOL bRedraw = TRUE);
  HFONT GetFontHandle() const;
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar();
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);
  int MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption = nullptr, UINT nType = MB_OK);
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  CDC* GetDC();
  int ReleaseDC(CDC* pDC);

  // ---- Default handlers (each passes the message on to the previous procedure) ----
  afx_msg int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // Owner drawing: the control's own DrawItem/MeasureItem first (reflection), else the default.
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

protected:
  DECLARE_MESSAGE_MAP()

private:
  friend LRESULT AfxCallWndProc(CWnd*, HWND, UINT, WPARAM, LPARAM);
  BOOL FilterToolTipNotify(NMHDR* pNMHDR);
  void AddToolsFor(HWND hWndParent);
};

// The window procedure of every attached window.
KYMFC_API LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
KYMFC_API LRESULT AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
// The next window created on this thread is attached to pWnd and subclassed (through WH_CBT).
KYMFC_API void AFXAPI AfxHookWindowCreate(CWnd* pWnd);
// Ends the hook; true when the window was attached.
KYMFC_API BOOL AFXAPI AfxUnhookWindowCreate();
// The dialog procedure of MFC dialogs: everything goes to the dialog's message map first.
KYMFC_API INT_PTR CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
// Frees the temporary objects FromHandle made.
KYMFC_API void AFXAPI AfxUnlockTempMaps();
KYMFC_API BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg);
// Messages after which the modal loop idles again (not mouse moves, paints or WM_NULL).
KYMFC_API BOOL AFXAPI AfxIsIdleMessage(MSG* pMsg);

// What WM_HSCROLL/WM_VSCROLL name as their scroll bar (the layer has no scroll-bar messages).
class KYMFC_API CScrollBar : public CWnd {
public:
  static CScrollBar* PASCAL FromHandle(HWND hWnd);
};

// ---- Dialogs ----
class KYMFC_API CDialog : public CWnd {
public:
  CDialog() noexcept;
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr) noexcept;
  explicit CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr) noexcept;
  ~CDialog() override;

  // Modeless.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual BOOL Create(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
  virtual BOOL CreateIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd = nullptr, HINSTANCE hInst = nullptr);
  // Modal: for a template given by InitModalIndirect, or the one named in the constructor.
  BOOL InitModalIndirect(LPCDLGTEMPLATEW lpDialogTemplate, CWnd* pParentWnd = nullptr);
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  void GotoDlgCtrl(CWnd* pWndCtrl);
  void MapDialogRect(LPRECT lpRect) const;

  // The owner DoModal runs against; disables the owner's top-level window when that is another
  // window (kept in m_hWndTop for PostModal) and hooks the dialog's creation.
  HWND PreModal();
  // Unhooks, detaches, enables m_hWndTop again and tells the application modeless windows may be
  // enabled again.
  void PostModal();
  // Keyboard and mouse input through the dialog manager (IsDialogMessage).
  BOOL PreTranslateInput(MSG* pMsg);

  LPCWSTR m_lpszTemplateName = nullptr;
  HGLOBAL m_hDialogTemplate = nullptr;
  LPCDLGTEMPLATEW m_lpDialogTemplate = nullptr;
  void* m_lpDialogInit = nullptr;
  CWnd* m_pParentWnd = nullptr;
  HWND m_hWndTop = nullptr;
  UINT m_nIDHelp = 0;

protected:
  LRESULT HandleInitDialog(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// ---- Data exchange ----
class KYMFC_API CDataExchange {
public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) noexcept;
  BOOL m_bSaveAndValidate; // TRUE: controls -> variables
  CWnd* m_pDlgWnd;
  HWND m_idLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
  // The control of that id; throws CUserException when there is none.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Shows nothing (headless); ends the exchange with CUserException.
  [[noreturn]] void Fail();
};

// The exchange was refused (a bad value); the user has been told.
class KYMFC_API CUserException : public CException {
public:
  ~CUserException() override;
};
[[noreturn]] KYMFC_API void AfxThrowUserException();

KYMFC_API void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
KYMFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
KYMFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
KYMFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
KYMFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, long& value);
KYMFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value);
KYMFC_API void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
KYMFC_API void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
KYMFC_API void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
KYMFC_API void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);

// ---- The application ----
class KYMFC_API CWinApp : public CCmdTarget {
public:
  explicit CWinApp(LPCWSTR lpszAppName = nullptr) noexcept;
  ~CWinApp() override;
  // Modal dialogs disable other modeless windows of the application while they run; recorded
  // (kymfc::EnableModelessLog), and counted so nested dialogs pair up.
  virtual void EnableModeless(BOOL bEnable);
  HINSTANCE m_hInstance = nullptr;
  LPCWSTR m_pszAppName = nullptr;
  CWnd* m_pMainWnd = nullptr;
  int m_nDisableCount = 0;
};

KYMFC_API CWinApp* AFXAPI AfxGetApp();
KYMFC_API CWnd* AFXAPI AfxGetMainWnd();
KYMFC_API HINSTANCE AFXAPI AfxGetInstanceHandle();
// The module that holds the resource: the resource handle's when it has it, else the
// application's, else the resource handle.
KYMFC_API HINSTANCE AFXAPI AfxFindResourceHandle(LPCWSTR lpszName, LPCWSTR lpszType);
KYMFC_API int AFXAPI AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
KYMFC_API int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));

#include <afxgdi_.h>
#include <afxctl_.h>
