// Dialogs from templates: creation, the dialog keys, the modal loop and input running out,
// refused actions, timers restarted by typing, live counts after closing, and resources.
#include "UiSupport.h"

#include <kywin/modal.h>

namespace {

using kywin::UiKind;
using uitest::UiTest;

// The queued actions name controls by these numbers in plain text ("click 1002" is kCheck, "type
// 1001 ..." is kEdit), and the expected refusal messages contain them too, so changing a value
// here means changing those strings as well.
enum : WORD {
  kEdit = 1001,
  kCheck = 1002,
  kRadio1 = 1003,
  kRadio2 = 1004,
  kRadio3 = 1005,
  kCombo = 1006,
  kNoStop = 1007,
  kDisabled = 1008,
  kList = 1009,
  kHidden = 1010
};

// The null pointer ends the list and is not an entry itself: the combo box is expected to hold 4
// strings.
const char16_t* const kGrades[] = {u"6", u"7", u"8", u"9", nullptr};
// The order of the rows is the tab order that the tests spell out. WS_GROUP on kRadio1 opens the
// radio group and WS_GROUP on kCombo closes it, so an item put between them joins the arrow-key
// group. WS_VISIBLE is left out here and added by VisibleItem.
const KyWinDialogItem kItems[] = {
    {u"EDIT", u"", kEdit, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 4, 4, 80, 12, nullptr},
    {u"BUTTON", u"Auto", kCheck, WS_TABSTOP | BS_AUTOCHECKBOX, 0, 4, 20, 60, 10, nullptr},
    {u"BUTTON", u"One", kRadio1, WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 4, 34, 60, 10, nullptr},
    {u"BUTTON", u"Two", kRadio2, BS_AUTORADIOBUTTON, 0, 4, 46, 60, 10, nullptr},
    {u"BUTTON", u"Three", kRadio3, BS_AUTORADIOBUTTON, 0, 4, 58, 60, 10, nullptr},
    {u"COMBOBOX", u"", kCombo, WS_TABSTOP | WS_GROUP | CBS_DROPDOWNLIST, 0, 4, 72, 60, 60, kGrades},
    {u"STATIC", u"Label", kNoStop, SS_LEFT, 0, 4, 90, 60, 10, nullptr},
    {u"EDIT", u"", kDisabled, WS_TABSTOP | WS_DISABLED, 0, 4, 102, 60, 12, nullptr},
    {u"EDIT", u"", kHidden, WS_TABSTOP, 0, 70, 102, 60, 12, nullptr}, // never shown
    {u"BUTTON", u"OK", IDOK, WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 100, 120, 50, 14, nullptr},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, 0, 155, 120, 50, 14, nullptr},
};
// The item is taken by value, so the table kItems stays as written. kHidden keeps its missing
// WS_VISIBLE, which gives the tests a control that exists and is a tab stop but is not shown.
KyWinDialogItem VisibleItem(KyWinDialogItem i) {
  if (i.id != kHidden)
    i.style |= WS_VISIBLE;
  return i;
}
std::vector<KyWinDialogItem> Visible() {
  std::vector<KyWinDialogItem> v;
  for (const KyWinDialogItem& i : kItems)
    v.push_back(VisibleItem(i));
  return v;
}
// This has to stay defined above kDialog: objects in one file are initialised in order of
// definition, and kDialog stores the pointer and size of this vector. The vector must not change
// afterwards, or that pointer would dangle.
const std::vector<KyWinDialogItem> kShown = Visible();
// The size is in dialog units, not pixels. A copy of this template still points to the same item
// array, so a test may change the copy's style but shares the items.
const KyWinDialogTemplate kDialog = {DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT,
                                     0,
                                     0,
                                     0,
                                     210,
                                     140,
                                     u"Parameters",
                                     u"MS Shell Dlg",
                                     8,
                                     kShown.data(),
                                     static_cast<int>(kShown.size())};

// Most tests follow one pattern: make a dialog, queue the user's actions, pump them, then look at
// the focus, the messages the script heard, or the log. A handler set on the script returns -1 for
// the messages it does not answer itself.
class DialogTest : public UiTest {
protected:
  HWND Focused() { return GetFocus(); }
  int FocusId() { return GetDlgCtrlID(GetFocus()); }
};

