// The routing command's preview: its 27 items, a second initialisation, a refused rebind,
// the bridge byte around the erasure, the compass, the UCS glyph, the plane grid and mode 8's
// axes, the colours and the fitting picture.

#include "RouteCommandsTestUtil.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KYR4I.h>
#include <KyTypHost.h>

#include <cmath>

namespace routecmdgraphics {

using namespace routecmdtest;

// Fixture for tests that build their own kyrCmdPiping. The wizard recorder goes in before a test
// body constructs its command and comes out after that command is destroyed, so a test can set the
// wizard's button states directly, without a real dialog.
class RouteCmdGraphicsTest : public CommandsHost {
protected:
  void SetUp() override {
    CommandsHost::SetUp();
    RouteWizardRecording().Reset();
    InstallRouteWizardRecorder(true);
    // Drains the erase bytes left by earlier tests. The clearing test expects exactly 27 of them,
    // so leftovers would spoil its count.
    kytyp::TakePreviewEraseBytes();
  }
  void TearDown() override {
    // The recorder is removed before the base fixture shuts down, the reverse of the order in
    // SetUp.
    InstallRouteWizardRecorder(false);
    CommandsHost::TearDown();
  }
  // Counts the entities created since the host call log was last cleared, so a caller must clear
  // the log just before the step it measures.
  static size_t CreatedEntities() { return CallsNamed(kytyp::HostCalls(), "IKyPreview::createEntity").size(); }
  // Reduces a triangle list to its distinct corners in first-seen order: two triangles sharing an
  // edge give four points, not six. Points within 1e-6 count as the same. Some tests compare the
  // result by index, so a change in the order of triangles or of their corners shows up as a
  // failure there.
  static std::vector<KyGePoint3d> Corners(const kyrGeomEntArray& triangles) {
    std::vector<KyGePoint3d> out;
    for (int i = 0; i < triangles.GetSize(); ++i) {
      KyGePoint3d a, b, c;
      EXPECT_TRUE(triangles[i].getTriangle(a, b, c));
      for (const KyGePoint3d& p : {a, b, c})
        if (std::none_of(out.begin(), out.end(), [&](const KyGePoint3d& q) { return Near(p, q, 1e-6); }))
          out.push_back(p);
    }
    return out;
  }
};

// ---- Creation, binding and removal ----

TEST_F(RouteCmdGraphicsTest, ItemsAreMadeOnceBoundAgainAndRebuiltWhenTheHostRefuses) {
  kyrCmdPiping command;
  kytyp::ClearHostCalls();
  ASSERT_EQ(command.InitGraphics(), S_OK);
  EXPECT_EQ(CreatedEntities(), 27u);
  for (int item = 0; item < RPI_COUNT; ++item)
    EXPECT_TRUE(TestFields(command).m_previewItems[item]) << item;
  // Without this the 27 creations of the first call would still be in the log, and the check for
  // zero would fail.
  kytyp::ClearHostCalls();
  ASSERT_EQ(command.InitGraphics(), S_OK);
  EXPECT_EQ(CreatedEntities(), 0u) << "the same space binds the items again";
  kytyp::SetPreviewRebindRefused(true);
  kytyp::ClearHostCalls();
  ASSERT_EQ(command.InitGraphics(), S_OK);
  EXPECT_EQ(CreatedEntities(), 27u) << "a refused rebind builds anew";
  // The refusal is a setting of the test host, not of the command, so it must be switched off
  // again or later tests would rebuild where they expect a rebind.
  kytyp::SetPreviewRebindRefused(false);
}

TEST_F(RouteCmdGraphicsTest, ClearingRaisesTheBridgeByteAtEveryErasureOnly) {
  {
    // The inner scope destroys the idle command before the second one starts, so the two cannot
    // mix their erasures.
    kyrCmdPiping idle;
    EXPECT_EQ(idle.ClearGraphics(), S_OK) << "nothing to clear";
    EXPECT_TRUE(kytyp::TakePreviewEraseBytes().empty());
    EXPECT_EQ(g_fInTransactionReactor, 0);
  }
  kyrCmdPiping command;
  ASSERT_EQ(command.InitGraphics(), S_OK);
  EXPECT_EQ(command.ClearGraphics(), S_OK);
  // One value is recorded per erased entity. All must be 1 while the global reads 0 once
  // ClearGraphics has returned, which shows that the byte is raised for the erasure and lowered
  // again afterwards.
  const std::vector<int> bytes = kytyp::TakePreviewEraseBytes();
  EXPECT_EQ(bytes.size(), 27u);
  EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](int b) { return b == 1; }));
  EXPECT_EQ(g_fInTransactionReactor, 0);
  // Clearing also drops the preview container. A later drawing call must then report E_POINTER
  // instead of drawing into nothing, until InitGraphics has run again.
  EXPECT_FALSE(TestFields(command).m_pPreview);
  EXPECT_EQ(command.ShowCurrentSegment(true, true), static_cast<HRESULT>(E_POINTER)) << "no container";
}

