#include "BevelInitDialog.h"

#include "BevelGearDialogs.h"
#include "CogwiseModule.h"
#include "DialogToolbar.h"
#include "DialogValues.h"
#include "GearDialogBase.h"
#include "Resources/CogwiseBitmaps.h"
#include "dlgToolBar.h"
#include "resource.h"

#include <KyDialogLayout.h>
#include <KyGearMaterialManager.h>
#include <KyrStream.h>

#include <cmath>
#include <iterator>

using namespace BevelCalc;

namespace {

constexpr const WCHAR* kPlacementKey = u"dlgBevelGearInit";
constexpr const WCHAR* kStatusKey = u"dlgBevelGearInitStatus";
constexpr double kDegree = 3.14159265358979323846 / 180;

// The numeric edits with their labels (which name a field the user must correct), parameters and
// the factor from the dialog's unit to the calculator's.
struct NumericField {
  UINT edit;
  const WCHAR* label;
  int id;
  double factor;
};
const NumericField kNumbers[] = {
    {IDC_BEVEL_INIT_BETA, u"Average angle of teeth inclination (deg)", P_BETA_n_i, kDegree},
    {IDC_BEVEL_INIT_RATIO, u"Ratio of gear transmission", P_u_i, 1},
    {IDC_BEVEL_INIT_N2, u"Rotation frequency of driven gear shaft (1/min)", P_n2_i, 1},
    {IDC_BEVEL_INIT_LIFE, u"Required resource (hour)", P_L_h_i, 1},
    {IDC_BEVEL_INIT_T2, u"Torque moment on driven gear shaft (Nm)", P_T2_i, 1},
    {IDC_BEVEL_INIT_C1, u"Number of gearings per one revolution of pinion/gear", P_c1_i, 1},
    {IDC_BEVEL_INIT_C2, u"Number of gearings per one revolution of pinion/gear", P_c2_i, 1},
    {IDC_BEVEL_INIT_TMAX, u"Divisibly of max moment of motor", P_T_max_T_nom_i, 1},
    {IDC_BEVEL_INIT_T_R2, u"Torque moment on driven gear shaft (Nm)", P_T_R2_i, 1},
    {IDC_BEVEL_INIT_N_R2, u"Rotation frequenct of driven gear shaft", P_n_R2_i, 1},
    {IDC_BEVEL_INIT_L_HR, u"Required resource (hour)", P_L_hR_i, 1},
    {IDC_BEVEL_INIT_SUM, u"Angle between axes (deg)", P_SUM_i, kDegree},
};

struct CheckField {
  UINT box;
  int id;
};
const CheckField kChecks[] = {
    {IDC_BEVEL_INIT_POLISHED1, P_Polished1_i},  {IDC_BEVEL_INIT_POLISHED2, P_Polished2_i},
    {IDC_BEVEL_INIT_SWEEP1, P_Sweep1_i},        {IDC_BEVEL_INIT_SWEEP2, P_Sweep2_i},
    {IDC_BEVEL_INIT_MODIFIED, P_Modified_i},    {IDC_BEVEL_INIT_REVERSING, P_Reversing_i},
    {IDC_BEVEL_INIT_ALTITUDE, P_AltitudeCor_i}, {IDC_BEVEL_INIT_TANGENTIAL, P_TangentialCor_i},
    {IDC_BEVEL_INIT_REDUCING, P_Reducing_i},
};

// The grinding items in the order the combos show them.
constexpr UINT kGrindingItems[] = {IDS_GRINDING_NONE, IDS_GRINDING_ROUGHING, IDS_GRINDING_FINISHING};
constexpr int kGrindingNone = 0;
constexpr int kGrindingRoughing = 1;
constexpr int kGrindingFinishing = 2;

// The material parameters of a side: pinion ids are odd from 327, gear ids even from 328.
void MaterialToParams(IKyCalculator& calc, const GearMaterial& m, int side, HRESULT& hr) {
  auto set = [&](const KYRVariant& value, int id) {
    if (SUCCEEDED(hr))
      hr = calc.setValue(value, id + side);
  };
  set(KYRVariant(m.name), P_Quality1_i);
  set(KYRVariant(m.surfaceHardness), P_H_01_i);
  set(KYRVariant(m.coreHardness), P_H_K1_i);
  set(KYRVariant(m.bendingEnduranceLimit), P_SIG_Flimb1_i);
  set(KYRVariant(m.grindingFactor), P_Y_g1_i);
  set(KYRVariant(m.strengtheningFactor), P_Y_d1_i);
  set(KYRVariant(m.bendingSafetyFactor), P_S_F1_i);
  set(KYRVariant(m.peakBendingLimit), P_SIG_FSt1_i);
  set(KYRVariant(m.yieldStress), P_SIG_T1_i);
  set(KYRVariant(m.halfProduct), P_BM1_i);
  set(KYRVariant(m.heatTreatment), P_TT1_i);
  set(KYRVariant(m.surfaceUnit), P_H_0U1_i);
  set(KYRVariant(m.coreUnit), P_H_KU1_i);
  set(KYRVariant(m.comment), P_Comment1_i);
}

GearMaterial MaterialFromParams(IKyCalculator& calc, int side) {
  auto get = [&](int id) {
    KYRVariant v;
    calc.getValue(&v, id + side);
    return v;
  };
  GearMaterial m;
  m.name = get(P_Quality1_i).ToString();
  m.surfaceHardness = get(P_H_01_i).GetDouble();
  m.coreHardness = get(P_H_K1_i).GetDouble();
  m.bendingEnduranceLimit = get(P_SIG_Flimb1_i).GetDouble();
  m.grindingFactor = get(P_Y_g1_i).GetDouble();
  m.strengtheningFactor = get(P_Y_d1_i).GetDouble();
  m.bendingSafetyFactor = get(P_S_F1_i).GetDouble();
  m.peakBendingLimit = get(P_SIG_FSt1_i).GetDouble();
  m.yieldStress = get(P_SIG_T1_i).GetDouble();
  m.halfProduct = get(P_BM1_i).GetInt();
  m.heatTreatment = get(P_TT1_i).GetInt();
  m.surfaceUnit = get(P_H_0U1_i).GetInt();
  m.coreUnit = get(P_H_KU1_i).GetInt();
  return m;
}

template <size_t N> void FillWords(CWnd& dialog, UINT combo, const UINT (&words)[N]) {
  dialog.SendDlgItemMessage(static_cast<int>(combo), CB_RESETCONTENT);
  for (UINT word : words)
    dialog.SendDlgItemMessage(static_cast<int>(combo), CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(word))));
}

