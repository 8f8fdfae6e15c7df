// The numbering page (27729) and the column mapping page (27777).
#include "StyleDialog/SpcStyleDialog.h"

#include "TabulonModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <wchar_crt.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// These settings belong to the program and not to a style: the mapping page reaches them through
// gpKyContext and never touches m_style.
constexpr const WCHAR* kGateSection = u"Gate";
constexpr const WCHAR* kDesignationKey = u"SW_PartNumberColumnMapping";
constexpr const WCHAR* kNameKey = u"SW_DescriptionColumnMapping";
constexpr int kDesignationDefault = 2;
constexpr int kNameDefault = 3;

// These edits get the length limit in OnInitDialog and have their number restored by OnCommand
// when they are left. The last three appear again in kPartitionEdits because they belong to the
// selected partition, not to the style as a whole.
constexpr int kNumberEdits[] = {IDC_NUM_FIRST_SHEET, IDC_NUM_START, IDC_NUM_CONTINUOUS, IDC_NUM_INCREASE,
                                IDC_NUM_INCREASE_AFTER};
constexpr int kPartitionEdits[] = {IDC_NUM_CONTINUOUS, IDC_NUM_INCREASE, IDC_NUM_INCREASE_AFTER};

CString Text(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

CString Number(int value) {
  CString text;
  text.Format(u"%i", value);
  return text;
}

SpcTableExportSettings Block0(ISpecificationStyle* style) {
  SpcTableExportSettings block;
  style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));
  return block;
}

// The returned reference lets one loop over kPartitionEdits both compare and replace a field. An
// id without a case of its own ends at nIncreaseAfter, so a new partition edit needs a case here
// or it would share that field.
int& PartitionValue(PartitionNumbering& numbering, int id) {
  switch (id) {
  case IDC_NUM_CONTINUOUS: return numbering.nContinuousCount;
  case IDC_NUM_INCREASE: return numbering.nIncrease;
  default: return numbering.nIncreaseAfter;
  }
}

} // namespace

// ---- CSpcStyleNumberingEmb ----

CSpcStyleNumberingEmb::CSpcStyleNumberingEmb(CWnd* parent) : CSpcStylePage(IDD_SPC_STYLE_NUMBERING, parent) {}

BOOL CSpcStyleNumberingEmb::OnInitDialog() {
  CSpcStylePage::OnInitDialog();
  for (int id : kNumberEdits)
    DlgControl<CEdit>(this, id)->SetLimitText(kMaxChars);
  return TRUE;
}

// The value an edit shows when it is left with a number of 0 or less, and that writing keeps.
int CSpcStyleNumberingEmb::StoredValue(int id) {
  if (id == IDC_NUM_FIRST_SHEET)
    return Block0(m_style).nFirstSheetNumber;
  if (id == IDC_NUM_START)
    return m_style->GetNumberingStart();
  // The remaining ids are partition edits, so the answer depends on m_nPartition, which must still
  // name the partition whose numbers are on show.
  PartitionNumbering numbering;
  m_style->GetPartitionNumbering(m_nPartition, &numbering);
  return PartitionValue(numbering, id);
}

void CSpcStyleNumberingEmb::Fill() {
  SetDlgItemText(IDC_NUM_FIRST_SHEET, Number(Block0(m_style).nFirstSheetNumber));
  GetDlgItem(IDC_NUM_FIRST_SHEET)->EnableWindow(TRUE);

  DlgControl<CListBox> list(this, IDC_NUM_LIST);
  const HWND listWindow = ::GetDlgItem(GetSafeHwnd(), IDC_NUM_LIST);
  list->ResetContent();
  // The item data carries the partition id, with -1 for the unclassified line. Line numbers cannot
  // serve as partition indices: with flags 1, 0, 1 only the first and third partitions get a line.
  const int unclassified = list->AddString(Text(IDS_UNCLASSIFIED));
  ::SendMessageW(listWindow, LB_SETITEMDATA, static_cast<WPARAM>(unclassified), static_cast<LPARAM>(-1));
  for (int i = 0; i < m_style->GetPartitionCount(); ++i) {
    const int id = m_style->GetPartitionId(i);
    if (m_style->GetPartitionFlags(id) == 0)
      continue;
    const int line = list->AddString(m_style->GetPartitionName(id));
    ::SendMessageW(listWindow, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(id));
  }
  list->SetCurSel(0);
  m_nPartition = static_cast<int>(::SendMessageW(listWindow, LB_GETITEMDATA, 0, 0));
  ShowPartition();

  const int start = m_style->GetNumberingStart();
  // A negative start leaves the edit empty and disabled, and Write relies on that disabled state.
  // A start of 0 is shown in an enabled edit, and Write keeps it as well, since it stores only
  // numbers above 0.
  SetDlgItemText(IDC_NUM_START, start < 0 ? CString() : Number(start));
  GetDlgItem(IDC_NUM_START)->EnableWindow(start >= 0);
  CheckDlgButton(IDC_NUM_AUTOSORT, m_style->GetAutoSortOnOpen() ? BST_CHECKED : BST_UNCHECKED);
}

// Shows the numbers of m_nPartition, so callers set that member first. Without a selected line the
// three edits are emptied and disabled, which in turn makes CommitPartition skip them.
void CSpcStyleNumberingEmb::ShowPartition() {
  const bool selected = DlgControl<CListBox>(this, IDC_NUM_LIST)->GetCurSel() >= 0;
  PartitionNumbering numbering;
  m_style->GetPartitionNumbering(m_nPartition, &numbering);
  for (int id : kPartitionEdits) {
    SetDlgItemText(id, selected ? Number(PartitionValue(numbering, id)) : CString());
    GetDlgItem(id)->EnableWindow(selected);
  }
}

