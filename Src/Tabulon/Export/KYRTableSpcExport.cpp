// The drawing-table exporter (KYRTableSpcExport.h): sheets made from table templates, lines
// mapped to template rows over merged ranges, growing tables, title blocks, sheet numbers, the
// performance header and list, placement in the drawing and the refresh of earlier exports.
#include "Export/KYRTableSpcExport.h"

#include "Export/SpcExportText.h"
#include "Export/SpcFormattedText.h"
#include "TabulonModule.h"
#include "Export/KyrBoxSink.h"
#include "Specification/SpcFields.h"
#include "Specification/LinkedFileManager.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "Style/SpcStyleStorage.h"
#include "resource.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyTable.h>
#include <KyTableEntity.h>
#include <KyrDebug.h>
#include <KyrEntityGeometry.h>
#include <KyrGeometry.h>
#include <VelmCtl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Text = std::u16string;

// Stands in m_lastLine when a template gave nothing to count lines by. It is lower than kGrowing,
// so the one test m_lastLine >= kNoLimit in NewSheet turns away both an uncounted and a growing
// sheet.
constexpr int kNoLimit = 0x3fffffff;
// The last line of a template with a $REPEAT row, which NextLine does not pass. RowOfLine also
// uses it as the ceiling for a walked row, so that its cast back to int cannot overflow.
constexpr int kGrowing = 0x7fffffff;
// A cell's capacity until it has been measured, and the answer of GetFittingLength for a column
// the template does not have; either way texts of ordinary length pass as fitting.
constexpr int kDefaultCapacity = 100000;
constexpr DWORD kDraftingBit = 0x400000;
constexpr DWORD kPropertyFlags = 0x4000;

// These names are keys of properties stored on the host's tables and sheets, and the number,
// height, owner and template are read back by a later export. Changing a spelling, odd ones
// included, would leave tables already in drawings unrecognized.
const WCHAR kPropExported[] = u"Table was exported from specification";
const WCHAR kPropSheetNumber[] = u"Specification Sheet Number";
const WCHAR kPropSheetHeight[] = u"Specification Sheet Height";
const WCHAR kPropObjectId[] = u"Specification object ID";
const WCHAR kPropTemplate[] = u"Specification table template UID";
const WCHAR kPropRefresh[] = u"SolidWorks refresh spec tables";
const WCHAR kPropWordWrap[] = u"SolidWorkds export word wrap";
const WCHAR kPropFontName[] = u"SolidWorkds export fontname";

Text Res(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return Text(static_cast<const WCHAR*>(text));
}

// Null and empty text become the same here, so code that must tell them apart, such as
// FindTemplateCell, tests the pointer itself.
Text Str(const WCHAR* text) { return text ? Text(text) : Text(); }

Text IntText(long long value) {
  // The longest 64-bit value takes 20 characters with its sign, so 24 bytes hold it with the end
  // mark. The digits are plain ASCII and are widened one by one into the 16-bit text.
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%lld", value);
  return Text(buffer, buffer + std::char_traits<char>::length(buffer));
}

