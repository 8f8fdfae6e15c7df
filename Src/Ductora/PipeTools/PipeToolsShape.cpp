// The whole shape of a stored path: what the pipe path block may hold for the pipe to be read
// back and drawn, checked as one, whoever computed the rows.
#include "PipeTools/PipeTools.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "PipeTools/PipeGeometry.h"

namespace {

// Two points closer than this are one place: the pipe commands tell points apart to 1e-4, and
// the drawing takes an arc's ends to be its rows within it.
constexpr double kShapePointTol = 1e-4;
// Two directions agree when each component of their unit vectors differs by at most this.
constexpr double kShapeDirectionTol = 1e-4;
// A corner's bend may reach past its straight by this much (the slack of the bend at a corner).
constexpr double kShapeFitTol = 1e-5;
// Legs closer than this to one line take no bend at a corner (the bend at a corner's own limit).
constexpr double kShapeStraightAngle = 1e-5;

KyGePoint3d ShapePointOf(const PathArcVertex& r) { return KyGePoint3d(r.x, r.y, r.z); }
KyGePoint3d ShapePointOf(const PathVertex& v) { return KyGePoint3d(v.x, v.y, v.z); }

// A bulge or radius beyond 1e-4 of 0; one that is not a number counts as one too.
bool ShapeBend(double value) { return !(std::fabs(value) <= 1e-4); }

bool ShapeSameDirection(const KyGeVector3d& a, const KyGeVector3d& b) {
  return std::fabs(a.x - b.x) <= kShapeDirectionTol && std::fabs(a.y - b.y) <= kShapeDirectionTol &&
         std::fabs(a.z - b.z) <= kShapeDirectionTol;
}

KyGeVector3d ShapeUnit(const KyGeVector3d& v) {
  const double length = v.length();
  return length > 0.0 ? v / length : KyGeVector3d(0, 0, 0);
}

PathShapeFault ShapeFault(HRESULT code, int index) { return PathShapeFault{code, index + 1}; }

// Whether a bend that turns from its radius u towards its tangent t turns the way its bulge says
// about the pipe's normal (zero: any way). A bend whose turning axis stands across the normal
// (a riser's, in a plane through it) keeps any sign.
bool BulgeTurnsAboutNormal(double bulge, const KyGeVector3d& u, const KyGeVector3d& t, const KyGeVector3d& normal) {
  const KyGeVector3d n = ShapeUnit(normal);
  if (n.length() == 0.0)
    return true;
  const double turn = u.crossProduct(t).dotProduct(n);
  if (!(std::fabs(turn) >= 1.0 - kShapeDirectionTol))
    return true;
  return (turn > 0.0) == (bulge > 0.0);
}

// The bend that begins on a record, between the straight from `before` and the one to `after`:
// the arc the drawing builds from its centre, radius and bulge must start on the record and end
// on `end`, run on from the straights on either side along their tangents, and turn about the
// pipe's normal as its bulge's sign says.
bool ArcBendJoinsItsStraights(const KyGePoint3d& before, const PathArcVertex& bend, const KyGePoint3d& end,
                              const KyGePoint3d& after, const KyGeVector3d& normal) {
  const double r = bend.radius;
  const double bulge = bend.bulge;
  if (!std::isfinite(r) || !(r > kShapePointTol) || !std::isfinite(bulge))
    return false;
  const KyGePoint3d start = ShapePointOf(bend);
  const KyGePoint3d centre(bend.cx, bend.cy, bend.cz);
  const KyGeVector3d fromCentre = start - centre;
  if (std::fabs(fromCentre.length() - r) > kShapePointTol || std::fabs(end.distanceTo(centre) - r) > kShapePointTol)
    return false;
  // The straight before runs into the bend square to its radius, and the arc goes on its way.
  const KyGeVector3d u = ShapeUnit(fromCentre);
  const KyGeVector3d in = ShapeUnit(start - before);
  const KyGeVector3d t = ShapeUnit(in - u * in.dotProduct(u));
  if (!ShapeSameDirection(in, t) || !BulgeTurnsAboutNormal(bulge, u, t, normal))
    return false;
  const double sweep = 4.0 * std::atan(std::fabs(bulge));
  const KyGePoint3d arcEnd = centre + (u * std::cos(sweep) + t * std::sin(sweep)) * r;
  if (arcEnd.distanceTo(end) > kShapePointTol)
    return false;
  return ShapeSameDirection(ShapeUnit(after - end), t * std::cos(sweep) - u * std::sin(sweep));
}

PathShapeFault CheckArcRecords(const KyrArray<PathArcVertex>& records, const KyGeVector3d& normal, bool reach) {
  const int n = records.GetSize();
  if (n < 2)
    return ShapeFault(E_INVALIDARG, -1);
  for (int i = 0; i < n && reach; ++i) {
    const PathArcVertex& r = records[i];
    if (!WithinDrawingReach(ShapePointOf(r)) ||
        (ShapeBend(r.bulge) && !WithinDrawingReach(KyGePoint3d(r.cx, r.cy, r.cz))))
      return ShapeFault(kPathBeyondReach, i);
  }
  // The plan path pairs a straight's start with a bend's start: a bend begins on an odd row
  // before the last, and the rows come in pairs.
  for (int i = 0; i < n; ++i)
    if (ShapeBend(records[i].bulge) && (i % 2 == 0 || i == n - 1))
      return ShapeFault(kPathMalformed, i);
  if (n % 2 != 0)
    return ShapeFault(kPathMalformed, n - 1);
  for (int i = 0; i + 1 < n; ++i)
    if (!(ShapePointOf(records[i]).distanceTo(ShapePointOf(records[i + 1])) > kShapePointTol))
      return ShapeFault(ShapeBend(records[i].bulge) ? kPathBendCollapsed : kPathPointsTogether, i);
  // A bend on an odd row before the last of an even count has a straight on either side.
  for (int i = 1; i + 2 < n; i += 2)
    if (ShapeBend(records[i].bulge) &&
        !ArcBendJoinsItsStraights(ShapePointOf(records[i - 1]), records[i], ShapePointOf(records[i + 1]),
                                  ShapePointOf(records[i + 2]), normal))
      return ShapeFault(kPathBendMisshapen, i);
  return PathShapeFault();
}

PathShapeFault CheckCornerPoints(const KyrArray<PathVertex>& vertices, bool judgeReach) {
  const int n = vertices.GetSize();
  if (n < 2)
    return ShapeFault(E_INVALIDARG, -1);
  for (int i = 0; i < n && judgeReach; ++i)
    if (!WithinDrawingReach(ShapePointOf(vertices[i])))
      return ShapeFault(kPathBeyondReach, i);
  for (int i = 0; i < n; ++i) {
    const double r = vertices[i].radius;
    if (!std::isfinite(r) || r < -1e-4)
      return ShapeFault(kPathBendMisshapen, i);
    if ((i == 0 || i == n - 1) && ShapeBend(r))
      return ShapeFault(kPathMalformed, i);
  }
  for (int i = 0; i + 1 < n; ++i)
    if (!(ShapePointOf(vertices[i]).distanceTo(ShapePointOf(vertices[i + 1])) > kShapePointTol))
      return ShapeFault(ShapeBend(vertices[i].radius) || ShapeBend(vertices[i + 1].radius) ? kPathBendCollapsed
                                                                                           : kPathPointsTogether,
                        i);
  // How far each corner's bend reaches along its legs: r / tan(a / 2) for legs at the angle a.
  // A corner whose legs run on in one line takes no bend; one whose legs fold back on each
  // other has no bend of any radius.
  std::vector<double> reach(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    if (i == 0 || i == n - 1 || !ShapeBend(vertices[i].radius))
      continue;
    const KyGePoint3d corner = ShapePointOf(vertices[i]);
    const double a = (ShapePointOf(vertices[i - 1]) - corner).angleTo(ShapePointOf(vertices[i + 1]) - corner);
    if (!(a > kShapeStraightAngle))
      return ShapeFault(kPathBendMisshapen, i);
    if (std::numbers::pi - a > kShapeStraightAngle)
      reach[i] = vertices[i].radius / std::tan(a / 2);
  }
  // Each straight holds the bends at both of its corners.
  for (int i = 0; i + 1 < n; ++i) {
    const double length = ShapePointOf(vertices[i]).distanceTo(ShapePointOf(vertices[i + 1]));
    if (!(reach[i] + reach[i + 1] <= length + kShapeFitTol))
      return ShapeFault(kPathBendMisshapen, reach[i] > length + kShapeFitTol ? i : i + 1);
  }
  return PathShapeFault();
}

} // namespace

