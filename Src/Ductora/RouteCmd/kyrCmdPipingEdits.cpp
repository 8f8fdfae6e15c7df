// The routing command's edits of the existing route shape: erasing and locking a subroute,
// bending a corner and taking a bend back out, combining two collinear lines, splitting a line,
// and building route points and segments from a 3D sketch. Each edit is one undo step.
#include "RouteCmd/kyrCmdPiping.h"

#include "PipeTools/PipeGeometry.h"

#include <KyManagers.h>
#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cmath>
#include <set>

namespace {

constexpr double kTol = 1e-4;
constexpr double kPi = 3.14159265358979323846;
const char kSource[] = "Src/Ductora/RouteCmd";

bool WizardShown(kyrCmdPiping& command) { return command.Wizard() && command.Wizard()->IsWizardVisible(); }

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

double Length(const KyGeVector3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

KyGeVector3d Unit(const KyGeVector3d& v) {
  const double length = Length(v);
  if (!(length > 1e-12) || !std::isfinite(length))
    return KyGeVector3d(0.0, 0.0, 0.0);
  return v * (1.0 / length);
}

// Directions along or against each other (angle 0 or pi within the tolerance).
bool Parallel(const KyGeVector3d& a, const KyGeVector3d& b) {
  const double angle = a.angleTo(b);
  return angle <= kTol || angle >= kPi - kTol;
}

KyGePoint3d PositionOf(const KyRoutePoint& point) {
  KyGePoint3d at;
  point.m_geometry.getPoint(at);
  return at;
}

// A point's two segments: one of each list when both hold one, else the two of the one list.
bool TwoSegments(const KyRoutePoint& point, int& first, int& second) {
  const KyrIntArray& out = point.m_outgoing;
  const KyrIntArray& in = point.m_incoming;
  if (out.GetSize() + in.GetSize() != 2)
    return false;
  if (out.GetSize() == 1) {
    first = out.GetData()[0];
    second = in.GetData()[0];
  } else {
    const KyrIntArray& both = out.GetSize() == 2 ? out : in;
    first = both.GetData()[0];
    second = both.GetData()[1];
  }
  return true;
}

// The line's end away from the point, with that end's id; false for a segment that is no line.
bool FarEnd(const KyRouteSegment& segment, int pointId, KyGePoint3d& far, int& farId) {
  KyGePoint3d a, b;
  if (segment.m_geometry.getType() != KYRGEOM_LINE || !segment.m_geometry.getLine(a, b))
    return false;
  const bool startsHere = segment.m_nStart == pointId;
  far = startsHere ? b : a;
  farId = startsHere ? segment.m_nEnd : segment.m_nStart;
  return true;
}

KyGeVector3d LineDirection(const KyRouteSegment& segment) {
  KyGePoint3d a, b;
  segment.m_geometry.getLine(a, b);
  return Unit(b - a);
}

bool MovePointTo(KyRouteManager& manager, int id, const KyGePoint3d& to) {
  KyRoutePoint point;
  if (!manager.GetPoint(id, point))
    return false;
  point.m_geometry.setPoint(to);
  return manager.SetPoint(id, point);
}

// Lays the line anew from its far end to the new position of its other end, keeping the
// line's own direction (start and end stay where they were in the segment).
bool RelayToFarEnd(KyRouteManager& manager, int segmentId, int farId, const KyGePoint3d& far, const KyGePoint3d& near) {
  KyRouteSegment segment;
  if (!manager.GetSegment(segmentId, segment))
    return false;
  if (segment.m_nStart == farId)
    segment.m_geometry.setLine(far, near);
  else
    segment.m_geometry.setLine(near, far);
  return manager.SetSegment(segmentId, segment);
}

void TraceError(int line) { KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line); }

} // namespace

// ---- Erase and lock ----

