// The leader maker and the "Position" command (KYRSpcLeaderMaker.h).

#include "KYRSpcLeader/KYRSpcLeaderMaker.h"

#include "Frame/KySpecification.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "TabulonModule.h"
#include "resource.h"

#include <KyPartObject.h>
#include <KyHostRecords.h>
#include <KyrGeometry.h>
#include <SpcEntityObject.h>
#include <afx.h>

namespace {

// The highlight the object under the cursor gets.
constexpr DWORD kHighlightState = 0xFA000000;

using LeaderPtr = MComQIPtr<IKySpcLeader, &IID_IKySpcLeader>;
using SpcObjectPtr = MComQIPtr<IKySpecificationObject, &IID_IKySpecificationObject>;
using UtilitiesPtr = MComQIPtr<IKySpecNativeCodeUtilities, &IID_IKySpecNativeCodeUtilities>;

CString PromptText(UINT id) {
  CString text;
  LoadResString(text, gTabulonModule, static_cast<int>(id));
  return text;
}

// The object of the active document with that id (a reference held), or null.
MObjPtr<IKyObject> ObjectById(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (gpKyObjManager && !kyrIsNullWorkID(id))
    gpKyObjManager->getObject(object, id);
  return object;
}

} // namespace

CSpcLeaderMaker::CSpcLeaderMaker(const kyrWorkID& leaderId) : m_idLeader(leaderId) {}

// Releasing the members is enough here because Run leaves through Finish or DropLeader on each
// path after it has set the sink, so the input no longer points at this object.
CSpcLeaderMaker::~CSpcLeaderMaker() {
  m_leader.Release();
  m_input.Release();
}

// Attach takes over a reference without adding one, so one is added first. The caller's own smart
// pointer still gives up its reference at the end of its scope.
void CSpcLeaderMaker::HoldLeader(IKySpcLeader* leader) {
  leader->AddRef();
  m_leader.Attach(leader);
}

// Only the drawing state is reset. m_idCandidate keeps its value, and Run depends on that: it
// removes the highlight right after the first pick and then reads the candidate.
void CSpcLeaderMaker::Unhighlight() {
  if (!kyrIsNullWorkID(m_idCandidate) && gpKyObjManager)
    gpKyObjManager->resetObjectState(m_idCandidate);
}

void CSpcLeaderMaker::DropLeader() {
  // A leader placed again keeps its place and data: only the one made here goes.
  if (m_bCreated && gpKyObjManager && !kyrIsNullWorkID(m_idLeader))
    gpKyObjManager->eraseObjectById(m_idLeader);
  Finish();
}

// The sink is cleared before the input is released, so the host cannot call back into a maker that
// lives on its caller's stack. A second call does nothing, as both pointers are null by then.
void CSpcLeaderMaker::Finish() {
  m_leader.Release();
  if (m_input)
    m_input->setSink(nullptr, nullptr);
  m_input.Release();
}

