// Tubes built along a route end to end: kyhost plays the session through the RouteProbe
// plug-in and what it prints is compared with the expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kTubesHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

// Route L with the elbow: two tubes bound to it, a second build that makes none, the assembly
// and a tube's path block.
TEST(RouteProbeSession, TubesAlongLAreBuiltBoundAndListedAsExpected) {
  std::string script = kytest::ReadWholeFile(kTubesHere / "route_tubes.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-tubes", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kTubesHere / "route_tubes.expected"));
}

// The elbow placed at the corner of L as the builder places it, then the tubes built up to the
// ports the placement left: the assembly with the elbow, its constraints and both tubes with
// their references, and both tubes' path blocks.
TEST(RouteProbeSession, TubesBuiltBesideAPlacedElbowPrintAsExpected) {
  std::string script = kytest::ReadWholeFile(kTubesHere / "route_place_tubes.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-place-tubes", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kTubesHere / "route_place_tubes.expected"));
}

} // namespace
