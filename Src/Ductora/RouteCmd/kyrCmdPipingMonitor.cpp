// The routing command's input monitor: on every cursor move of a pick it finds, by routing
// mode, what the user points at (a route point, a segment, a plane, a dimension, a fitting
// marker), decides whether a click there would be taken, keeps what it found and redraws the
// preview. It only edits the existing preview items and redraws once.
#include "RouteCmd/kyrCmdPiping.h"

#include "PipeSettings.h"
#include "PipeTools/PipeGeometry.h"

#include <KyManagers.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdio>

namespace {

// Serves as slack for distances and, in MonitorBendPoint, for an angle in radians, so changing it
// moves the tie between two ends, the smallest usable snap step, the limits on a branch and the
// test for a straight joint together.
constexpr double kTol = 1e-4;
constexpr double kSphereRadius = 10.0;
// Half the drawn length: an axis line runs 5000 to each side of the moved point, 10000 in all.
constexpr double kAxisHalfLength = 5000.0;
constexpr double kBranchOffset = 50.0;

bool Finite(double v) { return std::isfinite(v); }
bool Finite(const KyGePoint3d& p) { return Finite(p.x) && Finite(p.y) && Finite(p.z); }

double Length(const KyGeVector3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A vector that is too short or not finite comes back as exactly zero instead of being divided.
// Callers rely on this and test the length of the result against 0.0 to learn whether there is a
// direction at all.
KyGeVector3d Unit(const KyGeVector3d& v) {
  const double length = Length(v);
  // Written as a negated comparison so that a NaN length also lands here.
  if (!(length > 1e-12) || !Finite(length))
    return KyGeVector3d(0.0, 0.0, 0.0);
  return v * (1.0 / length);
}

// Treats the line as endless both ways, so a plane behind the origin is met too. The direction
// need not be of unit length. From z = 10 along (0,0,-1) to the plane z = 0 with normal +Z, along
// is -1, the other product is -10, the factor is 10 and the hit lies at z = 0.
bool MeetPlane(const KyGePoint3d& origin, const KyGeVector3d& direction, const KyGePoint3d& planeOrigin,
               const KyGeVector3d& normal, KyGePoint3d& at) {
  const KyGeVector3d n = Unit(normal);
  const double along = direction.dotProduct(n);
  // A line parallel to the plane, or a zero normal, gives no usable divisor; the output point is
  // then left untouched.
  if (std::fabs(along) < 1e-12)
    return false;
  at = origin + direction * ((planeOrigin - origin).dotProduct(n) / along);
  return Finite(at);
}

// The display settings' snap of a distance: truncated to whole steps.
double Snap(double d) {
  const double step = PipeDisplaySettings.routingStep;
  // A step no larger than kTol, or NaN, counts as no snapping, which also keeps zero out of the
  // division below.
  if (!PipeDisplaySettings.routingSwitch || !(step > kTol))
    return d;
  // Truncation works towards zero on both sides: with a step of 5, 12.7 gives 10, -12.7 gives -10
  // and 3 gives 0.
  return std::trunc(d / step) * step;
}

// The format must hold exactly one conversion for a double. A text longer than 63 characters is
// cut to fit the buffer, and the characters are widened one by one, which suits plain digits, sign
// and point.
KyrStringW Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  KyrStringW out;
  for (const char* p = text; *p; ++p)
    out += static_cast<WCHAR>(*p);
  return out;
}

// Where the cursor's view line meets the line through origin along the unit axis: the cursor
// is carried along the view onto the plane that holds the axis and faces the viewer, then put
// on the axis. False when the axis runs along the view.
bool ProjectThroughView(const KyGePoint3d& cursor, const KyGeVector3d& view, const KyGePoint3d& origin,
                        const KyGeVector3d& axis, KyGePoint3d& at) {
  // The across vector is square to both axis and view, so crossing the axis with it again gives a
  // normal lying in the plane of axis and view. For an axis along X seen along -Z, across is +Y
  // and the normal is +Z.
  const KyGeVector3d across = axis.crossProduct(view);
  const KyGeVector3d normal = Unit(axis.crossProduct(across));
  KyGePoint3d onPlane = cursor;
  if (Length(normal) == 0.0 || !MeetPlane(cursor, view, origin, normal, onPlane))
    return false;
  // The dot product is a signed distance along the axis only because the axis has unit length; a
  // longer axis would scale the result twice.
  at = origin + axis * axis.dotProduct(onPlane - origin);
  return Finite(at);
}

// The moved point's three axis lines, X, Y and Z.
constexpr int kAxisLines[3] = {RPI_AXIS_X, RPI_AXIS_Y, RPI_AXIS_Z};

bool HasKind(const KyRoutePoint& point, int kind) {
  for (int i = 0; i < point.m_fittingKinds.GetSize(); ++i)
    if (point.m_fittingKinds.GetData()[i] == kind)
      return true;
  return false;
}

// A route point free for going on from: no segments, fewer than four straight ones, or one
// arc alone.
bool FreeForContinuation(const KyRouteManager& routes, int id) {
  KyRoutePoint point;
  KyRouteSegmentArray segments;
  if (!routes.GetPointWithSegments(id, point, segments))
    return false;
  int lines = 0, arcs = 0;
  // Whatever is not an arc counts as a straight segment.
  for (int i = 0; i < segments.GetSize(); ++i)
    (segments[i].m_geometry.getType() == KYRGEOM_ARC ? arcs : lines)++;
  // Three straight segments pass and four do not; one arc passes alone, but an arc with a line, or
  // two arcs, is refused.
  return (arcs == 0 && lines < 4) || (arcs == 1 && lines == 0);
}

} // namespace

