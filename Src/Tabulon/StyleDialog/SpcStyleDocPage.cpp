// The document page (27720) and the performance (30031) and wiring partition (27778) dialogs.
#include "StyleDialog/SpcStyleDialog.h"

#include "TabulonModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <wchar_crt.h>

#include <algorithm>

namespace {

// Refresh switches the Add button off once the list box holds this many lines: with 99 lines it
// still works, with 100 it does not.
constexpr int kMaxListLines = 100;
// The host type on which OnInitDialog hides the wiring radio button.
constexpr int k3dHostType = 8192;

CString Text(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

// A number of a list line or a combo item: "%i", one digit with a leading "0".
CString Padded(int number) {
  CString text;
  // 7 gives "07", 0 gives "00" and 12 gives "12". With two digits throughout 0 to 99, the order of
  // the texts is also the order of the numbers.
  text.Format(number >= 0 && number < 10 ? u"0%i" : u"%i", number);
  return text;
}

// Without a context the answer is 0, which differs from k3dHostType, so the wiring choice then
// stays visible.
int HostType() { return gpKyContext ? gpKyContext->getHostType() : 0; }

// Without a context no message appears, but the callers return all the same, so the input is still
// refused.
void Exclamation(UINT id) {
  if (gpKyContext)
    gpKyContext->showMessageBox(Text(id), MB_ICONEXCLAMATION);
}

// The number typed at the start of text after blanks: false when no digit comes first. A value
// past int reads as INT_MAX, so it is never taken for a small number.
bool LeadingNumber(const WCHAR* text, int& number) {
  // A sign is not a digit, so "-5" is refused, and number keeps its old value whenever the result
  // is false.
  const WCHAR* p = text;
  while (*p == u' ' || *p == u'\t')
    ++p;
  if (*p < u'0' || *p > u'9')
    return false;
  // _wtoi stops at the first character that is not a digit: "  12abc" gives 12.
  number = _wtoi(p);
  return true;
}

// kRadios and kRadioTypes are read with the same index, so entry k of one must belong to entry k
// of the other.
constexpr int kRadios[] = {IDC_DOC_SIMPLE, IDC_DOC_GROUP_A, IDC_DOC_GROUP_B, IDC_DOC_WIRING};
constexpr int kRadioTypes[] = {SPC_DOC_SIMPLE, SPC_DOC_GROUP_A, SPC_DOC_GROUP_B, SPC_DOC_WIRING};

} // namespace

// ---- CSpcStyleDocEmb ----

CSpcStyleDocEmb::CSpcStyleDocEmb(CWnd* parent) : CSpcStylePage(IDD_SPC_STYLE_DOC, parent) {}

BOOL CSpcStyleDocEmb::OnInitDialog() {
  CSpcStylePage::OnInitDialog();
  if (HostType() == k3dHostType)
    GetDlgItem(IDC_DOC_WIRING)->ShowWindow(SW_HIDE);
  return TRUE;
}

// The list is filled before Refresh runs, because Refresh takes the line count from the list box
// to decide whether Add and Delete are enabled.
void CSpcStyleDocEmb::Fill() {
  RebuildList();
  if (UsesNativeSpecification(true))
    GetDlgItem(IDC_DOC_NOTE)->ShowWindow(SW_HIDE);
  Refresh();
}

// Only the document type is stored here; the entries of the list go into the style as soon as Add,
// Delete or EditLine changes them. The list is rebuilt afterwards because the type decides whether
// it shows header items or performances.
void CSpcStyleDocEmb::Write() {
  for (size_t k = 0; k < std::size(kRadios); ++k)
    if (IsDlgButtonChecked(kRadios[k]) == BST_CHECKED)
      m_style->SetDocumentType(kRadioTypes[k]);
  RebuildList();
}

// Refills the list box from the style, with one of two sources chosen by the document type. A
// simple document takes the second branch too, so its performances are listed although Refresh
// disables the list. Resetting the content also drops the selection.
void CSpcStyleDocEmb::RebuildList() {
  DlgControl<CListBox> list(this, IDC_DOC_LIST);
  list->ResetContent();
  if (m_style->GetDocumentType() == SPC_DOC_WIRING) {
    for (int i = 0; i < m_style->GetHeaderCount(); ++i) {
      StyleHeaderItem item;
      if (!m_style->GetHeaderItem(i, &item))
        continue;
      // Key 3 with the text "Cables" becomes "03 Cables".
      CString line = Padded(item.nKey);
      line += u" ";
      line += static_cast<const WCHAR*>(item.strText);
      list->AddString(line);
    }
    return;
  }
  const CString letterWord = Text(IDS_LETTER);
  for (int i = 0; i < m_style->GetPerformanceCount(); ++i) {
    StylePerformance performance{};
    if (!m_style->GetPerformance(i, &performance))
      continue;
    // A performance without a letter is its number alone.
    CString line = Padded(performance.nNumber);
    if (performance.chLetter != 0) {
      // Number 5 with the letter A becomes "05", a blank, the word from the resources and then the
      // letter in double quotes. Nothing is put between the word and the quote, so a space there
      // has to come from the resource text.
      CString letter;
      letter.Format(u"\"%c\"", performance.chLetter);
      line += u" ";
      line += letterWord;
      line += letter;
    }
    list->AddString(line);
  }
}

// Sets the radio buttons and the enabled states from the style and the filled list box. It does
// not fill the list itself, so RebuildList has to run first whenever entries or the type have
// changed.
void CSpcStyleDocEmb::Refresh() {
  const int type = m_style->GetDocumentType();
  for (size_t k = 0; k < std::size(kRadios); ++k)
    CheckDlgButton(kRadios[k], kRadioTypes[k] == type ? BST_CHECKED : BST_UNCHECKED);
  DlgControl<CListBox> list(this, IDC_DOC_LIST);
  const bool on = type != SPC_DOC_SIMPLE;
  SetDlgItemText(IDC_DOC_LIST_LABEL, Text(type == SPC_DOC_WIRING ? IDS_TAB_PARTITIONS : IDS_PERFORMANCES));
  GetDlgItem(IDC_DOC_LIST_LABEL)->EnableWindow(on);
  list->EnableWindow(on);
  GetDlgItem(IDC_DOC_ADD)->EnableWindow(on && list->GetCount() < kMaxListLines);
  GetDlgItem(IDC_DOC_DELETE)->EnableWindow(on && list->GetCount() > 0);
}

BOOL CSpcStyleDocEmb::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Without a style none of the page's own commands run, as each of them uses m_style; the base
  // class gets the message instead.
  if (m_style) {
    if (std::find(std::begin(kRadios), std::end(kRadios), id) != std::end(kRadios) && code == BN_CLICKED) {
      // Write has to come first: it stores the clicked type and refills the list, and Refresh then
      // reads both.
      Write();
      Refresh();
      return TRUE;
    }
    if (id == IDC_DOC_ADD && code == BN_CLICKED) {
      Add();
      return TRUE;
    }
    if (id == IDC_DOC_DELETE && code == BN_CLICKED) {
      Delete();
      return TRUE;
    }
    if (id == IDC_DOC_LIST && code == LBN_DBLCLK) {
      // GetCurSel gives a negative index when no line is selected, and EditLine returns at once
      // for that.
      EditLine(DlgControl<CListBox>(this, IDC_DOC_LIST)->GetCurSel());
      return TRUE;
    }
  }
  return CSpcStylePage::OnCommand(wParam, lParam);
}

