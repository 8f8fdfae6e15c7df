// The whole run of setup in process, on a stand-in machine: a program folder with its settings
// file and package, the products Windows Installer knows, the user's answers and the installer's
// scripted result decide the exit code, the boxes, the log and the installer calls.
#include "SetupFixture.h"

#include "EnvironmentChecks.h"
#include "Installer.h"
#include "SetupLog.h"

#include <kywin/winsys.h>

#include <regex>
#include <vector>

using setuptest::FromUtf16Le;
using setuptest::Has;
using setuptest::kChild;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

const std::string kFixtures = KY_MSI_FIXTURES;
// The product code of full.msi. The product lists below and the lock test rely on it matching the
// package.
const std::string kFullCode = "{6B8D1F62-3C0A-4E8B-9F4C-2D7A51E0C913}";

// The fixture runs wWinMain inside the test process, then reads what happened from three places:
// the recorded message boxes, the log file in the temporary folder and the machine record.
class InstallerTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    // The log's file name contains the time, so tests that open it by name need a fixed clock.
    FreezeClock();
    kywin::SetProgramFile(U16((folder_ / "setup.exe").string()));
    // Settings sections start this copy as #Root#/inst. copy_file throws if the target exists, so
    // SetUp needs a folder without an earlier copy.
    std::filesystem::copy_file(kChild, folder_ / "inst");
  }
  // A component section whose installer is the child program with these actions.
  std::string Component(const std::string& section, const std::string& name, const std::string& actions) {
    return "[" + section + "]\r\nName=" + name + "\r\nInstPath=#Root#/inst\r\nInstParams=\"#InstPath#\" " + actions +
           "\r\nFilePath=#Root#/gone.dll\r\nAdminNeed=0\r\n";
  }
  int Run(const std::string& commandLine) {
    // wWinMain takes a writable buffer, so the line is kept in a local string that lives until the
    // call returns.
    std::u16string line = U16(commandLine);
    return wWinMain(nullptr, nullptr, line.data(), SW_SHOWNORMAL);
  }
  // The run's log: the one log file in the temporary folder, or empty.
  std::string Log() {
    // Directory order is unspecified, so this suits one run per temporary folder; with two logs
    // the choice would be arbitrary. With no log the empty result makes the checks for expected
    // parts fail.
    for (const auto& entry : std::filesystem::directory_iterator(Temp()))
      if (entry.path().extension() == ".log")
        return U8(FromUtf16Le(ReadBytes(entry.path())));
    return {};
  }
  std::vector<std::string> Record() {
    std::vector<std::string> lines;
    for (const std::u16string& l : kywin::MachineRecord())
      lines.push_back(U8(l));
    return lines;
  }
  // One line per call, so a part can be looked up without knowing its position in the record.
  std::string RecordText() {
    std::string all;
    for (const std::string& l : Record())
      all += l + "\n";
    return all;
  }
};

// Rows are filled by position, so a new field belongs at the end with a default, as caption has;
// anywhere else it would shift the values of each row.
struct RunCase {
  const char* name;
  std::string ini;      // [Main] lines after MsiPath; "-" for no settings file
  std::string package;  // the fixture copied beside the program as the package
  bool x86 = false;     // the machine is 32-bit
  std::string products; // msi-products.txt
  std::string msi;      // the installer's scripted result ("msi 1603")
  // Queued before the run for the boxes that ask something. Rows whose box only informs, such as
  // NoSettingsFile, leave this empty.
  std::vector<int> answers;
  std::string commandLine;
  int exit;
  // The number of boxes must match exactly, so an empty list also states that the run shows none.
  std::vector<std::string> boxes;  // parts of the message boxes shown, in order
  std::vector<std::string> logs;   // parts of the log
  std::vector<std::string> calls;  // parts of the machine record
  std::vector<std::string> absent; // parts that neither the log nor the record may hold
  // An empty caption is itself an expected value in two rows, so 'not checked' needs a different
  // marker.
  std::string caption = "\x01";    // the first box's caption when checked
};

// Opens a section of its own, so in a row's settings it must follow the [Main] lines; keys written
// after it would belong to [PostReq0]. The actions become the child's arguments, and 'exit 3010'
// makes it end with that code. FilePath names a file that these tests don't create.
std::string Post(const std::string& actions) {
  return "[PostReq0]\r\nName=Post\r\nInstPath=#Root#/inst\r\nInstParams=\"#InstPath#\" " + actions +
         "\r\nFilePath=#Root#/gone.dll\r\n";
}
// Runs before the package, where Post runs after it, so a row that needs both joins them in that
// order. The rule about [Main] lines coming first holds here too.
std::string Pre(const std::string& actions) {
  return "[PreReq0]\r\nName=Pre\r\nInstPath=#Root#/inst\r\nInstParams=\"#InstPath#\" " + actions +
         "\r\nFilePath=#Root#/gone.dll\r\nAdminNeed=0\r\n";
}

