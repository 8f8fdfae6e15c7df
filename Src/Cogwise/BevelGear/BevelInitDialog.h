// CdlgBevelInit: the initial data of the bevel strength analysis (dialog 193), the shared
// initial-data dialog with the bevel analysis's controls and parameters.
#pragma once

#include "BevelGear/KyBevelGearCalc.h"
#include "InputDialog/GearInitDialog.h"

// The controls and parameters of dialog 193.
extern const GearInitLayout kBevelInitLayout;

class CdlgBevelInit : public CGearInitDialog {
public:
  CdlgBevelInit(IKyBevelGearCalc* calculator, CWnd* parent);
};
