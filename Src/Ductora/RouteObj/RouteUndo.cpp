// The route's undo history: steps of point and segment changes, tentative steps of
// geometry backups, undo, redo and rollback.
#include "RouteObj/RouteManager.h"

#include "RouteObj/RouteManagerUtil.h"

namespace {

bool StepIsEmpty(const RouteUndoStep& step) {
  return step.m_points.GetSize() == 0 && step.m_segments.GetSize() == 0 && step.m_pointGeometry.GetSize() == 0 &&
         step.m_segmentGeometry.GetSize() == 0;
}

// Both geometries of one type and, for lines and arcs, the same shape within the tolerance.
bool SameGeometry(const KyrEntityGeometry& a, const KyrEntityGeometry& b) {
  if (a.getType() != b.getType())
    return false;
  KyGePoint3d p1, p2, q1, q2;
  KyGeCircArc3d arcA, arcB;
  if (a.getLine(p1, p2) && b.getLine(q1, q2))
    return p1.isEqualTo(q1, gModuleTol) && p2.isEqualTo(q2, gModuleTol);
  if (a.getArc(arcA) && b.getArc(arcB))
    return arcA.center().isEqualTo(arcB.center(), gModuleTol) &&
           arcA.startPoint().isEqualTo(arcB.startPoint(), gModuleTol) &&
           arcA.endPoint().isEqualTo(arcB.endPoint(), gModuleTol) &&
           arcA.normal().isEqualTo(arcB.normal(), gModuleTol) && IsNearlyEqual(arcA.radius(), arcB.radius(), 1e-4);
  return a == b;
}

} // namespace

void KyRouteManager::TakeState(const RoutingState& state) {
  if (&state != &m_state)
    m_state = state;
  m_bShowDimensions = m_state.m_bShowAllDimensions != 0;
}

void KyRouteManager::ResetOpenStep() {
  m_openStep = RouteUndoStep();
  m_openPointIndex.RemoveAll();
  m_openSegmentIndex.RemoveAll();
}

bool KyRouteManager::BeginUndoStep(const RoutingState& state, bool tentative) {
  if (m_bStepOpen || m_bApplying)
    return false;
  m_bTentative = tentative;
  if (tentative)
    m_savedSubrouteChains = m_subrouteChains;
  else
    m_savedSubrouteChains.RemoveAll();
  ResetOpenStep();
  m_bStepOpen = true;
  TakeState(state);
  return true;
}

bool KyRouteManager::CommitUndoStep() {
  if (!m_bStepOpen)
    return false;
  if (!StepIsEmpty(m_openStep)) {
    if (m_history.GetSize() > m_nHistoryPosition)
      m_history.RemoveAt(m_nHistoryPosition, m_history.GetSize() - m_nHistoryPosition);
    ++m_nHistoryPosition;
    // The open step is given up right after, so its content moves instead of being copied.
    m_history.Add(RouteUndoStep());
    RouteUndoStep& added = m_history.GetData()[m_history.GetSize() - 1];
    added.m_points.Swap(m_openStep.m_points);
    added.m_segments.Swap(m_openStep.m_segments);
    added.m_pointGeometry.Swap(m_openStep.m_pointGeometry);
    added.m_segmentGeometry.Swap(m_openStep.m_segmentGeometry);
    // The history keeps what the step holds, not the room it grew.
    added.m_points.FreeExtra();
    added.m_segments.FreeExtra();
  }
  ResetOpenStep();
  m_bStepOpen = false;
  return true;
}

