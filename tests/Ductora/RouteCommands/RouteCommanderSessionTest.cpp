// The route commands and the pipeline commander end to end: kyhost plays a session on a stored
// L route and what it prints is compared with the expected text kept beside the session.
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
  // The PDMS files are the fixtures of this source tree; the output names them by the marker.
  const std::string marker = "@PDMS@";
  const std::string pdms = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora/pdms").string();
  for (size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at + pdms.size()))
    script.replace(at, marker.size(), pdms);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-commander", script);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The host gives a new route entity a new id in every run (the null id stays).
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(entity \{(?!00000000-0000-0000-0000-000000000000)[0-9A-F-]{36}\})"), "entity {ENTITY}");
  std::string shown = out;
  for (size_t at = shown.find(pdms); at != std::string::npos; at = shown.find(pdms, at + marker.size()))
    shown.replace(at, pdms.size(), marker);
  EXPECT_EQ(shown, kytest::ReadWholeFile(kHere / "route_commander.expected"));
}

} // namespace
