// What a calculation answers through kyhost: `ok` only with sound results, and a refused run
// leaves nothing that reads as a result. A result that only exists above zero (a length of the
// pair or an allowable stress) refuses the run by name when it comes out at or below zero; an
// accuracy grade the tolerance tables do not hold is refused by name; a run refused for an
// input leaves no value of that run or an earlier one, of whatever type; kyhost tells inputs
// from results by what a full run resets, and a flag takes true or false only.

#include "../CalculatorTestSupport.h"

#include "BevelGear/KyBevelGearGeom.h"
#include "SpurGear/KySpurGearIds.h"
#include "SpurGear/KySpurGearTest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kNote = "note: the calculation was refused: the values it leaves are not a result\n";

std::string Shown(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", x);
  return text;
}

// The straight default bevel pair: 52 and 104 teeth of 2.5 mm at a right shaft angle.
const double kOuterConeDistance = 1.25 * std::hypot(52.0, 104.0);

// The distance from the outer end of the default straight pinion's section that a tip diameter
// of d_ae1 blunted to dp places: l_x1 = 0.5 (d_ae1 - dp) (1 / tan DEL_a1 + tan DEL1) cos DEL1,
// DEL1 = atan 0.5 and DEL_a1 = DEL1 + atan(h_fe2 / R_e) with the gear's root height h_fe2 =
// (1 + 0.2) 2.5 + 0.2 · 2.5 = 3.5; the pinion's tip diameter is d_ae1 = 52 · 2.5 + 2 · 3 cos DEL1.
const double kPinionTip = 130 + 6 * std::cos(std::atan(0.5));
const double kGearTip = 260 + 4 * std::cos(std::atan(2.0));
double BluntedDistance(double dae1, double dp) {
  const double del1 = std::atan(0.5), delA1 = del1 + std::atan(3.5 / kOuterConeDistance);
  return 0.5 * (dae1 - dp) * (1 / std::tan(delA1) + std::tan(del1)) * std::cos(del1);
}

TEST(SoundResultsSession, AResultThatOnlyExistsAboveZeroRefusesTheRunByName) {
  const double tan20 = std::tan(20 * M_PI / 180);
  const struct {
    std::string cls;
    std::string sets;
    std::string result; // the first result of the results dialog's order held above zero
    double value;       // as the refusal shows it, with every digit; NaN where only the sign is checked
    std::string run = "calc calculate\n";
  } cases[] = {
      // R = R_e - b / 2, R_x1 = R_e - l_x1, s_e2 = π m_e - (π / 2 + 2 x1 tan 20°) m_e.
      {kBevelGeometry, "calc set kyr_b_i 1e5\n", "kyr_R", kOuterConeDistance - 5e4},
      {kBevelGeometry, "calc set kyr_x1_i 10\n", "kyr_s_e2", M_PI * 2.5 - (M_PI / 2 + 20 * tan20) * 2.5},
      // A whole tooth height h_e = (2 h*_a + c* + x1 + x2) m_e = (2 + 0.2 + 0 - 8) 4 of straight
      // teeth, and h_e1 = (2 h*_a + c*) m_n of circular teeth of form III.
      {kBevelGeometry,
       "calc set kyr_z1_i 21\ncalc set kyr_z2_i 43\ncalc set kyr_m_e_i 4\ncalc set kyr_b_i 30\ncalc set kyr_x1_i 0\n"
       "calc set kyr_x2_i -8\n",
       "kyr_h_e", (2 + 0.2 + 0 - 8) * 4},
      {kBevelGeometry,
       "calc set kyr_GearType_i 3\ncalc set kyr_CogForm_i 4\ncalc set kyr_h*_a_i 0\ncalc set kyr_c*_i 0\n", "kyr_h_e1",
       0},
      // The circle the gear's chord in the measured section is measured on, d_yx2 = R_x2 d_e2 / R_e
      // - m_e cos DEL2 of straight teeth, for a section on the tooth near the apex: a face width of
      // 145 of the outer cone distance of 145.344 and sections at the cone distance 0.5.
      {kBevelGeometry, "calc set kyr_b_i 145\ncalc set kyr_R_x1_i 0.5\ncalc set kyr_R_x2_i 0.5\n", "kyr_d_yx2",
       0.5 * 260 / kOuterConeDistance - 2.5 * std::cos(std::atan(2.0))},
      // And R_x2 d2 / R - m_n cos DEL2 of circular teeth: 104 and 9 teeth without a spiral, whose
      // gear's cone angle is held at 5° (0.0872664626 rad), R = 0.5 m_n z_c, b 234 of R_e = R + 117,
      // sections at the cone distance 14; form III and a cutter head of 100 m keep the inner end's
      // angles (R_e - b = 13.5) defined.
      {kBevelGeometry,
       "calc set kyr_GearType_i 3\ncalc set kyr_CogForm_i 4\ncalc set kyr_z1_i 104\ncalc set kyr_z2_i 9\n"
       "calc set kyr_BETA_n_i 0\ncalc set kyr_b_i 234\ncalc set kyr_d_0_i 100000\ncalc set kyr_R_x1_i 14\n"
       "calc set kyr_R_x2_i 14\n",
       "kyr_d_yx2", 14 * 22.5 / (1.25 * std::hypot(104.0, 9.0)) - 2.5 * std::cos(0.0872664626)},
      // A ratio whose gear the life factors overload; gears of 9 m and beyond, where the size
      // factor 1.05 - 0.000125 d of the allowable bending stress falls below zero (an endurance
      // limit below zero, which gave these before, is an input refused by name now).
      {kSpurDesign, "calc set kyr_u_i 1000\n", "kyr_SIG_FP2", NAN},
      {kSpurTest,
       "calc set kyr_m_i 100\ncalc set kyr_z1_i 90\ncalc set kyr_z2_i 100\ncalc set kyr_x1_i 0\n"
       "calc set kyr_a_w_i 9500\n",
       "kyr_SIG_FP1", NAN},
      {kBevelStrength, "calc set kyr_T2_i 2e7\n", "kyr_SIG_FP2", NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + c.cls + "\n" + c.sets + c.run + "calc print " +
                                    c.result + "\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::regex refusal("calculate [0-9]+: 0x80070057 Incorrect data\\. The result " + c.result +
                             " = (-[0-9.e+]+|0) is not above zero\\.\n" + kNote);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(run.out, found, refusal)) << run.out;
    if (!std::isnan(c.value)) {
      // The refusal shows the value with the digits that read back as it (-49854.65558146252, not
      // -49854.66): worked out by hand here, it agrees to a few units of the last place.
      EXPECT_NEAR(std::stod(found[1].str()), c.value, 1e-13 * std::fabs(c.value)) << found[1].str();
    }
    // Refused by the final test, the run keeps what it computed.
    EXPECT_LE(PrintedNumber(run.out, c.result), 0) << run.out;
  }
}

// The tip diameters after blunting place the measured section only as a pair: one alone is not
// read (the section comes from the distances given, here the outer end), so it is not judged.
TEST(SoundResultsSession, ABluntedTipDiameterTheRunDoesNotReadIsNotJudged) {
  const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                                  "\ncalc set kyr_d'_ae1_i -300\ncalc calculate\ncalc print kyr_R_x1 kyr_R_x2\n"
                                  "calc release\nunload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_R_x1"), kOuterConeDistance, 1e-9);
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_R_x2"), kOuterConeDistance, 1e-9);
}

