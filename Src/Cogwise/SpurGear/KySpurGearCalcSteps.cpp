// The design calculation: one chain of steps from the allowable stresses through the
// choice of module, centre distance, teeth numbers, displacements and helix angle to
// the geometry, the contact and bending checks and the checks under peak load.
//
// calculate(0) runs every step; calculate(id) starts at the step that follows the
// step computing id, so that a value the user overrode stays and everything after it
// is recomputed.
#include "SpurGear/KySpurGearCalc.h"

#include "GearMath/GearMath.h"
#include "SpurGear/KySpurGearIds.h"
#include "SpurGear/SpurGearCommon.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace SpurGearIds;

namespace {

constexpr double kDegree = kSpurPi / 180;
constexpr double kHelixLow = 8 * kDegree;
constexpr double kHelixHigh = 40 * kDegree;
constexpr int kStraightTries = 10001;
constexpr long kBisectionSteps = 100000;
// The helical teeth-sum search looks at 0.85 to 1.15 times the first estimate. A
// centre distance overridden far beyond any gear would make that range endless; past
// this many candidates the data count as incorrect.
constexpr double kMaxTeethCandidates = 1e5;

// The ids after which each step starts (those the step before it computes).
constexpr SpurStepStart kStarts[] = {
    {2, {P_n1_f}},
    {3, {P_n_R1_f}},
    {4, {P_SIG_Hlim1, P_SIG_Hlim2}},
    {5, {P_N_K1, P_N_K2}},
    {6, {P_N_KR1, P_N_KR2}},
    {7, {P_N_Hlim1, P_N_Hlim2}},
    {8, {P_N_Flim}},
    {9, {P_MU_H}},
    {10, {P_q_F1, P_q_F2}},
    {11, {P_MU_F1, P_MU_F2}},
    {12, {P_N_FE1, P_N_FE2}},
    {13, {P_N_FER1, P_N_FER2}},
    {14, {P_N_HE1, P_N_HE2}},
    {15, {P_Z_N1, P_Z_N2}},
    {16, {P_S_H1, P_S_H2}},
    {17, {P_SIG_HP1_f, P_SIG_HP2_f}},
    {18, {P_SIG_HP_f}},
    {19, {P_Y_N1, P_Y_N2}},
    {20, {P_Y_NR1, P_Y_NR2}},
    {21, {P_SIG_FP1_f, P_SIG_FP2_f}},
    {22, {P_a}},
    {23, {P_K_d}},
    {24, {P_PSI_bd_f}},
    {25, {P_K_HBETA_f}},
    {26, {P_d_w1_f}},
    {27, {P_K_m}},
    {28, {P_T1_f}},
    {29, {P_T_R1_f}},
    {30, {P_b_w_f}},
    {31, {P_m_f}},
    {32, {P_m}},
    {33, {P_EPS_BETA_f}},
    {34, {P_BETA_f}},
    {35, {P_a_w_f}},
    {36, {P_a_w}},
    {37, {P_x_SUM_f}},
    {38, {P_z_SUM}},
    {39, {P_BETA}},
    {40, {P_a_tw, P_x1, P_x2}},
    {41, {P_BETA_b}},
    {42, {P_x_SUM}},
    {43, {P_z1, P_z2}},
    {44, {P_a_t}},
    {45, {P_x_min1, P_x_min2}},
    {46, {P_u}},
    {47, {P_n1}},
    {48, {P_n_R1}},
    {49, {P_T1}},
    {50, {P_T_R1}},
    {51, {P_d_w1, P_d_w2}},
    {52, {P_b_w}},
    {53, {P_PSI_bd}},
    {54, {P_EPS_BETA}},
    {55, {P_b1, P_b2}},
    {57, {P_d1, P_d2}},
    {58, {P_DELTAy}},
    {59, {P_d_a1, P_d_a2}},
    {60, {P_d_b1, P_d_b2}},
    {61, {P_a_ta1, P_a_ta2}},
    {62, {P_S_ta1, P_S_ta2}},
    {63, {P_EPS_a}},
    {64, {P_EPS_y}},
    {65, {P_v}},
    {66, {P_Accuracy}},
    {67, {P_F_t}},
    {68, {P_F_r}},
    {69, {P_F_a}},
    {70, {P_z_v1, P_z_v2}},
    {71, {P_Z_E}},
    {72, {P_Z_H}},
    {73, {P_Z_EPS}},
    {74, {P_K_A}},
    {75, {P_DEL_H}},
    {76, {P_g_0}},
    {77, {P_w_Hvmax}},
    {78, {P_w_Hv_f}},
    {79, {P_w_Hv}},
    {80, {P_K_Hv}},
    {81, {P_c}},
    {82, {P_c_y}},
    {83, {P_f_pb1, P_f_pb2}},
    {84, {P_f_pbe}},
    {85, {P_y_a}},
    {86, {P_a_a}},
    {87, {P_K_HBETA}},
    {88, {P_K_Ha_f}},
    {89, {P_K_Ha}},
    {90, {P_K_H}},
    {91, {P_SIG_H}},
    {92, {P_Z_R}},
    {93, {P_Z_v1, P_Z_v2}},
    {94, {P_Z_X1, P_Z_X2}},
    {95, {P_SIG_HP1, P_SIG_HP2}},
    {96, {P_SIG_HP}},
    {97, {P_D_H}},
    {98, {P_DEL_F}},
    {99, {P_w_Fvmax}},
    {100, {P_w_Fv_f}},
    {101, {P_w_Fv}},
    {102, {P_K_Fv}},
    {103, {P_K_FBETA}},
    {104, {P_K_Fa}},
    {105, {P_K_F}},
    {106, {P_Y_FS1, P_Y_FS2}},
    {107, {P_Y_BETA}},
    {108, {P_Y_EPS}},
    {109, {P_SIG_F1, P_SIG_F2}},
    {110, {P_Y_z1, P_Y_z2}},
    {111, {P_Y_A1, P_Y_A2}},
    {112, {P_Y_DEL1, P_Y_DEL2}},
    {113, {P_Y_R1, P_Y_R2}},
    {114, {P_Y_X1, P_Y_X2}},
    {115, {P_SIG_FP1, P_SIG_FP2}},
    {116, {P_D_F1, P_D_F2}},
    {117, {P_SIG_Hmax}},
    {118, {P_SIG_HPmax1, P_SIG_HPmax2}},
    {119, {P_D_Hmax1, P_D_Hmax2}},
    {120, {P_SIG_Fmax1, P_SIG_Fmax2}},
    {121, {P_Y_gSt1, P_Y_gSt2}},
    {122, {P_Y_dSt1, P_Y_dSt2}},
    {123, {P_S_FSt1, P_S_FSt2}},
    {124, {P_SIG_FPmax1, P_SIG_FPmax2}},
    {125, {P_D_Fmax1, P_D_Fmax2}},
};

double Cube(double value) { return value * value * value; }

} // namespace

