// The input is the named data "KYRSpecification" of an older drawing (outside the native mode)
// with a leader that belongs to no entity. The conversion either finds no readable specification
// and changes nothing, or makes one active entity holding every stored record under its id (and
// one entity per assembly unit's record below it), gives it the leader and erases the data. The
// conversion writes records (it marks copies of the document record): the whole specification's
// check (SpcSoundness.h) finds the converted specification breaking no rule more often than the
// stored one did (stored data may come with faults, which a reader takes as they stand).

#include "Frame/KySpecification.h"
#include "Frame/SpcNativeCodeUtilities.h"
#include "Frame/TabulonCommands.h"
#include "Specification/SpcSoundness.h"
#include "TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeader.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrGeometry.h>
#include <KyrPtr.h>
#include <SpcEntityObject.h>
#include <afx.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_tabulon_conversion {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

IKySpecNativeCodeUtilities* SetUpOnce() {
  static IKySpecNativeCodeUtilities* utilities = [] {
    kytyp::ResetHost();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(4096);
    gTabulonModule = ::GetModuleHandleW(nullptr);
    AfxSetResourceHandle(gTabulonModule);
    KYRInit();
    IKyObject* object = nullptr;
    gpKyObjManager->createObject(&object, CLSID_KySpecNativeCodeUtilities, 0);
    void* raw = nullptr;
    object->QueryInterface(IID_IKySpecNativeCodeUtilities, &raw);
    object->Release();
    return static_cast<IKySpecNativeCodeUtilities*>(raw);
  }();
  return utilities;
}

std::vector<kyrWorkID> EntityIds() {
  ObjectQuery query;
  query.m_classIds.Add(IID_IKySpecificationObject);
  kyrWorkIDArray ids;
  gpKyObjManager->queryObjects(query, ids);
  return std::vector<kyrWorkID>(ids.GetData(), ids.GetData() + ids.GetSize());
}

std::vector<int> RecordIds(CSpecification* specification) {
  std::vector<int> ids;
  for (KYRPOSITION position = specification->GetFirstRecordPosition(); position;) {
    int id = -1;
    specification->GetNextRecordId(position, id);
    ids.push_back(id);
  }
  return ids;
}

// How often the specification breaks each rule of the whole specification's check.
std::map<SpcRule, int> Faults(CSpecification& specification) {
  std::map<SpcRule, int> count;
  const bool groupB = specification.GetDocumentType() == SPC_DOC_GROUP_B;
  for (const SpcFault& fault : CheckSpecification(specification, SpcCheckScope{}, groupB))
    ++count[fault.rule];
  return count;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_tabulon_conversion, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  IKySpecNativeCodeUtilities* utilities = SetUpOnce();
  const kyrWorkID document = kytyp::NewDocument(u"Older");
  const std::vector<BYTE> bytes(data, data + size);
  kytyp::SetNamedData(document, kSpcDataName, bytes);
  const kyrWorkID leaderId = kytyp::AddPluginObject(kyrWorkID(), CLSID_KySpcLeader);

  std::vector<int> stored;
  std::map<SpcRule, int> storedFaults;
  bool readable = false;
  {
    MComQIPtr<IKyDocument, &IID_IKyDocument> held;
    gpKyDocManager->getActiveDocument(held);
    MObjPtr<CKySpecification> spc;
    spc.Attach(GetDocSpecificationWithoutCreate(held));
    if (spc) {
      readable = true;
      stored = RecordIds(spc);
      storedFaults = Faults(*spc);
    }
  }
  // Old performances stay as they are: the question is declined.
  kywin::PushAnswer(kywin::AnswerKind::MessageBox, IDNO);
  Check(utilities->ConvertDocument(document));
  kywin::ClearAnswers();

  const std::vector<kyrWorkID> entities = EntityIds();
  if (!readable) {
    Check(entities.empty());
    Check(kytyp::NamedData(document, kSpcDataName) == bytes);
  } else {
    Check(!entities.empty());
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, entities[0]);
    MComQIPtr<IKySpecificationObject, &IID_IKySpecificationObject> entity(static_cast<IKyObject*>(object));
    Check(entity && entity->IsActive());
    CSpecification* converted = entity->GetSpecification();
    const std::vector<int> ids = RecordIds(converted);
    for (const auto& [rule, count] : Faults(*converted))
      Check(count <= storedFaults[rule]);
    converted->release();
    for (int id : stored)
      Check(std::find(ids.begin(), ids.end(), id) != ids.end());
    for (size_t i = 1; i < entities.size(); ++i) {
      MObjPtr<IKyObject> below;
      gpKyObjManager->getObject(below, entities[i]);
      MComQIPtr<IKySpecificationObject, &IID_IKySpecificationObject> child(static_cast<IKyObject*>(below));
      kyrWorkID parent;
      Check(child && *child->GetParentId(&parent) == entities[0] && !child->IsActive());
    }
    Check(!kytyp::NamedData(document, kSpcDataName));
    MObjPtr<IKyObject> leaderObject;
    gpKyObjManager->getObject(leaderObject, leaderId);
    MComQIPtr<IKySpcLeader, &IID_IKySpcLeader> leader(static_cast<IKyObject*>(leaderObject));
    kyrWorkID owner;
    leader->GetOwnerId(owner);
    Check(owner == entities[0]);
  }
  // Converted once: a second call changes nothing.
  Check(utilities->ConvertDocument(document));
  Check(EntityIds().size() == entities.size());

  kytyp::CloseDocument(document);
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  return 0;
}

} // namespace fuzz_tabulon_conversion
