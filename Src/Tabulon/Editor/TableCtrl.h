// The grid of the specification editor, exported by the plug-in so that other modules can place
// it in their dialogs: a report-view list with a framed current cell, an in-place editor per
// column, per-row attribute, linked value and linked object, a one-record clipboard, moves by
// command and by drag, and notifications to its parent (all sent, never posted).
#pragma once

#include "InPlaceEdit.h"

#include <afxcmn.h>

#include <optional>
#include <vector>

#define TABULON_EXPORT __attribute__((visibility("default")))

// Record attribute bits.
enum : unsigned char {
  RECATTR_ACTION = 0x01,   // heading-like row: click in column 0, double click, Enter, Space, keypad +/- act
  RECATTR_FIXED = 0x02,    // cannot be dragged, swapped or be the target of a move
  RECATTR_READONLY = 0x04, // no in-place editing
};

// A reference-counted object a client attaches to a record. The grid uses only the count (which
// it raises directly when a move copies the record) and Release, which it calls once for each
// reference it holds when the row goes and when the grid goes. The rest is the client's: a new
// object starts with one reference, which the grid takes over with SetRecordLinkedData.
class TableLinkedData {
public:
  TableLinkedData() = default;
  TableLinkedData(const TableLinkedData&) = delete;
  TableLinkedData& operator=(const TableLinkedData&) = delete;
  virtual ~TableLinkedData() = default;
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  // Gives up one reference; deleting the object at zero is the client's choice.
  virtual void Release() = 0;

  int m_nRefCount = 1;
};

// An element of the array SetHeader takes.
struct COLUMNCAPTION {
  int nImage;              // -1: none
  const WCHAR* pszCaption; //
  int nWidth;              // pixels
  CInPlaceEdit* pEditor;   // null: the column is not editable
};

class TABULON_EXPORT CTableCtrl : public CListCtrl {
public:
  CTableCtrl();
  ~CTableCtrl() override;

  void SetImageList(unsigned int bitmapId);
  int AddColumn(int image, const WCHAR* caption, int width, CInPlaceEdit* editor, unsigned long subItem);
  int InsertColumn(int index, int image, const WCHAR* caption, int width, CInPlaceEdit* editor, unsigned long subItem);
  void RemoveHeader();
  void SetHeader(COLUMNCAPTION* const captions, int count);
  // The caption buffer takes at most 255 characters and the terminator.
  int GetColumn(int index, int& image, WCHAR* caption, int& width, CInPlaceEdit*& editor);
  int GetColumnName(int index, WCHAR* text, int size);
  int GetColByName(const WCHAR* caption);
  int CountColumns();

  virtual int InsertItem(int row, int image, const WCHAR* text);
  virtual void DeleteItem(int row);
  // A block of `count` empty rows before `row`, as that many InsertItem calls would make them, but
  // the per-row entries grow once. The first new row, or -1 when none was made.
  int InsertItems(int row, int count, int image);
  // The rows row … row + count - 1 as DeleteItem would remove them one by one from the last, but
  // the per-row entries shrink once.
  void DeleteItems(int row, int count);
  int SetItemImage(int row, int image);
  int GetItemImage(int row);
  void SetDefaultRecordImage(int image);
  void SetLengthLimit(int limit);
  // Nothing here calls it: on the real host the dialogs that embed the exported grid read it back.
  unsigned int GetLengthLimit();

  int SelectItem(int row, int column);
  int GetSelectedItem();
  void GetSelectedCell(int& row, int& column);
  int GetSubItemRect(int row, int column, CRect& rect);

  unsigned char GetRecordAttributes(int row);
  void SetRecordAttributes(int row, unsigned char bits);
  unsigned int GetRecordLinkedData(int row);
  TableLinkedData* GetRecordLinkedLargeData(int row);
  void SetRecordLinkedData(int row, unsigned int value, TableLinkedData* object);
  void SetInPlaceEdit(int column, CInPlaceEdit* editor);
  void GetInPlaceEdit(int column, CInPlaceEdit*& editor);

  int ClipboardIsEmpty();
  virtual void CutRecord(int row);
  virtual void CopyRecord(int row);
  virtual void PasteRecord(int row);
  virtual int SwapRecords(int a, int b);
  virtual void MoveRecord(int from, int to, int before);
  virtual int CanMove(int from, int to, int before);
  virtual int InsertRecord(int before);
  virtual int RecordAction(int row, int column, int key);
  virtual int BeforeEdit(int row, int column);
  virtual void AfterEdit(int row, int column);
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  virtual void Finish();
  virtual void OnCutRecord();
  virtual void OnCopyRecord();
  virtual void OnPasteRecord();
  virtual int OnInsertRecord();
  virtual void DeleteRecord();

  void OnInsertRecordCmd();
  void OnUpRecord();
  void OnDownRecord();
  void OnEndDrag(CPoint point, int cancel);
  LRESULT OnEndEditProperty(WPARAM code, LPARAM text);
  int getCellFromPoint(CPoint point, int& row, int& column);
  int GetDrawBoundingRect(CRect& rect, int row, int column);

  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  void PreSubclassWindow() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;

  afx_msg void OnNotifyLButtonDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnClose();
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()

private:
  LRESULT Notify(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  bool RowInside(int row);
  bool ColumnInside(int column);
  void InvalidateFrame(int row, int column);
  void DrawFrame();
  void OpenEditor(int key);
  void MakeDragImage(int row);
  int UpperHalf(int row, CPoint point);
  void Dump(std::u16string& out);
  void ReleaseAll();

  int m_nDefaultRecordImage = -1;
  unsigned int m_nLengthLimit = 0x0FFFFFFF;
  CImageList m_imageList;
  std::vector<CInPlaceEdit*> m_editors;
  std::vector<unsigned char> m_attributes;
  std::vector<unsigned int> m_linkedData;
  std::vector<TableLinkedData*> m_linkedObjects;
  int m_nSelRow = -1;
  int m_nSelCol = 1;
  int m_nEditRow = -1;
  int m_nEditCol = -1;
  int m_bFrameShown = 1;
  // The clipboard: one text per column of the copied record; empty when nothing is held.
  std::optional<std::vector<CString>> m_clipboard;
  int m_nClipboardImage = -1;
  unsigned int m_nClipboardLinked = 0;
  CImageList* m_pDragImage = nullptr;
  int m_bDragging = 0;
  int m_nDragRow = -1;
  CPoint m_dragOffset;
  // The cell framed last by this grid: its frame is wiped when the selection moves.
  int m_nFrameRow = -1;
  int m_nFrameCol = -1;
  // An editor was opened and has not reported its end yet.
  bool m_bEditorOpen = false;
  // The editor's window, when it took the focus inside the grid.
  HWND m_hEditorWnd = nullptr;
};
