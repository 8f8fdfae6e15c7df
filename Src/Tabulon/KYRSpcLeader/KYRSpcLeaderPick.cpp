// The editor reactor (SpcEditorBridge.h): an existing leader picked in the drawing or a new one
// placed with the leader maker and written into the specification; standard parts picked into the
// selection's link; a record's objects shown one after the other; the write-back to the drawing.
// Also the part-list row-key table.

#include "Frame/SpcEditorBridge.h"
#include "Frame/SpcTitleBlock.h"
#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeaderMaker.h"
#include "Specification/SpcRecord.h"
#include "Specification/Specification.h"
#include "resource.h"

#include <ISpcBase.h>
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KySpcObjectInfo.h>
#include <KyrMap.h>
#include <KyrPtr.h>
#include <KyrSpcExports.h>
#include <afx.h>

#include <type_traits>

int CSpcDlgReactor::PickLeader(ISpcBase* specification, int /*recordId*/, KYRVariant& leaderId, int createNew) {
  const TabulonResourceScope resources;
  if (createNew != 1) {
    if (!gpKyObjManager)
      return -1;
    CString prompt;
    LoadResString(prompt, gTabulonModule, static_cast<int>(IDS_SELECT_LEADER_FOR_RECORD));
    kyrWorkIDArray picked;
    gpKyObjManager->selectObjects(picked, 1, prompt, CLSID_KySpcLeader);
    if (picked.GetSize() == 0)
      return -1;
    leaderId.SetWorkId(picked[0]);
    return 0;
  }
  // Placed as "Position" places one: the part picked first is the one the leader is attached to
  // (the selection mode would take only an existing leader there, and attach the new one to none).
  CSpcLeaderMaker maker{kyrWorkID()};
  if (!maker.Run(0) || kyrIsNullWorkID(maker.GetPickedId()))
    return -1;
  const kyrWorkID placed = maker.GetPickedId();
  KYRVariant key;
  key.SetWorkId(placed);
  ObjectLink link;
  if (specification && !specification->GetObjectLink(key, link)) {
    MObjPtr<IKyObject> object;
    if (gpKyObjManager)
      gpKyObjManager->getObject(object, placed);
    const MComQIPtr<IKySpcLeader, &IID_IKySpcLeader> leader(static_cast<IKyObject*>(object));
    if (!leader || leader->LinkToSpecification(specification, 1) == 0)
      return -1;
  }
  leaderId.SetWorkId(placed);
  return 0;
}

// ---- The part-list row keys ----

namespace {

KyrMap<int, KyrStringW>& RowKeys() {
  static KyrMap<int, KyrStringW> keys;
  return keys;
}

using DocumentPtr = MComQIPtr<IKyDocument, &IID_IKyDocument>;

// Zooms the active document's view onto the object.
void ShowObject(const kyrWorkID& id) {
  if (!gpKyDocManager)
    return;
  DocumentPtr document;
  gpKyDocManager->getActiveDocument(document);
  if (!document)
    return;
  IKyView* view = nullptr;
  if (document->getView(&view) == S_OK && view) {
    view->zoomToObject(id, 0.4);
    view->Release();
  }
}

// The model objects of a part-list row key, through the owner's native handle.
kyrWorkIDArray ModelObjects(CSpecification* specification, const KyrStringW& key) {
  kyrWorkIDArray ids;
  if (!gpKyNativeGate)
    return ids;
  KYRVariant ownerValue;
  specification->GetOwnerId(&ownerValue);
  const kyrWorkID owner = ownerValue.GetType() == KYRVT_WORKID ? ownerValue.GetWorkId() : kyrWorkID();
  IUnknown* handle = nullptr;
  if (gpKyNativeGate->getNativeHandle(&handle, owner) != S_OK || !handle)
    return ids;
  void* found = nullptr;
  if (handle->QueryInterface(IID_IKyNativeHandle, &found) == S_OK && found) {
    auto* objects = static_cast<IKyNativeHandle*>(found);
    if (objects->findObjects(key, ids) != S_OK)
      ids.RemoveAll();
    objects->Release();
  }
  handle->Release();
  return ids;
}

} // namespace

namespace PartListRowKeys {
bool Contains(int recordId) { return RowKeys().Contains(recordId); }
KyrStringW Lookup(int recordId) {
  KyrStringW key;
  RowKeys().Lookup(recordId, key);
  return key;
}
void Set(int recordId, const KyrStringW& key) { RowKeys().SetAt(recordId, key); }
void Clear() { RowKeys().RemoveAll(); }
} // namespace PartListRowKeys

// ---- Showing a record's objects ----

