// Planes: distances, projections, crossings and transforms.
#include <KyGePlane.h>

#include <cmath>

namespace {

KyGeVector3d UnitOrZero(const KyGeVector3d& v) noexcept {
  const double length = v.length();
  return length > 0.0 ? v / length : KyGeVector3d();
}

} // namespace

KyGePlane& KyGePlane::set(const KyGePoint3d& origin, const KyGeVector3d& normal) noexcept {
  m_origin = origin;
  m_normal = UnitOrZero(normal);
  return *this;
}

KyGePlane& KyGePlane::set(const KyGePoint3d& p1, const KyGePoint3d& p2, const KyGePoint3d& p3) noexcept {
  const KyGeVector3d a = p2 - p1;
  const KyGeVector3d b = p3 - p1;
  const KyGeVector3d n = a.crossProduct(b);
  // Three points on one line (the sine of their angle within equalVector) span no plane.
  if (!(n.length() > KyGeContext::gTol.equalVector() * a.length() * b.length()))
    return set(p1, KyGeVector3d());
  return set(p1, n);
}

void KyGePlane::getCoefficients(double& a, double& b, double& c, double& d) const noexcept {
  a = m_normal.x;
  b = m_normal.y;
  c = m_normal.z;
  d = -m_normal.dotProduct(m_origin.asVector());
}

double KyGePlane::signedDistanceTo(const KyGePoint3d& point) const noexcept {
  return (point - m_origin).dotProduct(m_normal);
}

double KyGePlane::distanceTo(const KyGePoint3d& point) const noexcept { return std::fabs(signedDistanceTo(point)); }

bool KyGePlane::isOn(const KyGePoint3d& point, const KyGeTol& tol) const noexcept {
  return distanceTo(point) <= tol.equalPoint();
}

KyGePoint3d KyGePlane::closestPointTo(const KyGePoint3d& point) const noexcept {
  return point - m_normal * signedDistanceTo(point);
}

bool KyGePlane::intersectWith(const KyGeLinearEnt3d& line, KyGePoint3d& point, const KyGeTol& tol) const noexcept {
  return line.intersectWith(*this, point, tol);
}

bool KyGePlane::intersectWith(const KyGePlane& plane, KyGeLine3d& line, const KyGeTol& tol) const noexcept {
  if (m_normal.isZeroLength(tol) || plane.m_normal.isZeroLength(tol) || isParallelTo(plane, tol))
    return false;
  // The point of both planes nearest to the world origin lies in the span of the two
  // normals: p = a n1 + b n2 with n1 . p = h1 and n2 . p = h2.
  const KyGeVector3d& n1 = m_normal;
  const KyGeVector3d& n2 = plane.m_normal;
  const double h1 = n1.dotProduct(m_origin.asVector());
  const double h2 = n2.dotProduct(plane.m_origin.asVector());
  const double c = n1.dotProduct(n2);
  const double denominator = 1.0 - c * c;
  if (!(denominator > 0.0))
    return false;
  const double a = (h1 - h2 * c) / denominator;
  const double b = (h2 - h1 * c) / denominator;
  const KyGePoint3d p = KyGePoint3d::kOrigin + n1 * a + n2 * b;
  line.set(p, UnitOrZero(n1.crossProduct(n2)));
  return true;
}

bool KyGePlane::isParallelTo(const KyGePlane& plane, const KyGeTol& tol) const noexcept {
  return m_normal.isParallelTo(plane.m_normal, tol);
}

bool KyGePlane::isPerpendicularTo(const KyGePlane& plane, const KyGeTol& tol) const noexcept {
  return m_normal.isPerpendicularTo(plane.m_normal, tol);
}

bool KyGePlane::isParallelTo(const KyGeLinearEnt3d& line, const KyGeTol& tol) const noexcept {
  return m_normal.isPerpendicularTo(line.direction(), tol);
}

bool KyGePlane::isPerpendicularTo(const KyGeLinearEnt3d& line, const KyGeTol& tol) const noexcept {
  return m_normal.isParallelTo(line.direction(), tol);
}

bool KyGePlane::isCoplanarTo(const KyGePlane& plane, const KyGeTol& tol) const noexcept {
  return isParallelTo(plane, tol) && isOn(plane.m_origin, tol);
}

KyGePlane& KyGePlane::transformBy(const KyGeMatrix3d& matrix) noexcept {
  // Carry two directions of the plane along; the new normal stands on both (so a
  // matrix that scales unevenly still gives the true normal).
  KyGeVector3d u = m_normal.perpVector();
  KyGeVector3d v = m_normal.crossProduct(u);
  u.transformBy(matrix);
  v.transformBy(matrix);
  m_origin.transformBy(matrix);
  m_normal = UnitOrZero(u.crossProduct(v));
  return *this;
}
