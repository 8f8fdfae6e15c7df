// The validation calculation: the run protocol and the strength steps 1 to 99
// (speeds, cycle numbers and life factors, the geometry of the pair, the contact and
// bending checks and the peak-load checks). The measurement steps 100 to 127 follow
// in KySpurGearTestMeasure.cpp; both form one sequence.
//
// No step tests its arguments: a zero divisor or an angle out of its domain makes
// results that are not finite, the later steps still run, and the final check of the
// results reports the data as incorrect.
#include "SpurGear/KySpurGearTest.h"

#include "GearMath/GearMath.h"
#include "SpurGear/KySpurGearIds.h"
#include "SpurGear/SpurGearCommon.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace SpurGearIds;

namespace {

// The ids after which each step starts (those the step before it computes).
constexpr SpurStepStart kStarts[] = {
    {2, {P_u}},
    {3, {P_n1}},
    {4, {P_n_R1}},
    {5, {P_SIG_Hlim1, P_SIG_Hlim2}},
    {6, {P_N_K1, P_N_K2}},
    {7, {P_N_KR1, P_N_KR2}},
    {8, {P_N_Hlim1, P_N_Hlim2}},
    {9, {P_N_Flim}},
    {10, {P_MU_H}},
    {11, {P_q_F1, P_q_F2}},
    {12, {P_MU_F1, P_MU_F2}},
    {13, {P_N_FE1, P_N_FE2}},
    {14, {P_N_FER1, P_N_FER2}},
    {15, {P_N_HE1, P_N_HE2}},
    {16, {P_Z_N1, P_Z_N2}},
    {17, {P_S_H1, P_S_H2}},
    {18, {P_Y_N1, P_Y_N2}},
    {19, {P_Y_NR1, P_Y_NR2}},
    {20, {P_a}},
    {21, {P_T1}},
    {22, {P_T_R1}},
    {23, {P_x_SUM}},
    {24, {P_z_SUM}},
    {25, {P_BETA_b}},
    {26, {P_a_t}},
    {27, {P_d_w1, P_d_w2}},
    {28, {P_b_w}},
    {29, {P_PSI_bd}},
    {30, {P_EPS_BETA}},
    {31, {P_d1, P_d2}},
    {32, {P_a_tw}},
    {33, {P_DELTAy}},
    {34, {P_d_a1, P_d_a2}},
    {35, {P_d_b1, P_d_b2}},
    {36, {P_a_ta1, P_a_ta2}},
    {37, {P_EPS_a}},
    {38, {P_EPS_y}},
    {39, {P_v}},
    {40, {P_Acc}},
    {41, {P_F_t}},
    {42, {P_F_r}},
    {43, {P_F_a}},
    {44, {P_z_v1, P_z_v2}},
    {45, {P_Z_E}},
    {46, {P_Z_H}},
    {47, {P_Z_EPS}},
    {48, {P_K_A}},
    {49, {P_DEL_H}},
    {50, {P_g_0}},
    {51, {P_w_Hvmax}},
    {52, {P_w_Hv_f}},
    {53, {P_w_Hv}},
    {54, {P_K_Hv}},
    {55, {P_c}},
    {56, {P_c_y}},
    {57, {P_f_pb1, P_f_pb2}},
    {58, {P_f_pbe}},
    {59, {P_y_a}},
    {60, {P_a_a}},
    {61, {P_K_HBETA}},
    {62, {P_K_Ha_f}},
    {63, {P_K_Ha}},
    {64, {P_K_H}},
    {65, {P_SIG_H}},
    {66, {P_Z_R}},
    {67, {P_Z_v1, P_Z_v2}},
    {68, {P_Z_X1, P_Z_X2}},
    {69, {P_SIG_HP1, P_SIG_HP2}},
    {70, {P_SIG_HP}},
    {71, {P_D_H}},
    {72, {P_DEL_F}},
    {73, {P_w_Fvmax}},
    {74, {P_w_Fv_f}},
    {75, {P_w_Fv}},
    {76, {P_K_Fv}},
    {77, {P_K_FBETA}},
    {78, {P_K_Fa}},
    {79, {P_K_F}},
    {80, {P_Y_FS1, P_Y_FS2}},
    {81, {P_Y_BETA}},
    {82, {P_Y_EPS}},
    {83, {P_SIG_F1, P_SIG_F2}},
    {84, {P_Y_z1, P_Y_z2}},
    {85, {P_Y_A1, P_Y_A2}},
    {86, {P_Y_DEL1, P_Y_DEL2}},
    {87, {P_Y_R1, P_Y_R2}},
    {88, {P_Y_X1, P_Y_X2}},
    {89, {P_SIG_FP1, P_SIG_FP2}},
    {90, {P_D_F1, P_D_F2}},
    {91, {P_SIG_Hmax}},
    {92, {P_SIG_HPmax1, P_SIG_HPmax2}},
    {93, {P_D_Hmax1, P_D_Hmax2}},
    {94, {P_SIG_Fmax1, P_SIG_Fmax2}},
    {95, {P_Y_gSt1, P_Y_gSt2}},
    {96, {P_Y_dSt1, P_Y_dSt2}},
    {97, {P_S_FSt1, P_S_FSt2}},
    {98, {P_SIG_FPmax1, P_SIG_FPmax2}},
    {99, {P_D_Fmax1, P_D_Fmax2}},
    {100, {P_h_star_a}},
    {101, {P_p_a}},
    {102, {P_p_x}},
    {103, {P_p_z1, P_p_z2}},
    {104, {P_s_n1, P_s_n2}},
    {105, {P_RO_a1, P_RO_a2}},
    {106, {P_RO_p1, P_RO_p2}},
    {107, {P_s_c1, P_s_c2}},
    {108, {P_s_c1_min, P_s_c1_max}},
    {109, {P_s_c2_min, P_s_c2_max}},
    {110, {P_h_a1, P_h_a2}},
    {111, {P_RO_s1, P_RO_s2}},
    {112, {P_s_c1_Valid, P_s_c2_Valid}},
    {113, {P_COSa_x1, P_COSa_x2}},
    {114, {P_z_W1_f, P_z_W2_f}},
    {115, {P_W1_f, P_W2_f}},
    {116, {P_z_W1, P_z_W2, P_W1, P_W2, P_W1_Valid, P_W2_Valid, P_W_m1, P_W_m2}},
    {117, {P_W1_min, P_W1_max}},
    {118, {P_W_m1_min, P_W_m1_max}},
    {119, {P_W2_min, P_W2_max}},
    {120, {P_W_m2_min, P_W_m2_max}},
    {121, {P_D1_f, P_D2_f}},
    {122, {P_D1_s, P_D2_s}},
    {123, {P_a_D1_f, P_a_D2_f}},
    {124, {P_D1, P_a_D1, P_a_D2, P_RO_M1, P_RO_M2, P_M1_Valid, P_M2_Valid, P_D2}},
    {125, {P_d_D1, P_d_D2}},
    {126, {P_M1, P_M2}},
    {127, {P_M1_min, P_M1_max}},
};

double Cube(double value) { return value * value * value; }

// The measures a full run may leave without a value: p_x, p_z1, p_z2, the spans W1, W2
// and their copies W_m1, W_m2, d_D1, d_D2, M1, M2 and every limit deviation.
bool MayHaveNoValue(int id) {
  return (id >= P_p_x && id <= P_p_z2) || id == P_W1 || id == P_W2 || (id >= P_d_D1 && id <= P_M2) ||
         (id >= P_s_c1_min && id <= P_M2_max);
}

} // namespace

