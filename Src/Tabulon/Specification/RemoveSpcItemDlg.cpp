#include "Specification/RemoveSpcItemDlg.h"

#include "resource.h"

namespace {

constexpr int kAnswerButtons[] = {IDC_REMOVE_ITEM, IDC_REMOVE_ALL_ITEMS, IDC_KEEP_ITEM, IDC_KEEP_ALL_ITEMS};

} // namespace

CRemoveSpcItemDlg::CRemoveSpcItemDlg(CWnd* parent) : CDialog(IDD_REMOVE_SPC_ITEM, parent) {}

BOOL CRemoveSpcItemDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The previous answer's button is checked; any other previous answer checks none.
  for (int i = 0; i < 4; ++i)
    CheckDlgButton(kAnswerButtons[i], i == m_answer ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(IDC_REMOVE_MESSAGE, m_message);
  // OK without a checked button answers "Remove same items (don't ask again)".
  m_answer = kRemoveAll;
  return TRUE;
}

void CRemoveSpcItemDlg::OnOK() {
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(kAnswerButtons[i]) == BST_CHECKED) {
      m_answer = i;
      break;
    }
  CDialog::OnOK();
}

void CRemoveSpcItemDlg::OnCancel() {
  m_answer = kCancel;
  CDialog::OnCancel();
}
