/*
 * Carries values between the script's argument array and the dialog controls, and applies the
 * outcome to the drawn part. A dialog shows the arguments with Show and FillList; on OK it runs
 * CheckEdit and CheckList over its fields before the first write, so a bad number leaves the array
 * as it came. Checking and writing both ask Unchanged which arguments to pass over, and so agree
 * on them. UpdateGearPart then relinks the part, and the remaining functions serve the list, the
 * combo, the edit menu and the placing of a table.
 */
#include "GearObject/GearObjectDialog.h"

#include "Dialogs/DialogValues.h"
#include "Dialogs/EditMenu.h"
#include "Dialogs/GearDialogBase.h"
#include "Frame/CogwiseModule.h"
#include "GearTable/GearTableFrame.h"
#include "Resources/resource.h"

#include <kycalcundefined.h>

#include <cmath>

namespace {

constexpr DWORD kEventMask = 511;

} // namespace

bool CGearArguments::Writable(int index) const {
  const int type = m_args[index].m_nType;
  return type == KYRPARAM_NUMBER || type == KYRPARAM_TEXT;
}

// The finite test has to stand beside the comparison: NaN equals nothing, itself included, so the
// comparison alone would let it through as a number.
bool CGearArguments::IsUndefinedNumber(int index) const {
  const EntityParam& arg = m_args[index];
  return arg.m_nType == KYRPARAM_NUMBER && (!std::isfinite(arg.m_dValue) || arg.m_dValue == KYRCLC_UNDEFINED);
}

// Compares with the same resource string that Shown puts in the field, so the marker survives a
// round trip. A text argument that reads "-" is still written.
bool CGearArguments::Unchanged(int index, const WCHAR* text) const {
  // "-" is a value that does not apply, the argument's own or one taken from an analysis.
  return !Writable(index) ||
         (m_args[index].m_nType == KYRPARAM_NUMBER && CString(text) == CString(LoadKyrString(IDS_VALUE_UNDEFINED)));
}

KyrStringW CGearArguments::Shown(int index) const {
  return IsUndefinedNumber(index) ? LoadKyrString(IDS_VALUE_UNDEFINED) : ParserValueToString(m_args[index]);
}

void CGearArguments::Show(CWnd& dialog, int index, UINT edit) const {
  dialog.SetDlgItemText(static_cast<int>(edit), Shown(index));
  if (!Writable(index))
    if (CWnd* control = dialog.GetDlgItem(static_cast<int>(edit)))
      control->EnableWindow(FALSE);
}

// Index i is a pair's value and i + 1 its caption. The bound m_argc - 1 keeps i + 1 inside the
// array: with 8 fixed arguments of 12, i takes 8 and 10.
void CGearArguments::FillList(CxTreeListCtrl& list) const {
  for (int i = m_fixed; i < m_argc - 1; i += 2) {
    CxTreeListItem* item = list.InsertItem(nullptr, -1, i);
    list.SetItemText(item, 1, ParserValueToString(m_args[i + 1]));
    list.SetItemText(item, 2, Shown(i));
    if (!Writable(i))
      list.SetItemEditCtrl(item, 2, XTL_EDIT_NONE);
  }
}

// Only a number argument with a changed text reaches IsRealText, so the undefined marker passes
// although it is no number.
bool CGearArguments::CheckText(CWnd& dialog, int index, const WCHAR* text, const WCHAR* label) const {
  if (m_args[index].m_nType != KYRPARAM_NUMBER || Unchanged(index, text) || IsRealText(text))
    return true;
  KyrStringW message;
  message.Format(LoadKyrString(IDS_FIELD_NOT_A_NUMBER), label);
  GearMessageBox(dialog.GetSafeHwnd(), message, true);
  return false;
}

bool CGearArguments::CheckEdit(CWnd& dialog, int index, UINT edit, const WCHAR* label) const {
  CString text;
  dialog.GetDlgItemText(static_cast<int>(edit), text);
  if (CheckText(dialog, index, text, label))
    return true;
  // The focus goes to the refused edit, so the user can correct it at once.
  if (CWnd* control = dialog.GetDlgItem(static_cast<int>(edit)))
    control->SetFocus();
  return false;
}

// Row k stands for argument m_fixed + 2 * k, which holds while the rows keep the order FillList
// gave them. The second bound covers a list with fewer rows than pairs. The caption in column 1
// serves as the label of the message.
bool CGearArguments::CheckList(CWnd& dialog, CxTreeListCtrl& list) const {
  for (int k = 0; m_fixed + 2 * k < m_argc - 1 && k < list.GetItemCount(); ++k) {
    CxTreeListItem* item = list.GetItem(k);
    if (!CheckText(dialog, m_fixed + 2 * k, list.GetItemText(item, 2), list.GetItemText(item, 1)))
      return false;
  }
  return true;
}

void CGearArguments::WriteEdit(CWnd& dialog, int index, UINT edit) {
  CString text;
  dialog.GetDlgItemText(static_cast<int>(edit), text);
  if (!Unchanged(index, text))
    StringToParserValue(text, m_args[index]);
}

// Uses the row mapping of CheckList and does not test the texts itself, so CheckList has to pass
// first.
void CGearArguments::WriteList(CxTreeListCtrl& list) {
  for (int k = 0; m_fixed + 2 * k < m_argc - 1 && k < list.GetItemCount(); ++k) {
    // With 8 fixed arguments, row 1 is argument 10, and its caption is argument 11.
    const int i = m_fixed + 2 * k;
    const CString text = list.GetItemText(list.GetItem(k), 2);
    if (!Unchanged(i, text))
      StringToParserValue(text, m_args[i]);
  }
}

void CGearArguments::WriteChoice(CWnd& dialog, int index, UINT pinionRadio, UINT gearRadio) {
  const bool gear = dialog.IsDlgButtonChecked(static_cast<int>(gearRadio)) != 0;
  // Neither is checked while no analysis is chosen. "Gear" unchecked is then no choice of the
  // pinion: taken as one, OK would turn every gear without an analysis into a pinion.
  if (!gear && !dialog.IsDlgButtonChecked(static_cast<int>(pinionRadio)))
    return;
  if (Writable(index))
    m_args[index].m_dValue = gear ? 0 : 1;
}

// Column 0 has no width, so the visible columns are 1 and 2, the numbers FillList, CheckList and
// WriteList use.
void SetupGearArgumentList(CxTreeListCtrl& list, CWnd* notify) {
  list.InsertColumn(0, u"", LVCFMT_LEFT, 0);
  list.InsertColumn(1, LoadKyrString(IDS_GEAR_PARAMETER), LVCFMT_LEFT, 250);
  list.InsertColumn(2, LoadKyrString(IDS_GEAR_VALUE), LVCFMT_LEFT, 80);
  for (int column = 0; column <= 2; ++column)
    list.SetItemBorder(nullptr, column, 30);
  list.SetItemEditCtrl(nullptr, 2, XTL_EDIT_TEXT);
  SetupGearTreeList(list);
  list.SetNotifyWnd(notify);
}

GearPartPtr GearPartOf(const kyrWorkID& id) {
  GearPartPtr part;
  IKyObject* object = nullptr;
  if (gpKyObjManager && !kyrIsNullWorkID(id))
    gpKyObjManager->getObject(&object, id);
  if (object) {
    // The smart pointer asks for the part interface and holds its own reference, so the raw one
    // from getObject is released here. An object without that interface gives null.
    part = object;
    object->Release();
  }
  return part;
}

kyrWorkID GearLinkedAnalysis(const kyrWorkID& object) {
  if (GearPartPtr part = GearPartOf(object)) {
    kyrWorkIDArray& links = part->getLinks();
    if (links.GetSize() > 0)
      return links[0];
  }
  // No part and a part without links both end here, and the dialog treats the null id as no
  // analysis.
  return kyrWorkID();
}

