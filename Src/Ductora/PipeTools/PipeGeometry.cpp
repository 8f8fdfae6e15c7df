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

HRESULT TurnSenseOf(const KyGePoint3d& p0, const KyGePoint3d& p1, const KyGePoint3d& p2, const KyGePoint3d& p3,
                    int& sense) {
  KyrArray<KyGePoint3d> points;
  points.Add(p0);
  points.Add(p1);
  points.Add(p2);
  points.Add(p3);
  return TurnSense(points, sense);
}

} // namespace

bool IntersectLines(const KyGePoint3d& p1, const KyGePoint3d& p2, const KyGePoint3d& q1, const KyGePoint3d& q2,
                    KyGePoint3d& point, int mode) {
  if (mode == kInfinite)
    return KyGeLine3d(p1, p2).intersectWith(KyGeLine3d(q1, q2), point, gPipeFineTol);
  if (mode == kBounded)
    return KyGeLineSeg3d(p1, p2).intersectWith(KyGeLineSeg3d(q1, q2), point, gPipeFineTol);
  return false;
}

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

bool FilletFits(const KyGePoint3d& p0, const KyGePoint3d& corner, const KyGePoint3d& p2, double radius, double offset,
                double& length) {
  const KyGeVector3d legA = p0 - corner;
  const KyGeVector3d legB = p2 - corner;
  const double a = legA.angleTo(legB);
  const double halfSin = std::fabs(std::sin(a / 2));
  if (halfSin <= 1e-4)
    return false;
  if (a < kPipeMinBendAngle || kPi - a < kPipeMinBendAngle)
    return false;
  length = std::fabs(std::cos(a / 2)) * radius / halfSin + offset;
  return length <= std::fmin(legA.length(), legB.length());
}

bool FilletArc(const KyGePoint3d& p0, const KyGePoint3d& corner, const KyGePoint3d& p2, double radius,
               KyGeCircArc3d& arc) {
  if (!(radius > 1e-4 + 1e-5))
    return false;
  const KyGeVector3d legA = p0 - corner;
  const KyGeVector3d legB = p2 - corner;
  const double a = legA.angleTo(legB);
  if (a <= 1e-5 || std::fabs(kPi - a) <= 1e-5)
    return false;
  const double halfSin = std::sin(a / 2);
  const double tangent = radius / halfSin * std::fabs(std::cos(a / 2));
  if (legA.length() < tangent - 1e-5 || legB.length() < tangent - 1e-5)
    return false;
  const KyGePoint3d t1 = corner + Unit(legA) * tangent;
  const KyGePoint3d t2 = corner + Unit(legB) * tangent;
  // The middle of the bend lies on the bisector, radius / sin(a/2) - radius from the corner.
  const KyGePoint3d middle = corner + Unit(MidPoint(t1, t2) - corner) * (radius / halfSin - radius);
  KyGe::ErrorCondition error = KyGe::kOk;
  KyGeCircArc3d fillet;
  fillet.set(t1, middle, t2, error);
  if (error != KyGe::kOk)
    return false;
  arc = fillet;
  return true;
}