// What one cursor move hands the monitor, read once: the geometry and host object under the
// cursor, the route item that object draws (when it draws one), the cursor and the view.
struct kyrCmdPiping::MonitorPick {
  // A view vector that is too short falls back to looking down -Z, so the projections still have a
  // direction to work with. The route item and the measuring state are not known here;
  // OnMonitorInput fills them in straight after construction.
  MonitorPick(const PickResult& result, int routingMode)
      : pick(result), mode(routingMode), object(result.m_idObject), hasObject(!kyrIsNullWorkID(object)),
        kind(result.m_geometry.getType()), cursor(result.m_pntCursor),
        view(Length(result.m_vecView) > 1e-12 ? Unit(result.m_vecView) : KyGeVector3d(0, 0, -1)) {}

  // Held by reference, so this object must not outlive the call that was given the pick.
  const PickResult& pick;
  const int mode;
  const kyrWorkID object;
  const bool hasObject;
  const int kind;
  const KyGePoint3d cursor;
  const KyGeVector3d view;
  // Has meaning only while routeObject is true, which is why the handlers ask through
  // RouteItemUnder before reading it.
  RouteGraphicsRef ref;
  bool routeObject = false;
  bool measureDown = false;

  // Whether the object under the cursor draws a route item of that kind.
  bool RouteItemUnder(int itemKind) const { return routeObject && ref.m_nKind == itemKind; }
  // The nearer end of a line, cylinder or cone (the second on a tie) and the direction from
  // the farther to the nearer end; false for other kinds.
  bool NearerEnd(KyGePoint3d& end, KyGeVector3d& direction) const;
  // An arc's start point and its tangent there.
  bool ArcStart(KyGePoint3d& start, KyGeVector3d& tangent) const;
  // Where the view line through the cursor meets a picked plane, and the plane's normal.
  bool PlaneHit(KyGePoint3d& at, KyGeVector3d& normal) const;
};

bool kyrCmdPiping::MonitorPick::NearerEnd(KyGePoint3d& end, KyGeVector3d& direction) const {
  KyGePoint3d ends[2];
  KyGeVector3d axis;
  double r1 = 0.0, r2 = 0.0;
  // The body is empty because the condition itself has already filled both ends.
  if (kind == KYRGEOM_LINE && pick.m_geometry.getLine(ends[0], ends[1])) {
  } else if ((kind == KYRGEOM_CYLINDER && pick.m_geometry.getCylinder(ends[0], axis, r1)) ||
             (kind == KYRGEOM_CONE && pick.m_geometry.getCone(ends[0], axis, r1, r2))) {
    // The axis vector carries the length of the body as well as its direction, so adding it to the
    // base gives the far end.
    ends[1] = ends[0] + axis;
  } else
    return false;
  // Plain distances in space, kept only if the ends cannot both be carried onto the view plane
  // below.
  double d[2] = {ends[0].distanceTo(cursor), ends[1].distanceTo(cursor)};
  KyGePoint3d projected[2];
  // Both ends are moved along the view onto the plane through the cursor, so nearness is judged as
  // the user sees it and depth does not count. Both must succeed, or a flat distance would be
  // compared with one in space.
  if (MeetPlane(ends[0], view, cursor, view, projected[0]) && MeetPlane(ends[1], view, cursor, view, projected[1])) {
    d[0] = projected[0].distanceTo(cursor);
    d[1] = projected[1].distanceTo(cursor);
  }
  // The first end wins only by more than kTol: distances of 5.0 and 5.00005 count as a tie and
  // choose the second.
  const int nearer = d[0] < d[1] - kTol ? 0 : 1;
  end = ends[nearer];
  // Ends that coincide give no direction.
  direction = Unit(ends[nearer] - ends[1 - nearer]);
  return Finite(end);
}

bool kyrCmdPiping::MonitorPick::ArcStart(KyGePoint3d& start, KyGeVector3d& tangent) const {
  KyGeCircArc3d arc;
  if (kind != KYRGEOM_ARC || !pick.m_geometry.getArc(arc))
    return false;
  start = arc.startPoint();
  // Normal crossed with radius gives the direction of counterclockwise travel about the normal:
  // with the centre at the origin, a start at (1,0,0) and normal +Z, the tangent is (0,1,0). The
  // cursor's nearness to either end of the arc plays no part.
  tangent = Unit(Unit(arc.normal()).crossProduct(start - arc.center()));
  return true;
}

bool kyrCmdPiping::MonitorPick::PlaneHit(KyGePoint3d& at, KyGeVector3d& normal) const {
  KyGePoint3d origin;
  if (kind != KYRGEOM_FACE || !pick.m_geometry.getPlane(origin, normal))
    return false;
  // The normal is made unit before the intersection, so it is filled in even when the view runs
  // along the plane and the method returns false.
  normal = Unit(normal);
  return MeetPlane(cursor, view, origin, normal, at);
}

