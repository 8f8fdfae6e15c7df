// CKyGearCalculator: what the four calculators share. It implements the table-driven
// operations (by name, captions, images, pairs), the error texts, the report list, the
// parameter stream and the two user loops; a concrete calculator supplies its table,
// its values, its dialogs and its calculation.
//
// A concrete class derives from its own interface (itself built on IKyGearCalculator
// as a virtual base) and from this class, and sets m_pParams and m_nParams in its
// constructor.
#pragma once

#include "KyCalculator.h"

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
  bool getErrorText(KyrStringW* text, HRESULT code) override;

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

  // The frame of calculate: for fromId 0 every id of the computed group is set to
  // KYRCLC_UNDEFINED first; then steps(fromId) runs. Afterwards every result of group
  // 1001 is read back: a real that is not finite gives E_INVALIDARG. An exception out
  // of the steps gives E_FAIL; otherwise the steps' own result.
  template <class Steps> HRESULT RunCalculation(int fromId, Steps&& steps);

  // The results dialog over parent: 0 after OK, KYRCLC_RESULT_BACK after "Back",
  // 1 for any other end.
  virtual int ShowResultsDialog(HWND parent);
  // The error box of the loops: the text of code (or "Error") with the host's title.
  void ShowCalcError(HWND parent, HRESULT code);

  const KyCalcParam* m_pParams; // the calculator's table
  int m_nParams;                // its rows

private:
  void ResetComputed();
  HRESULT CheckResults();
};

template <class Steps> HRESULT CKyGearCalculator::RunCalculation(int fromId, Steps&& steps) {
  try {
    if (fromId == 0)
      ResetComputed();
    const HRESULT hr = steps(fromId);
    if (FAILED(hr))
      return hr;
    const HRESULT check = CheckResults();
    return FAILED(check) ? check : hr;
  } catch (...) {
    return E_FAIL; // whatever a step threw, the calculation failed; values stay as far as it came
  }
}
