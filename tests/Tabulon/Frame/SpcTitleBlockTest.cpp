// The title block of an entity's main format copied into its specification: document records,
// the designation with and without "СБ", the title-block properties, and what is never copied.

#include "../DraftingStandardWords.h"
#include "FrameTestSupport.h"

#include "Frame/KySpecificationObject.h"
#include "../Export/RecordingExporter.h"
#include "Export/SpcExportDriver.h"
#include "Export/ExportFieldsDlg.h"
#include "Export/SpecNameDlg.h"
#include "TabulonModule.h"
#include "Frame/SpcTitleBlock.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/LinkedFileManager.h"
#include "Specification/Specification.h"
#include "Specification/SpcStyleBlocks.h"
#include "resource.h"

#include <KyTableHost.h>
#include <KyTypHost.h>
#include <kywin/testing.h>

#include <algorithm>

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

// The document records stand in partition 0: on a style that lacks it, the title block is put back
// whole (the record it made goes again) and named, and the answer says nothing was taken. Before, the
// record stood in a partition no heading shows. (A document record already stored there is a fault
// of the style's change, not of the title block's: the title block is then taken.)
TEST_F(SpcTitleBlockTest, ATitleBlockOnAStyleWithoutPartitionZeroIsPutBackAndNamed) {
  Format({P(u"Designation", u"АБВГ.123456.001"), P(u"DrawingName", u"Pump")});
  // The new entity's own document record goes first: the record is made by the title block.
  for (const int id : DocumentRecords())
    spc_->DeleteRecord(id);
  {
    MObjPtr<ISpecificationStyle> style;
    style.Attach(spc_->GetStyle());
    ASSERT_GE(style->FindPartitionIndex(0), 0);
    style->RemovePartitionAt(style->FindPartitionIndex(0));
  }
  const int before = spc_->GetRecordCount();
  kytyp::ClearHostCalls();
  EXPECT_FALSE(UpdateSpecificationFromDocument(spc_));
  int boxes = 0;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyContext::showMessageBox") {
      ++boxes;
      EXPECT_NE(call.args[0].find(u"The title block is not taken into the specification"), std::u16string::npos);
    }
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(spc_->GetRecordCount(), before);
  EXPECT_TRUE(DocumentRecords().empty());
  EXPECT_TRUE(CheckSpecification(*spc_, SpcCheckScope{}, false).empty());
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

// Whenever the host's flag word has the drafting-standard bit, the document record's Format comes
// from the title block's "Format" and the drawing name is not taken; without it the Format is the
// main format's name (A3) and "DrawingName" becomes the property.
TEST_F(SpcTitleBlockTest, TheTitleBlocksFormatAndDrawingNameFollowTheDraftingStandardBit) {
  for (const draftingstandard::Word& w : draftingstandard::kWords) {
    SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << w.flags);
    kytyp::SetHostFlags(w.flags);
    Format({P(u"Designation", u"X.001"), P(u"DrawingName", u"Pump"), P(u"Format", u"A1")});
    ASSERT_TRUE(UpdateSpecificationFromDocument(spc_));
    const std::vector<int> records = DocumentRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Field(records[0], SPC_FIELD_FORMAT), w.bit ? u"A1" : u"A3");
    EXPECT_EQ(Property(u"DrawingName"), w.bit ? u"" : u"Pump");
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

// The user's actions in the document-header dialog, played by its next modal run.
void QueueHeaderUi(std::initializer_list<const char*> lines) {
  for (const char* line : lines) {
    const kywin::UiParse parsed = kywin::ParseUi(line);
    ASSERT_TRUE(parsed.action.has_value()) << parsed.error;
    kywin::QueueUi(*parsed.action);
  }
}

void QueueHeaderDump() {
  kywin::UiAction print;
  print.kind = kywin::UiKind::Print;
  print.target.dialog = IDD_SPEC_NAME;
  kywin::QueueUi(print);
}

// The dump lines of the header dialog and the number of its modal runs since the UI log was taken.
struct HeaderRuns {
  int shown = 0;
  std::vector<std::u16string> dumps;
  bool Has(std::u16string_view text) const {
    for (const std::u16string& line : dumps)
      if (line.find(text) != std::u16string::npos)
        return true;
    return false;
  }
};

HeaderRuns TakeHeaderRuns() {
  HeaderRuns runs;
  for (const std::u16string& line : kywin::TakeUiLog()) {
    if (line.rfind(u"modal ", 0) == 0 && line.size() > 6 && line.compare(line.size() - 6, 6, u" 30025") == 0)
      ++runs.shown;
    if (line.rfind(u"print", 0) == 0)
      runs.dumps.push_back(line);
  }
  return runs;
}

