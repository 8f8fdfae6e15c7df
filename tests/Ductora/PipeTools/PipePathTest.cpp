// The pipe engine's path: load into world coordinates, save back as a pipe-local block
// (byte for byte against the manager's own writer), failed saves that keep the old bytes,
// the plan path of version-3 pipes, the path end, and FillPathFromEntity.

#include "Commands/PipeScriptFunctions.h"
#include "PipeToolsTestUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using namespace pipetest;

// The fields of the packed path records, by value (no reference to a misaligned double).
double Value(double v) { return v; }

// A fixed clock, so that a block written by the engine and one written by the manager's
// writer sequence carry the same stamp.
SYSTEMTIME Clock() {
  SYSTEMTIME t{};
  t.wYear = 2026, t.wMonth = 3, t.wDay = 4, t.wHour = 5, t.wMinute = 6, t.wSecond = 7, t.wMilliseconds = 89;
  return t;
}

class PipePath : public PipeHost {
protected:
  void SetUp() override {
    PipeHost::SetUp();
    kywin::SetClock(Clock());
  }
  // The stamp as GetSystemTime gives it (the day of the week filled in).
  static SYSTEMTIME Stamp() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return now;
  }
  // A pipe on the 3D host placed at (1000, 0, 0) with X (0, 1, 0) and Y (-1, 0, 0): local
  // (x, y, z) is world (1000 - y, x, z).
  kyrWorkID PlacedPipe(int version, const PathInput& in) {
    Host(1, 0x2000);
    const kyrWorkID id = AddPart(InternalConePipe(20, 2));
    Place(id, {1000, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    SetBytes(id, Block(version, in));
    return id;
  }
  static PathInput ThreePoints(int innerUcs = 0) {
    PathInput in;
    in.startCode = 2;
    in.finishCode = 1;
    in.diameter = 20;
    in.wall = 2;
    in.stamp = Stamp();
    in.vertices = {V(0, 0, 0), V(100, 0, 0, 50, innerUcs), V(100, 50, 0)};
    return in;
  }
};

TEST_F(PipePath, LoadGivesWorldCoordinates) {
  MObjPtr<CManipulationTools> tools = Ready(PlacedPipe(2, ThreePoints()));
  ASSERT_EQ(tools->LoadPath(), S_OK);
  ASSERT_EQ(tools->m_points.GetSize(), 3);
  ExpectPoint(tools->m_points[0], 1000, 0, 0);
  ExpectPoint(tools->m_points[1], 1000, 100, 0);
  ExpectPoint(tools->m_points[2], 950, 100, 0);
  ASSERT_EQ(tools->m_vertices.GetSize(), 3);
  EXPECT_EQ(Value(tools->m_vertices[2].x), 950);
  EXPECT_EQ(Value(tools->m_vertices[1].radius), 50);
  EXPECT_EQ(tools->m_rows[1].number, 2);
  EXPECT_EQ(tools->m_rows[1].radius, 50);
  EXPECT_EQ(tools->m_startCode, 2);
}

TEST_F(PipePath, RowFlags) {
  const struct {
    int innerUcs;
    int inner;
  } cases[] = {{1, 0}, {0, PATHROW_FIXED}, {-1, PATHROW_FIXED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.innerUcs);
    MObjPtr<CManipulationTools> tools = Ready(PlacedPipe(2, ThreePoints(c.innerUcs)));
    ASSERT_EQ(tools->LoadPath(), S_OK);
    EXPECT_EQ(tools->m_rows[0].flags, 0x42);
    EXPECT_EQ(tools->m_rows[1].flags, c.inner);
    EXPECT_EQ(tools->m_rows[2].flags, 0x42);
  }
}

// Loaded and saved again unchanged, a block of every version comes back byte for byte.
TEST_F(PipePath, RoundTripIsByteForByte) {
  for (int version : {1, 2, 3, 4}) {
    SCOPED_TRACE(version);
    PathInput in = ThreePoints(1);
    if (version == 3) {
      in.vertices.clear();
      PathArcVertex bend = A(60, 0, 0);
      bend.radius = 40, bend.bulge = 0.41421356237309503, bend.cx = 60, bend.cy = 40, bend.ucsLink = 2;
      in.arcs = {A(0, 0, 0), bend, A(100, 40, 0), A(100, 50, 0)};
    }
    const kyrWorkID id = PlacedPipe(version, in);
    const std::vector<BYTE> before = Bytes(id);
    MObjPtr<CManipulationTools> tools = Ready(id);
    ASSERT_EQ(tools->LoadPath(), S_OK);
    for (const auto& [source, arcs] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{2, 0}}) {
      if (version == 3)
        break;
      SCOPED_TRACE(source);
      ASSERT_EQ(tools->SavePath(source, arcs), S_OK);
      EXPECT_EQ(Bytes(id), before);
    }
    if (version == 3) {
      ASSERT_EQ(tools->SavePath(3, 1), S_OK);
      EXPECT_EQ(Bytes(id), before);
    }
  }
}

TEST_F(PipePath, ArraysStayWorldAfterASave) {
  MObjPtr<CManipulationTools> tools = Ready(PlacedPipe(4, ThreePoints()));
  ASSERT_EQ(tools->LoadPath(), S_OK);
  for (int source : {0, 1, 2}) {
    SCOPED_TRACE(source);
    ASSERT_EQ(tools->SavePath(source, 0), S_OK);
    ExpectPoint(tools->m_points[2], 950, 100, 0);
    EXPECT_EQ(tools->m_rows[2].x, 950);
    EXPECT_EQ(Value(tools->m_vertices[2].x), 950);
  }
}

