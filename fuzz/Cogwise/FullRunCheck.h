// A run of a gear analysis, checked as the run protocol promises. Before a full run every id
// the run resets is given a value no step computes, as if an earlier run had left it (a real
// that value, a flag Yes). After any run: one answered ok holds no result of its calculator's
// held table at or below zero, shown or not (the measured section and the whole tooth height
// among them, named here as well), nor (after a full run) one without a value that its report
// does not name with the reason, nor a measured section off the tooth, and every tooth thickness of its kind at or
// below zero is a warning line of its report naming it, every result its report names as without a value has none,
// and blunted tips within the section's tolerance of the tip diameters are the tips; a refused value reads back
// as the value held; a full run answered ok gives no span below zero, nor a
// recommended one of no length; a full run refused for an input (a refusal that does not name a
// result) leaves no id it resets with a value, of whatever type, and its refusal names an input;
// a full run that got past its inputs left none of them with the earlier run's value among the
// results it shows; a refusal of incorrect data says "Incorrect data." and then what broke; after a
// run answered ok, each input a step of the run read lies in its range. Any failing aborts.
#pragma once

#include "Calculator/KyGearCalculator.h"

#include <KyReportList.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <span>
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

// The value of the parameter named name: KYRCLC_UNDEFINED when it has none or the calculator
// has no such parameter (or holds no real under it).
inline double RealByName(CKyGearCalculator& calc, const char16_t* name) {
  KYRVariant value;
  if (calc.getValueByName(&value, name) != S_OK || value.GetType() != KYRVT_DOUBLE)
    return KYRCLC_UNDEFINED;
  return value.GetDouble();
}

inline bool HasNumber(double x) { return x != KYRCLC_UNDEFINED && !std::isnan(x); }

// Whether the bevel geometry works the teeth as straight ones (every other kind is circular).
inline bool StraightBevel(CKyGearCalculator& calc) {
  KYRVariant kind;
  return calc.getValueByName(&kind, u"kyr_GearType_i") == S_OK && kind.GetInt() == 0;
}

// The lengths of the bevel geometry's measured section and its whole tooth heights, named here
// apart from the calculator's table: each only exists above zero, shown or not.
inline constexpr const char16_t* kStraightLengths[] = {u"kyr_R_x1", u"kyr_R_x2", u"kyr_s_x1", u"kyr_s_x2", u"kyr_h_e"};
inline constexpr const char16_t* kCircularLengths[] = {u"kyr_R_x1", u"kyr_R_x2", u"kyr_h_e1", u"kyr_h_e2"};

// Every tooth thickness of an analysis, by the kind of teeth it works: on the pitch cone or
// cylinder, in the measured section, at the ends and on the tip, and their chords.
inline constexpr const char16_t* kStraightBevelThicknesses[] = {
    u"kyr_s_e1",   u"kyr_s_e2", u"kyr_s7_ce1", u"kyr_s7_ce2", u"kyr_s7_e1", u"kyr_s7_e2",
    u"kyr_s7_ye2", u"kyr_s_x1", u"kyr_s_x2",   u"kyr_s7_x1",  u"kyr_s7_x2", u"kyr_s7_yx2"};
inline constexpr const char16_t* kCircularBevelThicknesses[] = {
    u"kyr_s_n1",   u"kyr_s_n2",   u"kyr_s7_c1",  u"kyr_s7_c2", u"kyr_s7_n1", u"kyr_s7_n2",
    u"kyr_s7_ny2", u"kyr_s_tx1",  u"kyr_s_tx2",  u"kyr_s7_x1", u"kyr_s7_x2", u"kyr_s7_nyx2",
    u"kyr_s*_na1", u"kyr_s*_na2", u"kyr_s_te1",  u"kyr_s_te2", u"kyr_s_ti1", u"kyr_s_ti2",
    u"kyr_s_nae1", u"kyr_s_nae2", u"kyr_s_nai1", u"kyr_s_nai2"};
