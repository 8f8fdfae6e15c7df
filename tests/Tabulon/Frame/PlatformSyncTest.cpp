// A specification kept in step with the 3D platform's object list of its assembly: the items'
// records, performances, counts, links and title block imported; edited values written back to
// the items the import of the same owner read; the partition of an item by kind or by name.

#include "FrameTestSupport.h"

#include "Frame/KySpecification.h"
#include "Frame/SpcPlatformSync.h"
#include "Frame/SpcTitleBlock.h"
#include "Frame/TabulonCommands.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include <KySpcObjectInfo.h>
#include <KyrPtr.h>

#include <map>
#include <string>

namespace platform_sync_test {

const kyrWorkID kAssembly(GUID{0xA5000000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}});
const kyrWorkID kOtherAssembly(GUID{0xA5000000, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}});

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text)
    out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

class PlatformSyncTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    ResetPlatformItemRecords();
    m_spec.Attach(CreateKySpecification());
    m_spec->Initialize();
    m_spec->SetOwnerId(KYRVariant(kAssembly));
  }
  void TearDown() override {
    m_spec.Release();
    ResetPlatformItemRecords();
    FrameTest::TearDown();
  }
  static kytyp::ObjectInfoList& List(const kyrWorkID& owner = kAssembly) {
    kytyp::ObjectInfoList& list = kytyp::EditObjectInfo(owner);
    list.ownerId = owner;
    return list;
  }
  static void Item(kytyp::ObjectInfoList& list, std::map<int, std::u16string> attributes, int kind = 2,
                   std::u16string partition = u"") {
    kytyp::ObjectInfoItem item;
    item.attributes = std::move(attributes);
    item.partitionKind = kind;
    item.partitionText = std::move(partition);
    list.items.push_back(item);
  }
  // Every record as "name|mark|performance|count" in id order.
  std::vector<std::string> Records() {
    std::vector<std::string> rows;
    KyrIntArray ids;
    for (KYRPOSITION p = m_spec->GetFirstRecordPosition(); p;) {
      int id = 0;
      m_spec->GetNextRecordId(p, id);
      ids.Add(id);
    }
    std::sort(ids.GetData(), ids.GetData() + ids.GetSize());
    for (int i = 0; i < ids.GetSize(); ++i)
      rows.push_back(Field(ids[i], SPC_FIELD_NAME) + "|" + Field(ids[i], SPC_FIELD_MARK) + "|" +
                     Field(ids[i], SPC_FIELD_PERFORMANCE) + "|" + Field(ids[i], SPC_FIELD_COUNT));
    return rows;
  }
  std::string Field(int id, int field) {
    IRecord* record = m_spec->GetRecord(id);
    KYRVariant value;
    if (!record || !record->GetValue(field, value) || value.IsEmpty())
      return "-";
    if (value.GetType() == KYRVT_DOUBLE) {
      char text[32];
      snprintf(text, sizeof(text), "%g", value.GetDouble());
      return text;
    }
    return Narrow(std::u16string(static_cast<const WCHAR*>(value.ToString())));
  }
  // The id of the record with that name; -1 when none.
  int RecordNamed(const char* name) {
    for (KYRPOSITION p = m_spec->GetFirstRecordPosition(); p;) {
      int id = 0;
      m_spec->GetNextRecordId(p, id);
      if (Field(id, SPC_FIELD_NAME) == name)
        return id;
    }
    return -1;
  }
  static std::u16string Attribute(int item, int attribute, const kyrWorkID& owner = kAssembly) {
    const std::optional<kytyp::ObjectInfoList> list = kytyp::FindObjectInfo(owner);
    if (!list || item >= static_cast<int>(list->items.size()))
      return u"<none>";
    const auto it = list->items[static_cast<size_t>(item)].attributes.find(attribute);
    return it == list->items[static_cast<size_t>(item)].attributes.end() ? u"<none>" : it->second;
  }

  MObjPtr<CKySpecification> m_spec;
};

// ---- The partition of an item ----

class FixedPartition final : public ISpcObjectInfoPartition {
public:
  FixedPartition(int kind, const WCHAR* text) : m_kind(kind), m_text(text) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT getPartition(int, int* kind, KyrStringW* text) override {
    *kind = m_kind;
    *text = m_text;
    return S_OK;
  }

private:
  int m_kind;
  const WCHAR* m_text;
};

