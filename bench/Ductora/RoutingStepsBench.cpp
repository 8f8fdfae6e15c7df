// The routing command's drawing steps on long routes: the candidate for a cursor move at the
// end of a straight route of 10 and 10 000 points (it reads only the current segment, so the
// larger route should cost within 1.5 times the smaller one), and the undo and redo of the
// last of 10 and 1 000 typed steps (one step's copies each, within 2 times; the last-UCS-step
// figures leave out the preview entities a step erases and makes again).

#include "BenchRatios.h"
#include "PipeSettings.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

std::unique_ptr<kyrCmdPiping> NewCommand() {
  static const bool once = [] {
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    InstallRouteWizardRecorder(true);
    return true;
  }();
  (void)once;
  // A document of its own, so that one size's objects do not weigh on the other's.
  kytyp::NewDocument(u"Model");
  auto c = std::make_unique<kyrCmdPiping>();
  TestFields(c).m_pWizard->CreateWizard(nullptr, 0);
  c->InitGraphics();
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  settings.m_dMinStraight = 40.0;
  settings.m_dMinBendRadius = 50.0;
  TestFields(c).m_dBendRadius = 50.0;
  RoutingState& s = TestFields(c).m_state;
  s.m_nMode = 6;
  s.m_bOrthogonalInput = 1;
  s.m_ucsX = KyGeVector3d(1, 0, 0);
  s.m_ucsY = KyGeVector3d(0, 1, 0);
  s.m_ucsZ = KyGeVector3d(0, 0, 1);
  c->UpdateStepDialog();
  return c;
}

// n points 100 apart along X, the last one current.
void BuildStraight(kyrCmdPiping& c, int n) {
  KyRouteManager& m = TestFields(c).m_routeManager;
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
      TestFields(c).m_state.m_nCurrentSegment = segment.m_nId;
      TestFields(c).m_state.m_currentSegment = segment.m_geometry;
    }
    previous = point.m_nId;
    last = at;
  }
  m.AttachGraphics(TestFields(c).m_pPreview);
  TestFields(c).m_state.m_nCurrentPoint = previous;
  TestFields(c).m_state.m_ucsOrigin = last;
  c.UpdateStepDialog();
}

// One command per route size for the whole run: building a long route costs more than
// everything measured here.
kyrCmdPiping* StraightCommand(int n) {
  static std::map<int, kyrCmdPiping*> made;
  kyrCmdPiping*& c = made[n];
  if (!c) {
    c = NewCommand().release();
    BuildStraight(*c, n);
    TestFields(c).m_state.m_nAxisChoice = 4;
    TestFields(c).m_state.m_bBendingOn = 1;
    c->UpdateStepDialog();
  }
  return c;
}

void BM_ComputeNextSegment(benchmark::State& state) {
  kyrCmdPiping* c = StraightCommand(static_cast<int>(state.range(0)));
  const KyGePoint3d end = TestFields(c).m_state.m_ucsOrigin;
  int i = 0;
  for (auto _ : state) {
    const double y = 500.0 + (i++ % 7) * 10.0;
    benchmark::DoNotOptimize(c->ComputeNextSegment(end + KyGeVector3d(300.0, y, 0.0), {0, 0, -1}, kyrWorkID()));
  }
}
BENCHMARK(BM_ComputeNextSegment)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

kyrCmdPiping* SteppedCommand(int steps) {
  static std::map<int, kyrCmdPiping*> made;
  kyrCmdPiping*& c = made[steps];
  if (!c) {
    c = NewCommand().release();
    for (int i = 0; i < steps; ++i)
      c->ApplyTypedCoordinates(100.0, 0.0, 0.0, 0.0, 0.0);
  }
  return c;
}

void BM_UndoRedoLastStep(benchmark::State& state) {
  kyrCmdPiping* c = SteppedCommand(static_cast<int>(state.range(0)));
  const int steps = static_cast<int>(state.range(0));
  if (c->GetUndoStepCount() != steps)
    state.SkipWithError("the steps were not committed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->Undo());
    benchmark::DoNotOptimize(c->Redo());
  }
}
BENCHMARK(BM_UndoRedoLastStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The same after a last step that only turned the UCS at the current point: no point or
// segment comes or goes, so no preview entity is erased or made and what is left is the
// command's own work.
void BM_UndoRedoLastUcsStep(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  static std::map<int, kyrCmdPiping*> made;
  kyrCmdPiping*& c = made[steps];
  if (!c) {
    c = SteppedCommand(steps + 1);
    c->SetCurrentUcs(TestFields(c).m_state.m_ucsOrigin, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(c->Undo());
    benchmark::DoNotOptimize(c->Redo());
  }
}
BENCHMARK(BM_UndoRedoLastUcsStep)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(argc, argv,
                                {{"next segment's candidate, 10 000 points against 10", "BM_ComputeNextSegment/10000",
                                  "BM_ComputeNextSegment/10", 1.5},
                                 {"undo and redo of the last step, 1 000 steps against 10", "BM_UndoRedoLastStep/1000",
                                  "BM_UndoRedoLastStep/10", 2},
                                 {"undo and redo of the last UCS step, 1 000 steps against 10",
                                  "BM_UndoRedoLastUcsStep/1000", "BM_UndoRedoLastUcsStep/10", 2}});
}
