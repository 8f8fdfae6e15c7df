// The pipe engine's path ends: the route model's end moves and developed length.
#include "PipeTools/PipeTools.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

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

struct CManipulationTools::PlacementCopy {
  KyGePoint3d origin;
  KyGeVector3d direction, normal;
  KyGePoint3d startPoint, endPoint;
  KyGeVector3d startDir, endDir;
  KyGeMatrix3d localToWorld, worldToLocal;
};

CManipulationTools::PlacementCopy CManipulationTools::CopyPlacement() const {
  PlacementCopy copy;
  if (m_pPipe)
    m_pPipe->getPlacement(copy.origin, copy.direction, copy.normal);
  copy.startPoint = m_startPoint, copy.endPoint = m_endPoint;
  copy.startDir = m_startDir, copy.endDir = m_endDir;
  copy.localToWorld = m_localToWorld, copy.worldToLocal = m_worldToLocal;
  return copy;
}

void CManipulationTools::RestorePlacement(const PlacementCopy& copy) {
  if (m_pPipe)
    m_pPipe->setPlacement(copy.origin, copy.direction, copy.normal);
  m_startPoint = copy.startPoint, m_endPoint = copy.endPoint;
  m_startDir = copy.startDir, m_endDir = copy.endDir;
  m_localToWorld = copy.localToWorld, m_worldToLocal = copy.worldToLocal;
}

HRESULT CManipulationTools::MovePathEnds(bool moveStart, const KyGePoint3d& start, const KyGeVector3d&, bool moveEnd,
                                         const KyGePoint3d& end) {
  const PlacementCopy before = CopyPlacement();
  const HRESULT moved = MoveStoredEnds(moveStart, start, moveEnd, end);
  // A store that failed keeps the old block: the placement goes back with it, or the stored
  // path would move in the world.
  if (FAILED(moved))
    RestorePlacement(before);
  return moved;
}

