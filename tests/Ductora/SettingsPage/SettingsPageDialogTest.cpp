// The pipeline settings page in the wizard on the stand-in host: a weld-joint pipeline whose
// tubes category holds a tube type with a table of sizes ("Tube_Type", "Tube_Series",
// "Passage", "R_isg" 120), one without outer diameters and one whose database entry is no tube
// type; the type combo, the tube list and its icons, the value menus, the in-place editor, the
// tool bar's references and nothing left alive afterwards.

#include "RouteCommandsTestUtil.h"

#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/PipelineSettingsPage.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "RouteDlg/RouteWizardUtils.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <CommonImageLists.h>
#include <KyCoreHost.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <memory>
#include <string>
#include <vector>

namespace settingspage {

using namespace routecmdtest;

// Characters outside ASCII become '?', so UTF-16 text from the page can be compared with plain
// literals and printed in failure messages.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t ch : text)
    out += ch < 0x80 ? static_cast<char>(ch) : '?';
  return out;
}

// Only the field that matches the type is filled: the number here, the text in Txt. The other
// keeps its default.
kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

kytyp::ParamImage Txt(const char16_t* name, const char16_t* value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_TEXT;
  image.text = value;
  return image;
}

// Database() and Pipeline() both turn the same raw bits into an id here, which is what ties a
// route's entry to its parameters in the browser.
DbId Key(ULONGLONG bits) { return kytyp::DbIdFromBits(bits); }

// Used twice, so both uses must agree: Database() creates the folder and its elements under this
// path, and Pipeline() opens it again to get its id and handle.
constexpr const char16_t* kFolder = u"KYR System/Pipe_Route_Fittings_References/4/1";
// A tube type with a table of sizes; one without outer diameters; one that is no tube type.
constexpr ULONGLONG kTable = 0x101;
constexpr ULONGLONG kSingle = 0x102;
constexpr ULONGLONG kNoType = 0x103;
// The table's rows: B, s, Passage.
const double kRows[][3] = {{57, 3, 50}, {57, 3.5, 50}, {76, 4, 65}, {100, 4, 90}, {100, 5, 90}};