// The store writes no path for a pipe of sizes no pipe may have (Dn above 0, the wall from 0 to
// below half of Dn, as the pipe command refuses them by name), whoever set them: E_INVALIDARG,
// the block as it was. Before, a wall of 40 on Dn 57 was stored.
TEST_F(PipePath, NoPathIsStoredForSizesNoPipeMayHave) {
  const struct {
    double diameter, wall;
    HRESULT saved;
  } cases[] = {{57, 3, S_OK},
               {57, 0, S_OK},
               {57, 40, E_INVALIDARG},
               {57, 57, E_INVALIDARG},
               {57, 28.5, E_INVALIDARG},
               {0, 0, E_INVALIDARG},
               {-57, 3, E_INVALIDARG},
               {57, -1, E_INVALIDARG}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wall);
    const kyrWorkID id = PlacedPipe(2, ThreePoints());
    const std::vector<BYTE> before = Bytes(id);
    MObjPtr<CManipulationTools> tools = Ready(id);
    ASSERT_EQ(tools->LoadPath(), S_OK);
    tools->m_diameter = c.diameter;
    tools->m_wall = c.wall;
    tools->m_points[2] = KyGePoint3d(900, 100, 0);
    EXPECT_EQ(tools->SavePath(1, 0), c.saved);
    EXPECT_EQ(Bytes(id) == before, c.saved != S_OK);
  }
}

// Source 1 takes the points of m_points and the radii and UCS links of m_rows.
TEST_F(PipePath, SaveFromPointsTakesRadiiFromRows) {
  const kyrWorkID id = PlacedPipe(2, ThreePoints());
  MObjPtr<CManipulationTools> tools = Ready(id);
  ASSERT_EQ(tools->LoadPath(), S_OK);
  tools->m_points[2] = KyGePoint3d(900, 100, 0); // local (100, 100, 0)
  tools->m_rows[1].radius = 30;
  tools->m_rows[1].ucsLink = 5;
  ASSERT_EQ(tools->SavePath(1, 0), S_OK);
  PathInput expected = ThreePoints();
  expected.vertices = {V(0, 0, 0), V(100, 0, 0, 30, 5), V(100, 100, 0)};
  EXPECT_EQ(Bytes(id), Block(2, expected));
}

TEST_F(PipePath, StampIsTheClock) {
  const kyrWorkID id = PlacedPipe(4, ThreePoints());
  MObjPtr<CManipulationTools> tools = Ready(id);
  ASSERT_EQ(tools->LoadPath(), S_OK);
  SYSTEMTIME later = Clock();
  later.wYear = 2030;
  kywin::SetClock(later);
  ASSERT_EQ(tools->SavePath(0, 0), S_OK);
  std::vector<BYTE> bytes = Bytes(id);
  BYTE* block = bytes.data();
  ASSERT_EQ(tools->m_pExDataMgr->SetExDataPtr(&block, -1, bytes.size()), S_OK);
  SYSTEMTIME stamp{};
  ASSERT_EQ(tools->m_pExDataMgr->GetTimeStamp(&stamp), S_OK);
  EXPECT_EQ(stamp.wYear, 2030);
  EXPECT_EQ(stamp.wMonth, 3);
  EXPECT_EQ(stamp.wSecond, 7);
  EXPECT_EQ(stamp.wMilliseconds, 89);
}

