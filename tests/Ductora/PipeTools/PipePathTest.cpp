// The pipe engine's path: load into world coordinates, save back as a pipe-local block
// (byte for byte against the manager's own writer), failed saves that keep the old bytes,
// the plan path of version-3 pipes, the path end, and FillPathFromEntity.

#include "Commands/PipeScriptFunctions.h"
#include "PipeToolsTestUtil.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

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
      {"22 rows in version 2", 0,
       [](CManipulationTools& t) {
         while (t.m_rows.GetSize() < 22)
           t.m_rows.Add(t.m_rows[2]);
         t.m_rows[21].radius = 0;
       },
       E_INVALIDARG},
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

// The store takes no row beyond the drawing's reach and no bend whose two rows lie at one
// point, whatever computed them; its refusal keeps the old bytes. Rows just inside the reach are
// taken.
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
  } cases[] = {
      {"a row beyond the reach", 2, 0, [](CManipulationTools& t) { t.m_rows[2].x = 1.0000000005e12; },
       kPathBeyondReach},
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
      {"a record just inside the reach", 3, -1, [](CManipulationTools& t) { t.m_arcVertices[3].y = 9.9e10; }, S_OK},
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
    if (c.result != S_OK)
      EXPECT_EQ(Bytes(id), before);
    else
      EXPECT_NE(Bytes(id), before);
  }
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

TEST_F(PipePath, PathEndOfOnePointFails) {
  PathInput in = ThreePoints();
  in.vertices = {V(5, 5, 5)};
  MObjPtr<CManipulationTools> tools = Ready(PlacedPipe(2, in));
  KyGePoint3d point(1, 2, 3);
  KyGeVector3d direction;
  EXPECT_EQ(tools->GetPathEnd(point, direction), E_FAIL);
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
// byte (the start code) picks. Set KY_UPDATE_SEEDS=1 to write them afresh.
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
    for (int i = 0; i < seed.count; ++i) {
      const bool inner = i > 0 && i + 1 < seed.count;
      if (seed.version == 3) {
        PathArcVertex r = A(20.0 * i, (i % 2) * 15.0, seed.count == 8 && i < 7 ? 70.0 - 10 * i : 0);
        if (inner && i % 2) {
          r.radius = 40, r.bulge = 0.2, r.cx = r.x, r.cy = r.y + 40;
        }
        tools->m_arcVertices.Add(r);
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
