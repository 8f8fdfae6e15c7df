// The title block of an entity's main format copied into its specification: document records,
// the designation with and without "СБ", the title-block properties, and what is never copied.

#include "FrameTestSupport.h"

#include "Frame/SpcEntityObject.h"
#include "../Export/RecordingExporter.h"
#include "Export/SpcExportDriver.h"
#include "Export/SpecNameDlg.h"
#include "Frame/SpcTitleBlock.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"

#include <KyTypHost.h>

namespace spc_title_block_test {

struct Source {
  std::vector<kytyp::FormatInfo::Property> properties;
};

class SpcTitleBlockTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    RegisterSpcEntityClass();
    NewEntity();
  }
  // A new drawing with one entity, whose specification is initialised.
  void NewEntity() {
    if (spc_) {
      spc_->release();
      entity_->Release();
      kytyp::CloseAllDocuments();
    }
    document_ = kytyp::NewDocument(u"Drawing");
    IKyObject* object = nullptr;
    gpKyObjManager->createObject(&object, IID_IKySpecificationObject, 0);
    gpKyObjManager->addObject(object);
    void* raw = nullptr;
    object->QueryInterface(IID_IKySpecificationObject, &raw);
    object->Release();
    entity_ = static_cast<IKySpecificationObject*>(raw);
    entity_->onNotifyCode(SPC_ENTITY_INITIALIZE);
    spc_ = entity_->GetSpecification();
  }
  void TearDown() override {
    spc_->release();
    entity_->Release();
    FrameTest::TearDown();
  }
  // A main format with these title-block properties, linked to the entity (a new drawing and
  // entity when the entity has one already).
  void Format(std::vector<kytyp::FormatInfo::Property> properties) {
    kyrWorkID main;
    entity_->GetMainFormatId(main);
    if (!kyrIsNullWorkID(main))
      NewEntity();
    kytyp::FormatInfo format;
    format.id = kyrGenerateWorkID();
    format.name = u"A3";
    format.fields = {u"Author"};
    format.properties = std::move(properties);
    kytyp::AddFormat(document_, format);
    entity_->SetMainFormatId(format.id, false, 0);
  }
  std::vector<int> DocumentRecords() {
    KyrArray<IRecord*> records;
    CollectFlaggedRecords(records, spc_);
    std::vector<int> ids;
    for (int i = 0; i < records.GetSize(); ++i)
      ids.push_back(records[i]->GetId());
    ReleaseAllInArray(records);
    return ids;
  }
  std::u16string Field(int record, int field) {
    KYRVariant value;
    spc_->GetRecordValue(record, field, value);
    return std::u16string(value.ToString());
  }
  std::u16string Property(const WCHAR* key) {
    SpcProperty property;
    spc_->GetProperty(key, property);
    return std::u16string(static_cast<const WCHAR*>(property.strValue));
  }

  kyrWorkID document_;
  IKySpecificationObject* entity_ = nullptr;
  CSpecification* spc_ = nullptr;
};

kytyp::FormatInfo::Property P(const char16_t* name, const char16_t* value, const char16_t* caption = u"") {
  return {name, KYRVariant(value), caption};
}

TEST_F(SpcTitleBlockTest, WithoutALinkedSourceNothingChanges) {
  EXPECT_FALSE(UpdateSpecificationFromDocument(spc_));
  EXPECT_TRUE(DocumentRecords().empty());
  EXPECT_FALSE(UpdateSpecificationFromDocument(nullptr));
}

