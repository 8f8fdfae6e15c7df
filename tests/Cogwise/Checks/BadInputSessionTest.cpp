// Bad input through kyhost: a value without a physical meaning is refused by name when the
// calculation starts (the run's error text and the report's warning lines name it, and
// nothing is computed from it); a text a parameter cannot take ends the script with the
// file:line error naming the parameter; typed values reach the calculator as their type.

#include "../CalculatorTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <regex>
#include <vector>
#include <sstream>
#include <string>

namespace {

TEST(BadInputSession, RefusedByNameBeforeAnyStep) {
  const struct {
    std::string cls;
    std::string sets;
    std::string error;  // the run's error text
    std::string result; // a result that stays without a value
  } cases[] = {
      {kBevelGeometry, "calc set kyr_m_e_i -4\n", "kyr_m_e_i = -4 lies outside (0, 100].", "kyr_R_e"},
      {kBevelGeometry, "calc set kyr_GearType_i 3\ncalc set kyr_m_n_i 1e300\n",
       "kyr_m_n_i = 1e+300 lies outside (0, 100].", "kyr_m_n"},
      {kBevelGeometry, "calc set kyr_z1_i 0\n", "kyr_z1_i = 0 lies outside [1, 1000].", "kyr_z_c"},
      {kBevelGeometry, "calc set kyr_z2_i 1e6\n", "kyr_z2_i = 1e+06 lies outside [1, 1000].", "kyr_z_c"},
      {kBevelGeometry, "calc set kyr_b_i 0\n", "kyr_b_i = 0 lies outside (0, 100000].", "kyr_R"},
      {kBevelGeometry, "calc set kyr_GearType_i 3\ncalc set kyr_d_0_i -100\n",
       "kyr_d_0_i = -100 lies outside (0, 100000].", "kyr_m_n"},
      {kBevelGeometry, "calc set kyr_SUM_i 3.5\n", "kyr_SUM_i = 200.53522829578813° lies outside (0°, 175°].",
       "kyr_z_c"},
      {kBevelGeometry, "calc set kyr_GearType_i 3\ncalc set kyr_BETA_n_i -0.1\n",
       "kyr_BETA_n_i = -5.729577951308233° lies outside [0°, 45°].", "kyr_z_c"},
      // The outer module of circular teeth where the mean one has no value.
      {kBevelGeometry, "calc set kyr_GearType_i 3\ncalc set kyr_m_n_i -7777777\ncalc set kyr_m_te_i -3\n",
       "kyr_m_te_i = -3 lies outside (0, 100].", "kyr_m_n"},
      // The tip diameters after blunting, a pair that places the measured section.
      {kBevelGeometry, "calc set kyr_d'_ae1_i -300\ncalc set kyr_d'_ae2_i 360\n",
       "kyr_d'_ae1_i = -300 lies outside (0, 100000].", "kyr_R_x1"},
      {kBevelGeometry, "calc set kyr_GearType_i 3\ncalc set kyr_d'_ae1_i 180\ncalc set kyr_d'_ae2_i 0\n",
       "kyr_d'_ae2_i = 0 lies outside (0, 100000].", "kyr_R_x2"},
      {kBevelGeometry, "calc set kyr_l_x1_i 1\ncalc set kyr_d'_ae1_i nan\ncalc set kyr_d'_ae2_i 250\n",
       "kyr_d'_ae1_i = nan lies outside (0, 100000].", "kyr_R_x1"},
      // A value just past its bound shows the digits that tell it from the bound, as typed.
      {kBevelGeometry, "calc set kyr_d'_ae1_i 130\ncalc set kyr_d'_ae2_i 100000.001\n",
       "kyr_d'_ae2_i = 100000.001 lies outside (0, 100000].", "kyr_R_x2"},
      {kSpurTest, "calc set kyr_b2_i 100000.0000001\n", "kyr_b2_i = 100000.0000001 lies outside (0, 100000].",
       "kyr_d1"},
      {kSpurDesign, "calc set kyr_SIG_Flimb1_i -0.0000001\n",
       "kyr_SIG_Flimb1_i = -1e-07 is not a finite number above zero.", "kyr_m"},
      // The cone distances of the measured sections are read as a pair only.
      {kBevelGeometry, "calc set kyr_R_x1_i -5\ncalc set kyr_R_x2_i 140\n", "kyr_R_x1_i = -5 lies outside (0, 1e+06].",
       "kyr_R_x1"},
      {kBevelStrength, "calc set kyr_T2_i -300\n", "kyr_T2_i = -300 lies outside (0, 1e+09].", "kyr_d_e1"},
      {kBevelStrength, "calc set kyr_n2_i 0\n", "kyr_n2_i = 0 lies outside (0, 1e+06].", "kyr_n1_f"},
      {kBevelStrength, "calc set kyr_u_i inf\n", "kyr_u_i = inf lies outside (0, 1000].", "kyr_n1_f"},
      // Read by step 4, after step 2 gave kyr_n_R1_f, which a full run's reset passes by while the
      // pair does not reverse: the refused run leaves it as before the run.
      {kBevelStrength, "calc set kyr_L_h_i nan\n", "kyr_L_h_i = nan lies outside (0, 1e+07].", "kyr_n_R1_f"},
      {kSpurTest, "calc set kyr_m_i 0\n", "kyr_m_i = 0 lies outside (0, 100].", "kyr_d1"},
      {kSpurTest, "calc set kyr_a_w_i -95\n", "kyr_a_w_i = -95 lies outside (0, 1e+06].", "kyr_d1"},
      {kSpurTest, "calc set kyr_b2_i nan\n", "kyr_b2_i = nan lies outside (0, 100000].", "kyr_d1"},
      {kSpurTest, "calc set kyr_z1_i 0.5\n", "kyr_z1_i = 0.5 lies outside [1, 1000].", "kyr_u"},
      {kSpurDesign, "calc set kyr_T2_i 0\n", "kyr_T2_i = 0 lies outside (0, 1e+09].", "kyr_m"},
      {kSpurDesign, "calc set kyr_GearType_i 1\ncalc set kyr_BETA_i 1\n",
       "kyr_BETA_i = 57.29577951308232° lies outside [0°, 45°].", "kyr_m"},
      {kSpurTest, "calc set kyr_GearType_i 2\ncalc set kyr_BETA_i -0.5\n",
       "kyr_BETA_i = -28.64788975654116° lies outside [0°, 45°].", "kyr_d1"},
      {kBevelStrength, "calc set kyr_GearType_i 3\ncalc set kyr_BETA_n_i 0.8\n",
       "kyr_BETA_n_i = 45.836623610465864° lies outside [0°, 45°].", "kyr_n1_f"},
      // The load on the opposite flank, read while the pair works on it.
      {kSpurDesign, "calc set kyr_Reversing_i true\ncalc set kyr_T_R2_i -300\n",
       "kyr_T_R2_i = -300 lies outside [0, 1e+09].", "kyr_m"},
      {kSpurTest, "calc set kyr_Reversing_i true\ncalc set kyr_n_R2_i -1\n", "kyr_n_R2_i = -1 lies outside [0, 1e+06].",
       "kyr_d1"},
      {kBevelStrength, "calc set kyr_Reversing_i true\ncalc set kyr_L_hR_i nan\n",
       "kyr_L_hR_i = nan lies outside [0, 1e+07].", "kyr_n1_f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + c.cls + "\n" + c.sets + "calc calculate\ncalc print " +
                                    c.result + "\ncalc report\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("calculate 0: 0x80070057 Incorrect data. " + c.error + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.result + " = undefined\n"), std::string::npos) << run.out;
    // The report's warning lines name it too.
    const size_t report = run.out.find("Initial data:");
    ASSERT_NE(report, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Incorrect data. " + c.error, report), std::string::npos) << run.out;
  }
}

// test-gear's step 39 sets the full grade record, which a full run does not reset; a run refused
// for an input a later step reads (the bending safety factor, the tip modification's height) puts
// back the record it had: none on a new object, the earlier run's after one.
TEST(BadInputSession, ATestGearRefusedAfterItsGradeStepKeepsTheGradeItHad) {
  const struct {
    std::string sets;
    std::string error;
    std::string kept;
  } cases[] = {
      {"calc set kyr_S_F1_i -5\n", "kyr_S_F1_i = -5 is not a finite number above zero.", "kyr_FullAcc = 0-"},
      {"calc set kyr_h*_g_i 3\n", "kyr_h*_g_i = 3 lies outside [0, 2].", "kyr_FullAcc = 0-"},
      {"calc calculate\ncalc set kyr_Accuracy_i \"8-B\"\ncalc set kyr_AutoAcc_i false\ncalc set kyr_S_F1_i -5\n",
       "kyr_S_F1_i = -5 is not a finite number above zero.", "kyr_FullAcc = 9-7-7-B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kSpurTest + "\n" + c.sets +
                                    "calc calculate\ncalc print kyr_FullAcc\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("calculate 0: 0x80070057 Incorrect data. " + c.error + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.kept + "\n"), std::string::npos) << run.out;
  }
}

// A refusal as expected, with %1, %2, ... each standing for a number: the line matches, and the
// number at %N reads back as values[N - 1], exactly where its tolerance is 0 (a value typed or a
// result the test reads back), else within that fraction of it (a bound worked out here).
void ExpectRefusal(const std::string& line, const std::string& expected, const std::vector<double>& values,
                   const std::vector<double>& tolerances) {
  std::string pattern;
  std::vector<int> marks;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == '%' && i + 1 < expected.size() && std::isdigit(static_cast<unsigned char>(expected[i + 1]))) {
      marks.push_back(expected[++i] - '1');
      pattern += "([-0-9.e+]+)";
    } else if (std::strchr("\\^$.|?*+()[]{}", expected[i])) {
      pattern += std::string("\\") + expected[i];
    } else {
      pattern += expected[i];
    }
  }
  std::smatch found;
  ASSERT_TRUE(std::regex_match(line, found, std::regex(pattern))) << line << "\n" << expected;
  for (size_t k = 0; k < marks.size(); ++k) {
    const double shown = std::stod(found[k + 1].str()), value = values[static_cast<size_t>(marks[k])];
    const double tolerance = tolerances[static_cast<size_t>(marks[k])];
    if (tolerance == 0) {
      EXPECT_EQ(shown, value) << found[k + 1].str() << " in " << line;
    } else {
      EXPECT_NEAR(shown, value, tolerance * std::fabs(value)) << found[k + 1].str() << " in " << line;
    }
  }
}

// Every value a refusal names, typed or worked out, and every bound it names, reads back as
// itself: a value 1e-7 past its bound never shows as the bound. Each bound is worked out here and
// crossed by 1e-7 either way; on its inner side the run is ok. The bounds: the form II cutter's 2 R
// sin β (R = m_n z_c / (2 cos β) = 177.43 mm); the cutter that gives the spiral angle at the outer
// end a sine of 1, R (R_e / R - R / R_e) / (1 - (R / R_e) sin β_n) with R_e = R + b / 2; the
// measured section's face, 0 to b and R_e - b to R_e, each widened by its tolerance of 1e-5 R_e,
// typed or overwritten in the results dialog (debug mode); an input's range.
TEST(BadInputSession, EveryValueOfARefusalReadsBackAsItself) {
  const auto number = [](double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", x);
    return std::string(text);
  };
  const double deg = M_PI / 180, zc = std::hypot(52.0, 104.0);
  const double R = 2.5 * zc / (2 * std::cos(35 * deg)), circularRe = R + 20.5;
  const double least = 2 * R * std::sin(35 * deg);
  const double sineOne = R * (circularRe / R - R / circularRe) / (1 - R / circularRe * std::sin(35 * deg));
  const auto sine = [&](double d0) {
    return R / circularRe * std::sin(35 * deg) + R * (circularRe / R - R / circularRe) / d0;
  };
  ASSERT_NEAR(least, 203.54, 0.005);
  ASSERT_NEAR(sineOne, 80.02, 0.005);
  // The straight default pair's outer cone distance, as the run gives it.
  const KyhostRun pair = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                                   "\ncalc calculate\ncalc print kyr_R_e\ncalc release\nunload Cogwise\n");
  ASSERT_EQ(pair.exitCode, 0) << pair.err << pair.out;
  const double Re = PrintedNumber(pair.out, "kyr_R_e"), tolerance = 1e-5 * Re;
  ASSERT_NEAR(Re, 1.25 * zc, 1e-12 * Re);
  const std::string circular = "calc set kyr_GearType_i 3\n";
  // The bounds a refusal applies, each widened by the tolerance: %5 -tolerance, %6 b + tolerance,
  // %7 the tolerance, %8 R_e - b - tolerance, %9 R_e + tolerance.
  const std::string face =
      " lies outside [%5, %6] (0 to kyr_b_i = 41 from the outer end, each widened by the tolerance 1e-05 kyr_R_e = "
      "%7).";
  const std::string cone = " lies outside [%8, %9] (kyr_R_e - kyr_b_i = %3 to kyr_R_e = %4, each widened by the "
                           "tolerance 1e-05 kyr_R_e = %7).";
  const struct {
    std::string sets;    // before the run, %1 where the value goes
    double bound;        // the value crossed
    double past;         // +1e-7 or -1e-7: the side of the bound refused
    std::string from;    // the run's start
    std::string refusal; // after "Incorrect data. ": %1 the value, %2 a number worked out, %3 and %4 R_e - b and R_e
    double worked;       // what %2 reads as, within 1e-12 of it; NaN: R_e - %1, the distance a cone distance places
  } cases[] = {
      {circular + "calc set kyr_CogForm_i 2\ncalc set kyr_d_0_i %1\n", least, -1e-7, "0",
       "kyr_d_0_i = %1 is not above %2 mm = 2 kyr_R sin kyr_BETA_n (axial tooth form II; else the root cones lie at "
       "or above the pitch cones).",
       least},
      {circular + "calc set kyr_d_0_i %1\n", sineOne, -1e-7, "0",
       "kyr_d_0_i = %1 leaves a spiral angle without a value: sin kyr_BETA_ne = (R / Rk) sin kyr_BETA_n_i + R (Rk / R "
       "- R / Rk) / kyr_d_0_i with Rk = R_e would be %2, beyond 1 (the cutter head does not suit the cone distances).",
       sine(sineOne - 1e-7)},
      {"calc set kyr_l_x1_i %1\n", 41 + tolerance, 1e-7, "0",
       "kyr_l_x1_i = %1 puts the measured section off the tooth: kyr_l_x1 = %1" + face, 0},
      // A typed cone distance places the distance from the outer end first, and that is named.
      {"calc set kyr_R_x1_i %1\ncalc set kyr_R_x2_i 130\n", Re - 41 - tolerance, -1e-7, "0",
       "kyr_R_x1_i = %1 puts the measured section off the tooth: kyr_l_x1 = %2" + face, NAN},
      {"calc set kyr_R_x1_i 130\ncalc set kyr_R_x2_i %1\n", Re + tolerance, 1e-7, "0",
       "kyr_R_x2_i = %1 puts the measured section off the tooth: kyr_l_x2 = %2" + face, NAN},
      {"calc calculate\ncalc set kyr_l_x1 %1\n", 41 + tolerance, 1e-7, "52",
       "The result kyr_l_x1 = %1 puts the measured section off the tooth: it" + face, 0},
      {"calc calculate\ncalc set kyr_R_x1 %1\n", Re - 41 - tolerance, -1e-7, "50",
       "The result kyr_R_x1 = %1 puts the measured section off the tooth: it" + cone, 0},
      {"calc calculate\ncalc set kyr_R_x2 %1\n", Re + tolerance, 1e-7, "50",
       "The result kyr_R_x2 = %1 puts the measured section off the tooth: it" + cone, 0},
      {"calc set kyr_m_e_i %1\n", 100, 1e-7, "0", "kyr_m_e_i = %1 lies outside (0, 100].", 0},
  };
  // One session plays each case past its bound and on its inner side, in debug mode, where the
  // results dialog lets the user overwrite a result (the runs that type inputs do not need it).
  const auto typed = [&number](const std::string& sets, double value) {
    std::string text = sets;
    text.replace(text.find("%1"), 2, number(value));
    return text;
  };
  std::string script = "setting Cogwise.dll CalculatorDebugMode 1\nload Cogwise\n";
  for (const auto& c : cases)
    for (const double side : {c.past, -c.past})
      script += "calc new " + kBevelGeometry + "\n" + typed(c.sets, c.bound + side) + "calc calculate " + c.from +
                "\ncalc release\n";
  const KyhostRun run = RunKyhost(script + "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::vector<std::string> each = EachCalculation(run.out);
  size_t k = 0;
  for (const auto& c : cases) {
    for (const double side : {c.past, -c.past}) {
      const double value = c.bound + side;
      SCOPED_TRACE(typed(c.sets, value));
      if (c.sets.find("calc calculate\n") != std::string::npos)
        ++k; // the run whose result is overwritten
      ASSERT_LT(k, each.size()) << run.out;
      const std::string said = each[k].substr(0, each[k].find('\n'));
      ++k;
      if (side != c.past)
        EXPECT_EQ(said, "calculate " + c.from + ": ok");
      else
        ExpectRefusal(said, "calculate " + c.from + ": 0x80070057 Incorrect data. " + c.refusal,
                      {value, std::isnan(c.worked) ? Re - value : c.worked, Re - 41, Re, -tolerance, 41 + tolerance,
                       tolerance, Re - 41 - tolerance, Re + tolerance},
                      {0, std::isnan(c.worked) ? 0 : 1e-12, 0, 0, 0, 0, 0, 0, 0});
    }
  }
  EXPECT_EQ(k, each.size()) << run.out;
}

// An input is judged only where the run reads it, and there by its own name (RefusedByNameBeforeAnyStep):
// unread, a value without a meaning is taken, and the run prints what it prints with a sound one.
// Not read: the test gear's modification height but by the measurement of modified teeth (with
// kyr_Modified_i off, 5 prints what 1 prints); the unit of the core hardness by no step, nor by
// spur-design's report; a lone cone distance of a measured section (the sections come from the
// distances then), nor a lone blunted tip; the spiral angle, the cutter head, the mean and the
// outer module of circular teeth and their finishing by straight teeth, nor straight teeth's outer
// module by circular ones, nor the outer module of circular teeth where the mean one has a value;
// the load on the opposite flank while the pair does not work on it; the helix angle of straight
// spur teeth, the spiral angle of straight bevel teeth in the strength analysis.
// Each run prints every result of its calculator: an input no step reads feeds none of them.
TEST(BadInputSession, AnInputIsJudgedOnlyWhereTheRunReadsIt) {
  const std::string testGear = EveryResult(kSpurTest);
  const std::string design = EveryResult(kSpurDesign);
  const std::string strength = EveryResult(kBevelStrength);
  const std::string straight = EveryResult(kBevelGeometry);
  const std::string& circular = straight;
  const std::string unread = "calc set kyr_T_R2_i -300\ncalc set kyr_n_R2_i -1\ncalc set kyr_L_hR_i nan\n";
  // Bevel-strength reads the speed on the opposite flank whether reversing or not (its kyr_n_R1).
  const std::string unreadByStrength = "calc set kyr_T_R2_i -300\ncalc set kyr_L_hR_i nan\n";
  const struct {
    std::string cls;
    std::string sets;
    std::string same; // the same run, the input at a value it may take
    std::string print;
  } cases[] = {
      {kSpurTest, "calc set kyr_Modified_i false\ncalc set kyr_h*_g_i 5\n",
       "calc set kyr_Modified_i false\ncalc set kyr_h*_g_i 1\n", testGear},
      {kSpurDesign, "calc set kyr_H_KU1_i 3\n", "", design},
      {kBevelGeometry, "calc set kyr_R_x1_i -5\n", "", straight},
      {kBevelGeometry, "calc set kyr_R_x2_i 120\n", "", straight},
      {kBevelGeometry, "calc set kyr_l_x1_i 2\ncalc set kyr_d'_ae1_i nan\n", "calc set kyr_l_x1_i 2\n", straight},
      // The distances are not read where the blunted tips or the cone distances place the section.
      {kBevelGeometry, "calc set kyr_l_x1_i -7777777\ncalc set kyr_R_x1_i 130\ncalc set kyr_R_x2_i 135\n",
       "calc set kyr_l_x1_i 2\ncalc set kyr_R_x1_i 130\ncalc set kyr_R_x2_i 135\n", straight},
      {kBevelGeometry,
       "calc set kyr_d_0_i -100\ncalc set kyr_BETA_n_i -0.1\ncalc set kyr_m_n_i 1e300\ncalc set kyr_m_te_i -3\n"
       "calc set kyr_FinishingMethod_i 7\n",
       "", straight},
      {kBevelGeometry, "calc set kyr_GearType_i 3\ncalc set kyr_m_e_i -4\ncalc set kyr_m_te_i nan\n",
       "calc set kyr_GearType_i 3\n", circular},
      {kSpurDesign, "calc set kyr_Reversing_i false\n" + unread, "", design},
      {kSpurTest, "calc set kyr_Reversing_i false\n" + unread, "", testGear},
      {kBevelStrength, "calc set kyr_Reversing_i false\n" + unreadByStrength, "", strength},
      {kSpurDesign, "calc set kyr_GearType_i 0\ncalc set kyr_BETA_i 1\n", "calc set kyr_GearType_i 0\n", design},
      {kSpurTest, "calc set kyr_GearType_i 0\ncalc set kyr_BETA_i -7777777\n", "calc set kyr_GearType_i 0\n", testGear},
      {kBevelStrength, "calc set kyr_GearType_i 0\ncalc set kyr_BETA_n_i -0.1\n", "calc set kyr_GearType_i 0\n",
       strength},
  };
  // One session plays each case and its sound twin; each prints what the other prints.
  std::string script = "load Cogwise\n";
  for (const auto& c : cases)
    for (const std::string& sets : {c.sets, c.same})
      script += "calc new " + c.cls + "\n" + sets + "calc calculate\ncalc print " + c.print + "\ncalc release\n";
  const KyhostRun played = RunKyhost(script + "unload Cogwise\n");
  ASSERT_EQ(played.exitCode, 0) << played.err << played.out;
  const std::vector<std::string> each = EachCalculation(played.out);
  ASSERT_EQ(each.size(), 2 * std::size(cases)) << played.out;
  const auto printed = [](const std::string& out) {
    EXPECT_EQ(out.rfind("calculate 0: ok\n", 0), 0u) << out;
    // The height itself differs, as typed; the last run is followed by the plug-in's unloading.
    return out.substr(0, std::min(out.find("kyr_h*_g_i"), out.find("debug: ")));
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].sets);
    EXPECT_EQ(printed(each[2 * i]), printed(each[2 * i + 1]));
  }
  // Read, each is judged: the height of modified teeth.
  const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kSpurTest +
                                  "\ncalc set kyr_h*_g_i 5\ncalc calculate\ncalc print kyr_D1\ncalc release\n"
                                  "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("calculate 0: 0x80070057 Incorrect data. kyr_h*_g_i = 5 lies outside [0, 2].\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("kyr_D1 = undefined\n"), std::string::npos) << run.out;
}

