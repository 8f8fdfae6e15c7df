// The question shown when a record's linked file cannot be linked (dialog 27738): break the link,
// leave it, or leave it and ask no more for this specification.
#pragma once

#include <afxwin.h>

#include <KyrString.h>

class CBreakedLinkDlg : public CDialog {
public:
  enum { kBreak = 0, kLeave = 1, kLeaveAskNoMore = 2 };

  explicit CBreakedLinkDlg(CWnd* parent);

  // The file's full path; the dialog shows it shortened.
  KyrStringW m_path;
  // kBreak, kLeave or kLeaveAskNoMore; -1 while the dialog has not opened.
  int m_result = -1;

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};
