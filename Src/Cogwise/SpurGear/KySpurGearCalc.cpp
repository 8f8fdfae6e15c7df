/*
 * Serves the spur gear design analysis to its dialogs: a table of parameters, values read and
 * written by id, groups of ids, display forms, edit checks and report variables. setValue and
 * getValue take the same path through an id: real fields first, then flags, integers, the name and
 * comment, and last the materials. getValueText and setValueText lie on top of these two and turn
 * radians into degrees and flags into words. checkEdit compares an edit with the sums now stored
 * and stores nothing, so it has to run before setValue changes a value.
 */
#include "SpurGear/KySpurGearCalc.h"

#include "Calculator/CalcCommon.h"
#include "Calculator/CalculatorDebugMode.h"
#include "Frame/CogwiseModule.h"
#include "SpurGear/SpurGearDialogs.h"
#include "GearMath/GearMath.h"
#include "Resources/resource.h"
#include "SpurGear/KySpurGearIds.h"
#include "SpurGear/SpurGearCommon.h"

#include <cmath>

using namespace SpurGearIds;

namespace {

// The table (id, name, caption, image, paired id) is joined from the analysis's own runs and
// the runs both spur analyses list alike (SpurGearCommon.h), in table order.

// The results, from the speeds to the checks under peak load.
constexpr KyCalcParam kDesignResultRows[] = {
    {P_n1_f, u"kyr_n1_f", 45321, 1, 0},
    {P_n_R1_f, u"kyr_n_R1_f", 45322, 2, 0},
    {P_SIG_Hlim1, u"kyr_SIG_Hlim1", 45323, 3, P_SIG_Hlim2},
    {P_SIG_Hlim2, u"kyr_SIG_Hlim2", 45323, 4, P_SIG_Hlim1},
    {P_N_K1, u"kyr_N_K1", 45324, 5, P_N_K2},
    {P_N_K2, u"kyr_N_K2", 45324, 6, P_N_K1},
    {P_N_KR1, u"kyr_N_KR1", 45325, 7, P_N_KR2},
    {P_N_KR2, u"kyr_N_KR2", 45325, 8, P_N_KR1},
    {P_N_Hlim1, u"kyr_N_Hlim1", 45326, 9, P_N_Hlim2},
    {P_N_Hlim2, u"kyr_N_Hlim2", 45326, 10, P_N_Hlim1},
    {P_N_Flim, u"kyr_N_Flim", 45327, 11, 0},
    {P_MU_H, u"kyr_MU_H", 45328, 12, 0},
    {P_q_F1, u"kyr_q_F1", 45329, 13, P_q_F2},
    {P_q_F2, u"kyr_q_F2", 45329, 14, P_q_F1},
    {P_MU_F1, u"kyr_MU_F1", 45330, 15, P_MU_F2},
    {P_MU_F2, u"kyr_MU_F2", 45330, 16, P_MU_F1},
    {P_N_FE1, u"kyr_N_FE1", 45331, 17, P_N_FE2},
    {P_N_FE2, u"kyr_N_FE2", 45331, 18, P_N_FE1},
    {P_N_FER1, u"kyr_N_FER1", 45332, 19, P_N_FER2},
    {P_N_FER2, u"kyr_N_FER2", 45332, 20, P_N_FER1},
    {P_N_HE1, u"kyr_N_HE1", 45333, 21, P_N_HE2},
    {P_N_HE2, u"kyr_N_HE2", 45333, 22, P_N_HE1},
    {P_Z_N1, u"kyr_Z_N1", 45334, 23, P_Z_N2},
    {P_Z_N2, u"kyr_Z_N2", 45334, 24, P_Z_N1},
    {P_S_H1, u"kyr_S_H1", 45335, 25, P_S_H2},
    {P_S_H2, u"kyr_S_H2", 45335, 26, P_S_H1},
    {P_SIG_HP1_f, u"kyr_SIG_HP1_f", 45336, 27, 0},
    {P_SIG_HP2_f, u"kyr_SIG_HP2_f", 45336, 28, 0},
    {P_SIG_HP_f, u"kyr_SIG_HP_f", 45337, 29, 0},
    {P_Y_N1, u"kyr_Y_N1", 45338, 30, P_Y_N2},
    {P_Y_N2, u"kyr_Y_N2", 45338, 31, P_Y_N1},
    {P_Y_NR1, u"kyr_Y_NR1", 45339, 32, P_Y_NR2},
    {P_Y_NR2, u"kyr_Y_NR2", 45339, 33, P_Y_NR1},
    {P_SIG_FP1_f, u"kyr_SIG_FP1_f", 45340, 34, 0},
    {P_SIG_FP2_f, u"kyr_SIG_FP2_f", 45340, 35, 0},
    {P_a, u"kyr_a", 45341, 36, 0},
    {P_K_d, u"kyr_K_d", 45342, 37, 0},
    {P_PSI_bd_f, u"kyr_PSI_bd_f", 45343, 38, 0},
    {P_K_HBETA_f, u"kyr_K_HBETA_f", 45344, 39, 0},
    {P_d_w1_f, u"kyr_d_w1_f", 45345, 40, 0},
    {P_K_m, u"kyr_K_m", 45346, 41, 0},
    {P_T1_f, u"kyr_T1_f", 45347, 42, 0},
    {P_T_R1_f, u"kyr_T_R1_f", 45348, 43, 0},
    {P_b_w_f, u"kyr_b_w_f", 45349, 44, 0},
    {P_m_f, u"kyr_m_f", 45350, 45, 0},
    {P_m, u"kyr_m", 45351, 46, 0},
    {P_EPS_BETA_f, u"kyr_EPS_BETA_f", 45352, 47, 0},
    {P_BETA_f, u"kyr_BETA_f", 45353, 48, 0},
    {P_a_w_f, u"kyr_a_w_f", 45354, 49, 0},
    {P_a_w, u"kyr_a_w", 45355, 50, 0},
    {P_x_SUM_f, u"kyr_x_SUM_f", 45356, 51, 0},
    {P_z_SUM, u"kyr_z_SUM", 45357, 52, 0},
    {P_a_tw, u"kyr_a_tw", 45358, 53, 0},
    {P_x1, u"kyr_x1", 45359, 54, P_x2},
    {P_x2, u"kyr_x2", 45359, 55, P_x1},
    {P_x_SUM, u"kyr_x_SUM", 45360, 56, 0},
    {P_BETA, u"kyr_BETA", 45361, 57, 0},
    {P_BETA_b, u"kyr_BETA_b", 45362, 58, 0},
    {P_z1, u"kyr_z1", 45363, 59, P_z2},
    {P_z2, u"kyr_z2", 45364, 60, P_z1},
    {P_a_t, u"kyr_a_t", 45365, 61, 0},
    {P_x_min1, u"kyr_x_min1", 45366, 62, P_x_min2},
    {P_x_min2, u"kyr_x_min2", 45366, 63, P_x_min1},
    {P_u, u"kyr_u", 45367, 64, 0},
    {P_n1, u"kyr_n1", 45368, 65, 0},
    {P_n_R1, u"kyr_n_R1", 45369, 66, 0},
    {P_T1, u"kyr_T1", 45370, 67, 0},
    {P_T_R1, u"kyr_T_R1", 45371, 68, 0},
    {P_d_w1, u"kyr_d_w1", 45372, 69, P_d_w2},
    {P_d_w2, u"kyr_d_w2", 45372, 70, P_d_w1},
    {P_b_w, u"kyr_b_w", 45373, 71, 0},
    {P_PSI_bd, u"kyr_PSI_bd", 45374, 72, 0},
    {P_EPS_BETA, u"kyr_EPS_BETA", 45375, 73, 0},
    {P_b1, u"kyr_b1", 45376, 74, P_b2},
    {P_b2, u"kyr_b2", 45376, 75, P_b1},
    {P_d1, u"kyr_d1", 45377, 76, P_d2},
    {P_d2, u"kyr_d2", 45377, 77, P_d1},
    {P_DELTAy, u"kyr_DELTAy", 45378, 78, 0},
    {P_d_a1, u"kyr_d_a1", 45379, 79, P_d_a2},
    {P_d_a2, u"kyr_d_a2", 45379, 80, P_d_a1},
    {P_d_b1, u"kyr_d_b1", 45380, 81, P_d_b2},
    {P_d_b2, u"kyr_d_b2", 45380, 82, P_d_b1},
    {P_a_ta1, u"kyr_a_ta1", 45381, 83, P_a_ta2},
    {P_a_ta2, u"kyr_a_ta2", 45381, 84, P_a_ta1},
    {P_S_ta1, u"kyr_S_ta1", 45382, 85, P_S_ta2},
    {P_S_ta2, u"kyr_S_ta2", 45382, 86, P_S_ta1},
    {P_EPS_a, u"kyr_EPS_a", 45383, 87, 0},
    {P_EPS_y, u"kyr_EPS_y", 45384, 88, 0},
    {P_v, u"kyr_v", 45385, 89, 0},
    {P_Accuracy, u"kyr_Accuracy", 45386, 90, 0},
    {P_F_t, u"kyr_F_t", 45387, 91, 0},
    {P_F_r, u"kyr_F_r", 45388, 92, 0},
    {P_F_a, u"kyr_F_a", 45389, 93, 0},
    {P_z_v1, u"kyr_z_v1", 45390, 94, P_z_v2},
    {P_z_v2, u"kyr_z_v2", 45390, 95, P_z_v1},
    {P_Z_E, u"kyr_Z_E", 45391, 96, 0},
    {P_Z_H, u"kyr_Z_H", 45392, 97, 0},
    {P_Z_EPS, u"kyr_Z_EPS", 45393, 98, 0},
    {P_K_A, u"kyr_K_A", 45394, 99, 0},
    {P_DEL_H, u"kyr_DEL_H", 45395, 100, 0},
    {P_g_0, u"kyr_g_0", 45396, 101, 0},
    {P_w_Hvmax, u"kyr_w_Hvmax", 45397, 102, 0},
    {P_w_Hv_f, u"kyr_w_Hv_f", 45398, 103, 0},
    {P_w_Hv, u"kyr_w_Hv", 45399, 104, 0},
    {P_K_Hv, u"kyr_K_Hv", 45400, 105, 0},
    {P_c, u"kyr_c", 45401, 106, 0},
    {P_c_y, u"kyr_c_y", 45402, 107, 0},
    {P_f_pb1, u"kyr_f_pb1", 45403, 108, P_f_pb2},
    {P_f_pb2, u"kyr_f_pb2", 45403, 109, P_f_pb1},
    {P_f_pbe, u"kyr_f_pbe", 45404, 110, 0},
    {P_y_a, u"kyr_y_a", 45405, 111, 0},
    {P_a_a, u"kyr_a_a", 45406, 112, 0},
    {P_K_HBETA, u"kyr_K_HBETA", 45407, 113, 0},
    {P_K_Ha_f, u"kyr_K_Ha_f", 45408, 114, 0},
    {P_K_Ha, u"kyr_K_Ha", 45409, 115, 0},
    {P_K_H, u"kyr_K_H", 45410, 116, 0},
    {P_SIG_H, u"kyr_SIG_H", 45411, 117, 0},
    {P_Z_R, u"kyr_Z_R", 45412, 118, 0},
    {P_Z_v1, u"kyr_Z_v1", 45413, 119, P_Z_v2},
    {P_Z_v2, u"kyr_Z_v2", 45413, 120, P_Z_v1},
    {P_Z_X1, u"kyr_Z_X1", 45414, 121, P_Z_X2},
    {P_Z_X2, u"kyr_Z_X2", 45414, 122, P_Z_X1},
    {P_SIG_HP1, u"kyr_SIG_HP1", 45415, 123, P_SIG_HP2},
    {P_SIG_HP2, u"kyr_SIG_HP2", 45415, 124, P_SIG_HP1},
    {P_SIG_HP, u"kyr_SIG_HP", 45416, 125, 0},
    {P_D_H, u"kyr_D_H", 45417, 126, 0},
    {P_DEL_F, u"kyr_DEL_F", 45418, 127, 0},
    {P_w_Fvmax, u"kyr_w_Fvmax", 45419, 128, 0},
    {P_w_Fv_f, u"kyr_w_Fv_f", 45420, 129, 0},
    {P_w_Fv, u"kyr_w_Fv", 45421, 130, 0},
    {P_K_Fv, u"kyr_K_Fv", 45422, 131, 0},
    {P_K_FBETA, u"kyr_K_FBETA", 45423, 132, 0},
    {P_K_Fa, u"kyr_K_Fa", 45424, 133, 0},
    {P_K_F, u"kyr_K_F", 45425, 134, 0},
    {P_Y_FS1, u"kyr_Y_FS1", 45426, 135, P_Y_FS2},
    {P_Y_FS2, u"kyr_Y_FS2", 45426, 136, P_Y_FS1},
    {P_Y_BETA, u"kyr_Y_BETA", 45427, 137, 0},
    {P_Y_EPS, u"kyr_Y_EPS", 45428, 138, 0},
    {P_SIG_F1, u"kyr_SIG_F1", 45429, 139, P_SIG_F2},
    {P_SIG_F2, u"kyr_SIG_F2", 45429, 140, P_SIG_F1},
    {P_Y_z1, u"kyr_Y_z1", 45430, 141, P_Y_z2},
    {P_Y_z2, u"kyr_Y_z2", 45430, 142, P_Y_z1},
    {P_Y_A1, u"kyr_Y_A1", 45431, 143, P_Y_A2},
    {P_Y_A2, u"kyr_Y_A2", 45431, 144, P_Y_A1},
    {P_Y_DEL1, u"kyr_Y_DEL1", 45432, 145, P_Y_DEL2},
    {P_Y_DEL2, u"kyr_Y_DEL2", 45432, 146, P_Y_DEL1},
    {P_Y_R1, u"kyr_Y_R1", 45433, 147, P_Y_R2},
    {P_Y_R2, u"kyr_Y_R2", 45433, 148, P_Y_R1},
    {P_Y_X1, u"kyr_Y_X1", 45434, 149, P_Y_X2},
    {P_Y_X2, u"kyr_Y_X2", 45434, 150, P_Y_X1},
    {P_SIG_FP1, u"kyr_SIG_FP1", 45435, 151, P_SIG_FP2},
    {P_SIG_FP2, u"kyr_SIG_FP2", 45435, 152, P_SIG_FP1},
    {P_D_F1, u"kyr_D_F1", 45436, 153, P_D_F2},
    {P_D_F2, u"kyr_D_F2", 45436, 154, P_D_F1},
    {P_SIG_Hmax, u"kyr_SIG_Hmax", 45437, 155, 0},
    {P_SIG_HPmax1, u"kyr_SIG_HPmax1", 45438, 156, P_SIG_HPmax2},
    {P_SIG_HPmax2, u"kyr_SIG_HPmax2", 45438, 157, P_SIG_HPmax1},
    {P_D_Hmax1, u"kyr_D_Hmax1", 45439, 158, P_D_Hmax2},
    {P_D_Hmax2, u"kyr_D_Hmax2", 45439, 159, P_D_Hmax1},
    {P_SIG_Fmax1, u"kyr_SIG_Fmax1", 45440, 160, P_SIG_Fmax2},
    {P_SIG_Fmax2, u"kyr_SIG_Fmax2", 45440, 161, P_SIG_Fmax1},
    {P_Y_gSt1, u"kyr_Y_gSt1", 45441, 162, P_Y_gSt2},
    {P_Y_gSt2, u"kyr_Y_gSt2", 45441, 163, P_Y_gSt1},
    {P_Y_dSt1, u"kyr_Y_dSt1", 45442, 164, P_Y_dSt2},
    {P_Y_dSt2, u"kyr_Y_dSt2", 45442, 165, P_Y_dSt1},
    {P_S_FSt1, u"kyr_S_FSt1", 45443, 166, P_S_FSt2},
    {P_S_FSt2, u"kyr_S_FSt2", 45443, 167, P_S_FSt1},
    {P_SIG_FPmax1, u"kyr_SIG_FPmax1", 45444, 168, P_SIG_FPmax2},
    {P_SIG_FPmax2, u"kyr_SIG_FPmax2", 45444, 169, P_SIG_FPmax1},
    {P_D_Fmax1, u"kyr_D_Fmax1", 45478, 170, P_D_Fmax2},
    {P_D_Fmax2, u"kyr_D_Fmax2", 45478, 171, P_D_Fmax1},
};
// The ratio, an input of the design analysis only.
constexpr KyCalcParam kDesignRatioRow[] = {
    {P_u_i, u"kyr_u_i", 45445, 0, 0},
};
// The 171 result rows and the ratio row above make 172; the five shared runs bring the other 60 of
// the 232. In the rows above a paired id is mutual, and 0 means that the value stands alone, as
// with P_SIG_HP1_f and P_SIG_HP2_f, which share a caption but are no pair.
constexpr auto kParams = JoinParamRows(kDesignResultRows, kSpurAdviceRows, kDesignRatioRow, kSpurLoadInputRows,
                                       kSpurPeakTorqueRow, kSpurOptionAndSteelRows, kSpurFrameworkRows);
constexpr int kParamCount = static_cast<int>(kParams.size());
// Stops the build when a row is added to or dropped from any run, the shared ones included, until
// the count here is changed on purpose.
static_assert(kParamCount == 232, "the design analysis has 232 parameters");

// Angles are stored in radians and shown in degrees: getValueText multiplies by this factor,
// setValueText divides by it.
constexpr double kRadToDeg = 180 / kSpurPi;

// Shown as an angle in degrees.
bool IsAngleId(int id) {
  // P_BETA_f is an angle too but is left out here, because getValueText shows it as a dash when
  // the gear type is 0. Both display methods therefore name it separately, and an id added here is
  // converted in both directions without further code.
  switch (id) {
  case P_a_tw:
  case P_BETA:
  case P_BETA_b:
  case P_a_t:
  case P_a_ta1:
  case P_a_ta2:
  case P_BETA_i:
  case P_a: return true;
  default: return false;
  }
}

// Values of the reverse (opposite flank) loading, shown only while it is on.
bool IsReverseId(int id) {
  // Both results and inputs (P_T_R2_i, P_n_R2_i, P_L_hR_i) are here. getValueText puts a dash in
  // place of their value while Reversing_i is off; the stored value stays as it is.
  switch (id) {
  case P_N_FER1:
  case P_N_FER2:
  case P_T_R2_i:
  case P_n_R2_i:
  case P_L_hR_i:
  case P_Y_NR1:
  case P_Y_NR2:
  case P_n_R1_f:
  case P_n_R1:
  case P_N_KR1:
  case P_N_KR2:
  case P_T_R1_f:
  case P_T_R1: return true;
  default: return false;
  }
}

// Yes/No flags.
bool IsYesNoId(int id) {
  // P_Clean1_i and P_Clean2_i are flags as well but stay out of this list, since their display
  // chooses among three words and also depends on the material.
  switch (id) {
  case P_Modified_i:
  case P_Reversing_i:
  case P_Polished1_i:
  case P_Polished2_i:
  case P_Sweep1_i:
  case P_Sweep2_i: return true;
  default: return false;
  }
}

// The real value of a variant that a dialog edit brings: a real, nothing else.
bool RealOf(const KYRVariant& value, double& out) {
  // An integer or a text is refused rather than converted, and out then keeps what it held.
  // checkEdit turns that refusal into the error of the edited parameter.
  if (value.GetType() != KYRVT_DOUBLE)
    return false;
  out = value.GetDouble();
  return true;
}

} // namespace

