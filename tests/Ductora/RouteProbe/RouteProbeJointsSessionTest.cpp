// Joints placed on a weld run end to end: kyhost plays the session through the RouteProbe
// plug-in and what it prints is compared with the expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace jointssession {

const std::filesystem::path kJointsHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

// A butt strap and a flange joint on the weld run, the flange joint rebuilt in another size and
// with other flanges, a cutting-in without a tube; the assembly.
TEST(RouteProbeSession, JointsOnAWeldRunArePlacedAndListedAsExpected) {
  std::string script = kytest::ReadWholeFile(kJointsHere / "route_joints.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-joints", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kJointsHere / "route_joints.expected"));
}

} // namespace jointssession
