/*
 * Runs the input dialog that validates a spur gear pair, plus the question it asks when the centre
 * distance does not fit the other inputs. Tables describe the fields to the base dialog, which
 * gets them through kSpurTestLayout. Choosing a design analysis copies its values into the fields
 * and locks them; choosing none unlocks them. On closing, CheckInitialData tests teeth and
 * accuracy, then compares the entered distance with the computed one and may rewrite the distance
 * or the helix angle. StoreMore writes what the layout does not cover. Context menus pass their
 * target edit to OnCommand through m_popupEdit.
 */
#include "SpurGear/SpurTestDialog.h"

#include "Accuracy/AccuracyGrade.h"
#include "Dialogs/DialogToolbar.h"
#include "Dialogs/DialogValues.h"
#include "Dialogs/EditMenu.h"
#include "Dialogs/GearDialogBase.h"
#include "Dialogs/dlgToolBar.h"
#include "Frame/CogwiseModule.h"
#include "GearMath/GearMath.h"
#include "Resources/CogwiseBitmaps.h"
#include "Resources/resource.h"
#include "SpurGear/KySpurGearIds.h"

#include <cmath>
#include <iterator>

using namespace SpurGearIds;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr double kProfileAngle = 0.3490658503988659; // 20 degrees
constexpr double kHelixLow = 0.13962634015954636;    // 8 degrees
constexpr double kHelixHigh = 0.6981317007977318;    // 40 degrees
constexpr double kHelixStart = 0.41887902047863906;  // 24 degrees
constexpr const WCHAR* kHelpTopic = u"KYR_HELP_GEARS_SPURTEST_INIT";
constexpr const WCHAR* kQuestionHelp = u"KYR_HELP_GEARS_SPUR_INITTEST";
constexpr const WCHAR* kQuestionKey = u"dlgInitTest";
constexpr const WCHAR* kTeethLabel = u"Numbers of teeth";

// In the order they are stored.
const GearInitNumber kNumbers[] = {
    {IDC_ST_Z1, kTeethLabel, P_z1_i, 1},
    {IDC_ST_Z2, kTeethLabel, P_z2_i, 1},
    {IDC_ST_B1, u"Rings width", P_b1_i, 1},
    {IDC_ST_B2, u"Rings width", P_b2_i, 1},
    {IDC_ST_M, u"Pitch", P_m_i, 1},
    {IDC_ST_A_W, u"Distance between axes", P_a_w_i, 1},
    {IDC_ST_BETA, u"Angle of teeth inclination", P_BETA_i, kDegree},
    {IDC_ST_N2, u"Rotation frequency of driven gear shaft (1/min)", P_n2_i, 1},
    {IDC_ST_LIFE, u"Required resource (hour)", P_L_h_i, 1},
    {IDC_ST_T2, u"Torque moment on driven gear shaft (Nm)", P_T2_i, 1},
    {IDC_ST_X1, u"Coefficients of initial operating contour displacement", P_x1_i, 1},
    {IDC_ST_X2, u"Coefficients of initial operating contour displacement", P_x2_i, 1},
    {IDC_ST_C1, u"Number of teeth gearings per one revolution of gear", P_c1_i, 1},
    {IDC_ST_C2, u"Number of teeth gearings per one revolution of gear", P_c2_i, 1},
    {IDC_ST_TMAX, u"Divisibly of max moment of motor", P_T_max_T_nom_i, 1},
    {IDC_ST_T_R2, u"Torque moment on driven gear shaft (Nm)", P_T_R2_i, 1},
    {IDC_ST_N_R2, u"Rotation frequenct of driven gear shaft", P_n_R2_i, 1},
    {IDC_ST_L_HR, u"Required resource (hour)", P_L_hR_i, 1},
    {IDC_ST_H_G, u"Coefficient of modification height", P_h_star_g_i, 1},
};

const GearInitCheck kChecks[] = {
    {IDC_ST_POLISHED1, P_Polished1_i}, {IDC_ST_POLISHED2, P_Polished2_i}, {IDC_ST_SWEEP1, P_Sweep1_i},
    {IDC_ST_SWEEP2, P_Sweep2_i},       {IDC_ST_MODIFIED, P_Modified_i},   {IDC_ST_REVERSING, P_Reversing_i},
    {IDC_ST_AUTO_ACC, P_AutoAcc_i},
};

// Straight has to stay first: selection index 0 is tested as the straight type when the angle
// field is enabled and when the centre distance is checked.
constexpr UINT kGearTypes[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRING_BONE};

// These two values have no entry in kSpurTestLayout, so OnInitDialog loads them and StoreMore
// writes them.
constexpr int kAccuracyId = P_Accuracy_i;
constexpr int kParentId = P_ParentID;

