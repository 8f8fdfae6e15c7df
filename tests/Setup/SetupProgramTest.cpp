// The built setup program run as a child process in a program folder of its own, on a machine
// folder that the test reads afterwards: what it installed, started, mailed and restarted.
#include "SetupFixture.h"

#include "ShellQuoted.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

using setuptest::Argument;
using setuptest::FromUtf16Le;
using setuptest::Has;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

class SetupProgramTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    program_ = folder_ / "Dist";
    std::filesystem::create_directories(program_);
    std::filesystem::copy_file(std::filesystem::path(KY_BIN_DIR) / "setup", program_ / "setup");
    std::filesystem::copy_file(std::filesystem::path(KY_BIN_DIR) / "setup_child", program_ / "inst");
    std::filesystem::copy_file(std::string(KY_MSI_FIXTURES) + "/full.msi", program_ / "product.msi");
  }
  std::string Command(const std::string& arguments) const {
    return "LD_LIBRARY_PATH=" + kytest::ShellQuoted(KY_BIN_DIR) +
           " KYWIN_MACHINE=" + kytest::ShellQuoted(folder_.string()) + " TZ=UTC " +
           kytest::ShellQuoted((program_ / "setup").string()) + " " + arguments + " 2>/dev/null";
  }
  int Run(const std::string& arguments) const {
    const int status = std::system(Command(arguments).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Record() const { return ReadBytes(folder_ / "record.txt"); }
  std::string Log() const {
    for (const auto& entry : std::filesystem::directory_iterator(Temp()))
      if (entry.path().extension() == ".log")
        return U8(FromUtf16Le(ReadBytes(entry.path())));
    return {};
  }
  // A profile value both opened and closed by a double quote loses the two: actions that end with
  // a quoted path end with "exit 0" after it.
  std::string Component(const std::string& section, const std::string& actions) const {
    return "[" + section + "]\r\nName=" + section + "\r\nInstPath=#Root#/inst\r\nInstParams=\"#InstPath#\" " + actions +
           "\r\nFilePath=#Root#/gone.dll\r\nAdminNeed=0\r\n";
  }
  std::filesystem::path program_;
};

TEST_F(SetupProgramTest, PassiveInstallWithComponents) {
  const auto pre = Temp() / "pre.txt", post = Temp() / "post.txt";
  WriteBytes(program_ / "setup.ini", "[Main]\r\nMsiPath=product.msi\r\nAdminNeed=0\r\n" +
                                         Component("PreReq0", "args " + Argument(pre) + " exit 0") +
                                         Component("PostReq0", "args " + Argument(post) + " exit 3010"));
  EXPECT_EQ(Run("/i /passive"), 0);
  EXPECT_TRUE(std::filesystem::exists(pre));
  EXPECT_TRUE(std::filesystem::exists(post));
  const std::string record = Record();
  EXPECT_TRUE(Has(record, "msi install " + program_.string() + "\\product.msi")) << record;
  EXPECT_TRUE(Has(record, "restart 0x2 0x84040002")) << record;
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "Installing prerequisites passively:\r\n")) << log;
  EXPECT_TRUE(Has(log, "Auto-reboot in passive mode\r\n")) << log;
}

TEST_F(SetupProgramTest, FailureWithTheMailAnsweredYes) {
  WriteBytes(program_ / "setup.ini",
             "[Main]\r\nMsiPath=product.msi\r\nAdminNeed=0\r\nSendErrorLogTo=support@example.com\r\n");
  kywin::QueueMachineAnswer(u"msi 1603");
  kywin::QueueMachineAnswer(u"messagebox 6");
  EXPECT_EQ(Run("/i /passive PGPASSWORD=Hidden1"), 3);
  const std::string record = Record();
  EXPECT_TRUE(Has(record, "Installation failed. Product not installed.")) << record;
  EXPECT_TRUE(Has(record, "mail flags=9 subject=Log file for 'Kyr Fixture (2.5.1)'")) << record;
  EXPECT_TRUE(Has(record, "mail to=1 BootStrapper <SMTP:support@example.com>")) << record;
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "Install() failed. Error(1603)")) << log;
  EXPECT_FALSE(Has(log, "Hidden1"));
}

TEST_F(SetupProgramTest, TwoStartedAtOnce) {
  // The first run's prerequisite holds it until the second has been refused.
  const auto started = Temp() / "started.txt";
  const auto release = Temp() / "release.txt";
  WriteBytes(program_ / "setup.ini",
             "[Main]\r\nMsiPath=product.msi\r\nAdminNeed=0\r\n" +
                 Component("PreReq0", "args " + Argument(started) + " waitfor " + Argument(release) + " exit 0"));
  FILE* first = popen(Command("/i /passive").c_str(), "r");
  ASSERT_NE(first, nullptr);
  // Generous: a sanitized program on a loaded machine can take seconds to start.
  for (int i = 0; i < 6000 && !std::filesystem::exists(started); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(started));
  EXPECT_EQ(Run("/i"), 3);
  WriteBytes(release, "");
  const int status = pclose(first);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string record = Record();
  EXPECT_TRUE(Has(record, "Installation 'Kyr Fixture' already run.")) << record;
  size_t installs = 0;
  for (size_t at = 0; (at = record.find("msi install", at)) != std::string::npos; ++at)
    ++installs;
  EXPECT_EQ(installs, 1u);
}

} // namespace
