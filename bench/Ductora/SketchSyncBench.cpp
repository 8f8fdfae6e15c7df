// The route's sketch kept in step and the length check, on a straight route of n points 100
// apart (n = 10 000 and 20 000):
// - one synchronisation after one point moved (the snapshot taken, compared, handed to the
//   stand-in assembly and kept); every point and segment costs the same, so twice the points
//   should take at most 2.5 times as long;
// - against it, the least a synchronisation has to do: the route's points and segments copied
//   into the after arrays and those into the before arrays; the synchronisation should stay
//   within 5 times of that;
// - one pass of the length check over the whole route (a limit above the route's length, so
//   that every segment is walked and nothing is cut): linear as well.

#include "BenchRatios.h"
#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr DWORD kCheckBeforeBuild = 0x1000;

// A command on a straight route of n points (x = 100 i), with the 3D site on; the id of the
// middle point into middle when given.
std::unique_ptr<kyrCmdPiping> StraightRoute(int points, int* middle = nullptr) {
  gModuleTol = KyGeTol(1e-4, 1e-4);
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  kytyp::Set3dSiteAvailable(true);
  auto command = std::make_unique<kyrCmdPiping>();
  KyRouteManager& m = TestFields(command).m_routeManager;
  m.GetPipelineSettings().m_nPipelineType = 1;
  m.GetPipelineSettings().m_dDiameter = 10;
  m.GetPipelineSettings().m_dWall = 1;
  int previous = -1;
  for (int i = 0; i < points; ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(KyGePoint3d(100.0 * i, 0, 0));
    m.AddPoint(point);
    if (middle && i == points / 2)
      *middle = point.m_nId;
    if (previous >= 0) {
      KyRouteSegment segment;
      segment.m_nStart = previous;
      segment.m_nEnd = point.m_nId;
      segment.m_geometry.setLine(KyGePoint3d(100.0 * (i - 1), 0, 0), KyGePoint3d(100.0 * i, 0, 0));
      m.AddSegment(segment);
    }
    previous = point.m_nId;
  }
  return command;
}

void BM_SyncOneMovedPoint(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  int moved = -1; // a point on the route's middle, off the line and back
  std::unique_ptr<kyrCmdPiping> command = StraightRoute(points, &moved);
  if (FAILED(command->SyncWithHost())) {
    state.SkipWithError("the first synchronisation failed");
    return;
  }
  KyRouteManager& m = TestFields(command).m_routeManager;
  double offset = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    offset = offset == 0.0 ? 50.0 : 0.0;
    KyRoutePoint point;
    m.GetPoint(moved, point);
    point.m_geometry.setPoint(KyGePoint3d(100.0 * (points / 2), offset, 0));
    m.SetPoint(moved, point);
    kytyp::ClearHostCalls();
    state.ResumeTiming();
    benchmark::DoNotOptimize(command->SyncWithHost());
    state.PauseTiming();
    if (TestFields(command).m_sketch.m_changedPoints.GetSize() != 1) {
      state.SkipWithError("the moved point was not listed");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["points"] = points;
  command.reset();
  kytyp::ResetHost();
}

// The route's points and segments copied into the after arrays, and those into the before arrays.
void BM_CopySnapshotArrays(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  std::unique_ptr<kyrCmdPiping> command = StraightRoute(points);
  for (auto _ : state) {
    TestFields(command).m_routeManager.GetPointsAndSegments(TestFields(command).m_pointsAfter,
                                                            TestFields(command).m_segmentsAfter);
    TestFields(command).m_pointsBefore = TestFields(command).m_pointsAfter;
    TestFields(command).m_segmentsBefore = TestFields(command).m_segmentsAfter;
    benchmark::DoNotOptimize(TestFields(command).m_pointsBefore.GetData());
  }
  state.counters["points"] = points;
  command.reset();
  kytyp::ResetHost();
}

void BM_LengthCheck(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  std::unique_ptr<kyrCmdPiping> command = StraightRoute(points);
  KyRouteManager& m = TestFields(command).m_routeManager;
  m.GetHeader().m_dwFlags |= kCheckBeforeBuild;
  m.GetPipelineSettings().m_dMaxPipeLength = 1000.0 * points;
  for (auto _ : state) {
    int inserted = -1;
    benchmark::DoNotOptimize(command->CheckRouteBeforeBuild(&inserted));
    if (inserted != 0) {
      state.SkipWithError("the check cut the route");
      break;
    }
  }
  state.counters["points"] = points;
  command.reset();
  kytyp::ResetHost();
}

} // namespace

BENCHMARK(BM_SyncOneMovedPoint)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySnapshotArrays)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LengthCheck)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"sync after one moved point, 20 000 against 10 000", "BM_SyncOneMovedPoint/20000", "BM_SyncOneMovedPoint/10000",
        2.5},
       {"length check, 20 000 against 10 000", "BM_LengthCheck/20000", "BM_LengthCheck/10000", 2.5},
       {"sync against copying the arrays, 10 000", "BM_SyncOneMovedPoint/10000", "BM_CopySnapshotArrays/10000", 5.0},
       {"sync against copying the arrays, 20 000", "BM_SyncOneMovedPoint/20000", "BM_CopySnapshotArrays/20000", 5.0}});
}
