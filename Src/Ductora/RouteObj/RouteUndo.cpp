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
  m_openStep.GiveBlocksTo(m_spareChanges);
  m_openStep = RouteUndoStep();
  m_openPointIndex.Clear();
  m_openSegmentIndex.Clear();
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
    if (m_history.GetSize() > m_nHistoryPosition) {
      // The next steps fill the blocks of the dropped ones.
      for (int i = m_nHistoryPosition; i < m_history.GetSize(); ++i)
        m_history.GetData()[i].GiveBlocksTo(m_spareChanges);
      m_history.RemoveAt(m_nHistoryPosition, m_history.GetSize() - m_nHistoryPosition);
    }
    ++m_nHistoryPosition;
    // The open step is given up right after, so its content moves instead of being copied.
    m_history.Add(RouteUndoStep());
    RouteUndoStep& added = m_history.GetData()[m_history.GetSize() - 1];
    added.m_points.Swap(m_openStep.m_points);
    added.m_segments.Swap(m_openStep.m_segments);
    added.m_pointsBefore.Swap(m_openStep.m_pointsBefore);
    added.m_segmentsBefore.Swap(m_openStep.m_segmentsBefore);
    added.m_pointGeometry.Swap(m_openStep.m_pointGeometry);
    added.m_segmentGeometry.Swap(m_openStep.m_segmentGeometry);
    // The history keeps what the step holds, not the room it grew.
    added.m_points.FreeExtra();
    added.m_segments.FreeExtra();
    added.m_pointsBefore.FreeExtra();
    added.m_segmentsBefore.FreeExtra();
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
    ApplyStep(m_openStep, false, true);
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

// How far ahead the changes of a step are fetched: the table slot of the stored object
// first, then the stored object itself (once its slot came in), then what a point's id
// lists hold (once the point came in).
constexpr int kSlotAhead = 8;
constexpr int kObjectAhead = 4;
constexpr int kListsAhead = 2;

// Asks for the memory of the point's three id lists, which lie apart from the point.
void PrefetchLists(const KyRoutePoint* point) {
  if (!point)
    return;
  for (const KyrIntArray* list : {&point->m_outgoing, &point->m_incoming, &point->m_fittingKinds})
    if (const int* ids = list->GetData())
      __builtin_prefetch(ids);
}

} // namespace

void KyRouteManager::ApplyStep(const RouteUndoStep& step, bool forward, bool keepDisplay) {
  // A step of thousands of changes is larger than the processor's caches, and so is the
  // route: each change would wait for its stored object in turn, so they are asked for
  // some changes ahead.
  static const RoutePointState kNoPoint;
  static const RouteSegmentState kNoSegment;
  const int pointCount = step.m_points.GetSize();
  for (int i = 0; i < pointCount; ++i) {
    if (i + kSlotAhead < pointCount)
      m_points.PrefetchSlot(step.m_points[i + kSlotAhead].m_nPoint);
    if (i + kObjectAhead < pointCount)
      m_points.Prefetch(step.m_points[i + kObjectAhead].m_nPoint);
    if (i + kListsAhead < pointCount)
      PrefetchLists(FindPoint(step.m_points[i + kListsAhead].m_nPoint));
    const PointChangeRecord& change = step.m_points[i];
    const RoutePointState& before = change.m_nBefore >= 0 ? step.m_pointsBefore[change.m_nBefore] : kNoPoint;
    ApplyPointState(forward ? before : change.m_after, forward ? change.m_after : before, keepDisplay);
  }
  const int segmentCount = step.m_segments.GetSize();
  for (int i = 0; i < segmentCount; ++i) {
    if (i + kSlotAhead < segmentCount)
      m_segments.PrefetchSlot(step.m_segments[i + kSlotAhead].m_nSegment);
    if (i + kObjectAhead < segmentCount)
      m_segments.Prefetch(step.m_segments[i + kObjectAhead].m_nSegment);
    const SegmentChangeRecord& change = step.m_segments[i];
    const RouteSegmentState& before = change.m_nBefore >= 0 ? step.m_segmentsBefore[change.m_nBefore] : kNoSegment;
    ApplySegmentState(forward ? before : change.m_after, forward ? change.m_after : before, keepDisplay);
  }
}

bool KyRouteManager::Undo(const RoutingState& state) {
  if (m_nHistoryPosition <= 0 || m_bApplying)
    return false;
  if (m_bStepOpen)
    RollbackUndoStep(state);
  TakeState(state);
  // Bringing the dimensions up to date resets their modes: the one being edited keeps the
  // mode chosen for it, and the selection its chains, as after the edit itself.
  const int edited = EditedDimensionMode();
  m_bApplying = true;
  ApplyStep(m_history.GetData()[m_nHistoryPosition - 1], false);
  --m_nHistoryPosition;
  m_bApplying = false;
  RebuildGraphics();
  KeepEditedDimensionMode(edited);
  RefreshSubrouteSnapshots();
  return true;
}

bool KyRouteManager::Redo(const RoutingState& state) {
  if (m_nHistoryPosition >= m_history.GetSize() || m_bApplying)
    return false;
  if (m_bStepOpen)
    RollbackUndoStep(state);
  TakeState(state);
  // Bringing the dimensions up to date resets their modes: the one being edited keeps the
  // mode chosen for it, and the selection its chains, as after the edit itself.
  const int edited = EditedDimensionMode();
  m_bApplying = true;
  ApplyStep(m_history.GetData()[m_nHistoryPosition], true);
  ++m_nHistoryPosition;
  m_bApplying = false;
  RebuildGraphics();
  KeepEditedDimensionMode(edited);
  RefreshSubrouteSnapshots();
  return true;
}