TEST_F(DialogTest, TemplateUnitsAndInitialItems) {
  HWND dlg = Modeless(kDialog);
  ASSERT_NE(dlg, nullptr);
  RECT client;
  GetClientRect(dlg, &client);
  // 210 x 140 dialog units at 6 x 13 base units: 210*6/4 = 315, 140*13/8 = 227.
  EXPECT_EQ(client.right, 315);
  EXPECT_EQ(client.bottom, 227);
  // MapDialogRect converts x by 6/4 and y by 13/8: 4 becomes 6, 84 becomes 126 and 16 becomes 26.
  RECT r{4, 4, 84, 16};
  MapDialogRect(dlg, &r);
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.right, 126);
  EXPECT_EQ(r.bottom, 26);
  EXPECT_EQ(SendDlgItemMessageW(dlg, kCombo, CB_GETCOUNT, 0, 0), 4);
  // An ASSERT and not an EXPECT, because the next lines index the first two entries and must not
  // run on a shorter list.
  ASSERT_GE(script.heard.size(), 2u);
  EXPECT_EQ(script.heard[0].message, static_cast<UINT>(WM_SETFONT)) << "the procedure hears nothing of creation";
  EXPECT_EQ(script.heard[1].message, static_cast<UINT>(WM_INITDIALOG));
  EXPECT_EQ(FocusId(), kEdit) << "WM_INITDIALOG answering TRUE focuses the first tab stop";
  WCHAR caption[32];
  GetWindowTextW(dlg, caption, 32);
  EXPECT_EQ(std::u16string(caption), u"Parameters");
}

// An item is a direct child of the dialog: of two with one id the first made, a destroyed one
// no longer, a grandchild never; no dialog has no items.
TEST_F(DialogTest, AnItemIsTheFirstLiveDirectChildWithItsId) {
  HWND dlg = Modeless(kDialog);
  ASSERT_NE(dlg, nullptr);
  HWND edit = GetDlgItem(dlg, kEdit);
  ASSERT_NE(edit, nullptr);
  // For a child window the menu parameter carries the control id, so this static gets the same id
  // as the edit made before it.
  HWND twin =
      CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, dlg, reinterpret_cast<HMENU>(kEdit), nullptr, nullptr);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(GetDlgItem(dlg, kEdit), edit);
  HWND inner =
      CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 10, 10, edit, reinterpret_cast<HMENU>(4242), nullptr, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr) << "a grandchild is no item";
  EXPECT_EQ(GetDlgItem(edit, 4242), inner);
  // Destroying the edit takes its child `inner` along and leaves the twin as the one direct child
  // with this id.
  DestroyWindow(edit);
  EXPECT_EQ(GetDlgItem(dlg, kEdit), twin);
  EXPECT_EQ(GetDlgItem(nullptr, kEdit), nullptr);
}

// A script names a dialog by its template: the active one if it is that, else the newest shown.
TEST_F(DialogTest, AScriptFindsTheActiveDialogThenTheNewestShown) {
  // The id is set anew before each creation, since it applies to the next dialog made. Two dialogs
  // end up with 501 and one with 502.
  kywin::SetNextDialogTemplateId(501);
  HWND first = Modeless(kDialog);
  kywin::SetNextDialogTemplateId(501);
  HWND second = Modeless(kDialog);
  kywin::SetNextDialogTemplateId(502);
  HWND other = Modeless(kDialog);
  ASSERT_TRUE(first && second && other);
  // The older of the two 501 dialogs is made active, so finding it shows that being active counts
  // for more than being newer.
  SetActiveWindow(first);
  EXPECT_EQ(kywin::FindDialog(501), first);
  // Now the active dialog has the wrong template, and the search falls back to the newest shown
  // 501. Asking for 0 gives the active dialog whatever its template.
  SetActiveWindow(other);
  EXPECT_EQ(kywin::FindDialog(501), second);
  EXPECT_EQ(kywin::FindDialog(0), other);
  ShowWindow(second, SW_HIDE);
  EXPECT_EQ(kywin::FindDialog(501), first);
  // `second` still exists here but is hidden, so with `first` destroyed no 501 dialog can be
  // found.
  DestroyWindow(first);
  EXPECT_EQ(kywin::FindDialog(501), nullptr);
  EXPECT_EQ(kywin::FindDialog(503), nullptr);
}

