// The strength analysis of the bevel pair: 117 steps in a fixed order. Steps 1-20 give
// the life factors and preliminary allowable stresses, 21-62 design the pair, 63-90
// check the contact stress, 91-117 the bending stress and the peak load. A pinion step
// is done alike for the gear with the gear's own values.
//
// A step writes its results with no test of its arguments: a zero divisor or a value
// out of a function's domain gives a result that is not finite, which the final check
// reports as incorrect data.
#include "BevelGear/KyBevelGearCalc.h"

#include "GearMath/GearMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace BevelCalc;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPressureAngle = 0.3490658503988659; // 20 degrees

// The step that follows the step computing each result id 0-181: a calculation from
// that id starts there. 0: the id starts no step.
constexpr unsigned char kStartAfter[182] = {
    0,   2,   3,   4,   4,   5,   5,   6,   6,   7,   7,   8,   9,   10,  10,  11,  11,  12,  12,  13,  13,  14,  14,
    15,  15,  16,  16,  17,  17,  18,  19,  19,  20,  20,  21,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,
    32,  33,  34,  35,  36,  37,  37,  38,  39,  40,  41,  56,  42,  43,  44,  0,   45,  46,  47,  0,   48,  48,  49,
    49,  50,  51,  51,  52,  52,  53,  54,  55,  57,  57,  58,  59,  60,  61,  61,  0,   0,   62,  63,  63,  64,  65,
    66,  67,  68,  69,  69,  70,  70,  71,  71,  71,  71,  71,  71,  71,  71,  71,  71,  71,  71,  71,  71,  71,  71,
    72,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  87,  88,  88,  89,  89,  90,
    91,  92,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 101, 102, 102, 103, 103, 104, 104, 105, 105, 106, 106,
    107, 107, 108, 108, 109, 110, 110, 111, 111, 112, 112, 113, 113, 114, 114, 115, 115, 116, 116, 117, 117};

// Rounded to hundredths, halves upward (so a negative half goes up).
double Hundredths(double value) { return std::floor(value / 0.01 + 0.5) * 0.01; }

double Cube(double value) { return value * value * value; }

} // namespace

int CKyBevelGearCalc::StartStep(int fromId) noexcept {
  if (fromId == 0)
    return 1;
  if (fromId < 0 || fromId >= static_cast<int>(sizeof kStartAfter))
    return 0;
  return kStartAfter[fromId];
}

double CKyBevelGearCalc::Hv(int gear) {
  return HardnessToHv(Steel(gear, P_H_01_i), static_cast<int>(Choice(P_H_0U1_i + gear)));
}
double CKyBevelGearCalc::Hrc(int gear) {
  return HardnessToHrc(Steel(gear, P_H_01_i), static_cast<int>(Choice(P_H_0U1_i + gear)));
}
double CKyBevelGearCalc::Hb(int gear) {
  return HardnessToHb(Steel(gear, P_H_01_i), static_cast<int>(Choice(P_H_0U1_i + gear)));
}

void CKyBevelGearCalc::ResetIds(KyrArray<int>& ids) {
  getGroupParams(ids, KYRCLC_GROUP_RESULTS);
  ids.Add(P_m_n);
  ids.Add(P_m_te);
}

namespace {
// The results that only exist above zero, per tooth kind: the diameters, cone distances, face
// width and modules of the pair it designs, and the allowable stresses. A full run resets only
// the present kind's results, so the other kind's modules, left from an earlier run, are no
// part of this one.
constexpr int kStraightHeld[] = {
    P_d_e1_f,  P_R_e_f,  P_b,       P_m_e_f,     P_m_e,        P_d_e1,       P_d_e2,       P_R_e,        P_m,
    P_d1,      P_d2,     P_d_v1,    P_SIG_HP1_f, P_SIG_HP2_f,  P_SIG_HP_f,   P_SIG_FP1_f,  P_SIG_FP2_f,  P_SIG_HP1,
    P_SIG_HP2, P_SIG_HP, P_SIG_FP1, P_SIG_FP2,   P_SIG_HPmax1, P_SIG_HPmax2, P_SIG_FPmax1, P_SIG_FPmax2,
};
constexpr int kCircularHeld[] = {
    P_d_e1_f,    P_R_e_f,     P_b,        P_m_te_f,     P_m_n_f,      P_m_n,        P_m_te_s,
    P_m_te,      P_d_e1,      P_d_e2,     P_R_e,        P_d1,         P_d2,         P_d_v1,
    P_SIG_HP1_f, P_SIG_HP2_f, P_SIG_HP_f, P_SIG_FP1_f,  P_SIG_FP2_f,  P_SIG_HP1,    P_SIG_HP2,
    P_SIG_HP,    P_SIG_FP1,   P_SIG_FP2,  P_SIG_HPmax1, P_SIG_HPmax2, P_SIG_FPmax1, P_SIG_FPmax2,
};
} // namespace

