// The field, partition, numbering and mapping pages: the field and partition dialogs with their
// refusals, the list buttons, rows that stay with their own field or partition, the numbering
// values with their resets, and the column mapping in the host settings.

#include "StyleDialogSupport.h"

#include <climits>
#include <cstring>
#include <functional>
#include <tuple>

namespace styledlg {
namespace {

using ListPages = StyleDialogTest;

// Holds copies of a field's values, so a list of these can be compared after the style is gone.
// The shown and width pairs have the specification dialog first and the leader second, the order
// of the columns on the Header page.
struct FieldState {
  int id;
  std::u16string name;
  int shownSpec;
  int shownLeader;
  int widthSpec;
  int widthLeader;
  bool operator==(const FieldState&) const = default;
};

// Goes by position, so the index in the result is the row on the Header page and comparing two
// results checks the order as well. The second argument of the width calls picks the side: 1 is
// the specification dialog, 0 the leader.
std::vector<FieldState> Fields(ISpecificationStyle* style) {
  std::vector<FieldState> out;
  for (int i = 0; i < style->GetFieldCount(); ++i) {
    const int id = style->GetFieldId(i);
    KyrStringW name;
    style->GetFieldName(&name, id);
    out.push_back({id, static_cast<const WCHAR*>(name), style->GetFieldWidth(id, 1), style->GetFieldWidth(id, 0),
                   style->GetFieldWidth2(id, 1), style->GetFieldWidth2(id, 0)});
  }
  return out;
}

// The flags are compared as numbers and not as a yes or no, because a kept check may hold a value
// other than 1, such as the 2 in one of the cases below.
struct PartitionState {
  int id;
  std::u16string name;
  int flags;
  std::u16string text;
  bool operator==(const PartitionState&) const = default;
};

// Like Fields, in the order of the rows. The text is the symbol typed into column 2 of the
// partition list.
std::vector<PartitionState> Partitions(ISpecificationStyle* style) {
  std::vector<PartitionState> out;
  for (int i = 0; i < style->GetPartitionCount(); ++i) {
    const int id = style->GetPartitionId(i);
    KyrStringW text;
    style->GetPartitionText(&text, id);
    out.push_back({id, style->GetPartitionName(id), style->GetPartitionFlags(id), static_cast<const WCHAR*>(text)});
  }
  return out;
}

// Widens character by character, which is right for plain ASCII texts such as the labels and
// numbers used here.
std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// ---- Header page and the field dialog (outside drafting-standard mode) ----

TEST_F(ListPages, TheFieldDialogOffersTheStandardFieldsNotInUse) {
  // The fixture turns drafting-standard mode on, and the Header tab is offered outside it, so the
  // tests of that page clear the flags before they build a dialog.
  kytyp::SetHostFlags(0);
  kywin::ClearUiLog();
  // The page is printed before its Add button opens dialog 27734, and that dialog is printed while
  // it is open. Both dumps end up in the same log, so the checks below tell them apart by their
  // form.
  const DialogRun run = RunDialog(StyleOf(SPC_DOC_SIMPLE), 0,
                                  {"select 27718/27708 Header", "print 27723", "click 27723/27700", "print 27734",
                                   "click 27734/2", "click 27718/2"});
  // A row of the page reads as number, name, a bar and the type, while an entry of the dialog's
  // list has its name in quotes.
  const char* rows[] = {"Partition", "Format", "Zone", "Position", "Mark", "Name", "Count", "Note"};
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(Logged(u"[" + U16(std::to_string(i)) + u"]  " + U16(rows[i]) + u" | ")) << rows[i];
  // Columns count from 0: name, type, the check for the specification dialog, the check for the
  // leader. Partition is thus shown in the leader but not in the specification dialog.
  EXPECT_TRUE(Logged(u"[0]  Partition | Integer | [ ] | [x]"));
  EXPECT_TRUE(Logged(u"[6]  Count | Real | [x] | [x]"));
  // These are the standard fields that the simple style does not use. The first is selected when
  // the dialog opens, which is what the star in the expected line stands for.
  const char* offered[] = {
      "Performance",         "Mass", "Purchase", "Material", "File", "Show count", "Additional partition",
      "Component references"};
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(Logged(u"[" + U16(std::to_string(i)) + (i == 0 ? u"]* \"" : u"]  \"") + U16(offered[i]) + u"\""))
        << offered[i];
  // No ninth entry. The quote keeps this from matching a row of the page.
  EXPECT_FALSE(Logged(u"[8]  \""));
  // Either form will do: what counts is that Standard is chosen, not whether it has the focus.
  EXPECT_TRUE(Logged(u"27715 BUTTON \"Standard\" focus checked") || Logged(u"27715 BUTTON \"Standard\" checked"));
  EXPECT_TRUE(Logged(u"30039 EDIT \"\" disabled"));
  EXPECT_TRUE(Logged(u"27707 BUTTON \"Show in specification dialog\" checked"));
}

// Follows new fields from the add dialog into the edited style: where they land, which checks and
// widths they bring, and that later moves and edits act on the right row.
TEST_F(ListPages, AddingFieldsPutsThemAfterTheSelectedRowWithTheirOwnValues) {
  kytyp::SetHostFlags(0);
  const std::vector<FieldState> simple = Fields(StyleOf(SPC_DOC_SIMPLE));
  // Inserts in the given order, so a later position counts the fields inserted before it: Mass at
  // 3 pushes the rest down and Material goes to 4, directly behind it.
  auto with = [&](std::initializer_list<std::pair<size_t, FieldState>> inserted) {
    std::vector<FieldState> out = simple;
    for (const auto& [at, field] : inserted)
      out.insert(out.begin() + static_cast<long>(at), field);
    return out;
  };
  // The dialog opens with Performance selected and its list takes several choices, so selecting
  // Performance once more takes it out and leaves Mass as the one choice. In the last case rows 0
  // to 7 become 0 2 1 3 4 5 6 7 after Down, 0 2 1 3 5 4 6 7 after Up, and lose row 0 at the end.
  const struct {
    const char* what;
    std::vector<std::string> actions;
    std::vector<FieldState> after;
  } cases[] = {
      {"Mass, not shown in the specification dialog, after row 2",
       {"select 27723/3004 #2", "click 27723/27700", "select 27734/30040 Performance", "select 27734/30040 Mass",
        "click 27734/27707", "click 27734/1"},
       with({{3, {8, u"Mass", 0, 1, 90, 90}}})},
      {"Mass and Material in one go after row 2; Material's first check cleared afterwards",
       {"select 27723/3004 #2", "click 27723/27700", "select 27734/30040 Performance", "select 27734/30040 Mass",
        "select 27734/30040 Material", "click 27734/1", "cell 27723/3004 4 2"},
       with({{3, {8, u"Mass", 1, 1, 90, 90}}, {4, {10, u"Material", 0, 1, 150, 150}}})},
      {"nothing selected: after the last row",
       {"click 27723/27700", "click 27734/1"},
       with({{8, {11, u"Performance", 1, 1, 100, 100}}})},
      {"a user field Weight of type Real",
       {"select 27723/3004 #0", "click 27723/27700", "click 27734/27716", "set 27734/30039 Weight",
        "select 27734/30038 Real", "click 27734/27719", "click 27734/1"},
       with({{1, {1001, u"Weight", 1, 0, 100, 100}}})},
      {"a user field typed with a leading '.' is stored without it",
       {"click 27723/27700", "click 27734/27716", "set 27734/30039 .Weight", "select 27734/30038 Bool",
        "click 27734/1"},
       with({{8, {1001, u"Weight", 1, 1, 100, 100}}})},
      {"Up on the first row and Down on the last change nothing (both are off)",
       {"select 27723/3004 #0", "click 27723/27703", "select 27723/3004 #7", "click 27723/27704"},
       simple},
      {"Down on row 1, Up on row 5, Delete row 0",
       {"select 27723/3004 #1", "click 27723/27704", "select 27723/3004 #5", "click 27723/27703",
        "select 27723/3004 #0", "click 27723/27701"},
       {simple[2], simple[1], simple[3], simple[5], simple[4], simple[6], simple[7]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    std::vector<std::string> actions = {"select 27718/27708 Header"};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    actions.push_back("click 27718/1");
    const DialogRun run = RunDialog(StyleOf(SPC_DOC_SIMPLE), 0, actions);
    // The expectation hangs on these words in the case's label, so rewording that label changes
    // what the test demands.
    const bool offButtons = std::string(c.what).find("both are off") != std::string::npos;
    // A click on a disabled button is logged as refused. The same lines also check that Up and
    // Down are enabled wherever another case uses them.
    EXPECT_EQ(Logged(u"refused click 27723/27703"), offButtons);
    EXPECT_EQ(Logged(u"refused click 27723/27704"), offButtons);
    ASSERT_TRUE(run.edited);
    EXPECT_EQ(Fields(run.edited), c.after);
  }
}

// A refusal shows one box and leaves the add dialog open with the style unchanged. The leading '.'
// is dropped before the names are compared, so .Name collides with Name.
TEST_F(ListPages, TheFieldDialogRefusesWithItsMessagesAndStaysOpen) {
  kytyp::SetHostFlags(0);
  const struct {
    const char* what;
    std::vector<std::string> typing;
    std::u16string box;
  } cases[] = {
      {"a user field named like a field in use",
       {"click 27734/27716", "set 27734/30039 Name", "select 27734/30038 String"},
       u"Field already exist"},
      {"the same with a leading '.'",
       {"click 27734/27716", "set 27734/30039 .Name", "select 27734/30038 String"},
       u"Field already exist"},
      {"an empty name", {"click 27734/27716", "select 27734/30038 String"}, u"Input field name"},
      {"blanks only",
       {"click 27734/27716", "set 27734/30039 \"   \"", "select 27734/30038 String"},
       u"Input field name"},
      {"no type", {"click 27734/27716", "set 27734/30039 Weight"}, u"Set field type"},
      {"nothing chosen", {"select 27734/30040 Performance"}, u"Select standard field or set new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    kywin::ClearMessageBoxLog();
    const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_SIMPLE);
    const std::vector<FieldState> before = Fields(style);
    std::vector<std::string> actions = {"select 27718/27708 Header", "click 27723/27700"};
    actions.insert(actions.end(), c.typing.begin(), c.typing.end());
    // After the refusal the dialog is still there to print and to cancel.
    actions.insert(actions.end(), {"click 27734/1", "print 27734", "click 27734/2", "click 27718/1"});
    // The print and the Cancel after the refused OK work only if dialog 27734 is still open;
    // otherwise the title would be absent and the log would hold a refused action.
    const DialogRun run = RunDialog(style, 0, actions);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{c.box});
    EXPECT_TRUE(Logged(u"print 27734 #32770 \"Add field\""));
    EXPECT_FALSE(Logged(u"refused"));
    EXPECT_EQ(Fields(run.edited), before);
  }
  // A standard field whose name a user field took is dropped as in use.
  kywin::ClearMessageBoxLog();
  const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_SIMPLE);
  // Index 8 is just behind the eight standard fields. The standard Mass is still offered after
  // this, so the name is first checked when OK is pressed.
  style->AddField(8, -1, u"Mass", 3, 0);
  const DialogRun run = RunDialog(style, 0,
                                  {"select 27718/27708 Header", "click 27723/27700", "select 27734/30040 Performance",
                                   "select 27734/30040 Mass", "click 27734/1", "click 27734/2", "click 27718/1"});
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Field already exist"});
  // Eight standard fields and the one added above; the dialog added none.
  EXPECT_EQ(run.edited->GetFieldCount(), 9);
}

TEST_F(ListPages, ChangeNameWarnsRefusesNamesInUseAndIgnoresEmptyNames) {
  kytyp::SetHostFlags(0);
  // Compared as the whole box text. It is expected where the name really changes and not where the
  // typed name is empty, blank or the old one.
  const std::u16string warning = u"Warning: You have changed the field name.\nMake sure that export tables has same "
                                 u"column names as name of specification fields.";
  // A refused name leaves the dialog open, so those cases end with Cancel. The box quotes the name
  // as typed, with its '.', while a name that is accepted loses it: .Remark is stored as Remark.
  const struct {
    const char* what;
    std::vector<std::string> typing;
    std::vector<std::u16string> boxes;
    std::u16string noteName;
  } cases[] = {
      {"a new name", {"set 27737/30039 Remark", "click 27737/1"}, {warning}, u"Remark"},
      {"a new name with a leading '.'", {"set 27737/30039 .Remark", "click 27737/1"}, {warning}, u"Remark"},
      {"a used name",
       {"set 27737/30039 Zone", "click 27737/1", "click 27737/2"},
       {u"\"Zone\" already exist, please input another."},
       u"Note"},
      {".Zone beside Zone",
       {"set 27737/30039 .Zone", "click 27737/1", "click 27737/2"},
       {u"\".Zone\" already exist, please input another."},
       u"Note"},
      {"an empty name", {"set 27737/30039 \"\"", "click 27737/1"}, {}, u"Note"},
      {"blanks", {"set 27737/30039 \"  \"", "click 27737/1"}, {}, u"Note"},
      {"the same name", {"click 27737/1"}, {}, u"Note"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    kywin::ClearMessageBoxLog();
    // Row 7 is Note. The print comes before any typing, so it shows the old name that the dialog
    // was opened with.
    std::vector<std::string> actions = {"select 27718/27708 Header", "select 27723/3004 #7", "click 27723/27748",
                                        "print 27737"};
    actions.insert(actions.end(), c.typing.begin(), c.typing.end());
    actions.push_back("click 27718/1");
    const DialogRun run = RunDialog(StyleOf(SPC_DOC_SIMPLE), 0, actions);
    EXPECT_TRUE(Logged(u"print 27737 #32770 \"Change field name\""));
    EXPECT_TRUE(Logged(u"27733 STATIC \"Field name\""));
    EXPECT_TRUE(Logged(u"30039 EDIT \"Note\""));
    EXPECT_EQ(Boxes(), c.boxes);
    // Read by the id 7 and not by the row: a new name must leave the field its id.
    KyrStringW name;
    run.edited->GetFieldName(&name, 7);
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(name)), c.noteName);
    EXPECT_EQ(run.edited->GetFieldCount(), 8);
  }
}

// Up needs a row above and Down a row below the selected one. With eight rows that turns Up off on
// row 0 and Down off on row 7; without a selection Delete is off as well.
TEST_F(ListPages, TheListButtonsFollowTheSelection) {
  kytyp::SetHostFlags(0);
  const struct {
    const char* select;
    bool del, up, down;
  } cases[] = {
      {nullptr, false, false, false}, {"#0", true, false, true}, {"#3", true, true, true}, {"#7", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.select ? c.select : "none");
    kywin::ClearUiLog();
    std::vector<std::string> actions = {"select 27718/27708 Header"};
    if (c.select)
      actions.push_back(std::string("select 27723/3004 ") + c.select);
    actions.insert(actions.end(), {"print 27723", "click 27718/2"});
    RunDialog(StyleOf(SPC_DOC_SIMPLE), 0, actions);
    // The printed line carries the word disabled when the button is off, so the expectation is the
    // opposite of the case's value.
    EXPECT_EQ(Logged(u"27701 BUTTON \"Delete\" disabled"), !c.del);
    EXPECT_EQ(Logged(u"27703 BUTTON \"Up\" disabled"), !c.up);
    EXPECT_EQ(Logged(u"27704 BUTTON \"Down\" disabled"), !c.down);
  }
}

// ---- Partitions page and the partition dialog ----

TEST_F(ListPages, PartitionsAddedMovedRenamedAndDeletedKeepTheirChecksAndSymbols) {
  const std::vector<PartitionState> standard = Partitions(StyleOf(SPC_DOC_GROUP_A));
  const struct {
    const char* what;
    // May be null. It changes the style before the dialog takes its copy and before the starting
    // list is read.
    std::function<void(ISpecificationStyle*)> prepare;
    std::vector<std::string> actions;
    // Turns the list as it was before the dialog into the one expected after it, so a case names
    // just its differences and the rest of the rows must stay as they were.
    std::function<std::vector<PartitionState>(std::vector<PartitionState>)> expect;
    std::vector<std::u16string> boxes;
  } cases[] = {
      {"a user partition with leaders after row 2, then row 4's check cleared and a symbol on row 3",
       nullptr,
       {"select 27731/3004 #2", "click 27731/27700", "set 27732/30039 Cables", "click 27732/27707", "click 27732/1",
        "cell 27731/3004 4 1", "cell 27731/3004 3 2", "type focus m", "key enter"},
       [](std::vector<PartitionState> p) {
         // The new partition takes row 3 and moves the old row 3 to row 4. The cell actions come
         // after that, so the symbol lands on Cables and the cleared check on the partition that
         // used to be in row 3. Its flags are 1 because the leader check was set in the dialog.
         p.insert(p.begin() + 3, {101, u"Cables", 1, u"m"});
         p[4].flags = 0;
         return p;
       },
       {}},
      {"nothing selected: the new partition goes first",
       nullptr,
       {"click 27731/27700", "set 27732/30039 Cables", "click 27732/1"},
       [](std::vector<PartitionState> p) {
         // Unlike a field, which goes last when no row is selected, a partition goes first. Its
         // leader check was left alone, so the flags are 0.
         p.insert(p.begin(), {101, u"Cables", 0, u""});
         return p;
       },
       {}},
      {"Materials deleted and added back from the standard list",
       nullptr,
       {"select 27731/3004 Materials", "click 27731/27701", "select 27731/3004 #0", "click 27731/27700", "print 27732",
        "click 27732/1"},
       [](std::vector<PartitionState> p) {
         // Copied before the erase, which moves the later rows up. Row 0 is selected when
         // Materials is added again, so it lands in row 1, with the id, flags and symbol it had.
         const PartitionState materials = p[6];
         p.erase(p.begin() + 6);
         p.insert(p.begin() + 1, materials);
         return p;
       },
       {}},
      {"Up and Down carry check and symbol with their partition",
       nullptr,
       {"cell 27731/3004 0 1", "cell 27731/3004 3 2", "type focus kg", "key enter", "select 27731/3004 #3",
        "click 27731/27703", "click 27731/27703", "click 27731/27703", "select 27731/3004 #6", "click 27731/27704"},
       [](std::vector<PartitionState> p) {
         // Row 0 gets its check and row 3 the symbol before anything moves. Three times Up then
         // brings row 3 to the top, and Down swaps rows 6 and 7. The check and symbol have to
         // travel with their partitions and not stay on the row numbers.
         p[0].flags = 1;
         p[3].text = u"kg";
         const PartitionState parts = p[3];
         p.erase(p.begin() + 3);
         p.insert(p.begin(), parts);
         std::swap(p[6], p[7]);
         return p;
       },
       {}},
      {"a cleared check stores 0, a kept check keeps flags 2",
       [](ISpecificationStyle* style) { style->SetPartitionFlags(2, 2); },
       {"cell 27731/3004 1 1"},
       [](std::vector<PartitionState> p) {
         // Row 1 is unchecked by the user and stores 0. Row 2 starts with flags 2 and is not
         // touched, so writing the page must not turn that 2 into a plain 1.
         p[1].flags = 0;
         p[2].flags = 2;
         return p;
       },
       {}},
      {"an empty name",
       nullptr,
       {"click 27731/27700", "click 27732/1", "click 27732/2"},
       [](std::vector<PartitionState> p) { return p; },
       {u"Input partition name"}},
      {"a name in use",
       nullptr,
       {"click 27731/27700", "set 27732/30039 Parts", "click 27732/1", "click 27732/2"},
       [](std::vector<PartitionState> p) { return p; },
       {u"Partition already exist"}},
      {"Change name to a new name",
       nullptr,
       {"select 27731/3004 #3", "click 27731/27748", "set 27737/30039 Details", "click 27737/1"},
       [](std::vector<PartitionState> p) {
         // Only the name differs: id, flags and symbol stay with the partition.
         p[3].name = u"Details";
         return p;
       },
       {}},
      {"Change name to a used name, then to an empty one",
       nullptr,
       {"select 27731/3004 #3", "click 27731/27748", "set 27737/30039 Others", "click 27737/1", "set 27737/30039 \"\"",
        "click 27737/1"},
       [](std::vector<PartitionState> p) { return p; },
       {u"\"Others\" already exist, please input another."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    kywin::ClearMessageBoxLog();
    const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
    if (c.prepare)
      c.prepare(style);
    // Read after the preparation, so the expected list starts from the prepared values.
    const std::vector<PartitionState> before = Partitions(style);
    std::vector<std::string> actions = {"select 27718/27708 Partitions"};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    actions.push_back("click 27718/1");
    const DialogRun run = RunDialog(style, 0, actions);
    EXPECT_FALSE(Logged(u"refused"));
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(Partitions(run.edited), c.expect(before));
  }
  (void)standard;
}

// A partition that holds records of the specification is not deleted: its records would keep a
// Partition the style lacks, stand above every heading and leave every export in silence. The box
// names it and how many records it holds; an empty one goes.
TEST_F(ListPages, APartitionThatHoldsRecordsIsNotDeleted) {
  kywin::ClearUiLog();
  kywin::ClearMessageBoxLog();
  const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
  const std::vector<PartitionState> before = Partitions(style);
  // The map gives the record count by partition id. Materials is 6 and holds two records, so its
  // deletion is refused; Others is 5 and counts 0, so it goes just like a partition that is not in
  // the map.
  const DialogRun run = RunDialog(style, 0,
                                  {"select 27718/27708 Partitions", "select 27731/3004 Materials", "click 27731/27701",
                                   "select 27731/3004 Others", "click 27731/27701", "click 27718/1"},
                                  {{6, 2}, {3, 1}, {5, 0}});
  EXPECT_FALSE(Logged(u"refused"));
  // The 2 in the text is the count from the map. A single box shows that deleting Others raised no
  // question.
  EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Partition \"Materials\" holds records of the specification (2): "
                                                 u"it is not deleted. Move or delete its records first."});
  // Built from the list before the dialog by taking out id 5, so the order and values of the
  // remaining partitions are checked too.
  std::vector<PartitionState> want = before;
  want.erase(std::find_if(want.begin(), want.end(), [](const PartitionState& p) { return p.id == 5; }));
  EXPECT_EQ(Partitions(run.edited), want);
}

TEST_F(ListPages, ThePartitionDialogOffersTheDefaultsNotInUse) {
  // The standard content of this type already uses the default partitions. With nothing left to
  // offer, the dialog turns Standard off and starts on User partition.
  kywin::ClearUiLog();
  RunDialog(StyleOf(SPC_DOC_GROUP_A), 0,
            {"select 27718/27708 Partitions", "click 27731/27700", "print 27732", "click 27732/2", "click 27718/2"});
  EXPECT_TRUE(Logged(u"27715 BUTTON \"Standard\" disabled unchecked"));
  EXPECT_TRUE(Logged(u"27716 BUTTON \"User partition\" focus checked") ||
              Logged(u"27716 BUTTON \"User partition\" checked"));
  // The partition dialog is the one thing printed here, so a first entry in the log could only
  // come from its list of standard partitions, which has to be empty.
  EXPECT_FALSE(Logged(u"[0]"));
}

TEST_F(ListPages, UserPartitionIdsCountOnFromTheLargestAndStopAtIntMax) {
  {
    SCOPED_TRACE("largest id 104: 105, then 106 although 105 was deleted");
    const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
    // Puts id 104 behind the eight standard partitions, in row 8, so the next user id has to
    // follow 104 and not start at 101.
    style->AddPartition(8, 104, u"Cables", 1);
    // Pipes gets 105 in row 9 and is deleted; Wires is then added after row 8 and gets 106 in the
    // same row. The counter goes on from the ids it gave out and not from those still in the list.
    const DialogRun run = RunDialog(style, 0,
                                    {"select 27718/27708 Partitions", "select 27731/3004 #8", "click 27731/27700",
                                     "set 27732/30039 Pipes", "click 27732/1", "select 27731/3004 #9",
                                     "click 27731/27701", "select 27731/3004 #8", "click 27731/27700",
                                     "set 27732/30039 Wires", "click 27732/1", "click 27718/1"});
    const std::vector<PartitionState> p = Partitions(run.edited);
    // Stops here on a wrong count, because row 9 is read next.
    ASSERT_EQ(p.size(), 10u);
    EXPECT_EQ(p[9].id, 106);
    EXPECT_EQ(p[9].name, u"Wires");
  }
  {
    SCOPED_TRACE("a partition at INT_MAX: nothing is added, no row");
    kywin::ClearUiLog();
    const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
    // INT_MAX leaves no larger id to give out, so counting on would overflow an int.
    style->AddPartition(0, INT_MAX, u"Last", 1);
    const std::vector<PartitionState> before = Partitions(style);
    // Built by hand instead of through RunDialog, because the page's counter is read after the
    // dialog has closed and the dialog object has to live until then.
    CSpcStyleDlg dialog(nullptr);
    dialog.SetStyle(style, 0);
    // Two attempts, so a counter that moved on during the first would show in the second.
    QueueAll({"select 27718/27708 Partitions", "click 27731/27700", "set 27732/30039 Pipes", "click 27732/1",
              "click 27731/27700", "set 27732/30039 Wires", "click 27732/1", "print 27731", "click 27718/1"});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    MObjPtr<ISpecificationStyle> edited;
    edited.Attach(dialog.GetStyle());
    EXPECT_EQ(Partitions(edited), before);
    // Eight standard partitions and Last: the list on the page gained no row either, so it still
    // agrees with the style.
    EXPECT_TRUE(Logged(u"rows 9 columns"));
    EXPECT_EQ(static_cast<CSpcStylePartitionsEmb*>(dialog.GetPage(1))->UserIdCounter(), INT_MAX);
  }
}

// ---- Numbering page ----

std::tuple<int, int, int> NumberingOf(ISpecificationStyle* style, int id) {
  PartitionNumbering n;
  style->GetPartitionNumbering(id, &n);
  return {n.nContinuousCount, n.nIncrease, n.nIncreaseAfter};
}

TEST_F(ListPages, TheNumberingPageListsPartitionsWithLeadersAndShowsTheirValues) {
  kywin::ClearUiLog();
  // The standard content is taken as it is, without visiting the Partitions page first, so the
  // list is filled from the style's own flags.
  RunDialog(StyleOf(SPC_DOC_GROUP_A), 0, {"select 27718/27708 Numbering", "print 27729", "click 27718/2"});
  // The number after data is the partition id that an entry stands for. Unclassified is not a
  // partition of the style and has -1; it leads the list and is selected at the start.
  const char* lines[] = {"Unclassified\" data -1",  "Complexes\" data 1", "Assembly\" data 2", "Parts\" data 3",
                         "Standard parts\" data 4", "Others\" data 5",    "Materials\" data 6"};
  for (int i = 0; i < 7; ++i)
    EXPECT_TRUE(Logged(u"[" + U16(std::to_string(i)) + (i == 0 ? u"]* \"" : u"]  \"") + U16(lines[i]))) << lines[i];
  // These two are partitions of the same style without the leader check, so they stay off the
  // list.
  EXPECT_FALSE(Logged(u"Documentation"));
  EXPECT_FALSE(Logged(u"Part sets"));
  for (const char* edit :
       {"30020 EDIT \"1\"", "30021 EDIT \"1\"", "30023 EDIT \"1\"", "30019 EDIT \"1\"", "30018 EDIT \"1\""})
    EXPECT_TRUE(Logged(U16(edit))) << edit;
}

TEST_F(ListPages, NumberingValuesAreStoredAndValuesOfZeroOrLessKeepTheStoredOnes) {
  // The three values differ from each other and from the default 1, so a field that was mixed up,
  // reset or kept can be told apart in the result.
  const PartitionNumbering stored = [] {
    PartitionNumbering n;
    n.nContinuousCount = 2;
    n.nIncrease = 5;
    n.nIncreaseAfter = 4;
    return n;
  }();
  // The edits 30020, 30021 and 30023 hold the three tuple values in order; 30019 is the first
  // sheet and 30018 the first position. Text is read up to the first character that is no digit:
  // 12x gives 12, so the first case turns 2, 5, 4 into 4, 5, 12.
  const struct {
    const char* what;
    std::vector<std::string> actions;
    std::tuple<int, int, int> unclassified, parts, assembly;
    int firstSheet, start;
    const char* shown; // a line the page shows before OK, or null
  } cases[] = {
      {"values of Unclassified go under -1",
       {"set 27729/30020 4", "set 27729/30023 12x"},
       {4, 5, 12},
       {1, 1, 1},
       {1, 1, 1},
       1,
       1,
       nullptr},
      {"switching partitions stores the first one's values",
       {"select 27729/30040 Parts", "set 27729/30020 7", "select 27729/30040 Assembly", "set 27729/30021 9"},
       {2, 5, 4},
       {7, 1, 1},
       {1, 9, 1},
       1,
       1,
       nullptr},
      {"0 in Increase position by and the edit left: the stored value is back",
       {"set 27729/30021 0", "click 27729/30020"},
       {2, 5, 4},
       {1, 1, 1},
       {1, 1, 1},
       1,
       1,
       "30021 EDIT \"5\""},
      {"0 in Increase position by, then Enter: the stored value is kept",
       {"set 27729/30021 0", "click 27729/30021", "key enter"},
       {2, 5, 4},
       {1, 1, 1},
       {1, 1, 1},
       1,
       1,
       nullptr},
      {"sheets start at 12x, positions at 5",
       {"set 27729/30019 12x", "set 27729/30018 5"},
       {2, 5, 4},
       {1, 1, 1},
       {1, 1, 1},
       12,
       5,
       nullptr},
      {"0 in both first numbers, then Enter",
       {"set 27729/30019 0", "set 27729/30018 -2", "click 27729/30018", "key enter"},
       {2, 5, 4},
       {1, 1, 1},
       {1, 1, 1},
       1,
       1,
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kywin::ClearUiLog();
    const MObjPtr<ISpecificationStyle> style = StyleOf(SPC_DOC_GROUP_A);
    // Stored under -1, the id of Unclassified, before the dialog takes its copy. That entry is
    // selected when the page opens, so edits without a switch go there.
    style->SetPartitionNumbering(-1, &stored);
    std::vector<std::string> actions = {"select 27718/27708 Numbering"};
    actions.insert(actions.end(), c.actions.begin(), c.actions.end());
    // Enter is the dialog's OK already.
    if (actions.back() != "key enter")
      actions.insert(actions.end(), {"print 27729", "click 27718/1"});
    const DialogRun run = RunDialog(style, 0, actions);
    EXPECT_EQ(run.answer, IDOK);
    EXPECT_FALSE(Logged(u"refused"));
    // Unclassified, Parts (id 3) and Assembly (id 2) are read in every case, so a value written
    // under the wrong partition shows up even where the case did not touch it.
    EXPECT_EQ(NumberingOf(run.edited, -1), c.unclassified);
    EXPECT_EQ(NumberingOf(run.edited, 3), c.parts);
    EXPECT_EQ(NumberingOf(run.edited, 2), c.assembly);
    // The first sheet number lives in the table export block and the first position in the style
    // itself, so the one page writes to two places.
    SpcTableExportSettings block;
    run.edited->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));
    EXPECT_EQ(block.nFirstSheetNumber, c.firstSheet);
    EXPECT_EQ(run.edited->GetNumberingStart(), c.start);
    // Set for the case that leaves the edit with a click: the 5 has to be back on the screen at
    // that moment and not just in the style after OK.
    if (c.shown) {
      EXPECT_TRUE(Logged(U16(c.shown)));
    }
  }
}

