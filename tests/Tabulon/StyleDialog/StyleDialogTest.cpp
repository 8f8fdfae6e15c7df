// The settings dialog's frame: the tabs each host mode offers, edits kept across tabs, OK and
// Cancel, Save under a name (new, existing with No and Yes, empty, failing storage), a missing
// or failing style, the keys a page leaves to the dialog, help and placement.

#include "StyleDialogSupport.h"

#include "Style/SpcStyleStorage.h"

namespace styledlg {
namespace {

using Frame = StyleDialogTest;

// The bit 0x400000 swaps page 2 for page 6, whatever the host type. The simple-only flag takes
// page 0 off the tabs but still gives it a copy of the style, so the two page lists of a
// simple-only case differ by exactly that 0.
TEST_F(Frame, TabsPagesAndCopiesFollowTheHostModeAndTheSimpleOnlyFlag) {
  const struct {
    const char* what;
    DWORD flags;
    int type;
    int simpleOnly;
    std::vector<int> pages;     // the pages created, one tab each, in order
    std::vector<int> givenCopy; // the pages holding the copy
  } cases[] = {
      {"plain host", 0, 4096, 0, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
      {"simple only: no document page", 0, 4096, 1, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
      {"drafting-standard mode", 0x400000, 0x8000, 0, {0, 1, 3, 4, 5, 6}, {0, 1, 3, 4, 5, 6}},
      {"drafting-standard mode, simple only", 0x400000, 0x8000, 1, {1, 3, 4, 5, 6}, {0, 1, 3, 4, 5, 6}},
      {"3D host", 0, 8192, 0, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
      {"3D host, simple only", 0, 8192, 1, {1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
      {"3D host in drafting-standard mode", 0x400000, 8192, 0, {0, 1, 3, 4, 5, 6}, {0, 1, 3, 4, 5, 6}},
      {"3D host in drafting-standard mode, simple only", 0x400000, 8192, 1, {1, 3, 4, 5, 6}, {0, 1, 3, 4, 5, 6}},
  };
  // Flags and type are set before the dialog is built, so its constructor and SetStyle both see
  // the mode of the case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kytyp::SetHostFlags(c.flags);
    kytyp::SetHostType(c.type);
    kywin::ClearUiLog();
    CSpcStyleDlg dialog(nullptr);
    // The temporary pointer lets go of its style at the end of this statement, so the dialog
    // cannot count on the caller to keep the style alive.
    dialog.SetStyle(StyleOf(SPC_DOC_GROUP_A), c.simpleOnly);
    std::vector<int> given;
    for (int page = 0; page < 7; ++page)
      if (dialog.GetPage(page)->GetStyle())
        given.push_back(page);
    EXPECT_EQ(given, c.givenCopy);
    // Actions have to be queued before DoModal, which plays them. The print comes before the click
    // on 2 (IDCANCEL), because that click closes the window it describes.
    QueueAll({"print 27718", "click 27718/2"});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.TabPages(), c.pages);
    // The star marks the selected tab. Exactly one of these two lines may appear: the document
    // page leads, or Partitions does when that page is left out. The blank after Document belongs
    // to the tab's text.
    EXPECT_EQ(Logged(u"[0]* \"Document \""), c.simpleOnly == 0);
    EXPECT_EQ(Logged(u"[0]* \"Partitions\""), c.simpleOnly != 0);
    EXPECT_TRUE(Logged(u"print 27718 #32770 \"Specification settings\""));
  }
}

// Walks Document, Export, Document, Export before OK, so the 7 typed on the Export page has to
// survive being left and shown again, and the type chosen by the first radio has to survive the
// same switches.
TEST_F(Frame, SwitchingTabsKeepsEditsAndOkHandsBackTheCopy) {
  const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_SIMPLE);
  const Snapshot before = Take(style);
  const DialogRun run = RunDialog(style, 0,
                                  {"click 27720/27716", "select 27718/27708 Export", "set 27726/27728 7",
                                   "select 27718/27708 \"Document \"", "select 27718/27708 Export", "click 27718/1"});
  // Both checks stop the test on failure, because the lines after them use the edited copy.
  ASSERT_EQ(run.answer, IDOK);
  ASSERT_TRUE(run.edited);
  EXPECT_EQ(run.edited->GetDocumentType(), SPC_DOC_GROUP_A);
  EXPECT_EQ(Block4(run.edited).nEmptyLinesBetweenPartitions, 7);
  // The caller's style is never touched.
  EXPECT_EQ(Take(style), before);
}

// Cancel does not undo the edit in the dialog's copy: GetStyle still answers the type of group B
// chosen before it. A caller therefore has to go by DoModal's answer and not by whether GetStyle
// gives a style.
TEST_F(Frame, CancelLeavesTheCallersStyleAndGetStyleAnswersTheCopyAtClose) {
  const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_SIMPLE);
  const Snapshot before = Take(style);
  CSpcStyleDlg dialog(nullptr);
  dialog.SetStyle(style, 0);
  QueueAll({"click 27720/27717", "click 27718/2"});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(Take(style), before);
  // The pages are gone: reading the copy twice gives the same values, the edit included.
  MObjPtr<ISpecificationStyle> first;
  // Attach takes over the reference that GetStyle hands out, so each call needs a holder of its
  // own.
  first.Attach(dialog.GetStyle());
  MObjPtr<ISpecificationStyle> second;
  second.Attach(dialog.GetStyle());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetDocumentType(), SPC_DOC_GROUP_B);
  EXPECT_EQ(Take(first), Take(second));
  EXPECT_EQ(Block4(first).bShowPartitionNames, 1); // not zeroed by windowless pages
}

// The stored style is of group B and the edited one of group A, so the type found under the name
// afterwards tells whether the save replaced it: with No it is still B, with Yes it is A.
TEST_F(Frame, SaveUnderANameAsksBeforeOverwritingAndReportsAFailedStore) {
  const struct {
    const char* what;
    const char* name;
    bool storedBefore;
    int answer; // 0: no question expected
    bool browserAbsent;
    std::vector<std::u16string> boxes;
    int storedType; // -1: nothing stored under the name
    const char16_t* title;
  } cases[] = {
      {"new name", "Mine", false, 0, false, {}, SPC_DOC_GROUP_A, u"Specification type -Mine"},
      {"existing, No",
       "Mine",
       true,
       IDNO,
       false,
       {u"Style \"Mine\" already exist.\nOverwrite?"},
       SPC_DOC_GROUP_B,
       u"Specification settings"},
      {"existing, Yes",
       "Mine",
       true,
       IDYES,
       false,
       {u"Style \"Mine\" already exist.\nOverwrite?"},
       SPC_DOC_GROUP_A,
       u"Specification type -Mine"},
      {"empty name", "", false, 0, false, {}, -1, u"Specification settings"},
      // Mend: renamed and titled before a store that then fails, with no message, the dialog would
      // show a save that did not happen (a failure reported as success); the message 57899 tells
      // it, and the copy keeps its name and the title.
      {"failing storage", "Mine", false, 0, true, {u"Style \"Mine\" can't be saved."}, -1, u"Specification settings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case on a fresh host. Without this the style that one case stores as "Mine"
    // would still be there for the empty name and the failing storage, which expect nothing under
    // it.
    TearDown();
    SetUp();
    if (c.storedBefore) {
      ASSERT_TRUE(SaveStyleToStorage(u"Mine", StyleOf(SPC_DOC_GROUP_B)));
    }
    if (c.browserAbsent)
      kytyp::SetServiceAbsent(kytyp::Service::Browser, true);
    // An answer is queued just for the cases that expect the question, so no unused answer is left
    // waiting for a later box.
    if (c.answer)
      kywin::PushAnswer(kywin::AnswerKind::MessageBox, c.answer);
    kywin::ClearMessageBoxLog();
    const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
    style->SetName(u"Before");
    // The first click opens the name dialog 27737, whose OK does the saving. The print follows it,
    // so the logged title is the one after the save or its refusal.
    const DialogRun run = RunDialog(style, 0,
                                    {"click 27718/27713", std::string("set 27737/30039 \"") + c.name + "\"",
                                     "click 27737/1", "print 27718", "click 27718/1"});
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_TRUE(Logged(u"print 27718 #32770 \"" + std::u16string(c.title) + u"\""));
    // The service comes back before the load, so a null style below means that nothing was stored
    // and not that the storage could not be reached.
    kytyp::SetServiceAbsent(kytyp::Service::Browser, false);
    MObjPtr<ISpecificationStyle> stored;
    stored.Attach(LoadStyle(u"Mine"));
    kytyp::TakeHostMessages();
    if (c.storedType < 0) {
      EXPECT_FALSE(stored);
    } else {
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->GetDocumentType(), c.storedType);
    }
    ASSERT_TRUE(run.edited);
    // The title and the copy's name have to change together: a case that ends with the default
    // title also keeps the name "Before".
    const bool renamed = std::u16string(c.title) != u"Specification settings";
    EXPECT_EQ(std::u16string(run.edited->GetName()), renamed ? u"Mine" : u"Before");
  }
}

// "Mine" is refused and the dialog stays open for the second try; "mine" then passes, because the
// comparison with the names in use tells upper from lower case.
TEST_F(Frame, TheNameDialogRefusesANameInUseCaseSensitively) {
  ChangeNameDlg dialog(nullptr);
  dialog.m_strName = u"Start";
  dialog.m_strCaption = u"New name";
  dialog.m_strLabel = u"Name:";
  dialog.m_namesInUse = {CString(u"Mine")};
  QueueAll({"print 27737", "set 27737/30039 Mine", "click 27737/1", "set 27737/30039 mine", "click 27737/1"});
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(std::u16string(dialog.m_strName.GetString()), u"mine");
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"\"Mine\" already exist, please input another."});
  EXPECT_TRUE(Logged(u"print 27737 #32770 \"New name\""));
  EXPECT_TRUE(Logged(u"27733 STATIC \"Name:\""));
  EXPECT_TRUE(Logged(u"30039 EDIT \"Start\""));

