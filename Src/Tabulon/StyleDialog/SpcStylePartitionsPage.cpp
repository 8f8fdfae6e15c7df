// The partitions page (27731) and the partition dialog (27732).
#include "StyleDialog/SpcStyleDialog.h"

#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "resource.h"

#include <KyManagers.h>

#include <algorithm>
#include <climits>
#include <string>
#include <string_view>

namespace {

CString Text(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

void Exclamation(UINT id) {
  if (gpKyContext)
    gpKyContext->showMessageBox(Text(id), MB_ICONEXCLAMATION);
}

// Empty text counts as blank too, since the loop finds no character to object to. Only spaces and
// tabs are passed over.
bool Blank(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] != u' ' && text[i] != u'\t')
      return false;
  return true;
}

CString Cut(const CString& text, int chars) { return text.GetLength() > chars ? text.Left(chars) : text; }

// Null becomes an empty name, and a longer name is cut to kMaxNameChars. The array has one element
// more than that, so the terminator fits even behind the longest copy.
void CopyName(WCHAR (&to)[CInsertPartitionDlg::kMaxNameChars + 1], const WCHAR* name) {
  const std::u16string_view text(name ? name : u"");
  const size_t n = std::min<size_t>(text.size(), CInsertPartitionDlg::kMaxNameChars);
  std::copy_n(text.data(), n, to);
  to[n] = 0;
}

} // namespace

// ---- CSpcStylePartitionsEmb ----

CSpcStylePartitionsEmb::CSpcStylePartitionsEmb(CWnd* parent) : CSpcStyleListPage(IDD_SPC_STYLE_PARTITIONS, parent) {}

// Raises m_nLastUserId to the highest id in the style so that Add can number user partitions past
// it: ids 3, 12 and 7 lift a lower counter to 12, and the next new id is 13. The counter is not
// lowered here or in Remove, so a number taken from it is not handed out again once its partition
// is gone.
void CSpcStylePartitionsEmb::SetStyle(ISpecificationStyle* style) {
  CSpcStyleListPage::SetStyle(style);
  if (!style)
    return;
  for (int i = 0; i < style->GetPartitionCount(); ++i)
    m_nLastUserId = std::max(m_nLastUserId, style->GetPartitionId(i));
}

void CSpcStylePartitionsEmb::AddColumns() {
  m_list.InsertColumn(0, Text(IDS_COL_PARTITION), LVCFMT_LEFT, 150);
  m_list.InsertColumn(1, Text(IDS_COL_HAS_LEADER), LVCFMT_LEFT, 50);
  m_list.InsertColumn(2, Text(IDS_COL_QUANTITY_SYMBOL), LVCFMT_LEFT, 50);
  m_list.SetItemEditCtrl(nullptr, 1, XTL_EDIT_TOGGLE);
  m_list.SetItemEditCtrl(nullptr, 2, XTL_EDIT_TEXT);
}

int CSpcStylePartitionsEmb::EntryCount() { return m_style->GetPartitionCount(); }

// Column 1 shows any nonzero flags value as the same check, so the exact value cannot be read back
// from the row. Write allows for that.
void CSpcStylePartitionsEmb::ShowRow(CxTreeListItem* row, int index) {
  const int id = m_style->GetPartitionId(index);
  KyrStringW text;
  m_style->GetPartitionText(&text, id);
  m_list.SetItemText(row, 0, m_style->GetPartitionName(id));
  m_list.SetItemText(row, 1, m_style->GetPartitionFlags(id) != 0 ? kSpcCheckOn : kSpcCheckOff);
  m_list.SetItemText(row, 2, text);
}

void CSpcStylePartitionsEmb::Write() {
  // An open symbol editor ends first, so its text is the cell's.
  m_list.EndEdit(FALSE);
  // Rows and partitions are matched by position, so the list has to show the style's order. Taking
  // the smaller count keeps both lookups in range if the two differ.
  const int rows = std::min(m_style->GetPartitionCount(), m_list.GetItemCount());
  for (int i = 0; i < rows; ++i) {
    const int id = m_style->GetPartitionId(i);
    // With stored flags of 4, a row left checked keeps the 4. Clearing the check stores 0, and
    // setting it again after that stores 1.
    const bool check = Checked(i, 1);
    // A checked row keeps the stored flags as they are.
    if (check != (m_style->GetPartitionFlags(id) != 0))
      m_style->SetPartitionFlags(id, check ? 1 : 0);
    const CString symbol = m_list.GetItemText(m_list.GetItem(i), 2);
    // The symbol is compared with the stored text first, so a row that was not edited causes no
    // call that changes the style.
    KyrStringW stored;
    m_style->GetPartitionText(&stored, id);
    if (std::u16string_view(symbol.GetString()) != std::u16string_view(static_cast<const WCHAR*>(stored)))
      m_style->SetPartitionText(id, KyrStringW(symbol.GetString()));
  }
}

