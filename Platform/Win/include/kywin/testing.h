// Control of the Windows stand-in for tests and for the stand-in host: what the user would
// answer, what the process was shown, and the settings a real machine would have.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kywin {

// ---- Modules ----
// Makes GetModuleHandle and LoadLibrary of the module with that name (file stem, any case, with
// or without extension) fail as if it were not there, or undoes it.
KYWIN_API void SetModuleAbsent(std::u16string_view name, bool absent);
// Makes GetProcAddress of one export by name of that module fail (ERROR_PROC_NOT_FOUND), or undoes it.
KYWIN_API void SetProcAbsent(std::u16string_view module, const char* name, bool absent);

// The module whose resources the MFC layer loads from (AfxGetResourceHandle); NULL at start.
KYWIN_API HINSTANCE GetResourceModule();
KYWIN_API void SetResourceModule(HINSTANCE module);

// The language LoadStringW picks tables in (1033 at start); the host's choice.
KYWIN_API void SetUILanguage(LANGID language);
// Maps a drive letter (either case) to a folder of this machine: "C:\\x\\y" is then read as
// FOLDER/x/y. An empty folder removes the mapping. False for a letter outside A to Z. ResetAll
// removes every mapping.
KYWIN_API bool SetDrive(char16_t letter, std::u16string_view folder);
KYWIN_API LANGID GetUILanguage();
// A full disk: WriteFile to files (and kywin::WholeFile) takes that many more bytes in all, then fails with
// ERROR_DISK_FULL (what fits of the failing write is written); nullopt (and ResetAll) removes the
// limit.
KYWIN_API void SetDiskSpace(std::optional<size_t> bytes);

// ---- The user's answers ----
// Message boxes, dialogs, picks in the drawing and file dialogs all take their answers from one
// queue, in order; each takes the first queued answer of its own kind.
enum class AnswerKind { MessageBox, Dialog, Pick, FileDialog, Measure };
struct Answer {
  AnswerKind kind = AnswerKind::MessageBox;
  int value = 0;       // a message box's button (IDYES...), a dialog's end code
  std::u16string text; // a file name, a typed text
};
KYWIN_API void PushAnswer(const Answer& answer);
inline void PushAnswer(AnswerKind kind, int value, std::u16string text = {}) {
  PushAnswer(Answer{kind, value, std::move(text)});
}
KYWIN_API std::optional<Answer> TakeAnswer(AnswerKind kind);
KYWIN_API std::size_t PendingAnswers();
// The answers of one kind still queued.
KYWIN_API std::size_t PendingAnswers(AnswerKind kind);
KYWIN_API void ClearAnswers();

// Every MessageBoxA/W call, in order.
struct MessageBoxCall {
  HWND owner = nullptr;
  std::u16string text;
  std::u16string caption; // "Error" when the call gave none, as Windows shows
  UINT type = 0;          // the MB_* flags
  int answer = 0;
  bool queued = false; // the answer was queued; else the box took its default button
};
KYWIN_API std::vector<MessageBoxCall> MessageBoxLog();
KYWIN_API void ClearMessageBoxLog();

// ---- Files written ----
// The files the process wrote since the last take, each once, in the order first written, as
// absolute POSIX paths (UTF-8): CreateFileW records each file it opens for writing and CopyFileW
// its copy, and a library or the host that writes a file by its own means records it here. A
// process that never takes them keeps the latest kWrittenFilesKept.
inline constexpr std::size_t kWrittenFilesKept = 4096;
KYWIN_API void RecordWrittenFile(std::string_view path);
KYWIN_API std::vector<std::string> TakeWrittenFiles();
// The folders put on the disk after a file was renamed into them (a save replacing a file), in
// order, since the last take; ResetAll drops them.
KYWIN_API std::vector<std::string> TakeFlushedFolders();

// ---- Process end ----
// While trapped, TerminateProcess on the own process and ExitProcess throw this instead of
// ending the process, and the code is kept for TerminationCode().
struct KYWIN_API ProcessTerminated {
  UINT code;
};
KYWIN_API void TrapTermination(bool on); // turning it on forgets an earlier code
KYWIN_API std::optional<UINT> TerminationCode();

// ---- Keys ----
// Holds a virtual key down (or lets it go) for GetKeyState, as a key held while the mouse moves.
KYWIN_API void SetKeyHeld(int virtualKey, bool held);

// ---- Debug output ----
// The texts given to OutputDebugStringA/W, one entry per call.
KYWIN_API std::vector<std::u16string> DebugOutput();
KYWIN_API std::vector<std::u16string> TakeDebugOutput(); // answers the texts and forgets them
KYWIN_API void ClearDebugOutput();

// ---- Clock ----
// Freezes GetSystemTime at this UTC time (GetLocalTime converts it to the process's zone;
// wDayOfWeek is recomputed); a file saved whole meanwhile (WholeFile) is last written at it.
// With a step, each reading moves it on by that many milliseconds after it is read, so that a
// program's run crosses a minute or a day where a test wants it to. UseRealClock returns to the
// system clock.
KYWIN_API void SetClock(const SYSTEMTIME& utc, DWORD stepMilliseconds = 0);
KYWIN_API void UseRealClock();

