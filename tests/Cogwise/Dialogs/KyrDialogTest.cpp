// The dialog base with pick suspension: modal runs with picks inside handlers, picks left
// open, throwing handlers, the idle messages, the window flags after a pick, the parent's
// state, and the conventions every gear dialog follows on its way in and out.
#include "Frame/CogwiseModule.h"
#include "Dialogs/GearDialogBase.h"

#include <KyCore.h>
#include <KyCoreHost.h>
#include <KyDialogLayout.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrDialog.h>
#include <KyrGeometry.h>
#include <commctrl.h>
#include <kymfc/testing.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Neither number is looked up as a resource, because the dialogs here put a template from memory
// in its place. The placement test expects 4242 in the text of the attachDialogEx call, so the two
// have to change together.
constexpr UINT kTemplate = 4242;
constexpr UINT kTemplateNoIdle = 4243;
constexpr UINT kPick = 100, kTwoPicks = 101, kClose = 102, kLeaveOpen = 103, kThrow = 104, kThrowInPick = 105;

const KyWinDialogItem kKyrDialogItems[] = {
    {u"BUTTON", u"Pick", kPick, WS_VISIBLE | WS_TABSTOP, 0, 4, 4, 50, 14, nullptr},
    {u"BUTTON", u"Two", kTwoPicks, WS_VISIBLE | WS_TABSTOP, 0, 60, 4, 50, 14, nullptr},
    {u"BUTTON", u"Close", kClose, WS_VISIBLE | WS_TABSTOP, 0, 4, 20, 50, 14, nullptr},
    {u"BUTTON", u"Open", kLeaveOpen, WS_VISIBLE | WS_TABSTOP, 0, 60, 20, 50, 14, nullptr},
    {u"BUTTON", u"Throw", kThrow, WS_VISIBLE | WS_TABSTOP, 0, 4, 36, 50, 14, nullptr},
    {u"BUTTON", u"Throw in pick", kThrowInPick, WS_VISIBLE | WS_TABSTOP, 0, 60, 36, 50, 14, nullptr},
    {u"BUTTON", u"OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 4, 60, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_VISIBLE | WS_TABSTOP, 0, 60, 60, 50, 14, nullptr},
};
const KyWinDialogTemplate kKyrDialog = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 120, 80, u"Picks", nullptr, 0, kKyrDialogItems, 8};
const KyWinDialogTemplate kDialogNoIdle = {
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_NOIDLEMSG, 0, 0, 0, 120, 80, u"Picks", nullptr, 0, kKyrDialogItems, 8};

const KyWinDialogItem kTreeItems[] = {
    {WC_LISTVIEWW, u"", 1001, WS_VISIBLE | LVS_REPORT, 0, 4, 4, 150, 80, nullptr},
};
const KyWinDialogTemplate kTreeDialog = {WS_POPUP | WS_CAPTION, 0, 0, 0, 160, 90, u"Tree", nullptr, 0, kTreeItems, 1};

// What the parent window heard.
int gEnterIdle = 0;
LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ENTERIDLE)
    ++gEnterIdle;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The host's pick, as the gear dialogs run it: one input of the host's input monitor.
HRESULT HostPick() {
  IUnknown* unknown = nullptr;
  gpKyContext->createInput(&unknown);
  IEntityMonitor* monitor = nullptr;
  unknown->QueryInterface(IID_IEntityMonitor, reinterpret_cast<void**>(&monitor));
  unknown->Release();
  PickResult result;
  const HRESULT hr = monitor->getInput(u"Pick a point", 0, &result, 0, nullptr);
  monitor->Release();
  return hr;
}

// The three bools and pick start at the opposite of what the tests expect, so a pick that did not
// run fails the checks instead of passing on defaults.
struct Seen {
  bool parentEnabledDuringPick = false;
  bool dialogVisibleDuringPick = true;
  bool parentEnabledAfterPick = true;
  DWORD flagsAfterPick = 0;
  HRESULT pick = E_FAIL;
  int tipsBeforePick = 0;
};

