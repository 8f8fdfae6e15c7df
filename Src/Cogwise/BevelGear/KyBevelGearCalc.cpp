#include "BevelGear/KyBevelGearCalc.h"

#include "BevelGear/BevelGearDialogs.h"
#include "Calculator/CalcCommon.h"
#include "Calculator/CalculatorDebugMode.h"
#include "Frame/CogwiseModule.h"
#include "GearMath/GearMath.h"
#include "Materials/GearMaterialManager.h"
#include "Resources/resource.h"

#include <cmath>

using namespace BevelCalc;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Table order is the order of the results dialog and of the stream. The captions of the
// results run from 45207 (a pinion row and its gear row share one); inputs have none.
const KyCalcParam kParams[] = {
    {1, u"kyr_n1_f", 45207, 0, 0},
    {2, u"kyr_n_R1_f", 45208, 0, 0},
    {3, u"kyr_SIG_Hlim1", 45209, 0, 4},
    {4, u"kyr_SIG_Hlim2", 45209, 0, 3},
    {5, u"kyr_N_K1", 45210, 0, 6},
    {6, u"kyr_N_K2", 45210, 0, 5},
    {7, u"kyr_N_KR1", 45211, 0, 8},
    {8, u"kyr_N_KR2", 45211, 0, 7},
    {9, u"kyr_N_Hlim1", 45212, 0, 10},
    {10, u"kyr_N_Hlim2", 45212, 0, 9},
    {11, u"kyr_N_Flim", 45213, 0, 0},
    {12, u"kyr_MU_H", 45214, 0, 0},
    {13, u"kyr_q_F1", 45215, 0, 14},
    {14, u"kyr_q_F2", 45215, 0, 13},
    {15, u"kyr_MU_F1", 45216, 0, 16},
    {16, u"kyr_MU_F2", 45216, 0, 15},
    {17, u"kyr_N_FE1", 45217, 0, 18},
    {18, u"kyr_N_FE2", 45217, 0, 17},
    {19, u"kyr_N_FER1", 45218, 0, 20},
    {20, u"kyr_N_FER2", 45218, 0, 19},
    {21, u"kyr_N_HE1", 45219, 0, 22},
    {22, u"kyr_N_HE2", 45219, 0, 21},
    {23, u"kyr_Z_N1", 45220, 0, 24},
    {24, u"kyr_Z_N2", 45220, 0, 23},
    {25, u"kyr_S_H1", 45221, 0, 26},
    {26, u"kyr_S_H2", 45221, 0, 25},
    {27, u"kyr_SIG_HP1_f", 45222, 0, 28},
    {28, u"kyr_SIG_HP2_f", 45222, 0, 27},
    {29, u"kyr_SIG_HP_f", 45223, 0, 0},
    {30, u"kyr_Y_N1", 45224, 0, 31},
    {31, u"kyr_Y_N2", 45224, 0, 30},
    {32, u"kyr_Y_NR1", 45225, 0, 33},
    {33, u"kyr_Y_NR2", 45225, 0, 32},
    {34, u"kyr_SIG_FP1_f", 45226, 0, 35},
    {35, u"kyr_SIG_FP2_f", 45226, 0, 34},
    {36, u"kyr_a", 45227, 0, 0},
    {37, u"kyr_K_d", 45228, 0, 0},
    {38, u"kyr_K_be_f", 45229, 0, 0},
    {39, u"kyr_PSI_bd_f", 45230, 0, 0},
    {40, u"kyr_K_HBETA_f", 45231, 0, 0},
    {41, u"kyr_TET_H_f", 45232, 0, 0},
    {42, u"kyr_K_A", 45233, 0, 0},
    {43, u"kyr_d_e1_f", 45234, 0, 0},
    {44, u"kyr_K_m", 45235, 0, 0},
    {45, u"kyr_TET_F_f", 45236, 0, 0},
    {46, u"kyr_K_FBETA_f", 45237, 0, 0},
    {47, u"kyr_DEL1_f", 45238, 0, 48},
    {48, u"kyr_DEL2_f", 45238, 0, 47},
    {49, u"kyr_R_e_f", 45239, 0, 0},
    {50, u"kyr_b", 45240, 0, 0},
    {51, u"kyr_m_e_f", 45241, 0, 0},
    {52, u"kyr_m_te_f", 45241, 0, 0},
    {53, u"kyr_m_e", 45242, 0, 0},
    {54, u"kyr_m_n_f", 45243, 0, 0},
    {55, u"kyr_m_n", 45244, 0, 0},
    {56, u"kyr_m_te_s", 45245, 0, 0},
    {57, u"kyr_m_te", 45246, 0, 0},
    {58, u"kyr_K_bm", 45247, 0, 0},
    {59, u"kyr_z1_f", 45248, 0, 63},
    {60, u"kyr_z1_min", 45249, 0, 64},
    {61, u"kyr_z1_min_ok", 45250, 0, 65},
    {62, u"kyr_z1_s", 45251, 0, 0},
    {63, u"kyr_z2_f", 45248, 0, 59},
    {64, u"kyr_z2_min", 45252, 0, 60},
    {65, u"kyr_z2_min_ok", 45253, 0, 61},
    {67, u"kyr_z2_s", 45254, 0, 66},
    {66, u"kyr_z1_t", 45255, 0, 67},
    {69, u"kyr_z2", 45256, 0, 68},
    {68, u"kyr_z1", 45256, 0, 69},
    {70, u"kyr_u", 45257, 0, 0},
    {71, u"kyr_DEL1", 45258, 0, 72},
    {72, u"kyr_DEL2", 45258, 0, 71},
    {73, u"kyr_d_e1", 45259, 0, 74},
    {74, u"kyr_d_e2", 45259, 0, 73},
    {75, u"kyr_R_e", 45260, 0, 0},
    {76, u"kyr_K_be", 45261, 0, 0},
    {77, u"kyr_m", 45262, 0, 0},
    {78, u"kyr_d1", 45263, 0, 79},
    {79, u"kyr_d2", 45263, 0, 78},
    {80, u"kyr_d_v1", 45264, 0, 0},
    {81, u"kyr_T1", 45265, 0, 0},
    {82, u"kyr_T_R1", 45266, 0, 0},
    {83, u"kyr_x1", 45267, 0, 84},
    {84, u"kyr_x2", 45267, 0, 83},
    {85, u"kyr_x_n1", 45267, 0, 86},
    {86, u"kyr_x_n2", 45267, 0, 85},
    {87, u"kyr_u_vb", 45257, 0, 0},
    {88, u"kyr_x_TAU1", 45268, 0, 89},
    {89, u"kyr_x_TAU2", 45268, 0, 88},
    {90, u"kyr_n1", 45269, 0, 0},
    {91, u"kyr_n_R1", 45270, 0, 0},
    {92, u"kyr_v", 45271, 0, 0},
    {93, u"kyr_Accuracy", 45272, 0, 0},
    {94, u"kyr_F_t", 45273, 0, 0},
    {95, u"kyr_F_a1", 45274, 0, 96},
    {96, u"kyr_F_a2", 45274, 0, 95},
    {97, u"kyr_F_r1", 45275, 0, 98},
    {98, u"kyr_F_r2", 45275, 0, 97},
    {99, u"kyr_F_a11_coin", 45196, 0, 100},
    {100, u"kyr_F_a12_coin", 45196, 0, 99},
    {101, u"kyr_F_r11_coin", 45196, 0, 102},
    {102, u"kyr_F_r12_coin", 45196, 0, 101},
    {103, u"kyr_F_a11_cont", 45196, 0, 104},
    {104, u"kyr_F_a12_cont", 45196, 0, 103},
    {105, u"kyr_F_r11_cont", 45196, 0, 106},
    {106, u"kyr_F_r12_cont", 45196, 0, 105},
    {107, u"kyr_F_a21_coin", 45196, 0, 108},
    {108, u"kyr_F_a22_coin", 45196, 0, 107},
    {109, u"kyr_F_r21_coin", 45196, 0, 110},
    {110, u"kyr_F_r22_coin", 45196, 0, 109},
    {111, u"kyr_F_a21_cont", 45196, 0, 112},
    {112, u"kyr_F_a22_cont", 45196, 0, 111},
    {113, u"kyr_F_r21_cont", 45196, 0, 114},
    {114, u"kyr_F_r22_cont", 45196, 0, 113},
    {115, u"kyr_z_v1", 45276, 0, 116},
    {116, u"kyr_z_v2", 45276, 0, 115},
    {117, u"kyr_Z_E", 45277, 0, 0},
    {118, u"kyr_Z_H", 45278, 0, 0},
    {119, u"kyr_PSI_bd", 45279, 0, 0},
    {120, u"kyr_K_HBETA", 45280, 0, 0},
    {121, u"kyr_DEL_H", 45281, 0, 0},
    {122, u"kyr_g_0", 45282, 0, 0},
    {123, u"kyr_w_Hvmax", 45283, 0, 0},
    {124, u"kyr_w_Hv_f", 45284, 0, 0},
    {125, u"kyr_w_Hv", 45285, 0, 0},
    {126, u"kyr_K_Hv", 45286, 0, 0},
    {127, u"kyr_K_H", 45287, 0, 0},
    {128, u"kyr_TET_H", 45198, 0, 0},
    {129, u"kyr_SIG_H", 45288, 0, 0},
    {130, u"kyr_Z_R", 45289, 0, 0},
    {131, u"kyr_Z_v1", 45290, 0, 132},
    {132, u"kyr_Z_v2", 45290, 0, 131},
    {133, u"kyr_Z_X1", 45291, 0, 134},
    {134, u"kyr_Z_X2", 45291, 0, 133},
    {135, u"kyr_SIG_HP1", 45292, 0, 136},
    {136, u"kyr_SIG_HP2", 45292, 0, 135},
    {137, u"kyr_SIG_HP", 45293, 0, 0},
    {138, u"kyr_D_H", 45294, 0, 0},
    {139, u"kyr_Y_FS1", 45295, 0, 140},
    {140, u"kyr_Y_FS2", 45295, 0, 139},
    {141, u"kyr_K_FBETA", 45296, 0, 0},
    {142, u"kyr_DEL_F", 45297, 0, 0},
    {143, u"kyr_w_Fvmax", 45298, 0, 0},
    {144, u"kyr_w_Fv_f", 45299, 0, 0},
    {145, u"kyr_w_Fv", 45300, 0, 0},
    {146, u"kyr_K_Fv", 45301, 0, 0},
    {147, u"kyr_K_F", 45302, 0, 0},
    {148, u"kyr_TET_F", 45198, 0, 0},
    {149, u"kyr_SIG_F1", 45303, 0, 150},
    {150, u"kyr_SIG_F2", 45303, 0, 149},
    {151, u"kyr_Y_z1", 45304, 0, 152},
    {152, u"kyr_Y_z2", 45304, 0, 151},
    {153, u"kyr_Y_A1", 45305, 0, 154},
    {154, u"kyr_Y_A2", 45305, 0, 153},
    {155, u"kyr_Y_DEL1", 45306, 0, 156},
    {156, u"kyr_Y_DEL2", 45306, 0, 155},
    {157, u"kyr_Y_R1", 45307, 0, 158},
    {158, u"kyr_Y_R2", 45307, 0, 157},
    {159, u"kyr_Y_X1", 45308, 0, 160},
    {160, u"kyr_Y_X2", 45308, 0, 159},
    {161, u"kyr_SIG_FP1", 45309, 0, 162},
    {162, u"kyr_SIG_FP2", 45309, 0, 161},
    {163, u"kyr_D_F1", 45310, 0, 164},
    {164, u"kyr_D_F2", 45310, 0, 163},
    {165, u"kyr_SIG_Hmax", 45311, 0, 0},
    {166, u"kyr_SIG_HPmax1", 45312, 0, 167},
    {167, u"kyr_SIG_HPmax2", 45312, 0, 166},
    {168, u"kyr_D_Hmax1", 45313, 0, 169},
    {169, u"kyr_D_Hmax2", 45313, 0, 168},
    {170, u"kyr_SIG_Fmax1", 45314, 0, 171},
    {171, u"kyr_SIG_Fmax2", 45314, 0, 170},
    {172, u"kyr_Y_gSt1", 45315, 0, 173},
    {173, u"kyr_Y_gSt2", 45315, 0, 172},
    {174, u"kyr_Y_dSt1", 45316, 0, 175},
    {175, u"kyr_Y_dSt2", 45316, 0, 174},
    {176, u"kyr_S_FSt1", 45317, 0, 177},
    {177, u"kyr_S_FSt2", 45317, 0, 176},
    {178, u"kyr_SIG_FPmax1", 45318, 0, 179},
    {179, u"kyr_SIG_FPmax2", 45318, 0, 178},
    {180, u"kyr_D_Fmax1", 45319, 0, 181},
    {181, u"kyr_D_Fmax2", 45319, 0, 180},
    {182, u"kyr_d_e1min_a", 45196, 0, 0},
    {183, u"kyr_b_min_a", 45196, 0, 0},
    {184, u"kyr_R_max_a", 45196, 0, 0},
    {185, u"kyr_m_min_a", 45196, 0, 0},
    {186, u"kyr_b_min_a2", 45196, 0, 0},
    {300, u"kyr_BETA_n_i", 45196, 0, 0},
    {301, u"kyr_u_i", 45196, 0, 0},
    {302, u"kyr_n2_i", 45196, 0, 0},
    {303, u"kyr_L_h_i", 45196, 0, 0},
    {304, u"kyr_T2_i", 45196, 0, 0},
    {305, u"kyr_c1_i", 45196, 0, 306},
    {306, u"kyr_c2_i", 45196, 0, 305},
    {307, u"kyr_T_max_T_nom_i", 45196, 0, 0},
    {308, u"kyr_T_R2_i", 45196, 0, 0},
    {309, u"kyr_n_R2_i", 45196, 0, 0},
    {310, u"kyr_L_hR_i", 45196, 0, 0},
    {311, u"kyr_SUM_i", 45196, 0, 0},
    {312, u"kyr_GearType_i", 45196, 0, 0},
    {313, u"kyr_LoadingRegime_i", 45196, 0, 0},
    {314, u"kyr_BearingType_i", 45196, 0, 0},
    {315, u"kyr_Scheme_i", 45196, 0, 0},
    {316, u"kyr_Polished1_i", 45196, 0, 317},
    {317, u"kyr_Polished2_i", 45196, 0, 316},
    {318, u"kyr_Clean1_i", 45196, 0, 319},
    {319, u"kyr_Clean2_i", 45196, 0, 318},
    {320, u"kyr_Sweep1_i", 45196, 0, 321},
    {321, u"kyr_Sweep2_i", 45196, 0, 320},
    {322, u"kyr_Modified_i", 45196, 0, 0},
    {323, u"kyr_Reversing_i", 45196, 0, 0},
    {324, u"kyr_AltitudeCor_i", 45196, 0, 0},
    {325, u"kyr_TangentialCor_i", 45196, 0, 0},
    {326, u"kyr_Reducing_i", 45196, 0, 0},
    {327, u"kyr_Quality1_i", 45196, 0, 328},
    {328, u"kyr_Quality2_i", 45196, 0, 327},
    {329, u"kyr_H_01_i", 45196, 0, 330},
    {330, u"kyr_H_02_i", 45196, 0, 329},
    {331, u"kyr_H_K1_i", 45196, 0, 332},
    {332, u"kyr_H_K2_i", 45196, 0, 331},
    {333, u"kyr_SIG_Flimb1_i", 45196, 0, 334},
    {334, u"kyr_SIG_Flimb2_i", 45196, 0, 333},
    {335, u"kyr_Y_g1_i", 45196, 0, 336},
    {336, u"kyr_Y_g2_i", 45196, 0, 335},
    {337, u"kyr_Y_d1_i", 45196, 0, 338},
    {338, u"kyr_Y_d2_i", 45196, 0, 337},
    {339, u"kyr_S_F1_i", 45196, 0, 340},
    {340, u"kyr_S_F2_i", 45196, 0, 339},
    {341, u"kyr_SIG_FSt1_i", 45196, 0, 342},
    {342, u"kyr_SIG_FSt2_i", 45196, 0, 341},
    {343, u"kyr_SIG_T1_i", 45196, 0, 344},
    {344, u"kyr_SIG_T2_i", 45196, 0, 343},
    {345, u"kyr_BM1_i", 45196, 0, 346},
    {346, u"kyr_BM2_i", 45196, 0, 345},
    {347, u"kyr_TT1_i", 45196, 0, 348},
    {348, u"kyr_TT2_i", 45196, 0, 347},
    {349, u"kyr_H_0U1_i", 45196, 0, 350},
    {350, u"kyr_H_0U2_i", 45196, 0, 349},
    {351, u"kyr_H_KU1_i", 45196, 0, 352},
    {352, u"kyr_H_KU2_i", 45196, 0, 351},
    {353, u"kyr_Comment1_i", 45196, 0, 354},
    {354, u"kyr_Comment2_i", 45196, 0, 353},
    {1000, u"kyr_Version", 45200, 0, 0},
    {1001, u"kyr_Name", 45201, 0, 0},
    {1003, u"kyr_StringType", 45203, 0, 0},
    {1006, u"kyr_Comment", 45204, 0, 0},
};
constexpr int kParamCount = static_cast<int>(sizeof kParams / sizeof kParams[0]);
static_assert(kParamCount == 245, "the analysis has 245 parameters");

