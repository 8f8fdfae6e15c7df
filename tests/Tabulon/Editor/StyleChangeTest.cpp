// A template or an edited style taken by the specification: heading marks of the new type, the
// export-settings flag, sorting and numbering, and the zone update.

#include "EditorTestSupport.h"

#include "Editor/SpcStyleChange.h"
#include "Specification/SpcStyleBlocks.h"

#include <algorithm>

namespace style_change_test {

using namespace editor_test;

// Each test starts from a fresh type 0 specification that carries three heading marks. A test
// takes a SpcStyleFacts snapshot as the state before the change, then hands a new style to
// TakeTemplateStyle or TakeEditedStyle and checks what the specification became.
class StyleChange : public FrameTest {
protected:
  // The tests that loop over a table call this again for each case. Without that, the type, marks
  // and records left by one case would decide the result of the next.
  void SetUp() override {
    FrameTest::SetUp();
    spc_ = SpecificationWithStyle(0);
    spc_->SetNewSheet(5, true);
    spc_->SetMergeToPageEnd(6, true);
    spc_->SetNewSheetName(KyrStringW(u"Parts"), true);
  }
  // The table block is read into a local struct, so the new template id reaches the style only
  // through the SetExportBlock that follows. Reading it first keeps the block's other values as
  // MakeStyle left them.
  static MObjPtr<ISpecificationStyle> Style(int type, ULONGLONG firstTemplate = 0, bool autoSort = false) {
    MObjPtr<ISpecificationStyle> style = MakeStyle(type);
    SpcTableExportSettings table;
    style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    SetTemplateId(table.idFirstSheetTemplate, firstTemplate);
    style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    style->SetAutoSortOnOpen(autoSort ? 1 : 0);
    return style;
  }
  // True only while all three marks from SetUp survive. False says that at least one is gone, not
  // that all are.
  bool MarksKept() {
    return spc_->IsNewSheet(5) && spc_->IsMergeToPageEnd(6) && spc_->IsNewSheetName(KyrStringW(u"Parts"));
  }
  MObjPtr<CSpecification> spc_;
};

TEST_F(StyleChange, ATemplateOfAnotherTypeStartsItsHeadingMarksAfresh) {
  // Type 0 onto type 0 keeps the marks. Types 1 and 4 drop them, and type 4 alone then answers
  // true for a new sheet at 0x1FFFF.
  const struct {
    int type;
    bool marksKept;
    bool firstAdditionalStartsSheet;
  } cases[] = {{0, true, false}, {1, false, false}, {4, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SetUp();
    const SpcStyleFacts before = StyleFactsOf(MObjPtr<ISpecificationStyle>(Style(0)));
    EXPECT_TRUE(TakeTemplateStyle(spc_, Style(c.type), before));
    EXPECT_EQ(spc_->GetDocumentType(), c.type);
    EXPECT_EQ(MarksKept(), c.marksKept);
    EXPECT_EQ(spc_->IsNewSheet(0x1FFFF), c.firstAdditionalStartsSheet);
    // Both styles carry first template id 0, so even a change of type leaves this flag alone.
    EXPECT_EQ(spc_->GetExportSettingsChanged(), 0);
  }
}

TEST_F(StyleChange, AnotherDrawingTableTemplateMarksTheExportSettingsChanged) {
  const SpcStyleFacts before = StyleFactsOf(Style(0, 0x4000000000000051ULL));
  EXPECT_TRUE(TakeTemplateStyle(spc_, Style(0, 0x4000000000000051ULL), before));
  EXPECT_EQ(spc_->GetExportSettingsChanged(), 0);
  // The snapshot still holds the id ending in 51, so 52 counts as a change.
  EXPECT_TRUE(TakeTemplateStyle(spc_, Style(0, 0x4000000000000052ULL), before));
  EXPECT_EQ(spc_->GetExportSettingsChanged(), 1);
  // Cleared by hand, so that the next check cannot read the 1 left by the step before.
  spc_->SetExportSettingsChanged(0);
  // The comparison is with the snapshot, not with the style taken last: 51 equals the snapshot
  // although 52 was taken in between.
  EXPECT_FALSE(TakeEditedStyle(spc_, Style(0, 0x4000000000000051ULL), before));
  EXPECT_EQ(spc_->GetExportSettingsChanged(), 0);
  // The flag and the return value are independent here: the id change sets the flag, while the
  // unchanged zone settings still give false.
  EXPECT_FALSE(TakeEditedStyle(spc_, Style(0, 0x4000000000000053ULL), before));
  EXPECT_EQ(spc_->GetExportSettingsChanged(), 1);
}

TEST_F(StyleChange, AThreeDimensionalSpecificationTakesOnlySimpleTemplates) {
  spc_->Set3D(1);
  const SpcStyleFacts before = StyleFactsOf(Style(0));
  // Drops the host calls made so far, so the list read below belongs to the refusal.
  Calls();
  EXPECT_FALSE(TakeTemplateStyle(spc_, Style(2), before));
  EXPECT_EQ(spc_->GetDocumentType(), 0);
  EXPECT_TRUE(MarksKept());
  const std::vector<std::string> calls = Calls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
    return call.find("IKyContext::showMessage(\"Only \\\"Simple\\\" document type templates are supported.") == 0 &&
           call.find(", 2)") != std::string::npos;
  })) << ::testing::PrintToString(calls);
  // The refusal leaves the specification usable: with 3D still on, a type 0 template is taken.
  EXPECT_TRUE(TakeTemplateStyle(spc_, Style(0), before));
}

