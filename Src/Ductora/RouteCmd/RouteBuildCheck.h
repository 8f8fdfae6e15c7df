// The build of a route checked as a whole: the tubes built from the route, taken together,
// follow every segment of it once with its own geometry (a line by a straight of a tube on its
// line, an arc by a bend of a tube of its radius about its centre, between the same ends), or
// the segments no tube follows lie in a run the build left out and named with its reason. Every
// build from a route ends with it, and so does every fuzz target that builds tubes.
#pragma once

#include "RouteObj/RouteManager.h"

#include <KyPartObject.h>
#include <KyrString.h>

#include <vector>

// A run of the route the build left without a tube: its ends and segments, and why, in the
// user's words.
struct BuildGap {
  int firstPoint = -1;
  int lastPoint = -1;
  std::vector<int> segments;
  KyrStringW reason;
};

enum class BuildFaultKind {
  Uncovered,    // a segment that no tube follows and no gap names
  CoveredTwice, // a segment two tubes follow, or that a gap names though a tube follows it
  OffRoute,     // a tube recorded for a run that does not follow it
  TubeMissing,  // a tube recorded for a run that is not in the document, or whose run is gone
};

// What the check found wrong: the segment (or -1 for a tube as a whole), the tube, and what.
struct BuildFault {
  BuildFaultKind kind = BuildFaultKind::Uncovered;
  int segment = -1;
  kyrWorkID tube;
  KyrStringW what;
};

// How far the tube may lie from the route: a segment's ends may lie off its points by the
// route's rule for joins (each coordinate within 1e-4), so up to sqrt(3) 1e-4 away.
inline constexpr double kTubeFollowTol = 2e-4;

// Whether the tube, as its stored path reads back in world coordinates, follows the run: one
// straight of the tube per line (or per lines that run on in one direction), one bend of the
// same centre and radius per arc between the same ends (a half circle as the two quarter bends
// that touch, which the tube's corners make of the builder's split), in the run's order and
// nothing more. Where the run
// ends at a fitting or a route-end link the tube may end anywhere along its straight (at the
// port); elsewhere it ends on the run's point. False, with what differs in why, otherwise; a
// stored path its reader refuses is named with the rule it breaks, and unread set.
bool TubeFollowsRun(const KyRouteManager& route, IKyPartObject* tube, const TubeRun& run, KyrStringW* why = nullptr,
                    bool* unread = nullptr);

// The faults of the route's build, given the runs the build named as left out: every segment
// is followed by exactly one recorded tube that follows its whole run, or lies in a gap, never
// both. Empty when the build is sound.
std::vector<BuildFault> CheckRouteBuild(const KyRouteManager& route, const std::vector<BuildGap>& gaps);
