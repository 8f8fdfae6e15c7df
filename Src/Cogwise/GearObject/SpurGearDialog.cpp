/*
 * Runs the modal dialog over a spur gear's arguments, which the user types in or takes from an
 * analysis. OnInitDialog shows the arguments and selects the analysis the part is linked to; after
 * that SelectAnalysis, OnSelchangeAnalysis and TakeFromAnalysis keep edits, radios and read-only
 * state in step with the combo. OnCommand leads the toolbars, radios and combo to their handlers.
 * Linking and unlinking gears acts on the part at once, while the argument array waits for OnOK,
 * which checks the numbers, writes them and then updates the part's analysis link.
 */
#include "GearObject/SpurGearDialog.h"

#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/GearDialogBase.h"
#include "Frame/CogwiseModule.h"
#include "GearTable/GearTableFrame.h"
#include "GearTable/SpurTableDialog.h"
#include "Resources/resource.h"

#include <KyManagers.h>
#include <KyPartObject.h>
#include <kycalcundefined.h>

#include <cmath>
#include <iterator>

namespace {

constexpr const WCHAR* kKey = u"dlgSpurGear";
constexpr const WCHAR* kListKey = u"dlgSpurGearList";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_GEARS_SPURGEAR";
// Analysis angles come in radians and are shown in degrees: 0.349066 becomes about 20.
constexpr double kToDegrees = 180 / 3.14159265358979323846;
constexpr int kHost3d = 8192;

// Arguments 0 to 6 and their edits, with the labels the number check names.
struct ArgumentEdit {
  UINT edit;
  const WCHAR* label;
};
// The position is the argument index, so moving a row would show and write its value under another
// argument. Argument 7, the pinion or gear choice, has radios instead of an edit.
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
// Rows are found by their edit, so their order is free. The adjacent gear's rows swap the wheels:
// for a design pinion the teeth come from kyr_z1 and the adjacent teeth from kyr_z2.
constexpr TakenValue kTaken[] = {
    {IDC_SG_MODULE, {u"kyr_m", u"kyr_m", u"kyr_m_i", u"kyr_m_i"}, false},
    {IDC_SG_TEETH, {u"kyr_z1", u"kyr_z2", u"kyr_z1_i", u"kyr_z2_i"}, false},
    {IDC_SG_WIDTH, {u"kyr_b1", u"kyr_b2", u"kyr_b1_i", u"kyr_b2_i"}, false},
    {IDC_SG_HELIX, {u"kyr_BETA", u"kyr_BETA", u"kyr_BETA_i", u"kyr_BETA_i"}, true},
    {IDC_SG_GEARING_ANGLE, {u"kyr_a_tw", u"kyr_a_tw", u"kyr_a_tw", u"kyr_a_tw"}, true},
    {IDC_SG_ADJACENT_DISPLACEMENT, {u"kyr_x2", u"kyr_x1", u"kyr_x2_i", u"kyr_x1_i"}, false},
    {IDC_SG_ADJACENT_TEETH, {u"kyr_z2", u"kyr_z1", u"kyr_z2_i", u"kyr_z1_i"}, false},
};

} // namespace

int ShowSpurGearDialog(int argc, EntityParam* args, const kyrWorkID& object) {
  // Declared ahead of the dialog's block, so it is still in force while the template is loaded and
  // until the dialog is destroyed.
  GearResourceScope resources;
  HWND parent = GearDialogParent(nullptr);
  INT_PTR result = -1;
  {
    CdlgSpurGear dialog(argc, args, object, parent ? CWnd::FromHandle(parent) : nullptr);
    result = dialog.DoModal();
  }
  return static_cast<int>(result);
}

// The 8 fixed arguments are the seven edits and the pinion or gear choice at index 7; value and
// caption pairs start at index 8.
CdlgSpurGear::CdlgSpurGear(int argc, EntityParam* args, const kyrWorkID& object, CWnd* parent)
    : CKyrDialog(IDD_SPUR_GEAR, parent), m_arguments(argc, args, 8), m_object(object), m_menu(IDC_SG_MODULE) {}

CdlgSpurGear::~CdlgSpurGear() {}