TEST_F(StyleChange, ChangedZoneSwitchesUpdateTheSpecificationFromTheDrawing) {
  MObjPtr<ISpecificationStyle> old = Style(0);
  const SpcStyleFacts before = StyleFactsOf(old);
  // The steps below rely on automatic zones being on in the snapshot, hence an assertion that
  // stops the test.
  ASSERT_EQ(before.autofillZone, 1); // zones are filled automatically in a new style
  MObjPtr<ISpecificationStyle> edited = Style(0);
  SpcExportSettings settings;
  edited->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  EXPECT_FALSE(TakeEditedStyle(spc_, edited, before));
  // Only the sorting of zones now differs from the snapshot, and automatic zones stay on, so an
  // update is due.
  settings.bSortZones = 1;
  edited->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  EXPECT_TRUE(TakeEditedStyle(spc_, edited, before));
  // Both switches now differ from the snapshot, yet the answer is false, because the new style's
  // automatic zones being off outweighs the difference.
  settings.bAutofillZone = 0;
  edited->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  EXPECT_FALSE(TakeEditedStyle(spc_, edited, before)); // zones are the user's: nothing to update
  EXPECT_FALSE(TakeEditedStyle(nullptr, edited, before));
  EXPECT_FALSE(TakeTemplateStyle(spc_, nullptr, before));
}

TEST_F(StyleChange, AStyleThatSortsOnOpenSortsAndNumbers) {
  // A record of partition 3 without a Position gets 1 from the numbering, or nothing without it.
  const struct {
    const char* name;
    bool edited;
    bool sortedBefore;
    bool sortsNow;
    // A template numbers whenever the new style sorts, whatever held before. Edited settings
    // number only when sorting goes from off to on, so true to true leaves the record without a
    // Position.
    bool numbered;
  } cases[] = {
      {"template that sorts", false, false, true, true},
      {"template that sorts, as before", false, true, true, true},
      {"template that does not sort", false, false, false, false},
      {"settings turn sorting on", true, false, true, true},
      {"settings keep sorting on", true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const int id = AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(3)}, {SPC_FIELD_NAME, Text(u"Plate")}});
    SpcStyleFacts before = StyleFactsOf(Style(0));
    // Sets the earlier state directly in the snapshot; the style it was taken from does not sort.
    before.autoSort = c.sortedBefore;
    MObjPtr<ISpecificationStyle> style = Style(0, 0, c.sortsNow);
    style->SetNumberingStart(1);
    if (c.edited)
      TakeEditedStyle(spc_, style, before);
    else
      EXPECT_TRUE(TakeTemplateStyle(spc_, style, before));
    KYRVariant position;
    spc_->GetRecord(id)->GetValue(SPC_FIELD_POSITION, position);
    // An empty Position and any value other than 1 both count as not numbered; the message prints
    // what was found.
    EXPECT_EQ(!position.IsEmpty() && position.GetInt() == 1, c.numbered) << Utf8(S(position.ToString()));
  }
}