constexpr UINT kGearTypeWords[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRING_BONE,
                                   IDS_GEAR_TYPE_CIRCULAR};
constexpr UINT kLoadingRegimeWords[] = {IDS_LOADING_HARD, IDS_LOADING_AVERAGE_EQUAL, IDS_LOADING_AVERAGE_NORMAL,
                                        IDS_LOADING_LIGHT, IDS_LOADING_VERY_LIGHT};
constexpr UINT kBearingWords[] = {IDS_BEVEL_BEARING_BALL, IDS_BEVEL_BEARING_ROLLER};

// Angles, held in radians and shown in degrees.
bool IsAngle(int id) {
  switch (id) {
  case P_a:
  case P_DEL1_f:
  case P_DEL2_f:
  case P_DEL1:
  case P_DEL2:
  case P_BETA_n_i:
  case P_SUM_i: return true;
  default: return false;
  }
}

// Values of the opposite flank: they mean nothing while the pair is not reversing.
bool IsReverseValue(int id) {
  switch (id) {
  case P_n_R1_f:
  case P_N_KR1:
  case P_N_KR2:
  case P_N_FER1:
  case P_N_FER2:
  case P_Y_NR1:
  case P_Y_NR2:
  case P_T_R1:
  case P_n_R1:
  case P_T_R2_i:
  case P_n_R2_i:
  case P_L_hR_i: return true;
  default: return false;
  }
}

