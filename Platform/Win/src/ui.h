// The window model shared by the sources of the headless user interface; not exported.
#pragma once

#include "internal.h"

#include <kywin/testing.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kywin::detail {

// Control state kept by a built-in window class; each class derives its own.
struct ControlState {
  virtual ~ControlState() = default;
  // One line per item/cell for the state dump (kywin::DumpWindow, `ui print`).
  virtual void Describe(std::u16string& out) const { (void)out; }
  const void* kind = nullptr; // the tag of the class that made it (StateOf)
};

// What every message on its way to the window reads (its procedure, whether it still lives, its
// control state, whom it notifies) comes first, in one cache line: a list being filled gets
// thousands of messages, each looked at by several procedures.
struct alignas(64) Window {
  HWND handle = nullptr;
  WNDPROC proc = nullptr;
  std::unique_ptr<ControlState> control;
  HWND parent = nullptr; // children only
  UINT_PTR id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int calls = 0;           // procedure calls in progress
  bool destroying = false; // DestroyWindow has begun
  bool destroyed = false;  // erased when the last call returns
  bool redraw = true;      // WM_SETREDRAW
  bool invalid = false;    // made true only by MarkInvalid, which lists the window for the pump
  bool listed = false;     // in the pump's list of windows that may wait for paint
  bool isDialog = false;
  UINT dialogId = 0; // the template's resource id (0 for indirect ones)
  std::u16string className;
  std::u16string text;
  HWND owner = nullptr; // top-level windows only
  RECT rect{};          // children: in the parent's client coordinates; top-level: on the screen
  HINSTANCE instance = nullptr;
  LONG_PTR userData = 0;
  // Dialogs.
  DLGPROC dlgProc = nullptr;
  LONG_PTR msgResult = 0; // DWLP_MSGRESULT
  LONG_PTR dlgUser = 0;   // DWLP_USER
  bool ended = false;     // EndDialog was called
  INT_PTR endCode = 0;
  int defId = IDOK; // DM_SETDEFID
  HWND lastFocus = nullptr;
  SIZE baseUnits{6, 13}; // of the dialog's font
  // Painting.
  HFONT font = nullptr;
  HICON icons[2]{};
  HMENU menu = nullptr;
  COLORREF lastTextColor = 0, lastBkColor = 0; // WM_CTLCOLOR* answer recorded for the dump
  bool coloured = false;                       // a paint asked the parent for them
  std::vector<std::u16string> lastPaint;
  // The windows whose parent this is, in creation order, until their records go: a dialog looks
  // its controls up by id many times over, which must not walk every window each time.
  std::vector<Window*> children;
};

// The control state of the window's class, made on first use; nullptr for one of another class.
// A state carries the address of its class's tag, which tells the classes apart with one look at
// the object rather than at its type record, on the path of every message.
template <class T> inline char kStateKind = 0;
template <class T> [[gnu::noinline]] T* MakeState(Window* w) {
  auto made = std::make_unique<T>();
  made->kind = &kStateKind<T>;
  T* state = made.get();
  w->control = std::move(made);
  return state;
}
template <class T> T* StateOf(Window* w) {
  if (!w)
    return nullptr;
  ControlState* state = w->control.get();
  if (!state)
    return MakeState<T>(w);
  return state->kind == &kStateKind<T> ? static_cast<T*>(state) : nullptr;
}

// Messages go to the same few windows over and over (a list being filled gets thousands, each
// looked up on its way through every procedure), so a lookup tries a small cache indexed by the
// handle, here inline, before the map. Handles are never reused; a window's slot is emptied when
// its record goes.
struct CachedWindow {
  HWND handle = nullptr;
  Window* window = nullptr;
};
inline constexpr size_t kWindowCacheSlots = 64;
extern CachedWindow gWindowCache[kWindowCacheSlots] __attribute__((visibility("hidden")));
inline size_t WindowCacheIndex(HWND hwnd) { return (reinterpret_cast<uintptr_t>(hwnd) >> 2) % kWindowCacheSlots; }
Window* FindAnyWinInMap(HWND hwnd); // and caches it

