// Dialog 1000 on its engine: the OK questions and what is stored, Cancel, the segment tools,
// the aligned-end button, the size limits, and the first path between two linked ends.
#include "Pipe3DModifyTestUtil.h"

#include "Pipe2DDlg/ToolbarButtons.h"

#include <kywin/testing.h>

namespace {

using namespace p3mtest;

class Pipe3DModifyDialog : public Pipe3DModifyHost {
protected:
  // The message-box texts asked since the last call.
  static std::vector<std::u16string> Asked() {
    std::vector<std::u16string> texts;
    for (const kywin::MessageBoxCall& call : kywin::MessageBoxLog())
      texts.push_back(call.text);
    kywin::ClearMessageBoxLog();
    return texts;
  }
  int Ok() {
    kywin::ClearMessageBoxLog();
    tools->m_dialogResult = 0;
    gPipe3DCommand.finish = 0;
    dialog->SendMessage(WM_COMMAND, IDOK, 0);
    return tools->m_dialogResult;
  }
  // The stored block, loaded back by a fresh engine.
  std::vector<KyGePoint3d> StoredPoints() {
    MObjPtr<CManipulationTools> fresh = Ready(id);
    EXPECT_EQ(fresh->LoadPath(), S_OK);
    std::vector<KyGePoint3d> points;
    for (int i = 0; i < fresh->m_points.GetSize(); ++i)
      points.push_back(fresh->m_points[i]);
    return points;
  }
  bool ToolOn(HWND bar, int command) const {
    return ::SendMessageW(bar, TB_ISBUTTONENABLED, static_cast<WPARAM>(command), 0) != 0;
  }
};

TEST_F(Pipe3DModifyDialog, OkStoresQWithoutQuestions) {
  ASSERT_TRUE(Open(PathQ()));
  const std::vector<BYTE> before = Bytes(id);
  EXPECT_EQ(Ok(), 1);
  EXPECT_TRUE(Asked().empty());
  EXPECT_EQ(gPipe3DCommand.finish, 1);
  const std::vector<KyGePoint3d> stored = StoredPoints();
  ASSERT_EQ(stored.size(), 5u);
  ExpectPoint(stored[3], 600, 300, 0);
  ExpectPoint(tools->m_endPoint, 600, 300, 300);
  ExpectVector(tools->m_endDir, 0, 0, -1);
}

// The limit is the axis radius 50: 45 at point 3 is asked about (an inner radius of 35).
TEST_F(Pipe3DModifyDialog, SmallBendAsked) {
  std::vector<QRow> q = PathQ();
  q[2].r = 45;
  ASSERT_TRUE(Open(q));
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  const std::vector<BYTE> before = Bytes(id);
  EXPECT_EQ(Ok(), 0);
  const std::vector<std::u16string> asked = Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], u"On 3 point of path the bending radius is less than limit.\nContinue edit path?");
  EXPECT_EQ(gPipe3DCommand.finish, 0);
  EXPECT_EQ(Bytes(id), before);
  EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd()));
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  EXPECT_EQ(Ok(), 1);
}

// A straight of 20 between the bends at points 2 and 3: "On 2 segment", Yes keeps the
// dialog with nothing stored, No stores.
TEST_F(Pipe3DModifyDialog, ShortStraightAsked) {
  ASSERT_TRUE(Open({{0, 0, 0, 0, 0}, {300, 0, 0, 50, 1}, {300, 120, 0, 50, 2}, {600, 120, 0, 0, 0}}));
  const std::vector<BYTE> before = Bytes(id);
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  EXPECT_EQ(Ok(), 0);
  std::vector<std::u16string> asked = Asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], u"On 2 segment of path the length of linear section is less than limit.\nContinue edit path?");
  EXPECT_EQ(Bytes(id), before);
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  EXPECT_EQ(Ok(), 1);
  EXPECT_NE(Bytes(id), before);
}

// An inserted point has no bend and lies on a straight: OK asks about both at point 3.
TEST_F(Pipe3DModifyDialog, InsertedPointAskedTwice) {
  ASSERT_TRUE(Open(PathQ()));
  List().m_editRow = 2;
  List().OnInsertPoint();
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  EXPECT_EQ(Ok(), 1);
  const std::vector<std::u16string> asked = Asked();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], u"On 3 point of path the bending radius is less than limit.\nContinue edit path?");
  EXPECT_EQ(asked[1], u"On 3 point of path the fillet angle is less than  limit.\nContinue edit path?");
  EXPECT_EQ(StoredPoints().size(), 6u);
}