// An empty prefix matches nothing. The marker words come from string resources, and an empty one
// would otherwise make each template cell a header.
bool StartsWith(const Text& text, const Text& prefix) {
  return !prefix.empty() && text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

DWORD HostFlagWord() {
  if (!gpKyContext)
    return 0;
  const DWORD* flags = gpKyContext->getHostFlags();
  return flags ? *flags : 0;
}

// One table object of the host with the three interfaces the exporter uses.
struct HostTable {
  // The object's own reference comes in through Take and the other three from QueryInterface, so
  // the destructor releases up to four references.
  IKyObject* object = nullptr;
  IKyTable* table = nullptr;
  IKyTableEntity* entity = nullptr;
  IKyGraphicsObject* properties = nullptr;
  // The template row of "$REPEAT" in this table (-1 none) and the rows added above it less those
  // taken away since: cells of the template below that row have moved down by that many.
  int repeatTemplateRow = -1;
  // With the repeat row at template row 5, ten lines add ten rows and End takes the repeat row
  // away, which leaves a shift of 9: the cell from template row 6 then stands at row 15, right
  // below the lines in rows 5 to 14.
  int shift = 0;
  // The rows from which the exporter changed the table's rows or merged blocks, in order: a
  // template cell's rows of lines at or above such a row stand, the others are walked again.
  std::vector<int> reshapedAt;
  // The table's height (the sum of its rows') as InsertRepeatRows last left it, while the table
  // has that many rows and no change since.
  double usedHeight = 0;
  // No table has -1 rows, so the first call of InsertRepeatRows sums the heights afresh.
  int usedRows = -1;
  size_t usedReshapes = 0;

  HostTable() = default;
  // Not copyable, because two holders of the same pointers would release the references twice. The
  // table is shared through TablePtr instead.
  HostTable(const HostTable&) = delete;
  HostTable& operator=(const HostTable&) = delete;
  ~HostTable() {
    for (IUnknown* held : {static_cast<IUnknown*>(properties), static_cast<IUnknown*>(entity),
                           static_cast<IUnknown*>(table), static_cast<IUnknown*>(object)})
      if (held)
        held->Release();
  }
  // The table's rows and merged blocks change only through these, which note from which row.
  int InsertRowAt(int row) {
    // The row is noted before the host is asked, so a failed insertion merely costs a second walk.
    // The entity's insertion is tried first, and the table's own call serves when there is no
    // entity or it refuses.
    reshapedAt.push_back(row);
    return entity && SUCCEEDED(entity->InsertRows(row, -1, 1, true)) ? row : table->InsertRowAt(u"", row);
  }
  void DeleteRow(int row) {
    reshapedAt.push_back(row);
    table->DeleteRow(row);
  }
  bool MergeRange(const RECT& range) {
    // The top row is enough: a merge changes the height of blocks from there down, and the rows of
    // lines up to and including that row still stand.
    reshapedAt.push_back(static_cast<int>(range.top));
    return table->MergeRange(range);
  }
  void UnmergeRange(const RECT& range) {
    reshapedAt.push_back(static_cast<int>(range.top));
    table->UnmergeRange(range);
  }
  // Takes the object's reference.
  void Take(IKyObject* made) {
    // Any of the three interfaces may stay null afterwards. NewHostTable and HostTableById give
    // back no holder without the table interface, so code that has a TablePtr tests entity and
    // properties but may use table directly.
    object = made;
    void* found = nullptr;
    if (SUCCEEDED(made->QueryInterface(IID_IKyTable, &found)))
      table = static_cast<IKyTable*>(found);
    found = nullptr;
    if (SUCCEEDED(made->QueryInterface(IID_IKyTableEntity, &found)))
      entity = static_cast<IKyTableEntity*>(found);
    found = nullptr;
    if (SUCCEEDED(made->QueryInterface(IID_IKyGraphicsObject, &found)))
      properties = static_cast<IKyGraphicsObject*>(found);
  }
  bool GetProperty(const WCHAR* name, KYRVariant* value) const {
    // Compares with S_OK instead of using SUCCEEDED, so another success code counts as a property
    // that is not there.
    return properties && properties->getProperty(name, value, kPropertyFlags) == S_OK;
  }
  void SetProperty(const WCHAR* name, const KYRVariant& value) const {
    if (properties)
      properties->setProperty(name, value, kPropertyFlags);
  }
  int Rows() const { return table ? table->GetRowCount() : 0; }
  int Columns() const { return table ? table->GetColumnCount() : 0; }
  const kyrWorkID& Id() const { return object ? object->getWorkId() : gNullWorkId; }
};
using TablePtr = std::shared_ptr<HostTable>;

TablePtr NewHostTable() {
  if (!gpKyObjManager)
    return nullptr;
  IKyObject* made = nullptr;
  if (FAILED(gpKyObjManager->createObject(&made, CLSID_KyTable, 0)) || !made)
    return nullptr;
  // From Take on, the holder owns the reference. Returning null below releases the object again
  // through the destructor.
  auto table = std::make_shared<HostTable>();
  table->Take(made);
  if (!table->table)
    return nullptr;
  return table;
}

TablePtr HostTableById(const kyrWorkID& id) {
  if (!gpKyObjManager)
    return nullptr;
  IKyObject* found = nullptr;
  if (FAILED(gpKyObjManager->getObject(&found, id)) || !found)
    return nullptr;
  auto table = std::make_shared<HostTable>();
  table->Take(found);
  if (!table->table)
    return nullptr;
  return table;
}

IKyDocument* ActiveDocument() {
  // The document comes with a reference that the caller must release; null when there is no
  // manager or no active document.
  IKyDocument* document = nullptr;
  if (!gpKyDocManager || FAILED(gpKyDocManager->getActiveDocument(&document)))
    return nullptr;
  return document;
}

// The sheet of the active document with that id, with a reference; null when there is none.
IKySheet* SheetById(const kyrWorkID& id) {
  IKyDocument* document = ActiveDocument();
  if (!document)
    return nullptr;
  KyrArray<IKySheet*> sheets;
  IKySheet* found = nullptr;
  if (SUCCEEDED(document->getSheets(sheets, 1)))
    for (int i = 0; i < sheets.GetSize(); ++i) {
      // The list is handled as one reference for each sheet: the match keeps its reference for the
      // caller and the others are released at once, later sheets after the match included.
      if (!found && sheets[i]->getWorkId() == id)
        found = sheets[i];
      else
        sheets[i]->Release();
    }
  document->Release();
  return found;
}

// The sheet's "Specification Sheet Number", 0 when it has none.
int SheetNumberOf(IKySheet* sheet) {
  IKyPropertyAccess* access = nullptr;
  if (FAILED(sheet->QueryInterface(IID_IKyPropertyAccess, reinterpret_cast<void**>(&access))) || !access)
    return 0;
  KYRVariant number;
  // The number is read while the access interface is held; 0 serves as "no number" because
  // exported sheets are numbered from 1.
  const bool found = access->getProperty(kPropSheetNumber, &number, kPropertyFlags) == S_OK;
  access->Release();
  return found ? number.GetInt() : 0;
}

// A marker cell of a template.
struct TableTemplateCell {
  // The marker text without its leading "$", such as "HEADER_Name" for the cell "$HEADER_Name".
  Text name;
  TablePtr table;
  // The row in the template as it was read. It is not updated when rows are added; CurrentRow and
  // RowOfLine work out where the cell or its lines stand now.
  int row = -1;
  int column = -1;
  int capacity = kDefaultCapacity;
  std::set<int> mergedLines; // line indices merged into the line above
  // The rows of its lines 1, 2, ... as walked so far (RowOfLine), and how many of the table's
  // reshapes they take into account: each line is walked once, not again for every later line.
  mutable std::vector<int> lineRows;
  mutable size_t reshapesSeen = 0;
  mutable const HostTable* rowsOf = nullptr; // the table they were walked in
};

// What is remembered of a table from an earlier export of the same owner, so that a refreshed
// sheet can reuse the table, be put back on the same lower-left corner and keep its height limit
// and setting.
struct ExportedSheetRecord {
  kyrWorkID id;
  ULONGLONG templateId = 0;
  int sheetNumber = 0;
  double sheetHeight = 0;
  KyGePoint3d position; // the lower-left corner
  int setting = 0;
};

// The row a template cell stands in now that its table has grown.
int CurrentRow(const TableTemplateCell& cell) {
  // Cells above the repeat row, and the repeat row itself, do not move. Cells below it move by the
  // net number of rows put in, so one from template row 8 with a shift of 3 is found at row 11.
  if (cell.table && cell.table->repeatTemplateRow >= 0 && cell.row > cell.table->repeatTemplateRow)
    return cell.row + cell.table->shift;
  return cell.row;
}

int MergedHeight(IKyTable* table, int row, int column) {
  // Counts from the given row to the bottom of its block, not the whole block: in a block over
  // rows 4 to 6 the answer is 3 at row 4 and 2 at row 5. A cell without a range counts as one row.
  RECT range{};
  if (!table || !table->GetMergedRange(row, column, &range) || range.bottom < range.top)
    return 1;
  // A block that does not reach down from this row still moves at least one row on.
  return std::max(1, static_cast<int>(range.bottom) - row + 1);
}

// Begin makes and parses sheet 1, WriteCell and BeginPartition fill the current line, NextLine
// moves on, and StartNewSheet closes a full sheet, makes the next and places the one just left;
// End finishes and places the last. The marker cells in m_cells belong to the template parsed
// last, so pointers into them do not outlive a change of sheet. m_sheet counts from 0, while
// lines, records and stored sheet numbers count from 1.
class TableSpcExporter final : public KYRTableSpcExport {
public:
  TableSpcExporter(const kyrWorkID& owner, bool settingsChanged)
      : m_owner(owner), m_settingsChanged(settingsChanged), m_drafting(HostFlagWord() == kDraftingBit) {}

  // ---- ISpecificationExport
  int Begin(const WCHAR*, const WCHAR*, int, const WCHAR*) override;
  int End() override;
  int SetTableSettings(const SpcTableExportSettings* settings, const WCHAR* styleName) override {
    if (!settings)
      return 0;
    // Copied, so the caller's block may go away. Begin takes its modes from this copy, so settings
    // must arrive before it. Clearing m_defaults makes CreateSheetTable load the fallback from the
    // newly named style when a template cannot be loaded.
    m_settings = *settings;
    m_styleName = Str(styleName);
    m_defaults = SpcTableExportSettings();
    return 0;
  }
  void SetWrapText(bool wrap) override { m_wordWrap = wrap; }
  void SetExportSettings(const SpcExportSettings* settings, int group) override {
    // The group is kept in any case, but the header is written at once only while the sheet still
    // stands on its first usable line. A group set later in a sheet shows from the next one, where
    // ParseSheetTemplate writes the header.
    m_group = group;
    const int first = settings && settings->bSkipFirstAndLastLines ? 2 : 1;
    if (m_line == first && CurrentTable())
      WritePerformanceHeader();
  }
  // A negative number means no upper limit: WritePerformanceHeader then numbers all the columns it
  // finds.
  void SetMaxPerformance(int highest) override { m_maxPerformance = highest; }
  // True makes the next Begin erase the earlier exports of this owner and build new tables instead
  // of refreshing them.
  void SetRefresh(bool refresh) override { m_settingsChanged = refresh; }
  void SetDesignation(const WCHAR* designation) override { m_designation = Str(designation); }
  int WriteCell(const WCHAR* key, const WCHAR* caption, const WCHAR* text, int format) override;
  int NextLine() override;
  int BeginPartition(const WCHAR* title, const WCHAR* key, const WCHAR* caption) override;
  int GetLineInfo(int* current, int* last) override {
    if (current)
      *current = m_line;
    if (last)
      *last = m_lastLine;
    return 0;
  }
  int GetFittingLength(const WCHAR* key, const WCHAR* caption, const WCHAR* text) override;
  int TextFits(const WCHAR* key, const WCHAR* caption, const WCHAR* text, bool* fits) override;
  int AddTitleBlockField(const WCHAR* key, const WCHAR* caption, const WCHAR* value) override {
    // Fields are collected here and written when a sheet is closed, so a field that arrives while
    // a sheet is being filled still reaches that sheet.
    m_titleBlock.push_back({Str(key), Str(caption), Str(value)});
    return 0;
  }
  bool MergeCells(int, const WCHAR* keyA, const WCHAR* captionA, int, const WCHAR* keyB,
                  const WCHAR* captionB) override;
  bool NewSheet() override;
  bool GetWrapFields(KyrHashsetEx<int>* fieldIds, KyrHashsetEx<KyrStringW>* names) override {
    if (fieldIds)
      fieldIds->RemoveAll();
    if (names) {
      names->RemoveAll();
      // Indexing the set is what adds the name. The names are the header markers without their
      // prefix; the field ids are just emptied, so the caller has to match by name.
      for (const Text& name : m_headerNames)
        (*names)[KyrStringW(name.c_str())];
    }
    return true;
  }
  bool HasTableTemplate() override { return m_repeatRow >= 0; }

  int BeginNamePartition(const WCHAR* title) { return BeginPartition(title, nullptr, nullptr); }
  TablePtr SheetTable(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_sheets.size() ? m_sheets[static_cast<size_t>(index)] : nullptr;
  }
  int SheetCount() const { return static_cast<int>(m_sheets.size()); }

private:
  struct TitleField {
    Text key, caption, value;
  };

  TablePtr CurrentTable() const { return SheetTable(m_sheet); }
  // A header marker begins either with the fixed word or with the localized one. Both forms lead
  // to the same handling.
  bool IsHeaderName(const Text& name) const {
    return StartsWith(name, u"HEADER_") || StartsWith(name, Res(IDS_MARKER_HEADER));
  }
  const TableTemplateCell* FindTemplateCell(const WCHAR* key, const WCHAR* caption, int kind) const;
  const TableTemplateCell* NameColumnCell() const {
    Text caption = Res(IDS_FIELD_NAME);
    // The field's caption may begin with a dot. It is taken off here because FindTemplateCell
    // tries the localized header word both with and without a dot before the caption.
    if (!caption.empty() && caption[0] == u'.')
      caption.erase(0, 1);
    const KyrStringW key = GetFieldKeyName(SPC_FIELD_NAME);
    return FindTemplateCell(static_cast<const WCHAR*>(key), caption.c_str(), 1);
  }
  int RowOfLine(const TableTemplateCell& cell, int line) const;
  void ParseSheetTemplate(const TablePtr& table, bool parseMarkers, const TablePtr& target, bool numbering);
  // The steps of ParseSheetTemplate.
  void ReadMarkers(const TablePtr& table, const TablePtr& cellsTable);
  void LimitSheetLines(const TablePtr& table);
  void ReadPerformanceTitle(const TablePtr& table);
  void WritePerformanceHeader();
  TablePtr CreateSheetTable(bool first);
  TablePtr LoadTemplateTable(ULONGLONG templateId);
  void ComputeCellCapacity(TableTemplateCell& cell, const WCHAR* text) const;
  double CellWidth(const TableTemplateCell& cell, int row) const;
  IKyTextStyle* FindTextStyle(const TableTemplateCell& cell, int row) const;
  int InsertRepeatRows(const TablePtr& table, int count);
  void WriteTitleBlock(const TablePtr& table);
  void StartNewSheet();
  int PlaceSheetTable(int index, bool last);
  int AskSheetArea(int index);
  void WriteTableProperties(const TablePtr& table, int index, double height) const;
  void CollectExportedTables();
  void RefreshExportedTables();
  void CollectSheetDocuments();
  IKySheet* GetSheetDocument(int sheetNumber);
  void HandToSheetDocument(IKySheet* sheet, const TablePtr& table) const;
  void ResizeSheetDocument(IKySheet* sheet, const TablePtr& table) const;
  void DeleteSurplusSheetDocuments();
  void EraseRecord(int sheetNumber);
  // EraseRecord takes the entry out of the map before it touches the table, so this loop ends even
  // when a table can no longer be found.
  void EraseAllRecords() {
    while (!m_records.empty())
      EraseRecord(m_records.begin()->first);
  }
  ULONGLONG FirstTemplate() const { return TemplateIdBits(m_settings.idFirstSheetTemplate); }
  ULONGLONG NextTemplate() const {
    // A style without a template for the following sheets uses the first sheet's template for them
    // too.
    const ULONGLONG next = TemplateIdBits(m_settings.idNextSheetTemplate);
    return next ? next : FirstTemplate();
  }
  int WriteCellOnce(const WCHAR* key, const WCHAR* caption, const WCHAR* text, int format, bool mayRestart);
  int BeginPartitionOnce(const WCHAR* title, const WCHAR* key, const WCHAR* caption, bool mayRestart);

  kyrWorkID m_owner;
  // Keyed by the stored sheet number, so the record for the current sheet is found at m_sheet + 1.
  std::map<int, ExportedSheetRecord> m_records;
  int m_sheet = 0;
  int m_line = 1;
  int m_lastLine = 0;
  // Where the $REPEAT row stands now. It moves down with each row put in above it, unlike
  // HostTable::repeatTemplateRow, which keeps the template's row for CurrentRow. -1 means sheets
  // with a fixed set of rows.
  int m_repeatRow = -1;
  // The index in m_cells of the header column with the least room, by which LimitSheetLines counts
  // the lines of a sheet.
  int m_limitingCell = -1;
  // True until a cell or partition text goes into the current sheet. End drops a last sheet that
  // is still empty, unless it is the first one.
  bool m_sheetEmpty = true;
  bool m_updateMode = false;
  // Once set, PlaceSheetTable refuses the remaining sheets of the run, though cells are still
  // written to their tables. Begin clears it.
  bool m_placementCancelled = false;
  bool m_settingsChanged = false;
  bool m_drafting = false;
  bool m_choosePosition = false;
  bool m_separateSheets = false;
  // The drawing sheets that hold the exported sheets in separate-sheets mode, by sheet number.
  std::map<int, kyrWorkID> m_sheetDocuments;
  int m_areaMode = 3; // 3 not yet asked, 0 automatic, 1 rectangle, 2 top point
  KyGePoint3d m_areaFirst;
  KyGePoint3d m_areaSecond;
  int m_firstHeader = -1; // indices into m_cells
  int m_lastHeader = -1;
  std::set<Text> m_headerNames;
  // The height the current sheet may fill when its area was chosen by the user. InsertRepeatRows
  // compares the growing table with it.
  double m_sheetHeight = 0;
  bool m_wordWrap = false;
  Text m_styleName;
  SpcTableExportSettings m_settings;
  SpcTableExportSettings m_defaults;
  // Marker names already read from the template, so that a name repeated in it gives one cell.
  std::set<Text> m_seenMarkers;
  std::vector<TablePtr> m_sheets;
  std::vector<TableTemplateCell> m_cells;
  std::optional<TableTemplateCell> m_endCell;
  std::vector<TitleField> m_titleBlock;
  // Copies gathered over all sheets, since m_cells is rebuilt for each one. End fills them,
  // because the last sheet's number is not known before. Each copy also keeps its table alive.
  std::vector<TableTemplateCell> m_sheetsCells;
  std::vector<TableTemplateCell> m_sheetNumCells;
  // Which ten performances the columns 00 to 09 stand for: 10 times the group plus the column. -1
  // means no performance header.
  int m_group = -1;
  int m_maxPerformance = -1;
  Text m_performanceTitle;
  Text m_designation;
  // For each group from 1 up, the index of the sheet on which its header was first written. End
  // turns this into the list on sheet 1; group 0 is not listed.
  std::map<int, int> m_groupSheets;
};

// ---- template cells and rows

const TableTemplateCell* TableSpcExporter::FindTemplateCell(const WCHAR* key, const WCHAR* caption, int kind) const {
  const Text k = Str(key);
  const Text c = Str(caption);
  std::vector<Text> wanted;
  // The kind chooses the marker family: 1 the column headers, 2 the title block, 0 the bare name.
  // Key "Name" with kind 1 looks for "HEADER_Name". A null key or caption adds no candidates, and
  // an unknown kind finds nothing.
  switch (kind) {
  case 1: {
    const Text header = Res(IDS_MARKER_HEADER);
    if (key)
      wanted.push_back(u"HEADER_" + k);
    if (caption) {
      wanted.push_back(u"HEADER_" + c);
      wanted.push_back(header + c);
      wanted.push_back(header + u"." + c);
    }
    break;
  }
  case 2:
    if (key)
      wanted.push_back(u"STAMP_" + k);
    if (caption) {
      wanted.push_back(u"STAMP_" + c);
      wanted.push_back(Res(IDS_MARKER_STAMP) + c);
    }
    break;
  case 0:
    if (key)
      wanted.push_back(k);
    if (caption)
      wanted.push_back(c);
    break;
  default: return nullptr;
  }
  // The cells are the outer loop, so the first cell in template order that matches any candidate
  // wins, even over a later cell that matches an earlier candidate. The pointer leads into m_cells
  // and is void once another template is parsed.
  for (const TableTemplateCell& cell : m_cells)
    for (const Text& name : wanted)
      if (cell.name == name)
        return &cell;
  return nullptr;
}

int TableSpcExporter::RowOfLine(const TableTemplateCell& cell, int line) const {
  if (!cell.table || cell.row < 0 || cell.column < 0)
    return -1;
  if (line <= 1)
    return cell.row;
  // A line's row stands while every block above it stands: a change from a row below it (rows
  // put in or taken away, blocks merged) leaves it.
  if (cell.rowsOf != cell.table.get()) {
    // A cell copied with another table put in brings the rows walked in its old table along. They
    // are thrown away here, before any reshape of the new table is applied to them.
    cell.lineRows.clear();
    cell.reshapesSeen = 0;
    cell.rowsOf = cell.table.get();
  }
  // Rows in the cache do not decrease from line to line, so it is enough to cut from the end. With
  // rows 2, 4, 6, 8 and a change at row 6, only the 8 goes: the start of row 6 depends on the
  // blocks above it alone.
  const std::vector<int>& reshaped = cell.table->reshapedAt;
  for (; cell.reshapesSeen < reshaped.size(); ++cell.reshapesSeen)
    while (!cell.lineRows.empty() && cell.lineRows.back() > reshaped[cell.reshapesSeen])
      cell.lineRows.pop_back();
  if (cell.lineRows.empty())
    cell.lineRows.push_back(cell.row);
  IKyTable* table = cell.table->table;
  while (cell.lineRows.size() < static_cast<size_t>(line)) {
    // The step from line i + 1 to line i + 2.
    const int i = static_cast<int>(cell.lineRows.size()) - 1;
    // Held wider than int so that adding a block's height cannot overflow before the ceiling is
    // tested.
    long long row = cell.lineRows.back();
    if (!cell.mergedLines.count(i))
      row += MergedHeight(table, static_cast<int>(row), cell.column);
    if (row >= kGrowing)
      return -1;
    cell.lineRows.push_back(static_cast<int>(row));
  }
  return cell.lineRows[static_cast<size_t>(line) - 1];
}

// ---- capacity and fitting

double TableSpcExporter::CellWidth(const TableTemplateCell& cell, int row) const {
  // The width of all columns the cell's merged block covers, less the room text cannot use.
  // Columns of 20 and 30 with a margin of 1.5 leave 47; with the drafting bit set, 1 is taken off
  // instead, leaving 49. -1 means the cell has no range.
  IKyTable* table = cell.table ? cell.table->table : nullptr;
  RECT range{};
  if (!table || !table->GetMergedRange(row, cell.column, &range))
    return -1;
  double width = 0;
  for (long c = range.left; c <= range.right; ++c)
    width += table->GetColumnWidth(static_cast<int>(c));
  if (HostFlagWord() & kDraftingBit)
    return width - 1;
  const int margin = table->GetCellMargin(row, cell.column);
  return margin > 0 ? width - 2.0 * margin : width;
}

// The cell's own text style comes first, then an Arial style if the settings ask for that font,
// else the one the style manager selects. The style comes with a reference, and callers release
// it.
IKyTextStyle* TableSpcExporter::FindTextStyle(const TableTemplateCell& cell, int row) const {
  if (!gpKyStyleManager || !cell.table || !cell.table->entity)
    return nullptr;
  KyrStringW name;
  cell.table->entity->getCellTextStyle(row, cell.column, &name);
  IKyTextStyle* style = nullptr;
  if (!name.IsEmpty() && SUCCEEDED(gpKyStyleManager->getTextStyle(static_cast<const WCHAR*>(name), &style)) && style)
    return style;
  name = KyrStringW();
  if (Str(m_settings.szFontName) == Res(IDS_FONT_ARIAL)) {
    KyrArray<KyrStringW> names;
    gpKyStyleManager->getTextStyleNames(names);
    // The first style name containing "arial" ends the search. Lowering just the letters A to Z is
    // enough to find that word in any spelling.
    for (int i = 0; i < names.GetSize() && name.IsEmpty(); ++i) {
      Text lower = static_cast<const WCHAR*>(names[i]);
      for (char16_t& ch : lower)
        if (ch >= u'A' && ch <= u'Z')
          ch = static_cast<char16_t>(ch - u'A' + u'a');
      if (lower.find(u"arial") != Text::npos)
        name = names[i];
    }
  } else {
    gpKyStyleManager->selectTextStyle(&name, 0);
  }
  if (!name.IsEmpty() && SUCCEEDED(gpKyStyleManager->getTextStyle(static_cast<const WCHAR*>(name), &style)) && style)
    return style;
  return nullptr;
}

// With a text, finds how many of its first characters fit, measured in the cell's text style.
// Without a text or a style, estimates a number of characters from a screen font. When nothing can
// be measured, capacity keeps the value it had.
void TableSpcExporter::ComputeCellCapacity(TableTemplateCell& cell, const WCHAR* text) const {
  IKyTable* table = cell.table ? cell.table->table : nullptr;
  if (!table || cell.row < 0 || cell.column < 0 || cell.row >= table->GetRowCount() ||
      cell.column >= table->GetColumnCount())
    return;
  const double width = CellWidth(cell, cell.row);
  if (width < 0)
    return;
  const bool drafting = (HostFlagWord() & kDraftingBit) != 0;
  IKyTextStyle* style = text ? FindTextStyle(cell, cell.row) : nullptr;
  if (style) {
    const double height = drafting ? 3.5 : table->GetCellTextHeight(cell.row, cell.column);
    // The height must be set before any width is taken, since the same style object does the
    // measuring in widthOf.
    style->setHeight(height);
    const double styleFactor = style->getWidthFactor();
    double factor = cell.table->entity ? cell.table->entity->getCellWidthFactor(cell.row, cell.column) : 0;
    // A width factor of about 0 in the cell stands for "none of its own", and the style's factor
    // is used.
    if (std::fabs(factor) < 1e-5)
      factor = styleFactor;
    double oblique = cell.table->entity ? cell.table->entity->getCellOblique(cell.row, cell.column) : -10;
    // In the same way an oblique angle of -10 stands for "not set" and is read as upright. Left as
    // it is, it would go into the tangent below.
    if (std::fabs(oblique + 10) < 1e-5)
      oblique = 0;
    const double slant = std::tan(oblique) * height;
    auto widthOf = [&](int n) {
      // The style's width factor is divided out and the cell's put in: a measured 40 with a style
      // factor of 0.8 and a cell factor of 1 becomes 50. The slant is added once for the whole
      // prefix, because only the last letter leans beyond it.
      const double raw = style->getTextWidth(text, n);
      return (std::fabs(styleFactor) > 1e-12 ? raw / styleFactor : raw) * factor + slant;
    };
    const int length = static_cast<int>(std::char_traits<char16_t>::length(text));
    int capacity = 0;
    if (length < 1) {
      capacity = 0;
    } else if (width > widthOf(length)) {
      capacity = length;
    } else if (length == 1 || widthOf(1) >= width) {
      capacity = 0;
    } else {
      // Halving over prefix lengths; the lower bound stays after a miss (every prefix up to it
      // is known to fit).
      int upper = length;
      int lower = 0;
      // For a text of 8 characters of which 5 fit: 4 fits and becomes the lower bound, 6 does not
      // and becomes the upper, then 5 fits with the upper bound one above it, so the capacity is
      // 5. The test for n == 0 ends the search when not even the slant fits.
      for (;;) {
        const int n = lower + (upper - lower) / 2;
        if (widthOf(n) <= width) {
          if (upper - n <= 1) {
            capacity = n;
            break;
          }
          lower = n;
        } else {
          if (n == 0) {
            capacity = 0;
            break;
          }
          upper = n;
        }
      }
    }
    style->Release();
    cell.capacity = capacity;
    return;
  }
  // The estimate by a screen font: "А"s of the cell's text height side by side until they reach
  // the width. Nothing to measure without a height, a font ascent or a width.
  const double height = table->GetCellTextHeight(cell.row, cell.column);
  // These conditions guard the estimate: the height scales the measured width, and a cell width of
  // 0 or less leaves no room for a probe.
  if (!(height > 0) || !(width > 0) || !gpKyContext)
    return;
  HWND window = gpKyContext->getMainWindow();
  // The same window must be given to ReleaseDC at the end, on whichever way the measuring below
  // went.
  HDC dc = GetDC(window);
  if (!dc)
    return;
  HFONT font = CreateFontW(100, 0, 0, 0, 400, TRUE, FALSE, FALSE, 1, 0, 0, 0, 0, u"GOST 2.134 type A");
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW metric{};
  if (GetTextMetricsW(dc, &metric) && metric.tmAscent > 0) {
    Text probe = u"\x0410\x0410\x0410";
    // A stop for letters that measure very narrow or not at all: the probe grows to at most a few
    // letters more than the width in drawing units.
    const size_t bound = static_cast<size_t>(width) + 3;
    while (probe.size() <= bound) {
      RECT box{0, 0, 0, 0};
      // DT_CALCRECT makes the call compute the box without drawing anything on the window.
      DrawTextW(dc, probe.c_str(), static_cast<int>(probe.size()), &box, DT_CALCRECT);
      // Pixels are turned into drawing units by the ratio of text height to font ascent: 300
      // pixels at an ascent of 80 and a height of 4 make 15 units.
      const double measured = static_cast<double>(box.right - box.left) * height / metric.tmAscent;
      if (measured >= width)
        break;
      probe += u'\x0410';
    }
    // The last letter added is the one that reached the width, so one less fits. As the probe
    // starts with three letters, an estimate is never below 2.
    cell.capacity = static_cast<int>(probe.size()) - 1;
  }
  // The old font goes back into the device context first, because a font must not be deleted while
  // it is selected.
  if (previous)
    SelectObject(dc, previous);
  if (font)
    DeleteObject(font);
  ReleaseDC(window, dc);
}

int TableSpcExporter::GetFittingLength(const WCHAR* key, const WCHAR* caption, const WCHAR* text) {
  const TableTemplateCell* found = FindTemplateCell(key, caption, 1);
  if (!found)
    return kDefaultCapacity;
  // Works on a copy, so that the row and the capacity set for this question do not replace those
  // of the template cell.
  TableTemplateCell cell = *found;
  int row = RowOfLine(cell, m_line);
  // In a growing table the row of the current line may not have been put in yet. The repeat row is
  // the one it will be copied from, so its width and text style give the same answer.
  if (m_repeatRow >= 0 && m_repeatRow < row)
    row = m_repeatRow;
  cell.row = row;
  // An empty text is passed instead of null, to keep to the measuring by style where one is found;
  // the answer is then 0 characters.
  ComputeCellCapacity(cell, text ? text : u"");
  return cell.capacity;
}

// Answers the same question as GetFittingLength for a whole text, but through the host's text
// layout, so that formatting inside the text counts. On any error code *fits is left as it was, so
// the caller must look at the result first.
int TableSpcExporter::TextFits(const WCHAR* key, const WCHAR* caption, const WCHAR* text, bool* fits) {
  if (!key || !caption || !text || !fits)
    return E_INVALIDARG;
  const TableTemplateCell* cell = FindTemplateCell(key, caption, 1);
  if (!cell || !cell->table || !cell->table->entity)
    return E_FAIL;
  // The row is brought back to the repeat row as in GetFittingLength, and must then lie inside the
  // table.
  int row = RowOfLine(*cell, m_line);
  if (m_repeatRow >= 0 && m_repeatRow < row)
    row = m_repeatRow;
  IKyTable* table = cell->table->table;
  if (row < 0 || row >= table->GetRowCount())
    return E_FAIL;
  const double width = CellWidth(*cell, row);
  if (width < 0)
    return E_FAIL;
  IKyTextStyle* style = FindTextStyle(*cell, row);
  if (!style)
    return E_FAIL;
  kyrText layout;
  layout.SetStringIfChanged(KyrStringW(text));
  KyrStringW styleName;
  cell->table->entity->getCellTextStyle(row, cell->column, &styleName);
  layout.SetStyleNameIfChanged(styleName);
  layout.SetDoubleIfChanged((HostFlagWord() & kDraftingBit) ? 3.5 : table->GetCellTextHeight(row, cell->column));
  // The factor and the angle use the same "not set" values as ComputeCellCapacity: about 0 for the
  // factor, -10 for the angle.
  double factor = cell->table->entity->getCellWidthFactor(row, cell->column);
  if (std::fabs(factor) < 1e-5)
    factor = style->getWidthFactor();
  style->Release();
  layout.setWidthFactor(factor);
  double oblique = cell->table->entity->getCellOblique(row, cell->column);
  if (std::fabs(oblique + 10) < 1e-5)
    oblique = 0;
  layout.setOblique(oblique);
  layout.setMetric(cell->table->entity->getCellTextMetric(row, cell->column));
  kyrBoundBlock block;
  // Prepare lays the text out and fills the box whose width is compared. The small tolerance keeps
  // a text exactly as wide as the cell from failing on rounding.
  layout.Prepare(block);
  *fits = block.getMaxPoint().x - block.getMinPoint().x <= width + 1e-5;
  return 0;
}

// ---- parsing a sheet's template

// The markers of the template ($NAME cells), each name once: the cells to fill, the header cells
// (the first and last by column), the END and REPEAT rows.
void TableSpcExporter::ReadMarkers(const TablePtr& table, const TablePtr& cellsTable) {
  // Markers are read from one table but the cells are bound to another when a table of an earlier
  // export is reused: its own markers were blanked when it was placed, so a fresh copy of the
  // template supplies the positions.
  const Text header = Res(IDS_MARKER_HEADER);
  const Text endWord = Res(IDS_MARKER_END);
  int row = -1;
  int column = -1;
  // The search is allowed one step more than the table has cells, so that it ends even if the
  // host's search keeps returning cells. The product is taken wide against overflow.
  const long long cellCount = static_cast<long long>(table->Rows()) * table->Columns();
  for (long long visited = 0; visited <= cellCount; ++visited) {
    if (table->table->FindNextText(u"$", row, column, &row, &column) != S_OK || row < 0 || column < 0)
      break;
    KyrStringW text;
    table->table->GetCellText(row, column, &text);
    const Text name = Text(static_cast<const WCHAR*>(text)).substr(1);
    // The first cell found with a name counts and later ones are passed over, a second END or
    // REPEAT included.
    if (!m_seenMarkers.insert(name).second)
      continue;
    TableTemplateCell cell;
    cell.name = name;
    cell.row = row;
    cell.column = column;
    cell.table = cellsTable;
    // No text is known at this point, so the capacity set here is the screen font's estimate.
    ComputeCellCapacity(cell, nullptr);
    if (name == u"END" || name == endWord) {
      // END and REPEAT control the layout and stay out of m_cells, so no field can be written
      // through them.
      m_endCell = cell;
    } else if (name == u"REPEAT") {
      m_repeatRow = row;
      // The repeat row is kept twice: m_repeatRow will move with the lines, while the table keeps
      // the template's row and counts its shift from 0.
      cellsTable->repeatTemplateRow = row;
      cellsTable->shift = 0;
    } else {
      m_cells.push_back(cell);
      const int index = static_cast<int>(m_cells.size()) - 1;
      if (IsHeaderName(name)) {
        // Seven is the length of "HEADER_". What remains is the field's key or caption, as
        // GetWrapFields hands it out.
        m_headerNames.insert(StartsWith(name, u"HEADER_") ? name.substr(7) : name.substr(header.size()));
        // Keeps the leftmost and the rightmost header while markers arrive in any order. For
        // columns 5, 2, 8: 5 becomes first; 2 takes its place and 5 becomes last; then 8 replaces
        // 5 as last. With a single header m_lastHeader stays -1, and NewSheet then declines.
        if (m_firstHeader < 0) {
          m_firstHeader = index;
        } else if (column < m_cells[static_cast<size_t>(m_firstHeader)].column) {
          if (m_lastHeader < 0 ||
              m_cells[static_cast<size_t>(m_lastHeader)].column < m_cells[static_cast<size_t>(m_firstHeader)].column)
            m_lastHeader = m_firstHeader;
          m_firstHeader = index;
        } else if (m_lastHeader < 0 || column > m_cells[static_cast<size_t>(m_lastHeader)].column) {
          m_lastHeader = index;
        }
      }
    }
  }
}

// Without a repeated row: the markers outside the table dropped, and the lines a sheet holds, counted
// down the header column with the least room (to the END marker or the table's end).
void TableSpcExporter::LimitSheetLines(const TablePtr& table) {
  // Markers outside the table are dropped before any use.
  const int rows = table->Rows();
  const int columns = table->Columns();
  std::vector<TableTemplateCell> kept;
  int first = -1;
  int last = -1;
  for (size_t i = 0; i < m_cells.size(); ++i) {
    const TableTemplateCell& c = m_cells[i];
    if (c.row < 0 || c.column < 0 || c.column >= columns || c.row >= rows)
      continue;
    if (static_cast<int>(i) == m_firstHeader)
      first = static_cast<int>(kept.size());
    if (static_cast<int>(i) == m_lastHeader)
      last = static_cast<int>(kept.size());
    kept.push_back(c);
  }
  m_cells = std::move(kept);
  // Dropping markers moves the ones after them, so the two header indices are translated to the
  // new list; an index whose marker was dropped becomes -1.
  m_firstHeader = first;
  m_lastHeader = last;
  int budget = kNoLimit;
  for (size_t i = 0; i < m_cells.size(); ++i) {
    const TableTemplateCell& c = m_cells[i];
    if (!IsHeaderName(c.name))
      continue;
    // In a table of 30 rows, a header marker at row 3 has 26 rows below it. An END marker at row
    // 24 of the same column gives 24 + 1 - 3 = 22, both rows included, which is less and so
    // becomes the budget.
    const int below = rows - 1 - c.row;
    if (below > 0 && below < budget) {
      budget = below;
      m_limitingCell = static_cast<int>(i);
    }
    if (m_endCell && m_endCell->column == c.column && m_endCell->row >= c.row) {
      const int toEnd = m_endCell->row + 1 - c.row;
      if (toEnd > 0 && toEnd < budget) {
        budget = toEnd;
        m_limitingCell = static_cast<int>(i);
      }
    }
  }
  const TableTemplateCell* counted =
      m_limitingCell >= 0 ? &m_cells[static_cast<size_t>(m_limitingCell)] : NameColumnCell();
  if (counted && budget != kNoLimit) {
    int sum = 0;
    int lines = 0;
    int r = counted->row;
    // Turns rows into lines by walking the merged blocks. A block that begins inside the budget
    // counts even if it reaches beyond: 22 rows in blocks of three give 8 lines, since after seven
    // blocks 21 rows are used.
    while (sum < budget && r < rows) {
      const int h = MergedHeight(table->table, r, counted->column);
      sum += h;
      r += h;
      ++lines;
    }
    m_lastLine = lines;
  }
}

// The title above the performance columns (two rows above the first 0N marker).
void TableSpcExporter::ReadPerformanceTitle(const TablePtr& table) {
  m_performanceTitle.clear();
  // The columns are tried from 00 up, and the first one whose marker has enough rows above it
  // supplies the title. The text is kept because ParseSheetTemplate puts the designation behind it
  // on each sheet.
  for (int i = 0; i <= 9; ++i) {
    const Text key = u"0" + IntText(i);
    const TableTemplateCell* cell = FindTemplateCell(key.c_str(), key.c_str(), 1);
    if (cell && cell->row >= 3) {
      KyrStringW text;
      table->table->GetCellText(cell->row - 2, cell->column, &text);
      m_performanceTitle = static_cast<const WCHAR*>(text);
      break;
    }
  }
}

// Reads where a sheet's cells are and writes the performance header into it. The target, if given,
// is the table the cells will write to, while the markers come from the first table. With
// numbering off, the sheet-number cells are not collected, which suits copies that do not become
// sheets of the export.
void TableSpcExporter::ParseSheetTemplate(const TablePtr& table, bool parseMarkers, const TablePtr& target,
                                          bool numbering) {
  if (!table || !table->table)
    return;
  const TablePtr& cellsTable = target ? target : table;
  if (parseMarkers) {
    if (!m_settingsChanged) {
      // A table that carries an owner was exported before and has lost its markers, so the
      // template it came from is loaded again and parsed in its place. The fresh copy is accepted
      // only if it carries no owner itself, which keeps this call from repeating without end.
      KYRVariant owner;
      KYRVariant templateId;
      if (table->GetProperty(kPropObjectId, &owner) && owner.GetType() == KYRVT_WORKID &&
          table->GetProperty(kPropTemplate, &templateId)) {
        double id = templateId.GetDouble();
        TablePtr fresh = NewHostTable();
        if (fresh && fresh->table->LoadTemplate(TemplateIdBits(id)) && !fresh->GetProperty(kPropObjectId, &owner)) {
          ParseSheetTemplate(fresh, true, cellsTable, numbering);
          return;
        }
      }
    }
    // All state of the previous sheet's template goes before reading. The lists of sheet-number
    // cells are left alone, since they grow over the whole run.
    m_lastLine = kNoLimit;
    m_line = 1;
    m_repeatRow = -1;
    m_limitingCell = -1;
    m_firstHeader = m_lastHeader = -1;
    m_cells.clear();
    m_seenMarkers.clear();
    m_headerNames.clear();
    m_endCell.reset();
    ReadMarkers(table, cellsTable);
    if (m_repeatRow < 0)
      LimitSheetLines(table);
    else
      m_lastLine = kGrowing;
    ReadPerformanceTitle(table);
    if (numbering) {
      const Text sheet = Res(IDS_SHEET);
      const Text sheets = Res(IDS_SHEETS);
      if (const TableTemplateCell* cell = FindTemplateCell(u"SheetNum", sheet.c_str(), 2))
        m_sheetNumCells.push_back(*cell);
      if (const TableTemplateCell* cell = FindTemplateCell(u"Sheets", sheets.c_str(), 2))
        m_sheetsCells.push_back(*cell);
    }
  }
  // Each new sheet starts with bare template headers, so the group's numbers and the title are
  // written again here.
  if (m_group >= 0)
    WritePerformanceHeader();
  if (!m_designation.empty()) {
    for (int i = 0; i <= 9; ++i) {
      const Text key = u"0" + IntText(i);
      const TableTemplateCell* cell = FindTemplateCell(key.c_str(), key.c_str(), 1);
      if (cell && cell->row >= 3) {
        Text title = m_performanceTitle;
        if (!title.empty())
          title += u" ";
        // A title "Qty" and a designation "AB.01" give "Qty AB.01-", to be completed by the
        // numbers in the column heads. It goes two rows above the first marker, the cell
        // ReadPerformanceTitle read from.
        title += m_designation + u"-";
        cellsTable->table->SetCellText(cell->row - 2, cell->column, title.c_str());
        break;
      }
    }
  }
}

// Numbers the ten columns for the group: column 3 becomes 13 in group 1 and 03 in group 0, where
// column 0 shows "-". Columns above the highest performance get an empty text, which also removes
// what stood there.
void TableSpcExporter::WritePerformanceHeader() {
  if (m_group < 0)
    return;
  for (int i = 0; i <= 9; ++i) {
    const Text key = u"0" + IntText(i);
    const TableTemplateCell* cell = FindTemplateCell(key.c_str(), key.c_str(), 1);
    if (!cell || !cell->table)
      continue;
    const int number = i + 10 * m_group;
    Text text = (m_maxPerformance < 0 || m_maxPerformance >= number) ? IntText(number) : Text();
    if (m_group < 1 && !text.empty()) {
      text = u"0" + text;
      if (text == u"00")
        text = u"-";
    }
    // The number goes into the row above the marker, because the marker's own row is the first
    // line of data. A marker in row 0 or 1 is written in place.
    int row = cell->row;
    if (row > 1) {
      --row;
      if (cell->table->entity)
        cell->table->entity->setCellCode2(row, cell->column, 2);
    }
    cell->table->table->SetCellText(row, cell->column, text.c_str());
  }
  // The first sheet on which a group appears is kept; writing the header again on its following
  // sheets must not move it.
  if (m_group > 0 && !m_groupSheets.count(m_group))
    m_groupSheets[m_group] = m_sheet;
}

// ---- making sheet tables

TablePtr TableSpcExporter::LoadTemplateTable(ULONGLONG templateId) {
  // A template id of 0 means none is set. On failure the new object is released with its holder.
  TablePtr table = NewHostTable();
  if (!table || !templateId || !table->table->LoadTemplate(templateId))
    return nullptr;
  return table;
}

// Gives the table for sheet m_sheet + 1: the one of an earlier export when updating, else a fresh
// copy of the template, else one of the style's default. StartNewSheet must therefore advance
// m_sheet before calling. Null comes after a message to the user.
TablePtr TableSpcExporter::CreateSheetTable(bool first) {
  if (!FirstTemplate()) {
    if (gpKyContext)
      gpKyContext->showMessageBox(Res(IDS_EXPORT_TABLE_NOT_DEFINED).c_str(), 48);
    return nullptr;
  }
  const ULONGLONG templateId = first ? FirstTemplate() : NextTemplate();
  if (m_updateMode) {
    // A recorded table is reused only if it was made from the template now wanted for this place.
    // It comes back as it is, with the properties it already has.
    const auto found = m_records.find(m_sheet + 1);
    if (found != m_records.end() && found->second.templateId == templateId)
      if (TablePtr reused = HostTableById(found->second.id))
        return reused;
  }
  TablePtr table = LoadTemplateTable(templateId);
  bool fresh = true;
  if (!table) {
    // The style is asked while no default is known yet; a default once loaded serves the later
    // sheets too.
    if (!TemplateIdBits(m_defaults.idFirstSheetTemplate) && !m_styleName.empty()) {
      KyrTraceStr(KyrStringW(u"TableId to export specification is null. Try to use default."), 0, 0, __FILE__,
                  __LINE__);
      if (gpKyNotificator)
        gpKyNotificator->addMessage(Res(IDS_MISSING_EXPORT_TABLE).c_str(), 1, 0, nullptr, 0);
      if (ISpecificationStyle* style = LoadStyle(m_styleName.c_str())) {
        SpcTableExportSettings defaults;
        if (style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &defaults, sizeof(defaults)) > 0) {
          m_defaults = defaults;
          // A style block without a template for following sheets gets the first one, the same
          // rule as in NextTemplate.
          if (!TemplateIdBits(m_defaults.idNextSheetTemplate))
            m_defaults.idNextSheetTemplate = m_defaults.idFirstSheetTemplate;
        }
        style->release();
      }
    }
    const double retry = first ? m_defaults.idFirstSheetTemplate : m_defaults.idNextSheetTemplate;
    table = LoadTemplateTable(TemplateIdBits(retry));
    if (!table) {
      if (gpKyContext)
        gpKyContext->showMessageBox(Res(IDS_EXPORT_TABLE_NOT_FOUND).c_str(), 48);
      return nullptr;
    }
  }
  if (fresh && gpKyStyleManager)
    table->table->SetTextHeight(static_cast<float>(gpKyStyleManager->getTextHeight(1)));
  // The id that was asked for is stored, even when the default table took its place, because
  // CollectExportedTables compares it with the ids in the settings. The 64 bits travel unchanged
  // inside a double, the form in which the settings keep them too.
  table->SetProperty(kPropTemplate, KYRVariant(std::bit_cast<double>(templateId)));
  if (first)
    table->SetProperty(kPropRefresh, KYRVariant(static_cast<LONG>(m_settings.bUpdateExportedSheets)));
  table->SetProperty(kPropWordWrap, KYRVariant(m_wordWrap));
  if (Str(m_settings.szFontName) == Res(IDS_FONT_ARIAL))
    table->SetProperty(kPropFontName, KYRVariant(u"Arial"));
  return table;
}

