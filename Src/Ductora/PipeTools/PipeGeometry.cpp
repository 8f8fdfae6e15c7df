// Geometry helpers of the pipe engine.
#include "PipeTools/PipeGeometry.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

// The modes of the crossing helpers.
constexpr int kInfinite = 0; // infinite lines, full circles
constexpr int kBounded = 3;  // segments, the arcs themselves

KyGeVector3d Unit(const KyGeVector3d& v) { return v.normal(KyGeContext::gTol); }

// Of two points the one nearer to the reference; on equal distance the second.
const KyGePoint3d& Nearer(const KyGePoint3d& first, const KyGePoint3d& second, const KyGePoint3d& reference) {
  return first.distanceTo(reference) < second.distanceTo(reference) ? first : second;
}

// Picks the answer of a crossing helper from its count of points.
bool PickPoint(int count, const KyGePoint3d& first, const KyGePoint3d& second, const KyGePoint3d& reference,
               KyGePoint3d& point) {
  if (count == 1) {
    point = first;
    return true;
  }
  if (count == 2) {
    point = Nearer(first, second, reference);
    return true;
  }
  return false;
}

} // namespace

bool ProjectPointOnLine(const KyGePoint3d& linePoint, const KyGeVector3d& lineDirection, const KyGePoint3d& query,
                        KyGePoint3d& point) {
  point = KyGeLine3d(linePoint, lineDirection).closestPointTo(query, KyGeContext::gTol);
  return true;
}

bool ArcPointTowardsCentre(const KyGeCircArc3d& arc, const KyGePoint3d& point, KyGePoint3d& result) {
  int count = 0;
  KyGePoint3d first;
  KyGePoint3d second;
  const KyGePoint3d centre = arc.center();
  arc.intersectWith(KyGeLineSeg3d(point, centre), count, first, second, gPipeFineTol);
  if (count == 0) {
    // From inside the circle: go on through the centre to the far side.
    const KyGePoint3d farEnd = point + Unit(centre - point) * (point.distanceTo(centre) + arc.radius());
    arc.intersectWith(KyGeLineSeg3d(point, farEnd), count, first, second, gPipeFineTol);
  }
  if (count == 0)
    return false;
  result = first;
  return true;
}

bool IntersectArcLine(const KyGeCircArc3d& arc, bool nearerFirst, const KyGePoint3d& p1, const KyGePoint3d& p2,
                      KyGePoint3d& point, int mode) {
  int count = 0;
  KyGePoint3d first;
  KyGePoint3d second;
  if (mode == kInfinite)
    KyGeCircArc3d(arc.center(), arc.normal(), arc.radius())
        .intersectWith(KyGeLine3d(p1, p2), count, first, second, gPipeFineTol);
  else if (mode == kBounded)
    arc.intersectWith(KyGeLineSeg3d(p1, p2), count, first, second, gPipeFineTol);
  return PickPoint(count, first, second, nearerFirst ? p1 : p2, point);
}

bool IntersectArcs(const KyGeCircArc3d& a, const KyGeCircArc3d& b, bool nearerStart, KyGePoint3d& point, int mode) {
  int count = 0;
  KyGePoint3d first;
  KyGePoint3d second;
  if (mode == kInfinite)
    KyGeCircArc3d(a.center(), a.normal(), a.radius())
        .intersectWith(KyGeCircArc3d(b.center(), b.normal(), b.radius()), count, first, second, gPipeFineTol);
  else if (mode == kBounded)
    a.intersectWith(b, count, first, second, gPipeFineTol);
  return PickPoint(count, first, second, nearerStart ? b.startPoint() : b.endPoint(), point);
}

int TangentPointsFromPoint(const KyGeCircArc3d& circle, const KyGePoint3d& point, KyGePoint3d& t1, KyGePoint3d& t2) {
  const KyGePoint3d centre = circle.center();
  const double d = point.distanceTo(centre);
  if (!(d > circle.radius()))
    return 1;
  // The tangent points see the segment from the point to the centre at a right angle:
  // they lie on the circle over that segment.
  const KyGeCircArc3d helper(point + Unit(centre - point) * (d / 2), circle.normal(), d / 2);
  int count = 0;
  KyGePoint3d first;
  KyGePoint3d second;
  helper.intersectWith(circle, count, first, second, gPipeFineTol);
  if (count != 2)
    return 1;
  t1 = first;
  t2 = second;
  return 0;
}

