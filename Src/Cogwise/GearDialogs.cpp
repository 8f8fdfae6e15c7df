// The gear dialogs are not built yet. Until they are, the object dialogs leave their
// calls unhandled and the results browser ends at once as if cancelled, so that every
// caller takes its ordinary path.
#include "GearDialogs.h"

int KYRSpurGearDlg(int, EntityParam*, const kyrWorkID&, void*) { return 0; }

int KYRBevelGearDlg(int, EntityParam*, const kyrWorkID&, void*) { return 0; }

int ShowGearsResultDialog(IKyGearCalculator* calculator, HWND) { return calculator ? 1 : E_POINTER; }

int ShowSpurCalcDialog(IKySpurGearCalc* calculator, HWND) { return calculator ? 1 : E_POINTER; }

int ShowSpurTestDialog(IKySpurGearTest* calculator, HWND) { return calculator ? 1 : E_POINTER; }
