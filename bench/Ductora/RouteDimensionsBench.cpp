// The route's subroutes and dimensions at 1 000 and 10 000 points: the subroute of mode 5 on
// the first line of a straight chain (everything beyond its end, walked point by point), and
// the first showing of the dimensions of a zigzag (a segment dimension per segment and an
// angle dimension at every inner point). Both should grow with n and nothing more: the
// 10 000-point figures are expected within 12 times the 1 000-point ones.
//
// As in the route manager's benchmark, KY_BENCH_WARM_HEAP=1 keeps freed memory in the heap
// (a long-running host's heap is warm): a subroute of 10 000 points holds some megabytes of
// snapshots, which a cold heap asks the system for afresh on every selection.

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

namespace {

struct DimHost {
  DimHost() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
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

const DimHost& TheDimHost() {
  static const DimHost host;
  (void)gWarmHeap;
  return host;
}

// n points along x, point i at height 0 (straight) or alternating 0 and 50 (zigzag); line i
// from point i - 1 to point i. Built outside an undo step.
void BuildRun(KyRouteManager& m, int n, bool zigzag) {
  int previous = -1;
  KyGePoint3d last;
  for (int i = 0; i < n; ++i) {
    KyRoutePoint point;
    const KyGePoint3d at(100.0 * i, zigzag ? (i % 2) * 50.0 : 0.0, 0.0);
    point.m_geometry.setPoint(at);
    m.AddPoint(point);
    if (previous != -1) {
      KyRouteSegment segment;
      segment.m_nStart = previous;
      segment.m_nEnd = point.m_nId;
      segment.m_geometry.setLine(last, at);
      m.AddSegment(segment);
    }
    previous = point.m_nId;
    last = at;
  }
}

// A manager on a preview in a document of its own. The document is closed before the
// manager goes: a closed document lets all its objects go at once, where the manager would
// erase them one by one.
struct Previewed {
  Previewed() : document(kytyp::NewDocument(u"bench")) {
    gpKyContext->createPreview(&preview, nullptr);
    manager = std::make_unique<KyRouteManager>();
  }
  ~Previewed() {
    kytyp::CloseDocument(document);
    manager.reset();
    if (preview)
      preview->Release();
  }
  kyrWorkID document;
  IKyPreview* preview = nullptr;
  std::unique_ptr<KyRouteManager> manager;
};

// One route for the run; each iteration selects the subroute of line 2 (the first line) anew.
void BM_SegmentSubrouteMode5(benchmark::State& st) {
  TheDimHost();
  const int n = static_cast<int>(st.range(0));
  Previewed p;
  BuildRun(*p.manager, n, false);
  p.manager->AttachGraphics(p.preview);
  for (auto _ : st) {
    const bool ok = p.manager->SelectSegmentSubroute(2, false);
    benchmark::DoNotOptimize(ok);
  }
  st.counters["chain points"] =
      p.manager->GetSubrouteChains().GetSize() ? p.manager->GetSubrouteChains().GetData()[0].m_points.GetSize() : 0;
  st.SetItemsProcessed(st.iterations() * n);
}

// The same walk on a route without preview graphics: no entity is coloured.
void BM_SegmentSubrouteMode5Bare(benchmark::State& st) {
  TheDimHost();
  const int n = static_cast<int>(st.range(0));
  KyRouteManager m;
  BuildRun(m, n, false);
  for (auto _ : st) {
    const bool ok = m.SelectSegmentSubroute(2, false);
    benchmark::DoNotOptimize(ok);
  }
  st.counters["chain points"] =
      m.GetSubrouteChains().GetSize() ? m.GetSubrouteChains().GetData()[0].m_points.GetSize() : 0;
  st.counters["chains"] = m.GetSubrouteChains().GetSize();
  st.SetItemsProcessed(st.iterations() * n);
}

// A new route each iteration (not timed): showing its dimensions creates them all.
void BM_ShowDimensionsZigzag(benchmark::State& st) {
  TheDimHost();
  const int n = static_cast<int>(st.range(0));
  int dimensions = 0;
  for (auto _ : st) {
    st.PauseTiming();
    auto p = std::make_unique<Previewed>();
    BuildRun(*p->manager, n, true);
    p->manager->AttachGraphics(p->preview);
    st.ResumeTiming();
    p->manager->ShowDimensions(true, false);
    st.PauseTiming();
    dimensions = p->manager->GetDimensionCount();
    p.reset();
    st.ResumeTiming();
  }
  st.counters["angle dimensions"] = dimensions;
  st.SetItemsProcessed(st.iterations() * n);
}

BENCHMARK(BM_SegmentSubrouteMode5)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegmentSubrouteMode5Bare)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowDimensionsZigzag)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"mode 5 subroute, 10 000 against 1 000", "BM_SegmentSubrouteMode5/10000", "BM_SegmentSubrouteMode5/1000", 12.0},
       {"mode 5 subroute without preview, 10 000 against 1 000", "BM_SegmentSubrouteMode5Bare/10000",
        "BM_SegmentSubrouteMode5Bare/1000", 12.0},
       {"showing a zigzag's dimensions, 10 000 against 1 000", "BM_ShowDimensionsZigzag/10000",
        "BM_ShowDimensionsZigzag/1000", 12.0}});
}
