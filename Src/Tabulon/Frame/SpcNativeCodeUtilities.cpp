// The native-code utilities (SpcNativeCodeUtilities.h).
//
// The conversion of older forms (a specification kept as named data, the project tree, old
// performances, leaders to link or place again) belongs to the synchronisation with the drawing;
// here a document is only marked converted, so that it is converted once.

#include "Frame/SpcNativeCodeUtilities.h"

#include "Frame/TabulonModule.h"

#include <KyManagers.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <SpcEntityObject.h>

#include <algorithm>
#include <vector>

namespace {

// Objects of one class in one container.
constexpr int kQueryInContainer = 12;

std::vector<kyrWorkID>& ConvertedDocuments() {
  static std::vector<kyrWorkID> documents;
  return documents;
}

using DocumentPtr = MComQIPtr<IKyDocument, &IID_IKyDocument>;

DocumentPtr OpenDocumentById(const kyrWorkID& id) {
  DocumentPtr document;
  if (gpKyDocManager && !kyrIsNullWorkID(id)) {
    IKyDocument* found = nullptr;
    if (gpKyDocManager->getDocumentById(id, &found) == S_OK && found)
      document = found;
    if (found)
      found->Release();
  }
  return document;
}

// The document's specification entities that open, each with a reference, in the document's
// order.
std::vector<IKySpecificationObject*> DocumentEntities(const kyrWorkID& id) {
  std::vector<IKySpecificationObject*> entities;
  const DocumentPtr document = OpenDocumentById(id);
  if (!document || !gpKyObjManager)
    return entities;
  ObjectQuery query;
  query.m_nKind = kQueryInContainer;
  query.m_firstIds.Add(id);
  query.m_classIds.Add(IID_IKySpecificationObject);
  kyrWorkIDArray ids;
  if (FAILED(document->queryObjects(query, ids)))
    return entities;
  for (int i = 0; i < ids.GetSize(); ++i) {
    IKyObject* object = nullptr;
    if (gpKyObjManager->getObject(&object, ids[i]) == S_OK && object) {
      void* entity = nullptr;
      if (object->QueryInterface(IID_IKySpecificationObject, &entity) == S_OK && entity)
        entities.push_back(static_cast<IKySpecificationObject*>(entity));
    }
    if (object)
      object->Release();
  }
  return entities;
}

void ReleaseAll(std::vector<IKySpecificationObject*>& entities) {
  for (IKySpecificationObject* entity : entities)
    entity->Release();
  entities.clear();
}

} // namespace

CKySpecNativeCodeUtilities::CKySpecNativeCodeUtilities() {
  addInterface(IID_IKySpecNativeCodeUtilities, static_cast<IKySpecNativeCodeUtilities*>(this));
}

HRESULT CKySpecNativeCodeUtilities::QueryInterface(REFIID iid, void** out) {
  if (out && iid == IID_IKySpecNativeCodeUtilities) {
    *out = static_cast<IKySpecNativeCodeUtilities*>(this);
    AddRef();
    return S_OK;
  }
  return IKyObject::QueryInterface(iid, out);
}

bool CKySpecNativeCodeUtilities::IsNativeMode() { return UsesNativeSpecification(true); }

bool CKySpecNativeCodeUtilities::ConvertDocument(const kyrWorkID& document) {
  if (UsesNativeSpecification(true) || !OpenDocumentById(document))
    return false;
  std::vector<kyrWorkID>& converted = ConvertedDocuments();
  if (std::find(converted.begin(), converted.end(), document) == converted.end())
    converted.push_back(document);
  return true;
}

IKySpecificationObject* CKySpecNativeCodeUtilities::GetActiveSpecificationObject(const kyrWorkID& document) {
  if (kyrIsNullWorkID(document))
    return nullptr;
  ConvertDocument(document);
  std::vector<IKySpecificationObject*> entities = DocumentEntities(document);
  IKySpecificationObject* active = nullptr;
  for (IKySpecificationObject* entity : entities)
    if (!active && entity->IsActive()) {
      active = entity;
      active->AddRef();
    }
  ReleaseAll(entities);
  return active;
}

void CKySpecNativeCodeUtilities::EnsureActiveSpecificationObject(const kyrWorkID& document) {
  if (kyrIsNullWorkID(document))
    return;
  ConvertDocument(document);
  if (IKySpecificationObject* active = GetActiveSpecificationObject(document)) {
    active->Release();
    return;
  }
  std::vector<IKySpecificationObject*> entities = DocumentEntities(document);
  for (IKySpecificationObject* entity : entities)
    if (!entity->IsActive())
      entity->SetActive(1);
  ReleaseAll(entities);
}

HRESULT CreateNativeCodeUtilitiesObject(IUnknown** out) {
  if (!out)
    return E_POINTER;
  // The tracked allocator: null when out of memory.
  CKySpecNativeCodeUtilities* utilities = new CKySpecNativeCodeUtilities();
  *out = utilities ? static_cast<IKyObject*>(utilities) : nullptr;
  return S_OK;
}
