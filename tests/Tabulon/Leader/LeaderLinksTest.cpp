// The leader's links to the specification of its owner entity: the object link written and read
// back, source links from attached parts, records recreated from a pasted leader's copies, the
// erasure of the attached part, the position property's number and count, the plain
// synchronisation over the drawing's leaders and the pick of a leader for a record.

#include "Frame/KySpecification.h"
#include "Frame/KySpecificationObject.h"
#include "Frame/SpcPlatformSync.h"
#include "Frame/SpcTitleBlock.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"
#include "Specification/Specification.h"
#include "Style/SpcStyleExports.h"

#include "LeaderTestSupport.h"

#include <KyPartObject.h>
#include <KySpcObjectInfo.h>
#include <KyrGeometry.h>
#include <KyGeMatrix3d.h>
#include <KyGeVector3d.h>
#include <kyrspecification.h>

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <utility>

using namespace leadertest;

namespace {

class LeaderLinks : public ::testing::Test {
protected:
  void SetUp() override {
    KYRInit();
    // The drafting host outside the native mode: specifications live in entities.
    kytyp::SetHostType(4096);
    RegisterSpcEntityClass();
    IKyObject* object = nullptr;
    ASSERT_EQ(gpKyObjManager->createObject(&object, IID_IKySpecificationObject, 0), S_OK);
    ASSERT_EQ(gpKyObjManager->addObject(object), S_OK);
    void* entity = nullptr;
    object->QueryInterface(IID_IKySpecificationObject, &entity);
    object->Release();
    m_entity = static_cast<CKySpecificationObject*>(static_cast<IKySpecificationObject*>(entity));
    m_spec = m_entity->GetSpecification();
    m_spec->Initialize();
    m_leader = m_host.NewLeader();
    m_leader->SetOwnerId(m_entity->getWorkId());
  }
  void TearDown() override {
    m_leader = MObjPtr<CKySpcLeader>();
    if (m_spec)
      m_spec->release();
    if (m_entity)
      m_entity->Release();
    KYRUnInit(); // else the parameter sink's flag outlives the host's reset and the next init skips it
  }
  int Record(const char16_t* name, const char16_t* mark, int position = 0) {
    const int id = m_spec->AddRecord(-1);
    IRecord* record = m_spec->GetRecord(id);
    record->SetValue(SPC_FIELD_NAME, KYRVariant(name));
    record->SetValue(SPC_FIELD_MARK, KYRVariant(mark));
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(position)));
    return id;
  }
  std::string Field(int record, int field) {
    KYRVariant value;
    IRecord* r = m_spec->GetRecord(record);
    if (!r)
      return "no record";
    return r->GetValue(field, value) ? ValueText(value) : "none";
  }
  static SpcLeaderItem Item(int record) {
    SpcLeaderItem item;
    item.m_nRecordId = record;
    return item;
  }
  KYRVariant Key(const kyrWorkID& id) {
    KYRVariant key;
    key.SetWorkId(id);
    return key;
  }
  static kyrWorkID Part(const char16_t* name) {
    const kyrWorkID id = kytyp::AddHostObject(kyrGenerateWorkID(), CLSID_KyPartObject, {});
    kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) {
      kytyp::PartImage part = image.part.value_or(kytyp::PartImage());
      part.partName = name;
      image.part = part;
    });
    return id;
  }

  LeaderHost m_host;
  CKySpecificationObject* m_entity = nullptr;
  CSpecification* m_spec = nullptr;
  MObjPtr<CKySpcLeader> m_leader;
};

TEST_F(LeaderLinks, AnObjectLinkIsWrittenAndThePositionsReadBackWithTheirRecords) {
  const int bolt = Record(u"Bolt", u"M8", 3);
  SpcLeaderItem item = Item(bolt);
  item.m_strText = u"3";
  item.m_nQuantity = 2;
  m_leader->AddItem(item);
  EXPECT_EQ(m_leader->LinkToSpecification(nullptr, 1), 0);
  EXPECT_EQ(m_leader->LinkToSpecification(m_spec, 1), 1);
  ObjectLink link;
  ASSERT_TRUE(m_spec->GetObjectLink(Key(m_leader->getWorkId()), link));
  ASSERT_EQ(link.items.GetSize(), 1);
  EXPECT_EQ(link.items[0].nRecordId, bolt);
  EXPECT_EQ(Narrow(link.items[0].strPositionText), "3");
  EXPECT_EQ(link.items[0].nCount, 2);
  // No format lies under the origin: one empty zone per position.
  EXPECT_EQ(link.zoneTexts.GetCount(), 1);

  m_leader->RemoveAllItems();
  EXPECT_EQ(m_leader->LinkToSpecification(m_spec, 0), 1);
  ASSERT_EQ(m_leader->GetItemCount(), 1);
  SpcLeaderItem back;
  m_leader->GetItem(0, back);
  EXPECT_EQ(back.m_nRecordId, bolt);
  EXPECT_EQ(back.m_nQuantity, 2);
  // The record's fields in the record's order.
  ASSERT_EQ(m_leader->RecordData().count(bolt), 1u);
  std::string fields;
  for (const auto& [id, value] : m_leader->RecordData().at(bolt))
    fields += std::to_string(id) + "=" + ValueText(value) + " ";
  EXPECT_EQ(fields, "5=9:Bolt 4=9:M8 3=1:3 ");
}