// ---- the run

int TableSpcExporter::Begin(const WCHAR*, const WCHAR*, int, const WCHAR*) {
  ForgetRefusals();
  // The exporter can be run more than once, so the state of the last run goes here. The group, the
  // highest performance, the designation and the word wrap stay as the setters left them.
  m_cells.clear();
  m_seenMarkers.clear();
  m_endCell.reset();
  m_records.clear();
  m_titleBlock.clear();
  m_sheetsCells.clear();
  m_sheetNumCells.clear();
  m_headerNames.clear();
  m_sheets.clear();
  m_sheet = 0;
  m_line = 1;
  m_lastLine = 0;
  m_repeatRow = -1;
  m_limitingCell = -1;
  m_firstHeader = m_lastHeader = -1;
  m_sheetEmpty = true;
  m_placementCancelled = false;
  m_sheetHeight = 0;
  m_areaMode = 3;
  m_updateMode = m_settings.bUpdateExportedSheets != 0;
  // The drafting-standard bit leaves the sheets' places to the host.
  m_choosePosition = !(HostFlagWord() & kDraftingBit) && m_settings.bSelectPositionByRectangle != 0;
  m_separateSheets = !(HostFlagWord() & kDraftingBit) && m_settings.bSeparateSheets != 0;
  m_groupSheets.clear();
  // The sheets must be collected before the tables: CollectExportedTables checks that each table
  // lies on the sheet recorded for its number.
  m_sheetDocuments.clear();
  if (m_separateSheets)
    CollectSheetDocuments();
  CollectExportedTables();
  // CollectExportedTables may have set this flag itself after finding a changed template. Update
  // mode is then off for the run, so that no code looks for records that were erased.
  if (m_settingsChanged) {
    EraseAllRecords();
    m_updateMode = false;
  } else if (m_updateMode && !m_records.empty()) {
    RefreshExportedTables();
    if (gpKyObjManager)
      gpKyObjManager->regenerateAll();
  }
  // Refreshing parsed a template for each old table and left its own positions behind; the run
  // starts again at the first line of the first sheet.
  m_sheet = 0;
  m_line = 1;
  TablePtr first = CreateSheetTable(true);
  if (!first)
    return -1;
  m_sheets.push_back(first);
  ParseSheetTemplate(first, true, nullptr, true);
  // Asks for an area unless sheet 1 goes back to its earlier place. -3 is not a refusal but means
  // that no further area follows. After a cancel the export still runs, with its sheets unplaced.
  if (m_choosePosition && !(m_updateMode && m_records.count(1))) {
    const int asked = AskSheetArea(0);
    if (asked != 0 && asked != -3) {
      m_placementCancelled = true;
      NoteUnplacedFrom(0);
    }
  }
  return 0;
}

