// The 3D pipe creation dialog on the pipe of the examples: the start (new and stored
// paths), cursor tracking and picks with their refusals, the input modes and the plane
// step, the compass snap, deleting the last segment, the point number, Escape, the UCS
// change, OK and Cancel, and the clean-up of the window.
#include "Pipe3DCreateTestUtil.h"

#include <cmath>
#include <cstring>

namespace {

using namespace p3ctest;

constexpr double kPi = 3.14159265358979323846;
const char kLength537_40[] = "The length of segment must be not less than 40.0000 .";
const char kLength537_90[] = "The length of segment must be not less than 90.1000 .";

class Create3D : public Create3DHost {};

// Numbers as the edits take them: the whole text, "." or ",", finite.
TEST(TypedNumber, WholeTextDecimalSeparatorsFinite) {
  const struct {
    const char16_t* text;
    bool ok;
    double value;
  } cases[] = {{u"40.000", true, 40.0}, {u"39,99995", true, 39.99995},
               {u" -2.5 ", true, -2.5}, {u"7", true, 7.0},
               {u"", true, 0},          {u" ", true, 0},
               {u"abc", false, 0},      {u"40x", false, 0},
               {u"1e400", false, 0},    {u"1.2.3", false, 0},
               {u"-", false, 0},        {u".", false, 0},
               {u"0x10", false, 0},     {u"inf", false, 0},
               {u"nan", false, 0},      {u"4 0", false, 0}};
  for (const auto& c : cases) {
    double v = -1;
    const std::u16string text(c.text);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    EXPECT_EQ(ReadTypedNumber(text, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value);
    }
  }
}

TEST_F(Create3D, StartOfANewPipe) {
  Open();
  ASSERT_EQ(tools->m_version, 4);
  ExpectRows({{0, 0, 0, 0}, {0, 0, 0, 0}});
  ExpectVector(dialog->m_xAxis, 1, 0, 0);
  ExpectVector(dialog->m_yAxis, 0, 1, 0);
  ExpectVector(dialog->m_zAxis, 0, 0, 1);
  EXPECT_EQ(dialog->m_basePlane, 1);
  EXPECT_EQ(dialog->m_inputMode, 1);
  EXPECT_TRUE(ToolChecked(ID_P3C_PLANE_XY));
  EXPECT_TRUE(ToolChecked(ID_P3C_AXIS_X));
  for (int locked : {ID_P3C_AXIS_X, ID_P3C_AXIS_Y, ID_P3C_PLANE_XY, ID_P3C_PLANE_YZ, ID_P3C_CHANGE_UCS, ID_P3C_SHOW_UCS,
                     ID_P3C_SET_UCS, ID_P3C_PREVIOUS, ID_P3C_NEXT, ID_P3C_DELETE_LAST})
    EXPECT_FALSE(ToolEnabled(locked)) << locked;
  for (int locked : {IDC_P3C_DY, IDC_P3C_DZ, IDC_P3C_ANGLE, IDC_P3C_RADIUS, IDC_P3C_POINT_NUMBER})
    EXPECT_FALSE(Enabled(locked)) << locked;
  EXPECT_TRUE(Enabled(IDC_P3C_DX));
  EXPECT_EQ(Narrow(IDC_P3C_RADIUS), "0.000");
  EXPECT_EQ(Narrow(IDC_P3C_POINT_NUMBER), "1");
  EXPECT_EQ(Narrow(IDC_P3C_FULL_LENGTH), " Full Length : 0.000 ");
  std::u16string caption(128, u'\0');
  caption.resize(static_cast<size_t>(::GetWindowTextW(dialog->GetSafeHwnd(), caption.data(), 128)));
  EXPECT_EQ(caption, u"Create Pipe");
  ASSERT_EQ(dialog->m_ucsHistory.GetSize(), 1);
}

TEST_F(Create3D, StartLinkedToAnObjectTakesItsDirectionAsY) {
  NewPipe();
  const kyrWorkID fitting = AddPart({Text(u"strTheName", u"2ExtCone")});
  Place(fitting, {}, {0, 0, 1}, {1, 0, 0});
  Links(id, {fitting});
  Open();
  ExpectVector(dialog->m_yAxis, 0, 0, 1);
  ExpectVector(dialog->m_zAxis, 0, -1, 0);
}

TEST_F(Create3D, StoredPathWithAFreeEndContinues) {
  NewPipe();
  PathInput in;
  in.diameter = 20, in.wall = 2;
  in.vertices = {V(0, 0, 0), V(300, 0, 0, 50), V(300, 200, 0)};
  SetBytes(id, Block(4, in));
  Open();
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 50}, {300, 200, 0, 0}, {0, 0, 0, 0}});
  ExpectPoint(dialog->m_curPoint, 300, 200, 0);
  ExpectVector(dialog->m_curDir, 0, 1, 0);
  // Each point's record holds the axes along the segment that ends there (the first segment at
  // the start), as a point added in the dialog stores them: "Delete last segment" puts them back
  // on the last segment left. Along the segment leaving the point, they stayed on the deleted one.
  ASSERT_EQ(dialog->m_ucsHistory.GetSize(), 3);
  ExpectVector(dialog->m_ucsHistory[1].xAxis, 1, 0, 0);
  ExpectPoint(dialog->m_ucsHistory[1].origin, 0, 0, 0);
  ExpectVector(dialog->m_ucsHistory[2].xAxis, 1, 0, 0);
  ExpectVector(dialog->m_ucsHistory[2].yAxis, 0, 1, 0);
  ExpectPoint(dialog->m_ucsHistory[2].origin, 300, 0, 0);
  EXPECT_EQ(Narrow(IDC_P3C_RADIUS), "40.000");
}

