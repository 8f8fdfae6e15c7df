// The host's table object: a table template copied from the host's database, its cells, rows,
// merged blocks and formats, its place in the drawing and its named properties (KyTable.h,
// KyTableEntity.h). The templates themselves come from the host program (KyTableHost.h).
#include "HostState.h"

#include <kywin/utf8.h>
#include <KyTable.h>
#include <KyTableHost.h>
#include <KyTypHost.h>
#include <KyrStream.h>
#include <KyGraphicsObject.h>
#include <kywin/testing.h>
#include <kywin/wholefile.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kytyp::host {
namespace {

// Keeps a table as row heights, column widths, cells and a list of merged blocks, and offers it
// through several COM interfaces that work on the same grid. LoadTemplate copies a grid from the
// host state, which the functions near the end fill from short cell strings, ready grids or
// template text. m_mergeOf tells which block holds a cell, and whatever changes the grid's size or
// its blocks has to keep it in step. Save and Load carry the state through a stream. Outside
// functions reach a table through FindLive, which checks the pointer against the list of live
// tables first.
constexpr int kMaxRows = 10000;
constexpr int kMaxColumns = 1000;
constexpr int kMaxSize = 100000;

// The signs are tested before the casts, since a negative number would become a huge size_t. Only
// heights and widths are looked at, so cells must always have the same shape.
bool Inside(const TableGrid& grid, int row, int column) {
  return row >= 0 && column >= 0 && static_cast<size_t>(row) < grid.heights.size() &&
         static_cast<size_t>(column) < grid.widths.size();
}

// A RECT counts cells here, columns in left and right, rows in top and bottom, and its right and
// bottom are included: {3, 2, 3, 2} is the one cell in row 2, column 3.
bool Holds(const RECT& range, int row, int column) {
  return column >= range.left && column <= range.right && row >= range.top && row <= range.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// Bars part cells and semicolons part rows. "a|b;c" gives two rows of two columns, the second
// filled up with an empty cell, all widths 20 and heights 8. An empty text still gives one row
// with one empty cell.
TableGrid GridFromCells(const std::u16string& cells) {
  std::vector<std::vector<std::u16string>> rows(1);
  rows.back().emplace_back();
  for (const char16_t c : cells) {
    if (c == u';') {
      rows.emplace_back();
      rows.back().emplace_back();
    } else if (c == u'|') {
      rows.back().emplace_back();
    } else {
      rows.back().back() += c;
    }
  }
  size_t columns = 0;
  for (const auto& row : rows)
    columns = std::max(columns, row.size());
  TableGrid grid;
  grid.widths.assign(columns, 20);
  grid.heights.assign(rows.size(), 8);
  for (const auto& row : rows) {
    grid.cells.emplace_back(columns);
    for (size_t c = 0; c < row.size(); ++c)
      grid.cells.back()[c].text = row[c];
  }
  return grid;
}

// Cutting the carriage return as well lets files with Windows line ends read like others.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word)
    words.push_back(word);
  return words;
}

// A whole decimal integer within [low, high].
bool ReadInt(const std::string& word, long low, long high, long* value) {
  if (word.empty() || word.size() > 12)
    return false;
  size_t at = 0;
  bool negative = false;
  if (word[0] == '-') {
    negative = true;
    at = 1;
  }
  // A minus sign alone is no number. A plus sign fails in the loop below, as it is not a digit.
  if (at >= word.size())
    return false;
  long result = 0;
  for (; at < word.size(); ++at) {
    if (word[at] < '0' || word[at] > '9')
      return false;
    result = result * 10 + (word[at] - '0');
  }
  if (negative)
    result = -result;
  if (result < low || result > high)
    return false;
  *value = result;
  return true;
}

bool ReadReal(const std::string& word, double low, double high, double* value) {
  if (word.empty() || word.size() > 32)
    return false;
  std::istringstream in(word);
  // With the classic locale the decimal mark is a dot whatever the program's own locale is.
  in.imbue(std::locale::classic());
  double result = 0;
  in >> result;
  // Reaching the end of the word shows that all of it was a number: "1.5x" stops at the x and is
  // refused.
  if (in.fail() || !in.eof() || !std::isfinite(result) || result < low || result > high)
    return false;
  *value = result;
  return true;
}

std::string Fmt(double value) { return kywin::Utf16ToUtf8(ArgDouble(value)); }

// The tables alive now, so that images accept any pointer safely.
class Table;
// The constructor adds a table and the destructor takes it out. The list itself is never deleted,
// so a table that dies late in the shutdown still finds it.
std::vector<Table*>& LiveTables() {
  static auto* tables = new std::vector<Table*>;
  return *tables;
}

class Table final : public IKyObject, public IKyTable, public IKyTableEntity, public IKyGraphicsObject {
public:
  Table() : m_id(kyrGenerateWorkID()) { LiveTables().push_back(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    // Each interface is a separate base at its own address, so the pointer must be cast to the
    // very base asked for.
    if (iid == IID_IKyTable)
      *out = static_cast<IKyTable*>(this);
    else if (iid == IID_IKyTableEntity)
      *out = static_cast<IKyTableEntity*>(this);
    else if (iid == IID_IKyGraphicsObject)
      *out = static_cast<IKyGraphicsObject*>(this);
    else
      return IKyObject::QueryInterface(iid, out);
    AddRef();
    return S_OK;
  }
  // The interfaces share the one count kept by IKyObject.
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return CLSID_KyTable; }
  const kyrWorkID& getWorkId() override { return m_id; }

