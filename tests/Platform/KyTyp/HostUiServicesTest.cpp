// The host's services for plug-in dialogs: icons, the modal depth, help, window placements and
// list columns kept in settings sections, the dialog layout service and the versions of system
// libraries. Driven in-process on real windows of the headless layer.

#include <KyCore.h>
#include <KyCoreHost.h>
#include <KyDialogLayout.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <commctrl.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Taking the calls also empties the host's journal, so each use returns what was recorded since
// the one before. A test can therefore call it just to discard its setup calls, and must store the
// result if it wants to look at it twice.
std::vector<std::string> UiCalls() {
  std::vector<std::string> lines;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    lines.push_back(kytyp::FormatHostCall(call));
  return lines;
}

// A window object of the class library as the placement forms take it.
struct WindowObject {
  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
};

// The rectangle is in screen pixels and covers the whole window with its frame. It starts zeroed,
// so a failed GetWindowRect gives 0,0,0,0 rather than stray values.
RECT WindowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// A list view has no message for its number of columns, so the count is asked of its header
// control. The widths come back in index order, which lets a test compare them with a plain list
// such as {30, 200, 50}.
std::vector<int> ColumnWidths(HWND list) {
  std::vector<int> widths;
  HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    widths.push_back(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0)));
  return widths;
}

// What the dialog under test heard of the layout service.
int gLayoutsHeard = 0;
// A dialog procedure is a plain function without access to the fixture, so the count goes to a
// global that SetUp zeroes. The return value is TRUE for WM_INITDIALOG, which lets the system set
// the initial focus, and FALSE for the rest, KYDL_LAYOUT_DONE included, which leaves them to the
// default handling.
INT_PTR CALLBACK CountingDialog(HWND, UINT message, WPARAM, LPARAM) {
  if (message == KYDL_LAYOUT_DONE)
    ++gLayoutsHeard;
  return message == WM_INITDIALOG;
}

// The id 1001 is the one List() looks up, so the two must change together. LVS_REPORT is needed
// because columns are shown in that view alone. Position and size are in dialog units.
const KyWinDialogItem kListItem[] = {
    {WC_LISTVIEWW, u"", 1001, LVS_REPORT, 0, 4, 4, 150, 80, nullptr},
};

class HostUiServices : public ::testing::Test {
protected:
  // The window layer is reset before the host here and after it in TearDown, so the host is set up
  // and dropped while the window layer stands. The layout count must start at 0, as the tests
  // compare it with absolute numbers.
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
    gLayoutsHeard = 0;
  }
  void TearDown() override {
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  // A modeless dialog at (100, 50), 200 x 120 dialog units, sizable or not, holding a list.
  HWND Dialog(bool sizable) {
    // WS_THICKFRAME is the one difference between the two kinds of dialog, and it decides whether
    // a restored placement brings the size back. The template is a member, so a second call
    // overwrites it, but dialogs already created stay as they are.
    tmpl_ = KyWinDialogTemplate{static_cast<DWORD>(WS_POPUP | WS_CAPTION | (sizable ? WS_THICKFRAME : 0)),
                                0,
                                0,
                                0,
                                200,
                                120,
                                u"Test",
                                nullptr,
                                0,
                                kListItem,
                                1};
    HWND dialog = CreateDialogIndirectParamW(nullptr, &tmpl_, nullptr, CountingDialog, 0);
    // The template's numbers are dialog units, so the pixel position is set in a separate step.
    // The two zeros for the size are ignored because of SWP_NOSIZE. Callers own the dialog and
    // destroy it themselves.
    SetWindowPos(dialog, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return dialog;
  }
  static HWND List(HWND dialog, std::vector<int> widths) {
    HWND list = GetDlgItem(dialog, 1001);
    for (size_t i = 0; i < widths.size(); ++i) {
      LVCOLUMNW c{};
      // The mask names the width alone, so the other fields of the column are not read. Inserting
      // at index i keeps the columns in the order of the vector.
      c.mask = LVCF_WIDTH;
      c.cx = widths[i];
      SendMessageW(list, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&c));
    }
    return list;
  }
  // The caller must release the section when done with it. The name given here is also the first
  // argument in the recorded section calls, so the expected texts depend on it.
  IKySettingsSection* Section() { return gpKyContext->getSettingsSection(u"Cogwise.dll"); }
  KyWinDialogTemplate tmpl_{};
};