// Fixture whose set-up fills the database and builds the command but leaves the wizard closed.
// Tests can therefore change the route's settings first and then call Open(), so that the page
// starts from the changed state. After that they drive the page through Play() and check both the
// stored settings and the text and icons in the lists.
class SettingsPageTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    // The main window and the two shared image lists are created before the count is taken. They
    // then belong to the baseline and are not reported as leftovers by the test that compares live
    // objects at the end.
    kytyp::HostMainWindow();
    ResetRoutePageMetrics();
    GetCommonImageList16x16();
    GetCommonImageListDisabled16x16();
    m_live = kywin::Live();
    // The database comes before the command, because Pipeline() opens the tubes folder that is
    // added here.
    Database();
    MakeCommand();
  }
  // The global pointer is cleared before the command is destroyed, so it cannot outlast it.
  // Resetting c is harmless when a test has already done so. Leftover windows are collected only
  // once the command and its wizard are gone.
  void TearDown() override {
    gpActiveRoutingCommand = nullptr;
    c.reset();
    kywin::TakeLeftoverUi();
    CommandsHost::TearDown();
  }
  // Adds three elements to one folder. Only the first two also get a browser node with tube
  // parameters; the rod stays a bare element, and so choosing it raises the warning.
  void Database() {
    ASSERT_TRUE(kytyp::AddDbFolder(u"KYR System/Pipe_Route_Fittings_References/4", u"Weld joint", 4));
    ASSERT_TRUE(kytyp::AddDbFolder(kFolder, u"Tubes", 0));
    const struct {
      ULONGLONG key;
      const char16_t* name;
      const char16_t* comment;
      bool table;
    } elements[] = {
        {kTable, u"Tube 57x3", u"57/3", true}, {kSingle, u"Tube 89", u"89/4", false}, {kNoType, u"Rod", u"", false}};
    for (const auto& e : elements) {
      kytyp::DbElementImage element;
      element.id = e.key;
      element.folder = kFolder;
      element.name = e.name;
      element.text = e.comment;
      element.stamp = 1;
      ASSERT_TRUE(kytyp::AddDbElement(element));
    }
    ASSERT_TRUE(kytyp::AddDbTable(kTable, 3));
    ASSERT_TRUE(kytyp::SetDbTableColumns(kTable, {u"B", u"s", u"Passage"}));
    // The cells must follow the column order set above: B, s, Passage. Diameters 57 and 100 occur
    // in two rows each, with different walls, so the tests can tell a list of distinct diameters
    // from a list of rows.
    for (const auto& row : kRows) {
      std::vector<kytyp::DbCell> cells(3);
      for (int i = 0; i < 3; ++i)
        cells[i].number = row[i];
      ASSERT_TRUE(kytyp::AddDbTableRow(kTable, cells));
    }
    // This table has a column but no rows, so the tube has no diameters to offer in a menu and its
    // sizes are typed in the editor.
    ASSERT_TRUE(kytyp::AddDbTable(kSingle, 1));
    ASSERT_TRUE(kytyp::SetDbTableColumns(kSingle, {u"B"}));
    const std::vector<kytyp::ParamImage> round = {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"),
                                                  Txt(u"strTheSubType", u"Round")};
    std::vector<kytyp::ParamImage> table = round;
    // R_isg 120 is above the bend radius of 50 that Pipeline() sets, so opening the page visibly
    // changes the route's radius.
    for (const auto& p : {Num(u"B", 57), Num(u"s", 3), Num(u"Tube_Type", 1), Num(u"Tube_Series", 2),
                          Num(u"Passage", 50), Num(u"R_isg", 120)})
      table.push_back(p);
    kytyp::AddBrowserNode(u"Tube 57x3", Key(kTable), table);
    std::vector<kytyp::ParamImage> single = round;
    single.push_back(Num(u"B", 89));
    single.push_back(Num(u"s", 4));
    kytyp::AddBrowserNode(u"Tube 89", Key(kSingle), single);
  }
  // Fills one set of pipeline settings, used for the route and for the catalogue entries alike.
  // The joint defaults come first; the values below then overwrite them, so the tests do not
  // depend on the defaults for these fields.
  static void Pipeline(PipelineSettings& s, int type, const char16_t* name) {
    FillJointDefaults(type, s);
    s.m_strName = name;
    s.m_dDiameter = 57;
    s.m_dWall = 3;
    s.m_dMinBendRadius = 50;
    s.m_dMinStraight = 40;
    s.m_dMinPipeLength = 100;
    s.m_dMaxPipeLength = 6000;
    // The low 18 bits, 0x1 to 0x20000, which cover each row bit the tests look up.
    s.m_dwParamFlags = 0x3FFFF;
    FittingCategory tubes;
    tubes.m_nId = 1;
    tubes.m_strName = u"Tubes";
    MObjPtr<IKyDbFolder> folder;
    folder.Attach(gpKyBrowser->openPath(kFolder, 0, 0));
    // When the folder cannot be opened the category keeps its default id and handle, and no
    // assertion fails here.
    if (folder) {
      folder->getId(&tubes.m_idFolder);
      tubes.m_nFolderHandle = folder->getHandle();
    }
    // State 1 marks the chosen tube. In the list, state 1 shows as image 4, state 2 as image 3 and
    // state 0 as image 2.
    const struct {
      ULONGLONG key;
      const char16_t* name;
      const char16_t* comment;
      int state;
    } entries[] = {{kTable, u"Tube 57x3", u"57/3", 1}, {kSingle, u"Tube 89", u"89/4", 2}, {kNoType, u"Rod", u"", 0}};
    for (const auto& e : entries) {
      FittingEntry entry;
      entry.m_strName = e.name;
      entry.m_strSecond = e.comment;
      entry.m_nCategory = 1;
      entry.m_idReference = Key(e.key);
      entry.m_nState = e.state;
      tubes.m_entries.Add(entry);
    }
    s.m_categories.Add(tubes);
  }
  // Builds the command with its wizard, then replaces the settings and catalogue with known ones.
  // The command owns the wizard through m_pWizard; d is only a typed view of it and must not be
  // used after c is reset.
  void MakeCommand() {
    c = std::make_unique<kyrCmdPiping>();
    TestFields(c).m_pWizard = MakeRouteWizardDialog(*c);
    d = static_cast<RouteWizardDialog*>(TestFields(c).m_pWizard.get());
    ASSERT_EQ(c->InitGraphics(), S_OK);
    Pipeline(S(), 4, u"Weld joint");
    TestFields(c).m_catalogue.RemoveAll();
    for (const auto& [type, name] : {std::pair{4, u"Weld joint"}, std::pair{1, u"External cone"}}) {
      PipelineSettings entry;
      Pipeline(entry, type, name);
      // The catalogue entries get 10 and 5 where the route has 50 and 40. If a change of type
      // copied these two values from the catalogue, the difference would show.
      entry.m_dMinBendRadius = 10;
      entry.m_dMinStraight = 5;
      TestFields(c).m_catalogue.Add(entry);
    }
    TestFields(c).m_pCatalogue = &TestFields(c).m_catalogue;
    // This catalogue belongs to the process and would carry entries over from an earlier test, so
    // it is emptied before the one entry is added.
    GetProcessTubeJointCatalogue().RemoveAll();
    GetProcessTubeJointCatalogue().Add(TestFields(c).m_catalogue[0]);
  }
  // The wizard on page 1.
  void Open() {
    ASSERT_TRUE(d->CreateWizard(nullptr, 1));
    ASSERT_EQ(d->GetActivePage(), 1);
    page = &d->SettingsPage();
    ASSERT_TRUE(page->m_hWnd);
    tubes = GetDlgItem(page->m_hWnd, IDC_PSP_TUBES);
    params = GetDlgItem(page->m_hWnd, IDC_PSP_PARAMS);
    // Drops what opening the wizard logged, so that a later look at the log sees only the test's
    // own actions.
    kywin::TakeUiLog();
  }
  KyRouteManager& M() { return TestFields(c).m_routeManager; }
  PipelineSettings& S() { return M().GetPipelineSettings(); }
  FittingCategory& Tubes() { return S().m_categories[0]; }
  // Queues all the actions before pumping once. A menu choice or typed text is thus already
  // waiting when an earlier click opens the menu or the editor. A line that does not parse fails
  // the test before anything is pumped.
  static void Play(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const kywin::UiParse p = kywin::ParseUi(line);
      ASSERT_TRUE(p.action.has_value()) << line << ": " << p.error;
      kywin::QueueUi(*p.action);
    }
    kywin::PumpUi();
  }
  // The buffer starts zeroed and one character is held back from the list's limit, so a cell
  // without text reads as an empty string.
  static std::string Cell(HWND list, int row, int column) {
    WCHAR text[260] = {};
    LVITEMW read{};
    read.iSubItem = column;
    read.pszText = text;
    read.cchTextMax = 259;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&read));
    return Narrow(text);
  }
  static int Count(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }
  // The tube list as "name|comment|image".
  std::vector<std::string> TubeRows() {
    std::vector<std::string> rows;
    for (int r = 0; r < Count(tubes); ++r) {
      LVITEMW read{};
      // Only the image is asked for here; the two texts are read through Cell().
      read.mask = LVIF_IMAGE;
      read.iItem = r;
      SendMessageW(tubes, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
      rows.push_back(Cell(tubes, r, 0) + "|" + Cell(tubes, r, 1) + "|" + std::to_string(read.iImage));
    }
    return rows;
  }
  // The stored states in entry order, checked next to TubeRows() so that the data and the display
  // are both covered.
  std::vector<int> States() {
    std::vector<int> states;
    for (int e = 0; e < Tubes().m_entries.GetSize(); ++e)
      states.push_back(Tubes().m_entries[e].m_nState);
    return states;
  }
  // The row of the parameter with that bit, or -1.
  int Row(DWORD bit) {
    // Rows are found by the parameter bit in their item data, not by position, because rows come
    // and go with the chosen tube.
    for (int r = 0; r < Count(params); ++r) {
      LVITEMW read{};
      read.mask = LVIF_PARAM;
      read.iItem = r;
      SendMessageW(params, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
      if (static_cast<DWORD>(read.lParam) == bit)
        return r;
    }
    return -1;
  }
  // A hidden row gives "(no row)", which keeps it apart from a row whose value is empty.
  std::string Value(DWORD bit) {
    const int row = Row(bit);
    return row < 0 ? "(no row)" : Cell(params, row, 1);
  }
  // The row number is worked out when the string is built. In a list passed to Play() that happens
  // before the first action runs, so a row must not move because of an earlier action in the same
  // list.
  std::string ValueCell(DWORD bit) { return "cell 1104/1244 " + std::to_string(Row(bit)) + " 1"; }
  // The handle alone is not enough, since the editor window may exist while hidden.
  bool EditorShown() { return page->m_hEditor && IsWindowVisible(page->m_hEditor); }
  // The script events fired since the host calls were cleared.
  static std::vector<std::string> FiredEvents() {
    // Returns the names in call order. Neither name is contained in the other, so a call matches
    // one at most; calls to other script events are skipped.
    std::vector<std::string> events;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call.rfind("IKyPartObject::fireScriptEvent", 0) == 0 && call.args.size() > 1)
        for (const char* name : {"OnScriptDialog", "OnDialog"})
          if (Narrow(call.args[1]).find(name) != std::string::npos) {
            events.push_back(name);
            break;
          }
    return events;
  }
  bool Enabled(int command) {
    return SendMessageW(page->m_hToolbar, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
  }

  // Owns the command and, through it, the wizard. The raw pointers and window handles below are
  // borrowed from that wizard.
  std::unique_ptr<kyrCmdPiping> c;
  RouteWizardDialog* d = nullptr;
  PipelineSettingsPage* page = nullptr;
  HWND tubes = nullptr;
  HWND params = nullptr;
  // Live object counts from before the command was made.
  kywin::LiveCounts m_live;
};

// ---- Opening ----

TEST_F(SettingsPageTest, OpensWithTheCataloguesTypesAndTheRoutesTubes) {
  Open();
  HWND combo = GetDlgItem(page->m_hWnd, IDC_PSP_TYPE);
  // One line for each of the two entries in the command's catalogue, in catalogue order: Weld
  // joint, then External cone.
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, 1, 0), 1) << "item data: the joint kind";
  EXPECT_EQ(TubeRows(), (std::vector<std::string>{"Tube 57x3|57/3|4", "Tube 89|89/4|3", "Rod||2"}));
  // The selected reference's row is current, so Erase and Edit are on.
  EXPECT_EQ(SendMessageW(tubes, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
  EXPECT_TRUE(Enabled(ID_PSP_ERASE_REFERENCE));
  EXPECT_TRUE(Enabled(ID_PSP_EDIT_PARAMETERS));
  // Its tube type is found: no warning, its rows, and R_isg 120 raises the radius of 50.
  EXPECT_EQ(M().GetHeader().m_dwFlags & 0x20000000u, 0u);
  EXPECT_DOUBLE_EQ(S().m_dMinBendRadius, 120.0);
  EXPECT_EQ(Value(0x1), "57");
  EXPECT_EQ(Value(0x2), "3");
  EXPECT_EQ(Value(0x8000), "0") << "a passage belongs to pipeline type 9";
  EXPECT_EQ(Value(0x4000), "Normal");
  EXPECT_EQ(Value(0x40), "Drawn or cold-rolled");
}

TEST_F(SettingsPageTest, ARouteWithoutAKnownTypeTakesTheFirstCatalogueEntry) {
  // Neither number is in the catalogue, which holds only types 4 and 1.
  for (int type : {0, 7}) {
    SCOPED_TRACE(type);
    S().m_nPipelineType = type;
    S().m_strName = u"mine";
    Open();
    EXPECT_EQ(S().m_nPipelineType, 4);
    EXPECT_EQ(Narrow(std::u16string(static_cast<const WCHAR*>(S().m_strName))), "Weld joint");
    EXPECT_EQ(SendMessageW(GetDlgItem(page->m_hWnd, IDC_PSP_TYPE), CB_GETCURSEL, 0, 0), 0);
    // Closed at the end of each pass, since the next pass opens the wizard again with another
    // type.
    d->DestroyWizard();
  }
}

TEST_F(SettingsPageTest, AnotherTypeKeepsTheBendingRadiusAndStraightLength) {
  Open();
  // 33 differs from both the route's 40 and the catalogue's 5, so neither could be mistaken for a
  // kept value.
  S().m_dMinStraight = 33;
  const double radius = S().m_dMinBendRadius;
  Play({"select 1104/1240 External cone"});
  EXPECT_EQ(S().m_nPipelineType, 1);
  EXPECT_DOUBLE_EQ(S().m_dMinStraight, 33.0);
  EXPECT_DOUBLE_EQ(S().m_dMinBendRadius, radius);
  EXPECT_EQ(page->m_nTypeIndex, 1);
}

// ---- Tubes ----

TEST_F(SettingsPageTest, OnlyAnIconClickChoosesTheRoutesTube) {
  Open();
  const struct {
    const char* action;
    std::vector<int> states;
    std::vector<std::string> rows;
    bool warning;
  } cases[] = {
      // The label only makes the row current.
      {"cell 1104/1281 1 0", {1, 2, 0}, {"Tube 57x3|57/3|4", "Tube 89|89/4|3", "Rod||2"}, false},
      {"icon 1104/1281 Tube 89", {0, 1, 0}, {"Tube 57x3|57/3|2", "Tube 89|89/4|4", "Rod||2"}, false},
      // The chosen one again: nothing.
      {"icon 1104/1281 Tube 89", {0, 1, 0}, {"Tube 57x3|57/3|2", "Tube 89|89/4|4", "Rod||2"}, false},
      // A reference without a tube type: the warning, cleared by one that has one.
      {"icon 1104/1281 Rod", {0, 0, 1}, {"Tube 57x3|57/3|2", "Tube 89|89/4|2", "Rod||4"}, true},
      {"icon 1104/1281 #0", {1, 0, 0}, {"Tube 57x3|57/3|4", "Tube 89|89/4|2", "Rod||2"}, false},
  };
  // The cases form a chain: each starts from the states the one before it left, so their order
  // matters.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.action);
    Play({k.action});
    EXPECT_EQ(States(), k.states);
    EXPECT_EQ(TubeRows(), k.rows);
    EXPECT_EQ((M().GetHeader().m_dwFlags & 0x20000000u) != 0, k.warning);
    EXPECT_EQ(IsToolbarButtonVisible(d->GetHelpBar(), ID_RW_WARNING), k.warning) << "the wizard's warning button";
  }
}

