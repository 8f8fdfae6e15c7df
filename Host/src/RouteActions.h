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
//   preview print                         every preview: its entities (id, kind, items,
//                                         selectability, anchor) and their items (shape,
//                                         colour, visibility)
#pragma once

#include <iosfwd>
#include <string>

namespace kyhost {

inline constexpr const char* kAssemblyUsage = "assembly on|off|sketch ID|answer OP [ID] V|print";
inline constexpr const char* kAssemblySummary = "the active document's 3D assembly: switch, sketches, answers, print";
inline constexpr const char* kPreviewUsage = "preview print";
inline constexpr const char* kPreviewSummary = "print every preview's entities and their items";

// Each throws ScriptError for a bad line.
void AssemblyAction(std::ostream& out, const std::string& args);
void PreviewAction(std::ostream& out, const std::string& args);

} // namespace kyhost
