#include "BevelGear/BevelGeomDialog.h"

#include "Accuracy/AccuracyGrade.h"
#include "BevelGear/KyBevelGearCalcIds.h"
#include "BevelGear/KyBevelGearGeomIds.h"
#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/EditMenu.h"
#include "Dialogs/GearDialogBase.h"
#include "Frame/CogwiseModule.h"
#include "Resources/resource.h"

#include <KyrStream.h>

#include <cmath>
#include <iterator>

using namespace BevelGeom;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr const WCHAR* kPlacementKey = u"dlgBevelGearGeom";
constexpr const WCHAR* kStatusKey = u"dlgBevelGearGeomStatus";
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_GEARS_BEVELGEOM_INIT";

// The strength analysis's values the link copies.
constexpr int kStrengthGearType = BevelCalc::P_GearType_i;
constexpr int kStrengthBeta = BevelCalc::P_BETA_n_i;
constexpr int kStrengthSum = BevelCalc::P_SUM_i;
constexpr int kStrengthReducing = BevelCalc::P_Reducing_i;

// The measured-section radios and their edit pairs.
struct SectionPair {
  UINT radio, first, second;
};
constexpr SectionPair kSections[] = {
    {IDC_BG_BY_R_X, IDC_BG_R_X1, IDC_BG_R_X2},
    {IDC_BG_BY_D_AE, IDC_BG_D_AE1, IDC_BG_D_AE2},
    {IDC_BG_BY_L_X, IDC_BG_L_X1, IDC_BG_L_X2},
};

bool Defined(double value) { return value != KYRCLC_UNDEFINED; }

// "%g" of a value, or an empty text for one that does not apply.
KyrStringW RealOrEmpty(double value) { return Defined(value) ? FormatNumberG(value) : KyrStringW(); }
// "%g" of a value, or "0" for one that does not apply.
KyrStringW RealOrZero(double value) { return FormatNumberG(Defined(value) ? value : 0.0); }

bool IsModuleCommand(UINT command) {
  return (command >= ID_SERIES1_FIRST && command < ID_SERIES1_FIRST + std::size(kModuleSeries1)) ||
         (command >= ID_SERIES2_FIRST && command < ID_SERIES2_FIRST + std::size(kModuleSeries2));
}

// A number field the store reads: its edit and the label an error names.
struct NumberField {
  UINT edit;
  const WCHAR* label;
};

} // namespace

CdlgBevelGeom::CdlgBevelGeom(IKyBevelGearGeom* calculator, CWnd* parent)
    : CKyrDialog(IDD_BEVEL_GEOM, parent), m_calculator(calculator) {
  if (m_calculator)
    m_calculator->AddRef();
}

CdlgBevelGeom::~CdlgBevelGeom() {
  if (m_calculator)
    m_calculator->Release();
}

// ---- Small helpers ----

KYRVariant CdlgBevelGeom::Value(int id) {
  KYRVariant v;
  m_calculator->getValue(&v, id);
  return v;
}

CString CdlgBevelGeom::DisplayText(int id) {
  KYRVariant display;
  if (!m_calculator->getValueText(&display, id))
    return CString();
  switch (display.GetType()) {
  case KYRVT_INT: {
    KyrStringW text;
    text.Format(u"%d", static_cast<int>(display.GetInt()));
    return CString(static_cast<const WCHAR*>(text));
  }
  case KYRVT_DOUBLE: return CString(static_cast<const WCHAR*>(FormatNumberG(display.GetDouble())));
  default: return CString(static_cast<const WCHAR*>(display.ToString()));
  }
}

CString CdlgBevelGeom::Text(UINT id) {
  CString text;
  GetDlgItemText(static_cast<int>(id), text);
  return text;
}

void CdlgBevelGeom::SetText(UINT id, const WCHAR* text) { SetDlgItemText(static_cast<int>(id), text); }

void CdlgBevelGeom::Enable(UINT id, bool on) {
  if (CWnd* control = GetDlgItem(static_cast<int>(id)))
    control->EnableWindow(on);
}

bool CdlgBevelGeom::IsWritable(UINT id) {
  CWnd* edit = GetDlgItem(static_cast<int>(id));
  return edit && !(edit->GetStyle() & ES_READONLY);
}

void CdlgBevelGeom::SetWritable(UINT id, bool on) {
  SendDlgItemMessage(static_cast<int>(id), EM_SETREADONLY, on ? FALSE : TRUE);
}

void CdlgBevelGeom::SaveAndLock(UINT id) {
  if (IsWritable(id))
    m_saved[id] = Text(id);
  SetText(id, u"");
  SetWritable(id, false);
}