  // ---- IKyTable
  int LoadTemplate(ULONGLONG templateId) override {
    Record("IKyTable::LoadTemplate", {ArgHex(templateId)});
    const auto& templates = GetState().tableGrids;
    const auto found = templates.find(templateId);
    if (found == templates.end())
      return 0;
    // A copy, so later edits of the table leave the template as it is. An unknown id returned
    // above, with the grid unchanged.
    m_grid = found->second;
    // The index still describes the former grid, so it is rebuilt before anything reads it.
    IndexMerges();
    return 1;
  }
  int GetRowCount() override { return static_cast<int>(m_grid.heights.size()); }
  int GetColumnCount() override { return static_cast<int>(m_grid.widths.size()); }
  HRESULT GetCellText(int row, int column, KyrStringW* text) override {
    if (!text)
      return E_POINTER;
    *text = KyrStringW();
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    *text = KyrStringW(Cell(row, column).text.c_str());
    return S_OK;
  }
  // Finds the next cell whose text begins with the wanted one: "Total" matches "Total: 5". A null
  // or empty text matches any cell, so it gives simply the next one.
  HRESULT FindNextText(const WCHAR* text, int afterRow, int afterColumn, int* row, int* column) override {
    Record("IKyTable::FindNextText", {ArgText(text), ArgInt(afterRow), ArgInt(afterColumn)});
    if (!row || !column)
      return E_POINTER;
    *row = -1;
    *column = -1;
    const std::u16string wanted = text ? std::u16string(text) : std::u16string();
    // The position is counted in 64 bits, so that a large row number times the columns does not
    // overflow. With 4 columns, the search after row 1, column 2 starts at 1 * 4 + 2 + 1 = 7,
    // which is row 1, column 3.
    const long long columns = static_cast<long long>(m_grid.widths.size());
    // The cell after the given one in row order; (-1, -1) and anything before the table start at
    // the first cell.
    long long at = afterRow < 0 ? 0 : static_cast<long long>(afterRow) * columns + afterColumn + 1;
    if (at < 0)
      at = 0;
    const long long cells = static_cast<long long>(m_grid.heights.size()) * columns;
    // Without columns there are no cells either, so the divisions by columns are not reached.
    for (; at < cells; ++at) {
      const int r = static_cast<int>(at / columns);
      const int c = static_cast<int>(at % columns);
      if (Cell(r, c).text.compare(0, wanted.size(), wanted) == 0) {
        *row = r;
        *column = c;
        return S_OK;
      }
    }
    return S_FALSE;
  }
  int GetRowHeight(int row) override {
    return row >= 0 && static_cast<size_t>(row) < m_grid.heights.size() ? m_grid.heights[static_cast<size_t>(row)] : 0;
  }
  HRESULT SetRowHeight(int row, int height) override {
    if (row < 0 || static_cast<size_t>(row) >= m_grid.heights.size())
      return E_INVALIDARG;
    m_grid.heights[static_cast<size_t>(row)] = height;
    return S_OK;
  }
  int GetColumnWidth(int column) override {
    return column >= 0 && static_cast<size_t>(column) < m_grid.widths.size()
               ? m_grid.widths[static_cast<size_t>(column)]
               : 0;
  }
  HRESULT SetCellText(int row, int column, const WCHAR* text) override {
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    Cell(row, column).text = text ? std::u16string(text) : std::u16string();
    return S_OK;
  }
  // A cell outside any block gives its own place as a range of one cell, also with true. False is
  // left for a null range or a cell outside the grid.
  bool GetMergedRange(int row, int column, RECT* range) override {
    if (!range || !Inside(m_grid, row, column))
      return false;
    const int merged = m_mergeOf[static_cast<size_t>(row)][static_cast<size_t>(column)];
    *range = merged >= 0 ? m_grid.merges[static_cast<size_t>(merged)] : RECT{column, row, column, row};
    return true;
  }
  bool MergeRange(const RECT& range) override {
    Record("IKyTable::MergeRange", {ArgInt(range.left), ArgInt(range.top), ArgInt(range.right), ArgInt(range.bottom)});
    // Two opposite corners inside the grid put the whole rectangle inside.
    if (range.left > range.right || range.top > range.bottom || !Inside(m_grid, range.top, range.left) ||
        !Inside(m_grid, range.bottom, range.right))
      return false;
    // The blocks it overlaps go: each holds a cell of the range.
    RemoveMerges(MergesIn(range, [](const RECT&) { return true; }));
    // For a single cell the work ends with dissolving the block that held it; a block of one cell
    // is not stored.
    if (range.left != range.right || range.top != range.bottom) {
      m_grid.merges.push_back(range);
      // The new block has the highest index and Mark lets lower ones win, so this relies on the
      // range having been cleared above.
      Mark(range, static_cast<int>(m_grid.merges.size()) - 1);
    }
    return true;
  }
  bool UnmergeRange(const RECT& range) override {
    Record("IKyTable::UnmergeRange",
           {ArgInt(range.left), ArgInt(range.top), ArgInt(range.right), ArgInt(range.bottom)});
    // The blocks that lie wholly inside the range: each holds a cell of it.
    const std::vector<int> inside = MergesIn(range, [&range](const RECT& m) {
      // A block that only reaches into the range stays whole.
      return m.left >= range.left && m.right <= range.right && m.top >= range.top && m.bottom <= range.bottom;
    });
    RemoveMerges(inside);
    return !inside.empty();
  }
  // Tells whether the border was ever set. Either value pointer may be null, and neither value is
  // written for an unknown side or a cell outside.
  bool GetCellBorder(int row, int column, int side, int* valueA, int* valueB) override {
    const int index = SideIndex(side);
    if (index < 0 || !Inside(m_grid, row, column))
      return false;
    const TableCell& cell = Cell(row, column);
    if (valueA)
      *valueA = cell.borderA[index];
    if (valueB)
      *valueB = cell.borderB[index];
    return cell.border[index];
  }
  bool SetCellBorder(int row, int column, int side, int valueA, int valueB) override {
    const int index = SideIndex(side);
    if (index < 0 || !Inside(m_grid, row, column))
      return false;
    TableCell& cell = Cell(row, column);
    cell.border[index] = true;
    cell.borderA[index] = valueA;
    cell.borderB[index] = valueB;
    return true;
  }
  int GetCellAlignmentCode(int row, int column) override {
    return Inside(m_grid, row, column) ? Cell(row, column).alignmentCode : 0;
  }
  HRESULT SetCellAlignmentCode(int row, int column, int code) override {
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    Cell(row, column).alignmentCode = code;
    return S_OK;
  }
  // Kept apart from alignmentCode, so GetCellAlignmentCode does not show what is set here.
  HRESULT SetCellAlignment(int row, int column, int format) override {
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    Cell(row, column).alignment = format;
    return S_OK;
  }
  float GetCellTextHeight(int row, int column) override {
    return Inside(m_grid, row, column) ? Cell(row, column).height : 0.0f;
  }
  HRESULT SetCellTextHeight(int row, int column, float height) override {
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    Cell(row, column).height = height;
    return S_OK;
  }
  int GetCellMargin(int row, int column) override { return Inside(m_grid, row, column) ? Cell(row, column).margin : 0; }
  int InsertRowAt(const WCHAR* text, int row) override {
    Record("IKyTable::InsertRowAt", {ArgText(text), ArgInt(row)});
    // A row equal to the count is allowed and appends. Tables may grow to ten times the rows that
    // a template text may have.
    if (row < 0 || static_cast<size_t>(row) > m_grid.heights.size() ||
        m_grid.heights.size() >= static_cast<size_t>(kMaxRows) * 10)
      return -1;
    const size_t at = static_cast<size_t>(row);
    // The new row takes the height of the row it pushes down, at the end that of the last row, and
    // 8 in a table without rows. With heights 8 and 12, row 0 gets 8 and row 2 gets 12.
    const int height = at < m_grid.heights.size() ? m_grid.heights[at] : (at ? m_grid.heights[at - 1] : 8);
    std::vector<TableCell> cells(m_grid.widths.size());
    // Every cell of the new row gets the text, not the first alone.
    for (TableCell& cell : cells)
      cell.text = text ? std::u16string(text) : std::u16string();
    m_grid.heights.insert(m_grid.heights.begin() + static_cast<long>(at), height);
    m_grid.cells.insert(m_grid.cells.begin() + static_cast<long>(at), cells);
    // Reads the index as it was before the insertion and adds the new rows to it itself, so
    // m_mergeOf must not be touched before this call.
    ShiftMerges(row, 1);
    return row;
  }
  HRESULT DeleteRow(int row) override {
    Record("IKyTable::DeleteRow", {ArgInt(row)});
    if (row < 0 || static_cast<size_t>(row) >= m_grid.heights.size())
      return E_INVALIDARG;
    // The blocks that reach the row or lie below it: those are the ones that change.
    const std::vector<int> reaching = MergesFromRow(row);
    m_grid.heights.erase(m_grid.heights.begin() + row);
    m_grid.cells.erase(m_grid.cells.begin() + row);
    // The affected blocks were collected before this, because a block lying in this row alone
    // leaves no trace in the index afterwards. The remaining index rows move up together with
    // their blocks, so their entries stay right.
    m_mergeOf.erase(m_mergeOf.begin() + row);
    std::vector<int> gone;
    for (const int i : reaching) {
      RECT& m = m_grid.merges[static_cast<size_t>(i)];
      // With row 2 deleted, a block over rows 4 to 5 moves to 3 to 4 and one over 1 to 3 shrinks
      // to 1 to 2. One in row 2 alone ends with its bottom above its top and goes, as does one
      // that shrinks to a single cell.
      if (m.top > row)
        --m.top;
      if (m.bottom >= row)
        --m.bottom;
      if (m.bottom < m.top || (m.bottom == m.top && m.left == m.right))
        gone.push_back(i);
    }
    // Removal waits until all blocks were adjusted, since it changes the indices that the loop
    // goes by.
    RemoveMerges(gone);
    return S_OK;
  }
  HRESULT SetPosition(const KyGePoint3d& point) override {
    Record("IKyTable::SetPosition", {ArgDouble(point.x) + u"," + ArgDouble(point.y) + u"," + ArgDouble(point.z)});
    m_position = point;
    JoinDrawing();
    return S_OK;
  }
  int GetSettingB() override { return m_settingB; }
  HRESULT SetSettingB(int value) override {
    m_settingB = value;
    return S_OK;
  }
  // Sets the cells present now. A row put in later by InsertRowAt starts with the height of a
  // fresh cell.
  HRESULT SetTextHeight(float height) override {
    for (auto& row : m_grid.cells)
      for (TableCell& cell : row)
        cell.height = height;
    return S_OK;
  }

