// The version-3 pipe on the 2D drafting hosts: the risers that lead ends along Z or off
// the plane into it, the rebuild of the path around the plan path, the axis curves and
// their offset contours, the outline, the drawing in its three views and its hand-over,
// the grip points, and the script function that redraws a pipe.
//
// R 50 and L 40 throughout (Dn 20, both ratios 2); t = tan 22.5 degrees. Expected
// numbers are worked out by hand from the constructions (see each table).

#include "Commands/PipeScriptFunctions.h"
#include "DuctoraModule.h"
#include "MonitorWindow.h"
#include "PipeToolsTestUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

namespace {

using namespace pipetest;

constexpr double t = 0.41421356237309503;
const double kQuarterPi = 0.7853981633974483;
const double kNaN = std::nan("");

class MonitorEnvironment : public testing::Environment {
public:
  void SetUp() override { monitor::Start(); }
};
const testing::Environment* const gMonitor = testing::AddGlobalTestEnvironment(new MonitorEnvironment);

std::vector<std::string> Traces() {
  std::vector<std::string> texts;
  for (const ReceivedRecord& r : monitor::Take())
    texts.emplace_back(r.text.begin(), r.text.end());
  return texts;
}
bool Traced(const std::vector<std::string>& traces, const std::string& text) {
  for (const std::string& line : traces)
    if (line.find(text) != std::string::npos)
      return true;
  return false;
}

double Value(double v) { return v; }

// An expected row: point, bulge (0 for a plain row) and centre.
struct Row {
  double x, y, z;
  double bulge = 0;
  double cx = 0, cy = 0, cz = 0;
};

void ExpectRow(const PathArcVertex& got, const Row& want) {
  EXPECT_NEAR(Value(got.x), want.x, 1e-9);
  EXPECT_NEAR(Value(got.y), want.y, 1e-9);
  EXPECT_NEAR(Value(got.z), want.z, 1e-9);
  EXPECT_NEAR(Value(got.bulge), want.bulge, 1e-9);
  if (want.bulge != 0) {
    EXPECT_EQ(Value(got.radius), 50);
    EXPECT_NEAR(Value(got.cx), want.cx, 1e-9);
    EXPECT_NEAR(Value(got.cy), want.cy, 1e-9);
    EXPECT_NEAR(Value(got.cz), want.cz, 1e-9);
  } else {
    EXPECT_EQ(Value(got.radius), 0);
  }
}

PathArcVertex R3(double x, double y, double bulge = 0, double cx = 0, double cy = 0) {
  PathArcVertex r;
  r.x = x, r.y = y;
  if (bulge != 0)
    r.radius = std::hypot(x - cx, y - cy), r.bulge = bulge, r.cx = cx, r.cy = cy;
  return r;
}

// Fixture F: one left bend of radius 50 in the plane +Z.
std::vector<PathArcVertex> PlanF() { return {R3(0, 0), R3(100, 0, t, 100, 50), R3(150, 50), R3(150, 200)}; }
// U: two left bends.
std::vector<PathArcVertex> PlanU() {
  return {R3(0, 0), R3(100, 0, t, 100, 50), R3(150, 50), R3(150, 150, t, 100, 150), R3(100, 200), R3(0, 200)};
}

class PipeDraw : public PipeHost {
protected:
  // As the pipe host sets up and tears down, but the windows stay: the debug monitor is
  // one of them.
  void SetUp() override {
    kytyp::ResetHost();
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::NewDocument(u"pipes");
    Host(1, 0x1000);
    ASSERT_TRUE(monitor::Running());
    monitor::Take();
  }
  void TearDown() override {
    UnregisterPipeParamReactor();
    kytyp::ResetHost();
  }
  // A pipe on the 2D host whose version-3 block holds the rows.
  kyrWorkID PlanPipe(const std::vector<PathArcVertex>& rows, int startCode = 1, int endCode = 1,
                     const std::vector<kytyp::ParamImage>& params = InternalConePipe(20, 2)) {
    const kyrWorkID id = AddPart(params);
    PathInput in;
    in.startCode = startCode, in.finishCode = endCode, in.diameter = 20, in.wall = 2;
    in.arcs = rows;
    SetBytes(id, Block(3, in));
    return id;
  }
  // The engine on it with the path loaded.
  MObjPtr<CManipulationTools> Loaded(const kyrWorkID& id) {
    MObjPtr<CManipulationTools> tools = Ready(id);
    EXPECT_EQ(tools->LoadPath(), S_OK);
    return tools;
  }
  static void SetView(const kyrWorkID& id, const char16_t* view) {
    Edit(id, [&](kytyp::EntityImage& image) { image.part->viewName = view; });
  }
  static kytyp::PartImage Part(const kyrWorkID& id) { return *kytyp::HostObjectImage(id)->part; }
  // An engine with the riser sizes and nothing else.
  MObjPtr<CManipulationTools> Bare() {
    MObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(nullptr));
    tools->m_minBendRadius = 50;
    tools->m_minStraight = 40;
    tools->m_planeNormal = KyGeVector3d::kZAxis;
    return tools;
  }
};

void ExpectLine(const KyrEntityGeometry& item, KyGePoint3d a, KyGePoint3d b, double tol = 1e-9) {
  KyGePoint3d p, q;
  ASSERT_TRUE(item.getLine(p, q));
  ExpectPoint(p, a.x, a.y, a.z, tol);
  ExpectPoint(q, b.x, b.y, b.z, tol);
}

void ExpectArc(const KyrEntityGeometry& item, KyGePoint3d centre, double r, KyGePoint3d from, KyGePoint3d to) {
  KyGeCircArc3d arc;
  ASSERT_TRUE(item.getArc(arc));
  ExpectPoint(arc.center(), centre.x, centre.y, centre.z);
  EXPECT_NEAR(arc.radius(), r, 1e-9);
  ExpectPoint(arc.startPoint(), from.x, from.y, from.z);
  ExpectPoint(arc.endPoint(), to.x, to.y, to.z);
}

