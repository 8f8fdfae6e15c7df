// A small calculator on the framework for its tests: one of each member kind, a pair,
// an enumeration shown by words, a read-only title and a calculation of three steps
// whose ids can be entered in the middle.
//
//   10 kyr_a_i     real input          20 kyr_b   = 2 a         (step 1)
//   11 kyr_n_i     int input           21 kyr_c1  = b + n       (step 2), paired with 22
//   12 kyr_Flag_i  flag input          22 kyr_c2  = c1 / a      (step 3), paired with 21
//   13 kyr_Steel_i text input          30 kyr_Heat_i  heat treatment (int, shown by word)
//   1000 kyr_Version, 1001 kyr_Name, 1003 kyr_StringType (read only), 1006 kyr_Comment
// kyr_b's caption is string 1 ("Analysis"); the other captions have no text. No result is
// held above zero unless a test says so.
#pragma once

#include "Calculator/KyGearCalculator.h"

#include <deque>
#include <stdexcept>
#include <vector>

// {0000000F-000A-AAAA-AAAA-050B00000000}: not one of the plug-in's classes.
inline constexpr IID IID_ITestGearCalc = {0x0000000F, 0x000A, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

class ITestGearCalc : public virtual IKyGearCalculator {
public:
  ITestGearCalc() { addInterface(IID_ITestGearCalc, static_cast<ITestGearCalc*>(this)); }
};

class CTestGearCalc : public ITestGearCalc, public CKyGearCalculator {
public:
  static HRESULT CreateInstance(IUnknown** out);

  CTestGearCalc();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const IID& getClassId() override { return IID_ITestGearCalc; }

  HRESULT setValue(const KYRVariant& value, int id) override;
  HRESULT getValue(KYRVariant* value, int id) override;
  HRESULT calculate(int fromId) override;
  bool getGroupParams(KyrArray<int>& ids, int group) override;
  bool setValueText(const KYRVariant& display, int id) override;
  bool getValueText(KYRVariant* display, int id) override;
  HRESULT checkEdit(int, const KYRVariant&, const KYRVariant&) override { return S_OK; }
  bool isEditable(int id) override;

  // A calculator whose table has no rows.
  void DropTable() { m_nParams = 0; }

  // The dialogs answer from these queues (1 = cancel when a queue runs dry); an input
  // answer of 0 first applies the next queued input value of a.
  int ShowInitialDataDialog(HWND parent) override;
  int ShowResultsDialog(HWND parent) override;
  std::deque<int> inputAnswers;
  std::deque<double> inputValues;
  std::deque<int> resultAnswers;
  int inputShown = 0;
  int resultsShown = 0;

  // What the calculation does: step 2 fails with failStep2 when set, throws when
  // throwInStep is that step, and c2 divides by a (a = 0 gives a result that is not
  // finite).
  HRESULT failStep2 = S_OK;
  int throwInStep = 0;
  // Step 2 refuses the parameter of this id by name (kyr_a_i, or the result kyr_c1), or
  // reads a value kyr_n_i does not have, after step 1 has written b.
  int refuseInStep2 = 0;
  bool unsetInStep2 = false;
  // When set, the inputs are checked before a run: a must lie in (0, 100].
  bool checkA = false;
  // The results the final test holds above zero, and whether the results dialog leaves c2
  // out (a full run still computes and resets it).
  std::vector<int> held;
  bool hideC2 = false;
  std::span<const int> HeldResults() const override { return held; }
  // Step 3 leaves c2 without a value, and the reason the run gives for it (0: none).
  bool leaveC2 = false;
  UINT c2Reason = 0;
  UINT NoValueReason(int id) override { return id == 22 ? c2Reason : 0; }
  int stepsRun = 0; // steps run by the last calculation

  double a = 1.5;
  LONG n = 3;
  bool flag = false;
  KyrStringW steel;
  LONG heat = 3;
  double b = KYRCLC_UNDEFINED;
  double c1 = KYRCLC_UNDEFINED;
  double c2 = KYRCLC_UNDEFINED;
  double version = KYRCLC_UNDEFINED;
  KyrStringW name;
  KyrStringW comment;

protected:
  HRESULT CheckInputs() override;

private:
  void Step(int step);
};
