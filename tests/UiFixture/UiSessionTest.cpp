// A kyhost session plays the user of the fixture plug-in's dialog: it types, waits for the
// timer, picks in the combo box and the grid, presses keys, picks a menu command, clicks a
// tool-bar button, prints the dialog and reads the result.
#include <gtest/gtest.h>

#include "KyhostRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

using RunResult = kytest::KyhostRun;

// Each test writes a kyhost script, runs it in a folder of its own and searches the output for the
// lines that prove what the dialog did. The "ui" lines stand before the "call" line because the
// call blocks in the modal dialog, which plays the actions queued by then. The expected texts
// repeat ids, labels and results of the plug-in, so a change there has to be followed here.
class UiSessionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time from sharing, and then
    // deleting, one folder.
    dir_ = fs::temp_directory_path() / ("kyhost-ui-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  RunResult Run(const std::string& script) { return kytest::RunKyhostIn(dir_, script); }
  fs::path dir_;
};

// The value goes from 3 to 12.5 by typing and to 25 by the menu's Double; the grade, the second
// row and the preview button supply the three parts of the text.
TEST_F(UiSessionTest, TheUserWorksTheDialogEndToEnd) {
  const RunResult r = Run("load KyUiFixture\n"
                          "ui set 1150/1001 12,5\n"
                          "ui wait 100\n" // the timer recomputes the value: 12.5
                          "ui select 1150/1006 Steel 45\n"
                          "ui rclick 1150/1291\n"
                          "ui menu Clear\n" // grey: refused, the menu closes
                          "ui rclick 1150/1291\n"
                          "ui menu Double\n" // 25
                          "ui cell 1150/1291 1 1\n"
                          "ui key tab\n" // eaten by the hook, which moves the focus itself
                          "ui hover 1150/tb:57670\n"
                          "ui click 1150/tb:1744\n"
                          "ui print 1150\n"
                          "ui click 1150/1\n"
                          "ui click 1150/2\n" // left over: the dialog is gone
                          "call UiFixtureDialog 3 unset\n");
  // Neither the refused menu command nor the action left over counts as an error of the session.
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
  const std::string& o = r.out;
  EXPECT_NE(o.find("ui: refused menu \"Clear\": grey"), std::string::npos) << o;
  EXPECT_NE(o.find("ui: menu chose 2001 \"Double\""), std::string::npos) << o;
  EXPECT_NE(o.find("ui: tooltip \"Help\""), std::string::npos) << o;
  EXPECT_NE(o.find("ui: print 1150 #32770 \"Joint of Tubes\""), std::string::npos) << o;
  EXPECT_NE(o.find("ui: print   1263 STATIC \"value 25\""), std::string::npos) << o;
  EXPECT_NE(o.find("ui: print   1006 COMBOBOX \"Steel 45\""), std::string::npos) << o;
  // The index in brackets counts from 0, while the "2" is the row's own text in the first column;
  // the star marks the selected row.
  EXPECT_NE(o.find("ui: print     [1]* 2 | Wall thickness"), std::string::npos) << o;
  EXPECT_NE(o.find("note: ui action left over: click 1150/2"), std::string::npos) << o;
  EXPECT_NE(o.find("call UiFixtureDialog -> 1"), std::string::npos) << o;
  EXPECT_NE(o.find("25"), std::string::npos) << o;
  EXPECT_NE(o.find("Steel 45/Wall thickness/preview"), std::string::npos) << o;
}

// No action closes the dialog, so the host does it once the script's input is used up, and the
// call answers as for Cancel.
TEST_F(UiSessionTest, InputRunningOutCancelsTheDialog) {
  const RunResult r = Run("load KyUiFixture\n"
                          "ui type 1150/1001 7\n"
                          "call UiFixtureDialog 3 unset\n"
                          "ui log\n");
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("ui: input ran out: close #32770 1150"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("call UiFixtureDialog -> 2"), std::string::npos) << r.out;
  // The pair shows that the hook set in Init is removed in WM_DESTROY on this way out too.
  EXPECT_NE(r.out.find("ui: hook set keyboard"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ui: hook removed keyboard"), std::string::npos) << r.out;
}

TEST_F(UiSessionTest, TheMouseSizesColumnsAndScrolls) {
  const RunResult r = Run("load KyUiFixture\n"
                          "ui divider 1150/1291 1 150\n"
                          "ui divider 1150/1291 0 auto\n" // three one-digit numbers: 6 pixels and 12 of margin
                          "ui wheel 1150/1291 -120\n"     // all three rows fit: nothing to scroll
                          "ui move 1150/1001 2 2\n"
                          "ui print 1150\n"
                          "ui click 1150/2\n"
                          "call UiFixtureDialog 3 unset\n");
  EXPECT_EQ(r.exitCode, 0) << r.err << r.out;
  // The plug-in creates the columns 30 and 200 wide, so both numbers show that the divider actions
  // took effect.
  EXPECT_NE(r.out.find("rows 3 columns \"№\":18 \"Parameter\":150"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("ui: print     [0]  1 | Outer diameter"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("call UiFixtureDialog -> 2"), std::string::npos) << r.out;
}

// The id is neither a number nor a "tb:" command, so the line itself is rejected with exit code 2;
// no plug-in or dialog is needed.
TEST_F(UiSessionTest, BadUiLinesStopTheSession) {
  const RunResult r = Run("ui click 1150/zz\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("bad control id"), std::string::npos) << r.err;
}

} // namespace
