// A circular arc of the geometry library: centre, unit normal, unit reference
// vector in the arc's plane, radius, and start and end angle. Angles are measured
// from the reference vector counter-clockwise about the normal; the arc runs
// counter-clockwise from the start angle to the end angle. A full circle runs
// from 0 to 2 pi.
#pragma once

#include <KyGeLApi.h>
#include <KyGeLinearEnt3d.h>
#include <KyGeMatrix3d.h>
#include <KyGePoint3d.h>
#include <KyGeTol.h>
#include <KyGeVector3d.h>

class KYGEL_API KyGeCircArc3d {
public:
  // The unit circle about the origin in the XY plane.
  KyGeCircArc3d() noexcept;
  // A full circle; the reference vector is the normal's perpVector.
  KyGeCircArc3d(const KyGePoint3d& center, const KyGeVector3d& normal, double radius) noexcept;
  KyGeCircArc3d(const KyGePoint3d& center, const KyGeVector3d& normal, const KyGeVector3d& refVec, double radius,
                double startAng, double endAng) noexcept;

  // Setters keep the invariants: a zero normal becomes the Z axis; the reference
  // vector is made perpendicular to the normal and unit (a reference vector along
  // the normal is replaced by the normal's perpVector); a negative radius counts by
  // its size; an end angle below the start angle is moved up by whole turns, and a
  // sweep above 2 pi is cut to a full circle.
  KyGeCircArc3d& set(const KyGePoint3d& center, const KyGeVector3d& normal, double radius) noexcept;
  KyGeCircArc3d& set(const KyGePoint3d& center, const KyGeVector3d& normal, const KyGeVector3d& refVec, double radius,
                     double startAng, double endAng) noexcept;
  // The arc that starts at startPoint, passes through point and ends at endPoint.
  // On an error (two points equal within the global equalPoint, or the three on one
  // line within its equalVector) the arc is left as it was.
  KyGeCircArc3d& set(const KyGePoint3d& startPoint, const KyGePoint3d& point, const KyGePoint3d& endPoint,
                     KyGe::ErrorCondition& error) noexcept;
  KyGeCircArc3d& setCenter(const KyGePoint3d& center) noexcept;
  KyGeCircArc3d& setRadius(double radius) noexcept;
  KyGeCircArc3d& setAngles(double startAng, double endAng) noexcept;

  KyGePoint3d center() const noexcept { return m_center; }
  KyGeVector3d normal() const noexcept { return m_normal; }
  KyGeVector3d refVec() const noexcept { return m_refVec; }
  double radius() const noexcept { return m_radius; }
  double startAng() const noexcept { return m_startAng; }
  double endAng() const noexcept { return m_endAng; }
  KyGePoint3d startPoint() const noexcept { return evalPoint(m_startAng); }
  KyGePoint3d endPoint() const noexcept { return evalPoint(m_endAng); }
  // The point of the arc's circle at the angle.
  KyGePoint3d evalPoint(double angle) const noexcept;
  // A full circle (sweep 2 pi within equalVector).
  bool isClosed(const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  // Whether the point lies on the arc within equalPoint.
  bool isOn(const KyGePoint3d& point, const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // The nearest point of the arc; for points on the axis through the centre, the start point.
  KyGePoint3d closestPointTo(const KyGePoint3d& point, const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  // Intersections with a line or segment: count 0, 1 (a touch within equalPoint, or a
  // line that crosses the arc's plane) or 2, ordered along the line's direction. Only
  // points on the arc and on the segment count. A line in the arc's plane through
  // its centre with radius 0 touches it once. The answer is count > 0; points beyond
  // the count are not written.
  bool intersectWith(const KyGeLinearEnt3d& line, int& count, KyGePoint3d& p1, KyGePoint3d& p2,
                     const KyGeTol& tol = KyGeContext::gTol) const noexcept;
  // Intersections with another arc: count 0, 1 (a touch within equalPoint) or 2, only
  // points on both arcs. Circles on one plane give the two points left and right of
  // the line from this centre to the other's (p1 on the side of normal x that line);
  // concentric circles, coincident ones included, give none.
  bool intersectWith(const KyGeCircArc3d& arc, int& count, KyGePoint3d& p1, KyGePoint3d& p2,
                     const KyGeTol& tol = KyGeContext::gTol) const noexcept;

  // Carries the arc along; the radius follows the matrix's scale of the reference
  // vector, a mirroring turns the normal over and keeps the angles.
  KyGeCircArc3d& transformBy(const KyGeMatrix3d& matrix) noexcept;

private:
  // Angle of the point's direction from the centre in [0, 2 pi).
  double angleOf(const KyGePoint3d& point) const noexcept;
  // Whether a point of the circle lies within the sweep, with equalPoint as slack at the ends.
  bool withinSweep(const KyGePoint3d& point, const KyGeTol& tol) const noexcept;

  KyGePoint3d m_center;
  KyGeVector3d m_normal;
  KyGeVector3d m_refVec;
  double m_radius;
  double m_startAng;
  double m_endAng;
};
