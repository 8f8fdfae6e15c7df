// A specification imported from the 3D platform's object list and written back, over growing
// lists of four performances per file (half the files alike in all four, half with a count of
// their own in each). Both should grow about linearly with the items.

#include "BenchRatios.h"
#include "Frame/KySpecification.h"
#include "Frame/SpcPlatformSync.h"
#include "TabulonModule.h"

#include <KySpcObjectInfo.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <afx.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

const kyrWorkID kOwner(GUID{0xB0000000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}});

// A list of `items` items, four performances per file.
void FillList(int items) {
  kytyp::ResetHost();
  kytyp::SetHostKind(1);
  kytyp::SetHostType(32768);
  gTabulonModule = ::GetModuleHandleW(nullptr);
  AfxSetResourceHandle(gTabulonModule);
  kytyp::ObjectInfoList& list = kytyp::EditObjectInfo(kOwner);
  list.ownerId = kOwner;
  list.performances = 4;
  for (int i = 0; i < items; ++i) {
    const int file = i / 4;
    const int performance = i % 4;
    kytyp::ObjectInfoItem item;
    const std::u16string number =
        std::u16string(u"") + static_cast<char16_t>(u'0' + file % 10) + static_cast<char16_t>(u'0' + file / 10 % 10) +
        static_cast<char16_t>(u'0' + file / 100 % 10) + static_cast<char16_t>(u'0' + file / 1000 % 10);
    item.attributes[0] = u"part" + number + u".part";
    item.attributes[1] = number;
    item.attributes[2] = file % 2 ? std::u16string(1, static_cast<char16_t>(u'1' + performance)) : u"1";
    item.attributes[3] = u"Part " + number;
    item.attributes[4] = u"AB." + number;
    item.attributes[8] = std::u16string(1, static_cast<char16_t>(u'0' + performance));
    item.partitionKind = 2;
    list.items.push_back(item);
  }
}

// The timed call on its own (not inlined), so that a profiler can count the timed calls alone
// (valgrind --tool=callgrind --toggle-collect='*TimedSync*').
[[gnu::noinline]] bool TimedSync(CKySpecification* spec, int mode) { return UpdateFrom3DPlatform(spec, mode); }

void ImportFromPlatform(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  FillList(items);
  MObjPtr<CKySpecification> spec;
  spec.Attach(CreateKySpecification());
  spec->Initialize();
  spec->SetOwnerId(KYRVariant(kOwner));
  // Once untimed: the first import makes the records and sets the host's collator up; each
  // timed one then merges into them as a repeated import does.
  UpdateFrom3DPlatform(spec, 1);
  for (auto _ : state)
    benchmark::DoNotOptimize(TimedSync(spec, 1));
  state.counters["records"] = spec->GetRecordCount();
  state.SetComplexityN(items);
  spec.Release();
  kytyp::ResetHost();
}
BENCHMARK(ImportFromPlatform)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void WriteBackToPlatform(benchmark::State& state) {
  const int items = static_cast<int>(state.range(0));
  FillList(items);
  MObjPtr<CKySpecification> spec;
  spec.Attach(CreateKySpecification());
  spec->Initialize();
  spec->SetOwnerId(KYRVariant(kOwner));
  UpdateFrom3DPlatform(spec, 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(TimedSync(spec, 0));
    // The host records a progress step per item; forgetting them keeps the record's room and
    // makes no copies of it (taking them would time the conversion of the record as well).
    kytyp::ClearHostCalls();
  }
  state.SetComplexityN(items);
  spec.Release();
  kytyp::ResetHost();
}
BENCHMARK(WriteBackToPlatform)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"import, 10 000 items against 2 500", "ImportFromPlatform/10000", "ImportFromPlatform/2500", 5.0},
       {"write-back, 10 000 items against 2 500", "WriteBackToPlatform/10000", "WriteBackToPlatform/2500", 5.0}});
}
