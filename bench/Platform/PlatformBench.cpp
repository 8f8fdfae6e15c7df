// Costs of the platform calls that sit on hot paths: code-page conversion, collation, strings.
#include <benchmark/benchmark.h>

#include <KyCore.h>
#include <windows.h>

#include <string>

namespace {

// Times one platform or string call per pass on short Cyrillic and mixed texts. The inputs of the
// conversions and of the copy are prepared before the loop, and results go to DoNotOptimize so
// that the compiler cannot drop the work.
const std::u16string kCyrillic = u"Болт М12х60 ГОСТ 7798-70, шайба 12 ГОСТ 11371-78";

void BM_WideToAnsi(benchmark::State& state) {
  char buffer[256];
  for (auto _ : state) {
    // A length of -1 converts up to and including the terminator, so n counts it too.
    int n = WideCharToMultiByte(CP_ACP, 0, kCyrillic.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_WideToAnsi);

void BM_AnsiToWide(benchmark::State& state) {
  char ansi[256];
  // Made once, untimed, with the same code page that the timed call reads it back with.
  WideCharToMultiByte(CP_ACP, 0, kCyrillic.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
  WCHAR wide[256];
  for (auto _ : state) {
    int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, 256);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_AnsiToWide);

void BM_lstrcmpW(benchmark::State& state) {
  // The texts differ only in 60 against 80, after a long common beginning.
  const WCHAR* a = u"Болт М12х1,25х60 ГОСТ 7798-70";
  const WCHAR* b = u"Болт М12х1,25х80 ГОСТ 7798-70";
  for (auto _ : state)
    benchmark::DoNotOptimize(lstrcmpW(a, b));
}
BENCHMARK(BM_lstrcmpW);

void BM_KyrStringFormat(benchmark::State& state) {
  for (auto _ : state) {
    KyrStringW s;
    s.Format(u"ERROR(%X) '%s' %.3lf", 0x80004005u, u"LOGERR zozor", 12.5);
    benchmark::DoNotOptimize(s.GetLength());
  }
}
BENCHMARK(BM_KyrStringFormat);

void BM_KyrStringCopy(benchmark::State& state) {
  KyrStringW source(kCyrillic.c_str());
  for (auto _ : state) {
    KyrStringW copy(source);
    benchmark::DoNotOptimize(copy.GetLength());
  }
}
BENCHMARK(BM_KyrStringCopy);

} // namespace
