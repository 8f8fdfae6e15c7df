#include "SpurGear/KySpurGearCalc.h"

#include "Calculator/CalcCommon.h"
#include "Calculator/CalculatorDebugMode.h"
#include "Frame/CogwiseModule.h"
#include "Frame/GearDialogs.h"
#include "GearMath/GearMath.h"
#include "Resources/resource.h"
#include "SpurGear/SpurGearCommon.h"

#include <cmath>

namespace {

// id, name, caption, image, paired id.
const KyCalcParam kParams[] = {
    {1, u"kyr_n1_f", 45321, 1, 0},
    {221, u"kyr_n_R1_f", 45322, 2, 0},
    {3, u"kyr_SIG_Hlim1", 45323, 3, 4},
    {4, u"kyr_SIG_Hlim2", 45323, 4, 3},
    {5, u"kyr_N_K1", 45324, 5, 6},
    {6, u"kyr_N_K2", 45324, 6, 5},
    {224, u"kyr_N_KR1", 45325, 7, 225},
    {225, u"kyr_N_KR2", 45325, 8, 224},
    {7, u"kyr_N_Hlim1", 45326, 9, 8},
    {8, u"kyr_N_Hlim2", 45326, 10, 7},
    {9, u"kyr_N_Flim", 45327, 11, 0},
    {10, u"kyr_MU_H", 45328, 12, 0},
    {11, u"kyr_q_F1", 45329, 13, 12},
    {12, u"kyr_q_F2", 45329, 14, 11},
    {13, u"kyr_MU_F1", 45330, 15, 14},
    {14, u"kyr_MU_F2", 45330, 16, 13},
    {15, u"kyr_N_FE1", 45331, 17, 16},
    {16, u"kyr_N_FE2", 45331, 18, 15},
    {17, u"kyr_N_FER1", 45332, 19, 18},
    {18, u"kyr_N_FER2", 45332, 20, 17},
    {19, u"kyr_N_HE1", 45333, 21, 20},
    {20, u"kyr_N_HE2", 45333, 22, 19},
    {21, u"kyr_Z_N1", 45334, 23, 22},
    {22, u"kyr_Z_N2", 45334, 24, 21},
    {23, u"kyr_S_H1", 45335, 25, 24},
    {24, u"kyr_S_H2", 45335, 26, 23},
    {25, u"kyr_SIG_HP1_f", 45336, 27, 0},
    {26, u"kyr_SIG_HP2_f", 45336, 28, 0},
    {27, u"kyr_SIG_HP_f", 45337, 29, 0},
    {28, u"kyr_Y_N1", 45338, 30, 29},
    {29, u"kyr_Y_N2", 45338, 31, 28},
    {215, u"kyr_Y_NR1", 45339, 32, 216},
    {216, u"kyr_Y_NR2", 45339, 33, 215},
    {30, u"kyr_SIG_FP1_f", 45340, 34, 0},
    {31, u"kyr_SIG_FP2_f", 45340, 35, 0},
    {220, u"kyr_a", 45341, 36, 0},
    {32, u"kyr_K_d", 45342, 37, 0},
    {34, u"kyr_PSI_bd_f", 45343, 38, 0},
    {35, u"kyr_K_HBETA_f", 45344, 39, 0},
    {36, u"kyr_d_w1_f", 45345, 40, 0},
    {37, u"kyr_K_m", 45346, 41, 0},
    {38, u"kyr_T1_f", 45347, 42, 0},
    {226, u"kyr_T_R1_f", 45348, 43, 0},
    {39, u"kyr_b_w_f", 45349, 44, 0},
    {40, u"kyr_m_f", 45350, 45, 0},
    {41, u"kyr_m", 45351, 46, 0},
    {42, u"kyr_EPS_BETA_f", 45352, 47, 0},
    {43, u"kyr_BETA_f", 45353, 48, 0},
    {44, u"kyr_a_w_f", 45354, 49, 0},
    {45, u"kyr_a_w", 45355, 50, 0},
    {46, u"kyr_x_SUM_f", 45356, 51, 0},
    {47, u"kyr_z_SUM", 45357, 52, 0},
    {48, u"kyr_a_tw", 45358, 53, 0},
    {49, u"kyr_x1", 45359, 54, 50},
    {50, u"kyr_x2", 45359, 55, 49},
    {51, u"kyr_x_SUM", 45360, 56, 0},
    {52, u"kyr_BETA", 45361, 57, 0},
    {53, u"kyr_BETA_b", 45362, 58, 0},
    {54, u"kyr_z1", 45363, 59, 55},
    {55, u"kyr_z2", 45364, 60, 54},
    {56, u"kyr_a_t", 45365, 61, 0},
    {57, u"kyr_x_min1", 45366, 62, 58},
    {58, u"kyr_x_min2", 45366, 63, 57},
    {59, u"kyr_u", 45367, 64, 0},
    {60, u"kyr_n1", 45368, 65, 0},
    {222, u"kyr_n_R1", 45369, 66, 0},
    {61, u"kyr_T1", 45370, 67, 0},
    {227, u"kyr_T_R1", 45371, 68, 0},
    {62, u"kyr_d_w1", 45372, 69, 63},
    {63, u"kyr_d_w2", 45372, 70, 62},
    {64, u"kyr_b_w", 45373, 71, 0},
    {65, u"kyr_PSI_bd", 45374, 72, 0},
    {66, u"kyr_EPS_BETA", 45375, 73, 0},
    {67, u"kyr_b1", 45376, 74, 68},
    {68, u"kyr_b2", 45376, 75, 67},
    {69, u"kyr_d1", 45377, 76, 70},
    {70, u"kyr_d2", 45377, 77, 69},
    {71, u"kyr_DELTAy", 45378, 78, 0},
    {72, u"kyr_d_a1", 45379, 79, 73},
    {73, u"kyr_d_a2", 45379, 80, 72},
    {74, u"kyr_d_b1", 45380, 81, 75},
    {75, u"kyr_d_b2", 45380, 82, 74},
    {76, u"kyr_a_ta1", 45381, 83, 77},
    {77, u"kyr_a_ta2", 45381, 84, 76},
    {78, u"kyr_S_ta1", 45382, 85, 79},
    {79, u"kyr_S_ta2", 45382, 86, 78},
    {80, u"kyr_EPS_a", 45383, 87, 0},
    {81, u"kyr_EPS_y", 45384, 88, 0},
    {82, u"kyr_v", 45385, 89, 0},
    {83, u"kyr_Accuracy", 45386, 90, 0},
    {84, u"kyr_F_t", 45387, 91, 0},
    {85, u"kyr_F_r", 45388, 92, 0},
    {86, u"kyr_F_a", 45389, 93, 0},
    {87, u"kyr_z_v1", 45390, 94, 88},
    {88, u"kyr_z_v2", 45390, 95, 87},
    {89, u"kyr_Z_E", 45391, 96, 0},
    {90, u"kyr_Z_H", 45392, 97, 0},
    {91, u"kyr_Z_EPS", 45393, 98, 0},
    {92, u"kyr_K_A", 45394, 99, 0},
    {93, u"kyr_DEL_H", 45395, 100, 0},
    {94, u"kyr_g_0", 45396, 101, 0},
    {300, u"kyr_w_Hvmax", 45397, 102, 0},
    {301, u"kyr_w_Hv_f", 45398, 103, 0},
    {95, u"kyr_w_Hv", 45399, 104, 0},
    {96, u"kyr_K_Hv", 45400, 105, 0},
    {97, u"kyr_c", 45401, 106, 0},
    {98, u"kyr_c_y", 45402, 107, 0},
    {99, u"kyr_f_pb1", 45403, 108, 100},
    {100, u"kyr_f_pb2", 45403, 109, 99},
    {101, u"kyr_f_pbe", 45404, 110, 0},
    {102, u"kyr_y_a", 45405, 111, 0},
    {103, u"kyr_a_a", 45406, 112, 0},
    {104, u"kyr_K_HBETA", 45407, 113, 0},
    {302, u"kyr_K_Ha_f", 45408, 114, 0},
    {105, u"kyr_K_Ha", 45409, 115, 0},
    {106, u"kyr_K_H", 45410, 116, 0},
    {107, u"kyr_SIG_H", 45411, 117, 0},
    {108, u"kyr_Z_R", 45412, 118, 0},
    {109, u"kyr_Z_v1", 45413, 119, 110},
    {110, u"kyr_Z_v2", 45413, 120, 109},
    {111, u"kyr_Z_X1", 45414, 121, 112},
    {112, u"kyr_Z_X2", 45414, 122, 111},
    {113, u"kyr_SIG_HP1", 45415, 123, 114},
    {114, u"kyr_SIG_HP2", 45415, 124, 113},
    {115, u"kyr_SIG_HP", 45416, 125, 0},
    {116, u"kyr_D_H", 45417, 126, 0},
    {117, u"kyr_DEL_F", 45418, 127, 0},
    {303, u"kyr_w_Fvmax", 45419, 128, 0},
    {304, u"kyr_w_Fv_f", 45420, 129, 0},
    {118, u"kyr_w_Fv", 45421, 130, 0},
    {119, u"kyr_K_Fv", 45422, 131, 0},
    {120, u"kyr_K_FBETA", 45423, 132, 0},
    {121, u"kyr_K_Fa", 45424, 133, 0},
    {122, u"kyr_K_F", 45425, 134, 0},
    {123, u"kyr_Y_FS1", 45426, 135, 124},
    {124, u"kyr_Y_FS2", 45426, 136, 123},
    {125, u"kyr_Y_BETA", 45427, 137, 0},
    {126, u"kyr_Y_EPS", 45428, 138, 0},
    {127, u"kyr_SIG_F1", 45429, 139, 128},
    {128, u"kyr_SIG_F2", 45429, 140, 127},
    {129, u"kyr_Y_z1", 45430, 141, 130},
    {130, u"kyr_Y_z2", 45430, 142, 129},
    {131, u"kyr_Y_A1", 45431, 143, 132},
    {132, u"kyr_Y_A2", 45431, 144, 131},
    {133, u"kyr_Y_DEL1", 45432, 145, 134},
    {134, u"kyr_Y_DEL2", 45432, 146, 133},
    {135, u"kyr_Y_R1", 45433, 147, 136},
    {136, u"kyr_Y_R2", 45433, 148, 135},
    {137, u"kyr_Y_X1", 45434, 149, 138},
    {138, u"kyr_Y_X2", 45434, 150, 137},
    {139, u"kyr_SIG_FP1", 45435, 151, 140},
    {140, u"kyr_SIG_FP2", 45435, 152, 139},
    {141, u"kyr_D_F1", 45436, 153, 142},
    {142, u"kyr_D_F2", 45436, 154, 141},
    {143, u"kyr_SIG_Hmax", 45437, 155, 0},
    {144, u"kyr_SIG_HPmax1", 45438, 156, 145},
    {145, u"kyr_SIG_HPmax2", 45438, 157, 144},
    {146, u"kyr_D_Hmax1", 45439, 158, 147},
    {147, u"kyr_D_Hmax2", 45439, 159, 146},
    {148, u"kyr_SIG_Fmax1", 45440, 160, 149},
    {149, u"kyr_SIG_Fmax2", 45440, 161, 148},
    {150, u"kyr_Y_gSt1", 45441, 162, 151},
    {151, u"kyr_Y_gSt2", 45441, 163, 150},
    {152, u"kyr_Y_dSt1", 45442, 164, 153},
    {153, u"kyr_Y_dSt2", 45442, 165, 152},
    {154, u"kyr_S_FSt1", 45443, 166, 155},
    {155, u"kyr_S_FSt2", 45443, 167, 154},
    {156, u"kyr_SIG_FPmax1", 45444, 168, 157},
    {157, u"kyr_SIG_FPmax2", 45444, 169, 156},
    {158, u"kyr_D_Fmax1", 45478, 170, 159},
    {159, u"kyr_D_Fmax2", 45478, 171, 158},
    {160, u"kyr_a_w_a", 45196, 0, 0},
    {161, u"kyr_b_w_a", 45196, 0, 0},
    {162, u"kyr_R_max_a", 45196, 0, 0},
    {163, u"kyr_m_a", 45196, 0, 0},
    {164, u"kyr_b_w_a2", 45196, 0, 0},
    {167, u"kyr_u_i", 45445, 0, 0},
    {168, u"kyr_n2_i", 45446, 0, 0},
    {181, u"kyr_n_R2_i", 45447, 0, 0},
    {173, u"kyr_T2_i", 45448, 0, 0},
    {175, u"kyr_T_R2_i", 45449, 0, 0},
    {169, u"kyr_L_h_i", 45450, 0, 0},
    {182, u"kyr_L_hR_i", 45451, 0, 0},
    {178, u"kyr_c1_i", 45452, 0, 179},
    {179, u"kyr_c2_i", 45452, 0, 178},
    {176, u"kyr_x1_i", 45453, 0, 177},
    {177, u"kyr_x2_i", 45453, 0, 176},
    {166, u"kyr_BETA_i", 45454, 0, 0},
    {180, u"kyr_T_max_T_nom_i", 45455, 0, 0},
    {172, u"kyr_LoadingRegime_i", 45456, 0, 0},
    {165, u"kyr_GearType_i", 45457, 0, 0},
    {174, u"kyr_Scheme_i", 45458, 0, 0},
    {171, u"kyr_Reversing_i", 45459, 0, 0},
    {170, u"kyr_Modified_i", 45460, 0, 0},
    {187, u"kyr_Sweep1_i", 45461, 0, 188},
    {188, u"kyr_Sweep2_i", 45461, 0, 187},
    {183, u"kyr_Polished1_i", 45462, 0, 184},
    {184, u"kyr_Polished2_i", 45462, 0, 183},
    {185, u"kyr_Clean1_i", 45463, 0, 186},
    {186, u"kyr_Clean2_i", 45463, 0, 185},
    {189, u"kyr_Quality1_i", 45464, 0, 202},
    {202, u"kyr_Quality2_i", 45464, 0, 189},
    {190, u"kyr_TT1_i", 45465, 0, 203},
    {203, u"kyr_TT2_i", 45465, 0, 190},
    {191, u"kyr_H_01_i", 45466, 0, 204},
    {204, u"kyr_H_02_i", 45466, 0, 191},
    {192, u"kyr_H_0U1_i", 45467, 0, 205},
    {205, u"kyr_H_0U2_i", 45467, 0, 192},
    {193, u"kyr_H_K1_i", 45468, 0, 206},
    {206, u"kyr_H_K2_i", 45468, 0, 193},
    {194, u"kyr_H_KU1_i", 45469, 0, 207},
    {207, u"kyr_H_KU2_i", 45469, 0, 194},
    {195, u"kyr_SIG_Flimb1_i", 45470, 0, 208},
    {208, u"kyr_SIG_Flimb2_i", 45470, 0, 195},
    {196, u"kyr_Y_g1_i", 45471, 0, 209},
    {209, u"kyr_Y_g2_i", 45471, 0, 196},
    {197, u"kyr_Y_d1_i", 45472, 0, 210},
    {210, u"kyr_Y_d2_i", 45472, 0, 197},
    {198, u"kyr_S_F1_i", 45473, 0, 211},
    {211, u"kyr_S_F2_i", 45473, 0, 198},
    {199, u"kyr_SIG_FSt1_i", 45474, 0, 212},
    {212, u"kyr_SIG_FSt2_i", 45474, 0, 199},
    {200, u"kyr_BM1_i", 45475, 0, 213},
    {213, u"kyr_BM2_i", 45475, 0, 200},
    {201, u"kyr_SIG_T1_i", 45476, 0, 214},
    {214, u"kyr_SIG_T2_i", 45476, 0, 201},
    {305, u"kyr_Comment1_i", 45477, 0, 306},
    {306, u"kyr_Comment2_i", 45477, 0, 305},
    {1000, u"kyr_Version", 45200, 0, 0},
    {1001, u"kyr_Name", 45201, 0, 0},
    {1003, u"kyr_StringType", 45203, 0, 0},
    {1006, u"kyr_Comment", 45204, 0, 0},
};
constexpr int kParamCount = static_cast<int>(sizeof kParams / sizeof kParams[0]);
static_assert(kParamCount == 232, "the design analysis has 232 parameters");

constexpr double kRadToDeg = 180 / kSpurPi;

// Shown as an angle in degrees.
bool IsAngleId(int id) {
  switch (id) {
  case 48:
  case 52:
  case 53:
  case 56:
  case 76:
  case 77:
  case 166:
  case 220: return true;
  default: return false;
  }
}

// Values of the reverse (opposite flank) loading, shown only while it is on.
bool IsReverseId(int id) {
  switch (id) {
  case 17:
  case 18:
  case 175:
  case 181:
  case 182:
  case 215:
  case 216:
  case 221:
  case 222:
  case 224:
  case 225:
  case 226:
  case 227: return true;
  default: return false;
  }
}

// Yes/No flags.
bool IsYesNoId(int id) {
  switch (id) {
  case 170:
  case 171:
  case 183:
  case 184:
  case 187:
  case 188: return true;
  default: return false;
  }
}

// The real value of a variant that a dialog edit brings: a real, nothing else.
bool RealOf(const KYRVariant& value, double& out) {
  if (value.GetType() != KYRVT_DOUBLE)
    return false;
  out = value.GetDouble();
  return true;
}

} // namespace