PathShapeFault CheckPathShape(const KyrArray<PathVertex>& vertices, const KyrArray<PathArcVertex>& records,
                              const PathBlockTerms& terms) {
  const bool arcs = records.GetSize() > 0;
  const PathShapeFault fault =
      arcs ? CheckArcRecords(records, terms.normal, terms.reach) : CheckCornerPoints(vertices, terms.reach);
  if (FAILED(fault.code))
    return fault;
  // No bend tighter than half the pipe's Dn: its inner wall would run through the bore beside it.
  const double least = terms.diameter / 2.0 - 1e-4;
  const int count = arcs ? records.GetSize() : vertices.GetSize();
  for (int i = 0; i < count && terms.diameter > 0.0; ++i) {
    const double r = arcs ? records[i].radius : vertices[i].radius;
    const bool bend = arcs ? ShapeBend(records[i].bulge) : ShapeBend(r);
    if (bend && !(r >= least))
      return PathShapeFault{kPathBendTooTight, i + 1, r};
  }
  // A block of versions 1 and 2 holds no more rows than its limit: a longer path is no block.
  const int rows = arcs ? records.GetSize() : vertices.GetSize();
  if ((terms.version == 1 || terms.version == 2) && rows > kShortBlockRows)
    return ShapeFault(kPathTooManyRows, kShortBlockRows);
  return fault;
}