bool KyRouteManager::RollbackUndoStep(const RoutingState& state) {
  if (!m_bStepOpen)
    return false;
  m_bStepOpen = false;
  if (StepIsEmpty(m_openStep)) {
    m_bTentative = false;
    return true;
  }
  m_bApplying = true;
  TakeState(state);
  if (m_bTentative) {
    // Latest first: a point moved twice in the step ends where it was before the first move.
    for (int i = m_openStep.m_pointGeometry.GetSize() - 1; i >= 0; --i) {
      const GeometryBackup& backup = m_openStep.m_pointGeometry.GetData()[i];
      if (KyRoutePoint* point = FindPoint(backup.m_nObject))
        point->m_geometry = backup.m_old;
    }
    for (int i = m_openStep.m_segmentGeometry.GetSize() - 1; i >= 0; --i) {
      const GeometryBackup& backup = m_openStep.m_segmentGeometry.GetData()[i];
      if (KyRouteSegment* segment = FindSegment(backup.m_nObject))
        segment->m_geometry = backup.m_old;
    }
  } else {
    ApplyStep(m_openStep, false);
  }
  ResetOpenStep();
  m_bApplying = false;
  if (m_bTentative) {
    m_subrouteChains = m_savedSubrouteChains;
    m_savedSubrouteChains.RemoveAll();
    m_bTentative = false;
  } else {
    RebuildGraphics();
  }
  return true;
}

namespace {

void PrefetchBytes(const void* data, size_t bytes) {
  const char* at = static_cast<const char*>(data);
  for (size_t offset = 0; offset < bytes; offset += 64)
    __builtin_prefetch(at + offset);
  if (bytes)
    __builtin_prefetch(at + bytes - 1);
}

template <class T> void PrefetchArray(const KyrArray<T, T>& array) {
  PrefetchBytes(array.GetData(), static_cast<size_t>(array.GetSize()) * sizeof(T));
}

void PrefetchLists(const KyRoutePoint& point) {
  PrefetchArray(point.m_outgoing);
  PrefetchArray(point.m_incoming);
  PrefetchArray(point.m_fittingKinds);
}

// How far ahead the changes of a step are fetched: the stored object's bucket first, then its
// node and the change's lists (once the bucket came in), then the lists of the stored object
// (once its node came in).
constexpr int kBucketAhead = 12;
constexpr int kNodeAhead = 8;
constexpr int kListsAhead = 4;

} // namespace

void KyRouteManager::ApplyStep(const RouteUndoStep& step, bool forward) {
  // A step of thousands of changes is larger than the processor's caches, and so are the
  // route's maps: each change would wait for its stored object, the object's lists and the
  // change's lists in turn, so they are asked for some changes ahead.
  const PointChange* points = step.m_points.GetData();
  const int pointCount = step.m_points.GetSize();
  auto target = [&](int i) -> const KyRoutePoint& { return forward ? points[i].m_after : points[i].m_before; };
  for (int i = 0; i < pointCount; ++i) {
    if (i + kBucketAhead < pointCount)
      m_points.PrefetchBucket(points[i + kBucketAhead].m_nPoint);
    if (i + kNodeAhead < pointCount) {
      m_points.PrefetchChain(points[i + kNodeAhead].m_nPoint);
      PrefetchLists(target(i + kNodeAhead));
    }
    if (i + kListsAhead < pointCount)
      if (const KyRoutePoint* stored = FindPoint(points[i + kListsAhead].m_nPoint)) {
        PrefetchBytes(stored, sizeof(KyRoutePoint));
        PrefetchLists(*stored);
      }
    const PointChange& change = points[i];
    ApplyPointChange(forward ? change.m_before : change.m_after, forward ? change.m_after : change.m_before);
  }
  const SegmentChange* segments = step.m_segments.GetData();
  const int segmentCount = step.m_segments.GetSize();
  for (int i = 0; i < segmentCount; ++i) {
    if (i + kBucketAhead < segmentCount)
      m_segments.PrefetchBucket(segments[i + kBucketAhead].m_nSegment);
    if (i + kNodeAhead < segmentCount)
      m_segments.PrefetchChain(segments[i + kNodeAhead].m_nSegment);
    if (i + kListsAhead < segmentCount)
      if (const KyRouteSegment* stored = FindSegment(segments[i + kListsAhead].m_nSegment))
        PrefetchBytes(stored, sizeof(KyRouteSegment));
    const SegmentChange& change = segments[i];
    ApplySegmentChange(forward ? change.m_before : change.m_after, forward ? change.m_after : change.m_before);
  }
}

