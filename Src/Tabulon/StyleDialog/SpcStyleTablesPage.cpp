// The tables page (30033): export block 0 of the style.
#include "StyleDialog/SpcStyleDialog.h"

#include "TabulonModule.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrGeometry.h>
#include <wchar_crt.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace {

constexpr DWORD kDraftingStandardBit = 0x400000;
constexpr int k3dHostType = 8192;
constexpr int kTemplateRequestKind = 1;
constexpr int kTableTemplateClass = 601;
constexpr DWORD kOpenFlags = 4096;
constexpr int kFontChars = 50; // with the terminator

CString Text(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

// Ties a check box to the int member it edits. One row in kChecks is enough for Fill to show a
// setting and for Write to store it as 0 or 1.
struct CheckValue {
  int id;
  int SpcTableExportSettings::*value;
};
constexpr CheckValue kChecks[] = {
    {IDC_TAB_UPDATE, &SpcTableExportSettings::bUpdateExportedSheets},
    {IDC_TAB_BY_RECTANGLE, &SpcTableExportSettings::bSelectPositionByRectangle},
    {IDC_TAB_ON_CLOSE, &SpcTableExportSettings::bExportOnEditorClose},
    {IDC_TAB_SEPARATE, &SpcTableExportSettings::bSeparateSheets},
    {IDC_TAB_MATERIAL_WD, &SpcTableExportSettings::bMaterialOnlyForWD},
    {IDC_TAB_CUT, &SpcTableExportSettings::bCutDesignations},
};

// The Excel radios by form 0-4.
constexpr int kExcelRadios[] = {IDC_TAB_EXCEL_NONE, IDC_TAB_EXCEL_SIMPLE, IDC_TAB_EXCEL_FORM5, IDC_TAB_EXCEL_GROUP_B,
                                IDC_TAB_EXCEL_PLAZ};

SpcTableExportSettings ReadBlock(ISpecificationStyle* style) {
  SpcTableExportSettings block;
  style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));
  return block;
}

// The name of a template node; empty when the id opens nothing.
CString TemplateName(ULONGLONG bits) {
  // Zero bits stand for no template, so there is nothing to open.
  if (!gpKyBrowser || bits == 0)
    return CString();
  DbId id;
  // The id is kept as the raw bits of a double. bit_cast restores that pattern, whereas a numeric
  // conversion would produce a different id.
  id.SetFromDouble(std::bit_cast<double>(bits));
  IKyDbNode* node = gpKyBrowser->openNodeById(nullptr, id, kOpenFlags);
  if (!node)
    return CString();
  KyrStringW name;
  node->getName(&name);
  node->Release();
  return CString(static_cast<const WCHAR*>(name));
}

// GetWindowRect answers in screen coordinates, but MoveWindow on a child expects those of the
// parent's client area. Converting here lets MoveTo use the result directly.
CRect PlaceOf(CWnd* page, int id) {
  CRect rect;
  page->GetDlgItem(id)->GetWindowRect(&rect);
  page->ScreenToClient(&rect);
  return rect;
}

void MoveTo(CWnd* page, int id, int left, int top) {
  CRect rect = PlaceOf(page, id);
  rect.OffsetRect(left - rect.left, top - rect.top);
  page->GetDlgItem(id)->MoveWindow(&rect);
}

void Hide(CWnd* page, int id) { page->GetDlgItem(id)->ShowWindow(SW_HIDE); }

} // namespace

CSpcStyleTablesEmb::CSpcStyleTablesEmb(CWnd* parent) : CSpcStylePage(IDD_SPC_STYLE_TABLES, parent) {}

// The simpleOnly value is consulted only in OnInitDialog, so this call has to come before the
// window is created for it to take effect.
void CSpcStyleTablesEmb::SetStyle(ISpecificationStyle* style, int simpleOnly) {
  CSpcStylePage::SetStyle(style);
  m_bSimpleOnly = simpleOnly;
}