void CdlgBevelGeom::RestoreAndUnlock(UINT id) {
  // A writable edit shows its own text already.
  if (!IsWritable(id))
    SetText(id, m_saved[id]);
  SetWritable(id, true);
}

bool CdlgBevelGeom::Checked(UINT id) { return IsDlgButtonChecked(static_cast<int>(id)) == BST_CHECKED; }

bool CdlgBevelGeom::CircularTeeth() { return SendDlgItemMessage(IDC_BG_GEAR_TYPE, CB_GETCURSEL) == 1; }

// ---- Opening ----

BOOL CdlgBevelGeom::OnInitDialog() {
  CKyrDialog::OnInitDialog();
  InitGearDialog(*this, IDD_BEVEL_GEOM, IDS_BEVEL_GEOM_TITLE, kPlacementKey, GearLayout::Extended);
  if (gpKyContext)
    if (IKySettingsSection* section = gpKyContext->getSettingsSection(kGearSettingsSection)) {
      int status = 0;
      if (SUCCEEDED(section->getInt(kStatusKey, &status)))
        m_expanded = status != 0;
      section->release();
    }

  CreateSingleButtonToolbar(m_pickBar, this, IDC_BG_PICK_BAR, kImagePickAnalysis, ID_PICK_ANALYSIS, nullptr);
  CreateSingleButtonToolbar(m_helpBar, this, IDC_BG_HELP_BAR, kImageHelp, ID_GEAR_HELP, nullptr);

  m_link.Open(IID_IKyBevelGearCalc);
  m_link.Fill(*this, IDC_BG_ANALYSIS);

  auto fill = [this](UINT combo, std::initializer_list<UINT> words) {
    SendDlgItemMessage(static_cast<int>(combo), CB_RESETCONTENT);
    for (UINT word : words)
      SendDlgItemMessage(static_cast<int>(combo), CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(static_cast<const WCHAR*>(LoadKyrString(word))));
  };
  fill(IDC_BG_GEAR_TYPE, {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_CIRCULAR});
  fill(IDC_BG_FINISHING, {IDS_BEVEL_FINISHING_ONE_SIDE, IDS_BEVEL_FINISHING_TWO_SIDE, IDS_BEVEL_FINISHING_ROTARY});

  m_expanded = !m_expanded;
  OnMore();

  LoadControls();
  UpdateMoreControls();

  // Undo, separator, First series, Second series, separator, Cut, Copy, Paste, Delete,
  // separator, Select all.
  if (m_moduleMenu.CreateEditMenu())
    m_moduleMenu.AddStandardValues();

  const kyrWorkID parent = Value(G_ParentID).GetWorkId();
  if (!kyrIsNullWorkID(parent))
    SelectAnalysisById(parent);
  return TRUE;
}