int CSpcStylePartitionsEmb::Add(int selected) {
  CInsertPartitionDlg dialog(this);
  // The marks have to be set before DoModal, because the dialog builds its list of free standard
  // partitions from them when it opens.
  for (int i = 0; i < m_style->GetPartitionCount(); ++i) {
    const int id = m_style->GetPartitionId(i);
    dialog.MarkPartition(id, m_style->GetPartitionName(id), m_style->GetPartitionFlags(id));
  }
  if (dialog.DoModal() != IDOK)
    return selected;
  // OnOK leaves -1 for a user partition, which gets its number here. A standard partition brings
  // its own id.
  int id = dialog.m_nId;
  if (id == -1) {
    // The counter stops at INT_MAX: there is no id past it.
    if (m_nLastUserId == INT_MAX)
      return selected;
    id = ++m_nLastUserId;
  }
  // The new partition goes right behind the given row: 2 passed in means position 3, and -1 means
  // position 0. For a standard partition m_bHasLeaders holds the complete flags value of its
  // entry, not just 0 or 1.
  m_style->AddPartition(selected + 1, id, Cut(dialog.m_strName, CInsertPartitionDlg::kMaxNameChars),
                        dialog.m_bHasLeaders);
  return selected;
}

void CSpcStylePartitionsEmb::Remove(int index) {
  // The records of a partition deleted from the style would keep a Partition it lacks: shown above
  // every heading and left out of every export. The user moves or deletes them first.
  const int id = m_style->GetPartitionId(index);
  // An id that is absent from m_records, or present with a count of 0, holds nothing and its
  // partition may be removed.
  const auto held = m_records.find(id);
  if (held != m_records.end() && held->second > 0) {
    CString text = Text(IDS_PARTITION_HOLDS_RECORDS);
    text.Replace(u"%s", m_style->GetPartitionName(id));
    const std::string count = std::to_string(held->second);
    // std::to_string yields plain ASCII, so widening it character by character gives the same
    // number as UTF-16 text.
    text.Replace(u"%i", CString(std::u16string(count.begin(), count.end()).c_str()));
    if (gpKyContext)
      gpKyContext->showMessageBox(text, MB_ICONEXCLAMATION);
    return;
  }
  m_style->RemovePartitionAt(index);
}

void CSpcStylePartitionsEmb::Move(int to, int from) { m_style->MovePartition(to, from); }

void CSpcStylePartitionsEmb::Rename(int index) {
  const int id = m_style->GetPartitionId(index);
  const CString current = m_style->GetPartitionName(id);
  ChangeNameDlg dialog(this);
  dialog.m_strCaption = Text(IDS_INPUT_PARTITION_NAME);
  dialog.m_strLabel = Text(IDS_COL_PARTITION);
  dialog.m_strName = current;
  dialog.m_nMaxChars = CInsertPartitionDlg::kMaxNameChars;
  // The partition's own name is left out, so that only the names of the other partitions are
  // handed over as taken.
  for (int i = 0; i < m_style->GetPartitionCount(); ++i)
    if (i != index)
      dialog.m_namesInUse.emplace_back(m_style->GetPartitionName(m_style->GetPartitionId(i)));
  if (dialog.DoModal() != IDOK)
    return;
  const CString name = Cut(dialog.m_strName, CInsertPartitionDlg::kMaxNameChars);
  // A blank or unchanged name ends here like a cancelled dialog, without a call that changes the
  // style.
  if (Blank(name) || name == current)
    return;
  m_style->SetPartitionName(id, name);
}

// ---- CInsertPartitionDlg ----

CInsertPartitionDlg::CInsertPartitionDlg(CWnd* parent) : CDialog(IDD_INSERT_PARTITION, parent) {
  // The candidates begin as the standard partitions, all free because entry{} zeroes bInUse.
  // MarkPartition then records what the style already holds, and that must happen before the
  // dialog is shown.
  for (const StandardPartition& row : StandardPartitionTable) {
    PartitionEx entry{};
    entry.nId = row.id;
    CopyName(entry.szName, Text(row.captionId));
    entry.nFlags = row.flags;
    m_candidates.push_back(entry);
  }
}

