// The built setup program run as a child process in a program folder of its own, on a machine
// folder that the test reads afterwards: what it installed, started, mailed and restarted.
#include "SetupFixture.h"

#include "ShellQuoted.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <cstdio>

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

TEST_F(SetupProgramTest, AnInstallTheMachineCannotKeepFailsAndEndsWithThree) {
  // A link at the installer's products file: the product cannot be kept, so nothing is installed.
  const auto products = folder_ / "msi-products.txt", notes = Temp() / "notes.txt";
  WriteBytes(notes, "keep");
  std::filesystem::create_symlink(notes, products);
  WriteBytes(program_ / "setup.ini", "[Main]\r\nMsiPath=product.msi\r\nAdminNeed=0\r\n");
  const auto err = Temp() / "err.txt";
  const std::string command = Command("/i /passive");
  const int status = std::system(
      (command.substr(0, command.size() - std::string("/dev/null").size()) + kytest::ShellQuoted(err.string()))
          .c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 3);
  const std::string errors = ReadBytes(err);
  std::filesystem::remove(err);
  EXPECT_TRUE(
      Has(errors, "kywin: the machine's file '" + products.string() + "' is left as it is: it is a symbolic link"))
      << errors;
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "An irrecoverable internal error occured.")) << log;
  EXPECT_TRUE(Has(log, "Install() failed. Error(1603)")) << log;
  EXPECT_FALSE(Has(log, "completed successfully")) << log;
  EXPECT_FALSE(Has(log, "Setup completed.")) << log;
  EXPECT_EQ(ReadBytes(notes), "keep");
  EXPECT_TRUE(std::filesystem::is_symlink(products));
  std::filesystem::remove(products);
}

