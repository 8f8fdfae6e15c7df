// "inshnode" in kyhost sessions on the 2D drafting host, played as a user plays it: the pick
// on the pipe's axis, the typed distance, the node chosen in the browser, the picks on its
// ports, and the questions.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

using Result = kytest::KyhostRun;

const char* const kA = "{3E1B1D00-0000-4000-8000-000000000751}";
const char* const kB = "{3E1B1D00-0000-4000-8000-000000000752}";
const char* const kP = "{3E1B1D00-0000-4000-8000-000000000753}";
const char* const kPart = " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} ";

std::string Script(const std::string& typed, const std::string& box, bool portTold = false) {
  return std::string("host kind 1\nhost type 4096\ndoc-new Pipes\nload Ductora\n") + "object-add " + kA + kPart +
         "strTheName=\"A\"\nobject-add " + kB + kPart + "strTheName=\"B\"\nobject-add " + kP + kPart +
         "strTheName=\"PipeWithExternalCone\" strTheType=\"Pipe\" strTheSubType=\"Standard\" rDn=20 rW=2 rD=24 "
         "pntEnd=point:1000,0,0 vecEnd=vector:-1,0,0\n" +
         "part-set " + kP + " links " + kA + " " + kB + "\npart-path " + kP +
         " 3 dn=20 wall=2 0,0,0 1000,0,0\n"
         "browser-node Tee 4A11C0DE00000001 strTheType=\"2Angle\" strTheName=\"2ExtCone\" strTheSubType=\"S\" " +
         (portTold ? "WP1=pointdir:-30,0,0,-1,0,0 WP2=pointdir:30,0,0,1,0,0 rLE1=30 rLE2=30 rIOitem2=1\n"
                   : "WP1=pointdir:0,0,0,-1,0,0 WP2=pointdir:60,0,0,1,0,0 rLE1=30 rLE2=30\n") +
         "calls-clear\n"
         "answer object o=" +
         kP + " p=400,0,0 c=400,3,0 g=256 s=0,0,0 e=1000,0,0\nanswer dialog 0 \"" + typed +
         "\"\nanswer browse 4A11C0DE00000001\nanswer object o=last p=" + (portTold ? "220" : "250") + ",0,0\n" +
         (box.empty() ? "" : "answer box " + box + "\n") + "run inshnode\npart-print " + kP +
         "\ndoc-print\ncalls\nunload Ductora\n";
}

// A pipe whose stored path is no path the store writes (two of its points at one place, as a
// file from outside may hold it): the pick on its axis is refused with a box that says why, and
// the run ends with nothing made or cut (before, it ended at the pick without a word).
TEST(InsertNodeSession, APipeWhoseStoredPathIsNotUsedIsNamedWhenPicked) {
  const std::string script =
      std::string("host kind 1\nhost type 4096\ndoc-new Pipes\nload Ductora\nobject-add ") + kP + kPart +
      "strTheName=\"PipeWithExternalCone\" strTheType=\"Pipe\" strTheSubType=\"Standard\" rDn=20 rW=2 rD=24 "
      "pntEnd=point:1000,0,0 vecEnd=vector:-1,0,0\npart-path " +
      kP + " 3 dn=20 wall=2 0,0,0 1000,0,0 1000,0,0 1200,0,0\nanswer object o=" + kP +
      " p=400,0,0 c=400,3,0 g=256 s=0,0,0 e=1000,0,0\nrun inshnode\ndoc-print\nunload Ductora\n";
  const Result r = kytest::RunKyhost("insert-node-session-unsound", script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("box: \"The pipe's stored path is not used: points 2 and 3 lie at one place.\" [kyhost] -> 1\n"),
            std::string::npos)
      << r.out;
  // The document holds the pipe alone, its block as stored.
  EXPECT_EQ(r.out.find("  object {", r.out.find("  object {") + 1), std::string::npos) << r.out;
}

TEST(InsertNodeSession, NodeInsertedAtTheTypedDistanceAndKept) {
  const Result r = kytest::RunKyhost("insert-node-session", Script("250", "no"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The question of the missing second pipe, answered No: the cut pipe and the node stay.
  EXPECT_NE(r.out.find("box: \"Can not build new pipe. Undo command?\" [kyhost] -> 7\n"), std::string::npos) << r.out;
  // The pipe now runs from (0,0,0) to the node at (250,0,0), linked to it at its end.
  EXPECT_NE(r.out.find("    1: (0, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"
                       "    2: (250, 0, 0) r 0 bulge 0 centre (0, 0, 0) ucs 0\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(std::string("host: IKyParamObject::disconnectObject(") + kP + ", " + kB + ")"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("], 0, [rPart=1 bConnect=1 pntConnect=(250, 0, 0)])"), std::string::npos) << r.out;
  // The node took the pipe's Dn at all four ends.
  EXPECT_NE(r.out.find("    strTheName: text \"2ExtCone\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    rDnE4: number 20\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("host: IKyUndoGroup::begin()"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("host: IKyUndoGroup::end()"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("host: IKyUndoGroup::rollBack"), std::string::npos) << r.out;
}

TEST(InsertNodeSession, UndoneWhenTheUserSaysYes) {
  const Result r = kytest::RunKyhost("insert-node-session-undo", Script("250", "yes"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("host: IKyUndoGroup::rollBack(true)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("strTheName: text \"2ExtCone\""), std::string::npos) << r.out;
}

// The node tells its second port (rIOitem2 1): the second pipe starts there, at (280,0,0),
// runs to (1000,0,0) and is linked to the node and to B; nothing is asked.
TEST(InsertNodeSession, SecondPipeStartsAtTheToldPort) {
  const Result r = kytest::RunKyhost("insert-node-session-second", Script("250", "", true));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("Can not build new pipe"), std::string::npos) << r.out;
  // The second pipe's first record starts with x = 280, the double 0x4071800000000000.
  EXPECT_NE(r.out.find("0000000000807140"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(std::string("    connected to ") + kB), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("], 0, [rPart=0])"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("], 0, [rPart=1 bConnect=1 pntConnect=(1000, 0, 0)])"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("host: IKyUndoGroup::end()"), std::string::npos) << r.out;
}

// The four cases of the second pipe (told port, one fillet with the nipple and nut, a picked
// port turning two records, a cancelled port kept): the session and what kyhost prints are
// kept side by side.
TEST(InsertNodeSession, SecondPipesPrintAsExpected) {
  const std::filesystem::path here = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/InsertNode";
  const std::string script = kytest::ReadWholeFile(here / "insert_node.kys");
  ASSERT_FALSE(script.empty());
  const Result r = kytest::RunKyhost("insert-node-kys", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(here / "insert_node.expected"));
}

} // namespace
