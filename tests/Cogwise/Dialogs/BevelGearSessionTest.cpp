// The bevel gear object dialog (219) as kyhost runs it for a part object of a drawing that keeps
// bevel strength and geometric analyses of straight and circular teeth: the argument count, the
// axial tooth form and its two fields, the values taken from each kind of analysis, what OK writes,
// and "Table..." with the geometric analysis it creates from a strength analysis and the table it
// places.
#include <KyhostRun.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool BevelGearShows(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Straight strength analysis "Strength A": z 50/100, m_e 3, b 47, x 0.21/-0.21, 90 degrees.
// Circular strength analysis "Strength C": z 26/52, m_n 3, b 36, x 0.22/-0.22, beta 35 degrees.
// Circular geometric analysis "Geometry C": z 52/104, m_n 2.5, b 41, x 0.2/-0.2, form II, d_0 100.
// Straight geometric analysis "Geometry S": z 52/104, m_e 2.5, b 41, x 0.2/-0.2.
// The printed values are checked too, so that the cases below hold the analyses' own numbers.
const std::string kBevelGearDrawing =
    "host type 4096\nload Cogwise\ndoc-new B\n"
    "calc new {00000006-000A-AAAA-AAAA-050B00000000}\ncalc set kyr_T2_i 450\ncalc set kyr_Name \"Strength A\"\n"
    "calc calculate\ncalc print kyr_z1 kyr_z2 kyr_m_e kyr_b kyr_x1\n"
    "calc add {11111111-0000-0000-0000-000000000001}\ncalc release\n"
    "calc new {00000006-000A-AAAA-AAAA-050B00000000}\ncalc set kyr_T2_i 450\ncalc set kyr_GearType_i 3\n"
    "calc set kyr_Name \"Strength C\"\ncalc calculate\ncalc print kyr_m_n kyr_z1 kyr_b\n"
    "calc add {11111111-0000-0000-0000-000000000002}\ncalc release\n"
    "calc new {00000007-000A-AAAA-AAAA-050B00000000}\ncalc set kyr_Name \"Geometry C\"\n"
    "calc set kyr_GearType_i 3\ncalc set kyr_m_n_i 2.5\ncalc set kyr_m_te_i -7777777\ncalc set kyr_CogForm_i 2\n"
    "calc set kyr_d_0_i 250\ncalc calculate\ncalc print kyr_z2_i kyr_m_n\n"
    "calc add {11111111-0000-0000-0000-000000000003}\ncalc release\n"
    "calc new {00000007-000A-AAAA-AAAA-050B00000000}\ncalc set kyr_Name \"Geometry S\"\ncalc calculate\n"
    "calc add {11111111-0000-0000-0000-000000000004}\ncalc release\n"
    "object-add {5E000000-0000-4000-8000-000000000001} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}\n"
    "part-set {5E000000-0000-4000-8000-000000000001} links none\n";
const std::string kBevelGearValues = "kyr_z1 = 50\nkyr_z2 = 100\nkyr_m_e = 3\nkyr_b = 47\nkyr_x1 = 0.21\n"
                                     "calc add: {11111111-0000-0000-0000-000000000001}\n"
                                     "calculate 0: ok\nkyr_m_n = 3\nkyr_z1 = 26\nkyr_b = 36\n"
                                     "calc add: {11111111-0000-0000-0000-000000000002}\n"
                                     "calculate 0: ok\nkyr_z2_i = 104\nkyr_m_n = 2.5\n";

std::string BevelGearCall(const std::string& args) {
  return "calls-clear\ncall KYRBevelGearDlg on {5E000000-0000-4000-8000-000000000001} " + args +
         "\ncalls\npart-print {5E000000-0000-4000-8000-000000000001}\ncalc list\ntable print all\n";
}
// Form I, 90 degrees, no inclination, pitch 3, z 50, b 47, x 0, adjacent z 100 and x 0, head angle
// 1, cutter 100, the pinion; one additional parameter.
const std::string kBevelGearArgs = "1 90 0 3 50 47 0 100 0 1 100 1 0.25 \"Tip relief\"";

struct BevelGearCase {
  const char* what;
  std::string user;
  std::string args;
  std::vector<std::string> expected;
  std::vector<std::string> unexpected = {};
};

