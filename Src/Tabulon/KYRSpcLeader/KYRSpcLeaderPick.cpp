// The editor reactor's leader pick (SpcEditorBridge.h): an existing leader picked in the drawing,
// or a new one placed with the leader maker and written into the specification.

#include "Frame/SpcEditorBridge.h"
#include "Frame/TabulonModule.h"
#include "KYRSpcLeader/KYRSpcLeaderMaker.h"
#include "resource.h"

#include <ISpcBase.h>
#include <KyManagers.h>
#include <KyrPtr.h>
#include <afx.h>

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
  CSpcLeaderMaker maker{kyrWorkID()};
  if (!maker.Run(1) || kyrIsNullWorkID(maker.GetPickedId()))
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
