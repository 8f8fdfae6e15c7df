// COM's start and end per thread, and objects made by program id from the classes a
// platform library registers (there is no system registry of classes here).
#pragma once

#include <kywin/types.h>
#include <unknwn.h>

enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0u))
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))

extern "C" {

// Starts COM on the calling thread: S_OK the first time, S_FALSE when it already runs there;
// each success wants its own CoUninitialize.
KYWIN_API HRESULT WINAPI CoInitialize(LPVOID pvReserved);
// Ends one CoInitialize of the calling thread; without one it does nothing.
KYWIN_API void WINAPI CoUninitialize();
// The class id registered under the program id; CO_E_CLASSSTRING when none is.
KYWIN_API HRESULT WINAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// A new object of the class, asked for the interface riid. COM must run on the thread
// (CO_E_NOTINITIALIZED); no aggregation (CLASS_E_NOAGGREGATION); an unknown class gives
// REGDB_E_CLASSNOTREG.
KYWIN_API HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid,
                                          LPVOID* ppv);

// As CoInitialize; the apartment kind makes no difference here.
KYWIN_API HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);

} // extern "C"

namespace kywin {

// A class a platform library offers: create returns a new object with one reference. With the
// library's module name, the class is not registered while a test makes that module look absent
// (kywin::SetModuleAbsent).
typedef IUnknown* (*ComFactory)();
KYWIN_API void RegisterComClass(const WCHAR* progId, const CLSID& clsid, ComFactory create,
                                const WCHAR* module = nullptr);

// What a test checks of the calling thread's COM use: the calls so far and the starts not
// ended yet. ResetComCounts clears the calls (not the open starts).
struct ComCounts {
  int initializes = 0;   // successful CoInitialize calls
  int uninitializes = 0; // CoUninitialize calls that ended a start
  int open = 0;
};
KYWIN_API ComCounts GetComCounts();
KYWIN_API void ResetComCounts();

} // namespace kywin
