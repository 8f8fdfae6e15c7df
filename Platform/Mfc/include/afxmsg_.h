// Message maps of the MFC stand-in: the map records and the entry macros.
//
// A map is a table of entries ended by a zero entry, chained to the base class's map. Each entry
// carries a small adapter (a captureless lambda made by the macro, inside the class's own member
// function, so it may call protected handlers) that unpacks the message parameters and calls the
// handler with its MFC signature; the adapter answers whether the handler took the message.
//
// Kinds of entries, by nMessage:
//   WM_xxx (nID 0)            a window message; adapter(target, wParam, lParam, &result)
//   WM_COMMAND                a command (nCode: notification code) for ids nID..nLastID;
//                             adapter(target, id, code, nullptr)
//   WM_NOTIFY                 a notification (nCode) for ids nID..nLastID;
//                             adapter(target, id, AFX_NOTIFY*, nullptr)
//   WM_REFLECT_BASE + ...     the same, reflected back to the control that sent them
#pragma once

#include <windows.h>

#define PASCAL
#define AFXAPI
#define afx_msg

class CCmdTarget;

typedef BOOL (*AFX_PMSGADAPTER)(CCmdTarget* target, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  AFX_PMSGADAPTER pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// What a WM_NOTIFY handler is called with.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

// A reflected WM_CTLCOLORxxx.
struct AFX_CTLCOLOR {
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};

#define WM_REFLECT_BASE 0xBC00
#define WM_CTLCOLOR 0x0019
#define CN_COMMAND 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_BTN 3

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                          \
    typedef theClass ThisClass;                                                     \
    typedef baseClass TheBaseClass;                                                 \
    static_assert(sizeof(ThisClass) > 0);                                           \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, nullptr }                                                                       \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

// The object the adapter works on.
#define AFX_THIS_ (static_cast<ThisClass*>(t_))
#define AFX_ADAPTER_(...)                                         \
  [](CCmdTarget* t_, WPARAM w_, LPARAM l_, LRESULT* r_) -> BOOL { \
    (void)t_, (void)w_, (void)l_, (void)r_;                       \
    __VA_ARGS__                                                   \
  }
#define AFX_MSG_(msg, ...) {msg, 0, 0, 0, AFX_ADAPTER_(__VA_ARGS__)},
#define AFX_PT_ CPoint(GET_X_LPARAM(l_), GET_Y_LPARAM(l_))

// ---- Window messages ----
#define ON_WM_CREATE() \
  AFX_MSG_(WM_CREATE, *r_ = AFX_THIS_->OnCreate(reinterpret_cast<LPCREATESTRUCTW>(l_)); return TRUE;)
#define ON_WM_DESTROY() AFX_MSG_(WM_DESTROY, AFX_THIS_->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() AFX_MSG_(WM_NCDESTROY, AFX_THIS_->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() AFX_MSG_(WM_CLOSE, AFX_THIS_->OnClose(); return TRUE;)
#define ON_WM_KILLFOCUS() \
  AFX_MSG_(WM_KILLFOCUS, AFX_THIS_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(w_))); return TRUE;)
#define ON_WM_HELPINFO() AFX_MSG_(WM_HELP, *r_ = AFX_THIS_->OnHelpInfo(reinterpret_cast<HELPINFO*>(l_)); return TRUE;)
#define ON_WM_LBUTTONDOWN() \
  AFX_MSG_(WM_LBUTTONDOWN, AFX_THIS_->OnLButtonDown(static_cast<UINT>(w_), AFX_PT_); return TRUE;)
#define ON_WM_LBUTTONUP() AFX_MSG_(WM_LBUTTONUP, AFX_THIS_->OnLButtonUp(static_cast<UINT>(w_), AFX_PT_); return TRUE;)
#define ON_WM_LBUTTONDBLCLK() \
  AFX_MSG_(WM_LBUTTONDBLCLK, AFX_THIS_->OnLButtonDblClk(static_cast<UINT>(w_), AFX_PT_); return TRUE;)
#define ON_WM_RBUTTONDOWN() \
  AFX_MSG_(WM_RBUTTONDOWN, AFX_THIS_->OnRButtonDown(static_cast<UINT>(w_), AFX_PT_); return TRUE;)
#define ON_WM_MOUSEMOVE() AFX_MSG_(WM_MOUSEMOVE, AFX_THIS_->OnMouseMove(static_cast<UINT>(w_), AFX_PT_); return TRUE;)
#define ON_WM_KEYDOWN() \
  AFX_MSG_(WM_KEYDOWN, AFX_THIS_->OnKeyDown(static_cast<UINT>(w_), LOWORD(l_), HIWORD(l_)); return TRUE;)
#define ON_WM_CHAR() AFX_MSG_(WM_CHAR, AFX_THIS_->OnChar(static_cast<UINT>(w_), LOWORD(l_), HIWORD(l_)); return TRUE;)
#define ON_WM_GETDLGCODE() AFX_MSG_(WM_GETDLGCODE, *r_ = AFX_THIS_->OnGetDlgCode(); return TRUE;)
#define ON_WM_HSCROLL()                                                                                      \
  AFX_MSG_(WM_HSCROLL,                                                                                       \
           AFX_THIS_->OnHScroll(LOWORD(w_), HIWORD(w_), CScrollBar::FromHandle(reinterpret_cast<HWND>(l_))); \
           return TRUE;)
