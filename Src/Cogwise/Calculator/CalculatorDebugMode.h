// The calculator debug mode: a switch in the host settings that relaxes the calculators
// for testing. While it is on, a failed calculation still shows its results, every
// parameter is editable, and a failed recalculation keeps the edited values.
#pragma once

// The integer "CalculatorDebugMode" of the settings section "Cogwise.dll"; non-zero is
// on. A missing value is created as 0. Read again at every call.
bool IsCalculatorDebugMode();
