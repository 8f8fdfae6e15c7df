// Tool-bar helpers of the pipe and route dialogs: the bars made in place of a placeholder
// control, button state by command id, separators, child rectangles, the transparency of a
// preview geometry, the plug-in's message box and the tooltip texts of every bar.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <KyrEntityGeometry.h>

// The record TB_SETBUTTONINFOW takes, as the bars expect it.
static_assert(sizeof(TBBUTTONINFOW) == 48, "the button-info record is 48 bytes");

// A flat bar (transparent, with tooltips, no divider) with the buttons and images, sized to
// its buttons and put at the placeholder's top-left corner; the placeholder is hidden. Null
// without buttons or images, without the placeholder, or when no window could be made.
HWND CreateToolbarInPlace(HWND dialog, const TBBUTTON* buttons, int count, int placeholderId, HIMAGELIST images,
                          HIMAGELIST hotImages);
int GetToolbarButtonCount(HWND bar);
bool GetToolbarButtonByIndex(HWND bar, int index, TBBUTTON* button);

// The setters answer whether the bar took the new state (false for a command it lacks);
// IsToolbarButtonChecked answers true for such a command.
bool SetToolbarButtonEnabled(HWND bar, int command, bool enable);
bool SetToolbarButtonChecked(HWND bar, int command, bool checked);
bool IsToolbarButtonChecked(HWND bar, int command);
bool SetToolbarButtonImage(HWND bar, int command, int image);
bool SetToolbarButtonCommandId(HWND bar, int index, int command);
// A separator at the index, the bar grown to it and left where it stood. A bar that refuses
// the separator is put back where it stood too, shown, and the answer is false.
bool InsertToolbarSeparator(HWND bar, int index);
// The child's window rectangle in the parent's client coordinates.
void GetChildRect(HWND parent, HWND child, RECT* rect);
// Extended property 259: 100 transparent, 0 opaque.
void SetGeometryTransparency(KyrEntityGeometry& geometry, bool transparent);
// A message box captioned "Velmara" over the owner, with the host's main window disabled
// while it is open.
int ShowProductMessageBox(HWND owner, const WCHAR* text, UINT flags);
// Answers a bar's tooltip request with the module's string of the button's command: 0 for
// id 0, else 1. The text stays valid until the next request.
LRESULT LoadToolTipText(NMTTDISPINFOW* request);
// Frees the text LoadToolTipText keeps (at unload).
void FreeToolTipText();
