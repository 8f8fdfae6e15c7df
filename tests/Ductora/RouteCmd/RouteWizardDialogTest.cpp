// The route wizard's frame (dialog 1118): its pages with their titles, buttons and modes, the
// leave calls between pages, the warning button, the layout, the keyboard hook played as the
// user's keys, and the window helpers of the pages. The routing command is a real one on the
// stand-in host; the routing page is the stand-in's.

#include "RouteCommandsTestUtil.h"

#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "RouteTools/RouteServices.h"
#include "resource.h"

#include <CommonImageLists.h>
#include <KyCoreHost.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <memory>
#include <string>
#include <vector>

namespace routewizard {

using namespace routecmdtest;

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t ch : text)
    out += static_cast<char>(ch);
  return out;
}

class WizardFrameTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    kytyp::HostMainWindow(); // the host makes it on first use; it outlives every wizard
    // The host's shared image lists (the routing page and the popup take pictures from them)
    // live with the process.
    GetCommonImageList16x16();
    GetCommonImageListDisabled16x16();
    m_live = kywin::Live();
    MakeCommand();
  }
  void TearDown() override {
    gpActiveRoutingCommand = nullptr;
    c.reset();
    kywin::TakeLeftoverUi();
    CommandsHost::TearDown();
  }
  void MakeCommand() {
    c = std::make_unique<kyrCmdPiping>();
    TestFields(c).m_pWizard = MakeRouteWizardDialog(*c);
    d = static_cast<RouteWizardDialog*>(TestFields(c).m_pWizard.get());
    ASSERT_EQ(c->InitGraphics(), S_OK);
    PipelineSettings& settings = M().GetPipelineSettings();
    settings.m_nPipelineType = 4;
    settings.m_dMinBendRadius = 50.0;
    settings.m_dMinStraight = 40.0;
    // The route's tube is a tube type the command knows, so the settings page lets it go on.
    FittingCategory tubes;
    tubes.m_nId = 1;
    FittingEntry tube;
    tube.m_strName = u"Tube";
    tube.m_nCategory = 1;
    tube.m_idReference = kytyp::DbIdFromBits(0x101);
    tube.m_nState = 1;
    tubes.m_entries.Add(tube);
    settings.m_categories.Add(tubes);
    TubeTypeInfo known;
    known.m_key = tube.m_idReference;
    TestFields(c).m_tubeTypes.Add(known);
    // The catalogue has an entry for type 4 only.
    PipelineSettings entry;
    entry.m_nPipelineType = 4;
    TestFields(c).m_catalogue.RemoveAll();
    TestFields(c).m_catalogue.Add(entry);
    TestFields(c).m_pCatalogue = &TestFields(c).m_catalogue;
  }
  // A route already handed to the assembly, so pages 3 and 4 need no synchronisation.
  void MarkSynchronised() {
    M().GetHeader().m_idSketch.id.Data1 = 7;
    TestFields(c).m_bNewRoute = 0;
    M().GetHeader().m_dwFlags &= ~0x100u; // nothing left to hand over
  }
  KyRouteManager& M() { return TestFields(c).m_routeManager; }
  static void Ui(const std::string& line) {
    const kywin::UiParse p = kywin::ParseUi(line);
    ASSERT_TRUE(p.action.has_value()) << line << ": " << p.error;
    kywin::QueueUi(*p.action);
    kywin::PumpUi();
  }
  std::string Title() {
    WCHAR text[200] = {};
    GetDlgItemTextW(d->GetWizardWindow(), IDC_RW_TITLE, text, 199);
    return Narrow(text);
  }
  bool Enabled(int command) {
    return SendMessageW(d->GetNavigationBar(), TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
  }
  bool WarningShown() { return IsToolbarButtonVisible(d->GetHelpBar(), ID_RW_WARNING); }
  // Whether the last key of the UI log was eaten by a hook.
  static bool KeyEaten() {
    for (const std::u16string& line : kywin::TakeUiLog())
      if (line.rfind(u"hook ate key", 0) == 0)
        return true;
    return false;
  }

  std::unique_ptr<kyrCmdPiping> c;
  RouteWizardDialog* d = nullptr;
  kywin::LiveCounts m_live;
};

// ---- Pages ----

