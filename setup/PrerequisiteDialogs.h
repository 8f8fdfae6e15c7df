// The prerequisite dialogs of setup: the list of components to run (template 129) and the
// download page of a component whose installer file is missing (template 201).
#pragma once

#include "PrerequisitePasses.h"

#include <atlctrlx.h>
#include <atlwin.h>
#include <commctrl.h>

constexpr UINT IDD_PREREQUISITES = 129;
constexpr UINT IDD_DOWNLOAD = 201;
constexpr int IDC_HEADER = 1001;
constexpr int IDC_INSTRUCTIONS = 1004;
constexpr int IDC_LINK = 1005;
constexpr int IDC_COMPONENTS = 10010;
constexpr int IDC_NOTES = 10013;
constexpr UINT IDI_SETUP = 128;

// List images: an empty tick box, a ticked box, and no box.
constexpr int kImageUnchecked = 0;
constexpr int kImageChecked = 1;
constexpr int kImageNone = 2;

class CMainDlg : public CDialogImpl<CMainDlg> {
public:
  enum { IDD = IDD_PREREQUISITES };
  explicit CMainDlg(PrerequisiteDialogState& state);
  ~CMainDlg() override;

  BEGIN_MSG_MAP(CMainDlg)
  MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
  COMMAND_ID_HANDLER(IDOK, OnOK)
  COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
  ALT_MSG_MAP(1)
  MESSAGE_HANDLER(WM_LBUTTONDOWN, OnListClick)
  MESSAGE_HANDLER(WM_CHAR, OnListChar)
  END_MSG_MAP()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnOK(WORD, WORD, HWND, BOOL&);
  LRESULT OnCancel(WORD, WORD id, HWND, BOOL&);
  LRESULT OnListClick(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnListChar(UINT, WPARAM, LPARAM, BOOL&);
  void SetupCheckImages();
  void FillList();

  PrerequisiteDialogState& state;
  int hasUninstall = 0;

private:
  int ItemImage(int index) const;
  void SetItemImage(int index, int image);
  void Toggle(int index);
  void RefreshOkText();
  CContainedWindow list_;
  HIMAGELIST checkImages_ = nullptr;
  CWindow notes_;
  CWindow cancel_;
};

// The hyperlink of the download page: it opens web pages only (http and https); any other target
// (a path, a file: URL, a program) is refused and logged, never given to the shell.
class CDownloadLink : public CHyperLink {
public:
  bool Navigate() override;
};
// Whether the text is an http or https address (scheme case ignored, something after "//").
bool IsWebAddress(const std::u16string& url);

class CDownloadDlg : public CDialogImpl<CDownloadDlg> {
public:
  enum { IDD = IDD_DOWNLOAD };
  CDownloadDlg(HWND owner, PrerequisiteItem& item) : owner_(owner), item_(item) {}

  BEGIN_MSG_MAP(CDownloadDlg)
  MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
  COMMAND_ID_HANDLER(IDOK, OnRecheck)
  COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
  END_MSG_MAP()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnRecheck(WORD, WORD, HWND, BOOL&);
  LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

private:
  HWND owner_;
  PrerequisiteItem& item_;
  CDownloadLink link_;
};
