// KyrMap and KyrIndexedMap against std::unordered_map: inserting and looking up.

#include <KyrMap.h>

#include <benchmark/benchmark.h>

#include <random>
#include <unordered_map>
#include <vector>

namespace {

std::vector<int> Keys(size_t n) {
  std::mt19937 rng(12345);
  std::vector<int> keys(n);
  for (auto& k : keys)
    k = static_cast<int>(rng() & 0x3FFFFFFF);
  return keys;
}

void MapInsert(benchmark::State& state) {
  const auto keys = Keys(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    KyrMap<int, int> map;
    for (int k : keys)
      map.SetAt(k, k);
    benchmark::DoNotOptimize(map.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MapInsert)->Arg(1000)->Arg(100000);

void IndexedMapInsert(benchmark::State& state) {
  const auto keys = Keys(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    KyrIndexedMap<int, int, int, int> map;
    for (int k : keys)
      map.SetAt(k, k);
    benchmark::DoNotOptimize(map.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(IndexedMapInsert)->Arg(1000)->Arg(100000);

void UnorderedMapInsert(benchmark::State& state) {
  const auto keys = Keys(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    std::unordered_map<int, int> map;
    for (int k : keys)
      map[k] = k;
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(UnorderedMapInsert)->Arg(1000)->Arg(100000);

void MapLookup(benchmark::State& state) {
  const auto keys = Keys(static_cast<size_t>(state.range(0)));
  KyrMap<int, int> map;
  for (int k : keys)
    map.SetAt(k, k);
  for (auto _ : state) {
    long long sum = 0;
    for (int k : keys) {
      int v;
      if (map.Lookup(k, v))
        sum += v;
      if (map.Lookup(k + 1, v))
        sum -= v;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(MapLookup)->Arg(1000)->Arg(100000);

void UnorderedMapLookup(benchmark::State& state) {
  const auto keys = Keys(static_cast<size_t>(state.range(0)));
  std::unordered_map<int, int> map;
  for (int k : keys)
    map[k] = k;
  for (auto _ : state) {
    long long sum = 0;
    for (int k : keys) {
      auto it = map.find(k);
      if (it != map.end())
        sum += it->second;
      it = map.find(k + 1);
      if (it != map.end())
        sum -= it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(UnorderedMapLookup)->Arg(1000)->Arg(100000);

} // namespace