const std::string kNewer = kFullCode + " 5 2.6.0\n";
const std::string kOlder = kFullCode + " 5 2.4.0\n";
const std::string kSame = kFullCode + " 5 2.5.1\n";
const std::string kUnreadable = kFullCode + " 5 -\n";
// The form in which the machine record keeps a restart; 0x2 is EWX_REBOOT. Some rows require this
// line and others forbid it.
const std::string kRestartRecord = "restart 0x2 0x84040002";

// Failed runs return 3 whatever went wrong, and the exact error is only in the log: 1638 for a
// newer product, 7086 for a disabled update, 1603 for an unreadable version. A postrequisite's
// 3010 becomes the exit code only if the restart doesn't happen, either suppressed or declined;
// when setup restarts the machine itself the code is 0. A postrequisite that fails with 1603
// leaves the result at 0.
std::vector<RunCase> Cases() {
  // For an older product the UI level decides: passive upgrades with REINSTALL=ALL, while full UI
  // asks, and No ends with 0 before the prerequisites or the package run. An unreadable version is
  // upgraded only after a Yes. The same version goes to the installer without its pre- or
  // postrequisites. A failure offers to mail the log when SendErrorLogTo is set, even in a passive
  // run, hence the IDNO answers; 1602, a cancelled install, returns 3 without that offer.
  return {
      {"NoSettingsFile",
       "-",
       "full.msi",
       false,
       "",
       "",
       {},
       "/i",
       3,
       {"Can't read installation property from file:\n'"},
       {},
       {},
       {"msi install"},
       ""},
      {"X64PackageOn32Bit",
       "",
       "full.msi",
       true,
       "",
       "",
       {},
       "/i",
       3,
       {"This installation package is not supported by this processor type."},
       {},
       {},
       {"msi install"},
       ""},
      {"FreshPassiveInstallWithPassesAndRestart",
       Pre("exit 0") + Post("exit 3010"),
       "full.msi",
       false,
       "",
       "",
       {},
       "/i /passive",
       0,
       {},
       {"UILevel is set to 67\r\n", "Installing prerequisites passively:\r\n", "Try run postrequisites:\r\n",
        "Auto-reboot in passive mode\r\n"},
       {"msi ui 67", "msi install ", kRestartRecord},
       {}},
      {"RestartSuppressedByProperty",
       Post("exit 3010"),
       "full.msi",
       false,
       "",
       "",
       {},
       "/i /passive REBOOT=ReallySuppress",
       3010,
       {},
       {"Restart suppressed"},
       {"msi install "},
       {kRestartRecord, "Auto-reboot"}},
      {"RestartSuppressedByToken",
       Post("exit 3010"),
       "full.msi",
       false,
       "",
       "",
       {},
       "/i /quiet /norestart",
       3010,
       {},
       {"Restart suppressed"},
       {},
       {kRestartRecord}},
      {"NewerInstalled",
       "SendErrorLogTo=support@example.com\r\n",
       "full.msi",
       false,
       kNewer,
       "",
       {IDNO},
       "/i /passive",
       3,
       {"Installation failed. Product not installed."},
       {"Newer version of this product is already installed.", "Install() failed. Error(1638)"},
       {},
       {"msi install"}},
      {"OlderWithUpdateDisabled",
       "UpdateDisable=1\r\n",
       "full.msi",
       false,
       kOlder,
       "",
       {},
       "/i /passive",
       3,
       {},
       {"Minor update is disabled in this version.", "Install() failed. Error(7086)",
        "Can't read email address from ini file.\r\n"},
       {},
       {"msi install"}},
      {"OlderDeclinedAtFullUi",
       Pre("exit 0"),
       "full.msi",
       false,
       kOlder,
       "",
       {IDNO},
       "/i",
       0,
       {"Older version of this product is already installed. Do you want to upgrade it?"},
       {"Setup completed."},
       {},
       {"msi install", "Run component"}},
      {"OlderUpgradedPassively",
       "",
       "full.msi",
       false,
       kOlder,
       "",
       {},
       "/i /passive",
       0,
       {},
       {"Auto-upgrading in passive mode\r\n"},
       {"REINSTALL=ALL REINSTALLMODE=vomus"},
       {}},
      {"UnreadableVersionPassive",
       "",
       "full.msi",
       false,
       kUnreadable,
       "",
       {},
       "/i /passive",
       3,
       {},
       {"cannot be read; it is not upgraded without asking", "Install() failed. Error(1603)"},
       {},
       {"msi install"}},
      {"UnreadableVersionAsked",
       "",
       "full.msi",
       false,
       kUnreadable,
       "",
       {IDYES},
       "/i",
       0,
       {"Older version of this product is already installed. Do you want to upgrade it?"},
       {},
       {"REINSTALL=ALL"},
       {}},
      {"SameVersionMaintenance",
       Pre("exit 0") + Post("exit 0"),
       "full.msi",
       false,
       kSame,
       "",
       {},
       "/i /passive A=1",
       0,
       {},
       {"with command line: 'A=1"},
       {"msi install "},
       {"Run component", "prerequisites"}},
      {"PostrequisiteRestartAsked",
       Post("exit 3010"),
       "full.msi",
       false,
       "",
       "",
       {IDNO},
       "/i",
       3010,
       {"You must restart your system"},
       {},
       {},
       {kRestartRecord}},
      {"FailingPostrequisiteKeepsTheCode",
       Post("exit 1603"),
       "full.msi",
       false,
       "",
       "",
       {},
       "/i /passive",
       0,
       {},
       {"Setup completed."},
       {},
       {kRestartRecord}},
      {"PatchRunsAtBasicUi",
       "MsiPatch=1\r\nName=Kyr\r\nVersionTarget=2.5\r\n",
       "full.msi",
       false,
       "",
       "",
       {},
       "/i /quiet",
       0,
       {},
       {"Auto-upgrading in passive mode\r\n", "Setup completed\r\n"},
       {"msi ui 2", "msi ui 3", "msi patch "},
       {"msi install"}},
      {"AdministrativeInstall",
       "",
       "full.msi",
       false,
       "",
       "",
       {},
       "/a \"C:\\Adm in\"",
       0,
       {},
       {},
       {"msi ui 67", "msi install", " TARGETDIR=\"C:\\Adm in\" ACTION=ADMIN"},
       {"Try run postrequisites"}},
      {"PackageMissingForTheInstaller",
       "SendErrorLogTo=support@example.com\r\n",
       "full.msi",
       false,
       "",
       "msi 2",
       {IDNO},
       "/i /passive",
       3,
       {"Installation failed."},
       {"Setup was unable to find the file\n'"},
       {},
       {"Setup completed."}},
      {"CancelledIsNoFailureToMail",
       "SendErrorLogTo=support@example.com\r\n",
       "full.msi",
       false,
       "",
       "msi 1602",
       {},
       "/i /passive",
       3,
       {},
       {"canceled.\r\n"},
       {},
       {"Can't read email", "Install() failed"}},
      {"OperationTypeRefused",
       "MsiType=Patch\r\n",
       "full.msi",
       false,
       "",
       "",
       {},
       "/i",
       3,
       {"incorrect operation type 'Patch'"},
       {},
       {},
       {"msi install"}},
  };
}

