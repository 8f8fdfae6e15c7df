// The prerequisite dialogs of setup.
#include "PrerequisiteDialogs.h"

#include "SetupLog.h"
#include "Utilities.h"

#include <kywin/module.h>

namespace {

constexpr UINT IDS_HEADER = 129;
constexpr UINT IDS_INSTALL = 130;
constexpr UINT IDS_CANCEL = 131;
constexpr UINT IDS_HEADER_UNINSTALL = 254;
constexpr UINT IDS_CONTINUE = 257;
constexpr UINT IDS_PREFIX_INSTALL = 255;
constexpr UINT IDS_PREFIX_UNINSTALL = 256;
constexpr UINT IDS_MISSING_FIRST = 155;
constexpr UINT IDS_MISSING_LINE = 157;
constexpr UINT IDS_MISSING_LAST = 158;
constexpr UINT IDS_DOWNLOAD_CAPTION = 149;
constexpr UINT IDS_RECHECK = 148;
constexpr UINT IDS_DOWNLOAD_TEXT = 150;
constexpr UINT IDS_DOWNLOAD_CHOOSE = 164;
constexpr UINT IDS_LINK_LABEL = 151;
constexpr UINT kColour16 = 0x10;     // ILC_COLOR16
constexpr DWORD kAlignLeft = 0x0800; // LVS_ALIGNLEFT

// Rows whose choice is neither checked nor unchecked, fixed ones among them, get kImageNone.
// Toggle and OnListClick read that picture as a row the user cannot change.
int ImageOf(int choice) {
  switch (choice) {
  case ChoiceChecked: return kImageChecked;
  case ChoiceUnchecked: return kImageUnchecked;
  default: return kImageNone;
  }
}

void SetIcons(CWindow& window) {
  const HINSTANCE module = _Module.GetResourceInstance();
  // The icon is loaded once at the large system size and once at the small one; TRUE sets the
  // large icon, FALSE the small.
  window.SetIcon(
      static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                    GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR)),
      TRUE);
  window.SetIcon(
      static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                    GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)),
      FALSE);
}

// ---- The templates ----
const KyWinDialogItem kMainItems[] = {
    {u"BUTTON", u"&Install", IDOK, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 192, 153, 50, 14, nullptr},
    {u"BUTTON", u"&Cancel", IDCANCEL, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, 245, 153, 50, 14, nullptr},
    {u"STATIC", u"", IDC_HEADER, WS_VISIBLE | SS_LEFT, 0, 7, 7, 287, 15, nullptr},
    {u"SysListView32", u"", IDC_COMPONENTS,
     WS_VISIBLE | LVS_REPORT | LVS_NOCOLUMNHEADER | kAlignLeft | WS_BORDER | WS_TABSTOP, 0, 6, 25, 287, 89, nullptr},
    {u"EDIT", u"", IDC_NOTES,
     WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 6, 119, 287, 31,
     nullptr},
};
// The caption is empty because OnInitDialog sets it from the state. The final number is the count
// of rows in kMainItems and must change with that array.
const KyWinDialogTemplate kMainTemplate = {DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                           0,
                                           0,
                                           0,
                                           302,
                                           174,
                                           u"",
                                           u"MS Shell Dlg",
                                           8,
                                           kMainItems,
                                           5};
const KyWinDialogItem kDownloadItems[] = {
    {u"BUTTON", u"&Recheck", IDOK, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 52, 101, 103, 14, nullptr},
    {u"BUTTON", u"&Cancel", IDCANCEL, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, 184, 101, 50, 14, nullptr},
    {u"STATIC", u"", IDC_INSTRUCTIONS, WS_VISIBLE | SS_LEFT, 0, 7, 7, 274, 68, nullptr},
    {u"STATIC", u"", IDC_LINK, WS_VISIBLE | SS_LEFT, 0, 7, 81, 274, 16, nullptr},
};
// The final number must match the rows of kDownloadItems. OnInitDialog replaces the caption and
// the button texts with localized ones.
const KyWinDialogTemplate kDownloadTemplate = {DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                               0,
                                               0,
                                               0,
                                               288,
                                               122,
                                               u"Component Download",
                                               u"MS Shell Dlg",
                                               8,
                                               kDownloadItems,
                                               4};

} // namespace

// The all-zero row ends the table, so new dialogs go before it.
KYWIN_DIALOG_TABLE = {
    {1033, IDD_PREREQUISITES, &kMainTemplate}, {1033, IDD_DOWNLOAD, &kDownloadTemplate}, {0, 0, nullptr}};
KYWIN_ICON_TABLE = {{1033, IDI_SETUP, 32, 32}, {1033, IDI_SETUP, 16, 16}, {0, 0, 0, 0}};

