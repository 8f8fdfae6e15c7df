// kyhost's `ui` actions: the user of the headless windows. Actions queue in script order and are
// played by the waits of the next `call`, `run`, `materials` or `spc` (dialog loops, menus, host input);
// what is left then is reported as a note and dropped.
//
//   ui set|type|key|click|dblclick|rclick|check|select|cell|menu|hover|drag|size|close|wait ...
//                      queue one action (targets [DIALOG/]CONTROL, CONTROL or tb:COMMAND)
//   ui print [DIALOG]  queue a print of the dialog's controls (id, class, text, state, items, cells)
//   ui log             print the UI log so far and forget it (the latest kUiLogCap lines, after a
//                      line "ui: ... N earlier lines dropped" when there were more)
//   ui clipboard [TEXT]  print the clipboard's text, or put TEXT on it
//   answer file PATH|cancel  the next file dialog's answer
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

namespace kyhost {

inline constexpr const char* kUiUsage = "ui ACTION ...";
inline constexpr const char* kUiSummary = "queue what the user does in the next call's windows (see below); "
                                          "ui print, ui log, ui clipboard";

// Runs one ui action (args: what follows "ui"). A script error throws ScriptError.
// The UI log lines `ui log` keeps at most (the latest); it notes how many earlier ones went.
inline constexpr size_t kUiLogCap = 10000;

void UiAction(std::ostream& out, const std::string& args);
// After each script line: after `call`, `run`, `materials` and `spc` (and `calc run`,
// `calc results`, which the session passes as `call`), prints what the windows showed (prints,
// refusals, input running out, tooltips; under trace also the menu choices) and reports the
// actions left over.
void AfterUiLine(std::ostream& out, const std::string& verb, bool trace);
// `answer file PATH|cancel`.
void AnswerFile(const std::string& args);

} // namespace kyhost
