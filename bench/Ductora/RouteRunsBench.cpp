// The division of a straight route into tube runs, at 1 000 and 10 000 points with a
// virtual fitting at every tenth point: the work is linear in the route, so 10 000 points
// should take no more than 12 times what 1 000 take.

#include "BenchRatios.h"
#include "PipeSettings.h"
#include "RouteObj/RouteManager.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
    kytyp::NewDocument(u"bench");
  }
};

const Host& TheHost() {
  static const Host host;
  return host;
}

// Point i at (100 i, 0, 0) with the flag of a virtual fitting when i is a multiple of ten
// (ends excepted), line from point i - 1 to point i.
std::unique_ptr<KyRouteManager> Chain(int n) {
  auto m = std::make_unique<KyRouteManager>();
  int previous = -1;
  for (int i = 0; i < n; ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(KyGePoint3d(100.0 * i, 0.0, 0.0));
    if (i % 10 == 0 && i != 0 && i != n - 1)
      point.m_dwFlags = KYRROUTE_VIRTUAL_FITTING;
    m->AddPoint(point);
    if (previous != -1) {
      KyRouteSegment line;
      line.m_nStart = previous;
      line.m_nEnd = point.m_nId;
      line.m_geometry.setLine(KyGePoint3d(100.0 * (i - 1), 0.0, 0.0), KyGePoint3d(100.0 * i, 0.0, 0.0));
      m->AddSegment(line);
    }
    previous = point.m_nId;
  }
  return m;
}

void BM_TubeRuns(benchmark::State& state) {
  TheHost();
  const int n = static_cast<int>(state.range(0));
  const std::unique_ptr<KyRouteManager> m = Chain(n);
  TubeRunArray runs;
  for (auto _ : state) {
    m->CollectTubeRuns(runs);
    benchmark::DoNotOptimize(runs.GetData());
  }
  state.counters["runs"] = runs.GetSize();
}
BENCHMARK(BM_TubeRuns)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv, {{"tube runs, 10 000 points against 1 000", "BM_TubeRuns/10000", "BM_TubeRuns/1000", 12}});
}
