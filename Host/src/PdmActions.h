// The host's PDM documents and document tree as a session sees them: print them, make their
// classes unknown, lock the tree, make calls fail, give the tree attributes and the PDM old items.
#pragma once

#include <ostream>
#include <string>

namespace kyhost {

inline constexpr const char* kPdmUsage =
    "pdm print | pdm class known|unknown | pdm file-class known|unknown | pdm fail OpenDocument|AddItem N | "
    "pdm item DESIGNATION NAME MARK ITEMNAME";
inline constexpr const char* kPdmSummary = "the host's PDM product: its documents and items, and what fails";
inline constexpr const char* kTreeUsage =
    "tree print | tree class known|unknown | tree lock|unlock | tree attribute NAME";
inline constexpr const char* kTreeSummary = "the host's document tree: its nodes, attributes and lock";

void PdmAction(std::ostream& out, const std::string& args);
void TreeAction(std::ostream& out, const std::string& args);

} // namespace kyhost
