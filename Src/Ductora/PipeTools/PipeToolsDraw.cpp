// The pipe engine's drawing on the 2D drafting hosts: the axis offset into contours, the
// end faces, the hatched walls of the section view, the outline, the grip points, and the
// hand-over of it all to the pipe.
//
// Every builder reads the plan path row by row beside the curves it is given, so each
// first checks that the two belong together: an even row count (a bend takes two rows)
// and one curve per pair of neighbouring rows. A damaged block fails there, before any
// row or curve is read.
#include "PipeTools/PipeTools.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "PipeSettings.h"
#include "PipeTools/PipeGeometry.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2;
constexpr DWORD kItemColour = 0xFF000000;
constexpr DWORD kContourAttributes = 1;
constexpr DWORD kAxisAttributes = 4;
// The hatch tags of the extended integer property 256.
constexpr int kHatchTagProperty = 256;
constexpr int kTagWall1 = 101;
constexpr int kTagWall2 = 102;
constexpr int kTagFill = 103;
// The cone profile: the slant at 33 degrees, the shoulder at 57 degrees (0.77 of the
// wall long), the seat at 37 degrees.
const double kCos33 = std::cos(0.5759586531581288), kSin33 = std::sin(0.5759586531581288);
const double kCos57 = std::cos(0.9948376736367678), kSin57 = std::sin(0.9948376736367678);
const double kCos37 = std::cos(0.6457718232379019), kSin37 = std::sin(0.6457718232379019);

void Trace(const char* text, int line) {
  KyrTraceA(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, __FILE__, line);
}

bool AlongZCode(int code) { return code >= 4 && code <= 7; }

KyGeVector3d Turned(KyGeVector3d v, double angle, const KyGeVector3d& normal) {
  if (angle == kHalfPi || angle == -kHalfPi) {
    // A quarter turn about a unit axis without the trigonometry: (n.v) n + n x v, and
    // the cross term negated for a turn the other way.
    const KyGeVector3d n = normal.normal();
    const KyGeVector3d across = n.crossProduct(v);
    return n * n.dotProduct(v) + (angle > 0 ? across : -across);
  }
  v.rotateBy(angle, normal);
  return v;
}

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

KyGePoint3d StartOf(const KyrEntityGeometry& item) {
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  if (item.getLine(a, b))
    return a;
  if (item.getArc(arc))
    return arc.startPoint();
  item.getPoint(a);
  return a;
}

KyGePoint3d EndOf(const KyrEntityGeometry& item) {
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  if (item.getLine(a, b))
    return b;
  if (item.getArc(arc))
    return arc.endPoint();
  item.getPoint(a);
  return a;
}

// The angle of the point about the arc's centre in the arc's own frame.
double ArcAngleOf(const KyGeCircArc3d& arc, const KyGePoint3d& point) {
  const KyGeVector3d v = point - arc.center();
  const KyGeVector3d ref = arc.refVec();
  const KyGeVector3d across = arc.normal().crossProduct(ref);
  return std::atan2(v.dotProduct(across), v.dotProduct(ref));
}

// Into -pi..pi (a remainder, so no angle, however large, takes long).
double Wrapped(double angle) { return std::remainder(angle, 2 * kPi); }

// Turns the arc's end nearer to the point onto the point's angle: the offset line that
// meets the arc there ends on it.
void MoveArcEndTo(KyGeCircArc3d& arc, const KyGePoint3d& point) {
  const bool atStart = arc.startPoint().distanceTo(point) <= arc.endPoint().distanceTo(point);
  const double target = ArcAngleOf(arc, point);
  if (atStart)
    arc.setAngles(arc.startAng() - Wrapped(arc.startAng() - target), arc.endAng());
  else
    arc.setAngles(arc.startAng(), arc.endAng() - Wrapped(arc.endAng() - target));
}

bool Usable(const KyGePoint3d& a, const KyGePoint3d& b) { return a.distanceTo(b) > 1e-10; }

// Whether the line end lies on one of the arc's ends already (1e-9): the crossing of the
// line with the circle is that very point.
bool Meets(const KyGePoint3d& lineEnd, const KyGeCircArc3d& arc) {
  return IsEqualPointTol(lineEnd, arc.startPoint(), 1e-9) || IsEqualPointTol(lineEnd, arc.endPoint(), 1e-9);
}

// A polyline under construction: one bulge per point, for the segment that starts there.
struct Outline {
  KyrArray<KyGePoint3d, const KyGePoint3d&> points;
  KyrArray<double, double> bulges;

  void Add(const KyGePoint3d& p) {
    points.Add(p);
    bulges.Add(0.0);
  }
  const KyGePoint3d& Last() const { return points[points.GetSize() - 1]; }
  void SetLastBulge(double bulge) { bulges[bulges.GetSize() - 1] = bulge; }
  // Closed about the pipe's own normal, about which its rows' bulges turn: an outline about +Z
  // of a pipe whose normal is -Z would bulge every bend and end the wrong way.
  kyrPline3d Closed(const KyGeVector3d& normal) const {
    kyrPline3d pline;
    pline.set(points, bulges, normal.isZeroLength() ? KyGeVector3d::kZAxis : normal.normal(), true);
    return pline;
  }
};

// The two cone points beyond an outer contour end O of one side: the end of the slant
// and the end of the shoulder (on the face across the cone end). u points out of the
// pipe, w across it towards that side.
void ConeSide(const KyGePoint3d& o, const KyGeVector3d& u, const KyGeVector3d& w, double slant, double wall,
              KyGePoint3d& outer, KyGePoint3d& face) {
  outer = o + (u * kCos33 + w * kSin33) * slant;
  face = outer + (u * kCos57 - w * kSin57) * (0.77 * wall);
}

KyrEntityGeometry Line(const KyGePoint3d& a, const KyGePoint3d& b, DWORD attributes) {
  KyrEntityGeometry item;
  item.setColor(kItemColour);
  item.setAttributes(attributes);
  item.setLine(a, b);
  return item;
}

bool LineOrArc(const KyrEntityGeometry& item) {
  return item.getType() == KYRGEOM_LINE || item.getType() == KYRGEOM_ARC;
}

bool FiniteItem(const KyrEntityGeometry& item) {
  KyGeCircArc3d arc;
  kyrHatch hatch;
  kyrPline3d pline;
  if (item.getArc(arc))
    return Finite(arc.center()) && std::isfinite(arc.radius()) && Finite(arc.startPoint()) && Finite(arc.endPoint());
  if (item.getHatch(hatch))
    pline = hatch.boundary();
  else if (!item.getPolyline(pline))
    return Finite(StartOf(item)) && Finite(EndOf(item));
  for (int i = 0; i < pline.numVerts(); ++i)
    if (!Finite(pline.vertexAt(i)) || !std::isfinite(pline.bulgeAt(i)))
      return false;
  return true;
}

} // namespace

bool CManipulationTools::PlanPathUsable(int items) const {
  const int n = m_sections.GetSize();
  return n >= 2 && n % 2 == 0 && items == n - 1;
}

// ---------------------------------------------------------------------------------
// Contours