HRESULT CKySpurGearCalc::CreateInstance(IUnknown** out) {
  return CreateCalculator<CKySpurGearCalc, IKySpurGearCalc>(out);
}

// Sets up a calculator that can be used before any dialog has run: the parameter table, default
// materials, the name and the report template. setValue can replace the name and the template
// later.
CKySpurGearCalc::CKySpurGearCalc() {
  // The table is pointed at, not copied. It is a constant at namespace scope, so it outlives the
  // calculators that share it.
  m_pParams = kParams.data();
  m_nParams = kParamCount;
  // The loop goes by reference so that the defaults land in the members themselves. It has to come
  // before the lookup below, which takes the materials as a whole and so finds them filled.
  for (GearMaterial& material : m_materials)
    SetDefaultSpurMaterial(material);
  LookUpSpurMaterials(m_materials);
  m_name = LoadKyrString(IDS_ANALYSIS_NAME);
  m_comment = ReportTemplate(IDS_SPUR_DESIGN_REPORT_DATA, IDS_SPUR_DESIGN_REPORT_RESULTS);
}

HRESULT CKySpurGearCalc::QueryInterface(REFIID iid, void** out) {
  return QueryOwnInterface(IID_IKySpurGearCalc, static_cast<IKySpurGearCalc*>(this), iid, out);
}

