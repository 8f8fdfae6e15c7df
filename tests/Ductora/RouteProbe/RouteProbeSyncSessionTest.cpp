// Built parts kept in step with route edits and size changes end to end: kyhost plays the
// session through the RouteProbe plug-in and what it prints is compared with the expected text
// kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kSyncHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

// Route L of a weld pipeline with its elbow and tubes: a moved corner followed, the new wall,
// a size the elbow does not take reported, and a turn no fitting takes reported.
TEST(RouteProbeSession, BuiltPartsFollowRouteEditsAndSizeChangesAsExpected) {
  std::string script = kytest::ReadWholeFile(kSyncHere / "route_sync.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-sync", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kSyncHere / "route_sync.expected"));
}

} // namespace