HRESULT CKySpurGearCalc::CreateInstance(IUnknown** out) {
  return CreateCalculator<CKySpurGearCalc, IKySpurGearCalc>(out);
}

CKySpurGearCalc::CKySpurGearCalc() {
  m_pParams = kParams;
  m_nParams = kParamCount;
  for (GearMaterial& material : m_materials)
    SetDefaultSpurMaterial(material);
  LookUpSpurMaterials(m_materials);
  m_name = LoadKyrString(IDS_ANALYSIS_NAME);
  m_comment = ReportTemplate(IDS_SPUR_DESIGN_REPORT_DATA, IDS_SPUR_DESIGN_REPORT_RESULTS);
}

HRESULT CKySpurGearCalc::QueryInterface(REFIID iid, void** out) {
  return QueryOwnInterface(IID_IKySpurGearCalc, static_cast<IKySpurGearCalc*>(this), iid, out);
}

int CKySpurGearCalc::ShowInitialDataDialog(HWND parent) { return ShowSpurCalcDialog(this, parent) == 0 ? 0 : 1; }

// ---------------------------------------------------------------------------------
// Values

double* CKySpurGearCalc::RealParam(int id) {
  if (double* shared = SharedReal(id))
    return shared;
  switch (id) {
  case 1: return &n1_f;
  case 221: return &n_R1_f;
  case 25: return &SIG_HPi_f[0];
  case 26: return &SIG_HPi_f[1];
  case 27: return &SIG_HP_f;
  case 30: return &SIG_FPi_f[0];
  case 31: return &SIG_FPi_f[1];
  case 32: return &K_d;
  case 34: return &PSI_bd_f;
  case 35: return &K_HBETA_f;
  case 36: return &d_w1_f;
  case 37: return &K_m;
  case 38: return &T1_f;
  case 226: return &T_R1_f;
  case 39: return &b_w_f;
  case 40: return &m_f;
  case 41: return &m;
  case 42: return &EPS_BETA_f;
  case 43: return &BETA_f;
  case 44: return &a_w_f;
  case 45: return &a_w;
  case 46: return &x_SUM_f;
  case 49: return &x[0];
  case 50: return &x[1];
  case 52: return &BETA;
  case 54: return &z[0];
  case 55: return &z[1];
  case 57: return &x_min[0];
  case 58: return &x_min[1];
  case 67: return &b[0];
  case 68: return &b[1];
  case 78: return &S_ta[0];
  case 79: return &S_ta[1];
  case 83: return &Accuracy;
  case 167: return &u_i;
  case 176: return &x_i[0];
  case 177: return &x_i[1];
  case 1000: return &m_version;
  default: return nullptr;
  }
}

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
  switch (id) {
  case 1001: m_name = value.ToString(); break;
  case 1006: m_comment = value.ToString(); break;
  default: return SetSpurMaterialParam(m_materials, id, value); // S_FALSE for 1003 and unknown ids
  }
  return S_OK;
}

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
  case 1001: value->SetString(m_name); break;
  case 1003: value->SetString(LoadKyrString(IDS_SPUR_DESIGN_TITLE)); break;
  case 1006: value->SetString(m_comment); break;
  default: return GetSpurMaterialParam(m_materials, id, value);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------
