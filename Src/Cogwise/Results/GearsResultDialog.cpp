/*
 * Shows a gear calculator's results in a modal dialog where the user edits parameters and named
 * parameter sets. RunGearsResultDialog runs CdlgGearsResult, whose m_sets holds the base set at
 * index 0 and the user's sets after it; the combo box items carry these indices as item data.
 * CdlgSetEdit edits the name and ids of one set and hands them back on OK. CdlgEditParam writes
 * accepted values straight into the calculator, and the result dialog then recalculates. Sets
 * reach the storage only through OK or Back. Two ids that the calculator reports as a pair share
 * one row.
 */
#include "Results/GearsResultDialog.h"

#include "Calculator/CalculatorDebugMode.h"
#include "Calculator/KyCalcHost.h"
#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/GearDialogBase.h"
#include "Frame/CogwiseModule.h"
#include "Frame/GearDialogs.h"
#include "Resources/CogwiseBitmaps.h"
#include "Resources/resource.h"

#include <KyrStream.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>

namespace {

// A dialog passes its key to InitGearDialog at the start and to SaveGearDialogPlacement at the
// end, and the two must agree. The list key goes along with the result list.
constexpr const WCHAR* kResultKey = u"dlgResult";
constexpr const WCHAR* kResultListKey = u"dlgResultList";
constexpr const WCHAR* kSetEditKey = u"dlgSetEdit";
constexpr const WCHAR* kEditParamKey = u"dlgEditParam";

// The tool tip of a command of these dialogs.
UINT TipOf(UINT_PTR command) {
  switch (command) {
  case ID_GEAR_HELP: return IDS_TIP_HELP;
  case ID_RESULT_EDIT_SET: return IDS_TIP_EDIT;
  case ID_RESULT_NEW_SET: return IDS_TIP_CREATE;
  case ID_RESULT_DELETE_SET: return IDS_TIP_DELETE;
  case ID_RESULT_EDIT_PARAM: return IDS_TIP_CHANGE_PARAMETER;
  case ID_RESULT_REPORT: return IDS_TIP_REPORT;
  default:
    // The tips of the set editor's buttons are found by offset, so their string ids must run in
    // the same order as the commands: the command two after ID_SETEDIT_ADD_ALL gets
    // IDS_TIP_ADD_ALL + 2.
    if (command >= ID_SETEDIT_ADD_ALL && command <= ID_SETEDIT_DOWN)
      return IDS_TIP_ADD_ALL + static_cast<UINT>(command - ID_SETEDIT_ADD_ALL);
    return 0;
  }
}

// The OnNotify of all three dialogs calls this first. FALSE means that the notification was a
// different one or that no text was found, and the caller goes on with its own handling.
BOOL ResultToolTip(NMHDR* header, LRESULT* result) {
  if (!header || header->code != TTN_NEEDTEXTW)
    return FALSE;
  // GearToolTipText works on a copy whose idFrom is the string id of the tip, so the control's own
  // header keeps its command id. With TTF_IDISHWND set, idFrom would count as a window handle.
  NMTTDISPINFOW info = *reinterpret_cast<NMTTDISPINFOW*>(header);
  info.hdr.idFrom = TipOf(header->idFrom);
  info.uFlags &= ~TTF_IDISHWND;
  if (!GearToolTipText(&info.hdr, result))
    return FALSE;
  auto* out = reinterpret_cast<NMTTDISPINFOW*>(header);
  std::copy(std::begin(info.szText), std::end(info.szText), std::begin(out->szText));
  // The text pointer has to lead into the control's structure, because the local copy is gone
  // after the return.
  out->lpszText = out->szText;
  return TRUE;
}

// The paired parameter of id, or 0.
int PairOf(IKyGearCalculator* calculator, int id) {
  // 0 means "no pair" throughout these dialogs, so callers use the result directly as a condition.
  int paired = 0;
  if (!calculator || !calculator->getPairedParam(id, &paired))
    return 0;
  return paired;
}

// The picture of id in a list of count pictures: 0 when it has none or one outside the list.
int PictureOf(IKyGearCalculator* calculator, int id, int count) {
  int image = 0;
  // With a count of 0, when no symbols could be loaded, no index is inside the list and the answer
  // is 0.
  if (!calculator->getParamImage(&image, id) || image < 0 || image >= count)
    return 0;
  return image;
}

KyrStringW CaptionOf(IKyGearCalculator* calculator, int id) {
  KyrStringW caption;
  calculator->getParamCaption(&caption, id);
  return caption;
}

KyrStringW ValueTextOf(IKyGearCalculator* calculator, int id) {
  KYRVariant value;
  // A parameter without a value text leaves its cell blank and raises no error.
  if (!calculator->getValueText(&value, id))
    return KyrStringW();
  return GearValueColumnText(value);
}

// The error box of a code the calculator answered: its text, or "Error".
void CalculatorError(HWND owner, IKyGearCalculator* calculator, HRESULT code) {
  KyrStringW text;
  if (!calculator->getErrorText(&text, code) || text.IsEmpty())
    text = LoadKyrString(IDS_ERROR);
  GearMessageBox(owner, text, true);
}

std::u16string WindowText(const CWnd& dialog, int id) {
  CString text;
  dialog.GetDlgItemText(id, text);
  return std::u16string(static_cast<const WCHAR*>(text));
}

// Whether the whole text, blanks around it aside, is a whole decimal number in int range.
bool IsIntegerText(const WCHAR* text) {
  std::u16string view(text ? text : u"");
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!view.empty() && blank(view.front()))
    view.erase(view.begin());
  while (!view.empty() && blank(view.back()))
    view.pop_back();
  size_t first = !view.empty() && (view[0] == u'-' || view[0] == u'+') ? 1 : 0;
  // An empty text or a lone sign ends here, so view[0] exists further down. Ten digits at most
  // keep value inside long long. " +42 " is trimmed and accepted; "2147483648" gets past this line
  // but fails the range test at the end.
  if (first == view.size() || view.size() - first > 10)
    return false;
  long long value = 0;
  for (size_t i = first; i < view.size(); ++i) {
    if (view[i] < u'0' || view[i] > u'9')
      return false;
    value = value * 10 + (view[i] - u'0');
  }
  if (view[0] == u'-')
    value = -value;
  return value >= INT_MIN && value <= INT_MAX;
}

