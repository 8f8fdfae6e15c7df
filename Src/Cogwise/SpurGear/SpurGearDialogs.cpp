/*
 * Runs the two spur gear input dialogs modally, each inside a resource scope, and hands a dead or
 * null parent on as no owner.
 */
#include "SpurGear/SpurGearDialogs.h"

#include "Dialogs/GearDialogBase.h"
#include "SpurGear/SpurCalcDialog.h"
#include "SpurGear/SpurTestDialog.h"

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
  // DoModal gives -1 when the dialog cannot be created, so that case ends as 1, just like Cancel.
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