int CKySpurGearTest::FirstStep(int fromId) { return SpurFirstStep(kStarts, fromId); }

HRESULT CKySpurGearTest::calculate(int fromId) {
  return RunCalculation(fromId, [this](int from) { return RunSteps(from); });
}

HRESULT CKySpurGearTest::RunSteps(int fromId) {
  m_version = 4;
  m_normalLooked[0] = m_normalLooked[1] = false;
  const int first = FirstStep(fromId);
  if (first == 0)
    return S_OK;
  // A chain from a later step reads what the steps before it computed: without a value
  // (a new object, a result cleared) the run stops naming it. Some measures have none by
  // design (the axial pitches of straight teeth, a span or roller that fits nowhere, a
  // tolerance table lacking the case); no step reads them.
  NeedEarlierResults(
      kStarts, first, [this](int id) { NeedValue(id); }, MayHaveNoValue);
  // A chain that starts after the grade looks the base pitch deviation up by the grade it
  // takes over.
  if (first >= FirstStep(P_Acc)) {
    const HRESULT grade = CheckGradeTakenOver(P_Acc, Acc);
    if (FAILED(grade))
      return grade;
  }
  for (int step = first; step <= kLastStep; ++step)
    Step(step);
  return S_OK;
}

void CKySpurGearTest::Step(int step) {
  if (step < 100)
    StrengthStep(step);
  else
    MeasurementStep(step);
}

