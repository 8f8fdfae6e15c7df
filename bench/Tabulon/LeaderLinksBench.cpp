// The plain synchronisation of a specification with the drawing's position leaders (mode 1: every
// leader writes its object link and the source link of its part), over growing drawings, each
// leader on its own standard part. Its time should grow about linearly with the leaders.

#include "Frame/SpcTitleBlock.h"
#include "Frame/TabulonCommands.h"
#include "Specification/Specification.h"

#include "LeaderTestSupport.h"

#include <KyPartObject.h>

#include <benchmark/benchmark.h>

namespace {

void UpdateSpcLinksOverLeaders(benchmark::State& state) {
  KYRInit();
  leadertest::LeaderHost host;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    const kyrWorkID part = kytyp::AddHostObject(kyrGenerateWorkID(), CLSID_KyPartObject, {});
    kytyp::EditHostObject(part, [&](kytyp::EntityImage& image) {
      kytyp::PartImage fields;
      fields.partName = u"Part";
      image.part = fields;
    });
    MObjPtr<CKySpcLeader> leader = host.NewLeader();
    leader->AttachToObject(part, KyGeometryParam());
  }
  CSpecification* specification = new CSpecification();
  specification->Initialize();
  for (auto _ : state)
    benchmark::DoNotOptimize(UpdateSpcLinks(specification, 1, 0));
  state.counters["object links"] = specification->GetObjectLinkCount();
  specification->release();
  state.SetComplexityN(count);
}
BENCHMARK(UpdateSpcLinksOverLeaders)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace
