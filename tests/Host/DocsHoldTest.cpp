// Statements of docs/kyhost.md and of the examples' headers that a user follows, each played as
// the user plays it: the value `bool: 1`, the first line of the PDMS example, the numbers of a
// drawing, the leaders after numbering, the end reset of a pipe not linked, the straight-tube
// template of the route catalogue, the first pick of a position leader, and the axes of the 3D
// pipe dialog after "Delete last segment".
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path kHoldSource = KY_SOURCE_DIR;

std::string HoldReference() { return kytest::ReadWholeFile(kHoldSource / "docs" / "kyhost.md"); }

// A run in a folder of the test's own, from the source root (the sessions name examples/ from
// there), with the options given (the script's path is added); the folder is removed after.
kytest::KyhostRun HoldRun(const std::string& script, const std::string& options = "") {
  const fs::path dir = kytest::TestFolder("kyhost-docs-hold");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "s.kys", std::ios::binary) << script;
  const std::string command = "cd " + kytest::ShellQuoted(kHoldSource.string()) + " && " +
                              kytest::ShellQuoted((fs::path(KY_BIN_DIR) / "kyhost").string()) + " " + options +
                              (options.empty() ? "" : " ") + kytest::ShellQuoted((dir / "s.kys").string()) + " >" +
                              kytest::ShellQuoted((dir / "out").string()) + " 2>" +
                              kytest::ShellQuoted((dir / "err").string());
  const int status = std::system(command.c_str());
  kytest::KyhostRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, kytest::ReadWholeFile(dir / "out"),
                        kytest::ReadWholeFile(dir / "err"), dir.string()};
  fs::remove_all(dir);
  return run;
}

// `bool: 1` is two words: the action refuses its count of words with its usage; `bool:2` is one
// word that names no flag.
TEST(DocsHold, ABoolWithABlankIsTwoWordsTheActionRefuses) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"doc-param 5 bool: 1", "doc-param needs ID VALUE"},
      {"setting S N bool: 1", "setting needs SECTION NAME VALUE"},
      {"doc-prop N bool: 1", "doc-prop needs NAME VALUE"},
      {"sheet-add S P bool: 1", "sheet-add needs NAME [PROPERTY VALUE]..."},
      {"doc-param 5 bool:2", "'bool:2' is no bool value (bool:1 or bool:0)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const kytest::KyhostRun run = HoldRun("doc-new D\n" + std::string(c.line) + "\n");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("s.kys:2: " + std::string(c.message) + "\n"), std::string::npos) << run.err;
  }
  EXPECT_NE(HoldReference().find("`bool: 1` is two words, `bool:` and `1`, a script error with the action's usage, "
                                 "`doc-param needs ID VALUE`"),
            std::string::npos);
}

// Run as its header says, from the source root without --out: the run folder comes first, then the
// note of the element the import passes over and the import's summary.
TEST(DocsHold, ThePdmsExampleShowsTheRunFolderThenTheNote) {
  const std::string header = kytest::ReadWholeFile(kHoldSource / "examples" / "pdms-import.kys");
  const std::string summary = "log: PDMS import of examples/pipes/line.xml: 1 branches read, 1 routes made, 2 tubes "
                              "built, 0 items skipped.\n";
  const std::string note = "note: ImportPDMStubes ended with 1 error trace(s); --trace shows them\n";
  EXPECT_NE(header.find("The first lines you see after\n# \"run folder: …\" (which kyhost prints first when run "
                        "without --out) are"),
            std::string::npos)
      << header;
  const kytest::KyhostRun run = HoldRun(header);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_EQ(run.out.rfind("run folder: ", 0), 0u) << run.out;
  const std::string rest = run.out.substr(run.out.find('\n') + 1);
  EXPECT_EQ(rest.rfind(note + summary, 0), 0u) << run.out;
}

