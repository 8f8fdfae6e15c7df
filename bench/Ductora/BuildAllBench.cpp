// The whole build of a zigzag route of n segments (n = 1 000 and 2 000): an elbow placed at
// each of its n - 1 corners from the catalogue, a tube made along every segment and bound to the
// elbows, everything recorded. Every corner and run costs the same, so twice the segments should
// take at most 2.5 times as long. Against it, the same parts (n - 1 elbows, n tubes) added to
// the stand-in's document directly: the build should stay within 30 times of that.

#include "RouteBuildBenchFixture.h"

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

// The zigzag route of n runs without fittings: points 0..n, segments between them.
std::vector<int> BuildCorners(KyRouteManager& m, int runs) {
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
  return std::vector<int>(points.begin() + 1, points.end() - 1);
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
    PipelineSettings& settings = command->m_routeManager.GetPipelineSettings();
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
    BuildCorners(command->m_routeManager, segments);
    kytyp::ClearHostCalls();
    state.ResumeTiming();
    benchmark::DoNotOptimize(command->BuildAll());
    state.PauseTiming();
    if (command->m_routeManager.GetFittingData().m_partLinks.GetCount() != segments ||
        command->m_routeManager.GetFittingData().m_elements.GetCount() != segments - 1)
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