// ---- CMainDlg ----

CMainDlg::CMainDlg(PrerequisiteDialogState& s) : state(s), list_(u"SysListView32", this, 1) {}

CMainDlg::~CMainDlg() {
  if (checkImages_)
    ImageList_Destroy(checkImages_);
}

// The order matters: hasUninstall must be known before the header, the button text and the rows
// are made, and the list has to be subclassed before anything is sent through list_.
LRESULT CMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  CenterWindow();
  SetIcons(*this);
  SetWindowText(state.caption.c_str());
  SetDlgItemText(IDCANCEL, LoadLocalizedString(IDS_CANCEL).c_str());
  // Publishes the window handle through the shared state, which is also what OnOK hands to
  // InstallPrerequisites.
  state.window = m_hWnd;
  bool someChosen = false;
  for (const PrerequisiteItem& item : state.list) {
    hasUninstall = hasUninstall || item.isUninstall == 1;
    someChosen = someChosen || item.choice == ChoiceFixed || item.choice == ChoiceChecked;
  }
  // With an uninstall entry the button reads Continue for as long as the dialog is open, as
  // OnListClick then skips RefreshOkText. Otherwise it reads Install as soon as one item is fixed
  // or ticked.
  const UINT okText = hasUninstall ? IDS_CONTINUE : (someChosen ? IDS_INSTALL : IDS_CONTINUE);
  SetDlgItemText(
      IDC_HEADER,
      FormatLocalizedString(hasUninstall ? IDS_HEADER_UNINSTALL : IDS_HEADER, state.productName.c_str()).c_str());
  SetDlgItemText(IDOK, LoadLocalizedString(okText).c_str());
  notes_.Attach(GetDlgItem(IDC_NOTES));
  cancel_.Attach(GetDlgItem(IDCANCEL));
  // Subclassing routes the list's clicks and key presses to OnListClick and OnListChar before the
  // control handles them.
  list_.SubclassWindow(GetDlgItem(IDC_COMPONENTS));
  RECT r{};
  list_.GetWindowRect(&r);
  LVCOLUMNW column{};
  // Report view shows rows only through a column, so one is added although its header is hidden by
  // the template's style.
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
  column.fmt = LVCFMT_LEFT;
  column.cx = r.right - r.left - 4;
  column.pszText = const_cast<LPWSTR>(u"");
  list_.SendMessage(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  // One item that is not fixed is enough to need check pictures. If all are fixed, checkImages_
  // stays null, which turns off toggling and makes OnOK select every item.
  for (const PrerequisiteItem& item : state.list)
    if (item.choice != ChoiceFixed) {
      SetupCheckImages();
      break;
    }
  FillList();
  return TRUE;
}

// Gives the list a small image list, making each row's image index the place where its tick is
// kept. Every path ends in install(), whether or not the control supplies state images of its own.
void CMainDlg::SetupCheckImages() {
  const DWORD extended = static_cast<DWORD>(list_.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
  // A zero mask applies every bit of the new value, so the present styles are merged in to keep
  // them.
  if (!(extended & LVS_EX_SUBITEMIMAGES))
    list_.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, extended | LVS_EX_LABELTIP | LVS_EX_SUBITEMIMAGES);
  checkImages_ = ImageList_Create(16, 16, kColour16 | ILC_MASK, 1, 0);
  const auto install = [&] {
    list_.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(checkImages_));
  };
  // This local hides the member `state` for the rest of the method.
  HIMAGELIST state = reinterpret_cast<HIMAGELIST>(list_.SendMessage(LVM_GETIMAGELIST, LVSIL_STATE));
  bool switched = false;
  if (!state) {
    if (list_.SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_CHECKBOXES) {
      install();
      return;
    }
    // Switching check boxes on makes the list view create its state images. The style is removed
    // again on each path that follows, because the dialog shows its choices through the small
    // image list instead.
    list_.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    switched = true;
    state = reinterpret_cast<HIMAGELIST>(list_.SendMessage(LVM_GETIMAGELIST, LVSIL_STATE));
    if (!state) {
      list_.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0);
      install();
      return;
    }
  }
  // The pictures of the list view's own boxes (empty, then ticked) would be copied here; this
  // window layer keeps no pixels and builds none, so the list's images stay indexes only.
  if (switched)
    list_.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, 0);
  install();
}