// ---------------------------------------------------------------------------------
// Risers

enum Builder { kTurn, kThree, kFive };

TEST_F(PipeDraw, Risers) {
  const KyGeVector3d X(1, 0, 0), Z(0, 0, 1), back(-1, 0, 0);
  const struct {
    const char* name;
    Builder builder;
    KyGePoint3d S;
    KyGeVector3d s;
    KyGePoint3d E;
    KyGeVector3d e;
    HRESULT result;
    int count;
    int first; // index of the first expected row
    std::vector<Row> rows;
  } cases[] = {
      // Forward from S: L along +X, centre 50 below, L down.
      {"turn",
       kTurn,
       {0, 0, 0},
       X,
       {0, 0, 0},
       Z,
       S_OK,
       4,
       0,
       {{0, 0, 0}, {40, 0, 0, -t, 40, 0, -50}, {90, 0, -50}, {90, 0, -90}}},
      // Up 2(R + L) = 180, over, back down to R above the plane, into it 3R + L = 190 on.
      {"three up",
       kThree,
       {0, 0, 0},
       Z,
       {500, 0, 0},
       back,
       S_OK,
       8,
       0,
       {{0, 0, 0},
        {0, 0, 180, -t, 50, 0, 180},
        {50, 0, 230},
        {90, 0, 230, -t, 90, 0, 180},
        {140, 0, 180},
        {140, 0, 50, t, 190, 0, 50},
        {190, 0, 0},
        {500, 0, 0}}},
      {"three down",
       kThree,
       {0, 0, 0},
       -Z,
       {500, 0, 0},
       back,
       S_OK,
       8,
       0,
       {{0, 0, 0},
        {0, 0, -180, t, 50, 0, -180},
        {50, 0, -230},
        {90, 0, -230, t, 90, 0, -180},
        {140, 0, -180},
        {140, 0, -50, -t, 190, 0, -50},
        {190, 0, 0},
        {500, 0, 0}}},
      {"three vertical both", kThree, {0, 0, 0}, Z, {500, 0, 0}, Z, E_NOTIMPL, 0, 0, {}},
      {"turn vertical both", kTurn, {0, 0, 0}, Z, {500, 0, 0}, -Z, E_NOTIMPL, 0, 0, {}},
      // The turn rises away from the plane (centre 50 above), then the three bends rise on
      // from z 150 by 180 and come down to 50 above the plane.
      {"five start above",
       kFive,
       {0, 0, 100},
       X,
       {500, 0, 0},
       back,
       S_OK,
       10,
       0,
       {{0, 0, 100},
        {40, 0, 100, t, 40, 0, 150},
        {90, 0, 150},
        {90, 0, 330, -t, 140, 0, 330},
        {140, 0, 380},
        {180, 0, 380, -t, 180, 0, 330},
        {230, 0, 330},
        {230, 0, 50, t, 280, 0, 50},
        {280, 0, 0},
        {500, 0, 0}}},
      {"five start at 1000", kFive, {0, 0, 1000}, X, {500, 0, 0}, back, S_OK, 10, 8, {{280, 0, 0}, {500, 0, 0}}},
      // Mirror image below the plane: the turn goes down, the three bends come up.
      {"five start below",
       kFive,
       {0, 0, -100},
       X,
       {500, 0, 0},
       back,
       S_OK,
       10,
       1,
       {{40, 0, -100, -t, 40, 0, -150},
        {90, 0, -150},
        {90, 0, -330, t, 140, 0, -330},
        {140, 0, -380},
        {180, 0, -380, t, 180, 0, -330},
        {230, 0, -330},
        {230, 0, -50, -t, 280, 0, -50},
        {280, 0, 0}}},
      // The end 100 above the plane: the turn reaches it from above (bend 410 to 460 at
      // z 150), the three bends rise from the plane at x 220 to 380 and come down to it.
      {"five end above",
       kFive,
       {0, 0, 0},
       X,
       {500, 0, 100},
       back,
       S_OK,
       10,
       0,
       {{0, 0, 0},
        {220, 0, 0, -t, 220, 0, 50},
        {270, 0, 50},
        {270, 0, 330, t, 320, 0, 330},
        {320, 0, 380},
        {360, 0, 380, t, 360, 0, 330},
        {410, 0, 330},
        {410, 0, 150, t, 460, 0, 150},
        {460, 0, 100},
        {500, 0, 100}}},
      {"five in the plane", kFive, {0, 0, 0.00005}, X, {500, 0, 0}, back, E_FAIL, 0, 0, {}},
      {"five both off", kFive, {0, 0, 100}, X, {500, 0, 100}, back, E_NOTIMPL, 0, 0, {}},
  };
  MObjPtr<CManipulationTools> tools = Bare();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PipeConnection task;
    task.m_pntStart = c.S, task.m_vecStartDir = c.s, task.m_pntEnd = c.E, task.m_vecEndDir = c.e;
    KyrArray<PathArcVertex> rows;
    rows.Add(PathArcVertex()); // emptied first
    const HRESULT hr = c.builder == kTurn    ? tools->BuildVerticalTurn(task, rows)
                       : c.builder == kThree ? tools->BuildThreeSegmentConnection(task, rows)
                                             : tools->BuildFiveSegmentConnection(task, rows);
    EXPECT_EQ(hr, c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(rows.GetSize(), 0);
      continue;
    }
    ASSERT_EQ(rows.GetSize(), c.count);
    for (size_t i = 0; i < c.rows.size(); ++i) {
      SCOPED_TRACE(i + c.first);
      ExpectRow(rows[static_cast<int>(i) + c.first], c.rows[i]);
    }
    for (int i = 0; i < rows.GetSize(); ++i)
      EXPECT_EQ(rows[i].ucsLink, 0);
  }
}

