/*
 * Asks what to do with a broken link: opening checks the leave button and sets m_result to match,
 * OK replaces that with the checked button's index, and cancelling therefore leaves kLeave.
 */
#include "Specification/BreakedLinkDlg.h"

#include "Specification/LinkedFileManager.h"
#include "resource.h"

namespace {

constexpr int kShownPathLimit = 50;

} // namespace

CBreakedLinkDlg::CBreakedLinkDlg(CWnd* parent) : CDialog(IDD_BREAKED_LINK, parent) {}

BOOL CBreakedLinkDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CheckDlgButton(IDC_BREAK_LINK, BST_UNCHECKED);
  CheckDlgButton(IDC_LEAVE_LINK, BST_CHECKED);
  CheckDlgButton(IDC_LEAVE_LINK_ASK_NO_MORE, BST_UNCHECKED);
  m_result = kLeave;
  KyrStringW shown(u"\"");
  shown += ShortenPath(m_path, kShownPathLimit);
  shown += u"\"";
  SetDlgItemText(IDC_BROKEN_LINK_PATH, static_cast<const WCHAR*>(shown));
  return TRUE;
}

void CBreakedLinkDlg::OnOK() {
  // Same order as kBreak, kLeave and kLeaveAskNoMore, because the loop index becomes m_result.
  const int buttons[] = {IDC_BREAK_LINK, IDC_LEAVE_LINK, IDC_LEAVE_LINK_ASK_NO_MORE};
  for (int i = 0; i < 3; ++i)
    if (IsDlgButtonChecked(buttons[i]) == BST_CHECKED) {
      m_result = i;
      break;
    }
  CDialog::OnOK();
}