// Also those destroyed whose calls still run.
inline Window* FindAnyWin(HWND hwnd) {
  const CachedWindow& slot = gWindowCache[WindowCacheIndex(hwnd)];
  return slot.handle == hwnd && hwnd ? slot.window : FindAnyWinInMap(hwnd);
}
// Live windows only (not destroyed).
inline Window* FindWin(HWND hwnd) {
  Window* w = FindAnyWin(hwnd);
  return w && !w->destroyed ? w : nullptr;
}
template <class T> T* State(HWND hwnd) { return StateOf<T>(FindWin(hwnd)); }
std::vector<HWND> ChildrenOf(HWND parent); // in creation (z) order
// The first of the parent's children (in creation order) with that id; null when none has it.
// Found without listing the children: dialogs ask for their items over and over.
HWND ChildWithId(HWND parent, int id);
std::vector<HWND> TopLevelWindows();
// The live windows below root, breadth first, each window's children in creation order (as
// walking ChildrenOf level by level gives); for nullptr every window, the top-level ones first.
std::vector<HWND> WindowsBreadthFirst(HWND root);
// The windows with an invalid area that WM_PAINT would reach: live, redraw on, and shown with
// every parent up to a top-level window; in creation order, each with its depth (0 top-level).
std::vector<std::pair<HWND, int>> WindowsToPaint();
// Of two windows at one depth below their top-level windows, whether the first comes before the
// second going breadth first: the one whose line of parents branches off first (handles grow with
// creation). Both must be reached from a top-level window through live parents.
bool SameDepthBefore(const Window* a, const Window* b);
// The windows reached from a top-level window whose control state carries that class tag (see
// MakeState), in breadth-first order.
std::vector<HWND> WindowsWithState(const void* kind);
// The most recently made window reached from a top-level window through live parents for which
// the test holds; nullptr when none.
HWND NewestWindowWhere(const std::function<bool(const Window&)>& test);
// Marks the window's area invalid (to be painted when the pump comes to it).
void MarkInvalid(Window* w);
// The window was shown or moved under another parent: its invalid descendants may now be shown.
void ListInvalidBelow(Window* w);
HWND TopLevelOf(HWND hwnd);
// Sends to the parent: WM_COMMAND with the control's id and code, or WM_NOTIFY with a header
// filled from the control. Recorded in the UI log.
LRESULT NotifyCommand(HWND control, UINT code);
LRESULT NotifyParent(HWND control, NMHDR* header, UINT code);
// The window whose client area holds the screen point, deepest child first; visible ones only.
HWND WindowAt(POINT screen);

// The UI log (kywin::UiLog): a whole line, or one written in place between OpenLogLine and
// CloseLogLine (appended to the text OpenLogLine answers; nothing else may log in between).
void Log(std::u16string_view line);
std::u16string& OpenLogLine();
void CloseLogLine();
std::u16string Describe(HWND hwnd); // "EDIT 1001" / "#32770 1150" / "0x10004"

// Test clock and timers (pump.cpp).
DWORD Now();
void DropTimersOf(HWND hwnd);

// The modal windows that wait in a loop, innermost last (dialog.cpp, pump.cpp).
std::vector<HWND>& ModalStack();

// Built-in classes (controls.cpp and friends): registered at start and after a reset.
void RegisterBuiltInClasses();
LRESULT CALLBACK DialogWindowProc(HWND, UINT, WPARAM, LPARAM);
// The template id the next indirect dialog gets (kywin::SetNextDialogTemplateId).
void SetPendingDialogId(UINT id);