class PickDialog : public CKyrDialog {
public:
  // The test's templates are in memory (the program's dialog table is the plug-in's).
  explicit PickDialog(CWnd* parent, UINT id = kTemplate) : CKyrDialog(id, parent) {
    // An id other than these two keeps the base's resource name, which is how the test with 9999
    // gets a template that cannot be found. For the two known ids the name is cleared and the
    // pointer set, the way a CDialog is given a template in memory.
    if (id == kTemplate || id == kTemplateNoIdle) {
      m_lpszTemplateName = nullptr;
      m_lpDialogTemplate = id == kTemplate ? &kKyrDialog : &kDialogNoIdle;
    }
  }
  Seen seen;
  bool endPickOnKickIdle = false;
  int kickIdles = 0;
  static constexpr int kIdleValve = 1000;

  BOOL OnInitDialog() override {
    CKyrDialog::OnInitDialog();
    // Tool tips set bits in m_nFlags that EndPick has to clear again; without this call the later
    // check for zero flags would prove less.
    EnableToolTips(TRUE);
    desktopEnabled.push_back(::IsWindowEnabled(::GetDesktopWindow()) != FALSE);
    return TRUE;
  }
  // Whether the desktop was enabled: at the start, during and after each pick, at each command.
  std::vector<bool> desktopEnabled;
  // The sequence of a pick. BeginPick comes first so that the parent is enabled by the time the
  // dialog hides and the host asks for input; EndPick comes last and makes the dialog modal again,
  // with the parent disabled. The state is noted during the pick and after EndPick. A second call
  // overwrites seen, while desktopEnabled grows by two entries per call.
  void Pick() {
    seen.tipsBeforePick = tipsAsked;
    BeginPick();
    ShowWindow(SW_HIDE);
    seen.dialogVisibleDuringPick = IsWindowVisible() != FALSE;
    desktopEnabled.push_back(::IsWindowEnabled(::GetDesktopWindow()) != FALSE);
    seen.parentEnabledDuringPick = m_hWndModalParent && ::IsWindowEnabled(m_hWndModalParent);
    seen.pick = HostPick();
    ShowWindow(SW_SHOW);
    EndPick();
    seen.parentEnabledAfterPick = m_hWndModalParent && ::IsWindowEnabled(m_hWndModalParent);
    seen.flagsAfterPick = m_nFlags;
    desktopEnabled.push_back(::IsWindowEnabled(::GetDesktopWindow()) != FALSE);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    desktopEnabled.push_back(::IsWindowEnabled(::GetDesktopWindow()) != FALSE);
    switch (LOWORD(wParam)) {
    case kPick: Pick(); return TRUE;
    case kTwoPicks:
      Pick();
      Pick();
      return TRUE;
    // 7 differs from the other results in these tests: IDOK is 1, IDCANCEL 2 and a failure -1. A
    // result of 7 therefore proves that this click ended the dialog.
    case kClose: EndDialog(7); return TRUE;
    case kLeaveOpen:
      BeginPick();
      ShowWindow(SW_HIDE);
      return TRUE; // no EndPick
    case kThrow: AfxThrowUserException();
    case kThrowInPick:
      BeginPick();
      ShowWindow(SW_HIDE);
      AfxThrowUserException();
    default: return CKyrDialog::OnCommand(wParam, lParam);
    }
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KICKIDLE) {
      ++kickIdles;
      // The second condition only keeps a faulty base from hanging the test.
      if (m_bPicking && (endPickOnKickIdle || kickIdles >= kIdleValve)) {
        // Ends the pick before the message is passed on, so the base handles it with no pick open.
        // With endPickOnKickIdle this happens at the first idle message that arrives during a
        // pick.
        ShowWindow(SW_SHOW);
        EndPick();
      }
    }
    return CKyrDialog::WindowProc(message, wParam, lParam);
  }
  // Answers the tip requests that the base passes on.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (CKyrDialog::OnNotify(wParam, lParam, pResult))
      return TRUE;
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    if (info->hdr.code != TTN_NEEDTEXTW)
      return FALSE;
    ++tipsAsked;
    lstrcpynW(info->szText, u"Closes", 80);
    return TRUE;
  }
  bool Picking() const { return m_bPicking != 0; }
  int tipsAsked = 0;
};

