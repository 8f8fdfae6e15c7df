// The select armature page in the wizard on the stand-in host: the tree of a weld-joint
// pipeline's catalogue (bends of angles {45, 90} and of any angle, a tee, a flange, a joint of
// tubes, the tubes), the state menu, the tool bar's enabling, the parameter list, editing,
// the preview window beside the wizard, the layout, and nothing left alive afterwards.

#include "RouteCommandsTestUtil.h"

#include "DuctoraModule.h"
#include "Pipe2DDlg/ToolbarButtons.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPipingJoints.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "RouteDlg/RouteWizardDialog.h"
#include "RouteDlg/SelectArmaturePage.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "RouteTools/TubeJointDialog.h"
#include "resource.h"

#include <KyCoreHost.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <CommonImageLists.h>

namespace armaturepage {

using namespace routecmdtest;

// Keeps the low byte of each unit, which is exact for ASCII only. Names and labels compared
// through it must therefore stay ASCII.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (const char16_t ch : text)
    out += static_cast<char>(ch);
  return out;
}

kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_NUMBER;
  image.number = value;
  return image;
}

DbId Key(ULONGLONG bits) { return kytyp::DbIdFromBits(bits); }

// The references of pipeline type 4. Each category has a subfolder named by its kind in digits, so
// the bends lie in ".../4/26".
constexpr const char16_t* kFolder = u"KYR System/Pipe_Route_Fittings_References/4";

// One reference of the fixture: its category's kind, key, name, second name, the table's
// angles (none: no "Ug" column) and whether its template has "Ug" (any angle).
struct Part {
  int kind;
  ULONGLONG key;
  const char16_t* name;
  const char16_t* second;
  std::vector<double> angles;
  bool anyAngle;
  // 1 is the default of its category, 0 reserved and 2 for exchange; the tests also set 4 for an
  // unavailable reference.
  int state;
};

// The first bend lists 90 twice, so the expected "45,90" also shows that duplicates are dropped.
// The second bend has no angles in its table, only the "Ug" parameter of its template. The bends
// are the one category with two references, which is why the tests of state changes and erasing
// work on them.
const Part kParts[] = {
    {1, 0x101, u"Tube 57x3", u"", {}, false, 1},   {26, 0x2601, u"Bend 57", u"Ug", {45, 90, 90}, false, 1},
    {26, 0x2602, u"Bend free", u"", {}, true, 0},  {3, 0x301, u"Tee 57", u"", {}, false, 1},
    {40, 0x4001, u"Flange 57", u"", {}, false, 1}, {39, 0x3901, u"Joint of tubes", u"", {}, false, 1},
};

// The order matters: a category's index here is its index in the pipeline settings, and the tree
// items carry that index in their data.
const struct {
  int kind;
  const char16_t* name;
} kCategories[] = {{1, u"Tubes"}, {26, u"Bends"}, {3, u"Tees"}, {40, u"Flanges"}, {39, u"Joints of tubes"}};

// A tree item as the user sees it.
struct Item {
  int depth;
  std::string text;
  int image;
  // An entry has its category's index in the high word and its own index in the low word:
  // 0x00010001 is entry 1 of category 1, "Bend free". A category has 0xFFFF in the high word and
  // its index in the low one: 0xFFFF0002 is "Tees".
  DWORD data;
  bool operator==(const Item&) const = default;
};

// Lets a failed comparison print readable items. The data is written in hexadecimal to show its
// two words, and the stream is set back to decimal for the next item.
std::ostream& operator<<(std::ostream& out, const Item& i) {
  return out << i.depth << " \"" << i.text << "\" image " << i.image << " data " << std::hex << i.data << std::dec;
}

