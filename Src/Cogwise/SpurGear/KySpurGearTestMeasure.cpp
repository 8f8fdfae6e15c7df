// The measurement data of the validation calculation, steps 100 to 127: pitches and
// tooth thickness, the constant chord with its height, the common normal over a
// searched number of teeth, the measurement over two rollers of a standard diameter,
// the limit deviations of each measure and whether each method suits the gear.
//
// A limit deviation needs the tolerance tables; where a table has no value the limit
// has none either (KYRCLC_UNDEFINED), and the report names the missing tables.
#include "SpurGear/KySpurGearTest.h"

#include "Accuracy/GearTolerances.h"
#include "GearMath/GearMath.h"
#include "SpurGear/SpurGearCommon.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr int kRollerCount = static_cast<int>(kMeasuringRollerDiameters.size());
// The span search gives up beyond these counts of teeth or of tries.
constexpr double kMaxSpanTeeth = 1000;
constexpr int kMaxSpanTries = 1000;

bool AnyUndefined(std::initializer_list<double> values) {
  for (double v : values)
    if (v == KYRCLC_UNDEFINED)
      return true;
  return false;
}

// Minus the sum of table deviations (mm); no value when one of them has none.
double NegatedSum(std::initializer_list<double> values) {
  if (AnyUndefined(values))
    return KYRCLC_UNDEFINED;
  double sum = 0;
  for (double v : values)
    sum += v;
  return -sum;
}

// A limit of the measure over rollers: minus the deviation across the rollers,
// rounded to 0.001 mm.
double RollerLimit(double deviation, double s) { return std::floor(0.5 - deviation / s / 0.001) * 0.001; }

bool IsOdd(double teeth) { return std::fmod(std::trunc(teeth), 2) != 0; }

} // namespace

const double* CKySpurGearTest::RollerDiameters() { return kMeasuringRollerDiameters.data(); }

void CKySpurGearTest::ChordLimits(int i) {
  double E = 0, T = 0;
  ConstantChordDeviations(E, T, FullAcc, m_i, d[i]);
  s_c_max[i] = NegatedSum({E});
  s_c_min[i] = NegatedSum({E, T});
}

void CKySpurGearTest::SpanSearch(int i) {
  z_W[i] = z_W_f[i];
  for (int k = 0;; ++k) {
    W[i] = (kSpurPi * (z_W[i] - 0.5) + 2 * x_i[i] * std::tan(a) + z_i[i] * Involute(a_t)) * m_i * std::cos(a);
    RO_w[i] = 0.5 * W[i] * std::cos(BETA_b);
    // A span over fewer than one tooth measures nothing, wherever its radius of curvature
    // falls: with the mating tip below the base circle the active profile starts at a
    // radius below zero, and a count of 0 would pass as a span of negative length.
    const bool noTooth = z_W[i] < 1;
    if (!noTooth && RO_p[i] < RO_w[i] && RO_w[i] < RO_a[i] && (!Helical() || W[i] < b_i[i] / std::sin(BETA_b))) {
      W_Valid[i] = true;
      return;
    }
    if (z_W[i] > kMaxSpanTeeth || noTooth || k > kMaxSpanTries) {
      // No count fits: the pinion's span has no value, the gear's is 0.
      W_Valid[i] = false;
      W[i] = i == 0 ? KYRCLC_UNDEFINED : 0;
      return;
    }
    z_W[i] += RO_w[i] <= RO_p[i] ? 1 : -1;
  }
}

void CKySpurGearTest::CommonNormalLimits(int i, bool lookedUp) {
  double* o = m_normal[i];
  if (!lookedUp || !m_normalLooked[i]) {
    CommonNormalDeviations(o[0], o[1], o[2], o[3], FullAcc, m_i, d[i]);
    m_normalLooked[i] = true;
  }
  W_max[i] = NegatedSum({o[0]});
  W_min[i] = NegatedSum({o[0], o[2]});
}

