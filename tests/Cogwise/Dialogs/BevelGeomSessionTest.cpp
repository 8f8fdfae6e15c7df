// The bevel geometric analysis's input dialog (199) as a user works it in kyhost through
// `calc run`: what it loads, the pitch, section and contour devices, the checks of the teeth,
// the numbers and the accuracy grade, and the link to a strength analysis of the drawing,
// chosen in the combo or picked in the drawing, with the values it copies.
#include <KyhostRun.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

bool GeomShows(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

const std::string kGeomStart = "load Cogwise\ndoc-new Gears\ncalc new {00000007-000A-AAAA-AAAA-050B00000000}\n";
// "Analysis", then OK in the results browser.
const std::string kGeomRun = "ui click 199/1\nui click 105/1\ncalc run\n";
// "Analysis" refused (a box over the dialog, or the calculation's error and the dialog again):
// the user cancels the input dialog; no results browser opens.
const std::string kGeomRefused = "ui click 199/1\nui click 199/2\ncalc run\n";
const std::string kGeomPrint =
    "calc print kyr_GearType_i kyr_CogForm_i kyr_z1_i kyr_z2_i kyr_m_e_i kyr_m_n_i kyr_m_te_i "
    "kyr_l_x1_i kyr_l_x2_i kyr_R_x1_i kyr_R_x2_i kyr_d'_ae1_i kyr_d'_ae2_i kyr_Acc_i "
    "kyr_ParentID\n";

// A strength analysis in the drawing: straight teeth, calculated by the strength calculator
// from its defaults with a torque of 450 Nm (z 50/100, m_e 3, b 47, x 0.21/-0.21, a shaft
// angle of 90 degrees, a reduction pair).
const std::string kStrengthInDrawing = "calc new {00000006-000A-AAAA-AAAA-050B00000000}\n"
                                       "calc set kyr_T2_i 450\n"
                                       "calc set kyr_Name \"Strength A\"\n"
                                       "calc calculate\n"
                                       "calc add {11111111-0000-0000-0000-000000000001}\n"
                                       "calc print kyr_z1 kyr_z2 kyr_m_e kyr_b kyr_x1 kyr_x2\n";

kytest::KyhostRun RunGeom(const std::string& script) { return kytest::RunKyhost("bevel-geom", script); }

struct GeomCase {
  const char* what;
  std::string setup; // calc set lines and earlier steps
  std::string user;  // ui lines before "Analysis"
  std::vector<std::string> expected;
  std::vector<std::string> unexpected = {};
  bool refused = false; // "Analysis" does not reach the results
};

void PlayGeomCases(const std::vector<GeomCase>& cases) {
  for (const GeomCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunGeom(kGeomStart + c.setup + c.user + (c.refused ? kGeomRefused : kGeomRun) + kGeomPrint);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    for (const std::string& text : c.expected)
      EXPECT_TRUE(GeomShows(run.out, text)) << text << "\n" << run.out;
    for (const std::string& text : c.unexpected)
      EXPECT_FALSE(GeomShows(run.out, text)) << text << "\n" << run.out;
  }
}

TEST(BevelGeomDialog, PitchSectionAndContour) {
  const std::string circular = "calc set kyr_GearType_i 3\ncalc set kyr_m_n_i 2.5\ncalc set kyr_m_te_i -7777777\n";
  PlayGeomCases({
      {"the normal pitch chosen, the face pitch empty and read-only",
       circular,
       "ui print 199\nui type 199/1572 7\nui print 199/1572\n",
       {"1554 BUTTON \"Average normal pitch\" checked", "1570 EDIT \"2.5\"", "ui: print 1572 EDIT \"\" focus",
        "kyr_m_n_i = 2.5\nkyr_m_te_i = undefined\n"}},
      {"the face pitch chosen: empty and writable, the normal pitch undefined",
       circular,
       "ui click 199/1555\nui type 199/1572 3\nui print 199/1572\n",
       {"ui: print 1572 EDIT \"3\"", "kyr_m_n_i = undefined\nkyr_m_te_i = 3\n"}},
      {"the outer section stores 0 and 0 and leaves the other four undefined",
       "calc set kyr_l_x1_i -7777777\ncalc set kyr_l_x2_i -7777777\ncalc set kyr_R_x1_i 80\ncalc set kyr_R_x2_i 150\n",
       "ui click 199/1571\nui print 199/1559\nui print 199/1556\nui click 199/1559\n",
       {"1559 BUTTON \"Outer section (recommended)\" unchecked",
        "1556 BUTTON \"Distance from vertex of pitch cone to "
        "measured section\" checked",
        "kyr_l_x1_i = 0\nkyr_l_x2_i = 0\nkyr_R_x1_i = undefined\nkyr_R_x2_i = undefined\nkyr_d'_ae1_i = undefined\n"
        "kyr_d'_ae2_i = undefined\n"}},
      {"the outer section checked reopens checked",
       "calc set kyr_l_x1_i -7777777\ncalc set kyr_l_x2_i -7777777\ncalc set kyr_R_x1_i 80\ncalc set kyr_R_x2_i 150\n",
       "ui click 199/1571\nui click 199/1559\n" + kGeomRun + "ui print 199/1559\n",
       {"ui: print 1559 BUTTON \"Outer section (recommended)\" checked", "kyr_l_x1_i = 0\nkyr_l_x2_i = 0\n"}},
      {"the distance from the vertex: its pair stored, the others undefined",
       "calc set kyr_l_x1_i -7777777\ncalc set kyr_l_x2_i -7777777\ncalc set kyr_R_x1_i 80\ncalc set kyr_R_x2_i 150\n",
       "ui click 199/1571\nui set 199/1590 155\n",
       {"kyr_l_x1_i = undefined\nkyr_l_x2_i = undefined\nkyr_R_x1_i = 80\nkyr_R_x2_i = 155\nkyr_d'_ae1_i = "
        "undefined\n"},
       {},
       true}, // the section lies beyond the outer cone distance: the calculation refuses it
      {"axial form III stores 4",
       "calc set kyr_GearType_i 3\ncalc set kyr_CogForm_i 1\n",
       "ui select 199/1575 III\n",
       {"kyr_GearType_i = 3\nkyr_CogForm_i = 4\n"}},
      {"straight teeth store form I as 1 and the gear type 0",
       "calc set kyr_GearType_i 3\ncalc set kyr_CogForm_i 2\n",
       "ui select 199/1561 Straight-teeth\nui print 199/1575\nui print 199/1563\n",
       {"1575 COMBOBOX \"I\" disabled", "ui: print 1563 EDIT \"0\"", "kyr_GearType_i = 0\nkyr_CogForm_i = 1\n"}},
  });
}

// The standard contour is checked at opening only for exactly 20 degrees (0.3490658503988659
// rad), a head height coefficient of 1 and a radial gap of 0.2 (straight) or 0.25 (circular).
TEST(BevelGeomDialog, StandardContourOnlyForTheExactValues) {
  struct Contour {
    const char* what;
    std::string values;
    const char* shown;
  };
  const Contour contours[] = {
      {"straight, 0.2", "calc set kyr_GearType_i 0\ncalc set kyr_c*_i 0.2\n", "checked"},
      {"circular, 0.25", "calc set kyr_GearType_i 3\ncalc set kyr_c*_i 0.25\n", "checked"},
      {"straight with 0.25", "calc set kyr_GearType_i 0\ncalc set kyr_c*_i 0.25\n", "unchecked"},
      {"circular with 0.2", "calc set kyr_GearType_i 3\ncalc set kyr_c*_i 0.2\n", "unchecked"},
      {"an angle off by a little", "calc set kyr_GearType_i 0\ncalc set kyr_c*_i 0.2\ncalc set kyr_a_i 0.349066\n",
       "unchecked"},
      {"a head height of 0.8", "calc set kyr_GearType_i 0\ncalc set kyr_c*_i 0.2\ncalc set kyr_h*_a_i 0.8\n",
       "unchecked"},
  };
  for (const Contour& c : contours) {
    SCOPED_TRACE(c.what);
    const auto run = RunGeom(kGeomStart + "calc set kyr_a_i 0.3490658503988659\ncalc set kyr_h*_a_i 1\n" + c.values +
                             "ui print 199/1605\ncalc run\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(GeomShows(run.out, std::string("1605 BUTTON \"Standard initial contour\" ") + c.shown)) << run.out;
  }
}

