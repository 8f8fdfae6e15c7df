// Straight-tooth bevel geometry: the default pair, the cone geometry against the
// relations it comes from, the measured section from each kind of input (both gears'
// inputs are needed), partial runs, and the allowed deviations with and without the
// tolerance tables.

#include "BevelTestSupport.h"

#include "BevelGear/KyBevelGearGeom.h"
#include "BevelTableFiles.h"

#include <functional>

using namespace BevelGeom;

namespace {

using Geom = CalcRef<CKyBevelGearGeom>;

// Runs the straight-tooth calculation and compares each result with a hand-typed figure or with
// the relation between other results of the same run. A test creates a `Geom`, sets inputs by id,
// calls `calculate` and then reads the results back as numbers, text or report lines. Ids ending
// in `_i` are inputs that replace the defaults, so a test sets just what it varies. The tolerance
// data comes from a folder object declared before the calculation, which has to stay alive while
// the calculation runs because its destructor resets the folder.
class BevelGeometryStraight : public BevelFixture {};

// The folder without tables keeps the deviations empty whatever tables are installed, so the
// checks on "-" and on the report text give the same answer on every machine.
TEST_F(BevelGeometryStraight, TheDefaultPair) {
  NoTableFolder tables;
  Geom calc;
  ASSERT_EQ(calc->calculate(0), S_OK);
  // The three figures follow from one another: sqrt(52² + 104²) = 116.2755, half of it times the
  // module 2.5 is 145.3444, and less half the face width of 41 mm that is 124.8444.
  EXPECT_NEAR(calc.Real(G_z_c), 116.2755, 5e-5);
  EXPECT_NEAR(calc.Real(G_R_e), 145.3444, 5e-5);
  EXPECT_NEAR(calc.Real(G_R), 124.8444, 5e-5);
  EXPECT_EQ(calc.Real(G_u), 2);
  EXPECT_NEAR(calc.Real(G_DEL1), std::atan(0.5), 1e-15);
  EXPECT_NEAR(calc.Real(G_DEL2), M_PI / 2 - std::atan(0.5), 1e-15);
  EXPECT_EQ(calc.Real(G_u_vb), 2); // right shaft angle: exactly u and z1
  EXPECT_EQ(calc.Real(G_z_vb1), 52);
  EXPECT_EQ(calc.Real(G_x1), 0.2);
  EXPECT_EQ(calc.Real(G_x2), -0.2);
  EXPECT_EQ(calc.Real(G_x_TAU1), 0);
  // Heads are (1 ± 0.2) · 2.5 mm, that is 3.0 and 2.0; the feet of 2.5 and 3.5 mm bring each gear
  // to the same whole depth of 5.5 mm.
  EXPECT_NEAR(calc.Real(G_h_ae1), 3.0, 1e-12);
  EXPECT_NEAR(calc.Real(G_h_ae2), 2.0, 1e-12);
  EXPECT_NEAR(calc.Real(G_h_fe1), 2.5, 1e-12);
  EXPECT_NEAR(calc.Real(G_h_fe2), 3.5, 1e-12);
  EXPECT_NEAR(calc.Real(G_h_e), 5.5, 1e-12);
  EXPECT_EQ(calc.Real(G_d_e1), 130);
  EXPECT_EQ(calc.Real(G_d_e2), 260);
  // The module shrinks in proportion to the cone distance: about 2.147 mm at the middle of the
  // face and 1.795 mm at its inner end, a whole width of 41 mm inwards. The typed distances have
  // four decimals, hence the wider margin of 1e-5.
  EXPECT_NEAR(calc.Real(G_m), 2.5 * 124.8444 / 145.3444, 1e-5);
  EXPECT_NEAR(calc.Real(G_m_i), 2.5 * (145.3444 - 41) / 145.3444, 1e-5);
  // Tooth sizes.
  const double a = 20 * kDeg;
  EXPECT_NEAR(calc.Real(G_s_e1), (M_PI / 2 + 2 * 0.2 * std::tan(a)) * 2.5, 1e-12);
  // Opposite displacements thicken the pinion's tooth by what the gear's loses, about 4.291 and
  // 3.563 mm, so the sum stays one full pitch.
  EXPECT_NEAR(calc.Real(G_s_e1) + calc.Real(G_s_e2), M_PI * 2.5, 1e-12);
  // The pinion's head angle is taken from the gear's foot angle, which keeps its tip cone parallel
  // to the gear's root cone.
  EXPECT_EQ(calc.Real(G_TETA_a1), calc.Real(G_TETA_f2));
  EXPECT_NEAR(calc.Real(G_TETA_f1), std::atan2(2.5, calc.Real(G_R_e)), 1e-15);
  // Exact equality holds only because the expected side goes through the same rounding as the
  // result. Unrounded, the height is about 3.0 - 0.690 = 2.310 mm.
  EXPECT_EQ(calc.Real(G_h7_ce1), Round3(3.0 - 0.25 * calc.Real(G_s_e1) * std::sin(2 * a)));
  EXPECT_EQ(calc.Real(G_s7_ce2), Round3(std::cos(a) * std::cos(a) * calc.Real(G_s_e2)));
  EXPECT_NEAR(calc.Real(G_d_ae1), 130 + 2 * 3 * std::cos(std::atan(0.5)), 1e-12);
  // No measured section: it is the outer one.
  EXPECT_EQ(calc.Real(G_l_x1), 0);
  EXPECT_EQ(calc.Real(G_R_x2), calc.Real(G_R_e));
  EXPECT_EQ(calc.Real(G_s_x1), calc.Real(G_s_e1));
  EXPECT_EQ(calc.Real(G_s7_x2), calc.Real(G_s7_e2));
  EXPECT_EQ(calc.Real(KYRCLC_ID_VERSION), 4);
  // Without tolerance tables the deviations have no value.
  for (int id = G_s7_ce1_max; id <= G_s7_x2_min; ++id)
    EXPECT_EQ(calc.Text(id), u"-") << id;
  // The two lines are independent: the missing tables do not suppress the range check on the
  // gear's cone. The comparison is exact, so the order of the lines counts too.
  EXPECT_EQ(Report(calc)[u"kyr_Tolerance_Test"],
            u"Tooth thickness deviations: the tolerance tables are not available.\n"
            u"Tooth thickness deviations: pitch cone angle 63.4349° lies beyond the tolerance tables (45°).\n");
}

// `kU` marks an input as having no value, which makes the calculation choose one. With twice as
// many gear teeth as pinion teeth the ratio stays 2 in the loop, so the pinion's tooth count alone
// moves the result.
TEST_F(BevelGeometryStraight, AnUndefinedDisplacementIsChosenByTheRatio) {
  for (double z1 : {13.0, 20.0, 52.0, 75.0}) {
    SCOPED_TRACE(z1);
    Geom calc;
    calc.Set(G_z1_i, z1);
    calc.Set(G_z2_i, 2 * z1);
    // A face width within the outer cone distance of 13 and 26 teeth (36.3 mm): the
    // default 41 mm would leave an inner pitch below zero.
    calc.Set(G_b_i, 10);
    calc.Set(G_x1_i, kU);
    calc.Set(G_x2_i, kU);
    ASSERT_EQ(calc->calculate(0), S_OK);
    // 2 · (1 - 1/u²) is 1.5 at a ratio of 2, giving 0.416 for 13 teeth and 0.173 for 75. The
    // margin of 1e-15 also shows that the coefficient is not rounded to hundredths here.
    EXPECT_NEAR(calc.Real(G_x1), 1.5 / std::sqrt(z1), 1e-15);
    EXPECT_EQ(calc.Real(G_x2), -calc.Real(G_x1));
  }
  // A given gear value stays; the thickness coefficient is chosen above a ratio of 2.5.
  Geom calc;
  // With the default 52 pinion teeth this gives a ratio of 4, above the threshold of 2.5, so the
  // thickness coefficient becomes 0.03 + 0.008 · 1.5 = 0.042.
  calc.Set(G_z2_i, 208);
  calc.Set(G_x2_i, 0.05);
  calc.Set(G_x_TAU1_i, kU);
  calc.Set(G_x_TAU2_i, kU);
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(calc.Real(G_x2), 0.05);
  EXPECT_NEAR(calc.Real(G_x_TAU1), 0.03 + 0.008 * (4 - 2.5), 1e-15);
  EXPECT_EQ(calc.Real(G_x_TAU2), -calc.Real(G_x_TAU1));
}

// The pairs include equal gears, a ratio above 6 and shaft angles on both sides of 90°, so that a
// relation true only at a right angle would show up.
TEST_F(BevelGeometryStraight, ConeGeometryFollowsItsRelations) {
  const struct {
    double z1, z2, shaftDegrees, me;
  } pairs[] = {{52, 104, 90, 2.5}, {17, 17, 90, 4},  {12, 60, 90, 1.5}, {23, 41, 90, 6},
               {20, 40, 70, 3},    {25, 30, 110, 2}, {13, 80, 45, 5},   {40, 41, 120, 8}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(::testing::Message() << p.z1 << "/" << p.z2 << " at " << p.shaftDegrees);
    Geom calc;
    const double S = p.shaftDegrees * kDeg;
    calc.Set(G_z1_i, p.z1);
    calc.Set(G_z2_i, p.z2);
    calc.Set(G_SUM_i, S);
    calc.Set(G_m_e_i, p.me);
    // A quarter of the cone distance the pair would have at 90°, so the width grows with the size
    // of the gears and the inner end stays clear of the apex.
    calc.Set(G_b_i, 0.25 * 0.5 * p.me * std::hypot(p.z1, p.z2));
    ASSERT_EQ(calc->calculate(0), S_OK);
    const double u = p.z2 / p.z1;
    const double d1 = calc.Real(G_DEL1), d2 = calc.Real(G_DEL2);
    // For 20 and 40 teeth at 70° this is 0.9397 / 2.3420 = 0.4012, a pinion cone of about 21.9°
    // that leaves 48.1° for the gear.
    EXPECT_NEAR(std::tan(d1), std::sin(S) / (u + std::cos(S)), 1e-12);
    EXPECT_NEAR(d1 + d2, S, 1e-15);
    EXPECT_NEAR(std::sin(d1) / std::sin(d2), 1 / u, 1e-12); // pitch cones roll on one another
    // The outer cone distance reaches both outer pitch circles.
    EXPECT_NEAR(calc.Real(G_R_e), calc.Real(G_d_e1) / (2 * std::sin(d1)), 1e-9);
    EXPECT_NEAR(calc.Real(G_R_e), calc.Real(G_d_e2) / (2 * std::sin(d2)), 1e-9);
    if (p.shaftDegrees == 90) {
      EXPECT_NEAR(calc.Real(G_R_e), 0.5 * p.me * std::sqrt(p.z1 * p.z1 + p.z2 * p.z2), 1e-9);
      // At 90° the general formulas below reduce to u and z1, but rounding would leave a trace in
      // them. Exact equality therefore demands that the right angle be handled separately.
      EXPECT_EQ(calc.Real(G_u_vb), u);
      EXPECT_EQ(calc.Real(G_z_vb1), p.z1);
    } else {
      const double uvb = std::sqrt(u * std::cos(d1) / std::cos(d2));
      EXPECT_NEAR(calc.Real(G_u_vb), uvb, 1e-12);
      EXPECT_NEAR(calc.Real(G_z_vb1), p.z1 * uvb / (std::sqrt(uvb * uvb + 1) * std::cos(d1)), 1e-9);
    }
    EXPECT_NEAR(calc.Real(G_R), calc.Real(G_R_e) - 0.5 * calc.Real(G_b_i), 1e-12);
    // Sections of a cone are similar, so diameters relate as their distances from the apex.
    EXPECT_NEAR(calc.Real(G_d1) / calc.Real(G_d_e1), calc.Real(G_R) / calc.Real(G_R_e), 1e-12);
    EXPECT_NEAR(calc.Real(G_DEL_a1), d1 + calc.Real(G_TETA_f2), 1e-15);
    EXPECT_NEAR(calc.Real(G_DEL_f2), d2 - calc.Real(G_TETA_f2), 1e-15);
    EXPECT_NEAR(calc.Real(G_h_e), calc.Real(G_h_ae1) + calc.Real(G_h_fe1), 1e-12);
    EXPECT_NEAR(calc.Real(G_h_e), calc.Real(G_h_ae2) + calc.Real(G_h_fe2), 1e-12);
  }
}

// Each case fills the inputs in a different way and starts from a fresh calculation. Blunted tip
// diameters or cone distances count only when both gears have them; with just one of a pair, the
// distances from the outer end are used, which are 0 by default.
TEST_F(BevelGeometryStraight, TheMeasuredSectionNeedsBothGearsInputs) {
  struct Case {
    const char* name;
    std::function<void(const Geom&)> setUp;
    std::function<void(const Geom&)> check;
  };
  const Case cases[] = {
      {"distances given",
       [](const Geom& c) {
         c.Set(G_l_x1_i, 5);
         c.Set(G_l_x2_i, 7);
       },
       [](const Geom& c) {
         EXPECT_EQ(c.Real(G_l_x1), 5);
         EXPECT_EQ(c.Real(G_R_x2), c.Real(G_R_e) - 7);
       }},
      {"both blunted tip diameters",
       [](const Geom& c) {
         c.Set(G_dp_ae1_i, 134);
         c.Set(G_dp_ae2_i, 261);
       },
       [](const Geom& c) {
         const double dl1 = c.Real(G_DEL1), dla1 = c.Real(G_DEL_a1);
         // Half the diameter lost by blunting is turned into a distance along the pitch cone. The
         // tip diameter of about 135.367 mm loses 1.367 mm here, which moves the section about
         // 1.46 mm inwards.
         EXPECT_NEAR(c.Real(G_l_x1),
                     0.5 * (c.Real(G_d_ae1) - 134) * (1 / std::tan(dla1) + std::tan(dl1)) * std::cos(dl1), 1e-12);
         EXPECT_GT(c.Real(G_l_x2), 0);
         EXPECT_EQ(c.Real(G_R_x1), c.Real(G_R_e) - c.Real(G_l_x1));
       }},
      {"the pinion's blunted diameter only",
       [](const Geom& c) {
         c.Set(G_dp_ae1_i, 134);
         // These distances are given beside the lone diameter so that the check can tell the
         // fallback from a result worked out from 134.
         c.Set(G_l_x1_i, 2);
         c.Set(G_l_x2_i, 3);
       },
       [](const Geom& c) {
         EXPECT_EQ(c.Real(G_l_x1), 2);
         EXPECT_EQ(c.Real(G_l_x2), 3);
       }},
      {"the gear's blunted diameter only", [](const Geom& c) { c.Set(G_dp_ae2_i, 261); },
       [](const Geom& c) {
         EXPECT_EQ(c.Real(G_l_x1), 0);
         EXPECT_EQ(c.Real(G_l_x2), 0);
       }},
      {"both cone distances",
       [](const Geom& c) {
         c.Set(G_R_x1_i, 140);
         c.Set(G_R_x2_i, 138);
       },
       [](const Geom& c) {
         EXPECT_EQ(c.Real(G_R_x1), 140);
         EXPECT_EQ(c.Real(G_R_x2), 138);
         EXPECT_NEAR(c.Real(G_l_x2), c.Real(G_R_e) - 138, 1e-12);
       }},
      {"the pinion's cone distance only",
       [](const Geom& c) {
         c.Set(G_R_x1_i, 140);
         c.Set(G_l_x2_i, 4);
       },
       [](const Geom& c) {
         EXPECT_EQ(c.Real(G_l_x1), 0);
         // The lone 140 has no effect: the pinion keeps its default distance of 0 and is measured
         // at the outer end.
         EXPECT_EQ(c.Real(G_R_x1), c.Real(G_R_e));
         EXPECT_EQ(c.Real(G_R_x2), c.Real(G_R_e) - 4);
       }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Geom calc;
    tc.setUp(calc);
    ASSERT_EQ(calc->calculate(0), S_OK);
    tc.check(calc);
    // Whatever the inputs, no size of the measured section is worked out from an
    // input without a value.
    for (int id : {G_l_x1, G_l_x2, G_R_x1, G_R_x2, G_s_x1, G_s_x2, G_s7_x1, G_s7_x2, G_h7_ax1, G_h7_ax2, G_d_yx2,
                   G_s7_yx2, G_h7_ayx2}) {
      const double v = calc.Real(id);
      EXPECT_TRUE(std::isfinite(v) && std::fabs(v) < 1000) << id << " = " << v;
    }
  }
}

// Step numbers say where a partial run begins, and step 0 means that nothing runs. Id 0 is the
// exception among the ids: it asks for the full run and gives step 1.
TEST_F(BevelGeometryStraight, APartialRunKeepsWhatComesBeforeItsStart) {
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(0), 1);
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_d2), 6);
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_x2), 12);
  // x_n1 and x_n2 only mirror x1 and x2: they start no step.
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_x_n1), 0);
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_x_n2), 0);
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_h7_aye2), 32);
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_d_yx2), 38);
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_h7_ayx2), 40);
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_s7_x1_max), 0);
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_EPS_a), 0);
  EXPECT_EQ(CKyBevelGearGeom::StraightStartStep(G_SUM_i), 0);

  Geom calc;
  ASSERT_EQ(calc->calculate(0), S_OK);
  const double se1 = calc.Real(G_s_e1);
  // From id 49 on: the measured section from the stored tip diameters and cone distance.
  calc.Set(G_R_e, 150);
  calc.Set(G_d_ae1, 140);
  calc.Set(G_dp_ae1_i, 138);
  calc.Set(G_dp_ae2_i, 260); // below the gear's tip diameter of 261.79: blunting takes material off
  ASSERT_EQ(calc->calculate(G_h7_aye2), S_OK);
  EXPECT_EQ(calc.Real(G_R_e), 150);
  EXPECT_EQ(calc.Real(G_s_e1), se1);
  const double dl1 = calc.Real(G_DEL1);
  // The stored diameter of 140 less the blunted 138 leaves the 2 mm in this formula, so the
  // section lies about 2.13 mm inwards, at a cone distance near 147.87 mm. A recalculated tip
  // diameter or cone distance would break both this and the next check.
  EXPECT_NEAR(calc.Real(G_l_x1), 0.5 * 2 * (1 / std::tan(calc.Real(G_DEL_a1)) + std::tan(dl1)) * std::cos(dl1), 1e-12);
  EXPECT_EQ(calc.Real(G_R_x1), 150 - calc.Real(G_l_x1));
  EXPECT_NEAR(calc.Real(G_s_x1), se1 * calc.Real(G_R_x1) / 150, 1e-12);
  // An id that no step writes runs nothing.
  calc.Set(G_h7_ayx2, 99);
  // The 99 is planted in a result beforehand; any step that wrote it would overwrite the number.
  // The call still reports success although it computes nothing.
  ASSERT_EQ(calc->calculate(G_s7_x1_max), S_OK);
  EXPECT_EQ(calc.Real(G_h7_ayx2), 99);
}

