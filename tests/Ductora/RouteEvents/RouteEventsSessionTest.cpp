// The route script functions, the events sink and the notification reactor end to end: kyhost
// plays a session on a pipe part of a stored L route and what it prints is compared with the
// expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <regex>
#include <string>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteEvents";

TEST(RouteEventsSession, ScriptFunctionsEventsAndUpdatePrintAsExpected) {
  std::string script = kytest::ReadWholeFile(kHere / "route_events.kys");
  ASSERT_FALSE(script.empty());
  // The saved document goes to a folder of this run's own.
  const std::filesystem::path folder = kytest::TestFolder("kyhost-route-events-doc");
  std::filesystem::create_directories(folder);
  const std::string saved = "/tmp/kyhost-route-events.kyd";
  const std::string mine = (folder / "route.kyd").string();
  for (size_t at = script.find(saved); at != std::string::npos; at = script.find(saved, at + mine.size()))
    script.replace(at, saved.size(), mine);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-events", script);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The host gives the route entity a new id in every run: the id the pipe names is {ROUTE}.
  const std::string key = "widRoute: text \"";
  const size_t at = r.out.find(key);
  ASSERT_NE(at, std::string::npos);
  const std::string id = r.out.substr(at + key.size(), 38);
  ASSERT_TRUE(std::regex_match(id, std::regex("\\{[0-9A-F-]{36}\\}"))) << id;
  // The saved document is named as the session names it, the run's own files by @RUN@.
  std::string out = kytest::WithPaths(r.out, {{mine, saved}, {r.folder, "@RUN@"}});
  for (size_t next = out.find(id); next != std::string::npos; next = out.find(id, next))
    out.replace(next, id.size(), "{ROUTE}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "route_events.expected"));
}

} // namespace
