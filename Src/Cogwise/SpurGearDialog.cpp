/*
 * Runs a modal dialog over a caller's argument array: arguments 0 to 6 fill fixed edits, 7 sets
 * the pinion or gear button, and those from 8 on come as value and label pairs shown as list rows.
 * OnInitDialog reads the array, and OnOK writes it back once CheckNumbers has passed. A change of
 * analysis goes through OnSelchangeAnalysis, which either unlocks the edits or lets
 * TakeFromAnalysis fill and lock them. Linking, unlinking and placing the table act on the drawing
 * at once, so Cancel does not take them back. OK also puts the chosen analysis into the part's
 * first link.
 */
#include "SpurGearDialog.h"

#include "CogwiseModule.h"
#include "DialogToolbar.h"
#include "DialogValues.h"
#include "GearDialogBase.h"
#include "GearTableFrame.h"
#include "SpurTableDialog.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyPartObject.h>
#include <kycalcundefined.h>

#include <cmath>
#include <iterator>

namespace {

// InitGearDialog and SaveGearDialogPlacement must be given the same two keys, or what one saves
// would not be found by the other.
constexpr const WCHAR* kKey = u"dlgSpurGear";
constexpr const WCHAR* kListKey = u"dlgSpurGearList";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_GEARS_SPURGEAR";
// Analysis angles are held in radians and shown in degrees: 0.349066 becomes 20.
constexpr double kToDegrees = 180 / 3.14159265358979323846;
// Compared with the whole host type, not tested as a bit. On this host the table button is
// disabled.
constexpr int kHost3d = 8192;
constexpr DWORD kEventMask = 511;

// Arguments 0 to 6 and their edits, with the labels the number check names.
struct ArgumentEdit {
  UINT edit;
  const WCHAR* label;
};
// A row's position is its argument index. OnInitDialog, CheckNumbers and OnOK walk this table and
// m_args with one counter, so the rows must not be reordered.
constexpr ArgumentEdit kEdits[7] = {
    {IDC_SG_MODULE, u"Pitch"},
    {IDC_SG_WIDTH, u"Ring width"},
    {IDC_SG_TEETH, u"Number of teeth"},
    {IDC_SG_HELIX, u"Angle of teeth inclination"},
    {IDC_SG_GEARING_ANGLE, u"Angle of gearing"},
    {IDC_SG_ADJACENT_DISPLACEMENT, u"Displacement of adjacent gear"},
    {IDC_SG_ADJACENT_TEETH, u"Teeth of adjacent gear"},
};

// What "Take from analysis" reads, by edit: design pinion, design gear, validation pinion,
// validation gear; angles are converted to degrees.
struct TakenValue {
  UINT edit;
  const WCHAR* names[4];
  bool angle;
};
// The adjacent gear is the other one of the pair, so its rows have the numbers swapped: the pinion
// column reads kyr_z2 and kyr_x2, the gear column kyr_z1 and kyr_x1.
constexpr TakenValue kTaken[] = {
    {IDC_SG_MODULE, {u"kyr_m", u"kyr_m", u"kyr_m_i", u"kyr_m_i"}, false},
    {IDC_SG_TEETH, {u"kyr_z1", u"kyr_z2", u"kyr_z1_i", u"kyr_z2_i"}, false},
    {IDC_SG_WIDTH, {u"kyr_b1", u"kyr_b2", u"kyr_b1_i", u"kyr_b2_i"}, false},
    {IDC_SG_HELIX, {u"kyr_BETA", u"kyr_BETA", u"kyr_BETA_i", u"kyr_BETA_i"}, true},
    {IDC_SG_GEARING_ANGLE, {u"kyr_a_tw", u"kyr_a_tw", u"kyr_a_tw", u"kyr_a_tw"}, true},
    {IDC_SG_ADJACENT_DISPLACEMENT, {u"kyr_x2", u"kyr_x1", u"kyr_x2_i", u"kyr_x1_i"}, false},
    {IDC_SG_ADJACENT_TEETH, {u"kyr_z2", u"kyr_z1", u"kyr_z2_i", u"kyr_z1_i"}, false},
};

using PartPtr = MComQIPtr<IKyParametricPart, &IID_IKyPartObject>;

// Gives an empty pointer for a null id, a missing manager or an object that is no part, so callers
// must test the result.
PartPtr PartOf(const kyrWorkID& id) {
  PartPtr part;
  IKyObject* object = nullptr;
  if (gpKyObjManager && !kyrIsNullWorkID(id))
    gpKyObjManager->getObject(&object, id);
  if (object) {
    part = object;
    // The smart pointer has taken its own reference by now; this gives up the one getObject handed
    // out.
    object->Release();
  }
  return part;
}

// NaN, infinity and the KYRCLC_UNDEFINED marker all count as undefined. A text argument does not,
// whatever its number field holds.
bool IsUndefinedNumber(const EntityParam& arg) {
  return arg.m_nType == KYRPARAM_NUMBER && (!std::isfinite(arg.m_dValue) || arg.m_dValue == KYRCLC_UNDEFINED);
}

} // namespace

