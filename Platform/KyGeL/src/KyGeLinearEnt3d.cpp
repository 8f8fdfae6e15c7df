// Lines and segments: crossing points, nearest points and direction tests.
#include <KyGeLinearEnt3d.h>
#include <KyGePlane.h>

#include <algorithm>
#include <cmath>

// Projects the point onto the endless carrier line and measures in units of m_vector: 0 at
// m_point, 1 at m_point + m_vector. With m_point at the origin, m_vector (4, 0, 0) and point (2,
// 5, 0) this is 8 / 16 = 0.5.
double KyGeLinearEnt3d::carrierParameter(const KyGePoint3d& point) const noexcept {
  const double squared = m_vector.lengthSqrd();
  // Written as a negated comparison so that a NaN length also lands here instead of reaching the
  // division.
  if (!(squared > 0.0))
    return 0.0;
  return (point - m_point).dotProduct(m_vector) / squared;
}

bool KyGeLinearEnt3d::isDegenerate(const KyGeTol& tol) const noexcept {
  return !(m_vector.length() > tol.equalPoint());
}

bool KyGeLinearEnt3d::containsParameter(double s, const KyGeTol& tol) const noexcept {
  if (!m_bounded)
    return true;
  const double length = m_vector.length();
  // The tolerance is a distance but s is a fraction of the length, so it is converted: length 200
  // with a point tolerance of 0.01 allows 0.00005 beyond either end.
  const double slack = length > 0.0 ? tol.equalPoint() / length : 0.0;
  return s >= -slack && s <= 1.0 + slack;
}

bool KyGeLinearEnt3d::intersectWith(const KyGeLinearEnt3d& other, KyGePoint3d& point,
                                    const KyGeTol& tol) const noexcept {
  // isParallelTo also answers false for degenerate input, so the two degenerate tests have to be
  // made separately.
  if (isDegenerate(tol) || other.isDegenerate(tol) || isParallelTo(other, tol))
    return false;
  // Nearest points of the two carriers, from the common normal n = d1 x d2, which
  // keeps its precision for lines that cross at a small angle.
  const KyGeVector3d& d1 = m_vector;
  const KyGeVector3d& d2 = other.m_vector;
  const KyGeVector3d n = d1.crossProduct(d2);
  const double nn = n.lengthSqrd();
  if (!(nn > 0.0))
    return false;
  const KyGeVector3d w = other.m_point - m_point;
  // With m_point (0, 0, 0), d1 (2, 0, 0), other.m_point (1, -1, 0) and d2 (0, 4, 0), n is (0, 0,
  // 8) and nn is 64. That gives s = 32 / 64 = 0.5 and t = 16 / 64 = 0.25, both meeting at (1, 0,
  // 0).
  const double s = w.crossProduct(d2).dotProduct(n) / nn;
  const double t = w.crossProduct(d1).dotProduct(n) / nn;
  const KyGePoint3d onThis = m_point + d1 * s;
  const KyGePoint3d onOther = other.m_point + d2 * t;
  // Skew lines also have nearest points, so these must coincide within tolerance before the bounds
  // of both entities are checked.
  if (!onThis.isEqualTo(onOther, tol) || !containsParameter(s, tol) || !other.containsParameter(t, tol))
    return false;
  // The output is written only on success; each false return leaves the caller's point untouched.
  point = onThis;
  return true;
}

bool KyGeLinearEnt3d::intersectWith(const KyGePlane& plane, KyGePoint3d& point, const KyGeTol& tol) const noexcept {
  const KyGeVector3d normal = plane.normal();
  if (isDegenerate(tol) || normal.isZeroLength(tol) || plane.isParallelTo(*this, tol))
    return false;
  // The normal appears above and below, so its length cancels. From (0, 0, 1) along (0, 0, 4) to
  // the plane z = 3, s is 2 / 4 = 0.5.
  const double s = (plane.pointOnPlane() - m_point).dotProduct(normal) / m_vector.dotProduct(normal);
  if (!std::isfinite(s) || !containsParameter(s, tol))
    return false;
  point = m_point + m_vector * s;
  return true;
}

// Degenerate input is neither parallel nor perpendicular to anything, so a false answer does not
// by itself mean that the directions differ.
bool KyGeLinearEnt3d::isParallelTo(const KyGeLinearEnt3d& other, const KyGeTol& tol) const noexcept {
  return !isDegenerate(tol) && !other.isDegenerate(tol) && m_vector.isParallelTo(other.m_vector, tol);
}

bool KyGeLinearEnt3d::isPerpendicularTo(const KyGeLinearEnt3d& other, const KyGeTol& tol) const noexcept {
  return !isDegenerate(tol) && !other.isDegenerate(tol) && m_vector.isPerpendicularTo(other.m_vector, tol);
}

bool KyGeLinearEnt3d::isColinearTo(const KyGeLinearEnt3d& other, const KyGeTol& tol) const noexcept {
  if (!isParallelTo(other, tol))
    return false;
  // Bounds are ignored here: two separate segments on the same carrier count as colinear.
  const KyGePoint3d foot = m_point + m_vector * carrierParameter(other.m_point);
  return foot.isEqualTo(other.m_point, tol);
}

bool KyGeLinearEnt3d::isOn(const KyGePoint3d& point, const KyGeTol& tol) const noexcept {
  // Without a usable direction the entity is treated as the single point m_point.
  if (isDegenerate(tol))
    return m_point.isEqualTo(point, tol);
  const double s = carrierParameter(point);
  return (m_point + m_vector * s).isEqualTo(point, tol) && containsParameter(s, tol);
}

KyGePoint3d KyGeLinearEnt3d::closestPointTo(const KyGePoint3d& point, const KyGeTol& tol) const noexcept {
  if (isDegenerate(tol))
    return m_point;
  double s = carrierParameter(point);
  // A foot beyond an end moves to that end: s = 2.5 becomes 1, the point m_point + m_vector.
  // Unbounded lines keep s as it is.
  if (m_bounded)
    s = std::clamp(s, 0.0, 1.0);
  return m_point + m_vector * s;
}

double KyGeLinearEnt3d::distanceTo(const KyGePoint3d& point, const KyGeTol& tol) const noexcept {
  return closestPointTo(point, tol).distanceTo(point);
}

// The point takes the translation and the vector only the linear part, so m_point + m_vector still
// lands on the image of the old end. The vector is not normalised, and a scaling matrix changes
// its length.
KyGeLinearEnt3d& KyGeLinearEnt3d::transformBy(const KyGeMatrix3d& matrix) noexcept {
  m_point.transformBy(matrix);
  m_vector.transformBy(matrix);
  return *this;
}