// Each row prepares the machine, the files and the answers, makes one complete run, and then
// compares the exit code, the boxes, the log and the installer calls.
TEST_F(InstallerTest, RunTable) {
  for (const RunCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp once, so the loop tears that down first, and the last
    // row's SetUp is matched by the framework's own TearDown. Without a new start, settings,
    // answers and records would carry over, and copying fixture.msi onto an existing file would
    // throw.
    TearDown();
    SetUp();
    if (c.x86) {
      // 0 is PROCESSOR_ARCHITECTURE_INTEL, a 32-bit machine.
      Facts([](kywin::MachineFacts& f) { f.nativeArchitecture = 0; });
    }
    // The row's text continues [Main], so its plain keys come first and any sections after them.
    if (c.ini != "-")
      WriteBytes(folder_ / "setup.ini", "[Main]\r\nMsiPath=fixture.msi\r\nAdminNeed=0\r\n" + c.ini);
    // Copied even when there is no settings file, so that row fails for the settings alone and not
    // for a missing package.
    std::filesystem::copy_file(kFixtures + "/" + c.package, folder_ / "fixture.msi");
    if (!c.products.empty())
      WriteBytes(folder_ / "msi-products.txt", c.products);
    // Must be queued before the run. Rows without a scripted result rely on the simulated
    // installer succeeding.
    if (!c.msi.empty())
      kywin::QueueMachineAnswer(U16(c.msi));
    for (int a : c.answers)
      kywin::PushAnswer(kywin::AnswerKind::MessageBox, a);
    EXPECT_EQ(Run(c.commandLine), c.exit);
    const auto boxes = kywin::MessageBoxLog();
    // The loop below indexes both lists with i, so their sizes must agree. A mismatch ends the
    // whole table, and later rows are not run.
    ASSERT_EQ(boxes.size(), c.boxes.size());
    // Only parts are compared, because some texts contain the path of the test's folder.
    for (size_t i = 0; i < boxes.size(); ++i)
      EXPECT_TRUE(Has(U8(boxes[i].text), c.boxes[i])) << U8(boxes[i].text);
    if (c.caption != "\x01" && !boxes.empty()) {
      EXPECT_EQ(U8(boxes[0].caption), c.caption);
    }
    const std::string log = Log();
    for (const std::string& part : c.logs)
      EXPECT_TRUE(Has(log, part)) << part << "\n" << log;
    const std::string record = RecordText();
    for (const std::string& part : c.calls)
      EXPECT_TRUE(Has(record, part)) << part << "\n" << record;
    // The part must be missing from both texts; finding it in either one fails the row.
    for (const std::string& part : c.absent)
      EXPECT_FALSE(Has(log, part) || Has(record, part)) << part;
  }
}