bool kyrCmdPiping::EraseSubroute(const KyrIntArray& points, const KyrIntArray& segments) {
  if (!WizardShown(*this))
    return false;
  KyRoutePointArray allPoints;
  KyRouteSegmentArray allSegments;
  m_routeManager.GetAllPoints(allPoints);
  m_routeManager.GetAllSegments(allSegments);
  if (allPoints.GetSize() <= points.GetSize() || allSegments.GetSize() <= segments.GetSize()) {
    if (gpKyContext)
      gpKyContext->showMessage(u"The whole geometry erasing is disabled", 0);
    return false;
  }
  if (!BeginEditStep())
    return false;
  const auto listed = [&segments](int id) {
    for (int i = 0; i < segments.GetSize(); ++i)
      if (segments.GetData()[i] == id)
        return true;
    return false;
  };
  bool currentErased = false;
  KyrIntArray neighbours; // the points that shared a segment with the erased current point
  for (int i = 0; i < points.GetSize(); ++i) {
    const int id = points.GetData()[i];
    KyRoutePoint point;
    KyRouteSegmentArray own;
    if (!m_routeManager.GetPointWithSegments(id, point, own))
      continue;
    bool allListed = true;
    const KyrIntArray* lists[2] = {&point.m_outgoing, &point.m_incoming};
    for (const KyrIntArray* list : lists)
      for (int k = 0; k < list->GetSize(); ++k)
        allListed = allListed && listed(list->GetData()[k]);
    if (!allListed || !m_routeManager.DeletePoint(id))
      continue;
    if (id == m_state.m_nCurrentPoint) {
      currentErased = true;
      for (int k = 0; k < own.GetSize(); ++k)
        neighbours.Add(own[k].m_nStart == id ? own[k].m_nEnd : own[k].m_nStart);
    }
    if (id == m_state.m_nSnappedPoint) {
      m_state.m_nSnappedPoint = -1;
      ShowPlanePreview(false, false);
    }
  }
  for (int i = 0; i < segments.GetSize(); ++i) {
    const int id = segments.GetData()[i];
    if (m_routeManager.DeleteSegment(id) && id == m_state.m_nCurrentSegment) {
      m_state.m_nCurrentSegment = -1;
      m_state.m_currentSegment.setNull();
    }
  }
  // The new current point is looked for once the segments are gone, so that a neighbour is
  // seen with the segments it keeps.
  if (currentErased) {
    int pointId = -1, segmentId = -1;
    KyRoutePoint point;
    if (m_routeManager.FindBranchPoint(neighbours, pointId, segmentId) && m_routeManager.GetPoint(pointId, point)) {
      m_state.m_nCurrentPoint = pointId;
      m_state.m_ucsOrigin = PositionOf(point);
      m_state.m_ucsX = point.m_xAxis;
      m_state.m_ucsY = point.m_yAxis;
      m_state.m_ucsZ = point.m_zAxis;
      m_state.m_nCurrentSegment = segmentId;
      KyRouteSegment segment;
      if (segmentId >= 0 && m_routeManager.GetSegment(segmentId, segment))
        m_state.m_currentSegment = segment.m_geometry;
      else
        m_state.m_currentSegment.setNull();
      m_routeManager.SetPointAxes(pointId, m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ);
      DrawUcsGlyph(false);
    } else {
      // Nothing to go on from: no id may name the erased point.
      m_state.m_nCurrentPoint = -1;
      m_state.m_nCurrentSegment = -1;
      m_state.m_currentSegment.setNull();
    }
    ShowPickPreview(false, false);
  }
  m_routeManager.RebuildGraphics();
  CommitEditStep();
  return true;
}

bool kyrCmdPiping::LockSubroute(bool lock, const KyrIntArray& points, const KyrIntArray& segments) {
  if (!WizardShown(*this) || !BeginEditStep())
    return false;
  for (int i = 0; i < points.GetSize(); ++i)
    m_routeManager.SetPointLocked(points.GetData()[i], lock);
  for (int i = 0; i < segments.GetSize(); ++i)
    m_routeManager.SetSegmentLocked(segments.GetData()[i], lock);
  CommitEditStep();
  return true;
}

// ---- Bends ----