// Builds a host database, a piping command and three copies of one pipeline, then drives the page
// through scripted user actions. A test calls Open first, since page, tree and list are null
// before that, and then Play with its actions. Several tests call TearDown and SetUp themselves
// for each row of a table, so both must work repeatedly within one test and leave nothing behind.
class ArmaturePageTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    kytyp::HostMainWindow();
    ResetRoutePageMetrics();
    // The host's shared image lists (the routing page and the popup take pictures from them)
    // live with the process.
    GetCommonImageList16x16();
    GetCommonImageListDisabled16x16();
    // Counted after the shared image lists exist, so these are not taken for a leak, and before
    // the command is made, so everything the command and its wizard create is measured against
    // this state.
    m_live = kywin::Live();
    // The database must be there before the command: filling the pipeline opens the category
    // folders to get their ids and handles.
    Database();
    MakeCommand();
  }
  void TearDown() override {
    // A test may have put in its own runner; the real one goes back so that the next test does not
    // inherit it.
    SetTubeJointDialogRunner(RunTubeJointDialogWindow);
    // Cleared before the command is destroyed, so the global pointer cannot outlast it. The base
    // class goes last, after everything that was built on its host.
    gpActiveRoutingCommand = nullptr;
    c.reset();
    kywin::TakeLeftoverUi();
    CommandsHost::TearDown();
  }
  void Database() {
    ASSERT_TRUE(kytyp::AddDbFolder(kFolder, u"Weld joint", 4));
    for (const auto& category : kCategories) {
      const std::u16string path = std::u16string(kFolder) + u"/" + Digits(category.kind);
      ASSERT_TRUE(kytyp::AddDbFolder(path, category.name, 0));
    }
    for (const Part& p : kParts) {
      kytyp::DbElementImage element;
      element.id = p.key;
      element.folder = std::u16string(kFolder) + u"/" + Digits(p.kind);
      element.name = p.name;
      element.text = p.second;
      element.stamp = 1;
      element.pictureWidth = 32;
      element.pictureHeight = 24;
      ASSERT_TRUE(kytyp::AddDbElement(element));
      ASSERT_TRUE(kytyp::AddDbTable(p.key, 1));
      // A part without angles gets a column "x" with a single row of 1. Its table is valid but has
      // no "Ug" column, so no angles can be read from it.
      ASSERT_TRUE(kytyp::SetDbTableColumns(p.key, {p.angles.empty() ? u"x" : u"Ug"}));
      std::vector<double> rows = p.angles.empty() ? std::vector<double>{1} : p.angles;
      for (double v : rows) {
        kytyp::DbCell cell;
        cell.number = v;
        ASSERT_TRUE(kytyp::AddDbTableRow(p.key, {cell}));
      }
      std::vector<kytyp::ParamImage> params = {Num(u"rdE1", 57), Num(u"rdE2", 57), Num(u"rdE3", 57), Num(u"rDnE1", 57),
                                               Num(u"rDnE2", 57)};
      // Only the template of "Bend free" has this parameter. It is what makes the page show
      // "Custom angles" for that bend.
      if (p.anyAngle)
        params.push_back(Num(u"Ug", 90));
      kytyp::AddBrowserNode(p.name, Key(p.key), params);
    }
  }
  static std::u16string Digits(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
  }
  // Fills one pipeline from the two tables. It is called for the route and for the catalogue
  // entry, so all copies start with the same categories, references and states, and a later
  // difference between them comes from the page.
  void Pipeline(PipelineSettings& s) {
    FillJointDefaults(4, s);
    s.m_strName = u"Weld joint";
    s.m_dDiameter = 57;
    s.m_dWall = 3;
    s.m_dMinBendRadius = 50;
    s.m_dMinStraight = 40;
    for (const auto& k : kCategories) {
      FittingCategory category;
      category.m_nId = k.kind;
      category.m_strName = k.name;
      MObjPtr<IKyDbFolder> folder;
      // Attach takes over the reference that openPath returns, so the folder is released at the
      // end of each round without a further count.
      folder.Attach(gpKyBrowser->openPath((std::u16string(kFolder) + u"/" + Digits(k.kind)).c_str(), 0, 0));
      if (folder) {
        folder->getId(&category.m_idFolder);
        category.m_nFolderHandle = folder->getHandle();
      }
      for (const Part& p : kParts) {
        if (p.kind != k.kind)
          continue;
        FittingEntry entry;
        entry.m_strName = p.name;
        entry.m_strSecond = p.second;
        entry.m_nCategory = k.kind;
        entry.m_idReference = Key(p.key);
        entry.m_nState = p.state;
        // The same 32 x 24 as the database element's picture; the preview test recognises the
        // picture by this size.
        entry.m_picture.Create(32, 24);
        category.m_entries.Add(entry);
      }
      s.m_categories.Add(category);
    }
  }
  void MakeCommand() {
    c = std::make_unique<kyrCmdPiping>();
    // The command owns the wizard, and d is only a view of it, so d must not be used once the
    // command is reset.
    TestFields(c).m_pWizard = MakeRouteWizardDialog(*c);
    d = static_cast<RouteWizardDialog*>(TestFields(c).m_pWizard.get());
    ASSERT_EQ(c->InitGraphics(), S_OK);
    // The route, the command's catalogue and the process-wide catalogue each get their own
    // pipeline. Adding and erasing a reference must reach all three, which the reference tests
    // check.
    Pipeline(M().GetPipelineSettings());
    PipelineSettings entry;
    Pipeline(entry);
    TestFields(c).m_catalogue.RemoveAll();
    TestFields(c).m_catalogue.Add(entry);
    TestFields(c).m_pCatalogue = &TestFields(c).m_catalogue;
    // This catalogue belongs to the process and not to the command, so entries from an earlier
    // test have to be removed first. Entry 0 is then the fixture's pipeline.
    GetProcessTubeJointCatalogue().RemoveAll();
    GetProcessTubeJointCatalogue().Add(entry);
    BuildL(M());
    M().GetHeader().m_idSketch.id.Data1 = 7;
    TestFields(c).m_bNewRoute = 0;
    M().GetHeader().m_dwFlags &= ~0x100u;
  }
  // The wizard on page 3.
  void Open() {
    ASSERT_TRUE(d->CreateWizard(nullptr, 3));
    ASSERT_EQ(d->GetActivePage(), 3);
    page = &d->ArmaturePage();
    tree = GetDlgItem(page->m_hWnd, IDC_SAP_TREE);
    list = GetDlgItem(page->m_hWnd, IDC_SAP_LIST);
    // Throws away what was logged while the wizard opened, so a test reads only the effects of its
    // own actions.
    kywin::TakeUiLog();
  }
  KyRouteManager& M() { return TestFields(c).m_routeManager; }
  PipelineSettings& S() { return M().GetPipelineSettings(); }
  // The kind must be one of kCategories, because the index is used without a check. The reference
  // points into the settings' array and is to be fetched again after entries or categories are
  // added or removed.
  FittingCategory& Category(int kind) { return S().m_categories[FindArmatureCategory(S(), kind)]; }
  // Turns one line of script into a queued action; nothing happens until the queue is pumped. A
  // line that does not parse fails the test with the parser's message and is not queued.
  static void Ui(const std::string& line) {
    const kywin::UiParse p = kywin::ParseUi(line);
    ASSERT_TRUE(p.action.has_value()) << line << ": " << p.error;
    kywin::QueueUi(*p.action);
  }
  // All lines are queued before the pump runs. An answer such as "menu 3" is then already waiting
  // when the click before it opens the menu.
  static void Play(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
      Ui(line);
    kywin::PumpUi();
  }
  std::vector<Item> Tree() {
    std::vector<Item> items;
    Walk(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, items);
    return items;
  }
  // Goes through the siblings in a loop and into the children by recursion, so the items come out
  // from top to bottom as drawn. Children of collapsed items are listed too, since TVGN_CHILD does
  // not depend on the expansion.
  void Walk(HTREEITEM item, int depth, std::vector<Item>& items) {
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      WCHAR text[260] = {};
      TVITEMW read{};
      read.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM;
      read.hItem = item;
      read.pszText = text;
      read.cchTextMax = 259;
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
      items.push_back({depth, Narrow(text), read.iImage, static_cast<DWORD>(read.lParam)});
      Walk(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
           depth + 1, items);
    }
  }
  // The list's rows as "label = value".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < count; ++r) {
      std::string row;
      for (int column = 0; column < 2; ++column) {
        WCHAR text[260] = {};
        LVITEMW read{};
        read.iSubItem = column;
        read.pszText = text;
        read.cchTextMax = 259;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&read));
        // Both columns are always joined, so an empty separator row reads " = " and a row without
        // a value ends in " = ".
        row += (column ? " = " : "") + Narrow(text);
      }
      rows.push_back(row);
    }
    return rows;
  }
  bool Enabled(int command) {
    return SendMessageW(page->m_hToolbar, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
  }
  bool Checked(int command) {
    return SendMessageW(page->m_hToolbar, TB_ISBUTTONCHECKED, static_cast<WPARAM>(command), 0) != 0;
  }
  // Takes the whole log and keeps the lines with the prefix. The others are dropped with it, so
  // two prefixes cannot be asked for one after the other, and a second call sees only what was
  // logged since the first.
  static std::vector<std::string> UiLines(const std::u16string& prefix) {
    std::vector<std::string> lines;
    for (const std::u16string& line : kywin::TakeUiLog())
      if (line.rfind(prefix, 0) == 0)
        lines.push_back(Narrow(line));
    return lines;
  }

  std::unique_ptr<kyrCmdPiping> c;
  RouteWizardDialog* d = nullptr;
  SelectArmaturePage* page = nullptr;
  HWND tree = nullptr;
  HWND list = nullptr;
  kywin::LiveCounts m_live;
};