// ---- The application's services ----

TEST_F(HostUiServices, TheApplicationIconIsTheHostsAndOtherIdsHaveNone) {
  HICON icon = gpKyContext->getIcon(101);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(gpKyContext->getIcon(101), icon); // the same handle each time: the host owns it
  EXPECT_EQ(gpKyContext->getIcon(128), nullptr);
  HWND dialog = Dialog(false);
  // WM_SETICON returns the icon that was set before. The second send, which takes the icon away
  // with 0, must therefore hand back the handle set by the first, which shows that the window
  // accepts it as an icon.
  SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(dialog, WM_SETICON, ICON_SMALL, 0)), icon);
  EXPECT_EQ(UiCalls(), (std::vector<std::string>{"IKyContext::getIcon(101)", "IKyContext::getIcon(101)",
                                                 "IKyContext::getIcon(128)"}));
  DestroyWindow(dialog);
}

TEST_F(HostUiServices, TheModalDepthCountsPairsAndAnUnpairedLeaveIsReportedAndIgnored) {
  // A row is one call and the state right after it: its result, the depth and whether the host
  // reports something. The rows build on each other, so their order matters: the depth runs 0, 1,
  // 2, 1, 0 and stays at 0 on the last, unpaired leave.
  struct Step {
    bool enter;
    HRESULT result;
    int depth;
    bool reported;
  } steps[] = {
      {false, S_FALSE, 0, true}, // a leave before any enter
      {true, S_OK, 1, false},    {true, S_OK, 2, false},    {false, S_OK, 1, false},
      {false, S_OK, 0, false},   {false, S_FALSE, 0, true},
  };
  for (const Step& step : steps) {
    const HRESULT hr = step.enter ? gpKyContext->enterModalDialog(0) : gpKyContext->leaveModalDialog();
    EXPECT_EQ(hr, step.result);
    EXPECT_EQ(kytyp::ModalDialogDepth(), step.depth);
    // Taking the messages inside the loop empties them for the next step. Otherwise the note of
    // the first leave would still be there when the following enter expects none.
    const std::vector<kytyp::HostMessage> messages = kytyp::TakeHostMessages();
    // This has to be an ASSERT, since the lines below index the first message.
    ASSERT_EQ(messages.size(), step.reported ? 1u : 0u);
    if (step.reported) {
      EXPECT_EQ(messages[0].kind, "note");
      EXPECT_EQ(messages[0].text, u"leaveModalDialog without enterModalDialog (ignored)");
    }
  }
  const std::vector<std::string> calls = UiCalls();
  // One call is recorded per step, also for the two leaves that were ignored.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[1], "IKyContext::enterModalDialog(0)");
  EXPECT_EQ(calls[0], "IKyContext::leaveModalDialog()");
  kytyp::ResetHost();
  EXPECT_EQ(kytyp::ModalDialogDepth(), 0);
}

TEST_F(HostUiServices, HelpIsRecordedWithItsTopicAndWindow) {
  HWND dialog = Dialog(false);
  EXPECT_EQ(gpKyContext->showHelp(u"KYR_HELP_GEARS_SPURGEAR", dialog), S_OK);
  EXPECT_EQ(gpKyContext->showHelp(u"KYR_HELP_GEARS_SPURGEAR", nullptr), S_OK);
  EXPECT_EQ(gpKyContext->showHelp(nullptr, nullptr), E_INVALIDARG);
  // Window handles differ from run to run, so the journal writes a pointer as ptr or null and the
  // texts can be compared exactly. The refused call without a topic is recorded like the others.
  EXPECT_EQ(UiCalls(), (std::vector<std::string>{"IKyContext::showHelp(\"KYR_HELP_GEARS_SPURGEAR\", ptr)",
                                                 "IKyContext::showHelp(\"KYR_HELP_GEARS_SPURGEAR\", null)",
                                                 "IKyContext::showHelp(null, null)"}));
  DestroyWindow(dialog);
}

// ---- Placements and columns ----