std::vector<std::u16string> Names(const KyrArray<KyrStringW>& names) {
  std::vector<std::u16string> out;
  for (int i = 0; i < names.GetSize(); ++i)
    out.emplace_back(static_cast<const WCHAR*>(names[i]));
  return out;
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
  kywin::ClearUiLog();
  EXPECT_EQ(spc_->ExportTitleBlock(names, false), 1); // another standard: no dialog
  EXPECT_EQ(names.GetSize(), 1);
  EXPECT_EQ(TakeHeaderRuns().shown, 0);

  kytyp::SetCurrentStandard(1);
  for (const char* way : {"click 30025/2", "close 30025/"}) {
    SCOPED_TRACE(way);
    QueueHeaderUi({way});
    EXPECT_EQ(spc_->ExportTitleBlock(names, false), 0);
    EXPECT_EQ(TakeHeaderRuns().shown, 1);
  }

  kytyp::TakeHostMessages();
  QueueHeaderDump();
  QueueHeaderUi({"click 30025/1"});
  ASSERT_EQ(spc_->ExportTitleBlock(names, false), 1);
  const HeaderRuns shown = TakeHeaderRuns();
  EXPECT_TRUE(shown.Has(u"30027 EDIT \"X.001\""));
  EXPECT_TRUE(shown.Has(u"27813 EDIT \"Ivanov\""));
  EXPECT_EQ(names.GetSize(), 24); // the 23 standard fields and "Custom"; no "Version"
  EXPECT_EQ(names[23], KyrStringW(u"Custom"));
  EXPECT_EQ(Property(u"Designation"), u"X.001");
  EXPECT_EQ(spc_->GetExportExcludedNames().GetSize(), 0);
  // "Custom" has no controls: named in the host log, shown nowhere, still exported.
  EXPECT_EQ(LogLines(), std::vector<std::u16string>{u"Warning! Unknown stamp info system name: \"Custom\""});

  // With includeVersion, "Version" is offered too.
  QueueHeaderUi({"click 30025/1"});
  ASSERT_EQ(spc_->ExportTitleBlock(names, true), 1);
  EXPECT_EQ(names.GetSize(), 25);
  kytyp::SetCurrentStandard(0);
}

TEST_F(SpcTitleBlockTest, ACancelledHeaderSendsNothingToTheExporter) {
  RecordingExporter exporter(1, 30);
  kytyp::SetCurrentStandard(1);
  EXPECT_FALSE(RunSpecificationExport(spc_, &exporter)); // no input for the header: cancelled
  EXPECT_TRUE(exporter.calls.empty());
  QueueHeaderUi({"click 30025/1"});
  EXPECT_TRUE(RunSpecificationExport(spc_, &exporter));
  ASSERT_FALSE(exporter.calls.empty());
  EXPECT_EQ(exporter.calls.back(), "End");
  kytyp::SetCurrentStandard(0);
}

TEST_F(SpcTitleBlockTest, UncheckedNamesAreExcludedAndOpenUncheckedNextTime) {
  kytyp::SetCurrentStandard(1);
  SpcProperty author{KyrStringW(u"Author"), KyrStringW(u"Author"), KyrStringW(u"Author"), KyrStringW(u"Ivanov")};
  spc_->SetProperty(author);
  KyrArray<KyrStringW> names;
  // Author and Approve unticked, the author's name retyped first.
  QueueHeaderUi({"set 30025/27813 Petrov", "check 30025/27790 0", "check 30025/27794 0", "click 30025/1"});
  ASSERT_EQ(spc_->ExportTitleBlock(names, false), 1);
  const std::vector<std::u16string> exported = Names(names);
  EXPECT_EQ(exported.size(), 21u);
  EXPECT_EQ(std::count(exported.begin(), exported.end(), u"Author"), 0);
  EXPECT_EQ(std::count(exported.begin(), exported.end(), u"Approve"), 0);
  EXPECT_EQ(Names(spc_->GetExportExcludedNames()), (std::vector<std::u16string>{u"Author", u"Approve"}));
  EXPECT_EQ(Property(u"Author"), u"Petrov"); // the text of an unticked edit is still taken

  // Next time both open unticked with their edits disabled; ticking Author enables its edit.
  kywin::ClearUiLog();
  QueueHeaderDump();
  QueueHeaderUi({"check 30025/27790 1", "set 30025/27813 Sidorov"});
  QueueHeaderDump();
  QueueHeaderUi({"click 30025/1"});
  ASSERT_EQ(spc_->ExportTitleBlock(names, false), 1);
  const HeaderRuns runs = TakeHeaderRuns();
  EXPECT_TRUE(runs.Has(u"27790 BUTTON \"Author\" unchecked"));
  EXPECT_TRUE(runs.Has(u"27813 EDIT \"Petrov\" disabled"));
  EXPECT_TRUE(runs.Has(u"27817 EDIT \"\" disabled"));
  EXPECT_TRUE(runs.Has(u"27813 EDIT \"Sidorov\""));
  EXPECT_FALSE(runs.Has(u"27813 EDIT \"Sidorov\" disabled"));
  EXPECT_EQ(Names(spc_->GetExportExcludedNames()), std::vector<std::u16string>{u"Approve"});
  EXPECT_EQ(Property(u"Author"), u"Sidorov");
  EXPECT_EQ(Names(names).size(), 22u);
  kytyp::SetCurrentStandard(0);
}

