// The pipe engine's path ends: the route model's end moves and developed length.
#include "PipeTools/PipeTools.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cmath>

#include "PipeVocabulary.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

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

// ---------------------------------------------------------------------------------
// End reset

namespace {

constexpr double kTwoPi = 2 * 3.14159265358979323846;

KyGePoint3d PointOfRow(const KyrArray<PathArcVertex>& rows, int i) { return PointOf(rows[i]); }

bool SameVector(const KyGeVector3d& a, const KyGeVector3d& b) {
  return IsNearlyEqual(a.x, b.x, 1e-4) && IsNearlyEqual(a.y, b.y, 1e-4) && IsNearlyEqual(a.z, b.z, 1e-4);
}

// Too short: below the limit by more than 1e-4.
bool TooShort(double length, double limit) { return length < limit - 1e-4; }

bool RunsAlongZ(const KyGeVector3d& direction) {
  return direction.length() > 1e-8 && direction.isParallelTo(KyGeVector3d::kZAxis, gPipeTol);
}
bool LiesOffPlane(const KyGeVector3d& direction, const KyGePoint3d& point) {
  return direction.length() > 1e-8 && direction.isPerpendicularTo(KyGeVector3d::kZAxis, gPipeTol) &&
         !IsNearlyEqual(point.z, 0.0, 1e-4);
}

bool DraftingHost() {
  if (!gpKyContext)
    return false;
  const int type = gpKyContext->getHostType();
  return gpKyContext->getHostKind() == 1 && (type == 0x1000 || type == 0x4000);
}

// The straight from the bend at the corner before to the bend at the corner after (each
// only when its radius is above 0.001): false when a bend cannot be built.
bool StraightBetweenBends(const KyrArray<PathVertex>& v, int i, double& length) {
  const int n = v.GetSize();
  KyGePoint3d from = PointOf(v[i]);
  KyGePoint3d to = PointOf(v[i + 1]);
  const KyGeVector3d along = to - from;
  if (v[i].radius > 0.001 && i > 0) {
    KyGeCircArc3d arc;
    if (!FilletArc(PointOf(v[i - 1]), PointOf(v[i]), to, v[i].radius, arc))
      return false;
    from = EndAlong(arc, to, along, false);
  }
  if (v[i + 1].radius > 0.001 && i + 2 < n) {
    KyGeCircArc3d arc;
    if (!FilletArc(PointOf(v[i]), to, PointOf(v[i + 2]), v[i + 1].radius, arc))
      return false;
    to = EndAlong(arc, from, along, true);
  }
  length = from.distanceTo(to);
  return true;
}

} // namespace

bool CManipulationTools::SuitsLargerDiameter() const {
  const double rMin = m_minBendRadius;
  const double lMin = m_minStraight;
  if (m_version == 3) {
    const int n = m_arcVertices.GetSize();
    for (int i = 0; i < n; ++i) {
      const double r = m_arcVertices[i].radius;
      const bool end = i == 0 || i == n - 1;
      if ((end || i % 2 == 0) ? r > 0.0011 : r < rMin - 1e-4)
        return false;
    }
    for (int i = 1; i + 2 < n; ++i)
      if (m_arcVertices[i].radius < 0.001 &&
          PointOfRow(m_arcVertices, i).distanceTo(PointOfRow(m_arcVertices, i + 1)) < lMin)
        return false;
    return true;
  }
  const int n = m_vertices.GetSize();
  for (int i = 0; i < n; ++i) {
    const double r = m_vertices[i].radius;
    const bool end = i == 0 || i == n - 1;
    if (end ? r > 0.001 : r < rMin)
      return false;
  }
  for (int i = 0; i + 1 < n; ++i) {
    double length = 0.0;
    if (!StraightBetweenBends(m_vertices, i, length))
      return false;
    if (i > 0 && i + 2 < n && length < lMin)
      return false;
  }
  return true;
}

