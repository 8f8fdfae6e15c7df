// The spur validation's input dialog (213) and its centre-distance question (221): the pair's
// centre distance against textbook values, the corrections, and the dialog as a user works it
// in kyhost through `calc run` (the checks on "Analysis", the question's three ways on, the
// link to a design analysis and the popups).
#include "Dialogs/DialogValues.h"
#include "SpurGear/SpurTestDialog.h"

#include <KyhostRun.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// The involute angle by bisection: independent of the Newton iteration the dialog uses.
double InverseInvoluteByBisection(double x) {
  double lo = 0, hi = 1.5;
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (std::tan(mid) - mid < x ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

TEST(SpurCentreDistance, AgreesWithTheTextbook) {
  // Unshifted straight pair: a = (z1 + z2) m / 2.
  EXPECT_NEAR(SpurCentreDistance(20, 40, 2, 0, 0, 0), 60, 1e-6);
  EXPECT_NEAR(SpurCentreDistance(19, 20, 2, 0, 0, 0), 39, 1e-6);
  // Unshifted helical pair: a = (z1 + z2) m / (2 cos beta).
  EXPECT_NEAR(SpurCentreDistance(20, 40, 2, 10 * kDeg, 0, 0), 60 / std::cos(10 * kDeg), 1e-6);
  EXPECT_NEAR(SpurCentreDistance(17, 35, 3, 12.8386 * kDeg, 0, 0), 52 * 3 / (2 * std::cos(12.8386 * kDeg)), 1e-6);
  // Shifted pair: a_w = a cos(alpha_t) / cos(alpha_tw), inv(alpha_tw) = inv(alpha_t) + 2 (x1 + x2) tan(alpha) / z_sum.
  const double alpha = 20 * kDeg;
  for (double beta : {0.0, 15 * kDeg}) {
    const double at = std::atan(std::tan(alpha) / std::cos(beta));
    const double atw = InverseInvoluteByBisection(std::tan(at) - at + 2 * (0.5 + 0.2) * std::tan(alpha) / 60);
    const double a = 60 * 2 / (2 * std::cos(beta));
    EXPECT_NEAR(SpurCentreDistance(20, 40, 2, beta, 0.5, 0.2), a * std::cos(at) / std::cos(atw), 1e-5);
  }
}

TEST(SpurCentreDistance, RoundsToAHundredth) {
  EXPECT_DOUBLE_EQ(RoundCentreDistance(60.12345), 60.12);
  EXPECT_DOUBLE_EQ(RoundCentreDistance(60.1231), 60.12);
  EXPECT_DOUBLE_EQ(RoundCentreDistance(59.996), 60.0);
  EXPECT_DOUBLE_EQ(RoundCentreDistance(60.0000000014), 60.0);
}

TEST(SpurCentreDistance, HelixAngleCorrection) {
  double beta = 0;
  // 60 / cos(beta) = 62: beta = acos(60 / 62) = 14.59255 degrees; the bisection stops within
  // 0.0001 mm of it.
  ASSERT_TRUE(CorrectHelixAngle(62, 20, 40, 2, 10 * kDeg, 0, 0, beta));
  EXPECT_NEAR(beta / kDeg, std::acos(60.0 / 62) / kDeg, 0.001);
  EXPECT_NEAR(SpurCentreDistance(20, 40, 2, beta, 0, 0), 62, 0.0001);
  EXPECT_EQ(std::u16string(FormatNumberG(beta / kDeg)), u"14.5923");
  // From a helix angle of 8 degrees or less the search starts at 24 degrees; the answer is the same.
  double fromSmall = 0;
  ASSERT_TRUE(CorrectHelixAngle(62, 20, 40, 2, 5 * kDeg, 0, 0, fromSmall));
  EXPECT_NEAR(fromSmall / kDeg, std::acos(60.0 / 62) / kDeg, 0.001);
  // 100 mm would need 53 degrees, beyond 40; 60.5 mm needs 7.2 degrees, below 8.
  double unreachable = -1;
  EXPECT_FALSE(CorrectHelixAngle(100, 20, 40, 2, 10 * kDeg, 0, 0, unreachable));
  EXPECT_FALSE(CorrectHelixAngle(60.5, 20, 40, 2, 10 * kDeg, 0, 0, unreachable));
  EXPECT_EQ(unreachable, -1);
}

bool TestShows(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

const std::string kTestSteels =
    "load Cogwise\n"
    "db-table 42B1EA0DCFE18300 18\n"
    "db-row 42B1EA0DCFE18300 \"40Х\" 6 50 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n"
    "db-row 42B1EA0DCFE18300 \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 850 \"Case-hardened\" \"\" \"\" \"\" \"\" "
    "0 1\n"
    "db-row 42B1EA0DCFE18300 \"20ХН3А\" 3 59 35 900 1 1 1.55 2800 0 700 \"\" \"\" \"\" \"\" \"\" 0 0\n"
    "doc-new Gears\n";
const std::string kNewTest = "calc new {00000009-000A-AAAA-AAAA-050B00000000}\n";
// A straight pair m 2, z 20/40, x 0/0: its centre distance is 60 mm.
const std::string kStraightPair = "ui select 213/1646 Straight-teeth\nui set 213/1649 2\nui set 213/1638 20\n"
                                  "ui set 213/1639 40\nui set 213/1640 0\nui set 213/1641 0\n";
const std::string kHelicalPair = "ui select 213/1646 Helical-teeth\nui set 213/1647 10\nui set 213/1649 2\n"
                                 "ui set 213/1638 20\nui set 213/1639 40\nui set 213/1640 0\nui set 213/1641 0\n";
const std::string kTestRun = "ui click 213/1\n";
const std::string kTestPrint = "calc run\ncalc print kyr_z1_i kyr_z2_i kyr_m_i kyr_a_w_i kyr_BETA_i "
                               "kyr_GearType_i kyr_T2_i kyr_Accuracy_i kyr_h*_g_i kyr_Scheme_i kyr_ParentID\n";
// OK in the results browser; when the input is refused the dialog stays, and the user cancels it.
const std::string kTestEnd = "ui click 105/1\n" + kTestPrint;
const std::string kTestRefusedEnd = "ui click 213/2\n" + kTestPrint;

kytest::KyhostRun RunSpurTest(const std::string& script) { return kytest::RunKyhost("spur-test", script); }

struct TestCase {
  const char* what;
  std::string user;
  std::vector<std::string> expected;
  std::vector<std::string> unexpected = {};
  bool refused = false; // the dialog stays open (refused, or not left): no results browser
};

void PlayTestCases(const std::string& start, const std::vector<TestCase>& cases) {
  for (const TestCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunSpurTest(start + c.user + (c.refused ? kTestRefusedEnd : kTestEnd));
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    for (const std::string& text : c.expected)
      EXPECT_TRUE(TestShows(run.out, text)) << text << "\n" << run.out;
    for (const std::string& text : c.unexpected)
      EXPECT_FALSE(TestShows(run.out, text)) << text << "\n" << run.out;
  }
}

const std::string kQuestion = "close #32770 221";
const std::string kUnchanged = "kyr_z1_i = 21\nkyr_z2_i = 42\nkyr_m_i = 3\nkyr_a_w_i = 95\n";

TEST(SpurTestDialog, CentreDistanceCheck) {
  PlayTestCases(
      kTestSteels + kNewTest,
      {
          {"60 passes at once",
           kStraightPair + "ui set 213/1648 60\n" + kTestRun,
           {"kyr_z1_i = 20\nkyr_z2_i = 40\nkyr_m_i = 2\nkyr_a_w_i = 60\nkyr_BETA_i = 0 rad\nkyr_GearType_i = 0\n"},
           {"221"}},
          {"60.0005 passes within 0.001",
           kStraightPair + "ui set 213/1648 60.0005\n" + kTestRun,
           {"kyr_a_w_i = 60.0005\n"},
           {"221"}},
          {"61 asks, without the helix choice for straight teeth; OK corrects the distance",
           kStraightPair + "ui set 213/1648 61\n" + kTestRun + "ui print 221\nui click 221/1\n",
           {"Entered distance between axes - 61 mm, calculated - 60 mm.",
            "1700 BUTTON \"Continue analysis by determined distance between axes with angle of teeth inclination "
            "correction\" disabled unchecked",
            "1701 BUTTON \"Continue analysis with determined distance between axes correction\" focus checked",
            "kyr_a_w_i = 60\n"}},
          {"the corrected distance to a hundredth: 60.1231 becomes 60.12",
           kStraightPair + "ui set 213/1640 0.062\nui set 213/1648 61\n" + kTestRun +
               "ui print 221/1703\nui click 221/1\n",
           {"calculated - 60.1231 mm.", "kyr_a_w_i = 60.12\n"}},
          {"going on with the entered data",
           kStraightPair + "ui set 213/1648 61\n" + kTestRun + "ui click 221/1702\nui click 221/1\n",
           {"kyr_a_w_i = 61\n"}},
          {"Cancel in the question keeps the dialog open with nothing stored",
           kStraightPair + "ui set 213/1648 61\n" + kTestRun + "ui click 221/2\nui print 213/1648\n",
           {"ui: print 1648 EDIT \"61\"", kUnchanged},
           {"box:"},
           true},
          {"helical: the helix angle corrected to the %g text of the bisection",
           kHelicalPair + "ui set 213/1648 62\n" + kTestRun + "ui print 221/1700\nui print 221/1703\nui click 221/1\n",
           {"1700 BUTTON \"Continue analysis by determined distance between axes with angle of teeth inclination "
            "correction\" focus checked",
            "calculated - 60.9256 mm.", "kyr_a_w_i = 62\nkyr_BETA_i = 0.2546836804387", "kyr_GearType_i = 1\n"}},
          {"an unreachable distance ends with 45551 and nothing stored",
           kHelicalPair + "ui set 213/1648 100\n" + kTestRun + "ui click 221/1\n",
           {"box: \"It is impossible to correct angle of teeth inclination according to determined distance between "
            "axes.\"",
            kUnchanged},
           {},
           true},
      });
}

TEST(SpurTestDialog, TeethAccuracyAndNumbers) {
  const std::string teeth45064 = "box: \"Numbers of teeth can not have zero values and number of pinion teeth can "
                                 "not be greater than gear one.\"";
  const std::string start = kTestSteels + kNewTest;
  auto pair = [](const char* z1, const char* z2, const char* a) {
    return std::string("ui select 213/1646 Straight-teeth\nui set 213/1649 2\nui set 213/1640 0\nui set 213/1641 0\n"
                       "ui set 213/1638 ") +
           z1 + "\nui set 213/1639 " + z2 + "\nui set 213/1648 " + a + "\n" + kTestRun;
  };
  PlayTestCases(
      start,
      {
          {"19 and 20 pass", pair("19", "20", "39"), {"kyr_z1_i = 19\nkyr_z2_i = 20\n"}, {"box:"}},
          {"20 and 20 pass (a 1:1 pair)", pair("20", "20", "40"), {"kyr_z1_i = 20\nkyr_z2_i = 20\n"}},
          {"0 and 20 are refused", pair("0", "20", "20"), {teeth45064, kUnchanged}, {}, true},
          {"40 and 20 are refused", pair("40", "20", "60"), {teeth45064, kUnchanged}, {}, true},
          {"20.5 is refused, not stored as 20.5",
           pair("20.5", "40", "60.5"),
           {"box: \"Value of the field \\\"Numbers of teeth\\\" must be a whole number greater than zero.\"",
            kUnchanged},
           {},
           true},
          {"2,5 is read as 2.5", "ui set 213/1650 2,5\n" + pair("20", "40", "60"), {"kyr_T2_i = 2.5\n"}},
          {"text that is no number is refused",
           "ui set 213/1650 2x\n" + pair("20", "40", "60"),
           {"box: \"Value of the field \\\"Torque moment on driven gear shaft (Nm)\\\" is not a number.\"", kUnchanged},
           {},
           true},
          {"7-B passes", "ui set 213/1658 7-B\n" + pair("20", "40", "60"), {"kyr_Accuracy_i = 7-B\n"}},
          {"7 alone is refused",
           "ui set 213/1658 7\n" + pair("20", "40", "60"),
           {"box: \"Incorrect form of degree of accuracy.", kUnchanged},
           {},
           true},
          {"Esc in the scheme popup keeps the scheme",
           "ui click 213/tb:35105\nui key escape\n" + pair("20", "40", "60"),
           {"kyr_Scheme_i = 8\n"}},
          {"no head modification: the height shows and stores 0, its text comes back",
           "ui click 213/1653\nui print 213/1661\nui click 213/1653\nui print 213/1661\nui click 213/1653\n" +
               pair("20", "40", "60"),
           {"ui: print 1661 EDIT \"0\" disabled", "ui: print 1661 EDIT \"0.45\" sel", "kyr_h*_g_i = 0\n"}},
          {"the centre-distance popup puts 125",
           "ui rclick 213/1648\nui menu 26205\nui print 213/1648\n",
           {"ui: print 1648 EDIT \"125\""},
           {},
           true},
          {"the module popup puts 2.5",
           "ui rclick 213/1649\nui menu 26004\nui print 213/1649\n",
           {"ui: print 1649 EDIT \"2.5\""},
           {},
           true},
      });
}

// A design analysis of the drawing (m 3, z 17/35, b 45/42, a_w 80, helical, beta 12.8386
// degrees) linked through the combo: its values fill the geometry and lock it.
TEST(SpurTestDialog, TheLinkToADesignAnalysis) {
  const std::string design = "calc new {00000008-000A-AAAA-AAAA-050B00000000}\n"
                             "calc set kyr_GearType_i 1\n"
                             "calc set kyr_Name \"Design A\"\n"
                             "calc calculate\n"
                             "calc add {22222222-0000-0000-0000-000000000001}\n"
                             "calc print kyr_m kyr_a_w kyr_z1 kyr_z2 kyr_b1 kyr_b2 kyr_BETA\n";
  const std::string start = kTestSteels + design + kNewTest;
  PlayTestCases(
      start,
      {
          {"linked",
           "ui select 213/1705 Design A\nui print 213\n" + kTestRun,
           {"kyr_m = 3\nkyr_a_w = 80\nkyr_z1 = 17\nkyr_z2 = 35\nkyr_b1 = 45\nkyr_b2 = 42\n", "1649 EDIT \"3\" disabled",
            "1638 EDIT \"17\" disabled", "1639 EDIT \"35\" disabled", "1642 EDIT \"45\" disabled",
            "1643 EDIT \"42\" disabled", "1648 EDIT \"80\" disabled", "1647 EDIT \"12.8386\" disabled",
            "1646 COMBOBOX \"Helical-teeth\" disabled", "1660 COMBOBOX \"12Х2Н4ВА\" disabled", "1658 EDIT \"7-B\" sel",
            "kyr_z1_i = 17\nkyr_z2_i = 35\nkyr_m_i = 3\nkyr_a_w_i = 80\nkyr_BETA_i = 0.22407",
            "kyr_ParentID = {22222222-0000-0000-0000-000000000001}\n"},
           {kQuestion}},
          {"unlinked again: the copies stay and are editable",
           "ui select 213/1705 Design A\nui select 213/1705 -= No analysis =-\n"
           "ui print 213/1638\nui set 213/1639 36\nui set 213/1648 81.5\n" +
               kTestRun + "ui click 221/1702\nui click 221/1\n",
           {"ui: print 1638 EDIT \"17\" sel", "kyr_z1_i = 17\nkyr_z2_i = 36\n",
            "kyr_ParentID = {00000000-0000-0000-0000-000000000000}\n"}},
          {"picked in the drawing",
           "ui click 213/tb:35002\nanswer object o={22222222-0000-0000-0000-000000000001} p=0,0,0\n"
           "ui print 213/1705\n" +
               kTestRun,
           {"ui: print 1705 COMBOBOX \"Design A\"", "kyr_ParentID = {22222222-0000-0000-0000-000000000001}\n"}},
      });
}

} // namespace