bool KyRouteManager::Undo(const RoutingState& state) {
  if (m_nHistoryPosition <= 0 || m_bApplying)
    return false;
  if (m_bStepOpen)
    RollbackUndoStep(state);
  TakeState(state);
  m_bApplying = true;
  ApplyStep(m_history.GetData()[m_nHistoryPosition - 1], false);
  --m_nHistoryPosition;
  m_bApplying = false;
  RebuildGraphics();
  return true;
}

bool KyRouteManager::Redo(const RoutingState& state) {
  if (m_nHistoryPosition >= m_history.GetSize() || m_bApplying)
    return false;
  if (m_bStepOpen)
    RollbackUndoStep(state);
  TakeState(state);
  m_bApplying = true;
  ApplyStep(m_history.GetData()[m_nHistoryPosition], true);
  ++m_nHistoryPosition;
  m_bApplying = false;
  RebuildGraphics();
  return true;
}

bool KyRouteManager::ClearUndoHistory() {
  m_history.RemoveAll();
  m_nHistoryPosition = 0;
  m_bStepOpen = false;
  m_bApplying = false;
  ResetOpenStep();
  return true;
}

namespace {

// Appends a default element in place, the array growing by its own size so that long
// steps are not copied again and again.
template <class A> int AppendInPlace(A& array) {
  const int size = array.GetSize();
  array.SetSize(size + 1, size < 64 ? 64 : size);
  return size;
}

} // namespace

int KyRouteManager::BeginPointChange(int id, const KyRoutePoint* before) {
  if (!m_bStepOpen)
    return -1;
  if (const int* index = m_openPointIndex.Lookup(id))
    return *index;
  const int index = AppendInPlace(m_openStep.m_points);
  PointChange& change = m_openStep.m_points.GetData()[index];
  change.m_nPoint = id;
  if (before) {
    change.m_before = *before;
    change.m_before.DetachGraphics();
  }
  m_openPointIndex.SetAt(id, index);
  return index;
}

void KyRouteManager::EndPointChange(int index, const KyRoutePoint* after) {
  if (index < 0)
    return;
  KyRoutePoint& held = m_openStep.m_points.GetData()[index].m_after;
  if (after)
    held = *after;
  else
    held = KyRoutePoint();
  held.DetachGraphics();
}

int KyRouteManager::BeginSegmentChange(int id, const KyRouteSegment* before) {
  if (!m_bStepOpen)
    return -1;
  if (const int* index = m_openSegmentIndex.Lookup(id))
    return *index;
  const int index = AppendInPlace(m_openStep.m_segments);
  SegmentChange& change = m_openStep.m_segments.GetData()[index];
  change.m_nSegment = id;
  if (before) {
    change.m_before = *before;
    change.m_before.DetachGraphics();
  }
  m_openSegmentIndex.SetAt(id, index);
  return index;
}

void KyRouteManager::EndSegmentChange(int index, const KyRouteSegment* after) {
  if (index < 0)
    return;
  KyRouteSegment& held = m_openStep.m_segments.GetData()[index].m_after;
  if (after)
    held = *after;
  else
    held = KyRouteSegment();
  held.DetachGraphics();
}

bool KyRouteManager::RecordPointChange(const PointChange& change) {
  const int index = BeginPointChange(change.m_nPoint, &change.m_before);
  EndPointChange(index, &change.m_after);
  return index >= 0;
}

bool KyRouteManager::RecordSegmentChange(const SegmentChange& change) {
  const int index = BeginSegmentChange(change.m_nSegment, &change.m_before);
  EndSegmentChange(index, &change.m_after);
  return index >= 0;
}