void CManipulationTools::PlaceStart(const KyGePoint3d& point, const KyGeVector3d& direction) {
  KyGePoint3d origin;
  KyGeVector3d oldDirection, normal;
  m_pPipe->getPlacement(origin, oldDirection, normal);
  if (!SameVector(direction, oldDirection))
    normal = direction.perpVector();
  m_pPipe->setPlacement(point, direction, normal);
  m_startPoint = point;
  m_startDir = direction;
  SetupCoordinateSystem();
}

HRESULT CManipulationTools::ResetPathEnd(int end, const KyGePoint3d& point, const KyGeVector3d& direction) {
  if (end != 1 && end != 2)
    return E_INVALIDARG;
  if (!m_pPipe)
    return E_POINTER;
  if (m_pPipe->getExData().GetSize() == 0)
    return 1;
  ERRRET(LoadPath());
  const KyGeVector3d v = direction.normal();
  const KyGePoint3d& p = point;
  int n = 0;
  if (m_version == 3)
    n = m_arcVertices.GetSize();
  else if (m_version == 2 || m_version == 4)
    n = m_points.GetSize();
  else
    return 1;
  if (n == 0)
    return 1;
  const double lMin = m_minStraight;

  if (n == 2) {
    const KyrArray<kyrWorkID>& links = m_pPipe->getLinks();
    const bool bothLinked = links.GetSize() > 1 && !IsEmptyWorkID(links[0]) && !IsEmptyWorkID(links[1]);
    if (end == 1) {
      const double t = p.distanceTo(m_endPoint);
      if (!SameVector(v, m_startDir.normal()) || TooShort(t, lMin))
        return E_NOTIMPL;
      if (bothLinked && !IsEqualPointTol(p + m_startDir.normal() * t, m_endPoint, 1e-4))
        return E_NOTIMPL;
      const double length = m_startPoint.distanceTo(m_endPoint);
      PlaceStart(p, v);
      const KyGePoint3d s = p + v * length;
      if (m_version == 3) {
        SetPoint(m_arcVertices[0], p);
        if (m_endCode == 1)
          SetPoint(m_arcVertices[1], s);
        return SavePath(0, 1);
      }
      m_points[0] = p;
      if (m_endCode == 1)
        m_points[1] = s;
      return SavePath(1, 0);
    }
    const double t = p.distanceTo(m_startPoint);
    if (!SameVector(v, m_endDir.normal()) || TooShort(t, lMin))
      return E_NOTIMPL;
    if (bothLinked && !IsEqualPointTol(p + m_endDir.normal() * t, m_startPoint, 1e-4))
      return E_NOTIMPL;
    if (m_version == 3) {
      SetPoint(m_arcVertices[1], p);
      return SavePath(0, 1);
    }
    m_points[1] = p;
    return SavePath(1, 0);
  }

  if (m_diameter > m_storedDiameter + 1e-4 && !SuitsLargerDiameter()) {
    KyrStringW text;
    LoadResString(text, IDS_GROW_BENDS_FIRST);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return E_FAIL;
  }

  if (m_version != 3)
    return ResetPointPathEnd(end, p, v);
  return ResetArcPathEnd(end, p, v);
}

