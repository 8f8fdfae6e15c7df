/*
 * Stores the gear steels as rows in one process-wide object, with cell access behind a shared
 * bounds check.
 */
#include "GearSteelTable.h"

GearSteelTable& GearSteelTable::Instance() {
  static GearSteelTable table;
  return table;
}

double GearSteelTable::getNumber(int row, int column) const noexcept {
  return Inside(row, column) ? m_rows[static_cast<size_t>(row)].numbers[static_cast<size_t>(column)] : 0.0;
}

// The pointer belongs to the cell and holds only until the cell is set or rows are added or
// removed.
const WCHAR* GearSteelTable::getText(int row, int column) const noexcept {
  return Inside(row, column) ? m_rows[static_cast<size_t>(row)].texts[static_cast<size_t>(column)].c_str() : u"";
}

void GearSteelTable::setCell(int row, int column, double number, const WCHAR* text) {
  if (!Inside(row, column))
    return;
  Row& r = m_rows[static_cast<size_t>(row)];
  r.numbers[static_cast<size_t>(column)] = number;
  r.texts[static_cast<size_t>(column)] = text ? text : u"";
}

int GearSteelTable::insertRow(int position) {
  if (position != -1)
    return -1;
  m_rows.emplace_back();
  return getRowCount() - 1;
}

bool GearSteelTable::deleteRow(int row) {
  if (row < 0 || row >= getRowCount())
    return false;
  // Later rows move up, so row numbers a caller still holds beyond this one shift by one.
  m_rows.erase(m_rows.begin() + row);
  return true;
}
