// Typed input of the 3D pipe creation dialog on the pipe of the examples (Lmin 40, inner
// minimum 40, bend axis radius 50): relative and polar values, Enter and "Insert point",
// the two-step entry of the plane modes, texts that are no numbers and the distance to a
// picked face. Expected points are worked out by hand from the start (0,0,0) along +X.
#include "Pipe3DCreateTestUtil.h"

#include <cmath>
#include <cstring>

namespace {

using namespace p3ctest;

const char kTypedLength40[] = "The length of segment must be not less than 40.0000 .";

class Typed3D : public Create3DHost {
protected:
  // The five edits of a typed point; null leaves an edit as it is.
  void Type(const char16_t* dx, const char16_t* dy, const char16_t* dz = nullptr, const char16_t* length = nullptr,
            const char16_t* angle = nullptr) {
    const std::pair<int, const char16_t*> edits[] = {
        {IDC_P3C_LENGTH, length}, {IDC_P3C_ANGLE, angle}, {IDC_P3C_DX, dx}, {IDC_P3C_DY, dy}, {IDC_P3C_DZ, dz}};
    for (const auto& e : edits)
      if (e.second)
        SetText(e.first, e.second);
  }
  void Enter() {
    MSG key{};
    key.hwnd = dialog->GetSafeHwnd();
    key.message = WM_KEYDOWN;
    key.wParam = VK_RETURN;
    EXPECT_TRUE(dialog->PreTranslateMessage(&key));
  }
  void PlaneModeXY() {
    dialog->LockStartTools(false);
    Click(ID_P3C_AXIS_Y);
    ASSERT_EQ(dialog->m_inputMode, 4);
  }
  void ExpectAxis(const KyGeVector3d& got, double x, double y, double z) const {
    EXPECT_NEAR(got.x, x, 1e-9);
    EXPECT_NEAR(got.y, y, 1e-9);
    EXPECT_NEAR(got.z, z, 1e-9);
  }
};

// Mode 1 from the start and after (300,0,0): polar values, zeros, backwards, on the line.
TEST_F(Typed3D, TypedPointsInModeOne) {
  const struct {
    const char* name;
    bool after300;
    const char16_t *dx, *dy, *length, *angle;
    const char* message; // null: accepted
    double x, y;
  } cases[] = {
      {"polar 100 at 90 degrees", false, u"0", u"0", u"100", u"90", nullptr, 0, 100},
      {"all zero", false, u"0", u"0", u"0", u"0", kTypedLength40, 0, 0},
      {"backwards", false, u"-100", u"0", u"0", u"0", "Anti-aligned segments.", 0, 0},
      {"on the last line", true, u"200", u"0", u"0", u"0", "There is no fillet angle between segments.", 0, 0},
      {"comma separator", false, u"312,5", u"", u"", u"", nullptr, 312.5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    id = kyrWorkID();
    Open();
    if (c.after300) {
      ASSERT_TRUE(Pick(300, 0, 0));
      Shown();
    }
    const int rows = dialog->m_rowCount;
    const KyGePoint3d before = dialog->m_curPoint;
    Type(c.dx, c.dy, u"0", c.length, c.angle);
    // The length and angle edits reset the offsets; set them again as typed last.
    Type(c.dx, c.dy);
    Command(ID_P3C_INSERT_POINT);
    const std::vector<std::string> shown = Shown();
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
      EXPECT_EQ(dialog->m_rowCount, rows);
      EXPECT_NEAR(dialog->m_curPoint.distanceTo(before), 0.0, 1e-12);
    } else {
      EXPECT_TRUE(shown.empty());
      ExpectRows({{0, 0, 0, 0}, {c.x, c.y, 0, 0}, {c.x, c.y, 0, 0}});
      EXPECT_NEAR(dialog->m_curPoint.distanceTo(KyGePoint3d(c.x, c.y, 0)), 0.0, 1e-9);
      EXPECT_EQ(Narrow(IDC_P3C_LENGTH), "0.000");
    }
  }
}

// Text that is no number refuses the point, the box says why (before, nothing was said), and the
// user is put in that edit.
TEST_F(Typed3D, TextThatIsNoNumberRefusesAndFocusesTheEdit) {
  Open();
  Shown();
  for (const char* text : {"1e999", "abc", "12..5"}) {
    SCOPED_TRACE(text);
    SetText(IDC_P3C_DX, u"100");
    SetText(IDC_P3C_DY, std::u16string(text, text + std::strlen(text)).c_str());
    Enter();
    EXPECT_EQ(dialog->m_rowCount, 2);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog->GetSafeHwnd(), IDC_P3C_DY));
    EXPECT_EQ(Shown(), std::vector<std::string>{"\\\"" + std::string(text) +
                                                "\\\" is not a number: type digits with one decimal point or "
                                                "comma, without an exponent."});
  }
  // An empty edit reads 0.
  SetText(IDC_P3C_DY, u"");
  Enter();
  ExpectRows({{0, 0, 0, 0}, {100, 0, 0, 0}, {100, 0, 0, 0}});
}

