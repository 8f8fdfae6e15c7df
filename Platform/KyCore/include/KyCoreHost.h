// What the stand-in host reaches of the core library beyond the plug-ins' interface: the
// versions the core reports for system libraries, and the recorder of the core's own host
// calls (the type library installs it, so the calls land in the one record). Not for plug-in
// code.
#pragma once

#include <windows.h>

#include <KyCoreApi.h>

#include <cstddef>

namespace kycore {

// Sets the version KyCoreGetDllVersion reports for the file name (compared without case);
// 0 makes the library unknown. At start and after ResetDllVersions: "comctl32.dll" 6.0.0.0.
KYCORE_API void SetDllVersion(const WCHAR* fileName, ULONGLONG version);
KYCORE_API void ResetDllVersions();

// Sets the integer KyCoreGetProfileInt answers for section and key (compared without case);
// ResetProfile forgets every value (then the callers' defaults apply).
KYCORE_API void SetProfileInt(const WCHAR* section, const WCHAR* key, int value);
KYCORE_API void ResetProfile();

// Called with each host call of the core: its name and its arguments as texts.
using CallRecorder = void (*)(const char* call, const char16_t* const* args, size_t count);
KYCORE_API void SetCallRecorder(CallRecorder recorder);

} // namespace kycore
