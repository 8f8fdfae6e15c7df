// The user's actions: where they land, how they are refused, how the pump plays them, and the
// `ui` line of a kyhost script that names them.
#include "ui.h"

#include <algorithm>
#include <charconv>
#include <deque>

namespace kywin::detail {
namespace {

// The value is VK_PACKET, which lets TypeInto send a character that has no key of its own, such as
// an accented letter.
constexpr WPARAM kVkPacket = 0xE7; // typed text: the character rides in the high word of lParam

// The same words serve the log and the lines FormatUi writes. RCell answers "rclick" like RClick,
// because in a script the two differ only by the row and column after the target. A value outside
// the enumeration gives "?".
const char16_t* KindName(kywin::UiKind k) {
  switch (k) {
  case kywin::UiKind::Set: return u"set";
  case kywin::UiKind::Type: return u"type";
  case kywin::UiKind::Key: return u"key";
  case kywin::UiKind::Click: return u"click";
  case kywin::UiKind::DblClick: return u"dblclick";
  case kywin::UiKind::RClick: return u"rclick";
  case kywin::UiKind::Check: return u"check";
  case kywin::UiKind::Select: return u"select";
  case kywin::UiKind::Cell: return u"cell";
  case kywin::UiKind::Menu: return u"menu";
  case kywin::UiKind::Hover: return u"hover";
  case kywin::UiKind::Drag: return u"drag";
  case kywin::UiKind::Size: return u"size";
  case kywin::UiKind::Close: return u"close";
  case kywin::UiKind::Wait: return u"wait";
  case kywin::UiKind::Print: return u"print";
  case kywin::UiKind::Move: return u"move";
  case kywin::UiKind::Wheel: return u"wheel";
  case kywin::UiKind::Divider: return u"divider";
  case kywin::UiKind::Expand: return u"expand";
  case kywin::UiKind::Icon: return u"icon";
  case kywin::UiKind::RCell: return u"rclick";
  }
  return u"?";
}

// Writes a target in the notation Target reads: dialog 1150 with control 1001 gives "1150/1001",
// the dialog alone "1150/", tool-bar command 40 in it "1150/tb:40", and no ids at all "focus". A
// window handle takes precedence over the ids and gives its description for the log instead.
std::u16string TargetText(const kywin::UiTarget& t) {
  if (t.window)
    return Describe(t.window);
  std::u16string s = t.dialog ? N(t.dialog) + u"/" : u"";
  if (t.toolbarCommand)
    return s + u"tb:" + N(t.toolbarCommand);
  return s + (t.control ? N(t.control) : std::u16string(t.dialog ? u"" : u"focus"));
}

// Why the user cannot reach the window, or nullptr.
const char16_t* Unreachable(HWND hwnd) {
  if (!hwnd || !FindWin(hwnd))
    return u"no such window";
  if (!IsWindowVisible(hwnd))
    return u"hidden";
  // Asked separately because the walk below ends at a top-level window, whose parent is null, and
  // so does not come to the desktop.
  if (!IsWindowEnabled(GetDesktopWindow()))
    return u"the desktop is disabled";
  // Goes from the window outwards, so the innermost disabled window decides the wording: the
  // target itself is "disabled", a parent makes it "inside a disabled window". Owners are not
  // looked at, only parents.
  for (HWND h = hwnd; h; h = FindWin(h) ? FindWin(h)->parent : nullptr)
    if (!IsWindowEnabled(h))
      return h == hwnd ? u"disabled" : u"inside a disabled window";
  return nullptr;
}

// Answers true when the action must not go on, after logging one line such as "refused click
// 1150/1001: disabled". A null handle is allowed and is refused as "no such window", so callers
// can pass on a failed lookup unchecked.
bool Refuse(const kywin::UiAction& a, HWND hwnd) {
  const char16_t* why = Unreachable(hwnd);
  if (!why)
    return false;
  Log(u"refused " + std::u16string(KindName(a.kind)) + u" " + TargetText(a.target) + u": " + why);
  return true;
}

// Leaves an active window alone, so it hears no second activation. Activation can run the
// program's own handlers, so a caller that goes on to use the window's record has to look it up
// again, as SetText does.
void Activate(HWND hwnd) {
  HWND top = TopLevelOf(hwnd);
  if (top && GetActiveWindow() != top)
    SetActiveWindow(top);
}

// A client rectangle starts at 0,0, so right and bottom are its width and height: 75 by 23 gives
// the point 37,11.
POINT Middle(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return {r.right / 2, r.bottom / 2};
}

// Converts a copy, since the callers still need the point in client coordinates for the message
// they post next.
void MoveCursor(HWND hwnd, POINT client) {
  POINT s = client;
  ClientToScreen(hwnd, &s);
  SetCursorPos(s.x, s.y);
}

// The mouse buttons held now, as the MK_* bits of a mouse message.
WPARAM ButtonsHeld() {
  WPARAM keys = 0;
  // GetKeyState answers a signed short whose top bit means "down", hence the test for a negative
  // value. Shift and Ctrl are included because mouse messages carry them in the same word.
  if (GetKeyState(VK_LBUTTON) < 0)
    keys |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0)
    keys |= MK_RBUTTON;
  if (GetKeyState(VK_SHIFT) < 0)
    keys |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0)
    keys |= MK_CONTROL;
  return keys;
}

