// KyrMap and KyrIndexedMap against std::unordered_map: inserting and looking up integer
// keys; looking up and erasing text keys.

#include <KyrMap.h>

#include <benchmark/benchmark.h>

#include <random>
#include <string>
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

// Text keys as the suite names things: a word, a size and a number ("Pipe 57x3.5 #123").
std::vector<std::u16string> TextKeys(size_t n, unsigned seed) {
  static const char16_t* const kWords[] = {u"Pipe", u"Elbow", u"Tee", u"Flange", u"Valve", u"Reducer"};
  std::mt19937 rng(seed);
  std::vector<std::u16string> keys;
  keys.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::u16string k = kWords[rng() % 6];
    k += u' ';
    for (char c : std::to_string(20 + rng() % 400) + "x" + std::to_string(2 + rng() % 9) + " #" + std::to_string(i))
      k += static_cast<char16_t>(c);
    keys.push_back(std::move(k));
  }
  return keys;
}

// The keys looked up: the stored ones (hits) or others of the same form (misses).
void TextMapLookup(benchmark::State& state) {
  const auto keys = TextKeys(static_cast<size_t>(state.range(0)), 1);
  const auto probes = state.range(1) ? keys : TextKeys(keys.size(), 2);
  KyrMap<KyrStringW, int> map;
  for (size_t i = 0; i < keys.size(); ++i)
    map.SetAt(keys[i].c_str(), static_cast<int>(i));
  for (auto _ : state) {
    long long sum = 0;
    for (const auto& k : probes)
      if (const int* v = map.Lookup(k.c_str()))
        sum += *v;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TextMapLookup)->ArgNames({"keys", "hit"})->Args({10000, 1})->Args({10000, 0});

void TextUnorderedMapLookup(benchmark::State& state) {
  const auto keys = TextKeys(static_cast<size_t>(state.range(0)), 1);
  const auto probes = state.range(1) ? keys : TextKeys(keys.size(), 2);
  std::unordered_map<std::u16string, int> map;
  for (size_t i = 0; i < keys.size(); ++i)
    map[keys[i]] = static_cast<int>(i);
  for (auto _ : state) {
    long long sum = 0;
    for (const auto& k : probes) {
      const auto it = map.find(k);
      if (it != map.end())
        sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TextUnorderedMapLookup)->ArgNames({"keys", "hit"})->Args({10000, 1})->Args({10000, 0});

// Erasing every key of a full map; the filling is not timed.
void TextMapErase(benchmark::State& state) {
  const auto keys = TextKeys(static_cast<size_t>(state.range(0)), 1);
  for (auto _ : state) {
    state.PauseTiming();
    auto* map = new KyrMap<KyrStringW, int>;
    for (size_t i = 0; i < keys.size(); ++i)
      map->SetAt(keys[i].c_str(), static_cast<int>(i));
    state.ResumeTiming();
    for (const auto& k : keys)
      map->RemoveKey(k.c_str());
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TextMapErase)->Arg(10000);

void TextUnorderedMapErase(benchmark::State& state) {
  const auto keys = TextKeys(static_cast<size_t>(state.range(0)), 1);
  for (auto _ : state) {
    state.PauseTiming();
    auto* map = new std::unordered_map<std::u16string, int>;
    for (size_t i = 0; i < keys.size(); ++i)
      (*map)[keys[i]] = static_cast<int>(i);
    state.ResumeTiming();
    for (const auto& k : keys)
      map->erase(k);
    state.PauseTiming();
    delete map;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TextUnorderedMapErase)->Arg(10000);

} // namespace
