#include "Export/ExportFieldsDlg.h"

#include "resource.h"

#include <KyManagers.h>

namespace {

constexpr int kHostIcon = 101;

} // namespace

CExportFieldsDlg::CExportFieldsDlg(CWnd* parent) : CKyrDialog(IDD_EXPORT_FIELDS, parent) {}

BOOL CExportFieldsDlg::OnInitDialog() {
  CKyrDialog::OnInitDialog();
  if (gpKyContext)
    SetIcon(gpKyContext->getIcon(kHostIcon), FALSE);
  CheckDlgButton(IDC_EXPORT_FIELDS, m_exportFields ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CExportFieldsDlg::OnOK() {
  m_exportFields = IsDlgButtonChecked(IDC_EXPORT_FIELDS) == BST_CHECKED ? 1 : 0;
  CKyrDialog::OnOK();
}
