// The position editor of a leader over a group type B specification of 5 000 and 20 000 records
// (items of four performance records, one Position each, in the first partition; the leader shows
// the first item's first three records), each of its actions as the user gives it: Add record,
// Delete record, a Name typed into the first row, Move down and up in turn, and Close. Each action
// ends in the check of the whole specification, which should leave it within a frame (16 ms) at
// 20 000 records. And a typed Name where every item holds a stored fault (two records of one
// performance): the check names every one, and the store compares them with the faults of the
// specification as last stored.
//
// The actions are functions of their own (not inlined), for a machine without the instruction
// counter:
//   KY_BENCH_ONCE=1 valgrind --tool=callgrind --toggle-collect='*PositionAction*' bench_tabulon_position_editor
//     --benchmark_filter='BM_PositionEditorType/20000$'
// counts the instructions of the action the run made (one under KY_BENCH_ONCE; callgrind_annotate
// --inclusive=yes gives each action's total and its calls). Counted so, at 5 000 / 20 000 records:
// Add 19.0 / 77.4 M, Delete 18.9 / 77.3 M, typed Name 21.5 / 87.6 M (with the stored faults 27.2 /
// 109.9 M), Move 18.9 / 77.4 M, Close 0.03 M; when an Add, a Delete and a Move checked twice and the
// stored faults were found again and compared a fault at a time: Add 37.4 / 152.3 M, Delete 37.3 /
// 152.3 M, typed Name 21.3 / 86.3 M (with the stored faults 79.9 / 603.8 M), Move 37.4 / 152.3 M.
#include "BenchOnce.h"
#include <benchmark/benchmark.h>

#include "Editor/PositionEditDlg.h"
#include "Editor/SpecificationTable.h"
#include "Frame/SpcEditorBridge.h"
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
#include <string>

namespace {

// The host records every call; a bench forgets them between runs.
void ForgetHostRecords() {
  kytyp::TakeHostCalls();
  kytyp::TakeHostMessages();
  kywin::TakeUiLog();
}

// The specification and the open position editor. faulty: each item's fourth record is of the
// third's performance, a fault the specification is stored with.
struct PositionEditorSetup {
  MObjPtr<CSpecification> specification;
  std::unique_ptr<CPositionEditDlg> dialog;
  SpcSelection selection;

  PositionEditorSetup(int records, bool faulty) {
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
    const int partition = specification->GetPartitionId(0);
    for (int i = 0; i < records; ++i) {
      const int item = i / 4;
      const int performance = faulty && i % 4 == 3 ? 2 : i % 4;
      IRecord* record = specification->GetRecord(specification->AddRecord(-1));
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(partition)));
      record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(item + 1)));
      record->SetValue(SPC_FIELD_NAME, KYRVariant(u"Bolt M12"));
      record->SetValue(SPC_FIELD_COUNT, KYRVariant(LONG{4}));
      record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(performance)));
      record->SetValue(SPC_FIELD_SORT_ORDER, KYRVariant(static_cast<LONG>(item + 1)));
    }
    // The leader shows the first three records.
    const KYRVariant leader(u"leader");
    ObjectLink link;
    link.key = leader;
    KYRPOSITION at = specification->GetFirstRecordPosition();
    for (int k = 0; k < 3 && at; ++k) {
      int id = -1;
      specification->GetNextRecordId(at, id);
      ObjectLinkItem entry;
      entry.nRecordId = id;
      entry.bShown = 1;
      link.items.Add(entry);
    }
    specification->SetObjectLink(link);
    selection.owner = leader;
    Open();
  }
  void Open() {
    dialog = std::make_unique<CPositionEditDlg>(nullptr);
    dialog->Grid().SetSpecification(specification, false);
    dialog->Grid().SetSelectionObject(&selection.owner);
    dialog->SetSelection(&selection);
    if (!dialog->Create(IDD_POSITION_EDIT, nullptr))
      dialog.reset();
    // What a first action pays once in a program (the collation tables the Names are compared
    // with) is paid here: another Name typed into the first row, and its own again.
    const int name = dialog ? Column(SPC_FIELD_NAME) : -1;
    if (name >= 0 && Grid().GetItemCount() > 0) {
      const CString text = Grid().GetItemText(0, name);
      for (const CString& typed : {CString(u"Bolt M20"), text}) {
        Grid().SetItemText(0, name, typed);
        Grid().AfterEdit(0, name);
      }
    }
    ForgetHostRecords();
    kywin::ClearMessageBoxLog();
  }
  void Close() {
    if (!dialog)
      return;
    if (dialog->GetSafeHwnd())
      dialog->DestroyWindow();
    dialog.reset();
  }
  ~PositionEditorSetup() {
    Close();
    specification = nullptr;
    kytyp::ResetHost();
    kywin::ResetAll();
  }
  CSpecificationTable& Grid() { return dialog->Grid(); }
  void Command(UINT id) { dialog->SendMessage(WM_COMMAND, id, 0); }
  int Column(int field) {
    for (int c = 0; c < Grid().CountColumns(); ++c)
      if (Grid().GetColumnKey(c) == field)
        return c;
    return -1;
  }
  // A refusal the action met (the check found a fault it added), or another box.
  bool Refused() { return !kywin::MessageBoxLog().empty(); }
};

