// The path list on path Q: how it shows the rows, which cells open, the cell edits with their
// limits (worked out by hand from the corner geometry), links, insert and delete.
#include "Pipe3DModifyTestUtil.h"

#include <kywin/testing.h>

namespace {

using namespace p3mtest;

class PathListQ : public Pipe3DModifyHost {
protected:
  void SetUp() override {
    Pipe3DModifyHost::SetUp();
    ASSERT_TRUE(Open(PathQ()));
    ASSERT_EQ(Rows(), 5);
  }
  KyGePoint3d Point(int i) const { return tools->m_points[i]; }
  bool CanEdit(int row, int column) {
    List().m_editRow = row;
    List().m_editCol = column;
    return List().CanEditCell();
  }
};

TEST_F(PathListQ, LoadsAsOffsetsInTheEditAxes) {
  EXPECT_EQ(tools->m_minStraight, 40);
  EXPECT_EQ(tools->m_minBendInner, 40);
  const double offsets[5][3] = {{0, 0, 0}, {300, 0, 0}, {0, 300, 0}, {0, 0, -300}, {600, 300, 300}};
  const double distances[5] = {0, 300, 300, 300, std::sqrt(600.0 * 600 + 300 * 300 + 300 * 300)};
  const int flags[5] = {0x42, 0, 0, 0, 0x42};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(RowAt(i).x, offsets[i][0], 1e-9);
    EXPECT_NEAR(RowAt(i).y, offsets[i][1], 1e-9);
    EXPECT_NEAR(RowAt(i).z, offsets[i][2], 1e-9);
    EXPECT_NEAR(RowAt(i).distance, distances[i], 1e-9);
    EXPECT_EQ(RowAt(i).flags, flags[i]);
    EXPECT_EQ(static_cast<int>(List().GetItemData(i)), flags[i]);
  }
  EXPECT_EQ(Cell(4, 5), u"734.8");
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(Cell(i, 6), u"40.0");
  EXPECT_EQ(Cell(0, 1), u"");
  EXPECT_EQ(Cell(3, 1), u"5");
  // Four legs of 300 less two tangents of 50 at each of the three bends, plus three quarter
  // circles of 50: 1200 - 300 + 75 pi = 1135.6194.
  EXPECT_EQ(TextOf(IDC_P3M_LENGTH), u"1135.6194");
}

// The list draws its rows itself, 16 pixels high: the number cells of the current segment
// (rows 1 and 2) marked with the highlight text, the other numbers plain, and the blank link
// and radius cells of the ends filled with the blank-cell colour, never written.
TEST_F(PathListQ, OwnerDrawnRows) {
  dialog->ShowWindow(SW_SHOW);
  ::InvalidateRect(List().GetSafeHwnd(), nullptr, TRUE);
  ::UpdateWindow(List().GetSafeHwnd());
  std::string all;
  for (const std::u16string& line : kywin::LastPaint(List().GetSafeHwnd()))
    all += std::string(line.begin(), line.end()) + "\n";
  const auto has = [&](const std::string& text) { return all.find(text) != std::string::npos; };
  EXPECT_TRUE(has("fill 0,20,235,36 brush #FFFFFF\n")) << all; // row 0, 16 high
  EXPECT_TRUE(has("fill 0,36,235,52 brush #FFFFFF\n")) << all; // row 1
  EXPECT_TRUE(has("text 0,36,20,52 \"2\" center vcenter #FFFFFF")) << all;
  EXPECT_TRUE(has("text 0,52,20,68 \"3\" center vcenter #FFFFFF")) << all;
  EXPECT_TRUE(has("text 0,68,20,84 \"4\" center vcenter #000000")) << all;
  EXPECT_TRUE(has("fill 20,20,40,36 brush #BFCDDB\n")) << all;    // row 0's link
  EXPECT_TRUE(has("fill 194,84,235,100 brush #BFCDDB\n")) << all; // row 4's radius
  EXPECT_FALSE(has("text 20,20,40,36")) << all;
}