void CdlgBevelGeom::LoadControls() {
  for (UINT id :
       {IDC_BG_BETA,  IDC_BG_SUM,  IDC_BG_M_E,  IDC_BG_M_N,   IDC_BG_M_TE,  IDC_BG_WIDTH, IDC_BG_ACCURACY, IDC_BG_D_0,
        IDC_BG_ALPHA, IDC_BG_HEAD, IDC_BG_GAP,  IDC_BG_Z1,    IDC_BG_Z2,    IDC_BG_X1,    IDC_BG_X2,       IDC_BG_XT1,
        IDC_BG_XT2,   IDC_BG_R_X1, IDC_BG_R_X2, IDC_BG_D_AE1, IDC_BG_D_AE2, IDC_BG_L_X1,  IDC_BG_L_X2})
    SendDlgItemMessage(static_cast<int>(id), EM_LIMITTEXT, 10);

  SetText(IDC_BG_SUM, DisplayText(G_SUM_i));
  SetText(IDC_BG_BETA, DisplayText(G_BETA_n_i));
  SetText(IDC_BG_M_E, RealOrEmpty(Value(G_m_e_i).GetDouble()));
  const double mn = Value(G_m_n_i).GetDouble();
  SetText(IDC_BG_M_N, RealOrEmpty(mn));
  SetText(IDC_BG_M_TE, RealOrEmpty(Value(G_m_te_i).GetDouble()));
  SetText(IDC_BG_WIDTH, DisplayText(G_b_i));
  SetText(IDC_BG_ACCURACY, DisplayText(G_Acc_i));
  SetText(IDC_BG_D_0, RealOrEmpty(Value(G_d_0_i).GetDouble()));
  SetText(IDC_BG_ALPHA, DisplayText(G_a_i));
  SetText(IDC_BG_HEAD, DisplayText(G_h_star_a_i));
  SetText(IDC_BG_GAP, DisplayText(G_c_star_i));
  SetText(IDC_BG_Z1, DisplayText(G_z1_i));
  SetText(IDC_BG_Z2, DisplayText(G_z2_i));
  const double x1 = Value(G_x1_i).GetDouble();
  SetText(IDC_BG_X1, RealOrZero(x1));
  SetText(IDC_BG_X2, RealOrZero(Value(G_x2_i).GetDouble()));
  const double xt1 = Value(G_x_TAU1_i).GetDouble();
  SetText(IDC_BG_XT1, RealOrZero(xt1));
  SetText(IDC_BG_XT2, RealOrZero(Value(G_x_TAU2_i).GetDouble()));
  const double rx2 = Value(G_R_x2_i).GetDouble();
  const double lx1 = Value(G_l_x1_i).GetDouble();
  const double lx2 = Value(G_l_x2_i).GetDouble();
  SetText(IDC_BG_R_X1, RealOrZero(Value(G_R_x1_i).GetDouble()));
  SetText(IDC_BG_R_X2, RealOrZero(rx2));
  SetText(IDC_BG_D_AE1, RealOrZero(Value(G_dp_ae1_i).GetDouble()));
  SetText(IDC_BG_D_AE2, RealOrZero(Value(G_dp_ae2_i).GetDouble()));
  SetText(IDC_BG_L_X1, RealOrZero(lx1));
  SetText(IDC_BG_L_X2, RealOrZero(lx2));

  const LONG type = Value(G_GearType_i).GetInt();
  SendDlgItemMessage(IDC_BG_GEAR_TYPE, CB_SETCURSEL, type != 0 ? 1 : 0);
  const LONG form = Value(G_CogForm_i).GetInt();
  m_savedForm = form == 1 ? 0 : form == 2 ? 1 : 2;
  SendDlgItemMessage(IDC_BG_COG_FORM, CB_SETCURSEL, static_cast<WPARAM>(m_savedForm));
  const LONG finishing = Value(G_FinishingMethod_i).GetInt();
  SendDlgItemMessage(IDC_BG_FINISHING, CB_SETCURSEL,
                     static_cast<WPARAM>(finishing >= 0 && finishing <= 2 ? finishing : 2));
  CheckDlgButton(IDC_BG_REDUCING, Value(G_Reducing_i).GetBool() ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_BG_OUTER_SECTION, lx1 == 0.0 && lx2 == 0.0 ? BST_CHECKED : BST_UNCHECKED);
  const UINT section = Defined(lx1) ? IDC_BG_BY_L_X : Defined(rx2) ? IDC_BG_BY_R_X : IDC_BG_BY_D_AE;
  CheckRadioButton(IDC_BG_BY_R_X, IDC_BG_BY_D_AE, static_cast<int>(section));
  CheckRadioButton(IDC_BG_NORMAL_PITCH, IDC_BG_FACE_PITCH,
                   static_cast<int>(Defined(mn) ? IDC_BG_NORMAL_PITCH : IDC_BG_FACE_PITCH));
  CheckDlgButton(IDC_BG_DISPLACEMENT, Defined(x1) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_BG_THICKNESS, Defined(xt1) ? BST_CHECKED : BST_UNCHECKED);
  // The standard contour only for exactly these values: 20 degrees, 1, and 0.2 or 0.25 by type.
  const double alpha = Value(G_a_i).GetDouble();
  const double head = Value(G_h_star_a_i).GetDouble();
  const double gap = Value(G_c_star_i).GetDouble();
  const bool standard =
      alpha == 0.3490658503988659 && head == 1.0 && ((type == 0 && gap == 0.2) || (type == 3 && gap == 0.25));
  CheckDlgButton(IDC_BG_STANDARD, standard ? BST_CHECKED : BST_UNCHECKED);

  OnStandardContour();
  OnMeasuredSectionKind();
  OnOuterSection();
  OnPitchKind();
  OnSelchangeGearType();
  OnPairCheck(IDC_BG_DISPLACEMENT, IDC_BG_X1, IDC_BG_X2);
  OnPairCheck(IDC_BG_THICKNESS, IDC_BG_XT1, IDC_BG_XT2);
}

// ---- The analysis link ----

kyrWorkID CdlgBevelGeom::SelectedAnalysis() { return m_link.Selected(*this, IDC_BG_ANALYSIS); }

void CdlgBevelGeom::SelectAnalysisById(const kyrWorkID& id) {
  if (m_link.Select(*this, IDC_BG_ANALYSIS, id))
    OnSelchangeAnalysis();
}

