// Editing of the route's points and segments, and the questions the routing command and
// the dimension edits ask about them. Every change is recorded in the open undo step.
#include "RouteObj/RouteManager.h"

#include "RouteObj/RouteManagerUtil.h"
#include "PipeTools/PipeGeometry.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

bool Contains(const KyrIntArray& ids, int id) {
  for (int i = 0; i < ids.GetSize(); ++i)
    if (ids.GetData()[i] == id)
      return true;
  return false;
}

// Removes the first occurrence; false when absent.
bool RemoveId(KyrIntArray& ids, int id) {
  for (int i = 0; i < ids.GetSize(); ++i)
    if (ids.GetData()[i] == id) {
      ids.RemoveAt(i);
      return true;
    }
  return false;
}

// The geometry's two ends (line ends, or arc start and end); false for other types.
bool GeometryEnds(const KyrEntityGeometry& geometry, KyGePoint3d& start, KyGePoint3d& end) {
  if (geometry.getLine(start, end))
    return true;
  KyGeCircArc3d arc;
  if (!geometry.getArc(arc))
    return false;
  start = arc.startPoint();
  end = arc.endPoint();
  return true;
}

// Stored objects hold the route's coordinates, so this position is in them too. Comparing it with
// a caller's world position needs m_worldToRoute or m_routeToWorld first.
KyGePoint3d Position(const KyRouteObject& object) {
  KyGePoint3d position;
  object.m_geometry.getPoint(position);
  return position;
}

} // namespace

// Tests run from cheap to specific: the base, then the shape as point, line or arc in turn, and
// the first failing test names the fault. Distances are judged as given, so the geometry and the
// place must share one coordinate system; the callers here pass world coordinates.
RouteGeometryFault RouteGeometryCheck(const KyrEntityGeometry& geometry, const RouteGeometryPlace& place) {
  using Fault = RouteGeometryFault;
  constexpr double kApart = 1e-4;
  if (!WithinDrawingReach(place.base))
    return Fault::BaseBeyondReach;
  // A segment's ends meet its points, when the points are given.
  const auto endsAtPoints = [&place](const KyGePoint3d& a, const KyGePoint3d& b) {
    // An end left unset in the place is not tested at all, which is how a point, or a segment
    // whose point is not found, goes through without this check.
    if (place.start && !RouteJoins(a, *place.start))
      return Fault::StartOffPoint;
    if (place.end && !RouteJoins(b, *place.end))
      return Fault::EndOffPoint;
    return Fault::None;
  };
  KyGePoint3d a, b;
  if (geometry.getPoint(a))
    return WithinDrawingReach(a) ? Fault::None : Fault::BeyondReach;
  if (geometry.getLine(a, b)) {
    if (!WithinDrawingReach(a) || !WithinDrawingReach(b))
      return Fault::BeyondReach;
    // Written as a negated "greater than" so that a NaN distance, for which each ordered
    // comparison is false, also counts as no length. A line from (0,0,0) to (0.00005,0,0) is
    // refused, one of length 0.001 passes.
    if (!(a.distanceTo(b) > kApart))
      return Fault::NoLength;
    return endsAtPoints(a, b);
  }
  KyGeCircArc3d arc;
  if (!geometry.getArc(arc))
    return Fault::NoShape;
  const KyGePoint3d centre = arc.center();
  const double r = arc.radius();
  a = arc.startPoint();
  b = arc.endPoint();
  if (!WithinDrawingReach(centre) || !WithinDrawingReach(a) || !WithinDrawingReach(b))
    return Fault::BeyondReach;
  // Radius and chord are both tested. An arc whose start and end coincide has a zero chord and is
  // refused, even when its radius is large.
  if (!(r > kApart) || !(a.distanceTo(b) > kApart))
    return Fault::NoLength;
  return endsAtPoints(a, b);
}

KyrEntityGeometry KyRouteManager::ReadBack(const KyrEntityGeometry& world) const {
  // Stored in the route's coordinates, read in the world's: what the store judges is what every
  // reader gets, not the caller's geometry a rounding away from it (an end just within the
  // tolerance of its point could lie just beyond it once read).
  KyrEntityGeometry geometry = world;
  geometry.transformBy(m_worldToRoute);
  geometry.transformBy(m_routeToWorld);
  return geometry;
}

// Gathers in world coordinates what RouteGeometryCheck needs for a segment. An id without a point
// leaves its end unset and so untested; AddSegment and SetSegment therefore make sure both points
// exist before they rely on the verdict.
RouteGeometryPlace KyRouteManager::SegmentPlace(int start, int end) const {
  RouteGeometryPlace place;
  place.base = m_origin;
  if (const KyRoutePoint* point = FindPoint(start))
    place.start = WorldPosition(*point);
  if (const KyRoutePoint* point = FindPoint(end))
    place.end = WorldPosition(*point);
  return place;
}

