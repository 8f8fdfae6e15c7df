#include "BevelGear/KyBevelGearGeom.h"

#include "Accuracy/GearTolerances.h"
#include "BevelGear/BevelGearDialogs.h"
#include "Calculator/CalcCommon.h"
#include "Calculator/CalculatorDebugMode.h"
#include "Frame/CogwiseModule.h"
#include "GearMath/GearMath.h"
#include "Resources/resource.h"

#include <KyrTolerance.h>

#include <cmath>
#include <iterator>
#include <initializer_list>
#include <utility>

using namespace BevelGeom;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kToDegrees = 180 / kPi;
constexpr double kToMinutes = 10800 / kPi;

// Table order is the order of the stream. A pinion row and its gear row share one
// caption.
const KyCalcParam kParams[] = {
    {1, u"kyr_z_c", 45078, 0, 0},
    {2, u"kyr_R_e", 45079, 0, 0},
    {3, u"kyr_R", 45080, 0, 0},
    {4, u"kyr_m", 45081, 0, 0},
    {5, u"kyr_d1", 45082, 0, 6},
    {6, u"kyr_d2", 45082, 0, 5},
    {7, u"kyr_m_i", 45083, 0, 0},
    {8, u"kyr_u", 45084, 0, 0},
    {9, u"kyr_DEL1", 45085, 0, 10},
    {10, u"kyr_DEL2", 45085, 0, 9},
    {11, u"kyr_u_vb", 45086, 0, 0},
    {12, u"kyr_z_vb1", 45087, 0, 0},
    {13, u"kyr_x1", 45088, 0, 14},
    {14, u"kyr_x2", 45088, 0, 13},
    {200, u"kyr_x_n1", 45088, 0, 201},
    {201, u"kyr_x_n2", 45088, 0, 200},
    {15, u"kyr_x_TAU1", 45089, 0, 16},
    {16, u"kyr_x_TAU2", 45089, 0, 15},
    {148, u"kyr_x_TAU1_f", 45089, 0, 149},
    {149, u"kyr_x_TAU2_f", 45089, 0, 148},
    {17, u"kyr_h_ae1", 45091, 0, 18},
    {18, u"kyr_h_ae2", 45091, 0, 17},
    {19, u"kyr_h_fe1", 45092, 0, 20},
    {20, u"kyr_h_fe2", 45092, 0, 19},
    {21, u"kyr_h_e", 45093, 0, 0},
    {22, u"kyr_s_e1", 45094, 0, 23},
    {23, u"kyr_s_e2", 45094, 0, 22},
    {24, u"kyr_TETA_f1", 45095, 0, 25},
    {25, u"kyr_TETA_f2", 45095, 0, 24},
    {26, u"kyr_TETA_a1", 45096, 0, 27},
    {27, u"kyr_TETA_a2", 45096, 0, 26},
    {28, u"kyr_DEL_a1", 45097, 0, 29},
    {29, u"kyr_DEL_a2", 45097, 0, 28},
    {30, u"kyr_DEL_f1", 45098, 0, 31},
    {31, u"kyr_DEL_f2", 45098, 0, 30},
    {32, u"kyr_d_e1", 45099, 0, 33},
    {33, u"kyr_d_e2", 45099, 0, 32},
    {34, u"kyr_d_ae1", 45100, 0, 35},
    {35, u"kyr_d_ae2", 45100, 0, 34},
    {36, u"kyr_B1", 45101, 0, 37},
    {37, u"kyr_B2", 45101, 0, 36},
    {38, u"kyr_s7_ce1", 45102, 0, 39},
    {39, u"kyr_s7_ce2", 45102, 0, 38},
    {40, u"kyr_h7_ce1", 45103, 0, 41},
    {41, u"kyr_h7_ce2", 45103, 0, 40},
    {42, u"kyr_PSI_e1", 45104, 0, 43},
    {43, u"kyr_PSI_e2", 45104, 0, 42},
    {44, u"kyr_s7_e1", 45105, 0, 45},
    {45, u"kyr_s7_e2", 45105, 0, 44},
    {46, u"kyr_h7_ae1", 45106, 0, 47},
    {47, u"kyr_h7_ae2", 45106, 0, 46},
    {210, u"kyr_d_ye2", 45196, 0, 0},
    {48, u"kyr_s7_ye2", 45107, 0, 0},
    {49, u"kyr_h7_aye2", 45108, 0, 0},
    {50, u"kyr_R_x1", 45109, 0, 51},
    {51, u"kyr_R_x2", 45109, 0, 50},
    {52, u"kyr_l_x1", 45110, 0, 53},
    {53, u"kyr_l_x2", 45110, 0, 52},
    {54, u"kyr_s_x1", 45111, 0, 55},
    {55, u"kyr_s_x2", 45111, 0, 54},
    {56, u"kyr_s7_x1", 45112, 0, 57},
    {57, u"kyr_s7_x2", 45112, 0, 56},
    {58, u"kyr_h7_ax1", 45113, 0, 59},
    {59, u"kyr_h7_ax2", 45113, 0, 58},
    {212, u"kyr_d_yx2", 45196, 0, 0},
    {60, u"kyr_s7_yx2", 45114, 0, 0},
    {61, u"kyr_h7_ayx2", 45115, 0, 0},
    {62, u"kyr_s7_ce1_max", 45116, 0, 63},
    {63, u"kyr_s7_ce1_min", 45116, 0, 62},
    {64, u"kyr_s7_ce2_max", 45117, 0, 65},
    {65, u"kyr_s7_ce2_min", 45117, 0, 64},
    {66, u"kyr_s7_e1_max", 45118, 0, 67},
    {67, u"kyr_s7_e1_min", 45118, 0, 66},
    {68, u"kyr_s7_e2_max", 45119, 0, 69},
    {69, u"kyr_s7_e2_min", 45119, 0, 68},
    {70, u"kyr_s7_x1_max", 45120, 0, 71},
    {71, u"kyr_s7_x1_min", 45120, 0, 70},
    {72, u"kyr_s7_x2_max", 45121, 0, 73},
    {73, u"kyr_s7_x2_min", 45121, 0, 72},
    {146, u"kyr_s7_yx2_max", 45122, 0, 147},
    {147, u"kyr_s7_yx2_min", 45122, 0, 146},
    {204, u"kyr_s7_ny2_max", 45525, 0, 205},
    {205, u"kyr_s7_ny2_min", 45525, 0, 204},
    {206, u"kyr_s7_nyx2_max", 45526, 0, 207},
    {207, u"kyr_s7_nyx2_min", 45526, 0, 206},
    {74, u"kyr_m_n", 45126, 0, 0},
    {75, u"kyr_K_l_f", 45158, 0, 0},
    {76, u"kyr_W2_f", 45123, 0, 0},
    {77, u"kyr_W2", 45124, 0, 0},
    {78, u"kyr_x_TAU1_0_W2Test", 45125, 0, 0},
    {79, u"kyr_x_TAU1_N0_W2Test", 45125, 0, 0},
    {80, u"kyr_DELh_f", 45127, 0, 0},
    {81, u"kyr_l_e", 45128, 0, 0},
    {82, u"kyr_m_te", 45129, 0, 0},
    {83, u"kyr_x'_TAU1", 45090, 0, 0},
    {84, u"kyr_BETA'_n", 45160, 0, 0},
    {85, u"kyr_BETA_n", 45161, 0, 0},
    {136, u"kyr_BETA_n_CorNeed", 45162, 0, 0},
    {137, u"kyr_K_l_CorNeed", 45163, 0, 0},
    {86, u"kyr_K'_l", 45159, 0, 0},
    {87, u"kyr_W2_Ok", 45199, 0, 0},
    {88, u"kyr_K_l", 45158, 0, 0},
    {89, u"kyr_h_f1", 45130, 0, 90},
    {90, u"kyr_h_f2", 45130, 0, 89},
    {91, u"kyr_s_n1", 45131, 0, 92},
    {92, u"kyr_s_n2", 45131, 0, 91},
    {93, u"kyr_TETA_fSUM", 45132, 0, 0},
    {208, u"kyr_K_a1", 45527, 0, 209},
    {209, u"kyr_K_a2", 45527, 0, 208},
    {94, u"kyr_K_ai_Ok", 45133, 0, 0},
    {95, u"kyr_DELTAh_ae1", 45134, 0, 96},
    {96, u"kyr_DELTAh_ae2", 45134, 0, 95},
    {97, u"kyr_DELTAh_fe1", 45135, 0, 98},
    {98, u"kyr_DELTAh_fe2", 45135, 0, 97},
    {99, u"kyr_DELh_a1", 45136, 0, 100},
    {100, u"kyr_DELh_a2", 45136, 0, 99},
    {101, u"kyr_h_a1", 45137, 0, 102},
    {102, u"kyr_h_a2", 45137, 0, 101},
    {103, u"kyr_h_e1", 45138, 0, 104},
    {104, u"kyr_h_e2", 45138, 0, 103},
    {105, u"kyr_s7_c1", 45139, 0, 106},
    {106, u"kyr_s7_c2", 45139, 0, 105},
    {107, u"kyr_h7_c1", 45140, 0, 108},
    {108, u"kyr_h7_c2", 45140, 0, 107},
    {109, u"kyr_PSI_n1", 45141, 0, 110},
    {110, u"kyr_PSI_n2", 45141, 0, 109},
    {111, u"kyr_K_PSIn1", 45198, 0, 112},
    {112, u"kyr_K_PSIn2", 45198, 0, 111},
    {113, u"kyr_s7_n1", 45142, 0, 114},
    {114, u"kyr_s7_n2", 45142, 0, 113},
    {115, u"kyr_h7_a1", 45143, 0, 116},
    {116, u"kyr_h7_a2", 45143, 0, 115},
    {211, u"kyr_d_y2", 45196, 0, 0},
    {117, u"kyr_s7_ny2", 45144, 0, 0},
    {118, u"kyr_h7_ay2", 45145, 0, 0},
    {119, u"kyr_BETA_ne", 45146, 0, 0},
    {120, u"kyr_BETA_ni", 45147, 0, 0},
    {121, u"kyr_l'_x1", 45148, 0, 122},
    {122, u"kyr_l'_x2", 45148, 0, 121},
    {123, u"kyr_l''_x1", 45149, 0, 124},
    {124, u"kyr_l''_x2", 45149, 0, 123},
    {125, u"kyr_BETA_nx1", 45150, 0, 126},
    {126, u"kyr_BETA_nx2", 45150, 0, 125},
    {127, u"kyr_s_tx1", 45151, 0, 128},
    {128, u"kyr_s_tx2", 45151, 0, 127},
    {129, u"kyr_PSI_nx1", 45152, 0, 130},
    {130, u"kyr_PSI_nx2", 45152, 0, 129},
    {131, u"kyr_K_PSInx1", 45198, 0, 132},
    {132, u"kyr_K_PSInx2", 45198, 0, 131},
    {133, u"kyr_K_hx1", 45198, 0, 134},
    {134, u"kyr_K_hx2", 45198, 0, 133},
    {135, u"kyr_s7_nyx2", 45153, 0, 0},
    {138, u"kyr_s7_c1_max", 45154, 0, 139},
    {139, u"kyr_s7_c1_min", 45154, 0, 138},
    {140, u"kyr_s7_c2_max", 45155, 0, 141},
    {141, u"kyr_s7_c2_min", 45155, 0, 140},
    {142, u"kyr_s7_n1_max", 45156, 0, 143},
    {143, u"kyr_s7_n1_min", 45156, 0, 142},
    {144, u"kyr_s7_n2_max", 45157, 0, 145},
    {145, u"kyr_s7_n2_min", 45157, 0, 144},
    {150, u"kyr_a_te", 45164, 0, 0},
    {151, u"kyr_a_ti", 45165, 0, 0},
    {152, u"kyr_a_t", 45166, 0, 0},
    {153, u"kyr_z_vt1", 45167, 0, 154},
    {154, u"kyr_z_vt2", 45167, 0, 153},
    {155, u"kyr_d_vt1", 45168, 0, 156},
    {156, u"kyr_d_vt2", 45168, 0, 155},
    {157, u"kyr_d_avt1", 45169, 0, 158},
    {158, u"kyr_d_avt2", 45169, 0, 157},
    {159, u"kyr_a_ta1", 45170, 0, 160},
    {160, u"kyr_a_ta2", 45170, 0, 159},
    {161, u"kyr_BETA_na1", 45171, 0, 162},
    {162, u"kyr_BETA_na2", 45171, 0, 161},
    {163, u"kyr_s*_na1", 45172, 0, 164},
    {164, u"kyr_s*_na2", 45172, 0, 163},
    {165, u"kyr_d_vte1", 45173, 0, 166},
    {166, u"kyr_d_vte2", 45173, 0, 165},
    {167, u"kyr_d_vti1", 45174, 0, 168},
    {168, u"kyr_d_vti2", 45174, 0, 167},
    {169, u"kyr_h_ai1", 45175, 0, 170},
    {170, u"kyr_h_ai2", 45175, 0, 169},
    {171, u"kyr_d_avte1", 45176, 0, 172},
    {172, u"kyr_d_avte2", 45176, 0, 171},
    {173, u"kyr_d_avti1", 45177, 0, 174},
    {174, u"kyr_d_avti2", 45177, 0, 173},
    {175, u"kyr_a_tae1", 45178, 0, 176},
    {176, u"kyr_a_tae2", 45178, 0, 175},
    {177, u"kyr_a_tai1", 45179, 0, 178},
    {178, u"kyr_a_tai2", 45179, 0, 177},
    {179, u"kyr_BETA_nae1", 45180, 0, 180},
    {180, u"kyr_BETA_nae2", 45180, 0, 179},
    {181, u"kyr_BETA_nai1", 45181, 0, 182},
    {182, u"kyr_BETA_nai2", 45181, 0, 181},
    {202, u"kyr_h_fi1", 45486, 0, 203},
    {203, u"kyr_h_fi2", 45486, 0, 202},
    {183, u"kyr_s_te1", 45182, 0, 185},
    {184, u"kyr_s_ti1", 45183, 0, 186},
    {185, u"kyr_s_te2", 45184, 0, 183},
    {186, u"kyr_s_ti2", 45185, 0, 184},
    {187, u"kyr_s_nae1", 45186, 0, 188},
    {188, u"kyr_s_nae2", 45186, 0, 187},
    {189, u"kyr_s_nai1", 45187, 0, 190},
    {190, u"kyr_s_nai2", 45187, 0, 189},
    {191, u"kyr_K_GAM1", 45188, 0, 192},
    {192, u"kyr_K_GAM2", 45188, 0, 191},
    {193, u"kyr_GAM_a1", 45189, 0, 194},
    {194, u"kyr_GAM_a2", 45189, 0, 193},
    {195, u"kyr_EPS_a", 45190, 0, 0},
    {196, u"kyr_EPS_b", 45191, 0, 0},
    {197, u"kyr_EPS_c", 45192, 0, 0},
    {198, u"kyr_EPS_ALF", 45193, 0, 0},
    {199, u"kyr_EPS_BETA", 45194, 0, 0},
    {300, u"kyr_SUM_i", 45196, 0, 0},
    {301, u"kyr_BETA_n_i", 45196, 0, 0},
    {302, u"kyr_z1_i", 45196, 0, 303},
    {303, u"kyr_z2_i", 45196, 0, 302},
    {304, u"kyr_m_e_i", 45196, 0, 0},
    {305, u"kyr_b_i", 45196, 0, 0},
    {306, u"kyr_R_x1_i", 45196, 0, 307},
    {307, u"kyr_R_x2_i", 45196, 0, 306},
    {308, u"kyr_l_x1_i", 45196, 0, 309},
    {309, u"kyr_l_x2_i", 45196, 0, 308},
    {310, u"kyr_d'_ae1_i", 45195, 0, 311},
    {311, u"kyr_d'_ae2_i", 45195, 0, 310},
    {312, u"kyr_x1_i", 45196, 0, 313},
    {313, u"kyr_x2_i", 45196, 0, 312},
    {314, u"kyr_x_TAU1_i", 45196, 0, 315},
    {315, u"kyr_x_TAU2_i", 45196, 0, 314},
    {316, u"kyr_a_i", 45196, 0, 0},
    {317, u"kyr_h*_a_i", 45196, 0, 0},
    {318, u"kyr_c*_i", 45196, 0, 0},
    {319, u"kyr_CogForm_i", 45196, 0, 0},
    {320, u"kyr_GearType_i", 45196, 0, 0},
    {321, u"kyr_Acc_i", 45196, 0, 0},
    {322, u"kyr_Reducing_i", 45196, 0, 0},
    {333, u"kyr_m_n_i", 45196, 0, 0},
    {334, u"kyr_m_te_i", 45196, 0, 0},
    {335, u"kyr_FinishingMethod_i", 45196, 0, 0},
    {336, u"kyr_d_0_i", 45196, 0, 0},
    {1000, u"kyr_Version", 45200, 0, 0},
    {1001, u"kyr_Name", 45201, 0, 0},
    {1003, u"kyr_StringType", 45203, 0, 0},
    {1006, u"kyr_Comment", 45204, 0, 0},
    {1010, u"kyr_ParentID", 45047, 0, 0},
};
constexpr int kParamCount = static_cast<int>(sizeof kParams / sizeof kParams[0]);
static_assert(kParamCount == 244, "the analysis has 244 parameters");