bool kyrCmdPiping::PrepareBending(RouteBendRecord& record) {
  KyRoutePoint point;
  int ids[2] = {-1, -1};
  if (!m_routeManager.GetPoint(record.m_nPoint, point) || !TwoSegments(point, ids[0], ids[1]))
    return false;
  KyRouteSegment segments[2];
  for (int i = 0; i < 2; ++i) {
    if (!m_routeManager.GetSegment(ids[i], segments[i]) ||
        !FarEnd(segments[i], record.m_nPoint, record.m_farPoints[i], record.m_nFarPoints[i]))
      return false;
    record.m_nSegments[i] = ids[i];
  }
  if (Parallel(LineDirection(segments[0]), LineDirection(segments[1])))
    return false;
  if (record.m_nFarPoints[1] < record.m_nFarPoints[0]) {
    std::swap(record.m_nFarPoints[0], record.m_nFarPoints[1]);
    std::swap(record.m_farPoints[0], record.m_farPoints[1]);
    std::swap(record.m_nSegments[0], record.m_nSegments[1]);
  }
  const KyGePoint3d corner = PositionOf(point);
  if (!std::isfinite(record.m_dRadius) ||
      !FilletArc(record.m_farPoints[0], corner, record.m_farPoints[1], record.m_dRadius, record.m_arc))
    return false;
  record.m_tangentPoints[0] = record.m_arc.startPoint();
  record.m_tangentPoints[1] = record.m_arc.endPoint();
  for (int i = 0; i < 2; ++i)
    if (IsLessTol(record.m_farPoints[i].distanceTo(record.m_tangentPoints[i]), record.m_dMinStraight, kTol))
      return false;
  return true;
}

bool kyrCmdPiping::MakeBending(int pointId) {
  if (!WizardShown(*this))
    return false;
  RouteBendRecord record;
  record.m_nPoint = pointId;
  record.m_dRadius = m_dBendRadius;
  record.m_dMinStraight = m_routeManager.GetPipelineSettings().m_dMinStraight;
  if (!PrepareBending(record) || !BeginEditStep())
    return false;
  KyrIntArray taken;
  taken.Add(record.m_nSegments[1]);
  int newId = -1;
  KyRouteSegment arc;
  arc.m_nStart = pointId;
  arc.m_geometry.setArc(record.m_arc);
  bool done = m_routeManager.SplitPoint(pointId, newId, taken) &&
              MovePointTo(m_routeManager, pointId, record.m_tangentPoints[0]) &&
              MovePointTo(m_routeManager, newId, record.m_tangentPoints[1]);
  for (int i = 0; done && i < 2; ++i)
    done = RelayToFarEnd(m_routeManager, record.m_nSegments[i], record.m_nFarPoints[i], record.m_farPoints[i],
                         record.m_tangentPoints[i]);
  arc.m_nEnd = newId;
  done = done && m_routeManager.AddSegment(arc);
  if (!done) {
    CancelEditStep();
    return false;
  }
  m_routeManager.ShowPoint(pointId, false);
  m_routeManager.ShowPoint(pointId, true);
  m_routeManager.ShowPoint(newId, true);
  m_routeManager.ShowSegment(arc.m_nId, true);
  m_routeManager.RebuildGraphics();
  CommitEditStep();
  return true;
}

