// The spreadsheet application behind the program id "Excel.Application": an in-memory model of
// workbooks, sheets and cells that answers the automation members a plug-in calls, reads .xlsx
// templates and saves a workbook as a real .xlsx.
//
// Widths: a column width unit is 5.25 points (the digit width of the standard font), and every
// font is taken as fixed-pitch with characters 0.6 of its size wide; AutoFit makes a column as
// wide as its widest text by that metric.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#define KYEXCEL_API __attribute__((visibility("default")))

namespace kyexcel {

constexpr double kPointsPerWidthUnit = 5.25;
constexpr double kCharacterWidthPerSize = 0.6;
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

// A text many cells share (a font's name, a number format), held once for the process: a cell
// keeps a pointer to it, and two are equal when they point to the same text. Empty by default.
class KYEXCEL_API SharedText {
public:
  SharedText() = default;
  explicit SharedText(std::u16string_view text) : m_text(text.empty() ? nullptr : Intern(text)) {}
  SharedText& operator=(std::u16string_view text) { return *this = SharedText(text); }
  const std::u16string& str() const { return m_text ? *m_text : Empty(); }
  operator const std::u16string&() const { return str(); }
  operator std::u16string_view() const { return str(); }
  bool empty() const { return !m_text; }
  size_t size() const { return str().size(); }
  friend bool operator==(const SharedText& a, const SharedText& b) { return a.m_text == b.m_text; }
  friend bool operator==(const SharedText& a, std::u16string_view b) { return a.str() == b; }
  friend bool operator<(const SharedText& a, const SharedText& b) { return a.str() < b.str(); }

private:
  static const std::u16string* Intern(std::u16string_view text);
  static const std::u16string& Empty();
  const std::u16string* m_text = nullptr;
};

// The standard font's name, made once.
inline const SharedText& DefaultFontName() {
  static const SharedText name(u"Calibri");
  return name;
}

// Members ordered widest first: a sheet holds one of these in every cell it has.
struct Font {
  SharedText name = DefaultFontName();
  double size = 11;
  int underline = 0; // 0 none, 2 single
  bool bold = false;
  bool italic = false;
};

// Characters start to start + length - 1 (1-based) raised or lowered.
struct CharacterRun {
  int start = 1;
  int length = 0;
  bool superscript = false;
  bool subscript = false;
};

// The four ints side by side, without the padding between them: every cell written is one of
// these in a map node, many thousands a workbook.
struct Cell {
  enum Kind { Empty, Text, Number } kind = Empty;
  int horizontalAlignment = 0; // 0 general, -4108 centre, -4131 left, -4152 right
  int indent = 0;
  int topBorder = 0; // weight: 0 none, 1 hairline, 2 thin, -4138 medium, 4 thick
  std::u16string text;
  double number = 0;
  SharedText numberFormat; // empty: General
  Font font;
  std::vector<CharacterRun> runs;
};

struct Merge {
  int firstRow = 1, firstColumn = 1, lastRow = 1, lastColumn = 1;
  bool Holds(int row, int column) const {
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
  }
};

struct KYEXCEL_API Sheet {
  std::u16string name;
  std::map<std::pair<int, int>, Cell> cells; // by (row, column), 1-based
  std::vector<Merge> merges;
  std::map<int, double> columnWidths; // by column; others have the default
  double defaultColumnWidth = 8.43;
  Font defaultFont;

  const Cell* Find(int row, int column) const;
  Cell& At(int row, int column); // made with the default font when absent
  const Merge* MergeAt(int row, int column) const;
  double ColumnWidth(int column) const;
};

struct Workbook {
  std::vector<std::shared_ptr<Sheet>> sheets;
  int activeSheet = 0; // index into sheets
  std::u16string templatePath;
};

// The width in points of a text in the font by the fixed metric.
KYEXCEL_API double TextWidthPoints(const std::u16string& text, const Font& font);

// Reads an .xlsx file (or its bytes): sheets in workbook order with their names, shared and
// inline strings, numbers, merged ranges, column widths and the fonts, number formats,
// alignment and indent of cells. False with a reason on anything it cannot read.
KYEXCEL_API bool ReadWorkbook(const void* data, size_t size, Workbook& out, std::string* error);
KYEXCEL_API bool ReadWorkbookFile(const std::string& path, Workbook& out, std::string* error);

// Writes the workbook as .xlsx: every sheet in order with its name, values, number formats,
// alignment, indent, fonts, rich strings for raised and lowered runs, merges, column widths and
// top borders. False with a reason when it cannot.
KYEXCEL_API bool SaveWorkbook(const Workbook& workbook, const std::string& path, std::string* error);

// A readable dump of the model: sheets, cells with their formats, merges, widths.
KYEXCEL_API std::string PrintWorkbook(const Workbook& workbook);

// Makes sure the class is registered (it is when the library loads).
KYEXCEL_API void RegisterApplication();

// What the user has in front of them: the active workbook of the application made last, null
// when none was made or it has no workbook.
KYEXCEL_API std::shared_ptr<Workbook> OpenWorkbook();
KYEXCEL_API bool ApplicationVisible();
KYEXCEL_API bool ApplicationDisplayAlerts();

// Test controls: whether the application can be created, and a member (by dispatch id, on any
// object) that fails with an automation exception on its nth call from now. Reset clears both
// and forgets the applications made.
KYEXCEL_API void SetCreatable(bool creatable);
KYEXCEL_API void FailMember(int dispatchId, int nthCall);
KYEXCEL_API void ResetApplication();
// Calls of a member since the last reset.
KYEXCEL_API int CallCount(int dispatchId);

// A1 address of a cell ("HH1"), and back; false for anything else.
KYEXCEL_API std::u16string CellName(int row, int column);
KYEXCEL_API bool ParseCellName(const std::u16string& text, int& row, int& column);

} // namespace kyexcel
