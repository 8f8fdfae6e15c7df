// The grid control: columns, rows and their parallel values, the current cell and its frame,
// the keyboard and mouse rules on plain, action and read-only rows, the edit life cycle, record
// operations with the parent's notifications in order, linked objects' references, and drag.
#include <gtest/gtest.h>

#include "TableCtrlSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using gridtest::CountedLink;
using gridtest::GridParent;
using gridtest::GridTestEdit;
using gridtest::GridTestFlip;
using gridtest::LinkCounts;
using Seen = std::vector<std::string>;

constexpr int kHeader = kywin::kListHeaderHeight;
constexpr int kRow = kywin::kListRowHeight;

class TableCtrlTest : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 500, 300), &parent, 100));
    ASSERT_TRUE(grid.AddColumn(-1, u"Pos", 60, nullptr, 7));
    ASSERT_TRUE(grid.AddColumn(-1, u"Name", 100, &text, 8));
    ASSERT_TRUE(grid.AddColumn(-1, u"Count", 100, &text, 9));
    ASSERT_TRUE(grid.AddColumn(-1, u"Yes", 40, &flip, 10));
  }
  void TearDown() override {
    if (grid.m_hWnd)
      grid.DestroyWindow();
    parent.DestroyWindow();
    AfxUnlockTempMaps();
    kywin::ResetAll();
  }
  // Rows "r0".."rN-1", with "a<i>" in column 1; the notifications of the filling are dropped.
  void Fill(int rows) {
    for (int i = 0; i < rows; ++i) {
      grid.InsertItem(i, -1, (u"r" + Num(i)).c_str());
      grid.SetItemText(i, 1, (u"a" + Num(i)).c_str());
    }
    parent.Take();
  }
  static std::u16string Num(int n) {
    const std::string t = std::to_string(n);
    return std::u16string(t.begin(), t.end());
  }
  std::string Cell(int row, int column) { return gridtest::Utf8(grid.GetItemText(row, column).GetString()); }
  std::string Column0() {
    std::string out;
    for (int i = 0; i < grid.GetItemCount(); ++i)
      out += (i ? " " : "") + Cell(i, 0);
    return out;
  }
  void Key(UINT vk, int modifiers = 0) {
    grid.SetFocus();
    kywin::UiAction a;
    a.kind = kywin::UiKind::Key;
    a.target.window = grid.m_hWnd;
    a.value = static_cast<int>(vk);
    a.value2 = modifiers;
    kywin::QueueUi(a);
    kywin::PumpUi();
  }
  void KeyTo(HWND to, UINT vk, int modifiers = 0) {
    kywin::UiAction a;
    a.kind = kywin::UiKind::Key;
    a.target.window = to;
    a.value = static_cast<int>(vk);
    a.value2 = modifiers;
    kywin::QueueUi(a);
    kywin::PumpUi();
  }
  static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
  static int RowY(int row) { return kHeader + row * kRow + kRow / 2; }
  void Click(int row, int column) {
    const int x = column == 0 ? 30 : column == 1 ? 110 : column == 2 ? 210 : 280;
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, RowY(row)));
    grid.SendMessage(WM_LBUTTONUP, 0, At(x, RowY(row)));
  }
  void DoubleClick() { grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(110, RowY(0))); }

  GridParent parent;
  CTableCtrl grid;
  GridTestEdit text;
  GridTestFlip flip;
};

TEST_F(TableCtrlTest, ColumnsKeepTheirEditorsKeysAndCaptions) {
  EXPECT_EQ(grid.CountColumns(), 4);
  EXPECT_TRUE(grid.InsertColumn(1, -1, u"Mark", 50, &flip, 11));
  CInPlaceEdit* editor = nullptr;
  grid.GetInPlaceEdit(1, editor);
  EXPECT_EQ(editor, &flip);
  grid.GetInPlaceEdit(2, editor);
  EXPECT_EQ(editor, &text);
  grid.GetInPlaceEdit(9, editor);
  EXPECT_EQ(editor, nullptr);
  // Whole captions, case-sensitive.
  EXPECT_EQ(grid.GetColByName(u"Name"), 2);
  EXPECT_EQ(grid.GetColByName(u"name"), -1);
  EXPECT_EQ(grid.GetColByName(u"Nam"), -1);
  EXPECT_EQ(grid.GetColByName(u"Yes"), 4);
  // The column key is the list view's sub-item value.
  LVCOLUMNW c{};
  c.mask = LVCF_SUBITEM;
  ASSERT_TRUE(grid.CListCtrl::GetColumn(1, &c));
  EXPECT_EQ(c.iSubItem, 11);

  // A caption of 300 characters reads back as its first 255 and a terminator, never more.
  const std::u16string longCaption(300, u'W');
  ASSERT_TRUE(grid.AddColumn(-1, longCaption.c_str(), 30, nullptr, 0));
  WCHAR buffer[300];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  int image = 0, width = 0;
  ASSERT_EQ(grid.GetColumn(5, image, buffer, width, editor), 1);
  EXPECT_EQ(std::u16string(buffer), std::u16string(255, u'W'));
  EXPECT_EQ(buffer[256], u'#');
  EXPECT_EQ(width, 30);
  EXPECT_EQ(editor, nullptr);
  EXPECT_EQ(grid.GetColumn(9, image, buffer, width, editor), 0);

  grid.RemoveHeader();
  EXPECT_EQ(grid.CountColumns(), 0);
  grid.GetInPlaceEdit(0, editor);
  EXPECT_EQ(editor, nullptr);
  COLUMNCAPTION captions[] = {{-1, u"A", 40, &text}, {-1, u"B", 50, nullptr}};
  grid.SetHeader(captions, 2);
  EXPECT_EQ(grid.GetColByName(u"B"), 1);
  grid.GetInPlaceEdit(0, editor);
  EXPECT_EQ(editor, &text);
}