  // ---- IKyTable, cell by cell
  HRESULT setColumnCount(int count) override {
    Record("IKyTable::setColumnCount", {ArgInt(count)});
    if (count < 0 || count > kMaxColumns)
      return E_INVALIDARG;
    m_grid.widths.resize(static_cast<size_t>(count), 20);
    // Rows are resized along with the widths, because Inside checks only the widths before Cell
    // goes into a row.
    for (auto& row : m_grid.cells)
      row.resize(static_cast<size_t>(count));
    // A block that reaches beyond the new edge is dissolved as a whole, not cut to fit.
    DropMergesOutside();
    return S_OK;
  }
  HRESULT setRowCount(int count) override {
    Record("IKyTable::setRowCount", {ArgInt(count)});
    if (count < 0 || count > kMaxRows * 10)
      return E_INVALIDARG;
    m_grid.heights.resize(static_cast<size_t>(count), 8);
    // Added rows get a cell for each present column, so the grid stays rectangular.
    m_grid.cells.resize(static_cast<size_t>(count), std::vector<TableCell>(m_grid.widths.size()));
    DropMergesOutside();
    return S_OK;
  }
  int getRowCount() override { return GetRowCount(); }
  HRESULT setColumnWidth(int column, int width) override {
    if (column < 0 || static_cast<size_t>(column) >= m_grid.widths.size())
      return E_INVALIDARG;
    m_grid.widths[static_cast<size_t>(column)] = width;
    return S_OK;
  }
  HRESULT setRowHeight(int row, int height) override { return SetRowHeight(row, height); }
  HRESULT setCellAlignment(int row, int column, int code) override { return SetCellAlignment(row, column, code); }
  HRESULT setCellBorder(int row, int column, int sides, int metricB, int metricA) override {
    // sides is a sum of the bits 1, 2, 4 and 8, and any other bit is refused.
    if (!Inside(m_grid, row, column) || sides & ~15)
      return E_INVALIDARG;
    // Bit number and border index agree with SideIndex: sides 5 sets the borders 0 and 2.
    for (int index = 0; index < 4; ++index)
      if (sides & (1 << index)) {
        TableCell& cell = Cell(row, column);
        cell.border[index] = true;
        // The arguments come with B before A, the other way round than in SetCellBorder.
        cell.borderA[index] = metricA;
        cell.borderB[index] = metricB;
      }
    return S_OK;
  }
  HRESULT setCellTextHeight(int row, int column, float height) override {
    return SetCellTextHeight(row, column, height);
  }
  HRESULT setCellTextStyle(int row, int column, const WCHAR* style) override {
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    Cell(row, column).style = style ? std::u16string(style) : std::u16string();
    return S_OK;
  }
  HRESULT setCellTextMetric(int row, int column, int metric) override {
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    Cell(row, column).textMetric = metric;
    return S_OK;
  }
  HRESULT setCellText(int row, int column, const WCHAR* text) override { return SetCellText(row, column, text); }
  HRESULT setCellFormat(int row, int column, int format) override {
    Record("IKyTable::setCellFormat", {ArgInt(row), ArgInt(column), ArgInt(format)});
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    Cell(row, column).format = format;
    return S_OK;
  }
  HRESULT mergeCells(const int* range, int row, int column) override {
    if (!range)
      return E_POINTER;
    Record("IKyTable::mergeCells",
           {ArgInt(range[0]), ArgInt(range[1]), ArgInt(range[2]), ArgInt(range[3]), ArgInt(row), ArgInt(column)});
    // The four numbers are left, top, right and bottom, both ends included.
    const RECT block{range[0], range[1], range[2], range[3]};
    if (block.left > block.right || block.top > block.bottom || !Inside(m_grid, block.top, block.left) ||
        !Inside(m_grid, block.bottom, block.right) || !Holds(block, row, column))
      return E_INVALIDARG;
    // The block shows the chosen cell's text from its first cell; borders stay each cell's.
    const std::u16string shown = Cell(row, column).text;
    if (!MergeRange(block))
      return E_INVALIDARG;
    // The first cell's own text is replaced, while the other cells keep theirs under the block,
    // where GetCellText still reads them.
    Cell(block.top, block.left).text = shown;
    return S_OK;
  }