TEST_F(DialogTest, TabOrderSkipsWhatCannotTakeTheFocus) {
  HWND dlg = Modeless(kDialog);
  SetFocus(GetDlgItem(dlg, kEdit));
  std::vector<int> order;
  // Each Tab is pumped on its own because the focus is read after every key. Six presses visit the
  // six reachable stops and end back at kEdit; kRadio2 and kRadio3 are missing from the order
  // since they have no WS_TABSTOP.
  for (int i = 0; i < 6; ++i) {
    Queue("key tab");
    kywin::PumpUi();
    order.push_back(FocusId());
  }
  // Statics, disabled and hidden controls are skipped; the order wraps.
  EXPECT_EQ(order, (std::vector<int>{kCheck, kRadio1, kCombo, IDOK, IDCANCEL, kEdit}));
  Queue("key shift+tab");
  kywin::PumpUi();
  EXPECT_EQ(FocusId(), IDCANCEL);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscapeCancels) {
  HWND dlg = Modeless(kDialog);
  // Without this the first button command would end the dialog, and the Escape after the Enter
  // would have nothing left to act on.
  script.endOnOkCancel = false;
  SetFocus(GetDlgItem(dlg, kEdit));
  Queue("key enter");
  Queue("key esc");
  kywin::PumpUi();
  // The EN_SETFOCUS entry comes from the edit getting the focus, not from a key. Enter then shows
  // up as a click of IDOK and Escape as a click of IDCANCEL, though the focus was on neither
  // button.
  EXPECT_EQ(Notes(WM_COMMAND),
            (std::vector<std::pair<int, UINT>>{{kEdit, EN_SETFOCUS}, {IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));
  // DM_SETDEFID moves the default; a disabled default only beeps.
  ClearHeard();
  SendMessageW(dlg, DM_SETDEFID, IDCANCEL, 0);
  // The answer holds the id in its low word and a flag in its high word, hence the LOWORD.
  EXPECT_EQ(LOWORD(SendMessageW(dlg, DM_GETDEFID, 0, 0)), IDCANCEL);
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(dlg, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  Queue("key enter");
  kywin::PumpUi();
  EnableWindow(GetDlgItem(dlg, IDCANCEL), FALSE);
  Queue("key enter");
  kywin::PumpUi();
  // Enter was pressed twice but one click is expected: the first came while the button was
  // enabled, the second after it was disabled.
  EXPECT_EQ(Notes(WM_COMMAND), (std::vector<std::pair<int, UINT>>{{IDCANCEL, BN_CLICKED}}));
  EXPECT_TRUE(Logged(u"beep"));
}

TEST_F(DialogTest, ArrowsWalkARadioGroupAndCheckIt) {
  HWND dlg = Modeless(kDialog);
  // Sets a known start: kRadio1 checked and the other two clear. The arrows are then expected to
  // move the check along with the focus.
  CheckRadioButton(dlg, kRadio1, kRadio3, kRadio1);
  SetFocus(GetDlgItem(dlg, kRadio1));
  Queue("key down");
  kywin::PumpUi();
  EXPECT_EQ(FocusId(), kRadio2);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio2), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio1), BST_UNCHECKED);
  // From kRadio2 the first Up reaches kRadio1 and the second passes the start of the group to its
  // last button, kRadio3.
  Queue("key up");
  Queue("key up");
  kywin::PumpUi();
  EXPECT_EQ(FocusId(), kRadio3) << "the group wraps";
  Queue(UiKind::Click, GetDlgItem(dlg, kRadio1));
  kywin::PumpUi();
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio3), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kRadio1), BST_CHECKED);
}

