// The pipe engine's save and load of long paths against the manager's own write and read
// of the same records (the writer and reader sequences of the path block tests), on the
// 3D host with a placement that moves and turns the pipe.

#include "PathBlockWriter.h"
#include "PipeTools/PipeTools.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    kytyp::SetHostKind(1);
    kytyp::SetHostType(0x2000);
    kytyp::NewDocument(u"bench");
  }
};

// Version 3 holds arc records, which the store takes only as a drawable path: a straight's start
// on each even row, a bend's start on each odd row before the last, each bend joining its
// straights. A staircase: straights of 100 along X and Y in turn, each turn a quarter bend of
// radius 5 (left from X to Y, right from Y to X), whose end lies 5 on along each axis.
constexpr double kStraight = 100.0;
constexpr double kBend = 5.0;
constexpr double kQuarterBulge = 0.41421356237309503; // tan(22.5 degrees)

PathInput Records(int version, int n) {
  PathInput in;
  // A Dn of 10, whose half the bends of radius 5 meet: a tighter bend is no pipe's path.
  in.diameter = 10.0;
  in.wall = 1.0;
  double x = 0.0, y = 0.0;
  for (int i = 0; i < n; ++i) {
    const bool inner = i > 0 && i + 1 < n;
    if (version == 3) {
      PathArcVertex r;
      r.x = x, r.y = y, r.z = 0;
      const bool alongX = (i / 2) % 2 == 0; // the straight before this row's bend
      if (i % 2 == 0) {
        // A straight's start: on to the next bend's start.
        (alongX ? x : y) += kStraight;
      } else if (inner) {
        r.radius = kBend;
        r.bulge = alongX ? kQuarterBulge : -kQuarterBulge;
        r.cx = alongX ? x : x + kBend;
        r.cy = alongX ? y + kBend : y;
        x += kBend, y += kBend;
      }
      in.arcs.push_back(r);
    } else {
      PathVertex v;
      v.x = 100.0 * i, v.y = (i % 2) * 60.0, v.z = (i % 3) * 10.0;
      v.radius = inner ? 5 : 0;
      v.ucsLink = i % 3;
      in.vertices.push_back(v);
    }
  }
  return in;
}

// A pipe part holding the block of n records of the version.
kyrWorkID Pipe(int version, int n) {
  static Host host;
  IDuctoraExDataManager* manager = nullptr;
  CreateIExDataManager(&manager);
  std::vector<BYTE> bytes;
  WritePath(*manager, version, Records(version, n), bytes);
  manager->release();
  const kyrWorkID id = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) {
    image.extData = bytes;
    const double origin[3] = {1000, 50, 0}, x[3] = {0, 1, 0}, y[3] = {-1, 0, 0};
    std::copy(origin, origin + 3, image.part->origin);
    std::copy(x, x + 3, image.part->direction);
    std::copy(y, y + 3, image.part->normal);
  });
  return id;
}

void EngineSaveLoad(benchmark::State& state, int version) {
  const int n = static_cast<int>(state.range(0));
  const kyrWorkID id = Pipe(version, n);
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  tools->SetupCoordinateSystem();
  // The part carries no pipe parameters, and the store writes no path of sizes no pipe may have,
  // nor a bend below half the Dn: the block's own sizes.
  tools->m_diameter = 10.0;
  tools->m_wall = 1.0;
  if (tools->LoadPath() != S_OK)
    state.SkipWithError("the path does not load");
  for (auto _ : state) {
    if (tools->SavePath(0, version == 3 ? 1 : 0) != S_OK || tools->LoadPath() != S_OK)
      state.SkipWithError("save or load failed");
    kytyp::ClearHostCalls();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void ManagerWriteRead(benchmark::State& state, int version) {
  const int n = static_cast<int>(state.range(0));
  const PathInput in = Records(version, n);
  IDuctoraExDataManager* manager = nullptr;
  CreateIExDataManager(&manager);
  std::vector<BYTE> bytes;
  for (auto _ : state) {
    int read = 0;
    PathInput out;
    if (WritePath(*manager, version, in, bytes) != S_OK || ReadPath(*manager, read, out) != S_OK)
      state.SkipWithError("write or read failed");
    benchmark::DoNotOptimize(out);
  }
  manager->release();
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_EngineSaveLoad_V4(benchmark::State& state) { EngineSaveLoad(state, 4); }
void BM_EngineSaveLoad_V3(benchmark::State& state) { EngineSaveLoad(state, 3); }
void BM_ManagerWriteRead_V4(benchmark::State& state) { ManagerWriteRead(state, 4); }
void BM_ManagerWriteRead_V3(benchmark::State& state) { ManagerWriteRead(state, 3); }

BENCHMARK(BM_EngineSaveLoad_V4)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManagerWriteRead_V4)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineSaveLoad_V3)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManagerWriteRead_V3)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