// Every run of a five-segment riser is at least L long and its last rows lie in the plane,
// from any height.
TEST_F(PipeDraw, FiveSegmentLandsFromAnyHeight) {
  MObjPtr<CManipulationTools> tools = Bare();
  for (double z : {0.001, 1.0, 100.0, 1000.0, -3000.0}) {
    for (bool atStart : {true, false}) {
      SCOPED_TRACE(testing::Message() << z << (atStart ? " start" : " end"));
      PipeConnection task;
      task.m_pntStart = KyGePoint3d(0, 0, atStart ? z : 0);
      task.m_vecStartDir = KyGeVector3d(1, 0, 0);
      task.m_pntEnd = KyGePoint3d(800, 0, atStart ? 0 : z);
      task.m_vecEndDir = KyGeVector3d(-1, 0, 0);
      KyrArray<PathArcVertex> rows;
      ASSERT_EQ(tools->BuildFiveSegmentConnection(task, rows), S_OK);
      const int plane = atStart ? 8 : 1; // the row where the riser meets the plane
      EXPECT_NEAR(Value(rows[plane].z), 0, 1e-9);
      for (int i = 0; i + 1 < rows.GetSize(); ++i) {
        if (Value(rows[i].bulge) != 0)
          continue; // a bend
        const KyGePoint3d a(rows[i].x, rows[i].y, rows[i].z), b(rows[i + 1].x, rows[i + 1].y, rows[i + 1].z);
        EXPECT_GE(a.distanceTo(b), 40 - 1e-9) << "run from row " << i;
      }
    }
  }
}

// ---------------------------------------------------------------------------------
// Sections and rebuild

// s plan rows along +X, 200 apart.
KyrArray<PathArcVertex> Straights(int s) {
  KyrArray<PathArcVertex> rows;
  for (int i = 0; i < s; ++i)
    rows.Add(R3(1000 + 200.0 * i, 0));
  return rows;
}

TEST_F(PipeDraw, RebuildPathAddsRisers) {
  const KyGeVector3d X(1, 0, 0), Z(0, 0, 1);
  const struct {
    const char* name;
    int s;
    KyGeVector3d startDir;
    double startZ;
    KyGeVector3d endDir;
    double endZ;
    int records; // 7 + (s - 2) + 1 along Z, 9 + ... off the plane
  } cases[] = {
      {"plain", 3, X, 0, -X, 0, 3},
      {"start up, 2", 2, Z, 0, -X, 0, 8},
      {"start up, 4", 4, Z, 0, -X, 0, 10},
      {"start down, 6", 6, -Z, 0, -X, 0, 12},
      {"finish up, 4", 4, X, 0, Z, 0, 10},
      {"both along Z, 4", 4, Z, 0, -Z, 0, 16},
      {"start off the plane, 4", 4, X, 100, -X, 0, 12},
      {"finish off the plane, 4", 4, X, 0, -X, -70, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CManipulationTools> tools = Bare();
    tools->m_sections = Straights(c.s);
    tools->m_startPoint = KyGePoint3d(1000, 0, c.startZ);
    tools->m_startDir = c.startDir;
    tools->m_endPoint = KyGePoint3d(1000 + 200.0 * (c.s - 1), 0, c.endZ);
    tools->m_endDir = c.endDir;
    ASSERT_EQ(tools->RebuildPath(), S_OK);
    ASSERT_EQ(tools->m_arcVertices.GetSize(), c.records);
    // The records split back into the same plan path.
    const KyrArray<PathArcVertex> sections = tools->m_sections;
    ASSERT_EQ(tools->BuildSections(), S_OK);
    ASSERT_EQ(tools->m_sections.GetSize(), c.s);
    for (int i = 0; i < c.s; ++i) {
      EXPECT_NEAR(Value(tools->m_sections[i].x), Value(sections[i].x), 1e-9) << i;
      EXPECT_NEAR(Value(tools->m_sections[i].z), 0, 1e-9) << i;
    }
  }
}

TEST_F(PipeDraw, RebuildPathStartRiserRows) {
  MObjPtr<CManipulationTools> tools = Bare();
  tools->m_sections = Straights(3);
  tools->m_startPoint = KyGePoint3d(1000, 0, 0);
  tools->m_startDir = KyGeVector3d(0, 0, 1);
  tools->m_endPoint = KyGePoint3d(1400, 0, 0);
  tools->m_endDir = KyGeVector3d(-1, 0, 0);
  ASSERT_EQ(tools->RebuildPath(), S_OK);
  ASSERT_EQ(tools->m_arcVertices.GetSize(), 9);
  // The riser towards section 1 (+X): up 180, the seventh row 190 on in the plane.
  ExpectRow(tools->m_arcVertices[1], {1000, 0, 180, -t, 1050, 0, 180});
  ExpectRow(tools->m_arcVertices[6], {1190, 0, 0});
  ExpectRow(tools->m_arcVertices[7], {1200, 0, 0});
  ExpectRow(tools->m_arcVertices[8], {1400, 0, 0});
}

TEST_F(PipeDraw, RebuildPathRefusals) {
  MObjPtr<CManipulationTools> tools = Bare();
  tools->m_startDir = KyGeVector3d(0, 0, 1);
  tools->m_endDir = KyGeVector3d(1, 0, 0);
  tools->m_arcVertices = Straights(5);
  // One section with a riser: nothing to lead the riser to, and nothing changed.
  tools->m_sections = Straights(1);
  EXPECT_EQ(tools->RebuildPath(), E_INVALIDARG);
  EXPECT_EQ(tools->m_arcVertices.GetSize(), 5);
  // No sections: nothing to build.
  tools->m_sections.RemoveAll();
  EXPECT_EQ(tools->RebuildPath(), 1);
  EXPECT_EQ(tools->m_arcVertices.GetSize(), 0);
}

// ---------------------------------------------------------------------------------
// Axis, contours, outline of fixture F

TEST_F(PipeDraw, AxisCurvesOfF) {
  MObjPtr<CManipulationTools> tools = Loaded(PlanPipe(PlanF()));
  ASSERT_EQ(tools->m_sections.GetSize(), 4);
  kyrGeomEntArray axis;
  ASSERT_EQ(tools->BuildAxisCurves(axis), S_OK);
  ASSERT_EQ(axis.GetSize(), 3);
  ExpectLine(axis[0], {0, 0, 0}, {100, 0, 0});
  ExpectArc(axis[1], {100, 50, 0}, 50, {100, 0, 0}, {150, 50, 0});
  ExpectLine(axis[2], {150, 50, 0}, {150, 200, 0});
  // 100 + 50 pi / 2 + 150.
  EXPECT_NEAR(tools->m_axisLength, 328.539816, 1e-6);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(axis[i].getColor(), 0xFF000000u);
    EXPECT_EQ(axis[i].getAttributes(), 4u);
  }
  // A right bend (bulge -t) is found as the arc that runs back from its end.
  tools->m_sections[1].bulge = -t;
  tools->m_sections[1].cy = -50;
  tools->m_sections[2].y = -50;
  tools->m_sections[3].y = -200;
  ASSERT_EQ(tools->BuildAxisCurves(axis), S_OK);
  ExpectArc(axis[1], {100, -50, 0}, 50, {150, -50, 0}, {100, 0, 0});

  tools->m_sections.RemoveAll();
  EXPECT_EQ(tools->BuildAxisCurves(axis), 1);
  EXPECT_EQ(axis.GetSize(), 0);
}