// Bevel-strength's kyr_n_R1 is the speed on the opposite flank times the ratio whether the pair
// reverses or not: with reversing off that speed is read, and judged there, as with it on.
TEST(BadInputSession, TheReverseSpeedIsJudgedWithReversingOff) {
  const struct {
    std::string value;
    std::string error; // empty where the run is ok
  } cases[] = {
      {"nan", "kyr_n_R2_i = nan lies outside [0, 1e+06]."},
      {"-5", "kyr_n_R2_i = -5 lies outside [0, 1e+06]."},
      {"1e300", "kyr_n_R2_i = 1e+300 lies outside [0, 1e+06]."},
      {"150", ""},
  };
  std::string script = "load Cogwise\n";
  for (const auto& c : cases)
    script += "calc new " + kBevelStrength + "\ncalc set kyr_Reversing_i false\ncalc set kyr_n_R2_i " + c.value +
              "\ncalc calculate\ncalc print kyr_n_R1 kyr_u\ncalc release\n";
  const KyhostRun run = RunKyhost(script + "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::vector<std::string> each = EachCalculation(run.out);
  ASSERT_EQ(each.size(), std::size(cases)) << run.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].value);
    if (cases[i].error.empty()) {
      EXPECT_EQ(each[i].rfind("calculate 0: ok\n", 0), 0u) << each[i];
      EXPECT_EQ(PrintedNumber(each[i], "kyr_n_R1"), 150 * PrintedNumber(each[i], "kyr_u"));
      continue;
    }
    EXPECT_EQ(each[i].rfind("calculate 0: 0x80070057 Incorrect data. " + cases[i].error + "\n", 0), 0u) << each[i];
    EXPECT_NE(each[i].find("kyr_n_R1 = undefined\n"), std::string::npos) << each[i];
  }
}

