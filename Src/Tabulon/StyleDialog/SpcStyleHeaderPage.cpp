// The list pages' common part, the header page (27723) with the style's fields and the field
// dialog (27734).
#include "StyleDialog/SpcStyleDialog.h"

#include "TabulonModule.h"
#include "Specification/SpcFields.h"
#include "resource.h"

#include <KyManagers.h>

#include <algorithm>
#include <string_view>
#include <utility>

// The text of a cell is itself the state of the check: OnNotify swaps the two texts, and Checked
// compares with this one. Any other text counts as off.
const WCHAR* const kSpcCheckOn = u"[x]";
const WCHAR* const kSpcCheckOff = u"[ ]";

namespace {

// A message to the page itself, answered in WindowProc by a call of UpdateButtons.
constexpr UINT kUpdateButtons = WM_USER + 3;

CString Text(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

void Exclamation(UINT id) {
  if (gpKyContext)
    gpKyContext->showMessageBox(Text(id), MB_ICONEXCLAMATION);
}

// Gives a view into the caller's text, not a copy, so the text must outlive the result. Null
// counts as empty, and only one dot is removed: ".Name" gives "Name", "..Name" gives ".Name".
std::u16string_view NoDot(const WCHAR* name) {
  std::u16string_view text(name ? name : u"");
  if (!text.empty() && text.front() == u'.')
    text.remove_prefix(1);
  return text;
}

// An empty text counts as blank too, because the loop then finds nothing that speaks against it.
bool Blank(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] != u' ' && text[i] != u'\t')
      return false;
  return true;
}

CString Cut(const CString& text, int chars) { return text.GetLength() > chars ? text.Left(chars) : text; }

// The type names of the list's "Type" column and of the field dialog's combo.
UINT TypeNameId(int type) {
  // CInsertField offers 1, 3, 8 and 9 for a new field. 0 is what ShowRow starts with before it
  // asks the style, and any other number is shown as unknown.
  switch (type) {
  case 0: return IDS_TYPE_UNDEFINED;
  case 1: return IDS_TYPE_INTEGER;
  case 3: return IDS_TYPE_REAL;
  case 8: return IDS_TYPE_BOOL;
  case 9: return IDS_TYPE_STRING;
  default: return IDS_TYPE_UNKNOWN;
  }
}

} // namespace

// ---- CSpcStyleListPage ----

CSpcStyleListPage::CSpcStyleListPage(UINT templateId, CWnd* parent) : CSpcStylePage(templateId, parent) {}

// Until m_list is attached here it has no window, which is why Selected and OnNotify test its
// handle before they use it.
void CSpcStyleListPage::DoDataExchange(CDataExchange* pDX) {
  CSpcStylePage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST_FIELDS, m_list);
}

// The derived page supplies the columns through AddColumns. The rows come later, from Fill.
BOOL CSpcStyleListPage::OnInitDialog() {
  CSpcStylePage::OnInitDialog();
  // Enter and Escape in the list are the settings dialog's OK and Cancel.
  m_list.SetDialogKeys(TRUE);
  AddColumns();
  UpdateButtons();
  return TRUE;
}

// -1 stands for no row, so a freshly filled list starts without a selection.
void CSpcStyleListPage::Fill() { Rebuild(-1); }

int CSpcStyleListPage::Selected() const {
  if (!m_list.GetSafeHwnd())
    return -1;
  return m_list.FindItem(m_list.GetSelectedItem());
}

bool CSpcStyleListPage::Checked(int row, int column) const {
  CxTreeListItem* item = m_list.GetItem(row);
  return item && std::u16string_view(m_list.GetItemText(item, column).GetString()) == kSpcCheckOn;
}