// ---- Compass ----

TEST_F(RouteCmdGraphicsTest, TheCompassPutsTicksAndLabelsRoundItsCentre) {
  kyrCmdPiping command;
  ASSERT_EQ(command.InitGraphics(), S_OK);
  CompassPreview& compass = TestFields(command).m_state.m_compass;
  compass.m_origin = P(1000, 0, 0);
  compass.m_normal = KyGeVector3d(0, 0, 1);
  compass.m_xAxis = KyGeVector3d(1, 0, 0);
  compass.m_dDiameter = 150.0;
  compass.m_dTickAngle = 15.0;
  compass.m_bEnabled = true;
  compass.m_bShowText = true;
  ASSERT_EQ(command.RebuildCompass(false), S_OK);
  const kyrGeomEntArray& ticks = *command.PreviewArray(RPI_COMPASS_TICKS, false);
  const kyrGeomEntArray& labels = *command.PreviewArray(RPI_COMPASS_LABELS, false);
  // A full turn at 15 degrees a step gives 360 / 15 = 24 ticks, tick i standing at i * 15 degrees
  // from the compass X axis.
  ASSERT_EQ(ticks.GetSize(), 24);
  KyGePoint3d base, at;
  KyGeVector3d axis;
  double radius = 0, height = 0;
  KyrStringW text;
  ASSERT_TRUE(ticks[0].getCylinder(base, axis, radius));
  // The circle's radius is half the diameter, 75, so the tick at 0 degrees starts at 1000 + 75 =
  // 1075. It points outwards and is 6 long, and its label sits 8 outside the circle, at 1083.
  EXPECT_TRUE(Near(base, P(1075, 0, 0)));
  EXPECT_TRUE(Near(base + axis, P(1081, 0, 0)));
  EXPECT_EQ(radius, 1.0);
  ASSERT_TRUE(labels[0].getText(at, text, height));
  EXPECT_TRUE(Near(at, P(1083, 0, 0)));
  EXPECT_EQ(text, KyrStringW(u"0"));
  // 195 degrees: 75 (cos 195, sin 195) from the centre, the label 83 out.
  ASSERT_TRUE(ticks[13].getCylinder(base, axis, radius));
  EXPECT_TRUE(Near(base, P(927.556, -19.411, 0), 1e-3));
  ASSERT_TRUE(labels[13].getText(at, text, height));
  EXPECT_TRUE(Near(at, P(919.828, -21.482, 0), 1e-3));
  // Angles past a half turn are labelled as negative ones: 195 - 360 = -165.
  EXPECT_EQ(text, KyrStringW(u"-165"));

  // Steps that do not fit. 0.5 acts as 1 degree: 360 ticks, the last at 359, read as -1. 200 acts
  // as 180: ticks at 0 and 180, and 180 keeps its positive sign. 7 does not divide 360, so the
  // count is rounded down to 51 and the last tick is at 50 * 7 = 350, read as -10, which leaves a
  // wider gap before 0.
  const struct {
    double angle;
    int ticks;
    const char16_t* last;
  } cases[] = {{0.5, 360, u"-1"}, {200, 2, u"180"}, {7, 51, u"-10"}, {10, 36, u"-10"}};
  for (const auto& c : cases) {
    compass.m_dTickAngle = c.angle;
    ASSERT_EQ(command.RebuildCompass(false), S_OK);
    const kyrGeomEntArray& t = *command.PreviewArray(RPI_COMPASS_TICKS, false);
    const kyrGeomEntArray& l = *command.PreviewArray(RPI_COMPASS_LABELS, false);
    EXPECT_EQ(t.GetSize(), c.ticks) << c.angle;
    ASSERT_TRUE(l[l.GetSize() - 1].getText(at, text, height));
    EXPECT_EQ(text, KyrStringW(c.last)) << c.angle;
  }
  // At 10 degrees, 190 reads -170.
  ASSERT_TRUE(command.PreviewArray(RPI_COMPASS_LABELS, false)->GetAt(19).getText(at, text, height));
  EXPECT_EQ(text, KyrStringW(u"-170"));

  // A bad diameter must be refused before the arrays are touched. The 36 ticks are those of the 10
  // degree case above; a rebuild at the 15 degrees set here would have left 24.
  for (double bad : {0.0, -150.0, static_cast<double>(NAN), static_cast<double>(INFINITY)}) {
    compass.m_dDiameter = bad;
    compass.m_dTickAngle = 15.0;
    EXPECT_EQ(command.RebuildCompass(false), static_cast<HRESULT>(E_INVALIDARG)) << bad;
    EXPECT_EQ(command.PreviewArray(RPI_COMPASS_TICKS, false)->GetSize(), 36) << "the last compass stays";
  }
}

