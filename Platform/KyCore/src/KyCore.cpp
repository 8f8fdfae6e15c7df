// The library's counters, the module token and the table of exports by ordinal.

#include <KyCore.h>

#include <dlfcn.h>

extern "C" {
KYCORE_API LONG gKyCoreErrorCount = 0;
KYCORE_API LONG gKyCoreWarningCount = 0;
}

// The token is the load address of the module whose code called (which is also that
// module's HMODULE), so each plug-in gets its own stable value while it stays loaded.
__attribute__((noinline)) ULONGLONG KyCoreGetModuleToken(int /*reserved*/) {
  Dl_info info{};
  const void* caller = __builtin_extract_return_addr(__builtin_return_address(0));
  if (!dladdr(caller, &info) || !info.dli_fbase)
    return 0;
  return static_cast<ULONGLONG>(reinterpret_cast<uintptr_t>(info.dli_fbase));
}

KYWIN_ORDINAL_TABLE = {
    {552, "gKyrMem"},
    {657, "gKyCoreErrorCount"},
    {658, "gKyCoreWarningCount"},
    {0, nullptr},
};
