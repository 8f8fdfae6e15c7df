// The place fittings page end to end: kyhost plays place_fittings.kys and what it prints is
// compared with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <regex>
#include <string>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/PlacePage";

// A fitting chosen from the menu at the corner's marker, then everything built, then OK.
TEST(PlaceFittingsSession, AFittingIsPlacedFromTheMenuAndTheRouteBuilt) {
  std::string script = kytest::ReadWholeFile(kHere / "place_fittings.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-place-fittings", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The host gives route entities new ids in every run.
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"),
      "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "place_fittings.expected"));
}

} // namespace
