// The dimension value popup on a routing command with the wizard on page 2: its layout per
// routing and subroute mode, the mode drop-down, when and where it is shown, typed values
// previewed 100 ms after the last change, measured values, and what it leaves behind.
//
// Text metric of the headless layer: every character 6 pixels wide, so the short texts of the
// mode groups measure Point 30, Segment 42, Branch 36 | Center point 72, Terminal point 84,
// Terminal branch 90 | Symmetrical 66, One-sided 54 | Dynamical 54, and a space 6.

#include "RouteCommandsTestUtil.h"

#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/DimensionValuePopup.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "resource.h"

#include <CommonImageLists.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace dimensionpopup {

using namespace routecmdtest;

// Cuts each UTF-16 unit to its low byte, so it is meant for ASCII and Latin-1 text: a degree sign
// comes out as the byte 0xB0, which the label check of the angle test relies on. A null pointer
// gives an empty string.
std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += static_cast<char>(*p);
  return out;
}

DimensionKey Key(int first, int second, int third) {
  DimensionKey key;
  key.m_nFirst = first;
  key.m_nSecond = second;
  key.m_nThird = third;
  return key;
}

// Looks at the first entity only. A null or empty array counts as not visible, so a preview that
// has not been drawn yet needs no special case in the tests.
bool Visible(const kyrGeomEntArray* items) { return items && items->GetSize() > 0 && (*items)[0].isVisible(); }

// Fixture that owns one routing command and drives its popup through window messages and scripted
// user input. Tests with a case table call MakeCommand again for each case that needs a fresh
// route; everything reached through c, wizard and p is then replaced.
class PopupTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    // The host's main window and shared image lists (the routing page and the popup take
    // pictures from them) live with the process.
    kytyp::HostMainWindow();
    GetCommonImageList16x16();
    GetCommonImageListDisabled16x16();
    // Counted after the process-wide window and image lists exist and before the first command is
    // made, so that the lifetime test compares only what the command, wizard and popup create.
    live_ = kywin::Live();
    // These settings are global, so they are set for each test and not inherited from whatever ran
    // before.
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    MakeCommand();
  }
  // A new routing command with an empty route, the wizard on page 2 and the popup made.
  void MakeCommand() {
    // The global pointer is cleared before the old command is destroyed, so that nothing reached
    // during the destruction finds a dying command through it. It is set again only when the new
    // command has its graphics, settings and axes.
    gpActiveRoutingCommand = nullptr;
    c.reset();
    c = std::make_unique<kyrCmdPiping>();
    TestFields(c).m_pWizard = MakeRouteWizardDialog(*c);
    // The command owns the wizard, and the popup is reached through the wizard. Both raw pointers
    // are borrowed and go stale at the next c.reset().
    wizard = static_cast<RouteWizardDialog*>(TestFields(c).m_pWizard.get());
    p = &wizard->Popup();
    // A failed ASSERT leaves only this function. A test that calls MakeCommand in a loop would go
    // on with its next line, so the first failure reported is the one to read.
    ASSERT_EQ(c->InitGraphics(), S_OK);
    ASSERT_EQ(c->StartInputMonitor(), S_OK);
    PipelineSettings& settings = M().GetPipelineSettings();
    settings.m_dMinStraight = 40.0;
    settings.m_dMinBendRadius = 50.0;
    RoutingState& s = TestFields(c).m_state;
    s.m_ucsX = KyGeVector3d(1, 0, 0);
    s.m_ucsY = KyGeVector3d(0, 1, 0);
    s.m_ucsZ = KyGeVector3d(0, 0, 1);
    M().GetHeader().m_nState = 2;
    gpActiveRoutingCommand = c.get();
    ASSERT_TRUE(TestFields(c).m_pWizard->CreateWizard(nullptr, 2));
    ASSERT_TRUE(TestFields(c).m_pWizard->CreatePopup(nullptr));
    // Creating the windows may already have recorded host calls and messages. They are dropped
    // here so that a test counts only its own.
    kytyp::ClearHostCalls();
    kytyp::TakeHostMessages();
  }
  void TearDown() override {
    gpActiveRoutingCommand = nullptr;
    // Queued answers live outside the fixture. Both queues are drained here, or an answer that a
    // failed test never used would be given to the next one.
    while (kywin::TakeAnswer(kywin::AnswerKind::Pick))
      ;
    while (kywin::TakeAnswer(kywin::AnswerKind::Measure))
      ;
    c.reset();
    // Done after the command is gone, so that anything its destruction leaves in the UI queue is
    // taken as well.
    kywin::TakeLeftoverUi();
    CommandsHost::TearDown();
  }
  // Looked up through c at each call, so it stays right after MakeCommand has replaced the
  // command. A reference kept across that call would not.
  KyRouteManager& M() { return TestFields(c).m_routeManager; }
  // Runs one line of the UI script and pumps until it is handled. In the scripts 1122 is the popup
  // and 1267 its value edit; the toolbar buttons are tb:1656 for applying the value, tb:1659 for
  // changing the side and tb:57842 for measuring.
  static void Ui(const std::string& line) {
    const kywin::UiParse parse = kywin::ParseUi(line);
    ASSERT_TRUE(parse.action.has_value()) << line << ": " << parse.error;
    kywin::QueueUi(*parse.action);
    kywin::PumpUi();
  }
  HWND Bar() const { return p->GetToolbar(); }
  bool Shown(int command) const { return IsToolbarButtonVisible(Bar(), command); }
  bool Enabled(int command) const { return SendMessageW(Bar(), TB_ISBUTTONENABLED, command, 0) != 0; }
  // TB_GETBUTTONINFOW takes the command id here because TBIF_BYINDEX is not in the mask, so the
  // order of the buttons does not matter. With an unknown id the zeroed struct gives image 0.
  int Image(int command) const {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    SendMessageW(Bar(), TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
    return info.iImage;
  }
  std::string ButtonText(int command) const {
    WCHAR text[128] = {};
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = text;
    // One less than the buffer, which is zeroed, so the text stays terminated even when it fills
    // the space.
    info.cchText = 127;
    SendMessageW(Bar(), TB_GETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info));
    return Narrow(text);
  }
  std::string Caption() const {
    WCHAR text[128] = {};
    GetWindowTextW(p->GetWindow(), text, 127);
    return Narrow(text);
  }
  std::string EditText() const {
    WCHAR text[128] = {};
    GetDlgItemTextW(p->GetWindow(), IDC_DVP_VALUE, text, 127);
    return Narrow(text);
  }
  void SetEdit(const WCHAR* text) { SetDlgItemTextW(p->GetWindow(), IDC_DVP_VALUE, text); }
  // L, its corner dimensions shown: line 2 from (0,0,0) to (1000,0,0), line 4 up to (1000,1000,0).
  void L() {
    BuildL(M());
    ASSERT_TRUE(M().ShowAll(true));
    TestFields(c).m_state.m_nCurrentPoint = 3;
    TestFields(c).m_state.m_nCurrentSegment = 4;
  }
  // Mode 28 with line 2 (segment) picked as the routing command leaves it while it waits.
  void EditLine2() {
    TestFields(c).m_state.m_nMode = 28;
    ASSERT_TRUE(M().HighlightSegment(2, true));
    TestFields(c).m_state.m_nPreviousPickedSegment = 2;
  }
  // The last menu shown ("menu at X,Y: ITEM | ITEM ..."), from the UI log; and the refusals.
  std::string LastMenu() {
    // Taking the log empties it, so a second call gives an empty string unless another menu came
    // up in between. The refusals pile up in refused_ over the calls and are only seen once this
    // has been called.
    std::string menu;
    for (const std::u16string& line : kywin::TakeUiLog()) {
      const std::string narrow(line.begin(), line.end());
      if (narrow.rfind("menu at ", 0) == 0)
        menu = narrow;
      if (narrow.rfind("refused menu", 0) == 0)
        refused_.push_back(narrow);
    }
    return menu;
  }
  // Counts the separators and adds one: "A | B | C" has two and gives 3. An empty string means
  // that no menu was shown and gives 0.
  static int MenuItems(const std::string& menu) {
    if (menu.empty())
      return 0;
    int items = 1;
    for (size_t at = menu.find(" | "); at != std::string::npos; at = menu.find(" | ", at + 1))
      ++items;
    return items;
  }
  // The mode button's arrow pressed, with the next menu choice queued (0: none).
  void DropDown(int choice) {
    // Queued before the message is sent, because SendMessageW returns only when the menu has been
    // dealt with. With 0 nothing is queued and the menu ends without a choice.
    if (choice)
      kywin::QueueUi(kywin::UiAction{kywin::UiKind::Menu, {}, {}, choice, 0});
    NMTOOLBARW nm{};
    nm.hdr = {Bar(), IDC_DVP_BAR, TBN_DROPDOWN};
    nm.iItem = ID_DVP_NEXT_MODE;
    SendMessageW(p->GetWindow(), WM_NOTIFY, IDC_DVP_BAR, reinterpret_cast<LPARAM>(&nm));
  }

  std::unique_ptr<kyrCmdPiping> c;
  RouteWizardDialog* wizard = nullptr;
  DimensionValuePopup* p = nullptr;
  // The counts of live objects from before the first command; MakeCommand does not renew them.
  kywin::LiveCounts live_;
  std::vector<std::string> refused_;
};