// The current segment (2, from point 2 to point 3) is lit in the preview.
TEST_F(Pipe3DModifyDialog, PreviewMarksTheCurrentSegment) {
  ASSERT_TRUE(Open(PathQ()));
  const kyrGeomEntArray& lines = gPipe3DCommand.arrays[P3A_PATH_LINES];
  const kyrGeomEntArray& tubes = gPipe3DCommand.arrays[P3A_PATH_CYLINDERS];
  ASSERT_GE(lines.GetSize(), 4);
  ASSERT_GE(tubes.GetSize(), 4);
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(lines[j].getColor(), j == 1 ? 0xFFFFFFu : 0u) << j;
    EXPECT_EQ(tubes[j].getColor(), j == 1 ? 0xFF0000u : 0xFFFFu) << j;
  }
}

// A path whose points no longer match its rows is not stored, and the run says so (2).
TEST_F(Pipe3DModifyDialog, MismatchedPointsKeepTheOldBlock) {
  ASSERT_TRUE(Open(PathQ()));
  const std::vector<BYTE> before = Bytes(id);
  dialog->ShowPreview();
  tools->m_points.RemoveAt(4);
  EXPECT_EQ(dialog->SavePathToPipe(), -1);
  EXPECT_EQ(Bytes(id), before);
}

// Coordinates typed into the list's cells that the store refuses: a point beyond the drawing's
// reach (1e11 from the origin on an axis) and a bend whose two points fall on one place. OK then
// shows the store's box, the edit counts as dropped (2) and the block stays as it was; before,
// the list took any finite number and OK stored it. A sound coordinate is stored.
TEST_F(Pipe3DModifyDialog, OkRefusesCoordinatesTheStoreDoesNotTake) {
  const std::u16string reach = u"The point would lie more than 100000000000 from the origin on an axis.";
  const std::u16string collapsed = u"The path was not stored: two points of a bend would lie at one place.";
  const struct {
    const char* name;
    int row, column;
    const char16_t* text;
    std::u16string box; // empty: stored
  } cases[] = {
      {"point 3 at dX 1e12", 2, 2, u"1e12", reach}, {"point 3 at dY -1e15", 2, 3, u"-1e15", reach},
      {"point 4 at dZ 2e11", 3, 4, u"2e11", reach}, {"point 3 on point 2", 2, 3, u"0", collapsed},
      {"point 3 at dX 100", 2, 2, u"100", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Open(PathQ()));
    const std::vector<BYTE> before = Bytes(id);
    ASSERT_EQ(Edit(c.row, c.column, c.text), 1);
    // The questions OK asks first (a sharp corner, a short straight) are answered "go on".
    for (int i = 0; i < 4; ++i)
      kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
    const int result = Ok();
    kywin::ClearAnswers();
    const std::vector<std::u16string> asked = Asked();
    if (c.box.empty()) {
      EXPECT_EQ(result, 1);
      EXPECT_NE(Bytes(id), before);
      continue;
    }
    EXPECT_EQ(result, 2);
    EXPECT_EQ(Bytes(id), before);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), c.box);
  }
}

TEST_F(Pipe3DModifyDialog, CancelStoresNothing) {
  ASSERT_TRUE(Open(PathQ()));
  const std::vector<BYTE> before = Bytes(id);
  ASSERT_EQ(List().ApplyCellEdit(u"60", 1, 6, true), 1);
  dialog->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(tools->m_dialogResult, 2);
  EXPECT_EQ(gPipe3DCommand.finish, 1);
  EXPECT_EQ(Bytes(id), before);
}

TEST_F(Pipe3DModifyDialog, SegmentsOnFourRows) {
  ASSERT_TRUE(Open({{0, 0, 0, 0, 0}, {300, 0, 0, 50, 1}, {300, 300, 0, 50, 2}, {600, 300, 0, 0, 0}}));
  EXPECT_EQ(dialog->m_segment, 2);
  EXPECT_FALSE(ToolOn(dialog->m_prevBar, ID_P3M_PREVIOUS));
  EXPECT_FALSE(ToolOn(dialog->m_nextBar, ID_P3M_NEXT));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog->GetSafeHwnd(), IDC_P3M_SEGMENT)));
}

TEST_F(Pipe3DModifyDialog, SegmentsWrapOnSixRows) {
  ASSERT_TRUE(Open({{0, 0, 0, 0, 0},
                    {300, 0, 0, 50, 1},
                    {300, 300, 0, 50, 2},
                    {600, 300, 0, 50, 3},
                    {600, 600, 0, 50, 4},
                    {900, 600, 0, 0, 0}}));
  EXPECT_TRUE(ToolOn(dialog->m_prevBar, ID_P3M_PREVIOUS));
  dialog->SendMessage(WM_COMMAND, ID_P3M_PREVIOUS, 0);
  EXPECT_EQ(TextOf(IDC_P3M_SEGMENT), u"4");
  EXPECT_EQ(dialog->m_segment, 4);
  dialog->SendMessage(WM_COMMAND, ID_P3M_NEXT, 0);
  EXPECT_EQ(TextOf(IDC_P3M_SEGMENT), u"2");
  ::SetWindowTextW(::GetDlgItem(dialog->GetSafeHwnd(), IDC_P3M_SEGMENT), u"9");
  EXPECT_EQ(TextOf(IDC_P3M_SEGMENT), u"2");
  EXPECT_EQ(dialog->m_segment, 2);
}

