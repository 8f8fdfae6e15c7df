// The grid's single-line text editor: an edit control over the cell whose leading and trailing
// characters can be protected, whose typed characters can be held to a range, and which in '#'
// mode lets the user change only the text between a pair of '#'. Every change of the text
// (typing, Backspace, Delete, paste, cut, clear, a replaced selection) passes one test, so a
// paste cannot go round the rules that typing keeps. Exported by the plug-in.
#pragma once

#include "Editor/InPlaceEdit.h"

#include <afxwin.h>

#include <string>
#include <string_view>

class CIPComboEdit;

class __declspec(dllexport) CIPTextEdit : public CEdit, public CInPlaceEdit {
public:
  CIPTextEdit();
  ~CIPTextEdit() override;

  // Opens the edit control over the cell with the cell text, the editable part selected, and
  // replays the opening key in it; answers 1 (0 when the control cannot be made).
  int Create(CWnd* grid, RECT* cell, const WCHAR* text, int itemData, int key) override;
  void SetFixedParts(int leading, int trailing) override;
  void GetFixedParts(int* leading, int* trailing) override;
  int OpensWindow() override;

  // Typed characters outside [lowest, highest] are refused.
  void SetCharRange(WCHAR lowest, WCHAR highest);
  void SetHashMode(int on);

  // Enter, Escape and Tab are the editor's, not the dialog's.
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Whether the current selection may be changed (fixed parts, '#' fields). Nothing here calls it:
  // on the real host the dialogs that give the exported grid's text editor to their own columns
  // ask it before they change the text.
  int CanEditSelection();

  // The one test of every change: replacing [start, end) of `text` by `insert` keeps the fixed
  // parts, inserts only characters of the range and, in '#' mode, stays inside a '#' field and
  // neither inserts nor removes a '#'.
  bool CanChange(std::u16string_view text, int start, int end, std::u16string_view insert) const;

protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnDestroy();
  afx_msg LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnCut(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnClear(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnReplaceSel(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

private:
  friend class CIPComboEdit;

  std::u16string Text() const;
  void Selection(int& start, int& end) const;
  bool SelectionChangeAllowed(std::u16string_view insert);
  // Keeps the control's text, closes the control and reports the end code to the grid (once).
  void EndEdit();
  // Closes a window left open without a report (the combo's own teardown).
  void Abandon();

  int m_nFixedLeading = 0;
  int m_nFixedTrailing = 0;
  WCHAR m_chLowest = 0;
  WCHAR m_chHighest = 0xFFFF;
  int m_bHashMode = 0;
  // The window the end is reported to, and whether this opening has not reported yet.
  HWND m_hWndGrid = nullptr;
  int m_bOpen = 0;
};
