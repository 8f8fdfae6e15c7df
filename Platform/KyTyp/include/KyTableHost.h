// The stand-in host's drawing tables, for tests and the host program: table templates of the
// host's database, a table entity made with the column widths and scale a test wants, and what
// the plug-ins did to the tables. Their calls are recorded with the host's other calls
// (KyTypHost.h). Not for plug-in code.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include <KyGePoint3d.h>
#include <KyTableEntity.h>
#include <KyTypApi.h>

namespace kytyp {

// A new table with those column widths and that scale, at the origin, with one
// reference for the caller. It answers the width 0 for a column it does not have.
KYTYP_API IKyTableEntity* NewTableEntity(const std::vector<double>& columnWidths, double scale);

// Where the table stands and how often it was redrawn. A table that NewTableEntity did
// not make, or that is gone, answers the origin and 0.
KYTYP_API KyGePoint3d TablePosition(const IKyTableEntity* table);
KYTYP_API int TableRefreshCount(const IKyTableEntity* table);

// One cell of a table or template: its text and its format.
struct TableCell {
  std::u16string text;
  std::u16string style; // the text style's name; empty: none
  float height = 2.5f;  // text height
  double widthFactor = 0.0;
  double oblique = -10.0;
  int margin = 0;
  int alignmentCode = 0; // the per-cell code a template carries
  int alignment = -1;    // the format a writer asked for (-1 none)
  int code1 = 0;
  int code2 = 0;
  int textMetric = 0;  // the text metric a writer set (0 none)
  int format = 0;      // the cell format a writer set (0 none)
  bool border[4] = {}; // sides 1, 2, 4, 8
  int borderA[4] = {};
  int borderB[4] = {};
};

// A table's grid: column widths, row heights, cells row by row, merged blocks.
struct TableGrid {
  std::vector<int> widths;
  std::vector<int> heights;
  std::vector<std::vector<TableCell>> cells; // rows of widths.size() cells
  std::vector<RECT> merges;                  // (left column, top row, right column, bottom row)
};

// A table template of the host's database under that node id (replacing one of the same id), as
// the table object's LoadTemplate copies it: rows split at ';', cells at '|' ("$A|$B;$REPEAT" is
// two rows, the second of one cell; the table is as wide as its widest row); every column 20
// wide, every row 8 high.
KYTYP_API void SetTableTemplate(ULONGLONG nodeId, const std::u16string& cells);

// The template text format (UTF-8, one statement a line; '#' starts a comment line):
//   columns W1 W2 ...                  the column widths (1 to 1000 columns, each 1 to 100000)
//   row H | TEXT | TEXT ...            one row of height H (1 to 100000) and its cells, left to
//                                      right, blanks around each text dropped; missing cells are
//                                      empty, surplus cells an error (at most 10000 rows, and at
//                                      most kMaxTemplateCells cells in all)
//   merge LEFT TOP RIGHT BOTTOM        a merged block of cells (corners included, inside the table,
//                                      not overlapping an earlier block)
//   format ROW COLUMN STYLE HEIGHT WIDTHFACTOR MARGIN
//                                      a cell's text style ("-": none), text height (0 to 1000),
//                                      width factor (0: the style's, at most 100) and margin
//                                      (0 to 100000)
// "columns" comes first and once. The grid, or false with a message naming the line.
KYTYP_API bool ParseTableTemplateText(const std::string& text, TableGrid* grid, std::string* error);
// The most cells (rows times columns) a template makes, so that what a file of up to
// kMaxTemplateFileBytes makes is bounded as well as its bytes.
inline constexpr size_t kMaxTemplateCells = 1000000;
// Reads a template file into the store under that node id; false with the message. At most
// kMaxTemplateFileBytes are read: a folder, a larger file or a stream that holds more is refused.
inline constexpr size_t kMaxTemplateFileBytes = size_t{64} << 20;
KYTYP_API bool LoadTableTemplateFile(ULONGLONG nodeId, const std::string& path, std::string* error);
KYTYP_API void SetTableTemplateGrid(ULONGLONG nodeId, const TableGrid& grid);

// What a table object of the host holds: its grid, where it stands, its properties (in name
// order, each as "name = text form"), its integer setting, how often it was redrawn. False for
// an object that is no table of the host.
struct TableImage {
  TableGrid grid;
  KyGePoint3d position; // the upper-left corner
  std::vector<std::pair<std::u16string, std::u16string>> properties;
  int settingB = 0;
  int redraws = 0;
  bool erased = false;
};
KYTYP_API bool GetTableImage(IUnknown* table, TableImage* image);
// The readable dump of a table (the form kyhost's "table print" shows).
KYTYP_API std::string DumpTable(const TableImage& image);

// The answer of the table's interactive placement (IKyTableEntity::placeInteractive) comes from
// the pick queue: a point places the table's upper-left corner there; a cancel (or no answer)
// cancels.

} // namespace kytyp
