// kyhost's actions on the host's route services: the 3D assembly of the active document
// and the previews.
//
//   assembly on|off                       make the 3D site (and so the assemblies) available
//   assembly sketch ID                    an empty route sketch of that id in the active
//                                         document's assembly
//   assembly answer OPERATION [ID] VALUE  what an operation answers (for one object or
//                                         sketch id, or for all): a result code (decimal or
//                                         0x hex) or true / false
//   assembly print                        the site, the sketches with their points and
//                                         references, the scripted answers
//   object-print ID [PROPERTY...]         an object of the active document (braced id, or #N
//                                         for the N-th from 1): its class, the
//                                         asked properties and, for an entity, the geometry
//                                         the host displays for it
//   object-set ID PROPERTY VALUE          sets an entity's property (values as for run)
//   object-edit ID                        the host's edit request on an entity (onEdit)
//   commander OPERATION ARGS              calls the pipeline commander (made by class id) and
//                                         prints the answer and the out values:
//     info ROUTE                            getRouteInfo
//     update ROUTE [FIELD=VALUE...]         updateRoute with getRouteInfo's answer changed in
//                                           the given fields
//     start [FIELD=VALUE...]                startRoute
//     start-pipe TUBE [settings=HEX|none] [FIELD=VALUE...]   startRouteFromPipe
//     connect ROUTE POINT KIND OBJECT [second=ID] [segment=N] [third=ID] [data=HEX]
//     disconnect ROUTE POINT                removeConnection
//     cut ROUTE POINT OBJECT VALUE [second=ID] [third=ID] [data=HEX]   setCuttingIn
//     uncut ROUTE POINT                     removeCuttingIn
//                                         FIELDs: type, d, s, length, key (the 64-bit pattern
//                                         in hex), start, x, y (x,y,z), ref (an id); ROUTE a
//                                         braced id or #N
//   event command NAME [FLAG]             the user runs the host command NAME (flag 0 when not
//                                         given): every event sink hears of it (OnHostCommand);
//                                         prints the answers in the order of the sinks
//   event entity ID                       an entity event on the object (OnEntityEvent) to
//                                         every sink; prints the answers
//   notify select HANDLE                  the user selects the message of that handle in the
//                                         host's message list: its reactor hears of it; prints
//                                         the reactor's answer
//   preview print                         every preview: its entities (id, kind, items,
//                                         selectability, anchor) and their items (shape,
//                                         colour, visibility)
#pragma once

#include <iosfwd>
#include <string>

namespace kyhost {

inline constexpr const char* kAssemblyUsage =
    "assembly on|off|sketch ID|sketch-geometry ID x=X,Y,Z y=X,Y,Z [point=ID:X,Y,Z...] [line=ID:A-B...] "
    "[arc=ID:A-B:MX,MY,MZ...]|answer OP [ID] V|print";
inline constexpr const char* kAssemblySummary =
    "the active document's 3D assembly: switch, sketches and what is read of them, answers, print";
inline constexpr const char* kObjectPrintUsage = "object-print ID|#N [PROPERTY...]";
inline constexpr const char* kObjectPrintSummary =
    "print an object of the active document: class, asked properties, displayed geometry";
inline constexpr const char* kObjectSetUsage = "object-set ID PROPERTY VALUE";
inline constexpr const char* kObjectSetSummary = "set a property of an entity of the active document";
inline constexpr const char* kObjectEditUsage = "object-edit ID";
inline constexpr const char* kObjectEditSummary = "the host's edit request on an entity; prints its answer";
inline constexpr const char* kCommanderUsage =
    "commander info|update|start|start-pipe|connect|disconnect|cut|uncut ARGS";
inline constexpr const char* kCommanderSummary = "call the pipeline commander; prints its answers and out values";
inline constexpr const char* kPreviewUsage = "preview print";
inline constexpr const char* kPreviewSummary = "print every preview's entities and their items";
inline constexpr const char* kViewUsage = "view print";
inline constexpr const char* kViewSummary =
    "print the active document's 3D view (its arrays and their items), the preview views "
    "(images, colours, bounds, dimension texts, view matrix) and the model's "
    "preview entities";

inline constexpr const char* kEventUsage = "event command NAME [FLAG] | event entity ID";
inline constexpr const char* kEventSummary = "raise a host command or an entity event to the event sinks";
inline constexpr const char* kNotifyUsage = "notify select HANDLE";
inline constexpr const char* kNotifySummary = "select a message of the host's message list (its reactor hears)";

// Each throws ScriptError for a bad line.
void AssemblyAction(std::ostream& out, const std::string& args);
void PreviewAction(std::ostream& out, const std::string& args);
void ViewAction(std::ostream& out, const std::string& args);
void ObjectPrint(std::ostream& out, const std::string& args);
void ObjectSet(std::ostream& out, const std::string& args);
void ObjectEdit(std::ostream& out, const std::string& args);
void CommanderAction(std::ostream& out, const std::string& args);
void EventAction(std::ostream& out, const std::string& args);
void NotifyAction(std::ostream& out, const std::string& args);

} // namespace kyhost