// ---- The texts ----

TEST_F(PopupTest, TheTextTableHoldsTheStringsAndTheWidestShortTextOfEachGroup) {
  // Text indices are not menu item numbers. Text 12 is the one-sided radius and 14 the turned
  // branch, while menu item 12 is Dynamical, 13 the terminal branch and 14 the one-sided radius.
  // Texts 27 to 31 are the widest short texts of the groups, to which the others are padded.
  const struct {
    int index;
    const char* text;
  } kCases[] = {
      {0, "Mode"},
      {2, "Measure distance"},
      {3, "Measure angle"},
      {6, "Moving of point along selected direction"},
      {12, "One-sided changing of radius"},
      {13, "Dynamical double-dimension with changing active side"},
      {14, "Turn attached branch"},
      {18, "Dynamic dimension"},
      {27, "Dynamical"},
      {28, "Segment"},
      {29, "Terminal branch"},
      {30, "Symmetrical"},
      {31, "Dynamical"},
  };
  for (const auto& k : kCases)
    EXPECT_EQ(Narrow(p->GetText(k.index)), k.text) << k.index;
  EXPECT_EQ(Caption(), "Dimensions");
  EXPECT_EQ(ButtonText(ID_DVP_NEXT_MODE), "Segment") << "the first group's widest at the start";
}

// ---- Layout ----

TEST_F(PopupTest, TheLayoutFollowsTheRoutingAndSubrouteModes) {
  // LBL's arc (segment 4) takes subroute modes 1 and 2; L's line 2 modes 3 to 5; L's corner
  // dimension (2, 4, 1) the angle modes 6 to 11.
  const struct {
    int mode, subroute;
    const char* caption;
    // The side image is compared only where the side button is shown, and the mode image only
    // where a mode text is given, so the numbers in the other rows are not checked. The mode image
    // equals the menu item of the mode: 6 for subroute 3, 14 for subroute 2.
    int applyImage, sideImage, modeImage;
    bool sideShown, modeShown;
    // Padding is by spaces of 6 pixels up to the widest text. "Point" is 30 wide and takes two to
    // reach the 42 of "Segment"; "Center point" is 72 and takes three to reach the 90 of "Terminal
    // branch".
    const char* modeText; // padded to the group's widest text
  } kCases[] = {
      {8, 0, "Dynamic dimension", 1, 2, 3, false, false, nullptr},
      {13, 0, "Dynamic dimension", 1, 12, 3, true, false, nullptr},
      {22, 0, "Dynamic dimension", 1, 12, 3, true, false, nullptr},
      {28, 1, "Radial dimension", 1, 3, 11, true, true, "Symmetrical"},
      {28, 2, "Radial dimension", 1, 3, 14, true, true, "One-sided  "},
      {28, 3, "Linear dimension", 1, 2, 6, true, true, "Point  "},
      {28, 4, "Linear dimension", 1, 2, 7, true, true, "Segment"},
      {28, 5, "Linear dimension", 1, 2, 8, true, true, "Branch "},
      {28, 6, "Angular dimension", 4, 5, 9, true, true, "Center point   "},
      {28, 7, "Angular dimension", 4, 5, 9, true, true, "Center point   "},
      {28, 8, "Angular dimension", 4, 5, 10, true, true, "Terminal point "},
      {28, 9, "Angular dimension", 4, 5, 10, true, true, "Terminal point "},
      {28, 10, "Angular dimension", 4, 5, 13, true, true, "Terminal branch"},
      {28, 11, "Angular dimension", 4, 5, 13, true, true, "Terminal branch"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.mode) + "/" + std::to_string(k.subroute));
    MakeCommand();
    if (k.subroute == 1 || k.subroute == 2) {
      BuildLBL(M());
      ASSERT_TRUE(M().ShowAll(true));
      ASSERT_TRUE(M().SetSubrouteMode(k.subroute, 4));
    } else if (k.subroute >= 3 && k.subroute <= 5) {
      BuildL(M());
      ASSERT_TRUE(M().ShowAll(true));
      ASSERT_TRUE(M().SetSubrouteMode(k.subroute, 2));
    } else if (k.subroute >= 6) {
      BuildL(M());
      ASSERT_TRUE(M().ShowDimensions(true, false));
      ASSERT_TRUE(M().SetDimensionEditMode(k.subroute, Key(2, 4, 1)));
    }
    // Makes sure the route took the mode asked for; otherwise a wrong caption or image could come
    // from the setup and not from the layout.
    if (k.subroute) {
      ASSERT_EQ(M().GetSubrouteMode(), k.subroute);
    }
    // Each case starts from the popup as mode 8 leaves it, but for mode 8 itself.
    TestFields(c).m_state.m_nMode = k.mode == 8 ? 28 : 8;
    p->UpdateLayout();
    TestFields(c).m_state.m_nMode = k.mode;
    p->UpdateLayout();
    EXPECT_EQ(Caption(), k.caption);
    EXPECT_EQ(Image(ID_DVP_APPLY), k.applyImage);
    EXPECT_EQ(Shown(ID_DVP_SIDE), k.sideShown);
    EXPECT_EQ(Shown(ID_DVP_NEXT_MODE), k.modeShown);
    if (k.sideShown) {
      EXPECT_EQ(Image(ID_DVP_SIDE), k.sideImage);
    }
    if (k.modeText) {
      EXPECT_EQ(Image(ID_DVP_NEXT_MODE), k.modeImage);
      EXPECT_EQ(ButtonText(ID_DVP_NEXT_MODE), k.modeText);
    }
    if (k.subroute == 1) {
      EXPECT_FALSE(Enabled(ID_DVP_SIDE)) << "a symmetrical radius has no side";
    }
    if (k.subroute == 2) {
      EXPECT_TRUE(Enabled(ID_DVP_SIDE));
    }
  }
}

