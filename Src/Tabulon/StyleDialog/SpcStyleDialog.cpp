/*
 * Implements the style settings dialog, the base of its pages and the prompt for a new name. The
 * dialog owns one copy of a style, and each page that uses it holds a further reference to that
 * same copy. Data moves between controls and copy through CSpcStylePage::Exchange, which does
 * nothing for a page lacking a style or a window. Changing tabs writes the page being left and
 * then fills the one to be shown, while Save, OK and GetStyle write all pages first. SetStyle has
 * to precede DoModal, because OnInitDialog chooses the tabs by the simple-only flag it stores.
 */
#include "StyleDialog/SpcStyleDialog.h"

#include "TabulonModule.h"
#include "Style/SpcStyleExports.h"
#include "Style/SpcStyleStorage.h"
#include "resource.h"

#include <KyCore.h>
#include <KyDialogLayout.h>
#include <KyManagers.h>
#include <commctrl.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr const WCHAR* kPlacementKey = u"Tabulon.SpecificationSettingsDialog";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_SPECIFICATION_STYLE";
// While this bit is set in the host flags, the mapping page (6) stands in for the header page (2).
constexpr DWORD kSettingsModeBit = 0x400000;
// Page() and the templates table in OnInitDialog go by the same numbers, so a new page means
// changing all three.
constexpr int kPageCount = 7;

CString Text(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

} // namespace

// Reads the word anew on each call; a host that answers a null pointer counts as having no flags
// set.
DWORD SpcHostFlags() {
  const DWORD* flags = gpKyContext ? gpKyContext->getHostFlags() : nullptr;
  return flags ? *flags : 0;
}

// The tip of a tool-bar button: the string of its command, cut to the tip's 80 characters.
BOOL SpcToolTipText(NMHDR* header) {
  if (!header || header->code != TTN_NEEDTEXTW)
    return FALSE;
  auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
  const CString text = Text(static_cast<UINT>(header->idFrom));
  // One place is kept for the terminator: with 80 places, a string of 100 characters gives n = 79
  // and the zero goes to szText[79].
  const int n = std::min<int>(text.GetLength(), static_cast<int>(std::size(info->szText)) - 1);
  std::copy_n(text.GetString(), n, info->szText);
  info->szText[n] = 0;
  // Points at the structure's own buffer, because the local text is gone once this returns.
  info->lpszText = info->szText;
  return TRUE;
}

// ---- ChangeNameDlg ----

ChangeNameDlg::ChangeNameDlg(CWnd* parent) : CDialog(IDD_CHANGE_NAME, parent) {}

BOOL ChangeNameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_strLabel.IsEmpty())
    SetDlgItemText(IDC_NAME_LABEL, m_strLabel);
  SetDlgItemText(IDC_NAME_EDIT, m_strName);
  if (!m_strCaption.IsEmpty())
    SetWindowText(m_strCaption);
  // The limit holds for what the user types; a longer name set above stays in the edit uncut.
  if (m_nMaxChars > 0)
    DlgControl<CEdit>(this, IDC_NAME_EDIT)->SetLimitText(static_cast<UINT>(m_nMaxChars));
  return TRUE;
}

namespace {

// Drops one dot at most, so "..Name" becomes ".Name". The view points into name, which must
// outlive it.
std::u16string_view WithoutDot(const CString& name, bool drop) {
  std::u16string_view text(name.GetString());
  if (drop && !text.empty() && text.front() == u'.')
    text.remove_prefix(1);
  return text;
}

} // namespace

// A name already in use keeps the prompt open and leaves m_strName alone. An empty name is
// accepted here, so the caller has to test for it. The dot is ignored for the comparison only:
// m_strName gets the text as typed.
void ChangeNameDlg::OnOK() {
  CString name;
  GetDlgItemText(IDC_NAME_EDIT, name);
  for (const CString& used : m_namesInUse) {
    if (WithoutDot(used, m_bWithoutLeadingDot) == WithoutDot(name, m_bWithoutLeadingDot)) {
      CString message;
      message.Format(Text(IDS_NAME_IN_USE), name.GetString());
      if (gpKyContext)
        gpKyContext->showMessageBox(message, MB_ICONEXCLAMATION);
      return;
    }
  }
  m_strName = name;
  EndDialog(IDOK);
}

