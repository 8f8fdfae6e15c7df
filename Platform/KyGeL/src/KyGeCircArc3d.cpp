// Circular arcs: construction, points, nearest points, intersections and transforms.
#include <KyGeCircArc3d.h>
#include <KyGePlane.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Represents an arc by a centre, a unit normal, a unit reference vector in its plane, a radius and
// a start and end angle measured counter-clockwise about the normal. The constructors and the
// transform go through the general set, which restores those rules, and setAngles then brings the
// sweep into 0 to 2 pi. The intersections first gather candidates on the full circle and then drop
// those outside the sweep or off the other entity, so withinSweep decides what belongs to the arc.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Divides any vector of positive length, however short, unlike KyGeVector3d::normal, which returns
// one within tolerance as it is. A zero or NaN length gives the zero vector, which callers can
// test for.
KyGeVector3d UnitOrZero(const KyGeVector3d& v) noexcept {
  const double length = v.length();
  return length > 0.0 ? v / length : KyGeVector3d();
}

// Up to two candidate points collected before the filters of the caller.
struct Candidates {
  KyGePoint3d points[2];
  int count = 0;
  // A third point is dropped silently, so the array cannot overflow.
  void add(const KyGePoint3d& p) noexcept {
    if (count < 2)
      points[count++] = p;
  }
};

} // namespace

KyGeCircArc3d::KyGeCircArc3d() noexcept
    : m_center(KyGePoint3d::kOrigin), m_normal(KyGeVector3d::kZAxis), m_refVec(KyGeVector3d::kXAxis), m_radius(1.0),
      m_startAng(0.0), m_endAng(kTwoPi) {}

// Delegates to the default constructor first, so that every member holds a value before set runs.
KyGeCircArc3d::KyGeCircArc3d(const KyGePoint3d& center, const KyGeVector3d& normal, double radius) noexcept
    : KyGeCircArc3d() {
  set(center, normal, radius);
}

KyGeCircArc3d::KyGeCircArc3d(const KyGePoint3d& center, const KyGeVector3d& normal, const KyGeVector3d& refVec,
                             double radius, double startAng, double endAng) noexcept
    : KyGeCircArc3d() {
  set(center, normal, refVec, radius, startAng, endAng);
}

KyGeCircArc3d& KyGeCircArc3d::set(const KyGePoint3d& center, const KyGeVector3d& normal, double radius) noexcept {
  // A zero normal passes a zero reference here; the general set then replaces them with the Z axis
  // and a vector perpendicular to it.
  return set(center, normal, normal.perpVector(), radius, 0.0, kTwoPi);
}

KyGeCircArc3d& KyGeCircArc3d::set(const KyGePoint3d& center, const KyGeVector3d& normal, const KyGeVector3d& refVec,
                                  double radius, double startAng, double endAng) noexcept {
  m_center = center;
  m_normal = UnitOrZero(normal);
  if (m_normal.lengthSqrd() == 0.0)
    m_normal = KyGeVector3d::kZAxis;
  // Only the part of the reference vector in the arc's plane counts.
  const KyGeVector3d inPlane = refVec - m_normal * refVec.dotProduct(m_normal);
  // The limit grows with the length of refVec, so the test depends on direction and not on scale.
  // A zero refVec, or one along the normal, fails it and gets an arbitrary perpendicular as angle
  // zero.
  if (inPlane.length() > KyGeContext::gTol.equalVector() * refVec.length())
    m_refVec = UnitOrZero(inPlane);
  else
    m_refVec = m_normal.perpVector();
  m_radius = std::fabs(radius);
  return setAngles(startAng, endAng);
}

