// The alignments of dialog 1000's current segment: to a picked face or edge, the distance
// entry by cursor and by typed offset, and the edit UCS from a plane and a line. Expected
// points are worked out by hand on two paths (see the fixture's comments).
#include "Pipe3DModifyTestUtil.h"

#include "Pipe2DDlg/ToolbarButtons.h"

#include <cmath>

namespace {

using namespace p3mtest;

// Path T: (0,0,0); (300,0,0) r 50 link 1; (400,300,0) r 50 link 2; (900,300,0) r 50 link 5;
// (900,300,300). Segment 2 runs from (300,0,0) to (400,300,0); the limit point after it is
// the bend at (900,300,0) (tangent 50) less Lmin 40: (810,300,0).
std::vector<QRow> PathT() {
  return {{0, 0, 0, 0, 0}, {300, 0, 0, 50, 1}, {400, 300, 0, 50, 2}, {900, 300, 0, 50, 5}, {900, 300, 300, 0, 0}};
}

constexpr int kAlignButtons[4] = {ID_P3M_PERPENDICULAR, ID_P3M_PARALLEL, ID_P3M_DISTANCE, ID_P3M_EDGE};

class Pipe3DAlign : public Pipe3DModifyHost {
protected:
  void TearDown() override {
    gPipe3DCommand.distanceOrAlign = 0;
    gPipe3DCommand.restart = 0;
    gPipe3DCommand.pickMode = 1;
    Pipe3DModifyHost::TearDown();
  }
  // The tool of the mode pressed, as its button does before the pick.
  void Press(int mode, bool end = true) {
    dialog->m_alignMode = mode;
    if (dialog->m_alignEnd != end)
      dialog->ToggleAlignEnd();
    SetToolbarButtonChecked(dialog->m_alignBar, kAlignButtons[mode], true);
    kytyp::ClearHostCalls();
  }
  bool Checked(int mode) const { return IsToolbarButtonChecked(dialog->m_alignBar, kAlignButtons[mode]); }
  std::vector<KyGePoint3d> Points() const {
    std::vector<KyGePoint3d> points;
    for (int i = 0; i < tools->m_points.GetSize(); ++i)
      points.push_back(tools->m_points[i]);
    return points;
  }
  std::vector<PathRow> RowsNow() const {
    std::vector<PathRow> rows;
    for (int i = 0; i < Rows(); ++i)
      rows.push_back(RowAt(i));
    return rows;
  }
  void ExpectUnchanged(const std::vector<KyGePoint3d>& points, const std::vector<PathRow>& rows) const {
    ASSERT_EQ(Points().size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
      ExpectPoint(Points()[i], points[i].x, points[i].y, points[i].z);
    ASSERT_EQ(static_cast<size_t>(Rows()), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(RowAt(static_cast<int>(i)).x, rows[i].x);
      EXPECT_EQ(RowAt(static_cast<int>(i)).y, rows[i].y);
      EXPECT_EQ(RowAt(static_cast<int>(i)).z, rows[i].z);
    }
  }
  void Face(const KyGePoint3d& at, const KyGeVector3d& normal) { dialog->AlignToFace(KyGePlane(at, normal), {}, at); }
  void Edge(const KyGeVector3d& direction) { dialog->AlignToFace(KyGePlane(), direction, {}); }
  // T aligned in mode 2 to the face x = 500: segment 2 becomes (300,0,0)-(300,300,0).
  void StartDistanceEntry() {
    ASSERT_TRUE(Open(PathT()));
    Press(2);
    Face({500, 0, 0}, {1, 0, 0});
  }
  // Enter as a pump that gives keys to the edit delivers it; the edit hands it to the dialog.
  void Enter(const char16_t* text) {
    HWND edit = ::GetDlgItem(dialog->GetSafeHwnd(), IDC_P3M_OFFSET);
    ::SetWindowTextW(edit, text);
    EXPECT_EQ(::SendMessageW(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    ::SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  }
};

struct FaceCase {
  const char* what;
  int mode;
  bool end;
  KyGeVector3d normal;
  int moved; // engine point, -1 none
  KyGePoint3d to;
};

TEST_F(Pipe3DAlign, FaceAlignmentsOnT) {
  const FaceCase cases[] = {
      {"perpendicular, end", 0, true, {0, 1, 0}, 2, {300, 300, 0}},
      {"perpendicular, start", 0, false, {0, 1, 0}, 1, {400, 0, 0}},
      {"parallel, end", 1, true, {1, 0, 0}, 2, {300, 300, 0}},
      {"parallel to a face the leg never meets", 1, true, {0, 0, 1}, -1, {}},
  };
  for (const FaceCase& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(Open(PathT()));
    Press(k.mode, k.end);
    std::vector<KyGePoint3d> expected = Points();
    const std::vector<PathRow> rows = RowsNow();
    Face({0, 0, 0}, k.normal);
    if (k.moved >= 0)
      expected[k.moved] = k.to;
    ExpectUnchanged(expected, k.moved >= 0 ? RowsNow() : rows);
    EXPECT_FALSE(Checked(k.mode));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(gPipe3DCommand.distanceOrAlign, 0);
    TearDown();
    SetUp();
  }
}

// Lines that do not meet: the message, nothing moved.
TEST_F(Pipe3DAlign, PerpendicularWithoutCrossingShowsMessage) {
  ASSERT_TRUE(Open(PathT()));
  Press(0);
  const std::vector<KyGePoint3d> points = Points();
  const std::vector<PathRow> rows = RowsNow();
  Face({0, 0, 0}, {1, 0, 0});
  ExpectUnchanged(points, rows);
  EXPECT_FALSE(Checked(0));
  ASSERT_EQ(Shown().size(), 1u);
  // The host's record quotes the text and escapes its line break.
  EXPECT_EQ(Shown()[0], u"\"To make segment perpendicular to selected face its nearest segments must be on the same "
                        u"plane.\\nThe planes must be perpendicular.\"");
}

// The moved rows are measured again: row 2 (link 2, from (300,0,0)) holds (0,300,0) after
// the end moved to (300,300,0), row 3 (link 5, from the last point) stays.
TEST_F(Pipe3DAlign, EndAlignmentRewritesItsRow) {
  ASSERT_TRUE(Open(PathT()));
  Press(0);
  Face({0, 0, 0}, {0, 1, 0});
  ExpectPoint({RowAt(2).x, RowAt(2).y, RowAt(2).z}, 0, 300, 0);
  EXPECT_NEAR(RowAt(2).distance, 300, 1e-9);
  ExpectPoint({RowAt(3).x, RowAt(3).y, RowAt(3).z}, 0, 0, -300);
  EXPECT_EQ(Cell(2, 3), u"300.0");
}

struct EdgeCase {
  const char* what;
  bool end;
  KyGeVector3d edge;
  bool moves;
  KyGePoint3d to;
};

// On Q (segment (300,0,0)-(300,300,0), length 300): the edge direction nearer to the
// segment's own, the length kept.
TEST_F(Pipe3DAlign, EdgeAlignmentsOnQ) {
  const double h = std::sqrt(0.5);
  const EdgeCase cases[] = {
      {"(0.6,0.8): 300 along it from (300,0,0)", true, {0.6, 0.8, 0}, true, {480, 240, 0}},
      {"the nearer of +-(h,-h) is (-h,h)", true, {h, -h, 0}, true, {300 - 300 * h, 300 * h, 0}},
      {"(h,h) runs into point 4 on one line", true, {h, h, 0}, false, {}},
      {"start off the pipe's start direction", false, {0, 0, 1}, false, {}},
  };
  for (const EdgeCase& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_TRUE(Open(PathQ()));
    Press(3, k.end);
    std::vector<KyGePoint3d> expected = Points();
    const std::vector<PathRow> rows = RowsNow();
    Edge(k.edge);
    if (k.moves) {
      expected[2] = k.to;
      EXPECT_NEAR(Points()[1].distanceTo(Points()[2]), 300, 1e-9);
    }
    ExpectUnchanged(expected, k.moves ? RowsNow() : rows);
    EXPECT_FALSE(Checked(3));
    TearDown();
    SetUp();
  }
  ExpectPoint({300 - 300 * std::sqrt(0.5), 300 * std::sqrt(0.5), 0}, 87.867966, 212.132034, 0, 1e-6);
}

TEST_F(Pipe3DAlign, DistanceEntryStarts) {
  StartDistanceEntry();
  ExpectPoint(Points()[2], 300, 300, 0);
  EXPECT_TRUE(Checked(2));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dialog->GetSafeHwnd(), IDC_P3M_OFFSET)));
  EXPECT_EQ(gPipe3DCommand.distanceOrAlign, 1);
  EXPECT_EQ(gPipe3DCommand.restart, 1);
  EXPECT_EQ(gPipe3DCommand.pickMode, 1);
}

struct CursorCase {
  KyGePoint3d cursor;
  KyGeVector3d view;
  double x;
  const char16_t* readout;
};

// Face x = 500: the segment follows the cursor's x; the readout is the distance of its start
// from the face, negative once the face lies between (0,0,0) and the start.
TEST_F(Pipe3DAlign, CursorShiftsTheSegment) {
  StartDistanceEntry();
  const CursorCase cases[] = {
      {{420, 150, 0}, {0, 0, -1}, 420, u"80.0000"},
      {{560, 150, 0}, {0, 0, -1}, 560, u"-60.0000"},
      {{420, 150, 80}, {0, -0.6, -0.8}, 420, u"80.0000"},
  };
  for (const CursorCase& k : cases) {
    dialog->OnPickInput(k.cursor, k.view);
    ExpectPoint(Points()[1], k.x, 0, 0);
    ExpectPoint(Points()[2], k.x, 300, 0);
    EXPECT_EQ(TextOf(IDC_P3M_OFFSET), k.readout);
  }
  // Rows 1 and 2: from the start and from point 2.
  ExpectPoint({RowAt(1).x, RowAt(1).y, RowAt(1).z}, 420, 0, 0);
  ExpectPoint({RowAt(2).x, RowAt(2).y, RowAt(2).z}, 0, 300, 0);
}

// A view along the leg or no view at all shows no place on the leg; a place past the limit
// point would reverse the last leg.
TEST_F(Pipe3DAlign, CursorMovesThatChangeNothing) {
  StartDistanceEntry();
  dialog->OnPickInput({420, 150, 0}, {0, 0, -1});
  const std::vector<KyGePoint3d> points = Points();
  const std::vector<PathRow> rows = RowsNow();
  const struct {
    KyGePoint3d cursor;
    KyGeVector3d view;
  } cases[] = {{{450, 150, 0}, {1, 0, 0}},
               {{450, 150, 0}, {0, 0, 0}},
               {{1000, 150, 0}, {0, 0, -1}},
               {{-50, 150, 0}, {0, 0, -1}},
               {{NAN, 150, 0}, {0, 0, -1}}};
  for (const auto& k : cases) {
    dialog->OnPickInput(k.cursor, k.view);
    ExpectUnchanged(points, rows);
    EXPECT_EQ(TextOf(IDC_P3M_OFFSET), u"80.0000");
  }
}

struct TypedCase {
  const char16_t* text;
  bool accepted;
  double x;
};

TEST_F(Pipe3DAlign, TypedOffsets) {
  const TypedCase cases[] = {
      {u"100", true, 400}, {u"0", true, 500},    {u"-100", true, 600}, {u" 50,5 ", true, 449.5},
      {u"480", false, 0},  {u"-500", false, 0},  {u"abc", false, 0},   {u"100abc", false, 0},
      {u"", false, 0},     {u"1e400", false, 0}, {u"inf", false, 0},
  };
  for (const TypedCase& k : cases) {
    SCOPED_TRACE(std::string(k.text, k.text + std::char_traits<char16_t>::length(k.text)));
    StartDistanceEntry();
    const std::vector<KyGePoint3d> points = Points();
    const std::vector<PathRow> rows = RowsNow();
    gPipe3DCommand.restart = 0;
    Enter(k.text);
    EXPECT_EQ(tools->m_dialogResult, 0); // not taken as OK
    if (k.accepted) {
      ExpectPoint(Points()[1], k.x, 0, 0);
      ExpectPoint(Points()[2], k.x, 300, 0);
      EXPECT_EQ(gPipe3DCommand.distanceOrAlign, 0);
      EXPECT_EQ(gPipe3DCommand.restart, 1);
      EXPECT_FALSE(Checked(2));
      EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog->GetSafeHwnd(), IDC_P3M_OFFSET)));
    } else {
      ExpectUnchanged(points, rows);
      EXPECT_EQ(TextOf(IDC_P3M_OFFSET), k.text);
      EXPECT_EQ(gPipe3DCommand.distanceOrAlign, 1);
      EXPECT_TRUE(Checked(2));
    }
    TearDown();
    SetUp();
  }
}