// Row i always stands for state.list[i]; Toggle, RefreshOkText and OnOK depend on that, so the
// list must not be sorted or filtered.
void CMainDlg::FillList() {
  // Clearing first keeps a second call from doubling the rows.
  list_.SendMessage(LVM_DELETEALLITEMS);
  std::u16string notes;
  for (size_t i = 0; i < state.list.size(); ++i) {
    const PrerequisiteItem& item = state.list[i];
    std::u16string text = item.name;
    if (hasUninstall)
      text = LoadLocalizedString(item.isUninstall != 0 ? IDS_PREFIX_UNINSTALL : IDS_PREFIX_INSTALL) + text;
    LVITEMW row{};
    row.mask = LVIF_TEXT | LVIF_IMAGE;
    row.iItem = static_cast<int>(i);
    // The pointer goes into the local `text`, which lives until the insert returns; the list view
    // copies the string.
    row.pszText = text.data();
    row.iImage = ImageOf(item.choice);
    list_.SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&row));
    notes += item.description;
  }
  std::u16string shown;
  // Decodes the joined descriptions: backslash and n become CR LF, as a multiline edit control
  // needs, and any other escaped character is dropped with its backslash. For example, A\nB\tC
  // shows A on one line and BC on the next.
  for (size_t i = 0; i < notes.size(); ++i) {
    if (notes[i] != u'\\') {
      shown += notes[i];
      continue;
    }
    // A lone backslash at the very end has nothing to escape and is dropped.
    if (i + 1 >= notes.size())
      break;
    if (notes[i + 1] == u'n')
      shown += u"\r\n";
    ++i;
  }
  notes_.ShowWindow(shown.empty() ? SW_HIDE : SW_SHOW);
  notes_.SetWindowText(shown.c_str());
}

// The row's image is the only record of a tick until OnOK; item.choice is not updated by clicks. A
// failed read returns kImageNone, so Toggle leaves such a row alone.
int CMainDlg::ItemImage(int index) const {
  LVITEMW row{};
  row.mask = LVIF_IMAGE;
  row.iItem = index;
  if (!list_.SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&row)))
    return kImageNone;
  return row.iImage;
}

void CMainDlg::SetItemImage(int index, int image) {
  LVITEMW row{};
  row.mask = LVIF_IMAGE;
  row.iItem = index;
  row.iImage = image;
  list_.SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&row));
}

void CMainDlg::Toggle(int index) {
  // Also covers the -1 that the list view gives when no row carries the selection mark.
  if (index < 0 || index >= static_cast<int>(state.list.size()))
    return;
  const int image = ItemImage(index);
  if (image == kImageNone)
    return;
  SetItemImage(index, image == kImageUnchecked ? kImageChecked : kImageUnchecked);
}

// Counts whatever is not unticked, so fixed rows, which have no picture, also count as chosen, in
// line with the text OnInitDialog picks.
void CMainDlg::RefreshOkText() {
  bool chosen = false;
  for (size_t i = 0; i < state.list.size(); ++i)
    chosen = chosen || ItemImage(static_cast<int>(i)) != kImageUnchecked;
  SetDlgItemText(IDOK, LoadLocalizedString(chosen ? IDS_INSTALL : IDS_CONTINUE).c_str());
}