// Groups

bool CKySpurGearCalc::getGroupParams(KyrArray<int>& ids, int group) {
  switch (group) {
  case KYRCLC_GROUP_ALL: AppendAllParams(ids); return true;
  case KYRCLC_GROUP_RESULTS: {
    const bool reverse = Reversing_i;
    const bool helical = Helical();
    ids.Add(1);
    if (reverse)
      ids.Add(221);
    AppendIds(ids, {3, 4, 5, 6});
    if (reverse)
      AppendIds(ids, {224, 225});
    AppendIdRange(ids, 7, 16);
    if (reverse)
      AppendIds(ids, {17, 18});
    AppendIdRange(ids, 19, 29);
    if (reverse)
      AppendIds(ids, {215, 216});
    AppendIds(ids, {30, 31, 220, 32, 34, 35, 36, 37, 38});
    if (reverse)
      ids.Add(226);
    AppendIds(ids, {39, 40, 41});
    if (helical)
      AppendIds(ids, {42, 43});
    AppendIds(ids, {44, 45, 46, 47, 48, 52, 53, 49, 50, 51});
    AppendIdRange(ids, 54, 60);
    if (reverse)
      ids.Add(222);
    ids.Add(61);
    if (reverse)
      ids.Add(227);
    AppendIdRange(ids, 62, 94);
    AppendIds(ids, {300, 301});
    AppendIdRange(ids, 95, 104);
    ids.Add(302);
    AppendIdRange(ids, 105, 117);
    AppendIds(ids, {303, 304});
    AppendIdRange(ids, 118, 159);
    return true;
  }
  case KYRCLC_GROUP_INPUTS:
    AppendIds(ids, {167, 168, 181, 173, 175, 169, 182, 178, 179, 176, 177, 166, 180, 172, 165, 174, 171, 170,
                    187, 188, 183, 184, 185, 186, 189, 202, 190, 203, 191, 204, 192, 205, 193, 206, 194, 207,
                    195, 208, 196, 209, 197, 210, 198, 211, 199, 212, 200, 213, 201, 214, 305, 306});
    return true;
  case KYRCLC_GROUP_COMPUTED:
    AppendIds(ids, {1, 221, 3, 4, 5, 6, 224, 225});
    AppendIdRange(ids, 7, 29);
    AppendIds(ids, {215, 216, 30, 31, 220, 32});
    AppendIdRange(ids, 34, 38);
    ids.Add(226);
    AppendIdRange(ids, 39, 60);
    AppendIds(ids, {222, 61, 227});
    AppendIdRange(ids, 62, 94);
    AppendIds(ids, {300, 301});
    AppendIdRange(ids, 95, 104);
    ids.Add(302);
    AppendIdRange(ids, 105, 117);
    AppendIds(ids, {303, 304});
    AppendIdRange(ids, 118, 164);
    return true;
  default: return false;
  }
}