// ---- UCS glyph, plane grid, mode 8's axes ----

TEST_F(RouteCmdGraphicsTest, TheUcsGlyphFollowsTheRoutingPagesButtons) {
  kyrCmdPiping command;
  ASSERT_EQ(command.InitGraphics(), S_OK);
  TestFields(command).m_state.m_ucsOrigin = P(100, 200, 300);
  TestFields(command).m_state.m_ucsX = KyGeVector3d(1, 0, 0);
  TestFields(command).m_state.m_ucsY = KyGeVector3d(0, 1, 0);
  TestFields(command).m_state.m_ucsZ = KyGeVector3d(0, 0, 1);
  TestFields(command).m_state.m_nMode = 6; // the pick preview shows the arrows
  // Only the pressed buttons are listed. The XZ square, the YZ square and the Y arrow are missing,
  // so they must come out hidden.
  RouteWizardRecording().buttons = {{RWC_SQUARE_XY, true}, {RWC_ARROW_X, true}, {RWC_ARROW_Z, true}};
  ASSERT_EQ(command.DrawUcsGlyph(true), S_OK);
  KyGePoint3d start;
  KyGeVector3d direction;
  double size = 0, head = 0;
  // The Y arrow's button is not pressed, yet its geometry is there to read: the buttons decide
  // visibility, not whether an item is built.
  ASSERT_TRUE(command.PreviewArray(RPI_UCS_ARROW_Y, false)->GetAt(0).getArrow(start, direction, size, head));
  EXPECT_TRUE(Near(start, P(100, 200, 300)));
  EXPECT_EQ(size, 1000.0);
  EXPECT_EQ(head, 50.0);
  const std::vector<KyGePoint3d> xy = Corners(*command.PreviewArray(RPI_UCS_SQUARE_XY, false));
  // The square starts at the UCS origin and runs 40 along X and 40 along Y, in the plane z = 300.
  // The corners are searched for, not compared by index, so their order is free here.
  const std::vector<KyGePoint3d> expected = {P(100, 200, 300), P(140, 200, 300), P(140, 240, 300), P(100, 240, 300)};
  EXPECT_EQ(xy.size(), 4u);
  for (const KyGePoint3d& p : expected)
    EXPECT_TRUE(std::any_of(xy.begin(), xy.end(), [&](const KyGePoint3d& q) { return Near(p, q); }));
  const struct {
    int item;
    bool visible;
  } shown[] = {{RPI_UCS_SQUARE_XY, true}, {RPI_UCS_SQUARE_XZ, false}, {RPI_UCS_SQUARE_YZ, false},
               {RPI_UCS_ARROW_X, true},   {RPI_UCS_ARROW_Y, false},   {RPI_UCS_ARROW_Z, true}};
  for (const auto& s : shown)
    EXPECT_EQ(command.PreviewArray(s.item, false)->GetAt(0).isVisible(), s.visible) << s.item;
}

