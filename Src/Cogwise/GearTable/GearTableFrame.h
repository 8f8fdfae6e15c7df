// The frame every gear parameter table shares: the host's table object and text builder, three
// columns (name 65, symbol 10, value 35), rows 7 high with 2.5 text, thin inner lines and main
// outer and group lines in the metrics of the drawing's standard, and the handing over of the
// finished table to the dialog's caller.
#pragma once

#include <KyTable.h>
#include <KyTableEntity.h>
#include <KyTextBuilder.h>
#include <KyrPtr.h>
#include <KyrString.h>
#include <windows.h>

constexpr int kGearTableColumnWidths[3] = {65, 10, 35};
constexpr int kGearTableRowHeight = 7;
constexpr float kGearTableTextHeight = 2.5f;

class CGearTableFrame {
public:
  // Makes the table and the text builder. When the table (or the builder) is missing the user is
  // told (45576, over owner), whatever was made is given back, and false is the answer.
  bool Create(HWND owner);
  // Sizes and rules a table of rows rows in the standard's metrics.
  void Lay(int rows);
  // One row: caption, symbol and value text.
  void Row(int row, const WCHAR* caption, const WCHAR* symbol, const WCHAR* value);
  // Main lines on top of row 0, over a row and under a row, in all three columns.
  void MainLineOnTop() { MainLineOver(0); }
  void MainLineOver(int row);
  void MainLineUnder(int row);
  // A letter with a lowered index, and a value with its deviations, built by the text builder.
  KyrStringW Indexed(const WCHAR* letter, const WCHAR* index);
  KyrStringW WithDeviations(const WCHAR* nominal, const WCHAR* upper, const WCHAR* lower);
  // Stores the table in holder with one reference of the caller's; the frame's own go.
  void HandOver(IKyTable** holder);

  IKyTable* Table() const { return m_table; }

private:
  MComQIPtr<IKyTable, &IID_IKyTable> m_table;
  MComQIPtr<IKyTextBuilder, &IID_IKyTextBuilder> m_builder;
  MComQIPtr<IKyTableEntity, &IID_IKyTableEntity> m_entity;
  int m_mainB = 0;
  int m_thinB = 0;
  int m_mainA = 0;
  int m_thinA = 0;
};

// Places a finished gear table in the active drawing: stores it when it is not stored yet, then
// lets the user place it while its right edge follows the cursor. E_POINTER for no table, the
// store's failure, E_FAIL without the host's object manager (nothing stored) or without an input
// (none from the host's context, or no context); then 1 after the pick, 0 after a cancel (a
// table that this call stored is erased again on a cancel).
HRESULT InsertGearTable(IKyTable* table);