// Asks for a new partition or performance, depending on the document type, and puts it into the
// style only after OK. The numbers already present go to the dialog before it opens, so that it
// leaves them out of its combo box and refuses them when they are entered.
void CSpcStyleDocEmb::Add() {
  if (m_style->GetDocumentType() == SPC_DOC_WIRING) {
    WiringPartitionDialog dialog(this);
    for (int i = 0; i < m_style->GetHeaderCount(); ++i) {
      StyleHeaderItem item;
      if (m_style->GetHeaderItem(i, &item))
        dialog.m_numbersInUse.insert(item.nKey);
    }
    if (dialog.DoModal() == IDOK) {
      StyleHeaderItem item;
      item.nKey = _wtoi(dialog.m_strNumber);
      item.strText = static_cast<const WCHAR*>(dialog.m_strText);
      if (item.nKey > 0)
        m_style->SetHeaderItem(&item);
    }
  } else {
    CInsertPerformanceDlg dialog(this);
    for (int i = 0; i < m_style->GetPerformanceCount(); ++i) {
      StylePerformance performance{};
      if (m_style->GetPerformance(i, &performance))
        dialog.m_numbersInUse.push_back(performance.nNumber);
    }
    if (dialog.DoModal() == IDOK) {
      StylePerformance performance{};
      performance.nNumber = _wtoi(dialog.m_strNumber);
      // An empty letter is stored as 0, the value that RebuildList shows as a number alone.
      performance.chLetter = dialog.m_strLetter.IsEmpty() ? WCHAR(0) : dialog.m_strLetter.GetAt(0);
      int index = 0;
      const int count = m_style->GetPerformanceCount();
      // Looks for the first performance with a greater number, so that an ascending list stays
      // ascending. With 1, 3 and 7 present, a new 5 stops at index 2 and goes before the 7; a new
      // 9 finds none, and index ends as count, which appends it.
      for (; index < count; ++index) {
        StylePerformance other{};
        if (m_style->GetPerformance(index, &other) && other.nNumber > performance.nNumber)
          break;
      }
      m_style->InsertPerformance(index, &performance);
    }
  }
  RebuildList();
  Refresh();
}