constexpr UINT kGearTypeWords[] = {IDS_GEAR_TYPE_STRAIGHT, IDS_GEAR_TYPE_HELICAL, IDS_GEAR_TYPE_HERRING_BONE,
                                   IDS_GEAR_TYPE_CIRCULAR};

bool IsAngleInDegrees(int id) {
  switch (id) {
  case G_DEL1:
  case G_DEL2:
  case G_DEL_a1:
  case G_DEL_a2:
  case G_DEL_f1:
  case G_DEL_f2:
  case G_PSI_e1:
  case G_PSI_e2:
  case G_BETA_ne:
  case G_BETA_ni:
  case G_BETA_nx1:
  case G_BETA_nx2:
  case G_a_te:
  case G_a_ti:
  case G_a_t:
  case G_a_ta1:
  case G_a_ta2:
  case G_BETA_na1:
  case G_BETA_na2:
  case G_SUM_i:
  case G_BETA_n_i:
  case G_a_i: return true;
  default: return id >= G_a_tae1 && id <= G_BETA_nai2; // 175-182
  }
}

bool IsToothAngle(int id) { return id >= G_TETA_f1 && id <= G_TETA_a2; } // 24-27

// The measured section's values, which straight teeth have only when a section is asked
// for.
bool IsStraightSectionValue(int id) {
  switch (id) {
  case G_R_x1:
  case G_R_x2:
  case G_l_x1:
  case G_l_x2:
  case G_s7_x1:
  case G_s7_x2:
  case G_h7_ax1:
  case G_h7_ax2:
  case G_h7_ayx2:
  case G_s7_x1_max:
  case G_s7_x1_min:
  case G_s7_x2_max:
  case G_s7_x2_min:
  case G_d_yx2:
  case G_l_x1_i:
  case G_l_x2_i: return true;
  default: return false;
  }
}
bool IsSectionValue(int id) {
  return id == G_s_x1 || id == G_s_x2 || id == G_s7_yx2 || id == G_s7_yx2_max || id == G_s7_yx2_min;
}

