// A full run of a gear analysis, checked as the run protocol promises: every real result is
// first given a value no step computes, as if an earlier run had left it; after the run no
// result the run was to renew still holds it (all of them when the inputs were refused before
// any step, those the results dialog shows when a step ran), and a refusal of incorrect data
// says "Incorrect data." and then what broke. Either failing aborts.
#pragma once

#include "Calculator/KyGearCalculator.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace kyfuzz {

// A result value no step of the analyses computes.
inline constexpr double kEarlierResult = 1234567.8125;

// The rows a full run is to renew: reals below the framework ids whose names do not end in
// "_i" (the inputs).
inline std::vector<int> RealResults(CKyGearCalculator& calc) {
  std::vector<int> results;
  KyrArray<int> ids;
  calc.getGroupParams(ids, KYRCLC_GROUP_ALL);
  for (int i = 0; i < ids.GetSize(); ++i) {
    const KyCalcParam* row = calc.FindParam(ids[i]);
    if (!row || row->id >= KYRCLC_ID_VERSION)
      continue;
    const std::u16string name = row->name ? row->name : u"";
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, u"_i") == 0)
      continue;
    KYRVariant value;
    if (calc.getValue(&value, row->id) == S_OK && value.GetType() == KYRVT_DOUBLE)
      results.push_back(row->id);
  }
  return results;
}

inline bool HoldsEarlierResult(CKyGearCalculator& calc, int id) {
  KYRVariant value;
  return calc.getValue(&value, id) == S_OK && value.GetType() == KYRVT_DOUBLE && value.GetDouble() == kEarlierResult;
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
// checks of what it renewed.
inline HRESULT CheckedRun(IKyGearCalculator* analysis, int fromId) {
  auto* calc = dynamic_cast<CKyGearCalculator*>(analysis);
  if (!calc)
    std::abort();
  if (fromId != 0) {
    const HRESULT hr = calc->calculate(fromId);
    CheckRefusalText(calc, hr);
    return hr;
  }
  const std::vector<int> results = RealResults(*calc);
  const KYRVariant earlier(kEarlierResult);
  for (const int id : results)
    calc->setValue(earlier, id);
  calc->setValue(earlier, KYRCLC_ID_VERSION); // every run's steps first set it to 4
  const HRESULT hr = calc->calculate(0);
  if (HoldsEarlierResult(*calc, KYRCLC_ID_VERSION)) {
    // No step ran: a refusal of the inputs, which must leave nothing of the earlier run.
    if (SUCCEEDED(hr))
      std::abort();
    for (const int id : results)
      if (HoldsEarlierResult(*calc, id))
        std::abort();
  } else {
    KyrArray<int> shown;
    calc->getGroupParams(shown, KYRCLC_GROUP_RESULTS);
    for (int i = 0; i < shown.GetSize(); ++i)
      for (const int id : results)
        if (id == shown[i] && HoldsEarlierResult(*calc, id))
          std::abort();
  }
  CheckRefusalText(calc, hr);
  return hr;
}

} // namespace kyfuzz