// The window that gets the mouse at a point of `hwnd`: the capture, else the window under it;
// the point comes back in that window's client coordinates.
HWND MouseWindow(HWND hwnd, POINT& p) {
  POINT screen = p;
  ClientToScreen(hwnd, &screen);
  // A window that has captured the mouse gets it wherever the cursor is, so it is asked for before
  // the window under the point. With neither, the caller's window is used and the answer is not
  // null.
  HWND to = GetCapture();
  if (!to)
    to = WindowAt(screen);
  if (!to)
    to = hwnd;
  p = screen;
  ScreenToClient(to, &p);
  return to;
}

// Puts the cursor at the point first, so that code asking for the cursor position agrees with the
// messages. The receiver is chosen once for the whole sequence: a capture taken while the
// button-down is handled does not redirect the button-up posted here.
void PostMouse(HWND hwnd, POINT p, std::initializer_list<UINT> messages) {
  MoveCursor(hwnd, p);
  HWND to = GetCapture() ? GetCapture() : hwnd;
  if (to != hwnd)
    MapWindowPoints(hwnd, to, &p, 1); // the capture hears the point in its own coordinates
  for (UINT m : messages) {
    // The word tells which buttons are down after the event, so a button-up carries 0 while a
    // press or a double click carries its own button.
    WPARAM keys = (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) ? MK_LBUTTON : m == WM_RBUTTONDOWN ? MK_RBUTTON : 0;
    PostInput(to, m, keys, MAKELPARAM(p.x, p.y));
  }
}

void PostKey(HWND to, WPARAM vk, bool up) {
  // The low word is the repeat count, 1. A release also sets bit 30 (the key was down before) and
  // bit 31 (it is going up), so its low 32 bits read 0xC0000001.
  LPARAM l = 1;
  if (up)
    l |= (1L << 30) | static_cast<LPARAM>(1UL << 31);
  PostInput(to, up ? WM_KEYUP : WM_KEYDOWN, vk, l);
}

// The keyboard focus, else the active window. With neither it is null, which Refuse reports.
HWND KeyTarget() { return GetFocus() ? GetFocus() : GetActiveWindow(); }

// Posts one press and release for each UTF-16 unit, so a character outside the basic plane travels
// as two pairs. For 'A' (0x41) the press has the lParam 0x00410001: the character above a repeat
// count of 1.
void TypeInto(HWND to, std::u16string_view text) {
  for (char16_t c : text) {
    const LPARAM l = 1 | (static_cast<LPARAM>(c) << 16);
    PostInput(to, WM_KEYDOWN, kVkPacket, l);
    PostInput(to, WM_KEYUP, kVkPacket, l | (1L << 30) | static_cast<LPARAM>(1UL << 31));
  }
}

} // namespace