int CommonTangents(const KyGePoint3d& c1, const KyGePoint3d& c2, const KyGeVector3d& n1, const KyGeVector3d& n2,
                   double r1, double r2, int crossed, KyGeLineSeg3d& segment1, KyGeLineSeg3d& segment2) {
  if (!n1.isParallelTo(n2, gPipeTol))
    return 1;
  const double d = c1.distanceTo(c2);
  if (crossed == 0 ? !(d > r1 + r2) : !(d > std::fabs(r1 - r2)))
    return 1;

  if (crossed == 0) {
    // Shrink the second circle to its centre and grow the first by as much.
    KyGePoint3d t3;
    KyGePoint3d t4;
    if (TangentPointsFromPoint(KyGeCircArc3d(c1, n1, r1 + r2), c2, t3, t4) != 0)
      return 1;
    const KyGeVector3d u1 = Unit(t3 - c1);
    const KyGeVector3d u2 = Unit(t4 - c1);
    segment1.set(c1 + u1 * r1, c2 - u1 * r2);
    segment2.set(c1 + u2 * r1, c2 - u2 * r2);
    return 0;
  }

  if (IsNearlyEqual(r1, r2, 1e-4)) {
    // Equal circles: the outer tangents run along the centre line, a radius to each side.
    const KyGeVector3d w = Unit(c2 - c1);
    KyGePoint3d ends[4]; // P1, P3 on the first circle, P2, P4 on the second
    const struct {
      KyGePoint3d centre;
      KyGeVector3d normal;
      double radius;
    } circles[2] = {{c1, n1, r1}, {c2, n2, r2}};
    for (int i = 0; i < 2; ++i) {
      KyGeVector3d across = w;
      across.rotateBy(kPi / 2, circles[i].normal);
      const KyGeLineSeg3d through(circles[i].centre + across * (circles[i].radius + 1),
                                  circles[i].centre - across * (circles[i].radius + 1));
      int count = 0;
      KyGeCircArc3d(circles[i].centre, circles[i].normal, circles[i].radius)
          .intersectWith(through, count, ends[i], ends[i + 2], gPipeFineTol);
      if (count != 2)
        return 1;
    }
    const KyGePoint3d& p1 = ends[0];
    const KyGePoint3d& p2 = ends[1];
    const KyGePoint3d& p3 = ends[2];
    const KyGePoint3d& p4 = ends[3];
    if (Unit(p2 - p1).isEqualTo(w, gPipeTol)) {
      segment1.set(p1, p2);
      segment2.set(p3, p4);
    } else {
      segment1.set(p1, p4);
      segment2.set(p3, p2);
    }
    return 0;
  }

  // Different radii: shrink the smaller circle to its centre and the larger by as much.
  const bool firstIsLarger = r1 > r2;
  const KyGePoint3d& bigCentre = firstIsLarger ? c1 : c2;
  const KyGePoint3d& otherCentre = firstIsLarger ? c2 : c1;
  KyGePoint3d t3;
  KyGePoint3d t4;
  if (TangentPointsFromPoint(KyGeCircArc3d(bigCentre, firstIsLarger ? n1 : n2, std::fabs(r1 - r2)), otherCentre, t3,
                             t4) != 0)
    return 1;
  const KyGeVector3d u1 = Unit(t3 - bigCentre);
  const KyGeVector3d u2 = Unit(t4 - bigCentre);
  segment1.set(c1 + u1 * r1, c2 + u1 * r2);
  segment2.set(c1 + u2 * r1, c2 + u2 * r2);
  return 0;
}

bool FindSharpCorner(const KyrArray<KyGePoint3d>& points, int& index) {
  index = -1;
  for (int i = 1; i + 1 < points.GetSize(); ++i) {
    const double a = (points[i - 1] - points[i]).angleTo(points[i + 1] - points[i]);
    if (a < kPipeMinBendAngle || kPi - a < kPipeMinBendAngle) {
      index = i;
      return false;
    }
  }
  return true;
}

bool ArcMatchesRecord(const KyGePoint3d& p, const KyGePoint3d& q, double bulge, const KyGeCircArc3d& arc) {
  const double b = std::fabs(std::tan((arc.endAng() - arc.startAng()) / 4));
  if (!IsNearlyEqual(b, std::fabs(bulge), 1e-4))
    return false;
  const KyGePoint3d start = arc.startPoint();
  const KyGePoint3d end = arc.endPoint();
  const bool forward = IsEqualPointTol(start, p, 1e-4) && IsEqualPointTol(end, q, 1e-4);
  const bool backward = IsEqualPointTol(start, q, 1e-4) && IsEqualPointTol(end, p, 1e-4);
  if (!forward && !backward)
    return false;
  if (!IsNearlyEqual(b, 1.0, 1e-4))
    return true;
  // A half circle fits either side of PQ: the bulge's sign tells which.
  return (bulge > 0 && IsEqualPointTol(start, p, 1e-4)) || (bulge < 0 && IsEqualPointTol(end, p, 1e-4));
}

int CollectLinkIds(const KyrArray<PipeLinkRecord>& records, kyrWorkIDArray excluded, kyrWorkIDArray& out) {
  out.RemoveAll();
  for (int i = 0; i < records.GetSize(); ++i) {
    const PipeLinkRecord& record = records[i];
    for (const kyrWorkID* id : {&record.second, &record.first}) {
      int found = -1;
      if (!excluded.Find(*id, found) && !out.Find(*id, found))
        out.Add(*id);
    }
  }
  return 0;
}