// The results that one of the circular-tooth roads writes, for the report's module
// columns.
constexpr int kModuleValues[] = {G_W2_f, G_W2, G_x_TAU1, G_x_TAU2, G_m_n, G_R, G_l_e, G_R_e};

// The angles of the report in degrees, minutes and seconds, in the report's order.
constexpr int kDmsAngles[] = {
    G_PSI_e2, G_PSI_e1,   G_BETA_n_i, G_SUM_i,    G_BETA_nai2, G_BETA_nai1, G_BETA_nae2, G_BETA_nae1, G_a_tai2,
    G_a_tai1, G_a_tae2,   G_a_tae1,   G_BETA_na2, G_BETA_na1,  G_a_ta2,     G_a_ta1,     G_a_t,       G_a_ti,
    G_a_te,   G_BETA_nx2, G_BETA_nx1, G_BETA_ni,  G_BETA_ne,   G_BETA_n,    G_BETAp_n,   G_DEL_f2,    G_DEL_f1,
    G_DEL_a2, G_DEL_a1,   G_TETA_a2,  G_TETA_a1,  G_TETA_f2,   G_TETA_f1,   G_TETA_fSUM, G_DEL2,      G_DEL1};

KyrStringW FormatG(double value) {
  KyrStringW text;
  text.Format(u"%g", value);
  return text;
}

} // namespace

HRESULT CKyBevelGearGeom::CreateInstance(IUnknown** out) {
  return CreateCalculator<CKyBevelGearGeom, IKyBevelGearGeom>(out);
}

CKyBevelGearGeom::CKyBevelGearGeom() {
  m_pParams = kParams;
  m_nParams = kParamCount;
  for (double& value : m_real)
    value = KYRCLC_UNDEFINED;

  *Real(G_SUM_i) = kPi / 2;
  *Real(G_BETA_n_i) = 35 * kPi / 180;
  *Real(G_z1_i) = 52;
  *Real(G_z2_i) = 104;
  *Real(G_m_e_i) = 2.5;
  *Real(G_b_i) = 41;
  *Real(G_l_x1_i) = 0;
  *Real(G_l_x2_i) = 0;
  *Real(G_x1_i) = 0.2;
  *Real(G_x2_i) = -0.2;
  *Real(G_x_TAU1_i) = 0;
  *Real(G_x_TAU2_i) = 0;
  *Real(G_a_i) = 20 * kPi / 180;
  *Real(G_h_star_a_i) = 1.0;
  *Real(G_c_star_i) = 0.2;
  *Real(G_m_n_i) = 2.5;
  *Real(G_d_0_i) = 100;
  ParseAccuracyGrade(u"9-B", m_accuracy);

  m_name = LoadKyrString(IDS_ANALYSIS_NAME);
  m_comment = ReportTemplate(IDS_BEVEL_GEOMETRY_REPORT_1, IDS_BEVEL_GEOMETRY_REPORT_2);
}