// The frame width follows from the bar, and the bar from the padded text of its mode button, so
// going from the linear to the angular group must measure everything again.
TEST_F(PopupTest, ThePopupIsAsWideAsItsBarAndEditAndAPaddedGroupChangeRedoesIt) {
  L();
  EditLine2();
  ASSERT_TRUE(M().SetSubrouteMode(3, 2));
  p->UpdateLayout();
  // "Segment" is the widest of the linear group: 7 characters of 6 pixels.
  EXPECT_EQ(p->GetPaddedWidth(), 42);
  RECT bar{}, edit{}, frame{};
  GetWindowRect(Bar(), &bar);
  GetWindowRect(GetDlgItem(p->GetWindow(), IDC_DVP_VALUE), &edit);
  GetWindowRect(p->GetWindow(), &frame);
  EXPECT_EQ(frame.right - frame.left, (bar.right - bar.left) + (edit.right - edit.left) + 20);
  SIZE max{};
  SendMessageW(Bar(), TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&max));
  EXPECT_EQ(bar.right - bar.left, max.cx + 4);
  ASSERT_TRUE(M().ShowDimensions(true, false));
  ASSERT_TRUE(M().SetDimensionEditMode(10, Key(2, 4, 1)));
  p->UpdateLayout();
  // Mode 10 belongs to the angular group, whose widest text, "Terminal branch", has 15 characters:
  // 15 times 6 is 90.
  EXPECT_EQ(p->GetPaddedWidth(), 90);
  // The return value tells whether the popup is up, so a hide gives false.
  ASSERT_FALSE(p->ShowForDimension(false));
  EXPECT_EQ(p->GetPaddedWidth(), 0) << "a hide forgets the padding";
}

// ---- The mode drop-down ----

TEST_F(PopupTest, TheDropDownOffersTheModesOfTheDimensionAndSwitchesToTheChosenOne) {
  // Each angle item stands for two subroute modes: item 9 for 6 and 7, item 10 for 8 and 9, item
  // 13 for 10 and 11. The switch keeps the place within the pair, so item 10 leads from 6 to 8 but
  // from 7 to 9.
  const struct {
    const char* name;
    int mode;
    int start; // the subroute mode before
    int items; // how many the menu offers
    int choice;
    int after; // the subroute mode after
  } kCases[] = {
      {"linear", 28, 5, 3, 6, 3},
      {"linear, segment", 28, 3, 3, 7, 4},
      {"angle, terminal point from 6", 28, 6, 3, 10, 8},
      {"angle, terminal point from 7", 28, 7, 3, 10, 9},
      {"angle, centre point from 8", 28, 8, 3, 9, 6},
      {"angle, terminal branch from 6", 28, 6, 3, 13, 10},
      {"radius", 28, 1, 2, 14, 2},
      {"nothing chosen", 28, 5, 3, 0, 5},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    MakeCommand();
    // Each case then sets just one of the two: the segment for a radius or a length, the key for
    // an angle. The popup must see a single edited dimension.
    TestFields(c).m_state.m_nPreviousPickedSegment = -1;
    TestFields(c).m_state.m_previousDimension = DimensionKey();
    if (k.start <= 2) {
      BuildLBL(M());
      ASSERT_TRUE(M().ShowAll(true));
      ASSERT_TRUE(M().SetSubrouteMode(k.start, 4));
      TestFields(c).m_state.m_nPreviousPickedSegment = 4;
    } else if (k.start <= 5) {
      BuildL(M());
      ASSERT_TRUE(M().ShowAll(true));
      ASSERT_TRUE(M().SetSubrouteMode(k.start, 2));
      TestFields(c).m_state.m_nPreviousPickedSegment = 2;
    } else {
      BuildL(M());
      ASSERT_TRUE(M().ShowDimensions(true, false));
      ASSERT_TRUE(M().SetDimensionEditMode(k.start, Key(2, 4, 1)));
      TestFields(c).m_state.m_previousDimension = Key(2, 4, 1);
    }
    TestFields(c).m_state.m_nMode = k.mode;
    // Empties the log of what the setup wrote, so that the menu read below can only be the one
    // this case opens.
    kywin::TakeUiLog();
    DropDown(k.choice);
    EXPECT_EQ(MenuItems(LastMenu()), k.items);
    EXPECT_EQ(M().GetSubrouteMode(), k.after);
    // A choice that no menu took would otherwise be waiting for the next case.
    kywin::TakeLeftoverUi();
  }
}

