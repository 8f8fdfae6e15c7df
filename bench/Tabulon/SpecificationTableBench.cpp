// The specification grid against a bare list view: the rows of N records under one open
// partition heading filled by FillRows, against the same RecordFieldToText texts written into a
// list view; a FillRow and a GetRowPartitionKey in the middle of N rows, whose cost must not
// grow with the row count; the editors' "Sort" and "Do numbering" against their bounds.
#include <benchmark/benchmark.h>

#include "Editor/SpcFieldText.h"
#include "Editor/SpecificationTable.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyrPtr.h>
#include <kywin/testing.h>

#include <memory>
#include <vector>

namespace {

class SpcBenchParent : public CWnd {
public:
  bool Make() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"SpcGridBenchParent";
    ::RegisterClassW(&wc);
    return CreateEx(0, u"SpcGridBenchParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr) != FALSE;
  }
};

struct SpcSetup {
  SpcBenchParent parent;
  MObjPtr<CSpecification> specification;
  std::unique_ptr<CSpecificationTable> grid = std::make_unique<CSpecificationTable>();
  std::unique_ptr<CListCtrl> list = std::make_unique<CListCtrl>();
  int partition = -1;

  // records in the first partition (open when the grid fills); group type B makes item groups of
  // four records (performances 0 to 3) with the Count in each; second adds that many records in
  // the second partition, whose heading is the open one then.
  explicit SpcSetup(int records, int type = 0, int second = 0) {
    kywin::ResetAll();
    kytyp::ResetHost();
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    parent.Make();
    specification.Attach(new CSpecification());
    specification->Initialize();
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(type);
    if (type == 2) {
      while (style->GetPerformanceCount() > 0)
        style->RemovePerformance(0);
      for (int number = 0; number < 4; ++number) {
        const StylePerformance performance{number, 0};
        style->InsertPerformance(number, &performance);
      }
    }
    specification->SetStyle(style);
    partition = specification->GetPartitionId(0);
    const int other = specification->GetPartitionId(1);
    for (int i = 0; i < records + second; ++i) {
      IRecord* record = specification->GetRecord(specification->AddRecord(-1));
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(i < records ? partition : other)));
      const int item = type == 2 ? i / 4 : i;
      record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(item + 1)));
      record->SetValue(SPC_FIELD_NAME, KYRVariant(u"Bolt M12"));
      record->SetValue(SPC_FIELD_COUNT, KYRVariant(LONG{4}));
      record->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(static_cast<LONG>(i)));
      if (type == 2)
        record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(i % 4)));
    }
    // The partition heading is open when the grid fills.
    const int open = second > 0 ? other : partition;
    const int opened[2] = {static_cast<int>(0xFFFF0000u | static_cast<unsigned>(open)), kOpenedPartitionsEnd};
    specification->SetNamedData(kOpenedPartitionsName, opened, sizeof(opened));
    grid->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 580), &parent, 3004);
    list->Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 580), &parent, 2);
    grid->SetSpecification(specification, false);
    for (int c = 0; c < grid->CountColumns(); ++c)
      list->InsertColumn(c, u"C", LVCFMT_LEFT, 60, c);
  }
  ~SpcSetup() {
    grid->DestroyWindow();
    list->DestroyWindow();
    grid.reset();
    list.reset();
    specification = nullptr;
    parent.DestroyWindow();
    kywin::ResetAll();
  }
};

void BM_FillRows(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    setup.grid->SetMode(0);
    benchmark::DoNotOptimize(setup.grid->GetItemCount());
  }
}
BENCHMARK(BM_FillRows)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Group type B: 2 500 item groups of four performance records; one row per group.
void BM_FillRowsGroupB(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)), 2);
  for (auto _ : state) {
    setup.grid->SetMode(2);
    benchmark::DoNotOptimize(setup.grid->GetItemCount());
  }
}
BENCHMARK(BM_FillRowsGroupB)->Arg(10000)->Unit(benchmark::kMillisecond);

// The open and the close on their own (not inlined), for a profiler's --toggle-collect.
[[gnu::noinline]] int OpenHeading(SpcSetup& setup, int heading) {
  setup.grid->RecordAction(heading, -1, -1);
  return setup.grid->GetItemCount();
}
[[gnu::noinline]] void CloseHeading(SpcSetup& setup, int heading) { setup.grid->RecordAction(heading, -1, -1); }