TEST_F(PathListQ, EditableCells) {
  // Rows 0 and 4 nothing; rows 1 and 3 the radius, and the distance when linked to the
  // start (row 1) or the end (row 3); row 2 everything from the link on.
  const bool expected[5][7] = {{0, 0, 0, 0, 0, 0, 0},
                               {0, 0, 0, 0, 0, 1, 1},
                               {0, 1, 1, 1, 1, 1, 1},
                               {0, 0, 0, 0, 0, 1, 1},
                               {0, 0, 0, 0, 0, 0, 0}};
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 7; ++column)
      EXPECT_EQ(CanEdit(row, column), expected[row][column]) << row << "," << column;
}

struct CellCase {
  int row, column;
  const char16_t* text;
  int result;
  double radius; // stored radius of the row afterwards (0: not checked)
};

TEST_F(PathListQ, RadiusEdits) {
  const CellCase cases[] = {
      {1, 6, u"40", 1, 50},   {1, 6, u"39.9", -1, 50}, {1, 6, u"60", 1, 70},
      {1, 6, u"150", 1, 160}, {1, 6, u"230", -1, 50}, // the straight to point 3's bend would be 10
      {1, 6, u"240", -1, 50},                         // the tangent, 250, would not fit the leg
      {2, 6, u"4O", -1, 50},  {2, 6, u"45,0", 1, 55},
  };
  for (const CellCase& c : cases) {
    SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
    for (int i = 1; i <= 3; ++i)
      tools->m_rows.GetData()[i].radius = 50;
    List().FillFromRows(4, &tools->m_rows, 20, 2, 40, 40);
    EXPECT_EQ(Edit(c.row, c.column, c.text), c.result);
    EXPECT_NEAR(RowAt(c.row).radius, c.radius, 1e-9);
  }
  tools->m_rows.GetData()[1].radius = 50;
  List().FillFromRows(4, &tools->m_rows, 20, 2, 40, 40);
  ASSERT_EQ(Edit(1, 6, u"60"), 1);
  EXPECT_EQ(Cell(1, 6), u"60.0");
}

// At scale 2 the engine's minimums are 80: an inner radius of 50 is refused.
TEST_F(PathListQ, MinimumsAreTheEngines) {
  List().FillFromRows(4, &tools->m_rows, 20, 2, 80, 80);
  EXPECT_EQ(Edit(1, 6, u"50"), -1);
  EXPECT_EQ(Edit(1, 6, u"80"), 1);
  EXPECT_NEAR(RowAt(1).radius, 90, 1e-9);
}

TEST_F(PathListQ, DistanceMovesThePointsMeasuredFromIt) {
  EXPECT_EQ(Edit(1, 5, u"30"), -1);
  ASSERT_EQ(Edit(1, 5, u"250"), 1);
  ExpectPoint(Point(1), 250, 0, 0);
  ExpectPoint(Point(2), 250, 300, 0);
  EXPECT_EQ(Cell(1, 5), u"250.0");
  EXPECT_EQ(Cell(1, 2), u"250.0");
}

TEST_F(PathListQ, Links) {
  EXPECT_EQ(Edit(2, 1, u"3"), -1);  // its own number
  EXPECT_EQ(Edit(2, 1, u"6"), -1);  // above the count
  EXPECT_EQ(Edit(2, 1, u"-1"), -1); // negative
  ASSERT_EQ(Edit(2, 1, u"4"), 1);
  EXPECT_NEAR(RowAt(2).x, -300, 1e-9);
  EXPECT_NEAR(RowAt(2).y, 0, 1e-9);
  EXPECT_EQ(Cell(2, 1), u"4");
  ExpectPoint(Point(2), 300, 300, 0);
  // Point 4 is measured from point 5: 5 measured from 4 would make them measure each other.
  EXPECT_EQ(Edit(4, 1, u"4"), -1);
  ASSERT_EQ(Edit(2, 1, u"0"), 1);
  EXPECT_EQ(Cell(2, 1), u"");
  EXPECT_EQ(RowAt(2).flags & 2, 2);
  EXPECT_NEAR(RowAt(2).x, 300, 1e-9);
  EXPECT_NEAR(RowAt(2).y, 300, 1e-9);
  ExpectPoint(Point(2), 300, 300, 0);
}