// Each of the two ids flips its flag in the state even when there is no wizard; with one, the
// button's check mark is set from the new flag before the display is toggled.
bool kyrCmdPiping::OnMonitorCommand(int id) {
  if (id == 1645) {
    m_state.m_bShowAllUcs = m_state.m_bShowAllUcs ? 0 : 1;
    if (m_pWizard) {
      m_pWizard->SetButtonChecked(1645, m_state.m_bShowAllUcs != 0);
      m_pWizard->ToggleShowAllUcs();
    }
  } else if (id == 1658) {
    m_state.m_bShowAllDimensions = m_state.m_bShowAllDimensions ? 0 : 1;
    if (m_pWizard) {
      m_pWizard->SetButtonChecked(1658, m_state.m_bShowAllDimensions != 0);
      m_pWizard->ToggleShowAllDimensions();
    }
  }
  // The result is false for the handled ids as well, so a caller cannot tell from it whether the
  // command was taken here.
  return false;
}

// The order of tests matters: glyph first, then reach, then the handler for the mode. Modes 7 and
// 10 and an unknown mode leave the accept flag as the caller set it, and so does mode 5 when its
// start is kept; most other handlers begin by clearing it.
void kyrCmdPiping::OnMonitorInput(PickResult* pick, BYTE* accept) {
  if (!pick || !accept)
    return;
  // A hovered glyph takes the move whole: the click is accepted, and neither the reach test nor
  // the mode's handler runs.
  if (HoverUcsGlyph(pick->m_idObject)) {
    *accept = 1;
    return;
  }
  // A point beyond the drawing's reach is no place for a route, as it is none for a pipe: the
  // pick is refused and nothing follows it (a start at 1e30 made an empty route).
  if (!WithinDrawingReach(pick->m_pntCursor) || !WithinDrawingReach(pick->m_pntPick)) {
    *accept = 0;
    return;
  }
  MonitorPick in(*pick, m_state.m_nMode);
  in.routeObject = in.hasObject && m_routeManager.FindObjectByGraphics(in.object, in.ref);
  // True only when a wizard exists, so the handlers may call its GetPopupValue under this flag
  // without testing the pointer again.
  in.measureDown = m_pWizard && m_pWizard->IsMeasureDown();

  switch (in.mode) {
  case 5:
    // A refused start returns before the redraw, with the previous start restored.
    if (!MonitorRouteStart(in)) {
      *accept = 0;
      return;
    }
    break;
  case 6:
  case 12:
  case 14:
    // False here means there is no new candidate to show, so the redraw is skipped too.
    if (!MonitorNextSegment(in, *accept))
      return;
    break;
  case 7: MonitorPassPoint(in); break;
  case 8: MonitorMoveAlongAxis(in, *accept); break;
  case 9: MonitorPassPlane(in, *accept); break;
  case 10: MonitorPlaneOffset(in); break;
  case 11: MonitorTargetPlane(in, *accept); break;
  case 13:
  case 22: MonitorBranchPoint(in, *accept); break;
  case 15:
  case 27: MonitorRoutePoint(in, *accept); break;
  case 19:
  case 20:
  case 21:
    // The current-segment preview is redrawn on its own.
    MonitorShapeEdit(in, *accept);
    return;
  case 28: MonitorDimension(in, *accept); break;
  case 30:
  case 31:
  case 32:
  case 33:
  case 34: MonitorFittingMarker(in, *accept); break;
  case 35: MonitorPlacedFitting(in, *accept); break;
  default: return;
  }
  // The single redraw shared by the modes that break out of the switch; handlers should change
  // preview items and leave the update to this line.
  if (m_pPreview)
    m_pPreview->update(0, 1);
}

// The item array is indexed by the bare item number but the ids by that number plus the first item
// id. Testing the item first keeps a stored id from matching when its item does not exist.
bool kyrCmdPiping::IsPreviewItem(const kyrWorkID& object, int item) const {
  return !kyrIsNullWorkID(object) && m_previewItems[item] && object == m_previewIds[kRoutePreviewFirstItemId + item];
}

bool kyrCmdPiping::HoverUcsGlyph(const kyrWorkID& object) {
  // Cleared before the search, so moving off a glyph forgets it at once.
  m_idHoveredGlyph = kyrWorkID();
  for (int item :
       {RPI_UCS_ARROW_X, RPI_UCS_ARROW_Y, RPI_UCS_ARROW_Z, RPI_UCS_SQUARE_XY, RPI_UCS_SQUARE_XZ, RPI_UCS_SQUARE_YZ})
    if (IsPreviewItem(object, item)) {
      m_idHoveredGlyph = object;
      return true;
    }
  return false;
}