HRESULT CManipulationTools::BuildOffsetContour(double angle, double distance, const kyrGeomEntArray& axis,
                                               kyrGeomEntArray& contour) {
  // The items of an earlier contour in the array are assigned over rather than destroyed
  // and made anew; a refusal leaves it empty. Handed the axis itself, there is no axis
  // left to offset.
  if (&contour == &axis)
    contour.SetSize(0, -1);
  if (IsNearlyEqual(angle, 0.0, 1e-4) || IsNearlyEqual(distance, 0.0, 1e-4) || m_sections.GetSize() < 2) {
    contour.SetSize(0, -1);
    return E_INVALIDARG;
  }
  int count = axis.GetSize();
  if (count >= 2 && axis[count - 1].getType() == KYRGEOM_POINT)
    --count;
  if (!PlanPathUsable(count)) {
    contour.SetSize(0, -1);
    return E_FAIL;
  }

  bool movedLine = false;
  KyGePoint3d lineEnd;
  // Sets item k to curve k moved sideways.
  const auto addMoved = [&](int k) {
    KyrEntityGeometry& item = contour[k];
    item = axis[k];
    item.setAttributes(kContourAttributes);
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (item.getLine(a, b)) {
      const KyGeVector3d side = Turned((b - a).normal(), angle, m_planeNormal) * distance;
      item.setLine(a + side, b + side);
      lineEnd = b + side;
      movedLine = true;
    } else if (item.getArc(arc)) {
      const double r = arc.radius();
      // Without a line before it the arc's turning sense tells the side of its centre.
      const bool outside =
          movedLine ? lineEnd.distanceTo(arc.center()) >= r : (m_sections[k].bulge > 0.0) != (angle > 0.0);
      arc.setRadius(outside ? r + distance : std::max(1e-4, r - distance));
      item.setArc(arc);
    }
  };

  contour.SetSize(count, count);
  addMoved(0);
  for (int i = 0; i + 1 < count; ++i) {
    addMoved(i + 1);
    KyrEntityGeometry& prev = contour[i];
    KyrEntityGeometry& next = contour[i + 1];
    const int prevType = prev.getType();
    const int nextType = next.getType();
    KyGePoint3d a1, b1, a2, b2, x;
    KyGeCircArc3d arc;
    if (prevType == KYRGEOM_LINE && nextType == KYRGEOM_LINE) {
      prev.getLine(a1, b1);
      next.getLine(a2, b2);
      if (Usable(a1, b1) && Usable(a2, b2) && IntersectLines(a1, b1, a2, b2, x, 0)) {
        prev.setLine(a1, x);
        next.setLine(x, b2);
      }
    } else if (prevType == KYRGEOM_LINE && nextType == KYRGEOM_ARC) {
      prev.getLine(a1, b1);
      next.getArc(arc);
      // An offset of a tangent joint still meets: nothing to trim.
      if (!Meets(b1, arc) && Usable(a1, b1) && IntersectArcLine(arc, false, a1, b1, x, 0)) {
        prev.setLine(a1, x);
        MoveArcEndTo(arc, x);
        next.setArc(arc);
      }
    } else if (prevType == KYRGEOM_ARC && nextType == KYRGEOM_LINE) {
      prev.getArc(arc);
      next.getLine(a2, b2);
      if (!Meets(a2, arc) && Usable(a2, b2) && IntersectArcLine(arc, true, a2, b2, x, 0)) {
        MoveArcEndTo(arc, x);
        prev.setArc(arc);
        next.setLine(x, b2);
      }
    }
  }
  if (m_selFirst >= 0)
    for (int i = m_selFirst; i < m_selFirst + m_selCount && i < contour.GetSize(); ++i)
      contour[i].setColor(static_cast<DWORD>(PipeDisplaySettings.previewColor));
  return S_OK;
}

// ---------------------------------------------------------------------------------
// End faces

