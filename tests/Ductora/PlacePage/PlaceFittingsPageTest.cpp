// The route wizard's place fittings page (dialog 1119) on a real routing command and the
// stand-in host: its bars' commands with the modes, markers and operations they start, the
// checked button of each mode, the selection buttons, the weld buttons, suppressed fittings,
// the fitting menu built and chosen from, its owner-drawn entries, and what is left after
// the wizard closes.
//
// The fixture: route L (points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0)) of a weld pipeline
// (type 4) whose categories are 90-degree angles (kind 4: A default, B exchange, C reserved,
// D a second default, E exchange), bends (26: R50 default) and T-joints (3: a tee for exchange
// only).

#include "RouteCommandsTestUtil.h"

#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/PlaceFittingsPage.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "resource.h"

#include <KyCoreHost.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include <CommonImageLists.h>

namespace placepage {

using namespace routecmdtest;

// Keeps the low byte of each UTF-16 unit, which is lossless for ASCII only. The names and messages
// compared in these tests are ASCII.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t ch : text)
    out += static_cast<char>(ch);
  return out;
}

const int kAllKinds[] = {1, 2, 3, 4, 5, 6, 25, 26, 27, 38, 39, 40, 41};
// The manual bar's commands in button order. Checked() walks this list, so a button missing here
// would never be reported as checked.
const int kManual[] = {1682, 1685, 1741, 1747, 1746, 1755, 1719, 1720, 1753, 1711, 1693, 1712, 1742};
// The members of kManual that form the check group; the rest are plain push buttons.
const int kCheckable[] = {1685, 1741, 1747, 1746, 1755, 1711};

// The state decides how the menu treats the entry: 1 is a default, 2 is offered for exchange, 0 is
// reserved and not offered. The small number becomes a part key through KeyOf, so tests can name
// the expected key by the same number.
FittingEntry Reference(const char16_t* name, int category, int key, int state) {
  FittingEntry entry;
  entry.m_strName = name;
  entry.m_nCategory = category;
  entry.m_idReference = KeyOf(key);
  entry.m_nState = state;
  return entry;
}

FittingCategory Category(int kind, std::initializer_list<FittingEntry> references) {
  FittingCategory category;
  category.m_nId = kind;
  for (const FittingEntry& entry : references)
    category.m_entries.Add(entry);
  return category;
}

// The fixture's pipeline of the given type.
PipelineSettings Pipeline(int type) {
  PipelineSettings s;
  s.m_nPipelineType = type;
  // All kinds are registered, including 38 to 41, which have no category below.
  for (const int kind : kAllKinds)
    s.m_elementKinds.Add(kind);
  s.m_categories.Add(
      Category(4, {Reference(u"Elbow A", 4, 11, 1), Reference(u"Elbow B", 4, 12, 2), Reference(u"Elbow C", 4, 13, 0),
                   Reference(u"Elbow D", 4, 14, 1), Reference(u"Elbow E", 4, 15, 2)}));
  s.m_categories.Add(Category(26, {Reference(u"Bend R50", 26, 21, 1)}));
  s.m_categories.Add(Category(3, {Reference(u"Tee", 3, 31, 2)}));
  // A second category of kind 4. No expected menu shows its elbow, which pins down that only the
  // first category of a kind is used.
  s.m_categories.Add(Category(4, {Reference(u"Elbow of a later category", 4, 41, 1)}));
  return s;
}

// The menu as one line: "NAME KIND/STATE" per entry, "-" per separator.
std::string MenuText(const std::vector<FittingMenuEntry>& entries) {
  // Separators are written out one by one, so a doubled or trailing one shows in the comparison:
  // two in a row read "- | -".
  std::string out;
  for (const FittingMenuEntry& entry : entries) {
    if (!out.empty())
      out += " | ";
    if (entry.m_bSeparator)
      out += "-";
    else
      out += Narrow(static_cast<const WCHAR*>(entry.m_strName)) + " " + std::to_string(entry.m_nKind) + "/" +
             std::to_string(entry.m_nState);
  }
  return out;
}