  // The text typed before Cancel does not reach m_strName, so the caller's value stays.
  ChangeNameDlg cancelled(nullptr);
  cancelled.m_strName = u"Kept";
  QueueAll({"set 27737/30039 Other", "click 27737/2"});
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(std::u16string(cancelled.m_strName.GetString()), u"Kept");
}

// Tells apart two ways of having no style: without SetStyle there is no copy and GetStyle answers
// null, while SetStyle(null) makes a copy that has no fields.
TEST_F(Frame, WithoutAStyleOrWhenCreationFailsThePagesStayEmpty) {
  {
    SCOPED_TRACE("no SetStyle");
    CSpcStyleDlg dialog(nullptr);
    QueueAll({"click 27718/1"});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetStyle(), nullptr);
  }
  {
    SCOPED_TRACE("SetStyle(null): an empty copy");
    const DialogRun run = RunDialog(nullptr, 0, {"click 27718/1"});
    ASSERT_TRUE(run.edited);
    EXPECT_EQ(run.edited->GetFieldCount(), 0);
  }
  {
    SCOPED_TRACE("creation fails on a second SetStyle");
    CSpcStyleDlg dialog(nullptr);
    dialog.SetStyle(StyleOf(SPC_DOC_SIMPLE), 0);
    // Created before the memory starts to fail, so the failure hits the dialog's own copy and not
    // this style.
    const MObjPtr<ISpecificationStyle> next = StyleOf(SPC_DOC_GROUP_A);
    kycore::MemFailFromRequest(1);
    dialog.SetStyle(next, 0);
    kycore::MemFailFromRequest(0);
    QueueAll({"click 27720/27716", "click 27718/1"}); // refused: no style, the radio is still there
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The copy from the first SetStyle is gone too: after a failed second call the dialog does not
    // fall back to the older style.
    EXPECT_EQ(dialog.GetStyle(), nullptr);
  }
}