// The refusal for the processor shows its box even in a passive run, and the caption is still
// empty at that point. A 64-bit package on a 32-bit machine triggers it.
TEST_F(InstallerTest, EmptyCaptionBeforeTheTitle) {
  Facts([](kywin::MachineFacts& f) { f.nativeArchitecture = 0; });
  WriteBytes(folder_ / "setup.ini", "[Main]\r\nMsiPath=fixture.msi\r\n");
  std::filesystem::copy_file(kFixtures + "/full.msi", folder_ / "fixture.msi");
  EXPECT_EQ(Run("/i /passive"), 3);
  ASSERT_EQ(kywin::MessageBoxLog().size(), 1u);
  EXPECT_EQ(kywin::MessageBoxLog()[0].caption, u"");
}

TEST_F(InstallerTest, SecondRunOfTheSameProductStops) {
  WriteBytes(folder_ / "setup.ini", "[Main]\r\nMsiPath=fixture.msi\r\nAdminNeed=0\r\n");
  std::filesystem::copy_file(kFixtures + "/full.msi", folder_ / "fixture.msi");
  // The test takes the lock itself and so has to supply the code; the run later finds the same
  // code by reading full.msi.
  GetProductInfo().productCode = U16(kFullCode);
  HANDLE first = nullptr;
  // False means the lock was free and is now ours. If it were already taken, the rest would prove
  // nothing about this handle.
  ASSERT_FALSE(AcquireSetupMutex(first));
  EXPECT_EQ(Run("/i"), 3);
  // Released before the checks, since an ASSERT that fails below would return and leave the lock
  // held for later tests.
  CloseHandle(first);
  ASSERT_EQ(kywin::MessageBoxLog().size(), 1u);
  // The product name comes from the package, so the package is read before the lock is tried. The
  // box and the log word the message differently.
  EXPECT_EQ(kywin::MessageBoxLog()[0].text, u"Installation 'Kyr Fixture' already run.");
  EXPECT_TRUE(Has(Log(), "Installation or deployment of product 'Kyr Fixture' already run.\r\n"));
  EXPECT_FALSE(Has(RecordText(), "msi install"));
}

TEST_F(InstallerTest, TransformIsAppendedWithItsQuotesDoubled) {
  // A quote is a legal character in a folder name here, and it forces the path to be escaped
  // inside the quoted property.
  const auto folder = folder_ / "a\"b";
  std::filesystem::create_directories(folder);
  // Moves the program after SetUp has placed it, so the settings, the package and the transform
  // are all looked up in the new folder.
  kywin::SetProgramFile(U16((folder / "setup.exe").string()));
  WriteBytes(folder / "setup.ini", "[Main]\r\nMsiPath=fixture.msi\r\nAdminNeed=0\r\nLangId=1049\r\n");
  std::filesystem::copy_file(kFixtures + "/full.msi", folder / "fixture.msi");
  // LangId=1049 selects the file by its number, and it is found beside the package.
  WriteBytes(folder / "1049.mst", "transform");
  EXPECT_EQ(Run("/i /passive X=1"), 0);
  // Inside the quoted value the folder a"b is written as a""b. The property follows the user's own
  // X=1 instead of replacing it, while the log line below shows the path with its single quote.
  const std::string expected = "X=1 TRANSFORMS=\"" + (folder_ / "a\"\"b").string() + "\\1049.mst\"";
  EXPECT_TRUE(Has(RecordText(), expected)) << RecordText();
  EXPECT_TRUE(Has(Log(), "LangId transform is " + folder.string() + "\\1049.mst\r\n"));
}

