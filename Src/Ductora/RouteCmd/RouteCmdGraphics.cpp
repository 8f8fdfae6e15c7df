// The routing command's own preview: one host preview container per run with one geometry
// array per item, their colours, the items each routing mode shows, and the fitting picture.
#include "RouteCmd/kyrCmdPiping.h"

#include "PipeSettings.h"

#include <KyManagers.h>
#include <KyrDebug.h>

#include <cmath>
#include <cstdio>

namespace {

const char kSource[] = "Src/Ductora/RouteCmd";
// Serves both as a length slack, for short straights, and as a slack in degrees, for the compass
// angles.
constexpr double kTol = 1e-4;
constexpr double kPi = 3.14159265358979323846;

// The line is passed in because __LINE__ has to be expanded at the place that failed; expanded in
// here it would name this function each time.
void TraceGraphicsError(int line) {
  KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line);
}

// The geometry kind of each preview item, in RoutePreviewItem order.
const int kItemKinds[RPI_COUNT] = {
    KYRGEOM_LINE,  KYRGEOM_ARC,      KYRGEOM_ARROW,  KYRGEOM_POINT,    KYRGEOM_SPHERE,    KYRGEOM_LINE,
    KYRGEOM_LINE,  KYRGEOM_LINE,     KYRGEOM_SPHERE, KYRGEOM_SPHERE,   KYRGEOM_SPHERE,    KYRGEOM_TRIANGLE,
    KYRGEOM_ARROW, KYRGEOM_ARROW,    KYRGEOM_ARROW,  KYRGEOM_TRIANGLE, KYRGEOM_TRIANGLE,  KYRGEOM_TRIANGLE,
    KYRGEOM_TORUS, KYRGEOM_CYLINDER, KYRGEOM_TEXT,   KYRGEOM_LINE,     KYRGEOM_DIMENSION, KYRGEOM_POINT,
    KYRGEOM_LINE,  KYRGEOM_ARC,      KYRGEOM_POINT};

// The marker group: the moved-point sphere, the plane spheres, the axis lines, the target plane.
const int kMarkerGroup[] = {RPI_MOVED_SPHERE, RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3,
                            RPI_AXIS_X,       RPI_AXIS_Y,         RPI_AXIS_Z,         RPI_TARGET_PLANE};

bool Finite(double value) { return std::isfinite(value); }

// The point where the line through origin along direction meets the plane; false when it runs
// parallel to it.
bool MeetPlane(const KyGePoint3d& origin, const KyGeVector3d& direction, const KyGePoint3d& planeOrigin,
               const KyGeVector3d& normal, KyGePoint3d& at) {
  // Both this product and the one below scale with the normal's length, so t does not depend on
  // it; t counts lengths of direction. From (0,0,5) along (0,0,-1) to the plane z = 0: along = -1,
  // t = -5 / -1 = 5, and the point is (0,0,0).
  const double along = direction.dotProduct(normal);
  if (std::fabs(along) < 1e-12)
    return false;
  const double t = (planeOrigin - origin).dotProduct(normal) / along;
  at = origin + direction * t;
  return true;
}

// The vector turned by angle (radians) about the unit axis.
KyGeVector3d Turned(const KyGeVector3d& v, const KyGeVector3d& axis, double angle) {
  // Rodrigues' rotation, right-handed about the axis; an axis that is not of unit length would
  // also scale the result. X turned by 90 degrees about Z keeps only the cross product, Z x X = Y.
  const double c = std::cos(angle), s = std::sin(angle);
  return v * c + axis.crossProduct(v) * s + axis * (axis.dotProduct(v) * (1.0 - c));
}

} // namespace

// Null for an index out of range or an item that is not bound. Methods that dereference the result
// directly rely on NEED_ITEMS having checked those items first.
kyrGeomEntArray* kyrCmdPiping::PreviewArray(int item, bool forWriting) {
  if (item < 0 || item >= RPI_COUNT || !m_previewItems[item])
    return nullptr;
  return &m_previewItems[item]->geometry(forWriting);
}

// ---- Creation, binding and removal ----

HRESULT kyrCmdPiping::InitGraphics() {
  IKyDocument* document = nullptr;
  if (gpKyDocManager)
    gpKyDocManager->getActiveDocument(&document);
  if (!document) {
    TraceGraphicsError(__LINE__);
    return E_POINTER;
  }
  IUnknown* found = nullptr;
  document->getGraphicsSpace(&found);
  // The document is needed only to reach its graphics space, so its reference is given back before
  // the result is tested and no return below can leak it.
  document->Release();
  if (!found) {
    TraceGraphicsError(__LINE__);
    return E_POINTER;
  }
  MObjPtr<IUnknown> space;
  space.Attach(found);
  // The test order matters: the stored entities are rebound only when the active space is the one
  // the preview was made in. Another space, or a rebind that fails, falls through to a full
  // rebuild.
  if (m_pPreviewSpace && m_pPreviewSpace == space.GetInterfacePtr() && SUCCEEDED(BindRouteObjects()))
    return S_OK;

  // The old container and items go first, while their ids and pointers are still held; the code
  // below overwrites them.
  ClearGraphics();
  IKyPreview* preview = nullptr;
  const HRESULT made = gpKyContext ? gpKyContext->createPreview(&preview, nullptr) : E_POINTER;
  if (FAILED(made) || !preview) {
    TraceGraphicsError(__LINE__);
    return FAILED(made) ? made : E_FAIL;
  }
  m_pPreview.Attach(preview);
  preview->attach(space, -1, -1);
  m_pPreviewSpace = space;
  for (int item = 0; item < RPI_COUNT; ++item) {
    IKyPreviewEntity* entity = nullptr;
    const HRESULT hr = preview->createEntity(kItemKinds[item], &entity);
    if (FAILED(hr) || !entity) {
      TraceGraphicsError(__LINE__);
      return FAILED(hr) ? hr : E_FAIL;
    }
    m_previewItems[item].Attach(entity);
  }
  // The route manager draws into this same container, so it is attached once the container exists
  // and must let go of it before the container is released, as ClearGraphics does.
  m_routeManager.AttachGraphics(preview);
  m_previewIds[kRoutePreviewSpaceId] = kyrWorkID();
  // BindRouteObjects looks the entities up again by these ids, so each item's id has to sit at
  // kRoutePreviewFirstItemId plus its item number.
  m_previewIds[kRoutePreviewContainerId] = preview->getId();
  for (int item = 0; item < RPI_COUNT; ++item)
    m_previewIds[kRoutePreviewFirstItemId + item] = m_previewItems[item]->getWorkId();
  ApplyPreviewColours();
  return S_OK;
}

