// The host event sink (KyEventsSink.h).

#include "Frame/KyEventsSink.h"

#include "Frame/KySpecification.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "Frame/SpcPlatformSync.h"
#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Specification/SpcEntity.h"
#include "Specification/SpcFields.h"
#include "Specification/Specification.h"

#include <KyCoreHost.h>
#include <KyEntityCompanion.h>
#include <KyManagers.h>
#include <KyrDebug.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <SpcEntityObject.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Turns host notices about objects, pastes, opened documents and parameters into updates of
// specifications. The host's callbacks mostly just forward to the methods that do the work. An
// appended leader goes through the specification stored in the active document, which is loaded,
// changed, stored and released, while a leaving leader works on the live specification of the
// entity found by its owner id. The parameter notices instead walk the entities a host query
// finds. The sink declares no fields, so what a handler changes lies in the documents, the
// entities and their specifications.
constexpr const char* kSource = "Src/Tabulon/KyEventsSink";
constexpr DWORD kInDocumentState = 0x10;
constexpr int kParamOwnQuantity = 5064;
constexpr int kParamCountObjects = 5066;
constexpr DWORD kParamFlags = 0x8000;
constexpr int kQueryAllOfClass = 24;
constexpr int kHostEventOpened = 0;
constexpr int kHostEventPasted = 13;

using LeaderPtr = MComQIPtr<IKySpcLeader, &IID_IKySpcLeader>;
using SpcObjectPtr = MComQIPtr<IKySpecificationObject, &IID_IKySpecificationObject>;
using DocumentPtr = MComQIPtr<IKyDocument, &IID_IKyDocument>;
using UtilitiesPtr = MComQIPtr<IKySpecNativeCodeUtilities, &IID_IKySpecNativeCodeUtilities>;

// The base has a protected destructor, so an object with static lifetime needs this derived class.
class CKyTabulonEventsSink final : public CKyEventsSink {};
CKyTabulonEventsSink gEventsSink;

// The pointer stays null for a null id, without a manager, or when the manager delivers nothing;
// callers test the pointer, as the manager's result is not passed on.
MObjPtr<IKyObject> ObjectById(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (gpKyObjManager && !kyrIsNullWorkID(id))
    gpKyObjManager->getObject(object, id);
  return object;
}

// Without a host record the id stays as constructed, and the caller tests it for null before
// comparing it.
kyrWorkID HostDocumentOf(IKyObject* object) {
  kyrWorkID id;
  IKyHostRecord* record = nullptr;
  if (object && kyGetHostRecord(object, &record) == S_OK && record) {
    record->getDocumentId(&id);
    record->Release();
  }
  return id;
}

// Every specification entity the host knows of.
std::vector<MObjPtr<IKySpecificationObject>> AllEntities() {
  std::vector<MObjPtr<IKySpecificationObject>> entities;
  if (!gpKyObjManager)
    return entities;
  ObjectQuery query;
  query.m_nKind = kQueryAllOfClass;
  query.m_classIds.Add(IID_IKySpecificationObject);
  kyrWorkIDArray ids;
  if (FAILED(gpKyObjManager->queryObjects(query, ids)))
    return entities;
  for (int i = 0; i < ids.GetSize(); ++i) {
    const MObjPtr<IKyObject> object = ObjectById(ids[i]);
    const SpcObjectPtr entity(static_cast<IKyObject*>(object));
    if (entity)
      entities.emplace_back(static_cast<IKySpecificationObject*>(entity));
  }
  return entities;
}

// Host parameter 5066 of the current document, else the host's default.
bool CountObjectsParam() {
  // Counting is also off when the manager is missing or does not answer S_OK.
  bool value = false;
  return gpKyDefParamManager && gpKyDefParamManager->getParamBool(kParamCountObjects, &value, kParamFlags, 0) == S_OK &&
         value;
}

