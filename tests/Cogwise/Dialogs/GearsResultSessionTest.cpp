// The results browser and its editors through kyhost's `calc results` on a calculated spur
// design analysis: the stored sets in their order and the exact active set, the set editor's
// names and pairs, deleting and renumbering, the base set's refusals, Back and Cancel, the
// parameter editor with the calculator's refusal and a failed recalculation, renaming and the
// report.
#include <KyhostRun.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

bool Printed(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

const std::string kSetsKey = "SetsList_{00000008-000A-AAAA-AAAA-050B00000000}";
const std::string kActiveKey = "Active_{00000008-000A-AAAA-AAAA-050B00000000}";

// One steel on both sides gives 26 and 51 teeth and a normal module of 3.
const std::string kSpurAnalysis =
    "load Cogwise\n"
    "db-table 42B1EA0DCFE18300 18\n"
    "db-row 42B1EA0DCFE18300 \"40Х\" 6 50 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n";

// Builds the two script lines that fill the storage. Both arguments go in as they are, so the
// caller supplies the quotes and, for several entries, the spaces between them. An entry is the
// set's name followed by parameter ids, with a semicolon after each part: "Teeth;55;54;41;" is the
// set Teeth with three ids.
std::string StoredSets(const std::string& entries, const std::string& active) {
  return "setting-list Cogwise.dll " + kSetsKey + " " + entries + "\nsetting-list Cogwise.dll " + kActiveKey + " " +
         active + "\n";
}

// Joins the script in the order it has to run: the steel row and the stored settings first, then a
// calculated analysis, then the queued user actions, since calc results runs a modal dialog and
// takes them from the queue. What is passed in after runs once the browser has closed, and
// settings-print is last so that the tests read the storage as the browser left it.
kytest::KyhostRun RunResults(const std::string& before, const std::string& user, const std::string& after = "") {
  return kytest::RunKyhost("gears-result", kSpurAnalysis + before +
                                               "calc new {00000008-000A-AAAA-AAAA-050B00000000}\ncalc calculate\n" +
                                               user + "calc results\n" + after + "settings-print\n");
}

TEST(GearsResultDialog, TheBrowserShowsTheAnalysisAndEnds) {
  const auto run = RunResults("", "ui print 105\nui click 105/1\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  EXPECT_TRUE(Printed(o, "calc results: 0x00000000\n")) << o;
  EXPECT_TRUE(Printed(o, "print 105 #32770 \"Analysis results \"One-stage spur gear transmission analysis\"\"")) << o;
  EXPECT_TRUE(Printed(o, "1430 EDIT \"Analysis\"")) << o;
  EXPECT_TRUE(Printed(o, "columns \"\":0 \"Parameter name\":400 \"Pinion/Common\":85 \"Gear\":85")) << o;
  // A pair on one line, the pinion's value (the lower id) first; a single value alone.
  EXPECT_TRUE(Printed(o, "| Number of pinion teeth | 26 | 51\n")) << o;
  EXPECT_TRUE(Printed(o, "| Normal module, mm | 3 | \n")) << o;
  EXPECT_TRUE(Printed(o, "[4] command 35010 image 10 disabled")) << o;
  EXPECT_TRUE(Printed(o, "1317 COMBOBOX \"All parameters\" sel 0")) << o;
  // The base set alone, selected on OK, is stored as the active name and no user set.
  EXPECT_TRUE(Printed(o, "  " + kActiveKey + " = list of 1\n    \"All parameters\"\n")) << o;
  EXPECT_TRUE(Printed(o, "  " + kSetsKey + " = list of 0\n")) << o;
}

// The combo box sorts by name while the item data keeps the place in the storage, so the two
// numbers differ. With these entries the order shown starts with All parameters, All parameters 2
// and Forces: Forces is at position 2 but carries data 3, and Teeth, stored first, carries data 1.
TEST(GearsResultDialog, StoredSetsLoadInOrderAndTheActiveOneByItsExactName) {
  struct Case {
    const char* what;
    std::string active;
    std::string selected;
  };
  // All parameters is also the beginning of All parameters 2, so a search by prefix could select
  // the wrong one. A stored name that matches no set falls back to the base set at position 0.
  const Case cases[] = {
      {"a user set", "\"Forces\"", "1317 COMBOBOX \"Forces\" sel 2"},
      {"the base set beside a set whose name begins with it", "\"All parameters\"",
       "1317 COMBOBOX \"All parameters\" sel 0"},
      {"a name that is gone", "\"Gone\"", "1317 COMBOBOX \"All parameters\" sel 0"},
      {"the other set", "\"All parameters 2\"", "1317 COMBOBOX \"All parameters 2\" sel 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunResults(StoredSets("\"Teeth;55;54;41;\" \"All parameters 2;5;\" \"Forces;41;54;55;\" \"Only;\" "
                                           "\"forces;1;\" \";7;\"",
                                           c.active),
                                "ui print 105/1317\nui click 105/1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(Printed(run.out, c.selected)) << run.out;
    // Item data in the storage's order; the repeated name and the nameless entry are skipped.
    EXPECT_TRUE(Printed(run.out, "\"Teeth\" data 1")) << run.out;
    EXPECT_TRUE(Printed(run.out, "\"Forces\" data 3")) << run.out;
    EXPECT_TRUE(Printed(run.out, "\"Only\" data 4")) << run.out;
    // Written back in the same order.
    EXPECT_TRUE(Printed(run.out, kSetsKey + " = list of 4\n    \"Teeth;55;54;41;\"\n    \"All parameters 2;5;\"\n"
                                            "    \"Forces;41;54;55;\"\n    \"Only;\"\n"))
        << run.out;
  }
}

// The cases drive the editor's toolbar: 36001 adds the chosen parameter, 36002 removes it, 36000
// adds all, 36003 clears the list, 36004 moves a line up and 36005 down. A pair such as 54 and 55
// is one line, so one action has to carry both ids.
TEST(GearsResultDialog, TheSetEditorChecksTheNameAndKeepsPairsTogether) {
  struct Case {
    const char* what;
    std::string user;
    std::string expected;
  };
  // Line 2 of the base set is the pinion's teeth count 26/51 (ids 54 and 55), line 3 the module.
  const std::string addTeethAndModule = "ui select 106/1321 Number of pinion teeth\nui click 106/tb:36001\n"
                                        "ui select 106/1321 Normal module, mm\nui click 106/tb:36001\n";
  // In the refused cases the first click on 106/1 brings the box and leaves the editor open, so a
  // click on 106/2 has to close it before 105/1 can reach the browser. In the moving case the line
  // goes from the first place to the second and back, and the last move up finds it at the top
  // already; removing it leaves id 41 alone.
  const Case cases[] = {
      {"a pair is stored with both ids", addTeethAndModule + "ui set 106/1315 Gears\nui click 106/1\nui click 105/1\n",
       kSetsKey + " = list of 1\n    \"Gears;54;55;41;\"\n"},
      {"an empty name is refused",
       addTeethAndModule + "ui set 106/1315 \nui click 106/1\nui click 106/2\nui click 105/1\n",
       "box: \"Name of set can not be empty or contain \\\";\\\".\""},
      {"a name with a semicolon is refused",
       addTeethAndModule + "ui set 106/1315 A;B\nui click 106/1\nui click 106/2\nui click 105/1\n",
       "box: \"Name of set can not be empty or contain \\\";\\\".\""},
      {"the base set's name in another case is refused",
       "ui set 106/1315 all PARAMETERS\nui click 106/1\nui click 106/2\nui click 105/1\n",
       "box: \"Defined name of set already exists.\""},
      {"down then up keeps the order; the pinion's removal takes the gear's id",
       addTeethAndModule + "ui select 106/1322 Number of pinion teeth\nui click 106/tb:36005\n"
                           "ui select 106/1322 Number of pinion teeth\nui click 106/tb:36004\nui click 106/tb:36004\n"
                           "ui print 106/1322\nui select 106/1322 Number of pinion teeth\nui click 106/tb:36002\n"
                           "ui set 106/1315 Gears\nui click 106/1\nui click 105/1\n",
       kSetsKey + " = list of 1\n    \"Gears;41;\"\n"},
      {"add all, then delete all", "ui click 106/tb:36000\nui click 106/tb:36003\nui click 106/1\nui click 105/1\n",
       kSetsKey + " = list of 1\n    \"New set;\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunResults("", "ui click 105/tb:35003\n" + c.user);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(Printed(run.out, c.expected)) << run.out;
    // Actions that found no window would be reported as left over. Without this check a case could
    // pass although the editor had closed too early or stayed open.
    EXPECT_FALSE(Printed(run.out, "left over")) << run.out;
  }
}

// The numbering through one session: the storage starts as A 1, B 2, C 3, D 4; the new sets become
// 5 and 6; renaming B to Bb leaves it at 2; deleting it moves the four sets behind it down by one,
// which gives C 2, D 3, New set 4 and New set1 5.
TEST(GearsResultDialog, SetsAreCreatedEditedAndDeleted) {
  const auto run = RunResults(StoredSets("\"A;1;\" \"B;41;\" \"C;54;55;\" \"D;5;6;\"", "\"B\""),
                              // Two new sets in a row: "New set", then "New set1".
                              "ui click 105/tb:35003\nui print 106/1315\nui click 106/1\n"
                              "ui click 105/tb:35003\nui print 106/1315\nui click 106/1\n"
                              // Renaming B keeps its place in the storage.
                              "ui select 105/1317 B\nui click 105/tb:35006\nui set 106/1315 Bb\nui click 106/1\n"
                              // Deleting set 2 (now Bb) of A..D renumbers C and D.
                              "ui click 105/tb:35007\nui print 105/1317\n"
                              // The base set is neither edited nor deleted.
                              "ui click 105/tb:35006\nui click 105/tb:35007\nui click 105/1\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  EXPECT_TRUE(Printed(o, "1315 EDIT \"New set\"")) << o;
  EXPECT_TRUE(Printed(o, "1315 EDIT \"New set1\"")) << o;
  EXPECT_TRUE(Printed(o, "\"C\" data 2")) << o;
  EXPECT_TRUE(Printed(o, "\"D\" data 3")) << o;
  EXPECT_TRUE(Printed(o, "\"New set\" data 4")) << o;
  EXPECT_TRUE(Printed(o, "\"New set1\" data 5")) << o;
  // After the deletion the script selects nothing, yet both refusals name the base set: the
  // browser went back to it when the shown set was deleted. The active name stored at the end
  // follows from the same step.
  EXPECT_TRUE(Printed(o, "box: \"Base set is not available for editing.\"")) << o;
  EXPECT_TRUE(Printed(o, "box: \"Base set is not available for delete.\"")) << o;
  EXPECT_TRUE(Printed(o, kSetsKey + " = list of 5\n    \"A;1;\"\n    \"C;54;55;\"\n    \"D;5;6;\"\n    \"New set;\"\n"
                                    "    \"New set1;\"\n"))
      << o;
  EXPECT_TRUE(Printed(o, kActiveKey + " = list of 1\n    \"All parameters\"\n")) << o;
}

// Both halves make the same set Mine and differ in the way out. Cancel drops it and leaves the
// storage as it was; Back stores it before the initial data opens, so the Cancel that ends the
// second browser cannot take it away.
TEST(GearsResultDialog, CancelKeepsTheStoredSetsAndBackSavesThem) {
  const std::string user = "ui click 105/tb:35003\nui set 106/1315 Mine\nui click 106/1\n";
  const auto cancelled = RunResults(StoredSets("\"A;1;\"", "\"A\""), user + "ui click 105/2\n");
  ASSERT_EQ(cancelled.exitCode, 0) << cancelled.err << cancelled.out;
  EXPECT_TRUE(Printed(cancelled.out, "calc results: 0x00000001\n")) << cancelled.out;
  EXPECT_TRUE(Printed(cancelled.out, kSetsKey + " = list of 1\n    \"A;1;\"\n")) << cancelled.out;
  // Back goes to the initial data (cancelled there), then the browser again.
  const auto back = RunResults(StoredSets("\"A;1;\"", "\"A\""),
                               user + "ui click 105/1023\nui print 211/1608\nui click 211/2\nui click 105/2\n");
  ASSERT_EQ(back.exitCode, 0) << back.err << back.out;
  EXPECT_TRUE(Printed(back.out, "print 1608 EDIT")) << back.out;
  EXPECT_TRUE(Printed(back.out, kSetsKey + " = list of 2\n    \"A;1;\"\n    \"Mine;\"\n")) << back.out;
  EXPECT_TRUE(Printed(back.out, kActiveKey + " = list of 1\n    \"Mine\"\n")) << back.out;
}

TEST(GearsResultDialog, TheParameterEditorAndTheRecalculation) {
  struct Case {
    const char* what;
    std::string before;
    std::string user;
    std::string expected;
  };
  // The set lists the teeth by the gear's id first, and the module.
  const std::string sets = StoredSets("\"Teeth;55;54;41;\"", "\"Teeth\"");
  const std::string editTeeth = "ui cell 105/1312 0 1\nui click 105/tb:35010\n";
  const std::string editModule = "ui cell 105/1312 1 1\nui click 105/tb:35010\n";
  // The editor's first field holds the pinion's value although the set lists the gear's id first;
  // the line's name does follow the set, which is why the second case expects Number of gear teeth
  // with 25 before 52. The sum starts as 26 + 51 = 77: 25 and 52 keep it and pass, while 25 with
  // 51 gives 76 and is refused. A module of 0 is a number and passes the editor, so it reaches the
  // recalculation and fails there.
  const Case cases[] = {
      {"the pair in the pinion's order, before and after the edit", sets,
       editTeeth + "ui print 154\nui set 154/1358 25\nui set 154/1359 52\nui click 154/1\nui print 105/1312\n",
       "1358 EDIT \"26\""},
      {"the columns keep the rule after the edit", sets,
       editTeeth + "ui set 154/1358 25\nui set 154/1359 52\nui click 154/1\nui print 105/1312\n",
       "| Number of gear teeth | 25 | 52\n"},
      {"a sum the calculator refuses keeps the editor open", sets,
       editTeeth + "ui set 154/1358 25\nui click 154/1\nui print 154/1358\nui click 154/2\n", "print 1358 EDIT \"25\""},
      {"no number", sets, editModule + "ui set 154/1358 abc\nui click 154/1\nui click 154/2\n",
       "box: \"Value of the field \\\"Normal module, mm\\\" is not a number.\""},
      {"a failed recalculation is undone", sets, editModule + "ui set 154/1358 0\nui click 154/1\nui print 105/1312\n",
       "| Normal module, mm | 3 | \n"},
      {"in debug mode it is kept", sets + "setting Cogwise.dll CalculatorDebugMode 1\n",
       editModule + "ui set 154/1358 0\nui click 154/1\nui print 105/1312\n", "| Normal module, mm | 0 | \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunResults(c.before, c.user + "ui click 105/1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(Printed(run.out, c.expected)) << run.out;
    EXPECT_FALSE(Printed(run.out, "left over")) << run.out;
  }
}

// The name is taken when the user leaves the field: the click on the list after the one on the
// field does it, before OK. An empty name brings the box, and the print that follows finds the old
// text back in the field. Button 35001 writes the report.
TEST(GearsResultDialog, RenameAndReport) {
  const auto run = RunResults("",
                              "ui set 105/1430 \nui click 105/1430\nui click 105/1312\nui print 105/1430\n"
                              "ui set 105/1430 Gearbox\nui click 105/1430\nui click 105/1312\n"
                              "ui click 105/tb:35001\nui click 105/1\n",
                              "calc print kyr_Name\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_TRUE(Printed(run.out, "box: \"Name of analysis can not be empty.\"")) << run.out;
  EXPECT_TRUE(Printed(run.out, "print 1430 EDIT \"Analysis\"")) << run.out;
  EXPECT_TRUE(Printed(run.out, "kyr_Name = Gearbox\n")) << run.out;
  EXPECT_TRUE(Printed(run.out, "report: Normal pitch, mm: 3.\n")) << run.out;
}

// End to end, for both analyses: run from the initial data, two sets made in the browser, a
// parameter edited, the report, OK; the document saved; a second kyhost opens it and the sets
// come back in the order they were made, the last shown one selected.
TEST(GearsResultDialog, SetsMadeInOneRunComeBackInTheNext) {
  struct Case {
    const char* what;
    std::string analysis;
    std::string input; // the initial data's "Analysis"
    std::string firstSet;
    std::string secondSet;
    std::string edit;
    std::string printed;
    std::string stored;
  };
  const Case cases[] = {
      {"bevel strength", "{00000006-000A-AAAA-AAAA-050B00000000}", "ui click 193/1\n",
       "(Intermediate) Allowable contact stress of gear, MPa",
       "(Intermediate) Ratio of gear ring width to outer cone distance", "ui set 154/1358 0,3\n",
       "calc print kyr_K_be_f\n", "kyr_K_be_f = 0.3\n"},
      {"spur design", "{00000008-000A-AAAA-AAAA-050B00000000}", "ui click 211/1\n", "Number of pinion teeth",
       "Normal module, mm", "ui set 154/1358 2,5\n", "calc print kyr_m\n", "kyr_m = 2.5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path dir = kytest::TestFolder("gears-result-e2e");
    std::filesystem::create_directories(dir);
    const std::string doc = (dir / "gears.kyd").string();
    // The whole session is queued before calc run, beginning with the click that closes the
    // initial data. Second is the set on show after it was made, so line #0 is the parameter just
    // added to it and the value that the edit changes. The document is saved after the browser has
    // ended.
    const auto first = kytest::RunKyhostIn(
        dir, kSpurAnalysis + "calc new " + c.analysis + "\n" + c.input +
                 "ui click 105/tb:35003\nui set 106/1315 First\nui select 106/1321 " + c.firstSet +
                 "\nui click 106/tb:36001\nui click 106/1\n" +
                 "ui click 105/tb:35003\nui set 106/1315 Second\nui select 106/1321 " + c.secondSet +
                 "\nui click 106/tb:36001\nui click 106/1\n" + "ui select 105/1312 #0\nui click 105/tb:35010\n" +
                 c.edit + "ui click 154/1\nui click 105/tb:35001\nui click 105/1\ncalc run\n" + c.printed +
                 "doc-new Gears\ndoc-save " + doc + "\n");
    ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
    EXPECT_TRUE(Printed(first.out, "calc run: 0x00000000\n")) << first.out;
    EXPECT_TRUE(Printed(first.out, c.stored)) << first.out;
    EXPECT_TRUE(Printed(first.out, "report: ")) << first.out;
    EXPECT_FALSE(Printed(first.out, "box:")) << first.out;
    // A new process in the same folder: what it knows of the sets was written to disk by the first
    // run. The document is opened ahead of calc new, before the browser reads them.
    const auto second = kytest::RunKyhostIn(dir, kSpurAnalysis + "doc-open " + doc + "\ncalc new " + c.analysis +
                                                     "\ncalc calculate\nui print 105/1317\nui click 105/1\n"
                                                     "calc results\n");
    // Removed ahead of the check below, which would leave the test on a failure.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(second.exitCode, 0) << second.err << second.out;
    EXPECT_TRUE(Printed(second.out, "1317 COMBOBOX \"Second\" sel 2\n")) << second.out;
    EXPECT_TRUE(Printed(second.out, "\"First\" data 1\n")) << second.out;
    EXPECT_TRUE(Printed(second.out, "\"Second\" data 2\n")) << second.out;
  }
}

} // namespace