TEST_F(WizardFrameTest, PagesShowTheirTitleButtonsAndMode) {
  const struct {
    const char* name;
    bool fittingCode; // "EnableSetFittingCode" in section "Ductora"
    bool routeL;
    bool synchronised;
    int start;
    const char* action; // a `ui` line, or "" for none
    int page;
    const char* title;
    bool back, next;
    int mode;
  } cases[] = {
      {"a new route", false, false, false, 1, "", 1, " Step 1 (of 4) : Pipeline settings", false, true, 2},
      {"Back without the switch", false, false, false, 1, "click 1118/tb:1673", 1, " Step 1 (of 4) : Pipeline settings",
       false, true, 2},
      {"Back with the switch", true, false, false, 1, "click 1118/tb:1673", 0, " Step 0 (of 4) : Types of Fittings",
       false, true, 1},
      {"Back on page 0", true, false, false, 0, "click 1118/tb:1673", 0, " Step 0 (of 4) : Types of Fittings", false,
       true, 1},
      {"an empty route's routing", false, false, false, 1, "click 1118/tb:1671", 2, " Step 2 (of 4) : Routing", true,
       true, 6},
      {"a route's routing", false, true, false, 2, "", 2, " Step 2 (of 4) : Routing", true, true, 0},
      {"stored page 3 that cannot synchronise", false, true, false, 3, "", 2, " Step 2 (of 4) : Routing", true, true,
       0},
      {"page 3", false, true, true, 2, "click 1118/tb:1671", 3, " Step 3 (of 4) : Select armature", true, true, 3},
      {"page 4", false, true, true, 3, "click 1118/tb:1671", 4, " Step 4 (of 4) : Place fittings", true, false, 4},
      {"Next on page 4", false, true, true, 4, "click 1118/tb:1671", 4, " Step 4 (of 4) : Place fittings", true, false,
       4},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c.reset();
    kycore::SetProfileInt(u"Ductora", u"EnableSetFittingCode", k.fittingCode ? 1 : 0);
    MakeCommand();
    if (k.routeL)
      BuildL(M());
    if (k.synchronised)
      MarkSynchronised();
    ASSERT_TRUE(d->CreateWizard(nullptr, k.start));
    if (*k.action)
      Ui(k.action);
    EXPECT_EQ(d->GetActivePage(), k.page);
    EXPECT_EQ(Title(), k.title);
    EXPECT_EQ(Enabled(ID_RW_BACK), k.back);
    EXPECT_EQ(Enabled(ID_RW_NEXT), k.next);
    EXPECT_EQ(TestFields(c).m_state.m_nMode, k.mode);
    // Only the shown page is the wizard's child and visible.
    for (int p = 0; p < 5; ++p) {
      EXPECT_EQ(IsWindowVisible(d->GetPageWindow(p)) != FALSE, p == k.page) << "page " << p;
      EXPECT_EQ(GetParent(d->GetPageWindow(p)) == d->GetWizardWindow(), p == k.page) << "page " << p;
    }
    EXPECT_EQ(GetDlgItem(d->GetWizardWindow(), kRouteWizardPageId), d->GetPageWindow(k.page));
  }
}

// A route started from a tube routes on from the tube's end, however much it holds.
TEST_F(WizardFrameTest, ARouteFromATubeRoutesInModeSix) {
  BuildL(M());
  TestFields(c).m_startRecord.m_nMode = 2;
  ASSERT_TRUE(d->CreateWizard(nullptr, 2));
  EXPECT_EQ(d->GetActivePage(), 2);
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 6);
}

// Suppressed fittings of a built route: the routing page lists the advice to unsuppress them
// first, the place-fittings page shows how to unlock them.
TEST_F(WizardFrameTest, SuppressedFittingsAreReportedOnTheRoutingAndPlacingPages) {
  BuildL(M());
  MarkSynchronised();
  kyrWorkID part{};
  part.id.Data1 = 42;
  M().GetPartRecords().SetAt(part, PartRecord());
  TestFields(c).m_bFittingsSuppressed = 1;
  kytyp::TakeHostMessages();
  ASSERT_TRUE(d->CreateWizard(nullptr, 2));
  const std::vector<kytyp::HostMessage> notices = kytyp::TakeHostMessages();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].kind, "notice");
  EXPECT_EQ(Narrow(notices[0].text.c_str()), "Before edit the pipeline route you should unsuppress armature!");

  kytyp::ClearHostCalls();
  Ui("click 1118/tb:1671");
  Ui("click 1118/tb:1671");
  ASSERT_EQ(d->GetActivePage(), 4);
  const auto shown = CallsNamed(kytyp::TakeHostCalls(), "IKyContext::showMessage");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(Narrow(shown[0].args.at(0).c_str()),
            "\"For unlock fittings operations you should uncheck option <Suppress fittings>\"");
  kywin::TakeUiLog();
}

