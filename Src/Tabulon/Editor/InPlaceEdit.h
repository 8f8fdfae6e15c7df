// The in-place editor a grid column opens over a cell. The grid drives it through this base only;
// the text, list and yes/no editors implement it. The layout (end flag, owned text, item data,
// then the virtual operations in this order) is part of the exported grid's binary interface.
#pragma once

#include <afxwin.h>

// What an editor reports to the grid and the grid to its parent; all are sent, never posted.
enum : UINT {
  WM_TABLE_ENDEDIT = WM_USER + 1, // end code, edited text (valid during the call)
  WM_TABLE_RECORDACTION = WM_USER + 2,
  WM_TABLE_SELCHANGE = WM_USER + 3,
  WM_TABLE_RECORDINSERTED = WM_USER + 4,
  WM_TABLE_DELETEITEM = WM_USER + 5,
  WM_TABLE_BEFOREEDIT = WM_USER + 6,
  WM_TABLE_AFTEREDIT = WM_USER + 7,
  WM_TABLE_MOVERECORD = WM_USER + 9,
};

// End codes of WM_TABLE_ENDEDIT.
enum : int {
  EDITEND_OK = 1,     // Enter, or the editor lost the focus
  EDITEND_CANCEL = 2, // Escape
  EDITEND_NEXT = 3,   // Tab
  EDITEND_PREV = 4,   // Shift+Tab
};

class CInPlaceEdit {
public:
  CInPlaceEdit() = default;
  CInPlaceEdit(const CInPlaceEdit&) = delete;
  CInPlaceEdit& operator=(const CInPlaceEdit&) = delete;

  // Frees the text buffer.
  virtual ~CInPlaceEdit() { delete[] m_pText; }

  // Opens the editor over the cell rectangle of the grid with the cell's text; key is the key
  // that opened it (0 for a double click).
  virtual int Create(CWnd* grid, RECT* cell, const WCHAR* text, int itemData, int key) = 0;

  // Hands back the end flag, the item data and the final text (still owned by the editor, valid
  // until its next Create or its destruction); answers the item data.
  virtual unsigned GetResult(int* endFlag, unsigned* itemData, WCHAR** text) {
    if (endFlag)
      *endFlag = m_nEndFlag;
    if (itemData)
      *itemData = static_cast<unsigned>(m_nItemData);
    if (text)
      *text = m_pText;
    return static_cast<unsigned>(m_nItemData);
  }

  virtual void SetFixedParts(int /*leading*/, int /*trailing*/) {}
  virtual void GetFixedParts(int* /*leading*/, int* /*trailing*/) {}
  virtual int OpensWindow() { return 1; }

protected:
  int m_nEndFlag = 0;
  WCHAR* m_pText = nullptr;
  int m_nItemData = 0;
};
