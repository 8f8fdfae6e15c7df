// kyhost plays the picker section of the example session: the rows it shows and both answers.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace kyhost_picker_test {

std::string PickerSection() {
  const std::string script = kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "examples" / "session.kys");
  const size_t start = script.find("# ---- Tabulon: the position record picker");
  EXPECT_NE(start, std::string::npos);
  const size_t end = script.find("\n# ----", start + 1);
  return script.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(KyHostPicker, ThePickerAnswersTheChosenPositionOrNothing) {
  const kytest::KyhostRun run = kytest::RunKyhost("kyhost-tabulon-picker", PickerSection());
  ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
  const std::string& out = run.out;
  // Position 2 first, then 7 once (its first record, '#' taken out); Position 0 is not listed.
  const size_t two = out.find("2 | A.02 | Cover  data 2");
  const size_t seven = out.find("7 | A.07 | Shaft 1  data 1");
  ASSERT_NE(two, std::string::npos) << out;
  ASSERT_NE(seven, std::string::npos) << out;
  EXPECT_LT(two, seven);
  EXPECT_EQ(out.find("Shaft copy"), std::string::npos) << out;
  EXPECT_EQ(out.find("Not numbered"), std::string::npos) << out;
  EXPECT_NE(out.find("3006 SysListView32 \"\" hidden"), std::string::npos) << out;
  EXPECT_NE(out.find("spc: pick-position 1 position 1 performance -1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("spc: pick-position 0 position 2 performance 9\n"), std::string::npos) << out;
}

} // namespace kyhost_picker_test
