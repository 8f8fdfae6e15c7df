// The host event sink: leaders appended, leaving their document, pasted; documents opened and
// erased; host parameters 5064 and 5066.

#include "Frame/KyEventsSink.h"
#include "Frame/KySpecification.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "Frame/TabulonCommands.h"
#include "Specification/SpcEntity.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcSoundness.h"

#include "LeaderTestSupport.h"

#include <SpcEntityObject.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace leadertest;

namespace {

constexpr int kSinkDraftingHost = 4096;
constexpr int kSinkNativeHost = 8192;

MObjPtr<IKySpecificationObject> SinkEntity(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  void* entity = nullptr;
  if (!object || object->QueryInterface(IID_IKySpecificationObject, &entity) != S_OK)
    return MObjPtr<IKySpecificationObject>();
  MObjPtr<IKySpecificationObject> held(static_cast<IKySpecificationObject*>(entity));
  static_cast<IKySpecificationObject*>(entity)->Release();
  return held;
}

std::vector<kyrWorkID> SinkEntityIds() {
  ObjectQuery query;
  query.m_classIds.Add(IID_IKySpecificationObject);
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  return std::vector<kyrWorkID>(ids.GetData(), ids.GetData() + ids.GetSize());
}

std::vector<int> SinkRecordIds(CSpecification* specification) {
  std::vector<int> ids;
  for (KYRPOSITION position = specification->GetFirstRecordPosition(); position;) {
    int id = -1;
    specification->GetNextRecordId(position, id);
    ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

KYRVariant WorkIdValue(const kyrWorkID& id) {
  KYRVariant value;
  value.SetWorkId(id);
  return value;
}

ObjectLinkItem LinkItem(int record, int count) {
  ObjectLinkItem item;
  item.nRecordId = record;
  item.nCount = count;
  return item;
}

int CountOf(CSpecification* specification, int record) {
  KYRVariant count;
  specification->GetRecordValue(record, SPC_FIELD_COUNT, count);
  return count.GetType() == KYRVT_INT ? count.GetInt() : -99;
}

int SinkAddCalls() {
  int n = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    n += call.call == "IKyContext::addEventsSink" ? 1 : 0;
  return n;
}

class EventsSink : public ::testing::Test {
protected:
  void SetUp() override {
    kytyp::SetHostType(kSinkDraftingHost);
    KYRInit();
  }
  void TearDown() override {
    PastedLeaders().clear();
    KYRUnInit();
  }
  LeaderHost m_host;
};

TEST_F(EventsSink, IsRegisteredByEveryInitOnHostKindOneAndRemovedAtTheEnd) {
  const size_t registered = kytyp::EventSinks().size(); // the parameter sink and this one
  EXPECT_EQ(registered, 2u);
  kytyp::ClearHostCalls();
  // A second init adds the host event sink again (not the parameter sink); the host holds it once.
  KYRInit();
  EXPECT_EQ(SinkAddCalls(), 1);
  EXPECT_EQ(kytyp::EventSinks().size(), registered);
  KYRUnInit();
  EXPECT_TRUE(kytyp::EventSinks().empty());
  // Another host kind has no host sink.
  kytyp::SetHostKind(2);
  KYRInit();
  EXPECT_EQ(kytyp::EventSinks().size(), 1u);
  KYRUnInit();
  kytyp::SetHostKind(1);
  KYRInit();
  EXPECT_EQ(kytyp::EventSinks().size(), registered);
}

// An entity whose specification links record 1 to two leaders and record 2 (an assembly unit
// with its child entity) to the first leader alone.
struct SharedRecords {
  MObjPtr<IKySpecificationObject> entity;
  MObjPtr<CKySpcLeader> first;
  MObjPtr<CKySpcLeader> second;
  kyrWorkID child;
};

SharedRecords MakeSharedRecords(LeaderHost& host) {
  SharedRecords s;
  const kyrWorkID entityId = kytyp::AddPluginObject(Id(0xE5000001, -1), IID_IKySpecificationObject);
  s.entity = SinkEntity(entityId);
  s.first = host.NewLeader(Id(0x4C500001, -1));
  s.second = host.NewLeader(Id(0x4C500002, -1));
  CSpecification* specification = s.entity->GetSpecification();
  specification->AddRecord(1);
  specification->AddRecord(2);
  KYRVariant count(LONG{7});
  specification->SetRecordValue(1, SPC_FIELD_COUNT, count);
  ObjectLink first;
  first.key = WorkIdValue(s.first->getWorkId());
  first.items.Add(LinkItem(1, 2));
  first.items.Add(LinkItem(2, 1));
  specification->SetObjectLink(first);
  ObjectLink second;
  second.key = WorkIdValue(s.second->getWorkId());
  second.items.Add(LinkItem(1, 3));
  specification->SetObjectLink(second);
  specification->release();
  for (int record : {1, 2}) {
    SpcLeaderItem item;
    item.m_nRecordId = record;
    s.first->AddItem(item);
  }
  s.first->SetOwnerId(entityId);
  s.second->SetOwnerId(entityId);
  s.child = kytyp::AddPluginObject(Id(0xE5000002, -1), IID_IKySpecificationObject);
  SinkEntity(s.child)->SetParentId(entityId);
  SinkEntity(s.child)->SetParentRecordId(2);
  return s;
}

TEST_F(EventsSink, AMovedLeaderDeletesNothing) {
  SharedRecords s = MakeSharedRecords(m_host);
  kytyp::RaiseObjectModified(s.first->getWorkId(), false);
  CSpecification* specification = s.entity->GetSpecification();
  EXPECT_EQ(SinkRecordIds(specification), (std::vector<int>{1, 2}));
  EXPECT_EQ(specification->GetObjectLinkCount(), 2);
  specification->release();
  EXPECT_TRUE(SinkEntity(s.child));
}

TEST_F(EventsSink, ALeaderThatLeavesTakesTheRecordsOnlyItLinked) {
  struct Case {
    bool countParam;
    int count; // of record 1 afterwards
  } cases[] = {{false, 7}, {true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countParam);
    const kyrWorkID document = kytyp::NewDocument(u"Leaving");
    SharedRecords s = MakeSharedRecords(m_host);
    gpKyDefParamManager->setParam(5066, KYRVariant(c.countParam), 0);
    kytyp::RaiseObjectModified(s.first->getWorkId(), true);
    CSpecification* specification = s.entity->GetSpecification();
    // Record 2 and its child entity go; record 1, still linked to the second leader, stays, its
    // Count taken from the links (3) when parameter 5066 says so.
    EXPECT_EQ(SinkRecordIds(specification), std::vector<int>{1});
    EXPECT_EQ(specification->GetObjectLinkCount(), 1);
    EXPECT_EQ(CountOf(specification, 1), c.count);
    // The leader's detachment leaves no link naming a record that went.
    EXPECT_TRUE(CheckSpecification(*specification, SpcCheckScope{}, false).empty());
    specification->release();
    EXPECT_FALSE(SinkEntity(s.child));
    kytyp::CloseDocument(document);
  }
}

TEST_F(EventsSink, LeavingIsIgnoredInTheNativeModeAndForOtherObjects) {
  SharedRecords s = MakeSharedRecords(m_host);
  kytyp::SetHostType(kSinkNativeHost);
  kytyp::RaiseObjectModified(s.first->getWorkId(), true);
  kytyp::SetHostType(kSinkDraftingHost);
  kytyp::RaiseObjectModified(s.child, true); // an entity, not a leader
  kytyp::RaiseObjectModified(Id(0xDEAD0002, -1), true);
  CSpecification* specification = s.entity->GetSpecification();
  EXPECT_EQ(SinkRecordIds(specification), (std::vector<int>{1, 2}));
  specification->release();
}

// A leader of the current layout carrying a copy of its record "Bolt M8", with the
// document-specification flag as given.
MObjPtr<CKySpcLeader> LeaderWithRecord(LeaderHost& host, const kyrWorkID& id, bool documentSpec) {
  MObjPtr<CKySpcLeader> leader = host.NewLeader(id);
  ChunkValues values;
  values.documentSpec = documentSpec;
  values.is3D = false;
  values.attached = kyrWorkID();
  values.attachment.purge();
  values.owner = kyrWorkID();
  Stream stream;
  WriteChunk(stream, 4, 17, values);
  EXPECT_EQ(leader->LoadData(stream, 0), S_OK);
  return leader;
}

std::string DocumentNames(const kyrWorkID& document) {
  MObjPtr<IKyDocument> held;
  IKyDocument* raw = nullptr;
  gpKyDocManager->getDocumentById(document, &raw);
  held = raw;
  if (raw)
    raw->Release();
  CKySpecification* specification = GetDocSpecification(held, false);
  std::string names;
  for (int id : SinkRecordIds(specification)) {
    KYRVariant name;
    specification->GetRecordValue(id, SPC_FIELD_NAME, name);
    names += Narrow(name.ToString()) + ";";
  }
  specification->release();
  return names;
}

TEST_F(EventsSink, ALeaderAppendedInTheNativeModeJoinsTheDocumentSpecification) {
  kytyp::SetHostType(kSinkNativeHost);
  const kyrWorkID document = m_host.Document();
  // The flag set: cleared, nothing added.
  MObjPtr<CKySpcLeader> flagged = LeaderWithRecord(m_host, Id(0x4C600001, -1), true);
  kytyp::RaiseObjectAppended(flagged->getWorkId());
  EXPECT_EQ(flagged->GetDocumentSpecMode(), 0);
  EXPECT_EQ(DocumentNames(document), "");
  // Without the flag its record is added and stored.
  MObjPtr<CKySpcLeader> plain = LeaderWithRecord(m_host, Id(0x4C600002, -1), false);
  kytyp::RaiseObjectAppended(plain->getWorkId());
  EXPECT_EQ(DocumentNames(document), "Bolt M8;");
  // A leader of a document that is not the active one is left alone.
  MObjPtr<CKySpcLeader> elsewhere = LeaderWithRecord(m_host, Id(0x4C600003, -1), false);
  const kyrWorkID other = kytyp::NewDocument(u"Other");
  kytyp::RaiseObjectAppended(elsewhere->getWorkId());
  EXPECT_EQ(DocumentNames(other), "");
  kytyp::SetActiveDocument(document);
  EXPECT_EQ(DocumentNames(document), "Bolt M8;");
  // Outside the native mode nothing is added.
  kytyp::SetHostType(kSinkDraftingHost);
  MObjPtr<CKySpcLeader> drafting = LeaderWithRecord(m_host, Id(0x4C600004, -1), false);
  kytyp::RaiseObjectAppended(drafting->getWorkId());
  EXPECT_EQ(drafting->GetDocumentSpecMode(), 0);
}

kyrWorkID OwnerOf(const kyrWorkID& leaderId) {
  kyrWorkID owner;
  if (MObjPtr<CKySpcLeader> leader = LeaderHost::Leader(leaderId))
    leader->GetOwnerId(owner);
  return owner;
}

TEST_F(EventsSink, PastedLeadersJoinTheirSourcesEntityOrTheActiveOne) {
  const kyrWorkID first = m_host.Document();
  const kyrWorkID entityId = kytyp::AddPluginObject(Id(0xE7000001, -1), IID_IKySpecificationObject);
  MObjPtr<CKySpcLeader> original = LeaderWithRecord(m_host, Id(0x4C700001, -1), false);
  original->SetOwnerId(entityId);
  // A leader drawn once carries its own id as source; its copies keep it.
  original->SetSourceId(original->getWorkId());
  CSpecification* specification = SinkEntity(entityId)->GetSpecification();
  ASSERT_TRUE(original->ApplyRecordData(specification, 0));
  ASSERT_EQ(SinkRecordIds(specification).size(), 1u);
  // Within the drawing: the copy belongs to its source's entity and links its record, which is
  // not added a second time.
  const std::vector<kyrWorkID> copies = kytyp::PasteObjects({original->getWorkId()}, kyrWorkID());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_NE(copies[0], original->getWorkId());
  EXPECT_EQ(OwnerOf(copies[0]), entityId);
  EXPECT_TRUE(PastedLeaders().empty());
  EXPECT_EQ(SinkRecordIds(specification).size(), 1u);
  ObjectLink copyLink;
  EXPECT_EQ(specification->GetObjectLink(WorkIdValue(copies[0]), copyLink), 1);
  specification->release();
  // Into another drawing without an entity: one is made, active, and owns the copy.
  const kyrWorkID second = kytyp::NewDocument(u"Second");
  EXPECT_TRUE(SinkEntityIds().empty());
  const std::vector<kyrWorkID> pasted = kytyp::PasteObjects({original->getWorkId()}, first);
  ASSERT_EQ(pasted.size(), 1u);
  const std::vector<kyrWorkID> made = SinkEntityIds();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(SinkEntity(made[0])->IsActive(), 1);
  EXPECT_EQ(OwnerOf(pasted[0]), made[0]);
  specification = SinkEntity(made[0])->GetSpecification();
  EXPECT_EQ(SinkRecordIds(specification).size(), 1u);
  specification->release();
  // A second paste there finds that entity.
  const std::vector<kyrWorkID> again = kytyp::PasteObjects({original->getWorkId()}, first);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(SinkEntityIds().size(), 1u);
  EXPECT_EQ(OwnerOf(again[0]), made[0]);
  (void)second;
}

TEST_F(EventsSink, EventThirteenWithoutPastedLeadersChangesNothing) {
  kytyp::ClearHostCalls();
  kytyp::RaiseHostEvent(13);
  EXPECT_TRUE(SinkEntityIds().empty());
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    EXPECT_NE(call.call, "IKyObjManager::addObject");
}

TEST_F(EventsSink, AnOpenedDocumentIsConvertedAndAnErasedOneForgotten) {
  const kyrWorkID document = m_host.Document();
  auto store = [&] {
    IKyDocument* raw = nullptr;
    gpKyDocManager->getDocumentById(document, &raw);
    CKySpecification* specification = GetDocSpecification(raw, false);
    specification->AddRecord(4);
    specification->Store(1);
    specification->release();
    raw->Release();
  };
  store();
  kytyp::RaiseHostEvent(0);
  EXPECT_EQ(SinkEntityIds().size(), 1u);
  EXPECT_FALSE(kytyp::NamedData(document, kSpcDataName));
  // Converted once: stored again, it stays until the document is erased and comes back.
  store();
  kytyp::RaiseHostEvent(0);
  EXPECT_EQ(SinkEntityIds().size(), 1u);
  IKyDocument* raw = nullptr;
  gpKyDocManager->getDocumentById(document, &raw);
  kytyp::RaiseObjectErased(raw);
  raw->Release();
  kytyp::RaiseHostEvent(0);
  EXPECT_EQ(SinkEntityIds().size(), 2u);
  EXPECT_FALSE(kytyp::NamedData(document, kSpcDataName));
}

// The counts written from the records are followed by a rebuild of the links from the drawing's
// leaders: what shows is that true refreshes the links and false leaves them alone.
TEST_F(EventsSink, Parameter5066TrueRebuildsEachEntitysLinksFromItsLeaders) {
  const kyrWorkID entityId = kytyp::AddPluginObject(Id(0xE8000001, -1), IID_IKySpecificationObject);
  const MObjPtr<IKySpecificationObject> entity = SinkEntity(entityId);
  CSpecification* specification = entity->GetSpecification();
  specification->AddRecord(1);
  KYRVariant count(LONG{10});
  specification->SetRecordValue(1, SPC_FIELD_COUNT, count);
  // A link left over from an object that is not a leader of the entity.
  const kyrWorkID stale = kytyp::AddHostObject(Id(0x0B000001, -1), IID_IKyFormat, {});
  ObjectLink link;
  link.key = WorkIdValue(stale);
  link.items.Add(LinkItem(1, 0));
  specification->SetObjectLink(link);
  ObjectLink got;
  gpKyDefParamManager->setParam(5066, KYRVariant(false), 0);
  EXPECT_EQ(specification->GetObjectLink(WorkIdValue(stale), got), 1);
  gpKyDefParamManager->setParam(5066, KYRVariant(LONG{1}), 0);
  EXPECT_EQ(specification->GetObjectLink(WorkIdValue(stale), got), 1);
  gpKyDefParamManager->setParam(5066, KYRVariant(true), 0);
  EXPECT_EQ(specification->GetObjectLink(WorkIdValue(stale), got), 0);
  specification->release();
}

} // namespace