TEST_F(SettingsPageTest, OneTubeCannotBeChosenAgainstItself) {
  // Done before Open(), so the page builds its list with a single row. Its state is 0, yet the
  // icon click must not turn it into 1.
  Tubes().m_entries.SetSize(1);
  Tubes().m_entries[0].m_nState = 0;
  Open();
  Play({"icon 1104/1281 #0"});
  EXPECT_EQ(States(), std::vector<int>{0});
}

TEST_F(SettingsPageTest, AChosenTubeBringsItsListsAndTheNearestSizes) {
  // The route asks for 80 x 4.2: the table's nearest diameter is 76, its one wall 4.
  S().m_dDiameter = 80;
  S().m_dWall = 4.2;
  // The first tube must not be the chosen one already, because clicking the icon of the chosen
  // tube does nothing.
  Tubes().m_entries[0].m_nState = 0;
  Tubes().m_entries[1].m_nState = 1;
  Open();
  TestFields(c).m_startConnection.m_dDiameter = 80; // the reference diameter the user asked for
  Play({"icon 1104/1281 #0"});
  // From 80 the table's diameters 57, 76 and 100 are 23, 4 and 20 away, so 76 wins.
  EXPECT_DOUBLE_EQ(S().m_dDiameter, 76.0);
  EXPECT_DOUBLE_EQ(S().m_dWall, 4.0);
  // The tube without outer diameters hides the making and series rows and edits in place.
  Play({"icon 1104/1281 #1"});
  // Row() returns -1 because these rows are gone altogether, not just empty.
  EXPECT_EQ(Row(0x40), -1);
  EXPECT_EQ(Row(0x4000), -1);
  EXPECT_TRUE(page->m_tube.noOuterDiameters);
  Play({ValueCell(0x1)});
  EXPECT_TRUE(EditorShown()) << "no list: the diameter is typed";
}

