// The plain geometry of a pipe path: the crossing of two lines, whether a bend of a radius
// fits a corner, the bend itself and its tangent points, and the turning sense of a
// four-point polyline. No state; the connection record (KyrGeometry.h) fits its straights
// with it, and the pipe engine and the reader of a pipe's path block build on it.
//
// Refusals come back in the result only (false, 1, -1 or E_INVALIDARG); none traces or shows
// a message, and out values are written only on the paths that say so.
#pragma once

#include <windows.h>

#include <KyGeCircArc3d.h>
#include <KyGeLine3d.h>
#include <KyGeLineSeg3d.h>
#include <KyGeTol.h>
#include <KyGePlane.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyrTolerance.h>
#include <kyrtempl.h>

#include <cmath>
#include <numbers>

// The smallest bend of the pipe display settings (1 degree, a constant): a corner
// that turns by less, or folds back to within it, takes no bend.
inline constexpr double kPipeMinBendAngle = 0.017453292519943295;

namespace kyrbends_detail {

inline KyGeVector3d Unit(const KyGeVector3d& v) { return v.normal(KyGeContext::gTol); }

// Of two points the one nearer to the reference; on equal distance the second.
inline const KyGePoint3d& Nearer(const KyGePoint3d& first, const KyGePoint3d& second, const KyGePoint3d& reference) {
  return first.distanceTo(reference) < second.distanceTo(reference) ? first : second;
}

} // namespace kyrbends_detail

// The crossing point of P1P2 and Q1Q2: mode 0 the infinite lines, mode 3 the segments,
// any other mode false without looking at the points. Tolerance gModuleFineTol.
inline bool IntersectLines(const KyGePoint3d& p1, const KyGePoint3d& p2, const KyGePoint3d& q1, const KyGePoint3d& q2,
                           KyGePoint3d& point, int mode) {
  if (mode == 0)
    return KyGeLine3d(p1, p2).intersectWith(KyGeLine3d(q1, q2), point, gModuleFineTol);
  if (mode == 3)
    return KyGeLineSeg3d(p1, p2).intersectWith(KyGeLineSeg3d(q1, q2), point, gModuleFineTol);
  return false;
}

// Whether a bend of the radius fits the corner P0, corner, P2 with offset to spare on
// each leg. length gets the tangent length plus the offset, unless the corner takes no
// bend at all (turns by less than the minimum bend angle, or folds back to within it).
inline bool FilletFits(const KyGePoint3d& p0, const KyGePoint3d& corner, const KyGePoint3d& p2, double radius,
                       double offset, double& length) {
  const KyGeVector3d legA = p0 - corner;
  const KyGeVector3d legB = p2 - corner;
  const double a = legA.angleTo(legB);
  const double halfSin = std::fabs(std::sin(a / 2));
  if (halfSin <= 1e-4)
    return false;
  if (a < kPipeMinBendAngle || std::numbers::pi - a < kPipeMinBendAngle)
    return false;
  length = std::fabs(std::cos(a / 2)) * radius / halfSin + offset;
  return length <= std::fmin(legA.length(), legB.length());
}