// A drawing's numbers are printed as kyhost prints its numbers: 12 significant digits, or every
// bit with --exact. The leader ends a radius short of its balloon at (30, 20): 30 - 3.75 x 30 /
// sqrt(1300) = 26.879811396233087 and 20 - 3.75 x 20 / sqrt(1300) = 17.91987426415539.
TEST(DocsHold, ADrawingPrintsTwelveDigits) {
  const std::string leader = "host kind 1\nhost type 4096\nload Tabulon\ndoc-new Leaders\n"
                             "leader-new {4C000000-0000-4000-8000-000000000001}\n"
                             "leader {4C000000-0000-4000-8000-000000000001} prop \"Text height\" 2.5\n"
                             "leader {4C000000-0000-4000-8000-000000000001} grip 1 30,20\n"
                             "draw {4C000000-0000-4000-8000-000000000001}\n";
  const kytest::KyhostRun rounded = HoldRun(leader);
  const kytest::KyhostRun exact = HoldRun(leader, "--exact");
  ASSERT_EQ(rounded.exitCode, 0) << rounded.err;
  ASSERT_EQ(exact.exitCode, 0) << exact.err;
  EXPECT_NE(rounded.out.find("  leader (0, 0, 0) (26.8798113962, 17.9198742642, 0) terminator 0 size 0\n"),
            std::string::npos)
      << rounded.out;
  EXPECT_NE(exact.out.find("  leader (0, 0, 0) (26.879811396233087, 17.91987426415539, 0) terminator 0 size 0\n"),
            std::string::npos)
      << exact.out;
}

// Two standard parts with a leader each, linked by the specification entity's update and
// numbered: the leaders show the positions on the drafting host, and keep their "x" on a host
// with specifications of its own.
TEST(DocsHold, LeadersFollowTheNumberingWhereTheReferenceSays) {
  const auto session = [](const char* type) {
    std::string script = "host kind 1\nhost type ";
    script += type;
    script += "\nhost flags 0\ndoc-new Leaders\nload Tabulon\n"
              "format-add {F1000000-0000-4000-8000-000000000001} A3 rect=0,0,400,300 zones=8x4\n";
    for (const char* n : {"1", "2"}) {
      const std::string part = std::string("{B1000000-0000-4000-8000-00000000000") + n + "}";
      script += "object-add " + part + " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} name=\"Bolt " + n + "\"\n";
    }
    script += "spc entity new\n";
    for (const char* n : {"1", "2"}) {
      const std::string part = std::string("{B1000000-0000-4000-8000-00000000000") + n + "}";
      const std::string id = std::string("{4C100000-0000-4000-8000-00000000000") + n + "}";
      script += "leader-new " + id + "\nleader " + id + " prop \"Text height\" 2.5\nleader " + id + " grip 1 30," +
                (n[0] == '1' ? "20" : "-20") + "\nleader " + id + " attach " + part + "\nleader " + id + " owner #1\n";
    }
    script += "entity #1 update 1\nspc entity #1\nspc number\ndraw {4C100000-0000-4000-8000-000000000001}\n";
    return script;
  };
  const kytest::KyhostRun drafting = HoldRun(session("4096"));
  const kytest::KyhostRun own = HoldRun(session("32768"));
  ASSERT_EQ(drafting.exitCode, 0) << drafting.err;
  ASSERT_EQ(own.exitCode, 0) << own.err;
  EXPECT_NE(drafting.out.find("spc: number 1\n"), std::string::npos) << drafting.out;
  EXPECT_NE(drafting.out.find(" \"2\" tag 2 align 2\n"), std::string::npos) << drafting.out;
  EXPECT_NE(own.out.find("spc: number 1\n"), std::string::npos) << own.out;
  EXPECT_NE(own.out.find(" \"x\" tag -1 align 2\n"), std::string::npos) << own.out;
  EXPECT_NE(HoldReference().find("| `spc number` | number the records; the drawing's position leaders follow, except "
                                 "on a host with specifications of its own (a host type with bit 0x2000, 0x8000 or "
                                 "0x100000, such as `host type 32768`), where the leaders keep what they showed |"),
            std::string::npos);
}