// A measured section lies on the tooth: at 0 to b from the outer end, its cone distance from
// R_e - b to R_e. The blunted tip diameters, the typed cone distances and distances that place one
// off it are refused by name before the section's sizes are worked out, leaving no result; the
// default straight pair has R_e = 145.344, b = 41, tip diameters 135.367 and 261.789.
TEST(SoundResultsSession, AMeasuredSectionOffTheToothIsRefusedByTheInputThatPlacesIt) {
  // Blunting only takes material off: 20 mm above the tip diameters the section would lie
  // 21.333 mm beyond the outer end (R_x1 = 166.678), a thickness of no tooth that the run
  // answered ok with; 88 and 200 put it 50.52 mm in, past the inner end.
  const double above = BluntedDistance(kPinionTip, 155.366563146);
  ASSERT_NEAR(above, -21.3332, 1e-4);
  ASSERT_NEAR(kOuterConeDistance - above, 166.678, 1e-3);
  const double below = BluntedDistance(kPinionTip, 88);
  ASSERT_NEAR(below, 50.52, 1e-2);
  // m_n 2.5 at 35°: R_e = 0.5 m_n z_c / cos 35° + b / 2.
  const double circularRe = 1.25 * std::hypot(52.0, 104.0) / std::cos(35 * M_PI / 180) + 20.5;
  const struct {
    std::string sets;
    std::string input; // the input named, with its value as typed
    std::string where; // what the refusal says of the section ("" for a tip above the tip diameter)
    double placed;     // the distance or cone distance the refusal names, worked out here
  } cases[] = {
      {"calc set kyr_d'_ae1_i 155.366563146\ncalc set kyr_d'_ae2_i 281.788854382\n", "kyr_d'_ae1_i = 155.366563146", "",
       0},
      {"calc set kyr_d'_ae1_i 88\ncalc set kyr_d'_ae2_i 200\n", "kyr_d'_ae1_i = 88", "kyr_l_x1", below},
      // Past the outer end and past the inner end (R_e - b = 104.344), either gear.
      {"calc set kyr_R_x1_i 160\ncalc set kyr_R_x2_i 140\n", "kyr_R_x1_i = 160", "kyr_l_x1", kOuterConeDistance - 160},
      {"calc set kyr_R_x1_i 100\ncalc set kyr_R_x2_i 140\n", "kyr_R_x1_i = 100", "kyr_l_x1", kOuterConeDistance - 100},
      {"calc set kyr_R_x1_i 130\ncalc set kyr_R_x2_i 150\n", "kyr_R_x2_i = 150", "kyr_l_x2", kOuterConeDistance - 150},
      {"calc set kyr_l_x1_i 50\n", "kyr_l_x1_i = 50", "kyr_l_x1", 50},
      // Circular teeth keep at least their least distance l'_x; a typed cone distance beyond the
      // outer end, and blunted tips that place the section past the inner end, are off the tooth.
      {"calc set kyr_GearType_i 3\ncalc set kyr_R_x1_i 210\ncalc set kyr_R_x2_i 190\n", "kyr_R_x1_i = 210", "kyr_R_x1",
       210},
      {"calc set kyr_GearType_i 3\ncalc set kyr_d'_ae1_i 140\ncalc set kyr_d'_ae2_i 270\n", "kyr_d'_ae1_i = 140",
       "kyr_l_x1", NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry + "\n" + c.sets +
                                    "calc calculate\ncalc print kyr_R_x1 kyr_l_x1 kyr_s_x1 kyr_R_e\ncalc release\n"
                                    "unload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::string head =
        "calculate 0: 0x80070057 Incorrect data. " + c.input + " puts the measured section off the tooth: ";
    const size_t at = run.out.find(head);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string why = run.out.substr(at + head.size(), run.out.find('\n', at) - at - head.size());
    // Every number with the digits that read back as it: here within 1e-12 of the hand value.
    std::smatch found;
    if (c.where.empty()) {
      const std::regex said("it lies above the tip diameter kyr_d_ae1 = ([0-9.]+), and blunting only takes material "
                            "off\\.");
      ASSERT_TRUE(std::regex_match(why, found, said)) << why;
      EXPECT_NEAR(std::stod(found[1].str()), kPinionTip, 1e-12 * kPinionTip) << why;
    } else {
      const bool distance = c.where.find("kyr_l_") == 0;
      // The bounds applied are the face's widened by the tolerance, which the text names.
      const std::string widened = ", each widened by the tolerance 1e-05 kyr_R_e = ([-0-9.e+]+)\\)\\.";
      const std::regex said(c.where + " = ([-0-9.e+]+) lies outside " +
                            (distance ? "\\[[-0-9.e+]+, [-0-9.e+]+\\] \\(0 to kyr_b_i = 41 from the outer end" + widened
                                      : "\\[[-0-9.e+]+, [-0-9.e+]+\\] \\(kyr_R_e - kyr_b_i = ([0-9.]+) to kyr_R_e = "
                                        "([0-9.]+)" +
                                            widened));
      ASSERT_TRUE(std::regex_match(why, found, said)) << why;
      if (!std::isnan(c.placed)) {
        EXPECT_NEAR(std::stod(found[1].str()), c.placed, 1e-12 * std::fabs(c.placed)) << why;
      }
      if (!distance) {
        EXPECT_NEAR(std::stod(found[2].str()), circularRe - 41, 1e-12 * circularRe) << why;
        EXPECT_NEAR(std::stod(found[3].str()), circularRe, 1e-12 * circularRe) << why;
      }
    }
    EXPECT_NE(run.out.find(kNote), std::string::npos) << run.out;
    // Refused for an input, the run leaves no section, no thickness of no tooth.
    for (const char* name : {"kyr_R_x1", "kyr_l_x1", "kyr_s_x1", "kyr_R_e"})
      EXPECT_NE(run.out.find(std::string(name) + " = undefined\n"), std::string::npos) << name << run.out;
  }
}

// The sections on the tooth print what they printed, as the formulas give them: from blunted tips
// below the tip diameters, from typed cone distances, at the inner end itself; a lone cone
// distance is not read (the section comes from the distances, here the outer end), and circular
// teeth with tips blunted above their tip diameters (183.126 and 356.12) keep their least distance.
TEST(SoundResultsSession, AMeasuredSectionOnTheToothIsTaken) {
  const double se1 = (M_PI / 2 + 2 * 0.2 * std::tan(20 * M_PI / 180)) * 2.5;
  const double l133 = BluntedDistance(kPinionTip, 133);
  const struct {
    std::string sets;
    double lx1; // NaN: only ok is checked
    double Rx1;
  } cases[] = {
      {"calc set kyr_d'_ae1_i 133\ncalc set kyr_d'_ae2_i 259\n", l133, kOuterConeDistance - l133},
      {"calc set kyr_R_x1_i 130\ncalc set kyr_R_x2_i 135\n", kOuterConeDistance - 130, 130},
      {"calc set kyr_l_x1_i 41\ncalc set kyr_l_x2_i 41\n", 41, kOuterConeDistance - 41},
      {"calc set kyr_R_x1_i -5\n", 0, kOuterConeDistance},
      {"calc set kyr_R_x1_i 120\n", 0, kOuterConeDistance},
      {"calc set kyr_GearType_i 3\ncalc set kyr_d'_ae1_i 200\ncalc set kyr_d'_ae2_i 400\n", NAN, NAN},
      {"calc set kyr_GearType_i 3\ncalc set kyr_R_x1_i 150\n", NAN, NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry + "\n" + c.sets +
                                    "calc calculate\ncalc print kyr_l_x1 kyr_R_x1 kyr_s_x1 kyr_l'_x1\ncalc release\n"
                                    "unload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    ASSERT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
    if (std::isnan(c.lx1)) {
      // Circular teeth: the section at the least distance l'_x of the outer end.
      EXPECT_EQ(PrintedNumber(run.out, "kyr_l_x1"), PrintedNumber(run.out, "kyr_l'_x1")) << run.out;
      continue;
    }
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_l_x1"), c.lx1, 1e-9) << run.out;
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_R_x1"), c.Rx1, 1e-9) << run.out;
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_s_x1"), se1 * c.Rx1 / kOuterConeDistance, 1e-9) << run.out;
  }
}

// Straight pairs at a right shaft angle, with the tip diameters worked out by hand: d_ae = z m +
// 2 (h*_a + x) m cos DEL, DEL1 = atan(z1 / z2), DEL2 = 90° - DEL1, x2 = -x1.
struct StraightPair {
  int z1, z2;
  double m, b, x1;
  std::string Sets() const {
    char text[400];
    std::snprintf(text, sizeof text,
                  "calc set kyr_z1_i %d\ncalc set kyr_z2_i %d\ncalc set kyr_m_e_i %.17g\ncalc set kyr_b_i %.17g\n"
                  "calc set kyr_x1_i %.17g\ncalc set kyr_x2_i %.17g\n",
                  z1, z2, m, b, x1, -x1);
    return text;
  }
  double Delta(int gear) const { return gear == 0 ? std::atan2(z1, z2) : std::atan2(z2, z1); }
  double Tip(int gear) const {
    return (gear == 0 ? z1 : z2) * m + 2 * (1 + (gear == 0 ? x1 : -x1)) * m * std::cos(Delta(gear));
  }
  double Re() const { return 0.5 * m * std::hypot(z1, z2); }
  // The distance from the outer end that a tip blunted to d places the section at, 0.5 (d_ae - d)
  // (1 / tan DEL_a + tan DEL) cos DEL, with DEL_a = DEL + atan(h_fe / R_e) and the mating gear's
  // root height h_fe = (1 + x + 0.2) m of this gear's x; and the tip that places it at l.
  double Factor(int gear) const {
    const double x = gear == 0 ? x1 : -x1;
    const double deltaA = Delta(gear) + std::atan((1.2 + x) * m / Re());
    return 0.5 * (1 / std::tan(deltaA) + std::tan(Delta(gear))) * std::cos(Delta(gear));
  }
  double TipAt(int gear, double l) const { return Tip(gear) - l / Factor(gear); }
};

// Every result of the bevel geometry, by name, for calc print and calc show; or those the chain
// of straight teeth works out (the ids its steps 1 to 39 write, and the deviations of step 40),
// every one of which a straight run gives a value.
std::string EveryBevelResult(bool straight = false) {
  CalcRef<CKyBevelGearGeom> calc;
  std::string names;
  for (const int id : calc.Group(KYRCLC_GROUP_COMPUTED)) {
    const bool deviation = (id >= 62 && id <= 73) || id == 146 || id == 147;
    if (straight && CKyBevelGearGeom::StraightStartStep(id) == 0 && !deviation)
      continue;
    names += ' ';
    for (const char16_t* c = calc->FindParam(id)->name; *c; ++c)
      names += static_cast<char>(*c);
  }
  return names;
}

// A tip diameter after blunting typed as the tip diameter shows (calc print's 12 digits, calc
// show's and the results dialog's 6, rounded up or down) blunts nothing: within the tolerance of
// the section, a hundred-thousandth of the outer cone distance, it is the tip, and the run is the
// unblunted run, every result and the report alike. Tips beyond the tolerance are blunting: above
// the tip diameter refused by name, below it placing the section where the formula puts it.
TEST(SoundResultsSession, ATipTypedAsTheTipDiameterShowsIsTheUnbluntedTip) {
  // The pair of 23 and 61 teeth, the default pair and three more: between them, tips whose 12 and
  // whose 6 digits read above the tip diameter and tips whose digits read below it.
  const StraightPair pairs[] = {
      {23, 61, 3.5, 24, 0.3}, {52, 104, 2.5, 41, 0.2}, {17, 40, 4, 30, 0.4}, {12, 50, 5, 30, 0.5}, {40, 80, 1.5, 20, 0},
  };
  // The tip diameters as kyhost prints them (exact here) and shows them.
  std::string script = "load Cogwise\n";
  for (const StraightPair& p : pairs)
    script += "calc new " + kBevelGeometry + "\n" + p.Sets() +
              "calc calculate\ncalc print kyr_d_ae1 kyr_d_ae2\ncalc show kyr_d_ae1 kyr_d_ae2\ncalc release\n";
  const KyhostRun tips = RunKyhost(script + "unload Cogwise\n");
  ASSERT_EQ(tips.exitCode, 0) << tips.err << tips.out;
  struct Typed {
    std::string twelve[2], six[2];
  };
  std::vector<Typed> typed;
  int up[2] = {0, 0}, down[2] = {0, 0}; // of the 12 and the 6 digits
  std::istringstream lines(tips.out);
  for (const StraightPair& p : pairs) {
    SCOPED_TRACE(p.Sets());
    std::string line;
    while (std::getline(lines, line) && line.rfind("calculate 0: ", 0) != 0) {
    }
    ASSERT_EQ(line, "calculate 0: ok");
    Typed t;
    double exact[2];
    for (int gear = 0; gear < 2; ++gear) {
      ASSERT_TRUE(std::getline(lines, line));
      exact[gear] = PrintedNumber(line, gear == 0 ? "kyr_d_ae1" : "kyr_d_ae2");
      EXPECT_NEAR(exact[gear], p.Tip(gear), 1e-12 * p.Tip(gear));
      char twelve[32];
      std::snprintf(twelve, sizeof twelve, "%.12g", exact[gear]);
      t.twelve[gear] = twelve;
    }
    for (int gear = 0; gear < 2; ++gear) {
      ASSERT_TRUE(std::getline(lines, line));
      t.six[gear] = line.substr(line.find(" = ") + 3);
      ASSERT_EQ(t.six[gear].size(), 7u) << line; // six digits and the point
    }
    for (int gear = 0; gear < 2; ++gear) {
      const double digits[2] = {std::stod(t.twelve[gear]), std::stod(t.six[gear])};
      for (int i = 0; i < 2; ++i) {
        up[i] += digits[i] > exact[gear];
        down[i] += digits[i] < exact[gear];
      }
    }
    typed.push_back(t);
  }
  // The table holds tips that read above the tip diameter and below it, in either form.
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(up[i], 0) << i;
    EXPECT_GT(down[i], 0) << i;
  }

  // Each pair unblunted, with its tips typed in 12 digits and in 6, and with tips placing the
  // section within the tolerance above and below the outer end: every result of straight teeth and
  // the report alike. Then beyond the tolerance: a tip above its tip diameter refused, with both
  // diameters in full, and one below placing the section where the formula puts it. One session
  // plays every run.
  const std::string every = EveryBevelResult(true);
  const auto tipSets = [](const std::string& d1, const std::string& d2) {
    return "calc set kyr_d'_ae1_i " + d1 + "\ncalc set kyr_d'_ae2_i " + d2 + "\n";
  };
  const auto number = [](double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", x);
    return std::string(text);
  };
  constexpr int kAlike = 5;
  script = "load Cogwise\n";
  for (size_t i = 0; i < std::size(pairs); ++i) {
    const StraightPair& p = pairs[i];
    const double tolerance = 1e-5 * p.Re(), beyond = 1.5 * tolerance;
    const std::string runs[kAlike + 2] = {
        "",
        tipSets(typed[i].twelve[0], typed[i].twelve[1]),
        tipSets(typed[i].six[0], typed[i].six[1]),
        tipSets(number(p.TipAt(0, 0.9 * tolerance)), number(p.TipAt(1, -0.9 * tolerance))),
        tipSets(number(p.TipAt(0, -0.9 * tolerance)), number(p.TipAt(1, 0.9 * tolerance))),
        tipSets(number(p.Tip(0)), number(p.TipAt(1, -beyond))),
        tipSets(number(p.TipAt(0, beyond)), number(p.Tip(1))),
    };
    for (const std::string& tipsTyped : runs)
      script += "calc new " + kBevelGeometry + "\n" + p.Sets() + tipsTyped + "calc calculate\ncalc print" + every +
                "\ncalc report\ncalc release\n";
  }
  const KyhostRun run = RunKyhost(script + "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::vector<std::string> outputs = EachCalculation(run.out);
  ASSERT_EQ(outputs.size(), std::size(pairs) * (kAlike + 2)) << run.out;
  const std::regex refused("calculate 0: 0x80070057 Incorrect data\\. kyr_d'_ae2_i = ([0-9.]+) puts the measured "
                           "section off the tooth: it lies above the tip diameter kyr_d_ae2 = ([0-9.]+), and "
                           "blunting only takes material off\\.\n");
  for (size_t i = 0; i < std::size(pairs); ++i) {
    const StraightPair& p = pairs[i];
    SCOPED_TRACE(p.Sets());
    const std::string* out = &outputs[i * (kAlike + 2)];
    ASSERT_EQ(out[0].rfind("calculate 0: ok\n", 0), 0u) << out[0];
    ASSERT_EQ(out[0].find(" = undefined\n"), std::string::npos) << out[0];
    ASSERT_EQ(PrintedNumber(out[0], "kyr_l_x1"), 0);
    for (int r = 1; r < kAlike; ++r)
      EXPECT_EQ(out[r], out[0]) << r;
    const double beyond = 1.5e-5 * p.Re();
    std::smatch found;
    const std::string said = out[kAlike].substr(0, out[kAlike].find('\n') + 1);
    ASSERT_TRUE(std::regex_match(said, found, refused)) << out[kAlike];
    EXPECT_EQ(std::stod(found[1].str()), std::stod(number(p.TipAt(1, -beyond))));
    EXPECT_NEAR(std::stod(found[2].str()), p.Tip(1), 1e-12 * p.Tip(1));
    EXPECT_LT(std::stod(found[2].str()), std::stod(found[1].str()));
    const std::string& below = out[kAlike + 1];
    EXPECT_EQ(below.rfind("calculate 0: ok\n", 0), 0u) << below;
    EXPECT_NEAR(PrintedNumber(below, "kyr_l_x1"), beyond, 1e-6 * beyond);
    EXPECT_EQ(PrintedNumber(below, "kyr_l_x2"), 0);
  }
}

// A typed cone distance or distance that places the measured section beyond an end of the face by
// no more than the tolerance (1e-5 R_e) places it at that end, as a tip typed within the tolerance
// is the tip; beyond the tolerance it is refused, naming the bounds applied, the face widened by the
// tolerance. The pair z 33/33 at a shaft angle of 60°, m_e 2.25, b 15.66, x ±0.049: δ = 30°,
// R_e = 2.25 · 33 / (2 sin 30°) = 74.25, tolerance 0.0007425.
TEST(SoundResultsSession, ASectionWithinTheToleranceIsTakenAtTheEndItLiesBeyond) {
  const std::string pair = "calc set kyr_z1_i 33\ncalc set kyr_z2_i 33\ncalc set kyr_SUM_i 1.0471975511965976\n"
                           "calc set kyr_m_e_i 2.25\ncalc set kyr_b_i 15.66\ncalc set kyr_x1_i 0.049\n"
                           "calc set kyr_x2_i -0.049\n";
  const struct {
    std::string sets;
    double l;     // the distance placed, or NaN where the run is refused
    bool atOuter; // the cone distance is R_e (else R_e - b)
    std::string refusal;
  } cases[] = {
      {"calc set kyr_R_x1_i 70\ncalc set kyr_R_x2_i 74.2507\n", 0, true, ""},
      {"calc set kyr_R_x1_i 70\ncalc set kyr_R_x2_i 58.5893\n", 15.66, false, ""},
      {"calc set kyr_l_x2_i 15.6607\n", 15.66, false, ""},
      {"calc set kyr_R_x1_i 70\ncalc set kyr_R_x2_i 74.2508\n", NAN, false,
       "kyr_R_x2_i = 74.2508 puts the measured section off the tooth: kyr_l_x2 = -0.0007999999999981355 lies outside "
       "[-0.0007425000000000001, 15.6607425] (0 to kyr_b_i = 15.66 from the outer end, each widened by the tolerance "
       "1e-05 kyr_R_e = 0.0007425000000000001).\n"},
      {"calc set kyr_l_x2_i 15.6608\n", NAN, false,
       "kyr_l_x2_i = 15.6608 puts the measured section off the tooth: kyr_l_x2 = 15.6608 lies outside "
       "[-0.0007425000000000001, 15.6607425] (0 to kyr_b_i = 15.66 from the outer end, each widened by the tolerance "
       "1e-05 kyr_R_e = 0.0007425000000000001).\n"},
  };
  std::string script = "load Cogwise\n";
  for (const auto& c : cases)
    script += "calc new " + kBevelGeometry + "\n" + pair + c.sets +
              "calc calculate\ncalc print kyr_R_e kyr_l_x2 kyr_R_x2\ncalc release\n";
  const KyhostRun run = RunKyhost(script + "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::vector<std::string> each = EachCalculation(run.out);
  ASSERT_EQ(each.size(), std::size(cases)) << run.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.sets);
    if (std::isnan(c.l)) {
      EXPECT_EQ(each[i].rfind("calculate 0: 0x80070057 Incorrect data. " + c.refusal, 0), 0u) << each[i];
      continue;
    }
    ASSERT_EQ(each[i].rfind("calculate 0: ok\n", 0), 0u) << each[i];
    const double Re = PrintedNumber(each[i], "kyr_R_e");
    EXPECT_NEAR(Re, 74.25, 1e-9);
    EXPECT_EQ(PrintedNumber(each[i], "kyr_l_x2"), c.l) << each[i];
    EXPECT_NEAR(PrintedNumber(each[i], "kyr_R_x2"), c.atOuter ? Re : Re - 15.66, 1e-9) << each[i];
  }
}

// An outer module of 1e-300 on the outer module's road puts the sine of the spiral angle at the
// outer end far below -1: the refusal says "below -1" (a sine above 1 is said "beyond 1").
TEST(SoundResultsSession, ASpiralSineBelowMinusOneIsSaidSo) {
  const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                                  "\ncalc set kyr_GearType_i 3\ncalc set kyr_m_n_i -7777777\ncalc set kyr_m_te_i "
                                  "1e-300\ncalc calculate\ncalc release\nunload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::regex said("calculate 0: 0x80070057 Incorrect data\\. kyr_d_0_i = 100 leaves a spiral angle without a "
                        "value: sin kyr_BETA_ne = \\(R / Rk\\) sin kyr_BETA_n_i \\+ R \\(Rk / R - R / Rk\\) / "
                        "kyr_d_0_i with Rk = R_e would be (-[0-9.e+]+), below -1 \\(the cutter head does not suit the "
                        "cone distances\\)\\.\n");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(run.out, found, said)) << run.out;
  EXPECT_LT(std::stod(found[1].str()), -1);
}

