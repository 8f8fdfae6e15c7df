// The prerequisite dialog and the download page at full UI, driven by queued user actions.
#include "PeFixture.h"
#include "SetupFixture.h"

#include "PrerequisiteDialogs.h"
#include "SetupLog.h"

using setuptest::FromUtf16Le;
using setuptest::Has;
using setuptest::kChild;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

// Fixture for tests that write a setup.ini into folder_, queue the user's actions and message box
// answers, and then call RunPrerequisites. The queueing has to come first, because the call
// returns only after the dialog is done.
class DialogsTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    kywin::SetProgramFile(U16((folder_ / "setup.exe").string()));
    GetSetupContext().logPath = U16((Temp() / "setup.log").string());
    GetSetupContext().uiLevel = kUiLevelFull;
    // copy_file without an overwrite option throws when the target exists, so each SetUp, also one
    // repeated inside a test, needs a folder that holds no inst yet. Section() points InstPath at
    // this copy.
    std::filesystem::copy_file(kChild, folder_ / "inst");
  }
  // Converts the UTF-16 log to UTF-8 for the substring checks. A log that was never written reads
  // as an empty string, so a check that something was not logged also passes when there is no log
  // file.
  std::string Log() {
    return std::filesystem::exists(Temp() / "setup.log") ? U8(FromUtf16Le(ReadBytes(Temp() / "setup.log"))) : "";
  }
  // Builds one ini section; index fills the number in PreReq%d, the pattern handed to
  // RunPrerequisites. Section(0, "First", "exit 0") gives [PreReq0] with the installer arguments
  // "#InstPath#" exit 0. FilePath names a file that no test here creates, so the component counts
  // as missing. Each line in extra must end with its own line break, because sections are simply
  // joined.
  static std::string Section(int index, const std::string& name, const std::string& actions,
                             const std::string& extra = "") {
    return "[PreReq" + std::to_string(index) + "]\r\nName=" + name +
           "\r\nInstPath=#Root#/inst\r\nInstParams=\"#InstPath#\" " + actions +
           "\r\nFilePath=#Root#/gone.dll\r\nAdminNeed=0\r\n" + extra;
  }
  static kywin::UiAction Act(kywin::UiKind kind, UINT dialog, int control, int value = 0, int value2 = 0,
                             std::u16string text = {}) {
    kywin::UiAction a;
    a.kind = kind;
    a.target.dialog = dialog;
    a.target.control = control;
    a.value = value;
    a.value2 = value2;
    a.text = std::move(text);
    return a;
  }
  // The texts the user saw in the dialog at each print action, one dump per print.
  static std::vector<std::string> Prints() {
    std::vector<std::string> dumps;
    std::string current;
    bool inside = false;
    // Consecutive lines that start with "print " form one dump, and any other line closes it. For
    // example, two print lines, a click line and one more print line give two dumps. Two print
    // actions with no other log line between them would merge into one.
    for (const std::u16string& line : kywin::UiLog()) {
      const std::string l = U8(line);
      if (l.rfind("print ", 0) == 0) {
        if (!inside)
          current.clear();
        inside = true;
        // The "print " prefix stays on each line, so expected texts that span several lines must
        // contain it too.
        current += l + "\n";
      } else if (inside) {
        dumps.push_back(current);
        inside = false;
      }
    }
    // A dump at the very end of the log has no later line to close it, so it is added here.
    if (inside)
      dumps.push_back(current);
    return dumps;
  }
};

struct DialogCase {
  const char* name;
  std::string ini;
  std::vector<kywin::UiAction> actions;
  std::vector<int> answers;        // message boxes
  // The table expects 1 when setup goes on, 2 when the dialog is cancelled and 0 when the user
  // declines to continue after a failed component.
  int answer;                      // of the pass
  std::vector<std::string> prints; // parts of each print, in order (one string per print)
  std::vector<std::string> logs;
  std::vector<std::string> notLogged;
};

