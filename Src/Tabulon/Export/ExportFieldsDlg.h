// CExportFieldsDlg (dialog 27768): one switch, whether the export writes the document's fields.
#pragma once

#include <KyrDialog.h>

class CExportFieldsDlg : public CKyrDialog {
public:
  explicit CExportFieldsDlg(CWnd* parent);

  // 1: export the fields.
  int m_exportFields = 1;

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};
