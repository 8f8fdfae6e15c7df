// Point distances and transforms.
#include <KyGeMatrix3d.h>
#include <KyGePlane.h>
#include <KyGePoint3d.h>

double KyGePoint3d::distanceTo(const KyGePoint3d& p) const noexcept { return (p - *this).length(); }

// A distance of exactly the tolerance still counts as equal; a NaN coordinate makes the points
// unequal.
bool KyGePoint3d::isEqualTo(const KyGePoint3d& p, const KyGeTol& tol) const noexcept {
  return distanceTo(p) <= tol.equalPoint();
}

// Matrices of this library are affine: the last row is taken as (0 0 0 1).
KyGePoint3d& KyGePoint3d::transformBy(const KyGeMatrix3d& m) noexcept {
  // The old coordinates are kept because x is overwritten before y and z are computed from it.
  const KyGePoint3d p = *this;
  x = m.entry[0][0] * p.x + m.entry[0][1] * p.y + m.entry[0][2] * p.z + m.entry[0][3];
  y = m.entry[1][0] * p.x + m.entry[1][1] * p.y + m.entry[1][2] * p.z + m.entry[1][3];
  z = m.entry[2][0] * p.x + m.entry[2][1] * p.y + m.entry[2][2] * p.z + m.entry[2][3];
  return *this;
}

KyGePoint3d& KyGePoint3d::rotateBy(double angle, const KyGeVector3d& axis, const KyGePoint3d& wrtPoint) noexcept {
  // Only the offset from wrtPoint is turned and then added back, so wrtPoint itself stays fixed.
  KyGeVector3d v = *this - wrtPoint;
  v.rotateBy(angle, axis);
  return *this = wrtPoint + v;
}

// On a plane whose normal is zero the point comes back where it was.
KyGePoint3d KyGePoint3d::orthoProject(const KyGePlane& plane) const noexcept { return plane.closestPointTo(*this); }
