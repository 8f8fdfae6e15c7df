// A user's design session in kyhost: the design analysis made by its class, inputs set
// by symbol, the calculation run, the design printed and the report filled in.

#include "SpurTestSupport.h"

namespace {

class SpurDesignSession : public ::testing::Test {};

TEST_F(SpurDesignSession, DesignsAHelicalPairAndPrintsItsReport) {
  const KyhostRun run =
      RunKyhost("load Cogwise\n"
                "calc new {00000008-000A-AAAA-AAAA-050B00000000}\n"
                "calc set kyr_GearType_i 1\n"
                "calc set kyr_u_i 3.15\n"
                "calc set kyr_n2_i 400\n"
                "calc set kyr_T2_i 900\n"
                "calc set kyr_BETA_i 0.2094395102393195\n"
                "calc set kyr_Reversing_i true\n"
                "calc calculate\n"
                "calc print kyr_m kyr_a_w kyr_z_SUM kyr_z1 kyr_z2 kyr_x1 kyr_x2 kyr_BETA kyr_a_tw kyr_d1 kyr_d2 "
                "kyr_d_a1 kyr_d_a2 kyr_b1 kyr_b2 kyr_SIG_H kyr_SIG_HP kyr_D_H kyr_SIG_F1 kyr_SIG_FP1 kyr_D_F1 kyr_D_F2 "
                "kyr_D_Hmax1 kyr_D_Fmax1 kyr_Version\n"
                "calc show kyr_BETA kyr_GearType_i kyr_Reversing_i kyr_n_R1\n"
                "calc report\n"
                "calc release\n"
                "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  const double m = PrintedNumber(run.out, "kyr_m"), aw = PrintedNumber(run.out, "kyr_a_w");
  const double z1 = PrintedNumber(run.out, "kyr_z1"), z2 = PrintedNumber(run.out, "kyr_z2");
  const double beta = PrintedNumber(run.out, "kyr_BETA");
  EXPECT_EQ(std::fmod(aw, 5), 0);
  EXPECT_EQ(z1 + z2, PrintedNumber(run.out, "kyr_z_SUM"));
  EXPECT_NEAR(z2 / z1, 3.15, 0.1);
  EXPECT_GE(beta, 8 * M_PI / 180);
  EXPECT_LE(beta, 40 * M_PI / 180);
  // x = 0: the pitch circles are the working ones; the helix search stops within 1e-6.
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_d1") + PrintedNumber(run.out, "kyr_d2"), 2 * aw, 2.5e-6);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_d_a1") - PrintedNumber(run.out, "kyr_d1"), 2 * m, 1e-6);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_D_H"),
              100 * PrintedNumber(run.out, "kyr_SIG_H") / PrintedNumber(run.out, "kyr_SIG_HP"), 1e-9);
  EXPECT_NE(run.out.find("kyr_GearType_i = Helical-teeth\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_Reversing_i = Yes\n"), std::string::npos);
  EXPECT_EQ(PrintedNumber(run.out, "kyr_Version"), 4);
  // The report: the template with the analysis' values.
  EXPECT_NE(run.out.find("Type of gears: Helical-teeth.\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Angle of teeth inclination: 12°.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Ratio of gears couple: 3.15.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Steel sort\t\t\t\t12Х2Н4ВА\t12Х2Н4ВА\n"), std::string::npos);
  char line[128];
  std::snprintf(line, sizeof line, "Distance between axes, mm: %g.\n", aw);
  EXPECT_NE(run.out.find(line), std::string::npos);
  std::snprintf(line, sizeof line, "Numbers of teeth:\t\t\t%g\t\t%g\n", z1, z2);
  EXPECT_NE(run.out.find(line), std::string::npos);
  std::snprintf(line, sizeof line, "Chamfers of tips of teeth, mm:\t\t%g - %g\n", 0.25 * m, 0.4 * m);
  EXPECT_NE(run.out.find(line), std::string::npos);
  EXPECT_EQ(run.out.find("[kyr_"), std::string::npos) << "a name of the template was left unfilled";
}

TEST_F(SpurDesignSession, AFailedCalculationShowsItsText) {
  const KyhostRun run = RunKyhost("load Cogwise\n"
                                  "calc new {00000008-000A-AAAA-AAAA-050B00000000}\n"
                                  "calc set kyr_x1_i 1e9\n"
                                  "calc calculate\n"
                                  "calc set kyr_x1_i 0\n"
                                  "calc set kyr_LoadingRegime_i 9\n"
                                  "calc calculate\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  // A loading regime out of its range is refused by name (it used to end later in
  // 0x8004BA22, whose text the object tests check).
  EXPECT_NE(run.out.find("calculate 0: 0x80070057 Incorrect data. kyr_LoadingRegime_i = 9 is none of 0, 1, 2, 3, 4.\n"),
            std::string::npos)
      << run.out;
  // A displacement without a meaning is refused by name.
  EXPECT_NE(run.out.find("calculate 0: 0x80070057 Incorrect data. kyr_x1_i = 1e+09 lies outside [-10, 10].\n"),
            std::string::npos)
      << run.out;
}

} // namespace