int CountLog(const std::vector<std::u16string>& log, const std::u16string& start) {
  int n = 0;
  for (const std::u16string& line : log)
    n += line.rfind(start, 0) == 0;
  return n;
}

class KyrDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    static const WCHAR kClass[] = u"KyrDialogTestParent";
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);
    parent_ = CreateWindowExW(0, kClass, u"Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                              nullptr, nullptr);
    parentWnd_.Attach(parent_);
    gEnterIdle = 0;
    kymfc::TakeEnableModelessLog();
  }
  void TearDown() override {
    // The CWnd lets go of the window before it is destroyed, as a CWnd still holding a handle
    // would destroy it again in its destructor. The temporary wrappers are freed before the count
    // of live objects, which would otherwise include them.
    parentWnd_.Detach();
    DestroyWindow(parent_);
    AfxUnlockTempMaps();
    EXPECT_EQ(kymfc::Live(), kymfc::LiveObjects{});
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  // Puts a click in the queue and returns, so it is called before DoModal, which blocks until the
  // dialog ends. Clicks are taken in the order they were queued. The target names no template,
  // which is why ClickOn can drop its first argument.
  static void Click(UINT id) {
    // The active dialog: the one running modally.
    kywin::UiAction a{kywin::UiKind::Click, {0, static_cast<int>(id), 0, nullptr}, u"", 0, 0};
    kywin::QueueUi(a);
  }
  static void ClickOn(UINT, UINT id) { Click(id); }
  static void AnswerPick() {
    kytyp::PickAnswer answer;
    answer.point = KyGePoint3d(1, 2, 0);
    kytyp::PushPick(answer);
  }
  HWND parent_ = nullptr;
  CWnd parentWnd_;
};

// ---- Modal runs and picks ----

TEST_F(KyrDialogTest, ModalRunsWithAndWithoutPicks) {
  // A pick costs one extra loop: the loop it interrupted ends, and the dialog runs another once
  // the handler has returned. Two picks in one handler still give 2, because the handler returns
  // once. The modeless calls do count the picks: FALSE at the start, TRUE for each BeginPick and
  // TRUE at the end, so two picks give FALSE, TRUE, TRUE, TRUE.
  struct Case {
    const char* name;
    std::function<void()> user; // queues what the user does
    INT_PTR result;
    int loops;   // modal loops run
    bool picked; // a pick ran
    // The application object's EnableModeless calls: PreModal's, BeginPick's, PostModal's.
    std::vector<BOOL> modeless;
  } cases[] = {
      {"EndDialog without a pick", [] { Click(kClose); }, 7, 1, false, {FALSE, TRUE}},
      {"a pick inside one handler, then EndDialog",
       [] {
         Click(kPick);
         AnswerPick();
         Click(kClose);
       },
       7,
       2,
       true,
       {FALSE, TRUE, TRUE}},
      {"two picks in a row inside one handler",
       [] {
         Click(kTwoPicks);
         AnswerPick();
         AnswerPick();
         Click(kClose);
       },
       7,
       2,
       true,
       {FALSE, TRUE, TRUE, TRUE}},
      {"a pick, then OK",
       [] {
         Click(kPick);
         AnswerPick();
         Click(IDOK);
       },
       IDOK,
       2,
       true,
       {FALSE, TRUE, TRUE}},
  };
  CWinApp app(u"KyrDialogTest"); // the application object whose modeless windows wait
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kywin::TakeUiLog();
    kymfc::TakeEnableModelessLog();
    PickDialog dialog(&parentWnd_);
    c.user();
    EXPECT_EQ(dialog.DoModal(), c.result);
    const std::vector<std::u16string> log = kywin::TakeUiLog();
    EXPECT_EQ(CountLog(log, u"modal "), c.loops);
    EXPECT_FALSE(dialog.Picking());
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(parent_));
    if (c.picked) {
      EXPECT_EQ(dialog.seen.pick, S_OK);
      EXPECT_TRUE(dialog.seen.parentEnabledDuringPick);
      EXPECT_FALSE(dialog.seen.dialogVisibleDuringPick);
      EXPECT_FALSE(dialog.seen.parentEnabledAfterPick); // modal again
      // Only the continue-modal bit may stay, and the ended loop has cleared it: the in-loop
      // and tool-tip bits that OnInitDialog's EnableToolTips set are gone.
      EXPECT_EQ(dialog.seen.flagsAfterPick, 0u);
    }
    // The pick lets the modeless windows go and EndPick does not take them back.
    EXPECT_EQ(kymfc::TakeEnableModelessLog(), c.modeless);
    EXPECT_EQ(kywin::PendingUi(), 0u);
    EXPECT_EQ(kywin::PendingAnswers(), 0u);
  }
}