void PlayBevelGearCases(const std::vector<BevelGearCase>& cases) {
  for (const BevelGearCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = kytest::RunKyhost("bevel-gear", kBevelGearDrawing + c.user +
                                                         BevelGearCall(c.args.empty() ? kBevelGearArgs : c.args));
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    ASSERT_TRUE(BevelGearShows(run.out, kBevelGearValues)) << run.out;
    for (const std::string& text : c.expected)
      EXPECT_TRUE(BevelGearShows(run.out, text)) << text << "\n" << run.out;
    for (const std::string& text : c.unexpected)
      EXPECT_FALSE(BevelGearShows(run.out, text)) << text << "\n" << run.out;
  }
}

// The printed arguments 1 to 12 (kyhost counts from 1).
std::string BevelArgs(const std::vector<std::string>& numbers) {
  std::string out;
  for (size_t i = 0; i < numbers.size(); ++i)
    out += "  " + std::to_string(i + 1) + ": number " + numbers[i] + "\n";
  return out;
}

TEST(BevelGearDialog, CountFormAndItsFields) {
  PlayBevelGearCases({
      {"11 arguments are refused", "", "1 90 0 3 50 47 0 100 0 1 100", {"call KYRBevelGearDlg -> 2"}},
      {"13 arguments are refused", "", "1 90 0 3 50 47 0 100 0 1 100 1 0.25", {"call KYRBevelGearDlg -> 2"}},
      {"12 arguments: no additional parameters",
       "ui print 219/1697\nui click 219/1\n",
       "1 90 0 3 50 47 0 100 0 1 100 0",
       {"call KYRBevelGearDlg -> 1", "ui: print 1697 SysListView32 \"\" rows 0"}},
      {"form code 3 shows I and is written as 1",
       "ui print 219/1682\nui click 219/1\n",
       "3 90 20 3 50 47 0 100 0 1 100 1 0.25 \"Tip relief\"",
       {"ui: print 1682 COMBOBOX \"I\"", "  1: number 1\n"}},
      {"no inclination forces form I and disables the form; an inclination typed enables it",
       "ui print 219/1682\nui set 219/1684 \"\"\nui type 219/1684 20\nui key tab\nui print 219/1682\nui click 219/1\n",
       "2 90 0 3 50 47 0 100 0 1.1 120 1 0.25 \"Tip relief\"",
       {"ui: print 1682 COMBOBOX \"I\" disabled", "ui: print 1682 COMBOBOX \"I\" sel 0",
        BevelArgs({"1", "90", "20", "3", "50", "47", "0", "100", "0", "1.1", "120", "1"})}},
      {"form II: the head angle and the cutter shown and written",
       "ui print 219/1691\nui print 219/1690\nui click 219/1\n",
       "2 90 20 3 50 47 0 100 0 1.1 120 1 0.25 \"Tip relief\"",
       {"ui: print 1691 EDIT \"1.1\"", "ui: print 1690 EDIT \"120\"", "  1: number 2\n",
        "  10: number 1.1\n  11: number 120\n"}},
      {"II, then I, then II again: the typed texts come back and are written",
       "ui set 219/1691 1.3\nui set 219/1690 125\nui select 219/1682 I\nui print 219/1691\nui print 219/1690\n"
       "ui select 219/1682 II\nui print 219/1691\nui print 219/1690\nui click 219/1\n",
       "2 90 20 3 50 47 0 100 0 1.1 120 1 0.25 \"Tip relief\"",
       {"ui: print 1691 EDIT \"-\"", "ui: print 1690 EDIT \"-\"", "ui: print 1691 EDIT \"1.3\"",
        "ui: print 1690 EDIT \"125\"", "  1: number 2\n", "  10: number 1.3\n  11: number 125\n"}},
      {"form I: arguments 9 and 10 stay as they came",
       "ui select 219/1682 III\nui click 219/1\n",
       "2 90 20 3 50 47 0 100 0 1.1 120 1 0.25 \"Tip relief\"",
       {"  1: number 4\n", "  10: number 1.1\n  11: number 120\n"}},
  });
}