TEST_F(TableCtrlTest, RowsCarryTheirValuesAndRowsOutsideAreIgnored) {
  Fill(3);
  grid.SetRecordAttributes(1, RECATTR_FIXED);
  grid.SetRecordLinkedData(2, 77, nullptr);
  EXPECT_EQ(grid.GetRecordAttributes(1), RECATTR_FIXED);
  EXPECT_EQ(grid.GetRecordLinkedData(2), 77u);
  // Outside the table: answers 0/null, changes nothing, sends nothing.
  grid.SetRecordAttributes(3, RECATTR_ACTION);
  grid.SetRecordAttributes(-1, RECATTR_ACTION);
  grid.SetRecordLinkedData(3, 5, nullptr);
  EXPECT_EQ(grid.GetRecordAttributes(3), 0);
  EXPECT_EQ(grid.GetRecordLinkedData(-1), 0u);
  EXPECT_EQ(grid.GetRecordLinkedLargeData(3), nullptr);
  grid.DeleteItem(3);
  grid.DeleteItem(-1);
  EXPECT_EQ(grid.GetItemCount(), 3);
  EXPECT_EQ(parent.Take(), Seen{});
  // A row inserted in the middle takes fresh values there; the others move with their rows.
  grid.InsertItem(1, -1, u"new");
  EXPECT_EQ(Column0(), "r0 new r1 r2");
  EXPECT_EQ(grid.GetRecordAttributes(1), 0);
  EXPECT_EQ(grid.GetRecordAttributes(2), RECATTR_FIXED);
  EXPECT_EQ(grid.GetRecordLinkedData(3), 77u);
  // A negative row goes to the top.
  grid.InsertItem(-5, -1, u"top");
  EXPECT_EQ(Column0(), "top r0 new r1 r2");
}

// A block of rows: in and out as that many InsertItem and DeleteItem calls would do it (the
// parent told of each deleted row, last first), the other rows' values moving with them.
TEST_F(TableCtrlTest, ABlockOfRowsGoesInAndOutAsRowByRow) {
  LinkCounts counts;
  Fill(4);
  grid.SetRecordAttributes(3, RECATTR_FIXED);
  grid.SetRecordLinkedData(3, 33, new CountedLink(counts));
  grid.SetRecordLinkedData(0, 10, nullptr);
  grid.SelectItem(3, 1);
  parent.Take();
  EXPECT_EQ(grid.InsertItems(1, 3, -1), 1);
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(grid.GetRecordAttributes(r), 0) << r;
    EXPECT_EQ(grid.GetRecordLinkedData(r), 0u) << r;
    grid.SetItemText(r, 0, (u"n" + Num(r)).c_str());
  }
  EXPECT_EQ(Column0(), "r0 n1 n2 n3 r1 r2 r3");
  EXPECT_EQ(grid.GetRecordLinkedData(0), 10u);
  EXPECT_EQ(grid.GetRecordAttributes(6), RECATTR_FIXED);
  EXPECT_EQ(grid.GetRecordLinkedData(6), 33u);
  EXPECT_NE(grid.GetRecordLinkedLargeData(6), nullptr);
  EXPECT_EQ(grid.GetSelectedItem(), 3); // as after the last of three InsertItem calls
  // Past the end is the end; no rows, nothing.
  EXPECT_EQ(grid.InsertItems(99, 2, -1), 7);
  EXPECT_EQ(grid.InsertItems(0, 0, -1), -1);
  EXPECT_EQ(grid.GetItemCount(), 9);
  parent.Take();

  grid.SelectItem(6, 1);
  grid.DeleteItems(1, 3);
  EXPECT_EQ(parent.Take(), (Seen{"delete 3,0", "delete 2,0", "delete 1,0"}));
  EXPECT_EQ(Column0(), "r0 r1 r2 r3  ");
  EXPECT_EQ(grid.GetSelectedItem(), 3); // moved up with its row
  EXPECT_EQ(grid.GetRecordLinkedData(3), 33u);
  EXPECT_EQ(counts.releases, 0);
  // A count past the end stops there; a selection inside the block goes to its first row (here
  // past the end, so none).
  grid.DeleteItems(2, 99);
  EXPECT_EQ(parent.Take(), (Seen{"delete 5,0", "delete 4,0", "delete 3,33", "delete 2,0"}));
  EXPECT_EQ(Column0(), "r0 r1");
  EXPECT_EQ(grid.GetRecordLinkedData(0), 10u);
  EXPECT_EQ(counts.releases, 1);
  EXPECT_EQ(counts.deleted, 1);
  EXPECT_EQ(grid.GetSelectedItem(), -1);
  // Outside the table: nothing, nobody told.
  grid.DeleteItems(-1, 2);
  grid.DeleteItems(2, 1);
  grid.DeleteItems(0, 0);
  EXPECT_EQ(grid.GetItemCount(), 2);
  EXPECT_EQ(parent.Take(), Seen{});
}