HRESULT CKyBevelGearGeom::QueryInterface(REFIID iid, void** out) {
  return QueryOwnInterface(IID_IKyBevelGearGeom, static_cast<IKyBevelGearGeom*>(this), iid, out);
}

int CKyBevelGearGeom::ShowInitialDataDialog(HWND parent) { return ShowBevelGeomDialog(this, parent); }

// ---------------------------------------------------------------------------------
// Members by id

double* CKyBevelGearGeom::Real(int id) noexcept {
  if (id == G_x_n1)
    id = G_x1;
  else if (id == G_x_n2)
    id = G_x2;
  if (id == KYRCLC_ID_VERSION)
    return &m_version;
  if (Flag(id) || ResultFlag(id) || Integer(id) || id == G_Acc_i)
    return nullptr;
  if (id >= 1 && id <= G_d_yx2)
    return &m_real[id];
  if (id >= G_SUM_i && id <= G_d_0_i)
    return &m_real[G_d_yx2 + 1 + (id - G_SUM_i)];
  return nullptr;
}

bool* CKyBevelGearGeom::Flag(int id) noexcept { return id == G_Reducing_i ? &m_reducing : nullptr; }

KyResultFlag* CKyBevelGearGeom::ResultFlag(int id) noexcept {
  switch (id) {
  case G_x_TAU1_0_W2Test: return &m_x0W2Test;
  case G_x_TAU1_N0_W2Test: return &m_xN0W2Test;
  case G_W2_Ok: return &m_w2Ok;
  case G_K_ai_Ok: return &m_kaOk;
  case G_BETA_n_CorNeed: return &m_betaCorNeed;
  case G_K_l_CorNeed: return &m_klCorNeed;
  default: return nullptr;
  }
}

LONG* CKyBevelGearGeom::Integer(int id) noexcept {
  switch (id) {
  case G_CogForm_i: return &m_cogForm;
  case G_GearType_i: return &m_gearType;
  case G_FinishingMethod_i: return &m_finishingMethod;
  default: return nullptr;
  }
}

HRESULT CKyBevelGearGeom::setValue(const KYRVariant& value, int id) {
  if (double* real = Real(id))
    *real = value.GetDouble();
  else if (bool* flag = Flag(id))
    *flag = value.GetBool();
  else if (KyResultFlag* result = ResultFlag(id))
    result->Set(value);
  else if (LONG* integer = Integer(id))
    *integer = value.GetInt();
  else if (id == G_Acc_i) {
    // A text that does not read keeps the grade, and the refusal says how one is written.
    const KyrStringW text = value.ToString();
    if (ParseAccuracyGrade(text, m_accuracy))
      return S_OK;
    Refuse(IDS_ERR_PARAM_ACCURACY, id, text);
    return S_FALSE;
  } else if (id == KYRCLC_ID_NAME)
    m_name = value.ToString();
  else if (id == KYRCLC_ID_COMMENT)
    m_comment = value.ToString();
  else if (id == G_ParentID)
    m_parentId = value.GetWorkId();
  else
    return S_FALSE; // the title among them: it is the class's own
  return S_OK;
}

HRESULT CKyBevelGearGeom::getValue(KYRVariant* value, int id) {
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
  else if (id == G_Acc_i)
    value->SetString(FormatAccuracyGrade(m_accuracy));
  else if (id == KYRCLC_ID_NAME)
    value->SetString(m_name);
  else if (id == KYRCLC_ID_COMMENT)
    value->SetString(m_comment);
  else if (id == KYRCLC_ID_STRING_TYPE)
    value->SetString(LoadKyrString(IDS_CALC_NAME_BEVEL_GEOMETRY));
  else if (id == G_ParentID)
    value->SetWorkId(m_parentId);
  else
    return S_FALSE; // as every calculator answers an id it does not know
  return S_OK;
}

bool CKyBevelGearGeom::RightShaftAngle() noexcept { return IsNearlyEqual(*Real(G_SUM_i), kPi / 2, 1e-4); }

bool CKyBevelGearGeom::MeasuredSectionAtOuterEnd() noexcept { return *Real(G_l_x1_i) == 0 && *Real(G_l_x2_i) == 0; }

// ---------------------------------------------------------------------------------
// Display texts

bool CKyBevelGearGeom::setValueText(const KYRVariant& display, int id) {
  double factor = 0;
  if (IsAngleInDegrees(id) || id == G_BETAp_n || id == G_BETA_n)
    factor = kToDegrees;
  else if (IsToothAngle(id))
    factor = m_gearType == 0 ? kToDegrees : kToMinutes;
  else if (id == G_TETA_fSUM)
    factor = kToMinutes;
  if (factor == 0)
    return setValue(display, id) >= 0;
  // An angle comes back in the unit getValueText shows it in; "-" stays without a value.
  double value;
  if (DisplayedNumber(display, value))
    value /= factor;
  return setValue(KYRVariant(value), id) >= 0;
}