TEST_F(LeaderLinks, ZonesComeFromTheFormatUnderTheOriginOrUnderEachPosition) {
  // A 400 x 300 sheet in 8 x 4 zones of 50 x 75: the origin (10, 290) lies in A1, the balloon
  // (300, 20) in D7 (columns from 1 at the left, rows from A at the top).
  kytyp::FormatInfo format;
  format.id = kyrGenerateWorkID();
  format.name = u"A3";
  format.rect[2] = 400.0;
  format.rect[3] = 300.0;
  format.zoneColumns = 8;
  format.zoneRows = 4;
  kytyp::AddFormat(m_host.Document(), format);
  m_leader->SetTextHeight(2.5);
  m_leader->SetOriginPoint(KyGePoint3d(10, 290, 0));
  m_leader->SetBalloonPoint(KyGePoint3d(300, 20, 0));
  const int bolt = Record(u"Bolt", u"M8");
  const int nut = Record(u"Nut", u"M8");
  m_leader->AddItem(Item(bolt));
  m_leader->AddItem(Item(nut));
  struct Case {
    const char* what;
    bool perPosition;
    const char* zones;
  };
  for (const Case& c : {Case{"5063 off: the origin's zone", false, "A1 A1 "},
                        Case{"5063 on: the zone under each text", true, "D7 D7 "}}) {
    SCOPED_TRACE(c.what);
    m_leader->SetParam(LEADER_PARAM_ZONE_PER_POSITION, KYRVariant(c.perPosition));
    m_leader->LinkToSpecification(m_spec, 1);
    ObjectLink link;
    ASSERT_TRUE(m_spec->GetObjectLink(Key(m_leader->getWorkId()), link));
    EXPECT_EQ(Narrow(link.strText), "A3");
    EXPECT_EQ(link.nSheet, 1);
    std::string zones;
    for (int i = 0; i < 2; ++i) {
      KyrStringW zone;
      link.zoneTexts.Lookup(i, zone);
      zones += Narrow(zone) + " ";
    }
    EXPECT_EQ(zones, c.zones);
  }
  // Off the sheet: no format, empty zones.
  m_leader->SetOriginPoint(KyGePoint3d(-5, 0, 0));
  m_leader->SetParam(LEADER_PARAM_ZONE_PER_POSITION, KYRVariant(false));
  KyrStringW name;
  KyrStringW zone;
  int number = -1;
  EXPECT_FALSE(m_leader->GetFormatZone(name, zone, number));
  EXPECT_EQ(number, 0);
  EXPECT_TRUE(zone.IsEmpty());
}

TEST_F(LeaderLinks, AnAttachedPartBecomesASourceLinkAndTheLeaderItsDependent) {
  const kyrWorkID part = Part(u"Washer 8");
  ASSERT_TRUE(m_leader->AttachToObject(part, KyGeometryParam()));
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, part);
  IKyHostRecord* record = nullptr;
  ASSERT_EQ(kyGetHostRecord(object, &record), S_OK);
  EXPECT_TRUE(record->hasLink(m_leader->getWorkId()));
  record->Release();

  m_leader->LinkToSpecification(m_spec, 1);
  ASSERT_EQ(m_leader->GetItemCount(), 1);
  SourceLink source;
  ASSERT_TRUE(m_spec->GetSourceLink(Key(part), source));
  KYRVariant name;
  ASSERT_TRUE(source.GetValue(SPC_FIELD_NAME, name));
  EXPECT_EQ(Narrow(name.ToString()), "Washer 8");
  EXPECT_EQ(m_spec->GetSourceLinkCount(), 1);

  // Another object is no standard part: its position keeps no object.
  m_leader->RemoveAllItems();
  const kyrWorkID other = kytyp::AddHostObject(
      kyrGenerateWorkID(), CLSID{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}}, {});
  ASSERT_TRUE(m_leader->AttachToObject(other, KyGeometryParam()));
  m_leader->LinkToSpecification(m_spec, 1);
  SpcLeaderItem item;
  ASSERT_TRUE(m_leader->GetItem(0, item));
  EXPECT_EQ(item.m_linkedObject.GetType(), KYRVT_EMPTY);
}