// Public: the tables' set-up lambdas reach the fixture through a reference.
class PlaceFittingsPageTest : public CommandsHost {
public:
  void SetUp() override {
    CommandsHost::SetUp();
    // The bars' and the menu's pictures are the program's own resources.
    m_savedInstance = ModuleInstance;
    // Must be set before a wizard is made, since the page loads its bars and menu pictures through
    // it. TearDown puts the saved value back.
    ModuleInstance = GetModuleHandleW(nullptr);
    kytyp::HostMainWindow(); // the host makes it on first use; it outlives every wizard
    // The host's shared image lists (the routing page and the popup take pictures from them)
    // live with the process.
    GetCommonImageList16x16();
    GetCommonImageListDisabled16x16();
    // Counted after the main window and the shared image lists exist and before the first command
    // is made. Taken earlier, those lasting objects would look like leaks in the last test; taken
    // later, the command's own objects would be hidden.
    m_live = kywin::Live();
    MakeCommand(4);
  }
  void TearDown() override {
    // The global is cleared first so that it doesn't point to a destroyed command. The command
    // then goes before ModuleInstance and the host are put back, because its wizard was built on
    // both.
    gpActiveRoutingCommand = nullptr;
    c.reset();
    kywin::TakeLeftoverUi();
    ModuleInstance = m_savedInstance;
    CommandsHost::TearDown();
  }
  // A routing command on route L, already handed to the assembly, with the wizard made on
  // page 4 (mode 4).
  void MakeCommand(int type) {
    // Destroys the old command before the new one is constructed. The assignment alone would build
    // the new one while the old one is still alive.
    c.reset();
    c = std::make_unique<kyrCmdPiping>();
    TestFields(c).m_pWizard = MakeRouteWizardDialog(*c);
    // The command owns the wizard; d only borrows it and is stale once c is reset or replaced.
    d = static_cast<RouteWizardDialog*>(TestFields(c).m_pWizard.get());
    ASSERT_EQ(c->InitGraphics(), S_OK);
    M().GetPipelineSettings() = Pipeline(type);
    // The catalogue entry carries just the type. The full settings with categories and kinds sit
    // in the route manager, set above.
    PipelineSettings entry;
    entry.m_nPipelineType = type;
    TestFields(c).m_catalogue.RemoveAll();
    TestFields(c).m_catalogue.Add(entry);
    TestFields(c).m_pCatalogue = &TestFields(c).m_catalogue;
    BuildL(M());
    // Any nonzero value will do: it gives the route a sketch id that isn't null.
    M().GetHeader().m_idSketch.id.Data1 = 7;
    TestFields(c).m_bNewRoute = 0;
    M().GetHeader().m_dwFlags &= ~0x100u;
  }
  // Kept apart from MakeCommand so that a test can set fields of the command before the page is
  // created, as the test of suppressed fittings does.
  void Open() {
    ASSERT_TRUE(d->CreateWizard(nullptr, 4));
    ASSERT_EQ(d->GetActivePage(), 4);
    ASSERT_NE(Page().m_hWnd, nullptr);
  }
  KyRouteManager& M() { return TestFields(c).m_routeManager; }
  PlaceFittingsPage& Page() { return d->PlacePage(); }
  // Parses one line, queues it and pumps, so the click has been handled when this returns. Menu
  // choices don't go through here: they're queued without pumping, because the menu opens only
  // later, inside ChooseFitting.
  static void Ui(const std::string& line) {
    const kywin::UiParse p = kywin::ParseUi(line);
    ASSERT_TRUE(p.action.has_value()) << line << ": " << p.error;
    kywin::QueueUi(*p.action);
    kywin::PumpUi();
  }
  static BYTE State(HWND bar, int command) {
    return static_cast<BYTE>(SendMessageW(bar, TB_GETSTATE, static_cast<WPARAM>(command), 0));
  }
  bool Enabled(int command) {
    // The two automatic builds sit on their own bar. TB_GETSTATE answers -1 for a command the bar
    // lacks, which as a BYTE has all bits set and would read as enabled, so the right bar matters.
    HWND bar = command == 1694 || command == 1698 ? Page().m_hAutoBar : Page().m_hManualBar;
    return (State(bar, command) & TBSTATE_ENABLED) != 0;
  }
  std::set<int> Checked() {
    std::set<int> out;
    for (const int command : kManual)
      if (State(Page().m_hManualBar, command) & TBSTATE_CHECKED)
        out.insert(command);
    return out;
  }
  bool MarkerVisible(int point) {
    // An unknown point or one without marker graphics counts as not visible. Only the first
    // geometry item is looked at.
    const KyRoutePoint* p = M().FindPoint(point);
    return p && p->m_pMarkerGraphics && p->m_pMarkerGraphics->geometry(false).GetData()[0].isVisible();
  }
  // A placed fitting at point 1 with the given kind; parts at end 0 as asked.
  void PlaceFitting(int kind, bool connected, bool partAtEnd) {
    RouteElement element;
    // The ids are made up: 0x51 is the fitting, 0x52 a connected part, 0x53 the object at the end.
    // Tests that select or record the fitting use 0x51 again, so the two must stay equal.
    element.m_part.m_idObject.id.Data1 = 0x51;
    element.m_part.m_nKind = kind;
    element.m_part.m_nPoint = 1;
    if (connected) {
      WarningEntry part;
      part.m_idObject.id.Data1 = 0x52;
      element.m_ends[0].m_objects.Add(part);
    }
    if (partAtEnd)
      element.m_ends[0].m_idObject.id.Data1 = 0x53;
    // A failed ASSERT leaves only this helper; the test that called it continues.
    ASSERT_TRUE(M().AddElement(element, false));
  }

  std::unique_ptr<kyrCmdPiping> c;
  RouteWizardDialog* d = nullptr;
  kywin::LiveCounts m_live;
  HINSTANCE m_savedInstance = nullptr;
};

// ---- The bars' commands ----

