// The part dialogs' shared rules without a window: the hook table, column widths, the tooltip
// timer, the one active dialog and the modeless input loop.
#include "RouteTools/PartDialogFrame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PartDialogHook, KeyTable) {
  struct Case {
    UINT key;
    bool ctrl, shift, inDialog, inEdit;
    const WCHAR* focusClass;
    HookAction action;
  };
  const Case cases[] = {
      {VK_TAB, false, false, true, false, u"SysListView32", HookAction::NextControl},
      {VK_TAB, false, true, true, false, u"SysListView32", HookAction::PrevControl},
      {VK_TAB, true, false, true, false, u"SysListView32", HookAction::PassOn}, // Ctrl held
      {VK_TAB, false, false, false, false, u"Edit", HookAction::PassOn},        // focus outside
      {VK_RETURN, false, false, true, true, u"Edit", HookAction::ApplyEdit},
      {VK_RETURN, false, false, true, false, u"SysListView32", HookAction::PassOn},
      {VK_ESCAPE, false, false, true, true, u"Edit", HookAction::CancelEdit},
      {VK_ESCAPE, false, false, true, false, u"Button", HookAction::PassOn},
      {VK_HOME, false, false, true, false, u"KYR_GL_PREVIEW", HookAction::RestoreView},
      {VK_HOME, false, false, true, false, u"SysListView32", HookAction::PassOn}, // outside the preview
      {VK_HOME, false, false, true, false, u"KYR_GL_PREVIEWX", HookAction::PassOn},
      {VK_HOME, false, false, true, false, nullptr, HookAction::PassOn},
      {'A', false, false, true, true, u"Edit", HookAction::PassOn},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(DecideHookKey(c.key, c.ctrl, c.shift, c.inDialog, c.inEdit, c.focusClass), c.action) << "case " << i;
  }
}

TEST(PartDialogGrid, ColumnWidths) {
  struct Case {
    int client, ww, parameter, value;
  };
  // (client − 2·WW) split 60 : 40, at least one WW each.
  const Case cases[] = {{340, 20, 180, 120}, {240, 20, 120, 80}, {50, 20, 20, 20}, {0, 20, 20, 20}};
  for (const Case& c : cases) {
    int parameter = 0, value = 0;
    ComputeColumnWidths(c.client, c.ww, parameter, value);
    EXPECT_EQ(parameter, c.parameter) << c.client;
    EXPECT_EQ(value, c.value) << c.client;
  }
  EXPECT_EQ(FitColumnWidth(94), 100);
}

TEST(PartDialogTooltip, TimerAndTicks) {
  EXPECT_EQ(OnTrackActivate(true, false), TimerAction::Start);
  EXPECT_EQ(OnTrackActivate(true, true), TimerAction::None);
  EXPECT_EQ(OnTrackActivate(false, true), TimerAction::Stop);
  EXPECT_EQ(OnTrackActivate(false, false), TimerAction::None);
  EXPECT_TRUE(TooltipTickHides(false, false));
  EXPECT_FALSE(TooltipTickHides(true, false));
  EXPECT_FALSE(TooltipTickHides(false, true)); // the icon column's tip stays
  EXPECT_EQ(kTooltipTimerId, 500u);
  EXPECT_EQ(kTooltipTimerMs, 50u);
}

TEST(PartDialogActive, OneAtATime) {
  int first = 0, second = 0;
  ASSERT_EQ(ActivePartDialog(), nullptr);
  EXPECT_TRUE(BeginPartDialog(&first));
  EXPECT_FALSE(BeginPartDialog(&second)); // does not take over
  EXPECT_EQ(ActivePartDialog(), &first);
  EndPartDialog(&second); // not its own: nothing dropped
  EXPECT_EQ(ActivePartDialog(), &first);
  EndPartDialog(&first);
  EXPECT_EQ(ActivePartDialog(), nullptr);
  EXPECT_TRUE(BeginPartDialog(&second));
  EndPartDialog(&second);
  EXPECT_FALSE(BeginPartDialog(nullptr));
}

// An input that answers from a list; after its last answer it fails.
class ScriptedInput final : public IKyInput {
public:
  explicit ScriptedInput(std::vector<HRESULT> answers, int okAt = -1, int* result = nullptr)
      : m_answers(std::move(answers)), m_okAt(okAt), m_result(result) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT getInput(const WCHAR* prompt, DWORD, PickResult*, int, void*) override {
    EXPECT_TRUE(prompt && !*prompt);
    // The user pressing OK while this input waits.
    if (m_calls == m_okAt && m_result)
      *m_result = 1;
    const size_t at = static_cast<size_t>(m_calls++);
    return at < m_answers.size() ? m_answers[at] : E_FAIL;
  }
  HRESULT stopInput() override { return S_OK; }
  int m_calls = 0;

private:
  std::vector<HRESULT> m_answers;
  int m_okAt;
  int* m_result;
};

TEST(PartDialogRun, ModelessInputLoop) {
  struct Case {
    std::vector<HRESULT> answers;
    int okAt;
    int result, calls;
  };
  const Case cases[] = {
      {{0, 0, KYRINPUT_KIND_ESCAPE}, -1, 2, 3},
      {{KYRINPUT_KIND_ENTER}, -1, 2, 1},
      {{0, KYRINPUT_BROKEN}, 1, 1, 2},   // OK stops the input
      {{KYRINPUT_KIND_ESCAPE}, 0, 1, 1}, // a stopped input that answers "cancelled": OK stands
      {{E_FAIL}, -1, 2, 1},              // a failed input ends as Cancel
      {{0, 0}, -1, 2, 3},                // exhausted input, then failure
      {{static_cast<HRESULT>(0x80004005)}, -1, 2, 1},
  };
  for (const Case& c : cases) {
    int result = -1;
    ScriptedInput input(c.answers, c.okAt, &result);
    EXPECT_EQ(RunModelessInput(
                  &input, [] { return true; }, result),
              c.result);
    EXPECT_EQ(input.m_calls, c.calls);
  }
  // A window already gone: no input asked, Cancel.
  int result = -1;
  ScriptedInput input({0});
  EXPECT_EQ(RunModelessInput(
                &input, [] { return false; }, result),
            2);
  EXPECT_EQ(input.m_calls, 0);
  result = -1;
  EXPECT_EQ(RunModelessInput(
                nullptr, [] { return true; }, result),
            2);
}

} // namespace