// Every link entry's count for a record becomes the record's Count, where one object alone
// stands for the record (or several whose counts say nothing).
void CountsFromRecords(IKySpecificationObject* entity) {
  CSpecification* specification = entity->GetSpecification();
  if (!specification)
    return;
  // First pass: for each record, the distinct objects linking it and the sum of their positive
  // counts. The walk ends before a link is rewritten.
  std::map<int, std::vector<KYRVariant>> objects;
  std::map<int, int> sums;
  for (LONG_PTR position = specification->GetFirstObjectLinkPosition(); position;) {
    ObjectLink link;
    specification->GetNextObjectLink(position, link);
    for (int k = 0; k < link.items.GetSize(); ++k) {
      const ObjectLinkItem& item = link.items[k];
      std::vector<KYRVariant>& ids = objects[item.nRecordId];
      if (std::find(ids.begin(), ids.end(), link.key) == ids.end())
        ids.push_back(link.key);
      int& sum = sums[item.nRecordId];
      if (item.nCount > 0)
        sum += item.nCount;
    }
  }
  entity->writeEnabled(0);
  for (const auto& [record, ids] : objects) {
    // Several objects with a positive sum already share the quantity, so their counts stay. Counts
    // 1 and 3 give 4 and are skipped; counts 0 and 0 give 0, so the first object alone receives
    // the record's Count.
    if (ids.size() > 1 && sums[record] >= 1)
      continue;
    // The link is read afresh for each record, because one object may link several records and an
    // earlier round may have stored a new count in the same link.
    ObjectLink link;
    if (ids.empty() || !specification->GetObjectLink(ids.front(), link))
      continue;
    KYRVariant count;
    // A Count that is missing or neither an integer nor a double writes 0; a double loses its
    // fraction, so 2.7 becomes 2.
    int value = 0;
    if (specification->GetRecordValue(record, SPC_FIELD_COUNT, count)) {
      if (count.GetType() == KYRVT_INT)
        value = count.GetInt();
      else if (count.GetType() == KYRVT_DOUBLE)
        value = static_cast<int>(count.GetDouble());
    }
    for (int k = 0; k < link.items.GetSize(); ++k)
      if (link.items[k].nRecordId == record)
        link.items[k].nCount = value;
    specification->SetObjectLink(link);
  }
  entity->UpdateFromDrawing(0);
  entity->UpdateLinks(0);
  entity->UpdateLinks(1);
  specification->release();
}

} // namespace

HRESULT CKyEventsSink::OnEntityEvent(IKyObject* object, LONG_PTR, LONG_PTR) { return OnObjectErased(object); }
HRESULT CKyEventsSink::OnObjectAppended(const kyrWorkID& id) { return OnObjectAdded(id); }
HRESULT CKyEventsSink::OnObjectModified(const kyrWorkID& id) { return DetachLeader(id); }
HRESULT CKyEventsSink::OnHostEvent(int code, LONG_PTR, LONG_PTR) { return OnCopyPaste(code); }

HRESULT CKyEventsSink::OnObjectErased(IKyObject* object) {
  if (!object)
    return 0;
  // The id goes to both calls below whatever kind of object was erased; its kind is not tested
  // here.
  const kyrWorkID id = object->getWorkId();
  if (kyrIsNullWorkID(id))
    return 0;
  ForgetConvertedDocument(id);
  // A closing document takes along what the platform imports of its assemblies kept.
  ForgetPlatformDocument(id);
  return 0;
}

HRESULT CKyEventsSink::OnObjectAdded(const kyrWorkID& id) {
  const MObjPtr<IKyObject> object = ObjectById(id);
  const LeaderPtr leader(static_cast<IKyObject*>(object));
  if (!leader || !gpKyDocManager)
    return 0;
  // The specification fetched below is the active document's, so a leader from another document
  // must stop here. The null test matters because without an active document both ids could be
  // null and compare equal.
  const kyrWorkID documentId = HostDocumentOf(object);
  DocumentPtr active;
  gpKyDocManager->getActiveDocument(active);
  const kyrWorkID activeId = active ? active->getWorkId() : kyrWorkID();
  if (kyrIsNullWorkID(documentId) || documentId != activeId || !UsesNativeSpecification(false))
    return 0;
  // A leader with this mode set only has it cleared and gets no record here.
  if (leader->GetDocumentSpecMode()) {
    leader->SetDocumentSpecMode(0);
    return 0;
  }
  const TabulonResourceScope resources;
  // This is a newly loaded object, not a shared one: the leader's record reaches the document only
  // through Store(1), which must come before the release.
  CKySpecification* specification = GetDocSpecification(nullptr, false);
  if (!specification)
    return 0;
  if (!leader->ApplyRecordData(specification, 0))
    ReportError(KYR_NO_ERROR_CODE, u"Error: cant add leader to spec.", kSource, __LINE__);
  specification->Store(1);
  specification->release();
  return 0;
}

