// The route manager's frame: construction, the base coordinate system, the link to the
// route's 3D sketch, the warning bookkeeping and the attachment of preview graphics.
#include "RouteObj/RouteManager.h"

#include "RouteObj/RouteManagerUtil.h"
#include "PipeTools/PipeGeometry.h"

#include <KyrDebug.h>

#include <cmath>

// Keeps a route's points and segments relative to a movable base system and ties them to the
// host's sketch and preview. Stored geometry leaves through m_routeToWorld and comes in through
// m_worldToRoute, a pair that UpdateMatrices rebuilds whenever the base changes. The sketch gets
// scaled world positions and may answer with new references for a point. Preview entities hang on
// the records themselves, while m_graphics leads from an entity id back to its record. They are
// created by attaching, found again by binding, and erased by releasing.
double RouteSketchScale() {
  if (!gpKyDocManager)
    return 1.0;
  IKyDocument* raw = nullptr;
  if (FAILED(gpKyDocManager->getActiveDocument(&raw)) || !raw)
    return 1.0;
  const bool scaled = raw->isScaledModel();
  raw->Release();
  return scaled ? 0.1 : 1.0;
}

KyRouteManager::KyRouteManager()
    : m_nIdCounter(0), m_xAxis(1.0, 0.0, 0.0), m_yAxis(0.0, 1.0, 0.0), m_zAxis(0.0, 0.0, 1.0), m_hCatalogue(nullptr),
      m_nSubrouteMode(5), m_nDimensionedSegment(-1), m_bTentative(false), m_bShowDimensions(false),
      m_bShowFittingMarkers(false), m_dDimensionOffset(20.0), m_bStepOpen(false), m_bApplying(false),
      m_nHistoryPosition(0) {
  m_points.InitHashTable(1021);
  m_segments.InitHashTable(1021);
  m_graphics.InitHashTable(1021);
  m_dimensions.InitHashTable(1021);
  m_dimensionsByObject.InitHashTable(1021);
  // The stores are still empty, so both transform passes inside visit nothing. The call is made to
  // set m_origin and build the two matrices.
  SetBaseCoordinateSystem(KyGePoint3d(0.0, 0.0, 0.0), KyGeVector3d(1.0, 0.0, 0.0), KyGeVector3d(0.0, 1.0, 0.0),
                          KyGeVector3d(0.0, 0.0, 1.0));
}

KyRouteManager::~KyRouteManager() {
  // Each record lets its graphics go just before it is destroyed: a walk for the graphics
  // and then one for the destructors would read a large route from memory twice.
  m_points.RemoveAll([this](KyRoutePoint& point) { ErasePointGraphics(point); });
  m_segments.RemoveAll([this](KyRouteSegment& segment) { EraseSegmentGraphics(segment); });
  // Both stores are empty by now, so this deals with what is left: the dimension entities, the
  // graphics map and the preview, which is let go last.
  ReleaseGraphics();
}

bool KyRouteManager::IsEmpty() const { return m_points.IsEmpty() && m_segments.IsEmpty(); }

KyRoutePoint* KyRouteManager::FindPoint(int id) { return id == -1 ? nullptr : m_points.Lookup(id); }
KyRouteSegment* KyRouteManager::FindSegment(int id) { return id == -1 ? nullptr : m_segments.Lookup(id); }
const KyRoutePoint* KyRouteManager::FindPoint(int id) const { return id == -1 ? nullptr : m_points.Lookup(id); }
const KyRouteSegment* KyRouteManager::FindSegment(int id) const { return id == -1 ? nullptr : m_segments.Lookup(id); }

// ---- Coordinates ----

void KyRouteManager::PointToWorld(KyRoutePoint& point) const {
  point.m_geometry.transformBy(m_routeToWorld);
  // The axes go through the matrix as well; otherwise the point would keep its directions in the
  // other system.
  point.m_xAxis.transformBy(m_routeToWorld);
  point.m_yAxis.transformBy(m_routeToWorld);
  point.m_zAxis.transformBy(m_routeToWorld);
}