// What the link copies from a design analysis: its results for the geometry, its inputs for
// the loads (the ids the two analyses share).
struct LinkedEdit {
  UINT edit;
  int param;
};
constexpr LinkedEdit kLinkedEdits[] = {
    {IDC_ST_Z1, P_z1},
    {IDC_ST_Z2, P_z2},
    {IDC_ST_B1, P_b1},
    {IDC_ST_B2, P_b2},
    {IDC_ST_M, P_m},
    {IDC_ST_A_W, P_a_w},
    {IDC_ST_N2, P_n2_i},
    {IDC_ST_T2, P_T2_i},
    {IDC_ST_LIFE, P_L_h_i},
    {IDC_ST_X1, P_x1},
    {IDC_ST_X2, P_x2},
    {IDC_ST_C1, P_c1_i},
    {IDC_ST_C2, P_c2_i},
    {IDC_ST_T_R2, P_T_R2_i},
    {IDC_ST_L_HR, P_L_hR_i},
    {IDC_ST_N_R2, P_n_R2_i},
    {IDC_ST_TMAX, P_T_max_T_nom_i},
};
// Unlike kChecks this leaves out IDC_ST_AUTO_ACC, so that box is neither copied nor locked by a
// link.
constexpr GearInitCheck kLinkedChecks[] = {
    {IDC_ST_REVERSING, P_Reversing_i}, {IDC_ST_MODIFIED, P_Modified_i},   {IDC_ST_SWEEP1, P_Sweep1_i},
    {IDC_ST_SWEEP2, P_Sweep2_i},       {IDC_ST_POLISHED1, P_Polished1_i}, {IDC_ST_POLISHED2, P_Polished2_i},
};
// Kept out of kLinkedEdits because the copy has to be divided by kDegree before it is shown.
constexpr int kDesignHelix = P_BETA;

// Item k gets the command id first + k and the number itself as its caption, which OnCommand later
// reads back as the text for the edit. A new column starts at multiples of column: with 10, at k =
// 10, 20 and so on. If the menu cannot be created the loop is skipped and null is returned.
template <size_t N> HMENU SeriesMenu(const double (&values)[N], UINT first, size_t column) {
  HMENU menu = ::CreatePopupMenu();
  for (size_t k = 0; menu && k < N; ++k)
    ::AppendMenuW(menu, MF_STRING | (k > 0 && k % column == 0 ? MF_MENUBREAK : 0), first + static_cast<UINT>(k),
                  FormatNumberG(values[k]));
  return menu;
}

// Each range is half open and as long as its series, so a longer series needs free command ids
// after its first one.
bool IsPopupSeriesCommand(UINT command) {
  return (command >= ID_MODULE_SERIES1_FIRST && command < ID_MODULE_SERIES1_FIRST + std::size(kModuleSeries1)) ||
         (command >= ID_MODULE_SERIES2_FIRST && command < ID_MODULE_SERIES2_FIRST + std::size(kModuleSeries2)) ||
         (command >= ID_CENTRE_SERIES_FIRST && command < ID_CENTRE_SERIES_FIRST + std::size(kCentreSeries));
}

} // namespace

// ---- The geometry ----

double SpurCentreDistance(double z1, double z2, double m, double beta, double x1, double x2) {
  // The 20 degree profile angle is turned into the transverse plane; at beta = 0 it stays 20
  // degrees.
  const double at = std::atan(std::tan(kProfileAngle) / std::cos(beta));
  // The displacements widen the working angle through the involute equation. With x1 + x2 = 0 both
  // angles agree and the distance is (z1 + z2) * m / (2 * cos(beta)): 20 and 40 teeth, m = 2 and
  // beta = 0 give 60. The sum of the teeth must not be zero, which CheckInitialData ensures before
  // it asks for a distance.
  const double atw = InverseInvolute(Involute(at) + 2 * (x1 + x2) * std::tan(kProfileAngle) / (z1 + z2));
  return (z1 + z2) * m * std::cos(at) / (2 * std::cos(beta) * std::cos(atw));
}

// Rounds to the nearest hundredth: 100.126 becomes floor(10012.6 + 0.5) = 10013 hundredths, that
// is 100.13.
double RoundCentreDistance(double a) { return std::floor(a / 0.01 + 0.5) * 0.01; }

