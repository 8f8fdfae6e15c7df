// The offer to mail the log and the mail handed to the Simple MAPI stand-in.
#include "SetupFixture.h"

#include "LogMail.h"
#include "SetupLog.h"

using setuptest::FromUtf16Le;
using setuptest::Has;
using setuptest::ReadBytes;
using setuptest::SetupTest;
using setuptest::U16;
using setuptest::U8;
using setuptest::WriteBytes;

namespace {

// The fixture starts from a run that already has a log of its own, so each test only sets the
// address and the user's answer, calls Offer, and reads the log and the mail lines.
class LogMailTest : public SetupTest {
protected:
  void SetUp() override {
    SetupTest::SetUp();
    kywin::SetProgramFile(U16((folder_ / "setup.exe").string()));
    // The mail's note quotes this file name, while the box and the attachment use the full path.
    logPath_ = Temp() / "Widget (5) Setup (2022.12.11 20.57).log";
    GetSetupContext().logPath = U16(logPath_.string());
    GetSetupContext().uiLevel = kUiLevelFull;
    // The log setup wrote itself, as every run that offers it has.
    LogText(u"Setup began\r\n", false);
  }
  void TearDown() override {
    // Both switches outlive a single test, so they are reset here even if a test stopped at an
    // ASSERT. The missing-entry test relies on this for MAPILogoff.
    kywin::SetModuleAbsent(u"MAPI32", false);
    kywin::SetProcAbsent(u"MAPI32", "MAPILogoff", false);
    SetupTest::TearDown();
  }
  void Address(const std::string& address) {
    WriteBytes(folder_ / "setup.ini", "[Main]\r\nSendErrorLogTo=" + address + "\r\n");
  }
  // Tests delete the log between steps, so a missing file reads as empty text instead of an error.
  std::string Log() { return std::filesystem::exists(logPath_) ? U8(FromUtf16Le(ReadBytes(logPath_))) : ""; }
  // Keeps the order of the record, which lets a test compare a whole mail line by line.
  std::vector<std::string> Mail() {
    std::vector<std::string> lines;
    for (const std::u16string& l : kywin::MachineRecord())
      if (l.rfind(u"mail ", 0) == 0)
        lines.push_back(U8(l));
    return lines;
  }
  // The name and version together form the caption and the subject: 'Widget (5) (5.0.1)'.
  void Offer() { OfferLogMail(U16(logPath_.string()), u"Widget (5)", u"5.0.1"); }
  std::filesystem::path logPath_;
};

TEST_F(LogMailTest, AddressesWithoutAnOffer) {
  // A missing address and a list of two both end without a question, but with different log lines.
  // A semicolon and a comma each count as making a list.
  const struct {
    const char* address;
    const char* line;
  } cases[] = {
      {"", "Can't read email address from ini file.\r\n"},
      {"a@example.com;b@example.com", "email address in the ini file is refused"},
      {"a@example.com, b@example.com", "email address in the ini file is refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Starts an empty log, so the line found below was written for this address.
    std::filesystem::remove(logPath_);
    Address(c.address);
    Offer();
    EXPECT_TRUE(Has(Log(), c.line)) << Log();
    EXPECT_TRUE(kywin::MessageBoxLog().empty());
    EXPECT_TRUE(Mail().empty());
  }
  // Called directly, since a line break can't be part of a value in the settings file. Accepted,
  // it could add a header such as Bcc to the mail.
  EXPECT_FALSE(IsAcceptableMailAddress(u"a@example.com\r\nBcc: x@example.com"));
  EXPECT_FALSE(IsAcceptableMailAddress(u"a@example.com\n"));
  EXPECT_TRUE(IsAcceptableMailAddress(u"support@example.com"));
}

TEST_F(LogMailTest, YesSendsTheMailAndBringsTheClientForward) {
  Address("support@example.com");
  GetSetupContext().uiLevel = kUiLevelBasic; // the offer is shown at every level
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  // Read before the offer, to measure the simulated time that passes while the mail is sent.
  const DWORD before = kywin::TestClock();
  Offer();
  ASSERT_EQ(kywin::MessageBoxLog().size(), 1u);
  const kywin::MessageBoxCall box = kywin::MessageBoxLog()[0];
  EXPECT_EQ(box.caption, u"Widget (5) (5.0.1)");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONQUESTION | MB_YESNO));
  EXPECT_EQ(U8(box.text), "Installation failed. Product not installed.\n\nDo you want to send the log file:\n'" +
                              logPath_.string() + "'\nto 'support@example.com'?");
  // Order and text must match exactly. The note names only the file, the attachment its full path,
  // and 4294967295 is -1 held in an unsigned 32-bit number.
  const std::vector<std::string> expected = {
      "mail flags=9 subject=Log file for 'Widget (5) (5.0.1)'",
      "mail note=See log file 'Widget (5) Setup (2022.12.11 20.57).log' in attachment.",
      "mail to=1 BootStrapper <SMTP:support@example.com>",
      "mail attach=4294967295 " + logPath_.string(),
      "mail result=0",
  };
  EXPECT_EQ(Mail(), expected);
  EXPECT_TRUE(Has(Log(), "Send email to 'SMTP:support@example.com' attachment file '" + logPath_.string() + "'\r\n"));
  // A successful mail is followed by a wait of exactly 1000 ms before the client's window is
  // brought forward.
  EXPECT_EQ(kywin::TestClock() - before, 1000u);
  char16_t title[260] = {};
  // The window in front must be the mail's own, recognised by the subject in its title.
  GetWindowTextW(GetForegroundWindow(), title, 260);
  EXPECT_EQ(std::u16string(title), u"Log file for 'Widget (5) (5.0.1)'");
}