void CdlgBevelGeom::OnSelchangeAnalysis() {
  const kyrWorkID id = SelectedAnalysis();
  if (kyrIsNullWorkID(id)) {
    // The copies stay; the fields are the user's again.
    if (CircularTeeth()) {
      for (UINT control : {IDC_BG_BETA, IDC_BG_NORMAL_PITCH, IDC_BG_FACE_PITCH})
        Enable(control, true);
      Enable(Checked(IDC_BG_NORMAL_PITCH) ? IDC_BG_M_N : IDC_BG_M_TE, true);
    } else {
      Enable(IDC_BG_M_E, true);
    }
    for (UINT control :
         {IDC_BG_GEAR_TYPE, IDC_BG_M_N, IDC_BG_M_TE, IDC_BG_SUM, IDC_BG_WIDTH, IDC_BG_REDUCING, IDC_BG_Z1, IDC_BG_Z2})
      Enable(control, true);
    Enable(IDC_BG_X1, Checked(IDC_BG_DISPLACEMENT));
    Enable(IDC_BG_X2, Checked(IDC_BG_DISPLACEMENT));
    Enable(IDC_BG_DISPLACEMENT, true);
    Enable(IDC_BG_XT1, Checked(IDC_BG_THICKNESS));
    Enable(IDC_BG_XT2, Checked(IDC_BG_THICKNESS));
    Enable(IDC_BG_THICKNESS, true);
    return;
  }
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis = m_link.Analysis(id);
  if (!analysis)
    return;
  auto value = [&analysis](int param) {
    KYRVariant v;
    analysis->getValue(&v, param);
    return v;
  };
  const bool circular = value(kStrengthGearType).GetInt() != 0;
  SetWritable(IDC_BG_BETA, true);
  if (circular) {
    SendDlgItemMessage(IDC_BG_GEAR_TYPE, CB_SETCURSEL, 1);
    SendDlgItemMessage(IDC_BG_COG_FORM, CB_SETCURSEL, static_cast<WPARAM>(m_savedForm));
    Enable(IDC_BG_COG_FORM, true);
    SetText(IDC_BG_BETA, FormatNumberG(value(kStrengthBeta).GetDouble() / kDegree));
    SetText(IDC_BG_M_N, FormatNumberG(value(BevelCalc::P_m_n).GetDouble()));
    SetWritable(IDC_BG_M_N, true);
    SetText(IDC_BG_M_TE, u"");
    SetWritable(IDC_BG_M_TE, false);
    CheckRadioButton(IDC_BG_NORMAL_PITCH, IDC_BG_FACE_PITCH, IDC_BG_NORMAL_PITCH);
  } else {
    if (CircularTeeth())
      m_savedForm = static_cast<int>(SendDlgItemMessage(IDC_BG_COG_FORM, CB_GETCURSEL));
    SendDlgItemMessage(IDC_BG_GEAR_TYPE, CB_SETCURSEL, 0);
    SendDlgItemMessage(IDC_BG_COG_FORM, CB_SETCURSEL, 0);
    Enable(IDC_BG_COG_FORM, false);
    SetText(IDC_BG_BETA, u"0");
    SetText(IDC_BG_M_E, FormatNumberG(value(BevelCalc::P_m_e).GetDouble()));
  }
  Enable(IDC_BG_D_0, circular);
  for (UINT control :
       {IDC_BG_GEAR_TYPE, IDC_BG_BETA, IDC_BG_M_E, IDC_BG_M_N, IDC_BG_M_TE, IDC_BG_NORMAL_PITCH, IDC_BG_FACE_PITCH})
    Enable(control, false);
  SetText(IDC_BG_SUM, FormatNumberG(value(kStrengthSum).GetDouble() / kDegree));
  SetText(IDC_BG_WIDTH, FormatNumberG(value(BevelCalc::P_b).GetDouble()));
  CheckDlgButton(IDC_BG_REDUCING, value(kStrengthReducing).GetBool() ? BST_CHECKED : BST_UNCHECKED);
  const struct {
    UINT edit;
    int param;
  } copies[] = {{IDC_BG_Z1, BevelCalc::P_z1}, {IDC_BG_Z2, BevelCalc::P_z2},      {IDC_BG_X1, BevelCalc::P_x1},
                {IDC_BG_X2, BevelCalc::P_x2}, {IDC_BG_XT1, BevelCalc::P_x_TAU1}, {IDC_BG_XT2, BevelCalc::P_x_TAU2}};
  for (const auto& copy : copies) {
    SetText(copy.edit, FormatNumberG(value(copy.param).GetDouble()));
    SetWritable(copy.edit, true);
  }
  for (UINT control :
       {IDC_BG_SUM, IDC_BG_WIDTH, IDC_BG_REDUCING, IDC_BG_Z1, IDC_BG_Z2, IDC_BG_X1, IDC_BG_X2, IDC_BG_XT1, IDC_BG_XT2})
    Enable(control, false);
  for (UINT box : {IDC_BG_DISPLACEMENT, IDC_BG_THICKNESS}) {
    CheckDlgButton(static_cast<int>(box), BST_CHECKED);
    Enable(box, false);
  }
  OnStandardContour();
}