// Bisects for the angle whose centre distance is a, relying on the distance growing with the
// angle. For 60 teeth in all, m = 2, no displacement and a = 64, a start at 24 degrees gives
// 65.68, too large, so hi becomes 24; 16 degrees gives 62.42, too small, so lo becomes 16; then 20
// is tried, and the search closes in on 20.36. The output corrected is written on success alone.
bool CorrectHelixAngle(double a, double z1, double z2, double m, double beta, double x1, double x2, double& corrected) {
  double lo = kHelixLow;
  double hi = kHelixHigh;
  // An angle at or below the lower bound, such as the 0 of an empty design, starts from the middle
  // of the interval instead.
  double b = beta <= kHelixLow ? kHelixStart : beta;
  // The first step compares at the start angle, whichever it is: from the entered angle's
  // distance the search would move the wrong bound when it starts at 24 degrees.
  double d = a - SpurCentreDistance(z1, z2, m, b, x1, x2);
  int steps = 0;
  // Written as a negated <= so that a NaN distance enters the loop and is refused by the isfinite
  // test; with a plain > the loop would be skipped and the angle reported as found. The tolerance
  // is tighter than the 0.001 of CheckCentreDistance.
  while (!(std::fabs(d) <= 0.0001)) {
    if (d < 0)
      hi = b;
    else
      lo = b;
    // Halving the 8 to 40 degree interval, 0.56 rad, falls below 1e-12 after about 40 steps, so
    // the width test ends a hopeless search long before the step limit.
    b = (lo + hi) / 2;
    d = a - SpurCentreDistance(z1, z2, m, b, x1, x2);
    // An interval this narrow holds no better angle: the distance cannot be reached.
    if (++steps > 100000 || hi - lo < 1e-12 || !std::isfinite(d))
      return false;
  }
  corrected = b;
  return true;
}

// ---- The dialog ----

const GearInitLayout kSpurTestLayout = {
    IDD_SPUR_TEST,
    IDS_SPUR_TEST_INPUT_TITLE,
    u"dlgSpurGearTestInit",
    u"dlgSpurGearTestInitStatus",
    kHelpTopic,
    IDC_ST_GEAR_TYPE,
    kGearTypes,
    3,
    false,
    P_GearType_i,
    IDC_ST_BETA,
    P_BETA_i,
    kNumbers,
    static_cast<int>(std::size(kNumbers)),
    IDC_ST_LOADING,
    P_LoadingRegime_i,
    0,
    0,
    kChecks,
    static_cast<int>(std::size(kChecks)),
    {IDC_ST_STEEL1, IDC_ST_STEEL2},
    {IDC_ST_STEEL1_BAR, IDC_ST_STEEL2_BAR},
    {IDC_ST_STEEL1_TEXT, IDC_ST_STEEL2_TEXT},
    {IDC_ST_CLEAN1, IDC_ST_CLEAN2},
    {P_Clean1_i, P_Clean2_i},
    IDC_ST_MORE,
    IDC_ST_HELP,
    IDC_ST_SCHEME,
    ID_SPUR_SCHEME_BUTTON,
    kSpurSchemes,
    IDB_SPUR_SCHEMES,
    45,
    P_Scheme_i,
    IDC_ST_REVERSING,
    {IDC_ST_N2, IDC_ST_T2, IDC_ST_LIFE},
    {IDC_ST_N_R2, IDC_ST_T_R2, IDC_ST_L_HR},
    {IDC_ST_POLISHED1, IDC_ST_POLISHED2, IDC_ST_SWEEP1, IDC_ST_SWEEP2},
    {{P_Quality1_i, P_H_01_i, P_H_K1_i, P_SIG_Flimb1_i, P_Y_g1_i, P_Y_d1_i, P_S_F1_i, P_SIG_FSt1_i, P_SIG_T1_i, P_BM1_i,
      P_TT1_i, P_H_0U1_i, P_H_KU1_i, P_Comment1_i},
     {P_Quality2_i, P_H_02_i, P_H_K2_i, P_SIG_Flimb2_i, P_Y_g2_i, P_Y_d2_i, P_S_F2_i, P_SIG_FSt2_i, P_SIG_T2_i, P_BM2_i,
      P_TT2_i, P_H_0U2_i, P_H_KU2_i, P_Comment2_i}},
};

CdlgSpurTest::CdlgSpurTest(IKySpurGearTest* calculator, CWnd* parent)
    : CGearInitDialog(kSpurTestLayout, calculator, parent) {}

CdlgSpurTest::~CdlgSpurTest() {}

// An id without a control is passed over, so callers can run through whole tables of ids.
void CdlgSpurTest::Enable(UINT id, bool on) {
  if (CWnd* control = GetDlgItem(static_cast<int>(id)))
    control->EnableWindow(on);
}

