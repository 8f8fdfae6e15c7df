// Leaders pasted into a document join a specification once the paste is over (KYRSpcLeader.h).

#include "KYRSpcLeader/KYRSpcLeader.h"

#include "Frame/KySpecification.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "TabulonModule.h"
#include "Specification/SpcEntity.h"
#include "Specification/Specification.h"

#include <KyEntityCompanion.h>
#include <KyManagers.h>
#include <KyrDebug.h>
#include <KyrPtr.h>
#include <SpcEntityObject.h>

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kSource = "Src/Tabulon/KyEventsSink";

using LeaderPtr = MComQIPtr<IKySpcLeader, &IID_IKySpcLeader>;
using SpcObjectPtr = MComQIPtr<IKySpecificationObject, &IID_IKySpecificationObject>;
using UtilitiesPtr = MComQIPtr<IKySpecNativeCodeUtilities, &IID_IKySpecNativeCodeUtilities>;

// The leader with that id (a reference held), or null for none or another object.
MObjPtr<CKySpcLeader> PastedLeaderById(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (gpKyObjManager && !kyrIsNullWorkID(id))
    gpKyObjManager->getObject(object, id);
  const LeaderPtr leader(static_cast<IKyObject*>(object));
  if (!leader)
    return MObjPtr<CKySpcLeader>();
  // Every object of the leader class is this module's own.
  return MObjPtr<CKySpcLeader>(static_cast<CKySpcLeader*>(static_cast<IKySpcLeader*>(leader)));
}

// The document's active specification entity, made (added and marked active) when it has none;
// null with an error reported when neither works.
MObjPtr<IKySpecificationObject> ActiveEntity(const kyrWorkID& document) {
  MObjPtr<IKySpecificationObject> entity;
  MObjPtr<IKyObject> made;
  gpKyObjManager->createObject(made, CLSID_KySpecNativeCodeUtilities, 0);
  const UtilitiesPtr utilities(static_cast<IKyObject*>(made));
  if (!utilities) {
    ReportError(KYR_NO_ERROR_CODE,
                u"Error while copy-paste IKySpcLeader: cant create IID_IKySpecNativeCodeUtilities object.", kSource,
                __LINE__);
    return entity;
  }
  entity.Attach(utilities->GetActiveSpecificationObject(document));
  if (!entity) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->createObject(object, IID_IKySpecificationObject, 0);
    const SpcObjectPtr fresh(static_cast<IKyObject*>(object));
    if (fresh && SUCCEEDED(gpKyObjManager->addObject(object))) {
      IKySpecificationObject* held = fresh;
      held->AddRef();
      entity.Attach(held);
      entity->SetActive(1);
    }
  }
  if (!entity)
    ReportError(KYR_NO_ERROR_CODE,
                u"Error while copy-paste IKySpcLeader: cant get or create active Specification Object.", kSource,
                __LINE__);
  return entity;
}

void NoteEntity(std::vector<MObjPtr<IKySpecificationObject>>& entities, IKySpecificationObject* entity) {
  for (const auto& noted : entities)
    if (static_cast<IKySpecificationObject*>(noted) == entity)
      return;
  entity->writeEnabled(0);
  entity->AddRef();
  MObjPtr<IKySpecificationObject> held;
  held.Attach(entity);
  entities.push_back(held);
}

} // namespace

int LeaderPasted(const kyrWorkID& leaderId) {
  const MObjPtr<CKySpcLeader> leader = PastedLeaderById(leaderId);
  if (!leader)
    return 0;
  leader->OnCopied(1);
  ProcessPastedLeaders();
  return 1;
}

