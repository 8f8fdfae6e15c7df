// CKyGearCalculator: what the four calculators share. It implements the table-driven
// operations (by name, captions, images, pairs), the error texts, the report list, the
// parameter stream and the two user loops; a concrete calculator supplies its table,
// its values, its dialogs and its calculation.
//
// A concrete class derives from its own interface (itself built on IKyGearCalculator
// as a virtual base) and from this class, and sets m_pParams and m_nParams in its
// constructor.
#pragma once

#include "Calculator/KyCalculator.h"
#include "Resources/resource.h"

#include <bitset>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

struct AccuracyGrade;

// Thrown by a step that reads a parameter without a value (KYRCLC_UNDEFINED): the run
// ends with E_INVALIDARG and its error text names the parameter, so that the undefined
// value never enters the arithmetic as a number.
struct KyCalcNoValue {
  int id;
};

// Thrown by a step that reads an input only in some cases (the yield stress, which one branch of
// a factor reads) and finds it not a finite number above zero: the run ends with E_INVALIDARG
// naming the input, as a value every run reads is refused before the steps.
struct KyCalcNotAboveZero {
  int id;
  double value;
};

// A checked read of such an input: the value, or KyCalcNoValue (no value) or KyCalcNotAboveZero.
inline double NeedAboveZero(double value, int id) {
  if (value == KYRCLC_UNDEFINED)
    throw KyCalcNoValue{id};
  if (!(std::isfinite(value) && value > 0))
    throw KyCalcNotAboveZero{id, value};
  return value;
}

// The range of an input that has a physical meaning. A value outside it, or one that is
// not finite, is refused by name before any step runs.
struct KyInputRange {
  int id;
  double low;
  double high;
  bool lowOpen;    // low itself is refused (a module must be above 0)
  bool angle;      // held in radians, shown in degrees
  bool mayBeUnset; // KYRCLC_UNDEFINED asks the calculation to choose the value
};

// Thrown by a step's read of an input whose value its rule refuses (ReadInput): the refusal is
// recorded, naming the input, and the run ends with E_INVALIDARG.
struct KyCalcRefused {};

// The stored values an enumeration input may take: bit v of allowed for value v (0-31).
// Any other value is refused by name before any step runs.
struct KyInputChoice {
  int id;
  unsigned allowed;
};

// A flag a calculation computes. Before a run reaches it, and after the reset of a full run,
// it has no value: it reads as the real KYRCLC_UNDEFINED (shown "-"), and a set with that real
// takes the value away, so that the reset never turns into Yes. The steps read and write it
// as a bool; no value reads as false there.
class KyResultFlag {
public:
  KyResultFlag& operator=(bool value) noexcept {
    m_value = value;
    m_known = true;
    return *this;
  }
  operator bool() const noexcept { return m_value; }
  bool HasValue() const noexcept { return m_known; }
  void Set(const KYRVariant& value) {
    if (value.GetType() == KYRVT_DOUBLE && value.GetDouble() == KYRCLC_UNDEFINED) {
      m_value = false;
      m_known = false;
    } else {
      *this = value.GetBool();
    }
  }
  void Get(KYRVariant* value) const {
    if (m_known)
      value->SetBool(m_value);
    else
      value->SetDouble(KYRCLC_UNDEFINED);
  }

private:
  bool m_value = false;
  bool m_known = false;
};

// The rules by which an input a step reads is judged, each a table by id: a range, the values an
// enumeration may take, a value that only exists above zero, a whole number (judged after its
// range). An input in none of them may hold any value.
struct KyInputRules {
  std::span<const KyInputRange> ranges;
  std::span<const KyInputChoice> choices;
  std::span<const int> aboveZero;
  std::span<const int> whole;
};

class CKyGearCalculator : public virtual IKyGearCalculator {
public:
  CKyGearCalculator() noexcept : m_pParams(nullptr), m_nParams(0) {}

  // The calculator's input dialog: 0 after OK, 1 when the user cancels. The base has
  // none.
  virtual int ShowInitialDataDialog(HWND /*parent*/) { return E_FAIL; }

  // Answers IKyGearCalculator, IKyCalculator and IKyObject; a concrete calculator
  // answers its own interface first and passes the rest here.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;