// The password of the database server never reaches the log, in the bootstrapper's lines or in
// Windows Installer's block, nor the mailed copy of it.
TEST_F(InstallerTest, PasswordsStayOutOfTheLogAndTheMail) {
  WriteBytes(folder_ / "setup.ini",
             "[Main]\r\nMsiPath=fixture.msi\r\nAdminNeed=0\r\nSendErrorLogTo=support@example.com\r\n");
  std::filesystem::copy_file(kFixtures + "/plain.msi", folder_ / "fixture.msi");
  // A failed install is what leads to the mail offer, and the Yes below sends the log, so the mail
  // can be examined as well.
  kywin::QueueMachineAnswer(u"msi 1603");
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  // Two spellings are covered: a bare value, and a quoted one with a space, where masking only up
  // to the space would leave 'Pw' behind.
  EXPECT_EQ(Run("/i /passive PGPASSWORD=S3cr3tPw DbPassword=\"Other Pw\" USER=ky"), 3);
  const std::string bytes = ReadBytes(Temp() / "Kyr Plain Setup (2022.12.11 20.57).log");
  const std::string log = U8(FromUtf16Le(bytes));
  // Each secret is looked for as plain bytes, as UTF-16 bytes and in the decoded text. The byte
  // searches also find text in another encoding or at an odd offset, which decoding would garble.
  for (const std::string secret : {"S3cr3tPw", "Other Pw"}) {
    EXPECT_FALSE(Has(bytes, secret));
    EXPECT_FALSE(Has(bytes, setuptest::Utf16Le(U16(secret))));
    EXPECT_FALSE(Has(log, secret));
    for (const std::string& line : Record()) {
      // Picks the lines that begin with 'mail '; the record's other lines are not checked for the
      // secrets here.
      if (line.rfind("mail ", 0) == 0) {
        EXPECT_FALSE(Has(line, secret)) << line;
      }
    }
  }
  // Setup's own line uses eight stars and the installer's block ten, because the two are masked by
  // different writers.
  EXPECT_TRUE(Has(log, "PGPASSWORD=******** DbPassword=******** USER=ky"));
  EXPECT_TRUE(Has(log, "Property(S): PGPASSWORD = **********"));
  // Setup passes the names on, so that Windows Installer also hides the values in the part of the
  // log it writes.
  EXPECT_TRUE(Has(RecordText(), "MsiHiddenProperties=\"PGPASSWORD;DbPassword\""));
  // Shows that a mail was really sent; without one, the search through the mail lines above would
  // pass with nothing to look at.
  EXPECT_TRUE(Has(RecordText(), "mail attach="));
}

TEST_F(InstallerTest, HiddenPropertiesJoinAnEarlierList) {
  // With no password property the command line comes back unchanged. Otherwise the earlier list is
  // cut out, which leaves two spaces before A=1, and its KEY is joined to PGPASSWORD in a single
  // list at the end.
  EXPECT_EQ(WithHiddenProperties(u"A=1"), u"A=1");
  EXPECT_EQ(WithHiddenProperties(u"PGPASSWORD=x MsiHiddenProperties=KEY A=1"),
            u"PGPASSWORD=x  A=1 MsiHiddenProperties=\"PGPASSWORD;KEY\"");
  EXPECT_EQ(QuotedPropertyValue(u"C:\\a\"b"), u"\"C:\\a\"\"b\"");
  // Case doesn't matter for the token or the property, and the value may be quoted. The token
  // needs its slash, and of the values tried only ReallySuppress counts; Suppress doesn't.
  EXPECT_TRUE(RestartSuppressed(u"/i /NoRestart", u""));
  EXPECT_TRUE(RestartSuppressed(u"/i", u"A=1 reboot=\"reallysuppress\""));
  EXPECT_FALSE(RestartSuppressed(u"/i norestart", u"REBOOT=Suppress"));
}

