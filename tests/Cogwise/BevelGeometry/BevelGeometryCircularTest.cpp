// Circular-tooth bevel geometry: the axial tooth forms, the root angle sum of form II,
// the cutter point width on both module roads with their corrections, the limits of the
// cone angles, the tooth sizes and contact ratios of a default pair, and the allowed
// deviations.

#include "BevelTestSupport.h"

#include "BevelGear/KyBevelGearGeom.h"
#include "BevelTableFiles.h"
#include "GearMath/GearMath.h"

#include <algorithm>
#include <functional>
#include <memory>

using namespace BevelGeom;

namespace {

using Geom = CalcRef<CKyBevelGearGeom>;

class BevelGeometryCircular : public BevelFixture {};

constexpr double kMinute = M_PI / 10800;

void Circular(const Geom& calc) { calc.SetInt(G_GearType_i, 3); }

TEST_F(BevelGeometryCircular, AxialToothForms) {
  struct Case {
    const char* name;
    LONG form;
    bool tables;
    std::function<void(const Geom&)> check;
  };
  const Case cases[] = {
      {"form I: root angles by the root heights, head angles from the mating root", 1, false,
       [](const Geom& c) {
         EXPECT_NEAR(c.Real(G_TETA_f1), std::atan(c.Real(G_h_f1) / c.Real(G_R)), 1e-15);
         EXPECT_EQ(c.Real(G_TETA_a1), c.Real(G_TETA_f2));
         EXPECT_EQ(c.Real(G_TETA_a2), c.Real(G_TETA_f1));
         EXPECT_EQ(c.Real(G_TETA_fSUM), 0);
         EXPECT_EQ(c.Text(G_TETA_fSUM), u"-");
         EXPECT_EQ(c.Real(G_K_a1), 1);
         EXPECT_FALSE(c.Flag(G_K_ai_Ok));
         EXPECT_EQ(c.Real(G_DELh_a1), 0);
         EXPECT_NEAR(c.Real(G_h_ae1), c.Real(G_h_a1) + c.Real(G_l_e) * std::tan(c.Real(G_TETA_a1)), 1e-12);
         EXPECT_NEAR(c.Real(G_DEL_a1), c.Real(G_DEL1) + c.Real(G_TETA_a1), 1e-15);
       }},
      {"form II: the root angle sum shared by the displacement, head angles by the coefficients", 2, true,
       [](const Geom& c) {
         const double sum = c.Real(G_TETA_fSUM);
         const double B = c.Real(G_BETA_n), R = c.Real(G_R), a = 20 * kDeg;
         const double minutes =
             (1 - 2 * R * std::sin(B) / 400) * 10800 * std::tan(B) / (c.Real(G_z_c) * std::tan(a)) / std::sin(B);
         EXPECT_NEAR(sum, minutes * kMinute, 1e-12);
         EXPECT_NEAR(c.Real(G_TETA_f1), (0.5 - 2 * 0.2 * std::tan(a) / M_PI) * sum, 1e-15);
         EXPECT_NEAR(c.Real(G_TETA_f1) + c.Real(G_TETA_f2), sum, 1e-15);
         EXPECT_EQ(c.Real(G_K_a1), 1.1);
         EXPECT_EQ(c.Real(G_K_a2), 0.9);
         EXPECT_TRUE(c.Flag(G_K_ai_Ok));
         EXPECT_NEAR(c.Real(G_TETA_a1), 1.1 * c.Real(G_TETA_f2), 1e-15);
         EXPECT_NEAR(c.Real(G_TETA_a2), 0.9 * c.Real(G_TETA_f1), 1e-15);
         const double le = c.Real(G_l_e), b = 41;
         EXPECT_NEAR(c.Real(G_DELh_a1), (b - le) * (std::tan(c.Real(G_TETA_f2)) - std::tan(c.Real(G_TETA_a1))), 1e-12);
         EXPECT_NEAR(c.Real(G_h_a1), 1.2 * 2.5 - c.Real(G_DELh_a1), 1e-12);
       }},
      {"form II without the head angle table: nothing is worked out from the missing values", 2, false,
       [](const Geom& c) {
         EXPECT_EQ(c.Real(G_K_a1), kU);
         EXPECT_FALSE(c.Flag(G_K_ai_Ok));
         for (int id : {G_TETA_a1, G_TETA_a2, G_DELTAh_ae1, G_DELh_a2, G_h_a1, G_h_ae2, G_h_e1, G_DEL_a1, G_d_ae2, G_B1,
                        G_h7_c1, G_h7_a2, G_d_avt1, G_EPS_a, G_EPS_ALF})
           EXPECT_EQ(c.Real(id), kU) << id;
         EXPECT_EQ(c.Text(G_h_a1), u"-");
         // What does not hang on the head angles is still there.
         for (int id : {G_TETA_f1, G_h_f2, G_h_fe1, G_s_n1, G_d1, G_EPS_c, G_EPS_BETA, G_s7_n2})
           EXPECT_NE(c.Real(id), kU) << id;
       }},
      {"form III: no tooth angles", 4, false,
       [](const Geom& c) {
         for (int id : {G_TETA_f1, G_TETA_f2, G_TETA_a1, G_TETA_a2, G_TETA_fSUM, G_DELTAh_ae1, G_DELTAh_fe2})
           EXPECT_EQ(c.Real(id), 0) << id;
         EXPECT_EQ(c.Real(G_h_ae1), c.Real(G_h_a1));
         EXPECT_EQ(c.Real(G_h_fe2), c.Real(G_h_f2));
         EXPECT_EQ(c.Real(G_DEL_a1), c.Real(G_DEL1));
         EXPECT_EQ(c.Real(G_DEL_f2), c.Real(G_DEL2));
         EXPECT_EQ(c.Text(G_TETA_fSUM), u"0");
         EXPECT_EQ(c.Text(G_CogForm_i), u"III");
       }},
      {"any other form acts as form III", 7, false,
       [](const Geom& c) {
         EXPECT_EQ(c.Real(G_TETA_a1), 0);
         EXPECT_EQ(c.Real(G_DEL_f1), c.Real(G_DEL1));
       }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::unique_ptr<BevelTableFolder> tables;
    std::unique_ptr<NoTableFolder> none;
    if (tc.tables)
      tables = std::make_unique<BevelTableFolder>();
    else
      none = std::make_unique<NoTableFolder>();
    Geom calc;
    Circular(calc);
    calc.SetInt(G_CogForm_i, tc.form);
    calc.Set(G_d_0_i, 400); // a cutter head to the pair's size
    ASSERT_EQ(calc->calculate(0), S_OK);
    tc.check(calc);
    // The heights add up whatever the form.
    if (calc.Real(G_h_ae1) != kU) {
      EXPECT_NEAR(calc.Real(G_h_e1), calc.Real(G_h_ae1) + calc.Real(G_h_fe1), 1e-12);
    }
  }
}

TEST_F(BevelGeometryCircular, FormTwoWithoutSpiralKeepsTheRootSumWithin900Minutes) {
  const struct {
    double z1, z2;
    bool capped;
  } pairs[] = {{52, 104, false}, {20, 30, false}, {10, 12, true}, {6, 9, true}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(::testing::Message() << p.z1 << "/" << p.z2);
    Geom calc;
    Circular(calc);
    calc.SetInt(G_CogForm_i, 2);
    calc.Set(G_BETA_n_i, 0);
    calc.Set(G_z1_i, p.z1);
    calc.Set(G_z2_i, p.z2);
    calc.Set(G_b_i, 0.25 * 0.5 * 2.5 * std::hypot(p.z1, p.z2) / std::cos(0.0));
    ASSERT_EQ(calc->calculate(0), S_OK);
    const double minutes = calc.Real(G_TETA_fSUM) / kMinute;
    const double free = 10800 / (calc.Real(G_z_c) * std::tan(20 * kDeg));
    EXPECT_LE(minutes, 900 + 1e-9);
    EXPECT_NEAR(minutes, std::min(free, 900.0), 1e-9);
    EXPECT_EQ(free > 900, p.capped);
  }
}

TEST_F(BevelGeometryCircular, TheCutterPointWidthIsAStandardOne) {
  const struct {
    const char* name;
    double mn, mte, thinning;
  } cases[] = {
      {"mean module, no thinning", 2.5, kU, 0},  {"mean module, thinning", 4, kU, 0.08},
      {"mean module 1.75", 1.75, kU, 0},         {"outer module 3", kU, 3, 0},
      {"outer module 5, thinning", kU, 5, 0.05}, {"outer module 8", kU, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Geom calc;
    Circular(calc);
    calc.SetInt(G_FinishingMethod_i, 1);
    calc.Set(G_m_n_i, c.mn);
    calc.Set(G_m_te_i, c.mte);
    calc.Set(G_x_TAU1_i, c.thinning);
    calc.Set(G_x_TAU2_i, -c.thinning);
    ASSERT_EQ(calc->calculate(0), S_OK);
    const double w2 = calc.Real(G_W2), w2f = calc.Real(G_W2_f);
    EXPECT_NE(std::find(kCutterPointWidths.begin(), kCutterPointWidths.end(), w2), kCutterPointWidths.end()) << w2;
    EXPECT_EQ(w2, NearestCutterPointWidth(w2f));
    for (double w : kCutterPointWidths)
      EXPECT_LE(std::fabs(w2 - w2f), std::fabs(w - w2f) + 1e-12) << w;
    const double H = 2 * 1.2 * std::tan(20 * kDeg);
    if (c.mn != kU) {
      EXPECT_NEAR(w2f, (M_PI / 2 - H + c.thinning) * c.mn, 1e-12);
    } else {
      EXPECT_NEAR(w2f,
                  (M_PI / 2 - H + c.thinning) * (c.mte - calc.Real(G_b_i) / calc.Real(G_z_c)) * std::cos(35 * kDeg),
                  1e-12);
    }
  }
}

TEST_F(BevelGeometryCircular, TheMeanModuleRoad) {
  const double H = 2 * 1.2 * std::tan(20 * kDeg);
  {
    SCOPED_TRACE("one-side finishing");
    Geom calc;
    Circular(calc);
    ASSERT_EQ(calc->calculate(0), S_OK);
    EXPECT_EQ(calc.Real(G_W2_f), kU);
    EXPECT_EQ(calc.Real(G_W2), kU);
    EXPECT_FALSE(calc.Flag(G_x_TAU1_0_W2Test));
    EXPECT_FALSE(calc.Flag(G_x_TAU1_N0_W2Test));
    EXPECT_EQ(calc.Real(G_m_n), 2.5);
    EXPECT_EQ(calc.Real(G_DELh_f), 0);
    EXPECT_EQ(calc.Real(G_BETA_n), 35 * kDeg);
    EXPECT_NEAR(calc.Real(G_R), 0.5 * 2.5 * calc.Real(G_z_c) / std::cos(35 * kDeg), 1e-12);
    EXPECT_EQ(calc.Real(G_l_e), 20.5);
    EXPECT_EQ(calc.Real(G_R_e), calc.Real(G_R) + 20.5);
    EXPECT_EQ(calc.Real(G_m_te), 2 * calc.Real(G_R_e) / calc.Real(G_z_c));
  }
  // Two-side finishing: whether the module or the thinning follows the cutter.
  for (const double mn : {1.5, 1.75, 2.0, 2.25, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 7.0}) {
    for (const double thinning : {0.0, 0.1}) {
      SCOPED_TRACE(::testing::Message() << "m_n " << mn << ", thinning " << thinning);
      Geom calc;
      Circular(calc);
      calc.SetInt(G_FinishingMethod_i, 1);
      calc.Set(G_m_n_i, mn);
      calc.Set(G_x_TAU1_i, thinning);
      calc.Set(G_x_TAU2_i, -thinning);
      ASSERT_EQ(calc->calculate(0), S_OK);
      const double gap = calc.Real(G_W2_f) - calc.Real(G_W2), w2 = calc.Real(G_W2);
      const bool test1 = thinning == 0 && -0.02 * mn <= gap && gap <= 0.06 * mn;
      const bool test2 = thinning != 0 && mn >= 2 && -0.05 * mn <= gap && gap <= 0.05 * mn;
      EXPECT_EQ(calc.Flag(G_x_TAU1_0_W2Test), test1);
      EXPECT_EQ(calc.Flag(G_x_TAU1_N0_W2Test), test2);
      if ((thinning == 0 && !test1) || (thinning != 0 && mn >= 2 && !test2))
        EXPECT_NEAR(calc.Real(G_m_n), w2 / (M_PI / 2 - H + thinning), 1e-12);
      else
        EXPECT_EQ(calc.Real(G_m_n), mn);
      EXPECT_NEAR(calc.Real(G_DELh_f), test1 ? 0.5 * gap / std::tan(20 * kDeg) : 0, 1e-15);
      EXPECT_NEAR(calc.Real(G_x_TAU1), test2 ? w2 / mn - M_PI / 2 + H : thinning, 1e-15);
      EXPECT_EQ(calc.Real(G_x_TAU2), -calc.Real(G_x_TAU1));
      EXPECT_EQ(calc.Real(G_x_TAU1_f), thinning);
    }
  }
}

TEST_F(BevelGeometryCircular, TheOuterModuleRoad) {
  const double H = 2 * 1.2 * std::tan(20 * kDeg);
  const double Bn = 35 * kDeg;
  {
    SCOPED_TRACE("one-side finishing: no correction");
    Geom calc;
    Circular(calc);
    calc.Set(G_m_n_i, kU);
    calc.Set(G_m_te_i, 3);
    calc.Set(G_x_TAU1_i, 0.04);
    calc.Set(G_x_TAU2_i, -0.04);
    ASSERT_EQ(calc->calculate(0), S_OK);
    EXPECT_EQ(calc.Real(G_x_TAU1), 0.04);
    EXPECT_EQ(calc.Real(G_BETA_n), Bn);
    EXPECT_EQ(calc.Real(G_K_l), 1);
    EXPECT_TRUE(calc.Flag(G_W2_Ok));
    EXPECT_EQ(calc.Real(G_m_te), 3);
    EXPECT_EQ(calc.Real(G_m_n), Round3((3 - 41 / calc.Real(G_z_c)) * std::cos(Bn)));
    EXPECT_EQ(calc.Real(G_R_e), 0.5 * calc.Real(G_z_c) * 3);
    EXPECT_NEAR(calc.Real(G_R), calc.Real(G_m_n) * calc.Real(G_z_c) / (2 * std::cos(Bn)), 1e-12);
    EXPECT_EQ(calc.Real(G_l_e), calc.Real(G_R_e) - calc.Real(G_R));
    EXPECT_EQ(calc.Real(G_xp_TAU1), kU);
  }
  {
    SCOPED_TRACE("taken from another analysis: no correction");
    Geom calc;
    Circular(calc);
    calc.SetInt(G_FinishingMethod_i, 1);
    calc.Set(G_m_n_i, kU);
    calc.Set(G_m_te_i, 3);
    KYRVariant parent;
    parent.SetWorkId(kyrWorkID(GUID{7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}}));
    ASSERT_EQ(calc->setValue(parent, G_ParentID), S_OK);
    ASSERT_EQ(calc->calculate(0), S_OK);
    for (int id : {G_xp_TAU1, G_BETAp_n, G_Kp_l})
      EXPECT_EQ(calc.Real(id), kU) << id;
    EXPECT_EQ(calc.Real(G_x_TAU1), 0);
    EXPECT_EQ(calc.Real(G_BETA_n), Bn);
    EXPECT_EQ(calc.Real(G_K_l), 1);
    EXPECT_TRUE(calc.Flag(G_W2_Ok));
    EXPECT_EQ(calc.Real(G_m_n), Round3((3 - 41 / calc.Real(G_z_c)) * std::cos(Bn)));
  }
  // Stand-alone with two-side finishing: the thickness coefficient moves at most 0.05
  // towards the cutter, then the spiral angle at most 3 degrees, then K_l at most 0.2.
  bool thicknessFitted = false, angleCorrected = false;
  for (double mte = 2; mte <= 8.001; mte += 0.05) {
    SCOPED_TRACE(::testing::Message() << "m_te " << mte);
    Geom calc;
    Circular(calc);
    calc.SetInt(G_FinishingMethod_i, 1);
    calc.Set(G_m_n_i, kU);
    calc.Set(G_m_te_i, mte);
    ASSERT_EQ(calc->calculate(0), S_OK);
    const double zc = calc.Real(G_z_c), w2 = calc.Real(G_W2);
    const double wanted = w2 / ((mte - 41 / zc) * std::cos(Bn)) - M_PI / 2 + H;
    EXPECT_NEAR(calc.Real(G_xp_TAU1), wanted, 1e-12);
    const bool fits = std::fabs(wanted) <= 0.05;
    const double x = fits ? wanted : (wanted > 0 ? 0.05 : -0.05);
    EXPECT_NEAR(calc.Real(G_x_TAU1), std::floor(x / 0.01 + 0.5) * 0.01, 1e-12);
    EXPECT_NEAR(calc.Real(G_x_TAU2), std::floor(-x / 0.01 + 0.5) * 0.01, 1e-12);
    if (fits) {
      thicknessFitted = true;
      EXPECT_FALSE(calc.Flag(G_BETA_n_CorNeed));
      EXPECT_FALSE(calc.Flag(G_K_l_CorNeed));
      EXPECT_EQ(calc.Real(G_BETA_n), Bn);
      EXPECT_EQ(calc.Real(G_K_l), 1);
    } else {
      angleCorrected = true;
      const double G = M_PI / 2 - H + calc.Real(G_x_TAU1);
      const double angle = std::acos(w2 / (G * (mte - 41 / zc)));
      EXPECT_NEAR(calc.Real(G_BETAp_n), angle, 1e-12);
      const double limited = std::fabs(angle - Bn) <= 3 * kDeg ? angle : (angle > Bn ? Bn + 3 * kDeg : Bn - 3 * kDeg);
      EXPECT_NEAR(calc.Real(G_BETA_n), limited, 1e-10);
      EXPECT_EQ(calc.Flag(G_K_l_CorNeed), std::fabs(angle - Bn) > 3 * kDeg);
      if (calc.Flag(G_K_l_CorNeed)) {
        const double kl = (mte - w2 / (G * std::cos(calc.Real(G_BETA_n)))) * zc / 41;
        EXPECT_NEAR(calc.Real(G_Kp_l), kl, 1e-10);
        EXPECT_EQ(calc.Flag(G_W2_Ok), std::fabs(kl - 1) <= 0.2);
        EXPECT_EQ(calc.Real(G_K_l), calc.Flag(G_W2_Ok) ? calc.Real(G_Kp_l) : 1);
      }
    }
    EXPECT_EQ(calc.Real(G_m_n), Round3((mte - calc.Real(G_K_l) * 41 / zc) * std::cos(calc.Real(G_BETA_n))));
  }
  EXPECT_TRUE(thicknessFitted);
  EXPECT_TRUE(angleCorrected);
}

TEST_F(BevelGeometryCircular, PitchConeAnglesStayWithin5And85Degrees) {
  Geom calc;
  Circular(calc);
  calc.Set(G_z1_i, 10);
  calc.Set(G_z2_i, 200);
  calc.Set(G_SUM_i, 60 * kDeg);
  calc.Set(G_b_i, 20);
  ASSERT_EQ(calc->calculate(0), S_OK);
  const double free = std::atan(std::sin(60 * kDeg) / (std::cos(60 * kDeg) + 20));
  EXPECT_LT(free, 5 * kDeg);
  EXPECT_NEAR(calc.Real(G_DEL1), 5 * kDeg, 1e-10);
  EXPECT_NEAR(calc.Real(G_DEL2), 60 * kDeg - free, 1e-15); // from the unlimited pinion angle
  calc.Set(G_SUM_i, 90 * kDeg);
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_NEAR(calc.Real(G_DEL1), 5 * kDeg, 1e-10);
  EXPECT_NEAR(calc.Real(G_DEL2), 85 * kDeg, 1e-10);
}

TEST_F(BevelGeometryCircular, TheDefaultPairsToothSizesAndContactRatios) {
  BevelTableFolder tables;
  for (const LONG finishing : {0L, 1L}) {
    SCOPED_TRACE(::testing::Message() << "finishing " << finishing);
    Geom calc;
    Circular(calc);
    calc.SetInt(G_FinishingMethod_i, finishing);
    calc.Set(G_d_0_i, 250); // a cutter head to the pair's size (100 mm points the tips)
    ASSERT_EQ(calc->calculate(0), S_OK);
    const double mn = calc.Real(G_m_n), B = calc.Real(G_BETA_n), R = calc.Real(G_R), Re = calc.Real(G_R_e);
    const double a = 20 * kDeg, b = 41;
    // Thicknesses: the two teeth fill one pitch.
    EXPECT_NEAR(calc.Real(G_s_n1) + calc.Real(G_s_n2), M_PI * mn, 1e-12);
    EXPECT_NEAR(calc.Real(G_s_te1) + calc.Real(G_s_te2), M_PI * mn * Re / (R * std::cos(B)), 1e-12);
    EXPECT_NEAR(calc.Real(G_s_ti1) + calc.Real(G_s_ti2), M_PI * mn * (Re - b) / (R * std::cos(B)), 1e-12);
    // The height to the constant chord lies below the tip.
    for (int gear = 0; gear < 2; ++gear) {
      const double ha = calc.Real(gear ? G_h_a2 : G_h_a1), sn = calc.Real(gear ? G_s_n2 : G_s_n1);
      EXPECT_EQ(calc.Real(gear ? G_h7_c2 : G_h7_c1), Round3(ha - 0.25 * sn * std::sin(2 * a)));
      EXPECT_LT(calc.Real(gear ? G_h7_c2 : G_h7_c1), ha);
      EXPECT_NEAR(calc.Real(gear ? G_s7_c2 : G_s7_c1), std::cos(a) * std::cos(a) * sn, 1e-12);
    }
    // Heights and cones.
    EXPECT_NEAR(calc.Real(G_h_e1), calc.Real(G_h_ae1) + calc.Real(G_h_fe1), 1e-12);
    EXPECT_NEAR(calc.Real(G_d1), 52 * mn / std::cos(B), 1e-9);
    EXPECT_NEAR(calc.Real(G_d_e2), 104 * calc.Real(G_m_te), 1e-9);
    for (int id : {G_DEL1, G_DEL2, G_DEL_a1, G_DEL_a2, G_DEL_f1, G_DEL_f2}) {
      EXPECT_GE(calc.Real(id), 5 * kDeg) << id;
      EXPECT_LE(calc.Real(id), 85 * kDeg) << id;
    }
    // Spiral angles grow from the inner to the outer end; the measured section lies at
    // least at its smallest distance.
    EXPECT_LT(calc.Real(G_BETA_ni), B + 1e-12);
    EXPECT_GT(calc.Real(G_BETA_ne), B - 1e-12);
    EXPECT_EQ(calc.Real(G_l_x1), std::max(calc.Real(G_lp_x1), calc.Real(G_lpp_x1)));
    EXPECT_GE(calc.Real(G_l_x2), calc.Real(G_lp_x2));
    EXPECT_EQ(calc.Real(G_R_x1), Re - calc.Real(G_l_x1));
    // The tips are not pointed.
    for (int id : {G_s_nae1, G_s_nae2, G_s_nai1, G_s_nai2, G_s_star_na1, G_s_star_na2})
      EXPECT_GT(calc.Real(id), 0) << id;
    EXPECT_NEAR(calc.Real(G_K_GAM1), calc.Real(G_s_nae1) / calc.Real(G_s_nai1), 1e-12);
    // Contact ratios.
    const double at = std::atan(std::tan(a) / std::cos(B));
    EXPECT_NEAR(calc.Real(G_a_t), at, 1e-15);
    const double zv1 = 52 / std::cos(calc.Real(G_DEL1)), zv2 = 104 / std::cos(calc.Real(G_DEL2));
    const auto part = [&](double zv, double ha) {
      return std::sqrt(std::pow(0.5 * zv + ha * std::cos(B) / mn, 2) - std::pow(0.5 * zv * std::cos(at), 2)) /
             (M_PI * std::cos(at));
    };
    EXPECT_NEAR(calc.Real(G_EPS_a), part(zv1, calc.Real(G_h_a1)), 1e-9);
    EXPECT_NEAR(calc.Real(G_EPS_b), part(zv2, calc.Real(G_h_a2)), 1e-9);
    EXPECT_NEAR(calc.Real(G_EPS_c), 0.5 * (zv1 + zv2) * std::tan(at) / M_PI, 1e-9);
    EXPECT_NEAR(calc.Real(G_EPS_ALF), calc.Real(G_EPS_a) + calc.Real(G_EPS_b) - calc.Real(G_EPS_c), 1e-12);
    EXPECT_GT(calc.Real(G_EPS_ALF), 1);
    EXPECT_LT(calc.Real(G_EPS_ALF), 2);
    EXPECT_NEAR(calc.Real(G_EPS_BETA), b * std::sin(B) / (M_PI * mn), 1e-12);
    EXPECT_GT(calc.Real(G_EPS_BETA), 1);
    // Deviations: of the mean section as they are, of the measured one scaled.
    const double E = 0.030, T = 0.050;
    EXPECT_EQ(calc.Real(G_s7_n1_max), Dev3(E));
    EXPECT_EQ(calc.Real(G_s7_c1_max), Dev3(E));
    EXPECT_EQ(calc.Real(G_s7_n2_min), Dev3(E + T));
    EXPECT_EQ(calc.Real(G_s7_ny2_min), Dev3(E + T));
    EXPECT_EQ(calc.Real(G_s7_x1_max), Dev3(calc.Real(G_R_x1) * E / R));
    EXPECT_EQ(calc.Real(G_s7_nyx2_min), Dev3((E + T) * calc.Real(G_R_x2) / R));
  }
}

TEST_F(BevelGeometryCircular, OutOfRangeToleranceLookupsAreReported) {
  BevelTableFolder tables;
  Geom calc;
  Circular(calc);
  calc.Set(G_z2_i, 52);
  calc.Set(G_m_n_i, 11);
  calc.Set(G_b_i, 100);
  calc.Set(G_d_0_i, 1000);
  ASSERT_EQ(calc->calculate(0), S_OK);
  EXPECT_EQ(calc.Real(G_s7_n1_max), Dev3(0.030)); // the table's value, with its reason in the report
  EXPECT_EQ(Report(calc)[u"kyr_Tolerance_Test"],
            u"Tooth thickness deviations: module 11 mm lies outside the tolerance tables (1 to 10 mm).\n");
}

TEST_F(BevelGeometryCircular, PartialRunsEnterTheRoadAfterTheirStep) {
  Geom calc;
  Circular(calc);
  ASSERT_EQ(calc->calculate(0), S_OK);
  // Mean-module road: an edited outer cone distance gives l_e and m_te again.
  calc.Set(G_R_e, 200);
  const double R = calc.Real(G_R);
  ASSERT_EQ(calc->calculate(G_R_e), S_OK);
  EXPECT_EQ(calc.Real(G_R_e), 200);
  EXPECT_EQ(calc.Real(G_R), R);
  EXPECT_EQ(calc.Real(G_l_e), 200 - R);
  EXPECT_EQ(calc.Real(G_m_te), 400 / calc.Real(G_z_c));
  EXPECT_NEAR(calc.Real(G_d_e1), 52 * 400 / calc.Real(G_z_c), 1e-9); // the tooth phase ran after it
  // An edited outer module gives R_e and l_e before the tooth phase.
  calc.Set(G_m_te, 3.5);
  ASSERT_EQ(calc->calculate(G_m_te), S_OK);
  EXPECT_EQ(calc.Real(G_R_e), 0.5 * 3.5 * calc.Real(G_z_c));
  EXPECT_EQ(calc.Real(G_l_e), calc.Real(G_R_e) - R);
  // An edited contact ratio part: only what follows it.
  calc.Set(G_EPS_a, 1);
  ASSERT_EQ(calc->calculate(G_EPS_a), S_OK);
  EXPECT_EQ(calc.Real(G_EPS_a), 1);
  EXPECT_EQ(calc.Real(G_EPS_ALF), 1 + calc.Real(G_EPS_b) - calc.Real(G_EPS_c));
  // An id of the outer-module road starts the tooth phase on this road.
  calc.Set(G_h_f1, 9);
  ASSERT_EQ(calc->calculate(G_K_l), S_OK);
  EXPECT_NE(calc.Real(G_h_f1), 9);
}

} // namespace

// Every tooth kind other than straight is worked as circular: kinds 1 (helical) and 2
// (herring-bone) give the values, the display texts and the captions (tooth angles in
// minutes) of kind 3, on both module roads and with both finishings. The circular steps read
// nothing that only kind 3 sets.
TEST_F(BevelGeometryCircular, ToothKindsOneAndTwoAreWorkedAsCircular) {
  struct Road {
    const char* name;
    double meanModule, outerModule;
    LONG finishing;
  };
  const Road roads[] = {
      {"mean module, one-side", 2.5, kU, 0},
      {"mean module, two-side", 2.5, kU, 1},
      {"outer module, two-side", kU, 3, 1},
  };
  const auto prepare = [](const Geom& calc, LONG kind, const Road& road) {
    calc.SetInt(G_GearType_i, kind);
    calc.Set(G_m_n_i, road.meanModule);
    calc.Set(G_m_te_i, road.outerModule);
    calc.SetInt(G_FinishingMethod_i, road.finishing);
  };
  for (const Road& road : roads) {
    Geom circular;
    prepare(circular, 3, road);
    ASSERT_EQ(circular->calculate(0), S_OK) << road.name;
    for (const LONG kind : {1, 2}) {
      SCOPED_TRACE(std::string(road.name) + ", kind " + std::to_string(kind));
      Geom calc;
      prepare(calc, kind, road);
      ASSERT_EQ(calc->calculate(0), S_OK);
      for (const int id : calc.Group(KYRCLC_GROUP_COMPUTED)) {
        const KYRVariant value = calc.Value(id), expected = circular.Value(id);
        ASSERT_EQ(value.GetType(), expected.GetType()) << id;
        if (value.GetType() == KYRVT_DOUBLE)
          EXPECT_EQ(value.GetDouble(), expected.GetDouble()) << id;
        else
          EXPECT_EQ(Geom::DisplayText(value), Geom::DisplayText(expected)) << id;
        EXPECT_EQ(calc.Text(id), circular.Text(id)) << id;
        EXPECT_EQ(calc.Caption(id), circular.Caption(id)) << id;
      }
      EXPECT_EQ(calc.Caption(G_TETA_f1), u"Angle of tooth root (in minutes)");
    }
  }
  // Except for a pair that does not reduce speed, where the thickness change coefficient
  // names gear type 3: circular teeth get none, kinds 1 and 2 the one of a spiral angle
  // up to 40°, 0.11 + 0.01 (u - 2.5), with u = 48 / 19 at the right shaft angle.
  const auto nonReducing = [](const Geom& calc, LONG kind) {
    calc.SetInt(G_GearType_i, kind);
    calc.Set(G_z1_i, 19);
    calc.Set(G_z2_i, 48);
    calc.Set(G_x_TAU1_i, kU);
    calc.Set(G_x_TAU2_i, kU);
    calc.SetFlag(G_Reducing_i, false);
  };
  Geom circular;
  nonReducing(circular, 3);
  ASSERT_EQ(circular->calculate(0), S_OK);
  EXPECT_EQ(circular.Value(G_x_TAU1).GetDouble(), 0);
  for (const LONG kind : {1, 2}) {
    SCOPED_TRACE("not reducing, kind " + std::to_string(kind));
    Geom calc;
    nonReducing(calc, kind);
    ASSERT_EQ(calc->calculate(0), S_OK);
    EXPECT_NEAR(calc.Value(G_x_TAU1).GetDouble(), 0.1102631578947368, 1e-15);
    EXPECT_NEAR(calc.Value(G_x_TAU2).GetDouble(), -0.1102631578947368, 1e-15);
  }
}