HRESULT CManipulationTools::ResetPointPathEnd(int end, const KyGePoint3d& p, const KyGeVector3d& v) {
  const int n = m_points.GetSize();
  const double lMin = m_minStraight;
  if (n == 3) {
    KyGePoint3d a = m_points[0], b = m_points[1], c = m_points[2];
    KyGeVector3d startDir = (b - a).normal(), finishDir = (b - c).normal();
    const double r = m_rows[1].radius;
    if (end == 1)
      a = p, startDir = v;
    else
      c = p, finishDir = v;
    KyGePoint3d k;
    if (!IntersectLines(a, a + startDir, c, c + finishDir, k, 0))
      return E_NOTIMPL;
    if (!SameVector((k - (end == 1 ? a : c)).normal(), v))
      return E_NOTIMPL;
    KyGePoint3d t1, t2;
    if (FilletTangentPoint(a, k, c, r, 1, t1) != 0 || FilletTangentPoint(a, k, c, r, 2, t2) != 0)
      return E_NOTIMPL;
    if (TooShort(a.distanceTo(t1), lMin) || TooShort(t2.distanceTo(c), lMin))
      return E_NOTIMPL;
    m_points[0] = a, m_points[1] = k, m_points[2] = c;
    if (end == 1)
      PlaceStart(p, v);
    return SavePath(1, 0);
  }

  PipeConnection task;
  int k = 0;
  if (end == 1) {
    task.m_pntStart = p;
    task.m_vecStartDir = v;
    task.m_pntEnd = m_points[3];
    task.m_vecEndDir = (m_points[2] - m_points[3]).normal();
    task.m_dStartRadius = m_rows[1].radius;
    task.m_dEndRadius = m_rows[2].radius;
    task.m_dStartLength = std::fmax(lMin, m_points[0].distanceTo(m_points[1]));
    task.m_dEndLength = std::fmax(lMin, m_points[2].distanceTo(m_points[3]));
  } else {
    k = n - 4;
    task.m_pntStart = m_points[n - 4];
    task.m_vecStartDir = (m_points[n - 3] - m_points[n - 4]).normal();
    task.m_pntEnd = p;
    task.m_vecEndDir = v;
    task.m_dStartRadius = m_rows[n - 3].radius;
    task.m_dEndRadius = m_rows[n - 2].radius;
    task.m_dStartLength = std::fmax(lMin, m_points[n - 4].distanceTo(m_points[n - 3]));
    task.m_dEndLength = std::fmax(lMin, m_points[n - 2].distanceTo(m_points[n - 1]));
  }
  int shape = 0;
  if (!task.FitStraights(lMin, true, shape))
    return E_NOTIMPL;
  m_points[k] = task.m_pntStart;
  m_points[k + 1] = task.m_pntStart + task.m_vecStartDir * task.m_dStartLength;
  m_points[k + 2] = task.m_pntEnd + task.m_vecEndDir * task.m_dEndLength;
  m_points[k + 3] = task.m_pntEnd;
  if (end == 1)
    PlaceStart(p, v);
  return SavePath(1, 0);
}