void CKySpurGearTest::StrengthStep(int step) {
  // The steps that the design analysis computes the same way.
  if (step >= 4 && step <= 18) {
    LifeStep(step - 4, n1, n_R1);
    return;
  }
  if (step >= 44) {
    StressStep(step - 44);
    if (step == 99)
      h_a_star = 1;
    return;
  }
  // Each step reads the options it uses where it uses them.
  switch (step) {
  // Speeds, cycles and life factors.
  case 1: u = z_i[1] / z_i[0]; break;
  case 2: n1 = n2_i * u; break;
  case 3: n_R1 = Reversing_i ? n_R2_i * u : 0; break;

  // Geometry of the pair.
  case 19: a = kSpurProfileAngle; break;
  case 20: T1 = T2_i / u; break;
  case 21: T_R1 = Reversing_i ? T_R2_i / u : 0; break;
  case 22: x_SUM = x_i[0] + x_i[1]; break;
  case 23: z_SUM = z_i[0] + z_i[1]; break;
  case 24: BETA_b = std::asin(std::cos(a) * std::sin(HelixAngle())); break;
  case 25: a_t = std::atan(std::tan(a) / std::cos(HelixAngle())); break;
  case 26:
    d_w[0] = 2 * a_w_i / (u + 1);
    d_w[1] = u * d_w[0];
    break;
  case 27: b_w = std::min<double>(b_i[0], b_i[1]); break;
  case 28: PSI_bd = b_w / d_w[0]; break;
  case 29: EPS_BETA = std::sin(HelixAngle()) * b_w / (kSpurPi * m_i); break;
  case 30:
    for (int i = 0; i < 2; ++i)
      d[i] = m_i * z_i[i] / std::cos(HelixAngle());
    break;
  case 31: a_tw = std::acos(std::cos(a_t) * (d[0] + d[1]) * 0.5 / a_w_i); break;
  case 32: DELTAy = x_SUM - (std::cos(a_t) / std::cos(a_tw) - 1) * z_SUM / (2 * std::cos(HelixAngle())); break;
  case 33:
    for (int i = 0; i < 2; ++i)
      d_a[i] = d[i] + 2 * m_i * (x_i[i] + 1 - DELTAy);
    break;
  case 34:
    for (int i = 0; i < 2; ++i)
      d_b[i] = d[i] * std::cos(a_t);
    break;
  case 35:
    for (int i = 0; i < 2; ++i)
      a_ta[i] = std::acos(d_b[i] / d_a[i]);
    break;
  case 36:
    EPS_a =
        (z_i[0] * (std::tan(a_ta[0]) - std::tan(a_tw)) + z_i[1] * (std::tan(a_ta[1]) - std::tan(a_tw))) / (2 * kSpurPi);
    break;
  case 37: EPS_y = EPS_BETA + EPS_a; break;
  case 38: v = kSpurPi * d[0] * n1 / 60000; break;
  case 39:
    // Its grades are looked up from here on; which of them depends on the automatic choice.
    ReadInput(P_Accuracy_i);
    Acc = AutoAcc_i ? SpurAccuracyBySpeed(Helical(), v) : static_cast<double>(Accuracy_i.grade1);
    // The measurement tolerances take the grade used here as their first grade.
    FullAcc = Accuracy_i;
    FullAcc.grade1 = static_cast<BYTE>(std::trunc(Acc));
    break;
  case 40: F_t = 2000 * T2_i / d_w[1]; break;
  // a_tw is already the transverse angle: the helix is not counted a second time.
  case 41: F_r = std::tan(a_tw) * F_t; break;
  case 42: F_a = std::tan(HelixAngle()) * F_t; break;
  case 43:
    for (int i = 0; i < 2; ++i)
      z_v[i] = z_i[i] / Cube(std::cos(HelixAngle()));
    break;
  default: break;
  }
}

