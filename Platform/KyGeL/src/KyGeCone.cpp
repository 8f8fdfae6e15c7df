// Finite cones: construction and intersections with lines.
#include <KyGeCone.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

bool IsFinite(const KyGeVector3d& v) noexcept { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

KyGeCone::KyGeCone() noexcept
    : m_apex(KyGePoint3d::kOrigin), m_axis(KyGeVector3d::kZAxis), m_halfAngle(std::numbers::pi / 4), m_height(1.0) {}

KyGeCone& KyGeCone::set(const KyGePoint3d& apex, const KyGeVector3d& axis, double halfAngle, double height,
                        KyGe::ErrorCondition& error) noexcept {
  const KyGeTol& tol = KyGeContext::gTol;
  if (!IsFinite(apex.asVector())) {
    error = KyGe::kNonFiniteApex;
    return *this;
  }
  if (!IsFinite(axis) || !(axis.length() > tol.equalVector())) {
    error = KyGe::kZeroAxis;
    return *this;
  }
  // At 0 the cone is its axis, at 90 degrees a plane: neither has a surface to cross.
  if (!(halfAngle > tol.equalVector() && halfAngle < std::numbers::pi / 2 - tol.equalVector())) {
    error = KyGe::kHalfAngleOutOfRange;
    return *this;
  }
  if (!std::isfinite(height) || !(height > tol.equalPoint())) {
    error = KyGe::kNonPositiveHeight;
    return *this;
  }
  m_apex = apex;
  m_axis = axis / axis.length();
  m_halfAngle = halfAngle;
  m_height = height;
  error = KyGe::kOk;
  return *this;
}

double KyGeCone::baseRadius() const noexcept { return m_height * std::tan(m_halfAngle); }

bool KyGeCone::intersectWith(const KyGeLinearEnt3d& line, int& count, KyGePoint3d& p1, KyGePoint3d& p2,
                             const KyGeTol& tol) const noexcept {
  count = 0;
  if (line.isDegenerate(tol))
    return false;
  const KyGeVector3d d = line.m_vector / line.m_vector.length();
  const KyGeVector3d& a = m_axis;
  // Parameters are measured from the foot of the apex on the line (in length units along
  // d), which keeps the quadratic well scaled for lines given by far-away points; the
  // order along d is the order of the line's own parameter.
  const KyGePoint3d foot = line.m_point + d * (m_apex - line.m_point).dotProduct(d);
  const double cosine = std::cos(m_halfAngle);
  const double sine = std::sin(m_halfAngle);
  const double da = d.dotProduct(a);
  // Angle of the line to the axis, exact near 0 and pi as well.
  const double angle = std::atan2(d.crossProduct(a).length(), da);
  const bool alongGenerator = std::fabs(angle - m_halfAngle) <= tol.equalVector() ||
                              std::fabs(angle - (std::numbers::pi - m_halfAngle)) <= tol.equalVector();

  double roots[2];
  int rootCount = 0;
  if (foot.distanceTo(m_apex) <= tol.equalPoint()) {
    // Through the apex: only the apex, unless the line lies along a generator of this
    // nappe (then it lies on the surface and has no crossing point).
    if (std::fabs(angle - m_halfAngle) <= tol.equalVector())
      return false;
    roots[rootCount++] = 0.0;
  } else {
    // Points P = foot + t d with w = P - apex on the double cone: (w.a)^2 = cos^2 |w|^2,
    // that is A t^2 + 2 B t + C = 0.
    const KyGeVector3d w0 = foot - m_apex;
    const double c2 = cosine * cosine;
    const double w0a = w0.dotProduct(a);
    const double A = da * da - c2;
    const double B = da * w0a - c2 * d.dotProduct(w0);
    const double C = w0a * w0a - c2 * w0.lengthSqrd();
    if (alongGenerator) {
      // Parallel to a generator: the double cone is crossed once, or not at all by a
      // line in the tangent plane along that generator.
      const double t = -C / (2.0 * B);
      if (std::isfinite(t))
        roots[rootCount++] = t;
    } else {
      const double discriminant = B * B - A * C;
      bool touch = false;
      if (A < 0.0) {
        // Flatter than the generators: f(t) is greatest at t = -B / A. Where that point
        // lies within equalPoint of the surface the line touches it there.
        const double t = -B / A;
        const KyGeVector3d w = w0 + d * t;
        const double along = w.dotProduct(a);
        const double radial = (w - a * along).length();
        if (std::fabs(std::fabs(along) * sine - radial * cosine) <= tol.equalPoint()) {
          roots[rootCount++] = t;
          touch = true;
        }
      }
      if (!touch && (A > 0.0 || discriminant > 0.0)) {
        // Steeper than the generators the line always crosses both nappes (the
        // discriminant is positive but for rounding near the apex). Two roots closer
        // than equalPoint would have been taken as a touch above.
        const double root = std::sqrt(std::max(discriminant, 0.0));
        const double q = -(B + std::copysign(root, B));
        double t1 = 0.0;
        double t2 = 0.0;
        if (q != 0.0) {
          t1 = q / A;
          t2 = C / q;
        }
        if (t1 > t2)
          std::swap(t1, t2);
        roots[rootCount++] = t1;
        roots[rootCount++] = t2;
      }
    }
  }

  for (int i = 0; i < rootCount; ++i) {
    const KyGePoint3d q = foot + d * roots[i];
    const double along = (q - m_apex).dotProduct(a);
    if (along < -tol.equalPoint() || along > m_height + tol.equalPoint() || !line.isOn(q, tol))
      continue;
    (count == 0 ? p1 : p2) = q;
    ++count;
  }
  return count > 0;
}