// A keyboard hook that eats Tab and moves the focus itself, as the part dialogs do.
HWND gHookDialog = nullptr;
// A hook procedure gets no context argument, so the dialog and the hook handle have to live in
// globals where TabHook can reach them.
HHOOK gTabHook = nullptr;
// Both the press and the release of Tab are eaten by returning 1, but only the press moves the
// focus; acting on both would move it twice per key. WM_NEXTDLGCTL with a zero lParam takes wParam
// as the direction, nonzero meaning backwards, which is why the Shift state is passed.
LRESULT CALLBACK TabHook(int code, WPARAM vk, LPARAM l) {
  // Bit 31 of the key data is clear while a key goes down and set when it is released.
  const bool press = !(static_cast<DWORD>(l) & 0x80000000u);
  // GetKeyState is negative while a key is held, so `>= 0` means that Ctrl is up. Ctrl+Tab, and
  // Tab with the focus outside the dialog, go on to the next hook.
  if (code == HC_ACTION && vk == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && IsChild(gHookDialog, GetFocus())) {
    if (press)
      SendMessageW(gHookDialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
    return 1;
  }
  return CallNextHookEx(gTabHook, code, vk, l);
}

TEST_F(DialogTest, HookEatingTabMovesTheFocusItself) {
  gHookDialog = Modeless(kDialog);
  gTabHook = SetWindowsHookExW(WH_KEYBOARD, TabHook, nullptr, GetCurrentThreadId());
  SetFocus(GetDlgItem(gHookDialog, kEdit));
  Queue("key tab");
  kywin::PumpUi();
  EXPECT_EQ(FocusId(), kCheck);
  Queue("key shift+tab");
  kywin::PumpUi();
  EXPECT_EQ(FocusId(), kEdit);
  Queue("key ctrl+tab"); // passed on: the dialog manager moves on by itself
  kywin::PumpUi();
  EXPECT_EQ(FocusId(), kCheck);
  const std::vector<std::u16string> log = kywin::UiLog();
  // Tab has key code 9. Tab and Shift+Tab are each eaten on press and on release, which makes 4;
  // the Ctrl+Tab adds none.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::u16string& l) { return l.find(u"hook ate key 9") != std::u16string::npos; }),
            4)
      << LogText();
  // The hook is tied to the thread, not to the dialog, so it is removed here to keep it from
  // seeing the keys of later tests.
  UnhookWindowsHookEx(gTabHook);
}

TEST_F(DialogTest, F1AsksForHelpThroughTheParent) {
  int helpFor = 0;
  // WM_HELP carries a HELPINFO in its lParam, whose iCtrlId names the control that had the focus.
  // `helpFor` starts at 0, which is none of the ids here, so a message that does not arrive fails
  // the test.
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_HELP)
      helpFor = reinterpret_cast<HELPINFO*>(l)->iCtrlId;
    return -1;
  };
  HWND dlg = Modeless(kDialog);
  SetFocus(GetDlgItem(dlg, kEdit));
  Queue("key f1");
  kywin::PumpUi();
  EXPECT_EQ(helpFor, kEdit);
}

// The 100 ms timer restarted by each EN_CHANGE fires once after `wait 100`.
TEST_F(DialogTest, TimerRestartedByTypingFiresOnceAfterTheWait) {
  int fired = 0;
  script.handler = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    // Setting a timer with the same window and id replaces the running one, so every typed
    // character starts the 100 ms again instead of adding a timer.
    if (m == WM_COMMAND && LOWORD(w) == kEdit && HIWORD(w) == EN_CHANGE)
      SetTimer(h, 100, 100, nullptr);
    // A timer repeats until it is killed. Killing it at the first tick keeps `fired` at 1 and lets
    // the count of live timers return to 0.
    if (m == WM_TIMER && w == 100) {
      ++fired;
      KillTimer(h, 100);
      return TRUE;
    }
    return -1;
  };
  HWND dlg = Modeless(kDialog);
  Queue("type 1001 12.5");
  Queue("wait 60");
  Queue("type 1001 0");
  // By now 60 + 99 = 159 ms have passed since the first text but only 99 since the last change, so
  // nothing may have fired yet.
  Queue("wait 99");
  kywin::PumpUi();
  EXPECT_EQ(fired, 0) << "each change restarted it";
  Queue("wait 100");
  kywin::PumpUi();
  EXPECT_EQ(fired, 1);
  WCHAR text[16];
  GetDlgItemTextW(dlg, kEdit, text, 16);
  EXPECT_EQ(std::u16string(text), u"12.50");
  EXPECT_EQ(kywin::Live().timers, 0);
}

TEST_F(DialogTest, InputRunningOutClosesAModalDialogByItsCancelPath) {
  // No actions at all: the dialog is closed, its procedure ends it with IDCANCEL.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, uitest::RecordingDialog, 0), IDCANCEL);
  EXPECT_TRUE(Logged(u"input ran out: close #32770"));
  const auto notes = Notes(WM_COMMAND);
  EXPECT_NE(std::find(notes.begin(), notes.end(), std::pair<int, UINT>{IDCANCEL, BN_CLICKED}), notes.end());
  EXPECT_EQ(kywin::Live(), kywin::LiveCounts{}) << "nothing left after the dialog";
  // The user's work before that is played first.
  Queue("set 1001 42");
  Queue("click 2/1"); // the OK button of the active dialog (template id 2 is unknown here: refused)
  // A refused action does not stop the queue: this click still plays and ends the dialog with
  // IDOK.
  Queue("click 1");
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, uitest::RecordingDialog, 0), IDOK);
  EXPECT_TRUE(Logged(u"refused click 2/1: no such window")) << LogText();
}