// ---- The tree ----

TEST_F(ArmaturePageTest, TreeShowsTheChoosableCategoriesWithTheirStates) {
  Open();
  // Tubes (1) and flanges (40) are not chosen here; the joints of tubes are, on a weld pipeline.
  const std::vector<Item> expected = {
      {0, "Bends", 0, 0xFFFF0001},          {1, "Bend 57 [Ug]", 4, 0x00010000}, {1, "Bend free", 2, 0x00010001},
      {0, "Tees", 0, 0xFFFF0002},           {1, "Tee 57", 4, 0x00020000},       {0, "Joints of tubes", 0, 0xFFFF0004},
      {1, "Joint of tubes", 4, 0x00040000},
  };
  // Tubes and flanges are left out, yet the remaining items keep the indices of the settings: tees
  // stay 2 and joints of tubes 4. The page can thus go from an item back to its entry without a
  // search.
  EXPECT_EQ(Tree(), expected);
  // The first category is selected and expanded.
  EXPECT_EQ(page->m_hSelected, reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)));
}

TEST_F(ArmaturePageTest, TreeImagesFollowTheStates) {
  Open();
  // A category without a default shows image 1; unavailable references image 5.
  const struct {
    std::vector<int> bends; // states of the two bends
    // The expected images of the category and of its two bends. For {2, 1} the second bend is the
    // default, so the category has image 0 and the bends 3 and 4; {2, 0} has no default and turns
    // the category's image to 1.
    int category, first, second;
  } cases[] = {{{1, 0}, 0, 4, 2}, {{2, 1}, 0, 3, 4}, {{2, 0}, 1, 3, 2}, {{4, 4}, 1, 5, 5}};
  for (const auto& k : cases) {
    Category(26).m_entries[0].m_nState = k.bends[0];
    Category(26).m_entries[1].m_nState = k.bends[1];
    // The states were changed behind the page's back, so the tree has to be filled again to show
    // them.
    page->FillTree();
    const std::vector<Item> items = Tree();
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0].image, k.category);
    EXPECT_EQ(items[1].image, k.first);
    EXPECT_EQ(items[2].image, k.second);
  }
}

// ---- The state menu ----

TEST_F(ArmaturePageTest, StateMenuOpensOnlyOnTheIconOfAChangeableReference) {
  Open();
  // State 2 is one that may normally be changed. The menu then stays away because the tee is
  // alone, and not because it is the default.
  Category(3).m_entries[0].m_nState = 2; // a lone tee
  page->FillTree();
  Play({"expand 1137/1242 Bends", "expand 1137/1242 Tees", "expand 1137/1242 Joints of tubes"});
  kywin::TakeUiLog();
  const struct {
    const char* action;
    bool menu;
  } cases[] = {
      {"icon 1137/1242 Bends>Bend free", true},
      {"icon 1137/1242 Bends>Bend 57 [Ug]", false}, // the default
      {"select 1137/1242 Bends>Bend free", false},  // a click on the text
      {"icon 1137/1242 Bends", false},              // a category
      {"icon 1137/1242 Tees>Tee 57", false},        // alone in its category
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.action);
    Play({k.action});
    // Reading the log also empties it, so each count belongs to the action just played.
    EXPECT_EQ(UiLines(u"menu at").size(), k.menu ? 1u : 0u);
  }
  // Unavailable: no menu either.
  Category(26).m_entries[1].m_nState = 4;
  page->FillTree();
  Play({"expand 1137/1242 Bends", "icon 1137/1242 Bends>Bend free"});
  EXPECT_TRUE(UiLines(u"menu at").empty());
}