void CdlgSpurGear::DoDataExchange(CDataExchange* pDX) {
  CKyrDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SG_LIST, m_list);
}

BOOL CdlgSpurGear::OnInitDialog() {
  CKyrDialog::OnInitDialog();
  SetWindowText(LoadKyrString(IDS_SPUR_GEAR_TITLE));
  // Must come before the first access to an argument, since argument 7 is read below without a
  // further test. Nine arguments, for example, are refused because the count is odd.
  if (!CountIsSound()) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_link.Open(IID_IKySpurGearCalc);
  m_link.AddClass(IID_IKySpurGearTest);

  SetupGearArgumentList(m_list, this);
  for (int i = 0; i < 7; ++i)
    m_arguments.Show(*this, i, kEdits[i].edit);
  // A number equal to 1 means the pinion; any other number or type checks "Gear".
  const bool pinion = m_arguments[7].m_nType == KYRPARAM_NUMBER && m_arguments[7].m_dValue == 1;
  CheckRadioButton(static_cast<int>(IDC_SG_PINION), static_cast<int>(IDC_SG_GEAR),
                   static_cast<int>(pinion ? IDC_SG_PINION : IDC_SG_GEAR));
  m_arguments.FillList(m_list);

  m_link.Fill(*this, IDC_SG_ANALYSIS);
  InitGearDialog(*this, IDD_SPUR_GEAR, IDS_SPUR_GEAR_TITLE, kKey, GearLayout::Extended, &m_list, kListKey);

  // Has to follow Fill, which supplies the entries, and the setting of edits and radios, which it
  // may override: a linked analysis replaces the texts, and with none the radios are cleared and
  // disabled.
  SelectAnalysis(GearLinkedAnalysis(m_object));

  const int images[] = {kImageHelp, 0, kImageLinkGears, kImageUnlinkGears};
  const UINT commands[] = {ID_GEAR_HELP, 0, ID_LINK_GEARS, ID_UNLINK_GEARS};
  CreateDialogToolbar(m_bar, this, IDC_SG_BAR, static_cast<int>(std::size(commands)), images, commands, nullptr,
                      nullptr);
  CreateSingleButtonToolbar(m_pickBar, this, IDC_SG_PICK_BAR, kImagePickAnalysis, ID_PICK_ANALYSIS, nullptr);
  m_menu.Create();
  if (gpKyContext && gpKyContext->getHostType() == kHost3d)
    GetDlgItem(static_cast<int>(IDC_SG_TABLE))->EnableWindow(FALSE);
  return TRUE;
}

// ---- The analysis ----

void CdlgSpurGear::SelectAnalysis(const kyrWorkID& id) {
  if (kyrIsNullWorkID(id) || !m_link.Select(*this, IDC_SG_ANALYSIS, id))
    SelectNoAnalysis(*this, IDC_SG_ANALYSIS);
  // A selection set by message sends no CBN_SELCHANGE, so the handler is called directly.
  OnSelchangeAnalysis();
}

void CdlgSpurGear::OnSelchangeAnalysis() {
  const bool none = kyrIsNullWorkID(m_link.Selected(*this, IDC_SG_ANALYSIS));
  if (none) {
    // The edits open up again but keep the texts last shown, which become the starting point for
    // typing.
    for (const ArgumentEdit& e : kEdits)
      SendDlgItemMessage(static_cast<int>(e.edit), EM_SETREADONLY, FALSE);
    // With both radios clear, WriteChoice leaves argument 7 as it came.
    CheckDlgButton(static_cast<int>(IDC_SG_PINION), BST_UNCHECKED);
    CheckDlgButton(static_cast<int>(IDC_SG_GEAR), BST_UNCHECKED);
    GetDlgItem(static_cast<int>(IDC_SG_PINION))->EnableWindow(FALSE);
    GetDlgItem(static_cast<int>(IDC_SG_GEAR))->EnableWindow(FALSE);
    return;
  }
  GetDlgItem(static_cast<int>(IDC_SG_PINION))->EnableWindow(TRUE);
  GetDlgItem(static_cast<int>(IDC_SG_GEAR))->EnableWindow(TRUE);
  // Coming from "no analysis" neither radio is checked, and the pinion is the default. A choice
  // already made is kept when switching from one analysis to another.
  if (!IsDlgButtonChecked(static_cast<int>(IDC_SG_PINION)) && !IsDlgButtonChecked(static_cast<int>(IDC_SG_GEAR)))
    CheckRadioButton(static_cast<int>(IDC_SG_PINION), static_cast<int>(IDC_SG_GEAR), static_cast<int>(IDC_SG_PINION));
  TakeFromAnalysis(IsDlgButtonChecked(static_cast<int>(IDC_SG_PINION)) != 0);
}