// The call between the user's actions: inside the dialog's modal loop, before each queued action
// with everything the one before posted handled, and before the close for input running out.
TEST_F(DialogTest, TheCallBetweenActionsSeesEachActionsWholeEffect) {
  int changes = 0;
  int handled = 0;
  // The edit's change is handled in two halves: EN_CHANGE counts it and posts WM_APP, and
  // `handled` catches up once the loop has delivered that message. If the call ran before the
  // queue was drained, the two counts would differ.
  script.handler = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    if (m == WM_COMMAND && LOWORD(w) == kEdit && HIWORD(w) == EN_CHANGE) {
      ++changes;
      PostMessageW(h, WM_APP, 0, 0); // the rest of the change, as a program defers it
    }
    if (m == WM_APP) {
      ++handled;
      return TRUE;
    }
    return -1;
  };
  struct Seen {
    std::u16string text;
    bool allHandled;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  // The lambda holds references to locals of this test, so it must be gone before they are. It
  // records the edit's text and whether all posted work was done at that moment.
  kywin::SetBeforeUserActs([&] {
    WCHAR text[16] = {};
    GetDlgItemTextW(kywin::FindDialog(0), kEdit, text, 16);
    seen.push_back({text, handled == changes});
  });
  Queue("set 1001 42");
  Queue("set 1001 9");
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, uitest::RecordingDialog, 0), IDCANCEL);
  // Two actions give three calls: before "42" the edit is empty, before "9" it holds 42, and
  // before the closing it holds 9.
  EXPECT_EQ(seen, (std::vector<Seen>{{u"", true}, {u"42", true}, {u"9", true}}));
  EXPECT_GT(changes, 0);
  // Taken away by ResetAll: the next dialog is played without it.
  kywin::ResetAll();
  // The recording procedure works through this pointer, so it is set to the fixture's script again
  // before another dialog is run after the reset.
  uitest::gScript = &script;
  Queue("set 1001 5");
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, uitest::RecordingDialog, 0), IDCANCEL);
  // Still the three entries from the first dialog: the second one added nothing.
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(DialogTest, ADialogThatIgnoresClosingEndsOnQuit) {
  script.endOnOkCancel = false;
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, uitest::RecordingDialog, 0), -1);
  EXPECT_TRUE(Logged(u"quit ends"));
  MSG m;
  // Taking the message with PM_REMOVE also clears it from the queue, so it does not end a later
  // loop.
  EXPECT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT)) << "the quit is passed on to the loops outside";
  EXPECT_EQ(kywin::Live().windows, 0);
}

TEST_F(DialogTest, NestedDialogsCloseInnermostFirst) {
  int depth = 0;
  INT_PTR inner = 0;
  script.handler = [&](HWND h, UINT m, WPARAM w, LPARAM) -> INT_PTR {
    // Both dialogs share this handler, so `depth` lets the outer one open a dialog and keeps a
    // click on the same check box in the inner one from opening a third.
    if (m == WM_COMMAND && LOWORD(w) == kCheck && HIWORD(w) == BN_CLICKED && depth == 0) {
      ++depth;
      // This call returns when the inner dialog has ended. Its loop runs inside the handling of
      // the outer click and takes the next queued actions, the typing and the OK.
      inner = DialogBoxIndirectParamW(nullptr, &kDialog, h, uitest::RecordingDialog, 0);
      EXPECT_TRUE(IsWindowEnabled(h)) << "the owner is enabled again";
      return TRUE;
    }
    return -1;
  };
  Queue("click 1002");
  Queue("type 1001 inner"); // lands in the inner dialog, the active one
  Queue("click 1");         // OK of the inner dialog
  // The inner dialog used up the queue, so the outer one meets the end of the input and closes
  // with IDCANCEL while `inner` holds IDOK.
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, uitest::RecordingDialog, 0), IDCANCEL);
  EXPECT_EQ(inner, IDOK);
  EXPECT_EQ(kywin::Live().windows, 0);
}