// The parameter id travels in lParam, where GetItemData reads it back later; it is what ties a row
// to its parameter. Inserting only reads pszText, which allows the const_cast.
void AddTextItem(CListCtrl& list, int at, const WCHAR* text, int image, int id) {
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = at;
  item.pszText = const_cast<WCHAR*>(text);
  item.iImage = image;
  item.lParam = id;
  list.InsertItem(&item);
}

int ItemImage(const CListCtrl& list, int index) {
  LVITEMW item{};
  item.mask = LVIF_IMAGE;
  item.iItem = index;
  list.GetItem(&item);
  return item.iImage;
}

// The indices come in ascending order, which CdlgSetEdit::Remove relies on when it deletes from
// the back.
std::vector<int> SelectedItems(const CListCtrl& list) {
  std::vector<int> items;
  for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
    items.push_back(i);
  return items;
}

} // namespace

// Joins the strips into one image list with white as the transparent colour. The first strip
// creates the list and the others are appended in array order, so a picture's index counts across
// strips: if the first held 10 pictures, the second would begin at 10. When a strip fails, the
// list is deleted instead of being left half filled, and the fill methods then see a null handle
// and use a count of 0.
bool LoadGearSymbolImages(CImageList& images) {
  images.DeleteImageList();
  if (!images.Create(kSymbolStrips[0], kSymbolWidth, 1, RGB(0xFF, 0xFF, 0xFF)))
    return false;
  for (size_t k = 1; k < std::size(kSymbolStrips); ++k) {
    // The bitmap lives only while its pictures are copied into the list.
    CBitmap strip;
    if (!strip.LoadBitmap(kSymbolStrips[k]) || images.Add(&strip, RGB(0xFF, 0xFF, 0xFF)) < 0) {
      images.DeleteImageList();
      return false;
    }
  }
  return true;
}

// Integers and booleans take the same number format as reals, a boolean as 1 or 0. A type outside
// these four gives an empty text.
KyrStringW GearValueColumnText(const KYRVariant& value) {
  switch (value.GetType()) {
  case KYRVT_STRING: return value.ToString();
  case KYRVT_DOUBLE: return FormatNumberG(value.GetDouble());
  case KYRVT_INT: return FormatNumberG(value.GetInt());
  case KYRVT_BOOL: return FormatNumberG(value.GetBool() ? 1 : 0);
  default: return KyrStringW();
  }
}

// Runs the dialog modally and maps its end code: OK gives 0, Back gives KYRCLC_RESULT_BACK, and
// Cancel or a dialog that could not be created gives 1. The resource scope is declared before the
// dialog so that it outlives it.
int RunGearsResultDialog(IKyGearCalculator* calculator, HWND parent) {
  if (!calculator)
    return E_POINTER;
  GearResourceScope resources;
  // A window that no longer exists is treated like no parent, so no dead handle reaches
  // CWnd::FromHandle.
  HWND owner = parent && ::IsWindow(parent) ? parent : nullptr;
  INT_PTR result = IDCANCEL;
  {
    CdlgGearsResult dialog(calculator, owner ? CWnd::FromHandle(owner) : nullptr);
    result = dialog.DoModal();
  }
  if (result == IDOK)
    return 0;
  return result == kResultBack ? KYRCLC_RESULT_BACK : 1;
}

// Hands the dialog over as a function pointer; with false a null pointer takes its place.
void InstallGearsResultDialog(bool install) { SetGearsResultBrowser(install ? &RunGearsResultDialog : nullptr); }

// ---- CdlgGearsResult ----

CdlgGearsResult::CdlgGearsResult(IKyGearCalculator* calculator, CWnd* parent)
    : CDialog(IDD_GEARS_RESULT, parent), m_calculator(calculator) {}

// The base class's OnInitDialog leads here, and only then does m_list have a window.
void CdlgGearsResult::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RESULT_LIST, m_list);
}

// The order matters: the base call attaches m_list, the set toolbar has to exist before
// UpdateEditButton can send to it, and the symbols are loaded before LoadSets, whose ShowSet
// limits picture indices by their count.
BOOL CdlgGearsResult::OnInitDialog() {
  CDialog::OnInitDialog();
  KYRVariant type;
  m_calculator->getValue(&type, KYRCLC_ID_STRING_TYPE);
  KyrStringW title;
  title.Format(LoadKyrString(IDS_RESULT_TITLE), static_cast<const WCHAR*>(type.ToString()));
  SetWindowText(title);
  // Column 0 gets neither caption nor width here. ShowSet fills column 1 and ShowValues columns 2
  // and 3, so a change to the numbering concerns all three methods.
  m_list.InsertColumn(0, u"", LVCFMT_LEFT, 0);
  m_list.InsertColumn(1, LoadKyrString(IDS_PARAMETER_NAME), LVCFMT_LEFT, 400);
  m_list.InsertColumn(2, LoadKyrString(IDS_PINION_COMMON), LVCFMT_LEFT, 85);
  m_list.InsertColumn(3, LoadKyrString(IDS_GEAR_COLUMN), LVCFMT_LEFT, 85);
  for (int column = 1; column <= 3; ++column)
    m_list.SetItemBorder(nullptr, column, 30);
  SetupGearTreeList(m_list);
  // The two arrays run in parallel, picture k belonging to command k. The length is taken from
  // commands alone, so an entry has to be added to both at the same place.
  const int images[] = {kImageEditSet, kImageNewSet, kImageDeleteSet, 0, kImageChangeParameter, 0, kImageReport};
  const UINT commands[] = {ID_RESULT_EDIT_SET, ID_RESULT_NEW_SET, ID_RESULT_DELETE_SET, 0, ID_RESULT_EDIT_PARAM, 0,
                           ID_RESULT_REPORT};
  CreateDialogToolbar(m_setBar, this, IDC_RESULT_BAR, static_cast<int>(std::size(commands)), images, commands, nullptr,
                      nullptr);
  CreateSingleButtonToolbar(m_helpBar, this, IDC_RESULT_HELP, kImageHelp, ID_GEAR_HELP, nullptr);
  InitGearDialog(*this, IDD_GEARS_RESULT, 0, kResultKey, GearLayout::Plain, &m_list, kResultListKey);
  KYRVariant name;
  m_calculator->getValue(&name, KYRCLC_ID_NAME);
  // m_name keeps the last accepted name, which Rename puts back when the field is left empty.
  m_name = name.ToString();
  SetDlgItemText(IDC_RESULT_NAME, m_name);
  if (LoadGearSymbolImages(m_symbols))
    m_list.SetImageList(&m_symbols, LVSIL_SMALL);
  LoadSets();
  UpdateEditButton();
  m_list.SetNotifyWnd(this);
  return TRUE;
}