UINT DescriptionOf(UINT combo) {
  return combo == IDC_BEVEL_INIT_STEEL1 ? IDC_BEVEL_INIT_STEEL1_TEXT : IDC_BEVEL_INIT_STEEL2_TEXT;
}
UINT GrindingOf(UINT combo) { return combo == IDC_BEVEL_INIT_STEEL1 ? IDC_BEVEL_INIT_CLEAN1 : IDC_BEVEL_INIT_CLEAN2; }

} // namespace

CdlgBevelInit::CdlgBevelInit(IKyBevelGearCalc* calculator, CWnd* parent)
    : CDialog(IDD_BEVEL_INIT, parent), m_calculator(calculator) {
  if (m_calculator)
    m_calculator->AddRef();
}

CdlgBevelInit::~CdlgBevelInit() {
  if (m_manager)
    m_manager->Release();
  if (m_calculator)
    m_calculator->Release();
}

double CdlgBevelInit::Real(int id) {
  KYRVariant v;
  m_calculator->getValue(&v, id);
  return v.GetDouble();
}

LONG CdlgBevelInit::Integer(int id) {
  KYRVariant v;
  m_calculator->getValue(&v, id);
  return v.GetInt();
}

bool CdlgBevelInit::Flag(int id) {
  KYRVariant v;
  m_calculator->getValue(&v, id);
  return v.GetBool();
}

void CdlgBevelInit::ShowReal(UINT edit, int id, double factor) {
  SetDlgItemText(static_cast<int>(edit), FormatNumberG(Real(id) / factor));
}

