// KyrArray against std::vector: appending, inserting at the front, removing from the
// front and sorting, for a plain and a string element. Each pair is held to 1.0: the array
// should take no longer than the vector. Run the pairs interleaved (BenchRatios.h).

#include "BenchRatios.h"

#include <kyrtempl.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

void ArrayAdd(benchmark::State& state) {
  for (auto _ : state) {
    KyrArray<int> a;
    for (int i = 0; i < state.range(0); ++i)
      a.Add(i);
    benchmark::DoNotOptimize(a.GetData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArrayAdd)->Arg(1000)->Arg(100000)->Arg(1000000);

void VectorPushBack(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int> v;
    for (int i = 0; i < state.range(0); ++i)
      v.push_back(i);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(VectorPushBack)->Arg(1000)->Arg(100000)->Arg(1000000);

void ArrayAddString(benchmark::State& state) {
  const KyrStringW text(u"pipe segment");
  for (auto _ : state) {
    KyrArray<KyrStringW> a;
    for (int i = 0; i < state.range(0); ++i)
      a.Add(text);
    benchmark::DoNotOptimize(a.GetData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArrayAddString)->Arg(1000)->Arg(100000);

void VectorPushBackString(benchmark::State& state) {
  const KyrStringW text(u"pipe segment");
  for (auto _ : state) {
    std::vector<KyrStringW> v;
    for (int i = 0; i < state.range(0); ++i)
      v.push_back(text);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(VectorPushBackString)->Arg(1000)->Arg(100000);

void ArrayInsertFront(benchmark::State& state) {
  for (auto _ : state) {
    KyrArray<int> a;
    for (int i = 0; i < state.range(0); ++i)
      a.InsertAt(0, i);
    benchmark::DoNotOptimize(a.GetData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArrayInsertFront)->Arg(1000)->Arg(10000);

void VectorInsertFront(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<int> v;
    for (int i = 0; i < state.range(0); ++i)
      v.insert(v.begin(), i);
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(VectorInsertFront)->Arg(1000)->Arg(10000);

void ArrayRemoveFront(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    KyrArray<KyrStringW> a;
    a.SetSize(state.range(0));
    state.ResumeTiming();
    while (a.GetSize() > 0)
      a.RemoveAt(0);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArrayRemoveFront)->Arg(1000)->Arg(10000);

void VectorRemoveFront(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<KyrStringW> v(static_cast<size_t>(state.range(0)));
    state.ResumeTiming();
    while (!v.empty())
      v.erase(v.begin());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(VectorRemoveFront)->Arg(1000)->Arg(10000);

std::vector<int> RandomInts(size_t n) {
  std::mt19937 rng(2024);
  std::vector<int> v(n);
  for (auto& x : v)
    x = static_cast<int>(rng());
  return v;
}

void ArraySort(benchmark::State& state) {
  const auto source = RandomInts(static_cast<size_t>(state.range(0)));
  KyrArray<int> a;
  a.SetSize(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(source.begin(), source.end(), a.GetData());
    state.ResumeTiming();
    a.Sort();
    benchmark::DoNotOptimize(a.GetData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ArraySort)->Arg(1000000);

void VectorSort(benchmark::State& state) {
  const auto source = RandomInts(static_cast<size_t>(state.range(0)));
  std::vector<int> v(source.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(source.begin(), source.end(), v.begin());
    state.ResumeTiming();
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(VectorSort)->Arg(1000000);

} // namespace

int main(int argc, char** argv) {
  std::vector<kybench::Ratio> ratios;
  const auto pair = [&](const char* label, const char* array, const char* vector, const char* n) {
    ratios.push_back({std::string(label) + ", " + n, std::string(array) + "/" + n, std::string(vector) + "/" + n, 1.0});
  };
  for (const char* n : {"1000", "100000", "1000000"})
    pair("Add of ints against push_back", "ArrayAdd", "VectorPushBack", n);
  for (const char* n : {"1000", "100000"})
    pair("Add of strings against push_back", "ArrayAddString", "VectorPushBackString", n);
  for (const char* n : {"1000", "10000"}) {
    pair("insert at the front against insert", "ArrayInsertFront", "VectorInsertFront", n);
    pair("remove from the front against erase", "ArrayRemoveFront", "VectorRemoveFront", n);
  }
  pair("Sort against std::sort", "ArraySort", "VectorSort", "1000000");
  return kybench::RunWithRatios(argc, argv, std::move(ratios));
}