HRESULT CKyEventsSink::DetachLeader(const kyrWorkID& id) {
  // An object that stays in its document (moved, edited) keeps its records: only the notice that
  // it leaves detaches it.
  if (!gpKyObjManager || (gpKyObjManager->getObjectState(id) & kInDocumentState))
    return 1;
  const MObjPtr<IKyObject> object = ObjectById(id);
  if (!object || !object->isKindOf(CLSID_KySpcLeader))
    return 1;
  const LeaderPtr leader(static_cast<IKyObject*>(object));
  if (!leader)
    return 1;
  // In the native mode the notice counts as handled and no entity is touched.
  if (UsesNativeSpecification(true))
    return 0;
  kyrWorkID ownerId;
  leader->GetOwnerId(ownerId);
  if (kyrIsNullWorkID(ownerId))
    return 1;
  IKySpecificationObject* owner = GetOwnerEntity(ownerId);
  if (!owner)
    return 1;
  CSpecification* specification = owner->GetSpecification();
  if (!specification) {
    owner->Release();
    return 1;
  }
  owner->writeEnabled(0);
  KYRVariant key;
  key.SetWorkId(id);
  // Both links must go before the loop below asks IsRecordLinked; otherwise this leader's own link
  // could keep its records alive.
  specification->RemoveObjectLink(key);
  kyrWorkID attached;
  leader->GetAttachedObjectId(attached);
  KYRVariant source;
  source.SetWorkId(attached);
  specification->RemoveSourceLink(source);
  const bool recount = CountObjectsParam();
  for (int i = 0; i < leader->GetItemCount(); ++i) {
    SpcLeaderItem item;
    if (!leader->GetItem(i, item) || item.m_nRecordId == -1)
      continue;
    // With items for records 7 and 9, where another object still links 9, record 7 is deleted and
    // its child leaves the entity, while 9 stays and is recounted only if parameter 5066 is on.
    if (specification->IsRecordLinked(item.m_nRecordId)) {
      if (recount)
        specification->UpdateRecordCount(item.m_nRecordId);
    } else if (specification->DeleteRecord(item.m_nRecordId)) {
      owner->RemoveChildOfRecord(item.m_nRecordId);
    }
  }
  specification->release();
  owner->Release();
  return 0;
}

HRESULT CKyEventsSink::OnCopyPaste(int code) {
  // Pasting is handled before the manager checks, which guard only the conversion below.
  if (code == kHostEventPasted) {
    ProcessPastedLeaders();
    return 0;
  }
  if (code != kHostEventOpened || !gpKyDocManager || !gpKyObjManager)
    return 0;
  // The document of the host's current object; a document without sheets has none, and is its
  // own.
  DocumentPtr document;
  {
    IKyObject* model = nullptr;
    IKyDocument* found = nullptr;
    if (gpKyDocManager->getActiveModel(&model) == S_OK && model)
      gpKyDocManager->getDocumentOf(model, &found);
    if (model)
      model->Release();
    if (!found)
      gpKyDocManager->getActiveDocument(&found);
    // The smart pointer takes its own reference, so the raw one is released separately.
    document = found;
    if (found)
      found->Release();
  }
  if (!document)
    return 0;
  IKyObject* root = nullptr;
  // A root delivered along with a failing result is still released before leaving.
  if (document->getRootObject(&root) != S_OK || !root) {
    if (root)
      root->Release();
    return 0;
  }
  // The node is not used, so its reference is returned at once; a missing section does not stop
  // the conversion.
  if (gpKyPrjManager) {
    IKyPrjNode* section = nullptr;
    gpKyPrjManager->getSection(root, 0, u"SPEC", 0, 0, &section);
    if (section)
      section->Release();
  }
  MObjPtr<IKyObject> made;
  gpKyObjManager->createObject(made, CLSID_KySpecNativeCodeUtilities, 0);
  const UtilitiesPtr utilities(static_cast<IKyObject*>(made));
  if (utilities)
    utilities->ConvertDocument(root->getWorkId());
  root->Release();
  return 0;
}

HRESULT CKyEventsSink::OnParamChanged(IKyObject*, const int& parameter, const KYRVariant& value) {
  // Any change of 5064 refreshes the entities, whatever the new value. 5066 acts only when it
  // becomes true; switching it off leaves the stored counts alone.
  if (parameter == kParamOwnQuantity) {
    for (const auto& entity : AllEntities()) {
      entity->UpdateFromDrawing(0);
      entity->UpdateLinks(0);
    }
  } else if (parameter == kParamCountObjects && value.GetType() == KYRVT_BOOL && value.GetBool()) {
    for (const auto& entity : AllEntities())
      CountsFromRecords(entity);
  }
  return 0;
}

HRESULT RegisterEventsSink() {
  if (!gpKyContext)
    return E_POINTER;
  // The host gets the address of the one global sink, and removal must pass the same address.
  return gpKyContext->addEventsSink(&gEventsSink, 0, KyCoreGetModuleToken(0));
}

HRESULT UnregisterEventsSink() {
  if (!gpKyContext)
    return E_POINTER;
  return gpKyContext->removeEventsSink(&gEventsSink, 0);
}
