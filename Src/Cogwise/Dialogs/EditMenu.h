// The edit context menu of the gear dialogs' edit fields on menu and window handles: what
// CStandardMenu (StandardMenu.h) does, kept apart from the class library so that the class
// stays a thin face.
#pragma once

#include <windows.h>

// Commands of the edit menu.
constexpr UINT ID_EDITMENU_UNDO = 25000;
constexpr UINT ID_EDITMENU_CUT = 25001;
constexpr UINT ID_EDITMENU_COPY = 25002;
constexpr UINT ID_EDITMENU_PASTE = 25003;
constexpr UINT ID_EDITMENU_DELETE = 25004;
constexpr UINT ID_EDITMENU_SELECTALL = 25005;

// Texts of its items.
constexpr UINT IDS_EDITMENU_UNDO = 40008;
constexpr UINT IDS_EDITMENU_CUT = 40013;
constexpr UINT IDS_EDITMENU_COPY = 40014;
constexpr UINT IDS_EDITMENU_PASTE = 40015;
constexpr UINT IDS_EDITMENU_DELETE = 40016;
constexpr UINT IDS_EDITMENU_SELECTALL = 40025;

// The standard module series: the first from command 18000 (21 values), the second from
// 19000 (20 values), captioned with these strings.
constexpr UINT ID_SERIES1_FIRST = 18000;
constexpr UINT ID_SERIES2_FIRST = 19000;
constexpr UINT IDS_SERIES1 = 45062;
constexpr UINT IDS_SERIES2 = 45063;
constexpr double kModuleSeries1[] = {1, 1.25, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10, 12, 16, 20, 25, 32, 40, 50, 60, 80, 100};
constexpr double kModuleSeries2[] = {1.125, 1.375, 1.75, 2.25, 2.75, 3.5, 4.5, 5.5, 7,  9,
                                     11,    14,    18,   22,   28,   36,  45,  55,  70, 90};

// A new popup (null when none could be made): Undo, separator, Cut, Copy, Paste, Delete,
// separator, Select all; texts from module's string table (null: the current resource module).
HMENU CreateEditMenuHandle(HINSTANCE module);
// The popup of one series (1 or 2; null for another), "%g" items, new columns at items 0 and 10
// (and 20 of the first).
HMENU CreateSeriesMenuHandle(int series);
// Inserts both series popups into an edit menu at positions 2 and 3 with a separator at 4.
BOOL InsertSeriesMenus(HMENU editMenu, HINSTANCE module);
// Greys what cannot be done to edit now and enables the rest: Paste without text on the
// clipboard, Cut, Copy and Delete without a selection, Undo when the edit cannot undo, Select
// all in an empty edit. Whether the edit is read-only does not count.
void UpdateEditMenuHandle(HMENU menu, HWND edit);
// Carries out an edit command on edit; false for a command that is not one.
bool ExecuteEditCommandHandle(UINT command, HWND edit);
// Whether command is one of the series.
bool IsSeriesCommand(UINT command);
// Writes the text of the chosen series item of menu into edit, a read-only one too: false
// (nothing written) for a command that is no series item of menu.
bool WriteSeriesValue(HMENU menu, UINT command, HWND edit);