// ---- Inputs without a physical meaning are refused by name where a step reads them ----

namespace {
// id, low, high, low refused, angle, may be unset; the height of the tip modification is read
// only by the measurement of modified teeth.
constexpr auto kInputRanges = SpurRangesWith(std::to_array<KyInputRange>({
    {P_z1_i, 1, 1000, false, false, false},    // z1_i: teeth
    {P_z2_i, 1, 1000, false, false, false},    // z2_i
    {P_b1_i, 0, 1e5, true, false, false},      // b1_i: width, mm
    {P_b2_i, 0, 1e5, true, false, false},      // b2_i
    {P_m_i, 0, 100, true, false, false},       // m_i: module, mm
    {P_a_w_i, 0, 1e6, true, false, false},     // a_w_i: centre distance, mm
    {P_h_star_g_i, 0, 2, false, false, false}, // h*_g_i
}));
// A gear has a whole number of teeth: 20.5 would pass every step and be reported with
// its diameters.
constexpr int kToothCounts[] = {P_z1_i, P_z2_i};
} // namespace

KyInputRules CKySpurGearTest::InputRules() const {
  return {kInputRanges, kSpurInputChoices, kSpurSteelAboveZero, kToothCounts};
}

HRESULT CKySpurGearTest::JudgeInput(int id) {
  // The strength steps and the measurement limits look up the first grade of the full
  // accuracy, which the speed's grade replaces when the accuracy is chosen automatically,
  // and the second grade (the mating letter's class); the third grade is never looked up.
  if (id == P_Accuracy_i)
    return CheckGrade(P_Accuracy_i, Accuracy_i, AutoAcc_i.Raw() ? kLooksUpGrade2 : kLooksUpGrade1 | kLooksUpGrade2);
  return CKyGearCalculator::JudgeInput(id);
}

bool CKySpurGearTest::IsRunInput(int id) {
  return IsSpurRunInput(id) || (id >= P_a_w_i && id <= P_Accuracy_i) || id == P_AutoAcc_i || id == P_h_star_g_i;
}

HRESULT CKySpurGearTest::CheckInputs() {
  // Only the report reads the core hardness units.
  return CheckReportedChoices(kSpurCoreHardnessUnits, static_cast<int>(std::size(kSpurCoreHardnessUnits)));
}

namespace {
// The validation's own held results: the measurement data's tooth thicknesses, roller
// diameters and sizes over rollers. Not the spans: a failed search leaves the gear's at 0.
constexpr auto kTestHeld = SpurHeldWith(std::to_array<int>({
    P_s_n1,
    P_s_n2,
    P_s_c1,
    P_s_c2,
    P_D1_f,
    P_D2_f,
    P_D1_s,
    P_D2_s,
    P_D1,
    P_D2,
    P_d_D1,
    P_d_D2,
    P_M1,
    P_M2,
}));
} // namespace

std::span<const int> CKySpurGearTest::HeldResults() const { return kTestHeld; }

UINT CKySpurGearTest::NoValueReason(int id) {
  const struct {
    int ids[4];
    int gear;
    UINT reason;
  } rollers[] = {{{P_d_D1, P_M1, P_M1_min, P_M1_max}, 0, IDS_WHY_PINION_ROLLERS_NOT_RECOMMENDED},
                 {{P_d_D2, P_M2, P_M2_min, P_M2_max}, 1, IDS_WHY_GEAR_ROLLERS_NOT_RECOMMENDED}};
  for (const auto& r : rollers)
    if (std::find(std::begin(r.ids), std::end(r.ids), id) != std::end(r.ids) && M_Valid[r.gear].HasValue() &&
        !M_Valid[r.gear])
      return r.reason;
  return 0;
}

KyrStringW CKySpurGearTest::BuildWarnings() {
  KyrStringW lines;
  AddBuildWarning(lines, EPS_a < 1, IDS_WARN_CONTACT_RATIO, u"kyr_EPS_a", EPS_a);
  return lines;
}