// The bend (fillet) of the radius at the corner, from its tangent point on the P0 leg
// to its tangent point on the P2 leg. False for a radius up to 1.1e-4, straight or
// folded legs (within 1e-5 rad), or a leg shorter than the tangent length by more than 1e-5.
inline bool FilletArc(const KyGePoint3d& p0, const KyGePoint3d& corner, const KyGePoint3d& p2, double radius,
                      KyGeCircArc3d& arc) {
  using kyrbends_detail::Unit;
  if (!(radius > 1e-4 + 1e-5))
    return false;
  const KyGeVector3d legA = p0 - corner;
  const KyGeVector3d legB = p2 - corner;
  const double a = legA.angleTo(legB);
  if (a <= 1e-5 || std::fabs(std::numbers::pi - a) <= 1e-5)
    return false;
  const double halfSin = std::sin(a / 2);
  const double tangent = radius / halfSin * std::fabs(std::cos(a / 2));
  if (legA.length() < tangent - 1e-5 || legB.length() < tangent - 1e-5)
    return false;
  const KyGePoint3d t1 = corner + Unit(legA) * tangent;
  const KyGePoint3d t2 = corner + Unit(legB) * tangent;
  // The middle of the bend lies on the bisector, radius / sin(a/2) - radius from the corner.
  const KyGePoint3d middle = corner + Unit(MidPoint(t1, t2) - corner) * (radius / halfSin - radius);
  KyGe::ErrorCondition error = KyGe::kOk;
  KyGeCircArc3d fillet;
  fillet.set(t1, middle, t2, error);
  if (error != KyGe::kOk)
    return false;
  arc = fillet;
  return true;
}

// One end of that bend: which 1 the end nearer to P0, 2 the end nearer to P2 (the
// arc's end point when both are equally near). 0 done; -1 for another selector; 1 when
// the corner has no bend (FilletArc refuses it). Only 0 writes the point.
inline int FilletTangentPoint(const KyGePoint3d& p0, const KyGePoint3d& corner, const KyGePoint3d& p2, double radius,
                              int which, KyGePoint3d& point) {
  if (which != 1 && which != 2)
    return -1;
  KyGeCircArc3d arc;
  if (!FilletArc(p0, corner, p2, radius, arc))
    return 1; // no bend at this corner: there is no tangent point to give
  const KyGePoint3d start = arc.startPoint();
  const KyGePoint3d end = arc.endPoint();
  point = kyrbends_detail::Nearer(start, end, which == 1 ? p0 : p2);
  return 0;
}

// The turning sense of a polyline of exactly four points: sense 1 when both bends turn
// the same way (a U), 0 when they turn opposite ways (an S). E_INVALIDARG for another
// point count, 1 for a degenerate polyline (sense not written), 0 done.
inline HRESULT TurnSense(const KyrArray<KyGePoint3d>& points, int& sense) {
  using kyrbends_detail::Unit;
  constexpr double kPi = std::numbers::pi;
  if (points.GetSize() != 4)
    return E_INVALIDARG;
  KyGePoint3d p[4] = {points[0], points[1], points[2], points[3]};
  const KyGeVector3d nA = Unit((p[0] - p[1]).crossProduct(p[2] - p[1]));
  const KyGeVector3d nB = Unit((p[1] - p[2]).crossProduct(p[3] - p[2]));
  const double d = nA.angleTo(nB);
  KyGeVector3d reference = nA;
  if (!IsNearlyEqual(d, 0.0, 1e-4) && !IsNearlyEqual(d, kPi, 1e-4)) {
    // Two bend planes: judge both bends in the plane half-way between them. Bends that
    // turn opposite ways have nearly opposite normals (pi for a plane S), so the
    // half-way plane lies between nA and -nB then; half-way between nA and nB it would
    // stand across the path and show a slightly twisted S as a U.
    const KyGeVector3d other = d > kPi / 2 ? -nB : nB;
    reference.rotateBy(nA.angleTo(other) / 2, nA.crossProduct(other));
    const KyGePlane plane(p[0], reference);
    for (KyGePoint3d& point : p)
      point = point.orthoProject(plane);
  }
  const double e = (p[1] - p[0]).angleTo(p[2] - p[1], reference);
  const double f = (p[2] - p[1]).angleTo(p[3] - p[2], reference);
  if (IsNearlyEqual(e, 0.0, 1e-4) || IsNearlyEqual(f, 0.0, 1e-4) ||
      (IsNearlyEqual(e, kPi, 1e-4) && IsNearlyEqual(f, kPi, 1e-4)))
    return 1;
  sense = (e > kPi && f > kPi) || (e < kPi && f < kPi) ? 1 : 0;
  return 0;
}
