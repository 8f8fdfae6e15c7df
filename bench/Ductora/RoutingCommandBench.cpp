// The routing command's run on a stored straight route of n points (10 000 and 20 000) with
// commit: the five chunks read, merged, written back into the entity, set against the same
// chunks written and read by the route manager alone. The run should stay within a small
// factor (3) of the chunks alone and grow linearly with n.

#include "BenchRatios.h"
#include "PipeSettings.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteObj/RouteEntity.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrStream.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct CommandHost {
  CommandHost() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
    kytyp::NewDocument(u"bench");
    gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, u"Route", 62, u"RouteEntity", 0);
    RoutingCommandStandIn().commit = true;
    // The catalogue knows pipeline type 4 (a joint kind folder without categories).
    kytyp::AddDbFolder(u"KYR System", u"KYR System", 0);
    kytyp::AddDbFolder(u"KYR System/Pipe_Route_Fittings_References", u"Pipe route fittings", 0);
    kytyp::AddDbFolder(u"KYR System/Pipe_Route_Fittings_References/4", u"Steel", 0);
  }
};

const CommandHost& TheCommandHost() {
  static const CommandHost host;
  return host;
}

// Point i at (100 i, 0, 0), line i from point i - 1 to point i; pipeline type 4.
void BuildStraightRoute(KyRouteManager& m, int n) {
  m.GetPipelineSettings().m_nPipelineType = 4;
  m.GetPipelineSettings().m_dDiameter = 20.0;
  int previous = -1;
  for (int i = 0; i < n; ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(KyGePoint3d(100.0 * i, 0.0, 0.0));
    m.AddPoint(point);
    if (previous != -1) {
      KyRouteSegment segment;
      segment.m_nStart = previous;
      segment.m_nEnd = point.m_nId;
      segment.m_geometry.setLine(KyGePoint3d(100.0 * (i - 1), 0.0, 0.0), KyGePoint3d(100.0 * i, 0.0, 0.0));
      m.AddSegment(segment);
    }
    previous = point.m_nId;
  }
}

IKyrStream* NewBenchStream() {
  IKyrStream* s = nullptr;
  kyrCreateStream(&s, 0);
  return s;
}

// The route stored in a new entity of the active document; its id.
kyrWorkID StoreStraightRoute(int n) {
  KyRouteManager m;
  BuildStraightRoute(m, n);
  IKyObject* object = nullptr;
  gpKyObjManager->createObject(&object, CLSID_KyRouteEntity, 0);
  void* found = nullptr;
  object->QueryInterface(IID_IKyRouteEntity, &found);
  IKyRouteEntity* entity = static_cast<IKyRouteEntity*>(found);
  IKyrStream* streams[5] = {NewBenchStream(), NewBenchStream(), NewBenchStream(), NewBenchStream(), NewBenchStream()};
  kyrGeomEntArray shown;
  m.WriteHeader(streams[0]);
  m.WriteGeometry(streams[1], shown);
  m.WritePipelineSettings(streams[2]);
  m.WriteFittings(streams[3]);
  m.WriteExtra(streams[4]);
  entity->setHeaderStream(streams[0]);
  entity->setGeometryStream(streams[1]);
  entity->setSettingsStream(streams[2]);
  entity->setFittingsStream(streams[3]);
  entity->setExtraStream(streams[4]);
  for (IKyrStream* s : streams)
    s->Release();
  gpKyObjManager->addObject(object);
  const kyrWorkID id = object->getWorkId();
  entity->Release();
  object->Release();
  return id;
}

void BM_RoutingCommandRunWithCommit(benchmark::State& state) {
  TheCommandHost();
  const int n = static_cast<int>(state.range(0));
  const kyrWorkID route = StoreStraightRoute(n);
  for (auto _ : state) {
    std::unique_ptr<kyrCmdPiping> command(new kyrCmdPiping);
    RouteStartRecord start;
    start.m_idEntity = route;
    if (command->Execute(&start) != 0)
      state.SkipWithError("the run failed");
    state.PauseTiming();
    command.reset();
    RoutingCommandStandIn().calls.clear();
    RoutingCommandStandIn().runs.clear();
    kytyp::ClearHostCalls();
    kywin::ClearDebugOutput();
    state.ResumeTiming();
  }
  gpKyObjManager->eraseObjectById(route);
  state.SetComplexityN(n);
}

void BM_RouteChunksAlone(benchmark::State& state) {
  TheCommandHost();
  const int n = static_cast<int>(state.range(0));
  KyRouteManager source;
  BuildStraightRoute(source, n);
  for (auto _ : state) {
    IKyrStream* streams[5] = {NewBenchStream(), NewBenchStream(), NewBenchStream(), NewBenchStream(), NewBenchStream()};
    kyrGeomEntArray shown;
    bool ok = source.WriteHeader(streams[0]) == S_OK && source.WriteGeometry(streams[1], shown) == S_OK &&
              source.WritePipelineSettings(streams[2]) == S_OK && source.WriteFittings(streams[3]) == S_OK &&
              source.WriteExtra(streams[4]) == S_OK;
    std::unique_ptr<KyRouteManager> target(new KyRouteManager);
    ok = ok && target->ReadHeader(streams[0]) == S_OK && target->ReadGeometry(streams[1]) == S_OK &&
         target->ReadPipelineSettings(streams[2]) == S_OK && target->ReadExtra(streams[4]) == S_OK &&
         target->ReadFittings(streams[3]) == S_OK;
    if (!ok)
      state.SkipWithError("a chunk failed");
    benchmark::DoNotOptimize(target.get());
    for (IKyrStream* s : streams)
      s->Release();
  }
  state.SetComplexityN(n);
}

} // namespace

BENCHMARK(BM_RoutingCommandRunWithCommit)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteChunksAlone)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"run with commit against the chunks alone, 10 000", "BM_RoutingCommandRunWithCommit/10000",
        "BM_RouteChunksAlone/10000", 3},
       {"run with commit against the chunks alone, 20 000", "BM_RoutingCommandRunWithCommit/20000",
        "BM_RouteChunksAlone/20000", 3},
       {"run with commit, 20 000 points against 10 000", "BM_RoutingCommandRunWithCommit/20000",
        "BM_RoutingCommandRunWithCommit/10000", 2.5}});
}
