// Export markers of the core library's public entry points and variables.
#pragma once

// Visible whatever visibility preset a user of the header compiles with, so a
// plug-in built with hidden visibility still binds to the library's symbols.
#define KYCORE_API __attribute__((visibility("default")))

// Exported variables are reached through the GOT from every module, executables
// included. With a copy relocation an executable would work on a copy of its own,
// apart from the variable that GetProcAddress hands out by ordinal. (gcc copies by
// default in position-independent executables; clang does not and lacks the attribute.)
#if defined(__has_attribute)
#if __has_attribute(nodirect_extern_access)
#define KYCORE_DATA KYCORE_API __attribute__((nodirect_extern_access))
#endif
#endif
#ifndef KYCORE_DATA
#define KYCORE_DATA KYCORE_API
#endif