int ShowSpurGearDialog(int argc, EntityParam* args, const kyrWorkID& object) {
  GearResourceScope resources;
  HWND parent = GearDialogParent(nullptr);
  INT_PTR result = -1;
  {
    // The dialog has a block of its own, so it is destroyed while the resource scope is still in
    // force.
    CdlgSpurGear dialog(argc, args, object, parent ? CWnd::FromHandle(parent) : nullptr);
    result = dialog.DoModal();
  }
  return static_cast<int>(result);
}

CdlgSpurGear::CdlgSpurGear(int argc, EntityParam* args, const kyrWorkID& object, CWnd* parent)
    : CKyrDialog(IDD_SPUR_GEAR, parent), m_argc(argc), m_args(args), m_object(object) {}

CdlgSpurGear::~CdlgSpurGear() {}

// m_list is bound to its control here, so OnInitDialog may fill the list only after the base class
// has run.
void CdlgSpurGear::DoDataExchange(CDataExchange* pDX) {
  CKyrDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SG_LIST, m_list);
}

// The index is not checked; callers rely on CountIsSound having passed first.
bool CdlgSpurGear::Writable(int index) const {
  const int type = m_args[index].m_nType;
  return type == KYRPARAM_NUMBER || type == KYRPARAM_TEXT;
}

// A true answer means that OK must leave the argument alone. Without the placeholder test, the
// text shown for an undefined number would be refused by CheckNumbers or parsed as a value. A
// defined number is parsed again even if its text was not touched.
bool CdlgSpurGear::Unchanged(int index, const CString& text) const {
  return !Writable(index) || (IsUndefinedNumber(m_args[index]) && text == CString(LoadKyrString(IDS_VALUE_UNDEFINED)));
}

