// The routing command's tube build over a zigzag route of n runs (n = 1 000 and 2 000): an
// elbow at every corner, each run a tube made from the straight-tube template, bound to the
// elbows at its ends, given its path and recorded in the part links. Every run costs the
// same, so twice the runs should take at most 2.5 times as long.
//
// The placement of n catalogue elbows (n = 1 000 and 2 000), one at every corner of the same
// zigzag route in a 3D assembly: each copied from its template part, turned until its ports
// lie on the corner's two segments, constrained and recorded. Every placement costs the same,
// so twice the placements should also take at most 2.5 times as long.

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

constexpr double kPortOffset = 40.0;

// A staircase of n runs: points 0..n, each corner an elbow whose ports lie 40 along its two
// segments, facing away from it.
void BuildStaircase(KyRouteManager& m, int runs) {
  std::vector<int> points, segments;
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
      segments.push_back(segment.m_nId);
    }
  }
  for (int i = 1; i < runs; ++i) {
    RouteElement element;
    element.m_part.m_idObject = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
    element.m_part.m_nKind = 4;
    element.m_part.m_nPoint = points[static_cast<size_t>(i)];
    const KyGePoint3d at = Corner(i);
    const KyGeVector3d back = (Corner(i - 1) - at).normal();
    const KyGeVector3d ahead = (Corner(i + 1) - at).normal();
    element.m_ends[0].m_position = at + back * kPortOffset;
    element.m_ends[0].m_direction = back;
    element.m_ends[0].m_nValue = segments[static_cast<size_t>(i - 1)];
    element.m_ends[1].m_position = at + ahead * kPortOffset;
    element.m_ends[1].m_direction = ahead;
    element.m_ends[1].m_nValue = segments[static_cast<size_t>(i)];
    m.AddElement(element, true);
    m.FindPoint(element.m_part.m_nPoint)->m_dwFlags |= 0x800;
  }
}

void BM_BuildTubes(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0));
  gModuleTol = KyGeTol(1e-4, 1e-4);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kyrCmdPiping> command = NewCommand();
    if (!command) {
      state.SkipWithError("no tube type");
      break;
    }
    BuildStaircase(TestFields(command).m_routeManager, runs);
    kytyp::ClearHostCalls();
    state.ResumeTiming();
    benchmark::DoNotOptimize(command->BuildTubes());
    state.PauseTiming();
    if (TestFields(command).m_routeManager.GetFittingData().m_partLinks.GetCount() != runs)
      state.SkipWithError("not every run got its tube");
    command.reset();
    kytyp::ResetHost();
    state.ResumeTiming();
  }
  state.counters["runs"] = runs;
  delete gPartInfoCache;
  gPartInfoCache = nullptr;
  delete gTubeTypeCache;
  gTubeTypeCache = nullptr;
}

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

void BM_PlaceFittings(benchmark::State& state) {
  const int placements = static_cast<int>(state.range(0));
  gModuleTol = KyGeTol(1e-4, 1e-4);
  const DbId elbow = kytyp::DbIdFromBits(kElbow);
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kyrCmdPiping> command;
    std::vector<int> corners;
    {
      kytyp::ResetHost();
      kytyp::NewDocument(u"Model");
      kytyp::Set3dSiteAvailable(true);
      kytyp::AddDbFolder(u"Parts", u"Parts", 0);
      delete gPartInfoCache;
      gPartInfoCache = new PartInfoCache;
      command = std::make_unique<kyrCmdPiping>();
      FillJointDefaults(1, TestFields(command).m_routeManager.GetPipelineSettings());
      TestFields(command).m_routeManager.GetPipelineSettings().m_dDiameter = 10;
      if (!AddElbow(*command)) {
        state.SkipWithError("no elbow description");
        break;
      }
      corners = BuildCorners(TestFields(command).m_routeManager, placements + 1);
    }
    kytyp::ClearHostCalls();
    state.ResumeTiming();
    int placed = 0;
    for (const int corner : corners)
      placed += command->PlaceFitting(elbow, 4, corner, false) ? 1 : 0;
    state.PauseTiming();
    if (placed != placements)
      state.SkipWithError("not every elbow was placed");
    command.reset();
    kytyp::ResetHost();
    state.ResumeTiming();
  }
  state.counters["placements"] = placements;
  delete gPartInfoCache;
  gPartInfoCache = nullptr;
}

} // namespace

BENCHMARK(BM_BuildTubes)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaceFittings)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"tube build, 2 000 runs against 1 000", "BM_BuildTubes/2000", "BM_BuildTubes/1000", 2.5},
       {"elbow placement, 2 000 against 1 000", "BM_PlaceFittings/2000", "BM_PlaceFittings/1000", 2.5}});
}