TEST_F(PopupTest, AHalfCircleOffersOnlyTheOneSidedRadiusAndModeThirteenOnlyDynamical) {
  // A hairpin: (0,0) to (900,0), a half circle to (900,200) about (900,100), back to (0,200).
  AddPointAt(M(), KyGePoint3d(0, 0, 0));
  AddPointAt(M(), KyGePoint3d(900, 0, 0));
  AddLine(M(), 0, 1);
  AddPointAt(M(), KyGePoint3d(900, 200, 0));
  AddArc(M(), 1,
         KyGeCircArc3d(KyGePoint3d(900, 100, 0), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0,
                       1.5 * std::numbers::pi, 2.5 * std::numbers::pi),
         3);
  ASSERT_TRUE(M().ShowAll(true));
  ASSERT_TRUE(M().SetSubrouteMode(2, 4));
  TestFields(c).m_state.m_nMode = 28;
  TestFields(c).m_state.m_nPreviousPickedSegment = 4;
  kywin::TakeUiLog();
  // Item 11 is the symmetrical radius. It is queued although the menu must not offer it, so the UI
  // layer logs a refusal and the mode stays at 2.
  DropDown(11);
  EXPECT_EQ(MenuItems(LastMenu()), 1);
  ASSERT_EQ(refused_.size(), 1u);
  EXPECT_EQ(refused_[0], "refused menu 11: no such item") << "no symmetrical radius on a half circle";
  EXPECT_EQ(M().GetSubrouteMode(), 2);
  DropDown(14);
  EXPECT_EQ(M().GetSubrouteMode(), 2);
  EXPECT_EQ(refused_.size(), 1u);

  TestFields(c).m_state.m_nMode = 13;
  DropDown(12);
  EXPECT_EQ(MenuItems(LastMenu()), 1);
  // The log read just above reaches back over both choices, 14 and 12, so an unchanged count means
  // that neither was refused.
  EXPECT_EQ(refused_.size(), 1u);
  EXPECT_EQ(M().GetSubrouteMode(), 2) << "Dynamical switches nothing";
  TestFields(c).m_state.m_nMode = 10;
  DropDown(0);
  EXPECT_EQ(LastMenu(), "") << "no menu outside the dimension modes";
}

TEST_F(PopupTest, MenuItemsAreMeasuredFromTheirLongTexts) {
  // The fields are control type, control id, item id, width, height and item data. The item number
  // is given both as id and as data, and the two zeros in between are what the popup fills in.
  MEASUREITEMSTRUCT item{ODT_MENU, 0, 7, 0, 0, 7};
  SendMessageW(p->GetWindow(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.itemHeight, 20u);
  // "Parallel moving of next segment along selected direction": 56 characters.
  EXPECT_EQ(item.itemWidth, 56u * 6u + 20u);
}

TEST_F(PopupTest, NextEditModeCyclesTheSubrouteAndTheButtonFollows) {
  L();
  EditLine2();
  ASSERT_TRUE(p->ShowForDimension(true));
  ASSERT_EQ(M().GetSubrouteMode(), 5);
  // The same command that a click on the button itself sends, as opposed to its arrow, which opens
  // the menu.
  SendMessageW(p->GetWindow(), WM_COMMAND, MAKEWPARAM(ID_DVP_NEXT_MODE, 0), 0);
  const int next = M().GetSubrouteMode();
  EXPECT_NE(next, 5);
  EXPECT_EQ(Image(ID_DVP_NEXT_MODE), next + 3) << "items 6..8 stand for subroute modes 3..5";
}

// The tooltip of the mode button depends on the routing mode first: mode 13 has one fixed text and
// mode 10 the general one. In mode 28 it is the long text of the subroute in use, and the measure
// button tells angle from distance by the same subroute.
TEST_F(PopupTest, TooltipsNameTheCurrentModeAndTheMeasureKind) {
  const struct {
    int mode;
    int subroute; // 0: none set
    int command;
    const char* text;
  } kCases[] = {
      {13, 0, ID_DVP_NEXT_MODE, "Dynamical double-dimension with changing active side"},
      {28, 3, ID_DVP_NEXT_MODE, "Moving of point along selected direction"},
      {28, 5, ID_DVP_NEXT_MODE, "Parallel moving of attached branch along selected direction"},
      {28, 10, ID_DVP_NEXT_MODE, "Turn attached branch"},
      {28, 8, ID_DVP_MEASURE, "Measure angle"},
      {28, 4, ID_DVP_MEASURE, "Measure distance"},
      {8, 0, ID_DVP_APPLY, "Set new dimension value"},
      {10, 0, ID_DVP_NEXT_MODE, "Next edition mode"},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.text);
    MakeCommand();
    BuildL(M());
    ASSERT_TRUE(M().ShowAll(true));
    ASSERT_TRUE(M().ShowDimensions(true, false));
    if (k.subroute >= 6) {
      ASSERT_TRUE(M().SetDimensionEditMode(k.subroute, Key(2, 4, 1)));
    } else if (k.subroute) {
      ASSERT_TRUE(M().SetSubrouteMode(k.subroute, 2));
    }
    TestFields(c).m_state.m_nMode = k.mode;
    NMTTDISPINFOW request{};
    // For a toolbar's tooltip the id in the header is the command of the button, which is all the
    // popup needs to choose the text.
    request.hdr = {nullptr, static_cast<UINT_PTR>(k.command), TTN_GETDISPINFOW};
    SendMessageW(p->GetWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&request));
    EXPECT_EQ(Narrow(request.lpszText), k.text);
  }
}

// ---- Showing ----

TEST_F(PopupTest, ALineDimensionShowsWhenAnEndMovesAndItsDriveFlagFollowsTheMovingEnd) {
  // Bit 0x20 clear means that the line's end moves, set means that its start does. With both ends
  // free the bit is kept and the side button can flip it. With one end locked the bit is forced to
  // the free end, so a locked start turns 0x20 into 0, and the side button is disabled. With both
  // locked there is nothing to move and the popup does not come up.
  const struct {
    const char* name;
    bool lockStart, lockEnd;
    DWORD flagBefore;
    bool shown, side;
    DWORD flagAfter;
  } kCases[] = {
      {"both move", false, false, 0, true, true, 0},
      {"both move, from the end", false, false, 0x20, true, true, 0x20},
      {"start locked, from the end", true, false, 0x20, true, false, 0},
      {"start locked", true, false, 0, true, false, 0},
      {"end locked", false, true, 0, true, false, 0x20},
      {"end locked, from the end", false, true, 0x20, true, false, 0x20},
      {"neither", true, true, 0, false, false, 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    MakeCommand();
    L();
    ASSERT_TRUE(M().SetPointLocked(0, k.lockStart));
    ASSERT_TRUE(M().SetPointLocked(1, k.lockEnd));
    KyRouteSegment line;
    ASSERT_TRUE(M().GetSegment(2, line));
    // Only the direction bit is replaced; the other flags of the segment are stored back as they
    // were read.
    line.m_dwFlags = (line.m_dwFlags & ~0x20u) | k.flagBefore;
    ASSERT_TRUE(M().SetSegment(2, line));
    TestFields(c).m_state.m_nMode = 28;
    TestFields(c).m_state.m_nPickedSegment = 2;
    EXPECT_EQ(p->ShowForDimension(true), k.shown);
    EXPECT_EQ(p->IsVisible(), k.shown);
    if (k.shown) {
      EXPECT_EQ(Enabled(ID_DVP_SIDE), k.side);
      EXPECT_TRUE(Enabled(ID_DVP_NEXT_MODE));
    }
    ASSERT_TRUE(M().GetSegment(2, line));
    EXPECT_EQ(line.m_dwFlags & 0x20u, k.flagAfter);
    p->ShowForDimension(false);
  }
}

TEST_F(PopupTest, AnAngularDimensionNeedsAnUnlockedSegmentAndItsFlagsEnableTheButtons) {
  L();
  ASSERT_TRUE(M().ShowDimensions(true, false));
  TestFields(c).m_state.m_nMode = 28;
  TestFields(c).m_state.m_dimension = Key(2, 4, 1);
  RouteDimension dimension;
  ASSERT_TRUE(M().GetDimension(Key(2, 4, 1), dimension));
  // The low byte holds the ways in which the angle can still be changed. The popup needs at least
  // one of them.
  ASSERT_NE(dimension.m_nFlags & 0xFF, 0);
  EXPECT_TRUE(p->ShowForDimension(true));
  EXPECT_TRUE(kytyp::TakeHostMessages().empty());

  // Both attached segments locked: the low byte is 0; the user is told and the popup stays down.
  ASSERT_TRUE(M().SetSegmentLocked(2, true));
  ASSERT_TRUE(M().SetSegmentLocked(4, true));
  // GetDimension filled a copy, so it must be read again to see what the locks did to the stored
  // flags.
  ASSERT_TRUE(M().GetDimension(Key(2, 4, 1), dimension));
  ASSERT_EQ(dimension.m_nFlags & 0xFF, 0);
  EXPECT_FALSE(p->ShowForDimension(true));
  EXPECT_FALSE(p->IsVisible());
  const std::vector<kytyp::HostMessage> messages = kytyp::TakeHostMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].kind, "notice");
  EXPECT_EQ(messages[0].text, u"Before edit this angular dimension you should unlock one or both attached segments.");

  TestFields(c).m_state.m_dimension = Key(7, 8, 9);
  EXPECT_FALSE(p->ShowForDimension(true)) << "a key without a dimension";
}

