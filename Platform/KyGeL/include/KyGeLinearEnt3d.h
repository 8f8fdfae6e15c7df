// Straight entities of the geometry library: the infinite line KyGeLine3d and the
// segment KyGeLineSeg3d, which share the operations of KyGeLinearEnt3d.
#pragma once

#include <KyGeLApi.h>
#include <KyGeMatrix3d.h>
#include <KyGePoint3d.h>
#include <KyGeTol.h>
#include <KyGeVector3d.h>

class KyGePlane;

// A point and a vector. For a segment the point is the start and the vector runs to
// the end; for a line the vector gives the direction. An entity whose vector is not
// longer than equalPoint is degenerate: it is a point, has no direction, and
// intersects, parallels or lines up with nothing.
class KYGEL_API KyGeLinearEnt3d {
public:
  KyGePoint3d pointOnLine() const noexcept { return m_point; }
  // The unit direction (the zero vector for a degenerate entity).
  KyGeVector3d direction() const noexcept { return m_vector.normal(); }

  // The crossing point of two entities that are not parallel and meet within
  // equalPoint; a segment only counts where it lies (its ends within equalPoint).
  // The point returned lies on this entity. Parallel entities, coincident ones
  // included, have no crossing point.
  bool intersectWith(const KyGeLinearEnt3d& other, KyGePoint3d& point,
                     const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // The crossing point with a plane (KyGePlane::intersectWith).
  bool intersectWith(const KyGePlane& plane, KyGePoint3d& point, const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  // Direction tests of the two directions (KyGeVector3d, equalVector).
  bool isParallelTo(const KyGeLinearEnt3d& other, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  bool isPerpendicularTo(const KyGeLinearEnt3d& other, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // Parallel and on one infinite line (the other's point within equalPoint of this line).
  bool isColinearTo(const KyGeLinearEnt3d& other, const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  // Whether the point lies on the entity within equalPoint.
  bool isOn(const KyGePoint3d& point, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // The nearest point of the entity (of a segment: clamped to its ends; of a
  // degenerate entity: its point).
  KyGePoint3d closestPointTo(const KyGePoint3d& point, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  double distanceTo(const KyGePoint3d& point, const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  KyGeLinearEnt3d& transformBy(const KyGeMatrix3d& matrix) noexcept;

protected:
  friend class KyGeCircArc3d;
  friend class KyGeCone;

  constexpr KyGeLinearEnt3d(const KyGePoint3d& point, const KyGeVector3d& vector, bool bounded) noexcept
      : m_point(point), m_vector(vector), m_bounded(bounded) {}

  // Parameter of the nearest point on the infinite carrier line, in units of m_vector.
  double carrierParameter(const KyGePoint3d& point) const noexcept;
  bool isDegenerate(const KyGeTol& tol) const noexcept;
  // Whether parameter s (in units of m_vector) lies on the entity within equalPoint.
  bool containsParameter(double s, const KyGeTol& tol) const noexcept;

  KyGePoint3d m_point;
  KyGeVector3d m_vector;
  bool m_bounded;
};

class KYGEL_API KyGeLine3d : public KyGeLinearEnt3d {
public:
  // The X axis.
  constexpr KyGeLine3d() noexcept : KyGeLinearEnt3d(KyGePoint3d::kOrigin, KyGeVector3d::kXAxis, false) {}
  // Through point along vector.
  constexpr KyGeLine3d(const KyGePoint3d& point, const KyGeVector3d& vector) noexcept
      : KyGeLinearEnt3d(point, vector, false) {}
  // Through p1 and p2.
  constexpr KyGeLine3d(const KyGePoint3d& p1, const KyGePoint3d& p2) noexcept : KyGeLinearEnt3d(p1, p2 - p1, false) {}

  KyGeLine3d& set(const KyGePoint3d& point, const KyGeVector3d& vector) noexcept {
    m_point = point;
    m_vector = vector;
    return *this;
  }
  KyGeLine3d& set(const KyGePoint3d& p1, const KyGePoint3d& p2) noexcept { return set(p1, p2 - p1); }
};

class KYGEL_API KyGeLineSeg3d : public KyGeLinearEnt3d {
public:
  // From the origin to (1, 0, 0).
  constexpr KyGeLineSeg3d() noexcept : KyGeLinearEnt3d(KyGePoint3d::kOrigin, KyGeVector3d::kXAxis, true) {}
  constexpr KyGeLineSeg3d(const KyGePoint3d& start, const KyGePoint3d& end) noexcept
      : KyGeLinearEnt3d(start, end - start, true) {}

  KyGeLineSeg3d& set(const KyGePoint3d& start, const KyGePoint3d& end) noexcept {
    m_point = start;
    m_vector = end - start;
    return *this;
  }

  KyGePoint3d startPoint() const noexcept { return m_point; }
  KyGePoint3d endPoint() const noexcept { return m_point + m_vector; }
  KyGePoint3d midPoint() const noexcept { return m_point + m_vector * 0.5; }
  double length() const noexcept { return m_vector.length(); }
};