// A run's report prints "-" for an input no step of the run read, whatever it holds, and the
// value a step used where it chose among inputs; the same input where a step reads it is refused
// by name. Bevel-strength's straight teeth read no spiral angle, and with reversing off neither
// the torque nor the life on the opposite flank (a template of the report names them); with the
// tangential correction off no reduction. (The values of the opposite flank, kyr_n_R2_i among
// them, show "-" while the pair does not reverse, as every display of them does.) Bevel-geometry's straight teeth read
// no spiral angle, axial form, mean module or finishing; its circular teeth no outer module of straight teeth, and on
// the outer module's road (no mean module) the outer module they read is kyr_m_te_i.
TEST(BadInputSession, TheReportPrintsOnlyWhatTheRunRead) {
  const std::string strengthTemplate =
      "calc set kyr_Comment \"Spiral [kyr_BETA_n_i]; reverse [kyr_T_R2_i] [kyr_L_hR_i] [kyr_n_R2_i]; reducing "
      "[kyr_Reducing_i]; shaft [kyr_SUM_i].\"\n";
  const std::string straightPair =
      "calc set kyr_z1_i 17\ncalc set kyr_z2_i 43\ncalc set kyr_m_e_i 4\ncalc set kyr_b_i 28\n";
  const std::string spurTemplate = "calc set kyr_Comment \"Helix [kyr_BETA_i]; reverse [kyr_n_R2_i] [kyr_T_R2_i] "
                                   "[kyr_L_hR_i]; yield [kyr_SIG_T1_i] [kyr_SIG_T2_i]; load [kyr_T2_i].\"\n";
  const struct {
    std::string cls;
    std::string sets;
    std::string refused;            // the refusal's text, or empty where the run is ok
    std::vector<std::string> shown; // lines of the report of an ok run
  } cases[] = {
      {kBevelStrength,
       strengthTemplate +
           "calc set kyr_GearType_i 0\ncalc set kyr_BETA_n_i 1e300\ncalc set kyr_T_R2_i nan\ncalc set kyr_L_hR_i -4\n"
           "calc set kyr_TangentialCor_i false\ncalc set kyr_Reducing_i true\n",
       "",
       {"Spiral -; reverse - - -; reducing -; shaft 90."}},
      {kBevelStrength,
       strengthTemplate + "calc set kyr_GearType_i 3\ncalc set kyr_BETA_n_i 1e300\n",
       "kyr_BETA_n_i = 5.729577951308233e+301° lies outside [0°, 45°].",
       {}},
      {kBevelStrength,
       strengthTemplate + "calc set kyr_Reversing_i true\ncalc set kyr_L_hR_i -4\n",
       "kyr_L_hR_i = -4 lies outside [0, 1e+07].",
       {}},
      {kBevelStrength,
       strengthTemplate + "calc set kyr_TangentialCor_i true\n",
       "",
       {"Spiral -; reverse - - -; reducing Yes; shaft 90."}},
      // Straight teeth: the pair, z 17/43, m_e 4, b 28.
      {kBevelGeometry,
       straightPair + "calc set kyr_BETA_n_i 1e300\ncalc set kyr_m_n_i nan\ncalc set kyr_FinishingMethod_i 7\n"
                      "calc set kyr_CogForm_i -3\ncalc set kyr_m_te_i -4\ncalc set kyr_d_0_i -3\n",
       "",
       {"Average angle of teeth inclination: -°.\n", "Axial form of teeth: -.\n", "Outer tangent pitch, mm: 4.\n",
        "Average normal pitch, mm: -.\n", "Method of finishing of gear teeth: -.\n"}},
      {kBevelGeometry,
       straightPair + "calc set kyr_GearType_i 3\ncalc set kyr_m_n_i nan\n",
       "kyr_m_n_i = nan lies outside (0, 100].",
       {}},
      {kBevelGeometry,
       straightPair + "calc set kyr_GearType_i 3\ncalc set kyr_FinishingMethod_i 7\n",
       "kyr_FinishingMethod_i = 7 is none of 0, 1, 2.",
       {}},
      // Circular teeth on the mean module's road: no outer module read.
      {kBevelGeometry,
       "calc set kyr_GearType_i 3\ncalc set kyr_m_e_i -3\ncalc set kyr_m_te_i -4\n",
       "",
       {"Average angle of teeth inclination: 35°.\n", "Outer tangent pitch, mm: -.\n",
        "Average normal pitch, mm: 2.5.\n"}},
      // On the outer module's road the report's outer module is the one the run used.
      {kBevelGeometry,
       "calc set kyr_GearType_i 3\ncalc set kyr_m_n_i -7777777\ncalc set kyr_m_te_i 7.61\ncalc set kyr_d_0_i 500\n"
       "calc set kyr_m_e_i nan\n",
       "",
       {"Outer tangent pitch, mm: 7.61.\n", "Average normal pitch, mm: -.\n"}},
      {kBevelGeometry,
       "calc set kyr_GearType_i 3\ncalc set kyr_m_n_i -7777777\ncalc set kyr_m_te_i -4\n",
       "kyr_m_te_i = -4 lies outside (0, 100].",
       {}},
      // Spur design: the helix angle only for helical teeth, the load on the opposite flank only while
      // reversing, the yield stress only for a steel normalized, martempered or volume-hardened.
      {kSpurDesign,
       spurTemplate + "calc set kyr_BETA_i 1e300\ncalc set kyr_n_R2_i nan\ncalc set kyr_T_R2_i -5\n"
                      "calc set kyr_L_hR_i -4\ncalc set kyr_SIG_T1_i -3\n",
       "",
       {"Helix -; reverse - - -; yield - -; load 600."}},
      {kSpurDesign,
       "calc set kyr_GearType_i 1\ncalc set kyr_BETA_i 1e300\n",
       "kyr_BETA_i = 5.729577951308233e+301° lies outside [0°, 45°].",
       {}},
      {kSpurDesign,
       "calc set kyr_Reversing_i true\ncalc set kyr_L_hR_i -4\n",
       "kyr_L_hR_i = -4 lies outside [0, 1e+07].",
       {}},
      {kSpurDesign,
       "calc set kyr_TT1_i 0\ncalc set kyr_SIG_T1_i -3\n",
       "kyr_SIG_T1_i = -3 is not a finite number above zero.",
       {}},
      // Spur test gear: the same, and the height of the tip modification only for modified teeth. The
      // issue's straight test gear with a helix angle of nan, in the standard report.
      {kSpurTest,
       "calc set kyr_Comment \"Helix [kyr_BETA_i]; reverse [kyr_n_R2_i]; yield [kyr_SIG_T2_i]; tip "
       "[kyr_h*_g_i].\"\ncalc set kyr_BETA_i nan\ncalc set kyr_Modified_i false\n"
       "calc set kyr_h*_g_i -3\ncalc set kyr_n_R2_i nan\ncalc set kyr_SIG_T2_i 0\n",
       "",
       {"Helix -; reverse -; yield -; tip -."}},
      {kSpurTest, "calc set kyr_BETA_i nan\n", "", {"Angle of teeth inclination: -°.\n"}},
      {kSpurTest,
       "calc set kyr_GearType_i 1\ncalc set kyr_BETA_i nan\n",
       "kyr_BETA_i = nan° lies outside [0°, 45°].",
       {}},
      {kSpurTest, "calc set kyr_h*_g_i 3\n", "kyr_h*_g_i = 3 lies outside [0, 2].", {}},
      {kSpurTest,
       "calc set kyr_Reversing_i true\ncalc set kyr_n_R2_i nan\n",
       "kyr_n_R2_i = nan lies outside [0, 1e+06].",
       {}},
      {kSpurTest,
       "calc set kyr_TT2_i 2\ncalc set kyr_SIG_T2_i 0\n",
       "kyr_SIG_T2_i = 0 is not a finite number above zero.",
       {}},
  };
  std::string script = "load Cogwise\n";
  for (const auto& c : cases)
    script += "calc new " + c.cls + "\n" + c.sets + "calc calculate\ncalc report\ncalc release\n";
  const KyhostRun run = RunKyhost(script + "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::vector<std::string> each = EachCalculation(run.out);
  ASSERT_EQ(each.size(), std::size(cases)) << run.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.sets);
    if (!c.refused.empty()) {
      EXPECT_EQ(each[i].rfind("calculate 0: 0x80070057 Incorrect data. " + c.refused + "\n", 0), 0u) << each[i];
      continue;
    }
    EXPECT_EQ(each[i].rfind("calculate 0: ok\n", 0), 0u) << each[i];
    for (const std::string& line : c.shown)
      EXPECT_NE(each[i].find(line), std::string::npos) << line << "\n" << each[i];
  }
}