TEST_F(ArmaturePageTest, StateMenuHasThreeOwnerDrawnEntries) {
  Open();
  Play({"icon 1137/1242 Bends>Bend free"});
  const std::vector<std::string> menus = UiLines(u"menu at");
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_NE(menus[0].find(R"((owner-drawn 4 "Default") | (owner-drawn 3 "For exchange") | (owner-drawn 2 "Reserved"))"),
            std::string::npos)
      << menus[0];
  // 18 high; as wide as "For exchange" (12 characters of 6) and 18.
  MEASUREITEMSTRUCT measure{ODT_MENU, 0, 4, 0, 0, 4};
  // Asks for the size of entry 4, "Default", which is shorter than "For exchange". The width is
  // still that of the longest text, 12 * 6 + 18 = 90, so all three entries agree.
  SendMessageW(page->m_hWnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
  EXPECT_EQ(measure.itemHeight, 18u);
  EXPECT_EQ(measure.itemWidth, static_cast<UINT>(12 * kywin::kTextCharWidth + 18));
}

TEST_F(ArmaturePageTest, AChoiceSetsImageStateAndHeader) {
  const struct {
    const char* name;
    // The menu's commands are the image numbers: 4 for default, 3 for exchange and 2 for reserved.
    // ArmatureImageState turns them into the states 1, 2 and 0 that are expected here.
    int choice;
    std::vector<int> states; // of the two bends afterwards
    std::vector<int> images;
  } cases[] = {
      {"default: the old default is reserved", 4, {0, 1}, {2, 4}},
      {"for exchange", 3, {1, 2}, {4, 3}},
      {"reserved", 2, {1, 0}, {4, 2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Each row starts from a fresh fixture, because a choice changes the states on which the next
    // row would depend.
    TearDown();
    SetUp();
    Open();
    // Cleared so that the flags checked below can only come from the choice.
    M().GetHeader().m_dwFlags = 0;
    Play({"icon 1137/1242 Bends>Bend free", "menu " + std::to_string(k.choice)});
    EXPECT_EQ(Category(26).m_entries[0].m_nState, k.states[0]);
    EXPECT_EQ(Category(26).m_entries[1].m_nState, k.states[1]);
    const std::vector<Item> items = Tree();
    EXPECT_EQ(items[1].image, k.images[0]);
    EXPECT_EQ(items[2].image, k.images[1]);
    EXPECT_EQ(M().GetHeader().m_dwFlags, 0x402u);
  }
  // No choice changes nothing.
  M().GetHeader().m_dwFlags = 0;
  // After the last row "Bend 57" is still the default, so its icon opens no menu and the header
  // must stay as it is.
  Play({"icon 1137/1242 Bends>Bend 57 [Ug]"});
  EXPECT_EQ(M().GetHeader().m_dwFlags, 0u);
}

TEST_F(ArmaturePageTest, AWeldBendChoiceRefreshesTheAnglesAndTheList) {
  Open();
  // The default bend lists 45 and 90.
  EXPECT_EQ(FormatArmatureBendAngles(S().m_bendAngles), KyrStringW(u"45,90"));
  // Finds the row by its label and gives an empty text if there is none, so a missing row fails
  // the comparison instead of going unnoticed.
  auto anglesRow = [&] {
    for (const std::string& row : Rows())
      if (row.rfind("Available bend angles = ", 0) == 0)
        return row;
    return std::string();
  };
  EXPECT_EQ(anglesRow(), "Available bend angles = 45,90");
  // For exchange counts as chosen, so the free bend adds a third value to 45 and 90 and the row
  // changes to "Custom angles". Reserving it again with "menu 2" takes that value out, and the row
  // is back to the two listed angles.
  Play({"icon 1137/1242 Bends>Bend free", "menu 3"});
  EXPECT_EQ(anglesRow(), "Available bend angles = Custom angles");
  EXPECT_EQ(S().m_bendAngles.GetSize(), 3);
  Play({"icon 1137/1242 Bends>Bend free", "menu 2"});
  EXPECT_EQ(anglesRow(), "Available bend angles = 45,90");
}

// ---- Enabling and the parameter list ----

TEST_F(ArmaturePageTest, ButtonsFollowTheSelection) {
  Open();
  Play({"expand 1137/1242 Joints of tubes"});
  // A category can take a new reference, and a reference can be erased or edited. The joints of
  // tubes are the exception: nothing can be added or erased there, and only the reference itself
  // can be edited.
  const struct {
    const char* item;
    bool add, erase, edit;
  } cases[] = {
      {"Bends", true, false, false},
      {"Bends>Bend free", false, true, true},
      {"Joints of tubes", false, false, false},
      {"Joints of tubes>Joint of tubes", false, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.item);
    Play({std::string("select 1137/1242 ") + k.item});
    EXPECT_EQ(Enabled(ID_SAP_ADD), k.add);
    EXPECT_EQ(Enabled(ID_SAP_ERASE), k.erase);
    EXPECT_EQ(Enabled(ID_SAP_EDIT), k.edit);
  }
}

TEST_F(ArmaturePageTest, ParameterRowsFollowTheOptionMask) {
  Open();
  // Values that differ from the defaults or have a text of their own, so each row below shows that
  // its field was really read.
  S().m_referencePipe.m_dPassage = 50;
  S().m_nMounting = 2;
  S().m_nGroup = 3;
  S().m_nEnvironment = 1;
  S().m_nNippleShape = 7; // no such shape: an empty value
  S().m_nDesign = 2;
  const struct {
    DWORD mask;
    std::vector<std::string> rows;
  } cases[] = {
      {0x0, {}},
      {0x3, {"Tube outer diameter = 57", "Tube wallthickness = 3"}},
      // The list's own order, whatever the bits' order.
      {0xBF83,
       {"Passage diameter = 50", "Tube outer diameter = 57", "Tube wallthickness = 3", "Available bend angles = 45,90",
        "Mounting = Radial", "Group = 3", "Environment = Aggressive", "Nipple shape factor = ",
        "Conic nipple design = 2 - With groove for rubber ring", "Design of fittings by GOST 8944-75 = 2"}},
  };
  for (const auto& k : cases) {
    // The mask alone decides which rows appear: 0x3 gives the two tube sizes, and 0xBF83, with ten
    // bits set, gives ten rows. The list is filled by hand because a change of the mask does not
    // reach the page by itself.
    S().m_dwParamFlags = k.mask;
    page->FillParameterList();
    EXPECT_EQ(Rows(), k.rows) << std::hex << k.mask;
  }
}

TEST_F(ArmaturePageTest, ASelectedReferenceAddsItsSpecificationAndAngles) {
  Open();
  // The parts' catalogue names, as the host gives them.
  for (const Part& p : kParts) {
    PartInfo info;
    // Not every part of the table need be in the command's cache; those without an entry there are
    // passed over.
    if (!TestFields(c).m_partInfos.Lookup(Key(p.key), info))
      continue;
    MObjPtr<IKyPartObject> part;
    ASSERT_EQ(info.m_pPart->QueryInterface(IID_IKyPartObject, reinterpret_cast<void**>(&part)), S_OK);
    part->setPartName(p.name);
  }
  // Leaves one parameter row, so the rows that a selection adds stand out clearly.
  S().m_dwParamFlags = 0x1;
  Play({"select 1137/1242 Bends>Bend 57 [Ug]"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Tube outer diameter = 57", " = ", "Specification = Bend 57",
                                              "Available bend angles = 45,90"}));
  Play({"select 1137/1242 Bends>Bend free"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Tube outer diameter = 57", " = ", "Specification = Bend free",
                                              "Available bend angles = Custom angles"}));
  Play({"expand 1137/1242 Tees", "select 1137/1242 Tees>Tee 57"});
  // A tee has no angles and so gets no row for them. Selecting the category next takes the
  // separator and the specification away again.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Tube outer diameter = 57", " = ", "Specification = Tee 57"}));
  Play({"select 1137/1242 Tees"});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Tube outer diameter = 57"}));
}

// ---- Adding and erasing ----

// The references of the kind in the route, the command's catalogue entry and the module's, by
// name and state.
std::vector<std::string> Names(const PipelineSettings& settings, int kind) {
  // Gives "name state" for each entry, in order. A kind that is not in the settings has a negative
  // index, which the loop condition catches before the array is touched, and yields an empty list.
  std::vector<std::string> names;
  const int c = FindArmatureCategory(settings, kind);
  for (int e = 0; c >= 0 && e < settings.m_categories[c].m_entries.GetSize(); ++e) {
    const FittingEntry& entry = settings.m_categories[c].m_entries[e];
    names.push_back(Narrow(static_cast<const WCHAR*>(entry.m_strName)) + " " + std::to_string(entry.m_nState));
  }
  return names;
}

// Adds a bend to a library folder outside the pipeline's own folders. It is a part that can be
// browsed to but that no reference leads to yet. The helpers compare the three places where a
// reference is stored in a single list.
class ArmatureReferencesTest : public ArmaturePageTest {
protected:
  void SetUp() override {
    // The base class comes first: it sets up the host and the database to which the new folder and
    // element are added.
    ArmaturePageTest::SetUp();
    ASSERT_TRUE(kytyp::AddDbFolder(u"KYR System/Library", u"Library", 0));
    kytyp::DbElementImage element;
    element.id = kNewBend;
    element.folder = u"KYR System/Library";
    element.name = u"Bend 30";
    element.text = u"Ug";
    element.stamp = 1;
    ASSERT_TRUE(kytyp::AddDbElement(element));
    ASSERT_TRUE(kytyp::AddDbTable(kNewBend, 1));
    ASSERT_TRUE(kytyp::SetDbTableColumns(kNewBend, {u"Ug"}));
    kytyp::DbCell cell;
    cell.number = 30;
    ASSERT_TRUE(kytyp::AddDbTableRow(kNewBend, {cell}));
    kytyp::AddBrowserNode(u"Bend 30", Key(kNewBend), {Num(u"rdE1", 57), Num(u"rdE2", 57)});
  }
  // The route's entries come plain, the others with the prefix "catalogue " or "module ". One
  // comparison then shows which copy was missed if a change did not reach all three.
  std::vector<std::string> Everywhere(int kind) {
    std::vector<std::string> all = Names(S(), kind);
    for (const std::string& n : Names(TestFields(c).m_catalogue[0], kind))
      all.push_back("catalogue " + n);
    for (const std::string& n : Names(GetProcessTubeJointCatalogue()[0], kind))
      all.push_back("module " + n);
    return all;
  }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    // The host records a text argument with its quotation marks, which is why the expected
    // messages carry them too.
    for (const kytyp::HostCall& call : CallsNamed(kytyp::TakeHostCalls(), "IKyContext::showMessage"))
      texts.push_back(Narrow(call.args.at(0).c_str()));
    return texts;
  }
  static constexpr ULONGLONG kNewBend = 0x2603;
};

