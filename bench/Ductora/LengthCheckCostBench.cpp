// The length check before a build (the count of its cost before the first cut, then its passes
// until one cuts nothing) on a zigzag of n runs (n = 1 000, 2 000 and 4 000) of 1.5 limits each,
// so that every run needs one cut: two passes over a route that grows to 2n segments. Every run
// costs the same, so twice the runs should take at most 2.5 times as long.
//
// Beside the times, the instructions the check ran in user space, from the processor's counter
// (perf_event_open) when the machine lets a process read it: "instructions" per check and
// "instructions/run", which stays level while the cost grows linearly. Where there is no such
// counter (a virtual machine without one), the columns are left out and the note says so; there
// the check's own instructions are counted under callgrind, one check a size:
//   valgrind --tool=callgrind --toggle-collect='kyrCmdPiping::RunLengthCheck*'
//     bin/bench_ductora_length_check --benchmark_filter='/1000$' --benchmark_min_time=0.000001
// (one command line; 1 000 runs: 38.5 million instructions, 2 000: 75.1 million, 4 000: 149.9
// million).

#include "BenchRatios.h"
#include "InstructionCounter.h"
#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

constexpr DWORD kCheckBeforeBuild = 0x1000;
constexpr double kLimit = 1000.0;

using kybench::InstructionCounter;

// A command on a zigzag of n runs of 1.5 limits, along X and Y in turn: every corner gets a
// fitting and ends a run, and every run needs one cut.
std::unique_ptr<kyrCmdPiping> Zigzag(int runs) {
  gModuleTol = KyGeTol(1e-4, 1e-4);
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  auto command = std::make_unique<kyrCmdPiping>();
  KyRouteManager& m = TestFields(command).m_routeManager;
  m.GetPipelineSettings().m_nPipelineType = 1;
  m.GetPipelineSettings().m_dDiameter = 10;
  m.GetPipelineSettings().m_dWall = 1;
  m.GetPipelineSettings().m_dMaxPipeLength = kLimit;
  m.GetHeader().m_dwFlags |= kCheckBeforeBuild;
  // Every element kind allowed: the corners take a bend, which ends the runs.
  for (int kind = 1; kind <= 41; ++kind)
    m.GetPipelineSettings().m_elementKinds.Add(kind);
  KyGePoint3d at(0, 0, 0);
  int previous = -1;
  for (int i = 0; i <= runs; ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(at);
    m.AddPoint(point);
    if (previous >= 0) {
      KyRoutePoint from;
      m.GetPoint(previous, from);
      KyGePoint3d start;
      from.m_geometry.getPoint(start);
      KyRouteSegment segment;
      segment.m_nStart = previous;
      segment.m_nEnd = point.m_nId;
      segment.m_geometry.setLine(start, at);
      m.AddSegment(segment);
    }
    previous = point.m_nId;
    (i % 2 ? at.y : at.x) += 1.5 * kLimit;
  }
  return command;
}

void BM_LengthCheckOneCutPerRun(benchmark::State& state) {
  const int runs = static_cast<int>(state.range(0));
  InstructionCounter counter;
  std::uint64_t instructions = 0;
  std::int64_t checks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<kyrCmdPiping> command = Zigzag(runs);
    state.ResumeTiming();
    counter.Start();
    int cuts = -1;
    const bool passed = command->RunLengthCheck(&cuts);
    instructions += counter.Stop();
    ++checks;
    state.PauseTiming();
    if (!passed || cuts != runs) {
      state.SkipWithError("the check did not cut every run once");
      break;
    }
    command.reset();
    kytyp::ResetHost();
    state.ResumeTiming();
  }
  state.counters["runs"] = runs;
  if (counter.Available() && checks > 0) {
    const double each = static_cast<double>(instructions) / static_cast<double>(checks);
    state.counters["instructions"] = each;
    state.counters["instructions/run"] = each / runs;
  } else {
    state.SetLabel("no instruction counter on this machine");
  }
}

} // namespace

BENCHMARK(BM_LengthCheckOneCutPerRun)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return kybench::RunWithRatios(argc, argv,
                                {{"length check, one cut per run, 2 000 against 1 000",
                                  "BM_LengthCheckOneCutPerRun/2000", "BM_LengthCheckOneCutPerRun/1000", 2.5},
                                 {"length check, one cut per run, 4 000 against 2 000",
                                  "BM_LengthCheckOneCutPerRun/4000", "BM_LengthCheckOneCutPerRun/2000", 2.5}});
}
