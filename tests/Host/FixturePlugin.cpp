// The smallest plug-in: it announces its entry routine, start-up and tear-down on the debug output.
#include <windows.h>

extern "C" __declspec(dllexport) BOOL DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH)
    OutputDebugStringA("fixture: process attach\n");
  if (reason == DLL_PROCESS_DETACH)
    OutputDebugStringA("fixture: process detach\n");
  return TRUE;
}

extern "C" __declspec(dllexport) void KYRInit() { OutputDebugStringA("fixture: KYRInit\n"); }

extern "C" __declspec(dllexport) void KYRUnInit() { OutputDebugStringA("fixture: KYRUnInit\n"); }