// The base class has to set up the fields first, since the code below reads their contents and
// check boxes. The stored link is applied last, because it overwrites and locks fields prepared
// here.
BOOL CdlgSpurTest::OnInitDialog() {
  const BOOL result = CGearInitDialog::OnInitDialog();
  if (!m_manager)
    return result; // no steels: the dialog ends as cancelled
  CreateSingleButtonToolbar(m_pickBar, this, IDC_ST_PICK_BAR, kImagePickAnalysis, ID_PICK_ANALYSIS, nullptr);
  // The list must be filled before the stored parent can be selected in it at the end.
  m_link.Open(IID_IKySpurGearCalc);
  m_link.Fill(*this, IDC_ST_ANALYSIS);

  // Undo, separator, the series, separator, Cut, Copy, Paste, Delete, separator, Select all.
  if (m_moduleMenu.CreateEditMenu()) {
    // Positions 0 and 1 hold Undo and its separator. Inserting at 2, 3 and 4 in rising order
    // pushes the remaining edit commands down and keeps the series in sequence. An inserted
    // submenu belongs to this menu from then on.
    HMENU menu = m_moduleMenu.GetSafeHmenu();
    ::InsertMenuW(menu, 2, MF_BYPOSITION | MF_POPUP,
                  reinterpret_cast<UINT_PTR>(SeriesMenu(kModuleSeries1, ID_MODULE_SERIES1_FIRST, 10)),
                  LoadKyrString(IDS_SERIES1));
    ::InsertMenuW(menu, 3, MF_BYPOSITION | MF_POPUP,
                  reinterpret_cast<UINT_PTR>(SeriesMenu(kModuleSeries2, ID_MODULE_SERIES2_FIRST, 10)),
                  LoadKyrString(IDS_SERIES2));
    ::InsertMenuW(menu, 4, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  }
  if (m_centreMenu.CreateEditMenu()) {
    // There is one series here, so its closing separator goes to position 3 instead of 4.
    HMENU menu = m_centreMenu.GetSafeHmenu();
    ::InsertMenuW(menu, 2, MF_BYPOSITION | MF_POPUP,
                  reinterpret_cast<UINT_PTR>(SeriesMenu(kCentreSeries, ID_CENTRE_SERIES_FIRST, 11)),
                  LoadKyrString(IDS_CENTRE_SERIES));
    ::InsertMenuW(menu, 3, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  }

  SetDlgItemText(IDC_ST_ACCURACY, Value(kAccuracyId).ToString());
  // The modification height shows "0" while the modification is off; its own text comes back.
  GetDlgItemText(IDC_ST_H_G, m_savedHeight);
  // The text must have been saved before this point, or the "0" would replace the user's height
  // for good.
  if (IsDlgButtonChecked(IDC_ST_MODIFIED) != BST_CHECKED) {
    SetDlgItemText(IDC_ST_H_G, u"0");
    Enable(IDC_ST_H_G, false);
  }

  // A null id means that no design analysis was linked, and the fields keep their own stored
  // values.
  const kyrWorkID parent = Value(kParentId).GetWorkId();
  if (!kyrIsNullWorkID(parent))
    SelectAnalysisById(parent);
  return result;
}

// ---- The link ----

kyrWorkID CdlgSpurTest::SelectedAnalysis() { return m_link.Selected(*this, IDC_ST_ANALYSIS); }

// Setting a combo box selection from code sends no CBN_SELCHANGE, so the copying is started here
// by hand, provided the id was found.
void CdlgSpurTest::SelectAnalysisById(const kyrWorkID& id) {
  if (m_link.Select(*this, IDC_ST_ANALYSIS, id))
    OnSelchangeAnalysis();
}

// The selection lives in the combo box, so without a window the answer is false.
bool CdlgSpurTest::Linked() { return GetSafeHwnd() && !kyrIsNullWorkID(SelectedAnalysis()); }

// Brings the fields into line with the selected analysis. Both branches end in UpdateControls,
// which therefore runs after the new texts, checks and enabled states are in place.
void CdlgSpurTest::OnSelchangeAnalysis() {
  const kyrWorkID id = SelectedAnalysis();
  auto enableBars = [this](bool on) {
    for (CToolBar* bar : {&m_pinionBar, &m_gearBar, &m_schemeBar})
      if (bar->GetSafeHwnd())
        bar->EnableWindow(on);
  };
  if (kyrIsNullWorkID(id)) {
    // The copies stay; the fields are the user's again.
    Enable(IDC_ST_STEEL1, true);
    Enable(IDC_ST_STEEL2, true);
    enableBars(true);
    for (const LinkedEdit& linked : kLinkedEdits)
      Enable(linked.edit, true);
    // The angle stays locked for straight teeth, index 0, even when the link is removed.
    Enable(IDC_ST_BETA, SendDlgItemMessage(IDC_ST_GEAR_TYPE, CB_GETCURSEL) != 0);
    for (UINT control : {IDC_ST_GEAR_TYPE, IDC_ST_LOADING})
      Enable(control, true);
    for (const GearInitCheck& check : kLinkedChecks)
      Enable(check.box, true);
    Enable(IDC_ST_H_G, IsDlgButtonChecked(IDC_ST_MODIFIED) == BST_CHECKED);
    UpdateControls();
    return;
  }
  // If the analysis cannot be obtained, the fields keep their contents and their enabled state.
  MComQIPtr<IKyCalculator, &IID_IKyCalculator> analysis = m_link.Analysis(id);
  if (!analysis)
    return;
  auto value = [&analysis](int param) {
    KYRVariant v;
    analysis->getValue(&v, param);
    return v;
  };
  ShowScheme(static_cast<int>(value(P_Scheme_i).GetInt()));
  for (int side = 0; side < 2; ++side) {
    // The indices below follow the order of the material ids in kSpurTestLayout, so the two have
    // to change together. The last of the 14 ids, the comment, is not copied.
    const int* ids = m_layout.material[side];
    GearMaterial m;
    m.name = value(ids[0]).ToString();
    m.surfaceHardness = value(ids[1]).GetDouble();
    m.coreHardness = value(ids[2]).GetDouble();
    m.bendingEnduranceLimit = value(ids[3]).GetDouble();
    m.grindingFactor = value(ids[4]).GetDouble();
    m.strengtheningFactor = value(ids[5]).GetDouble();
    m.bendingSafetyFactor = value(ids[6]).GetDouble();
    m.peakBendingLimit = value(ids[7]).GetDouble();
    m.yieldStress = value(ids[8]).GetDouble();
    m.halfProduct = value(ids[9]).GetInt();
    m.heatTreatment = value(ids[10]).GetInt();
    m.surfaceUnit = value(ids[11]).GetInt();
    m.coreUnit = value(ids[12]).GetInt();
    SelectMaterial(m_layout.steel[side], m);
  }
  // The steels were selected from code, so their change handlers are called directly, after both
  // sides are set.
  OnSelchangeSteel(0);
  OnSelchangeSteel(1);
  for (const LinkedEdit& linked : kLinkedEdits)
    SetDlgItemText(static_cast<int>(linked.edit), FormatNumberG(value(linked.param).GetDouble()));
  // The design holds the angle in radians and the field shows degrees: 0.261799 appears as 15.
  SetDlgItemText(IDC_ST_BETA, FormatNumberG(value(kDesignHelix).GetDouble() / kDegree));
  SendDlgItemMessage(IDC_ST_GEAR_TYPE, CB_SETCURSEL, static_cast<WPARAM>(value(P_GearType_i).GetInt()));
  SendDlgItemMessage(IDC_ST_LOADING, CB_SETCURSEL, static_cast<WPARAM>(value(P_LoadingRegime_i).GetInt()));
  for (const GearInitCheck& check : kLinkedChecks)
    CheckDlgButton(static_cast<int>(check.box), value(check.id).GetBool() ? BST_CHECKED : BST_UNCHECKED);
  // The list index is the clean flag, 0 or 1, moved up by one when the selected steel has a
  // grinding factor other than 1. A set flag with a factor of 0.7 gives 2; a clear flag with a
  // factor of 1 gives 0. This needs the steels selected above, and a steel that cannot be read
  // counts as not ground.
  for (int side = 0; side < 2; ++side) {
    GearMaterial m;
    const bool ground = ReadSelected(m_layout.steel[side], m) && m.grindingFactor != 1.0;
    const int clean = value(m_layout.cleanId[side]).GetBool() ? 1 : 0;
    SendDlgItemMessage(static_cast<int>(m_layout.clean[side]), CB_SETCURSEL,
                       static_cast<WPARAM>(clean + (ground ? 1 : 0)));
  }
  // While linked, the copied values are locked so that they cannot drift from the design analysis.
  Enable(IDC_ST_STEEL1, false);
  Enable(IDC_ST_STEEL2, false);
  enableBars(false);
  for (const LinkedEdit& linked : kLinkedEdits)
    Enable(linked.edit, false);
  for (UINT control : {IDC_ST_BETA, IDC_ST_GEAR_TYPE, IDC_ST_LOADING, IDC_ST_CLEAN1, IDC_ST_CLEAN2})
    Enable(control, false);
  for (const GearInitCheck& check : kLinkedChecks)
    Enable(check.box, false);
  if (!value(P_Modified_i).GetBool()) {
    // Shown as "0" rather than empty: the field is stored as a number.
    SetDlgItemText(IDC_ST_H_G, u"0");
    Enable(IDC_ST_H_G, false);
  }
  UpdateControls();
}

// Picking the analysis that is already selected does nothing, so its values are not copied a
// second time.
void CdlgSpurTest::OnPickAnalysis() {
  const kyrWorkID before = SelectedAnalysis();
  kyrWorkID chosen = before;
  if (m_link.Pick(*this, IDC_ST_ANALYSIS, chosen) && !(chosen == before))
    OnSelchangeAnalysis();
}

// m_savedHeight carries the height across the time the box is clear. With 0.45 entered, clearing
// the box saves "0.45" and shows "0"; ticking it again brings "0.45" back. Saving just while the
// edit is enabled keeps the placeholder "0" from overwriting the saved text.
void CdlgSpurTest::OnHeadModification() {
  CWnd* height = GetDlgItem(IDC_ST_H_G);
  if (!height)
    return;
  if (IsDlgButtonChecked(IDC_ST_MODIFIED) == BST_CHECKED) {
    SetDlgItemText(IDC_ST_H_G, m_savedHeight);
    height->EnableWindow(TRUE);
  } else if (height->IsWindowEnabled()) {
    height->GetWindowText(m_savedHeight);
    SetDlgItemText(IDC_ST_H_G, u"0");
    height->EnableWindow(FALSE);
  }
}

// ---- Messages ----

BOOL CdlgSpurTest::PreTranslateMessage(MSG* pMsg) {
  // The click is caught before the edit sees it, so the dialog's own menu appears in place of the
  // standard one. An edit whose menu was not created gets the normal handling.
  if (pMsg && pMsg->message == WM_RBUTTONDOWN)
    for (UINT id : {IDC_ST_A_W, IDC_ST_M}) {
      CStandardMenu& menu = id == IDC_ST_A_W ? m_centreMenu : m_moduleMenu;
      if (!menu.GetSafeHmenu() || pMsg->hwnd != ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id)))
        continue;
      // TrackPopupMenu is called without TPM_RETURNCMD, so the choice arrives later as WM_COMMAND.
      // The id must outlive this call, or OnCommand would not know which edit is meant.
      m_popupEdit = id;
      CWnd* edit = GetDlgItem(static_cast<int>(id));
      edit->SetFocus();
      menu.UpdateEditMenu(edit);
      POINT at{};
      ::GetCursorPos(&at);
      ::TrackPopupMenu(menu.GetSafeHmenu(), TPM_LEFTALIGN | TPM_LEFTBUTTON, at.x, at.y, 0, GetSafeHwnd(), nullptr);
      return TRUE;
    }
  return CGearInitDialog::PreTranslateMessage(pMsg);
}