// Makes the wanted line exist in a growing table. The count is its distance from the repeat row,
// and count + 1 rows go in: with the repeat row at 5, a line at row 5 puts one row in and moves
// the repeat row to 6. The next cell of that line then gives -1, and -2 comes back with nothing
// changed. -3 says the work went on to a new sheet.
int TableSpcExporter::InsertRepeatRows(const TablePtr& table, int count) {
  if (m_repeatRow < 0 || count < 0 || !table || !table->table)
    return -2;
  // Read before the loop, because after the first insertion this index belongs to the new copy.
  const int height = table->table->GetRowHeight(m_repeatRow);
  double available = m_sheetHeight;
  if (m_updateMode) {
    const auto record = m_records.find(m_sheet + 1);
    // A refreshed sheet keeps to the height recorded with its table, not to that of an area chosen
    // in this run.
    if (record != m_records.end())
      available = record->second.sheetHeight;
  }
  // The table's height, summed again only where something but this step changed the table: each
  // line's row is added as it is put in.
  double used = table->usedHeight;
  // Any change made elsewhere alters the row count or the number of reshapes. Without the kept
  // sum, each line would walk all the rows above it again.
  if (table->usedRows != table->Rows() || table->usedReshapes != table->reshapedAt.size()) {
    used = 0;
    for (int r = 0; r < table->Rows(); ++r)
      used += table->table->GetRowHeight(r);
  }
  for (int done = 0; done <= count; ++done) {
    if (m_choosePosition && !m_placementCancelled && available <= used) {
      // The sheet is full: the rest of the lines go on a new sheet.
      table->DeleteRow(m_repeatRow);
      // The unused repeat row has just left the finished sheet, so cells below it move up by one.
      // This must come before StartNewSheet, which writes the title block through that shift and
      // then replaces m_repeatRow.
      --table->shift;
      StartNewSheet();
      // StartNewSheet left the line at 1, and the lines still missing are added. For count 2
      // stopped at done 1, the current line becomes 2 and one row is put in beforehand; for count
      // 0 nothing is added here, and the repeated write makes its own row.
      m_line += count - done;
      if (CurrentTable() != table)
        InsertRepeatRows(CurrentTable(), count - done - 1);
      return -3;
    }
    // The copy lies above the repeat row.
    if (table->InsertRowAt(m_repeatRow) < 0)
      return -1;
    // The new row stands where the repeat row stood and is given that row's height, so that the
    // sum in used stays true.
    table->table->SetRowHeight(m_repeatRow, height);
    ++m_repeatRow;
    ++table->shift;
    used += height;
  }
  // Reached only when all rows went in. After an early return the old notes no longer match the
  // table, and the next call sums again.
  table->usedHeight = used;
  table->usedRows = table->Rows();
  table->usedReshapes = table->reshapedAt.size();
  return 0;
}