  int runAnalysis(HWND parent) override;
  int showResults(HWND parent) override;
  HRESULT load(IKyrStream* stream) override;
  HRESULT save(IKyrStream* stream) override;
  HRESULT setValueByName(const KYRVariant& value, const WCHAR* name) override;
  HRESULT getValueByName(KYRVariant* value, const WCHAR* name) override;
  IKyReportListPtr getReportVariables() override;
  bool isAvailable() override { return true; }
  bool getParamImage(int* image, int id) override;
  bool getParamCaption(KyrStringW* caption, int id) override;
  bool getPairedParam(int id, int* paired) override;
  // E_INVALIDARG of a run or an edit refused by name gives that refusal's text.
  bool getErrorText(KyrStringW* text, HRESULT code) override;

  // The ids a full run resets first: group 1003.
  virtual void ResetIds(KyrArray<int>& ids) { getGroupParams(ids, KYRCLC_GROUP_COMPUTED); }
  // The results that only exist above zero (a length such as a diameter, a distance, a
  // module, a face width, a tooth thickness or a whole tooth height, or an allowable stress),
  // in the results dialog's order: the final test refuses a run that gives one at or below
  // zero, or not finite, whether or not the results dialog shows it. The base holds none.
  virtual std::span<const int> HeldResults() const { return {}; }
  // Why the last run left result id without a value (a string id naming the cause, such as a
  // table the run needs that is not available), or 0 when it gives no reason: the final test
  // refuses a run that leaves a held result without a value and gives no reason, and the report
  // names every result a reason leaves without a value. The base gives none.
  virtual UINT NoValueReason(int /*id*/) { return 0; }
  // The first result that breaks a relation the results of a run hold together, beyond each held
  // result's own bound (a measured section on the tooth), or 0: the final test refuses a run
  // that gives one, naming it. The base holds none.
  virtual int WholeResultFault() { return 0; }

  // The rules of the inputs the steps read through ReadInput. The base has none.
  virtual KyInputRules InputRules() const { return {}; }
  // Whether a step of the last run read input id through ReadInput.
  bool LastRunRead(int id) const {
    return id >= 0 && static_cast<size_t>(id) < kReadIds && m_runReads.test(static_cast<size_t>(id));
  }

  // The row of id, or null.
  const KyCalcParam* FindParam(int id) const noexcept;
  // The first row whose name equals name exactly, or null.
  const KyCalcParam* FindParamByName(const WCHAR* name) const noexcept;

protected:
  // The QueryInterface of a concrete calculator: self (the calculator as its own
  // interface) for own, the framework's answer for any other iid.
  HRESULT QueryOwnInterface(REFIID own, void* self, REFIID iid, void** out);
  // Appends the id of every row, in table order (the group KYRCLC_GROUP_ALL).
  void AppendAllParams(KyrArray<int>& ids) const;

  // Before any step of a run: S_OK, or E_INVALIDARG after RefuseInput for the first
  // input without a physical meaning. The base accepts everything.
  virtual HRESULT CheckInputs() { return S_OK; }

  // Input id judged by its rules (InputRules): S_OK, or E_INVALIDARG after Refuse. A calculator
  // whose input has a rule beyond the tables (an accuracy grade) judges it here.
  virtual HRESULT JudgeInput(int id);
  // What a step calls as it reads input id: the run records the read, and at the first read of
  // the run judges the value (JudgeInput), throwing KyCalcRefused when it has no meaning. So the
  // inputs a run judges are those its steps read, found as they read them.
  void ReadInput(int id);
  // Whether the report may print "-" for input id: a value some run reads (not a text, nor a
  // field that only describes a steel). The base has none.
  virtual bool IsRunInput(int /*id*/) { return false; }
  // The input whose value the report prints for input id: where a step chose among inputs, the
  // one it used (the outer module of circular teeth in place of the straight teeth's). Id itself
  // in the base.
  virtual int ReportedInput(int id) { return id; }
  // Whether the runs behind the results read input id: false only after a run that ended ok and
  // did not read it (a full run, and the runs from a later step since, each adding its reads).
  bool ResultsRead(int id) const;
  // While one lives, ReadInput neither records nor judges: the steps worked again to find out
  // what a value feeds are no part of the run.
  class PausedReads {
  public:
    explicit PausedReads(CKyGearCalculator& calc) : m_calc(calc), m_was(calc.m_running) { calc.m_running = false; }
    ~PausedReads() { m_calc.m_running = m_was; }
    PausedReads(const PausedReads&) = delete;
    PausedReads& operator=(const PausedReads&) = delete;

