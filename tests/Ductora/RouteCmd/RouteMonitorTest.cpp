// The routing command's input monitor by routing mode: what the cursor finds, whether a click
// would be taken, and what the preview shows. Values worked out by hand.
//
// Unless a case says otherwise: bend radius 20, minimal straight length 10, view -Z, snap off,
// the wizard's recording double shown. L: points 0 (0,0,0), 1 (1000,0,0), 3 (1000,1000,0),
// lines 2 and 4; LBL: points 0, 1 (900,0,0), 3 (1000,100,0), 5 (1000,1000,0), line 2, arc 4,
// line 6.

#include "RouteCommandsTestUtil.h"

#include "PipeSettings.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyHostRecords.h>
#include <KyrGeometry.h>
#include <kywin/testing.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

namespace routemonitor {

using namespace routecmdtest;

// Gives the arc angles of the tests in radians: kPi / 2 is the quarter turn used for the arc pick
// and for the hub arcs.
constexpr double kPi = std::numbers::pi;
// The default view of Move. A plane hit test runs along it, so a cursor at (30,40,500) over the
// plane z = 0 lands on (30,40,0).
const KyGeVector3d kDown(0, 0, -1);

// Casts character by character, so it suits only plain ASCII text such as the "-40.0" of the popup
// and the dimensions. Anything wider would be cut to one byte and could compare equal by accident.
std::string Narrow(const KyrStringW& text) {
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i)
    out += static_cast<char>(text[i]);
  return out;
}

// Builds one host parameter. The type decides which triple receives v: KYRPARAM_POINT fills
// image.point, while each other type, including KYRPARAM_POINT_DIRECTION, fills image.vector. The
// number is stored regardless of the type, so a numeric parameter passes {} for v.
kytyp::ParamImage Param(const char16_t* name, int type, const KyGeVector3d& v = KyGeVector3d(), double number = 0) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = type;
  image.number = number;
  double* at = type == KYRPARAM_POINT ? image.point : image.vector;
  at[0] = v.x;
  at[1] = v.y;
  at[2] = v.z;
  return image;
}

// Fixture that drives one kyrCmdPiping without a real mouse. A test builds a route or host
// objects, sends cursor positions through Move, then reads the command's fields through TestFields
// and its drawn items through First and Shown. The wizard is replaced by a recorder, whose buttons
// and popup values the tests set and read.
class RouteMonitorTest : public CommandsHost {
protected:
  // The recorder goes in before the command is constructed, and the wizard is created before
  // InitGraphics. The display settings live outside the command, so they are put back to "no snap"
  // here; a step left by an earlier test would change every measured distance.
  void SetUp() override {
    CommandsHost::SetUp();
    RouteWizardRecording().Reset();
    InstallRouteWizardRecorder(true);
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    c = std::make_unique<kyrCmdPiping>();
    ASSERT_TRUE(TestFields(c).m_pWizard);
    TestFields(c).m_pWizard->CreateWizard(nullptr, 0);
    ASSERT_EQ(c->InitGraphics(), S_OK);
    // Both the manager's minimal bend radius and the command's own bend radius are set to 20, so
    // the arcs worked out by hand do not depend on defaults.
    PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
    settings.m_dMinStraight = 10.0;
    settings.m_dMinBendRadius = 20.0;
    TestFields(c).m_dBendRadius = 20.0;
    // The UCS is set to the world axes, which lets the tests write expected axis lines and offsets
    // as plain X, Y and Z.
    RoutingState& s = TestFields(c).m_state;
    s.m_ucsX = KyGeVector3d(1, 0, 0);
    s.m_ucsY = KyGeVector3d(0, 1, 0);
    s.m_ucsZ = KyGeVector3d(0, 0, 1);
    // Drops the host calls that the set-up itself caused, so a test that inspects the call log
    // sees only what its own steps produce.
    kytyp::ClearHostCalls();
  }
  // Undoes SetUp in reverse: the command is destroyed while the recorder is still installed, and
  // the base host goes last. Ctrl is released because the simulated key state is not part of the
  // command and would otherwise reach the next test.
  void TearDown() override {
    kywin::SetKeyHeld(VK_CONTROL, false);
    c.reset();
    InstallRouteWizardRecorder(false);
    PipeDisplaySettings.routingSwitch = false;
    PipeDisplaySettings.routingStep = 0.0;
    CommandsHost::TearDown();
  }
  // Gives a table case a fresh command and fresh settings. Whatever a case needs, such as routes,
  // snap step, Ctrl or wizard values, must therefore be set after this call, and ids or pointers
  // taken before it must not be used again.
  void Renew() {
    TearDown();
    SetUp();
  }
  KyRouteManager& M() { return TestFields(c).m_routeManager; }
  // Called once the route is complete and before PointGraphics or SegmentGraphics, because those
  // hand out the graphics ids that the points and segments hold after drawing.
  void Graphics() { ASSERT_TRUE(M().ShowAll(true)); }
  kyrWorkID PointGraphics(int id) { return M().FindPoint(id)->m_idGraphics; }
  kyrWorkID SegmentGraphics(int id) { return M().FindSegment(id)->m_idGraphics; }
  // The id under which one of the command's own preview items is drawn. Passing it to Move as the
  // object simulates a cursor resting on that item, such as an axis line or a UCS arrow.
  kyrWorkID Item(int item) { return TestFields(c).m_previewIds[kRoutePreviewFirstItemId + item]; }

  // One cursor move; answers the accept byte.
  BYTE Move(int mode, const KyGePoint3d& cursor, const kyrWorkID& object = kyrWorkID(),
            const KyrEntityGeometry& geometry = KyrEntityGeometry(), const KyGeVector3d& view = kDown) {
    // The mode is written straight into the routing state, so a test can enter a mode without the
    // clicks that normally lead there. Anything such clicks would have prepared has to be set up
    // by the test itself.
    TestFields(c).m_state.m_nMode = mode;
    PickResult pick;
    pick.m_pntCursor = cursor;
    // Cursor and pick point are the same here; tests tell a derived point from the cursor by
    // placing the cursor a little off the geometry.
    pick.m_pntPick = cursor;
    pick.m_vecView = view;
    pick.m_idObject = object;
    pick.m_geometry = geometry;
    pick.m_nGeomType = geometry.getType();
    // Starts at 1, so an answer of 0 proves that the monitor refused the input, whereas 1 may also
    // mean that it left the byte alone.
    BYTE accept = 1;
    c->OnMonitorInput(&pick, &accept);
    return accept;
  }
  // The document's 3D assembly for the command, and the straight tube template the touch test
  // asks.
  void UseAssembly() {
    kytyp::Set3dSiteAvailable(true);
    IUnknown* unknown = nullptr;
    // By the COM rule the caller owns the reference returned here, which is why it is released
    // below once the command's field has been assigned.
    ASSERT_EQ(gp3dSite->getActiveAssembly(&unknown), S_OK);
    TestFields(c).m_p3dAssembly = unknown;
    unknown->Release();
    kytyp::AddBrowserNode(u"Straight tube", kytyp::DbIdFromBits(kStraightTubeTemplateId), {});
  }
  // What the next touch test is told by the touched object: a tube of that pipeline type and
  // size, touched at the point along the direction.
  static void Touch(int type, double size, const KyGePoint3d& at, const KyGeVector3d& along) {
    // The answer waits in a queue, so this must be called before the Move that should receive it,
    // and again for each further move that is to find a tube. The point is turned into a vector by
    // subtracting the origin, since Param takes only vectors.
    kytyp::QueueScriptEventAnswer(
        u"OnTouchObject",
        {Param(u"typePipelineTouch", KYRPARAM_NUMBER, {}, type), Param(u"rDnTouch", KYRPARAM_NUMBER, {}, size),
         Param(u"rWtTouch", KYRPARAM_NUMBER, {}, 3), Param(u"rTouchIOItem", KYRPARAM_NUMBER, {}, 1),
         Param(u"pntTouch", KYRPARAM_POINT, at - KyGePoint3d()), Param(u"vecTouch", KYRPARAM_VECTOR, along)});
  }
  // The line of an axis item as from and to.
  void AxisLine(int item, KyGePoint3d& from, KyGePoint3d& to) { ASSERT_TRUE(First(item).getLine(from, to)); }
  // Reads element 0 without a check, so it is for items already known to be drawn. Use Shown where
  // the array may be empty.
  const KyrEntityGeometry& First(int item) { return (*c->PreviewArray(item, false))[0]; }
  // Tells "never drawn" and "drawn but hidden" alike as not shown. Only the first element is
  // examined; items made of several lines need their size checked separately.
  bool Shown(int item) {
    const kyrGeomEntArray& a = *c->PreviewArray(item, false);
    return a.GetSize() > 0 && a[0].isVisible();
  }

