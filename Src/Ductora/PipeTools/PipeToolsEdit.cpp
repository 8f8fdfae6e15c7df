// The pipe engine's edits of the plan path: the two-bend fit between two fixed straights
// and the grip move that reshapes a drawn pipe.
#include "PipeTools/PipeTools.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "PipeTools/PipeGeometry.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2;
constexpr double kOneDegree = kPi / 180.0;

KyGePoint3d PointOf(const PathArcVertex& r) { return KyGePoint3d(r.x, r.y, r.z); }

KyGeVector3d Unit(const KyGeVector3d& v) { return v.normal(KyGeContext::gTol); }

KyGeVector3d Turned(KyGeVector3d v, double angle, const KyGeVector3d& axis) {
  v.rotateBy(angle, axis);
  return v;
}

// Each component within 1e-4.
bool SameVector(const KyGeVector3d& a, const KyGeVector3d& b) {
  return IsNearlyEqual(a.x, b.x, 1e-4) && IsNearlyEqual(a.y, b.y, 1e-4) && IsNearlyEqual(a.z, b.z, 1e-4);
}

double Sign(double v) { return v >= 0.0 ? 1.0 : -1.0; }

double PlanAngle(const KyGePoint3d& from, const KyGePoint3d& to) { return std::atan2(to.y - from.y, to.x - from.x); }

// Two plan angles equal within 1e-4, whichever turn of the circle they are given in.
bool SameAngle(double a, double b) {
  const double d = std::remainder(a - b, 2 * kPi);
  return std::fabs(d) <= 1e-4;
}

PathArcVertex Plain(const KyGePoint3d& p) {
  PathArcVertex r;
  r.x = p.x, r.y = p.y, r.z = p.z;
  return r;
}

PathArcVertex Bend(const KyGePoint3d& p, double radius, double bulge, const KyGePoint3d& centre) {
  PathArcVertex r = Plain(p);
  r.radius = radius;
  r.bulge = bulge;
  r.cx = centre.x, r.cy = centre.y, r.cz = centre.z;
  return r;
}

bool AlongZ(const KyGeVector3d& direction) {
  return direction.length() > 1e-8 && direction.isParallelTo(KyGeVector3d::kZAxis, gPipeTol);
}
bool OffPlane(const KyGeVector3d& direction, const KyGePoint3d& point) {
  return direction.length() > 1e-8 && direction.isPerpendicularTo(KyGeVector3d::kZAxis, gPipeTol) &&
         !IsNearlyEqual(point.z, 0.0, 1e-4);
}

} // namespace

// ---------------------------------------------------------------------------------
// Two-bend fit

