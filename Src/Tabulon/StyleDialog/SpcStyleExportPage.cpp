// The export page (27726): export block 4 of the style.
#include "StyleDialog/SpcStyleDialog.h"

#include "TabulonModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <wchar_crt.h>

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace {

// The bit of SpcHostFlags that chooses between the two layouts in OnInitDialog.
constexpr DWORD kDraftingStandardBit = 0x400000;
constexpr int k3dHostType = 8192;

CString Text(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

// The check boxes and the int of the block each one edits.
struct CheckValue {
  int id;
  // A pointer to member, so that one loop can read or set a different int of the settings for each
  // check box.
  int SpcExportSettings::*value;
};
// Fill and Write both walk this table, so a plain check box needs no more than a row here to be
// loaded and stored. IDC_EXP_SKIP_BREAK is not in it because its int also holds the choice of a
// combo box.
constexpr CheckValue kChecks[] = {
    {IDC_EXP_GROUP_GOST, &SpcExportSettings::bGroupByGost},
    {IDC_EXP_THROUGH_LINE, &SpcExportSettings::bOutputThroughLine},
    {IDC_EXP_PARTITION_NAMES, &SpcExportSettings::bShowPartitionNames},
    {IDC_EXP_UNCLASSIFIED, &SpcExportSettings::bExportUnclassified},
    {IDC_EXP_SKIP_AFTER_GROUP, &SpcExportSettings::bSkipLineAfterGroup},
    {IDC_EXP_SKIP_FIRST_LAST, &SpcExportSettings::bSkipFirstAndLastLines},
    {IDC_EXP_WRAP, &SpcExportSettings::bWrapToNextLine},
    {IDC_EXP_SKIP_AFTER_NAME, &SpcExportSettings::bSkipLineAfterPartitionName},
    {IDC_EXP_SAME_LEVEL, &SpcExportSettings::bOutputAtSameLevel},
    {IDC_EXP_AUTOFILL_ZONE, &SpcExportSettings::bAutofillZone},
    {IDC_EXP_SORT_ZONES, &SpcExportSettings::bSortZones},
    {IDC_EXP_ZONE_SHEET, &SpcExportSettings::bShowZoneSheet},
    {IDC_EXP_GROUP_COMPREF, &SpcExportSettings::bGroupComponentReferences},
    {IDC_EXP_COMPREF_NOTE, &SpcExportSettings::bComponentReferencesToNote},
    {IDC_EXP_ASSEMBLY_RECORD, &SpcExportSettings::bExportAssemblyDrawingRecord},
    {IDC_EXP_FRACTIONS, &SpcExportSettings::bFractionsTakeTwoRows},
    {IDC_EXP_MERGE_CELLS, &SpcExportSettings::bMergePresetCells},
};

// Clicks on these update the dependent controls.
constexpr int kDependentSources[] = {
    IDC_EXP_GROUP_GOST,      IDC_EXP_THROUGH_LINE, IDC_EXP_SKIP_BREAK,      IDC_EXP_SKIP_AFTER_GROUP,
    IDC_EXP_PARTITION_NAMES, IDC_EXP_UNCLASSIFIED, IDC_EXP_SKIP_FIRST_LAST, IDC_EXP_WRAP,
    IDC_EXP_SKIP_AFTER_NAME, IDC_EXP_AUTOFILL_ZONE};

DlgControl<CComboBox> Combo(CWnd* page, int id) { return DlgControl<CComboBox>(page, id); }

void AddItem(DlgControl<CComboBox>& combo, const WCHAR* text, int value) {
  // The value is attached at the index AddString returns, so it stays with its text wherever the
  // combo box inserts the item.
  const int index = combo.AddString(text);
  // Going through unsigned stores -1 as 0xFFFFFFFF without sign extension in a 64-bit build; the
  // readers cast back through unsigned to int and get -1 again.
  combo.SetItemData(index, static_cast<DWORD_PTR>(static_cast<unsigned>(value)));
}

// Selects the item whose attached value matches, whatever its position. If none matches, the first
// item is selected, so a stored value without an item shows as that one.
void SelectValue(DlgControl<CComboBox> combo, int value) {
  int chosen = 0;
  for (int i = 0; i < combo.GetCount(); ++i)
    if (static_cast<int>(static_cast<unsigned>(combo.GetItemData(i))) == value) {
      chosen = i;
      break;
    }
  combo.SetCurSel(chosen);
}

// The value of the selected item; fallback without a selection.
int SelectedValue(DlgControl<CComboBox> combo, int fallback) {
  const int index = combo.GetCurSel();
  return index < 0 ? fallback : static_cast<int>(static_cast<unsigned>(combo.GetItemData(index)));
}

// Gives the rectangle in the client coordinates of the page, which is what MoveWindow expects for
// a child control; GetWindowRect alone gives screen coordinates.
CRect PlaceOf(CWnd* page, int id) {
  CRect rect;
  page->GetDlgItem(id)->GetWindowRect(&rect);
  page->ScreenToClient(&rect);
  return rect;
}

void MoveBy(CWnd* page, int id, int dy) {
  CRect rect = PlaceOf(page, id);
  rect.OffsetRect(0, dy);
  page->GetDlgItem(id)->MoveWindow(&rect);
}

// Only the top left corner goes to the new place; the control keeps its own width and height.
void MoveTo(CWnd* page, int id, const CRect& place) {
  CRect rect = PlaceOf(page, id);
  rect.OffsetRect(place.left - rect.left, place.top - rect.top);
  page->GetDlgItem(id)->MoveWindow(&rect);
}

void Hide(CWnd* page, int id) { page->GetDlgItem(id)->ShowWindow(SW_HIDE); }

} // namespace

CSpcStyleExportEmb::CSpcStyleExportEmb(CWnd* parent) : CSpcStylePage(IDD_SPC_STYLE_EXPORT, parent) {}

// Gives the combo boxes their items and then arranges the controls for the host. The items must
// exist before Fill runs, since SelectValue finds a setting by the value attached to an item.
BOOL CSpcStyleExportEmb::OnInitDialog() {
  CSpcStylePage::OnInitDialog();
  // Five characters make at most 99999, so the conversion in Write cannot overflow an int.
  DlgControl<CEdit>(this, IDC_EXP_EMPTY_LINES)->SetLimitText(5);
  DlgControl<CComboBox> breakMode(this, IDC_EXP_SKIP_BREAK_MODE);
  // The attached values are the ones stored in nSkipLinesAtNumberingBreak: 1 or -1. Its third
  // value, 0, has no item, as it is expressed by the cleared check box.
  AddItem(breakMode, Text(IDS_ONE_LINE), 1);
  AddItem(breakMode, Text(IDS_LINES_AS_BREAK), -1);
  DlgControl<CComboBox> zone(this, IDC_EXP_ZONE);
  AddItem(zone, Text(IDS_TO_NOTE), 1);
  AddItem(zone, Text(IDS_TO_ZONE), 2);
  AddItem(zone, Text(IDS_DONT_EXPORT), 0);
  DlgControl<CComboBox> format(this, IDC_EXP_FORMAT);
  AddItem(format, Text(IDS_TO_NOTE), 1);
  AddItem(format, Text(IDS_TO_FORMAT), 2);
  AddItem(format, Text(IDS_DONT_EXPORT), 0);
  DlgControl<CComboBox> round(this, IDC_EXP_ROUND);
  // The attached value is the number of digits after the point: 0 for "1", 3 for "1.001", and -1
  // for no rounding.
  AddItem(round, Text(IDS_NO_ROUND), -1);
  CString digits = u"1";
  AddItem(round, digits, 0);
  for (int n = 1; n <= 6; ++n) {
    // 1.1, 1.01, ... 1.000001: n - 1 zeros after the point, then a 1.
    CString text = u"1.";
    // For n = 3 this adds two zeros, which makes "1.001"; for n = 1 it adds nothing, which makes
    // "1.1".
    text += CString(u'0', n - 1);
    text += u"1";
    AddItem(round, text, n);
  }

  const DWORD flags = SpcHostFlags();
  if (flags & kDraftingStandardBit) {
    // The distance between two rows as they stand in the template. Shifting all five controls
    // below by the same amount keeps their spacing to each other.
    const int dy = PlaceOf(this, IDC_EXP_SAME_LEVEL).top - PlaceOf(this, IDC_EXP_SORT_ZONES).top;
    Hide(this, IDC_EXP_SORT_ZONES);
    for (int id : {IDC_EXP_SKIP_AFTER_GROUP, IDC_EXP_SKIP_BREAK_MODE, IDC_EXP_ASSEMBLY_RECORD, IDC_EXP_COMPREF_NOTE,
                   IDC_EXP_GROUP_COMPREF})
      MoveBy(this, id, dy);
    Hide(this, IDC_EXP_ZONE_SHEET);
    Hide(this, IDC_EXP_ROUND_LABEL);
    Hide(this, IDC_EXP_ROUND);
  } else {
    // Without the bit these two stay hidden, and nothing has to move.
    Hide(this, IDC_EXP_GROUP_COMPREF);
    Hide(this, IDC_EXP_COMPREF_NOTE);
  }
  if (gpKyContext && gpKyContext->getHostType() == k3dHostType) {
    // Each mover takes the place of one hidden control (the template keeps the pairs apart).
    const struct {
      int freed, mover;
    } moves[] = {{IDC_EXP_AUTOFILL_ZONE, IDC_EXP_ASSEMBLY_RECORD},
                 {IDC_EXP_SORT_ZONES, IDC_EXP_SKIP_AFTER_GROUP},
                 {IDC_EXP_ZONE_SHEET, IDC_EXP_SKIP_BREAK_MODE},
                 {IDC_EXP_FRACTIONS, IDC_EXP_MERGE_CELLS}};
    // The places as the template has them, before the drafting-standard moves.
    CRect places[std::size(moves)];
    // All places are read before the first control moves. None of the freed controls was shifted
    // by the branch above, so their places are still those of the template.
    for (size_t k = 0; k < std::size(moves); ++k) {
      places[k] = PlaceOf(this, moves[k].freed);
    }
    for (int id : {IDC_EXP_AUTOFILL_ZONE, IDC_EXP_SORT_ZONES, IDC_EXP_ZONE_SHEET, IDC_EXP_FRACTIONS, IDC_EXP_ZONE_LABEL,
                   IDC_EXP_ZONE})
      Hide(this, id);
    // MoveTo sets an absolute place, so for the movers that were already shifted by dy the earlier
    // shift no longer matters.
    for (size_t k = 0; k < std::size(moves); ++k)
      MoveTo(this, moves[k].mover, places[k]);
  }
  return TRUE;
}

void CSpcStyleExportEmb::Fill() {
  // Starting from the defaults gives each setting a defined value even where GetExportBlock fills
  // nothing in.
  m_settings = SpcExportSettings();
  m_style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &m_settings, sizeof(m_settings));
  CString lines;
  lines.Format(u"%i", m_settings.nEmptyLinesBetweenPartitions);
  SetDlgItemText(IDC_EXP_EMPTY_LINES, lines);
  for (const CheckValue& check : kChecks)
    CheckDlgButton(check.id, m_settings.*check.value != 0 ? BST_CHECKED : BST_UNCHECKED);
  // One int drives two controls: any value but 0 checks the box, and the combo box shows which
  // value it is. With -1 the box is checked and the "as break" item selected; with 0 the box is
  // clear and the combo box falls back to its first item.
  CheckDlgButton(IDC_EXP_SKIP_BREAK, m_settings.nSkipLinesAtNumberingBreak != 0 ? BST_CHECKED : BST_UNCHECKED);
  SelectValue(Combo(this, IDC_EXP_SKIP_BREAK_MODE), m_settings.nSkipLinesAtNumberingBreak);
  SelectValue(Combo(this, IDC_EXP_ZONE), m_settings.nZoneTarget);
  SelectValue(Combo(this, IDC_EXP_FORMAT), m_settings.nFormatTarget);
  SelectValue(Combo(this, IDC_EXP_ROUND), m_settings.nMassDigits);
  // This comes last because it reads the check boxes, and setting them with CheckDlgButton sends
  // no click that would call it.
  UpdateDependent();
}