  std::unique_ptr<kyrCmdPiping> c;
};

// ---- Mode 5: the start of a new route ----

TEST_F(RouteMonitorTest, Mode5FindsTheStartAndItsDirection) {
  // One pick and the start expected from it. Since the direction is optional, the same value
  // checks three things at once: the known flag, the arrow's visibility and, when present, the
  // arrow's vector.
  struct Case {
    const char* name;
    KyrEntityGeometry geometry;
    KyGePoint3d cursor;
    KyGeVector3d view;
    bool ctrl;
    KyGePoint3d start;
    std::optional<KyGeVector3d> direction; // none: the arrow is hidden
  };
  // The variable named nothing stays default constructed and stands for empty space; Move passes
  // its type on like that of real geometry.
  KyrEntityGeometry nothing, line, cylinder, arc, plane, flat;
  line.setLine(P(0, 0), P(100, 0));
  // The axis vector carries the length, so the ends are (0,0,0) and (0,0,200). A cursor at z = 190
  // is nearer the upper end, which gives the start (0,0,200) and the outward direction +Z.
  cylinder.setCylinder(P(0, 0), KyGeVector3d(0, 0, 200), 5.0);
  // A quarter circle from (100,0) to (0,100). The cursor (60,60) is equally far from both ends,
  // and the expected start is (100,0) with the tangent +Y.
  arc.setArc(KyGeCircArc3d(P(0, 0), KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0, 0.0, kPi / 2));
  plane.setPlane(P(0, 0), KyGeVector3d(0, 0, 1));
  // A zero axis puts both cone ends on (7,7,7). There is still a start point, but no direction can
  // be formed from it, so the arrow must stay hidden.
  flat.setCone(P(7, 7, 7), KyGeVector3d(0, 0, 0), 5.0, 2.0);
  const Case cases[] = {
      {"nothing: the cursor", nothing, P(10, 20, 30), kDown, false, P(10, 20, 30), std::nullopt},
      {"line, cursor near its end", line, P(90, 5), kDown, false, P(100, 0), KyGeVector3d(1, 0, 0)},
      {"line, cursor half way: the second end", line, P(50, 5), kDown, false, P(100, 0), KyGeVector3d(1, 0, 0)},
      {"cylinder seen from the front", cylinder, P(3, 50, 190), KyGeVector3d(0, -1, 0), false, P(0, 0, 200),
       KyGeVector3d(0, 0, 1)},
      {"cylinder with Ctrl", cylinder, P(3, 50, 190), KyGeVector3d(0, -1, 0), true, P(0, 0, 200),
       KyGeVector3d(0, 0, -1)},
      {"arc: its start and start tangent", arc, P(60, 60), kDown, false, P(100, 0), KyGeVector3d(0, 1, 0)},
      {"plane hit from above", plane, P(30, 40, 500), kDown, false, P(30, 40, 0), KyGeVector3d(0, 0, 1)},
      {"cone whose ends coincide: no direction", flat, P(0, 0), kDown, false, P(7, 7, 7), std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    TestFields(c).m_nRoutingState = 5;
    // Has to follow Renew, whose TearDown releases Ctrl.
    kywin::SetKeyHeld(VK_CONTROL, k.ctrl);
    EXPECT_EQ(Move(5, k.cursor, kyrWorkID(), k.geometry, k.view), 1);
    EXPECT_TRUE(Near(TestFields(c).m_startPoint, k.start));
    EXPECT_EQ(TestFields(c).m_bStartDirectionKnown, k.direction.has_value());
    EXPECT_TRUE(Shown(RPI_START_MARKER));
    EXPECT_EQ(Shown(RPI_START_ARROW), k.direction.has_value());
    if (k.direction) {
      EXPECT_TRUE(Near(TestFields(c).m_startDirection, *k.direction));
      KyGePoint3d from;
      KyGeVector3d vector;
      double size = 0.0, head = 0.0;
      ASSERT_TRUE(First(RPI_START_ARROW).getArrow(from, vector, size, head));
      EXPECT_TRUE(Near(from, k.start));
      // The arrow is the unit direction times 100, whatever the size of the picked geometry: the
      // 200 long cylinder with Ctrl gives (0,0,-100).
      EXPECT_TRUE(Near(vector, *k.direction * 100.0));
    }
  }
}

// Ctrl is read afresh at each move and is not latched. Both moves have the same cursor, cylinder
// and view, so the change from -Z to +Z can come only from the key.
TEST_F(RouteMonitorTest, Mode5CtrlReleasedRestoresTheDirectionAtTheNextMove) {
  KyrEntityGeometry cylinder;
  cylinder.setCylinder(P(0, 0), KyGeVector3d(0, 0, 200), 5.0);
  TestFields(c).m_nRoutingState = 5;
  kywin::SetKeyHeld(VK_CONTROL, true);
  Move(5, P(3, 50, 190), kyrWorkID(), cylinder, KyGeVector3d(0, -1, 0));
  EXPECT_TRUE(Near(TestFields(c).m_startDirection, KyGeVector3d(0, 0, -1)));
  kywin::SetKeyHeld(VK_CONTROL, false);
  Move(5, P(3, 50, 190), kyrWorkID(), cylinder, KyGeVector3d(0, -1, 0));
  EXPECT_TRUE(Near(TestFields(c).m_startDirection, KyGeVector3d(0, 0, 1)));
}

// The first move over empty space makes the marker visible, so that the later checks prove the
// sphere hid it and not that it was never drawn.
TEST_F(RouteMonitorTest, Mode5HidesMarkerAndArrowForOtherKinds) {
  KyrEntityGeometry sphere;
  sphere.setSphere(P(1, 2, 3), 4.0);
  Move(5, P(0, 0), kyrWorkID(), KyrEntityGeometry());
  ASSERT_TRUE(Shown(RPI_START_MARKER));
  Move(5, P(0, 0), kyrWorkID(), sphere);
  EXPECT_FALSE(Shown(RPI_START_MARKER));
  EXPECT_FALSE(Shown(RPI_START_ARROW));
}

// A pick beyond the drawing's reach (1e11 from the origin on an axis) is refused as the pipe
// commands refuse one, in every mode, and a start the picked geometry puts there is refused
// too: the start stays where the last move put it. A start picked at 1e30 used to be taken,
// and after a typed segment the wizard committed an empty route.
TEST_F(RouteMonitorTest, APickBeyondTheDrawingsReachIsRefused) {
  KyrEntityGeometry nothing, line;
  // The line ends 1000 beyond the reach, while the cursor used with it, at 1e11 - 10, is still
  // inside. Only the start derived from the line is out of range, so testing the cursor alone
  // would not be enough.
  line.setLine(P(0, 0), P(1e11 + 1000, 0));
  // The cases cover both signs, two axes and the limit itself: exactly 1e11 is accepted, so the
  // bound is inclusive. NaN needs its own case because each ordered comparison with it is false,
  // and a plain "greater than the limit" test would let it through.
  const struct {
    const char* name;
    int mode;
    KyGePoint3d cursor;
    const KyrEntityGeometry* geometry;
    BYTE accept;
    KyGePoint3d start; // mode 5: the start afterwards
  } cases[] = {
      {"start at 1e30", 5, P(1e30, 0, 0), &nothing, 0, P(10, 20, 30)},
      {"start beside the reach", 5, P(0, -2e11, 0), &nothing, 0, P(10, 20, 30)},
      {"start not a number", 5, P(std::nan(""), 0, 0), &nothing, 0, P(10, 20, 30)},
      {"start at the line's end beyond the reach", 5, P(1e11 - 10, 5), &line, 0, P(10, 20, 30)},
      {"start at the reach", 5, P(1e11, 0, 0), &nothing, 1, P(1e11, 0, 0)},
      {"a point to pass through at 1e30", 7, P(1e30, 0, 0), &nothing, 0, P(10, 20, 30)},
      {"a branch point at -1e30", 13, P(-1e30, 0, 0), &nothing, 0, P(10, 20, 30)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    TestFields(c).m_nRoutingState = 5;
    // Puts a valid start in place first, so that a refused move has something to preserve;
    // (10,20,30) afterwards means that the start was left untouched.
    ASSERT_EQ(Move(5, P(10, 20, 30)), 1);
    EXPECT_EQ(Move(k.mode, k.cursor, kyrWorkID(), *k.geometry), k.accept);
    EXPECT_TRUE(Near(TestFields(c).m_startPoint, k.start));
    // Holds for the line too: its direction must not be kept when the end it belongs to is
    // refused.
    EXPECT_FALSE(TestFields(c).m_bStartDirectionKnown);
  }
}

// ---- Modes 7 and 15: a route point to pass through or go on from ----

TEST_F(RouteMonitorTest, Modes7And15TakeOnlyPointsFreeForContinuation) {
  // The segments that meet at the hub. By the table a point stays free with up to three lines or
  // with a single arc, and is full with four lines, two arcs or an arc plus a line.
  enum Shape { None, ThreeLines, OneArc, FourLines, TwoArcs, ArcAndLine };
  // The two modes agree on the segment count but differ in two rules: mode 7 alone refuses the
  // current point, and mode 15 alone refuses a point flagged as a port connection.
  struct Case {
    const char* name;
    Shape shape;
    bool current; // the hub is the current point
    DWORD flags;
    bool mode7, mode15;
  } cases[] = {
      {"no segments", None, false, 0, true, true},
      {"three lines", ThreeLines, false, 0, true, true},
      {"one arc", OneArc, false, 0, true, true},
      {"four lines", FourLines, false, 0, false, false},
      {"two arcs", TwoArcs, false, 0, false, false},
      {"an arc and a line", ArcAndLine, false, 0, false, false},
      {"the current point", None, true, 0, false, true},
      {"flag 0x4000", None, false, KYRROUTE_PORT_CONNECTION, true, false},
  };
  const KyGePoint3d hubAt = P(500, 500);
  for (const Case& k : cases)
    for (int mode : {7, 15}) {
      SCOPED_TRACE(std::string(k.name) + (mode == 7 ? " mode 7" : " mode 15"));
      Renew();
      const int hub = AddPointAt(M(), hubAt, k.flags);
      // Four different directions from the hub, so no two lines overlap; three lines use +X, +Y
      // and +Z, and the fourth adds -X.
      const KyGePoint3d ends[4] = {P(600, 500), P(500, 600), P(500, 500, 100), P(400, 500)};
      const int lines = k.shape == ThreeLines ? 3 : k.shape == FourLines ? 4 : k.shape == ArcAndLine ? 1 : 0;
      for (int i = 0; i < lines; ++i)
        AddLine(M(), hub, AddPointAt(M(), ends[i]));
      const int arcs = k.shape == OneArc || k.shape == ArcAndLine ? 1 : k.shape == TwoArcs ? 2 : 0;
      for (int i = 0; i < arcs; ++i) {
        // Quarter arcs of radius 100 leaving the hub upwards and downwards.
        const KyGePoint3d centre = P(500, i == 0 ? 600 : 400);
        // Both arcs begin at the hub (500,500). The first turns about (500,600) from 270 to 360
        // degrees and ends at (600,600); the second turns about (500,400) from 90 to 180 degrees
        // and ends at (400,400).
        const KyGeCircArc3d arc(centre, KyGeVector3d(0, 0, 1), KyGeVector3d(1, 0, 0), 100.0,
                                i == 0 ? 1.5 * kPi : 0.5 * kPi, i == 0 ? 2.0 * kPi : kPi);
        AddArc(M(), hub, arc, AddPointAt(M(), i == 0 ? P(600, 600) : P(400, 400)));
      }
      Graphics();
      // 99 lies above the ids this small route uses, so it means that some other point is current
      // and the hub is not.
      TestFields(c).m_state.m_nCurrentPoint = k.current ? hub : 99;
      const BYTE accept = Move(mode, hubAt, PointGraphics(hub));
      const bool expected = mode == 7 ? k.mode7 : k.mode15;
      // The modes report in different ways. Mode 15 answers through the accept byte and the picked
      // point, -1 when refused, and has no preview to check here; mode 7 is judged by its two pick
      // flags and the sphere.
      if (mode == 15) {
        EXPECT_EQ(accept, expected ? 1 : 0);
        EXPECT_EQ(TestFields(c).m_state.m_nPickedPoint, expected ? hub : -1);
        continue;
      }
      EXPECT_EQ(TestFields(c).m_bPickValid, expected ? 1 : 0);
      EXPECT_EQ(TestFields(c).m_bRoutePointPicked, expected ? 1 : 0);
      EXPECT_EQ(Shown(RPI_MOVED_SPHERE), expected);
      if (!expected)
        continue;
      KyGePoint3d centre;
      double radius = 0.0;
      ASSERT_TRUE(First(RPI_MOVED_SPHERE).getSphere(centre, radius));
      EXPECT_TRUE(Near(centre, hubAt));
      EXPECT_EQ(radius, 10.0);
      const int axes[3] = {RPI_AXIS_X, RPI_AXIS_Y, RPI_AXIS_Z};
      const KyGeVector3d along[3] = {KyGeVector3d(5000, 0, 0), KyGeVector3d(0, 5000, 0), KyGeVector3d(0, 0, 5000)};
      for (int i = 0; i < 3; ++i) {
        KyGePoint3d a, b;
        ASSERT_TRUE(First(axes[i]).getLine(a, b));
        // Each axis line reaches 5000 to both sides of the point, so the X line runs from
        // (-4500,500,0) to (5500,500,0).
        EXPECT_TRUE(Near(a, hubAt - along[i]) && Near(b, hubAt + along[i]));
        EXPECT_TRUE(Shown(axes[i]));
      }
    }
}

// Without a route point there is only one meaningful direction, and the RPI_AXIS_X item is reused
// to draw it. On this plane it therefore runs along the normal +Z, not along X.
TEST_F(RouteMonitorTest, Mode7OtherPicksDrawOneAxisLine) {
  KyrEntityGeometry plane;
  plane.setPlane(P(0, 0, 50), KyGeVector3d(0, 0, 1));
  Move(7, P(30, 40, 500), kyrWorkID(), plane);
  EXPECT_EQ(TestFields(c).m_bPickValid, 1);
  EXPECT_EQ(TestFields(c).m_bRoutePointPicked, 0);
  EXPECT_TRUE(Near(TestFields(c).m_moveTarget, P(30, 40, 50)));
  KyGePoint3d a, b;
  ASSERT_TRUE(First(RPI_AXIS_X).getLine(a, b));
  // The view ray meets the plane at z = 50, and 5000 to each side gives -4950 and 5050.
  EXPECT_TRUE(Near(a, P(30, 40, -4950)) && Near(b, P(30, 40, 5050)));
  EXPECT_TRUE(Shown(RPI_AXIS_X));
  EXPECT_FALSE(Shown(RPI_AXIS_Y));
  EXPECT_FALSE(Shown(RPI_AXIS_Z));
  // Nothing valid: all four hidden.
  Move(7, P(0, 0), kyrWorkID(), KyrEntityGeometry());
  EXPECT_EQ(TestFields(c).m_bPickValid, 0);
  EXPECT_FALSE(Shown(RPI_MOVED_SPHERE));
  EXPECT_FALSE(Shown(RPI_AXIS_X));
}

// ---- What the 3D assembly and the touch test add in modes 5 and 7 ----

// A picked point whose object gives a direction: the start arrow runs 100 along it (Ctrl turns
// it); an object that gives none, or no object, leaves the arrow hidden. In mode 7 the one axis
// line runs along the object's direction, else along X.
TEST_F(RouteMonitorTest, APickedPointTakesTheDirectionItsObjectGives) {
  // The cases share one command: Renew would build a new one without this assembly. Each move must
  // therefore overwrite what the previous case left behind.
  UseAssembly();
  // The stored direction has length 2 on purpose. The expected arrow is still 100 long and not
  // 200, so the direction must be normalised before it is scaled.
  const kyrWorkID port = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                                              {Param(u"WP1", KYRPARAM_POINT_DIRECTION, KyGeVector3d(0, 0, 2))});
  const kyrWorkID plain = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {Param(u"n", KYRPARAM_NUMBER, {}, 1)});
  KyrEntityGeometry point;
  point.setPoint(P(10, 20, 30));
  const struct {
    const char* name;
    kyrWorkID object;
    bool ctrl;
    std::optional<KyGeVector3d> direction;
  } cases[] = {
      {"object gives +Z", port, false, KyGeVector3d(0, 0, 1)},
      {"object gives +Z, Ctrl", port, true, KyGeVector3d(0, 0, -1)},
      {"object gives none", plain, false, std::nullopt},
      {"no object", kyrWorkID(), false, std::nullopt},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TestFields(c).m_nRoutingState = 5;
    kywin::SetKeyHeld(VK_CONTROL, k.ctrl);
    // The cursor is at x = 11 and the picked point at x = 10; a start of (10,20,30) shows that the
    // geometry's point is used and not the cursor.
    EXPECT_EQ(Move(5, P(11, 20, 30), k.object, point), 1);
    kywin::SetKeyHeld(VK_CONTROL, false);
    EXPECT_TRUE(Near(TestFields(c).m_startPoint, P(10, 20, 30)));
    EXPECT_EQ(TestFields(c).m_bStartDirectionKnown, k.direction.has_value());
    EXPECT_TRUE(Shown(RPI_START_MARKER));
    EXPECT_EQ(Shown(RPI_START_ARROW), k.direction.has_value());
    if (k.direction) {
      KyGePoint3d from;
      KyGeVector3d vector;
      double size = 0.0, head = 0.0;
      ASSERT_TRUE(First(RPI_START_ARROW).getArrow(from, vector, size, head));
      EXPECT_TRUE(Near(from, P(10, 20, 30)));
      EXPECT_TRUE(Near(vector, *k.direction * 100.0));
    }
    // Mode 7: the pick is valid either way; its one line follows the direction, else X.
    TestFields(c).m_nRoutingState = 0;
    // Mode 7 is checked only for the two cases with an object and no Ctrl: one whose object gives
    // +Z and one that has to fall back to X.
    if (kyrIsNullWorkID(k.object) || k.ctrl)
      continue;
    Move(7, P(11, 20, 30), k.object, point);
    EXPECT_EQ(TestFields(c).m_bPickValid, 1);
    KyGePoint3d a, b;
    AxisLine(RPI_AXIS_X, a, b);
    const KyGeVector3d along = k.direction ? *k.direction : KyGeVector3d(1, 0, 0);
    EXPECT_TRUE(Near(a, P(10, 20, 30) - along * 5000.0) && Near(b, P(10, 20, 30) + along * 5000.0));
  }
}

