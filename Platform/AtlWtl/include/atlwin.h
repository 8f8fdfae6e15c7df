// ATL's window classes over the Win layer: the module object, CWindow, message maps with
// alternate maps, CDialogImpl (modal dialogs from templates of the module) and CContainedWindow
// (a control whose messages go through a map of its parent object first).
#pragma once

#include <windows.h>

#include <map>
#include <utility>

// ---- The module ----
class CComModule {
public:
  // The first argument is ignored; only the instance is kept, and DoModal later looks up its
  // dialog template there.
  HRESULT Init(void*, HINSTANCE instance) {
    instance_ = instance;
    return S_OK;
  }
  void Term() { instance_ = nullptr; }
  HINSTANCE GetResourceInstance() const { return instance_; }

private:
  HINSTANCE instance_ = nullptr;
};

// ---- CWindow ----
class CWindow {
public:
  HWND m_hWnd = nullptr;
  // The wrapper does not own the window: it has no destructor that destroys it, and copies simply
  // share the handle.
  CWindow(HWND hwnd = nullptr) : m_hWnd(hwnd) {}
  operator HWND() const { return m_hWnd; }
  void Attach(HWND hwnd) { m_hWnd = hwnd; }
  HWND Detach() {
    HWND h = m_hWnd;
    m_hWnd = nullptr;
    return h;
  }
  BOOL IsWindow() const { return ::IsWindow(m_hWnd); }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
  BOOL SetWindowText(LPCWSTR text) { return ::SetWindowTextW(m_hWnd, text); }
  BOOL SetDlgItemText(int id, LPCWSTR text) { return ::SetDlgItemTextW(m_hWnd, id, text); }
  LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessageW(m_hWnd, msg, w, l); }
  BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL GetClientRect(RECT* r) const { return ::GetClientRect(m_hWnd, r); }
  BOOL GetWindowRect(RECT* r) const { return ::GetWindowRect(m_hWnd, r); }
  // Returns the icon the window had before, as WM_SETICON answers it. Neither icon is destroyed
  // here, so both stay with the caller.
  HICON SetIcon(HICON icon, BOOL big = TRUE) {
    return reinterpret_cast<HICON>(
        SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
  }
  HFONT GetFont() const { return reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)); }
  // Centres the window over `over` (its owner when null, else the work area).
  BOOL CenterWindow(HWND over = nullptr) {
    // Both rectangles start at zero, so a failed query gives an empty one rather than stray
    // values.
    RECT mine{}, area{};
    ::GetWindowRect(m_hWnd, &mine);
    HWND around = over ? over : ::GetWindow(m_hWnd, GW_OWNER);
    if (around)
      ::GetWindowRect(around, &area);
    else
      ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    const int w = mine.right - mine.left, h = mine.bottom - mine.top;
    // Half of the spare room goes on each side: an area from 0 to 1000 and a width of 400 give a
    // left edge of 300. A window larger than the area gets a negative offset and sticks out
    // evenly.
    return ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - w) / 2,
                          area.top + (area.bottom - area.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
};

// ---- Message maps ----
class CMessageMap {
public:
  // TRUE means the message was handled and lResult is the answer; on FALSE the caller goes on with
  // its default handling. dwMsgMapID picks the map, 0 for the main one and other numbers for
  // alternate maps.
  virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID) = 0;

protected:
  // Protected and not virtual, so an object cannot be deleted through a CMessageMap pointer.
  ~CMessageMap() = default;
};

// Opens the function, the switch and map 0, and leaves them open; END_MSG_MAP has to close them.
// The handler macros between are plain if statements, tried in the order written.
#define BEGIN_MSG_MAP(theClass)                                                                   \
public:                                                                                           \
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult, \
                            DWORD dwMsgMapID = 0) override {                                      \
    BOOL bHandled = TRUE;                                                                         \
    (void)hWnd;                                                                                   \
    (void)bHandled;                                                                               \
    switch (dwMsgMapID) {                                                                         \
    case 0:
// bHandled is set to TRUE before each handler. A handler that sets it to FALSE lets the message go
// on to the entries below and, if none takes it, to the default handling.
#define MESSAGE_HANDLER(msg, func)                  \
  if (uMsg == (msg)) {                              \
    bHandled = TRUE;                                \
    lResult = func(uMsg, wParam, lParam, bHandled); \
    if (bHandled)                                   \
      return TRUE;                                  \
  }
#define COMMAND_ID_HANDLER(id, func)                                                          \
  if (uMsg == WM_COMMAND && LOWORD(wParam) == (id)) {                                         \
    bHandled = TRUE;                                                                          \
    lResult = func(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), bHandled); \
    if (bHandled)                                                                             \
      return TRUE;                                                                            \
  }
// The break ends the map before it, so a message for map 0 never runs into the entries of an
// alternate map.
#define ALT_MSG_MAP(msgMapID) \
  break;                      \
  case msgMapID:
#define END_MSG_MAP() \
  break;              \
  default: break;     \
    }                 \
    return FALSE;     \
    }