void CSpcStyleExportEmb::Write() {
  // Over the block as stored, so that a hidden check box keeps the value it was filled with.
  m_settings = SpcExportSettings();
  m_style->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &m_settings, sizeof(m_settings));
  CString lines;
  GetDlgItemText(IDC_EXP_EMPTY_LINES, lines);
  // An empty or non-numeric text is stored as 0.
  m_settings.nEmptyLinesBetweenPartitions = _wtoi(lines);
  // A combo box that is hidden gives its default, as one without a selection does.
  const auto comboValue = [this](int id, int fallback) {
    return Hidden(id) ? fallback : SelectedValue(Combo(this, id), fallback);
  };
  for (const CheckValue& check : kChecks)
    if (!Hidden(check.id))
      m_settings.*check.value = IsDlgButtonChecked(check.id) == BST_CHECKED ? 1 : 0;
  // A cleared box stores 0 whatever the combo box shows; a checked one stores the combo box's 1 or
  // -1.
  if (!Hidden(IDC_EXP_SKIP_BREAK))
    m_settings.nSkipLinesAtNumberingBreak =
        IsDlgButtonChecked(IDC_EXP_SKIP_BREAK) == BST_CHECKED ? comboValue(IDC_EXP_SKIP_BREAK_MODE, 0) : 0;
  // The last argument is what gets stored for a hidden combo box. Where the drafting-standard
  // layout hides the rounding, for example, -1 is written, which is the value of the "no rounding"
  // item.
  m_settings.nZoneTarget = comboValue(IDC_EXP_ZONE, 1);
  m_settings.nFormatTarget = comboValue(IDC_EXP_FORMAT, 1);
  m_settings.nMassDigits = comboValue(IDC_EXP_ROUND, -1);
  m_style->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &m_settings, sizeof(m_settings));
}

