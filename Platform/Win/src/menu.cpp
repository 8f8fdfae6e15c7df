// Menus, and the popup menu the user picks from: TrackPopupMenu takes its choice from the next
// user action after WM_INITMENUPOPUP and the measuring of owner-drawn items.
#include "ui.h"

#include <algorithm>
#include <map>

namespace kywin::detail {
namespace {

// Keeps menus in one table of numbered handles and turns a queued user choice into a log line and
// a WM_COMMAND. A popup item stores its submenu's handle in id, so every walk down a menu tree
// looks the next level up in the table again, and a destroyed submenu is simply not found. Insert
// puts items into a level; Item, FindByText and FindInBar search the levels for the state calls,
// the popup menu and the menu bar. The pointers they return go into a level's vector, so they must
// not be kept across an insertion, a removal or a message to the program.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0; // the command, or the submenu of MF_POPUP
  std::u16string text;
  ULONG_PTR data = 0;   // owner-drawn items
  std::u16string drawn; // the text an owner-drawn item drew when last shown
};
struct Menu {
  std::vector<MenuItem> items;
  bool popup = false;
};
// A map keeps its entries in place, so a Menu* outlives the making of other menus, but not the
// destruction of its own.
std::map<HMENU, Menu> gMenus;
// Raised by 4 before use, so the first handle is 0x40004. ResetMenus does not set it back: a
// handle kept from before a reset does not name a newer menu.
uintptr_t gNext = 0x40000;

// Gives nullptr for NULL and for destroyed handles without setting the last error; that is left to
// the callers that report one.
Menu* M(HMENU h) {
  auto it = gMenus.find(h);
  return it == gMenus.end() ? nullptr : &it->second;
}

// The item a (position or command) names; with a command the search goes into submenus.
MenuItem* Item(HMENU h, UINT what, UINT flags, HMENU* owner = nullptr) {
  Menu* m = M(h);
  if (!m)
    return nullptr;
  // A position counts in this one level only, and owner is set even when the position is past the
  // end, so the result must be tested first.
  if (flags & MF_BYPOSITION) {
    if (owner)
      *owner = h;
    return what < m->items.size() ? &m->items[what] : nullptr;
  }
  // MF_BYCOMMAND is 0, so a missing MF_BYPOSITION means a command. The search goes depth first in
  // item order and the first match wins; an item that opens a submenu is not itself a match, since
  // its id is a handle.
  for (MenuItem& i : m->items) {
    if ((i.flags & MF_POPUP)) {
      if (MenuItem* sub = Item(reinterpret_cast<HMENU>(i.id), what, flags, owner))
        return sub;
    } else if (!(i.flags & MF_SEPARATOR) && i.id == what) {
      if (owner)
        *owner = h;
      return &i;
    }
  }
  return nullptr;
}

// "&Save\tCtrl+S" gives "Save". In "A && B" the first mark is kept because another follows it and
// the second is dropped, which gives "A & B".
std::u16string Plain(std::u16string_view text) { // without '&' marks and the accelerator after '\t'
  std::u16string out;
  for (size_t i = 0; i < text.size() && text[i] != u'\t'; ++i) {
    if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] != u'&')
      continue;
    out += text[i];
  }
  return out;
}

// What the user reads on an item: its text, or what an owner-drawn item drew.
const std::u16string& Label(const MenuItem& i) { return (i.flags & MF_OWNERDRAW) ? i.drawn : i.text; }

// The text must come without '&' marks, as only the label is stripped of them. An owner-drawn item
// can match by its text only after TrackPopupMenuEx has recorded what it drew.
MenuItem* FindByText(HMENU h, std::u16string_view text) {
  Menu* m = M(h);
  if (!m)
    return nullptr;
  for (MenuItem& i : m->items) {
    if (i.flags & MF_POPUP) {
      if (MenuItem* sub = FindByText(reinterpret_cast<HMENU>(i.id), text))
        return sub;
    } else if (!(i.flags & MF_SEPARATOR) && EqualNoCase(Plain(Label(i)), text)) {
      return &i;
    }
  }
  return nullptr;
}

