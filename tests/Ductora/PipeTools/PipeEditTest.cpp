// Edits of a stored pipe path: the two-bend fit, the grip moves of the plan path, the end
// reset and the route model's path ends.
//
// Dn 20 with both ratios 2 throughout: Lmin 40, R 50; t = tan 22.5 degrees. Expected
// numbers are worked out by hand from the geometry (see each table).

#include "Commands/PipeScriptFunctions.h"
#include "DuctoraModule.h"
#include "PipeToolsTestUtil.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace {

using namespace pipetest;

constexpr double t = 0.41421356237309503;
// The bulge of a bend of 2 atan(1/2) = 53.1301 degrees (cos 0.6): tan of its quarter.
const double kS = std::sqrt(5.0) - 2.0;

// The fields of the packed path records, by value (no reference to a misaligned double).
double Value(double v) { return v; }

struct Row {
  double x, y, z;
  double bulge = 0;
  double cx = 0, cy = 0, cz = 0;
  double radius = 0;
};

void ExpectRow(const PathArcVertex& got, const Row& want, double tol = 1e-6) {
  const PathArcVertex r = got;
  EXPECT_NEAR(Value(r.x), want.x, tol);
  EXPECT_NEAR(Value(r.y), want.y, tol);
  EXPECT_NEAR(Value(r.z), want.z, tol);
  EXPECT_NEAR(Value(r.bulge), want.bulge, tol);
  if (want.bulge != 0) {
    EXPECT_NEAR(Value(r.radius), want.radius, tol);
    EXPECT_NEAR(Value(r.cx), want.cx, tol);
    EXPECT_NEAR(Value(r.cy), want.cy, tol);
    EXPECT_NEAR(Value(r.cz), want.cz, tol);
  }
}

PathArcVertex R3(double x, double y, double bulge = 0, double cx = 0, double cy = 0) {
  PathArcVertex r;
  r.x = x, r.y = y;
  if (bulge != 0)
    r.radius = std::hypot(x - cx, y - cy), r.bulge = bulge, r.cx = cx, r.cy = cy;
  return r;
}

bool SameRecords(const KyrArray<PathArcVertex>& a, const KyrArray<PathArcVertex>& b) {
  if (a.GetSize() != b.GetSize())
    return false;
  for (int i = 0; i < a.GetSize(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(PathArcVertex)) != 0)
      return false;
  return true;
}

// Fixture F: one left bend of radius 50.
std::vector<PathArcVertex> PlanF() { return {R3(0, 0), R3(100, 0, t, 100, 50), R3(150, 50), R3(150, 200)}; }
// U: two left bends.
std::vector<PathArcVertex> PlanU() {
  return {R3(0, 0), R3(100, 0, t, 100, 50), R3(150, 50), R3(150, 150, t, 100, 150), R3(100, 200), R3(0, 200)};
}

class PipeEdit : public PipeHost {
protected:
  // An engine with the sizes of Dn 20 and the plan rows, nothing else.
  static MObjPtr<CManipulationTools> Bare(const std::vector<PathArcVertex>& rows = {}) {
    MObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(nullptr));
    tools->m_diameter = 20;
    tools->m_minBendRadius = 50;
    tools->m_minStraight = 40;
    tools->m_planeNormal = KyGeVector3d::kZAxis;
    for (const PathArcVertex& r : rows)
      tools->m_sections.Add(r);
    return tools;
  }
};

// ---------------------------------------------------------------------------------
// Two-bend fit: P0 (0,0,0), d0 +X, L0 = L5 = 100, r 50.

TEST_F(PipeEdit, FitConnection) {
  const struct {
    const char* name;
    KyGePoint3d p5;
    KyGeVector3d d5;
    double b1, b2;
    std::vector<Row> rows;    // empty: refused
    double refusedBulge = -1; // a refusal after the bulges were written: the first's size
  } cases[] = {
      // Crossed tangent through the middle (200,100): the bends turn by 53.1301 degrees.
      {"S",
       {400, 200, 0},
       {-1, 0, 0},
       t,
       -t,
       {{100, 0, 0, kS, 100, 50, 0, 50}, {140, 20, 0}, {260, 180, 0, -kS, 300, 150, 0, 50}, {300, 200, 0}}},
      // The mirror image: a right turn first.
      {"S mirrored",
       {400, -200, 0},
       {-1, 0, 0},
       -t,
       t,
       {{100, 0, 0, -kS, 100, -50, 0, 50}, {140, -20, 0}, {260, -180, 0, kS, 300, -150, 0, 50}, {300, -200, 0}}},
      {"U",
       {0, 200, 0},
       {1, 0, 0},
       t,
       t,
       {{100, 0, 0, t, 100, 50, 0, 50}, {150, 50, 0}, {150, 150, 0, t, 100, 150, 0, 50}, {100, 200, 0}}},
      {"U to the right",
       {0, -200, 0},
       {1, 0, 0},
       -t,
       -t,
       {{100, 0, 0, -t, 100, -50, 0, 50}, {150, -50, 0}, {150, -150, 0, -t, 100, -150, 0, 50}, {100, -200, 0}}},
      // Centres (100,50) and (150,10), 64 apart: no crossed tangent of two radii 50.
      {"too close", {250, 60, 0}, {-1, 0, 0}, t, -t, {}},
      // A (150,50), B (150,60): a middle straight of 10.
      {"short middle", {300, 110, 0}, {-1, 0, 0}, t, -t, {}},
      // A (50,50), B (50,-10): two bends of 270 degrees.
      {"loop", {0, 40, 0}, {1, 0, 0}, t, t, {}},
      // The S with the senses given the other way round.
      {"wrong sense", {400, 200, 0}, {-1, 0, 0}, -t, t, {}},
      // Ends 1 apart sideways: bends of about 0.29 degrees.
      {"under one degree", {400, 1, 0}, {-1, 0, 0}, t, -t, {}, std::tan(0.25 * std::numbers::pi / 180)},
      // A U of 90 degrees whose last straight comes in left of where the first bend could
      // end: the first bend would turn by 111.8 degrees.
      {"first bend past the turn", {130, 200, 0}, {0, -1, 0}, t, t, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CManipulationTools> tools = Bare();
    PipeConnection reference;
    reference.m_pntStart = KyGePoint3d(0, 0, 0);
    reference.m_vecStartDir = KyGeVector3d(1, 0, 0);
    reference.m_pntEnd = c.p5;
    reference.m_vecEndDir = c.d5;
    reference.m_dStartRadius = reference.m_dEndRadius = 50;
    reference.m_dStartLength = reference.m_dEndLength = 100;
    reference.m_dStartBulge = c.b1;
    reference.m_dEndBulge = c.b2;
    PipeConnection work = reference;
    KyrArray<PathArcVertex> rows;
    rows.Add(R3(7, 7)); // a refusal leaves it
    const bool refused = tools->FitConnection(reference, work, rows);
    if (c.rows.empty()) {
      EXPECT_TRUE(refused);
      ASSERT_EQ(rows.GetSize(), 1);
      ExpectRow(rows[0], {7, 7, 0});
      if (c.refusedBulge > 0) {
        EXPECT_LT(std::fabs(work.m_dStartBulge), c.refusedBulge);
      }
      continue;
    }
    ASSERT_FALSE(refused);
    ASSERT_EQ(rows.GetSize(), 4);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      ExpectRow(rows[i], c.rows[i]);
    }
    EXPECT_NEAR(work.m_dStartBulge, c.rows[0].bulge, 1e-6);
    EXPECT_NEAR(work.m_dEndBulge, c.rows[2].bulge, 1e-6);
  }
}

TEST_F(PipeEdit, FitConnectionTakesTheWorkingRadius) {
  // A U whose first bend is asked to take radius 100.
  MObjPtr<CManipulationTools> tools = Bare();
  PipeConnection reference;
  reference.m_pntStart = KyGePoint3d(0, 0, 0);
  reference.m_vecStartDir = KyGeVector3d(1, 0, 0);
  reference.m_pntEnd = KyGePoint3d(0, 400, 0);
  reference.m_vecEndDir = KyGeVector3d(1, 0, 0);
  reference.m_dStartRadius = reference.m_dEndRadius = 50;
  reference.m_dStartLength = reference.m_dEndLength = 100;
  reference.m_dStartBulge = reference.m_dEndBulge = t;
  PipeConnection work = reference;
  work.m_dStartRadius = 100;
  KyrArray<PathArcVertex> rows;
  ASSERT_FALSE(tools->FitConnection(reference, work, rows));
  // Centres (100,100) r 100 and (100,350) r 50: the outer tangent leaves the first circle
  // at angle asin(50/250) past the vertical.
  const double lean = std::asin(50.0 / 250.0);
  ExpectRow(rows[0], {100, 0, 0, std::tan((std::numbers::pi / 2 + lean) / 4), 100, 100, 0, 100});
  ExpectRow(rows[1], {100 + 100 * std::cos(lean), 100 + 100 * std::sin(lean), 0});
  ExpectRow(rows[2], {100 + 50 * std::cos(lean), 350 + 50 * std::sin(lean), 0,
                      std::tan((std::numbers::pi / 2 - lean) / 4), 100, 350, 0, 50});
}

// ---------------------------------------------------------------------------------
// Grip moves