void CSpcStyleDocEmb::Delete() {
  // Only a selected line goes: the caret alone sits on line 0 when nothing is selected.
  const int line = DlgControl<CListBox>(this, IDC_DOC_LIST)->GetCurSel();
  if (line >= 0) {
    if (m_style->GetDocumentType() == SPC_DOC_WIRING)
      m_style->RemoveHeaderItemAt(line);
    else
      m_style->RemovePerformance(line);
  }
  RebuildList();
  Refresh();
}

// Edits one entry in the same dialogs that Add uses. Presetting m_strNumber is what puts a dialog
// into edit mode, where the number is locked, so the numbers in use need not be passed.
void CSpcStyleDocEmb::EditLine(int line) {
  if (line < 0)
    return;
  if (m_style->GetDocumentType() == SPC_DOC_WIRING) {
    StyleHeaderItem item;
    if (!m_style->GetHeaderItem(line, &item))
      return;
    WiringPartitionDialog dialog(this);
    dialog.m_strNumber = Padded(item.nKey);
    dialog.m_strText = static_cast<const WCHAR*>(item.strText);
    if (dialog.DoModal() == IDOK) {
      // The item keeps the key it was read with; only its text is replaced.
      item.strText = static_cast<const WCHAR*>(dialog.m_strText);
      m_style->SetHeaderItem(&item);
    }
  } else {
    StylePerformance performance{};
    if (!m_style->GetPerformance(line, &performance))
      return;
    CInsertPerformanceDlg dialog(this);
    dialog.m_strNumber = Padded(performance.nNumber);
    if (performance.chLetter != 0)
      dialog.m_strLetter = CString(performance.chLetter, 1);
    if (dialog.DoModal() == IDOK) {
      performance.nNumber = _wtoi(dialog.m_strNumber);
      performance.chLetter = dialog.m_strLetter.IsEmpty() ? WCHAR(0) : dialog.m_strLetter.GetAt(0);
      // The entry can stay at its index, because the locked number leaves the order by number as
      // it was.
      m_style->SetPerformance(line, &performance);
    }
  }
  RebuildList();
  Refresh();
}

// ---- CInsertPerformanceDlg ----

CInsertPerformanceDlg::CInsertPerformanceDlg(CWnd* parent) : CDialog(IDD_INSERT_PERFORMANCE, parent) {}

