/*
 * Runs the modal list from which the user picks, edits or deletes a stored specification style,
 * and ties it to the host's edit of the default-style parameter. An event reaches OnParamEvent
 * through the registered sink, which presets the picker with the record's current name and writes
 * the chosen one back after OK. Inside the picker, Fill loads the names from style storage, and
 * the buttons follow the list's selection. Edit and Delete change storage at once, so a later
 * Cancel of the picker does not undo them.
 */
#include "StyleDialog/SelectSpecTemplate.h"

#include "TabulonModule.h"
#include "Specification/SpcHost.h"
#include "Style/SpcStyleStorage.h"
#include "StyleDialog/SpcStyleDialog.h"
#include "resource.h"

#include <KyCore.h>
#include <KyManagers.h>
#include <commctrl.h>

#include <string_view>

namespace {

constexpr const WCHAR* kHelpTopic = u"KYR_HELP_SPECIFICATION_SELECTSTYLE";

CString Text(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

// A null pointer counts as an empty string, so null and "" match. The comparison goes by code
// unit, so "Simple" and "simple" differ.
bool Same(const WCHAR* a, const WCHAR* b) {
  return std::u16string_view(a ? a : u"") == std::u16string_view(b ? b : u"");
}

void Exclamation(UINT id) {
  if (gpKyContext)
    gpKyContext->showMessageBox(Text(id), MB_ICONEXCLAMATION);
}

} // namespace

// The names come from the string resources, so changing one of these strings also changes which
// stored style is kept from deletion.
bool IsSystemStyleName(const WCHAR* name) {
  for (UINT id : {IDS_STYLE_SIMPLE, IDS_STYLE_GROUP_A, IDS_STYLE_GROUP_B, IDS_STYLE_GROUP_A_2, IDS_STYLE_WIRING})
    if (Same(name, Text(id)))
      return true;
  return false;
}

CSelectSpecTemplate::CSelectSpecTemplate(CWnd* parent) : CDialog(IDD_SELECT_SPEC_TEMPLATE, parent) {}

CSelectSpecTemplate::~CSelectSpecTemplate() = default;

BOOL CSelectSpecTemplate::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_helpBar.Create(this, IDC_PICK_HELP_PLACE, IDR_SPC_HELP_BAR)) {
    m_helpBar.LoadIDR(IDR_SPC_HELP_BAR, RGB(192, 192, 192));
    m_helpBar.Reposition();
  }
  if (IsDraftingStandardMode()) {
    GetDlgItem(IDC_PICK_SHOW_ALL)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_PICK_HELP_PLACE)->ShowWindow(SW_HIDE);
  }
  Fill(false);
  return TRUE;
}

// Rebuilds the whole list and selects the row equal to m_strSelected, or none when that name is
// not listed. Toggling the show-all box therefore returns to the preset name, not to the row last
// clicked.
void CSelectSpecTemplate::Fill(bool all) {
  DlgControl<CListBox> list(this, IDC_PICK_LIST);
  list->ResetContent();
  KyrArray<KyrStringW> names;
  KyrStringW defaultName;
  ListStyleNames(names, defaultName, all);
  for (int i = 0; i < names.GetSize(); ++i) {
    // The row comes from AddString and not from i, because a sorting list box may place the string
    // elsewhere.
    const int line = list->AddString(static_cast<const WCHAR*>(names[i]));
    if (Same(names[i], m_strSelected))
      list->SetCurSel(line);
  }
  // Selecting a row by message sends no LBN_SELCHANGE, so the buttons must be updated here.
  UpdateButtons();
}

CString CSelectSpecTemplate::Selected() const {
  DlgControl<CListBox> list(this, IDC_PICK_LIST);
  CString name;
  if (list->GetCurSel() >= 0)
    list->GetText(list->GetCurSel(), name);
  return name;
}

// A system style can be edited but not deleted; without a selection both buttons are off.
void CSelectSpecTemplate::UpdateButtons() {
  const bool selected = DlgControl<CListBox>(this, IDC_PICK_LIST)->GetCurSel() >= 0;
  GetDlgItem(IDC_PICK_EDIT)->EnableWindow(selected);
  GetDlgItem(IDC_PICK_DELETE)->EnableWindow(selected && !IsSystemStyleName(Selected()));
}

void CSelectSpecTemplate::Delete() {
  DlgControl<CListBox> list(this, IDC_PICK_LIST);
  const int line = list->GetCurSel();
  if (line < 0)
    return;
  const CString name = Selected();
  // Repeats the test behind the disabled button, so the rule does not depend on the button's
  // state.
  if (IsSystemStyleName(name)) {
    Exclamation(IDS_SYSTEM_TYPE);
    return;
  }
  CString question;
  question.Format(Text(IDS_REMOVE_SPEC), name.GetString());
  const WCHAR* caption = gpKyContext ? gpKyContext->getAppTitle(0) : nullptr;
  // Only a Yes erases (a box that failed answers 0), and the line goes only with the record.
  if (::MessageBoxW(GetSafeHwnd(), question, caption, MB_ICONQUESTION | MB_YESNO) == IDYES &&
      SaveStyleToStorage(name, nullptr))
    list->DeleteString(static_cast<UINT>(line));
  // The deleted line was the selected one, so both buttons must be judged again.
  UpdateButtons();
}