TEST_F(ListPages, ANegativeStartStaysAndBlockZeroIsMadeWithTheFirstSheetNumber) {
  MObjPtr<ISpecificationStyle> style;
  // Without InitForDocumentType the style has no partitions to list and no table export block, so
  // the page has to make the block when it writes.
  style.Attach(CreateSpcStyle()); // no block 0
  style->SetNumberingStart(-3);
  kywin::ClearUiLog();
  const DialogRun run =
      RunDialog(style, 0, {"select 27718/27708 Numbering", "print 27729", "set 27729/30019 4", "click 27718/1"});
  // A negative start shows as an empty, disabled edit. The page must leave it alone when it
  // writes, or the -3 would be replaced by a value read from an empty text.
  EXPECT_TRUE(Logged(u"30018 EDIT \"\" disabled"));
  EXPECT_TRUE(Logged(u"30020 EDIT \"1\"")); // "Unclassified" is always there
  EXPECT_EQ(run.edited->GetNumberingStart(), -3);
  // Default values with just the sheet number changed: the new block must not carry anything else.
  SpcTableExportSettings expected;
  expected.nFirstSheetNumber = 4;
  SpcTableExportSettings block;
  // The returned size shows that the block is really stored. The helpers that read a block over
  // its defaults could not tell a stored one from an absent one.
  ASSERT_EQ(run.edited->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block)), static_cast<int>(sizeof(block)));
  EXPECT_EQ(std::memcmp(&block, &expected, sizeof(block)), 0);
}

