// The native-code utilities (SpcNativeCodeUtilities.h) and the conversion of older drawings.
//
// Outside the native mode a drawing keeps its specifications in specification entities. Older
// drawings carry a specification kept as named data, the host's project tree, records in the old
// performance convention and leaders without owners; a document is converted once per load.

#include "Frame/SpcNativeCodeUtilities.h"

#include "Frame/KySpecification.h"
#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/SpcEntity.h"
#include "Specification/SpcFields.h"
#include "Specification/SpcHost.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <KyEntityCompanion.h>
#include <KyManagers.h>
#include <KyTableEntity.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <SpcEntityObject.h>

#include <afx.h>

#include <algorithm>
#include <vector>

namespace {

// Objects of one class in one container.
constexpr int kQueryInContainer = 12;
constexpr int kAssemblyPartition = 2;
// Tested and set in the integer of SPC_FIELD_FLAGS. It is added with OR, so the other flags of a
// record survive: flags 1 become 33.
constexpr int kDocumentRecordBit = 0x20;
// Goes with each property read from a project tree node; the table entities of the drawing are
// read and written with kSheetPropertyFlags instead.
constexpr DWORD kNodePropertyFlags = 8192;
constexpr DWORD kSheetPropertyFlags = 0x4000;

// Ids for which ConvertDocument has started. The list lives as long as the module, and an id
// leaves it only through ForgetConvertedDocument.
std::vector<kyrWorkID>& ConvertedDocuments() {
  static std::vector<kyrWorkID> documents;
  return documents;
}

// Kept apart from ConvertedDocuments. An id is entered even when the user then declines the
// conversion, so the question does not come back until the document is forgotten.
std::vector<kyrWorkID>& PerformanceConvertedDocuments() {
  static std::vector<kyrWorkID> documents;
  return documents;
}

bool Contains(const std::vector<kyrWorkID>& ids, const kyrWorkID& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Removes every copy of the id and does nothing when it is not in the list.
void Remove(std::vector<kyrWorkID>& ids, const kyrWorkID& id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

using DocumentPtr = MComQIPtr<IKyDocument, &IID_IKyDocument>;
using LeaderPtr = MComQIPtr<IKySpcLeader, &IID_IKySpcLeader>;
using SpcObjectPtr = MComQIPtr<IKySpecificationObject, &IID_IKySpecificationObject>;
using PropertiesPtr = MComQIPtr<IKyPropertyAccess, &IID_IKyPropertyAccess>;
using CurvePtr = MComQIPtr<IKyCurve, &IID_IKyCurve>;

// A specification reference released at the end of the scope.
class HeldSpecification {
public:
  // Takes over the caller's reference without adding one, so it must be given a pointer that
  // already carries a reference for it. Copying is deleted because two holders would release that
  // one reference twice.
  explicit HeldSpecification(CSpecification* specification = nullptr) : m_p(specification) {}
  ~HeldSpecification() { Reset(nullptr); }
  HeldSpecification(const HeldSpecification&) = delete;
  HeldSpecification& operator=(const HeldSpecification&) = delete;
  // Releases the held specification before taking the new one, whose reference passes to this
  // holder. Reset(nullptr) ends the hold early, which matters where the stored data is erased
  // while the holder is still in scope.
  void Reset(CSpecification* specification) {
    if (m_p)
      m_p->release();
    m_p = specification;
  }
  CSpecification* Get() const { return m_p; }
  CSpecification* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

private:
  CSpecification* m_p;
};

// Answers a null pointer for a null id, without a document manager or when the document does not
// open, so callers test the result instead of the id.
DocumentPtr OpenDocumentById(const kyrWorkID& id) {
  DocumentPtr document;
  if (gpKyDocManager && !kyrIsNullWorkID(id))
    gpKyDocManager->getDocumentById(id, document);
  return document;
}

// Like OpenDocumentById, a null id gives a null object. Callers can pass an id straight from a
// getter, such as the attached object of a leader, and test only the result.
MObjPtr<IKyObject> ObjectById(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (gpKyObjManager && !kyrIsNullWorkID(id))
    gpKyObjManager->getObject(object, id);
  return object;
}

// The ids of the document's objects of a class, in the document's order.
std::vector<kyrWorkID> DocumentObjects(IKyDocument* document, const kyrWorkID& id, const CLSID& classId) {
  std::vector<kyrWorkID> found;
  if (!document)
    return found;
  ObjectQuery query;
  query.m_nKind = kQueryInContainer;
  query.m_firstIds.Add(id);
  query.m_classIds.Add(classId);
  kyrWorkIDArray ids;
  // A failed query looks the same as a document without such objects: the caller gets an empty
  // list and its step has nothing to do.
  if (FAILED(document->queryObjects(query, ids)))
    return found;
  for (int i = 0; i < ids.GetSize(); ++i)
    found.push_back(ids[i]);
  return found;
}

// The document's specification entities that open, in the document's order.
std::vector<MObjPtr<IKySpecificationObject>> DocumentEntities(const kyrWorkID& id) {
  std::vector<MObjPtr<IKySpecificationObject>> entities;
  const DocumentPtr document = OpenDocumentById(id);
  // The interface id doubles as the class id of the entity here, just as it does in the
  // createObject call of NewEntity.
  for (const kyrWorkID& objectId : DocumentObjects(document, id, IID_IKySpecificationObject)) {
    const MObjPtr<IKyObject> object = ObjectById(objectId);
    const SpcObjectPtr entity(static_cast<IKyObject*>(object));
    // Ids that do not open, or open as something else, are left out, so callers may use each entry
    // without a null test.
    if (entity)
      entities.emplace_back(static_cast<IKySpecificationObject*>(entity));
  }
  return entities;
}

// A new specification entity added to the active document; null when it cannot be made.
MObjPtr<IKySpecificationObject> NewEntity() {
  MObjPtr<IKySpecificationObject> entity;
  if (!gpKyObjManager)
    return entity;
  MObjPtr<IKyObject> object;
  gpKyObjManager->createObject(object, IID_IKySpecificationObject, 0);
  const SpcObjectPtr made(static_cast<IKyObject*>(object));
  // The entity is handed out only after the manager has accepted it. One that was created but
  // could not be added is given up, and the caller sees null as if none had been made.
  if (made && SUCCEEDED(gpKyObjManager->addObject(object)))
    entity = static_cast<IKySpecificationObject*>(made);
  return entity;
}

void Redraw(IKyObject* object) {
  IKyHostRecord* record = nullptr;
  // The host record comes with a reference, which is given back after the redraw. An object
  // without a record is passed over.
  if (object && kyGetHostRecord(object, &record) == S_OK && record) {
    record->redraw();
    record->Release();
  }
}

// The list of a document in one of the per-document leader lists (empty when none).
std::vector<kyrWorkID> LeadersOf(const std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>>& lists,
                                 const kyrWorkID& document) {
  // Answers a copy, so a caller may add to it or drop the document's entry from the lists without
  // disturbing its own loop.
  for (const auto& [id, leaders] : lists)
    if (id == document)
      return leaders;
  return {};
}

void DropLeaders(std::vector<std::pair<kyrWorkID, std::vector<kyrWorkID>>>& lists, const kyrWorkID& document) {
  // Removes each entry of the document, not just the first, and leaves the other documents'
  // entries in their order.
  lists.erase(std::remove_if(lists.begin(), lists.end(), [&](const auto& entry) { return entry.first == document; }),
              lists.end());
}

// The record's partition is the assembly units': its number, or its name as the style knows it.
bool IsAssemblyRecord(CSpecification* specification, int recordId) {
  KYRVariant partition;
  if (!specification->GetRecordValue(recordId, SPC_FIELD_PARTITION, partition))
    return false;
  // The field may hold a number or a text. The number 2 answers true directly; a text is first
  // turned into a number by the style; a value of another type is not an assembly unit.
  if (partition.GetType() == KYRVT_INT)
    return partition.GetInt() == kAssemblyPartition;
  if (partition.GetType() == KYRVT_STRING)
    return specification->FindPartitionByName(partition.ToString()) == kAssemblyPartition;
  return false;
}

// ---- Owner links ----

void RepairSpecificationObjectOwners(const kyrWorkID& document) {
  // Works only on documents entered by NoteDocumentToConvert. First it makes each entity the owner
  // of its specification and of the leaders that specification links to, then it passes record
  // data to those leaders and to the ones gathered while the document loaded.
  SpcLeaderConversionLists& lists = LeaderConversionLists();
  if (!Contains(lists.ownerRepairDocuments, document))
    return;
  // The note is taken off before the work starts, so a second call for the document finds nothing
  // to repair.
  Remove(lists.ownerRepairDocuments, document);
  const std::vector<MObjPtr<IKySpecificationObject>> entities = DocumentEntities(document);
  std::vector<kyrWorkID> loaded = LeadersOf(lists.ownerRepair, document);
  for (const auto& entity : entities) {
    HeldSpecification specification(entity->GetSpecification());
    if (!specification)
      continue;
    const kyrWorkID entityId = entity->getWorkId();
    specification->SetOwnerWorkId(entityId);
    const int count = specification->GetObjectLinkCount();
    for (int i = 0; i < count; ++i) {
      // The position is set afresh from the index in each turn, so whatever GetNextObjectLink does
      // to it has no effect on the loop.
      LONG_PTR position = i;
      ObjectLink link;
      specification->GetNextObjectLink(position, link);
      // Only a key that is a work id can name a leader in the drawing; links with other keys are
      // passed over.
      if (link.key.GetType() != KYRVT_WORKID)
        continue;
      const kyrWorkID leaderId = link.key.GetWorkId();
      const MObjPtr<IKyObject> object = ObjectById(leaderId);
      const LeaderPtr leader(static_cast<IKyObject*>(object));
      if (!leader)
        continue;
      leader->SetOwnerId(entityId);
      // A leader may be both gathered at load and linked here. It is listed once, so that its
      // record data is not applied twice.
      if (!Contains(loaded, leaderId))
        loaded.push_back(leaderId);
    }
  }
  if (loaded.empty() || entities.empty())
    return;
  for (const auto& entity : entities) {
    HeldSpecification specification(entity->GetSpecification());
    if (!specification)
      continue;
    for (const kyrWorkID& leaderId : loaded) {
      const MObjPtr<IKyObject> object = ObjectById(leaderId);
      const LeaderPtr leader(static_cast<IKyObject*>(object));
      if (leader)
        leader->ApplyRecordData(specification.Get(), 0);
    }
    break;
  }
}

// ---- A specification kept as named data ----

void ConvertStoredSpecification(IKyDocument* document) {
  // Moves the named-data specification into a new entity: style, records, child entities for
  // assembly records, leaders and sheets, and erases the stored data last. A drawing without
  // stored data ends here.
  HeldSpecification stored(GetDocSpecificationWithoutCreate(document));
  if (!stored)
    return;
  // Done before the copy, so that whatever the update changes in the stored records is carried
  // over to the new entity.
  stored->UpdateFromDrawing(1);
  // The drawing's specification becomes the active entity unless the drawing has one already.
  bool anyActive = false;
  // Looked up before the new entity is made, so the answer speaks only of entities the drawing
  // already had.
  for (const auto& existing : DocumentEntities(document->getWorkId()))
    anyActive = anyActive || existing->IsActive();
  const MObjPtr<IKySpecificationObject> entity = NewEntity();
  if (entity && !anyActive)
    entity->SetActive(1);
  if (!entity) {
    SpcHostLog(u"Error: cant create specification object while converting document stored specification");
    return;
  }
  const kyrWorkID entityId = entity->getWorkId();
  HeldSpecification converted(entity->GetSpecification());
  if (!converted) {
    SpcHostLog(u"Error: cant create specification object while converting document stored specification");
    return;
  }
  // Whatever a new specification starts with is removed, so that the stored records can be added
  // under their own ids and no foreign links remain.
  converted->RemoveAllRecords();
  converted->RemoveAllSourceLinks();
  converted->RemoveAllObjectLinks();
  {
    MObjPtr<ISpecificationStyle> target;
    // Attach takes over the reference GetStyle hands out, without adding another. The same holds
    // for the two other styles attached in this function.
    target.Attach(converted->GetStyle());
    MObjPtr<ISpecificationStyle> source;
    source.Attach(stored->GetStyle());
    // A style that cannot be copied is only logged. The records are still converted, and the
    // stored data may still be erased at the end.
    if (!target || !source || !target->CopyFrom(source))
      SpcHostLog(u"Error: cant copy specification style while converting document stored specification");
  }

  bool recordFailed = false;
  MObjPtr<ISpecificationStyle> style;
  style.Attach(converted->GetStyle());
  std::vector<int> assemblies;
  // GetNextRecordId moves the position on before anything can fail, so the continue below goes to
  // the next record and cannot loop on the same one.
  for (KYRPOSITION position = stored->GetFirstRecordPosition(); position;) {
    int id = -1;
    stored->GetNextRecordId(position, id);
    // The record is added under its stored id, so stored record 12 stays 12 and whatever refers to
    // records by id still fits. An answer of -1 means it was not made; the others are still
    // copied, and recordFailed keeps the stored data.
    if (converted->AddRecord(id) == -1) {
      SpcHostLog(u"Error: cant create record while converting document stored specification");
      recordFailed = true;
      continue;
    }
    stored->CopyRecordValues(converted->GetRecord(id), id, style);
    if (IsAssemblyRecord(converted.Get(), id))
      assemblies.push_back(id);
  }
  for (int id : assemblies)
    if (const MObjPtr<IKySpecificationObject> child = NewEntity()) {
      // Parent id and record id together name the record the child describes. Both must be set
      // before PullFromParentRecord, which takes the header from there.
      child->SetParentId(entityId);
      child->SetParentRecordId(id);
      child->PullFromParentRecord();
    }

  // Leaders no specification owns yet join the new one.
  std::vector<kyrWorkID> leaders = DocumentObjects(document, document->getWorkId(), CLSID_KySpcLeader);
  for (const kyrWorkID& leaderId : leaders) {
    const MObjPtr<IKyObject> object = ObjectById(leaderId);
    const LeaderPtr leader(static_cast<IKyObject*>(object));
    if (!leader)
      continue;
    kyrWorkID owner;
    leader->GetOwnerId(owner);
    // A leader that already has an owner keeps it, among them those
    // RepairSpecificationObjectOwners has just given to an entity.
    if (!kyrIsNullWorkID(owner))
      continue;
    leader->SetOwnerId(entityId);
    kyrWorkID attached;
    leader->GetAttachedObjectId(attached);
    const MObjPtr<IKyObject> target = ObjectById(attached);
    IKyHostRecord* record = nullptr;
    // The object the leader is attached to gets a link to the leader. A leader attached to
    // nothing, or to an object without a host record, still keeps its new owner.
    if (target && kyGetHostRecord(target, &record) == S_OK && record) {
      record->addLink(leaderId, 1);
      record->Release();
    }
  }

  entity->UpdateFromDrawing(1);
  converted->UpdateFromDrawing(0);
  for (const kyrWorkID& leaderId : leaders) {
    const MObjPtr<IKyObject> object = ObjectById(leaderId);
    const LeaderPtr leader(static_cast<IKyObject*>(object));
    if (!leader)
      continue;
    leader->LinkToSpecification(converted.Get(), 0);
    Redraw(object);
  }

  for (const kyrWorkID& sheetId : DocumentObjects(document, document->getWorkId(), IID_IKyTableEntity)) {
    const MObjPtr<IKyObject> sheet = ObjectById(sheetId);
    const PropertiesPtr properties(static_cast<IKyObject*>(sheet));
    KYRVariant number;
    // Only a table with a whole sheet number of 0 or more is a sheet of the specification: 0 and 3
    // qualify, while -1, a text or a missing property leaves the table untouched.
    if (!properties || properties->getProperty(u"Specification Sheet Number", &number, kSheetPropertyFlags) != S_OK ||
        number.GetType() != KYRVT_INT || number.GetInt() < 0)
      continue;
    KYRVariant owner;
    owner.SetWorkId(entityId);
    properties->setProperty(u"Specification object ID", owner, kSheetPropertyFlags);
    if (gpKyObjManager)
      gpKyObjManager->updateObject(sheet, 0);
  }

  // Both references are given up before KYR_EraseDocSpecification, so this function no longer
  // holds the specification whose data is being erased.
  converted.Reset(nullptr);
  stored.Reset(nullptr);
  // A record that could not be made exists only in the stored data: it stays for another try.
  if (recordFailed) {
    SpcHostLog(u"Error: not every record was converted; the document stored specification is kept");
    return;
  }
  if (FAILED(KYR_EraseDocSpecification(document)))
    SpcHostLog(u"Error: cant erase document stored specification");
}

// ---- The project tree ----

using NodePtr = MComPtr<IKyPrjNode>;

// The array's pointers each carry a reference. The vector takes its own and the array's is
// released, so the nodes live exactly as long as the returned vector needs them. A null node or a
// failed call gives an empty list.
std::vector<NodePtr> Children(IKyPrjNode* node, const WCHAR* name) {
  std::vector<NodePtr> children;
  KyrArray<IKyPrjNode*> found;
  if (node && SUCCEEDED(node->getChildren(name, found)))
    for (int i = 0; i < found.GetSize(); ++i) {
      children.emplace_back(found[i]);
      found[i]->Release();
    }
  return children;
}

// The first child of that name that stands for an object of the document.
kyrWorkID FirstExistingObject(IKyPrjNode* node, const WCHAR* name) {
  for (const NodePtr& child : Children(node, name)) {
    kyrWorkID id;
    child->getObjectId(&id);
    // The tree may still name objects that are gone from the drawing. Such a child is skipped and
    // the next one tried; a null id means that none is left.
    if (ObjectById(id))
      return id;
  }
  return kyrWorkID();
}

bool NodeProperty(IKyPrjNode* node, const WCHAR* name, KYRVariant& value) {
  const PropertiesPtr properties(node);
  // Only S_OK counts. Any other answer, even another success code, is treated as a missing
  // property.
  return properties && properties->getProperty(name, &value, kNodePropertyFlags) == S_OK;
}

int NodeInt(IKyPrjNode* node, const WCHAR* name, int absent) {
  KYRVariant value;
  // A property of another type is treated like a missing one. Callers choose the fallback: -1 for
  // record ids, 0 for the count.
  return NodeProperty(node, name, value) && value.GetType() == KYRVT_INT ? value.GetInt() : absent;
}

KyrStringW NodeText(IKyPrjNode* node, const WCHAR* name) {
  KYRVariant value;
  return NodeProperty(node, name, value) && value.GetType() == KYRVT_STRING ? value.ToString() : KyrStringW();
}

// Carries one entry of the tree over to its entity and then goes down to the entries below. A
// parent is finished before its children, because a child without fields of its own takes its
// header from the parent's record.
void ConvertProjectEntry(IKyPrjNode* entry, const kyrWorkID& parentId, bool withFields) {
  const MObjPtr<IKyObject> object = ObjectById(FirstExistingObject(entry, u"Insertion_SpecificationObject"));
  const SpcObjectPtr entity(static_cast<IKyObject*>(object));
  // Without its entity an entry has nothing to write to, and the entries below it are left out as
  // well, since they would have no parent id.
  if (!entity)
    return;
  entity->SetParentId(parentId);
  entity->SetParentRecordId(NodeInt(entry, u"prop_SpecRecordID", -1));
  // Only the top entries carry the active flag and the main format; entries below take their
  // header from their parent's record.
  if (kyrIsNullWorkID(parentId)) {
    KYRVariant active;
    entity->SetActive(
        NodeProperty(entry, u"prop_Active", active) && active.GetType() == KYRVT_BOOL && active.GetBool() ? 1 : 0);
    entity->SetMainFormatId(FirstExistingObject(entry, u"Insertion_Format"), false, 0);
  }
  if (withFields) {
    // The false arguments here and below hold back the update of the parent record and the format,
    // so each value goes into the entity alone while the tree is still being read.
    entity->SetName(NodeText(entry, u"prop_Denomination"), false, false);
    entity->SetDesignation(NodeText(entry, u"prop_Designation"), false, false);
    entity->SetFormat(NodeText(entry, u"prop_Format"), false, false);
    entity->SetCount(NodeInt(entry, u"prop_Count", 0), false);
    KYRVariant mass;
    double value = 0.0;
    // The mass may be stored as a whole or a real number. Anything else, or no property at all,
    // sets 0.0.
    if (NodeProperty(entry, u"prop_Weight", mass) && (mass.GetType() == KYRVT_INT || mass.GetType() == KYRVT_DOUBLE))
      value = mass.GetDouble();
    entity->SetMass(value, false);
  } else {
    entity->PullFromParentRecord();
  }
  for (const NodePtr& detail : Children(entry, u"EntryDetail")) {
    // A detail ties a format to one record of this entity. It counts only with a record id of 0 or
    // more and a format that still exists; -1 stands for a missing id.
    const int recordId = NodeInt(detail, u"prop_SpecRecordID", -1);
    const kyrWorkID format = FirstExistingObject(detail, u"Insertion_Format");
    if (recordId >= 0 && !kyrIsNullWorkID(format))
      entity->SetRecordFormatId(recordId, format, false);
  }
  const kyrWorkID entityId = entity->getWorkId();
  // The whole level below gets this entity as parent and false for withFields, so only top entries
  // read their header from the tree.
  for (const NodePtr& child : Children(entry, u"EntryAssemblyUnit"))
    ConvertProjectEntry(child, entityId, false);
}

// Answers false when there is no project manager, no section or no root in it; the drawing is then
// left as it was. ConvertDocument goes on in either case.
bool ConvertProjectTree(IKyDocument* document, IKySpecNativeCodeUtilities* utilities) {
  if (!gpKyPrjManager)
    return false;
  NodePtr section;
  {
    IKyPrjNode* found = nullptr;
    gpKyPrjManager->getSection(document, 0, u"SPEC", 0, 0, &found);
    // The smart pointer takes its own reference, after which the one getSection gave is released.
    section = found;
    if (found)
      found->Release();
  }
  if (!section)
    return false;
  const std::vector<NodePtr> roots = Children(section, u"SPEC");
  if (roots.empty())
    return false;
  // A plain pointer is enough, as the roots vector keeps the node alive to the end of the
  // function. Only the first root is converted.
  IKyPrjNode* root = roots.front();
  for (const NodePtr& entry : Children(root, u"EntryAssemblyUnit"))
    ConvertProjectEntry(entry, kyrWorkID(), true);
  // This calls ConvertDocument again for the same document. That call returns at once because the
  // id is already in ConvertedDocuments.
  utilities->EnsureActiveSpecificationObject(document->getWorkId());
  root->reset(0);
  return true;
}

// ---- Old performances ----

bool HasCount(CSpecification* specification, int recordId) {
  // A count of -1 means that none was given, so 0 is a count like 4. A missing field or a value
  // that is not a number answers false.
  KYRVariant count;
  if (!specification->GetRecordValue(recordId, SPC_FIELD_COUNT, count))
    return false;
  if (count.GetType() == KYRVT_INT)
    return count.GetInt() != -1;
  if (count.GetType() == KYRVT_DOUBLE)
    return count.GetDouble() != -1.0;
  return false;
}

// The record's performance when it is an integer; -2 otherwise.
int PerformanceOf(CSpecification* specification, int recordId) {
  KYRVariant performance;
  if (!specification->GetRecordValue(recordId, SPC_FIELD_PERFORMANCE, performance) ||
      performance.GetType() != KYRVT_INT)
    return -2;
  // Integers below -1 are folded into -2 as well: -5 gives -2, while -1, 0 and 3 come back
  // unchanged. So a result of -1 means that the record really holds -1.
  return performance.GetInt() < -1 ? -2 : performance.GetInt();
}

// The question of text 38, asked once per document while ask is set: true to go on.
bool MayConvert(bool& ask) {
  if (!ask)
    return true;
  CString text;
  LoadResString(text, gTabulonModule, IDS_ASK_CONVERT_OLD_SPECIFICATIONS);
  // Without a host context nobody can be asked, and that counts as a no. A no leaves ask set; the
  // callers then stop, so the user is not asked again in this run.
  if (!gpKyContext || gpKyContext->showMessageBox(text, MB_YESNO) != IDYES)
    return false;
  ask = false;
  return true;
}

void TellModified(IKySpecificationObject* owner, bool& told) {
  // The entity is opened for writing once, before its first change. Stored data has no owner
  // entity and skips the call, but told is still set, because MarkDocumentRecordCopies returns it
  // as its answer to whether anything changed.
  if (!told && owner)
    owner->writeEnabled(0);
  told = true;
}

// Gives the document bit to records that match a record already carrying it in name, mark and
// partition. For example, if record 7 has the bit and record 9 has the same three values with
// flags 1, record 9 ends with flags 33. Answers whether any record was changed.
bool MarkDocumentRecordCopies(IKySpecificationObject* owner, CSpecification* specification) {
  struct Key {
    int id;
    KYRVariant name;
    KYRVariant mark;
    KYRVariant partition;
  };
  KyrIntArray ids;
  specification->GetRecordIds(ids, 0, 0);
  auto flagsOf = [&](int id) {
    KYRVariant flags;
    // Missing flags, or flags that are not an integer, read as 0, so such a record can still be
    // recognised as a copy.
    return specification->GetRecordValue(id, SPC_FIELD_FLAGS, flags) && flags.GetType() == KYRVT_INT ? flags.GetInt()
                                                                                                     : 0;
  };
  auto keyOf = [&](int id) {
    Key key{id, {}, {}, {}};
    specification->GetRecordValue(id, SPC_FIELD_NAME, key.name);
    specification->GetRecordValue(id, SPC_FIELD_MARK, key.mark);
    specification->GetRecordValue(id, SPC_FIELD_PARTITION, key.partition);
    return key;
  };
  // The first pass gathers the keys of all records with the bit, so a copy is found wherever it
  // stands in the order of the records.
  std::vector<Key> documents;
  for (int i = 0; i < ids.GetSize(); ++i)
    if (flagsOf(ids[i]) & kDocumentRecordBit)
      documents.push_back(keyOf(ids[i]));
  bool told = false;
  for (int i = 0; i < ids.GetSize(); ++i) {
    const int flags = flagsOf(ids[i]);
    if (flags & kDocumentRecordBit)
      continue;
    const Key key = keyOf(ids[i]);
    const bool copy = std::any_of(documents.begin(), documents.end(), [&](const Key& d) {
      return d.name == key.name && d.mark == key.mark && d.partition == key.partition;
    });
    if (!copy)
      continue;
    TellModified(owner, told);
    KYRVariant marked(static_cast<LONG>(flags | kDocumentRecordBit));
    specification->SetRecordValue(ids[i], SPC_FIELD_FLAGS, marked);
  }
  return told;
}

// Converts the old performance convention; false when the user declined (nothing changed).
bool ConvertOldPerformances(IKySpecificationObject* owner, CSpecification* specification, bool& ask, bool& changed,
                            std::vector<int>& deleted) {
  // Works in two stages: the loop only collects the records to clear and to delete, and nothing
  // changes until the user agrees. Take record 10 with performance 0 and no count, grouped with 11
  // and 12 of performances 1 and 2: record 10 is deleted. If 10 has a count, the group stays as it
  // is.
  KyrIntArray all;
  specification->GetRecordIds(all, 0, 0);
  std::vector<int> visited;
  std::vector<int> doomed;
  std::vector<int> cleared;
  for (int i = 0; i < all.GetSize(); ++i) {
    const int id = all[i];
    if (std::find(visited.begin(), visited.end(), id) != visited.end())
      continue;
    // Records with performance -1, or with none that can be read as an integer, start no group,
    // but they may still turn up as members of another record's group.
    if (PerformanceOf(specification, id) < 0)
      continue;
    KyrIntArray group;
    specification->GetRecordIds(group, 5, id);
    std::vector<int> members;
    for (int g = 0; g < group.GetSize(); ++g)
      members.push_back(group[g]);
    // The starting record is added when the group query leaves it out. The list is therefore never
    // empty, and a size of 1 means that the record stands alone.
    if (std::find(members.begin(), members.end(), id) == members.end())
      members.insert(members.begin(), id);
    visited.insert(visited.end(), members.begin(), members.end());
    if (members.size() == 1) {
      // A lone record with performance 0 and no count is kept; only its performance is set to -1
      // later.
      if (PerformanceOf(specification, id) == 0 && !HasCount(specification, id))
        cleared.push_back(id);
      continue;
    }
    // The count of the starting record decides for the whole group; the counts of the other
    // members are not looked at.
    const bool firstHasCount = HasCount(specification, id);
    std::vector<int> collected;
    for (int member : members) {
      const int performance = PerformanceOf(specification, member);
      if (performance == -1) {
        // One member with performance -1 settles the group: it stays and all the others go,
        // whatever was collected before it. With performances 0, 1 and -1 in records 10, 11 and
        // 12, records 10 and 11 are deleted.
        collected.clear();
        for (int other : members)
          if (other != member)
            collected.push_back(other);
        break;
      }
      if (performance == 0 && !firstHasCount)
        collected.push_back(member);
    }
    doomed.insert(doomed.end(), collected.begin(), collected.end());
  }
  // Nothing old was found, so the user is not asked and the caller goes on.
  if (cleared.empty() && doomed.empty())
    return true;
  if (!MayConvert(ask))
    return false;
  bool told = false;
  TellModified(owner, told);
  // Only ever set, never cleared: the caller may pass in true from MarkDocumentRecordCopies, and
  // that must not be lost.
  changed = true;
  for (int id : cleared) {
    KYRVariant none(static_cast<LONG>(-1));
    specification->SetRecordValue(id, SPC_FIELD_PERFORMANCE, none);
  }
  // An id goes into deleted only when DeleteRecord succeeded, and just once. The caller removes
  // the child entities of exactly these records.
  for (int id : doomed)
    if (std::find(deleted.begin(), deleted.end(), id) == deleted.end() && specification->DeleteRecord(id))
      deleted.push_back(id);
  return true;
}

void ConvertOldPerformancesOfDocument(IKyDocument* document) {
  const kyrWorkID documentId = document->getWorkId();
  std::vector<kyrWorkID>& done = PerformanceConvertedDocuments();
  if (Contains(done, documentId))
    return;
  // Entered before the work, so a document is handled once per load, even when the user says no.
  done.push_back(documentId);
  // Shared by the stored specification and all the entities: one yes covers the rest of the
  // document.
  bool ask = true;
  if (HeldSpecification stored{GetDocSpecificationWithoutCreate(document)}) {
    bool changed = MarkDocumentRecordCopies(nullptr, stored.Get());
    std::vector<int> deleted;
    const bool goOn = ConvertOldPerformances(nullptr, stored.Get(), ask, changed, deleted);
    // Comes before the test of goOn, because the marking may have changed records even when the
    // user declined the conversion that followed.
    if (changed)
      stored->Store(1);
    if (!goOn)
      return;
  }
  if (UsesNativeSpecification(true))
    return;
  for (const auto& entity : DocumentEntities(documentId)) {
    HeldSpecification specification(entity->GetSpecification());
    if (!specification)
      continue;
    bool changed = MarkDocumentRecordCopies(entity, specification.Get());
    std::vector<int> deleted;
    const bool goOn = ConvertOldPerformances(entity, specification.Get(), ask, changed, deleted);
    // A child entity describes a record of its parent, so it goes when that record was deleted.
    // After a no the list is empty and nothing is removed.
    for (int id : deleted)
      entity->RemoveChildOfRecord(id);
    if (!goOn)
      return;
  }
}

// ---- Leaders of older layouts ----

void RelinkLeaders(const kyrWorkID& document) {
  // Links the leaders gathered for this step to the specification of their owner entity once more.
  // It needs the owner ids the earlier steps set; a leader without an owner entity or
  // specification is skipped.
  for (const kyrWorkID& leaderId : LeadersOf(LeaderConversionLists().relink, document)) {
    const MObjPtr<IKyObject> object = ObjectById(leaderId);
    const LeaderPtr leader(static_cast<IKyObject*>(object));
    if (!leader)
      continue;
    kyrWorkID ownerId;
    leader->GetOwnerId(ownerId);
    IKySpecificationObject* owner = GetOwnerEntity(ownerId);
    if (!owner)
      continue;
    HeldSpecification specification(owner->GetSpecification());
    // The owner was handed out with a reference. It can go at once, since the specification is
    // held by a reference of its own.
    owner->Release();
    if (!specification)
      continue;
    leader->LinkToSpecification(specification.Get(), 1);
    leader->LinkToSpecification(specification.Get(), 0);
  }
  DropLeaders(LeaderConversionLists().relink, document);
}

// Moves the origin of each gathered leader onto the curve it is attached to and attaches it again
// there. Leaders whose object is gone or is no curve keep their place.
void PlaceLeadersAgain(const kyrWorkID& document) {
  for (const kyrWorkID& leaderId : LeadersOf(LeaderConversionLists().replace, document)) {
    const MObjPtr<IKyObject> object = ObjectById(leaderId);
    const LeaderPtr leader(static_cast<IKyObject*>(object));
    if (!leader)
      continue;
    kyrWorkID attached;
    leader->GetAttachedObjectId(attached);
    const MObjPtr<IKyObject> target = ObjectById(attached);
    const CurvePtr curve(static_cast<IKyObject*>(target));
    if (!curve)
      continue;
    KyGePoint3d origin;
    leader->GetOriginPoint(origin);
    double parameter = 0.0;
    KyGePoint3d onCurve;
    // The origin is turned into a curve parameter, and the parameter back into a point, which
    // therefore lies on the curve. If either step fails, the leader is not touched.
    if (curve->getParamAtPoint(origin, &parameter) != S_OK || curve->getPointAtParam(parameter, &onCurve) != S_OK)
      continue;
    leader->SetOriginPoint(onCurve);
    KyGeometryParam geometry;
    geometry.m_idObject = attached;
    leader->AttachToObject(attached, geometry);
  }
  DropLeaders(LeaderConversionLists().replace, document);
}

// Clears the document from all four gathered lists, so leftovers of this load cannot be applied to
// a later one.
void DropDocumentLists(const kyrWorkID& document) {
  SpcLeaderConversionLists& lists = LeaderConversionLists();
  Remove(lists.ownerRepairDocuments, document);
  DropLeaders(lists.ownerRepair, document);
  DropLeaders(lists.relink, document);
  DropLeaders(lists.replace, document);
}

} // namespace

// After this the document counts as not converted: the next ConvertDocument runs all steps again
// and may ask the user again.
void ForgetConvertedDocument(const kyrWorkID& document) {
  Remove(ConvertedDocuments(), document);
  Remove(PerformanceConvertedDocuments(), document);
}

// Marks the document for RepairSpecificationObjectOwners, which does nothing for a document not
// noted here. Null ids and repeated notes are ignored.
void NoteDocumentToConvert(const kyrWorkID& document) {
  std::vector<kyrWorkID>& documents = LeaderConversionLists().ownerRepairDocuments;
  if (!kyrIsNullWorkID(document) && !Contains(documents, document))
    documents.push_back(document);
}

CKySpecNativeCodeUtilities::CKySpecNativeCodeUtilities() {
  addInterface(IID_IKySpecNativeCodeUtilities, static_cast<IKySpecNativeCodeUtilities*>(this));
}

HRESULT CKySpecNativeCodeUtilities::QueryInterface(REFIID iid, void** out) {
  if (out && iid == IID_IKySpecNativeCodeUtilities) {
    *out = static_cast<IKySpecNativeCodeUtilities*>(this);
    // The caller receives a reference of its own and must release it. Other interfaces, and a null
    // out pointer, are left to the base class.
    AddRef();
    return S_OK;
  }
  return IKyObject::QueryInterface(iid, out);
}

bool CKySpecNativeCodeUtilities::IsNativeMode() { return UsesNativeSpecification(true); }

// Answers true when the document was converted now or earlier, and also while its conversion is
// still running. False means the native mode or a document that does not open; neither is
// remembered, so a later call can still convert it.
bool CKySpecNativeCodeUtilities::ConvertDocument(const kyrWorkID& documentId) {
  if (UsesNativeSpecification(true))
    return false;
  const DocumentPtr document = OpenDocumentById(documentId);
  if (!document)
    return false;
  std::vector<kyrWorkID>& converted = ConvertedDocuments();
  if (Contains(converted, documentId))
    return true;
  // Must come before the steps: ConvertProjectTree gets back here through
  // EnsureActiveSpecificationObject, and without the entry the two would call each other without
  // end.
  converted.push_back(documentId);
  const TabulonResourceScope resources;
  // The order matters. Owners are repaired first, so that the next step takes only leaders that
  // still have none. Old performances follow the two steps that fill entities, so the new records
  // are covered, and relinking needs the final owners.
  RepairSpecificationObjectOwners(documentId);
  ConvertStoredSpecification(document);
  ConvertProjectTree(document, this);
  ConvertOldPerformancesOfDocument(document);
  RelinkLeaders(documentId);
  PlaceLeadersAgain(documentId);
  // What was gathered for the document and the documents linked to it while they loaded is done
  // with.
  DropDocumentLists(documentId);
  // Linked documents only lose what was gathered for them; they are not converted here.
  for (int kind = 0; kind <= 1; ++kind) {
    KyrArray<kyrWorkID> linked;
    if (SUCCEEDED(document->getLinkedDocuments(linked, kind)))
      for (int i = 0; i < linked.GetSize(); ++i)
        DropDocumentLists(linked[i]);
  }
  return true;
}

// Converts the document first if that is still to be done, then answers its first active entity in
// document order. The pointer carries a reference the caller must release; null means a null id or
// no active entity.
IKySpecificationObject* CKySpecNativeCodeUtilities::GetActiveSpecificationObject(const kyrWorkID& document) {
  if (kyrIsNullWorkID(document))
    return nullptr;
  ConvertDocument(document);
  for (const auto& entity : DocumentEntities(document))
    if (entity->IsActive()) {
      IKySpecificationObject* active = entity;
      // The vector gives up its references when the function ends, so the caller needs one of its
      // own.
      active->AddRef();
      return active;
    }
  return nullptr;
}

void CKySpecNativeCodeUtilities::EnsureActiveSpecificationObject(const kyrWorkID& document) {
  if (kyrIsNullWorkID(document))
    return;
  ConvertDocument(document);
  if (IKySpecificationObject* active = GetActiveSpecificationObject(document)) {
    // Only its existence was of interest, so the reference is given back at once.
    active->Release();
    return;
  }
  for (const auto& entity : DocumentEntities(document))
    if (!entity->IsActive())
      entity->SetActive(1);
}

HRESULT CreateNativeCodeUtilitiesObject(IUnknown** out) {
  if (!out)
    return E_POINTER;
  // The tracked allocator: null when out of memory.
  CKySpecNativeCodeUtilities* utilities = new CKySpecNativeCodeUtilities();
  *out = utilities ? static_cast<IKyObject*>(utilities) : nullptr;
  // This is also the answer when no object could be made, so a caller must test the pointer and
  // not just the result.
  return S_OK;
}
