// kyhost's specification actions: a client of the specification plug-in's document exports,
// bound by name from the loaded Tabulon. The session holds at most one specification. The spc
// actions and what each does are in the table that dispatches them (SpcActions, kyhost --help).
//
// Specification entities are named #N (the N-th of the active document, from 1) or by id:
//   entity E designation|name|format TEXT [parent] [format]   a header text, passed on as asked
//   entity E main-format FID|null [sync]                       the main format
//   entity E record-format REC FID|null [sync]                 a record's format
//   entity E field-changed REC FIELD                           the news of a changed record field
//   entity E erase [children]                                  erases it with its linked objects
//   entity E update 1|0                                        the update from the drawing
//   entity-print E                                             its header and record formats
#pragma once

#include "ActionHelp.h"

#include <windows.h>

#include <iosfwd>
#include <string>
#include <vector>

class ISpcBase;
struct kyrWorkID;

namespace kyhost {

inline constexpr const char* kSpcUsage = "spc ACTION ...";
inline constexpr const char* kEntityUsage =
    "entity #N|{ID} designation|name|format|main-format|record-format|field-changed|erase|update ...";
inline constexpr const char* kEntitySummary = "drive a specification entity of the active document";
inline constexpr const char* kSpcSummary =
    "drive the active document's specification through the loaded Tabulon (see spc actions below)";

// The spc actions, in the order --help lists them.
std::vector<ActionHelp> SpcActions();

// tabulon: the loaded plug-in's module; null is a script error for the actions that need it.
void SpcAction(std::ostream& out, const std::string& args, HMODULE tabulon);
// The entity actions and entity-print.
void EntityAction(std::ostream& out, const std::string& args);
void EntityPrint(std::ostream& out, const std::string& args);
// Test seam: with KYHOST_KEEP_SPECIFICATIONS naming a folder, writes there the specifications a
// closing document holds (in its named data and its specification entities) for a test to read
// back (and ReleaseSpc the held one); the document must be the active one for its entities to be
// found.
void KeepSpecifications(const kyrWorkID& document);
// Gives back the held specification (before its plug-in goes).
void ReleaseSpc();
// Gives back the held specification when it belongs to that document (which is closing).
void ReleaseSpcOf(const kyrWorkID& document);
// The held specification, or null.
ISpcBase* HeldSpecification();
// The id of a specification entity named #N or {ID}.
kyrWorkID SpecificationEntityId(const std::string& text);

} // namespace kyhost
