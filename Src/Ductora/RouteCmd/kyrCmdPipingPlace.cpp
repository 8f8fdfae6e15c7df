// The routing command's placement of a catalogue fitting: the description's template part is
// copied to the route point, given the pipeline's sizes, turned until its ports (read from
// its workplanes) lie on the segments that meet there, constrained to the route and
// recorded in the route model.
#include "DuctoraModule.h"
#include "PipeTools/PipeGeometry.h"
#include "PipeTools/PipeTemplate.h"
#include "PipeVocabulary.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KyrDebug.h>

#include <cmath>
#include <optional>
#include <vector>

// Puts a catalogue fitting on a route point and later turns it through its other valid placements.
// PlaceFitting copies the template, sizes it, has RepositionFitting orient it and then records
// element, part and point flags; ChangeFittingPlacement does the later turning. Both search on a
// Placement, a value copy of the part's axes and ports, and Accept then moves the real part in one
// step. Sizes must be set before ports are read, because ports come from the part's parameters.
// The global below tells PlaceFitting that orienting or size matching failed, so that it can tell
// the user.
bool gFittingPositionFailed = false;

namespace {

constexpr double kPi = 3.14159265358979323846;
// One tolerance serves radians, degrees and lengths alike, so changing it shifts all of those
// tests. As an angle in radians it is about 0.0057 degrees.
constexpr double kTolerance = 1e-4;
// The fitting bits of a route point, and the bits a catalogue or virtual fitting sets.
constexpr DWORD kFittingBits = 0x23F40;
// Both kind bits lie inside kFittingBits, so clearing that mask before setting one of them leaves
// a point with a single kind of fitting.
constexpr DWORD kVirtualFitting = 0x40;
constexpr DWORD kCatalogueFitting = 0x800;
constexpr DWORD kPartsAdded = 0x200;
constexpr DWORD kPartChanged = 0x2003;
// A workplane parameter holds a point with its direction.
constexpr int kPlaneType = KYRPARAM_POINT_DIRECTION;

typedef KyrArray<KyGePoint3d, const KyGePoint3d&> PointArray;
typedef KyrArray<KyGeVector3d, const KyGeVector3d&> VectorArray;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingPlace", line);
}

// Attach takes over the reference that QueryInterface added, so the caller must not release it
// again. A null part, or one without the interface, gives a null pointer.
MObjPtr<IKyObject> ObjectOf(IKyPartObject* part) {
  IKyObject* object = nullptr;
  MObjPtr<IKyObject> held;
  if (part && SUCCEEDED(part->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object))))
    held.Attach(object);
  return held;
}

bool IsZeroAngle(double angle) { return std::fabs(angle) <= kTolerance; }

// The unsigned angle between the vectors, taken in the sense about the axis that brings the
// first towards the second.
double TurnAngle(const KyGeVector3d& from, const KyGeVector3d& to, const KyGeVector3d& axis) {
  // angleTo gives 0 to pi without a sign; the cross product supplies it. From X to -Y about Z the
  // cross product is -Z, so the result is -90 degrees. Turning by it aligns the vectors only when
  // both are square to the axis.
  const double angle = from.angleTo(to);
  return from.crossProduct(to).dotProduct(axis) < 0.0 ? -angle : angle;
}

// The unit direction from the point to the end of the line farther from it.
KyGeVector3d AwayFrom(const KyGeLineSeg3d& line, const KyGePoint3d& point) {
  const KyGePoint3d start = line.startPoint();
  const KyGePoint3d end = line.endPoint();
  // The route point is normally one end of the line, so the far end gives the direction in which
  // the segment leaves it, whichever way the segment was drawn. At equal distances the end point
  // is taken.
  const KyGePoint3d far = point.distanceTo(start) > point.distanceTo(end) ? start : end;
  return (far - point).normal();
}

// A part's placement and its ports, moved together while the placement is searched.
struct Placement {
  // The origin, axes and ports must be in the same coordinates, and points[i] belongs to
  // directions[i]. Change them through Apply so that they stay in step.
  KyGePoint3d origin;
  KyGeVector3d x;
  KyGeVector3d y;
  PointArray points;
  VectorArray directions;

  // Derived rather than stored, so it follows every turn of X and Y and the system stays
  // right-handed.
  KyGeVector3d Z() const { return x.crossProduct(y).normal(); }
  void Apply(const KyGeMatrix3d& matrix) { TransformPlacement(matrix, origin, x, y, points, directions); }
  void Move(const KyGePoint3d& from, const KyGePoint3d& to) { Apply(KyGeMatrix3d::translation(to - from)); }
  void Turn(double angle, const KyGeVector3d& axis, const KyGePoint3d& centre) {
    // A negligible turn is skipped, so a placement that is already aligned keeps its exact
    // coordinates.
    if (!IsZeroAngle(angle))
      Apply(KyGeMatrix3d::rotation(angle, axis.normal(), centre));
  }
};

// The point with the segments that end at it, then those that start there: the first
// segment is the one the route comes in by.
bool PointWithSegments(const KyRouteManager& manager, int id, KyRoutePoint& point, KyRouteSegmentArray& segments) {
  KyRouteSegmentArray all;
  segments.RemoveAll();
  if (!manager.GetPointWithSegments(id, point, all))
    return false;
  // Two passes over the same list keep the order within each group, and each segment passes the
  // test in just one of them. Callers take their X axis and first route direction from element 0,
  // so this order decides how a part is laid.
  for (const bool ending : {true, false})
    for (int i = 0; i < all.GetSize(); ++i)
      if ((all[i].m_nEnd == id) == ending)
        segments.Add(all[i]);
  return true;
}

} // namespace

// Projects the port onto the line: t is 0 at the start and 1 at the end. On a line from 0 to 10, a
// port at 5 gives t = 0.5 and passes, while a port at 10 gives t = 1 and fails, because the ends
// themselves do not count. A line of no length is refused before the division.
bool OnLineBetweenEnds(const KyGePoint3d& port, const KyGeLineSeg3d& line) {
  const KyGeVector3d d = line.endPoint() - line.startPoint();
  const double length2 = d.dotProduct(d);
  if (length2 <= 0.0)
    return false;
  const double t = (port - line.startPoint()).dotProduct(d) / length2;
  return (line.startPoint() + d * t).distanceTo(port) <= 1e-3 && t > 1e-9 && t < 1.0 - 1e-9;
}

kyrCmdPiping::SegmentLineArray kyrCmdPiping::SegmentLines(const KyRouteSegmentArray& segments,
                                                          const KyGePoint3d& point) {
  // A segment that is neither line nor arc adds nothing, so the result can be shorter than the
  // input. A caller that pairs lines with segments by index must compare the two sizes first.
  SegmentLineArray lines;
  for (int i = 0; i < segments.GetSize(); ++i) {
    const KyrEntityGeometry& geometry = segments[i].m_geometry;
    KyGePoint3d start, end;
    KyGeCircArc3d arc;
    if (geometry.getLine(start, end)) {
      lines.Add(KyGeLineSeg3d(start, end));
    } else if (geometry.getArc(arc)) {
      // The tangent at the point, running the arc's way.
      const bool atStart = arc.startPoint().distanceTo(point) <= arc.endPoint().distanceTo(point);
      const KyGePoint3d at = atStart ? arc.startPoint() : arc.endPoint();
      // The normal crossed with the radius vector points along the arc's travel, and the radius
      // only gives the line a usable length. With centre 0, radius 2, normal Z and start (2,0),
      // the tangent is (0,2) and the line runs from (2,0) to (2,2). At the arc's end the line is
      // laid backwards from the point, so its far end still lies on the arc's side.
      const KyGeVector3d tangent = arc.normal().crossProduct(at - arc.center()).normal() * arc.radius();
      lines.Add(atStart ? KyGeLineSeg3d(at, at + tangent) : KyGeLineSeg3d(at - tangent, at));
    }
  }
  return lines;
}

// Fills the two arrays so that index i is port i + 1. On failure they may be partly filled and
// must not be used.
bool kyrCmdPiping::GetFittingWorkplane(const EntityParamArray& params, int elementKind, PointArray& points,
                                       VectorArray& directions) {
  points.RemoveAll();
  directions.RemoveAll();
  const int ports = GetElementPortCount(elementKind);
  if (ports == 0) {
    Trace(u"Fitting has unsupported type!", __LINE__);
    return false;
  }
  const int type = m_routeManager.GetPipelineSettings().m_nPipelineType;
  // Pipeline types 5 and 6 read kinds 2 to 6 from a second set of workplanes: a three-port part
  // then uses WP11, WP12 and WP13 instead of WP1, WP2 and WP3.
  const int base = (type == 5 || type == 6) && elementKind >= 2 && elementKind <= 6 ? 10 : 0;
  for (int i = 0; i < ports; ++i) {
    KyrStringW name;
    name.Format(u"WP%d", base + i + 1);
    EntityParam plane;
    if (!params.Lookup(name, plane)) {
      KyrStringW text(u"The updated fitting hasn't needed workplane ");
      text += name;
      Trace(text, __LINE__);
      return false;
    }
    if (plane.m_nType != kPlaneType) {
      KyrStringW text;
      text.Format(u"The parameter %s hasn't type KYRPLANE!", static_cast<const WCHAR*>(name));
      Trace(text, __LINE__);
      return false;
    }
    points.Add(plane.m_point);
    directions.Add(plane.m_vector);
  }
  // The flange joint's first port is its flange face: it never meets a route direction.
  if (elementKind == 40) {
    // The entry is overwritten, not removed, so that the second port keeps index 1 and still pairs
    // with its size.
    points[0] = KyGePoint3d(1e308, 1e308, 1e308);
    directions[0] = KyGeVector3d(0.0, 0.0, 0.0);
  }
  return true;
}

// Succeeds even when size parameters are missing, leaving the arrays shorter than the port count.
// PlaceFitting therefore compares the counts, and the searches check each index before reading.
bool kyrCmdPiping::GetFittingPorts(const EntityParamArray& params, int elementKind, KyrArray<double, double>& sizes,
                                   KyrArray<double, double>& seconds) {
  sizes.RemoveAll();
  seconds.RemoveAll();
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const int type = settings.m_nPipelineType;
  const KyrStringW key = GetPortDiameterKey(type);
  if (key.GetLength() == 0) {
    Trace(u"Fitting has unknown type of Pipeline!", __LINE__);
    return false;
  }
  const int ports = GetElementPortCount(elementKind);
  if (ports == 0) {
    Trace(u"Fitting has unsupported type!", __LINE__);
    return false;
  }
  const KyrStringW wallKey = GetWallKey(type);
  EntityParam size, second;
  if (elementKind == 40) {
    KyrStringW sizeName, wallName;
    sizeName.Format(u"%s%d", static_cast<const WCHAR*>(key), 2);
    wallName.Format(u"%s%d", static_cast<const WCHAR*>(wallKey), 2);
    if (params.Lookup(sizeName, size) && params.Lookup(wallName, second)) {
      // The zero stands for the flange face, which has no pipe size here; it keeps the pipe port
      // at index 1, as in GetFittingWorkplane.
      sizes.Add(0.0), sizes.Add(size.m_dValue);
      seconds.Add(0.0), seconds.Add(second.m_dValue);
    } else if (params.Lookup(u"dn", size)) {
      // Without numbered parameters the plain dn is taken as the size, and the wall comes from the
      // pipeline's settings instead of the part.
      sizes.Add(0.0), sizes.Add(size.m_dValue);
      seconds.Add(0.0), seconds.Add(settings.m_dWall);
    }
    return true;
  }
  for (int port = 1; port <= ports; ++port) {
    KyrStringW name;
    name.Format(u"%s%d", static_cast<const WCHAR*>(key), port);
    if (!params.Lookup(name, size))
      continue;
    sizes.Add(size.m_dValue);
    // Only type 4 reads a wall per port. The other types store zero, so that both arrays keep the
    // same length.
    if (type != 4) {
      seconds.Add(0.0);
      continue;
    }
    KyrStringW wallName;
    wallName.Format(u"%s%d", static_cast<const WCHAR*>(wallKey), port);
    if (params.Lookup(wallName, second))
      seconds.Add(second.m_dValue);
  }
  return true;
}

// Sets the part's Ug to the angle by which the route bends at the point. The parameters are read
// back afterwards, so params also holds the workplanes that belong to the new angle, and the
// result is true only if the part really took the value.
bool kyrCmdPiping::MatchPortDirection(IKyPartObject* part, EntityParamArray& params, const SegmentLineArray& lines,
                                      const KyGePoint3d& point) {
  if (!part || lines.GetSize() < 2)
    return false;
  const double angle = AwayFrom(lines[0], point).angleTo(AwayFrom(lines[1], point));
  // Both directions point away from the route point, so a straight run measures 180 degrees and
  // gives 0, a right angle gives 90, and segments 60 degrees apart give 120.
  const double wanted = 180.0 - angle * 180.0 / kPi;
  int index = -1;
  if (!params.FindIndex(u"Ug", index))
    return false;
  if (std::fabs(params[index].m_dValue - wanted) <= kTolerance)
    return true;
  params[index].SetDouble(wanted);
  if (FAILED(part->setParameters(params, 1)) || FAILED(part->getParameters(params, 0)))
    return false;
  EntityParam written;
  return params.Lookup(u"Ug", written) && std::fabs(written.m_dValue - wanted) <= kTolerance;
}

namespace {

// Ports and sizes of a part read for a repositioning; false when either cannot be read.
struct PortReading {
  // Sizes keep the port order of the placement, so index p stays valid for any turned copy of it.
  // Route directions follow the order of the lines.
  Placement placement;
  KyrArray<double, double> sizes;
  KyrArray<double, double> seconds;
  VectorArray routeDirections;
};

// Whether every route direction points from the route point to a port of a matching size.
template <class Matches>
bool PortsMeetRoute(const Placement& placement, const PortReading& reading, const KyGePoint3d& point, Matches matches) {
  // The test runs from the route to the ports only: a port that no segment meets does not spoil
  // the match. It uses where a port lies seen from the route point, not the port's own direction,
  // so the part's centre must already be on that point.
  for (int r = 0; r < reading.routeDirections.GetSize(); ++r) {
    bool met = false;
    for (int p = 0; p < placement.points.GetSize() && !met; ++p) {
      const KyGeVector3d toPort = placement.points[p] - point;
      // A port on the route point itself has no direction to compare, and one without a size
      // cannot be matched.
      if (toPort.length() <= kTolerance || p >= reading.sizes.GetSize())
        continue;
      met = toPort.normal().isEqualTo(reading.routeDirections[r], gModuleTol) &&
            matches(reading.sizes[p], p < reading.seconds.GetSize() ? reading.seconds[p] : 0.0);
    }
    if (!met)
      return false;
  }
  return true;
}

// The point the ports' axes meet at (ports 0 and 1, or 0 and 2 when the first two are
// parallel on a part of three or more ports), or the middle of ports 0 and 1 when the axes are
// parallel. False when the axes cross nowhere.
bool PortCentre(const Placement& placement, KyGePoint3d& centre) {
  const PointArray& p = placement.points;
  const VectorArray& d = placement.directions;
  if (p.GetSize() < 2)
    return false;
  // On a tee whose first two ports face opposite ways, those axes never give a single crossing, so
  // the third port's axis is crossed with the first.
  int e = 1;
  if (d[0].isParallelTo(d[1], gModuleTol) && p.GetSize() >= 3)
    e = 2;
  if (d[0].isParallelTo(d[e], gModuleTol)) {
    // For a straight part with ports at 0 and 100 along X, the centre becomes 50.
    centre = p[0] + (p[1] - p[0]) * 0.5;
    return true;
  }
  return IntersectLines(p[0], p[0] + d[0], p[e], p[e] + d[e], centre, 0);
}

void TraceNotCrossed(IKyPartObject* part, int line) {
  KyrStringW name, text;
  part->getPartName(name);
  text.Format(u"The updated fitting [%s] has not crossed lines of workplanes!", static_cast<const WCHAR*>(name));
  Trace(text, line);
}

// Carries the part from where it stood onto the placement found; marks it changed.
bool Accept(IKyPartObject* part, const Placement& from, const Placement& to) {
  // The search may have moved and turned its copy many times; this single matrix takes the part
  // from its original axes to the final ones. The flags are touched only once the transform has
  // succeeded.
  const KyGeMatrix3d move =
      KyGeMatrix3d::alignCoordSys(from.origin, from.x, from.y, from.Z(), to.origin, to.x, to.y, to.Z());
  if (FAILED(part->transformBy(move)))
    return false;
  part->getFlags() |= kPartChanged;
  return true;
}

} // namespace

// Reads the part's placement, ports and sizes and the route directions at the point.
static bool ReadPorts(kyrCmdPiping& command, IKyPartObject* part, EntityParamArray& params, int elementKind,
                      const kyrCmdPiping::SegmentLineArray& lines, const KyGePoint3d& point, PortReading& reading) {
  Placement& placement = reading.placement;
  if (FAILED(part->getPlacement(placement.origin, placement.x, placement.y)))
    return false;
  placement.x = placement.x.normal();
  placement.y = placement.y.normal();
  // The ports are taken from params, not from the part, so params must be current: after a change
  // of size or angle it has to be read again before this call.
  if (!command.GetFittingWorkplane(params, elementKind, placement.points, placement.directions) ||
      !command.GetFittingPorts(params, elementKind, reading.sizes, reading.seconds))
    return false;
  for (int i = 0; i < lines.GetSize(); ++i)
    reading.routeDirections.Add(AwayFrom(lines[i], point));
  return true;
}

// Finds a placement by turning the part. With one segment, port 0 is put on the route point and
// faced along the segment. With more, the part is laid in the route's plane, its port centre is
// put on the point, and fixed steps are tried until PortsMeetRoute accepts one. The part itself
// moves only on success, though its Ug may already have changed.
bool kyrCmdPiping::RepositionFitting(IKyPartObject* part, EntityParamArray& params, int elementKind,
                                     const SegmentLineArray& lines, const KyGePoint3d& point) {
  if (!part || lines.GetSize() == 0)
    return false;
  if (params.GetSize() == 0 && FAILED(part->getParameters(params, 0)))
    return false;
  // Must come before ReadPorts, because a new angle moves the workplanes.
  if (elementKind == 26 && lines.GetSize() == 2 && !MatchPortDirection(part, params, lines, point))
    return false;
  PortReading reading;
  if (!ReadPorts(*this, part, params, elementKind, lines, point, reading))
    return false;
  const Placement start = reading.placement;
  Placement p = start;
  auto matches = [this](double size, double wall) { return MatchesPipelineDiameter(size, wall); };

  if (lines.GetSize() == 1) {
    if (p.points.GetSize() == 0)
      return false;
    p.Move(p.points[0], point);
    p.Turn(TurnAngle(p.directions[0], reading.routeDirections[0], p.Z()), p.Z(), p.origin);
    // The turn was made about the part's origin and may have carried the port off the route point,
    // so it is brought back.
    p.Move(p.points[0], point);
    if (!MatchesPipelineDiameter(reading.sizes.GetSize() ? reading.sizes[0] : 0.0,
                                 reading.seconds.GetSize() ? reading.seconds[0] : 0.0)) {
      gFittingPositionFailed = true;
      return false;
    }
    return Accept(part, start, p);
  }

  // Lay the part into the route's plane: X along a segment, Z along the plane's normal.
  p.Move(p.origin, point);
  KyGeVector3d along;
  for (int i = 0; i < lines.GetSize(); ++i) {
    const KyGeVector3d own = (lines[i].endPoint() - lines[i].startPoint()).normal();
    along = own;
    // A segment that X already follows is preferred, which makes the turn below zero. If X follows
    // none, the last segment's direction is used.
    if (IsZeroAngle(p.x.angleTo(own)))
      break;
  }
  p.Turn(TurnAngle(p.x, along, p.Z()), p.Z(), p.origin);
  const KyGeVector3d d0 = (lines[0].endPoint() - lines[0].startPoint()).normal();
  const KyGeVector3d d1 = (lines[1].endPoint() - lines[1].startPoint()).normal();
  KyGeVector3d normal;
  // Two segments that bend give the plane directly. On a straight run the third segment does: X, X
  // and Y give Z. If neither works, the part's own Z is kept.
  if (!d0.isParallelTo(d1, gModuleTol))
    normal = d0.crossProduct(d1).normal();
  else if (lines.GetSize() >= 3)
    normal = d0.crossProduct((lines[2].endPoint() - lines[2].startPoint()).normal()).normal();
  if (normal.isZeroLength(gModuleTol)) {
    normal = p.Z();
  } else {
    const double tilt = p.Z().angleTo(normal);
    // A Z pointing exactly against the normal is left alone, since the second side of the search
    // tries the part turned over.
    if (!IsZeroAngle(tilt) && !IsZeroAngle(tilt - kPi))
      p.Turn(TurnAngle(p.Z(), normal, p.x), p.x, p.origin);
  }

  KyGePoint3d centre;
  if (!PortCentre(p, centre)) {
    TraceNotCrossed(part, __LINE__);
    return false;
  }
  // With the centre on the route point, every later turn about that point leaves it there.
  p.Move(centre, point);

  // Search the turns about the plane's normal, then the same turns of the part turned over.
  const int step = elementKind == 5 ? 45 : elementKind == 26 ? 1 : 90;
  const int count = 360 / step;
  for (int side = 0; side < 2; ++side) {
    if (side == 1)
      p.Turn(kPi, p.x, point);
    for (int k = 0; k < count; ++k) {
      // Each trial starts from the same base, so rounding errors do not add up over the steps.
      Placement turned = p;
      turned.Turn(k * step * kPi / 180.0, normal, point);
      if (PortsMeetRoute(turned, reading, point, matches))
        return Accept(part, start, turned);
    }
  }
  // PlaceFitting reads this to choose the message for the user.
  gFittingPositionFailed = true;
  return false;
}

// The sibling of RepositionFitting for a part whose orientation is to be kept: it only shifts the
// part and never turns it. It leaves gFittingPositionFailed and the part's Ug alone.
bool kyrCmdPiping::RepositionFittingOnSegments(IKyPartObject* part, EntityParamArray& params, int elementKind,
                                               const SegmentLineArray& lines, const KyGePoint3d& point) {
  if (!part || lines.GetSize() == 0)
    return false;
  if (params.GetSize() == 0 && FAILED(part->getParameters(params, 0)))
    return false;
  PortReading reading;
  if (!ReadPorts(*this, part, params, elementKind, lines, point, reading))
    return false;
  const Placement start = reading.placement;
  Placement p = start;
  auto matches = [this](double size, double wall) { return MatchesPipelineDiameter(size, wall); };

  if (lines.GetSize() == 1) {
    if (p.points.GetSize() == 0)
      return false;
    int port = 0;
    // The first port already facing along the segment goes onto the route point; if none does,
    // port 0 is used and only its size decides.
    for (int i = 0; i < p.directions.GetSize(); ++i)
      if (p.directions[i].angleTo(reading.routeDirections[0]) <= 1e-5) {
        port = i;
        break;
      }
    p.Move(p.points[port], point);
    if (port >= reading.sizes.GetSize() ||
        !MatchesPipelineDiameter(reading.sizes[port], port < reading.seconds.GetSize() ? reading.seconds[port] : 0.0))
      return false;
    return Accept(part, start, p);
  }
  p.Move(p.origin, point);
  KyGePoint3d centre;
  if (!PortCentre(p, centre)) {
    TraceNotCrossed(part, __LINE__);
    return false;
  }
  p.Move(centre, point);
  if (!PortsMeetRoute(p, reading, point, matches))
    return false;
  return Accept(part, start, p);
}

// Only kind 26 is restricted. It fits a point with one segment, or one with two segments whose
// bend the catalogue part offers.
bool kyrCmdPiping::FittingFitsPoint(int elementKind, int pointId, const DbId& fittingId) {
  if (elementKind != 26)
    return true;
  KyRoutePoint point;
  KyRouteSegmentArray segments;
  if (!PointWithSegments(m_routeManager, pointId, point, segments))
    return false;
  if (segments.GetSize() != 2)
    return segments.GetSize() == 1;
  KyGePoint3d at;
  point.m_geometry.getPoint(at);
  const SegmentLineArray lines = SegmentLines(segments, at);
  if (lines.GetSize() != 2)
    return false;
  const double angle = AwayFrom(lines[0], at).angleTo(AwayFrom(lines[1], at));
  PartInfo info;
  if (!m_partInfos.GetAt(m_partInfos.IndexOf(fittingId), info))
    return false;
  const KyrArray<double, double>& angles = info.m_angles;
  // A single entry of 360 means that any angle is accepted.
  if (angles.GetSize() == 1 && angles[0] == 360.0)
    return true;
  // The same measure as in MatchPortDirection: segments 135 degrees apart need a listed angle of
  // 45.
  const double deviation = 180.0 - angle * 180.0 / kPi;
  for (int i = 0; i < angles.GetSize(); ++i)
    if (std::fabs(angles[i] - deviation) <= kTolerance)
      return true;
  return false;
}

// Relies on PlaceFitting having stored the joined segment's id in each end. The point is left
// unchanged when the element or the end is not found.
bool kyrCmdPiping::StoreElementEnd(int elementId, int segmentId, KyGePoint3d& point) {
  RouteElement element;
  if (!m_routeManager.GetElement(elementId, element, true))
    return false;
  for (const RouteElementEnd& end : element.m_ends)
    if (end.m_nValue == segmentId) {
      point = end.m_position;
      return true;
    }
  return false;
}

namespace {

// Whether the port joins the segment: with one segment at the segment's start or end and
// along it; with more, strictly between its two ends.
bool PortJoins(const KyGePoint3d& port, const KyGeVector3d& direction, const KyGeLineSeg3d& line, bool single) {
  const KyGePoint3d start = line.startPoint();
  const KyGePoint3d end = line.endPoint();
  if (single)
    return (port.isEqualTo(start, gModuleTol) || port.isEqualTo(end, gModuleTol)) &&
           direction.isParallelTo(end - start, gModuleTol);
  // Between the ends, the directions to start and end are opposite. On a segment from 0 to 1000, a
  // port at 50 joins; a port at -50 sees both ends on the same side and does not.
  const KyGeVector3d toStart = start - port;
  const KyGeVector3d toEnd = end - port;
  if (toStart.isZeroLength(gModuleTol) || toEnd.isZeroLength(gModuleTol))
    return false;
  return toStart.normal().isEqualTo(-toEnd.normal(), gModuleTol);
}

} // namespace

// Returns true only when the part is placed and recorded. Any failed step inside the loop leaves
// it with placed still false, and the cleanup after the loop removes the copy.
bool kyrCmdPiping::PlaceFitting(const DbId& fittingId, int elementKind, int pointId, bool interactive) {
  ClearUndoStack();
  gFittingPositionFailed = false;
  if (elementKind == 27) {
    KyRoutePoint point;
    if (!m_routeManager.GetPoint(pointId, point))
      return false;
    // This kind has no part: the point's flag alone records it, so nothing is copied or added to
    // the model.
    point.m_dwFlags = (point.m_dwFlags & ~kFittingBits) | kVirtualFitting;
    m_routeManager.SetPoint(pointId, point);
    if (interactive) {
      m_routeManager.ShowFittingMarkers(true, true, 1);
      FixPlacedPart(pointId, elementKind);
    }
    return true;
  }

  KyRoutePoint point;
  KyRouteSegmentArray segments;
  if (!PointWithSegments(m_routeManager, pointId, point, segments) || segments.GetSize() == 0)
    return false;
  PartInfo info;
  if (!m_partInfos.GetAt(m_partInfos.IndexOf(fittingId), info) || !info.m_pElement)
    return false;
  KyGePoint3d origin;
  point.m_geometry.getPoint(origin);
  const SegmentLineArray lines = SegmentLines(segments, origin);
  // Below, lines[s] and segments[s] are used as a pair, which holds only if every segment gave a
  // line.
  if (lines.GetSize() != segments.GetSize())
    return false;
  // X along the first segment, Y towards the second (made square to X) or any square to X.
  const KyGeVector3d xAxis = (lines[0].endPoint() - lines[0].startPoint()).normal();
  KyGeVector3d yAxis;
  if (lines.GetSize() >= 2) {
    const KyGeVector3d second = (lines[1].endPoint() - lines[1].startPoint()).normal();
    // Taking away the share along X leaves the square part: with X = (1,0,0) and second =
    // (0.6,0.8,0) it is (0,0.8,0), then (0,1,0). A straight run leaves nothing, and the fallback
    // below takes over.
    yAxis = (second - xAxis * second.dotProduct(xAxis)).normal();
  }
  if (yAxis.isZeroLength(gModuleTol))
    yAxis = xAxis.perpVector();

  PipePartPtr part;
  if (FAILED(CopyPipeToPlacement(PipePartPtr(static_cast<IKyObject*>(info.m_pPart)), origin, xAxis, yAxis, part)))
    return false;
  const MObjPtr<IKyObject> object = ObjectOf(part);
  // Taken now because the cleanup needs the id after the part pointer has been released.
  const kyrWorkID partId = object ? object->getWorkId() : kyrWorkID();
  RouteHeader& header = m_routeManager.GetHeader();
  bool placed = false;
  do {
    EntityParamArray params;
    // Sizes go in before the repositioning, which compares the port sizes with the pipeline's and
    // needs the final workplanes.
    ERRBREAK_IF(!SetFittingParameters(part, params, elementKind, 1));
    ERRBREAK_IF(!SetFittingParameters(part, params, elementKind, 2));
    ERRBREAK_IF(!RepositionFitting(part, params, elementKind, lines, origin));
    ERRBREAK_IF(!gpKyObjManager || FAILED(gpKyObjManager->updateObject(object, 0)));
    ERRBREAK(part->update(0));

    header.m_dwFlags |= kPartsAdded;
    RouteElement element;
    element.m_part.m_idObject = partId;
    element.m_part.m_nKind = elementKind;
    element.m_part.m_nPoint = pointId;
    RouteSegmentEntryArray entries;
    for (int i = 0; i < segments.GetSize(); ++i)
      entries.Add(SegmentEntry(segments[i]));
    // A failure here is only traced: the fitting is still recorded, without its constraints.
    if (!m_p3dAssembly || m_p3dAssembly->buildConstraints(element, header, entries, element.m_ids) != S_OK)
      Trace(u"Building constraints failed...", __LINE__);

    EntityParamArray read;
    PointArray points;
    VectorArray directions;
    KyrArray<double, double> sizes, seconds;
    // Read afresh, because the earlier values date from before the part was moved and its
    // workplanes went with it.
    ERRBREAK(part->getParameters(read, 0));
    ERRBREAK_IF(!GetFittingWorkplane(read, elementKind, points, directions));
    ERRBREAK_IF(!GetFittingPorts(read, elementKind, sizes, seconds));
    const int ports = GetElementPortCount(elementKind);
    // GetFittingPorts lets missing sizes pass, so this is where an incomplete part is turned away.
    ERRBREAK_IF(points.GetSize() != ports || sizes.GetSize() != ports || seconds.GetSize() != ports);
    for (int i = 0; i < ports && i < 4; ++i) {
      RouteElementEnd& end = element.m_ends[i];
      end.m_position = points[i];
      end.m_direction = directions[i];
      end.m_dValue = sizes[i];
      // The first segment that fits wins. A port that joins none keeps its initial m_nValue, and
      // the test below treats -1 as not joined.
      for (int s = 0; s < lines.GetSize(); ++s)
        if (PortJoins(points[i], directions[i], lines[s], lines.GetSize() == 1)) {
          end.m_nValue = segments[s].m_nId;
          break;
        }
    }
    // Only the segment ids change places; positions, directions and sizes stay with their ports.
    // With one port unjoined nothing is swapped.
    if (m_routeManager.GetPipelineSettings().m_nPipelineType == 2 && elementKind == 6 && ports == 2 &&
        element.m_ends[0].m_nValue != -1 && element.m_ends[1].m_nValue != -1)
      std::swap(element.m_ends[0].m_nValue, element.m_ends[1].m_nValue);

    m_routeManager.AddElement(element, true);
    RoutePartRecord record;
    record.m_idObject = partId;
    record.m_nKind = elementKind;
    record.m_nPoint = pointId;
    m_routeManager.AddPartRecord(record);
    KyRoutePoint marked;
    // The point is fetched again so that changes made to it since the start are not overwritten by
    // the old copy.
    m_routeManager.GetPoint(pointId, marked);
    marked.m_dwFlags = (marked.m_dwFlags & ~kFittingBits) | kCatalogueFitting;
    m_routeManager.SetPoint(pointId, marked);
    if (interactive) {
      m_routeManager.ShowFittingMarkers(true, true, 1);
      FixPlacedPart(pointId, elementKind);
    }
    placed = true;
  } while (false);
  if (placed)
    return true;

  // A part that no record knows is erased again, interactive or not.
  part.Release();
  if (gpKyObjManager && !kyrIsNullWorkID(partId))
    gpKyObjManager->regenerateObject(partId);
  // Only a failed fit to the route is shown to the user. The flag is cleared so that it does not
  // carry over to a later command.
  if (gFittingPositionFailed) {
    gFittingPositionFailed = false;
    KyrStringW name, format, text;
    info.m_pElement->getName(&name);
    LoadResString(format, IDS_FITTING_POSITION_FAILED);
    text.Format(format, static_cast<const WCHAR*>(name));
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
  }
  return false;
}

// ---- Turning a placed fitting ----

std::vector<int> FittingTurnSequence(int elementKind) {
  const int step = elementKind == 5 ? 45 : 90;
  const int count = 360 / step;
  std::vector<int> turns;
  for (int k = 1; k < count; ++k)
    turns.push_back(k * (k + 1) / 2 * step % 360);
  return turns;
}

namespace {

// X and Y are enough, as Z follows from them. The shown axes are stored with unit length, like
// those of the placement, so their differences can be compared directly.
bool SamePlacement(const kyrCmdPiping::ShownPlacement& shown, const Placement& placement) {
  return shown.origin.distanceTo(placement.origin) <= kTolerance &&
         (shown.xAxis - placement.x).length() <= kTolerance && (shown.yAxis - placement.y).length() <= kTolerance;
}

} // namespace

// Each call moves the selected fitting to another placement, starting from where it stands now.
// With one segment it steps through the ports; with more it searches turns and remembers the
// results in m_shownPlacements between calls.
bool kyrCmdPiping::ChangeFittingPlacement() {
  const kyrWorkID selected = m_selectedFitting.m_idObject;
  // The remembered placements belong to one fitting, so they are dropped as soon as another is
  // selected.
  if (!(selected == m_idTurnedFitting)) {
    m_shownPlacements.clear();
    m_idTurnedFitting = selected;
  }
  PartRecord record;
  if (kyrIsNullWorkID(selected) || !m_routeManager.GetPartRecord(selected, record))
    return false;
  const int kind = record.m_nKind;
  // These kinds are not turned; the call counts as done and the part stays as it is.
  if (kind == 26 || (kind >= 38 && kind <= 41))
    return true;

  RouteElement element;
  KyRoutePoint point;
  KyRouteSegmentArray segments;
  MObjPtr<IKyObject> object;
  if (!m_routeManager.GetElement(record.m_nPoint, element, true) ||
      !PointWithSegments(m_routeManager, record.m_nPoint, point, segments) || segments.GetSize() == 0 ||
      !gpKyObjManager || FAILED(gpKyObjManager->getObject(object, selected)) || !object)
    return false;
  PipePartPtr part(static_cast<IKyObject*>(object));
  EntityParamArray params;
  if (!part || FAILED(part->getParameters(params, 0)))
    return false;
  KyGePoint3d at;
  point.m_geometry.getPoint(at);
  const SegmentLineArray lines = SegmentLines(segments, at);
  PortReading reading;
  if (lines.GetSize() == 0 || !ReadPorts(*this, part, params, kind, lines, at, reading) ||
      reading.placement.points.GetSize() == 0)
    return false;
  const Placement start = reading.placement;

  std::optional<Placement> chosen;
  if (lines.GetSize() == 1) {
    // The port after the one facing along the segment is laid onto the route point.
    const KyGeVector3d along = reading.routeDirections[0];
    int found = 0;
    for (int p = 0; p < start.directions.GetSize(); ++p)
      if (std::fabs(start.directions[p].angleTo(along)) <= 1e-5) {
        found = p;
        break;
      }
    // The remainder wraps from the last port to the first, so a two-port part swaps its ends on
    // each call.
    const int next = (found + 1) % start.points.GetSize();
    Placement p = start;
    p.Move(p.points[next], at);
    p.Turn(TurnAngle(p.directions[next], along, p.Z()), p.Z(), p.origin);
    p.Move(p.points[next], at);
    chosen = p;
  } else {
    const KyGeVector3d d0 = (lines[0].endPoint() - lines[0].startPoint()).normal();
    const KyGeVector3d d1 = (lines[1].endPoint() - lines[1].startPoint()).normal();
    KyGeVector3d axis;
    if (!d0.isParallelTo(d1, gModuleTol))
      axis = d0.crossProduct(d1).normal();
    else if (lines.GetSize() >= 3)
      axis = d0.crossProduct((lines[2].endPoint() - lines[2].startPoint()).normal()).normal();
    if (axis.isZeroLength(gModuleTol))
      axis = start.Z();
    auto matches = [this](double size, double wall) { return MatchesPipelineDiameter(size, wall); };
    const std::vector<int> turns = FittingTurnSequence(kind);
    // The first valid placement of the turn sequence from the base placement.
    auto firstValid = [&](const Placement& base) -> std::optional<Placement> {
      // Zero is not in the sequence, so the placement the part already has is not offered again as
      // its own first turn.
      for (const int degrees : turns) {
        Placement turned = base;
        turned.Turn(degrees * kPi / 180.0, axis, at);
        if (PortsMeetRoute(turned, reading, at, matches))
          return turned;
      }
      return std::nullopt;
    };
    auto shown = [&](const Placement& placement) {
      for (const ShownPlacement& s : m_shownPlacements)
        if (SamePlacement(s, placement))
          return true;
      return false;
    };
    Placement flipped = start;
    flipped.Turn(kPi, start.x, at);
    // The sequence, then the same with the part turned over; a placement shown already is
    // passed over until every valid one was shown, and then the cycle starts again.
    auto pick = [&]() -> std::optional<Placement> {
      for (const Placement* base : {&start, static_cast<const Placement*>(&flipped)}) {
        std::optional<Placement> found = firstValid(*base);
        if (found && !shown(*found))
          return found;
      }
      return std::nullopt;
    };
    chosen = pick();
    // Nothing new was found, so the memory is emptied and the search runs once more. If that fails
    // too, no turn fits the route and the part is left where it is.
    if (!chosen && !m_shownPlacements.empty()) {
      m_shownPlacements.clear();
      chosen = pick();
    }
    if (!chosen) {
      m_shownPlacements.clear();
      return false;
    }
    // Remembered so that the next call can pass over it.
    m_shownPlacements.push_back({chosen->origin, chosen->x.normal(), chosen->y.normal()});
  }

  // Free the part from its constraints, then carry it onto the new placement.
  if (m_p3dAssembly)
    m_p3dAssembly->notifyRoutePart(selected);
  if (!Accept(part, start, *chosen))
    return false;
  part->getFlags() |= 3;
  part->update(-1);
  gpKyObjManager->setObjectState(selected, 0xFA000000);
  return true;
}
