// The specification editor against what it cannot do without: EditTabulon on N records under one
// heading reopened from "Tabulon.OpenedPartitions", run until the input is idle and closed,
// against the specification's own save and load plus the same texts written into a bare list
// view (the grid's baseline fill); and Down through the rows of the open editor with the command
// states at every step, whose cost per key must not grow with the row count. In a group type B
// editor, one Add, one Move and one cut and paste, timed and counted in instructions: each is held
// to a frame, or to what it cost before, and grows with the sections it touches, not with the
// records shown elsewhere.
#include "BenchOnce.h"
#include <benchmark/benchmark.h>

#include "BenchRatios.h"
#include "InstructionCounter.h"
#include "Editor/SpcFieldText.h"
#include "Editor/SpecificationTable.h"
#include "Editor/Tabulon.h"
#include "Frame/SpcEditorBridge.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyrPtr.h>
#include <KyrStream.h>
#include <commctrl.h>
#include <kywin/testing.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A drafting host outside the native mode with the plug-in's resources in this program, and a
// simple specification of records in its first partition, whose heading is kept open.
struct EditorSetup {
  MObjPtr<CSpecification> specification;
  int partition = -1;

  explicit EditorSetup(int records) {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(4096);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    specification.Attach(new CSpecification());
    specification->Initialize();
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(0);
    specification->SetStyle(style);
    partition = specification->GetPartitionId(3);
    for (int i = 0; i < records; ++i) {
      IRecord* record = specification->GetRecord(specification->AddRecord(-1));
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(partition)));
      record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(i + 1)));
      record->SetValue(SPC_FIELD_NAME, KYRVariant(u"Bolt M12"));
      record->SetValue(SPC_FIELD_COUNT, KYRVariant(LONG{4}));
      record->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(static_cast<LONG>(i + 1)));
    }
    Reopen();
  }
  // The heading open when the editor closed last.
  void Reopen() {
    const int opened[2] = {static_cast<int>(0xFFFF0000u | static_cast<unsigned>(partition)), kOpenedPartitionsEnd};
    specification->SetNamedData(kOpenedPartitionsName, opened, sizeof(opened));
  }
  ~EditorSetup() {
    specification = nullptr;
    kytyp::ResetHost();
    kywin::ResetAll();
  }
};

// The host records every call; a bench forgets them between runs.
void ForgetHostRecords() {
  kytyp::TakeHostCalls();
  kytyp::TakeHostMessages();
  kywin::TakeUiLog();
}

void BM_EditTabulon(benchmark::State& state) {
  EditorSetup setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SpcSelection selection;
    const int result = EditTabulon(setup.specification, &selection, nullptr);
    state.PauseTiming();
    if (result != 1 || kywin::PendingUi() != 0) {
      state.SkipWithError("the editor did not close with 1");
      break;
    }
    ForgetHostRecords();
    setup.Reopen();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditTabulon)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The specification's own save and load through a stream.