void CKySpurGearTest::AverageNormalLimits(int i) {
  // The deviations the limits of the span looked up in this run, else a fresh lookup.
  double* o = m_normal[i];
  if (!m_normalLooked[i]) {
    CommonNormalDeviations(o[0], o[1], o[2], o[3], FullAcc, m_i, d[i]);
    m_normalLooked[i] = true;
  }
  W_m_max[i] = NegatedSum({o[0], o[1]});
  W_m_min[i] = NegatedSum({o[0], o[1], o[3]});
}

void CKySpurGearTest::RollerSearch(int i) {
  M_Valid[i] = false;
  int j = NearestRollerIndex(D_s[i]);
  D[i] = kMeasuringRollerDiameters[j];
  // The contact point rises with the roller, so the search only ever moves one way;
  // each roller is tried once at most.
  for (int tries = 0; tries < kRollerCount; ++tries) {
    a_D[i] = InverseInvolute(D[i] / (d_b[i] * std::cos(BETA_b)) - kSpurPi / (2 * z_i[i]) + Involute(a_t) +
                             2 * x_i[i] * std::tan(a) / z_i[i]);
    RO_M[i] = 0.5 * (d_b[i] * std::tan(a_D[i]) - D[i] * std::cos(BETA_b));
    if (RO_M[i] <= RO_p[i]) {
      if (--j < 0)
        return; // below the active profile even on the smallest roller
    } else if (RO_M[i] >= RO_a[i]) {
      if (++j >= kRollerCount)
        return; // above the tip even on the largest roller
    } else {
      M_Valid[i] = true;
      return;
    }
    D[i] = kMeasuringRollerDiameters[j];
  }
}

void CKySpurGearTest::RollerLimits(int i) {
  // A roller that touches no point of the active profile measures nothing: its limits
  // have no value, rather than values of the last roller tried.
  if (!M_Valid[i]) {
    M_max[i] = M_min[i] = KYRCLC_UNDEFINED;
    return;
  }
  double o1 = 0, o2 = 0, o3 = 0, o4 = 0;
  CommonNormalDeviations(o1, o2, o3, o4, FullAcc, m_i, d[i]);
  const double s = std::cos(BETA_b) * std::sin(a_D[i]);
  M_max[i] = AnyUndefined({o1, o2}) ? KYRCLC_UNDEFINED : RollerLimit(o1 + o2, s);
  M_min[i] = AnyUndefined({o1, o2, o4}) ? KYRCLC_UNDEFINED : RollerLimit(o1 + o2 + o4, s);
}