// Throws all rows away and makes them again from the style, one for each entry in the order of the
// entries. Checks that have not been written to the style are lost, so a caller that wants to keep
// them must call Write first.
void CSpcStyleListPage::Rebuild(int select) {
  m_list.DeleteAllItems();
  const int count = m_style ? EntryCount() : 0;
  for (int i = 0; i < count; ++i)
    if (CxTreeListItem* row = m_list.InsertItem())
      ShowRow(row, i);
  // The old row items are gone by now, so the selection is restored by its index; an index without
  // a row leaves nothing selected.
  if (CxTreeListItem* row = m_list.GetItem(select))
    m_list.SelectItem(row, 0, TRUE, FALSE, FALSE);
  UpdateButtons();
}

// With three rows and the first selected, Up is off and Down is on; with the last selected it is
// the other way round. Without a selection all three buttons are off.
void CSpcStyleListPage::UpdateButtons() {
  if (!GetSafeHwnd())
    return;
  const int selected = Selected();
  const int rows = m_list.GetItemCount();
  const int count = m_style ? EntryCount() : 0;
  GetDlgItem(IDC_LIST_DELETE)->EnableWindow(selected >= 0 && selected < count);
  GetDlgItem(IDC_LIST_UP)->EnableWindow(selected > 0);
  GetDlgItem(IDC_LIST_DOWN)->EnableWindow(selected >= 0 && selected < rows - 1);
}

// Runs the list buttons for every page derived from this one. The steps are the same for each
// command: store the rows, change the style through a virtual method, then rebuild the rows and
// select the one that belongs to the result.
BOOL CSpcStyleListPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const bool listButton =
      id == IDC_LIST_ADD || id == IDC_LIST_DELETE || id == IDC_LIST_UP || id == IDC_LIST_DOWN || id == IDC_LIST_RENAME;
  if (!listButton || HIWORD(wParam) != BN_CLICKED)
    return CSpcStylePage::OnCommand(wParam, lParam);
  // Without a style the click is used up and nothing happens.
  if (!m_style)
    return TRUE;
  // The rows go into the style first and come back from it after the command, so row i always
  // shows entry i with its own checks and texts.
  const int selected = Selected();
  Write();
  const int count = EntryCount();
  int select = selected;
  switch (id) {
  // Add itself decides which row is selected afterwards.
  case IDC_LIST_ADD: select = Add(selected); break;
  case IDC_LIST_DELETE:
    if (selected >= 0 && selected < count)
      Remove(selected);
    // No row is selected after a deletion, so a second click on Delete cannot take the next entry
    // by accident.
    select = -1;
    break;
  case IDC_LIST_UP:
    if (selected >= 1 && selected < count) {
      // The arguments are the target and then the source: the selected entry goes one place up,
      // and the selection follows it.
      Move(selected - 1, selected);
      select = selected - 1;
    }
    break;
  case IDC_LIST_DOWN:
    if (selected >= 0 && selected + 1 < count) {
      // Moving down is done by taking the next entry up into the selected place. With A, B, C and
      // A selected, B moves from 1 to 0, which gives B, A, C, and A is then selected at 1.
      Move(selected, selected + 1);
      select = selected + 1;
    }
    break;
  case IDC_LIST_RENAME:
    if (selected >= 0 && selected < count)
      Rename(selected);
    break;
  default: break;
  }
  Rebuild(select);
  return TRUE;
}

