// The common dialogs of the MFC stand-in: CFileDialog over the layer's file dialogs, which take
// their answers from the answer queue.
#pragma once

#include <afxwin.h>

#include <commdlg.h>

#include <string>

class KYMFC_API CFileDialog : public CDialog {
public:
  // lpszFilter: pairs of "text|pattern|", ended by "|" (MFC's form).
  explicit CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
  ~CFileDialog() override;
  // IDOK with the chosen file, or IDCANCEL.
  INT_PTR DoModal() override;
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;
  OPENFILENAMEW m_ofn{};
  BOOL m_bOpenFileDialog;

private:
  std::u16string m_filter;
  std::u16string m_defExt;
  WCHAR m_szFileName[4096]{};
};
