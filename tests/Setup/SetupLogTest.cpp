// The setup log: its name, encoding, line format, cut of long lines, and what it refuses to
// write through; secrets never reach it.
#include "CommandLine.h"
#include "SettingsFile.h"
#include "SetupFixture.h"
#include "SetupLog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using setuptest::FromUtf16Le;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::Utf16Le;

namespace {
const std::string kBom = "\xFF\xFE";
} // namespace

TEST_F(SetupTest, LogFileNameAndPrefixOnAFrozenClock) {
  FreezeClock();
  const std::u16string path = CreateLogFileName(u"Widget 5", u"");
  EXPECT_EQ(setuptest::U8(path), (Temp() / "Widget 5 Setup (2022.12.11 20.57).log").string());
  SYSTEMTIME t;
  GetLocalTime(&t);
  EXPECT_EQ(LogPrefix(t), u"Setup.exe [2022.12.11 20:57:01]: ");
  EXPECT_TRUE(std::filesystem::is_empty(Temp())) << "the probe file is gone";
}

// The name probe opened "<TEMP>\\<product>.tmp", made or not, and deleted it: a file of that name
// that was there (another program's) was lost. Only a probe file the probe made goes. A symbolic
// link at that name was followed: for a dangling one the probe made the file it points to, left
// it, and deleted the link. A link is a name that exists, as a file is: it stays as it was, and
// nothing is made where it points.
TEST_F(SetupTest, TheNameProbeLeavesAFileItDidNotMake) {
  namespace fs = std::filesystem;
  FreezeClock();
  const fs::path probe = Temp() / "Widget 5.tmp", elsewhere = folder_ / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "kept.txt", std::ios::binary) << "another program's";
  const struct Case {
    const char* what;
    fs::path link; // empty: a file of another program at the probe's name
  } cases[] = {
      {"another program's file", {}},
      {"a dangling link", elsewhere / "made.tmp"},
      {"a link to another program's file", elsewhere / "kept.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.link.empty())
      std::ofstream(probe, std::ios::binary) << "another program's";
    else
      fs::create_symlink(c.link, probe);
    const std::u16string path = CreateLogFileName(u"Widget 5", u"");
    EXPECT_EQ(setuptest::U8(path), (Temp() / "Widget 5 Setup (2022.12.11 20.57).log").string());
    if (c.link.empty()) {
      EXPECT_EQ(ReadBytes(probe), "another program's");
    } else {
      std::error_code error;
      EXPECT_EQ(fs::read_symlink(probe, error), c.link) << "the link as it was";
    }
    EXPECT_EQ(ReadBytes(elsewhere / "kept.txt"), "another program's");
    EXPECT_FALSE(fs::exists(fs::symlink_status(elsewhere / "made.tmp"))) << "made where the link points";
    fs::remove(probe);
    EXPECT_TRUE(fs::is_empty(Temp()));
  }
}