// The block's diagonal, laid into the plane, is one diagonal of the square. Here it runs from
// (0,0) to (100,200), with its middle at (50,100) and half of it (50,100). That half turned by 90
// degrees is (100,-50), which puts the other two corners at (150,50) and (-50,150). The block's
// height of 10 plays no part.
TEST_F(RouteCmdGraphicsTest, ThePlaneGridIsTheSquareOverThePickedBlocksDiagonal) {
  kyrCmdPiping command;
  ASSERT_EQ(command.InitGraphics(), S_OK);
  TestFields(command).m_planeOrigin = P(0, 0, 0);
  TestFields(command).m_planeNormal = KyGeVector3d(0, 0, 1);
  TestFields(command).m_pickedBlock.set(P(0, 0, 0), P(100, 200, 10));
  ASSERT_EQ(command.DrawPlaneGrid(50.0, false), S_OK);
  // The offset of 50 along the normal is written back into the plane's origin, so the call changes
  // the command's state as well as the picture.
  EXPECT_TRUE(Near(TestFields(command).m_planeOrigin, P(0, 0, 50)));
  const std::vector<KyGePoint3d> corners = Corners(*command.PreviewArray(RPI_TARGET_PLANE, false));
  const std::vector<KyGePoint3d> expected = {P(0, 0, 50), P(150, 50, 50), P(100, 200, 50), P(-50, 150, 50)};
  ASSERT_EQ(corners.size(), 4u);
  // Compared by index: the corners must come in order round the square, starting at the block's
  // minimum corner.
  for (size_t i = 0; i < 4; ++i)
    EXPECT_TRUE(Near(corners[i], expected[i], 1e-9)) << i;
}

TEST_F(RouteCmdGraphicsTest, ModeEightsAxesReachTheBasePlane) {
  kyrCmdPiping command;
  ASSERT_EQ(command.InitGraphics(), S_OK);
  TestFields(command).m_state.m_ucsX = KyGeVector3d(1, 0, 0);
  TestFields(command).m_state.m_ucsY = KyGeVector3d(0, 1, 0);
  TestFields(command).m_state.m_ucsZ = KyGeVector3d(0, 0, 1);
  TestFields(command).m_state.m_nBasePlane = 1;
  // The height of 7000 is more than the 5000 that the X and Y axes reach on either side, so the Z
  // axis shows that it takes its length from the distance to the plane.
  const KyGePoint3d centre = P(500, 300, 7000);
  kyrGeomEntArray& sphere = *command.PreviewArray(RPI_MOVED_SPHERE);
  sphere.init(1, KYRGEOM_SPHERE);
  sphere[0].setSphere(centre, 10.0);
  const KyGeVector3d axes[3] = {KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0), KyGeVector3d(0, 0, 1)};
  const int lines[3] = {RPI_AXIS_X, RPI_AXIS_Y, RPI_AXIS_Z};
  // The axis lines start out only 20 long through the centre, so the long lines checked below can
  // only come from ShowPlanePreview.
  for (int i = 0; i < 3; ++i) {
    kyrGeomEntArray& line = *command.PreviewArray(lines[i]);
    line.init(1, KYRGEOM_LINE);
    line[0].setLine(centre - axes[i] * 10.0, centre + axes[i] * 10.0);
  }
  ASSERT_EQ(command.ShowPlanePreview(true, false), S_OK);
  KyGePoint3d at, a, b;
  double radius = 0;
  ASSERT_TRUE(command.PreviewArray(RPI_PLANE_SPHERE_3, false)->GetAt(0).getSphere(at, radius));
  // The marker sphere stands at the foot of the perpendicular from the centre to the plane z = 0,
  // with the moved sphere's radius.
  EXPECT_TRUE(Near(at, P(500, 300, 0)));
  EXPECT_EQ(radius, 10.0);
  EXPECT_TRUE(command.PreviewArray(RPI_PLANE_SPHERE_3, false)->GetAt(0).isVisible());
  ASSERT_TRUE(command.PreviewArray(RPI_AXIS_Z, false)->GetAt(0).getLine(a, b));
  EXPECT_TRUE(Near(a, P(500, 300, 0)));
  // The Z line has the centre as its middle: 7000 down to the plane and 7000 up, to 14000. X and Y
  // instead go 5000 each way, for example 500 - 5000 = -4500 and 500 + 5000 = 5500.
  EXPECT_TRUE(Near(b, P(500, 300, 14000)));
  ASSERT_TRUE(command.PreviewArray(RPI_AXIS_X, false)->GetAt(0).getLine(a, b));
  EXPECT_TRUE(Near(a, P(-4500, 300, 7000)));
  EXPECT_TRUE(Near(b, P(5500, 300, 7000)));
  ASSERT_TRUE(command.PreviewArray(RPI_AXIS_Y, false)->GetAt(0).getLine(a, b));
  EXPECT_TRUE(Near(a, P(500, -4700, 7000)));
  EXPECT_TRUE(Near(b, P(500, 5300, 7000)));
}

