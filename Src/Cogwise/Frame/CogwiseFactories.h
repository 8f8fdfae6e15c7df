// The class factories that the start-up registers: each stores a new object's interface
// pointer (one reference) through out, null when no object could be made, and always
// answers success; the host sees a failed creation by the null pointer.
#pragma once

#include <unknwn.h>

HRESULT CreateKyBevelGearCalc(IUnknown** out); // bevel gear strength analysis
HRESULT CreateKyBevelGearGeom(IUnknown** out); // bevel gear geometric analysis
HRESULT CreateKySpurGearCalc(IUnknown** out);  // spur gear design analysis
HRESULT CreateKySpurGearTest(IUnknown** out);  // spur gear validation analysis
