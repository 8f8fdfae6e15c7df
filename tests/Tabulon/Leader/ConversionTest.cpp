// Older drawings converted to specification entities: a specification kept as named data, the
// host's project tree, old performances and leaders of older layouts.

#include "Frame/KySpecification.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "Frame/TabulonCommands.h"
#include "Specification/SpcEntity.h"
#include "Specification/SpcFields.h"

#include "LeaderTestSupport.h"

#include <KyrMemTesting.h>
#include <SpcEntityObject.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace leadertest;

namespace {

constexpr int kConvDraftingHost = 4096;
constexpr int kConvNativeHost = 8192;

IKySpecNativeCodeUtilities* ConvUtilities() {
  IKyObject* object = nullptr;
  gpKyObjManager->createObject(&object, CLSID_KySpecNativeCodeUtilities, 0);
  void* utilities = nullptr;
  if (object)
    object->QueryInterface(IID_IKySpecNativeCodeUtilities, &utilities);
  if (object)
    object->Release();
  return static_cast<IKySpecNativeCodeUtilities*>(utilities);
}

kyrWorkIDArray ConvEntityIds() {
  ObjectQuery query;
  query.m_classIds.Add(IID_IKySpecificationObject);
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  return ids;
}

MObjPtr<IKySpecificationObject> ConvEntity(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  void* entity = nullptr;
  if (!object || object->QueryInterface(IID_IKySpecificationObject, &entity) != S_OK)
    return MObjPtr<IKySpecificationObject>();
  MObjPtr<IKySpecificationObject> held(static_cast<IKySpecificationObject*>(entity));
  static_cast<IKySpecificationObject*>(entity)->Release();
  return held;
}

MObjPtr<IKyDocument> ConvDocument(const kyrWorkID& id) {
  IKyDocument* document = nullptr;
  gpKyDocManager->getDocumentById(id, &document);
  MObjPtr<IKyDocument> held(document);
  if (document)
    document->Release();
  return held;
}

std::vector<BYTE> StoredData(const kyrWorkID& document) {
  Stream stream;
  if (ConvDocument(document)->readNamedData(kSpcDataName, stream, 0) != S_OK)
    return {};
  return stream.Bytes();
}

// "id: field=value ..." for every record of a specification, in id order.
std::string ConvRecords(CSpecification* specification) {
  std::vector<int> ids;
  for (KYRPOSITION position = specification->GetFirstRecordPosition(); position;) {
    int id = -1;
    specification->GetNextRecordId(position, id);
    ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  std::string out;
  for (int id : ids) {
    out += std::to_string(id) + ":";
    for (int field : {SPC_FIELD_PARTITION, SPC_FIELD_POSITION, SPC_FIELD_MARK, SPC_FIELD_NAME, SPC_FIELD_COUNT,
                      SPC_FIELD_PERFORMANCE}) {
      KYRVariant value;
      if (specification->GetRecordValue(id, field, value) && !value.IsEmpty())
        out += " " + std::to_string(field) + "=" + ValueText(value);
    }
    out += "\n";
  }
  return out;
}

void SetField(CSpecification* specification, int id, int field, KYRVariant value) {
  specification->SetRecordValue(id, field, value);
}

// Stores an old drawing's specification as named data: a standard part (7) and an assembly unit
// (9), with the partition as a number.
std::string StoreOldSpecification(const kyrWorkID& documentId) {
  CKySpecification* specification = GetDocSpecification(ConvDocument(documentId), false);
  EXPECT_NE(specification, nullptr);
  if (!specification)
    return {};
  specification->AddRecord(7);
  SetField(specification, 7, SPC_FIELD_PARTITION, KYRVariant(LONG{4}));
  SetField(specification, 7, SPC_FIELD_NAME, KYRVariant(u"Bolt M8"));
  SetField(specification, 7, SPC_FIELD_COUNT, KYRVariant(LONG{4}));
  specification->AddRecord(9);
  SetField(specification, 9, SPC_FIELD_PARTITION, KYRVariant(LONG{2}));
  SetField(specification, 9, SPC_FIELD_MARK, KYRVariant(u"AB.100"));
  SetField(specification, 9, SPC_FIELD_NAME, KYRVariant(u"Gearbox"));
  EXPECT_EQ(specification->Store(1), S_OK);
  const std::string records = ConvRecords(specification);
  specification->release();
  return records;
}

bool Logged(const std::u16string& text) {
  for (const kytyp::HostMessage& message : kytyp::HostMessages())
    if (message.text == text)
      return true;
  return false;
}

class Conversion : public ::testing::Test {
protected:
  void SetUp() override {
    kytyp::SetHostType(kConvDraftingHost);
    KYRInit();
    m_utilities = ConvUtilities();
    ASSERT_NE(m_utilities, nullptr);
  }
  void TearDown() override {
    kycore::MemFailOneRequest(0);
    if (m_utilities)
      m_utilities->Release();
    LeaderConversionLists() = SpcLeaderConversionLists();
    KYRUnInit();
  }
  LeaderHost m_host;
  IKySpecNativeCodeUtilities* m_utilities = nullptr;
};

TEST_F(Conversion, AStoredSpecificationBecomesTheActiveEntity) {
  const kyrWorkID document = m_host.Document();
  const std::string stored = StoreOldSpecification(document);
  // The partitions are kept by their names.
  EXPECT_EQ(stored, "7: 0=9:Standard parts 5=9:Bolt M8 6=1:4\n9: 0=9:Assembly 4=9:AB.100 5=9:Gearbox\n");
  // An orphan leader, and one that belongs to an entity of the drawing already.
  MObjPtr<CKySpcLeader> orphan = m_host.NewLeader(Id(0x4C000001, -1));
  MObjPtr<CKySpcLeader> owned = m_host.NewLeader(Id(0x4C000002, -1));
  const kyrWorkID other = kytyp::AddPluginObject(Id(0xE0000001, -1), IID_IKySpecificationObject);
  owned->SetOwnerId(other);

  EXPECT_TRUE(m_utilities->ConvertDocument(document));

  const kyrWorkIDArray ids = ConvEntityIds();
  ASSERT_EQ(ids.GetSize(), 3); // the one there, the new one, the assembly unit's
  const MObjPtr<IKySpecificationObject> made = ConvEntity(ids[1]);
  const MObjPtr<IKySpecificationObject> child = ConvEntity(ids[2]);
  ASSERT_TRUE(made && child);
  EXPECT_EQ(made->IsActive(), 1);
  EXPECT_EQ(ConvEntity(other)->IsActive(), 0);
  CSpecification* converted = made->GetSpecification();
  // The same records under the same ids (the leaders carry no records of their own).
  EXPECT_EQ(ConvRecords(converted), stored);
  converted->release();
  // The assembly unit's record has an entity of its own below the new one.
  kyrWorkID parent;
  child->GetParentId(&parent);
  EXPECT_EQ(parent, ids[1]);
  EXPECT_EQ(child->GetParentRecordId(), 9);
  KyrStringW text;
  child->GetName(text);
  EXPECT_EQ(Narrow(text), "Gearbox");
  child->GetDesignation(text);
  EXPECT_EQ(Narrow(text), "AB.100");
  // The stored data is gone; the orphan belongs to the new entity, the other leader keeps its own.
  EXPECT_TRUE(StoredData(document).empty());
  kyrWorkID owner;
  orphan->GetOwnerId(owner);
  EXPECT_EQ(owner, ids[1]);
  owned->GetOwnerId(owner);
  EXPECT_EQ(owner, other);
  IKySpecificationObject* active = m_utilities->GetActiveSpecificationObject(document);
  EXPECT_EQ(active, static_cast<IKySpecificationObject*>(made));
  if (active)
    active->Release();

  // Converted once per load: data stored again is left alone.
  StoreOldSpecification(document);
  EXPECT_TRUE(m_utilities->ConvertDocument(document));
  EXPECT_EQ(ConvEntityIds().GetSize(), 3);
  EXPECT_FALSE(StoredData(document).empty());
  // Once the host forgets the document (erased), it is converted again when it comes back.
  ForgetConvertedDocument(document);
  EXPECT_TRUE(m_utilities->ConvertDocument(document));
  EXPECT_EQ(ConvEntityIds().GetSize(), 5);
  EXPECT_TRUE(StoredData(document).empty());
}

TEST_F(Conversion, TheNativeModeConvertsNothing) {
  const kyrWorkID document = m_host.Document();
  StoreOldSpecification(document);
  kytyp::SetHostType(kConvNativeHost);
  EXPECT_FALSE(m_utilities->ConvertDocument(document));
  EXPECT_EQ(ConvEntityIds().GetSize(), 0);
  EXPECT_FALSE(StoredData(document).empty());
  // Back outside the native mode the document was never marked converted.
  kytyp::SetHostType(kConvDraftingHost);
  EXPECT_TRUE(m_utilities->ConvertDocument(document));
  EXPECT_EQ(ConvEntityIds().GetSize(), 2);
}

// The request number of the allocation of the n-th record (from 0) the conversion of a fresh
// drawing makes, counted from the conversion's start; 0 when not found.
uint64_t RecordAllocation(IKySpecNativeCodeUtilities* utilities, size_t n) {
  const kyrWorkID document = kytyp::NewDocument(u"Probe");
  StoreOldSpecification(document);
  const uint64_t start = kycore::MemRequestCount();
  utilities->ConvertDocument(document);
  std::vector<uint64_t> serials;
  for (const kycore::MemBlock& block : kycore::MemLiveBlocks(start))
    if (block.path == SPC_RECORD_ALLOC_PATH && block.line == kAddRecordAllocLine)
      serials.push_back(block.serial);
  std::sort(serials.begin(), serials.end());
  kytyp::CloseDocument(document);
  return n < serials.size() ? serials[n] - start : 0;
}

TEST_F(Conversion, ARecordThatCannotBeMadeKeepsTheStoredData) {
  // Measured on a twin drawing first (twice: the first run warms the module's caches).
  RecordAllocation(m_utilities, 1);
  const uint64_t second = RecordAllocation(m_utilities, 1);
  ASSERT_GT(second, 0u);
  const kyrWorkID document = m_host.Document();
  kytyp::SetActiveDocument(document);
  StoreOldSpecification(document);
  const std::vector<BYTE> before = StoredData(document);
  kytyp::TakeHostMessages();
  kycore::MemFailOneRequest(second);
  EXPECT_TRUE(m_utilities->ConvertDocument(document));
  kycore::MemFailOneRequest(0);
  EXPECT_TRUE(Logged(u"Error: cant create record while converting document stored specification"));
  EXPECT_TRUE(Logged(u"Error: not every record was converted; the document stored specification is kept"));
  EXPECT_EQ(StoredData(document), before);
}

// A specification entity with records of the old performance convention: a record alone in
// performance 0 without a count, and a pair of variants of one part.
struct PerformanceDrawing {
  MObjPtr<IKySpecificationObject> entity;
  std::string before;
};

PerformanceDrawing OldPerformances() {
  PerformanceDrawing drawing;
  const kyrWorkID id = kytyp::AddPluginObject(kyrWorkID(), IID_IKySpecificationObject);
  drawing.entity = ConvEntity(id);
  drawing.entity->SetActive(1);
  CSpecification* specification = drawing.entity->GetSpecification();
  specification->AddRecord(1);
  SetField(specification, 1, SPC_FIELD_NAME, KYRVariant(u"Plate"));
  SetField(specification, 1, SPC_FIELD_PERFORMANCE, KYRVariant(LONG{0}));
  // The variants of a numbered part share its Position.
  for (int id2 : {2, 3}) {
    specification->AddRecord(id2);
    SetField(specification, id2, SPC_FIELD_POSITION, KYRVariant(LONG{5}));
    SetField(specification, id2, SPC_FIELD_NAME, KYRVariant(u"Shaft"));
    SetField(specification, id2, SPC_FIELD_PERFORMANCE, KYRVariant(LONG{id2 == 2 ? 0 : 1}));
  }
  // A counted record is no old performance.
  specification->AddRecord(4);
  SetField(specification, 4, SPC_FIELD_NAME, KYRVariant(u"Nut"));
  SetField(specification, 4, SPC_FIELD_PERFORMANCE, KYRVariant(LONG{0}));
  SetField(specification, 4, SPC_FIELD_COUNT, KYRVariant(LONG{2}));
  drawing.before = ConvRecords(specification);
  specification->release();
  return drawing;
}

TEST_F(Conversion, OldPerformancesAreConvertedAfterTheQuestion) {
  struct Case {
    int answer;
    const char* after;
  } cases[] = {
      {IDNO, nullptr},
      // The lone uncounted record takes -1; of the uncounted pair the variant 0 goes.
      {IDYES, "1: 5=9:Plate 11=1:-1\n3: 3=1:5 5=9:Shaft 11=1:1\n4: 5=9:Nut 6=1:2 11=1:0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const kyrWorkID document = kytyp::NewDocument(u"Performances");
    PerformanceDrawing drawing = OldPerformances();
    kywin::PushAnswer(kywin::AnswerKind::MessageBox, c.answer);
    EXPECT_TRUE(m_utilities->ConvertDocument(document));
    const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text,
              u"One or more old specifications are found in the document. Do you want to convert them?");
    CSpecification* specification = drawing.entity->GetSpecification();
    EXPECT_EQ(ConvRecords(specification), c.after ? std::string(c.after) : drawing.before);
    specification->release();
    kytyp::CloseDocument(document);
  }
}

TEST_F(Conversion, AVariantInTheNewConventionTakesTheOldOnesWithIt) {
  const kyrWorkID document = kytyp::NewDocument(u"Variants");
  const kyrWorkID id = kytyp::AddPluginObject(kyrWorkID(), IID_IKySpecificationObject);
  const MObjPtr<IKySpecificationObject> entity = ConvEntity(id);
  CSpecification* specification = entity->GetSpecification();
  // Three variants of one numbered part: performance 0 and 1 of the old convention beside the -1
  // of the new one.
  for (int record : {1, 2, 3}) {
    specification->AddRecord(record);
    SetField(specification, record, SPC_FIELD_POSITION, KYRVariant(LONG{5}));
    SetField(specification, record, SPC_FIELD_NAME, KYRVariant(u"Shaft"));
    SetField(specification, record, SPC_FIELD_PERFORMANCE, KYRVariant(LONG{record == 3 ? -1 : record - 1}));
  }
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDYES);
  EXPECT_TRUE(m_utilities->ConvertDocument(document));
  EXPECT_EQ(ConvRecords(specification), "3: 3=1:5 5=9:Shaft 11=1:-1\n");
  specification->release();
}

TEST_F(Conversion, TheProjectTreeGivesTheEntitiesTheirParentsAndHeaders) {
  const kyrWorkID document = m_host.Document();
  const kyrWorkID top = kytyp::AddPluginObject(Id(0xE1000001, -1), IID_IKySpecificationObject);
  const kyrWorkID unit = kytyp::AddPluginObject(Id(0xE1000002, -1), IID_IKySpecificationObject);
  const kyrWorkID format = Id(0xF1000001, -1);
  const kyrWorkID detailFormat = Id(0xF1000002, -1);
  kytyp::AddHostObject(format, Id(0xF0F0F0F0, -1).id, {});
  kytyp::AddHostObject(detailFormat, Id(0xF0F0F0F0, -1).id, {});
  using Path = std::vector<std::pair<std::u16string, int>>;
  const Path entry = {{u"SPEC", 1}, {u"SPEC", 1}, {u"EntryAssemblyUnit", 1}};
  auto below = [&](Path path, std::u16string name, int n = 1) {
    path.emplace_back(std::move(name), n);
    return path;
  };
  ASSERT_TRUE(kytyp::AddProjectNode(document, entry, kyrWorkID(),
                                    {{u"prop_Active", KYRVariant(true)},
                                     {u"prop_Denomination", KYRVariant(u"Gearbox")},
                                     {u"prop_Designation", KYRVariant(u"AB.100")},
                                     {u"prop_Format", KYRVariant(u"A3")},
                                     {u"prop_Count", KYRVariant(LONG{2})},
                                     {u"prop_Weight", KYRVariant(12.5)}}));
  // A missing object first: the first one that exists counts.
  kytyp::AddProjectNode(document, below(entry, u"Insertion_SpecificationObject"), Id(0xDEAD0001, -1), {});
  kytyp::AddProjectNode(document, below(entry, u"Insertion_SpecificationObject", 2), top, {});
  kytyp::AddProjectNode(document, below(entry, u"Insertion_Format"), format, {});
  const Path detail = below(entry, u"EntryDetail");
  kytyp::AddProjectNode(document, detail, kyrWorkID(), {{u"prop_SpecRecordID", KYRVariant(LONG{4})}});
  kytyp::AddProjectNode(document, below(detail, u"Insertion_Format"), detailFormat, {});
  // A detail without a record id is passed over.
  const Path loose = below(entry, u"EntryDetail", 2);
  kytyp::AddProjectNode(document, below(loose, u"Insertion_Format"), format, {});
  const Path sub = below(entry, u"EntryAssemblyUnit");
  kytyp::AddProjectNode(document, sub, kyrWorkID(), {{u"prop_SpecRecordID", KYRVariant(LONG{3})}});
  kytyp::AddProjectNode(document, below(sub, u"Insertion_SpecificationObject"), unit, {});

  EXPECT_TRUE(m_utilities->ConvertDocument(document));
  const MObjPtr<IKySpecificationObject> first = ConvEntity(top);
  const MObjPtr<IKySpecificationObject> second = ConvEntity(unit);
  EXPECT_EQ(first->IsActive(), 1);
  EXPECT_EQ(second->IsActive(), 0);
  KyrStringW text;
  first->GetName(text);
  EXPECT_EQ(Narrow(text), "Gearbox");
  first->GetDesignation(text);
  EXPECT_EQ(Narrow(text), "AB.100");
  first->GetFormat(text);
  EXPECT_EQ(Narrow(text), "A3");
  EXPECT_EQ(first->GetCount(), 2);
  EXPECT_EQ(first->GetMass(), 12.5);
  kyrWorkID id;
  first->GetMainFormatId(id);
  EXPECT_EQ(id, format);
  first->GetRecordFormatId(id, 4);
  EXPECT_EQ(id, detailFormat);
  first->GetParentId(&id);
  EXPECT_TRUE(kyrIsNullWorkID(id));
  EXPECT_EQ(first->GetParentRecordId(), -1);
  second->GetParentId(&id);
  EXPECT_EQ(id, top);
  EXPECT_EQ(second->GetParentRecordId(), 3);
  // Read with the host's node flags; the node is reset once done.
  bool reset = false;
  bool flags = true;
  for (const kytyp::HostCall& call : kytyp::HostCalls()) {
    reset = reset || (call.call == "IKyPrjNode::reset" && call.args[0] == u"\"SPEC\"");
    if (call.call == "IKyPropertyAccess::getProperty" && call.args.size() == 3 &&
        call.args[1].rfind(u"\"prop_", 0) == 0)
      flags = flags && call.args[2] == u"0x2000";
  }
  EXPECT_TRUE(reset);
  EXPECT_TRUE(flags);
}

// A host line from (0, 0) to (100, 0): the curve a leader of an older layout is placed on again.
class TestLine final : public IKyObject, public IKyCurve {
public:
  TestLine() { addInterface(IID_IKyCurve, static_cast<IKyCurve*>(this)); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out && iid == IID_IKyCurve) {
      *out = static_cast<IKyCurve*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return IKyObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return IKyObject::Release(); }
  const IID& getClassId() override { return kClass; }
  HRESULT getParamAtPoint(const KyGePoint3d& point, double* param) override {
    *param = std::clamp(point.x, 0.0, 100.0) / 100.0;
    return S_OK;
  }
  HRESULT getPointAtParam(double param, KyGePoint3d* point) override {
    *point = KyGePoint3d(param * 100.0, 0.0, 0.0);
    return S_OK;
  }
  static constexpr CLSID kClass = {0x1111C0DE, 0x0001, 0x0002, {0, 0, 0, 0, 0, 0, 0, 1}};
};

HRESULT CreateTestLine(IUnknown** out) {
  *out = static_cast<IKyObject*>(new TestLine);
  return S_OK;
}

TEST_F(Conversion, LeadersOfOlderLayoutsAreLinkedAndPlacedAgain) {
  gpKyObjManager->registerClass(TestLine::kClass, CreateTestLine, u"Line", 0, u"Line", 0);
  const kyrWorkID document = m_host.Document();
  const kyrWorkID line = kytyp::AddPluginObject(Id(0x11AE0001, -1), TestLine::kClass);
  const kyrWorkID entityId = kytyp::AddPluginObject(Id(0xE2000001, -1), IID_IKySpecificationObject);
  const MObjPtr<IKySpecificationObject> entity = ConvEntity(entityId);
  entity->SetActive(1);

  // A leader of layout 3.13 on the line (to be linked and placed again), one of 2.9 (its owner
  // link repaired), each loaded while the host marks it for conversion.
  MObjPtr<CKySpcLeader> placed = m_host.NewLeader(Id(0x4C100001, -1));
  MObjPtr<CKySpcLeader> repaired = m_host.NewLeader(Id(0x4C100002, -1));
  ChunkValues values;
  values.attached = line;
  values.attachment.purge();
  values.origin = KyGePoint3d(30, 20, 0);
  for (auto& [leader, version] : {std::pair{placed, std::pair<WORD, WORD>{3, 13}}, {repaired, {2, 9}}}) {
    kytyp::SetObjectState(leader->getWorkId(), 0x21);
    Stream stream;
    WriteChunk(stream, version.first, version.second, values);
    ASSERT_EQ(leader->LoadData(stream, 0), S_OK);
  }
  const SpcLeaderConversionLists& lists = LeaderConversionLists();
  ASSERT_EQ(lists.relink.size(), 1u);
  ASSERT_EQ(lists.replace.size(), 1u);
  ASSERT_EQ(lists.ownerRepairDocuments.size(), 1u);
  placed->SetOwnerId(entityId);
  // The entity's specification names the 2.9 leader among its object links.
  CSpecification* specification = entity->GetSpecification();
  ObjectLink link;
  link.key.SetWorkId(repaired->getWorkId());
  specification->SetObjectLink(link);
  specification->release();
  kytyp::ClearHostCalls();

  EXPECT_TRUE(m_utilities->ConvertDocument(document));
  // Placed on the line at the point nearest its origin, and attached to it.
  KyGePoint3d origin;
  placed->GetOriginPoint(origin);
  EXPECT_EQ(PointText(origin), "30,0,0");
  kyrWorkID attached;
  placed->GetAttachedObjectId(attached);
  EXPECT_EQ(attached, line);
  // The owner link comes from the entity that names the leader.
  kyrWorkID owner;
  repaired->GetOwnerId(owner);
  EXPECT_EQ(owner, entityId);
  specification = entity->GetSpecification();
  kyrWorkID ownerWorkId;
  specification->GetOwnerWorkId(&ownerWorkId);
  EXPECT_EQ(ownerWorkId, entityId);
  specification->release();
  // The lists of the document are done with.
  EXPECT_TRUE(lists.relink.empty());
  EXPECT_TRUE(lists.replace.empty());
  EXPECT_TRUE(lists.ownerRepair.empty());
  EXPECT_TRUE(lists.ownerRepairDocuments.empty());
}

TEST_F(Conversion, TheListsOfLinkedDocumentsGoWithTheDocument) {
  const kyrWorkID document = m_host.Document();
  const kyrWorkID linked = kytyp::NewDocument(u"Linked");
  const kyrWorkID unrelated = kytyp::NewDocument(u"Unrelated");
  kytyp::SetActiveDocument(document);
  kytyp::RelateDocument(document, linked, 0);
  for (const kyrWorkID& id : {linked, unrelated}) {
    NoteDocumentToConvert(id);
    LeaderConversionLists().relink.push_back({id, {Id(0x4C200001, -1)}});
  }
  EXPECT_TRUE(m_utilities->ConvertDocument(document));
  const SpcLeaderConversionLists& lists = LeaderConversionLists();
  EXPECT_EQ(lists.ownerRepairDocuments, std::vector<kyrWorkID>{unrelated});
  ASSERT_EQ(lists.relink.size(), 1u);
  EXPECT_EQ(lists.relink[0].first, unrelated);
}

} // namespace
