// The dBASE III exporter: writes the rows of a specification to the file as they close (the first
// Begin opens it, End puts the header's row count and date) as a table of 17 character columns S0 to S16, every row
// typed by its S1 code ("ZGL" title, "AWT" title-block entry, "RZD" item, "PAR" item parameter, "ISP" item
// performance). Texts are stored in the workstation's OEM code page.
#pragma once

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
  // A file whose export never ended is removed.
  ~DbfSpecificationExport() override;

  // The first Begin of an export asks for the file (Save As); -2 when the user cancels. Every
  // Begin then adds a title row.
  int Begin(const WCHAR* drawingName, const WCHAR* designation, int sheetMode, const WCHAR* version) override;
  // Completes the file; -1 (no file left behind) when it could not be created or written.
  int End() override;
  int WriteCell(const WCHAR* keyName, const WCHAR* displayName, const WCHAR* text, int format) override;
  int NextLine() override;
  int BeginPartition(const WCHAR* title, const WCHAR* keyName, const WCHAR* displayName) override;
  int GetLineInfo(int* currentLine, int* lastLine) override;
  int AddTitleBlockField(const WCHAR* name, const WCHAR* caption, const WCHAR* value) override;
  void BeginPerformance(int number, int count) override;

  // What a test looks at: with KeepRows set before the first Begin, every row made (Rows); the
  // number of rows made (the current one included), and the chosen file.
  void KeepRows(bool keep) { m_keepRows = keep; }
  const DbfRows& Rows() const { return m_rows; }
  size_t RowCount() const { return m_count; }
  const std::u16string& Path() const { return m_path; }
  // After an End that answered -1: the file and why it failed ("PATH: REASON"), for the failure
  // message; empty when nothing failed.
  std::u16string FailureText() const;

private:
  // The row the next cells go to, made when it does not exist yet.
  DbfRow& CurrentRow();
  // Closes a row that has cells and adds a new one after it.
  DbfRow& AppendRow();
  // Sends the last row to the file and starts a row of zero bytes.
  DbfRow& NewRow();
  void FlushRow();
  // Writes the buffered rows; a failure is kept for End.
  void FlushBuffer();
  // Closes the file and removes it.
  void DropFile();
  // Keeps the system's error of the first failure of the file.
  void NoteFailure();
  // The text blank-filled and cut at the column's width, in the OEM code page.
  static void Put(DbfRow& row, int column, const WCHAR* text);
  static void Put(DbfRow& row, int column, const std::u16string& text) { Put(row, column, text.c_str()); }

  // The row being filled: the last kept one, else m_row.
  DbfRow& Row() { return m_keepRows ? m_rows.back() : m_row; }

  DbfRow m_row{};
  DbfRows m_rows;
  bool m_keepRows = false;
  // Rows made in this export; the last one has not gone to the file yet while m_pending.
  size_t m_count = 0;
  bool m_pending = false;
  // The last row is the current one and can still take cells (no NextLine yet).
  bool m_open = false;
  HANDLE m_file = INVALID_HANDLE_VALUE;
  bool m_failed = false;
  // The first failure of the file since it was asked for, and its system error code.
  bool m_failureNoted = false;
  DWORD m_error = 0;
  std::vector<BYTE> m_buffer;
  std::u16string m_path;
  std::u16string m_partition;
  std::u16string m_gost;
  std::u16string m_kod;
  std::u16string m_param;
  bool m_firstUse = true;
};