bool CKyBevelGearGeom::getValueText(KYRVariant* display, int id) {
  if (!display || getValue(display, id) != S_OK)
    return false;
  if (display->GetType() == KYRVT_DOUBLE && UnusableRealText(display->GetDouble(), display))
    return true;
  const bool straight = m_gearType == 0;
  const bool meanGiven = MeanModuleGiven();
  const bool oneSide = m_finishingMethod == 0;
  const bool outerSection = MeasuredSectionAtOuterEnd();
  const auto show = [display](UINT word) { display->SetString(LoadKyrString(word)); };
  const auto scale = [display](double factor) { display->SetDouble(display->GetDouble() * factor); };

  bool hidden = false;
  switch (id) {
  case G_u_vb:
  case G_z_vb1: hidden = RightShaftAngle(); break;
  case G_TETA_fSUM: hidden = m_cogForm == 1; break;
  case G_W2_f:
  case G_W2:
  case G_W2_Ok: hidden = oneSide; break;
  case G_K_l_f:
  case G_xp_TAU1: hidden = meanGiven || oneSide; break;
  case G_DELh_f: hidden = !meanGiven || oneSide; break;
  case G_BETAp_n:
  case G_BETA_n: hidden = meanGiven || !m_betaCorNeed || oneSide; break;
  case G_Kp_l:
  case G_K_l: hidden = meanGiven || !m_klCorNeed || oneSide; break;
  case G_m_te: hidden = m_gearType != 0 && !meanGiven; break; // every kind worked as circular
  case G_x_TAU1_0_W2Test:
  case G_x_TAU1_N0_W2Test:
  case G_BETA_n_CorNeed:
  case G_K_l_CorNeed:
    hidden = (id == G_BETA_n_CorNeed || id == G_K_l_CorNeed ? meanGiven : !meanGiven) || oneSide;
    break;
  default:
    hidden = (IsStraightSectionValue(id) && straight && outerSection) || (IsSectionValue(id) && outerSection);
    break;
  }
  if (hidden) {
    SetDashText(display);
    return true;
  }

  if (IsAngleInDegrees(id) || id == G_BETAp_n || id == G_BETA_n) {
    scale(kToDegrees);
    return true;
  }
  if (IsToothAngle(id)) {
    scale(straight ? kToDegrees : kToMinutes);
    return true;
  }
  const bool noThinning = *Real(G_x_TAU1_i) == 0;
  switch (id) {
  case G_TETA_fSUM: scale(kToMinutes); break;
  case G_x_TAU1_0_W2Test:
    if (noThinning)
      show(m_x0W2Test ? IDS_BEVEL_CHECK_EXECUTED : IDS_BEVEL_CHECK_NOT_EXECUTED);
    else
      show(IDS_BEVEL_CHECK_NOT_REQUIRED);
    break;
  case G_x_TAU1_N0_W2Test:
    if (noThinning)
      show(IDS_BEVEL_CHECK_NOT_REQUIRED);
    else
      show(m_xN0W2Test ? IDS_BEVEL_CHECK_EXECUTED : IDS_BEVEL_CHECK_NOT_EXECUTED);
    break;
  case G_BETA_n_CorNeed:
  case G_K_l_CorNeed:
  case G_Reducing_i: show(FlagOf(id) ? IDS_YES : IDS_NO); break;
  case G_CogForm_i: display->SetString(m_cogForm == 1 ? u"I" : (m_cogForm == 2 ? u"II" : u"III")); break;
  case G_GearType_i: display->SetString(EnumWord(m_gearType, kGearTypeWords)); break;
  case G_FinishingMethod_i:
    show(m_finishingMethod == 0 ? IDS_BEVEL_FINISHING_ONE_SIDE
                                : (m_finishingMethod == 1 ? IDS_BEVEL_FINISHING_TWO_SIDE : IDS_BEVEL_FINISHING_ROTARY));
    break;
  case KYRCLC_ID_VERSION: SetVersionText(display, m_version); break;
  default: break;
  }
  return true;
}

bool CKyBevelGearGeom::getParamCaption(KyrStringW* caption, int id) {
  // Every kind worked as circular shows its tooth angles in minutes, and says so.
  if (m_gearType != 0 && IsToothAngle(id)) {
    if (caption)
      *caption = LoadKyrString(id <= G_TETA_f2 ? IDS_BEVEL_ROOT_ANGLE_MINUTES : IDS_BEVEL_HEAD_ANGLE_MINUTES);
    return true;
  }
  return CKyGearCalculator::getParamCaption(caption, id);
}

// ---------------------------------------------------------------------------------
// Groups and editing

bool CKyBevelGearGeom::getGroupParams(KyrArray<int>& ids, int group) {
  const auto add = [&ids](std::initializer_list<int> list) { AppendIds(ids, list); };
  const auto range = [&ids](int first, int last) { AppendIdRange(ids, first, last); };
  switch (group) {
  case KYRCLC_GROUP_ALL: AppendAllParams(ids); return true;
  case KYRCLC_GROUP_COMPUTED:
    for (const KyCalcParam& p : kParams)
      if (p.id <= G_d_yx2)
        ids.Add(p.id);
    return true; // a known group: the framework resets these before a full calculation
  case KYRCLC_GROUP_RESULTS: break;
  default: return false; // 1002 too: the input dialog keeps its own order
  }

  if (m_gearType == 0) {
    add({G_z_c, G_R_e, G_R, G_m_i, G_d1, G_d2, G_m, G_u, G_DEL1, G_DEL2});
    if (!RightShaftAngle())
      add({G_u_vb, G_z_vb1});
    range(G_x1, G_s7_ce2);
    add({G_s7_ce1_max, G_s7_ce1_min, G_s7_ce2_max, G_s7_ce2_min});
    range(G_h7_ce1, G_s7_e2);
    add({G_s7_e1_max, G_s7_e1_min, G_s7_e2_max, G_s7_e2_min, G_h7_ae1, G_h7_ae2, G_s7_ye2, G_h7_aye2});
    if (!MeasuredSectionAtOuterEnd())
      add({G_dp_ae1_i, G_dp_ae2_i, G_l_x1,   G_l_x2,       G_R_x1,       G_R_x2,      G_s_x1,
           G_s_x2,     G_s7_x1,    G_s7_x2,  G_s7_x1_max,  G_s7_x1_min,  G_s7_x2_max, G_s7_x2_min,
           G_h7_ax1,   G_h7_ax2,   G_s7_yx2, G_s7_yx2_max, G_s7_yx2_min, G_h7_ayx2});
    return true;
  }

  add({G_z_c, G_DEL1, G_DEL2, G_u});
  if (!RightShaftAngle())
    add({G_u_vb, G_z_vb1});
  add({G_x_n1, G_x_n2, G_x_TAU1_f, G_x_TAU2_f});
  const bool thinning = *Real(G_x_TAU1_i) != 0;
  if (MeanModuleGiven()) {
    if (TwoSideFinishing()) {
      add({G_W2_f, G_W2, thinning ? G_x_TAU1_N0_W2Test : G_x_TAU1_0_W2Test, G_m_n});
      if (thinning)
        add({G_x_TAU1, G_x_TAU2});
      else
        add({G_DELh_f});
    }
    add({G_R, G_l_e, G_R_e, G_m_te});
  } else {
    if (TwoSideFinishing())
      add({G_K_l_f, G_W2_f, G_W2});
    if (m_parentId == kyrWorkID()) {
      add({G_xp_TAU1, G_x_TAU1, G_x_TAU2, G_BETA_n_CorNeed});
      if (m_betaCorNeed)
        add({G_BETAp_n, G_BETA_n});
      add({G_K_l_CorNeed});
      if (m_klCorNeed)
        add({G_Kp_l, G_K_l});
    }
    add({G_m_n, G_R_e, G_R, G_l_e});
  }
  add({G_h_f1, G_h_f2, G_s_n1, G_s_n2, G_TETA_fSUM, G_TETA_f1, G_TETA_f2});
  if (m_cogForm == 2)
    add({G_K_a1, G_K_a2});
  add({G_TETA_a1, G_TETA_a2});
  range(G_DELTAh_ae1, G_h_a2);
  add({G_h_ae1, G_h_ae2, G_h_fe1, G_h_fe2, G_h_e1, G_h_e2, G_DEL_a1, G_DEL_a2, G_DEL_f1, G_DEL_f2, G_d1, G_d2});
  range(G_d_e1, G_B2);
  add({G_s7_c1, G_s7_c2, G_s7_c1_max, G_s7_c1_min, G_s7_c2_max, G_s7_c2_min});
  range(G_h7_c1, G_s7_n2);
  add({G_s7_n1_max, G_s7_n1_min, G_s7_n2_max, G_s7_n2_min, G_h7_a1, G_h7_a2, G_s7_ny2, G_s7_ny2_max, G_s7_ny2_min});
  range(G_h7_ay2, G_lpp_x2);
  add({G_l_x1, G_l_x2, G_R_x1, G_R_x2, G_BETA_nx1, G_BETA_nx2});
  range(G_s_tx1, G_K_PSInx2);
  add({G_s7_x1, G_s7_x2, G_s7_x1_max, G_s7_x1_min, G_s7_x2_max, G_s7_x2_min, G_K_hx1, G_K_hx2, G_h7_ax1, G_h7_ax2,
       G_s7_nyx2, G_s7_nyx2_max, G_s7_nyx2_min, G_h7_ayx2});
  range(G_a_te, G_s_te1);
  add({G_h_fi1, G_h_fi2});
  range(G_s_ti1, G_EPS_BETA);
  return true;
}