TEST_F(PlatformSyncTest, AnItemsPartitionComesFromItsKindOrItsText) {
  // The Russian names of the standard partitions.
  m_spec->SetPartitionName(2, u"Сборочные единицы");
  m_spec->SetPartitionName(3, u"Детали");
  m_spec->SetPartitionName(4, u"Стандартные изделия");
  m_spec->SetPartitionName(5, u"Прочие изделия");
  m_spec->SetPartitionName(0, u"Документация"); // no flags: never an answer
  struct Case {
    const char* name;
    int kind;
    const WCHAR* text;
    int wantKind;
    int wantPartition; // -1: left unset
  };
  const Case cases[] = {
      {"kind 0 to Others", 0, u"", 0, 5},
      {"kind 1 to Standard parts", 1, u"", 1, 4},
      {"kind 2 to Parts", 2, u"", 2, 3},
      {"kind 3 to Assembly", 3, u"", 3, 2},
      {"another kind leaves it", 7, u"", 7, -1},
      {"the exact name", 0, u"Детали", 2, 3},
      {"endings trimmed, case ignored", 0, u"СБОРОЧНАЯ ЕДИНИЦА", 3, 2},
      {"a singular of the name", 5, u"Стандартное изделие", 1, 4},
      {"the first match wins", 0, u"изделие прочее стандартное", 1, 4},
      {"a word missing", 2, u"Изделие", 2, -1},
      {"an unflagged partition is never taken", 2, u"Документация", 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixedPartition source(c.kind, c.text);
    int kind = 0;
    KYRVariant partition;
    ResolveRecordPartition(&source, 0, m_spec, &kind, &partition);
    EXPECT_EQ(kind, c.wantKind);
    if (c.wantPartition < 0)
      EXPECT_TRUE(partition.IsEmpty());
    else
      EXPECT_EQ(partition.GetInt(), c.wantPartition);
  }
}

// ---- Import ----

TEST_F(PlatformSyncTest, ItemsBecomeRecordsWithTheirFieldsAndLinks) {
  kytyp::ObjectInfoList& list = List();
  list.performances = 1;
  Item(list, {{0, u"shaft.part"},
              {1, u"3"},
              {2, u"2"},
              {3, u"Shaft#1"},
              {4, u"AB.01"},
              {6, u"1.5"},
              {7, u"note"},
              {8, u"0"},
              {12, u"ref"},
              {13, u"-4"}});
  Item(list, {{0, u"bolt.part"}, {2, u"4"}, {14, u"6"}, {3, u"Bolt#M8"}, {8, u"0"}}, 1);
  Item(list, {{0, u"pin.part"}, {2, u"4"}, {14, u"-1"}, {3, u"Pin"}, {4, u"-5"}, {8, u"0"}}, 0);
  Item(list, {{0, u"key.part"}, {2, u"1"}, {3, u"Key"}, {4, u"-5a"}, {8, u"0"}}, 0);
  Item(list, {{0, u"sleeve.part"}, {2, u"1"}, {3, u"Sleeve"}, {4, u"-5"}, {8, u"0"}}, 2);
  list.titleBlock = {{22, u"AB.00"}, {25, u"Ivanov"}, {40, u"ignored"}};

  ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
  // '#' kept only for a standard item (kind 1); attribute 14 replaces the count unless below 0;
  // "-5" as a designation goes in Others (kind 0), stays with a letter or in Parts. With one
  // performance every item is in all of them: performance -1.
  EXPECT_EQ(Records(), (std::vector<std::string>{"Shaft1|AB.01|-1|2", "Bolt#M8||-1|6", "Pin||-1|4", "Key|-5a|-1|1",
                                                 "Sleeve|-5|-1|1"}));
  EXPECT_EQ(Field(1, SPC_FIELD_POSITION), "3");
  EXPECT_EQ(Field(1, SPC_FIELD_NOTE), "note");
  EXPECT_EQ(Field(1, SPC_FIELD_COMPREF), "ref");
  EXPECT_EQ(Field(1, SPC_FIELD_ADDITIONAL_PARTITION), "-");
  EXPECT_EQ(Field(1, SPC_FIELD_PARTITION), "3");
  EXPECT_EQ(Field(2, SPC_FIELD_PARTITION), "4");
  SourceLink source;
  ASSERT_TRUE(m_spec->GetSourceLink(KYRVariant(u"shaft.part"), source));
  KYRVariant value;
  ASSERT_TRUE(source.GetValue(SPC_FIELD_MASS, value));
  EXPECT_DOUBLE_EQ(value.GetDouble(), 1.5);
  ASSERT_TRUE(source.GetValue(SPC_FIELD_FILE, value));
  EXPECT_EQ(Narrow(std::u16string(static_cast<const WCHAR*>(value.ToString()))), "shaft.part");
  ObjectLink link;
  ASSERT_TRUE(m_spec->GetObjectLink(KYRVariant(u"shaft.part"), link));
  ASSERT_EQ(link.items.GetSize(), 1);
  EXPECT_EQ(link.items[0].nShownPosition, 3);
  EXPECT_EQ(link.items[0].nRecordId, 1);
  // The title block's known attributes, and the list's owner.
  SpcProperty property;
  ASSERT_TRUE(m_spec->GetProperty(u"Designation", property));
  EXPECT_EQ(Narrow(std::u16string(static_cast<const WCHAR*>(property.strValue))), "AB.00");
  ASSERT_TRUE(m_spec->GetProperty(u"Author", property));
  EXPECT_EQ(m_spec->GetPropertyCount(), 2);
  KYRVariant owner;
  m_spec->GetOwnerId(&owner);
  EXPECT_EQ(owner.GetWorkId(), kAssembly);
}

// Group B: a list that numbers two items of a section alike (the import keeps the list's numbers)
// would leave two items under one Position; the import is put back whole, named in a box, and
// answers failure. Numbered apart, it is taken.
TEST_F(PlatformSyncTest, AGroupBListWithTwoItemsUnderOnePositionIsRefusedAndNamed) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(SPC_DOC_GROUP_B);
  m_spec->SetStyle(style);
  for (const char16_t* second : {u"1", u"2"}) {
    SCOPED_TRACE(Narrow(second));
    kytyp::ObjectInfoList& list = List();
    list = kytyp::ObjectInfoList();
    list.ownerId = kAssembly;
    list.performances = 2;
    Item(list, {{0, u"shaft.part"}, {1, u"1"}, {2, u"1"}, {3, u"Shaft"}, {4, u"AB.02"}, {8, u"0"}});
    Item(list, {{0, u"gear.part"}, {1, second}, {2, u"1"}, {3, u"Gear"}, {4, u"AB.03"}, {8, u"0"}});
    kytyp::ClearHostCalls();
    const bool taken = UpdateFrom3DPlatform(m_spec, 1);
    int boxes = 0;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessageBox") {
        ++boxes;
        EXPECT_NE(call.args[0].find(u"The object list is not taken into the specification: Items "),
                  std::u16string::npos);
      }
    EXPECT_EQ(taken, second[0] == u'2');
    EXPECT_EQ(boxes, taken ? 0 : 1);
    EXPECT_EQ(Records().size(), taken ? 2u : 0u);
    EXPECT_TRUE(CheckSpecification(*m_spec, SpcCheckScope{}, true).empty());
  }
}