// ---------------------------------------------------------------------------------
// Display forms

bool CKySpurGearCalc::getValueText(KYRVariant* display, int id) {
  if (!display || getValue(display, id) != S_OK)
    return false;
  if (display->GetType() == KYRVT_DOUBLE && UnusableRealText(display->GetDouble(), display))
    return true;
  if (IsAngleId(id)) {
    display->SetDouble(display->GetDouble() * kRadToDeg);
  } else if (id == 43 || id == 42) {
    if (!Helical())
      SetDashText(display);
    else if (id == 43)
      display->SetDouble(display->GetDouble() * kRadToDeg);
  } else if (IsReverseId(id)) {
    if (!Reversing_i)
      SetDashText(display);
  } else if (id == 165) {
    display->SetString(EnumWord(GearType_i, kGearTypeWords));
  } else if (id == 172) {
    display->SetString(EnumWord(LoadingRegime_i, kLoadingRegimeWords));
  } else if (id == 174) {
    display->SetInt(SchemeNumber(Scheme_i));
  } else if (IsYesNoId(id)) {
    display->SetString(LoadKyrString(display->GetBool() ? IDS_YES : IDS_NO));
  } else if (id == 185 || id == 186) {
    const int gear = id - 185;
    UINT word = IDS_GRINDING_NONE;
    if (m_materials[gear].grindingFactor != 1)
      word = Clean_i[gear] ? IDS_GRINDING_FINISHING : IDS_GRINDING_ROUGHING;
    display->SetString(LoadKyrString(word));
  } else if (id == KYRCLC_ID_VERSION) {
    SetVersionText(display, m_version);
  } else {
    SpurMaterialWord(m_materials, id, display);
  }
  return true;
}