// Renews the entity pointers from the stored ids without creating anything. It fails only when
// there is no container or the container itself cannot be rebound.
HRESULT kyrCmdPiping::BindRouteObjects() {
  if (!m_pPreview) {
    TraceGraphicsError(__LINE__);
    return E_POINTER;
  }
  if (FAILED(m_pPreview->rebind()))
    return E_FAIL;
  for (int item = 0; item < RPI_COUNT; ++item) {
    // Starts as null so that an item that is not found ends up unbound instead of keeping its old
    // pointer. The loop goes on regardless, and NEED_ITEMS later stops the methods that need that
    // item.
    IKyPreviewEntity* entity = nullptr;
    m_pPreview->findEntity(m_previewIds[kRoutePreviewFirstItemId + item], &entity);
    m_previewItems[item].Attach(entity);
  }
  m_routeManager.BindGraphics(m_pPreview);
  return S_OK;
}

// Takes the preview down and resets the ids and pointers, so that InitGraphics builds anew. It can
// be called when nothing was created, since each step tests its pointer first.
HRESULT kyrCmdPiping::ClearGraphics() {
  // The bridge ignores what happens to the host's model while its byte is raised.
  BYTE* bridgeByte = nullptr;
  // GetModuleHandleW does not load the module; when the bridge is not already in the process there
  // is no byte to raise and the clearing goes on without it.
  if (HMODULE bridge = GetModuleHandleW(u"KYR4I.DLL"))
    bridgeByte = reinterpret_cast<BYTE*>(GetProcAddress(bridge, "g_fInTransactionReactor"));
  if (bridgeByte)
    *bridgeByte = 1;
  // Nothing may leave this block by exception, or the byte would stay raised and the bridge would
  // go on ignoring changes to the model.
  try {
    // Hiding needs the container's id, so it comes before the ids are reset.
    if (m_pPreview && gp3dServer)
      gp3dServer->hideTransient(m_previewIds[kRoutePreviewContainerId]);
    m_previewIds[kRoutePreviewContainerId] = kyrWorkID();
    m_previewIds[kRoutePreviewSpaceId] = kyrWorkID();
    if (m_pPreview)
      m_routeManager.ReleaseGraphics();
    for (PreviewEntityPtr& item : m_previewItems)
      if (item) {
        // The object is erased through the pointer before the pointer is released; without an
        // object manager only the reference is dropped.
        if (gpKyObjManager)
          gpKyObjManager->eraseObject(item);
        item.Release();
      }
    // The fitting picture is not one of m_previewItems, so the loop above does not reach it.
    if (m_pPictureItem) {
      if (gpKyObjManager)
        gpKyObjManager->eraseObject(m_pPictureItem);
      m_pPictureItem.Release();
    }
    m_pPreview.Release();
    m_pPreviewSpace.Release();
  } catch (...) {
    KyrTraceW(u"EXCEPTION in m_pCmd::ClearGraphics", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, __LINE__);
  }
  if (bridgeByte)
    *bridgeByte = 0;
  // Success is reported even after a caught exception, which shows only in the trace.
  return S_OK;
}

// ---- Show operations ----

namespace {

// Shows or hides every record of the item's array.
void SetItemVisible(kyrCmdPiping& command, int item, bool visible) {
  // An item that is not bound is passed over silently, where NEED_ITEMS would trace it and return
  // an error.
  if (kyrGeomEntArray* array = command.PreviewArray(item))
    array->setVisible(visible);
}

// With redraw false nothing is sent to the host, which lets a caller change many items and update
// once at the end. A failed update is traced but still returns S_OK, so a Show method's result
// tells about its items and not about the drawing.
HRESULT Redraw(IKyPreview* preview, bool redraw) {
  if (!redraw || !preview)
    return S_OK;
  const HRESULT hr = preview->update(0, 1);
  if (FAILED(hr))
    TraceGraphicsError(__LINE__);
  return S_OK;
}

} // namespace