void CdlgBevelGeom::OnPickAnalysis() {
  const kyrWorkID before = SelectedAnalysis();
  kyrWorkID chosen = before;
  if (m_link.Pick(*this, IDC_BG_ANALYSIS, chosen) && !(chosen == before))
    OnSelchangeAnalysis();
}

// ---- The devices ----

void CdlgBevelGeom::OnSelchangeGearType() {
  if (CircularTeeth()) {
    RestoreAndUnlock(IDC_BG_BETA);
    for (UINT control : {IDC_BG_NORMAL_PITCH, IDC_BG_FACE_PITCH, IDC_BG_M_N, IDC_BG_M_TE, IDC_BG_D_0})
      Enable(control, true);
    SendDlgItemMessage(IDC_BG_COG_FORM, CB_SETCURSEL, static_cast<WPARAM>(m_savedForm));
    Enable(IDC_BG_COG_FORM, true);
    Enable(IDC_BG_M_E, false);
    OnPitchKind();
    if (Checked(IDC_BG_STANDARD))
      SetText(IDC_BG_GAP, FormatNumberG(0.25));
  } else {
    if (IsWritable(IDC_BG_BETA))
      m_saved[IDC_BG_BETA] = Text(IDC_BG_BETA);
    SetText(IDC_BG_BETA, u"0");
    SetWritable(IDC_BG_BETA, false);
    for (UINT control : {IDC_BG_NORMAL_PITCH, IDC_BG_FACE_PITCH, IDC_BG_M_N, IDC_BG_M_TE, IDC_BG_D_0})
      Enable(control, false);
    if (CWnd* form = GetDlgItem(IDC_BG_COG_FORM); form && form->IsWindowEnabled())
      m_savedForm = static_cast<int>(SendDlgItemMessage(IDC_BG_COG_FORM, CB_GETCURSEL));
    SendDlgItemMessage(IDC_BG_COG_FORM, CB_SETCURSEL, 0);
    Enable(IDC_BG_COG_FORM, false);
    Enable(IDC_BG_M_E, true);
    if (Checked(IDC_BG_STANDARD))
      SetText(IDC_BG_GAP, FormatNumberG(0.2));
  }
}

void CdlgBevelGeom::OnPitchKind() {
  const bool normal = Checked(IDC_BG_NORMAL_PITCH);
  SaveAndLock(normal ? IDC_BG_M_TE : IDC_BG_M_N);
  RestoreAndUnlock(normal ? IDC_BG_M_N : IDC_BG_M_TE);
}

void CdlgBevelGeom::OnPairCheck(UINT box, UINT first, UINT second) {
  for (UINT edit : {first, second})
    if (Checked(box))
      RestoreAndUnlock(edit);
    else
      SaveAndLock(edit);
}

void CdlgBevelGeom::OnStandardContour() {
  const bool standard = Checked(IDC_BG_STANDARD);
  for (UINT edit : {IDC_BG_ALPHA, IDC_BG_HEAD, IDC_BG_GAP})
    SetWritable(edit, !standard);
  if (standard) {
    SetText(IDC_BG_ALPHA, u"20");
    SetText(IDC_BG_HEAD, u"1");
    SetText(IDC_BG_GAP, FormatNumberG(CircularTeeth() ? 0.25 : 0.2));
  }
}

void CdlgBevelGeom::OnMeasuredSectionKind() {
  for (const SectionPair& pair : kSections)
    if (!Checked(pair.radio)) {
      SaveAndLock(pair.first);
      SaveAndLock(pair.second);
    }
  for (const SectionPair& pair : kSections)
    if (Checked(pair.radio)) {
      RestoreAndUnlock(pair.first);
      RestoreAndUnlock(pair.second);
    }
}

void CdlgBevelGeom::OnOuterSection() {
  if (Checked(IDC_BG_OUTER_SECTION)) {
    for (const SectionPair& pair : kSections) {
      SaveAndLock(pair.first);
      SaveAndLock(pair.second);
      Enable(pair.radio, false);
    }
    CheckRadioButton(IDC_BG_BY_R_X, IDC_BG_BY_D_AE, IDC_BG_BY_L_X);
    SetText(IDC_BG_L_X1, u"0");
    SetText(IDC_BG_L_X2, u"0");
  } else {
    OnMeasuredSectionKind();
    for (const SectionPair& pair : kSections)
      Enable(pair.radio, true);
  }
}