TEST_F(PipeDraw, OffsetContoursOfF) {
  const struct {
    double angle, distance;
    double y0;     // the first line runs at this y
    double radius; // the bend
    double x2;     // the last line runs at this x
  } cases[] = {
      {std::numbers::pi / 2, 10, 10, 40, 140},
      {-std::numbers::pi / 2, 10, -10, 60, 160},
      {std::numbers::pi / 2, 8, 8, 42, 142},
      {-std::numbers::pi / 2, 8, -8, 58, 158},
  };
  MObjPtr<CManipulationTools> tools = Loaded(PlanPipe(PlanF()));
  kyrGeomEntArray axis, contour;
  ASSERT_EQ(tools->BuildAxisCurves(axis), S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angle << " " << c.distance);
    ASSERT_EQ(tools->BuildOffsetContour(c.angle, c.distance, axis, contour), S_OK);
    ASSERT_EQ(contour.GetSize(), 3);
    ExpectLine(contour[0], {0, c.y0, 0}, {100, c.y0, 0});
    ExpectArc(contour[1], {100, 50, 0}, c.radius, {100, c.y0, 0}, {c.x2, 50, 0});
    ExpectLine(contour[2], {c.x2, 50, 0}, {c.x2, 200, 0});
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(contour[i].getAttributes(), 1u);
  }
  // Refusals, and a bend offset inwards beyond its radius.
  EXPECT_EQ(tools->BuildOffsetContour(std::numbers::pi / 2, 0, axis, contour), E_INVALIDARG);
  EXPECT_EQ(tools->BuildOffsetContour(0, 10, axis, contour), E_INVALIDARG);
  ASSERT_EQ(tools->BuildOffsetContour(std::numbers::pi / 2, 60, axis, contour), S_OK);
  KyGeCircArc3d arc;
  ASSERT_TRUE(contour[1].getArc(arc));
  EXPECT_EQ(arc.radius(), 1e-4);
}

void ExpectPolyline(const kyrPline3d& pline, const std::vector<KyGePoint3d>& points,
                    const std::vector<double>& bulges) {
  ASSERT_EQ(pline.numVerts(), static_cast<int>(points.size()));
  EXPECT_TRUE(pline.isClosed());
  ExpectVector(pline.normal(), 0, 0, 1);
  for (int i = 0; i < pline.numVerts(); ++i) {
    SCOPED_TRACE(i);
    ExpectPoint(pline.vertexAt(i), points[i].x, points[i].y, points[i].z);
    EXPECT_NEAR(pline.bulgeAt(i), bulges[i], 1e-9);
  }
}

TEST_F(PipeDraw, OutlineAndWallsOfF) {
  MObjPtr<CManipulationTools> tools = Loaded(PlanPipe(PlanF()));
  kyrGeomEntArray axis, outer1, outer2, inner1, inner2;
  ASSERT_EQ(tools->BuildAxisCurves(axis), S_OK);
  ASSERT_EQ(tools->BuildOffsetContour(std::numbers::pi / 2, 10, axis, outer1), S_OK);
  ASSERT_EQ(tools->BuildOffsetContour(-std::numbers::pi / 2, 10, axis, outer2), S_OK);
  ASSERT_EQ(tools->BuildOffsetContour(std::numbers::pi / 2, 8, axis, inner1), S_OK);
  ASSERT_EQ(tools->BuildOffsetContour(-std::numbers::pi / 2, 8, axis, inner2), S_OK);
  kyrPline3d outline;
  ASSERT_EQ(tools->BuildFillContour(outer1, outer2, outline), S_OK);
  ExpectPolyline(
      outline,
      {{0, 10, 0}, {100, 10, 0}, {140, 50, 0}, {140, 200, 0}, {160, 200, 0}, {160, 50, 0}, {100, -10, 0}, {0, -10, 0}},
      {0, t, 0, 0, 0, -t, 0, 0});

  // Walls only in the section view.
  kyrPline3d wall;
  EXPECT_EQ(tools->BuildWallSection(1, outer1, inner1, wall), S_OK);
  EXPECT_EQ(wall.numVerts(), 0);
  tools->m_viewMode = 1;
  ASSERT_EQ(tools->BuildWallSection(1, outer1, inner1, wall), S_OK);
  ExpectPolyline(
      wall,
      {{0, 10, 0}, {100, 10, 0}, {140, 50, 0}, {140, 200, 0}, {142, 200, 0}, {142, 50, 0}, {100, 8, 0}, {0, 8, 0}},
      {0, t, 0, 0, 0, -t, 0, 0});
  ASSERT_EQ(tools->BuildWallSection(2, outer2, inner2, wall), S_OK);
  ExpectPolyline(
      wall,
      {{0, -10, 0}, {100, -10, 0}, {160, 50, 0}, {160, 200, 0}, {158, 200, 0}, {158, 50, 0}, {100, -8, 0}, {0, -8, 0}},
      {0, t, 0, 0, 0, -t, 0, 0});

  // An end along Z closes with a half circle across the end.
  tools->m_endCode = 5;
  ASSERT_EQ(tools->BuildFillContour(outer1, outer2, outline), S_OK);
  EXPECT_EQ(outline.bulgeAt(3), -1.0);
  EXPECT_EQ(outline.bulgeAt(7), 0.0);
}