// A pick inside a composite of the 3D platform: the host names the picked part by the id path
// of the geometry (outermost first); the top object's "_SpecPosLvl" chooses the level.
TEST_F(LeaderLinks, ACompositePickAttachesTheLevelTheTopObjectNames) {
  struct Case {
    const char* name;
    std::optional<KYRVariant> level; // the top object's "_SpecPosLvl"; none: no property
    int expected;                    // index into the path of three
  };
  const Case cases[] = {
      {"no level", std::nullopt, 0},
      {"level 0", KYRVariant(LONG(0)), 0},
      {"level 1", KYRVariant(LONG(1)), 1},
      {"level 2, the last", KYRVariant(LONG(2)), 2},
      {"level 3, beyond the path", KYRVariant(LONG(3)), 0},
      {"level -1", KYRVariant(LONG(-1)), 0},
      {"a text is no level", KYRVariant(u"1"), 0},
      {"a 64-bit level", KYRVariant(LONGLONG(1)), 1},
      {"a 64-bit level beyond int", KYRVariant(LONGLONG(0x100000001LL)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const kyrWorkID composite = kytyp::AddHostObject(kyrGenerateWorkID(), KYKIND_3dObject, {});
    const kyrWorkID top = Part(u"Gearbox");
    if (c.level)
      kytyp::EditHostObject(top, [&](kytyp::EntityImage& image) {
        image.part->properties = {{u"_SpecPosLvl", *c.level}};
      });
    const kyrWorkID path[3] = {top, Part(u"Shaft"), Part(u"Key 8x7")};
    KyGeometryParam geometry;
    geometry.m_idObject = composite;
    for (const kyrWorkID& id : path)
      geometry.m_path.getPath().Add(id);

    MObjPtr<CKySpcLeader> leader = m_host.NewLeader();
    ASSERT_TRUE(leader->AttachToObject(composite, geometry));
    kyrWorkID attached;
    leader->GetAttachedObjectId(attached);
    EXPECT_EQ(attached, path[c.expected]);
    // The chosen part tells the leader of its changes.
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, path[c.expected]);
    IKyHostRecord* record = nullptr;
    ASSERT_EQ(kyGetHostRecord(object, &record), S_OK);
    EXPECT_TRUE(record->hasLink(leader->getWorkId()));
    record->Release();
    EXPECT_EQ(leader->GetAttachmentGeometry().m_path.getPath().GetSize(), 3);
  }
}

TEST_F(LeaderLinks, OnlyPicksOfTheDocumentOrInsideACompositeGiveATarget) {
  const kyrWorkID part = Part(u"Bolt");
  const kyrWorkID inner = Part(u"Nut");
  KyGeometryParam insidePart;
  insidePart.m_path.getPath().Add(inner);
  // A standard part is itself, whatever path its geometry carries.
  ASSERT_TRUE(m_leader->AttachToObject(part, insidePart));
  kyrWorkID attached;
  m_leader->GetAttachedObjectId(attached);
  EXPECT_EQ(attached, part);

  // A composite picked without a path, an unknown object without one, and a null id.
  const kyrWorkID composite = kytyp::AddHostObject(kyrGenerateWorkID(), KYKIND_3dObject, {});
  EXPECT_FALSE(m_leader->AttachToObject(composite, KyGeometryParam()));
  EXPECT_FALSE(m_leader->AttachToObject(kyrGenerateWorkID(), KyGeometryParam()));
  EXPECT_FALSE(m_leader->AttachToObject(kyrWorkID(), insidePart));
  m_leader->GetAttachedObjectId(attached);
  EXPECT_EQ(attached, part);

  // A part of a reference the drawing does not hold (its id only in the path) is still the
  // target: the host names it, the leader just cannot become its dependent.
  KyGeometryParam foreign;
  const kyrWorkID elsewhere = kyrGenerateWorkID();
  foreign.m_path.getPath().Add(elsewhere);
  ASSERT_TRUE(m_leader->AttachToObject(kyrGenerateWorkID(), foreign));
  m_leader->GetAttachedObjectId(attached);
  EXPECT_EQ(attached, elsewhere);
}

// A part list's leaders point at parts whose files the list names: each gets the record of its
// file's first performance; a leader on a file without records is reported and still linked.
TEST_F(LeaderLinks, PartListLeadersLinkToTheRecordsOfTheirFiles) {
  const kyrWorkID listOwner = kyrGenerateWorkID();
  m_spec->Set3D(1);
  m_spec->SetOwnerId(KYRVariant(listOwner));
  const kyrWorkID bolt = Part(u"Bolt");
  const kyrWorkID washer = Part(u"Washer");
  kytyp::ObjectInfoList& list = kytyp::EditObjectInfo(listOwner);
  list.ownerId = listOwner;
  for (const char16_t* performance : {u"1", u"0"}) {
    kytyp::ObjectInfoItem row;
    row.attributes = {{0, u"bolt.part"}, {4, u"Bolt"}, {8, performance}};
    list.items.push_back(row);
  }
  list.filePaths = {{bolt, u"C:\\parts\\bolt.part"}, {washer, u"C:\\parts\\washer.part"}};
  MObjPtr<CKySpcLeader> onBolt = m_host.NewLeader();
  onBolt->Set3D(1);
  ASSERT_TRUE(onBolt->AttachToObject(bolt, KyGeometryParam()));
  MObjPtr<CKySpcLeader> onWasher = m_host.NewLeader();
  onWasher->Set3D(1);
  ASSERT_TRUE(onWasher->AttachToObject(washer, KyGeometryParam()));
  kytyp::TakeHostMessages();

  ASSERT_TRUE(UpdateFromPartList(m_spec, 1));
  // The bolt's record of performance 0 (the first of its file).
  int performanceZero = -1;
  for (KYRPOSITION p = m_spec->GetFirstRecordPosition(); p;) {
    int id = 0;
    m_spec->GetNextRecordId(p, id);
    if (Field(id, SPC_FIELD_PERFORMANCE) == "1:0")
      performanceZero = id;
  }
  ASSERT_NE(performanceZero, -1);
  bool hasRecord = false;
  for (int i = 0; i < onBolt->GetItemCount(); ++i) {
    SpcLeaderItem item;
    hasRecord = hasRecord || (onBolt->GetItem(i, item) && item.m_nRecordId == performanceZero);
  }
  EXPECT_TRUE(hasRecord);
  ObjectLink link;
  EXPECT_TRUE(m_spec->GetObjectLink(Key(onBolt->getWorkId()), link));
  EXPECT_TRUE(m_spec->GetObjectLink(Key(onWasher->getWorkId()), link));
  // The leader outside the part list is left alone.
  EXPECT_FALSE(m_spec->GetObjectLink(Key(m_leader->getWorkId()), link));
  bool reported = false;
  for (const kytyp::HostMessage& message : kytyp::TakeHostMessages())
    reported = reported || message.text == u"Error! Cant find record for leader.\nFileName: washer.part";
  EXPECT_TRUE(reported);
}

TEST_F(LeaderLinks, APastedLeaderRecreatesFreeRecordsAndReusesEqualOnes) {
  // Free id 7: recreated with every field and Position 0.
  m_leader->AddItem(Item(7));
  m_leader->SetRecordData({{7,
                            {{SPC_FIELD_NAME, KYRVariant(u"Nut")},
                             {SPC_FIELD_MARK, KYRVariant(u"M6")},
                             {SPC_FIELD_POSITION, KYRVariant(static_cast<LONG>(5))},
                             {SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(4))}}}});
  EXPECT_FALSE(m_leader->ApplyRecordData(nullptr, 0));
  ASSERT_TRUE(m_leader->ApplyRecordData(m_spec, 0));
  EXPECT_EQ(Field(7, SPC_FIELD_NAME), "9:Nut");
  EXPECT_EQ(Field(7, SPC_FIELD_POSITION), "1:0");
  EXPECT_EQ(Field(7, SPC_FIELD_COUNT), "1:4");
  kyrWorkID source;
  m_leader->GetSourceId(source);
  EXPECT_EQ(source, m_leader->getWorkId());

  // Taken id: the record with the same name and mark is reused and the position renumbered.
  MObjPtr<CKySpcLeader> pasted = m_host.NewLeader();
  const int washer = Record(u"Washer", u"8");
  const int nut = Record(u"Screw", u"M4");
  (void)washer;
  pasted->AddItem(Item(7));
  pasted->SetRecordData({{7, {{SPC_FIELD_NAME, KYRVariant(u"Screw")}, {SPC_FIELD_MARK, KYRVariant(u"M4")}}}});
  const int before = m_spec->GetRecordCount();
  ASSERT_TRUE(pasted->ApplyRecordData(m_spec, 0));
  EXPECT_EQ(m_spec->GetRecordCount(), before);
  ASSERT_EQ(pasted->GetItemCount(), 1);
  SpcLeaderItem item;
  pasted->GetItem(0, item);
  EXPECT_EQ(item.m_nRecordId, nut);
  EXPECT_EQ(Field(7, SPC_FIELD_NAME), "9:Nut");
}