void KyRouteManager::PointToRoute(KyRoutePoint& point) const {
  point.m_geometry.transformBy(m_worldToRoute);
  point.m_xAxis.transformBy(m_worldToRoute);
  point.m_yAxis.transformBy(m_worldToRoute);
  point.m_zAxis.transformBy(m_worldToRoute);
}

void KyRouteManager::SegmentToWorld(KyRouteSegment& segment) const { segment.m_geometry.transformBy(m_routeToWorld); }
void KyRouteManager::SegmentToRoute(KyRouteSegment& segment) const { segment.m_geometry.transformBy(m_worldToRoute); }

// Only a copy of the position goes through the matrix; the record stays in route coordinates. With
// the base origin at (100, 0, 0) and default axes, a stored (5, 0, 0) gives (105, 0, 0).
KyGePoint3d KyRouteManager::WorldPosition(const KyRoutePoint& point) const {
  KyGePoint3d position;
  point.m_geometry.getPoint(position);
  return m_routeToWorld * position;
}

// Stored geometry is not touched here. Unless the caller converts it around this call, as
// SetBaseCoordinateSystem does, the whole route shifts in the world.
bool KyRouteManager::UpdateMatrices() {
  const KyGePoint3d worldOrigin(0.0, 0.0, 0.0);
  const KyGeVector3d x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0), z(0.0, 0.0, 1.0);
  // Takes the route's frame onto the base. With origin (100, 0, 0), x axis (0, 1, 0) and y axis
  // (-1, 0, 0), a stored (5, 0, 0) comes out at (100, 5, 0).
  m_routeToWorld = KyGeMatrix3d::alignCoordSys(worldOrigin, x, y, z, m_origin, m_xAxis, m_yAxis, m_zAxis);
  // The way in is the inverse of the way out, so that a point read and stored again stays where
  // it stands whatever the base's axes. Aligned on their own, the two disagree on axes that are
  // far from orthonormal: the way in falls back to a bare shift while the way out still scales.
  m_worldToRoute = m_routeToWorld.inverse();
  // Axes (as a stored base may hold) whose inverse doubles cannot carry, or that span no space:
  // a bare shift both ways, as the geometry library takes a frame it cannot align.
  const KyGeMatrix3d product = m_routeToWorld * m_worldToRoute;
  bool inverse = true;
  // The product must be the identity within 1e-9 in its 3x3 part. The shift column only has to be
  // finite, since its rounding error grows with the distance of the origin. A NaN fails the <=
  // test and so counts as no inverse.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      inverse = inverse && std::isfinite(m_worldToRoute.entry[r][c]) &&
                (c == 3 || std::fabs(product.entry[r][c] - (r == c ? 1.0 : 0.0)) <= 1e-9);
  // Both matrices are replaced together so that they remain inverses of each other. The axis
  // members keep their values, so GetBaseCoordinateSystem still reports axes that the matrices no
  // longer apply.
  if (!inverse) {
    m_routeToWorld = KyGeMatrix3d::translation(m_origin - worldOrigin);
    m_worldToRoute = KyGeMatrix3d::translation(worldOrigin - m_origin);
  }
  return true;
}

// Rewrites the stored records in place. After direction 1 they hold world coordinates, and
// WorldPosition is wrong for them until a pass with direction 0 brings them back.
bool KyRouteManager::TransformAllGeometry(int direction) {
  if (direction != 0 && direction != 1)
    return false;
  const KyGeMatrix3d& matrix = direction == 1 ? m_routeToWorld : m_worldToRoute;
  ForEachValue(m_points, [&](int, KyRoutePoint& point) {
    point.m_geometry.transformBy(matrix);
    point.m_xAxis.transformBy(matrix);
    point.m_yAxis.transformBy(matrix);
    point.m_zAxis.transformBy(matrix);
  });
  ForEachValue(m_segments, [&](int, KyRouteSegment& segment) { segment.m_geometry.transformBy(matrix); });
  return true;
}