// A section off the tooth passes no other way: a distance overwritten in the results dialog
// (calculator debug mode) and the calculation from it is refused by the final test, naming it.
TEST(SoundResultsSession, AnOverwrittenSectionOffTheToothIsRefusedByTheFinalTest) {
  const KyhostRun run =
      RunKyhost("setting Cogwise.dll CalculatorDebugMode 1\nload Cogwise\ncalc new " + kBevelGeometry +
                "\ncalc calculate\ncalc set kyr_l_x1 50\ncalc calculate 52\ncalc print kyr_R_x1\n"
                "calc release\nunload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  // The bounds applied: the face 0 to b widened by the tolerance 1e-5 R_e either way.
  const std::string head = "calculate 52: 0x80070057 Incorrect data. The result kyr_l_x1 = 50 puts the measured "
                           "section off the tooth: it lies outside [";
  const size_t at = run.out.find(head);
  ASSERT_NE(at, std::string::npos) << run.out;
  const double tolerance = 1e-5 * kOuterConeDistance;
  const char* bounds = run.out.c_str() + at + head.size();
  char* end = nullptr;
  EXPECT_NEAR(std::strtod(bounds, &end), -tolerance, 1e-12);
  ASSERT_EQ(std::string(end, 2), ", ");
  EXPECT_NEAR(std::strtod(end + 2, &end), 41 + tolerance, 1e-12);
  const std::string rest = run.out.substr(static_cast<size_t>(end - run.out.c_str()));
  EXPECT_EQ(rest.rfind("] (0 to kyr_b_i = 41 from the outer end, each widened by the tolerance 1e-05 kyr_R_e = ", 0),
            0u)
      << rest;
  EXPECT_NE(rest.find(").\n" + std::string(kNote)), std::string::npos) << rest;
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_R_x1"), kOuterConeDistance - 50, 1e-9) << run.out; // kept
}

// Circular teeth measure at least their least distance from the outer end, l'_x = 0.5 s_n R_e sin β_e
// cos β_e / (R cos β_n): no input places a section there. On a face of 1 mm the default pair's
// l'_x1 (s_n1 = (π/2 + 2 · 0.2 tan 20°) 2.5, R = 2.5 z_c / (2 cos 35°), R_e = R + 0.5, β_e from
// the cutter of 100 mm) lies beyond the face: the final test refuses the result, naming it, and no
// input, such as the distance kyr_l_x1_i the user never set; the run keeps what it computed.
TEST(SoundResultsSession, AnOffToothLeastDistanceIsNoInputsFault) {
  const double beta = 35 * M_PI / 180, R = 1.25 * std::hypot(52.0, 104.0) / std::cos(beta), Re = R + 0.5;
  const double betaE = std::asin(R / Re * std::sin(beta) + R * (Re / R - R / Re) / 100);
  const double sn1 = (M_PI / 2 + 0.4 * std::tan(20 * M_PI / 180)) * 2.5;
  const double least = 0.5 * sn1 * Re * std::sin(betaE) * std::cos(betaE) / (R * std::cos(beta));
  ASSERT_GT(least, 1);
  const KyhostRun run =
      RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                "\ncalc set kyr_GearType_i 3\ncalc set kyr_b_i 1\ncalc calculate\ncalc print kyr_l_x1 "
                "kyr_l'_x1 kyr_R_x1\ncalc release\nunload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::regex refused("calculate 0: 0x80070057 Incorrect data\\. The result kyr_l_x1 = ([0-9.]+) puts the "
                           "measured section off the tooth: it lies outside \\[-[0-9.e-]+, 1\\.[0-9]+\\] \\(0 to "
                           "kyr_b_i = 1 from the outer end, each widened by the tolerance 1e-05 kyr_R_e = [0-9.e-]+\\)"
                           "\\.\n");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(run.out, found, refused)) << run.out;
  EXPECT_NEAR(std::stod(found[1].str()), least, 1e-12 * least);
  EXPECT_EQ(PrintedNumber(run.out, "kyr_l'_x1"), std::stod(found[1].str()));
  EXPECT_NEAR(PrintedNumber(run.out, "kyr_R_x1"), Re - least, 1e-12 * Re); // kept
}

