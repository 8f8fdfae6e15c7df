// The spur gears' input dialogs, as the calculators open them.
#pragma once

#include <windows.h>

class IKySpurGearCalc;
class IKySpurGearTest;

// The input dialogs of the spur analyses (design; validation) over parent: 0 after OK,
// 1 for any other end; E_POINTER without a calculator.
int ShowSpurCalcDialog(IKySpurGearCalc* calculator, HWND parent);
int ShowSpurTestDialog(IKySpurGearTest* calculator, HWND parent);