// ---- Menus ----

TEST_F(SettingsPageTest, NumberMenusListTheTubesSizes) {
  Open();
  // Menu ids count from 1000 over the distinct values. The diameters are 57, 76 and 100, so 1002
  // picks 100.
  Play({ValueCell(0x1), "menu 1002"});
  EXPECT_DOUBLE_EQ(S().m_dDiameter, 100.0);
  EXPECT_DOUBLE_EQ(S().m_dWall, 4.0) << "3 is no wall of 100: the first wall of the list";
  EXPECT_DOUBLE_EQ(TestFields(c).m_startConnection.m_dDiameter, 100.0)
      << "no reference tube: the reference diameter too";
  EXPECT_EQ(Value(0x1), "100");
  Play({ValueCell(0x2), "menu 1001"}); // the walls of 100: 4, 5
  EXPECT_DOUBLE_EQ(S().m_dWall, 5.0);
  EXPECT_EQ(Value(0x2), "5");
  // Nothing chosen changes nothing.
  Play({ValueCell(0x1)});
  EXPECT_DOUBLE_EQ(S().m_dDiameter, 100.0);
  // A tube with a list of diameters opens a menu here, and closing that menu without a choice must
  // not fall back to the editor.
  EXPECT_FALSE(EditorShown());
}

