#include "UiActions.h"

#include "ScriptReader.h"
#include "Session.h"

#include <kywin/utf8.h>
#include <kywin/testing.h>

#include <deque>
#include <ostream>
#include <string_view>
#include <vector>

namespace kyhost {
namespace {

// UI log lines already taken, kept for `ui log`. A session that never asks for them must not
// grow without bound over a day of work: past kUiLogCap lines the earliest go, and the next
// `ui log` says how many ("ui: ... N earlier lines dropped") before the lines it still has.
std::deque<std::u16string> gSeen;
size_t gSeenDropped = 0;

void Keep(std::u16string line) {
  gSeen.push_back(std::move(line));
  while (gSeen.size() > kUiLogCap) {
    gSeen.pop_front();
    ++gSeenDropped;
  }
}

// Lines of the windows' UI log, not yet taken, already looked at for an action that names
// nothing (AfterUiLine).
size_t gScanned = 0;

void Collect() {
  for (std::u16string& line : kywin::TakeUiLog())
    Keep(std::move(line));
  gScanned = 0;
}

} // namespace

namespace {

void UiLog(std::ostream& out, const std::string& rest) {
  if (!rest.empty())
    throw ScriptError("ui log takes nothing");
  Collect();
  if (gSeenDropped)
    out << "ui: ... " << gSeenDropped << " earlier lines dropped\n";
  for (const std::u16string& line : gSeen)
    out << "ui: " << kywin::Utf16ToUtf8(line, kywin::BadText::Keep) << '\n';
  gSeen.clear();
  gSeenDropped = 0;
}

void UiClipboard(std::ostream& out, const std::string& rest) {
  if (!rest.empty()) {
    const std::u16string text = kywin::Utf8ToUtf16(rest, kywin::BadText::Keep);
    if (!OpenClipboard(nullptr))
      throw ScriptError("the clipboard is open");
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR));
    auto* to = static_cast<WCHAR*>(GlobalLock(mem));
    std::copy(text.begin(), text.end(), to);
    to[text.size()] = u'\0';
    GlobalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    return;
  }
  std::u16string text;
  if (IsClipboardFormatAvailable(CF_UNICODETEXT) && OpenClipboard(nullptr)) {
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
      text = static_cast<const WCHAR*>(GlobalLock(h));
    CloseClipboard();
  }
  out << "clipboard: \"" << kywin::Utf16ToUtf8(text, kywin::BadText::Keep) << "\"\n";
}

void UiPrint(std::ostream&, const std::string& rest) {
  kywin::UiAction a;
  a.kind = kywin::UiKind::Print;
  if (!rest.empty()) {
    // A dialog's template id, as in "1150" or "1150/".
    kywin::UiParse p = kywin::ParseUi("close " + rest + (rest.find('/') == std::string::npos ? "/" : ""));
    if (!p.action)
      throw ScriptError("ui print: " + p.error);
    a.target = p.action->target;
  }
  kywin::QueueUi(a);
}

// What the user does in the windows, queued for the next wait to play.
void UiQueue(const std::string& line) {
  kywin::UiParse p = kywin::ParseUi(line);
  if (!p.action)
    throw ScriptError("ui: " + p.error);
  kywin::QueueUi(*p.action);
}

struct UiEntry {
  ActionHelp help;
  // Null: one of the user's actions, read by the windows layer and queued.
  void (*run)(std::ostream& out, const std::string& rest);
};

// The ui actions: what dispatches them is what --help lists. TARGET is [DIALOG/]CONTROL (template
// id and control id, "1150/" the dialog itself, tb:COMMAND a tool-bar button, focus the focus
// window).
const std::vector<UiEntry>& UiEntries() {
  static const std::vector<UiEntry> entries = {
      {{"set", "ui set TARGET TEXT", "set a control's whole text, as if the user selected all and typed it"}, nullptr},
      {{"type", "ui type TARGET TEXT", "type characters into the target"}, nullptr},
      {{"key", "ui key [shift+][ctrl+][alt+]KEY",
        "press a key in the focus window (tab, enter, esc, space, backspace, delete, insert, home, end, pgup, pgdn, "
        "left, right, up, down, minus, period, comma, subtract, decimal, apps, f1 to f24, a letter or digit, 0xVK)"},
       nullptr},
      {{"click", "ui click TARGET", "left click at the middle of the target"}, nullptr},
      {{"dblclick", "ui dblclick TARGET", "double click at the middle of the target"}, nullptr},
      {{"rclick", "ui rclick TARGET [ROW COLUMN]",
        "right click on the target, or on a list-view cell (the editor grid's context menu)"},
       nullptr},
      {{"check", "ui check TARGET 0|1 [ROW]",
        "check or clear a check box or radio button; in a list or tree view the box of row ROW (a tree counts the "
        "items shown)"},
       nullptr},
      {{"select", "ui select TARGET ITEM|#N",
        "select an item by its text or index: combo box, list, tab, list view, tree view (a path of item texts split "
        "by >)"},
       nullptr},
      {{"cell", "ui cell TARGET ROW COLUMN", "click a list-view cell"}, nullptr},
      {{"menu", "ui menu COMMAND|TEXT",
        "choose in the next popup menu or, with none open, in the active dialog's menu bar (by command id or item "
        "text)"},
       nullptr},
      {{"hover", "ui hover TARGET", "rest the mouse on the target (tool tips ask for their text)"}, nullptr},
      {{"drag", "ui drag TARGET ROW", "press a list-view row and move with the button held: a drag starts"}, nullptr},
      {{"size", "ui size [TARGET] WIDTH HEIGHT", "size a dialog by its frame"}, nullptr},
      {{"close", "ui close [TARGET]", "click a dialog's close box"}, nullptr},
      {{"wait", "ui wait MS", "let MS milliseconds (0 to 3600000) pass on the test clock; timers fire on the way"},
       nullptr},
      {{"move", "ui move TARGET [X Y]",
        "move the mouse to X,Y of the target's client area (its middle by default); the window under the point, or "
        "the capture, hears it"},
       nullptr},
      {{"wheel", "ui wheel TARGET DELTA", "turn the mouse wheel at the target's middle (120 a notch)"}, nullptr},
      {{"divider", "ui divider LISTVIEW COLUMN WIDTH|auto",
        "drag a list view's header divider to a width, or double-click it (auto)"},
       nullptr},
      {{"expand", "ui expand TREE PATH|#N", "click a tree item's button (path levels split by >)"}, nullptr},
      {{"icon", "ui icon TREE|LISTVIEW PATH|TEXT|#N",
        "click a tree item's icon (the cursor resting there) or a list-view row's small icon"},
       nullptr},
      {{"print", "ui print [DIALOG]",
        "queue a print of the dialog's controls (id, class, text, state, items, cells) and its menu bar"},
       UiPrint},
      {{"log", "ui log",
        "print the UI log since the last ui log (the latest 10000 lines, after a line \"ui: ... N earlier lines "
        "dropped\" when there were more)"},
       UiLog},
      {{"clipboard", "ui clipboard [TEXT]", "print the clipboard's text, or put TEXT on it"}, UiClipboard},
  };
  return entries;
}

} // namespace

