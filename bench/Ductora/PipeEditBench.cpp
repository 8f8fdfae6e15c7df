// The route model's end and developed length of a long pipe (which loads the path), and
// one grip move on a long plan path (which collects and locates the grips and refits one
// pair of bends): both grow with the row count alone.
//
// The path is a meander of lanes 1000 long and 200 apart, each turn two bends of 50.

#include "PathBlockWriter.h"
#include "PipeTools/PipeTools.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr double kT = 0.41421356237309503; // the bulge of a quarter bend

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    kytyp::SetHostKind(1);
    kytyp::SetHostType(0x2000);
    kytyp::NewDocument(u"bench");
  }
};

PathArcVertex Row(double x, double y, double bulge = 0, double cx = 0, double cy = 0) {
  PathArcVertex r;
  r.x = x, r.y = y;
  if (bulge != 0)
    r.radius = 50, r.bulge = bulge, r.cx = cx, r.cy = cy;
  return r;
}

// 2 + 4 turns rows of arcs.
std::vector<PathArcVertex> Meander(int turns) {
  std::vector<PathArcVertex> rows = {Row(0, 0)};
  for (int i = 0; i < turns; ++i) {
    const double y = 200.0 * i;
    if (i % 2 == 0) {
      rows.push_back(Row(1000, y, kT, 1000, y + 50));
      rows.push_back(Row(1050, y + 50));
      rows.push_back(Row(1050, y + 150, kT, 1000, y + 150));
      rows.push_back(Row(1000, y + 200));
    } else {
      rows.push_back(Row(0, y, -kT, 0, y + 50));
      rows.push_back(Row(-50, y + 50));
      rows.push_back(Row(-50, y + 150, -kT, 0, y + 150));
      rows.push_back(Row(0, y + 200));
    }
  }
  rows.push_back(Row(500, 200.0 * turns));
  return rows;
}

// The corners of the same meander, each but the ends with its bend radius.
std::vector<PathVertex> Corners(int turns) {
  std::vector<PathVertex> corners(1);
  for (int i = 0; i < turns; ++i) {
    PathVertex a, b;
    a.x = b.x = i % 2 == 0 ? 1050 : -50;
    a.y = 200.0 * i;
    b.y = a.y + 200;
    a.radius = b.radius = 50;
    corners.push_back(a);
    corners.push_back(b);
  }
  PathVertex end;
  end.x = 500, end.y = 200.0 * turns;
  corners.push_back(end);
  return corners;
}

MObjPtr<CManipulationTools> Engine(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  return tools;
}

void TubeEnd(benchmark::State& state, int version) {
  static Host host;
  const int turns = static_cast<int>(state.range(0));
  PathInput in;
  if (version == 3) {
    in.arcs = Meander(turns);
  } else {
    in.vertices = Corners(turns);
  }
  IDuctoraExDataManager* manager = nullptr;
  CreateIExDataManager(&manager);
  std::vector<BYTE> bytes;
  if (WritePath(*manager, version, in, bytes) != S_OK)
    state.SkipWithError("the path does not write");
  manager->release();
  const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) { image.extData = bytes; });
  MObjPtr<CManipulationTools> tools = Engine(id);
  tools->SetupCoordinateSystem();
  for (auto _ : state) {
    KyGePoint3d end;
    KyGeVector3d direction;
    double length = 0;
    if (tools->GetTubeEndAndLength(end, direction, length) != S_OK)
      state.SkipWithError("no end");
    benchmark::DoNotOptimize(length);
    kytyp::ClearHostCalls();
  }
  state.counters["rows"] = static_cast<double>(version == 3 ? in.arcs.size() : in.vertices.size());
}

void BM_GetTubeEndAndLength_V3(benchmark::State& state) { TubeEnd(state, 3); }
void BM_GetTubeEndAndLength_V4(benchmark::State& state) { TubeEnd(state, 4); }

void BM_MoveSegment(benchmark::State& state) {
  const int turns = static_cast<int>(state.range(0));
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(nullptr));
  tools->m_diameter = 20;
  tools->m_minBendRadius = 50;
  tools->m_minStraight = 40;
  tools->m_planeNormal = KyGeVector3d::kZAxis;
  for (const PathArcVertex& r : Meander(turns))
    tools->m_sections.Add(r);
  // The middle of the turn halfway along (an even lane: it moves along X).
  const int turn = (turns / 2) & ~1;
  const KyGePoint3d middle(1050, 200.0 * turn + 100, 0);
  KyrArray<KyGePoint3d> grips;
  tools->CollectGripPoints(grips);
  int grip = -1;
  for (int i = 0; i < grips.GetSize(); ++i)
    if (grips[i].distanceTo(middle) < 1e-6)
      grip = i;
  if (grip < 0)
    state.SkipWithError("no grip there");
  double step = 10;
  for (auto _ : state) {
    if (tools->MoveSegment(grip, KyGeVector3d(step, 0, 0), nullptr) != S_OK)
      state.SkipWithError("the move was refused");
    step = -step; // and back again next time
  }
  state.counters["rows"] = tools->m_sections.GetSize();
}

BENCHMARK(BM_GetTubeEndAndLength_V3)->Arg(2500)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetTubeEndAndLength_V4)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveSegment)->Arg(2500)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