TEST_F(PlatformSyncTest, AKeyInEveryPerformanceAlikeGetsOneRecord) {
  struct Case {
    const char* name;
    const char16_t* secondCount;
    const char16_t* suffix;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"alike", u"2", u"", {"Gear|G.1|-1|2"}},
      {"another count", u"3", u"", {"Gear|G.1|0|2", "Gear|G.1|1|3"}},
      {"a suffix", u"2", u"-01", {"Gear|G.1-01|0|2", "Gear|G.1|1|2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPlatformItemRecords();
    m_spec.Attach(CreateKySpecification());
    m_spec->Initialize();
    m_spec->SetOwnerId(KYRVariant(kAssembly));
    kytyp::ObjectInfoList& list = List();
    list.items.clear();
    list.performances = 2;
    Item(list, {{0, u"gear.part"}, {2, u"2"}, {3, u"Gear"}, {4, u"G.1"}, {8, u"0"}, {9, c.suffix}});
    Item(list, {{0, u"gear.part"}, {2, c.secondCount}, {3, u"Gear"}, {4, u"G.1"}, {8, u"1"}});
    ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
    EXPECT_EQ(Records(), c.records);
  }
}

TEST_F(PlatformSyncTest, AVanishedItemTakesItsRecordAndSourceAlong) {
  kytyp::ObjectInfoList& list = List();
  Item(list, {{0, u"a.part"}, {2, u"1"}, {3, u"A"}, {8, u"0"}});
  Item(list, {{0, u"b.part"}, {2, u"1"}, {3, u"B"}, {8, u"0"}});
  ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
  ASSERT_EQ(Records().size(), 2u);
  List().items.erase(List().items.begin());
  ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
  EXPECT_EQ(Records(), (std::vector<std::string>{"B||-1|1"}));
  SourceLink source;
  EXPECT_FALSE(m_spec->GetSourceLink(KYRVariant(u"a.part"), source));
  EXPECT_EQ(m_spec->GetSourceLinkCount(), 1);
  EXPECT_EQ(m_spec->GetObjectLinkCount(), 1);
}

TEST_F(PlatformSyncTest, KeysThatAreNotUniqueAreLogged) {
  // Two entries of one object link whose records agree in performance, designation and name.
  for (int i = 0; i < 2; ++i) {
    const int id = m_spec->AddRecord(-1);
    m_spec->GetRecord(id)->SetValue(SPC_FIELD_NAME, KYRVariant(u"Nut"));
    m_spec->GetRecord(id)->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(LONG(0)));
  }
  ObjectLink link;
  link.key = KYRVariant(u"nut.part");
  ObjectLinkItem entry;
  entry.nRecordId = 1;
  link.items.Add(entry);
  entry.nRecordId = 2;
  link.items.Add(entry);
  m_spec->SetObjectLink(link);
  Item(List(), {{0, u"nut.part"}, {2, u"1"}, {3, u"Nut"}, {8, u"0"}});
  LogLines();
  ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
  EXPECT_EQ(LogLines(), (std::vector<std::u16string>{
                            u"Warning: specification update from 3D platform. \"nut.part\" + \"0\" + \"Nut\" keys are "
                            u"not unique. Possible loss of data."}));
}

