// The tube-joint catalogue read from the host database, 10 joint kinds of 20 categories of
// n entries (n = 50 and 100): a fresh read of the folders against a reuse of the
// process-wide copy (one id look-up per entry and per category), into the catalogue loaded
// before and into a new one (destroyed within the timing). The reuse is expected
// within a third of the fresh read, and both should grow linearly: twice the entries within
// 2.5 times the time.

#include "BenchRatios.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyTypHost.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::u16string kFittings = u"KYR System/Pipe_Route_Fittings_References";

// Ten folders that read as joint kind 2 and twenty in each that read as element kind 1:
// "%d" stops at the first character that is no digit.
void FillDatabase(int entries) {
  kytyp::ResetHost();
  FreeProcessTubeJointCatalogue();
  kytyp::AddDbFolder(u"KYR System", u"System", 0);
  kytyp::AddDbFolder(kFittings, u"Fittings", 0);
  ULONGLONG id = 1;
  for (int joint = 0; joint < 10; ++joint) {
    const std::u16string jointPath = kFittings + u"/2_" + std::u16string(1, char16_t(u'a' + joint));
    kytyp::AddDbFolder(jointPath, u"Internal cone", joint);
    for (int category = 0; category < 20; ++category) {
      const std::u16string path = jointPath + u"/1_" + std::u16string(1, char16_t(u'a' + category));
      kytyp::AddDbFolder(path, u"Pipes", category);
      for (int e = 0; e < entries; ++e) {
        kytyp::DbElementImage element;
        element.id = id++;
        element.folder = path;
        element.name = u"Tube";
        element.text = u"s/Dn/line/Passage";
        element.stamp = element.id;
        element.pictureWidth = 8;
        element.pictureHeight = 8;
        kytyp::AddDbElement(element);
      }
    }
  }
  kytyp::ClearHostCalls();
}

void BM_FreshRead(benchmark::State& state) {
  FillDatabase(static_cast<int>(state.range(0)));
  JointCatalogue catalogue;
  for (auto _ : state) {
    FreeProcessTubeJointCatalogue();
    JointCatalogue* holder = nullptr;
    if (LoadTubeJointCatalogueChecked(&holder, &catalogue) != S_OK || catalogue.GetSize() != 10)
      state.SkipWithError("the catalogue did not load");
    kytyp::ClearHostCalls();
  }
  state.counters["entries"] = 200.0 * static_cast<double>(state.range(0));
}
BENCHMARK(BM_FreshRead)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_Reuse(benchmark::State& state) {
  FillDatabase(static_cast<int>(state.range(0)));
  JointCatalogue catalogue;
  JointCatalogue* holder = nullptr;
  LoadTubeJointCatalogueChecked(&holder, &catalogue);
  for (auto _ : state) {
    if (LoadTubeJointCatalogueChecked(&holder, &catalogue) != S_OK || catalogue.GetSize() != 10)
      state.SkipWithError("the catalogue did not load");
    kytyp::ClearHostCalls();
  }
  state.counters["entries"] = 200.0 * static_cast<double>(state.range(0));
}
BENCHMARK(BM_Reuse)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// The reuse as a new command meets it: its own catalogue empty, every entry made anew.
void BM_ReuseIntoNewCatalogue(benchmark::State& state) {
  FillDatabase(static_cast<int>(state.range(0)));
  {
    JointCatalogue first;
    JointCatalogue* holder = nullptr;
    LoadTubeJointCatalogueChecked(&holder, &first);
  }
  for (auto _ : state) {
    JointCatalogue catalogue;
    JointCatalogue* holder = nullptr;
    if (LoadTubeJointCatalogueChecked(&holder, &catalogue) != S_OK || catalogue.GetSize() != 10)
      state.SkipWithError("the catalogue did not load");
    kytyp::ClearHostCalls();
  }
  state.counters["entries"] = 200.0 * static_cast<double>(state.range(0));
}
BENCHMARK(BM_ReuseIntoNewCatalogue)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"reuse against a fresh read, 50 entries", "BM_Reuse/50", "BM_FreshRead/50", 1.0 / 3},
       {"reuse against a fresh read, 100 entries", "BM_Reuse/100", "BM_FreshRead/100", 1.0 / 3},
       {"reuse into a new catalogue against a fresh read, 50 entries", "BM_ReuseIntoNewCatalogue/50", "BM_FreshRead/50",
        1.0 / 3},
       {"reuse into a new catalogue against a fresh read, 100 entries", "BM_ReuseIntoNewCatalogue/100",
        "BM_FreshRead/100", 1.0 / 3},
       {"fresh read, 100 entries against 50", "BM_FreshRead/100", "BM_FreshRead/50", 2.5},
       {"reuse, 100 entries against 50", "BM_Reuse/100", "BM_Reuse/50", 2.5}});
}