// The keys are pressed with the focus in an edit of the Export page. Enter must store the 5 typed
// there before the dialog closes, although the edit was not left first.
TEST_F(Frame, EnterEscapeAndF1InAPageEditAreTheDialogsKeys) {
  const struct {
    const char* key;
    int answer;
    int lines;
  } cases[] = {{"enter", IDOK, 5}, {"escape", IDCANCEL, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const DialogRun run =
        RunDialog(StyleOf(SPC_DOC_SIMPLE), 0,
                  {"select 27718/27708 Export", "set 27726/27728 5", "click 27726/27728", std::string("key ") + c.key});
    EXPECT_EQ(run.answer, c.answer);
    if (c.answer == IDOK) {
      EXPECT_EQ(Block4(run.edited).nEmptyLinesBetweenPartitions, c.lines);
    }
  }
  // Drops the calls of the earlier runs, so the count below covers this dialog alone.
  kytyp::ClearHostCalls();
  const DialogRun help = RunDialog(StyleOf(SPC_DOC_SIMPLE), 0,
                                   {"select 27718/27708 Export", "click 27726/27728", "key f1", "click 27718/tb:57670",
                                    "hover 27718/tb:57670", "click 27718/2"});
  int helps = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    if (kytyp::FormatHostCall(call) == "IKyContext::showHelp(\"KYR_HELP_SPECIFICATION_STYLE\", ptr)")
      ++helps;
  // One call comes from F1 and one from the toolbar button; hovering over the button adds none.
  EXPECT_EQ(helps, 2);
  EXPECT_EQ(help.answer, IDCANCEL);
}

} // namespace
} // namespace styledlg