TEST_F(DialogTest, ActionsOnHiddenOrDisabledWindowsAreRefused) {
  HWND dlg = Modeless(kDialog);
  Queue(UiKind::Set, GetDlgItem(dlg, kDisabled), u"x");
  Queue(UiKind::Set, GetDlgItem(dlg, kHidden), u"x");
  kywin::PumpUi();
  EXPECT_TRUE(Logged(u"refused set EDIT 1008: disabled"));
  EXPECT_TRUE(Logged(u"refused set EDIT 1010: hidden"));
  EnableWindow(dlg, FALSE); // as the owner of a modal dialog
  Queue("click 1002");
  Queue(UiKind::Click, GetDlgItem(dlg, kCheck));
  kywin::PumpUi();
  EXPECT_TRUE(Logged(u"refused click EDIT") == false);
  EXPECT_TRUE(Logged(u"refused click BUTTON 1002: inside a disabled window")) << LogText();
  // A refusal has to leave no trace: the check box is still clear and the disabled edit still
  // empty.
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_UNCHECKED);
  EXPECT_EQ(GetWindowTextLengthW(GetDlgItem(dlg, kDisabled)), 0);
}

TEST_F(DialogTest, TheDesktopOwnsNoDialogAndADisabledDesktopLeavesTheUserNothing) {
  HWND desktop = GetDesktopWindow();
  // A dialog given the desktop as owner has none, and the desktop stays enabled throughout.
  BOOL enabledInside = FALSE;
  // The state is sampled while the dialog is up, since an owner disabled for a modal dialog is
  // enabled again at its end and a check made afterwards would not notice.
  script.handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      enabledInside = IsWindowEnabled(desktop);
      EXPECT_EQ(GetWindow(h, GW_OWNER), nullptr);
    }
    return -1;
  };
  Queue("click 1");
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &kDialog, desktop, uitest::RecordingDialog, 0), IDOK);
  EXPECT_TRUE(enabledInside);
  EXPECT_TRUE(IsWindowEnabled(desktop));
  EXPECT_FALSE(Logged(u"desktop disabled"));
  // Disabled (what no code may do), it refuses the user everywhere until it is enabled again.
  script.handler = nullptr;
  HWND dlg = Modeless(kDialog);
  // EnableWindow returns whether the window was disabled before the call, not whether it
  // succeeded: FALSE here, and TRUE when the desktop is enabled again below.
  EXPECT_FALSE(EnableWindow(desktop, FALSE));
  EXPECT_FALSE(IsWindowEnabled(desktop));
  Queue(UiKind::Click, GetDlgItem(dlg, kCheck));
  kywin::PumpUi();
  EXPECT_TRUE(Logged(u"desktop disabled"));
  EXPECT_TRUE(Logged(u"refused click BUTTON 1002: the desktop is disabled")) << LogText();
  EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_UNCHECKED);
  EXPECT_TRUE(EnableWindow(desktop, TRUE)); // it was disabled
  EXPECT_TRUE(IsWindowEnabled(desktop));
  // Left disabled on purpose, so that the reset has something to restore.
  EnableWindow(desktop, FALSE);
  kywin::ResetAll(); // a new session starts with it enabled
  EXPECT_TRUE(IsWindowEnabled(desktop));
}

TEST_F(DialogTest, NothingLiveAfterCloseAndALeakIsCaught) {
  HPEN leaked = nullptr;
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR {
    if (m == WM_INITDIALOG) {
      // The pen outlives the dialog while the font is deleted at once, so exactly one drawing
      // object remains to be counted after the close.
      leaked = CreatePen(PS_SOLID, 1, 0);
      HFONT font = CreateFontW(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
      DeleteObject(font);
      return TRUE;
    }
    return -1;
  };
  Queue("click 1");
  DialogBoxIndirectParamW(nullptr, &kDialog, nullptr, uitest::RecordingDialog, 0);
  kywin::LiveCounts live = kywin::Live();
  EXPECT_EQ(live.windows, 0);
  EXPECT_EQ(live.gdiObjects, 1) << "the pen was never deleted";
  DeleteObject(leaked);
  EXPECT_EQ(kywin::Live(), kywin::LiveCounts{});
}

TEST_F(DialogTest, CenterMousePlacesTheDialogAtTheCursorInsideTheWorkArea) {
  kywin::Screen s = kywin::GetScreen();
  // Centred on this point the dialog, whose client area is 315 x 227, would reach past x = 1420 on
  // the right and above 0 at the top. Both edges therefore have to be corrected.
  s.cursor = {1270, 20};
  kywin::SetScreen(s);
  KyWinDialogTemplate t = kDialog;
  t.style |= DS_CENTERMOUSE;
  HWND dlg = Modeless(t);
  RECT r;
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.right, 1280) << "pushed back inside the work area";
  EXPECT_EQ(r.top, 0);
}

