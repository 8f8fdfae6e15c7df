// The drawing of a long zig-zag pipe on a 2D drafting host (k bends of radius 50, left and
// right in turn, 100 of straight between them) against the axis curves it starts from;
// the rebuild of its path with a riser at the start, and its grip points. Each at 10 000
// and 20 000 bends: the work grows with the bends and nothing more.

#include "PipeSettings.h"
#include "PipeTools/PipeTools.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include "BenchOnce.h"
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr double kBulge = 0.41421356237309503; // a 90-degree bend

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(0x1000);
    kytyp::NewDocument(u"bench");
  }
};

kytyp::ParamImage Param(const char16_t* name, int type, const char16_t* text, double number) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = type;
  p.text = text;
  p.number = number;
  return p;
}

// The plan path: 2k + 2 rows.
KyrArray<PathArcVertex> ZigZag(int bends) {
  const double R = 50, straight = 100;
  KyrArray<PathArcVertex> rows;
  KyGePoint3d at(0, 0, 0);
  KyGeVector3d d(1, 0, 0);
  PathArcVertex first;
  rows.Add(first);
  at = at + d * straight;
  for (int j = 0; j < bends; ++j) {
    const double sense = j % 2 ? -1.0 : 1.0; // left, then right
    const KyGeVector3d left(-d.y, d.x, 0);
    const KyGePoint3d centre = at + left * (R * sense);
    PathArcVertex bend;
    bend.x = at.x, bend.y = at.y;
    bend.radius = R, bend.bulge = sense * kBulge, bend.cx = centre.x, bend.cy = centre.y;
    rows.Add(bend);
    at = at + d * R + left * (R * sense);
    d = left * sense;
    PathArcVertex end;
    end.x = at.x, end.y = at.y;
    rows.Add(end);
    at = at + d * straight;
  }
  PathArcVertex last;
  last.x = at.x, last.y = at.y;
  rows.Add(last);
  return rows;
}

// An engine on a pipe part whose plan path is the zig-zag.
MObjPtr<CManipulationTools> Engine(int bends) {
  static Host host;
  const kyrWorkID id = kytyp::AddHostObject(
      kyrWorkID(), CLSID_KyPartObject,
      {Param(u"strTheName", KYRPARAM_TEXT, u"PipeWithInternalCone", 0), Param(u"strTheType", KYRPARAM_TEXT, u"Pipe", 0),
       Param(u"strTheSubType", KYRPARAM_TEXT, u"Standard", 0), Param(u"pntEnd", KYRPARAM_POINT, u"", 0),
       Param(u"vecEnd", KYRPARAM_VECTOR, u"", 0), Param(u"rDn", 0, u"", 20), Param(u"rW", 0, u"", 2)});
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  tools->SetupCoordinateSystem();
  tools->ReadPipeParameters(0, 0, 0);
  tools->m_sections = ZigZag(bends);
  tools->m_viewMode = 1; // the section view: every builder runs
  return tools;
}

void BM_BuildAxisCurves(benchmark::State& state) {
  MObjPtr<CManipulationTools> tools = Engine(static_cast<int>(state.range(0)));
  kyrGeomEntArray curves;
  for (auto _ : state) {
    if (tools->BuildAxisCurves(curves) != S_OK)
      state.SkipWithError("no axis");
    benchmark::DoNotOptimize(curves.GetData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  kytyp::ClearHostCalls();
}

void BM_BuildPipeDrawing(benchmark::State& state) {
  MObjPtr<CManipulationTools> tools = Engine(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (tools->BuildPipeDrawing(0) != S_OK)
      state.SkipWithError("no drawing");
    kytyp::ClearHostCalls();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RebuildPath(benchmark::State& state) {
  MObjPtr<CManipulationTools> tools = Engine(static_cast<int>(state.range(0)));
  tools->m_startPoint = KyGePoint3d(0, 0, 0);
  tools->m_startDir = KyGeVector3d(0, 0, 1); // a riser at the start
  for (auto _ : state) {
    if (tools->RebuildPath() != S_OK)
      state.SkipWithError("no rebuild");
    benchmark::DoNotOptimize(tools->m_arcVertices.GetData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  kytyp::ClearHostCalls();
}

void BM_CollectGripPoints(benchmark::State& state) {
  MObjPtr<CManipulationTools> tools = Engine(static_cast<int>(state.range(0)));
  KyrArray<KyGePoint3d> grips;
  for (auto _ : state) {
    if (tools->CollectGripPoints(grips) != S_OK)
      state.SkipWithError("no grips");
    benchmark::DoNotOptimize(grips.GetData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  kytyp::ClearHostCalls();
}

// The first call of a size grows the heap (and pays the page faults) for all the later
// ones: a warm-up keeps it out of the figures.
BENCHMARK(BM_BuildAxisCurves)
    ->Arg(10000)
    ->Arg(20000)
    ->MinWarmUpTime(kybench::Seconds(1))
    ->MinTime(kybench::Seconds(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildPipeDrawing)
    ->Arg(10000)
    ->Arg(20000)
    ->MinWarmUpTime(kybench::Seconds(2))
    ->MinTime(kybench::Seconds(4))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildPath)
    ->Arg(10000)
    ->Arg(20000)
    ->MinWarmUpTime(kybench::Seconds(1))
    ->MinTime(kybench::Seconds(2))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectGripPoints)
    ->Arg(10000)
    ->Arg(20000)
    ->MinWarmUpTime(kybench::Seconds(1))
    ->MinTime(kybench::Seconds(2))
    ->Unit(benchmark::kMillisecond);

} // namespace