void ProcessPastedLeaders() {
  if (!gpKyDocManager || !gpKyObjManager)
    return;
  // The list is keyed by the leaders' host document (OnCopied), so the active document is looked
  // up the same way; the active model is one of its sheets and has an id of its own.
  MComQIPtr<IKyDocument, &IID_IKyDocument> document;
  gpKyDocManager->getActiveDocument(document);
  if (!document)
    return;
  const kyrWorkID documentId = document->getWorkId();
  if (kyrIsNullWorkID(documentId))
    return;
  auto& pasted = PastedLeaders();
  const auto entry = std::find_if(pasted.begin(), pasted.end(), [&](const auto& e) { return e.first == documentId; });
  if (entry == pasted.end())
    return;
  // The list is taken out first: leaders copied while it is processed start a new one.
  const std::vector<kyrWorkID> leaderIds = entry->second;
  pasted.erase(entry);

  bool is3D = false;
  const bool native = IsNativeSpecificationMode(&is3D, true);
  CKySpecification* documentSpecification = nullptr;
  if (native)
    documentSpecification = GetDocSpecification(document, is3D);

  std::vector<MObjPtr<IKySpecificationObject>> entities;
  for (const kyrWorkID& id : leaderIds) {
    const MObjPtr<CKySpcLeader> leader = PastedLeaderById(id);
    if (!leader)
      continue;
    leader->Set3D(native && is3D ? 1 : 0);
    if (native)
      leader->SetOwnerId(kyrWorkID());
    if (!native) {
      // A copy within the document joins the entity that owns the leader it was copied from.
      kyrWorkID sourceId;
      leader->GetSourceId(sourceId);
      const MObjPtr<CKySpcLeader> source = PastedLeaderById(sourceId);
      if (source && source->Is3D() == leader->Is3D() && source->GetDocumentId() == leader->GetDocumentId()) {
        kyrWorkID ownerId;
        source->GetOwnerId(ownerId);
        if (IKySpecificationObject* owner = GetOwnerEntity(ownerId)) {
          NoteEntity(entities, owner);
          leader->SetOwnerId(owner->getWorkId());
          owner->Release();
          continue;
        }
      }
    }
    CSpecification* target = nullptr;
    if (!native) {
      const MObjPtr<IKySpecificationObject> entity = ActiveEntity(documentId);
      if (!entity)
        continue;
      target = entity->GetSpecification();
      NoteEntity(entities, entity);
    } else if (documentSpecification) {
      documentSpecification->addRef();
      target = documentSpecification;
    }
    if (!target) {
      ReportError(KYR_NO_ERROR_CODE, u"Error while copy-paste IKySpcLeader: null target specification pointer.",
                  kSource, __LINE__);
      continue;
    }
    if (!leader->ApplyRecordData(target, 0))
      ReportError(KYR_NO_ERROR_CODE, u"Error: cant add leader to spec.", kSource, __LINE__);
    target->release();
  }

  for (const auto& entity : entities) {
    entity->UpdateFromDrawing(1);
    entity->UpdateFromDrawing(0);
  }
  if (documentSpecification) {
    documentSpecification->UpdateFromDrawing(1);
    documentSpecification->UpdateFromDrawing(0);
  }

  for (const kyrWorkID& id : leaderIds) {
    const MObjPtr<CKySpcLeader> leader = PastedLeaderById(id);
    if (!leader)
      continue;
    CSpecification* specification = nullptr;
    if (native) {
      specification = documentSpecification;
      if (specification)
        specification->addRef();
    } else {
      kyrWorkID ownerId;
      leader->GetOwnerId(ownerId);
      if (IKySpecificationObject* owner = GetOwnerEntity(ownerId)) {
        specification = owner->GetSpecification();
        owner->Release();
      }
    }
    if (!specification)
      continue;
    leader->LinkToSpecification(specification, 0);
    specification->release();
    IKyHostRecord* record = nullptr;
    if (kyGetHostRecord(static_cast<IKySpcLeader*>(leader), &record) == S_OK && record) {
      record->redraw();
      record->Release();
    }
  }

  if (documentSpecification) {
    documentSpecification->Store(1);
    documentSpecification->release();
  }
}