// Opening a heading of N records above another open heading of N records, and closing it again
// (the close is not timed).
void BM_OpenHeadingAboveAnOpenOne(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  SpcSetup setup(records, 0, records);
  setup.grid->SetMode(0);
  int heading = -1;
  for (int row = 0; row < setup.grid->GetItemCount(); ++row)
    if (setup.grid->GetRowRecordId(row) == -1 &&
        setup.grid->GetRecordLinkedData(row) == (0xFFFF0000u | static_cast<unsigned>(setup.partition))) {
      heading = row;
      break;
    }
  for (auto _ : state) {
    const int rows = OpenHeading(setup, heading);
    state.PauseTiming();
    benchmark::DoNotOptimize(rows);
    CloseHeading(setup, heading);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenHeadingAboveAnOpenOne)->Arg(10000)->Unit(benchmark::kMillisecond);

// The baseline: the same texts into a bare list view. On its own (not inlined), so that a
// profiler (valgrind --tool=callgrind --toggle-collect=...) can set its cost beside the grid's.
[[gnu::noinline]] void WriteTextsIntoList(SpcSetup& setup, const KyrIntArray& ids, const std::vector<long>& keys) {
  setup.list->DeleteAllItems();
  for (int i = 0; i < ids.GetSize(); ++i) {
    CRecord* record = dynamic_cast<CRecord*>(setup.specification->GetRecord(ids[i]));
    const int row = setup.list->InsertItem(i, u"");
    for (size_t c = 1; c < keys.size(); ++c) {
      CString text;
      if (keys[c] >= 0 && keys[c] < static_cast<long>(SPC_COLUMN_HIDE) &&
          RecordFieldToText(setup.specification, record, static_cast<int>(keys[c]), text))
        setup.list->SetItemText(row, static_cast<int>(c), text);
    }
  }
}

void BM_ListViewTexts(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)));
  setup.grid->SetMode(0);
  KyrIntArray ids;
  setup.specification->GetRecordIds(ids, 0, 1);
  std::vector<long> keys;
  for (int c = 0; c < setup.grid->CountColumns(); ++c)
    keys.push_back(setup.grid->GetColumnKey(c));
  for (auto _ : state) {
    WriteTextsIntoList(setup, ids, keys);
    benchmark::DoNotOptimize(setup.list->GetItemCount());
  }
}
BENCHMARK(BM_ListViewTexts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FillRowAndKey(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)));
  setup.grid->SetMode(0);
  const int middle = setup.grid->GetItemCount() / 2;
  for (auto _ : state) {
    setup.grid->FillRow(middle);
    benchmark::DoNotOptimize(setup.grid->GetRowPartitionKey(middle));
  }
}
BENCHMARK(BM_FillRowAndKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A typed Name in a record row in the middle of N rows: the checks, the record, the host's name
// list, the row and the total mass; its cost may grow with the records only as far as the total
// mass does.
void BM_CellEdit(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)));
  setup.grid->SetMode(0);
  const int middle = setup.grid->GetItemCount() / 2;
  const int column = setup.grid->FindColumnByKey(SPC_FIELD_NAME);
  int n = 0;
  for (auto _ : state) {
    setup.grid->SetItemText(middle, column, n++ % 2 ? u"Bolt M12" : u"Bolt M16");
    setup.grid->AfterEdit(middle, column);
  }
}
BENCHMARK(BM_CellEdit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A typed Count in the second performance's column of a group type B row in the middle of N
// records (N / 4 item groups of four performance records): the group's record takes the Count and
// every row is refilled, so the cost grows with the rows.
void BM_GroupBCountEdit(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)), 2);
  setup.grid->SetMode(2);
  const int middle = setup.grid->GetItemCount() / 2;
  const int column = setup.grid->FindColumnByKey(SPC_COLUMN_PERFORMANCE_COUNT + 1);
  const int id = setup.grid->GetRowRecordId(middle);
  if (column < 0 || id < 0) {
    state.SkipWithError("no count column or no record row");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    setup.grid->SetItemText(middle, column, n++ % 2 ? u"4" : u"5");
    setup.grid->AfterEdit(middle, column);
  }
  // The edit reached the group: its second performance's record holds the last Count typed.
  if (setup.grid->GetItemText(middle, column) != (n % 2 ? u"5" : u"4"))
    state.SkipWithError("the count did not take");
}
BENCHMARK(BM_GroupBCountEdit)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The editors' "Sort" and "Do numbering" on a partition of N records shown open, against their
// bounds: the specification's own SortPartition or DoNumbering followed by the grid's baseline
// fill of all rows.
int FirstRecordRow(SpcSetup& setup) {
  for (int row = 0; row < setup.grid->GetItemCount(); ++row)
    if (setup.grid->GetRowRecordId(row) != -1)
      return row;
  return -1;
}

void BM_SortCommand(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)));
  setup.grid->SetMode(0);
  setup.grid->SelectItem(FirstRecordRow(setup), -1);
  for (auto _ : state) {
    setup.grid->SendMessage(WM_COMMAND, ID_SORT, 0);
    benchmark::DoNotOptimize(setup.grid->GetItemCount());
  }
}
BENCHMARK(BM_SortCommand)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SortPartitionAndFill(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    setup.specification->SortPartition(setup.partition, -1, 0);
    setup.grid->SetMode(0);
    benchmark::DoNotOptimize(setup.grid->GetItemCount());
  }
}
BENCHMARK(BM_SortPartitionAndFill)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NumberingCommand(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)));
  MObjPtr<ISpecificationStyle> style;
  style.Attach(setup.specification->GetStyle());
  style->SetNumberingStart(1);
  setup.grid->SetMode(0);
  setup.grid->SelectItem(FirstRecordRow(setup), -1);
  for (auto _ : state) {
    setup.grid->SendMessage(WM_COMMAND, ID_DO_NUMBERING, 0);
    benchmark::DoNotOptimize(setup.grid->GetItemCount());
  }
}
BENCHMARK(BM_NumberingCommand)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DoNumberingAndFill(benchmark::State& state) {
  SpcSetup setup(static_cast<int>(state.range(0)));
  MObjPtr<ISpecificationStyle> style;
  style.Attach(setup.specification->GetStyle());
  style->SetNumberingStart(1);
  for (auto _ : state) {
    setup.specification->DoNumbering();
    setup.grid->SetMode(0);
    benchmark::DoNotOptimize(setup.grid->GetItemCount());
  }
}
BENCHMARK(BM_DoNumberingAndFill)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