// A macro and not a function, because its return has to leave the calling method and __LINE__ has
// to name that method's line. Below it, PreviewArray of a listed item can be dereferenced without
// a test; any further item a method uses must be added to its list.
#define NEED_ITEMS(...)               \
  do {                                \
    if (!m_pPreview) {                \
      TraceGraphicsError(__LINE__);   \
      return E_POINTER;               \
    }                                 \
    for (int needed : {__VA_ARGS__})  \
      if (!m_previewItems[needed]) {  \
        TraceGraphicsError(__LINE__); \
        return E_POINTER;             \
      }                               \
  } while (0)

// Sizes the measuring items for the current mode and colours them; their geometry is not set here
// and ShowBranchPreview switches their visibility.
HRESULT kyrCmdPiping::ShowMarkerPreview() {
  NEED_ITEMS(RPI_MEASURE_LINES, RPI_MEASURE_DIMENSIONS, RPI_MEASURE_POINT);
  const int mode = m_state.m_nMode;
  // Mode 8 gets two lines and one dimension, modes 13 and 22 three lines and two dimensions, and
  // the other modes one of each.
  const int lines = mode == 8 ? 2 : (mode == 13 || mode == 22) ? 3 : 1;
  const int dimensions = (mode == 13 || mode == 22) ? 2 : 1;
  PreviewArray(RPI_MEASURE_LINES)->init(lines, KYRGEOM_LINE);
  PreviewArray(RPI_MEASURE_DIMENSIONS)->init(dimensions, KYRGEOM_DIMENSION);
  PreviewArray(RPI_MEASURE_POINT)->init(1, KYRGEOM_POINT);
  // Comes after the sizing because it colours the dimension records one by one and goes by how
  // many there are.
  return ResetArrowColours();
}

// Each step is told not to redraw, so the host updates once, at the end.
HRESULT kyrCmdPiping::ShowAllPreview(bool visible) {
  if (!m_pPreview) {
    TraceGraphicsError(__LINE__);
    return E_POINTER;
  }
  m_routeManager.ShowAll(visible);
  m_routeManager.ShowDimensions(visible, false);
  ShowCurrentSegment(visible, false);
  ShowPickPreview(visible, false);
  ShowPointPreview(visible, false);
  ShowAxesPreview(visible, false);
  ShowPlanePreview(visible, false);
  ShowTargetPlanePreview(visible, false);
  // The three plane spheres are shared with the two calls before this one. Coming last, this call
  // decides their visibility: with visible true all three show, whether or not an intersection was
  // found for them.
  ShowDirectionPreview(visible, false);
  ShowBranchPreview(visible, false);
  ShowDimensionPreview(visible, false);
  return Redraw(m_pPreview, true);
}

HRESULT kyrCmdPiping::ShowCurrentSegment(bool visible, bool redraw) {
  NEED_ITEMS(RPI_SEGMENT_LINES, RPI_SEGMENT_ARCS);
  kyrGeomEntArray& lines = *PreviewArray(RPI_SEGMENT_LINES);
  kyrGeomEntArray& arcs = *PreviewArray(RPI_SEGMENT_ARCS);
  lines.setVisible(visible);
  arcs.setVisible(visible);
  if (visible) {
    lines.setColor(static_cast<DWORD>(PipeDisplaySettings.routePreviewColor));
    arcs.setColor(static_cast<DWORD>(PipeDisplaySettings.routePreviewColor));
    const int mode = m_state.m_nMode;
    if (mode == 6 || mode == 8 || mode == 11) {
      // The array has its common colour by now; only straights shorter than the pipeline's least
      // straight are recoloured. With a least straight of 100, a line of 99.9 is marked, while one
      // of 99.99995 is within the tolerance and is not.
      const double shortest = m_routeManager.GetPipelineSettings().m_dMinStraight;
      for (int i = 0; i < lines.GetSize(); ++i) {
        KyGePoint3d a, b;
        if (lines[i].getLine(a, b) && a.distanceTo(b) < shortest - kTol)
          lines[i].setColor(static_cast<DWORD>(PipeDisplaySettings.routeFlag8Color));
      }
    }
  }
  return Redraw(m_pPreview, redraw);
}

// The flag switches the arrows only. The squares just get their transparency here; DrawUcsGlyph
// sets their visibility from the buttons of the routing page.
HRESULT kyrCmdPiping::ShowPickPreview(bool visible, bool redraw) {
  NEED_ITEMS(RPI_UCS_ARROW_X, RPI_UCS_ARROW_Y, RPI_UCS_ARROW_Z, RPI_UCS_SQUARE_XY, RPI_UCS_SQUARE_XZ,
             RPI_UCS_SQUARE_YZ);
  for (int item : {RPI_UCS_ARROW_X, RPI_UCS_ARROW_Y, RPI_UCS_ARROW_Z})
    SetItemVisible(*this, item, visible);
  for (int item : {RPI_UCS_SQUARE_XY, RPI_UCS_SQUARE_XZ, RPI_UCS_SQUARE_YZ}) {
    kyrGeomEntArray& squares = *PreviewArray(item);
    for (int i = 0; i < squares.GetSize(); ++i)
      squares[i].setIProperty(KYRGEOM_PROP_TRANSPARENCY, 30);
  }
  return Redraw(m_pPreview, redraw);
}