// The base set is built from the calculator's result group on each call and is not stored.
// EditSet, DeleteSet and SaveSets rely on its place at index 0. When the stored sets cannot be
// loaded, it is the only set.
void CdlgGearsResult::LoadSets() {
  GearParamSet base;
  base.name = static_cast<const WCHAR*>(LoadKyrString(IDS_ALL_PARAMETERS));
  KyrArray<int> ids;
  m_calculator->getGroupParams(ids, KYRCLC_GROUP_RESULTS);
  for (int i = 0; i < ids.GetSize(); ++i)
    base.ids.push_back(ids[i]);
  m_sets.assign(1, base);
  std::vector<GearParamSet> users;
  std::u16string active;
  // The base name counts as taken, so a stored set of that name, in whatever case, does not show
  // up as a second entry.
  if (LoadGearSets(m_calculator->getClassId(), {base.name}, users, active))
    m_sets.insert(m_sets.end(), users.begin(), users.end());
  for (size_t k = 0; k < m_sets.size(); ++k) {
    // A combo box that sorts may insert the string anywhere, so the item data, not the position,
    // ties an entry to its set.
    const LRESULT at =
        SendDlgItemMessage(IDC_RESULT_SETS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_sets[k].name.c_str()));
    SendDlgItemMessage(IDC_RESULT_SETS, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(k));
  }
  // The active set by its exact name: a prefix search would take "All parameters 2" for the base.
  int chosen = 0;
  // Starts at 1 because the base set is already the default: it stays chosen when the active name
  // is empty, unknown or its own.
  for (size_t k = 1; k < m_sets.size(); ++k)
    if (m_sets[k].name == active)
      chosen = static_cast<int>(k);
  SelectSet(chosen);
  ShowSet(chosen);
}

// Everything after index 0 is a user set. LoadSets puts the base set in and DeleteSet refuses to
// take it out, so begin() + 1 is a valid position. Without a selection, active is null and the
// stored active name stays as it was.
void CdlgGearsResult::SaveSets() {
  const std::vector<GearParamSet> users(m_sets.begin() + 1, m_sets.end());
  const int selected = SelectedSet();
  const std::u16string* active = selected >= 0 ? &m_sets[static_cast<size_t>(selected)].name : nullptr;
  SaveGearSets(m_calculator->getClassId(), users, active);
}

// The result is an index into m_sets, not a position in the combo box. -1 stands for no selection
// or for item data outside the vector.
int CdlgGearsResult::SelectedSet() const {
  const LRESULT at = SendDlgItemMessage(IDC_RESULT_SETS, CB_GETCURSEL);
  if (at == CB_ERR)
    return -1;
  const LRESULT k = SendDlgItemMessage(IDC_RESULT_SETS, CB_GETITEMDATA, static_cast<WPARAM>(at));
  return k >= 0 && static_cast<size_t>(k) < m_sets.size() ? static_cast<int>(k) : -1;
}

// CB_SETCURSEL sends no CBN_SELCHANGE, so callers follow it with ShowSet themselves. An index that
// no item carries leaves the selection alone.
void CdlgGearsResult::SelectSet(int index) {
  const LRESULT count = SendDlgItemMessage(IDC_RESULT_SETS, CB_GETCOUNT);
  for (LRESULT at = 0; at < count; ++at)
    if (SendDlgItemMessage(IDC_RESULT_SETS, CB_GETITEMDATA, static_cast<WPARAM>(at)) == index) {
      SendDlgItemMessage(IDC_RESULT_SETS, CB_SETCURSEL, static_cast<WPARAM>(at));
      return;
    }
}

// An index outside m_sets, such as the -1 from SelectedSet, leaves the list empty.
void CdlgGearsResult::ShowSet(int index) {
  m_list.DeleteAllItems();
  if (index < 0 || static_cast<size_t>(index) >= m_sets.size())
    return;
  const int count = m_symbols.GetSafeHandle() ? m_symbols.GetImageCount() : 0;
  std::vector<int> shown;
  for (int id : m_sets[static_cast<size_t>(index)].ids) {
    // An id is skipped when it already has a row or is the partner of one that has. With 5 and 8
    // paired, the ids {5, 8, 12} give the rows 5 and 12, because showing 5 also enters 8 in shown.
    if (std::find(shown.begin(), shown.end(), id) != shown.end())
      continue;
    shown.push_back(id);
    if (const int paired = PairOf(m_calculator, id))
      shown.push_back(paired);
    CxTreeListItem* item = m_list.InsertItem(nullptr, PictureOf(m_calculator, id, count), id);
    m_list.SetItemText(item, 1, CaptionOf(m_calculator, id));
    ShowValues(item, id);
  }
  UpdateEditButton();
}