bool kyrCmdPiping::MonitorRouteStart(const MonitorPick& in) {
  // The kept start is saved before anything is changed, because the reach can be tested only after
  // the geometry or port has replaced it.
  const KyGePoint3d startBefore = m_startPoint;
  const KyGeVector3d directionBefore = m_startDirection;
  const bool knownBefore = m_bStartDirectionKnown;
  const auto touchBefore = m_startTouch; // the port the kept start is connected to
  // The direction has to be found anew on each move. When none is found, m_startDirection may
  // still hold an old value, so readers must go by this flag.
  m_bStartDirectionKnown = false;
  KyGePoint3d at;
  KyGeVector3d direction;
  bool shown = true;
  if (in.kind == KYRGEOM_NONE) {
    m_startPoint = in.cursor;
  } else if (in.kind == KYRGEOM_POINT && in.pick.m_geometry.getPoint(at)) {
    m_startPoint = at;
    KyGeVector3d given;
    // A point has no direction of its own; one is taken from the assembly only if the call
    // succeeds and the vector is not zero.
    if (in.hasObject && m_p3dAssembly && m_p3dAssembly->getObjectDirection(in.object, &given) == S_OK &&
        Length(Unit(given)) > 0.0) {
      m_startDirection = Unit(given);
      m_bStartDirectionKnown = true;
    }
  } else if (in.NearerEnd(at, direction) || in.ArcStart(at, direction) || in.PlaneHit(at, direction)) {
    m_startPoint = at;
    m_startDirection = direction;
    // A line whose ends coincide still gives a start point, just without a direction.
    m_bStartDirectionKnown = Length(direction) > 0.0;
  } else
    shown = false;
  // Comes after the geometry so that a touched port overrides both the point and the direction
  // found above.
  if (shown && TestTouchObject(in.object, m_startPoint)) {
    m_startPoint = m_startTouch.point;
    m_startDirection = m_startTouch.direction;
    m_bStartDirectionKnown = true;
  }
  // A start taken from picked geometry or a touched port beyond the reach is refused as a picked
  // point there is: the start, and the port it touches, stay as they were.
  if (shown && !WithinDrawingReach(m_startPoint)) {
    m_startPoint = startBefore;
    m_startDirection = directionBefore;
    m_bStartDirectionKnown = knownBefore;
    m_startTouch = touchBefore;
    return false;
  }
  // Ctrl held down turns the start round, except at a port, whose direction is fixed. A known
  // direction was set afresh during this move, so holding the key does not flip it back and forth.
  if (m_bStartDirectionKnown && GetKeyState(VK_CONTROL) < 0 && kyrIsNullWorkID(m_startTouch.object))
    m_startDirection = -m_startDirection;
  ShowPointPreview(shown, false);
  return true;
}

bool kyrCmdPiping::MonitorNextSegment(const MonitorPick& in, BYTE& accept) {
  // In mode 6 the route's own points, lines and arcs are no target for the next segment; modes 12
  // and 14 let them through to the computation.
  if (in.mode == 6 &&
      (in.RouteItemUnder(KYRGEOM_POINT) || in.RouteItemUnder(KYRGEOM_LINE) || in.RouteItemUnder(KYRGEOM_ARC))) {
    accept = 0;
    return false;
  }
  return ComputeNextSegment(in.cursor, in.view, in.object);
}

void kyrCmdPiping::MonitorPassPoint(const MonitorPick& in) {
  // Both flags are earned again on every move. On a miss the old target stays stored, and
  // ShowMoveTarget hides it by the first flag.
  m_bPickValid = 0;
  m_bRoutePointPicked = 0;
  KyGePoint3d at;
  KyGeVector3d direction(1, 0, 0);
  // A point whose object gives no direction keeps the default of +X.
  if (in.kind == KYRGEOM_POINT && in.hasObject && in.pick.m_geometry.getPoint(at)) {
    KyGeVector3d given;
    if (m_p3dAssembly && m_p3dAssembly->getObjectDirection(in.object, &given) == S_OK && Length(Unit(given)) > 0.0)
      direction = Unit(given);
    m_bPickValid = 1;
  } else if (in.ArcStart(at, direction) || in.PlaneHit(at, direction) ||
             ((in.kind == KYRGEOM_CYLINDER || in.kind == KYRGEOM_CONE) && in.NearerEnd(at, direction))) {
    m_bPickValid = 1;
  } else if (in.RouteItemUnder(KYRGEOM_POINT) && in.ref.m_nObject != m_state.m_nCurrentPoint &&
             FreeForContinuation(m_routeManager, in.ref.m_nObject)) {
    KyRoutePoint point;
    m_routeManager.GetPoint(in.ref.m_nObject, point);
    point.m_geometry.getPoint(at);
    m_state.m_nPickedPoint = in.ref.m_nObject;
    m_bPickValid = 1;
    m_bRoutePointPicked = 1;
    // A route point brings a full set of three axes. Other targets set only the first, which is
    // why three lines are shown for the one and a single line for the rest.
    m_moveAxes[0] = point.m_xAxis;
    m_moveAxes[1] = point.m_yAxis;
    m_moveAxes[2] = point.m_zAxis;
  }
  if (m_bPickValid) {
    m_moveTarget = at;
    if (!m_bRoutePointPicked)
      m_moveAxes[0] = direction;
  }
  int lineCount = m_bRoutePointPicked ? 3 : 1;
  // A touched port replaces the target and its first axis, and leaves one line even where a route
  // point would have shown three.
  if (m_bPickValid && TestTouchObject(in.object, m_moveTarget)) {
    m_moveTarget = m_targetTouch.point;
    m_moveAxes[0] = m_targetTouch.direction;
    lineCount = 1;
  }
  ShowMoveTarget(lineCount);
}

// The sphere and axis lines are more than decoration: MonitorMoveAlongAxis reads the centre and
// the axis back from these same arrays. The geometry is therefore written even when the items are
// hidden.
void kyrCmdPiping::ShowMoveTarget(int lineCount) {
  if (kyrGeomEntArray* sphere = PreviewArray(RPI_MOVED_SPHERE)) {
    if (sphere->GetSize() != 1)
      sphere->init(1, KYRGEOM_SPHERE);
    (*sphere)[0].setSphere(m_moveTarget, kSphereRadius);
    sphere->setVisible(m_bPickValid != 0);
  }
  for (int i = 0; i < 3; ++i)
    if (kyrGeomEntArray* line = PreviewArray(kAxisLines[i])) {
      if (line->GetSize() != 1)
        line->init(1, KYRGEOM_LINE);
      const KyGeVector3d axis = Unit(m_moveAxes[i]) * kAxisHalfLength;
      (*line)[0].setLine(m_moveTarget - axis, m_moveTarget + axis);
      line->setVisible(m_bPickValid != 0 && i < lineCount);
    }
}