void CSelectSpecTemplate::Edit() {
  const CString name = Selected();
  if (name.IsEmpty()) {
    Exclamation(IDS_SELECT_SPEC_TYPE);
    return;
  }
  ISpecificationStyle* loaded = LoadStyle(name);
  if (!loaded)
    return;
  bool documentHasNative = false;
  // The call must stay left of the &&, since it fills documentHasNative before that is read.
  const bool simpleOnly = IsNativeSpecificationMode(&documentHasNative, true) && documentHasNative;
  CSpcStyleDlg dialog(this);
  dialog.SetStyle(loaded, simpleOnly ? 1 : 0);
  // SetStyle has copied the content into the dialog's own style, so the loaded one is no longer
  // needed.
  loaded->release();
  if (dialog.DoModal() != IDOK)
    return;
  if (ISpecificationStyle* edited = dialog.GetStyle()) {
    // Stored under the name picked in the list, whatever name the copy took through the dialog's
    // own Save.
    SaveStyleToStorage(name, edited);
    edited->release();
  }
}

void CSelectSpecTemplate::OnOK() {
  const CString name = Selected();
  if (DlgControl<CListBox>(this, IDC_PICK_LIST)->GetCurSel() < 0) {
    Exclamation(IDS_SELECT_SPEC_TYPE);
    return;
  }
  // The preset changes only here, so after Cancel GetSelectedName still answers the name that was
  // set.
  m_strSelected = name;
  EndDialog(IDOK);
}

BOOL CSelectSpecTemplate::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == IDC_PICK_LIST && code == LBN_SELCHANGE) {
    UpdateButtons();
    return TRUE;
  }
  // BN_CLICKED is 0, the code a tool-bar command also carries, so the help bar's button arrives
  // here as well. OK and Cancel fall through to CDialog, which calls OnOK and OnCancel.
  if (code == BN_CLICKED) {
    switch (id) {
    case IDC_PICK_SHOW_ALL: Fill(IsDlgButtonChecked(IDC_PICK_SHOW_ALL) == BST_CHECKED); return TRUE;
    case IDC_PICK_DELETE: Delete(); return TRUE;
    case IDC_PICK_EDIT: Edit(); return TRUE;
    case ID_SPC_HELP:
      if (!IsDraftingStandardMode() && gpKyContext)
        gpKyContext->showHelp(kHelpTopic, GetSafeHwnd());
      return TRUE;
    default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CSelectSpecTemplate::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (SpcToolTipText(reinterpret_cast<NMHDR*>(lParam))) {
    if (pResult)
      *pResult = 0;
    return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CSelectSpecTemplate::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    if (!IsDraftingStandardMode() && gpKyContext)
      gpKyContext->showHelp(kHelpTopic, GetSafeHwnd());
    // Answered as handled even when no help is shown, so F1 does nothing further in drafting
    // standard mode.
    return TRUE;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- KyParamEvents ----

KyParamEvents gKyParamEvents;

KyParamEvents::KyParamEvents() : IKyEventsSink() {}

// The int answer passes on as the HRESULT: the 1 of a cancelled picker is S_FALSE, which SUCCEEDED
// still accepts.
HRESULT KyParamEvents::OnHostEvent(int code, LONG_PTR record, LONG_PTR parent) {
  return OnParamEvent(code, reinterpret_cast<KyHostParamEvent*>(record), reinterpret_cast<HWND>(parent));
}

int KyParamEvents::OnParamEvent(int code, KyHostParamEvent* record, HWND parent) {
  if (code != KY_HOST_EVENT_EDIT_PARAM || !record || record->nParamId != KY_PARAM_DEFAULT_SPC_STYLE)
    return 0;
  // The scope puts the previous resource module back on every way out, exceptions included.
  const TabulonResourceScope resources;
  CSelectSpecTemplate picker(CWnd::FromHandle(parent));
  const KyrStringW current = record->value.ToString();
  picker.SetSelectedName(current);
  if (picker.DoModal() != IDOK)
    return 1;
  record->value = KYRVariant(picker.GetSelectedName());
  record->nStatus = 0;
  return record->nStatus;
}

// Registers the address of a global object, so UnregisterParamEvents has to run before this module
// unloads. Answers 1 even without a host.
int RegisterParamEvents() {
  if (gpKyContext)
    gpKyContext->addEventsSink(&gKyParamEvents, 0, KyCoreGetModuleToken(0));
  return 1;
}

void UnregisterParamEvents() {
  if (gpKyContext)
    gpKyContext->removeEventsSink(&gKyParamEvents, 0);
}
