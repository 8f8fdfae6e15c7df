// The gear-steel table in the stand-in host's database, as the tests fill it: the node of
// string 45648 with 18 columns, text cells in the name and comment columns.
#pragma once

#include <KyTypHost.h>

#include <string>
#include <vector>

inline constexpr ULONGLONG kSteelTableNode = 0x42B1EA0DCFE18300ull;
inline constexpr int kSteelColumns = 18;

// Gives the node its table (empty).
inline bool MakeSteelTable() { return kytyp::AddDbTable(kSteelTableNode, kSteelColumns, u"Gear steels"); }

// A row of zero numbers and empty texts, the name in column 0.
inline std::vector<kytyp::DbCell> SteelRow(const std::u16string& name) {
  std::vector<kytyp::DbCell> row(kSteelColumns);
  for (int column : {0, 11, 12, 13, 14, 15})
    row[static_cast<size_t>(column)].isText = true;
  row[0].text = name;
  return row;
}

// The row with numbers set by column.
inline std::vector<kytyp::DbCell> SteelRow(const std::u16string& name,
                                           std::initializer_list<std::pair<int, double>> numbers) {
  std::vector<kytyp::DbCell> row = SteelRow(name);
  for (const auto& [column, value] : numbers)
    row[static_cast<size_t>(column)].number = value;
  return row;
}

inline bool AddSteelRow(const std::vector<kytyp::DbCell>& row) { return kytyp::AddDbTableRow(kSteelTableNode, row); }

inline std::vector<std::vector<kytyp::DbCell>> SteelRows() {
  const auto table = kytyp::DbTable(kSteelTableNode);
  return table ? table->rows : std::vector<std::vector<kytyp::DbCell>>();
}
