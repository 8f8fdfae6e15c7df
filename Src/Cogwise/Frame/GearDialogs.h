// The results browser as the calculators open it. The browser lives above the calculators, so
// they reach it through the entry the start-up installs here (InstallGearsResultDialog) and the
// unload takes away again.
#pragma once

#include <windows.h>

class IKyGearCalculator;

// The browser's entry: same arguments and answers as ShowGearsResultDialog.
using GearsResultBrowser = int (*)(IKyGearCalculator* calculator, HWND parent);

// Installs browser (null: none); the last one installed answers.
void SetGearsResultBrowser(GearsResultBrowser browser);
GearsResultBrowser GetGearsResultBrowser();

// The results browser of an analysis over parent: 0 after OK, KYRCLC_RESULT_BACK
// (0x4BA04) after its "Back" command, 1 for any other end; E_POINTER without a
// calculator, E_FAIL when no browser is installed (the plug-in is not started or unloaded).
int ShowGearsResultDialog(IKyGearCalculator* calculator, HWND parent);
