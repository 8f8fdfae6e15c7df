#include "Pipe2DDlg/Pipe2DModifyDialog.h"

CPipe2DModifyDialog* gpPipe2DModifyDialog = nullptr;

namespace {
CPipe2DModifyDialog* MakeNone(HWND) { return nullptr; }
Pipe2DModifyDialogFactory gFactory = &MakeNone;
} // namespace

Pipe2DModifyDialogFactory SetPipe2DModifyDialogFactory(Pipe2DModifyDialogFactory factory) {
  Pipe2DModifyDialogFactory old = gFactory;
  gFactory = factory ? factory : &MakeNone;
  return old;
}

CPipe2DModifyDialog* CreatePipe2DModifyDialog(HWND parent) { return gFactory(parent); }