namespace {

// Each line of a window's dump (with its menu bar) as a "print" line of the log.
void PrintWindow(const kywin::UiAction& a) {
  // A print is not put through Refuse, so hidden and disabled windows can be dumped too. Without a
  // window or control the dialog id alone picks the window.
  HWND dlg = a.target.window || a.target.control ? kywin::ResolveTarget(a.target) : kywin::FindDialog(a.target.dialog);
  if (!dlg) {
    Log(u"refused print " + TargetText(a.target) + u": no such window");
    return;
  }
  const std::u16string dump = kywin::DumpWindow(dlg) + DescribeMenuBar(dlg);
  // A final line break adds no empty line: "a\nb\n" logs "a" and "b", then start is 4, the size,
  // and the loop ends. Blank lines in the middle are kept.
  for (size_t start = 0; start < dump.size();) {
    size_t end = dump.find(u'\n', start);
    if (end == std::u16string::npos)
      end = dump.size();
    Log(u"print " + dump.substr(start, end - start));
    start = end + 1;
  }
}

// A key with its modifiers, to the target or to the window with the keyboard.
void PressKey(const kywin::UiAction& a) {
  using kywin::UiKind;
  // ParseUi gives a key no target, so keys from a script go to KeyTarget; the other branch serves
  // actions built in code.
  HWND to = a.target.window || a.target.control || a.target.dialog ? kywin::ResolveTarget(a.target) : KeyTarget();
  if (Refuse(a, to))
    return;
  // Focus moves only for a named control or window. A dialog named alone gets the key without
  // taking the focus from the control that has it.
  if (to != GetFocus() && (a.target.control || a.target.window))
    SetFocus(to);
  // The bits are those Key sets: 1 shift, 2 ctrl, 4 alt. Modifiers go down before the key and come
  // up in reverse order after it, so ctrl+shift+a is posted as ctrl down, shift down, A down, A
  // up, shift up, ctrl up.
  std::vector<WPARAM> mods;
  if (a.value2 & 2)
    mods.push_back(VK_CONTROL);
  if (a.value2 & 1)
    mods.push_back(VK_SHIFT);
  if (a.value2 & 4)
    mods.push_back(VK_MENU);
  for (WPARAM m : mods)
    PostKey(to, m, false);
  PostKey(to, static_cast<WPARAM>(a.value), false);
  PostKey(to, static_cast<WPARAM>(a.value), true);
  for (auto it = mods.rbegin(); it != mods.rend(); ++it)
    PostKey(to, *it, true);
}

// The text of an edit or combo box set as the user would: an item of a drop-down list chosen.
void SetText(HWND hwnd, const Window* w, const kywin::UiAction& a) {
  // Both calls can run handlers that destroy the window, and its record with it. The check after
  // them must stay ahead of the first use of w.
  Activate(hwnd);
  SetFocus(hwnd);
  if (!FindWin(hwnd))
    return;
  if (EqualNoCase(w->className, u"EDIT")) {
    // Selecting from 0 to -1 takes the whole text, so the replacement leaves nothing of the old
    // one. TRUE lets the change be undone.
    SendMessageW(hwnd, EM_SETSEL, 0, -1);
    SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(a.text.c_str()));
  } else if (EqualNoCase(w->className, u"COMBOBOX") && (w->style & 3) == CBS_DROPDOWNLIST) {
    if (!UserSelectItem(hwnd, a.text, -1))
      Log(u"refused set " + TargetText(a.target) + u": no item \"" + a.text + u"\"");
  } else if (EqualNoCase(w->className, u"COMBOBOX")) {
    // WM_SETTEXT does not make a combo box tell its parent of an edit, so the two notifications
    // typing would cause are sent by hand, the update before the change.
    SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a.text.c_str()));
    NotifyCommand(hwnd, CBN_EDITUPDATE);
    NotifyCommand(hwnd, CBN_EDITCHANGE);
  } else {
    SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(a.text.c_str()));
  }
}

// A check box, or the box of a list or tree row, set to the state asked for.
void SetCheck(HWND hwnd, const Window* w, const kywin::UiAction& a) {
  // For these two classes value2 is the row and value the state wanted. The helpers answer false
  // when there is no box to set, which is logged here.
  if (EqualNoCase(w->className, u"SysListView32") || EqualNoCase(w->className, u"SysTreeView32")) {
    Activate(hwnd);
    const bool done = EqualNoCase(w->className, u"SysListView32") ? UserListCheck(hwnd, a.value2, a.value != 0)
                                                                  : UserTreeCheck(hwnd, a.value2, a.value != 0);
    if (!done)
      Log(u"refused check " + TargetText(a.target) + u": no check box at " + N(a.value2));
    return;
  }
  // Clicks only if the state differs, since a click on a box that is already right would toggle it
  // away. An indeterminate box counts as not checked: asking for 0 leaves it alone, asking for 1
  // clicks it.
  if ((SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED) != (a.value != 0)) {
    Activate(hwnd);
    PostMouse(hwnd, Middle(hwnd), {WM_LBUTTONDOWN, WM_LBUTTONUP});
  }
}

