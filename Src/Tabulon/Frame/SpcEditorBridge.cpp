// The editor call and its reactor.

#include "Frame/SpcEditorBridge.h"

#include "TabulonModule.h"

#include <KyManagers.h>
#include <afx.h>

CSpcDlgReactor* CreateSpcDlgReactor() {
  try {
    return new CSpcDlgReactor();
  } catch (...) {
    return nullptr;
  }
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