// Only the enabled state follows the controlling box. The check of a disabled box is left alone,
// so it is still there when the controlling box is checked again.
void CSpcStyleExportEmb::UpdateDependent() {
  const auto on = [this](int id) { return IsDlgButtonChecked(id) == BST_CHECKED ? TRUE : FALSE; };
  GetDlgItem(IDC_EXP_SKIP_AFTER_NAME)->EnableWindow(on(IDC_EXP_PARTITION_NAMES));
  GetDlgItem(IDC_EXP_SKIP_AFTER_GROUP)->EnableWindow(on(IDC_EXP_GROUP_GOST));
  GetDlgItem(IDC_EXP_SKIP_BREAK_MODE)->EnableWindow(on(IDC_EXP_SKIP_BREAK));
  GetDlgItem(IDC_EXP_SORT_ZONES)->EnableWindow(on(IDC_EXP_AUTOFILL_ZONE));
  GetDlgItem(IDC_EXP_ZONE_SHEET)->EnableWindow(on(IDC_EXP_AUTOFILL_ZONE));
}

BOOL CSpcStyleExportEmb::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) == BN_CLICKED &&
      std::find(std::begin(kDependentSources), std::end(kDependentSources), id) != std::end(kDependentSources)) {
    // UpdateDependent works out all the pairs anew from the current checks, so the same call
    // serves whichever box was clicked.
    UpdateDependent();
    return TRUE;
  }
  return CSpcStylePage::OnCommand(wParam, lParam);
}