// One level on one line, such as "Open | - | Paste [grey] | Recent >"; submenus are marked but not
// entered, and an unknown handle gives an empty text.
std::u16string Shown(HMENU h) {
  std::u16string out;
  Menu* m = M(h);
  for (size_t k = 0; m && k < m->items.size(); ++k) {
    const MenuItem& i = m->items[k];
    if (k)
      out += u" | ";
    if (i.flags & MF_SEPARATOR) {
      out += u"-";
      continue;
    }
    out += (i.flags & MF_OWNERDRAW) ? u"(owner-drawn " + N(static_cast<long long>(i.id)) +
                                          (i.drawn.empty() ? u"" : u" \"" + i.drawn + u"\"") + u")"
                                    : Plain(i.text);
    if (i.flags & (MF_GRAYED | MF_DISABLED))
      out += u" [grey]";
    if (i.flags & MF_CHECKED)
      out += u" [checked]";
    if (i.flags & MF_POPUP)
      out += u" >";
  }
  return out;
}

BOOL Insert(HMENU h, UINT position, UINT flags, UINT_PTR id, LPCWSTR text, bool byPosition) {
  Menu* m = M(h);
  if (!m) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem item;
  // MF_APPEND shares its bit with MF_OWNERDRAW, which the item keeps.
  item.flags = flags & ~static_cast<UINT>(MF_BYPOSITION);
  item.id = id;
  // The flags decide what the text argument is: for an owner-drawn item it is the program's own
  // value, kept unread for the measure and draw messages, and for a bitmap or separator it must
  // not be read as a string either.
  if (flags & MF_OWNERDRAW)
    item.data = reinterpret_cast<ULONG_PTR>(text);
  else if (!(flags & (MF_SEPARATOR | MF_BITMAP)))
    item.text = std::u16string(View(text));
  // The end is the default place: a position past the last item, or a command that this level does
  // not have, appends.
  size_t at = m->items.size();
  if (byPosition) {
    if (position < m->items.size())
      at = position;
  } else {
    // Looks at this level only and passes over submenus, whose id is a handle that could equal a
    // command by chance. Of two items with the same command the later one is taken.
    for (size_t k = 0; k < m->items.size(); ++k)
      if (m->items[k].id == position && !(m->items[k].flags & MF_POPUP))
        at = k;
  }
  m->items.insert(m->items.begin() + static_cast<long>(at), std::move(item));
  return TRUE;
}

// The item a menu-bar choice names (by command or by text), and whether it or a menu above it is
// grey.
MenuItem* FindInBar(HMENU h, const kywin::UiAction& a, bool& grey) {
  Menu* m = M(h);
  if (!m)
    return nullptr;
  // A choice with a text is compared with the stored text, which is empty for owner-drawn items,
  // so those are found by command only.
  for (MenuItem& i : m->items) {
    const bool off = (i.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    if (i.flags & MF_POPUP) {
      if (MenuItem* sub = FindInBar(reinterpret_cast<HMENU>(i.id), a, grey)) {
        // Grey adds up on the way back: an enabled command under a grey submenu counts as grey,
        // since the user could not open the way to it.
        grey = grey || off;
        return sub;
      }
    } else if (!(i.flags & MF_SEPARATOR) &&
               (a.text.empty() ? i.id == static_cast<UINT_PTR>(a.value) : EqualNoCase(Plain(i.text), a.text))) {
      grey = off;
      return &i;
    }
  }
  return nullptr;
}

// Writes the level's own line before those of its submenus, each two spaces further in: "menu bar:
// File >" and then "  menu File: Open | Exit". A submenu that was destroyed adds no line.
void DescribeLevel(HMENU h, const std::u16string& name, int depth, std::u16string& out) {
  Menu* m = M(h);
  if (!m)
    return;
  out.append(static_cast<size_t>(depth) * 2, u' ');
  out += u"menu " + name + u": " + Shown(h) + u"\n";
  for (const MenuItem& i : m->items)
    if (i.flags & MF_POPUP)
      DescribeLevel(reinterpret_cast<HMENU>(i.id), Plain(i.text), depth + 1, out);
}

} // namespace

void ResetMenus() { gMenus.clear(); }
// Submenus count singly: a bar with two popups makes 3.
int LiveMenus() { return static_cast<int>(gMenus.size()); }

std::u16string DescribeMenuBar(HWND hwnd) {
  std::u16string out;
  const Window* w = FindWin(hwnd);
  if (w && !w->parent && w->menu)
    DescribeLevel(w->menu, u"bar", 0, out);
  return out;
}

