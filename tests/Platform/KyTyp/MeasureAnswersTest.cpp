// IKyContext::evaluate: the user's measurement comes from the answer queue, the windows visible
// while the user measures are recorded, and a missing answer runs the input out as a cancel.

#include <KyManagers.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// Drives the host's evaluate through a scripted user: a test queues an answer with
// PushMeasureAnswer, calls evaluate, then checks the return code, the value written and the
// records. A return of 0 means a value was measured, -1 that none was. The Take functions hand
// over what has gathered since they were last called, so a test drains them first when its own
// setup may have left entries. Dialogs give the host real windows to list, and their procedure
// answers only WM_INITDIALOG, leaving other messages to default handling.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class MeasureAnswers : public ::testing::Test {
protected:
  // Both layers are reset before and after each test, so leftover answers, queued actions or logs
  // cannot reach the next one.
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
  void TearDown() override {
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  // A modeless dialog from a template in memory (the UI log names it "#32770 0"), shown or not.
  HWND Dialog(bool visible) {
    // WS_VISIBLE in the style alone decides whether the dialog counts as visible, since nothing
    // here calls ShowWindow.
    tmpl_ = KyWinDialogTemplate{static_cast<DWORD>(WS_POPUP | WS_CAPTION | (visible ? WS_VISIBLE : 0)),
                                0,
                                0,
                                0,
                                100,
                                50,
                                u"Test",
                                nullptr,
                                0,
                                nullptr,
                                0};
    return CreateDialogIndirectParamW(nullptr, &tmpl_, nullptr, PlainDialog, 0);
  }
  KyWinDialogTemplate tmpl_{};
};

TEST_F(MeasureAnswers, AMeasuredValueIsAnsweredWithEveryDigitAndTheCallIsRecorded) {
  const struct {
    std::optional<double> answer;
    int kind;
    int result;
    double value; // what value holds afterwards (it starts at -7)
  } kCases[] = {
      {12.5, 1, 0, 12.5},
      {0.1 + 0.2, 1, 0, 0.1 + 0.2},       // no digit lost on the way through the queue
      {M_PI / 6, 4, 0, M_PI / 6},         // an angle in radians
      {0.0, 1, 0, 0.0},                   // zero is a measurement
      {std::nullopt, 1, -1, -7.0},        // cancelled: value untouched
  };
  for (const auto& c : kCases) {
    kytyp::PushMeasureAnswer(c.answer);
    // Starting at -7 tells an untouched value from a measured 0.0.
    double value = -7.0;
    EXPECT_EQ(gpKyContext->evaluate(&value, u"Measure distance", c.kind, -1), c.result);
    // The comparison is exact: 0.1 + 0.2 is not the double 0.3, so any rounding on the way would
    // fail here.
    EXPECT_EQ(value, c.value);
    const std::vector<kytyp::MeasureCall> calls = kytyp::TakeMeasureCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].prompt, u"Measure distance");
    EXPECT_EQ(calls[0].kind, c.kind);
    EXPECT_EQ(calls[0].reserved, -1);
    EXPECT_EQ(calls[0].value, c.answer);
  }
  // The host calls were not taken inside the loop, so the last entry belongs to the cancelled
  // case, of kind 1.
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(kytyp::FormatHostCall(calls.back()), "IKyContext::evaluate(\"Measure distance\", 1, -1)");
}

TEST_F(MeasureAnswers, TheWindowsVisibleWhileTheUserMeasuresAreRecordedAndPrinted) {
  HWND shown = Dialog(true);
  HWND hidden = Dialog(false);
  ASSERT_TRUE(shown && hidden);
  // Drops what creating the dialogs may have logged, so the single message counted below comes
  // from evaluate.
  kytyp::TakeHostMessages();
  kytyp::PushMeasureAnswer(40.0);
  double value = 0.0;
  ASSERT_EQ(gpKyContext->evaluate(&value, u"Measure angle", 4, -1), 0);
  const std::vector<kytyp::MeasureCall> calls = kytyp::TakeMeasureCalls();
  ASSERT_EQ(calls.size(), 1u);
  // Both dialogs come from the same template, so it is the count of one entry that shows the
  // hidden one was left out.
  EXPECT_EQ(calls[0].visible, std::vector<std::u16string>{u"#32770 0"});
  const std::vector<kytyp::HostMessage> messages = kytyp::TakeHostMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, "measure");
  EXPECT_EQ(messages[0].text, u"\"Measure angle\" kind 4, visible: [#32770 0] -> 40");

  // Hidden, the popup is not among them.
  ShowWindow(shown, SW_HIDE);
  kytyp::PushMeasureAnswer(std::nullopt);
  EXPECT_EQ(gpKyContext->evaluate(&value, u"Measure angle", 4, -1), -1);
  EXPECT_TRUE(kytyp::TakeMeasureCalls().at(0).visible.empty());
  EXPECT_EQ(kytyp::TakeHostMessages().at(0).text, u"\"Measure angle\" kind 4, visible: -> cancel");
  DestroyWindow(shown);
  DestroyWindow(hidden);
}

TEST_F(MeasureAnswers, WithoutAnAnswerTheInputRunsOutClosingTheVisibleWindowsAndCancels) {
  HWND shown = Dialog(true);
  // Empties the log so that its first entry below comes from evaluate.
  kywin::TakeUiLog();
  double value = 3.0;
  EXPECT_EQ(gpKyContext->evaluate(&value, u"Measure distance", 1, -1), -1);
  EXPECT_EQ(value, 3.0);
  const std::vector<std::u16string> log = kywin::TakeUiLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], u"input ran out");
  EXPECT_EQ(log[1], u"input ran out: close #32770 0");
  DestroyWindow(shown);
}

TEST_F(MeasureAnswers, QueuedUserActionsPlayBeforeTheMeasurementAndLaterOnesWait) {
  HWND dialog = Dialog(true);
  // Actions and answers share one order: the wait of 30 precedes the answer and is played, while
  // the wait of 70 follows it and stays pending, so the clock moves by 30 and not 100.
  kywin::QueueUi(kywin::UiAction{kywin::UiKind::Wait, {}, {}, 30, 0});
  kytyp::PushMeasureAnswer(5.0);
  kywin::QueueUi(kywin::UiAction{kywin::UiKind::Wait, {}, {}, 70, 0});
  const DWORD start = kywin::TestClock();
  double value = 0.0;
  ASSERT_EQ(gpKyContext->evaluate(&value, u"Measure distance", 1, -1), 0);
  EXPECT_EQ(kywin::TestClock() - start, 30u);
  EXPECT_EQ(kywin::PendingUi(), 1u);
  kywin::TakeLeftoverUi();
  DestroyWindow(dialog);
}

// The queued 9.0 has nowhere to go, so the result equals a cancel, yet the call is still recorded.
TEST_F(MeasureAnswers, ANullValueIsNotWrittenAndCountsAsNoMeasurement) {
  kytyp::PushMeasureAnswer(9.0);
  EXPECT_EQ(gpKyContext->evaluate(nullptr, u"Measure distance", 1, -1), -1);
  EXPECT_EQ(kytyp::TakeMeasureCalls().size(), 1u);
}

} // namespace
