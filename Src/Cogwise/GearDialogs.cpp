// The object dialogs and the spur validation's input dialog are not built yet (the results
// browser lives in GearsResultDialog.cpp). Until they are, the object dialogs leave their calls
// unhandled and the others end at once as if cancelled, so that every caller takes its ordinary
// path.
#include "GearDialogs.h"

#include "GearDialogBase.h"
#include "SpurGear/SpurCalcDialog.h"

int KYRSpurGearDlg(int, EntityParam*, const kyrWorkID&, void*) { return 0; }

int KYRBevelGearDlg(int, EntityParam*, const kyrWorkID&, void*) { return 0; }

int ShowSpurCalcDialog(IKySpurGearCalc* calculator, HWND parent) {
  if (!calculator)
    return E_POINTER;
  GearResourceScope resources;
  HWND owner = parent && ::IsWindow(parent) ? parent : nullptr;
  INT_PTR result = IDCANCEL;
  {
    CdlgSpurCalc dialog(calculator, owner ? CWnd::FromHandle(owner) : nullptr);
    result = dialog.DoModal();
  }
  return result == IDOK ? 0 : 1;
}

int ShowSpurTestDialog(IKySpurGearTest* calculator, HWND) { return calculator ? 1 : E_POINTER; }
