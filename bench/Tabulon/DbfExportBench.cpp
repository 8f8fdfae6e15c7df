// The dBASE export of a simple specification of 100 000 records: the whole export into a file
// (the walk, the rows kept and written at the end), and the same walk into an exporter that does nothing,
// which is what the file costs beyond the walk. Then the walk of a group type A specification of
// 1 000 records, one of them of a performance numbered 2 or 40000: it costs the documents the
// performances make, whatever their numbers.

#include "Export/ExportSpcDbf.h"
#include "Export/SpcExportEntries.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <KyTypHost.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

#include "BenchOnce.h"
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

namespace {

std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

MObjPtr<CSpecification> MakeDbfSpecification(int count) {
  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  spc->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(SPC_DOC_SIMPLE);
  spc->SetStyle(style);
  for (int i = 0; i < count; ++i) {
    const int id = spc->AddRecord(-1);
    KYRVariant partition(static_cast<LONG>(i % 2 ? 4 : 3));
    spc->SetRecordValue(id, SPC_FIELD_PARTITION, partition);
    KYRVariant position(static_cast<LONG>(i + 1));
    spc->SetRecordValue(id, SPC_FIELD_POSITION, position);
    KYRVariant name((u"Деталь с довольно длинным названием " + Number(i)).c_str());
    spc->SetRecordValue(id, SPC_FIELD_NAME, name);
    KYRVariant mark((u"АБ.100-" + Number(i % 100)).c_str());
    spc->SetRecordValue(id, SPC_FIELD_MARK, mark);
    KYRVariant countValue(static_cast<LONG>(1 + i % 5));
    spc->SetRecordValue(id, SPC_FIELD_COUNT, countValue);
  }
  return spc;
}

// The walk's calls answered as the file's exporter answers them, with nothing kept.
class NullDbfExport : public CExportSpcDbf {
public:
  int Begin(const WCHAR*, const WCHAR*, int, const WCHAR*) override { return 0; }
  int End() override { return 0; }
  int WriteCell(const WCHAR*, const WCHAR*, const WCHAR*, int) override {
    m_open = true;
    return 0;
  }
  int NextLine() override {
    m_rows += m_open ? 1 : 0;
    m_open = false;
    return m_rows;
  }
  int BeginPartition(const WCHAR*, const WCHAR*, const WCHAR*) override { return 0; }
  int GetLineInfo(int* current, int* last) override {
    *current = m_rows;
    *last = 2048;
    return 0;
  }
  int AddTitleBlockField(const WCHAR*, const WCHAR*, const WCHAR*) override { return 0; }

private:
  int m_rows = 1;
  bool m_open = false;
};

void SetUpHost() {
  kytyp::ResetHost();
  kytyp::SetHostType(4096);
  gTabulonModule = ::GetModuleHandleW(nullptr);
}

// The first walk of a specification stores the sort order in its records; both measures start
// after it.
void WalkOnce(CSpecification* spc) {
  const KyrArray<KyrStringW> names;
  NullDbfExport* exporter = new NullDbfExport;
  SpcExport::ExportDbfWalk(*spc, exporter, names);
  exporter->release();
}

void BM_DbfExportToFile(benchmark::State& state) {
  SetUpHost();
  MObjPtr<CSpecification> spc = MakeDbfSpecification(static_cast<int>(state.range(0)));
  WalkOnce(spc);
  const std::string path = "/tmp/bench_tabulon_dbf_" + std::to_string(::getpid()) + ".dbf";
  for (auto _ : state) {
    kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, std::u16string(path.begin(), path.end()));
    benchmark::DoNotOptimize(spc->Export(SPC_EXPORT_DBF));
  }
  ::unlink(path.c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DbfExportToFile)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(kybench::Seconds(2.0));

void BM_DbfWalkIntoNothing(benchmark::State& state) {
  SetUpHost();
  MObjPtr<CSpecification> spc = MakeDbfSpecification(static_cast<int>(state.range(0)));
  WalkOnce(spc);
  const KyrArray<KyrStringW> names;
  for (auto _ : state) {
    NullDbfExport* exporter = new NullDbfExport;
    benchmark::DoNotOptimize(SpcExport::ExportDbfWalk(*spc, exporter, names));
    exporter->release();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DbfWalkIntoNothing)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(kybench::Seconds(2.0));

// Group type A, performances 0 and 1 in the style: 1 000 parts common to all, and one more of the
// performance numbered by the argument.
void BM_DbfGroupWalkWithAPerformanceNumber(benchmark::State& state) {
  SetUpHost();
  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  spc->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(SPC_DOC_GROUP_A);
  while (style->GetPerformanceCount() > 0)
    style->RemovePerformance(0);
  for (const int number : {0, 1}) {
    StylePerformance entry{number, 0};
    style->InsertPerformance(style->GetPerformanceCount(), &entry);
  }
  spc->SetStyle(style);
  for (int i = 0; i <= 1000; ++i) {
    const int id = spc->AddRecord(-1);
    KYRVariant partition(static_cast<LONG>(3));
    spc->SetRecordValue(id, SPC_FIELD_PARTITION, partition);
    KYRVariant name((u"Деталь " + Number(i)).c_str());
    spc->SetRecordValue(id, SPC_FIELD_NAME, name);
    KYRVariant countValue(static_cast<LONG>(1));
    spc->SetRecordValue(id, SPC_FIELD_COUNT, countValue);
    if (i == 1000) {
      KYRVariant performance(static_cast<LONG>(state.range(0)));
      spc->SetRecordValue(id, SPC_FIELD_PERFORMANCE, performance);
    }
  }
  WalkOnce(spc);
  const KyrArray<KyrStringW> names;
  for (auto _ : state) {
    NullDbfExport* exporter = new NullDbfExport;
    benchmark::DoNotOptimize(SpcExport::ExportDbfWalk(*spc, exporter, names));
    exporter->release();
  }
}
BENCHMARK(BM_DbfGroupWalkWithAPerformanceNumber)->Arg(2)->Arg(40000)->Unit(benchmark::kMillisecond);

} // namespace
