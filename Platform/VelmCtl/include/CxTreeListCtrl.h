// CxTreeListCtrl: the host's list of lines with columns and in-place editors, an MFC control of
// VelmCtl. Headless it lives on the layer's report list view (a dialog declares the control as a
// "SysListView32" item with LVS_REPORT and binds it with DDX_Control), so a user action on a cell
// (`ui cell`) reaches it as on any list view.
//
// Lines are items (CxTreeListItem*), in the order they show; a line inserted under another comes
// after that line's last descendant. Each column (or single cell) may carry an editor kind:
//   XTL_EDIT_TEXT (301)     an edit opens over the cell;
//   XTL_EDIT_DROPLIST (302) a drop list opens over the cell, its items asked from the owner;
//   XTL_EDIT_TOGGLE (305)   nothing opens: the owner toggles the cell on XTLN_CELLCLICK.
// Notifications (WM_NOTIFY to the owner, an NMXTREELIST):
//   XTLN_SELCHANGED (1117)  the selected line changed;
//   XTLN_CELLCLICK (0x462)  a click into a cell with an editor (pItem, nCol); a non-zero answer
//                           keeps the editor closed;
//   XTLN_GETCHOICES (1121)  a drop list opens: the owner gives it its items
//                           (GetInPlaceCtrl()->setChoices);
//   XTLN_ENDEDIT (1120)     an editor closed with a new text (pItem, nLine, nCol, pszText); the
//                           cell takes the text unless the owner answers non-zero.
// Enter ends an edit, Esc cancels it; focus leaving the editor ends it.
#pragma once

#include <afxcmn.h>
#include <afxtempl.h>

#include <VelmCtl.h>

#include <map>
#include <memory>
#include <vector>

#define XTL_EDIT_NONE 0
#define XTL_EDIT_TEXT 301
#define XTL_EDIT_DROPLIST 302
#define XTL_EDIT_TOGGLE 305

#define XTLN_SELCHANGED 1117
#define XTLN_ENDEDIT 1120
#define XTLN_GETCHOICES 1121
#define XTLN_CELLCLICK 0x462

struct CxTreeListItem;

struct NMXTREELIST {
  NMHDR hdr;
  CxTreeListItem* pItem;
  int nLine; // the line's index, -1 when it has none
  int nCol;
  LPCWSTR pszText; // XTLN_ENDEDIT: the new text
};

// How the selected line is shown (kind 1: filled with the colour).
struct XTL_SELECTIONTYPE {
  int nKind;
  COLORREF crColor;
  int nReserved;
};

// The editor open over a cell.
class VELMCTL_API CInPlaceCtrl : public CWnd {
public:
  // A drop list's items (nSelect: the item selected first, -1 none).
  void setChoices(const CArray<CString>& choices, int nSelect);
  void setChoices(const CString* choices, int count, int nSelect);
  UINT GetKind() const noexcept { return m_nKind; }
  CxTreeListItem* GetItem() const noexcept { return m_pItem; }
  int GetColumn() const noexcept { return m_nCol; }

protected:
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

private:
  friend class CxTreeListCtrl;
  class CxTreeListCtrl* m_pList = nullptr;
  CxTreeListItem* m_pItem = nullptr;
  int m_nCol = 0;
  UINT m_nKind = 0;
};

class VELMCTL_API CxTreeListCtrl : public CListCtrl {
public:
  CxTreeListCtrl();
  ~CxTreeListCtrl() override;

  int InsertColumn(int nCol, LPCWSTR lpszCaption, int nFormat = LVCFMT_LEFT, int nWidth = 80, int nSubItem = -2,
                   int nImage = 0, void* pReserved = nullptr);
  // A new line under pParent (nullptr: the root) after its last line, or after pInsertAfter.
  CxTreeListItem* InsertItem(CxTreeListItem* pParent = nullptr, int nImage = -1, LPARAM lParam = 0,
                             CxTreeListItem* pInsertAfter = nullptr);
  BOOL DeleteItem(CxTreeListItem* pItem); // with the lines under it
  BOOL DeleteAllItems();
  BOOL SetItemText(CxTreeListItem* pItem, int nCol, LPCWSTR lpszText);
  CString GetItemText(CxTreeListItem* pItem, int nCol) const;
  BOOL SetItemData(CxTreeListItem* pItem, LPARAM lParam);
  LPARAM GetItemData(CxTreeListItem* pItem) const;
  CxTreeListItem* GetParentItem(CxTreeListItem* pItem) const;
  // The line at that index, or nullptr.
  CxTreeListItem* GetItem(int nIndex) const;
  int GetItemCount() const { return static_cast<int>(m_lines.size()); }
  // The index of the line (searching after nStart), or -1.
  int FindItem(CxTreeListItem* pItem, int nStart = -1) const;
  BOOL SelectItem(CxTreeListItem* pItem, int nCol = 0, BOOL bEnsureVisible = TRUE, BOOL bNotify = TRUE,
                  BOOL bFocus = TRUE);
  CxTreeListItem* GetSelectedItem() const;
  // The editor kind of a cell, or with pItem nullptr of a whole column.
  void SetItemEditCtrl(CxTreeListItem* pItem, int nCol, UINT nKind);
  UINT GetItemEditCtrl(CxTreeListItem* pItem, int nCol) const;
  void SetItemBorder(CxTreeListItem* pItem, int nCol, UINT nBorder);
  UINT GetItemBorder(CxTreeListItem* pItem, int nCol) const;
  void SetSelectionType(const XTL_SELECTIONTYPE& type) { m_selection = type; }
  const XTL_SELECTIONTYPE& GetSelectionType() const noexcept { return m_selection; }
  // Enter and Esc go to the dialog (its default button, Cancel) rather than to the list.
  void SetDialogKeys(BOOL bPass) { m_bDialogKeys = bPass; }
  BOOL GetDialogKeys() const noexcept { return m_bDialogKeys; }
  // The open editor, or nullptr.
  CInPlaceCtrl* GetInPlaceCtrl() const;
  // Opens the editor of the cell (as a click does); false when the cell has no editor.
  BOOL EditItem(CxTreeListItem* pItem, int nCol);
  // Closes the open editor: with its text (bCancel false) or without.
  void EndEdit(BOOL bCancel);
  // Where notifications go (the parent unless set).
  void SetNotifyWnd(CWnd* pWnd) { m_hWndNotify = AFX_HWND(pWnd); }

protected:
  BOOL OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  BOOL OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

private:
  LRESULT Notify(UINT code, CxTreeListItem* pItem, int nCol, LPCWSTR text);
  void Refresh(); // line texts and data into the list view, in order
  int EndOfSubtree(int index) const;

  std::vector<std::unique_ptr<CxTreeListItem>> m_lines; // in the order shown
  std::map<int, UINT> m_columnEditors;
  std::map<int, UINT> m_columnBorders;
  XTL_SELECTIONTYPE m_selection{0, 0, 0};
  BOOL m_bDialogKeys = FALSE;
  HWND m_hWndNotify = nullptr;
  CxTreeListItem* m_pSelected = nullptr;
  std::unique_ptr<CInPlaceCtrl> m_editor;
  bool m_bEnding = false;
};