bool KyRouteManager::EndsMatch(const KyrEntityGeometry& routeGeometry, const KyGePoint3d& start,
                               const KyGePoint3d& end) const {
  // Both sides are carried to the world before the comparison, so RouteJoins applies its tolerance
  // to world distances whatever scale or skew the route's axes have. The arguments come in route
  // coordinates.
  KyrEntityGeometry world = routeGeometry;
  world.transformBy(m_routeToWorld);
  KyGePoint3d s, e;
  if (!GeometryEnds(world, s, e))
    return false;
  return RouteJoins(s, m_routeToWorld * start) && RouteJoins(e, m_routeToWorld * end);
}

// ---- Points ----

// Whether the point, stored in the route's coordinates, reads back where it was given: a base
// whose axes all but span no space (a skew of 1e-15) keeps positions the doubles cannot carry back.
bool KyRouteManager::ReadsBackAt(const KyrEntityGeometry& world) const {
  KyGePoint3d given, back;
  // Geometry that is not a point passes here, since there is no position to compare; its shape is
  // judged by the sound check the callers make alongside.
  return !world.getPoint(given) || (ReadBack(world).getPoint(back) && RouteJoins(given, back));
}

// Takes a point in world coordinates and stores a copy in the route's. All refusals come before
// the first change, so a false return leaves the store, the counter and the undo step as they
// were.
bool KyRouteManager::AddPoint(KyRoutePoint& point) {
  if (!RouteGeometrySound(point.m_geometry, RouteGeometryPlace{m_origin, {}, {}}) || !ReadsBackAt(point.m_geometry))
    return false;
  // The counter comes from the stored route: at the highest int it has no id left to hand out.
  if (m_nIdCounter == std::numeric_limits<int>::max())
    return false;
  // The new id is written into the caller's record as well, which is how the caller learns it. The
  // record's geometry stays in world coordinates; only the stored copy is converted.
  point.m_nId = m_nIdCounter++;
  // A null record at the beginning of a change means the object did not exist before; a null at
  // the end, as in DeletePoint, means it no longer exists.
  const int change = BeginPointChange(point.m_nId, nullptr);
  KyRoutePoint& stored = m_points[point.m_nId];
  stored = point;
  stored.DetachGraphics();
  PointToRoute(stored);
  EndPointChange(change, &stored);
  SetModified();
  return true;
}

bool KyRouteManager::GetPoint(int id, KyRoutePoint& point) const {
  const KyRoutePoint* stored = FindPoint(id);
  if (!stored)
    return false;
  // The conversion works on the caller's copy, so the stored record keeps its route coordinates.
  point = *stored;
  PointToWorld(point);
  return true;
}

// Replaces the geometry, axes, segment lists and flags of a point; its id and references stay.
// While a tentative step is open only the geometry is taken, and the rest of the given record is
// ignored.
bool KyRouteManager::SetPoint(int id, const KyRoutePoint& point) {
  KyRoutePoint* stored = FindPoint(id);
  if (!stored)
    return false;
  KyrEntityGeometry geometry = point.m_geometry;
  geometry.transformBy(m_worldToRoute);
  // A point read from a stored route stays where it was; only a new place is held to the whole
  // shape.
  KyGePoint3d at;
  // Two ways to pass: the new place is sound and survives the round trip, or it equals the stored
  // position within gModuleTol. The second lets a caller change the flags or axes of a point whose
  // stored place would fail the first.
  if ((!RouteGeometrySound(point.m_geometry, RouteGeometryPlace{m_origin, {}, {}}) || !ReadsBackAt(point.m_geometry)) &&
      !(geometry.getPoint(at) && at.isEqualTo(Position(*stored), gModuleTol)))
    return false;
  if (m_bStepOpen && m_bTentative) {
    // The backup holds the old and the new geometry, so it must be added before the stored one is
    // overwritten. The early return also skips the graphics updates and SetModified.
    m_openStep.m_pointGeometry.Add(GeometryBackup{id, stored->m_geometry, geometry});
    stored->m_geometry = geometry;
    return true;
  }
  const int change = BeginPointChange(id, stored);
  // Taken before the geometry is overwritten, because the test below compares old and new position
  // to decide whether the graphics need moving.
  const KyGePoint3d oldPosition = Position(*stored);
  stored->m_geometry = geometry;
  stored->m_xAxis = m_worldToRoute * point.m_xAxis;
  stored->m_yAxis = m_worldToRoute * point.m_yAxis;
  stored->m_zAxis = m_worldToRoute * point.m_zAxis;
  stored->m_outgoing = point.m_outgoing;
  stored->m_incoming = point.m_incoming;
  stored->m_dwFlags = point.m_dwFlags;
  EndPointChange(change, stored);
  if (!oldPosition.isEqualTo(Position(*stored), gModuleTol)) {
    UpdateObjectGeometry(stored);
    UpdatePointAxesGeometry(stored);
    UpdateFittingMarkerGeometry(stored);
    SetModified();
  }
  return true;
}