TEST_F(KyrDialogTest, AMissingTemplateAnswersMinusOneAndMakesNoWindow) {
  PickDialog dialog(&parentWnd_, 9999);
  const int windows = kywin::Live().windows;
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(kywin::Live().windows, windows);
  EXPECT_TRUE(IsWindowEnabled(parent_));
}

// Takes the debug output, and so empties it: a second call sees what was traced since the first.
// The test of throwing handlers relies on this to tell its two runs apart.
bool TracedLeftOpen() {
  bool traced = false;
  for (const std::u16string& line : kywin::TakeDebugOutput())
    traced = traced || line.find(u"a pick was left open") != std::u16string::npos;
  return traced;
}

// A handler that returns without EndPick would leave the dialog sending its two idle messages for
// ever, as nothing else runs there: the dialog ends the pick after one round of them.
TEST_F(KyrDialogTest, APickLeftOpenByItsHandlerIsEndedAfterOneRoundOfIdleMessagesInsteadOfHanging) {
  kywin::TakeDebugOutput();
  PickDialog dialog(&parentWnd_);
  Click(kLeaveOpen);
  // This click can be taken once the dialog is modal again, so the result 7 shows that it
  // recovered from the open pick and did not just end.
  Click(kClose);
  EXPECT_EQ(dialog.DoModal(), 7);
  EXPECT_EQ(dialog.kickIdles, 1);
  EXPECT_FALSE(dialog.Picking());
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(parent_));
  EXPECT_TRUE(TracedLeftOpen());
}

TEST_F(KyrDialogTest, AThrowingHandlerEndsTheRunWithMinusOneAndTheParentEnabled) {
  struct Case {
    const char* name;
    UINT button;
    bool picking; // the pick the throw left open
  } cases[] = {
      {"a throw", kThrow, false},
      {"a throw inside a pick", kThrowInPick, true},
  };
  // Each case runs the same dialog object twice. The throw ends the first run with -1; with
  // kThrowInPick the picking flag stays set and nothing is traced yet. The second run finds the
  // flag, goes through one round of idle messages, ends the pick with the trace and then takes the
  // close click.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kywin::TakeDebugOutput();
    PickDialog dialog(&parentWnd_);
    Click(c.button);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.Picking(), c.picking);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(parent_));
    EXPECT_FALSE(TracedLeftOpen());
    // The same dialog runs again; a pick the throw left open is ended at its start.
    dialog.kickIdles = 0;
    Click(kClose);
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_EQ(dialog.kickIdles, c.picking ? 1 : 0);
    EXPECT_FALSE(dialog.Picking());
    EXPECT_EQ(TracedLeftOpen(), c.picking);
    EXPECT_TRUE(IsWindowEnabled(parent_));
    EXPECT_EQ(kywin::PendingUi(), 0u);
  }
}