// A run from a result's id judges the inputs its own steps read and no others: after a full run,
// an input set absurd that no step from there on reads leaves the run ok, with every result as the
// same run gives without it, and the report prints "-" for it (no run behind the results read that
// value); from an earlier id, where a step reads it, the run is refused by name. The test gear's
// strength steps read the face widths only up to the bending stress (step 82), and its span
// search only for helical teeth; bevel-strength's bending steps read no shaft or spiral angle,
// and no step after the pair's design the ratio typed; bevel-geometry's straight teeth read the
// tooth counts up to the cones and the virtual gears, its circular teeth the cutter up to the
// sections' spiral angles; spur-design reads the ratio typed up to the teeth numbers.
TEST(BadInputSession, ARunFromALaterStepJudgesOnlyWhatItsStepsRead) {
  const std::string spur = "calc set kyr_Comment \"W [kyr_b1_i] [kyr_b2_i] U [kyr_u_i].\"\n";
  const std::string bevel = "calc set kyr_Comment \"S [kyr_SUM_i] U [kyr_u_i] B [kyr_BETA_n_i] Z [kyr_z1_i] D "
                            "[kyr_d_0_i] b [kyr_b_i].\"\n";
  const struct {
    std::string cls;
    std::string sets; // before the full run
    std::string input;
    std::string value;
    std::string from;    // the id of the result the run starts after
    std::string refused; // the refusal's text, or empty where the run is ok
    std::string shown;   // the report's template line, where the run is ok
  } cases[] = {
      // Test gear: kyr_SIG_F1 (127) starts after the bending stress, kyr_Y_EPS (126) at it.
      {kSpurTest, spur, "kyr_b1_i", "-5", "127", "", "W - 51 U "},
      {kSpurTest, spur, "kyr_b1_i", "-5", "126", "kyr_b1_i = -5 lies outside (0, 100000].", ""},
      {kSpurTest, spur + "calc set kyr_GearType_i 1\n", "kyr_b1_i", "-5", "127",
       "kyr_b1_i = -5 lies outside (0, 100000].", ""},
      {kSpurTest, spur, "kyr_b2_i", "nan", "59", "kyr_b2_i = nan lies outside (0, 100000].", ""},
      // Spur design: kyr_u (59) starts after the teeth numbers.
      {kSpurDesign, spur, "kyr_u_i", "-5", "59", "", "U -."},
      {kSpurDesign, spur, "kyr_u_i", "-5", "1", "kyr_u_i = -5 lies outside (0, 1000].", ""},
      // Bevel strength: kyr_SIG_F1 (149) starts in the bending steps, kyr_z_v1 (115) and kyr_Z_H
      // (118) in the contact steps, kyr_m (77) after the last read of the ratio typed.
      {kBevelStrength, bevel + "calc set kyr_GearType_i 3\n", "kyr_BETA_n_i", "1e300", "149", "", " B - "},
      {kBevelStrength, bevel + "calc set kyr_GearType_i 3\n", "kyr_BETA_n_i", "1e300", "115",
       "kyr_BETA_n_i = 5.729577951308233e+301° lies outside [0°, 45°].", ""},
      {kBevelStrength, bevel, "kyr_SUM_i", "nan", "149", "", "S - U "},
      {kBevelStrength, bevel, "kyr_SUM_i", "nan", "118", "kyr_SUM_i = nan° lies outside (0°, 175°].", ""},
      {kBevelStrength, bevel, "kyr_u_i", "-5", "77", "", " U - B "},
      {kBevelStrength, bevel, "kyr_u_i", "-5", "1", "kyr_u_i = -5 lies outside (0, 1000].", ""},
      // Bevel geometry: kyr_d_ae1 (34) and kyr_h7_ae1 (46) start after the last read of the tooth
      // count and of the cutter, kyr_DEL1 (9) and kyr_TETA_a1 (26) before it.
      {kBevelGeometry, bevel, "kyr_z1_i", "0", "34", "", " Z - D "},
      {kBevelGeometry, bevel, "kyr_z1_i", "0", "9", "kyr_z1_i = 0 lies outside [1, 1000].", ""},
      // The final test places the measured sections on the face by its width, whatever step the run
      // starts at (kyr_R_x1, 50, starts at the sections' last steps).
      {kBevelGeometry, bevel, "kyr_b_i", "-5", "50", "kyr_b_i = -5 lies outside (0, 100000].", ""},
      {kBevelGeometry, bevel + "calc set kyr_GearType_i 3\n", "kyr_d_0_i", "-3", "46", "", " D - b "},
      {kBevelGeometry, bevel + "calc set kyr_GearType_i 3\n", "kyr_d_0_i", "-3", "26",
       "kyr_d_0_i = -3 lies outside (0, 100000].", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets + c.input + " " + c.value + " from " + c.from);
    const std::string every = "calc print " + EveryResult(c.cls) + "\n";
    const std::string before = "calc new " + c.cls + "\n" + c.sets + "calc calculate\n";
    const std::string later = "calc calculate " + c.from + "\n" + every + "calc report\ncalc release\n";
    const KyhostRun run = RunKyhost("load Cogwise\n" + before + "calc set " + c.input + " " + c.value + "\n" + later +
                                    before + later + "unload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::string head = "calculate " + c.from + ": ";
    const size_t absurd = run.out.find(head);
    const size_t sound = run.out.find(head, absurd + 1);
    ASSERT_NE(sound, std::string::npos) << run.out;
    const std::string withInput = run.out.substr(absurd, sound - absurd);
    const std::string without = run.out.substr(sound);
    if (!c.refused.empty()) {
      EXPECT_EQ(withInput.rfind(head + "0x80070057 Incorrect data. " + c.refused + "\n", 0), 0u) << withInput;
      continue;
    }
    EXPECT_EQ(withInput.rfind(head + "ok\n", 0), 0u) << withInput;
    // Every result as the same run gives without the absurd input: no step read it.
    const auto results = [](const std::string& out) {
      std::string lines;
      std::istringstream in(out);
      for (std::string line; std::getline(in, line);)
        if (line.rfind("kyr_", 0) == 0)
          lines += line + "\n";
      return lines;
    };
    EXPECT_FALSE(results(withInput).empty()) << withInput;
    EXPECT_EQ(results(withInput), results(without));
    EXPECT_NE(withInput.find(c.shown), std::string::npos) << c.shown << "\n" << withInput;
  }
}

// The unit of the core hardness is read by no step, only by a report that prints it beside the
// core hardness, where a value of no unit (7) would show as a bare number: a run whose report
// reads it refuses one outside 0 (HRC), 1 (HB) and 2 (HV) by name. The test gear's and
// bevel-strength's reports read it, spur-design's does not; a report template (kyr_Comment) that
// names the unit makes a run read it, one that does not leaves it unread.
TEST(BadInputSession, ACoreHardnessUnitIsJudgedWhereTheReportReadsIt) {
  const std::string unitOnly = "calc set kyr_Comment \"Core: [kyr_H_K1_i] [kyr_H_KU1_i]\"\n";
  const std::string noUnit = "calc set kyr_Comment \"Core: [kyr_H_K1_i]\"\n";
  const struct {
    std::string cls;
    std::string sets;
    std::string refused; // the input named, or empty where the run is ok
    std::string shown;   // a line of the report, where the run is ok
  } cases[] = {
      {kSpurTest, "calc set kyr_H_KU1_i 7\n", "kyr_H_KU1_i = 7", ""},
      {kSpurTest, "calc set kyr_H_KU2_i -1\n", "kyr_H_KU2_i = -1", ""},
      {kBevelStrength, "calc set kyr_H_KU2_i 9\n", "kyr_H_KU2_i = 9", ""},
      {kSpurDesign, unitOnly + "calc set kyr_H_KU1_i 3\n", "kyr_H_KU1_i = 3", ""},
      {kSpurDesign, "calc set kyr_H_KU1_i 3\n", "", "Hardness of surfaces of gears\t\t58 HRC"},
      {kSpurTest, noUnit + "calc set kyr_H_KU1_i 7\n", "", "Core: 400\n"},
      {kSpurTest, unitOnly + "calc set kyr_H_KU1_i 2\n", "", "Core: 400 HV\n"},
      {kBevelStrength, "calc set kyr_H_KU1_i 0\n", "", "Hardness of heart of gears\t\t"},
  };
  std::string script = "load Cogwise\n";
  for (const auto& c : cases)
    script += "calc new " + c.cls + "\n" + c.sets + "calc calculate\ncalc print kyr_SIG_H\ncalc report\ncalc release\n";
  const KyhostRun run = RunKyhost(script + "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::vector<std::string> each = EachCalculation(run.out);
  ASSERT_EQ(each.size(), std::size(cases)) << run.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.sets);
    if (c.refused.empty()) {
      EXPECT_EQ(each[i].rfind("calculate 0: ok\n", 0), 0u) << each[i];
      EXPECT_NE(each[i].find(c.shown), std::string::npos) << each[i];
      continue;
    }
    EXPECT_EQ(each[i].rfind("calculate 0: 0x80070057 Incorrect data. " + c.refused + " is none of 0, 1, 2.\n", 0), 0u)
        << each[i];
    EXPECT_NE(each[i].find("kyr_SIG_H = undefined\n"), std::string::npos) << each[i];
  }
}

