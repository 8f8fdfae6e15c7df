// The whole build of a zigzag route of n segments (n = 1 000 and 2 000): an elbow placed at
// each of its n - 1 corners from the catalogue, a tube made along every segment and bound to the
// elbows, everything recorded. Every corner and run costs the same, so twice the segments should
// take at most 2.5 times as long. Against it, the same parts (n - 1 elbows, n tubes) added to
// the stand-in's document directly: the build should stay within 30 times of that. And the
// update after one point of the built route moved (the synchronisation that carries it into the
// parts) should take at most a tenth of the whole build.

#include "BenchRatios.h"
#include "RouteBuildBenchFixture.h"
#include "kyrCmdPipingTestAccess.h"

#include <KyPartObject.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace routebench;

constexpr ULONGLONG kElbow = 0x41;

kytyp::ParamImage Workplane(const char16_t* name, double x, double y, double nx, double ny) {
  kytyp::ParamImage image;
  image.name = name;
  image.type = KYRPARAM_POINT_DIRECTION;
  image.point[0] = x, image.point[1] = y;
  image.vector[0] = nx, image.vector[1] = ny;
  return image;
}

// The catalogue elbow of 10 (ports at (40,0,0) facing +X and (0,40,0) facing +Y) in the
// database and its description in the command's cache; false when it cannot be read.
bool AddElbow(kyrCmdPiping& command) {
  kytyp::DbElementImage element;
  element.id = kElbow;
  element.folder = u"Parts";
  element.name = u"Elbow 10";
  element.stamp = 1;
  kytyp::AddDbElement(element);
  kytyp::AddDbTable(kElbow, 1);
  kytyp::SetDbTableColumns(kElbow, {u"rDnE"});
  kytyp::DbCell size;
  size.number = 10;
  kytyp::AddDbTableRow(kElbow, {size});
  kytyp::AddBrowserNode(
      u"Elbow 10", kytyp::DbIdFromBits(kElbow),
      {Workplane(u"WP1", 40, 0, 1, 0), Workplane(u"WP2", 0, 40, 0, 1), Number(u"rDnE1", 10), Number(u"rDnE2", 10)});
  return command.FindPartInfo(kytyp::DbIdFromBits(kElbow), 4, false) >= 0;
}

// The zigzag route of n runs without fittings: points 0..n, segments between them; the inner
// points are answered, the last point's id goes into last when given.
std::vector<int> BuildCorners(KyRouteManager& m, int runs, int* last = nullptr) {
  std::vector<int> points;
  for (int i = 0; i <= runs; ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(Corner(i));
    m.AddPoint(point);
    points.push_back(point.m_nId);
    if (i > 0) {
      KyRouteSegment segment;
      segment.m_nStart = points[static_cast<size_t>(i - 1)];
      segment.m_nEnd = point.m_nId;
      segment.m_geometry.setLine(Corner(i - 1), Corner(i));
      m.AddSegment(segment);
    }
  }
  if (last)
    *last = points.back();
  return std::vector<int>(points.begin() + 1, points.end() - 1);
}

// The pipeline's elbows: the catalogue elbow as the chosen entry of kind 4; every element kind
// allowed.
void ChooseElbow(kyrCmdPiping& command) {
  PipelineSettings& settings = TestFields(command).m_routeManager.GetPipelineSettings();
  FittingCategory elbows;
  elbows.m_nId = 4;
  FittingEntry entry;
  entry.m_idReference = kytyp::DbIdFromBits(kElbow);
  entry.m_nState = 1;
  elbows.m_entries.Add(entry);
  settings.m_categories.Add(elbows);
  settings.m_elementKinds.RemoveAll();
  for (int kind = 1; kind <= 41; ++kind)
    settings.m_elementKinds.Add(kind);
}

void BM_BuildAll(benchmark::State& state) {
  const int segments = static_cast<int>(state.range(0));
  gModuleTol = KyGeTol(1e-4, 1e-4);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kyrCmdPiping> command = NewCommand();
    kytyp::Set3dSiteAvailable(true);
    if (!command || !AddElbow(*command)) {
      state.SkipWithError("no tube type or elbow");
      break;
    }
    ChooseElbow(*command);
    BuildCorners(TestFields(command).m_routeManager, segments);
    kytyp::ClearHostCalls();
    state.ResumeTiming();
    benchmark::DoNotOptimize(command->BuildAll());
    state.PauseTiming();
    if (TestFields(command).m_routeManager.GetFittingData().m_partLinks.GetCount() != segments ||
        TestFields(command).m_routeManager.GetFittingData().m_elements.GetCount() != segments - 1)
      state.SkipWithError("not every corner and segment was built");
    command.reset();
    kytyp::ResetHost();
    state.ResumeTiming();
  }
  state.counters["segments"] = segments;
  delete gPartInfoCache;
  gPartInfoCache = nullptr;
  delete gTubeTypeCache;
  gTubeTypeCache = nullptr;
}