TEST_F(Create3D, TrackingAndPicksFromTheStart) {
  Open();
  // Along X: the foot of the cursor; backwards along the axis nothing moves.
  Move(300, 40, 0);
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 0}});
  EXPECT_EQ(Narrow(IDC_P3C_DX), "300.000");
  EXPECT_EQ(Narrow(IDC_P3C_DY), "0.000");
  EXPECT_EQ(Narrow(IDC_P3C_DZ), "0.000");
  Move(-50, 10, 0);
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 0}});
  // A first segment shorter than Lmin.
  EXPECT_FALSE(Pick(30, 5, 0));
  EXPECT_EQ(Shown(), std::vector<std::string>{kLength537_40});
  ExpectRows({{0, 0, 0, 0}, {30, 0, 0, 0}});

  // The first point, then Y alone (X off gives mode 0, Y on mode 2) and the cursor.
  ASSERT_TRUE(Pick(300, 40, 0));
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 0}, {300, 0, 0, 0}});
  EXPECT_TRUE(ToolEnabled(ID_P3C_DELETE_LAST));
  EXPECT_EQ(Narrow(IDC_P3C_RADIUS), "40.000");
  Click(ID_P3C_AXIS_X);
  EXPECT_EQ(dialog->m_inputMode, 0);
  Click(ID_P3C_AXIS_Y);
  EXPECT_EQ(dialog->m_inputMode, 2);
  Move(310, 200, 0);
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 0}, {300, 200, 0, 0}});
  EXPECT_EQ(Narrow(IDC_P3C_FULL_LENGTH), " Full Length : 500.000 ");

  // The second point bends the first by 40 + D/2: 300 + 200 - 2 x 50 + 50 pi / 2.
  ASSERT_TRUE(Pick(310, 200, 0));
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 50}, {300, 200, 0, 0}, {300, 200, 0, 0}});
  ExpectVector(dialog->m_xAxis, 0, 1, 0);
  ExpectVector(dialog->m_yAxis, -1, 0, 0);
  ExpectVector(dialog->m_zAxis, 0, 0, 1);
  EXPECT_NEAR(tools->m_axisLength, 400 + 25 * kPi, 1e-9);
  EXPECT_EQ(Narrow(IDC_P3C_FULL_LENGTH), " Full Length : 478.540 ");
  EXPECT_TRUE(Shown().empty());
}