TEST_F(SpcTitleBlockTest, EveryBoxClearedLeavesNoNameButTakesEveryText) {
  kytyp::SetCurrentStandard(1);
  CSpecNameDlg dialog(nullptr);
  SpcProperty extra{KyrStringW(u"Custom"), KyrStringW(u"Custom"), KyrStringW(u"Custom"), KyrStringW(u"own")};
  dialog.AddField(extra, true); // no controls: keeps its value and its tick
  QueueHeaderUi({"set 30025/27820 Works"});
  const int checks[] = {27788, 27789, 27790, 27791, 27792, 27793, 27794, 27795, 27796, 27797, 27798, 27799,
                        27801, 27802, 27804, 27805, 27806, 27807, 27808, 27809, 27810, 27811, 27812};
  ASSERT_EQ(std::size(checks), 23u);
  for (const int check : checks) {
    const std::string line = "check 30025/" + std::to_string(check) + " 0";
    QueueHeaderUi({line.c_str()});
  }
  QueueHeaderUi({"click 30025/1"});
  {
    const TabulonResourceScope resources;
    ASSERT_EQ(dialog.DoModal(), IDOK);
  }
  int checkedCount = 0;
  int entries = 0;
  for (LONGLONG pos = dialog.GetFirstFieldPosition(); pos;) {
    SpcProperty entry;
    int checked = 0;
    dialog.GetNextField(pos, entry, checked);
    ++entries;
    if (checked) {
      ++checkedCount;
      EXPECT_EQ(entry.strKey, KyrStringW(u"Custom"));
    }
    if (entry.strKey == KyrStringW(u"Enterprise")) {
      EXPECT_EQ(entry.strValue, KyrStringW(u"Works"));
    }
    if (entry.strKey == KyrStringW(u"Custom")) {
      EXPECT_EQ(entry.strValue, KyrStringW(u"own"));
    }
  }
  EXPECT_EQ(entries, 24);
  EXPECT_EQ(checkedCount, 1);
  kytyp::SetCurrentStandard(0);
}

