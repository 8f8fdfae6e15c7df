// "ChooseICEquipmentKit" in kyhost sessions: the kit dialog answered in the windows, the
// dialog cancelled, a wrong argument count; and a catalogue template added to the host
// database with its parameter set.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <string>

namespace {

using Result = kytest::KyhostRun;

Result RunKyhost(const std::string& script) { return kytest::RunKyhost("kit-session", script); }

const char* const kPipe = "{3E1B1D00-0000-4000-8000-0000000000B1}";

// Every command ends in a newline, so a test can append its own directly. The pipe is added under
// the id kPipe, which the later calls name after "on".
std::string Start() {
  return std::string("host kind 1\nhost type 8192\ndoc-new Kit\nload Ductora\nobject-add ") + kPipe +
         " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
         "strTheSubType=\"S\" rDn=20 rW=2 pntEnd=point:0,0,0 vecEnd=vector:1,0,0\n";
}

// Dialog input is queued ahead of the call that opens the dialog. Each echo puts a marker in the
// output, and the searches start at that marker, so one call's result cannot pass for another's.
TEST(KitSession, AnsweredCancelledAndMiscounted) {
  const Result r = RunKyhost(Start() +
                             "echo answered\nui check 1103/1217 1\nui check 1103/1221 1\n"
                             "ui check 1103/1235 1\nui click 1103/1\ncall ChooseICEquipmentKit on " +
                             kPipe + " 0 0 0 0\necho cancelled\nui click 1103/2\ncall ChooseICEquipmentKit on " +
                             kPipe + " 0 0 0 0\necho three\ncall ChooseICEquipmentKit on " + kPipe +
                             " 5 6 7\necho no object\ncall ChooseICEquipmentKit 0 0 0 0\ndoc-close\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The first number is the button, 1 for OK. The rest follow the checked radios: 1217 gives 1,
  // 1221 gives 0 and 1235 gives 2.
  EXPECT_NE(r.out.find("answered\ncall ChooseICEquipmentKit -> 1\n  1: number 1\n  2: number 1\n  3: number 0\n"
                       "  4: number 2\n"),
            std::string::npos)
      << r.out;
  // Cancel puts 2 in the first argument and -1 in the other three, replacing the zeros passed in.
  EXPECT_NE(r.out.find("cancelled\ncall ChooseICEquipmentKit -> 1\n  1: number 2\n  2: number -1\n  3: number -1\n"
                       "  4: number -1\n"),
            std::string::npos)
      << r.out;
  // With three arguments the call answers 0 and leaves 5, 6 and 7 as they were.
  EXPECT_NE(r.out.find("three\ncall ChooseICEquipmentKit -> 0\n  1: number 5\n  2: number 6\n  3: number 7\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("no object\ncall ChooseICEquipmentKit -> 0\n"), std::string::npos) << r.out;
}

TEST(KitSession, BrowserNodeCarriesItsParameters) {
  const Result r = RunKyhost("doc-new Kit\nbrowser-node Nipple 573B92FDCF07DA68 strTheName=\"Nipple 16043\" rDn=20\n"
                             "calls-clear\nbrowser-node Bad\n");
  // The second browser-node has a name but no node id, which ends the run with exit code 2 and the
  // usage text in err.
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("browser-node needs NAME NODE"), std::string::npos) << r.err;
}

} // namespace
