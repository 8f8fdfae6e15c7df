// Speed of the gear math the calculators call in their step loops.

#include "Accuracy/AccuracyGrade.h"
#include "GearMath/GearMath.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

// Involutes of the working pressure angles and roller angles the calculators meet.
std::vector<double> GearInvolutes() {
  std::vector<double> values;
  for (double deg = 12; deg < 45; deg += 0.37)
    values.push_back(Involute(deg * kDeg));
  return values;
}

void BM_InverseInvolute(benchmark::State& state) {
  const std::vector<double> values = GearInvolutes();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(InverseInvolute(values[i]));
    i = (i + 1) % values.size();
  }
}
BENCHMARK(BM_InverseInvolute);

void BM_InverseInvoluteFailing(benchmark::State& state) {
  // The step limit bounds the worst case.
  for (auto _ : state)
    benchmark::DoNotOptimize(InverseInvolute(1e9));
}
BENCHMARK(BM_InverseInvoluteFailing);

void BM_StandardSeries(benchmark::State& state) {
  double m = 0.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(NearestStandardModule(m));
    benchmark::DoNotOptimize(NearestCutterPointWidth(m / 5));
    benchmark::DoNotOptimize(NearestRollerIndex(m / 4));
    m = m < 110 ? m + 0.37 : 0.5;
  }
}
BENCHMARK(BM_StandardSeries);

void BM_StrengthFactors(benchmark::State& state) {
  double psi = 0.2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadConcentrationFactor(3, psi, 300, 420));
    benchmark::DoNotOptimize(ContactDurabilityFactor(1e7, psi * 1e8, true));
    benchmark::DoNotOptimize(BendingDurabilityFactor(6, 4e6, psi * 1e7));
    benchmark::DoNotOptimize(StressGradientFactor(6, true, 8 * psi, 0.3, 27, 52, 750));
    benchmark::DoNotOptimize(ReverseLoadFactor(true, 0, 30, 300, 1.2, 250, 1.1));
    benchmark::DoNotOptimize(BevelBendingConcentrationFactor(psi, 3, 2, 1, 400, 420));
    psi = psi < 1.6 ? psi + 0.013 : 0.2;
  }
}
BENCHMARK(BM_StrengthFactors);

void BM_FormatAngleDMS(benchmark::State& state) {
  KyrStringW text;
  double angle = 0.1;
  for (auto _ : state) {
    FormatAngleDMS(text, angle, 0);
    angle = angle < 1.5 ? angle + 0.0123 : 0.1;
  }
}
BENCHMARK(BM_FormatAngleDMS);

void BM_AccuracyGradeText(benchmark::State& state) {
  AccuracyGrade record{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseAccuracyGrade(u"7-8-9-Ab", record));
    benchmark::DoNotOptimize(FormatAccuracyGrade(record));
  }
}
BENCHMARK(BM_AccuracyGradeText);

} // namespace
