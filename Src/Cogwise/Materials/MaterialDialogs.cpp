/*
 * Lets the user view and edit the steels of the gear-steel table: a list with in-place editing, a
 * form for one steel, and an assistant that recommends strength values for a steel group. The list
 * depends on line i being table row i, so lines are added or removed only after the manager has
 * changed the table, and a refused write ends with the list read again. The form gets a record
 * from the list and changes it only on OK; the list then writes it. The assistant receives the
 * form's hardnesses in a temporary record and returns five values, which the form puts into its
 * edits.
 */
#include "Materials/MaterialDialogs.h"

#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/GearDialogBase.h"
#include "Frame/CogwiseModule.h"
#include "GearMath/GearMath.h"
#include "Resources/CogwiseBitmaps.h"
#include "Resources/resource.h"

#include <KyCore.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <iterator>
#include <vector>

namespace {

constexpr const WCHAR* kMaterialsKey = u"dlgMaterials";
constexpr const WCHAR* kMaterialsListKey = u"dlgMaterialsList";
constexpr const WCHAR* kMatPropKey = u"dlgMatProp";
constexpr UINT kReloadLines = WM_APP + 57; // the list read again once the edit that failed has closed

// The texts of a list of words.
template <size_t N> std::vector<KyrStringW> Words(const UINT (&words)[N]) {
  // The order of the list is kept, so entry k of the result is the word of index k.
  std::vector<KyrStringW> texts;
  for (UINT id : words)
    texts.push_back(LoadKyrString(id));
  return texts;
}

// The string of the word of an index; "-" for one outside its list, which a table row may hold.
template <size_t N> UINT WordId(LONG value, const UINT (&words)[N]) {
  return value >= 0 && static_cast<size_t>(value) < N ? words[value] : IDS_VALUE_UNDEFINED;
}

// The index of the first word equal to text, or -1.
template <size_t N> LONG IndexOfWord(const WCHAR* text, const UINT (&words)[N]) {
  // The comparison is exact, case and blanks included. The drop lists are filled from the same
  // resource strings, so an entry picked there is found again.
  const std::u16string wanted(text ? text : u"");
  for (size_t k = 0; k < N; ++k)
    if (wanted == static_cast<const WCHAR*>(LoadKyrString(words[k])))
      return static_cast<LONG>(k);
  return -1;
}

// The tool tip of a command of the material dialogs.
UINT TipOf(UINT_PTR command) {
  switch (command) {
  case ID_GEAR_HELP: return IDS_TIP_HELP;
  case ID_MATERIAL_AUTOMATIC: return IDS_TIP_AUTOMATIC;
  case ID_MATERIAL_EDIT: return IDS_TIP_EDIT;
  case ID_MATERIAL_NEW: return IDS_TIP_NEW_MATERIAL;
  case ID_MATERIAL_DELETE: return IDS_TIP_DELETE_MATERIAL;
  default: return 0;
  }
}

BOOL MaterialToolTip(NMHDR* header, LRESULT* result) {
  if (!header || header->code != TTN_NEEDTEXTW)
    return FALSE;
  // The request is answered on a copy whose idFrom is replaced by the id of the tip's string; the
  // tool tip's own structure keeps its command id.
  NMTTDISPINFOW info = *reinterpret_cast<NMTTDISPINFOW*>(header);
  info.hdr.idFrom = TipOf(header->idFrom);
  // idFrom now holds a number, so the flag that declares it a window handle must go.
  info.uFlags &= ~TTF_IDISHWND;
  if (!GearToolTipText(&info.hdr, result))
    return FALSE;
  auto* out = reinterpret_cast<NMTTDISPINFOW*>(header);
  // The text is copied into the caller's buffer and lpszText pointed there, because the buffer of
  // the local copy is gone once this function returns.
  std::copy(std::begin(info.szText), std::end(info.szText), std::begin(out->szText));
  out->lpszText = out->szText;
  return TRUE;
}

// A message naming a field: 45720 or 45721 with its label.
void FieldMessage(HWND owner, UINT id, const WCHAR* label) {
  KyrStringW text;
  text.Format(LoadKyrString(id), label);
  GearMessageBox(owner, text, true);
}

// A number of a field: true with the value when the text is one and above 0; otherwise the
// user is told (45720, 45721) and the answer is false.
bool PositiveNumber(HWND owner, const WCHAR* text, const WCHAR* label, double& value) {
  // The text is tested before it is parsed, so an empty or malformed one is reported as no number
  // and value stays unchanged.
  if (!IsRealText(text)) {
    FieldMessage(owner, IDS_FIELD_NOT_A_NUMBER, label);
    return false;
  }
  value = ParseReal(text);
  // Written as a negation so that NaN is refused along with 0 and negative numbers.
  if (!(value > 0)) {
    FieldMessage(owner, IDS_FIELD_NOT_POSITIVE, label);
    return false;
  }
  return true;
}

// List columns: caption string and editor kind.
struct ListColumn {
  UINT caption;
  UINT editor;
};
// The position in this table is the column number that ShowLine, RealOfColumn, EndEdit and the
// choices of the drop lists use; a column inserted in the middle shifts them all. Drop lists sit
// at 1, 2, 4 and 6. The numbering is the list's own, not the table's: the half-product is column 1
// here and column 9 there.
constexpr ListColumn kColumns[] = {
    {IDS_STEEL_SORT, XTL_EDIT_TEXT}, {40026, XTL_EDIT_DROPLIST}, {40027, XTL_EDIT_DROPLIST}, {40028, XTL_EDIT_TEXT},
    {40029, XTL_EDIT_DROPLIST},      {40030, XTL_EDIT_TEXT},     {40031, XTL_EDIT_DROPLIST}, {40032, XTL_EDIT_TEXT},
    {40033, XTL_EDIT_TEXT},          {40034, XTL_EDIT_TEXT},     {40035, XTL_EDIT_TEXT},     {40036, XTL_EDIT_TEXT},
    {40037, XTL_EDIT_TEXT},
};

// The real field of a numeric list column.
double* RealOfColumn(GearMaterial& m, int column) {
  // The pointer leads into m itself, so EndEdit changes the record through it. Null means that the
  // column holds no number: the name, a word, or a column that does not exist.
  switch (column) {
  case 3: return &m.surfaceHardness;
  case 5: return &m.coreHardness;
  case 7: return &m.bendingEnduranceLimit;
  case 8: return &m.bendingSafetyFactor;
  case 9: return &m.peakBendingLimit;
  case 10: return &m.yieldStress;
  case 11: return &m.grindingFactor;
  case 12: return &m.strengtheningFactor;
  default: return nullptr;
  }
}

} // namespace

std::set<std::u16string>& GeneratedDescriptions() {
  // Created at the first call and kept until the process ends, so a text made in one opening of
  // the form is still recognised in a later one.
  static std::set<std::u16string> texts;
  return texts;
}

// ---- CdlgMaterials ----

CdlgMaterials::CdlgMaterials(IKyGearMaterialManager* manager, int* row, CWnd* parent)
    : CDialog(IDD_MATERIALS, parent), m_manager(manager), m_row(row) {
  // Balanced by the Release in the destructor. The row pointer is only borrowed: the caller's
  // variable must outlive the dialog, since OnOK writes through it.
  if (m_manager)
    m_manager->AddRef();
}

CdlgMaterials::~CdlgMaterials() {
  if (m_manager)
    m_manager->Release();
}

void CdlgMaterials::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // Binds m_list to the list control. This happens inside CDialog::OnInitDialog, so m_list may be
  // used only after that call.
  DDX_Control(pDX, IDC_MATERIAL_LIST, m_list);
}

