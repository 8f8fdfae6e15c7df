// The validation calculation: the run protocol and the strength steps 1 to 99
// (speeds, cycle numbers and life factors, the geometry of the pair, the contact and
// bending checks and the peak-load checks). The measurement steps 100 to 127 follow
// in KySpurGearTestMeasure.cpp; both form one sequence.
//
// No step tests its arguments: a zero divisor or an angle out of its domain makes
// results that are not finite, the later steps still run, and the final check of the
// results reports the data as incorrect.
#include "KySpurGearTest.h"

#include "GearMath.h"
#include "SpurGearCommon.h"

#include <algorithm>
#include <cmath>

namespace {

struct StepStart {
  int step;
  int ids[8];
};

// The ids after which each step starts (those the step before it computes).
constexpr StepStart kStarts[] = {
    {2, {59}},        {3, {60}},        {4, {222}},       {5, {3, 4}},      {6, {5, 6}},
    {7, {224, 225}},  {8, {7, 8}},      {9, {9}},         {10, {10}},       {11, {11, 12}},
    {12, {13, 14}},   {13, {15, 16}},   {14, {17, 18}},   {15, {19, 20}},   {16, {21, 22}},
    {17, {23, 24}},   {18, {28, 29}},   {19, {215, 216}}, {20, {220}},      {21, {61}},
    {22, {227}},      {23, {51}},       {24, {47}},       {25, {53}},       {26, {56}},
    {27, {62, 63}},   {28, {64}},       {29, {65}},       {30, {66}},       {31, {69, 70}},
    {32, {48}},       {33, {71}},       {34, {72, 73}},   {35, {74, 75}},   {36, {76, 77}},
    {37, {80}},       {38, {81}},       {39, {82}},       {40, {83}},       {41, {84}},
    {42, {85}},       {43, {86}},       {44, {87, 88}},   {45, {89}},       {46, {90}},
    {47, {91}},       {48, {92}},       {49, {93}},       {50, {94}},       {51, {300}},
    {52, {301}},      {53, {95}},       {54, {96}},       {55, {97}},       {56, {98}},
    {57, {99, 100}},  {58, {101}},      {59, {102}},      {60, {103}},      {61, {104}},
    {62, {302}},      {63, {105}},      {64, {106}},      {65, {107}},      {66, {108}},
    {67, {109, 110}}, {68, {111, 112}}, {69, {113, 114}}, {70, {115}},      {71, {116}},
    {72, {117}},      {73, {303}},      {74, {304}},      {75, {118}},      {76, {119}},
    {77, {120}},      {78, {121}},      {79, {122}},      {80, {123, 124}}, {81, {125}},
    {82, {126}},      {83, {127, 128}}, {84, {129, 130}}, {85, {131, 132}}, {86, {133, 134}},
    {87, {135, 136}}, {88, {137, 138}}, {89, {139, 140}}, {90, {141, 142}}, {91, {143}},
    {92, {144, 145}}, {93, {146, 147}}, {94, {148, 149}}, {95, {150, 151}}, {96, {152, 153}},
    {97, {154, 155}}, {98, {156, 157}}, {99, {158, 159}}, {100, {309}},     {101, {310}},
    {102, {311}},     {103, {312, 313}}, {104, {314, 315}}, {105, {316, 317}}, {106, {318, 319}},
    {107, {320, 321}}, {108, {372, 373}}, {109, {374, 375}}, {110, {322, 333}}, {111, {334, 335}},
    {112, {336, 337}}, {113, {338, 339}}, {114, {340, 341}}, {115, {342, 343}},
    {116, {346, 347, 348, 349, 352, 353, 380, 381}},
    {117, {376, 377}}, {118, {382, 383}}, {119, {378, 379}}, {120, {384, 385}}, {121, {354, 369}},
    {122, {355, 370}}, {123, {356, 357}}, {124, {358, 359, 360, 361, 362, 363, 364, 371}},
    {125, {365, 366}}, {126, {367, 368}}, {127, {386, 387}},
};

double Cube(double value) { return value * value * value; }

} // namespace