TEST_F(Pipe3DAlign, TypedHundredRows) {
  StartDistanceEntry();
  ASSERT_EQ(dialog->ApplyAlignOffset(100), 0);
  ExpectPoint({RowAt(1).x, RowAt(1).y, RowAt(1).z}, 400, 0, 0);
  ExpectPoint({RowAt(2).x, RowAt(2).y, RowAt(2).z}, 0, 300, 0);
  ExpectPoint({RowAt(3).x, RowAt(3).y, RowAt(3).z}, 0, 0, -300);
}

TEST_F(Pipe3DAlign, EscapeInOffsetOnlyReturnsFocus) {
  StartDistanceEntry();
  HWND edit = ::GetDlgItem(dialog->GetSafeHwnd(), IDC_P3M_OFFSET);
  ::SetWindowTextW(edit, u"100");
  const std::vector<KyGePoint3d> points = Points();
  const std::vector<PathRow> rows = RowsNow();
  MSG msg{};
  msg.hwnd = edit;
  msg.message = WM_KEYDOWN;
  msg.wParam = VK_ESCAPE;
  EXPECT_TRUE(static_cast<CWnd*>(dialog)->PreTranslateMessage(&msg));
  ExpectUnchanged(points, rows);
  EXPECT_EQ(gPipe3DCommand.distanceOrAlign, 1);
  EXPECT_EQ(TextOf(IDC_P3M_OFFSET), u"100");
}