// A tube the touch test finds under the start replaces the start point and direction, and Ctrl
// no longer turns it; without a touch the cylinder's own end comes back.
TEST_F(RouteMonitorTest, Mode5ATouchedTubeGivesTheStart) {
  UseAssembly();
  const kyrWorkID tube = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  KyrEntityGeometry cylinder;
  // The cylinder's own end is (0,0,200), while the queued touch reports (0,0,205) and +Y. Point
  // and direction both differ, so the result tells which source was used.
  cylinder.setCylinder(P(0, 0), KyGeVector3d(0, 0, 200), 5.0);
  const KyGeVector3d front(0, -1, 0);
  const struct {
    const char* name;
    bool touched;
    bool ctrl;
    KyGePoint3d start;
    KyGeVector3d direction;
  } cases[] = {
      {"touched", true, false, P(0, 0, 205), KyGeVector3d(0, 1, 0)},
      {"touched, Ctrl", true, true, P(0, 0, 205), KyGeVector3d(0, 1, 0)},
      {"not touched", false, false, P(0, 0, 200), KyGeVector3d(0, 0, 1)},
      {"not touched, Ctrl", false, true, P(0, 0, 200), KyGeVector3d(0, 0, -1)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TestFields(c).m_nRoutingState = 5;
    // Queued only for the touched cases; the others get no tube from the touch test and must fall
    // back to the cylinder.
    if (k.touched)
      Touch(4, 57, P(0, 0, 205), KyGeVector3d(0, 1, 0));
    kywin::SetKeyHeld(VK_CONTROL, k.ctrl);
    EXPECT_EQ(Move(5, P(3, 50, 190), tube, cylinder, front), 1);
    kywin::SetKeyHeld(VK_CONTROL, false);
    EXPECT_TRUE(Near(TestFields(c).m_startPoint, k.start));
    EXPECT_TRUE(TestFields(c).m_bStartDirectionKnown);
    EXPECT_TRUE(Near(TestFields(c).m_startDirection, k.direction));
    // A move without a touch has to clear the remembered object as well, or the start would stay
    // tied to a tube it no longer lies on.
    EXPECT_EQ(TestFields(c).m_startTouch.object, k.touched ? tube : kyrWorkID());
    KyGePoint3d from;
    KyGeVector3d vector;
    double size = 0.0, head = 0.0;
    ASSERT_TRUE(First(RPI_START_ARROW).getArrow(from, vector, size, head));
    EXPECT_TRUE(Near(from, k.start));
    EXPECT_TRUE(Near(vector, k.direction * 100.0));
    EXPECT_TRUE(Shown(RPI_START_ARROW));
  }
}

// A start refused beyond the reach kept the earlier start point but not the port it touched:
// the route would then start at the tube's end without its connection.
TEST_F(RouteMonitorTest, ARefusedStartKeepsThePortTheEarlierStartTouches) {
  UseAssembly();
  const kyrWorkID tube = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  KyrEntityGeometry cylinder, far;
  cylinder.setCylinder(P(0, 0), KyGeVector3d(0, 0, 200), 5.0);
  // A line whose far end lies 1000 beyond the reach, picked near that end, so the refusal comes
  // only after a new start has been derived.
  far.setLine(P(0, 0), P(1e11 + 1000, 0));
  TestFields(c).m_nRoutingState = 5;
  Touch(4, 57, P(0, 0, 205), KyGeVector3d(0, 1, 0));
  ASSERT_EQ(Move(5, P(3, 50, 190), tube, cylinder, KyGeVector3d(0, -1, 0)), 1);
  ASSERT_EQ(TestFields(c).m_startTouch.object, tube);
  EXPECT_EQ(Move(5, P(1e11 - 10, 5), kyrWorkID(), far), 0);
  EXPECT_TRUE(Near(TestFields(c).m_startPoint, P(0, 0, 205)));
  // Start point and touched port belong together: a refused move must change neither, so both
  // still describe (0,0,205) on the tube.
  EXPECT_EQ(TestFields(c).m_startTouch.object, tube);
  EXPECT_TRUE(Near(TestFields(c).m_startTouch.point, P(0, 0, 205)));
}

// A tube of the route's type and size at the target: the sphere moves to the connection and
// only the first line is drawn, along the tube; a tube of another size changes nothing.
TEST_F(RouteMonitorTest, Mode7ATouchedTubeOfTheRoutesSizeTakesTheTarget) {
  UseAssembly();
  PipelineSettings& settings = M().GetPipelineSettings();
  // Type 4 and size 57 are what Touch reports in the first case. The second case keeps the type
  // and changes only the size to 60, which isolates the size comparison.
  settings.m_nPipelineType = 4;
  settings.m_dDiameter = 57.0;
  const kyrWorkID tube = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  KyrEntityGeometry plane;
  plane.setPlane(P(0, 0, 0), KyGeVector3d(0, 0, 1));
  const struct {
    const char* name;
    double size;
    KyGePoint3d target;
    KyGeVector3d along;
  } cases[] = {
      {"same size", 57.0, P(30, 40, 5), KyGeVector3d(1, 0, 0)},
      {"another size", 60.0, P(30, 40, 0), KyGeVector3d(0, 0, 1)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // An answer is queued in both cases, so the unchanged target of the second comes from
    // rejecting the tube and not from missing it.
    Touch(4, k.size, P(30, 40, 5), KyGeVector3d(1, 0, 0));
    Move(7, P(30, 40, 500), tube, plane);
    EXPECT_EQ(TestFields(c).m_bPickValid, 1);
    EXPECT_TRUE(Near(TestFields(c).m_moveTarget, k.target));
    KyGePoint3d centre;
    double radius = 0.0;
    ASSERT_TRUE(First(RPI_MOVED_SPHERE).getSphere(centre, radius));
    EXPECT_TRUE(Near(centre, k.target));
    EXPECT_TRUE(Shown(RPI_MOVED_SPHERE));
    KyGePoint3d a, b;
    AxisLine(RPI_AXIS_X, a, b);
    // For the matching tube the line runs from (-4970,40,5) to (5030,40,5). For the other size it
    // stays on the plane's hit point and normal, from (30,40,-5000) to (30,40,5000).
    EXPECT_TRUE(Near(a, k.target - k.along * 5000.0) && Near(b, k.target + k.along * 5000.0));
    EXPECT_TRUE(Shown(RPI_AXIS_X));
    EXPECT_FALSE(Shown(RPI_AXIS_Y));
    EXPECT_FALSE(Shown(RPI_AXIS_Z));
  }
}

// ---- Mode 8: moving the point along an axis ----

TEST_F(RouteMonitorTest, Mode8ReadsTheMovedDistanceWithItsSign) {
  // The distance is measured along the axis from x = 2000, so 2012.4 gives 12.4 and the 30 in Y is
  // ignored. A step of 5 rounds it to 10, and a shorter result is raised to the minimal length
  // with its sign kept: -12.4 becomes -10, then -40.
  struct Case {
    const char* name;
    double shortest;
    KyGePoint3d cursor;
    std::optional<double> typed; // "Measure distance" down with this value
    const char* text;
    double moved;
  } cases[] = {
      {"12.4 snaps to 10", 5, P(2012.4, 530), std::nullopt, "10.0", 10},
      {"below the minimal length of 40", 40, P(2012.4, 530), std::nullopt, "40.0", 40},
      {"against the axis keeps its sign", 40, P(1987.6, 530), std::nullopt, "-40.0", -40},
      {"the popup's value wins", 5, P(2012.4, 530), 25.0, "25.0", 25},
  };
  const KyGePoint3d centre = P(2000, 500);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    // Snap, minimal length and wizard values follow Renew because SetUp resets them.
    PipeDisplaySettings.routingSwitch = true;
    PipeDisplaySettings.routingStep = 5.0;
    M().GetPipelineSettings().m_dMinStraight = k.shortest;
    RouteWizardRecording().measureDown = k.typed.has_value();
    if (k.typed)
      RouteWizardRecording().values[RWC_POPUP_VALUE] = *k.typed;
    // The moved-point sphere and its axis lines as mode 7 leaves them.
    kyrGeomEntArray& sphere = *c->PreviewArray(RPI_MOVED_SPHERE);
    sphere.init(1, KYRGEOM_SPHERE);
    sphere[0].setSphere(centre, 10.0);
    const int axes[3] = {RPI_AXIS_X, RPI_AXIS_Y, RPI_AXIS_Z};
    const KyGeVector3d along[3] = {KyGeVector3d(5000, 0, 0), KyGeVector3d(0, 5000, 0), KyGeVector3d(0, 0, 5000)};
    for (int i = 0; i < 3; ++i) {
      kyrGeomEntArray& line = *c->PreviewArray(axes[i]);
      line.init(1, KYRGEOM_LINE);
      line[0].setLine(centre - along[i], centre + along[i]);
    }
    EXPECT_EQ(Move(8, k.cursor, Item(RPI_AXIS_X)), 1);
    // Axis numbers start at 1 for X; 0 means that no axis is chosen, as the sphere case below
    // shows.
    EXPECT_EQ(TestFields(c).m_nChosenAxis, 1);
    EXPECT_EQ(Narrow(TestFields(c).m_popupText), k.text);
    const kyrGeomEntArray& lines = *c->PreviewArray(RPI_MEASURE_LINES, false);
    ASSERT_EQ(lines.GetSize(), 2);
    KyGePoint3d a, b;
    // Extension lines 0.1 d long, across the axis in the view (+Y for +d).
    ASSERT_TRUE(lines[0].getLine(a, b));
    EXPECT_TRUE(Near(a, centre) && Near(b, P(2000, 500 + 0.1 * k.moved)));
    ASSERT_TRUE(lines[1].getLine(a, b));
    // The offset follows the sign of the move: for -40 the second line stands at x = 1960 and runs
    // from y = 500 down to 496.
    EXPECT_TRUE(Near(a, P(2000 + k.moved, 500)) && Near(b, P(2000 + k.moved, 500 + 0.1 * k.moved)));
    KyrStringW text;
    ASSERT_TRUE(First(RPI_MEASURE_DIMENSIONS).getDimText(text));
    EXPECT_EQ(Narrow(text), k.text);
    EXPECT_TRUE(RouteWizardRecording().popupShown);
  }
}

// Axis 2 is preset so that the 0 read afterwards proves that the sphere cleared it. Returning to
// the sphere means "not moved along an axis", so there is no distance for the popup to show.
TEST_F(RouteMonitorTest, Mode8TheSphereClearsTheAxisAndHidesThePopup) {
  kyrGeomEntArray& sphere = *c->PreviewArray(RPI_MOVED_SPHERE);
  sphere.init(1, KYRGEOM_SPHERE);
  sphere[0].setSphere(P(0, 0), 10.0);
  TestFields(c).m_nChosenAxis = 2;
  TestFields(c).m_state.m_nPickedPoint = 1;
  EXPECT_EQ(Move(8, P(0, 0), Item(RPI_MOVED_SPHERE)), 1);
  EXPECT_EQ(TestFields(c).m_nChosenAxis, 0);
  EXPECT_EQ(TestFields(c).m_bSnapped, 1);
  EXPECT_FALSE(RouteWizardRecording().popupShown);
  // Nothing under the cursor and no point picked: not taken.
  EXPECT_EQ(Move(8, P(50, 50)), 0);
}

// ---- Modes 9, 10, 11: planes ----

TEST_F(RouteMonitorTest, Modes9To11PickAPlaneItsOffsetAndTheTargetPlane) {
  // The three modes are run in sequence on one command, because the offset of mode 10 is measured
  // from the plane that mode 9 stored.
  KyrEntityGeometry plane, point;
  // The normal has length 2 on purpose; were it stored as it is, distances measured along it would
  // be scaled as well.
  plane.setPlane(P(0, 0, 50), KyGeVector3d(0, 0, 2));
  point.setPoint(P(1, 2, 3));
  // Mode 9: only a plane is taken, kept with its unit normal.
  EXPECT_EQ(Move(9, P(0, 0), kyrWorkID(), point), 0);
  EXPECT_EQ(TestFields(c).m_bPlanePicked, 0);
  EXPECT_EQ(Move(9, P(0, 0), kyrWorkID(), plane), 1);
  EXPECT_EQ(TestFields(c).m_bPlanePicked, 1);
  EXPECT_TRUE(Near(TestFields(c).m_planeOrigin, P(0, 0, 50)));
  EXPECT_TRUE(Near(TestFields(c).m_planeNormal, KyGeVector3d(0, 0, 1)));
  // Mode 10: the cursor 62.4 above the plane reads 60 with the snap at 5; the popup's value
  // wins when "Measure distance" is down and is not written back.
  PipeDisplaySettings.routingSwitch = true;
  PipeDisplaySettings.routingStep = 5.0;
  Move(10, P(0, 0, 112.4));
  EXPECT_EQ(Narrow(TestFields(c).m_popupText), "60.000");
  // Emptied so that any write by the next move would be visible. Otherwise the old "60.000" could
  // hide whether the text was touched.
  TestFields(c).m_popupText.Empty();
  RouteWizardRecording().measureDown = true;
  RouteWizardRecording().values[RWC_POPUP_VALUE] = 33.0;
  Move(10, P(0, 0, 112.4));
  EXPECT_TRUE(TestFields(c).m_popupText.IsEmpty());
  RouteWizardRecording().measureDown = false;
  // Mode 11: a plane sphere or a picked point is taken, the target plane and empty space not.
  EXPECT_EQ(Move(11, P(0, 0), Item(RPI_PLANE_SPHERE_2)), 1);
  EXPECT_EQ(Move(11, P(0, 0), Item(RPI_TARGET_PLANE)), 0);
  EXPECT_EQ(Move(11, P(0, 0), kyrWorkID(), point), 1);
  EXPECT_EQ(Move(11, P(0, 0)), 0);
}

// ---- Modes 13 and 22: a branch point on a straight segment ----

TEST_F(RouteMonitorTest, Modes13And22PlaceTheBranchPoint) {
  // The line is 1000 long and the minimal length is 40, so the branch may lie only between 40 and
  // 960: 1200 becomes 960 and -100 becomes 40. 512.3 snaps to 510, and snapping the 487.7 left to
  // the end gives 490, the same place.
  struct Case {
    const char* name;
    int mode;
    double x; // the cursor (x, 30, 0)
    bool fromStart;
    std::optional<double> typed;
    double at;
    const char* popup;
  } cases[] = {
      {"512.3 snaps to 510", 13, 512.3, false, std::nullopt, 510, "490.0"},
      {"from the start", 13, 512.3, true, std::nullopt, 510, "510.0"},
      {"separate, the same place", 22, 512.3, false, std::nullopt, 510, "490.0"},
      {"beyond the end", 13, 1200, false, std::nullopt, 960, "40.0"},
      {"before the start", 13, -100, false, std::nullopt, 40, "960.0"},
      {"too near the start", 13, 20, false, std::nullopt, 40, "960.0"},
      {"250 typed from the end", 13, 512.3, false, 250.0, 750, "250.0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Renew();
    BuildL(M());
    Graphics();
    M().GetPipelineSettings().m_dMinStraight = 40.0;
    PipeDisplaySettings.routingSwitch = true;
    PipeDisplaySettings.routingStep = 5.0;
    // Chooses only the end from which the popup counts. The branch point stays at 510 while the
    // text changes from 490.0 to 510.0; a typed 250 counted from the end lands at 750.
    TestFields(c).m_state.m_bBranchFromStart = k.fromStart ? 1 : 0;
    RouteWizardRecording().measureDown = k.typed.has_value();
    if (k.typed)
      RouteWizardRecording().values[RWC_POPUP_VALUE] = *k.typed;
    // The cursor is 30 beside the line, yet the branch point must have y = 0: only its position
    // along the segment counts.
    EXPECT_EQ(Move(k.mode, P(k.x, 30), SegmentGraphics(2)), 1);
    EXPECT_EQ(TestFields(c).m_state.m_nPickedSegment, 2);
    EXPECT_TRUE(Near(TestFields(c).m_state.m_branchPoint, P(k.at, 0)));
    EXPECT_EQ(Narrow(TestFields(c).m_popupText), k.popup);
    const kyrGeomEntArray& dims = *c->PreviewArray(RPI_MEASURE_DIMENSIONS, false);
    ASSERT_EQ(dims.GetSize(), 2);
    KyrStringW first, second;
    dims[0].getDimText(first);
    dims[1].getDimText(second);
    char expected[2][32];
    // The two dimensions show the part before and the part after the branch, whichever end the
    // popup measures from, so they add up to 1000.
    std::snprintf(expected[0], 32, "%.1f", k.at);
    std::snprintf(expected[1], 32, "%.1f", 1000 - k.at);
    EXPECT_EQ(Narrow(first), expected[0]);
    EXPECT_EQ(Narrow(second), expected[1]);
    const kyrGeomEntArray& lines = *c->PreviewArray(RPI_MEASURE_LINES, false);
    ASSERT_EQ(lines.GetSize(), 3);
    // One extension line for each end of the segment and one at the branch, each 50 long towards
    // +Y and independent of the distances shown.
    const KyGePoint3d feet[3] = {P(0, 0), P(k.at, 0), P(1000, 0)};
    for (int i = 0; i < 3; ++i) {
      KyGePoint3d a, b;
      ASSERT_TRUE(lines[i].getLine(a, b));
      EXPECT_TRUE(Near(a, feet[i]) && Near(b, feet[i] + KyGeVector3d(0, 50, 0)));
    }
    EXPECT_TRUE(RouteWizardRecording().popupShown);
  }
}

// The arc pick is on a real segment and is refused for its kind; the second has no object at all.
// Neither may leave a picked segment behind, hence the -1 after both.
TEST_F(RouteMonitorTest, Modes13And22RefuseAnArcOrEmptySpace) {
  BuildLBL(M());
  Graphics();
  EXPECT_EQ(Move(13, P(950, 50), SegmentGraphics(4)), 0);
  EXPECT_EQ(Move(22, P(500, 500)), 0);
  EXPECT_EQ(TestFields(c).m_state.m_nPickedSegment, -1);
}

// ---- Modes 19, 20, 21: bend, unbend, combine ----

TEST_F(RouteMonitorTest, Modes19And21AtACorner) {
  // At a right angle a bend of radius 20 uses up 20 of each leg. Legs of 100 keep 80, but legs of
  // 25 keep 5, below the minimal 10, so bending is refused. Combining needs the opposite, two
  // lines that run on straight.
  struct Case {
    const char* name;
    double leg;     // both legs
    bool collinear; // the second leg runs on along X
    bool mode19, mode21;
  } cases[] = {
      {"right angle, legs 100", 100, false, true, false},
      {"right angle, legs 25", 25, false, false, false},
      {"collinear", 100, true, false, true},
  };
  for (const Case& k : cases)
    for (int mode : {19, 21}) {
      SCOPED_TRACE(std::string(k.name) + (mode == 19 ? " mode 19" : " mode 21"));
      Renew();
      AddPointAt(M(), P(100 - k.leg, 0));
      AddPointAt(M(), P(100, 0));
      AddLine(M(), 0, 1);
      AddPointAt(M(), k.collinear ? P(100 + k.leg, 0) : P(100, k.leg));
      AddLine(M(), 1, 3);
      Graphics();
      const bool expected = mode == 19 ? k.mode19 : k.mode21;
      EXPECT_EQ(Move(mode, P(100, 0), PointGraphics(1)), expected ? 1 : 0);
      EXPECT_EQ(Shown(RPI_SEGMENT_ARCS), expected && mode == 19);
      if (expected && mode == 19) {
        KyGeCircArc3d arc;
        ASSERT_TRUE(First(RPI_SEGMENT_ARCS).getArc(arc));
        // The centre lies 20 back along the first leg and 20 up the second, from (100,0) to
        // (80,20).
        EXPECT_TRUE(Near(arc.center(), P(80, 20)));
        EXPECT_NEAR(arc.radius(), 20.0, 1e-9);
      }
    }
}

// Previews what removing the bend would give: both legs are prolonged to the corner (1000,0) where
// they meet. Each line starts at the leg's far end, so the second runs from (1000,1000) back to
// the corner.
TEST_F(RouteMonitorTest, Mode20DrawsTheLegsToTheCorner) {
  BuildLBL(M());
  Graphics();
  EXPECT_EQ(Move(20, P(970, 30), SegmentGraphics(4)), 1);
  EXPECT_EQ(TestFields(c).m_state.m_nPickedSegment, 4);
  const kyrGeomEntArray& lines = *c->PreviewArray(RPI_SEGMENT_LINES, false);
  ASSERT_EQ(lines.GetSize(), 2);
  KyGePoint3d a, b;
  ASSERT_TRUE(lines[0].getLine(a, b));
  EXPECT_TRUE(Near(a, P(0, 0)) && Near(b, P(1000, 0)));
  ASSERT_TRUE(lines[1].getLine(a, b));
  EXPECT_TRUE(Near(a, P(1000, 1000)) && Near(b, P(1000, 0)));
  EXPECT_TRUE(Shown(RPI_SEGMENT_LINES));
  // A line is no bend to remove.
  EXPECT_EQ(Move(20, P(500, 0), SegmentGraphics(2)), 0);
  // The lines were visible after the previous move, so a refused pick must also take the old
  // preview away.
  EXPECT_FALSE(Shown(RPI_SEGMENT_LINES));
}

// ---- Modes 28, 30 to 35 and the UCS glyph ----

TEST_F(RouteMonitorTest, DimensionsMarkersAndFittings) {
  // All graphics are created before the table is filled, because the cases hold ids by value and
  // an id read too early would not belong to a drawn item.
  BuildL(M());
  Graphics();
  // A segment dimension of line 2 and the angle dimension at point 1.
  ASSERT_TRUE(M().CreateSegmentDimensionGraphics(M().FindSegment(2)));
  const kyrWorkID lineDimension = M().FindSegment(2)->m_idDimGraphics;
  ASSERT_TRUE(M().CreatePointDimensions(1));
  const auto* keys = M().GetDimensionKeysOf(1);
  ASSERT_TRUE(keys && keys->GetSize() > 0);
  // Copied out of the manager's list, so the later comparison does not depend on that list staying
  // as it is.
  const DimensionKey angleKey = (*keys)[0];
  const kyrWorkID angleDimension = M().FindDimension(angleKey)->m_idGraphics;
  // Fitting markers: point 1 (two segments) admits a tee (26), point 3 (one) a cap (40).
  M().FindPoint(1)->m_fittingKinds.Add(26);
  M().FindPoint(3)->m_fittingKinds.Add(40);
  // Sets the flag that mode 35 looks for on a point's marker. Point 3 lacks it and is refused in
  // that mode, although its marker is valid for mode 32.
  M().FindPoint(0)->m_dwFlags |= 0x40;
  for (int id : {0, 1, 3})
    ASSERT_TRUE(M().CreateFittingMarkerGraphics(M().FindPoint(id)));
  const auto marker = [&](int id) { return M().FindPoint(id)->m_idMarkerGraphics; };

  struct Case {
    const char* name;
    int mode;
    kyrWorkID object;
    BYTE accept;
  } cases[] = {
      {"28: a segment's dimension", 28, lineDimension, 1},
      {"28: a keyed dimension", 28, angleDimension, 1},
      {"28: a line is no dimension", 28, SegmentGraphics(2), 0},
      {"30: any marker", 30, marker(0), 1},
      {"31: a tee at two segments", 31, marker(1), 1},
      {"31: no tee at a route end", 31, marker(3), 0},
      {"32: a cap at one segment", 32, marker(3), 1},
      {"33: no cap kind at two segments", 33, marker(1), 0},
      {"35: a marked point's marker", 35, marker(0), 1},
      {"35: an unmarked point's marker", 35, marker(3), 0},
  };
  // The fields a hover may write are cleared before each case, so an answer cannot rest on what
  // the case before it found.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TestFields(c).m_state.m_nPickedSegment = -1;
    TestFields(c).m_state.m_dimension = DimensionKey();
    TestFields(c).m_nHoveredMarker = -1;
    TestFields(c).m_hoveredFitting = PartRecord();
    EXPECT_EQ(Move(k.mode, P(0, 0), k.object), k.accept);
  }
  // What the picks left.
  TestFields(c).m_state.m_nPickedSegment = -1;
  Move(28, P(0, 0), lineDimension);
  EXPECT_EQ(TestFields(c).m_state.m_nPickedSegment, 2);
  Move(28, P(0, 0), angleDimension);
  // The two kinds of dimension exclude each other: picking a keyed one stores its key and sets the
  // segment back to -1, which replaces the 2 from the move before.
  EXPECT_EQ(TestFields(c).m_state.m_nPickedSegment, -1);
  EXPECT_TRUE(TestFields(c).m_state.m_dimension == angleKey);
  TestFields(c).m_nHoveredMarker = -1;
  Move(32, P(0, 0), marker(3));
  EXPECT_EQ(TestFields(c).m_nHoveredMarker, 3);
  Move(35, P(0, 0), marker(0));
  // Mode 35 stores the point in a field of its own, separate from the hovered marker that mode 32
  // sets.
  EXPECT_EQ(TestFields(c).m_nHoveredFittingPoint, 0);
}

// Follows the highlight as the cursor goes from one fitting to another and then to empty space.
// The marked object has to be reset exactly when the hover leaves it, or a fitting would stay
// highlighted.
TEST_F(RouteMonitorTest, Mode35MarksTheHoveredFittingAndResetsTheLastOne) {
  BuildL(M());
  // The ids differ only in Data1 and the rest is zero, which is enough to keep the three objects
  // apart.
  const auto id = [](unsigned long n) {
    kyrWorkID made{};
    made.id.Data1 = n;
    return made;
  };
  const kyrWorkID tee = id(0x7001), section = id(0x7002), bendObject = id(0x7003);
  ASSERT_TRUE(M().AddPartRecord(PartRecord{tee, 26, 1}));
  ASSERT_TRUE(M().AddPartRecord(PartRecord{section, 38, 3}));
  // The section's record and this bend share the number 3, the only value that ties them together
  // here; it lets a hover over the section lead to bendObject.
  AssembledBendRecord bend;
  bend.m_nIds[0] = 3;
  bend.m_idBend = bendObject;
  ASSERT_TRUE(M().AddAssembledBend(bend));
  kytyp::ClearHostCalls();
  // Returns the state changes since the last call and empties the log, so each check covers just
  // one move. The 15 characters cut off are "IKyObjManager::", which leaves the bare method name.
  const auto states = []() {
    std::vector<std::string> out;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyObjManager::setObjectState" || call.call == "IKyObjManager::resetObjectState")
        out.push_back(call.call.substr(15));
    kytyp::ClearHostCalls();
    return out;
  };
  EXPECT_EQ(Move(35, P(0, 0), tee), 1);
  EXPECT_EQ(TestFields(c).m_hoveredFitting.m_idObject, tee);
  EXPECT_EQ(TestFields(c).m_hoveredFitting.m_nKind, 26);
  // No reset comes first, because nothing was marked before this move.
  EXPECT_EQ(states(), (std::vector<std::string>{"setObjectState"}));
  // Again over the same fitting: taken at once, marked again.
  EXPECT_EQ(Move(35, P(0, 0), tee), 1);
  EXPECT_EQ(states(), (std::vector<std::string>{"setObjectState"}));
  // The bend's section stands for the bend's own object.
  EXPECT_EQ(Move(35, P(0, 0), section), 1);
  EXPECT_EQ(TestFields(c).m_hoveredFitting.m_idObject, bendObject);
  // The order matters: the old fitting is released before the new one is marked.
  EXPECT_EQ(states(), (std::vector<std::string>{"resetObjectState", "setObjectState"}));
  EXPECT_EQ(Move(35, P(0, 0)), 0);
  EXPECT_EQ(TestFields(c).m_nHoveredFittingPoint, -1);
  EXPECT_TRUE(kyrIsNullWorkID(TestFields(c).m_hoveredFitting.m_idObject));
  // Leaving for empty space resets the last mark without setting another, and both the hovered
  // point and the hovered object are cleared.
  EXPECT_EQ(states(), (std::vector<std::string>{"resetObjectState"}));
}

// The glyph is recognised by its id before the rules of the mode count: modes such as 13 or 28,
// which refuse an unsuitable object, still answer 1 here.
TEST_F(RouteMonitorTest, TheUcsGlyphIsTakenInEveryModeAndTheViewStaysAsItIs) {
  BuildL(M());
  Graphics();
  for (int mode : {5, 6, 7, 8, 13, 19, 28, 35, 99}) {
    SCOPED_TRACE(mode);
    for (int item : {RPI_UCS_ARROW_Y, RPI_UCS_SQUARE_XZ}) {
      // A copy of the preview taken before the move. Equality afterwards shows that hovering over
      // the glyph only records its id and redraws nothing, also when the cursor passes from the
      // arrow to the square.
      const std::vector<std::string> before = kytyp::PreviewLines();
      EXPECT_EQ(Move(mode, P(0, 0), Item(item)), 1);
      EXPECT_EQ(TestFields(c).m_idHoveredGlyph, Item(item));
      EXPECT_EQ(kytyp::PreviewLines(), before);
    }
  }
}

// The return value is false for handled and unknown commands alike, as 7 shows, so it cannot tell
// whether a command had an effect; the state fields have to be read. A second 1645 switches the
// first flag back to 0.
TEST_F(RouteMonitorTest, MonitorCommandsFlipTheTwoDisplaySwitches) {
  EXPECT_FALSE(c->OnMonitorCommand(1645));
  EXPECT_EQ(TestFields(c).m_state.m_bShowAllUcs, 1);
  // The wizard's button has to follow the flag, or the dialog would show a state that the command
  // does not have.
  EXPECT_TRUE(RouteWizardRecording().buttons[1645]);
  EXPECT_FALSE(c->OnMonitorCommand(1658));
  EXPECT_EQ(TestFields(c).m_state.m_bShowAllDimensions, 1);
  EXPECT_FALSE(c->OnMonitorCommand(1645));
  EXPECT_EQ(TestFields(c).m_state.m_bShowAllUcs, 0);
  EXPECT_FALSE(c->OnMonitorCommand(7));
}

} // namespace routemonitor