// The items of a menu as "text id flags" lines, a popup's items indented under it.
void DumpMenu(HMENU menu, const std::u16string& indent, std::vector<std::u16string>& out) {
  // Walks the items by position and calls itself for each popup with two more spaces of indent, so
  // the list comes out in reading order.
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    WCHAR text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    std::u16string line = indent + text;
    // A popup has no command id of its own, so it gets a " >" line, its items follow, and the rest
    // of the loop body is skipped.
    if (HMENU sub = GetSubMenu(menu, i)) {
      out.push_back(line + u" >");
      DumpMenu(sub, indent + u"  ", out);
      continue;
    }
    // A command is shown with the last digit of its id, so an id of 42 would print as 2; a
    // separator gets a dash instead.
    if (state & MF_SEPARATOR)
      line += u"-";
    else
      line += u" " + std::u16string(1, static_cast<char16_t>(u'0' + GetMenuItemID(menu, i) % 10));
    if (state & MF_GRAYED)
      line += u" grey";
    if (state & MF_CHECKED)
      line += u" checked";
    out.push_back(line);
  }
}

TEST_F(DialogTest, MenuResourcesComeFromTheModuleInTheUiLanguage) {
  HMODULE m = LoadLibraryW(u"KyWinTestModule");
  ASSERT_NE(m, nullptr);
  struct Case {
    const char* name;
    LANGID language;
    UINT id;
    std::vector<std::u16string> items; // empty: no such menu
  };
  const Case cases[] = {
      {"English",
       1033,
       200,
       {u"&Edit >", u"  &Copy 1", u"  -", u"  &Paste 2 grey", u"  &View >", u"    &Top 1", u"    &Side 2 checked"}},
      {"Russian", 1049, 200, {u"&Правка >", u"  &Копировать 1"}},
      {"a language without it falls back to English",
       3082,
       200,
       {u"&Edit >", u"  &Copy 1", u"  -", u"  &Paste 2 grey", u"  &View >", u"    &Top 1", u"    &Side 2 checked"}},
      {"English only, asked in Russian", 1049, 201, {u"Delete 1"}},
      {"no such menu", 1033, 999, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The language is set before the menu is loaded because the lookup picks the version by the
    // language in force at that moment.
    kywin::SetUILanguage(c.language);
    HMENU menu = LoadMenuW(m, MAKEINTRESOURCEW(c.id));
    if (c.items.empty()) {
      EXPECT_EQ(menu, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
      continue;
    }
    ASSERT_NE(menu, nullptr);
    std::vector<std::u16string> items;
    DumpMenu(menu, u"", items);
    EXPECT_EQ(items, c.items);
    // The count covers the popups as well as the bar, so its return to 0 after one DestroyMenu
    // shows that the whole tree was released.
    EXPECT_GT(kywin::Live().menus, 0);
    DestroyMenu(menu);
    EXPECT_EQ(kywin::Live().menus, 0) << "the popups go with the bar";
  }
  kywin::SetUILanguage(1033);
  // The same find gives the same handle; the dialog finder is not confused by a menu's id.
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(200), RT_MENU), FindResourceW(m, MAKEINTRESOURCEW(200), RT_MENU));
  // The number 200 belongs to a menu; the type is part of the key, so asking for a dialog with it
  // finds nothing.
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(200), RT_DIALOG), nullptr);
  EXPECT_EQ(LoadMenuW(m, u"named"), nullptr) << "only numbered resources";
  EXPECT_EQ(LoadMenuIndirectW(nullptr), nullptr);
  FreeLibrary(m);
}

