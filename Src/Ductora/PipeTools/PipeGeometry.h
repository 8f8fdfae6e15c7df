// Geometry helpers of the pipe engine: crossings of lines and arcs, fillets (bends)
// at path corners, tangents of circles, the turning sense of a four-point polyline,
// the straight lengths of an S-shaped connection and the ids linked to a pipe.
//
// The helpers hold no state. Refusals come back in the result only (false, 1, -1 or
// E_INVALIDARG); none traces or shows a message, and out values are written only on
// the paths that say so.
#pragma once

#include <windows.h>

#include <KyGeL.h>
#include <KyrGeometry.h>
#include <KyrTolerance.h>
#include <kyrtempl.h>

// The pipe plug-in's names for the module tolerances: gPipeTol (1e-4 once start-up
// has run) for parallel, perpendicular and codirectional tests of directions,
// gPipeFineTol (1e-8) for all line, segment and arc intersections.
inline KYR_MODULE_LOCAL KyGeTol& gPipeTol = gModuleTol;
inline KYR_MODULE_LOCAL KyGeTol& gPipeFineTol = gModuleFineTol;

// The smallest bend of the pipe display settings (1 degree, a constant): a corner
// that turns by less, or folds back to within it, takes no bend.
inline constexpr double kPipeMinBendAngle = 0.017453292519943295;

// The crossing point of P1P2 and Q1Q2: mode 0 the infinite lines, mode 3 the segments,
// any other mode false without looking at the points. Tolerance gPipeFineTol.
bool IntersectLines(const KyGePoint3d& p1, const KyGePoint3d& p2, const KyGePoint3d& q1, const KyGePoint3d& q2,
                    KyGePoint3d& point, int mode);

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

// Whether a bend of the radius fits the corner P0, corner, P2 with offset to spare on
// each leg. length gets the tangent length plus the offset, unless the corner takes no
// bend at all (turns by less than the minimum bend angle, or folds back to within it).
bool FilletFits(const KyGePoint3d& p0, const KyGePoint3d& corner, const KyGePoint3d& p2, double radius, double offset,
                double& length);

// The bend (fillet) of the radius at the corner, from its tangent point on the P0 leg
// to its tangent point on the P2 leg. False for a radius up to 1.1e-4, straight or
// folded legs (within 1e-5 rad), or a leg shorter than the tangent length by more than 1e-5.
bool FilletArc(const KyGePoint3d& p0, const KyGePoint3d& corner, const KyGePoint3d& p2, double radius,
               KyGeCircArc3d& arc);

// One end of that bend: which 1 the end nearer to P0, 2 the end nearer to P2 (the
// arc's end point when both are equally near). 0 done; -1 for another selector; 1 when
// the corner has no bend (FilletArc refuses it). Only 0 writes the point.
int FilletTangentPoint(const KyGePoint3d& p0, const KyGePoint3d& corner, const KyGePoint3d& p2, double radius,
                       int which, KyGePoint3d& point);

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

// The turning sense of a polyline of exactly four points: sense 1 when both bends turn
// the same way (a U), 0 when they turn opposite ways (an S). E_INVALIDARG for another
// point count, 1 for a degenerate polyline (sense not written), 0 done.
HRESULT TurnSense(const KyrArray<KyGePoint3d>& points, int& sense);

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
