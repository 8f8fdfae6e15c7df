// The fitting types page on the headless layer over a small catalogue:
//
//   KYR System / Pipe_Route_Fittings_References
//     1   "External cone"   elements 3 "Tees", 27 "Virtual", 40 "Flanges", 5 "Angles"
//     7   "ball nipple"
//     12  "Ball nipple"     (the caption of 7 in other letter case)
//     abc "Трубы"           (Cyrillic: sorts first under "ru", last in the root order)
#include "RouteDlg/FittingTypesPage.h"

#include "MonitorWindow.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "RouteDlg/RoutePageMetrics.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The folder names below this path are the codes: "/1/3" added to it is element 3 of joint kind 1.
// A rename therefore changes a path, while the caption stays.
const std::u16string kFittings = u"KYR System/Pipe_Route_Fittings_References";

// Encodes each code unit by itself, which suits text without surrogate pairs. U+0422, for example,
// gives 0xC0 | 0x10 and 0x80 | 0x22, the bytes D0 A2.
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The ASSERT needs a void function and leaves only this one; the caller goes on, with the failure
// recorded.
void Folder(const std::u16string& path, const std::u16string& caption) {
  ASSERT_TRUE(kytyp::AddDbFolder(path, caption, 0)) << Utf8(path);
}

// The folders are added in an order that differs from their captions' order, among the joint kinds
// as well as below "1". A page that kept the database order would therefore fail the order tests.
void Catalogue() {
  Folder(u"KYR System", u"System");
  Folder(kFittings, u"Fittings");
  Folder(kFittings + u"/1", u"External cone");
  Folder(kFittings + u"/1/3", u"Tees");
  Folder(kFittings + u"/1/27", u"Virtual");
  Folder(kFittings + u"/1/40", u"Flanges");
  Folder(kFittings + u"/1/5", u"Angles");
  Folder(kFittings + u"/7", u"ball nipple");
  Folder(kFittings + u"/12", u"Ball nipple");
  Folder(kFittings + u"/abc", u"\u0422\u0440\u0443\u0431\u044B");
}

// Decides on the first folder with that path, so a wrong caption gives false just as a missing
// path does. After a rename, the old caption is looked for under the new path.
bool HasFolder(const std::u16string& path, const std::u16string& caption) {
  for (const kytyp::DbFolderImage& folder : kytyp::DbFolders())
    if (folder.path == path)
      return folder.caption == caption;
  return false;
}

class FittingTypesPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The monitor lives through the suite: the layer's reset would forget its window class.
    if (!monitor::Running())
      monitor::Start();
    kywin::TakeLeftoverUi();
    kywin::ClearUiLog();
    // The host is reset before the catalogue is added, so that each test begins with the same
    // folders whatever the one before renamed or removed.
    kytyp::ResetHost();
    ResetRoutePageMetrics();
    // Takes away what earlier tests traced, so that Traces finds only records of the running test.
    monitor::Take();
    Catalogue();
    command = std::make_unique<kyrCmdPiping>();
    parent =
        CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 500, 600, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // The page goes first: it keeps a plain pointer to the command, and its window is a child of
    // the parent window destroyed next.
    page.reset();
    if (IsWindow(parent))
      DestroyWindow(parent);
    command.reset();
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
    // Tests that depend on the order set a locale of their own; this puts the common one back for
    // whatever runs next.
    kywin::SetCollationLocale("en_US");
  }
  // The page loads, sorts and fills its tree while it is created, so the locale, the folders and
  // any failure to be tested must be set up before this call.
  void Open() {
    page = std::make_unique<FittingTypesPage>();
    ASSERT_EQ(page->Create(command.get(), parent), 0);
    ASSERT_TRUE(page->m_hWnd);
    tree = GetDlgItem(page->m_hWnd, IDC_FTP_TREE);
    ASSERT_TRUE(tree);
  }
  // Every item as "text" at its level ("  " per level), in the tree's order.
  std::vector<std::string> Items() {
    std::vector<std::string> lines;
    Walk(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), 0, lines);
    return lines;
  }
  // Siblings are taken by the loop and children by recursion, one level deeper. It follows the
  // item links and not what is on screen, so children of a collapsed item are listed too.
  void Walk(HTREEITEM item, int level, std::vector<std::string>& lines) {
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      lines.push_back(std::string(2 * level, ' ') + Utf8(Text(item)));
      Walk(reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))),
           level + 1, lines);
    }
  }
  std::u16string Text(HTREEITEM item) {
    // Longer than the 254 characters an item text is cut to, so a text that was not cut would be
    // seen as too long instead of being shortened here.
    WCHAR text[300] = {};
    TVITEMW read{};
    read.mask = TVIF_HANDLE | TVIF_TEXT;
    read.hItem = item;
    read.pszText = text;
    read.cchTextMax = 300;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
    return text;
  }
  // Gives the packed indices of the item, laid out as PackFittingItemData writes them.
  LPARAM Data(HTREEITEM item) {
    TVITEMW read{};
    read.mask = TVIF_HANDLE | TVIF_PARAM;
    read.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
    return read.lParam;
  }
  // The item at that place among the roots (and among its children).
  HTREEITEM ItemAt(int root, int child = -1) {
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (int i = 0; i < root && item; ++i)
      item =
          reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    if (child < 0 || !item)
      return item;
    // The child has to be visible for RightClick, because TVM_GETITEMRECT fails for an item under
    // a collapsed parent.
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
    for (int i = 0; i < child && item; ++i)
      item =
          reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    return item;
  }
  // A right click on the item with the menu's choice queued (0: none).
  void RightClick(HTREEITEM item, int choice) {
    RECT r{};
    // TVM_GETITEMRECT reads the item's handle from the start of the very rectangle it then fills,
    // so the handle is copied in first.
    std::memcpy(&r, &item, sizeof item);
    // TRUE asks for the rectangle of the text alone, so that the middle of it, where the click
    // goes, surely hits the item.
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    // The choice must be waiting before the click is sent, as the menu opens and is answered while
    // SendMessageW is still running.
    if (choice) {
      kywin::UiAction pick;
      pick.kind = kywin::UiKind::Menu;
      pick.value = choice;
      kywin::QueueUi(pick);
    }
    SendMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    SendMessageW(tree, WM_RBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  // A click that ends in a choice leaves two lines: the first lists the items offered, the second
  // names the one chosen.
  std::vector<std::string> Menus() {
    std::vector<std::string> lines;
    for (const std::u16string& line : kywin::TakeUiLog())
      if (line.rfind(u"menu", 0) == 0)
        lines.push_back(Utf8(line.substr(line.find(u':') == std::u16string::npos ? 0 : 0)));
    return lines;
  }
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> calls;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call.rfind(prefix, 0) == 0)
        calls.push_back(kytyp::FormatHostCall(call));
    return calls;
  }
  // Taking the records also removes them, so a second call sees only what was traced since. Text
  // and path are joined, so Has can search for either.
  std::vector<std::string> Traces() {
    std::vector<std::string> texts;
    for (const ReceivedRecord& r : monitor::Take())
      texts.push_back(Utf8(r.text) + " " + r.path);
    return texts;
  }
  static bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos)
        return true;
    return false;
  }

  std::unique_ptr<kyrCmdPiping> command;
  // Declared after the command and so destroyed before it, the same order that TearDown keeps.
  std::unique_ptr<FittingTypesPage> page;
  HWND parent = nullptr;
  HWND tree = nullptr;
};

// ---- Pure helpers ----

TEST(FittingItemData, PacksIndicesThatFitSixteenBits) {
  struct Case {
    int record, element;
    bool fits;
    DWORD data;
  };
  // A joint kind's item has 0xFFFF in the high word and its record in the low one: record 5 gives
  // 0xFFFF0005. An element's item has the record high and the element low: 2 and 3 give
  // 0x00020003. Since 0xFFFF is the mark, the largest index that fits is 0xFFFE.
  const Case cases[] = {
      {0, -1, true, 0xFFFF0000u},
      {5, -1, true, 0xFFFF0005u},
      {2, 3, true, 0x00020003u},
      {0xFFFE, -1, true, 0xFFFFFFFEu},
      {0xFFFE, 0xFFFE, true, 0xFFFEFFFEu},
      {0xFFFF, -1, false, 0}, // would read as a joint kind's item of another record
      {1, 0xFFFF, false, 0},
      {0x10000, 0, false, 0},
      {-1, 0, false, 0},
      {0, -2, false, 0},
  };
  for (const Case& c : cases) {
    LPARAM data = 0x1234;
    EXPECT_EQ(PackFittingItemData(c.record, c.element, data), c.fits) << c.record << "/" << c.element;
    if (c.fits) {
      // Compared as 32 bits, because LPARAM is wider on 64-bit platforms and a value with the top
      // bit set may or may not be sign-extended.
      EXPECT_EQ(static_cast<DWORD>(data), c.data) << c.record << "/" << c.element;
    }
  }
}

