// The spur gear object dialog (215) as kyhost runs it for a part object of a drawing that keeps a
// spur design and a spur validation analysis: the values taken from either for the pinion and
// the gear, the link to the chosen analysis written on OK, linking and unlinking other gears,
// the module series, and "Table..." with its messages and its table placed in the drawing.
#include <KyhostRun.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

bool SpurGearShows(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Design: m 3, z 21/42, b 55/51, beta 0, a_tw 0.36325 rad (20.8127 degrees), x 0.17/0. Validation
// of the same pair: beta 15 degrees. The printed values are checked too, so that the cases below
// hold the analyses' own numbers.
const std::string kSpurGearDrawing =
    "host type 4096\nload Cogwise\ndoc-new G\n"
    "calc new {00000008-000A-AAAA-AAAA-050B00000000}\ncalc set kyr_Name \"Design\"\ncalc calculate\n"
    "calc print kyr_m kyr_z1 kyr_z2 kyr_b1 kyr_b2 kyr_BETA kyr_x1 kyr_x2\n"
    "calc add {C0000000-0000-4000-8000-000000000001}\n"
    "calc new {00000009-000A-AAAA-AAAA-050B00000000}\ncalc set kyr_Name \"Check\"\ncalc calculate\n"
    "calc print kyr_BETA_i\n"
    "calc add {C0000000-0000-4000-8000-000000000002}\ncalc release\n"
    "object-add {5E000000-0000-4000-8000-000000000001} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}\n"
    "object-add {5E000000-0000-4000-8000-000000000002} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}\n";
const std::string kSpurGearValues = "kyr_m = 3\nkyr_z1 = 21\nkyr_z2 = 42\nkyr_b1 = 55\nkyr_b2 = 51\nkyr_BETA = 0 rad\n"
                                    "kyr_x1 = 0.17\nkyr_x2 = 0\n";
const std::string kSpurGearCall =
    "calls-clear\ncall KYRSpurGearDlg on {5E000000-0000-4000-8000-000000000001} 2 30 20 0 20 0 40 1\ncalls\n"
    "part-print {5E000000-0000-4000-8000-000000000001}\n";

struct SpurGearCase {
  const char* what;
  std::string setup;
  std::string user;
  std::vector<std::string> expected;
  std::vector<std::string> unexpected = {};
};

void PlaySpurGearCases(const std::vector<SpurGearCase>& cases) {
  for (const SpurGearCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = kytest::RunKyhost("spur-gear", kSpurGearDrawing + c.setup + c.user + kSpurGearCall);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    ASSERT_TRUE(SpurGearShows(run.out, kSpurGearValues)) << run.out;
    ASSERT_TRUE(SpurGearShows(run.out, "kyr_BETA_i = 0.2617993877991494 rad\n")) << run.out; // 15 degrees
    for (const std::string& text : c.expected)
      EXPECT_TRUE(SpurGearShows(run.out, text)) << text << "\n" << run.out;
    for (const std::string& text : c.unexpected)
      EXPECT_FALSE(SpurGearShows(run.out, text)) << text << "\n" << run.out;
  }
}

std::string Edits(const char* m, const char* b, const char* z, const char* beta, const char* x, const char* z2) {
  return std::string("  1: number ") + m + "\n  2: number " + b + "\n  3: number " + z + "\n  4: number " + beta +
         "\n  5: number 20.8127\n  6: number " + x + "\n  7: number " + z2 + "\n";
}

TEST(SpurGearDialog, ValuesTakenFromTheAnalyses) {
  PlaySpurGearCases({
      {"design, pinion",
       "",
       "ui select 215/1431 Design\nui print 215/1300\nui click 215/1\n",
       {Edits("3", "55", "21", "0", "0", "42") + "  8: number 1\n", "ui: print 1300 EDIT \"3\""}},
      {"design, gear",
       "",
       "ui select 215/1431 Design\nui click 215/1302\nui click 215/1\n",
       {Edits("3", "51", "42", "0", "0.17", "21") + "  8: number 0\n"}},
      {"validation, pinion",
       "",
       "ui select 215/1431 Check\nui click 215/1\n",
       {Edits("3", "55", "21", "15", "0", "42") + "  8: number 1\n"}},
      {"validation, gear",
       "",
       "ui select 215/1431 Check\nui click 215/1302\nui click 215/1\n",
       {Edits("3", "51", "42", "15", "0.17", "21") + "  8: number 0\n"}},
      {"no analysis: the radios are unchecked and disabled, and a pinion stays a pinion",
       "",
       "ui print 215/1301\nui print 215/1302\nui click 215/1\n",
       {"ui: print 1301 BUTTON \"Pinion\" disabled unchecked", "ui: print 1302 BUTTON \"Gear\" disabled unchecked",
        "  8: number 1\n"}},
      {"the gear, then no analysis, then the analysis again: it starts from the pinion",
       "",
       "ui select 215/1431 Design\nui click 215/1302\nui select 215/1431 -= No analysis =-\n"
       "ui select 215/1431 Design\nui print 215/1301\nui click 215/1\n",
       {"ui: print 1301 BUTTON \"Pinion\" checked", Edits("3", "55", "21", "0", "0", "42") + "  8: number 1\n"}},
  });
}

TEST(SpurGearDialog, TheLinkToTheAnalysis) {
  const std::string linked = "part-set {5E000000-0000-4000-8000-000000000001} links "
                             "{C0000000-0000-4000-8000-000000000001}\n";
  const std::string remove = "fireScriptEvent({5E000000-0000-4000-8000-000000000001}, \"RemoveCalcConstraints\", "
                             "null, 0x1FF)";
  PlaySpurGearCases({
      {"no links: OK writes the arguments only",
       "",
       "ui select 215/1431 Check\nui click 215/1\n",
       {"  8: number 1\n", "flags 0x0"},
       {"linkObjects", "RemoveCalcConstraints", "isGear"}},
      {"an empty entry 0 takes the chosen analysis",
       "part-set {5E000000-0000-4000-8000-000000000001} links none\n",
       "ui select 215/1431 Check\nui click 215/1302\nui click 215/1\n",
       {"setParam({5E000000-0000-4000-8000-000000000001}, \"isGear\", 4)",
        "  links {C0000000-0000-4000-8000-000000000002}\n", "isGear: number 0\n", "flags 0x2000"},
       {"RemoveCalcConstraints"}},
      {"the linked analysis shown first; no analysis chosen: constraints removed, entry 0 cleared",
       linked,
       "ui print 215/1431\nui select 215/1431 -= No analysis =-\nui click 215/1\n",
       {"ui: print 1431 COMBOBOX \"Design\"", remove, "  links none\n", "flags 0x2000"},
       {"linkObjects", "isGear"}},
      {"the same analysis again: constraints removed, linked again",
       linked,
       "ui click 215/1\n",
       {remove, "linkObjects({5E000000-0000-4000-8000-000000000001}, [{C0000000-0000-4000-8000-000000000001}], 0, 0)",
        "isGear: number 1\n", "  links {C0000000-0000-4000-8000-000000000001}\n"}},
      {"Cancel changes nothing",
       linked,
       "ui select 215/1431 Check\nui click 215/2\n",
       {"call KYRSpurGearDlg -> 2", "  1: number 2\n", "  links {C0000000-0000-4000-8000-000000000001}\n"},
       {"RemoveCalcConstraints", "linkObjects"}},
  });
}

TEST(SpurGearDialog, GearingModuleSeriesAndTable) {
  PlaySpurGearCases({
      {"link and unlink other gears",
       "part-set {5E000000-0000-4000-8000-000000000001} links none\n",
       "ui click 215/tb:35012\nanswer object o={C0000000-0000-4000-8000-000000000002} p=0,0,0\n"
       "answer object o={5E000000-0000-4000-8000-000000000002} p=0,0,0\nanswer enter\n"
       "ui click 215/tb:35013\nanswer object o={5E000000-0000-4000-8000-000000000002} p=0,0,0\nanswer enter\n"
       "ui click 215/tb:35012\nanswer cancel\nui click 215/1\n",
       {"note: pick refused: o={C0000000-0000-4000-8000-000000000002}",
        "linkObjects({5E000000-0000-4000-8000-000000000001}, [{5E000000-0000-4000-8000-000000000002}], 0, 0)",
        "  links none {5E000000-0000-4000-8000-000000000002}\n",
        "  idToDisconnect: text \"{5E000000-0000-4000-8000-000000000002}\"\n"}},
      {"the module series writes 1300, read-only with the analysis's pitch too",
       "",
       "ui rclick 215/1300\nui menu 18003\nui print 215/1300\nui select 215/1431 Design\nui print 215/1300\n"
       "ui rclick 215/1300\nui menu 18004\nui print 215/1300\nui click 215/1\n",
       {"ui: print 1300 EDIT \"2\"", "ui: print 1300 EDIT \"3\"", "ui: print 1300 EDIT \"2.5\"", "  1: number 2.5\n"}},
      {"Table... without an analysis or with a design analysis: the message",
       "",
       "ui click 215/1424\nui select 215/1431 Design\nui click 215/1424\nui click 215/1\n",
       {"box: \"For table's creation execute validation test analysis of gear transmission\""},
       {"ui: print 171", "IKyObjManager::updateObject"}},
      {"Table... with the validation, cancelled in the table dialog: no table",
       "",
       "ui select 215/1431 Check\nui click 215/1424\nui click 171/2\nui click 215/1\ntable print all\n",
       {"call KYRSpurGearDlg -> 1"},
       {"IKyObjManager::updateObject", "table 1\n"}},
      {"Table... placed, then a second table's placement cancelled: both tables stay in the drawing",
       "",
       "ui select 215/1431 Check\nui click 215/1424\nui click 171/1416\nui click 171/1\n"
       "answer pick p=500,300,0\nui click 215/1424\nui click 171/1\nanswer cancel\nui click 215/1\n",
       {"IKyObjManager::regenerateAll()"},
       {"IKyTable::erase()"}},
  });
  // The 3D modelling host has no "Table...".
  const auto run =
      kytest::RunKyhost("spur-gear", kSpurGearDrawing + "host type 8192\nui print 215/1424\nui click 215/2\n" +
                                         kSpurGearCall + "host type 4096\ntable print all\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_TRUE(SpurGearShows(run.out, "ui: print 1424 BUTTON \"Table...\" disabled")) << run.out;
}

