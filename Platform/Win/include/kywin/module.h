// What a module publishes for the layer to find: its exports by ordinal and its string tables.
// ELF has neither, so a module lists them in two tables of fixed names that GetProcAddress
// (by ordinal) and LoadStringW look up in that module only.
#pragma once

#include <kywin/types.h>

// One export by ordinal: GetProcAddress(module, MAKEINTRESOURCEA(ordinal)) answers the address
// of the exported symbol `symbol` of the same module (for a data export, the variable's address).
struct KyWinOrdinalExport {
  WORD ordinal;
  const char* symbol;
};

// One resource string: the text of string `id` in language `language` (1033 English, 1049 Russian...).
struct KyWinStringTable {
  LANGID language;
  UINT id;
  const char16_t* text;
};

// Every module defines tables of these same names. Protected visibility keeps each module's own
// references on its own table (an exported name would bind to the first module's table, which
// the address sanitizer rightly reports as one variable defined twice).
#define KYWIN_TABLE_API __attribute__((visibility("protected")))

// Defines the module's ordinal table, ended by {0, nullptr}:
//   KYWIN_ORDINAL_TABLE = {{552, "gKyrMem"}, {657, "gKyCoreErrorCount"}, {0, nullptr}};
#define KYWIN_ORDINAL_TABLE extern "C" KYWIN_TABLE_API const KyWinOrdinalExport KyWinOrdinals[]

// Defines the module's string tables, ended by {0, 0, nullptr}:
//   KYWIN_STRING_TABLE = {{1033, 101, u"Pipe"}, {1049, 101, u"Труба"}, {0, 0, nullptr}};
#define KYWIN_STRING_TABLE extern "C" KYWIN_TABLE_API const KyWinStringTable KyWinStringTables[]

// Defines the main program's manifest text (the XML Windows reads from the program), of which
// the layer reads the supportedOS ids:
//   KYWIN_MANIFEST = R"(<assembly ...>...</assembly>)";
#define KYWIN_MANIFEST extern "C" KYWIN_TABLE_API const char KyWinManifest[]