void UpdateGearPart(const kyrWorkID& object, const kyrWorkID& chosen, bool pinion) {
  GearPartPtr part = GearPartOf(object);
  if (!part || part->getLinks().GetSize() == 0)
    return;
  // Fired while entry 0 still names the old analysis; once the entry is replaced, the part no
  // longer knows which one to release.
  if (!kyrIsNullWorkID(part->getLinks()[0]))
    part->fireScriptEvent(u"RemoveCalcConstraints", nullptr, kEventMask);
  if (kyrIsNullWorkID(chosen)) {
    part->getLinks()[0] = kyrWorkID();
  } else {
    EntityParam isGear;
    isGear.SetName(u"isGear");
    // Same coding as in WriteChoice: 1 for the pinion, 0 for the gear.
    isGear.SetDouble(pinion ? 1 : 0);
    isGear.m_nExtra = 0;
    part->setParam(isGear);
    kyrWorkIDArray ids;
    ids.Add(chosen);
    part->linkObjects(ids, 0, 0);
  }
  part->getFlags() |= KYPART_FLAG_CHANGED;
}

// The entry is known by its item data of -1, not by its position or text. Without such an entry
// the selection stays.
void SelectNoAnalysis(CWnd& dialog, UINT combo) {
  const auto count = static_cast<int>(dialog.SendDlgItemMessage(static_cast<int>(combo), CB_GETCOUNT));
  for (int item = 0; item < count; ++item)
    if (dialog.SendDlgItemMessage(static_cast<int>(combo), CB_GETITEMDATA, static_cast<WPARAM>(item)) == -1)
      dialog.SendDlgItemMessage(static_cast<int>(combo), CB_SETCURSEL, static_cast<WPARAM>(item));
}

void PlaceGearTable(CKyrDialog& dialog, IKyTable*& table) {
  if (!table)
    return;
  dialog.BeginPick();
  dialog.ShowWindow(SW_HIDE);
  InsertGearTable(table);
  dialog.ShowWindow(SW_SHOW);
  dialog.EndPick();
  table->Release();
  // Cleared so that a caller that releases whatever is left does not release the table twice.
  table = nullptr;
}

void CGearEditMenu::Create() {
  if (m_menu.CreateEditMenu())
    m_menu.AddStandardValues();
}

bool CGearEditMenu::PreTranslate(CWnd& dialog, MSG* pMsg) {
  if (!pMsg || pMsg->message != WM_RBUTTONDOWN || !m_menu.GetSafeHmenu() ||
      pMsg->hwnd != ::GetDlgItem(dialog.GetSafeHwnd(), static_cast<int>(m_edit)))
    return false;
  // Remembered because the menu choice arrives later, as a WM_COMMAND to the dialog, and Command
  // must then know which edit it belongs to.
  m_open = m_edit;
  CWnd* edit = dialog.GetDlgItem(static_cast<int>(m_edit));
  edit->SetFocus();
  m_menu.UpdateEditMenu(edit);
  ::TrackPopupMenu(m_menu.GetSafeHmenu(), TPM_LEFTBUTTON, pMsg->pt.x, pMsg->pt.y, 0, dialog.GetSafeHwnd(), nullptr);
  return true;
}

// An edit command is taken only after the menu was opened on this edit; otherwise the caller goes
// on with the id. The range test needs the edit command ids to be consecutive. Each command taken
// resets m_open.
bool CGearEditMenu::Command(CWnd& dialog, UINT id) {
  if (m_open == m_edit && id >= ID_EDITMENU_UNDO && id <= ID_EDITMENU_SELECTALL) {
    m_menu.ExecuteEditCommand(id, dialog.GetDlgItem(static_cast<int>(m_edit)));
    m_open = 0;
    return true;
  }
  if (IsSeriesCommand(id)) {
    // Written even over a pitch taken from an analysis (read-only).
    if (CWnd* edit = m_open ? dialog.GetDlgItem(static_cast<int>(m_open)) : nullptr)
      m_menu.ChooseStandardValue(id, edit);
    m_open = 0;
    return true;
  }
  return false;
}
