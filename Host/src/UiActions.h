// kyhost's `ui` actions: the user of the headless windows. Actions queue in script order and are
// played by the waits of the next `call`, `run`, `materials` or `spc` (dialog loops, menus, host input);
// what is left then is reported as a note and dropped. The actions and what each does are in the
// table that dispatches them (UiActions, kyhost --help); `answer file PATH|cancel` lives here too.
#pragma once

#include "ActionHelp.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace kyhost {

inline constexpr const char* kUiUsage = "ui ACTION ...";
inline constexpr const char* kUiSummary = "queue what the user does in the next call's windows, or read the UI log "
                                          "and the clipboard (see ui actions below)";

// The ui actions, in the order --help lists them.
std::vector<ActionHelp> UiActions();

// Runs one ui action (args: what follows "ui"). A script error throws ScriptError.
// The UI log lines `ui log` keeps at most (the latest); it notes how many earlier ones went.
inline constexpr size_t kUiLogCap = 10000;

void UiAction(std::ostream& out, const std::string& args);
// After each script line: after `call`, `run`, `materials` and `spc` (and `calc run`,
// `calc results`, which the session passes as `call`), prints what the windows showed (prints,
// refusals, input running out, tooltips; under trace also the menu choices) and reports the
// actions left over. After any line, an action refused because it names a window, control or
// tool-bar button that does not exist throws ScriptError.
void AfterUiLine(std::ostream& out, const std::string& verb, bool trace);
// `answer file PATH|cancel`.
void AnswerFile(const std::string& args);

} // namespace kyhost
