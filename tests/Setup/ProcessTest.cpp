// Starting components and probes with a small real child program (setup_child): the Windows
// command-line split, exit codes and their error texts, elevation, the message pump during the
// wait, the password options copy and the probes' output.
#include "SetupFixture.h"

#include "ProcessRunner.h"
#include "SetupLog.h"

#include <kywin/winsys.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

using setuptest::Argument;
using setuptest::FromUtf16Le;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

const std::string kProcessChild = std::string(KY_BIN_DIR) + "/setup_child";

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(ReadBytes(file));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

class ProcessTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    GetSetupContext().logPath = U16((Temp() / "setup.log").string());
    GetSetupContext().uiLevel = kUiLevelFull;
  }
  std::u16string Log() { return FromUtf16Le(ReadBytes(Temp() / "setup.log")); }
  // A command running the child with these actions.
  static std::u16string Child(const std::string& actions) { return U16("\"" + kProcessChild + "\" " + actions); }
  std::vector<std::filesystem::path> TempCopies() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(Temp()))
      if (entry.path().filename().string().rfind("NSE", 0) == 0)
        found.push_back(entry.path());
    return found;
  }
};

TEST(SplitWindowsCommandLine, FollowsTheRuntimeRules) {
  // The C runtime's documented examples, after a program name.
  struct Case {
    const char16_t* line;
    std::vector<std::u16string> args;
  };
  const Case cases[] = {
      {u"p \"a b c\" d e", {u"p", u"a b c", u"d", u"e"}},
      {u"p \"ab\\\"c\" \"\\\\\" d", {u"p", u"ab\"c", u"\\", u"d"}},
      {u"p a\\\\\\b d\"e f\"g h", {u"p", u"a\\\\\\b", u"de fg", u"h"}},
      {u"p a\\\\\\\"b c d", {u"p", u"a\\\"b", u"c", u"d"}},
      {u"p a\\\\\\\\\"b c\" d e", {u"p", u"a\\\\b c", u"d", u"e"}},
      {u"p a\"b\"\" c d", {u"p", u"ab\" c d"}},
      {u"\"C:\\Program Files\\x.exe\" /q", {u"C:\\Program Files\\x.exe", u"/q"}},
      {u"C:\\x\\\"y z", {u"C:\\x\\\"y", u"z"}}, // the program takes no escapes
      {u"p \t ", {u"p"}},
      {u"p \"\"", {u"p", u""}},
      {u"", {u""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kywin::SplitWindowsCommandLine(c.line), c.args) << U8(c.line);
  for (const char16_t* arg : {u"plain", u"a b", u"", u"q\"uote", u"tail\\", u"sp ace\\", u"\\\\\"x"})
    EXPECT_EQ(kywin::SplitWindowsCommandLine(u"p " + kywin::QuoteWindowsArgument(arg)),
              (std::vector<std::u16string>{u"p", arg}))
        << U8(arg);
}

TEST_F(ProcessTest, ArgumentsReachTheChildWithoutAShell) {
  const auto file = Temp() / "args.txt";
  const std::u16string command =
      Child("args " + Argument(file) + " \"two words\" $(id) ';' a\\\\\\\"b \"x\"\"y\" `z` |more");
  EXPECT_EQ(RunProcess(command), 0u);
  const std::vector<std::string> expected = {"args",   file.string(), "two words", "$(id)", "';'",
                                             "a\\\"b", "x\"y",        "`z`",       "|more"};
  EXPECT_EQ(Lines(file), expected);
  EXPECT_NE(U8(Log()).find("completed. Exit code=0."), std::string::npos);
}

TEST_F(ProcessTest, ExitCodesGiveTheErrorTexts) {
  struct Case {
    UINT exitCode;
    const char16_t* errorText; // left as it was: "before"
  };
  const Case cases[] = {
      {0, u"before"},
      {3010, u"before"},
      {1641, u"before"},
      {2, u"Setup was unable to find the file\n'%s'."},
      {1603, u"Setup was unable to install\n'%s'."},
      {300, u"Setup was unable to install\n'%s'."},
  };
  for (const Case& c : cases) {
    PrerequisiteItem item;
    item.name = u"Child";
    item.instPath = U16(kProcessChild);
    item.instParams = Child("exit " + std::to_string(c.exitCode));
    std::u16string error = u"before";
    EXPECT_EQ(RunComponent(item, error), c.exitCode);
    EXPECT_EQ(error, FormatText(c.errorText, item.instParams.c_str())) << c.exitCode;
  }
  PrerequisiteItem missing;
  missing.instPath = U16((folder_ / "absent.exe").string());
  std::u16string error;
  EXPECT_EQ(RunComponent(missing, error), 2u);
  EXPECT_EQ(error, FormatText(u"Setup was unable to find the file\n'%s'.", (u"\"" + missing.instPath + u"\"").c_str()));
  EXPECT_NE(U8(Log()).find("::CreateProcess('\"" + U8(missing.instPath) + "\"') failed. Error=2."), std::string::npos);
}

TEST_F(ProcessTest, SplitRefusesCommandsWithoutQuotes) {
  std::u16string program, arguments;
  EXPECT_TRUE(SplitCommandLine(u"MsiExec /i \"a b.msi\"", program, arguments));
  EXPECT_EQ(program, u"MsiExec");
  EXPECT_EQ(arguments, u"/i \"a b.msi\"");
  EXPECT_FALSE(SplitCommandLine(u"msiexec", program, arguments));
  EXPECT_FALSE(SplitCommandLine(u"C:\\x.exe /q", program, arguments));
  EXPECT_FALSE(SplitCommandLine(u"\"C:\\x.exe /q", program, arguments));
  EXPECT_EQ(RunProcess(u"C:\\x.exe /q"), 160u);
  const std::string log = U8(Log());
  EXPECT_NE(log.find("Invalid command line:msiexec. Parameter missing."), std::string::npos);
  EXPECT_NE(log.find("Invalid command line:C:\\x.exe /q. First double quote missing."), std::string::npos);
  EXPECT_NE(log.find("Second double quote missing."), std::string::npos);
}

TEST_F(ProcessTest, MsiexecRunsFromTheSystemFolderOnly) {
  const auto system = folder_ / "System32";
  const auto current = folder_ / "current";
  std::filesystem::create_directories(system);
  std::filesystem::create_directories(current);
  std::filesystem::copy_file(kProcessChild, system / "msiexec.exe");
  // A planted msiexec in the current folder is never run.
  WriteBytes(current / "msiexec.exe", "#!/bin/sh\ntouch planted\n");
  std::filesystem::permissions(current / "msiexec.exe", std::filesystem::perms::owner_all);
  Facts([&](kywin::MachineFacts& f) { f.systemDirectory = U16(system.string()); });
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(current);
  const auto file = Temp() / "msi-args.txt";
  EXPECT_EQ(RunProcess(U16("msiexec /i pkg.msi args " + Argument(file))), 0u);
  EXPECT_EQ(RunProcess(U16("msiexec\\..\\x /i")), 160u);
  std::filesystem::current_path(here);
  EXPECT_FALSE(std::filesystem::exists(current / "planted"));
  EXPECT_EQ(Lines(file), (std::vector<std::string>{"/i", "pkg.msi", "args", file.string()}));
  const std::vector<std::u16string> record = kywin::MachineRecord();
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.back(), U16("start \"" + system.string() + "\\msiexec.exe\" /i pkg.msi args " + Argument(file)));
}

TEST_F(ProcessTest, ElevatedRunsAreRecordedAndMayBeRefused) {
  PrerequisiteItem item;
  item.name = u"Elevated";
  item.runAs = 1;
  item.instPath = U16(kProcessChild);
  item.instParams = Child("exit 3010");
  std::u16string error = u"before";
  EXPECT_EQ(RunComponent(item, error), 3010u);
  EXPECT_EQ(error, u"before");
  std::vector<std::u16string> record = kywin::MachineRecord();
  ASSERT_GE(record.size(), 2u);
  EXPECT_EQ(record[record.size() - 2], U16("runas " + kProcessChild + " exit 3010"));
  EXPECT_NE(U8(Log()).find("Process " + kProcessChild + "('exit 3010') completed. Exit code=3010."), std::string::npos);

  kywin::QueueMachineAnswer(u"runas cancel");
  EXPECT_EQ(RunComponent(item, error), 1223u);
  EXPECT_EQ(error, FormatText(u"Setup was unable to install\n'%s'.", item.instParams.c_str()));
  EXPECT_NE(U8(Log()).find("::ShellExecuteEx('" + kProcessChild + "' 'exit 3010') failed. Error=1223."),
            std::string::npos);
  record = kywin::MachineRecord();
  EXPECT_EQ(record.back(), U16("runas refused " + kProcessChild));
}

std::filesystem::path gDoneFile, gReleaseFile;
std::vector<bool> gChildRunning; // whether the child had not yet finished when a message came

// The child ends only once both messages were handled: it waits for the file the second makes.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 1) {
    gChildRunning.push_back(!std::filesystem::exists(gDoneFile));
    if (gChildRunning.size() == 2)
      std::ofstream(gReleaseFile) << "go";
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(ProcessTest, PostedMessagesAreHandledWhileTheChildRuns) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = u"KyProcessTestWindow";
  ASSERT_TRUE(RegisterClassW(&wc));
  HWND window = CreateWindowExW(0, wc.lpszClassName, u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  gDoneFile = Temp() / "done.txt";
  gReleaseFile = Temp() / "release.txt";
  gChildRunning.clear();
  PostMessageW(window, WM_APP + 1, 0, 0);
  PostMessageW(window, WM_APP + 1, 0, 0);
  EXPECT_EQ(RunProcess(Child("waitfor " + Argument(gReleaseFile) + " args " + Argument(gDoneFile) + " exit 7")), 7u);
  EXPECT_EQ(gChildRunning, (std::vector<bool>{true, true}));
  EXPECT_TRUE(std::filesystem::exists(gDoneFile));
  DestroyWindow(window);
}

TEST_F(ProcessTest, MacroValuesKeepTheArgumentBoundaries) {
  struct Case {
    const char16_t* command;
    const char16_t* value;
    const char16_t* expanded; // nullptr: refused
  };
  const Case cases[] = {
      {u"#Root#\\x.exe /q", u"/opt/a b", u"\"/opt/a b\"\\x.exe /q"},
      {u"\"#Root#\\x.exe\" /q", u"/opt/a b", u"\"/opt/a b\\x.exe\" /q"},
      {u"\"#Root#\" /q", u"/opt/ab", u"\"/opt/ab\" /q"},
      {u"x /d=#Root#", u"/opt/a b\\", u"x /d=\"/opt/a b\\\\\""},
      {u"x \\\"#Root#", u"a b", u"x \\\"\"a b\""}, // an escaped quote opens nothing
      {u"#ROOT# #Root#", u"v", u"#ROOT# v"},
      {u"x #Root#", u"a\"b", nullptr},
  };
  for (const Case& c : cases) {
    std::u16string command = c.command;
    const bool ok = ExpandCommandMacros(command, {{u"#Root#", c.value}});
    EXPECT_EQ(ok, c.expanded != nullptr) << U8(c.command);
    if (ok) {
      EXPECT_EQ(command, c.expanded) << U8(c.command);
    }
  }
  // The program path with a blank stays one argument for the child.
  const auto spaced = folder_ / "a b";
  std::filesystem::create_directories(spaced);
  std::filesystem::copy_file(kProcessChild, spaced / "child");
  PrerequisiteItem item;
  item.name = u"Spaced";
  item.instPath = U16((spaced / "child").string());
  const auto file = Temp() / "spaced.txt";
  item.instParams = U16("#InstPath# args " + Argument(file));
  std::u16string error;
  EXPECT_EQ(RunComponent(item, error), 0u);
  EXPECT_EQ(Lines(file), (std::vector<std::string>{"args", file.string()}));
  item.instPath = u"/opt/x\"y";
  EXPECT_EQ(RunComponent(item, error), 160u);
  EXPECT_EQ(error, FormatText(u"Setup was unable to install\n'%s'.", item.instParams.c_str()));
  EXPECT_NE(U8(Log()).find("The value of #InstPath# holds a double quote."), std::string::npos);
}

TEST_F(ProcessTest, TheOptionsCopyIsNeverWrittenThroughALinkPutAtItsName) {
  // The options file is a fifo, so the copy waits on it: while it waits, a link to the user's file
  // is put at the copy's name, and only then are the options given.
  const auto component = folder_ / "pg";
  std::filesystem::create_directories(component);
  const auto fifo = component / "opts.ini", notes = Temp() / "notes.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC); // a writer the copy's read waits on
  ASSERT_GE(writer, 0);
  WriteBytes(notes, "keep");
  std::thread swap([&] {
    std::vector<std::filesystem::path> made;
    while ((made = TempCopies()).empty())
      std::this_thread::yield();
    std::filesystem::remove(made[0]);
    std::filesystem::create_symlink(notes, made[0]);
    const std::string options = "[options]\r\nPort=5432\r\n";
    EXPECT_EQ(::write(writer, options.data(), options.size()), static_cast<ssize_t>(options.size()));
    ::close(writer);
  });
  PrerequisiteItem item;
  item.instPath = U16((component / "installer").string());
  item.instParams = u"\"#InstPath#\" /init=opts.ini";
  EXPECT_FALSE(CopyOptionsFileWithPassword(item, u"s3cret"));
  swap.join();
  EXPECT_EQ(ReadBytes(notes), "keep");
  EXPECT_TRUE(item.passwordFile.empty());
  EXPECT_TRUE(TempCopies().empty()) << "the link at the copy's name is removed, not what it names";
  std::filesystem::remove(fifo);
}

TEST_F(ProcessTest, PasswordGoesThroughATemporaryOptionsCopy) {
  const auto component = folder_ / "pg";
  std::filesystem::create_directories(component);
  std::filesystem::copy_file(kProcessChild, component / "installer");
  const std::string options = "[options]\r\nPort=5432\r\n";
  WriteBytes(component / "opts.ini", options);
  const auto seen = Temp() / "seen.ini";
  PrerequisiteItem item;
  item.name = u"Database";
  item.instPath = U16((component / "installer").string());
  item.instParams = U16("\"#InstPath#\" copyinit " + Argument(seen) + " /init=opts.ini");
  GetSetupContext().properties = u"ALLUSERS=1 PGPASSWORD=s3cret";
  std::u16string error;
  EXPECT_EQ(RunComponent(item, error), 0u);
  const std::string copy = ReadBytes(seen);
  EXPECT_NE(copy.find("Port=5432"), std::string::npos);
  EXPECT_NE(copy.find("Password=s3cret"), std::string::npos);
  EXPECT_NE(copy.find("Servicepassword=s3cret"), std::string::npos);
  EXPECT_EQ(ReadBytes(component / "opts.ini"), options);
  EXPECT_TRUE(TempCopies().empty());
  EXPECT_TRUE(item.passwordFile.empty());
  const std::string log = U8(Log());
  EXPECT_EQ(log.find("s3cret"), std::string::npos);
  EXPECT_NE(log.find("Key='Password' Value='********'"), std::string::npos);
  EXPECT_NE(log.find("Key='Servicepassword' Value='********'"), std::string::npos);

  // The copy is the run's own file, readable by its user only, and the only file removed.
  PrerequisiteItem direct;
  direct.instPath = item.instPath;
  direct.instParams = u"\"#InstPath#\" /init=opts.ini";
  PreparePasswordFile(direct);
  ASSERT_FALSE(direct.passwordFile.empty());
  // The copy's path is one argument, whatever folder it lies in.
  EXPECT_EQ(kywin::SplitWindowsCommandLine(direct.instParams),
            (std::vector<std::u16string>{u"#InstPath#", u"/init=" + direct.passwordFile}));
  struct stat st {};
  ASSERT_EQ(stat(U8(direct.passwordFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  RemovePasswordFile(direct);
  EXPECT_TRUE(TempCopies().empty());
  EXPECT_TRUE(std::filesystem::exists(component / "opts.ini"));

  // A copy that fails leaves no file behind, and the options file named by the command stays.
  PrerequisiteItem failing;
  failing.instPath = item.instPath;
  failing.instParams = U16("\"#InstPath#\" /init=" + (component / "opts.ini").string());
  std::filesystem::remove(component / "opts.ini");
  WriteBytes(folder_ / "keep.ini", "x");
  failing.instParams = U16("\"#InstPath#\" /init=../keep-missing.ini");
  EXPECT_FALSE(CopyOptionsFileWithPassword(failing, u"pw"));
  EXPECT_TRUE(TempCopies().empty());
  failing.instParams = U16("\"#InstPath#\" /init=" + (folder_ / "keep.ini").string());
  RemovePasswordFile(failing);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "keep.ini"));
}

TEST_F(ProcessTest, WithoutPasswordTheCommandIsUnchanged) {
  const auto file = Temp() / "plain.txt";
  PrerequisiteItem item;
  item.name = u"Plain";
  item.instPath = U16(kProcessChild);
  item.instParams = U16("\"#InstPath#\" args " + Argument(file) + " /init=opts.ini");
  GetSetupContext().properties = u"ALLUSERS=1 PGPASSWORD=";
  std::u16string error;
  EXPECT_EQ(RunComponent(item, error), 0u);
  EXPECT_EQ(Lines(file), (std::vector<std::string>{"args", file.string(), "/init=opts.ini"}));
  EXPECT_TRUE(TempCopies().empty());
}

TEST_F(ProcessTest, UpdateWithoutUpdateParametersIsRefused) {
  PrerequisiteItem item;
  item.name = u"Upd";
  item.instPath = U16(kProcessChild);
  item.updateMode = true;
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDOK);
  std::u16string error;
  EXPECT_EQ(RunComponent(item, error), 87u);
  const auto boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u"Installation Error");
  EXPECT_NE(boxes[0].text.find(u"'Upd'"), std::u16string::npos);
  item.updateParams = Child("exit 5");
  EXPECT_EQ(RunComponent(item, error), 5u);
}

