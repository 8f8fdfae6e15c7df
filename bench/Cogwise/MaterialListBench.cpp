// Opening the material list on a table of 2,000 steels against reading the same rows with
// getMaterial into a vector: the list's own work (lines, cells, their texts) should cost at most
// a few times the reads it cannot avoid.

#include "Frame/CogwiseModule.h"
#include "Materials/GearMaterialManager.h"
#include "Materials/MaterialDialogs.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr ULONGLONG kSteelNode = 0x42B1EA0DCFE18300ull;
constexpr int kRows = 2000;

// A host with the table of kRows steels and an open manager on it.
IKyGearMaterialManager* OpenManager() {
  kywin::ResetAll();
  kytyp::ResetHost();
  gCogwiseModule = ::GetModuleHandleW(nullptr);
  kytyp::AddDbTable(kSteelNode, 18, u"Gear steels");
  for (int r = 0; r < kRows; ++r) {
    std::vector<kytyp::DbCell> row(18);
    for (int column : {0, 11, 12, 13, 14, 15})
      row[static_cast<size_t>(column)].isText = true;
    const std::string name = "Steel " + std::to_string(r);
    row[0].text.assign(name.begin(), name.end());
    row[11].text = u"A comment of some length";
    for (int column = 1; column <= 10; ++column)
      row[static_cast<size_t>(column)].number = column == 1 ? r % 7 : column == 9 ? r % 4 : 10.0 + r + column;
    kytyp::AddDbTableRow(kSteelNode, row);
  }
  IUnknown* object = nullptr;
  CKyGearMaterialManager::CreateInstance(&object);
  void* manager = nullptr;
  object->QueryInterface(IID_IKyGearMaterialManager, &manager);
  object->Release();
  static_cast<IKyGearMaterialManager*>(manager)->open();
  return static_cast<IKyGearMaterialManager*>(manager);
}

void BM_ReadRowsIntoVector(benchmark::State& state) {
  IKyGearMaterialManager* manager = OpenManager();
  for (auto _ : state) {
    std::vector<GearMaterial> rows;
    for (int i = 0; i < manager->getCount(); ++i) {
      rows.emplace_back();
      manager->getMaterial(&rows.back(), i);
    }
    benchmark::DoNotOptimize(rows.data());
  }
  manager->Release();
}
BENCHMARK(BM_ReadRowsIntoVector)->Unit(benchmark::kMillisecond);

void BM_OpenMaterialList(benchmark::State& state) {
  IKyGearMaterialManager* manager = OpenManager();
  for (auto _ : state) {
    kywin::UiAction ok;
    ok.kind = kywin::UiKind::Click;
    ok.target.dialog = 119;
    ok.target.control = IDCANCEL;
    kywin::QueueUi(ok);
    int row = 0;
    benchmark::DoNotOptimize(RunMaterialsDialog(manager, &row, nullptr));
    // What the run recorded goes, so every iteration does the same work on the same state.
    kytyp::ClearHostCalls();
    kywin::ClearUiLog();
    kywin::ClearMessageBoxLog();
  }
  manager->Release();
}
BENCHMARK(BM_OpenMaterialList)->Unit(benchmark::kMillisecond);

} // namespace
