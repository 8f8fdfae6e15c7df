// The path of a tube along a run of route segments, as the pipe engine's arc records: the
// straight legs become corners of bulge 0, each arc one record with its bulge, radius and
// centre, and a half circle (which one record cannot hold) two arcs joined by a short
// straight piece.
#pragma once

#include <KyGePoint3d.h>
#include <KyrEntityGeometry.h>
#include <PipePathBlock.h>
#include <kyrtempl.h>

#include <vector>

// One segment of a run in run order: the position of the point the run enters it at, and
// its geometry (a line or an arc, in whichever direction the route stores it).
struct TubeRunLeg {
  KyGePoint3d start;
  KyrEntityGeometry geometry;
};

// Why a run gets no path.
enum class TubeRunPathError {
  None,
  Empty,              // no segment
  NotStraightEnd,     // the first or the last segment is no line
  BadGeometry,        // a segment that is neither a line nor an arc
  NotFinite,          // a coordinate or radius that is not a finite number
  HalfCircleTooSmall, // a half circle whose two arcs cannot be kept 0.001 apart
};

// The half circle's arcs, a and pi - a from where the run enters it, end at least this far
// apart: the straight piece between them.
inline constexpr double kHalfCircleGap = 0.001;

// The arc records of the run from runStart to runEnd (which replace the first leg's point and
// end the path): false, with out empty and the reason in error, when the run has no path.
// Nothing that is not finite reaches out.
bool BuildTubeRunPath(const KyGePoint3d& runStart, const KyGePoint3d& runEnd, const std::vector<TubeRunLeg>& legs,
                      KyrArray<PathArcVertex>& out, TubeRunPathError* error = nullptr);

// The angle a of a half circle of that radius: pi/2 lowered by 0.01 degree until the points
// at a and pi - a are kHalfCircleGap apart; 0 or less when no such angle is above 0 (or the
// radius is not finite).
double HalfCircleSplitAngle(double radius);