// A damaged plan path (odd row count), or curves that do not match it, is refused before
// any row or curve is read.
TEST_F(PipeDraw, DamagedPlanPathIsRefused) {
  MObjPtr<CManipulationTools> tools = Loaded(PlanPipe(PlanF()));
  kyrGeomEntArray axis, outer1, outer2, faces;
  ASSERT_EQ(tools->BuildAxisCurves(axis), S_OK);
  ASSERT_EQ(tools->BuildOffsetContour(std::numbers::pi / 2, 10, axis, outer1), S_OK);
  ASSERT_EQ(tools->BuildOffsetContour(-std::numbers::pi / 2, 10, axis, outer2), S_OK);
  kyrGeomEntArray shortContour = outer1, shortAxis = axis;
  shortContour.RemoveAt(2, 1);
  shortAxis.RemoveAt(1, 2);
  kyrPline3d pline;
  tools->m_viewMode = 1;
  tools->m_endCode = 2;
  EXPECT_EQ(tools->BuildFillContour(shortContour, shortContour, pline), E_FAIL);
  EXPECT_EQ(tools->BuildWallSection(1, shortContour, shortContour, pline), E_FAIL);
  EXPECT_EQ(tools->BuildWallSection(1, outer1, shortContour, pline), E_FAIL);
  EXPECT_EQ(tools->BuildEndFace(false, false, shortAxis, faces), E_FAIL);
  EXPECT_EQ(tools->BuildOffsetContour(std::numbers::pi / 2, 10, shortAxis, faces), E_FAIL);

  KyrArray<KyGePoint3d> grips;
  int straight = 0, kind = 0;
  for (int n : {1, 3, 5}) {
    SCOPED_TRACE(n);
    tools->m_sections.SetSize(n);
    kyrGeomEntArray oddAxis;
    ASSERT_EQ(tools->BuildAxisCurves(oddAxis), S_OK);
    EXPECT_EQ(tools->BuildOffsetContour(std::numbers::pi / 2, 10, oddAxis, faces), n == 1 ? E_INVALIDARG : E_FAIL);
    EXPECT_EQ(tools->BuildEndFace(true, false, oddAxis, faces), n == 1 ? 1 : E_FAIL);
    EXPECT_EQ(tools->CollectGripPoints(grips), E_FAIL);
    EXPECT_EQ(tools->LocateGripPoint(0, straight, kind), E_FAIL);
  }
}

// ---------------------------------------------------------------------------------
// The drawing and its hand-over

struct ViewCase {
  const char16_t* view;
  int count;
  int hatches; // at the front
};