// Picking a dimension in mode 28 selects its subroute (the highlight does); the mode button then
// shows the short text of that subroute's item, also on the first pick after a dimension of
// another kind, whose subroute was the one in use when the popup came up.
TEST_F(PopupTest, APickedDimensionsModeButtonNamesTheSubrouteInUse) {
  const struct {
    const char* what;
    bool angle; // the picked dimension: the angle at point 1, else line 4's length
    int before; // the subroute mode left by the dimension edited before
  } kCases[] = {
      {"an angle after a line's length", true, 5},
      {"a line's length after an angle", false, 6},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.what);
    MakeCommand();
    L();
    // Both kinds of label are made before the pick, so that either case finds graphics whose id it
    // can pick.
    ASSERT_TRUE(M().CreateSegmentDimensionGraphics(M().FindSegment(4)));
    ASSERT_TRUE(M().CreatePointDimensions(1));
    const auto* keys = M().GetDimensionKeysOf(1);
    ASSERT_TRUE(keys && keys->GetSize() > 0);
    const DimensionKey angle = (*keys)[0];
    if (k.before >= 6)
      ASSERT_TRUE(M().SetDimensionEditMode(k.before, angle));
    else
      ASSERT_TRUE(M().SetSubrouteMode(k.before, 2));
    ASSERT_EQ(M().GetSubrouteMode(), k.before);
    const kyrWorkID picked = k.angle ? M().FindDimension(angle)->m_idGraphics : M().FindSegment(4)->m_idDimGraphics;
    TestFields(c).m_state.m_nMode = 28;
    TestFields(c).m_state.m_nPreviousMode = 6;
    // The pick is answered with the id of the label's graphics written as text, together with a
    // point. RunLoopStep then takes the queued answer as if the user had clicked the label.
    const std::u16string object(static_cast<const WCHAR*>(KYRVariant(picked).ToString()));
    const std::optional<kytyp::PickAnswer> answer =
        kytyp::ParsePickAnswer(kytyp::PickAnswer::Object, u"o=" + object + u" p=900,100,0");
    ASSERT_TRUE(answer.has_value());
    kytyp::PushPick(*answer);
    c->RunLoopStep();
    ASSERT_TRUE(p->IsVisible());
    const int inUse = M().GetSubrouteMode();
    // The short text of each subroute's item, padded to its group's widest text.
    const std::map<int, std::string> kShortText = {
        {3, "Point  "},         {4, "Segment"},          {5, "Branch "},
        {6, "Center point   "}, {7, "Center point   "},  {8, "Terminal point "},
        {9, "Terminal point "}, {10, "Terminal branch"}, {11, "Terminal branch"},
    };
    ASSERT_EQ(kShortText.count(inUse), 1u) << inUse;
    // The picked kind decides the range: an angle must end in modes 6 to 11, a length in 3 to 5.
    EXPECT_EQ(k.angle, inUse >= 6) << inUse;
    EXPECT_EQ(ButtonText(ID_DVP_NEXT_MODE), kShortText.at(inUse));
    EXPECT_EQ(Caption(), k.angle ? "Angular dimension" : "Linear dimension");
  }
}

TEST_F(PopupTest, TheFlagsOfAnAngularDimensionEnableSideAndMode) {
  const struct {
    // The bits above the low byte tell which way is in use, the low byte which ways are possible,
    // each being the same bit 8 places lower. The ways go in pairs: 0x1 with 0x2, 0x4 with 0x8,
    // 0x10 with 0x20. Side needs the partner: 0x400 is way 0x4, and its partner 0x8 enables it.
    // Mode needs a way from another pair, as 0x1 is for 0x400. With 0x100 and only 0x1 there is no
    // other way, and both stay disabled.
    int flags;
    bool side, mode;
  } kCases[] = {
      {0x2000 | 0x10, true, false}, {0x100 | 0x2, true, false}, {0x200 | 0x1, true, false},
      {0x400 | 0x8, true, false},   {0x800 | 0x4, true, false}, {0x1000 | 0x20, true, false},
      {0x1000 | 0x1, false, true},  {0x100 | 0x4, false, true}, {0x400 | 0x1, false, true},
      {0x100 | 0x1, false, false},
  };
  L();
  ASSERT_TRUE(M().ShowDimensions(true, false));
  ASSERT_TRUE(M().SetDimensionEditMode(6, Key(2, 4, 1)));
  TestFields(c).m_state.m_nMode = 28;
  TestFields(c).m_state.m_dimension = Key(2, 4, 1);
  for (const auto& k : kCases) {
    // The stored record's flags as the route manager would have left them.
    const_cast<RouteDimension*>(M().FindDimension(Key(2, 4, 1)))->m_nFlags = k.flags;
    ASSERT_TRUE(p->ShowForDimension(true)) << std::hex << k.flags;
    EXPECT_EQ(Enabled(ID_DVP_SIDE), k.side) << std::hex << k.flags;
    EXPECT_EQ(Enabled(ID_DVP_NEXT_MODE), k.mode) << std::hex << k.flags;
  }
}