  private:
    CKyGearCalculator& m_calc;
    bool m_was;
  };
  // The first input of ranges outside its range refused; S_OK when all fit.
  HRESULT CheckRanges(const KyInputRange* ranges, int count);
  // The first input of choices holding a value it may not take refused; S_OK when all do.
  HRESULT CheckChoices(const KyInputChoice* choices, int count);
  // Whether the run's report reads parameter id: its template (kyr_Comment) names it in square
  // brackets, where the report shows its text.
  bool ReportReads(int id);
  // CheckChoices of the inputs among choices that no step reads but the report does: a value
  // without a word of its own would show there as a bare number.
  HRESULT CheckReportedChoices(const KyInputChoice* choices, int count);
  // The first input of ids (each a value that only exists above zero, such as a steel's
  // hardness or endurance limit) without a value, or not a finite number above zero, refused by
  // name; S_OK when all are. An empty number cell of the material table reads as 0.
  HRESULT CheckAboveZero(const int* ids, int count);
  // The first input of ids (a count, as of teeth) whose value is not a whole number
  // refused; S_OK when all are. After CheckRanges, which refuses a value not finite.
  HRESULT CheckWhole(const int* ids, int count);
  // A number as a refusal shows it: the fewest digits (up to 17) that read back as x, so
  // that 20.0000001 teeth never show as 20.
  static KyrStringW ExactText(double x);
  // A checked read by id, for a value a step takes over from an earlier run (a result
  // the calculation restarts after): KyCalcNoValue when that real has no value.
  void NeedValue(int id);
  // The warnings of a result that makes the pair unbuildable, one line each; the base
  // has none.
  virtual KyrStringW BuildWarnings() { return KyrStringW(); }
  // The relation the result id that WholeResultFault names breaks, for its refusal.
  virtual KyrStringW WholeResultRule(int /*id*/) { return KyrStringW(); }
  // A checked read of a step: the value, or KyCalcNoValue when it has none.
  static double Known(double value, int id) {
    if (value == KYRCLC_UNDEFINED)
      throw KyCalcNoValue{id};
    return value;
  }
  // Records a refusal: "Incorrect data." and then the text of format, which names the
  // parameter of id and the rule it broke; E_INVALIDARG.
  HRESULT Refuse(UINT format, int id, const KyrStringW& detail = KyrStringW(),
                 const KyrStringW& detail2 = KyrStringW());

  // The frame of calculate, the run protocol every calculator's run passes: for fromId 0
  // the ids a full run resets (ResetIds) are set to KYRCLC_UNDEFINED, then the inputs are
  // checked, then steps(fromId) runs. A full run refused for an input, before the steps
  // or inside them (E_INVALIDARG with the refusal's text, or a value a step needs and does
  // not have), resets them again, so that nothing of this run or an earlier one reads as a
  // result. Afterwards every result of group 1001 is read back: a real that is not finite,
  // and then every one HeldResults holds that is not finite, at or below zero, or (after a full
  // run) without a value the run gives no reason for (NoValueReason), and then a result
  // WholeResultFault names, gives E_INVALIDARG, naming it, and the run keeps its values. An exception out of the steps
  // gives E_FAIL; otherwise the steps' own result.
  template <class Steps> HRESULT RunCalculation(int fromId, Steps&& steps);
  // The grades of an accuracy record a run looks its tolerances up by (bits of CheckGrade).
  enum GradeLookUp : unsigned { kLooksUpGrade1 = 1u, kLooksUpGrade2 = 2u, kLooksUpGrade3 = 4u };
  // The first grade of record that the run looks up (lookedUp, bits of GradeLookUp) outside
  // the grades the tolerance tables hold refused by name; S_OK when each lies inside. A grade
  // the run never looks up is no reason to refuse it, whatever it holds.
  HRESULT CheckGrade(int id, const AccuracyGrade& record, unsigned lookedUp);
  // A grade that a run from a later step takes over as it stands (id a result the user may
  // overwrite) refused by name where the tolerance tables hold no row for its whole part,
  // which is how they look it up; S_OK otherwise.
  HRESULT CheckGradeTakenOver(int id, double grade);

  // The results dialog over parent: 0 after OK, KYRCLC_RESULT_BACK after "Back",
  // 1 for any other end.
  virtual int ShowResultsDialog(HWND parent);
  // The error box of the loops: the text of code (or "Error") with the host's title.
  void ShowCalcError(HWND parent, HRESULT code);

