// An infinite plane of the geometry library: a point on it and a unit normal.
#pragma once

#include <KyGeLApi.h>
#include <KyGeLinearEnt3d.h>
#include <KyGeMatrix3d.h>
#include <KyGePoint3d.h>
#include <KyGeTol.h>
#include <KyGeVector3d.h>

// A plane whose normal is the zero vector (made from a zero normal or from three
// points on one line) is degenerate: every distance to it is 0 and it intersects nothing.
class KYGEL_API KyGePlane {
public:
  // The XY plane through the origin.
  constexpr KyGePlane() noexcept : m_origin(KyGePoint3d::kOrigin), m_normal(KyGeVector3d::kZAxis) {}
  KyGePlane(const KyGePoint3d& origin, const KyGeVector3d& normal) noexcept { set(origin, normal); }
  // Through three points, the normal (p2 - p1) x (p3 - p1).
  KyGePlane(const KyGePoint3d& p1, const KyGePoint3d& p2, const KyGePoint3d& p3) noexcept { set(p1, p2, p3); }

  KyGePlane& set(const KyGePoint3d& origin, const KyGeVector3d& normal) noexcept;
  KyGePlane& set(const KyGePoint3d& p1, const KyGePoint3d& p2, const KyGePoint3d& p3) noexcept;

  KyGePoint3d pointOnPlane() const noexcept { return m_origin; }
  KyGeVector3d normal() const noexcept { return m_normal; }
  // a x + b y + c z + d = 0, (a, b, c) the unit normal.
  void getCoefficients(double& a, double& b, double& c, double& d) const noexcept;

  // Positive on the side the normal points to.
  double signedDistanceTo(const KyGePoint3d& point) const noexcept;
  double distanceTo(const KyGePoint3d& point) const noexcept;
  bool isOn(const KyGePoint3d& point, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // The foot of the perpendicular from the point.
  KyGePoint3d closestPointTo(const KyGePoint3d& point) const noexcept;

  // The crossing point of a line or segment that is not parallel to the plane
  // (within equalVector); a segment only where it lies (ends within equalPoint).
  bool intersectWith(const KyGeLinearEnt3d& line, KyGePoint3d& point,
                     const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // The line where two planes that are not parallel meet.
  bool intersectWith(const KyGePlane& plane, KyGeLine3d& line, const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  bool isParallelTo(const KyGePlane& plane, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  bool isPerpendicularTo(const KyGePlane& plane, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // A line is parallel to the plane when its direction is perpendicular to the normal.
  bool isParallelTo(const KyGeLinearEnt3d& line, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  bool isPerpendicularTo(const KyGeLinearEnt3d& line, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // Parallel and through the same points (the other's point on this plane).
  bool isCoplanarTo(const KyGePlane& plane, const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  KyGePlane& transformBy(const KyGeMatrix3d& matrix) noexcept;

private:
  KyGePoint3d m_origin;
  KyGeVector3d m_normal;
};