// A later performance of a key finds the record an object link already gave it: the only one of
// that file and performance whatever its texts, else the one whose designation and name match;
// without a match it gets a new one. The first item's record comes from the source link's merge.
TEST_F(PlatformSyncTest, ALaterPerformanceFindsItsRecordThroughTheObjectLinks) {
  struct Case {
    const char* name;
    std::vector<const char16_t*> linkedMarks; // records of performance 1 in the link, ids from 1
    std::vector<std::string> records;         // afterwards, as "id:performance:mark"
  };
  const Case cases[] = {
      {"the only one", {u"G.9"}, {"1:1:G.2", "2:0:G.1"}},
      {"the matching one", {u"G.1", u"G.2"}, {"2:1:G.2", "3:0:G.1"}},
      {"none matching", {u"G.1", u"G.3"}, {"3:0:G.1", "4:1:G.2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPlatformItemRecords();
    m_spec.Attach(CreateKySpecification());
    m_spec->Initialize();
    m_spec->SetOwnerId(KYRVariant(kAssembly));
    ObjectLink link;
    link.key = KYRVariant(u"gear.part");
    for (const char16_t* mark : c.linkedMarks) {
      const int id = m_spec->AddRecord(-1);
      m_spec->GetRecord(id)->SetValue(SPC_FIELD_NAME, KYRVariant(u"Gear"));
      m_spec->GetRecord(id)->SetValue(SPC_FIELD_MARK, KYRVariant(mark));
      m_spec->GetRecord(id)->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(LONG(1)));
      ObjectLinkItem entry;
      entry.nRecordId = id;
      link.items.Add(entry);
    }
    m_spec->SetObjectLink(link);
    kytyp::ObjectInfoList& list = List();
    list.items.clear();
    list.performances = 2;
    Item(list, {{0, u"gear.part"}, {2, u"2"}, {3, u"Gear"}, {4, u"G.1"}, {8, u"0"}});
    Item(list, {{0, u"gear.part"}, {2, u"3"}, {3, u"Gear"}, {4, u"G.2"}, {8, u"1"}});
    ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
    std::vector<std::string> records;
    KyrIntArray ids;
    for (KYRPOSITION p = m_spec->GetFirstRecordPosition(); p;) {
      int id = 0;
      m_spec->GetNextRecordId(p, id);
      ids.Add(id);
    }
    std::sort(ids.GetData(), ids.GetData() + ids.GetSize());
    for (int i = 0; i < ids.GetSize(); ++i)
      records.push_back(std::to_string(ids[i]) + ":" + Field(ids[i], SPC_FIELD_PERFORMANCE) + ":" +
                        Field(ids[i], SPC_FIELD_MARK));
    EXPECT_EQ(records, c.records);
  }
}

// Equal entries in two links: each is logged in the order the links are walked (the last stored
// first), and of two equal entries the later one is the record the item finds.
TEST_F(PlatformSyncTest, EqualEntriesAreLoggedInTurnAndTheLaterWins) {
  ObjectLink links[2];
  const char16_t* names[2] = {u"Nut", u"Bolt"};
  for (int l = 0; l < 2; ++l) {
    links[l].key = KYRVariant(l == 0 ? u"a.part" : u"b.part");
    for (int i = 0; i < 2; ++i) {
      const int id = m_spec->AddRecord(-1);
      m_spec->GetRecord(id)->SetValue(SPC_FIELD_NAME, KYRVariant(names[l]));
      m_spec->GetRecord(id)->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(LONG(0)));
      ObjectLinkItem entry;
      entry.nRecordId = id;
      links[l].items.Add(entry);
    }
    m_spec->SetObjectLink(links[l]);
  }
  kytyp::ObjectInfoList& list = List();
  list.performances = 2;
  Item(list, {{0, u"a.part"}, {2, u"1"}, {3, u"Nut"}, {8, u"1"}});
  Item(list, {{0, u"a.part"}, {2, u"2"}, {3, u"Nut"}, {8, u"0"}});
  LogLines();
  ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
  EXPECT_EQ(LogLines(), (std::vector<std::u16string>{
                            u"Warning: specification update from 3D platform. \"b.part\" + \"0\" + \"Bolt\" keys are "
                            u"not unique. Possible loss of data.",
                            u"Warning: specification update from 3D platform. \"a.part\" + \"0\" + \"Nut\" keys are "
                            u"not unique. Possible loss of data."}));
  // Records 1, 3 and 4 reached by nothing are gone; 2 took the performance-0 item, 5 is the merge's.
  EXPECT_EQ(Field(1, SPC_FIELD_NAME), "-");
  EXPECT_EQ(Field(2, SPC_FIELD_COUNT), "2");
  EXPECT_EQ(Field(2, SPC_FIELD_PERFORMANCE), "0");
  EXPECT_EQ(Field(3, SPC_FIELD_NAME), "-");
  EXPECT_EQ(Field(4, SPC_FIELD_NAME), "-");
  EXPECT_EQ(Field(5, SPC_FIELD_PERFORMANCE), "1");
  EXPECT_EQ(m_spec->GetRecordCount(), 2);
}