// A plane mode enters the offset as two points, the larger component first; the second
// is measured in the UCS of the start of the entry.
TEST_F(Typed3D, PlaneModeOffsetIsTwoPoints) {
  Open();
  PlaneModeXY();
  Type(u"300", u"500");
  Enter();
  EXPECT_TRUE(Shown().empty());
  // Fixed, corner and moving rows: the corner follows the new point, the moving row is
  // the one kept from before the entry until the cursor moves.
  ExpectRows({{0, 0, 0, 0}, {0, 500, 0, 50}, {300, 500, 0, 0}, {300, 500, 0, 0}, {0, 0, 0, 0}});
  ExpectAxis(dialog->m_xAxis, 1, 0, 0);
  EXPECT_NEAR(dialog->m_curPoint.distanceTo(KyGePoint3d(300, 500, 0)), 0.0, 1e-9);

  // 50 along Y is taken; 30 along X after it leaves no room for the bend (50 + 40 needed).
  Close();
  id = kyrWorkID();
  Open();
  PlaneModeXY();
  Type(u"30", u"50");
  Enter();
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "The length of segment must be not less than 90.1000 .");
  ExpectRows({{0, 0, 0, 0}, {0, 50, 0, 0}, {0, 50, 0, 0}, {0, 0, 0, 0}});
  ExpectAxis(dialog->m_xAxis, 0, 1, 0);
  ExpectAxis(dialog->m_curDir, 0, 1, 0);

  // A refused first step keeps rows and texts.
  Close();
  id = kyrWorkID();
  Open();
  PlaneModeXY();
  Type(u"10", u"-20");
  Enter();
  EXPECT_EQ(Shown().size(), 1u);
  ExpectRows({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  EXPECT_EQ(Narrow(IDC_P3C_DX), "10");
  EXPECT_EQ(Narrow(IDC_P3C_DY), "-20");
}

// The distance to a picked face along its normal, from (0,0,0) along +X.
TEST_F(Typed3D, DistanceToAFace) {
  const struct {
    double nx, ny;
    const char16_t* distance;
    double x; // < 0: refused with 1539
  } cases[] = {
      {-1, 0, u"-10", 210},
      {-1, 0, u"10", 190},
      {-0.5, -0.8660254037844386, u"10", 180},
      {0, 1, u"10", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Close();
    id = kyrWorkID();
    Open();
    Click(ID_P3C_DISTANCE);
    gPipe3DCommand.plane = KyGePlane(KyGePoint3d(200, 0, 0), KyGeVector3d(c.nx, c.ny, 0));
    gPipe3DCommand.distanceOrAlign = 1;
    dialog->EnableCoordinateEdits(false);
    SetText(IDC_P3C_DISTANCE, c.distance);
    Enter();
    const std::vector<std::string> shown = Shown();
    if (c.x < 0) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], "Selected plane isn't intersected.");
      EXPECT_FALSE(ToolChecked(ID_P3C_DISTANCE));
      EXPECT_EQ(dialog->m_rowCount, 2);
    } else {
      EXPECT_TRUE(shown.empty());
      ExpectRows({{0, 0, 0, 0}, {c.x, 0, 0, 0}, {c.x, 0, 0, 0}});
      // The point ends the distance input.
      EXPECT_EQ(gPipe3DCommand.distanceOrAlign, 0);
      EXPECT_FALSE(ToolChecked(ID_P3C_DISTANCE));
      EXPECT_TRUE(Enabled(IDC_P3C_DX));
    }
  }
}

