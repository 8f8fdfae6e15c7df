// The path of a tube along a run of route segments, as the pipe engine's arc records: the
// straight legs become corners of bulge 0, each arc one record with its bulge, radius and
// centre, and a half circle (which one record cannot hold) two arcs joined by a short
// straight piece. A run may begin or end with a bend: the path then begins on the bend's start
// (a plain record, then the bend's record at the same place) or ends on the bend's end.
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
  EndOffBend,         // the run begins or ends with a bend whose end is not the run's end (a port)
  BadGeometry,        // a segment that is neither a line nor an arc
  NotFinite,          // a coordinate or radius that is not a finite number
  HalfCircleTooSmall, // a half circle whose two arcs cannot be kept 0.001 apart
  FoldsBack,          // two lines one after the other run back over each other
  NotTangent,         // a bend that does not run on from the segment before it along its tangent
};

// Why a run gets no path, and the leg at fault (from 0; -1: the run as a whole).
struct TubeRunPathFault {
  TubeRunPathError error = TubeRunPathError::None;
  int leg = -1;
};

// A bend runs on from the segment before it when their directions where they meet agree to
// this, component by component of the unit vectors (the route's 1e-4).
inline constexpr double kTubeRunTangentTol = 1e-4;

// The half circle's arcs, a and pi - a from where the run enters it, end at least this far
// apart: the straight piece between them. A bend within 1e-4 of a half circle is split the same
// way, each arc shortened by half of what it lacks, so that the second ends where the bend does.
inline constexpr double kHalfCircleGap = 0.001;

// The arc records of the run from runStart to runEnd (which replace the first leg's point and
// end the path): false, with out empty and the reason in error, when the run has no path.
// Nothing that is not finite reaches out.
bool BuildTubeRunPath(const KyGePoint3d& runStart, const KyGePoint3d& runEnd, const std::vector<TubeRunLeg>& legs,
                      KyrArray<PathArcVertex>& out, TubeRunPathError* error = nullptr,
                      TubeRunPathFault* fault = nullptr);

// The angle a of a half circle of that radius: pi/2 lowered by 0.01 degree until the points
// at a and pi - a are kHalfCircleGap apart; 0 or less when no such angle is above 0 (or the
// radius is not finite).
double HalfCircleSplitAngle(double radius);