TEST_F(PlaceFittingsPageTest, ModeCommandsSetModeMarkersAndRestartThePick) {
  // Each row is one click from mode 4 and the state it must leave. For example 1746 starts mode 33
  // with marker kind 4, so the route end shows its marker and the corner doesn't.
  const struct {
    const char* name;
    int command;
    int mode;
    bool markersShown;
    bool p0, p1; // markers of route end 0 and of corner 1
  } cases[] = {
      // 1682 and 1685 to 1755: marker kinds 1 to 5 (an end shows for 1 and 4, the corner
      // for 1 and 2).
      {"update the markers", 1682, 30, true, true, true},
      {"insert a fitting", 1685, 30, true, true, true},
      {"insert an assembled bend", 1741, 31, true, false, true},
      {"insert a joint of tubes", 1747, 32, true, false, false},
      {"insert a flange joint", 1746, 33, true, true, false},
      {"insert a cutting-in", 1755, 34, true, false, false},
      {"select a fitting", 1711, 35, true, true, true},
      {"hide the markers", 1719, 29, false, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A new command for every row, so the mode is 4 again and no markers or validation remain from
    // the row before.
    MakeCommand(4);
    Open();
    // Cleared after opening the wizard, so that a 1 found below comes from the click.
    TestFields(c).m_bInterrupt = 0;
    Ui("click 1119/tb:" + std::to_string(k.command));
    EXPECT_EQ(TestFields(c).m_state.m_nMode, k.mode);
    EXPECT_EQ(TestFields(c).m_bInterrupt, 1) << "the pick restarts in the new mode";
    EXPECT_EQ(M().AreFittingMarkersShown(), k.markersShown);
    EXPECT_EQ(MarkerVisible(0), k.p0);
    EXPECT_EQ(MarkerVisible(1), k.p1);
    // Showing markers needs candidate kinds at the points, so these rows must also leave a
    // validated route. Hiding has no such need.
    if (k.markersShown) {
      EXPECT_TRUE(M().IsValidated());
      KyRoutePoint corner;
      ASSERT_TRUE(M().GetPoint(1, corner));
      EXPECT_GT(corner.m_fittingKinds.GetSize(), 0);
    }
  }
}

TEST_F(PlaceFittingsPageTest, AnInsertionValidatesOnlyARouteNotValidatedYet) {
  Open();
  // Guards the premise: had opening the page validated the route, the next click would prove
  // nothing.
  ASSERT_FALSE(M().IsValidated());
  Ui("click 1119/tb:1741");
  ASSERT_TRUE(M().IsValidated());
  // A validated route keeps its candidate kinds: the corner's emptied list stays empty.
  M().FindPoint(1)->m_fittingKinds.RemoveAll();
  Ui("click 1119/tb:1685");
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 30);
  EXPECT_EQ(M().FindPoint(1)->m_fittingKinds.GetSize(), 0);
  // 1682 validates always.
  Ui("click 1119/tb:1719");
  // 1685 has already set mode 30, which is also the mode of 1682. Going through 1719 to mode 29
  // first makes this click a real change of mode. The list emptied above is then filled again,
  // although the route counts as validated.
  Ui("click 1119/tb:1682");
  EXPECT_GT(M().FindPoint(1)->m_fittingKinds.GetSize(), 0);
}

TEST_F(PlaceFittingsPageTest, AModeChosenAgainDoesNothing) {
  Open();
  Ui("click 1119/tb:1685");
  ASSERT_EQ(TestFields(c).m_state.m_nMode, 30);
  // Markers hidden by hand and a cleared interrupt serve as probes: a second run of the mode
  // change would show the markers and set the flag to 1.
  M().ShowFittingMarkers(false, false, 1);
  TestFields(c).m_bInterrupt = 0;
  Ui("click 1119/tb:1685");
  EXPECT_EQ(TestFields(c).m_state.m_nMode, 30);
  EXPECT_EQ(TestFields(c).m_bInterrupt, 0);
  EXPECT_FALSE(M().AreFittingMarkersShown());
}

TEST_F(PlaceFittingsPageTest, TheAutomaticBuildsLeaveTheirModesAndMarkers) {
  const struct {
    int command;
    int mode;
    bool markersShown;
    bool builtAll; // BuildAll lists the points left without a fitting anew
  } cases[] = {{1694, 37, false, true}, {1698, 36, true, false}};
  // 1694 must hide the markers and renew the list of failed points; 1698 must show the markers and
  // leave the list alone.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.command);
    MakeCommand(4);
    Open();
    // Starts with the opposite of the expected visibility, so the check can't pass without the
    // command doing its work.
    M().ShowFittingMarkers(!k.markersShown, false, 1);
    TestFields(c).m_buildFailedPoints.RemoveAll();
    // 99 is no point of the route, so a renewed list can't contain it. The list still holding just
    // 99 means that nobody rebuilt it.
    TestFields(c).m_buildFailedPoints.Add(99);
    // Drops the calls made while the wizard was opened, so the regeneration found below belongs to
    // the click.
    kytyp::ClearHostCalls();
    Ui("click 1119/tb:" + std::to_string(k.command));
    EXPECT_EQ(TestFields(c).m_state.m_nMode, k.mode);
    EXPECT_EQ(M().AreFittingMarkersShown(), k.markersShown);
    EXPECT_EQ(!CallsNamed(kytyp::TakeHostCalls(), "IKyObjManager::regenerateAll").empty(), true);
    const bool listKept =
        TestFields(c).m_buildFailedPoints.GetSize() == 1 && TestFields(c).m_buildFailedPoints[0] == 99;
    EXPECT_EQ(listKept, !k.builtAll);
    EXPECT_TRUE(Checked().empty()) << "neither mode checks a button";
  }
}

