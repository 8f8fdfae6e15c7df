/*
 * Makes the popup menu of an edit control and carries out its commands. The menu can also get two
 * popups of module values, placed by position, so InsertSeriesMenus relies on the item order
 * CreateEditMenuHandle lays down. UpdateEditMenuHandle greys the items to suit the edit's present
 * state. A chosen command belongs either to ExecuteEditCommandHandle or to WriteSeriesValue, and
 * each returns false for the other's commands.
 */
#include "Dialogs/EditMenu.h"

#include "Dialogs/DialogValues.h"

#include <kywin/module.h>
#include <kywin/testing.h>

#include <iterator>

namespace {

// The by flag tells whether item is a command or a position; popups have no command and need the
// position.
void Enable(HMENU menu, UINT item, UINT by, bool enabled) {
  EnableMenuItem(menu, item, by | (enabled ? MF_ENABLED : MF_GRAYED));
}

} // namespace

HMENU CreateEditMenuHandle(HINSTANCE module) {
  HMENU menu = CreatePopupMenu();
  if (!menu)
    return nullptr;
  HINSTANCE texts = module ? module : kywin::GetResourceModule();
  const struct {
    UINT command, text;
  } items[] = {{ID_EDITMENU_UNDO, IDS_EDITMENU_UNDO},
               {0, 0},
               {ID_EDITMENU_CUT, IDS_EDITMENU_CUT},
               {ID_EDITMENU_COPY, IDS_EDITMENU_COPY},
               {ID_EDITMENU_PASTE, IDS_EDITMENU_PASTE},
               {ID_EDITMENU_DELETE, IDS_EDITMENU_DELETE},
               {0, 0},
               {ID_EDITMENU_SELECTALL, IDS_EDITMENU_SELECTALL}};
  for (const auto& item : items) {
    if (!item.command) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    // Zeroed, so a text that cannot be loaded gives an empty caption; longer texts are cut to 63
    // characters.
    WCHAR text[64] = {};
    LoadStringW(texts, item.text, text, 64);
    AppendMenuW(menu, MF_STRING, item.command, text);
  }
  return menu;
}

HMENU CreateSeriesMenuHandle(int series) {
  if (series != 1 && series != 2)
    return nullptr;
  const double* values = series == 1 ? kModuleSeries1 : kModuleSeries2;
  const size_t count = series == 1 ? std::size(kModuleSeries1) : std::size(kModuleSeries2);
  const UINT first = series == 1 ? ID_SERIES1_FIRST : ID_SERIES2_FIRST;
  HMENU menu = CreatePopupMenu();
  // Each tenth value starts a new column: values 0 to 9, then 10 to 19. The command is the series'
  // first id plus the index, the range IsSeriesCommand tests.
  for (size_t i = 0; menu && i < count; ++i)
    AppendMenuW(menu, MF_STRING | (i % 10 == 0 ? MF_MENUBREAK : 0), first + static_cast<UINT>(i),
                FormatNumberG(values[i]));
  return menu;
}

BOOL InsertSeriesMenus(HMENU editMenu, HINSTANCE module) {
  HINSTANCE texts = module ? module : kywin::GetResourceModule();
  // Undo and a separator hold positions 0 and 1, so the series go to 2 and 3, and the separator
  // added last goes to 4, ahead of Cut.
  for (int series = 1; series <= 2; ++series) {
    HMENU popup = CreateSeriesMenuHandle(series);
    WCHAR caption[64] = {};
    LoadStringW(texts, series == 1 ? IDS_SERIES1 : IDS_SERIES2, caption, 64);
    if (!popup || !InsertMenuW(editMenu, static_cast<UINT>(series + 1), MF_BYPOSITION | MF_POPUP,
                               reinterpret_cast<UINT_PTR>(popup), caption)) {
      // Once inserted, a popup is owned by the edit menu and destroyed with it; one that was not
      // inserted has to be destroyed here.
      if (popup)
        DestroyMenu(popup);
      return FALSE;
    }
  }
  return InsertMenuW(editMenu, 4, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
}

void UpdateEditMenuHandle(HMENU menu, HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Equal ends mean a bare caret, with nothing to cut, copy or delete.
  const bool selection = start != end;
  Enable(menu, ID_EDITMENU_UNDO, MF_BYCOMMAND, SendMessageW(edit, EM_CANUNDO, 0, 0) != 0);
  Enable(menu, ID_EDITMENU_CUT, MF_BYCOMMAND, selection);
  Enable(menu, ID_EDITMENU_COPY, MF_BYCOMMAND, selection);
  // Windows also offers CF_TEXT when the clipboard holds Unicode text, so one test covers both.
  Enable(menu, ID_EDITMENU_PASTE, MF_BYCOMMAND, IsClipboardFormatAvailable(CF_TEXT));
  Enable(menu, ID_EDITMENU_DELETE, MF_BYCOMMAND, selection);
  // With -1 the message counts the unselected characters on the lines the selection touches, so
  // the item is greyed for an empty field and for one line that is already wholly selected.
  Enable(menu, ID_EDITMENU_SELECTALL, MF_BYCOMMAND, SendMessageW(edit, EM_LINELENGTH, static_cast<WPARAM>(-1), 0) > 0);
  // The series popups, where the menu has them.
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i)
    if (GetSubMenu(menu, i))
      Enable(menu, static_cast<UINT>(i), MF_BYPOSITION, true);
}

bool ExecuteEditCommandHandle(UINT command, HWND edit) {
  switch (command) {
  case ID_EDITMENU_UNDO: SendMessageW(edit, EM_UNDO, 0, 0); return true;
  case ID_EDITMENU_CUT: SendMessageW(edit, WM_CUT, 0, 0); return true;
  case ID_EDITMENU_COPY: SendMessageW(edit, WM_COPY, 0, 0); return true;
  case ID_EDITMENU_PASTE: SendMessageW(edit, WM_PASTE, 0, 0); return true;
  case ID_EDITMENU_DELETE: SendMessageW(edit, WM_CLEAR, 0, 0); return true;
  case ID_EDITMENU_SELECTALL:
    // From 0 to -1 selects the whole text.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    return true;
  default: return false;
  }
}

// The upper bounds come from the array lengths, so adding a value widens the range; the two id
// ranges must not run into each other.
bool IsSeriesCommand(UINT command) {
  return (command >= ID_SERIES1_FIRST && command < ID_SERIES1_FIRST + std::size(kModuleSeries1)) ||
         (command >= ID_SERIES2_FIRST && command < ID_SERIES2_FIRST + std::size(kModuleSeries2));
}

bool WriteSeriesValue(HMENU menu, UINT command, HWND edit) {
  if (!IsSeriesCommand(command) || !IsWindow(edit))
    return false;
  WCHAR text[64] = {};
  // The value is taken from the item's caption, so the edit gets exactly the text the user saw. A
  // search by command also looks into popups, so menu may be the whole edit menu.
  if (GetMenuStringW(menu, command, text, 64, MF_BYCOMMAND) <= 0)
    return false;
  // Replaces the entire content, not just the selection.
  SetWindowTextW(edit, text);
  return true;
}