TEST_F(PlatformSyncTest, WithoutAUsableListNothingChanges) {
  const int id = m_spec->AddRecord(-1);
  EXPECT_FALSE(UpdateFrom3DPlatform(m_spec, 1)); // no list for the owner
  List().performances = -1;
  EXPECT_FALSE(UpdateFrom3DPlatform(m_spec, 1));
  EXPECT_FALSE(UpdateFrom3DPlatform(m_spec, 0));
  EXPECT_NE(m_spec->GetRecord(id), nullptr);
  EXPECT_EQ(Records().size(), 1u);
}

TEST_F(PlatformSyncTest, TheModellingHostMarksTheActiveSheetAsTheDataSource) {
  kytyp::SetHostType(8192);
  const kyrWorkID document = kytyp::NewDocument(u"Assembly");
  kytyp::AddSheet(document, u"Sheet 1", {});
  Item(List(), {{0, u"a.part"}, {2, u"1"}, {3, u"A"}, {8, u"0"}});
  Calls();
  ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
  bool set = false;
  for (const std::string& call : Calls())
    set = set || (call.find("IKyPropertyAccess::setProperty") != std::string::npos &&
                  call.find("Specification data source sheet") != std::string::npos);
  EXPECT_TRUE(set);
}

// ---- Write-back ----