inline constexpr const char16_t* kSpurThicknesses[] = {u"kyr_S_ta1", u"kyr_S_ta2", u"kyr_s_n1",
                                                       u"kyr_s_n2",  u"kyr_s_c1",  u"kyr_s_c2"};

// The report's warning lines, as the host's report list receives them.
class WarningsOfReport final : public IKyObject, public IKyReportList {
public:
  static HRESULT Create(IUnknown** out) {
    *out = static_cast<IKyObject*>(new WarningsOfReport);
    return S_OK;
  }
  WarningsOfReport() { addInterface(IID_IKyReportList, static_cast<IKyReportList*>(this)); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IKyReportList) {
      *out = static_cast<IKyReportList*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyReportList; }
  HRESULT add(const WCHAR* name, const WCHAR* text) override {
    if (name && std::u16string(name) == u"kyr_Warnings")
      warnings = text ? text : u"";
    return S_OK;
  }
  HRESULT showReport(HWND, int, int) override { return S_OK; }
  std::u16string warnings;
};

inline std::u16string ReportWarnings(CKyGearCalculator& calc) {
  gpKyObjManager->registerClass(CLSID_KyReportList, WarningsOfReport::Create, nullptr, -1, nullptr, 0);
  IKyReportListPtr list = calc.getReportVariables();
  auto* report = list ? dynamic_cast<WarningsOfReport*>(static_cast<IKyReportList*>(list)) : nullptr;
  if (!report)
    std::abort();
  return report->warnings;
}

// Whether the report's line of results without a value names name: "Warning: without a value:
// " and then names, each followed by ", " or ": ".
inline bool NamedWithoutValue(const std::u16string& warnings, const std::u16string& name) {
  const std::u16string head = u"Warning: without a value: ";
  for (size_t line = warnings.find(head); line != std::u16string::npos; line = warnings.find(head, line + 1)) {
    const size_t end = warnings.find(u"\r\n", line);
    const size_t first = line + head.size();
    const std::u16string names = warnings.substr(first, end == std::u16string::npos ? end : end - first);
    for (size_t at = names.find(name); at != std::u16string::npos; at = names.find(name, at + 1)) {
      const bool starts = at == 0 || (at >= 2 && names.compare(at - 2, 2, u", ") == 0);
      const size_t after = at + name.size();
      if (starts && after < names.size() && (names[after] == u',' || names[after] == u':'))
        return true;
    }
  }
  return false;
}

// The bevel geometry's measured sections lie on the tooth: each at 0 to b from the outer end, its
// cone distance from R_e - b to R_e (within their tolerance, a hundred-thousandth of R_e), as read
// by name.
inline void CheckSectionsOnTooth(CKyGearCalculator& calc) {
  const double Re = RealByName(calc, u"kyr_R_e");
  const double b = RealByName(calc, u"kyr_b_i");
  if (!HasNumber(Re) || !HasNumber(b))
    return;
  const double margin = 1e-5 * std::fabs(Re);
  for (const char16_t* name : {u"kyr_l_x1", u"kyr_l_x2"}) {
    const double l = RealByName(calc, name);
    if (HasNumber(l) && !(l >= -margin && l <= b + margin))
      std::abort(); // a section off the face answered ok
  }
  for (const char16_t* name : {u"kyr_R_x1", u"kyr_R_x2"}) {
    const double Rx = RealByName(calc, name);
    if (HasNumber(Rx) && !(Rx >= Re - b - margin && Rx <= Re + margin))
      std::abort();
  }
}

