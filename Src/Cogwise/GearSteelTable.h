// The gear-steel table: 18 columns addressed by number, each cell a number or a text.
// The host database is not reachable yet, so the plug-in keeps the table in memory;
// its operations are those the material manager calls on a database table.
//
// Columns: 0 steel name (text), 1 heat treatment index, 2 surface hardness, 3 core
// hardness, 4 bending fatigue limit, 5 grinding factor, 6 strengthening factor,
// 7 bending safety factor, 8 peak-load bending limit, 9 half-product index, 10 yield
// stress, 11-15 comment pieces (texts), 16 surface hardness unit index, 17 core
// hardness unit index. Integer columns hold numbers and are read by truncation.
#pragma once

#include <windows.h>

#include <array>
#include <string>
#include <vector>

class GearSteelTable {
public:
  static constexpr int kColumns = 18;

  // The process's table, reached by every material manager. Present and empty at start.
  static GearSteelTable& Instance();

  // Whether a manager can open the table (the host database has it).
  bool isValid() const noexcept { return m_present; }
  void setPresent(bool present) noexcept { m_present = present; }

  int getRowCount() const noexcept { return static_cast<int>(m_rows.size()); }
  // 0 and the empty text for a cell outside the table.
  double getNumber(int row, int column) const noexcept;
  const WCHAR* getText(int row, int column) const noexcept;
  // A text cell takes number 0 and the text, a number cell the number and null.
  // Ignored outside the table.
  void setCell(int row, int column, double number, const WCHAR* text);
  // Appends an empty row (position -1 only); its number, or -1.
  int insertRow(int position);
  bool deleteRow(int row);
  // Drops every row.
  void clear() noexcept { m_rows.clear(); }

private:
  struct Row {
    std::array<double, kColumns> numbers{};
    std::array<std::u16string, kColumns> texts;
  };
  bool Inside(int row, int column) const noexcept {
    return row >= 0 && row < getRowCount() && column >= 0 && column < kColumns;
  }

  bool m_present = true;
  std::vector<Row> m_rows;
};
