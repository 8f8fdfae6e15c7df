// The dBASE III exporter: collects the rows of a specification in memory and writes them at End as
// a table of 17 character columns S0 to S16, every row typed by its S1 code ("ZGL" title, "AWT"
// title-block entry, "RZD" item, "PAR" item parameter, "ISP" item performance). Texts are stored in
// the workstation's OEM code page.
#pragma once

#include <kywin/wholefile.h>
#include "Export/SpecificationExport.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The layout of a row and of the file.
constexpr int kDbfColumnCount = 17;
constexpr size_t kDbfRowSize = 890;                              // the row's bytes without its delete mark
constexpr size_t kDbfHeaderSize = 32 + kDbfColumnCount * 32 + 1; // 577: header, descriptors, 0x0D
constexpr int kDbfReportedLastLine = 2048;                       // what GetLineInfo answers as the last line

// The offset and the width of a column in a row.
struct DbfColumn {
  size_t offset;
  size_t width;
};
const DbfColumn& DbfColumnAt(int column);

using DbfRow = std::array<BYTE, kDbfRowSize>;

// The rows of a table, kept in blocks of rows that never move once made: a table of 100 000 rows
// is neither copied as it grows nor allocated row by row.
class DbfRows {
public:
  size_t size() const { return m_count; }
  const DbfRow& operator[](size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
  DbfRow& operator[](size_t i) { return m_blocks[i / kBlock][i % kBlock]; }
  DbfRow& back() { return (*this)[m_count - 1]; }
  // A new row of zero bytes at the end.
  DbfRow& AddZeroed();
  void clear() { m_count = 0; }

private:
  static constexpr size_t kBlock = 1024;
  std::vector<std::unique_ptr<DbfRow[]>> m_blocks;
  size_t m_count = 0;
};

class DbfSpecificationExport : public CExportSpcDbf {
public:
  DbfSpecificationExport() = default;
  DbfSpecificationExport(const DbfSpecificationExport&) = delete;
  DbfSpecificationExport& operator=(const DbfSpecificationExport&) = delete;

  // The first Begin of an export asks for the file (Save As); -2 when the user cancels. Every
  // Begin then adds a title row.
  int Begin(const WCHAR* drawingName, const WCHAR* designation, int sheetMode, const WCHAR* version) override;
  // Writes the file with the rows kept; -1, with no file left behind, when it cannot be created or
  // written whole.
  int End() override;
  int WriteCell(const WCHAR* keyName, const WCHAR* displayName, const WCHAR* text, int format) override;
  int NextLine() override;
  int BeginPartition(const WCHAR* title, const WCHAR* keyName, const WCHAR* displayName) override;
  int GetLineInfo(int* currentLine, int* lastLine) override;
  int AddTitleBlockField(const WCHAR* name, const WCHAR* caption, const WCHAR* value) override;
  void BeginPerformance(int number, int count) override;

  // What a test looks at: the rows kept (the current one included), their number, and the chosen
  // file.
  const DbfRows& Rows() const { return m_rows; }
  size_t RowCount() const { return m_rows.size(); }
  const std::u16string& Path() const { return m_path; }

private:
  // The row the next cells go to, made when it does not exist yet.
  DbfRow& CurrentRow();
  // Closes a row that has cells and adds a new one after it.
  DbfRow& AppendRow();
  // The header, the rows and the end mark into the file; false on the first failed write.
  bool WriteTable(kywin::WholeFile& file) const;
  // The text blank-filled and cut at the column's width, in the OEM code page.
  static void Put(DbfRow& row, int column, const WCHAR* text);
  static void Put(DbfRow& row, int column, const std::u16string& text) { Put(row, column, text.c_str()); }

  // Past 2048 rows the table grows: the walks add rows without looking at the last line.
  DbfRows m_rows;
  // The last row is the current one and can still take cells (no NextLine yet).
  bool m_open = false;
  std::u16string m_path;
  std::u16string m_partition;
  std::u16string m_gost;
  std::u16string m_kod;
  std::u16string m_param;
  bool m_firstUse = true;
};