HRESULT CManipulationTools::ResetArcPathEnd(int end, const KyGePoint3d& p, const KyGeVector3d& v) {
  KyrArray<PathArcVertex>& rec = m_arcVertices;
  const int n = rec.GetSize();
  const double lMin = m_minStraight;
  const KyGeVector3d normal = m_planeNormal.isZeroLength() ? KyGeVector3d::kZAxis : m_planeNormal;

  // The bulges take the sign of the side their centre lies on, for the bends of the plan
  // (a riser's bends stand across the plane and keep theirs).
  if (n > 3) {
    for (int i = 2; i <= n; i += 2) {
      PathArcVertex& bend = rec[i - 1];
      const KyGePoint3d from = PointOf(rec[i - 2]);
      const KyGeVector3d toPoint = PointOf(bend) - from;
      const KyGeVector3d toCentre = KyGePoint3d(bend.cx, bend.cy, bend.cz) - from;
      if (!IsNearlyEqual(toPoint.dotProduct(normal), 0.0, 1e-4) ||
          !IsNearlyEqual(toCentre.dotProduct(normal), 0.0, 1e-4))
        continue;
      const double size = std::fabs(bend.bulge);
      bend.bulge = toPoint.angleTo(toCentre, normal) < kTwoPi / 2 ? size : -size;
    }
  }

  const bool startZ = RunsAlongZ(m_startDir);
  const bool finishZ = RunsAlongZ(m_endDir);
  const bool startOff = LiesOffPlane(m_startDir, m_startPoint);
  const bool finishOff = LiesOffPlane(m_endDir, m_endPoint);
  const int zc = startZ + finishZ;
  const int oc = startOff + finishOff;
  const bool drafting = DraftingHost();

  int first = -1; // four-record window
  if (n == 4)
    first = 0;
  else if (n == 10 && zc == 1)
    first = startZ && !finishZ ? 6 : 0;
  else if (n == 16 && zc == 2)
    first = 6;
  else if (n == 12 && oc == 1)
    first = finishOff && !startOff ? 0 : (startOff && !finishOff ? 8 : 0);
  else if (n == 20 && oc == 2)
    first = 8;
  const bool four = first >= 0;
  if (!four) {
    if (n < 6)
      return E_NOTIMPL;
    first = end == 1 ? 0 : n - 6;
    if (drafting) {
      if (end == 1 && startZ)
        first = 6;
      else if (end == 2 && finishZ)
        first = n - 12;
      else if (end == 1 && startOff)
        first = 8;
      else if (end == 2 && finishOff)
        first = n - 14;
    }
    if (first < 0)
      return E_NOTIMPL;
  }
  const int last = first + (four ? 3 : 5);
  if (last > n - 1)
    return 1;

  // The moved end's riser, rebuilt below: only the kind of riser the path has there.
  const bool movedZ = drafting && (end == 1 ? startZ : finishZ);
  const bool movedOff = drafting && !movedZ && (end == 1 ? startOff : finishOff);
  if (movedZ && !RunsAlongZ(v))
    return E_NOTIMPL;
  if (movedOff && !LiesOffPlane(v, p))
    return E_NOTIMPL;

  KyGePoint3d m = end == 1 ? p : PointOf(rec[first]);
  KyGePoint3d nEnd = end == 2 ? p : PointOf(rec[last]);
  KyGeVector3d j = end == 1 ? v : (PointOf(rec[first + 1]) - PointOf(rec[first])).normal();
  KyGeVector3d o = end == 2 ? v : (PointOf(rec[last - 1]) - PointOf(rec[last])).normal();
  KyGePoint3d plan = p; // the moved end in the plane
  plan.z = 0.0;
  double endRoom = lMin; // what the moved end keeps of its straight, measured from plan
  if (movedZ || movedOff) {
    endRoom = movedZ ? GetRiserLength() : GetRiserReach();
    if (end == 1) {
      j = (PointOf(rec[first + 1]) - PointOf(rec[first])).normal();
      m = plan + j * (endRoom - lMin);
    } else {
      o = (PointOf(rec[last - 1]) - PointOf(rec[last])).normal();
      nEnd = plan + o * (endRoom - lMin);
    }
  }

  KyrArray<PathArcVertex> window;
  if (four) {
    const double r = rec[first + 1].radius;
    KyGePoint3d k, t1, t2;
    KyGePoint3d centre;
    double sweep = 0.0;
    if (IntersectLines(m, m + j, nEnd, nEnd + o, k, 0)) {
      KyGeCircArc3d arc;
      // Neither straight may run backwards to the corner.
      if (!SameVector((k - m).normal(), j) || !SameVector((k - nEnd).normal(), o) || !FilletArc(m, k, nEnd, r, arc))
        return E_NOTIMPL;
      if (FilletTangentPoint(m, k, nEnd, r, 1, t1) != 0 || FilletTangentPoint(m, k, nEnd, r, 2, t2) != 0)
        return E_NOTIMPL;
      centre = arc.center();
      sweep = arc.endAng() - arc.startAng();
    } else {
      ProjectPointOnLine(m, j, nEnd, k);
      if (k.distanceTo(nEnd) < 2 * m_minBendRadius - 1e-4)
        return E_NOTIMPL;
      t2 = nEnd + o * lMin;
      ProjectPointOnLine(m, j, t2, t1);
      const double half = t1.distanceTo(t2) / 2;
      KyGe::ErrorCondition error = KyGe::kOk;
      KyGeCircArc3d arc;
      arc.set(t1, MidPoint(t1, t2) + j * half, t2, error);
      if (error != KyGe::kOk)
        return E_NOTIMPL;
      centre = arc.center();
      sweep = kTwoPi / 2;
    }
    // The straights the bend leaves at both ends, from the new ends.
    const KyGePoint3d startFrom = end == 1 && (movedZ || movedOff) ? plan : m;
    const KyGePoint3d finishFrom = end == 2 && (movedZ || movedOff) ? plan : nEnd;
    if (TooShort(startFrom.distanceTo(t1), end == 1 ? endRoom : lMin) ||
        TooShort(t2.distanceTo(finishFrom), end == 2 ? endRoom : lMin))
      return E_NOTIMPL;
    if (sweep > kTwoPi / 2 + 1e-9)
      sweep = kTwoPi - sweep;
    const double size = std::fabs(std::tan(sweep / 4));
    const double bulge = (t1 - m).angleTo(centre - m, normal) > kTwoPi / 2 ? -size : size;
    PathArcVertex rows[4] = {rec[first], rec[first + 1], rec[first + 2], rec[first + 3]};
    SetPoint(rows[0], m);
    SetPoint(rows[1], t1);
    rows[1].cx = centre.x, rows[1].cy = centre.y, rows[1].cz = centre.z;
    rows[1].bulge = bulge;
    SetPoint(rows[2], t2);
    SetPoint(rows[3], nEnd);
    for (const PathArcVertex& row : rows)
      window.Add(row);
  } else {
    PipeConnection reference;
    reference.m_pntStart = m;
    reference.m_vecStartDir = j;
    reference.m_pntEnd = nEnd;
    reference.m_vecEndDir = o;
    reference.m_dStartRadius = rec[first + 1].radius;
    reference.m_dStartBulge = rec[first + 1].bulge;
    reference.m_dEndRadius = rec[first + 3].radius;
    reference.m_dEndBulge = rec[first + 3].bulge;
    reference.m_dStartLength = std::fmax(lMin, PointOf(rec[first]).distanceTo(PointOf(rec[first + 1])));
    reference.m_dEndLength = std::fmax(lMin, PointOf(rec[first + 4]).distanceTo(PointOf(rec[first + 5])));
    PipeConnection work = reference;
    KyrArray<PathArcVertex> rows;
    if (FitConnection(reference, work, rows))
      return E_NOTIMPL;
    PathArcVertex head = rec[first];
    PathArcVertex tail = rec[last];
    if (end == 1 && !movedZ && !movedOff)
      SetPoint(head, p);
    if (end == 2 && !movedZ && !movedOff)
      SetPoint(tail, p);
    window.Add(head);
    window.Append(rows);
    window.Add(tail);
  }

  // The moved end's riser, from the end to the window's straight.
  KyrArray<PathArcVertex> riser;
  if (movedZ || movedOff) {
    PipeConnection task;
    if (end == 1) {
      task.m_pntStart = p;
      task.m_vecStartDir = v;
      task.m_pntEnd = m + j * lMin;
      task.m_vecEndDir = -j;
    } else {
      task.m_pntStart = nEnd + o * lMin;
      task.m_vecStartDir = -o;
      task.m_pntEnd = p;
      task.m_vecEndDir = v;
    }
    task.m_dStartRadius = task.m_dEndRadius = m_minBendRadius;
    task.m_dStartLength = task.m_dEndLength = lMin;
    const HRESULT built = movedZ ? BuildThreeSegmentConnection(task, riser) : BuildFiveSegmentConnection(task, riser);
    // The riser must fit the records it replaces; a finish riser's first row is the
    // window's own end and stays as the window wrote it.
    const int rows = riser.GetSize();
    const int written = end == 1 ? rows : rows - 1;
    if (built != S_OK || written > n || (end == 1 && written > first + 2) || (end == 2 && n - written < last))
      return E_NOTIMPL;
  }

  if (end == 1)
    for (int i = 0; i < riser.GetSize(); ++i)
      rec[i] = riser[i];
  for (int i = 0; i < window.GetSize(); ++i)
    rec[first + i] = window[i];
  if (end == 2)
    for (int i = 1; i < riser.GetSize(); ++i)
      rec[n - riser.GetSize() + i] = riser[i];

  if (end == 1) {
    PlaceStart(p, v);
  } else {
    m_endPoint = p;
    m_endDir = v;
  }
  BuildSections();
  ERRRET(BuildPipeDrawing(0));
  return SavePath(0, 1);
}