// Handles the list's own events and passes the rest to the base class. The buttons are updated in
// either case once the event comes from the list, since it may have changed the selection.
BOOL CSpcStyleListPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header || !m_list.GetSafeHwnd() || header->hwndFrom != m_list.GetSafeHwnd())
    return CSpcStylePage::OnNotify(wParam, lParam, pResult);
  if (header->code != XTLN_CELLCLICK && header->code != XTLN_SELCHANGED && header->code != XTLN_ENDEDIT &&
      header->code != XTLN_GETCHOICES) {
    // The list view's own notifications reach the control first (its clicks become cell clicks).
    const BOOL handled = CSpcStylePage::OnNotify(wParam, lParam, pResult);
    UpdateButtons();
    return handled;
  }
  LRESULT answer = 0;
  if (header->code == XTLN_CELLCLICK) {
    auto* click = reinterpret_cast<NMXTREELIST*>(lParam);
    if (IsCheckColumn(click->nCol) && click->pItem) {
      // A click on a check cell changes only the text of the cell. The style learns of it in
      // Write, which compares the cells with the stored flags.
      const bool on = std::u16string_view(m_list.GetItemText(click->pItem, click->nCol).GetString()) == kSpcCheckOn;
      m_list.SetItemText(click->pItem, click->nCol, on ? kSpcCheckOff : kSpcCheckOn);
      answer = 1; // a check opens no editor
    }
  }
  UpdateButtons();
  // The answer stays 0 for all but a click on a check, and the caller may pass no place for it.
  if (pResult)
    *pResult = answer;
  return TRUE;
}

LRESULT CSpcStyleListPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kUpdateButtons) {
    UpdateButtons();
    return 0;
  }
  return CSpcStylePage::WindowProc(message, wParam, lParam);
}

// ---- CSpcStyleHeaderEmb ----

CSpcStyleHeaderEmb::CSpcStyleHeaderEmb(CWnd* parent) : CSpcStyleListPage(IDD_SPC_STYLE_HEADER, parent) {}

// The column numbers are used again in ShowRow and Write: 2 is the check for the specification and
// 3 the one for the leader. Changing the order here means changing it there as well.
void CSpcStyleHeaderEmb::AddColumns() {
  m_list.InsertColumn(0, Text(IDS_COL_FIELD_NAME), LVCFMT_LEFT, 150);
  m_list.InsertColumn(1, Text(IDS_COL_TYPE), LVCFMT_LEFT, 100);
  m_list.InsertColumn(2, Text(IDS_COL_SHOW_SPEC), LVCFMT_LEFT, 50);
  m_list.InsertColumn(3, Text(IDS_COL_SHOW_LEADER), LVCFMT_LEFT, 50);
  m_list.SetItemEditCtrl(nullptr, 2, XTL_EDIT_TOGGLE);
  m_list.SetItemEditCtrl(nullptr, 3, XTL_EDIT_TOGGLE);
}

int CSpcStyleHeaderEmb::EntryCount() { return m_style->GetFieldCount(); }

// The style counts fields by index but answers questions about them by id, so the index is turned
// into an id first.
void CSpcStyleHeaderEmb::ShowRow(CxTreeListItem* row, int index) {
  const int id = m_style->GetFieldId(index);
  KyrStringW name;
  m_style->GetFieldName(&name, id);
  int type = 0;
  m_style->GetFieldType(id, &type);
  m_list.SetItemText(row, 0, name);
  m_list.SetItemText(row, 1, Text(TypeNameId(type)));
  // The second argument picks the flag, 1 for the specification and 0 for the leader, and any
  // value but 0 shows as checked.
  m_list.SetItemText(row, 2, m_style->GetFieldWidth(id, 1) ? kSpcCheckOn : kSpcCheckOff);
  m_list.SetItemText(row, 3, m_style->GetFieldWidth(id, 0) ? kSpcCheckOn : kSpcCheckOff);
}

// Stores the two checks of each row and nothing else; names, types and order reach the style
// directly through Rename, Add and Move. It relies on row i showing field i, as Rebuild leaves it.
void CSpcStyleHeaderEmb::Write() {
  const int rows = std::min(m_style->GetFieldCount(), m_list.GetItemCount());
  for (int i = 0; i < rows; ++i) {
    const int id = m_style->GetFieldId(i);
    // A check left as it was keeps the stored flag as it is.
    for (const auto& [which, column] : {std::pair{1, 2}, std::pair{0, 3}})
      if (Checked(i, column) != (m_style->GetFieldWidth(id, which) != 0))
        m_style->SetFieldWidth(id, which, Checked(i, column) ? 1 : 0);
  }
}

