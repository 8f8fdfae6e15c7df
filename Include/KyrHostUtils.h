// Thin wrappers over host and Windows services that the plug-ins share: the host's main
// window, its default parameters, the wait cursor, and script functions registered with
// the host's parser (when the host has loaded it).
#pragma once

#include <windows.h>

#include <KYRVariant.h>
#include <KyManagers.h>
#include <kyrparser.h>

// The host's main window, the parent of the plug-ins' dialogs; null without a host context.
inline HWND GetHostMainWindow() { return gpKyContext ? gpKyContext->getMainWindow() : nullptr; }

// IKyDefParamManager::getParam for the same arguments: 0 when the host knows the
// parameter. E_FAIL, with out untouched, when the host has no parameter service.
inline HRESULT GetDefaultParam(KYRVariant& out, int id, unsigned int flags, DWORD extra = 0) {
  return gpKyDefParamManager ? gpKyDefParamManager->getParam(out, id, flags, extra) : E_FAIL;
}

// The system wait cursor for the life of the object; the cursor that was current before
// comes back at the end.
class WaitCursor {
public:
  WaitCursor() : m_hWait(LoadCursorW(nullptr, IDC_WAIT)), m_hPrevious(SetCursor(m_hWait)) {}
  ~WaitCursor() { SetCursor(m_hPrevious); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

private:
  HCURSOR m_hWait;
  HCURSOR m_hPrevious;
};

// Registers a script function with the host's parser. The plug-ins never load the parser
// library: when the process has not loaded "kyrparser.dll", or it lacks the entry, the
// answer is null and nothing else happens.
inline void* RegisterParserFunction(KyrStdFunction2 callback, const WCHAR* name) {
  const HMODULE parser = GetModuleHandleA("kyrparser.dll");
  if (!parser)
    return nullptr;
  const auto entry = reinterpret_cast<PFN_RegisterStdFunction2>(GetProcAddress(parser, "RegisterStdFunction2"));
  if (!entry)
    return nullptr;
  return entry(callback, name);
}