BOOL CdlgMaterials::OnInitDialog() {
  CDialog::OnInitDialog();
  CreateSingleButtonToolbar(m_helpBar, this, IDC_MATERIALS_HELP, kImageHelp, ID_GEAR_HELP, nullptr);
  // The two arrays run in step: image k belongs to command k.
  const int images[] = {8, 9, 0, kImageEditSet};
  const UINT commands[] = {ID_MATERIAL_NEW, ID_MATERIAL_DELETE, 0, ID_MATERIAL_EDIT};
  CreateDialogToolbar(m_materialBar, this, IDC_MATERIAL_BAR, 4, images, commands, nullptr, nullptr);
  for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
    m_list.InsertColumn(column, LoadKyrString(kColumns[column].caption), 0, 80, -2, 0, nullptr);
    m_list.SetItemEditCtrl(nullptr, column, kColumns[column].editor);
  }
  for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column)
    m_list.SetItemBorder(nullptr, column, 30);
  SetupGearTreeList(m_list);
  InitGearDialog(*this, IDD_MATERIALS, IDS_MATERIALS_TITLE, kMaterialsKey, GearLayout::Plain, &m_list,
                 kMaterialsListKey);
  // Lines come after the columns, since ShowLine fills cells by column number, and before the
  // selection, which needs an existing line.
  LoadLines();
  if (m_row)
    if (CxTreeListItem* item = m_list.GetItem(*m_row))
      m_list.SelectItem(item, 0, 1, 1, 1);
  return TRUE;
}

void CdlgMaterials::LoadLines() {
  m_list.DeleteAllItems();
  // The cached words are dropped with the lines, so a reload takes them from the resources again.
  m_words.clear();
  // The count is read again after every line: the table is the host's.
  for (int i = 0; m_manager && i < m_manager->getCount(); ++i) {
    // The line is inserted even when its row cannot be read. It then stays blank, but the lines
    // after it keep the numbers of their rows.
    m_list.InsertItem(nullptr, 4, 0, nullptr);
    GearMaterial material;
    if (SUCCEEDED(m_manager->getMaterial(&material, i)))
      ShowLine(i, material);
  }
}

// A word is loaded once and then found by its id until LoadLines empties the cache: 100 steels
// with four words each would otherwise load 400 strings. The ids come from three short word lists
// and the "-", so walking through them costs little.
const KyrStringW& CdlgMaterials::CachedWord(UINT id) {
  for (const auto& [wordId, text] : m_words)
    if (wordId == id)
      return text;
  return m_words.emplace_back(id, LoadKyrString(id)).second;
}

void CdlgMaterials::ShowLine(int line, const GearMaterial& m) {
  if (line < 0 || line >= m_list.GetItemCount())
    return;
  // By index: the list's own lookup of a line by its item walks every line before it.
  const NumberGText numbers[] = {FormatNumberGText(m.surfaceHardness),       FormatNumberGText(m.coreHardness),
                                 FormatNumberGText(m.bendingEnduranceLimit), FormatNumberGText(m.bendingSafetyFactor),
                                 FormatNumberGText(m.peakBendingLimit),      FormatNumberGText(m.yieldStress),
                                 FormatNumberGText(m.grindingFactor),        FormatNumberGText(m.strengtheningFactor)};
  // These are pointers only: the number texts live in the array above, which must stay in scope
  // until the loop ends. The order is that of kColumns, so the safety factor, peak limit and yield
  // stress stand at 8, 9 and 10, ahead of the two factors at 11 and 12, as in RealOfColumn.
  const WCHAR* const texts[] = {m.name,
                                CachedWord(WordId(m.halfProduct, kHalfProductWords)),
                                CachedWord(WordId(m.heatTreatment, kHeatTreatmentWords)),
                                numbers[0].text,
                                CachedWord(WordId(m.surfaceUnit, kHardnessUnitWords)),
                                numbers[1].text,
                                CachedWord(WordId(m.coreUnit, kHardnessUnitWords)),
                                numbers[2].text,
                                numbers[3].text,
                                numbers[4].text,
                                numbers[5].text,
                                numbers[6].text,
                                numbers[7].text};
  for (int column = 0; column < static_cast<int>(std::size(texts)); ++column)
    m_list.CListCtrl::SetItemText(line, column, texts[column]);
}

void CdlgMaterials::WriteFailed() {
  GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_MATERIAL_NOT_WRITTEN), true);
  // The selection is remembered as a line number because LoadLines deletes every item. If the new
  // list has no such line, nothing is selected.
  const int selected = SelectedLine();
  LoadLines();
  if (CxTreeListItem* item = m_list.GetItem(selected))
    m_list.SelectItem(item, 0, 1, 1, 1);
}

int CdlgMaterials::SelectedLine() const {
  CxTreeListItem* item = m_list.GetSelectedItem();
  // The line number serves as the manager's row; -1 stands for no selection.
  return item ? m_list.FindItem(item, -1) : -1;
}

BOOL CdlgMaterials::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
  case ID_GEAR_HELP: ShowGearHelp(u"KYR_HELP_GEARS_MATERIALS", nullptr); return TRUE;
  case ID_MATERIAL_EDIT: Edit(); return TRUE;
  case ID_MATERIAL_NEW: NewMaterial(); return TRUE;
  case ID_MATERIAL_DELETE: Delete(); return TRUE;
  default: return CDialog::OnCommand(wParam, lParam);
  }
}

void CdlgMaterials::Edit() {
  const int line = SelectedLine();
  if (line < 0)
    return;
  // The record is read from the table, not from the cells: the list shows numbers as rounded text
  // and does not show the comment, which would otherwise be lost on writing.
  GearMaterial material;
  if (FAILED(m_manager->getMaterial(&material, line)))
    return;
  CdlgMatProp form(&material, this);
  if (form.DoModal() != IDOK)
    return;
  // Table first, list second: the line shows the new values only when the row has them.
  if (FAILED(m_manager->setMaterial(&material, line))) {
    WriteFailed();
    return;
  }
  ShowLine(line, material);
}

void CdlgMaterials::NewMaterial() {
  // A new steel starts as a copy of the selected one.
  GearMaterial material;
  // Without a selection, or when the row cannot be read, the form starts from the default record:
  // numbers 0, both factors 1.
  const int line = SelectedLine();
  if (line >= 0)
    m_manager->getMaterial(&material, line);
  CdlgMatProp form(&material, this);
  if (form.DoModal() != IDOK)
    return;
  int row = -1;
  if (FAILED(m_manager->addMaterial(&material, &row))) {
    WriteFailed();
    return;
  }
  // addMaterial puts the steel into the last row, so its line is added at the end as well and the
  // two numbers agree.
  m_list.InsertItem(nullptr, 4, 0, nullptr);
  ShowLine(m_list.GetItemCount() - 1, material);
}

