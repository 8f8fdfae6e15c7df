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
  // A bend short of a half circle by less than the tolerance is split as one, but its second arc
  // ends where the bend does: both arcs are shortened by half of what it lacks.
  const double a = HalfCircleSplitAngle(radius) - (kPi - sweep) / 2;
  if (a <= 0.0 || HalfCircleSplitAngle(radius) <= 0.0) {
    Trace(u"ERRBREAK : half circle too small to split ", __LINE__);
    error = TubeRunPathError::HalfCircleTooSmall;
    return false;
  }
  const double bulge = std::tan(a / 4.0) * sign;
  out.Add(ArcRecord(leg.start, bulge, radius, centre));
  out.Add(Corner(AtAngle(centre, radial, axis, a)));
  out.Add(ArcRecord(AtAngle(centre, radial, axis, sweep - a), bulge, radius, centre));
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

namespace {

// How the run passes through one leg: where it enters and leaves it, and its unit direction
// there. False when the leg has no direction to give (a line of no length, an arc of no
// radius).
struct LegTravel {
  KyGePoint3d entry;
  KyGePoint3d exit;
  KyGeVector3d in;
  KyGeVector3d out;
  bool line = false;
};

bool UnitOf(const KyGeVector3d& v, KyGeVector3d& unit) {
  const double length = v.length();
  if (!(length > 0.0) || !std::isfinite(length))
    return false;
  unit = v / length;
  return Finite(unit);
}

bool TravelOf(const TubeRunLeg& leg, LegTravel& travel) {
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  if (leg.geometry.getLine(a, b)) {
    travel.line = true;
    const bool forward = leg.start.distanceTo(a) <= leg.start.distanceTo(b);
    travel.entry = forward ? a : b;
    travel.exit = forward ? b : a;
    if (!UnitOf(travel.exit - travel.entry, travel.in))
      return false;
    travel.out = travel.in;
    return true;
  }
  if (!leg.geometry.getArc(arc))
    return false;
  travel.line = false;
  const bool fromEnd = leg.start.distanceTo(arc.endPoint()) < leg.start.distanceTo(arc.startPoint());
  travel.entry = fromEnd ? arc.endPoint() : arc.startPoint();
  travel.exit = fromEnd ? arc.startPoint() : arc.endPoint();
  const KyGeVector3d axis = fromEnd ? -arc.normal() : arc.normal();
  const KyGePoint3d centre = arc.center();
  return UnitOf(axis.crossProduct(travel.entry - centre), travel.in) &&
         UnitOf(axis.crossProduct(travel.exit - centre), travel.out);
}

bool SameDirection(const KyGeVector3d& a, const KyGeVector3d& b) {
  return std::fabs(a.x - b.x) <= kTubeRunTangentTol && std::fabs(a.y - b.y) <= kTubeRunTangentTol &&
         std::fabs(a.z - b.z) <= kTubeRunTangentTol;
}

// Where a run that begins or ends with a bend must begin or end: on the bend's end, by the
// route's rule for joins (each coordinate within 1e-4).
bool AtBendEnd(const KyGePoint3d& runEnd, const KyGePoint3d& bendEnd) {
  return std::fabs(runEnd.x - bendEnd.x) <= 1e-4 && std::fabs(runEnd.y - bendEnd.y) <= 1e-4 &&
         std::fabs(runEnd.z - bendEnd.z) <= 1e-4;
}

} // namespace

bool BuildTubeRunPath(const KyGePoint3d& runStart, const KyGePoint3d& runEnd, const std::vector<TubeRunLeg>& legs,
                      KyrArray<PathArcVertex>& out, TubeRunPathError* errorOut, TubeRunPathFault* faultOut) {
  out.RemoveAll();
  TubeRunPathError error = TubeRunPathError::None;
  const auto fail = [&](TubeRunPathError why, int leg) {
    out.RemoveAll();
    if (errorOut)
      *errorOut = why;
    if (faultOut)
      *faultOut = TubeRunPathFault{why, leg};
    return false;
  };
  if (legs.empty())
    return fail(TubeRunPathError::Empty, -1);
  // Refused before anything is built: the engine must never see a number that is not one.
  if (!Finite(runStart) || !Finite(runEnd))
    return fail(TubeRunPathError::NotFinite, -1);
  for (size_t i = 0; i < legs.size(); ++i)
    if (!LegIsFinite(legs[i]))
      return fail(TubeRunPathError::NotFinite, static_cast<int>(i));
  std::vector<LegTravel> travels(legs.size());
  for (size_t i = 0; i < legs.size(); ++i)
    if (!TravelOf(legs[i], travels[i]))
      return fail(TubeRunPathError::BadGeometry, static_cast<int>(i));
  // A bend at either end of the run is the tube's own end: the run must end where it does.
  if (!travels.front().line && !AtBendEnd(runStart, travels.front().entry))
    return fail(TubeRunPathError::EndOffBend, 0);
  if (!travels.back().line && !AtBendEnd(runEnd, travels.back().exit))
    return fail(TubeRunPathError::EndOffBend, static_cast<int>(legs.size()) - 1);
  // A bend runs on from what comes before it and into what comes after it along its tangents;
  // two lines may meet at a corner (a point the build gave no fitting), never run back over
  // each other.
  for (size_t i = 1; i < legs.size(); ++i) {
    const LegTravel& before = travels[i - 1];
    const LegTravel& after = travels[i];
    if (before.line && after.line) {
      if (before.out.dotProduct(after.in) < 0.0 && before.out.isParallelTo(after.in, gModuleTol))
        return fail(TubeRunPathError::FoldsBack, static_cast<int>(i));
    } else if (!SameDirection(before.out, after.in)) {
      return fail(TubeRunPathError::NotTangent, static_cast<int>(i));
    }
  }

  bool previousStraight = false;
  for (size_t i = 0; i < legs.size(); ++i) {
    const TubeRunLeg& leg = legs[i];
    KyGeCircArc3d arc;
    if (travels[i].line) {
      // Lines that run on in one direction make one straight leg.
      if (!(previousStraight && travels[i].in.isCodirectionalTo(travels[i - 1].out, gModuleTol)))
        out.Add(Corner(leg.start));
      previousStraight = true;
    } else if (leg.geometry.getArc(arc)) {
      // A run that begins with a bend: its start, then the bend beginning there.
      if (i == 0)
        out.Add(Corner(runStart));
      TubeRunLeg entered = leg;
      if (i == 0)
        entered.start = runStart;
      if (!AddArc(entered, arc, out, error))
        return fail(error, static_cast<int>(i));
      previousStraight = false;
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
      return fail(TubeRunPathError::NotFinite, -1);
  }
  if (errorOut)
    *errorOut = TubeRunPathError::None;
  if (faultOut)
    *faultOut = TubeRunPathFault();
  return true;
}
