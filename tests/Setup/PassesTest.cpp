// The prerequisite passes run passively with the real child program as every installer.
#include "PeFixture.h"
#include "SetupFixture.h"

#include "PrerequisitePasses.h"
#include "SetupLog.h"

using setuptest::Argument;
using setuptest::FromUtf16Le;
using setuptest::kChild;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

class PassesTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    kywin::SetProgramFile(U16((folder_ / "setup.exe").string()));
    GetSetupContext().logPath = U16((Temp() / "setup.log").string());
    GetSetupContext().uiLevel = kUiLevelBasic;
    std::filesystem::copy_file(kChild, folder_ / "inst");
  }
  std::string Log() { return U8(FromUtf16Le(ReadBytes(Temp() / "setup.log"))); }
  // A section whose component is missing (its file is not there) and whose installer is the
  // child with these actions. A profile value both opened and closed by a double quote loses the
  // two, so actions that end with a quoted path end with "exit 0" after it.
  std::string Section(const std::string& name, int index, const std::string& name2, const std::string& actions,
                      const std::string& extra = "") {
    return "[" + name + std::to_string(index) + "]\r\nName=" + name2 + "\r\nInstPath=#Root#/inst\r\nInstParams=\"" +
           "#InstPath#\" " + actions + "\r\nFilePath=#Root#/gone.dll\r\n" + extra;
  }
  static bool Has(const std::string& log, const std::string& text) { return log.find(text) != std::string::npos; }
};

TEST_F(PassesTest, NothingMissingAnswersOneWithoutALine) {
  WriteBytes(folder_ / "present.dll", setuptest::PeImage(setuptest::PeOptions{}));
  WriteBytes(folder_ / "setup.ini", "[PreReq0]\r\nName=Present\r\nInstPath=x\r\nFilePath=#Root#/present.dll\r\n"
                                    "FileVer=1.2\r\n");
  bool reboot = true;
  EXPECT_EQ(RunPrerequisites(u"PreReq%d", reboot, u"Product", u"Caption"), 1);
  EXPECT_FALSE(reboot);
  EXPECT_FALSE(std::filesystem::exists(Temp() / "setup.log") && Has(Log(), "prerequisites"));
}

TEST_F(PassesTest, PassiveRunLogsFailuresAndGoesOn) {
  const auto marker = Temp() / "second.txt";
  WriteBytes(folder_ / "setup.ini",
             Section("PreReq", 0, "Failing", "exit 1603", "AdminNeed=0\r\n") +
                 Section("PreReq", 1, "Restarting", "exit 3010", "AdminNeed=0\r\n") +
                 Section("PreReq", 2, "Rebooted", "exit 1641", "AdminNeed=0\r\n") +
                 Section("PreReq", 3, "Second", "args " + Argument(marker) + " exit 0", "AdminNeed=0\r\n") +
                 "[PreReq4]\r\nName=Downloadable\r\nUrl=https://example.com/x\r\n"
                 "InstPath=#Root#/absent.exe\r\nFilePath=gone\r\nAdminNeed=0\r\n");
  bool reboot = false;
  EXPECT_EQ(RunPrerequisites(u"PreReq%d", reboot, u"Product", u"Caption"), 1);
  EXPECT_TRUE(reboot);
  EXPECT_TRUE(std::filesystem::exists(marker));
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "Installing prerequisites passively:\r\n"));
  EXPECT_TRUE(Has(log, "]:   Failing\r\n"));
  EXPECT_TRUE(Has(log, "Try install prerequisites:\r\n"));
  EXPECT_TRUE(Has(log, "]:  'Failing'\r\n"));
  EXPECT_TRUE(Has(log, "Setup was unable to install\n'\"" + folder_.string() + "/inst\" exit 1603'.\r\n"));
  EXPECT_TRUE(Has(log, "Prerequisite 'Downloadable' not installed.\r\n"));
  EXPECT_FALSE(Has(log, "Run component 'Downloadable'"));
  const size_t installed = log.find("Installed prerequisites:\r\n");
  ASSERT_NE(installed, std::string::npos);
  const std::string tail = log.substr(installed);
  EXPECT_TRUE(Has(tail, " 'Restarting'") && Has(tail, " 'Rebooted'") && Has(tail, " 'Second'"));
  EXPECT_FALSE(Has(tail, "'Failing'") || Has(tail, "'Downloadable'"));
}

TEST_F(PassesTest, MissingAdministratorRightsStopTheRun) {
  Facts([](kywin::MachineFacts& f) { f.administrator = false; });
  const auto first = Temp() / "first.txt", second = Temp() / "second.txt";
  WriteBytes(folder_ / "setup.ini",
             Section("PreReq", 0, "Free", "args " + Argument(first) + " exit 0", "AdminNeed=0\r\n") +
                 Section("PreReq", 1, "Admin", "exit 0") +
                 Section("PreReq", 2, "After", "args " + Argument(second) + " exit 0", "AdminNeed=0\r\n"));
  bool reboot = false;
  EXPECT_EQ(RunPrerequisites(u"PreReq%d", reboot, u"Product", u"Caption"), 1);
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_FALSE(std::filesystem::exists(second));
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "Prerequisite 'Admin' not installed.\r\n"));
  EXPECT_TRUE(Has(log, "Need admistrative privilege\r\n"));
  EXPECT_FALSE(Has(log, "Installed prerequisites:"));
}

TEST_F(PassesTest, FullUiDialogClosedDoesNotGoOn) {
  GetSetupContext().uiLevel = kUiLevelFull;
  WriteBytes(folder_ / "setup.ini", Section("PreReq", 0, "Any", "exit 0", "AdminNeed=0\r\n"));
  bool reboot = true;
  // Nobody answers the dialog: it is closed by its Cancel path.
  EXPECT_EQ(RunPrerequisites(u"PreReq%d", reboot, u"Product", u"Caption"), 2);
  EXPECT_FALSE(reboot);
  EXPECT_FALSE(Has(Log(), "Run component"));
}

TEST_F(PassesTest, PostrequisitesGoOnAfterAFailure) {
  const auto marker = Temp() / "post.txt";
  WriteBytes(folder_ / "setup.ini", Section("PostReq", 0, "Broken", "exit 1603") +
                                        Section("PostReq", 1, "Restart", "exit 3010") +
                                        Section("PostReq", 2, "Last", "args " + Argument(marker) + " exit 0"));
  bool reboot = false;
  RunPostrequisites(reboot);
  EXPECT_TRUE(reboot);
  EXPECT_TRUE(std::filesystem::exists(marker));
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "\r\n") && Has(log, "Try run postrequisites:\r\n"));
  EXPECT_TRUE(Has(log, "Run component 'Last'"));
  // Nothing runs and nothing is logged without post-requisites.
  std::filesystem::remove(Temp() / "setup.log");
  WriteBytes(folder_ / "setup.ini", "[PostReq1]\r\nName=Gap\r\nInstPath=x\r\n");
  reboot = false;
  RunPostrequisites(reboot);
  EXPECT_FALSE(reboot);
  EXPECT_FALSE(std::filesystem::exists(Temp() / "setup.log"));
}

} // namespace