TEST_F(DialogsTest, PrerequisiteDialogByTable) {
  using K = kywin::UiKind;
  const auto print = Act(K::Print, IDD_PREREQUISITES, 0);
  const auto ok = Act(K::Click, IDD_PREREQUISITES, IDOK);
  const auto cell0 = Act(K::Cell, IDD_PREREQUISITES, IDC_COMPONENTS, 0, 0);
  // The button text shows whether anything is selected. A component without an Optional key is
  // fixed, so a click on its cell leaves "&Install". With Optional=0 it starts unticked and shows
  // "Co&ntinue", and the click turns that into "&Install". Exit 3010 is no failure here: that row
  // expects 1 and queues no message box answers.
  const std::vector<DialogCase> cases = {
      {"AllFixedRunAndGoOn",
       Section(0, "First", "exit 0") + Section(1, "Second", "exit 3010"),
       {print, cell0, print, ok},
       {},
       1,
       {"&Install", "&Install"},
       {"Run component 'First'", "Run component 'Second'", "Installed prerequisites:"},
       {}},
      {"OptionalUntickedTickedByMouse",
       Section(0, "Opt", "exit 0", "Optional=0\r\n"),
       {print, cell0, print, ok},
       {},
       1,
       {"Co&ntinue", "&Install"},
       {"Run component 'Opt'"},
       {}},
      {"SpaceLeavesTheText",
       Section(0, "Opt", "exit 0", "Optional=0\r\n"),
       {print, Act(K::Type, IDD_PREREQUISITES, IDC_COMPONENTS, 0, 0, u" "), print,
        Act(K::Click, IDD_PREREQUISITES, IDCANCEL)},
       {},
       2,
       {"Co&ntinue", "Co&ntinue"},
       {},
       {"Run component"}},
      {"OptionalLeftUntickedRunsNothing",
       Section(0, "Opt", "exit 0", "Optional=0\r\n"),
       {ok},
       {},
       1,
       {},
       {},
       {"Run component"}},
      {"UninstallStepHeaderAndPrefixes",
       Section(0, "Old", "exit 0", "IsUninstall=1\r\nOptional=1\r\n") + Section(1, "New", "exit 0", "Optional=1\r\n"),
       {print, Act(K::Click, IDD_PREREQUISITES, IDCANCEL)},
       {},
       2,
       {"Product setup requires the following steps to be executed:"},
       {"Installetion of prerequisites canceled by user.\r\n"},
       {"Run component"}},
      {"FailureAnsweredNo",
       Section(0, "Broken", "exit 1603"),
       {ok},
       {IDOK, IDNO},
       0,
       {},
       {"Setup was unable to install"},
       {}},
      {"FailureAnsweredYes", Section(0, "Broken", "exit 1603"), {ok}, {IDOK, IDYES}, 1, {}, {}, {}},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp once, so tearing down first keeps the calls paired,
    // and its own final TearDown matches the last row. Each row needs the UI log and the setup log
    // to start empty, or its counts and absence checks would see earlier rows.
    TearDown();
    SetUp();
    WriteBytes(folder_ / "setup.ini", c.ini);
    for (const auto& a : c.actions)
      kywin::QueueUi(a);
    // Answers are queued in the order the boxes appear: for a failed installer first the error
    // box, then the question whether to continue.
    for (int a : c.answers)
      kywin::PushAnswer(kywin::AnswerKind::MessageBox, a);
    bool reboot = false;
    EXPECT_EQ(RunPrerequisites(u"PreReq%d", reboot, u"Product", u"Product (1.0) Setup"), c.answer);
    const std::vector<std::string> prints = Prints();
    // The loop below indexes both lists with the same i, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(prints.size(), c.prints.size());
    for (size_t i = 0; i < prints.size(); ++i)
      EXPECT_TRUE(Has(prints[i], c.prints[i])) << c.prints[i] << "\n" << prints[i];
    const std::string log = Log();
    for (const std::string& part : c.logs)
      EXPECT_TRUE(Has(log, part)) << part << "\n" << log;
    for (const std::string& part : c.notLogged)
      EXPECT_FALSE(Has(log, part)) << part;
    // No window may outlive the call, whether the dialog was confirmed or cancelled.
    EXPECT_EQ(kywin::Live().windows, 0);
  }
}

// A probe's note (the print splits its lines): a backslash and n make a line break, a backslash before anything else
// goes with that character, and the box is hidden when no component has a note.
TEST_F(DialogsTest, NotesFromTheProbe) {
  const std::string probe = "RunExeCond=\"" + (folder_ / "inst").string() + "\" raw 615C6E625C7163 exit 3\r\n";
  const struct {
    std::string ini;
    std::string shown;
  } cases[] = {
      {"[PreReq0]\r\nName=Quorvix Db\r\nInstPath=#Root#/inst\r\nAdminNeed=0\r\n" + probe,
       "10013 EDIT \"a\r\nprint bc\""},
      {Section(0, "Plain", "exit 0"), "10013 EDIT \"\" hidden"},
  };
  // The first row expects one box with two lines, a and bc; "print " stands between them because
  // each printed line carries the prefix. The second row has no RunExeCond, so its box is empty
  // and hidden.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    TearDown();
    SetUp();
    WriteBytes(folder_ / "setup.ini", c.ini);
    kywin::QueueUi(Act(kywin::UiKind::Print, IDD_PREREQUISITES, 0));
    kywin::QueueUi(Act(kywin::UiKind::Click, IDD_PREREQUISITES, IDCANCEL));
    bool reboot = false;
    EXPECT_EQ(RunPrerequisites(u"PreReq%d", reboot, u"Product", u"Caption"), 2);
    const std::vector<std::string> prints = Prints();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_TRUE(Has(prints[0], c.shown)) << prints[0];
    // This looks at the whole dump, not just the note, so a path with backslashes shown anywhere
    // in the dialog would fail it as well.
    EXPECT_FALSE(Has(prints[0], "\\")) << prints[0];
  }
}

