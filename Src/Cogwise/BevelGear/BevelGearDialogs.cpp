#include "BevelGear/BevelGearDialogs.h"

#include "BevelGear/BevelGeomDialog.h"
#include "BevelGear/BevelInitDialog.h"
#include "Dialogs/GearDialogBase.h"

int ShowBevelInitDialog(IKyBevelGearCalc* calculator, HWND parent) {
  if (!calculator)
    return E_POINTER;
  GearResourceScope resources;
  HWND owner = parent && ::IsWindow(parent) ? parent : nullptr;
  INT_PTR result = IDCANCEL;
  {
    CdlgBevelInit dialog(calculator, owner ? CWnd::FromHandle(owner) : nullptr);
    result = dialog.DoModal();
  }
  return result == IDOK ? 0 : 1;
}

int ShowBevelGeomDialog(IKyBevelGearGeom* calculator, HWND parent) {
  if (!calculator)
    return E_POINTER;
  GearResourceScope resources;
  HWND owner = parent && ::IsWindow(parent) ? parent : nullptr;
  INT_PTR result = IDCANCEL;
  {
    CdlgBevelGeom dialog(calculator, owner ? CWnd::FromHandle(owner) : nullptr);
    result = dialog.DoModal();
  }
  return result == IDOK ? 0 : 1;
}
