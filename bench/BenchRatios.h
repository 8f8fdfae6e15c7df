// A benchmark program's own main that prints, after the usual table, how the times of two
// runs compare with the bound they are held to: the growth from one size to the next, or a
// run against the least work it has to do (one run, or the sum of two). A ratio may compare a
// counter the runs report instead (an instruction count, which caches and the load on the
// machine do not blur). With repetitions the medians are compared. On a shared machine, run the sizes interleaved, so
// that both see the same load: --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true.
//
//   int main(int argc, char** argv) {
//     return kybench::RunWithRatios(argc, argv, {{"length check, 20 000 against 10 000",
//                                                 "BM_LengthCheck/20000", "BM_LengthCheck/10000", 2.5}});
//   }
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace kybench {

struct Ratio {
  std::string label;
  std::string numerator;    // a run's name: function/arguments
  std::string denominator;  // likewise
  double bound;             // the numerator's time may be at most this many times the other's
  std::string added = {};   // a run whose time is added to the denominator's, when named
  std::string counter = {}; // when named, the runs' counter of that name is compared, not their times
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Coloured on a terminal only, as the library's own main does by default.
  explicit RatioReporter(std::vector<Ratio> ratios)
      : ConsoleReporter(isatty(fileno(stdout)) ? OO_Color : OO_None), m_ratios(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      if (!median && !single)
        continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty())
        name += "/" + run.run_name.args;
      m_times[name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      for (const auto& [counter, value] : run.counters)
        m_counters[name + "\n" + counter] = value.value;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fflush(out);
    std::fprintf(out, "\nRatios (real time; CPU time in brackets):\n");
    for (const Ratio& ratio : m_ratios) {
      if (!ratio.counter.empty()) {
        PrintCounterRatio(out, ratio);
        continue;
      }
      const auto a = m_times.find(ratio.numerator);
      const auto b = m_times.find(ratio.denominator);
      const auto c = ratio.added.empty() ? m_times.end() : m_times.find(ratio.added);
      const bool missing = a == m_times.end() || b == m_times.end() || (!ratio.added.empty() && c == m_times.end());
      std::pair<double, double> below = missing ? std::pair(0.0, 0.0) : b->second;
      if (!missing && c != m_times.end())
        below = {below.first + c->second.first, below.second + c->second.second};
      if (missing || below.first <= 0.0 || below.second <= 0.0) {
        std::fprintf(out, "  %-56s      not run (bound %.2f)\n", ratio.label.c_str(), ratio.bound);
        continue;
      }
      const double real = a->second.first / below.first;
      const double cpu = a->second.second / below.second;
      std::fprintf(out, "  %-56s x%5.2f (x%5.2f)  bound %.2f  %s\n", ratio.label.c_str(), real, cpu, ratio.bound,
                   real <= ratio.bound ? "within" : "OVER");
    }
    std::fflush(out);
  }

private:
  void PrintCounterRatio(std::FILE* out, const Ratio& ratio) {
    auto value = [this, &ratio](const std::string& run) {
      const auto found = m_counters.find(run + "\n" + ratio.counter);
      return found == m_counters.end() ? 0.0 : found->second;
    };
    const double above = value(ratio.numerator);
    const double below = value(ratio.denominator) + (ratio.added.empty() ? 0.0 : value(ratio.added));
    if (above <= 0.0 || below <= 0.0) {
      std::fprintf(out, "  %-56s      not counted (bound %.2f)\n", ratio.label.c_str(), ratio.bound);
      return;
    }
    const double times = above / below;
    std::fprintf(out, "  %-56s x%5.2f %-9s  bound %.2f  %s\n", ratio.label.c_str(), times, ratio.counter.c_str(),
                 ratio.bound, times <= ratio.bound ? "within" : "OVER");
  }

  std::vector<Ratio> m_ratios;
  std::map<std::string, std::pair<double, double>> m_times; // real, CPU
  std::map<std::string, double> m_counters;                 // by run name and counter name
};

inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

} // namespace kybench
