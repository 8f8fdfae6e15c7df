// The specification editor end to end: kyhost plays editor_session.kys and what it prints is
// compared with the expected text kept beside it.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <regex>
#include <string>

namespace {

const std::filesystem::path kHere = std::filesystem::path(KY_SOURCE_DIR) / "tests/Tabulon/Editor";

TEST(EditorSession, WaysOutKeepTheEditsAndAnEmptyDrawingShowsTheWarning) {
  const std::string script = kytest::ReadWholeFile(kHere / "editor_session.kys");
  ASSERT_FALSE(script.empty());
  const kytest::KyhostRun r = kytest::RunKyhost("kyhost-tabulon-editor", script);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Documents and objects get new ids in every run.
  const std::string out = std::regex_replace(
      r.out, std::regex(R"(\{(?!00000000-0000-0000-0000-000000000000)[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F-]{21}\})"),
      "{ID}");
  EXPECT_EQ(out, kytest::ReadWholeFile(kHere / "editor_session.expected"));
}

} // namespace
