// The route wizard walked page by page in one run: kyhost plays route_wizard_walk.kys and what
// it prints is compared with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/RouteWizard";

// A folder renamed, the weld pipeline, two typed legs with one resized in the popup, a bend
// made default, the preview, a fitting placed from the menu and the rest built; the route,
// the assembly and the host's calls printed after OK.
TEST(RouteWizardWalkSession, EveryPageInOneRunBuildsTheWeldRoute) {
  std::string script = kytest::ReadWholeFile(kHere / "route_wizard_walk.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-route-wizard-walk", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The ids the host makes are numbered in the order they first appear.
  EXPECT_EQ(kytest::WithoutMadeIds(r.out, script), kytest::ReadWholeFile(kHere / "route_wizard_walk.expected"));
}

} // namespace
