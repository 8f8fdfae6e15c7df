// The material list and the properties form as a user works them in kyhost: in-place edits
// that are taken or refused, a steel added and one deleted, writes the host refuses, OK with
// and without a chosen line, and the comment that "Automatic" made.
#include <KyhostRun.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

// Three steels of the gear-steel table.
const std::string kTable =
    "load Cogwise\n"
    "db-table 42B1EA0DCFE18300 18\n"
    "db-row 42B1EA0DCFE18300 \"40Х\" 6 50 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n"
    "db-row 42B1EA0DCFE18300 \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 850 \"Case-hardened\" "
    "\"\" \"\" \"\" \"\" 0 1\n"
    "db-row 42B1EA0DCFE18300 \"20ХН3А\" 3 59 35 900 1 1 1.55 2800 0 700 \"\" \"\" \"\" \"\" \"\" 0 0\n";

kytest::KyhostRun RunList(const std::string& user, const std::string& after = "materials 1\n") {
  return kytest::RunKyhost("material-dialogs", kTable + user + after);
}

const std::string kRow0 = "  row 0: \"40Х\" 6 50 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n";
const std::string kRow1 =
    "  row 1: \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 850 \"Case-hardened\" \"\" \"\" \"\" \"\" 0 1\n";
const std::string kRow2 = "  row 2: \"20ХН3А\" 3 59 35 900 1 1 1.55 2800 0 700 \"\" \"\" \"\" \"\" \"\" 0 0\n";

// Without the steel table the list and the dialogs that need it cannot open: after the plug-in's
// answer kyhost says which table is missing and how a session makes it (before, `materials`
// printed a bare code on every host kind and `calc run` only the plug-in's box).
TEST(MaterialDialogs, WithoutTheSteelTableTheListAndTheDialogsSaySo) {
  const std::string note =
      "note: the host database holds no steel table, where the gear plug-in finds its steels (node "
      "42B1EA0DCFE18300): db-table 42B1EA0DCFE18300 18 and a db-row for each steel make one (docs/kyhost.md, The "
      "steel table)\n";
  const std::string box = "box: \"Databese of materials of gears is not found\" [kyhost] -> 1\n";
  const struct {
    const char* what;
    std::string script;
    std::string shown; // "" where no note may follow
  } cases[] = {
      {"materials", "load Cogwise\nmaterials\n", "materials: open 0x80004005\n" + note},
      {"materials with a drawing on the 3D host", "host kind 1\nhost type 8192\nload Cogwise\ndoc-new A\nmaterials 0\n",
       "materials: open 0x80004005\n" + note},
      {"spur-design", "load Cogwise\ncalc new spur-design\ncalc run\n", "calc run: 0x00000001\n" + box + note},
      {"test-gear", "load Cogwise\ncalc new test-gear\ncalc run\n", "calc run: 0x00000001\n" + box + note},
      {"bevel-strength", "load Cogwise\ncalc new bevel-strength\ncalc run\n", "calc run: 0x00000001\n" + box + note},
      // bevel-geometry's dialogs need no steels: its run says nothing of them.
      {"bevel-geometry", "load Cogwise\ncalc new bevel-geometry\nui click 199/2\ncalc run\n", ""},
      // With the table, none.
      {"with the table", kTable + "ui click 119/2\nmaterials\ncalc new spur-design\nui click 211/2\ncalc run\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = kytest::RunKyhost("material-missing", c.script);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    if (c.shown.empty()) {
      EXPECT_FALSE(Has(run.out, "note: the host database holds no steel table")) << run.out;
    } else {
      EXPECT_TRUE(Has(run.out, c.shown)) << run.out;
    }
  }
}