TEST(FittingItemText, IsCutToTheBufferNeverPast) {
  EXPECT_EQ(std::u16string(FittingItemText(u"Tees", u"Code = T-Joints")), u"Tees [Code = T-Joints]");
  // With both parts empty, the blank and the brackets are still written.
  EXPECT_EQ(std::u16string(FittingItemText(u"", u"")), u" []");
  // 249 + " [" + "ab" + "]" = 254 characters: kept whole.
  const std::u16string fits(249, u'x');
  EXPECT_EQ(std::u16string(FittingItemText(fits.c_str(), u"ab")), fits + u" [ab]");
  // One more: the closing bracket goes.
  const std::u16string over(250, u'x');
  EXPECT_EQ(std::u16string(FittingItemText(over.c_str(), u"ab")), over + u" [ab");
  // A 300-character caption: its first 254 characters.
  const std::u16string caption(300, u'c');
  EXPECT_EQ(std::u16string(FittingItemText(caption.c_str(), u"Code")), std::u16string(254, u'c'));
  // A character of two code units at the cut is left out whole.
  std::u16string pair(253, u'y');
  // The emoji would take places 254 and 255. Only its first half would fit, so the text ends after
  // the 253 letters.
  pair += u"\U0001F600tail";
  EXPECT_EQ(std::u16string(FittingItemText(pair.c_str(), u"Code")), std::u16string(253, u'y'));
}

TEST(FittingCode, ReadsTheFolderNameAsPercentD) {
  struct Case {
    const char16_t* name;
    int code;
  };
  // Leading blanks and a sign are accepted, and reading stops at the first character that is no
  // digit, so "5x" gives 5. No digits at all, or a number too large for an int, gives 0;
  // 2147483647 is the largest that is read.
  const Case cases[] = {{u"7", 7},  {u"12", 12}, {u" 3", 3}, {u"+4", 4},          {u"-1", -1},
                        {u"5x", 5}, {u"abc", 0}, {u"", 0},   {u"99999999999", 0}, {u"2147483647", 2147483647}};
  for (const Case& c : cases)
    EXPECT_EQ(ReadFittingCode(c.name), c.code) << Utf8(c.name);
  // Kept out of the table, whose failure message builds a string from the name and could not do so
  // from null.
  EXPECT_EQ(ReadFittingCode(nullptr), 0);
}

// ---- The page ----

TEST_F(FittingTypesPageTest, CreateNeedsARoutingCommand) {
  FittingTypesPage bare;
  EXPECT_EQ(bare.m_hWnd, nullptr);
  // The refusal has to come before any window is made: no handle is kept and no dialog with that
  // id can be found.
  EXPECT_EQ(bare.Create(nullptr, parent), -1);
  EXPECT_EQ(bare.m_hWnd, nullptr);
  EXPECT_EQ(kywin::FindDialog(IDD_FITTING_TYPES_PAGE), nullptr);
  Open();
  EXPECT_EQ(page->m_pCommand, command.get());
  // The window carries the pointer to its page object, which is how a window procedure can get
  // from the handle back to the page.
  EXPECT_EQ(GetWindowLongPtrW(page->m_hWnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(page.get()));
  EXPECT_EQ(GetParent(page->m_hWnd), parent);
  const LONG_PTR style = GetWindowLongPtrW(tree, GWL_STYLE);
  const LONG_PTR added = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_NOHSCROLL;
  // Masked, so other styles on the tree do not matter as long as these four are there.
  EXPECT_EQ(style & added, added);
  EXPECT_EQ(page->m_hSelected, nullptr);
}

TEST_F(FittingTypesPageTest, ShowsCodesSortedInTheUserLocale) {
  struct Order {
    const char* locale;
    std::vector<std::string> items;
  };
  // The name "abc" reads as code 0, for which no kind name is shown, only the bare word. Folder
  // "12" ends up the same way, although its name is a number.
  const std::string cyrillic = Utf8(u"\u0422\u0440\u0443\u0431\u044B [Code]");
  // Only two of the four elements appear: Virtual (27) and Flanges (40) are read but not shown.
  const std::vector<std::string> external = {"External cone [Code = External cone]", "  Angles [Code = 135 Angles]",
                                             "  Tees [Code = T-Joints]"};
  const Order orders[] = {
      {"root",
       {"ball nipple [Code = Ball nipple]", "Ball nipple [Code]", external[0], external[1], external[2], cyrillic}},
      {"ru",
       {cyrillic, "ball nipple [Code = Ball nipple]", "Ball nipple [Code]", external[0], external[1], external[2]}},
  };
  for (const Order& order : orders) {
    ASSERT_TRUE(kywin::SetCollationLocale(order.locale));
    Open();
    for (int i = 0; i < 4; ++i)
      SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(ItemAt(i)));
    EXPECT_EQ(Items(), order.items) << order.locale;
    page.reset();
  }
}

