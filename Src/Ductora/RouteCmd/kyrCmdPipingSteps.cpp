// The drawing steps of the routing command: the command's undo stack, the candidate next
// segment that follows the cursor, its commit into route points and segments, typed
// coordinates, and the UCS and compass operations.
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteCmd/kyrCmdPipingInternal.h"

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "PipeTools/PipeGeometry.h"
#include "resource.h"

#include <KyManagers.h>
#include <KyrTolerance.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kTol = 1e-4;
constexpr double kPi = 3.14159265358979323846;
// A candidate bend of this radius or less is no bend (the placeholder's is 0.001).
constexpr double kNoBendRadius = 0.01;

bool Finite(double v) { return std::isfinite(v); }
bool Finite(const KyGePoint3d& p) { return Finite(p.x) && Finite(p.y) && Finite(p.z); }
bool Finite(const KyGeVector3d& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

// The length of a vector, computed plainly so that a span too large for a double shows
// as infinite instead of being scaled down.
double Length(const KyGeVector3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The unit vector, or the zero vector for one too short to have a direction.
KyGeVector3d Unit(const KyGeVector3d& v) {
  const double length = Length(v);
  if (!(length > 1e-12) || !Finite(length))
    return KyGeVector3d(0.0, 0.0, 0.0);
  return v * (1.0 / length);
}

// The vector turned by angle (radians) about the axis.
KyGeVector3d Turned(const KyGeVector3d& v, const KyGeVector3d& axis, double angle) {
  const KyGeVector3d a = Unit(axis);
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + a.crossProduct(v) * s + a * (a.dotProduct(v) * (1.0 - c));
}

// Where the line through origin along direction meets the plane; false when parallel.
bool MeetPlane(const KyGePoint3d& origin, const KyGeVector3d& direction, const KyGePoint3d& planeOrigin,
               const KyGeVector3d& normal, KyGePoint3d& at) {
  const KyGeVector3d n = Unit(normal);
  const double along = direction.dotProduct(n);
  if (std::fabs(along) < 1e-12)
    return false;
  at = origin + direction * ((planeOrigin - origin).dotProduct(n) / along);
  return Finite(at);
}

// The angle from reference to v about the axis, in [0, 2 pi).
double AngleAbout(const KyGeVector3d& reference, const KyGeVector3d& v, const KyGeVector3d& axis) {
  const KyGeVector3d a = Unit(axis);
  const KyGeVector3d r = Unit(reference - a * a.dotProduct(reference));
  const KyGeVector3d w = v - a * a.dotProduct(v);
  double angle = std::atan2(a.dotProduct(r.crossProduct(w)), r.dotProduct(w));
  if (angle < 0.0)
    angle += 2.0 * kPi;
  return angle;
}

bool IsPlaneConstraint(int constraint) { return constraint >= 4 && constraint <= 6; }

bool LineOf(const KyrEntityGeometry& geometry, KyGePoint3d& a, KyGePoint3d& b) {
  return geometry.getType() == KYRGEOM_LINE && geometry.getLine(a, b);
}

// The three-point arc; false when the points do not make one.
bool ArcThrough(const KyGePoint3d& a, const KyGePoint3d& b, const KyGePoint3d& c, KyGeCircArc3d& arc) {
  KyGe::ErrorCondition error = KyGe::kOk;
  KyGeCircArc3d made;
  made.set(a, b, c, error);
  if (error != KyGe::kOk || !Finite(made.center()) || !Finite(made.radius()))
    return false;
  arc = made;
  return true;
}

// Whether every point and length of the candidate items is a finite number.
bool ItemsFinite(const kyrGeomEntArray& items) {
  for (int i = 0; i < items.GetSize(); ++i) {
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (items[i].getLine(a, b)) {
      if (!Finite(a) || !Finite(b) || !Finite(Length(b - a)))
        return false;
    } else if (items[i].getArc(arc)) {
      if (!Finite(arc.center()) || !Finite(arc.radius()) || !Finite(arc.startPoint()) || !Finite(arc.endPoint()))
        return false;
    }
  }
  return true;
}

// A fillet at the corner and its tangent points: t1 on the leg towards a, t2 on the leg
// towards b.
bool Fillet(const KyGePoint3d& a, const KyGePoint3d& corner, const KyGePoint3d& b, double radius, KyGeCircArc3d& arc,
            KyGePoint3d& t1, KyGePoint3d& t2) {
  if (!Finite(radius) || !FilletArc(a, corner, b, radius, arc))
    return false;
  t1 = arc.startPoint();
  t2 = arc.endPoint();
  if (t1.distanceTo(a) > t2.distanceTo(a))
    std::swap(t1, t2);
  return Finite(t1) && Finite(t2);
}

KyrStringW FormatMessage(UINT id, double value) {
  KyrStringW format, text;
  LoadResString(format, id);
  text.Format(format, value);
  return text;
}

// Whether the legs a -> corner -> b turn at the corner: neither run on in one line nor fold back.
bool TurnsAt(const KyGePoint3d& a, const KyGePoint3d& corner, const KyGePoint3d& b) {
  if (a.distanceTo(corner) <= kTol || b.distanceTo(corner) <= kTol)
    return false;
  const double angle = Unit(corner - a).angleTo(Unit(b - corner));
  return angle > kTol && angle < kPi - kTol;
}

// Whether the candidate's first line leaves the point along a straight segment already there:
// it would lie on that segment, a pipe on a pipe. A branch leg along the run it was split from
// is one; a leg back along the segment it continues is another.
bool RunsAlongAStraightAt(const KyRouteManager& route, int pointId, const kyrGeomEntArray& lineItems) {
  KyRoutePoint point;
  KyGePoint3d at, a, b;
  if (lineItems.GetSize() == 0 || !lineItems[0].getLine(a, b) || !route.GetPoint(pointId, point) ||
      !point.m_geometry.getPoint(at) || a.distanceTo(at) > kTol || a.distanceTo(b) <= kTol)
    return false;
  const KyGeVector3d leg = Unit(b - a);
  const KyrIntArray* lists[2] = {&point.m_incoming, &point.m_outgoing};
  for (const KyrIntArray* list : lists)
    for (int i = 0; i < list->GetSize(); ++i) {
      KyRouteSegment segment;
      KyGePoint3d s, e;
      if (!route.GetSegment(list->GetData()[i], segment) || !segment.m_geometry.getLine(s, e))
        continue;
      const KyGePoint3d far = s.distanceTo(at) > e.distanceTo(at) ? s : e;
      if (far.distanceTo(at) > kTol && IsEqualTol(leg.angleTo(Unit(far - at)), 0.0, kTol))
        return true;
    }
  return false;
}

} // namespace

// ---- The command's undo stack ----

namespace {
bool WizardShown(kyrCmdPiping& command) { return command.Wizard() && command.Wizard()->IsWizardVisible(); }
void UpdateUndoButtons(kyrCmdPiping& command) {
  kyrCmdPipingFields& fields = PipingState(command);
  if (fields.m_pWizard)
    fields.m_pWizard->UpdateUndoButtons();
}
} // namespace

int kyrCmdPiping::GetUndoStepCount() { return WizardShown(*this) ? m_undoStack.GetSize() : 0; }

int kyrCmdPiping::GetUndoPosition() { return WizardShown(*this) ? m_nUndoPosition : 0; }

bool kyrCmdPiping::BeginEditStep() {
  if (!WizardShown(*this) || m_bStepOpen || m_bApplying)
    return false;
  m_openStep = RoutingEditStep();
  m_openStep.m_before = m_state;
  m_openStep.m_nValues[0] = m_routeManager.GetUndoPosition();
  m_bStepOpen = 1;
  m_bApplying = 0;
  m_routeManager.BeginUndoStep(m_state, false);
  UpdateUndoButtons(*this);
  return true;
}

bool kyrCmdPiping::CommitEditStep() {
  if (!WizardShown(*this) || !m_bStepOpen)
    return false;
  m_routeManager.CommitUndoStep();
  m_openStep.m_after = m_state;
  m_openStep.m_nValues[1] = m_routeManager.GetUndoPosition();
  if (m_nUndoPosition != m_undoStack.GetSize())
    m_undoStack.RemoveAt(m_nUndoPosition, m_undoStack.GetSize() - m_nUndoPosition);
  ++m_nUndoPosition;
  m_undoStack.Add(m_openStep);
  m_openStep = RoutingEditStep();
  m_bStepOpen = 0;
  UpdateUndoButtons(*this);
  return true;
}

bool kyrCmdPiping::CancelEditStep() {
  if (!WizardShown(*this) || !m_bStepOpen)
    return false;
  m_bSavedShowAllDimensions = m_state.m_bShowAllDimensions;
  m_bSavedShowAllUcs = m_state.m_bShowAllUcs;
  m_state = m_openStep.m_before;
  m_routeManager.RollbackUndoStep(m_state);
  RefreshAfterUndo();
  m_openStep = RoutingEditStep();
  m_bStepOpen = 0;
  UpdateUndoButtons(*this);
  return true;
}

bool kyrCmdPiping::Undo() {
  if (!WizardShown(*this) || m_nUndoPosition <= 0 || m_bApplying)
    return false;
  // The open step is rolled back first: its cancel restores its own before state, which
  // must not overwrite the state of the entry undone here.
  if (m_bStepOpen)
    CancelEditStep();
  m_bSavedShowAllDimensions = m_state.m_bShowAllDimensions;
  m_bSavedShowAllUcs = m_state.m_bShowAllUcs;
  const RoutingEditStep& entry = m_undoStack[m_nUndoPosition - 1];
  m_state = entry.m_before;
  m_bApplying = 1;
  if (entry.m_nValues[0] != entry.m_nValues[1])
    m_routeManager.Undo(m_state);
  RefreshAfterUndo();
  --m_nUndoPosition;
  m_bApplying = 0;
  UpdateUndoButtons(*this);
  return true;
}

bool kyrCmdPiping::Redo() {
  if (!WizardShown(*this) || m_nUndoPosition >= m_undoStack.GetSize() || m_bApplying)
    return false;
  if (m_bStepOpen)
    CancelEditStep();
  m_bSavedShowAllDimensions = m_state.m_bShowAllDimensions;
  m_bSavedShowAllUcs = m_state.m_bShowAllUcs;
  const RoutingEditStep& entry = m_undoStack[m_nUndoPosition];
  m_state = entry.m_after;
  m_bApplying = 1;
  if (entry.m_nValues[0] != entry.m_nValues[1])
    m_routeManager.Redo(m_state);
  RefreshAfterUndo();
  ++m_nUndoPosition;
  m_bApplying = 0;
  UpdateUndoButtons(*this);
  return true;
}

bool kyrCmdPiping::ClearUndoStack() {
  if (!WizardShown(*this))
    return false;
  m_undoStack.RemoveAll();
  m_nUndoPosition = 0;
  m_bStepOpen = 0;
  m_bApplying = 0;
  m_openStep = RoutingEditStep();
  m_routeManager.ClearUndoHistory();
  UpdateUndoButtons(*this);
  return true;
}

bool kyrCmdPiping::RefreshAfterUndo() {
  if (!WizardShown(*this))
    return false;
  if (m_state.m_bShowAllDimensions != m_bSavedShowAllDimensions)
    m_routeManager.ShowDimensions(m_state.m_bShowAllDimensions != 0, false);
  if (m_state.m_bShowAllUcs != m_bSavedShowAllUcs)
    m_routeManager.ShowPointAxes(m_state.m_bShowAllUcs != 0, false);
  m_bSavedShowAllDimensions = m_state.m_bShowAllDimensions;
  m_bSavedShowAllUcs = m_state.m_bShowAllUcs;
  m_routeManager.SetPointAxes(m_state.m_nCurrentPoint, m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ);
  m_pWizard->UpdateOptionButtons();
  m_pWizard->SetMode(m_state.m_nMode);
  if (m_state.m_nMode == 14)
    DrawCompass(false);
  // The routing loop starts its step again with the restored state.
  m_bInterrupt = 1;
  return true;
}

// ---- The candidate next segment ----

bool kyrCmdPiping::ComputeSegmentUcs(KyGePoint3d& end, KyGeVector3d& direction) {
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  if (m_state.m_currentSegment.getLine(a, b)) {
    end = b;
    direction = Unit(b - a);
    return true;
  }
  if (m_state.m_currentSegment.getArc(arc)) {
    end = arc.endPoint();
    direction = Unit(Unit(arc.normal()).crossProduct(end - arc.center()));
    return true;
  }
  KyGeVector3d y, z;
  m_routeManager.GetBaseCoordinateSystem(end, direction, y, z);
  return false;
}

void kyrCmdPiping::AlignNextDirection(bool dominant, const KyGePoint3d& target, KyGePoint3d& corner) {
  corner = target;
  const int constraint = m_state.m_nAxisChoice;
  if (!IsPlaneConstraint(constraint))
    return;
  const KyGePoint3d& p = m_state.m_ucsOrigin;
  const KyGeVector3d d = Unit(target - p);
  const KyGeVector3d axes[3] = {m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ};
  // The plane's two axes: XY, XZ, YZ.
  const int first = constraint == 6 ? 1 : 0;
  const int second = constraint == 4 ? 1 : 2;
  const bool firstWins = std::fabs(d.dotProduct(axes[first])) > std::fabs(d.dotProduct(axes[second])) + kTol;
  const int axis = (firstWins == dominant) ? first : second;
  ProjectPointOnLine(p, axes[axis], target, corner);
}

bool kyrCmdPiping::BuildCandidateSegment(const KyGePoint3d& target, KyGePoint3d& corner) {
  // Why a candidate is refused, for the typed step that asked for it (a refusal nobody is told
  // of reads as a step lost); a cursor move says nothing.
  m_candidateRefusal = CandidateRefusal::NotDrawable;
  kyrGeomEntArray* lineItems = PreviewArray(RPI_SEGMENT_LINES);
  kyrGeomEntArray* arcItems = PreviewArray(RPI_SEGMENT_ARCS);
  if (!lineItems || !arcItems || !Finite(target))
    return false;
  const KyGePoint3d p = m_state.m_ucsOrigin;
  const int mode = m_state.m_nMode;
  // A candidate on the current point has no direction: nothing is built and the current
  // direction is kept.
  if (p.distanceTo(target) <= kTol) {
    m_candidateRefusal = CandidateRefusal::OnCurrentPoint;
    return false;
  }
  AlignNextDirection(true, target, corner);

  const bool empty = m_routeManager.IsEmpty();
  KyGePoint3d end;
  KyGeVector3d endDirection = m_state.m_currentDirection;
  if (!empty)
    ComputeSegmentUcs(end, endDirection);
  const KyGeVector3d d1 = Unit(target - p);
  const bool foldAllowed = mode == 14 || (mode == 6 && m_state.m_nPreviousMode == 14);
  if (!foldAllowed && IsEqualTol(d1.angleTo(endDirection), kPi, kTol)) {
    m_candidateRefusal = CandidateRefusal::FoldsBack;
    m_refusedDirection = endDirection;
    return false;
  }
  if (!empty && IsPlaneConstraint(m_state.m_nAxisChoice)) {
    const double angle = Unit(corner - p).angleTo(endDirection);
    if (corner.distanceTo(p) > kTol && (angle <= kTol || angle >= kPi - kTol))
      AlignNextDirection(false, target, corner);
  }

  // Built aside, so that a refusal leaves the preview as it was.
  kyrGeomEntArray lines = *lineItems;
  kyrGeomEntArray arcs = *arcItems;
  KyGeCircArc3d placeholder;
  const bool havePlaceholder =
      ArcThrough(p - m_state.m_ucsX * 0.001, p + m_state.m_ucsY * 0.001, p + m_state.m_ucsX * 0.001, placeholder);
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const double shortest = settings.m_dMinStraight;
  const double radius = m_dBendRadius;
  const bool bending = m_state.m_bBendingOn != 0;
  KyGePoint3d ls, le;
  const bool currentIsLine = LineOf(m_state.m_currentSegment, ls, le);
  KyGeVector3d direction;
  // The corners that turn where the bend asked for was not taken: they stay sharp.
  KyGePoint3d sharp[2];
  int sharpCount = 0;

  if (lines.GetSize() >= 2) {
    if (corner.distanceTo(p) <= kTol)
      corner = target;
    lines[0].setLine(p, corner);
    lines[1].setLine(corner, target);
    direction = Unit(target - corner);
    if (Length(direction) == 0.0)
      direction = d1;
    if (arcs.GetSize() >= 2) {
      if (!havePlaceholder)
        return false;
      KyGeCircArc3d first = placeholder, second = placeholder;
      bool tookFirst = false, tookSecond = false;
      KyGePoint3d a1, b1, a2, b2;
      KyGeCircArc3d arc;
      if (bending && currentIsLine && Fillet(ls, p, corner, radius, arc, a1, b1) &&
          IsGreaterTol(ls.distanceTo(a1), shortest, kTol) && IsGreaterTol(corner.distanceTo(b1), shortest, kTol)) {
        first = arc;
        tookFirst = true;
      }
      if (bending && Fillet(p, corner, target, radius, arc, a2, b2) && IsGreaterTol(p.distanceTo(a2), shortest, kTol) &&
          IsGreaterTol(target.distanceTo(b2), shortest, kTol)) {
        second = arc;
        tookSecond = true;
      }
      if (tookFirst && tookSecond) {
        const KyGeVector3d between = a2 - b1;
        if (IsLessTol(Length(between), shortest, kTol) || !(Unit(between).dotProduct(Unit(corner - p)) > 1.0 - kTol)) {
          first = placeholder;
          tookFirst = false;
        }
      }
      if (bending && currentIsLine && TurnsAt(ls, p, corner) && !tookFirst)
        sharp[sharpCount++] = p;
      if (bending && TurnsAt(p, corner, target) && !tookSecond)
        sharp[sharpCount++] = corner;
      arcs[0].setArc(first);
      arcs[1].setArc(second);
    }
  } else if (lines.GetSize() == 1) {
    lines[0].setLine(p, target);
    direction = d1;
    if (arcs.GetSize() >= 1) {
      if (!havePlaceholder)
        return false;
      KyGeCircArc3d bend = placeholder;
      bool took = false;
      KyGePoint3d t1, t2;
      KyGeCircArc3d arc;
      if (bending && currentIsLine && Fillet(ls, le, target, radius, arc, t1, t2) &&
          !IsLessTol(ls.distanceTo(t1), shortest, kTol) && !IsLessTol(target.distanceTo(t2), shortest, kTol)) {
        bend = arc;
        took = true;
      }
      if (bending && currentIsLine && mode != 12 && TurnsAt(ls, le, target) && !took)
        sharp[sharpCount++] = le;
      if (!took && mode == 12 && arcs.GetSize() == 1) {
        // Turning by 180: a half circle from P to the target, bulging along the compass axis.
        const double half = p.distanceTo(target) / 2.0;
        const KyGePoint3d middle = p + (target - p) * 0.5 + Unit(m_state.m_compass.m_normal) * half;
        if (!ArcThrough(p, middle, target, bend))
          return false;
      }
      arcs[0].setArc(bend);
    }
  } else if (arcs.GetSize() == 0) {
    return false;
  }
  // A candidate that cannot be drawn or stored (a span beyond the doubles) is refused.
  if (!ItemsFinite(lines) || !ItemsFinite(arcs) || !Finite(direction))
    return false;
  *lineItems = lines;
  *arcItems = arcs;
  m_nSharpCorners = sharpCount;
  for (int i = 0; i < sharpCount; ++i)
    m_sharpCorners[i] = sharp[i];
  if (Length(direction) > 0.0)
    m_state.m_currentDirection = direction;
  m_candidateRefusal = CandidateRefusal::None;
  return true;
}

namespace {

// The compass tick nearest to the angle (a tick wins only when nearer by more than the
// tolerance); the angle itself when there are no ticks.
double NearestTick(const CompassPreview& compass, double angle) {
  double best = angle, distance = 2.0 * kPi;
  for (int i = 0; i < compass.m_tickAngles.GetSize(); ++i) {
    const double tick = compass.m_tickAngles[i];
    if (std::fabs(tick - angle) < distance - kTol) {
      distance = std::fabs(tick - angle);
      best = tick;
    }
  }
  return best;
}

// The candidate moved along its direction from p so that its length follows the cursor as seen
// in the view (along v); false when the direction is seen end-on.
bool FollowCursor(const KyGePoint3d& p, const KyGePoint3d& cursor, const KyGeVector3d& v, KyGePoint3d& a) {
  const KyGeVector3d d = a - p;
  const KyGeVector3d projected = d - v * v.dotProduct(d);
  const double along = d.dotProduct(projected);
  if (Length(projected) <= 1e-12 || std::fabs(along) <= 1e-12)
    return false;
  a = p + d * ((cursor - p).dotProduct(projected) / along);
  return Finite(a);
}

} // namespace

bool kyrCmdPiping::ComputeNextSegment(const KyGePoint3d& cursor, const KyGeVector3d& view, const kyrWorkID& object) {
  m_bSnapped = 0;
  if (!Finite(cursor) || !Finite(view) || Length(view) <= 1e-12)
    return false;
  const KyGeVector3d v = Unit(view);
  KyGePoint3d a;
  if (!ConstrainedCandidate(cursor, v, a))
    return false;
  SnapToMarkers(cursor, object, a);
  if (!m_bSnapped && !FollowCursor(m_state.m_ucsOrigin, cursor, v, a))
    return false;
  ApplyHeldValues(a);
  if (!Finite(a))
    return false;

  KyGePoint3d corner;
  if (!BuildCandidateSegment(a, corner))
    return false;
  ShowCandidateReadouts(a);
  // The input monitor redraws the preview once at the end of the move.
  ShowCurrentSegment(true, false);
  return true;
}

bool kyrCmdPiping::ConstrainedCandidate(const KyGePoint3d& cursor, const KyGeVector3d& v, KyGePoint3d& a) {
  const KyGePoint3d p = m_state.m_ucsOrigin;
  const KyGeVector3d axes[3] = {m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ};
  const int mode = m_state.m_nMode;
  const int constraint = m_state.m_nAxisChoice;
  const CompassPreview& compass = m_state.m_compass;
  // The plane of constraint 0 and of polar input: normal Z (XY, also with no base plane),
  // Y (XZ) or X (YZ).
  const KyGeVector3d baseNormal = m_state.m_nBasePlane == 2 ? axes[1] : m_state.m_nBasePlane == 3 ? axes[0] : axes[2];

  a = p;
  if (constraint == 0)
    return MeetPlane(cursor, v, p, baseNormal, a) && !(a.distanceTo(p) <= kTol);
  if (constraint >= 1 && constraint <= 3) {
    const KyGeVector3d axis = Unit(axes[constraint - 1]);
    if (mode == 12)
      return MeetPlane(cursor, v, p, axes[0], a);
    if (mode == 14)
      return MeetPlane(cursor, v, p, compass.m_normal, a);
    if (!m_state.m_bPolarInput) {
      // The point of the axis line nearest to the cursor line (also with neither panel on).
      const double b = axis.dotProduct(v);
      const double denominator = 1.0 - b * b;
      if (!(denominator > 1e-12))
        return false;
      const KyGeVector3d w = p - cursor;
      const double s = (b * v.dotProduct(w) - axis.dotProduct(w)) / denominator;
      a = p + axis * s;
      return Finite(a);
    }
    if (!MeetPlane(cursor, v, p, baseNormal, a))
      return false;
    double angle = AngleAbout(compass.m_xAxis, a - p, compass.m_normal);
    if (compass.m_bSnap && compass.m_tickAngles.GetSize() > 0)
      angle = NearestTick(compass, angle);
    a = compass.m_origin + Turned(Unit(compass.m_xAxis), compass.m_normal, angle);
    return Finite(a);
  }
  if (IsPlaneConstraint(constraint)) {
    const KyGeVector3d normal = constraint == 4 ? axes[2] : constraint == 5 ? axes[1] : axes[0];
    return MeetPlane(cursor, v, p, normal, a);
  }
  return false;
}

void kyrCmdPiping::SnapToMarkers(const KyGePoint3d& cursor, const kyrWorkID& object, KyGePoint3d& a) {
  const int mode = m_state.m_nMode;
  const int constraint = m_state.m_nAxisChoice;
  const auto itemIs = [&](int item) {
    return !kyrIsNullWorkID(object) && m_previewItems[item] && m_previewItems[item]->getWorkId() == object;
  };
  const auto sphereCentre = [&](int item, KyGePoint3d& centre) {
    const kyrGeomEntArray* spheres = PreviewArray(item, false);
    double r = 0.0;
    return spheres && spheres->GetSize() > 0 && (*spheres)[0].getSphere(centre, r) && Finite(centre);
  };
  KyGePoint3d snapped;
  if (mode == 8) {
    for (int item : {RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3})
      if (!m_bSnapped && itemIs(item) && sphereCentre(item, snapped)) {
        a = snapped;
        m_bSnapped = 1;
      }
    if (!m_bSnapped && itemIs(RPI_MOVED_SPHERE) && sphereCentre(RPI_MOVED_SPHERE, snapped)) {
      if (constraint == 0 && m_state.m_nBasePlane == 0) {
        a = snapped;
        m_bSnapped = 1;
      } else if (constraint >= 1 && constraint <= 3) {
        const KyGeVector3d axes[3] = {m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ};
        const KyGeVector3d axis = Unit(axes[constraint - 1]);
        a = m_state.m_ucsOrigin + axis * axis.dotProduct(snapped - m_state.m_ucsOrigin);
        m_bSnapped = 1;
      }
    }
    for (int item : {RPI_AXIS_X, RPI_AXIS_Y, RPI_AXIS_Z}) {
      const kyrGeomEntArray* line = PreviewArray(item, false);
      KyGePoint3d s, e;
      if (!m_bSnapped && itemIs(item) && line && line->GetSize() > 0 && (*line)[0].getLine(s, e)) {
        ProjectPointOnLine(s, e - s, cursor, a);
        m_bSnapped = 1;
      }
    }
  } else if (mode == 11) {
    if ((itemIs(RPI_TARGET_PLANE) || itemIs(RPI_PLANE_SPHERE_1)) && sphereCentre(RPI_PLANE_SPHERE_1, snapped)) {
      a = snapped;
      m_bSnapped = 1;
    }
    for (int item : {RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3})
      if (!m_bSnapped && itemIs(item) && sphereCentre(item, snapped)) {
        a = snapped;
        m_bSnapped = 1;
      }
  }
}

void kyrCmdPiping::ApplyHeldValues(KyGePoint3d& a) {
  const int mode = m_state.m_nMode;
  const bool valueModes = mode == 6 || mode == 8 || mode == 11 || mode == 12 || mode == 14;
  if (!valueModes || m_bSnapped)
    return;
  const KyGePoint3d p = m_state.m_ucsOrigin;
  const KyGeVector3d axes[3] = {m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ};
  const double step = PipeDisplaySettings.routingStep;
  const bool grid = (mode == 6 || mode == 8 || mode == 11 || mode == 12) && PipeDisplaySettings.routingSwitch &&
                    Finite(step) && IsGreaterTol(step, 1e-4, kTol);
  const auto snapToGrid = [&](double value) { return grid ? std::trunc(value / step) * step : value; };
  const auto held = [&](int id) { return m_pWizard && m_pWizard->IsButtonChecked(id); };
  const auto edit = [&](int id) { return m_pWizard ? m_pWizard->GetEditValue(id) : 0.0; };
  if (m_state.m_bOrthogonalInput) {
    const bool holds[3] = {held(1285), held(1286), held(1287)};
    if (holds[0] || holds[1] || holds[2] || grid) {
      const int edits[3] = {RWC_EDIT_X, RWC_EDIT_Y, RWC_EDIT_Z};
      KyGePoint3d moved = p;
      for (int i = 0; i < 3; ++i) {
        double value = (a - p).dotProduct(axes[i]);
        value = holds[i] ? edit(edits[i]) : snapToGrid(value);
        moved = moved + axes[i] * value;
      }
      a = moved;
    }
  } else if (m_state.m_bPolarInput) {
    const bool lengthHeld = held(1288), angleHeld = held(1289);
    if (lengthHeld || angleHeld || PipeDisplaySettings.routingSwitch) {
      const CompassPreview& compass = m_state.m_compass;
      const double length = edit(RWC_EDIT_LENGTH);
      const double angle = edit(RWC_EDIT_ANGLE) * kPi / 180.0;
      const KyGePoint3d& centre = compass.m_origin;
      const KyGeVector3d turned = Turned(Unit(compass.m_xAxis), compass.m_normal, angle);
      if (lengthHeld && !angleHeld)
        a = centre + Unit(a - centre) * length;
      else if (lengthHeld && angleHeld)
        a = centre + turned * length;
      else if (!angleHeld)
        a = centre + Unit(a - centre) * snapToGrid(centre.distanceTo(a));
      else
        a = centre + turned * snapToGrid(centre.distanceTo(a));
    }
  }
}

void kyrCmdPiping::ShowCandidateReadouts(const KyGePoint3d& a) {
  if (!m_pWizard)
    return;
  const KyGePoint3d p = m_state.m_ucsOrigin;
  if (m_state.m_bOrthogonalInput) {
    m_pWizard->ShowDirection((a - p).dotProduct(m_state.m_ucsX), (a - p).dotProduct(m_state.m_ucsY),
                             (a - p).dotProduct(m_state.m_ucsZ));
    m_pWizard->ShowCoordinates(0.0, 0.0);
  } else if (m_state.m_bPolarInput) {
    const CompassPreview& compass = m_state.m_compass;
    double degrees = AngleAbout(compass.m_xAxis, a - p, compass.m_normal) * 180.0 / kPi;
    if (IsGreaterTol(degrees, 180.0, kTol))
      degrees -= 360.0;
    m_pWizard->ShowDirection(0.0, 0.0, 0.0);
    m_pWizard->ShowCoordinates(p.distanceTo(a), degrees);
  }
}

bool kyrCmdPiping::CheckMinimumSizes() {
  const int mode = m_state.m_nMode;
  if (mode != 6 && mode != 8 && mode != 11 && mode != 12)
    return true;
  const kyrGeomEntArray* lines = PreviewArray(RPI_SEGMENT_LINES, false);
  const kyrGeomEntArray* arcs = PreviewArray(RPI_SEGMENT_ARCS, false);
  if (!lines || !arcs)
    return false;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  for (int i = 0; i < lines->GetSize(); ++i) {
    KyGePoint3d a, b;
    if (!(*lines)[i].getLine(a, b))
      return false;
    if (IsLessTol(Length(b - a), settings.m_dMinStraight, kTol)) {
      SayStepRefusal(FormatMessage(IDS_PIPE2D_MIN_LENGTH, settings.m_dMinStraight));
      return false;
    }
  }
  if (lines->GetSize() == 0 && arcs->GetSize() == 0)
    return false;
  for (int i = 0; i < arcs->GetSize(); ++i) {
    KyGeCircArc3d arc;
    if (!(*arcs)[i].getArc(arc))
      return false;
    if (IsLessTol(arc.radius(), settings.m_dMinBendRadius, kTol) && IsGreaterTol(arc.radius(), kNoBendRadius, kTol)) {
      SayStepRefusal(FormatMessage(IDS_PIPE_BEND_RADIUS_LIMIT, settings.m_dMinBendRadius));
      return false;
    }
  }
  return true;
}

// ---- Commit ----

void kyrCmdPiping::ResetCandidateSegments() {
  m_nSharpCorners = 0;
  kyrGeomEntArray* lines = PreviewArray(RPI_SEGMENT_LINES);
  kyrGeomEntArray* arcs = PreviewArray(RPI_SEGMENT_ARCS);
  if (!lines || !arcs)
    return;
  const int mode = m_state.m_nMode;
  const int constraint = m_state.m_nAxisChoice;
  const bool bending = m_state.m_bBendingOn != 0;
  int lineCount = 0, arcCount = 0;
  if (mode == 12) {
    lineCount = 1;
    arcCount = 1;
  } else if (mode == 14) {
    lineCount = 1;
  } else if (mode == 19) {
    arcCount = 1;
  } else if (mode == 20) {
    lineCount = 2;
  } else if (constraint >= 0 && constraint <= 3) {
    lineCount = 1;
    arcCount = bending ? 1 : 0;
  } else if (IsPlaneConstraint(constraint)) {
    lineCount = 2;
    arcCount = bending ? 2 : 0;
  }
  const KyGePoint3d p = m_state.m_ucsOrigin;
  if (lines->GetSize() != lineCount)
    lines->init(lineCount, KYRGEOM_LINE);
  for (int i = 0; i < lineCount; ++i)
    (*lines)[i].setLine(p, p);
  if (arcs->GetSize() != arcCount)
    arcs->init(arcCount, KYRGEOM_ARC);
  KyGeCircArc3d placeholder;
  if (ArcThrough(p - m_state.m_ucsX * 0.001, p + m_state.m_ucsY * 0.001, p + m_state.m_ucsX * 0.001, placeholder))
    for (int i = 0; i < arcCount; ++i)
      (*arcs)[i].setArc(placeholder);
  UpdateModePreview();
}

void kyrCmdPiping::UpdateStepDialog() { ResetCandidateSegments(); }

bool kyrCmdPiping::RunEditStep() {
  if (!WizardShown(*this) || !BeginEditStep())
    return false;
  const bool done = CommitCandidateSegments();
  if (done)
    CommitEditStep();
  else
    CancelEditStep();
  return done;
}

namespace {

// The port index of a connection kind: 1..4 and 11..14 as 0..3; -1 for any other.
int PortOfKind(int kind) {
  if (kind >= 1 && kind <= 4)
    return kind - 1;
  if (kind >= 11 && kind <= 14)
    return kind - 11;
  return -1;
}

// A snapped candidate in a plane may have one leg of no length: it is dropped (the first one
// found), so that the commit adds no point on top of another.
void DropZeroLengthLine(kyrGeomEntArray& lineItems) {
  for (int i = 0; i < 2; ++i) {
    KyGePoint3d a, b;
    if (lineItems[i].getLine(a, b) && IsEqualTol(a.distanceTo(b), 0.0, 1e-5)) {
      lineItems.RemoveAt(i, 1);
      break;
    }
  }
}

} // namespace

// One commit of the candidate into the route: the UCS axes its new points take (the UCS as the
// commit starts), the flags of what it adds, the snapped point a line may end on, and the
// route's end as it grows (the point and segment the next bend or line starts at, which become
// the current ones when the commit is done).
struct kyrCmdPiping::SegmentCommit {
  KyGeVector3d x, y, z;
  DWORD flags = 0;
  int joinId = -1;
  KyrEntityGeometry joinGeometry;
  int point = -1;
  int segment = -1;
  KyrEntityGeometry geometry;

  KyRoutePoint MakePoint(const KyGePoint3d& at, DWORD pointFlags) const {
    KyRoutePoint made;
    made.m_geometry.setPoint(at);
    made.m_xAxis = x;
    made.m_yAxis = y;
    made.m_zAxis = z;
    made.m_dwFlags = pointFlags;
    return made;
  }
};

bool kyrCmdPiping::CommitCandidateSegments() {
  kyrGeomEntArray* lineItems = PreviewArray(RPI_SEGMENT_LINES);
  kyrGeomEntArray* arcItems = PreviewArray(RPI_SEGMENT_ARCS);
  if (!lineItems || !arcItems)
    return false;
  const int mode = m_state.m_nMode;
  if ((mode == 8 || mode == 11) && m_bSnapped && IsPlaneConstraint(m_state.m_nAxisChoice) && lineItems->GetSize() == 2)
    DropZeroLengthLine(*lineItems);
  if (!CheckMinimumSizes())
    return false;
  if (!ItemsFinite(*lineItems) || !ItemsFinite(*arcItems))
    return false;
  // Turning by 180 commits its half circle only.
  if (mode != 12 && !m_routeManager.IsEmpty() &&
      RunsAlongAStraightAt(m_routeManager, m_state.m_nCurrentPoint, *lineItems)) {
    KyrStringW text;
    LoadResString(text, IDS_P3C_NO_FILLET_ANGLE);
    SayStepRefusal(text);
    return false;
  }

  SegmentCommit commit;
  commit.x = m_state.m_ucsX;
  commit.y = m_state.m_ucsY;
  commit.z = m_state.m_ucsZ;
  // The commit resets the candidate: the corners it leaves sharp are said once it is made.
  const int sharpCount = m_nSharpCorners;
  const KyGePoint3d sharp[2] = {m_sharpCorners[0], m_sharpCorners[1]};
  const bool added =
      m_routeManager.IsEmpty() ? StartRoute(*lineItems, commit) : ExtendRoute(*lineItems, *arcItems, mode, commit);
  if (!added || !FinishCommit(*lineItems, mode, commit))
    return false;
  for (int i = 0; i < sharpCount; ++i)
    SaySharpCorner(sharp[i]);
  return true;
}

void kyrCmdPiping::SayStepRefusal(const KyrStringW& text) {
  m_bStepRefusalSaid = 1;
  if (gpKyContext)
    gpKyContext->showMessage(text, 0);
}

bool kyrCmdPiping::BuildAndCommitStep(const KyGePoint3d& target) {
  m_bStepRefusalSaid = 0;
  KyGePoint3d corner;
  if (!BuildCandidateSegment(target, corner)) {
    KyrStringW format, text;
    switch (m_candidateRefusal) {
    case CandidateRefusal::OnCurrentPoint:
      LoadResString(format, IDS_ROUTE_STEP_ON_POINT);
      text.Format(format, static_cast<const WCHAR*>(PointText(m_state.m_ucsOrigin)));
      break;
    case CandidateRefusal::FoldsBack:
      LoadResString(format, m_routeManager.IsEmpty() ? IDS_ROUTE_STEP_BACK_AT_START : IDS_ROUTE_STEP_FOLDS_BACK);
      text.Format(format, static_cast<const WCHAR*>(PointText(
                              KyGePoint3d(m_refusedDirection.x, m_refusedDirection.y, m_refusedDirection.z))));
      break;
    default:
      if (!WithinDrawingReach(target)) {
        text = FormatMessage(IDS_P3C_BEYOND_REACH, kPipeDrawingReach);
        break;
      }
      LoadResString(format, IDS_ROUTE_STEP_NOT_TAKEN);
      text.Format(format, static_cast<const WCHAR*>(PointText(target)));
      break;
    }
    SayStepRefusal(text);
    return false;
  }
  if (RunEditStep())
    return true;
  // The commit says why where it knows; the route's store takes no point beyond the drawing's
  // reach and says nothing itself.
  if (!m_bStepRefusalSaid && WizardShown(*this)) {
    if (!WithinDrawingReach(target)) {
      SayStepRefusal(FormatMessage(IDS_P3C_BEYOND_REACH, kPipeDrawingReach));
    } else {
      KyrStringW format, text;
      LoadResString(format, IDS_ROUTE_STEP_NOT_TAKEN);
      text.Format(format, static_cast<const WCHAR*>(PointText(target)));
      SayStepRefusal(text);
    }
  }
  return false;
}

// A corner made sharp because the bend asked for does not fit between its straights: the step
// is made as the candidate showed it, and the host's message list says where and why.
void kyrCmdPiping::SaySharpCorner(const KyGePoint3d& corner) const {
  if (!gpKyNotificator)
    return;
  KyrStringW format, text;
  LoadResString(format, IDS_ROUTE_BEND_DOES_NOT_FIT);
  const KyrStringW radius = ShortestNumberText(m_dBendRadius);
  text.Format(format, static_cast<const WCHAR*>(PointText(corner)), static_cast<const WCHAR*>(radius));
  gpKyNotificator->addMessage(text, 4, 0, nullptr, 0);
}

void kyrCmdPiping::AddPortConnection(const TubeReference& object, int pointId, int segmentId) {
  PortConnection connection;
  connection.m_idPart = object.m_idObject;
  connection.m_nPoint = pointId;
  connection.m_nPort = PortOfKind(object.m_nKind);
  connection.m_end.m_position = object.m_connection;
  connection.m_end.m_direction = object.m_direction;
  connection.m_end.m_dValue = m_routeManager.GetPipelineSettings().GetOuterDiameter();
  connection.m_end.m_nValue = segmentId;
  m_routeManager.GetFittingData().m_ports.Add(connection);
}

// The first line of an empty route: its two points and the segment between them (locked, with
// a connection, when the route starts at an object); the routing page goes on in mode 6.
bool kyrCmdPiping::StartRoute(const kyrGeomEntArray& lineItems, SegmentCommit& commit) {
  KyGePoint3d a, b;
  if (lineItems.GetSize() < 1 || !lineItems[0].getLine(a, b))
    return false;
  const bool atObject = !kyrIsNullWorkID(m_startConnection.m_idObject);
  KyRoutePoint first = commit.MakePoint(a, atObject ? 0x4004 : 0);
  KyRoutePoint second = commit.MakePoint(b, 0);
  if (!m_routeManager.AddPoint(first) || !m_routeManager.AddPoint(second))
    return false;
  KyRouteSegment segment;
  segment.m_geometry.setLine(a, b);
  segment.m_nStart = first.m_nId;
  segment.m_nEnd = second.m_nId;
  segment.m_dwFlags = atObject ? static_cast<DWORD>(KYRROUTE_LOCKED) : 0;
  if (!m_routeManager.AddSegment(segment))
    return false;
  if (atObject)
    AddPortConnection(m_startConnection, first.m_nId, segment.m_nId);
  m_state.m_currentSegment = segment.m_geometry;
  commit.point = second.m_nId;
  commit.segment = segment.m_nId;
  commit.geometry = segment.m_geometry;
  if (m_pWizard)
    m_pWizard->SetMode(6);
  m_state.m_nPreviousMode = m_state.m_nMode;
  m_state.m_nMode = 6;
  return true;
}

// The candidate's bends and lines added at the current point: the first bend, the first line
// (ending on the snapped point when the commit joins it), then a second bend and line. False when
// nothing was added.
bool kyrCmdPiping::ExtendRoute(const kyrGeomEntArray& lineItems, const kyrGeomEntArray& arcItems, int mode,
                               SegmentCommit& commit) {
  KyRoutePoint current;
  if (!m_routeManager.GetPoint(m_state.m_nCurrentPoint, current))
    return false;
  const int bends = arcItems.GetSize();
  int lines = lineItems.GetSize();
  const bool joining = JoinsSnappedPoint(mode, lines, bends, commit);
  if (bends == 1 && lines == 1 && mode == 12)
    lines = 0;
  commit.flags = (m_bSnapped && !joining) ? static_cast<DWORD>(KYRROUTE_LOCKED) : 0;
  commit.point = m_state.m_nCurrentPoint;
  commit.segment = m_state.m_nCurrentSegment;
  commit.geometry = m_state.m_currentSegment;

  KyGePoint3d bendEnd;
  bool bendAdded = false;
  KyGeCircArc3d arc;
  if (bends > 0 && arcItems[0].getArc(arc) && IsGreaterTol(arc.radius(), kNoBendRadius, kTol)) {
    if (!AddCandidateBend(arc, commit, bendEnd))
      return false;
    bendAdded = true;
  }
  if (lines > 0) {
    KyGePoint3d a, b;
    if (!lineItems[0].getLine(a, b) || !AddCandidateLine(bendAdded ? bendEnd : a, b, joining, commit))
      return false;
  }
  if (lines >= 2) {
    KyGePoint3d a, b;
    if (!lineItems[1].getLine(a, b))
      return false;
    bool secondBend = false;
    if (bends >= 2 && arcItems[1].getArc(arc) && IsGreaterTol(arc.radius(), kNoBendRadius, kTol)) {
      if (!AddCandidateBend(arc, commit, bendEnd))
        return false;
      secondBend = true;
    }
    if (!AddCandidateLine(secondBend ? bendEnd : a, b, false, commit))
      return false;
  }
  return commit.point != m_state.m_nCurrentPoint || commit.segment != m_state.m_nCurrentSegment;
}

// Mode 8 with the popup's value 0 and a single line: the line ends on the snapped point. Whether
// this commit joins it (its id and place then in the commit).
bool kyrCmdPiping::JoinsSnappedPoint(int mode, int lines, int bends, SegmentCommit& commit) {
  const int snappedPoint = m_state.m_nSnappedPoint;
  // The value being applied from the popup, else the one the shown popup holds.
  const bool popupZero = m_bPopupValueActive
                             ? m_dPopupValue == 0.0
                             : m_pWizard && m_pWizard->IsPopupVisible() && m_pWizard->GetPopupValue() == 0.0;
  if (mode == 8 && snappedPoint >= 0 && popupZero && lines == 1 && bends < 2) {
    m_bJoin = 1;
    m_state.m_nPickedPoint = snappedPoint;
  }
  KyRoutePoint joined;
  const bool joining =
      m_bJoin && snappedPoint >= 0 && lines == 1 && bends < 2 && m_routeManager.GetPoint(snappedPoint, joined);
  if (joining) {
    commit.joinId = snappedPoint;
    commit.joinGeometry = joined.m_geometry;
  }
  return joining;
}

// A bend between the route's end and the next line: the end point moves to the bend's start,
// the end segment is shortened to it, and the bend's end and the arc are added.
bool kyrCmdPiping::AddCandidateBend(const KyGeCircArc3d& arc, SegmentCommit& commit, KyGePoint3d& bendEnd) {
  KyGePoint3d s = arc.startPoint(), e = arc.endPoint();
  KyGeCircArc3d bend = arc;
  KyRouteSegment segment;
  KyGePoint3d ls, le;
  if (commit.segment >= 0 && m_routeManager.GetSegment(commit.segment, segment) && LineOf(segment.m_geometry, ls, le)) {
    if (!(Unit(s - ls).dotProduct(Unit(le - ls)) > 1.0 - kTol)) {
      // The arc runs the other way: the same arc from its end back to its start.
      const KyGePoint3d middle = arc.evalPoint((arc.startAng() + arc.endAng()) / 2.0);
      std::swap(s, e);
      if (!ArcThrough(s, middle, e, bend))
        return false;
    }
    KyRoutePoint moved;
    if (!m_routeManager.GetPoint(commit.point, moved))
      return false;
    moved.m_geometry.setPoint(s);
    if (!m_routeManager.SetPoint(commit.point, moved))
      return false;
    segment.m_geometry.setLine(ls, s);
    if (!m_routeManager.SetSegment(commit.segment, segment))
      return false;
  }
  KyRoutePoint endPoint = commit.MakePoint(e, commit.flags);
  if (!m_routeManager.AddPoint(endPoint))
    return false;
  KyRouteSegment arcSegment;
  arcSegment.m_geometry.setArc(bend);
  arcSegment.m_nStart = commit.point;
  arcSegment.m_nEnd = endPoint.m_nId;
  arcSegment.m_dwFlags = commit.flags;
  if (!m_routeManager.AddSegment(arcSegment))
    return false;
  commit.point = endPoint.m_nId;
  commit.segment = arcSegment.m_nId;
  commit.geometry = arcSegment.m_geometry;
  bendEnd = e;
  return true;
}

// A line from the route's end to a new point, or to the snapped point when it joins.
bool kyrCmdPiping::AddCandidateLine(const KyGePoint3d& from, const KyGePoint3d& to, bool join, SegmentCommit& commit) {
  int endId = -1;
  KyGePoint3d end = to;
  if (join) {
    endId = commit.joinId;
    commit.joinGeometry.getPoint(end);
  } else {
    KyRoutePoint endPoint = commit.MakePoint(to, commit.flags);
    if (!m_routeManager.AddPoint(endPoint))
      return false;
    endId = endPoint.m_nId;
  }
  KyRouteSegment line;
  line.m_geometry.setLine(from, end);
  line.m_nStart = commit.point;
  line.m_nEnd = endId;
  line.m_dwFlags = commit.flags;
  if (!m_routeManager.AddSegment(line))
    return false;
  commit.point = endId;
  commit.segment = line.m_nId;
  commit.geometry = line.m_geometry;
  return true;
}

// The commit's last point and segment become the current ones: a point on the object the route
// ends at is connected to it, the UCS moves to the point, and the candidate, the glyph, the
// compass and the route's preview start again from there.
bool kyrCmdPiping::FinishCommit(const kyrGeomEntArray& lineItems, int mode, const SegmentCommit& commit) {
  m_routeManager.RebuildGraphics();
  m_state.m_nCurrentPoint = commit.point;
  m_state.m_nCurrentSegment = commit.segment;
  m_state.m_currentSegment = commit.geometry;
  KyRoutePoint last;
  if (!m_routeManager.GetPoint(commit.point, last))
    return false;
  KyGePoint3d at;
  last.m_geometry.getPoint(at);
  if (m_bSnapped && !kyrIsNullWorkID(m_endConnection.m_idObject) &&
      at.distanceTo(m_endConnection.m_connection) <= kTol) {
    last.m_dwFlags |= KYRROUTE_PORT_CONNECTION;
    m_routeManager.SetPoint(commit.point, last);
    AddPortConnection(m_endConnection, commit.point, commit.segment);
  }
  if (mode == 12 && lineItems.GetSize() == 1)
    m_state.m_currentSegment = lineItems[0];
  m_state.m_ucsOrigin = at;
  m_routeManager.SetPointAxes(commit.point, commit.x, commit.y, commit.z);
  m_bJoin = 0;
  ResetCandidateSegments();
  DrawUcsGlyph(false);
  if (m_state.m_bPolarInput || mode == 12)
    SwitchCoordinateMode(false, false);
  // The route stays shown whole; only what the commit made or changed can differ from that.
  m_routeManager.ShowChanged();
  if (m_pPreview)
    m_pPreview->update(0, 1);
  if (m_pWizard)
    m_pWizard->UncheckCoordinateButtons();
  return true;
}

bool kyrCmdPiping::ApplyTypedCoordinates(double x, double y, double z, double length, double angle) {
  kyrGeomEntArray* lineItems = PreviewArray(RPI_SEGMENT_LINES);
  kyrGeomEntArray* arcItems = PreviewArray(RPI_SEGMENT_ARCS);
  if (!lineItems || !arcItems)
    return false;
  const KyGePoint3d p = m_state.m_ucsOrigin;
  KyGePoint3d target;
  if (m_state.m_bOrthogonalInput) {
    if (!Finite(x) || !Finite(y) || !Finite(z))
      return false;
    target = p + m_state.m_ucsX * x + m_state.m_ucsY * y + m_state.m_ucsZ * z;
  } else if (m_state.m_bPolarInput) {
    if (!Finite(length) || !Finite(angle))
      return false;
    const CompassPreview& compass = m_state.m_compass;
    target = p + Turned(Unit(compass.m_xAxis), compass.m_normal, angle) * length;
  } else {
    return false;
  }
  if (!Finite(target))
    return false;
  const kyrGeomEntArray lines = *lineItems;
  const kyrGeomEntArray arcs = *arcItems;
  const int mode = m_state.m_nMode;
  if (!BuildAndCommitStep(target)) {
    *lineItems = lines;
    *arcItems = arcs;
    return false;
  }
  if (mode == 12 && m_pWizard) {
    m_pWizard->SetMode(6);
    m_state.m_nPreviousMode = m_state.m_nMode;
    m_state.m_nMode = 6;
  }
  if (m_pWizard)
    m_pWizard->UpdatePointInfo();
  ShowCurrentSegment(true, true);
  return true;
}

bool kyrCmdPiping::ApplyPickedUcsMarker() {
  if (kyrIsNullWorkID(m_idPicked))
    return false;
  const auto picked = [&](int item) { return m_previewItems[item] && m_previewItems[item]->getWorkId() == m_idPicked; };
  const int squares[3] = {RPI_UCS_SQUARE_XY, RPI_UCS_SQUARE_XZ, RPI_UCS_SQUARE_YZ};
  const int arrows[3] = {RPI_UCS_ARROW_X, RPI_UCS_ARROW_Y, RPI_UCS_ARROW_Z};
  for (int i = 0; i < 3 && m_pWizard; ++i) {
    if (picked(squares[i])) {
      const int button = RWC_SQUARE_XY + i;
      if (!m_pWizard->IsButtonChecked(button)) {
        m_pWizard->SetButtonChecked(button, true);
        for (int other = 0; other < 3; ++other)
          if (other != i)
            m_pWizard->SetButtonChecked(RWC_SQUARE_XY + other, false);
        if (i == 0)
          m_pWizard->SetBasePlaneXY();
        else if (i == 1)
          m_pWizard->SetBasePlaneXZ();
        else
          m_pWizard->SetBasePlaneYZ();
      }
    } else if (picked(arrows[i])) {
      const int button = RWC_ARROW_X + i;
      if (!m_pWizard->IsButtonChecked(button)) {
        m_pWizard->SetButtonChecked(button, true);
        if (i == 0)
          m_pWizard->SetAxisDirectionX();
        else if (i == 1)
          m_pWizard->SetAxisDirectionY();
        else
          m_pWizard->SetAxisDirectionZ();
      }
    }
  }
  return true;
}

// ---- UCS and compass ----

bool kyrCmdPiping::SetCurrentUcs(const KyGePoint3d& origin, const KyGeVector3d& x, const KyGeVector3d& y,
                                 const KyGeVector3d& z) {
  if (!Finite(origin) || !Finite(x) || !Finite(y) || !Finite(z) || !BeginEditStep())
    return false;
  m_state.m_ucsOrigin = origin;
  m_state.m_ucsX = x;
  m_state.m_ucsY = y;
  m_state.m_ucsZ = z;
  m_routeManager.SetPointAxes(m_state.m_nCurrentPoint, x, y, z);
  CommitEditStep();
  return true;
}

bool kyrCmdPiping::AlignUcsToSegment(bool redraw) {
  KyGePoint3d end;
  KyGeVector3d direction;
  ComputeSegmentUcs(end, direction);
  const KyGeVector3d perpendicular = direction.perpVector();
  SetCurrentUcs(end, direction, perpendicular, direction.crossProduct(perpendicular));
  ResetCandidateSegments();
  DrawUcsGlyph(redraw);
  return true;
}

bool kyrCmdPiping::TakeUcsFromPoint(bool usePosition) {
  KyRoutePoint point;
  if (m_state.m_nPickedPoint < 0 || !m_routeManager.GetPoint(m_state.m_nPickedPoint, point))
    return false;
  KyGePoint3d origin = m_state.m_ucsOrigin;
  if (usePosition)
    point.m_geometry.getPoint(origin);
  SetCurrentUcs(origin, point.m_xAxis, point.m_yAxis, point.m_zAxis);
  ResetCandidateSegments();
  DrawUcsGlyph(true);
  return true;
}

bool kyrCmdPiping::SetAxisFromLine() {
  const KyGeVector3d line = Unit(m_pickedLineDirection), normal = Unit(m_planeNormal);
  if (Length(line) == 0.0 || Length(normal) == 0.0 || !IsEqualTol(line.angleTo(normal), kPi / 2.0, kTol)) {
    KyrStringW text;
    LoadResString(text, IDS_P3C_LINE_OUT_OF_PLANE);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return false;
  }
  SetCurrentUcs(m_state.m_ucsOrigin, line, Unit(Turned(line, normal, kPi / 2.0)), normal);
  ResetCandidateSegments();
  DrawUcsGlyph(true);
  return true;
}

bool kyrCmdPiping::StoreUcsAtPoint() {
  const kyrGeomEntArray* lines = PreviewArray(RPI_SEGMENT_LINES, false);
  KyGePoint3d a, b;
  const KyGeVector3d x = lines && lines->GetSize() > 0 && (*lines)[0].getLine(a, b) ? Unit(b - a) : KyGeVector3d();
  const KyGeVector3d z = Unit(m_state.m_compass.m_normal);
  // A candidate without a direction, or one along the compass axis, gives no frame.
  if (Length(x) == 0.0 || Length(z) == 0.0 || Length(x.crossProduct(z)) <= kTol || !BeginEditStep())
    return false;
  m_state.m_currentSegment.setNull();
  m_state.m_nCurrentSegment = -1;
  m_state.m_ucsX = x;
  m_state.m_ucsZ = z;
  // Right-handed like every other UCS: Y = Z x X.
  m_state.m_ucsY = z.crossProduct(x);
  m_routeManager.SetPointAxes(m_state.m_nCurrentPoint, m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ);
  CommitEditStep();
  return true;
}

HRESULT kyrCmdPiping::SwitchCoordinateMode(bool toggle, bool redraw) {
  CompassPreview& compass = m_state.m_compass;
  if (toggle)
    compass.m_bEnabled = !compass.m_bEnabled;
  compass.m_origin = m_state.m_ucsOrigin;
  const int constraint = m_state.m_nAxisChoice;
  switch (m_state.m_nBasePlane) {
  case 2:
    compass.m_xAxis = constraint == 1 ? m_state.m_ucsX : m_state.m_ucsZ;
    compass.m_normal = m_state.m_ucsY;
    break;
  case 3:
    compass.m_xAxis = constraint == 2 ? m_state.m_ucsY : m_state.m_ucsZ;
    compass.m_normal = m_state.m_ucsX;
    break;
  default:
    compass.m_xAxis = constraint == 1 ? m_state.m_ucsX : m_state.m_ucsY;
    compass.m_normal = m_state.m_ucsZ;
    break;
  }
  return DrawCompass(redraw);
}
