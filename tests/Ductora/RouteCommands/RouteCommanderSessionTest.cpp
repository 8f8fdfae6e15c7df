// The route commands and the pipeline commander end to end: kyhost plays a session on a stored
// L route, and one of the PDMS import, and what each prints is compared with the expected text
// kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteCommands";

TEST(RouteCommanderSession, CommanderAndRouteCommandsPrintAsExpected) {
  std::string script = kytest::ReadWholeFile(kHere / "route_commander.kys");
  ASSERT_FALSE(script.empty());
  // The saved document goes to a folder of this run's own.
  const std::filesystem::path folder = kytest::TestFolder("kyhost-route-commander-doc");
  std::filesystem::create_directories(folder);
  const std::string saved = "/tmp/kyhost-route-commander.kyd";
  const std::string mine = (folder / "route.kyd").string();
  for (size_t at = script.find(saved); at != std::string::npos; at = script.find(saved, at + mine.size()))
    script.replace(at, saved.size(), mine);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-commander", script);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The host gives a new route entity a new id in every run (the null id stays). The saved
  // document is named as the session names it, the run's own files by @RUN@.
  const std::string out = std::regex_replace(
      kytest::WithPaths(r.out, {{mine, saved}, {r.folder, "@RUN@"}}),
      std::regex(R"(entity \{(?!00000000-0000-0000-0000-000000000000)[0-9A-F-]{36}\})"), "entity {ENTITY}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "route_commander.expected"));
}

// A PDMS import session with the data files of this source tree: what it prints, the files
// named by the marker.
std::string RunPdmsSession(const std::string& name) {
  std::string script = kytest::ReadWholeFile(kHere / (name + ".kys"));
  EXPECT_FALSE(script.empty());
  const std::string marker = "@DATA@";
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at + data.size()))
    script.replace(at, marker.size(), data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-" + name, script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The host gives new route entities and tubes new ids in every run: numbered in order of
  // appearance, the class ids (the route entity's, the host part's) kept.
  std::string shown = kytest::WithoutMadeIds(
      r.out, script + "{00000001-0015-AAAA-AAAA-050B00000000} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}");
  for (size_t at = shown.find(data); at != std::string::npos; at = shown.find(data, at + marker.size()))
    shown.replace(at, data.size(), marker);
  return shown;
}

TEST(RouteCommanderSession, PdmsImportPrintsAsExpected) {
  EXPECT_EQ(RunPdmsSession("pdms_import"), kytest::ReadWholeFile(kHere / "pdms_import.expected"));
}

// A session file with the data files of this source tree and the document at document.
std::string SessionScript(const std::string& name, const std::string& document) {
  std::string script = kytest::ReadWholeFile(kHere / (name + ".kys"));
  EXPECT_FALSE(script.empty()) << name;
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (const auto& [marker, text] : {std::pair<std::string, std::string>{"@DATA@", data}, {"@DOC@", document}})
    for (size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at + text.size()))
      script.replace(at, marker.size(), text);
  return script;
}

// The assembly's id of the n-th id it made in a run: {A55E0000-0000-0000-0000-00000000000N}.
std::string MadeId(unsigned n) {
  char text[48];
  std::snprintf(text, sizeof text, "{A55E0000-0000-0000-0000-%012X}", n);
  return text;
}