TEST_F(PlaceFittingsPageTest, TheEditCommandsRunTheirOperations) {
  const struct {
    const char* name;
    int command;
    // Prepares the route after the page is open; done then tells whether the operation took
    // effect. An ASSERT failing inside such a lambda leaves the lambda only.
    std::function<void(PlaceFittingsPageTest&)> setUp;
    std::function<bool(PlaceFittingsPageTest&)> done;
  } cases[] = {
      {"erase the selected point's tubes", 1693,
       [](PlaceFittingsPageTest& t) {
         PartLinkRecord link;
         link.m_nFirstPoint = 1;
         link.m_nLastPoint = 3;
         ASSERT_TRUE(t.M().AddPartLink(u"1 3 4 4", link));
         // Button 1693 is off while nothing is selected. Selecting the link's first point and
         // updating the buttons switches it on, so that the click reaches its command.
         TestFields(t.c).m_nSelectedPoint = 1;
         TestFields(t.c).m_pWizard->UpdateButtons(true); // as the selection pick does
       },
       [](PlaceFittingsPageTest& t) { return !t.M().HasPartLink(u"1 3 4 4"); }},
      {"erase all tubes", 1753,
       [](PlaceFittingsPageTest& t) {
         PartLinkRecord link;
         link.m_nFirstPoint = 0;
         link.m_nLastPoint = 1;
         ASSERT_TRUE(t.M().AddPartLink(u"0 1 2 2", link));
       },
       [](PlaceFittingsPageTest& t) { return !t.M().HasPartLinks(); }},
      {"erase all fittings", 1720,
       [](PlaceFittingsPageTest& t) {
         // The fitting is entered twice, as an element and as a part record with the same object
         // id, kind and point, so the route holds both before everything is erased.
         t.PlaceFitting(4, false, false);
         PartRecord record;
         record.m_idObject.id.Data1 = 0x51;
         record.m_nKind = 4;
         record.m_nPoint = 1;
         ASSERT_TRUE(t.M().AddPartRecord(record));
       },
       [](PlaceFittingsPageTest& t) {
         RouteElement element;
         return !t.M().GetElement(1, element, false);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MakeCommand(4);
    Open();
    // Has to follow Open, since one of the rows updates the buttons of the page's bar.
    k.setUp(*this);
    Ui("click 1119/tb:" + std::to_string(k.command));
    EXPECT_TRUE(k.done(*this));
    EXPECT_EQ(TestFields(c).m_state.m_nMode, 4) << "the edits keep the mode";
  }
}

TEST_F(PlaceFittingsPageTest, SuppressFittingsIsTakenForOkWithANotice) {
  Open();
  // The box starts clear, so the first check below is a real change.
  ASSERT_EQ(IsDlgButtonChecked(Page().m_hWnd, 1280), BST_UNCHECKED);
  kytyp::ClearHostCalls();
  Ui("check 1119/1280 1");
  EXPECT_EQ(TestFields(c).m_bFittingsSuppressed, 1);
  // TakeHostCalls also empties the log, so the count after the second switch is again 1 and not 2.
  // The notice comes for switching on and for switching off.
  auto shown = CallsNamed(kytyp::TakeHostCalls(), "IKyContext::showMessage");
  ASSERT_EQ(shown.size(), 1u);
  // The quotation marks are part of the message itself.
  EXPECT_EQ(Narrow(shown[0].args.at(0)), "\"Press OK for apply changes!\"");
  Ui("check 1119/1280 0");
  EXPECT_EQ(TestFields(c).m_bFittingsSuppressed, 0);
  EXPECT_EQ(CallsNamed(kytyp::TakeHostCalls(), "IKyContext::showMessage").size(), 1u);
}

// ---- Buttons ----

TEST_F(PlaceFittingsPageTest, EachModeChecksItsOwnButtonOnly) {
  // The rows run on one page without a reset, so each also proves that the button of the row
  // before was released. The last two go back to 30 and then to 4, where no button is checked.
  const struct {
    int mode;
    std::set<int> checked;
  } cases[] = {{4, {}},      {29, {}},     {30, {1685}}, {31, {1741}}, {32, {1747}}, {33, {1746}},
               {34, {1755}}, {35, {1711}}, {36, {}},     {37, {}},     {30, {1685}}, {4, {}}};
  Open();
  // A button checked outside SetMode: the first row, mode 4, must release it as well.
  SetToolbarButtonChecked(Page().m_hManualBar, 1711, true);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mode);
    Page().SetMode(k.mode);
    EXPECT_EQ(TestFields(c).m_state.m_nMode, k.mode);
    EXPECT_EQ(Checked(), k.checked);
  }
}

