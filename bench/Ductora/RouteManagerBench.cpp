// The route manager on a straight route of n points (n - 1 lines), at 1 000 and 10 000
// points: building it in one undo step, moving every point once in one step, undoing that
// step and redoing it. Each phase should grow with n and nothing more. The build is set
// against inserting the same records into two std::unordered_map, the least any store of
// points and segments costs.
//
// An undo step of n changes holds n change records (about half a KiB each, and as much again
// for each object that existed before the step), several megabytes at 10 000 points. The
// manager fills a new step into the blocks of the step it last dropped, but memory the C
// library gave back to the system (a whole manager freed between builds) comes back page by
// page, and on a virtual machine the first touch of those pages costs more than the route
// work itself. KY_BENCH_WARM_HEAP=1 keeps freed memory in the heap, as a long-running host's
// is, so that the figures show the manager's own work; without it they show the cold case.

#include "BenchRatios.h"
#include "PipeSettings.h"
#include "RouteObj/RouteManager.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
    kytyp::NewDocument(u"bench");
  }
};

const bool gWarmHeap = [] {
  const char* warm = std::getenv("KY_BENCH_WARM_HEAP");
  if (!warm || std::strcmp(warm, "1") != 0)
    return false;
  mallopt(M_MMAP_THRESHOLD, 512 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  return true;
}();

const Host& TheHost() {
  static const Host host;
  return host;
}

// The straight route: point i at (100 i, 0, 0), line i from point i - 1 to point i.
void Build(KyRouteManager& m, int n) {
  RoutingState state;
  m.BeginUndoStep(state, false);
  int previous = -1;
  for (int i = 0; i < n; ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(KyGePoint3d(100.0 * i, 0.0, 0.0));
    m.AddPoint(point);
    if (previous != -1) {
      KyRouteSegment segment;
      segment.m_nStart = previous;
      segment.m_nEnd = point.m_nId;
      segment.m_geometry.setLine(KyGePoint3d(100.0 * (i - 1), 0.0, 0.0), KyGePoint3d(100.0 * i, 0.0, 0.0));
      m.AddSegment(segment);
    }
    previous = point.m_nId;
  }
  m.CommitUndoStep();
}

// Every point one step up, in one undo step.
void MoveAll(KyRouteManager& m, int n) {
  RoutingState state;
  m.BeginUndoStep(state, false);
  for (int i = 0; i < n; ++i) {
    const int id = i == 0 ? 0 : 2 * i - 1;
    KyRoutePoint point;
    m.GetPoint(id, point);
    point.m_geometry.setPoint(KyGePoint3d(100.0 * i, 10.0, 0.0));
    m.SetPoint(id, point);
  }
  m.CommitUndoStep();
}

void BM_BuildInOneStep(benchmark::State& st) {
  TheHost();
  const int n = static_cast<int>(st.range(0));
  for (auto _ : st) {
    st.PauseTiming();
    auto m = std::make_unique<KyRouteManager>();
    st.ResumeTiming();
    Build(*m, n);
    st.PauseTiming();
    m.reset();
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * n);
}

void BM_UnorderedMapsInsert(benchmark::State& st) {
  TheHost();
  const int n = static_cast<int>(st.range(0));
  for (auto _ : st) {
    std::unordered_map<int, KyRoutePoint> points;
    std::unordered_map<int, KyRouteSegment> segments;
    int previous = -1;
    for (int i = 0; i < n; ++i) {
      KyRoutePoint point;
      point.m_nId = i == 0 ? 0 : 2 * i - 1;
      point.m_geometry.setPoint(KyGePoint3d(100.0 * i, 0.0, 0.0));
      points.emplace(point.m_nId, point);
      if (previous != -1) {
        KyRouteSegment segment;
        segment.m_nId = 2 * i;
        segment.m_nStart = previous;
        segment.m_nEnd = point.m_nId;
        segment.m_geometry.setLine(KyGePoint3d(100.0 * (i - 1), 0.0, 0.0), KyGePoint3d(100.0 * i, 0.0, 0.0));
        segments.emplace(segment.m_nId, segment);
      }
      previous = point.m_nId;
    }
    benchmark::DoNotOptimize(points.size() + segments.size());
    st.PauseTiming();
    points.clear();
    segments.clear();
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * n);
}

// One manager for the run: each iteration moves every point in a step (timed) and undoes it
// (not timed), so that the next step drops it from the history again.
void BM_MoveEveryPoint(benchmark::State& st) {
  TheHost();
  const int n = static_cast<int>(st.range(0));
  RoutingState state;
  auto m = std::make_unique<KyRouteManager>();
  Build(*m, n);
  for (auto _ : st) {
    MoveAll(*m, n);
    st.PauseTiming();
    m->Undo(state);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * n);
}

// Undo of the step that moved every point (timed), then its redo (not timed); and the other
// way round.
void BM_UndoMove(benchmark::State& st) {
  TheHost();
  const int n = static_cast<int>(st.range(0));
  RoutingState state;
  auto m = std::make_unique<KyRouteManager>();
  Build(*m, n);
  MoveAll(*m, n);
  for (auto _ : st) {
    m->Undo(state);
    st.PauseTiming();
    m->Redo(state);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * n);
}

void BM_RedoMove(benchmark::State& st) {
  TheHost();
  const int n = static_cast<int>(st.range(0));
  RoutingState state;
  auto m = std::make_unique<KyRouteManager>();
  Build(*m, n);
  MoveAll(*m, n);
  m->Undo(state);
  for (auto _ : st) {
    m->Redo(state);
    st.PauseTiming();
    m->Undo(state);
    st.ResumeTiming();
  }
  st.SetItemsProcessed(st.iterations() * n);
}

BENCHMARK(BM_BuildInOneStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnorderedMapsInsert)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveEveryPoint)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"build in one step, 10 000 against 1 000", "BM_BuildInOneStep/10000", "BM_BuildInOneStep/1000", 12.0},
       {"move every point, 10 000 against 1 000", "BM_MoveEveryPoint/10000", "BM_MoveEveryPoint/1000", 12.0},
       {"undo, 10 000 against 1 000", "BM_UndoMove/10000", "BM_UndoMove/1000", 12.0},
       {"redo, 10 000 against 1 000", "BM_RedoMove/10000", "BM_RedoMove/1000", 12.0},
       {"build against two unordered_maps, 10 000", "BM_BuildInOneStep/10000", "BM_UnorderedMapsInsert/10000", 10.0}});
}
