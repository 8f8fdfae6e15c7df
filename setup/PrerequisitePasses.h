// The prerequisite passes: the components before the product (chosen in the prerequisite dialog,
// or run without one) and those after it.
#pragma once

#include "Prerequisites.h"

#include <windows.h>

#include <string>

constexpr UINT IDS_INSTALLING = 136;
constexpr UINT IDS_ADMIN_NEEDED = 140;

// What the prerequisite dialog carries for the pass: the list, the product name, the caption
// and whether a component asked for a restart.
struct PrerequisiteDialogState {
  PrerequisiteList list;
  std::u16string productName;
  std::u16string caption;
  bool rebootNeeded = false;
  HWND window = nullptr; // the prerequisite dialog while it is shown
};

// The pre-requisite pass: 1 to go on with the product. At full UI the components are chosen and
// run in the prerequisite dialog (its end code is the answer: 1, 0 after failures, 2 cancelled,
// -1 when it could not start); otherwise they run passively and the answer is 1.
int RunPrerequisites(const char16_t* sectionFormat, bool& reboot, const std::u16string& productName,
                     const std::u16string& caption);
// Runs the selected components in order; stops at one that needs administrator rights the user lacks.
void InstallPrerequisites(PrerequisiteDialogState& dialog, bool passive);
// The post-requisite pass; only a restart request leaves a trace (in `reboot`).
void RunPostrequisites(bool& reboot);
