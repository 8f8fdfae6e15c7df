// CKyrDialog: the modal dialog base of the gear dialogs and of the specification editor. Its
// DoModal can be suspended while the user picks in the drawing: a command handler of the dialog
// calls BeginPick, hides the dialog, runs the host's pick (which has an input loop of its own),
// shows the dialog again and calls EndPick. During the pick the host's window is enabled and
// active; afterwards the modal state is as it was and the dialog goes on.
//
// The body is in KyrDialogImpl.h, compiled into each plug-in that derives from the class.
#pragma once

#include <afxwin.h>

class CKyrDialog : public CDialog {
public:
  CKyrDialog(UINT nIDTemplate, CWnd* pParentWnd);
  ~CKyrDialog() override;

  // The dialog's modal result; -1 when its template cannot be found, or when creating or
  // running it threw.
  INT_PTR DoModal() override;
  // Called in pairs from inside one of the dialog's own message handlers. A pick a handler
  // leaves open (it returned or threw between the two) is ended by DoModal.
  void BeginPick();
  void EndPick();
  // Keeps the message in m_pLastMsg, then CDialog's.
  BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
  void DoDataExchange(CDataExchange* pDX) override;

  HWND m_hWndModalParent = nullptr; // the owner PreModal found, for the whole modal run
  int m_bParentDisabled = 0;        // 1 while the dialog keeps m_hWndModalParent disabled
  const MSG* m_pLastMsg = nullptr;  // the message last passed through PreTranslateMessage
  BYTE m_bPicking = 0;              // 1 from BeginPick to EndPick
  BYTE m_bPickSeen = 0;             // 1 once the modal loop noticed a pick; cleared when it resumes
};