bool KyRouteManager::SetPointAxes(int id, const KyGeVector3d& xAxis, const KyGeVector3d& yAxis,
                                  const KyGeVector3d& zAxis) {
  KyRoutePoint* stored = FindPoint(id);
  if (!stored)
    return false;
  const int change = BeginPointChange(id, stored);
  stored->m_xAxis = m_worldToRoute * xAxis;
  stored->m_yAxis = m_worldToRoute * yAxis;
  stored->m_zAxis = m_worldToRoute * zAxis;
  EndPointChange(change, stored);
  UpdatePointAxesGeometry(stored);
  // The axes are drawn anew only as the global switch for showing them allows; a changed axis does
  // not make them visible by itself.
  ShowPointAxesGraphics(stored, m_state.m_bShowAllUcs != 0);
  return true;
}

bool KyRouteManager::SetPointReferences(int id, const kyrWorkID& refB, const kyrWorkID& refA) {
  KyRoutePoint* stored = FindPoint(id);
  if (!stored)
    return false;
  stored->m_idRefB = refB;
  stored->m_idRefA = refA;
  return true;
}

bool KyRouteManager::DeletePoint(int id) {
  KyRoutePoint* stored = FindPoint(id);
  if (!stored)
    return false;
  // Opens and closes the change in one go, with nothing left afterwards. It has to run before
  // RemoveKey, since the record it backs up lives in the map and the pointer is dead once the key
  // is gone.
  EndPointChange(BeginPointChange(id, stored), nullptr);
  ErasePointGraphics(*stored);
  m_points.RemoveKey(id);
  SetModified();
  return true;
}

bool KyRouteManager::SetPointLocked(int id, bool lock) {
  KyRoutePoint* stored = FindPoint(id);
  if (!stored)
    return false;
  const int change = BeginPointChange(id, stored);
  // Unlocking yields to KYRROUTE_HOLD: a point with both flags set stays locked when lock is
  // false, and the method still returns true. Callers that need the outcome must read the flag
  // back.
  if (lock)
    stored->m_dwFlags |= KYRROUTE_LOCKED;
  else if (!(stored->m_dwFlags & KYRROUTE_HOLD))
    stored->m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_LOCKED);
  // The label follows the flag as it ended up, not the request, so a held point keeps its label
  // after a refused unlock.
  if (stored->m_pLabel)
    stored->m_pLabel->geometry(true).setVisible((stored->m_dwFlags & KYRROUTE_LOCKED) != 0);
  SetModified();
  EndPointChange(change, stored);
  // Segments on both sides of the point have their dimensions brought up to date, after the change
  // is closed so that they see the final flags.
  const KyrIntArray* lists[2] = {&stored->m_outgoing, &stored->m_incoming};
  for (const KyrIntArray* list : lists)
    for (int i = 0; i < list->GetSize(); ++i) {
      UpdateSegmentDimensionGraphics(list->GetData()[i]);
      UpdateSegmentDimensions(list->GetData()[i]);
    }
  return true;
}

bool KyRouteManager::ShowPoint(int id, bool show) {
  KyRoutePoint* stored = FindPoint(id);
  if (!stored)
    return false;
  NoteShownPoint(id);
  // The result reported is that of the point's own graphics; the dimensions and axes that follow
  // do not affect it.
  const bool shown = UpdatePointGraphics(stored, show);
  CreatePointDimensions(id);
  ShowPointAxesGraphics(stored, show && m_state.m_bShowAllUcs != 0);
  return shown;
}

bool KyRouteManager::GetPointWithSegments(int id, KyRoutePoint& point, KyRouteSegmentArray& segments) const {
  // Cleared before the lookup, so an unknown id leaves an empty array and not a previous result.
  // The point and its segments come back in world coordinates, outgoing segments first.
  segments.RemoveAll();
  if (!GetPoint(id, point))
    return false;
  const KyrIntArray* lists[2] = {&point.m_outgoing, &point.m_incoming};
  for (const KyrIntArray* list : lists)
    for (int i = 0; i < list->GetSize(); ++i) {
      KyRouteSegment segment;
      // An id in the lists with no stored segment is passed over, so the array may be shorter than
      // the two lists together.
      if (GetSegment(list->GetData()[i], segment))
        segments.Add(segment);
    }
  return true;
}

bool KyRouteManager::GetAllPoints(KyRoutePointArray& points) const {
  // The records are copied as stored, in the route's coordinates, unlike those from GetPoint.
  points.RemoveAll();
  ForEachValue(m_points, [&](int, const KyRoutePoint& point) { points.Add(point); });
  return points.GetSize() > 0;
}

