#include "Frame/GearScriptFunctions.h"

#include "GearObject/BevelGearDialog.h"
#include "GearObject/SpurGearDialog.h"

int KYRSpurGearDlg(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  return ShowSpurGearDialog(argc, args, object);
}

int KYRBevelGearDlg(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  return ShowBevelGearDialog(argc, args, object);
}