// Fills the seven edits from the selected analysis and locks them; they stay read-only until "no
// analysis" is selected. Without an analysis the edits are left alone.
void CdlgSpurGear::TakeFromAnalysis(bool pinion) {
  const kyrWorkID id = m_link.Selected(*this, IDC_SG_ANALYSIS);
  if (kyrIsNullWorkID(id))
    return;
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis = m_link.Analysis(id);
  if (!analysis)
    return;
  const bool validation = analysis->getClassId() == IID_IKySpurGearTest;
  // Design analyses use columns 0 and 1, validations 2 and 3, with the pinion first in each pair.
  // The gear of a validation gives 2 + 1 = 3 and so reads its teeth from kyr_z2_i.
  const size_t column = (validation ? 2 : 0) + (pinion ? 0 : 1);
  for (const TakenValue& taken : kTaken) {
    KYRVariant value;
    analysis->getValueByName(&value, taken.names[column]);
    // Integers are accepted beside doubles; a value of another type counts as undefined.
    double number = value.GetType() == KYRVT_DOUBLE ? value.GetDouble()
                    : value.GetType() == KYRVT_INT  ? value.GetInt()
                                                    : KYRCLC_UNDEFINED;
    // The undefined marker is an ordinary number to the multiplication, and scaling it could make
    // it look like a real angle.
    if (taken.angle && !IsUndefinedGearValue(number))
      number *= kToDegrees;
    SetDlgItemText(static_cast<int>(taken.edit), GearValueText(number));
    SendDlgItemMessage(static_cast<int>(taken.edit), EM_SETREADONLY, TRUE);
  }
}

void CdlgSpurGear::OnPickAnalysis() {
  // Goes in as the current selection and comes back as the picked one.
  kyrWorkID chosen = m_link.Selected(*this, IDC_SG_ANALYSIS);
  if (m_link.Pick(*this, IDC_SG_ANALYSIS, chosen))
    SelectAnalysis(chosen);
}

// ---- Links to other gears ----

bool CdlgSpurGear::PickGears(kyrWorkIDArray& ids) {
  BeginPick();
  // Hidden so that the drawing can be reached for the selection; BeginPick and EndPick enclose the
  // whole time.
  ShowWindow(SW_HIDE);
  const HRESULT hr = gpKyObjManager->selectObjects(ids, 0, LoadKyrString(IDS_SELECT_GEAR), CLSID_KyPartObject);
  ShowWindow(SW_SHOW);
  EndPick();
  // Compares with S_OK itself, because S_FALSE would also count as success. An empty selection is
  // treated like a cancelled one.
  return hr == S_OK && ids.GetSize() > 0;
}

// Acts on the part as soon as the gears are picked; cancelling the dialog later does not undo it.
void CdlgSpurGear::OnLink() {
  kyrWorkIDArray ids;
  if (!PickGears(ids))
    return;
  if (GearPartPtr part = GearPartOf(m_object))
    part->linkObjects(ids, 0, 0);
}

