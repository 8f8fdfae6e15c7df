// The host's drawing table object, class and interface {0000001D-0004-AAAA-AAAA-050B00000000}
// (IKyObjManager::createObject, then QueryInterface for IID_IKyTable): rows and columns of cells
// with texts, filled from a table template of the host's database. The stand-in's templates are
// given by the host program (KyTableHost.h); the table answers what it holds.
#pragma once

#include <KYRTypes.h>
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

protected:
  ~IKyTable() = default;
};
