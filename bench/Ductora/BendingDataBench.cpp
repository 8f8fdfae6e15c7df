// The bending-data export of a long zigzag pipe (bends of radius 5 at every inner corner):
// the steps and the text table in memory, and the whole text and workbook exports to a
// file, at 10 000 and 20 000 vertices. All should grow linearly with the vertices.

#include "DuctoraModule.h"
#include "PipeTools/BendingData.h"
#include "PipeTools/PipeTools.h"

#include <KyrTolerance.h>
#include <kywin/machine.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void Setup() {
  gModuleTol = KyGeTol(1e-4, 1e-4);
  gModuleFineTol = KyGeTol(1e-8, 1e-8);
  ModuleInstance = GetModuleHandleW(nullptr);
}

KyrArray<PathVertex> Zigzag(int n) {
  KyrArray<PathVertex> vertices;
  for (int i = 0; i < n; ++i) {
    PathVertex v;
    v.x = 100.0 * i;
    v.y = (i % 2) * 60.0;
    v.z = (i % 3) * 10.0;
    v.radius = i == 0 || i == n - 1 ? 0.0 : 5.0;
    vertices.Add(v);
  }
  return vertices;
}

void BM_StepsAndText(benchmark::State& state) {
  Setup();
  const KyrArray<PathVertex> vertices = Zigzag(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    KyrArray<BendStep> steps;
    double total = 0.0;
    ComputeBendSteps(vertices, steps, total);
    KyrStringW text = BuildBendingText(BEND_TABLE_STEPS, BEND_COORD_WORLD, vertices, steps, vertices.GetSize(), total);
    benchmark::DoNotOptimize(text.GetLength());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StepsAndText)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void Export(benchmark::State& state, bool workbook) {
  Setup();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kybend-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  kywin::SetMachineFolder(folder.string());
  kywin::MachineFolder();
  CManipulationTools engine(nullptr);
  engine.m_vertices = Zigzag(static_cast<int>(state.range(0)));
  engine.m_startDir = KyGeVector3d(1, 0, 0);
  engine.m_endDir = KyGeVector3d(-1, 0, 0);
  BendExportOptions options;
  options.workbook = workbook ? 1 : 0;
  options.textFile = workbook ? 0 : 1;
  for (auto _ : state) {
    if (engine.WriteBendingData(nullptr, options) != S_OK)
      state.SkipWithError("export failed");
    state.PauseTiming();
    std::filesystem::remove_all(folder / "Temp");
    std::filesystem::create_directories(folder / "Temp");
    state.ResumeTiming();
  }
  kywin::SetMachineFolder("");
  std::filesystem::remove_all(folder);
  state.SetComplexityN(state.range(0));
}
void BM_TextExport(benchmark::State& state) { Export(state, false); }
BENCHMARK(BM_TextExport)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The workbook through the writer, the ADO connection and the Excel driver (libxlsxwriter).
void BM_WorkbookExport(benchmark::State& state) { Export(state, true); }
BENCHMARK(BM_WorkbookExport)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace
