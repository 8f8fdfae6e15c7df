/*
 * Turns a path's vertices into bending data and writes that data as a text table. ComputeBendSteps
 * shortens each straight to the tangent points of its bends, adds up the developed length and then
 * derives the angles from the bend planes. BendTablePoints makes a copy of the vertices in the
 * wanted coordinate system. BuildBendingText lays out the steps or the points, using the lengths
 * and angles as they were handed over, so the computing functions have to run first.
 */
#include "PipeTools/BendingData.h"

#include "DuctoraModule.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <cmath>
#include <string>

namespace {

constexpr double kRadiusTol = 1e-4;
constexpr double kDegrees = 57.29577951308232;

// Negative radii count as no bend here, whereas BendRadiusOf compares the absolute value and
// returns -5 as -5.
bool HasBend(const PathVertex& v) { return v.radius > kRadiusTol; }

KyGePoint3d PointOf(const PathVertex& v) { return KyGePoint3d(v.x, v.y, v.z); }

// How far the way from 'from' to 'to' turns away from the direction (radians).
double Deviation(const KyGePoint3d& from, const KyGePoint3d& to, const KyGeVector3d& direction) {
  return (to - from).angleTo(direction);
}

// An arc that crosses the zero angle has an end angle below its start angle, so full turns are
// added until the sweep is not negative: from 350 to 80 degrees gives -270, then 90.
double ArcLength(const KyGeCircArc3d& arc) {
  double sweep = arc.endAng() - arc.startAng();
  const double full = 2.0 * 3.14159265358979323846;
  while (sweep < 0.0)
    sweep += full;
  return arc.radius() * sweep;
}

} // namespace

double BendRadiusOf(const PathVertex& vertex) {
  const double r = vertex.radius;
  return std::fabs(r) <= kRadiusTol ? 0.0 : r;
}

// With points (0,0,0), (100,0,0), (100,100,0) and radius 20 at the middle one, each straight is
// cut to 80, the arc adds 31.416 and the total is 191.416.
void ComputeBendSteps(const KyrArray<PathVertex>& vertices, KyrArray<BendStep>& steps, double& total) {
  steps.RemoveAll();
  total = 0.0;
  const int n = vertices.GetSize();
  // Kept across the loop: a straight without a bend at its end, such as the last one, takes over
  // the normal of the bend before it.
  KyGeVector3d normal(0.0, 0.0, 0.0);
  for (int k = 0; k + 1 < n; ++k) {
    const KyGePoint3d v0 = PointOf(vertices[k]);
    const KyGePoint3d v1 = PointOf(vertices[k + 1]);
    const KyGeVector3d d = (v1 - v0).normal();
    KyGePoint3d a = v0;
    KyGePoint3d b = v1;
    KyGeCircArc3d arc;
    // The straight starts where the bend at its first vertex ends.
    if (k > 0 && HasBend(vertices[k]) && FilletArc(PointOf(vertices[k - 1]), v0, v1, vertices[k].radius, arc)) {
      // The code does not rely on which end of the arc comes first. The tangent point on this
      // straight lies along d and deviates by about 0, while the other one lies on the
      // neighbouring straight and deviates more.
      const KyGePoint3d s = arc.startPoint(), e = arc.endPoint();
      a = Deviation(s, b, d) < Deviation(e, b, d) ? s : e;
    }
    // ... and ends where the bend at its last vertex begins.
    if (k + 2 < n && HasBend(vertices[k + 1])) {
      const KyGePoint3d v2 = PointOf(vertices[k + 2]);
      if (FilletArc(v0, v1, v2, vertices[k + 1].radius, arc)) {
        const KyGePoint3d s = arc.startPoint(), e = arc.endPoint();
        b = Deviation(a, s, d) < Deviation(a, e, d) ? s : e;
        // The arc is added here alone, at the end of the straight before the bend. The same arc is
        // built again as the start of the next straight, and adding it there too would count it
        // twice.
        total += ArcLength(arc);
      }
      // Two sides of the triangle of the three vertices give the plane, and the order of the
      // product gives the side: a left turn in the XY plane yields +Z, a right turn -Z.
      normal = (v1 - v0).crossProduct(v2 - v0).normal();
    }
    BendStep step;
    step.length = (b - a).length();
    step.direction = d;
    step.normal = normal;
    total += step.length;
    steps.Add(step);
  }

  const int count = steps.GetSize();
  // Runs forwards because a replaced normal is the reference for the next step. With normals +Z,
  // -Z, -Z, step 1 becomes +Z, and step 2 is then compared with +Z and replaced as well. Step 0
  // has no predecessor and keeps rotation 0.
  for (int k = 1; k < count; ++k) {
    double angle = steps[k - 1].normal.angleTo(steps[k].normal) * kDegrees;
    // Opposite normals are one plane turning the other way: no turn of the plane, and the
    // bend angle is then measured about the previous normal (360 minus the turn).
    if (std::fabs(angle - 180.0) <= 1e-4) {
      angle = 0.0;
      steps[k].normal = steps[k - 1].normal;
    }
    steps[k].planeRotation = angle;
  }
  // Needs the normals as the loop above leaves them. For directions X, Y, X with all normals +Z,
  // the first bend reads 90 and the second, turning back, 270. The last step has no following
  // straight and keeps 0.
  for (int k = 0; k + 1 < count; ++k)
    steps[k].bendRotation = steps[k].direction.angleTo(steps[k + 1].direction, steps[k].normal) * kDegrees;
}