// The end reset moves only an end linked to a fitting: on a pipe whose ends are not linked it
// answers 0 and the path stays; linked, the same call moves the end and answers 1.
TEST(DocsHold, TheEndResetOfAPipeNotLinkedAnswersZero) {
  const auto session = [](const std::string& links) {
    return "host kind 1\nhost type 4096\ndoc-new Pipes\nload Ductora\n"
           "object-add {3E1B1D00-0000-4000-8000-0000000000B1} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
           "strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" strTheSubType=\"Standard\" rDn=20 rW=2 "
           "pntEnd=point:0,200,0 vecEnd=vector:1,0,0\n" +
           links +
           "part-path {3E1B1D00-0000-4000-8000-0000000000B1} 3 dn=20 wall=2 0,0,0 "
           "450,0,0,50,0.41421356237309503,450,50,0 500,50,0 500,150,0,50,0.41421356237309503,450,150,0 450,200,0 "
           "0,200,0\n"
           "call ResetPipePathEnd on {3E1B1D00-0000-4000-8000-0000000000B1} 2 point:0,220,0 vector:1,0,0\n"
           "part-print {3E1B1D00-0000-4000-8000-0000000000B1}\n";
  };
  const kytest::KyhostRun free = HoldRun(session(""));
  const kytest::KyhostRun linked =
      HoldRun(session("part-set {3E1B1D00-0000-4000-8000-0000000000B1} links {3E1B1D00-0000-4000-8000-0000000000B2} "
                      "{3E1B1D00-0000-4000-8000-0000000000B3}\n"));
  ASSERT_EQ(free.exitCode, 0) << free.err;
  ASSERT_EQ(linked.exitCode, 0) << linked.err;
  EXPECT_NE(free.out.find("call ResetPipePathEnd -> 0\n"), std::string::npos) << free.out;
  EXPECT_EQ(free.out.find("box:"), std::string::npos) << free.out;
  EXPECT_NE(free.out.find(": (0, 200, 0) "), std::string::npos) << free.out;
  EXPECT_NE(linked.out.find("call ResetPipePathEnd -> 1\n"), std::string::npos) << linked.out;
  EXPECT_NE(linked.out.find(": (0, 220, 0) "), std::string::npos) << linked.out;
  EXPECT_NE(HoldReference().find("and 0, changing nothing and without a word, for another END, a pipe without a path "
                                 "(or of path version 1), or an end that is not linked"),
            std::string::npos);
}

// The PDMS example's catalogue without the straight-tube template builds its route without tubes;
// with the line the reference gives, the tubes are built.
TEST(DocsHold, TheStraightTubeTemplateTheReferenceNamesBuildsTheTubes) {
  const std::string reference = HoldReference();
  const std::string marker = "A catalogue adds it beside its folders:\n\n```\n";
  const size_t at = reference.find(marker);
  ASSERT_NE(at, std::string::npos);
  const std::string line =
      reference.substr(at + marker.size(), reference.find('\n', at + marker.size()) + 1 - (at + marker.size()));
  ASSERT_EQ(line.rfind("browser-node \"Straight tube\" 568d865cf0a2f1ff ", 0), 0u) << line;
  std::string catalogue = kytest::ReadWholeFile(kHoldSource / "examples" / "pipes" / "catalogue.kys");
  const size_t own = catalogue.find("browser-node \"Straight tube\"");
  ASSERT_NE(own, std::string::npos);
  catalogue.erase(own, catalogue.find('\n', own) + 1 - own);
  std::string session = kytest::ReadWholeFile(kHoldSource / "examples" / "pdms-import.kys");
  const std::string play = "play examples/pipes/catalogue.kys\n";
  ASSERT_NE(session.find(play), std::string::npos);
  const auto with = [&](const std::string& lines) {
    std::string s = session;
    s.replace(s.find(play), play.size(), lines);
    return s;
  };
  const kytest::KyhostRun without = HoldRun(with(catalogue));
  const kytest::KyhostRun added = HoldRun(with(catalogue + line));
  ASSERT_EQ(without.exitCode, 0) << without.err;
  ASSERT_EQ(added.exitCode, 0) << added.err;
  EXPECT_EQ(without.out.find("\"Tube\" part"), std::string::npos) << without.out;
  EXPECT_NE(added.out.find("\"Tube\" part origin (0 0 0)"), std::string::npos) << added.out;
  EXPECT_NE(added.out.find("\"Tube\" part origin (1100 1200 0)"), std::string::npos) << added.out;
}