// The teeth are checked as they are stored; the accuracy grade in its full and short forms.
TEST(BevelGeomDialog, TeethNumbersAndAccuracyGrade) {
  const std::string teeth45064 = "box: \"Numbers of teeth can not have zero values and number of pinion teeth can "
                                 "not be greater than gear one.\"";
  const std::string accuracy45488 = "box: \"Incorrect form of degree of accuracy.";
  auto teeth = [](const char* z1, const char* z2) {
    return std::string("ui set 199/1581 ") + z1 + "\nui set 199/1582 " + z2 + "\n";
  };
  std::vector<GeomCase> cases = {
      {"20 and 40 pass", "", teeth("20", "40"), {"kyr_z1_i = 20\nkyr_z2_i = 40\n"}, {"box:"}},
      // With a face width inside their outer cone distance of 35.4 mm.
      {"20 and 20 pass",
       "",
       teeth("20", "20") + "ui set 199/1573 10\n",
       {"kyr_z1_i = 20\nkyr_z2_i = 20\n"},
       {teeth45064}},
      {"40 and 20 are refused", "", teeth("40", "20"), {teeth45064, "kyr_z1_i = 52\n"}, {}, true},
      {"a zero pinion is refused", "", teeth("0", "20"), {teeth45064, "kyr_z1_i = 52\n"}, {}, true},
      {"a zero gear is refused", "", teeth("20", "0"), {teeth45064, "kyr_z1_i = 52\n"}, {}, true},
      {"20.5 is no whole number",
       "",
       teeth("20.5", "40"),
       {"box: \"Value of the field \\\"Number of teeth\\\" must be a whole number greater than zero.\"",
        "kyr_z1_i = 52\n"},
       {},
       true},
      {"text that is no number",
       "",
       teeth("2x", "40"),
       {"box: \"Value of the field \\\"Number of teeth\\\" is not a number.\"", "kyr_z1_i = 52\n"},
       {},
       true},
      {"another field that is no number: nothing stored",
       "",
       teeth("20", "40") + "ui set 199/1573 wide\n",
       {"box: \"Value of the field \\\"Tooth ring width\\\" is not a number.\"", "kyr_z1_i = 52\n"},
       {},
       true},
  };
  for (const char* grade : {"7-8-9-Ab", "9-Ab", "9-B", "7-8-9-B"})
    cases.push_back({grade,
                     "",
                     std::string("ui set 199/1579 ") + grade + "\n",
                     {std::string("kyr_Acc_i = ") + grade + "\n"},
                     {accuracy45488}});
  for (const char* grade : {"7", "7-8"})
    cases.push_back(
        {grade, "", std::string("ui set 199/1579 ") + grade + "\n", {accuracy45488, "kyr_Acc_i = 9-B\n"}, {}, true});
  PlayGeomCases(cases);
}

