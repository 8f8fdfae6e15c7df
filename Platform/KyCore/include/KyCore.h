// The host's core library: strings, container element operations, the tracked
// allocator, the error counters and the module token.
#pragma once

#include <windows.h>

#include <KyCoreApi.h>
#include <KyrElements.h>
#include <KyrMem.h>
#include <KyrString.h>
#include <kyrWorkID.h>

extern "C" {
// Errors and warnings reported by the loggers of all modules (data exports 657, 658).
extern KYCORE_DATA LONG gKyCoreErrorCount;
extern KYCORE_DATA LONG gKyCoreWarningCount;
}

#ifndef MAKEDLLVERULL
#define MAKEDLLVERULL(major, minor, build, revision)                               \
  ((static_cast<ULONGLONG>(major) << 48) | (static_cast<ULONGLONG>(minor) << 32) | \
   (static_cast<ULONGLONG>(build) << 16) | static_cast<ULONGLONG>(revision))
#endif

// The version of a system library the process uses, by file name ("comctl32.dll", compared
// without case), as MAKEDLLVERULL packs it; 0 for a library the host does not know.
KYCORE_API ULONGLONG KyCoreGetDllVersion(const WCHAR* fileName);

// The core profile's integer under section and key (the host's own settings of the core),
// or def when the profile has no such value.
KYCORE_API int KyCoreGetProfileInt(const WCHAR* section, const WCHAR* key, int def);

// Token of the calling module, passed by a plug-in when it registers an event sink:
// the load address (the HMODULE) of the module that the call returns to, 0 when that
// cannot be told. Taken from the return address, so a call in tail position answers
// for the caller's caller. The argument is reserved and should be 0.
KYCORE_API ULONGLONG KyCoreGetModuleToken(int reserved);

// The bitmap resource of that id in module, as a new bitmap the caller deletes; null when
// the module has no such bitmap (or no module is given).
KYCORE_API HBITMAP KyCoreLoadBitmap(HINSTANCE module, UINT id);