void BendTablePoints(const KyrArray<PathVertex>& vertices, BendCoordinates coordinates, const KyGePoint3d& startPoint,
                     const KyGeVector3d& startDir, const KyGePoint3d& endPoint, const KyGeVector3d& endDir,
                     KyrArray<PathVertex>& points) {
  points.RemoveAll();
  const int n = vertices.GetSize();
  for (int i = 0; i < n; ++i)
    points.Add(vertices[i]);
  // World coordinates, and values outside the enum, end here with the plain copy.
  if (coordinates != BEND_COORD_FROM_START && coordinates != BEND_COORD_FROM_END)
    return;
  const bool fromEnd = coordinates == BEND_COORD_FROM_END;
  const KyGePoint3d origin = fromEnd ? endPoint : startPoint;
  const KyGeVector3d xAxis = fromEnd ? endDir : startDir;
  const KyGeVector3d yAxis = xAxis.perpVector();
  const KyGeVector3d zAxis = xAxis.crossProduct(yAxis);
  // Maps the chosen end to the origin and its direction to the X axis, so a vertex lying on that
  // end point reads 0, 0, 0.
  const KyGeMatrix3d toLocal =
      KyGeMatrix3d::alignCoordSys(origin, xAxis, yAxis, zAxis, KyGePoint3d::kOrigin, KyGeVector3d::kXAxis,
                                  KyGeVector3d::kYAxis, KyGeVector3d::kZAxis);
  for (int i = 0; i < n; ++i) {
    KyGePoint3d p = toLocal * PointOf(points[i]);
    // The coordinates alone are replaced; the radius copied with the vertex is unaffected by the
    // change of system.
    points[i].x = p.x, points[i].y = p.y, points[i].z = p.z;
  }
  // Whole records are swapped, so each radius stays with its vertex. A middle vertex of an odd
  // count stays where it is.
  if (fromEnd)
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
      const PathVertex t = points[i];
      points[i] = points[j];
      points[j] = t;
    }
}

KyrStringW BendText(UINT id) {
  KyrStringW text;
  text.LoadString(ModuleInstance, id);
  return text;
}