// The readout of the distance while the cursor moves: negative once the segment crosses.
TEST_F(Typed3D, SnapToPlaneShowsTheSignedDistance) {
  Open();
  const KyGePlane face(KyGePoint3d(200, 0, 0), KyGeVector3d(-1, 0, 0));
  const struct {
    double x;
    const char* shown;
  } cases[] = {{150, "50.000"}, {250, "-50.000"}, {200, "0.000"}};
  for (const auto& c : cases) {
    Move(c.x, 0, 0);
    dialog->SnapToPlane(face);
    EXPECT_EQ(Narrow(IDC_P3C_DISTANCE), c.shown) << c.x;
  }
}

// The axis extension: two bends onto the axis through (600,300,0) along +Y, then the last
// point slides along the axis. The bend points follow from the two 50 bends with 40 of
// straight between them (P2 = (600, 300 - L2, 0)).
TEST_F(Typed3D, ExtensionAlongAnAxis) {
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  Shown();
  EXPECT_EQ(dialog->ExtendAlongAxis(KyGeVector3d(0, 1, 0), KyGePoint3d(600, 300, 0)), 1);
  EXPECT_TRUE(Shown().empty());
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 50}, {600, 233.168556, 0, 50}, {600, 300, 0, 0}, {600, 300, 0, 0}}, 1e-6);
  EXPECT_EQ(dialog->m_extendLast, 1);
  EXPECT_EQ(dialog->m_inputMode, 1);
  for (int tool : {ID_P3C_EXTEND, ID_P3C_CONNECT, ID_P3C_DELETE_LAST})
    EXPECT_FALSE(ToolEnabled(tool)) << tool;
  ExpectAxis(dialog->m_xAxis, 0, 1, 0);

  // The next pick moves the last point along the axis; the count stays.
  ASSERT_TRUE(Pick(600, 450, 0));
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 50}, {600, 233.168556, 0, 50}, {600, 450, 0, 0}, {600, 450, 0, 0}}, 1e-6);
  EXPECT_EQ(dialog->m_extendLast, 0);
  Command(IDOK);
  EXPECT_EQ(tools->m_dialogResult, 1);
  MObjPtr<CManipulationTools> back = Ready(id);
  ASSERT_EQ(back->LoadPath(), S_OK);
  const RowOf stored[] = {{0, 0, 0, 0}, {300, 0, 0, 50}, {600, 233.168556, 0, 50}, {600, 450, 0, 0}};
  ASSERT_EQ(back->m_rows.GetSize(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(back->m_rows[i].x, stored[i].x, 1e-6) << i;
    EXPECT_NEAR(back->m_rows[i].y, stored[i].y, 1e-6) << i;
    EXPECT_NEAR(back->m_rows[i].radius, stored[i].r, 1e-9) << i;
  }
}

TEST_F(Typed3D, ExtensionFromTheStartAndRefusals) {
  Open();
  // From the start alone the first straight grows: three rows more.
  EXPECT_EQ(dialog->ExtendAlongAxis(KyGeVector3d(0, 1, 0), KyGePoint3d(600, 300, 0)), 1);
  ExpectRows({{0, 0, 0, 0}, {55.041146, 0, 0, 50}, {600, 224.088039, 0, 50}, {600, 300, 0, 0}, {600, 300, 0, 0}}, 1e-6);

  // An axis that continues the current line leaves no bends to lay: 1532, nothing changed.
  Close();
  id = kyrWorkID();
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  Shown();
  SetToolbarButtonChecked(dialog->BarOf(ID_P3C_EXTEND), ID_P3C_EXTEND, true);
  EXPECT_EQ(dialog->ExtendAlongAxis(KyGeVector3d(1, 0, 0), KyGePoint3d(600, 0, 0)), 0);
  const std::vector<std::string> shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "Automatic connection impossible.");
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 0}, {300, 0, 0, 0}});
  EXPECT_FALSE(ToolChecked(ID_P3C_EXTEND));
  EXPECT_EQ(dialog->m_extendLast, 0);
}