[[gnu::noinline]] void PositionActionAdd(PositionEditorSetup& setup) { setup.Command(ID_CMD_ADD_RECORD); }
[[gnu::noinline]] void PositionActionDelete(PositionEditorSetup& setup) { setup.Command(ID_CMD_DELETE_RECORD); }
[[gnu::noinline]] void PositionActionType(PositionEditorSetup& setup, int row, int column, const char16_t* text) {
  setup.Grid().SetItemText(row, column, text);
  setup.Grid().AfterEdit(row, column);
}
[[gnu::noinline]] void PositionActionMove(PositionEditorSetup& setup, bool down) {
  setup.Command(down ? ID_CMD_MOVE_DOWN : ID_CMD_MOVE_UP);
}
[[gnu::noinline]] void PositionActionClose(PositionEditorSetup& setup) { setup.Command(ID_EDITOR_CLOSE); }

void Report(benchmark::State& state, PositionEditorSetup& setup) {
  state.counters["records"] = static_cast<double>(setup.specification->GetRecordCount());
}

// Add record on the first row; the record made is deleted again (not timed).
void BM_PositionEditorAdd(benchmark::State& state) {
  PositionEditorSetup setup(static_cast<int>(state.range(0)), false);
  if (!setup.dialog) {
    state.SkipWithError("the position editor did not open");
    return;
  }
  CSpecificationTable& grid = setup.Grid();
  for (auto _ : state) {
    state.PauseTiming();
    const int before = setup.specification->GetRecordCount();
    grid.SelectItem(0, 1);
    state.ResumeTiming();
    PositionActionAdd(setup);
    state.PauseTiming();
    const int made = grid.GetRowRecordId(grid.GetSelectedItem());
    if (setup.specification->GetRecordCount() != before + 1 || made < 0 || setup.Refused()) {
      state.SkipWithError("Add made no record");
      break;
    }
    setup.Command(ID_CMD_DELETE_RECORD);
    ForgetHostRecords();
    state.ResumeTiming();
  }
  Report(state, setup);
}

// Delete record of a record Add made on the first row (not timed).
void BM_PositionEditorDelete(benchmark::State& state) {
  PositionEditorSetup setup(static_cast<int>(state.range(0)), false);
  if (!setup.dialog) {
    state.SkipWithError("the position editor did not open");
    return;
  }
  CSpecificationTable& grid = setup.Grid();
  for (auto _ : state) {
    state.PauseTiming();
    grid.SelectItem(0, 1);
    setup.Command(ID_CMD_ADD_RECORD);
    const int made = grid.GetRowRecordId(grid.GetSelectedItem());
    const int before = setup.specification->GetRecordCount();
    ForgetHostRecords();
    state.ResumeTiming();
    PositionActionDelete(setup);
    state.PauseTiming();
    if (made < 0 || setup.specification->GetRecord(made) || setup.specification->GetRecordCount() != before - 1 ||
        setup.Refused()) {
      state.SkipWithError("Delete left the record made");
      break;
    }
    ForgetHostRecords();
    state.ResumeTiming();
  }
  Report(state, setup);
}