TEST_F(WizardFrameTest, ARefusedPageKeepsTitleButtonsAndBothNumbers) {
  // No catalogue entry for the route's type once the wizard is open: page 3 is refused after
  // its leave call.
  BuildL(M());
  MarkSynchronised();
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  TestFields(c).m_catalogue.RemoveAll();
  Ui("click 1118/tb:1671");
  ASSERT_EQ(d->GetActivePage(), 2);
  const std::string title = Title();
  Ui("click 1118/tb:1671");
  EXPECT_EQ(d->GetActivePage(), 2) << "the page on the screen is the page the run stores";
  EXPECT_EQ(d->GetPreviousPage(), 1);
  EXPECT_EQ(Title(), title);
  EXPECT_TRUE(Enabled(ID_RW_BACK));
  EXPECT_TRUE(Enabled(ID_RW_NEXT));
  EXPECT_TRUE(IsWindowVisible(d->GetPageWindow(2)));
  // OK stores the shown page.
  Ui("click 1118/tb:1675");
  EXPECT_EQ(M().GetHeader().m_nState, 2);
}

TEST_F(WizardFrameTest, ARefusedStartPageMakesTheWizardFixedSize) {
  for (const int start : {7, -1}) {
    SCOPED_TRACE(start);
    c.reset();
    MakeCommand();
    ASSERT_TRUE(d->CreateWizard(nullptr, start));
    const LONG_PTR style = GetWindowLongPtrW(d->GetWizardWindow(), GWL_STYLE);
    EXPECT_EQ(style & WS_THICKFRAME, 0);
    EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
    EXPECT_FALSE(IsWindowVisible(d->GetSizeGrip()));
    for (int p = 0; p < 5; ++p)
      EXPECT_FALSE(IsWindowVisible(d->GetPageWindow(p)));
  }
  c.reset();
  MakeCommand();
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  EXPECT_NE(GetWindowLongPtrW(d->GetWizardWindow(), GWL_STYLE) & WS_THICKFRAME, 0);
  EXPECT_TRUE(IsWindowVisible(d->GetSizeGrip()));
}