void CdlgMaterials::Delete() {
  const int line = SelectedLine();
  if (line < 0)
    return;
  if (::MessageBoxW(GetSafeHwnd(), LoadKyrString(IDS_MATERIAL_DELETE_QUESTION), GearMessageCaption(),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The line goes only with its row, so that line i stays row i.
  if (FAILED(m_manager->deleteMaterial(line))) {
    WriteFailed();
    return;
  }
  m_list.DeleteItem(m_list.GetItem(line));
}

// Changes one field of the stored record and writes the whole record back. setMaterial then checks
// all its fields, not just the edited one, so a row with an unsound value elsewhere refuses the
// edit too.
LRESULT CdlgMaterials::EndEdit(int line, int column, const WCHAR* text) {
  if (line < 0)
    return 1;
  GearMaterial m;
  if (FAILED(m_manager->getMaterial(&m, line)))
    return 1;
  // A column outside the 13 borrows the first caption only to keep the index within kColumns; it
  // ends in the default branch below, where RealOfColumn answers null.
  const KyrStringW caption = LoadKyrString(kColumns[column >= 0 && column < 13 ? column : 0].caption);
  switch (column) {
  case 0: {
    KyrStringW name = text ? text : u"";
    // A trimmed copy is tested, while the name itself is stored with its blanks as typed.
    if (KyrStringW(name).Trim().IsEmpty()) {
      GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_ENTER_STEEL_SORT), true);
      return 1;
    }
    m.name = name;
    break;
  }
  case 1:
  case 2:
  case 4:
  case 6: {
    // A text no list entry equals leaves the field as it is.
    LONG* field = column == 1   ? &m.halfProduct
                  : column == 2 ? &m.heatTreatment
                  : column == 4 ? &m.surfaceUnit
                                : &m.coreUnit;
    const LONG index = column == 1   ? IndexOfWord(text, kHalfProductWords)
                       : column == 2 ? IndexOfWord(text, kHeatTreatmentWords)
                                     : IndexOfWord(text, kHardnessUnitWords);
    // The field points into m, so the assignment changes the record that is written after the
    // switch.
    if (index >= 0)
      *field = index;
    break;
  }
  default: {
    double* field = RealOfColumn(m, column);
    if (!field)
      return 1;
    double value = 0;
    if (!PositiveNumber(GetSafeHwnd(), text, caption, value))
      return 1; // the cell keeps the stored value
    *field = value;
    break;
  }
  }
  if (FAILED(m_manager->setMaterial(&m, line))) {
    // Posted, not called: this code runs inside the notification of the editor that is just
    // closing, and reading the list again would delete the line under it. The message and the
    // reload follow once the editor is done.
    PostMessage(kReloadLines, 0, 0);
    return 1;
  }
  return 0; // the cell keeps the text as typed
}

LRESULT CdlgMaterials::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kReloadLines) {
    WriteFailed();
    return 0;
  }
  if (message == WM_HELP) {
    ShowGearHelp(u"KYR_HELP_GEARS_MATERIALS", GetSafeHwnd());
    return TRUE;
  }
  // The list's notifications are answered here because the value returned from WindowProc goes
  // straight back to the list: the 0 or 1 of EndEdit decides whether the typed text stays.
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == IDC_MATERIAL_LIST) {
      const auto* note = reinterpret_cast<const NMXTREELIST*>(lParam);
      if (header->code == XTLN_ENDEDIT)
        return EndEdit(m_list.FindItem(note->pItem, -1), note->nCol, note->pszText);
      if (header->code == XTLN_GETCHOICES) {
        if (CInPlaceCtrl* editor = m_list.GetInPlaceCtrl()) {
          std::vector<KyrStringW> words;
          // The numbers are the drop-list columns of kColumns. For another column words stays
          // empty and the editor is left as it is.
          if (note->nCol == 1)
            words = Words(kHalfProductWords);
          else if (note->nCol == 2)
            words = Words(kHeatTreatmentWords);
          else if (note->nCol == 4 || note->nCol == 6)
            words = Words(kHardnessUnitWords);
          std::vector<CString> choices;
          for (const KyrStringW& word : words)
            choices.emplace_back(static_cast<const WCHAR*>(word));
          if (!choices.empty())
            editor->setChoices(choices.data(), static_cast<int>(choices.size()), 0);
        }
        return 1;
      }
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

BOOL CdlgMaterials::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (MaterialToolTip(reinterpret_cast<NMHDR*>(lParam), pResult))
    return TRUE;
  return CDialog::OnNotify(wParam, lParam, pResult);
}

void CdlgMaterials::OnOK() {
  const int line = SelectedLine();
  // The placement is saved before EndDialog, on this way out as on the cancelled one, while window
  // and list columns still exist to be measured.
  SaveGearDialogPlacement(*this, kMaterialsKey, &m_list, kMaterialsListKey);
  // Without a chosen line there is nothing to answer: the caller's row stays as it was.
  if (line < 0) {
    EndDialog(IDCANCEL);
    return;
  }
  if (m_row)
    *m_row = line;
  EndDialog(IDOK);
}

void CdlgMaterials::OnCancel() {
  SaveGearDialogPlacement(*this, kMaterialsKey, &m_list, kMaterialsListKey);
  EndDialog(IDCANCEL);
}

HRESULT RunMaterialsDialog(IKyGearMaterialManager* manager, int* row, HWND parent) {
  // The resource scope is opened before the dialog is built, and the inner block destroys the
  // dialog before the scope ends, so the dialog never outlives the resources it is loaded from.
  GearResourceScope resources;
  HWND owner = GearDialogParent(parent);
  INT_PTR result = IDCANCEL;
  {
    CdlgMaterials dialog(manager, row, owner ? CWnd::FromHandle(owner) : nullptr);
    result = dialog.DoModal();
  }
  // S_FALSE covers more than Cancel: OK without a chosen line ends as IDCANCEL, and DoModal
  // answers -1 when the dialog cannot be created.
  return result == IDOK ? S_OK : S_FALSE;
}

// ---- CdlgMatProp ----

namespace {

// The numeric edits of the form with their labels and fields.
struct FormNumber {
  UINT id;
  const WCHAR* label;
  // A pointer to the member lets this one table serve filling, reading and checking, so a new
  // number needs one more entry and no further code.
  double GearMaterial::*field;
};
// ReadCheckedForm walks this order and stops at the first bad field: with both the surface
// hardness and the yield stress empty, the user hears of the surface hardness.
const FormNumber kFormNumbers[] = {
    {IDC_MATPROP_SURFACE, u"Teeth surface hardness", &GearMaterial::surfaceHardness},
    {IDC_MATPROP_CORE, u"Teeth heart hardness", &GearMaterial::coreHardness},
    {IDC_MATPROP_LIMIT, u"Base value of fatigue bend stress, MPa", &GearMaterial::bendingEnduranceLimit},
    {IDC_MATPROP_SAFETY, u"Safety factor by bend fatigue analysis", &GearMaterial::bendingSafetyFactor},
    {IDC_MATPROP_PEAK, u"Base value of allowable stress by maximal load bending, MPa", &GearMaterial::peakBendingLimit},
    {IDC_MATPROP_YIELD, u"Yield stress, MPa", &GearMaterial::yieldStress},
    {IDC_MATPROP_STRENGTHENING,
     u"Influence coefficient of deform reinforcement or electric-chemical treatment of tooth transitional surface",
     &GearMaterial::strengtheningFactor},
    {IDC_MATPROP_GRINDING, u"Influence coefficient of tooth transitional surface grinding",
     &GearMaterial::grindingFactor},
};

// The drop lists of the form with their labels and fields.
struct FormChoice {
  UINT id;
  const WCHAR* label;
  LONG GearMaterial::*field;
};
// A unit list has the label of its hardness edit, so a message about a missing unit names the
// hardness it belongs to.
const FormChoice kFormChoices[] = {
    {IDC_MATPROP_HEAT, u"Heat treatment method", &GearMaterial::heatTreatment},
    {IDC_MATPROP_HALF, u"Half product making", &GearMaterial::halfProduct},
    {IDC_MATPROP_SURFACE_UNIT, u"Teeth surface hardness", &GearMaterial::surfaceUnit},
    {IDC_MATPROP_CORE_UNIT, u"Teeth heart hardness", &GearMaterial::coreUnit},
};

template <size_t N> void FillChoices(CWnd& dialog, UINT id, const UINT (&words)[N], LONG selected) {
  // Emptied first, so filling again does not double the entries. The stored index is used as the
  // combo's line number, which holds only while the box keeps the order of adding; it must not be
  // a sorted one.
  dialog.SendDlgItemMessage(static_cast<int>(id), CB_RESETCONTENT);
  for (UINT word : words)
    dialog.SendDlgItemMessage(static_cast<int>(id), CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(word))));
  // An index outside the list (a table row may hold one) selects nothing.
  dialog.SendDlgItemMessage(static_cast<int>(id), CB_SETCURSEL,
                            selected >= 0 && static_cast<size_t>(selected) < N ? static_cast<WPARAM>(selected)
                                                                               : static_cast<WPARAM>(-1));
}

} // namespace