HRESULT kyrCmdPiping::ShowPointPreview(bool visible, bool redraw) {
  NEED_ITEMS(RPI_START_MARKER, RPI_START_ARROW);
  kyrGeomEntArray& marker = *PreviewArray(RPI_START_MARKER);
  if (marker.GetSize() != 1)
    marker.init(1, KYRGEOM_POINT);
  marker[0].setPoint(m_startPoint);
  marker.setColor(0xFF0000);
  marker.setVisible(visible);
  kyrGeomEntArray& arrow = *PreviewArray(RPI_START_ARROW);
  // With no known direction the arrow's array keeps whatever it held, which is why its visibility
  // below depends on the same flag.
  if (m_bStartDirectionKnown) {
    if (arrow.GetSize() != 1)
      arrow.init(1, KYRGEOM_ARROW);
    arrow[0].setArrow(m_startPoint, m_startDirection.normal() * 100.0, 100.0, 10.0);
    arrow.setColor(0xFF);
  }
  arrow.setVisible(visible && m_bStartDirectionKnown);
  return Redraw(m_pPreview, redraw);
}

HRESULT kyrCmdPiping::ShowAxesPreview(bool visible, bool redraw) {
  NEED_ITEMS(RPI_COMPASS_RING, RPI_COMPASS_TICKS, RPI_COMPASS_LABELS);
  SetItemVisible(*this, RPI_COMPASS_RING, visible);
  SetItemVisible(*this, RPI_COMPASS_TICKS, visible);
  // The labels need both the compass to be shown and its text to be switched on; the ring and
  // ticks follow visible alone.
  SetItemVisible(*this, RPI_COMPASS_LABELS, visible && m_state.m_compass.m_bShowText);
  return Redraw(m_pPreview, redraw);
}

HRESULT kyrCmdPiping::ShowPlanePreview(bool visible, bool redraw) {
  NEED_ITEMS(RPI_MOVED_SPHERE, RPI_AXIS_X, RPI_AXIS_Y, RPI_AXIS_Z, RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2,
             RPI_PLANE_SPHERE_3);
  const int lines[3] = {RPI_AXIS_X, RPI_AXIS_Y, RPI_AXIS_Z};
  const int spheres[3] = {RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3};
  SetItemVisible(*this, RPI_MOVED_SPHERE, visible);
  for (int i = 0; i < 3; ++i) {
    SetItemVisible(*this, lines[i], visible);
    // Hidden even when the preview is being shown, so that an axis without an intersection this
    // time does not keep the sphere of an earlier call.
    SetItemVisible(*this, spheres[i], false);
  }
  if (!visible)
    return Redraw(m_pPreview, redraw);

  KyGePoint3d centre;
  double radius = 0.0;
  kyrGeomEntArray& moved = *PreviewArray(RPI_MOVED_SPHERE);
  // The moved-point sphere holds the position everything below is drawn around; until it has one,
  // the axis lines stay as they are.
  if (moved.GetSize() < 1 || !moved[0].getSphere(centre, radius))
    return Redraw(m_pPreview, redraw);
  // The base plane through the UCS origin; none, or a single-axis constraint, draws no
  // intersections.
  KyGeVector3d normal;
  switch (m_state.m_nBasePlane) {
  case 1: normal = m_state.m_ucsZ; break;
  case 2: normal = m_state.m_ucsY; break;
  case 3: normal = m_state.m_ucsX; break;
  default: break;
  }
  const bool intersect = m_state.m_nBasePlane >= 1 && m_state.m_nBasePlane <= 3 &&
                         !(m_state.m_nAxisChoice >= 1 && m_state.m_nAxisChoice <= 3);
  // Half the length of the axis lines, at least 5000. It carries over from axis to axis: if Y
  // meets the plane 8000 away, the Y and Z lines reach 8000 to each side while X, already drawn,
  // keeps 5000.
  double half = 5000.0;
  for (int i = 0; i < 3; ++i) {
    kyrGeomEntArray& line = *PreviewArray(lines[i]);
    KyGePoint3d a, b;
    // A line this short is not used as a direction; it is left unchanged and gets no sphere.
    if (line.GetSize() < 1 || !line[0].getLine(a, b) || a.distanceTo(b) <= 1.0 + 1e-5)
      continue;
    const KyGeVector3d direction = (b - a).normal();
    KyGePoint3d at;
    // MeetPlane also refuses a line parallel to the base plane, so such an axis gets its line but
    // no sphere.
    if (intersect && MeetPlane(centre, direction, m_state.m_ucsOrigin, normal.normal(), at)) {
      kyrGeomEntArray& sphere = *PreviewArray(spheres[i]);
      if (sphere.GetSize() != 1)
        sphere.init(1, KYRGEOM_SPHERE);
      sphere[0].setSphere(at, 10.0);
      sphere.setColor(static_cast<DWORD>(PipeDisplaySettings.routePreview2Color));
      sphere.setVisible(true);
      half = std::max(half, centre.distanceTo(at));
    }
    // Only the direction of the old line is kept: the new one is centred on the moved point and
    // reaches at least to the intersection just found.
    line[0].setLine(centre - direction * half, centre + direction * half);
  }
  return Redraw(m_pPreview, redraw);
}