// ---- Colours and the per-mode preview ----

TEST_F(RouteCmdGraphicsTest, ColoursAndModePreviewFollowTheSettingsAndTheMode) {
  kyrCmdPiping command;
  ASSERT_EQ(command.InitGraphics(), S_OK);
  // The colours all differ, so an item that takes the wrong setting cannot pass by chance.
  PipeDisplaySettings.routePreviewColor = 0x112233;
  PipeDisplaySettings.routeArrowColor = 0x445566;
  PipeDisplaySettings.routeArrow2Color = 0x778899;
  PipeDisplaySettings.routePreview2Color = 0xABCDEF;
  TestFields(command).m_state.m_compass.m_dwColor = 0x010203;
  // Colour is kept on the geometry entities, so these arrays need at least one entity before a
  // colour can be set or read back.
  command.PreviewArray(RPI_SEGMENT_LINES)->init(1, KYRGEOM_LINE);
  command.PreviewArray(RPI_UCS_SQUARE_XZ)->init(2, KYRGEOM_TRIANGLE);
  command.PreviewArray(RPI_MOVED_SPHERE)->init(1, KYRGEOM_SPHERE);
  command.PreviewArray(RPI_COMPASS_TICKS)->init(1, KYRGEOM_CYLINDER);
  // In mode 13 ShowMarkerPreview fills the measure lines and dimensions whose colours are read
  // below, so it has to run before the colours are applied.
  TestFields(command).m_state.m_nMode = 13;
  ASSERT_EQ(command.ShowMarkerPreview(), S_OK);
  TestFields(command).m_state.m_bBranchFromStart = 1;
  ASSERT_EQ(command.ApplyPreviewColours(), S_OK);
  const auto colour = [&](int item, int index = 0) {
    return command.PreviewArray(item, false)->GetAt(index).getColor();
  };
  // Entries beyond index 0 check that the colour reaches further entities of an array, not just
  // the first. The XZ square's 0xFFFF comes from none of the settings above.
  const struct {
    const char* name;
    int item;
    int index;
    DWORD colour;
  } arrays[] = {
      {"current segment (16011)", RPI_SEGMENT_LINES, 0, 0x112233},
      {"XZ square", RPI_UCS_SQUARE_XZ, 1, 0xFFFF},
      {"marker group (16020)", RPI_MOVED_SPHERE, 0, 0xABCDEF},
      {"compass", RPI_COMPASS_TICKS, 0, 0x010203},
      {"measure lines (16017)", RPI_MEASURE_LINES, 2, 0x778899},
      {"mode 13, from the start: first arrow 16011", RPI_MEASURE_DIMENSIONS, 0, 0x112233},
      {"mode 13, from the start: second arrow 16016", RPI_MEASURE_DIMENSIONS, 1, 0x445566},
  };
  for (const auto& a : arrays)
    EXPECT_EQ(colour(a.item, a.index), a.colour) << a.name;
  // The two arrow colours follow the end the split is measured from: with the flag clear, the
  // first dimension takes the colour the second had, and the other way round.
  TestFields(command).m_state.m_bBranchFromStart = 0;
  command.ResetArrowColours();
  EXPECT_EQ(colour(RPI_MEASURE_DIMENSIONS, 0), 0x445566u) << "swapped";
  EXPECT_EQ(colour(RPI_MEASURE_DIMENSIONS, 1), 0x112233u);

  // A new 16011 reaches the current segment at once.
  PipeDisplaySettings.routePreviewColor = 0x0000FE;
  command.ApplyPreviewColours();
  EXPECT_EQ(colour(RPI_SEGMENT_LINES), 0x0000FEu);

  // Which items each mode shows.
  const struct {
    int mode;
    bool branch, plane, segment, pick;
  } modes[] = {{13, true, false, false, false},
               {8, false, true, true, true},
               {6, false, false, true, true},
               {25, false, false, false, true},
               {1, false, false, false, false}};
  // These two items are still empty, and the loop reads the visibility of their first entity.
  command.PreviewArray(RPI_UCS_ARROW_X)->init(1, KYRGEOM_ARROW);
  command.PreviewArray(RPI_AXIS_X)->init(1, KYRGEOM_LINE);
  // One item speaks for each group: measure lines for branch, the X axis for plane, segment lines
  // for segment and the X arrow for pick. One command goes through the modes in turn, so a mode
  // must also hide what the one before it showed; mode 8, for instance, has to hide mode 13's
  // measure lines.
  for (const auto& m : modes) {
    TestFields(command).m_state.m_nMode = m.mode;
    command.UpdateModePreview();
    EXPECT_EQ(command.PreviewArray(RPI_MEASURE_LINES, false)->GetAt(0).isVisible(), m.branch) << m.mode;
    EXPECT_EQ(command.PreviewArray(RPI_AXIS_X, false)->GetAt(0).isVisible(), m.plane) << m.mode;
    EXPECT_EQ(command.PreviewArray(RPI_SEGMENT_LINES, false)->GetAt(0).isVisible(), m.segment) << m.mode;
    EXPECT_EQ(command.PreviewArray(RPI_UCS_ARROW_X, false)->GetAt(0).isVisible(), m.pick) << m.mode;
  }
}