int TableSpcExporter::WriteCell(const WCHAR* key, const WCHAR* caption, const WCHAR* text, int format) {
  const int written = WriteCellOnce(key, caption, text, format, true);
  // The sheet the record stands on now, which the export holds against the sheets placed.
  NoteSheet(m_sheet);
  return written;
}

// Writes into the column's cell on the current line and answers -1 when the column, the line's row
// or the sheet is lacking. With mayRestart off, a second overflow ends in -1, so a sheet too low
// for a single line cannot lead to endless new sheets.
int TableSpcExporter::WriteCellOnce(const WCHAR* key, const WCHAR* caption, const WCHAR* text, int format,
                                    bool mayRestart) {
  KyrStringW converted(text ? text : u"");
  if (text && HasStackedText(text, nullptr))
    converted = ConvertStackedText(text);
  TablePtr table = CurrentTable();
  const TableTemplateCell* found = FindTemplateCell(key, caption, 1);
  if (!table || !found || found->row >= table->Rows())
    return -1;
  // A writable reference to the cell just found, needed for mergedLines. InsertRepeatRows may
  // start a sheet and rebuild m_cells; the reference is void then, which is why the -3 branch
  // returns without using it.
  TableTemplateCell& cell = m_cells[static_cast<size_t>(found - m_cells.data())];
  const int row = RowOfLine(cell, m_line);
  if (row < 0)
    return -1;
  // A write that went on to a new sheet is made again there, once.
  if (m_repeatRow >= 0 && InsertRepeatRows(table, row - m_repeatRow) == -3)
    return mayRestart ? WriteCellOnce(key, caption, text, format, false) : -1;
  if (row >= table->Rows())
    return -1;
  // This text is a command, not content: the cell's block is joined with that of the line above
  // and nothing is written. It answers 0 even if the host refuses the merge, and does not make the
  // sheet count as filled.
  if (row >= 1 && Text(static_cast<const WCHAR*>(converted)) == u"!?CELL_MERGE_TOP") {
    const int previous = RowOfLine(cell, m_line - 1);
    RECT here{};
    RECT above{};
    if (previous >= 0 && table->table->GetMergedRange(row, cell.column, &here) &&
        table->table->GetMergedRange(previous, cell.column, &above)) {
      RECT joined = here;
      joined.top = std::min(here.top, above.top);
      if (table->MergeRange(joined))
        cell.mergedLines.insert(m_line - 1);
    }
    return 0;
  }
  if (table->entity) {
    table->entity->setCellCode1(row, cell.column, 1);
    const Text k = Str(key);
    if (k == u"Mark" || k == u"Name" || k == u"Format")
      table->entity->setCellCode2(row, cell.column, 2);
  }
  table->table->SetCellText(row, cell.column, static_cast<const WCHAR*>(converted));
  // -1 leaves the alignment as the template has it.
  if (format != -1)
    table->table->SetCellAlignment(row, cell.column, format);
  m_sheetEmpty = false;
  return 0;
}

int TableSpcExporter::BeginPartition(const WCHAR* title, const WCHAR* key, const WCHAR* caption) {
  return BeginPartitionOnce(title, key, caption, true);
}

// Writes the underlined title on a line of its own and moves on. Without a caption it goes into
// the column of names. Overflow to a new sheet is handled as in WriteCellOnce, with one repeat.
int TableSpcExporter::BeginPartitionOnce(const WCHAR* title, const WCHAR* key, const WCHAR* caption, bool mayRestart) {
  TablePtr table = CurrentTable();
  const TableTemplateCell* cell = caption ? FindTemplateCell(key, caption, 1) : NameColumnCell();
  if (!table || !cell || cell->row >= table->Rows())
    return -1;
  const int row = RowOfLine(*cell, m_line);
  if (row < 0)
    return -1;
  if (m_repeatRow >= 0 && InsertRepeatRows(table, row - m_repeatRow) == -3)
    return mayRestart ? BeginPartitionOnce(title, key, caption, false) : -1;
  if (row >= table->Rows())
    return -1;
  if (table->entity)
    table->entity->setCellCode1(row, cell->column, 1);
  const KyrStringW underlined = UnderlineText(title ? title : u"");
  table->table->SetCellText(row, cell->column, static_cast<const WCHAR*>(underlined));
  table->table->SetCellAlignment(row, cell->column, 5);
  m_sheetEmpty = false;
  // Closes the title's line, which can start a new sheet when the title stood on the last one.
  NextLine();
  return 0;
}