// The lower id of a pair fills column 2 and the higher one column 3, whichever of them the row
// carries: a row for 8 with the partner 5 shows the value of 5 first. An unpaired parameter uses
// column 2 alone. EditParameter calls this again to refresh rows that already stand.
void CdlgGearsResult::ShowValues(CxTreeListItem* item, int id) {
  const int paired = PairOf(m_calculator, id);
  if (!paired) {
    m_list.SetItemText(item, 2, ValueTextOf(m_calculator, id));
    return;
  }
  m_list.SetItemText(item, 2, ValueTextOf(m_calculator, std::min(id, paired)));
  m_list.SetItemText(item, 3, ValueTextOf(m_calculator, std::max(id, paired)));
}

void CdlgGearsResult::UpdateEditButton() {
  // The toolbar has no window before OnInitDialog creates it and after WM_DESTROY has taken it
  // away.
  if (!m_setBar.GetSafeHwnd())
    return;
  CxTreeListItem* item = m_list.GetSelectedItem();
  // Without a selected row the button is disabled. EditParameter repeats the isEditable test,
  // because a double click reaches it without the button.
  const bool editable = item && m_calculator->isEditable(static_cast<int>(m_list.GetItemData(item)));
  m_setBar.SendMessage(TB_ENABLEBUTTON, ID_RESULT_EDIT_PARAM, MAKELPARAM(editable ? TRUE : FALSE, 0));
}

// For the Back button, the combo box and the name field the notification code decides; their other
// notifications end here without any action.
BOOL CdlgGearsResult::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT code = HIWORD(wParam);
  switch (LOWORD(wParam)) {
  case ID_GEAR_HELP: ShowGearHelp(u"KYR_HELP_GEARS_RESULT", nullptr); return TRUE;
  case ID_RESULT_EDIT_SET: EditSet(); return TRUE;
  case ID_RESULT_NEW_SET: NewSet(); return TRUE;
  case ID_RESULT_DELETE_SET: DeleteSet(); return TRUE;
  case ID_RESULT_EDIT_PARAM: EditParameter(); return TRUE;
  case ID_RESULT_REPORT: Report(); return TRUE;
  case IDC_RESULT_BACK:
    if (code == BN_CLICKED)
      Back();
    return TRUE;
  case IDC_RESULT_SETS:
    if (code == CBN_SELCHANGE)
      ShowSet(SelectedSet());
    return TRUE;
  case IDC_RESULT_NAME:
    // Leaving the field applies the name at once, without waiting for OK.
    if (code == EN_KILLFOCUS)
      Rename();
    return TRUE;
  default: return CDialog::OnCommand(wParam, lParam);
  }
}

