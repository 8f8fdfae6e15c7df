// Value operations of the import, notification and pending-change records.
#include "RouteTypes/RouteImportRecords.h"

#include <cmath>

namespace {

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-4; }

} // namespace

PdmsElement& PdmsElement::operator=(const PdmsElement& src) {
  if (this == &src)
    return *this;
  m_nKind = src.m_nKind;
  m_start = src.m_start;
  m_end = src.m_end;
  return *this;
}

PdmsSizedElement& PdmsSizedElement::operator=(const PdmsSizedElement& src) {
  if (this == &src)
    return *this;
  PdmsElement::operator=(src);
  m_dDiameter = src.m_dDiameter;
  m_dWall = src.m_dWall;
  return *this;
}

PdmsBend& PdmsBend::operator=(const PdmsBend& src) {
  if (this == &src)
    return *this;
  PdmsElement::operator=(src);
  m_corner = src.m_corner;
  m_dDiameter = src.m_dDiameter;
  m_dWall = src.m_dWall;
  m_dRadius = src.m_dRadius;
  return *this;
}

PdmsTee& PdmsTee::operator=(const PdmsTee& src) {
  if (this == &src)
    return *this;
  PdmsElement::operator=(src);
  m_outlet = src.m_outlet;
  m_dDiameter = src.m_dDiameter;
  m_dWall = src.m_dWall;
  m_dOutletDiameter = src.m_dOutletDiameter;
  m_dOutletWall = src.m_dOutletWall;
  return *this;
}

PdmsCap& PdmsCap::operator=(const PdmsCap& src) {
  if (this == &src)
    return *this;
  PdmsElement::operator=(src);
  m_dDiameter = src.m_dDiameter;
  return *this;
}

PdmsReducer& PdmsReducer::operator=(const PdmsReducer& src) {
  if (this == &src)
    return *this;
  PdmsElement::operator=(src);
  m_dInletDiameter = src.m_dInletDiameter;
  m_dInletWall = src.m_dInletWall;
  m_dOutletDiameter = src.m_dOutletDiameter;
  m_dOutletWall = src.m_dOutletWall;
  return *this;
}

PdmsNode& PdmsNode::operator=(const PdmsNode& src) {
  if (this == &src)
    return *this;
  m_point = src.m_point;
  m_refs.Copy(src.m_refs);
  m_nRoutePoint = src.m_nRoutePoint;
  return *this;
}

bool PdmsNode::HasPoint(const PdmsNode* node, const PdmsNode* probe) {
  return Near(node->m_point.x, probe->m_point.x) && Near(node->m_point.y, probe->m_point.y) &&
         Near(node->m_point.z, probe->m_point.z);
}

PdmsBranch& PdmsBranch::operator=(const PdmsBranch& src) {
  if (this == &src)
    return *this;
  m_strName = src.m_strName;
  m_tubes.Copy(src.m_tubes);
  m_bends.Copy(src.m_bends);
  m_valves.Copy(src.m_valves);
  m_tees.Copy(src.m_tees);
  m_caps.Copy(src.m_caps);
  m_olets.Copy(src.m_olets);
  m_reducers.Copy(src.m_reducers);
  m_nodes.Copy(src.m_nodes);
  return *this;
}

PdmsBranch::~PdmsBranch() {
  m_nodes.RemoveAll();
  m_reducers.RemoveAll();
  m_olets.RemoveAll();
  m_caps.RemoveAll();
  m_tees.RemoveAll();
  m_valves.RemoveAll();
  m_bends.RemoveAll();
  m_tubes.RemoveAll();
  m_strName.Empty();
}

void* NewPdmsElement(size_t bytes) { return KyrMemNew(bytes, "route", 1780); }

void FreePdmsElement(void* block) { KyrMemDelete(block, "route", 1780); }

RouteNotification& RouteNotification::operator=(const RouteNotification& src) {
  if (this == &src)
    return *this;
  m_llHandle = src.m_llHandle;
  m_nWarning = src.m_nWarning;
  m_idPart = src.m_idPart;
  m_nKind = src.m_nKind;
  m_segments.Copy(src.m_segments);
  return *this;
}

bool RouteNotification::HasHandle(const RouteNotification* item, const RouteNotification* probe) {
  return item->m_llHandle == probe->m_llHandle;
}

void FreeRouteNotification(RouteNotification* item) { delete item; }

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