// The record stays the caller's. OnInitDialog reads it and OnOK alone writes it, so it must live
// as long as the dialog.
CdlgMatProp::CdlgMatProp(GearMaterial* material, CWnd* parent)
    : CDialog(IDD_MATERIAL_PROPERTIES, parent), m_material(material) {}

std::u16string CdlgMatProp::Text(int id) const {
  const int length = ::GetWindowTextLengthW(::GetDlgItem(GetSafeHwnd(), id));
  // One place more than the length, for the closing zero: "40X" needs 4. The string is then cut to
  // the characters really copied. A control that does not exist gives length 0 and an empty text.
  std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  const int got = GetDlgItemText(id, text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

BOOL CdlgMatProp::OnInitDialog() {
  CDialog::OnInitDialog();
  InitGearDialog(*this, IDD_MATERIAL_PROPERTIES, IDS_MATPROP_TITLE, kMatPropKey, GearLayout::Extended);
  CreateSingleButtonToolbar(m_helpBar, this, IDC_MATPROP_HELP, kImageHelp, ID_GEAR_HELP, nullptr);
  CreateSingleButtonToolbar(m_autoBar, this, IDC_MATPROP_AUTO_PLACE, kImageReport, ID_MATERIAL_AUTOMATIC, nullptr);
  const GearMaterial& m = *m_material;
  SetDlgItemText(IDC_MATPROP_NAME, m.name);
  for (const FormNumber& number : kFormNumbers)
    SetDlgItemText(static_cast<int>(number.id), FormatNumberG(m.*number.field));
  KyrStringW description;
  // With false the user's comment is shown if there is one, else the generated description. OnOK
  // turns a text equal to the generated one back into an empty comment.
  m.FormatDescription(description, false);
  SetDlgItemText(IDC_MATPROP_COMMENT, description);
  // The comment fits the table's five comment columns.
  SendDlgItemMessage(IDC_MATPROP_COMMENT, EM_LIMITTEXT, kMaterialCommentMax);
  FillChoices(*this, IDC_MATPROP_HEAT, kHeatTreatmentWords, m.heatTreatment);
  FillChoices(*this, IDC_MATPROP_HALF, kHalfProductWords, m.halfProduct);
  FillChoices(*this, IDC_MATPROP_SURFACE_UNIT, kHardnessUnitWords, m.surfaceUnit);
  FillChoices(*this, IDC_MATPROP_CORE_UNIT, kHardnessUnitWords, m.coreUnit);
  // Exactly 1 means no effect, so the two boxes are derived from the factors and not stored
  // anywhere. They are set before the two calls below, which read them to enable or disable the
  // edits.
  CheckDlgButton(IDC_MATPROP_NO_GRINDING, m.grindingFactor == 1.0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_MATPROP_NO_TREATMENT, m.strengtheningFactor == 1.0 ? BST_CHECKED : BST_UNCHECKED);
  OnWithoutGrinding();
  OnWithoutTreatment();
  return TRUE;
}

BOOL CdlgMatProp::PreTranslateMessage(MSG* pMsg) {
  // Only characters typed into direct children of the form are looked at. They are filtered before
  // the control receives them.
  if (pMsg && pMsg->message == WM_CHAR && ::GetParent(pMsg->hwnd) == GetSafeHwnd()) {
    const int id = ::GetDlgCtrlID(pMsg->hwnd);
    if (id != static_cast<int>(IDC_MATPROP_NAME) && id != static_cast<int>(IDC_MATPROP_COMMENT)) {
      const WPARAM c = pMsg->wParam;
      // The point accepted is that of the current C locale, so where that is a comma, a comma can
      // be typed and a dot cannot.
      const lconv* conventions = std::localeconv();
      const char point = conventions && conventions->decimal_point && conventions->decimal_point[0]
                             ? conventions->decimal_point[0]
                             : '.';
      // Codes below 32 pass because Backspace, Enter and the clipboard keys arrive as such
      // characters. Pasted text therefore gets past this filter, and ReadCheckedForm still has to
      // test every number. The cast to unsigned char keeps a point above 127 from turning into a
      // huge WPARAM.
      if (!(c < 32 || (c >= '0' && c <= '9') || c == static_cast<WPARAM>(static_cast<unsigned char>(point))))
        return TRUE; // dropped: no minus sign, no letters
    }
  }
  return CDialog::PreTranslateMessage(pMsg);
}

// Used for the click and for the first display alike. Ticked, the factor becomes 1 and the edit is
// locked; unticked, the edit opens again with whatever it holds, since the former factor is not
// remembered.
void CdlgMatProp::OnWithoutGrinding() {
  const bool checked = IsDlgButtonChecked(IDC_MATPROP_NO_GRINDING) == BST_CHECKED;
  if (checked)
    SetDlgItemText(IDC_MATPROP_GRINDING, u"1");
  if (CWnd* edit = GetDlgItem(IDC_MATPROP_GRINDING))
    edit->EnableWindow(!checked);
}

// Same rule as OnWithoutGrinding, applied to the strengthening factor.
void CdlgMatProp::OnWithoutTreatment() {
  const bool checked = IsDlgButtonChecked(IDC_MATPROP_NO_TREATMENT) == BST_CHECKED;
  if (checked)
    SetDlgItemText(IDC_MATPROP_STRENGTHENING, u"1");
  if (CWnd* edit = GetDlgItem(IDC_MATPROP_STRENGTHENING))
    edit->EnableWindow(!checked);
}

// Touches only the controls, so Cancel still leaves the steel as it was. The zeros are no
// acceptable values: ReadCheckedForm refuses them until the user has replaced each one.
void CdlgMatProp::OnClear() {
  SetDlgItemText(IDC_MATPROP_NAME, LoadKyrString(IDS_STEEL_SORT));
  for (UINT id : {IDC_MATPROP_SURFACE, IDC_MATPROP_CORE, IDC_MATPROP_SAFETY, IDC_MATPROP_LIMIT, IDC_MATPROP_PEAK,
                  IDC_MATPROP_YIELD})
    SetDlgItemText(static_cast<int>(id), u"0");
  SetDlgItemText(IDC_MATPROP_STRENGTHENING, u"1");
  SetDlgItemText(IDC_MATPROP_GRINDING, u"1");
  SetDlgItemText(IDC_MATPROP_COMMENT, u"");
  for (const FormChoice& choice : kFormChoices)
    SendDlgItemMessage(static_cast<int>(choice.id), CB_SETCURSEL, 0);
}

void CdlgMatProp::OnSelectCoefficients() {
  // The assistant needs only the hardnesses; it answers the five strength values.
  GearMaterial record;
  record.surfaceHardness = ParseReal(Text(IDC_MATPROP_SURFACE).c_str());
  record.coreHardness = ParseReal(Text(IDC_MATPROP_CORE).c_str());
  record.surfaceUnit = static_cast<LONG>(SendDlgItemMessage(IDC_MATPROP_SURFACE_UNIT, CB_GETCURSEL));
  record.coreUnit = static_cast<LONG>(SendDlgItemMessage(IDC_MATPROP_CORE_UNIT, CB_GETCURSEL));
  // The assistant works on the temporary record and fills it only on its OK. Its values then go
  // into the edits, and the steel itself changes only with the form's own OK.
  CdlgCreateMat assistant(&record, this);
  if (assistant.DoModal() != IDOK)
    return;
  SetDlgItemText(IDC_MATPROP_SAFETY, FormatNumberG(record.bendingSafetyFactor));
  SetDlgItemText(IDC_MATPROP_LIMIT, FormatNumberG(record.bendingEnduranceLimit));
  SetDlgItemText(IDC_MATPROP_PEAK, FormatNumberG(record.peakBendingLimit));
  SetDlgItemText(IDC_MATPROP_STRENGTHENING, FormatNumberG(record.strengtheningFactor));
  // The box and the lock of the edit are set from the new factor so that they agree with it: 1
  // ticks the box and locks the edit, 1.2 unticks and opens it. The grinding factor below follows
  // the same rule.
  CheckDlgButton(IDC_MATPROP_NO_TREATMENT, record.strengtheningFactor == 1.0 ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* edit = GetDlgItem(IDC_MATPROP_STRENGTHENING))
    edit->EnableWindow(record.strengtheningFactor != 1.0);
  SetDlgItemText(IDC_MATPROP_GRINDING, FormatNumberG(record.grindingFactor));
  CheckDlgButton(IDC_MATPROP_NO_GRINDING, record.grindingFactor == 1.0 ? BST_CHECKED : BST_UNCHECKED);
  if (CWnd* edit = GetDlgItem(IDC_MATPROP_GRINDING))
    edit->EnableWindow(record.grindingFactor != 1.0);
}

void CdlgMatProp::ReadForm(GearMaterial& record) const {
  record.name = Text(IDC_MATPROP_NAME).c_str();
  for (const FormNumber& number : kFormNumbers)
    record.*number.field = ParseReal(Text(static_cast<int>(number.id)).c_str());
  // A list without a selection answers CB_ERR, which is -1. It lands in the field as it is: the
  // description shows it as "-", and ReadCheckedForm refuses it.
  for (const FormChoice& choice : kFormChoices)
    record.*choice.field = static_cast<LONG>(SendDlgItemMessage(static_cast<int>(choice.id), CB_GETCURSEL));
  record.comment = Text(IDC_MATPROP_COMMENT).c_str();
}

bool CdlgMatProp::ReadCheckedForm(GearMaterial& record) {
  // Everything is collected in a local record and copied to the caller's at the very end, so a
  // refusal halfway leaves record as it was.
  GearMaterial read;
  ReadForm(read);
  if (KyrStringW(read.name).Trim().IsEmpty()) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_ENTER_STEEL_SORT), true);
    GotoDlgCtrl(GetDlgItem(IDC_MATPROP_NAME));
    return false;
  }
  for (const FormNumber& number : kFormNumbers) {
    // The edit is read a second time, now with the check, because ReadForm parses without one. On
    // a refusal the focus goes to the field that was named.
    double value = 0;
    if (!PositiveNumber(GetSafeHwnd(), Text(static_cast<int>(number.id)).c_str(), number.label, value)) {
      GotoDlgCtrl(GetDlgItem(static_cast<int>(number.id)));
      return false;
    }
    read.*number.field = value;
  }
  for (const FormChoice& choice : kFormChoices)
    if (read.*choice.field < 0) {
      FieldMessage(GetSafeHwnd(), IDS_FIELD_NOT_A_NUMBER, choice.label);
      GotoDlgCtrl(GetDlgItem(static_cast<int>(choice.id)));
      return false;
    }
  record = read;
  return true;
}