// A pasted leader whose records would break a rule of the specification (here a Partition the
// style lacks, taken as stored) is put back whole: no record, no link, one box naming the fault; the
// leader then stands for no record, so that no later link names the refused records' ids.
TEST_F(LeaderLinks, APasteThatBreaksARuleIsPutBackAndNamed) {
  const int before = m_spec->GetRecordCount();
  m_leader->AddItem(Item(7));
  m_leader->SetRecordData({{7, {{SPC_FIELD_NAME, KYRVariant(u"Nut")}, {SPC_FIELD_PARTITION, KYRVariant(LONG{99})}}}});
  kytyp::ClearHostCalls();
  EXPECT_FALSE(m_leader->ApplyRecordData(m_spec, 0));
  int boxes = 0;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    if (call.call == "IKyContext::showMessageBox") {
      ++boxes;
      EXPECT_NE(call.args[0].find(u"The pasted leader's records are not taken into the specification"),
                std::u16string::npos);
    }
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(m_spec->GetRecordCount(), before);
  EXPECT_EQ(Field(7, SPC_FIELD_NAME), "no record");
  EXPECT_EQ(m_leader->GetItemCount(), 0);
  ObjectLink link;
  EXPECT_FALSE(m_spec->GetObjectLink(Key(m_leader->getWorkId()), link));
  EXPECT_TRUE(CheckSpecification(*m_spec, SpcCheckScope{}, false).empty());
}

// A pasted record that cannot be made (its id is taken and no id is left to give) drops its item:
// before, the item kept the old id and the link named the record that holds it, another one.
TEST_F(LeaderLinks, APastedRecordThatCannotBeMadeLeavesNoItemNamingIt) {
  ASSERT_EQ(m_spec->AddRecord(INT_MAX), INT_MAX);
  m_spec->GetRecord(INT_MAX)->SetValue(SPC_FIELD_NAME, KYRVariant(u"Shaft"));
  m_leader->AddItem(Item(7));
  m_leader->AddItem(Item(INT_MAX));
  m_leader->SetRecordData(
      {{7, {{SPC_FIELD_NAME, KYRVariant(u"Nut")}}}, {INT_MAX, {{SPC_FIELD_NAME, KYRVariant(u"Pin")}}}});
  kytyp::TakeHostMessages();
  EXPECT_TRUE(m_leader->ApplyRecordData(m_spec, 0));
  ASSERT_EQ(m_leader->GetItemCount(), 1);
  SpcLeaderItem item;
  m_leader->GetItem(0, item);
  EXPECT_EQ(item.m_nRecordId, 7);
  EXPECT_EQ(Field(7, SPC_FIELD_NAME), "9:Nut");
  EXPECT_EQ(Field(INT_MAX, SPC_FIELD_NAME), "9:Shaft");
  ObjectLink link;
  ASSERT_TRUE(m_spec->GetObjectLink(Key(m_leader->getWorkId()), link));
  for (int i = 0; i < link.items.GetSize(); ++i)
    EXPECT_NE(m_spec->GetObjectLinkRecordId(link, i), INT_MAX);
  EXPECT_TRUE(CheckSpecification(*m_spec, SpcCheckScope{}, false).empty());
}

TEST_F(LeaderLinks, ErasingThePartDeletesRecordsLinkedNowhereElseAndTheLeader) {
  const kyrWorkID part = Part(u"Pin 4");
  const int pin = Record(u"Pin", u"4");
  const int shared = Record(u"Shared", u"S");
  ASSERT_TRUE(m_leader->AttachToObject(part, KyGeometryParam()));
  SpcLeaderItem item = Item(pin);
  item.m_linkedObject.SetWorkId(part);
  m_leader->AddItem(item);
  m_leader->AddItem(Item(shared));
  m_leader->LinkToSpecification(m_spec, 1);
  // Another drawing object shows the shared record.
  ObjectLink other;
  other.key = Key(kyrGenerateWorkID());
  ObjectLinkItem entry;
  entry.nRecordId = shared;
  other.items.Add(entry);
  m_spec->SetObjectLink(other);
  const kyrWorkID leaderId = m_leader->getWorkId();
  m_leader = MObjPtr<CKySpcLeader>();

  ASSERT_TRUE(kytyp::EraseObjectNotifying(part));
  EXPECT_EQ(Field(pin, SPC_FIELD_NAME), "no record");
  EXPECT_EQ(Field(shared, SPC_FIELD_NAME), "9:Shared");
  EXPECT_FALSE(LeaderHost::Leader(leaderId));
  EXPECT_FALSE(m_spec->GetObjectLink(Key(leaderId), other));
}