// While the end slides along the axis (after the extension above: the last point
// (600,300,0), the axis +Y), a typed point moves the last point along it instead of adding
// one, with no length or radius check: dX 150 puts it at (600,450,0), dX 10 at (600,310,0),
// though 10 is shorter than Lmin. Back along the axis is refused with 1540, a turn of half
// a degree with 1572 naming point 4; a refusal keeps the rows, the sliding and the edits.
// The slide turns the bend at point 3 (600,233.17), which must still fit on its straights,
// as the store takes no other path: an end 2000 away at 135 degrees to the axis folds that
// corner back to 5.8 degrees, its bend of 50 reaching 50 / tan(2.9 deg) = 992 back along a
// straight of 380 (17 of which the bend at point 2 takes); so does a pick of that point,
// (-814.21,-1114.21,0), with no axis button checked. Both are refused with 1572 naming
// point 3. Before, both were taken and OK ended the dialog with the store's refusal and
// nothing stored. The dialog keeps the angle edit and the axis buttons locked while the end
// slides, so only a caller that unlocks them (as the fuzz targets do) gets there; the rule
// holds in any state.
TEST_F(Typed3D, TypedPointWhileTheEndSlides) {
  const char kFoldAt3[] = "On 3 point of path the fillet angle is less than  limit.";
  const struct {
    const char* name;
    const char16_t *dx, *length, *angle;
    const char* message; // null: accepted
    double y;
    bool pick; // the folding point picked, with no axis button checked, in place of typing
  } cases[] = {
      {"on along the axis", u"150", u"0", u"0", nullptr, 450, false},
      {"shorter than Lmin", u"10", u"0", u"0", nullptr, 310, false},
      {"back along the axis", u"-100", u"0", u"0", "Anti-aligned segments.", 0, false},
      {"turn of half a degree", u"0", u"100", u"0.5", "On 4 point of path the fillet angle is less than  limit.", 0,
       false},
      {"a turn folding the bend at point 3 back past its straight", u"0", u"2000", u"135", kFoldAt3, 0, false},
      {"a pick folding the bend at point 3 back past its straight", u"0", u"0", u"0", kFoldAt3, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    id = kyrWorkID();
    Open();
    ASSERT_TRUE(Pick(300, 0, 0));
    ASSERT_EQ(dialog->ExtendAlongAxis(KyGeVector3d(0, 1, 0), KyGePoint3d(600, 300, 0)), 1);
    Shown();
    Type(c.dx, u"0", u"0", c.length, c.angle);
    Type(c.dx, u"0");
    KyGePoint3d moving(600, 300, 0);
    if (c.pick) {
      dialog->LockStartTools(false);
      Click(ID_P3C_AXIS_X);
      ASSERT_EQ(dialog->m_inputMode, 0);
      moving.set(-814.21, -1114.21, 0);
      EXPECT_FALSE(Pick(moving.x, moving.y, moving.z));
    } else {
      Enter();
    }
    const std::vector<std::string> shown = Shown();
    if (c.message) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], c.message);
      EXPECT_EQ(TextOf(IDC_P3C_LENGTH), c.length);
      EXPECT_EQ(TextOf(IDC_P3C_ANGLE), c.angle);
      // The moving row follows the cursor of a pick.
      ExpectRows({{0, 0, 0, 0},
                  {300, 0, 0, 50},
                  {600, 233.168556, 0, 50},
                  {600, 300, 0, 0},
                  {moving.x, moving.y, moving.z, 0}},
                 1e-6);
      EXPECT_EQ(dialog->m_extendLast, 1);
      EXPECT_FALSE(ToolEnabled(ID_P3C_DELETE_LAST));
      continue;
    }
    EXPECT_TRUE(shown.empty());
    ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 50}, {600, 233.168556, 0, 50}, {600, c.y, 0, 0}, {600, c.y, 0, 0}}, 1e-6);
    EXPECT_EQ(dialog->m_extendLast, 0);
    EXPECT_NEAR(dialog->m_curPoint.distanceTo(KyGePoint3d(600, c.y, 0)), 0.0, 1e-9);
    ExpectAxis(dialog->m_xAxis, 0, 1, 0);
    for (int tool : {ID_P3C_EXTEND, ID_P3C_CONNECT, ID_P3C_DELETE_LAST})
      EXPECT_TRUE(ToolEnabled(tool)) << tool;
  }
}