TEST_F(FittingTypesPageTest, KeepsRecordsOfHiddenElementsAndPacksTheirPlaces) {
  ASSERT_TRUE(kywin::SetCollationLocale("root"));
  Open();
  // Records: "ball nipple" (7), "Ball nipple" (12 -> 0), "External cone" (1), Cyrillic (abc -> 0).
  ASSERT_EQ(page->m_records.GetSize(), 4);
  // Code 0 appears twice, so a code does not identify a record; the place in the array does, and
  // that is what the tree items carry.
  EXPECT_EQ(page->m_records[0].m_nCode, 7);
  EXPECT_EQ(page->m_records[1].m_nCode, 0);
  EXPECT_EQ(page->m_records[2].m_nCode, 1);
  EXPECT_EQ(page->m_records[3].m_nCode, 0);
  // All four elements are read, in caption order: Angles 5, Flanges 40, Tees 3, Virtual 27.
  const FittingTypeRecord& external = page->m_records[2];
  ASSERT_EQ(external.m_elements.GetSize(), 4);
  const int codes[4] = {5, 40, 3, 27};
  for (int j = 0; j < 4; ++j)
    EXPECT_EQ(external.m_elements[j].m_nCode, codes[j]) << j;
  // The handle is what a rename later opens the database folder by.
  EXPECT_NE(external.m_nHandle, 0);
  EXPECT_EQ(static_cast<DWORD>(Data(ItemAt(2))), 0xFFFF0002u);
  EXPECT_EQ(static_cast<DWORD>(Data(ItemAt(2, 0))), 0x00020000u); // Angles
  EXPECT_EQ(static_cast<DWORD>(Data(ItemAt(2, 1))), 0x00020002u); // Tees, after the hidden Flanges
  // Tees is the second child but element 2, as the hidden elements keep their places in the array.
  // A place in the tree must therefore never be used as an element index.
  EXPECT_EQ(ItemAt(2, 2), nullptr);
}

TEST_F(FittingTypesPageTest, RightClickSelectsThenRenamesTheFolder) {
  ASSERT_TRUE(kywin::SetCollationLocale("root"));
  Open();
  // Another item is selected first, so the test passes only if the right click itself moves the
  // selection.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(ItemAt(0)));
  kywin::ClearUiLog();
  kytyp::ClearHostCalls();
  const HTREEITEM letters = ItemAt(3);
  RightClick(letters, 3);
  EXPECT_EQ(page->m_hSelected, letters);
  const std::vector<std::string> menus = Menus();
  ASSERT_EQ(menus.size(), 2u);
  EXPECT_NE(menus[0].find(": Code = External cone | Code = Internal cone | Code = Expanded joint"), std::string::npos)
      << menus[0];
  EXPECT_NE(menus[0].find("| Code = Choke-face joint"), std::string::npos) << menus[0];
  EXPECT_EQ(menus[1], "menu chose 3 \"Code = Expanded joint\"");
  // One rename is exactly these three calls: the folder is opened by the record's handle, given
  // the chosen code as its name, and written.
  EXPECT_EQ(Calls("IKy"), (std::vector<std::string>{"IKyBrowser::openNodeByHandle(" +
                                                        std::to_string(page->m_records[3].m_nHandle) + ")",
                                                    "IKyDbNode::setName(\"3\")", "IKyDbNode::update()"}));
  const std::u16string cyrillic = u"\u0422\u0440\u0443\u0431\u044B";
  EXPECT_TRUE(HasFolder(kFittings + u"/3", cyrillic));
  EXPECT_FALSE(HasFolder(kFittings + u"/abc", cyrillic));
  // Read through the item handle from before the click, so the text was changed in place and the
  // tree was not filled again.
  EXPECT_EQ(Text(letters), cyrillic + u" [Code = Expanded joint]");
  EXPECT_EQ(page->m_records[3].m_nCode, 3);
}