TEST_F(SettingsPageTest, OptionMenusStoreTheChosenItem) {
  Open();
  const struct {
    DWORD bit;
    const char* choice;
    int PipelineSettings::*field;
    int expected;
    const char* shown;
  } cases[] = {
      {0x400, "Radial", &PipelineSettings::m_nMounting, 2, "Radial"},
      {0x80, "Aggressive", &PipelineSettings::m_nEnvironment, 1, "Aggressive"},
      {0x100, "Half-Spherical", &PipelineSettings::m_nNippleShape, 2, "Half-Spherical"},
      {0x800, "3", &PipelineSettings::m_nGroup, 3, "3"},
      {0x40, "Hot-rolled", &PipelineSettings::m_nMaking, 3, "Hot-rolled"},
      {0x2000, "2", &PipelineSettings::m_nDesign, 2, "2"},
      {0x1000, "No groove for rubber ring", &PipelineSettings::m_nDesign, 1, "1 - No groove for rubber ring"},
  };
  // The last two cases write the same field, m_nDesign: first 2, then 1. The check after the loop
  // relies on that order.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.choice);
    Play({ValueCell(k.bit), std::string("menu ") + k.choice});
    EXPECT_EQ(S().*k.field, k.expected);
    EXPECT_EQ(Value(k.bit), k.shown);
  }
  // Both design rows show the one variant.
  EXPECT_EQ(Value(0x2000), "1");
}

