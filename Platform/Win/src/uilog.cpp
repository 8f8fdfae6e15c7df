// The virtual screen, the UI log, live counts and the state dump of a window tree.
#include "ui.h"

#include <kywin/testing.h>

#include <algorithm>
#include <cstdio>

namespace kywin {

// Answers the metric, colour, cursor and beep calls from one shared Screen, gScreen, so a program
// sees what SetScreen put there and no real display. The UI log is shared state too: text is
// appended to gLogText through OpenLogLine and counts as a line once CloseLogLine records its end
// in gLogEnds. ResetScreenAndLog puts both back to their starting state. DumpWindow turns a window
// tree into text by recursion, asking each control and each window procedure for lines of its own.
Screen::Screen() : colors{} {
  colors[COLOR_SCROLLBAR] = RGB(200, 200, 200);
  colors[COLOR_BACKGROUND] = RGB(0, 0, 0);
  colors[COLOR_ACTIVECAPTION] = RGB(153, 180, 209);
  colors[COLOR_INACTIVECAPTION] = RGB(191, 205, 219);
  colors[COLOR_MENU] = RGB(240, 240, 240);
  colors[COLOR_WINDOW] = RGB(255, 255, 255);
  colors[COLOR_WINDOWFRAME] = RGB(100, 100, 100);
  colors[COLOR_MENUTEXT] = RGB(0, 0, 0);
  colors[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
  colors[COLOR_CAPTIONTEXT] = RGB(0, 0, 0);
  colors[COLOR_HIGHLIGHT] = RGB(0, 120, 215);
  colors[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
  colors[COLOR_BTNFACE] = RGB(240, 240, 240);
  colors[COLOR_BTNSHADOW] = RGB(160, 160, 160);
  colors[COLOR_GRAYTEXT] = RGB(109, 109, 109);
  colors[COLOR_BTNTEXT] = RGB(0, 0, 0);
  colors[COLOR_BTNHIGHLIGHT] = RGB(255, 255, 255);
}

} // namespace kywin

namespace kywin::detail {
namespace {

kywin::Screen gScreen;
// The UI log as one text and where each line ends: a line costs no allocation of its own, which
// matters for the notification line of every list item inserted.
std::u16string gLogText;
// Offsets one past each line's last unit; a line starts where the one before it ends, with no
// separator stored. The lines "ab" and "c" are kept as "abc" with the ends 2 and 3.
std::vector<size_t> gLogEnds;

// Text appended after the last recorded end, a line still open, is not among the lines returned.
std::vector<std::u16string> LogLines() {
  std::vector<std::u16string> lines;
  lines.reserve(gLogEnds.size());
  size_t start = 0;
  for (size_t end : gLogEnds) {
    lines.emplace_back(gLogText, start, end - start);
    start = end;
  }
  return lines;
}

// Both go together: ends without their text would point past it, and text without its ends would
// become the start of the next line closed.
void ClearLog() {
  gLogText.clear();
  gLogEnds.clear();
}

std::u16string Number(long long v) { return Utf8ToUtf16(std::to_string(v)); }

// Appends the window's line, then its control's and its own lines, then its children one level
// deeper. A handle FindWin does not know adds nothing.
void DumpInto(HWND hwnd, int depth, std::u16string& out) {
  const Window* w = FindWin(hwnd);
  if (!w)
    return;
  out.append(static_cast<size_t>(depth) * 2, u' ');
  out += Number(static_cast<long long>(w->isDialog ? w->dialogId : w->id));
  out += u" " + w->className + u" \"" + w->text + u"\"";
  if (!(w->style & WS_VISIBLE))
    out += u" hidden";
  if (w->style & WS_DISABLED)
    out += u" disabled";
  if (GetFocus() == hwnd)
    out += u" focus";
  if (w->coloured) {
    // The longest text is 27 characters and a terminator, since each colour part takes two hex
    // digits.
    char c[40];
    std::snprintf(c, sizeof c, " colours #%02X%02X%02X on #%02X%02X%02X", GetRValue(w->lastTextColor),
                  GetGValue(w->lastTextColor), GetBValue(w->lastTextColor), GetRValue(w->lastBkColor),
                  GetGValue(w->lastBkColor), GetBValue(w->lastBkColor));
    out += Utf8ToUtf16(c);
  }
  if (w->control) {
    std::u16string state;
    w->control->Describe(state);
    // Control lines come indented under the window's line.
    size_t start = 0;
    bool first = true;
    while (start < state.size()) {
      size_t end = state.find(u'\n', start);
      if (end == std::u16string::npos)
        end = state.size();
      std::u16string_view line(state.data() + start, end - start);
      // The control's first line joins the window's line unless it begins with a blank. The others
      // go on lines of their own, their leading blanks replaced by this depth's indent: four
      // spaces at depth 1. Empty lines are dropped.
      if (first && !line.empty() && line[0] != u' ') {
        out += u" " + std::u16string(line);
      } else if (!line.empty()) {
        out += u"\n";
        out.append(static_cast<size_t>(depth) * 2 + 2, u' ');
        // A line of blanks only (an item with an empty text) stays an empty line.
        const size_t text = line.find_first_not_of(u' ');
        out += text == std::u16string_view::npos ? std::u16string() : std::u16string(line.substr(text));
      }
      first = false;
      // Steps over the newline; after a last line without one this is past the size, which ends
      // the loop.
      start = end + 1;
    }
  }
  out += u"\n";
  // The window's own lines, indented under its line.
  std::u16string own;
  // The window procedure fills the local string through the pointer in LPARAM, which works because
  // SendMessageW returns only once the message is handled.
  SendMessageW(hwnd, kywin::WM_KY_DUMP, 0, reinterpret_cast<LPARAM>(&own));
  for (size_t start = 0; start < own.size();) {
    size_t end = own.find(u'\n', start);
    if (end == std::u16string::npos)
      end = own.size();
    out.append(static_cast<size_t>(depth) * 2 + 2, u' ');
    out.append(own, start, end - start);
    out += u"\n";
    start = end + 1;
  }
  // Handling the message runs window code that may destroy the window, so the handle is looked up
  // again and w is not used after the message.
  if (!FindWin(hwnd))
    return;
  for (HWND c : ChildrenOf(hwnd))
    DumpInto(c, depth + 1, out);
}

} // namespace

const kywin::Screen& ScreenSettings() { return gScreen; }
void Log(std::u16string_view line) {
  OpenLogLine().append(line);
  CloseLogLine();
}
// Hands out the shared text itself. A caller may only append, and must close its line before
// another is begun, or the two run together as one.
std::u16string& OpenLogLine() { return gLogText; }
// Closing with nothing appended records an empty line.
void CloseLogLine() { gLogEnds.push_back(gLogText.size()); }
void ResetScreenAndLog() {
  gScreen = kywin::Screen();
  ClearLog();
}

} // namespace kywin::detail

using namespace kywin::detail;

extern "C" {

// Several indices share one field, so a scroll bar has the same thickness both ways and icons are
// square. An index not listed gives 0.
int WINAPI GetSystemMetrics(int nIndex) {
  const kywin::Screen& s = gScreen;
  switch (nIndex) {
  case SM_CXSCREEN: return s.width;
  case SM_CYSCREEN: return s.height;
  case SM_CXVSCROLL:
  case SM_CYHSCROLL:
  case SM_CXHSCROLL: return s.scrollBar;
  case SM_CYCAPTION: return s.caption;
  case SM_CXBORDER:
  case SM_CYBORDER: return 1;
  case SM_CXDLGFRAME:
  case SM_CYDLGFRAME: return s.dialogFrame;
  case SM_CXFRAME:
  case SM_CYFRAME: return s.frame;
  case SM_CXICON:
  case SM_CYICON: return s.icon;
  case SM_CXSMICON:
  case SM_CYSMICON: return s.smallIcon;
  case SM_CYMENU: return s.menuHeight;
  default: return 0;
  }
}

BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT) {
  switch (uiAction) {
  case SPI_GETWORKAREA:
    if (!pvParam)
      return FALSE;
    *static_cast<RECT*>(pvParam) = gScreen.workArea;
    return TRUE;
  case SPI_GETBEEP:
    if (!pvParam)
      return FALSE;
    *static_cast<BOOL*>(pvParam) = gScreen.beep ? TRUE : FALSE;
    return TRUE;
  case SPI_SETBEEP:
    gScreen.beep = uiParam != 0;
    // Logged after the change, so the line tells the new state, even when it equals the old one.
    Log(std::u16string(u"beep switched ") + (gScreen.beep ? u"on" : u"off"));
    return TRUE;
  default: SetLastError(ERROR_INVALID_PARAMETER); return FALSE;
  }
}

// An index outside 0 to 30 gives 0, which is also the value of black.
DWORD WINAPI GetSysColor(int nIndex) { return nIndex >= 0 && nIndex < 31 ? gScreen.colors[nIndex] : 0; }

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (!lpPoint)
    return FALSE;
  *lpPoint = gScreen.cursor;
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  gScreen.cursor = {X, Y};
  return TRUE;
}

BOOL WINAPI MessageBeep(UINT uType) {
  // The cast to int makes 0xFFFFFFFF read as -1 in the log. A beep is logged even while beeping is
  // off, marked as silent.
  Log(u"beep " + Number(static_cast<long long>(static_cast<int>(uType))) + (gScreen.beep ? u"" : u" (silent)"));
  return TRUE;
}

} // extern "C"

namespace kywin {

Screen GetScreen() { return gScreen; }
// Replaces every setting at once; to change one, take GetScreen's copy, alter it and set it back.
void SetScreen(const Screen& screen) { gScreen = screen; }

std::vector<std::u16string> UiLog() { return LogLines(); }
// Copies before clearing. The clearing also drops the text of a line still open.
std::vector<std::u16string> TakeUiLog() {
  std::vector<std::u16string> out = LogLines();
  ClearLog();
  return out;
}
void ClearUiLog() { ClearLog(); }

std::vector<std::u16string> LastPaint(HWND hwnd) {
  const Window* w = FindWin(hwnd);
  return w ? w->lastPaint : std::vector<std::u16string>{};
}

LiveCounts Live() {
  // The values go in by position, so their order must match the fields of LiveCounts. Icons are
  // counted together with the GDI objects.
  return {LiveWindowCount(), LiveGdiObjects() + LiveIcons(), LiveImageLists(), LiveMenus(), LiveTimers(), LiveHooks()};
}

std::u16string DumpWindow(HWND hwnd) {
  std::u16string out;
  DumpInto(hwnd, 0, out);
  return out;
}

} // namespace kywin