// The window resized from its bottom right corner, within the sizes it takes.
void SizeWindow(HWND hwnd, const kywin::UiAction& a) {
  RECT r;
  GetWindowRect(hwnd, &r);
  // The top left corner stays and the bottom right one moves. WM_SIZING then hands the rectangle
  // to the window, which may change it, so the final size is computed from r and not from the
  // action.
  r.right = r.left + a.value;
  r.bottom = r.top + a.value2;
  SendMessageW(hwnd, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&r));
  MINMAXINFO mmi{};
  // Defaults for a window that does not answer: no minimum, and the screen's size as the maximum.
  // The window is looked up again before each later step because a handler may have destroyed it.
  mmi.ptMaxTrackSize = {ScreenSettings().width, ScreenSettings().height};
  if (FindWin(hwnd))
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // std::clamp needs its lower bound not to exceed the upper one, so the maximum is raised to the
  // minimum if need be: with a minimum of 300 and a maximum of 200, a width of 250 becomes 300.
  const LONG cx =
      std::clamp<LONG>(r.right - r.left, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
  const LONG cy =
      std::clamp<LONG>(r.bottom - r.top, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
  if (FindWin(hwnd))
    SetWindowPos(hwnd, nullptr, r.left, r.top, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

} // namespace

// Plays one action. Kinds that need no target window, or find it their own way, are dealt with
// first; the rest share one lookup and one refusal check before the switch. Nothing is returned: a
// failure shows only as a "refused" line in the log.
void PlayUi(const kywin::UiAction& a) {
  using kywin::UiKind;
  if (a.kind == UiKind::Wait) {
    Log(u"wait " + N(a.value));
    // A negative time becomes 0, because as a DWORD -1 would be a wait of about 49 days.
    StartWait(static_cast<DWORD>(std::max(a.value, 0)));
    return;
  }
  if (a.kind == UiKind::Print) {
    PrintWindow(a);
    return;
  }
  if (a.kind == UiKind::Menu) {
    // No popup open: the menu bar of the active window, when it has one.
    HWND active = GetActiveWindow();
    // True also when the menu bar refused the choice and logged that itself, so the line below is
    // for having no active window or one without a menu bar.
    if (active && ChooseFromMenuBar(active, a))
      return;
    Log(u"refused menu " + (a.text.empty() ? N(a.value) : a.text) + u": no menu is open");
    return;
  }
  if (a.kind == UiKind::Key) {
    PressKey(a);
    return;
  }
  // Text for the focus goes to whatever has the keyboard, with no activation and no change of
  // focus.
  if (a.kind == UiKind::Type && !a.target.window && !a.target.control && !a.target.toolbarCommand) {
    HWND to = KeyTarget();
    if (Refuse(a, to))
      return;
    TypeInto(to, a.text);
    return;
  }
  HWND hwnd = kywin::ResolveTarget(a.target);
  // Closing and sizing are for whole windows, so a control or the focus stands for the top-level
  // window around it; "close" without a target thus closes the window being worked in.
  if (a.kind == UiKind::Close || a.kind == UiKind::Size)
    hwnd = TopLevelOf(hwnd);
  if (Refuse(a, hwnd))
    return;
  // Not null here, since Refuse has turned away handles without a live window. It may dangle once
  // a handler has run.
  Window* w = FindWin(hwnd);
  switch (a.kind) {
  case UiKind::Set: SetText(hwnd, w, a); return;
  case UiKind::Type:
    Activate(hwnd);
    if (GetFocus() != hwnd)
      SetFocus(hwnd);
    TypeInto(hwnd, a.text);
    return;
  case UiKind::Click:
  case UiKind::DblClick:
  case UiKind::RClick: {
    POINT p = Middle(hwnd);
    // p stays the middle of the window unless a tool-bar command is named. The helper logs its own
    // refusal, so nothing is added here.
    if (a.target.toolbarCommand && !ToolbarButtonPoint(hwnd, a.target.toolbarCommand, &p))
      return;
    Activate(hwnd);
    if (a.kind == UiKind::Click)
      PostMouse(hwnd, p, {WM_LBUTTONDOWN, WM_LBUTTONUP});
    // The second press arrives as WM_LBUTTONDBLCLK in place of a button-down, as Windows delivers
    // it, so the window sees an ordinary click first.
    if (a.kind == UiKind::DblClick)
      PostMouse(hwnd, p, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP});
    if (a.kind == UiKind::RClick)
      PostMouse(hwnd, p, {WM_RBUTTONDOWN, WM_RBUTTONUP});
    return;
  }
  case UiKind::Check: SetCheck(hwnd, w, a); return;
  case UiKind::Select:
    Activate(hwnd);
    // Each helper answers false for a window it does not handle, so they are tried in turn and one
    // refusal is logged only after all three have failed.
    if (!UserSelectItem(hwnd, a.text, a.value) && !UserSelectOther(hwnd, a.text, a.value) &&
        !UserTreeSelect(hwnd, a.text, a.value))
      Log(u"refused select " + TargetText(a.target) + u": no item " +
          (a.text.empty() ? N(a.value) : u"\"" + a.text + u"\""));
    return;
  case UiKind::Cell:
  case UiKind::RCell: {
    POINT p;
    // Asked before Activate, so a cell that does not exist leaves the active window as it was.
    if (!UserCellPoint(hwnd, a.value, a.value2, &p)) {
      Log(u"refused " + std::u16string(KindName(a.kind)) + u" " + TargetText(a.target) + u": no cell " + N(a.value) +
          u"," + N(a.value2));
      return;
    }
    Activate(hwnd);
    if (a.kind == UiKind::Cell)
      PostMouse(hwnd, p, {WM_LBUTTONDOWN, WM_LBUTTONUP});
    else
      PostMouse(hwnd, p, {WM_RBUTTONDOWN, WM_RBUTTONUP});
    return;
  }
  case UiKind::Hover: {
    // A disabled button still shows its tip; a button that is not there is no place to rest on
    // (the middle of the bar would be another button's).
    POINT p = Middle(hwnd);
    if (a.target.toolbarCommand && !ToolbarButtonPoint(hwnd, a.target.toolbarCommand, &p, true))
      return;
    MoveCursor(hwnd, p);
    PostInput(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    UserHover(hwnd, p);
    return;
  }
  case UiKind::Drag:
    if (!UserDrag(hwnd, a.value))
      Log(u"refused drag " + TargetText(a.target) + u": no row " + N(a.value));
    return;
  case UiKind::Size: SizeWindow(hwnd, a); return;
  // Posted and not sent: a handler that opens a modal question then runs from the message loop,
  // not inside this call.
  case UiKind::Close: PostMessageW(hwnd, WM_CLOSE, 0, 0); return;
  case UiKind::Move: {
    // ParseUi leaves -1 in value when the line names no point.
    POINT p = a.value < 0 ? Middle(hwnd) : POINT{a.value, a.value2};
    MoveCursor(hwnd, p);
    // Rewrites p into the receiver's coordinates, so it has to come before the message is built.
    // The buttons held go along so that the receiver can tell a drag from a plain move.
    HWND to = MouseWindow(hwnd, p);
    PostInput(to, WM_MOUSEMOVE, ButtonsHeld(), MAKELPARAM(p.x, p.y));
    return;
  }
  case UiKind::Wheel: {
    POINT p = Middle(hwnd);
    MoveCursor(hwnd, p);
    HWND to = MouseWindow(hwnd, p);
    const POINT screen = ScreenSettings().cursor; // the wheel's point is on the screen
    // The delta is signed and sits in the high word: -120 is packed as 0xFF88, which the receiver
    // reads back as a short.
    PostInput(to, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(ButtonsHeld()), static_cast<WORD>(a.value)),
              MAKELPARAM(screen.x, screen.y));
    return;
  }
  case UiKind::Divider:
    Activate(hwnd);
    if (!UserDivider(hwnd, a.value, a.value2))
      Log(u"refused divider " + TargetText(a.target) + u": no column " + N(a.value));
    return;
  case UiKind::Expand:
    Activate(hwnd);
    if (!UserTreeExpand(hwnd, a.text, a.value))
      Log(u"refused expand " + TargetText(a.target) + u": no item " +
          (a.text.empty() ? N(a.value) : u"\"" + a.text + u"\""));
    return;
  case UiKind::Icon:
    Activate(hwnd);
    if (!UserTreeIcon(hwnd, a.text, a.value) && !UserListIcon(hwnd, a.text, a.value))
      Log(u"refused icon " + TargetText(a.target) + u": no item with an icon " +
          (a.text.empty() ? N(a.value) : u"\"" + a.text + u"\""));
    return;
  // Wait, Print, Menu and Key returned before the switch.
  default: return;
  }
}

} // namespace kywin::detail

