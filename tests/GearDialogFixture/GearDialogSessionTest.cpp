// kyhost sessions play the user of the fixture plug-in's gear dialog: a module value from the
// edit menu's series, a pick in the drawing with the dialog out of the way, a scheme from the
// picture popup (once closed with Esc, which keeps the scheme), a hovered button, help from the
// tool bar and from F1, OK; then
// the dialog's placement kept in the settings file and found again by the next session.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class GearDialogSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kyhost-gear-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  kytest::KyhostRun Run(const std::string& script) { return kytest::RunKyhostIn(dir_, script); }
  fs::path dir_;
};

bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }

TEST_F(GearDialogSessionTest, TheUserWorksTheGearDialogEndToEnd) {
  const kytest::KyhostRun r = Run("load KyGearDialogFixture\n"
                                  "doc-new Gears\n"
                                  "calls-clear\n"
                                  "ui rclick 3100/1001\n"
                                  "ui menu 18004\n"          // "2.5" of the first series
                                  "ui click 3100/tb:35001\n" // the pick: the dialog steps aside
                                  "answer pick p=10,20,0\n"
                                  "ui click 3100/tb:35105\n" // the scheme popup, closed with Esc
                                  "ui key esc\n"
                                  "ui click 3100/tb:35105\n" // and again: the third picture
                                  "ui click 129/tb:35107\n"
                                  "ui hover 3100/tb:35000\n"
                                  "ui click 3100/tb:35000\n" // help from the tool bar
                                  "ui key f1\n"              // and from the keyboard
                                  "ui select 3100/1002 Steel 40X\n"
                                  "ui check 3100/1004 1\n"
                                  "ui print 3100\n"
                                  "ui click 3100/1\n"
                                  "call GearFixtureDialog 1.5 \"Steel 45\" 0 0 \"\"\n"
                                  "calls\n");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string& o = r.out;
  EXPECT_TRUE(Has(o, "ui: menu chose 18004 \"2.5\"")) << o;
  EXPECT_TRUE(Has(o, "ui: tooltip \"Help\"")) << o;
  EXPECT_TRUE(Has(o, "ui: print   1001 EDIT \"2.5\"")) << o;
  EXPECT_TRUE(Has(o, "ui: print   1012 STATIC \"scheme 2 point 10,20,0\"")) << o;
  EXPECT_TRUE(Has(o, "call GearFixtureDialog -> 1")) << o;
  EXPECT_TRUE(Has(o, "  1: number 2.5")) << o;
  EXPECT_TRUE(Has(o, "  2: text \"Steel 40X\"")) << o;
  EXPECT_TRUE(Has(o, "  3: number 1")) << o;
  EXPECT_TRUE(Has(o, "  4: number 2")) << o;
  EXPECT_TRUE(Has(o, "  5: text \"10,20,0\"")) << o;
  // The host saw the conventions of a gear dialog, the pick and the help.
  EXPECT_TRUE(Has(o, "IKyContext::getIcon(101)")) << o;
  EXPECT_TRUE(Has(o, "IKyContext::enterModalDialog(0)")) << o;
  EXPECT_TRUE(Has(o, "IKyDialogLayout::attachDialogEx(ptr, 3100, 1, 1, 1, null, 0, 1, 1, 0)")) << o;
  EXPECT_TRUE(Has(o, "IKySettingsSection::restoreWindowPlacement(\"Cogwise.dll\", \"dlgGearFixture\", ptr)")) << o;
  EXPECT_TRUE(Has(o, "IEntityMonitor::getInput(\"Pick the gear's centre\"")) << o;
  EXPECT_TRUE(Has(o, "IKyContext::showHelp(\"KYR_HELP_GEARS_FIXTURE\", null)")) << o;
  EXPECT_TRUE(Has(o, "IKyContext::showHelp(\"KYR_HELP_GEARS_FIXTURE\", ptr)")) << o;
  EXPECT_TRUE(Has(o, "IKyContext::leaveModalDialog()")) << o;
  EXPECT_TRUE(Has(o, "IKySettingsSection::saveWindowPlacement(\"Cogwise.dll\", \"dlgGearFixture\", ptr)")) << o;
  EXPECT_FALSE(Has(o, "modal dialog(s) entered and not left")) << o;
  EXPECT_FALSE(Has(o, "left over")) << o;
}

// The document goes to the test's own folder: saved by a relative name it was left in the folder
// the program ran in, shared by the programs that run side by side there.
TEST_F(GearDialogSessionTest, CancelLeavesTheArgumentsAndThePlacementComesBackNextSession) {
  const std::string document = (dir_ / "gears.kyd").string();
  const kytest::KyhostRun first = Run("load KyGearDialogFixture\n"
                                      "doc-new Gears\n"
                                      "ui size 500 320\n"
                                      "ui click 3100/2\n"
                                      "call GearFixtureDialog 1.5 \"Steel 45\" 0 4 \"\"\n"
                                      "doc-save " +
                                      document + "\n");
  ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
  EXPECT_TRUE(Has(first.out, "call GearFixtureDialog -> 2")) << first.out;
  EXPECT_TRUE(Has(first.out, "  4: number 4")) << first.out;
  EXPECT_TRUE(Has(first.out, "wrote " + document + "\n")) << first.out;

  const kytest::KyhostRun second = Run("load KyGearDialogFixture\n"
                                       "doc-open " +
                                       document +
                                       "\n"
                                       "ui print 3100\n"
                                       "ui click 3100/2\n"
                                       "call GearFixtureDialog 1.5 \"Steel 45\" 0 4 \"\"\n");
  ASSERT_EQ(second.exitCode, 0) << second.err << second.out;
  EXPECT_TRUE(Has(second.out, "ui: print   1013 STATIC \"500x320\"")) << second.out;
}

} // namespace
