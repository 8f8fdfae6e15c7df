// The input builds a first-sheet template and a next-sheet template (sizes, marker cells from a
// small vocabulary, merged blocks that may overlap and reach past the table) and then a list of
// exporter calls. Whatever the templates hold, the run ends: Begin answers 0 or -1, every line the
// exporter reports is 1 or more, fitting lengths are never negative, every sheet table is there,
// and End answers 0. The same bytes then make a specification that is walked through the exports
// (FuzzExportCoverage.h).

#include "Export/KYRTableSpcExport.h"
#include "TabulonModule.h"
#include "Specification/SpcStyleBlocks.h"

#include <KyManagers.h>
#include <KyTable.h>
#include <KyTableHost.h>
#include <KyTypHost.h>
#include <KyTypHostParts.h>
#include <afxwin.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzHost.h"
#include "../FuzzExportCoverage.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_table_export {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

class Input {
public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
  bool Empty() const { return m_at >= m_size; }

private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

const char16_t* const kWords[] = {u"",
                                  u"x",
                                  u"$HEADER_Name",
                                  u"$HEADER_Position",
                                  u"$HEADER_Mark",
                                  u"$REPEAT",
                                  u"$END",
                                  u"$STAMP_SheetNum",
                                  u"$STAMP_Sheets",
                                  u"$STAMP_Designation",
                                  u"$HEADER_00",
                                  u"$HEADER_05",
                                  u"$STAMP_Performances",
                                  u"$STAMP_Performances_sheets",
                                  u"$HEADER_.Name",
                                  u"$"};
constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

kytyp::TableGrid RandomGrid(Input& in) {
  kytyp::TableGrid grid;
  const int columns = 1 + in.Byte() % 6;
  const int rows = 1 + in.Byte() % 14;
  for (int c = 0; c < columns; ++c)
    grid.widths.push_back(1 + in.Byte() % 60);
  for (int r = 0; r < rows; ++r) {
    grid.heights.push_back(1 + in.Byte() % 10);
    grid.cells.emplace_back(static_cast<size_t>(columns));
  }
  const int markers = in.Byte() % 12;
  for (int i = 0; i < markers; ++i) {
    const int r = in.Byte() % rows;
    const int c = in.Byte() % columns;
    kytyp::TableCell& cell = grid.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
    cell.text = kWords[in.Byte() % kWordCount];
    cell.height = static_cast<float>(in.Byte() % 8) - 1.0f; // 0 and below included
    cell.margin = in.Byte() % 4;
  }
  // Merged blocks as a host may hold them: any rectangle, overlapping or past the edges.
  const int merges = in.Byte() % 5;
  for (int i = 0; i < merges; ++i) {
    RECT m{};
    m.left = in.Byte() % (columns + 1);
    m.top = in.Byte() % (rows + 2);
    m.right = m.left + in.Byte() % 3;
    m.bottom = m.top + in.Byte() % 6;
    grid.merges.push_back(m);
  }
  return grid;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_table_export, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static const bool ready = [] {
    kytyp::ResetHost();
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    return true;
  }();
  (void)ready;
  if (size > 4000)
    return 0;
  // The plug-in's code is the program's own: its library built beside the program must not be
  // loaded as a second copy (ASan stops at the doubled globals), so the exporter finds none, as
  // where the library was not built.
  kywin::SetModuleAbsent(u"Tabulon.dll", true);
  kytyp::NewDocument(u"Drawing");
  Input in(data, size);
  kytyp::SetTableTemplateGrid(1, RandomGrid(in));
  kytyp::SetTableTemplateGrid(2, RandomGrid(in));
  SpcTableExportSettings settings;
  SetTemplateId(settings.idFirstSheetTemplate, 1);
  SetTemplateId(settings.idNextSheetTemplate, in.Byte() % 2 ? 2 : 0);
  settings.nFirstSheetNumber = in.Byte() % 4;
  settings.bSelectPositionByRectangle = in.Byte() % 2;
  // One byte: update mode, separate sheets, a failing sheet resize, a failing sheet creation.
  const uint8_t modes = in.Byte();
  settings.bUpdateExportedSheets = modes % 2;
  settings.bSeparateSheets = (modes >> 1) % 2;
  if (modes & 4)
    kytyp::FailCall("IKySheet::resize", 1 + (modes >> 4) % 3, E_FAIL);
  if (modes & 8)
    kytyp::FailCall("IKyDocument::addSheet", 1 + (modes >> 6) % 3, E_FAIL);
  // The user's corners of the areas (a point each, a cancel for 0xFF).
  const int picks = in.Byte() % 6;
  for (int i = 0; i < picks; ++i) {
    kytyp::PickAnswer answer;
    const uint8_t x = in.Byte();
    if (x == 0xFF)
      answer.kind = kytyp::PickAnswer::Cancel;
    answer.point = KyGePoint3d(x, in.Byte(), 0);
    kytyp::PushPick(answer);
  }
  KYRTableSpcExport* exporter = NewTableSpcExportFor(kyrWorkID(), false);
  exporter->SetTableSettings(&settings, nullptr);
  exporter->SetMaxPerformance(static_cast<int>(in.Byte() % 40) - 1);
  const int begun = exporter->Begin(nullptr, nullptr, 0, nullptr);
  Check(begun == 0 || begun == -1);
  const char16_t* const keys[] = {u"Name", u"Position", u"Mark", u"Missing"};
  for (int step = 0; step < 120 && !in.Empty(); ++step) {
    const uint8_t op = in.Byte();
    const char16_t* key = keys[in.Byte() % 4];
    switch (op % 9) {
    case 0:
    case 1: exporter->WriteCell(key, key, u"text", -1); break;
    case 2: exporter->WriteCell(key, key, u"!?CELL_MERGE_TOP", -1); break;
    case 3: {
      const int line = exporter->NextLine();
      Check(line >= 1);
      break;
    }
    case 4: exporter->BeginPartition(u"Part", nullptr, nullptr); break;
    case 5: exporter->MergeCells(0, key, key, 0, keys[in.Byte() % 4], nullptr); break;
    case 6: exporter->NewSheet(); break;
    case 7: {
      std::u16string text(in.Byte() % 50, u'w');
      const int fitting = exporter->GetFittingLength(key, key, text.c_str());
      // A row the current line cannot reach keeps the cell's estimate from the template.
      Check(fitting >= 0);
      bool fits = false;
      const int answer = exporter->TextFits(key, key, text.c_str(), &fits);
      Check(answer == 0 || answer == E_FAIL);
      break;
    }
    case 8: {
      SpcExportSettings block;
      exporter->SetExportSettings(&block, static_cast<int>(in.Byte() % 4) - 1);
      break;
    }
    }
    int line = 0;
    int last = 0;
    exporter->GetLineInfo(&line, &last);
    Check(line >= 1);
  }
  Check(exporter->End() == 0);
  for (int i = 0; i < GetSheetCount(exporter); ++i) {
    IKyTable* table = GetSheetTable(exporter, i);
    Check(table != nullptr);
    Check(table->GetRowCount() >= 0);
    table->Release();
  }
  exporter->release();
  // The same bytes as a specification, walked through the exports, each checked for what it
  // covers.
  fuzz_export_coverage::Walk(data, size);
  // The host as at start for the next input, reset as this one ends: each input then frees what
  // it took, and libFuzzer, seeing more allocations than frees, would run it again and scan the
  // heap for leaks.
  kytyp::CloseAllDocuments();
  kytyp::ResetHost();
  kywin::ResetAll();
  return 0;
}

} // namespace fuzz_tabulon_table_export
