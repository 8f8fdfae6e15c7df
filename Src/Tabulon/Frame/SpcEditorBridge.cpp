// The editor call and its reactor.
//
// The library is never looked for by its bare name, and the current folder is never changed: a
// library of that name planted in the current folder (or anywhere on the search path) must not
// be loaded into the host.

#include "Frame/SpcEditorBridge.h"

#include "TabulonModule.h"

#include <KyManagers.h>
#include <afx.h>

#include <string>

CSpcDlgReactor* CreateSpcDlgReactor() {
  try {
    return new CSpcDlgReactor();
  } catch (...) {
    return nullptr;
  }
}

namespace {

constexpr const WCHAR* kLibraryName = u"Tabulon.dll";

// The full file name of a module, however long.
std::u16string ModuleFileName(HINSTANCE module) {
  std::u16string name(260, u'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0)
      return {};
    if (length < name.size()) {
      name.resize(length);
      return name;
    }
    if (name.size() > 0x10000)
      return {};
    name.resize(name.size() * 2);
  }
}

} // namespace

HMODULE FindTabulonLibrary(HINSTANCE module) {
  if (HMODULE loaded = ::GetModuleHandleW(kLibraryName))
    return loaded;
  if (!module)
    return nullptr;
  const std::u16string file = ModuleFileName(module);
  const size_t slash = file.find_last_of(u"\\/");
  if (slash == std::u16string::npos)
    return nullptr;
  const std::u16string path = file.substr(0, slash + 1) + kLibraryName;
  return ::LoadLibraryW(path.c_str());
}

int OpenSpecificationEditor(CSpecification* specification, SpcSelection* selection, CSpcDlgReactor* reactor,
                            HINSTANCE module) {
  // The editor's dialogs may switch the resource module; it is put back whatever happens.
  const HINSTANCE previous = AfxGetResourceHandle();
  int answer = -1;
  EditTabulonProc edit = nullptr;
  if (HMODULE library = FindTabulonLibrary(module))
    edit = reinterpret_cast<EditTabulonProc>(::GetProcAddress(library, "EditTabulon"));
  if (edit) {
    answer = edit(specification, selection, reactor) == 1 ? 0 : -2;
    // The editor run is over: its part-list row keys go with it.
    PartListRowKeys::Clear();
  } else if (gpKyContext) {
    gpKyContext->showMessageBox(u"Tabulon.dll can't be loaded.", 0);
  }
  AfxSetResourceHandle(previous);
  return answer;
}
