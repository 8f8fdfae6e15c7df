// A typed routing session through the wizard's stand-in: n segments of 100 entered on the
// routing page, turning between X and Y with the direction buttons, as `ui` actions on its
// headless windows. Each entered segment is one undo step and redraws what it made or changed,
// so the session grows with n: 2 000 segments should cost within 2.2 times 1 000
// (bench_ductora_typed_build holds the typing to that bound up to 10 000).

#include "BenchOnce.h"
#include "BenchRatios.h"
#include "PipeSettings.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardDialog.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void Play(kywin::UiKind kind, int control, int command, std::u16string text = {}) {
  kywin::UiAction a;
  a.kind = kind;
  a.target.dialog = 1107;
  a.target.control = control;
  a.target.toolbarCommand = command;
  a.text = std::move(text);
  kywin::QueueUi(a);
  kywin::PumpUi();
}

// One session of n typed segments; answers the route's point count.
int TypedSession(int n) {
  static const bool once = [] {
    kytyp::ResetHost();
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    InstallRouteWizardDialog(true);
    return true;
  }();
  (void)once;
  kywin::ResetWindows();
  kytyp::NewDocument(u"Model");
  auto c = std::make_unique<kyrCmdPiping>();
  c->InitGraphics();
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  settings.m_dMinStraight = 40.0;
  TestFields(c).m_state.m_ucsX = KyGeVector3d(1, 0, 0);
  TestFields(c).m_state.m_ucsY = KyGeVector3d(0, 1, 0);
  TestFields(c).m_state.m_ucsZ = KyGeVector3d(0, 0, 1);
  TestFields(c).m_pWizard->CreateWizard(nullptr, 2); // an empty route: serial building along X
  for (int i = 0; i < n; ++i) {
    const bool alongY = i % 2 == 1;
    if (i > 0) {
      Play(kywin::UiKind::Click, 0, alongY ? 1065 : 1064); // the new direction on
      Play(kywin::UiKind::Click, 0, alongY ? 1064 : 1065); // the old one off
    }
    Play(kywin::UiKind::Set, alongY ? 1016 : 1013, 0, u"100");
    Play(kywin::UiKind::Click, 1248, 0);
  }
  const int points = TestFields(c).m_routeManager.GetPointCount();
  c.reset();
  return points;
}

void BM_TypedSession(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  int points = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(points = TypedSession(n));
  if (points != n + 1)
    state.SkipWithError("the typed segments were not all entered");
  state.counters["points"] = points;
}
BENCHMARK(BM_TypedSession)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(kybench::Repeats(3));

} // namespace

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"typed session, 2 000 segments against 1 000", "BM_TypedSession/2000", "BM_TypedSession/1000", 4.5}});
}