// A passive run's whole log, with the times and the folder masked.
TEST_F(InstallerTest, PassiveRunLogMatchesTheGolden) {
  WriteBytes(folder_ / "setup.ini", "[Main]\r\nMsiPath=fixture.msi\r\nAdminNeed=0\r\n" + Post("exit 0"));
  std::filesystem::copy_file(kFixtures + "/plain.msi", folder_ / "fixture.msi");
  EXPECT_EQ(Run("/i /passive"), 0);
  std::string log = U8(FromUtf16Le(ReadBytes(Temp() / "Kyr Plain Setup (2022.12.11 20.57).log")));
  log = std::regex_replace(log, std::regex(R"(\[\d{4}\.\d\d\.\d\d \d\d:\d\d:\d\d\])"), "[T]");
  std::string root = folder_.string();
  // Replaces the folder until it no longer occurs. The loop ends because the new text, ROOT,
  // doesn't contain the path being searched for.
  for (size_t at; (at = log.find(root)) != std::string::npos;)
    log.replace(at, root.size(), "ROOT");
  // The decoded text keeps its byte order mark, so the golden starts with it in UTF-8. Separators
  // differ on purpose: the package path is joined with a backslash, while the component's path
  // keeps the slash from its setting. The last line has no line break, and the comparison is
  // exact, so any change to the wording or order of the log must be made here too.
  const std::string golden = "\xEF\xBB\xBF"
                             "Setup.exe [T]: UILevel is set to 67\r\n"
                             "Setup.exe [T]: User LangId is 1033\r\n"
                             "Setup.exe [T]: Language transform for LangId 1033 not found, trying primary language\r\n"
                             "Setup.exe [T]: Primary LangId is 1033\r\n"
                             "Setup.exe [T]: Primary LangId transform not found\r\n"
                             "Setup.exe [T]: Calling MsiInstallProduct('ROOT\\fixture.msi') with command line: ''\r\n"
                             "\r\n\r\n"
                             "=== Logging started: Windows Installer stand-in ===\r\n"
                             "Action start: INSTALL.\r\n"
                             "Property(S): Manufacturer = Ky\r\n"
                             "Property(S): ProductLanguage = 1033\r\n"
                             "Property(S): ProductCode = {A4E3B2C1-5D6F-4708-9A1B-2C3D4E5F6071}\r\n"
                             "Property(S): ProductName = Kyr Plain\r\n"
                             "Property(S): ProductVersion = 1.0.0\r\n"
                             "Property(S): UpgradeCode = {B5F4C3D2-6E7A-4819-8B2C-3D4E5F607182}\r\n"
                             "MainEngineThread is returning 0\r\n"
                             "=== Logging stopped: Windows Installer stand-in ===\r\n"
                             "Setup.exe [T]: Installation 'ROOT\\fixture.msi' completed successfully.\r\n"
                             "\r\n"
                             "Setup.exe [T]: Try run postrequisites:\r\n"
                             "Setup.exe [T]: Run component 'Post'.\r\n"
                             "Setup.exe [T]: Process '\"ROOT/inst\" exit 0' completed. Exit code=0.\r\n"
                             "\r\n"
                             "Setup.exe [T]: Setup completed.";
  EXPECT_EQ(log, golden);
}

TEST_F(InstallerTest, CommandLineFromArgumentsSplitsBack) {
  // The arguments that are hard to quote: spaces with a trailing backslash, inner quotes, an empty
  // argument, backslashes right before a quote, a tab and letters outside ASCII. A backslash
  // before a quote has to be doubled, or it would escape the quote.
  const std::vector<std::vector<std::string>> cases = {
      {"setup", "/i", "/passive"},
      {"setup", "/a", "C:\\Program Files\\x\\"},
      {"setup", "A=say \"hi\"", "", "B=\\\\server\\share\\\"", "tab\there"},
      {"setup", "Ünï", "kyr=Кир"},
  };
  for (const auto& args : cases) {
    // Holds pointers into the strings of args, which outlive the call. No null entry ends the
    // list, so the count is passed along.
    std::vector<const char*> argv;
    for (const std::string& a : args)
      argv.push_back(a.c_str());
    const std::u16string line = JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    // JoinCommandLine leaves out the program name, so one is put back to make the positions line
    // up with args again.
    const std::vector<std::u16string> split = kywin::SplitWindowsCommandLine(u"setup " + line);
    ASSERT_EQ(split.size(), args.size()) << U8(line);
    // Starts at 1 because element 0 is the name the test added itself.
    for (size_t i = 1; i < args.size(); ++i)
      EXPECT_EQ(U8(split[i]), args[i]) << U8(line);
  }
}

} // namespace