void BM_SaveAndLoad(benchmark::State& state) {
  EditorSetup setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    IKyrStream* stream = nullptr;
    kyrCreateStream(&stream, 0);
    const HRESULT saved = setup.specification->Save(stream);
    stream->seek(0, KYRSTM_SEEK_START);
    MObjPtr<CSpecification> loaded;
    loaded.Attach(new CSpecification());
    const HRESULT read = loaded->Load(stream, nullptr, nullptr);
    stream->Release();
    if (saved != S_OK || read != S_OK || loaded->GetRecordCount() != setup.specification->GetRecordCount()) {
      state.SkipWithError("the specification did not come back");
      break;
    }
  }
}
BENCHMARK(BM_SaveAndLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

class BenchParent : public CWnd {
public:
  bool Make() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"TabulonEditorBenchParent";
    ::RegisterClassW(&wc);
    return CreateEx(0, u"TabulonEditorBenchParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr) !=
           FALSE;
  }
};

// The grid's baseline: the record texts of the grid's columns written into a bare list view.
void BM_ListViewBaseline(benchmark::State& state) {
  EditorSetup setup(static_cast<int>(state.range(0)));
  BenchParent parent;
  parent.Make();
  CSpecificationTable grid;
  grid.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 580), &parent, 3004);
  grid.SetSpecification(setup.specification, false);
  std::vector<long> keys;
  for (int c = 0; c < grid.CountColumns(); ++c)
    keys.push_back(grid.GetColumnKey(c));
  KyrIntArray ids;
  setup.specification->GetRecordIds(ids, 0, 1);
  for (auto _ : state) {
    CListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 780, 580), &parent, 2);
    for (size_t c = 0; c < keys.size(); ++c)
      list.InsertColumn(static_cast<int>(c), u"C", LVCFMT_LEFT, 60, static_cast<int>(c));
    for (int i = 0; i < ids.GetSize(); ++i) {
      CRecord* record = dynamic_cast<CRecord*>(setup.specification->GetRecord(ids[i]));
      const int row = list.InsertItem(i, u"");
      for (size_t c = 1; c < keys.size(); ++c) {
        CString text;
        if (keys[c] >= 0 && keys[c] < static_cast<long>(SPC_COLUMN_HIDE) &&
            RecordFieldToText(setup.specification, record, static_cast<int>(keys[c]), text))
          list.SetItemText(row, static_cast<int>(c), text);
      }
    }
    benchmark::DoNotOptimize(list.GetItemCount());
    list.DestroyWindow();
  }
  grid.DestroyWindow();
  parent.DestroyWindow();
}
BENCHMARK(BM_ListViewBaseline)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Down in the open editor's grid: the selection moves one row and the dialog sets the state of
// every command for it. From the first record row to the last, then again from the first (not
// timed).
void BM_DownWithCommandStates(benchmark::State& state) {
  EditorSetup setup(static_cast<int>(state.range(0)));
  auto dialog = std::make_unique<CTabulon>(nullptr);
  dialog->Grid().SetSpecification(setup.specification, true);
  if (!dialog->Create(IDD_SPECIFICATION_EDIT, nullptr)) {
    state.SkipWithError("the editor did not open");
    return;
  }
  CSpecificationTable& grid = dialog->Grid();
  const int last = grid.GetItemCount() - 1;
  // The open heading stands just above the first record row.
  int first = 0;
  while (first <= last && grid.GetRowRecordId(first) == -1)
    ++first;
  if (first == 0 || first > last) {
    state.SkipWithError("the heading is not open");
    return;
  }
  // No row: "Cut" is grey; Down from the heading onto the first record must bring it back.
  grid.SelectItem(-1, 1);
  dialog->SendMessage(WM_TABLE_SELCHANGE);
  grid.SelectItem(first - 1, 1);
  grid.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
  if (grid.GetSelectedItem() != first || !dialog->ToolBar().SendMessage(TB_ISBUTTONENABLED, ID_CMD_CUT)) {
    state.SkipWithError("Down did not set the command states");
    return;
  }
  grid.SelectItem(first, 1);
  ForgetHostRecords();
  for (auto _ : state) {
    grid.SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    if (grid.GetSelectedItem() >= last) {
      state.PauseTiming();
      grid.SelectItem(first, 1);
      ForgetHostRecords();
      state.ResumeTiming();
    }
  }
  state.counters["rows"] = static_cast<double>(last + 1);
  dialog->OnOK();
  dialog->DestroyWindow();
  dialog.reset();
}
BENCHMARK(BM_DownWithCommandStates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A group type B editor: items of four performance records (0 to 3) with one row each, in the
// first two partitions (half each; the sections the actions touch) and in the third (the rest;
// shown and untouched). All three headings are open. The first store after the editor opens
// stores every section it shows (settled: as an earlier action has stored them), unless the
// editor is left as it opened.
struct GroupBSetup {
  MObjPtr<CSpecification> specification;
  std::unique_ptr<CTabulon> dialog;
  unsigned int keys[3] = {};

  GroupBSetup(int records, int touched, bool settled = true) {
    kywin::ResetAll();
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(4096);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    specification.Attach(new CSpecification());
    specification->Initialize();
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(2);
    while (style->GetPerformanceCount() > 0)
      style->RemovePerformance(0);
    for (int number = 0; number < 4; ++number) {
      const StylePerformance performance{number, 0};
      style->InsertPerformance(number, &performance);
    }
    specification->SetStyle(style);
    int partitions[3];
    for (int k = 0; k < 3; ++k) {
      partitions[k] = specification->GetPartitionId(k);
      keys[k] = 0xFFFF0000u | static_cast<unsigned int>(partitions[k]);
    }
    for (int i = 0; i < records; ++i) {
      const int item = i / 4;
      const int section = i >= touched ? 2 : (item < touched / 8 ? 0 : 1);
      IRecord* record = specification->GetRecord(specification->AddRecord(-1));
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(partitions[section])));
      record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(item + 1)));
      record->SetValue(SPC_FIELD_NAME, KYRVariant(u"Bolt M12"));
      record->SetValue(SPC_FIELD_COUNT, KYRVariant(LONG{4}));
      record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(i % 4)));
      record->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(static_cast<LONG>(item + 1)));
    }
    const int opened[4] = {static_cast<int>(keys[0]), static_cast<int>(keys[1]), static_cast<int>(keys[2]),
                           kOpenedPartitionsEnd};
    specification->SetNamedData(kOpenedPartitionsName, opened, sizeof(opened));
    dialog = std::make_unique<CTabulon>(nullptr);
    dialog->Grid().SetSpecification(specification, true);
    if (!dialog->Create(IDD_SPECIFICATION_EDIT, nullptr))
      dialog.reset();
    else if (settled)
      dialog->Grid().StoreOpenedPartitions();
    ForgetHostRecords();
  }
  ~GroupBSetup() {
    if (dialog) {
      dialog->OnOK();
      dialog->DestroyWindow();
      dialog.reset();
    }
    specification = nullptr;
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  CSpecificationTable& Grid() { return dialog->Grid(); }
  // The row in the middle of a section's record rows; -1 when the section shows none.
  int MiddleRow(int section) {
    CSpecificationTable& grid = Grid();
    for (int row = 0; row < grid.GetItemCount(); ++row) {
      if (grid.GetRowRecordId(row) != -1 || grid.GetRecordLinkedData(row) != keys[section])
        continue;
      int end = row + 1;
      while (end < grid.GetItemCount() && grid.GetRowRecordId(end) != -1)
        ++end;
      return end > row + 1 ? row + 1 + (end - row - 1) / 2 : -1;
    }
    return -1;
  }
  // A command of the tool bar on the selected row.
  void Command(UINT id) { dialog->SendMessage(WM_COMMAND, id, 0); }
};

