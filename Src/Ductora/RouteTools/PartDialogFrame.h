// What the builder's two part dialogs (assembled bend, joint of tubes) share and can decide
// without a window: the keyboard hook's table, the grid's column widths, the tooltip timer's
// rules, the one active part dialog, and the modeless run's input loop.
#pragma once

#include <windows.h>

#include <KyManagers.h>

#include <functional>

// The focus window class of the preview view.
inline constexpr const WCHAR* kPreviewWindowClass = u"KYR_GL_PREVIEW";
// The toolbar command that restores the saved preview view.
inline constexpr UINT kRestoreViewCommand = 1743;
// The tooltip timer: its id and period.
inline constexpr UINT_PTR kTooltipTimerId = 500;
inline constexpr UINT kTooltipTimerMs = 50;

enum class HookAction {
  PassOn,      // the key goes on to its window
  NextControl, // WM_NEXTDLGCTL forwards
  PrevControl, // WM_NEXTDLGCTL backwards
  ApplyEdit,   // the edit box's text is applied and the box hidden
  CancelEdit,  // the edit box is hidden without applying
  RestoreView, // WM_COMMAND 1743 to the dialog
};

// What the hook does with a key press while a part dialog is active: Tab without Ctrl moves
// between the dialog's controls when the focus is inside it (backwards with Shift), Enter
// and Esc act on the edit box when it has the focus, Home restores the preview's view when
// the focus window's class is the preview's; every other key is passed on.
HookAction DecideHookKey(UINT key, bool ctrlDown, bool shiftDown, bool focusInDialog, bool focusIsEdit,
                         const WCHAR* focusClass);

// The widths of the parameter and value columns: 60 % and 40 % of the grid's client width
// less twice the "WW" width (the number column, and the bend's icon column, are one "WW"
// each). Never below one "WW".
void ComputeColumnWidths(int clientWidth, int wwWidth, int& parameterWidth, int& valueWidth);
// The width a double click on a column divider gives: the widest cell text plus 6.
int FitColumnWidth(int widestText);

enum class TimerAction { None, Start, Stop };
// The tooltip's TTM_TRACKACTIVATE: switching tracking on starts the timer when none runs,
// switching it off stops a running one.
TimerAction OnTrackActivate(bool activate, bool timerRunning);
// A tick hides the tooltip when the cursor is outside it, except a tooltip opened for the
// icon column (which stays until the mouse moves to another cell).
bool TooltipTickHides(bool cursorInTooltip, bool openedForIconColumn);

// The one active part dialog of the process (the hook and the pointer are process-wide).
// Begin fails (and changes nothing) while another dialog is active; End clears only its own.
bool BeginPartDialog(const void* dialog);
void EndPartDialog(const void* dialog);
const void* ActivePartDialog();

// The modeless run's loop: while the window is alive and no result is set, asks the host for
// input with an empty prompt. A cancelled input (Escape or Enter kinds) and any failed input
// end the run as Cancel (2), so a broken input never spins. Answers the result; a run that
// ended without one answers 2.
int RunModelessInput(IKyInput* input, const std::function<bool()>& windowAlive, int& result);
