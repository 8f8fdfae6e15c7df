// The table-driven operations of the framework, its error texts, the calculation frame
// and the display of enumeration values, on the test calculator.

#include "FrameworkTestSupport.h"

#include "Materials/GearMaterial.h"
#include "Resources/resource.h"

#include <KyManagers.h>
#include <KyReportList.h>

#include <string>
#include <vector>

namespace {

class Calculator : public CogwiseFramework {};

std::u16string Text(const KyrStringW& s) { return std::u16string(s); }

TEST_F(Calculator, AnswersItsInterfacesWithAReference) {
  CalcRef calc;
  const IID* known[] = {&IID_ITestGearCalc, &IID_IKyGearCalculator, &IID_IKyCalculator, &IID_IKyObject, &IID_IUnknown};
  for (const IID* iid : known) {
    void* p = nullptr;
    ASSERT_EQ(calc->QueryInterface(*iid, &p), S_OK);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(calc->AddRef(), 3u); // the creator's, the query's, this one
    calc->Release();
    calc->Release(); // the query's
    EXPECT_TRUE(calc->isKindOf(*iid) || *iid == IID_IUnknown);
  }
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(calc->QueryInterface(IID_IKyBevelGearCalc, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(calc->getClassId(), IID_ITestGearCalc);
  EXPECT_TRUE(calc->isAvailable());
}

TEST_F(Calculator, ValuesByNameMatchExactly) {
  CalcRef calc;
  EXPECT_EQ(calc->setValueByName(KYRVariant(7.5), u"kyr_a_i"), S_OK);
  EXPECT_EQ(calc->a, 7.5);
  KYRVariant v;
  EXPECT_EQ(calc->getValueByName(&v, u"kyr_Steel_i"), S_OK);
  EXPECT_EQ(v.GetType(), KYRVT_STRING);

  for (const char16_t* name : {u"KYR_A_I", u"kyr_a_I", u"kyr_a", u"kyr_a_i ", u"", u"kyr_unknown"}) {
    EXPECT_EQ(calc->setValueByName(KYRVariant(1.0), name), E_INVALIDARG);
    EXPECT_EQ(calc->getValueByName(&v, name), E_INVALIDARG);
  }
  EXPECT_EQ(calc->setValueByName(KYRVariant(1.0), nullptr), E_INVALIDARG);
  EXPECT_EQ(calc->a, 7.5);

  calc->DropTable();
  EXPECT_EQ(calc->setValueByName(KYRVariant(1.0), u"kyr_a_i"), E_INVALIDARG);
  EXPECT_EQ(calc->getValueByName(&v, u"kyr_a_i"), E_INVALIDARG);
}

TEST_F(Calculator, UnknownIdsAnswerFalseOrSFalse) {
  CalcRef calc;
  KYRVariant v;
  EXPECT_EQ(calc->setValue(KYRVariant(1.0), 999), S_FALSE);
  EXPECT_EQ(calc->getValue(&v, 999), S_FALSE);
  EXPECT_EQ(calc->setValue(KYRVariant(u"x"), KYRCLC_ID_STRING_TYPE), S_FALSE);
  EXPECT_FALSE(calc->getValueText(&v, 999));
}

TEST_F(Calculator, RowLookups) {
  struct Case {
    int id;
    bool hasImage;
    int image;
    bool paired;
    int pair;
    bool hasCaption;
    std::u16string caption;
  };
  const Case cases[] = {
      {21, true, 8, true, 22, true, u""},
      {22, true, 9, true, 21, true, u""},
      {20, true, 7, false, 0, true, u"Analysis"},
      {10, true, 0, false, 0, true, u""},
      {999, false, 0, false, 0, false, u"Unknown parameter"},
      {0, false, 0, false, 0, false, u"Unknown parameter"},
  };
  CalcRef calc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int image = -5, pair = -5;
    KyrStringW caption(u"old");
    EXPECT_EQ(calc->getParamImage(&image, c.id), c.hasImage);
    EXPECT_EQ(image, c.image);
    EXPECT_EQ(calc->getPairedParam(c.id, &pair), c.paired);
    EXPECT_EQ(pair, c.pair);
    EXPECT_EQ(calc->getParamCaption(&caption, c.id), c.hasCaption);
    EXPECT_EQ(Text(caption), c.caption);
  }
}

TEST_F(Calculator, ErrorTexts) {
  struct Case {
    HRESULT code;
    bool produced;
    std::u16string text;
  };
  const Case cases[] = {
      {S_OK, false, u""},
      {S_FALSE, false, u""},
      {static_cast<HRESULT>(0x8004BA10u), true, u"Analysis was created in new version and can not be read."},
      {E_INVALIDARG, true, u"Incorrect data."},
      {E_FAIL, true, u"Error. Check rightness of initial data. If error will be repeated apply to developer"},
      {E_OUTOFMEMORY, true, u"Error. Check rightness of initial data. If error will be repeated apply to developer"},
      {static_cast<HRESULT>(0x8004BA19u), true,
       u"Error. Check rightness of initial data. If error will be repeated apply to developer"},
  };
  CalcRef calc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    KyrStringW text(u"left over");
    EXPECT_EQ(calc->getErrorText(&text, c.code), c.produced);
    EXPECT_EQ(Text(text), c.text);
  }
}

TEST_F(Calculator, FullCalculationResetsTheComputedGroupAndRunsEveryStep) {
  CalcRef calc;
  calc->c2 = 123;
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(calc->b, 3.0);
  EXPECT_EQ(calc->c1, 6.0);
  EXPECT_EQ(calc->c2, 4.0);
  EXPECT_EQ(calc->version, 4.0);
  EXPECT_EQ(calc->stepsRun, 3);
}

TEST_F(Calculator, CalculationFromAnIdKeepsItAndRecomputesWhatFollows) {
  struct Case {
    int from;
    int steps;
    double b, c1, c2;
  };
  // Before each run: a 1.5, n 3, b 100, c1 10, c2 -1 (as if the user had edited them).
  const Case cases[] = {
      {20, 2, 100, 103, 103 / 1.5},
      {21, 1, 100, 10, 10 / 1.5},
      {22, 0, 100, 10, -1},
      {10, 3, 3, 6, 4}, // an input: everything, without the reset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    CalcRef calc;
    calc->b = 100;
    calc->c1 = 10;
    calc->c2 = -1;
    ASSERT_EQ(calc->calculate(c.from), S_OK);
    EXPECT_EQ(calc->stepsRun, c.steps);
    EXPECT_DOUBLE_EQ(calc->b, c.b);
    EXPECT_DOUBLE_EQ(calc->c1, c.c1);
    EXPECT_DOUBLE_EQ(calc->c2, c.c2);
  }
}

TEST_F(Calculator, CalculationFailures) {
  {
    SCOPED_TRACE("a step's own failure stops the steps; the reset stays");
    CalcRef calc;
    calc->c2 = 5;
    calc->failStep2 = static_cast<HRESULT>(0x8004BA22u);
    EXPECT_EQ(calc->calculate(0), static_cast<HRESULT>(0x8004BA22u));
    EXPECT_EQ(calc->c1, 6.0);
    EXPECT_EQ(calc->c2, KYRCLC_UNDEFINED);
  }
  {
    SCOPED_TRACE("a result that is not finite");
    CalcRef calc;
    calc->a = 0;
    EXPECT_EQ(calc->calculate(0), E_INVALIDARG);
  }
  {
    SCOPED_TRACE("an exception in a step");
    CalcRef calc;
    calc->throwInStep = 2;
    EXPECT_EQ(calc->calculate(0), E_FAIL);
    EXPECT_EQ(calc->b, 3.0);
  }
}

// Every refusal is "Incorrect data." and then what broke: the input and its rule, or the
// result the final test found not finite.
TEST_F(Calculator, ARefusalNamesTheInputOrTheResult) {
  struct Case {
    const char* what;
    double a;
    std::u16string text;
  };
  const Case cases[] = {
      {"an input outside its range", -3, u"Incorrect data. kyr_a_i = -3 lies outside (0, 100]."},
      {"a result not finite (c2 = c1 / a)", 0, u"Incorrect data. The result kyr_c2 = inf is not a finite number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalcRef calc;
    calc->checkA = c.a != 0; // 0 lies outside the range: let it reach the steps
    calc->a = c.a;
    ASSERT_EQ(calc->calculate(0), E_INVALIDARG);
    KyrStringW text;
    EXPECT_TRUE(calc->getErrorText(&text, E_INVALIDARG));
    EXPECT_EQ(Text(text), c.text);
  }
}

// The final test holds every result the calculator holds above zero, whether or not the results
// dialog shows it: one it hides is still part of the result. Those shown come first, in the
// dialog's order, so that the refusal names the first the user meets there; a value not finite
// is refused as such, and a result held nowhere may be negative. The run keeps its values.
TEST_F(Calculator, TheFinalTestHoldsEveryHeldResultShownOrNot) {
  struct Case {
    const char* what;
    double a;
    LONG n;
    std::vector<int> held;
    bool hideC2;
    const char16_t* text; // null: ok
  };
  // b = 2 a, c1 = b + n, c2 = c1 / a.
  const Case cases[] = {
      {"c2 = -1 hidden", -1, 3, {22}, true, u"Incorrect data. The result kyr_c2 = -1 is not above zero."},
      {"c2 = -1 shown", -1, 3, {22}, false, u"Incorrect data. The result kyr_c2 = -1 is not above zero."},
      {"c2 = 3 / 0 hidden", 0, 3, {22}, true, u"Incorrect data. The result kyr_c2 = inf is not a finite number."},
      {"c2 = -1 hidden, held nowhere", -1, 3, {}, true, nullptr},
      {"c1 = c2 = -3, held in the other order",
       1,
       -5,
       {22, 21},
       false,
       u"Incorrect data. The result kyr_c1 = -3 is not above zero."},
      {"c1 = -3 shown before c2 = -3 hidden",
       1,
       -5,
       {22, 21},
       true,
       u"Incorrect data. The result kyr_c1 = -3 is not above zero."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalcRef calc;
    calc->a = c.a;
    calc->n = c.n;
    calc->held = c.held;
    calc->hideC2 = c.hideC2;
    const HRESULT hr = calc->calculate(0);
    if (!c.text) {
      EXPECT_EQ(hr, S_OK);
      continue;
    }
    ASSERT_EQ(hr, E_INVALIDARG);
    KyrStringW text;
    EXPECT_TRUE(calc->getErrorText(&text, hr));
    EXPECT_EQ(Text(text), c.text);
    EXPECT_EQ(calc->b, 2 * c.a); // the run keeps what it computed
  }
}

// A full run that leaves a held result without a value answered ok, and nothing said why: the
// final test refuses it, naming the result, unless the run gives the reason, which the report's
// warning lines then give with every result it leaves without a value (held or shown). A run from
// a result's id keeps what lies before its start, with or without a value.
// The report's warning lines, as the host's report list receives them.
class WarningsList final : public IKyObject, public IKyReportList {
public:
  static HRESULT Create(IUnknown** out) {
    *out = static_cast<IKyObject*>(new WarningsList);
    return S_OK;
  }
  WarningsList() { addInterface(IID_IKyReportList, static_cast<IKyReportList*>(this)); }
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
    if (std::u16string(name) == u"kyr_Warnings")
      warnings = text;
    return S_OK;
  }
  HRESULT showReport(HWND, int, int) override { return S_OK; }
  std::u16string warnings;
};

std::u16string ReportWarnings(CTestGearCalc* calc) {
  gpKyObjManager->registerClass(CLSID_KyReportList, WarningsList::Create, nullptr, -1, nullptr, 0);
  IKyReportListPtr list = calc->getReportVariables();
  auto* report = list ? dynamic_cast<WarningsList*>(static_cast<IKyReportList*>(list)) : nullptr;
  return report ? report->warnings : u"no report list";
}

TEST_F(Calculator, AHeldResultWithoutAValueNeedsTheRunsReason) {
  CalcRef calc;
  calc->held = {22};
  calc->leaveC2 = true;
  ASSERT_EQ(calc->calculate(0), E_INVALIDARG);
  KyrStringW text;
  EXPECT_TRUE(calc->getErrorText(&text, E_INVALIDARG));
  EXPECT_EQ(Text(text), u"Incorrect data. The result kyr_c2 has no value, and the run gives no reason.");
  EXPECT_EQ(calc->c1, 6.0); // the run keeps what it computed: c1 = 2 a + n
  // From c1's id only step 3 runs: nothing it did not reach is judged by its value.
  EXPECT_EQ(calc->calculate(21), S_OK);

  calc->c2Reason = IDS_WHY_NO_HEAD_ANGLE_COEFFICIENTS;
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(ReportWarnings(calc.get()),
            u"Warning: without a value: kyr_c2: the head-angle coefficients of axial tooth form II (kyr_K_a1, "
            u"kyr_K_a2) are not available, and these results need them.\r\n");
  // With a value, the reason names nothing.
  calc->leaveC2 = false;
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(ReportWarnings(calc.get()), u"");
}

// The input check comes before any step; a full run it refuses must not leave the results of
// the run before it readable as if they were this run's. A run from a result id keeps what
// lies before its start step, refused or not.
TEST_F(Calculator, ARefusedFullRunLeavesNoEarlierResult) {
  CalcRef calc;
  calc->checkA = true;
  ASSERT_EQ(calc->calculate(0), S_OK);
  ASSERT_EQ(calc->c2, 4.0);
  calc->a = -3;
  EXPECT_EQ(calc->calculate(21), E_INVALIDARG);
  EXPECT_EQ(calc->b, 3.0);
  EXPECT_EQ(calc->c2, 4.0);
  EXPECT_EQ(calc->calculate(0), E_INVALIDARG);
  EXPECT_EQ(calc->stepsRun, 0);
  EXPECT_EQ(calc->b, KYRCLC_UNDEFINED);
  EXPECT_EQ(calc->c1, KYRCLC_UNDEFINED);
  EXPECT_EQ(calc->c2, KYRCLC_UNDEFINED);
  EXPECT_EQ(calc->a, -3); // inputs are never written
  EXPECT_EQ(calc->n, 3);
}

// A step may refuse an input too, or find a value it needs without one: the full run it
// refuses leaves nothing the steps before wrote (b of step 1) nor what the run before left.
// A refusal that names a result, like a step's own failure code, is no refusal of an input:
// what the steps wrote stays.
TEST_F(Calculator, ARefusalInsideTheStepsLeavesNoValue) {
  const struct {
    const char* what;
    int refuse;
    bool unset;
    std::u16string text;
    double b; // after the refusal
  } cases[] = {
      {"an input refused by name", 10, false, u"Incorrect data. kyr_a_i = 1.5 lies outside (2, 3].", KYRCLC_UNDEFINED},
      {"a value a step needs", 0, true, u"Incorrect data. kyr_n_i has no value.", KYRCLC_UNDEFINED},
      {"a result refused by name", 21, false, u"Incorrect data. kyr_c1 = 1.5 lies outside (2, 3].", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CalcRef calc;
    ASSERT_EQ(calc->calculate(0), S_OK);
    calc->refuseInStep2 = c.refuse;
    calc->unsetInStep2 = c.unset;
    EXPECT_EQ(calc->calculate(0), E_INVALIDARG);
    KyrStringW text;
    EXPECT_TRUE(calc->getErrorText(&text, E_INVALIDARG));
    EXPECT_EQ(Text(text), c.text);
    EXPECT_EQ(calc->stepsRun, 2);
    EXPECT_EQ(calc->b, c.b);
    EXPECT_EQ(calc->c2, KYRCLC_UNDEFINED); // reset by the run, not reached
    // From a result's id nothing is reset.
    calc->b = 7;
    EXPECT_EQ(calc->calculate(20), E_INVALIDARG);
    EXPECT_EQ(calc->b, 7.0);
  }
}

TEST_F(Calculator, EnumerationWordsStayInsideTheirTable) {
  struct Case {
    LONG heat;
    std::u16string text;
  };
  const Case cases[] = {
      {0, u"Normalizing"},
      {3, u"Carburizing"},
      {6, u"Hardening by high frequency current"},
      {7, u"7"},
      {-1, u"-1"},
      {INT_MAX, u"2147483647"},
      {INT_MIN, u"-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heat);
    // The value arrives by a stream, as from a damaged or foreign drawing.
    IKyrStreamPtr stream = NewStream();
    stream->beginChunk(1, 1, 0);
    stream->writeInt(1);
    stream->writeInt(30);
    stream->writeVariant(KYRVariant(c.heat));
    stream->endChunk();
    CalcRef calc;
    ASSERT_EQ(calc->load(stream), S_OK);
    KYRVariant display;
    ASSERT_TRUE(calc->getValueText(&display, 30));
    EXPECT_EQ(std::u16string(display.ToString()), c.text);
  }
  EXPECT_EQ(std::u16string(EnumWord(2, kHardnessUnitWords)), u"HV");
  EXPECT_EQ(std::u16string(EnumWord(3, kHardnessUnitWords)), u"3");
  EXPECT_EQ(std::u16string(EnumWord(3, kHalfProductWords)), u"Casting");
  EXPECT_EQ(std::u16string(EnumWord(4, kHalfProductWords)), u"4");
}

TEST_F(Calculator, StringTable) {
  EXPECT_EQ(Text(LoadKyrString(IDS_ANALYSIS_NAME)), u"Analysis");
  EXPECT_EQ(Text(LoadKyrString(IDS_ERROR)), u"Error");
  EXPECT_EQ(Text(LoadKyrString(IDS_CALC_NAME_BEVEL_GEOMETRY)), u"One-stage bevel gear transmission geometric analysis");
  EXPECT_EQ(Text(LoadKyrString(44999)), u""); // no such text
}

} // namespace