// Axial form II looks up head-angle coefficients that no table holds: the run keeps what it can
// compute (the cones, the root angles, the pitch diameters) and its report names every result it
// leaves without a value for want of them, and why: the tips and all that needs them. Forms I and
// III name none. A result without a value for a reason of its own, as in form I (a correction of
// the cutter that does not run: kyr_x'_TAU1, kyr_BETA'_n, kyr_K'_l on the outer module's road; a
// deviation whose tolerance the tables lack, which kyr_Tolerance_Test names), is not named: the
// names are exactly the results form II leaves without a value and form I, the same pair with
// coefficients of 1, gives one. On the mean and the outer module's road, finished on one side or
// both, with blunted tips that place the measured section from the tip diameters.
// (kyr_s7_x1_max, scaled by the measured section's cone distance, has none for want of the table
// here; with blunted tips the section too would need the coefficients.)
TEST(SoundResultsSession, AFormTwoRunNamesTheResultsTheCoefficientsFeed) {
  const std::string why = ": the head-angle coefficients of axial tooth form II (kyr_K_a1, kyr_K_a2) are not "
                          "available, and these results need them.";
  const std::string every = EveryBevelResult();
  const std::string circular = "calc set kyr_GearType_i 3\ncalc set kyr_d_0_i 250\n";
  const std::string outer = "calc set kyr_m_n_i -7777777\ncalc set kyr_m_te_i 3\n";
  const struct {
    std::string sets;
    std::vector<std::string> unnamed; // without a value in form II, yet not for the coefficients
  } cases[] = {
      // Mating H of grade 9 has no thinning in the tables: its deviations have none, as the report says.
      {circular + "calc set kyr_Acc_i \"9-H\"\n", {"kyr_s7_n1_max", "kyr_s7_n2_min", "kyr_s7_x1_max"}},
      {circular + outer, {"kyr_x'_TAU1", "kyr_BETA'_n", "kyr_K'_l"}},
      {circular + outer + "calc set kyr_FinishingMethod_i 1\n", {}},
      {circular + "calc set kyr_d'_ae1_i 180\ncalc set kyr_d'_ae2_i 350\n", {}},
  };
  // One session plays every case in forms II, I and III. What each run leaves without a value, and
  // the names of its warning line.
  std::string script = "load Cogwise\n";
  for (const auto& c : cases)
    for (const char* form : {"2", "1", "4"})
      script += "calc new " + kBevelGeometry + "\n" + c.sets + "calc set kyr_CogForm_i " + form +
                "\ncalc calculate\ncalc print" + every + "\ncalc report\ncalc release\n";
  const KyhostRun run = RunKyhost(script + "unload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::vector<std::string> each = EachCalculation(run.out);
  ASSERT_EQ(each.size(), 3 * std::size(cases)) << run.out;
  const auto read = [](const std::string& out, std::set<std::string>& none, std::string& line) {
    ASSERT_EQ(out.rfind("calculate 0: ok\n", 0), 0u) << out;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);)
      if (text.size() > 12 && text.compare(text.size() - 12, 12, " = undefined") == 0)
        none.insert(text.substr(0, text.size() - 12));
    const size_t at = out.find("Warning: without a value: ");
    line = at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.sets);
    std::set<std::string> noneII, noneI, noneIII;
    std::string lineII, lineI, lineIII;
    read(each[3 * i], noneII, lineII);
    read(each[3 * i + 1], noneI, lineI);
    read(each[3 * i + 2], noneIII, lineIII);
    EXPECT_EQ(lineI, "");
    EXPECT_EQ(lineIII, "");
    ASSERT_NE(lineII, "");
    ASSERT_EQ(lineII.substr(lineII.size() - why.size() - 1, why.size()), why) << lineII; // then "\r"
    std::set<std::string> named;
    std::istringstream names(lineII.substr(26, lineII.size() - 26 - why.size() - 1));
    for (std::string name; std::getline(names, name, ',');)
      named.insert(name.substr(name.find_first_not_of(' ')));
    std::set<std::string> fed;
    for (const std::string& name : noneII)
      if (noneI.count(name) == 0)
        fed.insert(name);
    EXPECT_EQ(named, fed);
    // The coefficients, the tip diameters, the tooth heights, a tip thickness and the contact ratio
    // among them; what has a value is not; nor what has none for its own reason.
    for (const char* name :
         {"kyr_K_a1", "kyr_d_ae1", "kyr_d_ae2", "kyr_h_ae1", "kyr_h_e1", "kyr_s_nae1", "kyr_EPS_ALF"})
      EXPECT_EQ(named.count(name), 1u) << name;
    for (const char* name : {"kyr_R", "kyr_d1", "kyr_TETA_f1", "kyr_s_n1"})
      EXPECT_EQ(noneII.count(name), 0u) << name;
    for (const std::string& name : c.unnamed) {
      EXPECT_EQ(noneII.count(name), 1u) << name;
      EXPECT_EQ(named.count(name), 0u) << name;
    }
  }
}

