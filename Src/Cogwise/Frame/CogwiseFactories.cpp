// The class factories of the four calculators.
#include "Frame/CogwiseFactories.h"

#include "BevelGear/KyBevelGearCalc.h"
#include "BevelGear/KyBevelGearGeom.h"
#include "SpurGear/KySpurGearCalc.h"
#include "SpurGear/KySpurGearTest.h"

// These forwarders pass the result of CreateInstance on unchanged. They give the start-up plain
// functions to register, so it needs none of the four calculator class headers.
HRESULT CreateKyBevelGearCalc(IUnknown** out) { return CKyBevelGearCalc::CreateInstance(out); }
HRESULT CreateKyBevelGearGeom(IUnknown** out) { return CKyBevelGearGeom::CreateInstance(out); }
HRESULT CreateKySpurGearCalc(IUnknown** out) { return CKySpurGearCalc::CreateInstance(out); }
HRESULT CreateKySpurGearTest(IUnknown** out) { return CKySpurGearTest::CreateInstance(out); }
