// The time a benchmark registers for itself (its minimum time, warm-up, iterations, repetitions),
// or the least that runs it once: the check runs every program so (bench/run_once.py sets
// KY_BENCH_ONCE), where only whether each benchmark still runs is judged.
//
//   BENCHMARK(BM_Draw)->Arg(10000)->MinWarmUpTime(kybench::Seconds(1))->MinTime(kybench::Seconds(2));
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace kybench {

inline bool RunOnce() {
  static const bool once = std::getenv("KY_BENCH_ONCE") != nullptr;
  return once;
}

// A minimum or warm-up time; once, the least the library takes (a minimum time must be above 0),
// which one iteration exceeds.
inline double Seconds(double seconds) { return RunOnce() ? 1e-9 : seconds; }

// A count of iterations; once, one.
inline benchmark::IterationCount Runs(benchmark::IterationCount count) { return RunOnce() ? 1 : count; }

// A count of repetitions; once, one.
inline int Repeats(int count) { return RunOnce() ? 1 : count; }

} // namespace kybench