// Inserts the fields chosen in the dialog after the selected row, or at the end without a
// selection. The fields of the style are marked first, so that the dialog neither offers them nor
// accepts their names again.
int CSpcStyleHeaderEmb::Add(int selected) {
  // For an empty list this is -1, so the first new field goes to index 0.
  int at = selected >= 0 ? selected : m_list.GetItemCount() - 1;
  CInsertField dialog(this);
  for (int i = 0; i < m_style->GetFieldCount(); ++i) {
    const int id = m_style->GetFieldId(i);
    KyrStringW name;
    m_style->GetFieldName(&name, id);
    int type = 0;
    int flags = 0;
    m_style->GetFieldType(id, &type);
    m_style->GetFieldFlags(id, &flags);
    dialog.MarkField(id, name, type, flags);
  }
  if (dialog.DoModal() != IDOK)
    return selected;
  for (int k = 0; k < dialog.GetChosenCount(); ++k) {
    const InsertFieldEntry& entry = dialog.GetChosen(k);
    // The returned id is used from here on, since a user-defined entry comes with -1 instead of an
    // id of its own.
    const int id = m_style->AddField(at + 1, entry.nId, entry.strName, entry.nType, entry.nFlags);
    if (id == -1)
      continue; // refused (no free id, or the id is taken): no row either
    m_style->SetFieldWidth(id, 1, entry.bShownSpec);
    m_style->SetFieldWidth(id, 0, entry.bShownLeader);
    m_style->SetFieldWidth2(id, 1, entry.nWidthSpec);
    m_style->SetFieldWidth2(id, 0, entry.nWidthLeader);
    // The next field goes after this one, so the chosen order is kept: after row 1, the first
    // field goes to 2 and the second to 3. A refused field leaves the position unchanged.
    at = m_style->FindFieldIndex(id);
  }
  // New rows come after the selected one, so its index still points to the same field.
  return selected;
}

void CSpcStyleHeaderEmb::Remove(int index) { m_style->RemoveFieldAt(index); }

void CSpcStyleHeaderEmb::Move(int to, int from) { m_style->MoveField(to, from); }

void CSpcStyleHeaderEmb::Rename(int index) {
  const int id = m_style->GetFieldId(index);
  KyrStringW current;
  m_style->GetFieldName(&current, id);
  ChangeNameDlg dialog(this);
  dialog.m_strCaption = Text(IDS_CHANGE_FIELD_NAME);
  dialog.m_strLabel = Text(IDS_COL_FIELD_NAME);
  dialog.m_strName = static_cast<const WCHAR*>(current);
  dialog.m_bWithoutLeadingDot = true;
  dialog.m_nMaxChars = CInsertField::kMaxNameChars;
  // The field's own name is left out, so that keeping it does not count as a clash with another
  // field.
  for (int i = 0; i < m_style->GetFieldCount(); ++i) {
    if (i == index)
      continue;
    KyrStringW other;
    m_style->GetFieldName(&other, m_style->GetFieldId(i));
    dialog.m_namesInUse.emplace_back(static_cast<const WCHAR*>(other));
  }
  if (dialog.DoModal() != IDOK)
    return;
  const CString name = Cut(dialog.m_strName, CInsertField::kMaxNameChars);
  // Nothing is changed for a blank name, for a lone "." or for the name the field already has. A
  // leading dot makes no difference: with "Mass" stored, ".Mass" counts as the same name.
  if (Blank(name) || NoDot(name) == std::u16string_view(static_cast<const WCHAR*>(current)) || NoDot(name).empty())
    return;
  Exclamation(IDS_FIELD_NAME_CHANGED);
  m_style->SetFieldName(id, name);
}

// ---- CInsertField ----