// ---- CSpcStylePage ----

CSpcStylePage::CSpcStylePage(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CSpcStylePage::~CSpcStylePage() {
  if (m_style)
    m_style->release();
}

// The new reference is taken before the old one is released, so passing the style already held
// cannot destroy it. The controls do not show the new style until the next Exchange(0).
void CSpcStylePage::SetStyle(ISpecificationStyle* style) {
  Exchange(0);
  if (style)
    style->addRef();
  if (m_style)
    m_style->release();
  m_style = style;
}

void CSpcStylePage::Exchange(int save) {
  if (!m_style || !GetSafeHwnd())
    return;
  if (save)
    Write();
  else
    Fill();
}

// Tests the control's own style bit, because IsWindowVisible would also answer false for every
// control of a page whose tab is not shown. A control that does not exist counts as hidden.
bool CSpcStylePage::Hidden(int id) const {
  const CWnd* control = GetDlgItem(id);
  return !control || (control->GetStyle() & WS_VISIBLE) == 0;
}

// With FALSE, MFC offers the key to the parent dialog next; the base call would end Enter or
// Escape in the page's empty OnOK or OnCancel.
BOOL CSpcStylePage::PreTranslateMessage(MSG* pMsg) {
  // Enter, Escape and F1 belong to the settings dialog: its OK, Cancel and help.
  if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_F1))
    return FALSE;
  return CDialog::PreTranslateMessage(pMsg);
}

// ---- CSpcStyleDlg ----

CSpcStyleDlg::CSpcStyleDlg(CWnd* parent) : CDialog(IDD_SPC_STYLE, parent) {}

CSpcStyleDlg::~CSpcStyleDlg() {
  if (m_style)
    m_style->release();
}

// Takes a page number, not a tab index; m_tabPages translates between them. Null for other
// numbers, which ShowTab relies on while m_nShownPage is -1.
CSpcStylePage* CSpcStyleDlg::Page(int number) {
  switch (number) {
  case 0: return &m_docPage;
  case 1: return &m_partitionsPage;
  case 2: return &m_headerPage;
  case 3: return &m_numberingPage;
  case 4: return &m_exportPage;
  case 5: return &m_tablesPage;
  case 6: return &m_mappingPage;
  default: return nullptr;
  }
}

// A page refused here gets a null style, so its Exchange does nothing. With the bit clear, page 2
// takes the copy and page 6 does not; with it set, the reverse.
bool CSpcStyleDlg::TakesStyle(int number) const {
  const bool settingsMode = (SpcHostFlags() & kSettingsModeBit) != 0;
  if (number == 2)
    return !settingsMode;
  if (number == 6)
    return settingsMode;
  return true;
}

void CSpcStyleDlg::WriteAll() {
  for (int n = 0; n < kPageCount; ++n)
    if (CSpcStylePage* page = Page(n))
      page->Exchange(1);
}

void CSpcStyleDlg::FillAll() {
  for (int n = 0; n < kPageCount; ++n)
    if (CSpcStylePage* page = Page(n))
      page->Exchange(0);
}

void CSpcStyleDlg::SetStyle(ISpecificationStyle* style, int simpleOnly) {
  // Pending edits go into the old copy first, which a caller of GetStyle may still hold.
  WriteAll();
  if (m_style)
    m_style->release();
  m_style = CallCreateSpcStyle(gTabulonModule);
  if (m_style && style)
    m_style->CopyFrom(style);
  m_bSimpleOnly = simpleOnly;
  for (int n = 0; n < kPageCount; ++n)
    if (CSpcStylePage* page = Page(n))
      page->SetStyle(TakesStyle(n) ? m_style : nullptr);
  // The loop reached this page through its one-argument SetStyle, which reuses the page's previous
  // simple-only flag; this call hands it the new one.
  m_tablesPage.SetStyle(m_style, m_bSimpleOnly);
  FillAll();
}