std::span<const int> CKyBevelGearCalc::HeldResults() const {
  if (Straight())
    return kStraightHeld;
  return kCircularHeld;
}

double CKyBevelGearCalc::TableModule() { return Straight() ? In(P_m) : In(P_m_n); }

HRESULT CKyBevelGearCalc::calculate(int fromId) {
  return RunCalculation(fromId, [this](int from) -> HRESULT {
    const int start = StartStep(from);
    if (start > 0)
      for (int step = start; step <= kStepCount; ++step)
        Step(step);
    // Set once the steps are through: a run refused for an input it reads leaves no trace.
    m_version = 4;
    return S_OK;
  });
}

void CKyBevelGearCalc::Step(int step) {
  // The tooth kind chooses the formulas and tables of steps up to the last (Straight(),
  // Circular()), so every run reads it. The other options, the angles and the ratio each step reads
  // where it uses them, so that a run from a later step reads only what its steps use.
  Choice(P_GearType_i);
  if (step <= 20)
    LifeFactorStep(step);
  else if (step <= 62)
    PairDesignStep(step);
  else if (step <= 90)
    ContactStressStep(step);
  else
    BendingStep(step);
}

// Steps 1-20: life factors and preliminary allowable stresses.
void CKyBevelGearCalc::LifeFactorStep(int step) {
  switch (step) {
  case 1: R(P_n1_f) = In(P_u_i) * In(P_n2_i); break;
  case 2: R(P_n_R1_f) = Reverses() ? In(P_u_i) * In(P_n_R2_i) : 0; break;
  case 3:
    for (int gear = 0; gear < 2; ++gear)
      R(P_SIG_Hlim1 + gear) =
          ContactEnduranceLimitBase(Treatment(gear), Steel(gear, P_H_01_i), static_cast<int>(Choice(P_H_0U1_i + gear)));
    break;
  case 4:
    R(P_N_K1) = In(P_c1_i) * 60 * In(P_n1_f) * In(P_L_h_i);
    R(P_N_K2) = In(P_c2_i) * 60 * In(P_n2_i) * In(P_L_h_i);
    break;
  case 5:
    R(P_N_KR1) = Reverses() ? In(P_c1_i) * 60 * In(P_n_R1_f) * In(P_L_hR_i) : 0;
    R(P_N_KR2) = Reverses() ? In(P_c2_i) * 60 * In(P_n_R2_i) * In(P_L_hR_i) : 0;
    break;
  case 6:
    R(P_N_Hlim1) = std::min(30 * std::pow(Hb(0), 2.4), 1.2e8);
    R(P_N_Hlim2) = std::min(30 * std::pow(Hb(1), 2.4), 1.2e8);
    break;
  case 7: R(P_N_Flim) = 4000000; break;
  case 8: R(P_MU_H) = ContactLoadFactorMuH(Choice(P_LoadingRegime_i)); break;
  case 9:
    R(P_q_F1) = BendingCurveExponent(Treatment(0), Steel(0, P_Y_g1_i) != 1);
    R(P_q_F2) = BendingCurveExponent(Treatment(1), Steel(1, P_Y_g1_i) != 1);
    break;
  case 10:
    R(P_MU_F1) = BendingLoadFactorMuF(Choice(P_LoadingRegime_i), In(P_q_F1));
    R(P_MU_F2) = BendingLoadFactorMuF(Choice(P_LoadingRegime_i), In(P_q_F2));
    break;
  case 11:
    R(P_N_FE1) = In(P_N_K1) * In(P_MU_F1);
    R(P_N_FE2) = In(P_N_K2) * In(P_MU_F2);
    break;
  case 12:
    R(P_N_FER1) = Reverses() ? In(P_N_KR1) * In(P_MU_F1) : 0;
    R(P_N_FER2) = Reverses() ? In(P_N_KR2) * In(P_MU_F2) : 0;
    break;
  case 13:
    R(P_N_HE1) = In(P_MU_H) * In(P_N_K1);
    R(P_N_HE2) = In(P_MU_H) * In(P_N_K2);
    break;
  case 14:
    R(P_Z_N1) = ContactDurabilityFactor(In(P_N_Hlim1), In(P_N_HE1), IsHomogeneousStructure(Treatment(0), -1));
    R(P_Z_N2) = ContactDurabilityFactor(In(P_N_Hlim2), In(P_N_HE2), IsHomogeneousStructure(Treatment(1), -1));
    break;
  case 15:
    R(P_S_H1) = IsHomogeneousStructure(Treatment(0), -1) ? 1.1 : 1.2;
    R(P_S_H2) = IsHomogeneousStructure(Treatment(1), -1) ? 1.1 : 1.2;
    break;
  case 16:
    R(P_SIG_HP1_f) = 0.9 * In(P_SIG_Hlim1) * In(P_Z_N1) / In(P_S_H1);
    R(P_SIG_HP2_f) = 0.9 * In(P_SIG_Hlim2) * In(P_Z_N2) / In(P_S_H2);
    break;
  case 17: R(P_SIG_HP_f) = BevelAllowableContactStress(NonStraight(), In(P_SIG_HP1_f), In(P_SIG_HP2_f)); break;
  case 18:
    R(P_Y_N1) = BendingDurabilityFactor(In(P_q_F1), In(P_N_Flim), In(P_N_FE1));
    R(P_Y_N2) = BendingDurabilityFactor(In(P_q_F2), In(P_N_Flim), In(P_N_FE2));
    break;
  case 19:
    R(P_Y_NR1) = Reverses() ? BendingDurabilityFactor(In(P_q_F1), In(P_N_Flim), In(P_N_FER1)) : 0;
    R(P_Y_NR2) = Reverses() ? BendingDurabilityFactor(In(P_q_F2), In(P_N_Flim), In(P_N_FER2)) : 0;
    break;
  case 20: {
    const double k = Reverses() ? 0.3 : 0.4;
    R(P_SIG_FP1_f) = k * Steel(0, P_SIG_Flimb1_i) * In(P_Y_N1);
    R(P_SIG_FP2_f) = k * Steel(1, P_SIG_Flimb1_i) * In(P_Y_N2);
    break;
  }
  default: break;
  }
}

