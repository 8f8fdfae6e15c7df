// Values typed into the dimension popup while routing: the live preview of a new length,
// radius or angle (tried in a tentative route-manager step and taken back at once), the
// application of the value in the routing mode that asked for it (one step of the command's
// undo stack), and the switch of the edited dimension to its other side.
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteCmd/kyrCmdPipingInternal.h"
#include "PipeTools/PipeGeometry.h"

#include <KyManagers.h>

#include <cmath>

namespace {

constexpr double kTol = 1e-4;

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

KyGeVector3d Unit(const KyGeVector3d& v) {
  const double length = v.length();
  if (!std::isfinite(length) || length <= 1e-12)
    return KyGeVector3d(0.0, 0.0, 0.0);
  return v * (1.0 / length);
}

bool HasKey(const DimensionKey& key) { return key.m_nFirst != -1 && key.m_nSecond != -1; }

// Restores the popup value members however the application ends.
struct PopupValueScope {
  explicit PopupValueScope(kyrCmdPiping& command, double value) : c(command) {
    PipingState(c).m_dPopupValue = value;
    PipingState(c).m_bPopupValueActive = 1;
  }
  ~PopupValueScope() {
    PipingState(c).m_dPopupValue = kNoPopupValue;
    PipingState(c).m_bPopupValueActive = 0;
  }
  PopupValueScope(const PopupValueScope&) = delete;
  PopupValueScope& operator=(const PopupValueScope&) = delete;
  kyrCmdPiping& c;
};

} // namespace

bool kyrCmdPiping::ApplySelectedDimensionValue(double value) {
  // A value that is no number would reach the route's geometry.
  if (!std::isfinite(value))
    return false;
  const DimensionKey& key = m_state.m_previousDimension;
  if (HasKey(key))
    return m_routeManager.SetDimensionValue(key, value);
  if (m_state.m_nPreviousPickedSegment >= 0)
    return m_routeManager.SetSegmentDimensionValue(m_state.m_nPreviousPickedSegment, value);
  return false;
}

bool kyrCmdPiping::PreviewDimensionValue(double value) {
  if (m_state.m_nMode != 28 || !m_pWizard || !m_pWizard->IsWizardVisible())
    return false;
  kyrGeomEntArray* lines = PreviewArray(RPI_MANAGER_LINES);
  kyrGeomEntArray* arcs = PreviewArray(RPI_MANAGER_ARCS);
  kyrGeomEntArray* points = PreviewArray(RPI_MANAGER_POINTS);
  if (!lines || !arcs || !points)
    return false;
  // A step already open (an edit under way) is not the preview's to take back.
  if (!m_routeManager.BeginUndoStep(m_state, true))
    return false;
  const bool result = ApplySelectedDimensionValue(value);
  m_routeManager.RollbackUndoStep(m_state);
  if (result) {
    const RouteObjectStateArray& moved = m_routeManager.GetMovedPoints();
    const RouteObjectStateArray& reshaped = m_routeManager.GetReshapedSegments();
    int lineCount = 0, arcCount = 0;
    for (int i = 0; i < reshaped.GetSize(); ++i) {
      const int type = reshaped[i].m_geometry.getType();
      lineCount += type == KYRGEOM_LINE ? 1 : 0;
      arcCount += type == KYRGEOM_ARC ? 1 : 0;
    }
    lines->init(lineCount, KYRGEOM_LINE);
    arcs->init(arcCount, KYRGEOM_ARC);
    points->init(moved.GetSize(), KYRGEOM_POINT);
    int line = 0, arc = 0;
    for (int i = 0; i < reshaped.GetSize(); ++i) {
      const KyrEntityGeometry& geometry = reshaped[i].m_geometry;
      KyGePoint3d a, b;
      KyGeCircArc3d bend;
      if (geometry.getType() == KYRGEOM_LINE && geometry.getLine(a, b))
        (*lines)[line++].setLine(a, b);
      else if (geometry.getType() == KYRGEOM_ARC && geometry.getArc(bend))
        (*arcs)[arc++].setArc(bend);
    }
    for (int i = 0; i < moved.GetSize(); ++i) {
      KyGePoint3d at;
      if (moved[i].m_geometry.getPoint(at))
        (*points)[i].setPoint(at);
    }
  }
  ShowDimensionPreview(result, true);
  return result;
}

bool kyrCmdPiping::SetSegmentValue(double value) {
  if (!m_pWizard || !m_pWizard->IsWizardVisible())
    return false;
  if (!BeginEditStep())
    return false;
  const bool angle = HasKey(m_state.m_previousDimension);
  const bool result = ApplySelectedDimensionValue(value);
  if (result && angle && std::fabs(value - 180.0) <= kTol) {
    // The half turn removed the dimension: nothing is left to edit.
    m_state.m_previousDimension = DimensionKey();
    m_state.m_dimension = DimensionKey();
    m_pWizard->ShowForDimension(false);
  }
  if (result) {
    KyRoutePoint current;
    KyGePoint3d at;
    if (m_routeManager.GetPoint(m_state.m_nCurrentPoint, current) && current.m_geometry.getPoint(at) &&
        !(at.distanceTo(m_state.m_ucsOrigin) <= kTol)) {
      m_state.m_ucsOrigin = at;
      m_state.m_ucsX = current.m_xAxis;
      m_state.m_ucsY = current.m_yAxis;
      m_state.m_ucsZ = current.m_zAxis;
      m_routeManager.SetPointAxes(m_state.m_nCurrentPoint, current.m_xAxis, current.m_yAxis, current.m_zAxis);
      DrawUcsGlyph(false);
    }
    KyRouteSegment segment;
    if (m_routeManager.GetSegment(m_state.m_nCurrentSegment, segment))
      m_state.m_currentSegment = segment.m_geometry;
    CommitEditStep();
  } else {
    const bool shown = m_pWizard->IsPopupVisible();
    CancelEditStep();
    // The cancel switches the page's mode again, which hides the popup: the user is to
    // correct the value where it was typed.
    if (shown && !m_pWizard->IsPopupVisible())
      m_pWizard->ShowForDimension(true);
  }
  ShowDimensionPreview(false, false);
  if (m_pPreview)
    m_pPreview->update(0, 1);
  return result;
}

