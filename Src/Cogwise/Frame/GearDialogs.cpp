// The script functions of the object dialogs and the entries of the spur input dialogs (the
// results browser lives in GearsResultDialog.cpp).
#include "Frame/GearDialogs.h"

#include "Dialogs/GearDialogBase.h"
#include "GearObject/BevelGearDialog.h"
#include "GearObject/SpurGearDialog.h"
#include "SpurGear/SpurCalcDialog.h"
#include "SpurGear/SpurTestDialog.h"

int KYRSpurGearDlg(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  return ShowSpurGearDialog(argc, args, object);
}

int KYRBevelGearDlg(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  return ShowBevelGearDialog(argc, args, object);
}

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

int ShowSpurTestDialog(IKySpurGearTest* calculator, HWND parent) {
  if (!calculator)
    return E_POINTER;
  GearResourceScope resources;
  HWND owner = parent && ::IsWindow(parent) ? parent : nullptr;
  INT_PTR result = IDCANCEL;
  {
    CdlgSpurTest dialog(calculator, owner ? CWnd::FromHandle(owner) : nullptr);
    result = dialog.DoModal();
  }
  return result == IDOK ? 0 : 1;
}
