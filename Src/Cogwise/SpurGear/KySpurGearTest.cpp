/*
 * Serves the parameters of a spur gear validation by numeric id: a static table describes the
 * rows, and small lookup methods turn an id into the address of the member that holds its value.
 * setValue and getValue ask these lookups in the same order and treat what is left (accuracy
 * grades, texts, the parent link, materials) in a switch. getValueText builds on getValue and
 * rewrites its result in place for display, while setValueText converts angles back and hands over
 * to setValue. The row order of the table matters, because the result groups are read from its
 * start up to the first input. The report part adds notes whose names must match the tags in the
 * report template.
 */
#include "SpurGear/KySpurGearTest.h"

#include "Accuracy/GearTolerances.h"
#include "Calculator/CalcCommon.h"
#include "Calculator/CalculatorDebugMode.h"
#include "Frame/CogwiseModule.h"
#include "SpurGear/SpurGearDialogs.h"
#include "Resources/resource.h"
#include "SpurGear/KySpurGearIds.h"
#include "SpurGear/SpurGearCommon.h"

#include <cmath>

using namespace SpurGearIds;

namespace {

// The table (id, name, caption, image, paired id) is joined from the analysis's own runs and
// the runs both spur analyses list alike (SpurGearCommon.h), in table order. The results come
// first, ending with kyr_M2_max; the inputs start with kyr_h*_g_i.

// The strength results, from the ratio to the checks under peak load.
constexpr KyCalcParam kTestResultRows[] = {
    {P_u, u"kyr_u", 45367, 1, 0},
    {P_n1, u"kyr_n1", 45368, 2, 0},
    {P_n_R1, u"kyr_n_R1", 45369, 3, 0},
    {P_SIG_Hlim1, u"kyr_SIG_Hlim1", 45323, 4, P_SIG_Hlim2},
    {P_SIG_Hlim2, u"kyr_SIG_Hlim2", 45323, 5, P_SIG_Hlim1},
    {P_N_K1, u"kyr_N_K1", 45324, 6, P_N_K2},
    {P_N_K2, u"kyr_N_K2", 45324, 7, P_N_K1},
    {P_N_KR1, u"kyr_N_KR1", 45325, 8, P_N_KR2},
    {P_N_KR2, u"kyr_N_KR2", 45325, 9, P_N_KR1},
    {P_N_Hlim1, u"kyr_N_Hlim1", 45326, 10, P_N_Hlim2},
    {P_N_Hlim2, u"kyr_N_Hlim2", 45326, 11, P_N_Hlim1},
    {P_N_Flim, u"kyr_N_Flim", 45327, 12, 0},
    {P_MU_H, u"kyr_MU_H", 45328, 13, 0},
    {P_q_F1, u"kyr_q_F1", 45329, 14, P_q_F2},
    {P_q_F2, u"kyr_q_F2", 45329, 15, P_q_F1},
    {P_MU_F1, u"kyr_MU_F1", 45330, 16, P_MU_F2},
    {P_MU_F2, u"kyr_MU_F2", 45330, 17, P_MU_F1},
    {P_N_FE1, u"kyr_N_FE1", 45331, 18, P_N_FE2},
    {P_N_FE2, u"kyr_N_FE2", 45331, 19, P_N_FE1},
    {P_N_FER1, u"kyr_N_FER1", 45332, 20, P_N_FER2},
    {P_N_FER2, u"kyr_N_FER2", 45332, 21, P_N_FER1},
    {P_N_HE1, u"kyr_N_HE1", 45333, 22, P_N_HE2},
    {P_N_HE2, u"kyr_N_HE2", 45333, 23, P_N_HE1},
    {P_Z_N1, u"kyr_Z_N1", 45334, 24, P_Z_N2},
    {P_Z_N2, u"kyr_Z_N2", 45334, 25, P_Z_N1},
    {P_S_H1, u"kyr_S_H1", 45335, 26, P_S_H2},
    {P_S_H2, u"kyr_S_H2", 45335, 27, P_S_H1},
    {P_Y_N1, u"kyr_Y_N1", 45338, 28, P_Y_N2},
    {P_Y_N2, u"kyr_Y_N2", 45338, 29, P_Y_N1},
    {P_Y_NR1, u"kyr_Y_NR1", 45339, 30, P_Y_NR2},
    {P_Y_NR2, u"kyr_Y_NR2", 45339, 31, P_Y_NR1},
    {P_a, u"kyr_a", 45341, 32, 0},
    {P_T1, u"kyr_T1", 45370, 33, 0},
    {P_T_R1, u"kyr_T_R1", 45371, 34, 0},
    {P_x_SUM, u"kyr_x_SUM", 45360, 35, 0},
    {P_z_SUM, u"kyr_z_SUM", 45357, 36, 0},
    {P_BETA_b, u"kyr_BETA_b", 45362, 37, 0},
    {P_a_t, u"kyr_a_t", 45365, 38, 0},
    {P_d_w1, u"kyr_d_w1", 45372, 39, P_d_w2},
    {P_d_w2, u"kyr_d_w2", 45372, 40, P_d_w1},
    {P_b_w, u"kyr_b_w", 45373, 41, 0},
    {P_PSI_bd, u"kyr_PSI_bd", 45374, 42, 0},
    {P_EPS_BETA, u"kyr_EPS_BETA", 45375, 43, 0},
    {P_d1, u"kyr_d1", 45377, 44, P_d2},
    {P_d2, u"kyr_d2", 45377, 45, P_d1},
    {P_a_tw, u"kyr_a_tw", 45358, 46, 0},
    {P_DELTAy, u"kyr_DELTAy", 45378, 47, 0},
    {P_d_a1, u"kyr_d_a1", 45379, 48, P_d_a2},
    {P_d_a2, u"kyr_d_a2", 45379, 49, P_d_a1},
    {P_d_b1, u"kyr_d_b1", 45380, 50, P_d_b2},
    {P_d_b2, u"kyr_d_b2", 45380, 51, P_d_b1},
    {P_a_ta1, u"kyr_a_ta1", 45381, 52, P_a_ta2},
    {P_a_ta2, u"kyr_a_ta2", 45381, 53, P_a_ta1},
    {P_EPS_a, u"kyr_EPS_a", 45383, 54, 0},
    {P_EPS_y, u"kyr_EPS_y", 45384, 55, 0},
    {P_v, u"kyr_v", 45385, 56, 0},
    {P_Acc, u"kyr_Acc", 45386, 57, 0},
    {P_FullAcc, u"kyr_FullAcc", 45517, 0, 0},
    {P_F_t, u"kyr_F_t", 45387, 58, 0},
    {P_F_r, u"kyr_F_r", 45388, 59, 0},
    {P_F_a, u"kyr_F_a", 45389, 60, 0},
    {P_z_v1, u"kyr_z_v1", 45390, 61, P_z_v2},
    {P_z_v2, u"kyr_z_v2", 45390, 62, P_z_v1},
    {P_Z_E, u"kyr_Z_E", 45391, 63, 0},
    {P_Z_H, u"kyr_Z_H", 45392, 64, 0},
    {P_Z_EPS, u"kyr_Z_EPS", 45393, 65, 0},
    {P_K_A, u"kyr_K_A", 45394, 66, 0},
    {P_DEL_H, u"kyr_DEL_H", 45395, 67, 0},
    {P_g_0, u"kyr_g_0", 45396, 68, 0},
    {P_w_Hvmax, u"kyr_w_Hvmax", 45397, 69, 0},
    {P_w_Hv_f, u"kyr_w_Hv_f", 45398, 70, 0},
    {P_w_Hv, u"kyr_w_Hv", 45399, 71, 0},
    {P_K_Hv, u"kyr_K_Hv", 45400, 72, 0},
    {P_c, u"kyr_c", 45401, 73, 0},
    {P_c_y, u"kyr_c_y", 45402, 74, 0},
    {P_f_pb1, u"kyr_f_pb1", 45403, 75, P_f_pb2},
    {P_f_pb2, u"kyr_f_pb2", 45403, 76, P_f_pb1},
    {P_f_pbe, u"kyr_f_pbe", 45404, 77, 0},
    {P_y_a, u"kyr_y_a", 45405, 78, 0},
    {P_a_a, u"kyr_a_a", 45406, 79, 0},
    {P_K_HBETA, u"kyr_K_HBETA", 45407, 80, 0},
    {P_K_Ha_f, u"kyr_K_Ha_f", 45408, 81, 0},
    {P_K_Ha, u"kyr_K_Ha", 45409, 82, 0},
    {P_K_H, u"kyr_K_H", 45410, 83, 0},
    {P_SIG_H, u"kyr_SIG_H", 45411, 84, 0},
    {P_Z_R, u"kyr_Z_R", 45412, 85, 0},
    {P_Z_v1, u"kyr_Z_v1", 45413, 86, P_Z_v2},
    {P_Z_v2, u"kyr_Z_v2", 45413, 87, P_Z_v1},
    {P_Z_X1, u"kyr_Z_X1", 45414, 88, P_Z_X2},
    {P_Z_X2, u"kyr_Z_X2", 45414, 89, P_Z_X1},
    {P_SIG_HP1, u"kyr_SIG_HP1", 45415, 90, P_SIG_HP2},
    {P_SIG_HP2, u"kyr_SIG_HP2", 45415, 91, P_SIG_HP1},
    {P_SIG_HP, u"kyr_SIG_HP", 45416, 92, 0},
    {P_D_H, u"kyr_D_H", 45417, 93, 0},
    {P_DEL_F, u"kyr_DEL_F", 45418, 94, 0},
    {P_w_Fvmax, u"kyr_w_Fvmax", 45419, 95, 0},
    {P_w_Fv_f, u"kyr_w_Fv_f", 45420, 96, 0},
    {P_w_Fv, u"kyr_w_Fv", 45421, 97, 0},
    {P_K_Fv, u"kyr_K_Fv", 45422, 98, 0},
    {P_K_FBETA, u"kyr_K_FBETA", 45423, 99, 0},
    {P_K_Fa, u"kyr_K_Fa", 45424, 100, 0},
    {P_K_F, u"kyr_K_F", 45425, 101, 0},
    {P_Y_FS1, u"kyr_Y_FS1", 45426, 102, P_Y_FS2},
    {P_Y_FS2, u"kyr_Y_FS2", 45426, 103, P_Y_FS1},
    {P_Y_BETA, u"kyr_Y_BETA", 45427, 104, 0},
    {P_Y_EPS, u"kyr_Y_EPS", 45428, 105, 0},
    {P_SIG_F1, u"kyr_SIG_F1", 45429, 106, P_SIG_F2},
    {P_SIG_F2, u"kyr_SIG_F2", 45429, 107, P_SIG_F1},
    {P_Y_z1, u"kyr_Y_z1", 45430, 108, P_Y_z2},
    {P_Y_z2, u"kyr_Y_z2", 45430, 109, P_Y_z1},
    {P_Y_A1, u"kyr_Y_A1", 45431, 110, P_Y_A2},
    {P_Y_A2, u"kyr_Y_A2", 45431, 111, P_Y_A1},
    {P_Y_DEL1, u"kyr_Y_DEL1", 45432, 112, P_Y_DEL2},
    {P_Y_DEL2, u"kyr_Y_DEL2", 45432, 113, P_Y_DEL1},
    {P_Y_R1, u"kyr_Y_R1", 45433, 114, P_Y_R2},
    {P_Y_R2, u"kyr_Y_R2", 45433, 115, P_Y_R1},
    {P_Y_X1, u"kyr_Y_X1", 45434, 116, P_Y_X2},
    {P_Y_X2, u"kyr_Y_X2", 45434, 117, P_Y_X1},
    {P_SIG_FP1, u"kyr_SIG_FP1", 45435, 118, P_SIG_FP2},
    {P_SIG_FP2, u"kyr_SIG_FP2", 45435, 119, P_SIG_FP1},
    {P_D_F1, u"kyr_D_F1", 45436, 120, P_D_F2},
    {P_D_F2, u"kyr_D_F2", 45436, 121, P_D_F1},
    {P_SIG_Hmax, u"kyr_SIG_Hmax", 45437, 122, 0},
    {P_SIG_HPmax1, u"kyr_SIG_HPmax1", 45438, 123, P_SIG_HPmax2},
    {P_SIG_HPmax2, u"kyr_SIG_HPmax2", 45438, 124, P_SIG_HPmax1},
    {P_D_Hmax1, u"kyr_D_Hmax1", 45439, 125, P_D_Hmax2},
    {P_D_Hmax2, u"kyr_D_Hmax2", 45439, 126, P_D_Hmax1},
    {P_SIG_Fmax1, u"kyr_SIG_Fmax1", 45440, 127, P_SIG_Fmax2},
    {P_SIG_Fmax2, u"kyr_SIG_Fmax2", 45440, 128, P_SIG_Fmax1},
    {P_Y_gSt1, u"kyr_Y_gSt1", 45441, 129, P_Y_gSt2},
    {P_Y_gSt2, u"kyr_Y_gSt2", 45441, 130, P_Y_gSt1},
    {P_Y_dSt1, u"kyr_Y_dSt1", 45442, 131, P_Y_dSt2},
    {P_Y_dSt2, u"kyr_Y_dSt2", 45442, 132, P_Y_dSt1},
    {P_S_FSt1, u"kyr_S_FSt1", 45443, 133, P_S_FSt2},
    {P_S_FSt2, u"kyr_S_FSt2", 45443, 134, P_S_FSt1},
    {P_SIG_FPmax1, u"kyr_SIG_FPmax1", 45444, 135, P_SIG_FPmax2},
    {P_SIG_FPmax2, u"kyr_SIG_FPmax2", 45444, 136, P_SIG_FPmax1},
    {P_D_Fmax1, u"kyr_D_Fmax1", 45478, 137, P_D_Fmax2},
    {P_D_Fmax2, u"kyr_D_Fmax2", 45478, 138, P_D_Fmax1},
};
// The measurement data of the test gears.
constexpr KyCalcParam kTestMeasureRows[] = {
    {P_h_star_a, u"kyr_h*_a", 45486, 139, 0},
    {P_p_a, u"kyr_p_a", 45487, 140, 0},
    {P_p_x, u"kyr_p_x", 45488, 141, 0},
    {P_p_z1, u"kyr_p_z1", 45489, 142, P_p_z2},
    {P_p_z2, u"kyr_p_z2", 45489, 143, P_p_z1},
    {P_s_n1, u"kyr_s_n1", 45490, 144, P_s_n2},
    {P_s_n2, u"kyr_s_n2", 45490, 145, P_s_n1},
    {P_RO_a1, u"kyr_RO_a1", 45491, 146, P_RO_a2},
    {P_RO_a2, u"kyr_RO_a2", 45491, 147, P_RO_a1},
    {P_RO_p1, u"kyr_RO_p1", 45492, 148, P_RO_p2},
    {P_RO_p2, u"kyr_RO_p2", 45492, 149, P_RO_p1},
    {P_s_c1, u"kyr_s_c1", 45493, 150, P_s_c2},
    {P_s_c2, u"kyr_s_c2", 45493, 151, P_s_c1},
    {P_s_c1_min, u"kyr_s_c1_min", 45494, 0, P_s_c1_max},
    {P_s_c1_max, u"kyr_s_c1_max", 45494, 0, P_s_c1_min},
    {P_s_c2_min, u"kyr_s_c2_min", 45494, 0, P_s_c2_max},
    {P_s_c2_max, u"kyr_s_c2_max", 45494, 0, P_s_c2_min},
    {P_h_a1, u"kyr_h_a1", 45495, 152, P_h_a2},
    {P_h_a2, u"kyr_h_a2", 45495, 153, P_h_a1},
    {P_RO_s1, u"kyr_RO_s1", 45196, 154, P_RO_s2},
    {P_RO_s2, u"kyr_RO_s2", 45196, 155, P_RO_s1},
    {P_s_c1_Valid, u"kyr_s_c1_Valid", 45500, 0, P_s_c2_Valid},
    {P_s_c2_Valid, u"kyr_s_c2_Valid", 45500, 0, P_s_c1_Valid},
    {P_COSa_x1, u"kyr_COSa_x1", 45501, 156, P_COSa_x2},
    {P_COSa_x2, u"kyr_COSa_x2", 45501, 157, P_COSa_x1},
    {P_z_W1_f, u"kyr_z_W1_f", 45502, 158, P_z_W2_f},
    {P_z_W2_f, u"kyr_z_W2_f", 45502, 159, P_z_W1_f},
    {P_W1_f, u"kyr_W1_f", 45503, 160, P_W2_f},
    {P_W2_f, u"kyr_W2_f", 45503, 161, P_W1_f},
    {P_RO_w1, u"kyr_RO_w1", 45196, 162, P_RO_w2},
    {P_RO_w2, u"kyr_RO_w2", 45196, 163, P_RO_w1},
    {P_z_W1, u"kyr_z_W1", 45504, 164, P_z_W2},
    {P_z_W2, u"kyr_z_W2", 45504, 165, P_z_W1},
    {P_W1, u"kyr_W1", 45505, 166, P_W2},
    {P_W2, u"kyr_W2", 45505, 167, P_W1},
    {P_W1_min, u"kyr_W1_min", 45506, 0, P_W1_max},
    {P_W1_max, u"kyr_W1_max", 45506, 0, P_W1_min},
    {P_W2_min, u"kyr_W2_min", 45506, 0, P_W2_max},
    {P_W2_max, u"kyr_W2_max", 45506, 0, P_W2_min},
    {P_W_m1, u"kyr_W_m1", 45507, 168, P_W_m2},
    {P_W_m2, u"kyr_W_m2", 45507, 169, P_W_m1},
    {P_W_m1_min, u"kyr_W_m1_min", 45508, 0, P_W_m1_max},
    {P_W_m1_max, u"kyr_W_m1_max", 45508, 0, P_W_m1_min},
    {P_W_m2_min, u"kyr_W_m2_min", 45508, 0, P_W_m2_max},
    {P_W_m2_max, u"kyr_W_m2_max", 45508, 0, P_W_m2_min},
    {P_W1_Valid, u"kyr_W1_Valid", 45509, 0, P_W2_Valid},
    {P_W2_Valid, u"kyr_W2_Valid", 45509, 0, P_W1_Valid},
    {P_D1_f, u"kyr_D1_f", 45510, 170, P_D2_f},
    {P_D2_f, u"kyr_D2_f", 45510, 171, P_D1_f},
    {P_D1_s, u"kyr_D1_s", 45511, 172, P_D2_s},
    {P_D2_s, u"kyr_D2_s", 45511, 173, P_D1_s},
    {P_a_D1_f, u"kyr_a_D1_f", 45512, 174, P_a_D2_f},
    {P_a_D2_f, u"kyr_a_D2_f", 45512, 175, P_a_D1_f},
    {P_D1, u"kyr_D1", 45513, 176, P_D2},
    {P_D2, u"kyr_D2", 45513, 177, P_D1},
    {P_a_D1, u"kyr_a_D1", 45514, 178, P_a_D2},
    {P_a_D2, u"kyr_a_D2", 45514, 179, P_a_D1},
    {P_RO_M1, u"kyr_RO_M1", 45196, 180, P_RO_M2},
    {P_RO_M2, u"kyr_RO_M2", 45196, 181, P_RO_M1},
    {P_M1_Valid, u"kyr_M1_Valid", 45515, 0, P_M2_Valid},
    {P_M2_Valid, u"kyr_M2_Valid", 45515, 0, P_M1_Valid},
    {P_d_D1, u"kyr_d_D1", 45516, 182, P_d_D2},
    {P_d_D2, u"kyr_d_D2", 45516, 183, P_d_D1},
    {P_M1, u"kyr_M1", 45518, 184, P_M2},
    {P_M2, u"kyr_M2", 45518, 185, P_M1},
    {P_M1_min, u"kyr_M1_min", 45519, 0, P_M1_max},
    {P_M1_max, u"kyr_M1_max", 45519, 0, P_M1_min},
    {P_M2_min, u"kyr_M2_min", 45519, 0, P_M2_max},
    {P_M2_max, u"kyr_M2_max", 45519, 0, P_M2_min},
};
// The modification height, the teeth and the face widths.
constexpr KyCalcParam kTestGearInputRows[] = {
    {P_h_star_g_i, u"kyr_h*_g_i", 45196, 260, 0}, {P_z1_i, u"kyr_z1_i", 45496, 0, P_z2_i},
    {P_z2_i, u"kyr_z2_i", 45496, 0, P_z1_i},      {P_b1_i, u"kyr_b1_i", 45497, 0, P_b2_i},
    {P_b2_i, u"kyr_b2_i", 45497, 0, P_b1_i},
};
// The module and the centre distance.
constexpr KyCalcParam kTestMeshInputRows[] = {
    {P_m_i, u"kyr_m_i", 45498, 0, 0},
    {P_a_w_i, u"kyr_a_w_i", 45499, 0, 0},
};
// The accuracy grade and whether it is chosen automatically.
constexpr KyCalcParam kTestAccuracyInputRows[] = {
    {P_Accuracy_i, u"kyr_Accuracy_i", 45517, 0, 0},
    {P_AutoAcc_i, u"kyr_AutoAcc_i", 45520, 0, 0},
};
// The design analysis the validation is linked to.
constexpr KyCalcParam kTestParentRow[] = {
    {P_ParentID, u"kyr_ParentID", 45047, 0, 0},
};
// The order of the arguments is the order in which results are listed. kTestGearInputRows has to
// stay the first run of inputs, since its leading row P_h_star_g_i is the stop mark in
// getGroupParams: a result run placed after it would drop out of the result groups, and an input
// run placed before it would show up in them.
constexpr auto kParams = JoinParamRows(
    kTestResultRows, kSpurAdviceRows, kTestMeasureRows, kTestGearInputRows, kSpurLoadInputRows, kTestMeshInputRows,
    kSpurPeakTorqueRow, kTestAccuracyInputRows, kSpurOptionAndSteelRows, kSpurFrameworkRows, kTestParentRow);
constexpr int kParamCount = static_cast<int>(kParams.size());
// Checked at compile time, so a row added to or dropped from one of the joined runs, the shared
// ones included, stops the build until the number is changed on purpose. It checks the count
// alone: two rows swapped or one id entered twice would still pass.
static_assert(kParamCount == 278, "the validation analysis has 278 parameters");

constexpr int kFirstInputId = P_h_star_g_i; // the row after the last result
// The full grade stands among the result rows although it is a grade record and not a number.
// RealParam has no address for it, so the group walk and the text cases of getValue and setValue
// pick it out by this name.
constexpr int kFullAccId = P_FullAcc;
constexpr int kAccuracyId = P_Accuracy_i;
constexpr int kParentId = P_ParentID;

// Degrees in one radian, about 57.3. getValueText multiplies by it and setValueText divides by it,
// so a displayed angle that is entered again gives the stored one, apart from rounding.
constexpr double kRadToDeg = 180 / kSpurPi;

// Tells which values are held in radians but shown and entered in degrees. Both display directions
// ask this one function, so an id added here changes reading and writing together; converting in
// one direction alone would scale the value by 57.3 at each edit.
bool IsAngleId(int id) {
  switch (id) {
  case P_a_tw:
  case P_BETA_b:
  case P_a_t:
  case P_a_ta1:
  case P_a_ta2:
  case P_BETA_i:
  case P_a:
  case P_a_D1_f:
  case P_a_D2_f:
  case P_a_D1:
  case P_a_D2: return true;
  default: return false;
  }
}

// The opposite-flank results, listed only while the pair is reversed.
bool IsReverseResult(int id) {
  // Both members of a pinion and gear pair are listed, so a pair is shown or hidden as a whole.
  // getGroupParams uses the set to leave rows out, and getValueText reaches it through
  // IsReverseShown to put a dash in place of the value.
  switch (id) {
  case P_n_R1:
  case P_N_KR1:
  case P_N_KR2:
  case P_N_FER1:
  case P_N_FER2:
  case P_Y_NR1:
  case P_Y_NR2:
  case P_T_R1: return true;
  default: return false;
  }
}

// Shown as "-" while the pair is not reversed.
bool IsReverseShown(int id) { return IsReverseResult(id) || id == P_n_R2_i || id == P_T_R2_i || id == P_L_hR_i; }

// Results the results dialog does not list.
bool IsUnlisted(int id) {
  // The set counts for KYRCLC_GROUP_RESULTS alone. Under KYRCLC_GROUP_COMPUTED these ids are still
  // returned, except the full grade, which the walk drops before it asks here.
  switch (id) {
  case kFullAccId:
  case P_a_w_a:
  case P_b_w_a:
  case P_R_max_a:
  case P_m_a:
  case P_b_w_a2:
  case P_RO_s1:
  case P_RO_s2:
  case P_RO_w1:
  case P_RO_w2:
  case P_RO_M1:
  case P_RO_M2: return true;
  default: return false;
  }
}

// Flags that getValueText shows as the words for yes and no. An id belongs here only if getValue
// delivers it as a boolean, because the display branch reads it with GetBool.
bool IsYesNoId(int id) {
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

// The ids that ResultFlag resolves, one per gear for the chord, the span and the roller
// measurement. The two lists have to agree: an id known to ResultFlag but absent here would miss
// its wording in getValueText.
bool IsValidityId(int id) {
  switch (id) {
  case P_s_c1_Valid:
  case P_s_c2_Valid:
  case P_W1_Valid:
  case P_W2_Valid:
  case P_M1_Valid:
  case P_M2_Valid: return true;
  default: return false;
  }
}

} // namespace

HRESULT CKySpurGearTest::CreateInstance(IUnknown** out) {
  return CreateCalculator<CKySpurGearTest, IKySpurGearTest>(out);
}

CKySpurGearTest::CKySpurGearTest() {
  // The base gets a pointer into the constexpr table, which has static storage: it is shared by
  // all instances, outlives them and must not be freed or written to.
  m_pParams = kParams.data();
  m_nParams = kParamCount;
  // The default grade goes through the same parser that setValue uses for typed text, so the
  // literal has to keep to the form that parser accepts. The return value is not looked at here.
  ParseAccuracyGrade(u"7-B", Accuracy_i);
  for (GearMaterial& material : m_materials)
    SetDefaultSpurMaterial(material);
  // Runs once for both gears and after the loop, because it works on the materials as
  // SetDefaultSpurMaterial left them.
  LookUpSpurMaterials(m_materials);
  m_name = LoadKyrString(IDS_ANALYSIS_NAME);
  // The template closes with the note on missing tolerance tables.
  m_comment = ReportTemplate(IDS_SPUR_TEST_REPORT_DATA, IDS_SPUR_TEST_REPORT_MATERIALS);
  // The name in brackets has to equal the one getReportVariables gives its note, otherwise the tag
  // finds no value. The line is appended after the template has been assigned, since that
  // assignment replaces the whole comment.
  m_comment += u"[kyr_ToleranceNote]\r\n";
}

HRESULT CKySpurGearTest::QueryInterface(REFIID iid, void** out) {
  // The class has several bases, so the address of the object and that of its IKySpurGearTest part
  // can differ. The cast makes sure that the part belonging to this IID is handed out.
  return QueryOwnInterface(IID_IKySpurGearTest, static_cast<IKySpurGearTest*>(this), iid, out);
}

// Reduces the dialog's result to two values: 0 stays 0 and anything else becomes 1, so both 2 and
// -1 come back as 1.
int CKySpurGearTest::ShowInitialDataDialog(HWND parent) { return ShowSpurTestDialog(this, parent) == 0 ? 0 : 1; }

// ---------------------------------------------------------------------------------
// Values

double* CKySpurGearTest::RealParam(int id) {
  // Parameters held in the shared strength part are found first; the cases below cover the members
  // this class declares itself.
  if (double* shared = SharedReal(id))
    return shared;
  switch (id) {
  // Acc is a plain number, which MeshAccuracy passes to the strength steps. The grade records
  // Accuracy_i and FullAcc are not reals and so have no case here; they travel as text through
  // setValue and getValue.
  case P_Acc: return &Acc;
  case P_h_star_a: return &h_a_star;
  case P_p_a: return &p_a;
  case P_p_x: return &p_x;
  case P_p_z1: return &p_z[0];
  case P_p_z2: return &p_z[1];
  case P_s_n1: return &s_n[0];
  case P_s_n2: return &s_n[1];
  case P_RO_a1: return &RO_a[0];
  case P_RO_a2: return &RO_a[1];
  case P_RO_p1: return &RO_p[0];
  case P_RO_p2: return &RO_p[1];
  case P_s_c1: return &s_c[0];
  case P_s_c2: return &s_c[1];
  // The ids run by gear and then by limit, but the members are one array per limit with the gear
  // as index. P_s_c1_max is therefore s_c_max[0] and P_s_c2_min is s_c_min[1]. The limits of W,
  // W_m and M further down follow the same pattern.
  case P_s_c1_min: return &s_c_min[0];
  case P_s_c1_max: return &s_c_max[0];
  case P_s_c2_min: return &s_c_min[1];
  case P_s_c2_max: return &s_c_max[1];
  case P_h_a1: return &h_a[0];
  case P_h_a2: return &h_a[1];
  case P_RO_s1: return &RO_s[0];
  case P_RO_s2: return &RO_s[1];
  case P_COSa_x1: return &COSa_x[0];
  case P_COSa_x2: return &COSa_x[1];
  case P_z_W1_f: return &z_W_f[0];
  case P_z_W2_f: return &z_W_f[1];
  case P_W1_f: return &W_f[0];
  case P_W2_f: return &W_f[1];
  case P_RO_w1: return &RO_w[0];
  case P_RO_w2: return &RO_w[1];
  case P_z_W1: return &z_W[0];
  case P_z_W2: return &z_W[1];
  case P_W1: return &W[0];
  case P_W2: return &W[1];
  case P_W1_min: return &W_min[0];
  case P_W1_max: return &W_max[0];
  case P_W2_min: return &W_min[1];
  case P_W2_max: return &W_max[1];
  case P_W_m1: return &W_m[0];
  case P_W_m2: return &W_m[1];
  case P_W_m1_min: return &W_m_min[0];
  case P_W_m1_max: return &W_m_max[0];
  case P_W_m2_min: return &W_m_min[1];
  case P_W_m2_max: return &W_m_max[1];
  case P_D1_f: return &D_f[0];
  case P_D2_f: return &D_f[1];
  case P_D1_s: return &D_s[0];
  case P_D2_s: return &D_s[1];
  case P_a_D1_f: return &a_D_f[0];
  case P_a_D2_f: return &a_D_f[1];
  case P_D1: return &D[0];
  case P_D2: return &D[1];
  case P_a_D1: return &a_D[0];
  case P_a_D2: return &a_D[1];
  case P_RO_M1: return &RO_M[0];
  case P_RO_M2: return &RO_M[1];
  case P_d_D1: return &d_D[0];
  case P_d_D2: return &d_D[1];
  case P_M1: return &M[0];
  case P_M2: return &M[1];
  case P_M1_min: return &M_min[0];
  case P_M1_max: return &M_max[0];
  case P_M2_min: return &M_min[1];
  case P_M2_max: return &M_max[1];
  case P_h_star_g_i: return &h_g_i.Raw();
  case P_z1_i: return &z_i[0].Raw();
  case P_z2_i: return &z_i[1].Raw();
  case P_b1_i: return &b_i[0].Raw();
  case P_b2_i: return &b_i[1].Raw();
  case P_x1_i: return &x_i[0].Raw();
  case P_x2_i: return &x_i[1].Raw();
  case P_m_i: return &m_i.Raw();
  case P_a_w_i: return &a_w_i.Raw();
  // The version is kept as a double like the parameters, so it needs no case of its own in
  // setValue or getValue; getValueText turns it into text.
  case KYRCLC_ID_VERSION: return &m_version;
  default: return nullptr;
  }
}

// Gives the address of a boolean input, or null for an id that is not one. The validity results
// are kept out, because they are KyResultFlag objects and not plain booleans.
bool* CKySpurGearTest::FlagParam(int id) {
  if (bool* shared = SharedFlag(id))
    return shared;
  switch (id) {
  case P_AutoAcc_i: return &AutoAcc_i.Raw();
  default: return nullptr;
  }
}

// These results convert to and from a KYRVariant themselves, through Set and Get. That is why the
// callers receive the object and do not assign a bool through a pointer as they do with FlagParam.
KyResultFlag* CKySpurGearTest::ResultFlag(int id) {
  switch (id) {
  case P_s_c1_Valid: return &s_c_Valid[0];
  case P_s_c2_Valid: return &s_c_Valid[1];
  case P_W1_Valid: return &W_Valid[0];
  case P_W2_Valid: return &W_Valid[1];
  case P_M1_Valid: return &M_Valid[0];
  case P_M2_Valid: return &M_Valid[1];
  default: return nullptr;
  }
}

// Tries the lookups by kind until one knows the id, and leaves the rest to the switch. The lookups
// cover results as well as inputs, so a result can be overwritten here too; isEditable is not
// consulted. Numbers are stored as given, with no range check at this point. S_OK means the value
// was taken, S_FALSE that a grade text was refused.
HRESULT CKySpurGearTest::setValue(const KYRVariant& value, int id) {
  if (double* real = RealParam(id)) {
    *real = value.GetDouble();
    return S_OK;
  }
  if (bool* flag = FlagParam(id)) {
    *flag = value.GetBool();
    return S_OK;
  }
  if (KyResultFlag* result = ResultFlag(id)) {
    result->Set(value);
    return S_OK;
  }
  if (LONG* integer = SharedInteger(id)) {
    *integer = value.GetInt();
    return S_OK;
  }
  switch (id) {
  case kAccuracyId:
  case kFullAccId: {
    // A text that does not parse keeps the grade the analysis has, and the refusal says how
    // one is written.
    const KyrStringW text = value.ToString();
    // Both grades use one parser and differ only in the member that is filled, so the id has to be
    // tested here because the two cases share this block.
    if (ParseAccuracyGrade(text, id == kAccuracyId ? Accuracy_i : FullAcc))
      return S_OK;
    // The full grade before any run reads back as itself: a run refused for an input after the
    // step that sets it puts it back.
    if (id == kFullAccId && text == FormatAccuracyGrade(AccuracyGrade{})) {
      // Stores an empty record directly, because this text has already failed to parse. The
      // exception holds for the full grade alone: the same text given for the input grade goes on
      // to the refusal.
      FullAcc = AccuracyGrade{};
      return S_OK;
    }
    // Reached once the text has failed to parse and is not the exception above. Neither grade has
    // been changed by then, and the message receives both the id and the rejected text.
    Refuse(IDS_ERR_PARAM_ACCURACY, id, text);
    return S_FALSE;
  }
  case KYRCLC_ID_NAME: m_name = value.ToString(); break;
  case KYRCLC_ID_COMMENT: m_comment = value.ToString(); break;
  case kParentId: m_parentId = value.GetWorkId(); break;
  default: return SetSpurMaterialParam(m_materials, id, value); // S_FALSE for 1003 and unknown ids
  }
  return S_OK;
}

HRESULT CKySpurGearTest::getValue(KYRVariant* value, int id) {
  // Checked before any lookup, because all the branches below write through this pointer.
  if (!value)
    return E_POINTER;
  // The lookups come in the same order as in setValue, so that an id is read from the member it
  // was written to. A new kind of parameter needs its branch in both methods.
  if (const double* real = RealParam(id)) {
    value->SetDouble(*real);
    return S_OK;
  }
  if (const bool* flag = FlagParam(id)) {
    value->SetBool(*flag);
    return S_OK;
  }
  if (const KyResultFlag* result = ResultFlag(id)) {
    result->Get(value);
    return S_OK;
  }
  if (const LONG* integer = SharedInteger(id)) {
    value->SetInt(*integer);
    return S_OK;
  }
  switch (id) {
  case kAccuracyId: value->SetString(FormatAccuracyGrade(Accuracy_i)); break;
  case kFullAccId: value->SetString(FormatAccuracyGrade(FullAcc)); break;
  case KYRCLC_ID_NAME: value->SetString(m_name); break;
  // The title is read from the resources on request and has no case in setValue, since no member
  // holds it.
  case KYRCLC_ID_STRING_TYPE: value->SetString(LoadKyrString(IDS_SPUR_TEST_TITLE)); break;
  case KYRCLC_ID_COMMENT: value->SetString(m_comment); break;
  case kParentId: value->SetWorkId(m_parentId); break;
  default: return GetSpurMaterialParam(m_materials, id, value);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------
// Groups

bool CKySpurGearTest::getGroupParams(KyrArray<int>& ids, int group) {
  // Ids are added to the caller's array, and the loop below does not clear it first. False is
  // returned only for a group that is not known here; an empty addition, as for the inputs, still
  // counts as success.
  switch (group) {
  case KYRCLC_GROUP_ALL: AppendAllParams(ids); return true;
  case KYRCLC_GROUP_RESULTS:
  case KYRCLC_GROUP_COMPUTED:
    // Walks the table from its start and stops at the first input, so the ids come out in table
    // order and a new result row is picked up without a change here.
    for (const KyCalcParam& row : kParams) {
      if (row.id == kFirstInputId)
        break;
      // The full grade is left out of both groups, although getValue still delivers it when asked
      // by id.
      if (row.id == kFullAccId)
        continue;
      // The two groups differ here. While the pair is not reversed, KYRCLC_GROUP_RESULTS skips the
      // eight opposite-flank ids, such as P_n_R1 and P_T_R1, besides the unlisted ones;
      // KYRCLC_GROUP_COMPUTED keeps them all.
      if (group == KYRCLC_GROUP_RESULTS && (IsUnlisted(row.id) || (IsReverseResult(row.id) && !Reversing_i.Raw())))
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
  // Loads the stored value into display, which the branches below then replace where another form
  // is wanted. The comparison is with S_OK because S_FALSE also counts as a success code in COM
  // but brings no value to format.
  if (!display || getValue(display, id) != S_OK)
    return false;
  // Has to come before the branches: scaling an angle by 57.3 would change the very number that
  // this test looks at. When it returns true the display text is already in place.
  if (display->GetType() == KYRVT_DOUBLE && UnusableRealText(display->GetDouble(), display))
    return true;
  if (IsAngleId(id)) {
    // For example, a stored 0.5 rad is shown as about 28.65 degrees. The member itself keeps its
    // radians, since only the copy in display is changed.
    display->SetDouble(display->GetDouble() * kRadToDeg);
  } else if (id == P_GearType_i) {
    display->SetString(EnumWord(GearType_i.Raw(), kGearTypeWords));
  } else if (id == P_LoadingRegime_i) {
    display->SetString(EnumWord(LoadingRegime_i, kLoadingRegimeWords));
  } else if (id == P_Scheme_i) {
    display->SetInt(SchemeNumber(Scheme_i));
  } else if (IsYesNoId(id)) {
    display->SetString(LoadKyrString(display->GetBool() ? IDS_YES : IDS_NO));
  } else if (id == P_Clean1_i || id == P_Clean2_i) {
    // Gives 0 for the pinion and 1 for the gear. This needs P_Clean2_i to be exactly one above
    // P_Clean1_i, because the difference is used as an index into two-element arrays.
    const int gear = id - P_Clean1_i;
    UINT word = IDS_GRINDING_NONE;
    // The factor decides first: at exactly 1 the word is the one for no grinding, whatever the
    // flag says. With a factor of 0.8, a set Clean_i gives the finishing word and a cleared one
    // the roughing word.
    if (m_materials[gear].grindingFactor != 1)
      word = Clean_i[gear] ? IDS_GRINDING_FINISHING : IDS_GRINDING_ROUGHING;
    display->SetString(LoadKyrString(word));
  } else if (IsValidityId(id)) {
    display->SetString(LoadKyrString(display->GetBool() ? IDS_METHOD_RECOMMENDED : IDS_METHOD_NOT_RECOMMENDED));
  } else if (IsReverseShown(id)) {
    // With reversing on, display keeps the number getValue put there. The dash affects the text
    // alone, and the stored value stays and shows again once reversing is switched on.
    if (!Reversing_i.Raw())
      SetDashText(display);
  } else if (id == kFirstInputId) {
    // Here the constant stands for the parameter itself, P_h_star_g_i, and not for the border
    // between results and inputs. Its value is shown only for modified teeth and is otherwise a
    // dash.
    if (!Modified_i.Raw())
      SetDashText(display);
  } else if (id == KYRCLC_ID_VERSION) {
    SetVersionText(display, m_version);
  } else {
    // Takes the ids that no branch above has claimed, plain numbers included. Whether or not a
    // word is found, the method reports success, because display already holds the value from
    // getValue.
    SpurMaterialWord(m_materials, id, display);
  }
  return true;
}

bool CKySpurGearTest::setValueText(const KYRVariant& display, int id) {
  // Turns entered degrees back into the radians that are stored: 90 becomes about 1.571. Other ids
  // go to setValue unchanged, so the words getValueText makes for flags and enumerations are not
  // translated back here.
  if (IsAngleId(id))
    return SUCCEEDED(setValue(KYRVariant(display.GetDouble() / kRadToDeg), id));
  return SUCCEEDED(setValue(display, id));
}

bool CKySpurGearTest::isEditable(int id) {
  // Debug mode opens all ids, inputs and unknown ones included, before the list is looked at.
  if (IsCalculatorDebugMode())
    return true;
  // Outside debug mode the answer is yes only for these strength results. Inputs and measurement
  // data give false, and quantities that exist for both gears are listed with both ids so that
  // neither side is locked alone.
  switch (id) {
  case P_SIG_Hlim1:
  case P_SIG_Hlim2:
  case P_N_K1:
  case P_N_K2:
  case P_S_H1:
  case P_S_H2:
  case P_z_SUM:
  case P_Acc:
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

IKyReportListPtr CKySpurGearTest::getReportVariables() {
  // The base class creates the list and this method adds two entries to it. A null list is passed
  // straight back, as there is nothing to add to.
  IKyReportListPtr list = CKyGearCalculator::getReportVariables();
  if (!list)
    return list;
  // The note depends on the module, both materials and the sweep flags of both gears, and is
  // worked out anew for each report, so it follows the current inputs.
  list->add(u"kyr_IsTTValid", SpurHeatTreatmentNote(m_i.Raw(), m_materials, {Sweep_i[0].Raw(), Sweep_i[1].Raw()}));
  // The tolerance tables whose files could not be read: their limit deviations have
  // no value, and the report says which tables are missing.
  KyrStringW missing;
  for (const GearTableLayout* layout :
       {&kRunoutToleranceBaseLayout, &kConstantChordDeviationsLayout, &kCommonNormalDeviationsLayout}) {
    if (GetGearTable(*layout).IsLoaded())
      continue;
    // The separator goes in front of each name but the first, so two missing files read as "a, b"
    // with no comma left over at the end.
    if (!missing.IsEmpty())
      missing += u", ";
    // The file name is a narrow string and the note a wide one, so it is widened character by
    // character. This is a plain cast without a code page and so suits ASCII names.
    for (const char* c = layout->fileName; *c; ++c)
      missing += static_cast<WCHAR>(*c);
  }
  KyrStringW note;
  // The message is formatted only if a table is missing; otherwise the note stays empty.
  if (!missing.IsEmpty())
    note.Format(LoadKyrString(IDS_SPUR_TEST_TABLES_MISSING), static_cast<const WCHAR*>(missing));
  // Added even when empty, so that the tag the constructor put into the template has a value and
  // does not depend on whether tables are missing.
  list->add(u"kyr_ToleranceNote", note);
  return list;
}