// The popup stands 5 pixels right of and below the cursor. Where it would leave the work area it
// goes to the other side, for each direction on its own: at x = 1270 its right edge is at 1265,
// and at y = 980 its bottom edge is at 975.
TEST_F(PopupTest, ThePopupOpensBesideTheCursorInsideTheWorkArea) {
  L();
  EditLine2();
  RECT frame{};
  GetWindowRect(p->GetWindow(), &frame);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  const struct {
    POINT cursor;
    POINT at;
  } kCases[] = {
      {{100, 100}, {105, 105}},
      {{1270, 100}, {1270 - 5 - width, 105}},
      {{100, 980}, {105, 980 - 5 - height}},
      {{1270, 980}, {1270 - 5 - width, 980 - 5 - height}},
  };
  for (const auto& k : kCases) {
    kywin::Screen screen = kywin::GetScreen();
    screen.cursor = k.cursor;
    kywin::SetScreen(screen);
    // The popup is not hidden between the cases, so this also checks that a repeated show moves it
    // to the new cursor position.
    ASSERT_TRUE(p->ShowForDimension(true));
    GetWindowRect(p->GetWindow(), &frame);
    EXPECT_EQ(frame.left, k.at.x) << k.cursor.x << "," << k.cursor.y;
    EXPECT_EQ(frame.top, k.at.y) << k.cursor.x << "," << k.cursor.y;
    EXPECT_EQ(frame.right - frame.left, width) << "the size is kept";
    EXPECT_EQ(GetFocus(), GetDlgItem(p->GetWindow(), IDC_DVP_VALUE));
  }
}

TEST_F(PopupTest, ModeEightDisablesTheButtonsAndModeTwentyEightDropsTheTypedMark) {
  L();
  TestFields(c).m_state.m_nMode = 8;
  SendMessageW(p->GetWindow(), WM_ROUTE_TYPED_KEY, '5', 0);
  // The mark of a typed value is the pressed state of the Measure button. The key sets it here
  // although the popup has not been shown yet.
  ASSERT_TRUE(p->IsMeasureDown());
  ASSERT_TRUE(p->ShowForDimension(true));
  EXPECT_FALSE(Enabled(ID_DVP_SIDE));
  EXPECT_FALSE(Enabled(ID_DVP_NEXT_MODE));
  EXPECT_TRUE(p->IsMeasureDown()) << "kept outside mode 28";
  EditLine2();
  ASSERT_TRUE(p->ShowForDimension(true));
  EXPECT_FALSE(p->IsMeasureDown());
}

// ---- Typed values ----