bool CKySpurGearCalc::setValueText(const KYRVariant& display, int id) {
  if (id == KYRCLC_ID_VERSION)
    return false;
  if (IsAngleId(id) || id == 43)
    return setValue(KYRVariant(display.GetDouble() / kRadToDeg), id) == S_OK;
  if (IsYesNoId(id)) {
    const bool yes = display.GetType() == KYRVT_STRING && display.ToString() == LoadKyrString(IDS_YES);
    return setValue(KYRVariant(yes), id) == S_OK;
  }
  return setValue(display, id) == S_OK;
}

// ---------------------------------------------------------------------------------
// Edits of the results dialog

HRESULT CKySpurGearCalc::checkEdit(int id, const KYRVariant& value, const KYRVariant& second) {
  double first = 0;
  double other = 0;
  switch (id) {
  case 47:
    if (!RealOf(value, first) || !(std::fabs(first - z_SUM) <= 2))
      return KYRCLC_E_SPUR_TEETH_SUM_STEP;
    return S_OK;
  case 49:
  case 50:
    if (!RealOf(value, first) || !RealOf(second, other) || first + other != x_SUM)
      return KYRCLC_E_SPUR_DISPLACEMENT_SUM_KEPT;
    return S_OK;
  case 54:
  case 55:
    if (!RealOf(value, first) || !RealOf(second, other) || first + other != z_SUM)
      return KYRCLC_E_SPUR_TEETH_SUM_KEPT;
    return S_OK;
  default: return S_OK;
  }
}