TEST_F(PlatformSyncTest, EditedRecordsGoBackToTheirItems) {
  struct Case {
    const char* name;
    bool drafting;
    bool showCount;
    const char16_t* position;
    const char16_t* mark;
  };
  const Case cases[] = {
      {"plain", false, false, u"7", u"AB.01-02"},
      {"count shown", false, true, u"7(2)", u"AB.01-02"},
      {"drafting standard: the mark cut at the suffix", true, false, u"7", u"AB.01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetPlatformItemRecords();
    m_spec.Attach(CreateKySpecification());
    m_spec->Initialize();
    m_spec->SetOwnerId(KYRVariant(kAssembly));
    kytyp::SetHostFlags(c.drafting ? 0x400000 : 0);
    kytyp::ObjectInfoList& list = List();
    list.items.clear();
    Item(list, {{0, u"shaft.part"}, {1, u"1"}, {2, u"2"}, {3, u"Shaft"}, {4, u"AB.01"}, {9, u"-02"}, {8, u"0"}});
    Item(list, {{0, u"bolt.part"}, {1, u"2"}, {2, u"4"}, {3, u"Bolt"}, {8, u"0"}}, 1);
    ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
    IRecord* shaft = m_spec->GetRecord(RecordNamed("Shaft"));
    ASSERT_NE(shaft, nullptr);
    shaft->SetValue(SPC_FIELD_POSITION, KYRVariant(LONG(7)));
    shaft->SetValue(SPC_FIELD_NAME, KYRVariant(u"Shaft#new"));
    shaft->SetValue(SPC_FIELD_SHOW_COUNT, KYRVariant(c.showCount));
    shaft->SetValue(SPC_FIELD_NOTE, KYRVariant(u"edited"));
    m_spec->GetRecord(RecordNamed("Bolt"))->SetValue(SPC_FIELD_NAME, KYRVariant(u"Bolt#M8"));
    Calls();
    ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 0));
    EXPECT_EQ(Attribute(0, 1), c.position);
    EXPECT_EQ(Attribute(0, 4), c.mark);
    EXPECT_EQ(Attribute(0, 3), u"Shaftnew");
    EXPECT_EQ(Attribute(0, 7), u"edited");
    // A standard item's name is left as the platform has it.
    EXPECT_EQ(Attribute(1, 3), u"Bolt");
    int steps = 0;
    int updates = 0;
    for (const std::string& call : Calls()) {
      steps += call.rfind("IKyProgress::step", 0) == 0 ? 1 : 0;
      updates += call.rfind("ISpcObjectInfoSource::beginUpdate", 0) == 0 ||
                         call.rfind("ISpcObjectInfoSource::endUpdate", 0) == 0
                     ? 1
                     : 0;
    }
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(updates, 2);
  }
}

TEST_F(PlatformSyncTest, AWriteBackGoesOnlyToTheOwnerThatWasImported) {
  Item(List(), {{0, u"a.part"}, {1, u"1"}, {2, u"1"}, {3, u"A"}, {8, u"0"}});
  Item(List(kOtherAssembly), {{0, u"a.part"}, {1, u"5"}, {2, u"1"}, {3, u"Other"}, {8, u"0"}});
  ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));

  // A specification of the other assembly was never imported: nothing is written to its list.
  MObjPtr<CKySpecification> other;
  other.Attach(CreateKySpecification());
  other->Initialize();
  other->SetOwnerId(KYRVariant(kOtherAssembly));
  const int id = other->AddRecord(-1);
  other->GetRecord(id)->SetValue(SPC_FIELD_NAME, KYRVariant(u"Changed"));
  SourceLink source;
  source.key = KYRVariant(u"a.part");
  source.nRecordId = id;
  other->SetSourceLink(source);
  LogLines();
  EXPECT_FALSE(UpdateFrom3DPlatform(other, 0));
  EXPECT_EQ(Attribute(0, 3, kOtherAssembly), u"Other");
  EXPECT_EQ(LogLines().size(), 1u);

  // The imported owner's write-back reaches its own list only.
  m_spec->GetRecord(RecordNamed("A"))->SetValue(SPC_FIELD_NAME, KYRVariant(u"A2"));
  ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 0));
  EXPECT_EQ(Attribute(0, 3), u"A2");
  EXPECT_EQ(Attribute(0, 3, kOtherAssembly), u"Other");
}

