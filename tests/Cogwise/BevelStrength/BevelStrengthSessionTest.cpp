// A user's bevel strength session in kyhost: the analysis made by its class, inputs set
// by symbol, the calculation run, the design printed and the report filled in.

#include "BevelTestSupport.h"

namespace {

// Plays one scripted kyhost session and checks its printed text. The script creates the analysis,
// changes four inputs and calculates, then prints raw values with "calc print", display forms with
// "calc show" and finally the filled report. The test takes the tooth counts, module and width
// from that output and works the remaining geometry out again, so it does not fix the design the
// calculator chooses.
TEST(BevelStrengthSession, DesignsACircularToothPairAndPrintsItsReport) {
  const KyhostRun run = RunKyhost(
      "load Cogwise\n"
      "calc new {00000006-000A-AAAA-AAAA-050B00000000}\n"
      "calc set kyr_GearType_i 3\n"
      "calc set kyr_u_i 3.15\n"
      "calc set kyr_T2_i 800\n"
      "calc set kyr_Reversing_i true\n"
      "calc calculate\n"
      "calc print kyr_z1 kyr_z2 kyr_u kyr_m_n kyr_m_te kyr_b kyr_d_e1 kyr_d_e2 kyr_R_e kyr_K_be kyr_SIG_H kyr_SIG_HP "
      "kyr_D_H kyr_SIG_F1 kyr_SIG_FP1 kyr_D_F1 kyr_D_F2 kyr_x_n1 kyr_x_TAU1 kyr_Version\n"
      "calc show kyr_DEL1 kyr_GearType_i kyr_Reversing_i kyr_n_R1 kyr_m kyr_Scheme_i kyr_x1\n"
      "calc report\n"
      "calc release\n"
      "unload Cogwise\n");
  // The exit code comes first because everything below reads numbers out of the output.
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  const double z1 = PrintedNumber(run.out, "kyr_z1"), z2 = PrintedNumber(run.out, "kyr_z2");
  const double mn = PrintedNumber(run.out, "kyr_m_n"), b = PrintedNumber(run.out, "kyr_b");
  EXPECT_EQ(z1, std::floor(z1));
  EXPECT_EQ(z2, std::floor(z2));
  EXPECT_GE(z1, 12);
  EXPECT_NEAR(z2 / z1, 3.15, 0.05);
  // The ratio reported is that of the whole tooth counts, not the 3.15 asked for, which it only
  // approaches. Exact equality works because printed numbers keep all their digits.
  EXPECT_EQ(PrintedNumber(run.out, "kyr_u"), z2 / z1);
  EXPECT_EQ(b, std::floor(b));
  // The pinion's pitch cone angle for shafts at 90°, the default that the script leaves alone.
  const double delta1 = std::atan(1 / (z2 / z1));
  // The mean diameter z1 m_n / cos β, with the default spiral angle of 35°, grows by b sin δ1
  // towards the outer end: half the width along the cone, counted on both sides of the axis.
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_d_e1"), z1 * mn / std::cos(35 * kDeg) + b * std::sin(delta1), 1e-9);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_R_e"), PrintedNumber(run.out, "kyr_d_e1") / (2 * std::sin(delta1)), 1e-9);
  // The load is a percentage of the permissible stress: 450 against 500 would give 90.
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_D_H"),
              100 * PrintedNumber(run.out, "kyr_SIG_H") / PrintedNumber(run.out, "kyr_SIG_HP"), 1e-9);
  EXPECT_EQ(PrintedNumber(run.out, "kyr_Version"), 4);
  EXPECT_NE(run.out.find("kyr_GearType_i = With circular teeth\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_Reversing_i = Yes\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_m = -\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_x1 = -\n"), std::string::npos);
  EXPECT_NE(run.out.find("kyr_Scheme_i = 3\n"), std::string::npos);
  char line[160];
  // The display form is in degrees with the six digits of %g, so the expected line is built the
  // same way.
  std::snprintf(line, sizeof line, "kyr_DEL1 = %g\n", delta1 / kDeg);
  EXPECT_NE(run.out.find(line), std::string::npos) << line;

  // The report: the template with the analysis' values; the module of straight teeth
  // shows "-" for circular ones.
  EXPECT_NE(run.out.find("Initial data:\n\nType of gears: With circular teeth.\nAngle between axes: 90°.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Torque moment on driven gear shaft, Nm: 800.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Reverse transmission: Yes.\n"), std::string::npos);
  EXPECT_NE(run.out.find("Steel sort\t\t\t\t40Х\t\t40Х\n"), std::string::npos);
  EXPECT_NE(run.out.find("Hardness of surfaces of gears\t\t54 HRC\t\t245 HB\n"), std::string::npos);
  EXPECT_NE(run.out.find("Outer tangent pitch of transmission, mm\t\t-\n"), std::string::npos);
  std::snprintf(line, sizeof line, "Numbers of teeth\t\t\t%g\t\t%g\n", z1, z2);
  EXPECT_NE(run.out.find(line), std::string::npos) << line;
  std::snprintf(line, sizeof line, "Gear ring width, mm\t\t\t\t%g\n", b);
  EXPECT_NE(run.out.find(line), std::string::npos) << line;
  EXPECT_EQ(run.out.find("[kyr_"), std::string::npos) << "a name of the template was left unfilled";
  // The template's own lines end in a carriage return and a line feed; the printed report must
  // have plain line feeds.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
}

} // namespace