namespace kywin {

using namespace detail;

HWND ResolveTarget(const UiTarget& t) {
  // A handle decides alone: when its window is gone the answer is null, even if ids are given too.
  if (t.window)
    return FindWin(t.window) ? t.window : nullptr;
  HWND dlg = FindDialog(t.dialog);
  // The active window stands in only when no dialog was asked for; a dialog id that is not found
  // stays a failure.
  if (!dlg && !t.dialog)
    dlg = GetActiveWindow();
  if (!dlg)
    return nullptr;
  // A dialog named alone is its own target; with no ids at all it is the focus, else the window
  // found above.
  if (!t.control && !t.toolbarCommand)
    return t.dialog ? dlg : (GetFocus() ? GetFocus() : dlg);
  // Breadth first through the dialog and its child dialogs; a visible match wins.
  HWND hidden = nullptr;
  for (HWND h : WindowsBreadthFirst(dlg)) {
    const Window* w = FindWin(h);
    // The list was made before the loop, and the message sent to tool bars below can run code that
    // destroys windows in it.
    if (!w)
      continue;
    bool match;
    if (t.toolbarCommand) {
      // The class is tested first because message numbers from WM_USER up mean something else to
      // each class. The tool bar answers -1 when it has no button with that command.
      match = EqualNoCase(w->className, u"ToolbarWindow32") &&
              SendMessageW(h, WM_USER + 25 /* TB_COMMANDTOINDEX */, static_cast<WPARAM>(t.toolbarCommand), 0) >= 0;
    } else {
      match = static_cast<int>(w->id) == t.control;
    }
    if (match) {
      if (IsWindowVisible(h))
        return h;
      if (!hidden)
        hidden = h;
    }
  }
  // A hidden match is still returned, so Refuse can say "hidden" rather than "no such window".
  return hidden;
}

namespace {

// Cuts the next word off the front of s and leaves the blanks after it. The answer points into the
// caller's text, which must outlive it; it is empty when no word is left.
std::string_view NextWord(std::string_view& s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t')
    ++end;
  std::string_view w = s.substr(0, end);
  s.remove_prefix(end);
  return w;
}

// Works on a copy of the view, so s is not used up. One pair of outer quotes is removed after
// trimming, which is how a text keeps blanks at its ends.
std::string_view Rest(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
    s = s.substr(1, s.size() - 2);
  return s;
}

// The whole text must be a number in range: "12x" and "+5" fail. out is written only on success,
// and the range is checked before narrowing to int.
bool Int(std::string_view s, int& out, int lo, int hi) {
  if (s.empty())
    return false;
  long long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi)
    return false;
  out = static_cast<int>(v);
  return true;
}

// Reads "focus", "1001", "tb:40", or one of the latter two after a dialog id, as in "1150/tb:40".
// For "focus" it leaves t untouched, which ResolveTarget takes as the focus.
bool Target(std::string_view s, UiTarget& t, std::string& error) {
  if (s.empty()) {
    error = "a target is missing";
    return false;
  }
  if (s == "focus")
    return true;
  const size_t slash = s.find('/');
  std::string_view control = s;
  if (slash != std::string_view::npos) {
    int dialog;
    if (!Int(s.substr(0, slash), dialog, 1, 0xFFFF)) {
      error = "bad dialog id in target '" + std::string(s) + "'";
      return false;
    }
    t.dialog = static_cast<UINT>(dialog);
    control = s.substr(slash + 1);
    if (control.empty())
      return true; // "1150/": the dialog itself
  }
  if (control.substr(0, 3) == "tb:") {
    if (!Int(control.substr(3), t.toolbarCommand, 1, 0xFFFF)) {
      error = "bad tool-bar command in target '" + std::string(s) + "'";
      return false;
    }
    return true;
  }
  if (!Int(control, t.control, 1, 0xFFFF)) {
    error = "bad control id in target '" + std::string(s) + "'";
    return false;
  }
  return true;
}

struct KeyName {
  const char* name;
  int vk;
};
// Several names may share a code, such as "esc" and "escape". Names must be in lower case, since
// Key lowers what it is given before comparing.
constexpr KeyName kKeys[] = {
    {"tab", VK_TAB},           {"enter", VK_RETURN},    {"return", VK_RETURN},     {"esc", VK_ESCAPE},
    {"escape", VK_ESCAPE},     {"space", VK_SPACE},     {"backspace", VK_BACK},    {"back", VK_BACK},
    {"delete", VK_DELETE},     {"del", VK_DELETE},      {"insert", VK_INSERT},     {"home", VK_HOME},
    {"end", VK_END},           {"pgup", VK_PRIOR},      {"pgdn", VK_NEXT},         {"left", VK_LEFT},
    {"right", VK_RIGHT},       {"up", VK_UP},           {"down", VK_DOWN},         {"minus", VK_OEM_MINUS},
    {"period", VK_OEM_PERIOD}, {"comma", VK_OEM_COMMA}, {"subtract", VK_SUBTRACT}, {"decimal", VK_DECIMAL},
    {"apps", VK_APPS},
};

// Splits off modifiers at each '+', then reads the key: "Ctrl+Shift+F5" gives mods 2 + 1 = 3 and
// vk 0x70 + 5 - 1 = 0x74.
bool Key(std::string_view spec, int& vk, int& mods, std::string& error) {
  mods = 0;
  std::string lower(spec);
  for (char& c : lower)
    c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  std::string_view s = lower;
  for (;;) {
    const size_t plus = s.find('+');
    // A '+' at the very end stays with the key, so "ctrl+" is reported as an unknown key.
    if (plus == std::string_view::npos || plus + 1 == s.size())
      break;
    std::string_view m = s.substr(0, plus);
    if (m == "shift")
      mods |= 1;
    else if (m == "ctrl")
      mods |= 2;
    else if (m == "alt")
      mods |= 4;
    else {
      error = "unknown modifier '" + std::string(m) + "'";
      return false;
    }
    s.remove_prefix(plus + 1);
  }
  for (const KeyName& k : kKeys)
    if (s == k.name) {
      vk = k.vk;
      return true;
    }
  if (s.size() == 1 && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= '0' && s[0] <= '9'))) {
    // Virtual-key codes of letters are their upper-case ASCII codes, 'a' being 97 - 32 = 65;
    // digits keep theirs.
    vk = s[0] >= 'a' ? s[0] - 32 : s[0];
    return true;
  }
  if (s.size() >= 2 && s[0] == 'f' && Int(s.substr(1), vk, 1, 24)) {
    vk = VK_F1 + vk - 1;
    return true;
  }
  // The form FormatUi writes. The prefix is skipped by hand because from_chars does not accept it.
  if (s.size() > 2 && s.substr(0, 2) == "0x") {
    unsigned v = 0;
    auto [p, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), v, 16);
    if (ec == std::errc() && p == s.data() + s.size() && v > 0 && v < 0xFF) {
      vk = static_cast<int>(v);
      return true;
    }
  }
  error = "unknown key '" + std::string(spec) + "'";
  return false;
}