// The refusal 1548 (corners of the two new bends closer than Lmin) guards what the two-bend
// fit already excludes: it accepts only a straight of at least Lmin between the bends'
// tangent points, and the corners lie farther apart than those. Over a grid of axes after
// (300,0,0) every extension is either laid with its corners at least Lmin apart or refused
// with 1532, changing nothing; 1548 is never the answer.
TEST_F(Typed3D, ExtensionNeverLaysAShortMiddleStraight) {
  int taken = 0, refused = 0;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) {
      const KyGePoint3d axisPoint(100 + 100 * i, -350 + 100 * j, 0);
      SCOPED_TRACE(std::to_string(axisPoint.x) + "," + std::to_string(axisPoint.y));
      Close();
      id = kyrWorkID();
      Open();
      ASSERT_TRUE(Pick(300, 0, 0));
      Shown();
      const int result = dialog->ExtendAlongAxis(KyGeVector3d(0, (i + j) % 2 ? 1 : -1, 0), axisPoint);
      const std::vector<std::string> shown = Shown();
      if (result == 1) {
        ++taken;
        EXPECT_TRUE(shown.empty());
        EXPECT_GE(dialog->Point(1).distanceTo(dialog->Point(2)), 40.0);
      } else {
        ++refused;
        EXPECT_EQ(shown, std::vector<std::string>{"Automatic connection impossible."});
        ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 0}, {300, 0, 0, 0}});
      }
    }
  EXPECT_GT(taken, 0);
  EXPECT_GT(refused, 0);
}

} // namespace

namespace {

using namespace p3ctest;

// Points beyond the drawing's reach (1e11 from the origin on an axis) place no row: a pick at
// 1e30 answered with a pipe 1e30 long. The cursor is not followed there (the rows stay, and the
// command refuses the pick), a typed point there is refused as a text that is no number is (the
// edit that placed it takes the focus, no message), and an axis there is as unreachable as one
// no connection can reach (1532). The command's refusal of the pick is played in
// Pipe3DCreateSession.APickBeyondTheReachIsNotTaken.
class Reach3D : public Typed3D {};

TEST_F(Reach3D, PicksBeyondTheReachMoveNoRow) {
  const struct {
    const char* name;
    KyGePoint3d cursor;
    bool taken;
    double x; // of the moving row afterwards, along X from the start
  } cases[] = {
      {"at 1e30", {1e30, 0, 0}, false, 300},
      {"beside the line at 1e12", {500, 1e12, 0}, false, 300},
      {"projected behind the start from -1e30", {-1e30, 0, 0}, false, 300},
      {"at the reach", {1e11, 0, 0}, true, 1e11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    id = kyrWorkID();
    Open();
    Move(300, 0, 0);
    EXPECT_EQ(dialog->OnPickInput(c.cursor, KyGeVector3d(0, 0, -1)), c.taken);
    ExpectRows({{0, 0, 0, 0}, {c.x, 0, 0, 0}});
  }
}

TEST_F(Reach3D, TypedPointsBeyondTheReach) {
  const struct {
    const char* name;
    const char16_t *dx, *dy, *length;
    int edit; // the edit that takes the focus; 0 when the point is taken
  } cases[] = {
      {"dX", u"200000000000", u"0", u"0", IDC_P3C_DX},
      {"dY, the larger", u"100", u"-200000000000", u"0", IDC_P3C_DY},
      {"polar length", u"0", u"0", u"123456789012", IDC_P3C_LENGTH},
      {"dX at the reach", u"100000000000", u"0", u"0", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Close();
    id = kyrWorkID();
    Open();
    Type(c.dx, c.dy, u"0", c.length, u"0");
    Type(c.dx, c.dy); // the length edit resets the offsets
    ::SetFocus(dialog->GetSafeHwnd());
    Shown();
    Enter();
    // The box says why (before, the focus alone did).
    EXPECT_EQ(Shown(), c.edit ? std::vector<std::string>{"The point would lie more than 100000000000 from the origin "
                                                         "on an axis."}
                              : std::vector<std::string>{});
    if (c.edit) {
      EXPECT_EQ(dialog->m_rowCount, 2);
      EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog->GetSafeHwnd(), c.edit));
    } else {
      ExpectRows({{0, 0, 0, 0}, {1e11, 0, 0, 0}, {1e11, 0, 0, 0}});
    }
  }
}

TEST_F(Reach3D, AnAxisBeyondTheReachIsNotReached) {
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  Shown();
  EXPECT_EQ(dialog->ExtendAlongAxis(KyGeVector3d(0, 1, 0), KyGePoint3d(1e30, 300, 0)), 0);
  EXPECT_EQ(Shown(), std::vector<std::string>{"Automatic connection impossible."});
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 0}, {300, 0, 0, 0}});
  EXPECT_EQ(dialog->m_extendLast, 0);
}

} // namespace
