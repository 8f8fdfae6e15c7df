// The whole build end to end: kyhost plays the session through the RouteProbe plug-in and what
// it prints is compared with the expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kBuildHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

// Route L built whole, printed, built again (nothing added), its elbow turned, suppressed and
// edited in the host (cancelled, then legs of 60 that the tubes follow), erased, built with the length check and erased
// again.
TEST(RouteProbeSession, RouteLBuiltWholeEditedAndErasedPrintsAsExpected) {
  std::string script = kytest::ReadWholeFile(kBuildHere / "route_build.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-build", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kBuildHere / "route_build.expected"));
}

// The session route on a weld pipeline: the valve linked, bends at B and C, the flange joint at
// F, four tubes bound to them; printed, built again (nothing added), erased.
TEST(RouteProbeSession, TheWeldSessionRouteBuiltWholePrintsAsExpected) {
  const std::string script = kytest::ReadWholeFile(kBuildHere / "route_build_weld.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-build-weld", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kBuildHere / "route_build_weld.expected"));
}

// Shapes of bends through "Build all" (route_build_shapes.kys): two and three bends in a row in and
// out of the plane, an L whose lines run out from its bend, a run that begins and ends with a
// bend, a ring closed by its bend and a bend of R 4e10; every bend a corner of its tube where its
// tangents meet (worked out in the session's header), nothing left out.
TEST(RouteProbeSession, EveryShapeOfBendsIsBuiltIntoATubeThatFollowsIt) {
  const std::string script = kytest::ReadWholeFile(kBuildHere / "route_build_shapes.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-build-shapes", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = kytest::WithoutMadeIds(r.out, script);
  EXPECT_EQ(out.find("  gap "), std::string::npos) << out;
  EXPECT_EQ(out.find("  fault "), std::string::npos) << out;
  EXPECT_EQ(out, kytest::ReadWholeFile(kBuildHere / "route_build_shapes.expected"));
}

// The session route with E at (1000,1200,3000) and the length check at 1250: two passes cut the
// last run, the route is synchronised once, joints of tubes go at the new points and no tube is
// longer than the limit.
TEST(RouteProbeSession, TheLengthCheckCutsTheLongRunBeforeTheBuildAsExpected) {
  const std::string script = kytest::ReadWholeFile(kBuildHere / "route_build_check.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-build-check", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kBuildHere / "route_build_check.expected"));
}

// The session route built whole, then C and E moved by (0,-100,0) (the bend at C and the two
// tubes follow, no message) and the size 76/4 that the bends do not take (listed, warned).
TEST(RouteProbeSession, TheBuiltSessionRouteFollowsAMoveAndReportsANewSizeAsExpected) {
  const std::string script = kytest::ReadWholeFile(kBuildHere / "route_build_sync.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-build-sync", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kBuildHere / "route_build_sync.expected"));
}

} // namespace
