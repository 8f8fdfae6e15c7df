// Loading the specification stream with large key and name sets (the merge-to-page-end and
// new-sheet sets): each set holds n different keys or names, and every 10th is stored twice.

#include "StreamTestSupport.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using spctest::StreamSpecification;

KyrStringW NameOf(int n) {
  const std::string text = "Section " + std::to_string(n * 7919 % 1000003) + " of assembly";
  const std::u16string wide(text.begin(), text.end());
  return KyrStringW(reinterpret_cast<const WCHAR*>(wide.c_str()));
}

// The stream of a specification with n keys and n names in each set, saved once per size.
const std::vector<BYTE>& Saved(int n) {
  static std::map<int, std::vector<BYTE>> saved;
  std::vector<BYTE>& bytes = saved[n];
  if (bytes.empty()) {
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
    MObjPtr<StreamSpecification> spc = spctest::NewStreamSpecification();
    for (int i = 0; i < n; ++i) {
      const int k = i % 10 == 9 ? i - 5 : i; // every 10th repeats an earlier one
      spc->m_mergeToPageEndKeys.Add(k * 65536 + 3);
      spc->m_newSheetKeys.Add(k);
      spc->m_mergeToPageEndNames.Add(NameOf(k));
      spc->m_newSheetNames.Add(NameOf(k + n));
    }
    IKyrStream* stream = nullptr;
    kyrCreateStream(&stream, 0);
    if (spc->Save(stream) == S_OK)
      kytyp::StreamGetBytes(stream, bytes);
    stream->Release();
  }
  return bytes;
}

void BM_LoadKeyAndNameSets(benchmark::State& state) {
  const std::vector<BYTE>& bytes = Saved(static_cast<int>(state.range(0)));
  if (bytes.empty()) {
    state.SkipWithError("the stream was not saved");
    return;
  }
  for (auto _ : state) {
    IKyrStream* stream = nullptr;
    kyrCreateStream(&stream, 0);
    kytyp::StreamSetBytes(stream, bytes.data(), bytes.size());
    MObjPtr<StreamSpecification> spc;
    spc.Attach(new StreamSpecification());
    const HRESULT loaded = spc->Load(stream, nullptr, nullptr);
    stream->Release();
    if (loaded != S_OK || spc->m_newSheetNames.GetSize() != state.range(0) - state.range(0) / 10) {
      state.SkipWithError("the stream did not load");
      break;
    }
  }
  // Two key sets and two name sets of n each.
  state.SetItemsProcessed(state.iterations() * state.range(0) * 4);
}
BENCHMARK(BM_LoadKeyAndNameSets)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