TEST_F(LeaderLinks, TheListingFlagWordsDecideWhetherAPartGetsAPosition) {
  struct Case {
    const char* what;
    DWORD first;
    DWORD second;
    int items;
  };
  const Case cases[] = {
      {"listed", 0, 0, 1},
      {"first word 0x8000000: left out", 0x8000000, 0, 0},
      {"kept by the second word's bit 2", 0x8000000, 2, 1},
      {"the second word's 4 keeps nothing", 0x8000000, 4, 0},
      {"second word 0x10: the attachment only", 0, 0x10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kyrWorkID part = Part(u"Pin");
    kytyp::EditHostObject(part, [&](kytyp::EntityImage& image) {
      image.part->flagWords[0] = c.first;
      image.part->flagWords[1] = c.second;
    });
    m_leader->RemoveAllItems();
    ASSERT_TRUE(m_leader->AttachToObject(part, KyGeometryParam()));
    EXPECT_EQ(m_leader->RefreshItemsFromObject(), 1);
    EXPECT_EQ(m_leader->GetItemCount(), c.items);
  }
  // A pending position named as the part is bound to it instead of a new one.
  const kyrWorkID part = Part(u"Pin");
  m_leader->RemoveAllItems();
  SpcLeaderItem pending;
  pending.m_nPending = 1;
  pending.m_strObjectName = u"Pin";
  m_leader->AddItem(pending);
  ASSERT_TRUE(m_leader->AttachToObject(part, KyGeometryParam()));
  m_leader->RefreshItemsFromObject();
  ASSERT_EQ(m_leader->GetItemCount(), 1);
  SpcLeaderItem item;
  m_leader->GetItem(0, item);
  EXPECT_EQ(item.m_nPending, 0);
  EXPECT_EQ(item.m_linkedObject.GetWorkId(), part);
}

TEST_F(LeaderLinks, AChangedPartIsReadAgain) {
  const kyrWorkID part = Part(u"Pin 4");
  ASSERT_TRUE(m_leader->AttachToObject(part, KyGeometryParam()));
  m_leader->LinkToSpecification(m_spec, 1);
  kytyp::EditHostObject(part, [](kytyp::EntityImage& image) { image.part->partName = u"Pin 5"; });
  ASSERT_TRUE(kytyp::NotifyObjectEvent(part, 1));
  SourceLink source;
  ASSERT_TRUE(m_spec->GetSourceLink(Key(part), source));
  KYRVariant name;
  ASSERT_TRUE(source.GetValue(SPC_FIELD_NAME, name));
  EXPECT_EQ(Narrow(name.ToString()), "Pin 5");
  ObjectLink link;
  EXPECT_TRUE(m_spec->GetObjectLink(Key(m_leader->getWorkId()), link));
  EXPECT_EQ(m_leader->GetItemCount(), 1);
  EXPECT_EQ(m_leader->OnRelatedObjectEvent(nullptr, 1), E_INVALIDARG);
}

TEST_F(LeaderLinks, APositionTextSetsNumberAndCount) {
  struct Case {
    const char* what;
    const char16_t* text;
    bool ownQuantity;
    int startCount;
    int startQuantity;
    int result;
    const char* position;
    const char* count;
    const char* showCount;
    int quantity;
  };
  const Case cases[] = {
      {"number and count", u"4(2)", false, 0, 0, 0, "1:4", "1:2", "8:1", 0},
      {"count kept by the position", u"4(2)", true, 7, 0, 0, "1:4", "1:7", "8:1", 2},
      {"number alone zeroes a count", u"4", false, 5, 0, 0, "1:4", "1:0", "none", 0},
      {"number alone zeroes a quantity", u"4", true, 5, 3, 0, "1:4", "1:5", "none", 0},
      {"number used by another record", u"3(2)", false, 5, 0, 1, "1:0", "1:5", "none", 0},
      {"stray character", u"4x", false, 5, 0, 1, "1:0", "1:5", "none", 0},
      {"count without number", u"(2)", false, 5, 0, 1, "1:0", "1:5", "none", 0},
      {"text after the count", u"4(2)x", false, 5, 0, 1, "1:0", "1:5", "none", 0},
      {"beyond int", u"99999999999", false, 5, 0, 1, "1:0", "1:5", "none", 0},
      {"negative", u"-4", false, 5, 0, 1, "1:0", "1:5", "none", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_spec->RemoveAllRecords();
    m_spec->RemoveAllObjectLinks();
    m_leader->RemoveAllItems();
    Record(u"Other", u"O", 3);
    const int record = Record(u"Axle", u"A");
    m_spec->GetRecord(record)->SetValue(SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(c.startCount)));
    SpcLeaderItem item = Item(record);
    item.m_nQuantity = c.startQuantity;
    m_leader->AddItem(item);
    m_leader->LinkToSpecification(m_spec, 1);
    kytyp::SetHostParam(LEADER_PARAM_OWN_QUANTITY, KYRVariant(c.ownQuantity));
    KyrStringW name;
    m_leader->GetPositionPropertyName(record, name);
    EXPECT_EQ(m_leader->SetProperty(name, KYRVariant(c.text)), c.result);
    EXPECT_EQ(Field(record, SPC_FIELD_POSITION), c.position);
    EXPECT_EQ(Field(record, SPC_FIELD_COUNT), c.count);
    EXPECT_EQ(Field(record, SPC_FIELD_SHOW_COUNT), c.showCount);
    SpcLeaderItem after;
    ASSERT_TRUE(m_leader->GetItem(0, after));
    EXPECT_EQ(after.m_nQuantity, c.ownQuantity ? c.quantity : c.startQuantity);
  }
}

// Group type B: a number typed into the leader goes into every record of the position's item, each
// Count as the typed quantity says (its quantity, or 0 for a positive Count without one), so that
// the item stays one row; the number of another item still changes nothing.
TEST_F(LeaderLinks, AGroupBItemTakesTheTypedNumberTogether) {
  struct Case {
    const char* what;
    const char16_t* text;
    int result;
    const char* position; // of both records
    const char* counts[2];
    const char* showCount;
  };
  const Case cases[] = {
      {"number and count", u"4(2)", 0, "1:4", {"1:2", "1:2"}, "8:1"},
      {"number alone", u"4", 0, "1:4", {"1:0", "1:0"}, "none"},
      {"the item's own number", u"5", 0, "1:5", {"1:0", "1:0"}, "none"},
      {"number of another item", u"3", 1, "1:5", {"1:2", "1:3"}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_spec->RemoveAllRecords();
    m_spec->RemoveAllObjectLinks();
    m_leader->RemoveAllItems();
    MObjPtr<ISpecificationStyle> style;
    style.Attach(CreateSpcStyle());
    style->InitForDocumentType(SPC_DOC_GROUP_B);
    m_spec->SetStyle(style);
    const int other = Record(u"Other", u"O", 3);
    m_spec->GetRecord(other)->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(3)));
    int item[2];
    for (int k = 0; k < 2; ++k) {
      item[k] = Record(u"Axle", u"A", 5);
      IRecord* record = m_spec->GetRecord(item[k]);
      record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(3)));
      record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(k)));
      record->SetValue(SPC_FIELD_COUNT, KYRVariant(static_cast<LONG>(2 + k)));
    }
    m_leader->AddItem(Item(item[0]));
    m_leader->LinkToSpecification(m_spec, 1);
    kytyp::SetHostParam(LEADER_PARAM_OWN_QUANTITY, KYRVariant(false));
    KyrStringW name;
    m_leader->GetPositionPropertyName(item[0], name);
    EXPECT_EQ(m_leader->SetProperty(name, KYRVariant(c.text)), c.result);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(Field(item[k], SPC_FIELD_POSITION), c.position) << k;
      EXPECT_EQ(Field(item[k], SPC_FIELD_COUNT), c.counts[k]) << k;
      EXPECT_EQ(Field(item[k], SPC_FIELD_SHOW_COUNT), c.showCount) << k;
    }
    EXPECT_TRUE(CheckSpecification(*m_spec, SpcCheckScope{}, true).empty());
  }
}