TEST_F(FittingTypesPageTest, ElementMenuOffersTheJointKindsElementsOnly) {
  ASSERT_TRUE(kywin::SetCollationLocale("root"));
  Open();
  KyrIntArray kinds;
  // The expected menu is worked out from the joint kind's own table, so it follows that table when
  // kinds are added.
  ASSERT_TRUE(GetJointElementKinds(1, kinds));
  std::string offered;
  for (int k = 0; k < kinds.GetSize(); ++k) {
    // These kinds are left out of the menu. They include 27 and 40, the two catalogue elements
    // that the tree hides as well.
    if (kinds[k] == 27 || (kinds[k] >= 38 && kinds[k] <= 41))
      continue;
    offered += (offered.empty() ? "" : " | ") + Utf8(std::u16string(GetElementKindName(kinds[k])));
  }
  const HTREEITEM tees = ItemAt(2, 1);
  kywin::ClearUiLog();
  RightClick(tees, 4);
  const std::vector<std::string> menus = Menus();
  ASSERT_EQ(menus.size(), 2u);
  // Compares everything after the first ": ", so an extra, missing or reordered menu item fails.
  EXPECT_EQ(menus[0].substr(menus[0].find(": ") + 2), offered);
  EXPECT_EQ(menus[1], "menu chose 4 \"Code = 90 Angles\"");
  EXPECT_TRUE(HasFolder(kFittings + u"/1/4", u"Tees"));
  EXPECT_EQ(Text(tees), u"Tees [Code = 90 Angles]");
  // Index 2 although Tees is the second child shown, because Flanges sits before it in the array.
  EXPECT_EQ(page->m_records[2].m_elements[2].m_nCode, 4);
}

TEST_F(FittingTypesPageTest, NewJointKindLeavesTheCodesBelowAlone) {
  ASSERT_TRUE(kywin::SetCollationLocale("root"));
  Open();
  const HTREEITEM external = ItemAt(2);
  RightClick(external, 2);
  EXPECT_EQ(Text(external), u"External cone [Code = Internal cone]");
  // Renaming "1" to "2" moves the whole branch: element 3 is now found under "/2/3", with its own
  // name and caption as before.
  EXPECT_TRUE(HasFolder(kFittings + u"/2/3", u"Tees"));
  EXPECT_TRUE(HasFolder(kFittings + u"/2/27", u"Virtual"));
  EXPECT_EQ(Text(ItemAt(2, 1)), u"Tees [Code = T-Joints]");
  EXPECT_EQ(page->m_records[2].m_elements[2].m_nCode, 3);
}

TEST_F(FittingTypesPageTest, NothingChosenOrFolderGoneChangesNothing) {
  ASSERT_TRUE(kywin::SetCollationLocale("root"));
  Open();
  const HTREEITEM external = ItemAt(2);
  kytyp::ClearHostCalls();
  RightClick(external, 0); // the menu is cancelled
  // The prefix covers the browser and the nodes alike, so a cancelled menu must not even open the
  // folder.
  EXPECT_TRUE(Calls("IKy").empty());
  // The folder is deleted from the database meanwhile.
  std::vector<kytyp::DbFolderImage> folders;
  // Keeps the two upper folders, "7" and "abc"; the page still holds the records and handles it
  // read earlier.
  for (const kytyp::DbFolderImage& folder : kytyp::DbFolders())
    if (folder.path.rfind(kFittings + u"/1", 0) != 0)
      folders.push_back(folder);
  ASSERT_TRUE(kytyp::SetDbFolders(folders, {}));
  RightClick(external, 5);
  EXPECT_EQ(Calls("IKyDbNode::"), std::vector<std::string>{});
  // The single call is the attempt to open the folder by its handle. As it fails, no node is
  // touched, and both code and text stay as they were.
  EXPECT_EQ(Calls("IKyBrowser::").size(), 1u);
  EXPECT_EQ(Text(external), u"External cone [Code = External cone]");
  EXPECT_EQ(page->m_records[2].m_nCode, 1);
}

