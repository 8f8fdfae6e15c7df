// The grid's list editor: a drop-down list over the cell, either fixed (the user picks an entry)
// or editable with completion from the entries. In a fixed list entry 0 can stand for a value of
// the user's own: choosing it opens an embedded '#' text editor over the combo's face, whose text
// then replaces entry 0. The combo hears its own notifications by reflection from the grid, its
// parent. Exported by the plug-in.
#pragma once

#include "Editor/IPTextEdit.h"
#include "Editor/InPlaceEdit.h"

#include <KyrArray.h>
#include <KyrString.h>
#include <afxwin.h>

class __declspec(dllexport) CIPComboEdit : public CComboBox, public CInPlaceEdit {
public:
  CIPComboEdit();
  ~CIPComboEdit() override;

  // Opens the list over the cell with the entries and the cell's text selected (see the
  // algorithm in the source); answers 1 (0 when the control cannot be made).
  int Create(CWnd* grid, RECT* cell, const WCHAR* text, int itemData, int key) override;
  int OpensWindow() override;

  // The entries, copied whole.
  void SetItems(const WCHAR* const* items, int count);
  void SetItemsFromArray(const KyrArray<KyrStringW>& items);
  // Non-zero: a drop-down with an edit field and completion. Zero: a fixed list whose entry 0
  // opens the embedded editor.
  void SetEditable(int editable);

  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnDestroy();
  afx_msg void OnCloseUp();
  afx_msg void OnEditUpdate();
  afx_msg void OnKillFocusNotify();
  afx_msg LRESULT OnEmbeddedEnd(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

private:
  void FreeEntries();
  void OpenEmbeddedEditor();
  // Reads the combo's text, posts its close and reports the end code to the grid (once).
  void EndEdit();
  void Leave(int code);

  WCHAR** m_ppEntries = nullptr;
  int m_nEntries = 0;
  int m_bFirstEntryEdit = 0;
  int m_bEditable = 0;
  CIPTextEdit m_embedded;
  int m_bEmbeddedOpen = 0;
  int m_bEraseKey = 0;
  int m_nEndCode = EDITEND_OK;
  // The window the end is reported to; whether this opening has not reported yet; whether the
  // user is leaving (Enter, Escape, Tab) or the window is going.
  HWND m_hWndGrid = nullptr;
  int m_bOpen = 0;
  int m_bLeaving = 0;
  int m_bDying = 0;
};