// Marks where the UCS axes of the current axis mode pass through the target plane. It never hides
// a sphere, so those left from an earlier state have to be hidden by the caller beforehand, as
// UpdateModePreview does.
HRESULT kyrCmdPiping::ShowTargetPlanePreview(bool visible, bool redraw) {
  NEED_ITEMS(RPI_TARGET_PLANE, RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3);
  SetItemVisible(*this, RPI_TARGET_PLANE, visible);
  if (!visible)
    return Redraw(m_pPreview, redraw);
  const KyGeVector3d axes[3] = {m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ};
  const int spheres[3] = {RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3};
  // The axes of each axis mode: 1 X, 2 Y, 3 Z, 4 X and Y, 5 X and Z, 6 Y and Z.
  static const bool kUses[7][3] = {{false, false, false}, {true, false, false}, {false, true, false},
                                   {false, false, true},  {true, true, false},  {true, false, true},
                                   {false, true, true}};
  // A choice outside the table is read as 0, which uses no axis and so shows no sphere.
  const int mode = m_state.m_nAxisChoice >= 0 && m_state.m_nAxisChoice <= 6 ? m_state.m_nAxisChoice : 0;
  for (int i = 0; i < 3; ++i) {
    KyGePoint3d at;
    if (!kUses[mode][i] || !MeetPlane(m_state.m_ucsOrigin, axes[i], m_planeOrigin, m_planeNormal, at))
      continue;
    kyrGeomEntArray& sphere = *PreviewArray(spheres[i]);
    if (sphere.GetSize() != 1)
      sphere.init(1, KYRGEOM_SPHERE);
    sphere[0].setSphere(at, 10.0);
    sphere.setColor(static_cast<DWORD>(PipeDisplaySettings.routePreview2Color));
    sphere.setVisible(true);
  }
  return Redraw(m_pPreview, redraw);
}

// Only switches the plane spheres; their positions come from ShowPlanePreview or
// ShowTargetPlanePreview.
HRESULT kyrCmdPiping::ShowDirectionPreview(bool visible, bool redraw) {
  NEED_ITEMS(RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3);
  for (int item : {RPI_PLANE_SPHERE_1, RPI_PLANE_SPHERE_2, RPI_PLANE_SPHERE_3})
    SetItemVisible(*this, item, visible);
  return Redraw(m_pPreview, redraw);
}

HRESULT kyrCmdPiping::ShowBranchPreview(bool visible, bool redraw) {
  NEED_ITEMS(RPI_MEASURE_LINES, RPI_MEASURE_DIMENSIONS, RPI_MEASURE_POINT);
  for (int item : {RPI_MEASURE_LINES, RPI_MEASURE_DIMENSIONS, RPI_MEASURE_POINT})
    SetItemVisible(*this, item, visible);
  return Redraw(m_pPreview, redraw);
}

HRESULT kyrCmdPiping::ShowDimensionPreview(bool visible, bool redraw) {
  NEED_ITEMS(RPI_MANAGER_LINES, RPI_MANAGER_ARCS, RPI_MANAGER_POINTS);
  for (int item : {RPI_MANAGER_LINES, RPI_MANAGER_ARCS, RPI_MANAGER_POINTS}) {
    if (visible)
      PreviewArray(item)->setColor(static_cast<DWORD>(PipeDisplaySettings.routePreview2Color));
    SetItemVisible(*this, item, visible);
  }
  return Redraw(m_pPreview, redraw);
}

// ---- Compass, UCS glyph and plane grid ----

HRESULT kyrCmdPiping::DrawCompass(bool redraw) {
  CompassPreview& compass = m_state.m_compass;
  // The settings are copied into the state first because RebuildCompass reads only the state for
  // these values; calling that method directly redraws with whatever the state holds.
  compass.m_bEnabled = PipeDisplaySettings.compassSwitch;
  compass.m_bShowText = PipeDisplaySettings.compassLabels;
  compass.m_dwColor = static_cast<DWORD>(PipeDisplaySettings.compassColor);
  compass.m_dDiameter = PipeDisplaySettings.compassDiameter;
  compass.m_dTickAngle = PipeDisplaySettings.compassTickAngle;
  return RebuildCompass(redraw);
}