TEST_F(PathListQ, OffsetEditMovesTheChain) {
  // An offset whose distance is not finite any more is refused, the row as it was.
  EXPECT_EQ(Edit(2, 2, u"1e200"), -1);
  EXPECT_NEAR(RowAt(2).x, 0, 1e-9);
  EXPECT_EQ(Cell(2, 2), u"0.0");
  ASSERT_EQ(Edit(2, 2, u"50"), 1);
  ExpectPoint(Point(2), 350, 300, 0);
  EXPECT_EQ(Cell(2, 5), u"304.1");
}

TEST_F(PathListQ, DistanceFromOffLegReferenceTraced) {
  ASSERT_EQ(Edit(2, 1, u"0"), 1);
  EXPECT_EQ(Edit(2, 5, u"200"), -1);
  ExpectPoint(Point(2), 300, 300, 0);
}

TEST_F(PathListQ, InsertHalfwayBeforeTheRow) {
  List().m_editRow = 2;
  List().m_editCol = 2;
  List().OnInsertPoint();
  ASSERT_EQ(Rows(), 6);
  ASSERT_EQ(tools->m_points.GetSize(), 6);
  EXPECT_EQ(RowAt(2).number, 3);
  EXPECT_EQ(RowAt(2).ucsLink, 2);
  EXPECT_NEAR(RowAt(2).y, 150, 1e-9);
  ExpectPoint(Point(2), 300, 150, 0);
  EXPECT_EQ(RowAt(3).number, 4);
  EXPECT_EQ(RowAt(4).ucsLink, 6);
  EXPECT_EQ(RowAt(5).number, 6);
  const double expected[6][3] = {{0, 0, 0}, {300, 0, 0}, {300, 150, 0}, {300, 300, 0}, {600, 300, 0}, {600, 300, 300}};
  for (int i = 0; i < 6; ++i)
    ExpectPoint(Point(i), expected[i][0], expected[i][1], expected[i][2]);
  EXPECT_EQ(List().GetItemCount(), 6);
}

TEST_F(PathListQ, DeleteKeepsTheOthersInPlace) {
  List().m_editRow = 2;
  List().OnDeletePoint();
  ASSERT_EQ(Rows(), 4);
  ASSERT_EQ(tools->m_points.GetSize(), 4);
  const double expected[4][3] = {{0, 0, 0}, {300, 0, 0}, {600, 300, 0}, {600, 300, 300}};
  for (int i = 0; i < 4; ++i)
    ExpectPoint(Point(i), expected[i][0], expected[i][1], expected[i][2]);
  EXPECT_EQ(RowAt(2).ucsLink, 4);
  EXPECT_EQ(RowAt(3).number, 4);
}

TEST_F(PathListQ, DeletedReferenceRemeasuredFromPointOne) {
  // Point 4 measured from point 3; deleting point 3 measures it from point 1, in place.
  tools->m_rows.GetData()[3].ucsLink = 3;
  tools->m_rows.GetData()[3].x = 300;
  tools->m_rows.GetData()[3].y = 0;
  tools->m_rows.GetData()[3].z = 0;
  List().FillFromRows(4, &tools->m_rows, 20, 2, 40, 40);
  List().m_editRow = 2;
  List().OnDeletePoint();
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(RowAt(2).ucsLink, 1);
  ExpectPoint(List().RowPoint(2), 600, 300, 0);
}

// The menus a right click on a cell shows ("" for none), and a choice made in one.
class PathListMenu : public PathListQ {
protected:
  std::u16string RightClick(int row, int column) {
    CRect cell;
    if (column == 0)
      List().GetItemRect(row, &cell, LVIR_LABEL);
    else
      List().GetSubItemRect(row, column, LVIR_BOUNDS, cell);
    POINT p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    const LPARAM at = MAKELPARAM(p.x, p.y);
    ::ClientToScreen(List().GetSafeHwnd(), &p);
    ::SetCursorPos(p.x, p.y);
    kywin::ClearUiLog();
    List().SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, at);
    List().SendMessage(WM_RBUTTONUP, 0, at);
    for (const std::u16string& line : kywin::UiLog())
      if (line.rfind(u"menu at ", 0) == 0)
        return line.substr(line.find(u": ") + 2);
    return u"";
  }
};

