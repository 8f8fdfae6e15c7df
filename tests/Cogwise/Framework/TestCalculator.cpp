/*
 * Calculates b = 2a, c1 = b + n and c2 = c1 / a in three steps, with switches that make a run fail
 * at a chosen point. Values are reached by id: the parameter table, the switches in setValue and
 * getValue and the lists in getGroupParams have to agree on the ids. calculate gives
 * RunCalculation a lambda that runs the steps after the one owning the starting id, so an entered
 * result is kept and only later ones are recomputed. The dialogs take their answers from queues,
 * in the order in which the inherited user loops ask for them.
 */
#include "TestCalculator.h"

#include "Calculator/CalculatorDebugMode.h"
#include "Frame/CogwiseModule.h"
#include "Materials/GearMaterial.h"
#include "Resources/resource.h"

#include <cmath>

namespace {

// Caption ids from 65001 on are not in the string table: those rows have empty captions.
const KyCalcParam kParams[] = {
    {10, u"kyr_a_i", 65001, 0, 0},     {11, u"kyr_n_i", 65002, 0, 0},          {12, u"kyr_Flag_i", 65003, 0, 0},
    {13, u"kyr_Steel_i", 65004, 0, 0}, {30, u"kyr_Heat_i", 65005, 0, 0},       {20, u"kyr_b", 1, 7, 0},
    {21, u"kyr_c1", 65006, 8, 22},     {22, u"kyr_c2", 65006, 9, 21},          {1000, u"kyr_Version", 45200, 0, 0},
    {1001, u"kyr_Name", 45201, 0, 0},  {1003, u"kyr_StringType", 45203, 0, 0}, {1006, u"kyr_Comment", 45204, 0, 0},
};

// The step that computes each result.
int StepOf(int id) {
  switch (id) {
  case 20: return 1;
  case 21: return 2;
  case 22: return 3;
  default: return 0; // an input: everything after it
  }
}

} // namespace

HRESULT CTestGearCalc::CreateInstance(IUnknown** out) {
  if (!out)
    return E_POINTER;
  CTestGearCalc* calc = new CTestGearCalc;
  *out = calc ? static_cast<ITestGearCalc*>(calc) : nullptr;
  return S_OK;
}

CTestGearCalc::CTestGearCalc() {
  m_pParams = kParams;
  m_nParams = static_cast<int>(sizeof kParams / sizeof kParams[0]);
  name = u"Analysis";
  comment = u"a = [kyr_a_i], b = [kyr_b]";
}

HRESULT CTestGearCalc::QueryInterface(REFIID iid, void** out) {
  // A null out fails this test and is left to the base class, as is every other interface.
  if (out && iid == IID_ITestGearCalc) {
    *out = static_cast<ITestGearCalc*>(this);
    AddRef();
    return S_OK;
  }
  return CKyGearCalculator::QueryInterface(iid, out);
}

// Only stores the value; results that depend on it stay as they were until calculate is called. An
// unknown id gives S_FALSE, which is a success code, so a caller that must know whether the value
// was taken has to compare with S_OK.
HRESULT CTestGearCalc::setValue(const KYRVariant& value, int id) {
  switch (id) {
  case 10: a = value.GetDouble(); break;
  case 11: n = value.GetInt(); break;
  case 12: flag = value.GetBool(); break;
  case 13: steel = value.ToString(); break;
  case 30: heat = value.GetInt(); break;
  case 20: b = value.GetDouble(); break;
  case 21: c1 = value.GetDouble(); break;
  case 22: c2 = value.GetDouble(); break;
  case 1000: version = value.GetDouble(); break;
  case 1001: name = value.ToString(); break;
  case 1006: comment = value.ToString(); break;
  default: return S_FALSE; // 1003 among them: read only
  }
  return S_OK;
}

// For an unknown id the variant is left as the caller passed it.
HRESULT CTestGearCalc::getValue(KYRVariant* value, int id) {
  if (!value)
    return E_POINTER;
  switch (id) {
  case 10: value->SetDouble(a); break;
  case 11: value->SetInt(n); break;
  case 12: value->SetBool(flag); break;
  case 13: value->SetString(steel); break;
  case 30: value->SetInt(heat); break;
  case 20: value->SetDouble(b); break;
  case 21: value->SetDouble(c1); break;
  case 22: value->SetDouble(c2); break;
  case 1000: value->SetDouble(version); break;
  case 1001: value->SetString(name); break;
  case 1003: value->SetString(u"Test analysis"); break;
  case 1006: value->SetString(comment); break;
  default: return S_FALSE;
  }
  return S_OK;
}