int CKySpurGearCalc::FirstStep(int fromId) { return SpurFirstStep(kStarts, fromId); }

void CKySpurGearCalc::ComputeWorkingCenterDistance(double zSum, double xSum, double beta, double module,
                                                   double& alphaTw, double& centre) const {
  const double alphaT = std::atan(std::tan(a) / std::cos(beta));
  alphaTw = InverseInvolute(2 * xSum * std::tan(a) / zSum + Involute(alphaT));
  centre = module * zSum * std::cos(alphaT) / (2 * std::cos(beta) * std::cos(alphaTw));
}

HRESULT CKySpurGearCalc::calculate(int fromId) {
  return RunCalculation(fromId, [this](int from) { return RunSteps(from); });
}

HRESULT CKySpurGearCalc::RunSteps(int fromId) {
  m_version = 4.0;
  const int first = FirstStep(fromId);
  if (first == 0)
    return S_OK;
  // A chain from a later step reads what the steps before it computed: without a value
  // (a new object, a result cleared) the run stops naming it.
  NeedEarlierResults(
      kStarts, first, [this](int id) { NeedValue(id); }, [](int) { return false; });
  // A chain that starts after the grade looks the base pitch deviation up by the grade it
  // takes over.
  if (first >= FirstStep(P_Accuracy)) {
    const HRESULT grade = CheckGradeTakenOver(P_Accuracy, Accuracy);
    if (FAILED(grade))
      return grade;
  }
  for (int step = first; step <= kLastStep; ++step) {
    // Step 55 is the start after an edited face width only; the chain passes it by.
    if (step == 55 && first != 55)
      continue;
    const HRESULT hr = Step(step, fromId);
    if (FAILED(hr))
      return hr;
  }
  return S_OK;
}

HRESULT CKySpurGearCalc::FindHelixAngle(double zSum, double xSum, double start, double& beta, double& alphaTw) const {
  double low = kHelixLow;
  double high = kHelixHigh;
  double centre = 0;
  beta = start;
  ComputeWorkingCenterDistance(zSum, xSum, beta, m, alphaTw, centre);
  for (long steps = 0; std::fabs(a_w - centre) > 1e-6;) {
    if (++steps > kBisectionSteps)
      return KYRCLC_E_SPUR_NO_HELIX_ANGLE;
    if (centre > a_w)
      high = beta;
    else
      low = beta;
    beta = (low + high) / 2;
    ComputeWorkingCenterDistance(zSum, xSum, beta, m, alphaTw, centre);
  }
  return S_OK;
}

