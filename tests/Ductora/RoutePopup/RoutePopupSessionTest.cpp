// The dimension value popup end to end: kyhost plays the session through the RouteProbe
// plug-in and what it prints is compared with the expected text kept beside the session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kPopupHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RoutePopup";

// A typed length previewed 100 ms later and applied; a measured one written into the edit; an
// angle typed while a line's subroute is the selection applied with both lines at the corner.
TEST(RoutePopupSession, TypedValuesArePreviewedAndAppliedAndAMeasuredOneIsWritten) {
  const std::string script = kytest::ReadWholeFile(kPopupHere / "route_popup_probe.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-popup", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kPopupHere / "route_popup_probe.expected"));
}

} // namespace