ISpecificationStyle* CSpcStyleDlg::GetStyle() {
  WriteAll();
  if (m_style)
    m_style->addRef();
  return m_style;
}

BOOL CSpcStyleDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tabs.SubclassDlgItem(IDC_STYLE_TABS, this);
  if (m_helpBar.Create(this, IDC_STYLE_HELP_PLACE, IDR_SPC_HELP_BAR)) {
    m_helpBar.LoadIDR(IDR_SPC_HELP_BAR, RGB(192, 192, 192));
    m_helpBar.Reposition();
  }
  SetWindowText(Text(IDS_SPC_SETTINGS_TITLE));

  CRect area;
  m_tabs.GetClientRect(&area);
  // A temporary tab is inserted only to measure the height of the tab row, which the page area
  // must leave free. With a client area of 400 by 300 and a row of 20, the area becomes (4, 24) to
  // (396, 296).
  m_tabs.InsertItem(0, u"");
  CRect item;
  m_tabs.GetItemRect(0, &item);
  m_tabs.DeleteAllItems();
  area.top += item.Height();
  area.DeflateRect(4, 4);
  // The pages are children of the dialog and not of the tab control, so the area is converted to
  // the dialog's coordinates.
  m_tabs.ClientToScreen(&area);
  ScreenToClient(&area);

  const bool settingsMode = (SpcHostFlags() & kSettingsModeBit) != 0;
  struct Tab {
    int page;
    UINT text;
    bool offered;
  };
  const Tab tabs[] = {
      {0, IDS_TAB_DOCUMENT, m_bSimpleOnly == 0},
      {1, IDS_TAB_PARTITIONS, true},
      {2, IDS_TAB_HEADER, !settingsMode},
      {3, IDS_TAB_NUMBERING, true},
      {4, IDS_TAB_EXPORT, true},
      {5, IDS_TAB_TABLES, true},
      {6, IDS_TAB_MAPPING, settingsMode},
  };
  const UINT templates[kPageCount] = {IDD_SPC_STYLE_DOC,       IDD_SPC_STYLE_PARTITIONS, IDD_SPC_STYLE_HEADER,
                                      IDD_SPC_STYLE_NUMBERING, IDD_SPC_STYLE_EXPORT,     IDD_SPC_STYLE_TABLES,
                                      IDD_SPC_STYLE_MAPPING};
  m_tabPages.clear();
  for (const Tab& tab : tabs) {
    CSpcStylePage* page = Page(tab.page);
    // Create runs only for an offered page; one whose window cannot be created gets no tab.
    if (!tab.offered || !page || !page->Create(templates[tab.page], this))
      continue;
    page->MoveWindow(&area);
    page->ShowWindow(SW_HIDE);
    // The size before push_back is the new tab's index, so tab i always belongs to m_tabPages[i].
    // With simple-only set, the document page is left out and tab 0 shows page 1.
    m_tabs.InsertItem(static_cast<int>(m_tabPages.size()), Text(tab.text));
    m_tabPages.push_back(tab.page);
  }
  m_nShownPage = -1;
  if (!m_tabPages.empty()) {
    m_tabs.SetCurSel(0);
    m_nShownPage = m_tabPages[0];
    Page(m_nShownPage)->ShowWindow(SW_SHOW);
  }
  // The fill in SetStyle skipped the pages, as they had no windows then; this one brings the style
  // into the controls.
  FillAll();
  if (gKyDialogLayout)
    gKyDialogLayout->restorePlacement(GetSafeHwnd(), kPlacementKey);
  return TRUE;
}