BOOL CdlgSpurTest::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // Edit commands go to the edit whose menu was opened last. When ExecuteEditCommand answers
  // false, the command goes on to the tests below.
  if (m_popupEdit) {
    CStandardMenu& menu = m_popupEdit == IDC_ST_A_W ? m_centreMenu : m_moduleMenu;
    if (menu.ExecuteEditCommand(id, GetDlgItem(static_cast<int>(m_popupEdit)))) {
      m_popupEdit = 0;
      return TRUE;
    }
  }
  // The item's caption replaces the whole text of the edit, so the field shows exactly what the
  // menu did. Looking it up by command also finds items inside the submenus. Without a target edit
  // the command is still consumed.
  if (IsPopupSeriesCommand(id)) {
    if (CWnd* edit = m_popupEdit ? GetDlgItem(static_cast<int>(m_popupEdit)) : nullptr) {
      CStandardMenu& menu = m_popupEdit == IDC_ST_A_W ? m_centreMenu : m_moduleMenu;
      WCHAR text[32] = {};
      ::GetMenuStringW(menu.GetSafeHmenu(), id, text, 32, MF_BYCOMMAND);
      edit->SetWindowText(text);
    }
    m_popupEdit = 0;
    return TRUE;
  }
  if (id == ID_PICK_ANALYSIS) {
    OnPickAnalysis();
    return TRUE;
  }
  if (code == CBN_SELCHANGE && id == IDC_ST_ANALYSIS) {
    OnSelchangeAnalysis();
    return TRUE;
  }
  if (code == BN_CLICKED && id == IDC_ST_MODIFIED) {
    OnHeadModification();
    return TRUE;
  }
  return CGearInitDialog::OnCommand(wParam, lParam);
}

