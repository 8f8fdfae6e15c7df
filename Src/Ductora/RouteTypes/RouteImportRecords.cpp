// Value operations of the notification and pending-change records.
#include "RouteTypes/RouteImportRecords.h"

#include <cmath>

RouteNotification& RouteNotification::operator=(const RouteNotification& src) {
  if (this == &src)
    return *this;
  m_llHandle = src.m_llHandle;
  m_dwKind = src.m_dwKind;
  m_nElementKind = src.m_nElementKind;
  m_idObject = src.m_idObject;
  m_segments.Copy(src.m_segments);
  return *this;
}

bool RouteNotification::HasHandle(const RouteNotification* item, const RouteNotification* probe) {
  // Just the handle counts, so a probe for an array search needs no other field filled in.
  return item->m_llHandle == probe->m_llHandle;
}

void FreeRouteNotification(RouteNotification* item) { delete item; }

// The copy constructor also runs through here, so a field left out of this list would arrive in
// copies with its default value.
RouteChangeRecord& RouteChangeRecord::operator=(const RouteChangeRecord& src) {
  if (this == &src)
    return *this;
  m_idRoute = src.m_idRoute;
  m_idPart = src.m_idPart;
  m_nFlags = src.m_nFlags;
  m_dDiameter = src.m_dDiameter;
  m_dWall = src.m_dWall;
  m_dPassage = src.m_dPassage;
  m_firstPoint = src.m_firstPoint;
  m_firstDirection = src.m_firstDirection;
  m_secondPoint = src.m_secondPoint;
  m_secondDirection = src.m_secondDirection;
  return *this;
}

bool RouteChangeRecord::IsSameRoute(const RouteChangeRecord* record, const RouteChangeRecord* other) {
  return record->m_idRoute == other->m_idRoute;
}

bool QueueRouteChange(PendingRouteChanges& pending, const RouteChangeRecord& change) {
  int index = -1;
  if (!pending.Find(change, index)) {
    pending.Add(change);
    return true;
  }
  // A later change of the same route: dropping it would apply stale sizes or ends.
  RouteChangeRecord& kept = pending[index];
  kept.m_nFlags |= change.m_nFlags;
  // The tests look at the new change's flags, not at the merged ones: merged bits would also let
  // its unset fields overwrite values queued earlier. A size change (1) followed by a first-end
  // change (2) ends with flags 3, the queued sizes and the new first end.
  if (change.m_nFlags & kRouteChangeSize) {
    kept.m_dDiameter = change.m_dDiameter;
    kept.m_dWall = change.m_dWall;
    kept.m_dPassage = change.m_dPassage;
  }
  if (change.m_nFlags & kRouteChangeFirstEnd) {
    kept.m_firstPoint = change.m_firstPoint;
    kept.m_firstDirection = change.m_firstDirection;
  }
  if (change.m_nFlags & kRouteChangeSecondEnd) {
    kept.m_secondPoint = change.m_secondPoint;
    kept.m_secondDirection = change.m_secondDirection;
  }
  return false;
}