TEST_F(PopupTest, TypingPreviewsTheLastValueOnce100MsAfterTheLastKey) {
  L();
  EditLine2();
  ASSERT_TRUE(p->ShowForDimension(true));
  const kyrGeomEntArray* points = c->PreviewArray(RPI_MANAGER_POINTS, false);
  ASSERT_NE(points, nullptr);
  // Starts from an empty edit, so that the keys build 1, then 12, then 125.
  SetEdit(u"");
  Ui("type 1122/1267 1");
  Ui("wait 50");
  EXPECT_FALSE(Visible(points));
  Ui("type 1122/1267 2");
  Ui("wait 50");
  EXPECT_FALSE(Visible(points)) << "12 is never previewed";
  Ui("type 1122/1267 5");
  // Every key starts the 100 ms anew. The keys come at 0, 50 and 100 ms, so at 199 ms nothing may
  // be shown yet, and the last millisecond brings the one preview, of 125.
  Ui("wait 99");
  EXPECT_FALSE(Visible(points)) << "not before 100 ms after the 5";
  EXPECT_EQ(EditText(), "125");
  Ui("wait 1");
  ASSERT_TRUE(Visible(points));
  // Line 2 shortened to 125: point 1 at (125,0,0), point 3 at (125,1000,0).
  bool moved = false;
  // Searches the whole array, so the test does not depend on the order in which the preview lists
  // the points.
  for (int i = 0; i < points->GetSize(); ++i) {
    KyGePoint3d at;
    moved = moved || ((*points)[i].getPoint(at) && at.isEqualTo(KyGePoint3d(125, 0, 0)));
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(M().GetUndoStepCount(), 0) << "a preview only";
}

TEST_F(PopupTest, TextsThatAreNoNumberPreviewAndApplyNothing) {
  L();
  EditLine2();
  ASSERT_TRUE(p->ShowForDimension(true));
  const kyrGeomEntArray* points = c->PreviewArray(RPI_MANAGER_POINTS, false);
  // A lone minus, letters, a number beyond the range of a double, and an empty text. None may be
  // read as 0, because a line of length 0 would then be previewed or applied.
  for (const char* text : {"-", "abc", "1e999", ""}) {
    SCOPED_TRACE(text);
    // The empty text has to be written as a pair of quotes to stand as a value in the script line.
    Ui(std::string("set 1122/1267 ") + (*text ? text : "\"\""));
    Ui("wait 100");
    EXPECT_FALSE(Visible(points)) << "no preview of 0";
    Ui("click 1122/tb:1656");
    EXPECT_EQ(M().GetUndoStepCount(), 0) << "nothing applied";
    KyRoutePoint corner;
    ASSERT_TRUE(M().GetPoint(1, corner));
    KyGePoint3d at;
    ASSERT_TRUE(corner.m_geometry.getPoint(at));
    EXPECT_TRUE(at.isEqualTo(KyGePoint3d(1000, 0, 0)));
  }
}

TEST_F(PopupTest, SetNewDimensionValueAppliesOnceAndDropsTheTypedMark) {
  L();
  EditLine2();
  ASSERT_TRUE(p->ShowForDimension(true));
  // The key sets the typed mark, so that its absence at the end shows that applying the value
  // cleared it.
  SendMessageW(p->GetWindow(), WM_ROUTE_TYPED_KEY, '9', 0);
  Ui("set 1122/1267 1200");
  Ui("click 1122/tb:1656");
  EXPECT_EQ(M().GetUndoStepCount(), 1);
  KyRoutePoint corner;
  ASSERT_TRUE(M().GetPoint(1, corner));
  KyGePoint3d at;
  ASSERT_TRUE(corner.m_geometry.getPoint(at));
  EXPECT_TRUE(at.isEqualTo(KyGePoint3d(1200, 0, 0)));
  EXPECT_FALSE(p->IsMeasureDown());
}

// The angle of L at point 1 picked while line 2's subroute is still the selection (mode 28,
// line 2 highlighted: its chain runs from point 0 over the corner up line 4), then a value set in
// the popup. In the dimension's mode 6 the corner slides along line 4 while line 2 turns about
// point 0, so line 2 from (0,0,0) at θ to line 4 meets x = 1000 at y = 1000 tan(θ − 90°): −76 is
// read modulo a half turn as 104°, (1000, 1000 tan 14°, 0) = (1000, 249.328, 0); 60 gives
// (1000, −1000 tan 30°, 0) = (1000, −577.350, 0). Both lines still end at the corner. Values the
// slide cannot make are refused whole with the popup's message: at 134° line 4 would be left
// 1000 − 1000 tan 44° = 34.3 long, under the minimum of 40; at 150° line 2's new line meets
// line 4's beyond point 3.
TEST_F(PopupTest, AnAngleSetOverALinesSelectionSlidesTheCornerOrIsRefusedWhole) {
  const struct {
    const WCHAR* text;
    double angle; // degrees; 0: refused
    double cornerY;
  } kCases[] = {{u"-76", 104.0, 249.328003}, {u"60", 60.0, -577.350269}, {u"134", 0.0, 0.0}, {u"150", 0.0, 0.0}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(Narrow(k.text));
    MakeCommand();
    L();
    ASSERT_TRUE(M().ShowDimensions(true, false));
    RoutingState& s = TestFields(c).m_state;
    s.m_nMode = 28;
    const DimensionKey key = Key(2, 4, 1);
    const RouteDimension* dimension = M().FindDimension(key);
    ASSERT_NE(dimension, nullptr);
    // The mask keeps the bits that tell which way is in use and leaves out the low byte of
    // possible ways. The corner positions in the table hold for this way only.
    ASSERT_EQ(dimension->m_nFlags & 0x3F00, 0x100) << "the corner slides along line 4";
    s.m_nPickedSegment = s.m_nPreviousPickedSegment = -1;
    s.m_dimension = s.m_previousDimension = key;
    // The highlight comes after the dimension has been set, so the line's subroute is still the
    // selection when the popup is shown for the angle. That mix is what this test is about.
    ASSERT_TRUE(M().HighlightSegment(2, true));
    ASSERT_TRUE(p->ShowForDimension(true));
    kytyp::ClearHostCalls();
    SetEdit(k.text);
    SendMessageW(p->GetWindow(), WM_COMMAND, MAKEWPARAM(ID_DVP_APPLY, 0), 0);
    // Must hold for a refused value too: the step opened for the try has to be closed without
    // leaving anything to undo.
    EXPECT_FALSE(M().IsStepOpen());
    const bool applied = k.angle > 0.0;
    EXPECT_EQ(M().GetUndoStepCount(), applied ? 1 : 0);
    // After a refusal the corner is expected where it was, at (1000,0,0), so the checks below also
    // prove that no part of the change stayed behind.
    const KyGePoint3d p0(0, 0, 0), p1(1000, applied ? k.cornerY : 0.0, 0), p3(1000, 1000, 0);
    KyRoutePoint point;
    KyRouteSegment line2, line4;
    KyGePoint3d at[3], a, b, e, f;
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(M().GetPoint(i == 0 ? 0 : i == 1 ? 1 : 3, point) && point.m_geometry.getPoint(at[i]));
    // The lines keep their own end coordinates apart from the points, so both are compared. A
    // corner moved without its lines would pass a check of the points alone.
    ASSERT_TRUE(M().GetSegment(2, line2) && line2.m_geometry.getLine(a, b));
    ASSERT_TRUE(M().GetSegment(4, line4) && line4.m_geometry.getLine(e, f));
    const KyGeTol tol(1e-5, 1e-5);
    EXPECT_TRUE(at[0].isEqualTo(p0, tol) && a.isEqualTo(p0, tol));
    EXPECT_TRUE(at[1].isEqualTo(p1, tol)) << at[1].x << " " << at[1].y << " " << at[1].z;
    EXPECT_TRUE(b.isEqualTo(p1, tol)) << "line 2 ends at the corner: " << b.x << " " << b.y;
    EXPECT_TRUE(e.isEqualTo(p1, tol)) << "line 4 starts at the corner: " << e.x << " " << e.y;
    EXPECT_TRUE(at[2].isEqualTo(p3, tol) && f.isEqualTo(p3, tol));
    bool told = false;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      told = told || (call.call == "IKyContext::showMessage" && call.args.at(0) == u"\"Invalid new dimension\"");
    EXPECT_EQ(told, !applied);
    if (!applied)
      continue;
    // The angle asked for is the angle stored, between the lines as they lie and on the label.
    EXPECT_NEAR((a - b).angleTo(f - e) * 180.0 / std::numbers::pi, k.angle, 1e-6);
    // Looked up again, because the pointer taken before the edit need not still point at the
    // stored record.
    dimension = M().FindDimension(key);
    ASSERT_TRUE(dimension && dimension->m_pGraphics);
    KyrStringW label;
    dimension->m_pGraphics->geometry(false).GetData()[0].getDimText(label);
    EXPECT_EQ(Narrow(label), std::to_string(static_cast<int>(k.angle)) + "\xB0");
  }
}

TEST_F(PopupTest, ChangeSideReappliesTheValueAtOnceWithoutATimer) {
  L();
  TestFields(c).m_state.m_nMode = 13;
  TestFields(c).m_state.m_nPickedSegment = 2;
  KyRouteSegment line;
  ASSERT_TRUE(M().GetSegment(2, line));
  TestFields(c).m_state.m_branchSegment = line.m_geometry;
  // Starts at 0, so the 1 expected after the click shows that the side was changed.
  TestFields(c).m_state.m_bBranchFromStart = 0;
  ASSERT_TRUE(p->ShowForDimension(true));
  EXPECT_TRUE(Enabled(ID_DVP_SIDE));
  p->SetValueText(u"300");
  // Setting up and writing the value may have logged timers. From here on the log holds only what
  // the click causes.
  kywin::TakeUiLog();
  Ui("click 1122/tb:1659");
  EXPECT_EQ(TestFields(c).m_state.m_bBranchFromStart, 1);
  for (const std::u16string& line : kywin::TakeUiLog())
    EXPECT_EQ(line.find(u"timer"), std::u16string::npos) << Narrow(line.c_str());
}

TEST_F(PopupTest, TheReadoutStopsOnceTheValueIsTyped) {
  L();
  EditLine2();
  ASSERT_TRUE(p->ShowForDimension(true));
  p->SetValueText(u"1000.0");
  EXPECT_EQ(EditText(), "1000.0");
  EXPECT_FALSE(p->IsMeasureDown());
  // The hook's 5 from the 3D view: the whole text replaced, the value marked as typed.
  SendMessageW(p->GetWindow(), WM_ROUTE_TYPED_KEY, VK_NUMPAD0 + 5, 0);
  EXPECT_EQ(EditText(), "5");
  EXPECT_TRUE(p->IsMeasureDown());
  // While the value is marked as typed, the running readout of the cursor must not overwrite it,
  // so this call changes nothing.
  p->SetValueText(u"999.0");
  EXPECT_EQ(EditText(), "5");
  SendMessageW(p->GetWindow(), WM_ROUTE_TYPED_KEY, VK_SUBTRACT, 0);
  EXPECT_EQ(EditText(), "-");
  SendMessageW(p->GetWindow(), WM_ROUTE_TYPED_KEY, VK_F2, 0);
  EXPECT_EQ(EditText(), "") << "another key empties the edit";
}

TEST_F(PopupTest, KeysTypedInTheEditMarkTheValueAsTyped) {
  const struct {
    // Keys that can change the text set the mark, and so do Return and Insert; function and arrow
    // keys do not. The last row is a 7 with Ctrl and Shift held, which is not taken as typing.
    int key;
    bool ctrlShift;
    bool marks;
  } kCases[] = {
      {'7', false, true},       {'Q', false, true},          {VK_NUMPAD0 + 3, false, true}, {VK_DIVIDE, false, true},
      {VK_BACK, false, true},   {VK_RETURN, false, true},    {VK_SPACE, false, true},       {VK_INSERT, false, true},
      {VK_DELETE, false, true}, {VK_OEM_MINUS, false, true}, {VK_F5, false, false},         {VK_LEFT, false, false},
      {'7', true, false},
  };
  L();
  EditLine2();
  ASSERT_TRUE(p->ShowForDimension(true));
  for (const auto& k : kCases) {
    // The previous key may have set the mark, so it is cleared for each case.
    SetToolbarButtonChecked(Bar(), ID_DVP_MEASURE, false);
    kywin::SetKeyHeld(VK_CONTROL, k.ctrlShift);
    kywin::SetKeyHeld(VK_SHIFT, k.ctrlShift);
    SendMessageW(p->GetWindow(), WM_ROUTE_EDIT_KEY, static_cast<WPARAM>(k.key), 0);
    EXPECT_EQ(p->IsMeasureDown(), k.marks) << k.key;
  }
  // The held keys belong to the UI layer and not to the fixture, so they are let go here for the
  // tests that follow.
  kywin::SetKeyHeld(VK_CONTROL, false);
  kywin::SetKeyHeld(VK_SHIFT, false);
}

// ---- Measuring ----

TEST_F(PopupTest, MeasuringHidesPopupAndWizardAndWritesTheValue) {
  // No answer stands for a user who cancels, and then the old text stays. The value is written in
  // the shortest form, so a tiny distance comes out with an exponent and not as 0.
  const struct {
    const char* name;
    bool angular;
    std::optional<double> answer;
    const char* prompt;
    int kind;
    const char* text; // the edit afterwards (it holds "77" before)
  } kCases[] = {
      {"distance", false, 12.5, "Measure distance", 1, "12.5"},
      {"tiny", false, 1.25e-7, "Measure distance", 1, "1.25e-07"},
      {"angle", true, 0.5, "Measure angle", 4, "0.5"},
      {"cancelled", false, std::nullopt, "Measure distance", 1, "77"},
  };
  L();
  ASSERT_TRUE(M().ShowDimensions(true, false));
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    TestFields(c).m_state.m_nMode = 28;
    TestFields(c).m_state.m_nPickedSegment = -1;
    TestFields(c).m_state.m_dimension = DimensionKey();
    // Just one of the two selections is set, the segment or the key, and this decides whether a
    // distance or an angle is measured.
    TestFields(c).m_state.m_nPreviousPickedSegment = k.angular ? -1 : 2;
    TestFields(c).m_state.m_previousDimension = k.angular ? Key(2, 4, 1) : DimensionKey();
    ASSERT_TRUE(p->ShowForDimension(true));
    p->SetValueText(u"77");
    // Must be queued before the click, because the measuring runs inside the handling of that
    // click.
    kytyp::PushMeasureAnswer(k.answer);
    Ui("click 1122/tb:57842");
    const std::vector<kytyp::MeasureCall> calls = kytyp::TakeMeasureCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(Narrow(reinterpret_cast<const WCHAR*>(calls[0].prompt.c_str())), k.prompt);
    EXPECT_EQ(calls[0].kind, k.kind);
    EXPECT_EQ(calls[0].reserved, -1);
    // The host recorded which windows were visible at the moment of the measure call; by now both
    // are shown again.
    for (const std::u16string& window : calls[0].visible) {
      EXPECT_NE(window, u"#32770 1122") << "the popup is hidden while the user measures";
      EXPECT_NE(window, u"#32770 1118") << "so is the wizard";
    }
    EXPECT_EQ(EditText(), k.text);
    EXPECT_TRUE(p->IsVisible());
    EXPECT_TRUE(wizard->IsWizardVisible());
    EXPECT_FALSE(p->IsMeasureDown()) << "mode 28 drops the mark";
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT edit{};
    GetWindowRect(GetDlgItem(p->GetWindow(), IDC_DVP_VALUE), &edit);
    // After an answer the cursor is put in the middle of the edit, where the user goes on. After a
    // cancel it stays where it was.
    if (k.answer) {
      EXPECT_EQ(cursor.x, (edit.left + edit.right) / 2);
      EXPECT_EQ(cursor.y, (edit.top + edit.bottom) / 2);
    } else {
      EXPECT_FALSE(cursor.x == (edit.left + edit.right) / 2 && cursor.y == (edit.top + edit.bottom) / 2)
          << "a cancel leaves the cursor";
    }
    EXPECT_EQ(GetFocus(), GetDlgItem(p->GetWindow(), IDC_DVP_VALUE));
    kytyp::TakeHostMessages();
  }
}