// Hands the part the id of the first picked gear as text, in the parameter "idToDisconnect". Like
// linking, this does not wait for OK.
void CdlgSpurGear::OnUnlink() {
  kyrWorkIDArray ids;
  if (!PickGears(ids))
    return;
  GearPartPtr part = GearPartOf(m_object);
  KyrStringW text;
  if (!part || !GuidToText(ids[0].id, text))
    return;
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
  // The table dialog takes a validation only; a design analysis or none leaves the pointer null
  // and brings up the message.
  if (analysis && analysis->getClassId() == IID_IKySpurGearTest)
    validation = static_cast<IKyCalculator*>(analysis);
  if (!validation) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_TABLE_NEEDS_VALIDATION), false);
    return;
  }
  IKyTable* table = nullptr;
  INT_PTR result = IDCANCEL;
  {
    CdlgSpurTable dialog(&table, validation, IsDlgButtonChecked(static_cast<int>(IDC_SG_PINION)) != 0, this);
    result = dialog.DoModal();
  }
  // PlaceGearTable releases the table and clears the pointer, so the release below is left for a
  // table whose dialog did not end with OK.
  if (result == IDOK)
    PlaceGearTable(*this, table);
  if (table)
    table->Release();
}

// ---- Messages ----

BOOL CdlgSpurGear::PreTranslateMessage(MSG* pMsg) {
  // The menu looks first, because the right button press must be caught before the edit receives
  // it.
  if (m_menu.PreTranslate(*this, pMsg))
    return TRUE;
  return CKyrDialog::PreTranslateMessage(pMsg);
}

// Menu commands are taken ahead of the switch. The toolbar commands have no notification code to
// test, whereas buttons and the combo send several codes and only the click or the selection
// change counts.
BOOL CdlgSpurGear::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (m_menu.Command(*this, id))
    return TRUE;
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
  // With TTF_IDISHWND set, idFrom is a window handle rather than a command id, so the comparison
  // below would mean nothing.
  if (header && header->code == TTN_NEEDTEXTW && !(reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags & TTF_IDISHWND)) {
    const UINT tips[][2] = {{ID_LINK_GEARS, IDS_TIP_LINK_GEARS},
                            {ID_UNLINK_GEARS, IDS_TIP_UNLINK_GEARS},
                            {ID_PICK_ANALYSIS, IDS_TIP_ANALYSIS_WIZARD},
                            {ID_GEAR_HELP, IDS_TIP_HELP}};
    for (const auto& tip : tips)
      if (header->idFrom == tip[0]) {
        // Lends the header the tip's string id for the call, then puts the command id back so that
        // the base class sees the message as it was sent.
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
  // The toolbars and the menu go first, before the base class handles the end of the dialog.
  if (message == WM_DESTROY) {
    m_bar.DestroyWindow();
    m_pickBar.DestroyWindow();
    m_menu.Destroy();
  }
  return CKyrDialog::WindowProc(message, wParam, lParam);
}

// ---- Closing ----

bool CdlgSpurGear::CheckNumbers() {
  // Stops at the first bad field, so the user gets one message at a time; the edits come before
  // the list.
  for (int i = 0; i < 7; ++i)
    if (!m_arguments.CheckEdit(*this, i, kEdits[i].edit, kEdits[i].label))
      return false;
  return m_arguments.CheckList(*this, m_list);
}

void CdlgSpurGear::OnOK() {
  if (!CountIsSound()) {
    EndDialog(IDCANCEL);
    return;
  }
  // The dialog stays open, and no argument has been written yet.
  if (!CheckNumbers())
    return;
  for (int i = 0; i < 7; ++i)
    m_arguments.WriteEdit(*this, i, kEdits[i].edit);
  m_arguments.WriteChoice(*this, 7, IDC_SG_PINION, IDC_SG_GEAR);
  m_arguments.WriteList(m_list);
  // Needs the controls, so it runs before EndDialog. With no analysis selected both radios are
  // clear, but UpdateGearPart then ignores the pinion flag.
  UpdateGearPart(m_object, m_link.Selected(*this, IDC_SG_ANALYSIS),
                 IsDlgButtonChecked(static_cast<int>(IDC_SG_PINION)) != 0);
  SaveGearDialogPlacement(*this, kKey, &m_list, kListKey);
  EndDialog(IDOK);
}

void CdlgSpurGear::OnCancel() {
  // With an unsound count OnInitDialog left before InitGearDialog ran, so there is no placement
  // worth keeping.
  if (CountIsSound())
    SaveGearDialogPlacement(*this, kKey, &m_list, kListKey);
  EndDialog(IDCANCEL);
}