TEST_F(Pipe3DAlign, UcsFromPlaneAndLine) {
  ASSERT_TRUE(Open(PathQ()));
  SetToolbarButtonChecked(dialog->m_ucsBar, ID_P3M_UCS, true);
  const std::vector<KyGePoint3d> points = Points();
  ASSERT_EQ(dialog->SetUcsAxes({0, 1, 0}, {0, 0, 1}), 0);
  ExpectVector(dialog->m_editX, 0, 1, 0);
  ExpectVector(dialog->m_editY, -1, 0, 0);
  ExpectVector(dialog->m_editZ, 0, 0, 1);
  ExpectPoint(dialog->m_editOrigin, 0, 0, 0);
  EXPECT_FALSE(IsToolbarButtonChecked(dialog->m_ucsBar, ID_P3M_UCS));
  const double offsets[4][3] = {{0, -300, 0}, {300, 0, 0}, {0, 0, -300}, {300, -600, 300}};
  for (int i = 0; i < 4; ++i)
    ExpectPoint({RowAt(i + 1).x, RowAt(i + 1).y, RowAt(i + 1).z}, offsets[i][0], offsets[i][1], offsets[i][2]);
  EXPECT_EQ(Cell(1, 3), u"-300.0");
  dialog->ShowPreview();
  for (size_t i = 0; i < points.size(); ++i)
    ExpectPoint(Points()[i], points[i].x, points[i].y, points[i].z, 1e-9);
}