// click, dblclick, rclick (of a list-view cell too) and hover: a target.
bool ParseClick(std::string_view verb, std::string_view& s, UiAction& a, std::string& e) {
  a.kind = verb == "click"      ? UiKind::Click
           : verb == "dblclick" ? UiKind::DblClick
           : verb == "rclick"   ? UiKind::RClick
                                : UiKind::Hover;
  if (!Target(NextWord(s), a.target, e))
    return false;
  // A right click may name a list-view cell: "rclick TARGET ROW COLUMN".
  if (a.kind == UiKind::RClick && !Rest(s).empty()) {
    a.kind = UiKind::RCell;
    // The left side of || runs first, so the row is taken off the line before the column: "rclick
    // 1001 3 0" is row 3, column 0.
    if (!Int(NextWord(s), a.value, 0, 1 << 30) || !Int(NextWord(s), a.value2, 0, 1 << 30)) {
      e = "rclick wants a row and a column after the list view";
      return false;
    }
  }
  return true;
}

// divider: a target, a column and a width or auto.
bool ParseDivider(std::string_view& s, UiAction& a, std::string& e) {
  a.kind = UiKind::Divider;
  if (!Target(NextWord(s), a.target, e))
    return false;
  const std::string_view column = NextWord(s), width = NextWord(s);
  if (!Int(column, a.value, 0, 1000)) {
    e = "divider wants a column";
    return false;
  }
  if (width == "auto") {
    // UserDivider takes -1 as a double click on the divider; 0 remains a real width.
    a.value2 = -1;
  } else if (!Int(width, a.value2, 0, 100000)) {
    e = "divider wants a width or 'auto'";
    return false;
  }
  return true;
}

