// A template or an edited style taken by the specification: heading marks of the new type, the
// export-settings flag, sorting and numbering, and the zone update.

#include "EditorTestSupport.h"

#include "Editor/SpcStyleChange.h"
#include "Specification/SpcStyleBlocks.h"

#include <algorithm>

namespace style_change_test {

using namespace editor_test;

class StyleChange : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    spc_ = SpecificationWithStyle(0);
    spc_->SetNewSheet(5, true);
    spc_->SetMergeToPageEnd(6, true);
    spc_->SetNewSheetName(KyrStringW(u"Parts"), true);
  }
  static MObjPtr<ISpecificationStyle> Style(int type, ULONGLONG firstTemplate = 0, bool autoSort = false) {
    MObjPtr<ISpecificationStyle> style = MakeStyle(type);
    SpcTableExportSettings table;
    style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    SetTemplateId(table.idFirstSheetTemplate, firstTemplate);
    style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    style->SetAutoSortOnOpen(autoSort ? 1 : 0);
    return style;
  }
  bool MarksKept() {
    return spc_->IsNewSheet(5) && spc_->IsMergeToPageEnd(6) && spc_->IsNewSheetName(KyrStringW(u"Parts"));
  }
  MObjPtr<CSpecification> spc_;
};

TEST_F(StyleChange, ATemplateOfAnotherTypeStartsItsHeadingMarksAfresh) {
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
    EXPECT_EQ(spc_->GetExportSettingsChanged(), 0);
  }
}

TEST_F(StyleChange, AnotherDrawingTableTemplateMarksTheExportSettingsChanged) {
  const SpcStyleFacts before = StyleFactsOf(Style(0, 0x4000000000000051ULL));
  EXPECT_TRUE(TakeTemplateStyle(spc_, Style(0, 0x4000000000000051ULL), before));
  EXPECT_EQ(spc_->GetExportSettingsChanged(), 0);
  EXPECT_TRUE(TakeTemplateStyle(spc_, Style(0, 0x4000000000000052ULL), before));
  EXPECT_EQ(spc_->GetExportSettingsChanged(), 1);
  spc_->SetExportSettingsChanged(0);
  EXPECT_FALSE(TakeEditedStyle(spc_, Style(0, 0x4000000000000051ULL), before));
  EXPECT_EQ(spc_->GetExportSettingsChanged(), 0);
  EXPECT_FALSE(TakeEditedStyle(spc_, Style(0, 0x4000000000000053ULL), before));
  EXPECT_EQ(spc_->GetExportSettingsChanged(), 1);
}

TEST_F(StyleChange, AThreeDimensionalSpecificationTakesOnlySimpleTemplates) {
  spc_->Set3D(1);
  const SpcStyleFacts before = StyleFactsOf(Style(0));
  Calls();
  EXPECT_FALSE(TakeTemplateStyle(spc_, Style(2), before));
  EXPECT_EQ(spc_->GetDocumentType(), 0);
  EXPECT_TRUE(MarksKept());
  const std::vector<std::string> calls = Calls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
    return call.find("IKyContext::showMessage(\"Only \\\"Simple\\\" document type templates are supported.") == 0 &&
           call.find(", 2)") != std::string::npos;
  })) << ::testing::PrintToString(calls);
  EXPECT_TRUE(TakeTemplateStyle(spc_, Style(0), before));
}

TEST_F(StyleChange, ChangedZoneSwitchesUpdateTheSpecificationFromTheDrawing) {
  MObjPtr<ISpecificationStyle> old = Style(0);
  const SpcStyleFacts before = StyleFactsOf(old);
  ASSERT_EQ(before.autofillZone, 1); // zones are filled automatically in a new style
  MObjPtr<ISpecificationStyle> edited = Style(0);
  SpcExportSettings settings;
  edited->GetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  EXPECT_FALSE(TakeEditedStyle(spc_, edited, before));
  settings.bSortZones = 1;
  edited->SetExportBlock(SPC_EXPORT_BLOCK_SETTINGS, &settings, sizeof(settings));
  EXPECT_TRUE(TakeEditedStyle(spc_, edited, before));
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
    before.autoSort = c.sortedBefore;
    MObjPtr<ISpecificationStyle> style = Style(0, 0, c.sortsNow);
    style->SetNumberingStart(1);
    if (c.edited)
      TakeEditedStyle(spc_, style, before);
    else
      EXPECT_TRUE(TakeTemplateStyle(spc_, style, before));
    KYRVariant position;
    spc_->GetRecord(id)->GetValue(SPC_FIELD_POSITION, position);
    EXPECT_EQ(!position.IsEmpty() && position.GetInt() == 1, c.numbered) << Utf8(S(position.ToString()));
  }
}

} // namespace style_change_test