// Values of one tooth kind: straight teeth go by the outer module m_e, the others by
// the normal module m_n.
bool IsStraightValue(int id) { return id == P_m_e_f || id == P_m_e || id == P_m || id == P_x1 || id == P_x2; }
bool IsNonStraightValue(int id) {
  switch (id) {
  case P_m_te_f:
  case P_m_n_f:
  case P_m_n:
  case P_m_te_s:
  case P_m_te:
  case P_x_n1:
  case P_x_n2: return true;
  default: return false;
  }
}

// The results the user may override outside debug mode.
bool IsOverridable(int id) {
  switch (id) {
  case P_SIG_Hlim1:
  case P_SIG_Hlim2:
  case P_N_K1:
  case P_N_K2:
  case P_N_KR1:
  case P_N_KR2:
  case P_S_H1:
  case P_S_H2:
  case P_a:
  case P_K_be_f:
  case P_K_HBETA_f:
  case P_K_A:
  case P_d_e1_f:
  case P_K_FBETA_f:
  case P_b:
  case P_m_e_f:
  case P_m_te_f:
  case P_m_e:
  case P_m_n_f:
  case P_m_n:
  case P_z1:
  case P_z2:
  case P_x1:
  case P_x2:
  case P_x_TAU1:
  case P_x_TAU2:
  case P_Accuracy:
  case P_K_HBETA:
  case P_SIG_HP1:
  case P_SIG_HP2:
  case P_SIG_HP:
  case P_K_FBETA:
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
  case P_SIG_FPmax1:
  case P_SIG_FPmax2: return true;
  default: return false;
  }
}

