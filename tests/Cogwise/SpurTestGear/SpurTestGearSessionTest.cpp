// A user's validation session in kyhost: a pair of the user's, its geometry, its
// strength results, its measurement data and the report.

#include "SpurTestGearSupport.h"

namespace {

TEST(SpurTestGearSession, ChecksAUsersPair) {
  // z 25/78, m 2.5, 12°, x 0.3/−0.1, backlash-free at this centre distance.
  const double aw = MeshCentreDistance(25, 78, 0.3, -0.1, 12 * kDeg, 2.5);
  char set[64];
  std::snprintf(set, sizeof set, "calc set kyr_a_w_i %.17g\n", aw);
  const KyhostRun run =
      RunKyhost(std::string("load Cogwise\n"
                            "calc new {00000009-000A-AAAA-AAAA-050B00000000}\n"
                            "calc set kyr_GearType_i 1\n"
                            "calc set kyr_z1_i 25\n"
                            "calc set kyr_z2_i 78\n"
                            "calc set kyr_m_i 2.5\n"
                            "calc set kyr_x1_i 0.3\n"
                            "calc set kyr_x2_i -0.1\n"
                            "calc set kyr_BETA_i 0.20943951023931953\n"
                            "calc set kyr_b1_i 45\n"
                            "calc set kyr_b2_i 40\n"
                            "calc set kyr_n2_i 320\n"
                            "calc set kyr_T2_i 450\n"
                            "calc set kyr_Accuracy_i 8-B\n"
                            "calc set kyr_AutoAcc_i false\n"
                            "calc set kyr_Modified_i false\n") +
                set +
                "calc calculate\n"
                "calc print kyr_u kyr_d1 kyr_d2 kyr_d_w1 kyr_d_w2 kyr_a_tw kyr_d_a1 kyr_d_a2 "
                "kyr_d_b1 kyr_EPS_a kyr_EPS_BETA kyr_F_t kyr_SIG_H kyr_SIG_HP kyr_D_H kyr_SIG_F1 "
                "kyr_SIG_F2 kyr_SIG_FP1 kyr_SIG_FP2 kyr_D_F1 kyr_D_F2 kyr_Acc kyr_z_W1 kyr_W1 "
                "kyr_M1 kyr_FullAcc\n"
                "calc print kyr_W1_min kyr_W1_max kyr_W_m1_min kyr_W_m1_max kyr_s_c1_min kyr_s_c1_max kyr_M1_min "
                "kyr_M1_max\n"
                "calc show kyr_a_tw kyr_W1_min kyr_M1_Valid kyr_FullAcc\n"
                "calc report\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  const double beta = 12 * kDeg, at = std::atan(std::tan(kAlpha) / std::cos(beta));
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_u"), 78.0 / 25, 1e-15);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_d1"), 2.5 * 25 / std::cos(beta), 1e-12);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_d2"), 2.5 * 78 / std::cos(beta), 1e-12);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_d_w1") + PrintedNumber(run.out, "kyr_d_w2"), 2 * aw, 1e-9);
  const double atw = PrintedNumber(run.out, "kyr_a_tw");
  EXPECT_NEAR(std::tan(atw) - atw, 2 * 0.2 * std::tan(kAlpha) / 103 + std::tan(at) - at, 1e-12);
  // Tip diameters of a pair at its backlash-free distance: d_a = d + 2 m (1 + x − Δy).
  const double dy = 0.2 - (std::cos(at) / std::cos(atw) - 1) * 103 / (2 * std::cos(beta));
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_d_a1"), 2.5 * 25 / std::cos(beta) + 2 * 2.5 * (1.3 - dy), 1e-9);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_d_a2"), 2.5 * 78 / std::cos(beta) + 2 * 2.5 * (0.9 - dy), 1e-9);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_F_t"), 2000 * 450 / PrintedNumber(run.out, "kyr_d_w2"), 1e-9);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_D_H"),
              100 * PrintedNumber(run.out, "kyr_SIG_H") / PrintedNumber(run.out, "kyr_SIG_HP"), 1e-9);
  EXPECT_GT(PrintedNumber(run.out, "kyr_EPS_a"), 1);
  EXPECT_EQ(PrintedNumber(run.out, "kyr_Acc"), 8);
  EXPECT_NE(run.out.find("kyr_FullAcc = 8-B\n"), std::string::npos);
  char line[96];
  std::snprintf(line, sizeof line, "kyr_a_tw = %g\n", atw * 180 / kPi);
  EXPECT_NE(run.out.find(line), std::string::npos) << run.out;
  // 8-B with the shipped tables: every limit deviation is a number, the lower below the upper,
  // and neither above the nominal size.
  for (const char* measure : {"kyr_W1", "kyr_W_m1", "kyr_s_c1", "kyr_M1"}) {
    SCOPED_TRACE(measure);
    const double low = PrintedNumber(run.out, std::string(measure) + "_min");
    const double high = PrintedNumber(run.out, std::string(measure) + "_max");
    EXPECT_TRUE(std::isfinite(low) && low != KYRCLC_UNDEFINED) << low;
    EXPECT_TRUE(std::isfinite(high) && high != KYRCLC_UNDEFINED) << high;
    EXPECT_LT(low, high);
    EXPECT_LE(high, 0);
  }
  EXPECT_EQ(run.out.find("kyr_W1_min = -\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_M1_Valid = recommended\n"), std::string::npos);
  EXPECT_NE(run.out.find("Type of gears: Helical-teeth.\nAngle of teeth inclination: 12°.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Numbers of teeth:\t\t\t25\t\t78\n"), std::string::npos);
  EXPECT_NE(run.out.find("Degree of accuracy of gears: 8-B.\n"), std::string::npos);
  EXPECT_EQ(run.out.find("the tolerance tables"), std::string::npos); // the shipped tables were found
  EXPECT_EQ(run.out.find("[kyr_"), std::string::npos);
}

} // namespace

