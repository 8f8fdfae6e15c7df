// The environment checks against stand-in machines: Windows version and service pack, the
// processor, Administrators membership, the setup lock across processes, the shutdown privilege.
#include "EnvironmentChecks.h"
#include "SettingsFile.h"
#include "SetupFixture.h"
#include "SetupLog.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using setuptest::FromUtf16Le;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;

namespace {

class ChecksTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    kywin::SetProgramFile(U16((folder_ / "setup.exe").string()));
    // Level 5 is full UI, at which a failed check shows its box; the version test lowers it at the
    // end to see the silent path.
    GetSetupContext().uiLevel = 5;
    GetSetupContext().logPath = U16((Temp() / "checks.log").string());
  }
  // The minor service pack goes back to 0 on each call, while the other facts keep what the test
  // gave them.
  void Windows(DWORD major, DWORD minor, WORD sp) {
    Facts([&](kywin::MachineFacts& f) {
      f.majorVersion = major;
      f.minorVersion = minor;
      f.servicePackMajor = sp;
      f.servicePackMinor = 0;
    });
  }
  // The text lands directly under [Main], so an empty string leaves the section without keys,
  // which is how the case with no minimum is made.
  void Settings(const std::string& main) { setuptest::WriteBytes(folder_ / "setup.ini", "[Main]\r\n" + main); }
};

// Compared character for character, including the double space and U+0441, a Cyrillic letter that
// looks like a Latin c. Retyping the word by hand would break the match.
const std::u16string kWin7Sp1Text =
    u"Can't  itstall product.\r\nProduct can installed on 'Windows 7' (Servi\u0441e Pack 1) and above.";

} // namespace