BOOL CdlgMatProp::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == ID_GEAR_HELP) {
    ShowGearHelp(u"KYR_HELP_GEARS_MATPROP", nullptr);
    return TRUE;
  }
  if (id == ID_MATERIAL_AUTOMATIC) {
    GearMaterial record;
    // Read without checks, so a description can also be made from a form that is only partly
    // filled in.
    ReadForm(record);
    KyrStringW text;
    record.FormatDescription(text, true);
    // Remembered so that OnOK can still tell this text from the user's own after the properties
    // have changed.
    GeneratedDescriptions().insert(std::u16string(static_cast<const WCHAR*>(text)));
    SetDlgItemText(IDC_MATPROP_COMMENT, text);
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
    case IDC_MATPROP_NO_GRINDING: OnWithoutGrinding(); return TRUE;
    case IDC_MATPROP_NO_TREATMENT: OnWithoutTreatment(); return TRUE;
    case IDC_MATPROP_CLEAR: OnClear(); return TRUE;
    case IDC_MATPROP_SELECT: OnSelectCoefficients(); return TRUE;
    default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgMatProp::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (MaterialToolTip(reinterpret_cast<NMHDR*>(lParam), pResult))
    return TRUE;
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgMatProp::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    ShowGearHelp(u"KYR_HELP_GEARS_MATPROP", GetSafeHwnd());
    return TRUE;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CdlgMatProp::OnOK() {
  GearMaterial record;
  if (!ReadCheckedForm(record))
    return; // the form stays open, the caller's record unchanged
  // A generated description is no comment: it follows later changes of the properties.
  KyrStringW generated;
  // true asks for the properties even though the record now has a comment, which gives the text to
  // compare with.
  record.FormatDescription(generated, true);
  const std::u16string comment(static_cast<const WCHAR*>(record.comment));
  // Two tests, since the text may be out of date. Say "Automatic" ran at surface hardness 45 and
  // the user then typed 50: the text no longer equals the new description, but it is in the set,
  // so the comment is stored empty and the next opening describes 50.
  if (record.comment == generated || GeneratedDescriptions().count(comment))
    record.comment.Empty();
  *m_material = record;
  SaveGearDialogPlacement(*this, kMatPropKey);
  EndDialog(IDOK);
}

void CdlgMatProp::OnCancel() {
  SaveGearDialogPlacement(*this, kMatPropKey);
  EndDialog(IDCANCEL);
}

// ---- CdlgCreateMat ----

namespace {

constexpr const WCHAR* kCreateMatKey = u"dlgCreateMat";

// One row of the recommendation table per steel group: the bending fatigue limit (-1: from the
// hardness), Y_g with and without the grinding guarantee, the Y_d ranges without and with
// treatment after grinding, S_F, Y_d of electro-chemical treatment without and with it (-1: not
// given, the ranges hold) and the maximum-load bending stress (-1: from the hardness).
struct SteelGroupRow {
  double limit;
  double grindingGuaranteed, grinding;
  double untreatedLow, untreatedHigh, treatedLow, treatedHigh;
  double safety;
  // Here and in the limit and peak fields -1 is a mark, not a value; RecommendStrength must test
  // for it or compute the value before using the field.
  double electroUntreated, electroTreated;
  double peak;
};
// The row number is the group number that SelectedGroup returns. The group names follow the same
// numbering, and RecommendStrength treats 9, 14 and 15 specially, so moving a row means changing
// all three places. Missing rows would be filled with zeros without a compile error.
constexpr SteelGroupRow kSteelGroups[kSteelGroupTotal] = {
    {950, 0.75, 0.6, 1, 1.05, 1.1, 1.3, 1.55, 1, 1.2, 2800},
    {820, 0.75, 0.65, 1, 1.1, 1.1, 1.3, 1.55, 1.1, 1.2, 2000},
    {820, 0.75, 0.65, 1, 1.1, 1.1, 1.3, 1.55, 1.1, 1.2, 2800},
    {800, 0.8, 0.65, 1.1, 1.2, 1.15, 1.3, 1.65, 1.2, 1.25, 2800},
    {800, 0.8, 0.65, 1.1, 1.2, 1.15, 1.3, 1.65, 1.2, 1.25, 2000},
    {780, 0.8, 0.65, 1.1, 1.2, 1.15, 1.3, 1.7, 1.2, 1.25, 2800},
    {680, 0.8, 0.7, 1.1, 1.2, 1.15, 1.3, 1.7, 1.2, 1.25, 2000},
    {1000, 0.7, 0.7, 1, 1, 1, 1.35, 1.55, -1, -1, 2500},
    {750, 0.75, 0.75, 1.05, 1.1, 1.1, 1.35, 1.55, -1, -1, 2200},
    {-1, 1.1, 1.1, 1.1, 1.3, 1.1, 1.3, 1.7, -1, -1, -1},
    {580, 0.9, 0.75, 1.05, 1.15, 1.1, 1.2, 1.7, -1, -1, 2500},
    {580, 0.9, 0.75, 1.05, 1.15, 1.1, 1.2, 1.7, -1, -1, 2250},
    {500, 1, 0.8, 1.1, 1.3, 1.1, 1.2, 1.7, -1, -1, 2500},
    {460, 1, 0.8, 1.1, 1.3, 1.1, 1.2, 1.7, -1, -1, 2250},
    {-1, 1, 1, 1, 1, 1, 1, 1.7, -1, -1, 2000},
    {-1, 1, 1, 1, 1, 1, 1, 1.7, -1, -1, 1800},
    {870, 0.75, 0.55, 1, 1, 1.1, 1.2, 1.7, -1, -1, 1800},
    {730, 0.8, 0.7, 1, 1, 1.1, 1.2, 1.7, -1, -1, 2200},
    {730, 0.8, 0.7, 1, 1, 1.1, 1.2, 1.7, -1, -1, 1800},
    {680, 1, 0.8, 1.05, 1.1, 1.1, 1.2, 1.7, -1, -1, 2200},
    {580, 1, 0.8, 1.05, 1.1, 1.1, 1.2, 1.7, -1, -1, 1800},
    {580, 1, 0.8, 1.15, 1.35, 1.1, 1.2, 1.7, -1, -1, 2500},
    {480, 1, 0.8, 1.15, 1.35, 1.1, 1.2, 1.7, -1, -1, 2250},
    {390, 1, 0.8, 1.2, 1.4, 1.1, 1.3, 1.7, -1, -1, 1800},
};

// Rounds to the nearest ten, halves upward: 344 gives 340, and 345 gives floor(34.5 + 0.5) * 10 =
// 350.
double Round10(double x) { return std::floor(x / 10 + 0.5) * 10; }

// The five value edits: their recommendation labels, symbol pictures with bitmaps and tool tips
// (the tip also names the field in a refusal) and the record's fields.
struct AssistantValue {
  UINT edit;
  UINT hint;
  UINT picture;
  UINT bitmap;
  UINT tip;
  double GearMaterial::*field;
};
// The order is shared with the hints and values arrays of UpdateRecommendation and with the first
// five entries of m_pictures, all reached by the same index k.
constexpr AssistantValue kAssistantValues[] = {
    {IDC_CREATEMAT_LIMIT, IDC_CREATEMAT_LIMIT_HINT, IDC_CREATEMAT_LIMIT_PICTURE, IDB_SYMBOL_LIMIT, IDS_TIP_LIMIT_SYMBOL,
     &GearMaterial::bendingEnduranceLimit},
    {IDC_CREATEMAT_GRINDING, IDC_CREATEMAT_GRINDING_HINT, IDC_CREATEMAT_GRINDING_PICTURE, IDB_SYMBOL_GRINDING,
     IDS_TIP_GRINDING_SYMBOL, &GearMaterial::grindingFactor},
    {IDC_CREATEMAT_STRENGTHENING, IDC_CREATEMAT_STRENGTHENING_HINT, IDC_CREATEMAT_STRENGTHENING_PICTURE,
     IDB_SYMBOL_STRENGTHENING, IDS_TIP_STRENGTHENING_SYMBOL, &GearMaterial::strengtheningFactor},
    {IDC_CREATEMAT_SAFETY, IDC_CREATEMAT_SAFETY_HINT, IDC_CREATEMAT_SAFETY_PICTURE, IDB_SYMBOL_SAFETY,
     IDS_TIP_SAFETY_SYMBOL, &GearMaterial::bendingSafetyFactor},
    {IDC_CREATEMAT_PEAK, IDC_CREATEMAT_PEAK_HINT, IDC_CREATEMAT_PEAK_PICTURE, IDB_SYMBOL_PEAK, IDS_TIP_PEAK_SYMBOL,
     &GearMaterial::peakBendingLimit},
};

// The alternative pictures: the first pair goes with the host's standard 2, the other with any
// other standard.
struct AlternativePicture {
  UINT control;
  UINT bitmap;
};
constexpr AlternativePicture kAlternativePictures[] = {
    {IDC_CREATEMAT_PAIR_A_FIRST, IDB_STANDARD_PICTURE_A},
    {IDC_CREATEMAT_PAIR_A_LAST, IDB_STANDARD_PICTURE_A},
    {IDC_CREATEMAT_PAIR_B_FIRST, IDB_STANDARD_PICTURE_B},
    {IDC_CREATEMAT_PAIR_B_LAST, IDB_STANDARD_PICTURE_B},
};
// Five symbols and four alternatives: OnInitDialog stores them in m_pictures at 0 to 4 and 5 to 8,
// so a longer table must stop the build here.
static_assert(std::size(kAssistantValues) + std::size(kAlternativePictures) == 9);

UINT AssistantTip(UINT_PTR id) {
  if (id == ID_GEAR_HELP)
    return IDS_TIP_HELP;
  for (const AssistantValue& value : kAssistantValues)
    if (id == value.picture)
      return value.tip;
  return 0;
}

} // namespace

// Adds up the groups of the classes before the given one: if the first two classes held 3 and 4
// groups, class 2 would begin at group 7. Class 0 or a negative one gives 0, and a class beyond
// the last gives the total.
int FirstSteelGroup(int treatmentClass) {
  int first = 0;
  for (int c = 0; c < treatmentClass && c < kTreatmentClassCount; ++c)
    first += kSteelGroupCount[c];
  return first;
}

StrengthRecommendation RecommendStrength(int group, const GearMaterial& record, const StrengthOptions& options) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  // Not-a-number in every field keeps an unknown group from passing for a recommendation.
  if (group < 0 || group >= kSteelGroupTotal)
    return {nan, nan, nan, nan, nan, nan};
  const SteelGroupRow& row = kSteelGroups[group];
  // The formulas below are stated in HB for the surface and HRC for the core, so both hardnesses
  // are converted from the unit the record gives them in.
  const double surfaceHb = HardnessToHb(record.surfaceHardness, static_cast<int>(record.surfaceUnit));
  const double coreHrc = HardnessToHrc(record.coreHardness, static_cast<int>(record.coreUnit));
  StrengthRecommendation r{};
  // Groups 9, 14 and 15 have -1 as their limit in the table and are computed instead. Group 9 with
  // a surface of 250 HB gives 1.75 * 250 = 437.5, rounded to 440; group 14 with a core of 33 HRC
  // gives 12 * 33 + 290 = 686, rounded to 690.
  if (group == 9)
    r.bendingLimit = Round10(1.75 * surfaceHb);
  else if (group == 14 || group == 15)
    r.bendingLimit = Round10(12 * coreHrc + 290);
  else
    r.bendingLimit = row.limit;
  r.safety = row.safety;
  r.grinding = options.noGrindingBurns ? row.grindingGuaranteed : row.grinding;
  // Electro-chemical treatment gives one value, so both ends of the range are equal: group 0
  // treated after grinding gets 1.2. Group 7 has -1 there and falls through to the ordinary range,
  // 1 to 1.35.
  if (options.electroChemical && row.electroUntreated != -1) {
    r.strengtheningLow = r.strengtheningHigh = options.treatedAfterGrinding ? row.electroTreated : row.electroUntreated;
  } else if (options.treatedAfterGrinding) {
    r.strengtheningLow = row.treatedLow;
    r.strengtheningHigh = row.treatedHigh;
  } else {
    r.strengtheningLow = row.untreatedLow;
    r.strengtheningHigh = row.untreatedHigh;
  }
  // Group 9 is the only row without a peak value of its own: 250 HB gives 6.5 * 250 = 1625,
  // rounded to 1630.
  r.peakLimit = group == 9 ? Round10(6.5 * surfaceHb) : row.peak;
  return r;
}