  // ---- IKyTableEntity
  HRESULT refresh() override {
    Record("IKyTable::redraw", {});
    // Nothing is drawn here; the count lets Image report how often a redraw was asked for.
    ++m_redraws;
    return S_OK;
  }
  // An erased table answers with the empty id.
  HRESULT getDocumentId(kyrWorkID* id) override {
    Record("IKyEntityRecord::getDocumentId", {});
    if (!id)
      return E_POINTER;
    *id = m_erased ? kyrWorkID() : StoredIdOf(this);
    return S_OK;
  }
  int getDraftingStandard() override {
    Record("IKyEntityRecord::getDraftingStandard", {});
    return GetState().setup.currentStandard;
  }
  int getColumnCount() override { return GetColumnCount(); }
  double getColumnWidth(int column) override { return GetColumnWidth(column); }
  double getScale() override { return 1.0; }
  HRESULT setPosition(int /*reserved*/, const KyGePoint3d& point) override { return SetPosition(point); }
  HRESULT getBoundingBox(KyGePoint3d* min, KyGePoint3d* max) override {
    if (!min || !max)
      return E_POINTER;
    // The position is the top left corner and rows run downwards. At (10, 50) with widths 20 and
    // 20 and heights 8 and 8, the box goes from (10, 34) to (50, 50).
    const double width = Sum(m_grid.widths);
    const double height = Sum(m_grid.heights);
    *min = KyGePoint3d(m_position.x, m_position.y - height, m_position.z);
    *max = KyGePoint3d(m_position.x + width, m_position.y, m_position.z);
    return S_OK;
  }
  HRESULT transformBy(const KyGeVector3d& offset) override {
    Record("IKyTable::transformBy", {ArgDouble(offset.x) + u"," + ArgDouble(offset.y) + u"," + ArgDouble(offset.z)});
    m_position = KyGePoint3d(m_position.x + offset.x, m_position.y + offset.y, m_position.z + offset.z);
    JoinDrawing();
    return S_OK;
  }
  HRESULT erase() override {
    Record("IKyTable::erase", {});
    // Set before the manager is called, so that from here on JoinDrawing does not put the table
    // back.
    m_erased = true;
    // Holds the table while eraseObject runs, whatever references that call gives up.
    AddRef();
    ObjManagerService()->eraseObject(this);
    Release();
    return S_OK;
  }
  int placeInteractive(int mode, int flags) override {
    Record("IKyTable::placeInteractive", {ArgInt(mode), ArgInt(flags)});
    GetState().prompts.push_back(u"place the table");
    // Takes answers until a point is picked. A move is passed over, while a missing, unreadable,
    // Enter or cancel answer ends with -1 and leaves the table where it was.
    for (;;) {
      kywin::PumpUiFor(kywin::AnswerKind::Pick);
      const std::optional<kywin::Answer> queued = kywin::TakeAnswer(kywin::AnswerKind::Pick);
      if (!queued)
        return -1;
      const std::optional<PickAnswer> answer = ParsePickAnswer(queued->value, queued->text);
      if (!answer || answer->kind == PickAnswer::Cancel || answer->kind == PickAnswer::Enter)
        return -1;
      if (answer->kind == PickAnswer::Move)
        continue;
      m_position = answer->point;
      JoinDrawing();
      return 0;
    }
  }
  HRESULT getCellTextStyle(int row, int column, KyrStringW* name) override {
    if (!name)
      return E_POINTER;
    *name = KyrStringW();
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    *name = KyrStringW(Cell(row, column).style.c_str());
    return S_OK;
  }
  double getCellWidthFactor(int row, int column) override {
    return Inside(m_grid, row, column) ? Cell(row, column).widthFactor : 0.0;
  }
  double getCellOblique(int row, int column) override {
    return Inside(m_grid, row, column) ? Cell(row, column).oblique : -10.0;
  }
  double getCellTextMetric(int /*row*/, int /*column*/) override { return 0.0; }
  HRESULT InsertRows(int row, int /*reserved*/, int count, bool /*copyFormat*/) override {
    Record("IKyTableEntity::InsertRows", {ArgInt(row), ArgInt(count)});
    // Unlike in InsertRowAt the row must exist, because it serves as the pattern for the new ones.
    if (row < 0 || static_cast<size_t>(row) >= m_grid.heights.size() || count < 1 ||
        m_grid.heights.size() + static_cast<size_t>(count) > static_cast<size_t>(kMaxRows) * 10)
      return E_INVALIDARG;
    const size_t at = static_cast<size_t>(row);
    for (int i = 0; i < count; ++i) {
      // The new row goes in before its pattern, so after each turn the same position holds an
      // equal row and can be copied again. Texts and formats are copied as well.
      m_grid.heights.insert(m_grid.heights.begin() + static_cast<long>(at), m_grid.heights[at]);
      std::vector<TableCell> copy = m_grid.cells[at];
      m_grid.cells.insert(m_grid.cells.begin() + static_cast<long>(at), std::move(copy));
    }
    // One call covers all the new rows, as the index is still the one from before the loop.
    ShiftMerges(row, count);
    return S_OK;
  }
  HRESULT setCellCode1(int row, int column, int code) override {
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    Cell(row, column).code1 = code;
    return S_OK;
  }
  HRESULT setCellCode2(int row, int column, int code) override {
    if (!Inside(m_grid, row, column))
      return E_INVALIDARG;
    Cell(row, column).code2 = code;
    return S_OK;
  }

  // ---- IKyGraphicsObject
  void setFactorA(double) override {}
  double getFactorA() override { return 1.0; }
  void setFactorB(double) override {}
  double getFactorB() override { return 1.0; }
  HRESULT getProperty(const WCHAR* name, KYRVariant* value, DWORD /*flags*/) override {
    if (!name || !value)
      return E_POINTER;
    // An unknown name gives E_FAIL and leaves the value as it was.
    const auto found = m_properties.find(name);
    if (found == m_properties.end())
      return E_FAIL;
    *value = found->second;
    return S_OK;
  }
  HRESULT setProperty(const WCHAR* name, const KYRVariant& value, DWORD flags) override {
    Record("IKyTable::setProperty",
           {ArgText(name), std::u16string(static_cast<const WCHAR*>(value.ToString())), ArgHex(flags)});
    if (!name)
      return E_POINTER;
    m_properties[name] = value;
    return S_OK;
  }