bool CManipulationTools::FitConnection(const PipeConnection& reference, PipeConnection& work,
                                       KyrArray<PathArcVertex>& rows) {
  const KyGePoint3d p0 = work.m_pntStart;
  const KyGePoint3d p5 = work.m_pntEnd;
  const KyGeVector3d d0 = Unit(work.m_vecStartDir);
  const KyGeVector3d d5 = Unit(work.m_vecEndDir);
  const double r1 = work.m_dStartRadius;
  const double r2 = work.m_dEndRadius;
  const KyGePoint3d t1 = p0 + d0 * work.m_dStartLength;
  const KyGePoint3d t4 = p5 + d5 * work.m_dEndLength;

  const double b1 = reference.m_dStartBulge;
  const double b2 = reference.m_dEndBulge;
  const bool sameSense = Sign(b1) == Sign(b2);
  const bool bothLarge = std::fabs(b1) > 1.0 && std::fabs(b2) > 1.0;

  // The centres lie on the side of the other straight's end.
  const KyGeVector3d n1 = PlaneNormal(p0, t1, t4);
  const KyGeVector3d n2 = PlaneNormal(p5, t4, t1);
  if (n1.isZeroLength() || n2.isZeroLength())
    return true;
  const KyGePoint3d c1 = t1 + Turned(d0, -kHalfPi, n1) * r1;
  const KyGePoint3d c2 = t4 + Turned(Unit(t4 - p5), -kHalfPi, n2) * r2;

  KyGeLineSeg3d candidates[2];
  if (CommonTangents(c1, c2, n1, n2, r1, r2, sameSense ? 1 : 0, candidates[0], candidates[1]) != 0)
    return true;
  // The tangent the pipe runs along when it leaves the first circle the way it came.
  bool found = false;
  KyGePoint3d a, b;
  for (const KyGeLineSeg3d& candidate : candidates) {
    const KyGePoint3d from = candidate.startPoint();
    const KyGePoint3d to = candidate.endPoint();
    if (SameVector(Unit(to - from), Turned(Unit(from - c1), -kHalfPi, n1))) {
      a = from;
      b = to;
      found = true;
    }
  }
  if (!found)
    return true;

  if (sameSense && !bothLarge) {
    double j = (t1 - p0).angleTo(p5 - t4, PlaneNormal(p0, t1, p5) * -Sign(b1));
    double k = (t1 - p0).angleTo(b - a, PlaneNormal(p0, a, b) * -Sign(b2));
    if (b1 < 0) {
      j = 2 * kPi - j;
      k = 2 * kPi - k;
    }
    if (k > j - kOneDegree)
      return true;
  }

  // Each new bend must turn the way its reference bend turns: its centre on that side of
  // the way in, measured about the pipe's plane normal (points that flip with the shape
  // would flip the answer with them).
  const KyGeVector3d normal = m_planeNormal.isZeroLength() ? KyGeVector3d::kZAxis : m_planeNormal;
  const double side1 = (t1 - p0).angleTo(c1 - p0, normal) > kPi ? -1.0 : 1.0;
  const double side2 = (b - a).angleTo(c2 - a, normal) > kPi ? -1.0 : 1.0;
  if (side1 != Sign(b1) || side2 != Sign(b2))
    return true;

  const KyGeVector3d axis1 = Unit((t1 - p0).crossProduct(c1 - p0));
  const KyGeVector3d axis2 = Unit((c2 - p5).crossProduct(t4 - p5));
  const double sweep1 = (t1 - c1).angleTo(a - c1, axis1);
  const double sweep2 = (b - c2).angleTo(t4 - c2, axis2);
  const double bulge1 = std::fabs(std::tan(sweep1 / 4)) * side1;
  const double bulge2 = std::fabs(std::tan(sweep2 / 4)) * side2;
  work.m_dStartBulge = bulge1;
  work.m_dEndBulge = bulge2;

  // A bend past a half turn where the old one was not makes the pipe loop round.
  if ((std::fabs(bulge1) > 1.0 && std::fabs(b1) <= 1.0) || (std::fabs(bulge2) > 1.0 && std::fabs(b2) <= 1.0))
    return true;

  const KyGeVector3d exit = Turned(Unit(b - a), sweep2, axis2);
  if (!IsNearlyEqual(exit.angleTo(-Unit(reference.m_vecEndDir)), 0.0, 1e-4))
    return true;

  const double smallest = std::tan(0.25 * kOneDegree);
  const double largest = std::tan(89.75 * kOneDegree);
  for (double bulge : {bulge1, bulge2})
    if (std::fabs(bulge) < smallest || std::fabs(bulge) > largest)
      return true;

  for (double straight : {p0.distanceTo(t1), t4.distanceTo(p5), a.distanceTo(b)})
    if (straight < m_minStraight - 1e-4)
      return true;

  rows.RemoveAll();
  rows.Add(Bend(t1, r1, bulge1, c1));
  rows.Add(Plain(a));
  rows.Add(Bend(b, r2, bulge2, c2));
  rows.Add(Plain(t4));
  return false;
}

// ---------------------------------------------------------------------------------
// Grip move