TEST_F(PipeDraw, DrawingOfFInEachView) {
  const ViewCase cases[] = {{u"Front", 9, 0}, {u"Section view", 17, 2}, {u"Fill", 10, 1}};
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(std::string(c.view, c.view + std::char_traits<char16_t>::length(c.view)));
    const kyrWorkID id = PlanPipe(PlanF());
    SetView(id, c.view);
    MObjPtr<CManipulationTools> tools = Loaded(id);
    kytyp::ClearHostCalls();
    ASSERT_EQ(tools->BuildPipeDrawing(1), S_OK);

    // The hand-over, in order.
    std::vector<std::string> order;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call.find("Geometry") != std::string::npos || call.call.find("Outlines") != std::string::npos ||
          call.call.find("GripPoints") != std::string::npos || call.call.find("update") != std::string::npos ||
          call.call.find("bindObjectId") != std::string::npos || call.call.find("getFlags") != std::string::npos)
        order.push_back(call.call + (call.call.find("update") != std::string::npos
                                         ? " " + std::string(call.args[1].begin(), call.args[1].end())
                                         : ""));
    EXPECT_EQ(order, (std::vector<std::string>{"IKyPartObject::getGripPoints", "IKyPartObject::getEntityGeometry",
                                               "IKyPartObject::getGeometry", "IKyPartObject::update -1",
                                               "IKyPartObject::getOutlines", "IKyObjManager::bindObjectId",
                                               "IKyPartObject::getFlags"}));

    const kytyp::PartImage part = Part(id);
    EXPECT_EQ(part.flags, 0x2041u);
    ASSERT_EQ(part.geometry.size(), static_cast<size_t>(c.count));
    EXPECT_EQ(part.entityGeometry, part.geometry);
    ASSERT_EQ(part.outlines.size(), 1u);
    kyrPline3d outline;
    ASSERT_TRUE(part.outlines[0].getPolyline(outline));
    EXPECT_EQ(outline.numVerts(), 8);
    ASSERT_EQ(part.grips.size(), 2u);
    ExpectPoint(part.grips[0], 100, 0, 0);
    ExpectPoint(part.grips[1], 150, 50, 0);

    // Hatches first: the walls tagged 102 then 101, or the solid fill 103 of the outline.
    const int tags[2] = {c.hatches == 1 ? 103 : 102, 101};
    for (int i = 0; i < c.hatches; ++i) {
      SCOPED_TRACE(i);
      const KyrEntityGeometry& item = part.geometry[i];
      kyrHatch hatch;
      ASSERT_TRUE(item.getHatch(hatch));
      int tag = 0;
      EXPECT_TRUE(item.getIProperty(256, &tag));
      EXPECT_EQ(tag, tags[i]);
      EXPECT_EQ(item.getAttributes(), 4u);
      EXPECT_EQ(item.getColor(), 0xFF000000u);
      if (c.hatches == 1) {
        EXPECT_TRUE(hatch.isSolid());
        EXPECT_EQ(hatch.boundary(), outline);
      } else {
        EXPECT_FALSE(hatch.isSolid());
        EXPECT_EQ(hatch.angle(), kQuarterPi);
        EXPECT_EQ(hatch.scale(), 1.0);
        EXPECT_EQ(hatch.boundary().numVerts(), 8);
      }
    }
    // Then the axis and the two outer contours; the inner contours last.
    const int h = c.hatches;
    ExpectLine(part.geometry[h + 0], {0, 0, 0}, {100, 0, 0});
    ExpectLine(part.geometry[h + 3], {0, 10, 0}, {100, 10, 0});
    ExpectLine(part.geometry[h + 6], {0, -10, 0}, {100, -10, 0});
    if (c.hatches == 2) {
      ExpectLine(part.geometry[h + 9], {0, 8, 0}, {100, 8, 0});
      ExpectLine(part.geometry[h + 14], {158, 50, 0}, {158, 200, 0});
    }
  }
}

TEST_F(PipeDraw, OutlineListStartsAnewWithEachDrawing) {
  const kyrWorkID id = PlanPipe(PlanF());
  MObjPtr<CManipulationTools> tools = Loaded(id);
  ASSERT_EQ(tools->BuildPipeDrawing(0), S_OK);
  ASSERT_EQ(tools->BuildPipeDrawing(0), S_OK);
  EXPECT_EQ(Part(id).outlines.size(), 1u);
  EXPECT_EQ(Part(id).geometry.size(), 9u);
}

TEST_F(PipeDraw, SectionViewWithAnEndAlongZIsDrawnAsFront) {
  const kyrWorkID id = PlanPipe(PlanF(), 1, 5);
  SetView(id, u"Section view");
  MObjPtr<CManipulationTools> tools = Loaded(id);
  ASSERT_EQ(tools->m_endCode, 5);
  ASSERT_EQ(tools->BuildPipeDrawing(0), S_OK);
  EXPECT_EQ(tools->m_viewMode, 0);
  const kytyp::PartImage part = Part(id);
  ASSERT_EQ(part.geometry.size(), 10u);
  EXPECT_EQ(part.geometry[0].getType(), KYRGEOM_LINE); // no hatch
  // The half circle of the pipe's diameter about the end (150, 200), bulging on along +Y.
  KyGeCircArc3d arc;
  ASSERT_TRUE(part.geometry[9].getArc(arc));
  ExpectPoint(arc.center(), 150, 200, 0);
  EXPECT_NEAR(arc.radius(), 10, 1e-9);
  ExpectVector(arc.normal(), 0, 0, 1);
  ExpectPoint(arc.evalPoint((arc.startAng() + arc.endAng()) / 2), 150, 210, 0);
  EXPECT_EQ(part.geometry[9].getAttributes(), 1u);
}

TEST_F(PipeDraw, ConeStart) {
  // External cone: D 24 over Dn 20, wall 2. Slant 2 / sin 33 = 3.672157, shoulder
  // 1.54 cos 57 = 0.838744, cone length 2 / tan 33 + shoulder = 3.918474.
  const kyrWorkID id = PlanPipe(PlanF(), 2, 1, ExternalConePipe(20, 24, 2));
  MObjPtr<CManipulationTools> tools = Loaded(id);
  ASSERT_EQ(tools->m_startCode, 2);
  EXPECT_NEAR(tools->m_coneLength, 3.918474, 1e-6);
  ASSERT_EQ(tools->BuildPipeDrawing(0), S_OK);
  const kytyp::PartImage part = Part(id);
  ASSERT_EQ(part.geometry.size(), 15u); // 9 and the axis extension and five profile lines
  ExpectLine(part.geometry[0], {3.918474, 0, 0}, {100, 0, 0}, 1e-6);
  ExpectLine(part.geometry[3], {3.918474, 10, 0}, {100, 10, 0}, 1e-6);
  ExpectLine(part.geometry[9], {3.918474, 0, 0}, {0, 0, 0}, 1e-6);
  EXPECT_EQ(part.geometry[9].getAttributes(), 4u);
  // O1 (3.918474, 10), C1 = O1 + slant (-cos 33, sin 33) = (0.838744, 12), C2 = C1 + 1.54
  // (-cos 57, -sin 57) = (0, 10.708447), C3, C4, O2 mirrored.
  const KyGePoint3d profile[6] = {{3.918474, 10, 0},  {0.838744, 12, 0},  {0, 10.708447, 0},
                                  {0, -10.708447, 0}, {0.838744, -12, 0}, {3.918474, -10, 0}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ExpectLine(part.geometry[10 + i], profile[i], profile[i + 1], 1e-6);
    EXPECT_EQ(part.geometry[10 + i].getAttributes(), 1u);
  }
  KyGePoint3d a, b;
  part.geometry[10].getLine(a, b);
  EXPECT_NEAR(a.distanceTo(b), 3.672157, 1e-6);
  part.geometry[11].getLine(a, b);
  EXPECT_NEAR(a.x - b.x, 0.838744, 1e-6);
}

