// Connection parts of a route end to end: kyhost plays the session through the RouteProbe
// plug-in and what it prints is compared with the expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kConnectHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

// Route L of a conic-nipple pipeline with its elbow and a flanged valve at a route end: the
// end linked, the chains before the tubes, a second pass that places none, the point fittings
// and joints of tubes, and the assembly.
TEST(RouteProbeSession, ConnectionChainsOfAConicNippleRouteAreListedAsExpected) {
  std::string script = kytest::ReadWholeFile(kConnectHere / "route_connect.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-connect", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kConnectHere / "route_connect.expected"));
}

// A joint of tubes and a flange joint on a weld run, its tubes and their fix, then a
// conic-nipple route's chains before and after its tubes, in one drawing.
TEST(RouteProbeSession, AWeldRunsJointsAndAConicNippleRoutesChainsAreBuiltAsExpected) {
  std::string script = kytest::ReadWholeFile(kConnectHere / "route_weld_chains.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-weld-chains", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kConnectHere / "route_weld_chains.expected"));
}

} // namespace