// select, expand and icon: a target and an item, by text or #index.
bool ParseItem(std::string_view verb, std::string_view& s, UiAction& a, std::string& e) {
  a.kind = verb == "select" ? UiKind::Select : verb == "expand" ? UiKind::Expand : UiKind::Icon;
  if (!Target(NextWord(s), a.target, e))
    return false;
  std::string_view what = Rest(s);
  // "#3" is the item at index 3, while a lone "#" is taken as a text.
  if (what.size() > 1 && what[0] == '#') {
    if (!Int(what.substr(1), a.value, 0, 1 << 30)) {
      e = "bad item index '" + std::string(what) + "'";
      return false;
    }
  } else if (what.empty()) {
    e = "select wants an item";
    return false;
  } else {
    a.text = Utf8ToUtf16(what);
  }
  return true;
}

// size: [a target,] a width and a height.
bool ParseSize(std::string_view& s, UiAction& a, std::string& e) {
  a.kind = UiKind::Size;
  std::string_view first = NextWord(s);
  std::string_view second = NextWord(s);
  std::string_view third = NextWord(s);
  // Only a third word shows that the first is a target: "size 640 480" has none, "size 1150/ 640
  // 480" has one.
  if (!third.empty()) {
    if (!Target(first, a.target, e))
      return false;
    first = second;
    second = third;
  }
  if (!Int(first, a.value, 1, 100000) || !Int(second, a.value2, 1, 100000)) {
    e = "size wants a width and a height";
    return false;
  }
  return true;
}

} // namespace

// Turns one line into an action, or fills the error and leaves the result's action as constructed,
// since it is copied in only at the end. The helpers each take their words off the front of s, so
// their order is the order of words in the line.
UiParse ParseUi(std::string_view line) {
  UiParse r;
  UiAction a;
  std::string_view s = line;
  const std::string_view verb = NextWord(s);
  std::string& e = r.error;
  auto target = [&]() { return Target(NextWord(s), a.target, e); };
  auto text = [&]() { a.text = Utf8ToUtf16(Rest(s)); };
  if (verb == "set" || verb == "type") {
    a.kind = verb == "set" ? UiKind::Set : UiKind::Type;
    if (!target())
      return r;
    // The text may be empty: "set 1001" clears the control.
    text();
  } else if (verb == "key") {
    a.kind = UiKind::Key;
    const std::string_view spec = NextWord(s);
    if (spec.empty()) {
      e = "a key is missing";
      return r;
    }
    if (!Key(spec, a.value, a.value2, e))
      return r;
  } else if (verb == "click" || verb == "dblclick" || verb == "rclick" || verb == "hover") {
    if (!ParseClick(verb, s, a, e))
      return r;
  } else if (verb == "check") {
    a.kind = UiKind::Check;
    if (!target())
      return r;
    if (!Int(NextWord(s), a.value, 0, 1)) {
      e = "check wants 0 or 1";
      return r;
    }
    const std::string_view row = NextWord(s); // a list-view row or a tree item's index
    if (!row.empty() && !Int(row, a.value2, 0, 1 << 30)) {
      e = "bad row '" + std::string(row) + "'";
      return r;
    }
  } else if (verb == "move") {
    a.kind = UiKind::Move;
    if (!target())
      return r;
    a.value = -1;
    const std::string_view x = NextWord(s);
    if (!x.empty() && (!Int(x, a.value, 0, 100000) || !Int(NextWord(s), a.value2, 0, 100000))) {
      e = "move wants a point: x y (from 0)";
      return r;
    }
  } else if (verb == "wheel") {
    a.kind = UiKind::Wheel;
    if (!target())
      return r;
    // The limits are those of a signed 16-bit number, because PlayUi packs the delta into one word
    // of the message.
    if (!Int(NextWord(s), a.value, -32768, 32767) || a.value == 0) {
      e = "wheel wants a delta (120 a notch)";
      return r;
    }
  } else if (verb == "divider") {
    if (!ParseDivider(s, a, e))
      return r;
  } else if (verb == "select" || verb == "expand" || verb == "icon") {
    if (!ParseItem(verb, s, a, e))
      return r;
  } else if (verb == "cell") {
    a.kind = UiKind::Cell;
    if (!target())
      return r;
    if (!Int(NextWord(s), a.value, 0, 1 << 30) || !Int(NextWord(s), a.value2, 0, 1 << 30)) {
      e = "cell wants a row and a column";
      return r;
    }
  } else if (verb == "menu") {
    a.kind = UiKind::Menu;
    std::string_view what = Rest(s);
    if (what.empty()) {
      e = "menu wants a command or an item text";
      return r;
    }
    // A number from 1 to 65535 is a command; whatever else is there, 70000 included, is looked for
    // as an item's text.
    if (!Int(what, a.value, 1, 0xFFFF))
      a.text = Utf8ToUtf16(what);
  } else if (verb == "drag") {
    a.kind = UiKind::Drag;
    if (!target())
      return r;
    if (!Int(NextWord(s), a.value, 0, 1 << 30)) {
      e = "drag wants a row";
      return r;
    }
  } else if (verb == "size") {
    if (!ParseSize(s, a, e))
      return r;
  } else if (verb == "close") {
    a.kind = UiKind::Close;
    std::string_view t = NextWord(s);
    if (!t.empty() && !Target(t, a.target, e))
      return r;
  } else if (verb == "wait") {
    a.kind = UiKind::Wait;
    if (!Int(NextWord(s), a.value, 0, 3600000)) {
      e = "wait wants milliseconds (0 to 3600000)";
      return r;
    }
  } else {
    e = verb.empty() ? "a ui action is missing" : "unknown ui action '" + std::string(verb) + "'";
    return r;
  }
  // The kinds listed take their text with Rest, which leaves it in s, so the check would reject
  // every one of them. For the others a leftover word is an error: "click 1001 x" gives
  // "unexpected 'x'".
  if (a.kind != UiKind::Set && a.kind != UiKind::Type && a.kind != UiKind::Select && a.kind != UiKind::Menu &&
      a.kind != UiKind::Expand && a.kind != UiKind::Icon && !Rest(s).empty()) {
    e = "unexpected '" + std::string(Rest(s)) + "'";
    return r;
  }
  r.action = a;
  return r;
}