// The actions on their own (not inlined), for a machine without the instruction counter:
//   valgrind --tool=callgrind --toggle-collect='*GroupBAddAction*' bench_tabulon_editor
//     --benchmark_filter='BM_GroupBAdd/5000/5000$' --benchmark_min_time=0
// counts the instructions of every Add the run made (callgrind_annotate --tree=caller gives
// their number). Counted so (one action each, the whole-specification check included), at 1 000 /
// 5 000 / 1 000 of 5 000 records: Add 9.1 / 44.8 / 11.9 M, Move 8.6 / 43.1 / 10.7 M, drag 11.1 /
// 55.3 / 14.1 M, cut and paste 32.2 / 161.0 / 39.6 M; before one comparison made an item (the
// listing's fold with its rules for Position 0 and a record of no performance): Add 9.6 / 47.4 /
// 12.4 M, Move 9.2 / 45.8 / 11.2 M, drag 11.7 / 58.2 / 14.7 M, cut and paste 34.0 / 169.5 / 41.3 M;
// before the check: Add 8.7 / 42.9 / 11.4 M, Move 8.3 / 41.4 / 10.2 M, drag 10.9 / 54.4 / 13.8 M,
// cut and paste 31.6 / 158.1 / 38.6 M.
[[gnu::noinline]] void GroupBAddAction(GroupBSetup& setup) { setup.Command(ID_CMD_ADD_RECORD); }
[[gnu::noinline]] void GroupBMoveAction(GroupBSetup& setup, bool down) {
  setup.Command(down ? ID_CMD_MOVE_DOWN : ID_CMD_MOVE_UP);
}
[[gnu::noinline]] void GroupBDragAction(GroupBSetup& setup, int from, int to) { setup.Grid().MoveRecord(from, to, 1); }
[[gnu::noinline]] void GroupBCutAndPasteAction(GroupBSetup& setup, int target) {
  setup.Command(ID_CMD_CUT);
  setup.Grid().SelectItem(target, 1);
  setup.Command(ID_CMD_PASTE);
}

// The figures of an action: instructions per action, beside the records and rows.
void ReportActions(benchmark::State& state, const kybench::InstructionCounter& counter, std::uint64_t instructions,
                   std::int64_t actions, GroupBSetup& setup) {
  state.counters["records"] = static_cast<double>(setup.specification->GetRecordCount());
  state.counters["rows"] = static_cast<double>(setup.Grid().GetItemCount());
  if (counter.Available() && actions > 0)
    state.counters["instructions"] = static_cast<double>(instructions) / static_cast<double>(actions);
  else
    state.SetLabel("no instruction counter on this machine");
}