// Any result of the dialog other than 0 becomes 1, so callers see just these two answers.
int CKySpurGearCalc::ShowInitialDataDialog(HWND parent) { return ShowSpurCalcDialog(this, parent) == 0 ? 0 : 1; }

// ---------------------------------------------------------------------------------
// Values

double* CKySpurGearCalc::RealParam(int id) {
  // Finds the field behind an id, for reading and writing alike, and answers null when the id is
  // no real value; setValue and getValue take that null as the sign to try the next kind. The
  // fields common to the spur analyses are asked first, so an id that SharedReal knows never
  // reaches the switch.
  if (double* shared = SharedReal(id))
    return shared;
  switch (id) {
  case P_n1_f: return &n1_f;
  case P_n_R1_f: return &n_R1_f;
  // In the two-element arrays gear 1 is at index 0 and gear 2 at index 1, here and in the pairs
  // below.
  case P_SIG_HP1_f: return &SIG_HPi_f[0];
  case P_SIG_HP2_f: return &SIG_HPi_f[1];
  case P_SIG_HP_f: return &SIG_HP_f;
  case P_SIG_FP1_f: return &SIG_FPi_f[0];
  case P_SIG_FP2_f: return &SIG_FPi_f[1];
  case P_K_d: return &K_d;
  case P_PSI_bd_f: return &PSI_bd_f;
  case P_K_HBETA_f: return &K_HBETA_f;
  case P_d_w1_f: return &d_w1_f;
  case P_K_m: return &K_m;
  case P_T1_f: return &T1_f;
  case P_T_R1_f: return &T_R1_f;
  case P_b_w_f: return &b_w_f;
  case P_m_f: return &m_f;
  case P_m: return &m;
  case P_EPS_BETA_f: return &EPS_BETA_f;
  case P_BETA_f: return &BETA_f;
  case P_a_w_f: return &a_w_f;
  case P_a_w: return &a_w;
  case P_x_SUM_f: return &x_SUM_f;
  case P_x1: return &x[0];
  case P_x2: return &x[1];
  case P_BETA: return &BETA;
  case P_z1: return &z[0];
  case P_z2: return &z[1];
  case P_x_min1: return &x_min[0];
  case P_x_min2: return &x_min[1];
  case P_b1: return &b[0];
  case P_b2: return &b[1];
  case P_S_ta1: return &S_ta[0];
  case P_S_ta2: return &S_ta[1];
  case P_Accuracy: return &Accuracy;
  // Raw() gives the stored number itself, so access by id does not count as a step of the
  // calculation reading the input. The two x inputs below are handled in the same way.
  case P_u_i: return &u_i.Raw();
  case P_x1_i: return &x_i[0].Raw();
  case P_x2_i: return &x_i[1].Raw();
  // The version is kept as a real like the values above, which is why getValueText needs a branch
  // of its own to show it as version text.
  case KYRCLC_ID_VERSION: return &m_version;
  default: return nullptr;
  }
}