KyrStringW BuildBendingText(BendTableFormat format, BendCoordinates coordinates, const KyrArray<PathVertex>& points,
                            const KyrArray<BendStep>& steps, int vertexCount, double total) {
  // Collected in a growing buffer: appending to the string would copy it at every line.
  std::u16string text;
  KyrStringW line;
  text = static_cast<const WCHAR*>(BendText(IDS_BMD_TITLE));
  text += u"\r\n\r\n";
  const KyrStringW point = BendText(IDS_BMD_POINT), radius = BendText(IDS_BMD_RADIUS);
  const KyrStringW unitOfLength = BendText(IDS_BMD_UNIT_OF_LENGTH);
  // Shared by both tables: a number and four values, which are length, plane rotation, bend
  // rotation and radius for a step, or X, Y, Z and radius for a point.
  const WCHAR* const rowFormat = u"  %d\t%12.3lf\t%12.3lf\t%12.3lf\t%12.3lf\r\n";
  if (format == BEND_TABLE_STEPS) {
    // Strings go through the variable argument list as plain character pointers, hence the casts.
    // The temporary strings live until the end of the whole statement, so the pointers stay valid
    // during Format.
    line.Format(u"%s = %s\r\n", static_cast<const WCHAR*>(BendText(IDS_BMD_FORMAT)),
                static_cast<const WCHAR*>(BendText(IDS_BMD_STEP_FORMAT_NAME)));
    text += static_cast<const WCHAR*>(line);
    line.Format(u"%s = mm\r\n", static_cast<const WCHAR*>(unitOfLength));
    text += static_cast<const WCHAR*>(line);
    line.Format(u"%s = %s\r\n", static_cast<const WCHAR*>(BendText(IDS_BMD_UNIT_OF_ANGLE)),
                static_cast<const WCHAR*>(BendText(IDS_BMD_DEGREE)));
    text += static_cast<const WCHAR*>(line);
    text += u"\r\n";
    line.Format(u"%s%12s%20s%16s%16s\r\n\r\n", static_cast<const WCHAR*>(point),
                static_cast<const WCHAR*>(BendText(IDS_BMD_LENGTH)),
                static_cast<const WCHAR*>(BendText(IDS_BMD_ANGLE_ROF_BP)),
                static_cast<const WCHAR*>(BendText(IDS_BMD_ANGLE_RIN_BP)), static_cast<const WCHAR*>(radius));
    text += static_cast<const WCHAR*>(line);
    // A row carries the radius of the bend at the straight's end; the last straight has none.
    for (int k = 0; k < steps.GetSize(); ++k) {
      // Row k takes its radius from vertex k + 1, so points must be in path order here, not
      // reversed. With 4 vertices, rows 1 and 2 read the radii of the two inner vertices and row 3
      // prints 0.
      const double r = k + 1 < steps.GetSize() && k + 1 < points.GetSize() ? BendRadiusOf(points[k + 1]) : 0.0;
      line.Format(rowFormat, k + 1, steps[k].length, steps[k].planeRotation, steps[k].bendRotation, r);
      text += static_cast<const WCHAR*>(line);
    }
  } else {
    const UINT name = coordinates == BEND_COORD_FROM_START ? IDS_BMD_LOCAL_FROM_START
                      : coordinates == BEND_COORD_FROM_END ? IDS_BMD_LOCAL_FROM_END
                                                           : IDS_BMD_WCS;
    text += static_cast<const WCHAR*>(BendText(IDS_BMD_FORMAT));
    line.Format(u" = %s\r\n", static_cast<const WCHAR*>(BendText(name)));
    text += static_cast<const WCHAR*>(line);
    line.Format(u"%s = mm\r\n", static_cast<const WCHAR*>(unitOfLength));
    text += static_cast<const WCHAR*>(line);
    text += u"\r\n";
    line.Format(u"%s%12s%16s%16s%20s\r\n\r\n", static_cast<const WCHAR*>(point), u"X", u"Y", u"Z",
                static_cast<const WCHAR*>(radius));
    text += static_cast<const WCHAR*>(line);
    for (int i = 0; i < points.GetSize(); ++i) {
      line.Format(rowFormat, i + 1, points[i].x, points[i].y, points[i].z, BendRadiusOf(points[i]));
      text += static_cast<const WCHAR*>(line);
    }
  }
  text += u"\r\n";
  line.Format(u"%s = %d\r\n", static_cast<const WCHAR*>(BendText(IDS_BMD_NUMBER_OF_POINTS)), vertexCount);
  text += static_cast<const WCHAR*>(line);
  // A path has one straight fewer than vertices: 4 points give 3.
  line.Format(u"%s = %d\r\n", static_cast<const WCHAR*>(BendText(IDS_BMD_NUMBER_OF_STRAIGHTS)), vertexCount - 1);
  text += static_cast<const WCHAR*>(line);
  line.Format(u"%s = %.3lf\r\n", static_cast<const WCHAR*>(BendText(IDS_BMD_END_TO_END_LENGTH)), total);
  text += static_cast<const WCHAR*>(line);
  return KyrStringW(text.c_str(), static_cast<int>(text.size()));
}
