// The spur design analysis's initial-data dialog through kyhost's `calc run`: the ratio popup
// (standard series and edit items on the ratio field only), the three gear types and the helix
// angle, the nine-picture scheme popup, and every value written back by "Analysis".
#include <KyhostRun.h>

#include <gtest/gtest.h>

#include <string>

namespace {

bool Shows(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

const std::string kSpurSteels =
    "load Cogwise\n"
    "db-table 42B1EA0DCFE18300 18\n"
    "db-row 42B1EA0DCFE18300 \"40Х\" 6 50 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n"
    "db-row 42B1EA0DCFE18300 \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 850 \"\" \"\" \"\" \"\" \"\" 0 1\n"
    "calc new {00000008-000A-AAAA-AAAA-050B00000000}\n";

const std::string kSpurPrint = "calc print kyr_GearType_i kyr_BETA_i kyr_u_i kyr_n2_i kyr_T2_i kyr_L_h_i kyr_x1_i "
                               "kyr_x2_i kyr_c1_i kyr_c2_i kyr_T_max_T_nom_i kyr_LoadingRegime_i kyr_Scheme_i "
                               "kyr_Modified_i kyr_Reversing_i kyr_T_R2_i kyr_Clean1_i kyr_Quality2_i\n";

kytest::KyhostRun RunSpurCalc(const std::string& script) { return kytest::RunKyhost("spur-calc", script); }

TEST(SpurCalcDialog, AnalysisWithNothingTouchedKeepsEveryValue) {
  const auto run = RunSpurCalc(kSpurSteels +
                               "calc set kyr_GearType_i 2\ncalc set kyr_BETA_i 0.5\ncalc set kyr_u_i 4.5\n"
                               "calc set kyr_n2_i 210\ncalc set kyr_T2_i 320\ncalc set kyr_L_h_i 12000\n"
                               "calc set kyr_x1_i 0.3\ncalc set kyr_x2_i -0.3\ncalc set kyr_c1_i 2\n"
                               "calc set kyr_c2_i 3\ncalc set kyr_T_max_T_nom_i 2.2\ncalc set kyr_LoadingRegime_i 4\n"
                               "calc set kyr_Scheme_i 5\ncalc set kyr_Reversing_i true\ncalc set kyr_T_R2_i 250\n"
                               "ui print 211\nui click 211/1\ncalc run\n" +
                               kSpurPrint);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  EXPECT_TRUE(Shows(o, "1606 COMBOBOX \"Herring-bone\" focus sel 2")) << o;
  EXPECT_TRUE(Shows(o, "1607 EDIT \"28.6479\" sel")) << o;
  EXPECT_TRUE(Shows(o, "[0] command 35105 image 5")) << o;
  // 28.6479 degrees back in radians.
  EXPECT_TRUE(Shows(o, "kyr_GearType_i = 2\nkyr_BETA_i = 0.50000017878208")) << o;
  EXPECT_TRUE(Shows(o, "kyr_u_i = 4.5\nkyr_n2_i = 210\nkyr_T2_i = 320\nkyr_L_h_i = 12000\nkyr_x1_i = 0.3\n"
                       "kyr_x2_i = -0.3\nkyr_c1_i = 2\nkyr_c2_i = 3\nkyr_T_max_T_nom_i = 2.2\n"
                       "kyr_LoadingRegime_i = 4\nkyr_Scheme_i = 5\nkyr_Modified_i = 1\nkyr_Reversing_i = 1\n"
                       "kyr_T_R2_i = 250\n"))
      << o;
  EXPECT_FALSE(Shows(o, "box:")) << o;
}

TEST(SpurCalcDialog, TheUserEditsAndTheDialogStores) {
  struct Case {
    const char* what;
    std::string user;
    std::string expected;
  };
  const Case cases[] = {
      {"3.15 from the first series", "ui rclick 211/1608\nui menu 26305\nui print 211\nui click 211/1\n",
       "kyr_u_i = 3.15\n"},
      {"35.5 from the second series", "ui rclick 211/1608\nui menu 26415\nui click 211/1\n", "kyr_u_i = 35.5\n"},
      {"the edit items act on the ratio field",
       "ui rclick 211/1608\nui menu Select all\nui rclick 211/1608\nui menu Delete\nui click 211/1\nui click 211/2\n",
       "box: \"Value of the field \\\"Ratio of gear transmission\\\" is not a number.\""},
      {"no popup on another field", "ui rclick 211/1609\nui menu 26305\nui click 211/1\n",
       "ui: refused menu 26305: no menu is open"},
      {"helical shows the held angle", "ui select 211/1606 Helical-teeth\nui print 211\nui click 211/1\n",
       "1607 EDIT \"15\" sel"},
      {"straight stores 0", "ui select 211/1606 Helical-teeth\nui select 211/1606 Straight-teeth\nui click 211/1\n",
       "kyr_GearType_i = 0\nkyr_BETA_i = 0 rad\n"},
      {"herring-bone stores 2", "ui select 211/1606 Herring-bone\nui click 211/1\n",
       "kyr_GearType_i = 2\nkyr_BETA_i = 0.26179938779914"},
      {"Esc in the scheme popup keeps the scheme", "ui click 211/tb:35105\nui key escape\nui click 211/1\n",
       "kyr_Scheme_i = 8\n"},
      {"the eighth picture", "ui click 211/tb:35105\nui click 129/tb:35112\nui click 211/1\n", "kyr_Scheme_i = 7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunSpurCalc(kSpurSteels + c.user + "calc run\n" + kSpurPrint);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(Shows(run.out, c.expected)) << run.out;
  }
}

TEST(SpurCalcDialog, NoMaterialDatabase) {
  const auto run = RunSpurCalc("load Cogwise\ncalc new {00000008-000A-AAAA-AAAA-050B00000000}\ncalc run\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_TRUE(Shows(run.out, "box: \"Databese of materials of gears is not found\"")) << run.out;
  EXPECT_TRUE(Shows(run.out, "calc run: 0x00000001\n")) << run.out;
}

} // namespace