HRESULT CKySpurGearCalc::TeethSumAndMesh() {
  z_SUM = std::floor(2 * a_w * std::cos(BETA_f) / m + 0.5);
  double alphaTw = 0;
  double centre = 0;
  if (Helical()) {
    x[0] = x_i[0];
    x[1] = x_i[1];
    x_SUM = x[0] + x[1];
    if (std::isnan(z_SUM)) {
      // Nothing to search; the final check reports the results that follow.
      a_tw = m_stepBeta = z_SUM;
      return S_OK;
    }
    const double lowest = std::floor(0.85 * z_SUM);
    const double highest = std::ceil(1.15 * z_SUM);
    if (!(highest - lowest <= kMaxTeethCandidates) || !(std::fabs(lowest) < 1e15))
      return Refuse(IDS_ERR_RESULT_SEARCH, P_z_SUM, ExactText(z_SUM), ExactText(kMaxTeethCandidates));
    double best = 1.7e307;
    double bestZ = z_SUM;
    const long count = static_cast<long>(highest - lowest);
    for (long k = 0; k <= count; ++k) {
      const double zz = lowest + static_cast<double>(k);
      ComputeWorkingCenterDistance(zz, x_SUM, BETA_f, m, alphaTw, centre);
      const double error = std::fabs(a_w - centre);
      if (error < best) {
        best = error;
        bestZ = zz;
      }
    }
    z_SUM = bestZ;
    double atLow = 0;
    double atHigh = 0;
    ComputeWorkingCenterDistance(z_SUM, x_SUM, kHelixLow, m, alphaTw, atLow);
    ComputeWorkingCenterDistance(z_SUM, x_SUM, kHelixHigh, m, alphaTw, atHigh);
    if (a_w <= atLow)
      z_SUM -= 1;
    else if (a_w >= atHigh)
      z_SUM += 1;
    const HRESULT hr = FindHelixAngle(z_SUM, x_SUM, BETA_f, m_stepBeta, alphaTw);
    if (FAILED(hr))
      return hr;
    a_tw = alphaTw;
    return S_OK;
  }
  for (int attempt = 0; attempt < kStraightTries; ++attempt) {
    ComputeWorkingCenterDistance(z_SUM, x_SUM_f, 0, m, alphaTw, centre);
    const double cosine = std::cos(alphaTw) * centre / a_w;
    if (cosine <= 1) {
      a_tw = std::acos(cosine);
      const double delta = (Involute(a_tw) - Involute(a)) * z_SUM / (2 * std::tan(a)) - x_SUM_f;
      if (delta > 0) {
        x[0] = x_i[0] + delta;
        x[1] = x_i[1];
      } else {
        x[0] = x_i[0];
        x[1] = x_i[1] + delta;
      }
      x[0] = RoundTo0001(x[0]);
      x[1] = RoundTo0001(x[1]);
      return S_OK;
    }
    z_SUM -= 1;
  }
  return KYRCLC_E_SPUR_NO_PRESSURE_ANGLE;
}

HRESULT CKySpurGearCalc::ContinueMesh(int fromId) {
  if (fromId == P_z_SUM) {
    // The user changed the teeth sum: keep it and the centre distance.
    if (Helical()) {
      double alphaTw = 0;
      // The displacement sum and the helix angle are those of the earlier run.
      const HRESULT hr = FindHelixAngle(z_SUM, Known(x_SUM, P_x_SUM), Known(BETA, P_BETA), m_stepBeta, alphaTw);
      if (FAILED(hr))
        return hr;
      a_tw = alphaTw;
    } else {
      // The working angle, the teeth numbers and the displacements are those of the
      // earlier run (the steps after this one compute them).
      a_tw = std::acos(std::cos(Known(a_tw, P_a_tw)) * z_SUM / (Known(z[0], P_z1) + Known(z[1], P_z2)));
      Known(x[0], P_x1);
      Known(x[1], P_x2);
      const double delta = (Involute(a_tw) - Involute(a)) * z_SUM / (2 * std::tan(a)) - Known(x_SUM, P_x_SUM);
      if (delta > 0)
        x[0] += delta;
      else
        x[1] += delta;
      x[0] = RoundTo0001(x[0]);
      x[1] = RoundTo0001(x[1]);
    }
  }
  BETA = Helical() ? m_stepBeta : 0;
  return S_OK;
}

