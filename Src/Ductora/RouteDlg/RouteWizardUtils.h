// Small window helpers of the route wizard's pages and of the pipe and part dialogs: a number
// read from a dialog edit, and tool-bar button wrappers over the common-control messages.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <KyrString.h>

// The number in the dialog's control, '.' or ',' as decimal separator; 0 for an empty,
// unreadable or overflowing text ("1e999", "inf" and "nan" read as 0), and for a text that is
// not one number as a whole ("100abc", "120mm" and "0x100" read as 0). A disabled control
// reads 0, and with fillDisabled its text becomes "0.000". True only for an enabled control
// that holds a finite number.
bool ReadDialogDouble(HWND dialog, int controlId, double* value, bool fillDisabled);
// Whether an enabled control holds a text that ReadDialogDouble takes for no number, which
// then is that text; a blank text is none (it reads as 0).
bool DialogTextNotNumber(HWND dialog, int controlId, KyrStringW& text);

// An image list of the plug-in's bitmap, the grey 0xC0C0C0 masked out (null when none can be
// made; empty when the bitmap is missing).
HIMAGELIST LoadImages(UINT bitmap, int cx, int cy);

// Unchecks every checked button of the bar whose command is neither of the two kept ones.
void UncheckToolbarButtonsExcept(HWND bar, int keepFirst, int keepSecond);

bool IsToolbarButtonVisible(HWND bar, int command);
bool SetToolbarButtonState(HWND bar, int command, BYTE state);
bool SetToolbarButtonStyle(HWND bar, int command, BYTE style);
bool SetToolbarButtonText(HWND bar, int command, const WCHAR* text);
// Clears or sets TBSTATE_HIDDEN after reading the state; true when the bar took the state.
bool ShowToolbarButton(HWND bar, int command, bool show);
