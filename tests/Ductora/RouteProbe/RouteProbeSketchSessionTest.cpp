// The route's sketch kept in step end to end: kyhost plays the session through the RouteProbe
// plug-in and what it prints is compared with the expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kSketchHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

// Route L synchronised first, after a move, refused by the assembly and accepted again.
TEST(RouteProbeSession, TheSketchFollowsTheRouteAsExpected) {
  const std::string script = kytest::ReadWholeFile(kSketchHere / "route_sketch.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-sketch", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kSketchHere / "route_sketch.expected"));
}

} // namespace