BOOL CdlgSpurTest::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  // With TTF_IDISHWND set, idFrom holds a window handle and cannot be compared with a command id.
  if (header && header->code == TTN_NEEDTEXTW && !(reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags & TTF_IDISHWND) &&
      header->idFrom == ID_PICK_ANALYSIS) {
    // The id of the tip text stands in for the button's id during the call. It is put back before
    // the base class may see the same header.
    header->idFrom = IDS_TIP_ANALYSIS_WIZARD;
    const BOOL shown = GearToolTipText(header, pResult);
    header->idFrom = ID_PICK_ANALYSIS;
    if (shown)
      return TRUE;
  }
  return CGearInitDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgSpurTest::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Popup menus that are not attached to a window are not freed with it, so they are destroyed
  // here; their series submenus go with them.
  if (message == WM_DESTROY) {
    m_moduleMenu.DestroyMenu();
    m_centreMenu.DestroyMenu();
  }
  return CGearInitDialog::WindowProc(message, wParam, lParam);
}

// ---- Closing ----

bool CdlgSpurTest::CheckInitialData() {
  // Shows the message, then moves to the edit and selects its whole text for retyping. It returns
  // false so that a check can report and fail in one statement.
  auto refuse = [this](UINT edit, const KyrStringW& text) {
    GearMessageBox(GetSafeHwnd(), text, true);
    GotoDlgCtrl(GetDlgItem(static_cast<int>(edit)));
    SendDlgItemMessage(static_cast<int>(edit), EM_SETSEL, 0, -1);
    return false;
  };
  // The teeth as they are stored: whole numbers of at least one, the pinion's not above the
  // gear's (a 1:1 pair is a pair).
  CString text;
  GetDlgItemText(IDC_ST_Z1, text);
  const double z1 = ParseReal(text);
  GetDlgItemText(IDC_ST_Z2, text);
  const double z2 = ParseReal(text);
  // Zero is refused first, which also keeps the later division by z1 + z2 sound.
  if (z1 == 0 || z2 == 0)
    return refuse(IDC_ST_Z1, LoadKyrString(IDS_TEETH_NUMBERS));
  for (UINT edit : {IDC_ST_Z1, IDC_ST_Z2}) {
    const double z = edit == IDC_ST_Z1 ? z1 : z2;
    // Refuses 17.5 as well as -3, naming the field at fault by moving to it.
    if (z < 1 || z != std::floor(z)) {
      KyrStringW message;
      message.Format(LoadKyrString(IDS_TEETH_NOT_WHOLE), kTeethLabel);
      return refuse(edit, message);
    }
  }
  // 20 and 20 pass, 21 and 20 do not.
  if (z1 > z2)
    return refuse(IDC_ST_Z1, LoadKyrString(IDS_TEETH_NUMBERS));
  GetDlgItemText(IDC_ST_ACCURACY, text);
  AccuracyGrade grade{};
  // The parsed grade is not used further: the check needs the yes or no, and StoreMore stores the
  // text as typed.
  if (!ParseAccuracyGrade(text, grade)) {
    GearMessageBox(GetSafeHwnd(), LoadKyrString(IDS_ACCURACY_FORM), true);
    return false;
  }
  // Comes last because it needs valid teeth and may change the distance or the angle in the
  // fields.
  return CheckCentreDistance();
}