// The bevel strength analysis has no module for a tooth kind other than straight (0) and
// circular (3): its steps would read the module m_te_s that only circular teeth get, and
// the run used to stop naming that internal value. The input the user gave is named, as
// the geometric analysis names it, before any step (and never with arithmetic on the
// undefined value).
TEST(BadInputSession, BevelStrengthNamesAToothKindWithoutAModule) {
  for (const char* kind : {"1", "2"}) {
    SCOPED_TRACE(kind);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kBevelStrength + "\ncalc set kyr_GearType_i " + kind +
                                    "\ncalc calculate\ncalc print kyr_d_e1 kyr_K_bm kyr_n1_f\ncalc release\n"
                                    "unload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("calculate 0: 0x80070057 Incorrect data. kyr_GearType_i = " + std::string(kind) +
                           " is none of 0, 3.\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("kyr_m_te_s"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kyr_d_e1 = undefined\n"), std::string::npos) << run.out; // never -1.2e8
    EXPECT_NE(run.out.find("kyr_K_bm = undefined\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kyr_n1_f = undefined\n"), std::string::npos) << "a step ran\n" << run.out;
  }
}

// A partial run takes over what the steps before its start computed. On a new object, or
// with an input or such a result cleared to the undefined value, the run stops naming the
// value it lacks before any step works with it: the results it would compute keep no
// value, or the value of the earlier run.
TEST(BadInputSession, APartialRunWithoutAValueStopsNamingIt) {
  const struct {
    std::string cls;
    std::string script; // sets and runs before the partial run
    std::string from;   // the id the partial run starts after
    std::string error;  // the parameter named
    std::string kept;   // a result the partial run would compute, as it must stay
  } cases[] = {
      // Spur design: a new object, an input cleared, a result of an earlier run cleared.
      {kSpurDesign, "", "45", "kyr_n1_f", "kyr_z1 = undefined"},
      // A new object's run names the first value it reads without one; after a full run, the input.
      {kSpurDesign, "calc set kyr_u_i -7777777\n", "45", "kyr_n1_f", "kyr_z1 = undefined"},
      {kSpurDesign, "calc calculate\ncalc set kyr_u_i -7777777\n", "45", "kyr_u_i", "kyr_z1 = 21"},
      {kSpurDesign, "calc set kyr_GearType_i 1\ncalc calculate\ncalc set kyr_m -7777777\n", "45", "kyr_m",
       "kyr_m = undefined"},
      // The straight teeth sum kept from the user: the teeth numbers come from the earlier run.
      {kSpurDesign, "calc calculate\ncalc set kyr_z1 -7777777\n", "47", "kyr_z1", "kyr_z1 = undefined"},
      {kSpurDesign, "calc calculate\ncalc set kyr_x_SUM -7777777\n", "47", "kyr_x_SUM", "kyr_x_SUM = undefined"},
      // From an edited helix angle: the displacements and the helix of the earlier run.
      {kSpurDesign, "calc calculate\ncalc set kyr_x2 -7777777\n", "52", "kyr_x2", "kyr_x2 = undefined"},
      {kSpurDesign, "calc set kyr_GearType_i 1\ncalc calculate\ncalc set kyr_BETA -7777777\n", "47", "kyr_BETA",
       "kyr_BETA = undefined"},
      // Spur test gear.
      {kSpurTest, "", "69", "kyr_u", "kyr_d1 = undefined"},
      {kSpurTest, "calc set kyr_m_i -7777777\n", "69", "kyr_u", "kyr_d1 = undefined"},
      {kSpurTest, "calc calculate\ncalc set kyr_m_i -7777777\n", "69", "kyr_m_i", "kyr_d1 = 63"},
      {kSpurTest, "calc calculate\ncalc set kyr_a_t -7777777\n", "69", "kyr_a_t", "kyr_a_t = undefined"},
      // A measure the later measurement steps read.
      {kSpurTest, "calc calculate\ncalc set kyr_RO_a1 -7777777\n", "318", "kyr_RO_a1", "kyr_RO_a1 = undefined"},
      // Bevel geometry, straight and circular teeth.
      {kBevelGeometry, "", "3", "kyr_z_c", "kyr_m = undefined"},
      // A new object's run names the first value it reads without one; after a full run, the input.
      {kBevelGeometry, "calc set kyr_b_i -7777777\n", "3", "kyr_z_c", "kyr_m = undefined"},
      {kBevelGeometry, "calc calculate\ncalc set kyr_b_i -7777777\n", "3", "kyr_b_i", "kyr_m = 2.147389280471187"},
      {kBevelGeometry, "calc calculate\ncalc set kyr_R_e -7777777\n", "17", "kyr_R_e", "kyr_R_e = undefined"},
      {kBevelGeometry, "calc set kyr_GearType_i 3\n", "74", "kyr_z_c", "kyr_R_e = undefined"},
      {kBevelGeometry, "calc set kyr_GearType_i 3\ncalc set kyr_m_n_i -7777777\ncalc set kyr_m_te_i -7777777\n", "74",
       "kyr_z_c", "kyr_R_e = undefined"},
      {kBevelGeometry,
       "calc set kyr_GearType_i 3\ncalc calculate\ncalc set kyr_m_n_i -7777777\ncalc set kyr_m_te_i -7777777\n", "74",
       "kyr_m_te_i", "kyr_R_e = 197.93277276887284"},
      // Bevel strength, whose steps check each read.
      {kBevelStrength, "", "53", "kyr_b", "kyr_d_e1 = undefined"},
      // An input is judged where a step of the run reads it (the torque, step 58): the results the
      // refused run would have computed are those of the run before.
      {kBevelStrength, "calc calculate\ncalc set kyr_T2_i -7777777\n", "53", "kyr_T2_i", "kyr_d_e1 = 130"},
      {kBevelStrength, "calc set kyr_T2_i -7777777\n", "53", "kyr_b", "kyr_d_e1 = undefined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script + "from " + c.from);
    const std::string name = c.kept.substr(0, c.kept.find(' '));
    // Results are cleared as the results dialog lets the user overwrite any value in debug mode.
    const KyhostRun run =
        RunKyhost("setting Cogwise.dll CalculatorDebugMode 1\nload Cogwise\ncalc new " + c.cls + "\n" + c.script +
                  "calc calculate " + c.from + "\ncalc print " + name + "\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("calculate " + c.from + ": 0x80070057 Incorrect data. " + c.error + " has no value.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(c.kept + "\n"), std::string::npos) << run.out;
  }
}

// Every partial run of a new object, from any id: it either starts no step and computes
// nothing, or stops naming a value it lacks. None works with the undefined value.
TEST(BadInputSession, NoPartialRunOfANewObjectComputes) {
  const struct {
    std::string cls;
    std::string results; // across the chain, first to last
  } cases[] = {
      {kSpurDesign, "kyr_n1_f kyr_z1 kyr_D_Fmax2"},
      {kSpurTest, "kyr_u kyr_d1 kyr_W1 kyr_M2_max"},
      {kBevelGeometry, "kyr_z_c kyr_R_e kyr_h7_ayx2"},
      {kBevelStrength, "kyr_n1_f kyr_d_e1 kyr_D_Fmax2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    for (const char* kind : {"", "calc set kyr_GearType_i 3\n"}) {
      std::string script = "load Cogwise\n";
      for (int id = 1; id < 400; ++id)
        script += "calc new " + c.cls + "\n" + kind + "calc calculate " + std::to_string(id) + "\ncalc print " +
                  c.results + "\ncalc release\n";
      const KyhostRun run = RunKyhost(script + "unload Cogwise\n");
      ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
      std::istringstream lines(run.out);
      int runs = 0;
      for (std::string line; std::getline(lines, line);) {
        if (line.rfind("calculate ", 0) == 0) {
          ++runs;
          const bool ok = line.find(": ok") != std::string::npos;
          EXPECT_TRUE(ok || line.find(" has no value.") != std::string::npos) << line;
        } else if (line.rfind("kyr_", 0) == 0) {
          EXPECT_NE(line.find(" = undefined"), std::string::npos) << "a result was computed: " << line;
        }
      }
      EXPECT_EQ(runs, 399);
    }
  }
}

// An enumeration outside the values it may take is refused by name when the calculation
// starts, instead of spoiling a step, also for a partial run. These inputs index tables:
// the loading regime picks its factors MU_H and MU_F from rows of five, so 9 reads past
// them (the factor functions guard the read and answer NaN, which used to end the design
// in "impossible to find angle gearing"); the heat treatment, the hardness units and the
// half-product index the word tables of the material record (seven heat treatments: 12 is
// none of them).
TEST(BadInputSession, EnumerationsOutOfTheirRangeAreRefusedByName) {
  const struct {
    std::string cls;
    std::string set;
    std::string from;
    std::string error;
  } cases[] = {
      {kSpurDesign, "kyr_LoadingRegime_i 9", "0", "kyr_LoadingRegime_i = 9 is none of 0, 1, 2, 3, 4."},
      {kSpurDesign, "kyr_Scheme_i 9", "0", "kyr_Scheme_i = 9 is none of 0, 1, 2, 3, 4, 5, 6, 7, 8."},
      {kSpurDesign, "kyr_TT2_i 7", "0", "kyr_TT2_i = 7 is none of 0, 1, 2, 3, 4, 5, 6."},
      {kSpurTest, "kyr_TT1_i 12", "0", "kyr_TT1_i = 12 is none of 0, 1, 2, 3, 4, 5, 6."},
      // A run from a later step judges what its steps read (the scheme, the load concentration's): after a
      // full run of its own.
      {kSpurTest, "kyr_GearType_i 1\ncalc calculate\ncalc set kyr_Scheme_i 9", "69",
       "kyr_Scheme_i = 9 is none of 0, 1, 2, 3, 4, 5, 6, 7, 8."},
      {kSpurTest, "kyr_H_0U1_i 3", "0", "kyr_H_0U1_i = 3 is none of 0, 1, 2."},
      {kBevelStrength, "kyr_GearType_i 4", "0", "kyr_GearType_i = 4 is none of 0, 3."},
      {kBevelStrength, "kyr_LoadingRegime_i 9", "0", "kyr_LoadingRegime_i = 9 is none of 0, 1, 2, 3, 4."},
      {kBevelStrength, "kyr_BearingType_i 2", "0", "kyr_BearingType_i = 2 is none of 0, 1."},
      {kBevelStrength, "kyr_Scheme_i -3", "0", "kyr_Scheme_i = -3 is none of 0, 1, 2, 3, 4, 5, 6, 7, 8."},
      {kBevelStrength, "kyr_BM1_i 4", "0", "kyr_BM1_i = 4 is none of 0, 1, 2, 3."},
      {kBevelGeometry, "kyr_GearType_i 4", "0", "kyr_GearType_i = 4 is none of 0, 1, 2, 3."},
      // The finishing of the teeth, which circular teeth read.
      {kBevelGeometry, "kyr_GearType_i 3\ncalc set kyr_FinishingMethod_i 3", "0",
       "kyr_FinishingMethod_i = 3 is none of 0, 1, 2."},
      // A run from a later step judges what its steps read: after a full run of its own.
      {kBevelGeometry, "kyr_GearType_i 1\ncalc calculate\ncalc set kyr_FinishingMethod_i -1", "3",
       "kyr_FinishingMethod_i = -1 is none of 0, 1, 2."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + c.cls + "\ncalc set " + c.set + "\ncalc calculate " +
                                    c.from + "\ncalc print kyr_Version\ncalc report\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("calculate " + c.from + ": 0x80070057 Incorrect data. " + c.error + "\n"), std::string::npos)
        << run.out;
    if (c.set.find("calc calculate") == std::string::npos) {
      EXPECT_NE(run.out.find("kyr_Version = undefined\n"), std::string::npos) << "a step ran\n" << run.out;
    }
    const size_t report = run.out.find("Initial data:");
    ASSERT_NE(report, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Incorrect data. " + c.error, report), std::string::npos) << run.out;
  }
}

TEST(BadInputSession, TypedValuesReachTheCalculatorAsTheirType) {
  const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kSpurTest +
                                  "\ncalc set kyr_x1_i double:0.3\ncalc set kyr_Reversing_i bool:1\n"
                                  "calc set kyr_GearType_i int:1\ncalc set kyr_m_i \"2.5\"\n"
                                  "calc print kyr_x1_i kyr_Reversing_i kyr_GearType_i kyr_m_i\n"
                                  "calc show kyr_Reversing_i\ncalc release\nunload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("kyr_x1_i = 0.3\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_Reversing_i = 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_GearType_i = 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_m_i = 2.5\n"), std::string::npos) << run.out;
}

TEST(BadInputSession, TextAParameterCannotTakeEndsTheScript) {
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {"calc set kyr_m_i abc",
       ":3: the calculator refused 'kyr_m_i' = abc (0x80070057): Incorrect data. kyr_m_i cannot take \"abc\". (the "
       "values of each enumerated input: docs/kyhost.md, \"Values of the calculators' inputs\")\n"},
      {"calc set kyr_Reversing_i maybe",
       ":3: calc set: 'kyr_Reversing_i' is a flag and takes true or false, not maybe\n"},
      {"calc set kyr_GearType_i \"1.5x\"",
       ":3: the calculator refused 'kyr_GearType_i' = \"1.5x\" (0x80070057): "
       "Incorrect data. kyr_GearType_i cannot take \"1.5x\". (the values of each enumerated input: docs/kyhost.md, "
       "\"Values of the calculators' inputs\")\n"},
      // The grade record takes no such text (the calculator answers 1): the refusal says how one is written.
      {"calc set kyr_Accuracy_i \"99-Z\"",
       ":3: the calculator refused 'kyr_Accuracy_i' = \"99-Z\" (0x00000001): Incorrect data. kyr_Accuracy_i cannot "
       "take \"99-Z\": a degree of accuracy is written 7-8-9-Ab (contracted forms 9-Ab, 9-B, 7-8-9-B). (the values of "
       "each enumerated input: docs/kyhost.md, \"Values of the calculators' inputs\")\n"},
      {"calc set kyr_x1_i double:abc", ":3: 'double:abc' is no double value\n"},
      {"calc set kyr_nothing_i 1", ":3: the calculator has no parameter 'kyr_nothing_i'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kSpurTest + "\n" + c.line +
                                    "\ncalc print kyr_m_i\ncalc release\nunload Cogwise\n");
    EXPECT_NE(run.exitCode, 0) << run.out;
    EXPECT_NE(run.err.find("session.kys" + c.error), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("kyr_m_i = "), std::string::npos) << "the script went on";
  }
}

// A result that makes the pair unbuildable is a warning line of the report.
TEST(BadInputSession, UnbuildableResultsAreReportWarnings) {
  // A contact ratio below 1: a straight test gear pushed 3.7 mm closer than its standard
  // centre distance 67.5, so that its tips are cut back to keep the clearance.
  const KyhostRun spur = RunKyhost("load Cogwise\ncalc new " + kSpurTest +
                                   "\ncalc set kyr_z1_i 18\ncalc set kyr_z2_i 36\ncalc set kyr_m_i 2.5\n"
                                   "calc set kyr_x1_i 0\ncalc set kyr_x2_i 0\ncalc set kyr_a_w_i 63.8\n"
                                   "calc calculate\ncalc print kyr_EPS_a\ncalc report\ncalc release\nunload Cogwise\n");
  ASSERT_EQ(spur.exitCode, 0) << spur.err << spur.out;
  ASSERT_LT(PrintedNumber(spur.out, "kyr_EPS_a"), 1);
  EXPECT_NE(spur.out.find("Warning: the contact ratio is below 1 (kyr_EPS_a = "), std::string::npos) << spur.out;

  // A pointed tooth tip: the design's pinion with a large displacement.
  const KyhostRun design = RunKyhost("load Cogwise\ncalc new " + kSpurDesign +
                                     "\ncalc set kyr_x1_i 2\ncalc calculate\ncalc print kyr_S_ta1\ncalc report\n"
                                     "calc release\nunload Cogwise\n");
  ASSERT_EQ(design.exitCode, 0) << design.err << design.out;
  ASSERT_LE(PrintedNumber(design.out, "kyr_S_ta1"), 0);
  EXPECT_NE(design.out.find("Warning: the tooth tip is pointed (kyr_S_ta1 = "), std::string::npos) << design.out;

  // A tooth head height that is not positive: a bevel pinion with a displacement of -1.5.
  const KyhostRun bevel = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                                    "\ncalc set kyr_x1_i -1.5\ncalc set kyr_x2_i 1.5\ncalc calculate\n"
                                    "calc print kyr_h_ae1\ncalc report\ncalc release\nunload Cogwise\n");
  ASSERT_EQ(bevel.exitCode, 0) << bevel.err << bevel.out;
  ASSERT_LE(PrintedNumber(bevel.out, "kyr_h_ae1"), 0);
  EXPECT_NE(bevel.out.find("Warning: the tooth head height is not positive (kyr_h_ae1 = "), std::string::npos)
      << bevel.out;

  // The default pairs build: no warning.
  const KyhostRun sound = RunKyhost("load Cogwise\ncalc new " + kSpurTest +
                                    "\ncalc calculate\ncalc report\ncalc release\nunload Cogwise\n");
  EXPECT_EQ(sound.out.find("Warning:"), std::string::npos) << sound.out;
}

// The gear type of both spur analyses: every value other than 0 is worked as helical, so
// 5, 7 and -1 calculate as 1 does (a stored analysis holding such a value loads and runs
// as it was saved). The axial force is F_t tan β of the helix, 15° by default, and 0 for
// straight teeth.
TEST(BadInputSession, EverySpurGearTypeButZeroIsWorkedAsHelical) {
  const struct {
    std::string cls;
    std::string helix; // the design chooses its helix angle, the test gear is given one
    std::string results;
  } calcs[] = {
      {kSpurDesign, "kyr_BETA", "kyr_BETA kyr_m kyr_z1 kyr_z2 kyr_a_w kyr_F_t kyr_F_a kyr_SIG_H kyr_SIG_F1"},
      {kSpurTest, "kyr_BETA_i", "kyr_BETA_i kyr_F_t kyr_F_a kyr_SIG_H kyr_SIG_F1 kyr_W1 kyr_M1"},
  };
  const auto play = [](const std::string& cls, const std::string& type, const std::string& results) {
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + cls + "\ncalc set kyr_GearType_i " + type +
                                    "\ncalc calculate\ncalc print " + results + "\ncalc release\nunload Cogwise\n");
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << type << "\n" << run.out;
    return run.out;
  };
  for (const auto& c : calcs) {
    SCOPED_TRACE(c.cls);
    const std::string helical = play(c.cls, "1", c.results);
    const std::string straight = play(c.cls, "0", c.results);
    EXPECT_EQ(PrintedNumber(straight, "kyr_F_a"), 0);
    const double beta = PrintedNumber(helical, c.helix);
    EXPECT_GT(beta, 0);
    EXPECT_NEAR(PrintedNumber(helical, "kyr_F_a"), PrintedNumber(helical, "kyr_F_t") * std::tan(beta), 1e-9);
    for (const char* type : {"5", "7", "-1"}) {
      SCOPED_TRACE(type);
      EXPECT_EQ(play(c.cls, type, c.results), helical);
    }
  }
  if (::testing::Test::HasFailure())
    return;

  // A stored test-gear analysis of type 7 opens with its type and calculates.
  const std::filesystem::path file = kytest::TestFolder("kyhost-calc") / "pair.kyd";
  const KyhostRun stored =
      RunKyhost("load Cogwise\ndoc-new D\ncalc new " + kSpurTest +
                "\ncalc set kyr_GearType_i 7\ncalc calculate\ncalc add {0000D000-0000-0000-0000-000000000007}\n"
                "calc release\ndoc-save " +
                file.string() + "\ndoc-close\ndoc-open " + file.string() +
                "\ncalc open #1\ncalc print kyr_GearType_i\ncalc calculate\ncalc print kyr_F_t kyr_F_a\ncalc release\n"
                "doc-close\nunload Cogwise\n");
  ASSERT_EQ(stored.exitCode, 0) << stored.err << stored.out;
  EXPECT_NE(stored.out.find("kyr_GearType_i = 7\n"), std::string::npos) << stored.out;
  EXPECT_EQ(stored.out.find("calculate 0: 0x"), std::string::npos) << stored.out;
  EXPECT_NEAR(PrintedNumber(stored.out, "kyr_F_a"), PrintedNumber(stored.out, "kyr_F_t") * std::tan(15 * M_PI / 180),
              1e-9);
}

