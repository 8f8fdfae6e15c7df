// The path block manager on long paths: checking a block, reading all of it, and the
// conversions between corner vertices and fillet records.

#include <IDuctoraExDataManager.h>

#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Sets the module tolerances before the manager is created and holds the one reference that the
// destructor releases. A copy would release it twice, so helpers take the interface by reference.
struct Manager {
  Manager() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    CreateIExDataManager(&p);
  }
  ~Manager() { p->release(); }
  IDuctoraExDataManager* p = nullptr;
};

// A zigzag of n vertices with a bend that fits at every corner.
KyrArray<PathVertex> Zigzag(int n) {
  KyrArray<PathVertex> vertices;
  for (int i = 0; i < n; ++i) {
    PathVertex v;
    v.x = 100.0 * i;
    v.y = (i % 2) * 60.0;
    v.z = (i % 3) * 10.0;
    // The end vertices have no corner to round. Inside, a radius of 5 takes about 3 from each leg,
    // and the legs are about 117 long, so neighbouring bends never meet.
    v.radius = i == 0 || i == n - 1 ? 0.0 : 5.0;
    vertices.Add(v);
  }
  return vertices;
}

// A version-4 block of the zigzag, written through the manager.
std::vector<BYTE> Block(IDuctoraExDataManager& m, const KyrArray<PathVertex>& vertices) {
  const UINT n = static_cast<UINT>(vertices.GetSize());
  int size = 0;
  m.GetBlockSize(4, n, &size);
  // The manager writes straight into this buffer, so it is sized by GetBlockSize first and must
  // not be reallocated while attached.
  std::vector<BYTE> bytes(static_cast<size_t>(size), 0);
  BYTE* block = bytes.data();
  m.SetExDataPtr(&block, 4, bytes.size());
  m.SetVersion(4);
  m.SetEndCode(1, 1);
  m.SetEndCode(2, 1);
  m.SetCount(n);
  for (UINT i = 0; i < n; ++i)
    m.SetVertex(i, vertices[i]);
  // Comes last, once the version, the count and all vertices are in place.
  m.UpdateSize();
  return bytes;
}

// Attaching is part of the measured work. The local pointer is set again on every pass because
// SetExDataPtr receives its address.
void AttachAndValidate(benchmark::State& state) {
  Manager m;
  std::vector<BYTE> bytes = Block(*m.p, Zigzag(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    BYTE* block = bytes.data();
    m.p->SetExDataPtr(&block, -1, bytes.size());
    benchmark::DoNotOptimize(m.p->IsValid());
  }
}
BENCHMARK(AttachAndValidate)->Arg(21)->Arg(1000);

// The block is attached once, outside the timing. One iteration reads all n vertices, so the items
// processed are iterations times n and the rate is per vertex.
void ReadAllVertices(benchmark::State& state) {
  Manager m;
  std::vector<BYTE> bytes = Block(*m.p, Zigzag(static_cast<int>(state.range(0))));
  BYTE* block = bytes.data();
  m.p->SetExDataPtr(&block, -1, bytes.size());
  PathVertex v;
  for (auto _ : state) {
    for (UINT i = 0; i < static_cast<UINT>(state.range(0)); ++i)
      m.p->GetVertex(i, &v);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ReadAllVertices)->Arg(1000);

void ConvertToArcs(benchmark::State& state) {
  Manager m;
  const KyrArray<PathVertex> vertices = Zigzag(static_cast<int>(state.range(0)));
  // Declared outside the loop, so each later pass receives the array the previous one filled.
  KyrArray<PathArcVertex> arcs;
  for (auto _ : state)
    benchmark::DoNotOptimize(m.p->ConvertToArcs(&vertices, &arcs));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ConvertToArcs)->Arg(21)->Arg(1000);

void ConvertToVertices(benchmark::State& state) {
  Manager m;
  const KyrArray<PathVertex> vertices = Zigzag(static_cast<int>(state.range(0)));
  KyrArray<PathArcVertex> arcs;
  // The fillet records are prepared once, untimed, so only the way back to corner vertices is
  // measured.
  m.p->ConvertToArcs(&vertices, &arcs);
  KyrArray<PathVertex> back;
  for (auto _ : state)
    benchmark::DoNotOptimize(m.p->ConvertToVertices(&arcs, &back));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ConvertToVertices)->Arg(21)->Arg(1000);

} // namespace