bool KyRouteManager::SetBaseCoordinateSystem(const KyGePoint3d& origin, const KyGeVector3d& xAxis,
                                             const KyGeVector3d& yAxis, const KyGeVector3d& zAxis) {
  if (!WithinDrawingReach(origin))
    return false;
  // The records go out through the old matrices and back in through the new ones, so
  // UpdateMatrices must stand between the passes. When the origin moves from (0, 0, 0) to (100, 0,
  // 0), a stored (150, 0, 0) becomes (50, 0, 0) and its world position is unchanged.
  TransformAllGeometry(1);
  m_origin = origin;
  m_xAxis = xAxis;
  m_yAxis = yAxis;
  m_zAxis = zAxis;
  UpdateMatrices();
  TransformAllGeometry(0);
  return true;
}

bool KyRouteManager::GetBaseCoordinateSystem(KyGePoint3d& origin, KyGeVector3d& xAxis, KyGeVector3d& yAxis,
                                             KyGeVector3d& zAxis) const {
  origin = m_origin;
  xAxis = m_xAxis;
  yAxis = m_yAxis;
  zAxis = m_zAxis;
  return true;
}

// ---- Sketch ----

bool KyRouteManager::SetSketch(IKy3dAssembly* adapter) {
  m_pSketch.Release();
  if (adapter)
    m_pSketch = adapter;
  // False after a null adapter means that the sketch is detached.
  return static_cast<IKy3dAssembly*>(m_pSketch) != nullptr;
}

bool KyRouteManager::UpdateSketchPoints(const KyrIntArray& ids) {
  if (!m_pSketch)
    return false;
  const double scale = RouteSketchScale();
  RoutePointEntryArray entries;
  for (int i = 0; i < ids.GetSize(); ++i) {
    const KyRoutePoint* point = FindPoint(ids.GetData()[i]);
    if (!point)
      continue;
    RoutePointEntry entry;
    entry.m_nId = point->m_nId;
    // Cleared because the assembly answers in this field; the loop after the call reads the moved
    // bit from it.
    entry.m_nFlags = 0;
    entry.m_idRefB = point->m_idRefB;
    entry.m_idRefA = point->m_idRefA;
    const KyGePoint3d world = WorldPosition(*point);
    // In a scaled model a world position of (250, 0, 40) is sent as (25, 0, 4).
    entry.m_position = KyGePoint3d(world.x * scale, world.y * scale, world.z * scale);
    entries.Add(entry);
  }
  int count = 0;
  if (FAILED(m_pSketch->updateSketchPoints(m_header.m_idSketch, entries, &count)))
    return false;
  if (count > 0)
    for (int i = 0; i < entries.GetSize(); ++i) {
      // Works from the entry's own id: ids without a point were skipped, so positions in entries
      // and ids can differ.
      const RoutePointEntry& entry = entries.GetData()[i];
      if (entry.m_nFlags & KYRROUTE_ENTRY_MOVED)
        SetPointReferences(entry.m_nId, entry.m_idRefB, entry.m_idRefA);
    }
  return true;
}

// ---- Warnings ----

bool KyRouteManager::ClearStaleWarnings() {
  // Lists 0 and 1 share the diameter bit, so it goes only when both are empty.
  if (m_warnings.m_lists[0].GetSize() == 0 && m_warnings.m_lists[1].GetSize() == 0)
    m_header.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_WARN_DIAMETER);
  if (m_warnings.m_lists[2].GetSize() == 0)
    m_header.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_WARN_POSITION);
  if (m_warnings.m_runs.GetSize() == 0)
    m_header.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_WARN_LONG_PATHS);
  return true;
}

// The header's warning bits are not touched, so ClearStaleWarnings has to run afterwards for them
// to follow. Without an object manager every entry counts as gone.
bool KyRouteManager::PruneWarningLists() {
  for (auto& list : m_warnings.m_lists) {
    for (int i = 0; i < list.GetSize();) {
      IKyObject* object = nullptr;
      const bool exists =
          gpKyObjManager && SUCCEEDED(gpKyObjManager->getObject(&object, list.GetData()[i].m_idObject)) && object;
      if (object)
        object->Release();
      // After a removal the index stays, because the next entry has moved into its place.
      if (exists)
        ++i;
      else
        list.RemoveAt(i);
    }
  }
  return true;
}