// The pick outlives its handler here too, but the dialog ends it itself during the idle messages,
// so the trace about an open pick must stay away. The two templates differ in what the parent
// hears: DS_NOIDLEMSG stops WM_ENTERIDLE and leaves WM_KICKIDLE, which goes to the dialog.
TEST_F(KyrDialogTest, APickEndedDuringTheIdleMessagesIsNoFaultAndNoIdleMessageOnlyForDsNoIdleMsg) {
  for (const UINT id : {kTemplate, kTemplateNoIdle}) {
    SCOPED_TRACE(id);
    kywin::TakeDebugOutput();
    gEnterIdle = 0;
    PickDialog dialog(&parentWnd_, id);
    dialog.endPickOnKickIdle = true;
    ClickOn(id, kLeaveOpen);
    ClickOn(id, kClose);
    EXPECT_EQ(dialog.DoModal(), 7);
    EXPECT_GE(dialog.kickIdles, 1);
    for (const std::u16string& line : kywin::TakeDebugOutput())
      EXPECT_EQ(line.find(u"a pick was left open"), std::u16string::npos);
    if (id == kTemplateNoIdle)
      EXPECT_EQ(gEnterIdle, 0);
    else
      EXPECT_GT(gEnterIdle, 0);
  }
}

TEST_F(KyrDialogTest, TheDialogsOwnToolTipsAreOffAfterAPick) {
  PickDialog dialog(&parentWnd_);
  const kywin::UiAction hover{kywin::UiKind::Hover, {0, static_cast<int>(kClose), 0, nullptr}, u"", 0, 0};
  // The queue runs in this order: hover, pick, hover, close. Pick notes the tip count before
  // BeginPick, which makes the first hover's requests the whole of tipsBeforePick; an equal count
  // at the end means that the second hover reached no tip request.
  kywin::QueueUi(hover);
  Click(kPick);
  AnswerPick();
  kywin::QueueUi(hover);
  Click(kClose);
  kywin::TakeUiLog();
  EXPECT_EQ(dialog.DoModal(), 7);
  // The hover before the pick got the dialog's tip, the one after it did not: EndPick cleared
  // the tool-tip bit.
  EXPECT_GT(dialog.seen.tipsBeforePick, 0);
  EXPECT_EQ(dialog.tipsAsked, dialog.seen.tipsBeforePick);
  EXPECT_EQ(CountLog(kywin::TakeUiLog(), u"tooltip \"Closes\""), 1);
}

TEST_F(KyrDialogTest, ADesktopParentIsNeverDisabled) {
  // Disabling the desktop would leave every window out of reach: the user's clicks would be
  // refused and the dialog would end by its Cancel path instead.
  CWnd* desktop = CWnd::FromHandle(::GetDesktopWindow());
  // The states field is the expected number of entries in desktopEnabled: one from OnInitDialog,
  // one for each command and two for each call of Pick. A pick and a close give 1 + 2 + 2 = 5; a
  // pick left open does not go through Pick, so its two commands give 1 + 2 = 3.
  struct Case {
    const char* name;
    std::function<void()> user;
    INT_PTR result;
    size_t states; // times the dialog looked at the desktop
  } cases[] = {
      {"no pick", [] { Click(kClose); }, 7, 2},
      {"a pick, then EndDialog",
       [] {
         Click(kPick);
         AnswerPick();
         Click(kClose);
       },
       7, 5},
      {"a pick left open",
       [] {
         Click(kLeaveOpen);
         Click(kClose);
       },
       7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kywin::TakeUiLog();
    PickDialog dialog(desktop);
    c.user();
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.desktopEnabled, std::vector<bool>(c.states, true));
    EXPECT_TRUE(::IsWindowEnabled(::GetDesktopWindow()));
    for (const std::u16string& line : kywin::TakeUiLog()) {
      EXPECT_EQ(line.find(u"desktop disabled"), std::u16string::npos) << "";
      EXPECT_EQ(line.find(u"refused"), std::u16string::npos);
    }
    kywin::TakeLeftoverUi();
  }
}

// ---- The conventions ----