void CTestGearCalc::Step(int step) {
  // Steps count from 1, so the default 0 matches none. The throw comes before the counter, so
  // stepsRun leaves out the step that threw.
  if (throwInStep == step)
    throw std::runtime_error("step failed");
  ++stepsRun;
  // Each step reads what the one before it wrote. The defaults a = 1.5 and n = 3 give b = 3, c1 =
  // 6 and c2 = 4; a = 0 gives c1 = 3 and c2 = 3 / 0, an infinity.
  switch (step) {
  case 1: b = 2 * a; break;
  case 2: c1 = b + n; break;
  case 3: c2 = leaveC2 ? KYRCLC_UNDEFINED : c1 / a; break;
  }
}

HRESULT CTestGearCalc::CheckInputs() {
  static const KyInputRange kRanges[] = {{10, 0, 100, true, false, false}};
  // Off by default, because tests that use a = 0 to get an infinite c2 need the steps to run.
  return checkA ? CheckRanges(kRanges, 1) : S_OK;
}

HRESULT CTestGearCalc::calculate(int fromId) {
  // Cleared outside the lambda, so it reads 0 when a run ends before its first step.
  stepsRun = 0;
  return RunCalculation(fromId, [this](int from) -> HRESULT {
    for (int step = StepOf(from) + 1; step <= 3; ++step) {
      Step(step);
      // The step 2 switches act after Step(2), so b and c1 are already written when the run fails.
      // A run from 21 or 22 skips step 2 and these failures with it.
      if (step == 2 && FAILED(failStep2))
        return failStep2;
      if (step == 2 && refuseInStep2 != 0)
        return Refuse(IDS_ERR_PARAM_RANGE, refuseInStep2, u"1.5", u"(2, 3]");
      if (step == 2 && unsetInStep2)
        Known(KYRCLC_UNDEFINED, 11);
    }
    version = 4.0;
    return S_OK;
  });
}

// Ids are appended to what the array already holds. The literal counts must follow the lists: with
// hideC2 a count of 2 cuts off the last result, 22.
bool CTestGearCalc::getGroupParams(KyrArray<int>& ids, int group) {
  static const int kInputs[] = {10, 11, 12, 13, 30};
  static const int kResults[] = {20, 21, 22};
  switch (group) {
  case KYRCLC_GROUP_ALL:
    for (const KyCalcParam& p : kParams)
      ids.Add(p.id);
    return true;
  case KYRCLC_GROUP_INPUTS: ids.Append(5, kInputs); return true;
  case KYRCLC_GROUP_RESULTS: ids.Append(hideC2 ? 2 : 3, kResults); return true;
  case KYRCLC_GROUP_COMPUTED: ids.Append(3, kResults); return true;
  default: return false;
  }
}

bool CTestGearCalc::setValueText(const KYRVariant& display, int id) { return setValue(display, id) == S_OK; }

// Finite numbers stay doubles; only an infinity, a NaN or the unset marker is replaced by text.
bool CTestGearCalc::getValueText(KYRVariant* display, int id) {
  if (!display || getValue(display, id) != S_OK)
    return false;
  if (display->GetType() == KYRVT_DOUBLE) {
    const double v = display->GetDouble();
    if (!std::isfinite(v))
      display->SetString(LoadKyrString(IDS_ERROR));
    else if (v == KYRCLC_UNDEFINED)
      display->SetString(LoadKyrString(IDS_VALUE_UNDEFINED));
  } else if (id == 30) {
    display->SetString(EnumWord(heat, kHeatTreatmentWords));
  }
  return true;
}

// Outside debug mode only kyr_b can be edited, and a run from 20 then repeats steps 2 and 3.
bool CTestGearCalc::isEditable(int id) { return IsCalculatorDebugMode() || id == 20; }

int CTestGearCalc::ShowInitialDataDialog(HWND) {
  ++inputShown;
  if (inputAnswers.empty())
    return 1;
  const int answer = inputAnswers.front();
  inputAnswers.pop_front();
  // An answer other than 0 leaves inputValues alone, so a queued value waits for the next accepted
  // input.
  if (answer == 0 && !inputValues.empty()) {
    a = inputValues.front();
    inputValues.pop_front();
  }
  return answer;
}

int CTestGearCalc::ShowResultsDialog(HWND) {
  ++resultsShown;
  if (resultAnswers.empty())
    return 1;
  const int answer = resultAnswers.front();
  resultAnswers.pop_front();
  return answer;
}