// A gear has a whole number of teeth. A count of 20.5 used to pass every step and be
// reported with its diameters (bevel geometry d_e1 = 20.5 · 2.5 = 51.25, test gear
// d1 = 61.5): the analyses whose inputs are tooth counts refuse it by name, showing the
// value as given, before any step.
TEST(BadInputSession, ToothCountsThatAreNotWholeAreRefusedByName) {
  const struct {
    std::string cls;
    std::string sets;
    std::string error;
    std::string result; // a diameter that stays without a value
  } cases[] = {
      {kBevelGeometry, "calc set kyr_z1_i 20.5\n", "kyr_z1_i = 20.5", "kyr_d_e1"},
      {kBevelGeometry, "calc set kyr_GearType_i 3\ncalc set kyr_z2_i 104.25\n", "kyr_z2_i = 104.25", "kyr_d_e2"},
      {kBevelGeometry, "calc set kyr_z2_i 104.0000001\n", "kyr_z2_i = 104.0000001", "kyr_d_e2"},
      {kSpurTest, "calc set kyr_z1_i 20.5\n", "kyr_z1_i = 20.5", "kyr_d1"},
      {kSpurTest, "calc set kyr_z2_i 36.999\n", "kyr_z2_i = 36.999", "kyr_d2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + c.cls + "\n" + c.sets + "calc calculate\ncalc print " +
                                    c.result + " kyr_Version\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("calculate 0: 0x80070057 Incorrect data. " + c.error + " is not a whole number.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(c.result + " = undefined\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kyr_Version = undefined\n"), std::string::npos) << "a step ran\n" << run.out;
  }
  // Whole counts written as reals are counts: 20.0 teeth make the bevel pinion 20 · 2.5 wide.
  const KyhostRun whole = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                                    "\ncalc set kyr_z1_i 20.0\ncalc calculate\ncalc print kyr_d_e1\ncalc release\n");
  ASSERT_EQ(whole.exitCode, 0) << whole.err << whole.out;
  EXPECT_NE(whole.out.find("calculate 0: ok\n"), std::string::npos) << whole.out;
  EXPECT_NEAR(PrintedNumber(whole.out, "kyr_d_e1"), 50, 1e-12);
}