TEST_F(SpcTitleBlockTest, ARepeatingTableTemplateCarriesTheTitleBlock) {
  kytyp::SetCurrentStandard(1);
  kytyp::SetTableTemplate(0x51, u"$Position|$Name;$REPEAT|");
  kytyp::SetTableTemplate(0x52, u"$Position|$Name;|$Count");
  const struct {
    const char* what;
    ULONGLONG templateId;
    int runs;
  } cases[] = {
      {"no template", 0, 1},
      {"a template with $REPEAT", 0x51, 0},
      {"a fixed template", 0x52, 1},
      {"a template the host does not have", 0x53, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MObjPtr<ISpecificationStyle> style;
    style.Attach(spc_->GetStyle());
    ASSERT_TRUE(style);
    SpcTableExportSettings table;
    style->GetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    SetTemplateId(table.idFirstSheetTemplate, c.templateId);
    style->SetExportBlock(SPC_EXPORT_BLOCK_TABLE, &table, sizeof(table));
    kywin::ClearUiLog();
    QueueHeaderUi({"click 30025/1"});
    KyrArray<KyrStringW> names;
    EXPECT_EQ(spc_->ExportTitleBlock(names, false), 1);
    EXPECT_EQ(TakeHeaderRuns().shown, c.runs);
    EXPECT_EQ(names.GetSize() == 0, c.runs == 0);
    kywin::TakeLeftoverUi();
  }
  kytyp::SetCurrentStandard(0);
}

TEST_F(SpcTitleBlockTest, ObjectNamesAreWhatTheHostShows) {
  Format({P(u"Author", u"Ivanov")});
  kyrWorkID formatId;
  entity_->GetMainFormatId(formatId);
  IKyObject* format = nullptr;
  ASSERT_EQ(gpKyObjManager->getObject(&format, formatId), S_OK);
  EXPECT_EQ(GetObjectName(format), KyrStringW(u"A3"));
  format->Release();
  // The entity by the display name its class was registered with.
  EXPECT_EQ(GetObjectName(entity_), KyrStringW(u"Specification entity"));
  EXPECT_TRUE(GetObjectName(nullptr).IsEmpty());
  // An object that no document holds has no name.
  IKyObject* loose = nullptr;
  ASSERT_EQ(gpKyObjManager->createObject(&loose, IID_IKySpecificationObject, 0), S_OK);
  EXPECT_TRUE(GetObjectName(loose).IsEmpty());
  loose->Release();
}

TEST_F(SpcTitleBlockTest, StampControlsAndSystemNamesBothWays) {
  const struct {
    const char16_t* name;
    int check;
    int edit;
  } rows[] = {
      {u"DrawingName", 27789, 30024},       {u"Designation", 27788, 30027},       {u"Author", 27790, 27813},
      {u"Control", 27791, 27814},           {u"TechControl", 27792, 27815},       {u"NormControl", 27793, 27816},
      {u"Add.subject", 27795, 27818},       {u"Add.text", 27796, 27819},          {u"Approve", 27794, 27817},
      {u"Enterprise", 27797, 27820},        {u"Reference#", 27801, 27823},        {u"First use", 27802, 27824},
      {u"Original#", 27804, 27825},         {u"Instead#", 27805, 27826},          {u"Duplicate#", 27806, 27827},
      {u"Author(date)", 27798, 27821},      {u"Control(date)", 27799, 27822},     {u"TechControl(date)", 27807, 27828},
      {u"NormControl(date)", 27808, 27829}, {u"Add.subject(date)", 27809, 27830}, {u"Approve(date)", 27810, 27831},
      {u"Sign&date 1", 27811, 27832},       {u"Sign&date 2", 27812, 27833},
  };
  kytyp::TakeHostMessages();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.check);
    EXPECT_EQ(GetStampControlId(row.name, false), row.check);
    EXPECT_EQ(GetStampControlId(row.name, true), row.edit);
    EXPECT_EQ(GetStampSystemName(row.check), KyrStringW(row.name));
    EXPECT_EQ(GetStampSystemName(row.edit), KyrStringW(row.name));
  }
  EXPECT_TRUE(LogLines().empty());
  // Names are matched exactly; the group boxes and OK are no field's.
  EXPECT_EQ(GetStampControlId(u"author", true), -1);
  EXPECT_EQ(GetStampControlId(nullptr, false), -1);
  EXPECT_TRUE(GetStampSystemName(27800).IsEmpty());
  EXPECT_TRUE(GetStampSystemName(IDOK).IsEmpty());
  EXPECT_EQ(LogLines(), (std::vector<std::u16string>{u"Warning! Unknown stamp info system name: \"author\"",
                                                     u"Warning! Unknown stamp info system name: \"\"",
                                                     u"Warning! Can't find stamp info system name for control.",
                                                     u"Warning! Can't find stamp info system name for control."}));
}

TEST_F(SpcTitleBlockTest, ExportFieldsDialogBothWays) {
  const TabulonResourceScope resources;
  for (const int start : {1, 0}) {
    SCOPED_TRACE(start);
    CExportFieldsDlg dialog(nullptr);
    EXPECT_EQ(dialog.m_exportFields, 1);
    dialog.m_exportFields = start;
    QueueHeaderUi({start ? "check 27768/27784 0" : "check 27768/27784 1", "click 27768/1"});
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_exportFields, 1 - start);
  }
}

TEST_F(SpcTitleBlockTest, TheDialogsComeInThreeLanguages) {
  const TabulonResourceScope resources;
  const struct {
    LANGID language;
    const char16_t* header;
    const char16_t* question;
  } cases[] = {{1033, u"\"Document header\"", u"\"Remove item question\""},
               {1049, u"\"Заголовок документа\"", u"\"Удаление позиции\""},
               {3082, u"\"Encabezado del documento\"", u"\"Eliminar elemento\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    kywin::SetUILanguage(c.language);
    kywin::ClearUiLog();
    CSpecNameDlg header(nullptr);
    QueueHeaderDump();
    QueueHeaderUi({"click 30025/2"});
    EXPECT_EQ(header.DoModal(), IDCANCEL);
    CExportFieldsDlg fields(nullptr);
    kywin::UiAction print;
    print.kind = kywin::UiKind::Print;
    print.target.dialog = IDD_EXPORT_FIELDS;
    kywin::QueueUi(print);
    QueueHeaderUi({"click 27768/1"});
    EXPECT_EQ(fields.DoModal(), IDOK);
    print.target.dialog = IDD_REMOVE_SPC_ITEM;
    kywin::QueueUi(print);
    QueueHeaderUi({"click 27760/2"});
    EXPECT_EQ(AskRemoveSpecItem(u"?", 0), 4);
    const HeaderRuns runs = TakeHeaderRuns();
    EXPECT_TRUE(runs.Has(std::u16string(u"print 30025 #32770 ") + c.header));
    EXPECT_TRUE(runs.Has(std::u16string(u"print 27768 #32770 ") + c.header));
    EXPECT_TRUE(runs.Has(std::u16string(u"print 27760 #32770 ") + c.question));
  }
  kywin::SetUILanguage(1033);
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