TEST_F(FittingTypesPageTest, RefusedNameKeepsCodeAndText) {
  ASSERT_TRUE(kywin::SetCollationLocale("root"));
  Open();
  // Drops what was traced while opening, so the error found below comes from the refused rename.
  monitor::Take();
  const HTREEITEM ball = ItemAt(1); // "12": a sibling is named "7" already
  RightClick(ball, 7);
  EXPECT_EQ(Text(ball), u"Ball nipple [Code]");
  EXPECT_EQ(page->m_records[1].m_nCode, 0);
  EXPECT_TRUE(HasFolder(kFittings + u"/12", u"Ball nipple"));
  EXPECT_TRUE(HasFolder(kFittings + u"/7", u"ball nipple"));
  EXPECT_TRUE(Has(Traces(), "ERRRET : "));
  // The host failing the write is taken the same way.
  kytyp::FailCall("IKyDbNode::update", 1, E_FAIL);
  // No sibling is named "9", so this time nothing but the failing write can stop the rename.
  RightClick(ball, 9);
  EXPECT_EQ(Text(ball), u"Ball nipple [Code]");
  EXPECT_TRUE(HasFolder(kFittings + u"/12", u"Ball nipple"));
}

TEST_F(FittingTypesPageTest, MissingFoldersLeaveTheTreeEmpty) {
  struct Case {
    const char* name;
    std::vector<std::u16string> keep; // path prefixes kept
  };
  const Case cases[] = {{"no KYR System", {}}, {"no fittings folder", {u"KYR System"}}};
  for (const Case& c : cases) {
    std::vector<kytyp::DbFolderImage> folders;
    for (const kytyp::DbFolderImage& folder : kytyp::DbFolders())
      for (const std::u16string& keep : c.keep)
        if (folder.path == keep)
          folders.push_back(folder);
    ASSERT_TRUE(kytyp::SetDbFolders(folders, {}));
    monitor::Take();
    // Open asserts that Create succeeds, so missing folders give an empty page and not a refused
    // one.
    Open();
    EXPECT_EQ(page->m_records.GetSize(), 0) << c.name;
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0) << c.name;
    EXPECT_TRUE(Has(Traces(), "ERRRET : ")) << c.name;
    // Create does not pass these failures on, so both steps are called again to see their own
    // results.
    EXPECT_EQ(page->LoadReferences(), E_FAIL) << c.name;
    EXPECT_EQ(page->FillTree(), -1) << c.name;
    page.reset();
  }
}

TEST_F(FittingTypesPageTest, UnreadableChildIsSkipped) {
  ASSERT_TRUE(kywin::SetCollationLocale("root"));
  struct Case {
    int failingCall; // of getChildAt: 1..4 the joint-kind folders, then their elements
    int records;
    int elementsOfExternal;
  };
  // Calls in order: child 0 ("1"), its elements 0..3, child 1 ("7"), child 2 ("12"), child 3 ("abc").
  const Case cases[] = {{1, 3, -1}, {2, 4, 3}, {6, 3, 4}};
  // Failing call 1 loses folder "1" with its elements: 3 records, and -1 skips the element check.
  // Call 2 loses only the first element: 4 records, 3 elements. Call 6 comes after "1" and its
  // four elements, so it loses "7": 3 records, 4 elements.
  for (const Case& c : cases) {
    monitor::Take();
    // Set before Open, since the folders are read while the page is created.
    kytyp::FailCall("IKyDbNode::getChildAt", c.failingCall, E_FAIL);
    Open();
    EXPECT_EQ(page->m_records.GetSize(), c.records) << c.failingCall;
    if (c.elementsOfExternal >= 0)
      for (int i = 0; i < page->m_records.GetSize(); ++i)
        if (page->m_records[i].m_nCode == 1) {
          // Found by its code and not by place, because the place shifts: with "7" skipped, the
          // external cone moves from index 2 to index 1.
          EXPECT_EQ(page->m_records[i].m_elements.GetSize(), c.elementsOfExternal) << c.failingCall;
        }
    EXPECT_TRUE(Has(Traces(), "ERRCONTINUE : ")) << c.failingCall;
    page.reset();
  }
}

TEST_F(FittingTypesPageTest, LongCaptionIsCut) {
  Folder(kFittings + u"/9", std::u16string(300, u'L'));
  Open();
  bool found = false;
  for (const std::string& line : Items())
    if (line[0] == 'L') {
      found = true;
      // The caption alone uses up all 254 characters, so nothing of the bracketed code is left.
      EXPECT_EQ(line, std::string(254, 'L'));
    }
  EXPECT_TRUE(found);
}