CInsertField::CInsertField(CWnd* parent) : CDialog(IDD_INSERT_FIELD, parent) {
  // Every standard field starts as a candidate that is not in use; MarkField then marks those the
  // style already has.
  for (const StandardField& row : StandardFieldTable) {
    InsertFieldEntry entry;
    entry.nId = row.id;
    // The view points into the temporary string that Text returns. That string lives until the end
    // of the statement, long enough for CString to copy it; keeping the view in a variable would
    // leave it dangling.
    entry.strName = CString(NoDot(Text(row.captionId)).data(), static_cast<int>(NoDot(Text(row.captionId)).size()));
    entry.nType = row.type;
    entry.nFlags = row.flags;
    entry.bShownSpec = row.shownSpec;
    entry.bShownLeader = row.shownLeader;
    entry.nWidthSpec = row.widthSpec;
    entry.nWidthLeader = row.widthLeader;
    m_candidates.push_back(entry);
  }
}

// Has to be called for the style's fields before DoModal, because OnInitDialog lists only what is
// not marked. A standard field takes over the name, type and flags it has in the style. A field
// with another id is appended, so that its name takes part in the test for duplicates.
void CInsertField::MarkField(int id, const WCHAR* name, int type, int flags) {
  for (InsertFieldEntry& entry : m_candidates) {
    if (entry.nId == id) {
      entry.strName = name ? name : u"";
      entry.nType = type;
      entry.nFlags = flags;
      entry.bInUse = 1;
      return;
    }
  }
  InsertFieldEntry entry;
  entry.nId = id;
  entry.strName = name ? name : u"";
  entry.nType = type;
  entry.nFlags = flags;
  entry.bInUse = 1;
  m_candidates.push_back(entry);
}

// Standard fields that are not in use do not count, so a user-defined field may take the name of
// one of them.
bool CInsertField::NameInUse(const CString& name) const {
  for (const InsertFieldEntry& entry : m_candidates)
    if (entry.bInUse && NoDot(entry.strName) == NoDot(name))
      return true;
  return false;
}

BOOL CInsertField::OnInitDialog() {
  CDialog::OnInitDialog();
  // The combo box is emptied before it is filled, so that every item in it has a type number
  // attached for OnOK to read.
  DlgControl<CComboBox> types(this, IDC_INS_TYPE);
  ::SendMessageW(::GetDlgItem(GetSafeHwnd(), IDC_INS_TYPE), CB_RESETCONTENT, 0, 0);
  for (int type : {9, 1, 3, 8}) {
    const int item = types->AddString(Text(TypeNameId(type)));
    types->SetItemData(item, static_cast<DWORD_PTR>(type));
  }
  const HWND list = ::GetDlgItem(GetSafeHwnd(), IDC_INS_LIST);
  int lines = 0;
  for (size_t i = 0; i < m_candidates.size(); ++i) {
    if (m_candidates[i].bInUse)
      continue;
    const LRESULT line =
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_candidates[i].strName.GetString()));
    ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(line), static_cast<LPARAM>(i));
    ++lines;
  }
  // With standard fields left, the first line is selected and OK works at once. With none left,
  // only a user-defined field is possible, so the other choice is disabled.
  if (lines > 0) {
    CheckDlgButton(IDC_INS_STANDARD, BST_CHECKED);
    ::SendMessageW(list, LB_SETSEL, TRUE, 0);
  } else {
    CheckDlgButton(IDC_INS_USER, BST_CHECKED);
    GetDlgItem(IDC_INS_STANDARD)->EnableWindow(FALSE);
  }
  CheckDlgButton(IDC_INS_SHOW_SPEC, BST_CHECKED);
  CheckDlgButton(IDC_INS_SHOW_LEADER, BST_CHECKED);
  DlgControl<CEdit>(this, IDC_INS_NAME)->SetLimitText(kMaxNameChars);
  FollowRadio();
  return TRUE;
}