bool kyrCmdPiping::PrepareBendRemoval(RouteBendRemovalRecord& record) {
  KyRouteSegment arc;
  KyGeCircArc3d shape;
  if (!m_routeManager.GetSegment(record.m_nArc, arc) || (arc.m_dwFlags & KYRROUTE_MARK) ||
      arc.m_geometry.getType() != KYRGEOM_ARC || !arc.m_geometry.getArc(shape))
    return false;
  record.m_nArcStart = arc.m_nStart;
  record.m_nArcEnd = arc.m_nEnd;
  const int ends[2] = {arc.m_nStart, arc.m_nEnd};
  KyRouteSegment neighbours[2];
  for (int i = 0; i < 2; ++i) {
    KyRoutePoint point;
    int ids[2] = {-1, -1};
    if (!m_routeManager.GetPoint(ends[i], point) || !TwoSegments(point, ids[0], ids[1]))
      return false;
    // The first of the point's segments, starting ones first, that is not the arc.
    const KyrIntArray* lists[2] = {&point.m_outgoing, &point.m_incoming};
    record.m_nNeighbours[i] = -1;
    for (const KyrIntArray* list : lists)
      for (int k = 0; k < list->GetSize() && record.m_nNeighbours[i] < 0; ++k)
        if (list->GetData()[k] != record.m_nArc)
          record.m_nNeighbours[i] = list->GetData()[k];
    if (!m_routeManager.GetSegment(record.m_nNeighbours[i], neighbours[i]) ||
        !FarEnd(neighbours[i], ends[i], record.m_farPoints[i], record.m_nFarPoints[i]))
      return false;
    KyRoutePoint endPoint;
    m_routeManager.GetPoint(ends[i], endPoint);
    (i == 0 ? record.m_arcStart : record.m_arcEnd) = PositionOf(endPoint);
  }
  if (Parallel(LineDirection(neighbours[0]), LineDirection(neighbours[1])))
    return false;
  KyGePoint3d a0, b0, a1, b1;
  neighbours[0].m_geometry.getLine(a0, b0);
  neighbours[1].m_geometry.getLine(a1, b1);
  if (!IntersectLines(a0, b0, a1, b1, record.m_corner, 0) || !Finite(record.m_corner))
    return false;
  if (record.m_nFarPoints[1] < record.m_nFarPoints[0]) {
    std::swap(record.m_nFarPoints[0], record.m_nFarPoints[1]);
    std::swap(record.m_farPoints[0], record.m_farPoints[1]);
    std::swap(record.m_nNeighbours[0], record.m_nNeighbours[1]);
  }
  return true;
}

bool kyrCmdPiping::RemoveBending(int arcId) {
  if (!WizardShown(*this))
    return false;
  RouteBendRemovalRecord record;
  record.m_nArc = arcId;
  if (!PrepareBendRemoval(record) || !BeginEditStep())
    return false;
  bool done = m_routeManager.DeleteSegment(arcId) && MovePointTo(m_routeManager, record.m_nArcStart, record.m_corner) &&
              MovePointTo(m_routeManager, record.m_nArcEnd, record.m_corner);
  for (int i = 0; done && i < 2; ++i)
    done = RelayToFarEnd(m_routeManager, record.m_nNeighbours[i], record.m_nFarPoints[i], record.m_farPoints[i],
                         record.m_corner);
  const int kept = done ? m_routeManager.MergePoints(record.m_nArcStart, record.m_nArcEnd) : -1;
  if (kept < 0) {
    CancelEditStep();
    return false;
  }
  m_routeManager.ShowPoint(kept, true);
  m_routeManager.RebuildGraphics();
  CommitEditStep();
  return true;
}

// ---- Combine and split ----

bool kyrCmdPiping::CombineCollinearSegments(int pointId) {
  if (!WizardShown(*this))
    return false;
  KyRoutePoint point;
  int ids[2] = {-1, -1};
  KyRouteSegment segments[2];
  if (!m_routeManager.GetPoint(pointId, point) || !TwoSegments(point, ids[0], ids[1]) ||
      !m_routeManager.GetSegment(ids[0], segments[0]) || !m_routeManager.GetSegment(ids[1], segments[1]))
    return false;
  if ((segments[0].m_dwFlags & KYRROUTE_MARK) && (segments[1].m_dwFlags & KYRROUTE_MARK))
    return false;
  KyGePoint3d far[2];
  int farIds[2] = {-1, -1};
  for (int i = 0; i < 2; ++i)
    if (!FarEnd(segments[i], pointId, far[i], farIds[i]))
      return false;
  if (!Parallel(LineDirection(segments[0]), LineDirection(segments[1])))
    return false;
  const int removed = (segments[1].m_dwFlags & KYRROUTE_MARK) ? 0 : 1;
  const int kept = 1 - removed;
  if (!BeginEditStep())
    return false;
  const bool done = m_routeManager.DeleteSegment(ids[removed]) && MovePointTo(m_routeManager, pointId, far[removed]) &&
                    RelayToFarEnd(m_routeManager, ids[kept], farIds[kept], far[kept], far[removed]);
  const int keptPoint = done ? m_routeManager.MergePoints(pointId, farIds[removed]) : -1;
  if (keptPoint < 0) {
    CancelEditStep();
    return false;
  }
  m_routeManager.ShowPoint(keptPoint, true);
  m_routeManager.RebuildGraphics();
  CommitEditStep();
  return true;
}