TEST_F(RouteCmdGraphicsTest, ShortSegmentsTakeTheirOwnColourInTheDrawingModes) {
  kyrCmdPiping command;
  ASSERT_EQ(command.InitGraphics(), S_OK);
  PipeDisplaySettings.routePreviewColor = 0x11;
  PipeDisplaySettings.routeFlag8Color = 0x22;
  TestFields(command).m_routeManager.GetPipelineSettings().m_dMinStraight = 40.0;
  kyrGeomEntArray& lines = *command.PreviewArray(RPI_SEGMENT_LINES);
  lines.init(2, KYRGEOM_LINE);
  // Lengths of 39 and 40 lie on either side of the limit: only a segment strictly below the
  // minimal straight length of 40 counts as short.
  lines[0].setLine(P(0, 0), P(39, 0));
  lines[1].setLine(P(0, 0), P(40, 0));
  for (int mode : {6, 8, 11, 12}) {
    TestFields(command).m_state.m_nMode = mode;
    ASSERT_EQ(command.ShowCurrentSegment(true, false), S_OK);
    // Modes 6, 8 and 11 mark the short line; mode 12 draws it in the ordinary preview colour.
    EXPECT_EQ(lines[0].getColor(), mode == 12 ? 0x11u : 0x22u) << mode;
    EXPECT_EQ(lines[1].getColor(), 0x11u) << mode << ": the minimum itself is not short";
  }
}

