// kyhost's specification actions: a client of the specification plug-in's document exports,
// bound by name from the loaded Tabulon. The session holds at most one specification.
//
//   spc doc [3d]              the active document's specification (KYR_GetDocSpecification)
//   spc existing              only a stored one (KYR_GetDocSpecificationWithoutCreate)
//   spc erase                 KYR_EraseDocSpecification on the active document
//   spc record [ID]           a new record (a new id without ID)
//   spc delete REC            deletes a record
//   spc set REC FIELD VALUE   a field of a record, by field id or key name
//   spc prop KEY VALUE        a title-block property
//   spc blob NAME HEX         a named blob
//   spc store | spc load      Store(1) | Store(0), with the result
//   spc source KEY [rec=N] FIELD=VALUE...  a source link
//   spc merge KEY             merges the source into its record
//   spc source-from OBJ [rec=N] [merge]  a source link filled from a standard part (FillRecordFromObject)
//   spc object KEY [sheet=N] REC:COUNT[:ZONE[:SOURCE]]...  a drawing object's link
//   spc update 1|0            the update from the drawing: refresh (1) or write-back (0)
//   spc check REC             the check of the record's linked file
//   spc print                 everything the held specification holds
//   spc number                numbers the records (DoNumbering), the leaders follow
//   spc entity new            a new specification entity, added, initialised, made active
//   spc entity #N|{ID}        holds the entity's specification
//   spc style-print [NAME]    every value of the held specification's style, or of a stored style
//   spc release               gives the held specification back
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

#include <windows.h>

#include <iosfwd>
#include <string>

class ISpcBase;
struct kyrWorkID;

namespace kyhost {

inline constexpr const char* kSpcUsage = "spc "
                                         "doc|existing|erase|convert|active|record|delete|set|pick-position|prop|"
                                         "blob|source|source-"
                                         "from|merge|object|update|check|view|store|load|print|"
                                         "style-print|table-settings|entity|export|reactor|release ...";
inline constexpr const char* kEntityUsage =
    "entity #N|{ID} designation|name|format|main-format|record-format|field-changed|erase|update ...";
inline constexpr const char* kEntitySummary = "drive a specification entity of the active document";
inline constexpr const char* kSpcSummary = "drive the active document's specification through the loaded Tabulon";

// tabulon: the loaded plug-in's module; null is a script error for the actions that need it.
void SpcAction(std::ostream& out, const std::string& args, HMODULE tabulon);
// The entity actions and entity-print.
void EntityAction(std::ostream& out, const std::string& args);
void EntityPrint(std::ostream& out, const std::string& args);
// Gives back the held specification (before its plug-in goes).
void ReleaseSpc();
// The held specification, or null.
ISpcBase* HeldSpecification();
// The id of a specification entity named #N or {ID}.
kyrWorkID SpecificationEntityId(const std::string& text);

} // namespace kyhost