TEST_F(TableCtrlTest, ASelectionAtOrBeyondTheRowCountReadsAsNone) {
  Fill(3);
  grid.SelectItem(3, 1);
  EXPECT_EQ(grid.GetSelectedItem(), -1);
  grid.SelectItem(2, 1);
  grid.DeleteItem(2);
  EXPECT_EQ(grid.GetSelectedItem(), -1);
  parent.Take();
  // No row selected: deleting sends no DELETEITEM and removes nothing.
  grid.DeleteRecord();
  EXPECT_EQ(parent.Take(), Seen{"selchange"});
  EXPECT_EQ(grid.GetItemCount(), 2);
}

TEST_F(TableCtrlTest, SelectItemKeepsTheColumnForMinusOneAndAnswersWhetherTheCellIsInside) {
  Fill(2);
  EXPECT_EQ(grid.SelectItem(1, 2), 1);
  EXPECT_EQ(grid.SelectItem(0, -1), 1);
  int row = 0, column = 0;
  grid.GetSelectedCell(row, column);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(grid.SelectItem(-7, 9), 0); // stored as it stands, below -1 as -1
  grid.GetSelectedCell(row, column);
  EXPECT_EQ(row, -1);
  EXPECT_EQ(column, 9);
}

TEST_F(TableCtrlTest, FrameFollowsThePaintAndHidesWhileEditingOrUnderTheHeader) {
  Fill(30);
  grid.SelectItem(1, 1);
  grid.SendMessage(WM_PAINT);
  // Column 1 spans 60..160, row 1 lies at 37..54: left and right one pixel on, top one down.
  const std::u16string frame = u"rectangle 61,38,161,54 pen dash 2 #646464 brush null";
  auto paint = kywin::LastPaint(grid.m_hWnd);
  EXPECT_NE(std::find(paint.begin(), paint.end(), frame), paint.end())
      << gridtest::Utf8(paint.empty() ? u"" : paint.back());

  CRect r;
  EXPECT_EQ(grid.GetDrawBoundingRect(r, 0, 0), 1);
  grid.Scroll(CSize(0, kRow)); // row 0 goes under the header: top 3
  EXPECT_EQ(grid.GetDrawBoundingRect(r, 0, 0), 0);
  EXPECT_EQ(r.top, kHeader - kRow);
  EXPECT_EQ(grid.GetDrawBoundingRect(r, 1, 0), 1);
  EXPECT_EQ(grid.GetDrawBoundingRect(r, 30, 0), 0);
  EXPECT_EQ(grid.GetDrawBoundingRect(r, 0, 4), 0);
  grid.SelectItem(0, 1);
  grid.SendMessage(WM_PAINT);
  paint = kywin::LastPaint(grid.m_hWnd);
  EXPECT_TRUE(std::none_of(paint.begin(), paint.end(),
                           [](const std::u16string& l) { return l.find(u"pen dash") != std::u16string::npos; }));

  // While an editor is open no frame is drawn.
  grid.Scroll(CSize(0, -kRow));
  grid.SelectItem(2, 1);
  DoubleClick();
  ASSERT_EQ(text.opened.size(), 1u);
  grid.SendMessage(WM_PAINT);
  paint = kywin::LastPaint(grid.m_hWnd);
  EXPECT_TRUE(std::none_of(paint.begin(), paint.end(),
                           [](const std::u16string& l) { return l.find(u"pen dash") != std::u16string::npos; }));
}

TEST_F(TableCtrlTest, EachGridWipesOnlyItsOwnLastFrame) {
  Fill(3);
  CTableCtrl other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 300, 500, 400), &parent, 101));
  other.AddColumn(-1, u"A", 60, nullptr, 0);
  other.AddColumn(-1, u"B", 60, nullptr, 0);
  other.InsertItem(0, -1, u"x"); // frames its cell 0,1
  grid.SelectItem(2, 1);         // a cell the other grid does not have
  other.UpdateWindow();
  grid.UpdateWindow();
  // The other grid wipes its own last frame, and only its own.
  other.SelectItem(0, 0);
  EXPECT_TRUE(::GetUpdateRect(other.m_hWnd, nullptr, FALSE));
  EXPECT_FALSE(::GetUpdateRect(grid.m_hWnd, nullptr, FALSE));
  other.DestroyWindow();
}

// A derived grid that draws its rows itself and counts them.
class CountingGrid : public CTableCtrl {
public:
  std::vector<int> drawn;
  void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(static_cast<int>(dis->itemID)); }
};

TEST_F(TableCtrlTest, APaintDrawsOnlyTheRowsInView) {
  // 300 pixels less the header: 16 whole rows and a part of the 17th.
  const int inView = (300 - kHeader + kRow - 1) / kRow;
  for (int rows : {100, 100000}) {
    SCOPED_TRACE(rows);
    CountingGrid g;
    ASSERT_TRUE(g.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 500, 300), &parent, 104));
    g.AddColumn(-1, u"A", 100, nullptr, 0);
    for (int i = 0; i < rows; ++i)
      g.InsertItem(i, -1, u"r");
    g.SendMessage(WM_PAINT);
    EXPECT_EQ(static_cast<int>(g.drawn.size()), inView);
    g.drawn.clear();
    g.SendMessage(WM_KEYDOWN, VK_END, 1); // scrolled to the end: the last rows
    g.SendMessage(WM_PAINT);
    ASSERT_FALSE(g.drawn.empty());
    EXPECT_EQ(g.drawn.back(), rows - 1);
    EXPECT_LE(static_cast<int>(g.drawn.size()), inView);
    g.DestroyWindow();
  }
}