TEST_F(PopupTest, UncheckingMeasureMeasuresNothing) {
  L();
  EditLine2();
  ASSERT_TRUE(p->ShowForDimension(true));
  // The button keeps its state, so with it pressed beforehand the click releases it, and only a
  // press starts a measurement.
  SetToolbarButtonChecked(Bar(), ID_DVP_MEASURE, true);
  Ui("click 1122/tb:57842");
  EXPECT_TRUE(kytyp::TakeMeasureCalls().empty());
}

// ---- Lifetime ----

TEST_F(PopupTest, NothingIsLeftLiveWhenTheWizardAndThePopupAreGone) {
  L();
  EditLine2();
  ASSERT_TRUE(p->ShowForDimension(true));
  // The new text starts the 100 ms wait, and the window is destroyed before it is over. A timer
  // left running would show in the counts.
  Ui("set 1122/1267 300");
  TestFields(c).m_pWizard->DestroyWizard();
  // Destroying the wizard takes the popup's window with it, while the popup object itself lives on
  // until the command is deleted.
  EXPECT_EQ(p->GetWindow(), nullptr);
  c.reset();
  // Messages still in the queue are handled before counting, so that windows and timers on their
  // way out are not counted as live.
  kywin::PumpUi();
  EXPECT_EQ(kywin::Live(), live_);
}

// Without a command, Create fails with -1 before any window exists, and a later show must cope
// with the missing window by returning false.
TEST_F(PopupTest, APopupWithoutACommandIsNotMade) {
  DimensionValuePopup alone(nullptr);
  EXPECT_EQ(alone.Create(nullptr, nullptr), -1);
  EXPECT_EQ(alone.GetWindow(), nullptr);
  EXPECT_FALSE(alone.ShowForDimension(true));
}

} // namespace dimensionpopup