// Joins two points at the same place into one and returns the id that survives, or -1 with nothing
// changed. The survivor takes over the other's segments, and those segments are redirected to it.
int KyRouteManager::MergePoints(int a, int b) {
  // A point merged with itself would keep it and remove "the other one", itself.
  if (a == b)
    return -1;
  KyRoutePoint* pa = FindPoint(a);
  KyRoutePoint* pb = FindPoint(b);
  if (!pa || !pb)
    return -1;
  // A marked point must survive, so two marked points cannot be merged.
  if ((pa->m_dwFlags & KYRROUTE_MARK) && (pb->m_dwFlags & KYRROUTE_MARK))
    return -1;
  if (!Position(*pa).isEqualTo(Position(*pb), gModuleTol))
    return -1;
  // The first point is kept unless the second is marked. With a = 4 unmarked and b = 9 marked, 9
  // is kept and returned; with neither marked, 4 is.
  const bool keepB = (pb->m_dwFlags & KYRROUTE_MARK) != 0;
  KyRoutePoint* kept = keepB ? pb : pa;
  KyRoutePoint* removed = keepB ? pa : pb;
  const int keptId = kept->m_nId;
  const int removedId = removed->m_nId;
  const int keptChange = BeginPointChange(keptId, kept);
  kept->m_outgoing.Append(removed->m_outgoing);
  kept->m_incoming.Append(removed->m_incoming);
  // The fitting kinds recorded for the kept point belonged to its old set of segments, which has
  // just grown.
  kept->m_fittingKinds.RemoveAll();
  for (int i = 0; i < removed->m_outgoing.GetSize(); ++i)
    if (KyRouteSegment* segment = FindSegment(removed->m_outgoing.GetData()[i])) {
      const int change = BeginSegmentChange(segment->m_nId, segment);
      segment->m_nStart = keptId;
      EndSegmentChange(change, segment);
    }
  for (int i = 0; i < removed->m_incoming.GetSize(); ++i)
    if (KyRouteSegment* segment = FindSegment(removed->m_incoming.GetData()[i])) {
      const int change = BeginSegmentChange(segment->m_nId, segment);
      segment->m_nEnd = keptId;
      EndSegmentChange(change, segment);
    }
  EndPointChange(keptChange, kept);
  // The removed point's record is still needed up to here: the loops above read its lists, and
  // this call backs it up before its key goes.
  EndPointChange(BeginPointChange(removedId, removed), nullptr);
  ErasePointGraphics(*removed);
  m_points.RemoveKey(removedId);
  SetModified();
  return keptId;
}

// The reverse of MergePoints: a new point is made at the same place with the same axes, and the
// listed segments that meet the old point move over to it. Ids in the list that do not meet the
// point are ignored. Flags, references and fitting kinds are not copied.
bool KyRouteManager::SplitPoint(int id, int& newId, const KyrIntArray& segmentIds) {
  KyRoutePoint* stored = FindPoint(id);
  if (!stored)
    return false;
  if (m_nIdCounter == std::numeric_limits<int>::max())
    return false;
  KyRoutePoint created;
  created.m_nId = m_nIdCounter++;
  newId = created.m_nId;
  created.m_geometry = stored->m_geometry;
  created.m_xAxis = stored->m_xAxis;
  created.m_yAxis = stored->m_yAxis;
  created.m_zAxis = stored->m_zAxis;
  const int change = BeginPointChange(id, stored);
  // The index advances only when nothing is removed, because RemoveAt slides the next id into the
  // same slot. With outgoing {3, 5, 7} and 5 to move, index 1 is looked at twice, first for 5 and
  // then for 7.
  for (int i = 0; i < stored->m_outgoing.GetSize();) {
    const int segmentId = stored->m_outgoing.GetData()[i];
    if (!Contains(segmentIds, segmentId)) {
      ++i;
      continue;
    }
    stored->m_outgoing.RemoveAt(i);
    created.m_outgoing.Add(segmentId);
    if (KyRouteSegment* segment = FindSegment(segmentId)) {
      const int segmentChange = BeginSegmentChange(segmentId, segment);
      // The point's lists and the segment's own ends say the same thing twice, so both must change
      // together.
      segment->m_nStart = newId;
      EndSegmentChange(segmentChange, segment);
    }
  }
  for (int i = 0; i < stored->m_incoming.GetSize();) {
    const int segmentId = stored->m_incoming.GetData()[i];
    if (!Contains(segmentIds, segmentId)) {
      ++i;
      continue;
    }
    stored->m_incoming.RemoveAt(i);
    created.m_incoming.Add(segmentId);
    if (KyRouteSegment* segment = FindSegment(segmentId)) {
      const int segmentChange = BeginSegmentChange(segmentId, segment);
      segment->m_nEnd = newId;
      EndSegmentChange(segmentChange, segment);
    }
  }
  // Added only now that its lists are complete. The old point's change is closed after this,
  // through a fresh pointer.
  m_points.SetAt(newId, created);
  // The map may have grown: look the old point up again.
  stored = FindPoint(id);
  EndPointChange(change, stored);
  EndPointChange(BeginPointChange(newId, nullptr), &created);
  SetModified();
  return true;
}

// Looks for a free end to continue from. Candidates are tried in the caller's order and the first
// with at most one segment wins; an isolated one counts and gives segment -1. Failing that, the
// whole route is searched.
bool KyRouteManager::FindBranchPoint(const KyrIntArray& candidates, int& point, int& segment) const {
  point = -1;
  segment = -1;
  const auto firstSegment = [](const KyRoutePoint& p) {
    if (p.m_outgoing.GetSize() > 0)
      return p.m_outgoing.GetData()[0];
    return p.m_incoming.GetSize() > 0 ? p.m_incoming.GetData()[0] : -1;
  };
  for (int i = 0; i < candidates.GetSize(); ++i) {
    const KyRoutePoint* candidate = FindPoint(candidates.GetData()[i]);
    if (candidate && candidate->m_outgoing.GetSize() + candidate->m_incoming.GetSize() <= 1) {
      point = candidate->m_nId;
      segment = firstSegment(*candidate);
      return true;
    }
  }
  ForEachValue(m_points, [&](int id, const KyRoutePoint& p) {
    // This search wants exactly one segment, so isolated points are out, and it keeps the highest
    // id whatever order the store is walked in. With free ends 4 and 11 the answer is 11.
    if (p.m_outgoing.GetSize() + p.m_incoming.GetSize() == 1 && id > point) {
      point = id;
      segment = firstSegment(p);
    }
  });
  return point >= 0;
}