// Steps 21-62: design of the pair.
void CKyBevelGearCalc::PairDesignStep(int step) {
  switch (step) {
  case 21: R(P_a) = kPressureAngle; break;
  case 22: R(P_K_d) = 1000; break;
  case 23: R(P_K_be_f) = 0.285; break;
  case 24: R(P_PSI_bd_f) = In(P_K_be_f) * In(P_u_i) / (2 - In(P_K_be_f)); break;
  case 25:
    R(P_K_HBETA_f) = BevelLoadConcentrationFactor(In(P_PSI_bd_f), m_gearType, Choice(P_Scheme_i),
                                                  Choice(P_BearingType_i), Hv(0), Hv(1));
    break;
  case 26: R(P_TET_H_f) = BevelContactStrengthFactor(NonStraight(), In(P_u_i), Hv(0), Hv(1)); break;
  case 27: R(P_K_A) = 1; break;
  case 28: {
    const double kbe = In(P_K_be_f);
    const double rim = (1 - 0.5 * kbe) * In(P_u_i) * In(P_SIG_HP_f);
    R(P_d_e1_f) = In(P_K_d) * std::pow(std::sin(In(P_SUM_i)) * In(P_T2_i) * In(P_K_A) * In(P_K_HBETA_f) /
                                           (rim * rim * kbe * In(P_TET_H_f)),
                                       0.3333333333333333);
    break;
  }
  case 29: R(P_K_m) = 12000; break;
  case 30: R(P_TET_F_f) = BevelBendingStrengthFactor(NonStraight(), In(P_u_i), Hv(0), Hv(1)); break;
  case 31:
    R(P_K_FBETA_f) = BevelBendingConcentrationFactor(In(P_PSI_bd_f), m_gearType, Choice(P_Scheme_i),
                                                     Choice(P_BearingType_i), Hv(0), Hv(1));
    break;
  case 32: R(P_DEL1_f) = std::atan(std::sin(In(P_SUM_i)) / (std::cos(In(P_SUM_i)) + In(P_u_i))); break;
  case 33: R(P_DEL2_f) = In(P_SUM_i) - In(P_DEL1_f); break;
  case 34: R(P_R_e_f) = In(P_d_e1_f) / (2 * std::sin(In(P_DEL1_f))); break;
  case 35: R(P_b) = std::floor(In(P_K_be_f) * In(P_R_e_f) + 0.5); break;
  case 36:
    R(P_m_te_f) = In(P_T2_i) * In(P_K_m) * In(P_K_A) * In(P_K_FBETA_f) /
                  (In(P_d_e1_f) * In(P_b) * In(P_u_i) * In(P_TET_F_f) * std::min(In(P_SIG_FP1_f), In(P_SIG_FP2_f)));
    break;
  case 37:
    if (Straight())
      R(P_m_te) = NearestStandardModule(In(P_m_te_f));
    break;
  case 38:
    if (Circular())
      R(P_m_n_f) = std::cos(Spiral()) * (1 - 0.5 * In(P_K_be_f)) * In(P_m_te_f);
    break;
  case 39:
    if (Circular())
      R(P_m_n) = NearestStandardModule(In(P_m_n_f));
    break;
  case 40:
    if (Circular())
      R(P_m_te_s) = In(P_m_n) / (std::cos(Spiral()) * (1 - 0.5 * In(P_K_be_f)));
    break;
  case 41: R(P_K_bm) = In(P_b) / (Straight() ? In(P_m_te) : In(P_m_te_s)); break;
  case 42: R(P_z1_f) = std::floor(In(P_d_e1_f) / (Straight() ? In(P_m_te) : In(P_m_te_s)) + 0.5); break;
  case 43: R(P_z1_min) = 18.4 * std::cos(In(P_DEL1_f)) * Cube(std::cos(Spiral())); break;
  case 44:
    m_z1MinOk = In(P_z1_f) > In(P_z1_min);
    R(P_z1_s) = std::max(m_z1MinOk ? In(P_z1_f) : std::floor(In(P_z1_min)), 12.0);
    break;
  case 45: R(P_z2_f) = std::floor(In(P_u_i) * In(P_z1_s) + 0.5); break;
  case 46: R(P_z2_min) = BevelMinGearTeeth(NonStraight(), In(P_z1_s), Spiral()); break;
  case 47:
    R(P_z1_t) = In(P_z1_s);
    R(P_z2_s) = In(P_z2_f);
    m_z2MinOk = false;
    if (In(P_z1_s) <= 17) {
      // A small pinion needs enough gear teeth; the pinion follows the gear again.
      m_z2MinOk = In(P_z2_f) > In(P_z2_min);
      R(P_z2_s) = m_z2MinOk ? In(P_z2_f) : std::floor(In(P_z2_min));
      R(P_z1_t) = std::floor(In(P_z2_s) / In(P_u_i) + 0.5);
    }
    break;
  case 48:
    R(P_z1) = In(P_z1_t);
    R(P_z2) = In(P_z2_s);
    break;
  case 49: R(P_u) = In(P_z2) / In(P_z1); break;
  case 50:
    R(P_DEL1) = std::atan(std::sin(In(P_SUM_i)) / (std::cos(In(P_SUM_i)) + In(P_u)));
    R(P_DEL2) = In(P_SUM_i) - In(P_DEL1);
    break;
  case 51:
    if (Straight()) {
      R(P_d_e1) = In(P_z1) * In(P_m_te);
      R(P_d_e2) = In(P_z2) * In(P_m_te);
    } else {
      R(P_d_e1) = In(P_z1) * In(P_m_n) / std::cos(Spiral()) + In(P_b) * std::sin(In(P_DEL1));
      R(P_d_e2) = In(P_z2) * In(P_m_n) / std::cos(Spiral()) + In(P_b) * std::sin(In(P_DEL2));
    }
    break;
  case 52: R(P_R_e) = In(P_d_e1) / (2 * std::sin(In(P_DEL1))); break;
  case 53: R(P_K_be) = In(P_b) / In(P_R_e); break;
  case 54:
    if (Straight())
      R(P_m) = (1 - 0.5 * In(P_K_be)) * In(P_m_te);
    break;
  case 55:
    if (Circular())
      R(P_m_te) = In(P_m_n) / (std::cos(Spiral()) * (1 - 0.5 * In(P_K_be)));
    break;
  case 56:
    R(P_d1) = (1 - 0.5 * In(P_K_be)) * In(P_d_e1);
    R(P_d2) = (1 - 0.5 * In(P_K_be)) * In(P_d_e2);
    break;
  case 57: R(P_d_v1) = In(P_d1) / std::cos(In(P_DEL1)); break;
  case 58: R(P_T1) = In(P_T2_i) / In(P_u); break;
  case 59: R(P_T_R1) = Reverses() ? In(P_T_R2_i) / In(P_u) : 0; break;
  case 60: {
    double x = 0;
    if (FlagIn(P_AltitudeCor_i)) {
      const double u = In(P_u);
      x = 2 * (1 - 1 / (u * u)) * std::sqrt(Cube(std::cos(Spiral())) / In(P_z1));
    }
    R(P_x_n1) = Hundredths(x);
    R(P_x_n2) = Hundredths(-x);
    break;
  }
  case 61:
    R(P_u_vb) = std::fabs(In(P_SUM_i) - kPi / 2) <= 0.0001
                    ? In(P_u)
                    : std::sqrt(In(P_u) * std::cos(In(P_DEL1)) / std::cos(In(P_DEL2)));
    break;
  case 62: {
    double x = 0;
    if (FlagIn(P_TangentialCor_i))
      x = BevelThicknessChangeCoefficient(m_gearType, In(P_u_vb), Spiral(), FlagIn(P_Reducing_i));
    R(P_x_TAU1) = Hundredths(x);
    R(P_x_TAU2) = Hundredths(-x);
    break;
  }
  default: break;
  }
}

