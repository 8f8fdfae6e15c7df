// A plug-in-like module for the switch, binding and trace tests. Tests load copies of
// it from folders of their own, each with the kycore.ini of its case beside it, so
// every copy starts with empty caches and trace clients, as a freshly loaded plug-in.

#include <KyrAlloc.h>
#include <KyrDebug.h>
#include <kyrtempl.h>

#define PROBE_API extern "C" __attribute__((visibility("default")))

PROBE_API DWORD ProbeDebugFlags() { return GetKyrMemDebugFlags(); }

// The switches of this source unit, set by its static initialisation.
PROBE_API void ProbeUnitSwitches(bool* defecateMem, bool* jumpOnAdd, bool* jumpOnRemove) {
  *defecateMem = DefecateMem;
  *jumpOnAdd = JumpArrOnAdd;
  *jumpOnRemove = JumpArrOnRemove;
}

PROBE_API bool ProbeAssertEnabled() { return IsKyrAssertEnabled(); }

PROBE_API KyrMem* ProbeAllocator() { return GetKyrMemAllocator(); }

PROBE_API void* ProbeAlloc(ULONGLONG size) { return KyrMemAlloc(size, __FILE__, __LINE__); }

PROBE_API void ProbeFreeArray(int* block) { KyrMemFreeArray(block, __FILE__, __LINE__); }

PROBE_API bool ProbeTraceA(const char* text) { return KyrTraceA(text, 2, 0xFF, __FILE__, __LINE__); }

PROBE_API bool ProbeTraceW(const WCHAR* text) { return KyrTraceW(text, 2, 0xFF, __FILE__, __LINE__); }

PROBE_API bool ProbeTraceStr(const WCHAR* text) { return KyrTraceStr(KyrStringW(text), 2, 0xFF, __FILE__, __LINE__); }

PROBE_API void ProbeReportError(HRESULT code, const WCHAR* text) { ReportError(code, text, __FILE__, __LINE__); }