// False means that the window has no menu bar to choose from. A choice that is refused, as unknown
// or grey, is logged and still returns true.
bool ChooseFromMenuBar(HWND hwnd, const kywin::UiAction& a) {
  const Window* w = FindWin(hwnd);
  if (!w || w->parent || !w->menu)
    return false;
  const std::u16string what = a.text.empty() ? N(a.value) : u"\"" + a.text + u"\"";
  bool grey = false;
  MenuItem* i = FindInBar(w->menu, a, grey);
  if (!i)
    Log(u"refused menu " + what + u": no such item");
  else if (grey)
    Log(u"refused menu " + what + u": grey");
  else {
    // MAKEWPARAM keeps the low 16 bits of the command, with 0 in the high word as for any menu
    // choice. The message is posted, so the program handles it in its message loop and not inside
    // this call.
    const UINT chosen = static_cast<UINT>(i->id);
    Log(u"menu chose " + N(chosen) + (i->text.empty() ? u"" : u" \"" + Plain(i->text) + u"\"") + u" from the bar");
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  }
  return true;
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

HMENU WINAPI CreateMenu() {
  HMENU h = reinterpret_cast<HMENU>(gNext += 4);
  gMenus[h] = Menu{};
  return h;
}

HMENU WINAPI CreatePopupMenu() {
  HMENU h = CreateMenu();
  gMenus[h].popup = true;
  return h;
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  Menu* m = M(hMenu);
  if (!m)
    return FALSE;
  // The submenu handles are copied first because erasing the menu frees its items.
  std::vector<HMENU> subs;
  for (const MenuItem& i : m->items)
    if (i.flags & MF_POPUP)
      subs.push_back(reinterpret_cast<HMENU>(i.id));
  // Erased before going down, so a menu that contains itself ends the recursion: its second lookup
  // finds nothing.
  gMenus.erase(hMenu);
  for (HMENU s : subs)
    DestroyMenu(s);
  return TRUE;
}

HMENU WINAPI LoadMenuIndirectW(const KyWinMenuItem* lpMenuTemplate) {
  if (!lpMenuTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Each level's items into its menu; a template that nests itself stops at a depth no real menu has.
  struct Filler {
    static bool Fill(HMENU menu, const KyWinMenuItem* items, int depth) {
      // The top level has depth 0, so 17 levels are accepted.
      if (depth > 16)
        return false;
      // An entry with all four fields empty ends the list; a separator does not, as its flags are
      // not 0.
      for (size_t i = 0; i < 4096 && (items[i].flags || items[i].id || items[i].text || items[i].popup); ++i) {
        const KyWinMenuItem& item = items[i];
        if (item.flags & MF_POPUP) {
          HMENU sub = CreatePopupMenu();
          // The submenu is filled before it is attached. Until AppendMenuW succeeds the parent
          // does not know it, so a failure has to destroy it here; afterwards destroying the bar
          // reaches it.
          if (!item.popup || !Fill(sub, item.popup, depth + 1) ||
              !AppendMenuW(menu, item.flags, reinterpret_cast<UINT_PTR>(sub), item.text)) {
            DestroyMenu(sub);
            return false;
          }
        } else if (!AppendMenuW(menu, item.flags, item.id, item.text)) {
          return false;
        }
      }
      return true;
    }
  };
  HMENU bar = CreateMenu();
  if (!Filler::Fill(bar, lpMenuTemplate, 0)) {
    DestroyMenu(bar);
    // Set after the clean-up, so that nothing done there can replace the error the caller reads.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return bar;
}

HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
  HRSRC res = FindResourceW(hInstance, lpMenuName, RT_MENU);
  if (!res)
    return nullptr;
  // The resource is read as an array of KyWinMenuItem, not as a binary Windows menu template. Data
  // that cannot be locked arrives as NULL and fails there with ERROR_INVALID_PARAMETER.
  return LoadMenuIndirectW(static_cast<const KyWinMenuItem*>(LockResource(LoadResource(hInstance, res))));
}

BOOL WINAPI IsMenu(HMENU hMenu) { return M(hMenu) ? TRUE : FALSE; }

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  // No level reaches position 0xFFFFFFFF, so Insert takes the end whatever position flag the
  // caller passed.
  return Insert(hMenu, 0xFFFFFFFFu, uFlags, uIDNewItem, lpNewItem, true);
}

BOOL WINAPI InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  return Insert(hMenu, uPosition, uFlags, uIDNewItem, lpNewItem, (uFlags & MF_BYPOSITION) != 0);
}