// ---- Graphics attachment ----

bool KyRouteManager::AttachGraphics(IKyPreview* preview) {
  if (!preview)
    return false;
  ForgetShownState();
  // Set before the walks, since CreateObjectGraphics is not handed a preview.
  m_pPreview = preview;
  ForEachValue(m_points, [&](int, KyRoutePoint& point) {
    if (!point.m_pGraphics)
      CreateObjectGraphics(&point);
  });
  ForEachValue(m_segments, [&](int, KyRouteSegment& segment) {
    if (!segment.m_pGraphics)
      CreateObjectGraphics(&segment);
  });
  return true;
}

bool KyRouteManager::ReleaseGraphics() {
  ForgetShownState();
  ForEachValue(m_points, [&](int, KyRoutePoint& point) { ErasePointGraphics(point); });
  ForEachValue(m_segments, [&](int, KyRouteSegment& segment) { EraseSegmentGraphics(segment); });
  // The dimension records stay in the map; only their entity and its id are cleared.
  ForEachValue(m_dimensions, [&](const DimensionKey&, RouteDimension& dimension) {
    EraseEntity(dimension.m_pGraphics);
    dimension.m_idGraphics.setNull();
  });
  m_graphics.RemoveAll();
  m_pPreview.Release();
  return true;
}

namespace {

// The preview's entity of that id, held; null for a null id or none found.
PreviewEntityPtr FindPreviewEntity(IKyPreview* preview, const kyrWorkID& id) {
  PreviewEntityPtr held;
  if (kyrIsNullWorkID(id))
    return held;
  IKyPreviewEntity* raw = nullptr;
  if (SUCCEEDED(preview->findEntity(id, &raw)) && raw) {
    // The holder takes its own reference, so the one from findEntity is given back.
    held = raw;
    raw->Release();
  }
  return held;
}

} // namespace

// Creates nothing: an entity that is not found is traced, the walk goes on and the result is still
// true.
bool KyRouteManager::BindGraphics(IKyPreview* preview) {
  if (!preview)
    return false;
  ForgetShownState();
  m_pPreview = preview;
  ForEachValue(m_points, [&](int id, KyRoutePoint& point) {
    point.m_pGraphics = FindPreviewEntity(preview, point.m_idGraphics);
    if (point.m_pGraphics)
      m_graphics.SetAt(point.m_idGraphics, RouteGraphicsRef{id, KYRGEOM_POINT, DimensionKey()});
    point.m_pAxesGraphics = FindPreviewEntity(preview, point.m_idAxesGraphics);
    // A null id means that the point has no marker, which is no error.
    if (!kyrIsNullWorkID(point.m_idMarkerGraphics)) {
      point.m_pMarkerGraphics = FindPreviewEntity(preview, point.m_idMarkerGraphics);
      if (!point.m_pMarkerGraphics) {
        KyrTraceW(u"ERRCONTINUE : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "Src/Ductora/RouteMgr", __LINE__);
        // Leaves only the lambda, so the walk continues with the next point, and this one is
        // traced once.
        return;
      }
      m_graphics.SetAt(point.m_idMarkerGraphics,
                       RouteGraphicsRef{id, KYRROUTE_GRAPHICS_FITTING_MARKER, DimensionKey()});
    }
    if (!point.m_pGraphics || !point.m_pAxesGraphics)
      KyrTraceW(u"ERRCONTINUE : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "Src/Ductora/RouteMgr", __LINE__);
  });
  ForEachValue(m_segments, [&](int id, KyRouteSegment& segment) {
    segment.m_pGraphics = FindPreviewEntity(preview, segment.m_idGraphics);
    // The geometry type is kept as the entry's kind, so a lookup can tell a segment's entity from
    // a point's or a marker's.
    if (segment.m_pGraphics)
      m_graphics.SetAt(segment.m_idGraphics, RouteGraphicsRef{id, segment.m_geometry.getType(), DimensionKey()});
    else
      KyrTraceW(u"ERRCONTINUE : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "Src/Ductora/RouteMgr", __LINE__);
  });
  return true;
}
