#include "Editor/SpcLeaderAttach.h"

#include "Specification/SpcFields.h"
#include "Specification/Specification.h"

#include <KyManagers.h>

namespace {

bool ShownElsewhere(CSpecification& specification, int recordId) {
  LONG_PTR at = specification.GetFirstObjectLinkPosition();
  for (int n = specification.GetObjectLinkCount(); at && n > 0; --n) {
    ObjectLink link;
    specification.GetNextObjectLink(at, link);
    for (int e = 0; e < link.items.GetSize(); ++e)
      if (link.items[e].bShown && specification.GetObjectLinkRecordId(link, e) == recordId)
        return true;
  }
  return false;
}

} // namespace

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
    // A new leader placed on a part has the part's position, awaiting its record (the part's source
    // link has none yet): the record is the part's, as the record a new leader's editor makes is.
    // Elsewhere the record joins as an entry of its own.
    int awaiting = -1;
    SourceLink source;
    for (int e = 0; createNew && e < link.items.GetSize() && awaiting < 0; ++e)
      if (specification->GetObjectLinkRecordId(link, e) == -1 && !link.items[e].sourceKey.IsEmpty() &&
          specification->GetSourceLink(link.items[e].sourceKey, source) && source.nRecordId == -1)
        awaiting = e;
    // The leader shows the record (its number, once numbered) unless another entry shows it
    // already, as the stored links mark such duplicates.
    const int shown = ShownElsewhere(*specification, recordId) ? 0 : 1;
    if (awaiting >= 0) {
      source.nRecordId = recordId;
      specification->SetSourceLink(source);
      link.items[awaiting].nRecordId = recordId;
      link.items[awaiting].bShown = shown;
    } else {
      ObjectLinkItem item;
      item.nRecordId = recordId;
      item.bShown = shown;
      link.items.Add(item);
    }
    specification->SetObjectLink(link);
  }
  return true;
}