// Add record on a row in the middle of the first section; the record made is deleted again (not
// timed).
void BM_GroupBAdd(benchmark::State& state) {
  GroupBSetup setup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!setup.dialog) {
    state.SkipWithError("the editor did not open");
    return;
  }
  CSpecificationTable& grid = setup.Grid();
  kybench::InstructionCounter counter;
  std::uint64_t instructions = 0;
  std::int64_t actions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int records = setup.specification->GetRecordCount();
    grid.SelectItem(setup.MiddleRow(0), 1);
    state.ResumeTiming();
    counter.Start();
    GroupBAddAction(setup);
    instructions += counter.Stop();
    ++actions;
    state.PauseTiming();
    const int made = grid.GetRowRecordId(grid.GetSelectedItem());
    if (setup.specification->GetRecordCount() != records + 1 || made < 0) {
      state.SkipWithError("Add made no record on the selected row");
      break;
    }
    setup.Command(ID_CMD_DELETE_RECORD);
    ForgetHostRecords();
    if (setup.specification->GetRecord(made)) {
      state.SkipWithError("the record made was not deleted");
      break;
    }
    state.ResumeTiming();
  }
  ReportActions(state, counter, instructions, actions, setup);
}

// Move down and Move up in turn on a row in the middle of the first section.
void BM_GroupBMove(benchmark::State& state) {
  GroupBSetup setup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!setup.dialog) {
    state.SkipWithError("the editor did not open");
    return;
  }
  CSpecificationTable& grid = setup.Grid();
  const int row = setup.MiddleRow(0);
  grid.SelectItem(row, 1);
  const int id = grid.GetRowRecordId(row);
  kybench::InstructionCounter counter;
  std::uint64_t instructions = 0;
  std::int64_t actions = 0;
  for (auto _ : state) {
    const bool down = actions % 2 == 0;
    counter.Start();
    GroupBMoveAction(setup, down);
    instructions += counter.Stop();
    ++actions;
    state.PauseTiming();
    const int now = grid.GetSelectedItem();
    if (now != (down ? row + 1 : row) || grid.GetRowRecordId(now) != id) {
      state.SkipWithError("the row did not move with the selection");
      break;
    }
    ForgetHostRecords();
    state.ResumeTiming();
  }
  ReportActions(state, counter, instructions, actions, setup);
}

// A drag of a row in the middle of the first section onto the row three below it (dropped above
// it), and back, in turn.
void BM_GroupBDrag(benchmark::State& state) {
  GroupBSetup setup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!setup.dialog) {
    state.SkipWithError("the editor did not open");
    return;
  }
  CSpecificationTable& grid = setup.Grid();
  const int row = setup.MiddleRow(0);
  const int id = grid.GetRowRecordId(row);
  kybench::InstructionCounter counter;
  std::uint64_t instructions = 0;
  std::int64_t actions = 0;
  for (auto _ : state) {
    const bool down = actions % 2 == 0;
    counter.Start();
    // Down: dropped above the row three below, it lands two below; up: back above its old place.
    GroupBDragAction(setup, down ? row : row + 2, down ? row + 3 : row);
    instructions += counter.Stop();
    ++actions;
    state.PauseTiming();
    if (grid.GetRowRecordId(down ? row + 2 : row) != id) {
      state.SkipWithError("the row did not go where it was dropped");
      break;
    }
    ForgetHostRecords();
    state.ResumeTiming();
  }
  ReportActions(state, counter, instructions, actions, setup);
}

// Cut on a row in the middle of one of the first two sections, Paste on a row in the middle of the
// other: the item goes from the first to the second section and back in turn.
void BM_GroupBCutAndPaste(benchmark::State& state) {
  GroupBSetup setup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!setup.dialog) {
    state.SkipWithError("the editor did not open");
    return;
  }
  CSpecificationTable& grid = setup.Grid();
  kybench::InstructionCounter counter;
  std::uint64_t instructions = 0;
  std::int64_t actions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int from = static_cast<int>(actions % 2);
    grid.SelectItem(setup.MiddleRow(from), 1);
    const int id = grid.GetRowRecordId(grid.GetSelectedItem());
    const int target = setup.MiddleRow(1 - from);
    state.ResumeTiming();
    counter.Start();
    GroupBCutAndPasteAction(setup, target);
    instructions += counter.Stop();
    ++actions;
    state.PauseTiming();
    KYRVariant partition;
    if (id < 0 || !setup.specification->GetRecord(id) ||
        !setup.specification->GetRecord(id)->GetValue(SPC_FIELD_PARTITION, partition) ||
        (0xFFFF0000u | static_cast<unsigned int>(partition.GetInt())) != setup.keys[1 - from]) {
      state.SkipWithError("the cut record did not go to the other section");
      break;
    }
    ForgetHostRecords();
    state.ResumeTiming();
  }
  ReportActions(state, counter, instructions, actions, setup);
}