// ---- Keyboard ----

struct KeyCase {
  const char* name;
  unsigned char attributes;
  UINT vk;
  int modifiers;
  int row, column;               // the selection after the key
  int editorKey;                 // the key the editor opened with; -2: no editor
  std::vector<std::string> seen; // the parent's notifications
};

TEST_F(TableCtrlTest, KeysOnPlainActionAndReadOnlyRows) {
  const std::vector<KeyCase> cases = {
      {"letter opens the editor with its key", 0, 'A', 0, 1, 1, 'A', {"beforeedit 1,1"}},
      {"Enter opens it with key 0", 0, VK_RETURN, 0, 1, 1, 0, {"beforeedit 1,1"}},
      {"Delete", 0, VK_DELETE, 0, 1, 1, VK_DELETE, {"beforeedit 1,1"}},
      {"Backspace", 0, VK_BACK, 0, 1, 1, VK_BACK, {"beforeedit 1,1"}},
      {"Space", 0, VK_SPACE, 0, 1, 1, VK_SPACE, {"beforeedit 1,1"}},
      {"digit", 0, '5', 0, 1, 1, '5', {"beforeedit 1,1"}},
      {"keypad minus", 0, VK_SUBTRACT, 0, 1, 1, VK_SUBTRACT, {"beforeedit 1,1"}},
      {"punctuation 0xBA", 0, 0xBA, 0, 1, 1, 0xBA, {"beforeedit 1,1"}},
      {"punctuation 0xDE", 0, 0xDE, 0, 1, 1, 0xDE, {"beforeedit 1,1"}},
      {"0xE2", 0, 0xE2, 0, 1, 1, 0xE2, {"beforeedit 1,1"}},
      {"Tab moves right", 0, VK_TAB, 0, 1, 2, -2, {"selchange"}},
      {"Right moves right", 0, VK_RIGHT, 0, 1, 2, -2, {"selchange"}},
      // The modifier's own key-down is a key of the grid too.
      {"Shift+Tab moves left", 0, VK_TAB, 1, 1, 0, -2, {"selchange", "selchange"}},
      {"Left moves left", 0, VK_LEFT, 0, 1, 0, -2, {"selchange"}},
      {"Up", 0, VK_UP, 0, 0, 1, -2, {"selchange"}},
      {"Down", 0, VK_DOWN, 0, 2, 1, -2, {"selchange"}},
      {"Home is left to the list", 0, VK_HOME, 0, 1, 1, -2, {"selchange"}},
      {"F2 is no editing key", 0, VK_F2, 0, 1, 1, -2, {"selchange"}},
      {"Ctrl+Enter inserts after the row",
       0,
       VK_RETURN,
       2,
       2,
       1,
       -2,
       {"selchange", "inserted 2,0", "selchange", "selchange"}},
      {"Ctrl+Delete deletes the row", 0, VK_DELETE, 2, 1, 1, -2, {"selchange", "delete 1,0", "selchange", "selchange"}},
      {"action row: Enter acts", RECATTR_ACTION, VK_RETURN, 0, 1, 1, -2, {"action 1,-1"}},
      {"action row: Space acts", RECATTR_ACTION, VK_SPACE, 0, 1, 1, -2, {"action 1,-1"}},
      {"action row: keypad plus acts", RECATTR_ACTION, VK_ADD, 0, 1, 1, -2, {"action 1,-1"}},
      {"action row: keypad minus acts", RECATTR_ACTION, VK_SUBTRACT, 0, 1, 1, -2, {"action 1,-1"}},
      {"action row: a letter does nothing", RECATTR_ACTION, 'A', 0, 1, 1, -2, {}},
      {"action row: Down still moves", RECATTR_ACTION, VK_DOWN, 0, 2, 1, -2, {"selchange"}},
      {"read-only row: a letter does nothing", RECATTR_READONLY, 'A', 0, 1, 1, -2, {}},
      {"read-only row: Enter does nothing", RECATTR_READONLY, VK_RETURN, 0, 1, 1, -2, {}},
      {"read-only row: Tab moves", RECATTR_READONLY, VK_TAB, 0, 1, 2, -2, {"selchange"}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    while (grid.GetItemCount())
      grid.DeleteItem(0);
    for (int i = 0; i < 3; ++i)
      grid.InsertItem(i, -1, u"r");
    grid.SetRecordAttributes(1, c.attributes);
    grid.SelectItem(1, 1);
    text.opened.clear();
    parent.Take();
    Key(c.vk, c.modifiers);
    int row = 0, column = 0;
    grid.GetSelectedCell(row, column);
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
    if (c.editorKey == -2) {
      EXPECT_TRUE(text.opened.empty());
    } else {
      ASSERT_EQ(text.opened.size(), 1u);
      EXPECT_EQ(text.opened[0].key, c.editorKey);
      KeyTo(::GetFocus(), VK_ESCAPE);
    }
    Seen seen = parent.Take();
    if (c.editorKey != -2) {
      ASSERT_FALSE(seen.empty());
      EXPECT_EQ(seen.back(), "afteredit 1,1");
      seen.pop_back();
    }
    EXPECT_EQ(seen, c.seen);
  }
}

TEST_F(TableCtrlTest, TabScrollsTheNewCellIntoView) {
  grid.RemoveHeader();
  for (int i = 0; i < 8; ++i)
    grid.AddColumn(-1, u"C", 100, nullptr, 0);
  Fill(1);
  grid.SelectItem(0, 3);
  Key(VK_TAB); // column 4 spans 400..500: its right edge meets the client's
  CRect cell;
  ASSERT_TRUE(grid.GetSubItemRect(0, 4, cell));
  EXPECT_EQ(cell.right, 500);
  Key(VK_TAB);
  ASSERT_TRUE(grid.GetSubItemRect(0, 5, cell));
  EXPECT_EQ(cell.right, 500);
  for (int i = 0; i < 5; ++i)
    Key(VK_LEFT);
  ASSERT_TRUE(grid.GetSubItemRect(0, 0, cell));
  EXPECT_EQ(cell.left, 0);
}

// ---- Mouse and editing ----

TEST_F(TableCtrlTest, ClicksSelectCellsAndActionRowsActInColumnZero) {
  Fill(3);
  grid.SetRecordAttributes(2, RECATTR_ACTION);
  Click(1, 2);
  int row = 0, column = 0;
  grid.GetSelectedCell(row, column);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(parent.Take(), (Seen{"selchange", "selchange"}));
  Click(2, 0); // the action row keeps the column
  grid.GetSelectedCell(row, column);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 2);
  EXPECT_EQ(parent.Take(), (Seen{"action 2,-1", "selchange", "selchange"}));
  // Below the rows: no cell, so only the button-up change.
  grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(100, 250));
  grid.SendMessage(WM_LBUTTONUP, 0, At(100, 250));
  EXPECT_EQ(parent.Take(), Seen{"selchange"});
}