void TableSpcExporter::WriteTitleBlock(const TablePtr& table) {
  if (!table)
    return;
  // The title-block cells come from m_cells, so this has to run while the template of this very
  // table is still the parsed one. CurrentRow is needed because a title block below a repeat row
  // moves down as lines are added.
  for (const TitleField& field : m_titleBlock) {
    const TableTemplateCell* cell = FindTemplateCell(field.key.c_str(), field.caption.c_str(), 2);
    if (cell && cell->table)
      cell->table->table->SetCellText(CurrentRow(*cell), cell->column, field.value.c_str());
  }
}

int TableSpcExporter::NextLine() {
  ++m_line;
  if (m_line > m_lastLine)
    StartNewSheet();
  return m_line;
}

void TableSpcExporter::StartNewSheet() {
  // Must come first: parsing the next template below replaces the cells through which the title
  // block is written.
  WriteTitleBlock(CurrentTable());
  ++m_sheet;
  m_line = 1;
  if (m_sheet == SheetCount()) {
    TablePtr table = CreateSheetTable(m_sheet <= 0);
    // If the template for following sheets gives no table, the first sheet's template is tried
    // before the export goes on without cells.
    if (!table)
      table = CreateSheetTable(true);
    if (!table) {
      // An empty table stands in; the lines that follow find no cells.
      table = NewHostTable();
    }
    if (table) {
      m_sheets.push_back(table);
      ParseSheetTemplate(table, true, nullptr, true);
    }
  }
  // Places the sheet just left, after the new one exists. When areas are chosen by the user, this
  // call also asks for the new sheet's area and so sets the height its lines may fill.
  if (PlaceSheetTable(m_sheet - 1, false) == -2)
    m_placementCancelled = true;
  m_sheetEmpty = true;
}