BOOL CInsertPerformanceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Edit mode is derived from the preset number, so a caller has to set m_strNumber before
  // DoModal.
  m_bEdit = !m_strNumber.IsEmpty();
  DlgControl<CComboBox> combo(this, IDC_PERF_NUMBER);
  if (m_bEdit) {
    // The locked combo box gets the one number as its selected item, so OnOK reads it back in the
    // same way as a new one.
    combo->AddString(m_strNumber);
    combo->SetCurSel(0);
    combo->EnableWindow(FALSE);
    SetDlgItemText(IDC_PERF_LETTER, m_strLetter);
  } else {
    // Offers the free numbers from 0 to 99. If all are taken, the combo box stays empty, and OnOK
    // refuses the empty text.
    for (int n = 0; n <= 99; ++n)
      if (std::find(m_numbersInUse.begin(), m_numbersInUse.end(), n) == m_numbersInUse.end())
        combo->AddString(Padded(n));
    combo->SetCurSel(0);
  }
  // A performance stores its letter in a single WCHAR, so one character is the limit.
  DlgControl<CEdit>(this, IDC_PERF_LETTER)->SetLimitText(1);
  return TRUE;
}

// Each refused input shows its own message and returns without EndDialog, which leaves the dialog
// open with what was typed. The members the caller reads are set only after all the checks have
// passed.
void CInsertPerformanceDlg::OnOK() {
  CString number;
  CString letter;
  GetDlgItemText(IDC_PERF_NUMBER, number);
  GetDlgItemText(IDC_PERF_LETTER, letter);
  int value = 0;
  if (!LeadingNumber(number, value)) {
    Exclamation(IDS_PERF_NUMBER_RANGE);
    return;
  }
  // Only the upper bound needs a test, as LeadingNumber accepts no sign and so gives no negative
  // value.
  if (value >= 100) {
    Exclamation(IDS_PERF_NUMBER_MAX);
    return;
  }
  // An edited performance keeps its own number, so the test for duplicates applies to new ones
  // only.
  if (!m_bEdit && std::find(m_numbersInUse.begin(), m_numbersInUse.end(), value) != m_numbersInUse.end()) {
    Exclamation(IDS_PERF_EXISTS);
    return;
  }
  // The typed text is brought into the standard form: " 7x" is handed back as "07", which the
  // caller's _wtoi reads as 7.
  m_strNumber = Padded(value);
  m_strLetter = letter;
  EndDialog(IDOK);
}

// ---- WiringPartitionDialog ----

WiringPartitionDialog::WiringPartitionDialog(CWnd* parent) : CDialog(IDD_WIRING_PARTITION, parent) {}

BOOL WiringPartitionDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // As in the performance dialog, a number preset by the caller means editing: it is shown locked,
  // and only the text can change.
  m_bEdit = !m_strNumber.IsEmpty();
  DlgControl<CComboBox> combo(this, IDC_WIRING_NUMBER);
  if (m_bEdit) {
    combo->AddString(m_strNumber);
    combo->SetCurSel(0);
    combo->EnableWindow(FALSE);
    SetDlgItemText(IDC_WIRING_TEXT, m_strText);
  } else {
    // Partition numbers start at 1 here, not 0. The combo box offers them up to 50, while OnOK
    // accepts up to 99.
    for (int n = 1; n <= 50; ++n)
      if (m_numbersInUse.count(n) == 0)
        combo->AddString(Padded(n));
    combo->SetCurSel(0);
  }
  return TRUE;
}

void WiringPartitionDialog::OnOK() {
  CString number;
  CString text;
  GetDlgItemText(IDC_WIRING_NUMBER, number);
  GetDlgItemText(IDC_WIRING_TEXT, text);
  int value = 0;
  // These refusals come without a message; the dialog just stays open. "0" and "100" fail the
  // range, "abc" has no leading number, and a number in use fails only for a new partition.
  if (!LeadingNumber(number, value) || value < 1 || value > 99 || (!m_bEdit && m_numbersInUse.count(value) != 0))
    return;
  m_strNumber = Padded(value);
  m_strText = text;
  EndDialog(IDOK);
}