BOOL CdlgSpurGear::OnInitDialog() {
  CKyrDialog::OnInitDialog();
  SetWindowText(LoadKyrString(IDS_SPUR_GEAR_TITLE));
  // Eight fixed arguments plus pairs give 8, 10, 12 and so on. Any other count, or a null array,
  // ends the dialog here, before m_args is indexed.
  if (!CountIsSound()) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // The combo offers both kinds of analysis; TakeFromAnalysis and OnTable tell them apart later by
  // class id.
  m_link.Open(IID_IKySpurGearCalc);
  m_link.AddClass(IID_IKySpurGearTest);

  // Column 0 has no width. The labels stand in column 1 and the values in column 2, the one column
  // given an edit control.
  m_list.InsertColumn(0, u"", LVCFMT_LEFT, 0);
  m_list.InsertColumn(1, LoadKyrString(IDS_GEAR_PARAMETER), LVCFMT_LEFT, 250);
  m_list.InsertColumn(2, LoadKyrString(IDS_GEAR_VALUE), LVCFMT_LEFT, 80);
  for (int column = 0; column <= 2; ++column)
    m_list.SetItemBorder(nullptr, column, 30);
  m_list.SetItemEditCtrl(nullptr, 2, XTL_EDIT_TEXT);
  SetupGearTreeList(m_list);
  m_list.SetNotifyWnd(this);

  auto shown = [this](int index) {
    return IsUndefinedNumber(m_args[index]) ? LoadKyrString(IDS_VALUE_UNDEFINED) : ParserValueToString(m_args[index]);
  };
  for (int i = 0; i < 7; ++i) {
    SetDlgItemText(static_cast<int>(kEdits[i].edit), shown(i));
    // An argument of another type is no value of the dialog's: it stays as it came.
    if (!Writable(i))
      GetDlgItem(static_cast<int>(kEdits[i].edit))->EnableWindow(FALSE);
  }
  // Only the number 1 means the pinion; another number, or an argument of another type, checks the
  // gear button.
  const bool pinion = m_args[7].m_nType == KYRPARAM_NUMBER && m_args[7].m_dValue == 1;
  CheckRadioButton(static_cast<int>(IDC_SG_PINION), static_cast<int>(IDC_SG_GEAR),
                   static_cast<int>(pinion ? IDC_SG_PINION : IDC_SG_GEAR));
  // The value is at i and its label at i + 1. With m_argc 12, i takes 8 and 10 and makes rows 0
  // and 1. CheckNumbers and OnOK map row k back to argument 8 + 2k, so rows must keep this order.
  for (int i = 8; i < m_argc - 1; i += 2) {
    CxTreeListItem* item = m_list.InsertItem(nullptr, -1, i);
    m_list.SetItemText(item, 1, ParserValueToString(m_args[i + 1]));
    m_list.SetItemText(item, 2, shown(i));
    if (!Writable(i))
      m_list.SetItemEditCtrl(item, 2, XTL_EDIT_NONE);
  }

  m_link.Fill(*this, IDC_SG_ANALYSIS);
  InitGearDialog(*this, IDD_SPUR_GEAR, IDS_SPUR_GEAR_TITLE, kKey, GearLayout::Extended, &m_list, kListKey);

  // Stays a null id when the part has no links, which makes SelectAnalysis choose the entry
  // without an analysis.
  kyrWorkID linked;
  if (PartPtr part = PartOf(m_object)) {
    kyrWorkIDArray& links = part->getLinks();
    if (links.GetSize() > 0)
      linked = links[0];
  }
  // This comes after the arguments are shown and the radio button is set: a linked analysis
  // overwrites the edits, and the button decides which gear's values it takes.
  SelectAnalysis(linked);

  const int images[] = {kImageHelp, 0, kImageLinkGears, kImageUnlinkGears};
  const UINT commands[] = {ID_GEAR_HELP, 0, ID_LINK_GEARS, ID_UNLINK_GEARS};
  CreateDialogToolbar(m_bar, this, IDC_SG_BAR, static_cast<int>(std::size(commands)), images, commands, nullptr,
                      nullptr);
  CreateSingleButtonToolbar(m_pickBar, this, IDC_SG_PICK_BAR, kImagePickAnalysis, ID_PICK_ANALYSIS, nullptr);
  if (m_menu.CreateEditMenu())
    m_menu.AddStandardValues();
  if (gpKyContext && gpKyContext->getHostType() == kHost3d)
    GetDlgItem(static_cast<int>(IDC_SG_TABLE))->EnableWindow(FALSE);
  return TRUE;
}

// ---- The analysis ----

void CdlgSpurGear::SelectAnalysis(const kyrWorkID& id) {
  // An id that is null or not in the combo falls back to the entry whose item data is -1, the one
  // that stands for no analysis.
  if (kyrIsNullWorkID(id) || !m_link.Select(*this, IDC_SG_ANALYSIS, id)) {
    const auto count = static_cast<int>(SendDlgItemMessage(IDC_SG_ANALYSIS, CB_GETCOUNT));
    for (int item = 0; item < count; ++item)
      if (SendDlgItemMessage(IDC_SG_ANALYSIS, CB_GETITEMDATA, static_cast<WPARAM>(item)) == -1)
        SendDlgItemMessage(IDC_SG_ANALYSIS, CB_SETCURSEL, static_cast<WPARAM>(item));
  }
  // Setting a combo's selection by message sends no CBN_SELCHANGE, so the handler is called
  // directly.
  OnSelchangeAnalysis();
}

void CdlgSpurGear::OnSelchangeAnalysis() {
  const bool none = kyrIsNullWorkID(m_link.Selected(*this, IDC_SG_ANALYSIS));
  // Texts taken from an analysis stay in the edits and merely become editable again. An edit
  // disabled in OnInitDialog stays disabled, as the read-only state is separate from that.
  if (none) {
    for (const ArgumentEdit& e : kEdits)
      SendDlgItemMessage(static_cast<int>(e.edit), EM_SETREADONLY, FALSE);
    // Argument 7's choice stays checked, so that OK writes it back as it came.
    GetDlgItem(static_cast<int>(IDC_SG_PINION))->EnableWindow(FALSE);
    GetDlgItem(static_cast<int>(IDC_SG_GEAR))->EnableWindow(FALSE);
    return;
  }
  GetDlgItem(static_cast<int>(IDC_SG_PINION))->EnableWindow(TRUE);
  GetDlgItem(static_cast<int>(IDC_SG_GEAR))->EnableWindow(TRUE);
  if (!IsDlgButtonChecked(static_cast<int>(IDC_SG_PINION)) && !IsDlgButtonChecked(static_cast<int>(IDC_SG_GEAR)))
    CheckRadioButton(static_cast<int>(IDC_SG_PINION), static_cast<int>(IDC_SG_GEAR), static_cast<int>(IDC_SG_PINION));
  TakeFromAnalysis(IsDlgButtonChecked(static_cast<int>(IDC_SG_PINION)) != 0);
}