TEST_F(TableCtrlTest, DoubleClickOnReadOnlyAndActionRows) {
  Fill(2);
  grid.SetRecordAttributes(0, RECATTR_READONLY);
  grid.SelectItem(0, 1);
  DoubleClick();
  EXPECT_TRUE(text.opened.empty());
  EXPECT_EQ(parent.Take(), Seen{});
  // The base grid's action answers 0: the double click goes on to the edit.
  grid.SetRecordAttributes(0, RECATTR_ACTION);
  DoubleClick();
  EXPECT_EQ(text.opened.size(), 1u);
  EXPECT_EQ(parent.Take(), (Seen{"action 0,1", "beforeedit 0,1"}));
  KeyTo(::GetFocus(), VK_ESCAPE);
  // The parent may refuse.
  parent.allowEdit = 0;
  grid.SetRecordAttributes(0, 0);
  parent.Take();
  DoubleClick();
  EXPECT_EQ(text.opened.size(), 1u);
  EXPECT_EQ(parent.Take(), Seen{"beforeedit 0,1"});
}

TEST_F(TableCtrlTest, TheEditorGetsTheCellAndItsEndsWriteOrKeepIt) {
  Fill(2);
  grid.SetItemData(1, 55);
  grid.SelectItem(1, 1);
  DoubleClick(); // acts on the current cell, wherever the click was
  ASSERT_EQ(text.opened.size(), 1u);
  const GridTestEdit::Opened& o = text.opened[0];
  EXPECT_EQ(o.text, u"a1");
  EXPECT_EQ(o.itemData, 55);
  EXPECT_EQ(o.key, 0);
  // The cell 60..160 x 37..54 with right and bottom one pixel in.
  EXPECT_EQ(o.cell.left, 60);
  EXPECT_EQ(o.cell.top, kHeader + kRow);
  EXPECT_EQ(o.cell.right, 159);
  EXPECT_EQ(o.cell.bottom, kHeader + 2 * kRow - 1);
  // Escape: the cell stays, AfterEdit still comes.
  ::SetWindowTextW(::GetFocus(), u"changed");
  parent.Take();
  KeyTo(::GetFocus(), VK_ESCAPE);
  EXPECT_EQ(Cell(1, 1), "a1");
  EXPECT_EQ(parent.Take(), Seen{"afteredit 1,1"});
  EXPECT_EQ(text.reports, 1);

  // Enter writes the text and the editor's item data.
  text.resultData = 99;
  DoubleClick();
  ::SetWindowTextW(::GetFocus(), u"bolt");
  KeyTo(::GetFocus(), VK_RETURN);
  EXPECT_EQ(Cell(1, 1), "bolt");
  EXPECT_EQ(grid.GetItemData(1), 99u);
  EXPECT_EQ(text.reports, 2);

  // Tab writes and moves right; on the last column it writes and stays.
  grid.SelectItem(1, 2);
  DoubleClick();
  ::SetWindowTextW(::GetFocus(), u"12");
  KeyTo(::GetFocus(), VK_TAB);
  EXPECT_EQ(Cell(1, 2), "12");
  int row = 0, column = 0;
  grid.GetSelectedCell(row, column);
  EXPECT_EQ(column, 3);
  // Shift+Tab moves left.
  grid.SelectItem(1, 2);
  DoubleClick();
  KeyTo(::GetFocus(), VK_TAB, 1);
  grid.GetSelectedCell(row, column);
  EXPECT_EQ(column, 1);
}