// Material parameters 327-354: pinion on the odd ids, gear on the even ones, one field
// per pair in this order.
enum MaterialField {
  kMatName,
  kMatSurface,
  kMatCore,
  kMatBendingLimit,
  kMatGrinding,
  kMatStrengthening,
  kMatSafety,
  kMatPeakBending,
  kMatYield,
  kMatHalfProduct,
  kMatHeatTreatment,
  kMatSurfaceUnit,
  kMatCoreUnit,
  kMatComment
};
bool IsMaterialId(int id) { return id >= P_Quality1_i && id <= P_Comment2_i; }
MaterialField FieldOf(int id) { return static_cast<MaterialField>((id - P_Quality1_i) / 2); }
int GearOf(int id) { return (id - P_Quality1_i) % 2; }

GearMaterial DefaultMaterial(bool pinion) {
  GearMaterial m;
  m.name = u"40\u0425";
  m.heatTreatment = pinion ? 6 : 1;
  m.surfaceHardness = pinion ? 54 : 245;
  m.surfaceUnit = pinion ? 0 : 1;
  m.coreHardness = pinion ? 250 : 245;
  m.coreUnit = 1;
  m.bendingEnduranceLimit = pinion ? 580 : 430;
  m.grindingFactor = 1;
  m.strengtheningFactor = 1;
  m.bendingSafetyFactor = 1.7;
  m.peakBendingLimit = pinion ? 1800 : 1590;
  m.yieldStress = pinion ? 850 : 550;
  m.halfProduct = 2;
  return m;
}

