#include "SpurGear/KySpurGearTest.h"

#include "Accuracy/GearTolerances.h"
#include "Calculator/CalcCommon.h"
#include "Calculator/CalculatorDebugMode.h"
#include "Frame/CogwiseModule.h"
#include "Frame/GearDialogs.h"
#include "Resources/resource.h"
#include "SpurGear/SpurGearCommon.h"

#include <cmath>

namespace {

// id, name, caption, image, paired id. The results come first, ending with
// kyr_M2_max; the inputs start with kyr_h*_g_i.
const KyCalcParam kParams[] = {
    {59, u"kyr_u", 45367, 1, 0},
    {60, u"kyr_n1", 45368, 2, 0},
    {222, u"kyr_n_R1", 45369, 3, 0},
    {3, u"kyr_SIG_Hlim1", 45323, 4, 4},
    {4, u"kyr_SIG_Hlim2", 45323, 5, 3},
    {5, u"kyr_N_K1", 45324, 6, 6},
    {6, u"kyr_N_K2", 45324, 7, 5},
    {224, u"kyr_N_KR1", 45325, 8, 225},
    {225, u"kyr_N_KR2", 45325, 9, 224},
    {7, u"kyr_N_Hlim1", 45326, 10, 8},
    {8, u"kyr_N_Hlim2", 45326, 11, 7},
    {9, u"kyr_N_Flim", 45327, 12, 0},
    {10, u"kyr_MU_H", 45328, 13, 0},
    {11, u"kyr_q_F1", 45329, 14, 12},
    {12, u"kyr_q_F2", 45329, 15, 11},
    {13, u"kyr_MU_F1", 45330, 16, 14},
    {14, u"kyr_MU_F2", 45330, 17, 13},
    {15, u"kyr_N_FE1", 45331, 18, 16},
    {16, u"kyr_N_FE2", 45331, 19, 15},
    {17, u"kyr_N_FER1", 45332, 20, 18},
    {18, u"kyr_N_FER2", 45332, 21, 17},
    {19, u"kyr_N_HE1", 45333, 22, 20},
    {20, u"kyr_N_HE2", 45333, 23, 19},
    {21, u"kyr_Z_N1", 45334, 24, 22},
    {22, u"kyr_Z_N2", 45334, 25, 21},
    {23, u"kyr_S_H1", 45335, 26, 24},
    {24, u"kyr_S_H2", 45335, 27, 23},
    {28, u"kyr_Y_N1", 45338, 28, 29},
    {29, u"kyr_Y_N2", 45338, 29, 28},
    {215, u"kyr_Y_NR1", 45339, 30, 216},
    {216, u"kyr_Y_NR2", 45339, 31, 215},
    {220, u"kyr_a", 45341, 32, 0},
    {61, u"kyr_T1", 45370, 33, 0},
    {227, u"kyr_T_R1", 45371, 34, 0},
    {51, u"kyr_x_SUM", 45360, 35, 0},
    {47, u"kyr_z_SUM", 45357, 36, 0},
    {53, u"kyr_BETA_b", 45362, 37, 0},
    {56, u"kyr_a_t", 45365, 38, 0},
    {62, u"kyr_d_w1", 45372, 39, 63},
    {63, u"kyr_d_w2", 45372, 40, 62},
    {64, u"kyr_b_w", 45373, 41, 0},
    {65, u"kyr_PSI_bd", 45374, 42, 0},
    {66, u"kyr_EPS_BETA", 45375, 43, 0},
    {69, u"kyr_d1", 45377, 44, 70},
    {70, u"kyr_d2", 45377, 45, 69},
    {48, u"kyr_a_tw", 45358, 46, 0},
    {71, u"kyr_DELTAy", 45378, 47, 0},
    {72, u"kyr_d_a1", 45379, 48, 73},
    {73, u"kyr_d_a2", 45379, 49, 72},
    {74, u"kyr_d_b1", 45380, 50, 75},
    {75, u"kyr_d_b2", 45380, 51, 74},
    {76, u"kyr_a_ta1", 45381, 52, 77},
    {77, u"kyr_a_ta2", 45381, 53, 76},
    {80, u"kyr_EPS_a", 45383, 54, 0},
    {81, u"kyr_EPS_y", 45384, 55, 0},
    {82, u"kyr_v", 45385, 56, 0},
    {83, u"kyr_Acc", 45386, 57, 0},
    {308, u"kyr_FullAcc", 45517, 0, 0},
    {84, u"kyr_F_t", 45387, 58, 0},
    {85, u"kyr_F_r", 45388, 59, 0},
    {86, u"kyr_F_a", 45389, 60, 0},
    {87, u"kyr_z_v1", 45390, 61, 88},
    {88, u"kyr_z_v2", 45390, 62, 87},
    {89, u"kyr_Z_E", 45391, 63, 0},
    {90, u"kyr_Z_H", 45392, 64, 0},
    {91, u"kyr_Z_EPS", 45393, 65, 0},
    {92, u"kyr_K_A", 45394, 66, 0},
    {93, u"kyr_DEL_H", 45395, 67, 0},
    {94, u"kyr_g_0", 45396, 68, 0},
    {300, u"kyr_w_Hvmax", 45397, 69, 0},
    {301, u"kyr_w_Hv_f", 45398, 70, 0},
    {95, u"kyr_w_Hv", 45399, 71, 0},
    {96, u"kyr_K_Hv", 45400, 72, 0},
    {97, u"kyr_c", 45401, 73, 0},
    {98, u"kyr_c_y", 45402, 74, 0},
    {99, u"kyr_f_pb1", 45403, 75, 100},
    {100, u"kyr_f_pb2", 45403, 76, 99},
    {101, u"kyr_f_pbe", 45404, 77, 0},
    {102, u"kyr_y_a", 45405, 78, 0},
    {103, u"kyr_a_a", 45406, 79, 0},
    {104, u"kyr_K_HBETA", 45407, 80, 0},
    {302, u"kyr_K_Ha_f", 45408, 81, 0},
    {105, u"kyr_K_Ha", 45409, 82, 0},
    {106, u"kyr_K_H", 45410, 83, 0},
    {107, u"kyr_SIG_H", 45411, 84, 0},
    {108, u"kyr_Z_R", 45412, 85, 0},
    {109, u"kyr_Z_v1", 45413, 86, 110},
    {110, u"kyr_Z_v2", 45413, 87, 109},
    {111, u"kyr_Z_X1", 45414, 88, 112},
    {112, u"kyr_Z_X2", 45414, 89, 111},
    {113, u"kyr_SIG_HP1", 45415, 90, 114},
    {114, u"kyr_SIG_HP2", 45415, 91, 113},
    {115, u"kyr_SIG_HP", 45416, 92, 0},
    {116, u"kyr_D_H", 45417, 93, 0},
    {117, u"kyr_DEL_F", 45418, 94, 0},
    {303, u"kyr_w_Fvmax", 45419, 95, 0},
    {304, u"kyr_w_Fv_f", 45420, 96, 0},
    {118, u"kyr_w_Fv", 45421, 97, 0},
    {119, u"kyr_K_Fv", 45422, 98, 0},
    {120, u"kyr_K_FBETA", 45423, 99, 0},
    {121, u"kyr_K_Fa", 45424, 100, 0},
    {122, u"kyr_K_F", 45425, 101, 0},
    {123, u"kyr_Y_FS1", 45426, 102, 124},
    {124, u"kyr_Y_FS2", 45426, 103, 123},
    {125, u"kyr_Y_BETA", 45427, 104, 0},
    {126, u"kyr_Y_EPS", 45428, 105, 0},
    {127, u"kyr_SIG_F1", 45429, 106, 128},
    {128, u"kyr_SIG_F2", 45429, 107, 127},
    {129, u"kyr_Y_z1", 45430, 108, 130},
    {130, u"kyr_Y_z2", 45430, 109, 129},
    {131, u"kyr_Y_A1", 45431, 110, 132},
    {132, u"kyr_Y_A2", 45431, 111, 131},
    {133, u"kyr_Y_DEL1", 45432, 112, 134},
    {134, u"kyr_Y_DEL2", 45432, 113, 133},
    {135, u"kyr_Y_R1", 45433, 114, 136},
    {136, u"kyr_Y_R2", 45433, 115, 135},
    {137, u"kyr_Y_X1", 45434, 116, 138},
    {138, u"kyr_Y_X2", 45434, 117, 137},
    {139, u"kyr_SIG_FP1", 45435, 118, 140},
    {140, u"kyr_SIG_FP2", 45435, 119, 139},
    {141, u"kyr_D_F1", 45436, 120, 142},
    {142, u"kyr_D_F2", 45436, 121, 141},
    {143, u"kyr_SIG_Hmax", 45437, 122, 0},
    {144, u"kyr_SIG_HPmax1", 45438, 123, 145},
    {145, u"kyr_SIG_HPmax2", 45438, 124, 144},
    {146, u"kyr_D_Hmax1", 45439, 125, 147},
    {147, u"kyr_D_Hmax2", 45439, 126, 146},
    {148, u"kyr_SIG_Fmax1", 45440, 127, 149},
    {149, u"kyr_SIG_Fmax2", 45440, 128, 148},
    {150, u"kyr_Y_gSt1", 45441, 129, 151},
    {151, u"kyr_Y_gSt2", 45441, 130, 150},
    {152, u"kyr_Y_dSt1", 45442, 131, 153},
    {153, u"kyr_Y_dSt2", 45442, 132, 152},
    {154, u"kyr_S_FSt1", 45443, 133, 155},
    {155, u"kyr_S_FSt2", 45443, 134, 154},
    {156, u"kyr_SIG_FPmax1", 45444, 135, 157},
    {157, u"kyr_SIG_FPmax2", 45444, 136, 156},
    {158, u"kyr_D_Fmax1", 45478, 137, 159},
    {159, u"kyr_D_Fmax2", 45478, 138, 158},
    {160, u"kyr_a_w_a", 45196, 0, 0},
    {161, u"kyr_b_w_a", 45196, 0, 0},
    {162, u"kyr_R_max_a", 45196, 0, 0},
    {163, u"kyr_m_a", 45196, 0, 0},
    {164, u"kyr_b_w_a2", 45196, 0, 0},
    {309, u"kyr_h*_a", 45486, 139, 0},
    {310, u"kyr_p_a", 45487, 140, 0},
    {311, u"kyr_p_x", 45488, 141, 0},
    {312, u"kyr_p_z1", 45489, 142, 313},
    {313, u"kyr_p_z2", 45489, 143, 312},
    {314, u"kyr_s_n1", 45490, 144, 315},
    {315, u"kyr_s_n2", 45490, 145, 314},
    {316, u"kyr_RO_a1", 45491, 146, 317},
    {317, u"kyr_RO_a2", 45491, 147, 316},
    {318, u"kyr_RO_p1", 45492, 148, 319},
    {319, u"kyr_RO_p2", 45492, 149, 318},
    {320, u"kyr_s_c1", 45493, 150, 321},
    {321, u"kyr_s_c2", 45493, 151, 320},
    {372, u"kyr_s_c1_min", 45494, 0, 373},
    {373, u"kyr_s_c1_max", 45494, 0, 372},
    {374, u"kyr_s_c2_min", 45494, 0, 375},
    {375, u"kyr_s_c2_max", 45494, 0, 374},
    {322, u"kyr_h_a1", 45495, 152, 333},
    {333, u"kyr_h_a2", 45495, 153, 322},
    {334, u"kyr_RO_s1", 45196, 154, 335},
    {335, u"kyr_RO_s2", 45196, 155, 334},
    {336, u"kyr_s_c1_Valid", 45500, 0, 337},
    {337, u"kyr_s_c2_Valid", 45500, 0, 336},
    {338, u"kyr_COSa_x1", 45501, 156, 339},
    {339, u"kyr_COSa_x2", 45501, 157, 338},
    {340, u"kyr_z_W1_f", 45502, 158, 341},
    {341, u"kyr_z_W2_f", 45502, 159, 340},
    {342, u"kyr_W1_f", 45503, 160, 343},
    {343, u"kyr_W2_f", 45503, 161, 342},
    {344, u"kyr_RO_w1", 45196, 162, 345},
    {345, u"kyr_RO_w2", 45196, 163, 344},
    {346, u"kyr_z_W1", 45504, 164, 347},
    {347, u"kyr_z_W2", 45504, 165, 346},
    {348, u"kyr_W1", 45505, 166, 349},
    {349, u"kyr_W2", 45505, 167, 348},
    {376, u"kyr_W1_min", 45506, 0, 377},
    {377, u"kyr_W1_max", 45506, 0, 376},
    {378, u"kyr_W2_min", 45506, 0, 379},
    {379, u"kyr_W2_max", 45506, 0, 378},
    {380, u"kyr_W_m1", 45507, 168, 381},
    {381, u"kyr_W_m2", 45507, 169, 380},
    {382, u"kyr_W_m1_min", 45508, 0, 383},
    {383, u"kyr_W_m1_max", 45508, 0, 382},
    {384, u"kyr_W_m2_min", 45508, 0, 385},
    {385, u"kyr_W_m2_max", 45508, 0, 384},
    {352, u"kyr_W1_Valid", 45509, 0, 353},
    {353, u"kyr_W2_Valid", 45509, 0, 352},
    {354, u"kyr_D1_f", 45510, 170, 369},
    {369, u"kyr_D2_f", 45510, 171, 354},
    {355, u"kyr_D1_s", 45511, 172, 370},
    {370, u"kyr_D2_s", 45511, 173, 355},
    {356, u"kyr_a_D1_f", 45512, 174, 357},
    {357, u"kyr_a_D2_f", 45512, 175, 356},
    {358, u"kyr_D1", 45513, 176, 371},
    {371, u"kyr_D2", 45513, 177, 358},
    {359, u"kyr_a_D1", 45514, 178, 360},
    {360, u"kyr_a_D2", 45514, 179, 359},
    {361, u"kyr_RO_M1", 45196, 180, 362},
    {362, u"kyr_RO_M2", 45196, 181, 361},
    {363, u"kyr_M1_Valid", 45515, 0, 364},
    {364, u"kyr_M2_Valid", 45515, 0, 363},
    {365, u"kyr_d_D1", 45516, 182, 366},
    {366, u"kyr_d_D2", 45516, 183, 365},
    {367, u"kyr_M1", 45518, 184, 368},
    {368, u"kyr_M2", 45518, 185, 367},
    {386, u"kyr_M1_min", 45519, 0, 387},
    {387, u"kyr_M1_max", 45519, 0, 386},
    {388, u"kyr_M2_min", 45519, 0, 389},
    {389, u"kyr_M2_max", 45519, 0, 388},
    {390, u"kyr_h*_g_i", 45196, 260, 0},
    {230, u"kyr_z1_i", 45496, 0, 231},
    {231, u"kyr_z2_i", 45496, 0, 230},
    {233, u"kyr_b1_i", 45497, 0, 234},
    {234, u"kyr_b2_i", 45497, 0, 233},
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
    {232, u"kyr_m_i", 45498, 0, 0},
    {229, u"kyr_a_w_i", 45499, 0, 0},
    {180, u"kyr_T_max_T_nom_i", 45455, 0, 0},
    {235, u"kyr_Accuracy_i", 45517, 0, 0},
    {307, u"kyr_AutoAcc_i", 45520, 0, 0},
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
    {1010, u"kyr_ParentID", 45047, 0, 0},
};
constexpr int kParamCount = static_cast<int>(sizeof kParams / sizeof kParams[0]);
static_assert(kParamCount == 278, "the validation analysis has 278 parameters");

constexpr int kFirstInputId = 390; // the row after the last result
constexpr int kFullAccId = 308;
constexpr int kAccuracyId = 235;
constexpr int kParentId = 1010;

constexpr double kRadToDeg = 180 / kSpurPi;

bool IsAngleId(int id) {
  switch (id) {
  case 48:
  case 53:
  case 56:
  case 76:
  case 77:
  case 166:
  case 220:
  case 356:
  case 357:
  case 359:
  case 360: return true;
  default: return false;
  }
}

// The opposite-flank results, listed only while the pair is reversed.
bool IsReverseResult(int id) {
  switch (id) {
  case 222:
  case 224:
  case 225:
  case 17:
  case 18:
  case 215:
  case 216:
  case 227: return true;
  default: return false;
  }
}

// Shown as "-" while the pair is not reversed.
bool IsReverseShown(int id) { return IsReverseResult(id) || id == 181 || id == 175 || id == 182; }

// Results the results dialog does not list.
bool IsUnlisted(int id) {
  switch (id) {
  case kFullAccId:
  case 160:
  case 161:
  case 162:
  case 163:
  case 164:
  case 334:
  case 335:
  case 344:
  case 345:
  case 361:
  case 362: return true;
  default: return false;
  }
}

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

bool IsValidityId(int id) {
  switch (id) {
  case 336:
  case 337:
  case 352:
  case 353:
  case 363:
  case 364: return true;
  default: return false;
  }
}

} // namespace