HRESULT kyrCmdPiping::RebuildCompass(bool redraw) {
  NEED_ITEMS(RPI_COMPASS_RING, RPI_COMPASS_TICKS, RPI_COMPASS_LABELS);
  CompassPreview& compass = m_state.m_compass;
  // A compass of no size (or of a size that is no number) is not drawn at all.
  if (!Finite(compass.m_dDiameter) || compass.m_dDiameter <= 0.0)
    return E_INVALIDARG;
  // A tick angle that is no number becomes 1 degree, and the clamps below keep it between 1 and
  // 180, so the division cannot meet zero or give an unbounded number of ticks.
  double angle = Finite(compass.m_dTickAngle) ? compass.m_dTickAngle : 1.0;
  if (angle < 1.0 - kTol)
    angle = 1.0;
  if (angle > 180.0 + kTol)
    angle = 180.0;
  // Truncated, so an angle that does not divide 360 leaves a wider last gap: 50 degrees gives 7
  // ticks, at 0 to 300, and then 60 degrees back to the first.
  const int count = static_cast<int>(360.0 / angle);
  const double t = kCompassTickSize;
  const double radius = compass.m_dDiameter / 2.0;
  const KyGeVector3d normal = compass.m_normal.normal();
  KyGeVector3d radial = compass.m_xAxis.normal();

  kyrGeomEntArray& ring = *PreviewArray(RPI_COMPASS_RING);
  ring.init(1, KYRGEOM_TORUS);
  ring[0].setTorus(compass.m_origin, normal, radius, t);
  kyrGeomEntArray& ticks = *PreviewArray(RPI_COMPASS_TICKS);
  kyrGeomEntArray& labels = *PreviewArray(RPI_COMPASS_LABELS);
  ticks.init(count, KYRGEOM_CYLINDER);
  labels.init(count, KYRGEOM_TEXT);
  const double step = angle * kPi / 180.0;
  // Polar input snaps to these directions.
  compass.m_tickAngles.RemoveAll();
  for (int i = 0; i < count; ++i)
    compass.m_tickAngles.Add(i * step);
  // The labels are the ticks' angles in degrees, from -180 to 180.
  if (m_compassLabels.GetSize() != count || m_dCompassLabelAngle != angle) {
    m_compassLabels.RemoveAll();
    for (int i = 0; i < count; ++i) {
      // With 15 degree ticks, tick 12 stays at 180 because of the tolerance, and tick 13, at 195,
      // becomes -165.
      double degrees = i * angle;
      if (degrees > 180.0 + kTol)
        degrees -= 360.0;
      char text[32];
      std::snprintf(text, sizeof text, "%g", degrees);
      KyrStringW label;
      for (const char* p = text; *p; ++p)
        label += static_cast<WCHAR>(*p);
      m_compassLabels.Add(label);
    }
    m_dCompassLabelAngle = angle;
  }
  // The radial starts on the compass X axis and is turned by one step at the end of each pass, so
  // tick i stands at i steps. Each tick runs outward from the ring for 6 t, and its label begins
  // at 8 t, clear of the tick.
  for (int i = 0; i < count; ++i) {
    const KyGePoint3d base = compass.m_origin + radial * radius;
    ticks[i].setCylinder(base, radial * (6.0 * t), t);
    labels[i].setText(base + radial * (8.0 * t), m_compassLabels[i], PipeDisplaySettings.routeTextHeight);
    labels[i].setTextStyle(KYRROUTE_TEXT_STYLE);
    labels[i].setAttributes(0x10000000);
    radial = Turned(radial, normal, step);
  }
  ring.setColor(compass.m_dwColor);
  ticks.setColor(compass.m_dwColor);
  labels.setColor(compass.m_dwColor);
  // The arrays were filled whether or not the compass is enabled; this call decides if they are
  // seen.
  return ShowAxesPreview(compass.m_bEnabled, redraw);
}

HRESULT kyrCmdPiping::DrawUcsGlyph(bool redraw) {
  NEED_ITEMS(RPI_UCS_ARROW_X, RPI_UCS_ARROW_Y, RPI_UCS_ARROW_Z, RPI_UCS_SQUARE_XY, RPI_UCS_SQUARE_XZ,
             RPI_UCS_SQUARE_YZ);
  const KyGePoint3d& o = m_state.m_ucsOrigin;
  const KyGeVector3d axes[3] = {m_state.m_ucsX, m_state.m_ucsY, m_state.m_ucsZ};
  const int arrows[3] = {RPI_UCS_ARROW_X, RPI_UCS_ARROW_Y, RPI_UCS_ARROW_Z};
  for (int i = 0; i < 3; ++i) {
    kyrGeomEntArray& arrow = *PreviewArray(arrows[i]);
    if (arrow.GetSize() != 1)
      arrow.init(1, KYRGEOM_ARROW);
    arrow[0].setArrow(o, axes[i], 1000.0, 50.0);
  }
  const int squares[3] = {RPI_UCS_SQUARE_XY, RPI_UCS_SQUARE_XZ, RPI_UCS_SQUARE_YZ};
  const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (int i = 0; i < 3; ++i) {
    // A square with sides of 40 from the origin along two axes, split along its diagonal. For X
    // and Y at the origin the triangles are (0,0), (40,0), (40,40) and (0,0), (40,40), (0,40).
    const KyGeVector3d a = axes[pairs[i][0]] * 40.0, b = axes[pairs[i][1]] * 40.0;
    kyrGeomEntArray& square = *PreviewArray(squares[i]);
    if (square.GetSize() != 2)
      square.init(2, KYRGEOM_TRIANGLE);
    square[0].setTriangle(o, o + a, o + a + b);
    square[1].setTriangle(o, o + a + b, o + b);
  }
  const DWORD arrowColours[3] = {0xFF, 0xFF00, 0xFF0000};
  for (int i = 0; i < 3; ++i) {
    PreviewArray(arrows[i])->setColor(arrowColours[i]);
    PreviewArray(squares[i])->setColor(0xFFFF);
  }
  ShowPickPreview(true, false);
  // Has to run before the loop below, which reads back the arrow visibility this call sets for the
  // mode.
  UpdateModePreview();
  // Each part of the glyph follows its button on the routing page (none without a wizard).
  const int buttons[6] = {RWC_SQUARE_XY, RWC_SQUARE_XZ, RWC_SQUARE_YZ, RWC_ARROW_X, RWC_ARROW_Y, RWC_ARROW_Z};
  const int items[6] = {RPI_UCS_SQUARE_XY, RPI_UCS_SQUARE_XZ, RPI_UCS_SQUARE_YZ,
                        RPI_UCS_ARROW_X,   RPI_UCS_ARROW_Y,   RPI_UCS_ARROW_Z};
  for (int i = 0; i < 6; ++i) {
    kyrGeomEntArray& array = *PreviewArray(items[i]);
    const bool checked = m_pWizard && m_pWizard->IsButtonChecked(buttons[i]);
    // A square follows its button alone. An arrow also needs to have been left visible by the
    // mode, so a checked button does not bring it up in a mode without the glyph.
    const bool shown = i < 3 ? checked : checked && array.GetSize() > 0 && array[0].isVisible();
    array.setVisible(shown);
  }
  return Redraw(m_pPreview, redraw);
}