static BOOL Remove(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroy) {
  HMENU owner = nullptr;
  MenuItem* i = Item(hMenu, uPosition, uFlags, &owner);
  if (!i)
    return FALSE;
  // A command may have been found in a submenu, so the item is erased from the menu that holds it
  // and not from hMenu.
  Menu* m = M(owner);
  const size_t at = static_cast<size_t>(i - m->items.data());
  // Copied because the erase invalidates i, while the submenu's handle is still needed. Without
  // destroy the submenu stays in the table, and the caller has to attach it again or destroy it.
  const MenuItem gone = m->items[at];
  m->items.erase(m->items.begin() + static_cast<long>(at));
  if (destroy && (gone.flags & MF_POPUP))
    DestroyMenu(reinterpret_cast<HMENU>(gone.id));
  return TRUE;
}

BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return Remove(hMenu, uPosition, uFlags, true); }
BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return Remove(hMenu, uPosition, uFlags, false); }

int WINAPI GetMenuItemCount(HMENU hMenu) {
  Menu* m = M(hMenu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  Menu* m = M(hMenu);
  if (!m || nPos < 0 || nPos >= static_cast<int>(m->items.size()))
    return 0xFFFFFFFFu;
  const MenuItem& i = m->items[static_cast<size_t>(nPos)];
  // A submenu has no command, so it answers like a bad position; GetSubMenu gives its handle.
  return (i.flags & MF_POPUP) ? 0xFFFFFFFFu : static_cast<UINT>(i.id);
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  Menu* m = M(hMenu);
  if (!m || nPos < 0 || nPos >= static_cast<int>(m->items.size()))
    return nullptr;
  const MenuItem& i = m->items[static_cast<size_t>(nPos)];
  return (i.flags & MF_POPUP) ? reinterpret_cast<HMENU>(i.id) : nullptr;
}

UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  MenuItem* i = Item(hMenu, uId, uFlags);
  if (!i)
    return 0xFFFFFFFFu;
  if (i->flags & MF_POPUP) {
    Menu* sub = M(reinterpret_cast<HMENU>(i->id));
    // The item count goes above the low byte of flags: a plain submenu of 3 items gives 0x310,
    // which is 3 << 8 with MF_POPUP (0x10).
    return (static_cast<UINT>(sub ? sub->items.size() : 0) << 8) | (i->flags & 0xFF);
  }
  return i->flags & 0xFFFF;
}

UINT WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  MenuItem* i = Item(hMenu, uIDEnableItem, uEnable);
  if (!i)
    return 0xFFFFFFFFu;
  // uEnable carries both how to find the item and its new state. MF_ENABLED is 0, so passing it
  // clears both grey bits; the old bits are returned, and 0xFFFFFFFF is left to mean no such item.
  const UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  MenuItem* i = Item(hMenu, uIDCheckItem, uCheck);
  if (!i)
    return 0xFFFFFFFFu;
  const DWORD old = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
  return old;
}

int WINAPI GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
  MenuItem* i = Item(hMenu, uIDItem, flags);
  if (!i)
    return 0;
  // Without a buffer the answer is the length less the terminator, so a caller can size one. The
  // text is the raw one, with '&' marks and accelerator, and is empty for owner-drawn items.
  if (!lpString || cchMax <= 0)
    return static_cast<int>(i->text.size());
  return CopyOut(i->text, lpString, cchMax);
}

BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
  Window* w = FindWin(hWnd);
  if (!w || w->parent)
    return FALSE;
  // Only the handle is stored: NULL takes the bar away, and the menu that was there before is not
  // destroyed but left to the caller.
  w->menu = hMenu;
  return TRUE;
}

HMENU WINAPI GetMenu(HWND hWnd) {
  Window* w = FindWin(hWnd);
  return w && !w->parent ? w->menu : nullptr;
}

BOOL WINAPI DrawMenuBar(HWND hWnd) { return FindWin(hWnd) ? TRUE : FALSE; }

BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, const void*) {
  if (!M(hMenu) || !FindWin(hwnd)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The program may fill, change or destroy the menu in this message, so the menu is looked up
  // anew after it.
  SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), MAKELPARAM(0, FALSE));
  // Owner-drawn items are measured, then drawn, by the owner.
  if (Menu* m = M(hMenu)) {
    // A copy, because the handlers of the messages below may insert or remove items, which would
    // leave references into the real vector dangling.
    const std::vector<MenuItem> items = m->items;
    HDC dc = GetDC(nullptr);
    int y0 = 0;
    for (size_t k = 0; k < items.size(); ++k) {
      const MenuItem& i = items[k];
      if (!(i.flags & MF_OWNERDRAW) || !FindWin(hwnd))
        continue;
      MEASUREITEMSTRUCT mis{ODT_MENU, 0, static_cast<UINT>(i.id), 0, 0, i.data};
      SendMessageW(hwnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      // The rectangles stack downwards from the measured heights: after an item of height 20, one
      // of height 18 spans 20 to 38. The height is added to y0 only after this item's rectangle is
      // built.
      DRAWITEMSTRUCT dis{ODT_MENU,
                         0,
                         static_cast<UINT>(i.id),
                         ODA_DRAWENTIRE,
                         static_cast<UINT>((i.flags & MF_GRAYED) ? ODS_GRAYED : 0),
                         reinterpret_cast<HWND>(hMenu),
                         dc,
                         {0, y0, static_cast<LONG>(mis.itemWidth), y0 + static_cast<LONG>(mis.itemHeight)},
                         i.data};
      y0 += static_cast<int>(mis.itemHeight);
      // Drops what was drawn on the shared dc before, such as text drawn while measuring, so that
      // the lines read below are this item's own.
      TakeDcLines(dc);
      if (FindWin(hwnd))
        SendMessageW(hwnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      // The first text the owner drew names the item.
      std::u16string drawn;
      for (const std::u16string& line : TakeDcLines(dc)) {
        // The label runs from the first to the last quote of a line that starts with "text ", so
        // quotes inside the label survive.
        const size_t first = line.find(u'"'), last = line.rfind(u'"');
        if (line.rfind(u"text ", 0) == 0 && first != std::u16string::npos && last > first) {
          drawn = line.substr(first + 1, last - first - 1);
          break;
        }
      }
      // The draw handler may have destroyed or shortened the menu, hence the new lookup and the
      // check of k. An item that drew no text loses its earlier label.
      if (Menu* shown = M(hMenu); shown && k < shown->items.size())
        shown->items[k].drawn = drawn;
    }
    ReleaseDC(nullptr, dc);
  }
  if (!M(hMenu) || !FindWin(hwnd)) {
    Log(u"menu destroyed while shown");
    return FALSE;
  }
  // Logged after the drawing, so that owner-drawn items appear with the labels the choice by text
  // is matched against.
  Log(u"menu at " + N(x) + u"," + N(y) + u": " + Shown(hMenu));
  std::optional<kywin::UiAction> pick = TakeMenuAction();
  UINT chosen = 0;
  if (!pick) {
    Log(u"menu cancelled");
  } else {
    MenuItem* i =
        pick->text.empty() ? Item(hMenu, static_cast<UINT>(pick->value), MF_BYCOMMAND) : FindByText(hMenu, pick->text);
    const std::u16string what = pick->text.empty() ? N(pick->value) : u"\"" + pick->text + u"\"";
    if (!i) {
      Log(u"refused menu " + what + u": no such item");
    } else if (i->flags & (MF_GRAYED | MF_DISABLED)) {
      Log(u"refused menu " + what + u": grey");
    } else {
      chosen = static_cast<UINT>(i->id);
      Log(u"menu chose " + N(chosen) + (Label(*i).empty() ? u"" : u" \"" + Plain(Label(*i)) + u"\""));
    }
  }
  if (FindWin(hwnd))
    SendMessageW(hwnd, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
  // With TPM_RETURNCMD the command is the result and no WM_COMMAND follows; otherwise it is posted
  // and the result is just TRUE. A cancelled or refused choice gives 0 either way.
  if (uFlags & TPM_RETURNCMD)
    return static_cast<BOOL>(chosen);
  if (chosen && FindWin(hwnd))
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
  return chosen ? TRUE : FALSE;
}

BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

} // extern "C"
