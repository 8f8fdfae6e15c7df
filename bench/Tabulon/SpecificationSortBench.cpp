// Sorting and numbering a large specification: the section sorts (by Mark, and by Name in the
// standard-items partition), the order by SortOrder, and the automatic numbering, on generated
// Simple specifications of up to 100 000 records.

#include "AdminTestSupport.h"

#include "Style/SpcStyleExports.h"

#include <KyTypHost.h>
#include <KyrPtr.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// The generated specification of one benchmark and size, made on its first run and kept for
// the runs that follow (making 100 000 records costs more than a run). Each benchmark starts
// from a fresh one and the one before is freed: a specification that an earlier benchmark
// sorted or numbered holds other SortOrders and Positions, and its records would stay in
// memory beside the new ones.
CSpecification& Generated(const char* benchmark, int records) {
  static std::string owner;
  static int ownSize = 0;
  static MObjPtr<CSpecification> spc;
  if (!spc || owner != benchmark || ownSize != records) {
    spc.Release();
    owner = benchmark;
    ownSize = records;
    AfxSetResourceHandle(::GetModuleHandleW(nullptr));
    kytyp::SetHostType(4096);
    spc.Attach(new CSpecification());
    spc->Initialize();
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(SPC_DOC_SIMPLE);
    style->SetNumberingStart(1);
    spc->SetStyle(style);
    admintest::Generate(*spc, records);
  }
  return *spc;
}

void BM_SortAll(benchmark::State& state) {
  CSpecification& spc = Generated("SortAll", static_cast<int>(state.range(0)));
  for (auto _ : state)
    spc.SortAll();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortByMark(benchmark::State& state) {
  CSpecification& spc = Generated("SortByMark", static_cast<int>(state.range(0)));
  KyrIntArray all;
  spc.GetRecordIds(all, SPC_LIST_ALL, 0);
  for (auto _ : state) {
    KyrIntArray ids;
    ids.Copy(all);
    spc.SortByDesignation(ids, 0);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortByMark)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortAsStandardItems(benchmark::State& state) {
  CSpecification& spc = Generated("SortAsStandardItems", static_cast<int>(state.range(0)));
  KyrIntArray all;
  spc.GetRecordIds(all, SPC_LIST_ALL, 0);
  for (auto _ : state) {
    KyrIntArray ids;
    ids.Copy(all);
    spc.SortByDesignation(ids, 1);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortAsStandardItems)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SortBySortOrder(benchmark::State& state) {
  CSpecification& spc = Generated("SortBySortOrder", static_cast<int>(state.range(0)));
  KyrIntArray all;
  spc.GetRecordIds(all, SPC_LIST_ALL, 0);
  for (auto _ : state) {
    KyrIntArray ids;
    ids.Copy(all);
    spc.SortRecords(ids, SPC_SORT_BY_ORDER);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SortBySortOrder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Every run numbers all records afresh: numbered records get temporary marks first.
void BM_DoNumbering(benchmark::State& state) {
  CSpecification& spc = Generated("DoNumbering", static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(spc.DoNumbering());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DoNumbering)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