HRESULT CKySpurGearTest::CreateInstance(IUnknown** out) {
  return CreateCalculator<CKySpurGearTest, IKySpurGearTest>(out);
}

CKySpurGearTest::CKySpurGearTest() {
  m_pParams = kParams;
  m_nParams = kParamCount;
  ParseAccuracyGrade(u"7-B", Accuracy_i);
  for (GearMaterial& material : m_materials)
    SetDefaultSpurMaterial(material);
  LookUpSpurMaterials(m_materials);
  m_name = LoadKyrString(IDS_ANALYSIS_NAME);
  // The template closes with the note on missing tolerance tables.
  m_comment = ReportTemplate(IDS_SPUR_TEST_REPORT_DATA, IDS_SPUR_TEST_REPORT_MATERIALS);
  m_comment += u"[kyr_ToleranceNote]\r\n";
}

HRESULT CKySpurGearTest::QueryInterface(REFIID iid, void** out) {
  return QueryOwnInterface(IID_IKySpurGearTest, static_cast<IKySpurGearTest*>(this), iid, out);
}

int CKySpurGearTest::ShowInitialDataDialog(HWND parent) { return ShowSpurTestDialog(this, parent) == 0 ? 0 : 1; }

// ---------------------------------------------------------------------------------
// Values

double* CKySpurGearTest::RealParam(int id) {
  if (double* shared = SharedReal(id))
    return shared;
  switch (id) {
  case 83: return &Acc;
  case 309: return &h_a_star;
  case 310: return &p_a;
  case 311: return &p_x;
  case 312: return &p_z[0];
  case 313: return &p_z[1];
  case 314: return &s_n[0];
  case 315: return &s_n[1];
  case 316: return &RO_a[0];
  case 317: return &RO_a[1];
  case 318: return &RO_p[0];
  case 319: return &RO_p[1];
  case 320: return &s_c[0];
  case 321: return &s_c[1];
  case 372: return &s_c_min[0];
  case 373: return &s_c_max[0];
  case 374: return &s_c_min[1];
  case 375: return &s_c_max[1];
  case 322: return &h_a[0];
  case 333: return &h_a[1];
  case 334: return &RO_s[0];
  case 335: return &RO_s[1];
  case 338: return &COSa_x[0];
  case 339: return &COSa_x[1];
  case 340: return &z_W_f[0];
  case 341: return &z_W_f[1];
  case 342: return &W_f[0];
  case 343: return &W_f[1];
  case 344: return &RO_w[0];
  case 345: return &RO_w[1];
  case 346: return &z_W[0];
  case 347: return &z_W[1];
  case 348: return &W[0];
  case 349: return &W[1];
  case 376: return &W_min[0];
  case 377: return &W_max[0];
  case 378: return &W_min[1];
  case 379: return &W_max[1];
  case 380: return &W_m[0];
  case 381: return &W_m[1];
  case 382: return &W_m_min[0];
  case 383: return &W_m_max[0];
  case 384: return &W_m_min[1];
  case 385: return &W_m_max[1];
  case 354: return &D_f[0];
  case 369: return &D_f[1];
  case 355: return &D_s[0];
  case 370: return &D_s[1];
  case 356: return &a_D_f[0];
  case 357: return &a_D_f[1];
  case 358: return &D[0];
  case 371: return &D[1];
  case 359: return &a_D[0];
  case 360: return &a_D[1];
  case 361: return &RO_M[0];
  case 362: return &RO_M[1];
  case 365: return &d_D[0];
  case 366: return &d_D[1];
  case 367: return &M[0];
  case 368: return &M[1];
  case 386: return &M_min[0];
  case 387: return &M_max[0];
  case 388: return &M_min[1];
  case 389: return &M_max[1];
  case 390: return &h_g_i;
  case 230: return &z_i[0];
  case 231: return &z_i[1];
  case 233: return &b_i[0];
  case 234: return &b_i[1];
  case 176: return &x_i[0];
  case 177: return &x_i[1];
  case 232: return &m_i;
  case 229: return &a_w_i;
  case 1000: return &m_version;
  default: return nullptr;
  }
}

