// Export marker of the host's type library.
#pragma once

// Visible whatever visibility preset a user of the header compiles with, so a
// plug-in built with hidden visibility still binds to the library's symbols.
#define KYTYP_API __attribute__((visibility("default")))

// Exported variables (the manager globals) are reached through the GOT from every module,
// executables included, as the core library's are (KyCoreApi.h): with a copy relocation
// an executable would read a copy of its own that the library never writes.
#if defined(__has_attribute)
#if __has_attribute(nodirect_extern_access)
#define KYTYP_DATA KYTYP_API __attribute__((nodirect_extern_access))
#endif
#endif
#ifndef KYTYP_DATA
#define KYTYP_DATA KYTYP_API
#endif
