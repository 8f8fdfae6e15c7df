// The tube path of a run of route segments.
#include "RouteCmd/TubeRunPath.h"

#include <KyGeCircArc3d.h>
#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The half circle's split angle goes down in steps of 0.01 degree.
constexpr double kSplitStep = kPi / 18000.0;
constexpr int kSplitSteps = 9000; // pi/2 in steps
constexpr double kHalfCircleTolerance = 1e-4;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "TubeRunPath", line);
}

bool Finite(double v) { return std::isfinite(v); }
bool Finite(const KyGePoint3d& p) { return Finite(p.x) && Finite(p.y) && Finite(p.z); }
bool Finite(const KyGeVector3d& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

PathArcVertex Corner(const KyGePoint3d& p) {
  PathArcVertex v;
  v.x = p.x, v.y = p.y, v.z = p.z;
  return v;
}

PathArcVertex ArcRecord(const KyGePoint3d& p, double bulge, double radius, const KyGePoint3d& centre) {
  PathArcVertex v = Corner(p);
  v.bulge = bulge;
  v.radius = radius;
  v.cx = centre.x, v.cy = centre.y, v.cz = centre.z;
  return v;
}

// Every number a leg carries is finite: its point and its shape.
bool LegIsFinite(const TubeRunLeg& leg) {
  if (!Finite(leg.start))
    return false;
  KyGePoint3d a, b;
  if (leg.geometry.getLine(a, b))
    return Finite(a) && Finite(b);
  KyGeCircArc3d arc;
  if (leg.geometry.getArc(arc))
    return Finite(arc.center()) && Finite(arc.normal()) && Finite(arc.refVec()) && Finite(arc.radius()) &&
           Finite(arc.startAng()) && Finite(arc.endAng());
  return true;
}

bool IsLine(const TubeRunLeg& leg) {
  KyGePoint3d a, b;
  return leg.geometry.getLine(a, b);
}

// The point of the circle about centre at the angle from radial (centre to where the run
// enters), turning about axis.
KyGePoint3d AtAngle(const KyGePoint3d& centre, const KyGeVector3d& radial, const KyGeVector3d& axis, double angle) {
  return centre + radial * std::cos(angle) + axis.crossProduct(radial) * std::sin(angle);
}

bool AddArc(const TubeRunLeg& leg, const KyGeCircArc3d& arc, KyrArray<PathArcVertex>& out, TubeRunPathError& error) {
  const KyGePoint3d centre = arc.center();
  const KyGeVector3d normal = arc.normal();
  // The run enters the arc at its start or at its end: from the end it turns the other way.
  const bool fromEnd = leg.start.distanceTo(arc.endPoint()) < leg.start.distanceTo(arc.startPoint());
  const KyGePoint3d entry = fromEnd ? arc.endPoint() : arc.startPoint();
  const KyGeVector3d axis = fromEnd ? -normal : normal;
  const KyGeVector3d radial = entry - centre;
  double sweep = arc.endAng() - arc.startAng();
  if (sweep > kPi)
    sweep = 2.0 * kPi - sweep;
  // The derivative in run direction against the way to the centre, measured about the
  // arc's normal: more than half a turn is a turn the other way.
  const KyGeVector3d derivative = axis.crossProduct(radial);
  const double sign = derivative.angleTo(centre - entry, normal) > kPi ? -1.0 : 1.0;
  const double radius = arc.radius();
  if (std::fabs(sweep - kPi) > kHalfCircleTolerance) {
    out.Add(ArcRecord(leg.start, std::tan(sweep / 4.0) * sign, radius, centre));
    return true;
  }
  const double a = HalfCircleSplitAngle(radius);
  if (a <= 0.0) {
    Trace(u"ERRBREAK : half circle too small to split ", __LINE__);
    error = TubeRunPathError::HalfCircleTooSmall;
    return false;
  }
  const double bulge = std::tan(a / 4.0) * sign;
  out.Add(ArcRecord(leg.start, bulge, radius, centre));
  out.Add(Corner(AtAngle(centre, radial, axis, a)));
  out.Add(ArcRecord(AtAngle(centre, radial, axis, kPi - a), bulge, radius, centre));
  return true;
}

} // namespace

double HalfCircleSplitAngle(double radius) {
  if (!Finite(radius))
    return 0.0;
  // On a circle of that radius about the origin, the points at a and pi - a from (0, -r).
  const KyGePoint3d centre;
  const KyGeVector3d radial(0.0, -radius, 0.0);
  const KyGeVector3d axis(0.0, 0.0, 1.0);
  for (int step = 0; step < kSplitSteps; ++step) {
    const double a = kPi / 2.0 - step * kSplitStep;
    if (AtAngle(centre, radial, axis, a).distanceTo(AtAngle(centre, radial, axis, kPi - a)) >= kHalfCircleGap)
      return a;
  }
  return 0.0;
}

bool BuildTubeRunPath(const KyGePoint3d& runStart, const KyGePoint3d& runEnd, const std::vector<TubeRunLeg>& legs,
                      KyrArray<PathArcVertex>& out, TubeRunPathError* errorOut) {
  out.RemoveAll();
  TubeRunPathError error = TubeRunPathError::None;
  const auto fail = [&](TubeRunPathError why) {
    out.RemoveAll();
    if (errorOut)
      *errorOut = why;
    return false;
  };
  if (legs.empty())
    return fail(TubeRunPathError::Empty);
  if (!IsLine(legs.front()) || !IsLine(legs.back()))
    return fail(TubeRunPathError::NotStraightEnd);
  // Refused before anything is built: the engine must never see a number that is not one.
  if (!Finite(runStart) || !Finite(runEnd))
    return fail(TubeRunPathError::NotFinite);
  for (const TubeRunLeg& leg : legs)
    if (!LegIsFinite(leg))
      return fail(TubeRunPathError::NotFinite);

  KyGeVector3d previous;
  bool previousStraight = false;
  for (const TubeRunLeg& leg : legs) {
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (leg.geometry.getLine(a, b)) {
      const KyGeVector3d direction = b - a;
      if (!(previousStraight && direction.isParallelTo(previous, gModuleTol)))
        out.Add(Corner(leg.start));
      previous = direction;
      previousStraight = true;
    } else if (leg.geometry.getArc(arc)) {
      if (!AddArc(leg, arc, out, error))
        return fail(error);
      previousStraight = false;
    } else {
      return fail(TubeRunPathError::BadGeometry);
    }
  }
  PathArcVertex& first = out[0];
  first.x = runStart.x, first.y = runStart.y, first.z = runStart.z;
  out.Add(Corner(runEnd));
  // What the arithmetic of the split made must be finite too before the engine takes it.
  for (int i = 0; i < out.GetSize(); ++i) {
    const PathArcVertex& v = out[i];
    if (!Finite(v.x) || !Finite(v.y) || !Finite(v.z) || !Finite(v.bulge) || !Finite(v.radius) || !Finite(v.cx) ||
        !Finite(v.cy) || !Finite(v.cz))
      return fail(TubeRunPathError::NotFinite);
  }
  if (errorOut)
    *errorOut = TubeRunPathError::None;
  return true;
}
