// The pipe engine's path ends: the route model's end moves and developed length.
#include "PipeTools/PipeTools.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cmath>

#include "PipeTools/PipeGeometry.h"

namespace {

KyGePoint3d PointOf(const PathVertex& v) { return KyGePoint3d(v.x, v.y, v.z); }
KyGePoint3d PointOf(const PathArcVertex& r) { return KyGePoint3d(r.x, r.y, r.z); }

template <typename Record> void SetPoint(Record& r, const KyGePoint3d& p) { r.x = p.x, r.y = p.y, r.z = p.z; }

// Of the arc's two ends, the one whose way along the reference direction is the closer
// match (the angle from the given point towards it, or from it towards the point).
KyGePoint3d EndAlong(const KyGeCircArc3d& arc, const KyGePoint3d& from, const KyGeVector3d& direction, bool towards) {
  const KyGePoint3d a = arc.startPoint();
  const KyGePoint3d b = arc.endPoint();
  const KyGeVector3d da = towards ? a - from : from - a;
  const KyGeVector3d db = towards ? b - from : from - b;
  return da.angleTo(direction) <= db.angleTo(direction) ? a : b;
}

} // namespace

HRESULT CManipulationTools::MovePathEnds(bool moveStart, const KyGePoint3d& start, const KyGeVector3d&, bool moveEnd,
                                         const KyGePoint3d& end) {
  if (!moveStart && !moveEnd)
    return 1;
  // A pipe without path data has no points to move.
  if (m_pPipe && m_pPipe->getExData().GetSize() == 0)
    return 1;
  ERRRET(LoadPath());
  int count = 0;
  if (m_version == 2 || m_version == 4)
    count = m_points.GetSize();
  else if (m_version == 3)
    count = m_arcVertices.GetSize();
  if (count == 0)
    return 1;

  const auto placeStart = [&]() {
    KyGePoint3d origin;
    KyGeVector3d direction, normal;
    m_pPipe->getPlacement(origin, direction, normal);
    m_pPipe->setPlacement(start, direction, normal);
    SetupCoordinateSystem();
  };
  if (m_vertices.GetSize() > 0) {
    if (moveStart) {
      placeStart();
      SetPoint(m_vertices[0], start);
    }
    if (moveEnd)
      SetPoint(m_vertices[m_vertices.GetSize() - 1], end);
    return SavePath(2, 0);
  }
  if (m_arcVertices.GetSize() == 0)
    return E_FAIL;
  if (moveStart) {
    placeStart();
    SetPoint(m_arcVertices[0], start);
  }
  if (moveEnd)
    SetPoint(m_arcVertices[m_arcVertices.GetSize() - 1], end);
  return SavePath(0, 1);
}

HRESULT CManipulationTools::GetTubeEndAndLength(KyGePoint3d& point, KyGeVector3d& direction, double& length) {
  if (!m_pPipe)
    return E_POINTER;
  // A pipe without path data ends where it is placed.
  if (m_pPipe->getExData().GetSize() == 0)
    ClearPath();
  else
    ERRRET(LoadPath());
  length = 0.0;
  KyGePoint3d origin;
  KyGeVector3d placement, normal;
  m_pPipe->getPlacement(origin, placement, normal);
  point = origin;
  direction = -placement;

  const int nv = m_vertices.GetSize();
  if (nv >= 2) {
    point = PointOf(m_vertices[nv - 1]);
    direction = (PointOf(m_vertices[nv - 2]) - point).normal();
    // Where the straight after the bend at the previous vertex begins.
    KyGePoint3d begin = PointOf(m_vertices[0]);
    for (int i = 1; i < nv; ++i) {
      const KyGePoint3d from = PointOf(m_vertices[i - 1]);
      const KyGePoint3d at = PointOf(m_vertices[i]);
      const KyGeVector3d along = at - from;
      KyGePoint3d finish = at;
      KyGePoint3d next = at;
      KyGeCircArc3d arc;
      if (i + 1 < nv && !IsNearlyEqual(m_vertices[i].radius, 0.0, 1e-4) &&
          FilletArc(from, at, PointOf(m_vertices[i + 1]), m_vertices[i].radius, arc)) {
        finish = EndAlong(arc, begin, along, true);
        next = EndAlong(arc, PointOf(m_vertices[i + 1]), PointOf(m_vertices[i + 1]) - at, false);
        length += arc.radius() * (arc.endAng() - arc.startAng());
      }
      length += begin.distanceTo(finish);
      begin = next;
    }
    return S_OK;
  }
  const int na = m_arcVertices.GetSize();
  if (na >= 2) {
    point = PointOf(m_arcVertices[na - 1]);
    direction = (PointOf(m_arcVertices[na - 2]) - point).normal();
    for (int i = 0; i + 1 < na; ++i) {
      const double bulge = m_arcVertices[i].bulge;
      if (IsNearlyEqual(bulge, 0.0, 1e-4))
        length += PointOf(m_arcVertices[i]).distanceTo(PointOf(m_arcVertices[i + 1]));
      else
        length += std::fabs(4.0 * std::atan(bulge)) * m_arcVertices[i].radius;
    }
  }
  return S_OK;
}