// Each refusal returns before any member is written, so the arc keeps its former shape and only
// error changes.
KyGeCircArc3d& KyGeCircArc3d::set(const KyGePoint3d& startPoint, const KyGePoint3d& point, const KyGePoint3d& endPoint,
                                  KyGe::ErrorCondition& error) noexcept {
  const KyGeTol& tol = KyGeContext::gTol;
  if (startPoint.isEqualTo(point, tol)) {
    error = KyGe::kEqualArg1Arg2;
    return *this;
  }
  if (startPoint.isEqualTo(endPoint, tol)) {
    error = KyGe::kEqualArg1Arg3;
    return *this;
  }
  if (point.isEqualTo(endPoint, tol)) {
    error = KyGe::kEqualArg2Arg3;
    return *this;
  }
  const KyGeVector3d a = point - startPoint;
  const KyGeVector3d b = endPoint - startPoint;
  const KyGeVector3d n = a.crossProduct(b);
  const double nn = n.lengthSqrd();
  // Compares the sine of the angle between a and b with equalVector, whatever their lengths. The
  // negated form also refuses NaN.
  if (!(std::sqrt(nn) > tol.equalVector() * a.length() * b.length())) {
    error = KyGe::kLinearlyDependentArg1Arg2Arg3;
    return *this;
  }
  // Circumcentre relative to the start point: (|a|^2 b - |b|^2 a) x (a x b) / (2 |a x b|^2).
  const KyGeVector3d toCenter = (b * a.lengthSqrd() - a * b.lengthSqrd()).crossProduct(n) / (2.0 * nn);
  // For (1,0,0), (0,1,0), (-1,0,0): a = (-1,1,0), b = (-2,0,0), n = (0,0,2), so toCenter =
  // (-8,0,0) / 8 = (-1,0,0) and the centre is the origin. The end angle below becomes pi.
  const KyGePoint3d center = startPoint + toCenter;
  const KyGeVector3d normal = UnitOrZero(n);
  const KyGeVector3d ref = UnitOrZero(startPoint - center);
  // The points run counter-clockwise about n, so the sweep from the start to the end
  // point passes the middle point.
  const double endAng = ref.angleTo(endPoint - center, normal);
  error = KyGe::kOk;
  return set(center, normal, ref, toCenter.length(), 0.0, endAng);
}

KyGeCircArc3d& KyGeCircArc3d::setCenter(const KyGePoint3d& center) noexcept {
  m_center = center;
  return *this;
}

KyGeCircArc3d& KyGeCircArc3d::setRadius(double radius) noexcept {
  m_radius = std::fabs(radius);
  return *this;
}

KyGeCircArc3d& KyGeCircArc3d::setAngles(double startAng, double endAng) noexcept {
  const double sweep = endAng - startAng;
  // Whole turns are added until the end is not before the start: 3 pi/2 to pi/2 becomes 3 pi/2 to
  // 5 pi/2. Equal angles stay an empty sweep, not a full circle.
  if (sweep < 0.0)
    endAng += kTwoPi * std::ceil(-sweep / kTwoPi);
  if (endAng - startAng > kTwoPi)
    endAng = startAng + kTwoPi;
  m_startAng = startAng;
  m_endAng = endAng;
  return *this;
}

KyGePoint3d KyGeCircArc3d::evalPoint(double angle) const noexcept {
  // Normal, reference and side form a right-handed frame, so angle 0 lies on the reference and
  // pi/2 on the side vector.
  const KyGeVector3d side = m_normal.crossProduct(m_refVec);
  return m_center + (m_refVec * std::cos(angle) + side * std::sin(angle)) * m_radius;
}

bool KyGeCircArc3d::isClosed(const KyGeTol& tol) const noexcept {
  return std::fabs(m_endAng - m_startAng - kTwoPi) <= tol.equalVector();
}

// Meant for points in the arc's plane: angleTo measures the angle in space, and the normal only
// chooses the side.
double KyGeCircArc3d::angleOf(const KyGePoint3d& point) const noexcept {
  return m_refVec.angleTo(point - m_center, m_normal);
}