// A record that the host's steel table does not hold exactly gives way to the table's
// first row, so that a new analysis starts from a steel the user can pick again.
void TakeMaterialsFromTable(GearMaterial (&materials)[2]) {
  MComQIPtr<IKyGearMaterialManager, &IID_IKyGearMaterialManager> manager;
  CreateHostObject(manager, CLSID_KyGearMaterialManager);
  if (!manager || manager->open() != S_OK || manager->getCount() <= 0)
    return;
  for (GearMaterial& material : materials) {
    int row = 0;
    if (manager->findMaterial(&row, &material, 0) != S_OK)
      manager->getMaterial(&material, 0);
  }
}

} // namespace

HRESULT CKyBevelGearCalc::CreateInstance(IUnknown** out) {
  return CreateCalculator<CKyBevelGearCalc, IKyBevelGearCalc>(out);
}

CKyBevelGearCalc::CKyBevelGearCalc() {
  m_pParams = kParams;
  m_nParams = kParamCount;
  for (double& value : m_real)
    value = KYRCLC_UNDEFINED;
  for (bool& flag : m_flags)
    flag = false;

  R(P_BETA_n_i) = 35 * kPi / 180;
  R(P_u_i) = 2;
  R(P_n2_i) = 200;
  R(P_L_h_i) = 10000;
  R(P_T2_i) = 300;
  R(P_c1_i) = 1;
  R(P_c2_i) = 1;
  R(P_T_max_T_nom_i) = 2.5;
  R(P_T_R2_i) = 300;
  R(P_n_R2_i) = 200;
  R(P_L_hR_i) = 10000;
  R(P_SUM_i) = kPi / 2;
  *Flag(P_AltitudeCor_i) = true;
  *Flag(P_TangentialCor_i) = true;
  *Flag(P_Reducing_i) = true;
  m_material[0] = DefaultMaterial(true);
  m_material[1] = DefaultMaterial(false);

  TakeMaterialsFromTable(m_material);

  m_name = LoadKyrString(IDS_ANALYSIS_NAME);
  m_comment = ReportTemplate(IDS_BEVEL_STRENGTH_REPORT_1, IDS_BEVEL_STRENGTH_REPORT_2);
}