TEST_F(SettingsPageTest, DivideLongSegmentsFlipsTheHeaderFlag) {
  Open();
  M().GetHeader().m_dwFlags &= ~0x1000u;
  // The flag was changed behind the page's back, so the rows have to be rebuilt before the value
  // can show it.
  page->FillParameterList();
  EXPECT_EQ(Value(0x20000), "No");
  Play({ValueCell(0x20000), "menu Yes"});
  EXPECT_NE(M().GetHeader().m_dwFlags & 0x1000u, 0u);
  EXPECT_EQ(Value(0x20000), "Yes");
  Play({ValueCell(0x20000), "menu No"});
  EXPECT_EQ(M().GetHeader().m_dwFlags & 0x1000u, 0u);
}

TEST_F(SettingsPageTest, PassageAndSeriesReloadTheSizes) {
  Open();
  // The distinct passages are 50, 65 and 90, so 1001 is the second.
  Play({ValueCell(0x8000), "menu 1001"}); // 65
  EXPECT_DOUBLE_EQ(S().m_referencePipe.m_dPassage, 65.0);
  EXPECT_DOUBLE_EQ(TestFields(c).m_startConnection.m_dPassage, 65.0);
  // The tube part takes the passage.
  TubeTypeInfo tube;
  // The tube type is looked up by the reference's id, to show that the new passage reached the
  // tube's own parameters and not only the route.
  ASSERT_TRUE(TestFields(c).m_tubeTypes.Lookup(Key(kTable), tube));
  EntityParam passage;
  ASSERT_TRUE(tube.m_params.Lookup(u"Passage", passage));
  EXPECT_DOUBLE_EQ(passage.m_dValue, 65.0);
  Play({ValueCell(0x4000), "menu Forced"});
  EXPECT_EQ(S().m_nSeries, 3);
  EXPECT_EQ(Value(0x4000), "Forced");
}

// ---- The editor ----

TEST_F(SettingsPageTest, TypedValuesKeepTheirBounds) {
  Open();
  Play({"icon 1104/1281 #1"}); // no lists: sizes are typed
  // Set after the tube is chosen, since choosing one may bring its own sizes. These are the bounds
  // the cases below run against: diameter 89 and minimal pipe length 100.
  S().m_dDiameter = 89;
  S().m_dMinStraight = 40;
  S().m_dMinPipeLength = 100;
  page->FillParameterList();
  const struct {
    DWORD bit;
    const char* typed;
    double PipelineSettings::*field;
    double expected;
  } cases[] = {
      {0x2, "0,5", &PipelineSettings::m_dWall, 0.5},
      {0x2, "abc", &PipelineSettings::m_dWall, 0.5},
      {0x2, "1e999", &PipelineSettings::m_dWall, 0.5},
      {0x4, "88", &PipelineSettings::m_dMinBendRadius, 120}, // below D 89: dropped
      {0x4, "150.5", &PipelineSettings::m_dMinBendRadius, 150.5},
      {0x20, "99", &PipelineSettings::m_dMaxPipeLength, 6000}, // below the minimal pipe length
      {0x20, "100.000001", &PipelineSettings::m_dMaxPipeLength, 100.000001},
  };
  S().m_dMinBendRadius = 120;
  // Rejected input leaves the earlier value, so the cases build on each other: "0,5" stores 0.5,
  // and "abc" and "1e999" must both leave that 0.5 in place.
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.typed));
    Play({ValueCell(k.bit), std::string("set focus ") + k.typed, "key enter"});
    // The tolerance is far below the 0.000001 that separates 100.000001 from the bound of 100, so
    // a value cut back to the bound would fail.
    EXPECT_NEAR(S().*k.field, k.expected, 1e-9);
    EXPECT_FALSE(EditorShown());
  }
}