// The link to a strength analysis: chosen in the combo it copies the values and locks them;
// "-= No analysis =-" again leaves the copies editable; the pick answers, refuses and cancels;
// a stored parent whose analysis is gone leaves the link empty.
TEST(BevelGeomDialog, TheLinkToAStrengthAnalysis) {
  const std::string geometryInDrawing = "calc new {00000007-000A-AAAA-AAAA-050B00000000}\n"
                                        "calc add {11111111-0000-0000-0000-000000000002}\n";
  const std::string start = "load Cogwise\ndoc-new Gears\n" + kStrengthInDrawing + geometryInDrawing;
  {
    const auto run = RunGeom(start + "ui select 199/1568 Strength A\nui print 199\n" + kGeomRun + kGeomPrint);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::string& o = run.out;
    EXPECT_TRUE(GeomShows(o, "kyr_z1 = 50\nkyr_z2 = 100\nkyr_m_e = 3\nkyr_b = 47\nkyr_x1 = 0.21\nkyr_x2 = -0.21\n"))
        << o;
    for (const char* shown :
         {"1561 COMBOBOX \"Straight-teeth\" disabled", "1562 EDIT \"90\" disabled", "1569 EDIT \"3\" disabled",
          "1573 EDIT \"47\" disabled", "1581 EDIT \"50\" disabled", "1582 EDIT \"100\" disabled",
          "1585 EDIT \"0.21\" disabled", "1586 EDIT \"-0.21\" disabled",
          "1596 BUTTON \"Coefficient of "
          "displacement\" disabled checked",
          "1560 BUTTON \"Reduction transmission\" disabled checked", "1575 COMBOBOX \"I\" disabled"})
      EXPECT_TRUE(GeomShows(o, shown)) << shown << "\n" << o;
    EXPECT_TRUE(GeomShows(o, "kyr_z1_i = 50\nkyr_z2_i = 100\n")) << o;
    EXPECT_TRUE(GeomShows(o, "kyr_ParentID = {11111111-0000-0000-0000-000000000001}\n")) << o;
  }
  {
    // Back to no analysis: the copies stay and can be edited; the parent is gone.
    const auto run = RunGeom(start +
                             "ui select 199/1568 Strength A\nui select 199/1568 -= No analysis =-\n"
                             "ui print 199/1581\nui set 199/1582 101\n" +
                             kGeomRun + kGeomPrint);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(GeomShows(run.out, "ui: print 1581 EDIT \"50\" sel")) << run.out;
    EXPECT_TRUE(GeomShows(run.out, "kyr_z1_i = 50\nkyr_z2_i = 101\n")) << run.out;
    EXPECT_TRUE(GeomShows(run.out, "kyr_ParentID = {00000000-0000-0000-0000-000000000000}\n")) << run.out;
  }
  {
    // The pick: the geometry analysis itself is no strength analysis and is refused; the next
    // answer names the strength analysis. A second pick is cancelled and changes nothing.
    const auto run = RunGeom(start +
                             "ui click 199/tb:35002\n"
                             "answer object o={11111111-0000-0000-0000-000000000002} p=0,0,0\n"
                             "answer object o={11111111-0000-0000-0000-000000000001} p=0,0,0\n"
                             "ui print 199/1581\n"
                             "ui click 199/tb:35002\n"
                             "answer cancel\n"
                             "ui print 199/1568\n" +
                             kGeomRun + kGeomPrint + "calc list\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    const std::string& o = run.out;
    EXPECT_TRUE(GeomShows(o, "note: pick refused: o={11111111-0000-0000-0000-000000000002}")) << o;
    EXPECT_TRUE(GeomShows(o, "ui: print 1581 EDIT \"50\" disabled")) << o;
    EXPECT_TRUE(GeomShows(o, "ui: print 1568 COMBOBOX \"Strength A\"")) << o;
    EXPECT_TRUE(GeomShows(o, "kyr_ParentID = {11111111-0000-0000-0000-000000000001}\n")) << o;
    EXPECT_TRUE(GeomShows(o, "{11111111-0000-0000-0000-000000000001} {00000006-000A-AAAA-AAAA-050B00000000} "
                             "\"Strength A\"\n{11111111-0000-0000-0000-000000000002} "
                             "{00000007-000A-AAAA-AAAA-050B00000000} \"Analysis\"\n"))
        << o;
  }
  {
    // The linked analysis erased: the dialog opens unlinked and the next "Analysis" stores the
    // null id.
    const auto run = RunGeom(start + "ui select 199/1568 Strength A\n" + kGeomRun +
                             "object-erase {11111111-0000-0000-0000-000000000001}\n"
                             "ui print 199/1568\n" +
                             kGeomRun + kGeomPrint);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(GeomShows(run.out, "ui: print 1568 COMBOBOX \"-= No analysis =-\" focus sel 0\n"
                                   "ui: print   [0]* \"-= No analysis =-\" data -1\n"))
        << run.out;
    EXPECT_TRUE(GeomShows(run.out, "kyr_ParentID = {00000000-0000-0000-0000-000000000000}\n")) << run.out;
  }
}

// The module popup on the two pitch fields: a series value into the field, the edit items on it.
TEST(BevelGeomDialog, ModulePopup) {
  PlayGeomCases({
      {"3 from the first series into the outer pitch", "", "ui rclick 199/1569\nui menu 18005\n", {"kyr_m_e_i = 3\n"}},
      {"2.75 from the second series into the normal pitch",
       "calc set kyr_GearType_i 3\n",
       "ui rclick 199/1570\nui menu 19004\n",
       {"kyr_m_n_i = 2.75\n"}},
      {"no popup on the width", "", "ui rclick 199/1573\nui menu 18005\n", {"ui: refused menu 18005"}},
  });
}

} // namespace