// A Name typed into the first row, two Names in turn: the item's records all take it.
void TypeNames(benchmark::State& state, bool faulty) {
  PositionEditorSetup setup(static_cast<int>(state.range(0)), faulty);
  if (!setup.dialog) {
    state.SkipWithError("the position editor did not open");
    return;
  }
  CSpecificationTable& grid = setup.Grid();
  const int column = setup.Column(SPC_FIELD_NAME);
  const int id = grid.GetRowRecordId(0);
  std::int64_t actions = 0;
  for (auto _ : state) {
    const char16_t* name = actions++ % 2 == 0 ? u"Bolt M16" : u"Bolt M12";
    PositionActionType(setup, 0, column, name);
    state.PauseTiming();
    KYRVariant value;
    if (column < 0 || id < 0 || !setup.specification->GetRecord(id)->GetValue(SPC_FIELD_NAME, value) ||
        value.ToString() != KyrStringW(name) || setup.Refused()) {
      state.SkipWithError("the typed Name was not stored");
      break;
    }
    ForgetHostRecords();
    state.ResumeTiming();
  }
  Report(state, setup);
}
void BM_PositionEditorType(benchmark::State& state) { TypeNames(state, false); }
void BM_PositionEditorTypeWithStoredFaults(benchmark::State& state) { TypeNames(state, true); }

// Move down on the first row and Move up on the second, in turn: the leader's entries swap.
void BM_PositionEditorMove(benchmark::State& state) {
  PositionEditorSetup setup(static_cast<int>(state.range(0)), false);
  if (!setup.dialog) {
    state.SkipWithError("the position editor did not open");
    return;
  }
  CSpecificationTable& grid = setup.Grid();
  const int id = grid.GetRowRecordId(0);
  grid.SelectItem(0, 1);
  std::int64_t actions = 0;
  for (auto _ : state) {
    const bool down = actions++ % 2 == 0;
    PositionActionMove(setup, down);
    state.PauseTiming();
    const int now = grid.GetSelectedItem();
    if (now != (down ? 1 : 0) || grid.GetRowRecordId(now) != id || setup.Refused()) {
      state.SkipWithError("the row did not move with the selection");
      break;
    }
    ForgetHostRecords();
    state.ResumeTiming();
  }
  Report(state, setup);
}

// Close on an editor opened again for each (not timed).
void BM_PositionEditorClose(benchmark::State& state) {
  PositionEditorSetup setup(static_cast<int>(state.range(0)), false);
  for (auto _ : state) {
    if (!setup.dialog) {
      state.SkipWithError("the position editor did not open");
      break;
    }
    PositionActionClose(setup);
    state.PauseTiming();
    if (setup.Refused()) {
      state.SkipWithError("Close was refused");
      break;
    }
    setup.Close();
    setup.Open();
    state.ResumeTiming();
  }
  Report(state, setup);
}

void Sizes(benchmark::internal::Benchmark* bench) {
  bench->Arg(5000)->Arg(20000)->Iterations(kybench::Runs(20))->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_PositionEditorAdd)->Apply(Sizes);
BENCHMARK(BM_PositionEditorDelete)->Apply(Sizes);
BENCHMARK(BM_PositionEditorType)->Apply(Sizes);
BENCHMARK(BM_PositionEditorTypeWithStoredFaults)->Apply(Sizes);
BENCHMARK(BM_PositionEditorMove)->Apply(Sizes);
BENCHMARK(BM_PositionEditorClose)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