// Group B: the leader writers that rebuild links or delete records (a changed part read again, a
// picked leader taking the entity as owner, the part erased) leave the specification sound: each
// action is followed by the whole check.
TEST_F(LeaderLinks, TheLeadersLinkWritersLeaveAGroupBSpecificationSound) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(SPC_DOC_GROUP_B);
  m_spec->SetStyle(style);
  for (int k = 0; k < 2; ++k) {
    const int id = Record(u"Axle", u"A", 5);
    IRecord* record = m_spec->GetRecord(id);
    record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(3)));
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(k)));
  }
  auto sound = [&](const char* after) {
    for (const SpcFault& fault : CheckSpecification(*m_spec, SpcCheckScope{}, true))
      ADD_FAILURE() << after << ": " << Narrow(fault.text.c_str());
  };
  sound("the start");
  const kyrWorkID part = Part(u"Pin 4");
  ASSERT_TRUE(m_leader->AttachToObject(part, KyGeometryParam()));
  m_leader->LinkToSpecification(m_spec, 1);
  sound("the attach");
  // The part renamed as the item: its record (no performance, Position 0) stays an item of its own.
  kytyp::EditHostObject(part, [](kytyp::EntityImage& image) { image.part->partName = u"Axle"; });
  ASSERT_TRUE(kytyp::NotifyObjectEvent(part, 1));
  sound("the changed part");
  m_leader->SetOwnerId(kyrWorkID());
  m_entity->TakePickedLeader(m_leader->getWorkId());
  sound("the picked leader");
  ASSERT_TRUE(kytyp::EraseObjectNotifying(part));
  sound("the erased part");
}

// A leader picked for a record of an unnumbered group B item gives the whole item Position 0, as
// "Add leader" does, so that numbering gives the item one number and one row (before, only the
// picked record took 0, and numbering split the item).
TEST_F(LeaderLinks, ALeaderPickedForARecordOfAGroupBItemNumbersTheWholeItem) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(SPC_DOC_GROUP_B);
  m_spec->SetStyle(style);
  int item[2] = {};
  for (int k = 0; k < 2; ++k) {
    item[k] = Record(u"Axle", u"A", -1);
    IRecord* record = m_spec->GetRecord(item[k]);
    record->SetValue(SPC_FIELD_PARTITION, KYRVariant(static_cast<LONG>(3)));
    record->SetValue(SPC_FIELD_PERFORMANCE, KYRVariant(static_cast<LONG>(k)));
  }
  // A new leader placed by two points.
  for (const auto& [kind, text] :
       {std::pair{kytyp::PickAnswer::Point, u"p=4,4,0 g=1"}, std::pair{kytyp::PickAnswer::Point, u"p=8,8,0"}}) {
    const std::optional<kytyp::PickAnswer> answer = kytyp::ParsePickAnswer(kind, text);
    ASSERT_TRUE(answer);
    kytyp::PushPick(*answer);
  }
  ASSERT_TRUE(m_entity->PickLeaderForRecord(item[1]));
  EXPECT_EQ(Field(item[0], SPC_FIELD_POSITION), "1:0");
  EXPECT_EQ(Field(item[1], SPC_FIELD_POSITION), "1:0");
  ASSERT_TRUE(m_spec->DoNumbering());
  EXPECT_EQ(Field(item[0], SPC_FIELD_POSITION), "1:1");
  EXPECT_EQ(Field(item[1], SPC_FIELD_POSITION), "1:1");
  for (const SpcFault& fault : CheckSpecification(*m_spec, SpcCheckScope{}, true))
    ADD_FAILURE() << Narrow(fault.text.c_str());
}