TEST_F(TableCtrlTest, TabOnTheLastColumnWritesAndKeepsTheColumn) {
  grid.SetInPlaceEdit(3, &text);
  Fill(1);
  grid.SelectItem(0, 3);
  DoubleClick();
  ::SetWindowTextW(::GetFocus(), u"v");
  parent.Take();
  KeyTo(::GetFocus(), VK_TAB);
  EXPECT_EQ(Cell(0, 3), "v");
  int row = 0, column = 0;
  grid.GetSelectedCell(row, column);
  EXPECT_EQ(column, 3);
  EXPECT_EQ(parent.Take(), Seen{"afteredit 0,3"});
}

TEST_F(TableCtrlTest, ClickingElsewhereOrScrollingEndsTheEditAsOk) {
  Fill(3);
  grid.SelectItem(1, 1);
  DoubleClick();
  ::SetWindowTextW(::GetFocus(), u"by click");
  Click(2, 2);
  EXPECT_EQ(Cell(1, 1), "by click");
  DoubleClick();
  ::SetWindowTextW(::GetFocus(), u"by scroll");
  grid.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(Cell(2, 2), "by scroll");
  EXPECT_EQ(text.reports, 2);
}

TEST_F(TableCtrlTest, AWindowlessEditorEndsAtOnce) {
  Fill(1);
  grid.SetItemText(0, 3, u"x");
  grid.SelectItem(0, 3);
  DoubleClick();
  EXPECT_EQ(Cell(0, 3), " ");
  Key(VK_SPACE);
  EXPECT_EQ(Cell(0, 3), "x");
  EXPECT_EQ(flip.reports, 2);
  EXPECT_EQ(parent.Take(), (Seen{"beforeedit 0,3", "afteredit 0,3", "beforeedit 0,3", "afteredit 0,3"}));
}

TEST_F(TableCtrlTest, DestroyingTheGridEndsAnOpenEditorAsOk) {
  Fill(2);
  grid.SelectItem(1, 1);
  DoubleClick();
  ::SetWindowTextW(::GetFocus(), u"kept");
  parent.Take();
  grid.DestroyWindow();
  EXPECT_EQ(text.reports, 1);
  EXPECT_EQ(parent.Take(), Seen{"afteredit 1,1"});
}

// ---- Record operations ----

TEST_F(TableCtrlTest, PasteIntoAnEmptyAndAFilledGrid) {
  LinkCounts counts;
  Fill(1);
  grid.SetItemText(0, 2, u"3");
  grid.SetRecordAttributes(0, RECATTR_READONLY);
  grid.SetRecordLinkedData(0, 42, new CountedLink(counts));
  grid.SelectItem(0, 1);
  grid.OnCutRecord();
  EXPECT_EQ(parent.Take(), (Seen{"delete 0,42", "selchange"}));
  EXPECT_EQ(grid.GetItemCount(), 0);
  EXPECT_EQ(counts.deleted, 1);
  EXPECT_FALSE(grid.ClipboardIsEmpty());
  grid.PasteRecord(5); // empty: row 0 whatever was asked
  EXPECT_EQ(Column0(), "r0");
  EXPECT_EQ(Cell(0, 2), "3");
  EXPECT_EQ(grid.GetRecordAttributes(0), 0);
  EXPECT_EQ(grid.GetRecordLinkedData(0), 42u);
  EXPECT_EQ(grid.GetRecordLinkedLargeData(0), nullptr);
  grid.InsertItem(1, -1, u"r1");
  grid.PasteRecord(1); // before the given row
  EXPECT_EQ(Column0(), "r0 r0 r1");
  grid.PasteRecord(3); // outside a filled grid: nothing
  EXPECT_EQ(grid.GetItemCount(), 3);
  EXPECT_FALSE(grid.ClipboardIsEmpty());
  EXPECT_EQ(parent.Take(), Seen{});
}

TEST_F(TableCtrlTest, MoveRecordInsertsThenDeletesWithTheParentToldFirst) {
  struct Case {
    int from, to, before;
    const char* order;
    Seen seen;
  };
  const std::vector<Case> cases = {
      {3, 1, 1, "r0 r3 r1 r2 r4", {"move 3,1", "delete 4,3"}},
      {1, 3, 0, "r0 r2 r3 r1 r4", {"move 1,4", "delete 1,1"}},
      {1, 1, 0, "r0 r1 r2 r3 r4", {"move 1,2", "delete 1,1"}}, // after itself: moved in place
      {2, 2, 1, "r0 r1 r2 r3 r4", {}},                         // before itself: nothing
      {1, 5, 1, "r0 r1 r2 r3 r4", {}},                         // target outside
      {-1, 2, 1, "r0 r1 r2 r3 r4", {}},
      {0, 2, 1, "r0 r1 r2 r3 r4", {}}, // the target row is fixed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    while (grid.GetItemCount())
      grid.DeleteItem(0);
    Fill(5);
    for (int i = 0; i < 5; ++i)
      grid.SetRecordLinkedData(i, static_cast<unsigned>(i), nullptr);
    if (c.from == 0)
      grid.SetRecordAttributes(2, RECATTR_FIXED);
    grid.MoveRecord(c.from, c.to, c.before);
    EXPECT_EQ(Column0(), c.order);
    EXPECT_EQ(parent.Take(), c.seen);
  }
  // The moved row keeps its values and becomes the selection.
  while (grid.GetItemCount())
    grid.DeleteItem(0);
  Fill(5);
  grid.SetRecordAttributes(3, RECATTR_READONLY);
  grid.SetRecordLinkedData(3, 33, nullptr);
  grid.SetItemData(3, 303);
  grid.MoveRecord(3, 1, 1);
  EXPECT_EQ(grid.GetRecordAttributes(1), RECATTR_READONLY);
  EXPECT_EQ(grid.GetRecordLinkedData(1), 33u);
  EXPECT_EQ(grid.GetItemData(1), 303u);
  EXPECT_EQ(Cell(1, 1), "a3");
  EXPECT_EQ(grid.GetSelectedItem(), 1);
}