// The sketch of an imported route is the model's copy of the route: a new run that opens the
// saved document finds it as it was saved, beside the route and its tubes. It was lost with the
// run (editing the route then said "Sketch is lost!"). The ids the assembly hands out after the
// opening are new ones: the next import's sketch does not take the first one's id.
TEST(RouteCommanderSession, AnImportedRoutesSketchComesBackWhenANewRunOpensItsDocument) {
  const std::filesystem::path folder = kytest::TestFolder("kyhost-pdms-reopen");
  std::filesystem::create_directories(folder);
  const std::string document = (folder / "plant.kyd").string();
  // The second run has the first one's folder: its database holds the catalogue.
  const kytest::KyhostRun saved = kytest::RunKyhostIn(folder, SessionScript("pdms_reopen_save", document));
  const kytest::KyhostRun opened = kytest::RunKyhostIn(folder, SessionScript("pdms_reopen_open", document));
  std::filesystem::remove_all(folder);
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  ASSERT_EQ(opened.exitCode, 0) << opened.err;
  EXPECT_EQ(saved.err, "");
  EXPECT_EQ(opened.err, "");

  // The branch's nodes in the file (mm), in the route's frame, in tenths: each point with the two
  // references the assembly gave it when the first run made the sketch (B, then A); the tubes
  // and the bend between them.
  const double nodes[7][2] = {{0, 0}, {1000, 0}, {1100, 100}, {1100, 1000}, {1100, 1200}, {1100, 2000}, {1100, 2050}};
  std::string sketch = "sketch " + MadeId(1) + ": shown, 7 points, 4 segments\n";
  for (unsigned i = 0; i < 7; ++i) {
    char position[64];
    std::snprintf(position, sizeof position, "(%g %g 0)", nodes[i][0] / 10, nodes[i][1] / 10);
    sketch +=
        "  point " + std::to_string(i) + " " + position + " A " + MadeId(2 * i + 3) + " B " + MadeId(2 * i + 2) + "\n";
  }
  sketch += "  segment 7 0-1\n  segment 8 2-3\n  segment 9 4-5\n  segment 10 1-2\n";
  EXPECT_NE(saved.out.find(sketch), std::string::npos) << saved.out;
  const size_t first = opened.out.find("assembly: on\n" + sketch + "part ");
  ASSERT_NE(first, std::string::npos) << opened.out;
  EXPECT_EQ(opened.out.find("Sketch is lost!"), std::string::npos) << opened.out;
  // The first run made 23 ids: the sketch, two references for each of the 7 points and of the
  // 4 segments. The next import's sketch is the 24th, and the first sketch is still there.
  const size_t second = opened.out.find(
      "assembly: on\n" + sketch + "sketch " + MadeId(24) + ": shown, 4 points, 2 segments\n", first + 1);
  EXPECT_NE(second, std::string::npos) << opened.out;

  // Both runs as one text up to the second import (what it builds is not this test's), the ids
  // numbered across them (the class ids kept), the files named as the sessions name them.
  const std::string opening = opened.out.substr(0, opened.out.find("a second import\n"));
  const std::string shown = kytest::WithoutMadeIds(
      kytest::WithPaths(saved.out + "---- a new run\n" + opening,
                        {{document, "@DOC@"},
                         {saved.folder, "@RUN@"},
                         {(std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string(), "@DATA@"}}),
      "{00000001-0015-AAAA-AAAA-050B00000000} {EB98CA4F-8D76-4D9C-B792-C7A589D93EC5}");
  EXPECT_EQ(shown, kytest::ReadWholeFile(kHere / "pdms_reopen.expected"));
}

// Each element the import cannot make as the file gives it is named in the one box with its branch,
// its element and why; the progress bar takes a step a branch and the log ends with the summary.
TEST(RouteCommanderSession, PdmsElementsThatCannotBeMadeAreNamed) {
  const std::string shown = RunPdmsSession("pdms_named_skips");
  EXPECT_EQ(shown, kytest::ReadWholeFile(kHere / "pdms_named_skips.expected"));
}

// A plant of one branch per shape of bends: every bend a corner of a tube where its tangents meet,
// each tube read back with part-print (the hand values in the session's header).
TEST(RouteCommanderSession, PdmsShapesOfBendsAreBuiltIntoTubesThatFollowThem) {
  const std::string shown = RunPdmsSession("pdms_shapes");
  EXPECT_NE(shown.find("16 branches read, 16 routes made, 20 tubes built, 0 items skipped."), std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("box:"), std::string::npos) << shown;
  EXPECT_EQ(shown, kytest::ReadWholeFile(kHere / "pdms_shapes.expected"));
}

// A branch whose elements were all left out gets no route entity; the others do, and the
// message counts the three elements.
TEST(RouteCommanderSession, PdmsBranchWithEveryElementLeftOutGetsNoRoute) {
  const std::string shown = RunPdmsSession("pdms_skipped_branch");
  EXPECT_EQ(shown, kytest::ReadWholeFile(kHere / "pdms_skipped_branch.expected"));
  EXPECT_NE(shown.find("box: \"3 items of the file @DATA@/pdms/skipped-branch.xml were skipped: "), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("log: routes: 2\n"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("\"S-2\""), std::string::npos) << shown;
}

// Without the weld joint in the host database's catalogue the import builds nothing and says so
// in its one message; why, its diagnostics to the debug monitor tell, which only --trace prints.
TEST(RouteCommanderSession, PdmsImportWithoutTheCatalogueSaysSo) {
  const std::filesystem::path dir = kytest::TestFolder("kyhost-pdms-no-catalogue");
  std::filesystem::create_directories(dir);
  const std::string file = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora/pdms/line-bend.xml").string();
  const std::string script = "load Ductora\ndoc-new Model\nanswer file " + file + "\nrun ImportPDMStubes\ndoc-print\n";
  const std::string box = "box: \"The file " + file +
                          " was not imported: the tube-joint catalogue of the host database (KYR "
                          "System/Pipe_Route_Fittings_References) has no weld joint.\" [Velmara] -> 1\n";
  const kytest::KyhostRun quiet =
      kytest::RunKyhostIn(dir, script, kytest::ShellWords({"--out", dir.string(), (dir / "session.kys").string()}));
  const kytest::KyhostRun traced = kytest::RunKyhostIn(dir, script);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.out, box + "document \"Model\"\n");
  EXPECT_EQ(traced.exitCode, 0) << traced.err;
  EXPECT_NE(traced.out.find(box), std::string::npos) << traced.out;
  EXPECT_NE(traced.out.find("trace: WeldJoint Pipeline is not found in database! [RouteTools]\n"), std::string::npos)
      << traced.out;
}

} // namespace
