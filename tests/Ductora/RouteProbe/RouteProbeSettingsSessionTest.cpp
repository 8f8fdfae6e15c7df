// The wizard's settings pages applied to a built route end to end: kyhost plays the session
// through the RouteProbe plug-in and what it prints is compared with the expected text kept
// beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kSettingsHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteProbe";

// Wall, diameter (refused, then retried), the reference that is no tube, the part catalogue,
// the host's settings page, the synchronisation, the point flags, a cutting-in whose branch
// is routed by the second command, and a new pipeline type.
TEST(RouteProbeSession, TheSettingsPagesApplyToTheBuiltRouteAsExpected) {
  std::string script = kytest::ReadWholeFile(kSettingsHere / "route_settings.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-settings", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kSettingsHere / "route_settings.expected"));
}

} // namespace
