// Export markers of the geometry library's classes and variables.
#pragma once

// Visible whatever visibility preset a user of the header compiles with, so a
// plug-in built with hidden visibility still binds to the library's symbols.
#define KYGEL_API __attribute__((visibility("default")))

// Exported variables (the global tolerance) are reached through the GOT from every
// module, executables included: with a copy relocation an executable would read a
// copy of its own that the library's own accesses might not see. (gcc copies by
// default in position-independent executables; clang does not and lacks the attribute.)
#if defined(__has_attribute)
#if __has_attribute(nodirect_extern_access)
#define KYGEL_DATA KYGEL_API __attribute__((nodirect_extern_access))
#endif
#endif
#ifndef KYGEL_DATA
#define KYGEL_DATA KYGEL_API
#endif