// Entries whose point no longer exists keep the flags they had. The result tells whether there
// were entries, not whether a flag changed.
bool KyRouteManager::RefreshPointFlags(RoutePointEntryArray& entries) const {
  for (int i = 0; i < entries.GetSize(); ++i) {
    RoutePointEntry& entry = entries.GetData()[i];
    if (const KyRoutePoint* point = FindPoint(entry.m_nId))
      entry.m_nFlags = static_cast<int>(point->m_dwFlags & KYRROUTE_FITTING_MASK);
  }
  return entries.GetSize() > 0;
}

// ---- Segments ----

RouteGeometryFault KyRouteManager::SegmentFault(const KyRouteSegment& segment) const {
  // A segment joins its points: its ends lie where they are, as a reader gets it back.
  return RouteGeometryCheck(ReadBack(segment.m_geometry), SegmentPlace(segment.m_nStart, segment.m_nEnd));
}

bool KyRouteManager::AddSegment(KyRouteSegment& segment) {
  // The points are looked up first because SegmentFault does not test an end whose point is
  // missing.
  if (!FindPoint(segment.m_nStart) || !FindPoint(segment.m_nEnd) || SegmentFault(segment) != RouteGeometryFault::None)
    return false;
  if (m_nIdCounter == std::numeric_limits<int>::max())
    return false;
  const int id = m_nIdCounter++;
  segment.m_nId = id;
  const int change = BeginSegmentChange(id, nullptr);
  KyRouteSegment& stored = m_segments[id];
  stored = segment;
  stored.DetachGraphics();
  SegmentToRoute(stored);
  EndSegmentChange(change, &stored);
  // The start point lists the segment as outgoing and the end point as incoming. Each point gets
  // its own change record, so undo can restore the lists along with the segment.
  if (KyRoutePoint* start = FindPoint(segment.m_nStart)) {
    const int pointChange = BeginPointChange(start->m_nId, start);
    start->m_outgoing.Add(id);
    EndPointChange(pointChange, start);
  }
  if (KyRoutePoint* end = FindPoint(segment.m_nEnd)) {
    const int pointChange = BeginPointChange(end->m_nId, end);
    end->m_incoming.Add(id);
    EndPointChange(pointChange, end);
  }
  SetModified();
  m_createdSegments.Add(id);
  return true;
}

bool KyRouteManager::GetSegment(int id, KyRouteSegment& segment) const {
  const KyRouteSegment* stored = FindSegment(id);
  if (!stored)
    return false;
  segment = *stored;
  SegmentToWorld(segment);
  return true;
}

bool KyRouteManager::SetSegment(int id, const KyRouteSegment& segment) {
  KyRouteSegment* stored = FindSegment(id);
  if (!stored)
    return false;
  const KyRoutePoint* start = FindPoint(stored->m_nStart);
  const KyRoutePoint* end = FindPoint(stored->m_nEnd);
  // A segment keeps its kind of geometry: a line cannot be turned into an arc here. Both points
  // must exist, or the ends would go untested.
  if (!start || !end || segment.m_geometry.getType() != stored->m_geometry.getType())
    return false;
  KyrEntityGeometry geometry = segment.m_geometry;
  geometry.transformBy(m_worldToRoute);
  // Judged as a reader gets it back, at its points. A segment read from a stored route may keep
  // its geometry as it was stored (beyond the reach, say); its ends meet its points whatever.
  KyrEntityGeometry readBack = geometry;
  readBack.transformBy(m_routeToWorld);
  if (!RouteGeometrySound(readBack, SegmentPlace(stored->m_nStart, stored->m_nEnd)) &&
      (stored->m_geometry != geometry || !EndsMatch(geometry, Position(*start), Position(*end))))
    return false;
  if (m_bStepOpen && m_bTentative) {
    // As in SetPoint, a tentative step backs up and replaces the geometry alone; flags, ends,
    // graphics and the list of changed segments wait for a regular call.
    m_openStep.m_segmentGeometry.Add(GeometryBackup{id, stored->m_geometry, geometry});
    stored->m_geometry = geometry;
    return true;
  }
  const int change = BeginSegmentChange(id, stored);
  // Both this and the old flags must be read before the record is overwritten, since they decide
  // below what has to be refreshed.
  const bool moved = stored->m_geometry != geometry;
  const DWORD oldFlags = stored->m_dwFlags;
  stored->m_geometry = geometry;
  stored->m_nStart = segment.m_nStart;
  stored->m_nEnd = segment.m_nEnd;
  stored->m_dwFlags = segment.m_dwFlags;
  EndSegmentChange(change, stored);
  if (moved) {
    UpdateObjectGeometry(stored);
    UpdateSegmentDimensionGraphics(id);
    SetModified();
    m_changedSegments.Add(id);
  } else if ((oldFlags ^ stored->m_dwFlags) & (KYRROUTE_LOCKED | KYRROUTE_DIM_BIT)) {
    // Reached when the geometry is unchanged but the exclusive-or shows that the lock or dimension
    // bit flipped. Going from locked to unlocked leaves KYRROUTE_LOCKED set in it; a change in
    // other flags refreshes nothing.
    UpdateSegmentDimensionGraphics(id);
    UpdateSegmentDimensions(id);
  }
  return true;
}