BOOL CdlgGearsResult::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (ResultToolTip(header, pResult))
    return TRUE;
  if (header && header->idFrom == IDC_RESULT_LIST) {
    if (header->code == XTLN_SELCHANGED) {
      UpdateEditButton();
      return TRUE;
    }
    // A double click takes the same path as the toolbar command and so works on the selected row.
    if (header->code == NM_DBLCLK) {
      EditParameter();
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgGearsResult::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // F1 arrives as WM_HELP; it is answered here and does not reach the base class.
  if (message == WM_HELP) {
    ShowGearHelp(u"KYR_HELP_GEARS_RESULT", GetSafeHwnd());
    return TRUE;
  }
  // The image list is kept until the base class has handled the message, since m_list was given it
  // for its pictures.
  if (message == WM_DESTROY) {
    m_setBar.DestroyWindow();
    m_helpBar.DestroyWindow();
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    m_symbols.DeleteImageList();
    return result;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Edits the selected parameter, recalculates and refreshes the rows. The calculator is saved to a
// stream first, because the editor writes the new values into it before calculate can show whether
// they work. If that copy cannot be made, the editor does not open.
void CdlgGearsResult::EditParameter() {
  CxTreeListItem* item = m_list.GetSelectedItem();
  if (!item)
    return;
  const int id = static_cast<int>(m_list.GetItemData(item));
  if (!m_calculator->isEditable(id))
    return;
  IKyrStreamPtr saved;
  kyrCreateStream(saved, 0);
  if (!saved || FAILED(m_calculator->save(saved)))
    return;
  bool accepted = false;
  {
    // A pair is edited through its lower id, so that the editor's fields stand as the columns do.
    const int paired = PairOf(m_calculator, id);
    CdlgEditParam editor(m_calculator, paired ? std::min(id, paired) : id, this);
    accepted = editor.DoModal() == IDOK;
  }
  // A cancelled editor has written nothing, so there is nothing to calculate or to restore.
  if (accepted) {
    const HRESULT hr = m_calculator->calculate(id);
    if (FAILED(hr)) {
      CalculatorError(GetSafeHwnd(), m_calculator, hr);
      // Saving left the stream at its end, so it is rewound before load reads it. In debug mode
      // the values that failed stay in the calculator.
      if (!IsCalculatorDebugMode()) {
        saved->seek(0, KYRSTM_SEEK_START);
        m_calculator->load(saved);
      }
    }
  }
  // The lower/higher rule of a shown set holds after the edit too.
  for (int line = 0; line < m_list.GetItemCount(); ++line)
    if (CxTreeListItem* shown = m_list.GetItem(line))
      ShowValues(shown, static_cast<int>(m_list.GetItemData(shown)));
}

void CdlgGearsResult::Rename() {
  const std::u16string text = WindowText(*this, IDC_RESULT_NAME);
  if (text.empty()) {
    // An analysis always has a name: the one it had comes back.
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_ANALYSIS_NAME_EMPTY), true);
    SetDlgItemText(IDC_RESULT_NAME, m_name);
    return;
  }
  // m_name follows only when the calculator takes the text, so it remains a name that can be put
  // back.
  if (SUCCEEDED(m_calculator->setValue(KYRVariant(text.c_str()), KYRCLC_ID_NAME)))
    m_name = text.c_str();
}

void CdlgGearsResult::NewSet() {
  const KyrStringW base = LoadKyrString(IDS_NEW_SET);
  std::u16string name = static_cast<const WCHAR*>(base);
  // Tries the plain text first, then the same text with 1, 2 and so on appended, until the combo
  // box has no such entry. The search ignores case, as LoadGearSets does when it compares names,
  // and -1 makes it cover the whole list.
  for (int n = 1; SendDlgItemMessage(IDC_RESULT_SETS, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(name.c_str())) != CB_ERR;
       ++n) {
    KyrStringW numbered;
    numbered.Format(u"%s%d", static_cast<const WCHAR*>(base), n);
    name = static_cast<const WCHAR*>(numbered);
  }
  std::vector<int> ids;
  bool accepted = false;
  {
    // The editor receives name and ids by reference and fills them when it ends with OK. A new set
    // starts without ids, so the target list opens empty.
    CdlgSetEdit editor(m_sets, m_calculator, name, ids, this);
    accepted = editor.DoModal() == IDOK;
  }
  if (!accepted)
    return;
  m_sets.push_back(GearParamSet{name, ids});
  // The set goes to the end of m_sets, so the indices that the other items carry stay right.
  const int index = static_cast<int>(m_sets.size() - 1);
  const LRESULT at = SendDlgItemMessage(IDC_RESULT_SETS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendDlgItemMessage(IDC_RESULT_SETS, CB_SETITEMDATA, static_cast<WPARAM>(at), index);
  SendDlgItemMessage(IDC_RESULT_SETS, CB_SETCURSEL, static_cast<WPARAM>(at));
  ShowSet(index);
}

// The editor works on local copies of the name and the ids, so Cancel leaves m_sets unchanged. The
// base set is turned away with a message.
void CdlgGearsResult::EditSet() {
  const int index = SelectedSet();
  if (index < 0)
    return;
  if (index == 0) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_BASE_SET_NO_EDIT), false);
    return;
  }
  std::u16string name = m_sets[static_cast<size_t>(index)].name;
  std::vector<int> ids = m_sets[static_cast<size_t>(index)].ids;
  bool accepted = false;
  {
    CdlgSetEdit editor(m_sets, m_calculator, name, ids, this);
    accepted = editor.DoModal() == IDOK;
  }
  if (!accepted)
    return;
  // The entry's text is replaced by deleting the entry and adding a new one. That one may land at
  // another position and starts without item data, so it is given its unchanged index in m_sets
  // again and then selected.
  const LRESULT old = SendDlgItemMessage(IDC_RESULT_SETS, CB_GETCURSEL);
  SendDlgItemMessage(IDC_RESULT_SETS, CB_DELETESTRING, static_cast<WPARAM>(old));
  const LRESULT at = SendDlgItemMessage(IDC_RESULT_SETS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendDlgItemMessage(IDC_RESULT_SETS, CB_SETITEMDATA, static_cast<WPARAM>(at), index);
  SendDlgItemMessage(IDC_RESULT_SETS, CB_SETCURSEL, static_cast<WPARAM>(at));
  m_sets[static_cast<size_t>(index)] = GearParamSet{name, ids};
  ShowSet(index);
}

void CdlgGearsResult::DeleteSet() {
  const int index = SelectedSet();
  if (index < 0)
    return;
  if (index == 0) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_BASE_SET_NO_DELETE), false);
    return;
  }
  m_sets.erase(m_sets.begin() + index);
  SendDlgItemMessage(IDC_RESULT_SETS, CB_DELETESTRING,
                     static_cast<WPARAM>(SendDlgItemMessage(IDC_RESULT_SETS, CB_GETCURSEL)));
  // Erasing a set moves each later one down by one, and the item data must follow: with the sets 0
  // to 3, deleting 1 turns 2 into 1 and 3 into 2. Otherwise SelectedSet would answer with the
  // wrong set.
  const LRESULT count = SendDlgItemMessage(IDC_RESULT_SETS, CB_GETCOUNT);
  for (LRESULT at = 0; at < count; ++at) {
    const LRESULT k = SendDlgItemMessage(IDC_RESULT_SETS, CB_GETITEMDATA, static_cast<WPARAM>(at));
    if (k > index)
      SendDlgItemMessage(IDC_RESULT_SETS, CB_SETITEMDATA, static_cast<WPARAM>(at), k - 1);
  }
  // The deleted entry was the selected one, so the combo box has no selection until the base set
  // is chosen here.
  SelectSet(0);
  ShowSet(0);
}

void CdlgGearsResult::Report() {
  IKyReportListPtr report = m_calculator->getReportVariables();
  // The report window is owned by this dialog; without report variables the command does nothing.
  if (report)
    report->showReport(GetSafeHwnd(), 0, 0);
}

// Saves just as OnOK does, but ends with kResultBack, which RunGearsResultDialog turns into
// KYRCLC_RESULT_BACK.
void CdlgGearsResult::Back() {
  SaveSets();
  SaveGearDialogPlacement(*this, kResultKey, &m_list, kResultListKey);
  EndDialog(kResultBack);
}

void CdlgGearsResult::OnOK() {
  SaveSets();
  SaveGearDialogPlacement(*this, kResultKey, &m_list, kResultListKey);
  EndDialog(IDOK);
}

// Changes to the sets are dropped, since SaveSets is not called. A new analysis name and edited
// parameter values are already in the calculator, and nothing here takes them back.
void CdlgGearsResult::OnCancel() {
  SaveGearDialogPlacement(*this, kResultKey, &m_list, kResultListKey);
  EndDialog(IDCANCEL);
}

// ---- CdlgSetEdit ----