void CKySpurGearTest::MeasurementStep(int step) {
  switch (step) {
  // Pitches and thickness.
  case 100: p_a = kSpurPi * m_i * std::cos(a); break;
  case 101:
    if (Helical())
      p_x = kSpurPi * m_i / std::sin(HelixAngle());
    break;
  case 102:
    if (Helical())
      for (int i = 0; i < 2; ++i)
        p_z[i] = p_x * z_i[i];
    break;
  case 103:
    for (int i = 0; i < 2; ++i)
      s_n[i] = (kSpurPi / 2 + 2 * x_i[i] * std::tan(a)) * m_i;
    break;
  case 104:
    for (int i = 0; i < 2; ++i)
      RO_a[i] = Modified_i ? (h_a_star - h_g_i + x_i[i]) * m_i / std::sin(a_t) + 0.5 * d[i] * std::sin(a_t)
                           : 0.5 * std::sqrt(d_a[i] * d_a[i] - d_b[i] * d_b[i]);
    break;
  case 105:
    // The lowest point of the active profile is where the mating tip circle ends.
    RO_p[0] = a_w_i * std::sin(a_tw) - 0.5 * d_b[1] * std::tan(a_ta[1]);
    RO_p[1] = a_w_i * std::sin(a_tw) - 0.5 * d_b[0] * std::tan(a_ta[0]);
    break;

  // Constant chord.
  case 106:
    for (int i = 0; i < 2; ++i)
      s_c[i] = RoundTo0001((kSpurPi / 2 * std::cos(a) * std::cos(a) + x_i[i] * std::sin(2 * a)) * m_i);
    break;
  case 107: ChordLimits(0); break;
  case 108: ChordLimits(1); break;
  case 109:
    for (int i = 0; i < 2; ++i)
      h_a[i] = RoundTo0001(0.5 * (d_a[i] - d[i] - s_c[i] * std::tan(a)));
    break;
  case 110:
    for (int i = 0; i < 2; ++i)
      RO_s[i] = 0.5 * ((kSpurPi / 2 * std::cos(a) * std::cos(a) + x_i[i] * std::sin(2 * a)) * m_i * std::cos(BETA_b) /
                           std::cos(a) +
                       d_b[i] * std::tan(a_t));
    break;
  case 111:
    for (int i = 0; i < 2; ++i)
      s_c_Valid[i] = RO_p[i] < RO_s[i] && RO_s[i] < RO_a[i];
    break;

  // Common normal.
  case 112:
    for (int i = 0; i < 2; ++i)
      COSa_x[i] = z_i[i] * std::cos(a_t) / (z_i[i] + 2 * x_i[i] * std::cos(HelixAngle()));
    break;
  case 113:
    for (int i = 0; i < 2; ++i) {
      if (COSa_x[i] > 1) {
        z_W_f[i] = 3;
      } else {
        const double cb = std::cos(BETA_b);
        const double span =
            z_i[i] / kSpurPi *
                (std::tan(std::acos(COSa_x[i])) / (cb * cb) - 2 * x_i[i] * std::tan(a) / z_i[i] - Involute(a_t)) +
            0.5;
        z_W_f[i] = std::floor(span + 0.5);
      }
    }
    break;
  case 114:
    for (int i = 0; i < 2; ++i)
      W_f[i] = (kSpurPi * (z_W_f[i] - 0.5) + 2 * x_i[i] * std::tan(a) + z_i[i] * Involute(a_t)) * m_i * std::cos(a);
    break;
  case 115:
    SpanSearch(0);
    SpanSearch(1);
    W_m[0] = W[0];
    W_m[1] = W[1];
    break;
  case 116: CommonNormalLimits(0, false); break;
  case 117: AverageNormalLimits(0); break;
  case 118: CommonNormalLimits(1, false); break;
  case 119: AverageNormalLimits(1); break;

  // Rollers.
  case 120: D_f[0] = D_f[1] = 1.7 * m_i; break;
  case 121:
    for (int i = 0; i < 2; ++i)
      D_s[i] = kMeasuringRollerDiameters[NearestRollerIndex(D_f[i])];
    break;
  case 122:
    for (int i = 0; i < 2; ++i)
      a_D_f[i] = InverseInvolute(D_s[i] / (d_b[i] * std::cos(BETA_b)) - kSpurPi / (2 * z_i[i]) + Involute(a_t) +
                                 2 * x_i[i] * std::tan(a) / z_i[i]);
    break;
  case 123:
    RollerSearch(0);
    RollerSearch(1);
    break;
  case 124:
    for (int i = 0; i < 2; ++i)
      if (M_Valid[i])
        d_D[i] = std::cos(a_t) * z_i[i] * m_i / (std::cos(HelixAngle()) * std::cos(a_D[i]));
    break;
  case 125:
    for (int i = 0; i < 2; ++i)
      if (M_Valid[i])
        M[i] = IsOdd(z_i[i]) ? D[i] + d_D[i] * std::cos(kSpurPi / (2 * z_i[i])) : D[i] + d_D[i];
    break;
  case 126: RollerLimits(0); break;
  case 127: RollerLimits(1); break;
  default: break;
  }
}