// A save that fails anywhere leaves the pipe's bytes exactly as they were.
TEST_F(PipePath, FailedSavesKeepTheOldBytes) {
  const struct {
    const char* what;
    int source;
    std::function<void(CManipulationTools&)> change;
    HRESULT result;
  } cases[] = {
      // Points on along the last straight: a path the store takes, but not in a version-2 block,
      // refused by the test of the whole path before anything is written.
      {"22 rows in version 2", 0,
       [](CManipulationTools& t) {
         while (t.m_rows.GetSize() < 22) {
           PathRow next = t.m_rows[t.m_rows.GetSize() - 1];
           next.x -= 10;
           t.m_rows.Add(next);
         }
       },
       kPathTooManyRows},
      {"empty path", 0, [](CManipulationTools& t) { t.ClearPath(); }, E_INVALIDARG},
      {"fewer points than rows", 1, [](CManipulationTools& t) { t.m_points.RemoveAt(2, 1); }, E_INVALIDARG},
      {"unknown source", 7, [](CManipulationTools&) {}, E_INVALIDARG},
      {"unknown version", 0, [](CManipulationTools& t) { t.m_version = 9; }, E_NOTIMPL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const kyrWorkID id = PlacedPipe(2, ThreePoints());
    const std::vector<BYTE> before = Bytes(id);
    MObjPtr<CManipulationTools> tools = Ready(id);
    ASSERT_EQ(tools->LoadPath(), S_OK);
    c.change(*tools);
    EXPECT_EQ(tools->SavePath(c.source, 0), c.result);
    EXPECT_EQ(Bytes(id), before);
  }
}

// The store takes no path that its test of the whole shape refuses (a row beyond the drawing's
// reach, a bend whose two rows lie at one point, a straight of no length, a bend that is no arc
// of its radius), whatever computed it; its refusal keeps the old bytes and names the point at
// fault. Rows just inside the reach are taken.
TEST_F(PipePath, StoreRefusesRowsNoPathMayHold) {
  const auto bend = [](PathArcVertex& r, double cx, double cy) {
    r.radius = 40, r.bulge = 0.41421356237309503, r.cx = cx, r.cy = cy;
  };
  const struct {
    const char* what;
    int version;
    int source;
    std::function<void(CManipulationTools&)> change;
    HRESULT result;
    int point = 0; // the point the refusal names
  } cases[] = {
      {"a row beyond the reach", 2, 0, [](CManipulationTools& t) { t.m_rows[2].x = 1.0000000005e12; }, kPathBeyondReach,
       3},
      {"a point beyond the reach", 4, 1, [](CManipulationTools& t) { t.m_points[1].y = -2e11; }, kPathBeyondReach},
      {"a vertex beyond the reach", 2, 2, [](CManipulationTools& t) { t.m_vertices[0].z = 1e15; }, kPathBeyondReach},
      {"a row not a number", 2, 0, [](CManipulationTools& t) { t.m_rows[1].y = std::nan(""); }, kPathBeyondReach},
      {"a row just inside the reach", 2, 0, [](CManipulationTools& t) { t.m_rows[2].x = 1e11; }, S_OK},
      {"the bend's two rows at one point", 2, 0,
       [](CManipulationTools& t) { t.m_rows[2].x = t.m_rows[1].x, t.m_rows[2].y = t.m_rows[1].y; }, kPathBendCollapsed},
      {"a bend's point on the next", 4, 1, [](CManipulationTools& t) { t.m_points[0] = t.m_points[1]; },
       kPathBendCollapsed},
      {"a record beyond the reach", 3, -1, [](CManipulationTools& t) { t.m_arcVertices[3].x = -1e12; },
       kPathBeyondReach},
      {"a bend centre beyond the reach", 3, -1, [&](CManipulationTools& t) { bend(t.m_arcVertices[1], 2e11, 40); },
       kPathBeyondReach},
      {"a bend whose end is its start", 3, -1,
       [](CManipulationTools& t) {
         t.m_arcVertices[2].x = t.m_arcVertices[1].x, t.m_arcVertices[2].y = t.m_arcVertices[1].y;
       },
       kPathBendCollapsed},
      // The last straight runs on along -X in the world: its end far out along it.
      {"a record just inside the reach", 3, -1, [](CManipulationTools& t) { t.m_arcVertices[3].x = -9.9e10; }, S_OK},
      {"a straight of no length", 2, 1, [](CManipulationTools& t) { t.m_points[1] = t.m_points[2]; },
       kPathBendCollapsed, 2},
      {"the first straight of no length", 3, -1,
       [](CManipulationTools& t) { t.m_arcVertices[0].x = t.m_arcVertices[1].x, t.m_arcVertices[0].y = 60; },
       kPathPointsTogether, 1},
      {"a bend radius off its centre", 3, -1, [](CManipulationTools& t) { t.m_arcVertices[1].radius = 50; },
       kPathBendMisshapen, 2},
      {"a bend longer than its straights", 2, 0, [](CManipulationTools& t) { t.m_rows[1].radius = 120; },
       kPathBendMisshapen, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PathInput in = ThreePoints(1);
    if (c.version == 3) {
      in.vertices.clear();
      PathArcVertex first = A(60, 0, 0);
      bend(first, 60, 40);
      in.arcs = {A(0, 0, 0), first, A(100, 40, 0), A(100, 50, 0)};
    }
    const kyrWorkID id = PlacedPipe(c.version, in);
    const std::vector<BYTE> before = Bytes(id);
    MObjPtr<CManipulationTools> tools = Ready(id);
    ASSERT_EQ(tools->LoadPath(), S_OK);
    c.change(*tools);
    const HRESULT saved = c.version == 3 ? tools->SavePath(3, 1) : tools->SavePath(c.source, 0);
    EXPECT_EQ(saved, c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(Bytes(id), before);
      EXPECT_EQ(tools->m_shapeFault.code, c.result);
      if (c.point != 0) {
        EXPECT_EQ(tools->m_shapeFault.point, c.point);
      }
    } else {
      EXPECT_NE(Bytes(id), before);
    }
  }
}

// ---- The whole shape of a stored path ----

// The bulge of a quarter bend, tan(22.5 degrees), and of a bend of 2 atan(1/2) (cos 0.6, sin 0.8).
constexpr double kShapeQuarter = 0.41421356237309503;
const double kShapeS = std::sqrt(5.0) - 2.0;

PathArcVertex ShapeRecord(double x, double y, double z = 0) {
  PathArcVertex r;
  r.x = x, r.y = y, r.z = z;
  return r;
}

PathArcVertex ShapeBend(KyGePoint3d at, double radius, double bulge, KyGePoint3d centre) {
  PathArcVertex r = ShapeRecord(at.x, at.y, at.z);
  r.radius = radius, r.bulge = bulge, r.cx = centre.x, r.cy = centre.y, r.cz = centre.z;
  return r;
}

PathVertex ShapeCorner(double x, double y, double z, double radius = 0) {
  PathVertex v;
  v.x = x, v.y = y, v.z = z, v.radius = radius;
  return v;
}

PathShapeFault ShapeOf(const std::vector<PathArcVertex>& records) {
  KyrArray<PathArcVertex> array;
  for (const PathArcVertex& r : records)
    array.Add(r);
  return CheckPathShape(KyrArray<PathVertex>(), array);
}

PathShapeFault ShapeOf(const std::vector<PathVertex>& vertices) {
  KyrArray<PathVertex> array;
  for (const PathVertex& v : vertices)
    array.Add(v);
  return CheckPathShape(array, KyrArray<PathArcVertex>());
}

// One bend of radius 50 at (100, 0), turning left by a quarter: its centre (100, 50), its end
// (150, 50) worked out by hand; then on along +Y.
std::vector<PathArcVertex> ShapeL() {
  return {ShapeRecord(0, 0), ShapeBend({100, 0, 0}, 50, kShapeQuarter, {100, 50, 0}), ShapeRecord(150, 50),
          ShapeRecord(150, 200)};
}

// Arc records that pass: the paths the product stores, each bend worked out by hand.
TEST(PathShape, SoundArcRecordsPass) {
  const struct {
    const char* name;
    std::vector<PathArcVertex> records;
  } cases[] = {
      {"a straight", {ShapeRecord(0, 0), ShapeRecord(300, 0)}},
      {"a quarter bend to the left", ShapeL()},
      {"a quarter bend to the right",
       {ShapeRecord(0, 0), ShapeBend({100, 0, 0}, 50, -kShapeQuarter, {100, -50, 0}), ShapeRecord(150, -50),
        ShapeRecord(150, -200)}},
      // A half circle between straights 100 apart, and the one the end reset makes of it with
      // the start moved 20 aside: radius 60, centre (40, 40), from (40, -20) to (40, 100).
      {"a half circle",
       {ShapeRecord(0, 0), ShapeBend({1000, 0, 0}, 50, 1, {1000, 50, 0}), ShapeRecord(1000, 100), ShapeRecord(0, 100)}},
      {"the half circle of a reset start",
       {ShapeRecord(-100, -20), ShapeBend({40, -20, 0}, 60, 1, {40, 40, 0}), ShapeRecord(40, 100),
        ShapeRecord(0, 100)}},
      // Two bends of 53.13 degrees, left then right: (140, 20) = (100, 50) + 50 (0.8, -0.6), the
      // straight on along (0.6, 0.8) to (260, 180), the second bend about (300, 150) to (300, 200).
      {"an S",
       {ShapeRecord(0, 0), ShapeBend({100, 0, 0}, 50, kShapeS, {100, 50, 0}), ShapeRecord(140, 20),
        ShapeBend({260, 180, 0}, 50, -kShapeS, {300, 150, 0}), ShapeRecord(300, 200), ShapeRecord(400, 200)}},
      // A start along Z: up 180, over, down into the plane at (190, 0), bends standing across it.
      {"a riser",
       {ShapeRecord(0, 0, 0), ShapeBend({0, 0, 180}, 50, -kShapeQuarter, {50, 0, 180}), ShapeRecord(50, 0, 230),
        ShapeBend({90, 0, 230}, 50, -kShapeQuarter, {90, 0, 180}), ShapeRecord(140, 0, 180),
        ShapeBend({140, 0, 50}, 50, kShapeQuarter, {190, 0, 50}), ShapeRecord(190, 0, 0),
        ShapeBend({300, 0, 0}, 50, kShapeQuarter, {300, 50, 0}), ShapeRecord(350, 50, 0), ShapeRecord(350, 300, 0)}},
      // A bend of 30 degrees 5e9 out (pipe_long_legs.kys), coordinates as stored there.
      {"far from the origin",
       {ShapeRecord(0, 0), ShapeBend({4999999986.60254, 0, 0}, 50, 0.13165249758739583, {4999999986.60254, 50, 0}),
        ShapeRecord(5000000011.60254, 6.698729810778066), ShapeRecord(9330127018.922194, 2499999999.9999995)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PathShapeFault fault = ShapeOf(c.records);
    EXPECT_EQ(fault.code, S_OK);
    EXPECT_EQ(fault.point, 0);
  }
}

// Each rule broken alone in arc records: refused by that rule, naming the first point at fault
// (from 1).
TEST(PathShape, ArcRecordsBreakingOneRuleAreRefused) {
  const double nan = std::nan("");
  const auto changed = [](std::function<void(std::vector<PathArcVertex>&)> change) {
    std::vector<PathArcVertex> records = ShapeL();
    change(records);
    return records;
  };
  const struct {
    const char* name;
    std::vector<PathArcVertex> records;
    HRESULT code;
    int point;
  } cases[] = {
      {"no record", {}, E_INVALIDARG, 0},
      {"one record", {ShapeRecord(0, 0)}, E_INVALIDARG, 0},
      {"a point not a number", changed([&](auto& r) { r[3].y = nan; }), kPathBeyondReach, 4},
      {"a point beyond the reach along its straight", changed([](auto& r) { r[3].y = 2e11; }), kPathBeyondReach, 4},
      {"an infinite point", changed([](auto& r) { r[0].x = -INFINITY; }), kPathBeyondReach, 1},
      // About (0, 1.5e11) from (0, 0) along +X by 1e-3 radians: its end 1.5e8 on, 75000 up.
      {"a bend centre beyond the reach",
       {ShapeRecord(-100, 0), ShapeBend({0, 0, 0}, 1.5e11, std::tan(1e-3 / 4), {0, 1.5e11, 0}),
        ShapeRecord(1.5e11 * std::sin(1e-3), 1.5e11 * (1 - std::cos(1e-3))),
        ShapeRecord(1.5e11 * std::sin(1e-3) + 100 * std::cos(1e-3),
                    1.5e11 * (1 - std::cos(1e-3)) + 100 * std::sin(1e-3))},
       kPathBeyondReach,
       2},
      {"the first record begins a bend", changed([](auto& r) {
         r[0] = ShapeBend({0, 0, 0}, 50, 0.5, {0, 50, 0});
       }),
       kPathMalformed, 1},
      {"the last record begins a bend", changed([](auto& r) {
         r[3] = ShapeBend({150, 200, 0}, 50, 0.5, {200, 200, 0});
       }),
       kPathMalformed, 4},
      // The records are packed: their fields are swapped by value.
      {"a bend begins on the bend's end row", changed([](auto& r) {
         const double bulge = r[1].bulge;
         r[1].bulge = r[2].bulge, r[2].bulge = bulge;
       }),
       kPathMalformed, 3},
      {"a bulge that is not a number on an end row", changed([&](auto& r) { r[2].bulge = nan; }), kPathMalformed, 3},
      {"an odd count", changed([](auto& r) { r.push_back(ShapeRecord(150, 300)); }), kPathMalformed, 5},
      {"the bend's two rows at one point", changed([](auto& r) { r[2].x = r[1].x, r[2].y = r[1].y; }),
       kPathBendCollapsed, 2},
      {"a straight of no length", {ShapeRecord(0, 0), ShapeRecord(0, 0)}, kPathPointsTogether, 1},
      {"the first straight of no length", changed([](auto& r) { r[0].x = 100 - 5e-5; }), kPathPointsTogether, 1},
      {"a radius off the centre's distance", changed([](auto& r) { r[1].radius = 60; }), kPathBendMisshapen, 2},
      {"a radius 1e-4 off it", changed([](auto& r) { r[1].radius = 50 + 1.5e-4; }), kPathBendMisshapen, 2},
      // The first straight 10 lower, the bend's start with it: 60 from the centre, while the arc
      // of radius 50 from there still ends on the next row along both tangents.
      {"a bend's start off its radius", changed([](auto& r) { r[0].y = -10, r[1].y = -10; }), kPathBendMisshapen, 2},
      // The end row 10 up with its straight: 50.99 from the centre.
      {"an end off the radius", changed([](auto& r) { r[2].y = 60, r[3].y = 210; }), kPathBendMisshapen, 2},
      {"a straight before the bend off its tangent", changed([](auto& r) { r[0].y = -20; }), kPathBendMisshapen, 2},
      {"a straight after the bend off its tangent", changed([](auto& r) { r[3].x = 200; }), kPathBendMisshapen, 2},
      // A bulge of tan(15 degrees) sweeps 60 degrees: the arc ends short of the next row.
      {"a bulge of another sweep", changed([](auto& r) { r[1].bulge = std::tan(std::numbers::pi / 12); }),
       kPathBendMisshapen, 2},
      // The same arc run backwards against the straight before it.
      {"a bend running back from its straight", changed([](auto& r) { r[0].x = 200; }), kPathBendMisshapen, 2},
      {"a radius not a number", changed([&](auto& r) { r[1].radius = nan; }), kPathBendMisshapen, 2},
      {"a radius of 0", changed([](auto& r) { r[1].radius = 0; }), kPathBendMisshapen, 2},
      // A half circle of radius 1e-4 about (10, 1e-4): its start on the radius, its end 2e-4 on,
      // both straights along its tangents; only the radius, no more than 1e-4, is at fault.
      {"a radius of 1e-4",
       {ShapeRecord(0, 0), ShapeBend({10, 0, 0}, 1e-4, 1, {10, 1e-4, 0}), ShapeRecord(10, 2e-4), ShapeRecord(0, 2e-4)},
       kPathBendMisshapen,
       2},
      {"a bulge not a number", changed([&](auto& r) { r[1].bulge = nan; }), kPathBendMisshapen, 2},
      // The end reset's half circle between straights 120 apart, recorded with the old radius 50.
      {"a half circle with another radius",
       {ShapeRecord(-100, -20), ShapeBend({40, -20, 0}, 50, 1, {40, 40, 0}), ShapeRecord(40, 100), ShapeRecord(0, 100)},
       kPathBendMisshapen,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PathShapeFault fault = ShapeOf(c.records);
    EXPECT_EQ(fault.code, c.code);
    EXPECT_EQ(fault.point, c.point);
  }
}

// Corner points with bend radii (versions 1, 2 and 4) that pass, and each rule broken alone.
TEST(PathShape, CornerPoints) {
  const double nan = std::nan("");
  const std::vector<PathVertex> corner = {ShapeCorner(0, 0, 0), ShapeCorner(200, 0, 0, 50), ShapeCorner(200, 200, 0)};
  const auto changed = [&](std::function<void(std::vector<PathVertex>&)> change) {
    std::vector<PathVertex> vertices = corner;
    change(vertices);
    return vertices;
  };
  const struct {
    const char* name;
    std::vector<PathVertex> vertices;
    HRESULT code;
    int point;
  } cases[] = {
      {"a straight", {ShapeCorner(0, 0, 0), ShapeCorner(300, 0, 0)}, S_OK, 0},
      {"one bend", corner, S_OK, 0},
      // Dialog 1000's path Q: three bends in two planes.
      {"bends in two planes",
       {ShapeCorner(0, 0, 0), ShapeCorner(300, 0, 0, 50), ShapeCorner(300, 300, 0, 50), ShapeCorner(600, 300, 0, 50),
        ShapeCorner(600, 300, 300)},
       S_OK,
       0},
      // Quarter bends of 100 reach 100 along each leg: the first straight and the middle one are
      // taken up whole.
      {"bends that just fit",
       {ShapeCorner(0, 0, 0), ShapeCorner(100, 0, 0, 100), ShapeCorner(100, 200, 0, 100), ShapeCorner(0, 200, 0)},
       S_OK,
       0},
      {"a radius where the path runs straight on",
       {ShapeCorner(0, 0, 0), ShapeCorner(100, 0, 0, 50), ShapeCorner(200, 0, 0)},
       S_OK,
       0},
      {"a corner without a bend", changed([](auto& v) { v[1].radius = 0; }), S_OK, 0},
      {"one point", {ShapeCorner(0, 0, 0)}, E_INVALIDARG, 0},
      {"a point not a number", changed([&](auto& v) { v[2].x = nan; }), kPathBeyondReach, 3},
      {"a point beyond the reach along its straight", changed([](auto& v) { v[2].y = 2e11; }), kPathBeyondReach, 3},
      {"a bend at the first point", changed([](auto& v) { v[0].radius = 50; }), kPathMalformed, 1},
      {"a bend at the last point", changed([](auto& v) { v[2].radius = 50; }), kPathMalformed, 3},
      {"a radius not a number", changed([&](auto& v) { v[1].radius = nan; }), kPathBendMisshapen, 2},
      {"a negative radius", changed([](auto& v) { v[1].radius = -50; }), kPathBendMisshapen, 2},
      {"a bend's point on the next", changed([](auto& v) { v[2].x = 200, v[2].y = 5e-5; }), kPathBendCollapsed, 2},
      {"a straight of no length", {ShapeCorner(0, 0, 0), ShapeCorner(0, 0, 0)}, kPathPointsTogether, 1},
      {"two points of a straight at one place",
       {ShapeCorner(0, 0, 0), ShapeCorner(100, 0, 0), ShapeCorner(100, 0, 0), ShapeCorner(200, 0, 0)},
       kPathPointsTogether,
       2},
      {"a corner that folds back on its bend", changed([](auto& v) { v[2].x = 100, v[2].y = 0; }), kPathBendMisshapen,
       2},
      // Legs 0.9e-5 radians apart, the second folded back along the first: a bend of 50 would
      // reach 50 / tan(0.45e-5) = 1.1e7 along each leg of 2e7, which both hold, but no bend turns
      // back so far.
      {"a corner that folds back all but 0.9e-5 radians",
       {ShapeCorner(0, 0, 0), ShapeCorner(2e7, 0, 0, 50),
        ShapeCorner(2e7 - 2e7 * std::cos(0.9e-5), 2e7 * std::sin(0.9e-5), 0)},
       kPathBendMisshapen,
       2},
      // A quarter bend of 250 reaches 250 along each leg of 200.
      {"a bend longer than its straights", changed([](auto& v) { v[1].radius = 250; }), kPathBendMisshapen, 2},
      // Quarter bends of 120 reach 240 together along the middle straight of 200.
      {"two bends that overlap on their straight",
       {ShapeCorner(0, 0, 0), ShapeCorner(200, 0, 0, 120), ShapeCorner(200, 200, 0, 120), ShapeCorner(0, 200, 0)},
       kPathBendMisshapen,
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PathShapeFault fault = ShapeOf(c.vertices);
    EXPECT_EQ(fault.code, c.code);
    EXPECT_EQ(fault.point, c.point);
  }
}

// What the pipe adds to the rules where the path is stored: its version's count limit (21 rows in
// versions 1 and 2, none in 3 and 4) and its plane's normal, about which a positive bulge turns
// counter-clockwise. A bend standing across the plane (a riser's) keeps any sign.
TEST(PathShape, ThePipesVersionAndNormal) {
  const KyGeVector3d up(0, 0, 1), down(0, 0, -1), none(0, 0, 0);
  // Corner points on a line, 10 apart.
  const auto points = [](int n) {
    std::vector<PathVertex> v;
    for (int i = 0; i < n; ++i)
      v.push_back(ShapeCorner(10.0 * i, 0, 0));
    return v;
  };
  // The L of ShapeL mirrored in the plane (y to -y): the same shape seen from below, a bend that
  // turns clockwise about +Z and so counter-clockwise about -Z.
  std::vector<PathArcVertex> mirrored = ShapeL();
  for (PathArcVertex& r : mirrored)
    r.y = -r.y, r.cy = -r.cy;
  std::vector<PathArcVertex> mirroredFlipped = mirrored;
  mirroredFlipped[1].bulge = -mirroredFlipped[1].bulge;
  std::vector<PathArcVertex> riser = {ShapeRecord(0, 0, 0), ShapeBend({0, 0, 180}, 50, kShapeQuarter, {50, 0, 180}),
                                      ShapeRecord(50, 0, 230), ShapeRecord(300, 0, 230)};
  const struct {
    const char* name;
    std::vector<PathVertex> vertices;
    std::vector<PathArcVertex> records;
    PathBlockTerms terms;
    HRESULT code;
    int point;
  } cases[] = {
      {"21 rows in version 2", points(21), {}, {2, none}, S_OK, 0},
      {"22 rows in version 2", points(22), {}, {2, none}, kPathTooManyRows, 22},
      {"22 rows in version 1", points(22), {}, {1, none}, kPathTooManyRows, 22},
      {"22 rows in version 4", points(22), {}, {4, none}, S_OK, 0},
      {"22 rows, no version", points(22), {}, {0, none}, S_OK, 0},
      {"a shape fault comes first", {ShapeCorner(0, 0, 0)}, {}, {2, none}, E_INVALIDARG, 0},
      {"a left bend about +Z", {}, ShapeL(), {3, up}, S_OK, 0},
      {"a left bend about -Z", {}, ShapeL(), {3, down}, kPathBendMisshapen, 2},
      {"a left bend, no normal", {}, ShapeL(), {3, none}, S_OK, 0},
      {"a right bend, positive about -Z", {}, mirrored, {3, down}, S_OK, 0},
      {"a right bend, positive about +Z", {}, mirrored, {3, up}, kPathBendMisshapen, 2},
      {"a right bend, negative about -Z", {}, mirroredFlipped, {3, down}, kPathBendMisshapen, 2},
      {"a right bend, negative about +Z", {}, mirroredFlipped, {3, up}, S_OK, 0},
      {"a riser's bend about -Z", {}, riser, {3, down}, S_OK, 0},
      {"a riser's bend with its sign turned",
       {},
       [&] {
         auto r = riser;
         r[1].bulge = -r[1].bulge;
         return r;
       }(),
       {3, up},
       S_OK,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KyrArray<PathVertex> vertices;
    KyrArray<PathArcVertex> records;
    for (const PathVertex& v : c.vertices)
      vertices.Add(v);
    for (const PathArcVertex& r : c.records)
      records.Add(r);
    const PathShapeFault fault = CheckPathShape(vertices, records, c.terms);
    EXPECT_EQ(fault.code, c.code);
    EXPECT_EQ(fault.point, c.point);
  }
}

// The paths the examples store pass, as each example's part-print shows them (12 digits): the
// pipe of examples/pipe-2d.kys drawn piece by piece and the one edited in its dialog (two bends of
// 45 degrees), those of pipe-3d.kys and pipe-3d-two-planes.kys, and the two tubes of
// pdms-import.kys.
TEST(PathShape, ThePathsTheExamplesStorePass) {
  const double b45 = 0.19891236738; // tan(45 degrees / 4)
  const std::vector<std::vector<PathArcVertex>> records = {
      {ShapeRecord(0, 0), ShapeBend({100, 0, 0}, 50, 0.414213562373, {100, 50, 0}), ShapeRecord(150, 50),
       ShapeRecord(150, 200)},
      {ShapeRecord(0, 0), ShapeBend({42.4698349327, 0, 0}, 50, b45, {42.4698349327, 50, 0}),
       ShapeRecord(77.825173992, 14.6446609407),
       ShapeBend({248.535852111, 185.355339059, 0}, 50, -b45, {283.89119117, 150, 0}), ShapeRecord(283.89119117, 200),
       ShapeRecord(400, 200)},
  };
  const std::vector<std::vector<PathVertex>> corners = {
      {ShapeCorner(0, 0, 0), ShapeCorner(300, 0, 0, 50), ShapeCorner(300, 200, 0)},
      {ShapeCorner(0, 0, 0), ShapeCorner(300, 0, 0, 50), ShapeCorner(300, 200, 0, 50), ShapeCorner(300, 200, 300)},
      {ShapeCorner(0, 0, 0), ShapeCorner(1100, 0, 0, 100), ShapeCorner(1100, 1000, 0)},
      {ShapeCorner(0, 0, 0), ShapeCorner(800, 0, 0)},
  };
  for (size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(ShapeOf(records[i]).code, S_OK) << "arc records " << i;
  for (size_t i = 0; i < corners.size(); ++i)
    EXPECT_EQ(ShapeOf(corners[i]).code, S_OK) << "corner points " << i;
}

TEST_F(PipePath, UnsoundBlockLoadsNothing) {
  const kyrWorkID id = PlacedPipe(2, ThreePoints());
  std::vector<BYTE> bytes = Bytes(id);
  bytes.pop_back();
  SetBytes(id, bytes);
  MObjPtr<CManipulationTools> tools = Engine(id);
  tools->m_points.Add(KyGePoint3d(1, 1, 1));
  EXPECT_EQ(tools->LoadPath(), E_NOTIMPL);
  EXPECT_EQ(tools->m_points.GetSize(), 0);
  EXPECT_EQ(tools->m_rows.GetSize(), 0);
}

// ---- Plan path of version-3 pipes ----

TEST_F(PipePath, SectionsLeaveOutTheRisers) {
  const struct {
    const char* what;
    int count;
    double startZ, endZ; // z of the start direction and the end direction
    std::vector<int> sections;
  } cases[] = {
      {"8 records, start along Z", 8, 1, 0, {0, 7}},
      {"16 records, both ends along Z", 16, 1, -1, {0, 7, 8, 15}},
      {"4 records in the plane", 4, 0, 0, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Host(1, 0x1000);
    auto params = InternalConePipe(20, 2);
    params[4] = c.endZ ? Vec(u"vecEnd", 0, 0, c.endZ) : Vec(u"vecEnd", 1, 0, 0);
    const kyrWorkID id = AddPart(params);
    Place(id, {0, 0, 50}, c.startZ ? KyGeVector3d(0, 0, c.startZ) : KyGeVector3d(1, 0, 0), {1, 0, 0});
    PathInput in;
    for (int i = 0; i < c.count; ++i) {
      PathArcVertex r = A(10.0 * i, 1, 5.0 + i);
      r.cz = 3;
      in.arcs.push_back(r);
    }
    SetBytes(id, Block(3, in));
    MObjPtr<CManipulationTools> tools = Ready(id);
    ASSERT_EQ(tools->LoadPath(), S_OK);
    ASSERT_EQ(tools->m_sections.GetSize(), static_cast<int>(c.sections.size()));
    for (size_t k = 0; k < c.sections.size(); ++k) {
      EXPECT_EQ(Value(tools->m_sections[static_cast<int>(k)].x), 10.0 * c.sections[k]);
      EXPECT_EQ(Value(tools->m_sections[static_cast<int>(k)].z), 0);
    }
  }
}

TEST_F(PipePath, NoRecordsNoSections) {
  MObjPtr<CManipulationTools> tools = Engine(AddPart(InternalConePipe(20, 2)));
  tools->m_sections.Add(A(1, 1, 1));
  EXPECT_EQ(tools->BuildSections(), 1);
  EXPECT_EQ(tools->m_sections.GetSize(), 0);
}

// ---- Path end ----

TEST_F(PipePath, PathEndInWorldCoordinates) {
  MObjPtr<CManipulationTools> tools = Ready(PlacedPipe(2, ThreePoints()));
  KyGePoint3d point;
  KyGeVector3d direction;
  ASSERT_EQ(tools->GetPathEnd(point, direction), S_OK);
  ExpectPoint(point, 950, 100, 0);
  ExpectVector(direction, 1, 0, 0);
}

// A stored path of one point has no end (E_FAIL): it is not read (a path needs two points, as
// the store holds it), and the point asked for stays as it was.
TEST_F(PipePath, PathEndOfOnePointFails) {
  PathInput in = ThreePoints();
  in.vertices = {V(5, 5, 5)};
  MObjPtr<CManipulationTools> tools = Ready(PlacedPipe(2, in));
  KyGePoint3d point(1, 2, 3);
  KyGeVector3d direction;
  EXPECT_EQ(tools->GetPathEnd(point, direction), E_FAIL);
  EXPECT_EQ(tools->m_loadFault.fault.code, E_INVALIDARG);
  EXPECT_EQ(tools->m_loadFault.rows, 1);
  ExpectPoint(point, 1, 2, 3);
}

TEST_F(PipePath, FillPathFromEntity) {
  const kyrWorkID start = kyrGenerateWorkID();
  const kyrWorkID id = PlacedPipe(2, ThreePoints());
  Links(id, {start});
  KyrArray<PathVertex> vertices;
  KyrArray<PathArcVertex> arcs;
  arcs.Add(A(1, 1, 1));
  kyrWorkID link;
  ASSERT_EQ(FillPathFromEntity(id, &vertices, &arcs, &link), S_OK);
  ASSERT_EQ(vertices.GetSize(), 3);
  EXPECT_EQ(Value(vertices[2].x), 950);
  EXPECT_EQ(Value(vertices[2].y), 100);
  EXPECT_EQ(arcs.GetSize(), 0);
  EXPECT_TRUE(link == start);

  EXPECT_EQ(FillPathFromEntity(kyrGenerateWorkID(), &vertices, &arcs, &link), E_POINTER);
  const kyrWorkID empty = AddPart(InternalConePipe(20, 2));
  vertices.Add(V(1, 1, 1));
  EXPECT_EQ(FillPathFromEntity(empty, &vertices, &arcs, &link), S_OK);
  EXPECT_EQ(vertices.GetSize(), 0);
  // A pipe whose parameters do not read gives the engine's code.
  const kyrWorkID bad = AddPart(PipeBase(u"Hose"));
  SetBytes(bad, Block(2, ThreePoints()));
  EXPECT_EQ(FillPathFromEntity(bad, &vertices, &arcs, &link), E_FAIL);
  // A stored path the store would not write (two points at one place) is not read: its fault's
  // code, nothing filled, and a box says why (the pipe joined or taken over by a command).
  PathInput together = ThreePoints();
  together.vertices[1] = together.vertices[0];
  const kyrWorkID unsound = PlacedPipe(2, together);
  vertices.Add(V(1, 1, 1));
  kytyp::ClearHostCalls();
  EXPECT_EQ(FillPathFromEntity(unsound, &vertices, &arcs, &link), kPathPointsTogether);
  EXPECT_EQ(vertices.GetSize(), 0);
  int boxes = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    boxes += call.call == "IKyContext::showMessage" ? 1 : 0;
  EXPECT_EQ(boxes, 1);
}

TEST_F(PipePath, GetPipeEndScriptFunction) {
  const kyrWorkID id = PlacedPipe(2, ThreePoints());
  EntityParam args[2];
  args[0].SetDouble(3);
  EXPECT_EQ(GetPipeEnd(2, args, id, nullptr), 1);
  EXPECT_EQ(args[0].m_nType, KYRPARAM_POINT);
  ExpectPoint(args[0].m_point, 950, 100, 0);
  EXPECT_EQ(args[1].m_nType, KYRPARAM_VECTOR);
  ExpectVector(args[1].m_vector, 1, 0, 0);

  EXPECT_EQ(GetPipeEnd(1, args, id, nullptr), 0);
  EXPECT_EQ(GetPipeEnd(2, args, kyrWorkID(), nullptr), 0);
  EXPECT_EQ(GetPipeEnd(2, args, kyrGenerateWorkID(), nullptr), E_POINTER);
  EXPECT_EQ(GetPipeEnd(2, args, AddPart(InternalConePipe(20, 2)), nullptr), 0);
}

// The seeds of fuzz_pipe_load are blocks the engine itself wrote, on the host their first
// byte (the start code) picks: paths its store takes (zigzags of quarter-ish bends of 50 between
// straights of 141; arc records of a quarter bend of 50 in the plane, and of the three bends of a
// riser from an end along Z). Set KY_UPDATE_SEEDS=1 to write them afresh.
TEST_F(PipePath, FuzzSeedsAreWriterOutput) {
  struct Seed {
    const char* name;
    int version;
    int startCode; // low two bits: 0 the 3D host, 1 and 2 the 2D drafting hosts, 3 another
    int hostType;
    int count;
  };
  const Seed seeds[] = {
      {"v1_3d_three_points", 1, 4, 0x2000, 3}, {"v2_3d_21_points", 2, 0, 0x2000, 21}, {"v4_3d_bends", 4, 4, 0x2000, 6},
      {"v2_other_host", 2, 7, 0x800, 4},       {"v3_2d_plane", 3, 1, 0x1000, 4},      {"v3_2d_riser", 3, 6, 0x4000, 8},
  };
  const std::string folder = std::string(KY_SOURCE_DIR) + "/fuzz/corpus/fuzz_pipe_load/";
  const bool update = std::getenv("KY_UPDATE_SEEDS") != nullptr;
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    Host(1, seed.hostType);
    const kyrWorkID id = AddPart(InternalConePipe(20, 2));
    MObjPtr<CManipulationTools> tools = Ready(id);
    tools->m_version = seed.version;
    tools->m_startCode = seed.startCode;
    const std::vector<PathArcVertex> plane = ShapeL();
    const std::vector<PathArcVertex> riser = {
        ShapeRecord(0, 0, 0),     ShapeBend({0, 0, 180}, 50, -kShapeQuarter, {50, 0, 180}),
        ShapeRecord(50, 0, 230),  ShapeBend({90, 0, 230}, 50, -kShapeQuarter, {90, 0, 180}),
        ShapeRecord(140, 0, 180), ShapeBend({140, 0, 50}, 50, kShapeQuarter, {190, 0, 50}),
        ShapeRecord(190, 0, 0),   ShapeRecord(400, 0, 0)};
    for (int i = 0; i < seed.count; ++i) {
      const bool inner = i > 0 && i + 1 < seed.count;
      if (seed.version == 3) {
        tools->m_arcVertices.Add((seed.count == 8 ? riser : plane)[static_cast<size_t>(i)]);
      } else {
        PathRow row;
        row.number = i + 1;
        row.x = 100.0 * i, row.y = (i % 2) * 100.0, row.z = i * 10.0;
        row.radius = inner ? 50 : 0;
        row.ucsLink = inner ? i % 3 : 0;
        tools->m_rows.Add(row);
      }
    }
    ASSERT_EQ(tools->SavePath(0, seed.version == 3 ? 1 : 0), S_OK);
    const std::vector<BYTE> bytes = Bytes(id);
    ASSERT_EQ(bytes[0], seed.startCode);
    const std::string path = folder + seed.name;
    if (update) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    const std::vector<BYTE> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, bytes);
    // And the engine loads what it wrote.
    EXPECT_EQ(Engine(id)->LoadPath(), S_OK);
  }
}

} // namespace