void CdlgSpurGear::TakeFromAnalysis(bool pinion) {
  const kyrWorkID id = m_link.Selected(*this, IDC_SG_ANALYSIS);
  if (kyrIsNullWorkID(id))
    return;
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis = m_link.Analysis(id);
  if (!analysis)
    return;
  const bool validation = analysis->getClassId() == IID_IKySpurGearTest;
  // Picks the name column of kTaken: design pinion 0, design gear 1, validation pinion 2 + 0 = 2,
  // validation gear 2 + 1 = 3.
  const size_t column = (validation ? 2 : 0) + (pinion ? 0 : 1);
  for (const TakenValue& taken : kTaken) {
    KYRVariant value;
    analysis->getValueByName(&value, taken.names[column]);
    double number = value.GetType() == KYRVT_DOUBLE ? value.GetDouble()
                    : value.GetType() == KYRVT_INT  ? value.GetInt()
                                                    : KYRCLC_UNDEFINED;
    // The undefined marker must not be scaled: multiplied by 57.3 it would no longer be recognised
    // and would show as a number.
    if (taken.angle && !IsUndefinedGearValue(number))
      number *= kToDegrees;
    SetDlgItemText(static_cast<int>(taken.edit), GearValueText(number));
    SendDlgItemMessage(static_cast<int>(taken.edit), EM_SETREADONLY, TRUE);
  }
}

void CdlgSpurGear::OnPickAnalysis() {
  // Starts as the current choice and is replaced by what the user picks. SelectAnalysis then also
  // transfers the values, which setting the combo alone would not do.
  kyrWorkID chosen = m_link.Selected(*this, IDC_SG_ANALYSIS);
  if (m_link.Pick(*this, IDC_SG_ANALYSIS, chosen))
    SelectAnalysis(chosen);
}

// ---- Links to other gears ----

bool CdlgSpurGear::PickGears(kyrWorkIDArray& ids) {
  // BeginPick and EndPick bracket the selection, and the dialog is hidden in between so that the
  // drawing can be reached.
  BeginPick();
  ShowWindow(SW_HIDE);
  const HRESULT hr = gpKyObjManager->selectObjects(ids, 0, LoadKyrString(IDS_SELECT_GEAR), CLSID_KyPartObject);
  ShowWindow(SW_SHOW);
  EndPick();
  // Only S_OK with at least one object counts; a success code such as S_FALSE is treated as no
  // pick.
  return hr == S_OK && ids.GetSize() > 0;
}

void CdlgSpurGear::OnLink() {
  kyrWorkIDArray ids;
  if (!PickGears(ids))
    return;
  if (PartPtr part = PartOf(m_object))
    part->linkObjects(ids, 0, 0);
}

void CdlgSpurGear::OnUnlink() {
  kyrWorkIDArray ids;
  if (!PickGears(ids))
    return;
  PartPtr part = PartOf(m_object);
  KyrStringW text;
  if (!part || !GuidToText(ids[0].id, text))
    return;
  // Only the first picked gear is unlinked. Its id travels as text in a parameter set on the part.
  EntityParam param;
  param.SetName(u"idToDisconnect");
  param.SetText(text);
  param.m_nExtra = 0;
  part->setParam(param);
}

// ---- The table ----

void CdlgSpurGear::OnTable() {
  const kyrWorkID id = m_link.Selected(*this, IDC_SG_ANALYSIS);
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis;
  if (!kyrIsNullWorkID(id))
    analysis = m_link.Analysis(id);
  MComQIPtr<IKyGearCalculator, &IID_IKyGearCalculator> validation;
  // A design analysis leaves validation empty, so it gets the same message as no analysis at all.
  if (analysis && analysis->getClassId() == IID_IKySpurGearTest)
    validation = static_cast<IKyCalculator*>(analysis);
  if (!validation) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_TABLE_NEEDS_VALIDATION), false);
    return;
  }
  // The table dialog fills this through its address. The reference is released at the end whether
  // or not the table was placed.
  IKyTable* table = nullptr;
  INT_PTR result = IDCANCEL;
  {
    CdlgSpurTable dialog(&table, validation, IsDlgButtonChecked(static_cast<int>(IDC_SG_PINION)) != 0, this);
    result = dialog.DoModal();
  }
  if (result == IDOK && table) {
    BeginPick();
    ShowWindow(SW_HIDE);
    InsertGearTable(table);
    ShowWindow(SW_SHOW);
    EndPick();
  }
  if (table)
    table->Release();
}