TEST_F(SpcTitleBlockTest, NewDocumentRecordTakesTheTitleBlock) {
  Format({P(u"Designation", u"АБВГ.123456.001 СБ"), P(u"DrawingName", u"Pump"), P(u"Author", u"Ivanov"),
          P(u"Material", u"Steel 45"), P(u"Remark", u"see sheet 2", u"Note"), P(u"Weight", u"12", u".Mass"),
          P(u"Mass", u"13", u"Note"), P(u"Where", u"B2", u"Zone"), P(u"Title", u"Ignored", u"Name")});
  ASSERT_TRUE(UpdateSpecificationFromDocument(spc_));
  const std::vector<int> records = DocumentRecords();
  ASSERT_EQ(records.size(), 1u);
  const int r = records[0];
  EXPECT_EQ(Field(r, SPC_FIELD_MARK), u"АБВГ.123456.001 СБ"); // no second suffix
  EXPECT_EQ(Field(r, SPC_FIELD_NAME), u"Assembly Drawing");   // text 19: the new record's Name
  EXPECT_EQ(Field(r, SPC_FIELD_MATERIAL), u"Steel 45");
  EXPECT_EQ(Field(r, SPC_FIELD_NOTE), u"see sheet 2"); // by its caption; "Mass" named itself is skipped
  EXPECT_EQ(Field(r, SPC_FIELD_MASS), u"");            // the caption of Mass never reaches a record
  EXPECT_EQ(Field(r, SPC_FIELD_ZONE), u"");
  EXPECT_EQ(Field(r, SPC_FIELD_FORMAT), u"A3");
  EXPECT_EQ(Field(r, SPC_FIELD_POSITION), u"-1");
  EXPECT_EQ(Property(u"Designation"), u"АБВГ.123456.001"); // never with "СБ"
  EXPECT_EQ(Property(u"DrawingName"), u"Pump");
  EXPECT_EQ(Property(u"Author"), u"Ivanov");
}

TEST_F(SpcTitleBlockTest, DesignationSuffixByMode) {
  struct Case {
    DWORD flags;
    const char16_t* assembly;
    const char16_t* designation;
    const char16_t* mark;
    const char16_t* property;
  } cases[] = {
      {0, u"", u"X.001", u"X.001 СБ", u"X.001"},
      {0, u"", u"X", u"X", u"X"},                             // one character: no suffix
      {0, u"Y.002 СБ", u"X.001", u"Y.002 СБ", u"X.001"},      // the assembly designation first
      {0x400000, u"", u"X.001 \t", u"X.001 СБ", u"X.001 \t"}, // drafting standard: blanks only
      {0x400000, u"Y.002", u"", u"Y.002 СБ", u"Y.002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    kytyp::SetHostFlags(c.flags);
    Format({P(u"Assembly Designation", c.assembly), P(u"Designation", c.designation)});
    ASSERT_TRUE(UpdateSpecificationFromDocument(spc_));
    const std::vector<int> records = DocumentRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Field(records[0], SPC_FIELD_MARK), c.mark);
    EXPECT_EQ(Property(u"Designation"), c.property);
  }
  kytyp::SetHostFlags(0);
}

TEST_F(SpcTitleBlockTest, DraftingStandardModeNamesTheDocumentByItsType) {
  kytyp::SetHostFlags(0x400000);
  Format({P(u"Designation", u"X.001"), P(u"Drawing type", u"Assembly drawing of the pump"), P(u"Format", u"A1")});
  ASSERT_TRUE(UpdateSpecificationFromDocument(spc_));
  int r = DocumentRecords().at(0);
  EXPECT_EQ(Field(r, SPC_FIELD_NAME), u"Assembly drawing of the pump");
  EXPECT_EQ(Field(r, SPC_FIELD_FORMAT), u"A1");
  // An existing record keeps its own Name, trimmed, when the title block names no type; without
  // one it gets text 19.
  Format({P(u"Designation", u"X.001")});
  ASSERT_TRUE(UpdateSpecificationFromDocument(spc_));
  r = DocumentRecords().at(0);
  EXPECT_EQ(Field(r, SPC_FIELD_NAME), u"Assembly Drawing");
  KYRVariant name(u" Own name ");
  spc_->SetRecordValue(r, SPC_FIELD_NAME, name);
  ASSERT_TRUE(UpdateSpecificationFromDocument(spc_));
  EXPECT_EQ(Field(r, SPC_FIELD_NAME), u"Own name");
  kytyp::SetHostFlags(0);
}