TEST_F(PipeEdit, MoveSegmentOneBend) {
  // F: grip 0 is T1 (100,0), grip 1 is T2 (150,50). Corner (150,0).
  const struct {
    const char* name;
    int grip;
    KyGeVector3d move;
    std::optional<CManipulationTools::RadiusRequest> request;
    HRESULT result;
    Row t1, t2; // when moved
  } cases[] = {
      // Both tangent points 20 further from the corner: r 70.
      {"outwards", 0, {-20, 0, 0}, {}, S_OK, {80, 0, 0, t, 80, 70, 0, 70}, {150, 70, 0}},
      // Only the part along the straight counts.
      {"outwards and across", 0, {-20, 30, 0}, {}, S_OK, {80, 0, 0, t, 80, 70, 0, 70}, {150, 70, 0}},
      // The other tangent point by as much, away from its end: the same bend.
      {"second tangent point", 1, {0, 20, 0}, {}, S_OK, {80, 0, 0, t, 80, 70, 0, 70}, {150, 70, 0}},
      // r 45 is under R 50 (40 = Rmin/Dn x Dn would let it through).
      {"inwards below R", 0, {5, 0, 0}, {}, 1, {}, {}},
      // Straight across: the grip stays where it is.
      {"across", 0, {0, 30, 0}, {}, 1, {}, {}},
      // Past the point 40 from the start: stops there, r 110.
      {"past the clamp", 0, {-80, 0, 0}, {}, S_OK, {40, 0, 0, t, 40, 110, 0, 110}, {150, 110, 0}},
      // Radius requests keep the grip.
      {"radius 70",
       0,
       {0, 0, 0},
       CManipulationTools::RadiusRequest{70, 1},
       S_OK,
       {80, 0, 0, t, 80, 70, 0, 70},
       {150, 70, 0}},
      {"radius 45", 0, {0, 0, 0}, CManipulationTools::RadiusRequest{45, 1}, 1, {}, {}},
      // r 160 leaves 150 - 160 < 40 of the first straight.
      {"radius too large", 0, {0, 0, 0}, CManipulationTools::RadiusRequest{160, 1}, 1, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CManipulationTools> tools = Bare(PlanF());
    const KyrArray<PathArcVertex> before = tools->m_sections;
    EXPECT_EQ(tools->MoveSegment(c.grip, c.move, c.request ? &*c.request : nullptr), c.result);
    EXPECT_EQ(tools->m_selFirst, -1);
    if (c.result != S_OK) {
      EXPECT_TRUE(SameRecords(tools->m_sections, before));
      continue;
    }
    ExpectRow(tools->m_sections[0], {0, 0, 0});
    ExpectRow(tools->m_sections[1], c.t1);
    ExpectRow(tools->m_sections[2], c.t2);
    ExpectRow(tools->m_sections[3], {150, 200, 0});
  }
}

TEST_F(PipeEdit, MoveSegmentTwoBends) {
  const struct {
    const char* name;
    int grip;
    KyGeVector3d move;
    HRESULT result;
    std::vector<Row> rows; // rows 1 to 4 when moved
  } cases[] = {
      // The middle straight 30 further out; both bends keep their radius.
      {"middle outwards",
       1,
       {30, 0, 0},
       S_OK,
       {{130, 0, 0, t, 130, 50, 0, 50}, {180, 50, 0}, {180, 150, 0, t, 130, 150, 0, 50}, {130, 200, 0}}},
      // So far in that the first and last straights would run backwards.
      {"reversing", 1, {-200, 0, 0}, 1, {}},
      // Along the middle straight: the grip stays where it is.
      {"along the middle", 1, {0, 30, 0}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CManipulationTools> tools = Bare(PlanU());
    const KyrArray<PathArcVertex> before = tools->m_sections;
    EXPECT_EQ(tools->MoveSegment(c.grip, c.move, nullptr), c.result);
    if (c.result != S_OK) {
      EXPECT_TRUE(SameRecords(tools->m_sections, before));
      EXPECT_EQ(tools->m_selFirst, -1);
      continue;
    }
    EXPECT_EQ(tools->m_selFirst, 0);
    ExpectRow(tools->m_sections[0], {0, 0, 0});
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      ExpectRow(tools->m_sections[i + 1], c.rows[i]);
    }
    ExpectRow(tools->m_sections[5], {0, 200, 0});
  }
}

// No row the move writes, nor the centre of a bend it writes, lies beyond the drawing's reach
// (1e11 from the origin on an axis). The U of 450 with its middle straight at x = 500: moved
// by dx it lies at 500 + dx. Before, a move of 1e11 put it at 100,000,000,500 and 5e11 at
// 500,000,000,500, and a move of 1e15 stored every bend at (1e15, 0, 0) with the last row
// still at (0, 200, 0); each was taken. A refused move leaves the rows as they were.
TEST_F(PipeEdit, MoveSegmentStoresNoRowBeyondTheDrawingsReach) {
  const std::vector<PathArcVertex> u450 = {
      R3(0, 0), R3(450, 0, t, 450, 50), R3(500, 50), R3(500, 150, t, 450, 150), R3(450, 200), R3(0, 200)};
  const struct {
    const char* name;
    KyGeVector3d move;
    HRESULT result;
  } cases[] = {
      {"1e11", {1e11, 0, 0}, 1},
      {"5e11", {5e11, 0, 0}, 1},
      {"1e15", {1e15, 0, 0}, 1},
      {"not a number", {std::nan(""), 0, 0}, 1},
      {"the straight 1 beyond the reach", {1e11 - 499, 0, 0}, 1},
      {"the straight 500 within the reach", {1e11 - 1000, 0, 0}, S_OK},
      {"1e9", {1e9, 0, 0}, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CManipulationTools> tools = Bare(u450);
    const KyrArray<PathArcVertex> before = tools->m_sections;
    EXPECT_EQ(tools->MoveSegment(1, c.move, nullptr), c.result);
    if (c.result != S_OK) {
      EXPECT_TRUE(SameRecords(tools->m_sections, before));
      EXPECT_EQ(tools->m_selFirst, -1);
      continue;
    }
    const double x = 500 + c.move.x;
    const std::vector<Row> want = {
        {x - 50, 0, 0, t, x - 50, 50, 0, 50}, {x, 50, 0}, {x, 150, 0, t, x - 50, 150, 0, 50}, {x - 50, 200, 0}};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      ExpectRow(tools->m_sections[i + 1], want[i], 1e-4);
    }
  }
}

// A plan near the drawing's reach whose bend turns towards it: from a first straight of 2e6 along
// X at y = 1e11 - 6e6, left by 10 degrees with radius 5e6 (its centre at y = 1e11 - 1e6), then 2e6
// along its new line.
std::vector<PathArcVertex> BendNearTheReach() {
  const double y0 = 1e11 - 6e6, r = 5e6, l = 2e6, a = 10 * std::numbers::pi / 180;
  const double ax = l + r * std::sin(a), ay = y0 + r * (1 - std::cos(a));
  return {R3(0, y0), R3(l, y0, std::tan(a / 4), l, y0 + r), R3(ax, ay), R3(ax + l * std::cos(a), ay + l * std::sin(a))};
}

// What a grip move or a new radius would write beyond the drawing's reach is refused by the move
// itself (1, the rows as they were): a grip sent there, even so far that its distance overflows
// (before, a move of 1e300 along an end straight was taken for one that shortens it to its
// minimum), and a bend whose new radius puts its centre there (before, a radius of 2e11 in the
// edit dialog stored the centre at 2e11). The same edits short of the reach are taken.
// A bend record with the radius 50, whatever its centre says.
PathArcVertex Radius50(PathArcVertex r) {
  r.radius = 50;
  return r;
}

TEST_F(PipeEdit, MoveSegmentRefusesWhatWouldLieBeyondTheReach) {
  const struct {
    const char* name;
    std::vector<PathArcVertex> rows;
    int grip;
    KyGeVector3d move;
    std::optional<CManipulationTools::RadiusRequest> request;
    HRESULT result;
  } cases[] = {
      // F's grips: 0 the first straight's end (100,0), 1 the last straight's start (150,50).
      {"the first straight's end 1e300 on", PlanF(), 0, {1e300, 0, 0}, {}, 1},
      {"the last straight's start 1e300 back", PlanF(), 1, {0, -1e300, 0}, {}, 1},
      {"the first straight's end 1e300 back", PlanF(), 0, {-1e300, 0, 0}, {}, 1},
      // Within the reach, the same move stops where the first straight keeps its minimum.
      {"the first straight's end 1e9 back", PlanF(), 0, {-1e9, 0, 0}, {}, S_OK},
      {"one bend of radius 2e11", PlanF(), 0, {0, 0, 0}, CManipulationTools::RadiusRequest{2e11, 1}, 1},
      // The centre of radius 7e6 lies at y = 1e11 + 1e6; of 5.5e6 within the reach.
      {"a bend near the reach, radius 7e6",
       BendNearTheReach(),
       0,
       {0, 0, 0},
       CManipulationTools::RadiusRequest{7e6, 1},
       1},
      {"a bend near the reach, radius 5.5e6",
       BendNearTheReach(),
       0,
       {0, 0, 0},
       CManipulationTools::RadiusRequest{5.5e6, 1},
       S_OK},
      // A U read from a stored drawing (as the pipe edit fuzz target found it) whose middle straight
      // runs from (-32768000, 2) to (500, 150): its grip, half-way along, moved by 1e11 along X
      // stays within the reach, but the two bends refitted round the moved straight lie about
      // x = 1e11 + 450 (before, taken so).
      {"a long straight whose bends are refitted beyond",
       {R3(0, 0), R3(450, 0, t, 450, 50), R3(-32768000, 2.0002441130793507), Radius50(R3(500, 150, t, 450, 144.8125)),
        R3(450, 200.00000000145519), R3(0, 200)},
       1,
       {1e11, 0, 0},
       {},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CManipulationTools> tools = Bare(c.rows);
    const KyrArray<PathArcVertex> before = tools->m_sections;
    EXPECT_EQ(tools->MoveSegment(c.grip, c.move, c.request ? &*c.request : nullptr), c.result);
    if (c.result != S_OK) {
      EXPECT_TRUE(SameRecords(tools->m_sections, before));
      continue;
    }
    EXPECT_FALSE(SameRecords(tools->m_sections, before));
    EXPECT_TRUE(WithinDrawingReach(tools->m_sections));
  }
}

TEST_F(PipeEdit, MoveSegmentKeepsRiserRoomAtAStartAlongZ) {
  // A first straight of 300 whose start runs along Z: at least 3R + 2L = 230 stays.
  MObjPtr<CManipulationTools> tools = Bare({R3(0, 0), R3(300, 0, t, 300, 50), R3(350, 50), R3(350, 300)});
  tools->m_startDir = KyGeVector3d(0, 0, 1);
  ASSERT_EQ(tools->MoveSegment(0, KyGeVector3d(-200, 0, 0), nullptr), S_OK);
  ExpectRow(tools->m_sections[1], {230, 0, 0, t, 230, 120, 0, 120});
  ExpectRow(tools->m_sections[2], {350, 120, 0});
}

TEST_F(PipeEdit, MoveSegmentOnPathsThatCannotBeEdited) {
  for (const std::vector<PathArcVertex>& rows :
       {std::vector<PathArcVertex>{},
        {R3(0, 0), R3(100, 0)},
        {R3(0, 0), R3(100, 0, t, 100, 50), R3(150, 50)},
        {R3(0, 0), R3(100, 0, t, 100, 50), R3(150, 50), R3(150, 150), R3(150, 200)}}) {
    SCOPED_TRACE(rows.size());
    MObjPtr<CManipulationTools> tools = Bare(rows);
    EXPECT_EQ(tools->MoveSegment(0, KyGeVector3d(-20, 0, 0), nullptr), 1);
    EXPECT_EQ(tools->m_sections.GetSize(), static_cast<int>(rows.size()));
  }
  // A grip that is not there.
  MObjPtr<CManipulationTools> tools = Bare(PlanF());
  EXPECT_EQ(tools->MoveSegment(2, KyGeVector3d(-20, 0, 0), nullptr), E_INVALIDARG);
}

// ---------------------------------------------------------------------------------
// Route ends

class RouteEnds : public PipeEdit {
protected:
  // A pipe on the 3D host at (1000,0,0) with X (0,1,0) and Y (-1,0,0): local (x, y, z)
  // is world (1000 - y, x, z).
  kyrWorkID Placed(int version, const std::vector<PathVertex>& vertices, const std::vector<PathArcVertex>& arcs) {
    Host(1, 0x2000);
    const kyrWorkID id = AddPart(InternalConePipe(20, 2));
    Place(id, {1000, 0, 0}, {0, 1, 0}, {-1, 0, 0});
    if (version != 0) {
      PathInput in;
      in.diameter = 20, in.wall = 2;
      in.vertices = vertices;
      in.arcs = arcs;
      SetBytes(id, Block(version, in));
    }
    return id;
  }
};

TEST_F(RouteEnds, EndAndDevelopedLength) {
  const double quarter = 25 * std::numbers::pi; // a quarter bend of r 50
  const struct {
    const char* name;
    int version;
    std::vector<PathVertex> vertices;
    std::vector<PathArcVertex> arcs;
    KyGePoint3d end; // world
    KyGeVector3d direction;
    double length;
  } cases[] = {
      // Straights of 150 either side of the bend.
      {"corner with a bend",
       2,
       {V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)},
       {},
       {800, 200, 0},
       {1, 0, 0},
       300 + quarter},
      {"the same as arc records",
       3,
       {},
       {R3(0, 0), R3(150, 0, t, 150, 50), R3(200, 50), R3(200, 200)},
       {800, 200, 0},
       {1, 0, 0},
       300 + quarter},
      {"version 4", 4, {V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)}, {}, {800, 200, 0}, {1, 0, 0}, 300 + quarter},
      {"straight", 2, {V(0, 0, 0), V(300, 0, 0)}, {}, {1000, 300, 0}, {0, -1, 0}, 300},
      // Two bends with a straight of 100 between them.
      {"two bends",
       2,
       {V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0, 50), V(0, 200, 0)},
       {},
       {800, 0, 0},
       {0, 1, 0},
       150 + 100 + 150 + 2 * quarter},
      // No path: the placement point, against the placement direction.
      {"no path", 0, {}, {}, {1000, 0, 0}, {0, -1, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MObjPtr<CManipulationTools> tools = Ready(Placed(c.version, c.vertices, c.arcs));
    KyGePoint3d end;
    KyGeVector3d direction;
    double length = -1;
    ASSERT_EQ(tools->GetTubeEndAndLength(end, direction, length), S_OK);
    ExpectPoint(end, c.end.x, c.end.y, c.end.z, 1e-9);
    ExpectVector(direction, c.direction.x, c.direction.y, c.direction.z, 1e-9);
    EXPECT_NEAR(length, c.length, 1e-9);
  }
}

TEST_F(RouteEnds, MovePathEnds) {
  const std::vector<PathVertex> corner = {V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)};
  const std::vector<PathArcVertex> arcs = {R3(0, 0), R3(150, 0, t, 150, 50), R3(200, 50), R3(200, 200)};
  for (int version : {2, 3}) {
    SCOPED_TRACE(version);
    // Only the end: world (950,300,0) is local (300,50,0), the corner's new leg; arc records
    // keep their last straight's line (local x 200), so theirs goes on along it to world
    // (700,200,0). Placement and matrices stay.
    const KyGePoint3d newEnd = version == 2 ? KyGePoint3d(950, 300, 0) : KyGePoint3d(700, 200, 0);
    {
      const kyrWorkID id = Placed(version, corner, arcs);
      MObjPtr<CManipulationTools> tools = Ready(id);
      const KyGeMatrix3d before = tools->m_localToWorld;
      ASSERT_EQ(tools->MovePathEnds(false, {}, {}, true, newEnd), S_OK);
      const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
      EXPECT_EQ(part.origin[0], 1000);
      EXPECT_EQ(part.origin[1], 0);
      EXPECT_TRUE(tools->m_localToWorld.isEqualTo(before));
      MObjPtr<CManipulationTools> again = Ready(id);
      ASSERT_EQ(again->LoadPath(), S_OK);
      KyGePoint3d end;
      KyGeVector3d direction;
      double length = 0;
      ASSERT_EQ(again->GetTubeEndAndLength(end, direction, length), S_OK);
      ExpectPoint(end, newEnd.x, newEnd.y, newEnd.z, 1e-9);
    }
    // The start: the placement moves with it, and the other points stay where they are
    // in the world.
    {
      const kyrWorkID id = Placed(version, corner, arcs);
      MObjPtr<CManipulationTools> tools = Ready(id);
      ASSERT_EQ(tools->MovePathEnds(true, {1000, 50, 0}, {0, 1, 0}, false, {}), S_OK);
      const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
      EXPECT_EQ(part.origin[0], 1000);
      EXPECT_EQ(part.origin[1], 50);
      MObjPtr<CManipulationTools> again = Ready(id);
      ASSERT_EQ(again->LoadPath(), S_OK);
      if (version == 2) {
        ASSERT_EQ(again->m_points.GetSize(), 3);
        ExpectPoint(again->m_points[0], 1000, 50, 0, 1e-9);
        ExpectPoint(again->m_points[2], 800, 200, 0, 1e-9);
        EXPECT_EQ(Value(again->m_vertices[1].radius), 50);
      } else {
        ASSERT_EQ(again->m_arcVertices.GetSize(), 4);
        ExpectPoint({again->m_arcVertices[0].x, again->m_arcVertices[0].y, 0}, 1000, 50, 0, 1e-9);
        ExpectPoint({again->m_arcVertices[3].x, again->m_arcVertices[3].y, 0}, 800, 200, 0, 1e-9);
        EXPECT_EQ(Value(again->m_arcVertices[1].bulge), t);
      }
    }
  }
}