std::vector<ActionHelp> UiActions() {
  std::vector<ActionHelp> help;
  for (const UiEntry& entry : UiEntries())
    help.push_back(entry.help);
  return help;
}

void UiAction(std::ostream& out, const std::string& args) {
  const size_t blank = args.find(' ');
  const std::string verb = args.substr(0, blank);
  const std::string rest = blank == std::string::npos ? std::string() : args.substr(blank + 1);
  for (const UiEntry& entry : UiEntries())
    if (verb == entry.help.name)
      return entry.run ? entry.run(out, rest) : UiQueue(args);
  throw ScriptError(verb.empty() ? std::string("ui: a ui action is missing") : "ui: unknown ui action '" + verb + "'");
}

namespace {

// A refusal because the action names a window or control that does not exist (a dialog or
// control id, or a tool-bar button, that no window has): a slip of the script, not a user
// trying a hidden or disabled control, so the script ends as for a missing record.
bool NamesNothing(const std::u16string& line) {
  const auto endsWith = [&line](std::u16string_view tail) {
    return line.size() >= tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
  };
  return line.rfind(u"refused", 0) == 0 && (endsWith(u": no such window") || endsWith(u": no such button"));
}

} // namespace

void AfterUiLine(std::ostream& out, const std::string& verb, bool trace) {
  std::string missing;
  const auto look = [&missing](const std::u16string& line) {
    if (missing.empty() && NamesNothing(line))
      missing = kywin::Utf16ToUtf8(line, kywin::BadText::Keep);
  };
  if (verb != "call" && verb != "run" && verb != "materials" && verb != "spc") {
    // What another line played stays in the log for the next of these and `ui log`; only an
    // action that names nothing is looked for, once.
    const std::vector<std::u16string> log = kywin::UiLog();
    if (log.size() < gScanned)
      gScanned = 0;
    for (size_t i = gScanned; i < log.size(); ++i)
      look(log[i]);
    gScanned = log.size();
  } else {
    const std::vector<std::u16string> log = kywin::TakeUiLog();
    for (size_t i = 0; i < log.size(); ++i) {
      const std::u16string& line = log[i];
      // What was asked for (print), what went wrong or ran out, and the tooltips the user read;
      // the menu choices only retell the session's own ui actions.
      const bool shown = line.rfind(u"print", 0) == 0 || line.rfind(u"refused", 0) == 0 ||
                         line.rfind(u"input ran out", 0) == 0 || (trace && line.rfind(u"menu chose", 0) == 0) ||
                         line.rfind(u"tooltip", 0) == 0;
      if (shown)
        out << "ui: " << kywin::Utf16ToUtf8(line, kywin::BadText::Keep) << '\n';
      if (i >= gScanned)
        look(line);
      Keep(line);
    }
    gScanned = 0;
    for (const kywin::UiAction& a : kywin::TakeLeftoverUi())
      out << "note: ui action left over: " << kywin::FormatUi(a) << '\n';
  }
  if (!missing.empty())
    throw ScriptError(
        "ui: " + missing + ": the action names a window or control that does not exist (a dialog " +
        "and a control by their ids, DIALOG/CONTROL; a tool-bar button by its command, DIALOG/tb:COMMAND)");
}

void AnswerFile(const std::string& args) {
  // The word cancel cancels; a file of that name is "cancel".
  if (args == "cancel") {
    kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDCANCEL);
    return;
  }
  const std::string path = script::Path(args, "answer file", "a path or cancel");
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, kywin::Utf8ToUtf16(path, kywin::BadText::Keep));
}

} // namespace kyhost