void CdlgBevelGeom::UpdateMoreControls() {
  for (const SectionPair& pair : kSections) {
    Enable(pair.first, m_expanded);
    Enable(pair.second, m_expanded);
    Enable(pair.radio, m_expanded && !Checked(IDC_BG_OUTER_SECTION));
  }
  Enable(IDC_BG_OUTER_SECTION, m_expanded);
}

void CdlgBevelGeom::OnMore() {
  m_expanded = !m_expanded;
  if (CWnd* bottom = GetDlgItem(m_expanded ? static_cast<int>(IDC_BG_L_X2) : IDOK)) {
    CRect window, client, r;
    GetWindowRect(&window);
    GetClientRect(&client);
    bottom->GetWindowRect(&r);
    ScreenToClient(&r);
    const int nonClient = window.Height() - client.Height();
    SetWindowPos(nullptr, 0, 0, window.Width(), nonClient + r.bottom + 4, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetText(IDC_BG_MORE, LoadKyrString(m_expanded ? IDS_LESS : IDS_MORE));
  UpdateMoreControls();
}

// ---- Messages ----

BOOL CdlgBevelGeom::PreTranslateMessage(MSG* pMsg) {
  if (pMsg && pMsg->message == WM_RBUTTONDOWN && m_moduleMenu.GetSafeHmenu())
    for (UINT id : {IDC_BG_M_E, IDC_BG_M_N})
      if (pMsg->hwnd == ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) {
        m_popupEdit = id;
        CWnd* edit = GetDlgItem(static_cast<int>(id));
        edit->SetFocus();
        m_moduleMenu.UpdateEditMenu(edit);
        POINT at{};
        ::GetCursorPos(&at);
        ::TrackPopupMenu(m_moduleMenu.GetSafeHmenu(), TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, GetSafeHwnd(),
                         nullptr);
        return TRUE;
      }
  return CKyrDialog::PreTranslateMessage(pMsg);
}

BOOL CdlgBevelGeom::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (m_popupEdit && m_moduleMenu.ExecuteEditCommand(id, GetDlgItem(static_cast<int>(m_popupEdit)))) {
    m_popupEdit = 0;
    return TRUE;
  }
  if (IsModuleCommand(id)) {
    if (CWnd* edit = m_popupEdit ? GetDlgItem(static_cast<int>(m_popupEdit)) : nullptr)
      m_moduleMenu.ChooseStandardValue(id, edit);
    m_popupEdit = 0;
    return TRUE;
  }
  if (id == ID_GEAR_HELP) {
    ShowGearHelp(kHelpTopic, nullptr);
    return TRUE;
  }
  if (id == ID_PICK_ANALYSIS) {
    OnPickAnalysis();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == IDC_BG_GEAR_TYPE) {
    OnSelchangeGearType();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == IDC_BG_ANALYSIS) {
    OnSelchangeAnalysis();
    return TRUE;
  }
  if (code == BN_CLICKED) {
    switch (id) {
    case IDC_BG_MORE: OnMore(); return TRUE;
    case IDC_BG_OUTER_SECTION: OnOuterSection(); return TRUE;
    case IDC_BG_BY_R_X:
    case IDC_BG_BY_D_AE:
    case IDC_BG_BY_L_X:
      CheckRadioButton(IDC_BG_BY_R_X, IDC_BG_BY_D_AE, static_cast<int>(id));
      OnMeasuredSectionKind();
      return TRUE;
    case IDC_BG_NORMAL_PITCH:
    case IDC_BG_FACE_PITCH:
      CheckRadioButton(IDC_BG_NORMAL_PITCH, IDC_BG_FACE_PITCH, static_cast<int>(id));
      OnPitchKind();
      return TRUE;
    case IDC_BG_DISPLACEMENT: OnPairCheck(IDC_BG_DISPLACEMENT, IDC_BG_X1, IDC_BG_X2); return TRUE;
    case IDC_BG_THICKNESS: OnPairCheck(IDC_BG_THICKNESS, IDC_BG_XT1, IDC_BG_XT2); return TRUE;
    case IDC_BG_STANDARD: OnStandardContour(); return TRUE;
    default: break;
    }
  }
  return CKyrDialog::OnCommand(wParam, lParam);
}

BOOL CdlgBevelGeom::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_NEEDTEXTW && !(reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags & TTF_IDISHWND)) {
    const UINT_PTR command = header->idFrom;
    const UINT tip = command == ID_GEAR_HELP ? IDS_TIP_HELP : command == ID_PICK_ANALYSIS ? IDS_TIP_ANALYSIS_WIZARD : 0;
    if (tip) {
      header->idFrom = tip;
      const BOOL shown = GearToolTipText(header, pResult);
      header->idFrom = command;
      if (shown)
        return TRUE;
    }
  }
  return CKyrDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgBevelGeom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HELP) {
    ShowGearHelp(kHelpTopic, GetSafeHwnd());
    return TRUE;
  }
  if (message == WM_DESTROY)
    m_moduleMenu.DestroyMenu();
  return CKyrDialog::WindowProc(message, wParam, lParam);
}

// ---- Closing ----

bool CdlgBevelGeom::CheckValues() {
  auto refuse = [this](UINT edit, UINT message, const WCHAR* label) {
    KyrStringW text;
    if (label)
      text.Format(LoadKyrString(message), label);
    else
      text = LoadKyrString(message);
    GearMessageBox(GetSafeHwnd(), text, true);
    GotoDlgCtrl(GetDlgItem(static_cast<int>(edit)));
    SendDlgItemMessage(static_cast<int>(edit), EM_SETSEL, 0, -1);
    return false;
  };
  // The teeth as they are stored: whole numbers of at least one, the pinion's not above the gear's.
  constexpr const WCHAR* kTeeth = u"Number of teeth";
  for (UINT edit : {IDC_BG_Z1, IDC_BG_Z2})
    if (!IsRealText(Text(edit)))
      return refuse(edit, IDS_FIELD_NOT_A_NUMBER, kTeeth);
  const double z1 = ParseReal(Text(IDC_BG_Z1));
  const double z2 = ParseReal(Text(IDC_BG_Z2));
  if (z1 == 0 || z2 == 0)
    return refuse(IDC_BG_Z1, IDS_TEETH_NUMBERS, nullptr);
  for (UINT edit : {IDC_BG_Z1, IDC_BG_Z2}) {
    const double z = ParseReal(Text(edit));
    if (z < 1 || z != std::floor(z))
      return refuse(edit, IDS_TEETH_NOT_WHOLE, kTeeth);
  }
  if (z1 > z2)
    return refuse(IDC_BG_Z1, IDS_TEETH_NUMBERS, nullptr);
  AccuracyGrade grade{};
  if (!ParseAccuracyGrade(Text(IDC_BG_ACCURACY), grade)) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_ACCURACY_FORM), true);
    return false;
  }
  // Every other number the store reads; the outer pitch and the head diameter may stay empty
  // (not given).
  std::vector<NumberField> fields = {
      {IDC_BG_SUM, u"Angle between axes (deg)"},
      {IDC_BG_BETA, u"Average angle of teeth inclination (deg)"},
      {Checked(IDC_BG_NORMAL_PITCH) ? IDC_BG_M_N : IDC_BG_M_TE,
       Checked(IDC_BG_NORMAL_PITCH) ? u"Average normal pitch" : u"Outer face pitch"},
      {IDC_BG_WIDTH, u"Tooth ring width"},
      {IDC_BG_GAP, u"Coefficient of radial gap"},
      {IDC_BG_HEAD, u"Coefficient of tooth head height"},
      {IDC_BG_ALPHA, u"Angle of profile of initial contour (deg)"},
  };
  if (!Text(IDC_BG_M_E).IsEmpty())
    fields.push_back({IDC_BG_M_E, u"Outer pitch"});
  if (!Text(IDC_BG_D_0).IsEmpty())
    fields.push_back({IDC_BG_D_0, u"Nominal diameter of tooth-cutting head"});
  if (Checked(IDC_BG_DISPLACEMENT)) {
    fields.push_back({IDC_BG_X1, u"Coefficient of displacement"});
    fields.push_back({IDC_BG_X2, u"Coefficient of displacement"});
  }
  if (Checked(IDC_BG_THICKNESS)) {
    fields.push_back({IDC_BG_XT1, u"Coefficient of calculated thickness of tooth change"});
    fields.push_back({IDC_BG_XT2, u"Coefficient of calculated thickness of tooth change"});
  }
  for (const SectionPair& pair : kSections)
    if (Checked(pair.radio)) {
      fields.push_back({pair.first, u"Measured section"});
      fields.push_back({pair.second, u"Measured section"});
    }
  for (const NumberField& field : fields)
    if (!IsRealText(Text(field.edit)))
      return refuse(field.edit, IDS_FIELD_NOT_A_NUMBER, field.label);
  return true;
}