bool KyRouteManager::SetSegmentReferences(int id, const kyrWorkID& refB, const kyrWorkID& refA) {
  KyRouteSegment* stored = FindSegment(id);
  if (!stored)
    return false;
  stored->m_idRefB = refB;
  stored->m_idRefA = refA;
  return true;
}

// Removes the segment and its id from the lists of both end points; the points themselves stay,
// even when left without segments.
bool KyRouteManager::DeleteSegment(int id) {
  KyRouteSegment* stored = FindSegment(id);
  if (!stored)
    return false;
  EndSegmentChange(BeginSegmentChange(id, stored), nullptr);
  EraseSegmentGraphics(*stored);
  // The list is checked before a change is opened, so a point that does not name this segment gets
  // no record in the undo step.
  if (KyRoutePoint* start = FindPoint(stored->m_nStart); start && Contains(start->m_outgoing, id)) {
    const int change = BeginPointChange(start->m_nId, start);
    RemoveId(start->m_outgoing, id);
    EndPointChange(change, start);
  }
  if (KyRoutePoint* end = FindPoint(stored->m_nEnd); end && Contains(end->m_incoming, id)) {
    const int change = BeginPointChange(end->m_nId, end);
    RemoveId(end->m_incoming, id);
    EndPointChange(change, end);
  }
  m_deletedSegments.Add(id);
  // Last use of the record has passed: its graphics and its start and end ids are read above, and
  // the pointer is invalid from here on.
  m_segments.RemoveKey(id);
  SetModified();
  return true;
}

bool KyRouteManager::SetSegmentLocked(int id, bool lock) {
  KyRouteSegment* stored = FindSegment(id);
  if (!stored)
    return false;
  const int change = BeginSegmentChange(id, stored);
  // The same rule as for points: a segment with KYRROUTE_HOLD set keeps its lock, and the call
  // still returns true.
  if (lock)
    stored->m_dwFlags |= KYRROUTE_LOCKED;
  else if (!(stored->m_dwFlags & KYRROUTE_HOLD))
    stored->m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_LOCKED);
  if (stored->m_pLabel)
    stored->m_pLabel->geometry(true).setVisible((stored->m_dwFlags & KYRROUTE_LOCKED) != 0);
  SetModified();
  EndSegmentChange(change, stored);
  UpdateSegmentDimensions(id);
  return true;
}

bool KyRouteManager::ShowSegment(int id, bool show) {
  KyRouteSegment* stored = FindSegment(id);
  if (!stored)
    return false;
  NoteShownSegment(id);
  const bool shown = UpdateSegmentGraphics(stored, show);
  CreateBendDimension(id);
  // Dimension graphics are brought up only when the segment is being shown and the setting for all
  // dimensions is on.
  if (show && m_state.m_bShowAllDimensions)
    ShowSegmentDimensionGraphics(stored, true);
  return shown;
}

bool KyRouteManager::GetAllSegments(KyRouteSegmentArray& segments) const {
  segments.RemoveAll();
  ForEachValue(m_segments, [&](int, const KyRouteSegment& segment) { segments.Add(segment); });
  return segments.GetSize() > 0;
}

bool KyRouteManager::DeleteArcSegments() {
  // The ids are gathered first because DeleteSegment removes entries from m_segments, which must
  // not happen while it is being walked. A route without arcs also gives true.
  KyrIntArray arcs;
  ForEachValue(m_segments, [&](int id, const KyRouteSegment& segment) {
    if (segment.m_geometry.getType() == KYRGEOM_ARC)
      arcs.Add(id);
  });
  for (int i = 0; i < arcs.GetSize(); ++i)
    DeleteSegment(arcs.GetData()[i]);
  return true;
}

// ---- Queries ----