TEST_F(SetupTest, LogNameFallsBackFromNamesTheFileSystemRefuses) {
  FreezeClock();
  struct Case {
    const char16_t* name;
    const char16_t* neutral;
    const char* file; // empty: no log
  };
  const Case cases[] = {
      {u"Widget? 5", u"Widget 5 Neutral", "Widget 5 Neutral Setup (2022.12.11 20.57).log"},
      {u"Widget? 5", u"", "Widget$ 5 Setup (2022.12.11 20.57).log"},
      {u"Widget? 5", u"Bad|Neutral", "Widget$ 5 Setup (2022.12.11 20.57).log"},
      {u"Widget* 5", u"", ""},
      {u"Widget* 5", u"Neutral*", ""},
      {u"Widget* 5", u"Neutral", "Neutral Setup (2022.12.11 20.57).log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(setuptest::U8(c.name));
    const std::u16string path = CreateLogFileName(c.name, c.neutral);
    if (!*c.file) {
      EXPECT_TRUE(path.empty());
    } else {
      EXPECT_EQ(setuptest::U8(path), (Temp() / c.file).string());
    }
  }
  GetSetupContext().logPath.clear();
  LogText(u"nowhere\r\n", true); // an empty path writes nothing and does not fail
  EXPECT_TRUE(std::filesystem::is_empty(Temp()));
}

TEST_F(SetupTest, LogIsUtf16WithOneByteOrderMarkAcrossRunsOfTheSameMinute) {
  FreezeClock(1);
  GetSetupContext().logPath = CreateLogFileName(u"Widget 5", u"");
  LogMessage(u"UILevel is set to %d\r\n", 5);
  // A second run in the same minute gets the same name and appends.
  FreezeClock(42);
  const std::u16string again = CreateLogFileName(u"Widget 5", u"");
  ASSERT_EQ(again, GetSetupContext().logPath);
  LogText(u"\r\n\r\n", false);
  LogMessage(u"Product '%s' \u0436\r\n", u"\u65E5\u672C");
  const std::string bytes = ReadBytes(setuptest::U8(again));
  EXPECT_EQ(bytes, kBom + Utf16Le(u"Setup.exe [2022.12.11 20:57:01]: UILevel is set to 5\r\n") + Utf16Le(u"\r\n\r\n") +
                       Utf16Le(u"Setup.exe [2022.12.11 20:57:42]: Product '\u65E5\u672C' \u0436\r\n"));
  struct stat st;
  ASSERT_EQ(stat(setuptest::U8(again).c_str(), &st), 0);
  // A file the program creates takes the usual mode: 0666 less the process's umask.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

// The log is appended to line by line and shared with the installer, so it is left written in
// place: an append that fails on a full disk can only cut its own line, never the earlier ones.
TEST_F(SetupTest, AFailedAppendKeepsTheEarlierLines) {
  FreezeClock(1);
  GetSetupContext().logPath = CreateLogFileName(u"Widget 5", u"");
  LogMessage(u"first\r\n");
  LogMessage(u"second\r\n");
  const std::string path = setuptest::U8(GetSetupContext().logPath);
  const std::string earlier = ReadBytes(path);
  ASSERT_EQ(earlier, kBom + Utf16Le(u"Setup.exe [2022.12.11 20:57:01]: first\r\n") +
                         Utf16Le(u"Setup.exe [2022.12.11 20:57:01]: second\r\n"));
  kywin::SetDiskSpace(6);
  LogMessage(u"third, on a full disk\r\n");
  kywin::SetDiskSpace(std::nullopt);
  const std::string after = ReadBytes(path);
  EXPECT_EQ(after.substr(0, earlier.size()), earlier);
  EXPECT_LE(after.size(), earlier.size() + 6) << "what fitted of the failed line";
}

TEST_F(SetupTest, LongLineIsCutAtACharacterBoundaryAndKeepsItsLineEnd) {
  FreezeClock();
  const std::u16string path = setuptest::U16((Temp() / "long.log").string());
  const std::u16string prefix = u"Setup.exe [2022.12.11 20:57:01]: ";
  struct Case {
    std::u16string body;
    const char16_t* end;
    std::u16string expected;
  };
  const std::u16string emoji = u"\U0001F600";
  const std::u16string x4093(4093, u'x');
  const Case cases[] = {
      // 5000 characters and "\r\n": 4093 of them and the line end.
      {std::u16string(5000, u'a'), u"\r\n", std::u16string(4093, u'a') + u"\r\n"},
      // The 4094th and 4095th units would split a surrogate pair: the pair goes whole.
      {std::u16string(4092, u'b') + emoji + u"tail", u"\n", std::u16string(4092, u'b') + emoji + u"\n"},
      {std::u16string(4093, u'c') + emoji + u"tail", u"\n", std::u16string(4093, u'c') + u"\n"},
      // A letter with its combining mark is one character.
      {x4093 + u"e\u0301zzz", u"\r\n", x4093 + u"\r\n"},
      {std::u16string(4095, u'd'), u"", std::u16string(4095, u'd')},
      {std::u16string(6000, u'e'), u"", std::u16string(4095, u'e')},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(setuptest::U8(path));
    LogMessageTo(path, u"%s%s", c.body.c_str(), c.end);
    const std::u16string text = FromUtf16Le(ReadBytes(setuptest::U8(path)));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(1), prefix + c.expected);
    EXPECT_LE(text.size() - 1 - prefix.size(), kMaxLogLine);
  }
}

TEST_F(SetupTest, LogRefusesSymbolicLinksAndWhatIsNoRegularFile) {
  const std::filesystem::path target = folder_ / "elsewhere.txt";
  setuptest::WriteBytes(target, "keep");
  const std::filesystem::path link = Temp() / "linked.log";
  std::filesystem::create_symlink(target, link);
  EXPECT_EQ(WriteLog(setuptest::U16(link.string()), u"line\r\n", true), 0);
  EXPECT_EQ(ReadBytes(target), "keep");
  // A dangling link is not created through either.
  const std::filesystem::path dangling = Temp() / "dangling.log";
  std::filesystem::create_symlink(folder_ / "made-through-link.txt", dangling);
  EXPECT_EQ(WriteLog(setuptest::U16(dangling.string()), u"line\r\n", true), 0);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "made-through-link.txt"));
  // A FIFO would block or feed a reader; a folder is no file.
  const std::filesystem::path fifo = Temp() / "fifo.log";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(WriteLog(setuptest::U16(fifo.string()), u"line\r\n", true), 0);
  std::filesystem::create_directory(Temp() / "folder.log");
  EXPECT_EQ(WriteLog(setuptest::U16((Temp() / "folder.log").string()), u"line\r\n", true), 0);
  EXPECT_EQ(WriteLog(u"", u"line\r\n", true), 0);
}

