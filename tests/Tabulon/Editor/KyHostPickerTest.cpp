// kyhost plays the picker section of the example session: the rows it shows and both answers.

#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace kyhost_picker_test {

// Runs scripts through the real kyhost and judges it from outside, by exit code, output and error
// text. One test plays a section cut out of the tour script, so the shipped example itself is what
// gets checked; the other feeds short scripts written in place. A script that is accepted must
// exit with 0, a refused one with 2 and an error naming the script line.
std::string PickerSection() {
  const std::string script =
      kytest::ReadWholeFile(std::filesystem::path(KY_SOURCE_DIR) / "tests" / "data" / "Host" / "tour.kys");
  const size_t start = script.find("# ---- Tabulon: the position record picker");
  EXPECT_NE(start, std::string::npos);
  // The section stops before the next heading that starts a line. When no heading follows, it runs
  // to the end of the script.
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
  // Both rows must be found before their offsets are compared: a missing row 7 would be npos,
  // which is greater than any offset, and the order check would pass.
  ASSERT_NE(two, std::string::npos) << out;
  ASSERT_NE(seven, std::string::npos) << out;
  EXPECT_LT(two, seven);
  EXPECT_EQ(out.find("Shaft copy"), std::string::npos) << out;
  EXPECT_EQ(out.find("Not numbered"), std::string::npos) << out;
  EXPECT_NE(out.find("3006 SysListView32 \"\" hidden"), std::string::npos) << out;
  // The newline is part of the searched text, so the last number must match whole: performance 9
  // does not pass for 90.
  EXPECT_NE(out.find("spc: pick-position 1 position 1 performance -1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("spc: pick-position 0 position 2 performance 9\n"), std::string::npos) << out;
}

} // namespace kyhost_picker_test

namespace kyhost_picker_test {

// The gateway and material answers are taken in their forms and refused with the line otherwise.
TEST(KyHostPicker, PdmItemAndMaterialAnswersAreTakenOrRefused) {
  // All accepted forms share one run, so a single refused line is enough to fail it.
  const kytest::KyhostRun good =
      kytest::RunKyhost("kyhost-tabulon-answers", "host fbv 1\n"
                                                  "host fbv 0\n"
                                                  "host fbv absent\n"
                                                  "answer pdm-item \"Bolt M8\" \"B.01\" Count=\"4\" Note=\"zinc, 5\"\n"
                                                  "answer pdm-item \"Nut\" \"\"\n"
                                                  "answer pdm-item none\n"
                                                  "answer material \"Steel 45\"\n"
                                                  "answer material cancel\n");
  EXPECT_EQ(good.exitCode, 0) << good.err << good.out;
  // Each bad line is a script of its own: every form must be refused by itself, and the line
  // reported is always 1.
  for (const char* bad :
       {"answer pdm-item \"Bolt\"\n", "answer pdm-item \"Bolt\" \"B\" Count\n",
        "answer pdm-item \"Bolt\" \"B\" =\"4\"\n", "answer material\n", "answer material a b\n", "host fbv maybe\n"}) {
    SCOPED_TRACE(bad);
    const kytest::KyhostRun run = kytest::RunKyhost("kyhost-tabulon-answers", bad);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("session.kys:1: "), std::string::npos) << run.err;
  }
}

} // namespace kyhost_picker_test