TEST(BevelGearDialog, ValuesTakenFromTheAnalyses) {
  PlayBevelGearCases({
      // Neither radio is checked then; OK reading "Gear" unchecked as the pinion would turn the gear
      // into a pinion.
      {"no analysis: the radios are unchecked and disabled, and a gear stays a gear",
       "ui print 219/1694\nui print 219/1695\nui click 219/1\n",
       "1 90 0 3 50 47 0 100 0 1 100 0",
       {"ui: print 1694 BUTTON \"Pinion\" disabled unchecked", "ui: print 1695 BUTTON \"Gear\" disabled unchecked",
        "  12: number 0\n"}},
      {"straight strength analysis, gear",
       "ui select 219/1692 Strength A\nui click 219/1695\nui print 219/1682\nui print 219/1691\nui click 219/1\n",
       "",
       {BevelArgs({"1", "90", "0", "3", "100", "47", "-0.21", "50", "0.21", "1", "100", "0"}),
        "ui: print 1682 COMBOBOX \"I\" disabled", "ui: print 1691 EDIT \"-\"",
        "  links {11111111-0000-0000-0000-000000000001}\n", "isGear: number 0\n"}},
      {"circular strength analysis, pinion: the form can be chosen, II keeps the typed fields",
       "ui select 219/1692 Strength C\nui print 219/1682\nui select 219/1682 II\nui set 219/1691 1.2\n"
       "ui click 219/1\n",
       "",
       {BevelArgs({"2", "90", "35", "3", "26", "36", "0.22", "52", "-0.22", "1.2", "100", "1"}),
        "ui: print 1682 COMBOBOX \"I\" sel 0"}},
      {"circular geometric analysis, gear: form II from the analysis, its cutter, the head angle undefined",
       "ui select 219/1692 Geometry C\nui click 219/1695\nui print 219/1682\nui print 219/1691\nui click 219/1\n",
       "",
       {"ui: print 1682 COMBOBOX \"II\" disabled", "ui: print 1691 EDIT \"-\"",
        BevelArgs({"2", "90", "35", "2.5", "104", "41", "-0.2", "52", "0.2", "1", "250", "0"})}},
      {"straight geometric analysis, pinion: form I, the form disabled",
       "ui select 219/1692 Geometry S\nui print 219/1682\nui click 219/1\n",
       "",
       {"ui: print 1682 COMBOBOX \"I\" disabled",
        BevelArgs({"1", "90", "0", "2.5", "52", "41", "0.2", "104", "-0.2", "1", "100", "1"}),
        "  links {11111111-0000-0000-0000-000000000004}\n"}},
  });
}

TEST(BevelGearDialog, TableFromAStrengthAnalysis) {
  const std::string strength = "ui select 219/1692 Strength A\nui click 219/1695\nui click 219/1696\n";
  PlayBevelGearCases({
      {"No: nothing is made",
       strength + "answer box no\nui click 219/1\n",
       "",
       {"box: \"For table's creation it is necessary to carry out geometric analysis of gear transmission. Carry "
        "out analysis now?\""},
       {"createObject({00000007", "ui: print 223", "IKyTable"}},
      {"Yes, the geometry run cancelled: nothing is left",
       strength + "answer box yes\nui click 199/2\nui click 219/1\n",
       "",
       {"createObject({00000007-000A-AAAA-AAAA-050B00000000}", "  links {11111111-0000-0000-0000-000000000001}\n"},
       {"addAnalysis", "{00000007-000A-AAAA-AAAA-050B00000000} \"Analysis\"", "IKyTable"}},
      {"Yes: the analysis made with the teeth swapped, the gear's values shown, the table placed",
       strength +
           "answer box yes\nui click 199/1\nui click 105/1\nui print 219/1695\nui print 219/1685\nui click 223/1709\n"
           "ui set 223/1424 XY-2\nui click 223/1\nanswer pick p=500,300,0\nui click 219/1\n",
       "",
       {"IKyCalculatorRegistry::addAnalysis(calculator)", "{00000007-000A-AAAA-AAAA-050B00000000} \"Analysis\"",
        "ui: print 1695 BUTTON \"Gear\" checked", "ui: print 1685 EDIT \"100\"",
        // The gear's rows: its teeth and displacement, the pitch chord chosen, the part number kept.
        "  1 [7] Number of teeth | z | 100\n", "  4 [7] Coefficient of displacement | {x{\\i e}} | -0.21\n",
        "  8 [7] Pitch thickness of tooth by chord | {s{\\i e}} |",
        "  17 [7] Part number of adjacent gear drawing | "
        "XY-2 | \n",
        "  19 rows x 3 columns, 110 x 133 at (390, 300)", "isGear: number 0\n"}},
  });
}