BOOL CdlgBevelInit::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(LoadKyrString(IDS_BEVEL_INIT_TITLE));
  EnableToolTips(TRUE);
  // The steels come from the gear-steel table; without it there is nothing to choose from.
  if (gpKyObjManager) {
    IKyObject* object = nullptr;
    gpKyObjManager->createObject(&object, CLSID_KyGearMaterialManager, 0);
    if (object) {
      object->QueryInterface(IID_IKyGearMaterialManager, reinterpret_cast<void**>(&m_manager));
      object->Release();
    }
  }
  if (!m_manager || FAILED(m_manager->open())) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_NO_MATERIAL_DATABASE), true);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  if (gpKyContext) {
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(gpKyContext->getIcon(kGearDialogIcon)));
    gpKyContext->enterModalDialog(0);
    if (IKySettingsSection* section = gpKyContext->getSettingsSection(kGearSettingsSection)) {
      section->restoreWindowPlacement(kPlacementKey, this);
      int status = 0;
      if (SUCCEEDED(section->getInt(kStatusKey, &status)))
        m_expanded = status != 0;
      section->release();
    }
  }
  if (gKyDialogLayout)
    gKyDialogLayout->attachDialogEx(GetSafeHwnd(), IDD_BEVEL_INIT, TRUE, TRUE, TRUE, nullptr, 0, TRUE, 1, 0);

  CreateSingleButtonToolbar(m_pinionBar, this, IDC_BEVEL_INIT_STEEL1_BAR, kImageSteelList, ID_PINION_STEEL_LIST,
                            nullptr);
  CreateSingleButtonToolbar(m_gearBar, this, IDC_BEVEL_INIT_STEEL2_BAR, kImageSteelList, ID_GEAR_STEEL_LIST, nullptr);
  CreateSingleButtonToolbar(m_helpBar, this, IDC_BEVEL_INIT_HELP, kImageHelp, ID_GEAR_HELP, nullptr);
  m_schemes.Create(IDB_BEVEL_SCHEMES, 75, 0, RGB(0xC0, 0xC0, 0xC0));
  m_scheme = static_cast<int>(Integer(P_Scheme_i));
  ShowScheme(m_scheme);
  if (CWnd* place = GetDlgItem(IDC_BEVEL_INIT_SCHEME)) {
    CRect r;
    place->GetWindowRect(&r);
    place->SetWindowPos(nullptr, 0, 0, r.Width() + 2, r.Height() + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  constexpr UINT kGearTypes[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_CIRCULAR};
  constexpr UINT kLoadings[] = {IDS_LOADING_HARD, IDS_LOADING_AVERAGE_EQUAL, IDS_LOADING_AVERAGE_NORMAL,
                                IDS_LOADING_LIGHT, IDS_LOADING_VERY_LIGHT};
  constexpr UINT kBearings[] = {IDS_BEVEL_BEARING_BALL, IDS_BEVEL_BEARING_ROLLER};
  FillWords(*this, IDC_BEVEL_INIT_GEAR_TYPE, kGearTypes);
  FillWords(*this, IDC_BEVEL_INIT_LOADING, kLoadings);
  FillWords(*this, IDC_BEVEL_INIT_BEARINGS, kBearings);
  FillWords(*this, IDC_BEVEL_INIT_CLEAN1, kGrindingItems);
  FillWords(*this, IDC_BEVEL_INIT_CLEAN2, kGrindingItems);

  // The fold as it was left; the reverse side follows the forward one only while the dialog
  // opened folded and the fold has not been used.
  m_expanded = !m_expanded;
  OnMore();
  m_mirroring = !m_expanded;
  SetDlgItemText(IDC_BEVEL_INIT_MORE, LoadKyrString(m_expanded ? IDS_LESS : IDS_MORE));

  FillMaterialCombo(IDC_BEVEL_INIT_STEEL1);
  FillMaterialCombo(IDC_BEVEL_INIT_STEEL2);
  SelectMaterial(IDC_BEVEL_INIT_STEEL1, MaterialFromParams(*m_calculator, 0));
  SelectMaterial(IDC_BEVEL_INIT_STEEL2, MaterialFromParams(*m_calculator, 1));
  OnSelchangeSteel(IDC_BEVEL_INIT_STEEL1);
  OnSelchangeSteel(IDC_BEVEL_INIT_STEEL2);

  for (const NumericField& field : kNumbers) {
    SendDlgItemMessage(static_cast<int>(field.edit), EM_LIMITTEXT, 10);
    if (field.edit != IDC_BEVEL_INIT_BETA)
      ShowReal(field.edit, field.id, field.factor);
  }
  m_savedBeta = static_cast<const WCHAR*>(FormatNumberG(Real(P_BETA_n_i) / kDegree));
  const bool circular = Integer(P_GearType_i) != 0;
  SendDlgItemMessage(IDC_BEVEL_INIT_GEAR_TYPE, CB_SETCURSEL, circular ? 1 : 0);
  SetDlgItemText(IDC_BEVEL_INIT_BETA, circular ? static_cast<const WCHAR*>(m_savedBeta) : u"0");
  if (CWnd* beta = GetDlgItem(IDC_BEVEL_INIT_BETA))
    beta->EnableWindow(circular);

  SendDlgItemMessage(IDC_BEVEL_INIT_BEARINGS, CB_SETCURSEL, static_cast<WPARAM>(Integer(P_BearingType_i)));
  SendDlgItemMessage(IDC_BEVEL_INIT_LOADING, CB_SETCURSEL, static_cast<WPARAM>(Integer(P_LoadingRegime_i)));
  for (const CheckField& check : kChecks)
    CheckDlgButton(static_cast<int>(check.box), Flag(check.id) ? BST_CHECKED : BST_UNCHECKED);

  // "Finishing" is stored as true; "Roughing" and "Without grinding" as false, told apart by the
  // steel's grinding coefficient.
  for (UINT combo : {IDC_BEVEL_INIT_STEEL1, IDC_BEVEL_INIT_STEEL2}) {
    GearMaterial m;
    const bool ground = ReadSelected(combo, m) && m.grindingFactor != 1.0;
    const int clean = Flag(combo == IDC_BEVEL_INIT_STEEL1 ? P_Clean1_i : P_Clean2_i) ? 1 : 0;
    SendDlgItemMessage(static_cast<int>(GrindingOf(combo)), CB_SETCURSEL,
                       static_cast<WPARAM>(clean + (ground ? 1 : 0)));
  }
  UpdateControls();
  return TRUE;
}

// ---- The material pair ----

void CdlgBevelInit::FillMaterialCombo(UINT combo) {
  const int id = static_cast<int>(combo);
  SendDlgItemMessage(id, CB_RESETCONTENT);
  // The count is read again after every row: the table is the host's.
  for (int row = 0; row < m_manager->getCount(); ++row) {
    GearMaterial m;
    if (FAILED(m_manager->getMaterial(&m, row)))
      continue;
    const auto at = static_cast<WPARAM>(
        SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(m.name))));
    SendDlgItemMessage(id, CB_SETITEMDATA, at, row);
  }
  const auto none = static_cast<WPARAM>(SendDlgItemMessage(
      id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(IDS_NOT_SELECTED)))));
  SendDlgItemMessage(id, CB_SETITEMDATA, none, static_cast<LPARAM>(-1));
  SendDlgItemMessage(id, CB_SETCURSEL, none);
}