// The export's title block: the document-header dialog shows the properties (not "Version"
// unless asked, "Designation" without "СБ"); OK sorts the names by their checks.
TEST_F(SpcTitleBlockTest, ExportTitleBlockAsksTheHeaderInStandardOne) {
  for (const auto& [key, value] : {std::pair<const char16_t*, const char16_t*>{u"Designation", u"X.001 СБ"},
                                   {u"Version", u"B"},
                                   {u"Author", u"Ivanov"},
                                   {u"Custom", u"own"}}) {
    SpcProperty property;
    property.strKey = property.strCaption = property.strDisplayCaption = key;
    property.strValue = value;
    spc_->SetProperty(property);
  }
  KyrArray<KyrStringW> names;
  names.Add(KyrStringW(u"kept"));
  kytyp::SetCurrentStandard(0);
  EXPECT_EQ(spc_->ExportTitleBlock(names, false), 1); // another standard: no dialog
  EXPECT_EQ(names.GetSize(), 1);
  EXPECT_TRUE(LogLines().empty());

  kytyp::SetCurrentStandard(1);
  EXPECT_EQ(spc_->ExportTitleBlock(names, false), 0); // no answer: cancelled
  EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"Dialog 30025"});

  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  ASSERT_EQ(spc_->ExportTitleBlock(names, false), 1);
  EXPECT_EQ(names.GetSize(), 24); // the 23 standard fields and "Custom"; no "Version"
  EXPECT_EQ(Property(u"Designation"), u"X.001");
  EXPECT_EQ(spc_->GetExportExcludedNames().GetSize(), 0);

  // With includeVersion, "Version" is offered too.
  spc_->SetProperty(
      SpcProperty{KyrStringW(u"Version"), KyrStringW(u"Version"), KyrStringW(u"Version"), KyrStringW(u"B")});
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  ASSERT_EQ(spc_->ExportTitleBlock(names, true), 1);
  EXPECT_EQ(names.GetSize(), 25);
  kytyp::SetCurrentStandard(0);
}

TEST_F(SpcTitleBlockTest, ACancelledHeaderSendsNothingToTheExporter) {
  RecordingExporter exporter(1, 30);
  kytyp::SetCurrentStandard(1);
  EXPECT_FALSE(RunSpecificationExport(spc_, &exporter)); // no dialog answer: cancelled
  EXPECT_TRUE(exporter.calls.empty());
  kywin::PushAnswer(kywin::AnswerKind::Dialog, IDOK);
  EXPECT_TRUE(RunSpecificationExport(spc_, &exporter));
  ASSERT_FALSE(exporter.calls.empty());
  EXPECT_EQ(exporter.calls.back(), "End");
  kytyp::SetCurrentStandard(0);
}

TEST_F(SpcTitleBlockTest, HeaderDialogEntries) {
  CSpecNameDlg dialog(nullptr);
  SpcProperty property;
  property.strKey = u"Author";
  property.strCaption = u"other caption";
  property.strValue = u"Petrov";
  dialog.AddField(property, false);
  dialog.SetFieldChecked(u"Nobody", true); // a key without an entry may be checked
  dialog.SetFieldChecked(u"Missing", false);
  LONGLONG pos = dialog.GetFirstFieldPosition();
  ASSERT_EQ(pos, 1);
  int count = 0;
  while (pos) {
    SpcProperty entry;
    int checked = -1;
    dialog.GetNextField(pos, entry, checked);
    ++count;
    if (entry.strKey == KyrStringW(u"Author")) {
      EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(entry.strValue)), u"Petrov");
      EXPECT_NE(entry.strCaption, KyrStringW(u"other caption")); // keeps its own captions
      EXPECT_EQ(checked, 0);
    } else {
      EXPECT_EQ(checked, 1);
    }
  }
  EXPECT_EQ(count, 23);
  pos = 99;
  SpcProperty entry;
  int checked = 1;
  dialog.GetNextField(pos, entry, checked);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(checked, 0);
  EXPECT_TRUE(entry.strKey.IsEmpty());
}

} // namespace spc_title_block_test
