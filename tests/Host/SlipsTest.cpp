// The slips a user makes in a session, played through kyhost with the real plug-ins: each answer
// names what was wrong and what is allowed. A slip the session cannot go on from ends it with
// exit code 2; the others are told and the session goes on.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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
       "lets the user overwrite can be set (calc params lists which is which)"},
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
  EXPECT_NE(run.out.find("spc: export 3 result 0 last error 0x00000000\n"), std::string::npos) << run.out;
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

} // namespace
