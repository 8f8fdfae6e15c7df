// The comparators and text readers that section sorting and zone rebuilding call once per pair
// or per record; the comparators load their reference words from the string table each call.

#include "Specification/SpcCompare.h"
#include "Specification/SpcTextUtils.h"

#include <benchmark/benchmark.h>

namespace {

void Setup() { AfxSetResourceHandle(::GetModuleHandleW(nullptr)); }

void BM_LoadString(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    CString text;
    benchmark::DoNotOptimize(text.LoadString(57751));
  }
}
BENCHMARK(BM_LoadString);

void BM_CompareStandardItemNames(benchmark::State& state) {
  Setup();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        CompareStandardItemNames(u"Bolt M12x1,25x60 GOST 7798-70", u"Bolt M16x1,5x50 GOST 7798-70"));
}
BENCHMARK(BM_CompareStandardItemNames);

void BM_SplitNameAndStandard(benchmark::State& state) {
  Setup();
  CString name, designation, standard, rest;
  for (auto _ : state)
    SplitNameAndStandard(u"Bolt M12x60 GOST 7798-70", name, designation, standard, rest);
}
BENCHMARK(BM_SplitNameAndStandard);

void BM_FindStandardReference(benchmark::State& state) {
  int start = 0;
  int end = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(FindStandardReference(u"Шайба плоская 12 оцинкованная ГОСТ 11371-78", &start, &end));
}
BENCHMARK(BM_FindStandardReference);

} // namespace
