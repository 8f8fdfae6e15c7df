// Makes the four specification form templates of the host (simple, form 5, group type B,
// plaz) into the folder given: sheet 1 the form of the first sheet, sheet 2 the form of the
// other sheets. Each form has its title-block and sheet-number cells, its line cells (two rows
// a line, merged across each column of the form) and narrow columns of one width.
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Form {
  const char* file;
  std::vector<const char*> cells; // the 29 named cells and the designation cell
  int firstLines, otherLines, firstRow;
  std::vector<int> columns;
};

// Every column of the grid is this wide (in character units).
constexpr double kColumnWidth = 1.71;
constexpr const char* kFont = "Arial";
constexpr double kFontSize = 10;

const std::vector<Form>& Forms() {
  static const std::vector<const char*> simpleCells = {
      "Z58", "Z61", "AY62", "BG63", "BD62", "K61", "K62", "K64", "K65", "E63", "K63", "AS63", "C2",  "C60", "C59",
      "C52", "C51", "C46",  "C45",  "C40",  "C39", "C32", "C31", "C14", "W61", "W62", "W63",  "W64", "W65"};
  static const std::vector<Form> forms = {
      {"Simple.xlsx", simpleCells, 26, 28, 6, {5, 7, 9, 12, 33, 52, 55, 62}},
      {"Form5.xlsx", simpleCells, 26, 28, 6, {5, 7, 9, 12, 33, 46, 49, 52, 55, 62}},
      {"GroupB.xlsx",
       {"AY36", "AY39", "BX40", "CF42", "CC40", "AJ39", "AJ40", "AJ42", "AJ43", "AD41",
        "AJ41", "BR41", "BQ2",  "A2",   "A2",   "I2",   "I2",   "S2",   "S2",   "AA2",
        "AA2",  "AI2",  "AI2",  "AY2",  "AV39", "AV40", "AV41", "AV42", "AV43", "AT3"},
       10,
       17,
       7,
       {1, 3, 5, 8, 29, 46, 49, 52, 55, 58, 61, 64, 67, 70, 73, 76, 87}},
      {"Plaz.xlsx",
       {"Q38", "Q41", "X422", "Z42", "Z42", "L41", "L42", "L44", "L45", "L43", "L43", "U43", "T2",  "A2", "A2",
        "E2",  "E2",  "F2",   "F2",  "G2",  "G2",  "K2",  "K2",  "Q2",  "Q41", "Q42", "Q43", "Q44", "Q45"},
       15,
       19,
       6,
       {1, 2, 3, 4, 8, 16, 25, 18, 19}},
  };
  return forms;
}

struct Span {
  int first, last; // 0-based columns
};

bool Overlaps(const Span& a, const Span& b) { return !(a.last < b.first || b.last < a.first); }

bool WriteSheet(lxw_workbook* book, lxw_worksheet* sheet, const Form& form, int lines, lxw_format* data) {
  int lastColumn = 0;
  for (int c : form.columns)
    lastColumn = std::max(lastColumn, c);
  if (worksheet_set_column(sheet, 0, static_cast<lxw_col_t>(lastColumn), kColumnWidth, data) != LXW_NO_ERROR)
    return false;
  for (const char* name : form.cells) {
    const lxw_row_t row = lxw_name_to_row(name);
    const lxw_col_t col = lxw_name_to_col(name);
    if (worksheet_write_blank(sheet, row, col, data) != LXW_NO_ERROR)
      return false;
  }
  // A column runs from its entry to the column before the next entry (either way round); the
  // last entry is one column wide. A column that would cross one already laid stays unmerged.
  std::vector<Span> spans;
  for (size_t i = 0; i < form.columns.size(); ++i) {
    const int a = form.columns[i] - 1;
    const int b = i + 1 < form.columns.size() ? form.columns[i + 1] - 2 : a;
    Span span{std::min(a, b), std::max(a, b)};
    bool free = true;
    for (const Span& s : spans)
      free = free && !Overlaps(s, span);
    if (free)
      spans.push_back(span);
  }
  for (int line = 1; line <= lines; ++line) {
    const lxw_row_t row = static_cast<lxw_row_t>(form.firstRow + 2 * line - 2 - 1);
    for (const Span& s : spans)
      if (worksheet_merge_range(sheet, row, static_cast<lxw_col_t>(s.first), row + 1, static_cast<lxw_col_t>(s.last),
                                "", data) != LXW_NO_ERROR)
        return false;
  }
  (void)book;
  return true;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeSpecificationForms FOLDER\n");
    return 2;
  }
  for (const Form& form : Forms()) {
    const std::string path = std::string(argv[1]) + "/" + form.file;
    lxw_workbook* book = workbook_new(path.c_str());
    if (!book) {
      std::fprintf(stderr, "cannot create %s\n", path.c_str());
      return 1;
    }
    lxw_format* data = workbook_add_format(book);
    format_set_font_name(data, kFont);
    format_set_font_size(data, kFontSize);
    lxw_worksheet* first = workbook_add_worksheet(book, "Sheet1");
    lxw_worksheet* other = workbook_add_worksheet(book, "Sheet2");
    const bool written = first && other && WriteSheet(book, first, form, form.firstLines, data) &&
                         WriteSheet(book, other, form, form.otherLines, data);
    const lxw_error closed = workbook_close(book);
    if (!written || closed != LXW_NO_ERROR) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