TEST_F(ListPages, PagesFillWhenShownAndWriteWhenLeft) {
  {
    SCOPED_TRACE("a partition added with leaders is on the numbering list after the switch");
    kywin::ClearUiLog();
    // The partition was added with no row selected and so became the first, which puts it directly
    // behind Unclassified on the numbering list. Its id 101 is the first one given to a user
    // partition.
    RunDialog(StyleOf(SPC_DOC_GROUP_A), 0,
              {"select 27718/27708 Partitions", "click 27731/27700", "set 27732/30039 Cables", "click 27732/27707",
               "click 27732/1", "select 27718/27708 Numbering", "print 27729", "click 27718/2"});
    EXPECT_TRUE(Logged(u"[1]  \"Cables\" data 101"));
  }
  // The Tables and Numbering pages write into the same export block. Whichever is left last must
  // keep the other's value instead of writing back what it read when it was first filled.
  for (const char* last : {"Numbering", "Tables"}) {
    SCOPED_TRACE(std::string("first-sheet number and the tables page's values, left last: ") + last);
    std::vector<std::string> actions = {"select 27718/27708 Tables", "click 30033/27850",
                                        "select 27718/27708 Numbering", "set 27729/30019 9"};
    // For Tables the path is Tables, Numbering, Tables. For Numbering it is Tables, Numbering,
    // Export, Numbering: the detour makes the page fill again before OK writes it.
    actions.push_back(std::string("select 27718/27708 ") + (std::string(last) == "Tables" ? "Tables" : "Export"));
    if (std::string(last) == "Numbering")
      actions.insert(actions.end(), {"select 27718/27708 Numbering"});
    actions.push_back("click 27718/1");
    const DialogRun run = RunDialog(StyleOf(SPC_DOC_GROUP_A), 0, actions);
    SpcTableExportSettings block;
    run.edited->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &block, sizeof(block));
    // Both values have to be there in both orders: the 9 from the Numbering page and the check
    // from the Tables page.
    EXPECT_EQ(block.nFirstSheetNumber, 9);
    EXPECT_EQ(block.bUpdateExportedSheets, 1);
  }
}