bool CKySpurGearCalc::getErrorText(KyrStringW* text, HRESULT code) {
  UINT id = 0;
  switch (static_cast<unsigned>(code)) {
  case 0x8004BA18u: id = IDS_SPUR_ERR_NO_HELIX_ANGLE; break;
  case 0x8004BA19u: id = IDS_SPUR_ERR_TEETH_SUM_STEP; break;
  case 0x8004BA1Au: id = IDS_SPUR_ERR_TEETH_SUM_KEPT; break;
  case 0x8004BA1Bu: id = IDS_SPUR_ERR_DISPLACEMENT_SUM_KEPT; break;
  case 0x8004BA22u: id = IDS_SPUR_ERR_NO_PRESSURE_ANGLE; break;
  default: return CKyGearCalculator::getErrorText(text, code);
  }
  if (text)
    *text = LoadKyrString(id);
  return true;
}

bool CKySpurGearCalc::isEditable(int id) {
  if (IsCalculatorDebugMode())
    return true;
  switch (id) {
  case 3:
  case 4:
  case 5:
  case 6:
  case 23:
  case 24:
  case 34:
  case 41:
  case 43:
  case 45:
  case 47:
  case 49:
  case 50:
  case 54:
  case 55:
  case 67:
  case 68:
  case 83:
  case 92:
  case 104:
  case 105:
  case 113:
  case 114:
  case 115:
  case 121:
  case 135:
  case 136:
  case 139:
  case 140:
  case 150:
  case 151:
  case 152:
  case 153:
  case 154:
  case 155:
  case 220:
  case 224:
  case 225:
  case 302: return true;
  default: return false;
  }
}

// ---------------------------------------------------------------------------------
// Report

IKyReportListPtr CKySpurGearCalc::getReportVariables() {
  IKyReportListPtr list = CKyGearCalculator::getReportVariables();
  if (!list)
    return list;
  KyrStringW text;
  text.Format(u"%g", 0.25 * m);
  list->add(u"kyr_0.25m", text);
  text.Format(u"%g", 0.4 * m);
  list->add(u"kyr_0.4m", text);
  list->add(u"kyr_IsTTValid", SpurHeatTreatmentNote(m, m_materials, Sweep_i));
  return list;
}