HRESULT CKySpurGearCalc::Step(int step, int fromId) {
  // The steps that the validation analysis computes the same way.
  if ((step >= 3 && step <= 15) || step == 18 || step == 19) {
    LifeStep(step <= 15 ? step - 3 : step - 5, n1_f, n_R1_f);
    return S_OK;
  }
  if (step >= 70) {
    StressStep(step - 70);
    return S_OK;
  }
  // Each step reads the options it uses where it uses them.
  switch (step) {
  // Allowable stresses.
  case 1: n1_f = u_i * n2_i; break;
  case 2: n_R1_f = Reversing_i ? u_i * n_R2_i : 0; break;
  case 16:
    for (int i = 0; i < 2; ++i)
      SIG_HPi_f[i] = 0.9 * SIG_Hlim[i] * Z_N[i] / S_H[i];
    break;
  case 17: SIG_HP_f = AllowableContactStress(Helical(), SIG_HPi_f[0], SIG_HPi_f[1]); break;
  case 20:
    for (int i = 0; i < 2; ++i)
      SIG_FPi_f[i] = (Reversing_i ? 0.3 : 0.4) * BendingLimit(i) * Y_N[i];
    break;

  // Module, centre distance, teeth and mesh.
  case 21: a = kSpurProfileAngle; break;
  case 22: K_d = Helical() ? 675 : 770; break;
  case 23: PSI_bd_f = RecommendedWidthRatio(Scheme_i, SurfaceHv(0), SurfaceHv(1)).first; break;
  case 24: K_HBETA_f = LoadConcentrationFactor(Scheme_i, PSI_bd_f, SurfaceHv(0), SurfaceHv(1)); break;
  case 25: {
    const double stress = u_i * SIG_HP_f;
    d_w1_f = K_d * std::pow(T2_i * K_HBETA_f * (u_i + 1) / (stress * stress * PSI_bd_f), 0.333333);
    break;
  }
  case 26: K_m = Helical() ? 8 : 10; break;
  case 27: T1_f = T2_i / u_i; break;
  case 28: T_R1_f = Reversing_i ? T_R2_i / u_i : 0; break;
  case 29: b_w_f = PSI_bd_f * d_w1_f; break;
  case 30: m_f = K_m * 1000 * T1_f / (d_w1_f * b_w_f * std::min(SIG_FPi_f[0], SIG_FPi_f[1])); break;
  case 31: m = NearestStandardModule(m_f); break;
  case 32: EPS_BETA_f = Helical() ? std::sin(BETA_i) * b_w_f / (kSpurPi * m) : 0; break;
  case 33:
    // Straight teeth have no helix, whatever the input holds.
    BETA_f = Helical() ? static_cast<double>(BETA_i) : 0;
    if (Helical() && EPS_BETA_f <= 1.1)
      BETA_f = std::asin(1.1 * kSpurPi * m / b_w_f);
    break;
  case 34: a_w_f = 0.5 * (u_i + 1) * d_w1_f; break;
  case 35: a_w = std::ceil(a_w_f / 5) * 5; break;
  case 36: x_SUM_f = x_i[0] + x_i[1]; break;
  case 37: return TeethSumAndMesh();
  case 38: return ContinueMesh(fromId);
  case 39:
    // From an edited helix angle the displacements and the working angle are those of
    // the earlier run.
    if (Known(x[0], P_x1) + Known(x[1], P_x2) == 0)
      a_tw = std::atan(std::tan(a) / std::cos(BETA));
    Known(a_tw, P_a_tw);
    break;
  case 40: BETA_b = std::asin(std::sin(BETA) * std::cos(a)); break;
  case 41: x_SUM = x[0] + x[1]; break;
  case 42:
    z[1] = std::floor(u_i * z_SUM / (u_i + 1) + 0.5);
    z[0] = z_SUM - z[1];
    break;
  case 43: a_t = std::atan(std::tan(a) / std::cos(BETA)); break;
  case 44:
    for (int i = 0; i < 2; ++i)
      // Undercut in the transverse section, where the pitch radius is m z / (2 cos BETA).
      x_min[i] = 1 - z[i] * std::sin(a_t) * std::sin(a_t) / (2 * std::cos(BETA));
    break;

  // Geometry.
  case 45: u = z[1] / z[0]; break;
  case 46: n1 = n2_i * u; break;
  case 47: n_R1 = Reversing_i ? n_R2_i * u : 0; break;
  case 48: T1 = T2_i / u; break;
  case 49: T_R1 = Reversing_i ? T_R2_i / u : 0; break;
  case 50:
    for (int i = 0; i < 2; ++i)
      d_w[i] = m * z[i] * std::cos(a_t) / (std::cos(a_tw) * std::cos(BETA));
    break;
  case 51: b_w = std::floor(PSI_bd_f * d_w[0] + 0.5); break;
  case 52: PSI_bd = b_w / d_w[0]; break;
  case 53: EPS_BETA = std::sin(BETA) * b_w / (kSpurPi * m); break;
  case 54:
    b[1] = b_w;
    b[0] = std::floor(1.08 * b_w + 0.5);
    break;
  case 55:
    b_w = b[1];
    PSI_bd = b[1] / d_w[0];
    break;
  case 56:
    d[0] = m * z[0] / std::cos(BETA);
    d[1] = m * z[1] / std::cos(BETA);
    break;
  case 57: DELTAy = x_SUM - (std::cos(a_t) / std::cos(a_tw) - 1) * z_SUM / (2 * std::cos(BETA)); break;
  case 58:
    for (int i = 0; i < 2; ++i)
      d_a[i] = d[i] + 2 * m * (x[i] + 1 - DELTAy);
    break;
  case 59:
    for (int i = 0; i < 2; ++i)
      d_b[i] = d[i] * std::cos(a_t);
    break;
  case 60:
    for (int i = 0; i < 2; ++i)
      a_ta[i] = std::acos(d_b[i] / d_a[i]);
    break;
  case 61:
    for (int i = 0; i < 2; ++i)
      S_ta[i] = d_a[i] * (Involute(a_t) + (kSpurPi / 2 + 2 * x[i] * std::tan(a)) / z[i] - Involute(a_ta[i]));
    break;
  case 62:
    EPS_a = (z[0] * (std::tan(a_ta[0]) - std::tan(a_tw)) + z[1] * (std::tan(a_ta[1]) - std::tan(a_tw))) / (2 * kSpurPi);
    break;
  case 63: EPS_y = EPS_BETA + EPS_a; break;
  case 64: v = kSpurPi * d[0] * n1 / 60000; break;
  case 65: Accuracy = SpurAccuracyBySpeed(Helical(), v); break;
  case 66: F_t = 2000 * T1 / d_w[0]; break;
  // a_tw is already the transverse angle: the helix is not counted a second time.
  case 67: F_r = F_t * std::tan(a_tw); break;
  case 68: F_a = F_t * std::tan(BETA); break;
  case 69:
    for (int i = 0; i < 2; ++i)
      z_v[i] = z[i] / Cube(std::cos(BETA));
    break;
  default: break;
  }
  return S_OK;
}