TEST_F(ProcessTest, InstallerDigestMustMatchWhenGiven) {
  PrerequisiteItem item;
  item.name = u"Signed";
  item.instPath = U16((folder_ / "inst").string());
  std::filesystem::copy_file(kProcessChild, folder_ / "inst");
  item.instParams = u"\"#InstPath#\" exit 0";
  // SHA-256 of the empty text, known from the standard.
  WriteBytes(folder_ / "empty", "");
  EXPECT_EQ(FileSha256(U16((folder_ / "empty").string())),
            u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  item.instSha256 = u"E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
  std::u16string error;
  EXPECT_EQ(RunComponent(item, error), 13u);
  EXPECT_EQ(error, FormatText(u"Setup was unable to install\n'%s'.", (u"\"" + item.instPath + u"\" exit 0").c_str()));
  const std::string log = U8(Log());
  EXPECT_NE(log.find("asks for 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'"), std::string::npos);
  EXPECT_EQ(log.find("Run component 'Signed'"), std::string::npos);
  item.instSha256 = FileSha256(item.instPath);
  EXPECT_EQ(RunComponent(item, error), 0u);
}

TEST_F(ProcessTest, ProbesAnswerTheirOutput) {
  struct Case {
    std::string actions;
    DWORD exitCode;
    std::u16string text;
  };
  const std::string stdinFile = (Temp() / "stdin.txt").string();
  const Case cases[] = {
      {"print \" 12.4.1\\n\" exit 3", 3, u"12.4.1"},
      {"stderr oops exit 1", 1, u"oops"},
      {"bytes 1048576", 0, std::u16string(kMaxProbeOutput, u'x')},
      {"raw ff41c3 exit 2", 2, u"\uFFFDA\uFFFD"},
      {"stdin " + Argument(stdinFile), 0, u""},
  };
  for (const Case& c : cases) {
    std::u16string text = u"old";
    DWORD exitCode = 99;
    EXPECT_TRUE(RunExe::Function(Child(c.actions), text, exitCode)) << c.actions;
    EXPECT_EQ(exitCode, c.exitCode) << c.actions;
    EXPECT_EQ(text, c.text) << c.actions;
  }
  EXPECT_EQ(ReadBytes(stdinFile), "0"); // the null device
  std::u16string text;
  DWORD exitCode = 0;
  EXPECT_FALSE(RunExe::Function(u"probe.exe --version", text, exitCode));
  EXPECT_NE(U8(Log()).find("RunExe::Function CreateProcess('probe.exe --version') failed. Error(2)"),
            std::string::npos);
}

} // namespace