TEST_F(HostUiServices, APlacementComesBackWithItsSizeOnlyForASizableWindow) {
  for (const bool sizable : {false, true}) {
    SCOPED_TRACE(sizable ? "sizable" : "fixed");
    kytyp::ResetHost();
    HWND dialog = Dialog(sizable);
    // The outer size is measured, not calculated, because it follows from the dialog units and
    // from the frame, which differs between the two styles. The expectations below are built from
    // it.
    const RECT start = WindowRect(dialog);
    IKySettingsSection* section = Section();
    // The user moves it to (300, 200) and makes it 40 pixels wider and 30 higher.
    SetWindowPos(dialog, nullptr, 300, 200, start.right - start.left + 40, start.bottom - start.top + 30, SWP_NOZORDER);
    EXPECT_EQ(section->saveWindowPlacementHwnd(u"dlgSpurGear", dialog), S_OK);
    // The kept text is left,top,right,bottom, so the last two numbers are corners and not sizes.
    // With a starting width of 400, for example, the third number would be 300 + 400 + 40 = 740.
    // The fixed dialog stores its enlarged corners too; the difference shows up on restoring.
    const std::u16string kept = u"300,200," + std::u16string(kytyp::ArgInt(300 + start.right - start.left + 40)) +
                                u"," + kytyp::ArgInt(200 + start.bottom - start.top + 30);
    KyrStringW text;
    ASSERT_EQ(section->getString(u"dlgSpurGear", &text), S_OK);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), kept);
    DestroyWindow(dialog);

    // The next dialog opens where its template puts it and takes the kept place.
    HWND next = Dialog(sizable);
    EXPECT_EQ(section->restoreWindowPlacementHwnd(u"dlgSpurGear", next), S_OK);
    const RECT r = WindowRect(next);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 200);
    // A fixed dialog takes the corner alone and keeps the size of its template, although the kept
    // text describes a window 40 pixels wider and 30 higher. A sizable one takes both.
    EXPECT_EQ(r.right - r.left, start.right - start.left + (sizable ? 40 : 0));
    EXPECT_EQ(r.bottom - r.top, start.bottom - start.top + (sizable ? 30 : 0));
    DestroyWindow(next);
    section->release();
  }
}

TEST_F(HostUiServices, AKeptTextThatIsNoSoundPlacementLeavesTheWindowWhereItIs) {
  // A sound text is exactly four plain decimal integers, with right beyond left and bottom beyond
  // top, on the screen. The rows break one or more of these rules: too few or too many numbers, an
  // empty field, a leading blank, a trailing comma, a fraction, a hexadecimal form.
  // "-400,-300,-10,-10" is well formed but lies wholly left of and above the origin.
  const char16_t* const texts[] = {
      u"",
      u"1,2,3",
      u"1,2,3,4,5",
      u"a,b,c,d",
      u"10,10,5,5", // inverted
      u"10,10,10,5",
      u"5000,5000,5100,5100", // off the screen
      u"-400,-300,-10,-10",
      u"1,,2,3",
      u" 1,2,3,4",
      u"1,2,3,4,",
      u"9999999,0,1,1",
      u"-",
      u"1.5,2,3,4",
      u"0x10,2,3,4",
  };
  HWND dialog = Dialog(true);
  const RECT before = WindowRect(dialog);
  IKySettingsSection* section = Section();
  for (const char16_t* text : texts) {
    // Each char16_t is narrowed to a char, which loses nothing as long as the rows stay plain
    // ASCII.
    SCOPED_TRACE(std::string(text, text + std::char_traits<char16_t>::length(text)));
    section->setString(u"dlgX", text);
    EXPECT_EQ(section->restoreWindowPlacementHwnd(u"dlgX", dialog), S_FALSE);
    const RECT after = WindowRect(dialog);
    // All four edges are compared, so neither a move nor a change of size can slip through.
    EXPECT_TRUE(after.left == before.left && after.top == before.top && after.right == before.right &&
                after.bottom == before.bottom);
  }
  section->setInt(u"dlgX", 5); // an integer under the key is no placement either
  EXPECT_EQ(section->restoreWindowPlacementHwnd(u"dlgX", dialog), S_FALSE);
  // S_FALSE means that the call was proper but there was nothing usable under the key. A null key
  // or a null window is a wrong argument and gives E_INVALIDARG instead.
  EXPECT_EQ(section->restoreWindowPlacementHwnd(u"never saved", dialog), S_FALSE);
  EXPECT_EQ(section->restoreWindowPlacementHwnd(nullptr, dialog), E_INVALIDARG);
  EXPECT_EQ(section->saveWindowPlacementHwnd(u"dlgX", nullptr), E_INVALIDARG);
  DestroyWindow(dialog);
  // The key still holds the integer 5, which gave S_FALSE for a live window. With the window
  // destroyed the result is E_INVALIDARG, so a dead handle counts before the kept value does.
  EXPECT_EQ(section->restoreWindowPlacementHwnd(u"dlgX", dialog), E_INVALIDARG);
  section->release();
}

