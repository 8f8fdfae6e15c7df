// What a calculation answers through kyhost: `ok` only with sound results, and a refused run
// leaves nothing that reads as a result. A result that only exists above zero (a length of the
// pair or an allowable stress) refuses the run by name when it comes out at or below zero; an
// accuracy grade the tolerance tables do not hold is refused by name; a run refused for an
// input leaves no value of that run or an earlier one, of whatever type; kyhost tells inputs
// from results by what a full run resets, and a flag takes true or false only.

#include "../CalculatorTestSupport.h"

#include "SpurGear/KySpurGearIds.h"
#include "SpurGear/KySpurGearTest.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>

namespace {

constexpr const char* kNote = "note: the calculation was refused: the values it leaves are not a result\n";

std::string Shown(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", x);
  return text;
}

// The straight default bevel pair: 52 and 104 teeth of 2.5 mm at a right shaft angle.
const double kOuterConeDistance = 1.25 * std::hypot(52.0, 104.0);

TEST(SoundResultsSession, AResultThatOnlyExistsAboveZeroRefusesTheRunByName) {
  const double tan20 = std::tan(20 * M_PI / 180);
  const struct {
    std::string cls;
    std::string sets;
    std::string result; // the first result of the results dialog's order held above zero
    std::string value;  // as the refusal shows it; empty where only the sign is checked
  } cases[] = {
      // R = R_e - b / 2, R_x1 = R_e - l_x1, s_e2 = π m_e - (π / 2 + 2 x1 tan 20°) m_e.
      {kBevelGeometry, "calc set kyr_b_i 1e5\n", "kyr_R", Shown(kOuterConeDistance - 5e4)},
      {kBevelGeometry, "calc set kyr_l_x1_i 1e5\n", "kyr_R_x1", Shown(kOuterConeDistance - 1e5)},
      {kBevelGeometry, "calc set kyr_x1_i 10\n", "kyr_s_e2", Shown(M_PI * 2.5 - (M_PI / 2 + 20 * tan20) * 2.5)},
      // An endurance limit below zero, and a ratio whose gear the life factors overload.
      {kSpurDesign, "calc set kyr_SIG_Flimb1_i -100\n", "kyr_SIG_FP1_f", ""},
      {kSpurDesign, "calc set kyr_u_i 1000\n", "kyr_SIG_FP2", ""},
      {kSpurTest, "calc set kyr_SIG_Flimb1_i -100\n", "kyr_SIG_FP1", ""},
      {kBevelStrength, "calc set kyr_SIG_Flimb2_i -100\n", "kyr_SIG_FP2_f", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sets);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + c.cls + "\n" + c.sets + "calc calculate\ncalc print " +
                                    c.result + "\ncalc release\nunload Cogwise\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::regex refusal("calculate 0: 0x80070057 Incorrect data\\. The result " + c.result +
                             " = (-[0-9.e+]+|0) is not above zero\\.\n" + kNote);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(run.out, found, refusal)) << run.out;
    if (!c.value.empty()) {
      EXPECT_EQ(found[1].str(), c.value);
    }
    // Refused by the final test, the run keeps what it computed.
    EXPECT_LE(PrintedNumber(run.out, c.result), 0) << run.out;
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

TEST(SoundResultsSession, AGradeTheTolerancesDoNotHoldIsRefusedByName) {
  const struct {
    std::string cls;
    std::string name;
    std::string grade;
    std::string outside; // the grade named, empty when the run is ok
  } cases[] = {
      {kSpurTest, "kyr_Accuracy_i", "99-B", "99"}, {kSpurTest, "kyr_Accuracy_i", "0-B", "0"},
      {kSpurTest, "kyr_Accuracy_i", "13-B", "13"}, {kSpurTest, "kyr_Accuracy_i", "12-B", "12"},
      {kSpurTest, "kyr_Accuracy_i", "3-B", "3"},   {kSpurTest, "kyr_Accuracy_i", "7-7-12-Ab", "12"},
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

TEST(SoundResultsSession, AFlagTakesTrueOrFalse) {
  const struct {
    std::string value;
    bool taken;
  } cases[] = {
      {"true", true}, {"false", true},     {"bool:1", true}, {"2", false},     {"1", false},
      {"0", false},   {"\"true\"", false}, {"yes", false},   {"int:1", false}, {"-7777777", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const KyhostRun run = RunKyhost("load Cogwise\ncalc new " + kSpurTest + "\ncalc set kyr_Reversing_i " + c.value +
                                    "\ncalc print kyr_Reversing_i\ncalc release\nunload Cogwise\n");
    if (c.taken) {
      EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
      EXPECT_NE(run.out.find("kyr_Reversing_i = "), std::string::npos) << run.out;
      continue;
    }
    EXPECT_NE(run.exitCode, 0) << run.out;
    EXPECT_NE(run.err.find("calc set: 'kyr_Reversing_i' is a flag and takes true or false, not " + c.value + "\n"),
              std::string::npos)
        << run.err;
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