// ---- Dialogs ----
class CDialogImplBase : public CWindow, public CMessageMap {
public:
  virtual ~CDialogImplBase() = default;
  virtual INT_PTR DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // An unhandled message answers FALSE, which tells the dialog manager to do its default work.
    // WM_NCDESTROY releases the object on both paths, since it is the last message a window gets.
    if (!ProcessWindowMessage(hWnd, uMsg, wParam, lParam, result, 0)) {
      if (uMsg == WM_NCDESTROY)
        Forget(hWnd);
      return FALSE;
    }
    if (uMsg == WM_NCDESTROY)
      Forget(hWnd);
    // The dialog manager reads the answer to WM_INITDIALOG from the return value itself (whether
    // to set the default focus). For other handled messages the result goes into DWLP_MSGRESULT
    // and TRUE is returned.
    if (uMsg == WM_INITDIALOG)
      return static_cast<INT_PTR>(result);
    ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
    return TRUE;
  }
  virtual void OnFinalMessage(HWND) {}
  BOOL EndDialog(INT_PTR code) { return ::EndDialog(m_hWnd, code); }

protected:
  static std::map<HWND, CDialogImplBase*>& Dialogs() {
    static std::map<HWND, CDialogImplBase*> dialogs;
    return dialogs;
  }
  // Holds the dialog that DoModal is about to create until its window sends a first message. It is
  // kept per thread because DialogBoxParamW calls the dialog procedure on the calling thread.
  static CDialogImplBase*& Creating() {
    static thread_local CDialogImplBase* creating = nullptr;
    return creating;
  }
  static INT_PTR CALLBACK StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto it = Dialogs().find(hWnd);
    CDialogImplBase* dialog = it == Dialogs().end() ? nullptr : it->second;
    if (!dialog && Creating()) {
      // The first message from an unknown window binds it to the waiting object. Emptying the slot
      // at once keeps a second window from being bound to the same object.
      dialog = std::exchange(Creating(), nullptr);
      dialog->m_hWnd = hWnd;
      Dialogs()[hWnd] = dialog;
    }
    return dialog ? dialog->DialogProc(hWnd, uMsg, wParam, lParam) : FALSE;
  }
  void Forget(HWND hWnd) {
    // The map entry and the handle are cleared before OnFinalMessage, so an override already sees
    // the object detached. DialogProc touches no member after this call.
    Dialogs().erase(hWnd);
    m_hWnd = nullptr;
    OnFinalMessage(hWnd);
  }
};

// The module whose templates, icons and strings the dialogs use (the program's own at start).
inline CComModule _Module;

template <class T> class CDialogImpl : public CDialogImplBase {
public:
  // -1 when the dialog cannot be made.
  INT_PTR DoModal(HWND parent = ::GetActiveWindow(), LPARAM init = 0) {
    Creating() = this;
    const INT_PTR code =
        ::DialogBoxParamW(_Module.GetResourceInstance(), MAKEINTRESOURCEW(T::IDD), parent, StartDialogProc, init);
    // If the dialog could not be made, no message has emptied the slot; a pointer left there would
    // be bound to the next unknown window.
    Creating() = nullptr;
    return code;
  }
};

// ---- Contained windows ----
class CContainedWindow : public CWindow {
public:
  CContainedWindow(LPCWSTR className, CMessageMap* object, DWORD msgMapID)
      : className_(className), object_(object), mapId_(msgMapID) {}
  ~CContainedWindow() { UnsubclassWindow(); }
  CContainedWindow(const CContainedWindow&) = delete;
  CContainedWindow& operator=(const CContainedWindow&) = delete;

  BOOL SubclassWindow(HWND hwnd) {
    // One object serves one window at a time, so UnsubclassWindow must come before a second use.
    if (!hwnd || m_hWnd)
      return FALSE;
    m_hWnd = hwnd;
    // Entered before the procedure is swapped, so that WindowProc finds the object from its first
    // message on.
    Windows()[hwnd] = this;
    previous_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CContainedWindow::WindowProc)));
    return TRUE;
  }
  HWND UnsubclassWindow() {
    HWND hwnd = m_hWnd;
    // The old procedure is put back only while the window still exists; the map entry and the
    // fields are cleared in either case, so a second call does nothing.
    if (hwnd && previous_ && ::IsWindow(hwnd))
      ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    if (hwnd)
      Windows().erase(hwnd);
    m_hWnd = nullptr;
    previous_ = nullptr;
    return hwnd;
  }
  LPCWSTR className() const { return className_; }

private:
  static std::map<HWND, CContainedWindow*>& Windows() {
    static std::map<HWND, CContainedWindow*> windows;
    return windows;
  }
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    const auto it = Windows().find(hwnd);
    if (it == Windows().end())
      return ::DefWindowProcW(hwnd, msg, w, l);
    CContainedWindow* self = it->second;
    LRESULT result = 0;
    // The owner's map sees the message before the control does. When it handles one, the control's
    // own procedure is not called.
    if (self->object_ && self->object_->ProcessWindowMessage(hwnd, msg, w, l, result, self->mapId_))
      return result;
    // Taken before UnsubclassWindow, which clears previous_; the control must still get its
    // WM_NCDESTROY.
    const WNDPROC previous = self->previous_;
    if (msg == WM_NCDESTROY)
      self->UnsubclassWindow();
    return previous ? ::CallWindowProcW(previous, hwnd, msg, w, l) : ::DefWindowProcW(hwnd, msg, w, l);
  }
  LPCWSTR className_;
  CMessageMap* object_;
  DWORD mapId_;
  WNDPROC previous_ = nullptr;
};