// Blunted tips within the section's tolerance of the tip diameters are the tips: the distance the
// formula gives, 0.5 (d_ae - d') (1 / tan DEL_a + tan DEL) cos DEL, worked out here from the values
// read by name, places the section at the outer end (straight teeth, kyr_l_x) or wants it there
// (circular teeth, kyr_l''_x) when it lies within the tolerance, and where the formula puts it
// when it lies clearly beyond. After a full run, which works them all out.
inline void CheckBluntedTips(CKyGearCalculator& calc, bool straight) {
  const double Re = RealByName(calc, u"kyr_R_e");
  if (!HasNumber(Re))
    return;
  const double tolerance = 1e-5 * std::fabs(Re);
  const char16_t* const names[2][5] = {{u"kyr_d_ae1", u"kyr_d'_ae1_i", u"kyr_DEL1", u"kyr_DEL_a1", u"kyr_l''_x1"},
                                       {u"kyr_d_ae2", u"kyr_d'_ae2_i", u"kyr_DEL2", u"kyr_DEL_a2", u"kyr_l''_x2"}};
  const bool blunted = HasNumber(RealByName(calc, names[0][1])) && HasNumber(RealByName(calc, names[1][1]));
  for (int gear = 0; blunted && gear < 2; ++gear) {
    const double dae = RealByName(calc, names[gear][0]), tip = RealByName(calc, names[gear][1]);
    const double delta = RealByName(calc, names[gear][2]), deltaA = RealByName(calc, names[gear][3]);
    const double placed = RealByName(calc, straight ? (gear == 0 ? u"kyr_l_x1" : u"kyr_l_x2") : names[gear][4]);
    if (!HasNumber(dae) || !HasNumber(delta) || !HasNumber(deltaA) || !HasNumber(placed))
      continue;
    const double l = 0.5 * (dae - tip) * (1 / std::tan(deltaA) + std::tan(delta)) * std::cos(delta);
    if (!std::isfinite(l))
      continue;
    if (std::fabs(l) <= 0.999 * tolerance && placed != 0)
      std::abort(); // a tip typed as the tip diameter taken as blunting
    // Beyond the face width by no more than the tolerance the section lies at the inner end.
    const double b = RealByName(calc, u"kyr_b_i");
    const double wanted = HasNumber(b) && l > b && l <= b + tolerance ? b : l;
    if (std::fabs(l) >= 1.001 * tolerance && !(std::fabs(placed - wanted) <= 1e-9 * std::fabs(wanted)))
      std::abort(); // blunting beyond the tolerance not placed where the formula puts it
  }
}

// A report's results without a value for a reason (its warnings) are each without a value.
inline void CheckNamedWithoutValue(CKyGearCalculator& calc, const std::u16string& warnings) {
  const std::u16string head = u"Warning: without a value: ";
  for (size_t line = warnings.find(head); line != std::u16string::npos; line = warnings.find(head, line + 1)) {
    const size_t end = warnings.find(u": ", line + head.size());
    if (end == std::u16string::npos)
      std::abort();
    const std::u16string names = warnings.substr(line + head.size(), end - line - head.size());
    for (size_t from = 0; from <= names.size();) {
      const size_t comma = names.find(u", ", from);
      const std::u16string name = names.substr(from, comma == std::u16string::npos ? comma : comma - from);
      if (!calc.FindParamByName(name.c_str()) || HasValue(calc, calc.FindParamByName(name.c_str())->id))
        std::abort(); // named as without a value, yet it has one
      if (comma == std::u16string::npos)
        break;
      from = comma + 2;
    }
  }
}