// Axial tooth form II of circular teeth tilts the root cones by a sum (in minutes) of
//   (1 - 2 R sin β / d0) · 10800 tan β / (z_c tan α) / sin β_n,
// which is zero or negative for a cutter head d0 not wider than 2 R sin β: the root cones
// would lie at or above the pitch cones. The default pair (z 52/104 at 90°, m_n 2.5,
// β = β_n = 35°, α = 20°) has z_c = sqrt(52² + 104²) and R = m_n z_c / (2 cos β) =
// 177.43 mm, so 2 R sin β = 203.54 mm; its default cutter of 100 mm used to give a sum of
// -322.57' and root cones of 29°0'14" over pitch cones of 26°33'54". Such a cutter is
// refused by name with the value it must exceed; a wider one gets the sum of the formula.
TEST(BadInputSession, AFormTwoCutterNotWiderThanTwoRSinBetaIsRefused) {
  const double deg = M_PI / 180;
  const double zc = std::hypot(52.0, 104.0);
  const double R = 2.5 * zc / (2 * std::cos(35 * deg));
  const double least = 2 * R * std::sin(35 * deg);
  ASSERT_NEAR(R, 177.43, 0.005);
  ASSERT_NEAR(least, 203.54, 0.005);
  const auto sumMinutes = [&](double d0) {
    return (1 - least / d0) * 10800 * std::tan(35 * deg) / (zc * std::tan(20 * deg)) / std::sin(35 * deg);
  };
  // The refusal's line, the bound as it reads back within 1e-12 of the one worked out here.
  const auto refused = [least](const std::string& out, const std::string& from, const std::string& d0) {
    const size_t at = out.find("calculate " + from + ": 0x");
    ASSERT_NE(at, std::string::npos) << out;
    ExpectRefusal(out.substr(at, out.find('\n', at) - at),
                  "calculate " + from +
                      ": 0x80070057 Incorrect data. kyr_d_0_i = %1 is not above %2 mm = 2 kyr_R sin "
                      "kyr_BETA_n (axial tooth form II; else the root cones lie at or above the pitch cones).",
                  {std::stod(d0), least}, {0, 1e-12});
  };

  const struct {
    std::string form;
    std::string d0;
    bool refused;
  } cases[] = {
      {"2", "100", true},
      {"2", "203.5", true},
      {"2", "203.6", false},
      {"2", "250", false},
      // Forms I and III have no such sum: the default cutter is taken.
      {"1", "100", false},
      {"4", "100", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("form " + c.form + ", d0 " + c.d0);
    const KyhostRun run =
        RunKyhost("load Cogwise\ncalc new " + kBevelGeometry + "\ncalc set kyr_GearType_i 3\ncalc set kyr_CogForm_i " +
                  c.form + "\ncalc set kyr_d_0_i " + c.d0 +
                  "\ncalc calculate\ncalc print kyr_R kyr_TETA_fSUM kyr_DEL1 kyr_DEL_f1 kyr_DEL2 "
                  "kyr_DEL_f2\ncalc report\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    if (c.refused) {
      refused(run.out, "0", c.d0);
      // The cutter is refused inside the steps: what they computed before the check goes too.
      EXPECT_NE(run.out.find("kyr_R = undefined\n"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("kyr_TETA_fSUM = undefined\n"), std::string::npos) << run.out;
      EXPECT_NE(run.out.find("kyr_DEL_f1 = undefined\n"), std::string::npos) << run.out;
      const size_t report = run.out.find("Initial data:");
      ASSERT_NE(report, std::string::npos) << run.out;
      EXPECT_NE(run.out.find("Incorrect data. kyr_d_0_i = " + c.d0, report), std::string::npos) << run.out;
      continue;
    }
    EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_R"), R, 1e-9);
    if (c.form != "2")
      continue;
    const double minutes = PrintedNumber(run.out, "kyr_TETA_fSUM") * 10800 / M_PI;
    EXPECT_GT(minutes, 0);
    EXPECT_NEAR(minutes, sumMinutes(std::strtod(c.d0.c_str(), nullptr)), 1e-9);
    // The root cones lie below the pitch cones.
    EXPECT_LT(PrintedNumber(run.out, "kyr_DEL_f1"), PrintedNumber(run.out, "kyr_DEL1"));
    EXPECT_LT(PrintedNumber(run.out, "kyr_DEL_f2"), PrintedNumber(run.out, "kyr_DEL2"));
  }
  // The values the formula gives: 203.5 would be -0.065', 203.6 is +0.088', 250 is 57.8923'.
  EXPECT_NEAR(sumMinutes(203.5), -0.065, 0.0005);
  EXPECT_NEAR(sumMinutes(203.6), 0.088, 0.0005);
  EXPECT_NEAR(sumMinutes(250), 57.8923, 0.00005);

  // A partial run that reaches the sum checks the cutter too: after a run with 250, the
  // cutter set back to 100 and the mean cone distance's steps run again.
  const KyhostRun partial = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                                      "\ncalc set kyr_GearType_i 3\ncalc set kyr_CogForm_i 2\ncalc set kyr_d_0_i 250\n"
                                      "calc calculate\ncalc set kyr_d_0_i 100\ncalc calculate 3\ncalc release\n");
  ASSERT_EQ(partial.exitCode, 0) << partial.err << partial.out;
  EXPECT_NE(partial.out.find("calculate 0: ok\n"), std::string::npos) << partial.out;
  refused(partial.out, "3", "100");
}

} // namespace

// A run refused by the final test names the first shown result that is not finite; the values
// this run wrote stay (the test gear's kyr_d1 = z1 m = 1000 x 3). A full run refused before any
// step leaves no result of the run before it: kyr_d1 and kyr_d_e1 read undefined, not 3000 and
// 2500.
TEST(BadInputSession, ARefusalNamesWhatBrokeAndLeavesNoEarlierResult) {
  // 1000 and 42 teeth of module 3 need a centre distance of 3 x 1042 / 2 = 1563 mm; at 95 mm
  // the working pressure angle's cosine is 1563 cos 20° / 95 > 1.
  const KyhostRun spur = RunKyhost("load Cogwise\ncalc new " + kSpurTest +
                                   "\ncalc calculate\ncalc print kyr_d1\n"
                                   "calc set kyr_z1_i 1000\ncalc calculate\ncalc print kyr_d1\n"
                                   "calc set kyr_z1_i -3\ncalc calculate\ncalc print kyr_d1 kyr_a_tw kyr_u\n"
                                   "calc release\nunload Cogwise\n");
  ASSERT_EQ(spur.exitCode, 0) << spur.err << spur.out;
  EXPECT_NE(spur.out.find("calculate 0: ok\nkyr_d1 = 63\n"
                          "calculate 0: 0x80070057 Incorrect data. The result kyr_a_tw = nan is not a finite number.\n"
                          "note: the calculation was refused: the values it leaves are not a result\n"
                          "kyr_d1 = 3000\n"
                          "calculate 0: 0x80070057 Incorrect data. kyr_z1_i = -3 lies outside [1, 1000].\n"
                          "note: the calculation was refused: the values it leaves are not a result\n"
                          "kyr_d1 = undefined\nkyr_a_tw = undefined\nkyr_u = undefined\n"),
            std::string::npos)
      << spur.out;

  const KyhostRun bevel = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                                    "\ncalc set kyr_z1_i 1000\ncalc calculate\ncalc print kyr_d_e1\n"
                                    "calc set kyr_m_e_i -3\ncalc calculate\ncalc print kyr_d_e1 kyr_R_e\n"
                                    "calc release\nunload Cogwise\n");
  ASSERT_EQ(bevel.exitCode, 0) << bevel.err << bevel.out;
  EXPECT_NE(bevel.out.find("calculate 0: ok\nkyr_d_e1 = 2500\n"
                           "calculate 0: 0x80070057 Incorrect data. kyr_m_e_i = -3 lies outside (0, 100].\n"
                           "note: the calculation was refused: the values it leaves are not a result\n"
                           "kyr_d_e1 = undefined\nkyr_R_e = undefined\n"),
            std::string::npos)
      << bevel.out;
}