// Steps 63-90: loads and contact stress.
void CKyBevelGearCalc::ContactStressStep(int step) {
  switch (step) {
  case 63: R(P_n1) = In(P_n2_i) * In(P_u); break;
  case 64: R(P_n_R1) = In(P_n_R2_i) * In(P_u); break;
  case 65: R(P_v) = kPi * In(P_d_v1) * In(P_n1) / 60000; break;
  case 66: R(P_Accuracy) = BevelAccuracyBySpeed(NonStraight(), In(P_v)); break;
  case 67: R(P_F_t) = 2000 * In(P_T1) / In(P_d1); break;
  case 68:
    if (Straight()) {
      R(P_F_a1) = In(P_F_t) * std::tan(In(P_a)) * std::sin(In(P_DEL1));
      R(P_F_a2) = In(P_F_t) * std::tan(In(P_a)) * std::sin(In(P_DEL2));
    }
    break;
  case 69:
    if (Straight()) {
      R(P_F_r1) = In(P_F_t) * std::tan(In(P_a)) * std::cos(In(P_DEL1));
      R(P_F_r2) = In(P_F_t) * std::tan(In(P_a)) * std::cos(In(P_DEL2));
    }
    break;
  case 70:
    if (NonStraight()) {
      // The axial and radial forces when the pinion turns with the spiral ("coin") and
      // against it ("cont"); the second set is the other flank.
      const double f = In(P_F_t) / std::cos(Spiral());
      const double ta = std::tan(In(P_a));
      const double sb = std::sin(Spiral());
      const double s1 = std::sin(In(P_DEL1)), c1 = std::cos(In(P_DEL1));
      const double s2 = std::sin(In(P_DEL2)), c2 = std::cos(In(P_DEL2));
      R(P_F_a11_coin) = f * (ta * s1 + sb * c1);
      R(P_F_a12_coin) = f * (ta * s2 - sb * c2);
      R(P_F_r11_coin) = f * (ta * c1 - sb * s1);
      R(P_F_r12_coin) = f * (ta * c2 + sb * s2);
      R(P_F_a11_cont) = f * (ta * s1 - sb * c1);
      R(P_F_a12_cont) = f * (ta * s2 + sb * c2);
      R(P_F_r11_cont) = f * (ta * c1 + sb * s1);
      R(P_F_r12_cont) = f * (ta * c2 - sb * s2);
      R(P_F_a21_coin) = In(P_F_a11_cont);
      R(P_F_a22_coin) = In(P_F_a12_cont);
      R(P_F_r21_coin) = In(P_F_r11_cont);
      R(P_F_r22_coin) = In(P_F_r12_cont);
      R(P_F_a21_cont) = In(P_F_a11_coin);
      R(P_F_a22_cont) = In(P_F_a12_coin);
      R(P_F_r21_cont) = In(P_F_r11_coin);
      R(P_F_r22_cont) = In(P_F_r12_coin);
    }
    break;
  case 71:
    R(P_z_v1) = In(P_z1) / (Cube(std::cos(Spiral())) * std::cos(In(P_DEL1)));
    R(P_z_v2) = In(P_z2) / (Cube(std::cos(Spiral())) * std::cos(In(P_DEL2)));
    break;
  case 72: R(P_Z_E) = 190; break;
  case 73: R(P_Z_H) = std::sqrt(2 * std::cos(Spiral()) / std::tan(In(P_a))) / std::cos(In(P_a)); break;
  case 74: R(P_PSI_bd) = In(P_b) * std::cos(In(P_DEL1)) / In(P_d1); break;
  case 75:
    R(P_K_HBETA) = BevelLoadConcentrationFactor(In(P_PSI_bd), m_gearType, Choice(P_Scheme_i), Choice(P_BearingType_i),
                                                Hv(0), Hv(1));
    break;
  case 76: R(P_DEL_H) = ToothErrorFactor(NonStraight(), FlagIn(P_Modified_i), Hv(0), Hv(1)); break;
  case 77: R(P_g_0) = AccuracyFactorG0(TableModule(), In(P_Accuracy)); break;
  case 78: R(P_w_Hvmax) = MaxSpecificDynamicForce(TableModule(), In(P_Accuracy)); break;
  case 79: R(P_w_Hv_f) = In(P_DEL_H) * In(P_g_0) * In(P_v) * std::sqrt((In(P_d1) + In(P_d2)) / (2 * In(P_u))); break;
  case 80: R(P_w_Hv) = std::min(In(P_w_Hv_f), In(P_w_Hvmax)); break;
  case 81: R(P_K_Hv) = 1 + In(P_b) * In(P_w_Hv) / (In(P_K_A) * In(P_F_t)); break;
  case 82: R(P_K_H) = In(P_K_A) * In(P_K_Hv) * In(P_K_HBETA); break;
  case 83: R(P_TET_H) = BevelContactStrengthFactor(NonStraight(), In(P_u), Hv(0), Hv(1)); break;
  case 84: {
    const double rim = 1 - 0.5 * In(P_K_be);
    R(P_SIG_H) = In(P_Z_E) * In(P_Z_H) *
                 std::sqrt(4000 * In(P_T1) * In(P_K_H) * std::sin(In(P_SUM_i)) /
                           (rim * rim * Cube(In(P_d_e1)) * In(P_K_be) * In(P_u) * In(P_TET_H)));
    break;
  }
  case 85: {
    const double grade = In(P_Accuracy);
    R(P_Z_R) = grade <= 7 ? 1 : (grade <= 8 ? 0.95 : 0.9);
    break;
  }
  case 86: {
    const auto speedFactor = [](double hv, double v) {
      return std::max(hv <= 350 ? 0.85 * std::pow(v, 0.1) : 0.925 * std::pow(v, 0.05), 1.0);
    };
    R(P_Z_v1) = speedFactor(Hv(0), In(P_v));
    R(P_Z_v2) = speedFactor(Hv(1), In(P_v));
    break;
  }
  case 87: {
    const auto sizeFactor = [](double d) { return d < 700 ? 1 : std::sqrt(1.07 - 0.0001 * d); };
    R(P_Z_X1) = sizeFactor(In(P_d1));
    R(P_Z_X2) = sizeFactor(In(P_d2));
    break;
  }
  case 88:
    R(P_SIG_HP1) = In(P_SIG_Hlim1) * In(P_Z_N1) * In(P_Z_R) * In(P_Z_v1) * In(P_Z_X1) / In(P_S_H1);
    R(P_SIG_HP2) = In(P_SIG_Hlim2) * In(P_Z_N2) * In(P_Z_R) * In(P_Z_v2) * In(P_Z_X2) / In(P_S_H2);
    break;
  case 89: R(P_SIG_HP) = BevelAllowableContactStress(NonStraight(), In(P_SIG_HP1), In(P_SIG_HP2)); break;
  case 90: R(P_D_H) = 100 * In(P_SIG_H) / In(P_SIG_HP); break;
  default: break;
  }
}