int CSpcDlgReactor::FindInDrawing(CSpecification* specification, CRecord* record) {
  if (!record)
    return -1;
  if (!specification)
    return -2;
  const int id = record->GetId();
  kyrWorkID candidate3D;
  kyrWorkID candidate2D;
  bool wrapped3D = false;
  bool wrapped2D = false;

  if (specification->Is3D()) {
    const KyrStringW key = PartListRowKeys::Lookup(id);
    if (!key.IsEmpty()) {
      const kyrWorkIDArray ids = ModelObjects(specification, key);
      bool seen = false;
      for (int i = 0; i < ids.GetSize(); ++i) {
        const kyrWorkID& object = ids[i];
        if (kyrIsNullWorkID(object))
          continue;
        if (seen) {
          candidate3D = object;
          break;
        }
        if (kyrIsNullWorkID(candidate3D))
          candidate3D = object;
        if (object == m_last3DObject) {
          seen = true;
          wrapped3D = i == ids.GetSize() - 1;
        }
      }
    }
  }

  if (kyrIsNullWorkID(candidate3D) || wrapped3D) {
    bool seen = false;
    LONG_PTR position = specification->GetFirstObjectLinkPosition();
    while (position) {
      ObjectLink link;
      specification->GetNextObjectLink(position, link);
      if (link.key.GetType() != KYRVT_WORKID)
        continue;
      bool counts = false;
      for (int n = 0; n < link.items.GetSize() && !counts; ++n)
        counts = specification->GetObjectLinkRecordId(link, n) == id;
      if (!counts)
        continue;
      const kyrWorkID object = link.key.GetWorkId();
      if (seen) {
        candidate2D = object;
        break;
      }
      if (kyrIsNullWorkID(candidate2D))
        candidate2D = object;
      if (object == m_last2DObject) {
        seen = true;
        wrapped2D = position == 0;
      }
    }
  }

  // Model objects first; once they and the drawing objects were all shown, from the first model
  // object again.
  const bool show3D = !kyrIsNullWorkID(candidate3D) && (!wrapped3D || kyrIsNullWorkID(candidate2D) || wrapped2D);
  if (show3D) {
    m_last3DObject = candidate3D;
    ShowObject(candidate3D);
  } else if (!kyrIsNullWorkID(candidate2D)) {
    m_last2DObject = candidate2D;
    ShowObject(candidate2D);
  }
  return 0;
}

int CSpcDlgReactor::Refresh(CSpecification* specification) {
  if (specification) {
    specification->UpdateFromDrawing(0);
    specification->Store(1);
  }
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  return -1;
}

int CSpcDlgReactor::PickStandardParts(CSpecification* specification, SpcSelection* selection) {
  const TabulonResourceScope resources;
  if (!specification)
    return -1;
  if (!gpKyObjManager)
    return -2;
  CString prompt;
  LoadResString(prompt, gTabulonModule, static_cast<int>(IDS_SELECT_STANDARD_PARTS));
  kyrWorkIDArray picked;
  gpKyObjManager->selectObjects(picked, 0, prompt, CLSID_KyPartObject);
  for (int i = 0; i < picked.GetSize(); ++i) {
    SourceLink source;
    source.key.SetWorkId(picked[i]);
    if (FillRecordFromObject(source, picked[i]))
      specification->SetSourceLink(source);
    specification->AddObjectSource(source.key, selection ? selection->owner : KYRVariant());
  }
  return picked.GetSize() > 0 ? 0 : -2;
}

// ---- For the host's session ----

namespace {
CSpcDlgReactor* gSessionReactor = nullptr; // one editing run of the session
} // namespace

// The host binds it by name through this type.
static_assert(std::is_same_v<decltype(&SpcDlgReactorRequest), PFN_SpcDlgReactorRequest>);

int SpcDlgReactorRequest(int request, ISpcBase* specification, int recordId, const KYRVariant* owner) {
  if (request == 0) {
    if (gSessionReactor)
      gSessionReactor->release();
    gSessionReactor = nullptr;
    PartListRowKeys::Clear();
    return 0;
  }
  if (!gSessionReactor)
    gSessionReactor = CreateSpcDlgReactor();
  if (!gSessionReactor)
    return -1;
  auto* full = dynamic_cast<CSpecification*>(specification);
  switch (request) {
  case 4: {
    CRecord* record = full ? dynamic_cast<CRecord*>(full->GetRecord(recordId)) : nullptr;
    return gSessionReactor->FindInDrawing(full, record);
  }
  case 6: return gSessionReactor->Refresh(full);
  case 8: {
    SpcSelection selection;
    if (owner)
      selection.owner = *owner;
    return gSessionReactor->PickStandardParts(full, &selection);
  }
  default: return -1;
  }
}