// ---- Messages ----

BOOL CdlgSpurGear::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->message == WM_RBUTTONDOWN && m_menu.GetSafeHmenu() &&
      pMsg->hwnd == ::GetDlgItem(GetSafeHwnd(), static_cast<int>(IDC_SG_MODULE))) {
    // Set before the popup opens: the chosen command arrives later in OnCommand, which reads this
    // member to know which edit it is for.
    m_menuEdit = IDC_SG_MODULE;
    CWnd* edit = GetDlgItem(static_cast<int>(IDC_SG_MODULE));
    edit->SetFocus();
    m_menu.UpdateEditMenu(edit);
    ::TrackPopupMenu(m_menu.GetSafeHmenu(), TPM_LEFTBUTTON, pMsg->pt.x, pMsg->pt.y, 0, GetSafeHwnd(), nullptr);
    return TRUE;
  }
  return CKyrDialog::PreTranslateMessage(pMsg);
}

BOOL CdlgSpurGear::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Edit commands are taken here only while the module edit's menu is the one last opened;
  // otherwise they go on to the base class.
  if (m_menuEdit == IDC_SG_MODULE && id >= ID_EDITMENU_UNDO && id <= ID_EDITMENU_SELECTALL) {
    m_menu.ExecuteEditCommand(id, GetDlgItem(static_cast<int>(IDC_SG_MODULE)));
    m_menuEdit = 0;
    return TRUE;
  }
  if (IsSeriesCommand(id)) {
    // A read-only module (taken from an analysis) keeps its value.
    if (CWnd* edit = m_menuEdit ? GetDlgItem(static_cast<int>(m_menuEdit)) : nullptr)
      m_menu.ChooseStandardValue(id, edit);
    m_menuEdit = 0;
    return TRUE;
  }
  switch (id) {
  case ID_GEAR_HELP: ShowGearHelp(kHelpTopic, GetSafeHwnd()); return TRUE;
  case ID_LINK_GEARS: OnLink(); return TRUE;
  case ID_UNLINK_GEARS: OnUnlink(); return TRUE;
  case ID_PICK_ANALYSIS: OnPickAnalysis(); return TRUE;
  case IDC_SG_TABLE:
    if (code == BN_CLICKED) {
      OnTable();
      return TRUE;
    }
    break;
  case IDC_SG_PINION:
  case IDC_SG_GEAR:
    if (code == BN_CLICKED) {
      // Switching the button reads the other gear's column of the same analysis; with none
      // selected nothing changes.
      TakeFromAnalysis(id == IDC_SG_PINION);
      return TRUE;
    }
    break;
  case IDC_SG_ANALYSIS:
    if (code == CBN_SELCHANGE) {
      OnSelchangeAnalysis();
      return TRUE;
    }
    break;
  default: break;
  }
  return CKyrDialog::OnCommand(wParam, lParam);
}

BOOL CdlgSpurGear::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // Without TTF_IDISHWND, idFrom is a toolbar command id and not a window handle, so it can be
  // looked up in the table.
  if (header && header->code == TTN_NEEDTEXTW && !(reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags & TTF_IDISHWND)) {
    const UINT tips[][2] = {{ID_LINK_GEARS, IDS_TIP_LINK_GEARS},
                            {ID_UNLINK_GEARS, IDS_TIP_UNLINK_GEARS},
                            {ID_PICK_ANALYSIS, IDS_TIP_ANALYSIS_WIZARD},
                            {ID_GEAR_HELP, IDS_TIP_HELP}};
    for (const auto& tip : tips)
      if (header->idFrom == tip[0]) {
        // GearToolTipText reads the string id from idFrom. The command id is put back straight
        // after, so that the base class and the tooltip see the header as it came.
        header->idFrom = tip[1];
        const BOOL shown = GearToolTipText(header, pResult);
        header->idFrom = tip[0];
        if (shown)
          return TRUE;
      }
  }
  return CKyrDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgSpurGear::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    ShowGearHelp(kHelpTopic, GetSafeHwnd());
    return TRUE;
  }
  // The toolbars and the menu are taken down before the base class handles the message.
  if (message == WM_DESTROY) {
    m_bar.DestroyWindow();
    m_pickBar.DestroyWindow();
    m_menu.DestroyMenu();
  }
  return CKyrDialog::WindowProc(message, wParam, lParam);
}