#define ON_WM_VSCROLL()                                                                                      \
  AFX_MSG_(WM_VSCROLL,                                                                                       \
           AFX_THIS_->OnVScroll(LOWORD(w_), HIWORD(w_), CScrollBar::FromHandle(reinterpret_cast<HWND>(l_))); \
           return TRUE;)
#define ON_WM_DRAWITEM()                                                                                     \
  AFX_MSG_(WM_DRAWITEM, AFX_THIS_->OnDrawItem(static_cast<int>(w_), reinterpret_cast<LPDRAWITEMSTRUCT>(l_)); \
           *r_ = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM()                                                                                           \
  AFX_MSG_(WM_MEASUREITEM, AFX_THIS_->OnMeasureItem(static_cast<int>(w_), reinterpret_cast<LPMEASUREITEMSTRUCT>(l_)); \
           *r_ = TRUE; return TRUE;)
// WM_CTLCOLORxxx of the children, as one message (lParam: AFX_CTLCOLOR*).
#define ON_WM_CTLCOLOR()                                                                            \
  AFX_MSG_(WM_CTLCOLOR, {                                                                           \
    auto* c_ = reinterpret_cast<AFX_CTLCOLOR*>(l_);                                                 \
    *r_ = reinterpret_cast<LRESULT>(                                                                \
        AFX_THIS_->OnCtlColor(CDC::FromHandle(c_->hDC), CWnd::FromHandle(c_->hWnd), c_->nCtlType)); \
    return TRUE;                                                                                    \
  })
// The control's own colours: HBRUSH CtlColor(CDC*, UINT); a null brush leaves it to the parent.
#define ON_WM_CTLCOLOR_REFLECT()                                             \
  AFX_MSG_(WM_REFLECT_BASE + WM_CTLCOLOR, {                                  \
    auto* c_ = reinterpret_cast<AFX_CTLCOLOR*>(l_);                          \
    HBRUSH b_ = AFX_THIS_->CtlColor(CDC::FromHandle(c_->hDC), c_->nCtlType); \
    *r_ = reinterpret_cast<LRESULT>(b_);                                     \
    return b_ != nullptr;                                                    \
  })
// LRESULT handler(WPARAM, LPARAM), for any message (user messages included).
#define ON_MESSAGE(message, memberFxn) AFX_MSG_(message, *r_ = AFX_THIS_->memberFxn(w_, l_); return TRUE;)

// ---- Commands (menus, buttons, tool bars) ----
#define AFX_CMD_(code, id, last, ...) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(last), AFX_ADAPTER_(__VA_ARGS__)},
#define ON_COMMAND(id, memberFxn) AFX_CMD_(CN_COMMAND, id, id, AFX_THIS_->memberFxn(); return TRUE;)
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  AFX_CMD_(CN_COMMAND, id, idLast, AFX_THIS_->memberFxn(static_cast<UINT>(w_)); return TRUE;)
#define ON_CONTROL(code, id, memberFxn) AFX_CMD_(code, id, id, AFX_THIS_->memberFxn(); return TRUE;)

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)

// ---- Notifications (WM_NOTIFY) ----
#define AFX_NFY_(msg, code, id, last, ...) \
  {msg, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(last), AFX_ADAPTER_(__VA_ARGS__)},
#define AFX_N_ (reinterpret_cast<AFX_NOTIFY*>(l_))
// void handler(NMHDR*, LRESULT*)
#define ON_NOTIFY(code, id, memberFxn) \
  AFX_NFY_(WM_NOTIFY, code, id, id, AFX_THIS_->memberFxn(AFX_N_->pNMHDR, AFX_N_->pResult); return TRUE;)
// BOOL handler(UINT id, NMHDR*, LRESULT*): false passes the notification on.
#define ON_NOTIFY_EX(code, id, memberFxn) \
  AFX_NFY_(WM_NOTIFY, code, id, id,       \
           return AFX_THIS_->memberFxn(static_cast<UINT>(w_), AFX_N_->pNMHDR, AFX_N_->pResult);)

// ---- Reflected to the control ----
// void handler(NMHDR*, LRESULT*): the parent no longer hears of it.
#define ON_NOTIFY_REFLECT(code, memberFxn) \
  AFX_NFY_(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, AFX_THIS_->memberFxn(AFX_N_->pNMHDR, AFX_N_->pResult); return TRUE;)
// BOOL handler(NMHDR*, LRESULT*): false lets the parent handle it too.
#define ON_NOTIFY_REFLECT_EX(code, memberFxn) \
  AFX_NFY_(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0, return AFX_THIS_->memberFxn(AFX_N_->pNMHDR, AFX_N_->pResult);)
#define ON_CONTROL_REFLECT(code, memberFxn) \
  AFX_NFY_(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, AFX_THIS_->memberFxn(); return TRUE;)
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
  AFX_NFY_(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0, return AFX_THIS_->memberFxn();)