TEST_F(Pipe3DAlign, UcsLineOutOfPlaneRefused) {
  ASSERT_TRUE(Open(PathQ()));
  SetToolbarButtonChecked(dialog->m_ucsBar, ID_P3M_UCS, true);
  const double a = 89.99 * 3.14159265358979323846 / 180.0;
  kytyp::ClearHostCalls();
  EXPECT_EQ(dialog->SetUcsAxes({std::sin(a), 0, std::cos(a)}, {0, 0, 1}), -1);
  ExpectVector(dialog->m_editX, 1, 0, 0);
  ExpectVector(dialog->m_editZ, 0, 0, 1);
  EXPECT_FALSE(IsToolbarButtonChecked(dialog->m_ucsBar, ID_P3M_UCS));
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0], u"\"The selected line is out of the selected plane.\"");
  EXPECT_EQ(dialog->SetUcsAxes({0, 0, 0}, {0, 0, 1}), -1);
}

// OK stores the moved points (read back by a fresh engine); Cancel keeps the stored block.
TEST_F(Pipe3DAlign, OkStoresAlignmentCancelDropsIt) {
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    ASSERT_TRUE(Open(PathT()));
    const std::vector<BYTE> before = Bytes(id);
    Press(0);
    Face({0, 0, 0}, {0, 1, 0});
    ASSERT_TRUE(dialog->GetSafeHwnd());
    gPipe3DCommand.finish = 0;
    dialog->SendMessage(WM_COMMAND, ok ? IDOK : IDCANCEL, 0);
    if (ok) {
      MObjPtr<CManipulationTools> fresh = Ready(id);
      ASSERT_EQ(fresh->LoadPath(), S_OK);
      ASSERT_EQ(fresh->m_points.GetSize(), 5);
      ExpectPoint(fresh->m_points[2], 300, 300, 0, 1e-6);
      ExpectPoint(fresh->m_points[3], 900, 300, 0, 1e-6);
    } else {
      EXPECT_EQ(Bytes(id), before);
    }
    TearDown();
    SetUp();
  }
}

TEST(Pipe3DAlignHelpers, ProjectPointOnPlane) {
  KyGePoint3d p(3, 4, 5);
  ASSERT_TRUE(ProjectPointOnPlane(0, 0, 2, -4, p)); // z = 2
  ExpectPoint(p, 3, 4, 2);
  EXPECT_FALSE(ProjectPointOnPlane(0, 0, 0, 1, p));
  ExpectPoint(p, 3, 4, 2);
}

} // namespace