bool KyRouteManager::ClearUndoHistory() {
  m_history.RemoveAll();
  m_nHistoryPosition = 0;
  m_bStepOpen = false;
  m_bApplying = false;
  ResetOpenStep();
  m_spareChanges.Release();
  return true;
}

int KyRouteManager::BeginPointChange(int id, const KyRoutePoint* before) {
  if (!m_bStepOpen)
    return -1;
  if (const int known = m_openPointIndex.Lookup(id); known >= 0)
    return known;
  const int index = m_openStep.m_points.AppendDefault(&m_spareChanges.m_points);
  PointChangeRecord& change = m_openStep.m_points[index];
  change.m_nPoint = id;
  if (before) {
    change.m_nBefore = m_openStep.m_pointsBefore.AppendDefault(&m_spareChanges.m_pointsBefore);
    m_openStep.m_pointsBefore[change.m_nBefore].Assign(*before);
  }
  m_openPointIndex.Set(id, index);
  return index;
}

void KyRouteManager::EndPointChange(int index, const KyRoutePoint* after) {
  if (after)
    NoteShownPoint(after->m_nId);
  if (index < 0)
    return;
  RoutePointState& held = m_openStep.m_points[index].m_after;
  if (after)
    held.Assign(*after);
  else
    held = RoutePointState();
}

int KyRouteManager::BeginSegmentChange(int id, const KyRouteSegment* before) {
  if (!m_bStepOpen)
    return -1;
  if (const int known = m_openSegmentIndex.Lookup(id); known >= 0)
    return known;
  const int index = m_openStep.m_segments.AppendDefault(&m_spareChanges.m_segments);
  SegmentChangeRecord& change = m_openStep.m_segments[index];
  change.m_nSegment = id;
  if (before) {
    change.m_nBefore = m_openStep.m_segmentsBefore.AppendDefault(&m_spareChanges.m_segmentsBefore);
    m_openStep.m_segmentsBefore[change.m_nBefore].Assign(*before);
  }
  m_openSegmentIndex.Set(id, index);
  return index;
}

void KyRouteManager::EndSegmentChange(int index, const KyRouteSegment* after) {
  if (after)
    NoteShownSegment(after->m_nId);
  if (index < 0)
    return;
  RouteSegmentState& held = m_openStep.m_segments[index].m_after;
  if (after)
    held.Assign(*after);
  else
    held = RouteSegmentState();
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
  return ApplyPointState(RoutePointState(from), RoutePointState(to));
}

bool KyRouteManager::ApplyPointState(const RoutePointState& from, const RoutePointState& to, bool keepDisplay) {
  if (!m_bApplying || m_bStepOpen)
    return false;
  KyRoutePoint* stored = nullptr;
  if (from.m_nId == -1) {
    if (to.m_nId == -1)
      return false;
    KyRoutePoint copy;
    to.CopyTo(copy);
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
    to.m_geometry.CopyTo(stored->m_geometry);
    stored->m_idRefA = to.m_idRefA;
    stored->m_idRefB = to.m_idRefB;
    stored->m_xAxis = to.m_xAxis;
    stored->m_yAxis = to.m_yAxis;
    stored->m_zAxis = to.m_zAxis;
    // A merge empties the kept point's fitting kinds: undoing it gives them back.
    to.m_lists.CopyTo(stored->m_outgoing, stored->m_incoming, stored->m_fittingKinds);
    stored->m_dwFlags = to.m_dwFlags;
    if (!oldPosition.isEqualTo(newPosition, gModuleTol))
      SetModified();
  }
  if (!stored)
    return false;
  NoteShownPoint(stored->m_nId);
  if (!keepDisplay)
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
  return ApplySegmentState(RouteSegmentState(from), RouteSegmentState(to));
}

bool KyRouteManager::ApplySegmentState(const RouteSegmentState& from, const RouteSegmentState& to, bool keepDisplay) {
  if (!m_bApplying || m_bStepOpen)
    return false;
  KyRouteSegment* stored = nullptr;
  if (from.m_nId == -1) {
    if (to.m_nId == -1)
      return false;
    KyRouteSegment copy;
    to.CopyTo(copy);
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
    KyrEntityGeometry geometry;
    to.m_geometry.CopyTo(geometry);
    if (!SameGeometry(stored->m_geometry, geometry)) {
      SetModified();
      m_changedSegments.Add(to.m_nId);
    }
    stored->m_geometry = geometry;
    stored->m_idRefA = to.m_idRefA;
    stored->m_idRefB = to.m_idRefB;
    stored->m_nStart = to.m_nStart;
    stored->m_nEnd = to.m_nEnd;
    stored->m_dwFlags = to.m_dwFlags;
  }
  if (!stored)
    return false;
  NoteShownSegment(stored->m_nId);
  if (!keepDisplay)
    stored->m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_HIGHLIGHT | KYRROUTE_SUBROUTE);
  if (stored->m_pGraphics)
    UpdateObjectGeometry(stored);
  UpdateSegmentGraphics(stored, true);
  UpdateSegmentDimensionGraphics(stored->m_nId);
  return true;
}