  // The stored state: one chunk of the table's grid, place, setting and properties.
  HRESULT Save(IKyrStream* s) const {
    HRESULT hr = s->beginChunk(kStateChunk, 0, 0);
    // Keeps the first failure. Its argument is evaluated before the call, so later writes still
    // run, but their results cannot hide it.
    auto put = [&](HRESULT step) {
      if (SUCCEEDED(hr))
        hr = step;
    };
    put(s->writePoint(m_position));
    put(s->writeInt(m_settingB));
    put(s->writeInt(static_cast<LONG>(m_grid.widths.size())));
    for (const int w : m_grid.widths)
      put(s->writeInt(w));
    put(s->writeInt(static_cast<LONG>(m_grid.heights.size())));
    for (const int h : m_grid.heights)
      put(s->writeInt(h));
    for (const auto& row : m_grid.cells)
      for (const TableCell& cell : row) {
        put(s->writeText(cell.text.c_str()));
        put(s->writeText(cell.style.c_str()));
        put(s->writeDouble(cell.height));
        put(s->writeDouble(cell.widthFactor));
        put(s->writeDouble(cell.oblique));
        // Load names these seven fields in the same order.
        for (const int v :
             {cell.margin, cell.alignmentCode, cell.alignment, cell.code1, cell.code2, cell.textMetric, cell.format})
          put(s->writeInt(v));
        for (int side = 0; side < 4; ++side) {
          put(s->writeBool(cell.border[side]));
          put(s->writeInt(cell.borderA[side]));
          put(s->writeInt(cell.borderB[side]));
        }
      }
    put(s->writeInt(static_cast<LONG>(m_grid.merges.size())));
    for (const RECT& m : m_grid.merges)
      for (const LONG v : {m.left, m.top, m.right, m.bottom})
        put(s->writeInt(v));
    put(s->writeInt(static_cast<LONG>(m_properties.size())));
    for (const auto& [name, value] : m_properties) {
      put(s->writeText(name.c_str()));
      put(s->writeVariant(value));
    }
    put(s->endChunk());
    return hr;
  }
  // Takes a state Save wrote; false (the table unchanged) for anything that is not one.
  bool Load(IKyrStream* s, std::u16string& problem) {
    WORD major = 0;
    WORD minor = 0;
    DWORD reserved = 0;
    // The major number marks the chunk as table state, and the minor one tested below serves as
    // its version, which Save writes as 0.
    if (FAILED(s->readChunk(&major, &minor, &reserved)) || major != kStateChunk) {
      problem = u"no table state";
      return false;
    }
    if (minor != 0) {
      problem = u"table state of an unknown version " + ArgInt(minor);
      return false;
    }
    bool ok = true;
    // After the first failure the readers give 0 without touching the stream, so the code below
    // can go on and test ok where it matters. A value outside its limits counts as a failure too.
    auto readInt = [&](LONG low, LONG high) {
      LONG v = 0;
      if (!ok || FAILED(s->readInt(&v)) || v < low || v > high)
        ok = false;
      return ok ? static_cast<int>(v) : 0;
    };
    auto readDouble = [&](double low, double high) {
      double v = 0;
      // Written as a negated range test because comparisons with NaN are false: NaN is refused
      // this way, while two tests for too low and too high would let it through.
      if (!ok || FAILED(s->readDouble(&v)) || !(v >= low && v <= high))
        ok = false;
      return ok ? v : 0.0;
    };
    auto readText = [&] {
      KyrStringW text;
      if (!ok || FAILED(s->readText(&text)))
        ok = false;
      return ok ? std::u16string(static_cast<const WCHAR*>(text)) : std::u16string();
    };
    // Everything is read into locals and moved into the table at the very end, which keeps the
    // table unchanged on a failure.
    TableGrid grid;
    KyGePoint3d position;
    if (FAILED(s->readPoint(&position)) || !std::isfinite(position.x) || !std::isfinite(position.y) ||
        !std::isfinite(position.z))
      ok = false;
    const int settingB = readInt(INT_MIN, INT_MAX);
    const int columns = readInt(0, kMaxColumns);
    for (int c = 0; ok && c < columns; ++c)
      grid.widths.push_back(readInt(0, kMaxSize));
    const int rows = readInt(0, kMaxRows * 10);
    for (int r = 0; ok && r < rows; ++r)
      grid.heights.push_back(readInt(0, kMaxSize));
    // Every cell takes some bytes: a count of cells beyond what is left cannot be sound.
    for (int r = 0; ok && r < rows; ++r) {
      // Cells are made one row at a time and the loop stops at the first failed read, so a false
      // row count does not claim memory for all its rows.
      grid.cells.emplace_back(static_cast<size_t>(columns));
      for (TableCell& cell : grid.cells.back()) {
        cell.text = readText();
        cell.style = readText();
        cell.height = static_cast<float>(readDouble(-1e6, 1e6));
        cell.widthFactor = readDouble(-1e6, 1e6);
        cell.oblique = readDouble(-1e6, 1e6);
        for (int* v : {&cell.margin, &cell.alignmentCode, &cell.alignment, &cell.code1, &cell.code2, &cell.textMetric,
                       &cell.format})
          *v = readInt(INT_MIN, INT_MAX);
        for (int side = 0; ok && side < 4; ++side) {
          bool on = false;
          if (FAILED(s->readBool(&on)))
            ok = false;
          cell.border[side] = on;
          cell.borderA[side] = readInt(INT_MIN, INT_MAX);
          cell.borderB[side] = readInt(INT_MIN, INT_MAX);
        }
        if (!ok)
          break;
      }
    }
    const int merges = readInt(0, kMaxRows * 10);
    for (int i = 0; ok && i < merges; ++i) {
      RECT m{};
      // These limits are only coarse; the test with Inside below holds the corners to the grid
      // just read.
      m.left = readInt(0, kMaxColumns);
      m.top = readInt(0, kMaxRows * 10);
      m.right = readInt(0, kMaxColumns);
      m.bottom = readInt(0, kMaxRows * 10);
      if (ok &&
          (m.left > m.right || m.top > m.bottom || !Inside(grid, m.top, m.left) || !Inside(grid, m.bottom, m.right)))
        ok = false;
      // Blocks of a saved state may not share a cell, so each cell read back belongs to at most
      // one.
      for (const RECT& other : grid.merges)
        if (ok && Overlap(other, m))
          ok = false;
      grid.merges.push_back(m);
    }
    std::map<std::u16string, KYRVariant> properties;
    const int count = readInt(0, 100000);
    for (int i = 0; ok && i < count; ++i) {
      std::u16string name = readText();
      KYRVariant value;
      if (!ok || FAILED(s->readVariant(&value)))
        ok = false;
      // Of two properties with the same name the later one stays.
      properties[name] = value;
    }
    if (!ok || FAILED(s->endReadChunk())) {
      problem = u"a table state cut short or out of its bounds";
      return false;
    }
    m_grid = std::move(grid);
    // Needs the new grid in place, since it takes its size and blocks from there.
    IndexMerges();
    m_position = position;
    m_settingB = settingB;
    m_properties = std::move(properties);
    return true;
  }
  void SetId(const kyrWorkID& id) { m_id = id; }

  // A copy for the host program, with the properties as text, so it stays valid after the table
  // has changed or gone.
  TableImage Image() const {
    TableImage image;
    image.grid = m_grid;
    image.position = m_position;
    for (const auto& [name, value] : m_properties) {
      std::u16string text = static_cast<const WCHAR*>(value.ToString());
      if (value.GetType() == KYRVT_WORKID)
        text = ArgWorkId(value.GetWorkId());
      // A database node id travels as a double that holds its bits.
      if (value.GetType() == KYRVT_DOUBLE && name == u"Specification table template UID")
        text = u"node " + ArgHex(std::bit_cast<ULONGLONG>(value.GetDouble()));
      image.properties.emplace_back(name, text);
    }
    image.settingB = m_settingB;
    image.redraws = m_redraws;
    image.erased = m_erased;
    return image;
  }

private:
  ~Table() override {
    auto& tables = LiveTables();
    // A freed table left in the list could be matched by FindLive and then used.
    tables.erase(std::remove(tables.begin(), tables.end(), this), tables.end());
  }

