// The question asked for a record whose drawing objects are gone (dialog 27760): remove it, remove
// every such record, keep it and break its link, keep every such record, or cancel the update.
#pragma once

#include <afxwin.h>

class CRemoveSpcItemDlg : public CDialog {
public:
  enum { kRemove = 0, kRemoveAll = 1, kKeep = 2, kKeepAll = 3, kCancel = 4 };

  explicit CRemoveSpcItemDlg(CWnd* parent);

  // The question's text.
  CString m_message;
  // In: the previous answer, whose button opens checked (any other value checks none, and OK with
  // none checked answers kRemoveAll). Out: the answer.
  int m_answer = kKeep;

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};