// Getting the points is split with OnMonitorInput, which the host calls while getInput waits: it
// finds the candidate during the first prompt and moves the balloon during the second. A maker
// serves one run, since m_bFirstPick is never set back to 1.
bool CSpcLeaderMaker::Run(int mode) {
  if (!gpKyContext || !gpKyObjManager)
    return false;
  {
    // QueryInterface adds a reference of its own, which m_input takes over, so the one from
    // createInput is released whether or not the query succeeds.
    IUnknown* made = nullptr;
    if (gpKyContext->createInput(&made) == S_OK && made) {
      void* monitor = nullptr;
      if (made->QueryInterface(IID_IEntityMonitor, &monitor) == S_OK)
        m_input.Attach(static_cast<IEntityMonitor*>(monitor));
    }
    if (made)
      made->Release();
  }
  if (!m_input)
    return false;
  m_nMode = mode;
  m_input->setSink(this, nullptr);

  bool is3D = false;
  const bool native = IsNativeSpecificationMode(&is3D, true);

  if (kyrIsNullWorkID(m_idLeader)) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->createObject(object, CLSID_KySpcLeader, 0);
    const LeaderPtr leader(static_cast<IKyObject*>(object));
    if (!leader) {
      Finish();
      return false;
    }
    // The flag goes on before the leader enters the drawing: the host tells the event sink of the
    // new object, and the sink takes a leader without it into the document specification.
    if (native)
      leader->SetDocumentSpecMode(1);
    // A leader that cannot be added to the drawing has no id to place it by.
    if (FAILED(gpKyObjManager->addObject(object))) {
      Finish();
      return false;
    }
    HoldLeader(leader);
    m_bCreated = true;
    m_idLeader = object->getWorkId();
  } else {
    const MObjPtr<IKyObject> object = ObjectById(m_idLeader);
    const LeaderPtr leader(static_cast<IKyObject*>(object));
    if (!leader) {
      Finish();
      return false;
    }
    HoldLeader(leader);
  }

  // Set before the picks, so the id is filled even after a cancel. Callers must test Run's result
  // before they use GetPickedId.
  m_idResult = m_idLeader;
  m_leader->Set3D(is3D ? 1 : 0);
  kyrWorkIDArray excluded;
  excluded.Add(m_idLeader);
  m_input->setObjectIds(excluded);

  PickResult first;
  const HRESULT firstAnswer = m_input->getInput(PromptText(IDS_SELECT_FIRST_POINT), 0, &first, 0, nullptr);
  Unhighlight();
  // Enter with nothing picked gives no point to place the leader at: it counts as a cancel.
  if (firstAnswer != S_OK) {
    DropLeader();
    return false;
  }

  if (!kyrIsNullWorkID(m_idCandidate)) {
    // In mode 0 the candidate is a part or 3D object to attach to. In other modes it is an
    // existing leader, so the provisional one is dropped, the picked id replaces the result and no
    // balloon point is asked for.
    if (m_nMode == 0) {
      m_leader->AttachToObject(m_idCandidate, first.m_geomParam);
    } else {
      DropLeader();
      m_idResult = m_idCandidate;
      return true;
    }
  }

  KyGePoint3d origin;
  // The balloon starts on the origin and moves away with the cursor. A pick without point geometry
  // leaves both points as they were.
  if (first.m_geometry.getType() == KYRGEOM_POINT && first.m_geometry.getPoint(origin)) {
    m_leader->SetOriginPoint(origin);
    m_leader->SetBalloonPoint(origin);
    m_leader->ResetLayer();
  }
  // Must change before the second prompt, as it switches OnMonitorInput from searching for a
  // candidate to dragging the balloon.
  m_bFirstPick = 0;

  if (m_leader->GetOriginShape() == 2) {
    Finish();
    return true;
  }

  PickResult next;
  const HRESULT nextAnswer = m_input->getInput(PromptText(IDS_SELECT_NEXT_POINT), 0, &next, 0, nullptr);
  if (nextAnswer != S_OK) {
    DropLeader();
    return false;
  }
  m_leader->SetBalloonPoint(next.m_pntPick);
  Finish();
  return true;
}

void CSpcLeaderMaker::OnMonitorInput(PickResult* pick, BYTE* /*draw*/) {
  if (!pick || !m_leader || !gpKyObjManager)
    return;
  if (!m_bFirstPick) {
    m_leader->SetBalloonPoint(pick->m_pntCursor);
    IKyHostRecord* record = nullptr;
    if (kyGetHostRecord(m_leader, &record) == S_OK && record) {
      record->redraw();
      record->Release();
    }
    return;
  }
  const kyrWorkID under = pick->m_idObject;
  const bool held = m_input && (m_input->getInputState() & KYRINPUT_STATE_HOLD) != 0;
  // With the cursor going from object A to B, A loses its highlight and B can become the candidate
  // in this same call. While the hold state is on, A stays and B is ignored.
  if (!kyrIsNullWorkID(m_idCandidate) && !(m_idCandidate == under) && !held) {
    Unhighlight();
    m_idCandidate = kyrWorkID();
  }
  if (!kyrIsNullWorkID(under) && kyrIsNullWorkID(m_idCandidate)) {
    const MObjPtr<IKyObject> object = ObjectById(under);
    if (object) {
      if (m_nMode != 0) {
        const LeaderPtr leader(static_cast<IKyObject*>(object));
        // Run has already given the held leader its 3D flag, so this comparison admits only
        // leaders of the current kind.
        if (leader && leader->Is3D() == m_leader->Is3D())
          m_idCandidate = under;
      } else if (object->isKindOf(CLSID_KyPartObject) || object->isKindOf(KYKIND_3dObject)) {
        m_idCandidate = under;
      }
    }
  }
  if (!kyrIsNullWorkID(m_idCandidate))
    gpKyObjManager->setObjectState(m_idCandidate, kHighlightState);
}