int CKySpurGearTest::FirstStep(int fromId) {
  if (fromId == 0)
    return 1;
  for (const StepStart& start : kStarts)
    for (int id : start.ids)
      if (id != 0 && id == fromId)
        return start.step;
  return 0;
}

double CKySpurGearTest::SurfaceHb(int i) const {
  return HardnessToHb(m_materials[i].surfaceHardness, m_materials[i].surfaceUnit);
}
double CKySpurGearTest::SurfaceHrc(int i) const {
  return HardnessToHrc(m_materials[i].surfaceHardness, m_materials[i].surfaceUnit);
}
double CKySpurGearTest::SurfaceHv(int i) const {
  return HardnessToHv(m_materials[i].surfaceHardness, m_materials[i].surfaceUnit);
}

HRESULT CKySpurGearTest::calculate(int fromId) {
  return RunCalculation(fromId, [this](int from) { return RunSteps(from); });
}

HRESULT CKySpurGearTest::RunSteps(int fromId) {
  m_version = 4;
  m_normalLooked[0] = m_normalLooked[1] = false;
  const int first = FirstStep(fromId);
  if (first == 0)
    return S_OK;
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
  const bool helical = Helical();
  const bool reverse = Reversing_i;
  switch (step) {
  // Speeds, cycles and life factors.
  case 1: u = z_i[1] / z_i[0]; break;
  case 2: n1 = n2_i * u; break;
  case 3: n_R1 = reverse ? n_R2_i * u : 0; break;
  case 4:
    for (int i = 0; i < 2; ++i)
      SIG_Hlim[i] = ContactEnduranceLimitBase(m_materials[i].heatTreatment, m_materials[i].surfaceHardness,
                                              m_materials[i].surfaceUnit);
    break;
  case 5:
    N_K[0] = c_i[0] * 60 * n1 * L_h_i;
    N_K[1] = c_i[1] * 60 * n2_i * L_h_i;
    break;
  case 6:
    if (reverse) {
      N_KR[0] = c_i[0] * 60 * n_R1 * L_hR_i;
      N_KR[1] = c_i[1] * 60 * n_R2_i * L_hR_i;
    } else {
      N_KR[0] = N_KR[1] = 0;
    }
    break;
  case 7:
    for (int i = 0; i < 2; ++i)
      N_Hlim[i] = std::min(30 * std::pow(SurfaceHb(i), 2.4), 1.2e8);
    break;
  case 8: N_Flim = 4000000; break;
  case 9: MU_H = ContactLoadFactorMuH(LoadingRegime_i); break;
  case 10:
    for (int i = 0; i < 2; ++i)
      q_F[i] = BendingCurveExponent(m_materials[i].heatTreatment, m_materials[i].grindingFactor != 1);
    break;
  case 11:
    for (int i = 0; i < 2; ++i)
      MU_F[i] = BendingLoadFactorMuF(LoadingRegime_i, q_F[i]);
    break;
  case 12:
    for (int i = 0; i < 2; ++i)
      N_FE[i] = N_K[i] * MU_F[i];
    break;
  case 13:
    for (int i = 0; i < 2; ++i)
      N_FER[i] = reverse ? N_KR[i] * MU_F[i] : 0;
    break;
  case 14:
    for (int i = 0; i < 2; ++i)
      N_HE[i] = MU_H * N_K[i];
    break;
  case 15:
    for (int i = 0; i < 2; ++i)
      Z_N[i] = ContactDurabilityFactor(N_Hlim[i], N_HE[i], IsHomogeneousStructure(m_materials[i].heatTreatment, -1));
    break;
  case 16:
    for (int i = 0; i < 2; ++i)
      S_H[i] = IsHomogeneousStructure(m_materials[i].heatTreatment, -1) ? 1.1 : 1.2;
    break;
  case 17:
    for (int i = 0; i < 2; ++i)
      Y_N[i] = BendingDurabilityFactor(q_F[i], N_Flim, N_FE[i]);
    break;
  case 18:
    for (int i = 0; i < 2; ++i)
      Y_NR[i] = reverse ? BendingDurabilityFactor(q_F[i], N_Flim, N_FER[i]) : 0;
    break;

  // Geometry of the pair.
  case 19: a = kSpurProfileAngle; break;
  case 20: T1 = T2_i / u; break;
  case 21: T_R1 = reverse ? T_R2_i / u : 0; break;
  case 22: x_SUM = x_i[0] + x_i[1]; break;
  case 23: z_SUM = z_i[0] + z_i[1]; break;
  case 24: BETA_b = std::asin(std::cos(a) * std::sin(BETA_i)); break;
  case 25: a_t = std::atan(std::tan(a) / std::cos(BETA_i)); break;
  case 26:
    d_w[0] = 2 * a_w_i / (u + 1);
    d_w[1] = u * d_w[0];
    break;
  case 27: b_w = std::min(b_i[0], b_i[1]); break;
  case 28: PSI_bd = b_w / d_w[0]; break;
  case 29: EPS_BETA = std::sin(BETA_i) * b_w / (kSpurPi * m_i); break;
  case 30:
    for (int i = 0; i < 2; ++i)
      d[i] = m_i * z_i[i] / std::cos(BETA_i);
    break;
  case 31: a_tw = std::acos(std::cos(a_t) * (d[0] + d[1]) * 0.5 / a_w_i); break;
  case 32: DELTAy = x_SUM - (std::cos(a_t) / std::cos(a_tw) - 1) * z_SUM / (2 * std::cos(BETA_i)); break;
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
    EPS_a = (z_i[0] * (std::tan(a_ta[0]) - std::tan(a_tw)) + z_i[1] * (std::tan(a_ta[1]) - std::tan(a_tw))) /
            (2 * kSpurPi);
    break;
  case 37: EPS_y = EPS_BETA + EPS_a; break;
  case 38: v = kSpurPi * d[0] * n1 / 60000; break;
  case 39:
    Acc = AutoAcc_i ? SpurAccuracyBySpeed(helical, v) : static_cast<double>(Accuracy_i.grade1);
    // The measurement tolerances take the grade used here as their first grade.
    FullAcc = Accuracy_i;
    FullAcc.grade1 = static_cast<BYTE>(std::trunc(Acc));
    break;
  case 40: F_t = 2000 * T2_i / d_w[1]; break;
  case 41: F_r = std::tan(a_tw) * F_t / std::cos(BETA_i); break;
  case 42: F_a = std::tan(BETA_i) * F_t; break;
  case 43:
    for (int i = 0; i < 2; ++i)
      z_v[i] = z_i[i] / Cube(std::cos(BETA_i));
    break;

  // Contact stress.
  case 44: Z_E = 190; break;
  case 45: Z_H = std::sqrt(2 * std::cos(BETA_b) / std::tan(a_tw)) / std::cos(a_t); break;
  case 46:
    Z_EPS = EPS_BETA < 1 ? std::sqrt((4 - EPS_a) * (1 - EPS_BETA) / 3 + EPS_BETA / EPS_a) : std::sqrt(1 / EPS_a);
    break;
  case 47: K_A = 1; break;
  case 48: DEL_H = ToothErrorFactor(helical, Modified_i, SurfaceHv(0), SurfaceHv(1)); break;
  case 49: g_0 = AccuracyFactorG0(m_i, Acc); break;
  case 50: w_Hvmax = MaxSpecificDynamicForce(m_i, Acc); break;
  case 51: w_Hv_f = DEL_H * g_0 * v * std::sqrt(a_w_i / u); break;
  case 52: w_Hv = std::min(w_Hvmax, w_Hv_f); break;
  case 53: K_Hv = 1 + w_Hv * b_w / (F_t * K_A); break;
  case 54:
    c = 1 / (0.1425 / z_v[0] + 0.05139 + 0.186 / z_v[1] - (0.1027 / z_v[0] + 0.01 - 0.00734 * x_i[0]) * x_i[0] +
             (0.3762 / z_v[1] + 0.00455 - 0.00054 * x_i[1]) * x_i[1]);
    break;
  case 55: c_y = c * (0.75 * EPS_a + 0.25); break;
  case 56:
    for (int i = 0; i < 2; ++i)
      f_pb[i] = PitchDeviationLimit(d[i], m_i, Acc) * std::cos(a);
    break;
  case 57: f_pbe = std::sqrt(f_pb[0] * f_pb[0] + f_pb[1] * f_pb[1]); break;
  case 58: y_a = 0; break;
  case 59: a_a = SurfaceHv(0) > 350 && SurfaceHv(1) > 350 ? 0.6 : 0.4; break;
  case 60: K_HBETA = LoadConcentrationFactor(Scheme_i, PSI_bd, SurfaceHv(0), SurfaceHv(1)); break;
  case 61: K_Ha_f = ToothLoadDistributionFactor(Acc, v, helical); break;
  case 62:
    K_Ha = std::max(K_Ha_f, 1.0);
    K_Ha = std::min(K_Ha, EPS_y / (Z_EPS * Z_EPS * EPS_a));
    break;
  case 63: K_H = K_A * K_Hv * K_HBETA * K_Ha; break;
  case 64: SIG_H = Z_E * Z_H * Z_EPS * std::sqrt(F_t * K_H * (u + 1) / (b_w * d[0] * u)); break;
  case 65: Z_R = Acc <= 7 ? 1 : (Acc <= 8 ? 0.95 : 0.9); break;
  case 66:
    for (int i = 0; i < 2; ++i) {
      Z_v[i] = SurfaceHv(i) <= 350 ? 0.85 * std::pow(v, 0.1) : 0.925 * std::pow(v, 0.05);
      Z_v[i] = std::max(Z_v[i], 1.0);
    }
    break;
  case 67:
    for (int i = 0; i < 2; ++i)
      Z_X[i] = d[i] < 700 ? 1 : std::sqrt(1.07 - 0.0001 * d[i]);
    break;
  case 68:
    for (int i = 0; i < 2; ++i)
      SIG_HP[i] = SIG_Hlim[i] * Z_N[i] * Z_R * Z_v[i] * Z_X[i] / S_H[i];
    break;
  case 69: SIG_HP_pair = AllowableContactStress(helical, SIG_HP[0], SIG_HP[1]); break;
  case 70: D_H = 100 * SIG_H / SIG_HP_pair; break;

  // Bending stress.
  case 71: DEL_F = helical ? 0.06 : (Modified_i ? 0.11 : 0.16); break;
  case 72: w_Fvmax = MaxSpecificDynamicForce(m_i, Acc); break;
  case 73: w_Fv_f = g_0 * DEL_F * v * std::sqrt(a_w_i / u); break;
  case 74: w_Fv = std::min(w_Fvmax, w_Fv_f); break;
  case 75: K_Fv = 1 + w_Fv * b_w / (F_t * K_A); break;
  case 76: {
    const double h = helical ? 2 * m_i : 2 * m_i / EPS_a;
    const double r = b_w / h;
    K_FBETA = std::pow(K_HBETA, r * r / (r * r + r + 1));
    break;
  }
  case 77:
    K_Fa = std::max(K_Ha, 1.0);
    K_Fa = std::min(K_Fa, EPS_y);
    break;
  case 78: K_F = K_A * K_Fv * K_FBETA * K_Fa; break;
  case 79:
    for (int i = 0; i < 2; ++i)
      Y_FS[i] = 3.47 + (13.2 - 29.7 * x_i[i]) / z_v[i] + 0.092 * x_i[i] * x_i[i];
    break;
  case 80: Y_BETA = std::max(1 - BETA_i * 180 / kSpurPi * EPS_BETA / 120, 0.7); break;
  case 81: Y_EPS = !helical ? 1 : (EPS_BETA < 1 ? 0.8 / EPS_a + 0.2 : 1 / EPS_a); break;
  case 82:
    // Each gear's own face width, not b_w.
    for (int i = 0; i < 2; ++i)
      SIG_F[i] = F_t * K_F * Y_FS[i] * Y_BETA * Y_EPS / (m_i * b_i[i]);
    break;
  case 83:
    for (int i = 0; i < 2; ++i)
      Y_z[i] = HalfProductFactor(m_materials[i].halfProduct);
    break;
  case 84:
    // Both gears use the pinion torques; their ratio is that of the gear torques.
    for (int i = 0; i < 2; ++i)
      Y_A[i] = ReverseLoadFactor(reverse, m_materials[i].heatTreatment, SurfaceHrc(i), T1, Y_N[i], T_R1, Y_NR[i]);
    break;
  case 85:
    for (int i = 0; i < 2; ++i)
      Y_DEL[i] = StressGradientFactor(m_materials[i].heatTreatment, Sweep_i[i], m_i, x_i[i], z_i[i], SurfaceHrc(i),
                                      m_materials[i].yieldStress);
    break;
  case 86:
    for (int i = 0; i < 2; ++i)
      Y_R[i] = RootRoughnessFactor(m_materials[i].heatTreatment, Polished_i[i], Sweep_i[i]);
    break;
  case 87:
    for (int i = 0; i < 2; ++i)
      Y_X[i] = 1.05 - 0.000125 * d[i];
    break;
  case 88:
    for (int i = 0; i < 2; ++i) {
      const GearMaterial& steel = m_materials[i];
      SIG_FP[i] = steel.bendingEnduranceLimit / steel.bendingSafetyFactor * Y_N[i] * Y_z[i] * steel.grindingFactor *
                  steel.strengtheningFactor * Y_A[i] * Y_DEL[i] * Y_R[i] * Y_X[i];
    }
    break;
  case 89:
    for (int i = 0; i < 2; ++i)
      D_F[i] = 100 * SIG_F[i] / SIG_FP[i];
    break;

  // Peak load.
  case 90: SIG_Hmax = SIG_H * std::sqrt(T_max_T_nom_i); break;
  case 91:
    for (int i = 0; i < 2; ++i)
      SIG_HPmax[i] = MaxAllowableContactStress(m_materials[i].heatTreatment, SurfaceHrc(i), m_materials[i].yieldStress);
    break;
  case 92:
    for (int i = 0; i < 2; ++i)
      D_Hmax[i] = 100 * SIG_Hmax / SIG_HPmax[i];
    break;
  case 93:
    for (int i = 0; i < 2; ++i)
      SIG_Fmax[i] = T_max_T_nom_i * SIG_F[i];
    break;
  case 94:
    for (int i = 0; i < 2; ++i)
      Y_gSt[i] = PeakGrindingFactor(m_materials[i].heatTreatment, m_materials[i].grindingFactor, Clean_i[i], m_i);
    break;
  case 95:
    for (int i = 0; i < 2; ++i)
      Y_dSt[i] = m_materials[i].grindingFactor == 1 || m_materials[i].strengtheningFactor == 1 ? 1 : 0.95;
    break;
  case 96:
    for (int i = 0; i < 2; ++i)
      S_FSt[i] = 1.75 * Y_z[i];
    break;
  case 97:
    for (int i = 0; i < 2; ++i)
      SIG_FPmax[i] = m_materials[i].peakBendingLimit * Y_gSt[i] * Y_dSt[i] * Y_X[i] / S_FSt[i];
    break;
  case 98:
    for (int i = 0; i < 2; ++i)
      D_Fmax[i] = 100 * SIG_Fmax[i] / SIG_FPmax[i];
    break;
  case 99: {
    const double rH = SIG_H / SIG_HP_pair;
    a_w_a = a_w_i * std::pow(rH, 0.6666666666666666);
    b_w_a = b_w * rH * rH;
    R_max_a = std::max(SIG_F[0] / SIG_FP[0], SIG_F[1] / SIG_FP[1]);
    m_a = R_max_a * m_i;
    b_w_a2 = R_max_a * b_w;
    h_a_star = 1;
    break;
  }
  default: break;
  }
}