// The caller's record supplies the hardnesses for the recommendation and receives the five values
// on OK; it must outlive the dialog.
CdlgCreateMat::CdlgCreateMat(GearMaterial* material, CWnd* parent)
    : CDialog(IDD_CREATE_MATERIAL, parent), m_material(material) {}

BOOL CdlgCreateMat::OnInitDialog() {
  CDialog::OnInitDialog();
  InitGearDialog(*this, IDD_CREATE_MATERIAL, IDS_CREATEMAT_TITLE, kCreateMatKey, GearLayout::Extended);
  // A static control does not take over a bitmap set this way. The bitmaps are kept in m_pictures
  // so that they live as long as the controls showing them.
  for (size_t k = 0; k < std::size(kAssistantValues); ++k)
    if (m_pictures[k].LoadBitmap(kAssistantValues[k].bitmap))
      SendDlgItemMessage(static_cast<int>(kAssistantValues[k].picture), STM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(static_cast<HBITMAP>(m_pictures[k])));
  for (size_t k = 0; k < std::size(kAlternativePictures); ++k) {
    CBitmap& picture = m_pictures[std::size(kAssistantValues) + k];
    if (picture.LoadBitmap(kAlternativePictures[k].bitmap))
      SendDlgItemMessage(static_cast<int>(kAlternativePictures[k].control), STM_SETIMAGE, IMAGE_BITMAP,
                         reinterpret_cast<LPARAM>(static_cast<HBITMAP>(picture)));
  }
  SendDlgItemMessage(IDC_CREATEMAT_CLASSES, LB_RESETCONTENT);
  for (int c = 0; c < kTreatmentClassCount; ++c)
    SendDlgItemMessage(IDC_CREATEMAT_CLASSES, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(ItemText(IDC_CREATEMAT_CLASSES, c))));
  SendDlgItemMessage(IDC_CREATEMAT_CLASSES, LB_SETCURSEL, 0);
  // The treatment is chosen before OnSelchangeClass runs, because that call ends in
  // UpdateRecommendation, which reads the button.
  CheckRadioButton(IDC_CREATEMAT_SHOT, IDC_CREATEMAT_ELECTRO, IDC_CREATEMAT_SHOT);
  // Setting a selection by message sends no LBN_SELCHANGE, so the groups of the first class have
  // to be filled by this direct call.
  OnSelchangeClass();
  CreateSingleButtonToolbar(m_helpBar, this, IDC_CREATEMAT_HELP, kImageHelp, ID_GEAR_HELP, nullptr);
  // Without a host context the code counts as something other than 2, so the first pair is hidden
  // and the second shown.
  const bool standardTwo = gpKyContext && gpKyContext->getStandardCode() == 2;
  const UINT hidden[2] = {standardTwo ? IDC_CREATEMAT_PAIR_B_FIRST : IDC_CREATEMAT_PAIR_A_FIRST,
                          standardTwo ? IDC_CREATEMAT_PAIR_B_LAST : IDC_CREATEMAT_PAIR_A_LAST};
  for (UINT id : hidden)
    if (CWnd* picture = GetDlgItem(static_cast<int>(id)))
      picture->ShowWindow(SW_HIDE);
  return TRUE;
}