HRESULT CKyBevelGearCalc::QueryInterface(REFIID iid, void** out) {
  return QueryOwnInterface(IID_IKyBevelGearCalc, static_cast<IKyBevelGearCalc*>(this), iid, out);
}

int CKyBevelGearCalc::ShowInitialDataDialog(HWND parent) { return ShowBevelInitDialog(this, parent); }

// ---------------------------------------------------------------------------------
// Members by id

double* CKyBevelGearCalc::Real(int id) noexcept {
  // The ids of one field.
  if (id == P_m_te_f)
    id = P_m_e_f;
  else if (id == P_m_te)
    id = P_m_e;
  else if (id == P_x_n1)
    id = P_x1;
  else if (id == P_x_n2)
    id = P_x2;

  if (id >= 1 && id <= P_b_min_a2)
    return id == P_z1_min_ok || id == P_z2_min_ok ? nullptr : &m_real[id];
  if (id >= P_BETA_n_i && id <= P_SUM_i)
    return &m_real[P_b_min_a2 + 1 + (id - P_BETA_n_i)];
  if (id == KYRCLC_ID_VERSION)
    return &m_version;
  if (!IsMaterialId(id))
    return nullptr;
  GearMaterial& m = m_material[GearOf(id)];
  switch (FieldOf(id)) {
  case kMatSurface: return &m.surfaceHardness;
  case kMatCore: return &m.coreHardness;
  case kMatBendingLimit: return &m.bendingEnduranceLimit;
  case kMatGrinding: return &m.grindingFactor;
  case kMatStrengthening: return &m.strengtheningFactor;
  case kMatSafety: return &m.bendingSafetyFactor;
  case kMatPeakBending: return &m.peakBendingLimit;
  case kMatYield: return &m.yieldStress;
  default: return nullptr;
  }
}

bool* CKyBevelGearCalc::Flag(int id) noexcept {
  if (id >= kFirstFlagInput && id < kFirstFlagInput + kFlagInputs)
    return &m_flags[id - kFirstFlagInput];
  return nullptr;
}

KyResultFlag* CKyBevelGearCalc::ResultFlag(int id) noexcept {
  if (id == P_z1_min_ok)
    return &m_z1MinOk;
  if (id == P_z2_min_ok)
    return &m_z2MinOk;
  return nullptr;
}

LONG* CKyBevelGearCalc::Integer(int id) noexcept {
  switch (id) {
  case P_GearType_i: return &m_gearType;
  case P_LoadingRegime_i: return &m_loadingRegime;
  case P_BearingType_i: return &m_bearingType;
  case P_Scheme_i: return &m_scheme;
  default: break;
  }
  if (!IsMaterialId(id))
    return nullptr;
  GearMaterial& m = m_material[GearOf(id)];
  switch (FieldOf(id)) {
  case kMatHalfProduct: return &m.halfProduct;
  case kMatHeatTreatment: return &m.heatTreatment;
  case kMatSurfaceUnit: return &m.surfaceUnit;
  case kMatCoreUnit: return &m.coreUnit;
  default: return nullptr;
  }
}