namespace {

void FillEntry(RoutePointEntry& entry, int id, const KyRoutePoint& point) {
  entry.m_nId = id;
  // Entries carry the route's coordinates, as stored; no conversion to the world takes place.
  entry.m_position = Position(point);
  entry.m_outgoing = point.m_outgoing;
  entry.m_incoming = point.m_incoming;
  entry.m_idRefB = point.m_idRefB;
  entry.m_idRefA = point.m_idRefA;
  entry.m_nFlags = static_cast<int>(point.m_dwFlags & KYRROUTE_FITTING_MASK);
}

void FillEntry(RouteSegmentEntry& entry, int id, const KyRouteSegment& segment) {
  entry.m_nId = id;
  entry.m_nStart = segment.m_nStart;
  entry.m_nEnd = segment.m_nEnd;
  entry.m_geometry = segment.m_geometry;
  entry.m_idRefB = segment.m_idRefB;
  entry.m_idRefA = segment.m_idRefA;
}

// The store's records as entries, in the store's order or by id. The entries are filled where
// they lie: a copy of each would allocate its lists twice.
template <class Entry, class Record>
void FillEntries(const RouteObjectStore<Record>& store, KyrArray<Entry, const Entry&>& entries, bool byId) {
  // Sized to the count up front so that the walk can write by index; the final SetSize trims the
  // array to the records actually visited.
  entries.SetSize(store.GetCount());
  int at = 0;
  if (!byId) {
    ForEachValue(store, [&](int id, const Record& record) { FillEntry(entries.GetData()[at++], id, record); });
  } else {
    store.ForEachById([&](int id, const Record& record) { FillEntry(entries.GetData()[at++], id, record); });
  }
  entries.SetSize(at);
}

} // namespace

bool KyRouteManager::GetPointsAndSegments(RoutePointEntryArray& points, RouteSegmentEntryArray& segments) const {
  points.RemoveAll();
  segments.RemoveAll();
  // An empty route gives false with both arrays already cleared, so no earlier contents remain.
  if (IsEmpty())
    return false;
  FillEntries(m_points, points, false);
  FillEntries(m_segments, segments, false);
  return true;
}

bool KyRouteManager::GetPointsAndSegmentsById(RoutePointEntryArray& points, RouteSegmentEntryArray& segments) const {
  points.RemoveAll();
  segments.RemoveAll();
  if (IsEmpty())
    return false;
  FillEntries(m_points, points, true);
  FillEntries(m_segments, segments, true);
  return true;
}

// Collects the free ends of the route, in world coordinates. The two arrays run in step: the line
// at an index belongs to the point at the same index.
bool KyRouteManager::CollectRouteEnds(KyRoutePointArray& points, KyrEntityGeometryArray& lines) const {
  points.RemoveAll();
  lines.RemoveAll();
  ForEachValue(m_points, [&](int id, const KyRoutePoint& point) {
    if (point.m_outgoing.GetSize() + point.m_incoming.GetSize() != 1)
      return;
    const bool starts = point.m_outgoing.GetSize() == 1;
    KyRouteSegment segment;
    if (!GetSegment(starts ? point.m_outgoing.GetData()[0] : point.m_incoming.GetData()[0], segment))
      return;
    KyGePoint3d a, b;
    // An end whose only segment is an arc is left out of both arrays, which keeps them in step.
    if (!segment.m_geometry.getLine(a, b))
      return;
    KyRoutePoint world;
    GetPoint(id, world);
    world.DetachGraphics();
    points.Add(world);
    KyrEntityGeometry line;
    // The line is turned to start at the free end and run into the route. If the point ends a
    // segment from (5,0,0) to (0,0,0), the line given is (0,0,0) to (5,0,0).
    if (starts)
      line.setLine(a, b);
    else
      line.setLine(b, a);
    lines.Add(line);
  });
  return points.GetSize() > 0;
}

// Asks whether the segment runs parallel to each other locked segment at the point. It is true
// when there is none to compare with, and false for a locked point or unknown ids.
bool KyRouteManager::AreLockedSegmentsParallel(int pointId, int segmentId) const {
  const KyRouteSegment* segment = FindSegment(segmentId);
  const KyRoutePoint* point = FindPoint(pointId);
  if (!segment || !point || (point->m_dwFlags & KYRROUTE_LOCKED))
    return false;
  const KyrIntArray* lists[2] = {&point->m_incoming, &point->m_outgoing};
  for (const KyrIntArray* list : lists)
    for (int i = 0; i < list->GetSize(); ++i) {
      const int otherId = list->GetData()[i];
      if (otherId == segmentId)
        continue;
      const KyRouteSegment* other = FindSegment(otherId);
      if (!other || !(other->m_dwFlags & KYRROUTE_LOCKED))
        continue;
      KyGePoint3d a1, a2, b1, b2;
      // Parallelism is defined here for straight segments only, so an arc on either side of the
      // comparison gives false.
      if (!segment->m_geometry.getLine(a1, a2) || !other->m_geometry.getLine(b1, b2))
        return false;
      if (!(a2 - a1).isParallelTo(b2 - b1, gModuleTol))
        return false;
    }
  return true;
}

namespace {

// The first entry of each id, so that a long subroute is checked in linear time.
std::unordered_map<int, int> IndexEntries(const RouteSegmentEntryArray& entries) {
  std::unordered_map<int, int> index;
  index.reserve(static_cast<size_t>(entries.GetSize()));
  // Emplace leaves an existing key alone, so for ids 7, 3, 7 the index holds 7 at 0 and 3 at 1.
  for (int i = 0; i < entries.GetSize(); ++i)
    index.emplace(entries.GetData()[i].m_nId, i);
  return index;
}

// Zero, or parallel to the direction.
bool AlongDirection(const KyGeVector3d& vector, const KyGeVector3d& direction) {
  // An end that has not moved gives a zero vector, which has no direction to compare, so it is
  // accepted before the parallel test.
  return vector.isZeroLength(gModuleTol) || vector.isParallelTo(direction, gModuleTol);
}

} // namespace