  // Takes a single side only: a sum such as 3 gives -1, unlike in setCellBorder, which accepts
  // several at once.
  static int SideIndex(int side) {
    switch (side) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
  }
  template <class T> static double Sum(const std::vector<T>& values) {
    // A double holds totals beyond an int: 100000 rows of height 100000 add up to 10000000000.
    double sum = 0;
    for (const T value : values)
      sum += value;
    return sum;
  }
  // Does no checking of its own, so callers test the place with Inside first.
  TableCell& Cell(int row, int column) { return m_grid.cells[static_cast<size_t>(row)][static_cast<size_t>(column)]; }
  // Merged blocks that no longer lie inside the grid are dissolved.
  void DropMergesOutside() {
    auto& merges = m_grid.merges;
    // When the grid shrinks, the far corner is the first part of a block to fall outside, so
    // testing that corner is enough.
    merges.erase(
        std::remove_if(merges.begin(), merges.end(), [&](const RECT& m) { return !Inside(m_grid, m.bottom, m.right); }),
        merges.end());
    // Both the grid's size and the numbering of the blocks may have changed, so the index is built
    // anew.
    IndexMerges();
  }
  // Changing this number would make Load refuse the states saved so far.
  static constexpr WORD kStateChunk = 0x7AB1;
  // count rows were put in at row: blocks below move, blocks across the row grow over the new
  // rows. Only the blocks that reach the row are looked at (an export adds its rows near the end).
  void ShiftMerges(int row, int count) {
    const size_t at = static_cast<size_t>(row);
    std::vector<int> reaching;
    std::vector<char> seen(m_grid.merges.size(), 0);
    // For a row added at the end this loop does not run, so no block changes and the new index row
    // holds only -1.
    for (size_t r = at; r < m_mergeOf.size(); ++r)
      for (const int i : m_mergeOf[r])
        if (i >= 0 && !seen[static_cast<size_t>(i)]) {
          seen[static_cast<size_t>(i)] = 1;
          reaching.push_back(i);
        }
    // The new rows' cells lie in the blocks across the row.
    std::vector<int> across(m_grid.widths.size(), -1);
    for (const int i : reaching) {
      RECT& m = m_grid.merges[static_cast<size_t>(i)];
      // Of several blocks over a column the lowest index wins, the same rule as in Mark.
      if (m.top < row)
        for (LONG c = std::max<LONG>(m.left, 0); c <= std::min<LONG>(m.right, static_cast<LONG>(across.size()) - 1);
             ++c)
          if (across[static_cast<size_t>(c)] < 0 || across[static_cast<size_t>(c)] > i)
            across[static_cast<size_t>(c)] = i;
      // With 2 rows put in at row 3, a block over rows 3 to 5 moves to 5 to 7, and one over 1 to 4
      // grows to 1 to 6. A block ending in row 2 was not collected and stays.
      if (m.top >= row)
        m.top += count;
      m.bottom += count;
    }
    // Comes last because the scan above needs the former row numbers. The other index rows move
    // down with their blocks, so their entries still hold.
    m_mergeOf.insert(m_mergeOf.begin() + static_cast<long>(at), static_cast<size_t>(count), across);
  }
  // Which block holds each cell, from the blocks themselves.
  void IndexMerges() {
    m_mergeOf.assign(m_grid.heights.size(), std::vector<int>(m_grid.widths.size(), -1));
    for (size_t i = 0; i < m_grid.merges.size(); ++i)
      Mark(m_grid.merges[i], static_cast<int>(i));
  }
  // A block may reach past the grid's edges (a host's template may hold one), and where blocks
  // overlap a cell is the first one's, as a scan of the blocks in order finds it.
  void Mark(const RECT& m, int index) {
    const LONG rows = static_cast<LONG>(m_mergeOf.size()), columns = static_cast<LONG>(m_grid.widths.size());
    for (LONG r = std::max<LONG>(m.top, 0); r <= std::min<LONG>(m.bottom, rows - 1); ++r)
      for (LONG c = std::max<LONG>(m.left, 0); c <= std::min<LONG>(m.right, columns - 1); ++c) {
        int& at = m_mergeOf[static_cast<size_t>(r)][static_cast<size_t>(c)];
        // Keeping the lower index makes the outcome independent of the order in which blocks are
        // marked, which RemoveMerges uses when it marks blocks with new, lower numbers.
        if (at < 0 || at > index)
          at = index;
      }
  }
  // The blocks holding a cell of the range (clipped to the grid) that `take` accepts, each once.
  template <class Take> std::vector<int> MergesIn(const RECT& range, Take take) const {
    std::vector<int> found;
    const long long rows = static_cast<long long>(m_mergeOf.size()),
                    columns = static_cast<long long>(m_grid.widths.size());
    // Clipping the range first means that a huge one costs no more than a walk over the whole
    // grid.
    for (long long r = std::max<long long>(range.top, 0); r <= std::min<long long>(range.bottom, rows - 1); ++r)
      for (long long c = std::max<long long>(range.left, 0); c <= std::min<long long>(range.right, columns - 1); ++c) {
        const int i = m_mergeOf[static_cast<size_t>(r)][static_cast<size_t>(c)];
        if (i >= 0 && std::find(found.begin(), found.end(), i) == found.end() &&
            take(m_grid.merges[static_cast<size_t>(i)]))
          found.push_back(i);
      }
    return found;
  }
  // The blocks with a cell in the row or below it.
  std::vector<int> MergesFromRow(int row) const {
    std::vector<int> found;
    // One flag for each block keeps the test cheap, since this walk may pass many cells of the
    // same block.
    std::vector<char> seen(m_grid.merges.size(), 0);
    for (size_t r = static_cast<size_t>(row); r < m_mergeOf.size(); ++r)
      for (const int i : m_mergeOf[r])
        if (i >= 0 && !seen[static_cast<size_t>(i)]) {
          seen[static_cast<size_t>(i)] = 1;
          found.push_back(i);
        }
    return found;
  }
  // Takes the blocks away, keeping the others in their order: the cells of those after the first
  // one taken are marked with their new places.
  void RemoveMerges(std::vector<int> indices) {
    if (indices.empty())
      return;
    // In ascending order, the first index tells where renumbering starts, and going backwards
    // gives the order for erasing.
    std::sort(indices.begin(), indices.end());
    auto& merges = m_grid.merges;
    for (const int i : indices) {
      // Cells are cleared while the old numbers still hold, and only where the cell is marked with
      // this block, so one that overlaps it keeps its cells.
      const RECT& m = merges[static_cast<size_t>(i)];
      // A block cut short by a deleted row may reach past the grid's end no longer.
      for (LONG r = std::max<LONG>(m.top, 0); r <= m.bottom && static_cast<size_t>(r) < m_mergeOf.size(); ++r)
        for (LONG c = std::max<LONG>(m.left, 0); c <= m.right && static_cast<size_t>(c) < m_grid.widths.size(); ++c)
          if (m_mergeOf[static_cast<size_t>(r)][static_cast<size_t>(c)] == i)
            m_mergeOf[static_cast<size_t>(r)][static_cast<size_t>(c)] = -1;
    }
    // Erasing from the highest index down leaves the lower ones still to be erased in their
    // places.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
      merges.erase(merges.begin() + *it);
    // After block 1 of 0, 1 and 2 is taken, block 2 becomes 1. Its cells still hold 2, and Mark
    // replaces that because the new number is lower.
    for (size_t i = static_cast<size_t>(indices.front()); i < merges.size(); ++i)
      Mark(merges[i], static_cast<int>(i));
  }
  // A table joins the active drawing when it is first committed, moved or placed.
  void JoinDrawing() {
    // An erased table can still be moved, but it does not return to the drawing.
    if (!m_erased)
      ObjManagerService()->addObject(this);
  }

