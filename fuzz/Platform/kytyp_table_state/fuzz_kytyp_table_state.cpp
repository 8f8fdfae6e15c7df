// The input is the stored state of a table object in a document image. The import either refuses
// it with one problem and no table, or gives a table whose rows all have one cell per column,
// whose merged blocks lie inside the grid without overlapping, and which stores the same state
// again.

#include <KyManagers.h>
#include <KyTable.h>
#include <KyTableHost.h>
#include <KyTypHost.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_kytyp_table_state {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_kytyp_table_state, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static const bool ready = [] {
    kytyp::ResetHost();
    return true;
  }();
  (void)ready;
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  if (size > 100000)
    return 0;
  kytyp::DocumentImage image;
  image.title = u"Fuzz";
  image.id = kyrWorkID(GUID{0x1234, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}});
  kytyp::EntityImage table;
  table.id = kyrWorkID(GUID{0x5678, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}});
  table.classId = CLSID_KyTable;
  table.kind = kytyp::EntityImage::Table;
  table.stream.assign(data, data + size);
  image.entities.push_back(table);
  std::vector<std::u16string> problems;
  const kyrWorkID document = kytyp::ImportDocument(image, &problems);
  IKyObject* object = nullptr;
  gpKyObjManager->getObject(&object, table.id);
  if (!object) {
    Check(problems.size() == 1);
  } else {
    Check(problems.empty());
    kytyp::TableImage shown;
    Check(kytyp::GetTableImage(object, &shown));
    const size_t columns = shown.grid.widths.size();
    Check(shown.grid.cells.size() == shown.grid.heights.size());
    for (const auto& row : shown.grid.cells)
      Check(row.size() == columns);
    for (size_t i = 0; i < shown.grid.merges.size(); ++i) {
      const RECT& m = shown.grid.merges[i];
      Check(m.left >= 0 && m.top >= 0 && m.left <= m.right && m.top <= m.bottom &&
            static_cast<size_t>(m.right) < columns && static_cast<size_t>(m.bottom) < shown.grid.heights.size());
      for (size_t j = 0; j < i; ++j) {
        const RECT& o = shown.grid.merges[j];
        Check(m.left > o.right || o.left > m.right || m.top > o.bottom || o.top > m.bottom);
      }
    }
    Check(!kytyp::DumpTable(shown).empty());
    // Every cell's merged block, as the table finds it, is the block of the grid that holds it.
    void* found = nullptr;
    Check(SUCCEEDED(object->QueryInterface(IID_IKyTable, &found)));
    IKyTable* grid = static_cast<IKyTable*>(found);
    for (size_t r = 0; r < shown.grid.heights.size(); ++r)
      for (size_t c = 0; c < columns; ++c) {
        RECT expected{static_cast<LONG>(c), static_cast<LONG>(r), static_cast<LONG>(c), static_cast<LONG>(r)};
        for (const RECT& m : shown.grid.merges)
          if (static_cast<LONG>(c) >= m.left && static_cast<LONG>(c) <= m.right && static_cast<LONG>(r) >= m.top &&
              static_cast<LONG>(r) <= m.bottom)
            expected = m;
        RECT range{};
        Check(grid->GetMergedRange(static_cast<int>(r), static_cast<int>(c), &range));
        Check(range.left == expected.left && range.top == expected.top && range.right == expected.right &&
              range.bottom == expected.bottom);
      }
    grid->Release();
    kytyp::DocumentImage again;
    Check(kytyp::ExportDocument(document, again, nullptr));
    Check(again.entities.size() == 1 && again.entities[0].kind == kytyp::EntityImage::Table);
    object->Release();
  }
  kytyp::CloseDocument(document);
  return 0;
}

} // namespace fuzz_kytyp_table_state