TEST_F(HostUiServices, ListColumnsComeBackOnlyForTheSameColumns) {
  HWND dialog = Dialog(false);
  HWND list = List(dialog, {30, 200, 50});
  IKySettingsSection* section = Section();
  EXPECT_EQ(section->saveListColumnsHwnd(u"dlgSpurGearList", list), S_OK);
  KyrStringW text;
  ASSERT_EQ(section->getString(u"dlgSpurGearList", &text), S_OK);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(text)), u"30,200,50");
  // The width is changed after saving, so the check below passes only if restoring really puts the
  // 200 back.
  SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 90);
  EXPECT_EQ(section->restoreListColumnsHwnd(u"dlgSpurGearList", list), S_OK);
  EXPECT_EQ(ColumnWidths(list), (std::vector<int>{30, 200, 50}));

  // A text is accepted when it has one number per column and each lies in the permitted range,
  // which includes 0 but not -1 or 40000. It is taken whole or not at all: one bad number in the
  // middle leaves the other columns alone too.
  struct Case {
    const char16_t* kept;
    HRESULT result;
  } cases[] = {
      {u"30,200", S_FALSE},       // kept for two columns: the list has three
      {u"30,200,50,60", S_FALSE}, // and for four
      {u"30,-1,50", S_FALSE},     {u"30,40000,50", S_FALSE}, {u"", S_FALSE},
      {u"a,b,c", S_FALSE},        {u"0,0,0", S_OK}, // hidden columns are the user's choice
      {u"44,55,66", S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kept, c.kept + std::char_traits<char16_t>::length(c.kept)));
    // Known widths are set before each row, because the accepted rows change them. Without this
    // the row after "0,0,0" would start from hidden columns.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, 30);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, 200);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 2, 50);
    section->setString(u"dlgSpurGearList", c.kept);
    EXPECT_EQ(section->restoreListColumnsHwnd(u"dlgSpurGearList", list), c.result);
    if (c.result == S_FALSE) {
      EXPECT_EQ(ColumnWidths(list), (std::vector<int>{30, 200, 50}));
    }
  }
  // This looks at what the last row left behind, so the accepted "44,55,66" must stay at the end
  // of the table.
  EXPECT_EQ(ColumnWidths(list), (std::vector<int>{44, 55, 66}));
  section->release();
  DestroyWindow(dialog);
}

TEST_F(HostUiServices, TheWindowObjectFormsRecordTheirOwnNames) {
  HWND dialog = Dialog(false);
  WindowObject window{dialog};
  WindowObject list{List(dialog, {10})};
  IKySettingsSection* section = Section();
  // Discards what the setup recorded, so that the expected list below begins with the first
  // placement call.
  UiCalls();
  EXPECT_EQ(section->saveWindowPlacement(u"dlgA", &window), S_OK);
  EXPECT_EQ(section->restoreWindowPlacement(u"dlgA", &window), S_OK);
  EXPECT_EQ(section->saveListColumns(u"dlgAList", &list), S_OK);
  EXPECT_EQ(section->restoreListColumns(u"dlgAList", &list), S_OK);
  // The form that takes a handle reads what the form that takes an object saved: both share one
  // key and one text format.
  EXPECT_EQ(section->restoreWindowPlacementHwnd(u"dlgA", dialog), S_OK);
  // The cast gives the null a pointer type, so the form for window objects is the one called. It
  // is refused as a wrong argument and still recorded.
  EXPECT_EQ(section->restoreWindowPlacement(u"dlgA", static_cast<WindowObject*>(nullptr)), E_INVALIDARG);
  // There is one entry per call. The object forms appear under their own names and do not add a
  // second entry with the Hwnd name, even though the outcome is the same.
  EXPECT_EQ(UiCalls(), (std::vector<std::string>{
                           "IKySettingsSection::saveWindowPlacement(\"Cogwise.dll\", \"dlgA\", ptr)",
                           "IKySettingsSection::restoreWindowPlacement(\"Cogwise.dll\", \"dlgA\", ptr)",
                           "IKySettingsSection::saveListColumns(\"Cogwise.dll\", \"dlgAList\", ptr)",
                           "IKySettingsSection::restoreListColumns(\"Cogwise.dll\", \"dlgAList\", ptr)",
                           "IKySettingsSection::restoreWindowPlacementHwnd(\"Cogwise.dll\", \"dlgA\", ptr)",
                           "IKySettingsSection::restoreWindowPlacement(\"Cogwise.dll\", \"dlgA\", null)",
                       }));
  section->release();
  DestroyWindow(dialog);
}

