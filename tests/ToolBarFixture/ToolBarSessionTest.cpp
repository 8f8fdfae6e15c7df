// kyhost sessions play the user of the fixture plug-in's tool bars: tips asked by command from
// the string table, a disabled button refusing the click, commands reaching the dialog, help from
// the help bar; and the same dialog owned by the desktop, which stays usable throughout.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class ToolBarSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = kytest::TestFolder("kyhost-toolbar");
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  kytest::KyhostRun Run(const std::string& script) { return kytest::RunKyhostIn(dir_, script); }
  fs::path dir_;
};

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

const std::string kUser = "ui hover 3200/tb:57670\n"
                          "ui hover 3200/tb:27760\n"
                          "ui click 3200/tb:32777\n" // "Move down" is disabled
                          "ui click 3200/tb:32775\n"
                          "ui click 3200/tb:27760\n"
                          "ui click 3200/tb:57670\n"
                          "ui print 3200\n"
                          "ui click 3200/1\n";

TEST_F(ToolBarSessionTest, TheUserWorksBothBars) {
  const kytest::KyhostRun r = Run("load KyToolBarFixture\n" + kUser +
                                  "call ToolBarFixtureDialog 0 \"\"\n"
                                  "calls\n");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string& o = r.out;
  EXPECT_TRUE(Has(o, "ui: tooltip \"Contents\"")) << o;
  EXPECT_TRUE(Has(o, "ui: tooltip \"Autosort by position number\"")) << o;
  EXPECT_TRUE(Has(o, "refused tb:32777: disabled")) << o;
  // The auto-sort button with the second picture, checked; "Move down" disabled.
  EXPECT_TRUE(Has(o, "[6] command 27760 image 5 checked")) << o;
  EXPECT_TRUE(Has(o, "[3] command 32777 image 2 disabled")) << o;
  EXPECT_TRUE(Has(o, "ui: print     9306 ToolbarWindow32 \"\" buttons 1")) << o;
  EXPECT_TRUE(Has(o, "\"clicked 32775 27760\"")) << o;
  EXPECT_TRUE(Has(o, "call ToolBarFixtureDialog -> 1")) << o;
  EXPECT_TRUE(Has(o, "  2: text \"32775 27760\"")) << o;
  EXPECT_TRUE(Has(o, "IKyContext::showHelp(\"KYR_HELP_TOOLBAR_FIXTURE\", ptr)")) << o;
  EXPECT_FALSE(Has(o, "left over")) << o;
}

// A click on a button the bar no longer has (27761: its picture went to 27760) names no window:
// the script's slip, which ends it after the line that played it, with exit code 2.
TEST_F(ToolBarSessionTest, AButtonTheBarNoLongerHasEndsTheScript) {
  const kytest::KyhostRun r = Run("load KyToolBarFixture\n"
                                  "ui click 3200/tb:27760\n"
                                  "ui click 3200/tb:27761\n"
                                  "ui click 3200/1\n"
                                  "call ToolBarFixtureDialog 0 \"\"\n"
                                  "calls\n");
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_TRUE(Has(r.err, "session.kys:5: ui: refused click 3200/tb:27761: no such window: the action names a window "
                         "or control that does not exist"))
      << r.err;
  EXPECT_TRUE(Has(r.out, "ui: refused click 3200/tb:27761: no such window\n")) << r.out;
  EXPECT_FALSE(Has(r.out, "IKyContext::")) << "calls ran after the error\n" << r.out;
}

TEST_F(ToolBarSessionTest, TheBarsCountTheirPicturesAndTheSharedOnes) {
  const kytest::KyhostRun r = Run("load KyToolBarFixture\n"
                                  "ui print 3200\n"
                                  "ui click 3200/2\n"
                                  "call ToolBarFixtureDialog 0 \"\"\n");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_TRUE(Has(r.out, "\"pictures 6/6, shared 100/100\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "call ToolBarFixtureDialog -> 2")) << r.out;
}

TEST_F(ToolBarSessionTest, ADialogOwnedByTheDesktopLeavesItEnabled) {
  // Had the desktop been disabled, every click would have been refused and the dialog closed by
  // its Cancel path (2).
  const kytest::KyhostRun r = Run("load KyToolBarFixture\n"
                                  "ui click 3200/tb:32775\n"
                                  "ui click 3200/1\n"
                                  "call ToolBarFixtureDialog 1 \"\"\n"
                                  "ui click 3200/tb:32778\n"
                                  "ui click 3200/1\n"
                                  "call ToolBarFixtureDialog 1 \"\"\n");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string& o = r.out;
  EXPECT_FALSE(Has(o, "refused")) << o;
  EXPECT_TRUE(Has(o, "  2: text \"32775\"")) << o;
  EXPECT_TRUE(Has(o, "  2: text \"32778\"")) << o;
  EXPECT_FALSE(Has(o, "-> 2")) << o;
}

} // namespace