bool KyGeCircArc3d::withinSweep(const KyGePoint3d& point, const KyGeTol& tol) const noexcept {
  if (isClosed(tol))
    return true;
  // fmod keeps the sign of its first argument, hence the correction below. With a sweep from 3
  // pi/2 to 5 pi/2, a point at angle 0 gives -3 pi/2, then pi/2, which is inside.
  double relative = std::fmod(angleOf(point) - m_startAng, kTwoPi);
  if (relative < 0.0)
    relative += kTwoPi;
  // Turns the distance tolerance into an angle. The last test below accepts points just before the
  // start, whose relative angle is close to 2 pi. A zero radius accepts every angle.
  const double slack = m_radius > 0.0 ? tol.equalPoint() / m_radius : kTwoPi;
  return relative <= (m_endAng - m_startAng) + slack || relative >= kTwoPi - slack;
}

bool KyGeCircArc3d::isOn(const KyGePoint3d& point, const KyGeTol& tol) const noexcept {
  const KyGeVector3d v = point - m_center;
  const double height = v.dotProduct(m_normal);
  const KyGeVector3d inPlane = v - m_normal * height;
  // The sweep is tested last, once the point is known to lie near the circle and its plane.
  return std::fabs(height) <= tol.equalPoint() && std::fabs(inPlane.length() - m_radius) <= tol.equalPoint() &&
         withinSweep(point, tol);
}

KyGePoint3d KyGeCircArc3d::closestPointTo(const KyGePoint3d& point, const KyGeTol& tol) const noexcept {
  const KyGeVector3d v = point - m_center;
  const KyGeVector3d inPlane = v - m_normal * v.dotProduct(m_normal);
  // On the axis all points of the circle are equally far, so the start point is returned.
  if (!(inPlane.length() > tol.equalPoint()))
    return startPoint();
  const KyGePoint3d onCircle = m_center + UnitOrZero(inPlane) * m_radius;
  if (withinSweep(onCircle, tol))
    return onCircle;
  const KyGePoint3d start = startPoint();
  const KyGePoint3d end = endPoint();
  // Outside the sweep the nearest point is one of the ends; a tie goes to the start.
  return start.distanceTo(point) <= end.distanceTo(point) ? start : end;
}

bool KyGeCircArc3d::intersectWith(const KyGeLinearEnt3d& line, int& count, KyGePoint3d& p1, KyGePoint3d& p2,
                                  const KyGeTol& tol) const noexcept {
  count = 0;
  if (line.isDegenerate(tol))
    return false;
  const KyGeVector3d d = UnitOrZero(line.m_vector);
  const KyGePoint3d p0 = line.pointOnLine();
  Candidates candidates;
  const double across = d.dotProduct(m_normal);
  if (std::fabs(across) <= tol.equalVector()) {
    // Parallel to the arc's plane: in it, or no common point.
    if (std::fabs((p0 - m_center).dotProduct(m_normal)) > tol.equalPoint())
      return false;
    const double s = (m_center - p0).dotProduct(d);
    const KyGePoint3d foot = p0 + d * s;
    const double h = foot.distanceTo(m_center);
    // Tested before the secant case, so a near tangent gives one point instead of two almost equal
    // ones, even when the line passes slightly outside the circle.
    if (std::fabs(h - m_radius) <= tol.equalPoint()) {
      candidates.add(foot);
    } else if (h < m_radius) {
      // Half the chord by Pythagoras: radius 5 and h = 3 give k = 4. The points are added in order
      // along d.
      const double k = std::sqrt(m_radius * m_radius - h * h);
      candidates.add(foot - d * k);
      candidates.add(foot + d * k);
    }
  } else {
    // Solves (p0 + s d - centre) . normal = 0; across is not near zero in this branch.
    const double s = (m_center - p0).dotProduct(m_normal) / across;
    const KyGePoint3d q = p0 + d * s;
    if (std::fabs(q.distanceTo(m_center) - m_radius) <= tol.equalPoint())
      candidates.add(q);
  }
  for (int i = 0; i < candidates.count; ++i) {
    const KyGePoint3d& q = candidates.points[i];
    // line.isOn also applies the ends of a segment, since the candidates come from the infinite
    // line.
    if (!withinSweep(q, tol) || !line.isOn(q, tol))
      continue;
    (count == 0 ? p1 : p2) = q;
    ++count;
  }
  return count > 0;
}

