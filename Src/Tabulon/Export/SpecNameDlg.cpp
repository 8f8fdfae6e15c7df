// The document-header dialog (SpecNameDlg.h).

#include "Export/SpecNameDlg.h"

#include "Specification/SpcHost.h"
#include "Specification/SpcTextUtils.h"
#include "resource.h"

#include <KyDialogLayout.h>

namespace {

// Lets the user edit the title-block fields, each tied by one table to a check box and an edit
// control. The constructor lists every row of the table, ticked and empty; AddField then
// overwrites or appends entries, OnInitDialog copies the list into the controls and OnOK reads
// them back. Values live in m_fields and ticks in the separate set m_checked, joined by the field
// key. The outcome is read through GetFirstFieldPosition and GetNextField.
struct StampControls {
  const WCHAR* name;
  int check;
  int edit;
};

// In the order the dialog lists its fields.
constexpr StampControls kStampControls[] = {
    {u"DrawingName", 27789, 30024},       {u"Designation", 27788, 30027},       {u"Author", 27790, 27813},
    {u"Control", 27791, 27814},           {u"TechControl", 27792, 27815},       {u"NormControl", 27793, 27816},
    {u"Add.subject", 27795, 27818},       {u"Add.text", 27796, 27819},          {u"Approve", 27794, 27817},
    {u"Enterprise", 27797, 27820},        {u"Reference#", 27801, 27823},        {u"First use", 27802, 27824},
    {u"Original#", 27804, 27825},         {u"Instead#", 27805, 27826},          {u"Duplicate#", 27806, 27827},
    {u"Author(date)", 27798, 27821},      {u"Control(date)", 27799, 27822},     {u"TechControl(date)", 27807, 27828},
    {u"NormControl(date)", 27808, 27829}, {u"Add.subject(date)", 27809, 27830}, {u"Approve(date)", 27810, 27831},
    {u"Sign&date 1", 27811, 27832},       {u"Sign&date 2", 27812, 27833},
};

// Must stay equal to the edit id in the Designation row of the table above.
constexpr int kDesignationEdit = 30027;

const StampControls* FindByName(const WCHAR* name) {
  const KyrStringW wanted(name ? name : u"");
  for (const StampControls& row : kStampControls)
    if (wanted == KyrStringW(row.name))
      return &row;
  return nullptr;
}

// The row whose check box is the id; the group boxes between them are no field's.
const StampControls* FindByCheck(int id) {
  for (const StampControls& row : kStampControls)
    if (row.check == id)
      return &row;
  return nullptr;
}

} // namespace

int GetStampControlId(const WCHAR* systemName, bool edit) {
  if (const StampControls* row = FindByName(systemName))
    return edit ? row->edit : row->check;
  KyrStringW line(u"Warning! Unknown stamp info system name: \"");
  line += systemName ? systemName : u"";
  line += u"\"";
  SpcHostLog(line);
  return -1;
}

KyrStringW GetStampSystemName(int controlId) {
  for (const StampControls& row : kStampControls)
    if (row.check == controlId || row.edit == controlId)
      return KyrStringW(row.name);
  SpcHostLog(u"Warning! Can't find stamp info system name for control.");
  return KyrStringW();
}

CSpecNameDlg::CSpecNameDlg(CWnd* parent) : CDialog(IDD_SPEC_NAME, parent) {
  for (const StampControls& row : kStampControls) {
    SpcProperty property;
    MakeSpcProperty(property, row.name, u"");
    m_fields.Add(property);
    m_checked.insert(KyrStringW(row.name));
  }
}

// A key already in the list gets the new value, so no duplicate arises. A key outside the table is
// appended and kept, though the dialog has no control for it.
int CSpecNameDlg::AddField(const SpcProperty& property, bool checked) {
  bool found = false;
  for (int i = 0; i < m_fields.GetSize() && !found; ++i)
    if (m_fields[i].strKey == property.strKey) {
      m_fields[i].strValue = property.strValue;
      found = true;
    }
  if (!found)
    m_fields.Add(property);
  SetFieldChecked(property.strKey, checked);
  return 1;
}

void CSpecNameDlg::SetFieldChecked(const WCHAR* key, bool checked) {
  const KyrStringW text(key ? key : u"");
  if (checked)
    m_checked.insert(text);
  else
    m_checked.erase(text);
}

LONGLONG CSpecNameDlg::GetFirstFieldPosition() const { return m_fields.GetSize() > 0 ? 1 : 0; }

// Positions count from 1 and 0 means the end: with two fields the caller sees 1, then 2, then 0.
// Past the end, the output stays empty and the position becomes 0.
void CSpecNameDlg::GetNextField(LONGLONG& position, SpcProperty& out, int& checked) const {
  out = SpcProperty();
  checked = 0;
  if (position <= 0)
    return;
  const LONGLONG count = m_fields.GetSize();
  if (position > count) {
    position = 0;
    return;
  }
  out = m_fields[static_cast<int>(position - 1)];
  checked = m_checked.count(out.strKey) ? 1 : 0;
  position = position < count ? position + 1 : 0;
}

BOOL CSpecNameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* designation = GetDlgItem(kDesignationEdit))
    GotoDlgCtrl(designation);
  for (int i = 0; i < m_fields.GetSize(); ++i) {
    const SpcProperty& field = m_fields[i];
    const int edit = GetStampControlId(field.strKey, true);
    if (edit < 0)
      continue;
    const bool checked = m_checked.count(field.strKey) != 0;
    SendDlgItemMessage(edit, EM_SETSEL, 0, -1);
    SendDlgItemMessage(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(field.strValue)));
    if (CWnd* control = GetDlgItem(edit))
      control->EnableWindow(checked ? TRUE : FALSE);
    // FindByName cannot give null here, since a non-negative edit id came from the same table.
    CheckDlgButton(FindByName(field.strKey)->check, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  if (gKyDialogLayout)
    gKyDialogLayout->attachDialog(GetSafeHwnd(), IDD_SPEC_NAME, TRUE, nullptr, TRUE, TRUE, 0);
  // FALSE tells MFC that the focus was set here; TRUE would let the dialog manager put it on the
  // first control.
  return FALSE;
}

BOOL CSpecNameDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Any notification from a check box brings its edit into line with the tick. It ends here with
  // TRUE, so the base class does not see it.
  if (const StampControls* row = FindByCheck(LOWORD(wParam))) {
    if (CWnd* edit = GetDlgItem(row->edit))
      edit->EnableWindow(IsDlgButtonChecked(row->check) == BST_CHECKED ? TRUE : FALSE);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CSpecNameDlg::OnOK() {
  // A field without controls was not shown: it keeps its value and its tick.
  std::set<KyrStringW> checked;
  for (int i = 0; i < m_fields.GetSize(); ++i) {
    SpcProperty& field = m_fields[i];
    const StampControls* row = FindByName(field.strKey);
    if (!row) {
      if (m_checked.count(field.strKey))
        checked.insert(field.strKey);
      continue;
    }
    CString text;
    GetDlgItemText(row->edit, text);
    // The text is stored even when the box is clear; the tick is recorded apart from it.
    field.strValue = static_cast<const WCHAR*>(text);
    if (IsDlgButtonChecked(row->check) == BST_CHECKED)
      checked.insert(field.strKey);
  }
  // Replaced only after the loop, which still looks up the old ticks for fields without controls.
  // The base OnOK comes last because it closes the dialog whose controls were read.
  m_checked = std::move(checked);
  CDialog::OnOK();
}
