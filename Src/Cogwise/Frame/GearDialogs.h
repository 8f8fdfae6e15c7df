// The gear dialogs that the start-up registers and the calculators open.
#pragma once

#include <windows.h>

#include <kyrparser.h>

class IKyGearCalculator;
class IKySpurGearCalc;
class IKySpurGearTest;

// The script functions "KYRSpurGearDlg" and "KYRBevelGearDlg": the object dialogs of a
// drawn spur or bevel gear. Result: the dialog's result (IDOK, IDCANCEL, -1 when the dialog
// cannot be made).
int KYRSpurGearDlg(int argc, EntityParam* args, const kyrWorkID& object, void* extra);
int KYRBevelGearDlg(int argc, EntityParam* args, const kyrWorkID& object, void* extra);

// The results browser of an analysis over parent: 0 after OK, KYRCLC_RESULT_BACK
// (0x4BA04) after its "Back" command, 1 for any other end; E_POINTER without a
// calculator.
int ShowGearsResultDialog(IKyGearCalculator* calculator, HWND parent);

// The input dialogs of the spur analyses (design; validation) over parent: 0 after OK,
// 1 for any other end; E_POINTER without a calculator.
int ShowSpurCalcDialog(IKySpurGearCalc* calculator, HWND parent);
int ShowSpurTestDialog(IKySpurGearTest* calculator, HWND parent);