bool KyGeCircArc3d::intersectWith(const KyGeCircArc3d& arc, int& count, KyGePoint3d& p1, KyGePoint3d& p2,
                                  const KyGeTol& tol) const noexcept {
  count = 0;
  Candidates candidates;
  if (m_normal.isParallelTo(arc.m_normal, tol)) {
    // Parallel planes: the same plane, or no common point.
    if (std::fabs((arc.m_center - m_center).dotProduct(m_normal)) > tol.equalPoint())
      return false;
    KyGeVector3d u = arc.m_center - m_center;
    // Removes the small offset out of the plane that the test above tolerates, so that d is
    // measured within the plane.
    u -= m_normal * u.dotProduct(m_normal);
    const double d = u.length();
    if (!(d > tol.equalPoint()))
      return false; // concentric: none, or the whole circle
    u /= d;
    const double r1 = m_radius;
    const double r2 = arc.m_radius;
    if (std::fabs(d - (r1 + r2)) <= tol.equalPoint()) {
      candidates.add(m_center + u * r1);
    } else if (std::fabs(d - std::fabs(r1 - r2)) <= tol.equalPoint()) {
      // Inner contact lies on the far side of the larger circle. With d = 2, radii 5 and 3 touch
      // at +5 along u, radii 3 and 5 at -3.
      candidates.add(r1 >= r2 ? m_center + u * r1 : m_center - u * r1);
    } else if (d < r1 + r2 && d > std::fabs(r1 - r2)) {
      // Distance from this centre to the common chord: radii 5 and 5 with d = 6 give a = 3 and h =
      // 4. The max below keeps rounding from passing a negative value to sqrt.
      const double a = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
      const double h = std::sqrt(std::max(r1 * r1 - a * a, 0.0));
      const KyGePoint3d base = m_center + u * a;
      const KyGeVector3d side = UnitOrZero(m_normal.crossProduct(u));
      candidates.add(base + side * h);
      candidates.add(base - side * h);
    }
  } else {
    // The common line of the two planes meets this circle; keep what lies on the other.
    KyGeLine3d common;
    if (!KyGePlane(m_center, m_normal).intersectWith(KyGePlane(arc.m_center, arc.m_normal), common, tol))
      return false;
    // A full circle, so the sweep of this arc is left to the final loop, where isOn checks both
    // arcs.
    const KyGeCircArc3d circle(m_center, m_normal, m_radius);
    int n = 0;
    KyGePoint3d a;
    KyGePoint3d b;
    circle.intersectWith(common, n, a, b, tol);
    if (n > 0)
      candidates.add(a);
    if (n > 1)
      candidates.add(b);
  }
  for (int i = 0; i < candidates.count; ++i) {
    const KyGePoint3d& q = candidates.points[i];
    if (!isOn(q, tol) || !arc.isOn(q, tol))
      continue;
    (count == 0 ? p1 : p2) = q;
    ++count;
  }
  return count > 0;
}

KyGeCircArc3d& KyGeCircArc3d::transformBy(const KyGeMatrix3d& matrix) noexcept {
  KyGeVector3d ref = m_refVec;
  KyGeVector3d side = m_normal.crossProduct(m_refVec);
  ref.transformBy(matrix);
  side.transformBy(matrix);
  KyGePoint3d center = m_center;
  center.transformBy(matrix);
  // Rebuilt from the transformed pair, so a mirror flips the normal and the unchanged angles still
  // reach the mapped points. Mirroring x turns ref X and side Y into -X and Y, and the normal into
  // -Z.
  KyGeVector3d normal = ref.crossProduct(side);
  if (normal.lengthSqrd() == 0.0)
    normal = m_normal;
  // The scale of the radius is taken along the reference vector, which had unit length before the
  // transform.
  return set(center, normal, ref, m_radius * ref.length(), m_startAng, m_endAng);
}
