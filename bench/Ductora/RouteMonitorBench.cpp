// The routing command's input monitor on every cursor move, at the end of a straight route of
// 10 and 10 000 points: mode 6 (the candidate), mode 8 (the moved distance along an axis
// line) and mode 13 (the branch point on the route's first segment, under the cursor). The
// monitor reads only what lies under the cursor and edits the preview in place, so the larger
// route should cost within 1.5 times the smaller one.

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

// n points 100 apart along X, the last one current; the first segment's graphics made.
kyrCmdPiping* StraightCommand(int n) {
  static std::map<int, kyrCmdPiping*> made;
  kyrCmdPiping*& c = made[n];
  if (c)
    return c;
  static const bool once = [] {
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    InstallRouteWizardRecorder(true);
    PipeDisplaySettings.routingSwitch = true;
    PipeDisplaySettings.routingStep = 5.0;
    return true;
  }();
  (void)once;
  kytyp::NewDocument(u"Model");
  c = new kyrCmdPiping();
  TestFields(c).m_pWizard->CreateWizard(nullptr, 0);
  c->InitGraphics();
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  settings.m_dMinStraight = 40.0;
  settings.m_dMinBendRadius = 50.0;
  TestFields(c).m_dBendRadius = 50.0;
  RoutingState& s = TestFields(c).m_state;
  s.m_bOrthogonalInput = 1;
  s.m_ucsX = KyGeVector3d(1, 0, 0);
  s.m_ucsY = KyGeVector3d(0, 1, 0);
  s.m_ucsZ = KyGeVector3d(0, 0, 1);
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
      s.m_nCurrentSegment = segment.m_nId;
      s.m_currentSegment = segment.m_geometry;
    }
    previous = point.m_nId;
    last = at;
  }
  s.m_nCurrentPoint = previous;
  s.m_ucsOrigin = last;
  m.ShowSegment(2, true);
  // The moved-point sphere and its axis lines at the current point, as mode 7 leaves them.
  kyrGeomEntArray& sphere = *c->PreviewArray(RPI_MOVED_SPHERE);
  sphere.init(1, KYRGEOM_SPHERE);
  sphere[0].setSphere(last, 10.0);
  const int axes[3] = {RPI_AXIS_X, RPI_AXIS_Y, RPI_AXIS_Z};
  const KyGeVector3d along[3] = {KyGeVector3d(5000, 0, 0), KyGeVector3d(0, 5000, 0), KyGeVector3d(0, 0, 5000)};
  for (int i = 0; i < 3; ++i) {
    kyrGeomEntArray& line = *c->PreviewArray(axes[i]);
    line.init(1, KYRGEOM_LINE);
    line[0].setLine(last - along[i], last + along[i]);
  }
  c->UpdateStepDialog();
  return c;
}

void BM_OnMonitorInput(benchmark::State& state) {
  kyrCmdPiping* c = StraightCommand(static_cast<int>(state.range(1)));
  const int mode = static_cast<int>(state.range(0));
  TestFields(c).m_state.m_nMode = mode;
  const KyGePoint3d end = TestFields(c).m_state.m_ucsOrigin;
  PickResult pick;
  pick.m_vecView = KyGeVector3d(0, 0, -1);
  if (mode == 8)
    pick.m_idObject = TestFields(c).m_previewIds[kRoutePreviewFirstItemId + RPI_AXIS_Y];
  else if (mode == 13)
    pick.m_idObject = TestFields(c).m_routeManager.FindSegment(2)->m_idGraphics;
  int i = 0;
  for (auto _ : state) {
    const double step = (i++ % 7) * 10.0;
    pick.m_pntCursor = mode == 13 ? KyGePoint3d(12.0 + step, 30.0, 0.0) : end + KyGeVector3d(300.0, 500.0 + step, 0.0);
    pick.m_pntPick = pick.m_pntCursor;
    BYTE accept = 1;
    c->OnMonitorInput(&pick, &accept);
    benchmark::DoNotOptimize(accept);
  }
}
BENCHMARK(BM_OnMonitorInput)
    ->ArgsProduct({{6, 8, 13}, {10, 10000}})
    ->ArgNames({"mode", "points"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"input monitor mode 6, 10 000 points against 10", "BM_OnMonitorInput/mode:6/points:10000",
        "BM_OnMonitorInput/mode:6/points:10", 1.5},
       {"input monitor mode 8, 10 000 points against 10", "BM_OnMonitorInput/mode:8/points:10000",
        "BM_OnMonitorInput/mode:8/points:10", 1.5},
       {"input monitor mode 13, 10 000 points against 10", "BM_OnMonitorInput/mode:13/points:10000",
        "BM_OnMonitorInput/mode:13/points:10", 1.5}});
}