void kyrCmdPiping::MonitorMoveAlongAxis(const MonitorPick& in, BYTE& accept) {
  accept = 0;
  m_bSnapped = 0;
  // With a base plane set no single axis can be chosen, so the move takes the unconstrained branch
  // below.
  if (m_state.m_nBasePlane != 0)
    m_nChosenAxis = 0;
  // Hovering a handle only updates the choice; a chosen axis then stays in force while the cursor
  // moves elsewhere.
  if (in.hasObject)
    MonitorMoveHandle(in, accept);
  if (in.kind == KYRGEOM_POINT)
    accept = 1;
  kyrGeomEntArray* sphere = PreviewArray(RPI_MOVED_SPHERE, false);
  KyGePoint3d centre;
  double radius = 0.0;
  KyGePoint3d a, b;
  kyrGeomEntArray* axisLine = m_nChosenAxis > 0 ? PreviewArray(kAxisLines[m_nChosenAxis - 1], false) : nullptr;
  // Without a chosen axis, or without usable sphere and line geometry to read back, the next
  // segment follows the cursor freely and the measuring display is hidden.
  if (!axisLine || !sphere || sphere->GetSize() < 1 || !(*sphere)[0].getSphere(centre, radius) ||
      axisLine->GetSize() < 1 || !(*axisLine)[0].getLine(a, b) || Length(Unit(b - a)) == 0.0) {
    // The zero vector records that the move is not bound to an axis.
    m_offsetDirection = KyGeVector3d(0.0, 0.0, 0.0);
    if (m_pWizard)
      m_pWizard->ShowForDimension(false);
    ShowBranchPreview(false, false);
    // The candidate's own snap starts clear; the sphere's snap found here stays.
    const BYTE snapped = m_bSnapped;
    ComputeNextSegment(in.cursor, in.view, in.object);
    m_bSnapped = m_bSnapped || snapped;
    return;
  }
  const KyGeVector3d u = Unit(b - a);
  m_offsetDirection = u;
  KyGePoint3d projected;
  if (!ProjectThroughView(in.cursor, in.view, centre, u, projected))
    return;
  double d = centre.distanceTo(projected);
  // The distance is signed: positive towards the line's second end, which ShowMoveTarget puts on
  // the positive side of the axis.
  if ((projected - centre).dotProduct(u) < 0.0)
    d = -d;
  // A typed value is used as it is; only a distance taken from the cursor is snapped.
  if (in.measureDown)
    d = m_pWizard->GetPopupValue();
  else
    d = Snap(d);
  // The minimal straight length keeps the side the user moves to.
  const double shortest = m_routeManager.GetPipelineSettings().m_dMinStraight;
  if (!Finite(d))
    return;
  // Done after the snap, so truncation cannot bring the length back under the minimum: with a
  // minimum of 100, a distance of 30 becomes 100.
  if (std::fabs(d) < shortest)
    d = d < 0.0 ? -shortest : shortest;
  projected = centre + u * d;
  // The measuring lines stand square to both axis and view and are a tenth of the distance long,
  // so a move of 200 draws them 20 away; a negative distance puts them on the other side.
  ShowMoveMeasure(centre, projected, Unit(u.crossProduct(in.view)) * (0.1 * d), d);
  // The point on the axis is passed in place of the cursor, which is what holds the new segment to
  // the chosen axis.
  ComputeNextSegment(projected, in.view, in.object);
}

void kyrCmdPiping::MonitorMoveHandle(const MonitorPick& in, BYTE& accept) {
  const bool onSphere = IsPreviewItem(in.object, RPI_MOVED_SPHERE);
  bool onPlaneSphere = false;
  for (int item : {RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3})
    onPlaneSphere = onPlaneSphere || IsPreviewItem(in.object, item);
  if (m_state.m_nBasePlane != 0) {
    const int choice = m_state.m_nAxisChoice;
    // With a base plane, choices 0 and 4 to 6 accept the plane spheres, while 1 to 3 accept only
    // the moved point's sphere.
    if (((choice == 0 || (choice >= 4 && choice <= 6)) && onPlaneSphere) || (choice >= 1 && choice <= 3 && onSphere))
      accept = 1;
  } else {
    if (onSphere)
      accept = 1;
    for (int i = 0; i < 3; ++i)
      if (IsPreviewItem(in.object, kAxisLines[i])) {
        accept = 1;
        // Stored one-based, so that 0 can mean no axis.
        m_nChosenAxis = i + 1;
      }
  }
  // Touching any sphere drops the chosen axis, even when the sphere is not acceptable for the
  // current choice.
  if (onSphere || onPlaneSphere) {
    m_nChosenAxis = 0;
    if (onSphere && m_state.m_nPickedPoint >= 0)
      m_bSnapped = 1;
  }
}

// Needs the measuring arrays to hold at least two lines and one dimension, since they are indexed
// without a test; keep ShowMarkerPreview ahead of them.
void kyrCmdPiping::ShowMoveMeasure(const KyGePoint3d& centre, const KyGePoint3d& moved, const KyGeVector3d& offset,
                                   double distance) {
  ShowMarkerPreview();
  kyrGeomEntArray& measureLines = *PreviewArray(RPI_MEASURE_LINES);
  measureLines[0].setLine(centre, centre + offset);
  measureLines[1].setLine(moved, moved + offset);
  kyrGeomEntArray& dimensions = *PreviewArray(RPI_MEASURE_DIMENSIONS);
  // One text feeds both the dimension and the wizard's field, so the two show the same rounded
  // number.
  m_popupText = Format("%.1lf", distance);
  dimensions[0].setDimLine(centre + offset, moved + offset, Unit(offset));
  dimensions[0].setDimText(m_popupText);
  dimensions[0].setColor(static_cast<DWORD>(PipeDisplaySettings.routePreviewColor));
  dimensions[0].setDimTextHeight(static_cast<BYTE>(PipeDisplaySettings.routeTextHeight));
  if (m_pWizard) {
    m_pWizard->SetValueText(m_popupText);
    m_pWizard->ShowForDimension(true);
  }
  ShowBranchPreview(true, false);
}