// Enables the inputs of the chosen kind and disables those of the other. Setting a check in code
// sends no click, so OnInitDialog calls this itself.
void CInsertField::FollowRadio() {
  const bool user = IsDlgButtonChecked(IDC_INS_USER) == BST_CHECKED;
  for (int id : {IDC_INS_NAME, IDC_INS_NAME_LABEL, IDC_INS_TYPE, IDC_INS_TYPE_LABEL})
    GetDlgItem(id)->EnableWindow(user);
  GetDlgItem(IDC_INS_LIST)->EnableWindow(!user);
}

BOOL CInsertField::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  if ((id == IDC_INS_STANDARD || id == IDC_INS_USER) && HIWORD(wParam) == BN_CLICKED) {
    FollowRadio();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Collects either one user-defined field or the selected standard ones, drops those whose names
// are taken and leaves the rest in m_chosen for the caller. Whenever nothing usable remains, a
// message appears and the dialog stays open.
void CInsertField::OnOK() {
  std::vector<InsertFieldEntry> chosen;
  if (IsDlgButtonChecked(IDC_INS_USER) == BST_CHECKED) {
    CString name;
    GetDlgItemText(IDC_INS_NAME, name);
    name = Cut(name, kMaxNameChars);
    // A lone "." is not blank but has nothing left without its dot, so it needs the second test.
    if (Blank(name) || NoDot(name).empty()) {
      Exclamation(IDS_INPUT_FIELD_NAME);
      return;
    }
    DlgControl<CComboBox> types(this, IDC_INS_TYPE);
    const int type = types->GetCurSel();
    // OnInitDialog selects no type, so the user has to choose one before a field can be added.
    if (type < 0) {
      Exclamation(IDS_SET_FIELD_TYPE);
      return;
    }
    InsertFieldEntry entry;
    // -1 says that the field has no id yet; the page goes on with the id that AddField returns.
    entry.nId = -1;
    entry.strName = name;
    entry.nType = static_cast<int>(types->GetItemData(type));
    chosen.push_back(entry);
  } else {
    int lines[kMaxChosen];
    // The same limit sizes the array and the request, so the list box cannot write past the end.
    // An error comes back as -1, which the clamp below turns into no lines at all.
    const LRESULT n = ::SendMessageW(::GetDlgItem(GetSafeHwnd(), IDC_INS_LIST), LB_GETSELITEMS, kMaxChosen,
                                     reinterpret_cast<LPARAM>(lines));
    for (LRESULT k = 0; k < std::clamp<LRESULT>(n, 0, kMaxChosen); ++k) {
      const LRESULT candidate =
          ::SendMessageW(::GetDlgItem(GetSafeHwnd(), IDC_INS_LIST), LB_GETITEMDATA, static_cast<WPARAM>(lines[k]), 0);
      // This also turns away the -1 that the list box returns for an error.
      if (candidate >= 0 && candidate < static_cast<LRESULT>(m_candidates.size()))
        chosen.push_back(m_candidates[static_cast<size_t>(candidate)]);
    }
    if (chosen.empty()) {
      Exclamation(IDS_SELECT_FIELD);
      return;
    }
  }
  // Names are compared as stored, without a leading '.': ".Name" is the field "Name".
  m_chosen.clear();
  const int shownSpec = IsDlgButtonChecked(IDC_INS_SHOW_SPEC) == BST_CHECKED ? 1 : 0;
  const int shownLeader = IsDlgButtonChecked(IDC_INS_SHOW_LEADER) == BST_CHECKED ? 1 : 0;
  // A taken name drops only its own entry: of two selected fields with one name in use, the other
  // is still added. The message appears only when none is left.
  for (InsertFieldEntry& entry : chosen) {
    if (NameInUse(entry.strName))
      continue;
    // The two check boxes apply to all chosen fields and replace the defaults from the table; the
    // widths stay as the table has them.
    entry.bShownSpec = shownSpec;
    entry.bShownLeader = shownLeader;
    m_chosen.push_back(entry);
  }
  if (m_chosen.empty()) {
    Exclamation(IDS_FIELD_EXISTS);
    return;
  }
  EndDialog(IDOK);
}