// "Position" starts the leader at the point of the pick's geometry: g=1 at the picked point,
// without it at the origin, as the reference says.
TEST(DocsHold, APositionLeaderStartsWhereItsPickWithAPointGeometryLands) {
  const auto session = [](const char* geometry) {
    return std::string("host kind 1\nhost type 4096\nhost flags 0\ndoc-new Position drawing\nload Tabulon\n"
                       "object-add {B1000000-0000-4000-8000-000000000001} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} "
                       "name=\"Bolt M8\"\n"
                       "answer object o={B1000000-0000-4000-8000-000000000001} p=10,10,0") +
           geometry + "\nanswer pick p=40,30,0\nrun Position\nleader-print #1\n";
  };
  const kytest::KyhostRun picked = HoldRun(session(" g=1"));
  const kytest::KyhostRun bare = HoldRun(session(""));
  ASSERT_EQ(picked.exitCode, 0) << picked.err;
  ASSERT_EQ(bare.exitCode, 0) << bare.err;
  EXPECT_NE(picked.out.find("  grips (10, 10, 0) (40, 30, 0)\n"), std::string::npos) << picked.out;
  EXPECT_NE(bare.out.find("  grips (0, 0, 0) (40, 30, 0)\n"), std::string::npos) << bare.out;
  EXPECT_NE(HoldReference().find("`g=1` gives the pick a point's geometry at `p`, which is where a position leader of "
                                 "`run Position` starts: without `g=` the pick carries no geometry and the leader "
                                 "starts at (0, 0, 0)"),
            std::string::npos);
}

// A pipe with a stored path, (0,0,0) (300,0,0) (300,200,0), opens the creation dialog again; after
// "Delete last segment" the axes lie along the last segment left, X along +X and Y along +Y, so Y
// alone puts the next pick on the line x = 300 through (300,0,0). Before, they stayed on the
// deleted segment (Y along -X): the pick landed back on the first segment and was refused.
TEST(DocsHold, AfterDeleteLastSegmentTheAxesFollowTheLastSegment) {
  const std::string pipe = "{3E1B1D00-0000-4000-8000-00000000007F}";
  const std::string call =
      "call ExecuteCreatePipeDialog on " + pipe + " point:0,0,0 vector:0,0,0 point:0,0,0 vector:0,0,0 0 0\n";
  const kytest::KyhostRun run =
      HoldRun("host kind 1\nhost type 8192\nload Ductora\ndoc-new Pipes 3D\nobject-add " + pipe +
              " {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5} strTheName=\"PipeWithInternalCone\" strTheType=\"Pipe\" "
              "strTheSubType=\"Standard\" rDn=20 rW=2 pntEnd=point:0,0,0 vecEnd=vector:1,0,0\n"
              "part-set " +
              pipe +
              " placement 0,0,0 1,0,0 0,1,0\n"
              "answer move c=300,0,0\nanswer pick p=300,0,0\nui click 1006/tb:1065\n"
              "answer move c=300,200,0\nanswer pick p=300,200,0\nui click 1006/1\n" +
              call +
              "answer box yes\nui click 1006/tb:1081\nui click 1006/tb:1065\nui click 1006/tb:1064\n"
              "answer move c=300,-200,0\nanswer pick p=300,-200,0\nui click 1006/1\n" +
              call + "part-print " + pipe + "\n");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find("There is no fillet angle"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  3: point (300, -200, 0)\n  4: vector (0, 1, 0)\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("    3: (300, -200, 0) r 0 "), std::string::npos) << run.out;
  EXPECT_NE(
      HoldReference().find(
          "after each point (and\nafter \"Delete last segment\", of a stored path too) X runs along the last segment,"),
      std::string::npos);
}

} // namespace