void kyrCmdPiping::MonitorPassPlane(const MonitorPick& in, BYTE& accept) {
  // On a miss only the flag is cleared; the last origin and normal remain but must not be used,
  // and MonitorPlaneOffset checks the flag for that reason.
  m_bPlanePicked = 0;
  accept = 0;
  KyGePoint3d origin;
  KyGeVector3d normal;
  if (in.kind == KYRGEOM_FACE && in.pick.m_geometry.getPlane(origin, normal)) {
    m_planeOrigin = origin;
    m_planeNormal = Unit(normal);
    m_bPlanePicked = 1;
    accept = 1;
  }
}

void kyrCmdPiping::MonitorPlaneOffset(const MonitorPick& in) {
  if (!m_bPlanePicked)
    return;
  double offset = 0.0;
  if (in.measureDown)
    offset = m_pWizard->GetPopupValue();
  else
    offset = Snap((in.cursor - m_planeOrigin).dotProduct(Unit(m_planeNormal)));
  if (!Finite(offset))
    return;
  DrawPlaneGrid(offset, false);
  // While the user is measuring by the popup the field is the source of the value, so it is not
  // written back.
  if (!in.measureDown && m_pWizard) {
    m_popupText = Format("%.3lf", offset);
    m_pWizard->SetValueText(m_popupText);
  }
}

void kyrCmdPiping::MonitorTargetPlane(const MonitorPick& in, BYTE& accept) {
  accept = 0;
  if (in.hasObject) {
    // The target plane itself is not a place to click; its three spheres are, and so is any picked
    // point.
    if (!IsPreviewItem(in.object, RPI_TARGET_PLANE))
      for (int item : {RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3})
        if (IsPreviewItem(in.object, item))
          accept = 1;
  }
  if (in.kind == KYRGEOM_POINT)
    accept = 1;
  // Off these targets nothing is recomputed, and the last candidate stays as it was.
  if (accept)
    ComputeNextSegment(in.cursor, in.view, in.object);
}

void kyrCmdPiping::MonitorBranchPoint(const MonitorPick& in, BYTE& accept) {
  accept = 0;
  if (in.RouteItemUnder(KYRGEOM_LINE)) {
    // The geometry is fetched only when the cursor reaches another segment. If the fetch fails,
    // the remembered id still differs and the test below refuses the click.
    if (in.ref.m_nObject != m_state.m_nPickedSegment) {
      KyRouteSegment segment;
      if (m_routeManager.GetSegment(in.ref.m_nObject, segment)) {
        m_state.m_nPickedSegment = in.ref.m_nObject;
        m_state.m_branchSegment = segment.m_geometry;
      }
    }
    accept = in.ref.m_nObject == m_state.m_nPickedSegment ? 1 : 0;
  }
  KyGePoint3d s, e;
  // Works from the remembered segment, so the candidate keeps following the cursor after it leaves
  // the line, although a click there is not accepted.
  if (m_state.m_nPickedSegment < 0 || m_state.m_branchSegment.getType() != KYRGEOM_LINE ||
      !m_state.m_branchSegment.getLine(s, e))
    return;
  const double length = s.distanceTo(e);
  const KyGeVector3d u = Unit(e - s);
  if (Length(u) == 0.0)
    return;
  const double m = m_routeManager.GetPipelineSettings().m_dMinStraight;
  const bool fromStart = m_state.m_bBranchFromStart != 0;
  double t = 0.0; // distance of the candidate from s
  if (in.measureDown) {
    const double value = m_pWizard->GetPopupValue();
    // A typed value counts from the end chosen by the switch, while t always counts from s: 300
    // from the far end of a 1000 long segment is t = 700.
    t = fromStart ? value : length - value;
  } else {
    KyGePoint3d projected;
    if (!ProjectThroughView(in.cursor, in.view, s, u, projected))
      return;
    t = (projected - s).dotProduct(u);
    if (t > length)
      t = length;
    if (t < 0.0)
      t = m;
    t = Snap(t);
  }
  if (!Finite(t))
    return;
  // At least m from both ends; a candidate past an end goes to that end's limit.
  if (t < m - kTol)
    t = m;
  if (t > length - m + kTol)
    t = length - m;
  const KyGePoint3d candidate = s + u * t;
  m_state.m_branchPoint = candidate;
  // Turned back to the chosen end, so the stored distance and the popup show the same measure the
  // user types.
  m_state.m_dBranchDistance = fromStart ? t : length - t;
  ShowBranchMeasure(s, candidate, e, t, length, Unit(u.crossProduct(in.view)) * kBranchOffset);
}

