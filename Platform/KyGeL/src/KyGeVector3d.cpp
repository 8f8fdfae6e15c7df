// Vector lengths, angles, direction tests and turns.
#include <KyGeMatrix3d.h>
#include <KyGeVector3d.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The unit vector of v, or the zero vector when v has no length at all.
KyGeVector3d UnitOrZero(const KyGeVector3d& v) noexcept {
  const double length = v.length();
  return length > 0.0 ? v / length : KyGeVector3d();
}

} // namespace

double KyGeVector3d::length() const noexcept { return std::sqrt(lengthSqrd()); }

KyGeVector3d KyGeVector3d::normal(const KyGeTol& tol) const noexcept {
  const double len = length();
  if (!(len > tol.equalVector()))
    return *this;
  return *this / len;
}

KyGeVector3d& KyGeVector3d::normalize(const KyGeTol& tol) noexcept { return *this = normal(tol); }

bool KyGeVector3d::isZeroLength(const KyGeTol& tol) const noexcept { return length() <= tol.equalVector(); }

bool KyGeVector3d::isUnitLength(const KyGeTol& tol) const noexcept {
  return std::fabs(length() - 1.0) <= tol.equalVector();
}

double KyGeVector3d::angleTo(const KyGeVector3d& v) const noexcept {
  // atan2 of the cross and dot products keeps its precision near 0 and pi, and
  // answers 0 for a zero vector.
  return std::atan2(crossProduct(v).length(), dotProduct(v));
}

double KyGeVector3d::angleTo(const KyGeVector3d& v, const KyGeVector3d& reference) const noexcept {
  const double angle = angleTo(v);
  if (crossProduct(v).dotProduct(reference) < 0.0) {
    const double turned = kTwoPi - angle;
    return turned < kTwoPi ? turned : 0.0;
  }
  return angle;
}

KyGeVector3d KyGeVector3d::perpVector() const noexcept {
  // Near the Z axis the cross product with Z loses its precision; take Y instead.
  constexpr double kNearZ = 1.0 / 64.0;
  const double lengthOfThis = length();
  if (!(lengthOfThis > 0.0))
    return KyGeVector3d();
  const KyGeVector3d u = *this / lengthOfThis;
  const KyGeVector3d& helper = (std::fabs(u.x) < kNearZ && std::fabs(u.y) < kNearZ) ? kYAxis : kZAxis;
  return UnitOrZero(helper.crossProduct(u));
}

KyGeVector3d& KyGeVector3d::rotateBy(double angle, const KyGeVector3d& axis) noexcept {
  const KyGeVector3d k = UnitOrZero(axis);
  if (k.lengthSqrd() == 0.0)
    return *this;
  // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos).
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const KyGeVector3d v = *this;
  *this = v * c + k.crossProduct(v) * s + k * (k.dotProduct(v) * (1.0 - c));
  return *this;
}

KyGeVector3d& KyGeVector3d::transformBy(const KyGeMatrix3d& m) noexcept {
  const KyGeVector3d v = *this;
  x = m.entry[0][0] * v.x + m.entry[0][1] * v.y + m.entry[0][2] * v.z;
  y = m.entry[1][0] * v.x + m.entry[1][1] * v.y + m.entry[1][2] * v.z;
  z = m.entry[2][0] * v.x + m.entry[2][1] * v.y + m.entry[2][2] * v.z;
  return *this;
}

bool KyGeVector3d::isEqualTo(const KyGeVector3d& v, const KyGeTol& tol) const noexcept {
  return (*this - v).length() <= tol.equalVector();
}

bool KyGeVector3d::isParallelTo(const KyGeVector3d& v, const KyGeTol& tol) const noexcept {
  if (isZeroLength(tol) || v.isZeroLength(tol))
    return false;
  const KyGeVector3d a = UnitOrZero(*this);
  const KyGeVector3d b = UnitOrZero(v);
  return (a - b).length() <= tol.equalVector() || (a + b).length() <= tol.equalVector();
}

bool KyGeVector3d::isCodirectionalTo(const KyGeVector3d& v, const KyGeTol& tol) const noexcept {
  if (isZeroLength(tol) || v.isZeroLength(tol))
    return false;
  return (UnitOrZero(*this) - UnitOrZero(v)).length() <= tol.equalVector();
}

bool KyGeVector3d::isPerpendicularTo(const KyGeVector3d& v, const KyGeTol& tol) const noexcept {
  if (isZeroLength(tol) || v.isZeroLength(tol))
    return false;
  return std::fabs(UnitOrZero(*this).dotProduct(UnitOrZero(v))) <= tol.equalVector();
}
