// The pipeline settings page end to end: kyhost plays settings_page.kys and what it prints is
// compared with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <regex>
#include <string>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Ductora/SettingsPage";

TEST(SettingsPageSession, TypeTubeSizesAndStandardValuesAsExpected) {
  std::string script = kytest::ReadWholeFile(kHere / "settings_page.kys");
  ASSERT_FALSE(script.empty());
  const std::string data = (std::filesystem::path(KY_SOURCE_DIR) / "tests/data/Ductora").string();
  for (size_t at = script.find("@DATA@"); at != std::string::npos; at = script.find("@DATA@"))
    script.replace(at, 6, data);
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-settings-page", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"),
      "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "settings_page.expected"));
}

} // namespace
