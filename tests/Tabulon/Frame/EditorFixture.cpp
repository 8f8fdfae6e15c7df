// A stand-in for the plug-in library's editor export: the binder tests copy it into a folder as
// "Tabulon". Confirmed (1) it adds a record; with the edit flag 1 it is left otherwise (0).
#include <windows.h>

#include "Frame/SpcEditorBridge.h"

#include <ISpcBase.h>

#include <type_traits>

// The binder calls it through its own type, as it calls the plug-in's.
extern "C" __declspec(dllexport) int EditTabulon(CSpecification* specification, SpcSelection* selection,
                                                 ISpcDlgReactor* /*reactor*/);
static_assert(std::is_same_v<decltype(&EditTabulon), EditTabulonProc>);

int EditTabulon(CSpecification* specification, SpcSelection* selection, ISpcDlgReactor* /*reactor*/) {
  if (!specification || !selection || selection->nEditFlag == 1)
    return 0;
  // The plug-in's specification derives from ISpcBase first: both name one address
  // (PluginSpecification, KyrSpcExports.h), and the stand-in has no other view of the class.
  reinterpret_cast<ISpcBase*>(specification)->AddRecord(-1);
  return 1;
}