TEST_F(ArmatureReferencesTest, AChosenPartBecomesALinkedReferenceForExchange) {
  Open();
  // The answer has to wait in the host before the click, since the page asks for the part while it
  // handles the click.
  kytyp::PushBrowseAnswer(Key(kNewBend));
  kytyp::ClearHostCalls();
  Play({"select 1137/1242 Bends", "click 1137/tb:1700"});
  // The new bend comes in with state 2 and not as the default, so the other two keep their states
  // in all three copies.
  EXPECT_EQ(Everywhere(26), (std::vector<std::string>{"Bend 57 1", "Bend free 0", "Bend 30 2", "catalogue Bend 57 1",
                                                      "catalogue Bend free 0", "catalogue Bend 30 2",
                                                      "module Bend 57 1", "module Bend free 0", "module Bend 30 2"}));
  const FittingEntry& made = Category(26).m_entries[2];
  EXPECT_EQ(Narrow(static_cast<const WCHAR*>(made.m_strSecond)), "Ug");
  // The reference is a new entry of the bends' folder that leads to the part.
  EXPECT_NE(made.m_idReference, Key(kNewBend));
  // The reference has a key of its own, and the link is what connects it to the chosen part. A
  // reference and its part must therefore not be compared by key.
  EXPECT_EQ(kytyp::DbElementLink(made.m_idReference.AsBits()), std::optional<ULONGLONG>(kNewBend));
  // Its part is known and its angles count once it is chosen.
  PartInfo info;
  ASSERT_TRUE(TestFields(c).m_partInfos.Lookup(made.m_idReference, info));
  EXPECT_EQ(info.m_angles.GetSize(), 1);
  // The new reference is selected in the refilled tree.
  const std::vector<Item> items = Tree();
  ASSERT_GE(items.size(), 4u);
  // Third entry of category 1, hence data 0x00010002, with image 3 for state 2. Erase being
  // enabled confirms the selection, since it is disabled while a category is selected.
  EXPECT_EQ(items[3], (Item{1, "Bend 30 [Ug]", 3, 0x00010002}));
  EXPECT_TRUE(Enabled(ID_SAP_ERASE));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ArmatureReferencesTest, AKnownPartOrACancelAddsNothing) {
  Open();
  const std::vector<std::string> before = Everywhere(26);
  const struct {
    const char* name;
    // An empty answer is a cancelled browse. It must end without any message, while a part that
    // already has a reference is named as such to the user.
    std::optional<DbId> answer;
    std::vector<std::string> messages;
  } cases[] = {
      {"the part of a reference", Key(0x2601), {"\"This reference is existed already\""}},
      {"cancelled", std::nullopt, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    kytyp::PushBrowseAnswer(k.answer);
    kytyp::ClearHostCalls();
    Play({"select 1137/1242 Bends", "click 1137/tb:1700"});
    EXPECT_EQ(Messages(), k.messages);
    EXPECT_EQ(Everywhere(26), before);
  }
}

TEST_F(ArmatureReferencesTest, ARefusedLinkAddsNothing) {
  Open();
  const std::vector<std::string> before = Everywhere(26);
  // The part is chosen, but the host refuses the link. None of the three copies may then hold a
  // reference that leads nowhere.
  kytyp::FailCall("IKyBrowser::linkNodes", 1, E_FAIL);
  kytyp::PushBrowseAnswer(Key(kNewBend));
  Play({"select 1137/1242 Bends", "click 1137/tb:1700"});
  EXPECT_EQ(Everywhere(26), before);
}

TEST_F(ArmatureReferencesTest, ErasingAsksAndTakesTheReferenceOutEverywhere) {
  const struct {
    const char* name;
    const char* item;
    int reference;
    int answer;
    bool failDelete;
    std::vector<std::string> bends;
    // The header flags are expected to change only when the default was erased, because then
    // another reference takes over its state.
    DWORD header;
  } cases[] = {
      {"No", "Bends>Bend free", 1, IDNO, false, {"Bend 57 1", "Bend free 0"}, 0},
      {"Yes", "Bends>Bend free", 1, IDYES, false, {"Bend 57 1"}, 0},
      {"the default", "Bends>Bend 57 [Ug]", 0, IDYES, false, {"Bend free 1"}, 0x2},
      {"a refused delete", "Bends>Bend free", 1, IDYES, true, {"Bend 57 1", "Bend free 0"}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    Open();
    // Remembered now, because afterwards the entry that holds the key may be gone and its index
    // may belong to another bend.
    const DbId key = Category(26).m_entries[k.reference].m_idReference;
    M().GetHeader().m_dwFlags = 0;
    kywin::ClearMessageBoxLog();
    kywin::PushAnswer(kywin::AnswerKind::MessageBox, k.answer);
    kytyp::ClearHostCalls();
    if (k.failDelete)
      kytyp::FailCall("IKyBrowser::removeNode", 1, E_FAIL);
    Play({std::string("select 1137/1242 ") + k.item, "click 1137/tb:1721"});
    const std::vector<kywin::MessageBoxCall> asked = kywin::MessageBoxLog();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Narrow(asked[0].text), "Are you sure?");
    EXPECT_EQ(Narrow(asked[0].caption), "Erase reference");
    EXPECT_EQ(asked[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(asked[0].owner, d->GetWizardWindow());
    // The route and the catalogue must agree in names and states. The module's list is worked out
    // separately: after erasing the default, "Bend free" is 1 in the first two but still 0 there.
    std::vector<std::string> everywhere = k.bends;
    for (const std::string& n : k.bends)
      everywhere.push_back("catalogue " + n);
    const bool gone = k.bends.size() == 1;
    // The module's entry loses the reference; its states are left as they are.
    const std::vector<std::string> module = {"Bend 57 1", "Bend free 0"};
    for (size_t i = 0; i < module.size(); ++i)
      if (!gone || static_cast<int>(i) != k.reference)
        everywhere.push_back("module " + module[i]);
    EXPECT_EQ(Everywhere(26), everywhere);
    // The cached part goes together with its reference; after a No or a refused delete it has to
    // stay.
    EXPECT_EQ(TestFields(c).m_partInfos.IndexOf(key) >= 0, !gone);
    // The database node went first, and only after a Yes.
    const auto removals = CallsNamed(kytyp::TakeHostCalls(), "IKyBrowser::removeNode");
    // A refused delete has made the call too, so it counts as one. Only the answer No keeps the
    // host from being asked at all.
    EXPECT_EQ(removals.size(), k.answer == IDYES ? 1u : 0u);
    EXPECT_EQ(M().GetHeader().m_dwFlags, k.header);
    // The category is selected again.
    if (gone) {
      EXPECT_EQ(Tree()[0].text, "Bends");
    }
  }
}

TEST_F(ArmatureReferencesTest, TheLastReferenceIsNotErased) {
  Open();
  Play({"expand 1137/1242 Tees", "select 1137/1242 Tees>Tee 57"});
  // Enabled, but refused with a message and no question.
  EXPECT_TRUE(Enabled(ID_SAP_ERASE));
  kywin::ClearMessageBoxLog();
  kytyp::ClearHostCalls();
  Play({"click 1137/tb:1721"});
  EXPECT_EQ(Messages(), (std::vector<std::string>{"\"Can't erase last reference!\""}));
  // Other boxes would be let through; only the question is ruled out, because there is nothing to
  // decide.
  for (const kywin::MessageBoxCall& box : kywin::MessageBoxLog())
    EXPECT_NE(Narrow(box.text), "Are you sure?");
  EXPECT_EQ(Names(S(), 3), (std::vector<std::string>{"Tee 57 1"}));
}

// ---- Editing ----

int gRunnerAnswer = IDOK;
// The runner is a plain function without access to the fixture, so the test and the runner
// exchange their data through these variables. Each test sets the ones it relies on before it
// starts the edit.
int gRunnerCalls = 0;
bool gRunnerThrows = false;
bool gWizardEnabledDuringRun = true;
TubeJointRecord gRunnerSeen;
HWND gWizard = nullptr;

// Takes the place of the modal dialog: it notes the record it was given and whether the wizard was
// enabled, then either throws or changes the record and returns the prepared answer. The change is
// made for Cancel too, so that case shows that the page drops the edited record and does not
// merely find it unchanged.
int FakeJointRunner(TubeJointDialog& dialog, HWND, const KyGePoint3d&, const KyGeVector3d&) {
  ++gRunnerCalls;
  gRunnerSeen = dialog.Record();
  gWizardEnabledDuringRun = IsWindowEnabled(gWizard) != FALSE;
  if (gRunnerThrows)
    throw std::runtime_error("the dialog failed");
  TubeJointRecord edited = dialog.Record();
  edited.m_nValue = 2;
  edited.m_dValues[0] = 3;
  edited.m_dValues[1] = 3;
  edited.m_dValues[2] = 114;
  dialog.SetRecord(edited);
  return gRunnerAnswer;
}

TEST_F(ArmaturePageTest, EditingAJointOfTubesRunsTheJointDialog) {
  const struct {
    const char* name;
    int answer;
    bool throws;
    bool stored; // a record in the stream before
    bool written;
  } cases[] = {
      {"OK on a new reference", IDOK, false, false, true},
      {"Cancel", IDCANCEL, false, false, false},
      {"OK on a stored record", IDOK, false, true, true},
      {"a failing dialog", IDOK, true, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    Open();
    // Must follow SetUp and be repeated for each row, since TearDown puts the real runner back.
    SetTubeJointDialogRunner(FakeJointRunner);
    gRunnerAnswer = k.answer;
    gRunnerThrows = k.throws;
    gRunnerCalls = 0;
    gWizard = d->GetWizardWindow();
    FittingEntry& entry = Category(39).m_entries[0];
    if (k.stored) {
      TubeJointRecord stored;
      stored.m_nValue = 4;
      stored.m_dValues[2] = 15;
      ASSERT_EQ(stored.Write(entry.m_pParams), S_OK);
    }
    // Kept byte for byte, so that Cancel and a failure are shown to leave the stream exactly as it
    // was.
    const std::vector<BYTE> before = BytesOf(entry.m_pParams);
    Play({"expand 1137/1242 Joints of tubes", "select 1137/1242 Joints of tubes>Joint of tubes"});
    // Called directly here, so that the exception reaches this check without passing through the
    // queued click.
    if (k.throws)
      EXPECT_THROW(page->EditParameters(), std::runtime_error);
    else
      Play({"click 1137/tb:1726"});
    EXPECT_EQ(gRunnerCalls, 1);
    EXPECT_FALSE(gWizardEnabledDuringRun);
    // The wizard is enabled again on every way out.
    EXPECT_TRUE(IsWindowEnabled(d->GetWizardWindow()));
    // The dialog was given the pipeline's sizes and the length limit.
    EXPECT_EQ(gRunnerSeen.m_nValue, k.stored ? 4 : 1);
    EXPECT_EQ(gRunnerSeen.m_dValues[2], k.stored ? 15 : 0);
    EXPECT_EQ(gRunnerSeen.m_dValues[3], 57);
    EXPECT_EQ(gRunnerSeen.m_dValues[4], 3);
    EXPECT_EQ(gRunnerSeen.m_dValues[6], 5700);
    if (!k.written) {
      EXPECT_EQ(BytesOf(entry.m_pParams), before);
      continue;
    }
    TubeJointRecord read;
    // Back to the start before reading, because the position in the stream may be anywhere after
    // the page has written.
    ASSERT_EQ(RewindStream(entry.m_pParams), S_OK);
    ASSERT_EQ(read.Read(entry.m_pParams), S_OK);
    EXPECT_EQ(read.m_nValue, 2);
    EXPECT_EQ(read.m_dValues[0], 3);
    EXPECT_EQ(read.m_dValues[1], 3);
    EXPECT_EQ(read.m_dValues[2], 114);
  }
}

TEST_F(ArmaturePageTest, AJointRecordThatDoesNotReadEndsTheEditQuietly) {
  Open();
  SetTubeJointDialogRunner(FakeJointRunner);
  gRunnerCalls = 0;
  FittingEntry& entry = Category(39).m_entries[0];
  ASSERT_EQ(entry.m_pParams->writeInt(77), S_OK); // no joint chunk
  Play({"expand 1137/1242 Joints of tubes", "select 1137/1242 Joints of tubes>Joint of tubes"});
  // The edit gives up before the dialog, so the runner must not have been called.
  EXPECT_FALSE(page->EditParameters());
  EXPECT_EQ(gRunnerCalls, 0);
}

TEST_F(ArmaturePageTest, EditingAnotherReferenceFiresOnDialog) {
  const struct {
    const char* name;
    // The parameters as the script event hands them back. Only a real change of an existing one is
    // stored: 57 to 60 is, while 57.00001 is within the tolerance and "extra" was not there
    // before.
    std::vector<kytyp::ParamImage> outputs;
    bool fail;
    bool written;
  } cases[] = {
      {"a changed parameter", {Num(u"rdE1", 60)}, false, true},
      {"a change below the tolerance", {Num(u"rdE1", 57.00001)}, false, false},
      {"a new parameter only", {Num(u"extra", 1)}, false, false},
      {"the event fails", {Num(u"rdE1", 60)}, true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    Open();
    Play({"select 1137/1242 Bends>Bend free"});
    FittingEntry& entry = Category(26).m_entries[1];
    // The stream has to be empty at the start, because the check at the end tells a write from no
    // write by this alone.
    ASSERT_TRUE(entry.m_pParams->isEmpty());
    kytyp::QueueScriptEventAnswer(u"OnDialog", k.outputs);
    if (k.fail)
      kytyp::FailCall("IKyPartObject::fireScriptEvent", 1, E_FAIL);
    kytyp::ClearHostCalls();
    Play({"click 1137/tb:1726"});
    // The event is fired exactly once in every case, also when it fails or when nothing is stored
    // afterwards.
    EXPECT_EQ(CallsNamed(kytyp::TakeHostCalls(), "IKyPartObject::fireScriptEvent").size(), 1u);
    EXPECT_EQ(entry.m_pParams->isEmpty(), !k.written);
  }
}

// ---- The preview ----

TEST_F(ArmaturePageTest, PreviewIsShownBesideTheWizard) {
  const struct {
    // From 100 the preview still fits to the right of the wizard. From 900 it would pass the edge
    // of the work area and goes to the left, with its right edge on the wizard's left one.
    int wizardLeft;
    bool right;
  } cases[] = {{100, true}, {900, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.wizardLeft);
    TearDown();
    SetUp();
    Open();
    HWND wizard = d->GetWizardWindow();
    SetWindowPos(wizard, nullptr, k.wizardLeft, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The preview window exists from the start but is hidden; the button only shows it.
    HWND preview = page->m_preview.m_hWnd;
    ASSERT_TRUE(preview);
    EXPECT_FALSE(IsWindowVisible(preview));
    Play({"click 1137/tb:1702"});
    EXPECT_TRUE(page->m_bPreview);
    EXPECT_TRUE(Checked(ID_SAP_SHOW_PREVIEW));
    ASSERT_TRUE(IsWindowVisible(preview));
    RECT w{}, p{};
    GetWindowRect(wizard, &w);
    GetWindowRect(preview, &p);
    EXPECT_EQ(p.top, w.top);
    EXPECT_EQ(p.left, k.right ? w.right : w.left - (p.right - p.left));
    // The work area (1280 wide) less 5 decides.
    EXPECT_EQ(w.right + (p.right - p.left) < 1280 - 5, k.right);
  }
}

TEST_F(ArmaturePageTest, PreviewShowsTheSelectedPicture) {
  Open();
  Play({"click 1137/tb:1702"});
  kytyp::ClearHostCalls();
  Play({"select 1137/1242 Bends>Bend free"});
  // Picks the calls that set a picture and writes them out with their sizes, which is enough to
  // tell the fixture's picture from none.
  auto pictures = [] {
    std::vector<std::string> seen;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call == "IKyPreviewView::setPicture")
        seen.push_back(kytyp::FormatHostCall(call));
    return seen;
  };
  EXPECT_EQ(pictures(), (std::vector<std::string>{"IKyPreviewView::setPicture(32, 24)"}));
  Play({"select 1137/1242 Bends"});
  // A category has no picture, so the preview is cleared with size 0 x 0 and does not keep showing
  // the last reference.
  EXPECT_EQ(pictures(), (std::vector<std::string>{"IKyPreviewView::setPicture(0, 0)"}));
  // Turned off: hidden, and nothing more is shown.
  Play({"click 1137/tb:1702"});
  EXPECT_FALSE(IsWindowVisible(page->m_preview.m_hWnd));
  Play({"select 1137/1242 Bends>Bend free"});
  EXPECT_TRUE(pictures().empty());
}

TEST_F(ArmaturePageTest, PreviewFollowsThePageAndItsCloseUnchecksTheButton) {
  Open();
  Play({"click 1137/tb:1702"});
  HWND preview = page->m_preview.m_hWnd;
  ASSERT_TRUE(IsWindowVisible(preview));
  // Page 4: the preview hides; back on page 3 it shows again.
  Play({"click 1118/tb:1671"});
  ASSERT_EQ(d->GetActivePage(), 4);
  EXPECT_FALSE(IsWindowVisible(preview));
  Play({"click 1118/tb:1673"});
  ASSERT_EQ(d->GetActivePage(), 3);
  // The handle is read from the page again and not taken from the local variable, so the check
  // holds even if the window was made anew on the way back.
  EXPECT_TRUE(IsWindowVisible(page->m_preview.m_hWnd));
  // Its close box: the button is unchecked, the flag cleared.
  Play({"close 1126/"});
  EXPECT_FALSE(page->m_bPreview);
  EXPECT_FALSE(Checked(ID_SAP_SHOW_PREVIEW));
  // 1702 makes a new one.
  Play({"click 1137/tb:1702"});
  ASSERT_TRUE(page->m_preview.m_hWnd);
  EXPECT_TRUE(IsWindowVisible(page->m_preview.m_hWnd));
}

// ---- Layout and lifetime ----

TEST_F(ArmaturePageTest, LayoutFollowsTheClientSize) {
  Open();
  const int m = RoutePageMargin(), mm = RoutePageDoubleMargin();
  RECT bar{};
  GetWindowRect(page->m_hToolbar, &bar);
  // Measured once before any resizing. The bar only moves with the right edge, and the last check
  // of the loop compares its width with this one.
  const int barWidth = bar.right - bar.left, barHeight = bar.bottom - bar.top;
  for (const SIZE size : {SIZE{330, 351}, SIZE{500, 600}}) {
    SCOPED_TRACE(size.cx);
    SetWindowPos(page->m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    RECT client{};
    GetClientRect(page->m_hWnd, &client);
    // Gives a child's rectangle relative to the page, so it can be compared directly with the
    // client size and the margins.
    auto rect = [&](HWND child) {
      RECT r{};
      GetChildRect(page->m_hWnd, child, &r);
      return r;
    };
    const RECT b = rect(page->m_hToolbar);
    EXPECT_EQ(b.right, client.right - m);
    const RECT label = rect(GetDlgItem(page->m_hWnd, IDC_SAP_TREE_LABEL));
    EXPECT_EQ(label.left, m);
    EXPECT_EQ(label.right, b.left - m);
    const RECT t = rect(tree);
    EXPECT_EQ(t.left, m);
    EXPECT_EQ(t.right - t.left, client.right - mm);
    // The tree gets three quarters of the height left after two margins and two strips of the
    // bar's height plus a double margin. The cast cuts the fraction off, so the page must round
    // the same way. The list takes what remains down to the bottom margin.
    EXPECT_EQ(t.bottom - t.top, static_cast<int>(0.75 * (client.bottom - 2 * m - 2 * (barHeight + mm))));
    const RECT second = rect(GetDlgItem(page->m_hWnd, IDC_SAP_LIST_LABEL));
    EXPECT_EQ(second.top, t.bottom + m);
    const RECT l = rect(list);
    EXPECT_EQ(l.top, second.bottom + m);
    EXPECT_EQ(l.bottom, client.bottom - m);
    EXPECT_EQ(b.right - b.left, barWidth);
  }
}

TEST_F(ArmaturePageTest, NothingIsLeftAliveAfterTheWizardCloses) {
  Open();
  // Uses the parts that create windows, menus and pictures: the preview, the state menu and the
  // refresh after a choice.
  Play({"click 1137/tb:1702", "icon 1137/1242 Bends>Bend free", "menu 3"});
  // The wizard goes first and then the command that owns it, so d is no longer valid after the
  // reset. The counts are compared with those from SetUp only once the leftover windows are
  // cleared too; TearDown then finds the command already gone, which does no harm.
  d->DestroyWizard();
  c.reset();
  kywin::TakeLeftoverUi();
  const kywin::LiveCounts now = kywin::Live();
  EXPECT_EQ(now.imageLists, m_live.imageLists);
  EXPECT_EQ(now.menus, m_live.menus);
  EXPECT_EQ(now.gdiObjects, m_live.gdiObjects);
  EXPECT_EQ(now.windows, m_live.windows);
}

} // namespace armaturepage
