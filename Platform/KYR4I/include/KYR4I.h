// KYR4I: the host's 3D bridge library. Its reactor ignores the changes made while the
// byte g_fInTransactionReactor is not 0; a plug-in raises it around the erasing of its
// previews. Plug-ins find the byte by name (GetModuleHandle "KYR4I.DLL", then
// GetProcAddress "g_fInTransactionReactor"), since the library may not be loaded.
#pragma once

#include <windows.h>

// Reached through the GOT from every module, as the core library's variables are
// (KyCoreApi.h), so a program and the library see one byte.
#if defined(__has_attribute)
#if __has_attribute(nodirect_extern_access)
#define KYR4I_DATA __attribute__((visibility("default"), nodirect_extern_access))
#endif
#endif
#ifndef KYR4I_DATA
#define KYR4I_DATA __attribute__((visibility("default")))
#endif

extern "C" {
// 0 at load.
extern KYR4I_DATA BYTE g_fInTransactionReactor;
}