TEST_F(PathListMenu, EntriesByCell) {
  const struct {
    int row, column;
    const char16_t* menu;
  } cases[] = {
      {0, 2, u""},                                             // the first row: none
      {2, 0, u""},                                             // the number column: none
      {2, 1, u"Insert | Delete | - | Set link | Delete link"}, // an inner row's link
      {2, 3, u"Insert | Delete"},                              // an inner row's offset
      {1, 1, u"Insert"},                                       // row 1's link, not blank
      {4, 1, u""},                                             // the last row's blank link
      {3, 6, u"Insert"},                                       // row n - 2: no Delete
  };
  for (const auto& c : cases)
    EXPECT_EQ(RightClick(c.row, c.column), c.menu) << c.row << "," << c.column;
}

TEST_F(PathListMenu, DeleteLinkChosen) {
  kywin::UiAction choice;
  choice.kind = kywin::UiKind::Menu;
  choice.value = ID_PATHLIST_DELETE_LINK;
  kywin::QueueUi(choice);
  RightClick(2, 1);
  kywin::PumpUi();
  EXPECT_EQ(RowAt(2).ucsLink, 0);
  EXPECT_EQ(Cell(2, 1), u"");
  ExpectPoint(tools->m_points[2], 300, 300, 0);
}

TEST_F(PathListQ, VersionTwoPathLimit) {
  tools->m_rows.RemoveAll();
  tools->m_points.RemoveAll();
  for (int i = 0; i < 21; ++i) {
    PathRow r;
    r.number = i + 1;
    r.x = 100.0 * i;
    tools->m_rows.Add(r);
    tools->m_points.Add(KyGePoint3d(100.0 * i, 0, 0));
  }
  List().FillFromRows(2, &tools->m_rows, 20, 2, 40, 40);
  kytyp::ClearHostCalls();
  List().m_editRow = 5;
  List().OnInsertPoint();
  EXPECT_EQ(Rows(), 21);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], u"\"Too many points in Pipe's path. Now supported 21 points.\"");
}

TEST_F(PathListQ, RowPointsAgreeWithRowPoint) {
  ASSERT_EQ(Edit(2, 1, u"4"), 1);
  const std::vector<KyGePoint3d> points = List().RowPoints();
  ASSERT_EQ(points.size(), 5u);
  const double expected[5][3] = {{0, 0, 0}, {300, 0, 0}, {300, 300, 0}, {600, 300, 0}, {600, 300, 300}};
  for (int i = 0; i < 5; ++i) {
    ExpectPoint(points[static_cast<size_t>(i)], expected[i][0], expected[i][1], expected[i][2]);
    ExpectPoint(List().RowPoint(i), expected[i][0], expected[i][1], expected[i][2]);
  }
  // A loop of links (rows 1 and 2 measured from each other) is summed as RowPoint sums it.
  tools->m_rows.GetData()[1].ucsLink = 3;
  tools->m_rows.GetData()[2].ucsLink = 2;
  const std::vector<KyGePoint3d> looped = List().RowPoints();
  for (int i = 0; i < 5; ++i) {
    const KyGePoint3d p = List().RowPoint(i);
    ExpectPoint(looped[static_cast<size_t>(i)], p.x, p.y, p.z);
  }
}

TEST_F(PathListQ, RowPointEndsOnALoopOfLinks) {
  tools->m_rows.GetData()[1].ucsLink = 3;
  tools->m_rows.GetData()[2].ucsLink = 2;
  const KyGePoint3d p = List().RowPoint(1);
  EXPECT_TRUE(std::isfinite(p.x));
  ExpectPoint(List().RowPoint(-1), 0, 0, 0);
  ExpectPoint(List().RowPoint(9), 0, 0, 0);
}

} // namespace