// The value a refusal shows for what it names first ("Incorrect data. NAME = VALUE ..." or "The
// result NAME = VALUE ..."), where that is a number, reads back as the value the calculator still
// holds under that name: a typed input keeps it, a result the final test refuses is kept. An angle,
// shown in degrees, is passed by.
inline void CheckRefusedValue(CKyGearCalculator& calc, HRESULT hr) {
  if (hr != E_INVALIDARG)
    return;
  KyrStringW text;
  calc.getErrorText(&text, hr);
  std::u16string said(text);
  for (const std::u16string head : {u"Incorrect data. The result ", u"Incorrect data. "})
    if (said.compare(0, head.size(), head) == 0) {
      said.erase(0, head.size());
      break;
    }
  const size_t equals = said.find(u" = ");
  if (equals == std::u16string::npos || said.find(u' ') < equals)
    return; // names no value
  const KyCalcParam* row = calc.FindParamByName(said.substr(0, equals).c_str());
  if (!row)
    std::abort();
  const size_t end = said.find(u' ', equals + 3);
  if (end == std::u16string::npos)
    std::abort(); // nothing follows the value
  const std::string shown(said.begin() + static_cast<std::ptrdiff_t>(equals + 3),
                          said.begin() + static_cast<std::ptrdiff_t>(end));
  char* stop = nullptr;
  const double read = std::strtod(shown.c_str(), &stop);
  if (stop == shown.c_str() || *stop != 0)
    return; // not a number: a grade's text, an angle with its unit
  KYRVariant value;
  calc.getValue(&value, row->id);
  const bool same = value.GetType() == KYRVT_INT ? read == static_cast<double>(value.GetInt())
                    : value.GetType() == KYRVT_DOUBLE
                        ? (read == value.GetDouble() || (std::isnan(read) && std::isnan(value.GetDouble())))
                        : true;
  if (!same)
    std::abort(); // a refused value shown with digits that read back as another
}

// An ok run holds no result at or below zero that only exists above it, shown or not, none
// (after a full run) without a value that its report does not name with the reason, and no
// result that breaks a relation of the whole (a measured section off the tooth); it names every
// tooth thickness of its kind at or below zero among its warnings.
inline void CheckSoundResult(CKyGearCalculator& calc, HRESULT hr, bool fullRun) {
  if (hr != S_OK)
    return;
  std::u16string warnings;
  bool read = false;
  const auto readWarnings = [&] {
    if (!read)
      warnings = ReportWarnings(calc);
    read = true;
  };
  for (const int id : calc.HeldResults()) {
    KYRVariant value;
    if (calc.getValue(&value, id) != S_OK || value.GetType() != KYRVT_DOUBLE)
      continue;
    const double x = value.GetDouble();
    if (x != KYRCLC_UNDEFINED && !(x > 0 && std::isfinite(x)))
      std::abort();
    if (x == KYRCLC_UNDEFINED && fullRun) {
      readWarnings();
      if (!NamedWithoutValue(warnings, calc.FindParam(id)->name))
        std::abort(); // a held result without a value, and no word why
    }
  }
  if (calc.WholeResultFault() != 0)
    std::abort();
  const bool bevelGeometry = calc.FindParamByName(u"kyr_d'_ae1_i") != nullptr;
  const bool straight = bevelGeometry && StraightBevel(calc);
  if (bevelGeometry) {
    for (const char16_t* name : straight ? std::span<const char16_t* const>(kStraightLengths)
                                         : std::span<const char16_t* const>(kCircularLengths)) {
      const double x = RealByName(calc, name);
      if (x != KYRCLC_UNDEFINED && !(x > 0))
        std::abort();
    }
    CheckSectionsOnTooth(calc);
    if (fullRun) // a run from a later step keeps what it starts after, tips and distances as edited
      CheckBluntedTips(calc, straight);
  }
  readWarnings();
  CheckNamedWithoutValue(calc, warnings);
  std::span<const char16_t* const> thicknesses = kSpurThicknesses;
  if (bevelGeometry)
    thicknesses = straight ? std::span<const char16_t* const>(kStraightBevelThicknesses)
                           : std::span<const char16_t* const>(kCircularBevelThicknesses);
  for (const char16_t* name : thicknesses) {
    const double x = RealByName(calc, name);
    if (!HasNumber(x) || std::isinf(x) || x > 0)
      continue;
    readWarnings();
    if (warnings.find(std::u16string(name) + u" = ") == std::u16string::npos)
      std::abort(); // a tooth of no thickness shown as sound
  }
}

