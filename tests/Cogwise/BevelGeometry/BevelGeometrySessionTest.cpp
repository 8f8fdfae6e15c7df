// A user's bevel geometry sessions in kyhost: the analysis made by its class, inputs set
// by symbol, the calculation run, the geometry printed and the report filled in. The
// plug-in reads the shipped bevel tooth-thickness tolerances from the repository's data
// folder.

#include "BevelTestSupport.h"

#include "GearMath/GearMath.h"

namespace {

TEST(BevelGeometrySession, StraightTeethWithAMeasuredSection) {
  const KyhostRun run = RunKyhost(
      "load Cogwise\n"
      "calc new {00000007-000A-AAAA-AAAA-050B00000000}\n"
      "calc set kyr_l_x1_i 4\n"
      "calc set kyr_l_x2_i 4\n"
      "calc calculate\n"
      "calc print kyr_z_c kyr_R_e kyr_R kyr_u kyr_h_ae1 kyr_h_ae2 kyr_h_fe1 kyr_h_fe2 kyr_h_e kyr_d_e1 kyr_d_ae1 "
      "kyr_R_x1 kyr_s7_x1 kyr_Version\n"
      "calc show kyr_DEL1 kyr_u_vb kyr_s7_e1_max kyr_s7_e1_min kyr_s7_e2_max kyr_s7_e2_min kyr_Acc_i "
      "kyr_GearType_i\n"
      "calc report\n"
      "calc release\n"
      "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_z_c"), 116.2755, 5e-5);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_R_e"), 145.3444, 5e-5);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_R"), 124.8444, 5e-5);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_h_e"), 5.5, 1e-12);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_R_x1"), PrintedNumber(run.out, "kyr_R_e") - 4, 1e-9);
  EXPECT_EQ(PrintedNumber(run.out, "kyr_Version"), 4);
  EXPECT_NE(run.out.find("kyr_DEL1 = 26.5651\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_u_vb = -\n"), std::string::npos);
  // Allowed deviations of the outer chordal thickness from the tables (grade 9, kind B,
  // tolerance b; m_e 2.5): the pinion (d1 111.66, δ1 26.6°) has E = 20 µm · 4.6 = 92 µm
  // and, by F_r 56 µm (class up to 60), T = 120 µm; the gear (d2 223.3, δ2 63.4°) has
  // E = 30 µm · 4.6 = 138 µm and, by F_r 80 µm, T = 130 µm. At the outer end they grow by
  // R_e / R = 145.3444 / 124.8444: -0.107 and -0.247, -0.161 and -0.312 mm.
  EXPECT_NE(run.out.find("kyr_s7_e1_max = -0.107\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_s7_e1_min = -0.247\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_s7_e2_max = -0.161\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_s7_e2_min = -0.312\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_Acc_i = 9-B\n"), std::string::npos);
  // The report.
  EXPECT_NE(run.out.find("Type of gears: Straight-teeth.\nAngle between axes: 90°.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Numbers of teeth\t\t\t52\t\t104\n"), std::string::npos);
  EXPECT_NE(run.out.find("Outer cone distance, mm\t\t\t145.344\n"), std::string::npos);
  EXPECT_NE(run.out.find("Angles of pitch cones\t\t26°33'54\"\t\t63°26'5\"\n"), std::string::npos);
  EXPECT_NE(run.out.find("Outer heights of tooth head, mm\t3\t\t2\n"), std::string::npos);
  // The gear's cone angle lies beyond the tables' 45°: the report says so.
  EXPECT_NE(run.out.find("Tooth thickness deviations: pitch cone angle 63.4349° lies beyond the tolerance tables "
                         "(45°).\n"),
            std::string::npos);
  EXPECT_EQ(run.out.find("the tolerance tables are not available"), std::string::npos);
  EXPECT_EQ(run.out.find("[kyr_"), std::string::npos) << "a name of the template was left unfilled";
}

TEST(BevelGeometrySession, CircularTeethFinishedOnBothSides) {
  const KyhostRun run = RunKyhost(
      "load Cogwise\n"
      "calc new {00000007-000A-AAAA-AAAA-050B00000000}\n"
      "calc set kyr_GearType_i 3\n"
      "calc set kyr_CogForm_i 4\n"
      "calc set kyr_FinishingMethod_i 1\n"
      "calc set kyr_m_n_i -7777777\n"
      "calc set kyr_m_te_i 3\n"
      "calc calculate\n"
      "calc print kyr_m_n kyr_m_te kyr_W2_f kyr_W2 kyr_R_e kyr_TETA_f1 kyr_h_ae1 kyr_h_a1 kyr_EPS_ALF kyr_EPS_BETA\n"
      "calc show kyr_CogForm_i kyr_FinishingMethod_i kyr_TETA_fSUM kyr_BETA_n_CorNeed kyr_m_te\n"
      "calc report\n"
      "calc release\n"
      "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  EXPECT_EQ(PrintedNumber(run.out, "kyr_m_te"), 3);
  const double w2 = PrintedNumber(run.out, "kyr_W2");
  EXPECT_EQ(w2, NearestCutterPointWidth(PrintedNumber(run.out, "kyr_W2_f")));
  EXPECT_EQ(PrintedNumber(run.out, "kyr_TETA_f1"), 0); // form III
  EXPECT_EQ(PrintedNumber(run.out, "kyr_h_ae1"), PrintedNumber(run.out, "kyr_h_a1"));
  EXPECT_GT(PrintedNumber(run.out, "kyr_EPS_ALF"), 1);
  EXPECT_NE(run.out.find("kyr_CogForm_i = III\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_FinishingMethod_i = Two-side\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_TETA_fSUM = 0\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_m_te = -\n"), std::string::npos); // given, not worked out
  EXPECT_NE(run.out.find("Type of gears: With circular teeth.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Axial form of teeth: III.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Average normal pitch, mm: -.\n"), std::string::npos);
  EXPECT_EQ(run.out.find("[kyr_"), std::string::npos) << "a name of the template was left unfilled";
}

} // namespace