// ---- Locale ----
// Code pages of CP_ACP and CP_OEMCP: any that iconv knows. False (nothing changed) otherwise.
KYWIN_API bool SetCodePages(UINT acp, UINT oemcp);
// ICU locale of LOCALE_USER_DEFAULT, e.g. "ru", "en_US", "es"; a locale without an order of its
// own sorts in the root order (as English does). False (nothing changed) when ICU cannot open it.
KYWIN_API bool SetCollationLocale(std::string_view icuLocale);
// Turns the compare's fast path for plain text off (or on again), so that its answers can be
// checked against ICU's; on at start and after ResetAll.
KYWIN_API void SetCollationPlainPath(bool on);

// ---- Windows ----
// Forgets every window, window class, posted message, queued user action, timer, hook, menu,
// GDI object, image list and the clipboard, without sending anything; the UI log is emptied and
// the virtual screen and test clock return to their start.
KYWIN_API void ResetWindows();

// The virtual screen. Frame sizes decide how a window's client area sits in its rectangle: a
// caption adds `caption` at the top, WS_THICKFRAME `frame` on each side, WS_DLGFRAME or
// WS_EX_DLGMODALFRAME `dialogFrame`, WS_BORDER 1, WS_EX_CLIENTEDGE 2 more.
struct Screen {
  int width = 1280;
  int height = 1024;
  RECT workArea{0, 0, 1280, 984}; // less a 40-pixel task bar
  POINT cursor{640, 512};
  int caption = 23;
  int frame = 4;
  int dialogFrame = 3;
  int menuHeight = 20;
  int scrollBar = 17; // SM_CXVSCROLL, SM_CYHSCROLL, SM_CXHSCROLL
  int icon = 32;
  int smallIcon = 16;
  bool beep = true;    // SPI_GETBEEP
  COLORREF colors[31]; // GetSysColor, by COLOR_* index
  Screen();            // the colours of a default Windows 10 scheme
};
KYWIN_API Screen GetScreen();
KYWIN_API void SetScreen(const Screen& screen);

// Text metric of every font: each character kCharWidth wide, lines kCharHeight high (ascent 10,
// descent 3), whatever face and size; dialog base units are the same 6 x 13.
constexpr int kTextCharWidth = 6;
constexpr int kTextLineHeight = 13;

// The test clock of GetTickCount, timers and tool-tip delays: starts at 1000 and moves only when
// a test advances it or a `wait` user action runs.
KYWIN_API DWORD TestClock();
// Moves the clock on; due timers fire from the next pump, not from here.
KYWIN_API void AdvanceClock(DWORD milliseconds);

// ---- The user ----
// What a user action works on: a control of a dialog (template id, 0 for the active dialog;
// control id, or a tool-bar button by command), or a window given directly.
struct UiTarget {
  UINT dialog = 0;
  int control = 0;
  int toolbarCommand = 0; // "tb:COMMAND": the button of that command on any tool bar of the dialog
  HWND window = nullptr;  // when set, the dialog and ids are not looked at
};
enum class UiKind {
  Set,   // text: a control's whole text, as if the user selected all and typed it
  Type,  // text: characters typed into the target (or the focus window when none is named)
  Key,   // key: value (virtual key), value2 (modifiers: 1 Shift, 2 Ctrl, 4 Alt) to the focus window
  Click, // left click at the middle of the target (tool-bar button, list-view cell: see Cell)
  DblClick,
  RClick,
  Check,  // value 0/1: clicks a check box or radio button when its state differs; in a list or
          // tree view, the box of row value2 (a tree counts the items shown)
  Select, // text (an item's text) or value (an index when text is empty): combo, list, tab, list
          // view, tree view (a path of item texts split by '>')
  Cell,   // value = row, value2 = column: a click on a list-view cell
  Menu,   // value = command (or text): the choice of the next TrackPopupMenu
  Hover,  // the mouse rests on the target (tool tips ask for their text)
  Drag,   // value = row: a press on a list-view row and a move with the button held, which starts a drag
  Size,   // value x value2: the dialog is sized by its frame
  Close,  // the dialog's close box
  Wait,   // value: milliseconds pass on the test clock; timers fire on the way
  Print,  // the dialog's state dump goes into the UI log, one "print ..." line per line
  // The mouse moves to value,value2 in the target's client area (its middle when value is -1):
  // WM_MOUSEMOVE goes to the window under that point, or to the capture.
  Move,
  Wheel,   // value: wheel delta (120 a notch, negative towards the user) at the target's middle
  Divider, // value = column, value2 = new width (-1: a double click): a list view's header divider
  Expand,  // text (an item path, levels split by '>') or value (#index): a tree item's button
  Icon,    // text (an item path) or value (#index): a click on a tree item's or a list-view row's icon
  RCell,   // value = row, value2 = column: a right click on a list-view cell (a grid's context menu)
};
struct UiAction {
  UiKind kind = UiKind::Click;
  UiTarget target;
  std::u16string text;
  int value = 0;
  int value2 = 0;
};
// Queues an action for the pumps (GetMessageW, PeekMessageW with PM_REMOVE, MsgWaitForMultipleObjects,
// TrackPopupMenu) to play in order. An action on a hidden or disabled window, or inside a disabled
// top-level window, is refused: recorded in the UI log, never delivered.
KYWIN_API void QueueUi(const UiAction& action);
KYWIN_API std::size_t PendingUi();
// Takes the actions left over (for a note), emptying the queue.
KYWIN_API std::vector<UiAction> TakeLeftoverUi();
// Called wherever the user acts next: as a pump is about to play the next queued action (every
// message the earlier ones posted to the windows the pump serves handled), and as a modal window
// is about to be closed for input running out. A test reads the program's state between the
// actions there, inside the modal loops that play them; the function must not pump. An empty
// function (and ResetAll) removes it; it is not called while it runs.
KYWIN_API void SetBeforeUserActs(std::function<void()> call);
// Plays what is queued outside a modal loop (posted messages, actions, paints, timers) until
// nothing is left; never closes anything for input running out.
KYWIN_API void PumpUi();
// The pump of a host input waiting for an answer of that kind: plays the actions queued before the
// first pending answer of the kind (all of them when none is pending), and what they cause.
KYWIN_API void PumpUiFor(AnswerKind kind);
// A host input found nothing queued: "input ran out" goes into the UI log, and each visible
// top-level window that was never closed for input running out is sent WM_CLOSE (a line
// "input ran out: close WINDOW" each). Answers how many were sent one.
KYWIN_API int CloseVisibleForRunOut();
// The visible top-level windows, oldest first, each as the UI log names it ("#32770 1122").
KYWIN_API std::vector<std::u16string> VisibleTopLevelWindows();
// One `ui` line of a kyhost script (without the word "ui"), e.g. "type 1150/1001 12.5",
// "key ctrl+tab", "click 1150/tb:57670", "wait 100". Answers the action, or an error text.
struct UiParse {
  std::optional<UiAction> action;
  std::string error;
};
KYWIN_API UiParse ParseUi(std::string_view line);
KYWIN_API std::string FormatUi(const UiAction& action); // back into the script form