bool* CKySpurGearTest::FlagParam(int id) {
  if (bool* shared = SharedFlag(id))
    return shared;
  switch (id) {
  case 307: return &AutoAcc_i;
  case 336: return &s_c_Valid[0];
  case 337: return &s_c_Valid[1];
  case 352: return &W_Valid[0];
  case 353: return &W_Valid[1];
  case 363: return &M_Valid[0];
  case 364: return &M_Valid[1];
  default: return nullptr;
  }
}

HRESULT CKySpurGearTest::setValue(const KYRVariant& value, int id) {
  if (double* real = RealParam(id)) {
    *real = value.GetDouble();
    return S_OK;
  }
  if (bool* flag = FlagParam(id)) {
    *flag = value.GetBool();
    return S_OK;
  }
  if (LONG* integer = SharedInteger(id)) {
    *integer = value.GetInt();
    return S_OK;
  }
  switch (id) {
  case kAccuracyId:
  case kFullAccId: {
    // A text that does not parse keeps the grade the analysis has.
    const KyrStringW text = value.ToString();
    return ParseAccuracyGrade(text, id == kAccuracyId ? Accuracy_i : FullAcc) ? S_OK : S_FALSE;
  }
  case 1001: m_name = value.ToString(); break;
  case 1006: m_comment = value.ToString(); break;
  case kParentId: m_parentId = value.GetWorkId(); break;
  default: return SetSpurMaterialParam(m_materials, id, value); // S_FALSE for 1003 and unknown ids
  }
  return S_OK;
}

