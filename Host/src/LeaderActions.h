// kyhost's actions on plug-in entities of the active document, through the host's entity
// interface (IKyEntity) and the entity's companion:
//
//   leader-new ID                     a new position leader (the loaded Tabulon's class "SpcLeader")
//   leader-print ID                   its properties, grips, companion (parameters, layer, scale)
//                                     and its stored data field by field
//   leader ID prop NAME VALUE         sets a property (prints the result)
//   leader ID grip I DX,DY            moves grip I by the offset
//   draw ID                           draws the entity on a recording target and prints the calls
//
// ID is a braced id, or #N for the N-th position leader of the active document.
#pragma once

#include <iosfwd>
#include <string>

namespace kyhost {

inline constexpr const char* kLeaderNewUsage = "leader-new ID";
inline constexpr const char* kLeaderNewSummary = "add a new position leader (class SpcLeader) to the active document";
inline constexpr const char* kLeaderPrintUsage = "leader-print ID";
inline constexpr const char* kLeaderPrintSummary =
    "print a plug-in entity: properties, grips, parameters, layer, scale and its stored data field by field";
inline constexpr const char* kLeaderUsage = "leader ID prop NAME VALUE | leader ID grip I DX,DY";
inline constexpr const char* kLeaderSummary = "set a plug-in entity's property, or move one of its grips";

void LeaderNew(std::ostream& out, const std::string& args);
void LeaderPrint(std::ostream& out, const std::string& args);
void LeaderAction(std::ostream& out, const std::string& args);

inline constexpr const char* kDrawUsage = "draw ID";
inline constexpr const char* kDrawSummary =
    "draw a plug-in entity on a recording target (text width: 0.6 text heights per character) and print it";
void DrawEntity(std::ostream& out, const std::string& args);

} // namespace kyhost