// A grip move once the grip is found: the line the grip moves along and where it goes.
struct CManipulationTools::GripMove {
  int f = 0;    // the straight the grip lies on
  int kind = 0; // 0 its start, 1 its middle, 2 its end
  int m = 0;    // the moved straight's first row
  // The grip, the reference point that sets its line, and where the grip goes.
  KyGePoint3d g, q, moved;
  // A middle grip: the plan angle of its line and the reference point's distance.
  double phi = 0.0;
  double reach = 0.0;
  // The least the first and the last straight of the plan keep.
  double startRoom = 0.0;
  double finishRoom = 0.0;
};

namespace {

// A middle grip's move: the straight between the window's two bends goes with the grip,
// and the straights either side keep their lines. False when they no longer meet it, or
// when, with bends that turn the same way, the side straights would cross.
bool ShiftMiddleStraight(KyGePoint3d (&w)[6], const KyGePoint3d& g, double phi, double reach, KyGePoint3d moved,
                         const KyGeVector3d& move, bool radiusOnly) {
  KyrArray<KyGePoint3d> shape;
  for (int i : {0, 1, 4, 5})
    shape.Add(w[i]);
  int sense = 1;
  const bool known = TurnSense(shape, sense) == S_OK;
  if (known && sense == 0 && !radiusOnly) {
    // Bends that turn opposite ways: the middle straight moves across the old way.
    const KyGePoint3d q = g + KyGeVector3d(std::cos(phi + kHalfPi), std::sin(phi + kHalfPi), 0.0) * reach;
    ProjectPointOnLine(g, q - g, g + move, moved);
  }
  const KyGeVector3d d = moved - g;
  const KyGePoint3d w1 = w[1] + d, w4 = w[4] + d;
  KyGePoint3d nw1, nw4;
  if (!IntersectLines(w[0], w[1], w1, w4, nw1, 0) || !IntersectLines(w[4], w[5], w1, w4, nw4, 0))
    return false;
  w[1] = nw1;
  w[4] = nw4;
  KyGePoint3d crossing;
  if (known && sense == 1 && IntersectLines(w[0], w[1], w[4], w[5], crossing, 3))
    return false;
  return true;
}

} // namespace

HRESULT CManipulationTools::MoveSegment(int grip, const KyGeVector3d& move, const RadiusRequest* request) {
  const int n = m_sections.GetSize();
  // Bends take two rows each, starting on odd rows: anything else is no path to edit (the
  // one-bend move below rewrites row 2 by its position only).
  if (n < 4 || !PlanRowsSound())
    return 1;
  GripMove moving;
  ERRRET(LocateGripPoint(grip, moving.f, moving.kind));
  if (moving.f < 0 || moving.f > n - 1)
    return 1;
  if (!PlaceGripLine(moving) || !MoveGripAlongLine(moving, move, request))
    return 1;
  if (n == 4)
    return MoveOneBend(moving, request);
  return MoveTwoBends(moving, move, request);
}

double CManipulationTools::EndStraightRoom(const KyGeVector3d& direction, const KyGePoint3d& point) const {
  if (AlongZ(direction))
    return GetRiserLength();
  if (OffPlane(direction, point))
    return GetRiserReach();
  return m_minStraight;
}

bool CManipulationTools::PlaceGripLine(GripMove& grip) const {
  const int n = m_sections.GetSize();
  const int f = grip.f;
  const auto row = [&](int i) { return PointOf(m_sections[i]); };
  grip.m = f + 1 < n ? f : f - 1;
  // The straights at the ends keep room for the risers the rebuild adds there.
  grip.startRoom = EndStraightRoom(m_startDir, m_startPoint);
  grip.finishRoom = EndStraightRoom(m_endDir, m_endPoint);

  if (grip.kind == 0) {
    grip.g = row(grip.m), grip.q = row(grip.m + 1);
  } else if (grip.kind == 2) {
    grip.g = row(grip.m + 1), grip.q = row(grip.m);
  } else {
    if (f < 2 || f + 3 > n - 1)
      return false;
    grip.g = MidPoint(row(grip.m), row(grip.m + 1));
    double before = PlanAngle(row(f - 1), row(f - 2));
    double after = PlanAngle(row(f + 2), row(f + 3));
    // Halfway the short way round: two angles either side of the half turn average to it.
    if (after - before > kPi)
      before += 2 * kPi;
    else if (before - after > kPi)
      after += 2 * kPi;
    grip.phi = (before + after) / 2;
    grip.reach = std::max(row(f - 1).distanceTo(row(f - 2)), row(f + 2).distanceTo(row(f + 3)));
    grip.q = grip.g + KyGeVector3d(std::cos(grip.phi), std::sin(grip.phi), 0.0) * grip.reach;
  }
  return true;
}