TEST_F(TableCtrlTest, UpAndDownSwapButStayAtTheEnds) {
  Fill(3);
  grid.SelectItem(0, 1);
  grid.OnUpRecord();
  EXPECT_EQ(grid.GetSelectedItem(), 0);
  EXPECT_EQ(Column0(), "r0 r1 r2");
  grid.OnDownRecord();
  EXPECT_EQ(grid.GetSelectedItem(), 1);
  EXPECT_EQ(Column0(), "r1 r0 r2");
  grid.SelectItem(2, 1);
  grid.OnDownRecord();
  EXPECT_EQ(grid.GetSelectedItem(), 2);
  EXPECT_EQ(Column0(), "r1 r0 r2");
  grid.OnUpRecord();
  EXPECT_EQ(Column0(), "r1 r2 r0");
  EXPECT_EQ(parent.Take(), (Seen{"selchange", "selchange", "selchange", "selchange"}));
  // A fixed row takes no part in a swap, but the selection still moves (as commanded).
  grid.SetRecordAttributes(0, RECATTR_FIXED);
  grid.SelectItem(1, 1);
  EXPECT_EQ(grid.SwapRecords(0, 1), 0);
  grid.OnUpRecord();
  EXPECT_EQ(Column0(), "r1 r2 r0");
  EXPECT_EQ(grid.GetSelectedItem(), 0);
}

TEST_F(TableCtrlTest, InsertRespectsTheLengthLimit) {
  Fill(30);
  grid.SetLengthLimit(30);
  EXPECT_EQ(grid.OnInsertRecord(), -1);
  EXPECT_EQ(parent.Take(), Seen{});
  grid.SetLengthLimit(31);
  grid.SelectItem(4, 1);
  EXPECT_EQ(grid.OnInsertRecord(), 5);
  EXPECT_EQ(parent.Take(), (Seen{"inserted 5,0", "selchange"}));
  EXPECT_EQ(grid.GetSelectedItem(), 5);
  EXPECT_EQ(grid.GetItemCount(), 31);
  EXPECT_EQ(grid.InsertRecord(1), 5); // before the selected row
  grid.SelectItem(-1, -1);
  EXPECT_EQ(grid.InsertRecord(0), 0);
}

TEST_F(TableCtrlTest, DeleteRecordSelectsTheNextOrThePreviousRow) {
  Fill(3);
  grid.SelectItem(1, 1);
  grid.DeleteRecord();
  EXPECT_EQ(grid.GetSelectedItem(), 1);
  grid.DeleteRecord();
  EXPECT_EQ(grid.GetSelectedItem(), 0);
  EXPECT_EQ(Column0(), "r0");
  EXPECT_EQ(parent.Take(), (Seen{"delete 1,0", "selchange", "delete 1,0", "selchange"}));
}

TEST_F(TableCtrlTest, EveryReferenceOfALinkedObjectIsReleasedOnce) {
  LinkCounts counts;
  auto g = std::make_unique<CTableCtrl>();
  ASSERT_TRUE(g->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 500, 300), &parent, 103));
  g->AddColumn(-1, u"A", 60, nullptr, 0);
  for (int i = 0; i < 5; ++i) {
    g->InsertItem(i, -1, u"r");
    g->SetRecordLinkedData(i, static_cast<unsigned>(i), new CountedLink(counts));
  }
  TableLinkedData* moved = g->GetRecordLinkedLargeData(3);
  g->MoveRecord(3, 0, 1); // the copy takes one more reference, the deleted source gives one up
  EXPECT_EQ(g->GetRecordLinkedLargeData(0), moved);
  EXPECT_EQ(moved->m_nRefCount, 1);
  EXPECT_EQ(counts.releases, 1);
  EXPECT_EQ(counts.deleted, 0);
  g->DeleteItem(4);
  EXPECT_EQ(counts.deleted, 1);
  g->SelectItem(1, 0);
  g->OnCutRecord();
  EXPECT_EQ(counts.deleted, 2);
  // Replacing an object releases the one replaced; setting the same one again keeps it.
  TableLinkedData* kept = g->GetRecordLinkedLargeData(0);
  g->SetRecordLinkedData(0, 9, kept);
  EXPECT_EQ(counts.deleted, 2);
  g->SetRecordLinkedData(0, 9, new CountedLink(counts));
  EXPECT_EQ(counts.deleted, 3);
  g->SetRecordLinkedData(1, 9, nullptr);
  EXPECT_EQ(counts.deleted, 4);
  // The rest go with the grid object, not with its window.
  g->DestroyWindow();
  EXPECT_EQ(counts.deleted, 4);
  g.reset();
  EXPECT_EQ(counts.made, 6);
  EXPECT_EQ(counts.deleted, 6);
  EXPECT_EQ(counts.releases, 7); // six objects, one of them held twice for a while
}