// Steps 91-117: bending and peak load.
void CKyBevelGearCalc::BendingStep(int step) {
  switch (step) {
  case 91: {
    const auto formFactor = [](double zv, double x) { return 3.47 + 13.2 / zv - (29.7 / zv - 0.092 * x) * x; };
    R(P_Y_FS1) = formFactor(In(P_z_v1), In(P_x_n1));
    R(P_Y_FS2) = formFactor(In(P_z_v2), In(P_x_n2));
    break;
  }
  case 92:
    R(P_K_FBETA) = BevelBendingConcentrationFactor(In(P_PSI_bd), m_gearType, Choice(P_Scheme_i),
                                                   Choice(P_BearingType_i), Hv(0), Hv(1));
    break;
  case 93: R(P_DEL_F) = Circular() ? 0.06 : (FlagIn(P_Modified_i) ? 0.11 : 0.16); break;
  case 94: R(P_w_Fvmax) = In(P_w_Hvmax); break;
  case 95: R(P_w_Fv_f) = In(P_g_0) * In(P_DEL_F) * In(P_v) * std::sqrt((In(P_d1) + In(P_d2)) / (2 * In(P_u))); break;
  case 96: R(P_w_Fv) = std::min(In(P_w_Fvmax), In(P_w_Fv_f)); break;
  case 97: R(P_K_Fv) = 1 + In(P_b) * In(P_w_Fv) / (In(P_K_A) * In(P_F_t)); break;
  case 98: R(P_K_F) = In(P_K_A) * In(P_K_Fv) * In(P_K_FBETA); break;
  case 99: R(P_TET_F) = BevelBendingStrengthFactor(NonStraight(), In(P_u), Hv(0), Hv(1)); break;
  case 100: {
    const double rim = 1 - 0.5 * In(P_K_be);
    const double base = rim * rim * In(P_b) * In(P_m_te) * In(P_d_e1) * In(P_TET_F);
    R(P_SIG_F1) = 2000 * In(P_T1) * In(P_K_F) * In(P_Y_FS1) / base;
    R(P_SIG_F2) = 2000 * In(P_T1) * In(P_K_F) * In(P_Y_FS2) / base;
    break;
  }
  case 101:
    R(P_Y_z1) = HalfProductFactor(Choice(P_BM1_i));
    R(P_Y_z2) = HalfProductFactor(Choice(P_BM2_i));
    break;
  case 102:
    R(P_Y_A1) = ReverseLoadFactor(Reverses(), Treatment(0), Hrc(0), In(P_T1), In(P_Y_N1), In(P_T_R1), In(P_Y_NR1));
    R(P_Y_A2) = ReverseLoadFactor(Reverses(), Treatment(1), Hrc(1), In(P_T1), In(P_Y_N2), In(P_T_R1), In(P_Y_NR2));
    break;
  case 103: {
    // Only one of the factor's formulas reads the yield stress: the step reads it there alone.
    const auto gradient = [this](int gear, double x, double z) {
      const double module = TableModule();
      const int treatment = Treatment(gear);
      const bool root = FlagIn(P_Sweep1_i + gear);
      const double hrc = Hrc(gear);
      const double sigmaT =
          StressGradientReadsYieldStress(treatment, root, module, x, z, hrc) ? Steel(gear, P_SIG_T1_i) : 0;
      return StressGradientFactor(treatment, root, module, x, z, hrc, sigmaT);
    };
    R(P_Y_DEL1) = gradient(0, In(P_x_n1), In(P_z1));
    R(P_Y_DEL2) = gradient(1, In(P_x_n2), In(P_z2));
    break;
  }
  case 104:
    R(P_Y_R1) = RootRoughnessFactor(Treatment(0), FlagIn(P_Polished1_i), FlagIn(P_Sweep1_i));
    R(P_Y_R2) = RootRoughnessFactor(Treatment(1), FlagIn(P_Polished2_i), FlagIn(P_Sweep2_i));
    break;
  case 105:
    R(P_Y_X1) = 1.05 - 0.000125 * In(P_d1);
    R(P_Y_X2) = 1.05 - 0.000125 * In(P_d2);
    break;
  case 106:
    for (int gear = 0; gear < 2; ++gear)
      R(P_SIG_FP1 + gear) = Steel(gear, P_SIG_Flimb1_i) / Steel(gear, P_S_F1_i) * In(P_Y_N1 + gear) *
                            In(P_Y_z1 + gear) * Steel(gear, P_Y_g1_i) * Steel(gear, P_Y_d1_i) * In(P_Y_A1 + gear) *
                            In(P_Y_DEL1 + gear) * In(P_Y_R1 + gear) * In(P_Y_X1 + gear);
    break;
  case 107:
    R(P_D_F1) = 100 * In(P_SIG_F1) / In(P_SIG_FP1);
    R(P_D_F2) = 100 * In(P_SIG_F2) / In(P_SIG_FP2);
    break;
  case 108: R(P_SIG_Hmax) = std::sqrt(In(P_T_max_T_nom_i)) * In(P_SIG_H); break;
  case 109:
    // The yield stress of a steel normalized, martempered or volume-hardened alone.
    for (int gear = 0; gear < 2; ++gear) {
      const int treatment = Treatment(gear);
      const double sigmaT = treatment >= 0 && treatment <= 2 ? Steel(gear, P_SIG_T1_i) : 0;
      R(P_SIG_HPmax1 + gear) = MaxAllowableContactStress(treatment, Hrc(gear), sigmaT);
    }
    break;
  case 110:
    R(P_D_Hmax1) = 100 * In(P_SIG_Hmax) / In(P_SIG_HPmax1);
    R(P_D_Hmax2) = 100 * In(P_SIG_Hmax) / In(P_SIG_HPmax2);
    break;
  case 111:
    R(P_SIG_Fmax1) = In(P_T_max_T_nom_i) * In(P_SIG_F1);
    R(P_SIG_Fmax2) = In(P_T_max_T_nom_i) * In(P_SIG_F2);
    break;
  case 112:
    R(P_Y_gSt1) = PeakGrindingFactor(Treatment(0), Steel(0, P_Y_g1_i), FlagIn(P_Clean1_i), TableModule());
    R(P_Y_gSt2) = PeakGrindingFactor(Treatment(1), Steel(1, P_Y_g1_i), FlagIn(P_Clean2_i), TableModule());
    break;
  case 113:
    for (int gear = 0; gear < 2; ++gear) {
      const double grinding = Steel(gear, P_Y_g1_i);
      const double strengthening = Steel(gear, P_Y_d1_i);
      R(P_Y_dSt1 + gear) = grinding == 1 || strengthening == 1 ? 1 : 0.95;
    }
    break;
  case 114:
    R(P_S_FSt1) = 1.75 * In(P_Y_z1);
    R(P_S_FSt2) = 1.75 * In(P_Y_z2);
    break;
  case 115:
    R(P_SIG_FPmax1) = Steel(0, P_SIG_FSt1_i) * In(P_Y_gSt1) * In(P_Y_dSt1) * In(P_Y_X1) / In(P_S_FSt1);
    R(P_SIG_FPmax2) = Steel(1, P_SIG_FSt1_i) * In(P_Y_gSt2) * In(P_Y_dSt2) * In(P_Y_X2) / In(P_S_FSt2);
    break;
  case 116:
    R(P_D_Fmax1) = 100 * In(P_SIG_Fmax1) / In(P_SIG_FPmax1);
    R(P_D_Fmax2) = 100 * In(P_SIG_Fmax2) / In(P_SIG_FPmax2);
    break;
  case 117: {
    // How far the pair could shrink (or must grow) for the stresses to reach their limits.
    const double rH = In(P_SIG_H) / In(P_SIG_HP);
    R(P_d_e1min_a) = In(P_d_e1) * std::pow(rH, 0.6666666666666666);
    R(P_b_min_a) = In(P_b) * rH * rH;
    R(P_R_max_a) = std::max(In(P_SIG_F1) / In(P_SIG_FP1), In(P_SIG_F2) / In(P_SIG_FP2));
    R(P_m_min_a) = In(P_R_max_a) * (Straight() ? In(P_m_te) : In(P_m_n));
    R(P_b_min_a2) = In(P_R_max_a) * In(P_b);
    break;
  }
  default: break;
  }
}