bool CManipulationTools::MoveGripAlongLine(GripMove& grip, const KyGeVector3d& move,
                                           const RadiusRequest* request) const {
  const int n = m_sections.GetSize();
  const KyGePoint3d &g = grip.g, &q = grip.q;
  grip.moved = g;
  if (!request) {
    ProjectPointOnLine(g, q - g, g + move, grip.moved);
    if (IsEqualPointTol(grip.moved, q, 1e-4) || IsEqualPointTol(grip.moved, g, 1e-4))
      return false;
    // A grip sent beyond the drawing's reach is refused before the bound below measures it:
    // a move of 1e300 overflows there and would be taken for one that shortens the straight.
    if (!WithinDrawingReach(grip.moved))
      return false;
  }
  // A grip at either end of its straight stops where the straight would fall below its
  // least length.
  if (grip.kind != 1) {
    const double bound = grip.m == 0 ? grip.startRoom : (grip.m + 1 == n - 1 ? grip.finishRoom : m_minStraight);
    const KyGePoint3d x = q + Unit(g - q) * bound;
    if (!IsEqualPointTol(x, g, 1e-4) && !(grip.moved - x).isCodirectionalTo(g - x, gPipeTol))
      grip.moved = x;
  }
  return true;
}

HRESULT CManipulationTools::MoveOneBend(const GripMove& grip, const RadiusRequest* request) {
  const auto row = [&](int i) { return PointOf(m_sections[i]); };
  const KyGePoint3d p0 = row(0), t1 = row(1), t2 = row(2), p3 = row(3);
  const KyGeVector3d in = Unit(t1 - p0), out = Unit(t2 - p3);
  double r = 0.0;
  if (request) {
    r = request->radius;
  } else {
    const KyGeVector3d delta = grip.moved - grip.g;
    double s = delta.length();
    if (!delta.isCodirectionalTo(in, gPipeTol) && !delta.isCodirectionalTo(out, gPipeTol))
      s = -s;
    const KyGePoint3d t1s = t1 + in * s, t2s = t2 + out * s;
    KyGePoint3d centre;
    if (!IntersectLines(t1s, t1s + Turned(in, kHalfPi, KyGeVector3d::kZAxis), t2s,
                        t2s + Turned(out, kHalfPi, KyGeVector3d::kZAxis), centre, 0))
      return 1;
    r = t1s.distanceTo(centre);
  }
  if (!(r >= m_minBendRadius - 1e-4))
    return 1;
  KyGePoint3d corner;
  if (!IntersectLines(p0, t1, t2, p3, corner, 0))
    return 1;
  KyGeCircArc3d arc;
  if (!FilletArc(p0, corner, p3, r, arc))
    return 1;
  KyGePoint3d n1, n2;
  if (FilletTangentPoint(p0, corner, p3, r, 1, n1) != 0 || FilletTangentPoint(p0, corner, p3, r, 2, n2) != 0)
    return 1;
  if (!SameVector(Unit(n1 - p0), in) || !SameVector(Unit(n2 - p3), out))
    return 1;
  if (p0.distanceTo(n1) < grip.startRoom - 1e-4 || n2.distanceTo(p3) < grip.finishRoom - 1e-4)
    return 1;
  double sweep = arc.endAng() - arc.startAng();
  if (sweep > kPi)
    sweep = 2 * kPi - sweep;
  const KyGePoint3d c = arc.center();
  // The bulge turns about the pipe's own normal (a pipe placed upside down turns about -Z).
  const KyGeVector3d normal = m_planeNormal.isZeroLength() ? KyGeVector3d::kZAxis : m_planeNormal;
  const double sign = (t1 - p0).angleTo(c - p0, normal) <= kPi ? 1.0 : -1.0;
  PathArcVertex first = m_sections[1];
  first.x = n1.x, first.y = n1.y, first.z = n1.z;
  first.cx = c.x, first.cy = c.y, first.cz = c.z;
  first.radius = r;
  first.bulge = sign * std::fabs(std::tan(sweep / 4));
  PathArcVertex second = m_sections[2];
  second.x = n2.x, second.y = n2.y, second.z = n2.z;
  if (!WithinDrawingReach(first) || !WithinDrawingReach(second))
    return 1;
  m_sections[1] = first;
  m_sections[2] = second;
  return S_OK;
}