// A steel value a run reads that has no value (-7777777, cleared) or none that means anything
// (an empty number cell of the material table, which reads as 0; below zero; not a number) is
// refused by name before any step, whichever way it came: typed, or a row of the material table
// that a new calculator takes when its default steel is not there. Before, the hardness went
// into the arithmetic and the run ended naming a result computed from it ("kyr_N_Hlim1 = -nan"),
// or spur-design's "impossible to find angle gearing". Nothing of that run or the ok one before
// it stays readable. A value no step reads is not judged: the core hardness, and the yield
// stress of a carburized steel; a nitrided pinion's yield stress is read only where the stress
// gradient factor's formula for it applies (a gradient above 7: module 12, 21 teeth, no
// displacement), and refused there.
TEST(BadInputSession, SteelValuesARunReadsAreRefusedByName) {
  // The steel table with one row whose surface hardness cell is empty: "40Х", volume hardening.
  const std::string emptyHardness = "db-table 42B1EA0DCFE18300 18\n"
                                    "db-row 42B1EA0DCFE18300 \"40Х\" 2 \"\" 269 600 1 1.1 1.7 2000 2 640 "
                                    "\"\" \"\" \"\" \"\" \"\" 1 1\n";
  const std::string nitridedPinionOfModule12 = "calc set kyr_TT1_i 4\ncalc set kyr_x1_i 0\ncalc set kyr_m_i 12\n"
                                               "calc set kyr_a_w_i 378\n";
  const struct {
    std::string cls;
    std::string table; // before the calculator is made
    std::string sets;  // after an ok run
    std::string error; // the refusal, or empty where the run is ok
  } cases[] = {
      {kSpurDesign, "", "calc set kyr_H_01_i -7777777\n", "kyr_H_01_i has no value."},
      {kSpurTest, "", "calc set kyr_H_02_i -7777777\n", "kyr_H_02_i has no value."},
      {kBevelStrength, "", "calc set kyr_H_01_i -7777777\n", "kyr_H_01_i has no value."},
      {kSpurDesign, emptyHardness, "", "kyr_H_01_i = 0 is not a finite number above zero."},
      {kSpurTest, emptyHardness, "", "kyr_H_01_i = 0 is not a finite number above zero."},
      {kBevelStrength, emptyHardness, "", "kyr_H_01_i = 0 is not a finite number above zero."},
      {kSpurDesign, "", "calc set kyr_SIG_Flimb1_i -100\n",
       "kyr_SIG_Flimb1_i = -100 is not a finite number above zero."},
      {kSpurTest, "", "calc set kyr_SIG_Flimb1_i -100\n", "kyr_SIG_Flimb1_i = -100 is not a finite number above zero."},
      {kBevelStrength, "", "calc set kyr_SIG_Flimb2_i -100\n",
       "kyr_SIG_Flimb2_i = -100 is not a finite number above zero."},
      {kSpurTest, "", "calc set kyr_Y_g1_i 0\n", "kyr_Y_g1_i = 0 is not a finite number above zero."},
      {kSpurDesign, "", "calc set kyr_Y_d2_i nan\n", "kyr_Y_d2_i = nan is not a finite number above zero."},
      {kSpurTest, "", "calc set kyr_S_F2_i 0\n", "kyr_S_F2_i = 0 is not a finite number above zero."},
      {kBevelStrength, "", "calc set kyr_SIG_FSt1_i -7777777\n", "kyr_SIG_FSt1_i has no value."},
      {kSpurDesign, "", "calc set kyr_SIG_FSt2_i inf\n", "kyr_SIG_FSt2_i = inf is not a finite number above zero."},
      // The gear of the bevel pair is martempered: its peak contact stress is 2.8 times the yield
      // stress.
      {kBevelStrength, "", "calc set kyr_SIG_T2_i 0\n", "kyr_SIG_T2_i = 0 is not a finite number above zero."},
      {kSpurTest, "", "calc set kyr_TT2_i 0\ncalc set kyr_SIG_T2_i -7777777\n", "kyr_SIG_T2_i has no value."},
      {kSpurTest, "", nitridedPinionOfModule12 + "calc set kyr_SIG_T1_i 0\n",
       "kyr_SIG_T1_i = 0 is not a finite number above zero."},
      {kSpurTest, "", nitridedPinionOfModule12 + "calc set kyr_SIG_T1_i -7777777\n", "kyr_SIG_T1_i has no value."},
      // A torque of 1e6 N m makes the bevel pair's module 40.
      {kBevelStrength, "", "calc set kyr_TT1_i 4\ncalc set kyr_T2_i 1e6\ncalc set kyr_SIG_T1_i 0\n",
       "kyr_SIG_T1_i = 0 is not a finite number above zero."},
      // Not read: the core hardness, the yield stress of carburized steel (the spur default) and
      // of a nitrided pinion of module 3, whose gradient 3 (4.32 / 21 + 0.417) = 1.87 is below 7.
      {kSpurDesign, "", "calc set kyr_H_K1_i -7777777\n", ""},
      {kBevelStrength, "", "calc set kyr_H_K2_i 0\n", ""},
      {kSpurTest, "", "calc set kyr_SIG_T1_i 0\n", ""},
      {kSpurDesign, "", "calc set kyr_SIG_T2_i -7777777\n", ""},
      {kSpurTest, "", "calc set kyr_TT1_i 4\ncalc set kyr_x1_i 0\ncalc set kyr_SIG_T1_i 0\n", ""},
      {kBevelStrength, "", "calc set kyr_TT1_i 4\ncalc set kyr_SIG_T1_i 0\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table + c.sets);
    const KyhostRun run = RunKyhost("load Cogwise\n" + c.table + "calc new " + c.cls + "\ncalc calculate\n" + c.sets +
                                    "calc calculate\ncalc print kyr_SIG_Hlim1 kyr_d1\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::string refused = "calculate 0: 0x80070057 Incorrect data. " + c.error + "\n";
    if (c.error.empty()) {
      EXPECT_NE(run.out.find("calculate 0: ok\ncalculate 0: ok\n"), std::string::npos) << run.out;
      continue;
    }
    // The table's steel is refused in the first run already; a typed value in the second.
    const size_t at = run.out.find(c.table.empty() ? "calculate 0: ok\n" + refused : refused);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kyr_SIG_Hlim1 = undefined\nkyr_d1 = undefined\n", at), std::string::npos) << run.out;
  }

  // With a yield stress, the nitrided pinions are worked with it: the factor is
  // (1 + (2.3 / g)^0.55 10^-(850 / 875 + 0.47)) (1 - 0.07 lg m) with the gradient
  // g = m (x (0.036 x - 0.071 + (6.03 x - 10.34) / z) + 4.32 / z + 0.417): module 12, 21 teeth and
  // no displacement for the spur pinion; the mean module (the run's), 49 teeth and 0.21 for the
  // bevel one.
  const auto factor = [](double m, double x, double z) {
    const double g = m * (x * (0.036 * x - 0.071 + (6.03 * x - 10.34) / z) + 4.32 / z + 0.417);
    return (1 + std::pow(2.3 / g, 0.55) * std::pow(10.0, -(850.0 / 875 + 0.47))) * (1 - 0.07 * std::log10(m));
  };
  const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kSpurTest + "\n" + nitridedPinionOfModule12 +
                                  "calc set kyr_SIG_T1_i 850\ncalc calculate\ncalc print kyr_Y_DEL1\n"
                                  "calc release\ncalc new " +
                                  kBevelStrength +
                                  "\ncalc set kyr_TT1_i 4\ncalc set kyr_T2_i 1e6\ncalc set kyr_SIG_T1_i 850\n"
                                  "calc calculate\ncalc print kyr_m_te kyr_z1 kyr_x_n1\ncalc print kyr_m kyr_Y_DEL1\n"
                                  "calc release\nunload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const size_t bevel = run.out.find("kyr_m_te = 40\nkyr_z1 = 49\nkyr_x_n1 = 0.21\n");
  ASSERT_NE(bevel, std::string::npos) << run.out;
  EXPECT_NEAR(PrintedNumber(run.out.substr(0, bevel), "kyr_Y_DEL1"), factor(12, 0, 21), 1e-9) << run.out;
  const std::string bevelOut = run.out.substr(bevel);
  EXPECT_NEAR(PrintedNumber(bevelOut, "kyr_Y_DEL1"), factor(PrintedNumber(bevelOut, "kyr_m"), 0.21, 49), 1e-9)
      << run.out;
}

// Circular teeth of axial forms I and III with a cutter head of 30 mm: the spiral angle at the
// outer end, asin((R / R_e) sin 35° + R (R_e / R - R / R_e) / 30), would have a sine above 1.
// The cutter is refused by name with that sine, worked out here from the default pair's cone
// distances (R = m_n z_c / (2 cos 35°), R_e = R + b / 2); nothing the run computed before the
// check keeps a value, nor does anything of the ok run before it. (Form II refuses the cutter
// itself earlier: 2 R sin β bounds it.)
TEST(BadInputSession, ACutterThatLeavesNoSpiralAngleIsRefusedByName) {
  for (const char* form : {"1", "4"}) {
    SCOPED_TRACE(form);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                                    "\ncalc set kyr_GearType_i 3\ncalc set kyr_CogForm_i " + form +
                                    "\ncalc calculate\ncalc set kyr_d_0_i 30\ncalc calculate\ncalc print kyr_R kyr_R_e "
                                    "kyr_d_e1 kyr_BETA_ne kyr_EPS_ALF\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::string refusal = "calculate 0: 0x80070057 Incorrect data. kyr_d_0_i = 30 leaves a spiral angle without "
                                "a value: sin kyr_BETA_ne = (R / Rk) sin kyr_BETA_n_i + R (Rk / R - R / Rk) / "
                                "kyr_d_0_i with Rk = R_e would be ";
    const size_t at = run.out.find(refusal);
    ASSERT_NE(at, std::string::npos) << run.out;
    const double said = std::stod(run.out.substr(at + refusal.size()));
    EXPECT_NE(run.out.find(", beyond 1 (the cutter head does not suit the cone distances).\n", at), std::string::npos)
        << run.out;
    const double R = 2.5 * std::hypot(52.0, 104.0) / (2 * std::cos(35 * M_PI / 180)), Re = R + 41.0 / 2;
    const double sine = R / Re * std::sin(35 * M_PI / 180) + R * (Re / R - R / Re) / 30;
    EXPECT_GT(sine, 1);
    EXPECT_NEAR(said, sine, 1e-5 * sine);
    EXPECT_NE(run.out.find("kyr_R = undefined\nkyr_R_e = undefined\nkyr_d_e1 = undefined\nkyr_BETA_ne = "
                           "undefined\nkyr_EPS_ALF = undefined\n"),
              std::string::npos)
        << run.out;
  }
}

// The geometric analysis works every tooth kind other than straight as circular teeth: kinds 1
// and 2 are calculated, not refused, and give kind 3's results.
TEST(BadInputSession, BevelGeometryWorksToothKindsOneAndTwoAsCircular) {
  std::string circular;
  for (const char* kind : {"3", "1", "2"}) {
    SCOPED_TRACE(kind);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry + "\ncalc set kyr_GearType_i " + kind +
                                    "\ncalc calculate\ncalc print kyr_m_n kyr_R_e kyr_BETA_ne kyr_EPS_ALF\n"
                                    "calc show kyr_TETA_f1\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const size_t values = run.out.find("calculate 0: ok\n");
    ASSERT_NE(values, std::string::npos) << run.out;
    const std::string shown = run.out.substr(values);
    if (circular.empty())
      circular = shown;
    EXPECT_EQ(shown, circular);
  }
}