int CdlgBevelInit::SelectedRow(UINT combo) {
  const auto item = SendDlgItemMessage(static_cast<int>(combo), CB_GETCURSEL);
  if (item < 0)
    return -1;
  return static_cast<int>(SendDlgItemMessage(static_cast<int>(combo), CB_GETITEMDATA, static_cast<WPARAM>(item)));
}

void CdlgBevelInit::SelectRow(UINT combo, int row) {
  const int id = static_cast<int>(combo);
  const auto count = static_cast<int>(SendDlgItemMessage(id, CB_GETCOUNT));
  for (int item = 0; item < count; ++item)
    if (static_cast<int>(SendDlgItemMessage(id, CB_GETITEMDATA, static_cast<WPARAM>(item))) == row) {
      SendDlgItemMessage(id, CB_SETCURSEL, static_cast<WPARAM>(item));
      return;
    }
}

void CdlgBevelInit::RefillKeepingSelection(UINT combo) {
  const int row = SelectedRow(combo);
  FillMaterialCombo(combo);
  SelectRow(combo, row);
}

bool CdlgBevelInit::ReadSelected(UINT combo, GearMaterial& material) {
  const int row = SelectedRow(combo);
  return row >= 0 && SUCCEEDED(m_manager->getMaterial(&material, row));
}