  kyrWorkID m_id;
  TableGrid m_grid;
  // For each cell (row by row, as m_grid.cells), the index in m_grid.merges of the block that
  // holds it, or -1: a cell's block is found at once, however many blocks the table holds.
  std::vector<std::vector<int>> m_mergeOf;
  KyGePoint3d m_position;
  std::map<std::u16string, KYRVariant> m_properties;
  int m_settingB = 0;
  int m_redraws = 0;
  bool m_erased = false;
};

// Compares addresses only and does not follow the pointer, so one to a freed or foreign object is
// simply not found. All four bases are tried, as a caller may hold any of these interfaces.
Table* FindLive(IUnknown* object) {
  if (!object)
    return nullptr;
  for (Table* table : LiveTables())
    if (static_cast<IKyTable*>(table) == object || static_cast<IKyObject*>(table) == object ||
        static_cast<IKyTableEntity*>(table) == object || static_cast<IKyGraphicsObject*>(table) == object)
      return table;
  return nullptr;
}

} // namespace

HRESULT CreateTable(IKyObject** out) {
  Table* table = new Table;
  *out = table; // null when the allocator had no memory
  return table ? S_OK : E_OUTOFMEMORY;
}

bool IsHostTable(IKyObject* object) { return FindLive(object) != nullptr; }

// False when the object is no live table or when any step of the writing fails.
bool SaveHostTable(IKyObject* object, std::vector<BYTE>& bytes) {
  Table* table = FindLive(object);
  IKyrStream* stream = nullptr;
  if (!table || FAILED(kyrCreateStream(&stream, 0)) || !stream)
    return false;
  const bool ok = SUCCEEDED(table->Save(stream)) && SUCCEEDED(StreamGetBytes(stream, bytes));
  stream->Release();
  return ok;
}

IKyObject* LoadHostTable(const kyrWorkID& id, const std::vector<BYTE>& bytes, std::u16string& problem) {
  IKyrStream* stream = nullptr;
  if (FAILED(kyrCreateStream(&stream, 0)) || !stream) {
    problem = u"no stream";
    return nullptr;
  }
  Table* table = nullptr;
  if (SUCCEEDED(StreamSetBytes(stream, bytes.data(), bytes.size())) && SUCCEEDED(stream->seek(0, KYRSTM_SEEK_START))) {
    table = new Table;
    // On failure Load has set the problem text, and the new table is given up through Release,
    // since its destructor is private.
    if (!table->Load(stream, problem)) {
      static_cast<IKyObject*>(table)->Release();
      table = nullptr;
    } else {
      // Replaces the fresh id from the constructor with the caller's.
      table->SetId(id);
    }
  } else {
    problem = u"unreadable table state";
  }
  stream->Release();
  return table;
}

} // namespace kytyp::host

namespace kytyp {

// Replaces a template already stored under the id. Tables that loaded the former one keep their
// own copy.
void SetTableTemplate(ULONGLONG nodeId, const std::u16string& cells) {
  host::GetState().tableGrids[nodeId] = host::GridFromCells(cells);
}

void SetTableTemplateGrid(ULONGLONG nodeId, const TableGrid& grid) { host::GetState().tableGrids[nodeId] = grid; }

// Reads one statement a line: columns first and once, then row, merge and format, which may refer
// only to rows already given. "columns 20 30", "row 8 | a | b" and "merge 0 0 1 0" make one row
// whose two cells form a block. Empty lines and those starting with # are passed over but counted.
bool ParseTableTemplateText(const std::string& text, TableGrid* grid, std::string* error) {
  using namespace host;
  TableGrid made;
  bool haveColumns = false;
  // Which cells a merged block holds, row by row: an overlap is found in the block's own cells.
  std::vector<std::vector<bool>> merged;
  size_t cells = 0;
  int number = 0;
  // Names the line being read; for the checks after the loop that is the last line of the text.
  auto fail = [&](const std::string& why) {
    if (error)
      *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  // Line by line, each piece taken where it stands: a long row is never copied again for each cell.
  for (size_t at = 0; at < text.size();) {
    // The last line may lack its line end: find then gives npos, the minimum turns that into the
    // text's length, and the step past it ends the loop.
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string trimmed = Trim(text.substr(at, end - at));
    at = end + 1;
    ++number;
    if (trimmed.empty() || trimmed[0] == '#')
      continue;
    // Only the part before the first bar is split into words, so spaces inside the cell texts are
    // kept.
    const size_t bar = trimmed.find('|');
    const std::vector<std::string> words = Words(trimmed.substr(0, bar));
    // This is a line that begins with a bar.
    if (words.empty())
      return fail("a line without a statement");
    const std::string& verb = words[0];
    if (verb == "columns") {
      if (haveColumns)
        return fail("columns given twice");
      // The verb is one of the words, so the widths number one less. The test for fewer than two
      // comes first and rules out a line without widths.
      if (bar != std::string::npos || words.size() < 2 || words.size() - 1 > static_cast<size_t>(kMaxColumns))
        return fail("columns needs 1 to 1000 widths");
      for (size_t i = 1; i < words.size(); ++i) {
        long width = 0;
        if (!ReadInt(words[i], 1, kMaxSize, &width))
          return fail("bad column width '" + words[i] + "'");
        made.widths.push_back(static_cast<int>(width));
      }
      haveColumns = true;
      continue;
    }
    if (!haveColumns)
      return fail("columns must come first");
    if (verb == "row") {
      long height = 0;
      if (words.size() != 2 || !ReadInt(words[1], 1, kMaxSize, &height))
        return fail("row needs a height 1 to 100000");
      if (made.heights.size() >= static_cast<size_t>(kMaxRows))
        return fail("more than 10000 rows");
      // What a template makes is bounded as its bytes are: each cell is a record of its own.
      if (cells + made.widths.size() > kMaxTemplateCells)
        return fail("more than " + std::to_string(kMaxTemplateCells) + " cells (rows times columns)");
      // Counted before the row is made, so a text over the limit is refused without the memory for
      // it.
      cells += made.widths.size();
      std::vector<TableCell> row(made.widths.size());
      if (bar != std::string::npos) {
        size_t column = 0;
        // Each bar starts a cell, so "row 8 | a |" gives "a" and an empty cell. Fewer texts than
        // columns leave the rest empty, while more are refused.
        for (size_t from = bar + 1;;) {
          const size_t next = trimmed.find('|', from);
          if (column >= row.size())
            return fail("more cells than columns");
          row[column++].text = kywin::Utf8ToUtf16(
              Trim(trimmed.substr(from, next == std::string::npos ? std::string::npos : next - from)));
          if (next == std::string::npos)
            break;
          from = next + 1;
        }
      }
      made.heights.push_back(static_cast<int>(height));
      made.cells.push_back(std::move(row));
      // Grows with the rows, so the merge checks can use a row and column that passed Inside
      // directly.
      merged.emplace_back(made.widths.size(), false);
    } else if (verb == "merge") {
      long v[4] = {};
      if (words.size() != 5 || bar != std::string::npos)
        return fail("merge needs LEFT TOP RIGHT BOTTOM");
      for (size_t i = 0; i < 4; ++i)
        if (!ReadInt(words[i + 1], 0, kMaxRows, &v[i]))
          return fail("bad merge corner '" + words[i + 1] + "'");
      // The corners count from 0 and are included, as in the blocks of a table.
      const RECT range{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]),
                       static_cast<LONG>(v[3])};
      if (range.left > range.right || range.top > range.bottom || !Inside(made, range.top, range.left) ||
          !Inside(made, range.bottom, range.right))
        return fail("merge outside the rows given so far");
      for (LONG r = range.top; r <= range.bottom; ++r)
        for (LONG c = range.left; c <= range.right; ++c)
          if (merged[static_cast<size_t>(r)][static_cast<size_t>(c)])
            return fail("merge overlaps an earlier one");
      // A merge of one cell is checked like any other but adds no block.
      if (range.left == range.right && range.top == range.bottom)
        continue;
      for (LONG r = range.top; r <= range.bottom; ++r)
        for (LONG c = range.left; c <= range.right; ++c)
          merged[static_cast<size_t>(r)][static_cast<size_t>(c)] = true;
      made.merges.push_back(range);
    } else if (verb == "format") {
      long row = 0;
      long column = 0;
      double height = 0;
      double factor = 0;
      long margin = 0;
      if (words.size() != 7 || bar != std::string::npos)
        return fail("format needs ROW COLUMN STYLE HEIGHT WIDTHFACTOR MARGIN");
      // The row and column are read within fixed limits first, so the casts to int for Inside lose
      // nothing.
      if (!ReadInt(words[1], 0, kMaxRows, &row) || !ReadInt(words[2], 0, kMaxColumns, &column) ||
          !Inside(made, static_cast<int>(row), static_cast<int>(column)))
        return fail("format of a cell not given so far");
      if (!ReadReal(words[4], 0, 1000, &height) || !ReadReal(words[5], 0, 100, &factor) ||
          !ReadInt(words[6], 0, kMaxSize, &margin))
        return fail("bad height, width factor or margin");
      TableCell& cell = made.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
      // A dash stands for no style, since an empty word could not be written between spaces.
      cell.style = words[3] == "-" ? std::u16string() : kywin::Utf8ToUtf16(words[3]);
      cell.height = static_cast<float>(height);
      cell.widthFactor = factor;
      cell.margin = static_cast<int>(margin);
    } else {
      return fail("unknown statement '" + verb + "'");
    }
  }
  if (!haveColumns)
    return fail("no columns");
  if (made.heights.empty())
    return fail("no rows");
  // The grid is written only after the whole text was accepted. With a null grid the call only
  // checks the text.
  if (grid)
    *grid = std::move(made);
  return true;
}

