// CountTreeChildren and FindTreeItemByData over one small tree, as a table of cases.
//
//   A (1)            B (2)         C (3)
//   ├ A1 (11)                      ├ C1 (31)      no children
//   │ └ A1a (111)                  └ C2 (32)
//   └ A2 (12)                        └ C2a (999)
//     └ A2a (121)
#include "RouteDlg/RouteTreeUtils.h"

#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class TreeUtils : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::TakeLeftoverUi(); // no layer reset: the page suite keeps its debug monitor window
    parent = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    tree =
        CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 300, parent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(tree);
    Add("A", nullptr, 1);
    Add("A1", items["A"], 11);
    Add("A1a", items["A1"], 111);
    Add("A2", items["A"], 12);
    Add("A2a", items["A2"], 121);
    Add("B", nullptr, 2);
    Add("C", nullptr, 3);
    Add("C1", items["C"], 31);
    Add("C2", items["C"], 32);
    Add("C2a", items["C2"], 999);
  }
  void TearDown() override {
    DestroyWindow(parent);
    kywin::TakeLeftoverUi();
  }
  void Add(const std::string& name, HTREEITEM under, LPARAM data) {
    std::u16string text(name.begin(), name.end());
    TVINSERTSTRUCTW insert{};
    insert.hParent = under ? under : TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = text.data();
    insert.item.lParam = data;
    items[name] =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    ASSERT_TRUE(items[name]);
  }
  std::string NameOf(HTREEITEM item) {
    if (!item)
      return "null";
    for (const auto& [name, handle] : items)
      if (handle == item)
        return name;
    return "?";
  }

  HWND parent = nullptr;
  HWND tree = nullptr;
  std::map<std::string, HTREEITEM> items;
};

TEST_F(TreeUtils, FindsByDataWithinTheScope) {
  struct Case {
    const char* start;
    LPARAM data;
    int scope;
    const char* expected;
  };
  const Case cases[] = {
      {"A", 1, 0, "A"},      // the start item itself
      {"A", 3, 0, "C"},      // a following sibling
      {"B", 1, 0, "null"},   // siblings before the start are not looked at
      {"A", 11, 0, "null"},  // nor children
      {"A", 12, 1, "A2"},    // a child
      {"A", 111, 1, "null"}, // not a grandchild
      {"A", 1, 1, "null"},   // nor the start item
      {"A", 121, 2, "A2a"},  // a grandchild under the second child
      {"A", 111, 2, "A1a"},  // under the first
      {"A", 12, 2, "null"},  // a child is not a grandchild
      {"C", 999, 2, "null"}, // the first child C1 has no children: the search ends there
      {"B", 2, 2, "null"},   // no children at all
      {"A", 42, 7, "A"},     // another scope: the start item, unchecked
      {"A", 42, -1, "A"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameOf(FindTreeItemByData(tree, items[c.start], c.data, c.scope)), c.expected)
        << c.start << " data " << c.data << " scope " << c.scope;
}

TEST_F(TreeUtils, UnreadableStartFindsNothing) {
  EXPECT_EQ(FindTreeItemByData(tree, nullptr, 1, 0), nullptr);
  EXPECT_EQ(FindTreeItemByData(tree, nullptr, 1, 7), nullptr);
  const HTREEITEM gone = items["B"];
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(gone));
  EXPECT_EQ(FindTreeItemByData(tree, gone, 2, 0), nullptr);
  EXPECT_EQ(FindTreeItemByData(tree, gone, 2, 7), nullptr);
  EXPECT_EQ(FindTreeItemByData(nullptr, items["A"], 1, 0), nullptr);
}

TEST_F(TreeUtils, CountsDirectChildren) {
  EXPECT_EQ(CountTreeChildren(tree, items["A"]), 2);
  EXPECT_EQ(CountTreeChildren(tree, items["C"]), 2);
  EXPECT_EQ(CountTreeChildren(tree, items["A1"]), 1);
  EXPECT_EQ(CountTreeChildren(tree, items["B"]), 0);
  EXPECT_EQ(CountTreeChildren(tree, nullptr), 0);
  EXPECT_EQ(CountTreeChildren(nullptr, items["A"]), 0);
  HWND gone = tree;
  DestroyWindow(tree);
  EXPECT_EQ(CountTreeChildren(gone, items["A"]), 0);
}

} // namespace
