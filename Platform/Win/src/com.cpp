// COM start and end per thread, and the class table platform libraries fill.
#include <objbase.h>

#include "internal.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

// One creatable class. RegisterComClass keeps clsid unique in the table; an empty module means the
// class does not depend on a library, so Offered accepts it at once.
struct ComClass {
  std::u16string progId;
  CLSID clsid;
  kywin::ComFactory create;
  std::u16string module; // the library that offers it: absent with it
};

std::mutex gClassMutex;
// The function-local static is built on first use, so a registration made during another file's
// static initialisation still finds a constructed vector. Callers hold gClassMutex while they use
// the reference.
std::vector<ComClass>& Classes() {
  static std::vector<ComClass> classes;
  return classes;
}

thread_local kywin::ComCounts tCounts;

std::u16string Text(const WCHAR* p) { return p ? std::u16string(p) : std::u16string(); }

bool Offered(const ComClass& c) { return c.module.empty() || !kywin::detail::IsModuleAbsent(c.module); }

} // namespace

// The first open call on a thread gives S_OK and nested ones S_FALSE. Both count, so each needs
// its own CoUninitialize.
HRESULT WINAPI CoInitialize(LPVOID) {
  ++tCounts.initializes;
  return tCounts.open++ == 0 ? S_OK : S_FALSE;
}

HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD) { return CoInitialize(pvReserved); }

// An unmatched call is ignored and not counted, which keeps open from going below zero.
void WINAPI CoUninitialize() {
  if (tCounts.open == 0)
    return;
  --tCounts.open;
  ++tCounts.uninitializes;
}

HRESULT WINAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid) {
  if (!lpszProgID || !lpclsid)
    return E_INVALIDARG;
  std::lock_guard lock(gClassMutex);
  for (const ComClass& c : Classes())
    if (c.progId == Text(lpszProgID) && Offered(c)) {
      *lpclsid = c.clsid;
      return S_OK;
    }
  return CO_E_CLASSSTRING;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv)
    return E_POINTER;
  *ppv = nullptr;
  if (tCounts.open == 0)
    return CO_E_NOTINITIALIZED;
  if (pUnkOuter)
    return CLASS_E_NOAGGREGATION;
  if (!(dwClsContext & CLSCTX_ALL))
    return E_INVALIDARG;
  kywin::ComFactory create = nullptr;
  {
    // The lock covers just the lookup. The factory runs after it is released, so a factory that
    // itself registers or creates a class does not deadlock on this non-recursive mutex.
    std::lock_guard lock(gClassMutex);
    for (const ComClass& c : Classes())
      if (c.clsid == rclsid && Offered(c))
        create = c.create;
  }
  if (!create)
    return REGDB_E_CLASSNOTREG;
  IUnknown* object = create();
  if (!object)
    return E_OUTOFMEMORY;
  // QueryInterface takes the caller's reference; Release then drops the one from create, so a
  // failed query leaves no reference behind.
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

namespace kywin {

void RegisterComClass(const WCHAR* progId, const CLSID& clsid, ComFactory create, const WCHAR* module) {
  std::lock_guard lock(gClassMutex);
  for (ComClass& c : Classes())
    if (c.clsid == clsid) {
      c.progId = Text(progId), c.create = create, c.module = Text(module);
      return;
    }
  Classes().push_back({Text(progId), clsid, create, Text(module)});
}

ComCounts GetComCounts() { return tCounts; }

// open stays as it is, because the thread is still initialised.
void ResetComCounts() { tCounts.initializes = tCounts.uninitializes = 0; }

} // namespace kywin