KyrStringW CdlgCreateMat::ItemText(int id, int item) const {
  if (item < 0)
    return KyrStringW();
  if (id == static_cast<int>(IDC_CREATEMAT_CLASSES))
    return item < kTreatmentClassCount ? LoadKyrString(IDS_TREATMENT_CLASS_FIRST + static_cast<UINT>(item))
                                       : KyrStringW();
  // A group's text depends on the class selected at the moment, since the group list holds only
  // the groups of that class. An item outside it gives an empty text.
  const int cls = SelectedClass();
  if (cls < 0 || item >= kSteelGroupCount[cls])
    return KyrStringW();
  // The strings of the groups have consecutive ids in the order of kSteelGroups: the same sum
  // picks the name here and the table row in SelectedGroup.
  return LoadKyrString(IDS_STEEL_GROUP_FIRST + static_cast<UINT>(FirstSteelGroup(cls) + item));
}

int CdlgCreateMat::SelectedClass() const {
  const auto selected =
      static_cast<int>(const_cast<CdlgCreateMat*>(this)->SendDlgItemMessage(IDC_CREATEMAT_CLASSES, LB_GETCURSEL));
  return selected >= 0 && selected < kTreatmentClassCount ? selected : -1;
}

int CdlgCreateMat::SelectedGroup() const {
  const int cls = SelectedClass();
  if (cls < 0)
    return -1;
  const auto item =
      static_cast<int>(const_cast<CdlgCreateMat*>(this)->SendDlgItemMessage(IDC_CREATEMAT_GROUPS, LB_GETCURSEL));
  // The list counts from 0 within its class; adding the class's first group turns the line into a
  // row of kSteelGroups. Nothing selected gives -1.
  return item >= 0 && item < kSteelGroupCount[cls] ? FirstSteelGroup(cls) + item : -1;
}

void CdlgCreateMat::OnSelchangeClass() {
  SendDlgItemMessage(IDC_CREATEMAT_GROUPS, LB_RESETCONTENT);
  const int cls = SelectedClass();
  for (int item = 0; cls >= 0 && item < kSteelGroupCount[cls]; ++item)
    SendDlgItemMessage(IDC_CREATEMAT_GROUPS, LB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(ItemText(IDC_CREATEMAT_GROUPS, item))));
  // The first group is selected at once, so a change of class always leads to a recommendation and
  // the old one does not stay on display.
  SendDlgItemMessage(IDC_CREATEMAT_GROUPS, LB_SETCURSEL, 0);
  UpdateRecommendation();
}

void CdlgCreateMat::OnSelchangeGroup() { UpdateRecommendation(); }

void CdlgCreateMat::OnAutomaticFilling() {
  // Only ticking fills the edits. Unticking leaves their values for the user to change by hand.
  if (IsDlgButtonChecked(IDC_CREATEMAT_AUTOMATIC) == BST_CHECKED)
    UpdateRecommendation();
}

