// The design calculation: one chain of steps from the allowable stresses through the
// choice of module, centre distance, teeth numbers, displacements and helix angle to
// the geometry, the contact and bending checks and the checks under peak load.
//
// calculate(0) runs every step; calculate(id) starts at the step that follows the
// step computing id, so that a value the user overrode stays and everything after it
// is recomputed.
#include "SpurGear/KySpurGearCalc.h"

#include "GearMath/GearMath.h"
#include "SpurGear/SpurGearCommon.h"

#include <algorithm>
#include <cmath>
#include <iterator>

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
    {2, {1}},          {3, {221}},        {4, {3, 4}},        {5, {5, 6}},       {6, {224, 225}},   {7, {7, 8}},
    {8, {9}},          {9, {10}},         {10, {11, 12}},     {11, {13, 14}},    {12, {15, 16}},    {13, {17, 18}},
    {14, {19, 20}},    {15, {21, 22}},    {16, {23, 24}},     {17, {25, 26}},    {18, {27}},        {19, {28, 29}},
    {20, {215, 216}},  {21, {30, 31}},    {22, {220}},        {23, {32}},        {24, {34}},        {25, {35}},
    {26, {36}},        {27, {37}},        {28, {38}},         {29, {226}},       {30, {39}},        {31, {40}},
    {32, {41}},        {33, {42}},        {34, {43}},         {35, {44}},        {36, {45}},        {37, {46}},
    {38, {47}},        {39, {52}},        {40, {48, 49, 50}}, {41, {53}},        {42, {51}},        {43, {54, 55}},
    {44, {56}},        {45, {57, 58}},    {46, {59}},         {47, {60}},        {48, {222}},       {49, {61}},
    {50, {227}},       {51, {62, 63}},    {52, {64}},         {53, {65}},        {54, {66}},        {55, {67, 68}},
    {57, {69, 70}},    {58, {71}},        {59, {72, 73}},     {60, {74, 75}},    {61, {76, 77}},    {62, {78, 79}},
    {63, {80}},        {64, {81}},        {65, {82}},         {66, {83}},        {67, {84}},        {68, {85}},
    {69, {86}},        {70, {87, 88}},    {71, {89}},         {72, {90}},        {73, {91}},        {74, {92}},
    {75, {93}},        {76, {94}},        {77, {300}},        {78, {301}},       {79, {95}},        {80, {96}},
    {81, {97}},        {82, {98}},        {83, {99, 100}},    {84, {101}},       {85, {102}},       {86, {103}},
    {87, {104}},       {88, {302}},       {89, {105}},        {90, {106}},       {91, {107}},       {92, {108}},
    {93, {109, 110}},  {94, {111, 112}},  {95, {113, 114}},   {96, {115}},       {97, {116}},       {98, {117}},
    {99, {303}},       {100, {304}},      {101, {118}},       {102, {119}},      {103, {120}},      {104, {121}},
    {105, {122}},      {106, {123, 124}}, {107, {125}},       {108, {126}},      {109, {127, 128}}, {110, {129, 130}},
    {111, {131, 132}}, {112, {133, 134}}, {113, {135, 136}},  {114, {137, 138}}, {115, {139, 140}}, {116, {141, 142}},
    {117, {143}},      {118, {144, 145}}, {119, {146, 147}},  {120, {148, 149}}, {121, {150, 151}}, {122, {152, 153}},
    {123, {154, 155}}, {124, {156, 157}}, {125, {158, 159}},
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
      return E_INVALIDARG;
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
  if (fromId == 47) {
    // The user changed the teeth sum: keep it and the centre distance.
    if (Helical()) {
      double alphaTw = 0;
      // The displacement sum and the helix angle are those of the earlier run.
      const HRESULT hr = FindHelixAngle(z_SUM, Known(x_SUM, 51), Known(BETA, 52), m_stepBeta, alphaTw);
      if (FAILED(hr))
        return hr;
      a_tw = alphaTw;
    } else {
      // The working angle, the teeth numbers and the displacements are those of the
      // earlier run (the steps after this one compute them).
      a_tw = std::acos(std::cos(Known(a_tw, 48)) * z_SUM / (Known(z[0], 54) + Known(z[1], 55)));
      Known(x[0], 49);
      Known(x[1], 50);
      const double delta = (Involute(a_tw) - Involute(a)) * z_SUM / (2 * std::tan(a)) - Known(x_SUM, 51);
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
    StressStep(step - 70, Mesh());
    return S_OK;
  }
  const bool helical = Helical();
  const bool reverse = Reversing_i;
  switch (step) {
  // Allowable stresses.
  case 1: n1_f = u_i * n2_i; break;
  case 2: n_R1_f = reverse ? u_i * n_R2_i : 0; break;
  case 16:
    for (int i = 0; i < 2; ++i)
      SIG_HPi_f[i] = 0.9 * SIG_Hlim[i] * Z_N[i] / S_H[i];
    break;
  case 17: SIG_HP_f = AllowableContactStress(helical, SIG_HPi_f[0], SIG_HPi_f[1]); break;
  case 20:
    for (int i = 0; i < 2; ++i)
      SIG_FPi_f[i] = (reverse ? 0.3 : 0.4) * m_materials[i].bendingEnduranceLimit * Y_N[i];
    break;

  // Module, centre distance, teeth and mesh.
  case 21: a = kSpurProfileAngle; break;
  case 22: K_d = helical ? 675 : 770; break;
  case 23: PSI_bd_f = RecommendedWidthRatio(Scheme_i, SurfaceHv(0), SurfaceHv(1)).first; break;
  case 24: K_HBETA_f = LoadConcentrationFactor(Scheme_i, PSI_bd_f, SurfaceHv(0), SurfaceHv(1)); break;
  case 25: {
    const double stress = u_i * SIG_HP_f;
    d_w1_f = K_d * std::pow(T2_i * K_HBETA_f * (u_i + 1) / (stress * stress * PSI_bd_f), 0.333333);
    break;
  }
  case 26: K_m = helical ? 8 : 10; break;
  case 27: T1_f = T2_i / u_i; break;
  case 28: T_R1_f = reverse ? T_R2_i / u_i : 0; break;
  case 29: b_w_f = PSI_bd_f * d_w1_f; break;
  case 30: m_f = K_m * 1000 * T1_f / (d_w1_f * b_w_f * std::min(SIG_FPi_f[0], SIG_FPi_f[1])); break;
  case 31: m = NearestStandardModule(m_f); break;
  case 32: EPS_BETA_f = helical ? std::sin(BETA_i) * b_w_f / (kSpurPi * m) : 0; break;
  case 33:
    // Straight teeth have no helix, whatever the input holds.
    BETA_f = helical ? BETA_i : 0;
    if (helical && EPS_BETA_f <= 1.1)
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
    if (Known(x[0], 49) + Known(x[1], 50) == 0)
      a_tw = std::atan(std::tan(a) / std::cos(BETA));
    Known(a_tw, 48);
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
  case 47: n_R1 = reverse ? n_R2_i * u : 0; break;
  case 48: T1 = T2_i / u; break;
  case 49: T_R1 = reverse ? T_R2_i / u : 0; break;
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
  case 65: Accuracy = SpurAccuracyBySpeed(helical, v); break;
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

// ---- Inputs without a physical meaning are refused by name ----

namespace {
constexpr double kRangeDegree = 3.14159265358979323846 / 180;
// id, low, high, low refused, angle, may be unset
constexpr KyInputRange kInputRanges[] = {
    {167, 0, 1000, true, false, false},              // u_i: ratio
    {168, 0, 1e6, true, false, false},               // n2_i: speed, 1/min
    {181, 0, 1e6, false, false, false},              // n_R2_i
    {173, 0, 1e9, true, false, false},               // T2_i: torque, N m
    {175, 0, 1e9, false, false, false},              // T_R2_i
    {169, 0, 1e7, true, false, false},               // L_h_i: life, h
    {182, 0, 1e7, false, false, false},              // L_hR_i
    {178, 0, 1000, true, false, false},              // c1_i
    {179, 0, 1000, true, false, false},              // c2_i
    {176, -10, 10, false, false, false},             // x1_i
    {177, -10, 10, false, false, false},             // x2_i
    {166, 0, 45 * kRangeDegree, false, true, false}, // BETA_i
    {180, 0, 100, true, false, false},               // T_max_T_nom_i
};
} // namespace

HRESULT CKySpurGearCalc::CheckInputs() {
  const HRESULT choices = CheckChoices(kSpurInputChoices, static_cast<int>(std::size(kSpurInputChoices)));
  return FAILED(choices) ? choices : CheckRanges(kInputRanges, static_cast<int>(std::size(kInputRanges)));
}

KyrStringW CKySpurGearCalc::BuildWarnings() {
  KyrStringW lines;
  AddBuildWarning(lines, S_ta[0] <= 0, IDS_WARN_POINTED_TIP, u"kyr_S_ta1", S_ta[0]);
  AddBuildWarning(lines, S_ta[1] <= 0, IDS_WARN_POINTED_TIP, u"kyr_S_ta2", S_ta[1]);
  AddBuildWarning(lines, EPS_a < 1, IDS_WARN_CONTACT_RATIO, u"kyr_EPS_a", EPS_a);
  return lines;
}