bool kyrCmdPiping::SplitSegmentAt(int segmentId, const KyGePoint3d& at, bool branch) {
  if (!WizardShown(*this))
    return false;
  KyRouteSegment segment;
  KyGePoint3d s, e;
  KyRoutePoint endPoint;
  if (!m_routeManager.GetSegment(segmentId, segment) || segment.m_geometry.getType() != KYRGEOM_LINE ||
      !segment.m_geometry.getLine(s, e) || !m_routeManager.GetPoint(segment.m_nEnd, endPoint))
    return true;
  // A split on an end, or off any finite place, would leave a segment of no length.
  if (!Finite(at) || at.distanceTo(s) <= kTol || at.distanceTo(e) <= kTol || !BeginEditStep())
    return true;
  const int endId = segment.m_nEnd;
  KyrIntArray taken;
  taken.Add(segmentId);
  int newId = -1;
  KyRouteSegment second;
  bool done = m_routeManager.SplitPoint(endId, newId, taken) && MovePointTo(m_routeManager, newId, at);
  // Read again: the split handed the segment's end to the new point.
  done = done && m_routeManager.GetSegment(segmentId, segment);
  if (done) {
    segment.m_geometry.setLine(s, at);
    second.m_nStart = newId;
    second.m_nEnd = endId;
    second.m_geometry.setLine(at, e);
    done = m_routeManager.SetSegment(segmentId, segment) && m_routeManager.AddSegment(second);
  }
  if (!done) {
    CancelEditStep();
    return true;
  }
  m_routeManager.RebuildGraphics();
  m_routeManager.ShowSegment(second.m_nId, true);
  m_routeManager.ShowPoint(newId, true);
  m_state.m_nCurrentPoint = newId;
  // The route goes on from the split point along the first half.
  m_state.m_nCurrentSegment = segmentId;
  m_state.m_currentSegment = segment.m_geometry;
  m_state.m_ucsOrigin = at;
  m_state.m_ucsX = endPoint.m_xAxis;
  m_state.m_ucsY = endPoint.m_yAxis;
  m_state.m_ucsZ = endPoint.m_zAxis;
  m_routeManager.SetPointAxes(newId, m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ);
  DrawUcsGlyph(true);
  if (branch) {
    CompassPreview& compass = m_state.m_compass;
    const KyGeVector3d axis = Unit(e - at);
    compass.m_bEnabled = true;
    compass.m_origin = at;
    compass.m_normal = axis;
    // The first of X, Y, Z that lies in the compass plane, else the first with some length
    // there, else any direction across the axis.
    const KyGeVector3d candidates[3] = {KyGeVector3d(1, 0, 0), KyGeVector3d(0, 1, 0), KyGeVector3d(0, 0, 1)};
    KyGeVector3d reference;
    bool found = false;
    for (const KyGeVector3d& c : candidates)
      if (!found && std::fabs(Length(c - axis * axis.dotProduct(c)) - 1.0) <= kTol) {
        reference = c - axis * axis.dotProduct(c);
        found = true;
      }
    for (const KyGeVector3d& c : candidates)
      if (!found && Length(c - axis * axis.dotProduct(c)) > kTol) {
        reference = Unit(c - axis * axis.dotProduct(c));
        found = true;
      }
    if (!found)
      reference = axis.perpVector();
    compass.m_xAxis = reference;
    DrawCompass(true);
    // An undo of this step keeps the compass.
    m_openStep.m_before.m_compass = compass;
  }
  CommitEditStep();
  return true;
}

// ---- A route from a 3D sketch ----