// The first Move down after the editor opened: it stores every section shown (a new editor each
// time, not timed).
void BM_GroupBFirstMove(benchmark::State& state) {
  kybench::InstructionCounter counter;
  std::uint64_t instructions = 0;
  std::int64_t actions = 0;
  std::unique_ptr<GroupBSetup> setup;
  for (auto _ : state) {
    state.PauseTiming();
    setup.reset();
    setup = std::make_unique<GroupBSetup>(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
    if (!setup->dialog) {
      state.SkipWithError("the editor did not open");
      break;
    }
    const int row = setup->MiddleRow(0);
    const int id = setup->Grid().GetRowRecordId(row);
    setup->Grid().SelectItem(row, 1);
    state.ResumeTiming();
    counter.Start();
    GroupBMoveAction(*setup, true);
    instructions += counter.Stop();
    ++actions;
    if (setup->Grid().GetRowRecordId(row + 1) != id) {
      state.SkipWithError("the row did not move");
      break;
    }
  }
  if (setup)
    ReportActions(state, counter, instructions, actions, *setup);
}
BENCHMARK(BM_GroupBFirstMove)
    ->Args({5000, 5000})
    ->Args({5000, 1000})
    ->Iterations(kybench::Runs(5))
    ->Unit(benchmark::kMillisecond);

// Records, and of them those in the two sections the actions touch: all of them at 1 000 and
// 5 000, and 1 000 of 5 000 beside 4 000 in a third open section.
void GroupBSizes(benchmark::internal::Benchmark* bench) {
  bench->Args({1000, 1000})->Args({5000, 5000})->Args({5000, 1000})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_GroupBAdd)->Apply(GroupBSizes);
BENCHMARK(BM_GroupBMove)->Apply(GroupBSizes);
BENCHMARK(BM_GroupBDrag)->Apply(GroupBSizes);
BENCHMARK(BM_GroupBCutAndPaste)->Apply(GroupBSizes);

} // namespace

int main(int argc, char** argv) {
  std::vector<kybench::Ratio> ratios = {
      {"EditTabulon against save, load and list fill, 10 000", "BM_EditTabulon/10000", "BM_SaveAndLoad/10000", 3.0,
       "BM_ListViewBaseline/10000"},
      {"EditTabulon, 100 000 against 10 000", "BM_EditTabulon/100000", "BM_EditTabulon/10000", 12.0},
      {"Down per key, 10 000 rows against 1 000", "BM_DownWithCommandStates/10000", "BM_DownWithCommandStates/1000",
       1.5}};
  // Group B: an action grows with the records of the sections it touches (5 000 against 1 000:
  // within 5.5 times the instructions, where the machine counts them; the wall clock of 5 000
  // records pays besides for caches that 1 000 fit in) and hardly with those of the sections it
  // leaves alone (1 000 of 5 000 against 1 000 of 1 000).
  const std::pair<const char*, const char*> actions[] = {{"Add", "BM_GroupBAdd"},
                                                         {"Move", "BM_GroupBMove"},
                                                         {"drag", "BM_GroupBDrag"},
                                                         {"cut and paste", "BM_GroupBCutAndPaste"}};
  for (const auto& [action, run] : actions)
    for (const std::string counter : {"", "instructions"}) {
      const std::string label = std::string("group B ") + action + (counter.empty() ? "" : " (instructions)");
      const std::string name = run;
      ratios.push_back({label + ", 5 000 touched against 1 000",
                        name + "/5000/5000",
                        name + "/1000/1000",
                        counter.empty() ? 6.5 : 5.5,
                        {},
                        counter});
      ratios.push_back({label + ", 1 000 touched of 5 000 against of 1 000",
                        name + "/5000/1000",
                        name + "/1000/1000",
                        1.6,
                        {},
                        counter});
    }
  return kybench::RunWithRatios(argc, argv, std::move(ratios));
}