TEST_F(SetupProgramTest, TwoStartedAtOnce) {
  // The first run's prerequisite holds it until the second has been refused.
  const auto started = Temp() / "started.txt";
  const auto release = Temp() / "release.txt";
  WriteBytes(program_ / "setup.ini",
             "[Main]\r\nMsiPath=product.msi\r\nAdminNeed=0\r\n" +
                 Component("PreReq0", "args " + Argument(started) + " waitfor " + Argument(release) + " exit 0"));
  // The prerequisite's wait ends with this test too, should it end first.
  FILE* first = popen(("KYTEST_OWNER=" + std::to_string(::getpid()) + " " + Command("/i /passive")).c_str(), "r");
  ASSERT_NE(first, nullptr);
  // Until the prerequisite has started, or the first run has ended without it (its output ends),
  // however long either takes.
  bool ended = false;
  while (!std::filesystem::exists(started) && !ended) {
    pollfd output{::fileno(first), POLLIN, 0};
    char byte = 0;
    ended = ::poll(&output, 1, 10) == 1 && ::read(output.fd, &byte, 1) <= 0;
  }
  if (!std::filesystem::exists(started)) {
    pclose(first);
    FAIL() << "the first run ended before its prerequisite started";
  }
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

// A link at the name of setup's log made the installer stand-in create the file the link named,
// or append its log to it (another user's file among them), while setup's own lines were lost and
// it ended with 0; the failed install then offered the log by mail and attached what the link
// named; a hard link at the name had setup append its log to the user's other file and then mail
// that file. Neither log is written through a link, into a file another name shares, another
// user's file, a fifo or a device now: the installer refuses to begin (ERROR_INSTALL_LOG_FAILURE), setup offers no mail
// of a log it did not write, and ends with 3 after saying so. The log is named by the minute the run reads the clock
// in, and a run may cross into the next: the machine's clock starts at 10:20:59 and moves a second at each reading, so
// the run crosses the minute every time, and the names of both minutes are planted and checked.
TEST_F(SetupProgramTest, ALinkAtTheLogsNameIsNeverWrittenThroughAndTheRunEndsWithThree) {
  WriteBytes(program_ / "setup.ini",
             "[Main]\r\nMsiPath=product.msi\r\nAdminNeed=0\r\nSendErrorLogTo=support@example.com\r\n");
  Facts([](kywin::MachineFacts& facts) {
    facts.clock = SYSTEMTIME{2024, 3, 0, 5, 10, 20, 59, 0};
    facts.clockStep = 1000;
  });
  const std::vector<std::filesystem::path> names = {Temp() / "Kyr Fixture Setup (2024.03.05 10.20).log",
                                                    Temp() / "Kyr Fixture Setup (2024.03.05 10.21).log"};
  const std::filesystem::path kept = folder_ / "kept.txt", made = folder_ / "made.txt";
  const bool root = ::geteuid() == 0;
  for (const char* what : {"a free name", "a link to another file", "a dangling link", "a hard link to another file",
                           "another user's file", "a fifo that a process reads", "a device"}) {
    SCOPED_TRACE(what);
    const std::string kind = what;
    if ((kind == "another user's file" || kind == "a device") && !root)
      continue; // only root can give the test a file of another user, or a device
    std::filesystem::remove_all(Temp());
    std::filesystem::create_directories(Temp());
    std::filesystem::remove(made);
    std::filesystem::remove(folder_ / "record.txt");
    std::filesystem::remove(folder_ / "msi-products.txt");
    std::filesystem::remove(folder_ / "answers.txt");
    WriteBytes(kept, "keep");
    std::vector<int> readers;
    for (const std::filesystem::path& log : names) {
      if (kind == "a link to another file") {
        std::filesystem::create_symlink(kept, log);
      } else if (kind == "a dangling link") {
        std::filesystem::create_symlink(made, log);
      } else if (kind == "a hard link to another file") {
        std::filesystem::create_hard_link(kept, log);
      } else if (kind == "another user's file") {
        WriteBytes(log, "keep");
        ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(log.c_str(), 0666), 0);
      } else if (kind == "a fifo that a process reads") {
        ASSERT_EQ(::mkfifo(log.c_str(), 0666), 0);
        readers.push_back(::open(log.c_str(), O_RDONLY | O_NONBLOCK));
        ASSERT_GE(readers.back(), 0);
      } else if (kind == "a device") {
        ASSERT_EQ(::mknod(log.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "a null device";
      }
    }
    // Yes to a mail of the log, were one offered.
    kywin::QueueMachineAnswer(u"messagebox 6");
    const std::string record = [&] {
      const int code = Run("/i /passive");
      EXPECT_EQ(code, kind == "a free name" ? 0 : 3);
      return Record();
    }();
    EXPECT_TRUE(Has(record, "msi install " + program_.string() + "\\product.msi")) << record;
    if (kind == "a free name") {
      // The log was named at 10:20:59 and its lines were written from 10:21:00 on: it stayed under
      // the name of the minute it began in.
      const std::string log = U8(FromUtf16Le(ReadBytes(names[0])));
      EXPECT_EQ(log.rfind("\xEF\xBB\xBFSetup.exe [2024.03.05 10:21:00]: UILevel is set to 67\r\n", 0), 0u) << log;
      EXPECT_FALSE(std::filesystem::exists(names[1]));
      continue;
    }
    EXPECT_EQ(ReadBytes(kept), "keep") << "nothing appended through the link";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(made))) << "nothing made where it points";
    if (kind == "another user's file") {
      for (const std::filesystem::path& log : names)
        EXPECT_EQ(ReadBytes(log), "keep") << log;
    }
    for (const int reader : readers) {
      char byte = 0;
      EXPECT_LE(::read(reader, &byte, 1), 0) << "nothing written into the fifo";
      ::close(reader);
    }
    EXPECT_FALSE(Has(ReadBytes(folder_ / "msi-products.txt"), " 5 ")) << "the installer began nothing without its log";
    EXPECT_FALSE(Has(record, "send the log file")) << "no offer of a log setup did not write: " << record;
    EXPECT_FALSE(Has(record, "mail")) << record;
  }
}

} // namespace