// The offset moves the stored plane origin itself, so calls add up: two calls with 10 move the
// plane by 20, and an offset of 0 only redraws it.
HRESULT kyrCmdPiping::DrawPlaneGrid(double offset, bool redraw) {
  NEED_ITEMS(RPI_TARGET_PLANE);
  const KyGeVector3d normal = m_planeNormal.normal();
  m_planeOrigin = m_planeOrigin + normal * offset;
  const KyGePoint3d low = m_pickedBlock.getMinPoint(), high = m_pickedBlock.getMaxPoint();
  // Takes away the part of the point that lies along the normal. It needs the unit normal and uses
  // the plane origin as already moved above.
  const auto project = [&](const KyGePoint3d& p) { return p - normal * (p - m_planeOrigin).dotProduct(normal); };
  const KyGePoint3d first = project(low), third = project(high);
  const KyGeVector3d diagonal = third - first;
  // The square's other corners: the diagonal turned by -45 and +45 degrees, shortened to a side.
  const KyGePoint3d second = first + Turned(diagonal, normal, -kPi / 4.0) * (1.0 / std::sqrt(2.0));
  // For a diagonal of (10,10,0) about Z, the turn by +45 degrees gives (0,14.14,0) and the
  // division by the root of 2 gives (0,10,0); the other corner is at (10,0,0) in the same way.
  const KyGePoint3d fourth = first + Turned(diagonal, normal, kPi / 4.0) * (1.0 / std::sqrt(2.0));
  kyrGeomEntArray& plane = *PreviewArray(RPI_TARGET_PLANE);
  plane.init(2, KYRGEOM_TRIANGLE);
  // The two triangles share the diagonal from first to third, so together they fill the square.
  plane[0].setTriangle(first, second, third);
  plane[1].setTriangle(first, third, fourth);
  plane.setColor(static_cast<DWORD>(PipeDisplaySettings.routePreview2Color));
  // The spheres are worked out from m_planeOrigin, so this follows the move of the plane.
  return ShowTargetPlanePreview(true, redraw);
}

// ---- Colours and the per-mode preview ----

HRESULT kyrCmdPiping::ApplyPreviewColours() {
  // Tolerates items that are not bound, so the colours can be applied at any time.
  const auto colour = [&](int item, DWORD value) {
    if (kyrGeomEntArray* array = PreviewArray(item))
      array->setColor(value);
  };
  colour(RPI_START_MARKER, 0xFF0000);
  colour(RPI_START_ARROW, 0xFF);
  colour(RPI_UCS_ARROW_X, 0xFF);
  colour(RPI_UCS_ARROW_Y, 0xFF00);
  colour(RPI_UCS_ARROW_Z, 0xFF0000);
  for (int item : {RPI_UCS_SQUARE_XY, RPI_UCS_SQUARE_XZ, RPI_UCS_SQUARE_YZ})
    colour(item, 0xFFFF);
  colour(RPI_SEGMENT_LINES, static_cast<DWORD>(PipeDisplaySettings.routePreviewColor));
  colour(RPI_SEGMENT_ARCS, static_cast<DWORD>(PipeDisplaySettings.routePreviewColor));
  for (int item : kMarkerGroup)
    colour(item, static_cast<DWORD>(PipeDisplaySettings.routePreview2Color));
  for (int item : {RPI_COMPASS_RING, RPI_COMPASS_TICKS, RPI_COMPASS_LABELS})
    colour(item, m_state.m_compass.m_dwColor);
  m_routeManager.UpdateTexts();
  // The measuring items are coloured there and not above, as their dimensions take different
  // colours by mode.
  ResetArrowColours();
  return S_OK;
}

// Gives the measuring items one common colour, then recolours single dimensions in modes 13 and 8.
HRESULT kyrCmdPiping::ResetArrowColours() {
  const DWORD dynamic = static_cast<DWORD>(PipeDisplaySettings.routeArrow2Color);
  for (int item : {RPI_MEASURE_LINES, RPI_MEASURE_DIMENSIONS, RPI_MEASURE_POINT})
    if (kyrGeomEntArray* array = PreviewArray(item))
      array->setColor(dynamic);
  kyrGeomEntArray* dimensions = PreviewArray(RPI_MEASURE_DIMENSIONS);
  if (!dimensions)
    return S_OK;
  const DWORD segment = static_cast<DWORD>(PipeDisplaySettings.routePreviewColor);
  const DWORD edited = static_cast<DWORD>(PipeDisplaySettings.routeArrowColor);
  const BYTE height = static_cast<BYTE>(PipeDisplaySettings.routeTextHeight);
  if (m_state.m_nMode == 13) {
    // Dimension 0 has the segment colour when the branch is measured from the start and dimension
    // 1 the edited colour; otherwise the two are swapped.
    const bool fromStart = m_state.m_bBranchFromStart != 0;
    for (int i = 0; i < dimensions->GetSize() && i < 2; ++i) {
      (*dimensions)[i].setColor((i == 0) == fromStart ? segment : edited);
      (*dimensions)[i].setDimTextHeight(height);
    }
  } else if (m_state.m_nMode == 8 && dimensions->GetSize() > 0) {
    (*dimensions)[0].setColor(segment);
    (*dimensions)[0].setDimTextHeight(height);
  }
  return S_OK;
}

