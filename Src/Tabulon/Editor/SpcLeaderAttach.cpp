#include "Editor/SpcLeaderAttach.h"

#include "Specification/SpcFields.h"
#include "Specification/Specification.h"

#include <KyManagers.h>

bool AttachRecordToLeader(CSpecification* specification, int recordId, const KYRVariant& leaderId, bool createNew) {
  IRecord* record = specification ? specification->GetRecord(recordId) : nullptr;
  if (!record)
    return false;
  ObjectLink link;
  const bool linked = specification->GetObjectLink(leaderId, link) != 0;
  // A picked leader the specification does not know would get the Position and no entry: the
  // record would claim a leader that never shows it.
  if (!createNew && !linked) {
    if (gpKyContext)
      gpKyContext->logMessage(u"Warning! The picked leader has no link in the specification; the record is left as "
                              u"it was.");
    return false;
  }
  KYRVariant position;
  const bool hasPosition = record->GetValue(SPC_FIELD_POSITION, position) && !position.IsEmpty();
  if (createNew || !hasPosition || position.GetInt() < 0)
    record->SetValue(SPC_FIELD_POSITION, KYRVariant(LONG{0}));
  if (linked) {
    ObjectLinkItem item;
    item.nRecordId = recordId;
    link.items.Add(item);
    specification->SetObjectLink(link);
  }
  return true;
}