// What an import keeps of an owner lasts as long as the owner's document: a long session that
// opens and closes assemblies holds no table of one it closed, and unloading drops them all.
TEST_F(PlatformSyncTest, ClosingADocumentForgetsTheImportsOfItsAssemblies) {
  KYRInit(); // the host event sink hears of the closing document
  const kyrWorkID first = kytyp::NewDocument(u"first");
  Item(List(), {{0, u"a.part"}, {1, u"1"}, {2, u"1"}, {3, u"A"}, {8, u"0"}});
  ASSERT_TRUE(UpdateFrom3DPlatform(m_spec, 1));
  kytyp::NewDocument(u"second");
  MObjPtr<CKySpecification> other;
  other.Attach(CreateKySpecification());
  other->Initialize();
  other->SetOwnerId(KYRVariant(kOtherAssembly));
  Item(List(kOtherAssembly), {{0, u"b.part"}, {1, u"2"}, {2, u"1"}, {3, u"B"}, {8, u"0"}});
  ASSERT_TRUE(UpdateFrom3DPlatform(other, 1));

  IKyDocument* document = nullptr;
  ASSERT_EQ(gpKyDocManager->getDocumentById(first, &document), S_OK);
  kytyp::RaiseObjectErased(document);
  document->Release();
  kytyp::CloseDocument(first);
  LogLines();
  // The closed document's assembly was forgotten: its write-back finds no import.
  EXPECT_FALSE(UpdateFrom3DPlatform(m_spec, 0));
  EXPECT_EQ(LogLines(), (std::vector<std::u16string>{
                            u"Specification write-back to the 3D platform: the owner's object list was not read."}));
  // The open document's assembly still writes back.
  IRecord* b = other->GetRecord(0);
  for (KYRPOSITION p = other->GetFirstRecordPosition(); p;) {
    int id = 0;
    other->GetNextRecordId(p, id);
    b = other->GetRecord(id);
  }
  ASSERT_NE(b, nullptr);
  b->SetValue(SPC_FIELD_NAME, KYRVariant(u"B2"));
  ASSERT_TRUE(UpdateFrom3DPlatform(other, 0));
  EXPECT_EQ(Attribute(0, 3, kOtherAssembly), u"B2");

  // Unloading forgets the rest.
  KYRUnInit();
  EXPECT_FALSE(UpdateFrom3DPlatform(other, 0));
}

// ---- Part lists ----

class PartListTest : public PlatformSyncTest {
protected:
  void SetUp() override {
    PlatformSyncTest::SetUp();
    m_spec->Set3D(1);
  }
  // Every record as "file|performance|name|mark|count".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (KYRPOSITION p = m_spec->GetFirstRecordPosition(); p;) {
      int id = 0;
      m_spec->GetNextRecordId(p, id);
      rows.push_back(Field(id, 29) + "|" + Field(id, SPC_FIELD_PERFORMANCE) + "|" + Field(id, SPC_FIELD_NAME) + "|" +
                     Field(id, SPC_FIELD_MARK) + "|" + Field(id, SPC_FIELD_COUNT));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }
};