BOOL CSpcStyleTablesEmb::OnInitDialog() {
  CSpcStylePage::OnInitDialog();
  const DWORD flags = SpcHostFlags();
  // This is an equality and not a bit test: the browse buttons are disabled only if no other host
  // flag is set. The layout below asks for the bit alone, so flags of 0x400001 get the changed
  // layout but keep the buttons.
  if (flags == kDraftingStandardBit) {
    GetDlgItem(IDC_TAB_FIRST_BROWSE)->EnableWindow(FALSE);
    GetDlgItem(IDC_TAB_NEXT_BROWSE)->EnableWindow(FALSE);
  }
  if (flags & kDraftingStandardBit) {
    // Everything is measured before anything moves, because the radios shift in a chain, each into
    // the place its predecessor had. Measuring between the moves would return places that are
    // already changed.
    const CRect rectangle = PlaceOf(this, IDC_TAB_BY_RECTANGLE);
    const CRect none = PlaceOf(this, IDC_TAB_EXCEL_NONE);
    const CRect simple = PlaceOf(this, IDC_TAB_EXCEL_SIMPLE);
    const CRect form5 = PlaceOf(this, IDC_TAB_EXCEL_FORM5);
    const CRect material = PlaceOf(this, IDC_TAB_MATERIAL_WD);
    // The shift is negative when the material check stands above the cut check: tops of 100 and
    // 120 give -20. All three cut controls move by the same amount and so keep their spacing.
    const int up = material.top - PlaceOf(this, IDC_TAB_CUT).top;
    const CRect fontLabel = PlaceOf(this, IDC_TAB_FONT_LABEL);
    const CRect font = PlaceOf(this, IDC_TAB_FONT);
    Hide(this, IDC_TAB_BY_RECTANGLE);
    Hide(this, IDC_TAB_SEPARATE);
    Hide(this, IDC_TAB_EXCEL_NONE);
    Hide(this, IDC_TAB_EXCEL_PLAZ);
    MoveTo(this, IDC_TAB_EXCEL_SIMPLE, none.left, none.top);
    MoveTo(this, IDC_TAB_EXCEL_FORM5, simple.left, simple.top);
    MoveTo(this, IDC_TAB_EXCEL_GROUP_B, form5.left, form5.top);
    Hide(this, IDC_TAB_MATERIAL_WD);
    for (int id : {IDC_TAB_CUT, IDC_TAB_CUT_LABEL, IDC_TAB_CUT_TABS}) {
      const CRect place = PlaceOf(this, id);
      MoveTo(this, id, place.left, place.top + up);
    }
    // The font goes up beside the sheet settings, into the place of the hidden position check.
    MoveTo(this, IDC_TAB_FONT, font.left, rectangle.top);
    // The label keeps its vertical offset from the combo: with tops of 203 and 200 and a rectangle
    // top of 40, it lands at 43.
    MoveTo(this, IDC_TAB_FONT_LABEL, fontLabel.left, rectangle.top + (fontLabel.top - font.top));
    DlgControl<CComboBox> combo(this, IDC_TAB_FONT);
    // Fill looks for the stored font among these items, so they have to be added before it runs.
    // The other branch adds none; while nothing is selected there, Write leaves the stored font
    // alone.
    combo->AddString(Text(IDS_FONT_ARIAL));
    combo->AddString(Text(IDS_FONT_GOST));
  } else {
    Hide(this, IDC_TAB_FONT_LABEL);
    Hide(this, IDC_TAB_FONT);
  }
  if (gpKyContext && gpKyContext->getHostType() == k3dHostType)
    Hide(this, IDC_TAB_BY_RECTANGLE);
  // A hidden radio still takes part: Refresh checks it if it matches the stored form, and Write
  // reads it. A form whose radio is not visible is thus kept until another one is clicked.
  if (m_bSimpleOnly) {
    Hide(this, IDC_TAB_EXCEL_PLAZ);
    Hide(this, IDC_TAB_EXCEL_FORM5);
    Hide(this, IDC_TAB_EXCEL_GROUP_B);
  }
  return TRUE;
}

void CSpcStyleTablesEmb::Fill() {
  const SpcTableExportSettings block = ReadBlock(m_style);
  m_strFirstName = TemplateName(TemplateIdBits(block.idFirstSheetTemplate));
  m_strNextName = TemplateName(TemplateIdBits(block.idNextSheetTemplate));
  SetDlgItemText(IDC_TAB_FIRST_NAME, m_strFirstName);
  SetDlgItemText(IDC_TAB_NEXT_NAME, m_strNextName);
  for (const CheckValue& check : kChecks)
    CheckDlgButton(check.id, block.*check.value != 0 ? BST_CHECKED : BST_UNCHECKED);
  CString tabs;
  tabs.Format(u"%i", block.nCutDesignationTabs);
  SetDlgItemText(IDC_TAB_CUT_TABS, tabs);
  // A stored block may lack the terminator: the name is read within its 50 characters.
  const std::u16string_view stored(block.szFontName,
                                   std::find(std::begin(block.szFontName), std::end(block.szFontName), u'\0') -
                                       std::begin(block.szFontName));
  DlgControl<CComboBox> combo(this, IDC_TAB_FONT);
  // A font name that matches no item leaves -1, which clears the selection, and Write then keeps
  // the stored name.
  int selected = -1;
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString item;
    combo->GetLBText(i, item);
    if (stored == std::u16string_view(item.GetString()))
      selected = i;
  }
  combo->SetCurSel(selected);
  Refresh();
}