// Two users' gears with the shipped tolerance tables: every limit deviation worked out by
// hand from the standard's tables (µm, tests/data/Cogwise/spur-gear-tolerances.md).
struct ToleranceCase {
  const char* what;
  const char* accuracy;
  int type;
  double z1, z2, m, betaDeg;
  // Per gear: F_r (table 6) and its runout class, E_cs and T_c (tables 20, 21), E_Ws / E_Wms I,
  // E_Wms II, T_W, T_Wm (tables 16 to 19).
  struct Gear {
    double d, Fr;
    const char* runoutClass;
    double Ecs, Tc, EWs, EWms2, TW, TWm;
  } gear[2];
};

const ToleranceCase kToleranceCases[] = {
    // Straight teeth, 7-C (tolerance letter c by default), m 3: d1 60, d2 150.
    // Pinion: F_r 36 (d ≤ 125, m ≤ 3.5), class 32-40; mating class C 7, d ≤ 80.
    // Gear: F_r 50 (125-400), on the edge of the class 40-50; d 125-180.
    {"spur 7-C",
     "7-C",
     0,
     20,
     50,
     3,
     0,
     {{60, 36, "32-40", 60, 70, 55, 9, 70, 50}, {150, 50, "40-50", 80, 90, 70, 11, 80, 60}}},
    // Helical teeth 12°, 9-B with tolerance letter a, m 5: d1 153.35, d2 460.06.
    // Pinion: F_r 100 (125-400, 3.5-6.3), on the edge of the class 80-100; mating class B 9,
    // d 125-180. Gear: F_r 112 (400-800), class 100-125; d 400-500.
    {"helical 9-Ba",
     "9-Ba",
     1,
     30,
     90,
     5,
     12,
     {{5 * 30 / std::cos(12 * kDeg), 100, "80-100", 160, 220, 140, 22, 200, 150},
      {5 * 90 / std::cos(12 * kDeg), 112, "100-125", 250, 250, 250, 25, 250, 180}}},
};