TEST_F(DialogTest, DialogResourcesComeFromTheModuleInTheUiLanguage) {
  HMODULE m = LoadLibraryW(u"KyWinTestModule");
  ASSERT_NE(m, nullptr);
  HRSRC r = FindResourceW(m, MAKEINTRESOURCEW(1150), RT_DIALOG);
  ASSERT_NE(r, nullptr);
  // The locked resource is read directly as a KyWinDialogTemplate, which lets the test compare the
  // caption without creating a window.
  const auto* t = static_cast<const KyWinDialogTemplate*>(LockResource(LoadResource(m, r)));
  EXPECT_EQ(std::u16string(t->caption), u"Joint of Tubes");
  kywin::SetUILanguage(1049);
  // The pointer found before still refers to the English template; changing the language takes
  // effect with a new find.
  t = static_cast<const KyWinDialogTemplate*>(
      LockResource(LoadResource(m, FindResourceW(m, MAKEINTRESOURCEW(1150), RT_DIALOG))));
  EXPECT_EQ(std::u16string(t->caption), u"Соединение труб");
  EXPECT_EQ(FindResourceW(m, MAKEINTRESOURCEW(9999), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(DialogBoxParamW(m, MAKEINTRESOURCEW(9999), nullptr, uitest::RecordingDialog, 0), -1);
  // Names the dialog by template id and then the control: 1150 is the resource number the dialog
  // is created from below, and 1 is IDOK.
  Queue("click 1150/1");
  EXPECT_EQ(DialogBoxParamW(m, MAKEINTRESOURCEW(1150), nullptr, uitest::RecordingDialog, 0), IDOK);
  FreeLibrary(m);
}

} // namespace

namespace {

class DialogSizeTest : public uitest::UiTest {};

TEST_F(DialogSizeTest, SizingKeepsTheMinimumTheDialogAsksFor) {
  std::vector<UINT> sizes;
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    // The handler writes the smallest allowed window size into the structure it is given, and
    // returns TRUE to say that it has answered.
    if (m == WM_GETMINMAXINFO) {
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {300, 200};
      return TRUE;
    }
    if (m == WM_SIZE)
      sizes.push_back(static_cast<UINT>(l));
    return -1;
  };
  const KyWinDialogTemplate t = {
      WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, 0, 0, 100, 100, u"Sizable", nullptr, 0, nullptr, 0};
  HWND dlg = Modeless(t);
  // Drops the sizes reported during creation, so that what remains belongs to the queued sizing.
  sizes.clear();
  // Asks for 500 x 100 against a minimum of 300 x 200: the width is kept and the height is raised
  // to 200.
  Queue(kywin::UiKind::Size, dlg, {}, 500, 100);
  kywin::PumpUi();
  RECT r;
  GetWindowRect(dlg, &r);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 200) << "not below the minimum";
  ASSERT_EQ(sizes.size(), 1u);
  // The client area: less the thick frame (4) on each side and the caption (23).
  EXPECT_EQ(LOWORD(sizes[0]), 500 - 8);
  // The lParam of WM_SIZE packs the client width in the low word and the height in the high word.
  // Here that is 492 and 169.
  EXPECT_EQ(HIWORD(sizes[0]), 200 - 8 - 23);
}

TEST_F(DialogSizeTest, DoubleClickAndDragOnAListView) {
  HWND parent = Modeless({WS_POPUP | WS_CAPTION, 0, 0, 0, 200, 150, u"Grid", nullptr, 0, nullptr, 0});
  HWND lv = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 250, 200, parent,
                            reinterpret_cast<HMENU>(7), nullptr, nullptr);
  LVCOLUMNW col{LVCF_WIDTH, 0, 100, nullptr, 0, 0, 0, 0, 0, 0, 0};
  SendMessageW(lv, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  // Each row stores 10 plus its index as its data, so row 2 must come back with 12. The two values
  // differ, which shows that the notification carries the data and not the index again.
  for (int i = 0; i < 3; ++i) {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = i;
    item.lParam = 10 + i;
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  int dragged = -1;
  LPARAM draggedData = 0;
  script.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> INT_PTR {
    if (m == WM_NOTIFY && reinterpret_cast<NMHDR*>(l)->code == LVN_BEGINDRAG) {
      dragged = reinterpret_cast<NMLISTVIEW*>(l)->iItem;
      draggedData = reinterpret_cast<NMLISTVIEW*>(l)->lParam;
    }
    return -1;
  };
  ClearHeard();
  Queue(kywin::UiKind::DblClick, lv); // the middle of the list: no row there
  Queue(kywin::UiKind::Drag, lv, {}, 2);
  // The list has rows 0 to 2, so this drag is refused. It comes after the valid one, so a
  // notification sent by mistake would overwrite `dragged` and be noticed.
  Queue(kywin::UiKind::Drag, lv, {}, 9);
  kywin::PumpUi();
  const auto notes = Notes(WM_NOTIFY);
  // The double click is reported to the parent under the list's id 7 even though it hit no row.
  EXPECT_NE(std::find(notes.begin(), notes.end(), std::pair<int, UINT>{7, NM_DBLCLK}), notes.end());
  EXPECT_EQ(dragged, 2);
  EXPECT_EQ(draggedData, 12);
  EXPECT_TRUE(Logged(u"refused drag SysListView32 7: no row 9")) << LogText();
}

} // namespace