TEST_F(DialogsTest, FailureQuestionListsTheMissingComponent) {
  WriteBytes(folder_ / "setup.ini", Section(0, "Broken", "exit 1603") + Section(1, "Fine", "exit 0"));
  kywin::QueueUi(Act(kywin::UiKind::Click, IDD_PREREQUISITES, IDOK));
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDOK);
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  bool reboot = false;
  EXPECT_EQ(RunPrerequisites(u"PreReq%d", reboot, u"Product", u"Caption"), 0);
  const auto boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, u"Installation Error");
  EXPECT_NE(boxes[0].owner, nullptr) << "owned by the dialog";
  // 'Fine' is listed although its installer would exit with 0, so the question covers more than
  // the component that failed.
  EXPECT_EQ(boxes[1].text, u"Not installed component(s):\n - 'Broken'\n - 'Fine'\n\nDo you want to continue product "
                           u"installation?");
  EXPECT_EQ(boxes[1].caption, u"Caption");
}

TEST_F(DialogsTest, DownloadPage) {
  // The installer file is missing and a download page is named: the page is offered.
  const std::string section = "[PreReq0]\r\nName=Runtime\r\nUrl=https://example.com/runtime\r\n"
                              "InstPath=#Root#/runtime.exe\r\nFilePath=#Root#/gone.dll\r\nAdminNeed=0\r\n";
  struct Case {
    const char* name;
    std::string url;
    std::vector<kywin::UiAction> actions;
    bool errorLogged;
    std::string shell; // a part of the shell record, or empty for none
    std::string refusal;
  };
  using K = kywin::UiKind;
  const auto recheck = Act(K::Click, IDD_DOWNLOAD, IDOK);
  const auto cancel = Act(K::Click, IDD_DOWNLOAD, IDCANCEL);
  const auto link = Act(K::Click, IDD_DOWNLOAD, IDC_LINK);
  // Nothing creates runtime.exe, so Recheck finds it still missing and the page stays open until
  // the cancel that follows. In the last two rows the link click must reach the log as a refusal
  // and not the shell.
  const std::vector<Case> cases = {
      {"RecheckKeepsItOpenCancelEnds", "https://example.com/runtime", {recheck, cancel}, true, "", ""},
      {"LinkOpensTheWebPage", "https://example.com/runtime", {link, cancel}, true, "https://example.com/runtime", ""},
      {"FileUrlRefused", "file:///etc/passwd", {link, cancel}, true, "", "is no http or https address"},
      {"ProgramRefused", "C:\\Windows\\System32\\calc.exe", {link, cancel}, true, "", "is no http or https address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    std::string ini = section;
    // 27 is the length of the address being replaced, so the two must change together.
    ini.replace(ini.find("https://example.com/runtime"), 27, c.url);
    WriteBytes(folder_ / "setup.ini", ini);
    // The queue follows the order of the dialogs: OK in the first one starts the run, which then
    // opens the download page where the remaining actions apply.
    kywin::QueueUi(Act(K::Click, IDD_PREREQUISITES, IDOK));
    kywin::QueueUi(Act(K::Print, IDD_DOWNLOAD, 0));
    for (const auto& a : c.actions)
      kywin::QueueUi(a);
    // One answer is enough, for the question whether to continue; No makes the call return 0. A
    // failing installer needs two, because an error box comes first.
    kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
    bool reboot = false;
    EXPECT_EQ(RunPrerequisites(u"PreReq%d", reboot, u"Product", u"Caption"), 0);
    const std::vector<std::string> prints = Prints();
    ASSERT_FALSE(prints.empty());
    EXPECT_TRUE(Has(prints[0], "Installation package for component 'Runtime'  is missing.")) << prints[0];
    EXPECT_TRUE(Has(prints[0], "'Runtime' download page")) << prints[0];
    EXPECT_TRUE(Has(prints[0], "&Recheck")) << prints[0];
    const std::string log = Log();
    EXPECT_EQ(Has(log, "Prerequisite 'Runtime' not installed."), c.errorLogged) << log;
    std::string record; // what was handed to the shell
    for (const auto& l : kywin::UiLog())
      record += U8(l) + "\n";
    // With no shell text expected, the UI log must hold no shell record at all, so an address that
    // was refused but still opened would be noticed.
    if (c.shell.empty()) {
      EXPECT_FALSE(Has(record, "shell ")) << record;
    } else {
      EXPECT_TRUE(Has(record, c.shell)) << record;
    }
    if (!c.refusal.empty()) {
      EXPECT_TRUE(Has(log, c.refusal)) << log;
    }
  }
}

TEST_F(DialogsTest, WebAddresses) {
  EXPECT_TRUE(IsWebAddress(u"https://example.com/x?y=1"));
  EXPECT_TRUE(IsWebAddress(u"HTTP://example.com"));
  // The scheme matches in either case, but it must be http or https and something must follow it.
  // A blank or a double quote later in the address is enough to reject it.
  for (const char16_t* bad : {u"", u"http://", u"ftp://example.com", u"file:///c:/x", u"C:\\x.exe",
                              u"https://example.com/a b", u"https://x\"y", u"javascript:alert(1)"})
    EXPECT_FALSE(IsWebAddress(bad)) << U8(bad);
}

} // namespace