HRESULT CdlgBevelGeom::StoreControls() {
  HRESULT hr = S_OK;
  auto set = [&](const KYRVariant& value, int id) {
    if (SUCCEEDED(hr))
      hr = m_calculator->setValue(value, id);
  };
  auto real = [this](UINT edit) { return KYRVariant(ParseReal(Text(edit))); };
  // An empty optional field is a value not given.
  auto optional = [this](UINT edit) {
    const CString text = Text(edit);
    return KYRVariant(text.IsEmpty() ? KYRCLC_UNDEFINED : ParseReal(text));
  };
  const KYRVariant undefined(KYRCLC_UNDEFINED);
  set(KYRVariant(static_cast<LONG>(CircularTeeth() ? 3 : 0)), G_GearType_i);
  const auto form = SendDlgItemMessage(IDC_BG_COG_FORM, CB_GETCURSEL);
  set(KYRVariant(static_cast<LONG>(form == 0 ? 1 : form == 1 ? 2 : 4)), G_CogForm_i);
  set(KYRVariant(ParseReal(Text(IDC_BG_SUM)) * kDegree), G_SUM_i);
  set(KYRVariant(ParseReal(Text(IDC_BG_BETA)) * kDegree), G_BETA_n_i);
  set(optional(IDC_BG_M_E), G_m_e_i);
  if (Checked(IDC_BG_NORMAL_PITCH)) {
    set(real(IDC_BG_M_N), G_m_n_i);
    set(undefined, G_m_te_i);
  } else {
    set(real(IDC_BG_M_TE), G_m_te_i);
    set(undefined, G_m_n_i);
  }
  set(real(IDC_BG_WIDTH), G_b_i);
  const auto finishing = SendDlgItemMessage(IDC_BG_FINISHING, CB_GETCURSEL);
  set(KYRVariant(static_cast<LONG>(finishing == 0 ? 0 : finishing == 1 ? 1 : 2)), G_FinishingMethod_i);
  set(KYRVariant(static_cast<const WCHAR*>(Text(IDC_BG_ACCURACY))), G_Acc_i);
  set(real(IDC_BG_GAP), G_c_star_i);
  set(real(IDC_BG_HEAD), G_h_star_a_i);
  set(optional(IDC_BG_D_0), G_d_0_i);
  set(KYRVariant(ParseReal(Text(IDC_BG_ALPHA)) * kDegree), G_a_i);
  set(KYRVariant(Checked(IDC_BG_REDUCING)), G_Reducing_i);
  set(real(IDC_BG_Z1), G_z1_i);
  set(real(IDC_BG_Z2), G_z2_i);
  const bool displacement = Checked(IDC_BG_DISPLACEMENT);
  set(displacement ? real(IDC_BG_X1) : undefined, G_x1_i);
  set(displacement ? real(IDC_BG_X2) : undefined, G_x2_i);
  const bool thickness = Checked(IDC_BG_THICKNESS);
  set(thickness ? real(IDC_BG_XT1) : undefined, G_x_TAU1_i);
  set(thickness ? real(IDC_BG_XT2) : undefined, G_x_TAU2_i);
  if (Checked(IDC_BG_BY_L_X)) {
    for (int id : {G_R_x1_i, G_R_x2_i, G_dp_ae1_i, G_dp_ae2_i})
      set(undefined, id);
    set(real(IDC_BG_L_X1), G_l_x1_i);
    set(real(IDC_BG_L_X2), G_l_x2_i);
  } else if (Checked(IDC_BG_BY_R_X)) {
    for (int id : {G_l_x1_i, G_l_x2_i, G_dp_ae1_i, G_dp_ae2_i})
      set(undefined, id);
    set(real(IDC_BG_R_X1), G_R_x1_i);
    set(real(IDC_BG_R_X2), G_R_x2_i);
  } else {
    for (int id : {G_l_x1_i, G_l_x2_i, G_R_x1_i, G_R_x2_i})
      set(undefined, id);
    set(real(IDC_BG_D_AE1), G_dp_ae1_i);
    set(real(IDC_BG_D_AE2), G_dp_ae2_i);
  }
  set(KYRVariant(SelectedAnalysis()), G_ParentID);
  return hr;
}

void CdlgBevelGeom::SaveDialogPlacement() {
  SaveGearDialogPlacement(*this, kPlacementKey);
  if (gpKyContext)
    if (IKySettingsSection* section = gpKyContext->getSettingsSection(kGearSettingsSection)) {
      section->setIntValue(kStatusKey, m_expanded ? 1 : 0);
      section->release();
    }
}

void CdlgBevelGeom::OnOK() {
  if (!CheckValues())
    return;
  if (!StoreOrRestore(GetSafeHwnd(), m_calculator, [this] { return StoreControls(); }))
    return;
  SaveDialogPlacement();
  EndDialog(IDOK);
}

void CdlgBevelGeom::OnCancel() {
  SaveDialogPlacement();
  EndDialog(IDCANCEL);
}
