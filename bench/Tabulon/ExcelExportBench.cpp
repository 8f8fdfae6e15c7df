// The workbook exporter over 10 000 and 100 000 lines on the simple form (about 360 and 3 600
// sheets), through the spreadsheet stand-in and saved as .xlsx, against writing the same sheets,
// merges and cells straight with libxlsxwriter, with the heap as glibc sets it up. The exporter
// path should stay within one and a half times the direct one, and grow with its lines.
// With KY_BENCH_KEEP_WORKBOOK set to a folder, the exporter's last workbook of each size stays
// there as exporter-<lines>.xlsx, to be read back by another program (openpyxl, for one).

#include "BenchOnce.h"
#include "BenchRatios.h"
#include "Export/ExcelSpecificationExport.h"
#include "TabulonModule.h"
#include "Specification/SpcFields.h"

#include <KyTypHost.h>
#include <kyexcel/excel.h>
#include <xlsxwriter.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kFirstLines = 26;
constexpr int kOtherLines = 28;

std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::string OutPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".xlsx")).string();
}

void ExporterAndSave(benchmark::State& state) {
  const int kLines = static_cast<int>(state.range(0));
  gTabulonModule = ::GetModuleHandleW(nullptr);
  const std::string form = std::string(KY_FORMS_DIR) + "/Simple.xlsx";
  kytyp::SetFolderPath(33, std::u16string(form.begin(), form.end()));
  kyexcel::RegisterApplication();
  const KyrStringW position = GetFieldKeyName(SPC_FIELD_POSITION);
  const KyrStringW mark = GetFieldKeyName(SPC_FIELD_MARK);
  const KyrStringW name = GetFieldKeyName(SPC_FIELD_NAME);
  const KyrStringW count = GetFieldKeyName(SPC_FIELD_COUNT);
  const std::string path = OutPath("ky-bench-exporter-");
  for (auto _ : state) {
    kyexcel::ResetApplication();
    ExcelSpecificationExport* exporter = new ExcelSpecificationExport;
    SpcTableExportSettings settings;
    exporter->SetTableSettings(&settings, u"Style");
    if (exporter->Begin(u"Drawing", u"AB.123", 0, u"") != 0) {
      state.SkipWithError("Begin failed");
      exporter->release();
      break;
    }
    for (int line = 1; line <= kLines; ++line) {
      const std::u16string n = Number(line);
      exporter->WriteCell(position, position, n.c_str(), -1);
      exporter->WriteCell(mark, mark, (u"AB." + n).c_str(), -1);
      exporter->WriteCell(name, name, (u"Part " + n).c_str(), -1);
      exporter->WriteCell(count, count, u"2", -1);
      if (line < kLines)
        exporter->NextLine();
    }
    exporter->End();
    exporter->release();
    std::string error;
    if (!kyexcel::SaveWorkbook(*kyexcel::OpenWorkbook(), path, &error))
      state.SkipWithError(error.c_str());
  }
  if (const char* keep = std::getenv("KY_BENCH_KEEP_WORKBOOK"))
    std::filesystem::copy_file(path, std::filesystem::path(keep) / ("exporter-" + std::to_string(kLines) + ".xlsx"),
                               std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(path);
  state.counters["sheets"] = static_cast<double>(kyexcel::OpenWorkbook() ? kyexcel::OpenWorkbook()->sheets.size() : 0);
}

// The same sheets straight: the form's line merges (eight a line), its widths and the cells.
void DirectLibxlsxwriter(benchmark::State& state) {
  const int kLines = static_cast<int>(state.range(0));
  const std::string path = OutPath("ky-bench-direct-");
  const int columns[] = {5, 7, 9, 12, 33, 52, 55, 62};
  for (auto _ : state) {
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_format* data = workbook_add_format(book);
    format_set_font_name(data, "Arial");
    format_set_font_size(data, 10);
    lxw_format* text = workbook_add_format(book);
    format_set_font_name(text, "Arial");
    format_set_font_size(text, 10);
    format_set_num_format(text, "@");
    int line = 1;
    for (int sheet = 1; line <= kLines; ++sheet) {
      const std::string sheetName = "Sheet" + std::to_string(sheet);
      lxw_worksheet* ws = workbook_add_worksheet(book, sheetName.c_str());
      worksheet_set_column(ws, 0, 62, 12.0 / 7, nullptr);
      const int lines = sheet == 1 ? kFirstLines : kOtherLines;
      for (int l = 1; l <= lines; ++l) {
        const lxw_row_t row = static_cast<lxw_row_t>(6 + 2 * l - 2 - 1);
        for (int i = 0; i < 8; ++i) {
          const lxw_col_t a = static_cast<lxw_col_t>(columns[i] - 1);
          const lxw_col_t b = i + 1 < 8 ? static_cast<lxw_col_t>(columns[i + 1] - 2) : a;
          worksheet_merge_range(ws, row, a, row + 1, b, "", data);
        }
        if (line <= kLines) {
          const std::string n = std::to_string(line);
          worksheet_write_number(ws, row, 8, line, data);
          worksheet_write_string(ws, row, 11, ("AB." + n).c_str(), text);
          worksheet_write_string(ws, row, 32, ("Part " + n).c_str(), text);
          worksheet_write_number(ws, row, 51, 2, data);
          ++line;
        }
      }
    }
    workbook_close(book);
  }
  std::filesystem::remove(path);
}

BENCHMARK(ExporterAndSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(kybench::Runs(3));
BENCHMARK(DirectLibxlsxwriter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(kybench::Runs(3));

} // namespace

int main(int argc, char** argv) {
  return kybench::RunWithRatios(
      argc, argv,
      {{"exporter against libxlsxwriter, 10 000 lines", "ExporterAndSave/10000", "DirectLibxlsxwriter/10000", 1.5},
       {"exporter against libxlsxwriter, 100 000 lines", "ExporterAndSave/100000", "DirectLibxlsxwriter/100000", 1.5},
       {"exporter, 100 000 against 10 000 lines", "ExporterAndSave/100000", "ExporterAndSave/10000", 11.0}});
}