// ---- Drag ----

class TableDragTest : public TableCtrlTest {
protected:
  // Begins a drag of the row by press and move, as the user does.
  void Press(int row) {
    kywin::TakeUiLog();
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(110, RowY(row)));
    grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(110, RowY(row) + 6));
  }
  bool LogHas(const std::vector<std::u16string>& log, std::u16string_view line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  class FussyGrid : public CTableCtrl {
  public:
    int CanMove(int, int to, int before) override { return to == 4 && before ? 0 : 1; }
  };
};

TEST_F(TableDragTest, ADropMovesTheRowAboveOrBelowByTheHalfOfTheTarget) {
  Fill(6);
  Press(1);
  EXPECT_EQ(::GetCapture(), grid.m_hWnd);
  auto log = kywin::TakeUiLog();
  EXPECT_TRUE(LogHas(log, u"drag begins with image 0")) << gridtest::Utf8(log.empty() ? u"" : log.back());
  EXPECT_TRUE(LogHas(log, u"cursor arrow"));
  // Upper half of row 4: before it.
  grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(110, kHeader + 4 * kRow + 3));
  grid.SendMessage(WM_LBUTTONUP, 0, At(110, kHeader + 4 * kRow + 3));
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(Column0(), "r0 r2 r3 r1 r4 r5");
  log = kywin::TakeUiLog();
  EXPECT_TRUE(LogHas(log, u"drag leaves"));
  EXPECT_TRUE(LogHas(log, u"drag ends"));
  EXPECT_EQ(kywin::Live().imageLists, 0);
  // Lower half of row 0: after it.
  Press(4);
  grid.SendMessage(WM_LBUTTONUP, 0, At(110, kHeader + kRow - 2));
  EXPECT_EQ(Column0(), "r0 r4 r2 r3 r1 r5");
}

TEST_F(TableDragTest, NothingMovesOnAFixedRowOnItselfOutsideOrWhenCancelled) {
  Fill(4);
  grid.SetRecordAttributes(0, RECATTR_FIXED);
  Press(0);
  EXPECT_EQ(::GetCapture(), nullptr);
  grid.SendMessage(WM_LBUTTONUP, 0, At(110, RowY(2)));
  EXPECT_EQ(Column0(), "r0 r1 r2 r3");
  // On itself.
  Press(1);
  grid.SendMessage(WM_LBUTTONUP, 0, At(110, RowY(1) + 7));
  EXPECT_EQ(Column0(), "r0 r1 r2 r3");
  EXPECT_EQ(::GetCapture(), nullptr);
  // Outside every cell.
  Press(1);
  grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(110, 250));
  EXPECT_TRUE(LogHas(kywin::TakeUiLog(), u"cursor no"));
  grid.SendMessage(WM_LBUTTONUP, 0, At(110, 250));
  EXPECT_EQ(Column0(), "r0 r1 r2 r3");
  // The right button cancels; the button-up then moves nothing.
  Press(1);
  grid.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, At(110, RowY(3)));
  EXPECT_EQ(::GetCapture(), nullptr);
  grid.SendMessage(WM_LBUTTONUP, 0, At(110, RowY(3)));
  EXPECT_EQ(Column0(), "r0 r1 r2 r3");
  EXPECT_EQ(kywin::Live().imageLists, 0);
}

TEST_F(TableDragTest, TheCursorAsksCanMove) {
  FussyGrid fussy;
  ASSERT_TRUE(fussy.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 500, 300), &parent, 102));
  fussy.AddColumn(-1, u"A", 200, nullptr, 0);
  for (int i = 0; i < 6; ++i)
    fussy.InsertItem(i, -1, u"r");
  kywin::TakeUiLog();
  fussy.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(50, RowY(1)));
  fussy.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(50, RowY(1) + 6));
  fussy.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(50, kHeader + 4 * kRow + 2)); // upper half of 4: refused
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_NO));
  fussy.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(50, kHeader + 4 * kRow + kRow / 2 + 1)); // lower half
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
  fussy.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(50, RowY(4)));
  EXPECT_EQ(::GetCapture(), nullptr);
  fussy.DestroyWindow();
}

TEST_F(TableCtrlTest, TheDumpShowsColumnsRowsCellAndClipboard) {
  LinkCounts counts;
  Fill(2);
  grid.SetRecordAttributes(1, RECATTR_ACTION | RECATTR_READONLY);
  grid.SetRecordLinkedData(1, 8, new CountedLink(counts));
  grid.SetItemData(0, 12);
  grid.SelectItem(0, 2);
  grid.CopyRecord(0);
  const std::string dump = gridtest::Utf8(kywin::DumpWindow(grid.m_hWnd));
  EXPECT_NE(dump.find("grid column 1 \"Name\" key 8 width 100 editor\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("grid column 3 \"Yes\" key 10 width 40 editor windowless\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("grid column 0 \"Pos\" key 7 width 60 no editor\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("grid row 0 attributes 0 linked 0 no object data 12\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("grid row 1 attributes 5 linked 8 object refs 1 data 0\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("grid cell 0,2 frame shown editor closed clipboard image 0 linked 0 \"r0\" \"a0\" \"\" \"\""),
            std::string::npos)
      << dump;
  grid.SetRecordLinkedData(1, 0, nullptr); // the counts end with the test
}

} // namespace