bool TableSpcExporter::NewSheet() {
  TablePtr table = CurrentTable();
  // A sheet without a counted last line has no rest to merge.
  if (m_repeatRow >= 0 || !table || m_line > m_lastLine || m_lastLine >= kNoLimit || m_firstHeader < 0 ||
      m_lastHeader < 0)
    return false;
  const TableTemplateCell& first = m_cells[static_cast<size_t>(m_firstHeader)];
  const TableTemplateCell& last = m_cells[static_cast<size_t>(m_lastHeader)];
  if (last.column < first.column)
    return false;
  RECT a{};
  RECT b{};
  const int rowA = RowOfLine(first, m_line);
  const int rowB = RowOfLine(last, m_lastLine);
  if (rowA < 0 || rowB < 0 || !table->table->GetMergedRange(rowA, first.column, &a) ||
      !table->table->GetMergedRange(rowB, last.column, &b))
    return false;
  RECT joined{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
  table->MergeRange(joined);
  for (long c = joined.left; c <= joined.right; ++c)
    table->table->SetCellBorder(static_cast<int>(joined.top), static_cast<int>(c), 2, -11,
                                static_cast<int>(0xF1000000u));
  // Puts the count on the last line so that NextLine steps over it and starts the sheet in the
  // usual way.
  m_line = m_lastLine;
  NextLine();
  return true;
}

bool TableSpcExporter::MergeCells(int, const WCHAR* keyA, const WCHAR* captionA, int, const WCHAR* keyB,
                                  const WCHAR* captionB) {
  // Each column may be named by key or caption, but one of the two is needed. The unnamed numbers
  // are not used: both cells are taken on the current line.
  if ((!keyA && !captionA) || (!keyB && !captionB))
    return false;
  const TableTemplateCell* a = FindTemplateCell(keyA, captionA, 1);
  const TableTemplateCell* b = FindTemplateCell(keyB, captionB, 1);
  TablePtr table = CurrentTable();
  if (!a || !b || !table)
    return false;
  const int rowA = RowOfLine(*a, m_line);
  const int rowB = RowOfLine(*b, m_line);
  RECT ra{};
  RECT rb{};
  if (rowA < 0 || rowB < 0 || !table->table->GetMergedRange(rowA, a->column, &ra) ||
      !table->table->GetMergedRange(rowB, b->column, &rb))
    return false;
  // The smallest rectangle that holds both blocks, so columns lying between the two are joined as
  // well.
  RECT joined{std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
              std::max(ra.bottom, rb.bottom)};
  return table->MergeRange(joined);
}

// ---- placement

void TableSpcExporter::WriteTableProperties(const TablePtr& table, int index, double height) const {
  // Marks the table for a later export: CollectExportedTables recognizes it by sheet number and
  // owner and takes the height as the sheet's limit. The number is the index plus 1.
  table->SetProperty(kPropExported, KYRVariant(static_cast<LONG>(1)));
  table->SetProperty(kPropSheetNumber, KYRVariant(static_cast<LONG>(index + 1)));
  table->SetProperty(kPropSheetHeight, KYRVariant(height));
  table->SetProperty(kPropObjectId, KYRVariant(m_owner));
}

// Puts a finished sheet into the drawing in one of four ways: over its earlier place, into the
// chosen area, onto a drawing sheet of its own, or through the host's placement. 0 is done, -1
// means there was no usable table or sheet, -2 that placement was cancelled. While m_drafting is
// set nothing is placed, as End does it for all sheets together.
int TableSpcExporter::PlaceSheetTable(int index, bool last) {
  if (m_placementCancelled)
    return -2;
  if (m_drafting)
    return 0;
  TablePtr table = SheetTable(index);
  if (!table || !table->entity || !table->properties)
    return -1;
  for (int r = 0; r < table->Rows(); ++r)
    for (int c = 0; c < table->Columns(); ++c) {
      // Markers that no field replaced are blanked now. This is why a later export has to read
      // them from a fresh template. End still reaches the sheet-number cells, because it goes by
      // row and column.
      KyrStringW text;
      table->table->GetCellText(r, c, &text);
      if (text.GetLength() > 0 && static_cast<const WCHAR*>(text)[0] == u'$')
        table->table->SetCellText(r, c, u"");
    }
  double height = 0;
  bool cancelled = false;
  bool askArea = true;
  const auto record = m_updateMode ? m_records.find(index + 1) : m_records.end();
  if (record != m_records.end()) {
    IKySheet* sheet = m_separateSheets ? GetSheetDocument(index + 1) : nullptr;
    if (sheet)
      HandToSheetDocument(sheet, table);
    else if (gpKyObjManager)
      gpKyObjManager->updateObject(table->object, 0);
    table->table->SetSettingB(record->second.setting);
    // The table is moved by the difference between its recorded and present lower-left corners, so
    // it stays there even if its size changed: recorded (10, 20) and now (0, -5) gives a move of
    // (10, 25).
    KyGePoint3d min;
    KyGePoint3d max;
    table->entity->getBoundingBox(&min, &max);
    table->entity->transformBy(KyGeVector3d(record->second.position.x - min.x, record->second.position.y - min.y,
                                            record->second.position.z - min.z));
    if (sheet) {
      ResizeSheetDocument(sheet, table);
      sheet->Release();
    }
    height = record->second.sheetHeight;
    // When the next sheet has a record too, its height is taken from there and the user is not
    // asked for an area.
    const auto next = m_records.find(index + 2);
    if (next != m_records.end()) {
      m_sheetHeight = next->second.sheetHeight;
      askArea = false;
    }
  } else if (m_choosePosition) {
    if (gpKyObjManager)
      gpKyObjManager->updateObject(table->object, 0);
    KyGePoint3d min;
    KyGePoint3d max;
    table->entity->getBoundingBox(&min, &max);
    // Picks the corner of the table that lies on the area's first point, by the direction to the
    // second. With first (400, 50) and second (215, 290), the second lies left and above, so the
    // table's lower-right corner goes to (400, 50).
    const double x = m_areaSecond.x < m_areaFirst.x ? max.x : min.x;
    const double y = m_areaFirst.y < m_areaSecond.y ? min.y : max.y;
    table->entity->transformBy(KyGeVector3d(m_areaFirst.x - x, m_areaFirst.y - y, 0));
    height = m_sheetHeight;
  } else if (m_separateSheets) {
    IKySheet* sheet = GetSheetDocument(index + 1);
    if (!sheet)
      return -1;
    // The table must be in the drawing before its box is read and moved, and the sheet is fitted
    // to it last.
    HandToSheetDocument(sheet, table);
    // The table's lower-left corner on the sheet's origin.
    table->table->SetPosition(KyGePoint3d(0, 0, 0));
    KyGePoint3d min;
    KyGePoint3d max;
    table->entity->getBoundingBox(&min, &max);
    table->entity->transformBy(KyGeVector3d(0, max.y - min.y, 0));
    ResizeSheetDocument(sheet, table);
    sheet->Release();
  } else {
    int placement = 0;
    if (gpKyDefParamManager && FAILED(gpKyDefParamManager->getParamInt(5062, &placement, 0x8000, 0)))
      placement = 0;
    // The first sheet is placed by hand under any parameter value. With 1, a following table is
    // put at the upper-right corner of the one before it; with other values it stays where it is.
    if (placement == 0 || index == 0) {
      if (table->entity->placeInteractive(2, 0) < 0)
        cancelled = true;
    } else if (placement == 1) {
      TablePtr previous = SheetTable(index - 1);
      KyGePoint3d min;
      KyGePoint3d max;
      if (previous && previous->entity && SUCCEEDED(previous->entity->getBoundingBox(&min, &max)))
        table->table->SetPosition(KyGePoint3d(max.x, max.y, min.z));
    }
  }
  // The properties are written after a cancelled placement too, so the table can still be
  // recognized later.
  WriteTableProperties(table, index, height);
  table->entity->refresh();
  if (cancelled) {
    m_placementCancelled = true;
    NoteUnplacedFrom(index);
    return -2;
  }
  // Asks for the next sheet's area in advance, because its lines need the height while they are
  // written. m_sheet already names that sheet, as StartNewSheet advanced it before this call.
  if (m_choosePosition && !last && askArea) {
    const int asked = AskSheetArea(m_sheet);
    if (asked != 0 && asked != -3) {
      // This sheet stands where its area put it; the next has none.
      m_placementCancelled = true;
      NoteUnplacedFrom(index + 1);
      return -2;
    }
  }
  return 0;
}

namespace {

// One point from the user, or a keyword of the list: 0 a point, 1 a keyword, -1 cancelled.
class PointPrompt final : public IUniEntMonitorSink {
public:
  // The answer in *point is valid for 0 and that in *keyword for 1; otherwise neither is set.
  // getInput waits for the user, and a keyword reaches OnMonitorCommand meanwhile.
  int Ask(const Text& prompt, const Text& keywords, KyGePoint3d* point, int* keyword) {
    if (!gpKyContext)
      return -1;
    IUnknown* made = nullptr;
    if (gpKyContext->createInput(&made) != S_OK || !made)
      return -1;
    void* found = nullptr;
    made->QueryInterface(IID_IEntityMonitor, &found);
    made->Release();
    if (!found)
      return -1;
    m_input = static_cast<IEntityMonitor*>(found);
    m_input->setSink(this, nullptr);
    if (!keywords.empty())
      m_input->setKeywords(0, keywords.c_str());
    m_keyword = -1;
    PickResult pick;
    const HRESULT answer = m_input->getInput(prompt.c_str(), 0, &pick, 0, nullptr);
    // The input holds a plain pointer to this object, so it is detached before the release. With
    // m_input null again, a command that comes late is declined.
    m_input->setSink(nullptr, nullptr);
    m_input->Release();
    m_input = nullptr;
    // Input can also be broken off by something else; it counts as a keyword only if
    // OnMonitorCommand recorded one.
    if (answer == KYRINPUT_BROKEN && m_keyword >= 0) {
      *keyword = m_keyword;
      return 1;
    }
    if (answer != S_OK)
      return -1;
    *point = pick.m_pntPick;
    return 0;
  }
  bool OnMonitorCommand(int keyword, const WCHAR*) override {
    if (keyword < 0 || !m_input)
      return false;
    m_keyword = keyword;
    // Ends the getInput that is still waiting in Ask, which then finds the keyword stored just
    // before.
    m_input->breakInput();
    return true;
  }

private:
  IEntityMonitor* m_input = nullptr;
  int m_keyword = -1;
};

// The two corners of a rectangle; from the first on, the box sink drags the rectangle after the
// cursor. False when either prompt is cancelled.
bool AskCorners(KyGePoint3d& first, KyGePoint3d& second) {
  KyrBoxSink sink;
  MObjPtr<IEntityMonitor> input;
  sink.StartMonitor(input);
  if (!input)
    return false;
  PickResult pick;
  bool picked = input->getInput(Res(IDS_PROMPT_FIRST_CORNER).c_str(), 0, &pick, 0, nullptr) == S_OK;
  if (picked) {
    first = pick.m_pntPick;
    // The sink needs the first corner before it is made active, as it draws the rectangle from
    // that point while the second is being picked.
    sink.m_first = first;
    sink.m_bActive = 1;
    PickResult next;
    picked = input->getInput(Res(IDS_PROMPT_SECOND_CORNER).c_str(), 0, &next, 0, nullptr) == S_OK;
    if (picked)
      second = next.m_pntPick;
  }
  // The sink is a local object, so the input must let go of it before this function returns.
  input->setSink(nullptr, nullptr);
  return picked;
}

// The corners ordered: upper-left into first (greater y, smaller x), lower-right into second, or
// the other way round.
void OrderCorners(KyGePoint3d& first, KyGePoint3d& second, bool firstUpperLeft) {
  // Corners picked at (200, 10) and (15, 290) give (15, 290) as upper-left and (200, 10) as
  // lower-right. The height z is not ordered and stays with its place in the pair.
  const KyGePoint3d upperLeft(std::min(first.x, second.x), std::max(first.y, second.y), first.z);
  const KyGePoint3d lowerRight(std::max(first.x, second.x), std::min(first.y, second.y), second.z);
  first = firstUpperLeft ? upperLeft : lowerRight;
  second = firstUpperLeft ? lowerRight : upperLeft;
}

} // namespace

// Finds the area for the sheet with this index and sets m_sheetHeight from it. 0 means an area was
// set, -2 that the user cancelled, and -3 that no format area follows, in which case a very large
// height keeps the remaining lines on one sheet.
int TableSpcExporter::AskSheetArea(int index) {
  IKyFormat* format = nullptr;
  if (gpKyDocManager) {
    IKyDocument* document = nullptr;
    if (SUCCEEDED(gpKyDocManager->getActiveDocument(&document)) && document) {
      format = CallGetMainFormat(document, 0, gTabulonModule);
      document->Release();
    }
  }
  auto area = [&](int n, KyGePoint3d& a, KyGePoint3d& b) {
    return format && gpKyFormatManager && gpKyFormatManager->getFormatArea(format, n, &a, &b) >= 0;
  };
  KyGePoint3d thisFirst;
  KyGePoint3d thisSecond;
  KyGePoint3d nextFirst;
  KyGePoint3d nextSecond;
  const bool hasThis = area(index, thisFirst, thisSecond);
  // The next sheet's area is looked up as well: without it there is nowhere to continue, and the
  // limit on this sheet is lifted.
  const bool hasNext = area(index + 1, nextFirst, nextSecond);
  if (format)
    format->Release();
  PointPrompt prompt;
  bool cancelled = false;
  KyGePoint3d picked;
  // How areas are chosen is asked once, for the first sheet, and kept for the run. If the
  // drawing's format has no area, rectangles are the one way left.
  if (index == 0 && m_areaMode == 3) {
    if (!hasThis) {
      m_areaMode = 1;
    } else {
      int keyword = -1;
      const int answer = prompt.Ask(Res(IDS_PROMPT_TOP_POINT_FIRST), Res(IDS_SHEET_AREA_KEYWORDS), &picked, &keyword);
      if (answer < 0)
        return -2;
      // Keyword 1 chooses automatic, 2 the top point, 3 the rectangle. If the user picked a point
      // instead, the mode stays 3, and the point serves below as the top of the first area.
      if (answer == 1)
        m_areaMode = keyword == 1 ? 0 : keyword == 2 ? 2 : keyword == 3 ? 1 : m_areaMode;
    }
  }
  if (m_areaMode == 1) {
    // In this mode two corners are asked for each sheet, and the height between them is the limit.
    if (!AskCorners(m_areaFirst, m_areaSecond))
      return -2;
    m_sheetHeight = std::fabs(m_areaFirst.y - m_areaSecond.y);
    return 0;
  }
  if (!hasThis) {
    m_sheetHeight = 10000000.0;
    return -3;
  }
  m_areaFirst = thisFirst;
  m_areaSecond = thisSecond;
  OrderCorners(m_areaFirst, m_areaSecond, true);
  if (m_areaMode == 0) {
    m_areaFirst.y = CallCalcBottomFreeSpace(m_areaFirst, m_areaSecond, kyrWorkID());
  } else if (index == 0) {
    KyGePoint3d top = picked;
    int keyword = -1;
    // Asked only after the keyword; a point picked at the first question is already in top. Either
    // way the mode is 2 afterwards, so the following sheets ask for their top point.
    if (m_areaMode == 2 && prompt.Ask(Res(IDS_PROMPT_FIRST_CORNER), Text(), &top, &keyword) != 0)
      cancelled = true;
    m_areaMode = 2;
    if (!cancelled) {
      m_areaFirst.y = top.y;
      m_areaFirst.z = top.z;
    }
  } else if (hasNext) {
    Text text = Res(IDS_PROMPT_TOP_POINT_COLUMN);
    // The prompt names the sheet by its number counted from 1, put in place of "%i".
    const size_t at = text.find(u"%i");
    if (at != Text::npos)
      text.replace(at, 2, IntText(index + 1));
    KyGePoint3d top;
    int keyword = -1;
    if (prompt.Ask(text, Text(), &top, &keyword) != 0)
      cancelled = true;
    else
      m_areaFirst.y = top.y;
  }
  // A top point below the area's lower edge is brought up to it, which gives a height of 0 and not
  // a negative one hidden by the absolute value.
  if (m_areaFirst.y < m_areaSecond.y)
    m_areaFirst.y = m_areaSecond.y;
  // The lower-right corner becomes the first point, and so PlaceSheetTable sets the table's
  // lower-right corner there.
  OrderCorners(m_areaFirst, m_areaSecond, false);
  if (!hasNext) {
    m_sheetHeight = 10000000.0;
    return cancelled ? -2 : -3;
  }
  m_sheetHeight = std::fabs(m_areaSecond.y - m_areaFirst.y);
  return cancelled ? -2 : 0;
}

// Finishes in a fixed order: the last sheet is closed, then the list and the sheet numbers are
// written, since they need the final count, then what is still unplaced is placed, and leftovers
// of earlier exports go last.
int TableSpcExporter::End() {
  bool droppedLast = false;
  if (!m_sheets.empty() && m_sheet == SheetCount() - 1) {
    WriteTitleBlock(CurrentTable());
    // A full last line starts a new sheet at once, so an export can end on a sheet without text.
    // It is taken out here, and m_sheet again names the last sheet that counts.
    if (m_sheetEmpty && m_sheet > 0) {
      m_sheets.pop_back();
      --m_sheet;
      droppedLast = true;
    } else if (m_repeatRow >= 0) {
      // The repeat row was only the pattern for new lines. Taking it out moves the cells below up
      // by one, which the shift must follow before the numbers are written through CurrentRow.
      CurrentTable()->DeleteRow(m_repeatRow);
      --CurrentTable()->shift;
      m_repeatRow = -1;
    }
  }
  if (!m_groupSheets.empty() && !m_sheets.empty()) {
    TablePtr list = LoadTemplateTable(FirstTemplate());
    if (list) {
      // Parsing the copy replaces the cells and would write the group's header and designation
      // into it, so these three are set aside and put back.
      const std::vector<TableTemplateCell> savedCells = m_cells;
      const int group = m_group;
      const Text designation = m_designation;
      m_group = -1;
      m_designation.clear();
      ParseSheetTemplate(list, true, nullptr, false);
      const Text titleWord = Res(IDS_PERFORMANCES);
      const Text listWord = Res(IDS_PERFORMANCES_SHEETS);
      const TableTemplateCell* title = FindTemplateCell(nullptr, titleWord.c_str(), 2);
      const TableTemplateCell* first = FindTemplateCell(nullptr, listWord.c_str(), 2);
      IKyTable* sheet1 = m_sheets.front()->table;
      if (title) {
        // The cells were found in a fresh copy; sheet 1 may have grown since.
        TableTemplateCell placed = *title;
        placed.table = m_sheets.front();
        const int titleRow = CurrentRow(placed);
        sheet1->SetCellText(titleRow, title->column, titleWord.c_str());
        if (first && m_maxPerformance >= 0) {
          int k = 0;
          // Each line tells on which sheets ten performances stand. With group 1 first at index 2
          // and group 2 at index 4, group 1 runs from sheet 3 to sheet 4, which gives "10...19"
          // and "3, 4". With 25 as the highest performance, group 2 shows "20...25" and ends the
          // list, which holds 8 lines at most.
          for (auto it = m_groupSheets.begin(); it != m_groupSheets.end() && k < 8; ++it, ++k) {
            const int g = it->first;
            const int from = it->second + 1;
            const auto next = std::next(it);
            const int to = next != m_groupSheets.end() ? next->second : SheetCount();
            const int top = std::min(10 * g + 9, m_maxPerformance);
            Text sheets = IntText(from);
            if (to - from == 1)
              sheets += u", " + IntText(to);
            else if (to - from >= 2)
              sheets += u"..." + IntText(to);
            const Text line = IntText(10 * g) + u"..." + IntText(top) + u" - " +
                              Res(to == from ? IDS_SEE_SHEET : IDS_SEE_SHEETS) + u" " + sheets;
            sheet1->SetCellText(titleRow + k, first->column, line.c_str());
            if (top >= m_maxPerformance)
              break;
          }
        }
      }
      m_cells = savedCells;
      m_group = group;
      m_designation = designation;
    }
  }
  // The first number is the style's, stored as it was typed: the sums are taken wide, so that the
  // highest int still numbers its following sheets.
  const long long firstNumber = m_settings.nFirstSheetNumber;
  // The total is the number of the last sheet, not a count: three sheets numbered from 5 show 7.
  for (const TableTemplateCell& cell : m_sheetsCells)
    if (cell.table)
      cell.table->table->SetCellText(CurrentRow(cell), cell.column, IntText(firstNumber + m_sheet).c_str());
  for (size_t i = 0; i < m_sheetNumCells.size(); ++i) {
    const TableTemplateCell& cell = m_sheetNumCells[i];
    if (!cell.table)
      continue;
    // A single sheet numbered 1 shows no number. Both counts are tested because a dropped last
    // sheet leaves its cell in this list, and one real sheet would otherwise be numbered.
    const bool numbered = (m_sheetNumCells.size() > 1 && SheetCount() > 1) || firstNumber > 1;
    cell.table->table->SetCellText(CurrentRow(cell), cell.column,
                                   numbered ? IntText(static_cast<long long>(i) + firstNumber).c_str() : u"");
  }
  if (m_drafting) {
    // PlaceSheetTable does nothing while this flag is set, so it is lowered for the loop that
    // places all the sheets and raised again for the next run.
    m_drafting = false;
    for (int i = 0; i < SheetCount(); ++i)
      PlaceSheetTable(i, i == SheetCount() - 1);
    m_drafting = true;
  } else if (!m_sheets.empty() && !droppedLast) {
    // The earlier sheets were placed as they were left. After dropping an empty sheet the one
    // before it has been placed already, so nothing remains to do.
    PlaceSheetTable(SheetCount() - 1, true);
  }
  if (m_updateMode) {
    // Tables of an earlier, longer export are removed. The numbers are gathered first, because
    // EraseRecord changes the map being walked.
    std::vector<int> surplus;
    for (const auto& [number, record] : m_records)
      if (number > SheetCount())
        surplus.push_back(number);
    for (const int number : surplus)
      EraseRecord(number);
    if (gpKyObjManager)
      gpKyObjManager->regenerateAll();
  }
  // Must follow the erasing above: a drawing sheet is deleted only when nothing lies on it any
  // more.
  if (m_separateSheets)
    DeleteSurplusSheetDocuments();
  for (const TablePtr& table : m_sheets)
    if (table && table->entity)
      table->entity->refresh();
  return 0;
}

// ---- earlier exports

void TableSpcExporter::CollectExportedTables() {
  m_records.clear();
  if (!gpKyObjManager)
    return;
  ObjectQuery query;
  query.m_nKind = 24;
  query.m_classIds.Add(CLSID_KyTable);
  kyrWorkIDArray ids;
  if (FAILED(gpKyObjManager->queryObjects(query, ids)))
    return;
  for (int i = 0; i < ids.GetSize(); ++i) {
    TablePtr table = HostTableById(ids[i]);
    if (!table || !table->entity)
      continue;
    KYRVariant number;
    KYRVariant owner;
    // Tables without a sheet number from 1 up, or belonging to another owner, are passed over, so
    // other specifications in the same drawing are left alone.
    if (!table->GetProperty(kPropSheetNumber, &number) || number.GetInt() < 1 ||
        !table->GetProperty(kPropObjectId, &owner) || owner.GetType() != KYRVT_WORKID ||
        !(owner.GetWorkId() == m_owner))
      continue;
    ExportedSheetRecord record;
    record.id = ids[i];
    record.sheetNumber = number.GetInt();
    KYRVariant value;
    if (table->GetProperty(kPropSheetHeight, &value))
      record.sheetHeight = value.GetDouble();
    if (table->GetProperty(kPropTemplate, &value))
      record.templateId = TemplateIdBits(value.GetDouble());
    KyGePoint3d max;
    // The box's minimum is stored straight into the record as the corner to which a refreshed
    // table returns.
    table->entity->getBoundingBox(&record.position, &max);
    record.setting = table->table->GetSettingB();
    if (record.sheetNumber == 1)
      m_sheetHeight = record.sheetHeight;
    // If two tables carry the same number, the one found later is the one that counts.
    m_records[record.sheetNumber] = record;
  }
  if (m_separateSheets) {
    // A table whose sheet is gone, or that lies on another sheet than the one recorded for its
    // number, is not refreshed in place.
    std::vector<int> astray;
    // Such a table is erased together with its record, and the export then makes a new one for
    // that number. The numbers are gathered first, since erasing would upset this loop.
    for (const auto& [number, record] : m_records) {
      const auto recorded = m_sheetDocuments.find(number);
      IKySheet* sheet = recorded == m_sheetDocuments.end() ? nullptr : SheetById(recorded->second);
      bool held = false;
      if (sheet) {
        kyrWorkIDArray ids;
        if (SUCCEEDED(sheet->getObjectIds(ids)))
          for (int i = 0; i < ids.GetSize() && !held; ++i)
            held = ids[i] == record.id;
        sheet->Release();
      }
      if (!held)
        astray.push_back(number);
    }
    for (const int number : astray)
      EraseRecord(number);
  }
  for (const auto& [number, record] : m_records) {
    const ULONGLONG expected = number == 1 ? FirstTemplate() : NextTemplate();
    // One table made from another template than the settings now name is enough to give up the
    // whole earlier set. The flag tells Begin to build everything anew, and the loop must end here
    // because its map has been emptied.
    if (record.templateId != expected) {
      EraseAllRecords();
      m_settingsChanged = true;
      break;
    }
  }
}

// ---- separate sheets

void TableSpcExporter::CollectSheetDocuments() {
  m_sheetDocuments.clear();
  IKyDocument* document = ActiveDocument();
  if (!document)
    return;
  KyrArray<IKySheet*> sheets;
  if (SUCCEEDED(document->getSheets(sheets, 1)))
    for (int i = 0; i < sheets.GetSize(); ++i) {
      const int number = SheetNumberOf(sheets[i]);
      // If several sheets carry the same number, the first in the document's order is kept.
      if (number >= 1 && !m_sheetDocuments.count(number))
        m_sheetDocuments[number] = sheets[i]->getWorkId();
      sheets[i]->Release();
    }
  document->Release();
}

IKySheet* TableSpcExporter::GetSheetDocument(int sheetNumber) {
  const auto recorded = m_sheetDocuments.find(sheetNumber);
  // A recorded sheet that has been deleted meanwhile is not found; the code then goes on to add a
  // new one, whose id replaces the record. The sheet comes with a reference that the caller
  // releases.
  if (recorded != m_sheetDocuments.end())
    if (IKySheet* sheet = SheetById(recorded->second))
      return sheet;
  IKyDocument* document = ActiveDocument();
  if (!document)
    return nullptr;
  const Text name = Res(IDS_SEPARATE_SHEET) + u" " + IntText(sheetNumber);
  IKySheet* sheet = nullptr;
  if (FAILED(document->addSheet(name.c_str(), &sheet)))
    sheet = nullptr;
  document->Release();
  if (!sheet)
    return nullptr;
  IKyPropertyAccess* access = nullptr;
  // The number is stored on the sheet so that CollectSheetDocuments finds it again in the next
  // export.
  if (SUCCEEDED(sheet->QueryInterface(IID_IKyPropertyAccess, reinterpret_cast<void**>(&access))) && access) {
    access->setProperty(kPropSheetNumber, KYRVariant(static_cast<LONG>(sheetNumber)), kPropertyFlags);
    access->Release();
  }
  m_sheetDocuments[sheetNumber] = sheet->getWorkId();
  return sheet;
}

void TableSpcExporter::HandToSheetDocument(IKySheet* sheet, const TablePtr& table) const {
  // The host puts what is committed into the current sheet.
  sheet->activate();
  if (gpKyObjManager)
    gpKyObjManager->updateObject(table->object, 0);
}

void TableSpcExporter::ResizeSheetDocument(IKySheet* sheet, const TablePtr& table) const {
  KyGePoint3d min;
  KyGePoint3d max;
  table->entity->getBoundingBox(&min, &max);
  // The sheet gets the size of the table's box. A failure is just logged, and the table stays
  // placed.
  if (sheet->resize(-1, 1, max.x - min.x, max.y - min.y) != 0 && gpKyContext)
    gpKyContext->logMessage(u"Error! Can't change size of specification document sheet!");
}

void TableSpcExporter::DeleteSurplusSheetDocuments() {
  IKyDocument* document = ActiveDocument();
  if (!document)
    return;
  std::vector<int> surplus;
  for (const auto& [number, id] : m_sheetDocuments)
    if (number > SheetCount())
      surplus.push_back(number);
  // Sheets beyond the last one exported go only if they hold no objects, so anything a user drew
  // on them is kept along with the sheet.
  for (const int number : surplus) {
    IKySheet* sheet = SheetById(m_sheetDocuments[number]);
    if (!sheet)
      continue;
    kyrWorkIDArray ids;
    if (SUCCEEDED(sheet->getObjectIds(ids)) && ids.GetSize() == 0 && SUCCEEDED(document->deleteSheet(sheet)))
      m_sheetDocuments.erase(number);
    sheet->Release();
  }
  document->Release();
}

void TableSpcExporter::EraseRecord(int sheetNumber) {
  const auto found = m_records.find(sheetNumber);
  if (found == m_records.end())
    return;
  const kyrWorkID id = found->second.id;
  // Taken out first, so the record is gone whether or not the table still exists. The id is copied
  // beforehand because the entry is destroyed here.
  m_records.erase(found);
  TablePtr table = HostTableById(id);
  if (table && table->entity)
    table->entity->erase();
}

void TableSpcExporter::RefreshExportedTables() {
  // The numbers are copied because EraseRecord below removes entries while the loop runs.
  std::vector<int> numbers;
  for (const auto& entry : m_records)
    numbers.push_back(entry.first);
  for (const int number : numbers) {
    const auto found = m_records.find(number);
    if (found == m_records.end())
      continue;
    TablePtr model = LoadTemplateTable(found->second.templateId);
    TablePtr table = HostTableById(found->second.id);
    // Without its template or without the table itself nothing can be restored. The record goes,
    // and CreateSheetTable will make a fresh table for that number.
    if (!model || !table) {
      EraseRecord(number);
      continue;
    }
    ParseSheetTemplate(model, true, nullptr, false);
    // A grown table has rows that its template lacks, so the two cannot be compared cell by cell;
    // it is erased and built again.
    if (m_repeatRow >= 0) {
      EraseRecord(number);
      continue;
    }
    IKyTable* from = model->table;
    IKyTable* to = table->table;
    // Brings the lines under the header columns back to the template's state. Rows are walked in
    // the model, and other cells of the old table are not touched. A template without a counted
    // last line is passed over, as the loop would have no sensible end.
    for (int line = 1; line <= m_lastLine && m_lastLine != kNoLimit; ++line)
      for (const TableTemplateCell& cell : m_cells) {
        if (!IsHeaderName(cell.name))
          continue;
        const int row = RowOfLine(cell, line);
        RECT want{};
        RECT have{};
        if (row < 0 || row >= to->GetRowCount() || !from->GetMergedRange(row, cell.column, &want))
          continue;
        // If the blocks differ, for instance after merged lines or a NewSheet block in the last
        // export, the present block is dissolved and the template's is made before borders and
        // texts are set.
        if (!to->GetMergedRange(row, cell.column, &have) || have.left != want.left || have.top != want.top ||
            have.right != want.right || have.bottom != want.bottom) {
          table->UnmergeRange(have);
          table->MergeRange(want);
        }
        for (long r = want.top; r <= want.bottom; ++r)
          for (long c = want.left; c <= want.right; ++c) {
            const int rr = static_cast<int>(r);
            const int cc = static_cast<int>(c);
            // Each of the four sides is copied by itself, as the host takes one side bit in a
            // call.
            for (const int side : {1, 2, 4, 8}) {
              int a = 0;
              int b = 0;
              if (from->GetCellBorder(rr, cc, side, &a, &b))
                to->SetCellBorder(rr, cc, side, a, b);
            }
            to->SetCellAlignmentCode(rr, cc, from->GetCellAlignmentCode(rr, cc));
            const float height = from->GetCellTextHeight(rr, cc);
            if (to->GetCellTextHeight(rr, cc) != height)
              to->SetCellTextHeight(rr, cc, height);
            // The old text must go: the new export writes only the cells it has, and a shorter
            // specification would leave old items standing below the new ones.
            to->SetCellText(rr, cc, u"");
          }
      }
  }
}

} // namespace