  const KyCalcParam* m_pParams; // the calculator's table
  int m_nParams;                // its rows
  KyrStringW m_refusal;         // why the last run or edit was refused, naming the parameter

private:
  // Every id of ResetIds set to KYRCLC_UNDEFINED through setValue: a real, a flag, an
  // integer or a text alike has no value afterwards.
  void ResetComputed();
  // Whether a full run resets id: a result, not an input.
  bool IsReset(int id);
  // Whether the last refusal names a parameter a full run does not reset: an input, not a
  // result such as a search that found no teeth sum.
  bool RefusedAnInput();
  int m_refusedId = 0; // the parameter the last refusal names
  // The inputs by id read by the run under way, and by the runs behind the results (whether that
  // is known: after a run that ended ok).
  static constexpr size_t kReadIds = 1024;
  bool m_running = false; // a run's steps are under way: ReadInput records and judges
  std::bitset<kReadIds> m_runReads;
  std::bitset<kReadIds> m_resultReads;
  bool m_resultReadsKnown = false;
  // The value of each input of m_resultReads as the run that read it last had it.
  std::vector<std::pair<int, KYRVariant>> m_resultValues;
  // The rows ordered by id and by name, for the lookups a host makes for every value it reads
  // (a report or a script's print reads each row): made from the table on first use.
  void IndexParams() const noexcept;
  mutable const KyCalcParam* m_indexed = nullptr; // the table the two orders below were made of
  mutable std::vector<int> m_rowsById;
  mutable std::vector<int> m_rowsByName;
  // Every value as it was before a run, to be put back when the run refuses an input it reads.
  std::vector<std::pair<int, KYRVariant>> KeepComputed();
  void PutBack(const std::vector<std::pair<int, KYRVariant>>& kept);
  // After a run: its reads become the results' (a full run) or join them (a later step), when it
  // ended ok; otherwise what the results read is not known. A later step's run keeps an earlier
  // run's read only of an input that still holds the value read: the results no longer rest on
  // one changed since, unless this run read it again.
  void EndReads(int fromId, HRESULT hr);
  // The final test; fullRun for a run from the start, the only run that answers for every result
  // (a run from a later step keeps what lies before its start, with or without a value).
  HRESULT CheckResults(bool fullRun);
  // The results the run shows (group 1001) and then the held ones it does not show, each once.
  std::vector<int> ResultsShownAndHeld();
  // One warning line per reason NoValueReason gives, naming every result of
  // ResultsShownAndHeld it leaves without a value; empty when there is none.
  KyrStringW NoValueWarnings();
};

template <class Steps> HRESULT CKyGearCalculator::RunCalculation(int fromId, Steps&& steps) {
  m_refusal.Empty();
  m_runReads.reset();
  m_running = true;
  // A run that refuses an input a step reads leaves nothing the steps before computed: a full run
  // no result (not even one its reset passes by), a run from a later step the results it had.
  std::vector<std::pair<int, KYRVariant>> kept = KeepComputed();
  const auto refusedInput = [this, fromId, &kept]() {
    if (!RefusedAnInput())
      return;
    PutBack(kept);
    if (fromId == 0)
      ResetComputed();
  };
  HRESULT result;
  try {
    if (fromId == 0)
      ResetComputed();
    // Nothing is computed from an input without a physical meaning.
    const HRESULT inputs = CheckInputs();
    if (FAILED(inputs)) {
      EndReads(fromId, inputs);
      return inputs;
    }
    const HRESULT hr = steps(fromId);
    if (FAILED(hr)) {
      // A step that refused an input by name leaves nothing it computed before the check.
      if (hr == E_INVALIDARG)
        refusedInput();
      EndReads(fromId, hr);
      return hr;
    }
    const HRESULT check = CheckResults(fromId == 0);
    result = FAILED(check) ? check : hr;
  } catch (const KyCalcNoValue& missing) {
    result = Refuse(IDS_ERR_PARAM_NO_VALUE, missing.id);
    refusedInput();
  } catch (const KyCalcNotAboveZero& bad) {
    result = Refuse(IDS_ERR_PARAM_NOT_POSITIVE, bad.id, ExactText(bad.value));
    refusedInput();
  } catch (const KyCalcRefused&) {
    result = E_INVALIDARG;
    refusedInput();
  } catch (...) {
    result = E_FAIL; // whatever a step threw, the calculation failed; values stay as far as it came
  }
  EndReads(fromId, result);
  return result;
}