TEST_F(LeaderLinks, ThePlainSynchronisationLinksOnlyTheOwnersLeaders) {
  const int bolt = Record(u"Bolt", u"M8");
  m_leader->AddItem(Item(bolt));
  MObjPtr<CKySpcLeader> foreign = m_host.NewLeader();
  foreign->SetOwnerId(kyrGenerateWorkID());
  foreign->AddItem(Item(bolt));
  MObjPtr<CKySpcLeader> partList = m_host.NewLeader();
  partList->SetOwnerId(m_entity->getWorkId());
  partList->Set3D(1);
  partList->AddItem(Item(bolt));
  // A stale link of an object that is gone.
  ObjectLink stale;
  stale.key = Key(kyrGenerateWorkID());
  m_spec->SetObjectLink(stale);

  EXPECT_EQ(UpdateSpcLinks(m_spec, 1, 0), 1);
  EXPECT_EQ(m_spec->GetObjectLinkCount(), 1);
  ObjectLink link;
  EXPECT_TRUE(m_spec->GetObjectLink(Key(m_leader->getWorkId()), link));

  // Mode 0: the leader reloads; emptied, its host record hears of it.
  link.items.RemoveAll();
  m_spec->SetObjectLink(link);
  kytyp::ClearHostCalls();
  EXPECT_EQ(UpdateSpcLinks(m_spec, 0, 0), 1);
  EXPECT_EQ(m_leader->GetItemCount(), 0);
  EXPECT_EQ(foreign->GetItemCount(), 1);
  EXPECT_EQ(partList->GetItemCount(), 1);
  int notified = 0;
  for (const kytyp::HostCall& call : kytyp::HostCalls())
    notified += call.call == "IKyHostRecord::notifyChange" ? 1 : 0;
  EXPECT_EQ(notified, 1);
}

TEST_F(LeaderLinks, MovingTheLeaderRefreshesTheOwnersSpecification) {
  const int bolt = Record(u"Bolt", u"M8");
  m_leader->AddItem(Item(bolt));
  KyGeMatrix3d identity;
  m_leader->transformBy(identity);
  ObjectLink link;
  EXPECT_TRUE(m_spec->GetObjectLink(Key(m_leader->getWorkId()), link));

  m_spec->RemoveAllObjectLinks();
  KyrIntArray indices;
  indices.Add(1);
  m_leader->moveGripPointsAt(indices, KyGeVector3d(1, 0, 0));
  EXPECT_TRUE(m_spec->GetObjectLink(Key(m_leader->getWorkId()), link));

  // Moved alone, the leader stops following the geometry it was attached by.
  const kyrWorkID part = Part(u"Bolt");
  KyGeometryParam geometry;
  geometry.m_idObject = part;
  ASSERT_TRUE(m_leader->AttachToObject(part, geometry));
  kytyp::SetObjectsInOperation({m_leader->getWorkId(), part});
  m_leader->transformBy(identity);
  EXPECT_EQ(m_leader->GetAttachmentGeometry().m_idObject, part);
  kytyp::SetObjectsInOperation({m_leader->getWorkId()});
  m_leader->transformBy(identity);
  EXPECT_TRUE(kyrIsNullWorkID(m_leader->GetAttachmentGeometry().m_idObject));
  kyrWorkID attached;
  m_leader->GetAttachedObjectId(attached);
  EXPECT_EQ(attached, part);
  kytyp::SetObjectsInOperation({});
}

TEST_F(LeaderLinks, NumberingShowsTheNewNumbersOnTheLeaders) {
  MObjPtr<ISpecificationStyle> style;
  style.Attach(CreateSpcStyle());
  style->InitForDocumentType(0);
  m_spec->SetStyle(style);
  const int bolt = Record(u"Bolt", u"M8");
  const int nut = Record(u"Nut", u"M8");
  m_leader->AddItem(Item(bolt));
  m_leader->AddItem(Item(nut));
  m_leader->LinkToSpecification(m_spec, 1);
  ASSERT_TRUE(m_spec->DoNumbering());
  // Two records without a partition, numbered from 1 in their order.
  EXPECT_EQ(Field(bolt, SPC_FIELD_POSITION), "1:1");
  EXPECT_EQ(Field(nut, SPC_FIELD_POSITION), "1:2");
  std::string texts;
  for (int i = 0; i < m_leader->GetItemCount(); ++i) {
    SpcLeaderItem item;
    m_leader->GetItem(i, item);
    texts += std::to_string(item.m_nRecordId) + ":" + Narrow(item.m_strText) + " ";
  }
  EXPECT_EQ(texts, std::to_string(bolt) + ":1 " + std::to_string(nut) + ":2 ");
}