// ---- What the user was shown ----
// The UI log: notifications to parents, window life, focus, activation, menus shown and chosen,
// tool tips, timers, hooks, file dialogs, beeps, refused actions, "input ran out".
KYWIN_API std::vector<std::u16string> UiLog();
KYWIN_API std::vector<std::u16string> TakeUiLog();
KYWIN_API void ClearUiLog();
// The lines drawn by the window's last paint (WM_PAINT or a DC from GetDC), oldest first.
KYWIN_API std::vector<std::u16string> LastPaint(HWND hwnd);
// What is alive now; all zero after a dialog and everything it made are gone.
struct LiveCounts {
  int windows = 0;
  int gdiObjects = 0; // pens, brushes, fonts, bitmaps, DCs and icons made by the code (stock, shared not)
  int imageLists = 0;
  int menus = 0;
  int timers = 0;
  int hooks = 0;
  bool operator==(const LiveCounts&) const = default;
};
KYWIN_API LiveCounts Live();
// The size and resource id of an icon from LoadIconW/LoadImageW (or a system icon), or nothing
// for a handle that is not a live icon.
struct IconInfo {
  int width = 0, height = 0;
  UINT id = 0;
  bool shared = false;
};
KYWIN_API std::optional<IconInfo> IconOf(HICON icon);
// A state dump of the window and its children: per window one line with the control id,
// class, text and state, then its items and cells, indented, then the lines the window adds
// itself when it answers WM_KY_DUMP.
KYWIN_API std::u16string DumpWindow(HWND hwnd);
// Sent (never posted) by DumpWindow, and so by `ui print`, to each window it describes: wParam 0,
// lParam a std::u16string* to which the window may append its own lines, each ended by '\n';
// they are printed indented under the window's line. A window that does not know it adds nothing.
constexpr UINT WM_KY_DUMP = 0x7FF0;

// The list view in report view: the header's height, and the height of every row when the
// list is not owner-drawn (an owner-drawn list asks its parent with WM_MEASUREITEM, starting from
// this height). Row r of the list scrolled to top row t lies at y = header + (r - t) * row height.
constexpr int kListHeaderHeight = 20;
constexpr int kListRowHeight = kTextLineHeight + 4;
// The dialog a UiTarget names (0: the active one), or nullptr.
KYWIN_API HWND FindDialog(UINT templateId);
KYWIN_API HWND ResolveTarget(const UiTarget& target);

// Everything above back to its start state: queues, logs, windows, absent modules, trap, clock,
// code pages, collation locale, UI language, resource module, drives, disk space and the files
// written.
KYWIN_API void ResetAll();

// Drops the settings file kept parsed for the GetPrivateProfile functions (a file read again
// unchanged is not parsed again). Nothing a program sees changes; a fuzz target calls it as an
// input ends, so that the input frees what its reading allocated.
KYWIN_API void ForgetParsedFiles();

} // namespace kywin
