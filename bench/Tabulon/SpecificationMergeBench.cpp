// Merging the sources of a refresh into a fresh specification: half of them standard items that
// share one record per five sources, the other half parts with a record each. A merge that walked
// the store or the link list for each source would grow with the square of the count.

#include "Specification/SpcFields.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <KyTypHost.h>
#include <KyrPtr.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<SourceLink> MakeSources(int count) {
  std::vector<SourceLink> sources;
  sources.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    SourceLink link;
    const std::string number = std::to_string(i);
    const std::u16string key = u"object-" + std::u16string(number.begin(), number.end());
    link.key = KYRVariant(key.c_str());
    const bool standard = i % 2 == 0;
    // Five standard sources per record: count / 10 standard items.
    const int item = standard ? (i / 2) % (count / 10) : i;
    const std::string digits = std::to_string(item);
    const std::u16string name = (standard ? u"Bolt M" : u"Part ") + std::u16string(digits.begin(), digits.end());
    link.fieldIds.Add(SPC_FIELD_NAME);
    link.values.Add(KYRVariant(name.c_str()));
    link.fieldIds.Add(SPC_FIELD_PARTITION);
    link.values.Add(KYRVariant(static_cast<LONG>(standard ? 4 : 3)));
    link.fieldIds.Add(SPC_FIELD_COUNT);
    link.values.Add(KYRVariant(1.0));
    sources.push_back(link);
  }
  return sources;
}

void BM_MergeSources(benchmark::State& state) {
  AfxSetResourceHandle(::GetModuleHandleW(nullptr));
  kytyp::SetHostType(4096);
  const int count = static_cast<int>(state.range(0));
  const std::vector<SourceLink> sources = MakeSources(count);
  for (auto _ : state) {
    MObjPtr<CSpecification> spc;
    spc.Attach(new CSpecification());
    spc->Initialize();
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(SPC_DOC_SIMPLE);
    spc->SetStyle(style);
    for (const SourceLink& source : sources)
      spc->SetSourceLink(source);
    for (int i = count - 1; i >= 0; --i) {
      SourceLink source = sources[static_cast<size_t>(i)];
      spc->MergeRecord(source);
    }
    benchmark::DoNotOptimize(spc->GetRecordCount());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MergeSources)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