TEST(SpurGearDialog, ThePlacedTableIsKeptWithTheDrawing) {
  const std::filesystem::path dir = kytest::TestFolder("spur-gear");
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "t.kyd").string();
  const auto run = kytest::RunKyhostIn(
      dir, kSpurGearDrawing +
               "ui select 215/1431 Check\nui click 215/1302\nui click 215/1424\nui click 171/1416\nui click 171/1\n"
               "answer move p=100,100,0\nanswer pick p=500,300,0\nui click 215/1\n" +
               kSpurGearCall + "table print all\ndoc-save " + file + "\ndoc-close\ndoc-open " + file +
               "\ntable print all\n");
  std::filesystem::remove_all(dir);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  // 10 rows + the optional row, 110 wide, the right edge on the picked point.
  const std::string head = "table 1\n  11 rows x 3 columns, 110 x 77 at (390, 300)\n  widths 65 10 35\n";
  const size_t first = o.find(head);
  ASSERT_NE(first, std::string::npos) << o;
  EXPECT_NE(o.find(head, first + 1), std::string::npos) << o;
  // The limits of M from the tolerance tables, for the check's gear (9-7-7-B, straight, m 3,
  // d 126, roller 5.176 at α_D 22.40°): F_r 80 µm (class 60-80), E_Wms = 120 + 18 µm, T_Wm
  // 100 µm; across the roller sin α_D = 0.38109: −138 / 0.38109 = −362 µm, −238 / 0.38109 = −625 µm.
  for (const char* row : {"  7 [7] Face dimension by rollers | M | {133.241 {\\d -0.362|-0.625}}\n",
                          "  8 [7] Roller diameter | D | 5.176\n", "  9 [7] Pitch diameter | d | 126\n"})
    EXPECT_NE(o.find(row), std::string::npos) << row << "\n" << o;
}

TEST(SpurGearDialog, WhatTheEditsShow) {
  const auto run = kytest::RunKyhost(
      "spur-gear", kSpurGearDrawing +
                       "ui print 215/1305\nui print 215/1309\nui print 215/1301\nui print 215/1302\nui print 215/1307\n"
                       "ui click 215/1\ncall KYRSpurGearDlg on {5E000000-0000-4000-8000-000000000001} 2 -7777777 20 "
                       "point:1,2,3 20 0 40 0 -7777777 \"Tip relief\"\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  for (const char* shown :
       {"ui: print 1305 EDIT \"-\"", "ui: print 1309 EDIT \"\" disabled",
        "ui: print 1301 BUTTON \"Pinion\" disabled unchecked", "ui: print 1302 BUTTON \"Gear\" disabled unchecked",
        "| Tip relief | -", "  2: number -7777777\n", "  4: point (1, 2, 3)\n",
        "  8: number 0\n  9: number -7777777\n"})
    EXPECT_TRUE(SpurGearShows(run.out, shown)) << shown << "\n" << run.out;
}

} // namespace
