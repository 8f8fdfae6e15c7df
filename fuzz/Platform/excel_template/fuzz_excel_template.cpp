// The spreadsheet stand-in reads form templates, files of the host's that a user may replace.
// Any bytes must be read or refused with a reason, without reading outside; a workbook it takes
// holds sheets whose cells and merges lie inside the sheet grid and whose widths are in range.
#include <kyexcel/excel.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_excel_template {

namespace {

#define Check(ok)                                                          \
  do {                                                                     \
    if (!(ok)) {                                                           \
      std::fprintf(stderr, "check failed (line %d): %s\n", __LINE__, #ok); \
      std::abort();                                                        \
    }                                                                      \
  } while (0)

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_excel_template, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  kyexcel::Workbook book;
  std::string error;
  if (!kyexcel::ReadWorkbook(data, size, book, &error)) {
    Check(!error.empty());
    return 0;
  }
  Check(!book.sheets.empty());
  for (const auto& sheet : book.sheets) {
    for (const auto& [at, cell] : sheet->cells) {
      Check(at.first >= 1 && at.first <= kyexcel::kMaxRows);
      Check(at.second >= 1 && at.second <= kyexcel::kMaxColumns);
      Check(cell.font.size >= 1 && cell.font.size <= 409);
    }
    for (const kyexcel::Merge& m : sheet->merges) {
      Check(m.firstRow >= 1 && m.firstRow <= m.lastRow && m.lastRow <= kyexcel::kMaxRows);
      Check(m.firstColumn >= 1 && m.firstColumn <= m.lastColumn && m.lastColumn <= kyexcel::kMaxColumns);
    }
    for (const auto& [column, width] : sheet->columnWidths)
      Check(column >= 1 && column <= kyexcel::kMaxColumns && width >= 0 && width <= 255);
  }
  kyexcel::PrintWorkbook(book);
  return 0;
}

} // namespace fuzz_excel_template
