// The prerequisite passes: the components before the product (chosen in the prerequisite dialog,
// or run without one) and those after it.
#pragma once

#include "Prerequisites.h"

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
};

// The pre-requisite pass: 1 to go on with the product. Without full UI the components run
// passively; the interactive dialog is not available yet, so at full UI the pass answers -1 (the
// dialog did not start) when components are missing.
int RunPrerequisites(const char16_t* sectionFormat, bool& reboot, const std::u16string& productName,
                     const std::u16string& caption);
// Runs the selected components in order; stops at one that needs administrator rights the user lacks.
void InstallPrerequisites(PrerequisiteDialogState& dialog, bool passive);
// The post-requisite pass; only a restart request leaves a trace (in `reboot`).
void RunPostrequisites(bool& reboot);
