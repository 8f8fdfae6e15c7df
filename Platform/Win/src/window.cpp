// The process-local window registry and its message queue. Single-threaded, like the
// user-interface thread it stands in for: window procedures run on the caller's thread.
#include "internal.h"

#include <kywin/testing.h>

#include <chrono>
#include <deque>
#include <map>
#include <vector>

namespace kywin::detail {
namespace {

struct WindowClass {
  std::u16string name;
  WNDPROC proc;
  HINSTANCE instance;
};

struct Window {
  std::u16string className;
  std::u16string title;
  HWND parent;
  DWORD style;
  WNDPROC proc;
  bool destroying = false;  // a second DestroyWindow from its WM_DESTROY does nothing
};

std::vector<WindowClass> gClasses;
std::map<HWND, Window> gWindows;  // ordered by handle, so by creation
std::deque<MSG> gQueue;
uintptr_t gNextHandle = 0x10000;  // handles are never reused, so a stale one stays invalid
HCURSOR gCursor = nullptr;         // the current cursor

WindowClass* FindClass(std::u16string_view name) {
  for (WindowClass& c : gClasses)
    if (EqualNoCase(c.name, name)) return &c;
  return nullptr;
}

Window* FindWindowByHandle(HWND hwnd) {
  auto it = gWindows.find(hwnd);
  return it == gWindows.end() ? nullptr : &it->second;
}

DWORD TickCount() {
  using namespace std::chrono;
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  if (m.message == WM_QUIT) return true;  // whatever the filter, as Windows does
  if (hwnd && m.hwnd != hwnd) return false;
  return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

}  // namespace
}  // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (FindClass(View(lpWndClass->lpszClassName))) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  gClasses.push_back({std::u16string(View(lpWndClass->lpszClassName)), lpWndClass->lpfnWndProc, lpWndClass->hInstance});
  return static_cast<ATOM>(0xC000 + gClasses.size());  // the range of registered class atoms
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE) {
  WindowClass* c = lpClassName ? FindClass(View(lpClassName)) : nullptr;
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  gClasses.erase(gClasses.begin() + (c - gClasses.data()));
  return TRUE;
}

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  const WindowClass* c = lpClassName ? FindClass(View(lpClassName)) : nullptr;
  if (!c) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  if (hWndParent && !FindWindowByHandle(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND hwnd = reinterpret_cast<HWND>(gNextHandle);
  gNextHandle += 4;
  gWindows[hwnd] = {c->name, std::u16string(View(lpWindowName)), hWndParent, dwStyle, c->proc, false};
  CREATESTRUCTW cs{lpParam, hInstance, hMenu, hWndParent, nHeight, nWidth, Y, X,
                   static_cast<LONG>(dwStyle), lpWindowName, lpClassName, dwExStyle};
  if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return hwnd;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  Window* w = FindWindowByHandle(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->destroying) return TRUE;
  w->destroying = true;
  SendMessageW(hWnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  for (const auto& [handle, window] : gWindows)
    if (window.parent == hWnd) children.push_back(handle);
  for (HWND child : children) DestroyWindow(child);
  gWindows.erase(hWnd);
  std::erase_if(gQueue, [&](const MSG& m) { return m.hwnd == hWnd; });
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return FindWindowByHandle(hWnd) ? TRUE : FALSE; }

LRESULT WINAPI DefWindowProcW(HWND, UINT, WPARAM, LPARAM) { return 0; }

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  for (auto it = gWindows.rbegin(); it != gWindows.rend(); ++it) {
    const Window& w = it->second;
    if (w.parent) continue;
    if (lpClassName && !EqualNoCase(w.className, View(lpClassName))) continue;
    if (lpWindowName && !EqualNoCase(w.title, View(lpWindowName))) continue;
    return it->first;
  }
  return nullptr;
}

HWND WINAPI FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName) {
  return FindWindowW(AnsiArg(lpClassName).get(), AnsiArg(lpWindowName).get());
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  const Window* w = FindWindowByHandle(hWnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const WNDPROC proc = w->proc;  // the procedure may destroy windows, w with them
  return proc(hWnd, Msg, wParam, lParam);
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd && !FindWindowByHandle(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  gQueue.push_back({hWnd, Msg, wParam, lParam, TickCount(), {0, 0}});
  return TRUE;
}

void WINAPI PostQuitMessage(int nExitCode) {
  gQueue.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0, TickCount(), {0, 0}});
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) return FALSE;
  for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
    if (!Matches(*it, hWnd, wMsgFilterMin, wMsgFilterMax)) continue;
    *lpMsg = *it;
    if (wRemoveMsg & PM_REMOVE) gQueue.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!PeekMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
    *lpMsg = {nullptr, WM_QUIT, 0, 0, TickCount(), {0, 0}};
  return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg || !lpMsg->hwnd) return 0;
  return SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

// The system cursors: one fixed handle per cursor id (the id itself), none for modules.
HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(lpCursorName);
  if (hInstance || id == 0 || id > 0xFFFF) return nullptr;
  return reinterpret_cast<HCURSOR>(id);
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  HCURSOR previous = gCursor;
  gCursor = hCursor;
  return previous;
}

HCURSOR WINAPI GetCursor() { return gCursor; }

}  // extern "C"

namespace kywin {

void ResetWindows() {
  gCursor = nullptr;
  gWindows.clear();
  gClasses.clear();
  gQueue.clear();
}

}  // namespace kywin
