// A finite cone of the geometry library: the lateral surface swept by the rays from
// the apex that make the half angle with the unit axis, cut off at the height (measured
// along the axis). It has one nappe (the side the axis points to) and no base disc:
// it is the locus of the points reached from the apex in a direction at the half angle
// from the axis, not farther along the axis than the height. A locus at an angle above
// 90 degrees is the cone about the reversed axis with the supplementary half angle.
#pragma once

#include <KyGeLApi.h>
#include <KyGeLinearEnt3d.h>
#include <KyGePoint3d.h>
#include <KyGeTol.h>
#include <KyGeVector3d.h>

class KYGEL_API KyGeCone {
public:
  // Apex at the origin, axis Z, half angle 45 degrees, height 1.
  KyGeCone() noexcept;

  // Sets the cone when the values make one: a finite apex, an axis longer than
  // equalVector (the global tolerance; it is stored as a unit vector), a half angle
  // (radians) more than equalVector above 0 and below pi / 2, and a finite height
  // above equalPoint. Else error names the first value refused and the cone is left
  // as it was.
  KyGeCone& set(const KyGePoint3d& apex, const KyGeVector3d& axis, double halfAngle, double height,
                KyGe::ErrorCondition& error) noexcept;

  KyGePoint3d apex() const noexcept { return m_apex; }
  KyGeVector3d axis() const noexcept { return m_axis; }
  double halfAngle() const noexcept { return m_halfAngle; }
  double height() const noexcept { return m_height; }
  // The centre and radius of the rim at the height.
  KyGePoint3d baseCenter() const noexcept { return m_apex + m_axis * m_height; }
  double baseRadius() const noexcept;

  // Intersections with a line or segment: count 0, 1 or 2, ordered by the line's
  // parameter (along its direction; for a segment from its start to its end). Only
  // points of the surface between the apex and the height (within equalPoint) and on
  // the segment count. A line that passes within equalPoint of the surface without
  // crossing it touches it once; so does a line parallel to a generator, which crosses
  // the double cone once, and a line through the apex (at the apex). A line along a
  // generator lies on the surface and, like coincident lines, has no crossing point.
  // A degenerate line meets nothing. The answer is count > 0; points beyond the count
  // are not written.
  bool intersectWith(const KyGeLinearEnt3d& line, int& count, KyGePoint3d& p1, KyGePoint3d& p2,
                     const KyGeTol& tol = KyGeContext::gTol) const noexcept;

private:
  KyGePoint3d m_apex;
  KyGeVector3d m_axis;
  double m_halfAngle;
  double m_height;
};
