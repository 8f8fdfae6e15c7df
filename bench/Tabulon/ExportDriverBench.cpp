// The export driver over generated Simple specifications of 10 000 and 100 000 records into the
// recording exporter: parts with positions and wrapped names, standard items grouped by '$' marks,
// on sheets of 30 lines. Every record is exported once, so the time per record should not grow
// with the count.

#include "RecordingExporter.h"

#include "Export/SpcExportDriver.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "Style/SpcStyleExports.h"

#include <KyTypHost.h>
#include <KyrPtr.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Builds a specification of numbered records and times full runs of the export driver over it. The
// specification is made once and serves every pass, while the exporter is made anew each time, so
// no pass adds to the calls recorded by another. Number widens decimal digits for the names and
// marks, which works because they are plain ASCII.
std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

MObjPtr<CSpecification> MakeSpecification(int count) {
  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  spc->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(SPC_DOC_SIMPLE);
  SpcExportSettings settings;
  settings.bGroupByGost = 1;
  // The grouping is stored in the style as a block with its size, before the style is given to the
  // specification.
  style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  spc->SetStyle(style);
  for (int i = 0; i < count; ++i) {
    const int id = spc->AddRecord(-1);
    // Odd records are standard items in partition 4, even ones are parts in partition 3.
    const bool standard = i % 2 == 1;
    KYRVariant partition(static_cast<LONG>(standard ? 4 : 3));
    spc->SetRecordValue(id, SPC_FIELD_PARTITION, partition);
    KYRVariant position(static_cast<LONG>(i + 1));
    spc->SetRecordValue(id, SPC_FIELD_POSITION, position);
    // Record 1 becomes "Bolt $M9x21$ GOST 7798-70". The sizes repeat every 280 records, so 10,000
    // records hold 140 different bolt names.
    const std::u16string name = standard
                                    ? u"Bolt $M" + Number(8 + i % 7) + u"x" + Number(20 + i % 40) + u"$ GOST 7798-70"
                                    : u"Plate with a rather long name " + Number(i);
    KYRVariant nameValue(name.c_str());
    spc->SetRecordValue(id, SPC_FIELD_NAME, nameValue);
    KYRVariant mark((u"AB.100-" + Number(i % 100)).c_str());
    spc->SetRecordValue(id, SPC_FIELD_MARK, mark);
  }
  return spc;
}

void BM_ExportDriver(benchmark::State& state) {
  kytyp::SetHostType(4096);
  gTabulonModule = ::GetModuleHandleW(nullptr);
  // MFC loads resources through this handle, so it is set before the specification is made.
  AfxSetResourceHandle(gTabulonModule);
  const int count = static_cast<int>(state.range(0));
  MObjPtr<CSpecification> spc = MakeSpecification(count);
  for (auto _ : state) {
    RecordingExporter exporter(1, 30);
    // A narrow name column, so that the long plate names get wrapped.
    exporter.widths[u"Name"] = 16;
    benchmark::DoNotOptimize(RunSpecificationExport(spc, &exporter));
    benchmark::DoNotOptimize(exporter.calls.size());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
// Counts the processor time of the whole process, not of the main thread alone.
BENCHMARK(BM_ExportDriver)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