// Returns true when the dialog may close: the distance fits, the user keeps it, or one field has
// been corrected. A false leaves the input dialog open.
bool CdlgSpurTest::CheckCentreDistance() {
  auto number = [this](UINT edit) {
    CString text;
    GetDlgItemText(static_cast<int>(edit), text);
    return ParseReal(text);
  };
  const double z1 = number(IDC_ST_Z1), z2 = number(IDC_ST_Z2), m = number(IDC_ST_M), a = number(IDC_ST_A_W);
  const double beta = number(IDC_ST_BETA) * kDegree, x1 = number(IDC_ST_X1), x2 = number(IDC_ST_X2);
  const bool straight = SendDlgItemMessage(IDC_ST_GEAR_TYPE, CB_GETCURSEL) == 0;
  const double computed = SpurCentreDistance(z1, z2, m, beta, x1, x2);
  // An entered 100 against a computed 100.0004 passes without a question. A NaN result fails this
  // comparison and so leads to the question.
  if (std::fabs(a - computed) <= 0.001)
    return true;
  int choice = 2;
  {
    CdlgSpurInitTest question(a, computed, straight, this);
    if (question.DoModal() != IDOK)
      return false;
    choice = question.Choice();
  }
  // The numbers are those set by CdlgSpurInitTest::OnOK: 0 changes the helix angle, 1 the
  // distance, and 2 leaves both as entered.
  if (choice == 1) {
    SetDlgItemText(IDC_ST_A_W, FormatNumberG(RoundCentreDistance(computed)));
  } else if (choice == 0) {
    double corrected = 0;
    // When no angle between the bounds gives the distance, the fields stay untouched and the user
    // can choose again.
    if (!CorrectHelixAngle(a, z1, z2, m, beta, x1, x2, corrected)) {
      ::MessageBoxW(GetSafeHwnd(), LoadKyrString(IDS_HELIX_NOT_REACHABLE), GearMessageCaption(), MB_OK);
      return false;
    }
    SetDlgItemText(IDC_ST_BETA, FormatNumberG(corrected / kDegree));
  }
  return true;
}