TEST_F(SettingsPageTest, TheCaptionIsStoredTrimmed) {
  Open();
  // Two of the blanks after "focus" and the two at the end belong to the typed text.
  Play({ValueCell(0x10000), "set focus   Main line  ", "key enter"});
  EXPECT_EQ(Narrow(std::u16string(static_cast<const WCHAR*>(TestFields(c).m_caption))), "Main line");
  EXPECT_EQ(Value(0x10000), "Main line");
}

TEST_F(SettingsPageTest, EscapeKeepsTheRowsAndEnterOrLeavingRebuildsThem) {
  Open();
  Play({"icon 1104/1281 #1"});
  const struct {
    const char* name;
    std::vector<std::string> end;
    double radius;
    bool rebuilt;
  } cases[] = {
      {"Escape", {"key escape"}, 120, false},
      {"Enter", {"key enter"}, 130, true},
      {"focus loss", {"click 1104/1240"}, 130, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A committed case leaves 130 behind, so each case starts again from 120.
    S().m_dMinBendRadius = 120;
    page->FillParameterList();
    // A mark in a row shows whether the rows were built again.
    const int row = Row(0x8);
    LVITEMW mark{};
    mark.iSubItem = 1;
    WCHAR text[] = u"mark";
    mark.pszText = text;
    std::vector<std::string> actions = {ValueCell(0x4), "set focus 130"};
    SendMessageW(params, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&mark));
    actions.insert(actions.end(), k.end.begin(), k.end.end());
    Play(actions);
    EXPECT_DOUBLE_EQ(S().m_dMinBendRadius, k.radius);
    EXPECT_EQ(Cell(params, row, 1) == "mark", !k.rebuilt);
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(page->m_dwEditBit, 0u);
  }
}

TEST_F(SettingsPageTest, AHeaderDragHidesTheEditorWithoutCommitting) {
  Open();
  Play({"icon 1104/1281 #1", ValueCell(0x4), "set focus 777"});
  ASSERT_TRUE(EditorShown());
  Play({"divider 1104/1244 0 150"});
  EXPECT_FALSE(EditorShown());
  // 777 lies above the tube's diameter and would pass the bound on the radius, so its absence
  // means that nothing was committed.
  EXPECT_NE(S().m_dMinBendRadius, 777.0);
}

TEST_F(SettingsPageTest, StandardValuesOnlyForTheMaximalPipeLength) {
  Open();
  Play({"icon 1104/1281 #1", ValueCell(0x20), "rclick focus", "menu 50005", "key enter"});
  // The route starts with 6000 already; it is the next choice, 12000, that shows a new value being
  // stored.
  EXPECT_DOUBLE_EQ(S().m_dMaxPipeLength, 6000.0);
  Play({ValueCell(0x20), "rclick focus", "menu 50007", "key enter"});
  EXPECT_DOUBLE_EQ(S().m_dMaxPipeLength, 12000.0);
  // Another row has no "Standard values": the choice is refused and the value stays.
  Play({ValueCell(0x8), "rclick focus", "menu 50005", "key escape"});
  bool refused = false;
  // Scans everything logged since Open() for a line that begins with the refusal.
  for (const std::u16string& line : kywin::TakeUiLog())
    refused |= line.rfind(u"refused menu", 0) == 0;
  EXPECT_TRUE(refused);
  EXPECT_DOUBLE_EQ(S().m_dMinStraight, 40.0);
}

// ---- References on the tool bar ----

TEST_F(SettingsPageTest, TheToolBarErasesTheCurrentReference) {
  Open();
  // A click on the label makes the rod's row current without choosing it, so the selected tube
  // stays as it was.
  Play({"cell 1104/1281 2 0"});
  // The answer is queued first, because the message box opens while Play() is still pumping.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  Play({"click 1104/tb:1721"});
  EXPECT_EQ(TubeRows(), (std::vector<std::string>{"Tube 57x3|57/3|4", "Tube 89|89/4|3"}));
  // Erasing the selected one moves the selection to the first and looks its type up.
  Play({"cell 1104/1281 0 0"});
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  Play({"click 1104/tb:1721"});
  EXPECT_EQ(TubeRows(), (std::vector<std::string>{"Tube 89|89/4|4"}));
  EXPECT_EQ(page->m_idSelected, Key(kSingle));
  // An index of 0 or more means that the tube type of the new selection was found.
  EXPECT_GE(page->m_nTubeTypeIndex, 0);
}