HRESULT CManipulationTools::MoveStoredEnds(bool moveStart, const KyGePoint3d& start, bool moveEnd,
                                           const KyGePoint3d& end) {
  if (!moveStart && !moveEnd)
    return 1;
  // A pipe without path data has no points to move.
  if (m_pPipe && m_pPipe->getExData().GetSize() == 0)
    return 1;
  if ((moveStart && !WithinDrawingReach(start)) || (moveEnd && !WithinDrawingReach(end)))
    return E_INVALIDARG;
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
  // A pipe without path data, or with a block of fewer than two points, ends where it is
  // placed: the block is no path, and the pipe has no length.
  if (m_pPipe->getExData().GetSize() == 0) {
    ClearPath();
  } else if (const HRESULT loaded = LoadPath(); FAILED(loaded) && !StoredPathTooShort()) {
    ERRRET(loaded);
  }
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
    // The records' points are the world's, their radii the block's: a frame that scales the
    // path scales its bends too (as it does the straights between them).
    const double scale = std::cbrt(std::fabs(m_localToWorld.det()));
    for (int i = 0; i + 1 < na; ++i) {
      const double bulge = m_arcVertices[i].bulge;
      if (IsNearlyEqual(bulge, 0.0, 1e-4))
        length += PointOf(m_arcVertices[i]).distanceTo(PointOf(m_arcVertices[i + 1]));
      else
        length += std::fabs(4.0 * std::atan(bulge)) * m_arcVertices[i].radius * scale;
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

// One sentence of why an end reset is refused, a string of the plug-in filled in.
template <typename... Args> KyrStringW Sentence(UINT id, Args... args) {
  KyrStringW format, text;
  LoadResString(format, id);
  text.Format(format, args...);
  return text;
}

// A length or radius as a refusal names it: to 1e-4, no trailing zeros.
KyrStringW Length4(double value) {
  const double rounded = std::round(value * 1e4) / 1e4;
  return ShortestNumberText(std::isfinite(rounded) ? rounded : value);
}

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

// How far the bend at an inner corner reaches along each of its legs: r / tan(a / 2) for legs at
// the angle a; none where the corner has no radius or its legs run on in one line.
double CornerReach(const KyrArray<KyGePoint3d>& points, const KyrArray<PathRow>& rows, int i) {
  const double r = rows[i].radius;
  if (!(r > 1e-4))
    return 0.0;
  const double a = (points[i - 1] - points[i]).angleTo(points[i + 1] - points[i]);
  return std::numbers::pi - a > 1e-5 && a > 1e-5 ? r / std::tan(a / 2) : 0.0;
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

bool CManipulationTools::SayReset(const KyrStringW& text) const {
  // The first reason found stands: an outer step that fails after an inner one said why keeps it.
  if (m_resetRefusal.GetLength() == 0)
    m_resetRefusal = text;
  return false;
}

HRESULT CManipulationTools::RefuseReset(const KyrStringW& text, HRESULT code) const {
  SayReset(text);
  return code;
}

HRESULT CManipulationTools::SavedReset(HRESULT saved) const {
  if (FAILED(saved))
    SayReset(PathRefusalText(saved));
  return saved;
}

HRESULT CManipulationTools::ResetPathEnd(int end, const KyGePoint3d& point, const KyGeVector3d& direction) {
  m_resetRefusal = KyrStringW();
  if (end != 1 && end != 2)
    return E_INVALIDARG;
  if (!m_pPipe)
    return E_POINTER;
  if (m_pPipe->getExData().GetSize() == 0)
    return RefuseReset(Sentence(IDS_RESET_NO_PATH), 1);
  // A direction of no length (or none at all) points nowhere: no end is placed along it.
  const double size = direction.length();
  if (!(size > 1e-8) || !std::isfinite(size))
    return RefuseReset(Sentence(IDS_RESET_NO_DIRECTION));
  // An end no one can draw cannot be reached; each refit below holds its new points too.
  if (!WithinDrawingReach(point))
    return RefuseReset(Sentence(IDS_RESET_BEYOND_REACH, kPipeDrawingReach));
  if (const HRESULT loaded = LoadPath(); FAILED(loaded)) {
    if (FAILED(m_loadFault.fault.code))
      SayReset(StoredPathRefusalText());
    ERRRET(loaded);
  }
  const KyGeVector3d v = direction.normal();
  const KyGePoint3d& p = point;
  int n = 0;
  if (m_version == 3)
    n = m_arcVertices.GetSize();
  else if (m_version == 2 || m_version == 4)
    n = m_points.GetSize();
  else
    return RefuseReset(Sentence(IDS_RESET_NO_PATH), 1);
  if (n == 0)
    return RefuseReset(Sentence(IDS_RESET_NO_PATH), 1);
  const double lMin = m_minStraight;

  if (n == 2) {
    const KyrArray<kyrWorkID>& links = m_pPipe->getLinks();
    const bool bothLinked = links.GetSize() > 1 && !IsEmptyWorkID(links[0]) && !IsEmptyWorkID(links[1]);
    // Either end of a straight pipe moves along the pipe's own line: the reason it cannot move
    // to p, or nothing when it can, the other end staying at other.
    const auto straightFault = [&](const KyGeVector3d& direction, const KyGePoint3d& other) -> KyrStringW {
      const double t = p.distanceTo(other);
      const KyGeVector3d along = direction.normal();
      if (!SameVector(v, along))
        return Sentence(IDS_RESET_STRAIGHT_DIRECTION,
                        static_cast<const WCHAR*>(PointText(KyGePoint3d(along.x, along.y, along.z))));
      if (TooShort(t, lMin))
        return Sentence(IDS_RESET_SHORT_STRAIGHT, static_cast<const WCHAR*>(Length4(t)),
                        static_cast<const WCHAR*>(Length4(lMin)));
      if (bothLinked && !IsEqualPointTol(p + along * t, other, 1e-4))
        return Sentence(IDS_RESET_STRAIGHT_OFF_LINE);
      return KyrStringW();
    };
    if (end == 1) {
      if (const KyrStringW fault = straightFault(m_startDir, m_endPoint); !fault.IsEmpty())
        return RefuseReset(fault);
      const double length = m_startPoint.distanceTo(m_endPoint);
      const KyGePoint3d s = p + v * length;
      // A free finish (code 1) goes with the start; one linked to a part stays on it, and the
      // straight takes the new length (the line rule above keeps it on its line). A connected
      // end has code 1 as well on the 3D host, so the link decides.
      const bool finishLinked = links.GetSize() > 1 && !IsEmptyWorkID(links[1]);
      const bool carryFinish = m_endCode == 1 && !finishLinked;
      if (carryFinish && !WithinDrawingReach(s))
        return RefuseReset(Sentence(IDS_RESET_BEYOND_REACH, kPipeDrawingReach));
      PlaceStart(p, v);
      if (m_version == 3) {
        SetPoint(m_arcVertices[0], p);
        if (carryFinish)
          SetPoint(m_arcVertices[1], s);
        return SavedReset(SavePath(0, 1));
      }
      m_points[0] = p;
      if (carryFinish)
        m_points[1] = s;
      return SavedReset(SavePath(1, 0));
    }
    if (const KyrStringW fault = straightFault(m_endDir, m_startPoint); !fault.IsEmpty())
      return RefuseReset(fault);
    if (m_version == 3) {
      SetPoint(m_arcVertices[1], p);
      return SavedReset(SavePath(0, 1));
    }
    m_points[1] = p;
    return SavedReset(SavePath(1, 0));
  }

  if (m_diameter > m_storedDiameter + 1e-4 && !SuitsLargerDiameter()) {
    KyrStringW text;
    LoadResString(text, IDS_GROW_BENDS_FIRST);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return RefuseReset(Sentence(IDS_RESET_LARGER), E_FAIL);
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
      return RefuseReset(Sentence(IDS_RESET_NO_CORNER));
    if (!SameVector((k - (end == 1 ? a : c)).normal(), v))
      return RefuseReset(Sentence(IDS_RESET_CORNER_BEHIND));
    KyGePoint3d t1, t2;
    if (FilletTangentPoint(a, k, c, r, 1, t1) != 0 || FilletTangentPoint(a, k, c, r, 2, t2) != 0)
      return RefuseReset(Sentence(IDS_RESET_BEND_NO_FIT, static_cast<const WCHAR*>(Length4(r))));
    for (const double straight : {a.distanceTo(t1), t2.distanceTo(c)})
      if (TooShort(straight, lMin))
        return RefuseReset(Sentence(IDS_RESET_SHORT_STRAIGHT, static_cast<const WCHAR*>(Length4(straight)),
                                    static_cast<const WCHAR*>(Length4(lMin))));
    if (!WithinDrawingReach(k))
      return RefuseReset(Sentence(IDS_RESET_BEYOND_REACH, kPipeDrawingReach));
    m_points[0] = a, m_points[1] = k, m_points[2] = c;
    if (end == 1)
      PlaceStart(p, v);
    return SavedReset(SavePath(1, 0));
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
    return RefuseReset(Sentence(IDS_RESET_NO_CONNECTION, static_cast<const WCHAR*>(Length4(lMin))));
  // Ends that face each other on one line fit as a plain straight (shape 1), which has no place
  // for the window's two bends: their corners would lie past the ends, the path folded back.
  if (shape != 3)
    return RefuseReset(Sentence(IDS_RESET_FACING));
  const KyGePoint3d corners[2] = {task.m_pntStart + task.m_vecStartDir * task.m_dStartLength,
                                  task.m_pntEnd + task.m_vecEndDir * task.m_dEndLength};
  if (!WithinDrawingReach(corners[0]) || !WithinDrawingReach(corners[1]))
    return RefuseReset(Sentence(IDS_RESET_BEYOND_REACH, kPipeDrawingReach));
  // The fit leaves the shortest straight between its bend next to the fixed corner and that
  // corner, whose own bend needs room on the same straight: where the two bends overlap there,
  // no path joins them, and the end cannot be reached.
  KyrArray<KyGePoint3d> refit = m_points;
  refit[k] = task.m_pntStart;
  refit[k + 1] = corners[0];
  refit[k + 2] = corners[1];
  refit[k + 3] = task.m_pntEnd;
  const int fixedCorner = end == 1 ? k + 3 : k;
  const int fitted = end == 1 ? k + 2 : k + 1;
  if (fixedCorner > 0 && fixedCorner < n - 1 &&
      CornerReach(refit, m_rows, fitted) + CornerReach(refit, m_rows, fixedCorner) >
          refit[fitted].distanceTo(refit[fixedCorner]) + 1e-5)
    return RefuseReset(Sentence(IDS_RESET_BENDS_OVERLAP));
  m_points.Swap(refit);
  if (end == 1)
    PlaceStart(p, v);
  return SavedReset(SavePath(1, 0));
}

// The records an arc path's end reset refits round the moved end, and the riser it
// rebuilds there.
struct CManipulationTools::ArcWindow {
  int end = 1; // 1 start, 2 finish
  // The new end and its direction into the pipe.
  KyGePoint3d p;
  KyGeVector3d v;
  // The path's ends that run along Z or lie off the plane with an in-plane direction, and
  // whether the host is a 2D drafting host, the only one where a moved end's riser is
  // rebuilt.
  bool startZ = false, finishZ = false, startOff = false, finishOff = false;
  bool drafting = false;
  int first = -1; // the window's first and last record
  int last = -1;
  bool four = false; // four records and one bend, else six records and two bends
  // The moved end's riser, rebuilt: only the kind of riser the path has there.
  bool movedZ = false;
  bool movedOff = false;
  // The window's ends and the directions from them into it.
  KyGePoint3d m, nEnd;
  KyGeVector3d j, o;
  KyGePoint3d plan;     // the moved end in the plane
  double endRoom = 0.0; // what the moved end keeps of its straight, measured from plan

  bool Riser() const { return movedZ || movedOff; }
};

namespace {

KyGeVector3d PlanNormal(const KyGeVector3d& planeNormal) {
  return planeNormal.isZeroLength() ? KyGeVector3d::kZAxis : planeNormal;
}

// The bulges take the sign of the side their centre lies on, for the bends of the plan
// (a riser's bends stand across the plane and keep theirs).
void NormaliseBulgeSigns(KyrArray<PathArcVertex>& rec, const KyGeVector3d& normal) {
  const int n = rec.GetSize();
  for (int i = 2; i <= n; i += 2) {
    PathArcVertex& bend = rec[i - 1];
    const KyGePoint3d from = PointOf(rec[i - 2]);
    const KyGeVector3d toPoint = PointOf(bend) - from;
    const KyGeVector3d toCentre = KyGePoint3d(bend.cx, bend.cy, bend.cz) - from;
    if (!IsNearlyEqual(toPoint.dotProduct(normal), 0.0, 1e-4) || !IsNearlyEqual(toCentre.dotProduct(normal), 0.0, 1e-4))
      continue;
    const double size = std::fabs(bend.bulge);
    bend.bulge = toPoint.angleTo(toCentre, normal) < kTwoPi / 2 ? size : -size;
  }
}

} // namespace

HRESULT CManipulationTools::ResetArcPathEnd(int end, const KyGePoint3d& p, const KyGeVector3d& v) {
  KyrArray<PathArcVertex>& rec = m_arcVertices;
  const int n = rec.GetSize();
  if (n > 3)
    NormaliseBulgeSigns(rec, PlanNormal(m_planeNormal));

  ArcWindow w;
  w.end = end;
  w.p = p;
  w.v = v;
  if (const HRESULT chosen = ChooseArcWindow(w); chosen != S_OK)
    return RefuseReset(Sentence(IDS_RESET_NO_WINDOW), chosen);
  if (!PlaceArcWindowEnds(w))
    return RefuseReset(Sentence(IDS_RESET_RISER));
  KyrArray<PathArcVertex> window;
  if (w.four ? !FitOneBendWindow(w, window) : !FitTwoBendWindow(w, window))
    return RefuseReset(Sentence(IDS_RESET_NO_CONNECTION, static_cast<const WCHAR*>(Length4(m_minStraight))));
  KyrArray<PathArcVertex> riser;
  if (w.Riser() && !BuildMovedEndRiser(w, riser))
    return RefuseReset(Sentence(IDS_RESET_RISER));
  if (!WithinDrawingReach(window) || !WithinDrawingReach(riser))
    return RefuseReset(Sentence(IDS_RESET_BEYOND_REACH, kPipeDrawingReach));

  // The start riser first, the window over it, the finish riser last: each overwrites
  // what the one before left in its records.
  if (end == 1)
    for (int i = 0; i < riser.GetSize(); ++i)
      rec[i] = riser[i];
  for (int i = 0; i < window.GetSize(); ++i)
    rec[w.first + i] = window[i];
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
  ERRRET(SavedReset(BuildPipeDrawing(0)));
  return SavedReset(SavePath(0, 1));
}

HRESULT CManipulationTools::ChooseArcWindow(ArcWindow& w) const {
  const int n = m_arcVertices.GetSize();
  const int end = w.end;
  w.startZ = RunsAlongZ(m_startDir);
  w.finishZ = RunsAlongZ(m_endDir);
  w.startOff = LiesOffPlane(m_startDir, m_startPoint);
  w.finishOff = LiesOffPlane(m_endDir, m_endPoint);
  w.drafting = DraftingHost();
  const bool startZ = w.startZ, finishZ = w.finishZ, startOff = w.startOff, finishOff = w.finishOff;
  const int zc = startZ + finishZ;
  const int oc = startOff + finishOff;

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
    if (w.drafting) {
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
  w.first = first;
  w.last = last;
  w.four = four;
  return S_OK;
}

bool CManipulationTools::PlaceArcWindowEnds(ArcWindow& w) const {
  const KyrArray<PathArcVertex>& rec = m_arcVertices;
  const double lMin = m_minStraight;
  const int end = w.end;
  const KyGePoint3d& p = w.p;
  const KyGeVector3d& v = w.v;
  w.movedZ = w.drafting && (end == 1 ? w.startZ : w.finishZ);
  w.movedOff = w.drafting && !w.movedZ && (end == 1 ? w.startOff : w.finishOff);
  if (w.movedZ && !RunsAlongZ(v))
    return false;
  if (w.movedOff && !LiesOffPlane(v, p))
    return false;

  w.m = end == 1 ? p : PointOf(rec[w.first]);
  w.nEnd = end == 2 ? p : PointOf(rec[w.last]);
  w.j = end == 1 ? v : (PointOf(rec[w.first + 1]) - PointOf(rec[w.first])).normal();
  w.o = end == 2 ? v : (PointOf(rec[w.last - 1]) - PointOf(rec[w.last])).normal();
  w.plan = p;
  w.plan.z = 0.0;
  w.endRoom = lMin;
  // An end with a riser keeps the in-plane direction and starts its straight where the
  // riser will come down into the plane.
  if (w.Riser()) {
    w.endRoom = w.movedZ ? GetRiserLength() : GetRiserReach();
    if (end == 1) {
      w.j = (PointOf(rec[w.first + 1]) - PointOf(rec[w.first])).normal();
      w.m = w.plan + w.j * (w.endRoom - lMin);
    } else {
      w.o = (PointOf(rec[w.last - 1]) - PointOf(rec[w.last])).normal();
      w.nEnd = w.plan + w.o * (w.endRoom - lMin);
    }
  }
  return true;
}

bool CManipulationTools::FitOneBendWindow(const ArcWindow& w, KyrArray<PathArcVertex>& window) const {
  const KyrArray<PathArcVertex>& rec = m_arcVertices;
  const double lMin = m_minStraight;
  const int end = w.end, first = w.first;
  const KyGePoint3d &m = w.m, &nEnd = w.nEnd;
  const KyGeVector3d &j = w.j, &o = w.o;
  double r = rec[first + 1].radius;
  KyGePoint3d k, t1, t2;
  KyGePoint3d centre;
  double sweep = 0.0;
  // Each line's second point as far out as the window is long: a unit step from a point far
  // from the origin keeps only the leading digits of its direction, and a corner met that way
  // lies thousands off at 1e9.
  const double span = std::fmax(1.0, m.distanceTo(nEnd));
  const KyGePoint3d mOut = m + j * span, nOut = nEnd + o * span;
  bool crossed = IntersectLines(m, mOut, nEnd, nOut, k, 0);
  if (!crossed) {
    // Far from the origin the two nearest points of crossing lines are apart by the rounding
    // of their coordinates, above the crossing tolerance; a gap of a few units in the last
    // place is still a crossing. Straights nearly parallel that still cross make a corner, not
    // a half-turn, even where the coarse tolerance calls their directions parallel.
    const double size = std::max(
        {1.0, std::fabs(m.x), std::fabs(m.y), std::fabs(m.z), std::fabs(nEnd.x), std::fabs(nEnd.y), std::fabs(nEnd.z)});
    const KyGeTol rounding(std::fmax(gModuleFineTol.equalPoint(), 64 * DBL_EPSILON * size),
                           gModuleFineTol.equalVector());
    crossed = KyGeLine3d(m, mOut).intersectWith(KyGeLine3d(nEnd, nOut), k, rounding);
    // No crossing and no parallel pair: no corner, and the reset is refused.
    if (!crossed && !j.isParallelTo(o, gModuleTol))
      return SayReset(Sentence(IDS_RESET_NO_CORNER));
  }
  if (crossed) {
    KyGeCircArc3d arc;
    // Neither straight may run backwards to the corner.
    if (!SameVector((k - m).normal(), j) || !SameVector((k - nEnd).normal(), o))
      return SayReset(Sentence(IDS_RESET_CORNER_BEHIND));
    if (!FilletArc(m, k, nEnd, r, arc) || FilletTangentPoint(m, k, nEnd, r, 1, t1) != 0 ||
        FilletTangentPoint(m, k, nEnd, r, 2, t2) != 0)
      return SayReset(Sentence(IDS_RESET_BEND_NO_FIT, static_cast<const WCHAR*>(Length4(r))));
    centre = arc.center();
    sweep = arc.endAng() - arc.startAng();
  } else {
    // Parallel straights turn by a half circle only when both run towards it: straights that
    // run apart, or a half circle behind the new start, would leave the path turning back on
    // itself where a straight meets the bend.
    if (!(j.dotProduct(o) > 0.0))
      return SayReset(Sentence(IDS_RESET_APART));
    ProjectPointOnLine(m, j, nEnd, k);
    if (k.distanceTo(nEnd) < 2 * m_minBendRadius - 1e-4)
      return SayReset(Sentence(IDS_RESET_HALF_TURN, static_cast<const WCHAR*>(Length4(k.distanceTo(nEnd))),
                               static_cast<const WCHAR*>(Length4(2 * m_minBendRadius))));
    t2 = nEnd + o * lMin;
    ProjectPointOnLine(m, j, t2, t1);
    if (!((t1 - m).dotProduct(j) > 0.0))
      return SayReset(Sentence(IDS_RESET_CORNER_BEHIND));
    const double half = t1.distanceTo(t2) / 2;
    KyGe::ErrorCondition error = KyGe::kOk;
    KyGeCircArc3d arc;
    arc.set(t1, MidPoint(t1, t2) + j * half, t2, error);
    if (error != KyGe::kOk)
      return false;
    centre = arc.center();
    // The half circle's own radius, half the straights' distance (at least the minimal bend
    // radius, as that distance is held above): the old radius kept with the new centre would
    // record a bend whose centre lies off it, which the drawing draws as a straight.
    r = arc.radius();
    sweep = kTwoPi / 2;
  }
  // The straights the bend leaves at both ends, from the new ends.
  const KyGePoint3d startFrom = end == 1 && w.Riser() ? w.plan : m;
  const KyGePoint3d finishFrom = end == 2 && w.Riser() ? w.plan : nEnd;
  const struct {
    double length, room;
  } straights[2] = {{startFrom.distanceTo(t1), end == 1 ? w.endRoom : lMin},
                    {t2.distanceTo(finishFrom), end == 2 ? w.endRoom : lMin}};
  for (const auto& straight : straights)
    if (TooShort(straight.length, straight.room))
      return SayReset(Sentence(IDS_RESET_SHORT_STRAIGHT, static_cast<const WCHAR*>(Length4(straight.length)),
                               static_cast<const WCHAR*>(Length4(straight.room))));
  if (sweep > kTwoPi / 2 + 1e-9)
    sweep = kTwoPi - sweep;
  const double size = std::fabs(std::tan(sweep / 4));
  const double bulge = (t1 - m).angleTo(centre - m, PlanNormal(m_planeNormal)) > kTwoPi / 2 ? -size : size;
  PathArcVertex rows[4] = {rec[first], rec[first + 1], rec[first + 2], rec[first + 3]};
  SetPoint(rows[0], m);
  SetPoint(rows[1], t1);
  rows[1].cx = centre.x, rows[1].cy = centre.y, rows[1].cz = centre.z;
  rows[1].radius = r;
  rows[1].bulge = bulge;
  SetPoint(rows[2], t2);
  SetPoint(rows[3], nEnd);
  for (const PathArcVertex& row : rows)
    window.Add(row);
  return true;
}

bool CManipulationTools::FitTwoBendWindow(const ArcWindow& w, KyrArray<PathArcVertex>& window) {
  const KyrArray<PathArcVertex>& rec = m_arcVertices;
  const double lMin = m_minStraight;
  const int first = w.first;
  PipeConnection reference;
  reference.m_pntStart = w.m;
  reference.m_vecStartDir = w.j;
  reference.m_pntEnd = w.nEnd;
  reference.m_vecEndDir = w.o;
  reference.m_dStartRadius = rec[first + 1].radius;
  reference.m_dStartBulge = rec[first + 1].bulge;
  reference.m_dEndRadius = rec[first + 3].radius;
  reference.m_dEndBulge = rec[first + 3].bulge;
  reference.m_dStartLength = std::fmax(lMin, PointOf(rec[first]).distanceTo(PointOf(rec[first + 1])));
  reference.m_dEndLength = std::fmax(lMin, PointOf(rec[first + 4]).distanceTo(PointOf(rec[first + 5])));
  PipeConnection work = reference;
  KyrArray<PathArcVertex> rows;
  if (FitConnection(reference, work, rows))
    return false;
  PathArcVertex head = rec[first];
  PathArcVertex tail = rec[w.last];
  if (w.end == 1 && !w.Riser())
    SetPoint(head, w.p);
  if (w.end == 2 && !w.Riser())
    SetPoint(tail, w.p);
  window.Add(head);
  window.Append(rows);
  window.Add(tail);
  return true;
}

bool CManipulationTools::BuildMovedEndRiser(const ArcWindow& w, KyrArray<PathArcVertex>& riser) {
  const int n = m_arcVertices.GetSize();
  const double lMin = m_minStraight;
  const int end = w.end;
  // From the moved end to the window's straight.
  PipeConnection task;
  if (end == 1) {
    task.m_pntStart = w.p;
    task.m_vecStartDir = w.v;
    task.m_pntEnd = w.m + w.j * lMin;
    task.m_vecEndDir = -w.j;
  } else {
    task.m_pntStart = w.nEnd + w.o * lMin;
    task.m_vecStartDir = -w.o;
    task.m_pntEnd = w.p;
    task.m_vecEndDir = w.v;
  }
  task.m_dStartRadius = task.m_dEndRadius = m_minBendRadius;
  task.m_dStartLength = task.m_dEndLength = lMin;
  const HRESULT built = w.movedZ ? BuildThreeSegmentConnection(task, riser) : BuildFiveSegmentConnection(task, riser);
  // The riser must fit the records it replaces; a finish riser's first row is the
  // window's own end and stays as the window wrote it.
  const int rows = riser.GetSize();
  const int written = end == 1 ? rows : rows - 1;
  if (built != S_OK || written > n || (end == 1 && written > w.first + 2) || (end == 2 && n - written < w.last))
    return false;
  return true;
}