// ---- Inputs without a physical meaning are refused by name where a step reads them ----

namespace {
// id, low, high, low refused, angle, may be unset
constexpr auto kInputRanges = SpurRangesWith(std::to_array<KyInputRange>({
    {P_u_i, 0, 1000, true, false, false}, // u_i: ratio
}));
} // namespace

KyInputRules CKySpurGearCalc::InputRules() const { return {kInputRanges, kSpurInputChoices, kSpurSteelAboveZero, {}}; }

bool CKySpurGearCalc::IsRunInput(int id) { return IsSpurRunInput(id); }

HRESULT CKySpurGearCalc::CheckInputs() {
  // Only the report reads the core hardness units.
  return CheckReportedChoices(kSpurCoreHardnessUnits, static_cast<int>(std::size(kSpurCoreHardnessUnits)));
}

namespace {
// The design's own held results: the preliminary and final module, pitch diameter, face
// widths and centre distance, and the preliminary allowable stresses.
constexpr auto kDesignHeld = SpurHeldWith(std::to_array<int>({
    P_d_w1_f,
    P_b_w_f,
    P_m_f,
    P_m,
    P_a_w_f,
    P_a_w,
    P_b1,
    P_b2,
    P_SIG_HP1_f,
    P_SIG_HP2_f,
    P_SIG_HP_f,
    P_SIG_FP1_f,
    P_SIG_FP2_f,
}));
} // namespace

std::span<const int> CKySpurGearCalc::HeldResults() const { return kDesignHeld; }

KyrStringW CKySpurGearCalc::BuildWarnings() {
  KyrStringW lines;
  AddBuildWarning(lines, S_ta[0] <= 0, IDS_WARN_POINTED_TIP, u"kyr_S_ta1", S_ta[0]);
  AddBuildWarning(lines, S_ta[1] <= 0, IDS_WARN_POINTED_TIP, u"kyr_S_ta2", S_ta[1]);
  AddBuildWarning(lines, EPS_a < 1, IDS_WARN_CONTACT_RATIO, u"kyr_EPS_a", EPS_a);
  return lines;
}