HRESULT CManipulationTools::BuildEndFace(bool atStart, bool shortForm, const kyrGeomEntArray& axis,
                                         kyrGeomEntArray& curves) {
  curves.SetSize(0, -1);
  const int n = m_sections.GetSize();
  if (n < 2 || axis.GetSize() == 0)
    return 1;
  if (!PlanPathUsable(axis.GetSize()))
    return E_FAIL;
  KyGePoint3d a, b;
  if (!axis[atStart ? 0 : n - 2].getLine(a, b))
    return S_OK;
  if (m_viewMode == 1 && (AlongZCode(m_startCode) || AlongZCode(m_endCode)))
    m_viewMode = 0; // a pipe that leaves the plane shows no cut walls

  const int code = atStart ? m_startCode : m_endCode;
  const KyGePoint3d p = atStart ? a : b;
  const KyGeVector3d u = atStart ? (a - b).normal() : (b - a).normal();
  const KyGeVector3d w1 = Turned(atStart ? -u : u, kHalfPi, m_planeNormal); // towards side 1
  const double half = m_diameter / 2;
  const double innerHalf = half - m_wall;
  const KyGePoint3d o1 = p + w1 * half;
  const KyGePoint3d o2 = p - w1 * half;

  if (code == 2) {
    if (!shortForm)
      curves.Add(Line(p, p + u * m_coneLength, kAxisAttributes));
    KyGePoint3d c1, c2, c3, c4;
    ConeSide(o1, u, w1, m_coneSlant, m_wall, c1, c2);
    ConeSide(o2, u, -w1, m_coneSlant, m_wall, c4, c3);
    curves.Add(Line(o1, c1, kContourAttributes));
    curves.Add(Line(c1, c2, kContourAttributes));
    curves.Add(Line(c2, c3, kContourAttributes));
    curves.Add(Line(c3, c4, kContourAttributes));
    curves.Add(Line(c4, o2, kContourAttributes));
    if (m_viewMode == 1 && !shortForm) {
      const KyGePoint3d i1 = p + w1 * innerHalf;
      const KyGePoint3d i2 = p - w1 * innerHalf;
      KyGePoint3d t1, t2;
      if (!IntersectLines(c2, c2 + (u * kCos37 + w1 * kSin37), i1, i1 + u, t1, 0) ||
          !IntersectLines(c3, c3 + (u * kCos37 - w1 * kSin37), i2, i2 + u, t2, 0))
        return 1;
      curves.Add(Line(c2, t1, kContourAttributes));
      curves.Add(Line(t1, t2, kContourAttributes));
      curves.Add(Line(t2, c3, kContourAttributes));
      curves.Add(Line(i1, t1, kContourAttributes));
      curves.Add(Line(i2, t2, kContourAttributes));
    }
  } else if (AlongZCode(code)) {
    KyGeCircArc3d arc;
    KyGe::ErrorCondition error = KyGe::kOk;
    const KyGePoint3d middle = p + u * half;
    arc.set(o1, middle, o2, error);
    if (error != KyGe::kOk)
      return E_FAIL;
    if (arc.normal().isEqualTo(-KyGeVector3d::kZAxis, KyGeTol(1e-4, 1e-4)))
      arc.set(o2, middle, o1, error);
    if (error != KyGe::kOk)
      return E_FAIL;
    KyrEntityGeometry item;
    item.setColor(kItemColour);
    item.setAttributes(kContourAttributes);
    item.setArc(arc);
    curves.Add(item);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------------
// Walls and outline

namespace {

// The contour forward from its first point, into the outline: every item's end with the
// bulge of its plan row (an arc stored the other way round is walked from its end).
void WalkForward(const kyrGeomEntArray& contour, const KyrArray<PathArcVertex>& rows, Outline& out, bool first) {
  if (first)
    out.Add(StartOf(contour[0]));
  for (int i = 0; i < contour.GetSize(); ++i) {
    KyGeCircArc3d arc;
    if (contour[i].getArc(arc)) {
      KyGePoint3d next = arc.endPoint();
      if (IsEqualPointTol(next, out.Last(), 1e-4))
        next = arc.startPoint();
      out.SetLastBulge(rows[i].bulge);
      out.Add(next);
    } else {
      out.Add(EndOf(contour[i]));
    }
  }
}

// The contour backward from its last point, arcs with their bulges negated.
void WalkBackward(const kyrGeomEntArray& contour, const KyrArray<PathArcVertex>& rows, Outline& out) {
  out.Add(EndOf(contour[contour.GetSize() - 1]));
  for (int i = contour.GetSize() - 1; i >= 0; --i) {
    KyGeCircArc3d arc;
    if (contour[i].getArc(arc)) {
      KyGePoint3d next = arc.startPoint();
      if (IsEqualPointTol(next, out.Last(), 1e-4))
        next = arc.endPoint();
      out.SetLastBulge(-rows[i].bulge);
      out.Add(next);
    } else {
      out.Add(StartOf(contour[i]));
    }
  }
}

bool AllLinesOrArcs(const kyrGeomEntArray& list) {
  for (int i = 0; i < list.GetSize(); ++i)
    if (!LineOrArc(list[i]))
      return false;
  return true;
}

} // namespace

HRESULT CManipulationTools::BuildWallSection(int side, const kyrGeomEntArray& outer, const kyrGeomEntArray& inner,
                                             kyrPline3d& wall) {
  if (m_viewMode != 1 || AlongZCode(m_startCode) || AlongZCode(m_endCode))
    return S_OK;
  if (outer.GetSize() != inner.GetSize() || !PlanPathUsable(outer.GetSize()) || !AllLinesOrArcs(outer) ||
      !AllLinesOrArcs(inner))
    return E_FAIL;
  const int last = outer.GetSize() - 1;
  const double s = side == 1 ? 1.0 : -1.0;
  Outline out;
  WalkForward(outer, m_sections, out, true);
  if (m_endCode == 2) {
    KyGePoint3d a, b, ia, ib;
    if (!outer[last].getLine(a, b) || !inner[last].getLine(ia, ib))
      return 1;
    const KyGeVector3d u = (b - a).normal();
    const KyGeVector3d w = Turned(u, kHalfPi, m_planeNormal) * s;
    KyGePoint3d slantEnd, face, seat;
    ConeSide(b, u, w, m_coneSlant, m_wall, slantEnd, face);
    if (!IntersectLines(face, face + (u * kCos37 + w * kSin37), ia, ib, seat, 0))
      return 1;
    out.Add(slantEnd);
    out.Add(face);
    out.Add(seat);
  }
  WalkBackward(inner, m_sections, out);
  if (m_startCode == 2) {
    KyGePoint3d a, b, ia, ib;
    if (!outer[0].getLine(a, b) || !inner[0].getLine(ia, ib))
      return 1;
    const KyGeVector3d u = (a - b).normal();
    const KyGeVector3d w = Turned(-u, kHalfPi, m_planeNormal) * s;
    KyGePoint3d slantEnd, face, seat;
    ConeSide(a, u, w, m_coneSlant, m_wall, slantEnd, face);
    if (!IntersectLines(face, face + (u * kCos37 + w * kSin37), ia, ib, seat, 0))
      return 1;
    out.Add(seat);
    out.Add(face);
    out.Add(slantEnd);
  }
  wall = out.Closed(m_planeNormal);
  return S_OK;
}

HRESULT CManipulationTools::BuildFillContour(const kyrGeomEntArray& side1, const kyrGeomEntArray& side2,
                                             kyrPline3d& outline) {
  if (side1.GetSize() != side2.GetSize() || !PlanPathUsable(side1.GetSize()) || !AllLinesOrArcs(side1) ||
      !AllLinesOrArcs(side2))
    return E_FAIL;
  const int last = side1.GetSize() - 1;
  Outline out;
  WalkForward(side1, m_sections, out, true);
  if (m_endCode == 2) {
    KyGePoint3d a, b, a2, b2;
    if (!side1[last].getLine(a, b) || !side2[last].getLine(a2, b2))
      return 1;
    const KyGeVector3d u = (b - a).normal();
    const KyGeVector3d w1 = Turned(u, kHalfPi, m_planeNormal);
    KyGePoint3d c1, c2, c3, c4;
    ConeSide(b, u, w1, m_coneSlant, m_wall, c1, c2);
    ConeSide(b2, u, -w1, m_coneSlant, m_wall, c4, c3);
    out.Add(c1);
    out.Add(c2);
    out.Add(c3);
    out.Add(c4);
  } else if (AlongZCode(m_endCode)) {
    out.SetLastBulge(-1.0); // half circle across an end that leaves the plane
  }
  WalkBackward(side2, m_sections, out);
  if (m_startCode == 2) {
    KyGePoint3d a, b, a2, b2;
    if (!side1[0].getLine(a, b) || !side2[0].getLine(a2, b2))
      return 1;
    const KyGeVector3d u = (a - b).normal();
    const KyGeVector3d w1 = Turned(-u, kHalfPi, m_planeNormal);
    KyGePoint3d c1, c2, c3, c4;
    ConeSide(a, u, w1, m_coneSlant, m_wall, c1, c2);
    ConeSide(a2, u, -w1, m_coneSlant, m_wall, c4, c3);
    out.Add(c4);
    out.Add(c3);
    out.Add(c2);
    out.Add(c1);
  } else if (AlongZCode(m_startCode)) {
    out.SetLastBulge(-1.0);
  }
  outline = out.Closed(m_planeNormal);
  return S_OK;
}

// ---------------------------------------------------------------------------------
// The drawing

HRESULT CManipulationTools::BuildPipeDrawing(int /*flag: the same drawing either way*/) {
  if (!m_pPipe)
    return E_POINTER;
  kyrGeomEntArray axis;
  const HRESULT built = BuildAxisCurves(axis);
  ERRRET(built);
  if (built != S_OK || axis.GetSize() == 0)
    return 1;

  // Cone ends: the fitting takes the last m_coneLength of the pipe, so the drawn axis
  // stops short of the end by as much (a straight shorter than that is first moved
  // outwards, so that the cut never runs past the other end of the line).
  KyGePoint3d a, b;
  if (m_startCode == 2 && axis[0].getLine(a, b) && Usable(a, b)) {
    const KyGeVector3d d = (b - a).normal();
    if (m_coneLength >= a.distanceTo(b))
      b = b + d * m_coneLength;
    axis[0].setLine(a + d * m_coneLength, b);
  }
  const int lastCurve = axis.GetSize() - 1;
  if (m_endCode == 2 && axis[lastCurve].getLine(a, b) && Usable(a, b)) {
    const KyGeVector3d d = (b - a).normal();
    if (m_coneLength >= a.distanceTo(b))
      a = a - d * m_coneLength;
    axis[lastCurve].setLine(a, b - d * m_coneLength);
  }

  const double half = m_diameter / 2;
  const double innerHalf = half - m_wall;
  DrawingPieces& work = m_drawing;
  // The contours keep their lines and arcs for the next drawing to assign over; the
  // faces and the hatches (which share their boundaries with the pipe's lists) are
  // emptied on every way out, their blocks kept.
  struct Emptied {
    DrawingPieces& pieces;
    ~Emptied() {
      for (kyrGeomEntArray* piece : {&pieces.startFace, &pieces.endFace, &pieces.hatches})
        piece->SetSize(0, -1);
    }
  } emptied{work};
  kyrGeomEntArray &outer1 = work.outer1, &outer2 = work.outer2, &inner1 = work.inner1, &inner2 = work.inner2,
                  &startFace = work.startFace, &endFace = work.endFace;
  ERRRET(BuildOffsetContour(kHalfPi, half, axis, outer1));
  ERRRET(BuildOffsetContour(-kHalfPi, half, axis, outer2));
  ERRRET(BuildOffsetContour(kHalfPi, innerHalf, axis, inner1));
  ERRRET(BuildOffsetContour(-kHalfPi, innerHalf, axis, inner2));
  ERRRET(BuildEndFace(true, false, axis, startFace));
  ERRRET(BuildEndFace(false, false, axis, endFace));

  const auto hatchItem = [](const kyrPline3d& boundary, double angle, double scale, bool pattern, int tag,
                            kyrGeomEntArray& list) {
    kyrHatch hatch;
    if (!hatch.set(boundary, angle, scale, pattern))
      return;
    KyrEntityGeometry item;
    item.setColor(kItemColour);
    item.setAttributes(kAxisAttributes);
    item.setHatch(hatch);
    item.setIProperty(kHatchTagProperty, tag);
    list.Add(item);
  };
  // The hatches go in front of the rest, the later one first.
  kyrGeomEntArray& hatches = work.hatches;
  if (m_viewMode == 1) {
    kyrPline3d wall1, wall2;
    ERRRET(BuildWallSection(1, outer1, inner1, wall1));
    ERRRET(BuildWallSection(2, outer2, inner2, wall2));
    hatchItem(wall2, kPi / 4, 1.0, true, kTagWall2, hatches);
    hatchItem(wall1, kPi / 4, 1.0, true, kTagWall1, hatches);
  }
  kyrPline3d outlinePolyline;
  ERRRET(BuildFillContour(outer1, outer2, outlinePolyline));
  if (m_viewMode == 2)
    hatchItem(outlinePolyline, 0.0, 0.0, false, kTagFill, hatches);

  KyrEntityGeometry outline;
  outline.setColor(kItemColour);
  outline.setAttributes(kContourAttributes);
  outline.setPolyline(outlinePolyline);

  // The drawing in its final order, as pieces: it is put together only in the pipe's own
  // list, once everything has passed the check.
  const bool inner = m_viewMode == 1;
  const kyrGeomEntArray* pieces[] = {
      &hatches, &axis, &outer1, &outer2, &startFace, &endFace, inner ? &inner1 : nullptr, inner ? &inner2 : nullptr};

  // Every item is checked and each bad one reported before the verdict: a drawing with
  // a coordinate that is not a number never reaches the pipe.
  bool finite = FiniteItem(outline);
  int index = 0;
  for (const kyrGeomEntArray* piece : pieces) {
    for (int i = 0; piece && i < piece->GetSize(); ++i, ++index) {
      const KyrEntityGeometry& item = (*piece)[i];
      const int type = item.getType();
      if (type != KYRGEOM_LINE && type != KYRGEOM_ARC && type != KYRGEOM_HATCH && type != KYRGEOM_POLYLINE) {
        Trace("Found not Line, Arc or Hatch!", __LINE__);
        return 1;
      }
      if (!FiniteItem(item)) {
        char text[96];
        std::snprintf(text, sizeof text, "%s : %d - %s", "Found not initialized KYRGeometryObject!", index,
                      type == KYRGEOM_LINE  ? "Line"
                      : type == KYRGEOM_ARC ? "Arc"
                                            : "Hatch");
        Trace(text, __LINE__);
        finite = false;
      }
    }
  }
  ERRRET_IF(!finite, E_FAIL);

  KyrArray<KyGePoint3d> grips;
  ERRRET(CollectGripPoints(grips));

  // Hand-over, in the host's order: grips, both geometry lists, the update, the outline,
  // the binding of the items to the pipe, the flags. Both lists keep their storage and
  // the new drawing is assigned over the old one's items: a redrawn pipe has about as
  // many as before, and nothing is destroyed and made anew.
  m_pPipe->getGripPoints() = grips;
  kyrGeomEntArray& entityGeometry = m_pPipe->getEntityGeometry();
  entityGeometry.SetSize(index, index);
  int at = 0;
  for (const kyrGeomEntArray* piece : pieces)
    if (piece) {
      KyrCopyElements(entityGeometry.GetData() + at, piece->GetData(), piece->GetSize());
      at += piece->GetSize();
    }
  kyrGeomEntArray& own = m_pPipe->getGeometry();
  own.SetSize(index, index);
  KyrCopyElements(own.GetData(), entityGeometry.GetData(), index);
  m_pPipe->update(-1);
  m_pPipe->getOutlines().Add(outline);
  MComQIPtr<IKyObject, &IID_IKyObject> object(static_cast<IKyPartObject*>(m_pPipe));
  if (gpKyObjManager)
    gpKyObjManager->bindObjectId(own, object);
  m_pPipe->getFlags() |= 0x2041;
  return S_OK;
}

// ---------------------------------------------------------------------------------
// Grips

HRESULT CManipulationTools::CollectGripPoints(KyrArray<KyGePoint3d>& grips) {
  grips.RemoveAll();
  const int n = m_sections.GetSize();
  // A bend takes two rows: an odd count is a damaged path whose rows cannot be paired.
  if (n == 0 || n % 2 != 0)
    return E_FAIL;
  const auto point = [&](int i) { return KyGePoint3d(m_sections[i].x, m_sections[i].y, m_sections[i].z); };
  if (n == 2)
    return S_OK;
  grips.Add(point(1));
  if (n == 4) {
    grips.Add(point(2));
    return S_OK;
  }
  for (int i = 2; i < n - 3; ++i) {
    if (!IsNearlyEqual(m_sections[i].bulge, 0.0, 1e-4))
      continue;
    if (i > 2)
      grips.Add(point(i));
    grips.Add(MidPoint(point(i), point(i + 1)));
    if (i + 2 < n - 2)
      grips.Add(point(i + 1));
  }
  grips.Add(point(n - 2));
  return S_OK;
}

HRESULT CManipulationTools::LocateGripPoint(int grip, int& straight, int& kind) {
  KyrArray<KyGePoint3d> grips;
  ERRRET(CollectGripPoints(grips));
  if (grip < 0 || grip >= grips.GetSize())
    return E_INVALIDARG;
  const KyGePoint3d g = grips[grip];
  const bool lastGrip = grip == grips.GetSize() - 1;
  const int n = m_sections.GetSize();
  for (int e = 0; e + 1 < n; ++e) {
    const PathArcVertex& r0 = m_sections[e];
    const PathArcVertex& r1 = m_sections[e + 1];
    const KyGePoint3d p0(r0.x, r0.y, r0.z), p1(r1.x, r1.y, r1.z);
    const KyGePoint3d middle = MidPoint(p0, p1);
    if (IsEqualPointTol(p0, g, 1e-4)) {
      const bool straightRow = IsNearlyEqual(r0.bulge, 0.0, 1e-4);
      straight = straightRow ? e : e - 1;
      kind = straightRow ? 0 : 2;
      return S_OK;
    }
    if (IsEqualPointTol(p1, g, 1e-4)) {
      if (IsNearlyEqual(r1.bulge, 0.0, 1e-4)) {
        straight = lastGrip ? e + 2 : e + 1;
        kind = 0;
      } else {
        straight = e;
        kind = 2;
      }
      return S_OK;
    }
    if (IsEqualPointTol(middle, g, 1e-4)) {
      straight = e;
      kind = 1;
      return S_OK;
    }
  }
  return E_FAIL;
}