// The pages share one copy, so the page being left is written before the next is filled, which
// then shows those changes. The range test also covers the -1 of a tab control without a
// selection.
void CSpcStyleDlg::ShowTab(int tab) {
  if (tab < 0 || tab >= static_cast<int>(m_tabPages.size()))
    return;
  if (CSpcStylePage* previous = Page(m_nShownPage)) {
    previous->Exchange(1);
    previous->ShowWindow(SW_HIDE);
  }
  m_nShownPage = m_tabPages[static_cast<size_t>(tab)];
  CSpcStylePage* page = Page(m_nShownPage);
  page->Exchange(0);
  page->ShowWindow(SW_SHOW);
}

BOOL CSpcStyleDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->idFrom == static_cast<UINT_PTR>(IDC_STYLE_TABS) && header->code == TCN_SELCHANGE) {
    // TCN_SELCHANGE comes after the change, so GetCurSel already answers the new tab.
    ShowTab(m_tabs.GetCurSel());
    return TRUE;
  }
  if (SpcToolTipText(header)) {
    if (pResult)
      *pResult = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

BOOL CSpcStyleDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
  case IDC_STYLE_SAVE: Save(); return TRUE;
  case ID_SPC_HELP:
    if (gpKyContext)
      gpKyContext->showHelp(kHelpTopic, GetSafeHwnd());
    return TRUE;
  default: return CDialog::OnCommand(wParam, lParam);
  }
}

LRESULT CSpcStyleDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Windows passes an unhandled WM_HELP from a child to its parent, so F1 pressed in a page's
  // control arrives here too.
  if (message == WM_HELP) {
    if (gpKyContext)
      gpKyContext->showHelp(kHelpTopic, GetSafeHwnd());
    return TRUE;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Stores the copy under a name the user enters while the dialog stays open; a later Cancel does
// not take the stored style back.
void CSpcStyleDlg::Save() {
  WriteAll();
  if (!m_style)
    return;
  ChangeNameDlg names(this);
  names.m_strName = m_style->GetName();
  // m_namesInUse stays empty, so the prompt lets an existing name through and the overwrite
  // question below deals with it.
  if (names.DoModal() != IDOK || names.m_strName.IsEmpty())
    return;
  const CString name = names.m_strName;
  KyrArray<KyrStringW> stored;
  KyrStringW defaultName;
  ListStyleNames(stored, defaultName, true);
  for (int i = 0; i < stored.GetSize(); ++i) {
    if (std::u16string_view(static_cast<const WCHAR*>(stored[i])) == std::u16string_view(name.GetString())) {
      CString question;
      question.Format(Text(IDS_STYLE_EXISTS), name.GetString());
      // Without a host the question cannot be put, which counts as No: an existing style is not
      // overwritten.
      if (!gpKyContext || gpKyContext->showMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
      break;
    }
  }
  // The copy takes the name only once it is stored, so a failed store leaves name and title.
  KyrStringW previous = m_style->GetName();
  // Set before storing, so that the style handed to storage already carries the new name. The old
  // name had to be kept as a separate string, because SetName replaces the one GetName answers.
  m_style->SetName(name);
  if (!SaveStyleToStorage(name, m_style)) {
    m_style->SetName(previous);
    CString message;
    message.Format(Text(IDS_STYLE_NOT_SAVED), name.GetString());
    if (gpKyContext)
      gpKyContext->showMessageBox(message, MB_ICONEXCLAMATION);
    return;
  }
  CString title = Text(IDS_SPC_TYPE_TITLE);
  title += name;
  SetWindowText(title);
}

void CSpcStyleDlg::OnOK() {
  // Has to run while the page windows exist: once DoModal has returned, Exchange skips the pages
  // and edits on the shown page would be lost.
  WriteAll();
  if (gKyDialogLayout)
    gKyDialogLayout->savePlacement(GetSafeHwnd(), kPlacementKey);
  EndDialog(IDOK);
}

// Writes no pages, but the copy keeps what tab changes and Save have already put into it. A caller
// must therefore check for IDOK before using GetStyle.
void CSpcStyleDlg::OnCancel() {
  if (gKyDialogLayout)
    gKyDialogLayout->savePlacement(GetSafeHwnd(), kPlacementKey);
  EndDialog(IDCANCEL);
}