// The span search over a count of teeth below one: with the mating tip below the base circle
// the active profile starts at a radius of curvature below zero, and 0 teeth passed the test of
// the radii as a recommended span of negative length (W1 = -6.144, W2 = -6.834). A span over no
// tooth is a failed search: the pinion's span has no value and the gear's is 0, not recommended,
// the count keeps the last one tried, and the rest of the run stands.
TEST(SoundResultsSession, ASpanOverNoToothIsAFailedSearch) {
  const double a = 20 * M_PI / 180;
  // W = (π (k - 0.5) + 2 x tan α + z inv α) m cos α, straight teeth.
  const auto span = [a](double k, double z, double x, double m) {
    return (M_PI * (k - 0.5) + 2 * x * std::tan(a) + z * (std::tan(a) - a)) * m * std::cos(a);
  };
  const struct {
    std::string sets;
    std::string failed, kept; // the gears' suffixes: 1 the pinion, 2 the gear
    std::string failedSpan;   // as calc print shows it
    double keptTeeth, keptSpan;
  } cases[] = {
      {"calc set kyr_z1_i 8\ncalc set kyr_z2_i 16\ncalc set kyr_a_w_i 36\ncalc set kyr_x1_i -1\ncalc set kyr_x2_i 1\n",
       "1", "2", "undefined", 4, span(4, 16, 1, 3)},
      {"calc set kyr_z1_i 20\ncalc set kyr_z2_i 16\ncalc set kyr_a_w_i 54\ncalc set kyr_x1_i 0\n"
       "calc set kyr_x2_i -1.5\n",
       "2", "1", "0", 3, span(3, 20, 0, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    const std::string names = "kyr_W" + c.failed + " kyr_W_m" + c.failed + " kyr_z_W" + c.failed + " kyr_W" + c.kept +
                              " kyr_W_m" + c.kept + " kyr_z_W" + c.kept;
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kSpurTest + "\ncalc set kyr_m_i 3\n" + c.sets +
                                    "calc calculate\ncalc print " + names + "\ncalc show kyr_W" + c.failed +
                                    "_Valid kyr_W" + c.kept + "_Valid\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kyr_W" + c.failed + " = " + c.failedSpan + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("kyr_W_m" + c.failed + " = " + c.failedSpan + "\n"), std::string::npos) << run.out;
    EXPECT_EQ(PrintedNumber(run.out, "kyr_z_W" + c.failed), 0);
    EXPECT_NE(run.out.find("kyr_W" + c.failed + "_Valid = not recommended\n"), std::string::npos) << run.out;
    EXPECT_EQ(PrintedNumber(run.out, "kyr_z_W" + c.kept), c.keptTeeth);
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_W" + c.kept), c.keptSpan, 1e-9);
    EXPECT_NEAR(PrintedNumber(run.out, "kyr_W_m" + c.kept), c.keptSpan, 1e-9);
    EXPECT_NE(run.out.find("kyr_W" + c.kept + "_Valid = recommended\n"), std::string::npos) << run.out;
  }
}

// Where no roller of the series touches a gear's active profile, its measurement over rollers is
// not recommended and its size over rollers has no value: the run stands, and its report names
// what it leaves without a value and why.
TEST(SoundResultsSession, ARollerMeasurementNotRecommendedIsNamed) {
  const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kSpurTest +
                                  "\ncalc set kyr_m_i 3\ncalc set kyr_z1_i 8\ncalc set kyr_z2_i 16\ncalc set "
                                  "kyr_a_w_i 36\ncalc set kyr_x1_i -1\ncalc set kyr_x2_i 1\ncalc calculate\n"
                                  "calc print kyr_d_D1 kyr_M1 kyr_M2\ncalc show kyr_M1_Valid kyr_M2_Valid\n"
                                  "calc report\ncalc release\nunload Cogwise\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_d_D1 = undefined\nkyr_M1 = undefined\n"), std::string::npos) << run.out;
  EXPECT_GT(PrintedNumber(run.out, "kyr_M2"), 0) << run.out;
  EXPECT_NE(run.out.find("kyr_M1_Valid = not recommended\nkyr_M2_Valid = recommended\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Warning: without a value: kyr_d_D1, kyr_M1, kyr_M1_min, kyr_M1_max: the pinion's "
                         "measurement over rollers is not recommended (kyr_M1_Valid): no roller of the series "
                         "touches its active profile.\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("kyr_M2_Valid):"), std::string::npos) << run.out;
}