HRESULT CKySpurGearTest::getValue(KYRVariant* value, int id) {
  if (!value)
    return E_POINTER;
  if (const double* real = RealParam(id)) {
    value->SetDouble(*real);
    return S_OK;
  }
  if (const bool* flag = FlagParam(id)) {
    value->SetBool(*flag);
    return S_OK;
  }
  if (const LONG* integer = SharedInteger(id)) {
    value->SetInt(*integer);
    return S_OK;
  }
  switch (id) {
  case kAccuracyId: value->SetString(FormatAccuracyGrade(Accuracy_i)); break;
  case kFullAccId: value->SetString(FormatAccuracyGrade(FullAcc)); break;
  case 1001: value->SetString(m_name); break;
  case 1003: value->SetString(LoadKyrString(IDS_SPUR_TEST_TITLE)); break;
  case 1006: value->SetString(m_comment); break;
  case kParentId: value->SetWorkId(m_parentId); break;
  default: return GetSpurMaterialParam(m_materials, id, value);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------
// Groups

bool CKySpurGearTest::getGroupParams(KyrArray<int>& ids, int group) {
  switch (group) {
  case KYRCLC_GROUP_ALL: AppendAllParams(ids); return true;
  case KYRCLC_GROUP_RESULTS:
  case KYRCLC_GROUP_COMPUTED:
    for (const KyCalcParam& row : kParams) {
      if (row.id == kFirstInputId)
        break;
      if (row.id == kFullAccId)
        continue;
      if (group == KYRCLC_GROUP_RESULTS && (IsUnlisted(row.id) || (IsReverseResult(row.id) && !Reversing_i)))
        continue;
      ids.Add(row.id);
    }
    return true;
  case KYRCLC_GROUP_INPUTS: return true; // the input dialog lays its fields out itself
  default: return false;
  }
}

// ---------------------------------------------------------------------------------
// Display forms

bool CKySpurGearTest::getValueText(KYRVariant* display, int id) {
  if (!display || getValue(display, id) != S_OK)
    return false;
  if (display->GetType() == KYRVT_DOUBLE && UnusableRealText(display->GetDouble(), display))
    return true;
  if (IsAngleId(id)) {
    display->SetDouble(display->GetDouble() * kRadToDeg);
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
  } else if (IsValidityId(id)) {
    display->SetString(LoadKyrString(display->GetBool() ? IDS_METHOD_RECOMMENDED : IDS_METHOD_NOT_RECOMMENDED));
  } else if (IsReverseShown(id)) {
    if (!Reversing_i)
      SetDashText(display);
  } else if (id == kFirstInputId) {
    if (!Modified_i)
      SetDashText(display);
  } else if (id == KYRCLC_ID_VERSION) {
    SetVersionText(display, m_version);
  } else {
    SpurMaterialWord(m_materials, id, display);
  }
  return true;
}

bool CKySpurGearTest::setValueText(const KYRVariant& display, int id) {
  if (IsAngleId(id))
    return SUCCEEDED(setValue(KYRVariant(display.GetDouble() / kRadToDeg), id));
  return SUCCEEDED(setValue(display, id));
}

bool CKySpurGearTest::isEditable(int id) {
  if (IsCalculatorDebugMode())
    return true;
  switch (id) {
  case 3:
  case 4:
  case 5:
  case 6:
  case 23:
  case 24:
  case 47:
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

IKyReportListPtr CKySpurGearTest::getReportVariables() {
  IKyReportListPtr list = CKyGearCalculator::getReportVariables();
  if (!list)
    return list;
  list->add(u"kyr_IsTTValid", SpurHeatTreatmentNote(m_i, m_materials, Sweep_i));
  // The tolerance tables whose files could not be read: their limit deviations have
  // no value, and the report says which tables are missing.
  KyrStringW missing;
  for (const GearTableLayout* layout :
       {&kRunoutToleranceBaseLayout, &kConstantChordDeviationsLayout, &kCommonNormalDeviationsLayout}) {
    if (GetGearTable(*layout).IsLoaded())
      continue;
    if (!missing.IsEmpty())
      missing += u", ";
    for (const char* c = layout->fileName; *c; ++c)
      missing += static_cast<WCHAR>(*c);
  }
  KyrStringW note;
  if (!missing.IsEmpty())
    note.Format(LoadKyrString(IDS_SPUR_TEST_TABLES_MISSING), static_cast<const WCHAR*>(missing));
  list->add(u"kyr_ToleranceNote", note);
  return list;
}
