// The input is a table template text. A read either fails with a message naming a line, or gives
// a grid whose rows all have one cell per column, whose sizes lie in their bounds and whose merged
// blocks lie inside the grid without overlapping; such a grid loads into a table object that
// answers its counts and finds its cells.

#include <KyManagers.h>
#include <KyTable.h>
#include <KyTableHost.h>
#include <KyTypHost.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_kytyp_table_template {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_kytyp_table_template, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static const bool ready = [] {
    kytyp::ResetHost();
    return true;
  }();
  (void)ready;
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  if (size > 20000)
    return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  kytyp::TableGrid grid;
  std::string error;
  if (!kytyp::ParseTableTemplateText(text, &grid, &error)) {
    Check(error.rfind("line ", 0) == 0);
    return 0;
  }
  Check(!grid.widths.empty() && grid.widths.size() <= 1000);
  Check(!grid.heights.empty() && grid.heights.size() <= 10000);
  Check(grid.cells.size() == grid.heights.size());
  for (const auto& row : grid.cells)
    Check(row.size() == grid.widths.size());
  for (const int w : grid.widths)
    Check(w >= 1 && w <= 100000);
  for (const int h : grid.heights)
    Check(h >= 1 && h <= 100000);
  const long rows = static_cast<long>(grid.heights.size());
  const long columns = static_cast<long>(grid.widths.size());
  for (size_t i = 0; i < grid.merges.size(); ++i) {
    const RECT& m = grid.merges[i];
    Check(m.left >= 0 && m.top >= 0 && m.left <= m.right && m.top <= m.bottom && m.right < columns && m.bottom < rows);
    for (size_t j = 0; j < i; ++j) {
      const RECT& o = grid.merges[j];
      Check(m.left > o.right || o.left > m.right || m.top > o.bottom || o.top > m.bottom);
    }
  }
  kytyp::SetTableTemplateGrid(7, grid);
  IKyObject* object = nullptr;
  Check(SUCCEEDED(gpKyObjManager->createObject(&object, CLSID_KyTable, 0)) && object);
  void* found = nullptr;
  Check(SUCCEEDED(object->QueryInterface(IID_IKyTable, &found)));
  IKyTable* table = static_cast<IKyTable*>(found);
  Check(table->LoadTemplate(7) != 0);
  Check(table->GetRowCount() == rows && table->GetColumnCount() == columns);
  int row = -1;
  int column = -1;
  for (long visited = 0; visited <= rows * columns; ++visited) {
    if (table->FindNextText(u"$", row, column, &row, &column) != S_OK)
      break;
    Check(row >= 0 && row < rows && column >= 0 && column < columns);
    RECT range{};
    Check(table->GetMergedRange(row, column, &range));
    Check(range.left <= column && column <= range.right && range.top <= row && row <= range.bottom);
  }
  kytyp::TableImage image;
  Check(kytyp::GetTableImage(table, &image));
  Check(!kytyp::DumpTable(image).empty());
  // Every cell's merged block, as the table finds it, is the block of the grid that holds it.
  for (LONG r = 0; r < rows; ++r)
    for (LONG c = 0; c < columns; ++c) {
      RECT expected{c, r, c, r};
      for (const RECT& m : image.grid.merges)
        if (c >= m.left && c <= m.right && r >= m.top && r <= m.bottom)
          expected = m;
      RECT range{};
      Check(table->GetMergedRange(static_cast<int>(r), static_cast<int>(c), &range));
      Check(range.left == expected.left && range.top == expected.top && range.right == expected.right &&
            range.bottom == expected.bottom);
    }
  table->Release();
  object->Release();
  return 0;
}

} // namespace fuzz_kytyp_table_template