class GearDialog : public CKyrDialog {
public:
  explicit GearDialog(CWnd* parent) : CKyrDialog(kTemplate, parent) {
    m_lpszTemplateName = nullptr;
    m_lpDialogTemplate = &kKyrDialog;
  }
  BOOL OnInitDialog() override {
    CKyrDialog::OnInitDialog();
    InitGearDialog(*this, kTemplate, 0, u"dlgTest", GearLayout::Extended);
    return TRUE;
  }
  void OnOK() override {
    // Runs before the base ends the dialog, while its window is still there. The name has to be
    // the one given to InitGearDialog, as the placement is stored and restored under it. OnCancel
    // does the same, so a cancelled dialog keeps its place too.
    SaveGearDialogPlacement(*this, u"dlgTest");
    CKyrDialog::OnOK();
  }
  void OnCancel() override {
    SaveGearDialogPlacement(*this, u"dlgTest");
    CKyrDialog::OnCancel();
  }
};

TEST_F(KyrDialogTest, EveryWayOutLeavesTheModalStateAndStoresThePlacement) {
  for (const UINT button : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL)}) {
    SCOPED_TRACE(button);
    kytyp::ResetHost();
    GearDialog dialog(&parentWnd_);
    Click(button);
    EXPECT_EQ(dialog.DoModal(), static_cast<INT_PTR>(button));
    EXPECT_EQ(kytyp::ModalDialogDepth(), 0);
    std::vector<std::string> calls;
    // Other host calls are filtered out, so the list below fixes the order of these six alone. The
    // modal state is entered and left once, and it is left before the placement is stored.
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call.find("Modal") != std::string::npos || call.call.find("Placement") != std::string::npos ||
          call.call.find("attachDialog") != std::string::npos || call.call.find("getIcon") != std::string::npos)
        calls.push_back(kytyp::FormatHostCall(call));
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "IKyContext::getIcon(101)",
                         "IKyContext::enterModalDialog(0)",
                         "IKyDialogLayout::attachDialogEx(ptr, 4242, 1, 1, 1, null, 0, 1, 1, 0)",
                         "IKySettingsSection::restoreWindowPlacement(\"Cogwise.dll\", \"dlgTest\", ptr)",
                         "IKyContext::leaveModalDialog()",
                         "IKySettingsSection::saveWindowPlacement(\"Cogwise.dll\", \"dlgTest\", ptr)",
                     }));
  }
}

TEST_F(KyrDialogTest, TheResourceModuleComesBackOnEveryWayOut) {
  const HINSTANCE before = AfxGetResourceHandle();
  {
    GearResourceScope scope;
    EXPECT_EQ(AfxGetResourceHandle(), gCogwiseModule);
  }
  EXPECT_EQ(AfxGetResourceHandle(), before);
  // Leaving by an exception unwinds the scope, and that has to put the handle back as well. The
  // catch owns the MFC exception and frees it with Delete.
  try {
    GearResourceScope scope;
    AfxThrowUserException();
  } catch (CException* e) {
    e->Delete();
  }
  EXPECT_EQ(AfxGetResourceHandle(), before);
}

TEST_F(KyrDialogTest, ToolTipTextsAreCutToTheirBufferAndUnknownIdsGetNone) {
  struct Case {
    UINT_PTR id;
    UINT flags;
    BOOL handled;
    size_t length;
  } cases[] = {
      {40008, 0, TRUE, 4},  // "Undo"
      {45480, 0, TRUE, 79}, // a text of 84 characters: 79 and the terminator
      {39999, 0, FALSE, 0}, // no text
      {0, 0, FALSE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NMTTDISPINFOW info{};
    info.hdr.code = TTN_NEEDTEXTW;
    info.hdr.idFrom = c.id;
    info.uFlags = c.flags;
    // The buffer is filled to its end, with no terminator, so the length read below is right only
    // if the function wrote one. That holds for the ids without a text too: they have to leave an
    // empty string. The result starts at 5 for the same reason and must come back as 0.
    for (WCHAR& ch : info.szText)
      ch = u'#';
    LRESULT result = 5;
    EXPECT_EQ(GearToolTipText(&info.hdr, &result), c.handled);
    EXPECT_EQ(std::char_traits<char16_t>::length(info.szText), c.length);
    EXPECT_EQ(result, 0);
  }
  // A tool given as a window: the control's id chooses the text.
  HWND button = CreateWindowExW(0, u"BUTTON", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(40013)), nullptr, nullptr);
  NMTTDISPINFOW info{};
  info.hdr.code = TTN_NEEDTEXTW;
  info.hdr.idFrom = reinterpret_cast<UINT_PTR>(button);
  // With this flag idFrom is a window handle, and the id 40013 has to be asked from the button.
  // The call below also passes a null result pointer, which has to be accepted.
  info.uFlags = TTF_IDISHWND;
  EXPECT_TRUE(GearToolTipText(&info.hdr, nullptr));
  EXPECT_EQ(std::u16string(info.szText), u"Cut");
  DestroyWindow(button);
}