// The bars' tooltips are the strings whose ids are the buttons' commands.
TEST_F(WizardFrameTest, TooltipsNameTheButtons) {
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  const struct {
    UINT command;
    const char* text;
  } rows[] = {{1671, "Next"}, {1673, "Back"}, {1674, "Cancel"}, {1675, "OK"}, {1705, "Warning"}, {57670, "Help"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    NMTTDISPINFOW info{};
    info.hdr.code = TTN_GETDISPINFOW;
    info.hdr.idFrom = row.command;
    SendMessageW(d->GetWizardWindow(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(Narrow(info.lpszText), row.text);
  }
}

TEST_F(WizardFrameTest, HelpOpensThePagesTopicsAndNoneOnPageZero) {
  kycore::SetProfileInt(u"Ductora", u"EnableSetFittingCode", 1);
  BuildL(M());
  MarkSynchronised();
  const char* topics[] = {nullptr, "KYR_HELP_ROUTE_MASTER_DLG_PAGE_1", "KYR_HELP_ROUTE_MASTER_DLG_PAGE_2",
                          "KYR_HELP_ROUTE_MASTER_DLG_PAGE_3", "KYR_HELP_ROUTE_MASTER_DLG_PAGE_4"};
  for (int page = 0; page < 5; ++page) {
    SCOPED_TRACE(page);
    c.reset();
    MakeCommand();
    BuildL(M());
    MarkSynchronised();
    ASSERT_TRUE(d->CreateWizard(nullptr, page));
    ASSERT_EQ(d->GetActivePage(), page);
    kytyp::ClearHostCalls();
    Ui("click 1118/tb:57670");
    SendMessageW(d->GetWizardWindow(), WM_HELP, 0, 0);
    const auto help = CallsNamed(kytyp::TakeHostCalls(), "IKyContext::showHelp");
    if (!topics[page]) {
      EXPECT_TRUE(help.empty());
      continue;
    }
    ASSERT_EQ(help.size(), 2u);
    for (const auto& call : help)
      EXPECT_NE(Narrow(call.args.at(0)).find(topics[page]), std::string::npos) << Narrow(call.args.at(0));
  }
}

// ---- Leaving pages ----

TEST_F(WizardFrameTest, LeaveCallsByPairAndAFalseAnswerKeepsThePage) {
  BuildL(M());
  MarkSynchronised();
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  RouteHeader& header = M().GetHeader();
  // A pending missing tube type refuses leaving page 1.
  header.m_dwFlags |= 0x20000000;
  Ui("click 1118/tb:1671");
  EXPECT_EQ(d->GetActivePage(), 1);
  EXPECT_TRUE(WarningShown()) << "the button follows the flags after every leave call";
  header.m_dwFlags &= ~0x20000000u;
  // 3 -> 4 clears the tube-change bit; 4 -> 3 the point-flag bits and answers true.
  header.m_dwFlags |= 0x2;
  EXPECT_TRUE(d->CanLeavePage(3, 4));
  EXPECT_EQ(header.m_dwFlags & 0x2u, 0u);
  header.m_dwFlags |= 0x200 | 0x800;
  EXPECT_TRUE(d->CanLeavePage(4, 3));
  EXPECT_EQ(header.m_dwFlags & 0xA00u, 0u);
  // Pairs without a call answer true and change nothing.
  header.m_dwFlags |= 0x2 | 0x200;
  for (const auto& pair : {std::pair{0, 1}, {2, 1}, {3, 2}, {1, 0}, {4, 4}}) {
    EXPECT_TRUE(d->CanLeavePage(pair.first, pair.second));
    EXPECT_EQ(header.m_dwFlags & 0x202u, 0x202u);
  }
  EXPECT_FALSE(WarningShown());
}

TEST_F(WizardFrameTest, TheWarningButtonFollowsTheWarningBits) {
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  const struct {
    DWORD flags;
    bool shown;
  } cases[] = {{0, false}, {0x3FFFFFF, false}, {0x4000000, true}, {0x80000000, true}, {0x3FFFFFF, false}};
  for (const auto& k : cases) {
    EXPECT_EQ(d->UpdateWarningButton(k.flags), k.shown) << std::hex << k.flags;
    EXPECT_EQ(WarningShown(), k.shown) << std::hex << k.flags;
  }
}

TEST_F(WizardFrameTest, LeavingRoutingClearsItsTogglesAndEachChangeInterruptsOnce) {
  BuildL(M());
  ASSERT_TRUE(d->CreateWizard(nullptr, 2));
  TestFields(c).m_state.m_bShowAllUcs = 1;
  TestFields(c).m_state.m_bShowAllDimensions = 1;
  d->SetButtonChecked(ID_RP_SHOW_ALL_UCS, true);
  d->SetButtonChecked(ID_RP_SHOW_ALL_DIMENSIONS, true);
  TestFields(c).m_bPageChanged = 0;
  TestFields(c).m_bInterrupt = 0;
  Ui("click 1118/tb:1673");
  EXPECT_EQ(d->GetActivePage(), 1);
  EXPECT_EQ(TestFields(c).m_state.m_bShowAllUcs, 0);
  EXPECT_EQ(TestFields(c).m_state.m_bShowAllDimensions, 0);
  EXPECT_FALSE(d->IsButtonChecked(ID_RP_SHOW_ALL_UCS));
  EXPECT_FALSE(d->IsButtonChecked(ID_RP_SHOW_ALL_DIMENSIONS));
  EXPECT_EQ(TestFields(c).m_bPageChanged, 1);
  EXPECT_EQ(TestFields(c).m_bInterrupt, 1);
  // Leaving page 4 hides the fitting markers.
  MarkSynchronised();
  c.reset();
  MakeCommand();
  BuildL(M());
  MarkSynchronised();
  ASSERT_TRUE(d->CreateWizard(nullptr, 4));
  M().ShowFittingMarkers(true, false, 1);
  Ui("click 1118/tb:1673");
  EXPECT_EQ(d->GetActivePage(), 3);
  EXPECT_FALSE(M().AreFittingMarkersShown());
}

// ---- Layout ----

TEST_F(WizardFrameTest, LayoutMinimumSizeGripAndBars) {
  // The frame's own size, from a plain dialog of the same template.
  HWND plain = CreateDialogParamW(ModuleInstance, MAKEINTRESOURCEW(IDD_ROUTE_WIZARD), nullptr, nullptr, 0);
  ASSERT_NE(plain, nullptr);
  RECT r{};
  GetWindowRect(plain, &r);
  DestroyWindow(plain);
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  const int frame = kywin::GetScreen().dialogFrame;
  EXPECT_EQ(RoutePageMargin(), 2 * frame);
  EXPECT_EQ(RoutePageDoubleMargin(), 4 * frame);
  const SIZE min = d->GetMinTrackSize();
  EXPECT_EQ(min.cx, r.right - r.left - 2 * frame);
  EXPECT_EQ(min.cy, r.bottom - r.top - 2 * frame);
  EXPECT_EQ(RoutePageMinimumSize().cx, min.cx);
  EXPECT_EQ(RoutePageMinimumSize().cy, min.cy);
  MINMAXINFO info{};
  SendMessageW(d->GetWizardWindow(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, min.cx);
  EXPECT_EQ(info.ptMinTrackSize.y, min.cy);

  const HWND w = d->GetWizardWindow();
  const auto check = [&] {
    RECT client{}, grip{};
    GetClientRect(w, &client);
    GetChildRect(w, d->GetSizeGrip(), &grip);
    const int side = kywin::GetScreen().scrollBar;
    EXPECT_EQ(grip.left, client.right - side);
    EXPECT_EQ(grip.top, client.bottom - side);
    EXPECT_EQ(grip.right, client.right);
    for (const auto& [bar, place] :
         {std::pair{d->GetHelpBar(), IDC_RW_HELP_BAR}, {d->GetNavigationBar(), IDC_RW_NAV_BAR}}) {
      RECT b{}, p{};
      GetChildRect(w, bar, &b);
      GetChildRect(w, GetDlgItem(w, static_cast<int>(place)), &p);
      EXPECT_EQ(b.left, p.left);
      EXPECT_EQ(b.top, p.top);
    }
  };
  check();
  // Sized larger: the layout service's message puts grip and bars back in place.
  SetWindowPos(w, nullptr, 0, 0, min.cx + 40, min.cy + 30, SWP_NOMOVE | SWP_NOZORDER);
  SetWindowPos(d->GetNavigationBar(), nullptr, 1, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageW(w, WM_ROUTE_RELAYOUT, 0, 0);
  check();
}

TEST_F(WizardFrameTest, PlacementIsRestoredNextRun) {
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  SetWindowPos(d->GetWizardWindow(), nullptr, 321, 123, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  d->DestroyWizard();
  c.reset();
  MakeCommand();
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  RECT r{};
  GetWindowRect(d->GetWizardWindow(), &r);
  EXPECT_EQ(r.left, 321);
  EXPECT_EQ(r.top, 123);
}

// The fitting preview rides on the wizard's top edge: on its left when there is room, on its
// right when the left has none, and pushed to the screen's left edge when neither side has
// room for it beside a wide wizard. The work area is 1280 wide.
TEST_F(WizardFrameTest, AMovedWizardTakesItsVisiblePreviewAlong) {
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  FittingPreviewWindow& preview = d->ArmaturePage().m_preview;
  ASSERT_EQ(preview.Create(kytyp::HostMainWindow(), d->ArmaturePage().m_hWnd), 0);
  RECT own{};
  GetWindowRect(preview.m_hWnd, &own);
  const int pw = own.right - own.left;
  // The preview is square at the wizard's minimum height.
  EXPECT_EQ(pw, RoutePageMinimumSize().cy);
  EXPECT_EQ(own.bottom - own.top, pw);
  ASSERT_LT(pw, 500) << "the rows below assume a preview narrower than 500";
  const HWND w = d->GetWizardWindow();

  struct Row {
    const char* name;
    int left, width; // the wizard's new place
    int previewLeft; // where the preview was before
    int expected;    // its new left edge
  };
  const Row rows[] = {
      {"room on the left", 1280 - 300, 300, 0, 1280 - 300 - pw},
      {"no room on the left", 10, 300, 0, 10 + 300},
      {"fits right, preview already right of the wizard", pw + 50, 200, pw + 260, pw + 50 + 200},
      {"fits right, preview on the left", pw + 60, 200, 0, 60},
      {"wide wizard, no room on either side", pw - 20, 1280 - pw, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ShowWindow(preview.m_hWnd, SW_SHOWNA);
    SetWindowPos(preview.m_hWnd, nullptr, row.previewLeft, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(w, nullptr, row.left, 40, row.width, 400, SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(preview.m_hWnd, &own);
    EXPECT_EQ(own.left, row.expected);
    EXPECT_EQ(own.top, 40);
    EXPECT_EQ(own.right - own.left, pw) << "only the position changes";
  }
  // A hidden preview stays where it is.
  ShowWindow(preview.m_hWnd, SW_HIDE);
  SetWindowPos(preview.m_hWnd, nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(w, nullptr, 1280 - 300, 60, 300, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(preview.m_hWnd, &own);
  EXPECT_EQ(own.left, 7);
  EXPECT_EQ(own.top, 9);
}

// Without a settings section the wizard neither restores nor stores its placement.
TEST_F(WizardFrameTest, NoPlacementWithoutASettingsSection) {
  kytyp::SetSettingsSectionsRefused(true);
  kytyp::ClearHostCalls();
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  SetWindowPos(d->GetWizardWindow(), nullptr, 321, 123, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  d->DestroyWizard();
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  kytyp::SetSettingsSectionsRefused(false);
  EXPECT_FALSE(CallsNamed(calls, "IKyContext::getSettingsSection").empty());
  EXPECT_TRUE(CallsNamed(calls, "IKySettingsSection::restoreWindowPlacementHwnd").empty());
  EXPECT_TRUE(CallsNamed(calls, "IKySettingsSection::saveWindowPlacementHwnd").empty());
  c.reset();
  MakeCommand();
  ASSERT_TRUE(d->CreateWizard(nullptr, 1));
  RECT r{};
  GetWindowRect(d->GetWizardWindow(), &r);
  EXPECT_FALSE(r.left == 321 && r.top == 123) << "nothing was stored";
}

// ---- The keyboard hook ----

TEST_F(WizardFrameTest, HookKeysAsTheUserTypesThem) {
  BuildL(M());
  const HWND main = kytyp::HostMainWindow();
  ShowWindow(main, SW_SHOW);
  enum Focus { kMain, kWizard, kEdit1013, kEdit1031, kPageButton, kForeign };
  const struct {
    const char* name;
    int page;    // the page shown
    bool active; // a routing command runs
    Focus focus;
    const char* key; // `ui key` form
    bool eaten;
  } cases[] = {
      {"Ctrl+Z on routing", 2, true, kWizard, "ctrl+z", true},
      {"Ctrl+Z with routing hidden", 1, true, kWizard, "ctrl+z", false},
      {"Alt+Backspace undoes", 2, true, kWizard, "alt+0x08", true},
      {"Ctrl+Y redoes", 2, true, kWizard, "ctrl+y", true},
      {"Ctrl+Shift+Z redoes", 2, true, kWizard, "ctrl+shift+z", true},
      {"0x85 counts as Backspace", 2, true, kWizard, "alt+0x85", true},
      {"0x86 counts as Z", 2, true, kWizard, "ctrl+0x86", true},
      {"0x87 counts as Y", 2, true, kWizard, "ctrl+0x87", true},
      {"Ctrl+Alt+Z is no undo", 2, true, kWizard, "ctrl+alt+z", false},
      {"5 with the host window focused", 2, true, kMain, "5", true},
      {"Shift+5 is not redirected", 2, true, kMain, "shift+5", false},
      {"Shift+numpad 5 is", 2, true, kMain, "shift+0x65", true},
      {"minus", 2, true, kMain, "0xbd", true},
      {"5 with routing hidden", 1, true, kMain, "5", false},
      {"5 in a coordinate edit", 2, true, kEdit1013, "5", false},
      {"5 in the bend radius", 2, true, kEdit1031, "5", false},
      {"5 in a foreign popup", 2, true, kForeign, "5", false},
      {"Tab in a page", 2, true, kPageButton, "0x09", true},
      {"Shift+Tab in a page", 2, true, kPageButton, "shift+0x09", true},
      {"Ctrl+Tab is passed on", 2, true, kPageButton, "ctrl+0x09", false},
      {"Tab outside the pages", 2, true, kMain, "0x09", false},
      {"Enter in 1013", 2, true, kEdit1013, "0x0d", true},
      {"Enter in 1031", 2, true, kEdit1031, "0x0d", false},
      {"no active command", 2, false, kWizard, "ctrl+z", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c.reset();
    MakeCommand();
    BuildL(M());
    ASSERT_TRUE(d->CreateWizard(nullptr, k.page));
    d->SetMode(6); // the page's edits and Enter take the focus only when enabled
    gpActiveRoutingCommand = k.active ? c.get() : nullptr;
    const HWND page = d->GetPageWindow(2);
    HWND foreign = nullptr;
    switch (k.focus) {
    case kMain: SetFocus(main); break;
    case kWizard: SetFocus(d->GetWizardWindow()); break;
    case kEdit1013: SetFocus(GetDlgItem(page, RWC_EDIT_X)); break;
    case kEdit1031: SetFocus(GetDlgItem(page, RWC_EDIT_RADIUS)); break;
    case kPageButton: SetFocus(GetDlgItem(page, IDC_RP_ENTER)); break;
    case kForeign: {
      foreign = CreateWindowExW(0, u"STATIC", u"foreign", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                                nullptr, nullptr);
      HWND edit =
          CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 12, foreign, nullptr, nullptr, nullptr);
      SetFocus(edit);
      break;
    }
    }
    kywin::TakeUiLog();
    Ui(std::string("key ") + k.key);
    EXPECT_EQ(KeyEaten(), k.eaten);
    if (foreign)
      DestroyWindow(foreign);
    gpActiveRoutingCommand = nullptr;
  }
}

TEST_F(WizardFrameTest, TheHookedKeysReachTheirTargets) {
  BuildL(M());
  ASSERT_TRUE(d->CreateWizard(nullptr, 2));
  d->SetMode(6);
  gpActiveRoutingCommand = c.get();
  const HWND page = d->GetPageWindow(2);
  // A digit typed in a coordinate edit still reaches the edit, which then holds its value.
  SetFocus(GetDlgItem(page, RWC_EDIT_X));
  Ui("key 5");
  EXPECT_TRUE(d->IsButtonChecked(RWC_HOLD_FIRST));
  // Tab moves to another control of the page; Ctrl+Tab leaves the focus to the system.
  const HWND enter = GetDlgItem(page, IDC_RP_ENTER);
  SetFocus(enter);
  Ui("key 0x09");
  EXPECT_NE(GetFocus(), enter);
  EXPECT_EQ(GetParent(GetFocus()), page);
  // One hook while the wizard lives, none after.
  EXPECT_EQ(kywin::Live().hooks, m_live.hooks + 1);
  EXPECT_NE(ghRouteKeyboardHook, nullptr);
  gpActiveRoutingCommand = nullptr;
  d->DestroyWizard();
  EXPECT_EQ(kywin::Live().hooks, m_live.hooks);
  EXPECT_EQ(ghRouteKeyboardHook, nullptr);
}

TEST_F(WizardFrameTest, NothingIsLiveAfterTheWizardCloses) {
  for (const char* end : {"click 1118/tb:1674", "close 1118/", "click 1118/tb:1675"}) {
    SCOPED_TRACE(end);
    c.reset();
    MakeCommand();
    BuildL(M()); // something routed, which OK keeps
    ASSERT_TRUE(d->CreateWizard(nullptr, 1));
    ASSERT_TRUE(d->CreatePopup(nullptr));
    TestFields(c).m_bFinish = 0;
    Ui(end);
    EXPECT_EQ(TestFields(c).m_bFinish, 1);
    d->DestroyWizard();
    EXPECT_EQ(d->GetWizardWindow(), nullptr);
    c.reset();
    EXPECT_EQ(kywin::Live(), m_live);
  }
}

// OK (and Enter in the routing loop) with nothing routed is refused with a box and keeps the
// wizard; before, the run finished and committed an empty route object without a word. Cancel
// still ends the run.
TEST_F(WizardFrameTest, OkWithNothingRoutedIsRefused) {
  ASSERT_TRUE(d->CreateWizard(nullptr, 2));
  TestFields(c).m_bFinish = 0;
  kytyp::ClearHostCalls();
  Ui("click 1118/tb:1675");
  EXPECT_EQ(TestFields(c).m_bFinish, 0);
  EXPECT_EQ(TestFields(c).m_bCommit, 0);
  const auto shown = CallsNamed(kytyp::TakeHostCalls(), "IKyContext::showMessage");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(Narrow(shown[0].args.at(0).c_str()),
            "\"Nothing is routed yet: add a segment to the route, or leave with Cancel.\"");
  EXPECT_NE(d->GetWizardWindow(), nullptr);
  Ui("click 1118/tb:1674");
  EXPECT_EQ(TestFields(c).m_bFinish, 1);
  EXPECT_EQ(TestFields(c).m_bCommit, 0);
  d->DestroyWizard();
}

// ---- The route's caption on page 4 ----

TEST_F(WizardFrameTest, MakeRouteNameFindsTheFirstFreeCaption) {
  const struct {
    const char16_t* caption;
    std::vector<std::u16string> others; // "Name" of the document's other route entities
    const char* made;
  } cases[] = {
      {u"", {}, "Route1"},
      {u"", {u"Route1", u"Route3"}, "Route2"},
      {u"Main", {}, "Main"},
      {u"Main", {u"Main"}, "Main1"},
      {u"Main", {u"Main", u"Main1", u"Route1"}, "Main2"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.made);
    kytyp::NewDocument(u"Names");
    for (const std::u16string& name : k.others) {
      kyrCmdPiping other;
      TestFields(other).m_routeManager.GetPipelineSettings().m_strName = name.c_str();
      SaveRouteToEntity(&other);
    }
    c.reset();
    MakeCommand();
    TestFields(c).m_caption = k.caption;
    c->MakeRouteName();
    EXPECT_EQ(Narrow(static_cast<const WCHAR*>(TestFields(c).m_caption)), k.made);
  }
}

// ---- Window helpers ----
// (No window reset here: it would forget the trace monitor's window and silence the traces
// later tests of this program read.)

TEST(RouteWizardUtils, ReadDialogDouble) {
  const HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  const HWND edit = CreateWindowExW(0, u"EDIT", u"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 12, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)), nullptr, nullptr);
  const std::u16string longNumber(129, u'1');
  const struct {
    const char16_t* text;
    bool enabled;
    bool fill;
    double value;
    bool read;
    const char* textAfter; // null: unchanged
  } cases[] = {
      {u"12,5", true, false, 12.5, true, nullptr},
      {u"-3.25", true, false, -3.25, true, nullptr},
      {u"abc", true, false, 0.0, false, nullptr},
      {u"", true, false, 0.0, false, nullptr},
      {longNumber.c_str(), true, false, 1.1111111111111111e127, true, nullptr}, // 128 characters read
      {u"1e999", true, false, 0.0, false, nullptr},
      {u"inf", true, false, 0.0, false, nullptr},
      {u"nan", true, false, 0.0, false, nullptr},
      {u"7.5", false, true, 0.0, false, "0.000"},
      {u"7.5", false, false, 0.0, false, "7.5"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(Narrow(k.text).substr(0, 12));
    SetWindowTextW(edit, k.text);
    EnableWindow(edit, k.enabled ? TRUE : FALSE);
    double value = -1.0;
    EXPECT_EQ(ReadDialogDouble(parent, 100, &value, k.fill), k.read);
    EXPECT_DOUBLE_EQ(value, k.value);
    if (k.textAfter) {
      WCHAR text[200] = {};
      GetWindowTextW(edit, text, 199);
      EXPECT_EQ(Narrow(text), k.textAfter);
    }
  }
  double value = -1.0;
  EXPECT_FALSE(ReadDialogDouble(parent, 101, &value, true)) << "no such control";
  EXPECT_EQ(value, 0.0);
  DestroyWindow(parent);
}

TEST(RouteWizardUtils, UncheckToolbarButtonsExceptKeepsTwo) {
  const HWND parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  const HWND bar =
      CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD, 0, 0, 0, 0, parent, nullptr, nullptr, nullptr);
  SendMessageW(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBBUTTON buttons[5] = {};
  for (int i = 0; i < 5; ++i) {
    buttons[i].idCommand = 11 + i;
    buttons[i].fsStyle = TBSTYLE_CHECK;
    buttons[i].fsState = TBSTATE_ENABLED | (i == 4 ? 0 : TBSTATE_CHECKED);
  }
  SendMessageW(bar, TB_ADDBUTTONSW, 5, reinterpret_cast<LPARAM>(buttons));
  UncheckToolbarButtonsExcept(bar, 12, 14);
  const bool expected[5] = {false, true, false, true, false};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(IsToolbarButtonChecked(bar, 11 + i), expected[i]) << 11 + i;
  // Hiding and showing a button.
  EXPECT_TRUE(ShowToolbarButton(bar, 13, false));
  EXPECT_FALSE(IsToolbarButtonVisible(bar, 13));
  EXPECT_TRUE(ShowToolbarButton(bar, 13, true));
  EXPECT_TRUE(IsToolbarButtonVisible(bar, 13));
  EXPECT_FALSE(ShowToolbarButton(bar, 99, true)) << "no such command";
  DestroyWindow(parent);
}

} // namespace routewizard
