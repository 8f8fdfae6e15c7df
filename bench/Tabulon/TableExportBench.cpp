// The drawing-table exporter against the stand-in host's tables: the fitting length of a
// 10 000-character text (the width measurements it costs are counted: the search halves over
// prefix lengths), and exporting 1 000 and 10 000 records into a 30-line fixed template, one
// record a line. Every sheet is parsed once, so the time per record should not grow with the
// number of sheets. And a record's Name of 400 to 3 200 characters of words wrapped into the lines
// of the table's Name column (fitting 40 characters), as the export wraps it: the time a record.
// Counted by callgrind (--toggle-collect='*WrapRecordLines*'), a record of 400 / 800 / 1 600 /
// 3 200 characters takes 1.6 / 3.3 / 6.6 / 13.3 M instructions, twice as many for twice the text;
// measuring the text back from its end at every break and splitting the rest again for every line
// took 6.8 / 31.0 / 150.7 / 809.0 M.

#include "Export/KYRTableSpcExport.h"
#include "Export/SpcExportEntries.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcStyleBlocks.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <KyManagers.h>
#include <KyTableHost.h>
#include <KyTypHost.h>
#include <KyrPtr.h>
#include <afxwin.h>
#include <kywin/testing.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

void SetUpHost() {
  kywin::ResetAll();
  kytyp::ResetHost();
  gTabulonModule = ::GetModuleHandleW(nullptr);
  AfxSetResourceHandle(gTabulonModule);
  kytyp::NewDocument(u"Drawing");
  // Thirty data lines under the markers of row 0 (thirty rows below them), a title-block row.
  std::string text = "columns 10 60 20\nrow 8 | $HEADER_Position | $HEADER_Name | $HEADER_Note\n";
  for (int i = 0; i < 29; ++i)
    text += "row 8\n";
  text += "row 8 | $STAMP_SheetNum | $STAMP_Designation | $STAMP_Sheets\nrow 8\n";
  kytyp::TableGrid grid;
  kytyp::ParseTableTemplateText(text, &grid, nullptr);
  kytyp::SetTableTemplateGrid(0x70, grid);
  kytyp::SetHostParam(5062, KYRVariant(static_cast<LONG>(1)));
}

MObjPtr<KYRTableSpcExport> Exporter() {
  SpcTableExportSettings settings;
  SetTemplateId(settings.idFirstSheetTemplate, 0x70);
  MObjPtr<KYRTableSpcExport> exporter;
  exporter.Attach(NewTableSpcExportFor(kyrWorkID(), false));
  exporter->SetTableSettings(&settings, nullptr);
  return exporter;
}

int WidthMeasurements() {
  int count = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    count += call.call == "IKyTextStyle::getTextWidth" ? 1 : 0;
  return count;
}

void BM_FittingLengthOfALongText(benchmark::State& state) {
  SetUpHost();
  MObjPtr<KYRTableSpcExport> exporter = Exporter();
  exporter->Begin(nullptr, nullptr, 0, nullptr);
  const std::u16string text(10000, u'x');
  kytyp::ClearHostCalls();
  int measured = 0;
  int fitting = 0;
  for (auto _ : state) {
    fitting = exporter->GetFittingLength(u"Name", u"Name", text.c_str());
    benchmark::DoNotOptimize(fitting);
    measured = WidthMeasurements();
  }
  state.counters["width_measurements"] = measured;
  state.counters["fitting"] = fitting;
}
BENCHMARK(BM_FittingLengthOfALongText);

void BM_ExportRecords(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    SetUpHost();
    MObjPtr<KYRTableSpcExport> exporter = Exporter();
    kytyp::PickAnswer first;
    kytyp::PushPick(first);
    state.ResumeTiming();
    exporter->Begin(nullptr, nullptr, 0, nullptr);
    for (int i = 0; i < count; ++i) {
      exporter->WriteCell(u"Position", u"Pos.", u"12", -1);
      exporter->WriteCell(u"Name", u"Name", u"Hexagon head bolt M8x40", -1);
      exporter->NextLine();
      if (i % 256 == 0)
        kytyp::ClearHostCalls();
    }
    exporter->End();
    state.PauseTiming();
    exporter = MObjPtr<KYRTableSpcExport>();
    kytyp::CloseAllDocuments();
    kytyp::ClearHostCalls();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ExportRecords)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WrapALongName(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  SetUpHost();
  MObjPtr<KYRTableSpcExport> exporter = Exporter();
  exporter->SetWrapText(true);
  exporter->Begin(nullptr, nullptr, 0, nullptr);
  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  spc->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(SPC_DOC_SIMPLE);
  spc->SetStyle(style);
  std::u16string name;
  while (name.size() < length)
    name += u"Hexagon head bolt ";
  name.resize(length);
  const int id = spc->AddRecord(-1);
  spc->GetRecord(id)->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(3)));
  SpcExportSettings settings;
  settings.bWrapToNextLine = 1;
  size_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The wrap writes the first line into the record it is given (the export gives it a copy).
    spc->GetRecord(id)->SetValue(SPC_FIELD_NAME, KYRVariant(name.c_str()));
    SpcRecordLines wrapped;
    state.ResumeTiming();
    SpcExport::WrapRecordLines(*spc, exporter, settings, spc->GetRecord(id), wrapped);
    state.PauseTiming();
    lines = wrapped.size();
    kytyp::ClearHostCalls();
    state.ResumeTiming();
  }
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_WrapALongName)->Arg(400)->Arg(800)->Arg(1600)->Arg(3200)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
