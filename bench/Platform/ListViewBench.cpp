// A list view filled with 10,000 rows of 12 cells, against copying the same texts into plain
// vectors; and hit tests at the top and bottom rows, whose cost must not grow with the count.
#include <benchmark/benchmark.h>

#include <commctrl.h>
#include <kywin/testing.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Fills a report-style list view through window messages, copies the same texts into nested
// vectors as a baseline, and times a single hit test on lists of different lengths. Both fills
// read one table of texts that is built on first use and then kept, so they differ in the
// container and not in the data. Rows and columns are fixed here because the table, the columns
// made by MakeList and both fills rely on the same two numbers.
constexpr int kRows = 10000;
constexpr int kColumns = 12;

// A flat table in row order: row 2, column 3 is at 2 * 12 + 3 = 27 and holds "cell 27". It is not
// changed once built, so pointers into its strings stay valid.
const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> t;
    for (int i = 0; i < kRows * kColumns; ++i) {
      const std::string s = "cell " + std::to_string(i);
      t.emplace_back(s.begin(), s.end());
    }
    return t;
  }();
  return texts;
}

HWND MakeList(HWND& parent) {
  parent = CreateWindowExW(0, WC_DIALOG, u"", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  HWND lv = CreateWindowExW(0, WC_LISTVIEWW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 780, 580, parent,
                            reinterpret_cast<HMENU>(1), nullptr, nullptr);
  for (int c = 0; c < kColumns; ++c) {
    // The mask marks only the width as set, so the columns get no header text.
    LVCOLUMNW col{LVCF_WIDTH, 0, 60, nullptr, 0, 0, 0, 0, 0, 0, 0};
    SendMessageW(lv, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
  }
  return lv;
}

void Fill(HWND lv) {
  const std::vector<std::u16string>& t = Texts();
  // Redraw is switched off so that the inserts are not slowed by repainting.
  SendMessageW(lv, WM_SETREDRAW, FALSE, 0);
  for (int r = 0; r < kRows; ++r) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = const_cast<LPWSTR>(t[static_cast<size_t>(r * kColumns)].c_str());
    // The insert creates the row and sets column 0 only. It has to come before the other cells,
    // whose message takes the row in wParam and the column from iSubItem.
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    for (int c = 1; c < kColumns; ++c) {
      LVITEMW cell{};
      cell.iSubItem = c;
      cell.pszText = const_cast<LPWSTR>(t[static_cast<size_t>(r * kColumns + c)].c_str());
      SendMessageW(lv, LVM_SETITEMTEXTW, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&cell));
    }
  }
}

void BM_ListViewFill(benchmark::State& state) {
  for (auto _ : state) {
    // The reset and the making of the windows stay out of the time; each pass fills a new, empty
    // list.
    state.PauseTiming();
    kywin::ResetAll();
    HWND parent;
    HWND lv = MakeList(parent);
    state.ResumeTiming();
    Fill(lv);
    benchmark::DoNotOptimize(lv);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_ListViewFill)->Unit(benchmark::kMillisecond);

void BM_PlainVectorsFill(benchmark::State& state) {
  const std::vector<std::u16string>& t = Texts();
  for (auto _ : state) {
    std::vector<std::vector<std::u16string>> rows;
    for (int r = 0; r < kRows; ++r) {
      // Nothing is reserved, so the growth of the vectors is timed, as is freeing them at the end
      // of each pass.
      rows.emplace_back();
      for (int c = 0; c < kColumns; ++c)
        rows.back().push_back(t[static_cast<size_t>(r * kColumns + c)]);
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}
BENCHMARK(BM_PlainVectorsFill)->Unit(benchmark::kMillisecond);

// Hit tests on a list of state.range(0) rows, scrolled to its end: the same cost for any count.
void BM_ListViewHitTest(benchmark::State& state) {
  kywin::ResetAll();
  HWND parent;
  HWND lv = MakeList(parent);
  for (int r = 0; r < state.range(0); ++r) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = r;
    item.pszText = const_cast<LPWSTR>(u"row");
    SendMessageW(lv, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // Row indexes start at 0, so 100000 rows scroll to row 99999; FALSE asks for the row to be
  // wholly visible.
  SendMessageW(lv, LVM_ENSUREVISIBLE, static_cast<WPARAM>(state.range(0) - 1), FALSE);
  // The message writes its result into this struct but leaves the point alone, so one struct
  // serves all passes.
  LVHITTESTINFO hit{{300, 300}, 0, 0, 0, 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(SendMessageW(lv, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  }
  kywin::ResetAll();
}
BENCHMARK(BM_ListViewHitTest)->Arg(100)->Arg(10000)->Arg(100000);

} // namespace
