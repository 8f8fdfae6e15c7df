// The slips a user makes in a session, played through kyhost with the real plug-ins: each answer
// names what was wrong and what is allowed. A slip the session cannot go on from ends it with
// exit code 2; the others are told and the session goes on.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

kytest::KyhostRun Play(const std::string& script) { return kytest::RunKyhost("kyhost-slips", script); }

// Slips that end the session: the error names the line, what was wrong and what is allowed.
TEST(SessionSlips, EndTheSessionNamingWhatIsAllowed) {
  const std::string spc = "load Tabulon\ndoc-new D\nspc doc\n";
  const struct {
    std::string script;
    std::string message;
  } cases[] = {
      {"load Cogwise\ncalc new spur-design\ncalc set kyr_u_i 1e999\n",
       "calc set: '1e999' is out of range of a double (about 1.8e308 either way); a value is a number in that range, "
       "inf or nan, true or false, \"text\" or TYPE:TEXT"},
      {"load Cogwise\ncalc new spur-design\ncalc set kyr_u_i -2e308\n",
       "calc set: '-2e308' is out of range of a double (about 1.8e308 either way); a value is a number in that "
       "range, inf or nan, true or false, \"text\" or TYPE:TEXT"},
      // Too small for a double: it used to be stored as 0 without a word.
      {"load Cogwise\ncalc new spur-design\ncalc set kyr_x1_i 1e-999\n",
       "calc set: '1e-999' is too small for a double (a number other than 0 is at least about 4.9e-324 either way) "
       "and would be taken as 0; write 0 for 0"},
      {"load Cogwise\ncalc new spur-design\ncalc set kyr_x1_i -2.5e-400\n",
       "calc set: '-2.5e-400' is too small for a double (a number other than 0 is at least about 4.9e-324 either "
       "way) and would be taken as 0; write 0 for 0"},
      // The calculators come with the gear plug-in: before it is loaded their classes are unknown.
      {"calc new spur-design\n",
       "no calculator of class spur-design (0x80040154): no such class is registered; the calculators are the gear "
       "plug-in's, load Cogwise first"},
      {"calc new {00000007-000A-AAAA-AAAA-050B00000000}\n",
       "no calculator of class {00000007-000A-AAAA-AAAA-050B00000000} (0x80040154): no such class is registered; "
       "the calculators are the gear plug-in's, load Cogwise first"},
      // The pitch diameter is computed; the results dialog does not let the user overwrite it.
      {"load Cogwise\ncalc new spur-design\ncalc set kyr_d1 40\n",
       "calc set: 'kyr_d1' (id 69) is a result the calculator computes; inputs and the results its results dialog "
       "lets the user overwrite can be set (calc params lists the one as `result`, the other as `override`)"},
      {spc + "spc record 0\n",
       "spc record: 0 is no record id; ids are whole numbers from 1, and without ID the record takes the next free "
       "one"},
      {spc + "spc record -5\n",
       "spc record: -5 is no record id; ids are whole numbers from 1, and without ID the record takes the next free "
       "one"},
      {spc + "spc record 2\nspc record 2\n",
       "spc record: the specification has a record 2 already; give a free id or none for the next free one"},
      {"load Tabulon\nspc record\n", "spc holds no specification: spc doc or spc existing first"},
      {spc + "spc record\nspc set 7 Name \"Body\"\n",
       "spc set: the specification has no record 7; spc record adds one, spc print lists those there are"},
      // Past the largest id the specification answers -1 and adds nothing: no record is no success.
      {spc + "spc record 2147483647\nspc record\n",
       "spc record: the specification added no record: no id is left after the largest (2147483647); give a free "
       "id"},
      {spc + "spc delete 99\n", "spc delete: the specification has no record 99; spc print lists those there are"},
      {spc + "spc record\nspc delete 1\nspc delete 1\n",
       "spc delete: the specification has no record 1; spc print lists those there are"},
      // The specification held of a closed document, or of an erased one, takes no more records:
      // no one would save them.
      {spc + "doc-close\nspc record\n",
       "spc holds no specification (the one it held went with its document): spc doc or spc existing first"},
      {spc + "spc erase\nspc record\n",
       "spc holds no specification (spc erase removed the one it held): spc doc or spc existing first"},
      {spc + "spc export abc\n",
       "spc export: 'abc' is no export kind; the kinds are 0 drawing table, 1 workbook, 2 PDM product, 3 dBASE file "
       "and 5 project tree"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const kytest::KyhostRun run = Play(c.script + "echo never\n");
    EXPECT_EQ(run.exitCode, 2);
    const std::string line = std::to_string(std::count(c.script.begin(), c.script.end(), '\n'));
    EXPECT_NE(run.err.find("session.kys:" + line + ": " + c.message + "\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("never"), std::string::npos);
    // What was printed before the error is whole lines.
    EXPECT_TRUE(run.out.empty() || run.out.back() == '\n') << run.out;
  }
}

// What the session can go on from: the inputs and results the calculator lets the user set are
// taken, and a result's steps run from its id.
TEST(SessionSlips, InputsAndOverwritableResultsAreSet) {
  const kytest::KyhostRun run = Play("load Cogwise\ncalc new spur-design\n"
                                     "calc set kyr_u_i 3.15\n"
                                     "calc set kyr_Name \"pair\"\n"
                                     // Zero, and a number below the normal doubles that a double holds.
                                     "calc set kyr_x2_i 0e-999\n"
                                     "calc set kyr_x1_i 1e-320\n"
                                     "calc print kyr_x1_i kyr_x2_i\n"
                                     "calc calculate\n"
                                     // The contact endurance limit, which the results dialog edits.
                                     "calc set kyr_SIG_Hlim1 1000\n"
                                     "calc calculate 3\n"
                                     "calc print kyr_SIG_Hlim1\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("calculate 0: ok\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("calculate 3: ok\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_SIG_Hlim1 = 1000\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kyr_x2_i = 0\n"), std::string::npos) << run.out;
  EXPECT_NEAR(std::strtod(run.out.c_str() + run.out.find("kyr_x1_i = ") + 11, nullptr), 1e-320, 1e-323) << run.out;
  EXPECT_EQ(run.out.find("note:"), std::string::npos) << run.out;
}

// A partial run from an id that no step computes runs no step; the calculator answers ok, and
// the user is told why nothing changed. Results computed by the steps are left to the runs of
// their own ids (the results dialog's runs).
TEST(SessionSlips, APartialRunFromNoResultIsNoted) {
  for (const char* id : {"99999", "166" /* an input */, "-3"}) {
    SCOPED_TRACE(id);
    const kytest::KyhostRun run =
        Play(std::string("load Cogwise\ncalc new spur-design\ncalc calculate ") + id + "\necho end\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("\nnote: ") + id +
                           " is no result of the calculator, so no step computes it: FROM is 0 (everything) or the id "
                           "of a result (calc params lists them)\nend\n"),
              std::string::npos)
        << run.out;
  }
}

// A session a user plays: a dBASE export answered with a folder, an export of a kind there is
// none of, a pipe function called with too few arguments; each is told and the session goes on.
TEST(SessionSlips, ToldAndTheSessionGoesOn) {
  const fs::path dir = kytest::TestFolder("kyhost-slips-told");
  fs::remove_all(dir);
  fs::create_directories(dir / "exports");
  const std::string pipe = "{3E1B1D00-0000-4000-8000-000000000030}";
  const kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, "host kind 1\nhost type 4096\n"
                               "load Tabulon\nload Ductora\n"
                               "doc-new Pump drawing\n"
                               "spc doc\nspc record 1\nspc set 1 Partition 3\nspc set 1 Name \"Body\"\n"
                               // The user picks the exports folder and presses Save.
                               "answer file " +
                                   (dir / "exports").string() +
                                   "\n"
                                   "spc export 3\n"
                                   "spc export 9\n"
                                   "answer file " +
                                   (dir / "exports" / "pump").string() +
                                   "\n"
                                   "spc export 3\n"
                                   "spc release\n"
                                   "object-add " +
                                   pipe +
                                   " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" "
                                   "strTheType=\"Pipe\" strTheSubType=\"Standard\" rDn=20 rW=2\n"
                                   "call ExecuteCreatePipeDialog on " +
                                   pipe +
                                   " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0\n"
                                   "echo end\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The folder is refused: nothing is written beside it, and the export sees a cancel.
  EXPECT_NE(run.out.find("ui: refused file dialog save "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(": " + (dir / "exports").string() + " is a folder, not a file; cancelled\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("spc: export 3 result 0: the save file dialog was cancelled: the answer " +
                         (dir / "exports").string() + " is a folder, not a file\n"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(dir / "exports.dbf"));
  EXPECT_NE(run.out.find("spc: export 9 result 0 last error 0x10000014: Tabulon has no export of kind 9; the kinds "
                         "are 0 drawing table, 1 workbook, 2 PDM product, 3 dBASE file and 5 project tree\n"),
            std::string::npos)
      << run.out;
  // A file in the folder is written.
  EXPECT_NE(run.out.find("wrote " + (dir / "exports" / "pump.dbf").string() + "\n"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(dir / "exports" / "pump.dbf"));
  EXPECT_NE(run.out.find("call ExecuteCreatePipeDialog -> 0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("note: ExecuteCreatePipeDialog takes exactly 6 arguments, not 5\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("end\n"), std::string::npos) << run.out;
  fs::remove_all(dir);
}

// A file answer longer than a file dialog takes (4,200 characters): the PDMS import did nothing
// without a word, and the dBASE export answered 0 with last error 0. The dialog refuses it as it
// refuses a folder, and the user is told by each: the import's run shows the refusal, and the
// export names the dialog and why it was cancelled.
TEST(SessionSlips, AFileAnswerLongerThanTheDialogTakesIsTold) {
  const fs::path dir = kytest::TestFolder("kyhost-slips-long");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string longPath = dir.string();
  while (longPath.size() < 4196)
    longPath += "/aaaaaaaaa";
  longPath = longPath.substr(0, 4196) + ".xml";
  const std::string shown = longPath.substr(0, 60) + "... is 4200 characters long, more than the ";
  const kytest::KyhostRun run = kytest::RunKyhostIn(
      dir, "host kind 1\nhost type 8192\nload Ductora\ndoc-new PDMS import\nassembly on\nplay " KY_SOURCE_DIR
           "/examples/pipes/catalogue.kys\nanswer file " +
               longPath +
               "\nrun ImportPDMStubes\nunload Ductora\nhost type 4096\nload Tabulon\ndoc-new Pump drawing\nspc "
               "doc\nspc record 1\nspc set 1 Partition 3\nspc set 1 Name \"Body\"\nanswer file " +
               longPath + "\nspc export 3\nspc release\n");
  ASSERT_EQ(longPath.size(), 4200u);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("ui: refused file dialog open "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(": " + shown + "1023 the dialog takes; cancelled\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("spc: export 3 result 0: the save file dialog was cancelled: the answer " + shown +
                         "4095 the dialog takes\n"),
            std::string::npos)
      << run.out;
  fs::remove_all(dir);
}

// The routing command without the tube-joint catalogue ends on a failure it only traces; without
// --trace the user is told that it did and where to see it. With --trace the lines themselves show.
TEST(SessionSlips, ACommandThatOnlyTracesItsFailureIsNoted) {
  const std::string script = "host kind 1\nhost type 8192\nload Ductora\ndoc-new Routed pipeline\nhost doc3d 4\n"
                             "assembly on\nrun route\necho end\n";
  const fs::path dir = kytest::TestFolder("kyhost-slips-route");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "route.kys", std::ios::binary) << script;
  const kytest::KyhostRun quiet =
      kytest::RunKyhostIn(dir, "", kytest::ShellWords({"--out", dir.string(), (dir / "route.kys").string()}));
  const kytest::KyhostRun traced = kytest::RunKyhostIn(
      dir, "", kytest::ShellWords({"--trace", "--out", dir.string(), (dir / "route.kys").string()}));
  fs::remove_all(dir);
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  const size_t note = quiet.out.find("note: route ended with ");
  ASSERT_NE(note, std::string::npos) << quiet.out;
  EXPECT_NE(quiet.out.find(" error trace(s); --trace shows them\nend\n", note), std::string::npos) << quiet.out;
  EXPECT_EQ(quiet.out.find("trace: "), std::string::npos) << quiet.out;
  EXPECT_EQ(traced.exitCode, 0) << traced.err;
  EXPECT_NE(traced.out.find("trace: ERRRET : [RouteCmd]\n"), std::string::npos) << traced.out;
  EXPECT_EQ(traced.out.find("note: route ended with "), std::string::npos) << traced.out;
}

// The specification held of another document is still held when one document closes; a new
// one taken after the close or the erase takes records again.
TEST(SessionSlips, ASpecificationHeldAgainTakesRecords) {
  const kytest::KyhostRun run = Play("load Tabulon\ndoc-new A\ndoc-new B\nspc doc\nspc record\n"
                                     "spc erase\nspc doc\nspc record\n"
                                     "doc-close\ndoc-new C\nspc doc\nspc record\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const size_t erase = run.out.find("spc: erase ");
  ASSERT_NE(erase, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("spc: record 1\n", erase), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("spc: record 1\n", run.out.rfind("spc: a specification")), std::string::npos) << run.out;
}

// After an export the thread's last error is shown only when the export failed, with the system's
// text for it: a success that went past an existing file shows none.
TEST(SessionSlips, AnExportShowsTheLastErrorOnlyWhenItFailed) {
  const fs::path dir = kytest::TestFolder("kyhost-slips-export");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string records = "load Tabulon\ndoc-new Pump drawing\nspc doc\nspc record 1\n"
                              "spc set 1 Partition 3\nspc set 1 Name \"Body\"\n";
  const std::string file = (dir / "pump.dbf").string();
  const kytest::KyhostRun run =
      kytest::RunKyhostIn(dir, records + "answer file " + file + "\nspc export 3\necho again\nanswer file " + file +
                                   "\nanswer box yes\nspc export 3\necho missing\nanswer file " +
                                   (dir / "no-such-folder" / "pump.dbf").string() + "\nspc export 3\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const size_t again = run.out.find("again\n");
  const size_t missing = run.out.find("missing\n");
  ASSERT_NE(again, std::string::npos) << run.out;
  ASSERT_NE(missing, std::string::npos) << run.out;
  // The first export and the one over the existing file succeed: no last error.
  EXPECT_NE(run.out.find("spc: export 3 result 1\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("spc: export 3 result 1\n", again), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("last error"), run.out.find("last error", missing)) << run.out;
  // ERROR_PATH_NOT_FOUND, with the system's words for it.
  EXPECT_NE(run.out.find("spc: export 3 result 0 last error 0x00000003: The system cannot find the path specified.\n",
                         missing),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("box: \"Error exporting specification\"", missing), std::string::npos) << run.out;
  fs::remove_all(dir);
}

} // namespace