TEST_F(LeaderLinks, APickedLeaderTakesTheEntityAsOwnerAndShowsTheRecord) {
  const int bolt = Record(u"Bolt", u"M8");
  m_leader->SetOwnerId(kyrWorkID());
  ObjectLink link;
  link.key = Key(m_leader->getWorkId());
  ObjectLinkItem entry;
  entry.nRecordId = bolt;
  link.items.Add(entry);
  m_spec->SetObjectLink(link);
  m_entity->TakePickedLeader(m_leader->getWorkId());
  kyrWorkID owner;
  m_leader->GetOwnerId(owner);
  EXPECT_EQ(owner, m_entity->getWorkId());
  ASSERT_EQ(m_leader->GetItemCount(), 1);
  SpcLeaderItem item;
  m_leader->GetItem(0, item);
  EXPECT_EQ(item.m_nRecordId, bolt);
}

} // namespace

namespace {

size_t PastedCount(const kyrWorkID& document) {
  for (const auto& [id, leaders] : PastedLeaders())
    if (id == document)
      return leaders.size();
  return 0;
}

TEST_F(LeaderLinks, PastedLeadersJoinTheOriginalsOwnerOrTheActiveEntity) {
  const int nut = Record(u"Nut", u"M6", 1);
  m_leader->AddItem(Item(nut));
  m_leader->SetRecordData({{nut, {{SPC_FIELD_NAME, KYRVariant(u"Nut")}, {SPC_FIELD_MARK, KYRVariant(u"M6")}}}});
  // A copy of the leader in the same document, and one whose original is gone.
  MObjPtr<CKySpcLeader> copy = m_host.NewLeader();
  copy->AddItem(Item(nut));
  copy->SetSourceId(m_leader->getWorkId());
  MObjPtr<CKySpcLeader> orphan = m_host.NewLeader();
  orphan->AddItem(Item(40));
  orphan->SetRecordData({{40, {{SPC_FIELD_NAME, KYRVariant(u"Pin")}, {SPC_FIELD_MARK, KYRVariant(u"3x20")}}}});
  orphan->SetSourceId(kyrGenerateWorkID());
  // Copied twice: listed once. Another code lists nothing.
  const kyrWorkID document = copy->GetDocumentId();
  ASSERT_FALSE(kyrIsNullWorkID(document));
  copy->OnCopied(2);
  EXPECT_EQ(PastedCount(document), 0u);
  copy->OnCopied(1);
  copy->OnCopied(1);
  orphan->OnCopied(1);
  EXPECT_EQ(PastedCount(document), 2u);

  ProcessPastedLeaders();
  EXPECT_EQ(PastedCount(document), 0u);
  kyrWorkID owner;
  copy->GetOwnerId(owner);
  EXPECT_EQ(owner, m_entity->getWorkId());
  ASSERT_EQ(copy->GetItemCount(), 1);
  SpcLeaderItem item;
  copy->GetItem(0, item);
  EXPECT_EQ(item.m_nRecordId, nut);
  // The document had no active entity: one is made, and the orphan's record recreated in it.
  orphan->GetOwnerId(owner);
  ASSERT_FALSE(kyrIsNullWorkID(owner));
  EXPECT_NE(owner, m_entity->getWorkId());
  IKySpecificationObject* active = GetOwnerEntity(owner);
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->IsActive(), 1);
  CSpecification* activeSpec = active->GetSpecification();
  ASSERT_NE(activeSpec, nullptr);
  ASSERT_EQ(orphan->GetItemCount(), 1);
  orphan->GetItem(0, item);
  IRecord* record = activeSpec->GetRecord(item.m_nRecordId);
  ASSERT_NE(record, nullptr);
  KYRVariant name;
  ASSERT_TRUE(record->GetValue(SPC_FIELD_NAME, name));
  EXPECT_EQ(ValueText(name), "9:Pin");
  activeSpec->release();
  active->Release();

  // Nothing listed: nothing happens; a listed id that is no leader is passed over.
  ProcessPastedLeaders();
  PastedLeaders().push_back({document, {kyrWorkID(), m_entity->getWorkId()}});
  ProcessPastedLeaders();
  EXPECT_EQ(PastedCount(document), 0u);
}

TEST_F(LeaderLinks, InTheNativeModePastedLeadersJoinTheDocumentSpecification) {
  kytyp::SetHostType(8192);
  MObjPtr<CKySpcLeader> pasted = m_host.NewLeader();
  pasted->AddItem(Item(12));
  pasted->SetRecordData({{12, {{SPC_FIELD_NAME, KYRVariant(u"Bolt")}, {SPC_FIELD_MARK, KYRVariant(u"M8")}}}});
  pasted->SetSourceId(m_leader->getWorkId()); // an original with an owner does not count here
  pasted->Set3D(1);
  pasted->OnCopied(1);
  ProcessPastedLeaders();
  kyrWorkID owner;
  pasted->GetOwnerId(owner);
  EXPECT_TRUE(kyrIsNullWorkID(owner));
  EXPECT_EQ(pasted->Is3D(), 0); // the drawing is not 3D
  EXPECT_EQ(PastedCount(pasted->GetDocumentId()), 0u);
  // Stored: a fresh read of the document specification has the record.
  CKySpecification* spec = GetDocSpecification(nullptr, false);
  ASSERT_NE(spec, nullptr);
  ASSERT_EQ(pasted->GetItemCount(), 1);
  SpcLeaderItem item;
  pasted->GetItem(0, item);
  IRecord* record = spec->GetRecord(item.m_nRecordId);
  ASSERT_NE(record, nullptr);
  KYRVariant name;
  ASSERT_TRUE(record->GetValue(SPC_FIELD_NAME, name));
  EXPECT_EQ(ValueText(name), "9:Bolt");
  spec->release();
}

} // namespace