// Checks an edited subroute against the stored points and the entries before the edit, stopping at
// the first failure. Geometry is in route coordinates. An empty list matches only an empty list.
bool KyRouteManager::ValidateEditedSegments(const RouteSegmentEntryArray& before,
                                            const RouteSegmentEntryArray& edited) const {
  if (before.GetSize() == 0)
    return edited.GetSize() == 0;
  if (edited.GetSize() == 0)
    return false;
  const std::unordered_map<int, int> index = IndexEntries(before);
  for (int i = 0; i < edited.GetSize(); ++i) {
    const RouteSegmentEntry& entry = edited.GetData()[i];
    const KyRoutePoint* start = FindPoint(entry.m_nStart);
    const KyRoutePoint* end = FindPoint(entry.m_nEnd);
    if (!start || !end)
      return false;
    const auto found = index.find(entry.m_nId);
    // A segment without an earlier entry is held to its length or radius and its end points only;
    // the comparisons with the former shape are skipped.
    const RouteSegmentEntry* previous = found == index.end() ? nullptr : &before.GetData()[found->second];
    // The lock is read from the edited entry, not from the earlier one or the stored segment, so
    // the caller must have filled in its flags.
    const bool locked = (entry.m_nFlags & KYRROUTE_LOCKED) != 0;
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (entry.m_geometry.getLine(a, b)) {
      if (IsLessTol(PointDistance(a, b), m_settings.m_dMinStraight, 1e-4))
        return false;
      if (!a.isEqualTo(Position(*start), gModuleTol) || !b.isEqualTo(Position(*end), gModuleTol))
        return false;
      KyGePoint3d pa, pb;
      if (previous && previous->m_geometry.getLine(pa, pb)) {
        const KyGeVector3d direction = (b - a).normal();
        const KyGeVector3d previousDirection = (pb - pa).normal();
        // A line must not flip over, locked or not. If it ran from (0,0,0) to (10,0,0) and now
        // runs from (4,0,0) to (1,0,0), its direction is the exact opposite and the edit is
        // refused.
        if (direction.isEqualTo(-previousDirection, gModuleTol))
          return false;
        // A locked line may slide or change length but must stay on its old line. From
        // (0,0,0)-(10,0,0), an edit to (2,0,0)-(12,0,0) passes; (0,1,0)-(10,1,0) is parallel, yet
        // the offset (0,1,0) is not along it, so it fails.
        if (locked && (!direction.isParallelTo(previousDirection, gModuleTol) || !AlongDirection(a - pa, direction) ||
                       !AlongDirection(b - pa, direction)))
          return false;
      }
    } else if (entry.m_geometry.getArc(arc)) {
      if (IsLessTol(arc.radius(), m_settings.m_dMinBendRadius, 1e-5))
        return false;
      if (!arc.startPoint().isEqualTo(Position(*start), gModuleTol) ||
          !arc.endPoint().isEqualTo(Position(*end), gModuleTol))
        return false;
      KyGeCircArc3d previousArc;
      // A locked arc keeps its radius and centre, while its start and end may move along the
      // circle.
      if (previous && locked && previous->m_geometry.getArc(previousArc) &&
          (!IsNearlyEqual(arc.radius(), previousArc.radius(), 1e-4) ||
           !arc.center().isEqualTo(previousArc.center(), gModuleTol)))
        return false;
    }
  }
  return true;
}

bool KyRouteManager::GetDimension(const DimensionKey& key, RouteDimension& dimension) {
  RouteDimension* stored = m_dimensions.Lookup(key);
  if (!stored)
    return false;
  // The stored dimension is refreshed before it is copied, so the caller gets current values; this
  // is why the method is not const.
  RefreshDimension(*stored);
  dimension = *stored;
  return true;
}

bool KyRouteManager::CollectVisibleObjects(int kind, KyrHashsetEx<kyrWorkID>& ids) const {
  ids.RemoveAll();
  DWORD bit = 0;
  switch (kind) {
  case 1: bit = KYRROUTE_MARK; break;
  case 2: bit = KYRROUTE_LOCKED; break;
  case 3: bit = KYRROUTE_HOLD; break;
  default: return false;
  }
  // Collects objects that have graphics and do not carry the chosen bit. With kind 2, for example,
  // the result holds the unlocked points and segments. An unknown kind has already returned false
  // with the set empty.
  auto add = [&](const KyRouteObject& object) {
    if (!kyrIsNullWorkID(object.m_idGraphics) && !(object.m_dwFlags & bit))
      ids.AddKey(object.m_idGraphics);
  };
  ForEachValue(m_points, [&](int, const KyRoutePoint& point) { add(point); });
  ForEachValue(m_segments, [&](int, const KyRouteSegment& segment) { add(segment); });
  return !ids.IsEmpty();
}