// After a run answered ok, each input a step of the run read lies in its range, as the
// calculator's rules give it: within its bounds (a value without one only where that may be), one
// of the values an enumeration may take, a finite number above zero, a whole number. Judged here
// apart from the calculator's own judging, on the values read back by id.
inline void CheckReadInputsInRange(CKyGearCalculator& calc, HRESULT hr) {
  if (hr != S_OK)
    return;
  const KyInputRules rules = calc.InputRules();
  const auto number = [&calc](int id) {
    KYRVariant value;
    calc.getValue(&value, id);
    return value.GetType() == KYRVT_INT ? static_cast<double>(value.GetInt()) : value.GetDouble();
  };
  for (const KyInputRange& r : rules.ranges) {
    if (!calc.LastRunRead(r.id))
      continue;
    const double x = number(r.id);
    if (x == KYRCLC_UNDEFINED && r.mayBeUnset)
      continue;
    if (!(std::isfinite(x) && (r.lowOpen ? x > r.low : x >= r.low) && x <= r.high))
      std::abort(); // read outside its range, and the run ok
  }
  for (const KyInputChoice& c : rules.choices) {
    if (!calc.LastRunRead(c.id))
      continue;
    const double x = number(c.id);
    if (!(x >= 0 && x < 32 && x == std::floor(x) && (c.allowed >> static_cast<int>(x) & 1u) != 0))
      std::abort();
  }
  for (const int id : rules.aboveZero) {
    const double x = number(id);
    if (calc.LastRunRead(id) && !(std::isfinite(x) && x > 0 && x != KYRCLC_UNDEFINED))
      std::abort();
  }
  for (const int id : rules.whole) {
    const double x = number(id);
    if (calc.LastRunRead(id) && !(std::isfinite(x) && x == std::floor(x)))
      std::abort();
  }
}

// A full run answered ok gives no span below zero, and none of no length recommended: a
// failed search leaves the pinion's without a value and the gear's at 0.
inline void CheckSpans(CKyGearCalculator& calc, HRESULT hr) {
  if (hr != S_OK)
    return;
  const char16_t* const spans[][3] = {{u"kyr_W1", u"kyr_W_m1", u"kyr_W1_Valid"},
                                      {u"kyr_W2", u"kyr_W_m2", u"kyr_W2_Valid"}};
  for (const auto& gear : spans) {
    KYRVariant valid;
    if (calc.getValueByName(&valid, gear[2]) != S_OK)
      return; // no span measurement in this analysis
    for (const char16_t* name : {gear[0], gear[1]}) {
      const double w = RealByName(calc, name);
      if (w != KYRCLC_UNDEFINED && (std::isnan(w) || w < 0))
        std::abort();
      if (valid.GetType() == KYRVT_BOOL && valid.GetBool() && !(w > 0))
        std::abort();
    }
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

// A full run refused for an input names an input: the refusal's first word after
// "Incorrect data." is the script name of a parameter a full run does not reset. (A run from a
// result's id may name a result it takes over without a value.)
inline void CheckRefusalNamesAnInput(CKyGearCalculator& calc, HRESULT hr) {
  if (!RefusedForAnInput(&calc, hr))
    return;
  KyrStringW text;
  calc.getErrorText(&text, hr);
  const std::u16string said(text);
  const std::u16string first = u"Incorrect data. ";
  const std::u16string name = said.substr(first.size(), said.find(u' ', first.size()) - first.size());
  const KyCalcParam* row = calc.FindParamByName(name.c_str());
  if (!row)
    std::abort(); // names nothing the user can set
  for (const int id : ResetIds(calc))
    if (id == row->id)
      std::abort(); // names a result of the run, not the input at fault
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
    CheckRefusedValue(*calc, hr);
    CheckSoundResult(*calc, hr, false);
    CheckReadInputsInRange(*calc, hr);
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
  CheckRefusedValue(*calc, hr);
  CheckReadInputsInRange(*calc, hr);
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
  CheckRefusalNamesAnInput(*calc, hr);
  CheckSoundResult(*calc, hr, true);
  CheckSpans(*calc, hr);
  return hr;
}

} // namespace kyfuzz