// Erase and edit need a selected point or fitting and the enabling argument. Change placement also
// needs a placed element of an ordinary kind, not 38 or 39, with no connected objects and no part
// at an end.
TEST_F(PlaceFittingsPageTest, SelectionButtonsFollowTheSelectedFitting) {
  const struct {
    const char* name;
    int selectedPoint;
    int fittingKind; // 0: no placed fitting selected
    bool element, connected, partAtEnd;
    bool enable;
    bool erase, change, edit; // 1693, 1712, 1742
  } cases[] = {
      {"nothing selected", -1, 0, false, false, false, true, false, false, false},
      {"a marker point, false", 1, 0, false, false, false, false, false, false, false},
      {"a marker point", 1, 0, false, false, false, true, true, false, true},
      {"an assembled bend", -1, 38, true, false, false, true, true, false, true},
      {"a joint of tubes", -1, 39, true, false, false, true, true, false, true},
      {"a free angle", -1, 4, true, false, false, true, true, true, true},
      {"a free angle, false", -1, 4, true, false, false, false, false, false, false},
      {"an angle with connected parts", -1, 4, true, true, false, true, true, false, true},
      {"an angle with a part at an end", -1, 4, true, false, true, true, true, false, true},
      {"an angle without its record", -1, 4, false, false, false, true, true, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MakeCommand(4);
    Open();
    TestFields(c).m_nSelectedPoint = k.selectedPoint;
    // Kind 0 leaves the selected fitting at its default, so only the selected point can count in
    // those rows.
    if (k.fittingKind) {
      TestFields(c).m_selectedFitting.m_idObject.id.Data1 = 0x51;
      TestFields(c).m_selectedFitting.m_nKind = k.fittingKind;
      TestFields(c).m_selectedFitting.m_nPoint = 1;
    }
    // Without an element the selection names a fitting the route has no record of, as in the last
    // row.
    if (k.element)
      PlaceFitting(k.fittingKind, k.connected, k.partAtEnd);
    // Through the seam, as the routing command calls it.
    for (const int command : {1693, 1712, 1742})
      SetToolbarButtonEnabled(Page().m_hManualBar, command, true);
    // All three buttons were switched on just before, so each one found off was switched off by
    // this call.
    TestFields(c).m_pWizard->UpdateButtons(k.enable);
    EXPECT_EQ(Enabled(1693), k.erase);
    EXPECT_EQ(Enabled(1712), k.change);
    EXPECT_EQ(Enabled(1742), k.edit);
  }
}

TEST_F(PlaceFittingsPageTest, TheBarsHoldTheirButtonsInOrderWithTheirPictures) {
  Open();
  // The manual bar's 13 commands break into rows after the sixth, 1755, and the ninth, 1753,
  // leaving four for the last row.
  const struct {
    HWND bar;
    std::vector<int> commands;
    HIMAGELIST images, disabled;
  } bars[] = {{Page().m_hManualBar,
               {1682, 1685, 1741, 1747, 1746, 1755, 1719, 1720, 1753, 1711, 1693, 1712, 1742},
               Page().m_hManualImages,
               Page().m_hManualDisabled},
              {Page().m_hAutoBar, {1698, 1694}, Page().m_hAutoImages, Page().m_hAutoDisabled}};
  const std::set<int> checkable(std::begin(kCheckable), std::end(kCheckable));
  for (const auto& b : bars) {
    ASSERT_EQ(GetToolbarButtonCount(b.bar), static_cast<int>(b.commands.size()));
    // One picture per button in both the normal and the disabled list; the loop below ties button
    // i to picture i, so a picture left out would shift all that follow.
    EXPECT_EQ(ImageList_GetImageCount(b.images), static_cast<int>(b.commands.size()));
    EXPECT_EQ(ImageList_GetImageCount(b.disabled), static_cast<int>(b.commands.size()));
    int cx = 0, cy = 0;
    ImageList_GetIconSize(b.images, &cx, &cy);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 20);
    for (size_t i = 0; i < b.commands.size(); ++i) {
      TBBUTTON button{};
      ASSERT_TRUE(GetToolbarButtonByIndex(b.bar, static_cast<int>(i), &button));
      EXPECT_EQ(button.idCommand, b.commands[i]);
      EXPECT_EQ(button.iBitmap, static_cast<int>(i));
      // The insertion and selection buttons are a check group; the rest are plain.
      EXPECT_EQ((button.fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP, checkable.count(b.commands[i]) > 0)
          << b.commands[i];
    }
  }
  // Rows of six, three and four buttons.
  for (const int command : {1755, 1753})
    EXPECT_NE(State(Page().m_hManualBar, command) & TBSTATE_WRAP, 0) << command;
}

TEST_F(PlaceFittingsPageTest, WeldButtonsOnlyForWeldPipelines) {
  // Type 4 is the weld pipeline; 1 stands for the others.
  for (const int type : {4, 1}) {
    SCOPED_TRACE(type);
    MakeCommand(type);
    Open();
    for (const int command : {1741, 1747, 1746, 1755})
      EXPECT_EQ(IsToolbarButtonVisible(Page().m_hManualBar, command), type == 4) << command;
    // 1685 is there for both types. Only its row break changes: with the four weld buttons hidden,
    // 1682 and 1685 make up the first row.
    const BYTE state = State(Page().m_hManualBar, 1685);
    EXPECT_NE(state & TBSTATE_ENABLED, 0);
    // Without the weld buttons 1685 ends the first row.
    EXPECT_EQ((state & TBSTATE_WRAP) != 0, type != 4);
    // The break after 1755 stays set for both types, even when the button is hidden.
    EXPECT_NE(State(Page().m_hManualBar, 1755) & TBSTATE_WRAP, 0);
  }
}

TEST_F(PlaceFittingsPageTest, SuppressedFittingsLockEveryPlacingButton) {
  for (const bool suppressed : {true, false}) {
    SCOPED_TRACE(suppressed);
    MakeCommand(4);
    // Set before the page opens, so this tests what the page makes of the flag when it's created,
    // not the reaction to a click on box 1280.
    TestFields(c).m_bFittingsSuppressed = suppressed ? 1 : 0;
    Open();
    EXPECT_EQ(IsDlgButtonChecked(Page().m_hWnd, 1280), suppressed ? BST_CHECKED : BST_UNCHECKED);
    for (const int command : {1682, 1685, 1741, 1747, 1746, 1755, 1719, 1720, 1711, 1698, 1694})
      EXPECT_EQ(Enabled(command), !suppressed) << command;
    // The selection buttons are off either way (nothing selected); "Erase all tubes" stays.
    for (const int command : {1693, 1712, 1742})
      EXPECT_FALSE(Enabled(command)) << command;
    // Not in the list above, because suppressing the fittings leaves the tubes alone.
    EXPECT_TRUE(Enabled(1753));
  }
}

TEST_F(PlaceFittingsPageTest, TooltipsNameTheButtons) {
  Open();
  const struct {
    UINT command;
    const char* text;
  } rows[] = {{1682, "Update Point-fitting markers"},
              {1685, "Insert Point-fitting"},
              {1741, "Insert Assembled Bend"},
              {1747, "Insert joint of tubes"},
              {1746, "Insert flange joint"},
              {1755, "Insert tube cutting-in and start new route"},
              {1719, "Hide Point-fitting markers"},
              {1720, "Erase all fittings"},
              {1753, "Erase all tubes"},
              {1711, "Select Point-fitting"},
              {1693, "Erase selected Point-fitting"},
              {1712, "Change placement of selected Point-fitting"},
              {1742, "Edit parameters of selected Point-fitting"},
              {1698, "Auto build Point-fittings"},
              {1694, "Auto build all fittings"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // Asks for the text the way a tooltip control does, with the button's command as idFrom, so no
    // mouse or hovering is needed. The page answers by setting lpszText.
    NMTTDISPINFOW info{};
    info.hdr.code = TTN_GETDISPINFOW;
    info.hdr.idFrom = row.command;
    SendMessageW(Page().m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(Narrow(info.lpszText), row.text);
  }
}

// ---- The fitting menu ----

TEST_F(PlaceFittingsPageTest, TheMenuOffersDefaultsExchangesAndBuiltFittings) {
  // Each row calls the menu builder directly with a pipeline type, candidate kinds and a number of
  // segments. Elbow C is missing everywhere because its state is 0, and Elbow D because a default
  // has already been taken. Entries 38 to 41 appear for type 4 only.
  const struct {
    const char* name;
    int type;
    std::vector<int> kinds;
    // The segments meeting at the point: 1 at a route end, 2 at a corner or straight point, 3 at a
    // tee. With 3 the tube joints and the assembled bend aren't offered, even when they're
    // candidates.
    int segments;
    // The exact text, separators included. At a weld route end with kind 40 the group of elbows
    // and the flange joint are parted by two separators; without 40 no separator trails. Kind 27
    // is where the walk over the kinds ends, so elbows listed after it don't appear.
    const char* menu;
  } cases[] = {
      {"a weld corner",
       4,
       {4, 26, 38, 3, 2, 27},
       2,
       "Elbow A 4/1 | Elbow B 4/2 | Elbow E 4/2 | - | Bend R50 26/1 | - | Tee 3/2 | - | "
       "Virtual fitting (Breaking of pipes) 27/2 | - | Assembled welded bend 38/2"},
      {"the same corner of another type",
       1,
       {4, 26, 38, 3, 2, 27},
       2,
       "Elbow A 4/1 | Elbow B 4/2 | Elbow E 4/2 | - | Bend R50 26/1 | - | Tee 3/2 | - | "
       "Virtual fitting (Breaking of pipes) 27/2"},
      {"27 first stops the menu", 1, {27, 4}, 2, "Virtual fitting (Breaking of pipes) 27/2"},
      {"a weld straight point",
       4,
       {6, 3, 2, 39, 40, 41, 27},
       2,
       "Tee 3/2 | - | Virtual fitting (Breaking of pipes) 27/2 | - | Joint of Tubes 39/2 | Flange Joint 40/2 | - | "
       "Tube cutting-in and start new route 41/0"},
      {"a straight point of another type",
       2,
       {6, 3, 2, 39, 40, 41, 27},
       2,
       "Tee 3/2 | - | Virtual fitting (Breaking of pipes) 27/2"},
      {"a weld route end", 4, {4, 40}, 1, "Elbow A 4/1 | Elbow B 4/2 | Elbow E 4/2 | - | - | Flange Joint 40/2"},
      {"a weld route end without 40", 4, {4}, 1, "Elbow A 4/1 | Elbow B 4/2 | Elbow E 4/2"},
      {"a weld tee point", 4, {3, 40, 39, 38}, 3, "Tee 3/2 | -"},
      {"kinds without categories", 4, {5, 25}, 2, ""},
      {"no kinds", 4, {}, 2, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const PipelineSettings settings = Pipeline(k.type);
    // The kinds go in as pointer and count; in the row without kinds the count is 0 and the
    // pointer may be null.
    EXPECT_EQ(MenuText(MakeFittingMenuEntries(settings, k.kinds.data(), static_cast<int>(k.kinds.size()), k.segments)),
              k.menu);
  }
}

TEST_F(PlaceFittingsPageTest, ChooseFittingTakesTheMenuChoice) {
  // The number in a menu line skips separators. For kinds 4 and 26 the choices are Elbow A 1,
  // Elbow B 2, Elbow E 3 and Bend R50 4, so "menu 3" must give key 15.
  const struct {
    const char* name;
    int point;
    std::vector<int> kinds;
    const char* action; // a `ui menu` line, or "" for none
    bool chosen;
    int kind;
    int key; // 0: no part key
  } cases[] = {
      {"the default", 1, {4, 26}, "menu 1", true, 4, 11},
      {"an exchange", 1, {4, 26}, "menu 3", true, 4, 15},
      {"a bend", 1, {4, 26}, "menu 4", true, 26, 21},
      {"the assembled bend", 1, {4, 38}, "menu 4", true, 38, 0},
      {"closed without a choice", 1, {4, 26}, "", false, 0, 0},
      {"an item the menu lacks", 1, {4}, "menu 9", false, 0, 0},
      {"no candidate kinds", 1, {}, "menu 1", false, 0, 0},
      {"an unknown point", 77, {4}, "menu 1", false, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    MakeCommand(4);
    Open();
    // The candidates are written straight into point 1, without validating the route, so the menu
    // depends on the row alone. Point 77 doesn't exist; its row still prepares point 1.
    KyrIntArray& kinds = M().FindPoint(1)->m_fittingKinds;
    kinds.RemoveAll();
    for (const int kind : k.kinds)
      kinds.Add(kind);
    kywin::TakeUiLog();
    if (*k.action) {
      const kywin::UiParse p = kywin::ParseUi(k.action);
      ASSERT_TRUE(p.action.has_value());
      // Queued but not pumped: the action waits until ChooseFitting shows the menu.
      kywin::QueueUi(*p.action);
    }
    // -5 is neither a kind nor a key of the fixture, so an output that was written can be told
    // from one left alone.
    int kind = -5;
    DbId key = KeyOf(-5);
    EXPECT_EQ(TestFields(c).m_pWizard->ChooseFitting(k.point, kind, key), k.chosen);
    if (k.chosen) {
      EXPECT_EQ(kind, k.kind);
      EXPECT_EQ(key, KeyOf(k.key));
    } else {
      EXPECT_EQ(kind, -5) << "nothing chosen leaves the outputs";
    }
    EXPECT_TRUE(Page().m_entries.empty()) << "the entries live only while the menu is shown";
    // Where no menu opens, as with no candidates or an unknown point, the queued choice may still
    // be waiting. It's removed so that it can't answer the menu of the next row.
    kywin::TakeLeftoverUi();
  }
}

// A menu command is 16 bits wide: entries past command 0xFFFF are traced and left out, the
// last one kept is still chosen by its command.
TEST_F(PlaceFittingsPageTest, EntriesBeyondTheLastMenuCommandAreLeftOut) {
  Open();
  PipelineSettings& settings = M().GetPipelineSettings();
  FittingCategory many;
  // The fixture has no category of kind 5, so the one added here is the first of its kind and gets
  // used.
  many.m_nId = 5;
  // 65537 entries have indexes 0 to 0x10000. Commands are index + 1, so index 0xFFFE gets the last
  // command, 0xFFFF, and the two entries after it are left out.
  const int count = 0xFFFF + 2;
  many.m_entries.SetSize(count);
  for (int i = 0; i < count; ++i) {
    // State 2, because of several defaults in a category only the first would be offered.
    many.m_entries[i].m_nState = 2;
    many.m_entries[i].m_idReference = KeyOf(100 + i);
  }
  settings.m_categories.Add(many);
  KyrIntArray& kinds = M().FindPoint(1)->m_fittingKinds;
  kinds.RemoveAll();
  kinds.Add(5);
  // Drops older traces, so the one looked for below was written by these two menus.
  monitor::Take();
  // Command 65535 is the entry with index 0xFFFE and so has key 100 + 0xFFFE; command 1 has index
  // 0 and key 100.
  for (const auto& [command, chosen, key] : {std::tuple{"menu 65535", true, 100 + 0xFFFE}, {"menu 1", true, 100}}) {
    SCOPED_TRACE(command);
    const kywin::UiParse p = kywin::ParseUi(command);
    ASSERT_TRUE(p.action.has_value());
    kywin::QueueUi(*p.action);
    int kind = 0;
    DbId partKey;
    EXPECT_EQ(TestFields(c).m_pWizard->ChooseFitting(1, kind, partKey), chosen);
    EXPECT_EQ(kind, 5);
    EXPECT_TRUE(partKey == KeyOf(key));
  }
  const std::vector<std::string> traces = MonitorTraces();
  EXPECT_TRUE(HasTrace(traces, "fitting menu entry beyond 0xFFFE left out"));
  kywin::TakeUiLog();
}

TEST_F(PlaceFittingsPageTest, MenuEntriesAreMeasuredAndDrawnWithTheirPictures) {
  Open();
  const auto entry = [](const char16_t* name, int kind, int state) {
    FittingMenuEntry e;
    e.m_strName = name;
    e.m_nKind = kind;
    e.m_nState = state;
    return e;
  };
  ASSERT_EQ(ImageList_GetImageCount(Page().m_hKindImages), 18);
  // The entries are put into the page by hand, so measuring and drawing can be tested by messages
  // without a menu being shown.
  Page().m_entries = {entry(u"Elbow A", 4, 1), entry(u"Tube cutting-in and start new route", 41, 0),
                      entry(u"Joint of Tubes", 39, 2)};
  TEXTMETRICW metrics{};
  HDC screen = GetDC(nullptr);
  GetTextMetricsW(screen, &metrics);
  ReleaseDC(nullptr, screen);
  // Asks about entry 1: the item id is its command, 2, and the item data its index, 1. Width and
  // height go in as 0 and are filled by the page.
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, 2, 0, 0, 1};
  SendMessageW(Page().m_hWnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  EXPECT_EQ(measure.itemHeight, 18u);
  // The widest name has 35 characters.
  EXPECT_EQ(measure.itemWidth, static_cast<UINT>(35 * metrics.tmAveCharWidth + 36));

  // Which pictures belong to which entry: entry 0 is kind 4 in state 1, so pictures 7 and 4; entry
  // 1 is kind 41 in state 0, so 17 and 2; entry 2 is kind 39 in state 2, so 15 and 3.
  const struct {
    ULONG_PTR entry;
    UINT itemState;
    int kindImage, stateImage;
  } cases[] = {{0, 0, 7, 4}, {1, ODS_SELECTED, 17, 2}, {2, 0, 15, 3}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.entry);
    HDC dc = GetDC(Page().m_hWnd);
    // The item rectangle starts at 10,40 and is 18 high, the height measured above. A picture of
    // 15 leaves 3 over, so its top is 40 + 1 = 41.
    DRAWITEMSTRUCT draw{
        ODT_MENU,          0,      static_cast<UINT>(k.entry + 1), ODA_DRAWENTIRE, k.itemState, nullptr, dc,
        {10, 40, 250, 58}, k.entry};
    SendMessageW(Page().m_hWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw));
    ReleaseDC(Page().m_hWnd, dc);
    // The recorded paint lines are joined so that each find below is independent of the order of
    // drawing.
    std::string paint;
    for (const std::u16string& line : kywin::LastPaint(Page().m_hWnd))
      paint += Narrow(line) + "\n";
    // Pictures 15 high centred in 18 (top 41), 18 apart; the name 36 to the right.
    EXPECT_NE(paint.find("image " + std::to_string(k.kindImage) + " of 18 (15x15) at 10,41"), std::string::npos)
        << paint;
    EXPECT_NE(paint.find("image " + std::to_string(k.stateImage) + " of 18 (15x15) at 28,41"), std::string::npos)
        << paint;
    EXPECT_NE(paint.find("text 46,40,250,58 \"" +
                         Narrow(static_cast<const WCHAR*>(Page().m_entries[k.entry].m_strName)) + "\""),
              std::string::npos)
        << paint;
  }
  // Puts the page back to having no entries, its state whenever no menu is shown.
  Page().m_entries.clear();
}

TEST_F(PlaceFittingsPageTest, EntryPicturesByKindAndState) {
  // Kinds without a picture of their own, such as 1 and 12, get picture 0.
  const std::pair<int, int> kinds[] = {{2, 10},  {3, 9},   {4, 7},   {5, 8},   {6, 6},   {25, 12}, {26, 11},
                                       {27, 13}, {38, 14}, {39, 15}, {40, 16}, {41, 17}, {1, 0},   {12, 0}};
  for (const auto& [kind, image] : kinds)
    EXPECT_EQ(FittingKindImage(kind), image) << kind;
  // Only states 1 and 2 have their own pictures; the others share picture 2 with state 0.
  const std::pair<int, int> states[] = {{1, 4}, {2, 3}, {0, 2}, {4, 2}, {5, 2}};
  for (const auto& [state, image] : states)
    EXPECT_EQ(FittingStateImage(state), image) << state;
}

// ---- Layout and life ----

TEST_F(PlaceFittingsPageTest, LayoutStretchesTheBoxesAndTheSwitch) {
  Open();
  const int margin = RoutePageMargin(), twice = RoutePageDoubleMargin();
  // Two sizes, so that positions fixed for one of them would fail with the other.
  for (const SIZE size : {SIZE{400, 360}, SIZE{520, 480}}) {
    SCOPED_TRACE(size.cx);
    // The message carries the new client size, width in the low word and height in the high word.
    // The layout has to follow these numbers.
    SendMessageW(Page().m_hWnd, WM_SIZE, 0, MAKELPARAM(size.cx, size.cy));
    for (const int id : {1274, 1275, 1278}) {
      RECT r{};
      GetChildRect(Page().m_hWnd, GetDlgItem(Page().m_hWnd, id), &r);
      EXPECT_EQ(r.left, margin) << id;
      EXPECT_EQ(r.right - r.left, size.cx - twice) << id;
      // Only the last box is tied to the bottom edge of the page; the other two are checked for
      // left edge and width.
      if (id == 1278) {
        EXPECT_EQ(r.bottom, size.cy - margin);
      }
    }
    RECT box{};
    GetChildRect(Page().m_hWnd, GetDlgItem(Page().m_hWnd, 1280), &box);
    // The switch is narrower than the boxes by two more double margins: page width less three of
    // them, where a box loses one.
    EXPECT_EQ(box.right - box.left, size.cx - 3 * twice);
  }
}

TEST_F(PlaceFittingsPageTest, NothingIsLiveAfterTheWizardCloses) {
  Open();
  // This click also validates the route, which gives point 1 the candidate kinds the menu needs.
  Ui("click 1119/tb:1685");
  const kywin::UiParse p = kywin::ParseUi("menu 1");
  ASSERT_TRUE(p.action.has_value());
  kywin::QueueUi(*p.action);
  int kind = 0;
  DbId key;
  EXPECT_TRUE(TestFields(c).m_pWizard->ChooseFitting(1, kind, key));
  // Closes the windows while the command and the wizard object still exist, so the page's handles
  // can be read afterwards. They must have been set back to null.
  d->DestroyWizard();
  EXPECT_EQ(Page().m_hWnd, nullptr);
  EXPECT_EQ(Page().m_hManualBar, nullptr);
  EXPECT_EQ(Page().m_hKindImages, nullptr);
  // The command's own objects have to go before counting, because the counts in m_live were taken
  // before any command existed. The reset in TearDown then finds an empty pointer and does
  // nothing.
  c.reset();
  EXPECT_EQ(kywin::Live(), m_live);
}

} // namespace placepage