bool AddSketchToRoute(KyRouteManager& manager, const KyGeMatrix3d& matrix, const RoutePointEntryArray& points,
                      const RouteSegmentEntryArray& segments, double scale, std::map<int, int>* ids) {
  if (!std::isfinite(scale) || !(scale > 0.0))
    return false;
  const KyGeVector3d x = Unit(matrix * KyGeVector3d(1, 0, 0));
  const KyGeVector3d y = Unit(matrix * KyGeVector3d(0, 1, 0));
  const KyGeVector3d z = x.crossProduct(y);
  if (Length(x) == 0.0 || Length(y) == 0.0 || !(Length(z) > kTol))
    return false;
  KyGeMatrix3d toRoute;
  toRoute(0, 0) = toRoute(1, 1) = toRoute(2, 2) = 1.0 / scale;
  // Checked whole before anything is added, by the whole shape the route's store holds too, so
  // that no refusal comes half-way.
  std::map<int, KyGePoint3d> positions;
  for (int i = 0; i < points.GetSize(); ++i) {
    const RoutePointEntry& entry = points.GetData()[i];
    const KyGePoint3d at = toRoute * entry.m_position;
    KyrEntityGeometry place;
    place.setPoint(at);
    if (!RouteGeometrySound(place) || !positions.emplace(entry.m_nId, at).second)
      return false;
  }
  std::set<int> segmentIds;
  kyrGeomEntArray shapes;
  for (int i = 0; i < segments.GetSize(); ++i) {
    const RouteSegmentEntry& entry = segments.GetData()[i];
    const auto start = positions.find(entry.m_nStart);
    const auto end = positions.find(entry.m_nEnd);
    if (!segmentIds.insert(entry.m_nId).second || start == positions.end() || end == positions.end() ||
        entry.m_nStart == entry.m_nEnd)
      return false;
    KyrEntityGeometry shape = entry.m_geometry;
    shape.transformBy(toRoute);
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (shape.getType() == KYRGEOM_LINE && shape.getLine(a, b)) {
    } else if (shape.getType() == KYRGEOM_ARC && shape.getArc(arc)) {
      a = arc.startPoint();
      b = arc.endPoint();
    } else
      return false;
    if (!RouteGeometrySound(shape) || !(a.distanceTo(start->second) <= kTol) || !(b.distanceTo(end->second) <= kTol))
      return false;
    shapes.Add(shape);
  }
  std::map<int, int> routeIds;
  for (int i = 0; i < points.GetSize(); ++i) {
    KyRoutePoint point;
    point.m_geometry.setPoint(positions[points.GetData()[i].m_nId]);
    point.m_xAxis = x;
    point.m_yAxis = y;
    point.m_zAxis = z;
    if (!manager.AddPoint(point))
      return false;
    routeIds[points.GetData()[i].m_nId] = point.m_nId;
  }
  for (int i = 0; i < segments.GetSize(); ++i) {
    KyRouteSegment segment;
    segment.m_nStart = routeIds[segments.GetData()[i].m_nStart];
    segment.m_nEnd = routeIds[segments.GetData()[i].m_nEnd];
    segment.m_geometry = shapes[i];
    if (!manager.AddSegment(segment))
      return false;
  }
  if (ids)
    *ids = routeIds;
  return true;
}

bool kyrCmdPiping::BuildFromSketch() {
  if (!WizardShown(*this) || !BeginEditStep())
    return false;
  KyGeMatrix3d matrix;
  RoutePointEntryArray points;
  RouteSegmentEntryArray segments;
  KyrStringW text;
  const kyrWorkID sketch = m_pMonitor ? m_pMonitor->getPickedObject() : kyrWorkID();
  if (!m_p3dAssembly || kyrIsNullWorkID(sketch) ||
      FAILED(m_p3dAssembly->readSketchGeometry(sketch, &matrix, points, segments, &text))) {
    TraceError(__LINE__);
    CancelEditStep();
    return true;
  }
  if (!AddSketchToRoute(m_routeManager, matrix, points, segments, RouteSketchScale())) {
    TraceError(__LINE__);
    CancelEditStep();
    return true;
  }
  CommitEditStep();
  m_routeManager.RebuildGraphics();
  DrawUcsGlyph(false);
  m_routeManager.ShowAll(true);
  if (m_pPreview)
    m_pPreview->update(0, 1);
  return true;
}
