// The position record picker opened on a specification of N records with distinct Positions (in
// shuffled order, so the sort has work) and closed, against filling a bare list view with the
// same number of rows of three cells and a row value. The picker should stay within 3 times the
// bare fill.
#include "BenchRatios.h"
#include <benchmark/benchmark.h>

#include "Editor/PositionConnectionDlg.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <KyTypHost.h>
#include <KyrPtr.h>
#include <commctrl.h>
#include <kywin/testing.h>
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The resets run first, so the host kind, host type and module handles set after them stay in
// force for the benchmark that follows.
void ResetHostForBench() {
  kywin::ResetAll();
  kytyp::ResetHost();
  kytyp::SetHostKind(1);
  kytyp::SetHostType(4096);
  gTabulonModule = ::GetModuleHandleW(nullptr);
  AfxSetResourceHandle(::GetModuleHandleW(nullptr));
}

// Record i takes the i-th entry of a shuffled list, so the order the records are added in differs
// from the order of their Positions.
MObjPtr<CSpecification> Positions(int count) {
  MObjPtr<CSpecification> spc;
  spc.Attach(new CSpecification());
  spc->Initialize();
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(0);
  spc->SetStyle(style);
  std::vector<LONG> positions(static_cast<size_t>(count));
  // Fills in 1 to count, each once. The shuffle only permutes them, so with a count of 1000 the
  // Positions stay distinct and run from 1 to 1000.
  for (int i = 0; i < count; ++i)
    positions[static_cast<size_t>(i)] = i + 1;
  // The seed is fixed, so repeated runs of one build sort the same order and their times can be
  // compared.
  std::mt19937 random(85);
  std::shuffle(positions.begin(), positions.end(), random);
  for (int i = 0; i < count; ++i) {
    const int id = spc->AddRecord(-1);
    IRecord* record = spc->GetRecord(id);
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(positions[static_cast<size_t>(i)]));
    const std::u16string mark = u"AB." + std::u16string(std::to_string(i).begin(), std::to_string(i).end());
    record->SetValue(SPC_FIELD_MARK, KYRVariant(mark.c_str()));
    record->SetValue(SPC_FIELD_NAME, KYRVariant(u"Bolt M8x40 #2"));
  }
  return spc;
}

// Has to run before each opening: the click must already be waiting in the queue when the dialog
// comes up.
void QueueCancel() {
  const kywin::UiParse parsed = kywin::ParseUi("click 30032/2");
  kywin::QueueUi(*parsed.action);
}

void BM_PickerOpenAndClose(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ResetHostForBench();
  // Built once, outside the timed loop, so the figure covers the picker and not the making of the
  // records.
  MObjPtr<CSpecification> spc = Positions(count);
  for (auto _ : state) {
    state.PauseTiming();
    kywin::ClearUiLog();
    QueueCancel();
    state.ResumeTiming();
    int position = -1, performance = -1;
    benchmark::DoNotOptimize(SelectPositionRecordFromDlg(spc, &position, &performance));
  }
  // Counts records rather than openings, so the rates of the two sizes can be set side by side.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PickerOpenAndClose)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The yardstick: a list view of three columns made and filled with ready texts and a row value.
void BM_BareListFill(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // One flat list, three texts to a row: cell c of row r is at 3 * r + c, so row 2 starts at 6 and
  // its mark is at 7. It is complete before the loop, so building the texts is not timed and the
  // pointers taken from it stay valid.
  std::vector<std::u16string> texts;
  for (int i = 0; i < count; ++i) {
    const std::string position = std::to_string(i + 1), mark = "AB." + std::to_string(i);
    texts.emplace_back(position.begin(), position.end());
    texts.emplace_back(mark.begin(), mark.end());
    texts.emplace_back(u"Bolt M8x40 2");
  }
  ResetHostForBench();
  for (auto _ : state) {
    state.PauseTiming();
    kywin::ResetAll();
    state.ResumeTiming();
    // Making the windows and destroying them is timed, because the picker's figure includes its
    // opening and closing too.
    HWND parent = CreateWindowExW(0, WC_DIALOG, u"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    HWND lv = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 580, 300, parent,
                              reinterpret_cast<HMENU>(1), nullptr, nullptr);
    for (int c = 0; c < 3; ++c) {
      LVCOLUMNW column{LVCF_WIDTH, 0, 60, nullptr, 0, 0, 0, 0, 0, 0, 0};
      SendMessageW(lv, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
    }
    for (int r = 0; r < count; ++r) {
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      // The index equals the number of rows so far, so each row is appended.
      item.iItem = r;
      item.lParam = r;
      item.pszText = const_cast<LPWSTR>(texts[static_cast<size_t>(3 * r)].c_str());
      SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      // Starts at 1: the insert has already set column 0, and it cannot set subitems.
      for (int c = 1; c < 3; ++c) {
        LVITEMW cell{};
        cell.iSubItem = c;
        cell.pszText = const_cast<LPWSTR>(texts[static_cast<size_t>(3 * r + c)].c_str());
        SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&cell));
      }
    }
    // Destroys the list view as well, since it is a child of this window.
    DestroyWindow(parent);
    benchmark::DoNotOptimize(lv);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_BareListFill)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

// Each bound above, with its verdict beside the figure.
int main(int argc, char** argv) {
  // The second and third strings are registered benchmark names with their argument, so a renamed
  // benchmark or a changed Arg must be changed here too. With the bound of 3, a bare fill of 10 ms
  // allows the picker 30 ms.
  return kybench::RunWithRatios(
      argc, argv,
      {{"picker against the bare fill, 1 000 records", "BM_PickerOpenAndClose/1000", "BM_BareListFill/1000", 3},
       {"picker against the bare fill, 10 000 records", "BM_PickerOpenAndClose/10000", "BM_BareListFill/10000", 3}});
}
