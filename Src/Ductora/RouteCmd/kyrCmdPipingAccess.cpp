// What the wizard's pages, the route services, the pipeline commander and the PDMS import do to
// a routing command: each operation names what the caller does, and the command's state changes
// only here and in the command's other files.
#include "RouteCmd/kyrCmdPiping.h"

#include <cmath>

// The held entity is dropped first, so a missing object manager or a failed creation returns null,
// not the previous entity.
IKyRouteEntity* kyrCmdPiping::MakeRouteEntity() {
  m_pRouteEntity = static_cast<IKyRouteEntity*>(nullptr);
  if (gpKyObjManager) {
    IKyObject* object = nullptr;
    if (SUCCEEDED(gpKyObjManager->createObject(&object, CLSID_KyRouteEntity, 0)) && object) {
      m_pRouteEntity = object;
      object->Release();
    }
  }
  return m_pRouteEntity;
}

void kyrCmdPiping::KeepSketchBaseline() {
  m_routeManager.GetPointsAndSegments(m_pointsBefore, m_segmentsBefore);
  // Converts the stored arrays in place, so it has to follow the fetch that refills them.
  ToSketchUnits(m_pointsBefore, m_segmentsBefore);
}

// The axes are stored as given, neither normalised nor checked; the current direction and the
// compass keep their old values until ChooseAxes and CentreCompassOnUcs run.
void kyrCmdPiping::StartInUcs(const KyGePoint3d& origin, const KyGeVector3d& x, const KyGeVector3d& y,
                              const KyGeVector3d& z) {
  m_state.m_ucsOrigin = origin;
  m_state.m_ucsX = x;
  m_state.m_ucsY = y;
  m_state.m_ucsZ = z;
}

// Unlike SwitchMode, this leaves the remembered previous mode alone.
void kyrCmdPiping::SetPageMode(int mode) { m_state.m_nMode = mode; }

void kyrCmdPiping::SwitchMode(int mode, bool keepPrevious) {
  // Without this return, a repeated switch would overwrite the previous mode with the current one:
  // in mode 2 with 1 remembered, asking for 2 again keeps 1.
  if (m_state.m_nMode == mode)
    return;
  if (keepPrevious)
    m_state.m_nPreviousMode = m_state.m_nMode;
  m_state.m_nMode = mode;
}

void kyrCmdPiping::SetBasePlane(int plane) { m_state.m_nBasePlane = plane; }

// Stores the axis choice only; the current direction changes in ChooseAxes.
void kyrCmdPiping::SetInputFrame(int basePlane, int axisChoice) {
  m_state.m_nBasePlane = basePlane;
  m_state.m_nAxisChoice = axisChoice;
}

// A choice other than 1, 2 or 3 is stored too, but the direction stays as it was.
void kyrCmdPiping::ChooseAxes(int axisChoice) {
  m_state.m_nAxisChoice = axisChoice;
  if (axisChoice == 1)
    m_state.m_currentDirection = m_state.m_ucsX;
  else if (axisChoice == 2)
    m_state.m_currentDirection = m_state.m_ucsY;
  else if (axisChoice == 3)
    m_state.m_currentDirection = m_state.m_ucsZ;
}

void kyrCmdPiping::SetInputKind(bool orthogonal, bool polar) {
  m_state.m_bOrthogonalInput = orthogonal ? 1 : 0;
  m_state.m_bPolarInput = polar ? 1 : 0;
}

void kyrCmdPiping::SetBending(bool on) { m_state.m_bBendingOn = on ? 1 : 0; }

void kyrCmdPiping::SetShowAllUcs(bool on) { m_state.m_bShowAllUcs = on ? 1 : 0; }

void kyrCmdPiping::SetShowAllDimensions(bool on) { m_state.m_bShowAllDimensions = on ? 1 : 0; }

void kyrCmdPiping::EnableCompass(bool on) { m_state.m_compass.m_bEnabled = on; }

void kyrCmdPiping::CentreCompassOnUcs() {
  CompassPreview& compass = m_state.m_compass;
  compass.m_bEnabled = true;
  compass.m_origin = m_state.m_ucsOrigin;
  compass.m_xAxis = m_state.m_ucsX;
  const KyGeVector3d normal = m_state.m_ucsX.crossProduct(m_state.m_ucsY);
  // Parallel or zero axes give no usable cross product, so the earlier normal stays. X (2,0,0) and
  // Y (0,3,0) give (0,0,6), scaled to (0,0,1).
  if (std::isfinite(normal.length()) && normal.length() > 1e-12)
    compass.m_normal = normal * (1.0 / normal.length());
}
