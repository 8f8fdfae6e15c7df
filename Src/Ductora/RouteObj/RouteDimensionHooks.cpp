// Where the route's dimensions hook into editing, undo and the preview. The dimensions
// themselves are not built yet: until they are, these only consume the lists of segments
// created, changed and deleted since the last rebuild, so that the lists do not grow
// without end, and report that they did nothing else (false) where an answer is asked.
#include "RouteObj/RouteManager.h"

bool KyRouteManager::RebuildGraphics() {
  m_createdSegments.RemoveAll();
  m_changedSegments.RemoveAll();
  m_deletedSegments.RemoveAll();
  return true;
}

bool KyRouteManager::CreatePointDimensions(int) { return false; }
bool KyRouteManager::CreateBendDimension(int) { return false; }
bool KyRouteManager::UpdateSegmentDimensionGraphics(int) { return false; }
bool KyRouteManager::UpdateSegmentDimensions(int) { return false; }
bool KyRouteManager::RefreshDimension(RouteDimension&) { return false; }
bool KyRouteManager::UpdateDimensionColour(int) { return false; }
