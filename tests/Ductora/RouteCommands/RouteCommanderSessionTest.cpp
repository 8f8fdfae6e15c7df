// The route commands and the pipeline commander end to end: kyhost plays a session on a stored
// L route, and one of the PDMS import, and what each prints is compared with the expected text
// kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <regex>
#include <string>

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
