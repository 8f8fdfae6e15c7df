// The body of CKyrDialog (KyrDialog.h). Exactly one source of each plug-in that derives dialogs
// from it includes this file, so every plug-in has the class of its own.
#pragma once

#include <KyrDialog.h>

CKyrDialog::CKyrDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {
  m_pLastMsg = nullptr;
  m_bPicking = 0;
  m_bPickSeen = 0;
}

CKyrDialog::~CKyrDialog() = default;

void CKyrDialog::DoDataExchange(CDataExchange*) {}

BOOL CKyrDialog::PreTranslateMessage(MSG* pMsg) {
  m_pLastMsg = pMsg;
  return CDialog::PreTranslateMessage(pMsg);
}

INT_PTR CKyrDialog::DoModal() {
  // The template: by name from the module that holds it, else the handle or memory given.
  LPCDLGTEMPLATEW lpDialogTemplate = m_lpDialogTemplate;
  HGLOBAL hDialogTemplate = m_hDialogTemplate;
  HINSTANCE hInst = AfxGetResourceHandle();
  if (m_lpszTemplateName) {
    hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    HRSRC hResource = ::FindResourceW(hInst, m_lpszTemplateName, RT_DIALOG);
    hDialogTemplate = hResource ? ::LoadResource(hInst, hResource) : nullptr;
  }
  if (hDialogTemplate)
    lpDialogTemplate = static_cast<LPCDLGTEMPLATEW>(::LockResource(hDialogTemplate));
  if (!lpDialogTemplate)
    return -1;

  m_hWndModalParent = PreModal();
  AfxUnhookWindowCreate();
  m_bParentDisabled = 0;
  // The desktop is nobody's to disable: with it disabled no window could be reached, this
  // dialog's neither, and the run could not be ended.
  if (m_hWndModalParent && m_hWndModalParent != ::GetDesktopWindow() && ::IsWindowEnabled(m_hWndModalParent)) {
    ::EnableWindow(m_hWndModalParent, FALSE);
    m_bParentDisabled = 1;
  }

  try {
    AfxHookWindowCreate(this);
    if (CreateDlgIndirect(lpDialogTemplate, CWnd::FromHandle(m_hWndModalParent), hInst)) {
      if (m_nFlags & WF_CONTINUEMODAL) {
        DWORD dwFlags = MLF_SHOWONIDLE;
        if (GetStyle() & DS_NOIDLEMSG)
          dwFlags |= MLF_NOIDLEMSG;
        // A modal loop ended by BeginPick is run again once the pick is over; the dialog ends
        // after a loop that ran to its end with no pick in it.
        for (;;) {
          if (!m_bPicking) {
            m_bPickSeen = 0;
            RunModalLoop(dwFlags);
          } else {
            m_bPickSeen = 1;
            if (!(dwFlags & MLF_NOIDLEMSG))
              ::SendMessageW(m_hWndModalParent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
            SendMessage(WM_KICKIDLE, 0, 1);
            if (m_bPicking) {
              // Nobody ended the pick: the handler that began it returned without EndPick.
              // Sending the idle messages again would go on for ever, as nothing else runs
              // here, so the dialog ends the pick itself.
              ::OutputDebugStringW(u"CKyrDialog: a pick was left open by its handler; the dialog ended it\n");
              EndPick();
            }
          }
          if (!m_bPicking && !m_bPickSeen)
            break;
          if (!m_hWnd || !::IsWindow(m_hWnd))
            break;
        }
      }
      if (m_hWnd)
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
  } catch (CException* e) {
    e->Delete();
    m_nModalResult = -1;
  }

  if (m_bParentDisabled)
    ::EnableWindow(m_hWndModalParent, TRUE);
  m_bParentDisabled = 0;
  if (m_hWndModalParent && m_hWnd && ::GetActiveWindow() == m_hWnd)
    ::SetActiveWindow(m_hWndModalParent);
  DestroyWindow();
  PostModal();
  m_hWndModalParent = nullptr;
  return m_nModalResult;
}

void CKyrDialog::BeginPick() {
  m_bPicking = 1;
  m_bPickSeen = 1;
  EndModalLoop(1);
  if (m_bParentDisabled && m_hWndModalParent)
    ::EnableWindow(m_hWndModalParent, TRUE);
  if (m_hWndModalParent && m_hWnd && ::GetActiveWindow() == m_hWnd)
    ::SetActiveWindow(m_hWndModalParent);
  if (m_hWndTop && ::IsWindow(m_hWndTop))
    ::EnableWindow(m_hWndTop, TRUE);
  m_hWndTop = nullptr;
  if (CWinApp* app = AfxGetApp())
    app->EnableModeless(TRUE);
}

void CKyrDialog::EndPick() {
  // Not the desktop, as in DoModal.
  if (m_hWndModalParent && m_hWndModalParent != ::GetDesktopWindow() && ::IsWindowEnabled(m_hWndModalParent)) {
    ::EnableWindow(m_hWndModalParent, FALSE);
    m_bParentDisabled = 1;
  }
  if (m_hWnd && ::IsWindow(m_hWnd)) {
    ::SetActiveWindow(m_hWnd);
    ::EnableWindow(m_hWnd, TRUE);
  }
  // Out of the ended loop, so that the next one can start: only the continue-modal bit stays,
  // the tool-tip bit goes with the rest.
  m_nFlags &= WF_CONTINUEMODAL;
  m_bPicking = 0;
}
