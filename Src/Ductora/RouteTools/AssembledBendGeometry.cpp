/*
 * Places a bend by walking along its axis. ComputeBendPlacement starts at the route point heading
 * against u0, turns by twice the cut angle at a mitred joint and notes a frame per section, then
 * slides the whole chain along the first segment until its end lies on the second segment's line.
 * Meet finds that slide. With no sections the two tubes are simply cut at the route point.
 */
#include "RouteTools/AssembledBendGeometry.h"

#include "RouteTools/AssembledBendDialog.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kZeroAngle = 1e-4;

KyGeVector3d Turned(KyGeVector3d v, double angle, const KyGeVector3d& axis) {
  v.rotateBy(angle, axis);
  return v;
}

// The point where the line through p along dp meets the line through q along dq; false for
// parallel lines or lines that pass each other.
bool Meet(const KyGePoint3d& p, const KyGeVector3d& dp, const KyGePoint3d& q, const KyGeVector3d& dq, KyGePoint3d& at) {
  const KyGeVector3d n = dp.crossProduct(dq);
  const double nn = n.dotProduct(n);
  if (nn < 1e-20)
    return false;
  // Skew lines also yield a t and a k, so the two points are compared below. With p (0,0), dp
  // (1,0), q (5,5) and dq (0,1), t = 5 and k = -5 both reach (5,0).
  const KyGeVector3d pq = q - p;
  const double t = pq.crossProduct(dq).dotProduct(n) / nn;
  const double k = pq.crossProduct(dp).dotProduct(n) / nn;
  at = p + dp * t;
  const KyGePoint3d other = q + dq * k;
  return std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z) && at.distanceTo(other) <= 1e-6;
}

} // namespace

bool ComputeBendPlacement(const KyGePoint3d& p, const KyGeVector3d& u0, const KyGeVector3d& u1, double d, double a1,
                          double a2, const KyrArray<BendSection, const BendSection&>& sections,
                          BendPlacement& placement) {
  // Frames are added along the way, so after a false result this can hold unshifted ones and must
  // not be used.
  placement = BendPlacement();
  const KyGeVector3d bendAxis = u0.crossProduct(u1);
  if (bendAxis.length() < 1e-9)
    return false;
  // About w a positive angle turns the heading from -u0 towards u1; s points away from the bend's
  // centre.
  const KyGeVector3d w = -bendAxis;
  KyGeVector3d e = -u0;
  KyGeVector3d s = Turned(e, kPi / 2, bendAxis);
  const double r = d / 2;
  const double f = r * std::tan(a1);
  const double g = r * std::tan(a2);
  const int n = sections.GetSize();

  if (n == 0) {
    placement.startCut.set(p, std::fabs(a1) < kZeroAngle ? -u0 : -Turned(u0, a1, w));
    placement.endCut.set(p, std::fabs(a2) < kZeroAngle ? -u1 : -Turned(u1, -a2, w));
    placement.ports[0] = p - u0 * f;
    placement.ports[1] = p - u1 * g;
    placement.pointFlag = 0x100;
    return true;
  }

  e = Turned(e, 2 * a1, w);
  s = Turned(s, 2 * a1, w);
  KyGePoint3d q = p - e * f;
  KyGePoint3d end;
  KyGePoint3d meet;
  if (n == 1) {
    const BendSection& only = sections[0];
    end = q + e * (f + only.m_dValues[kSectionLength] + g);
    if (!Meet(q, u1, end, u0, meet))
      return false;
    placement.sections.push_back({q, e, s});
  } else {
    for (int k = 0; k < n; ++k) {
      placement.sections.push_back({q, e, s});
      const BendSection& section = sections[k];
      const double h = section.m_dValues[kSectionLength];
      const double cut1 = section.m_dValues[kSectionStartCut];
      const double cut2 = section.m_dValues[kSectionEndCut];
      if (k == n - 1) {
        end = q + e * (std::tan(cut1) * d + h + g);
        break;
      }
      // The outer corner at the section's end: where the next section's outer line starts.
      const double t1 = std::tan(cut1), t2 = std::tan(cut2);
      const KyGePoint3d corner = (q - s * r) + e * ((t1 + t2) * d + h) + s * d;
      q += e * h;
      if (std::fabs(cut1) >= kZeroAngle)
        q += e * (t1 * r);
      if (std::fabs(cut2) >= kZeroAngle) {
        e = Turned(e, 2 * cut2, w);
        s = Turned(s, 2 * cut2, w);
        // Sets q to corner - s * r with the turned s, whatever the steps above added, so the outer
        // lines join.
        q += corner - (q + s * r);
      }
    }
    if (!Meet(p, u1, end, u0, meet))
      return false;
  }
  // The shift runs along u0, so the start stays on the first segment's line.
  const KyGeVector3d offset = meet - end;
  for (BendSectionFrame& frame : placement.sections)
    frame.origin += offset;
  const KyGeVector3d firstY = placement.sections.front().yAxis;
  const KyGeVector3d lastY = placement.sections.back().yAxis;
  const KyGePoint3d startPoint = p + offset;
  KyGePoint3d endPoint = meet;
  if (n == 1)
    endPoint = meet + e * f;
  // The normal halves the turn: for a1 = 15 degrees it lies 15 degrees from -u0, the first section
  // 30.
  placement.startCut.set(startPoint, std::fabs(a1) < kZeroAngle ? -u0 : -Turned(firstY, -(a1 + kPi / 2), w));
  placement.endCut.set(endPoint, std::fabs(a2) < kZeroAngle ? -u1 : -Turned(lastY, a2 + kPi / 2, w));
  placement.ports[0] = startPoint - u0 * f;
  placement.ports[1] = endPoint - u1 * g;
  placement.pointFlag = 0x200;
  return true;
}
