// The Excel driver behind "ADODB.Connection": what it takes, exactly, and nothing else.
//
// Connection string (the braced driver doubles every '}' it holds; both paths the same,
// neither holding a ';' or '"'):
//   DRIVER={name};DSN='';FIRSTROWHASNAMES=1;READONLY=FALSE;CREATE_DB="path";DBQ=path
// Statements (names in brackets double every ']', values in quotes double every '):
//   CREATE TABLE [table]([column] TEXT,[column] TEXT,...)
//   INSERT INTO [table]([column],[column],...) VALUES('value','value',...)
// The table becomes the workbook's one sheet; its first row holds the column names and every
// cell is text. The workbook (Office Open XML) is written when the connection closes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#define ADO_API __attribute__((visibility("default")))

namespace kyado {

struct ConnectionSpec {
  std::u16string driver;
  std::u16string path;
};

enum class StatementKind { CreateTable, Insert };

struct Statement {
  StatementKind kind = StatementKind::CreateTable;
  std::u16string table;
  std::vector<std::u16string> columns;
  std::vector<std::u16string> values; // Insert only
};

// false when the text is not of the form above (spec is then unspecified).
ADO_API bool ParseConnectionString(std::u16string_view text, ConnectionSpec& spec);
ADO_API bool ParseStatement(std::u16string_view text, Statement& statement);

// Whether the format takes the name for a sheet: 1 to 31 characters, none of []:*?/\, not
// beginning or ending with an apostrophe.
ADO_API bool IsValidSheetName(std::u16string_view name);

// Limits of the sheet the driver writes.
inline constexpr size_t kMaxColumns = 255;
inline constexpr size_t kMaxRows = 1048576; // the header row included
inline constexpr size_t kMaxCellText = 32767;

} // namespace kyado