// ---- Mapping page ----

TEST_F(ListPages, TheMappingPageKeepsTwoColumnNumbersInTheGateSection) {
  // A number below 1 or a text without digits is stored as 1, and 12x as 12. The two columns are
  // judged apart, so abc beside 7 gives 1 and 7.
  const struct {
    const char* designation;
    const char* name;
    int storedDesignation, storedName;
  } cases[] = {{"0", "-4", 1, 1}, {"abc", "7", 1, 7}, {"12x", "3", 12, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.designation) + " / " + c.name);
    // The columns are kept in the host and outlive a dialog, so each case needs a fresh host to
    // see the defaults 2 and 3 again.
    TearDown();
    SetUp();
    kywin::ClearUiLog();
    RunDialog(StyleOf(SPC_DOC_GROUP_A), 0,
              {"select 27718/27708 Mapping", "print 27777", std::string("set 27777/27775 ") + c.designation,
               std::string("set 27777/27776 ") + c.name, "click 27718/1"});
    // A fresh host shows the defaults.
    EXPECT_TRUE(Logged(u"27775 EDIT \"2\""));
    EXPECT_TRUE(Logged(u"27776 EDIT \"3\""));
    // The section comes with a reference that is given back by the release below, once both
    // numbers are read.
    IKySettingsSection* gate = gpKyContext->getSettingsSection(u"Gate");
    ASSERT_NE(gate, nullptr);
    // The page stores 1 or more, so a 0 left here by a failed read cannot pass for a stored value.
    int designation = 0, name = 0;
    EXPECT_EQ(gate->getInt(u"SW_PartNumberColumnMapping", &designation), S_OK);
    EXPECT_EQ(gate->getInt(u"SW_DescriptionColumnMapping", &name), S_OK);
    gate->release();
    EXPECT_EQ(designation, c.storedDesignation);
    EXPECT_EQ(name, c.storedName);
    // Shown again the next time.
    kywin::ClearUiLog();
    // This dialog gets a new style, so the number it shows can only have come from the host
    // settings.
    RunDialog(StyleOf(SPC_DOC_GROUP_A), 0, {"select 27718/27708 Mapping", "print 27777", "click 27718/2"});
    EXPECT_TRUE(Logged(u"27775 EDIT \"" + U16(std::to_string(c.storedDesignation)) + u"\""));
  }
  {
    SCOPED_TRACE("without the host's context the page reads and writes nothing");
    // The dialog is made while the context is still there; it is taken away afterwards, so filling
    // and writing the page are what run without it.
    CSpcStyleDlg dialog(nullptr);
    dialog.SetStyle(StyleOf(SPC_DOC_GROUP_A), 0);
    kytyp::ClearHostCalls();
    kytyp::SetServiceAbsent(kytyp::Service::Context, true);
    QueueAll({"select 27718/27708 Mapping", "set 27777/27775 5", "click 27718/1"});
    dialog.DoModal();
    kytyp::SetServiceAbsent(kytyp::Service::Context, false);
    // Any access to the section would name it in the recorded call, so finding no such name covers
    // reading and writing alike.
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      EXPECT_EQ(kytyp::FormatHostCall(call).find("Gate"), std::string::npos);
  }
}

} // namespace
} // namespace styledlg