// Since the tables hold one value throughout, every case expects the same thinning and tolerance,
// and only the cone distances and the report line differ. The tables are declared outside the loop
// so that they outlive each calculation.
TEST_F(BevelGeometryStraight, DeviationsComeFromTheToleranceTables) {
  BevelTableFolder tables;
  struct Case {
    const char* name;
    std::function<void(const Geom&)> setUp;
    const char16_t* report;
  };
  const Case cases[] = {
      {"the default pair: the gear's cone is steeper than the tables", [](const Geom&) {},
       u"Tooth thickness deviations: pitch cone angle 63.4349° lies beyond the tolerance tables (45°).\n"},
      {"a pair of equal gears", [](const Geom& c) { c.Set(G_z2_i, 52); }, u""},
      {"a module above the tables",
       [](const Geom& c) {
         // Equal gears put both cones at exactly 45°, which the tables still accept. That leaves
         // the module as the one reason in the report.
         c.Set(G_z2_i, 52);
         c.Set(G_m_e_i, 12);
       },
       u"Tooth thickness deviations: module 12 mm lies outside the tolerance tables (1 to 10 mm).\n"},
      {"a diameter above the tables",
       [](const Geom& c) {
         c.Set(G_z1_i, 100);
         c.Set(G_z2_i, 100);
         // A module of 9 mm is still within range, but 100 teeth give an outer diameter of 900 mm
         // and about 871 mm at mid-face, past the limit of 800. The report is built from the
         // computed diameter further down, so the case has no fixed text.
         c.Set(G_m_e_i, 9);
       },
       nullptr},
      {"a mating kind the grade does not allow",
       [](const Geom& c) {
         c.Set(G_z2_i, 52);
         EXPECT_EQ(c->setValue(KYRVariant(u"10-C"), G_Acc_i), S_OK);
       },
       u"Tooth thickness deviations: kind of mating C is not allowed for smoothness grade 10.\n"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    Geom calc;
    tc.setUp(calc);
    ASSERT_EQ(calc->calculate(0), S_OK);
    // The table values are used (and the reason named) even outside the tables' range.
    const double E = 0.030, T = 0.050;
    const double Re = calc.Real(G_R_e), R = calc.Real(G_R), Rx2 = calc.Real(G_R_x2);
    // Tolerances apply at mid-face and grow with the cone distance. For the default pair the
    // factor is 1.1642, so 0.030 and 0.080 mm become deviations of about -0.035 and -0.093 mm.
    EXPECT_EQ(calc.Real(G_s7_e1_max), Dev3(Re * E / R));
    EXPECT_EQ(calc.Real(G_s7_ce1_max), calc.Real(G_s7_e1_max));
    EXPECT_EQ(calc.Real(G_s7_e2_min), Dev3((E + T) * Re / R));
    EXPECT_EQ(calc.Real(G_s7_x2_max), Dev3(Rx2 * E / R));
    EXPECT_EQ(calc.Real(G_s7_yx2_min), calc.Real(G_s7_x2_min));
    // Both limits are negative because the tooth may only be thinner than nominal; the lower one
    // also carries the tolerance.
    EXPECT_LT(calc.Real(G_s7_e1_min), calc.Real(G_s7_e1_max));
    EXPECT_LT(calc.Real(G_s7_e1_max), 0);
    const std::u16string report = Report(calc)[u"kyr_Tolerance_Test"];
    if (tc.report) {
      EXPECT_EQ(report, tc.report);
    } else {
      KyrStringW line;
      line.Format(u"Tooth thickness deviations: pitch diameter %g mm lies beyond the tolerance tables (800 mm).\n",
                  calc.Real(G_d1));
      // Both gears exceed the limit by the same diameter, yet the report has a single line.
      EXPECT_EQ(report, std::u16string(line));
      EXPECT_GT(calc.Real(G_d1), 800);
    }
  }
}

} // namespace