TEST(SpurTestGearSession, LimitDeviationsFromTheStandardsTables) {
  for (const ToleranceCase& c : kToleranceCases) {
    SCOPED_TRACE(c.what);
    const double beta = c.type == 0 ? 0 : c.betaDeg * kDeg;
    const double aw = MeshCentreDistance(c.z1, c.z2, 0, 0, beta, c.m);
    char set[512];
    std::snprintf(set, sizeof set,
                  "calc set kyr_GearType_i %d\ncalc set kyr_z1_i %g\ncalc set kyr_z2_i %g\ncalc set kyr_m_i %g\n"
                  "calc set kyr_BETA_i %.17g\ncalc set kyr_a_w_i %.17g\ncalc set kyr_Accuracy_i %s\n",
                  c.type, c.z1, c.z2, c.m, beta, aw, c.accuracy);
    const KyhostRun run = RunKyhost(std::string("load Cogwise\n"
                                                "calc new {00000009-000A-AAAA-AAAA-050B00000000}\n"
                                                "calc set kyr_x1_i 0\n"
                                                "calc set kyr_x2_i 0\n"
                                                "calc set kyr_b1_i 60\n"
                                                "calc set kyr_b2_i 55\n"
                                                "calc set kyr_AutoAcc_i false\n"
                                                "calc set kyr_Modified_i false\n") +
                                    set +
                                    "calc calculate\n"
                                    "calc print kyr_d1 kyr_d2 kyr_D1 kyr_D2 "
                                    "kyr_s_c1_max kyr_s_c1_min kyr_s_c2_max kyr_s_c2_min "
                                    "kyr_W1_max kyr_W1_min kyr_W2_max kyr_W2_min "
                                    "kyr_W_m1_max kyr_W_m1_min kyr_W_m2_max kyr_W_m2_min "
                                    "kyr_M1_max kyr_M1_min kyr_M2_max kyr_M2_min\n"
                                    "calc report\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    ASSERT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
    // The tables were found: the report has no note of missing ones.
    EXPECT_EQ(run.out.find("are missing"), std::string::npos) << run.out;
    const double at = std::atan(std::tan(kAlpha) / std::cos(beta));
    const double betaB = std::asin(std::sin(beta) * std::cos(kAlpha));
    const double z[2] = {c.z1, c.z2};
    for (int i = 0; i < 2; ++i) {
      const ToleranceCase::Gear& g = c.gear[i];
      SCOPED_TRACE(testing::Message() << (i ? "gear" : "pinion") << ", F_r " << g.Fr << " in class " << g.runoutClass);
      const std::string n = i ? "2" : "1";
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_d" + n), g.d, 1e-9);
      // Constant chord: max −E_cs, min −(E_cs + T_c).
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_s_c" + n + "_max"), -g.Ecs / 1000, 1e-12);
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_s_c" + n + "_min"), -(g.Ecs + g.Tc) / 1000, 1e-12);
      // Common normal: max −E_Ws, min −(E_Ws + T_W).
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_W" + n + "_max"), -g.EWs / 1000, 1e-12);
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_W" + n + "_min"), -(g.EWs + g.TW) / 1000, 1e-12);
      // Mean common normal: E_Wms = E_Wms I + E_Wms II; min adds T_Wm.
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_W_m" + n + "_max"), -(g.EWs + g.EWms2) / 1000, 1e-12);
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_W_m" + n + "_min"), -(g.EWs + g.EWms2 + g.TWm) / 1000, 1e-12);
      // Over rollers: the mean-normal deviations across the roller, cos β_b sin α_D, to
      // 0.001 mm, with α_D the pressure angle at the roller's centre:
      // inv α_D = D / (d_b cos β_b) − π / (2 z) + inv α_t.
      const double D = PrintedNumber(run.out, i ? "kyr_D2" : "kyr_D1");
      const double db = g.d * std::cos(at);
      double aD = 0.0;
      {
        const double target = D / (db * std::cos(betaB)) - kPi / (2 * z[i]) + std::tan(at) - at;
        double low = 0, high = 1.5;
        for (int k = 0; k < 200; ++k) {
          const double mid = (low + high) / 2;
          (std::tan(mid) - mid < target ? low : high) = mid;
        }
        aD = (low + high) / 2;
      }
      const double across = std::cos(betaB) * std::sin(aD);
      const double mMax = -std::round((g.EWs + g.EWms2) / across) / 1000;
      const double mMin = -std::round((g.EWs + g.EWms2 + g.TWm) / across) / 1000;
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_M" + n + "_max"), mMax, 1e-12);
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_M" + n + "_min"), mMin, 1e-12);
      EXPECT_LT(mMin, mMax);
    }
  }
}
