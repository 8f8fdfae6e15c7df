// The host's drawing table object, class and interface {0000001D-0004-AAAA-AAAA-050B00000000}
// (IKyObjManager::createObject, then QueryInterface for IID_IKyTable): rows and columns of cells
// with texts, row heights and column widths, merged ranges, borders, per-cell codes and text
// formats, filled from a table template of the host's database. The same object answers the
// entity and cell-format part (IKyTableEntity, KyTableEntity.h) and the named properties
// (IKyGraphicsObject of VelmCtl). The stand-in's templates are given by the host program
// (KyTableHost.h); the table answers what it holds.
//
// A new table is no part of a drawing: it joins the active drawing when it is first committed
// (IKyObjManager::updateObject), moved (SetPosition, transformBy) or placed by the user.
//
// Rows and columns count from 0. A merged range is a RECT of (left column, top row, right
// column, bottom row), corners included; a cell outside every merged range is a range of its own.
#pragma once

#include <KYRTypes.h>
#include <KyGePoint3d.h>
#include <KyrString.h>

inline constexpr CLSID CLSID_KyTable = {0x0000001D, 0x0004, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyTable = CLSID_KyTable;

struct IKyTable : IUnknown {
  // Replaces the table by a copy of the template with that database node id: non-zero when the
  // table now holds it, 0 (the table unchanged) when there is no such template.
  virtual int LoadTemplate(ULONGLONG templateId) = 0;
  virtual int GetRowCount() = 0;
  virtual int GetColumnCount() = 0;
  // The text of a cell; E_INVALIDARG (empty text) outside the table.
  virtual HRESULT GetCellText(int row, int column, KyrStringW* text) = 0;
  // The next cell after (afterRow, afterColumn), row by row, whose text begins with the text;
  // (-1, -1) starts at the first cell. (-1, -1) and S_FALSE when there is none.
  virtual HRESULT FindNextText(const WCHAR* text, int afterRow, int afterColumn, int* row, int* column) = 0;

  // Heights and widths in drawing units; 0 outside the table.
  virtual int GetRowHeight(int row) = 0;
  virtual HRESULT SetRowHeight(int row, int height) = 0;
  virtual int GetColumnWidth(int column) = 0;
  // E_INVALIDARG outside the table.
  virtual HRESULT SetCellText(int row, int column, const WCHAR* text) = 0;
  // The merged block that holds the cell; false outside the table.
  virtual bool GetMergedRange(int row, int column, RECT* range) = 0;
  // Merges the rectangle into one block (blocks it overlaps are dissolved first); false for a
  // rectangle not inside the table.
  virtual bool MergeRange(const RECT& range) = 0;
  // Dissolves the merged blocks that lie inside the rectangle; false when there was none.
  virtual bool UnmergeRange(const RECT& range) = 0;
  // A side (1 left, 2 top, 4 right, 8 bottom) of a cell's border and its two values; true when
  // the side has a border.
  virtual bool GetCellBorder(int row, int column, int side, int* valueA, int* valueB) = 0;
  virtual bool SetCellBorder(int row, int column, int side, int valueA, int valueB) = 0;
  // The per-cell code copied from a template.
  virtual int GetCellAlignmentCode(int row, int column) = 0;
  virtual HRESULT SetCellAlignmentCode(int row, int column, int code) = 0;
  // The alignment a writer asks for (its own format code).
  virtual HRESULT SetCellAlignment(int row, int column, int format) = 0;
  virtual float GetCellTextHeight(int row, int column) = 0;
  virtual HRESULT SetCellTextHeight(int row, int column, float height) = 0;
  // The cell's inner margin; 0 when none.
  virtual int GetCellMargin(int row, int column) = 0;
  // A new empty row of the row's height above the row (text is its cells' text); its index, or
  // -1 for a row outside 0 .. row count.
  virtual int InsertRowAt(const WCHAR* text, int row) = 0;
  virtual HRESULT DeleteRow(int row) = 0;
  // The insertion point: the upper-left corner of the table.
  virtual HRESULT SetPosition(const KyGePoint3d& point) = 0;
  // An integer setting of the table that a replacement takes over.
  virtual int GetSettingB() = 0;
  virtual HRESULT SetSettingB(int value) = 0;
  // The text height every cell gets.
  virtual HRESULT SetTextHeight(float height) = 0;

  // ---- Building a table cell by cell (the gear tables) ----
  // Counts: new columns are 20 wide, new rows 8 high with empty cells; merged blocks that no
  // longer fit are dissolved. E_INVALIDARG below 0 or above 1000 columns or 100000 rows.
  virtual HRESULT setColumnCount(int count) = 0;
  virtual HRESULT setRowCount(int count) = 0;
  virtual int getRowCount() = 0;
  // E_INVALIDARG outside the table, for every cell and size call below.
  virtual HRESULT setColumnWidth(int column, int width) = 0;
  virtual HRESULT setRowHeight(int row, int height) = 0;
  virtual HRESULT setCellAlignment(int row, int column, int code) = 0;
  // The sides (1 left, 2 top, 4 right, 8 bottom, any together) of a cell's border with the line's
  // two metrics.
  virtual HRESULT setCellBorder(int row, int column, int sides, int metricB, int metricA) = 0;
  virtual HRESULT setCellTextHeight(int row, int column, float height) = 0;
  virtual HRESULT setCellTextStyle(int row, int column, const WCHAR* style) = 0;
  virtual HRESULT setCellTextMetric(int row, int column, int metric) = 0;
  virtual HRESULT setCellText(int row, int column, const WCHAR* text) = 0;
  virtual HRESULT setCellFormat(int row, int column, int format) = 0;
  // Merges range (four ints: first column, first row, last column, last row) into one block
  // whose content is that of the cell (row, column); E_INVALIDARG, nothing merged, for a range
  // not inside the table or a cell not inside the range.
  virtual HRESULT mergeCells(const int* range, int row, int column) = 0;

protected:
  ~IKyTable() = default;
};
