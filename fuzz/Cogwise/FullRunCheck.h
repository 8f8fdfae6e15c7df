// A run of a gear analysis, checked as the run protocol promises. Before a full run every id
// the run resets is given a value no step computes, as if an earlier run had left it (a real
// that value, a flag Yes). After any run: one answered ok holds no result it shows at or below
// zero that the analysis holds above zero; a full run refused for an input (a refusal that
// does not name a result) leaves no id it resets with a value, of whatever type; a full run
// that got past its inputs left none of them with the earlier run's value among the results it
// shows; a refusal of incorrect data says "Incorrect data." and then what broke. Any failing
// aborts.
#pragma once

#include "Calculator/KyGearCalculator.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace kyfuzz {

// A result value no step of the analyses computes.
inline constexpr double kEarlierResult = 1234567.8125;

// The ids a full run resets first.
inline std::vector<int> ResetIds(CKyGearCalculator& calc) {
  KyrArray<int> ids;
  calc.ResetIds(ids);
  return std::vector<int>(ids.GetData(), ids.GetData() + ids.GetSize());
}

inline bool HoldsEarlierResult(CKyGearCalculator& calc, int id) {
  KYRVariant value;
  return calc.getValue(&value, id) == S_OK && value.GetType() == KYRVT_DOUBLE && value.GetDouble() == kEarlierResult;
}

// Whether id has a value: anything but the real KYRCLC_UNDEFINED, which a flag result without
// a value reads as too.
inline bool HasValue(CKyGearCalculator& calc, int id) {
  KYRVariant value;
  calc.getValue(&value, id);
  return !(value.GetType() == KYRVT_DOUBLE && value.GetDouble() == KYRCLC_UNDEFINED);
}

// An ok run shows no result at or below zero that only exists above it.
inline void CheckHeldAboveZero(CKyGearCalculator& calc, HRESULT hr) {
  if (hr != S_OK)
    return;
  KyrArray<int> shown;
  calc.getGroupParams(shown, KYRCLC_GROUP_RESULTS);
  for (int i = 0; i < shown.GetSize(); ++i) {
    KYRVariant value;
    if (!calc.HeldAboveZero(shown[i]) || calc.getValue(&value, shown[i]) != S_OK || value.GetType() != KYRVT_DOUBLE)
      continue;
    if (value.GetDouble() <= 0 && value.GetDouble() != KYRCLC_UNDEFINED)
      std::abort();
  }
}

// A refusal of incorrect data that names an input, not a result.
inline bool RefusedForAnInput(IKyGearCalculator* calc, HRESULT hr) {
  if (hr != E_INVALIDARG)
    return false;
  KyrStringW text;
  calc->getErrorText(&text, hr);
  const std::u16string said(text);
  const std::u16string result = u"Incorrect data. The result ";
  return said.compare(0, result.size(), result) != 0;
}

// A refusal of incorrect data says "Incorrect data." and then what broke.
inline void CheckRefusalText(IKyGearCalculator* calc, HRESULT hr) {
  if (hr != E_INVALIDARG)
    return;
  KyrStringW text;
  if (!calc->getErrorText(&text, hr))
    std::abort();
  const std::u16string said(text);
  const std::u16string first = u"Incorrect data. ";
  if (said.size() <= first.size() || said.compare(0, first.size(), first) != 0)
    std::abort(); // a refusal that names nothing
}

// calculate(fromId), checked; its result. A full run (0) goes between the planting and the
// checks of what it reset.
inline HRESULT CheckedRun(IKyGearCalculator* analysis, int fromId) {
  auto* calc = dynamic_cast<CKyGearCalculator*>(analysis);
  if (!calc)
    std::abort();
  if (fromId != 0) {
    const HRESULT hr = calc->calculate(fromId);
    CheckRefusalText(calc, hr);
    CheckHeldAboveZero(*calc, hr);
    return hr;
  }
  const std::vector<int> reset = ResetIds(*calc);
  for (const int id : reset) {
    KYRVariant value;
    calc->getValue(&value, id);
    calc->setValue(value.GetType() == KYRVT_BOOL ? KYRVariant(true) : KYRVariant(kEarlierResult), id);
  }
  calc->setValue(KYRVariant(kEarlierResult), KYRCLC_ID_VERSION); // every run's steps first set it to 4
  const HRESULT hr = calc->calculate(0);
  CheckRefusalText(calc, hr);
  if (HoldsEarlierResult(*calc, KYRCLC_ID_VERSION) && SUCCEEDED(hr))
    std::abort(); // no step ran, yet ok
  if (RefusedForAnInput(calc, hr)) {
    for (const int id : reset)
      if (HasValue(*calc, id))
        std::abort();
  } else {
    KyrArray<int> shown;
    calc->getGroupParams(shown, KYRCLC_GROUP_RESULTS);
    for (int i = 0; i < shown.GetSize(); ++i)
      for (const int id : reset)
        if (id == shown[i] && HoldsEarlierResult(*calc, id))
          std::abort();
  }
  CheckHeldAboveZero(*calc, hr);
  return hr;
}

} // namespace kyfuzz
