// A typed length in mode 5 on the first line of a straight chain of 1 000 and 10 000
// points: everything beyond the line's end moves rigidly, each point and segment through
// the manager's editing and recorded in the value's own undo step, and the chains are
// refreshed for the next value. The work should grow with n and nothing more: the 10 000-point
// figure is expected within 12 times the 1 000-point one.

#include "BenchRatios.h"
#include "PipeSettings.h"
#include "RouteObj/RouteManager.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct ReshapeHost {
  ReshapeHost() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
  }
};

const ReshapeHost& TheReshapeHost() {
  static const ReshapeHost host;
  return host;
}

// n points along x, 100 apart; line i from point i - 1 to point i.
void BuildChain(KyRouteManager& m, int n) {
  int previous = -1;
  KyGePoint3d last;
  for (int i = 0; i < n; ++i) {
    KyRoutePoint point;
    const KyGePoint3d at(100.0 * i, 0.0, 0.0);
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

// One route on a preview; each iteration gives line 2 the other of two lengths, so the
// chain goes back and forth. The history is emptied between iterations (not timed).
void BM_LengthMode5(benchmark::State& st) {
  TheReshapeHost();
  const int n = static_cast<int>(st.range(0));
  const kyrWorkID document = kytyp::NewDocument(u"bench");
  IKyPreview* preview = nullptr;
  gpKyContext->createPreview(&preview, nullptr);
  auto m = std::make_unique<KyRouteManager>();
  BuildChain(*m, n);
  m->AttachGraphics(preview);
  m->ClearUndoHistory();
  m->SelectSegmentSubroute(2, false); // mode 5, the manager's first
  bool longer = true;
  int failures = 0;
  for (auto _ : st) {
    const bool ok = m->SetSegmentDimensionValue(2, longer ? 150.0 : 100.0);
    failures += ok ? 0 : 1;
    longer = !longer;
    st.PauseTiming();
    m->ClearUndoHistory();
    st.ResumeTiming();
  }
  st.counters["failures"] = failures;
  st.counters["chain points"] =
      m->GetSubrouteChains().GetSize() ? m->GetSubrouteChains().GetData()[0].m_points.GetSize() : 0;
  st.SetItemsProcessed(st.iterations() * n);
  kytyp::CloseDocument(document);
  m.reset();
  if (preview)
    preview->Release();
}

BENCHMARK(BM_LengthMode5)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"typed length in mode 5, 10 000 points against 1 000", "BM_LengthMode5/10000", "BM_LengthMode5/1000", 12}});
}
