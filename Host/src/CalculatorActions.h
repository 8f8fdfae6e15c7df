// kyhost's calculator actions: the session holds one calculator at a time, made by its
// class (or its short name) through the host's object manager and driven through the gear
// calculator interface, as the host's list of analyses drives it. The actions and what each
// does are in the table that dispatches them (CalculatorActions, kyhost --help).
#pragma once

#include "ActionHelp.h"

#include <windows.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace kyhost {

inline constexpr const char* kCalculatorUsage = "calc ACTION ...";
inline constexpr const char* kCalculatorSummary = "drive a gear calculator (see calc actions below)";

// A calculator's short name for `calc new`.
struct CalculatorName {
  const char* name;
  const GUID* classId;
  const char* title;
};
const std::vector<CalculatorName>& CalculatorNames();

// The calc actions, in the order --help lists them.
std::vector<ActionHelp> CalculatorActions();

// Runs one calc action (args: what follows "calc"). A script error throws ScriptError.
void CalculatorAction(std::ostream& out, const std::string& args);

// Gives back the session's calculator, if any. Called before plug-ins are unloaded, so
// that no reference outlives the code of its object.
void ReleaseCalculator();

// The host's report list class, registered with the object manager the first time a
// calculator is made (the host keeps it for the session).
void RegisterReportList();

} // namespace kyhost