void CdlgBevelInit::SelectMaterial(UINT combo, const GearMaterial& material) {
  int row = -1;
  if (FAILED(m_manager->findMaterial(&row, &material, 0))) {
    if (::MessageBoxW(GetSafeHwnd(), LoadKyrString(IDS_ADD_MISSING_MATERIAL), GearMessageCaption(),
                      MB_YESNO | MB_ICONWARNING) != IDYES ||
        FAILED(m_manager->addMaterial(&material, &row))) {
      SelectRow(combo, -1);
      return;
    }
    // Both sides list the new row; the other keeps what it shows.
    FillMaterialCombo(combo);
    RefillKeepingSelection(combo == IDC_BEVEL_INIT_STEEL1 ? IDC_BEVEL_INIT_STEEL2 : IDC_BEVEL_INIT_STEEL1);
  }
  SelectRow(combo, row);
}

void CdlgBevelInit::OnSelchangeSteel(UINT combo) {
  GearMaterial m;
  KyrStringW description;
  if (ReadSelected(combo, m))
    m.FormatDescription(description, false);
  else
    m = GearMaterial();
  SetDlgItemText(static_cast<int>(DescriptionOf(combo)), description);
  const int grinding = static_cast<int>(GrindingOf(combo));
  if (m.grindingFactor == 1.0)
    SendDlgItemMessage(grinding, CB_SETCURSEL, kGrindingNone);
  else if (SendDlgItemMessage(grinding, CB_GETCURSEL) == kGrindingNone)
    SendDlgItemMessage(grinding, CB_SETCURSEL, kGrindingRoughing);
  UpdateControls();
}

void CdlgBevelInit::OnSteelList(UINT combo) {
  // What each side shows, to find it again in the table as the list leaves it.
  GearMaterial shown[2];
  const UINT combos[2] = {IDC_BEVEL_INIT_STEEL1, IDC_BEVEL_INIT_STEEL2};
  bool had[2];
  for (int k = 0; k < 2; ++k)
    had[k] = ReadSelected(combos[k], shown[k]);
  int row = SelectedRow(combo);
  const HRESULT hr = m_manager->showMaterialsDialog(&row, GetSafeHwnd());
  for (int k = 0; k < 2; ++k) {
    FillMaterialCombo(combos[k]);
    int found = -1;
    if (had[k] && SUCCEEDED(m_manager->findMaterial(&found, &shown[k], 0)))
      SelectRow(combos[k], found);
  }
  if (hr == S_OK)
    SelectRow(combo, row);
  OnSelchangeSteel(IDC_BEVEL_INIT_STEEL1);
  OnSelchangeSteel(IDC_BEVEL_INIT_STEEL2);
}

// ---- The other devices ----

void CdlgBevelInit::OnSelchangeGearType() {
  CWnd* beta = GetDlgItem(IDC_BEVEL_INIT_BETA);
  if (!beta)
    return;
  if (SendDlgItemMessage(IDC_BEVEL_INIT_GEAR_TYPE, CB_GETCURSEL) == 1) {
    beta->EnableWindow(TRUE);
    SetDlgItemText(IDC_BEVEL_INIT_BETA, m_savedBeta);
  } else if (beta->IsWindowEnabled()) {
    beta->GetWindowText(m_savedBeta);
    beta->EnableWindow(FALSE);
    SetDlgItemText(IDC_BEVEL_INIT_BETA, u"0");
  }
}

void CdlgBevelInit::OnMore() {
  m_expanded = !m_expanded;
  m_mirroring = false;
  CWnd* bottom = GetDlgItem(m_expanded ? IDC_BEVEL_INIT_CLEAN2 : IDOK);
  if (bottom) {
    CRect window, client, r;
    GetWindowRect(&window);
    GetClientRect(&client);
    bottom->GetWindowRect(&r);
    ScreenToClient(&r);
    const int nonClient = window.Height() - client.Height();
    SetWindowPos(nullptr, 0, 0, window.Width(), nonClient + r.bottom + 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  UpdateControls();
  SetDlgItemText(IDC_BEVEL_INIT_MORE, LoadKyrString(m_expanded ? IDS_LESS : IDS_MORE));
}

void CdlgBevelInit::UpdateControls() {
  const bool reverse = IsDlgButtonChecked(IDC_BEVEL_INIT_REVERSING) == BST_CHECKED;
  auto enable = [this](UINT id, bool on) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id)))
      control->EnableWindow(on);
  };
  for (UINT id : {IDC_BEVEL_INIT_POLISHED1, IDC_BEVEL_INIT_POLISHED2, IDC_BEVEL_INIT_SWEEP1, IDC_BEVEL_INIT_SWEEP2})
    enable(id, m_expanded);
  for (UINT id : {IDC_BEVEL_INIT_N_R2, IDC_BEVEL_INIT_T_R2, IDC_BEVEL_INIT_L_HR})
    enable(id, m_expanded && reverse);
  for (UINT combo : {IDC_BEVEL_INIT_STEEL1, IDC_BEVEL_INIT_STEEL2}) {
    GearMaterial m;
    enable(GrindingOf(combo), m_expanded && ReadSelected(combo, m) && m.grindingFactor != 1.0);
  }
}