// The link is written after the accuracy has been accepted, and the first failure is returned.
// Without a link a null id is stored, which OnInitDialog reads as no parent.
HRESULT CdlgSpurTest::StoreMore() {
  CString accuracy;
  GetDlgItemText(IDC_ST_ACCURACY, accuracy);
  HRESULT hr = m_calculator->setValue(KYRVariant(static_cast<const WCHAR*>(accuracy)), kAccuracyId);
  if (SUCCEEDED(hr))
    hr = m_calculator->setValue(KYRVariant(SelectedAnalysis()), kParentId);
  return hr;
}

// ---- The centre-distance question ----

CdlgSpurInitTest::CdlgSpurInitTest(double entered, double computed, bool straight, CWnd* parent)
    : CDialog(IDD_SPUR_INIT_TEST, parent), m_entered(entered), m_computed(computed), m_straight(straight) {}

BOOL CdlgSpurInitTest::OnInitDialog() {
  CDialog::OnInitDialog();
  InitGearDialog(*this, IDD_SPUR_INIT_TEST, IDS_SPUR_INIT_TEST_TITLE, kQuestionKey, GearLayout::Extended);
  CreateSingleButtonToolbar(m_helpBar, this, IDC_IT_HELP, kImageHelp, ID_GEAR_HELP, nullptr);
  KyrStringW text;
  text.Format(LoadKyrString(IDS_CENTRE_DISTANCE_MISMATCH), m_entered, m_computed);
  SetDlgItemText(IDC_IT_TEXT, text);
  // Straight teeth have no helix angle to adjust, so that answer is disabled and the computed
  // distance is preselected. CheckRadioButton clears the ids from the first to the last, so the
  // three buttons need neighbouring ids in this order.
  if (m_straight) {
    if (CWnd* helix = GetDlgItem(IDC_IT_BY_HELIX))
      helix->EnableWindow(FALSE);
    CheckRadioButton(IDC_IT_BY_HELIX, IDC_IT_AS_ENTERED, IDC_IT_BY_CENTRE);
  } else {
    CheckRadioButton(IDC_IT_BY_HELIX, IDC_IT_AS_ENTERED, IDC_IT_BY_HELIX);
  }
  return TRUE;
}

BOOL CdlgSpurInitTest::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == ID_GEAR_HELP) {
    ShowGearHelp(kQuestionHelp, GetSafeHwnd());
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CdlgSpurInitTest::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->code == TTN_NEEDTEXTW && !(reinterpret_cast<NMTTDISPINFOW*>(header)->uFlags & TTF_IDISHWND) &&
      header->idFrom == ID_GEAR_HELP) {
    // The same exchange of ids as in CdlgSpurTest::OnNotify, here for the help button.
    header->idFrom = IDS_TIP_HELP;
    const BOOL shown = GearToolTipText(header, pResult);
    header->idFrom = ID_GEAR_HELP;
    if (shown)
      return TRUE;
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

LRESULT CdlgSpurInitTest::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // F1 arrives as WM_HELP and opens the same topic as the help button; the base class does not see
  // it.
  if (message == WM_HELP) {
    ShowGearHelp(kQuestionHelp, GetSafeHwnd());
    return TRUE;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CdlgSpurInitTest::OnOK() {
  // The buttons are read while the window still exists, since the caller asks for Choice() after
  // DoModal has returned. With neither of the first two checked, the result is 2, the entered
  // values.
  m_choice = IsDlgButtonChecked(IDC_IT_BY_HELIX) == BST_CHECKED    ? 0
             : IsDlgButtonChecked(IDC_IT_BY_CENTRE) == BST_CHECKED ? 1
                                                                   : 2;
  SaveGearDialogPlacement(*this, kQuestionKey);
  EndDialog(IDOK);
}

void CdlgSpurInitTest::OnCancel() {
  // The placement is saved on cancel too, and before EndDialog, while the window is still there to
  // be measured.
  SaveGearDialogPlacement(*this, kQuestionKey);
  EndDialog(IDCANCEL);
}