TEST_F(Pipe3DModifyDialog, AlignedEndButtonAlternates) {
  ASSERT_TRUE(Open(PathQ()));
  HWND bar = dialog->m_alignEndBar;
  ASSERT_NE(bar, nullptr);
  TBBUTTON b{};
  ASSERT_TRUE(GetToolbarButtonByIndex(bar, 0, &b));
  EXPECT_EQ(b.idCommand, ID_P3M_ALIGN_END);
  dialog->SendMessage(WM_COMMAND, ID_P3M_ALIGN_END, 0);
  ASSERT_TRUE(GetToolbarButtonByIndex(bar, 0, &b));
  EXPECT_EQ(b.idCommand, ID_P3M_ALIGN_START);
  EXPECT_EQ(b.iBitmap, 1);
  EXPECT_TRUE(IsToolbarButtonChecked(bar, ID_P3M_ALIGN_START));
  EXPECT_FALSE(dialog->m_alignEnd);
  dialog->SendMessage(WM_COMMAND, ID_P3M_ALIGN_START, 0);
  ASSERT_TRUE(GetToolbarButtonByIndex(bar, 0, &b));
  EXPECT_EQ(b.idCommand, ID_P3M_ALIGN_END);
  EXPECT_EQ(b.iBitmap, 0);
  EXPECT_FALSE(IsToolbarButtonChecked(bar, ID_P3M_ALIGN_END));
}

TEST_F(Pipe3DModifyDialog, GrowsOnlyInHeight) {
  ASSERT_TRUE(Open(PathQ()));
  MINMAXINFO info{};
  dialog->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, dialog->m_minWidth);
  EXPECT_EQ(info.ptMinTrackSize.y, dialog->m_minHeight);
  EXPECT_EQ(info.ptMaxTrackSize.x, dialog->m_minWidth);
  EXPECT_GT(dialog->m_minWidth, 0);
}

// A new pipe from (0,0,0) along +X to (400,200,0) entered along -X: two bends of 50 with
// straights of 58.339811 at the ends (the S connection's fit with Lmin 40).
TEST_F(Pipe3DModifyDialog, NewPathBetweenLinkedEnds) {
  id = AddPart(InternalConePipe(20, 2));
  Place(id, {}, {1, 0, 0}, {0, 1, 0});
  tools = Ready(id);
  gPipe3DCommand.tools = tools;
  dialog = new CPipe3DModifyDlg(nullptr, false);
  ASSERT_TRUE(dialog->Create(IDD_PIPE3D_MODIFY, nullptr));
  ASSERT_TRUE(dialog->Initialize({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {400, 200, 0}));
  ASSERT_EQ(Rows(), 4);
  const struct {
    int link;
    double x, y, z, r;
    int flags;
  } expected[4] = {{0, 0, 0, 0, 0, static_cast<int>(0xFFFF0042u)},
                   {1, 58.339811, 0, 0, 50, 0},
                   {4, -58.339811, 0, 0, 50, 0},
                   {1, 400, 200, 0, 0, static_cast<int>(0xFFFF0042u)}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RowAt(i).ucsLink, expected[i].link);
    EXPECT_NEAR(RowAt(i).x, expected[i].x, 1e-6);
    EXPECT_NEAR(RowAt(i).y, expected[i].y, 1e-6);
    EXPECT_NEAR(RowAt(i).z, expected[i].z, 1e-6);
    EXPECT_EQ(RowAt(i).radius, expected[i].r);
    EXPECT_EQ(RowAt(i).flags, expected[i].flags);
  }
  // The first straight is 58.339811 less the tangent of the new bend.
  EXPECT_EQ(List().ApplyCellEdit(u"60", 1, 6, true), -1);
  EXPECT_EQ(List().ApplyCellEdit(u"45", 1, 6, true), 1);
  EXPECT_EQ(RowAt(1).radius, 55);
}

TEST_F(Pipe3DModifyDialog, EndsFacingEachOtherMakeAStraight) {
  id = AddPart(InternalConePipe(20, 2));
  Place(id, {}, {1, 0, 0}, {0, 1, 0});
  tools = Ready(id);
  gPipe3DCommand.tools = tools;
  dialog = new CPipe3DModifyDlg(nullptr, false);
  ASSERT_TRUE(dialog->Create(IDD_PIPE3D_MODIFY, nullptr));
  ASSERT_TRUE(dialog->Initialize({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {300, 0, 0}));
  EXPECT_EQ(Rows(), 2);
  tools->m_rows.RemoveAll();
  EXPECT_FALSE(dialog->Initialize({1, 0, 0}, {-1, 0, 0}, {0, 0, 0}, {100, 30, 0}));
}

} // namespace