// ---- Inputs without a physical meaning are refused by name where a step reads them ----

namespace {
constexpr double kRangeDegree = 3.14159265358979323846 / 180;
// id, low, high, low refused, angle, may be unset
constexpr KyInputRange kInputRanges[] = {
    {P_u_i, 0, 1000, true, false, false},
    {P_n2_i, 0, 1e6, true, false, false},
    {P_L_h_i, 0, 1e7, true, false, false},
    {P_T2_i, 0, 1e9, true, false, false},
    {P_c1_i, 0, 1000, true, false, false},
    {P_c2_i, 0, 1000, true, false, false},
    {P_T_max_T_nom_i, 0, 100, true, false, false},
    {P_SUM_i, 0, 175 * kRangeDegree, true, true, false},
    {P_BETA_n_i, 0, 45 * kRangeDegree, false, true, false},
    // The load on the opposite flank; the speed is read by step 64 whether Reverses() or not.
    {P_T_R2_i, 0, 1e9, false, false, false},
    {P_n_R2_i, 0, 1e6, false, false, false},
    {P_L_hR_i, 0, 1e7, false, false, false},
};
// id, the stored values it may take (bit v for value v)
constexpr KyInputChoice kInputChoices[] = {
    {P_GearType_i, 0x9},       // straight 0, circular 3: the kinds 1 and 2 get no module m_te_s
    {P_LoadingRegime_i, 0x1F}, // 0-4
    {P_BearingType_i, 0x3},    // ball 0, roller 1
    {P_Scheme_i, 0x1FF},       // 0-8
    {P_TT1_i, 0x7F},           {P_TT2_i, 0x7F}, {P_H_0U1_i, 0x7}, {P_H_0U2_i, 0x7}, {P_BM1_i, 0xF}, {P_BM2_i, 0xF},
};
// The material values, each only above zero: the surface hardness, the bending endurance limit,
// the root's grinding and strengthening factors, the bending safety factor, the peak-load bending
// limit and the yield stress.
constexpr int kSteelAboveZero[] = {P_H_01_i,     P_H_02_i,     P_SIG_Flimb1_i, P_SIG_Flimb2_i, P_Y_g1_i,
                                   P_Y_g2_i,     P_Y_d1_i,     P_Y_d2_i,       P_S_F1_i,       P_S_F2_i,
                                   P_SIG_FSt1_i, P_SIG_FSt2_i, P_SIG_T1_i,     P_SIG_T2_i};
// The units of the core hardness, 0-2: no step reads them, a report that prints them beside the
// core hardness does.
constexpr KyInputChoice kCoreHardnessUnits[] = {{P_H_KU1_i, 0x7}, {P_H_KU2_i, 0x7}};
} // namespace

KyInputRules CKyBevelGearCalc::InputRules() const { return {kInputRanges, kInputChoices, kSteelAboveZero, {}}; }

HRESULT CKyBevelGearCalc::CheckInputs() {
  // The steps judge what they read; the core hardness describes the steel, and its unit is judged
  // where the report prints it.
  return CheckReportedChoices(kCoreHardnessUnits, static_cast<int>(std::size(kCoreHardnessUnits)));
}

bool CKyBevelGearCalc::IsRunInput(int id) {
  switch (id) {
  case P_Quality1_i:
  case P_Quality2_i:
  case P_H_K1_i:
  case P_H_K2_i:
  case P_H_KU1_i:
  case P_H_KU2_i:
  case P_Comment1_i:
  case P_Comment2_i: return false; // the steel's name, core and comment describe it
  default: return id >= P_BETA_n_i && id <= P_Comment2_i;
  }
}

// The strength analysis designs the pair from the standard's rules and computes no tip
// thickness, head height or contact ratio to warn about.
KyrStringW CKyBevelGearCalc::BuildWarnings() { return KyrStringW(); }