bool CKyBevelGearGeom::isEditable(int) { return IsCalculatorDebugMode(); }

// ---------------------------------------------------------------------------------
// Calculation

HRESULT CKyBevelGearGeom::calculate(int fromId) {
  return RunCalculation(fromId, [this](int from) -> HRESULT {
    ReadInput(G_GearType_i); // which chain of steps
    // A run refused for an input it reads leaves the version as it was.
    const double version = m_version;
    try {
      const HRESULT hr = m_gearType == 0 ? ComputeStraightToothGeometry(from) : ComputeCircularToothGeometry(from);
      if (FAILED(hr))
        m_version = version;
      else
        ReadInput(G_b_i); // the final test places the measured sections on the face by its width
      return hr;
    } catch (...) {
      m_version = version;
      throw;
    }
  });
}

CKyBevelGearGeom::ToothTolerance CKyBevelGearGeom::LookUpTolerance(int gear) {
  ToothTolerance t;
  const GeomValue module = m_gearType == 0 ? V(G_m_e_i) : V(G_m_n);
  const GeomValue d = V(gear == 0 ? G_d1 : G_d2);
  const GeomValue delta = V(gear == 0 ? G_DEL1 : G_DEL2);
  // Without its arguments there is nothing to look up.
  if (!module.IsDefined() || !d.IsDefined() || !delta.IsDefined())
    return t;
  ReadInput(G_Acc_i);
  double E = KYRCLC_UNDEFINED;
  double T = KYRCLC_UNDEFINED;
  t.statusE = BevelToothThicknessTolerances(E, m_accuracy, module.Value(), d.Value(), delta.Value());
  t.statusT = BevelToothThicknessTolerances(T, m_accuracy, module.Value(), d.Value());
  t.E = E;
  t.T = T;
  return t;
}

// ---------------------------------------------------------------------------------
// The report

IKyReportListPtr CKyBevelGearGeom::getReportVariables() {
  IKyReportListPtr list = CKyGearCalculator::getReportVariables();
  if (!list)
    return list;
  const KyrStringW dash = LoadKyrString(IDS_VALUE_UNDEFINED);
  const bool meanGiven = MeanModuleGiven();
  const bool oneSide = m_finishingMethod == 0;

  // 1. Values whose meaning depends on the module the user gave.
  for (int id : kModuleValues) {
    const KyCalcParam* row = FindParam(id);
    KyrStringW byMean = dash;
    KyrStringW byOuter = dash;
    KYRVariant display;
    getValueText(&display, id);
    const bool shownDash = display.GetType() == KYRVT_STRING && display.ToString() == dash;
    if (!shownDash && !((id == G_x_TAU1 || id == G_x_TAU2) && oneSide)) {
      const KyrStringW value = FormatG(*Real(id));
      if (meanGiven) {
        if (!(id == G_m_n && oneSide))
          byMean = value;
      } else {
        byOuter = value;
      }
    }
    list->add(KyrStringW(row->name) + u"(m_n)", byMean);
    list->add(KyrStringW(row->name) + u"(m_te)", byOuter);
  }

  // 2. The cutter point width that cannot cut the given outer module.
  KyrStringW w2Test;
  if (!meanGiven && m_klCorNeed && std::fabs(*Real(G_Kp_l) - *Real(G_K_l_f)) > 0.2 && m_parentId == kyrWorkID())
    w2Test.Format(LoadKyrString(IDS_BEVEL_W2_TEST), *Real(G_m_te_i), *Real(G_W2));
  list->add(u"kyr_W2_Test", w2Test);

  // 3. Angles in degrees, minutes and seconds.
  for (int id : kDmsAngles) {
    const double angle = *Real(id);
    KyrStringW text = dash;
    if (angle != KYRCLC_UNDEFINED)
      FormatAngleDMS(text, angle, 0);
    list->add(KyrStringW(FindParam(id)->name) + u"_DMS", text);
  }

  // 4. Tooth thickness deviations that the tolerance tables do not cover.
  KyrStringW tolerance;
  const auto addLine = [&tolerance](const KyrStringW& line) {
    if (!line.IsEmpty() && tolerance.Find(line) < 0)
      tolerance += line;
  };
  for (int gear = 0; gear < 2; ++gear) {
    const ToothTolerance t = LookUpTolerance(gear);
    const double module = m_gearType == 0 ? *Real(G_m_e_i) : *Real(G_m_n);
    for (const int status : {t.statusE, t.statusT}) {
      KyrStringW line;
      switch (status) {
      case -1: line.Format(LoadKyrString(IDS_BEVEL_TOLERANCE_MODULE), module); break;
      case -2: line.Format(LoadKyrString(IDS_BEVEL_TOLERANCE_DIAMETER), *Real(gear == 0 ? G_d1 : G_d2)); break;
      case -3:
        line.Format(LoadKyrString(IDS_BEVEL_TOLERANCE_CONE_ANGLE), *Real(gear == 0 ? G_DEL1 : G_DEL2) * kToDegrees);
        break;
      case -4:
        line.Format(LoadKyrString(IDS_BEVEL_TOLERANCE_GRADE), static_cast<int>(m_accuracy.mating),
                    static_cast<int>(m_accuracy.grade2));
        break;
      case kGearToleranceNoValue: line = LoadKyrString(IDS_BEVEL_TOLERANCE_NO_TABLE); break;
      default: break;
      }
      addLine(line);
    }
  }
  list->add(u"kyr_Tolerance_Test", tolerance);
  return list;
}

// ---- Inputs without a physical meaning are refused by name ----

namespace {
constexpr double kRangeDegree = 3.14159265358979323846 / 180;
// id, low, high, low refused, angle, may be unset. Straight teeth read the outer module m_e,
// circular teeth the spiral angle, the cutter head and the mean module, which, when it has no
// value, leaves the outer one m_te to them. The tip diameters after blunting and the cone
// distances of the measured sections are read only as pairs, the distances from the outer end
// only where neither pair places the sections.
constexpr KyInputRange kInputRanges[] = {
    {G_SUM_i, 0, 175 * kRangeDegree, true, true, false},
    {G_z1_i, 1, 1000, false, false, false},
    {G_z2_i, 1, 1000, false, false, false},
    {G_b_i, 0, 1e5, true, false, false},
    {G_x1_i, -10, 10, false, false, true},
    {G_x2_i, -10, 10, false, false, true},
    {G_x_TAU1_i, -10, 10, false, false, true},
    {G_x_TAU2_i, -10, 10, false, false, true},
    {G_a_i, 0, 45 * kRangeDegree, true, true, false},
    {G_h_star_a_i, 0, 10, false, false, false},
    {G_c_star_i, 0, 10, false, false, false},
    {G_m_e_i, 0, 100, true, false, false},
    {G_BETA_n_i, 0, 45 * kRangeDegree, false, true, false},
    {G_m_n_i, 0, 100, true, false, true},
    {G_d_0_i, 0, 1e5, true, false, false},
    {G_m_te_i, 0, 100, true, false, false},
    {G_dp_ae1_i, 0, 1e5, true, false, false},
    {G_dp_ae2_i, 0, 1e5, true, false, false},
    {G_R_x1_i, 0, 1e6, true, false, false},
    {G_R_x2_i, 0, 1e6, true, false, false},
    {G_l_x1_i, 0, 1e5, false, false, false},
    {G_l_x2_i, 0, 1e5, false, false, false},
};
// id, the stored values it may take (bit v for value v). The axial tooth form has none
// to refuse: any form other than I and II is worked as form III. The tooth kinds 1 and 2
// are worked as circular teeth: the circular steps read nothing that only kind 3 sets
// (unlike the strength analysis, whose steps need the module m_te_s).
constexpr KyInputChoice kInputChoices[] = {
    {G_GearType_i, 0xF},        // straight 0; 1, 2 and circular 3 worked as circular
    {G_FinishingMethod_i, 0x7}, // one-side 0, two-side 1, rotary 2
};
// A gear has a whole number of teeth: 20.5 would pass every step and be reported with
// its diameters.
constexpr int kToothCounts[] = {G_z1_i, G_z2_i};
} // namespace