// Stores the value in the unit of the calculation, so angles have to arrive in radians;
// setValueText is the entry for degrees. The tests of checkEdit are not run here, and no dependent
// value is worked out again.
HRESULT CKySpurGearCalc::setValue(const KYRVariant& value, int id) {
  if (double* real = RealParam(id)) {
    *real = value.GetDouble();
    return S_OK;
  }
  if (bool* flag = SharedFlag(id)) {
    *flag = value.GetBool();
    return S_OK;
  }
  if (LONG* integer = SharedInteger(id)) {
    *integer = value.GetInt();
    return S_OK;
  }
  // What is left is text or belongs to a material. An id that nobody knows comes back as S_FALSE,
  // which the SUCCEEDED macro counts as success, so callers compare with S_OK as setValueText
  // does.
  switch (id) {
  case KYRCLC_ID_NAME: m_name = value.ToString(); break;
  case KYRCLC_ID_COMMENT: m_comment = value.ToString(); break;
  default: return SetSpurMaterialParam(m_materials, id, value); // S_FALSE for 1003 and unknown ids
  }
  return S_OK;
}

// Besides the value, the call fixes the type of the variant: real, flag, integer or text.
// getValueText relies on that type to tell which values may need the text for an unusable number.
HRESULT CKySpurGearCalc::getValue(KYRVariant* value, int id) {
  if (!value)
    return E_POINTER;
  if (const double* real = RealParam(id)) {
    value->SetDouble(*real);
    return S_OK;
  }
  if (const bool* flag = SharedFlag(id)) {
    value->SetBool(*flag);
    return S_OK;
  }
  if (const LONG* integer = SharedInteger(id)) {
    value->SetInt(*integer);
    return S_OK;
  }
  switch (id) {
  case KYRCLC_ID_NAME: value->SetString(m_name); break;
  // The title of the analysis is read from the resources on each call and has no field, so
  // setValue has no case for it.
  case KYRCLC_ID_STRING_TYPE: value->SetString(LoadKyrString(IDS_SPUR_DESIGN_TITLE)); break;
  case KYRCLC_ID_COMMENT: value->SetString(m_comment); break;
  default: return GetSpurMaterialParam(m_materials, id, value);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------
// Groups

bool CKySpurGearCalc::getGroupParams(KyrArray<int>& ids, int group) {
  // Each group is added to the end of ids in the order in which it is to be listed. An unknown
  // group answers false and leaves ids alone.
  switch (group) {
  case KYRCLC_GROUP_ALL: AppendAllParams(ids); return true;
  case KYRCLC_GROUP_RESULTS: {
    // The values as stored: the final test lists the results inside a run, and that is no step's read.
    const bool reverse = Reversing_i.Raw();
    // Gear type 0 stands for teeth without a helix; any other type counts as helical here.
    const bool helical = GearType_i.Raw() != 0;
    ids.Add(P_n1_f);
    if (reverse)
      ids.Add(P_n_R1_f);
    AppendIds(ids, {P_SIG_Hlim1, P_SIG_Hlim2, P_N_K1, P_N_K2});
    if (reverse)
      AppendIds(ids, {P_N_KR1, P_N_KR2});
    // The run ends at P_N_FE2 because the table goes on with the reverse pair P_N_FER1 and
    // P_N_FER2. Stopping there lets the next lines leave the pair out, and the following run
    // starts behind it at P_N_HE1.
    AppendIdRange(ids, P_N_Hlim1, P_N_FE2);
    if (reverse)
      AppendIds(ids, {P_N_FER1, P_N_FER2});
    AppendIdRange(ids, P_N_HE1, P_Y_N2);
    if (reverse)
      AppendIds(ids, {P_Y_NR1, P_Y_NR2});
    AppendIds(ids, {P_SIG_FP1_f, P_SIG_FP2_f, P_a, P_K_d, P_PSI_bd_f, P_K_HBETA_f, P_d_w1_f, P_K_m, P_T1_f});
    if (reverse)
      ids.Add(P_T_R1_f);
    AppendIds(ids, {P_b_w_f, P_m_f, P_m});
    // The same two values that getValueText shows as a dash for gear type 0; here they are left
    // out of the list altogether.
    if (helical)
      AppendIds(ids, {P_EPS_BETA_f, P_BETA_f});
    // This order differs from the table, which has x1, x2 and their sum before P_BETA and
    // P_BETA_b. Replacing the list with a run in table order would change the order of the
    // results.
    AppendIds(ids, {P_a_w_f, P_a_w, P_x_SUM_f, P_z_SUM, P_a_tw, P_BETA, P_BETA_b, P_x1, P_x2, P_x_SUM});
    AppendIdRange(ids, P_z1, P_n1);
    if (reverse)
      ids.Add(P_n_R1);
    ids.Add(P_T1);
    if (reverse)
      ids.Add(P_T_R1);
    AppendIdRange(ids, P_d_w1, P_g_0);
    AppendIds(ids, {P_w_Hvmax, P_w_Hv_f});
    AppendIdRange(ids, P_w_Hv, P_K_HBETA);
    ids.Add(P_K_Ha_f);
    AppendIdRange(ids, P_K_Ha, P_DEL_F);
    AppendIds(ids, {P_w_Fvmax, P_w_Fv_f});
    AppendIdRange(ids, P_w_Fv, P_D_Fmax2);
    return true;
  }
  // The inputs are listed in full whatever the options say: the reverse load and the helix angle
  // are present even while reversing is off or the gear type is 0.
  case KYRCLC_GROUP_INPUTS:
    AppendIds(
        ids,
        {P_u_i,         P_n2_i,         P_n_R2_i,       P_T2_i,       P_T_R2_i,     P_L_h_i,         P_L_hR_i,
         P_c1_i,        P_c2_i,         P_x1_i,         P_x2_i,       P_BETA_i,     P_T_max_T_nom_i, P_LoadingRegime_i,
         P_GearType_i,  P_Scheme_i,     P_Reversing_i,  P_Modified_i, P_Sweep1_i,   P_Sweep2_i,      P_Polished1_i,
         P_Polished2_i, P_Clean1_i,     P_Clean2_i,     P_Quality1_i, P_Quality2_i, P_TT1_i,         P_TT2_i,
         P_H_01_i,      P_H_02_i,       P_H_0U1_i,      P_H_0U2_i,    P_H_K1_i,     P_H_K2_i,        P_H_KU1_i,
         P_H_KU2_i,     P_SIG_Flimb1_i, P_SIG_Flimb2_i, P_Y_g1_i,     P_Y_g2_i,     P_Y_d1_i,        P_Y_d2_i,
         P_S_F1_i,      P_S_F2_i,       P_SIG_FSt1_i,   P_SIG_FSt2_i, P_BM1_i,      P_BM2_i,         P_SIG_T1_i,
         P_SIG_T2_i,    P_Comment1_i,   P_Comment2_i});
    return true;
  case KYRCLC_GROUP_COMPUTED:
    // Unlike the results group, this one asks neither for reversing nor for the gear type, so the
    // reverse and helical values are always part of it. Its runs can therefore pass over places
    // where the results group has to stop, such as P_N_FER1.
    AppendIds(ids, {P_n1_f, P_n_R1_f, P_SIG_Hlim1, P_SIG_Hlim2, P_N_K1, P_N_K2, P_N_KR1, P_N_KR2});
    AppendIdRange(ids, P_N_Hlim1, P_Y_N2);
    AppendIds(ids, {P_Y_NR1, P_Y_NR2, P_SIG_FP1_f, P_SIG_FP2_f, P_a, P_K_d});
    AppendIdRange(ids, P_PSI_bd_f, P_T1_f);
    ids.Add(P_T_R1_f);
    AppendIdRange(ids, P_b_w_f, P_n1);
    AppendIds(ids, {P_n_R1, P_T1, P_T_R1});
    AppendIdRange(ids, P_d_w1, P_g_0);
    AppendIds(ids, {P_w_Hvmax, P_w_Hv_f});
    AppendIdRange(ids, P_w_Hv, P_K_HBETA);
    ids.Add(P_K_Ha_f);
    AppendIdRange(ids, P_K_Ha, P_DEL_F);
    AppendIds(ids, {P_w_Fvmax, P_w_Fv_f});
    // Goes on past P_D_Fmax2, where the results group ends, to P_b_w_a2, which is not among the
    // result rows above.
    AppendIdRange(ids, P_w_Fv, P_b_w_a2);
    return true;
  default: return false;
  }
}

// ---------------------------------------------------------------------------------
// Display forms

bool CKySpurGearCalc::getValueText(KYRVariant* display, int id) {
  // The stored value is fetched into display first, and the branches below then rewrite it in
  // place. An id that getValue does not answer with S_OK has no display form.
  if (!display || getValue(display, id) != S_OK)
    return false;
  // This has to come before the branches: once the text for an unusable number is in place,
  // display holds no real that could be scaled to degrees. It also wins over the dash of a reverse
  // value.
  if (display->GetType() == KYRVT_DOUBLE && UnusableRealText(display->GetDouble(), display))
    return true;
  if (IsAngleId(id)) {
    // A stored 0.349066 is shown as 20, since 0.349066 * 57.29578 is 20 when rounded.
    display->SetDouble(display->GetDouble() * kRadToDeg);
  } else if (id == P_BETA_f || id == P_EPS_BETA_f) {
    // Both values get the dash for gear type 0, but P_EPS_BETA_f is no angle, so for other types
    // it keeps its number while P_BETA_f is turned into degrees.
    if (GearType_i.Raw() == 0)
      SetDashText(display);
    else if (id == P_BETA_f)
      display->SetDouble(display->GetDouble() * kRadToDeg);
  } else if (IsReverseId(id)) {
    if (!Reversing_i.Raw())
      SetDashText(display);
  } else if (id == P_GearType_i) {
    display->SetString(EnumWord(GearType_i.Raw(), kGearTypeWords));
  } else if (id == P_LoadingRegime_i) {
    display->SetString(EnumWord(LoadingRegime_i, kLoadingRegimeWords));
  } else if (id == P_Scheme_i) {
    // The stored scheme is not the number the user sees; SchemeNumber translates it, and the
    // display becomes an integer.
    display->SetInt(SchemeNumber(Scheme_i));
  } else if (IsYesNoId(id)) {
    display->SetString(LoadKyrString(display->GetBool() ? IDS_YES : IDS_NO));
  } else if (id == P_Clean1_i || id == P_Clean2_i) {
    // Gives the index of the gear, 0 or 1, and so needs the two ids to be consecutive numbers.
    const int gear = id - P_Clean1_i;
    UINT word = IDS_GRINDING_NONE;
    // A grinding factor of exactly 1 means no grinding, whatever Clean_i says. With another factor
    // the flag decides: set gives the finishing word, clear the roughing word.
    if (m_materials[gear].grindingFactor != 1)
      word = Clean_i[gear] ? IDS_GRINDING_FINISHING : IDS_GRINDING_ROUGHING;
    display->SetString(LoadKyrString(word));
  } else if (id == KYRCLC_ID_VERSION) {
    SetVersionText(display, m_version);
  } else {
    // Ids that reach this point already hold the value from getValue. The answer is true whatever
    // this call does, so a plain number or text is shown as it is.
    SpurMaterialWord(m_materials, id, display);
  }
  return true;
}

// Takes a value as the user sees it and hands it to setValue in stored form. Angles and yes/no
// flags are converted; other ids go through unchanged. The version can be shown but not set this
// way.
bool CKySpurGearCalc::setValueText(const KYRVariant& display, int id) {
  if (id == KYRCLC_ID_VERSION)
    return false;
  // 15 degrees is stored as 15 / 57.29578 = 0.261799. P_BETA_f is converted whatever the gear type
  // is, although its display depends on it.
  if (IsAngleId(id) || id == P_BETA_f)
    return setValue(KYRVariant(display.GetDouble() / kRadToDeg), id) == S_OK;
  if (IsYesNoId(id)) {
    // Just the word loaded from the resources, compared exactly, counts as yes. Any other text,
    // and a variant that is no text, stores no.
    const bool yes = display.GetType() == KYRVT_STRING && display.ToString() == LoadKyrString(IDS_YES);
    return setValue(KYRVariant(yes), id) == S_OK;
  }
  return setValue(display, id) == S_OK;
}

// ---------------------------------------------------------------------------------
// Edits of the results dialog

HRESULT CKySpurGearCalc::checkEdit(int id, const KYRVariant& value, const KYRVariant& second) {
  // For a pair, value belongs to the edited id and second to its partner, and both are judged
  // together against the stored sum. Ids without a case here are accepted; whether they may be
  // edited at all is for isEditable to say.
  double first = 0;
  double other = 0;
  switch (id) {
  case P_z_SUM:
    // With a stored sum of 100, new sums from 98 to 102 pass and 103 is refused. The condition is
    // written as a negated "<=" so that a NaN, for which every comparison is false, is refused
    // too.
    if (!RealOf(value, first) || !(std::fabs(first - z_SUM) <= 2))
      return KYRCLC_E_SPUR_TEETH_SUM_STEP;
    return S_OK;
  case P_x1:
  case P_x2:
    // The two values may shift between the gears but must add up to the stored x_SUM, compared
    // without a tolerance. The order of the pair does not matter, so both ids share this case.
    if (!RealOf(value, first) || !RealOf(second, other) || first + other != x_SUM)
      return KYRCLC_E_SPUR_DISPLACEMENT_SUM_KEPT;
    return S_OK;
  case P_z1:
  case P_z2:
    // With z_SUM at 100, 20 and 80 pass, while 21 and 80 make 101 and are refused. To change the
    // sum itself, P_z_SUM has to be edited.
    if (!RealOf(value, first) || !RealOf(second, other) || first + other != z_SUM)
      return KYRCLC_E_SPUR_TEETH_SUM_KEPT;
    return S_OK;
  default: return S_OK;
  }
}

bool CKySpurGearCalc::getErrorText(KyrStringW* text, HRESULT code) {
  UINT id = 0;
  // HRESULT is signed and these codes have the top bit set, so the cast is needed for the unsigned
  // case labels to match.
  switch (static_cast<unsigned>(code)) {
  case 0x8004BA18u: id = IDS_SPUR_ERR_NO_HELIX_ANGLE; break;
  case 0x8004BA19u: id = IDS_SPUR_ERR_TEETH_SUM_STEP; break;
  case 0x8004BA1Au: id = IDS_SPUR_ERR_TEETH_SUM_KEPT; break;
  case 0x8004BA1Bu: id = IDS_SPUR_ERR_DISPLACEMENT_SUM_KEPT; break;
  case 0x8004BA22u: id = IDS_SPUR_ERR_NO_PRESSURE_ANGLE; break;
  // Codes that are not special to the spur analyses are left to the base class, and its answer is
  // passed on.
  default: return CKyGearCalculator::getErrorText(text, code);
  }
  // A null text is allowed: the caller then just learns whether the code has a message.
  if (text)
    *text = LoadKyrString(id);
  return true;
}

bool CKySpurGearCalc::isEditable(int id) {
  // In debug mode any id is editable, even one that is not in the list below.
  if (IsCalculatorDebugMode())
    return true;
  // The list holds results alone; inputs such as P_u_i are not editable here. Where a value has a
  // partner, both ids are listed, and a new entry should keep to that, because checkEdit needs
  // both values of a pair.
  switch (id) {
  case P_SIG_Hlim1:
  case P_SIG_Hlim2:
  case P_N_K1:
  case P_N_K2:
  case P_S_H1:
  case P_S_H2:
  case P_PSI_bd_f:
  case P_m:
  case P_BETA_f:
  case P_a_w:
  case P_z_SUM:
  case P_x1:
  case P_x2:
  case P_z1:
  case P_z2:
  case P_b1:
  case P_b2:
  case P_Accuracy:
  case P_K_A:
  case P_K_HBETA:
  case P_K_Ha:
  case P_SIG_HP1:
  case P_SIG_HP2:
  case P_SIG_HP:
  case P_K_Fa:
  case P_Y_R1:
  case P_Y_R2:
  case P_SIG_FP1:
  case P_SIG_FP2:
  case P_Y_gSt1:
  case P_Y_gSt2:
  case P_Y_dSt1:
  case P_Y_dSt2:
  case P_S_FSt1:
  case P_S_FSt2:
  case P_a:
  case P_N_KR1:
  case P_N_KR2:
  case P_K_Ha_f: return true;
  default: return false;
  }
}

// ---------------------------------------------------------------------------------
// Report

IKyReportListPtr CKySpurGearCalc::getReportVariables() {
  // The list of the base class is extended, not replaced. When there is none, the null goes back
  // to the caller and nothing is added.
  IKyReportListPtr list = CKyGearCalculator::getReportVariables();
  if (!list)
    return list;
  KyrStringW text;
  // "%g" keeps up to six significant digits and drops trailing zeros: for m = 4 the two texts are
  // "1" and "1.6".
  text.Format(u"%g", 0.25 * m);
  list->add(u"kyr_0.25m", text);
  text.Format(u"%g", 0.4 * m);
  list->add(u"kyr_0.4m", text);
  // The note is worked out from m, the materials and the two sweep flags at the time of the call,
  // so the list has to be fetched again after one of them changes.
  list->add(u"kyr_IsTTValid", SpurHeatTreatmentNote(m, m_materials, {Sweep_i[0].Raw(), Sweep_i[1].Raw()}));
  return list;
}