TEST_F(HostUiServices, APlacementOutlivesTheHostThroughTheSettingsImage) {
  HWND dialog = Dialog(false);
  // The place differs from the (100, 50) that Dialog() gives a new window, so finding 420 and 310
  // later proves that they came from the settings.
  SetWindowPos(dialog, nullptr, 420, 310, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  IKySettingsSection* section = Section();
  section->saveWindowPlacementHwnd(u"dlgSpurGear", dialog);
  section->release();
  DestroyWindow(dialog);
  // The image has to be taken before the host is reset, and the section is released first, so
  // nothing from the first session is in use when the second begins.
  const std::vector<kytyp::SectionImage> image = kytyp::ExportSettings();

  kytyp::ResetHost(); // a new session reads the settings back
  kytyp::ImportSettings(image);
  HWND next = Dialog(false);
  section = Section();
  EXPECT_EQ(section->restoreWindowPlacementHwnd(u"dlgSpurGear", next), S_OK);
  EXPECT_EQ(WindowRect(next).left, 420);
  EXPECT_EQ(WindowRect(next).top, 310);
  section->release();
  DestroyWindow(next);
}

// ---- The layout service ----

TEST_F(HostUiServices, AnAttachedDialogHearsOfEachLayoutUntilItIsGone) {
  HWND dialog = Dialog(true);
  ASSERT_NE(gKyDialogLayout, nullptr);
  // Attaching lays the dialog out at once, inside the call, which is why the count is already 1 on
  // the next line.
  EXPECT_EQ(gKyDialogLayout->attachDialogEx(dialog, 215, TRUE, TRUE, TRUE, nullptr, 0, TRUE, 1, 0), S_OK);
  EXPECT_EQ(gLayoutsHeard, 1);
  const RECT r = WindowRect(dialog);
  SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left + 10, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(gLayoutsHeard, 2); // sized: laid out again
  SetWindowPos(dialog, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(gLayoutsHeard, 2); // moved only
  EXPECT_EQ(gKyDialogLayout->attachDialog(dialog, 215, TRUE, u"Main", 1, TRUE, 0), S_OK);
  EXPECT_EQ(gLayoutsHeard, 3); // attached again: laid out again, not subclassed twice
  // r still holds the size from before the first change. The window is now 10 pixels wider than
  // that, so adding 20 is a real change of 10 more and brings exactly one further layout.
  SetWindowPos(dialog, nullptr, 0, 0, r.right - r.left + 20, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(gLayoutsHeard, 4);
  DestroyWindow(dialog);
  // The handle is dead by now, so attaching is refused. The call is still recorded, which makes it
  // the third of the three counted below.
  EXPECT_EQ(gKyDialogLayout->attachDialog(dialog, 215, TRUE, nullptr, 1, TRUE, 0), E_INVALIDARG);
  EXPECT_EQ(kywin::Live().windows, 0);
  const std::vector<std::string> calls = UiCalls();
  ASSERT_EQ(calls.size(), 3u);
  // TRUE arguments are written as 1, a null string as null and a given string in quotes.
  EXPECT_EQ(calls[0], "IKyDialogLayout::attachDialogEx(ptr, 215, 1, 1, 1, null, 0, 1, 1, 0)");
  EXPECT_EQ(calls[1], "IKyDialogLayout::attachDialog(ptr, 215, 1, \"Main\", 1, 1, 0)");
}

TEST_F(HostUiServices, TheLayoutServiceMeasuresAndKeepsPlacementsOfItsOwn) {
  HWND dialog = Dialog(false);
  // Seven dialog units at the layer's 6-pixel base width: 7 * 6 / 4.
  EXPECT_EQ(gKyDialogLayout->getDialogMetric(KYDL_METRIC_MARGIN, dialog), 10);
  // A number that is no known metric gives 0 and not an error code, so a caller cannot tell it
  // from a metric of zero.
  EXPECT_EQ(gKyDialogLayout->getDialogMetric(0x01000000, dialog), 0);
  SetWindowPos(dialog, nullptr, 222, 111, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Nothing has been saved under this name yet, which is S_FALSE and not an error.
  EXPECT_EQ(gKyDialogLayout->restorePlacement(dialog, u"SpcDlg"), S_FALSE);
  EXPECT_EQ(gKyDialogLayout->savePlacement(dialog, u"SpcDlg"), S_OK);
  SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(gKyDialogLayout->restorePlacement(dialog, u"SpcDlg"), S_OK);
  EXPECT_EQ(WindowRect(dialog).left, 222);
  EXPECT_EQ(gKyDialogLayout->savePlacement(dialog, nullptr), E_INVALIDARG);
  bool kept = false;
  // The layout service keeps its placements in a settings section named after itself. The size of
  // 1 also shows that the refused save with a null name, made just before, left no entry behind.
  for (const kytyp::SectionImage& section : kytyp::ExportSettings())
    kept = kept ||
           (section.name == u"KyDialogLayout" && section.values.size() == 1 && section.values[0].name == u"SpcDlg");
  EXPECT_TRUE(kept);
  DestroyWindow(dialog);
  // The global pointer follows the switch: it is null while the service is absent and set again
  // afterwards. Code that uses it has to test it at the time of use.
  kytyp::SetServiceAbsent(kytyp::Service::DialogLayout, true);
  EXPECT_EQ(gKyDialogLayout, nullptr);
  kytyp::SetServiceAbsent(kytyp::Service::DialogLayout, false);
  EXPECT_NE(gKyDialogLayout, nullptr);
}

// ---- System library versions ----

TEST_F(HostUiServices, TheCommonControlsVersionIsSixUntilTheHostSaysOtherwise) {
  // The tree lists' label tips need a version above 5.7.65535.65535.
  const ULONGLONG threshold = MAKEDLLVERULL(5, 7, 65535, 65535);
  EXPECT_EQ(KyCoreGetDllVersion(u"comctl32.dll"), 0x0006000000000000ull);
  // Library names are compared without regard to case, both when reading and, further down, when
  // setting.
  EXPECT_GT(KyCoreGetDllVersion(u"COMCTL32.DLL"), threshold);
  // A library without a version and a null name both give 0, which is below every real version.
  EXPECT_EQ(KyCoreGetDllVersion(u"shell32.dll"), 0u);
  EXPECT_EQ(KyCoreGetDllVersion(nullptr), 0u);
  kycore::SetDllVersion(u"comctl32.dll", MAKEDLLVERULL(5, 7, 65535, 65535));
  EXPECT_EQ(KyCoreGetDllVersion(u"comctl32.dll"), threshold);
  // 5.82 is above 5.7 because the parts are numbers: 82 is greater than 7. The other spelling of
  // the name replaces the version set before and adds no second entry.
  kycore::SetDllVersion(u"Comctl32.dll", MAKEDLLVERULL(5, 82, 0, 0));
  EXPECT_GT(KyCoreGetDllVersion(u"comctl32.dll"), threshold);
  kycore::SetDllVersion(u"comctl32.dll", 0);
  EXPECT_EQ(KyCoreGetDllVersion(u"comctl32.dll"), 0u);
  const std::vector<std::string> calls = UiCalls();
  // Only the seven reads are recorded; setting a version leaves no trace in the journal.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0], "KyCoreGetDllVersion(\"comctl32.dll\")");
  EXPECT_EQ(calls[1], "KyCoreGetDllVersion(\"COMCTL32.DLL\")");
  EXPECT_EQ(calls[3], "KyCoreGetDllVersion(null)");
  // Resetting the host also drops the versions a test has set, so the default of 6.0 returns.
  kytyp::ResetHost();
  EXPECT_EQ(KyCoreGetDllVersion(u"comctl32.dll"), MAKEDLLVERULL(6, 0, 0, 0));
}

} // namespace