TEST_F(KyrDialogTest, LabelTipsNeedCommonControlsNewerThanFiveSeven) {
  EXPECT_TRUE(GearTreeListLabelTips()); // 6.0
  // The highest number below 5.8 still counts as too old, which puts the border at 5.8 exactly. A
  // version of 0 gives no label tips either.
  kycore::SetDllVersion(u"comctl32.dll", MAKEDLLVERULL(5, 7, 65535, 65535));
  EXPECT_FALSE(GearTreeListLabelTips());
  kycore::SetDllVersion(u"comctl32.dll", MAKEDLLVERULL(5, 8, 0, 0));
  EXPECT_TRUE(GearTreeListLabelTips());
  kycore::SetDllVersion(u"comctl32.dll", 0);
  EXPECT_FALSE(GearTreeListLabelTips());
  kycore::ResetDllVersions();
}

TEST_F(KyrDialogTest, ATreeListIsSetUpForTheGearDialogs) {
  HWND dialog = CreateDialogIndirectParamW(
      nullptr, &kTreeDialog, parent_, [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; }, 0);
  for (const bool newControls : {true, false}) {
    SCOPED_TRACE(newControls);
    kycore::SetDllVersion(u"comctl32.dll", newControls ? MAKEDLLVERULL(6, 0, 0, 0) : MAKEDLLVERULL(5, 7, 65535, 65535));
    CxTreeListCtrl list;
    ASSERT_TRUE(list.SubclassDlgItem(1001, CWnd::FromHandle(dialog)));
    SetupGearTreeList(list);
    EXPECT_EQ(list.GetSelectionType().nKind, 1);
    EXPECT_EQ(list.GetSelectionType().crColor, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(list.GetDialogKeys());
    EXPECT_EQ((list.GetExtendedStyle() & LVS_EX_LABELTIP) != 0, newControls);
    // Both passes use the same list window. Its extended style is cleared so that a label tip bit
    // from the first pass cannot show in the second, and the window is released before list goes
    // out of scope, as the CWnd destructor would destroy it.
    list.SetExtendedStyle(0);
    list.UnsubclassWindow();
  }
  kycore::ResetDllVersions();
  DestroyWindow(dialog);
}

// A given window wins over the host's main window. Without the context there is no main window to
// ask for, so the parent is null and the caption falls back to the plug-in's file name.
TEST_F(KyrDialogTest, ParentAndCaptionComeFromTheHostWhenThereIsOne) {
  EXPECT_EQ(GearDialogParent(parent_), parent_);
  EXPECT_EQ(GearDialogParent(nullptr), kytyp::HostMainWindow());
  EXPECT_EQ(std::u16string(GearMessageCaption()), u"kyhost");
  kytyp::SetServiceAbsent(kytyp::Service::Context, true);
  EXPECT_EQ(GearDialogParent(nullptr), nullptr);
  EXPECT_EQ(std::u16string(GearMessageCaption()), u"Cogwise.dll");
  kytyp::SetServiceAbsent(kytyp::Service::Context, false);
}

} // namespace