KyInputRules CKyBevelGearGeom::InputRules() const { return {kInputRanges, kInputChoices, {}, kToothCounts}; }

HRESULT CKyBevelGearGeom::JudgeInput(int id) {
  // The thickness deviations are looked up by the second grade alone.
  if (id == G_Acc_i)
    return CheckGrade(G_Acc_i, m_accuracy, kLooksUpGrade2);
  return CKyGearCalculator::JudgeInput(id);
}

bool CKyBevelGearGeom::IsRunInput(int id) { return id >= G_SUM_i && id <= G_d_0_i; }

int CKyBevelGearGeom::ReportedInput(int id) {
  return id == G_m_e_i && m_gearType != 0 && !Defined(G_m_n_i) ? G_m_te_i : id;
}

namespace {
// The results that only exist above zero, per tooth kind: cone distances, modules, diameters
// (the equivalent spur gears' and the circle of the gear's chord in the measured section among
// them), the whole tooth height, and the tooth thicknesses on the pitch cone with their chords.
// Straight teeth hold their measured section's thicknesses too; those of circular teeth, and
// their thicknesses at the ends, follow the cutter's point width with two-side finishing, which
// leaves the default pair's below zero: they are warnings (kCircularThicknesses).
constexpr int kStraightHeld[] = {
    G_R_e,   G_R,      G_m_i,    G_d1,    G_d2,    G_m,    G_h_e,  G_s_e1, G_s_e2, G_d_e1,  G_d_e2,  G_d_ae1,
    G_d_ae2, G_s7_ce1, G_s7_ce2, G_s7_e1, G_s7_e2, G_R_x1, G_R_x2, G_s_x1, G_s_x2, G_s7_x1, G_s7_x2, G_d_yx2,
};
constexpr int kCircularHeld[] = {
    G_m_n,    G_R_e,    G_R,      G_m_te,   G_s_n1,   G_s_n2,   G_h_e1,    G_h_e2,    G_d1,      G_d2,      G_d_e1,
    G_d_e2,   G_d_ae1,  G_d_ae2,  G_s7_c1,  G_s7_c2,  G_s7_n1,  G_s7_n2,   G_R_x1,    G_R_x2,    G_d_vt1,   G_d_vt2,
    G_d_avt1, G_d_avt2, G_d_vte1, G_d_vte2, G_d_vti1, G_d_vti2, G_d_avte1, G_d_avte2, G_d_avti1, G_d_avti2, G_d_yx2,
};
// Every tooth thickness of each kind: on the pitch cone, in the measured section, at the
// ends and on the tip, and their chords. One at or below zero leaves no tooth there: the run
// keeps it, as its formulas give it, with a warning naming it.
constexpr int kStraightThicknesses[] = {
    G_s_e1, G_s_e2, G_s7_ce1, G_s7_ce2, G_s7_e1, G_s7_e2, G_s7_ye2, G_s_x1, G_s_x2, G_s7_x1, G_s7_x2, G_s7_yx2,
};
constexpr int kCircularThicknesses[] = {
    G_s_n1,    G_s_n2,       G_s7_c1,      G_s7_c2, G_s7_n1, G_s7_n2, G_s7_ny2, G_s_tx1,  G_s_tx2,  G_s7_x1,  G_s7_x2,
    G_s7_nyx2, G_s_star_na1, G_s_star_na2, G_s_te1, G_s_ti1, G_s_te2, G_s_ti2,  G_s_nae1, G_s_nae2, G_s_nai1, G_s_nai2,
};
} // namespace

std::span<const int> CKyBevelGearGeom::HeldResults() const {
  if (m_gearType == 0)
    return kStraightHeld;
  return kCircularHeld;
}

KyrStringW CKyBevelGearGeom::BuildWarnings() {
  KyrStringW lines;
  AddBuildWarning(lines, *Real(G_h_ae1) <= 0, IDS_WARN_NEGATIVE_HEAD, u"kyr_h_ae1", *Real(G_h_ae1));
  AddBuildWarning(lines, *Real(G_h_ae2) <= 0, IDS_WARN_NEGATIVE_HEAD, u"kyr_h_ae2", *Real(G_h_ae2));
  AddBuildWarning(lines, *Real(G_EPS_ALF) < 1, IDS_WARN_CONTACT_RATIO, u"kyr_EPS_ALF", *Real(G_EPS_ALF));
  for (const int id :
       m_gearType == 0 ? std::span<const int>(kStraightThicknesses) : std::span<const int>(kCircularThicknesses))
    AddThicknessWarning(lines, FindParam(id)->name, *Real(id));
  return lines;
}

UINT CKyBevelGearGeom::NoValueReason(int id) {
  // Only a run that looked the coefficients up (it had their arguments) and found none; a run
  // refused before that step left them without a value for its own reason. Of what has no value
  // then, only what the coefficients feed: a correction that did not run, or a deviation whose
  // tolerance the tables lack (the report says so), has no value for a reason of its own.
  const bool lookedUp =
      *Real(G_u_vb) != KYRCLC_UNDEFINED && *Real(G_BETA_n) != KYRCLC_UNDEFINED && *Real(G_z_vb1) != KYRCLC_UNDEFINED;
  const bool none = *Real(G_K_a1) == KYRCLC_UNDEFINED || *Real(G_K_a2) == KYRCLC_UNDEFINED;
  const bool noCoefficients = m_gearType != 0 && m_cogForm == 2 && lookedUp && none;
  return noCoefficients && FedByHeadAngleCoefficients(id) ? IDS_WHY_NO_HEAD_ANGLE_COEFFICIENTS : 0;
}

// ---- The measured section lies on the tooth ----

namespace {
// How far a measured section may lie off its face, and how near a blunted tip may be to its tip
// diameter and still be that diameter: a hundred-thousandth of the outer cone distance. The
// results show 6 digits, which lie within 5e-6 of the value: a tip diameter or a cone distance
// typed as shown places the section within about 5e-6 R_e of where the value itself does, so it is
// taken as that value. Up to R_e = 100 mm this stays within the thousandth of a millimetre the
// measuring sizes are rounded to.
double SectionTolerance(double Re) { return 1e-5 * std::fabs(Re); }
bool DistanceOnFace(double l, double b, double Re) {
  return l >= -SectionTolerance(Re) && l <= b + SectionTolerance(Re);
}
bool ConeDistanceOnFace(double Rx, double b, double Re) {
  return Rx >= Re - b - SectionTolerance(Re) && Rx <= Re + SectionTolerance(Re);
}
bool Usable(double x) { return x != KYRCLC_UNDEFINED && std::isfinite(x); }
} // namespace