// A log line that could not be written was lost without a word, and the run ended with 0. The
// first such line is noted with its path and error, and the run's code of success becomes 3; a
// log of another user, though writable, is no log of this run either.
TEST_F(SetupTest, ALostLogLineIsNotedAndTurnsSuccessIntoThree) {
  const std::filesystem::path own = Temp() / "own.log", others = Temp() / "others.log";
  EXPECT_EQ(WriteLog(setuptest::U16(own.string()), u"line\r\n", true), 1);
  EXPECT_EQ(GetSetupContext().lostLogPath, u"");
  EXPECT_EQ(ReportLostLog(0), 0) << "every line written: the code stays";
  if (::geteuid() == 0) {
    setuptest::WriteBytes(others, "keep");
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(others.c_str(), 0666), 0);
    EXPECT_EQ(WriteLog(setuptest::U16(others.string()), u"line\r\n", true), 0);
    EXPECT_EQ(ReadBytes(others), "keep");
    EXPECT_EQ(GetSetupContext().lostLogPath, setuptest::U16(others.string()));
  }
  const std::filesystem::path link = Temp() / "linked.log";
  std::filesystem::create_symlink(own, link);
  EXPECT_EQ(WriteLog(setuptest::U16(link.string()), u"line\r\n", true), 0);
  EXPECT_EQ(GetSetupContext().lostLogPath, setuptest::U16((::geteuid() == 0 ? others : link).string()))
      << "the first line lost";
  EXPECT_EQ(GetSetupContext().lostLogError, static_cast<DWORD>(ERROR_CANT_ACCESS_FILE));
  EXPECT_EQ(ReportLostLog(0), 3);
  EXPECT_EQ(ReportLostLog(3010), 3010) << "a failure's own code stays";
}

TEST_F(SetupTest, SecretsAreHiddenInLoggedCommandLinesAndSettingsWrites) {
  struct Case {
    const char16_t* line;
    const char16_t* logged;
  };
  const Case cases[] = {
      {u"A=1 PGPASSWORD=s3cret B=2", u"A=1 PGPASSWORD=******** B=2"},
      {u"DbPassword=\"two words\" X=\"y z\"", u"DbPassword=******** X=\"y z\""},
      {u"/i admin_password=x", u"/i admin_password=********"},
      {u"PASSWORDLESS=1 USER=me", u"PASSWORDLESS=******** USER=me"},
      {u"PASS=1 WORD=2", u"PASS=1 WORD=2"},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HideSecrets(c.line), c.logged) << setuptest::U8(c.line);
  EXPECT_EQ(LoggedValue(u"PgPassword", u"x"), kHiddenValue);
  EXPECT_EQ(LoggedValue(u"User", u"x"), u"x");

  FreezeClock();
  GetSetupContext().logPath = setuptest::U16((Temp() / "secret.log").string());
  LogMessage(u"Calling MsiInstallProduct('%s') with command line: '%s'\r\n", u"p.msi",
             HideSecrets(u"USER=me SA_PASSWORD=\"hunter 2\"").c_str());
  const std::u16string ini = setuptest::U16((folder_ / "other.ini").string());
  ASSERT_TRUE(WriteIniValue(u"Db", u"PostgresPassword", u"hunter2", ini.c_str(), false));
  const std::string logged = setuptest::U8(FromUtf16Le(ReadBytes(Temp() / "secret.log")));
  EXPECT_EQ(logged.find("hunter"), std::string::npos) << logged;
  EXPECT_NE(logged.find("command line: 'USER=me SA_PASSWORD=********'"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Key='PostgresPassword' Value='********'."), std::string::npos) << logged;
  EXPECT_NE(ReadBytes(folder_ / "other.ini").find("hunter2"), std::string::npos) << "the file gets the real value";
}
