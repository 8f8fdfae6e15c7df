// The bevel strength calculation: a full default run checked step by step against the
// relations it comes from, the edge cases of the design (teeth numbers, tooth kinds,
// corrections, forces), the start steps of a partial run, the reset and the final check.

#include "BevelTestSupport.h"

#include "BevelGear/KyBevelGearCalc.h"
#include "GearMath/GearMath.h"

#include <functional>

using namespace BevelCalc;

namespace {

using Calc = CalcRef<CKyBevelGearCalc>;

// Runs the strength calculation from its inputs through the design of the pair to the stress
// checks, and compares the results with the formulas rebuilt from other results of the same run. A
// full run starts from id 0. A partial run starts from the id of a result, so a test first makes a
// full run, then overrides that result and calculates again from it; everything computed earlier
// is kept. The remaining tests cover which step each id starts, which results a new full run
// clears and how bad data is refused.
class BevelStrengthCalculation : public BevelFixture {};

// Infinity passes as whole and NaN does not, so this says nothing about a value being finite.
bool IsWhole(double v) { return v == std::floor(v); }

// Follows one pair through the whole calculation. The design results come first and are rounded to
// whole teeth, a standard module and a whole width; the later sizes and stresses are then worked
// out from the rounded values.
TEST_F(BevelStrengthCalculation, TheDefaultPairIsDesignedAndChecked) {
  Calc calc;
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(calc.Real(KYRCLC_ID_VERSION), 4);
  EXPECT_EQ(calc.Text(KYRCLC_ID_VERSION), u"4.00");

  // Life factors: pinion speed 400 1/min, 10000 h.
  EXPECT_EQ(calc.Real(P_n1_f), 400);
  EXPECT_EQ(calc.Real(P_n_R1_f), 0);
  // Load cycles are 60 · speed · hours: 2.4e8 for the pinion and, at half the speed, 1.2e8 for the
  // gear.
  EXPECT_EQ(calc.Real(P_N_K1), 60 * 400 * 10000.0);
  EXPECT_EQ(calc.Real(P_N_K2), 60 * 200 * 10000.0);
  EXPECT_EQ(calc.Real(P_N_KR1), 0);
  EXPECT_NEAR(calc.Real(P_SIG_Hlim1), 17 * 54 + 200, 1e-12); // hardening by HF current, HRC
  EXPECT_NEAR(calc.Real(P_SIG_Hlim2), 2 * 245 + 70, 1e-12);  // martempering, HB
  // At a hardness of 245 the power formula gives about 1.63e7 cycles, well under the cap of 1.2e8,
  // so the formula decides here.
  EXPECT_EQ(calc.Real(P_N_Hlim2), std::min(30 * std::pow(245.0, 2.4), 1.2e8));
  EXPECT_EQ(calc.Real(P_MU_H), 0.18);
  EXPECT_EQ(calc.Real(P_S_H1), 1.2);
  EXPECT_EQ(calc.Real(P_S_H2), 1.1);
  EXPECT_EQ(calc.Real(P_N_HE1), 0.18 * calc.Real(P_N_K1));
  EXPECT_EQ(calc.Real(P_SIG_HP1_f), 0.9 * calc.Real(P_SIG_Hlim1) * calc.Real(P_Z_N1) / 1.2);
  EXPECT_EQ(calc.Real(P_SIG_FP2_f), 0.4 * 430 * calc.Real(P_Y_N2));
  EXPECT_EQ(calc.Real(P_Y_NR1), 0);

  // The design: pitch diameter, width, module, teeth.
  const double kbe = 0.285, u = 2, T2 = 300;
  // Converts the width from a share of the cone distance to a share of the pinion's diameter:
  // 0.285 · 2 / 1.715 = 0.332.
  EXPECT_EQ(calc.Real(P_PSI_bd_f), kbe * u / (2 - kbe));
  const double rim = (1 - 0.5 * kbe) * u * calc.Real(P_SIG_HP_f);
  // The diameter grows with the cube root of the torque, so eight times the torque would need
  // twice the diameter. The factor 1000 belongs to torque in N·m and stress in MPa.
  EXPECT_NEAR(calc.Real(P_d_e1_f),
              1000 * std::cbrt(T2 * calc.Real(P_K_HBETA_f) / (rim * rim * kbe * calc.Real(P_TET_H_f))), 1e-9);
  EXPECT_NEAR(calc.Real(P_DEL1_f), std::atan(0.5), 1e-15);
  EXPECT_NEAR(calc.Real(P_R_e_f), calc.Real(P_d_e1_f) / (2 * std::sin(std::atan(0.5))), 1e-9);
  // Adding 0.5 before `floor` rounds to the nearest whole millimetre. The 41 expected below
  // therefore means a designed cone distance between about 142.1 and 145.6 mm.
  EXPECT_EQ(calc.Real(P_b), std::floor(kbe * calc.Real(P_R_e_f) + 0.5));
  EXPECT_EQ(calc.Real(P_m_te), NearestStandardModule(calc.Real(P_m_te_f)));
  EXPECT_EQ(calc.Real(P_z1), 52);
  EXPECT_EQ(calc.Real(P_z2), 104);
  EXPECT_EQ(calc.Real(P_m_e), 2.5);
  EXPECT_EQ(calc.Real(P_b), 41);
  EXPECT_EQ(calc.Real(P_K_bm), 41 / 2.5);
  EXPECT_EQ(calc.Real(P_u), 2);
  EXPECT_EQ(calc.Real(P_d_e1), 130);
  EXPECT_EQ(calc.Real(P_d_e2), 260);
  // From here on the cone distance comes from the chosen teeth and module, 145.34 mm, and no
  // longer from the designed diameter.
  EXPECT_NEAR(calc.Real(P_R_e), 0.5 * 2.5 * std::sqrt(52.0 * 52 + 104 * 104), 1e-9);
  EXPECT_NEAR(calc.Real(P_DEL1) + calc.Real(P_DEL2), M_PI / 2, 1e-15);
  EXPECT_EQ(calc.Real(P_u_vb), calc.Real(P_u));
  // Height correction x = 2 (1 - 1/u²) sqrt(cos³β / z1) to hundredths; straight teeth have
  // no spiral (β = 0, although the spiral input keeps its 35°): 2 · 0.75 / sqrt(52) = 0.208.
  EXPECT_NEAR(calc.Real(P_x1), 0.21, 1e-15);
  EXPECT_EQ(calc.Real(P_x2), -calc.Real(P_x1));
  EXPECT_EQ(calc.Real(P_x_TAU1), 0); // u below 2.5

  // Contact check.
  const double d1 = calc.Real(P_d1), T1 = 150;
  // The gear's 300 N·m divided by the ratio of 2, with no loss in the mesh taken into account.
  EXPECT_EQ(calc.Real(P_T1), T1);
  // Dividing by 60000 turns millimetres per minute into metres per second.
  EXPECT_NEAR(calc.Real(P_v), M_PI * calc.Real(P_d_v1) * 400 / 60000, 1e-12);
  EXPECT_EQ(calc.Real(P_Accuracy), BevelAccuracyBySpeed(false, calc.Real(P_v)));
  EXPECT_NEAR(calc.Real(P_F_t), 2000 * T1 / d1, 1e-9);
  // Zone factor of straight teeth, Z_H = sqrt(2 / tan 20°) / cos 20° = 2.4946 (β = 0).
  EXPECT_NEAR(calc.Real(P_Z_H), 2.4946, 5e-5);
  EXPECT_EQ(calc.Real(P_K_H), calc.Real(P_K_Hv) * calc.Real(P_K_HBETA));
  // This is the width share after rounding, 41 / 145.34 = 0.2821, and not the 0.285 of the design.
  // Using the design share would miss the margin of 1e-9 below.
  const double kbeF = calc.Real(P_K_be);
  EXPECT_NEAR(calc.Real(P_SIG_H),
              190 * calc.Real(P_Z_H) *
                  std::sqrt(4000 * T1 * calc.Real(P_K_H) /
                            (std::pow(1 - 0.5 * kbeF, 2) * std::pow(130.0, 3) * kbeF * 2 * calc.Real(P_TET_H))),
              1e-9);
  EXPECT_NEAR(calc.Real(P_D_H), 100 * calc.Real(P_SIG_H) / calc.Real(P_SIG_HP), 1e-12);

  // Bending and peak load.
  EXPECT_EQ(calc.Real(P_DEL_F), 0.16);
  EXPECT_NEAR(calc.Real(P_D_F2), 100 * calc.Real(P_SIG_F2) / calc.Real(P_SIG_FP2), 1e-12);
  // A peak of 2.5 times the load raises contact stress by its square root, about 1.58, while
  // bending stress rises by the full 2.5.
  EXPECT_NEAR(calc.Real(P_SIG_Hmax), std::sqrt(2.5) * calc.Real(P_SIG_H), 1e-12);
  EXPECT_EQ(calc.Real(P_SIG_Fmax1), 2.5 * calc.Real(P_SIG_F1));
  EXPECT_EQ(calc.Real(P_S_FSt1), 1.75 * 0.9); // rolled products
  EXPECT_EQ(calc.Real(P_Y_dSt1), 1);
  // The pair holds: no stress above its limit.
  for (int id : {P_D_H, P_D_F1, P_D_F2, P_D_Hmax1, P_D_Hmax2, P_D_Fmax1, P_D_Fmax2}) {
    EXPECT_GT(calc.Real(id), 0) << id;
    EXPECT_LT(calc.Real(id), 100) << id;
  }
  const double rH = calc.Real(P_SIG_H) / calc.Real(P_SIG_HP);
  // Contact stress squared is inversely proportional to the width, so the least width scales with
  // the square of the ratio: at a ratio of 0.9 it would be 41 · 0.81 = 33.2 mm.
  EXPECT_NEAR(calc.Real(P_b_min_a), 41 * rH * rH, 1e-12);
  EXPECT_NEAR(calc.Real(P_m_min_a), calc.Real(P_R_max_a) * 2.5, 1e-12);
}

// One case of the design: inputs (and overrides) set by a function, then a calculation
// from an id, then what must hold.
struct DesignCase {
  const char* name;
  std::function<void(const Calc&)> setUp;
  // With 0 the whole calculation runs after `setUp`. With any other id the earlier results must
  // already exist, so `setUp` has to make a full run before it overrides anything.
  int from;
  std::function<void(const Calc&)> check;
};

// Every case gets a calculation of its own, so overrides and switches do not carry over into the
// next one.
TEST_F(BevelStrengthCalculation, EdgeCasesOfTheDesign) {
  const DesignCase cases[] = {
      {"constants after a default run", [](const Calc&) {}, 0,
       [](const Calc& c) {
         EXPECT_NEAR(c.Real(P_a), 20 * kDeg, 1e-16);
         EXPECT_EQ(c.Real(P_K_d), 1000);
         EXPECT_EQ(c.Real(P_K_be_f), 0.285);
         EXPECT_EQ(c.Real(P_K_m), 12000);
         EXPECT_EQ(c.Real(P_K_A), 1);
         EXPECT_EQ(c.Real(P_N_Flim), 4000000);
         EXPECT_EQ(c.Real(P_Z_E), 190);
         EXPECT_EQ(c.Real(KYRCLC_ID_VERSION), 4);
         for (int id : {P_b, P_z1_f, P_z1_s, P_z2_f, P_z1, P_z2})
           EXPECT_TRUE(IsWhole(c.Real(id))) << id;
         EXPECT_GE(c.Real(P_z1), 12);
       }},
      {"straight teeth: axial and radial forces by the cone angles", [](const Calc&) {}, 0,
       [](const Calc& c) {
         const double Ft = c.Real(P_F_t), ta = std::tan(c.Real(P_a));
         EXPECT_NEAR(c.Real(P_F_r1), Ft * ta * std::cos(c.Real(P_DEL1)), 1e-9);
         EXPECT_NEAR(c.Real(P_F_a1), Ft * ta * std::sin(c.Real(P_DEL1)), 1e-9);
         // At 90° the cosine of one cone angle is the sine of the other, so what pushes the pinion
         // radially pushes the gear axially.
         EXPECT_NEAR(c.Real(P_F_r1), c.Real(P_F_a2), 1e-9); // 90 degrees between the axes
         EXPECT_NEAR(c.Real(P_F_a1), c.Real(P_F_r2), 1e-9);
         EXPECT_EQ(c.Real(P_F_a11_coin), kU); // circular teeth only
         EXPECT_EQ(c.Text(P_m_n), u"-");
         EXPECT_EQ(c.Real(P_m), (1 - 0.5 * c.Real(P_K_be)) * c.Real(P_m_te));
       }},
      {"circular teeth: normal module by the standard series", [](const Calc& c) { c.SetInt(P_GearType_i, 3); }, 0,
       [](const Calc& c) {
         const double beta = 35 * kDeg;
         // With a 35° spiral the factor is 0.8192 · 0.8575 = 0.702. The standard series is then
         // applied to this normal module instead of the outer one.
         EXPECT_NEAR(c.Real(P_m_n_f), std::cos(beta) * (1 - 0.5 * 0.285) * c.Real(P_m_te_f), 1e-12);
         EXPECT_EQ(c.Real(P_m_n), NearestStandardModule(c.Real(P_m_n_f)));
         EXPECT_NEAR(c.Real(P_m_te_s), c.Real(P_m_n) / (std::cos(beta) * (1 - 0.5 * 0.285)), 1e-12);
         EXPECT_EQ(c.Real(P_K_bm), c.Real(P_b) / c.Real(P_m_te_s));
         // The first term is the pitch diameter at mid-face; the outer end lies half a width
         // further along the cone, which adds b · sin δ1 to the diameter.
         EXPECT_NEAR(c.Real(P_d_e1),
                     c.Real(P_z1) * c.Real(P_m_n) / std::cos(beta) + c.Real(P_b) * std::sin(c.Real(P_DEL1)), 1e-9);
         // The formula matches the one for `P_m_te_s` but uses the width share of the finished
         // pair, so the two modules may differ slightly.
         EXPECT_NEAR(c.Real(P_m_te), c.Real(P_m_n) / (std::cos(beta) * (1 - 0.5 * c.Real(P_K_be))), 1e-12);
         EXPECT_EQ(c.Real(P_DEL_F), 0.06);
         EXPECT_EQ(c.Text(P_m), u"-");
         EXPECT_EQ(c.Real(P_F_a1), kU); // straight teeth only
         // The pinion turning with the spiral and against it; the second set swaps them.
         EXPECT_NE(c.Real(P_F_a11_coin), c.Real(P_F_a11_cont));
         EXPECT_EQ(c.Real(P_F_a21_coin), c.Real(P_F_a11_cont));
         EXPECT_EQ(c.Real(P_F_r22_cont), c.Real(P_F_r12_coin));
       }},
      {"circular teeth without spiral: both senses give one force",
       [](const Calc& c) {
         c.SetInt(P_GearType_i, 3);
         // Without a spiral the part of the force that depends on the sense of rotation is zero,
         // so both senses must agree.
         c.Set(P_BETA_n_i, 0);
       },
       0,
       [](const Calc& c) {
         // The loop relies on the order of the ids: each force for one sense of rotation stands
         // four ids before the same force for the other.
         for (int id = P_F_a11_coin; id <= P_F_r12_coin; ++id)
           EXPECT_NEAR(c.Real(id), c.Real(id + 4), 1e-9) << id;
         EXPECT_NEAR(c.Real(P_F_r11_coin), c.Real(P_F_a12_coin), 1e-9);
       }},
      {"a pinion of 14 teeth asks for enough gear teeth",
       [](const Calc& c) {
         // The full run has to come first, because a run from `P_z1_f` takes all earlier results
         // as they are stored.
         ASSERT_EQ(c->calculate(0), S_OK);
         c.Set(P_z1_f, 14);
       },
       P_z1_f,
       [](const Calc& c) {
         // Straight teeth: z1_min = 18.4 cos δ1 = 18.4 · 2 / sqrt(5) = 16.46 (no spiral), so
         // the 14 is raised to 16, which still asks for the gear check.
         EXPECT_EQ(c.Real(P_z1_s), 16);
         // The raised 16 teeth times the ratio of 2 give 32, which meets the least count of 18, so
         // both counts stand.
         EXPECT_EQ(c.Real(P_z2_f), 32);
         EXPECT_EQ(c.Real(P_z2_min), 18);
         EXPECT_TRUE(c.Flag(P_z2_min_ok));
         EXPECT_EQ(c.Real(P_z2), 32);
         EXPECT_EQ(c.Real(P_z1), 16);
         EXPECT_EQ(c.Text(P_z2_min), u"18");
         EXPECT_EQ(c.Text(P_z2_min_ok), u"executed");
       }},
      {"a circular pinion of 12 teeth takes a new tooth count from the gear",
       [](const Calc& c) {
         // The tooth kind is set before the full run so that the stored results already belong to
         // circular teeth.
         c.SetInt(P_GearType_i, 3);
         ASSERT_EQ(c->calculate(0), S_OK);
         c.Set(P_z1_f, 11); // below the least pinion: 12
       },
       P_z1_f,
       [](const Calc& c) {
         EXPECT_EQ(c.Real(P_z1_s), 12);
         EXPECT_EQ(c.Real(P_z2_f), 24);
         EXPECT_EQ(c.Real(P_z2_min), 26); // 35 degrees: from 29 degrees on
         // 12 · 2 = 24 falls short of 26, so the gear takes 26 teeth and the pinion is worked back
         // from it, which keeps the ratio at 2.
         EXPECT_FALSE(c.Flag(P_z2_min_ok));
         EXPECT_EQ(c.Real(P_z2), 26);
         EXPECT_EQ(c.Real(P_z1), 13); // from the gear: 26 / 2
         EXPECT_EQ(c.Real(P_u), 2);
       }},
      {"a pinion of 18 teeth skips the gear check",
       [](const Calc& c) {
         ASSERT_EQ(c->calculate(0), S_OK);
         c.Set(P_z1_f, 18);
       },
       P_z1_f,
       [](const Calc& c) {
         EXPECT_EQ(c.Real(P_z1_t), 18);
         // The flag is also false when the check was made and failed, as in the case above. Only
         // the text tells "not required" from a failure.
         EXPECT_FALSE(c.Flag(P_z2_min_ok));
         EXPECT_EQ(c.Real(P_z2), 36);
         EXPECT_EQ(c.Text(P_z2_min), u"not limited");
         EXPECT_EQ(c.Text(P_z2_min_ok), u"not required");
       }},
      {"no corrections",
       [](const Calc& c) {
         c.SetFlag(P_AltitudeCor_i, false);
         c.SetFlag(P_TangentialCor_i, false);
         // The ratio of 4 matters: at the default 2 the tangential correction is zero anyway, and
         // the switch would prove nothing.
         c.Set(P_u_i, 4);
       },
       0,
       [](const Calc& c) {
         for (int id : {P_x1, P_x2, P_x_TAU1, P_x_TAU2})
           EXPECT_EQ(c.Real(id), 0) << id;
       }},
      {"tangential correction above a ratio of 2.5", [](const Calc& c) { c.Set(P_u_i, 4); }, 0,
       [](const Calc& c) {
         const double x = BevelThicknessChangeCoefficient(0, c.Real(P_u_vb), 35 * kDeg, true);
         EXPECT_GT(x, 0);
         EXPECT_NEAR(c.Real(P_x_TAU1), std::floor(x / 0.01 + 0.5) * 0.01, 1e-15);
         // The gear's value is rounded on its own instead of negating the pinion's. `floor` sends
         // an exact half upwards, so a tie would give, for example, 0.05 against -0.04.
         EXPECT_NEAR(c.Real(P_x_TAU2), std::floor(-x / 0.01 + 0.5) * 0.01, 1e-15);
       }},
      {"a shaft angle other than 90 degrees", [](const Calc& c) { c.Set(P_SUM_i, 70 * kDeg); }, 0,
       [](const Calc& c) {
         const double u = c.Real(P_u), S = 70 * kDeg;
         EXPECT_NEAR(c.Real(P_DEL1), std::atan(std::sin(S) / (std::cos(S) + u)), 1e-15);
         EXPECT_NEAR(c.Real(P_DEL2), S - c.Real(P_DEL1), 1e-15);
         EXPECT_NEAR(c.Real(P_u_vb), std::sqrt(u * std::cos(c.Real(P_DEL1)) / std::cos(c.Real(P_DEL2))), 1e-12);
       }},
      {"the opposite flank's speed is kept even without reversing", [](const Calc&) {}, 0,
       [](const Calc& c) {
         EXPECT_EQ(c.Real(P_n_R1), 200 * c.Real(P_u));
         // The number stays stored for later use while the text shows a dash, so reading the
         // number alone does not tell whether reversing is on.
         EXPECT_EQ(c.Text(P_n_R1), u"-");
         EXPECT_EQ(c.Real(P_T_R1), 0);
       }},
      {"reversing loads the opposite flank",
       [](const Calc& c) {
         c.SetFlag(P_Reversing_i, true);
         c.Set(P_T_R2_i, 200);
       },
       0,
       [](const Calc& c) {
         EXPECT_EQ(c.Real(P_n_R1_f), 400);
         EXPECT_EQ(c.Real(P_N_KR2), 60 * 200 * 10000.0);
         EXPECT_EQ(c.Real(P_T_R1), 100);
         EXPECT_GT(c.Real(P_Y_NR1), 0);
         EXPECT_EQ(c.Real(P_SIG_FP1_f), 0.3 * 580 * c.Real(P_Y_N1));
       }},
      {"an overridden width carries into every later step",
       [](const Calc& c) {
         ASSERT_EQ(c->calculate(0), S_OK);
         c.Set(P_b, 30);
         // A mark on a result from an earlier step: if the run went back too far, 999 would be
         // replaced by the usual 1000.
         c.Set(P_K_d, 999); // before the start: kept
       },
       P_b,
       [](const Calc& c) {
         EXPECT_EQ(c.Real(P_b), 30);
         EXPECT_EQ(c.Real(P_K_d), 999);
         EXPECT_EQ(c.Real(P_K_be), 30 / c.Real(P_R_e));
         EXPECT_EQ(c.Real(P_b_min_a2), c.Real(P_R_max_a) * 30);
       }},
  };
  for (const DesignCase& dc : cases) {
    SCOPED_TRACE(dc.name);
    Calc calc;
    dc.setUp(calc);
    ASSERT_EQ(calc->calculate(dc.from), S_OK);
    dc.check(calc);
  }
}

// An overridden result must survive the run that starts from it, so the run begins with a step
// after the one that writes it.
TEST_F(BevelStrengthCalculation, ACalculationFromAnIdStartsAfterItsStep) {
  const struct {
    // Ids do not follow the order of the steps, and two of them may share one start, as `P_z2_s`
    // and `P_z1_t` do at 48. Step 0 stands for ids that start nothing, among them inputs, the name
    // and a negative number.
    int id, step;
  } cases[] = {{0, 1},          {P_n1_f, 2},   {P_SIG_Hlim2, 4},    {P_a, 22},        {P_b, 36},
               {P_m_te_f, 37},  {P_m_te, 56},  {P_m_e, 38},         {P_K_bm, 42},     {P_z1_min_ok, 0},
               {P_z2_s, 48},    {P_z1_t, 48},  {P_x_n1, 0},         {P_x2, 61},       {P_F_r22_cont, 71},
               {P_Z_E, 73},     {P_TET_H, 84}, {P_SIG_Hmax, 109},   {P_D_Fmax2, 117}, {P_d_e1min_a, 0},
               {P_b_min_a2, 0}, {P_u_i, 0},    {KYRCLC_ID_NAME, 0}, {-5, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(CKyBevelGearCalc::StartStep(c.id), c.step) << c.id;

  // An id that starts no step computes nothing.
  Calc calc;
  ASSERT_EQ(calc->calculate(P_u_i), S_OK);
  // On a new calculation this result has no value yet, so finding `kU` proves that no step ran.
  // The version is filled in all the same.
  EXPECT_EQ(calc.Real(P_n1_f), kU);
  EXPECT_EQ(calc.Real(KYRCLC_ID_VERSION), 4);
}

// Switches one object from circular to straight teeth and back-checks what is left of the first
// run. Results that do not apply to the current kind keep their old numbers, so a stored number
// alone does not show that the last run produced it.
TEST_F(BevelStrengthCalculation, AFullRunResetsOnlyWhatItShows) {
  Calc calc;
  calc.SetInt(P_GearType_i, 3);
  ASSERT_EQ(calc->calculate(0), S_OK);
  const double coin = calc.Real(P_F_a11_coin);
  const double mte = calc.Real(P_m_te);
  calc.SetInt(P_GearType_i, 0);
  // A planted number that the next full run has to replace.
  calc.Set(P_d_e1min_a, 5);
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(calc.Real(P_F_a11_coin), coin); // the circular forces are neither reset nor recomputed
  EXPECT_NE(calc.Real(P_m_te), mte);        // both final modules are
  EXPECT_NE(calc.Real(P_d_e1min_a), 5);     // the last step runs in full
  calc.Set(P_m_n_f, 1.5);                   // not shown for straight teeth: kept
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(calc.Real(P_m_n_f), 1.5);
}

// A failed run returns an error code, and the text names the offending result with its value. An
// input outside its range is refused earlier, before any result exists.
TEST_F(BevelStrengthCalculation, AResultThatIsNotANumberIsIncorrectData) {
  Calc calc;
  ASSERT_EQ(calc->calculate(0), S_OK);
  calc.Set(P_b, 0); // an overridden width of 0: the module divides by 0
  EXPECT_EQ(calc->calculate(P_b), E_INVALIDARG);
  KyrStringW text;
  EXPECT_TRUE(calc->getErrorText(&text, E_INVALIDARG));
  EXPECT_EQ(std::u16string(text), u"Incorrect data. The result kyr_m_e_f = inf is not a finite number.");
  EXPECT_EQ(calc.Text(P_m_te_f), u"Error");
  // No load at all is refused by name before any step.
  Calc unloaded;
  unloaded.Set(P_T2_i, 0);
  EXPECT_EQ(unloaded->calculate(0), E_INVALIDARG);
  EXPECT_TRUE(unloaded->getErrorText(&text, E_INVALIDARG));
  // The round bracket excludes 0 itself, while the upper end of 1e+09 is still accepted.
  EXPECT_EQ(std::u16string(text), u"Incorrect data. kyr_T2_i = 0 lies outside (0, 1e+09].");
  // A dash means never computed, in contrast to the "Error" above, which marks a result of a run
  // that failed.
  EXPECT_EQ(unloaded.Text(P_m_te_f), u"-");
}

} // namespace