namespace styledlg {
namespace {

// Names longer than a field's 255 or a partition's 127 characters are cut to them, typed into the
// add dialogs as into "Change name".
TEST_F(ListPages, LongNamesAreCutToTheirLimits) {
  kytyp::SetHostFlags(0);
  // Longer than both limits, so the same text serves the field and the partition dialog.
  const std::string longName(300, 'W');
  // The added field goes last and gets 1001, so row 0 is still the field with id 0 when it is
  // renamed. The added partition goes first and gets 101, which moves the partition with id 0 to
  // row 1, the row renamed next. The 280 and 200 letters each exceed the limit of their own list.
  const DialogRun run =
      RunDialog(StyleOf(SPC_DOC_SIMPLE), 0,
                {"select 27718/27708 Header", "click 27723/27700", "click 27734/27716", "set 27734/30039 " + longName,
                 "select 27734/30038 String", "click 27734/1", "select 27723/3004 #0", "click 27723/27748",
                 "set 27737/30039 " + std::string(280, 'P'), "click 27737/1", "select 27718/27708 Partitions",
                 "click 27731/27700", "set 27732/30039 " + longName, "click 27732/1", "select 27731/3004 #1",
                 "click 27731/27748", "set 27737/30039 " + std::string(200, 'Q'), "click 27737/1", "click 27718/1"});
  ASSERT_TRUE(run.edited);
  KyrStringW name;
  // Read by id, because the added partition has moved the rows.
  run.edited->GetFieldName(&name, 1001);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(name)), std::u16string(255, u'W'));
  run.edited->GetFieldName(&name, 0);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(name)), std::u16string(255, u'P'));
  EXPECT_EQ(std::u16string(run.edited->GetPartitionName(101)), std::u16string(127, u'W'));
  EXPECT_EQ(std::u16string(run.edited->GetPartitionName(0)), std::u16string(127, u'Q'));
}

} // namespace
} // namespace styledlg