KyrStringW* CKyBevelGearCalc::Text(int id) noexcept {
  if (id == KYRCLC_ID_NAME)
    return &m_name;
  if (id == KYRCLC_ID_COMMENT)
    return &m_comment;
  if (!IsMaterialId(id))
    return nullptr;
  GearMaterial& m = m_material[GearOf(id)];
  switch (FieldOf(id)) {
  case kMatName: return &m.name;
  case kMatComment: return &m.comment;
  default: return nullptr;
  }
}

HRESULT CKyBevelGearCalc::setValue(const KYRVariant& value, int id) {
  if (double* real = Real(id))
    *real = value.GetDouble();
  else if (bool* flag = Flag(id))
    *flag = value.GetBool();
  else if (KyResultFlag* result = ResultFlag(id))
    result->Set(value);
  else if (LONG* integer = Integer(id))
    *integer = value.GetInt();
  else if (KyrStringW* text = Text(id))
    *text = value.ToString();
  else
    return S_FALSE; // the title among them: it is the class's own
  return S_OK;
}

HRESULT CKyBevelGearCalc::getValue(KYRVariant* value, int id) {
  if (!value)
    return E_POINTER;
  if (double* real = Real(id))
    value->SetDouble(*real);
  else if (bool* flag = Flag(id))
    value->SetBool(*flag);
  else if (KyResultFlag* result = ResultFlag(id))
    result->Get(value);
  else if (LONG* integer = Integer(id))
    value->SetInt(*integer);
  else if (KyrStringW* text = Text(id))
    value->SetString(*text);
  else if (id == KYRCLC_ID_STRING_TYPE)
    value->SetString(LoadKyrString(IDS_CALC_NAME_BEVEL_STRENGTH));
  else
    return S_FALSE;
  return S_OK;
}

// ---------------------------------------------------------------------------------
// Display texts

bool CKyBevelGearCalc::setValueText(const KYRVariant& display, int id) {
  if (!IsAngle(id))
    return setValue(display, id) >= 0;
  // An angle comes back in degrees, as getValueText shows it; "-" stays without a value.
  double value;
  if (DisplayedNumber(display, value))
    value = value * kPi / 180;
  return setValue(KYRVariant(value), id) >= 0;
}

bool CKyBevelGearCalc::getValueText(KYRVariant* display, int id) {
  if (!display || getValue(display, id) != S_OK)
    return false;
  if (display->GetType() == KYRVT_DOUBLE && UnusableRealText(display->GetDouble(), display))
    return true;
  const double z1t = R(P_z1_t);
  if ((IsReverseValue(id) && !Reversing()) || (IsStraightValue(id) && m_gearType == 3) ||
      (IsNonStraightValue(id) && m_gearType == 0) || ((id == P_z1_t || id == P_z2_s) && (z1t > 17 || m_z2MinOk))) {
    SetDashText(display);
    return true;
  }
  if (IsAngle(id)) {
    display->SetDouble(display->GetDouble() * 180 / kPi);
    return true;
  }
  if (IsMaterialId(id)) {
    const GearMaterial& m = m_material[GearOf(id)];
    switch (FieldOf(id)) {
    case kMatHalfProduct: display->SetString(EnumWord(m.halfProduct, kHalfProductWords)); break;
    case kMatHeatTreatment: display->SetString(EnumWord(m.heatTreatment, kHeatTreatmentWords)); break;
    case kMatSurfaceUnit: display->SetString(EnumWord(m.surfaceUnit, kHardnessUnitWords)); break;
    case kMatCoreUnit: display->SetString(EnumWord(m.coreUnit, kHardnessUnitWords)); break;
    default: break;
    }
    return true;
  }
  switch (id) {
  case P_GearType_i: display->SetString(EnumWord(m_gearType, kGearTypeWords)); break;
  case P_LoadingRegime_i: display->SetString(EnumWord(m_loadingRegime, kLoadingRegimeWords)); break;
  case P_BearingType_i: display->SetString(EnumWord(m_bearingType, kBearingWords)); break;
  case P_Scheme_i: display->SetInt(m_scheme + 1); break;
  case P_Polished1_i:
  case P_Polished2_i:
  case P_Sweep1_i:
  case P_Sweep2_i:
  case P_Modified_i:
  case P_Reversing_i:
  case P_AltitudeCor_i:
  case P_TangentialCor_i:
  case P_Reducing_i: display->SetString(LoadKyrString(*Flag(id) ? IDS_YES : IDS_NO)); break;
  case P_Clean1_i:
  case P_Clean2_i: {
    const int gear = id == P_Clean1_i ? 0 : 1;
    UINT word = *Flag(id) ? IDS_GRINDING_FINISHING : IDS_GRINDING_ROUGHING;
    if (m_material[gear].grindingFactor == 1)
      word = IDS_GRINDING_NONE;
    display->SetString(LoadKyrString(word));
    break;
  }
  case P_z1_min_ok:
    display->SetString(LoadKyrString(m_z1MinOk ? IDS_BEVEL_CHECK_EXECUTED : IDS_BEVEL_CHECK_NOT_EXECUTED));
    break;
  case P_z2_min:
    if (z1t > 17)
      display->SetString(LoadKyrString(IDS_BEVEL_NOT_LIMITED));
    break;
  case P_z2_min_ok:
    if (z1t > 17)
      display->SetString(LoadKyrString(IDS_BEVEL_CHECK_NOT_REQUIRED));
    else
      display->SetString(LoadKyrString(m_z2MinOk ? IDS_BEVEL_CHECK_EXECUTED : IDS_BEVEL_CHECK_NOT_EXECUTED));
    break;
  case KYRCLC_ID_VERSION: SetVersionText(display, m_version); break;
  default: break;
  }
  return true;
}