ISpecificationExport* NewTableSpcExport(CSpecification* specification) {
  if (!specification)
    return nullptr;
  // The owner's id is what ties tables to this specification, both when they are stored and when a
  // later export looks for them.
  kyrWorkID owner;
  specification->GetOwnerWorkId(&owner);
  return new TableSpcExporter(owner, specification->GetExportSettingsChanged() != 0);
}

KYRTableSpcExport* NewTableSpcExportFor(const kyrWorkID& owner, bool settingsChanged) {
  return new TableSpcExporter(owner, settingsChanged);
}

int BeginNamePartition(KYRTableSpcExport* exporter, const WCHAR* title) {
  // A null exporter or one of another class gives a null cast and so the answer -1.
  auto* table = dynamic_cast<TableSpcExporter*>(exporter);
  return table ? table->BeginNamePartition(title) : -1;
}

IKyTable* GetSheetTable(KYRTableSpcExport* exporter, int index) {
  auto* table = dynamic_cast<TableSpcExporter*>(exporter);
  const TablePtr sheet = table ? table->SheetTable(index) : nullptr;
  if (!sheet || !sheet->table)
    return nullptr;
  // The caller receives a reference of its own and must release it; the exporter keeps the table
  // for itself as well.
  sheet->table->AddRef();
  return sheet->table;
}

int GetSheetCount(KYRTableSpcExport* exporter) {
  auto* table = dynamic_cast<TableSpcExporter*>(exporter);
  // After End an empty last sheet is no longer counted.
  return table ? table->SheetCount() : 0;
}