// The built zigzag with the 3D site on (the synchronisation hands the sketch to the assembly):
// its last point moved 100 along its segment and back on every other iteration, the segment
// following; then the synchronisation that carries the move into the parts (the elbow beside it
// re-placed, the last tube re-pathed).
void BM_UpdateOneMovedPoint(benchmark::State& state) {
  const int segments = static_cast<int>(state.range(0));
  gModuleTol = KyGeTol(1e-4, 1e-4);
  std::unique_ptr<kyrCmdPiping> command = NewCommand(true);
  if (!command || !TestFields(command).m_p3dAssembly || !AddElbow(*command)) {
    state.SkipWithError("no tube type, elbow or assembly");
    return;
  }
  ChooseElbow(*command);
  KyRouteManager& m = TestFields(command).m_routeManager;
  int last = -1;
  BuildCorners(m, segments, &last);
  KyRoutePoint point;
  KyRouteSegmentArray lastSegments;
  if (!command->BuildAll() || FAILED(command->SyncWithHost()) || !m.GetPointWithSegments(last, point, lastSegments) ||
      lastSegments.GetSize() != 1) {
    state.SkipWithError("the route was not built and synchronised");
    return;
  }
  KyRouteSegment segment = lastSegments[0];
  const KyGePoint3d before = Corner(segments - 1);
  const KyGePoint3d home = Corner(segments);
  const KyGeVector3d out = (home - before).normal() * 100.0;
  bool moved = false;
  for (auto _ : state) {
    state.PauseTiming();
    moved = !moved;
    const KyGePoint3d to = moved ? home + out : home;
    point.m_geometry.setPoint(to);
    m.SetPoint(last, point);
    segment.m_geometry.setLine(before, to);
    m.SetSegment(segment.m_nId, segment);
    kytyp::ClearHostCalls();
    state.ResumeTiming();
    benchmark::DoNotOptimize(command->SyncWithHost());
    state.PauseTiming();
    const RouteFittingData& data = m.GetFittingData();
    if (TestFields(command).m_changes.m_movedPoints.size() != 1 ||
        TestFields(command).m_changes.m_changedSegments.size() != 1 || data.m_partLinks.GetCount() != segments ||
        data.m_elements.GetCount() != segments - 1 || m.GetWarningLists().m_lists[2].GetSize() != 0) {
      state.SkipWithError("the move was not carried into the parts");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["segments"] = segments;
  command.reset();
  kytyp::ResetHost();
  delete gPartInfoCache;
  gPartInfoCache = nullptr;
  delete gTubeTypeCache;
  gTubeTypeCache = nullptr;
}

// The same parts added to the document as they stand: n - 1 elbows and n tubes.
void BM_DirectParts(benchmark::State& state) {
  const int segments = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    state.ResumeTiming();
    for (int i = 0; i < 2 * segments - 1; ++i)
      benchmark::DoNotOptimize(kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {}));
  }
  state.counters["segments"] = segments;
  kytyp::ResetHost();
}

} // namespace

BENCHMARK(BM_BuildAll)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectParts)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateOneMovedPoint)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"whole build, 2 000 segments against 1 000", "BM_BuildAll/2000", "BM_BuildAll/1000", 2.5},
       {"whole build against the same parts added directly, 1 000", "BM_BuildAll/1000", "BM_DirectParts/1000", 30},
       {"whole build against the same parts added directly, 2 000", "BM_BuildAll/2000", "BM_DirectParts/2000", 30},
       {"update after one moved point against the build, 1 000", "BM_UpdateOneMovedPoint/1000", "BM_BuildAll/1000",
        0.1},
       {"update after one moved point against the build, 2 000", "BM_UpdateOneMovedPoint/2000", "BM_BuildAll/2000",
        0.1}});
}