TEST(MaterialDialogs, TheListShowsEveryRowAndItsColumns) {
  const auto run = RunList("ui print 119\nui click 119/1\n", "materials 1\ncalls\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  EXPECT_TRUE(Has(o, "materials: result 0x0, row 1\n")) << o;
  EXPECT_TRUE(Has(o, "ui: print 119 #32770 \"Materials\"")) << o;
  EXPECT_TRUE(Has(o, "columns \"Steel sort\":80 \"Half product making\":80 \"Heat-treatment\":80 \"H_0\":80 "
                     "\"Units\":80 \"H_K\":80 \"Units\":80 \"SIGMA_Flimb\":80 \"S_F\":80 \"SIGMA_FSt\":80 "
                     "\"SIGMA_T\":80 \"Y_g\":80 \"Y_d\":80"))
      << o;
  EXPECT_TRUE(
      Has(o, "[1]* 12Х2Н4ВА | Forging | Carburizing | 58 | HRC | 400 | HB | 820 | 1.55 | 2800 | 850 | 0.75 | 1"))
      << o;
  EXPECT_TRUE(Has(o, "[0] command 35008 image 8")) << o;
  EXPECT_TRUE(Has(o, "[3] command 35006 image 6")) << o;
  // The placement and the column widths under the list's keys, restored and saved.
  for (const char* call : {"IKyDialogLayout::attachDialog(ptr, 119, 1, null, 1, 1, 0)",
                           "IKySettingsSection::restoreWindowPlacement(\"Cogwise.dll\", \"dlgMaterials\", ptr)",
                           "IKySettingsSection::restoreListColumns(\"Cogwise.dll\", \"dlgMaterialsList\", ptr)",
                           "IKySettingsSection::saveListColumns(\"Cogwise.dll\", \"dlgMaterialsList\", ptr)",
                           "IKySettingsSection::saveWindowPlacement(\"Cogwise.dll\", \"dlgMaterials\", ptr)",
                           "IDBTable::close(0x42B1EA0DCFE18300)"})
    EXPECT_TRUE(Has(o, call)) << call;
}

// In-place edits: taken ones write the row at once, refused ones say why and keep the value.
TEST(MaterialDialogs, InPlaceEditsAreTakenOrRefused) {
  struct Case {
    const char* what;
    std::string user;
    std::string row;     // the row afterwards
    std::string message; // the box shown, "" for none
    std::string cell;    // the line as the list shows it afterwards, "" not checked
  };
  const Case cases[] = {
      {"2,5 in H_0", "ui cell 119/1334 2 3\nui type focus 2,5\nui key enter\n", "  row 2: \"20ХН3А\" 3 2.5 35 900 ", "",
       "20ХН3А | Forging | Carburizing | 2,5 | HRC"},
      {"abc in H_0", "ui cell 119/1334 2 3\nui type focus abc\nui key enter\n", kRow2,
       "Value of the field \\\"H_0\\\" is not a number.", "20ХН3А | Forging | Carburizing | 59 | HRC"},
      {"-5 in S_F", "ui cell 119/1334 2 8\nui type focus -5\nui key enter\n", kRow2,
       "Value of the field \\\"S_F\\\" must be greater than zero.", ""},
      {"empty Y_d", "ui cell 119/1334 2 12\nui key delete\nui key enter\n", kRow2,
       "Value of the field \\\"Y_d\\\" is not a number.", ""},
      {"blank name", "ui cell 119/1334 0 0\nui key delete\nui key enter\n", kRow0, "Enter the steel sort.", ""},
      {"HB in column 4", "ui cell 119/1334 0 4\nui select focus HB\n",
       "  row 0: \"40Х\" 6 50 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 1 1\n", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunList(c.user + "ui print 119\nui click 119/2\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(Has(run.out, c.row)) << run.out;
    if (c.message.empty()) {
      EXPECT_FALSE(Has(run.out, "box:")) << run.out;
    } else {
      EXPECT_TRUE(Has(run.out, "box: \"" + c.message + "\"")) << run.out;
    }
    if (!c.cell.empty()) {
      EXPECT_TRUE(Has(run.out, c.cell)) << run.out;
    }
    EXPECT_TRUE(Has(run.out, "materials: result 0x1, row 1\n")) << run.out; // Cancel
  }
}

// After a refused delete the list is read again, so an edit of line 2 still changes row 2.
TEST(MaterialDialogs, ARefusedDeleteKeepsLinesAndRowsTogether) {
  const auto run = RunList("db-fail 42B1EA0DCFE18300 delete\n"
                           "answer box yes\n"
                           "ui click 119/tb:35009\n"
                           "ui cell 119/1334 2 10\n"
                           "ui type focus 777\n"
                           "ui key enter\n"
                           "ui click 119/1\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  EXPECT_TRUE(Has(o, "box: \"The material could not be written to the database.\"")) << o;
  EXPECT_TRUE(Has(o, "3 rows")) << o;
  EXPECT_TRUE(Has(o, "  row 2: \"20ХН3А\" 3 59 35 900 1 1 1.55 2800 0 777 ")) << o;
  EXPECT_TRUE(Has(o, "materials: result 0x0, row 2\n")) << o;
}

TEST(MaterialDialogs, DeleteWithYesTakesTheRowAndNoKeepsIt) {
  const auto no = RunList("answer box no\nui click 119/tb:35009\nui click 119/1\n");
  ASSERT_EQ(no.exitCode, 0) << no.err << no.out;
  EXPECT_TRUE(Has(no.out, "box: \"Are you sure you want to delete material?\"")) << no.out;
  EXPECT_TRUE(Has(no.out, "3 rows")) << no.out;
  const auto yes = RunList("answer box yes\nui click 119/tb:35009\nui print 119\nui click 119/2\n");
  ASSERT_EQ(yes.exitCode, 0) << yes.err << yes.out;
  EXPECT_TRUE(Has(yes.out, "2 rows")) << yes.out;
  EXPECT_TRUE(Has(yes.out, "  row 1: \"20ХН3А\"")) << yes.out;
  EXPECT_TRUE(Has(yes.out, "rows 2 columns")) << yes.out;
}

// OK without a chosen line ends as Cancel: the caller's row stays.
TEST(MaterialDialogs, OkWithoutAChosenLineEndsAsCancel) {
  const auto run = RunList("ui click 119/1\n", "materials 7\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  EXPECT_TRUE(Has(run.out, "materials: result 0x1, row 7\n")) << run.out;
}

// "New material" starts from a copy of the selected steel; a refused row adds no line.
TEST(MaterialDialogs, NewMaterialCopiesTheSelectedSteel) {
  const auto run = RunList("ui click 119/tb:35008\n"
                           "ui set 152/1348 12ХН3А\n"
                           "ui click 152/1\n"
                           "ui print 119\n"
                           "ui click 119/1\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  EXPECT_TRUE(Has(o, "4 rows")) << o;
  EXPECT_TRUE(Has(o, "  row 3: \"12ХН3А\" 3 58 400 820 0.75 1 1.55 2800 0 850 \"Case-hardened\" ")) << o;
  EXPECT_TRUE(Has(o, "rows 4 columns")) << o;

  const auto refused = RunList("db-fail 42B1EA0DCFE18300 insert\n"
                               "ui click 119/tb:35008\n"
                               "ui click 152/1\n"
                               "ui print 119\n"
                               "ui click 119/1\n");
  ASSERT_EQ(refused.exitCode, 0) << refused.err << refused.out;
  EXPECT_TRUE(Has(refused.out, "box: \"The material could not be written to the database.\"")) << refused.out;
  EXPECT_TRUE(Has(refused.out, "rows 3 columns")) << refused.out;
  EXPECT_TRUE(Has(refused.out, "3 rows")) << refused.out;
}

// The properties form: what OK refuses, the check boxes and the generated description.
TEST(MaterialDialogs, ThePropertiesFormChecksBeforeItWrites) {
  struct Case {
    const char* what;
    std::string user;
    std::string row;     // row 1 afterwards
    std::string message; // "" for none
  };
  const Case cases[] = {
      {"a blank name", "ui set 152/1348  \nui click 152/1\nui click 152/2\n", kRow1, "Enter the steel sort."},
      {"a pasted minus", "ui set 152/1354 -820\nui click 152/1\nui click 152/2\n", kRow1,
       "Value of the field \\\"Base value of fatigue bend stress, MPa\\\" must be greater than zero."},
      {"no number", "ui set 152/1358 \nui click 152/1\nui click 152/2\n", kRow1,
       "Value of the field \\\"Yield stress, MPa\\\" is not a number."},
      {"a typed minus is dropped", "ui set 152/1358 \nui type 152/1358 -9x5\nui click 152/1\n",
       "  row 1: \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 95 \"Case-hardened\" ", ""},
      {"without grinding", "ui check 152/1427 1\nui click 152/1\n",
       "  row 1: \"12Х2Н4ВА\" 3 58 400 820 1 1 1.55 2800 0 850 ", ""},
      {"Automatic then OK", "ui click 152/tb:35001\nui click 152/1\n",
       "  row 1: \"12Х2Н4ВА\" 3 58 400 820 0.75 1 1.55 2800 0 850 \"\" \"\" \"\" \"\" \"\" 0 1\n", ""},
      {"Automatic, a change, OK", "ui click 152/tb:35001\nui set 152/1350 60\nui click 152/1\n",
       "  row 1: \"12Х2Н4ВА\" 3 60 400 820 0.75 1 1.55 2800 0 850 \"\" \"\" \"\" \"\" \"\" 0 1\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunList("ui click 119/tb:35006\n" + c.user + "ui click 119/1\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(Has(run.out, c.row)) << run.out;
    if (c.message.empty()) {
      EXPECT_FALSE(Has(run.out, "box:")) << run.out;
    } else {
      EXPECT_TRUE(Has(run.out, "box: \"" + c.message + "\"")) << run.out;
    }
  }
}

} // namespace

namespace {

// One run edits, adds and deletes steels through the dialogs and saves its document; the next
// run opens it, finds the rows in kyhost.db, and a new calculator takes its steels from them.
TEST(MaterialDialogs, EditsOutliveTheRunAndReachNewCalculators) {
  const std::filesystem::path dir = kytest::TestFolder("material-persistence");
  std::filesystem::create_directories(dir);
  const std::string doc = (dir / "gears.kyd").string();
  const auto first = kytest::RunKyhostIn(dir, kTable +
                                                  "ui cell 119/1334 0 3\n"
                                                  "ui type focus 52\n"
                                                  "ui key enter\n"
                                                  "ui click 119/tb:35008\n"
                                                  "ui set 152/1348 18ХГТ\n"
                                                  "ui click 152/1\n"
                                                  "ui cell 119/1334 1 0\n"
                                                  "answer box yes\n"
                                                  "ui click 119/tb:35009\n"
                                                  "ui click 119/1\n"
                                                  "materials 1\n"
                                                  "doc-new Gears\n"
                                                  "doc-save " +
                                                  doc + "\n");
  ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
  const auto second = kytest::RunKyhostIn(dir, "load Cogwise\n"
                                               "doc-open " +
                                                   doc +
                                                   "\n"
                                                   "db-print\n"
                                                   "calc new {00000008-000A-AAAA-AAAA-050B00000000}\n"
                                                   "calc show kyr_Quality1_i kyr_H_01_i kyr_Quality2_i\n"
                                                   "calc release\n");
  std::filesystem::remove_all(dir);
  ASSERT_EQ(second.exitCode, 0) << second.err << second.out;
  const std::string& o = second.out;
  EXPECT_TRUE(Has(o, "table 0x42B1EA0DCFE18300 \"Table\": 18 columns, 3 rows\n"
                     "  row 0: \"40Х\" 6 52 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n"
                     "  row 1: \"20ХН3А\" 3 59 35 900 1 1 1.55 2800 0 700 \"\" \"\" \"\" \"\" \"\" 0 0\n"
                     "  row 2: \"18ХГТ\" 6 52 269 600 1 1.1 1.7 2000 2 640 \"\" \"\" \"\" \"\" \"\" 0 1\n"))
      << o;
  // The default steel is gone from the table: both gears take its first row.
  EXPECT_TRUE(Has(o, "kyr_Quality1_i = 40Х\nkyr_H_01_i = 52\nkyr_Quality2_i = 40Х\n")) << o;
}

} // namespace

namespace {

// Without a selected line "Edit" and "Delete material" do nothing and "New material" opens the
// form on an empty record, which Cancel leaves unwritten; help and tool tips of the bar.
TEST(MaterialDialogs, WithoutASelectedLine) {
  const auto run = RunList("ui click 119/tb:35006\n"
                           "ui click 119/tb:35009\n"
                           "ui hover 119/tb:35008\n"
                           "ui click 119/tb:35000\n"
                           "ui click 119/tb:35008\n"
                           "ui print 152\n"
                           "ui click 152/2\n"
                           "ui click 119/2\n",
                           "materials\ncalls\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& o = run.out;
  EXPECT_FALSE(Has(o, "box:")) << o;
  EXPECT_TRUE(Has(o, "ui: tooltip \"New material\"")) << o;
  EXPECT_TRUE(Has(o, "IKyContext::showHelp(\"KYR_HELP_GEARS_MATERIALS\", null)")) << o;
  EXPECT_TRUE(Has(o, "ui: print 152 #32770 \"Material properties\"")) << o;
  EXPECT_TRUE(Has(o, "ui: print   1348 EDIT \"\"")) << o;
  EXPECT_TRUE(Has(o, "ui: print   1018 EDIT \"1\" disabled")) << o; // Y_g 1: "Without grinding"
  EXPECT_TRUE(Has(o, "3 rows")) << o;
  EXPECT_TRUE(Has(o, "materials: result 0x1, row -1\n")) << o;
}

} // namespace

namespace {

// "Select..." in the form runs the strength assistant on the form's hardnesses: its OK puts the
// five values into the form (a coefficient of exactly 1 checks its box and greys its field), its
// Cancel changes nothing; the host's standard picks which pair of pictures shows.
TEST(MaterialDialogs, SelectFillsTheFormFromTheAssistant) {
  struct Case {
    const char* what;
    std::string user;     // in the form of line 1, after the hardness set to 200 HB
    std::string row;      // row 1 afterwards
    std::string expected; // a line of the form or of the assistant, "" for none
  };
  const Case cases[] = {
      // Class 2, group 9: 1.75 x 200 and 6.5 x 200; Y_g 1.1, Y_d 1.1 - 1.3, S_F 1.7.
      {"group 9 filled automatically",
       "ui click 152/1386\nui select 165/1387 #2\nui check 165/1395 1\nui print 165\nui click 165/1\n",
       "  row 1: \"12Х2Н4ВА\" 3 200 400 350 1.1 1.1 1.7 1300 0 850 \"Case-hardened\" \"\" \"\" \"\" \"\" 1 1\n",
       "ui: print   1404 STATIC \"1.1 - 1.3\""},
      // Group 14 from the core of 400 HB = 42.40 HRC: 12 x 42.40 + 290 = 798.8, shown 800;
      // Y_g and Y_d are 1.
      {"group 14 with coefficients of 1",
       "ui click 152/1386\nui select 165/1387 #2\nui select 165/1388 #5\nui check 165/1395 1\nui click 165/1\n"
       "ui print 152\n",
       "  row 1: \"12Х2Н4ВА\" 3 200 400 800 1 1 1.7 2000 0 850 \"Case-hardened\" \"\" \"\" \"\" \"\" 1 1\n",
       "ui: print   1018 EDIT \"1\" disabled"},
      {"the user's own value", "ui click 152/1386\nui check 165/1395 1\nui set 165/1394 2,2\nui click 165/1\n",
       "  row 1: \"12Х2Н4ВА\" 3 200 400 950 0.6 1 2.2 2800 0 850 \"Case-hardened\" \"\" \"\" \"\" \"\" 1 1\n", ""},
      {"Cancel", "ui click 152/1386\nui check 165/1395 1\nui click 165/2\n",
       "  row 1: \"12Х2Н4ВА\" 3 200 400 820 0.75 1 1.55 2800 0 850 \"Case-hardened\" \"\" \"\" \"\" \"\" 1 1\n", ""},
      {"OK without values", "ui click 152/1386\nui click 165/1\nui click 165/2\n",
       "  row 1: \"12Х2Н4ВА\" 3 200 400 820 0.75 1 1.55 2800 0 850 \"Case-hardened\" \"\" \"\" \"\" \"\" 1 1\n",
       "box: \"Value of the field \\\"Fatigue strength by bending according to base number of stress cycles\\\" is "
       "not a number.\""},
      {"standard 0 shows the second pair", "ui click 152/1386\nui print 165\nui click 165/2\n", "",
       "ui: print   1847 STATIC \"\" hidden\n"},
      {"standard 2 shows the first pair", "ui click 152/1386\nui print 165\nui click 165/2\n", "",
       "ui: print   1959 STATIC \"\" hidden\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string standard = std::string(c.what).find("standard 2") == 0 ? "host standard 2\n" : "";
    const auto run = kytest::RunKyhost("material-select", standard + kTable + "ui click 119/tb:35006\n" +
                                                              "ui set 152/1350 200\nui select 152/1351 HB\n" + c.user +
                                                              "ui click 152/1\nui click 119/1\nmaterials 1\ncalls\n");
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    if (!c.row.empty()) {
      EXPECT_TRUE(Has(run.out, c.row)) << run.out;
    }
    if (!c.expected.empty()) {
      EXPECT_TRUE(Has(run.out, c.expected)) << run.out;
    }
    EXPECT_TRUE(Has(run.out, "IKySettingsSection::saveWindowPlacement(\"Cogwise.dll\", \"dlgCreateMat\", ptr)"))
        << run.out;
  }
}

} // namespace
