// The bevel gears' input dialogs, as the calculators open them.
#pragma once

#include <windows.h>

class IKyBevelGearCalc;
class IKyBevelGearGeom;

// The initial-data dialog of the bevel strength analysis over parent: 0 after OK,
// 1 for any other end; E_POINTER without a calculator.
int ShowBevelInitDialog(IKyBevelGearCalc* calculator, HWND parent);
// The input dialog of the bevel geometric analysis over parent: 0 after "Analysis",
// 1 for any other end (0 means every input and the parent id were written); E_POINTER without
// a calculator.
int ShowBevelGeomDialog(IKyBevelGearGeom* calculator, HWND parent);
