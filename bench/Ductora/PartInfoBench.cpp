// A cached part description looked up by the routing command among n descriptions (n = 1 000
// and 10 000): the command's own cache, and the process-wide cache (the element opened and its
// stamp compared, the template part handed back to the document). Both are hash look-ups and
// should stay flat: ten times the descriptions within 1.5 times the time.

#include "BenchRatios.h"
#include "DuctoraModule.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"

#include <KyTypHost.h>
#include <KyTypHostParts.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// n elements with a table of sizes; the command's cache or the process-wide one holds a
// description of each (the template part made once, shared by all: the look-up does not
// depend on it).
std::unique_ptr<kyrCmdPiping> Fill(int n, bool processWide) {
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  kytyp::AddDbFolder(u"Parts", u"Parts", 0);
  delete gPartInfoCache;
  gPartInfoCache = new PartInfoCache;
  auto command = std::make_unique<kyrCmdPiping>();
  for (int i = 1; i <= n; ++i) {
    kytyp::DbElementImage element;
    element.id = static_cast<ULONGLONG>(i);
    element.folder = u"Parts";
    element.name = u"Part";
    element.stamp = 1;
    kytyp::AddDbElement(element);
  }
  kytyp::AddDbTable(1, 1);
  kytyp::SetDbTableColumns(1, {u"Dtr"});
  kytyp::AddBrowserNode(u"Part", kytyp::DbIdFromBits(1), {});
  // One real description, copied under every key.
  if (command->FindPartInfo(kytyp::DbIdFromBits(1), 7, false) != 0)
    return nullptr;
  PartInfo info;
  TestFields(command).m_partInfos.GetAt(0, info);
  for (int i = 2; i <= n; ++i) {
    info.m_key = kytyp::DbIdFromBits(static_cast<ULONGLONG>(i));
    info.m_idElement = info.m_key;
    (processWide ? *gPartInfoCache : TestFields(command).m_partInfos).Add(info);
  }
  if (processWide)
    command = std::make_unique<kyrCmdPiping>();
  kytyp::ClearHostCalls();
  return command;
}

void Lookups(benchmark::State& state, bool processWide) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<kyrCmdPiping> command = Fill(n, processWide);
  if (!command) {
    state.SkipWithError("no description");
    return;
  }
  ULONGLONG key = 2;
  for (auto _ : state) {
    const DbId id = kytyp::DbIdFromBits(key);
    benchmark::DoNotOptimize(command->FindPartInfo(id, 7, false));
    if (processWide) {
      // The next look-up must go to the process-wide cache again.
      state.PauseTiming();
      TestFields(command).m_partInfos.m_items.RemoveAll();
      TestFields(command).m_partInfos.m_index.RemoveAll();
      kytyp::ClearHostCalls();
      state.ResumeTiming();
    }
    key = key >= static_cast<ULONGLONG>(n) ? 2 : key + 1;
  }
  state.counters["descriptions"] = n;
  command.reset();
  delete gPartInfoCache;
  gPartInfoCache = nullptr;
}

void BM_CommandCache(benchmark::State& state) { Lookups(state, false); }
void BM_ProcessWideCache(benchmark::State& state) { Lookups(state, true); }

BENCHMARK(BM_CommandCache)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ProcessWideCache)->Arg(1000)->Arg(10000);

} // namespace

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"command's cache, 10 000 descriptions against 1 000", "BM_CommandCache/10000", "BM_CommandCache/1000", 1.5},
       {"process-wide cache, 10 000 descriptions against 1 000", "BM_ProcessWideCache/10000",
        "BM_ProcessWideCache/1000", 1.5}});
}