void CSpcStyleTablesEmb::Write() {
  // Starting from the stored block preserves the members that have no control in this method,
  // among them both template ids from Browse and the first sheet number from the numbering page.
  SpcTableExportSettings block = ReadBlock(m_style);
  for (const CheckValue& check : kChecks)
    block.*check.value = IsDlgButtonChecked(check.id) == BST_CHECKED ? 1 : 0;
  // No radio checked keeps the stored form.
  for (size_t form = 0; form < std::size(kExcelRadios); ++form)
    if (IsDlgButtonChecked(kExcelRadios[form]) == BST_CHECKED)
      block.nExcelForm = static_cast<int>(form);
  CString tabs;
  GetDlgItemText(IDC_TAB_CUT_TABS, tabs);
  // Negative numbers and text without a leading number are stored as 0: -3 becomes 0, while 4
  // stays 4.
  block.nCutDesignationTabs = std::max(0, _wtoi(tabs));
  // The font only from a selection; otherwise the stored 50 characters stay as they are.
  DlgControl<CComboBox> combo(this, IDC_TAB_FONT);
  if (combo->GetCurSel() >= 0) {
    CString font;
    combo->GetLBText(combo->GetCurSel(), font);
    // At most 49 characters go into the zeroed array of 50, so a terminator always remains and
    // nothing of a longer earlier name is left behind it.
    const int n = std::min(font.GetLength(), kFontChars - 1);
    std::fill(std::begin(block.szFontName), std::end(block.szFontName), u'\0');
    std::copy_n(font.GetString(), n, block.szFontName);
  }
  m_style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));
}

// Sets the radios and the state of the tabs edit from the stored block, not from the controls, so
// a click has to pass through Write before it can show here. CheckDlgButton sends no BN_CLICKED,
// so OnCommand is not entered again.
void CSpcStyleTablesEmb::Refresh() {
  for (int id : kExcelRadios)
    CheckDlgButton(id, BST_UNCHECKED);
  const SpcTableExportSettings block = ReadBlock(m_style);
  // A stored form outside 0 to 4 leaves all radios clear, and the range test also guards the array
  // access.
  if (block.nExcelForm >= 0 && block.nExcelForm < static_cast<int>(std::size(kExcelRadios)))
    CheckDlgButton(kExcelRadios[block.nExcelForm], BST_CHECKED);
  GetDlgItem(IDC_TAB_CUT_TABS)->EnableWindow(block.bCutDesignations != 0);
}

void CSpcStyleTablesEmb::Browse(bool first) {
  if (!gpKyBrowser)
    return;
  BrowserRequest request;
  request.m_folder.m_nKind = kTemplateRequestKind;
  request.m_folder.m_nFlags = kTableTemplateClass;
  KyrArray<IKyDbNode*> chosen;
  gpKyBrowser->openNodeByName(&request, &chosen);
  DbId id;
  KyrStringW name;
  if (chosen.GetSize() > 0 && chosen[0]) {
    // The id and name are taken from the first node while it is still held. The loop below then
    // releases all returned nodes, including any beyond the first, which are not used.
    chosen[0]->getId(&id);
    chosen[0]->getName(&name);
  }
  for (int i = 0; i < chosen.GetSize(); ++i)
    if (chosen[i])
      chosen[i]->Release();
  // Without a usable choice the style and the shown name stay as they are.
  if (id.AsBits() == 0)
    return;
  // The choice is stored at once, into a fresh copy of the block. Checks that were changed but not
  // yet written stay in their controls and do not reach the style through this call.
  SpcTableExportSettings block = ReadBlock(m_style);
  SetTemplateId(first ? block.idFirstSheetTemplate : block.idNextSheetTemplate, id.AsBits());
  (first ? m_strFirstName : m_strNextName) = static_cast<const WCHAR*>(name);
  SetDlgItemText(first ? IDC_TAB_FIRST_NAME : IDC_TAB_NEXT_NAME, first ? m_strFirstName : m_strNextName);
  m_style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));
}

BOOL CSpcStyleTablesEmb::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Write, Refresh and Browse all use m_style, so without a style every command goes to the base
  // class.
  if (!m_style || HIWORD(wParam) != BN_CLICKED)
    return CSpcStylePage::OnCommand(wParam, lParam);
  switch (id) {
  case IDC_TAB_FIRST_BROWSE: Browse(true); return TRUE;
  case IDC_TAB_NEXT_BROWSE: Browse(false); return TRUE;
  case IDC_TAB_EXCEL_NONE:
  case IDC_TAB_EXCEL_SIMPLE:
  case IDC_TAB_EXCEL_FORM5:
  case IDC_TAB_EXCEL_GROUP_B:
  case IDC_TAB_EXCEL_PLAZ:
  case IDC_TAB_CUT:
    // Write has to come first, because Refresh reads the style: in the opposite order a radio
    // click would be undone, and the tabs edit would follow the old state of the cut check.
    Write();
    Refresh();
    return TRUE;
  case IDC_TAB_UPDATE:
  case IDC_TAB_ON_CLOSE:
  // The new state of these checks stays in the control until Write runs. Refresh does not touch
  // them, as it sets only the radios and the tabs edit.
  case IDC_TAB_MATERIAL_WD: Refresh(); return TRUE;
  case IDC_TAB_SEPARATE:
  case IDC_TAB_BY_RECTANGLE:
    // The two exclude each other.
    if (IsDlgButtonChecked(id) == BST_CHECKED)
      CheckDlgButton(id == IDC_TAB_SEPARATE ? IDC_TAB_BY_RECTANGLE : IDC_TAB_SEPARATE, BST_UNCHECKED);
    // Neither of the two is stored at this point; the next Write takes both from the controls.
    return TRUE;
  default: return CSpcStylePage::OnCommand(wParam, lParam);
  }
}