CdlgSetEdit::CdlgSetEdit(const std::vector<GearParamSet>& sets, IKyGearCalculator* calculator, std::u16string& name,
                         std::vector<int>& ids, CWnd* parent)
    : CDialog(IDD_SET_EDIT, parent), m_sets(sets), m_calculator(calculator), m_name(name), m_ids(ids), m_working(ids) {}

void CdlgSetEdit::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SETEDIT_SOURCE, m_source);
  DDX_Control(pDX, IDC_SETEDIT_TARGET, m_target);
}

BOOL CdlgSetEdit::OnInitDialog() {
  CDialog::OnInitDialog();
  // If the button strip cannot be loaded, the editing toolbar is left out; double clicks in the
  // lists still add and remove rows.
  if (m_buttons.Create(IDB_SET_EDIT_BUTTONS, 40, 1, RGB(0xC0, 0xC0, 0xC0))) {
    const int images[] = {0, 1, 2, 3, 0, 4, 5};
    const UINT commands[] = {ID_SETEDIT_ADD_ALL, ID_SETEDIT_ADD, ID_SETEDIT_REMOVE, ID_SETEDIT_REMOVE_ALL, 0,
                             ID_SETEDIT_UP,      ID_SETEDIT_DOWN};
    // One button a row: every button breaks the row after it.
    const DWORD styles[] = {TBBS_WRAPPED, TBBS_WRAPPED, TBBS_WRAPPED, TBBS_WRAPPED, 0, TBBS_WRAPPED, TBBS_WRAPPED};
    CreateDialogToolbar(m_editBar, this, IDC_SETEDIT_BAR, static_cast<int>(std::size(commands)), images, commands,
                        styles, &m_buttons);
  }
  CreateSingleButtonToolbar(m_helpBar, this, IDC_SETEDIT_HELP, kImageHelp, ID_GEAR_HELP, nullptr);
  InitGearDialog(*this, IDD_SET_EDIT, IDS_SET_EDIT_TITLE, kSetEditKey, GearLayout::Plain);
  // The set being edited is left out of this list. It is therefore not offered as a source, and
  // the search for an existing name in OnOK does not stumble over its own. For a new set the name
  // is still free, so no set is left out.
  for (size_t k = 0; k < m_sets.size(); ++k) {
    if (m_sets[k].name == m_name)
      continue;
    const LRESULT at =
        SendDlgItemMessage(IDC_SETEDIT_SETS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_sets[k].name.c_str()));
    SendDlgItemMessage(IDC_SETEDIT_SETS, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(k));
  }
  SendDlgItemMessage(IDC_SETEDIT_SETS, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(IDS_ALL_PARAMETERS))));
  // This has to come before Fill, which limits the picture indices by the number of loaded
  // symbols.
  const bool pictures = LoadGearSymbolImages(m_symbols);
  for (CListCtrl* list : {&m_source, &m_target}) {
    if (pictures)
      list->SetImageList(&m_symbols, LVSIL_SMALL);
    list->InsertColumn(0, u"", LVCFMT_LEFT, 243);
    if (GearTreeListLabelTips())
      list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_LABELTIP);
  }
  // The source starts with the base set at index 0, whose ids come from the calculator's result
  // group.
  if (!m_sets.empty())
    Fill(m_source, m_sets[0].ids);
  Fill(m_target, m_working);
  SetDlgItemText(IDC_SETEDIT_NAME, m_name.c_str());
  return TRUE;
}

int CdlgSetEdit::Paired(int id) const { return PairOf(m_calculator, id); }

// Gives one row to each parameter or pair, by the same rule as CdlgGearsResult::ShowSet. m_working
// is not touched, so choosing another source set leaves the edited set as it is.
void CdlgSetEdit::Fill(CListCtrl& list, const std::vector<int>& ids) {
  list.DeleteAllItems();
  const int count = m_symbols.GetSafeHandle() ? m_symbols.GetImageCount() : 0;
  std::vector<int> shown;
  for (int id : ids) {
    if (std::find(shown.begin(), shown.end(), id) != shown.end())
      continue;
    shown.push_back(id);
    if (const int paired = Paired(id))
      shown.push_back(paired);
    AddTextItem(list, list.GetItemCount(), CaptionOf(m_calculator, id), PictureOf(m_calculator, id, count), id);
  }
}

// Copies rows to the end of the target; the source keeps its own. m_working holds both ids of a
// pair: adding 5 with the partner 8 enters both, so a later attempt with either is skipped
// although only 5 has a row.
void CdlgSetEdit::Add(bool all) {
  std::vector<int> items;
  if (all)
    for (int i = 0; i < m_source.GetItemCount(); ++i)
      items.push_back(i);
  else
    items = SelectedItems(m_source);
  for (int i : items) {
    const int id = static_cast<int>(m_source.GetItemData(i));
    if (std::find(m_working.begin(), m_working.end(), id) != m_working.end())
      continue;
    AddTextItem(m_target, m_target.GetItemCount(), m_source.GetItemText(i, 0), ItemImage(m_source, i), id);
    m_working.push_back(id);
    if (const int paired = Paired(id))
      m_working.push_back(paired);
  }
}

void CdlgSetEdit::Remove(bool all) {
  if (all) {
    m_target.DeleteAllItems();
    m_working.clear();
    return;
  }
  // The ids are read while all rows still stand, because deleting one shifts the indices behind
  // it.
  const std::vector<int> items = SelectedItems(m_target);
  for (int i : items) {
    const int id = static_cast<int>(m_target.GetItemData(i));
    const int paired = Paired(id);
    // Both halves of a pair go. A partner left behind would keep Add from taking a source row that
    // carries it.
    std::erase_if(m_working, [&](int k) { return k == id || (paired && k == paired); });
  }
  // Deleting from the last row to the first keeps the remaining indices valid: with 1 and 3
  // selected, removing 3 leaves 1 where it was.
  for (auto i = items.rbegin(); i != items.rend(); ++i)
    m_target.DeleteItem(*i);
}