// Sets the visibility of each group from the current mode without redrawing; the caller has to
// update the preview.
void kyrCmdPiping::UpdateModePreview() {
  if (!m_pPreview)
    return;
  const int m = m_state.m_nMode;
  const auto among = [m](std::initializer_list<int> modes) {
    for (int mode : modes)
      if (mode == m)
        return true;
    return false;
  };
  ShowBranchPreview(among({13, 22}), false);
  // The order of this call and the next two matters, as all three touch the plane spheres. In mode
  // 11 ShowPlanePreview hides them before ShowTargetPlanePreview shows its intersections; the
  // other way round they would be lost.
  ShowDirectionPreview(false, false);
  ShowPlanePreview(m == 8, false);
  ShowTargetPlanePreview(m == 11, false);
  ShowCurrentSegment(among({6, 8, 11, 12}), false);
  ShowPickPreview(among({6, 8, 11, 12, 25, 26, 27}), false);
  ShowAxesPreview((m == 14 || among({6, 8, 11, 12})) && m_state.m_compass.m_bEnabled, false);
  // The start marker is shown only while the route is still empty.
  ShowPointPreview(among({1, 2}) && m_routeManager.IsEmpty(), false);
}

bool kyrCmdPiping::ShowPreview(bool show) {
  for (int item : kMarkerGroup)
    SetItemVisible(*this, item, show);
  return true;
}

HRESULT kyrCmdPiping::ShowFittingImage(bool show, bool redraw) {
  if (!m_pPreview)
    return E_FAIL;
  // Made on first use and kept until ClearGraphics, so hiding and showing the picture again reuses
  // the same entity.
  if (!m_pPictureItem) {
    IKyPreviewEntity* entity = nullptr;
    if (FAILED(m_pPreview->createEntity(KYRGEOM_TRIANGLE, &entity)) || !entity)
      return E_FAIL;
    m_pPictureItem.Attach(entity);
  }
  kyrGeomEntArray& picture = m_pPictureItem->geometry(true);
  if (!show) {
    picture.setVisible(false);
    return Redraw(m_pPreview, redraw);
  }
  const double s1 = m_dPictureSize1, s2 = m_dPictureSize2;
  const KyGeVector3d facing = m_pictureDirection;
  // Refused before anything is changed, so a picture already drawn stays as it was. The facing
  // needs a length because it is normalised below.
  if (!Finite(s1) || !Finite(s2) || !Finite(facing.x) || !Finite(facing.y) || !Finite(facing.z) ||
      facing.length() < 1e-12)
    return E_INVALIDARG;
  if (!gp3dSite)
    return E_FAIL;
  // The outline in the XY plane from its corner A.
  const KyGeVector3d X(1.0, 0.0, 0.0), Y(0.0, 1.0, 0.0);
  const KyGePoint3d A = m_nPictureKind == 1 && !m_bPictureShort ? KyGePoint3d(-1.5 * s1, 0.0, 0.0) : KyGePoint3d();
  KyrArray<KyGePoint3d, const KyGePoint3d&> outline;
  // For s1 = 2, s2 = 1 and A at the origin the corners are (0,3), (2,3), (2,2), (3,1), (3,0) and
  // (0,0). The short form below uses s1 only and gives the rectangle (0,3), (1,3), (1,1), (0,1).
  if (!m_bPictureShort) {
    const KyGePoint3d k1 = A + Y * (1.5 * s1);
    const KyGePoint3d k2 = k1 + X * (2.0 * s2);
    const KyGePoint3d k3 = k2 - Y * (0.5 * s1);
    const KyGePoint3d k4 = A + X * (1.5 * s1) + Y * (0.5 * s1);
    const KyGePoint3d k5 = k4 - Y * s2;
    const KyGePoint3d k6 = k5 - X * (1.5 * s1);
    for (const KyGePoint3d& k : {k1, k2, k3, k4, k5, k6})
      outline.Add(k);
  } else {
    const KyGePoint3d k1 = A + Y * (1.5 * s1);
    const KyGePoint3d k2 = k1 + X * (0.5 * s1);
    const KyGePoint3d k3 = k2 - Y * s1;
    const KyGePoint3d k4 = k3 - X * (0.5 * s1);
    for (const KyGePoint3d& k : {k1, k2, k3, k4})
      outline.Add(k);
  }
  // Built in a local array so that a failed conversion leaves the shown picture untouched.
  kyrGeomEntArray entities;
  const HRESULT converted = gp3dSite->convertImage(outline, 0xFF0000, X, 0.2, entities);
  if (FAILED(converted))
    return converted;
  // From the X axis to the facing direction, about X x direction (about Z when parallel).
  const KyGeVector3d to = facing.normal();
  KyGeVector3d axis = X.crossProduct(to);
  // Taken with atan2 so that it covers 0 to 180 degrees. Facing Y gives 90 about Z; facing against
  // X gives a zero cross product and 180, which the next line turns about Z.
  const double angle = std::atan2(axis.length(), X.dotProduct(to));
  axis = axis.length() < 1e-12 ? KyGeVector3d(0.0, 0.0, 1.0) : axis.normal();
  const KyGeMatrix3d turn = KyGeMatrix3d::rotation(angle, axis, KyGePoint3d());
  const KyGeMatrix3d move = KyGeMatrix3d::translation(m_pictureAnchor - KyGePoint3d());
  // The outline is turned about the world origin, where it was built, and then moved to the
  // anchor; turning it after the move would swing it away from the anchor.
  entities.transformBy(move * turn);
  entities.setColor(0xFF0000);
  picture = entities;
  picture.setVisible(true);
  return Redraw(m_pPreview, redraw);
}