bool LoadTableTemplateFile(ULONGLONG nodeId, const std::string& path, std::string* error) {
  // The bytes and the cells are bounded; the file's text goes before the grid is stored, so that
  // the least is held at once.
  TableGrid grid;
  {
    std::string content, reason;
    if (!kywin::ReadWholeFile(path, kMaxTemplateFileBytes, content, reason)) {
      if (error)
        *error = "cannot read " + path + ": " + reason;
      return false;
    }
    if (!ParseTableTemplateText(content, &grid, error))
      return false;
  }
  // Reached only after a full success, so a bad file leaves an earlier template under this id in
  // place.
  host::GetState().tableGrids[nodeId] = std::move(grid);
  return true;
}

bool GetTableImage(IUnknown* table, TableImage* image) {
  // Goes through the list of live tables, so a pointer to anything else gives false.
  host::Table* live = host::FindLive(table);
  if (!live || !image)
    return false;
  *image = live->Image();
  return true;
}

std::string DumpTable(const TableImage& image) {
  using host::Fmt;
  std::ostringstream out;
  const TableGrid& grid = image.grid;
  // Totals are kept as doubles, since many large rows can exceed an int.
  double width = 0;
  double height = 0;
  for (const int w : grid.widths)
    width += w;
  for (const int h : grid.heights)
    height += h;
  out << "  " << grid.heights.size() << " rows x " << grid.widths.size() << " columns, " << Fmt(width) << " x "
      << Fmt(height) << " at (" << Fmt(image.position.x) << ", " << Fmt(image.position.y) << ")";
  if (image.settingB)
    out << ", setting " << image.settingB;
  out << "\n  widths";
  for (const int w : grid.widths)
    out << ' ' << w;
  out << '\n';
  for (size_t r = 0; r < grid.cells.size(); ++r) {
    out << "  " << r << " [" << grid.heights[r] << "]";
    for (size_t c = 0; c < grid.cells[r].size(); ++c)
      out << (c ? " | " : " ") << kywin::Utf16ToUtf8(grid.cells[r][c].text, kywin::BadText::Keep);
    out << '\n';
  }
  for (const RECT& m : grid.merges)
    out << "  merge " << m.left << ' ' << m.top << ' ' << m.right << ' ' << m.bottom << '\n';
  for (size_t r = 0; r < grid.cells.size(); ++r)
    for (size_t c = 0; c < grid.cells[r].size(); ++c) {
      const TableCell& cell = grid.cells[r][c];
      // Only cells that differ from the plain state get a line here, and an alignment of -1 counts
      // as plain.
      if (cell.code1 || cell.code2 || cell.alignment != -1)
        out << "  cell " << r << ' ' << c << " codes " << cell.code1 << ' ' << cell.code2 << " align " << cell.alignment
            << '\n';
      if (cell.textMetric || cell.format)
        out << "  text " << r << ' ' << c << " style \"" << kywin::Utf16ToUtf8(cell.style, kywin::BadText::Keep)
            << "\" height " << Fmt(cell.height) << " metric " << cell.textMetric << " format " << cell.format << '\n';
      // Turns the index back into the side number that SetCellBorder takes, so index 2 prints as
      // side 4. The second value prints as unsigned: -1 appears as 4294967295.
      for (int s = 0; s < 4; ++s)
        if (cell.border[s])
          out << "  border " << r << ' ' << c << " side " << (1 << s) << ' ' << cell.borderA[s] << ' '
              << static_cast<unsigned>(cell.borderB[s]) << '\n';
    }
  for (const auto& [name, value] : image.properties)
    out << "  \"" << kywin::Utf16ToUtf8(name, kywin::BadText::Keep)
        << "\" = " << kywin::Utf16ToUtf8(value, kywin::BadText::Keep) << '\n';
  return out.str();
}

} // namespace kytyp