// Works on exactly one selected row and does nothing at either end of the list. m_working keeps
// its old order, since OnOK takes the order from the rows.
void CdlgSetEdit::Move(int step) {
  const std::vector<int> items = SelectedItems(m_target);
  if (items.size() != 1)
    return;
  const int from = items[0];
  const int to = from + step;
  if (to < 0 || to >= m_target.GetItemCount())
    return;
  // The content is read before the row is deleted. The target index needs no correction: when row
  // 1 moves down, row 2 slides up to 1 and the insertion at 2 lands behind it.
  const CString text = m_target.GetItemText(from, 0);
  const int image = ItemImage(m_target, from);
  const int id = static_cast<int>(m_target.GetItemData(from));
  m_target.DeleteItem(from);
  AddTextItem(m_target, to, text, image, id);
  // The new row is selected again, so that repeated clicks carry it further.
  m_target.SetItemState(to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

BOOL CdlgSetEdit::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
  case ID_GEAR_HELP: ShowGearHelp(u"KYR_HELP_GEARS_SETEDIT", nullptr); return TRUE;
  case ID_SETEDIT_ADD_ALL: Add(true); return TRUE;
  case ID_SETEDIT_ADD: Add(false); return TRUE;
  case ID_SETEDIT_REMOVE: Remove(false); return TRUE;
  case ID_SETEDIT_REMOVE_ALL: Remove(true); return TRUE;
  case ID_SETEDIT_UP: Move(-1); return TRUE;
  case ID_SETEDIT_DOWN: Move(1); return TRUE;
  case IDC_SETEDIT_SETS:
    if (HIWORD(wParam) == CBN_SELCHANGE) {
      const LRESULT at = SendDlgItemMessage(IDC_SETEDIT_SETS, CB_GETCURSEL);
      // No selection becomes -1, which the range test below turns away.
      const LRESULT k =
          at == CB_ERR ? -1 : SendDlgItemMessage(IDC_SETEDIT_SETS, CB_GETITEMDATA, static_cast<WPARAM>(at));
      if (k >= 0 && static_cast<size_t>(k) < m_sets.size())
        Fill(m_source, m_sets[static_cast<size_t>(k)].ids);
    }
    return TRUE;
  default: return CDialog::OnCommand(wParam, lParam);
  }
}

BOOL CdlgSetEdit::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (ResultToolTip(header, pResult))
    return TRUE;
  // Double clicks reuse the commands for the selection: in the source list they add, in the target
  // list they remove.
  if (header && header->code == NM_DBLCLK) {
    if (header->idFrom == IDC_SETEDIT_SOURCE) {
      Add(false);
      return TRUE;
    }
    if (header->idFrom == IDC_SETEDIT_TARGET) {
      Remove(false);
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgSetEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    ShowGearHelp(u"KYR_HELP_GEARS_SETEDIT", GetSafeHwnd());
    return TRUE;
  }
  // The base class handles the new size before the list is measured. WM_SIZE can arrive while the
  // dialog is still being created and m_source has no window, hence the test. A client width of
  // 263 gives a column of 243.
  if (message == WM_SIZE) {
    const LRESULT result = CDialog::WindowProc(message, wParam, lParam);
    if (GetDlgItem(IDOK) && m_source.GetSafeHwnd()) {
      CRect client;
      m_source.GetClientRect(&client);
      m_source.SetColumnWidth(0, client.Width() - 20);
    }
    return result;
  }
  if (message == WM_DESTROY) {
    m_editBar.DestroyWindow();
    m_helpBar.DestroyWindow();
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Until both name checks are passed nothing is handed back, and the dialog stays open.
void CdlgSetEdit::OnOK() {
  const std::u16string name = WindowText(*this, IDC_SETEDIT_NAME);
  // The stored entry ends its name at the first ";": such a name would not come back.
  if (name.empty() || name.find(u';') != std::u16string::npos) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_SET_NAME_INVALID), true);
    GetDlgItem(IDC_SETEDIT_NAME)->SetFocus();
    return;
  }
  // The search ignores case, as LoadGearSets does when it skips repeated names; a set let through
  // with such a name would be missing after the next load. The old name of the edited set is not
  // in this list, so it may be kept.
  if (SendDlgItemMessage(IDC_SETEDIT_SETS, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                         reinterpret_cast<LPARAM>(name.c_str())) != CB_ERR) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_SET_NAME_EXISTS), true);
    return;
  }
  m_name = name;
  m_ids.clear();
  // The order of the rows becomes the order of the set, and a pair is written out in full: the
  // rows 5, with the partner 8, and 12 give {5, 8, 12}.
  for (int i = 0; i < m_target.GetItemCount(); ++i) {
    const int id = static_cast<int>(m_target.GetItemData(i));
    m_ids.push_back(id);
    if (const int paired = Paired(id))
      m_ids.push_back(paired);
  }
  SaveGearDialogPlacement(*this, kSetEditKey);
  EndDialog(IDOK);
}

// The name and ids of the caller have not been changed, since only OnOK writes them.
void CdlgSetEdit::OnCancel() {
  SaveGearDialogPlacement(*this, kSetEditKey);
  EndDialog(IDCANCEL);
}

// ---- CdlgEditParam ----

namespace {

// The edit text of a value: integer "%d", real "%g", boolean "1" or "0", a text as it is.
KyrStringW EditText(const KYRVariant& value) {
  KyrStringW text;
  switch (value.GetType()) {
  case KYRVT_INT: text.Format(u"%d", static_cast<int>(value.GetInt())); break;
  case KYRVT_DOUBLE: text = FormatNumberG(value.GetDouble()); break;
  case KYRVT_BOOL: text = value.GetBool() ? u"1" : u"0"; break;
  case KYRVT_STRING: text = value.ToString(); break;
  default: break;
  }
  return text;
}

} // namespace