// ---------------------------------------------------------------------------------
// Groups, editing, report

bool CKyBevelGearCalc::getGroupParams(KyrArray<int>& ids, int group) {
  const auto range = [&ids](int first, int last) { AppendIdRange(ids, first, last); };
  const bool reversing = Reversing();
  const bool straight = Straight();
  switch (group) {
  case KYRCLC_GROUP_ALL: AppendAllParams(ids); return true;
  case KYRCLC_GROUP_RESULTS:
    ids.Add(P_n1_f);
    if (reversing)
      ids.Add(P_n_R1_f);
    range(P_SIG_Hlim1, P_N_K2);
    if (reversing)
      range(P_N_KR1, P_N_KR2);
    range(P_N_Hlim1, P_N_FE2);
    if (reversing)
      range(P_N_FER1, P_N_FER2);
    range(P_N_HE1, P_Y_N2);
    if (reversing)
      range(P_Y_NR1, P_Y_NR2);
    range(P_SIG_FP1_f, P_b);
    if (straight) {
      ids.Add(P_m_e_f);
      ids.Add(P_m_e);
    } else {
      ids.Add(P_m_te_f);
      range(P_m_n_f, P_m_te_s);
    }
    range(P_K_bm, P_z2_min_ok);
    ids.Add(P_z2_s);
    ids.Add(P_z1_t);
    ids.Add(P_z2);
    ids.Add(P_z1);
    range(P_u, P_K_be);
    ids.Add(straight ? P_m : P_m_te);
    range(P_d1, P_T_R1);
    if (straight) {
      ids.Add(P_x1);
      ids.Add(P_x2);
    } else {
      ids.Add(P_x_n1);
      ids.Add(P_x_n2);
    }
    range(P_u_vb, P_n1);
    if (reversing)
      ids.Add(P_n_R1);
    range(P_v, P_F_t);
    if (straight)
      range(P_F_a1, P_F_r2);
    range(P_z_v1, P_D_Fmax2);
    return true;
  case KYRCLC_GROUP_INPUTS:
    range(P_BETA_n_i, P_Quality1_i);
    for (int id = P_H_01_i; id <= P_Comment2_i; id += 2)
      ids.Add(id);
    for (int id = P_Quality2_i; id <= P_Comment2_i; id += 2)
      ids.Add(id);
    ids.Add(KYRCLC_ID_VERSION);
    ids.Add(KYRCLC_ID_NAME);
    ids.Add(KYRCLC_ID_STRING_TYPE);
    ids.Add(KYRCLC_ID_COMMENT);
    return true;
  default: return false; // the computed group too: a full run resets the shown results itself
  }
}

bool CKyBevelGearCalc::isEditable(int id) { return IsCalculatorDebugMode() || IsOverridable(id); }

IKyReportListPtr CKyBevelGearCalc::getReportVariables() {
  IKyReportListPtr list = CKyGearCalculator::getReportVariables();
  if (list) {
    const double kbm = R(P_K_bm);
    list->add(u"kyr_K_bm_test", kbm > 10 ? LoadKyrString(IDS_BEVEL_KBM_WARNING) : KyrStringW());
  }
  return list;
}