// The three partition edits into the current partition's entry. A value of 0 or less keeps the
// stored one (a continuous count 0 would stop numbering); disabled edits store nothing.
void CSpcStyleNumberingEmb::CommitPartition() {
  if (!::IsWindowEnabled(::GetDlgItem(GetSafeHwnd(), IDC_NUM_CONTINUOUS)))
    return;
  PartitionNumbering numbering;
  const bool stored = m_style->GetPartitionNumbering(m_nPartition, &numbering);
  bool changed = false;
  for (int id : kPartitionEdits) {
    CString text;
    GetDlgItemText(id, text);
    // _wtoi gives 0 for empty text and for text that does not start with a number, so both are
    // treated like a typed 0. With 5 stored, an emptied edit keeps 5, while 8 replaces it.
    const int value = _wtoi(text);
    if (value > 0 && value != PartitionValue(numbering, id)) {
      PartitionValue(numbering, id) = value;
      changed = true;
    }
  }
  // A partition without an entry reads 1, 1, 1: unchanged values need none.
  if (stored || changed)
    m_style->SetPartitionNumbering(m_nPartition, &numbering);
}

void CSpcStyleNumberingEmb::Write() {
  // The block is read afresh just before the change because the tables page keeps its settings in
  // the same block; writing back an older copy would undo them.
  SpcTableExportSettings block = Block0(m_style);
  CString text;
  GetDlgItemText(IDC_NUM_FIRST_SHEET, text);
  if (_wtoi(text) > 0)
    block.nFirstSheetNumber = _wtoi(text);
  m_style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));

  // An emptied, disabled edit (a negative start) leaves the start as it is.
  if (::IsWindowEnabled(::GetDlgItem(GetSafeHwnd(), IDC_NUM_START))) {
    GetDlgItemText(IDC_NUM_START, text);
    if (_wtoi(text) > 0)
      m_style->SetNumberingStart(_wtoi(text));
  }
  // Partitions shown earlier were stored when the selection moved on, so only the current one is
  // still outstanding.
  CommitPartition();
  // As on the list pages, a check left as it was keeps the stored flag.
  const bool autoSort = IsDlgButtonChecked(IDC_NUM_AUTOSORT) == BST_CHECKED;
  if (autoSort != (m_style->GetAutoSortOnOpen() != 0))
    m_style->SetAutoSortOnOpen(autoSort ? 1 : 0);
}

BOOL CSpcStyleNumberingEmb::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (!m_style)
    return CSpcStylePage::OnCommand(wParam, lParam);
  if (id == IDC_NUM_LIST && code == LBN_SELCHANGE) {
    // This has to happen before m_nPartition changes: the edits still hold the numbers of the
    // partition being left, which would otherwise be stored under the newly selected one.
    CommitPartition();
    const int line = DlgControl<CListBox>(this, IDC_NUM_LIST)->GetCurSel();
    // LB_GETITEMDATA answers -1 on failure, the same number as the unclassified id, so a missing
    // selection is ruled out first.
    if (line >= 0)
      m_nPartition = static_cast<int>(
          ::SendMessageW(::GetDlgItem(GetSafeHwnd(), IDC_NUM_LIST), LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
    ShowPartition();
    return TRUE;
  }
  if (code == EN_KILLFOCUS &&
      std::find(std::begin(kNumberEdits), std::end(kNumberEdits), id) != std::end(kNumberEdits)) {
    CString text;
    GetDlgItemText(id, text);
    // Only the display is put right here; storing waits for Write or CommitPartition. With 4
    // stored, leaving the edit at 0 brings back 4, while 9 stays as typed. A disabled start edit
    // is passed over so that it stays empty.
    if (_wtoi(text) <= 0 && ::IsWindowEnabled(::GetDlgItem(GetSafeHwnd(), id)))
      SetDlgItemText(id, Number(StoredValue(id)));
    return TRUE;
  }
  return CSpcStylePage::OnCommand(wParam, lParam);
}

// ---- CSpcStyleMappingEmb ----

CSpcStyleMappingEmb::CSpcStyleMappingEmb(CWnd* parent) : CSpcStylePage(IDD_SPC_STYLE_MAPPING, parent) {}

void CSpcStyleMappingEmb::Fill() {
  IKySettingsSection* section = gpKyContext ? gpKyContext->getSettingsSection(kGateSection) : nullptr;
  if (!section)
    return;
  const struct {
    int edit;
    const WCHAR* key;
    int fallback;
  } values[] = {{IDC_MAP_DESIGNATION, kDesignationKey, kDesignationDefault}, {IDC_MAP_NAME, kNameKey, kNameDefault}};
  for (const auto& v : values) {
    int value = 0;
    // A failed read and a stored 0 both count as not set, so the designation then shows 2 and the
    // name 3.
    if (FAILED(section->getInt(v.key, &value)) || value == 0)
      value = v.fallback;
    SetDlgItemText(v.edit, Number(value));
  }
  section->release();
}

// Both numbers are stored whether or not they were edited, so a default that Fill has shown
// becomes a stored setting.
void CSpcStyleMappingEmb::Write() {
  IKySettingsSection* section = gpKyContext ? gpKyContext->getSettingsSection(kGateSection) : nullptr;
  if (!section)
    return;
  for (const auto& [edit, key] : {std::pair{IDC_MAP_DESIGNATION, kDesignationKey}, std::pair{IDC_MAP_NAME, kNameKey}}) {
    CString text;
    GetDlgItemText(edit, text);
    // Empty text, text without a leading number and negative numbers are all raised to 1, not set
    // back to the default; 7 is stored as 7. So this page never stores the 0 that Fill reads as
    // not set.
    section->setInt(key, std::max(1, _wtoi(text)));
  }
  section->release();
}