TEST_F(PipeDraw, ShortStraightAtAConeEndIsCutBack) {
  // The last straight (2) is shorter than the cone length: the axis ends 3.918474 short of
  // the end, never past it.
  const kyrWorkID id =
      PlanPipe({R3(0, 0), R3(100, 0, t, 100, 50), R3(150, 50), R3(150, 52)}, 1, 2, ExternalConePipe(20, 24, 2));
  MObjPtr<CManipulationTools> tools = Loaded(id);
  ASSERT_EQ(tools->BuildPipeDrawing(0), S_OK);
  ExpectLine(Part(id).geometry[2], {150, 50 - 3.918474, 0}, {150, 52 - 3.918474, 0}, 1e-6);
}

TEST_F(PipeDraw, Highlight) {
  const struct {
    int first, count;
    std::vector<int> lit; // drawing items in the highlight colour
  } cases[] = {{1, 1, {1, 4, 7}}, {-1, 1, {}}, {0, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const kyrWorkID id = PlanPipe(PlanF());
    MObjPtr<CManipulationTools> tools = Loaded(id);
    tools->m_selFirst = c.first;
    tools->m_selCount = c.count;
    ASSERT_EQ(tools->BuildPipeDrawing(0), S_OK);
    const kytyp::PartImage part = Part(id);
    for (int i = 0; i < 9; ++i) {
      const bool lit = std::find(c.lit.begin(), c.lit.end(), i) != c.lit.end();
      EXPECT_EQ(part.geometry[i].getColor(), lit ? 0x00FF00u : 0xFF000000u) << i;
    }
  }
}

// A bend record whose centre does not fit its radius and ends: the drawing draws its chord. No
// stored path is read so (the reader refuses it), so the record is put into the plan path as an
// edit would hand it to the drawing.
TEST_F(PipeDraw, ArcRecordThatMatchesNoCandidateIsDrawnAsItsChord) {
  MObjPtr<CManipulationTools> tools = Loaded(PlanPipe(PlanF()));
  tools->m_sections[1].cy = 40;
  monitor::Take();
  kyrGeomEntArray axis;
  ASSERT_EQ(tools->BuildAxisCurves(axis), S_OK);
  ExpectLine(axis[1], {100, 0, 0}, {150, 50, 0});
  EXPECT_TRUE(Traced(Traces(), "Can't create valid Arc"));
  // The chord counts in the length.
  EXPECT_NEAR(tools->m_axisLength, 250 + std::hypot(50, 50), 1e-9);
}

TEST_F(PipeDraw, NotFiniteDrawingIsNotHandedOver) {
  const kyrWorkID id = PlanPipe(PlanF());
  MObjPtr<CManipulationTools> tools = Loaded(id);
  ASSERT_EQ(tools->BuildPipeDrawing(0), S_OK);
  const kytyp::PartImage before = Part(id);
  tools->m_sections[3].y = kNaN;
  monitor::Take();
  kytyp::ClearHostCalls();
  EXPECT_EQ(tools->BuildPipeDrawing(0), E_FAIL);
  const std::vector<std::string> traces = Traces();
  // Every bad item is reported: the last axis line and the two contour lines after it.
  int reported = 0;
  for (const std::string& line : traces)
    reported += line.find("Found not initialized KYRGeometryObject!") != std::string::npos;
  EXPECT_GE(reported, 3);
  EXPECT_TRUE(Traced(traces, "Found not initialized KYRGeometryObject! : 2 - Line"));
  EXPECT_EQ(Part(id), before);
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    EXPECT_EQ(call.call.find("update"), std::string::npos);
}

// ---------------------------------------------------------------------------------
// Grips

TEST_F(PipeDraw, Grips) {
  const struct {
    const char* name;
    std::vector<PathArcVertex> rows;
    std::vector<KyGePoint3d> grips;
    std::vector<std::array<int, 3>> places; // grip, straight, kind
  } cases[] = {
      {"straight", {R3(0, 0), R3(100, 0)}, {}, {}},
      {"F", PlanF(), {{100, 0, 0}, {150, 50, 0}}, {{0, 0, 2}, {1, 3, 0}}},
      {"U", PlanU(), {{100, 0, 0}, {150, 100, 0}, {100, 200, 0}}, {{0, 0, 2}, {1, 2, 1}, {2, 5, 0}}},
      // Rows 1, the middle of 2 and 3, 3, 4, the middle of 4 and 5, 6.
      {"eight rows",
       {R3(0, 0), R3(100, 0, t, 100, 50), R3(150, 50), R3(150, 150, -t, 200, 150), R3(200, 200),
        R3(300, 200, t, 300, 250), R3(350, 250), R3(350, 400)},
       {{100, 0, 0}, {150, 100, 0}, {150, 150, 0}, {200, 200, 0}, {250, 200, 0}, {350, 250, 0}},
       {{0, 0, 2}, {1, 2, 1}, {2, 2, 2}, {3, 4, 0}, {4, 4, 1}, {5, 7, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CManipulationTools> tools = Bare();
    for (const PathArcVertex& r : c.rows)
      tools->m_sections.Add(r);
    KyrArray<KyGePoint3d> grips;
    grips.Add(KyGePoint3d()); // emptied first
    ASSERT_EQ(tools->CollectGripPoints(grips), S_OK);
    ASSERT_EQ(grips.GetSize(), static_cast<int>(c.grips.size()));
    for (int i = 0; i < grips.GetSize(); ++i)
      ExpectPoint(grips[i], c.grips[i].x, c.grips[i].y, c.grips[i].z);
    for (const auto& p : c.places) {
      int straight = -9, kind = -9;
      EXPECT_EQ(tools->LocateGripPoint(p[0], straight, kind), S_OK) << p[0];
      EXPECT_EQ(straight, p[1]) << p[0];
      EXPECT_EQ(kind, p[2]) << p[0];
    }
    int straight = 0, kind = 0;
    EXPECT_EQ(tools->LocateGripPoint(-1, straight, kind), E_INVALIDARG);
    EXPECT_EQ(tools->LocateGripPoint(grips.GetSize(), straight, kind), E_INVALIDARG);
  }
  MObjPtr<CManipulationTools> empty = Bare();
  KyrArray<KyGePoint3d> grips;
  int straight = 0, kind = 0;
  EXPECT_EQ(empty->CollectGripPoints(grips), E_FAIL);
  EXPECT_EQ(empty->LocateGripPoint(0, straight, kind), E_FAIL);
}

// ---------------------------------------------------------------------------------
// The script function

class UpdatePipeDrawFunction : public PipeDraw {
protected:
  void SetUp() override {
    PipeDraw::SetUp();
    HostKind = 1;
    HostSubtype = 0x1000;
  }
  void TearDown() override {
    HostKind = 0;
    HostSubtype = 0;
    PipeDraw::TearDown();
  }
};

TEST_F(UpdatePipeDrawFunction, DrawsRebuildsAndSaves) {
  const kyrWorkID id = PlanPipe(PlanF());
  const std::vector<BYTE> before = Bytes(id);
  EXPECT_EQ(UpdatePipeDraw(0, nullptr, id, nullptr), 1);
  EXPECT_EQ(Part(id).geometry.size(), 9u);
  // Saved anew (a new stamp), with the same records: F has no risers.
  const std::vector<BYTE> after = Bytes(id);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_TRUE(std::equal(after.begin() + 52, after.end(), before.begin() + 52));

  EXPECT_EQ(UpdatePipeDraw(0, nullptr, AddPart(InternalConePipe(20, 2)), nullptr), 0);
  EXPECT_EQ(UpdatePipeDraw(0, nullptr, kyrGenerateWorkID(), nullptr), E_POINTER);
  // Without an object there is nothing to do.
  EXPECT_EQ(UpdatePipeDraw(0, nullptr, kyrWorkID(), nullptr), 0);
}

TEST_F(UpdatePipeDrawFunction, ThreeDimensionalHostsAnswerAtOnce) {
  const kyrWorkID id = PlanPipe(PlanF());
  for (const auto& [kind, type] : {std::pair{1, 0x2000}, std::pair{16, 0}}) {
    HostKind = kind;
    HostSubtype = type;
    kytyp::ClearHostCalls();
    EXPECT_EQ(UpdatePipeDraw(0, nullptr, id, nullptr), 1);
    EXPECT_TRUE(kytyp::TakeHostCalls().empty());
  }
  EXPECT_TRUE(Part(id).geometry.empty());
}

TEST_F(UpdatePipeDrawFunction, FirstFailureEndsItAndNothingIsSaved) {
  // A wall of half the diameter leaves no inner contour: the drawing fails.
  const kyrWorkID id = PlanPipe(PlanF(), 1, 1, InternalConePipe(20, 10));
  const std::vector<BYTE> before = Bytes(id);
  monitor::Take();
  EXPECT_EQ(UpdatePipeDraw(0, nullptr, id, nullptr), E_INVALIDARG);
  EXPECT_EQ(Bytes(id), before);
  EXPECT_TRUE(Part(id).geometry.empty());
  EXPECT_TRUE(Traced(Traces(), "ERRRET : "));
}

// ---------------------------------------------------------------------------------
// Seeds of fuzz_pipe_draw: the first byte picks the view (low two bits) and the pipe kind
// (bit 2 an external-cone pipe), the rest is a block the engine itself wrote. Set
// KY_UPDATE_SEEDS=1 to write them afresh.
TEST_F(PipeDraw, FuzzSeedsAreWriterOutput) {
  struct Seed {
    const char* name;
    int selector;
    std::vector<PathArcVertex> rows;
    int startCode, endCode;
  };
  const Seed seeds[] = {
      {"f_front", 0, PlanF(), 1, 1},
      {"f_section", 1, PlanF(), 1, 1},
      {"f_fill", 2, PlanF(), 1, 1},
      {"u_section_cone_ends", 5, PlanU(), 2, 2},
      {"f_section_end_along_z", 1, PlanF(), 1, 5},
      {"straight_fill", 2, {R3(0, 0), R3(100, 0)}, 1, 1},
  };
  const std::string folder = std::string(KY_SOURCE_DIR) + "/fuzz/corpus/fuzz_pipe_draw/";
  const bool update = std::getenv("KY_UPDATE_SEEDS") != nullptr;
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    const kyrWorkID id = AddPart((seed.selector & 4) ? ExternalConePipe(20, 24, 2) : InternalConePipe(20, 2));
    MObjPtr<CManipulationTools> tools = Ready(id);
    tools->m_version = 3;
    tools->m_startCode = seed.startCode;
    tools->m_endCode = seed.endCode;
    for (const PathArcVertex& r : seed.rows)
      tools->m_arcVertices.Add(r);
    ASSERT_EQ(tools->SavePath(0, 1), S_OK);
    std::vector<BYTE> bytes = Bytes(id);
    bytes.insert(bytes.begin(), static_cast<BYTE>(seed.selector));
    const std::string path = folder + seed.name;
    if (update) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    const std::vector<BYTE> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(stored.size(), 52u);
    // Equal but for the time stamp of the write.
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + 37, bytes.begin()));
    EXPECT_TRUE(std::equal(stored.begin() + 53, stored.end(), bytes.begin() + 53, bytes.end()));
  }
}

} // namespace
