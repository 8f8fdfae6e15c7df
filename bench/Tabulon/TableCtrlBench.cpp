// The grid against the bare list view it extends: 10,000 rows of 12 cells filled through
// InsertItem and SetItemText by both; a move and a delete in the middle of 10,000 and 100,000
// rows; and Page Down through 1,000 and 10,000 rows, whose cost per page must not grow with the
// row count.
#include <benchmark/benchmark.h>

#include "Editor/TableCtrl.h"

#include <kywin/testing.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFillRows = 10000;
constexpr int kColumns = 12;

const std::vector<std::u16string>& Texts() {
  static const std::vector<std::u16string> texts = [] {
    std::vector<std::u16string> t;
    for (int i = 0; i < kFillRows * kColumns; ++i) {
      const std::string s = "cell " + std::to_string(i);
      t.emplace_back(s.begin(), s.end());
    }
    return t;
  }();
  return texts;
}

// A parent that answers nothing, as a dialog that ignores the notifications.
class BenchParent : public CWnd {
public:
  bool Make() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"GridBenchParent";
    ::RegisterClassW(&wc);
    return CreateEx(0, u"GridBenchParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr) != FALSE;
  }
};

struct Setup {
  BenchParent parent;
  std::unique_ptr<CTableCtrl> grid = std::make_unique<CTableCtrl>();
  std::unique_ptr<CListCtrl> list = std::make_unique<CListCtrl>();
  Setup() {
    kywin::ResetAll();
    parent.Make();
    grid->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 580), &parent, 1);
    list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 580), &parent, 2);
    for (int c = 0; c < kColumns; ++c) {
      grid->AddColumn(-1, u"C", 60, nullptr, static_cast<unsigned long>(c));
      list->InsertColumn(c, u"C", LVCFMT_LEFT, 60, c);
    }
  }
  ~Setup() {
    grid->DestroyWindow();
    list->DestroyWindow();
    parent.DestroyWindow();
    grid.reset();
    list.reset();
    AfxUnlockTempMaps();
    kywin::ResetAll();
  }
};

void BM_GridFill(benchmark::State& state) {
  const std::vector<std::u16string>& t = Texts();
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Setup>();
    state.ResumeTiming();
    for (int r = 0; r < kFillRows; ++r) {
      s->grid->InsertItem(r, -1, t[static_cast<size_t>(r * kColumns)].c_str());
      for (int c = 1; c < kColumns; ++c)
        s->grid->SetItemText(r, c, t[static_cast<size_t>(r * kColumns + c)].c_str());
    }
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFillRows * kColumns);
}
BENCHMARK(BM_GridFill)->Unit(benchmark::kMillisecond);

void BM_BareListFill(benchmark::State& state) {
  const std::vector<std::u16string>& t = Texts();
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Setup>();
    state.ResumeTiming();
    for (int r = 0; r < kFillRows; ++r) {
      s->list->InsertItem(r, t[static_cast<size_t>(r * kColumns)].c_str());
      for (int c = 1; c < kColumns; ++c)
        s->list->SetItemText(r, c, t[static_cast<size_t>(r * kColumns + c)].c_str());
    }
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFillRows * kColumns);
}
BENCHMARK(BM_BareListFill)->Unit(benchmark::kMillisecond);

// A grid of n short rows with three columns, made once per size.
CTableCtrl& GridOf(int rows) {
  static int made = 0;
  static Setup* setup = nullptr; // kept to the end of the program
  if (made != rows) {
    delete setup;
    setup = new Setup;
    for (int r = 0; r < rows; ++r)
      setup->grid->InsertItem(r, -1, u"row");
    made = rows;
  }
  return *setup->grid;
}

void BM_GridMoveRecord(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  CTableCtrl& grid = GridOf(rows);
  for (auto _ : state)
    grid.MoveRecord(rows / 2 + 10, rows / 2 - 10, 1);
}
BENCHMARK(BM_GridMoveRecord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_GridDeleteItem(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  CTableCtrl& grid = GridOf(rows);
  for (auto _ : state) {
    grid.DeleteItem(rows / 2);
    state.PauseTiming();
    grid.InsertItem(rows / 2, -1, u"row");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GridDeleteItem)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Time per page: Page Down from the top to the end, then Home (not timed), again.
void BM_GridPageDown(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  CTableCtrl& grid = GridOf(rows);
  grid.SelectItem(0, 1);
  const int page = grid.GetCountPerPage();
  int at = 0;
  for (auto _ : state) {
    grid.SendMessage(WM_KEYDOWN, VK_NEXT, 1);
    at += page;
    if (at >= rows) {
      state.PauseTiming();
      grid.SendMessage(WM_KEYDOWN, VK_HOME, 1);
      at = 0;
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_GridPageDown)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