// A known id takes over the name and flags from the style, since a standard partition may have
// been renamed there. An unknown id is appended as an entry in use: it gets no line in the list,
// but OnOK can still refuse its name for a second partition.
void CInsertPartitionDlg::MarkPartition(int id, const WCHAR* name, int flags) {
  for (PartitionEx& entry : m_candidates) {
    if (entry.nId == id) {
      CopyName(entry.szName, name);
      entry.nFlags = flags;
      entry.bInUse = 1;
      return;
    }
  }
  PartitionEx entry{};
  entry.nId = id;
  CopyName(entry.szName, name);
  entry.nFlags = flags;
  entry.bInUse = 1;
  m_candidates.push_back(entry);
}

BOOL CInsertPartitionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  DlgControl<CListBox> list(this, IDC_INS_LIST);
  // The item data holds the index into m_candidates, because skipping used entries makes lines and
  // indices drift apart: with candidate 0 in use, candidate 1 is the first one added. The vector
  // must therefore keep its order while the dialog is open.
  for (size_t i = 0; i < m_candidates.size(); ++i) {
    if (m_candidates[i].bInUse)
      continue;
    const int line = list->AddString(m_candidates[i].szName);
    ::SendMessageW(::GetDlgItem(GetSafeHwnd(), IDC_INS_LIST), LB_SETITEMDATA, static_cast<WPARAM>(line),
                   static_cast<LPARAM>(i));
  }
  // With no free standard partition left, only the user choice stays open. The radio has to be set
  // before FollowRadio runs, which derives the enabled controls from it.
  if (list->GetCount() > 0) {
    CheckDlgButton(IDC_INS_STANDARD, BST_CHECKED);
    list->SetCurSel(0);
  } else {
    CheckDlgButton(IDC_INS_USER, BST_CHECKED);
    GetDlgItem(IDC_INS_STANDARD)->EnableWindow(FALSE);
  }
  DlgControl<CEdit>(this, IDC_INS_NAME)->SetLimitText(kMaxNameChars);
  FollowRadio();
  return TRUE;
}

void CInsertPartitionDlg::FollowRadio() {
  const bool user = IsDlgButtonChecked(IDC_INS_USER) == BST_CHECKED;
  for (int id : {IDC_INS_NAME, IDC_INS_NAME_LABEL, IDC_INS_HAS_LEADERS})
    GetDlgItem(id)->EnableWindow(user);
  GetDlgItem(IDC_INS_LIST)->EnableWindow(!user);
}

BOOL CInsertPartitionDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if ((id == IDC_INS_STANDARD || id == IDC_INS_USER) && HIWORD(wParam) == BN_CLICKED) {
    FollowRadio();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// The choice is gathered in locals and reaches the members only after both checks have passed. A
// failed check shows its message and returns without EndDialog, so the user can correct the input.
void CInsertPartitionDlg::OnOK() {
  int id = -1;
  CString name;
  int hasLeaders = 0;
  if (IsDlgButtonChecked(IDC_INS_USER) == BST_CHECKED) {
    GetDlgItemText(IDC_INS_NAME, name);
    name = Cut(name, kMaxNameChars);
    hasLeaders = IsDlgButtonChecked(IDC_INS_HAS_LEADERS) == BST_CHECKED ? 1 : 0;
  } else {
    const int line = DlgControl<CListBox>(this, IDC_INS_LIST)->GetCurSel();
    // A missing selection becomes -1 and fails the range test below. The name then stays empty,
    // and the blank check reports it.
    const LRESULT candidate = line < 0 ? -1
                                       : ::SendMessageW(::GetDlgItem(GetSafeHwnd(), IDC_INS_LIST), LB_GETITEMDATA,
                                                        static_cast<WPARAM>(line), 0);
    if (candidate >= 0 && candidate < static_cast<LRESULT>(m_candidates.size())) {
      const PartitionEx& entry = m_candidates[static_cast<size_t>(candidate)];
      id = entry.nId;
      name = entry.szName;
      hasLeaders = entry.nFlags;
    }
  }
  if (Blank(name)) {
    Exclamation(IDS_INPUT_PARTITION_NAME);
    return;
  }
  // Only entries in use are compared; otherwise a chosen standard partition would collide with its
  // own entry. The comparison is exact, so names that differ only in letter case count as
  // different.
  for (const PartitionEx& entry : m_candidates) {
    if (entry.bInUse && std::u16string_view(entry.szName) == std::u16string_view(name.GetString())) {
      Exclamation(IDS_PARTITION_EXISTS);
      return;
    }
  }
  m_nId = id;
  m_strName = name;
  m_bHasLeaders = hasLeaders;
  EndDialog(IDOK);
}