// m_paired is 0 for a parameter without a partner; the second field is then disabled and not read.
CdlgEditParam::CdlgEditParam(IKyGearCalculator* calculator, int id, CWnd* parent)
    : CDialog(IDD_EDIT_PARAM, parent), m_calculator(calculator), m_id(id), m_paired(PairOf(calculator, id)) {}

BOOL CdlgEditParam::OnInitDialog() {
  CDialog::OnInitDialog();
  CreateSingleButtonToolbar(m_helpBar, this, IDC_EDITPARAM_HELP, kImageHelp, ID_GEAR_HELP, nullptr);
  InitGearDialog(*this, IDD_EDIT_PARAM, IDS_EDIT_PARAM_TITLE, kEditParamKey, GearLayout::Extended);
  KYRVariant first;
  KYRVariant second;
  // If the parameter or its partner has no value text, the dialog ends at once as cancelled, so
  // EditParameter does not calculate.
  if (!m_calculator->getValueText(&first, m_id) || (m_paired && !m_calculator->getValueText(&second, m_paired))) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_UNKNOWN_PARAMETER), true);
    OnCancel();
    return FALSE;
  }
  SetDlgItemText(IDC_EDITPARAM_FIRST, EditText(first));
  if (m_paired)
    SetDlgItemText(IDC_EDITPARAM_SECOND, EditText(second));
  else
    GetDlgItem(IDC_EDITPARAM_SECOND)->EnableWindow(FALSE);
  // Kept for the messages of ReadValue, which use this one caption for both fields.
  m_caption = CaptionOf(m_calculator, m_id);
  SetDlgItemText(IDC_EDITPARAM_CAPTION, m_caption);
  return TRUE;
}

// Turns the text of a field into a value of the type that current has. For a type without a case
// of its own, current itself is handed back. On unfit text a message appears, the focus returns to
// the field and the result is false, with value left as it was.
bool CdlgEditParam::ReadValue(UINT edit, const KYRVariant& current, KYRVariant& value) {
  const std::u16string text = WindowText(*this, static_cast<int>(edit));
  bool valid = true;
  switch (current.GetType()) {
  case KYRVT_INT:
    // ParseInteger only gets text that has been found to be a whole number in int range.
    valid = IsIntegerText(text.c_str());
    if (valid)
      value = KYRVariant(static_cast<LONG>(ParseInteger(text.c_str())));
    break;
  case KYRVT_DOUBLE:
    valid = IsRealText(text.c_str());
    if (valid)
      value = KYRVariant(ParseReal(text.c_str()));
    break;
  case KYRVT_BOOL:
    // Blanks are not trimmed here: " 1" is refused, while an integer field accepts it.
    if (text != u"1" && text != u"0") {
      KyrStringW message;
      message.Format(LoadKyrString(IDS_PARAM_NOT_BOOLEAN), static_cast<const WCHAR*>(m_caption));
      GearMessageBox(GetSafeHwnd(), message, true);
      GetDlgItem(static_cast<int>(edit))->SetFocus();
      return false;
    }
    value = KYRVariant(text == u"1");
    break;
  case KYRVT_STRING: value = KYRVariant(text.c_str()); break;
  default: value = current; break;
  }
  if (!valid) {
    KyrStringW message;
    message.Format(LoadKyrString(IDS_FIELD_NOT_A_NUMBER), static_cast<const WCHAR*>(m_caption));
    GearMessageBox(GetSafeHwnd(), message, true);
    GetDlgItem(static_cast<int>(edit))->SetFocus();
    return false;
  }
  return true;
}

// Both fields are read and checked before either value is written, so a pair is not stored by
// halves when the second text is unfit. The current values are fetched again because ReadValue
// needs their types.
void CdlgEditParam::OnOK() {
  KYRVariant current;
  KYRVariant value;
  KYRVariant pairedValue;
  if (!m_calculator->getValueText(&current, m_id) || !ReadValue(IDC_EDITPARAM_FIRST, current, value))
    return;
  if (m_paired) {
    KYRVariant currentPaired;
    if (!m_calculator->getValueText(&currentPaired, m_paired) ||
        !ReadValue(IDC_EDITPARAM_SECOND, currentPaired, pairedValue))
      return;
  }
  // Without a partner, pairedValue goes in still empty. Only S_OK lets the edit through; another
  // success code, such as S_FALSE, also counts as a refusal and keeps the dialog open.
  const HRESULT check = m_calculator->checkEdit(m_id, value, pairedValue);
  if (check != S_OK) {
    CalculatorError(GetSafeHwnd(), m_calculator, check);
    return;
  }
  // This only stores the values. EditParameter runs calculate once the editor has closed with
  // IDOK, and goes back to its saved copy if that fails.
  m_calculator->setValueText(value, m_id);
  if (m_paired)
    m_calculator->setValueText(pairedValue, m_paired);
  SaveGearDialogPlacement(*this, kEditParamKey);
  EndDialog(IDOK);
}

// No value is written on this path, which OnInitDialog also takes when a value text is missing.
void CdlgEditParam::OnCancel() {
  SaveGearDialogPlacement(*this, kEditParamKey);
  EndDialog(IDCANCEL);
}

BOOL CdlgEditParam::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_GEAR_HELP) {
    ShowGearHelp(u"KYR_HELP_GEARS_EDITPARAM", nullptr);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgEditParam::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (ResultToolTip(reinterpret_cast<NMHDR*>(lParam), pResult))
    return TRUE;
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgEditParam::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    ShowGearHelp(u"KYR_HELP_GEARS_EDITPARAM", GetSafeHwnd());
    return TRUE;
  }
  // The toolbar window is destroyed before the base class handles the message, as in the other two
  // dialogs.
  if (message == WM_DESTROY)
    m_helpBar.DestroyWindow();
  return CDialog::WindowProc(message, wParam, lParam);
}