void PositionCommand(KYRVariant* /*argument*/) {
  const TabulonResourceScope resources;
  CSpcLeaderMaker maker{kyrWorkID()};
  if (!maker.Run(0) || kyrIsNullWorkID(maker.GetPickedId()))
    return;
  const kyrWorkID leaderId = maker.GetPickedId();
  KYRVariant selection;
  selection.SetWorkId(leaderId);

  bool is3D = false;
  if (IsNativeSpecificationMode(&is3D, true)) {
    CKySpecification* specification = GetDocSpecification(nullptr, is3D);
    if (!specification)
      return;
    // The specification is stored only when Edit returns 0, but it is released either way.
    if (specification->Edit(selection, 1) == 0)
      specification->Store(1);
    specification->release();
    return;
  }

  if (!gpKyObjManager || !gpKyDocManager)
    return;
  MObjPtr<IKyObject> made;
  gpKyObjManager->createObject(made, CLSID_KySpecNativeCodeUtilities, 0);
  const UtilitiesPtr utilities(static_cast<IKyObject*>(made));
  MComQIPtr<IKyDocument, &IID_IKyDocument> document;
  gpKyDocManager->getActiveDocument(document);
  if (!utilities || !document)
    return;
  MObjPtr<IKySpecificationObject> entity;
  entity.Attach(utilities->GetActiveSpecificationObject(document->getWorkId()));
  if (!entity) {
    MObjPtr<IKyObject> object;
    gpKyObjManager->createObject(object, IID_IKySpecificationObject, 0);
    const SpcObjectPtr made(static_cast<IKyObject*>(object));
    if (!made || FAILED(gpKyObjManager->addObject(object)))
      return;
    // The local pointer drops its reference at the end of this block, so entity needs one of its
    // own.
    IKySpecificationObject* fresh = made;
    fresh->AddRef();
    entity.Attach(fresh);
    entity->SetActive(1);
  }
  const MObjPtr<IKyObject> leaderObject = ObjectById(leaderId);
  const LeaderPtr leader(static_cast<IKyObject*>(leaderObject));
  if (!leader)
    return;
  // The owner is written before the entity updates from the drawing and opens its editor on the
  // leader.
  leader->SetOwnerId(entity->getWorkId());
  entity->UpdateFromDrawing(1);
  entity->Edit(selection, 1);
}

// Bit 1 of flags skips the placing and bit 2 skips the editor: 0 does both, while 3 only makes
// sure the leader is in the drawing. A cancelled placing returns 1, which FAILED does not catch,
// so callers have to compare with S_OK.
HRESULT CKySpcLeader::EditInteractive(int flags) {
  bool addedHere = false;
  if (kyrIsNullWorkID(getWorkId())) {
    if (!gpKyObjManager)
      return E_FAIL;
    // The maker looks the leader up by its id, so it has to be in the drawing before Run.
    const HRESULT added = gpKyObjManager->addObject(this);
    if (FAILED(added))
      return added;
    addedHere = true;
  }
  HRESULT result = S_OK;
  if (!(flags & 1)) {
    const TabulonResourceScope resources;
    const kyrWorkID self = getWorkId();
    CSpcLeaderMaker maker(self);
    if (!maker.Run(0)) {
      // The maker keeps a leader it was given; one that only this call put into the drawing is
      // taken out again, as a cancelled new placement is.
      if (addedHere && gpKyObjManager)
        gpKyObjManager->eraseObjectById(self);
      result = 1;
    }
  }
  if (result == S_OK && !(flags & 2))
    result = OpenPositionEditor(1, true);
  return result;
}
