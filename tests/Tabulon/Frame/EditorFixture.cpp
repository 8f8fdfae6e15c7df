// A stand-in for the plug-in library's editor export: the binder tests copy it into a folder as
// "Tabulon". Confirmed (1) it adds a record; with the edit flag 1 it is left otherwise (0).
#include <windows.h>

#include "Frame/SpcEditorBridge.h"

#include <ISpcBase.h>

extern "C" __declspec(dllexport) int EditTabulon(ISpcBase* specification, SpcSelection* selection,
                                                 ISpcDlgReactor* /*reactor*/) {
  if (!specification || !selection || selection->nEditFlag == 1)
    return 0;
  specification->AddRecord(-1);
  return 1;
}