// Draws the two parts of the segment as dimensions that add up to its length: t = 300 on 1000
// gives 300.0 and 700.0. The arrays must hold three lines, two dimensions and a point.
void kyrCmdPiping::ShowBranchMeasure(const KyGePoint3d& s, const KyGePoint3d& candidate, const KyGePoint3d& e, double t,
                                     double length, const KyGeVector3d& across) {
  const bool fromStart = m_state.m_bBranchFromStart != 0;
  ShowMarkerPreview();
  kyrGeomEntArray& measureLines = *PreviewArray(RPI_MEASURE_LINES);
  measureLines[0].setLine(s, s + across);
  measureLines[1].setLine(candidate, candidate + across);
  measureLines[2].setLine(e, e + across);
  kyrGeomEntArray& dimensions = *PreviewArray(RPI_MEASURE_DIMENSIONS);
  dimensions[0].setDimLine(s + across, candidate + across, Unit(across));
  dimensions[0].setDimText(Format("%.1lf", t));
  dimensions[1].setDimLine(candidate + across, e + across, Unit(across));
  dimensions[1].setDimText(Format("%.1lf", length - t));
  // The dimension measured from the switch's end is the active one.
  const DWORD active = static_cast<DWORD>(PipeDisplaySettings.routePreviewColor);
  const DWORD passive = static_cast<DWORD>(PipeDisplaySettings.routeArrowColor);
  const BYTE height = static_cast<BYTE>(PipeDisplaySettings.routeTextHeight);
  dimensions[0].setColor(fromStart ? active : passive);
  dimensions[1].setColor(fromStart ? passive : active);
  dimensions[0].setDimTextHeight(height);
  dimensions[1].setDimTextHeight(height);
  (*PreviewArray(RPI_MEASURE_POINT))[0].setPoint(candidate);
  m_popupText = Format("%.1lf", m_state.m_dBranchDistance);
  if (m_pWizard) {
    m_pWizard->SetValueText(m_popupText);
    m_pWizard->ShowForDimension(true);
  }
  ShowBranchPreview(true, false);
}

void kyrCmdPiping::MonitorRoutePoint(const MonitorPick& in, BYTE& accept) {
  accept = 0;
  if (!in.RouteItemUnder(KYRGEOM_POINT))
    return;
  // The point already picked passed the tests when it was taken, so they are not repeated on each
  // move over it.
  if (in.ref.m_nObject == m_state.m_nPickedPoint) {
    accept = 1;
    return;
  }
  KyRoutePoint point;
  // Mode 27 takes any route point without reading it; mode 15 refuses port connections and points
  // with no room for another segment.
  if (in.mode == 27 ||
      (m_routeManager.GetPoint(in.ref.m_nObject, point) && !(point.m_dwFlags & KYRROUTE_PORT_CONNECTION) &&
       FreeForContinuation(m_routeManager, in.ref.m_nObject))) {
    m_state.m_nPickedPoint = in.ref.m_nObject;
    accept = 1;
  }
}

void kyrCmdPiping::MonitorShapeEdit(const MonitorPick& in, BYTE& accept) {
  accept = 0;
  kyrGeomEntArray* lines = PreviewArray(RPI_SEGMENT_LINES);
  kyrGeomEntArray* arcs = PreviewArray(RPI_SEGMENT_ARCS);
  // Mode 20 works on arcs, while modes 19 and 21 work on points.
  if (in.mode == 20) {
    if (in.RouteItemUnder(KYRGEOM_ARC))
      MonitorBendToRemove(in.ref.m_nObject, accept, lines);
  } else if (in.RouteItemUnder(KYRGEOM_POINT)) {
    MonitorBendPoint(in, accept, arcs);
  }
  // Runs on refusal too, so that the shape preview follows the accept flag.
  ShowCurrentSegment(accept != 0, true);
}

void kyrCmdPiping::MonitorBendToRemove(int arcId, BYTE& accept, kyrGeomEntArray* lines) {
  RouteBendRemovalRecord record;
  record.m_nArc = arcId;
  // On the same arc again the preview lines already hold the right geometry, so the preparation is
  // not repeated.
  if (arcId == m_state.m_nPickedSegment)
    accept = 1;
  else if (PrepareBendRemoval(record)) {
    m_state.m_nPickedSegment = arcId;
    if (lines) {
      // The two straight lines that would stand in for the arc, each from a far point to the
      // common corner.
      lines->init(2, KYRGEOM_LINE);
      (*lines)[0].setLine(record.m_farPoints[0], record.m_corner);
      (*lines)[1].setLine(record.m_farPoints[1], record.m_corner);
    }
    accept = 1;
  }
}

void kyrCmdPiping::MonitorBendPoint(const MonitorPick& in, BYTE& accept, kyrGeomEntArray* arcs) {
  const int id = in.ref.m_nObject;
  KyRoutePoint point;
  KyRouteSegmentArray segments;
  if (id == m_state.m_nPickedPoint) {
    accept = 1;
    return;
  }
  // Only a joint of exactly two straight segments can be bent or treated as straight; ends,
  // branches and joints with an arc are refused.
  if (!m_routeManager.GetPointWithSegments(id, point, segments) || segments.GetSize() != 2 ||
      segments[0].m_geometry.getType() != KYRGEOM_LINE || segments[1].m_geometry.getType() != KYRGEOM_LINE)
    return;
  KyGePoint3d a0, b0, a1, b1;
  segments[0].m_geometry.getLine(a0, b0);
  segments[1].m_geometry.getLine(a1, b1);
  const double angle = Unit(b0 - a0).angleTo(Unit(b1 - a1));
  // Stored segments may run the same way or against each other through the point, so an angle near
  // 0 and one near pi both mean a straight joint.
  const bool parallel = angle <= kTol || angle >= 3.14159265358979323846 - kTol;
  // The modes divide the joints between them: 21 takes only straight ones, 19 only corners, and a
  // corner only if the bend can be prepared with the current radius and minimum straight length.
  if (parallel && in.mode == 21) {
    m_state.m_nPickedPoint = id;
    accept = 1;
  } else if (!parallel && in.mode == 19) {
    RouteBendRecord record;
    record.m_nPoint = id;
    record.m_dRadius = m_dBendRadius;
    record.m_dMinStraight = m_routeManager.GetPipelineSettings().m_dMinStraight;
    if (PrepareBending(record)) {
      m_state.m_nPickedPoint = id;
      if (arcs) {
        arcs->init(1, KYRGEOM_ARC);
        (*arcs)[0].setArc(record.m_arc);
      }
      accept = 1;
    }
  }
}