bool KyRouteManager::ApplyPointChange(const KyRoutePoint& from, const KyRoutePoint& to) {
  if (!m_bApplying || m_bStepOpen)
    return false;
  KyRoutePoint* stored = nullptr;
  if (from.m_nId == -1) {
    if (to.m_nId == -1)
      return false;
    KyRoutePoint copy(to);
    copy.DetachGraphics();
    if (KyRoutePoint* old = FindPoint(to.m_nId))
      ErasePointGraphics(*old);
    m_points.SetAt(to.m_nId, copy);
    SetModified();
    stored = FindPoint(to.m_nId);
  } else if (to.m_nId == -1) {
    DeletePoint(from.m_nId);
    SetModified();
    return true;
  } else {
    if (from.m_nId != to.m_nId)
      return false;
    stored = FindPoint(to.m_nId);
    if (!stored)
      return false;
    KyGePoint3d oldPosition, newPosition;
    stored->m_geometry.getPoint(oldPosition);
    to.m_geometry.getPoint(newPosition);
    stored->m_geometry = to.m_geometry;
    stored->m_idRefA = to.m_idRefA;
    stored->m_idRefB = to.m_idRefB;
    stored->m_xAxis = to.m_xAxis;
    stored->m_yAxis = to.m_yAxis;
    stored->m_zAxis = to.m_zAxis;
    stored->m_outgoing = to.m_outgoing;
    stored->m_incoming = to.m_incoming;
    stored->m_dwFlags = to.m_dwFlags;
    // A merge empties the kept point's fitting kinds: undoing it gives them back.
    stored->m_fittingKinds = to.m_fittingKinds;
    if (!oldPosition.isEqualTo(newPosition, gModuleTol))
      SetModified();
  }
  if (!stored)
    return false;
  stored->m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_HIGHLIGHT | KYRROUTE_SUBROUTE);
  if (stored->m_pGraphics) {
    UpdateObjectGeometry(stored);
    if (stored->m_pAxesGraphics)
      UpdatePointAxesGeometry(stored);
    if (stored->m_pMarkerGraphics)
      UpdateFittingMarkerGeometry(stored);
  }
  UpdatePointGraphics(stored, true);
  ShowPointAxesGraphics(stored, m_state.m_bShowAllUcs != 0);
  ShowFittingMarkerGraphics(stored, m_bShowFittingMarkers, 1);
  return true;
}

bool KyRouteManager::ApplySegmentChange(const KyRouteSegment& from, const KyRouteSegment& to) {
  if (!m_bApplying || m_bStepOpen)
    return false;
  KyRouteSegment* stored = nullptr;
  if (from.m_nId == -1) {
    if (to.m_nId == -1)
      return false;
    KyRouteSegment copy(to);
    copy.DetachGraphics();
    if (KyRouteSegment* old = FindSegment(to.m_nId))
      EraseSegmentGraphics(*old);
    m_segments.SetAt(to.m_nId, copy);
    SetModified();
    m_createdSegments.Add(to.m_nId);
    stored = FindSegment(to.m_nId);
  } else if (to.m_nId == -1) {
    DeleteSegment(from.m_nId);
    SetModified();
    return true;
  } else {
    if (from.m_nId != to.m_nId)
      return false;
    const int type = to.m_geometry.getType();
    if (from.m_geometry.getType() != type || (type != KYRGEOM_LINE && type != KYRGEOM_ARC))
      return false;
    stored = FindSegment(to.m_nId);
    if (!stored)
      return false;
    if (!SameGeometry(stored->m_geometry, to.m_geometry)) {
      SetModified();
      m_changedSegments.Add(to.m_nId);
    }
    stored->m_geometry = to.m_geometry;
    stored->m_idRefA = to.m_idRefA;
    stored->m_idRefB = to.m_idRefB;
    stored->m_nStart = to.m_nStart;
    stored->m_nEnd = to.m_nEnd;
    stored->m_dwFlags = to.m_dwFlags;
  }
  if (!stored)
    return false;
  stored->m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_HIGHLIGHT | KYRROUTE_SUBROUTE);
  if (stored->m_pGraphics)
    UpdateObjectGeometry(stored);
  UpdateSegmentGraphics(stored, true);
  UpdateSegmentDimensionGraphics(stored->m_nId);
  return true;
}