TEST_F(SettingsPageTest, EditingATubeFiresItsDialogAndTakesChangedSizes) {
  Open();
  const struct {
    const char* name;
    std::vector<kytyp::ParamImage> outputs;
    bool changed;
  } cases[] = {
      {"unchanged", {Num(u"s", 3)}, false},
      {"a size within 1e-4", {Num(u"s", 3.00005)}, false},
      {"a new name only", {Num(u"Extra", 1)}, false},
      {"a wall", {Num(u"s", 3.5)}, true},
  };
  // The changing case comes last: the earlier ones are compared with a wall of 3, which it
  // replaces with 3.5. The near miss, 3.00005, is only 0.00005 away.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The queued parameters stand for what the user enters in the tube's dialog.
    kytyp::QueueScriptEventAnswer(u"OnDialog", k.outputs);
    // Cleared on each pass, so FiredEvents() reports this edit alone.
    kytyp::ClearHostCalls();
    EXPECT_EQ(page->EditParameters(0), k.changed);
    EXPECT_EQ(FiredEvents(), std::vector<std::string>{"OnDialog"});
  }
  // The selected reference's changed wall reaches the route and its row.
  EXPECT_DOUBLE_EQ(S().m_dWall, 3.5);
  EXPECT_EQ(Value(0x2), "3.5");
}

// The parts of the two script-dialog records bring their own dialog.
TEST_F(SettingsPageTest, ScriptDialogRecordsFireTheirOwnEvent) {
  const ULONGLONG scripted[2] = {0x42B1C58F08700A00ull, 0x494D0E8B7978D90Bull};
  for (ULONGLONG key : scripted) {
    kytyp::DbElementImage element;
    element.id = key;
    element.folder = kFolder;
    element.name = u"Scripted tube";
    element.stamp = 1;
    ASSERT_TRUE(kytyp::AddDbElement(element));
    ASSERT_TRUE(kytyp::AddDbTable(key, 1));
    ASSERT_TRUE(kytyp::SetDbTableColumns(key, {u"B"}));
    kytyp::AddBrowserNode(u"Scripted tube", Key(key),
                          {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"), Txt(u"strTheSubType", u"Round"),
                           Num(u"B", 57), Num(u"s", 3)});
    FittingEntry entry;
    entry.m_strName = u"Scripted tube";
    entry.m_nCategory = 1;
    entry.m_idReference = Key(key);
    // Added before Open() behind the fixture's three entries, so the scripted tubes get indices 3
    // and 4, which the cases below use.
    Tubes().m_entries.Add(entry);
  }
  Open();
  const struct {
    int entry;
    const char* event;
  } cases[] = {{0, "OnDialog"}, {3, "OnScriptDialog"}, {4, "OnScriptDialog"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.entry);
    kytyp::ClearHostCalls();
    // No answer is queued for the event, so the parameters come back as they were.
    EXPECT_FALSE(page->EditParameters(k.entry)) << "nothing changed";
    EXPECT_EQ(FiredEvents(), std::vector<std::string>{k.event});
  }
}

// The category goes into the upper 16 bits and the entry into the lower: 1 and 2 give 0x10002.
// Negative indices and those from 0xFFFF up are refused.
TEST(TubeItemData, PacksTwoIndicesUpTo0xFFFE) {
  const struct {
    int category, entry;
    bool packed;
    LPARAM data;
  } cases[] = {{0, 0, true, 0},       {1, 2, true, 0x10002}, {0xFFFE, 0xFFFE, true, 0xFFFEFFFE},
               {0xFFFF, 0, false, 0}, {0, 0xFFFF, false, 0}, {0, 0x10000, false, 0},
               {-1, 0, false, 0},     {0, -1, false, 0}};
  for (const auto& k : cases) {
    // A marker value: a refused pair must leave the caller's variable untouched.
    LPARAM data = 77;
    EXPECT_EQ(PackTubeItemData(k.category, k.entry, data), k.packed) << k.category << "," << k.entry;
    EXPECT_EQ(data, k.packed ? k.data : 77);
  }
}

TEST_F(SettingsPageTest, NothingLivesAfterTheWizardCloses) {
  Open();
  // Closes the wizard in an awkward state, with the editor open and its text not committed.
  Play({"icon 1104/1281 #1", ValueCell(0x4), "set focus 130"});
  d->DestroyWizard();
  // The command goes before the comparison, because the baseline was taken before it was made.
  c.reset();
  EXPECT_EQ(kywin::Live(), m_live);
}

} // namespace settingspage
