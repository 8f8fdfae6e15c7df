// The specification editor against what it cannot do without: EditTabulon on N records under one
// heading reopened from "Tabulon.OpenedPartitions", run until the input is idle and closed,
// against the specification's own save and load plus the same texts written into a bare list
// view (the grid's baseline fill); and Down through the rows of the open editor with the command
// states at every step, whose cost per key must not grow with the row count.
#include <benchmark/benchmark.h>

#include "BenchRatios.h"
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

#include <memory>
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

} // namespace

int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"EditTabulon against save, load and list fill, 10 000", "BM_EditTabulon/10000", "BM_SaveAndLoad/10000", 3.0,
        "BM_ListViewBaseline/10000"},
       {"EditTabulon, 100 000 against 10 000", "BM_EditTabulon/100000", "BM_EditTabulon/10000", 12.0},
       {"Down per key, 10 000 rows against 1 000", "BM_DownWithCommandStates/10000", "BM_DownWithCommandStates/1000",
        1.5}});
}
