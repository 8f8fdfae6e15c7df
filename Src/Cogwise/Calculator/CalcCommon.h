// What the four calculators share beyond the framework's table operations: the class
// factory, the building of group lists, the display forms every calculator gives a
// real without a value and the version row, and the report template.
#pragma once

#include "Calculator/KyCalculator.h"

#include <initializer_list>

// The class factory of calculator class Calc: a new calculator with its defaults
// through out as its own interface (null without memory); S_OK.
template <class Calc, class Interface> HRESULT CreateCalculator(IUnknown** out) {
  if (!out)
    return E_POINTER;
  Calc* calc = new Calc;
  *out = calc ? static_cast<Interface*>(calc) : nullptr;
  return S_OK;
}

// Appends the ids of list, or the ids first to last, to a group.
inline void AppendIds(KyrArray<int>& ids, std::initializer_list<int> list) {
  for (int id : list)
    ids.Add(id);
}
inline void AppendIdRange(KyrArray<int>& ids, int first, int last) {
  for (int id = first; id <= last; ++id)
    ids.Add(id);
}

// The display form "-" of a value that has none.
void SetDashText(KYRVariant* display);
// The display form of a real that has no usable value: "Error" when it is not finite,
// "-" when it is KYRCLC_UNDEFINED. False (display untouched) for any other value.
bool UnusableRealText(double value, KYRVariant* display);
// The display form of kyr_Version: the number with two decimals.
void SetVersionText(KYRVariant* display, double version);
// The number a display form brings back: false with KYRCLC_UNDEFINED for "-", false
// with the number itself when it is not finite or KYRCLC_UNDEFINED, true (a number to
// convert from its display unit) otherwise.
bool DisplayedNumber(const KYRVariant& display, double& value);

// The report template of two string-table texts, with line feeds made CR LF.
KyrStringW ReportTemplate(UINT first, UINT second);

// Appends one warning line (format: %s the parameter's name, %g its value) when value
// has one and is finite and bad says the pair cannot be built with it.
void AddBuildWarning(KyrStringW& lines, bool bad, UINT format, const WCHAR* name, double value);
// Appends the warning line of a tooth thickness at or below zero, naming it and giving its
// value to seven digits; nothing for one above zero, without a value or not finite.
void AddThicknessWarning(KyrStringW& lines, const WCHAR* name, double value);
