// kyhost's actions on plug-in entities of the active document, through the host's entity
// interface (IKyEntity) and the entity's companion:
//
//   leader-new ID                     a new position leader (the loaded Tabulon's class "SpcLeader")
//   leader-print ID                   its properties, grips, companion (parameters, layer, scale)
//                                     and its stored data field by field
//   leader ID prop NAME VALUE         sets a property (prints the result)
//   leader ID grip I DX,DY            moves grip I by the offset
//   leader ID link 1|0                links the leader to the held specification (1) or reloads
//                                     its positions from it (0)
//   leader ID owner #N|{ID}|null      the specification entity the leader belongs to
//   leader ID attach OBJ              binds the leader to an object (as a pick of it does)
//   object-move ID DX,DY              moves an object; its dependents hear of the change
//   object-erase ID                   erases an object after its dependents heard of it
//   draw ID                           draws the entity on a recording target and prints the calls
//
// ID is a braced id, or #N for the N-th position leader of the active document.
#pragma once

#include <windows.h>

#include <iosfwd>
#include <string>

namespace kyhost {

inline constexpr const char* kLeaderNewUsage = "leader-new ID";
inline constexpr const char* kLeaderNewSummary = "add a new position leader (class SpcLeader) to the active document";
inline constexpr const char* kLeaderPrintUsage = "leader-print ID";
inline constexpr const char* kLeaderPrintSummary =
    "print a plug-in entity: properties, grips, parameters, layer, scale and its stored data field by field";
inline constexpr const char* kLeaderUsage = "leader ID prop NAME VALUE | leader ID grip I DX,DY | leader ID link 1|0 | "
                                            "leader ID owner #N|{ID}|null | leader ID attach OBJ | "
                                            "leader ID edit FLAGS | leader ID paste";
inline constexpr const char* kLeaderSummary =
    "set a plug-in entity's property, move one of its grips, link a leader to the held specification, set its owner, "
    "place it again and open its editor (edit; flag 1 no placing, 2 no editor), paste it (copied, then the "
    "document's pasted leaders join a specification)";

void LeaderNew(std::ostream& out, const std::string& args);
void LeaderPrint(std::ostream& out, const std::string& args);
void LeaderAction(std::ostream& out, const std::string& args, HMODULE tabulon);
// Moves an object (a plug-in entity moves itself) and tells its dependents it changed.
void ObjectMove(std::ostream& out, const std::string& args);
// Erases an object after its dependents heard of it.
void ObjectErase(std::ostream& out, const std::string& args);

inline constexpr const char* kPrjNodeUsage = "prj-node SECTION/NAME[:N]/... [object ID] [PROPERTY VALUE]...";
inline constexpr const char* kPrjNodeSummary =
    "add a node to the active document's project tree (the N-th child of that name, from 1; made with those before "
    "it when missing), standing for an object, with properties (values as for run)";
void PrjNodeAction(const std::string& args);
inline constexpr const char* kObjectStateUsage = "object-state ID HEX";
inline constexpr const char* kObjectStateSummary =
    "set an object's state bits as the host keeps them (0x10: still in its document; 0x20: to be converted)";
void ObjectStateAction(std::ostream& out, const std::string& args);

inline constexpr const char* kDrawUsage = "draw ID";
inline constexpr const char* kDrawSummary =
    "draw a plug-in entity on a recording target (text width: 0.6 text heights per character) and print it";
void DrawEntity(std::ostream& out, const std::string& args);

} // namespace kyhost