// The rules for the point after (300,0,0): the moving row is set as the cursor would put it.
TEST_F(Create3D, PointRulesAfterTheFirstSegment) {
  const struct {
    const char16_t* radius;
    KyGePoint3d point;
    const char* refusal; // null: accepted
    double bend;
  } cases[] = {
      {u"39.99995", {300, 200, 0}, nullptr, 49.99995},
      {u"39,9", {300, 200, 0}, "Bend radius must be not less than 40.0000 .", 0},
      {u"40.000", {500, 0, 0}, "There is no fillet angle between segments.", 0},
      {u"40.000", {100, 0, 0}, "There is no fillet angle between segments.", 0},
      {u"40.000", {600, 5, 0}, "On 2 point of path the fillet angle is less than  limit.", 0},
      {u"40.000", {0, 4, 0}, "On 2 point of path the fillet angle is less than  limit.", 0},
      {u"40.000", {300, 60, 0}, kLength537_90, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
    Close();
    Open();
    ASSERT_TRUE(Pick(300, 0, 0));
    SetText(IDC_P3C_RADIUS, c.radius);
    tools->m_rows[2].x = c.point.x, tools->m_rows[2].y = c.point.y, tools->m_rows[2].z = c.point.z;
    kytyp::ClearHostCalls();
    const bool added = dialog->AddPoint();
    EXPECT_EQ(added, c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_EQ(Shown(), std::vector<std::string>{c.refusal});
      EXPECT_EQ(dialog->m_rowCount, 3);
      EXPECT_EQ(tools->m_rows[1].radius, 0.0);
      ExpectPoint(dialog->m_curPoint, 300, 0, 0);
    } else {
      EXPECT_NEAR(tools->m_rows[1].radius, c.bend, 1e-9);
      EXPECT_EQ(dialog->m_rowCount, 4);
    }
  }
}

// A radius edit that holds no number adds no point, and the box says why, quoting the text (the
// host writes its quotes escaped): the pick used to do nothing without a word (1e30 is no number
// here: the edits take no exponent).
TEST_F(Create3D, TypedRadiusThatIsNoNumberAddsNoPoint) {
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  Shown();
  for (const char* text : {"forty", "40..0", "1e999", "1e30"}) {
    SCOPED_TRACE(text);
    SetText(IDC_P3C_RADIUS, std::u16string(text, text + std::strlen(text)).c_str());
    tools->m_rows[2].y = 200;
    EXPECT_FALSE(dialog->AddPoint());
    EXPECT_EQ(dialog->m_rowCount, 3);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog->GetSafeHwnd(), IDC_P3C_RADIUS));
    EXPECT_EQ(Shown(), std::vector<std::string>{"\\\"" + std::string(text) +
                                                "\\\" is not a number: type digits with one decimal point or "
                                                "comma, without an exponent."});
  }
}

TEST_F(Create3D, PlaneModeStepFixesCornerAndPoint) {
  Open();
  // Mode 4 at the start: X and Y (the start tools are unlocked for the test).
  dialog->LockStartTools(false);
  Click(ID_P3C_AXIS_Y);
  ASSERT_EQ(dialog->m_inputMode, 4);
  ExpectRows({{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  Move(300, 200, 0);
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 0}, {300, 200, 0, 0}});
  ASSERT_TRUE(Pick(300, 200, 0));
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 50}, {300, 200, 0, 0}, {300, 200, 0, 0}, {300, 200, 0, 0}});
  EXPECT_TRUE(Shown().empty());

  // Steeper than 45 degrees the Y leg comes first: the corner (0,200,0) is fixed, the
  // 20-long second leg is refused and the corner stays.
  Close();
  Open();
  dialog->LockStartTools(false);
  Click(ID_P3C_AXIS_Y);
  Move(20, 200, 0);
  ExpectRows({{0, 0, 0, 0}, {0, 200, 0, 0}, {20, 200, 0, 0}});
  EXPECT_FALSE(Pick(20, 200, 0));
  EXPECT_EQ(Shown(), std::vector<std::string>{kLength537_90});
  // The refused point went back as the corner and the moving row.
  ExpectRows({{0, 0, 0, 0}, {0, 200, 0, 0}, {20, 200, 0, 0}, {20, 200, 0, 0}});
}

