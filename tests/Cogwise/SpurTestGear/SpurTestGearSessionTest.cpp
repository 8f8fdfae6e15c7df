// A user's validation session in kyhost: a pair of the user's, its geometry, its
// strength results, its measurement data and the report.

#include "SpurTestGearSupport.h"

namespace {

TEST(SpurTestGearSession, ChecksAUsersPair) {
  // z 25/78, m 2.5, 12°, x 0.3/−0.1, backlash-free at this centre distance.
  const double aw = MeshCentreDistance(25, 78, 0.3, -0.1, 12 * kDeg, 2.5);
  char set[64];
  std::snprintf(set, sizeof set, "calc set kyr_a_w_i %.17g\n", aw);
  const KyhostRun run = RunKyhost(std::string("load Cogwise\n"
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
  EXPECT_NE(run.out.find("kyr_W1_min = -\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_M1_Valid = recommended\n"), std::string::npos);
  EXPECT_NE(run.out.find("Type of gears: Helical-teeth.\nAngle of teeth inclination: 12°.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Numbers of teeth:\t\t\t25\t\t78\n"), std::string::npos);
  EXPECT_NE(run.out.find("Degree of accuracy of gears: 8-B.\n"), std::string::npos);
  EXPECT_NE(run.out.find("the tolerance tables"), std::string::npos); // no tables in this build's data folder
  EXPECT_EQ(run.out.find("[kyr_"), std::string::npos);
}

} // namespace
