// ExcelSheetWriter: one table written into a new workbook file through an ADO connection
// and the Excel ODBC driver, with plain statements; every column is text, so every value,
// numbers included, is stored as text.
//
// Calling order: Open, CreateTable once, InsertRow once per row, Close; the destructor
// closes. The connection is one for the whole plug-in, so one workbook is open at a time: a
// second writer's Open answers E_UNEXPECTED and leaves the first one's connection alone.
#pragma once

#include <windows.h>

#include <KyrArray.h>
#include <KyrString.h>

class ExcelSheetWriter {
public:
  ExcelSheetWriter() = default;
  ExcelSheetWriter(const ExcelSheetWriter&) = delete;
  ExcelSheetWriter& operator=(const ExcelSheetWriter&) = delete;
  ~ExcelSheetWriter();

  // Connects to the workbook at path, creating it, through the Excel driver found. No Excel
  // driver: the host notice 57701 and E_FAIL. A path the connection string cannot carry
  // (empty, or with a ';' or '"'): E_INVALIDARG. An ADO failure: its code.
  HRESULT Open(const WCHAR* path);
  // The table with one text column per header name. A name the workbook format cannot take
  // for a sheet is made to fit: over 31 characters cut, each of []:*?/\ (and an apostrophe
  // at either end) replaced by '_'. No connection: E_POINTER; no name or no column:
  // E_INVALIDARG.
  HRESULT CreateTable(const WCHAR* name, const KyrArray<KyrStringW>& header);
  // One row; cells without a value (missing or empty) hold one blank. No connection:
  // E_POINTER; more values than columns: E_INVALIDARG.
  HRESULT InsertRow(const KyrArray<KyrStringW>& values);
  // Closes this writer's connection and ends the COM use its Open began, once.
  HRESULT Close();

private:
  bool HasConnection() const;

  int m_opened = 0;
  int m_columnCount = 0;
  KyrStringW m_tableName;
  KyrArray<KyrStringW> m_columns;
  bool m_comStarted = false;
};

// 1 when an installed ODBC driver has "Excel" in its name, with that name in name; else 0.
int FindExcelOdbcDriver(KyrStringW& name);

// The statements and connection string as the writer sends them: names in brackets with
// every ']' doubled, values in quotes with every ' doubled (outside text never ends a name
// or a value early); the connection string
//   DRIVER={driver};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB="path";DBQ=path
// with every '}' of the driver doubled, and empty for a path it cannot carry.
std::u16string ExcelConnectionString(const WCHAR* driver, const WCHAR* path);
std::u16string ExcelCreateTableStatement(const KyrStringW& name, const KyrArray<KyrStringW>& columns);
std::u16string ExcelInsertStatement(const KyrStringW& name, const KyrArray<KyrStringW>& columns,
                                    const KyrArray<KyrStringW>& values);