TEST(BevelGearDialog, TableChecksTheFieldsFirst) {
  // A strength analysis that was never calculated: its values do not apply.
  const auto run = kytest::RunKyhost(
      "bevel-gear", kBevelGearDrawing +
                        "calc new {00000006-000A-AAAA-AAAA-050B00000000}\ncalc set kyr_Name \"Bare\"\n"
                        "calc add {11111111-0000-0000-0000-000000000009}\ncalc release\n"
                        "ui select 219/1692 Bare\nui click 219/1696\nanswer box yes\nui click 219/1\n" +
                        BevelGearCall(kBevelGearArgs));
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_TRUE(BevelGearShows(run.out, "box: \"Incorrect data. Pitch has no value.\"")) << run.out;
  EXPECT_FALSE(BevelGearShows(run.out, "createObject({00000007")) << run.out;
  // A number of teeth that is no whole number (put into the locked field by the program).
  const auto teeth = kytest::RunKyhost(
      "bevel-gear", kBevelGearDrawing +
                        "ui select 219/1692 Strength A\nui set 219/1685 2.5\nui click 219/1696\nanswer box yes\n"
                        "ui click 219/2\n" +
                        BevelGearCall(kBevelGearArgs));
  ASSERT_EQ(teeth.exitCode, 0) << teeth.err << teeth.out;
  EXPECT_TRUE(BevelGearShows(
      teeth.out, "box: \"Value of the field \\\"Number of teeth\\\" must be a whole number greater than zero.\""))
      << teeth.out;
  EXPECT_FALSE(BevelGearShows(teeth.out, "createObject({00000007")) << teeth.out;
}

TEST(BevelGearDialog, TableFromAGeometricAnalysis) {
  PlayBevelGearCases({
      {"circular: the circular table, method 4 of the gear",
       "ui select 219/1692 Geometry C\nui click 219/1695\nui click 219/1696\nui print 224/1744\nui click 224/1744\n"
       "ui click 224/1\nanswer pick p=500,300,0\nui click 219/1\n",
       "",
       {"ui: print 1744 BUTTON \"Chord on concentric circle of diameter 350.796 in measured section\"",
        "  25 rows x 3 columns", "  3 [7] Axial form of tooth by GOST 19325-81 | - | II\n",
        "  14 [7] Diameter of concentric circle | {d{\\i yx}} | 350.796\n",
        "  15 [7] Distance to measured section | {l{\\i x}} | 1.207\n"}},
      {"without an analysis Table... does nothing",
       "ui click 219/1696\nui click 219/1\n",
       "",
       {"call KYRBevelGearDlg -> 1"},
       {"box:", "ui: print 22"}},
  });
  // The 3D modelling host has no "Table...".
  const auto run = kytest::RunKyhost("bevel-gear", kBevelGearDrawing +
                                                       "host type 8192\nui print 219/1696\n"
                                                       "ui click 219/2\n" +
                                                       BevelGearCall(kBevelGearArgs));
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_TRUE(BevelGearShows(run.out, "ui: print 1696 BUTTON \"Table...\" disabled")) << run.out;
  EXPECT_TRUE(BevelGearShows(run.out, "call KYRBevelGearDlg -> 2")) << run.out;
}

TEST(BevelGearDialog, NumbersAndUndefinedValues) {
  PlayBevelGearCases({
      {"a text that is no number is refused and nothing is written",
       "ui set 219/1685 many\nui click 219/1\nui click 219/2\n",
       "",
       {"Value of the field \\\"Number of teeth\\\" is not a number.", "call KYRBevelGearDlg -> 2",
        "  5: number 50\n"}},
      {"undefined values show \"-\" and stay; a point argument stays",
       "ui print 219/1686\nui print 219/1683\nui click 219/1\n",
       "1 point:1,2,3 0 3 50 -7777777 0 100 0 1 100 1 -7777777 \"Tip relief\"",
       {"ui: print 1686 EDIT \"-\"", "ui: print 1683 EDIT \"\" disabled", "  2: point (1, 2, 3)\n",
        "  6: number -7777777\n", "  13: number -7777777\n"}},
  });
}

} // namespace