// 65536 tree items take minutes under the address sanitizer; there the packing table above
// covers the boundary.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KY_FITTING_TREE_SANITIZED 1
#endif
#endif

TEST_F(FittingTypesPageTest, FoldersBeyondSixteenBitsAreLeftOut) {
#ifdef KY_FITTING_TREE_SANITIZED
  GTEST_SKIP() << "too slow under the address sanitizer";
#endif
  Open();
  // 0x10001 folders: indices 0..0xFFFE fit, 0xFFFF and 0x10000 would be packed as other items.
  page->m_records.RemoveAll();
  FittingTypeRecord record;
  record.m_strCaption = u"r";
  // The records are put in directly; going through the database would only add time, as FillTree
  // works from the array.
  for (int i = 0; i < 0x10001; ++i)
    page->m_records.Add(record);
  FittingElementRecord element;
  element.m_strCaption = u"e";
  // Placed on the last record whose index fits, so that its element, packed as 0xFFFE0000, is
  // accepted as well.
  page->m_records[0xFFFE].m_elements.Add(element);
  monitor::Take();
  // Leaving folders out is traced but is not a failure, so the result is still 0.
  ASSERT_EQ(page->FillTree(), 0);
  // 0xFFFF roots for the indices 0 to 0xFFFE, plus one element, make 65536. The exact count also
  // shows that the items put in by Open were removed before filling.
  EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0xFFFF + 1); // the roots and one element
  // This flag gives the last item not hidden under a collapsed parent. The added element is hidden
  // that way, so the answer is the last root, record 0xFFFE.
  const HTREEITEM last = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_LASTVISIBLE, 0));
  ASSERT_TRUE(last);
  EXPECT_EQ(static_cast<DWORD>(Data(last)), 0xFFFFFFFEu);
  EXPECT_TRUE(Has(Traces(), "Too many fitting folders"));
}

TEST_F(FittingTypesPageTest, TreeFillsThePageInsideTheMargins) {
  Open();
  struct Case {
    int margin, doubleMargin, width, height;
  };
  const Case cases[] = {{4, 8, 300, 400}, {6, 12, 250, 200}};
  for (const Case& c : cases) {
    SetRoutePageMargins(c.margin, c.doubleMargin);
    // The margins are changed while the page is open, and the resize is what makes it lay out the
    // tree with them.
    SetWindowPos(page->m_hWnd, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER);
    RECT r{};
    GetWindowRect(tree, &r);
    // Turns screen coordinates into the page's client coordinates; the count of 2 covers both
    // corners of the rectangle.
    MapWindowPoints(nullptr, page->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    RECT client{};
    GetClientRect(page->m_hWnd, &client);
    EXPECT_EQ(r.left, c.margin);
    EXPECT_EQ(r.top, c.margin);
    EXPECT_EQ(r.right - r.left, client.right - c.doubleMargin);
    EXPECT_EQ(r.bottom - r.top, client.bottom - c.doubleMargin);
  }
}

TEST_F(FittingTypesPageTest, DestroyGivesTheTreeItsProcedureBack) {
  // An untouched tree view, made only to learn the procedure of the class, which the page's own
  // tree no longer shows.
  HWND probe = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  const LONG_PTR original = GetWindowLongPtrW(probe, GWLP_WNDPROC);
  DestroyWindow(probe);
  Open();
  EXPECT_NE(GetWindowLongPtrW(tree, GWLP_WNDPROC), original);
  // The replaced procedure finds its page through this pointer, so both must be taken back
  // together when the page goes.
  EXPECT_EQ(GetWindowLongPtrW(tree, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(page.get()));
  // The tree outlives the page here, so what it is left with can be read.
  SetParent(tree, parent);
  // Destroys the window but not the page object, which has to clear its handle itself.
  DestroyWindow(page->m_hWnd);
  EXPECT_EQ(page->m_hWnd, nullptr);
  ASSERT_TRUE(IsWindow(tree));
  EXPECT_EQ(GetWindowLongPtrW(tree, GWLP_WNDPROC), original);
  EXPECT_EQ(GetWindowLongPtrW(tree, GWLP_USERDATA), 0);
  // The page is gone: a right click reaches the tree alone.
  SendMessageW(tree, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  // The tree was moved out of the page, so it did not go with it and is destroyed here.
  DestroyWindow(tree);
}

} // namespace