TEST_F(PartListTest, RowsBecomeRecordsAndTheLaterOfTwoEqualRowsWins) {
  kytyp::ObjectInfoList& list = List();
  list.performances = 2;
  Item(list, {{0, u"shaft.part"}, {3, u"AB#01"}, {4, u"Shaft"}, {5, u"row-a"}, {8, u"0"}, {2, u"1"}});
  Item(list, {{0, u"shaft.part"}, {3, u"AB.01"}, {4, u"Shaft 2"}, {5, u"row-b"}, {8, u"0"}, {2, u"2"}});
  Item(list, {{0, u"shaft.part"}, {3, u"AB.01"}, {4, u"Shaft"}, {8, u"1"}, {2, u"3"}, {14, u"4"}});
  Item(list, {{0, u"bolt.part"}, {3, u"M8#30"}, {4, u"Bolt"}, {8, u"0"}, {2, u"8"}}, 1);
  list.titleBlock = {{23, u"Gearbox"}};
  LogLines();
  ASSERT_TRUE(UpdateSpcLinks(m_spec, 1, 1));
  EXPECT_EQ(LogLines(),
            (std::vector<std::u16string>{u"Error! PartList rows have same FileName and performance.\n"
                                         u"FileName: shaft.part\nPerformance: 0\nPartList row indexes: 0, 1"}));
  // Attribute 4 is the Name and 3 the Mark; '#' kept for a standard item only.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"bolt.part|0|Bolt|M8#30|8", "shaft.part|0|Shaft 2|AB.01|2",
                                              "shaft.part|1|Shaft|AB.01|4"}));
  EXPECT_EQ(Narrow(std::u16string(static_cast<const WCHAR*>(GetPartListRowRef(RecordNamed("Shaft 2"))))), "row-b");
  SpcProperty property;
  EXPECT_TRUE(m_spec->GetProperty(u"DrawingName", property));
  // What the rows wrote into the records breaks no rule of the specification.
  EXPECT_TRUE(CheckSpecification(*m_spec, SpcCheckScope{}, false).empty());

  // The bolt's row goes: its record goes with the next import.
  List().items.pop_back();
  ASSERT_TRUE(UpdateSpcLinks(m_spec, 1, 1));
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(RecordNamed("Bolt"), -1);
  EXPECT_TRUE(CheckSpecification(*m_spec, SpcCheckScope{}, false).empty());
}

TEST_F(PartListTest, TheWriteBackRemovesOnlyRowsWhoseRecordIsGone) {
  kytyp::ObjectInfoList& list = List();
  list.performances = 1;
  Item(list, {{0, u"shaft.part"}, {4, u"Shaft"}, {8, u"0"}});
  Item(list, {{0, u"shaft.part"}, {4, u"Shaft again"}, {8, u"0"}}); // shadows row 0
  Item(list, {{0, u"bolt.part"}, {4, u"Bolt"}, {8, u"0"}});
  Item(list, {{0, u"nut.part"}, {4, u"Nut"}, {8, u"0"}});
  ASSERT_TRUE(UpdateSpcLinks(m_spec, 1, 1));
  // The nut is taken out of the specification; the shaft renamed; a record of a file the list
  // does not have is added.
  m_spec->DeleteRecord(RecordNamed("Nut"));
  m_spec->GetRecord(RecordNamed("Shaft again"))->SetValue(SPC_FIELD_NAME, KYRVariant(u"Shaft new"));
  const int stray = m_spec->AddRecord(-1);
  m_spec->GetRecord(stray)->SetValue(29, KYRVariant(u"gone.part"));
  LogLines();
  Calls();
  ASSERT_EQ(UpdateSpcLinks(m_spec, 0, 1), 1);
  const std::optional<kytyp::ObjectInfoList> after = kytyp::FindObjectInfo(kAssembly);
  ASSERT_EQ(after->items.size(), 3u);
  EXPECT_EQ(after->items[0].attributes.at(4), u"Shaft"); // the shadowed row stays as it was
  EXPECT_EQ(after->items[1].attributes.at(4), u"Shaft new");
  EXPECT_EQ(after->items[2].attributes.at(4), u"Bolt");
  EXPECT_EQ(after->updatesBegun, 1);
  EXPECT_EQ(after->updatesEnded, 1);
  const std::vector<std::u16string> log = LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      u"Error while update PartList from Specification. Specification contains record with filename "
                      u"which doesnt exist in PartList.\nFileName: gone.part"),
            log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), u"PartList row 0 has no specification record of its own and is kept."),
            log.end());
  int steps = 0;
  for (const std::string& call : Calls())
    steps += call.rfind("IKyProgress::step", 0) == 0 ? 1 : 0;
  EXPECT_EQ(steps, 3); // bolt, gone, shaft: one per file
}

} // namespace platform_sync_test
