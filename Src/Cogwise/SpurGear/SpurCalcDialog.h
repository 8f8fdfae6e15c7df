// CdlgSpurCalc: the initial data of the spur design analysis (dialog 211), the shared
// initial-data dialog with the spur analysis's controls and parameters and a popup of the
// standard gear ratios on the ratio field.
#pragma once

#include "Dialogs/StandardMenu.h"
#include "InputDialog/GearInitDialog.h"
#include "SpurGear/KySpurGearCalc.h"

extern const GearInitLayout kSpurCalcLayout;

// The standard ratio series of the popup: the first from command 26300, the second from 26400.
constexpr double kRatioSeries1[] = {1,    1.25, 1.6, 2,  2.5,  3.15, 4,  5,  6.3, 8,  10,
                                    12.5, 16,   20,  25, 31.5, 40,   50, 63, 80,  100};
constexpr double kRatioSeries2[] = {1.12, 1.4, 1.8, 2.24, 2.8, 3.55, 4.5, 5.6, 7.1, 9,
                                    11.2, 14,  18,  22.4, 28,  35.5, 45,  56,  71,  90};

class CdlgSpurCalc : public CGearInitDialog {
public:
  CdlgSpurCalc(IKySpurGearCalc* calculator, CWnd* parent);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
  CStandardMenu m_ratioMenu;
  UINT m_popupEdit = 0; // the edit whose popup is open: the ratio field or none
};