void CdlgCreateMat::UpdateRecommendation() {
  const int group = SelectedGroup();
  if (group < 0)
    return;
  StrengthOptions options;
  options.noGrindingBurns = IsDlgButtonChecked(IDC_CREATEMAT_NO_BURNS) == BST_CHECKED;
  options.treatedAfterGrinding = IsDlgButtonChecked(IDC_CREATEMAT_AFTER_GRINDING) == BST_CHECKED;
  // Everything but a ticked shot button counts as electro-chemical, so the two radio buttons give
  // one yes-or-no value.
  options.electroChemical = IsDlgButtonChecked(IDC_CREATEMAT_SHOT) != BST_CHECKED;
  const StrengthRecommendation r = RecommendStrength(group, *m_material, options);
  const bool fill = IsDlgButtonChecked(IDC_CREATEMAT_AUTOMATIC) == BST_CHECKED;
  // A range is shown as "1 - 1.05", and as a single number when both ends are equal.
  KyrStringW strengthening = FormatNumberG(r.strengtheningLow);
  if (r.strengtheningLow != r.strengtheningHigh)
    strengthening += KyrStringW(u" - ") + FormatNumberG(r.strengtheningHigh);
  const KyrStringW hints[] = {FormatNumberG(r.bendingLimit), FormatNumberG(r.grinding), strengthening,
                              FormatNumberG(r.safety), FormatNumberG(r.peakLimit)};
  // The hint shows the whole strengthening range, but an edit takes one number, and that is its
  // low end: for "1 - 1.05" the edit gets 1. Hints are renewed each time, edits only while
  // automatic filling is ticked.
  const double values[] = {r.bendingLimit, r.grinding, r.strengtheningLow, r.safety, r.peakLimit};
  for (size_t k = 0; k < std::size(kAssistantValues); ++k) {
    SetDlgItemText(static_cast<int>(kAssistantValues[k].hint), hints[k]);
    if (fill)
      SetDlgItemText(static_cast<int>(kAssistantValues[k].edit), FormatNumberG(values[k]));
  }
}

void CdlgCreateMat::OnMeasureItem(int id, LPMEASUREITEMSTRUCT item) {
  HWND list = ::GetDlgItem(GetSafeHwnd(), id);
  if (!item || !list)
    return;
  const KyrStringW text = ItemText(id, static_cast<int>(item->itemID));
  RECT client{};
  ::GetClientRect(list, &client);
  // DT_CALCRECT draws nothing: it keeps this width, wraps the text at words and lets the rectangle
  // grow to the height needed.
  RECT r{0, 0, client.right - client.left, 0};
  HDC dc = ::GetDC(list);
  // The dialog's font is selected as in OnDrawItem; measured in another font, the wrapped lines
  // might not fit the height.
  const auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  ::DrawTextW(dc, text, text.GetLength(), &r, DT_CALCRECT | DT_WORDBREAK);
  if (old)
    ::SelectObject(dc, old);
  ::ReleaseDC(list, dc);
  item->itemHeight = static_cast<UINT>(r.bottom - r.top + (id == static_cast<int>(IDC_CREATEMAT_CLASSES) ? 5 : 10));
}

void CdlgCreateMat::OnDrawItem(int id, LPDRAWITEMSTRUCT item) {
  // An item number of -1 comes from an empty list that has the focus: there is no text to draw.
  if (!item || item->itemID == static_cast<UINT>(-1))
    return;
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  HBRUSH back = ::CreateSolidBrush(::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  ::FillRect(dc, &r, back);
  ::DeleteObject(back);
  if (item->itemState & ODS_FOCUS) {
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    ::FrameRect(dc, &r, red);
    ::DeleteObject(red);
  }
  // The device context belongs to the list, so its text colour, background colour and font are
  // saved here and restored at the end.
  const COLORREF oldText = ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const COLORREF oldBack = ::SetBkColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
  const KyrStringW text = ItemText(id, static_cast<int>(item->itemID));
  ::DrawTextW(dc, text, text.GetLength(), &r, DT_WORDBREAK);
  if (id == static_cast<int>(IDC_CREATEMAT_GROUPS)) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    // The former pen goes back before the new one is deleted, as GDI does not delete an object
    // that is still selected.
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    ::MoveToEx(dc, r.left + 5, r.bottom - 5, nullptr);
    ::LineTo(dc, r.right - 5, r.bottom - 5);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
  }
  if (oldFont)
    ::SelectObject(dc, oldFont);
  ::SetTextColor(dc, oldText);
  ::SetBkColor(dc, oldBack);
}

BOOL CdlgCreateMat::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id == ID_GEAR_HELP) {
    ShowGearHelp(u"KYR_HELP_GEARS_CREATEMAT", nullptr);
    return TRUE;
  }
  if (code == LBN_SELCHANGE && id == IDC_CREATEMAT_CLASSES) {
    OnSelchangeClass();
    return TRUE;
  }
  if (code == LBN_SELCHANGE && id == IDC_CREATEMAT_GROUPS) {
    OnSelchangeGroup();
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
    case IDC_CREATEMAT_AUTOMATIC: OnAutomaticFilling(); return TRUE;
    // Each of these four controls is an input of the recommendation, so a click on one computes it
    // anew for the same group.
    case IDC_CREATEMAT_NO_BURNS:
    case IDC_CREATEMAT_AFTER_GRINDING:
    case IDC_CREATEMAT_SHOT:
    case IDC_CREATEMAT_ELECTRO: UpdateRecommendation(); return TRUE;
    default: break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgCreateMat::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_NEEDTEXTW) {
    NMTTDISPINFOW info = *reinterpret_cast<NMTTDISPINFOW*>(header);
    UINT_PTR id = header->idFrom;
    // With this flag the tool tip sends the handle of the picture control instead of its id; the
    // id is recovered here so that AssistantTip can look it up.
    if (info.uFlags & TTF_IDISHWND)
      id = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
    info.hdr.idFrom = AssistantTip(id);
    info.uFlags &= ~TTF_IDISHWND;
    if (GearToolTipText(&info.hdr, pResult)) {
      auto* out = reinterpret_cast<NMTTDISPINFOW*>(header);
      std::copy(std::begin(info.szText), std::end(info.szText), std::begin(out->szText));
      out->lpszText = out->szText;
      return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgCreateMat::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_HELP: ShowGearHelp(u"KYR_HELP_GEARS_CREATEMAT", nullptr); return TRUE;
  // Only the two owner-drawn lists are measured and drawn here; the same messages from another
  // control go on to CDialog.
  case WM_MEASUREITEM:
    if (wParam == IDC_CREATEMAT_CLASSES || wParam == IDC_CREATEMAT_GROUPS) {
      OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
      return TRUE;
    }
    break;
  case WM_DRAWITEM:
    if (wParam == IDC_CREATEMAT_CLASSES || wParam == IDC_CREATEMAT_GROUPS) {
      OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
      return TRUE;
    }
    break;
  default: break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CdlgCreateMat::OnOK() {
  // An empty edit or one holding no number is no value to hand on.
  double values[std::size(kAssistantValues)] = {};
  for (size_t k = 0; k < std::size(kAssistantValues); ++k) {
    const int edit = static_cast<int>(kAssistantValues[k].edit);
    const int length = ::GetWindowTextLengthW(::GetDlgItem(GetSafeHwnd(), edit));
    std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
    text.resize(static_cast<size_t>(std::max(0, GetDlgItemText(edit, text.data(), static_cast<int>(text.size())))));
    // Only a number is demanded here, not a positive one: ReadCheckedForm of the material form
    // makes that check when the values are used there.
    if (!IsRealText(text.c_str())) {
      FieldMessage(GetSafeHwnd(), IDS_FIELD_NOT_A_NUMBER, LoadKyrString(kAssistantValues[k].tip));
      GotoDlgCtrl(GetDlgItem(edit));
      return;
    }
    values[k] = ParseReal(text.c_str());
  }
  // A second loop, entered only after every edit has passed, so a refusal leaves the record
  // without a mixture of old and new values.
  for (size_t k = 0; k < std::size(kAssistantValues); ++k)
    m_material->*kAssistantValues[k].field = values[k];
  SaveGearDialogPlacement(*this, kCreateMatKey);
  EndDialog(IDOK);
}

void CdlgCreateMat::OnCancel() {
  SaveGearDialogPlacement(*this, kCreateMatKey);
  EndDialog(IDCANCEL);
}