// ---- Closing ----

bool CdlgSpurGear::CheckNumbers() {
  auto refuse = [this](const WCHAR* label) {
    KyrStringW text;
    text.Format(LoadKyrString(IDS_FIELD_NOT_A_NUMBER), label);
    GearMessageBox(GetSafeHwnd(), text, true);
    return false;
  };
  // Only arguments that came as numbers are checked; a text argument accepts any text. The focus
  // moves to the faulty edit before the message appears.
  for (int i = 0; i < 7; ++i) {
    CString text;
    GetDlgItemText(static_cast<int>(kEdits[i].edit), text);
    if (m_args[i].m_nType == KYRPARAM_NUMBER && !Unchanged(i, text) && !IsRealText(text)) {
      GotoDlgCtrl(GetDlgItem(static_cast<int>(kEdits[i].edit)));
      return refuse(kEdits[i].label);
    }
  }
  // The bound keeps the label index i + 1 inside the array: with m_argc 10, k = 0 gives 8 and
  // passes, and k = 1 gives 10 and stops.
  for (int k = 0; 8 + 2 * k < m_argc - 1 && k < m_list.GetItemCount(); ++k) {
    const int i = 8 + 2 * k;
    CxTreeListItem* item = m_list.GetItem(k);
    const CString text = m_list.GetItemText(item, 2);
    if (m_args[i].m_nType == KYRPARAM_NUMBER && !Unchanged(i, text) && !IsRealText(text))
      return refuse(m_list.GetItemText(item, 1));
  }
  return true;
}

void CdlgSpurGear::OnOK() {
  if (!CountIsSound()) {
    EndDialog(IDCANCEL);
    return;
  }
  // All fields are checked before the first one is written, so a refused OK leaves the arguments
  // as they were.
  if (!CheckNumbers())
    return;
  for (int i = 0; i < 7; ++i) {
    CString text;
    GetDlgItemText(static_cast<int>(kEdits[i].edit), text);
    if (!Unchanged(i, text))
      StringToParserValue(text, m_args[i]);
  }
  // The number only: a text argument keeps its type.
  if (Writable(7))
    m_args[7].m_dValue = IsDlgButtonChecked(static_cast<int>(IDC_SG_GEAR)) ? 0 : 1;
  for (int k = 0; 8 + 2 * k < m_argc - 1 && k < m_list.GetItemCount(); ++k) {
    const int i = 8 + 2 * k;
    const CString text = m_list.GetItemText(m_list.GetItem(k), 2);
    if (!Unchanged(i, text))
      StringToParserValue(text, m_args[i]);
  }

  const kyrWorkID chosen = m_link.Selected(*this, IDC_SG_ANALYSIS);
  PartPtr part = PartOf(m_object);
  // Link 0 is the analysis slot. A part whose link array is empty is left without one.
  if (part && part->getLinks().GetSize() > 0) {
    // Fired while link 0 still holds the old analysis, before it is cleared or replaced below.
    if (!kyrIsNullWorkID(part->getLinks()[0]))
      part->fireScriptEvent(u"RemoveCalcConstraints", nullptr, kEventMask);
    if (kyrIsNullWorkID(chosen)) {
      part->getLinks()[0] = kyrWorkID();
    } else {
      EntityParam isGear;
      isGear.SetName(u"isGear");
      // Despite its name the parameter carries 1 for the pinion and 0 for the gear, the same
      // coding as argument 7. It is set before the link is made.
      isGear.SetDouble(IsDlgButtonChecked(static_cast<int>(IDC_SG_PINION)) ? 1 : 0);
      isGear.m_nExtra = 0;
      part->setParam(isGear);
      kyrWorkIDArray ids;
      ids.Add(chosen);
      part->linkObjects(ids, 0, 0);
    }
    part->getFlags() |= KYPART_FLAG_CHANGED;
  }
  SaveGearDialogPlacement(*this, kKey, &m_list, kListKey);
  EndDialog(IDOK);
}

void CdlgSpurGear::OnCancel() {
  // With an unsound count OnInitDialog stopped before InitGearDialog, so there is no placement
  // worth keeping.
  if (CountIsSound())
    SaveGearDialogPlacement(*this, kKey, &m_list, kListKey);
  EndDialog(IDCANCEL);
}
