// The calculator classes are built one at a time; until a class exists its factory
// makes no object, which the host takes as a failed creation.
#include "CogwiseFactories.h"

namespace {
HRESULT NoObject(IUnknown** out) {
  if (out)
    *out = nullptr;
  return S_OK;
}
} // namespace

HRESULT CreateKyBevelGearCalc(IUnknown** out) { return NoObject(out); }
HRESULT CreateKyBevelGearGeom(IUnknown** out) { return NoObject(out); }
HRESULT CreateKySpurGearCalc(IUnknown** out) { return NoObject(out); }
HRESULT CreateKySpurGearTest(IUnknown** out) { return NoObject(out); }
