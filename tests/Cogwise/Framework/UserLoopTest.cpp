// The two user loops: runAnalysis (input, calculation, results) and showResults (results
// first, restoring the values of its start unless the user ends it with OK), with and
// without the calculator debug mode.

#include "FrameworkTestSupport.h"

#include <string>

namespace {

constexpr int kBack = KYRCLC_RESULT_BACK;

class UserLoops : public CogwiseFramework {
protected:
  // The debug mode is read from the settings stored under the plug-in's name, so a test switches
  // it by importing the value.
  void SetDebugMode(int value) {
    kytyp::ImportSettings({{u"Cogwise.dll", {{u"CalculatorDebugMode", true, value, u"", false, {}}}}});
  }
};

TEST_F(UserLoops, RunAnalysisEndsWithTheDialogsResults) {
  struct Case {
    const char* what;
    std::deque<int> inputs;
    std::deque<int> results;
    int expected;
    int inputShown;
    int resultsShown;
  };
  // The counts show the path taken. "Back, then OK" passes input, results, input, results, hence 2
  // and 2; "back, then cancel at the input" stops at the second input, hence 2 and 1. An input
  // answer other than 0 ends the loop and is returned unchanged, E_FAIL included.
  const Case cases[] = {
      {"cancel at the input", {1}, {}, 1, 1, 0},      {"another input end", {E_FAIL}, {}, E_FAIL, 1, 0},
      {"OK at the results", {0}, {0}, 0, 1, 1},       {"cancel at the results", {0}, {1}, 1, 1, 1},
      {"back, then OK", {0, 0}, {kBack, 0}, 0, 2, 2}, {"back, then cancel at the input", {0, 1}, {kBack}, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalcRef calc;
    calc->inputAnswers = c.inputs;
    calc->resultAnswers = c.results;
    EXPECT_EQ(calc->runAnalysis(nullptr), c.expected);
    EXPECT_EQ(calc->inputShown, c.inputShown);
    EXPECT_EQ(calc->resultsShown, c.resultsShown);
    EXPECT_TRUE(kywin::MessageBoxLog().empty());
  }
}

TEST_F(UserLoops, FailedCalculationShowsTheErrorAndGoesBackToTheInput) {
  CalcRef calc;
  calc->inputAnswers = {0, 0};
  // The first run gives b = 0, c1 = 3 and an infinite c2, so it fails. The second, with a = 2,
  // gives b = 4, c1 = 7 and c2 = 3.5 and reaches the results.
  calc->inputValues = {0.0, 2.0}; // a = 0: c2 is not finite
  calc->resultAnswers = {0};
  EXPECT_EQ(calc->runAnalysis(nullptr), 0);
  EXPECT_EQ(calc->inputShown, 2);
  EXPECT_EQ(calc->resultsShown, 1);
  const auto boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Incorrect data. The result kyr_c2 = inf is not a finite number.");
  EXPECT_EQ(boxes[0].caption, u"kyhost"); // the host's application title
  EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(UserLoops, FailedCalculationInDebugModeShowsTheResults) {
  SetDebugMode(1);
  CalcRef calc;
  // One answer is enough here: going back to the input would find the queue dry, return 1 and
  // raise inputShown to 2. The error box still appears in this mode.
  calc->inputAnswers = {0};
  calc->inputValues = {0.0};
  calc->resultAnswers = {0};
  EXPECT_EQ(calc->runAnalysis(nullptr), 0);
  EXPECT_EQ(calc->inputShown, 1);
  EXPECT_EQ(calc->resultsShown, 1);
  EXPECT_EQ(kywin::MessageBoxLog().size(), 1u);
}

TEST_F(UserLoops, ErrorBoxWithoutHostOrText) {
  // Without this service the host's title cannot be asked for, and the caption falls back to the
  // name of the plug-in.
  kytyp::SetServiceAbsent(kytyp::Service::Context, true);
  CalcRef calc;
  // The failure leads back to the input, where the empty queue answers 1 and ends a loop that
  // would otherwise fail again and again.
  calc->inputAnswers = {0};
  calc->failStep2 = static_cast<HRESULT>(0x8004BA22u);
  EXPECT_EQ(calc->runAnalysis(nullptr), 1); // cancelled at the second input
  auto boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Cogwise.dll");
  EXPECT_EQ(boxes[0].text, u"Error. Check rightness of initial data. If error will be repeated apply to developer");

  // A calculator whose error texts give nothing: the box says "Error".
  class Silent : public CTestGearCalc {
  public:
    bool getErrorText(KyrStringW* text, HRESULT) override {
      text->Empty();
      return false;
    }
  };
  // Drops the first box, so the count of 1 below belongs to the silent calculator alone.
  kywin::ClearMessageBoxLog();
  Silent* silent = new Silent;
  silent->inputAnswers = {0};
  silent->failStep2 = E_FAIL;
  silent->runAnalysis(nullptr);
  boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"Error");
  silent->Release();
}

TEST_F(UserLoops, ShowResultsKeepsTheValuesOnlyAfterOK) {
  struct Case {
    const char* what;
    bool debug;
    std::deque<int> results;
    std::deque<int> inputs;
    std::deque<double> values;
    int expected;
    double a; // afterwards
    int boxes;
  };
  // A failed calculation outside debug mode shows its box and returns to the results, where OK
  // keeps even a = 0. In debug mode showResults ends with the error code and restores the start
  // values, while runAnalysis goes on to the results. The result queue is empty by then, so
  // another results dialog would have returned 1 and not E_INVALIDARG.
  const Case cases[] = {
      {"OK at once", false, {0}, {}, {}, 0, 1.5, 0},
      {"cancel at once", false, {1}, {}, {}, 1, 1.5, 0},
      {"back, new input, OK", false, {kBack, 0}, {0}, {9.0}, 0, 9.0, 0},
      {"back, new input, cancel", false, {kBack, 1}, {0}, {9.0}, 1, 1.5, 0},
      {"back, cancel at input, OK", false, {kBack, 0}, {1}, {}, 0, 1.5, 0},
      {"back, other input end", false, {kBack}, {E_FAIL}, {}, E_FAIL, 1.5, 0},
      {"back, failed calculation, OK", false, {kBack, 0}, {0}, {0.0}, 0, 0.0, 1},
      {"back, failed calculation in debug mode", true, {kBack}, {0}, {0.0}, E_INVALIDARG, 1.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearMessageBoxLog();
    // Set in both directions, so that no case depends on the mode of the one before it.
    SetDebugMode(c.debug ? 1 : 0);
    CalcRef calc;
    // Fills the results (b = 3, c1 = 6, c2 = 4) before the snapshot. Entering a = 9 changes them
    // to 18, 21 and about 2.33, so a restore that brought back only the inputs would be noticed.
    ASSERT_EQ(calc->calculate(0), S_OK);
    const auto start = Snapshot(calc.get());
    calc->resultAnswers = c.results;
    calc->inputAnswers = c.inputs;
    calc->inputValues = c.values;
    EXPECT_EQ(calc->showResults(nullptr), c.expected);
    EXPECT_EQ(calc->a, c.a);
    // 1.5 stands for values that were restored or never touched; the other cases keep a new a, and
    // their results differ from the snapshot.
    if (c.a == 1.5)
      ExpectSameValues(start, Snapshot(calc.get()));
    EXPECT_EQ(static_cast<int>(kywin::MessageBoxLog().size()), c.boxes);
  }
}

TEST_F(UserLoops, ShowResultsWithoutAStreamFails) {
  CalcRef calc;
  calc->resultAnswers = {0};
  // The start values are kept in a stream. When it cannot be created, showResults must fail before
  // the first dialog, since a cancel could no longer restore anything. The queued 0 would
  // otherwise be returned as OK.
  kytyp::StreamFailFromCreation(1);
  EXPECT_EQ(calc->showResults(nullptr), E_FAIL);
  // Ends the simulated failure, so streams created later work again.
  kytyp::StreamFailFromCreation(0);
  EXPECT_EQ(calc->resultsShown, 0);
}

} // namespace