// The box log is cleared for each case, but checks.log gathers lines from the whole table and is
// read once after the loop.
TEST_F(ChecksTest, WindowsVersionAndServicePack) {
  struct Case {
    const char* name;
    DWORD major, minor;
    WORD sp;
    std::string settings;
    bool passes;
    std::u16string box; // empty: none
  };
  // A minimum that doesn't parse ends in this box with the log's path, not in the version message,
  // because there is no version to name.
  const std::u16string internal =
      u"An irrecoverable internal error occured.\r\nLog file:\r\n'" + GetSetupContext().logPath + u"'";
  // The service pack counts only when the versions are equal: 6.2 without one passes a minimum of
  // 6.1 SP1, while 6.1 without one fails. An empty part is skipped, so 6..1 acts as 6.1: Windows 7
  // passes and Vista is told it needs 'Windows 7'. In the own message the file holds a backslash
  // and a letter, which the check turns into real line breaks. A version with no known name, 6.4,
  // is shown by its number.
  const Case cases[] = {
      {"no minimum", 5, 1, 0, "", true, u""},
      {"7 SP1 on 7 SP1", 6, 1, 1, "MinWinVersion=6.1\r\nMinWinServicePack=1\r\n", true, u""},
      {"7 SP1 on 7", 6, 1, 0, "MinWinVersion=6.1\r\nMinWinServicePack=1\r\n", false, kWin7Sp1Text},
      {"7 SP1 on 8", 6, 2, 0, "MinWinVersion=6.1\r\nMinWinServicePack=1\r\n", true, u""},
      {"6..1 on 7", 6, 1, 0, "MinWinVersion=6..1\r\n", true, u""},
      {"6..1 on Vista", 6, 0, 2, "MinWinVersion=6..1\r\n", false,
       u"Can't  itstall product.\r\nProduct can installed on 'Windows 7' and above."},
      {"6.x", 10, 0, 0, "MinWinVersion=6.x\r\n", false, internal},
      {"bad service pack", 10, 0, 0, "MinWinVersion=6.1\r\nMinWinServicePack=1.a\r\n", false, internal},
      {"own message", 5, 1, 3, "MinWinVersion=6.0\r\nMinWinMessage=Too old.\\r\\nGet Vista\\n!\r\n", false,
       u"Too old.\r\nGet Vista\n!"},
      {"10 on 10 (the manifest names it)", 10, 0, 0, "MinWinVersion=10.0\r\n", true, u""},
      {"8.1 on 10", 10, 0, 0, "MinWinVersion=6.3\r\n", true, u""},
      {"unknown version", 6, 1, 0, "MinWinVersion=6.4\r\nMinWinServicePack=2.1\r\n", false,
       u"Can't  itstall product.\r\nProduct can installed on 'Windows 6.4' (Servi\u0441e Pack 2.1) and above."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Windows(c.major, c.minor, c.sp);
    Settings(c.settings);
    kywin::ClearMessageBoxLog();
    EXPECT_EQ(CheckWinVersion(), c.passes);
    const auto boxes = kywin::MessageBoxLog();
    if (c.box.empty()) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    // Stops the test before boxes[0] is read from an empty list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.box);
    EXPECT_EQ(boxes[0].caption, u"Installation Error");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(boxes[0].owner, nullptr);
  }
  // Broken values were logged; the version message never is.
  const std::string log = U8(FromUtf16Le(ReadBytes(Temp() / "checks.log")));
  EXPECT_NE(log.find("CheckWinVersion() failed. Invalid version '6.x' in variable 'MinWinVersion'.\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("CheckWinVersion() failed. Invalid version '1.a' in variable 'MinWinServicePack'.\r\n"),
            std::string::npos);
  EXPECT_EQ(log.find("itstall"), std::string::npos);
  // Below full UI the check fails without a box.
  GetSetupContext().uiLevel = 2;
  // The same machine and settings as the '7 SP1 on 7' case, which did show a box, so the UI level
  // is the only difference.
  Windows(6, 1, 0);
  Settings("MinWinVersion=6.1\r\nMinWinServicePack=1\r\n");
  kywin::ClearMessageBoxLog();
  EXPECT_FALSE(CheckWinVersion());
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
}

TEST_F(ChecksTest, WindowsDisplayNames) {
  struct Case {
    DWORD major, minor;
    WORD spMajor, spMinor;
    std::u16string name;
  };
  // With major version 10 the minor is ignored, so 10.7 is still 'Windows 10'; 7.7 has no name and
  // keeps its number. The service pack suffix depends on its major part: 0.5 adds nothing, 3.0 is
  // written as 3, and 1.2 is written in full.
  const Case cases[] = {{5, 0, 0, 0, u"'Windows 2000'"},
                        {5, 1, 3, 0, u"'Windows XP' (Servi\u0441e Pack 3)"},
                        {5, 2, 0, 0, u"'Windows XP 64-Bit'"},
                        {6, 0, 2, 0, u"'Windows Vista' (Servi\u0441e Pack 2)"},
                        {6, 1, 1, 0, u"'Windows 7' (Servi\u0441e Pack 1)"},
                        {6, 2, 0, 0, u"'Windows 8'"},
                        {6, 3, 0, 0, u"'Windows 8.1'"},
                        {10, 0, 0, 0, u"'Windows 10'"},
                        {10, 7, 0, 0, u"'Windows 10'"},
                        {7, 7, 1, 2, u"'Windows 7.7' (Servi\u0441e Pack 1.2)"},
                        {6, 1, 0, 5, u"'Windows 7'"}};
  for (const Case& c : cases)
    EXPECT_EQ(WindowsDisplayName(c.major, c.minor, c.spMajor, c.spMinor), c.name) << c.major << "." << c.minor;
}

TEST_F(ChecksTest, PackagePlatformFromTheTemplate) {
  struct Case {
    const char16_t* templateText;
    const char16_t* platform;
  };
  // The platform is the text before the first semicolon, and the semicolon is required: 'Intel64'
  // alone gives an empty result. Further languages after it change nothing.
  const Case cases[] = {{u"Intel;1033", u"Intel"},
                        {u"x64;1033", u"x64"},
                        {u"Intel64;1033", u"Intel64"},
                        {u"Arm64;1033", u"Arm64"},
                        {u"Intel64", u""},
                        {u"Arm64", u""},
                        {u";x", u""},
                        {u"", u""},
                        {u"x64;1033;1049", u"x64"}};
  for (const Case& c : cases) {
    // The template goes straight into the shared product info that GetPackagePlatform reads, so no
    // package has to be opened.
    GetProductInfo().templateText = c.templateText;
    EXPECT_EQ(GetPackagePlatform(), c.platform) << U8(c.templateText);
  }
}

TEST_F(ChecksTest, ProcessorAndRights) {
  struct Case {
    const char* name;
    WORD architecture;
    bool administrator;
    const char16_t* privileges;
    const char16_t* absent; // a system library that is missing
    bool nativeX86, admin, shutdown;
  };
  // Without advapi32 both the membership check and the privilege call answer false, though this
  // machine grants both; the processor check is unaffected.
  const Case cases[] = {
      {"x64 administrator", PROCESSOR_ARCHITECTURE_AMD64, true, u"SeShutdownPrivilege", u"", false, true, true},
      {"x86 user", PROCESSOR_ARCHITECTURE_INTEL, false, u"SeShutdownPrivilege", u"", true, false, true},
      {"arm64 without the privilege", PROCESSOR_ARCHITECTURE_ARM64, true, u"SeBackupPrivilege", u"", false, true,
       false},
      {"no advapi32", PROCESSOR_ARCHITECTURE_AMD64, true, u"SeShutdownPrivilege", u"advapi32", false, false, false},
      // Without the native call a 32-bit program sees x86 on 64-bit Windows.
      {"no kernel32", PROCESSOR_ARCHITECTURE_AMD64, true, u"SeShutdownPrivilege", u"kernel32", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Facts([&c](kywin::MachineFacts& f) {
      f.nativeArchitecture = c.architecture;
      f.administrator = c.administrator;
      f.privileges = c.privileges;
    });
    // An empty name means that no library is missing.
    if (*c.absent)
      kywin::SetModuleAbsent(c.absent, true);
    EXPECT_EQ(IsNativeX86(), c.nativeX86);
    EXPECT_EQ(IsUserAdmin(), c.admin);
    EXPECT_EQ(EnableShutdownPrivilege(), c.shutdown);
    // Put back before the next case. The checks above are EXPECTs, which don't leave the loop, so
    // this is reached even when one of them fails.
    if (*c.absent)
      kywin::SetModuleAbsent(c.absent, false);
  }
  // The last case has just enabled the privilege. The record holds the two arguments in
  // hexadecimal, and EWX_REBOOT is 2.
  EXPECT_TRUE(ExitWindowsEx(EWX_REBOOT, 0));
  EXPECT_EQ(kywin::MachineRecord().back(), u"restart 0x2 0x0");
}

// AcquireSetupMutex returns true when the lock is already held and false when the caller is the
// first. The second caller gets a handle too, so both must be closed before the lock is free.
TEST_F(ChecksTest, SetupLockInOneProcess) {
  GetProductInfo().productCode = u"{11111111-2222-3333-4444-555555555555}";
  HANDLE first = nullptr, second = nullptr, other = nullptr;
  EXPECT_FALSE(AcquireSetupMutex(first));
  EXPECT_TRUE(AcquireSetupMutex(second));
  // Separators, dots, a space and a star would lead out of the lock folder or spoil a file name if
  // they were used as they are.
  GetProductInfo().productCode = u"../..\\odd name*";
  EXPECT_FALSE(AcquireSetupMutex(other)) << "another product";
  // One entry for each of the two product codes; the second handle on the first code added none.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_ / "Mutex"), {}), 2)
      << "the escaped name stays a file of the lock folder";
  CloseHandle(first);
  CloseHandle(second);
  CloseHandle(other);
  GetProductInfo().productCode = u"{11111111-2222-3333-4444-555555555555}";
  HANDLE again = nullptr;
  EXPECT_FALSE(AcquireSetupMutex(again)) << "the lock went with the last handle";
  CloseHandle(again);
}

TEST_F(ChecksTest, SetupLockAcrossProcesses) {
  const std::string code = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";
  // One pipe carries the child's line back, and the other only keeps the child running: it ends
  // once its input is closed.
  int toChild[2], fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(toChild[0], 0);
    dup2(fromChild[1], 1);
    // The child must drop its copy of the writing end, or its own input would never reach the end
    // and it would not exit.
    close(toChild[1]);
    close(fromChild[0]);
    // Points the child at the same simulated machine, so both processes compete for one lock. Set
    // after the fork, it leaves the test's own environment alone.
    setenv("KYWIN_MACHINE", folder_.c_str(), 1);
    const std::string probe = std::string(KY_BIN_DIR) + "/setup_probe";
    execl(probe.c_str(), probe.c_str(), "mutex", code.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. The parent then reads no line, and the comparison with
    // 'acquired' fails.
    _exit(127);
  }
  close(toChild[0]);
  // With the parent's writing end closed, read returns 0 if the child dies early; otherwise the
  // loop below would wait forever.
  close(fromChild[1]);
  std::string said;
  char c;
  // This line also sets the order: the parent doesn't try the lock until the child reports that it
  // has it.
  while (read(fromChild[0], &c, 1) == 1 && c != '\n')
    said += c;
  EXPECT_EQ(said, "acquired");
  GetProductInfo().productCode = U16(code);
  HANDLE mine = nullptr;
  EXPECT_TRUE(AcquireSetupMutex(mine)) << "the first setup still runs";
  // Our handle has to go before the child ends, because a handle left open here would keep the
  // lock alive by itself.
  CloseHandle(mine);
  close(toChild[1]); // the first setup ends
  int status = 0;
  // Waits until the child is really gone, so the next attempt can't race with its exit.
  waitpid(child, &status, 0);
  close(fromChild[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(AcquireSetupMutex(mine)) << "its lock went with it";
  CloseHandle(mine);
}