LRESULT CMainDlg::OnListClick(UINT, WPARAM, LPARAM lParam, BOOL& handled) {
  if (!checkImages_) {
    // FALSE hands the message on to the list's own processing, which is what an all-fixed list
    // wants.
    handled = FALSE;
    return 0;
  }
  LVHITTESTINFO hit{};
  // Mouse coordinates are signed 16-bit values: 0xFFFF has to become -1, not 65535.
  hit.pt.x = static_cast<short>(LOWORD(lParam));
  hit.pt.y = static_cast<short>(HIWORD(lParam));
  const int index = static_cast<int>(list_.SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  // Clicks on empty space or on a fixed row end here without changing anything.
  if (index < 0 || !(hit.flags & LVHT_ONITEM) || ItemImage(index) == kImageNone)
    return 0;
  Toggle(index);
  if (!hasUninstall)
    RefreshOkText();
  return 0;
}

LRESULT CMainDlg::OnListChar(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
  if (!checkImages_ || wParam != u' ') {
    handled = FALSE;
    return 0;
  }
  // Space acts on the row with the selection mark, the one the keyboard user last selected.
  Toggle(static_cast<int>(list_.SendMessage(LVM_GETSELECTIONMARK)));
  return 0;
}

// Fixes the selection, runs the installation, then tests every item again and asks about the
// selected ones still missing. The dialog closes with 0 if the user answers No, otherwise with 1.
LRESULT CMainDlg::OnOK(WORD, WORD, HWND, BOOL&) {
  // Must come before InstallPrerequisites, which receives the state holding these flags. Without
  // check pictures every item is selected; with them, everything but unticked rows is, fixed rows
  // included.
  for (size_t i = 0; i < state.list.size(); ++i)
    state.list[i].selected = !checkImages_ || ItemImage(static_cast<int>(i)) != kImageUnchecked;
  ::EnableWindow(GetDlgItem(IDOK), FALSE);
  // Both buttons are off while the installation runs, so it can be neither started twice nor
  // cancelled from here.
  cancel_.EnableWindow(FALSE);
  InstallPrerequisites(state, false);
  ::EnableWindow(GetDlgItem(IDOK), TRUE);
  cancel_.EnableWindow(TRUE);
  notes_.SetWindowText(u"");
  std::u16string question = LoadLocalizedString(IDS_MISSING_FIRST);
  bool missing = false;
  for (PrerequisiteItem& item : state.list) {
    // Called for its effect on the item: the returned value is not used, and the test below reads
    // item.found.
    IsPrerequisiteInstalled(item);
    // Uninstall entries and items the user left out are not reported as missing.
    if (!item.found && item.isUninstall == 0 && item.selected) {
      question += FormatLocalizedString(IDS_MISSING_LINE, item.name.c_str());
      missing = true;
    }
  }
  question += LoadLocalizedString(IDS_MISSING_LAST);
  INT_PTR code = 1;
  if (missing)
    code = MessageBoxW(m_hWnd, question.c_str(), state.caption.c_str(), MB_ICONQUESTION | MB_YESNO) == IDNO ? 0 : 1;
  EndDialog(code);
  return 0;
}

LRESULT CMainDlg::OnCancel(WORD, WORD id, HWND, BOOL&) {
  LogMessage(u"Installetion of prerequisites canceled by user.\r\n");
  // The Cancel button's id is 2, which callers can tell from the 0 and 1 of OnOK.
  EndDialog(id);
  return 0;
}

// ---- The download page ----

bool IsWebAddress(const std::u16string& url) {
  const auto scheme = [&](std::u16string_view word) {
    if (url.size() <= word.size())
      return false;
    for (size_t i = 0; i < word.size(); ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != word[i])
        return false;
    }
    return true;
  };
  if (!scheme(u"http://") && !scheme(u"https://"))
    return false;
  // Nothing that could end the address early or start another command.
  for (char16_t c : url)
    if (c < 0x21 || c == u'"' || c == 0x7F)
      return false;
  return true;
}

// The test runs at the moment of opening, on the target the link holds then, so it applies however
// that target was set. A refused address is logged and never reaches the base class.
bool CDownloadLink::Navigate() {
  if (!IsWebAddress(target())) {
    LogMessage(u"The download link '%s' is no http or https address; it is not opened.\r\n", target().c_str());
    return false;
  }
  return CHyperLink::Navigate();
}

LRESULT CDownloadDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  CenterWindow(owner_);
  // The link control has to be attached before its style, colours, label and address are set
  // below.
  link_.SubclassWindow(GetDlgItem(IDC_LINK));
  SetIcons(*this);
  SetWindowText(LoadLocalizedString(IDS_DOWNLOAD_CAPTION).c_str());
  SetDlgItemText(IDOK, LoadLocalizedString(IDS_RECHECK).c_str());
  SetDlgItemText(IDCANCEL, LoadLocalizedString(IDS_CANCEL).c_str());
  const std::u16string& name = item_.name;
  // The two texts take different arguments: the plain one the name twice, the other the name, the
  // download to choose and the name again. A translation must keep that order.
  const std::u16string text =
      item_.chooseDownload.empty()
          ? FormatLocalizedString(IDS_DOWNLOAD_TEXT, name.c_str(), name.c_str())
          : FormatLocalizedString(IDS_DOWNLOAD_CHOOSE, name.c_str(), item_.chooseDownload.c_str(), name.c_str());
  SetDlgItemText(IDC_INSTRUCTIONS, text.c_str());
  link_.SetHyperLinkExtendedStyle(HLINK_UNDERLINEHOVER | HLINK_NOTOOLTIP);
  link_.m_clrLink = RGB(0, 0, 255);
  link_.m_clrVisited = RGB(128, 0, 128);
  link_.SetLabel(FormatLocalizedString(IDS_LINK_LABEL, name.c_str()).c_str());
  link_.SetHyperLink(item_.url.c_str());
  return TRUE;
}

LRESULT CDownloadDlg::OnRecheck(WORD, WORD, HWND, BOOL&) {
  if (!IsPrerequisiteInstalled(item_))
    EndDialog(1);
  return 0;
}

LRESULT CDownloadDlg::OnCancel(WORD, WORD, HWND, BOOL&) {
  // Differs from the 1 used by OnRecheck, so the caller can recognise a cancelled download.
  EndDialog(2);
  return 0;
}