// A template that lacks a partition holding records is refused as the settings refuse deleting it:
// the box names each such partition with its records, and the style, the type and the heading marks
// stay as they were. A partition the template lacks that holds no record, and records already of a
// Partition the style lacks, refuse nothing.
TEST_F(StyleChange, ATemplateWithoutAPartitionThatHoldsRecordsIsRefused) {
  const struct {
    const char* name;
    std::vector<int> recordPartitions;
    // Listed as 6, 3 in the second case while the box names Parts, partition 3, first: the lines
    // do not follow the order of removal.
    std::vector<int> dropped; // the partitions the template lacks
    // A null pointer marks a template that is taken, and the loop branches on it.
    const char16_t* named;    // the box's lines, empty when the template is taken
  } cases[] = {
      {"Parts holds a record",
       {3},
       {3},
       u"Partition \"Parts\" holds records of the specification (1), and the "
       u"template has no such partition."},
      {"two partitions, two and one records",
       {3, 6, 3},
       {6, 3},
       u"Partition \"Parts\" holds records of the specification (2), and the template has no such partition.\n"
       u"Partition \"Materials\" holds records of the specification (1), and the template has no such partition."},
      {"the dropped partition is empty", {3}, {6}, nullptr},
      {"a record already of no partition of the style", {77}, {6}, nullptr},
      {"records of no partition", {-1}, {3}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (const int partition : c.recordPartitions)
      AddRecord(spc_, {{SPC_FIELD_PARTITION, Int(partition)}, {SPC_FIELD_NAME, Text(u"Plate")}});
    MObjPtr<ISpecificationStyle> old = StyleOf(spc_);
    const SpcStyleFacts before = StyleFactsOf(old);
    // Type 1 differs from the specification's type 0, so acceptance shows in the document type,
    // and marks that survive prove that nothing was applied.
    MObjPtr<ISpecificationStyle> style = Style(1);
    // The index is looked up again for each partition, since a removal can shift those behind it.
    for (const int partition : c.dropped)
      style->RemovePartitionAt(style->FindPartitionIndex(partition));
    Calls();
    EXPECT_EQ(TakeTemplateStyle(spc_, style, before), c.named == nullptr);
    const std::vector<std::string> calls = Calls();
    if (c.named) {
      EXPECT_EQ(spc_->GetDocumentType(), 0);
      EXPECT_TRUE(MarksKept());
      for (const int partition : c.dropped)
        EXPECT_GE(spc_->FindPartitionIndex(partition), 0);
      // As the host's call list writes a text: quotes and line ends escaped.
      std::string named;
      // A quote becomes backslash and quote, a line end becomes backslash and n, and other
      // characters pass unchanged.
      for (const char ch : Utf8(std::u16string(c.named)))
        named += ch == '"' ? std::string("\\\"") : ch == '\n' ? std::string("\\n") : std::string(1, ch);
      const std::string box = "IKyContext::showMessageBox(\"" + named +
                              "\\nThe specification template has not been changed. Move or delete the "
                              "partition's records first.\"";
      // Compares only the start of the call, up to the quote closing the text, so the arguments
      // after it are left open.
      EXPECT_TRUE(
          std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(box, 0) == 0; }))
          << box << "\n"
          << ::testing::PrintToString(calls);
    } else {
      EXPECT_EQ(spc_->GetDocumentType(), 1);
      EXPECT_FALSE(std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
        // This prefix matches showMessageBox as well as showMessage, so neither kind of box may
        // appear.
        return call.rfind("IKyContext::showMessage", 0) == 0;
      })) << ::testing::PrintToString(calls);
    }
  }
}

} // namespace style_change_test