// A tooth thickness at or below zero in a run kept as a result is a warning line of the report
// naming it, as a refusal names a result. The calculation as specified gives these in silence:
// with two-side finishing the gear's thickness at the outer end is the pitch less the pinion's,
// which follows the cutter's point width, and it comes out below zero for the default pair; a
// pinion with a large displacement has a pointed tip at the outer end. Showing such a tooth as
// sound would be a plainly wrong result, so each one is named; the run and its values stay.
TEST(SoundResultsSession, EveryToothThicknessAtOrBelowZeroIsAWarning) {
  // Every tooth thickness of circular teeth: on the pitch cone, in the measured section, at the
  // ends and on the tip, and their chords.
  const std::vector<std::string> circular = {
      "kyr_s_n1",  "kyr_s_n2",  "kyr_s7_c1",  "kyr_s7_c2",   "kyr_s7_n1",  "kyr_s7_n2",  "kyr_s7_ny2", "kyr_s_tx1",
      "kyr_s_tx2", "kyr_s7_x1", "kyr_s7_x2",  "kyr_s7_nyx2", "kyr_s*_na1", "kyr_s*_na2", "kyr_s_te1",  "kyr_s_te2",
      "kyr_s_ti1", "kyr_s_ti2", "kyr_s_nae1", "kyr_s_nae2",  "kyr_s_nai1", "kyr_s_nai2"};
  const std::vector<std::string> straight = {"kyr_s_e1",  "kyr_s_e2",  "kyr_s7_ce1", "kyr_s7_ce2",
                                             "kyr_s7_e1", "kyr_s7_e2", "kyr_s7_ye2", "kyr_s_x1",
                                             "kyr_s_x2",  "kyr_s7_x1", "kyr_s7_x2",  "kyr_s7_yx2"};
  const std::string twoSide = "calc set kyr_GearType_i 3\ncalc set kyr_FinishingMethod_i 1\n";
  const struct {
    std::string sets;
    const std::vector<std::string>* thicknesses;
    std::vector<std::string> warned;
    bool outerEndByHand = false; // the gear's thickness at the outer end worked out below
  } cases[] = {
      {twoSide, &circular, {"kyr_s_te2", "kyr_s_nae2"}, true},
      // A smaller cutter that still suits the cone distances thins the gear's tooth further.
      {twoSide + "calc set kyr_d_0_i 85\n",
       &circular,
       {"kyr_s_tx2", "kyr_s7_x2", "kyr_s7_nyx2", "kyr_s_te2", "kyr_s_nae2"},
       true},
      // One-side finishing: the pinion's head of form I widens to the outer end, where its tip
      // comes to a point.
      {"calc set kyr_GearType_i 3\n", &circular, {"kyr_s_nae1"}},
      {"calc set kyr_GearType_i 3\ncalc set kyr_x1_i 0\ncalc set kyr_x2_i 0\n", &circular, {}},
      {"", &straight, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    std::string names;
    for (const std::string& name : *c.thicknesses)
      names += " " + name;
    const KyhostRun run =
        RunKyhost("load Cogwise\ncalc new " + kBevelGeometry + "\n" + c.sets + "calc calculate\ncalc print" + names +
                  " kyr_R_e kyr_R kyr_W2 kyr_h_fe2 kyr_BETA_ne kyr_m_n kyr_BETA_n\ncalc report\ncalc release\n"
                  "unload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
    const size_t report = run.out.find("Initial data:");
    ASSERT_NE(report, std::string::npos) << run.out;
    for (const std::string& name : *c.thicknesses) {
      SCOPED_TRACE(name);
      const double value = PrintedNumber(run.out, name);
      const bool warned = std::find(c.warned.begin(), c.warned.end(), name) != c.warned.end();
      EXPECT_EQ(value <= 0, warned) << value;
      if (!warned) {
        EXPECT_EQ(run.out.find(name + " = ", report), std::string::npos) << run.out.substr(report);
        continue;
      }
      EXPECT_NE(run.out.find(name + " = " + Shown(value) +
                                 ": Warning: the tooth thickness is not above zero, no tooth is left there.\r\n",
                             report),
                std::string::npos)
          << run.out.substr(report);
    }
    if (c.outerEndByHand) {
      // The gear's thickness at the outer end, worked from the cone distances, the cutter point
      // width, the gear's root height and the spiral angles: π m_n R_e / (R cos β) - (W2 + 2
      // h_fe2 tan α) / cos β_e.
      const double Re = PrintedNumber(run.out, "kyr_R_e"), R = PrintedNumber(run.out, "kyr_R");
      const double w2 = PrintedNumber(run.out, "kyr_W2"), hfe2 = PrintedNumber(run.out, "kyr_h_fe2");
      const double betaE = PrintedNumber(run.out, "kyr_BETA_ne"), beta = PrintedNumber(run.out, "kyr_BETA_n");
      const double mn = PrintedNumber(run.out, "kyr_m_n");
      const double ste2 =
          M_PI * mn * Re / (R * std::cos(beta)) - (w2 + 2 * hfe2 * std::tan(20 * M_PI / 180)) / std::cos(betaE);
      EXPECT_NEAR(PrintedNumber(run.out, "kyr_s_te2"), ste2, 1e-8);
      EXPECT_LT(ste2, 0);
    }
  }
}

TEST(SoundResultsSession, AGradeTheTolerancesDoNotHoldIsRefusedByName) {
  const struct {
    std::string cls;
    std::string name;
    std::string grade;
    std::string outside; // the grade named, empty when the run is ok
  } cases[] = {
      {kSpurTest, "kyr_Accuracy_i", "99-B", "99"}, {kSpurTest, "kyr_Accuracy_i", "0-B", "0"},
      {kSpurTest, "kyr_Accuracy_i", "13-B", "13"}, {kSpurTest, "kyr_Accuracy_i", "12-B", "12"},
      {kSpurTest, "kyr_Accuracy_i", "3-B", "3"},   {kSpurTest, "kyr_Accuracy_i", "7-7-12-Ab", ""},
      {kSpurTest, "kyr_Accuracy_i", "4-B", ""},    {kSpurTest, "kyr_Accuracy_i", "11-B", ""},
      {kBevelGeometry, "kyr_Acc_i", "99-B", "99"}, {kBevelGeometry, "kyr_Acc_i", "7-3-7-B", "3"},
      {kBevelGeometry, "kyr_Acc_i", "4-B", ""},    {kBevelGeometry, "kyr_Acc_i", "11-B", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " " + c.grade);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + c.cls + "\ncalc calculate\ncalc set " + c.name + " \"" +
                                    c.grade + "\"\ncalc calculate\ncalc print kyr_d1\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    if (c.outside.empty()) {
      EXPECT_NE(run.out.find("calculate 0: ok\ncalculate 0: ok\n"), std::string::npos) << run.out;
      continue;
    }
    EXPECT_NE(run.out.find("calculate 0: 0x80070057 Incorrect data. " + c.name + " = " + c.grade + ": grade " +
                           c.outside + " lies outside the grades 4 to 11 the tolerance tables hold.\n" + kNote +
                           "kyr_d1 = undefined\n"),
              std::string::npos)
        << run.out;
  }
}

// A run looks the tolerances up by the grades it uses, and refuses only those: test-gear by the
// first grade of the full accuracy (the speed's grade where the accuracy is chosen automatically,
// the default) and the second, bevel-geometry by the second alone; no run by the third. The runs
// the grade check refused before give what the tree before it gave: the base pitch deviation of
// the grade used, 28 and 32 µm for grade 9 and 14 and 16 µm for grade 7 (63 and 126 mm, module
// 3) times cos 20°, and the bevel pair's smallest thinning for grade 8 and mating C, 3.0 times
// 20 and 30 µm (module 2.5; 111.7 mm at 26.6°, 223.3 mm at 63.4°), at the outer end R_e / R.
// A grade a run from a later step takes over as the user gave it is judged by the table it
// looks up: the base pitch deviation's, for the spur analyses; bevel-strength's factors take any.
TEST(SoundResultsSession, OnlyTheGradesARunLooksUpAreJudged) {
  const double cos20 = std::cos(20 * M_PI / 180);
  const double outer = kOuterConeDistance / (kOuterConeDistance - 41.0 / 2);
  const auto thinning = [outer](double micrometres) { return -std::round(micrometres * outer) / 1000; };
  const struct {
    std::string cls;
    std::string sets;
    std::string from;    // the id the second run starts after; 0 for a full run
    std::string refused; // the refusal after "Incorrect data. ", empty for ok
    std::map<std::string, double> values;
    std::string grades; // kyr_FullAcc after the run, where it is asked
  } cases[] = {
      {kSpurTest,
       "calc set kyr_Accuracy_i \"3-8-8-B\"\n",
       "0",
       "",
       {{"kyr_Acc", 9}, {"kyr_f_pb1", 28 * cos20}, {"kyr_f_pb2", 32 * cos20}},
       "9-8-8-B"},
      {kSpurTest,
       "calc set kyr_AutoAcc_i false\ncalc set kyr_Accuracy_i \"7-7-12-B\"\n",
       "0",
       "",
       {{"kyr_Acc", 7}, {"kyr_f_pb1", 14 * cos20}, {"kyr_f_pb2", 16 * cos20}},
       "7-7-12-B"},
      {kSpurTest,
       "calc set kyr_AutoAcc_i false\ncalc set kyr_Accuracy_i \"3-8-8-B\"\n",
       "0",
       "kyr_Accuracy_i = 3-8-8-B: grade 3 lies outside the grades 4 to 11 the tolerance tables hold.",
       {},
       ""},
      {kSpurTest,
       "calc set kyr_Accuracy_i \"7-12-7-B\"\n",
       "0",
       "kyr_Accuracy_i = 7-12-7-B: grade 12 lies outside the grades 4 to 11 the tolerance tables hold.",
       {},
       ""},
      {kBevelGeometry,
       "calc set kyr_Acc_i \"12-8-12-C\"\n",
       "0",
       "",
       {{"kyr_s7_e1_max", thinning(3.0 * 20)}, {"kyr_s7_e2_max", thinning(3.0 * 30)}},
       ""},
      {kBevelGeometry,
       "calc set kyr_Acc_i \"8-12-8-C\"\n",
       "0",
       "kyr_Acc_i = 8-12-8-C: grade 12 lies outside the grades 4 to 11 the tolerance tables hold.",
       {},
       ""},
      {kSpurDesign,
       "calc set kyr_Accuracy 3\n",
       "83",
       "kyr_Accuracy = 3: grade 3 lies outside the grades 4 to 11 the tolerance tables hold.",
       {},
       ""},
      {kSpurDesign, "calc set kyr_Accuracy 11.5\n", "83", "", {{"kyr_f_pb1", 56 * cos20}}, ""},
      {kSpurTest,
       "calc set kyr_Acc 12\n",
       "83",
       "kyr_Acc = 12: grade 12 lies outside the grades 4 to 11 the tolerance tables hold.",
       {},
       ""},
      {kSpurTest, "calc set kyr_Acc 4\n", "83", "", {{"kyr_f_pb1", 4 * cos20}}, ""},
      // The factors g_0 take the grade's column clamped to grades 5 to 10: 2.8 and 10 below 3.55 mm.
      {kBevelStrength, "calc set kyr_Accuracy 3\n", "93", "", {{"kyr_g_0", 2.8}}, ""},
      {kBevelStrength, "calc set kyr_Accuracy 12\n", "93", "", {{"kyr_g_0", 10}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    std::string names = "kyr_d1";
    for (const auto& [name, value] : c.values)
      names += " " + name;
    if (!c.grades.empty())
      names += " kyr_FullAcc";
    const KyhostRun run =
        RunKyhost("load Cogwise\ncalc new " + c.cls + "\ncalc calculate\n" + c.sets + "calc calculate " + c.from +
                  "\ncalc print " + names + "\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::string second = "calculate 0: ok\ncalculate " + c.from + ": ";
    if (!c.refused.empty()) {
      EXPECT_NE(run.out.find(second + "0x80070057 Incorrect data. " + c.refused + "\n" + kNote), std::string::npos)
          << run.out;
      continue;
    }
    const size_t ok = run.out.find(second + "ok\n");
    ASSERT_NE(ok, std::string::npos) << run.out;
    const std::string after = run.out.substr(ok);
    for (const auto& [name, value] : c.values)
      EXPECT_NEAR(PrintedNumber(after, name), value, 1e-9) << name;
    if (!c.grades.empty()) {
      EXPECT_NE(after.find("kyr_FullAcc = " + c.grades + "\n"), std::string::npos) << run.out;
    }
  }
}

// After an ok run, a run refused for an input: every value a full run resets has none, a flag
// and the inner pitch kyr_m_i (a result with an input's ending) as well as the reals; what a
// full run does not reset, the grade record kyr_FullAcc, stays.
TEST(SoundResultsSession, ARefusedInputLeavesNoValueOfAnyType) {
  const struct {
    std::string cls;
    std::string sets;    // before the ok run
    std::string refused; // the input refused
    std::string names;   // printed after each run
    std::string after;   // what they print after the refusal
  } cases[] = {
      {kSpurTest, "", "calc set kyr_z1_i 0\n", "kyr_s_c1_Valid kyr_W2_Valid kyr_M1_Valid kyr_d1 kyr_FullAcc",
       "kyr_s_c1_Valid = undefined\nkyr_W2_Valid = undefined\nkyr_M1_Valid = undefined\nkyr_d1 = undefined\n"
       "kyr_FullAcc = 9-7-7-B\n"},
      {kBevelGeometry, "calc set kyr_z1_i 19\n", "calc set kyr_z1_i 0\n", "kyr_m_i kyr_R",
       "kyr_m_i = undefined\nkyr_R = undefined\n"},
      {kBevelGeometry, "calc set kyr_GearType_i 3\n", "calc set kyr_z1_i 0\n", "kyr_K_ai_Ok kyr_m_n",
       "kyr_K_ai_Ok = undefined\nkyr_m_n = undefined\n"},
      {kBevelStrength, "", "calc set kyr_T2_i 0\n", "kyr_z1_min_ok kyr_z2_min_ok kyr_d_e1",
       "kyr_z1_min_ok = undefined\nkyr_z2_min_ok = undefined\nkyr_d_e1 = undefined\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets + c.refused);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + c.cls + "\n" + c.sets + "calc calculate\ncalc print " +
                                    c.names + "\n" + c.refused + "calc calculate\ncalc print " + c.names +
                                    "\ncalc show " + c.names + "\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const size_t ok = run.out.find("calculate 0: ok\n");
    ASSERT_NE(ok, std::string::npos) << run.out;
    const size_t refused = run.out.find(kNote, ok);
    ASSERT_NE(refused, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(ok, refused - ok).find(" = undefined\n"), std::string::npos)
        << "the ok run gives each a value\n"
        << run.out;
    EXPECT_EQ(run.out.compare(refused + std::string(kNote).size(), c.after.size(), c.after), 0) << run.out;
    // calc show gives the display form: "-", never Yes, 1 or "recommended".
    const size_t shown = refused + std::string(kNote).size() + c.after.size();
    for (const std::string flag : {"kyr_s_c1_Valid", "kyr_K_ai_Ok", "kyr_z1_min_ok", "kyr_m_i"}) {
      if (c.names.find(flag) != std::string::npos) {
        EXPECT_NE(run.out.find(flag + " = -\n", shown), std::string::npos) << run.out;
      }
    }
  }
}

// The reset goes through setValue with KYRCLC_UNDEFINED, as the framework resets every id: a
// flag result takes that as no value. Taken as a bool, -7777777 would be true, and the report
// would call the method "recommended".
TEST(SoundResultsSession, TheResetValueGivesAFlagResultNoValue) {
  using namespace SpurGearIds;
  CalcRef<CKySpurGearTest> calc;
  ASSERT_EQ(calc->calculate(0), S_OK);
  for (const int id : {P_s_c1_Valid, P_s_c2_Valid, P_W1_Valid, P_W2_Valid, P_M1_Valid, P_M2_Valid}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(calc->setValue(KYRVariant(KYRCLC_UNDEFINED), id), S_OK);
    const KYRVariant value = calc.Value(id);
    ASSERT_EQ(value.GetType(), KYRVT_DOUBLE);
    EXPECT_EQ(value.GetDouble(), KYRCLC_UNDEFINED);
    EXPECT_EQ(calc.Text(id), u"-");
    // A flag given back has its value again.
    ASSERT_EQ(calc->setValue(KYRVariant(true), id), S_OK);
    EXPECT_TRUE(calc.Flag(id));
  }
}

TEST(SoundResultsSession, InputsAndResultsAreWhatAFullRunResets) {
  const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kBevelGeometry +
                                  "\ncalc params\ncalc set kyr_m_i 5\ncalc release\nunload Cogwise\n");
  EXPECT_NE(run.out.find("  kyr_m_i 7 result "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  kyr_m_e_i 304 input "), std::string::npos) << run.out;
  EXPECT_NE(run.exitCode, 0) << run.out;
  EXPECT_NE(run.err.find("calc set: 'kyr_m_i' (id 7) is a result the calculator computes"), std::string::npos)
      << run.err;
}

// A flag takes true, false, bool:1 or bool:0, as docs/kyhost.md says. A bool: value's own
// reader would take any number but 0 (2, -1), a word in any case or blanks around the digit as
// Yes; each is refused naming the word.
TEST(SoundResultsSession, AFlagTakesTrueOrFalse) {
  const std::string notAFlag = "calc set: 'kyr_Reversing_i' is a flag and takes true or false, not ";
  const struct {
    std::string value;
    std::string printed; // what calc print shows, empty where the value is refused
    std::string why;     // the refusal
  } cases[] = {
      {"true", "1", ""},
      {"false", "0", ""},
      {"bool:1", "1", ""},
      {"bool:0", "0", ""},
      {"2", "", notAFlag + "2"},
      {"1", "", notAFlag + "1"},
      {"0", "", notAFlag + "0"},
      {"\"true\"", "", notAFlag + "\"true\""},
      {"yes", "", notAFlag + "yes"},
      {"int:1", "", notAFlag + "int:1"},
      {"-7777777", "", notAFlag + "-7777777"},
      {"bool:2", "", "'bool:2' is no bool value (bool:1 or bool:0)"},
      {"bool:-1", "", "'bool:-1' is no bool value (bool:1 or bool:0)"},
      {"bool:TRUE", "", "'bool:TRUE' is no bool value (bool:1 or bool:0)"},
      {"bool:true", "", "'bool:true' is no bool value (bool:1 or bool:0)"},
      {"bool: 1", "", "'bool: 1' is no bool value (bool:1 or bool:0)"},
      {"bool:01", "", "'bool:01' is no bool value (bool:1 or bool:0)"},
      {"bool:", "", "'bool:' is no bool value (bool:1 or bool:0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The flag set first to the opposite of what is set, so that a value taken shows.
    const std::string before = c.printed == "1" ? "false" : "true";
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kSpurTest + "\ncalc set kyr_Reversing_i " + before +
                                    "\ncalc set kyr_Reversing_i " + c.value +
                                    "\ncalc print kyr_Reversing_i\ncalc release\nunload Cogwise\n");
    if (!c.printed.empty()) {
      EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
      EXPECT_NE(run.out.find("kyr_Reversing_i = " + c.printed + "\n"), std::string::npos) << run.out;
      continue;
    }
    EXPECT_NE(run.exitCode, 0) << run.out;
    EXPECT_NE(run.err.find(":4: " + c.why + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("kyr_Reversing_i = "), std::string::npos) << "the script went on";
  }
}

// docs/kyhost.md gives each calculator's schemes as "A to B (shown as ...)": calculate takes A
// and B and refuses the numbers beside them by name.
TEST(SoundResultsSession, TheSchemesTheReferenceGivesAreTheOnesTaken) {
  const std::string reference = kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "docs" / "kyhost.md");
  const std::regex row("\\| `kyr_Scheme_i`[^|]*\\| ([a-z, -]+) \\| ([0-9]+) to ([0-9]+) \\(shown as");
  const std::map<std::string, std::string> classes = {
      {"spur-design", kSpurDesign}, {"test-gear", kSpurTest}, {"bevel-strength", kBevelStrength}};
  int rows = 0;
  for (auto it = std::sregex_iterator(reference.begin(), reference.end(), row); it != std::sregex_iterator(); ++it) {
    ++rows;
    const int low = std::stoi((*it)[2]), high = std::stoi((*it)[3]);
    std::stringstream names((*it)[1].str());
    std::string name;
    while (std::getline(names, name, ',')) {
      name.erase(0, name.find_first_not_of(' '));
      SCOPED_TRACE(name);
      ASSERT_EQ(classes.count(name), 1u);
      for (const int scheme : {low - 1, low, high, high + 1}) {
        SCOPED_TRACE(scheme);
        const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + classes.at(name) + "\ncalc set kyr_Scheme_i " +
                                        std::to_string(scheme) + "\ncalc calculate\ncalc release\nunload Cogwise\n");
        ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
        const bool inside = scheme >= low && scheme <= high;
        EXPECT_EQ(run.out.find(inside ? "calculate 0: ok\n"
                                      : "calculate 0: 0x80070057 Incorrect data. kyr_Scheme_i = " +
                                            std::to_string(scheme) + " is none of "),
                  run.out.find("calculate 0: "))
            << run.out;
      }
    }
  }
  EXPECT_EQ(rows, 2);
}

} // namespace