bool kyrCmdPiping::ApplyPopupValue(double value) {
  PopupValueScope scope(*this, value);
  switch (m_state.m_nMode) {
  case 8: {
    const kyrGeomEntArray* sphere = PreviewArray(RPI_MOVED_SPHERE, false);
    KyGePoint3d centre;
    double radius = 0.0;
    if (!std::isfinite(value) || !sphere || sphere->GetSize() < 1 || !(*sphere)[0].getSphere(centre, radius))
      return false;
    const KyGeVector3d direction = Unit(m_offsetDirection);
    // Without a chosen axis only the moved point itself can be meant.
    if (direction.length() == 0.0 && value != 0.0)
      return false;
    const KyGePoint3d target = centre + direction * value;
    if (!Finite(target))
      return false;
    kyrGeomEntArray* lineItems = PreviewArray(RPI_SEGMENT_LINES);
    kyrGeomEntArray* arcItems = PreviewArray(RPI_SEGMENT_ARCS);
    if (!lineItems || !arcItems)
      return false;
    const kyrGeomEntArray lines = *lineItems;
    const kyrGeomEntArray arcs = *arcItems;
    const int snapped = m_state.m_nSnappedPoint;
    const bool done = BuildAndCommitStep(target);
    if (!done) {
      *lineItems = lines;
      *arcItems = arcs;
    }
    ShowCurrentSegment(true, true);
    // A join makes the snapped point the current one; a new point would have a new id.
    if (done && snapped >= 0 && m_state.m_nPickedPoint == snapped && m_state.m_nCurrentPoint == snapped) {
      m_bJoin = 0;
      m_state.m_nSnappedPoint = -1;
      m_bSnapped = 0;
      SetRoutingMode(6);
      InterruptPick();
    }
    return done;
  }
  case 10: {
    if (!std::isfinite(value) || !m_bPlanePicked)
      return false;
    DrawPlaneGrid(value, true);
    SetRoutingMode(11);
    InterruptPick();
    return true;
  }
  case 13:
  case 22: {
    KyGePoint3d s, e;
    if (!std::isfinite(value) || m_state.m_nPickedSegment < 0 || !m_state.m_branchSegment.getLine(s, e))
      return false;
    const KyGeVector3d d = Unit(e - s);
    if (d.length() == 0.0)
      return false;
    const KyGePoint3d at = m_state.m_bBranchFromStart ? s + d * value : e - d * value;
    // The point goes through the monitor, which refuses one beyond the drawing's reach: such a
    // value is not taken, as a pick there is not.
    if (!WithinDrawingReach(at)) {
      KyrStringW format, text;
      LoadResString(format, IDS_P3C_BEYOND_REACH);
      text.Format(format, kPipeDrawingReach);
      SayStepRefusal(text);
      return false;
    }
    PassBranchPoint(at);
    m_bValueTyped = 1;
    if (m_pMonitor)
      m_pMonitor->cancelPick();
    return true;
  }
  case 28: return SetSegmentValue(value);
  default: return false;
  }
}

void kyrCmdPiping::PassBranchPoint(const KyGePoint3d& at) {
  KyGePoint3d s, e;
  m_state.m_branchSegment.getLine(s, e);
  // Seen across the segment, so that the point projects onto it as it is.
  const KyGeVector3d view = Unit(Unit(e - s).perpVector());
  PickResult pick;
  pick.m_geometry.setPoint(at);
  pick.m_pntPick = at;
  pick.m_pntCursor = at;
  pick.m_vecView = view.length() > 0.0 ? view : KyGeVector3d(0.0, 0.0, -1.0);
  BYTE accept = 0;
  OnMonitorInput(&pick, &accept);
}

bool kyrCmdPiping::ChangeDimensionSide() {
  switch (m_state.m_nMode) {
  case 13:
  case 22: {
    KyGePoint3d s, e;
    if (m_state.m_nPickedSegment < 0 || !m_state.m_branchSegment.getLine(s, e))
      return false;
    const KyGeVector3d d = Unit(e - s);
    if (d.length() == 0.0)
      return false;
    m_state.m_bBranchFromStart = m_state.m_bBranchFromStart ? 0 : 1;
    // The place stays where the preview shows it; only the side it is measured from changes.
    double x = 1.0;
    KyrStringW text;
    if (const kyrGeomEntArray* dimensions = PreviewArray(RPI_MEASURE_DIMENSIONS, false);
        dimensions && dimensions->GetSize() > 0)
      (*dimensions)[0].getDimText(text);
    if (!ReadBranchDistance(text, x))
      x = 1.0;
    const KyGePoint3d at = s + d * x;
    if (Finite(at))
      PassBranchPoint(at);
    return true;
  }
  case 28:
    if (HasKey(m_state.m_previousDimension))
      m_routeManager.FlipDimensionSide(m_state.m_previousDimension);
    else
      m_routeManager.FlipArcDimension(m_state.m_nPreviousPickedSegment);
    return true;
  default: return false;
  }
}