// A failed install whose log was never written (a link planted at its name) offered the log by
// mail and attached what the link named. Only a log setup wrote itself is offered, and only while
// the file at its name is still that log: one replaced by a link while the user read the question
// takes no line, and nothing is sent.
TEST_F(LogMailTest, OnlyALogSetupWroteItselfIsOffered) {
  Address("support@example.com");
  const std::filesystem::path other = folder_ / "other.txt";
  WriteBytes(other, "another file");
  // SetUp has already written a log, so the file and the flag are both reset to resemble a run
  // that never wrote one.
  std::filesystem::remove(logPath_);
  std::filesystem::create_symlink(other, logPath_);
  GetSetupContext().logWritten = false;
  LogText(u"Setup began\r\n", false);
  // The first offer shows no box and leaves this answer in the queue; the second one uses it.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  Offer();
  EXPECT_TRUE(kywin::MessageBoxLog().empty()) << "no offer of a log setup did not write";
  EXPECT_TRUE(Mail().empty());
  // The link's target is unchanged, so LogText didn't write through the link.
  EXPECT_EQ(ReadBytes(other), "another file");
  // Written, then replaced while the question was open.
  std::filesystem::remove(logPath_);
  LogText(u"Setup began\r\n", false);
  // The second half needs a log that counts as written; otherwise the offer would be refused for
  // the same reason as before.
  ASSERT_TRUE(GetSetupContext().logWritten);
  std::filesystem::remove(logPath_);
  std::filesystem::create_symlink(other, logPath_);
  Offer();
  // The box log isn't cleared in between, so 1 covers both offers and the only box belongs to the
  // second.
  EXPECT_EQ(kywin::MessageBoxLog().size(), 1u);
  EXPECT_TRUE(Mail().empty()) << "nothing attached";
  EXPECT_EQ(ReadBytes(other), "another file");
}

TEST_F(LogMailTest, NoSendsNothing) {
  Address("support@example.com");
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  Offer();
  EXPECT_EQ(kywin::MessageBoxLog().size(), 1u);
  EXPECT_TRUE(Mail().empty());
  // A No leaves no trace of sending in the log either.
  EXPECT_FALSE(Has(Log(), "Send email"));
}

TEST_F(LogMailTest, MissingLibraryOrEntry) {
  Address("support@example.com");
  // Round 0 hides the whole library and round 1 only one of its entries. Both give the same line
  // and no mail, so the entry is looked up before anything is sent.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Both rounds expect the same text, so the line from round 0 must not be there to satisfy
    // round 1.
    std::filesystem::remove(logPath_);
    if (round == 0)
      kywin::SetModuleAbsent(u"MAPI32", true);
    else
      kywin::SetProcAbsent(u"MAPI32", "MAPILogoff", true);
    kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
    Offer();
    EXPECT_TRUE(Has(Log(), "Can't load MAPI32.DLL\r\n")) << Log();
    EXPECT_TRUE(Mail().empty());
    // The library has to be back for round 1, or the missing entry would never be what is tested.
    kywin::SetModuleAbsent(u"MAPI32", false);
  }
}

TEST_F(LogMailTest, RefusingClientIsLogged) {
  Address("support@example.com");
  // Makes the client answer the next send with 1 instead of 0.
  kywin::QueueMachineAnswer(u"mapi 1");
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  const DWORD before = kywin::TestClock();
  Offer();
  EXPECT_TRUE(Has(Log(), "MAPISendMail(SMTP:support@example.com) failure. Error(1)")) << Log();
  // The mail was handed over and then refused, so the record still ends with its result.
  EXPECT_EQ(Mail().back(), "mail result=1");
  // The 1000 ms wait belongs to a successful send only.
  EXPECT_EQ(kywin::TestClock(), before) << "no wait for a client that refused";
}

} // namespace
