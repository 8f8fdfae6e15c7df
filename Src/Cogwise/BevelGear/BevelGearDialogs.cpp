#include "BevelGearDialogs.h"

int ShowBevelInitDialog(IKyBevelGearCalc* calculator, HWND) { return calculator ? 1 : E_POINTER; }

int ShowBevelGeomDialog(IKyBevelGearGeom* calculator, HWND) { return calculator ? 1 : E_POINTER; }