int CKyBevelGearGeom::MeasuredSectionOffTooth() noexcept {
  const double Re = *Real(G_R_e);
  const double b = *Real(G_b_i);
  if (!Usable(Re) || !Usable(b))
    return 0;
  for (const auto& [l, Rx] : {std::pair{G_l_x1, G_R_x1}, std::pair{G_l_x2, G_R_x2}}) {
    if (Usable(*Real(l)) && !DistanceOnFace(*Real(l), b, Re))
      return l;
    if (Usable(*Real(Rx)) && !ConeDistanceOnFace(*Real(Rx), b, Re))
      return Rx;
  }
  return 0;
}

KyrStringW CKyBevelGearGeom::SectionBounds(int id) {
  const double Re = *Real(G_R_e);
  const double b = *Real(G_b_i);
  const double tolerance = SectionTolerance(Re);
  const bool distance = id == G_l_x1 || id == G_l_x2;
  const KyrStringW low = ExactText(distance ? -tolerance : Re - b - tolerance);
  const KyrStringW high = ExactText(distance ? b + tolerance : Re + tolerance);
  const KyrStringW inner = ExactText(distance ? b : Re - b);
  const KyrStringW outer = ExactText(Re);
  const KyrStringW widened = ExactText(tolerance);
  const auto text = [](const KyrStringW& x) { return static_cast<const WCHAR*>(x); };
  KyrStringW bounds;
  if (distance)
    bounds.Format(u"[%s, %s] (0 to kyr_b_i = %s from the outer end, each widened by the tolerance 1e-05 kyr_R_e = %s)",
                  text(low), text(high), text(inner), text(widened));
  else
    bounds.Format(
        u"[%s, %s] (kyr_R_e - kyr_b_i = %s to kyr_R_e = %s, each widened by the tolerance 1e-05 kyr_R_e = %s)",
        text(low), text(high), text(inner), text(outer), text(widened));
  return bounds;
}

GeomValue CKyBevelGearGeom::SnappedDistance(GeomValue l) {
  const GeomValue Re = V(G_R_e);
  const GeomValue b = V(G_b_i);
  if (!l.IsDefined() || !Re.IsDefined() || !b.IsDefined())
    return l;
  const double tolerance = SectionTolerance(Re.Value());
  if (l.Value() < 0 && l.Value() >= -tolerance)
    return GeomValue(0);
  if (l.Value() > b.Value() && l.Value() <= b.Value() + tolerance)
    return b;
  return l;
}

GeomValue CKyBevelGearGeom::SnappedConeDistance(GeomValue Rx) {
  const GeomValue Re = V(G_R_e);
  const GeomValue b = V(G_b_i);
  if (!Rx.IsDefined() || !Re.IsDefined() || !b.IsDefined())
    return Rx;
  const double tolerance = SectionTolerance(Re.Value());
  if (Rx.Value() > Re.Value() && Rx.Value() <= Re.Value() + tolerance)
    return Re;
  const double inner = Re.Value() - b.Value();
  if (Rx.Value() < inner && Rx.Value() >= inner - tolerance)
    return GeomValue(inner);
  return Rx;
}

KyrStringW CKyBevelGearGeom::WholeResultRule(int id) {
  return KyrStringW(u"puts the measured section off the tooth: it lies outside ") + SectionBounds(id);
}

GeomValue CKyBevelGearGeom::BluntedTipDistance(int gear) {
  const GeomValue dae = V(gear == 0 ? G_d_ae1 : G_d_ae2);
  const GeomValue dp = V(gear == 0 ? G_dp_ae1_i : G_dp_ae2_i);
  const GeomValue delta = V(gear == 0 ? G_DEL1 : G_DEL2);
  const GeomValue deltaA = V(gear == 0 ? G_DEL_a1 : G_DEL_a2);
  return 0.5 * (dae - dp) * (1 / Tan(deltaA) + Tan(delta)) * Cos(delta);
}

bool CKyBevelGearGeom::TipIsUnblunted(int gear) {
  const GeomValue l = BluntedTipDistance(gear);
  const GeomValue Re = V(G_R_e);
  return l.IsDefined() && Re.IsDefined() && std::fabs(l.Value()) <= SectionTolerance(Re.Value());
}

GeomValue CKyBevelGearGeom::BluntedSectionDistance(int gear) {
  return TipIsUnblunted(gear) ? GeomValue(0) : BluntedTipDistance(gear);
}

HRESULT CKyBevelGearGeom::CheckMeasuredSection() {
  const bool blunted = Defined(G_dp_ae1_i) && Defined(G_dp_ae2_i);
  const bool coneDistances = Defined(G_R_x1_i) && Defined(G_R_x2_i);
  // Blunting only takes material off the tip: of straight teeth, whose section the blunted
  // tips alone place, one above the tip diameter would put the section beyond the outer end.
  for (int gear = 0; m_gearType == 0 && blunted && gear < 2; ++gear) {
    const int tip = gear == 0 ? G_d_ae1 : G_d_ae2;
    const int given = gear == 0 ? G_dp_ae1_i : G_dp_ae2_i;
    if (!Defined(tip) || *Real(given) <= *Real(tip) || TipIsUnblunted(gear))
      continue;
    KyrStringW above;
    above.Format(u"it lies above the tip diameter %s = %s, and blunting only takes material off",
                 static_cast<const WCHAR*>(KyrStringW(FindParam(tip)->name)),
                 static_cast<const WCHAR*>(ExactText(*Real(tip))));
    return Refuse(IDS_ERR_PARAM_SECTION, given, ExactText(*Real(given)), above);
  }
  const int off = MeasuredSectionOffTooth();
  if (off == 0)
    return S_OK;
  const int gear = off == G_l_x1 || off == G_R_x1 ? 0 : 1;
  const bool distance = off == G_l_x1 || off == G_l_x2;
  int input;
  if (!distance && coneDistances) {
    input = gear == 0 ? G_R_x1_i : G_R_x2_i;
  } else {
    // Circular teeth keep at least their least distance: a section there comes from no input.
    const double least = *Real(gear == 0 ? G_lp_x1 : G_lp_x2);
    const double wanted = *Real(gear == 0 ? G_lpp_x1 : G_lpp_x2);
    if (m_gearType != 0 && (!Usable(wanted) || (Usable(least) && least >= wanted)))
      return S_OK;
    if (blunted)
      input = gear == 0 ? G_dp_ae1_i : G_dp_ae2_i;
    else if (coneDistances)
      input = gear == 0 ? G_R_x1_i : G_R_x2_i;
    else
      input = gear == 0 ? G_l_x1_i : G_l_x2_i;
  }
  KyrStringW where;
  where.Format(u"%s = %s lies outside %s", static_cast<const WCHAR*>(KyrStringW(FindParam(off)->name)),
               static_cast<const WCHAR*>(ExactText(*Real(off))), static_cast<const WCHAR*>(SectionBounds(off)));
  return Refuse(IDS_ERR_PARAM_SECTION, input, ExactText(*Real(input)), where);
}
