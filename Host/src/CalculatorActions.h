// kyhost's calculator actions: the session holds one calculator at a time, made by its
// class through the host's object manager and driven through the gear calculator
// interface, as the host's list of analyses drives it.
//
//   calc new CLASS            make a calculator of the class (a braced GUID)
//   calc set NAME VALUE       set a parameter by its script name; VALUE is a number,
//                             true or false, a quoted "text", TYPE:TEXT (TYPE int,
//                             double, bool or string), or a bare word (a text); a value
//                             the calculator refuses ends the script
//   calc calculate [FROM]     calculate(FROM), 0 by default; prints the result and, for
//                             a failure, its text
//   calc print NAME...        print parameters by script name: their values
//   calc show NAME...         print parameters by script name: their display texts
//   calc report               print the report: the template (kyr_Comment) with every
//                             [name] of the report list replaced by its text
//   calc add [{ID}] [at X,Y,Z]  put the calculator into the active document as an analysis
//                             (at the origin by default, under a new id unless given); prints
//                             its id
//   calc open ID|#N           an analysis of the active document (by id, or the N-th from 1)
//                             becomes the calculator
//   calc list                 id, class and name of each analysis of the active document
//   calc release              give the calculator back
#pragma once

#include <iosfwd>
#include <string>

namespace kyhost {

inline constexpr const char* kCalculatorUsage =
    "calc new|set|calculate|run|results|print|show|report|add|open|list|release ...";
inline constexpr const char* kCalculatorSummary =
    "drive a calculator: new CLASS, set NAME VALUE, calculate [FROM], run (its analysis with the dialogs), results "
    "(its results dialog), print NAME..., show NAME..., report, add [{ID}] [at X,Y,Z] (into the drawing), open ID|#N "
    "(an analysis of the drawing), "
    "list, release";

// Runs one calc action (args: what follows "calc"). A script error throws ScriptError.
void CalculatorAction(std::ostream& out, const std::string& args);

// Gives back the session's calculator, if any. Called before plug-ins are unloaded, so
// that no reference outlives the code of its object.
void ReleaseCalculator();

// The host's report list class, registered with the object manager the first time a
// calculator is made (the host keeps it for the session).
void RegisterReportList();

} // namespace kyhost