// Writes an action as a line in ParseUi's notation, with the optional parts left out where parsing
// would leave them unset.
std::string FormatUi(const UiAction& a) {
  std::string out = Utf16ToUtf8(KindName(a.kind));
  auto target = [&]() { out += " " + Utf16ToUtf8(TargetText(a.target)); };
  switch (a.kind) {
  case UiKind::Set:
  case UiKind::Type:
    target();
    out += " " + Utf16ToUtf8(a.text);
    break;
  case UiKind::Key: {
    out += " ";
    if (a.value2 & 2)
      out += "ctrl+";
    if (a.value2 & 1)
      out += "shift+";
    if (a.value2 & 4)
      out += "alt+";
    char b[8];
    // Keys are written by code and not by name: enter, 13, comes out as "0x0d", which Key reads
    // back.
    std::snprintf(b, sizeof b, "0x%02x", a.value);
    out += b;
    break;
  }
  case UiKind::Check:
    target();
    out += " " + std::to_string(a.value);
    if (a.value2)
      out += " " + std::to_string(a.value2);
    break;
  case UiKind::Move:
    target();
    // A negative value means the middle of the window and is written as no point.
    if (a.value >= 0)
      out += " " + std::to_string(a.value) + " " + std::to_string(a.value2);
    break;
  case UiKind::Wheel:
    target();
    out += " " + std::to_string(a.value);
    break;
  case UiKind::Divider:
    target();
    out += " " + std::to_string(a.value) + " " + (a.value2 < 0 ? std::string("auto") : std::to_string(a.value2));
    break;
  case UiKind::Select:
  case UiKind::Expand:
  case UiKind::Icon:
    target();
    // The '#' marks an index, so that Key-like digits in a text are not mistaken for one.
    out += " " + (a.text.empty() ? "#" + std::to_string(a.value) : Utf16ToUtf8(a.text));
    break;
  case UiKind::Cell:
  case UiKind::RCell:
    target();
    out += " " + std::to_string(a.value) + " " + std::to_string(a.value2);
    break;
  case UiKind::Menu: out += " " + (a.text.empty() ? std::to_string(a.value) : Utf16ToUtf8(a.text)); break;
  case UiKind::Drag:
    target();
    out += " " + std::to_string(a.value);
    break;
  case UiKind::Size:
    target();
    out += " " + std::to_string(a.value) + " " + std::to_string(a.value2);
    break;
  case UiKind::Wait: out += " " + std::to_string(a.value); break;
  // Clicks, hover, close and print are a verb and a target. A close without ids is written "close
  // focus", which parses to the same target.
  default: target(); break;
  }
  return out;
}

} // namespace kywin