HRESULT CManipulationTools::MoveTwoBends(const GripMove& grip, const KyGeVector3d& move, const RadiusRequest* request) {
  const int n = m_sections.GetSize();
  const int f = grip.f, kind = grip.kind;
  // A window of two bends between two straights that stay on their lines.
  int u = 0;
  bool endAnchored = false;
  if (kind == 1) {
    u = f - 2;
  } else if (kind == 2) {
    endAnchored = n - f < 6;
    u = endAnchored ? f - 5 : f;
  } else {
    endAnchored = f > 3;
    u = !endAnchored ? f : (f == n - 1 ? f - 5 : f - 4);
  }
  if (u < 0 || u + 5 > n - 1)
    return 1;
  KyGePoint3d w[6];
  for (int i = 0; i < 6; ++i)
    w[i] = PointOf(m_sections[u + i]);
  const double a0 = PlanAngle(w[0], w[1]);
  const double a5 = PlanAngle(w[5], w[4]);

  if (kind == 0)
    w[endAnchored ? 4 : 0] = grip.moved;
  else if (kind == 2)
    w[endAnchored ? 5 : 1] = grip.moved;
  else if (!ShiftMiddleStraight(w, grip.g, grip.phi, grip.reach, grip.moved, move, request != nullptr))
    return 1;
  // Neither side straight may reverse its direction.
  if (!SameAngle(PlanAngle(w[0], w[1]), a0) || !SameAngle(PlanAngle(w[5], w[4]), a5))
    return 1;
  return RefitTwoBends(u, w, grip, request);
}

HRESULT CManipulationTools::RefitTwoBends(int u, const KyGePoint3d (&w)[6], const GripMove& grip,
                                          const RadiusRequest* request) {
  const int n = m_sections.GetSize();
  PipeConnection reference;
  reference.m_pntStart = w[0];
  reference.m_vecStartDir = Unit(w[1] - w[0]);
  reference.m_pntEnd = w[5];
  reference.m_vecEndDir = Unit(w[4] - w[5]);
  reference.m_dStartRadius = m_sections[u + 1].radius;
  reference.m_dStartBulge = m_sections[u + 1].bulge;
  reference.m_dEndRadius = m_sections[u + 3].radius;
  reference.m_dEndBulge = m_sections[u + 3].bulge;
  reference.m_dStartLength = std::max(u == 0 ? grip.startRoom : m_minStraight, w[0].distanceTo(w[1]));
  reference.m_dEndLength = std::max(u + 5 == n - 1 ? grip.finishRoom : m_minStraight, w[4].distanceTo(w[5]));
  PipeConnection work = reference;
  if (request && request->selector == 1)
    work.m_dStartRadius = request->radius;
  else if (request && request->selector == 2)
    work.m_dEndRadius = request->radius;
  KyrArray<PathArcVertex> rows;
  // The moved grip may lie within the reach while the straight it lies on, refitted between its
  // bends, reaches past it: a path read with a straight of 3e7 and moved by 1e11 along it
  // had its bends refitted 1e11 out.
  if (FitConnection(reference, work, rows) || !WithinDrawingReach(rows))
    return 1;
  for (int i = 0; i < 4; ++i)
    m_sections[u + 1 + i] = rows[i];
  m_selFirst = u;
  return S_OK;
}
