// The bevel strength analysis's initial-data dialog as a user works it in kyhost through
// `calc run`: every field loaded and written back, the numbers it refuses, the straight-teeth
// angle, the scheme popup, the fold and the reverse-side mirroring, and the two steels against a
// gear-steel table that changes under the dialog.
#include <KyhostRun.h>

#include <gtest/gtest.h>

#include <string>

namespace {

bool Contains(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

size_t Count(const std::string& out, const std::string& text) {
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
    ++n;
  return n;
}

const std::string kSteels =
    "load Cogwise\n"
    "db-table 42B1EA0DCFE18300 18\n"
    "db-row 42B1EA0DCFE18300 \"40Х\" 6 50 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n"
    "db-row 42B1EA0DCFE18300 \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 850 \"\" \"\" \"\" \"\" \"\" 0 1\n"
    "db-row 42B1EA0DCFE18300 \"20ХН3А\" 3 59 35 900 1 1 1.55 2800 0 700 \"\" \"\" \"\" \"\" \"\" 0 0\n"
    "calc new {00000006-000A-AAAA-AAAA-050B00000000}\n";

// A distinct value in every parameter the dialog edits (angles in radians: 0.5 rad = 28.6479
// degrees, 1.5 rad = 85.9437 degrees).
const std::string kDistinct = "calc set kyr_GearType_i 3\n"
                              "calc set kyr_BETA_n_i 0.5\n"
                              "calc set kyr_SUM_i 1.5\n"
                              "calc set kyr_u_i 3.15\n"
                              "calc set kyr_n2_i 210\n"
                              "calc set kyr_T2_i 320\n"
                              "calc set kyr_L_h_i 12000\n"
                              "calc set kyr_T_max_T_nom_i 2.2\n"
                              "calc set kyr_LoadingRegime_i 4\n"
                              "calc set kyr_BearingType_i 0\n"
                              "calc set kyr_Scheme_i 4\n"
                              "calc set kyr_c1_i 2\n"
                              "calc set kyr_c2_i 3\n"
                              "calc set kyr_n_R2_i 150\n"
                              "calc set kyr_T_R2_i 250\n"
                              "calc set kyr_L_hR_i 5000\n"
                              "calc set kyr_Reversing_i true\n"
                              "calc set kyr_Modified_i true\n"
                              "calc set kyr_Polished2_i true\n"
                              "calc set kyr_Sweep1_i true\n";

const std::string kPrint = "calc print kyr_GearType_i kyr_BETA_n_i kyr_SUM_i kyr_u_i kyr_n2_i kyr_T2_i kyr_L_h_i "
                           "kyr_T_max_T_nom_i kyr_LoadingRegime_i kyr_BearingType_i kyr_Scheme_i kyr_c1_i kyr_c2_i "
                           "kyr_n_R2_i kyr_T_R2_i kyr_L_hR_i kyr_Reversing_i kyr_Modified_i kyr_Polished2_i "
                           "kyr_Sweep1_i kyr_Clean1_i kyr_Quality1_i kyr_Quality2_i kyr_H_02_i\n";

kytest::KyhostRun RunBevelInit(const std::string& script) { return kytest::RunKyhost("bevel-init", script); }

// "Analysis" with nothing touched writes every value back as it was held; angles come back
// through degrees to within the six digits the fields show.
TEST(BevelInitDialog, AnalysisWithNothingTouchedKeepsEveryValue) {
  const auto run = RunBevelInit(kSteels + kDistinct + "ui print 193\nui click 193/1\ncalc run\n" + kPrint);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  for (const char* shown : {"1522 COMBOBOX \"With circular teeth\"", "1523 EDIT \"28.6479\" sel",
                            "1466 EDIT \"85.9437\"", "1524 EDIT \"3.15\"", "1551 COMBOBOX \"Very light\"",
                            "1467 COMBOBOX \"Ball\"", "[0] command 35100 image 4", "1542 EDIT \"150\" disabled"})
    EXPECT_TRUE(Contains(o, shown)) << shown << "\n" << o;
  // 28.6479 and 85.9437 degrees back in radians.
  EXPECT_TRUE(Contains(o, "kyr_GearType_i = 3\nkyr_BETA_n_i = 0.50000017878208")) << o;
  EXPECT_TRUE(Contains(o, "kyr_SUM_i = 1.50000053634625")) << o;
  EXPECT_TRUE(Contains(o, "kyr_u_i = 3.15\nkyr_n2_i = 210\nkyr_T2_i = 320\nkyr_L_h_i = 12000\nkyr_T_max_T_nom_i = 2.2\n"
                          "kyr_LoadingRegime_i = 4\nkyr_BearingType_i = 0\nkyr_Scheme_i = 4\nkyr_c1_i = 2\n"
                          "kyr_c2_i = 3\nkyr_n_R2_i = 150\nkyr_T_R2_i = 250\nkyr_L_hR_i = 5000\n"
                          "kyr_Reversing_i = 1\nkyr_Modified_i = 1\nkyr_Polished2_i = 1\nkyr_Sweep1_i = 1\n"
                          "kyr_Clean1_i = 0\nkyr_Quality1_i = 40Х\nkyr_Quality2_i = 40Х\n"))
      << o;
  EXPECT_FALSE(Contains(o, "box:")) << o;
}

// What the user does, and what the calculator holds afterwards (or what the dialog shows).
TEST(BevelInitDialog, TheUserEditsAndTheDialogStoresOrRefuses) {
  struct Case {
    const char* what;
    std::string user;
    std::string expected;
    std::string box; // "" for none
  };
  const Case cases[] = {
      {"2,5 in the ratio", "ui set 193/1524 2,5\nui click 193/1\n", "kyr_u_i = 2.5\n", ""},
      // Ten characters at most: nine typed before the "2" that was there; the calculation then
      // refuses the ratio, which the analysis loop reports.
      {"ten characters at most", "ui type 193/1524 12345678901234\nui click 193/1\n", "kyr_u_i = 1234567892\n",
       "Incorrect data. kyr_u_i = 1234567892 lies outside (0, 1000]."},
      {"abc refused, nothing stored", "ui set 193/1524 abc\nui set 193/1525 999\nui click 193/1\nui click 193/2\n",
       "kyr_u_i = 2\nkyr_n2_i = 200\n", "Value of the field \\\"Ratio of gear transmission\\\" is not a number."},
      {"empty refused", "ui set 193/1527 \nui click 193/1\nui click 193/2\n", "kyr_L_h_i = 10000\n",
       "Value of the field \\\"Required resource (hour)\\\" is not a number."},
      {"1.2.3 refused", "ui set 193/1466 1.2.3\nui click 193/1\nui click 193/2\n", "kyr_SUM_i = 1.5707963267948",
       "Value of the field \\\"Angle between axes (deg)\\\" is not a number."},
      {"5x refused", "ui set 193/1528 5x\nui click 193/1\nui click 193/2\n", "kyr_T_max_T_nom_i = 2.5\n",
       "Value of the field \\\"Divisibly of max moment of motor\\\" is not a number."},
      {"straight teeth store 0",
       "ui select 193/1522 With circular teeth\nui print 193\nui select 193/1522 #0\n"
       "ui click 193/1\n",
       "kyr_GearType_i = 0\nkyr_BETA_n_i = 0 rad\n", ""},
      {"circular teeth show the held angle", "ui select 193/1522 With circular teeth\nui print 193\nui click 193/1\n",
       "1523 EDIT \"35\" sel", ""},
      {"Esc in the scheme popup keeps the scheme", "ui click 193/tb:35100\nui key escape\nui click 193/1\n",
       "kyr_Scheme_i = 3\n", ""},
      {"a scheme picked", "ui click 193/tb:35100\nui click 129/tb:35101\nui click 193/1\n", "kyr_Scheme_i = 1\n", ""},
      {"opened folded, the torque mirrored", "ui type 193/1526 4\nui click 193/1524\nui click 193/1\n",
       "kyr_T2_i = 4300\nkyr_L_h_i = 10000\nkyr_T_max_T_nom_i = 2.5\nkyr_LoadingRegime_i = 2\nkyr_BearingType_i = "
       "1\nkyr_Scheme_i = 2\nkyr_c1_i = 1\nkyr_c2_i = 1\nkyr_n_R2_i = 200\nkyr_T_R2_i = 4300\n",
       ""},
      {"after More... no mirroring",
       "ui click 193/1540\nui click 193/1540\nui type 193/1526 4\nui click 193/1524\n"
       "ui click 193/1\n",
       "kyr_T_R2_i = 300\n", ""},
      {"Roughing stores false", "ui click 193/1540\nui select 193/1534 12Х2Н4ВА\nui print 193\nui click 193/1\n",
       "1549 COMBOBOX \"Roughing\" sel 1", ""},
      {"Finishing stores true",
       "ui click 193/1540\nui select 193/1534 12Х2Н4ВА\nui select 193/1549 Finishing\n"
       "ui click 193/1\n",
       "kyr_Clean1_i = 1\n", ""},
      {"not selected", "ui select 193/1536 #0\nui print 193\nui click 193/1\nui click 193/2\n", "1538 EDIT \"\" sel",
       "Material is not selected."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string scheme =
        std::string(c.what).find("scheme") != std::string::npos ? "calc set kyr_Scheme_i 3\n" : "";
    const std::string mirror = std::string(c.what).find("mirror") != std::string::npos
                                   ? "calc set kyr_T2_i 300\ncalc set kyr_T_R2_i 300\n"
                                   : "";
    const auto run =
        RunBevelInit(kSteels + scheme + mirror + c.user + "calc run\n" + kPrint + "calc print kyr_T_R2_i\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(Contains(run.out, c.expected)) << run.out;
    if (c.box.empty()) {
      EXPECT_FALSE(Contains(run.out, "box:")) << run.out;
    } else {
      EXPECT_TRUE(Contains(run.out, "box: \"" + c.box + "\"")) << run.out;
    }
  }
}

// The material list opened from the pinion's button: the gear shows row 2 ("20ХН3А"), row 0 (the
// pinion's) is deleted in the list, which is cancelled; both sides are filled again, the pinion's
// side is not selected and OK refuses; once the user picks a pinion steel, OK stores the gear's
// steel from what is now row 1.
TEST(BevelInitDialog, SidesFollowTheirSteelsAfterTheList) {
  const auto run = RunBevelInit(kSteels +
                                "ui select 193/1536 20ХН3А\n"
                                "ui click 193/tb:35016\n"
                                "answer box yes\n"
                                "ui cell 119/1334 0 0\n"
                                "ui key escape\n"
                                "ui click 119/tb:35009\n"
                                "ui click 119/2\n"
                                "ui print 193\n"
                                "ui click 193/1\n"
                                "ui select 193/1534 12Х2Н4ВА\n"
                                "ui click 193/1\n"
                                "calc run\n" +
                                kPrint);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  EXPECT_TRUE(Contains(o, "1536 COMBOBOX \"20ХН3А\" sel")) << o;
  EXPECT_TRUE(Contains(o, "kyr_Quality1_i = 12Х2Н4ВА\nkyr_Quality2_i = 20ХН3А\nkyr_H_02_i = 59\n")) << o;
  // The pinion's steel is gone: its side is not selected, which OK refuses.
  EXPECT_TRUE(Contains(o, "1534 COMBOBOX \"-= Not selected =-\"")) << o;
  EXPECT_TRUE(Contains(o, "box: \"Material is not selected.\"")) << o;
}

TEST(BevelInitDialog, AfterTheListTheChosenRowAndTheOtherSideKept) {
  const auto run = RunBevelInit(kSteels +
                                "ui select 193/1536 20ХН3А\n"
                                "ui click 193/tb:35016\n"
                                "answer box yes\n"
                                "ui cell 119/1334 1 0\n"
                                "ui key escape\n"
                                "ui click 119/tb:35009\n"
                                "ui cell 119/1334 0 0\n"
                                "ui key escape\n"
                                "ui click 119/1\n"
                                "ui click 193/1\n"
                                "calc run\n" +
                                kPrint);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_TRUE(Contains(run.out, "kyr_Quality1_i = 40Х\nkyr_Quality2_i = 20ХН3А\nkyr_H_02_i = 59\n")) << run.out;
}

// The calculator's steel is missing from the table on both sides: asked once, added once, both
// sides select it and OK goes through.
TEST(BevelInitDialog, ASharedMissingSteelIsAskedOnce) {
  const auto run =
      RunBevelInit("load Cogwise\n"
                   "db-table 42B1EA0DCFE18300 18\n"
                   "db-row 42B1EA0DCFE18300 \"45\" 0 200 180 400 1 1 1.7 1300 0 360 \"\" \"\" \"\" \"\" \"\" 1 1\n"
                   "calc new {00000006-000A-AAAA-AAAA-050B00000000}\n"
                   "calc set kyr_H_01_i 201\n"
                   "calc set kyr_H_02_i 201\n"
                   "answer box yes\n"
                   "ui click 193/1\n"
                   "calc run\n"
                   "db-print\n" +
                   kPrint);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  EXPECT_EQ(Count(o, "Material, determined in analysis, is absent in material database. Add it in database?"), 1u) << o;
  EXPECT_TRUE(Contains(o, "2 rows")) << o;
  EXPECT_FALSE(Contains(o, "Material is not selected.")) << o;
}

// Without the gear-steel table the dialog says so and ends as cancelled.
TEST(BevelInitDialog, NoMaterialDatabase) {
  const auto run = RunBevelInit("load Cogwise\ncalc new {00000006-000A-AAAA-AAAA-050B00000000}\ncalc run\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_TRUE(Contains(run.out, "box: \"Databese of materials of gears is not found\"")) << run.out;
  EXPECT_TRUE(Contains(run.out, "calc run: 0x00000001\n")) << run.out;
}

} // namespace