TEST_F(Create3D, ModeSwitchesAddAndRemoveTheCornerRow) {
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  const struct {
    int click;
    int mode;
    int rows;
  } steps[] = {{ID_P3C_AXIS_Y, 4, 4}, {ID_P3C_PLANE_XZ, 1, 3}, {ID_P3C_AXIS_Z, 5, 4}, {ID_P3C_PLANE_YZ, 2, 3},
               {ID_P3C_AXIS_Z, 6, 4}, {ID_P3C_AXIS_Y, 3, 3},   {ID_P3C_AXIS_Z, 0, 3}, {ID_P3C_PLANE_XY, 1, 3}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.click);
    Click(s.click);
    EXPECT_EQ(dialog->m_inputMode, s.mode);
    EXPECT_EQ(dialog->m_rowCount, s.rows);
    // The compass is checked and shown only in mode 0.
    EXPECT_EQ(ToolChecked(ID_P3C_COMPASS), s.mode == 0);
    EXPECT_EQ(ToolEnabled(ID_P3C_COMPASS), s.mode == 0);
    EXPECT_EQ(gPipe3DCommand.compass.visible != 0, s.mode == 0);
  }
}

// Mode 0 with the compass every 15 degrees: the snapped point keeps the cursor's distance.
TEST_F(Create3D, CompassSnapOnTheCircle) {
  const struct {
    double degrees;
    KyGePoint3d want;
  } cases[] = {
      {7, {200, 0, 0}}, {8, {193.185165, 51.763809, 0}}, {358, {200, 0, 0}}, {352, {193.185165, -51.763809, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    Close();
    Open();
    dialog->LockStartTools(false);
    Click(ID_P3C_AXIS_X);
    ASSERT_EQ(dialog->m_inputMode, 0);
    ASSERT_TRUE(gPipe3DCommand.compass.visible);
    ASSERT_TRUE(gPipe3DCommand.compass.switchOn);
    const double a = c.degrees * kPi / 180;
    Move(200 * std::cos(a), 200 * std::sin(a), 0);
    ExpectPoint(dialog->Point(1), c.want.x, c.want.y, c.want.z, 1e-6);
  }
}

TEST_F(Create3D, DeleteLastSegment) {
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  Click(ID_P3C_AXIS_X);
  Click(ID_P3C_AXIS_Y);
  ASSERT_TRUE(Pick(300, 200, 0));
  // No: the button unchecks, nothing changes.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  Click(ID_P3C_DELETE_LAST);
  EXPECT_FALSE(ToolChecked(ID_P3C_DELETE_LAST));
  EXPECT_EQ(dialog->m_rowCount, 4);
  // Yes: back to the first segment, with the UCS of point 2.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  Click(ID_P3C_DELETE_LAST);
  ExpectRows({{0, 0, 0, 0}, {300, 0, 0, 0}, {300, 0, 0, 0}});
  ExpectPoint(dialog->m_curPoint, 300, 0, 0);
  ExpectVector(dialog->m_xAxis, 1, 0, 0);
  ExpectVector(dialog->m_yAxis, 0, 1, 0);
  EXPECT_EQ(dialog->m_inputMode, 1);
  EXPECT_TRUE(ToolEnabled(ID_P3C_DELETE_LAST));
  EXPECT_FALSE(ToolChecked(ID_P3C_DELETE_LAST));
  // Again: the start with its UCS, Delete off, the start tools locked.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  Click(ID_P3C_DELETE_LAST);
  ExpectRows({{0, 0, 0, 0}, {0, 0, 0, 0}});
  ExpectVector(dialog->m_xAxis, 1, 0, 0);
  ExpectVector(dialog->m_yAxis, 0, 1, 0);
  EXPECT_EQ(dialog->m_ucsHistory.GetSize(), 1);
  EXPECT_FALSE(ToolEnabled(ID_P3C_DELETE_LAST));
  EXPECT_FALSE(ToolEnabled(ID_P3C_AXIS_Y));
  EXPECT_EQ(Narrow(IDC_P3C_RADIUS), "0.000");
}

TEST_F(Create3D, PointNumberSetUcsEscapeAndTypedPolarValues) {
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  Click(ID_P3C_AXIS_X);
  Click(ID_P3C_AXIS_Y);
  ASSERT_TRUE(Pick(300, 200, 0)); // four rows: numbers wrap within 1 and 2
  const struct {
    const char16_t* typed;
    int index;
    const char* shown;
  } cases[] = {{u"0", 2, "2"}, {u"3", 1, "1"}, {u"2", 2, "2"}, {u"1", 1, "1"}};
  for (const auto& c : cases) {
    SetText(IDC_P3C_POINT_NUMBER, c.typed);
    Command(IDC_P3C_POINT_NUMBER, EN_CHANGE);
    EXPECT_EQ(dialog->m_ucsIndex, c.index);
    EXPECT_EQ(Narrow(IDC_P3C_POINT_NUMBER), c.shown);
  }
  // "Set UCS" takes record 1 (the start's UCS); outside the history nothing happens.
  Command(ID_P3C_SET_UCS);
  ExpectVector(dialog->m_xAxis, 1, 0, 0);
  ExpectVector(dialog->m_curDir, 1, 0, 0);
  ExpectPoint(dialog->m_curPoint, 300, 200, 0);
  dialog->m_ucsIndex = 7;
  dialog->m_xAxis = KyGeVector3d(0, 0, 1);
  Command(ID_P3C_SET_UCS);
  ExpectVector(dialog->m_xAxis, 0, 0, 1);

  // Escape unchecks the three pick tools and leaves the command's pick mode.
  for (int tool : {ID_P3C_EXTEND, ID_P3C_CHANGE_UCS, ID_P3C_DISTANCE})
    SetToolbarButtonChecked(dialog->BarOf(tool), tool, true);
  gPipe3DCommand.pickMode = 5;
  MSG escape{};
  escape.hwnd = dialog->GetSafeHwnd();
  escape.message = WM_KEYDOWN;
  escape.wParam = VK_ESCAPE;
  EXPECT_TRUE(dialog->PreTranslateMessage(&escape));
  for (int tool : {ID_P3C_EXTEND, ID_P3C_CHANGE_UCS, ID_P3C_DISTANCE})
    EXPECT_FALSE(ToolChecked(tool));
  EXPECT_EQ(gPipe3DCommand.pickMode, 5);
  EXPECT_TRUE(dialog->GetSafeHwnd());

  // Typing a length or an angle switches to the polar form.
  SetText(IDC_P3C_DX, u"5");
  Command(IDC_P3C_ANGLE, EN_CHANGE);
  for (int edit : {IDC_P3C_DX, IDC_P3C_DY, IDC_P3C_DZ})
    EXPECT_EQ(Narrow(edit), "0.0000");
}

TEST_F(Create3D, PickToolsSteerTheCommand) {
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  Click(ID_P3C_CHANGE_UCS);
  EXPECT_EQ(gPipe3DCommand.pickMode, 2);
  EXPECT_EQ(gPipe3DCommand.restart, 1);
  Click(ID_P3C_DISTANCE);
  EXPECT_EQ(gPipe3DCommand.pickMode, 5);
  EXPECT_FALSE(ToolChecked(ID_P3C_CHANGE_UCS));
  Click(ID_P3C_DISTANCE);
  EXPECT_EQ(gPipe3DCommand.pickMode, 1);
}

TEST_F(Create3D, SetUcsAxes) {
  Open();
  EXPECT_EQ(dialog->SetUcsAxes(KyGeVector3d(1, 0, 0), KyGeVector3d(0, 0, 1)), 0);
  ExpectVector(dialog->m_yAxis, 0, 1, 0);
  ExpectVector(dialog->m_curDir, 1, 0, 0);
  EXPECT_TRUE(Shown().empty());
  const double a = 89.99 * kPi / 180;
  EXPECT_EQ(dialog->SetUcsAxes(KyGeVector3d(std::sin(a), 0, std::cos(a)), KyGeVector3d(0, 0, 1)), -1);
  EXPECT_EQ(Shown(), std::vector<std::string>{"The selected line is out of the selected plane."});
  ExpectVector(dialog->m_yAxis, 0, 1, 0);
}

TEST_F(Create3D, LimitOfVersionTwoPaths) {
  kytyp::SetNativeVersion(0x0A000000);
  Open();
  ASSERT_EQ(tools->m_version, 2);
  dialog->m_rowCount = 21;
  dialog->UpdateLimitTools();
  EXPECT_FALSE(ToolEnabled(ID_P3C_EXTEND));
  EXPECT_FALSE(ToolEnabled(ID_P3C_CONNECT));
  dialog->m_rowCount = 19;
  dialog->UpdateLimitTools();
  EXPECT_TRUE(ToolEnabled(ID_P3C_EXTEND));
  EXPECT_TRUE(ToolEnabled(ID_P3C_CONNECT));
  dialog->m_rowCount = 2;
}

TEST_F(Create3D, OkStoresTheVersionFourPath) {
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  Click(ID_P3C_AXIS_X);
  Click(ID_P3C_AXIS_Y);
  ASSERT_TRUE(Pick(300, 200, 0));
  Command(IDOK);
  EXPECT_EQ(tools->m_dialogResult, 1);
  EXPECT_EQ(gPipe3DCommand.finish, 1);
  ExpectVector(tools->m_endDir, 0, -1, 0);
  ExpectPoint(tools->m_endPoint, 300, 200, 0);
  // Read back by a new engine from the stored block.
  MObjPtr<CManipulationTools> back = Ready(id);
  ASSERT_EQ(back->m_version, 4);
  ASSERT_EQ(back->LoadPath(), S_OK);
  ASSERT_EQ(back->m_rows.GetSize(), 3);
  const struct {
    double x, y, r;
    int link;
  } want[] = {{0, 0, 0, 0}, {300, 0, 50, 1}, {300, 200, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(back->m_rows[i].x, want[i].x, 1e-9);
    EXPECT_NEAR(back->m_rows[i].y, want[i].y, 1e-9);
    EXPECT_NEAR(back->m_rows[i].radius, want[i].r, 1e-9);
    EXPECT_EQ(back->m_rows[i].ucsLink, want[i].link);
  }
}

TEST_F(Create3D, OkWithOnlyTheStartAndCancelStoreNothing) {
  Open();
  Command(IDOK);
  EXPECT_EQ(tools->m_dialogResult, 2);
  EXPECT_TRUE(Bytes(id).empty());
  Close();
  Open();
  ASSERT_TRUE(Pick(300, 0, 0));
  Command(IDCANCEL);
  EXPECT_EQ(tools->m_dialogResult, 2);
  EXPECT_EQ(gPipe3DCommand.finish, 1);
  EXPECT_TRUE(Bytes(id).empty());
}

TEST_F(Create3D, CleanUpLeavesNoWindowImageListOrIcon) {
  const kywin::LiveCounts before = kywin::Live();
  Open();
  const kywin::LiveCounts open = kywin::Live();
  EXPECT_GT(open.imageLists, before.imageLists);
  Close();
  const kywin::LiveCounts after = kywin::Live();
  EXPECT_EQ(after.windows, before.windows);
  EXPECT_EQ(after.imageLists, before.imageLists);
  EXPECT_EQ(after.gdiObjects, before.gdiObjects);
}

} // namespace

namespace {

using namespace p3ctest;

class Create3DServices : public Create3DHost {};

// Help, the compass settings page and the tooltips reach the host with their names.
TEST_F(Create3DServices, HelpCompassPageAndTooltips) {
  Open();
  Command(ID_P3C_HELP);
  Command(ID_P3C_COMPASS_SETTINGS);
  bool help = false, page = false;
  for (const kytyp::HostCall& call : kytyp::HostCalls()) {
    help = help || (call.call == "IKyContext::showHelp" && call.args.at(0) == u"\"KYR_HELP_PIPE3D_CREATE_DLG\"");
    page = page || (call.call.find("editParamPage") != std::string::npos && call.args.size() > 1 &&
                    call.args.at(1) == u"\"15002\"");
  }
  EXPECT_TRUE(help);
  EXPECT_TRUE(page);
  for (const auto& [command, text] : {std::pair<int, std::u16string>{ID_P3C_COMPASS, u"Compass"},
                                      {ID_P3C_EXTEND, u"Extend pipe along cylindrical axis"},
                                      {ID_P3C_HELP, u"Help"},
                                      {ID_P3C_BASE, u"Base parameters change"}}) {
    NMTTDISPINFOW request{};
    request.hdr.code = TTN_GETDISPINFOW;
    request.hdr.idFrom = static_cast<UINT_PTR>(command);
    EXPECT_EQ(LoadToolTipText(&request), 1);
    ASSERT_NE(request.lpszText, nullptr);
    EXPECT_EQ(std::u16string(request.lpszText), text);
  }
}

} // namespace