// ---- Fitting picture ----

TEST_F(RouteCmdGraphicsTest, TheFittingPictureIsTheOutlineTurnedToItsFacing) {
  // The 3D site is available from the start, so the failure that follows comes from the missing
  // graphics alone.
  kytyp::Set3dSiteAvailable(true);
  kyrCmdPiping none;
  EXPECT_EQ(none.ShowFittingImage(false, false), static_cast<HRESULT>(E_FAIL)) << "no graphics";
  kyrCmdPiping command;
  ASSERT_EQ(command.InitGraphics(), S_OK);
  TestFields(command).m_pictureAnchor = P(100, 50, 0);
  TestFields(command).m_dPictureSize1 = 20.0;
  TestFields(command).m_dPictureSize2 = 30.0;
  // Facing +Y, the long outline reaches from 30 left of the anchor to 20 right of it and 60
  // forward. Kind 1 moves it back by 30, so y = 50 becomes 20. The short outline is not moved by
  // the kind. Facing -X is a quarter turn anticlockwise about the anchor: the offset (-30,10)
  // becomes (-10,-30), so the corner (70,60) goes to (90,20).
  const struct {
    const char* name;
    int kind;
    bool shortOutline;
    KyGeVector3d facing;
    std::vector<KyGePoint3d> corners;
  } cases[] = {
      {"six corners facing +Y",
       0,
       false,
       KyGeVector3d(0, 1, 0),
       {P(70, 50), P(70, 110), P(80, 110), P(90, 80), P(120, 80), P(120, 50)}},
      {"kind 1", 1, false, KyGeVector3d(0, 1, 0), {P(70, 20), P(70, 80), P(80, 80), P(90, 50), P(120, 50), P(120, 20)}},
      {"short", 1, true, KyGeVector3d(0, 1, 0), {P(70, 50), P(70, 60), P(90, 60), P(90, 50)}},
      {"short facing -X", 0, true, KyGeVector3d(-1, 0, 0), {P(100, 20), P(90, 20), P(90, 40), P(100, 40)}},
  };
  for (const auto& c : cases) {
    TestFields(command).m_nPictureKind = c.kind;
    TestFields(command).m_bPictureShort = c.shortOutline ? 1 : 0;
    TestFields(command).m_pictureDirection = c.facing;
    ASSERT_EQ(command.ShowFittingImage(true, true), S_OK) << c.name;
    // The picture has an item of its own, separate from the array of preview items.
    const kyrGeomEntArray& picture = TestFields(command).m_pPictureItem->geometry(false);
    const std::vector<KyGePoint3d> corners = Corners(picture);
    ASSERT_EQ(corners.size(), c.corners.size()) << c.name;
    for (size_t i = 0; i < corners.size(); ++i)
      EXPECT_TRUE(Near(corners[i], c.corners[i], 1e-9)) << c.name << " " << i;
    EXPECT_EQ(picture[0].getColor(), 0xFF0000u);
  }
  // A zero direction gives nothing to turn the outline to, and a size that is not a number gives
  // no corners, so both are refused.
  TestFields(command).m_pictureDirection = KyGeVector3d(0, 0, 0);
  EXPECT_EQ(command.ShowFittingImage(true, false), static_cast<HRESULT>(E_INVALIDARG));
  TestFields(command).m_pictureDirection = KyGeVector3d(0, 1, 0);
  TestFields(command).m_dPictureSize1 = NAN;
  EXPECT_EQ(command.ShowFittingImage(true, false), static_cast<HRESULT>(E_INVALIDARG));
  // Hiding works although the size is still NAN: the inputs matter only when the picture is to be
  // shown. The geometry stays in place and just becomes invisible.
  EXPECT_EQ(command.ShowFittingImage(false, false), S_OK);
  EXPECT_FALSE(TestFields(command).m_pPictureItem->geometry(false)[0].isVisible());
}

} // namespace routecmdgraphics
