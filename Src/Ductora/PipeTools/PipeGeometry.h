// Geometry helpers of the pipe engine: crossings of lines with arcs and of arcs, tangents of
// circles, sharp corners and the ids linked to a pipe. The crossing of two lines, the bends
// at path corners, the turning sense and the straight lengths of a connection are the
// core's (KyrPipeGeometry.h, KyrGeometry.h), which the pipe data reader uses too.
//
// The helpers hold no state. Refusals come back in the result only (false, 1, -1 or
// E_INVALIDARG); none traces or shows a message, and out values are written only on
// the paths that say so.
#pragma once

#include <windows.h>

#include <KyGeL.h>
#include <KyrPipeGeometry.h>
#include <KyrGeometry.h>
#include <KyrTolerance.h>
#include <kyrtempl.h>

#include <cmath>

// The pipe plug-in's names for the module tolerances: gPipeTol (1e-4 once start-up
// has run) for parallel, perpendicular and codirectional tests of directions,
// gPipeFineTol (1e-8) for all line, segment and arc intersections.
inline KYR_MODULE_LOCAL KyGeTol& gPipeTol = gModuleTol;
inline KYR_MODULE_LOCAL KyGeTol& gPipeFineTol = gModuleFineTol;

// How far from the origin a drawn point may lie, on each axis. Doubles are spaced 1.5e-5 apart
// at 1e11 but 1.2e-4 at 1e12, past the 1e-4 to which the pipe commands tell points and
// directions apart: a point farther out cannot be drawn (and its distance may not even be
// finite). The pipe commands take no pick, length or radius that would place a point there.
constexpr double kPipeDrawingReach = 1e11;

// Whether every coordinate of the point is finite and within kPipeDrawingReach.
inline bool WithinDrawingReach(const KyGePoint3d& p) {
  return std::fabs(p.x) <= kPipeDrawingReach && std::fabs(p.y) <= kPipeDrawingReach &&
         std::fabs(p.z) <= kPipeDrawingReach;
}

// The sizes a pipe may have: a Dn that is a number above 0 and a wall from 0 to below half of Dn
// (a bore left). The pipe command refuses others by name, and no tube of other sizes is stored.
inline bool PipeSizesSound(double diameter, double wall) {
  return std::isfinite(diameter) && diameter > 0.0 && wall >= 0.0 && wall < diameter / 2.0;
}

// The point of the infinite line nearest to the query point (the line's point when
// the direction is zero). Always true.
bool ProjectPointOnLine(const KyGePoint3d& linePoint, const KyGeVector3d& lineDirection, const KyGePoint3d& query,
                        KyGePoint3d& point);

// Where the way from the point to the arc's centre meets the arc, or, when it does
// not, its continuation beyond the centre up to |point centre| + radius.
bool ArcPointTowardsCentre(const KyGeCircArc3d& arc, const KyGePoint3d& point, KyGePoint3d& result);

// Mode 0: the full circle of the arc with the infinite line P1P2; mode 3: the arc
// with the segment P1P2. Of two points the one nearer to P1 (nearerFirst) or to P2;
// on equal distance the second.
bool IntersectArcLine(const KyGeCircArc3d& arc, bool nearerFirst, const KyGePoint3d& p1, const KyGePoint3d& p2,
                      KyGePoint3d& point, int mode);

// The same for two arcs (mode 0 their full circles); of two points the one nearer
// to B's start point (nearerStart) or to B's end point; on equal distance the second.
bool IntersectArcs(const KyGeCircArc3d& a, const KyGeCircArc3d& b, bool nearerStart, KyGePoint3d& point, int mode);

// The two points where lines from an outside point touch the circle. 0 with both
// points; 1 when the point is not outside the circle or the construction does not
// give two points (nothing written).
int TangentPointsFromPoint(const KyGeCircArc3d& circle, const KyGePoint3d& point, KyGePoint3d& t1, KyGePoint3d& t2);

// The common tangents of two circles of parallel normals: crossed 0 the two that cross
// between the circles, any other value the two outer ones. 0 with both segments
// assigned (each from the first circle to the second); 1 refused.
int CommonTangents(const KyGePoint3d& c1, const KyGePoint3d& c2, const KyGeVector3d& n1, const KyGeVector3d& n2,
                   double r1, double r2, int crossed, KyGeLineSeg3d& segment1, KyGeLineSeg3d& segment2);

// True (index -1) when every interior corner can take a bend; false with the index of
// the first that turns by less than the minimum bend angle or folds back within it.
bool FindSharpCorner(const KyrArray<KyGePoint3d>& points, int& index);

// Whether the arc is the one a path record from P to Q with the bulge describes: the
// same bulge size (1e-4), its ends on P and Q in either order (1e-4), and for a half
// circle the side the bulge's sign gives.
bool ArcMatchesRecord(const KyGePoint3d& p, const KyGePoint3d& q, double bulge, const KyGeCircArc3d& arc);

// A link record of a pipe object: an 8-byte leading field, then the first and the
// second linked object.
struct PipeLinkRecord {
  ULONGLONG lead = 0;
  kyrWorkID first;
  kyrWorkID second;
};

// Every linked id of the records (the second id of a record before its first) that is
// neither excluded nor already collected. out is emptied first. Always 0.
int CollectLinkIds(const KyrArray<PipeLinkRecord>& records, kyrWorkIDArray excluded, kyrWorkIDArray& out);
