// The machine folder as the sources of the Win library reach it; not exported.
#pragma once

#include <string>

namespace kywin::detail {

// Whether a test or the variable KYWIN_MACHINE named the folder (else it is the default one).
// Neither this nor NamedMachineFolder makes the folder; kywin::MachineFolder does.
bool MachineFolderIsExplicit();
std::string NamedMachineFolder();
// A file of the machine folder.
std::string MachinePath(const char* name);

} // namespace kywin::detail