void kyrCmdPiping::MonitorDimension(const MonitorPick& in, BYTE& accept) {
  accept = 0;
  // A bare point with no object is accepted and clears any earlier choice of segment or dimension.
  if (!in.hasObject && in.kind == KYRGEOM_POINT) {
    m_state.m_nPickedSegment = -1;
    m_state.m_dimension = DimensionKey();
    accept = 1;
  } else if (in.RouteItemUnder(KYRROUTE_GRAPHICS_DIMENSION)) {
    KyRouteSegment segment;
    // The sign of the id tells the two sorts of dimension apart: zero or more names a segment, a
    // negative one means the dimension is looked up by its key. Each branch clears the other's
    // choice, so only one is in force.
    if (in.ref.m_nObject >= 0 && m_routeManager.GetSegment(in.ref.m_nObject, segment)) {
      m_state.m_nPickedSegment = in.ref.m_nObject;
      m_state.m_currentSegment = segment.m_geometry;
      m_state.m_dimension = DimensionKey();
      accept = 1;
    } else if (in.ref.m_nObject < 0 && m_routeManager.FindDimension(in.ref.m_key)) {
      m_state.m_dimension = in.ref.m_key;
      m_state.m_nPickedSegment = -1;
      accept = 1;
    }
  }
}

void kyrCmdPiping::MonitorFittingMarker(const MonitorPick& in, BYTE& accept) {
  accept = 0;
  if (!in.RouteItemUnder(KYRROUTE_GRAPHICS_FITTING_MARKER))
    return;
  if (in.ref.m_nObject == m_nHoveredMarker) {
    accept = 1;
    return;
  }
  KyRoutePoint point;
  if (!m_routeManager.GetPoint(in.ref.m_nObject, point))
    return;
  // Counts segments in both directions, so 2 means the route passes through the point and 1 that
  // it ends there.
  const int count = point.m_outgoing.GetSize() + point.m_incoming.GetSize();
  bool ok = false;
  if (in.mode == 30)
    ok = true;
  else if (in.mode == 31)
    ok = count == 2 && HasKind(point, 26);
  else if (count == 2)
    ok = HasKind(point, 39) || HasKind(point, 40) || HasKind(point, 41);
  else if (count == 1)
    ok = HasKind(point, 40);
  if (ok) {
    m_nHoveredMarker = in.ref.m_nObject;
    accept = 1;
  }
}

void kyrCmdPiping::MonitorPlacedFitting(const MonitorPick& in, BYTE& accept) {
  accept = 0;
  // Copied before the record is replaced, because the old object's highlight must still be reset
  // at the end.
  const kyrWorkID remembered = m_hoveredFitting.m_idObject;
  PartRecord part;
  if (!in.hasObject) {
    m_hoveredFitting = PartRecord();
    m_nHoveredFittingPoint = -1;
  } else if (in.object == m_hoveredFitting.m_idObject) {
    accept = 1;
  } else if (m_routeManager.GetPartRecord(in.object, part)) {
    m_hoveredFitting = part;
    m_nHoveredFittingPoint = -1;
    AssembledBendRecord bend;
    // For a part of kind 38 that belongs to an assembled bend, the bend's object is remembered in
    // place of the part, so the highlight goes to the whole bend.
    if (part.m_nKind == 38 && m_routeManager.GetAssembledBend(part.m_nPoint, bend))
      m_hoveredFitting.m_idObject = bend.m_idBend;
    else
      m_hoveredFitting.m_idObject = in.object;
    accept = 1;
  } else if (in.RouteItemUnder(KYRROUTE_GRAPHICS_FITTING_MARKER)) {
    KyRoutePoint point;
    // A marker counts as a fitting here only if its point carries at least one of these flags;
    // otherwise the remembered fitting is cleared.
    const bool marked =
        m_routeManager.GetPoint(in.ref.m_nObject, point) && (point.m_dwFlags & (0x540 | KYRROUTE_CUTTING_IN)) != 0;
    m_nHoveredFittingPoint = marked ? in.ref.m_nObject : -1;
    m_hoveredFitting = PartRecord();
    if (marked) {
      m_hoveredFitting.m_idObject = in.object;
      accept = 1;
    }
  }
  if (gpKyObjManager) {
    // The old highlight goes before the new one is set, and only if the object changed, so staying
    // on one fitting does not reset it.
    if (m_hoveredFitting.m_idObject != remembered && !kyrIsNullWorkID(remembered))
      gpKyObjManager->resetObjectState(remembered);
    if (accept && !kyrIsNullWorkID(m_hoveredFitting.m_idObject))
      gpKyObjManager->setObjectState(m_hoveredFitting.m_idObject, 0xFA000000);
  }
}