// An end of arc records moved off the line of its straight would leave that straight meeting its
// bend at an angle, which no arc joins: the store refuses it (a departure from moving the stored
// point whatever it becomes), and the block, the placement and the coordinate system stay as
// they were, the start's too (before, the placement moved with a start the store then refused).
TEST_F(RouteEnds, ArcRecordsEndsMovedOffTheirStraightsAreRefused) {
  const std::vector<PathArcVertex> arcs = {R3(0, 0), R3(150, 0, t, 150, 50), R3(200, 50), R3(200, 200)};
  const struct {
    const char* name;
    bool start;
    KyGePoint3d at; // world: local (x, y) is world (1000 - y, x)
  } cases[] = {{"the end aside", false, {950, 300, 0}}, {"the start aside", true, {990, 50, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = Placed(3, {}, arcs);
    const std::vector<BYTE> before = Bytes(id);
    MObjPtr<CManipulationTools> tools = Ready(id);
    const KyGeMatrix3d matrix = tools->m_localToWorld;
    EXPECT_EQ(tools->MovePathEnds(c.start, c.at, {0, 1, 0}, !c.start, c.at), kPathBendMisshapen);
    EXPECT_EQ(tools->m_shapeFault.point, 2);
    EXPECT_EQ(Bytes(id), before);
    const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
    EXPECT_EQ(part.origin[0], 1000);
    EXPECT_EQ(part.origin[1], 0);
    EXPECT_TRUE(tools->m_localToWorld.isEqualTo(matrix));
  }
}

TEST_F(RouteEnds, MovePathEndsWithNothingToDo) {
  const kyrWorkID id = Placed(2, {V(0, 0, 0), V(300, 0, 0)}, {});
  const std::vector<BYTE> before = Bytes(id);
  MObjPtr<CManipulationTools> tools = Ready(id);
  EXPECT_EQ(tools->MovePathEnds(false, {1, 2, 3}, {}, false, {4, 5, 6}), 1);
  // No path data at all.
  EXPECT_EQ(Ready(Placed(0, {}, {}))->MovePathEnds(true, {1, 2, 3}, {}, true, {4, 5, 6}), 1);
  // A version the route model does not edit.
  tools->m_version = 1;
  EXPECT_EQ(tools->MovePathEnds(true, {1, 2, 3}, {}, false, {}), 1);
  EXPECT_EQ(Bytes(id), before);
}

// A moved end beyond the drawing's reach is refused before anything changes: the block and the
// placement stay (before, the start at 1e12 moved the pipe there).
TEST_F(RouteEnds, MovePathEndsBeyondTheReachChangeNothing) {
  const struct {
    const char* name;
    bool moveStart;
    KyGePoint3d start;
    bool moveEnd;
    KyGePoint3d end;
  } cases[] = {
      {"start", true, {1e12, 0, 0}, false, {}},
      {"end", false, {}, true, {0, 0, 1e30}},
      {"end not a number", false, {}, true, {std::nan(""), 0, 0}},
      {"both, the end beyond", true, {1000, 50, 0}, true, {-2e11, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = Placed(2, {V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)}, {});
    const std::vector<BYTE> before = Bytes(id);
    EXPECT_EQ(Ready(id)->MovePathEnds(c.moveStart, c.start, {0, 1, 0}, c.moveEnd, c.end), E_INVALIDARG);
    EXPECT_EQ(Bytes(id), before);
    const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
    EXPECT_EQ(part.origin[0], 1000);
    EXPECT_EQ(part.origin[1], 0);
  }
}

TEST_F(RouteEnds, MovePathEndsAnswersAFailedSave) {
  // 22 points load from a version-4 block but do not fit a version-2 one: the store's test of the
  // whole path refuses them by the version's count limit.
  std::vector<PathVertex> many;
  for (int i = 0; i < 22; ++i)
    many.push_back(V(i * 100.0, (i % 2) * 100.0, 0, i == 0 || i == 21 ? 0 : 10));
  const kyrWorkID id = Placed(4, many, {});
  const std::vector<BYTE> before = Bytes(id);
  MObjPtr<CManipulationTools> tools = Ready(id);
  tools->m_version = 2;
  EXPECT_EQ(tools->MovePathEnds(false, {}, {}, true, {0, 0, 0}), kPathTooManyRows);
  EXPECT_EQ(Bytes(id), before);
}

// ---------------------------------------------------------------------------------
// End reset

std::vector<kytyp::ParamImage> PipeEnding(KyGePoint3d end, KyGeVector3d into) {
  std::vector<kytyp::ParamImage> params = InternalConePipe(20, 2);
  for (kytyp::ParamImage& p : params) {
    if (p.name == u"pntEnd")
      p = Pt(u"pntEnd", end.x, end.y, end.z);
    if (p.name == u"vecEnd")
      p = Vec(u"vecEnd", into.x, into.y, into.z);
  }
  return params;
}

class EndReset : public PipeEdit {
protected:
  // A version-2 pipe on the 3D host placed at the origin with X and Y.
  kyrWorkID PointPipe(const std::vector<PathVertex>& vertices, KyGeVector3d into) {
    Host(1, 0x2000);
    const PathVertex& last = vertices.back();
    const kyrWorkID id = AddPart(PipeEnding({last.x, last.y, last.z}, into));
    PathInput in;
    in.diameter = 20, in.wall = 2;
    in.vertices = vertices;
    SetBytes(id, Block(2, in));
    return id;
  }
  // A version-3 pipe on the 2D drafting host; start along Z when asked (linked there).
  kyrWorkID ArcPipe(const std::vector<PathArcVertex>& rows, KyGeVector3d into, bool startAlongZ = false) {
    Host(1, 0x1000);
    const PathArcVertex& last = rows.back();
    const kyrWorkID id = AddPart(PipeEnding({last.x, last.y, last.z}, into));
    if (startAlongZ) {
      Place(id, {rows[0].x, rows[0].y, rows[0].z}, {0, 0, 1}, {1, 0, 0});
      Links(id, {AddPart(InternalConePipe(20, 2))});
    } else {
      Place(id, {rows[0].x, rows[0].y, rows[0].z}, {1, 0, 0}, {0, 1, 0});
    }
    PathInput in;
    in.diameter = 20, in.wall = 2;
    in.arcs = rows;
    SetBytes(id, Block(3, in));
    return id;
  }
  static std::vector<PathVertex> Stored(const kyrWorkID& id) {
    MObjPtr<CManipulationTools> tools = Engine(id);
    tools->m_localToWorld.setToIdentity();
    tools->m_worldToLocal.setToIdentity();
    EXPECT_EQ(tools->LoadPath(), S_OK);
    std::vector<PathVertex> out;
    for (int i = 0; i < tools->m_vertices.GetSize(); ++i)
      out.push_back(tools->m_vertices[i]);
    return out;
  }
  static std::vector<PathArcVertex> StoredArcs(const kyrWorkID& id) {
    MObjPtr<CManipulationTools> tools = Engine(id);
    EXPECT_EQ(tools->LoadPath(), S_OK);
    std::vector<PathArcVertex> out;
    for (int i = 0; i < tools->m_arcVertices.GetSize(); ++i)
      out.push_back(tools->m_arcVertices[i]);
    return out;
  }
  static void ExpectVertex(const PathVertex& v, double x, double y, double z) {
    const PathVertex c = v;
    EXPECT_NEAR(Value(c.x), x, 1e-9);
    EXPECT_NEAR(Value(c.y), y, 1e-9);
    EXPECT_NEAR(Value(c.z), z, 1e-9);
  }
  static void ExpectOrigin(const kyrWorkID& id, double x, double y, double z) {
    const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
    EXPECT_NEAR(part.origin[0], x, 1e-9);
    EXPECT_NEAR(part.origin[1], y, 1e-9);
    EXPECT_NEAR(part.origin[2], z, 1e-9);
  }
};

TEST_F(EndReset, OneStraight) {
  // A free end moves with the start.
  const kyrWorkID id = PointPipe({V(0, 0, 0), V(300, 0, 0)}, {-1, 0, 0});
  EXPECT_EQ(Ready(id)->ResetPathEnd(1, {50, 0, 0}, {1, 0, 0}), S_OK);
  ExpectOrigin(id, 50, 0, 0);
  MObjPtr<CManipulationTools> tools = Ready(id);
  ASSERT_EQ(tools->LoadPath(), S_OK);
  ExpectPoint(tools->m_points[0], 50, 0, 0);
  ExpectPoint(tools->m_points[1], 350, 0, 0);

  // Another direction cannot be reached by a straight.
  const kyrWorkID other = PointPipe({V(0, 0, 0), V(300, 0, 0)}, {-1, 0, 0});
  const std::vector<BYTE> before = Bytes(other);
  EXPECT_EQ(Ready(other)->ResetPathEnd(1, {50, 0, 0}, {0, 1, 0}), E_NOTIMPL);
  EXPECT_EQ(Bytes(other), before);
  ExpectOrigin(other, 0, 0, 0);
}

// Either end of one straight, (0,0,0)-(300,0,0) with the shortest straight 40: it keeps the
// straight's own direction, leaves the shortest straight, and with both ends linked stays on the
// straight's line. Each refusal says which of these it broke and leaves the pipe as it was; an end
// that breaks none is reset (a start with the finish free takes the finish along).
TEST_F(EndReset, OneStraightAtEitherEnd) {
  const std::u16string direction = u"The pipe is one straight, so its end keeps the straight's direction, ";
  const std::u16string tooShort = u"A straight would be 10 long there, shorter than its shortest, 40.";
  const std::u16string offLine = u"Both of the straight's ends are connected, so the end moves only along its line.";
  const struct {
    const char* name;
    int end;
    bool linked; // both ends
    KyGePoint3d point;
    KyGeVector3d direction;
    std::u16string reason; // empty: the end is reset
    std::vector<KyGePoint3d> stored;
  } cases[] = {
      {"the start across", 1, false, {50, 0, 0}, {0, 1, 0}, direction + u"(1, 0, 0).", {}},
      {"the start 10 before the finish", 1, false, {290, 0, 0}, {1, 0, 0}, tooShort, {}},
      {"the start off the line, both linked", 1, true, {0, 50, 0}, {1, 0, 0}, offLine, {}},
      {"the start back along the line", 1, false, {-100, 0, 0}, {1, 0, 0}, u"", {{-100, 0, 0}, {200, 0, 0}}},
      {"the finish across", 2, false, {400, 0, 0}, {0, 1, 0}, direction + u"(-1, 0, 0).", {}},
      {"the finish 10 after the start", 2, false, {10, 0, 0}, {-1, 0, 0}, tooShort, {}},
      {"the finish off the line, both linked", 2, true, {300, 50, 0}, {-1, 0, 0}, offLine, {}},
      {"the finish further", 2, false, {400, 0, 0}, {-1, 0, 0}, u"", {{0, 0, 0}, {400, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = PointPipe({V(0, 0, 0), V(300, 0, 0)}, {-1, 0, 0});
    if (c.linked) {
      const kyrWorkID linked = AddPart(InternalConePipe(20, 2));
      Links(id, {linked, linked});
    }
    const std::vector<BYTE> before = Bytes(id);
    MObjPtr<CManipulationTools> tools = Ready(id);
    const HRESULT result = tools->ResetPathEnd(c.end, c.point, c.direction);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(tools->m_resetRefusal)), c.reason);
    if (!c.reason.empty()) {
      EXPECT_EQ(result, E_NOTIMPL);
      EXPECT_EQ(Bytes(id), before);
      continue;
    }
    EXPECT_EQ(result, S_OK);
    MObjPtr<CManipulationTools> after = Ready(id);
    ASSERT_EQ(after->LoadPath(), S_OK);
    ASSERT_EQ(after->m_points.GetSize(), 2);
    for (int i = 0; i < 2; ++i)
      ExpectPoint(after->m_points[i], c.stored[i].x, c.stored[i].y, c.stored[i].z);
  }
}

// A straight pipe (0,0,0)-(300,0,0) on the 3D host, linked at one or both ends, one end moved
// along and across its line, forward and back: an end linked to a part stays on it, the straight
// taking the new length; a free finish goes with the start (code 1, as the reset's rule has it).
// Before, the start moved back to (-50,0,0) with both ends linked answered S_OK and took the
// finish to (250,0,0), off its part (at (-1e11,0,0), 1e11 from it).
TEST_F(EndReset, ALinkedEndStaysOnItsPart) {
  const std::u16string offLine = u"Both of the straight's ends are connected, so the end moves only along its line.";
  enum Linked { kStart, kFinish, kBoth };
  const struct {
    const char* name;
    Linked linked;
    int end;
    KyGePoint3d point;
    KyGeVector3d direction;
    std::u16string reason;           // empty: the end is reset
    std::vector<KyGePoint3d> stored; // the path read back, in the world
  } cases[] = {
      {"both: the start back", kBoth, 1, {-50, 0, 0}, {1, 0, 0}, u"", {{-50, 0, 0}, {300, 0, 0}}},
      {"both: the start far back", kBoth, 1, {-1e11, 0, 0}, {1, 0, 0}, u"", {{-1e11, 0, 0}, {300, 0, 0}}},
      {"both: the start forward", kBoth, 1, {50, 0, 0}, {1, 0, 0}, u"", {{50, 0, 0}, {300, 0, 0}}},
      {"both: the start across", kBoth, 1, {0, 50, 0}, {1, 0, 0}, offLine, {}},
      {"both: the finish forward", kBoth, 2, {400, 0, 0}, {-1, 0, 0}, u"", {{0, 0, 0}, {400, 0, 0}}},
      {"both: the finish back", kBoth, 2, {250, 0, 0}, {-1, 0, 0}, u"", {{0, 0, 0}, {250, 0, 0}}},
      {"both: the finish across", kBoth, 2, {300, -50, 0}, {-1, 0, 0}, offLine, {}},
      // The finish is free: it goes with the start, along the line and across it.
      {"start: the start back", kStart, 1, {-50, 0, 0}, {1, 0, 0}, u"", {{-50, 0, 0}, {250, 0, 0}}},
      {"start: the start forward", kStart, 1, {50, 0, 0}, {1, 0, 0}, u"", {{50, 0, 0}, {350, 0, 0}}},
      {"start: the start across", kStart, 1, {0, 50, 0}, {1, 0, 0}, u"", {{0, 50, 0}, {300, 50, 0}}},
      // The start stays where the pipe is placed; the linked finish goes where it is asked.
      {"finish: the finish back", kFinish, 2, {250, 0, 0}, {-1, 0, 0}, u"", {{0, 0, 0}, {250, 0, 0}}},
      {"finish: the finish forward", kFinish, 2, {400, 0, 0}, {-1, 0, 0}, u"", {{0, 0, 0}, {400, 0, 0}}},
      {"finish: the finish across", kFinish, 2, {300, 50, 0}, {-1, 0, 0}, u"", {{0, 0, 0}, {300, 50, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = PointPipe({V(0, 0, 0), V(300, 0, 0)}, {-1, 0, 0});
    const kyrWorkID part = AddPart(InternalConePipe(20, 2));
    Links(id, {c.linked == kFinish ? kyrWorkID() : part, c.linked == kStart ? kyrWorkID() : part});
    const std::vector<BYTE> before = Bytes(id);
    MObjPtr<CManipulationTools> tools = Ready(id);
    const HRESULT result = tools->ResetPathEnd(c.end, c.point, c.direction);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(tools->m_resetRefusal)), c.reason);
    if (!c.reason.empty()) {
      EXPECT_EQ(result, E_NOTIMPL);
      EXPECT_EQ(Bytes(id), before);
      continue;
    }
    EXPECT_EQ(result, S_OK);
    MObjPtr<CManipulationTools> after = Ready(id);
    ASSERT_EQ(after->LoadPath(), S_OK);
    ASSERT_EQ(after->m_points.GetSize(), 2);
    for (int i = 0; i < 2; ++i)
      ExpectPoint(after->m_points[i], c.stored[i].x, c.stored[i].y, c.stored[i].z);
  }
}

// A 3D pipe of Dn 20 (version 2) with one bend at the corner of (0,0,0), (200,0,0) and (200,200,0),
// its axis radius at, about and below half the Dn: read by LoadPath, GetPathEnd and the route
// model's GetTubeEndAndLength (400 - 2R + pi R / 2, worked by hand), or refused by each with its
// radius; and the store refuses to write a bend below it whoever computed the rows, naming it.
// Before, a bend of 5 on Dn 20 was read and stored alike.
TEST_F(EndReset, ABendBelowHalfItsDnIsNeitherReadNorStored) {
  const struct {
    double radius;
    bool read;
  } cases[] = {{10, true}, {9.99995, true}, {10.001, true}, {9.999, false}, {5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    const kyrWorkID id = PointPipe({V(0, 0, 0), V(200, 0, 0, c.radius), V(200, 200, 0)}, {0, -1, 0});
    MObjPtr<CManipulationTools> tools = Ready(id);
    KyGePoint3d end;
    KyGeVector3d direction;
    double length = 0.0;
    if (!c.read) {
      EXPECT_EQ(tools->LoadPath(), kPathBendTooTight);
      EXPECT_EQ(tools->m_loadFault.fault.point, 2);
      EXPECT_EQ(tools->m_loadFault.fault.radius, c.radius);
      EXPECT_EQ(tools->GetPathEnd(end, direction), kPathBendTooTight);
      EXPECT_EQ(tools->GetTubeEndAndLength(end, direction, length), kPathBendTooTight);
      continue;
    }
    ASSERT_EQ(tools->LoadPath(), S_OK);
    ASSERT_EQ(tools->GetPathEnd(end, direction), S_OK);
    ExpectPoint(end, 200, 200, 0);
    ASSERT_EQ(tools->GetTubeEndAndLength(end, direction, length), S_OK);
    EXPECT_NEAR(length, 400 - 2 * c.radius + std::numbers::pi / 2 * c.radius, 1e-9);
    // A writer that tightens the bend below half the Dn: nothing is stored, and the box says why.
    ASSERT_EQ(tools->LoadPath(), S_OK);
    const std::vector<BYTE> before = Bytes(id);
    tools->m_rows[1].radius = 9.999;
    EXPECT_EQ(tools->SavePath(1, 0), kPathBendTooTight);
    EXPECT_EQ(Bytes(id), before);
    EXPECT_EQ(
        std::u16string(static_cast<const WCHAR*>(tools->PathRefusalText(kPathBendTooTight))),
        u"The path was not stored: the bend at point 2 has an axis radius of 9.999, below half the pipe's Dn, 10.");
  }
}

TEST_F(EndReset, TwoSegments) {
  const std::vector<PathVertex> corner = {V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)};
  const struct {
    const char* name;
    int end;
    KyGePoint3d point;
    KyGeVector3d direction;
    HRESULT result;
    KyGePoint3d origin;
    std::vector<KyGePoint3d> stored; // pipe-local
  } cases[] = {
      // The corner moves to (200,50): the placement moves and the path is local to it.
      {"start sideways", 1, {0, 50, 0}, {1, 0, 0}, S_OK, {0, 50, 0}, {{0, 0, 0}, {200, 0, 0}, {200, 150, 0}}},
      // Parallel to the finish line: no corner.
      {"start parallel to the finish", 1, {0, 50, 0}, {0, 1, 0}, E_NOTIMPL, {0, 0, 0}, {}},
      // The finish along -Y from (200,300): the corner stays, the last straight grows.
      {"finish further", 2, {200, 300, 0}, {0, -1, 0}, S_OK, {0, 0, 0}, {{0, 0, 0}, {200, 0, 0}, {200, 300, 0}}},
      // The finish at (180,200) coming in along -Y: corner (180,0).
      {"finish aside", 2, {180, 200, 0}, {0, -1, 0}, S_OK, {0, 0, 0}, {{0, 0, 0}, {180, 0, 0}, {180, 200, 0}}},
      // Corner (200,180): 20 of the finish leg is no room for a bend of 50.
      {"too close", 1, {0, 180, 0}, {1, 0, 0}, E_NOTIMPL, {0, 0, 0}, {}},
      // The corner would lie behind the new start.
      {"behind", 1, {300, 50, 0}, {1, 0, 0}, E_NOTIMPL, {0, 0, 0}, {}},
      {"end 3", 3, {0, 50, 0}, {1, 0, 0}, E_INVALIDARG, {0, 0, 0}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = PointPipe(corner, {0, -1, 0});
    const std::vector<BYTE> before = Bytes(id);
    EXPECT_EQ(Ready(id)->ResetPathEnd(c.end, c.point, c.direction), c.result);
    ExpectOrigin(id, c.origin.x, c.origin.y, c.origin.z);
    if (c.result != S_OK) {
      EXPECT_EQ(Bytes(id), before);
      continue;
    }
    const std::vector<PathVertex> stored = Stored(id);
    ASSERT_EQ(stored.size(), c.stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
      ExpectVertex(stored[i], c.stored[i].x, c.stored[i].y, c.stored[i].z);
    EXPECT_EQ(Value(stored[1].radius), 50);
  }
}

TEST_F(EndReset, LargerDiameterNeedsLargerBends) {
  const kyrWorkID id = PointPipe({V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)}, {0, -1, 0});
  const std::vector<BYTE> before = Bytes(id);
  // The texts come from the program's own string table (the plug-in's, linked in).
  const HINSTANCE saved = ModuleInstance;
  ModuleInstance = GetModuleHandleW(nullptr);
  MObjPtr<CManipulationTools> tools = Engine(id);
  ASSERT_EQ(tools->SetupCoordinateSystem(), S_OK);
  // Dn 40: R 20 + 2 x 40 = 100 needed.
  ASSERT_EQ(tools->ReadPipeParameters(40, 0, 0), S_OK);
  kytyp::ClearHostCalls();
  EXPECT_EQ(tools->ResetPathEnd(1, {0, 50, 0}, {1, 0, 0}), E_FAIL);
  EXPECT_EQ(Bytes(id), before);
  int shown = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    shown +=
        call.call == "IKyContext::showMessage" && !call.args.empty() &&
        call.args[0] == u"\"You should grow bend radiuses on the pipe and lengths of linear segments at first.\"" &&
        call.args[1] == u"0";
  EXPECT_EQ(shown, 1);
  ModuleInstance = saved;

  // R 100 with straights of 100 and 140 suits it.
  const kyrWorkID large = PointPipe({V(0, 0, 0), V(200, 0, 0, 100), V(200, 240, 0)}, {0, -1, 0});
  MObjPtr<CManipulationTools> grown = Engine(large);
  ASSERT_EQ(grown->SetupCoordinateSystem(), S_OK);
  ASSERT_EQ(grown->ReadPipeParameters(40, 0, 0), S_OK);
  EXPECT_EQ(grown->ResetPathEnd(2, {200, 300, 0}, {0, -1, 0}), S_OK);
}

TEST_F(EndReset, ArcRecordWindows) {
  // A start along Z: the riser S (0,0,0) up 180, over, down into the plane at (190,0,0),
  // then one bend of 50 at (350,0,0) and the end (350,300,0).
  const std::vector<PathArcVertex> riser10 = {A(0, 0, 0),    R3(0, 0), // placeholder, replaced below
                                              A(50, 0, 230), R3(0, 0),     A(140, 0, 180),
                                              R3(0, 0),      A(190, 0, 0), R3(300, 0, t, 300, 50),
                                              R3(350, 50),   R3(350, 300)};
  std::vector<PathArcVertex> path10 = riser10;
  const auto bend = [](double x, double y, double z, double b, double cx, double cy, double cz) {
    PathArcVertex r = A(x, y, z);
    r.radius = 50, r.bulge = b, r.cx = cx, r.cy = cy, r.cz = cz;
    return r;
  };
  path10[1] = bend(0, 0, 180, -t, 50, 0, 180);
  path10[3] = bend(90, 0, 230, -t, 90, 0, 180);
  path10[5] = bend(140, 0, 50, t, 190, 0, 50);

  {
    SCOPED_TRACE("10 records, start along Z");
    const kyrWorkID id = ArcPipe(path10, {0, -1, 0}, true);
    ASSERT_EQ(Ready(id)->ResetPathEnd(1, {-100, 0, 0}, {0, 0, 1}), S_OK);
    const std::vector<PathArcVertex> got = StoredArcs(id);
    ASSERT_EQ(got.size(), 10u);
    // The riser 100 further back (records 0 to 5), the window from record 6.
    const std::vector<Row> want = {{-100, 0, 0},  {-100, 0, 180, -t, -50, 0, 180, 50},
                                   {-50, 0, 230}, {-10, 0, 230, -t, -10, 0, 180, 50},
                                   {40, 0, 180},  {40, 0, 50, t, 90, 0, 50, 50},
                                   {90, 0, 0},    {300, 0, 0, t, 300, 50, 0, 50},
                                   {350, 50, 0},  {350, 300, 0}};
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectRow(got[i], want[i]);
    }
    ExpectOrigin(id, -100, 0, 0);
    EXPECT_FALSE(kytyp::HostObjectImage(id)->part->geometry.empty());
  }
  {
    SCOPED_TRACE("the riser cannot take a start that no longer runs along Z");
    const kyrWorkID id = ArcPipe(path10, {0, -1, 0}, true);
    const std::vector<BYTE> before = Bytes(id);
    EXPECT_EQ(Ready(id)->ResetPathEnd(1, {-100, 0, 0}, {1, 0, 0}), E_NOTIMPL);
    EXPECT_EQ(Bytes(id), before);
  }
  {
    SCOPED_TRACE("8 records, start along Z: the window would end at record 11");
    std::vector<PathArcVertex> path8(path10.begin(), path10.begin() + 7);
    path8.push_back(R3(400, 0));
    const kyrWorkID id = ArcPipe(path8, {-1, 0, 0}, true);
    const std::vector<BYTE> before = Bytes(id);
    EXPECT_EQ(Ready(id)->ResetPathEnd(1, {-100, 0, 0}, {0, 0, 1}), 1);
    EXPECT_EQ(Bytes(id), before);
  }
  {
    // No window applies to 5 records, and before that the stored path is not read: its points do
    // not pair into straights and bends, which the store never writes.
    SCOPED_TRACE("5 records: no window");
    const kyrWorkID id =
        ArcPipe({R3(0, 0), R3(100, 0, t, 100, 50), R3(150, 50), R3(150, 150), R3(150, 200)}, {0, -1, 0});
    const std::vector<BYTE> before = Bytes(id);
    MObjPtr<CManipulationTools> tools = Ready(id);
    EXPECT_EQ(tools->ResetPathEnd(1, {0, -20, 0}, {1, 0, 0}), kPathMalformed);
    EXPECT_EQ(tools->m_resetRefusal,
              u"The pipe's stored path is not used: its points do not pair into straights and bends at point 5.");
    EXPECT_EQ(Bytes(id), before);
  }
  {
    SCOPED_TRACE("4 records: one bend refitted");
    const kyrWorkID id = ArcPipe(PlanF(), {0, -1, 0});
    ASSERT_EQ(Ready(id)->ResetPathEnd(1, {0, -20, 0}, {1, 0, 0}), S_OK);
    const std::vector<PathArcVertex> got = StoredArcs(id);
    ASSERT_EQ(got.size(), 4u);
    ExpectRow(got[0], {0, -20, 0});
    ExpectRow(got[1], {100, -20, 0, t, 100, 30, 0, 50});
    ExpectRow(got[2], {150, 30, 0});
    ExpectRow(got[3], {150, 200, 0});
    ExpectOrigin(id, 0, -20, 0);
  }
  {
    SCOPED_TRACE("6 records: the U's finish 20 further out");
    const kyrWorkID id = ArcPipe(PlanU(), {1, 0, 0});
    ASSERT_EQ(Ready(id)->ResetPathEnd(2, {0, 220, 0}, {1, 0, 0}), S_OK);
    const std::vector<PathArcVertex> got = StoredArcs(id);
    ASSERT_EQ(got.size(), 6u);
    const std::vector<Row> want = {{0, 0, 0},     {100, 0, 0, t, 100, 50, 0, 50},
                                   {150, 50, 0},  {150, 170, 0, t, 100, 170, 0, 50},
                                   {100, 220, 0}, {0, 220, 0}};
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      ExpectRow(got[i], want[i]);
    }
  }
}

// ---------------------------------------------------------------------------------
// The script functions

class PipeEditFunctions : public EndReset {
protected:
  void SetUp() override {
    EndReset::SetUp();
    saved = ModuleInstance;
    ModuleInstance = GetModuleHandleW(nullptr);
  }
  void TearDown() override {
    HostKind = 0;
    HostSubtype = 0;
    ModuleInstance = saved;
    EndReset::TearDown();
  }
  static void On(int kind, int type) {
    Host(kind, type);
    HostKind = kind;
    HostSubtype = type;
  }
  static EntityParam Number(double v) {
    EntityParam p;
    p.SetDouble(v);
    return p;
  }
  static EntityParam Point(KyGePoint3d v) {
    EntityParam p;
    p.SetPoint(v);
    return p;
  }
  static EntityParam Vector(KyGeVector3d v) {
    EntityParam p;
    p.m_vector = v;
    p.m_nType = KYRPARAM_VECTOR;
    return p;
  }
  static int Shown(const std::vector<kytyp::HostCall>& calls, const std::u16string& text) {
    int shown = 0;
    for (const kytyp::HostCall& call : calls)
      shown += call.call == "IKyContext::showMessage" && call.args[0] == u"\"" + text + u"\"";
    return shown;
  }
  // The refusal of a new start parallel to the finish's straight: the box's own words, then the
  // rule that refused it.
  static constexpr const char16_t* kNoCorner =
      u"Cannot reset pipe's path. The end's new straight does not cross the straight it would bend into.";
  HINSTANCE saved = nullptr;
};

// Each refusal of the end reset names the rule that refused it after the box's own words
// (before, every one said only "Cannot reset pipe's path."), and an end no rule refuses is reset:
// on the 3D host, the L (0,0)-(200,0)-(200,200) with a bend of 50, its start linked.
TEST_F(PipeEditFunctions, ResetPipePathEndSaysWhichRuleRefusedIt) {
  On(1, 0x2000);
  const kyrWorkID linked = AddPart(InternalConePipe(20, 2));
  const std::u16string cannot = u"Cannot reset pipe's path. ";
  const struct {
    const char* name;
    int end;
    KyGePoint3d point;
    KyGeVector3d direction;
    std::u16string reason;
  } cases[] = {
      {"a direction of no length", 1, {0, 50, 0}, {0, 0, 0}, u"The direction given for the end has no length."},
      {"beyond the reach",
       1,
       {2e11, 0, 0},
       {1, 0, 0},
       u"The end, or a point its refit puts there, would lie more than 100000000000 from the origin on an axis."},
      // The finish moved onto the start: the corner with the first straight lies on the new end.
      {"onto the start", 2, {0, 0, 0}, {0, 1, 0}, u"The corner with the next straight would lie behind the new end."},
      // The start 150 along: 50 to the corner, all of it the bend's.
      {"a straight too short",
       1,
       {150, 0, 0},
       {1, 0, 0},
       u"A straight would be 0 long there, shorter than its shortest, 40."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = PointPipe({V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)}, {0, -1, 0});
    Links(id, {linked, linked});
    const std::vector<BYTE> before = Bytes(id);
    EntityParam args[3] = {Number(c.end), Point(c.point), Vector(c.direction)};
    kytyp::ClearHostCalls();
    EXPECT_EQ(ResetPipePathEnd(3, args, id, nullptr), -1);
    EXPECT_EQ(Shown(kytyp::TakeHostCalls(), cannot + c.reason), 1);
    EXPECT_EQ(Bytes(id), before);
  }
}

// A start moved aside so that the straight between the two bends keeps exactly the minimal
// straight: (0,0)-(150,0)-(150,150)-(300,150)-(300,400), bends of 50, the start to (0,10): the
// middle straight from (150,60) to (150,100) is 40 long, which the fit of the new bends computed
// a last bit short and refused (the reset answered -1 for an end that can be reached). It is reset:
// the first corner at (150,10), the path stored in the pipe's axes at the new start.
TEST_F(PipeEditFunctions, AResetLeavingAStraightOfTheMinimumIsMade) {
  On(1, 0x2000);
  const kyrWorkID linked = AddPart(InternalConePipe(20, 2));
  const kyrWorkID id =
      PointPipe({V(0, 0, 0), V(150, 0, 0, 50), V(150, 150, 0, 50), V(300, 150, 0, 50), V(300, 400, 0)}, {0, -1, 0});
  Links(id, {linked, linked});
  EntityParam args[3] = {Number(1), Point({0, 10, 0}), Vector({1, 0, 0})};
  kytyp::ClearHostCalls();
  EXPECT_EQ(ResetPipePathEnd(3, args, id, nullptr), 1);
  EXPECT_EQ(Shown(kytyp::TakeHostCalls(), u"Cannot reset pipe's path."), 0);
  ExpectOrigin(id, 0, 10, 0);
  const std::vector<PathVertex> got = Stored(id);
  ASSERT_EQ(got.size(), 5u);
  const double want[5][2] = {{0, 0}, {150, 0}, {150, 140}, {300, 140}, {300, 390}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(got[i].x, want[i][0], 1e-6) << i;
    EXPECT_NEAR(got[i].y, want[i][1], 1e-6) << i;
  }
}

TEST_F(PipeEditFunctions, ResetPipePathEndAnswers) {
  On(1, 0x2000);
  const kyrWorkID linked = AddPart(InternalConePipe(20, 2));
  const struct {
    const char* name;
    int end;
    std::vector<kyrWorkID> links;
    bool display;
    KyGePoint3d point;
    KyGeVector3d direction;
    int result;
    double displayValue; // what the display object was given
    int shown;           // the refusal shown, with its reason
  } cases[] = {
      {"end 3", 3, {linked, linked}, true, {0, 50, 0}, {1, 0, 0}, 0, 0, 0},
      {"start not connected", 1, {kyrWorkID(), linked}, true, {0, 50, 0}, {1, 0, 0}, 0, 0, 0},
      {"finish without an entry", 2, {linked}, true, {200, 300, 0}, {0, -1, 0}, 0, 0, 0},
      {"moved", 1, {linked}, true, {0, 50, 0}, {1, 0, 0}, 1, 0, 0},
      // Parallel to the finish line: no corner.
      {"refused", 1, {linked}, true, {0, 50, 0}, {0, 1, 0}, -1, 0.01, 1},
      {"refused without a display object", 1, {linked}, false, {0, 50, 0}, {0, 1, 0}, -1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = PointPipe({V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)}, {0, -1, 0});
    Links(id, c.links);
    Edit(id, [&](kytyp::EntityImage& image) { image.part->display = c.display; });
    const std::vector<BYTE> before = Bytes(id);
    EntityParam args[3] = {Number(c.end), Point(c.point), Vector(c.direction * 5)};
    kytyp::ClearHostCalls();
    EXPECT_EQ(ResetPipePathEnd(3, args, id, nullptr), c.result);
    const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
    EXPECT_EQ(kytyp::HostObjectImage(id)->part->displayValue, c.displayValue);
    EXPECT_EQ(Shown(calls, kNoCorner), c.shown);
    if (c.result != 1)
      EXPECT_EQ(Bytes(id), before);
    else
      ExpectOrigin(id, 0, 50, 0);
  }
  EntityParam args[3] = {Number(1), Point({0, 50, 0}), Vector({1, 0, 0})};
  EXPECT_EQ(ResetPipePathEnd(2, args, linked, nullptr), 0);
  EXPECT_EQ(ResetPipePathEnd(3, args, kyrWorkID(), nullptr), 0);
  EXPECT_EQ(ResetPipePathEnd(3, args, kyrGenerateWorkID(), nullptr), E_POINTER);
  // A connected pipe without path.
  Links(linked, {linked});
  EXPECT_EQ(ResetPipePathEnd(3, args, linked, nullptr), 0);
}

// A refused move gives the display object 0.01 on a host of type 8192, whatever its kind.
TEST_F(PipeEditFunctions, RefusedResetMarksTheDisplayOnHostType8192Only) {
  const struct {
    int kind, type;
    double displayValue;
  } cases[] = {{1, 0x2000, 0.01}, {2, 0x2000, 0.01}, {16, 0x2000, 0.01}, {16, 0, 0}, {1, 0x1000, 0}, {1, 0x4000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.type));
    On(c.kind, c.type);
    const kyrWorkID linked = AddPart(InternalConePipe(20, 2));
    const kyrWorkID id = PointPipe({V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)}, {0, -1, 0});
    Links(id, {linked});
    Edit(id, [&](kytyp::EntityImage& image) { image.part->display = true; });
    // Parallel to the finish line: no corner.
    EntityParam args[3] = {Number(1), Point({0, 50, 0}), Vector({0, 1, 0})};
    kytyp::ClearHostCalls();
    EXPECT_EQ(ResetPipePathEnd(3, args, id, nullptr), -1);
    EXPECT_EQ(kytyp::HostObjectImage(id)->part->displayValue, c.displayValue);
    EXPECT_EQ(Shown(kytyp::TakeHostCalls(), kNoCorner), 1);
  }
}

TEST_F(PipeEditFunctions, ResetPipePathEndRedrawsOnTheDraftingHost) {
  On(1, 0x1000);
  const kyrWorkID id = ArcPipe(PlanF(), {0, -1, 0});
  Links(id, {AddPart(InternalConePipe(20, 2))});
  EntityParam args[3] = {Number(1.9), Point({0, -20, 0}), Vector({1, 0, 0})};
  kytyp::ClearHostCalls();
  EXPECT_EQ(ResetPipePathEnd(3, args, id, nullptr), 1);
  // Drawn by the reset and once more by the function.
  int updates = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    updates += call.call == "IKyPartObject::update";
  EXPECT_EQ(updates, 2);
  const std::vector<PathArcVertex> got = StoredArcs(id);
  ExpectRow(got[1], {100, -20, 0, t, 100, 30, 0, 50});
  // The first axis line runs along the new first straight.
  KyGePoint3d a, b;
  ASSERT_TRUE(kytyp::HostObjectImage(id)->part->geometry[0].getLine(a, b));
  ExpectPoint(a, 0, -20, 0);
  ExpectPoint(b, 100, -20, 0);
}

TEST_F(PipeEditFunctions, MovePipePathPoint) {
  On(1, 0x1000);
  const struct {
    const char* name;
    double grip;
    KyGeVector3d move;
    double lit;
    int result;
    bool saved;
  } cases[] = {
      // F has one bend: no window, nothing to light.
      {"moved, lit", 0.7, {-20, 0, 0}, 1, 1, true},
      {"moved", 0, {-20, 0, 0}, 0, 1, true},
      {"refused", 0, {5, 0, 0}, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = ArcPipe(PlanF(), {0, -1, 0});
    const std::vector<BYTE> before = Bytes(id);
    EntityParam args[3] = {Number(c.grip), Vector(c.move), Number(c.lit)};
    EXPECT_EQ(MovePipePathPoint(3, args, id, nullptr), c.result);
    if (!c.saved) {
      EXPECT_EQ(Bytes(id), before);
      EXPECT_TRUE(kytyp::HostObjectImage(id)->part->geometry.empty());
      continue;
    }
    const std::vector<PathArcVertex> got = StoredArcs(id);
    ASSERT_EQ(got.size(), 4u);
    ExpectRow(got[1], {80, 0, 0, t, 80, 70, 0, 70});
    ExpectRow(got[2], {150, 70, 0});
    EXPECT_EQ(kytyp::HostObjectImage(id)->part->geometry.size(), 9u); // axis and two contours
  }

  // The U's middle straight 30 out: rows 0 to 4 are the window, lit with the third
  // argument (items 0 to 4 of the axis, and of each contour after it).
  const kyrWorkID u = ArcPipe(PlanU(), {1, 0, 0});
  EntityParam args[3] = {Number(1), Vector({30, 0, 0}), Number(1)};
  EXPECT_EQ(MovePipePathPoint(3, args, u, nullptr), 1);
  const std::vector<PathArcVertex> got = StoredArcs(u);
  ExpectRow(got[2], {180, 50, 0});
  const kytyp::PartImage part = *kytyp::HostObjectImage(u)->part;
  ASSERT_GE(part.geometry.size(), 5u);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(part.geometry[i].getColor(), 0x00FF00u) << i;

  EXPECT_EQ(MovePipePathPoint(2, args, u, nullptr), 0);
  EXPECT_EQ(MovePipePathPoint(3, args, kyrGenerateWorkID(), nullptr), E_POINTER);
  EXPECT_EQ(MovePipePathPoint(3, args, AddPart(InternalConePipe(20, 2)), nullptr), 0);
}

TEST_F(PipeEditFunctions, MovePipePathPointOnTheThreeDimensionalHosts) {
  On(1, 0x1000);
  const kyrWorkID id = ArcPipe(PlanF(), {0, -1, 0});
  const std::vector<BYTE> before = Bytes(id);
  for (const auto& [kind, type] : {std::pair{1, 0x2000}, std::pair{16, 0}}) {
    HostKind = kind;
    HostSubtype = type;
    EntityParam args[3] = {Number(0), Vector({-20, 0, 0}), Number(1)};
    kytyp::ClearHostCalls();
    EXPECT_EQ(MovePipePathPoint(3, args, id, nullptr), 1);
    EXPECT_TRUE(kytyp::TakeHostCalls().empty());
  }
  EXPECT_EQ(Bytes(id), before);
}

// An end reset stores no point beyond the drawing's reach: the new end itself, or a corner or
// record the refit puts there. Each refusal is E_NOTIMPL (the end cannot be reached, as the reset
// says with its own box) with the block and the placement as they were, not the store's refusal
// of what the reset would have saved. The cases marked "saved before" were saved beyond it.
TEST_F(EndReset, NoPointBeyondTheDrawingsReach) {
  const std::vector<PathVertex> straight = {V(0, 0, 0), V(300, 0, 0)};
  const std::vector<PathVertex> corner = {V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0)};
  const std::vector<PathVertex> twoBends = {V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0, 50), V(0, 200, 0)};
  // The same U with its bends 100 short of the reach.
  const double x = 1e11 - 100;
  const std::vector<PathVertex> nearTwoBends = {V(x - 200, 0, 0), V(x, 0, 0, 50), V(x, 200, 0, 50), V(x - 200, 200, 0)};
  const struct {
    const char* name;
    std::vector<PathVertex> path; // empty: the arc U
    KyGeVector3d into;
    int end;
    KyGePoint3d point;
    KyGeVector3d direction;
    HRESULT result;
    bool arcL = false; // with no path: the arc L instead of the arc U
  } cases[] = {
      // Saved before: the free end followed the start to -1e12 + 300.
      {"one straight, start at -1e12", straight, {-1, 0, 0}, 1, {-1e12, 0, 0}, {1, 0, 0}, E_NOTIMPL},
      // Saved before: the start 100 inside the reach, the free end 200 beyond it.
      {"one straight, the free end beyond", straight, {-1, 0, 0}, 1, {1e11 - 100, 0, 0}, {1, 0, 0}, E_NOTIMPL},
      {"one straight, within", straight, {-1, 0, 0}, 1, {1e11 - 300, 0, 0}, {1, 0, 0}, S_OK},
      // Saved before: the last straight grew to 2e11.
      {"corner, finish at 2e11", corner, {0, -1, 0}, 2, {200, 2e11, 0}, {0, -1, 0}, E_NOTIMPL},
      {"corner, finish at 1e11", corner, {0, -1, 0}, 2, {200, 1e11, 0}, {0, -1, 0}, S_OK},
      // The new start within the reach, the corner it makes at (200, 1e11 + 100) beyond it.
      {"corner, start that puts the corner beyond", corner, {0, -1, 0}, 1, {0, 1e11 - 100, 0}, {1, 1, 0}, E_NOTIMPL},
      // Saved before.
      {"two bends, finish at 3e11", twoBends, {1, 0, 0}, 2, {0, 3e11, 0}, {1, 0, 0}, E_NOTIMPL},
      {"two bends, finish not a number", twoBends, {1, 0, 0}, 2, {0, std::nan(""), 0}, {1, 0, 0}, E_NOTIMPL},
      {"arc U, finish at 2e11", {}, {1, 0, 0}, 2, {0, 2e11, 0}, {1, 0, 0}, E_NOTIMPL},
      {"arc U, finish at 1e30", {}, {1, 0, 0}, 2, {0, 1e30, 0}, {1, 0, 0}, E_NOTIMPL},
      {"arc U, finish at 1e6", {}, {1, 0, 0}, 2, {0, 1e6, 0}, {1, 0, 0}, S_OK},
      // The new finish within the reach, nearly along X: the corner it makes with the first
      // straight lies at (1.05e11, 0, 0).
      // The last straight keeps its 200, turned by 45 degrees: the new finish 100 inside the reach
      // puts its corner 41 beyond it (the reset's own refusal, not the store's).
      {"two bends, a finish whose corner falls beyond",
       twoBends,
       {1, 1, 0},
       2,
       {1e11 - 100, 1e5, 0},
       {1, 1, 0},
       E_NOTIMPL},
      {"corner, a finish whose corner falls beyond", corner, {0, -1, 0}, 2, {9.5e10, 1e6, 0}, {1, -1e-4, 0}, E_NOTIMPL},
      // The start 50 back along its straight, which keeps its 200: the fit's first corner lies
      // at x + 50, beyond the reach (the fit itself takes it).
      {"two bends, a start whose first corner falls beyond",
       nearTwoBends,
       {1, 0, 0},
       1,
       {x - 50, 0, 0},
       {1, 0, 0},
       E_NOTIMPL},
      {"two bends, a start whose first corner falls within",
       nearTwoBends,
       {1, 0, 0},
       1,
       {x - 250, 0, 0},
       {1, 0, 0},
       S_OK},
      {"corner, a finish whose corner falls within", corner, {0, -1, 0}, 2, {8.5e10, 1e6, 0}, {1, -1e-4, 0}, S_OK},
      {"arc L, a finish whose bend falls beyond", {}, {0, -1, 0}, 2, {9.5e10, 1e6, 0}, {1, -1e-4, 0}, E_NOTIMPL, true},
      {"arc L, a finish whose bend falls within", {}, {0, -1, 0}, 2, {8.5e10, 1e6, 0}, {1, -1e-4, 0}, S_OK, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = c.path.empty() ? ArcPipe(c.arcL ? PlanF() : PlanU(), c.into) : PointPipe(c.path, c.into);
    const std::vector<BYTE> before = Bytes(id);
    const kytyp::PartImage placed = *kytyp::HostObjectImage(id)->part;
    EXPECT_EQ(Ready(id)->ResetPathEnd(c.end, c.point, c.direction), c.result);
    if (c.result == S_OK) {
      EXPECT_NE(Bytes(id), before);
      continue;
    }
    EXPECT_EQ(Bytes(id), before);
    ExpectOrigin(id, placed.origin[0], placed.origin[1], placed.origin[2]);
  }
}

// Three segments and more: the fit of the three next to the moved end must leave the fixed corner
// beyond them its own bend, and place two bends. On (0,0,0), (200,0,0) r 50, (200,200,0) r 50,
// (0,200,0) r 50, (0,400,0): a new start at (-600,-600,0) along 105 degrees fits a bend next to
// (0,200,0) that shares the straight there with that corner's bend, and the two overlap; a new
// start at (50,200,0) facing (0,200,0) along -X fits as a plain straight, whose corners lie past
// both ends, folding the path back. Each is refused (E_NOTIMPL) with the block and the placement
// as they were; before, each was stored, a path no one can bend or draw.
TEST_F(EndReset, AFitThatLeavesNoRoomForItsBendsIsRefused) {
  const std::vector<PathVertex> path = {V(0, 0, 0), V(200, 0, 0, 50), V(200, 200, 0, 50), V(0, 200, 0, 50),
                                        V(0, 400, 0)};
  const double a = 105 * std::numbers::pi / 180;
  const struct {
    const char* name;
    KyGePoint3d start;
    KyGeVector3d direction;
  } cases[] = {
      {"bends that overlap", {-600, -600, 0}, {std::cos(a), std::sin(a), 0}},
      {"ends facing each other on one line", {50, 200, 0}, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = PointPipe(path, {0, -1, 0});
    const std::vector<BYTE> before = Bytes(id);
    EXPECT_EQ(Ready(id)->ResetPathEnd(1, c.start, c.direction), E_NOTIMPL);
    EXPECT_EQ(Bytes(id), before);
    ExpectOrigin(id, 0, 0, 0);
  }
}

// One bend of radius 50 between legs of 5e9, the start moved back by 100 along its own
// straight: the bend and the far end stay where they were. By hand, for a turn a about the
// corner K (5e9, 0): tangent length 50 tan(a/2) either side of K, centre 50 above the first
// tangent point, bulge tan(a/4), the far end 5e9 from K along (cos a, sin a). Before, a crossing
// of the two straights missed by rounding at this scale was taken for parallel straights: the
// reset answered done and stored a half-turn of radius 50 between points 1.7e8 apart.
TEST_F(EndReset, OneBendBetweenLongLegsStaysWhereItWas) {
  constexpr double kLeg = 5e9;
  for (const double degrees : {2.0, 10.0, 30.0, 60.0, 120.0}) {
    SCOPED_TRACE(degrees);
    const double a = degrees * std::numbers::pi / 180;
    const double tangent = 50 * std::tan(a / 2);
    const double ux = std::cos(a), uy = std::sin(a);
    const Row t1 = {kLeg - tangent, 0, 0, std::tan(a / 4), kLeg - tangent, 50, 0, 50};
    const Row t2 = {kLeg + ux * tangent, uy * tangent, 0};
    const Row far = {kLeg + ux * kLeg, uy * kLeg, 0};
    const kyrWorkID id =
        ArcPipe({R3(0, 0), R3(t1.x, t1.y, t1.bulge, t1.cx, t1.cy), R3(t2.x, t2.y), R3(far.x, far.y)}, {-ux, -uy, 0});
    Links(id, {AddPart(InternalConePipe(20, 2))});
    ASSERT_EQ(Ready(id)->ResetPathEnd(1, {-100, 0, 0}, {1, 0, 0}), S_OK);
    const std::vector<PathArcVertex> got = StoredArcs(id);
    ASSERT_EQ(got.size(), 4u);
    // Coordinates of 5e9 carry about 1e-6 of rounding each.
    ExpectRow(got[0], {-100, 0, 0}, 1e-3);
    ExpectRow(got[1], t1, 1e-3);
    ExpectRow(got[2], t2, 1e-3);
    ExpectRow(got[3], far, 1e-3);
  }
}

// Straights that neither cross nor run parallel have no corner for the bend: the new start of F
// at (0, -20, 0) climbs along (2, 0, 1), so its line passes the finish's straight (x = 150 in the
// plane) 75 above it. Before, the missed crossing was taken for parallel straights and a
// half-turn was stored; the refusal names the rule.
TEST_F(EndReset, OneBendWithoutACornerIsRefused) {
  const kyrWorkID id = ArcPipe(PlanF(), {0, -1, 0});
  const std::vector<BYTE> before = Bytes(id);
  MObjPtr<CManipulationTools> tools = Ready(id);
  EXPECT_EQ(tools->ResetPathEnd(1, {0, -20, 0}, {2, 0, 1}), E_NOTIMPL);
  EXPECT_EQ(tools->m_resetRefusal, u"The end's new straight does not cross the straight it would bend into.");
  EXPECT_EQ(Bytes(id), before);
}

// A U of a half circle of radius 50 between straights 100 apart, its start reset along its own
// direction to a line beside the old one: the parallel straights take a half circle from T1 on the
// new start's line to T2, 40 (the shortest straight) along the finish's straight from its end
// (0, 100), through the midpoint of T1 T2 moved half their distance along the start's direction.
// Worked out by hand: its centre is that midpoint and its radius half the distance. The recorded
// radius is the half circle's own, not the old one: keeping the old one recorded a bend whose
// centre lies off its radius, which the drawing draws as a straight where the bend is. The
// drawing holds the arc itself. Straights closer than two minimal bend radii (50) are refused,
// and so are a new start beyond the half circle, one that runs away from it and one whose straight
// runs back towards it against the finish's: the half circle would meet a straight running back
// (before, each was stored; the step itself refuses them now, not the store).
TEST_F(EndReset, AHalfTurnRecordsItsOwnRadius) {
  const std::vector<PathArcVertex> u = {R3(0, 0), R3(1000, 0, 1, 1000, 50), R3(1000, 100), R3(0, 100)};
  const struct {
    const char* name;
    KyGePoint3d start;
    KyGeVector3d direction;
    HRESULT result;
    double y1 = 0; // T1 (40, y1); the centre (40, (y1 + 100) / 2), the radius (100 - y1) / 2
  } cases[] = {
      {"20 aside, outwards", {-100, -20, 0}, {1, 0, 0}, S_OK, -20},
      {"50 aside, outwards", {-100, -50, 0}, {1, 0, 0}, S_OK, -50},
      {"20 aside, inwards: 80 between the straights", {-100, 20, 0}, {1, 0, 0}, E_NOTIMPL},
      {"the new start beyond the half circle", {200, -20, 0}, {1, 0, 0}, E_NOTIMPL},
      {"the new start running away from it", {-100, -20, 0}, {-1, 0, 0}, E_NOTIMPL},
      // Its straight runs back towards the half circle, which then turns against the finish's.
      {"the new start turned back towards it", {200, -20, 0}, {-1, 0, 0}, E_NOTIMPL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID id = ArcPipe(u, {1, 0, 0});
    Links(id, {AddPart(InternalConePipe(20, 2)), AddPart(InternalConePipe(20, 2))});
    const std::vector<BYTE> before = Bytes(id);
    EXPECT_EQ(Ready(id)->ResetPathEnd(1, c.start, c.direction), c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(Bytes(id), before);
      ExpectOrigin(id, 0, 0, 0);
      continue;
    }
    const double r = (100 - c.y1) / 2, cy = (100 + c.y1) / 2;
    const std::vector<PathArcVertex> got = StoredArcs(id);
    ASSERT_EQ(got.size(), 4u);
    ExpectRow(got[0], {c.start.x, c.start.y, 0});
    ExpectRow(got[1], {40, c.y1, 0, 1, 40, cy, 0, r});
    ExpectRow(got[2], {40, 100, 0});
    ExpectRow(got[3], {0, 100, 0});
    // The drawing's axis holds the half circle as an arc of that radius between its ends, 2r apart
    // (the contours beside it have radii 10 more and 10 less).
    const std::vector<KyrEntityGeometry> drawn = kytyp::HostObjectImage(id)->part->geometry;
    bool arc = false;
    for (const KyrEntityGeometry& item : drawn) {
      KyGeCircArc3d a;
      if (item.getArc(a) && std::fabs(a.radius() - r) < 1e-9)
        arc = arc || std::fabs(a.startPoint().distanceTo(a.endPoint()) - 2 * r) < 1e-9;
    }
    EXPECT_TRUE(arc);
  }
}

// The risers the rebuild puts at an end that runs along Z: a start 20 below the reach rises past
// it and is no path to store (records emptied, as when a riser cannot be built); 200 below, the
// riser fits, and its path passes the store's test of the whole shape. Before, the rows above
// 1e11 were kept. The first straight of 300 has room for the riser's 230.
TEST_F(PipeEdit, RebuildPathBuildsNoRiserBeyondTheReach) {
  for (const double below : {20.0, 500.0}) {
    SCOPED_TRACE(below);
    MObjPtr<CManipulationTools> tools = Bare({R3(0, 0), R3(300, 0, t, 300, 50), R3(350, 50), R3(350, 200)});
    tools->m_startPoint = KyGePoint3d(0, 0, 1e11 - below);
    tools->m_startDir = KyGeVector3d(0, 0, 1);
    tools->m_endPoint = KyGePoint3d(350, 200, 0);
    tools->m_endDir = KyGeVector3d(0, -1, 0);
    const HRESULT rebuilt = tools->RebuildPath();
    if (below < 100) {
      EXPECT_EQ(rebuilt, kPathBeyondReach);
      EXPECT_EQ(tools->m_arcVertices.GetSize(), 0);
      continue;
    }
    ASSERT_EQ(rebuilt, S_OK);
    EXPECT_EQ(CheckPathShape(KyrArray<PathVertex>(), tools->m_arcVertices).code, S_OK);
    EXPECT_GT(tools->m_arcVertices.GetSize(), 4);
    for (int i = 0; i < tools->m_arcVertices.GetSize(); ++i)
      EXPECT_LE(Value(tools->m_arcVertices[i].z), 1e11) << i;
  }
}

} // namespace