// Hooks (input.cpp): false when a WH_CBT hook refuses.
bool RunCbtHook(int code, HWND hwnd, void* data);
// The posted messages of a window are dropped with it (pump.cpp).
void DropPosted(HWND hwnd);
void RegisterSystemClass(const char16_t* name, WNDPROC proc);
int LiveWindowCount();

// Virtual screen.
const kywin::Screen& ScreenSettings();

// Text metrics: every character is kCharWidth wide and kCharHeight high.
constexpr int kCharWidth = 6;
constexpr int kCharHeight = 13;
constexpr int kCharAscent = 10;
inline int TextWidth(std::u16string_view text) { return static_cast<int>(text.size()) * kCharWidth; }

// Copies text into a caller's buffer of `capacity` characters: at most capacity - 1 and a
// terminator; answers the characters copied.
int CopyOut(std::u16string_view text, LPWSTR buffer, int capacity);

// Per reset.
void ResetUi();
void ResetScreenAndLog();
void ResetGdi();
void ResetInput();
void ResetMenus();
void ResetClipboard();
void ResetImageLists();
bool ClipboardText(std::u16string& out);
void ClipboardSetText(std::u16string_view text);

// User actions (uiactions.cpp, controls).
void StartWait(DWORD ms);
void PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool UserSelectItem(HWND hwnd, std::u16string_view text, int index);
bool UserSelectOther(HWND hwnd, std::u16string_view text, int index); // tab, list view
bool UserCellPoint(HWND listView, int row, int column, POINT* client);
bool UserDrag(HWND listView, int row);
void UserHover(HWND hwnd, POINT client);
// The middle of a tool-bar button, refused (and logged) when it has no such button or the button
// is hidden; a disabled one is refused too unless `disabledToo` (a tip still shows over it).
bool ToolbarButtonPoint(HWND toolbar, int command, POINT* client, bool disabledToo = false);
// A list view's (or header's) divider after `column` dragged to `width`, or double-clicked (-1).
bool UserDivider(HWND hwnd, int column, int width);
// Tree views (treeview.cpp): an item by path ("Root>Child", case ignored) or by index in the
// order shown; selecting clicks its label, expanding clicks its button.
bool UserTreeSelect(HWND tree, std::u16string_view path, int index);
bool UserTreeExpand(HWND tree, std::u16string_view path, int index);
bool UserTreeCheck(HWND tree, int index, bool on);
bool UserTreeIcon(HWND tree, std::u16string_view path, int index);
// A click on the small icon of a list-view row (found by its first cell's text, else by index).
bool UserListIcon(HWND listView, std::u16string_view text, int index);
bool UserListCheck(HWND listView, int row, bool on);
// Mouse messages a tool tip watches through TTF_SUBCLASS tools (controls2.cpp).
void RelayToSubclassingTips(const MSG& message);
std::optional<kywin::UiAction> TakeMenuAction();
// The menu bar of a top-level window, one line per menu ("menu NAME: item | item"); empty without.
std::u16string DescribeMenuBar(HWND hwnd);
// A `menu` action with no popup open picks from the menu bar of that window (posting its command,
// or logging the refusal); false when the window has no menu bar.
bool ChooseFromMenuBar(HWND hwnd, const kywin::UiAction& a);
std::u16string N(long long v);

// Live counts (kywin::LiveCounts).
int LiveGdiObjects();
// The lines drawn on a DC of no window (the screen's) since the last take; emptied.
std::vector<std::u16string> TakeDcLines(HDC hdc);
int LiveImageLists();
int LiveMenus();
int LiveTimers();
int LiveHooks();
int LiveIcons(); // resources.cpp
// A new icon (not shared) of the size, live until DestroyIcon (resources.cpp).
HICON NewOwnIcon(int cx, int cy);
void ResetIcons();
// FindResourceW of bitmaps, icons and tool bars (resources.cpp).
HRSRC FindOtherResource(HMODULE module, UINT id, LPCWSTR type);

} // namespace kywin::detail