int FilletTangentPoint(const KyGePoint3d& p0, const KyGePoint3d& corner, const KyGePoint3d& p2, double radius,
                       int which, KyGePoint3d& point) {
  if (which != 1 && which != 2)
    return -1;
  KyGeCircArc3d arc;
  if (!FilletArc(p0, corner, p2, radius, arc))
    return 1; // no bend at this corner: there is no tangent point to give
  const KyGePoint3d start = arc.startPoint();
  const KyGePoint3d end = arc.endPoint();
  point = Nearer(start, end, which == 1 ? p0 : p2);
  return 0;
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

HRESULT TurnSense(const KyrArray<KyGePoint3d>& points, int& sense) {
  if (points.GetSize() != 4)
    return E_INVALIDARG;
  KyGePoint3d p[4] = {points[0], points[1], points[2], points[3]};
  const KyGeVector3d nA = Unit((p[0] - p[1]).crossProduct(p[2] - p[1]));
  const KyGeVector3d nB = Unit((p[1] - p[2]).crossProduct(p[3] - p[2]));
  const double d = nA.angleTo(nB);
  KyGeVector3d reference = nA;
  if (!IsNearlyEqual(d, 0.0, 1e-4) && !IsNearlyEqual(d, kPi, 1e-4)) {
    // Two bend planes: judge both bends in the plane half-way between them. Bends that
    // turn opposite ways have nearly opposite normals (pi for a plane S), so the
    // half-way plane lies between nA and -nB then; half-way between nA and nB it would
    // stand across the path and show a slightly twisted S as a U.
    const KyGeVector3d other = d > kPi / 2 ? -nB : nB;
    reference.rotateBy(nA.angleTo(other) / 2, nA.crossProduct(other));
    const KyGePlane plane(p[0], reference);
    for (KyGePoint3d& point : p)
      point = point.orthoProject(plane);
  }
  const double e = (p[1] - p[0]).angleTo(p[2] - p[1], reference);
  const double f = (p[2] - p[1]).angleTo(p[3] - p[2], reference);
  if (IsNearlyEqual(e, 0.0, 1e-4) || IsNearlyEqual(f, 0.0, 1e-4) ||
      (IsNearlyEqual(e, kPi, 1e-4) && IsNearlyEqual(f, kPi, 1e-4)))
    return 1;
  sense = (e > kPi && f > kPi) || (e < kPi && f < kPi) ? 1 : 0;
  return 0;
}

bool PipeConnection::FitStraights(double x, bool growStart, int& shape) {
  const KyGePoint3d& s = m_pntStart;
  const KyGePoint3d& e = m_pntEnd;
  int sigma0 = 0;
  if (TurnSenseOf(s, s + m_vecStartDir * x, e + m_vecEndDir * x, e, sigma0) != 0) {
    // No bends to fit: only ends that face each other on one line make a connection.
    if (shape == 0 && IsNearlyEqual(m_vecStartDir.angleTo(m_vecEndDir), kPi, 1e-4) &&
        IsEqualPointTol(s + m_vecStartDir * s.distanceTo(e), e, 1e-4)) {
      shape = 1;
      return true;
    }
    return false;
  }
  shape = 3;
  if (IsNearlyEqual(m_dStartLength, 0.0, 1e-4))
    m_dStartLength = x;
  if (IsNearlyEqual(m_dEndLength, 0.0, 1e-4))
    m_dEndLength = x;

  double t = 0.0; // the value FilletFits wrote last
  double g = 0.1; // growth factor of a straight that is too short
  for (int k = 1;;) {
    const KyGePoint3d b = s + m_vecStartDir * m_dStartLength;
    const KyGePoint3d c = e + m_vecEndDir * m_dEndLength;
    const bool fitsStart = FilletFits(s, b, c, m_dStartRadius, x, t);
    if (!fitsStart && growStart)
      m_dStartLength = g * x + t;
    const bool fitsEnd = FilletFits(e, c, b, m_dEndRadius, x, t);
    bool accepted;
    if (!fitsEnd) {
      m_dEndLength = g * x + t;
      accepted = false;
    } else if (k <= 50) {
      accepted = fitsStart;
    } else {
      accepted = fitsStart;
      if (!fitsStart)
        m_dEndLength = g * x + t;
    }
    ++k;
    if (accepted) {
      // Both bends fit; check the straights between and beside them.
      KyGePoint3d t1, t2, outer1, outer2;
      if (FilletTangentPoint(s, b, c, m_dStartRadius, 2, t1) != 0 ||
          FilletTangentPoint(b, c, e, m_dEndRadius, 1, t2) != 0 ||
          FilletTangentPoint(s, b, c, m_dStartRadius, 1, outer1) != 0 ||
          FilletTangentPoint(b, c, e, m_dEndRadius, 2, outer2) != 0)
        return false; // a bend that cannot be built: no connection of this shape
      if (IsNearlyEqual((t2 - t1).angleTo(c - b), 0.0, 1e-4) && t1.distanceTo(t2) >= x && outer1.distanceTo(s) >= x &&
          outer2.distanceTo(e) >= x) {
        int sigma = 0;
        return TurnSenseOf(s, b, c, e, sigma) == 0 && sigma == sigma0;
      }
      if (growStart)
        m_dStartLength += x;
      m_dEndLength += x;
    } else {
      switch (k) {
      case 50: g = 1; break;
      case 60: g = 5; break;
      case 70: g = 10; break;
      case 80: g = 50; break;
      case 90: g = 100; break;
      default: break;
      }
    }
    if (k >= 100)
      return false;
  }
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