void CdlgBevelInit::ShowScheme(int index) {
  m_scheme = index;
  if (m_schemeBar.GetSafeHwnd()) {
    // The button is made again with its new picture.
    CToolBarCtrl& bar = m_schemeBar.GetToolBarCtrl();
    bar.DeleteButton(0);
    TBBUTTON button{};
    button.iBitmap = index;
    button.idCommand = static_cast<int>(ID_SCHEME_BUTTON);
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = TBSTYLE_BUTTON;
    bar.AddButtons(1, &button);
    return;
  }
  CreateSingleButtonToolbar(m_schemeBar, this, IDC_BEVEL_INIT_SCHEME, index, ID_SCHEME_BUTTON, &m_schemes);
}

void CdlgBevelInit::OnKinematicScheme() {
  int chosen = -1;
  {
    CdlgToolBar popup(kBevelSchemes, this, TRUE, 0, 0);
    chosen = static_cast<int>(popup.DoModal());
  }
  // Closed without a choice: the scheme stays.
  if (chosen >= 0)
    ShowScheme(chosen);
}

// ---- Commands ----

BOOL CdlgBevelInit::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  switch (id) {
  case ID_GEAR_HELP: ShowGearHelp(u"KYR_HELP_GEARS_BEVELCALC_INIT", nullptr); return TRUE;
  case ID_PINION_STEEL_LIST: OnSteelList(IDC_BEVEL_INIT_STEEL1); return TRUE;
  case ID_GEAR_STEEL_LIST: OnSteelList(IDC_BEVEL_INIT_STEEL2); return TRUE;
  case ID_SCHEME_BUTTON: OnKinematicScheme(); return TRUE;
  default: break;
  }
  if (code == CBN_SELCHANGE) {
    if (id == IDC_BEVEL_INIT_GEAR_TYPE) {
      OnSelchangeGearType();
      return TRUE;
    }
    if (id == IDC_BEVEL_INIT_STEEL1 || id == IDC_BEVEL_INIT_STEEL2) {
      OnSelchangeSteel(id);
      return TRUE;
    }
  }
  if (code == BN_CLICKED && id == IDC_BEVEL_INIT_MORE) {
    OnMore();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_BEVEL_INIT_REVERSING) {
    UpdateControls();
    return TRUE;
  }
  if (code == EN_KILLFOCUS && m_mirroring &&
      (id == IDC_BEVEL_INIT_N2 || id == IDC_BEVEL_INIT_T2 || id == IDC_BEVEL_INIT_LIFE)) {
    const UINT mirror = id == IDC_BEVEL_INIT_N2   ? IDC_BEVEL_INIT_N_R2
                        : id == IDC_BEVEL_INIT_T2 ? IDC_BEVEL_INIT_T_R2
                                                  : IDC_BEVEL_INIT_L_HR;
    CString text;
    GetDlgItemText(static_cast<int>(id), text);
    SetDlgItemText(static_cast<int>(mirror), text);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgBevelInit::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_NEEDTEXTW && !(reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags & TTF_IDISHWND)) {
    const UINT_PTR command = header->idFrom;
    UINT tip = 0;
    if (command == ID_GEAR_HELP)
      tip = IDS_TIP_HELP;
    else if (command == ID_PINION_STEEL_LIST || command == ID_GEAR_STEEL_LIST)
      tip = IDS_TIP_SELECT_FROM_DATABASE;
    if (tip) {
      header->idFrom = tip;
      const BOOL shown = GearToolTipText(header, pResult);
      header->idFrom = command;
      if (shown)
        return TRUE;
    }
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgBevelInit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    ShowGearHelp(u"KYR_HELP_GEARS_BEVELCALC_INIT", GetSafeHwnd());
    return TRUE;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

bool CdlgBevelInit::CheckNumbers() {
  for (const NumericField& field : kNumbers) {
    CString text;
    GetDlgItemText(static_cast<int>(field.edit), text);
    if (!IsRealText(text)) {
      KyrStringW message;
      message.Format(LoadKyrString(IDS_FIELD_NOT_A_NUMBER), field.label);
      GearMessageBox(GetSafeHwnd(), message, true);
      GotoDlgCtrl(GetDlgItem(static_cast<int>(field.edit)));
      return false;
    }
  }
  return true;
}

HRESULT CdlgBevelInit::StoreInitialData() {
  HRESULT hr = S_OK;
  auto set = [&](const KYRVariant& value, int id) {
    if (SUCCEEDED(hr))
      hr = m_calculator->setValue(value, id);
  };
  for (const NumericField& field : kNumbers) {
    CString text;
    GetDlgItemText(static_cast<int>(field.edit), text);
    set(KYRVariant(ParseReal(text) * field.factor), field.id);
  }
  set(KYRVariant(static_cast<LONG>(SendDlgItemMessage(IDC_BEVEL_INIT_GEAR_TYPE, CB_GETCURSEL) == 1 ? 3 : 0)),
      P_GearType_i);
  set(KYRVariant(static_cast<LONG>(SendDlgItemMessage(IDC_BEVEL_INIT_LOADING, CB_GETCURSEL))), P_LoadingRegime_i);
  set(KYRVariant(static_cast<LONG>(SendDlgItemMessage(IDC_BEVEL_INIT_BEARINGS, CB_GETCURSEL))), P_BearingType_i);
  set(KYRVariant(static_cast<LONG>(m_scheme)), P_Scheme_i);
  for (const CheckField& check : kChecks)
    set(KYRVariant(IsDlgButtonChecked(static_cast<int>(check.box)) == BST_CHECKED), check.id);
  set(KYRVariant(SendDlgItemMessage(IDC_BEVEL_INIT_CLEAN1, CB_GETCURSEL) == kGrindingFinishing), P_Clean1_i);
  set(KYRVariant(SendDlgItemMessage(IDC_BEVEL_INIT_CLEAN2, CB_GETCURSEL) == kGrindingFinishing), P_Clean2_i);
  for (int side = 0; side < 2; ++side) {
    GearMaterial m;
    if (ReadSelected(side == 0 ? IDC_BEVEL_INIT_STEEL1 : IDC_BEVEL_INIT_STEEL2, m))
      MaterialToParams(*m_calculator, m, side, hr);
  }
  return hr;
}

void CdlgBevelInit::SaveDialogPlacement() {
  if (!gpKyContext)
    return;
  gpKyContext->leaveModalDialog();
  if (IKySettingsSection* section = gpKyContext->getSettingsSection(kGearSettingsSection)) {
    section->saveWindowPlacement(kPlacementKey, this);
    section->setIntValue(kStatusKey, m_expanded ? 1 : 0);
    section->release();
  }
}

void CdlgBevelInit::OnOK() {
  if (SelectedRow(IDC_BEVEL_INIT_STEEL1) == -1 || SelectedRow(IDC_BEVEL_INIT_STEEL2) == -1) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_MATERIAL_NOT_SELECTED), true);
    return;
  }
  if (!CheckNumbers())
    return;
  // The parameters as they were, for a value the calculator refuses half-way.
  IKyrStream* saved = nullptr;
  if (FAILED(kyrCreateStream(&saved, 0)) || !saved || FAILED(m_calculator->save(saved))) {
    if (saved)
      saved->Release();
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_ERROR), true);
    return;
  }
  const HRESULT hr = StoreInitialData();
  if (FAILED(hr)) {
    saved->seek(0, KYRSTM_SEEK_START);
    m_calculator->load(saved);
    saved->Release();
    KyrStringW text;
    if (!m_calculator->getErrorText(&text, hr) || text.IsEmpty())
      text = LoadKyrString(IDS_ERROR);
    GearMessageBox(GetSafeHwnd(), text, true);
    return;
  }
  saved->Release();
  SaveDialogPlacement();
  EndDialog(IDOK);
}

void CdlgBevelInit::OnCancel() {
  SaveDialogPlacement();
  EndDialog(IDCANCEL);
}
