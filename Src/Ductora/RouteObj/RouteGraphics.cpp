// The route's preview graphics: the entities of points and segments (main entity, lock
// marker, point axes, fitting marker), their placement and colours, showing and hiding,
// and the way back from a picked entity to the route object it draws.
#include "RouteObj/RouteManager.h"

#include "PipeSettings.h"
#include "RouteObj/RouteManagerUtil.h"

#include <cmath>

namespace {

// A new entity of the type, held; null when the preview refuses it.
PreviewEntityPtr NewEntity(IKyPreview* preview, int type) {
  // The creation call hands over one reference of its own. The holder takes another on assignment,
  // so the raw one is released here and the entity then lives exactly as long as its holders.
  PreviewEntityPtr held;
  IKyPreviewEntity* raw = nullptr;
  if (SUCCEEDED(preview->createEntity(type, &raw)) && raw) {
    held = raw;
    raw->Release();
  }
  return held;
}

// Whether the entity's first item is shown (true for an entity without items).
bool FirstItemVisible(IKyPreviewEntity* entity) {
  // An empty entity counts as shown here, so callers that must not treat one as shown also test
  // the item count themselves.
  const kyrGeomEntArray& items = entity->geometry(false);
  return items.GetSize() == 0 || items.GetData()[0].isVisible();
}

// A null entity is skipped, so callers can pass a pointer whose creation failed. The flag goes to
// the whole item array, not just the first item.
void SetVisible(IKyPreviewEntity* entity, bool visible) {
  if (entity)
    entity->geometry(true).setVisible(visible);
}

bool HasKind(const KyrIntArray& kinds, int kind) {
  for (int i = 0; i < kinds.GetSize(); ++i)
    if (kinds.GetData()[i] == kind)
      return true;
  return false;
}

} // namespace

// Prepares a fresh entity: reports its work id, lays out the items and, for a selectable one,
// enters it in m_graphics. Lock markers and axes are set up as not selectable, so they get no map
// entry and a pick cannot be led back through them.
bool KyRouteManager::SetUpEntity(IKyPreviewEntity* entity, int count, int type, bool selectable, kyrWorkID* idField,
                                 const RouteGraphicsRef& ref) {
  if (idField)
    *idField = entity->getWorkId();
  entity->geometry(true).init(count, type);
  if (selectable) {
    // Registration with the object manager is optional, but the map entry below is made either
    // way, so the lookup by id works without a manager.
    if (gpKyObjManager)
      gpKyObjManager->addObject(entity);
    entity->setSelectable(true);
    m_graphics.SetAt(entity->getWorkId(), ref);
  }
  return true;
}

// A null id means no entity was set up for that field, so there is nothing to remove from the map.
void KyRouteManager::ForgetGraphics(const kyrWorkID& id) {
  if (!kyrIsNullWorkID(id))
    m_graphics.RemoveKey(id);
}

// The map entries go first, while the point still holds the ids that are their keys. The axes need
// no such step, as they were never entered in the map.
void KyRouteManager::ErasePointGraphics(KyRoutePoint& point) {
  ForgetGraphics(point.m_idGraphics);
  ForgetGraphics(point.m_idMarkerGraphics);
  // The lock marker and the axes are in the preview only; they leave it with the point.
  EraseEntity(point.m_pLabel);
  EraseEntity(point.m_pAxesGraphics);
  point.EraseGraphics();
}

void KyRouteManager::EraseSegmentGraphics(KyRouteSegment& segment) {
  ForgetGraphics(segment.m_idGraphics);
  ForgetGraphics(segment.m_idDimGraphics);
  EraseEntity(segment.m_pLabel);
  segment.EraseGraphics();
}

// The tests run in order of priority and the first match wins: subroute, highlight, locked, then
// the plain route colour. An object that is both locked and highlighted therefore gets
// routeFlag8Color.
DWORD KyRouteManager::ObjectColour(DWORD flags) const {
  const PipeDisplaySettingsData& s = PipeDisplaySettings;
  if (flags & KYRROUTE_SUBROUTE)
    return static_cast<DWORD>(s.routeFlag10Color);
  if (flags & KYRROUTE_HIGHLIGHT)
    return static_cast<DWORD>(s.routeFlag8Color);
  if (flags & KYRROUTE_LOCKED)
    return static_cast<DWORD>(s.routeFlag4Color);
  return static_cast<DWORD>(s.routeColor);
}

// ---- Creation ----

bool KyRouteManager::CreateObjectGraphics(KyRouteObject* object) {
  // The main entity and the label are made as a pair. If either is already there the call is
  // refused, so an existing entity is never replaced and left behind in the preview.
  if (!object || !m_pPreview || object->m_pGraphics || object->m_pLabel)
    return false;
  const int type = object->m_geometry.getType();
  PreviewEntityPtr main = NewEntity(m_pPreview, type);
  if (!main)
    return false;
  PreviewEntityPtr label = NewEntity(m_pPreview, KYRGEOM_TEXT);
  // Both entities are obtained before anything is stored. When the label fails, the main entity is
  // taken back out, and the object has no pointer, id or map entry to undo.
  if (!label) {
    EraseEntity(main);
    return false;
  }
  // The reference carries the object's id and its geometry type. A fitting marker carries the same
  // point id but its own marker type, which is how a pick tells the two apart.
  SetUpEntity(main, 1, type, true, &object->m_idGraphics, RouteGraphicsRef{object->m_nId, type, DimensionKey()});
  object->m_pGraphics = main;
  SetUpEntity(label, 1, KYRGEOM_TEXT, false, nullptr, RouteGraphicsRef());
  object->m_pLabel = label;
  // This needs both pointers set, so it comes last. It fills the items laid out above and colours
  // them.
  return UpdateObjectGeometry(object);
}

bool KyRouteManager::CreatePointAxesGraphics(KyRoutePoint* point) {
  if (!point || !m_pPreview || point->m_pAxesGraphics)
    return false;
  PreviewEntityPtr axes = NewEntity(m_pPreview, KYRGEOM_ARROW);
  if (!axes)
    return false;
  // One entity holds all three axes as three arrow items, so they are shown, hidden and erased
  // together.
  SetUpEntity(axes, 3, KYRGEOM_ARROW, false, &point->m_idAxesGraphics, RouteGraphicsRef());
  point->m_pAxesGraphics = axes;
  return BuildAxesGeometry(point);
}

bool KyRouteManager::CreateFittingMarkerGraphics(KyRoutePoint* point) {
  if (!point || !m_pPreview || point->m_pMarkerGraphics)
    return false;
  PreviewEntityPtr marker = NewEntity(m_pPreview, KYRGEOM_SPHERE);
  if (!marker)
    return false;
  SetUpEntity(marker, 1, KYRGEOM_SPHERE, true, &point->m_idMarkerGraphics,
              RouteGraphicsRef{point->m_nId, KYRROUTE_GRAPHICS_FITTING_MARKER, DimensionKey()});
  point->m_pMarkerGraphics = marker;
  // The build leaves the marker hidden; ShowFittingMarkerGraphics decides afterwards whether it
  // appears.
  return BuildFittingMarkerGeometry(point);
}

// ---- Geometry ----

bool KyRouteManager::UpdateObjectGeometry(KyRouteObject* object) {
  if (!object || !object->m_pGraphics || !object->m_pLabel)
    return false;
  // The transform is applied to a copy, so m_geometry stays in route coordinates and repeated
  // updates do not add up.
  KyrEntityGeometry world = object->m_geometry;
  world.transformBy(m_routeToWorld);
  // Re-laying the geometry keeps the entity shown or hidden as it was.
  const bool visible = FirstItemVisible(object->m_pGraphics);
  // The visibility had to be read before this point, because init lays the items out anew and the
  // assignment then overwrites the item with the object's own geometry.
  kyrGeomEntArray& items = object->m_pGraphics->geometry(true);
  items.init(1, world.getType());
  items.GetData()[0] = world;
  items.GetData()[0].setVisible(visible);

  KyGePoint3d anchor, start, end;
  KyGeVector3d direction(1.0, 0.0, 0.0);
  KyGeCircArc3d arc;
  // The test itself fills the anchor for a point, so the branch is empty and the label keeps the
  // default X direction.
  if (world.getPoint(anchor)) {
  } else if (world.getLine(start, end)) {
    anchor = MidPoint(start, end);
    // On a line the text runs across the segment, at its middle.
    direction = (end - start).perpVector().normal();
  } else if (world.getArc(arc)) {
    // Halfway along the sweep, whatever the arc's reference vector.
    anchor = arc.evalPoint((arc.startAng() + arc.endAng()) / 2.0);
    // On an arc the text points outwards from the centre. With angles 0 and 90 degrees the anchor
    // lies at 45 degrees and the direction is the radius through it.
    direction = (anchor - arc.center()).normal();
  }
  kyrGeomEntArray& label = object->m_pLabel->geometry(true);
  // The label is laid out again only when its item count is wrong, so on an ordinary update the
  // item still has the visibility read just below.
  if (label.GetSize() != 1)
    label.init(1, KYRGEOM_TEXT);
  KyrEntityGeometry& text = label.GetData()[0];
  const bool labelVisible = text.isVisible();
  text.setText(anchor, KYRROUTE_LOCK_GLYPH, static_cast<double>(PipeDisplaySettings.routeTextHeight));
  text.setTextDirection(direction);
  text.setTextStyle(KYRROUTE_TEXT_STYLE);
  text.setVisible(labelVisible);
  UpdateObjectColour(object);
  return true;
}

// Fills the three arrows from the point's current axes and position, and leaves them hidden. A
// caller that wants them shown must set that after this call.
bool KyRouteManager::BuildAxesGeometry(KyRoutePoint* point) {
  if (!point || !point->m_pAxesGraphics)
    return false;
  const KyGePoint3d origin = WorldPosition(*point);
  const KyGeVector3d axes[3] = {point->m_xAxis, point->m_yAxis, point->m_zAxis};
  const DWORD colours[3] = {0xFF, 0xFF00, 0xFF0000};
  kyrGeomEntArray& items = point->m_pAxesGraphics->geometry(true);
  if (items.GetSize() != 3)
    items.init(3, KYRGEOM_ARROW);
  for (int i = 0; i < 3; ++i) {
    KyrEntityGeometry& item = items.GetData()[i];
    // The axes are stored in route coordinates, so they are turned into world directions before
    // being scaled to the drawn length.
    const KyGeVector3d vector = (m_routeToWorld * axes[i]) * KYRROUTE_AXIS_LENGTH;
    item.setArrow(origin, vector, KYRROUTE_AXIS_LENGTH, KYRROUTE_AXIS_LENGTH / 5.0);
    item.setColor(colours[i]);
  }
  point->m_pAxesGraphics->setAnchor(origin);
  items.setVisible(false);
  return true;
}

// Places and colours the sphere, then hides it. As with the axes, restoring the visibility is up
// to the caller.
bool KyRouteManager::BuildFittingMarkerGeometry(KyRoutePoint* point) {
  if (!point || !point->m_pMarkerGraphics)
    return false;
  const KyGePoint3d centre = WorldPosition(*point);
  kyrGeomEntArray& items = point->m_pMarkerGraphics->geometry(true);
  if (items.GetSize() != 1)
    items.init(1, KYRGEOM_SPHERE);
  items.GetData()[0].setSphere(centre, KYRROUTE_MARKER_RADIUS);
  point->m_pMarkerGraphics->setAnchor(centre);
  UpdateFittingMarkerColour(point);
  items.setVisible(false);
  return true;
}

bool KyRouteManager::UpdatePointAxesGeometry(KyRoutePoint* point) {
  if (!point || !point->m_pAxesGraphics)
    return false;
  // Read before the items are removed. The count test matters because FirstItemVisible answers
  // true for an empty entity, which here must count as hidden.
  const bool visible = FirstItemVisible(point->m_pAxesGraphics) && point->m_pAxesGraphics->geometry(false).GetSize();
  kyrGeomEntArray& items = point->m_pAxesGraphics->geometry(true);
  items.RemoveAll();
  // With three items already laid out, the build finds the count it expects and only fills them.
  items.init(3, KYRGEOM_ARROW);
  BuildAxesGeometry(point);
  // A moved point keeps its axes shown when they were.
  items.setVisible(visible);
  return true;
}

bool KyRouteManager::UpdateFittingMarkerGeometry(KyRoutePoint* point) {
  if (!point || !point->m_pMarkerGraphics)
    return false;
  const bool visible =
      FirstItemVisible(point->m_pMarkerGraphics) && point->m_pMarkerGraphics->geometry(false).GetSize();
  kyrGeomEntArray& items = point->m_pMarkerGraphics->geometry(true);
  items.RemoveAll();
  items.init(1, KYRGEOM_SPHERE);
  BuildFittingMarkerGeometry(point);
  // The build has just hidden the marker, so the state saved above must be put back after it and
  // not before.
  items.setVisible(visible);
  return true;
}

// ---- Colours ----

bool KyRouteManager::UpdateObjectColour(KyRouteObject* object) {
  if (!object || !object->m_pGraphics || !object->m_pLabel)
    return false;
  // The lock marker takes the same colour as its object, so both are always set from one
  // ObjectColour result.
  const DWORD colour = ObjectColour(object->m_dwFlags);
  object->m_pGraphics->geometry(true).setColor(colour);
  object->m_pLabel->geometry(true).setColor(colour);
  return true;
}

bool KyRouteManager::UpdateFittingMarkerColour(KyRoutePoint* point) {
  if (!point || !point->m_pMarkerGraphics)
    return false;
  const PipeDisplaySettingsData& s = PipeDisplaySettings;
  int colour = s.fittingMarkerColor;
  // One bit of a mask is enough, and the first mask wins. Flags 0x440 meet both masks and give
  // routeFlag8Color; 0x40 alone gives fittingMarker2Color; with none of these bits the basic
  // marker colour stays.
  if (point->m_dwFlags & 0x500)
    colour = s.routeFlag8Color;
  else if (point->m_dwFlags & 0x8040)
    colour = s.fittingMarker2Color;
  point->m_pMarkerGraphics->geometry(true).setColor(static_cast<DWORD>(colour));
  return true;
}

// ---- Showing ----

bool KyRouteManager::UpdatePointGraphics(KyRoutePoint* point, bool show) {
  if (!point || !m_pPreview)
    return false;
  // Entities are made on first use, even when the call is to hide them. After this the test on
  // both pointers catches a failed creation.
  if (!point->m_pGraphics)
    CreateObjectGraphics(point);
  if (!point->m_pGraphics || !point->m_pLabel)
    return false;
  SetVisible(point->m_pGraphics, show);
  // The lock marker shows only while the object is both shown and locked, so a change of the lock
  // flag takes effect at the next call.
  SetVisible(point->m_pLabel, show && (point->m_dwFlags & KYRROUTE_LOCKED));
  UpdateObjectColour(point);
  UpdateFittingMarkerColour(point);
  return true;
}

bool KyRouteManager::UpdateSegmentGraphics(KyRouteSegment* segment, bool show) {
  if (!segment || !m_pPreview)
    return false;
  if (!segment->m_pGraphics)
    CreateObjectGraphics(segment);
  if (!segment->m_pGraphics || !segment->m_pLabel)
    return false;
  SetVisible(segment->m_pGraphics, show);
  SetVisible(segment->m_pLabel, show && (segment->m_dwFlags & KYRROUTE_LOCKED));
  UpdateObjectColour(segment);
  return true;
}

bool KyRouteManager::ShowPointAxesGraphics(KyRoutePoint* point, bool show) {
  if (!point || !m_pPreview)
    return false;
  if (!point->m_pAxesGraphics)
    CreatePointAxesGraphics(point);
  // Axes that cannot be made are not reported as an error: the result is false only without a
  // point or a preview.
  if (!point->m_pAxesGraphics)
    return true;
  SetVisible(point->m_pAxesGraphics, show);
  return true;
}

bool KyRouteManager::ShowFittingMarkerGraphics(KyRoutePoint* point, bool show, int kind) {
  if (!point || !m_pPreview)
    return false;
  const KyrIntArray& kinds = point->m_fittingKinds;
  if (!point->m_pMarkerGraphics) {
    // A point without fitting kinds gets no marker entity at all. One that lost its kinds later
    // keeps its entity, which is merely hidden below.
    if (kinds.GetSize() == 0)
      return true;
    CreateFittingMarkerGraphics(point);
    if (!point->m_pMarkerGraphics)
      return true;
  }
  // Any single bit of 0x3A00 hides the marker, whatever kind is asked for.
  if (!show || kinds.GetSize() == 0 || (point->m_dwFlags & 0x3A00)) {
    SetVisible(point->m_pMarkerGraphics, false);
    return true;
  }
  UpdateFittingMarkerColour(point);
  // Segments count in both directions, so a point with one incoming and one outgoing segment has
  // two.
  const int segments = point->m_outgoing.GetSize() + point->m_incoming.GetSize();
  bool visible = true;
  // Kind 1, like any unlisted kind, shows every marker that got this far. The others need a
  // matching fitting kind and segment count: a point with kind 40 and a single segment shows for
  // placement kind 4 but not for 2.
  switch (kind) {
  case 1: break;
  case 2: visible = HasKind(kinds, 38) && segments == 2; break;
  case 3:
  case 5: visible = HasKind(kinds, 39) ? segments == 2 : HasKind(kinds, 41) && segments == 2; break;
  case 4: visible = HasKind(kinds, 40) && (segments == 1 || segments == 2); break;
  default: break;
  }
  SetVisible(point->m_pMarkerGraphics, visible);
  return true;
}

bool KyRouteManager::ShowAll(bool show) {
  // The record is dropped before the walk and written again only after it, so a call that stops
  // for want of a preview leaves nothing for ShowChanged to rely on.
  m_shown.DropRoute();
  if (!m_pPreview)
    return false;
  ForEachValue(m_points, [&](int, KyRoutePoint& point) {
    UpdatePointGraphics(&point, show);
    ShowPointAxesGraphics(&point, show && m_state.m_bShowAllUcs != 0);
  });
  ForEachValue(m_segments, [&](int, KyRouteSegment& segment) { UpdateSegmentGraphics(&segment, show); });
  // After hiding, the route does not count as shown, so the next ShowChanged walks everything
  // again.
  m_shown.m_bRoute = show;
  m_shown.m_bUcs = m_state.m_bShowAllUcs != 0;
  return true;
}

// ---- Showing what changed ----
// Every way a point or segment record changes ends in EndPointChange or EndSegmentChange (or
// in an undo's ApplyPointState or ApplySegmentState), which note its id here; what shows,
// hides or colours objects by other ways (the axes, the subroute, a whole route read or the
// preview replaced) forgets the state, and the next call redoes everything. The objects are
// redone in the order a walk of them all takes, as graphics made on the way are numbered in
// that order.

namespace {

// A list that grew past the route's size is dropped: the whole walk costs no more.
template <class STORE> bool Note(std::vector<int>& ids, int id, const STORE& store) {
  // The margin of 16 lets a small route collect some repeats. With 100 stored objects an id is
  // still accepted at 116 entries and refused at 117; the caller then drops the state, which leads
  // to a full walk.
  if (ids.size() > static_cast<size_t>(store.GetCount()) + 16)
    return false;
  ids.push_back(id);
  return true;
}

} // namespace

void KyRouteManager::NoteShownPoint(int id) {
  // The route and the markers are tracked apart, each with its own list, since they are redrawn by
  // separate calls. Either can overflow and be dropped without the other.
  if (m_shown.m_bRoute && !Note(m_shown.m_points, id, m_points))
    m_shown.DropRoute();
  if (m_shown.m_bMarkers && !Note(m_shown.m_markerPoints, id, m_points))
    m_shown.DropMarkers();
}

void KyRouteManager::NoteShownSegment(int id) {
  // Segments are not noted for the markers. The partial marker pass runs for placement kind 1
  // only, and that kind does not look at the segment count.
  if (m_shown.m_bRoute && !Note(m_shown.m_segments, id, m_segments))
    m_shown.DropRoute();
}

void KyRouteManager::ForgetShownState() {
  m_shown.DropRoute();
  m_shown.DropMarkers();
}

bool KyRouteManager::ShowChanged() {
  // The short way holds only if the last full walk showed the route with the same axes setting.
  // Switching m_bShowAllUcs changes every point, so it forces a full walk.
  if (!m_pPreview || !m_shown.m_bRoute || m_shown.m_bUcs != (m_state.m_bShowAllUcs != 0))
    return ShowAll(true);
  std::vector<int> points, segments;
  // The lists are swapped out first, so an id noted during the redraw lands in the state's own
  // list for the next call and cannot disturb the loops below.
  points.swap(m_shown.m_points);
  segments.swap(m_shown.m_segments);
  m_points.SortInWalkOrder(points);
  m_segments.SortInWalkOrder(segments);
  for (const int id : points) {
    KyRoutePoint* point = FindPoint(id);
    // An id noted before its record was removed finds no point; both calls return at once on null.
    UpdatePointGraphics(point, true);
    ShowPointAxesGraphics(point, m_shown.m_bUcs);
  }
  for (const int id : segments)
    UpdateSegmentGraphics(FindSegment(id), true);
  // The lists are used again: their memory stays with the state.
  points.clear();
  segments.clear();
  // The memory is handed back only if nothing was noted meanwhile, as swapping would otherwise
  // lose those ids.
  if (m_shown.m_points.empty() && m_shown.m_segments.empty()) {
    m_shown.m_points.swap(points);
    m_shown.m_segments.swap(segments);
  }
  return true;
}

bool KyRouteManager::ShowChangedFittingMarkers(bool redraw) {
  // Only a previous full pass that showed the markers for placement kind 1 can be brought up to
  // date in part; anything else goes through ShowFittingMarkers.
  if (!m_pPreview || !m_shown.m_bMarkers || !m_shown.m_bMarkersShown || m_shown.m_nMarkerKind != 1)
    return ShowFittingMarkers(true, redraw, 1);
  // The full pass sets this itself, so the partial one has to do the same.
  m_bShowFittingMarkers = true;
  std::vector<int> points;
  points.swap(m_shown.m_markerPoints);
  m_points.SortInWalkOrder(points);
  for (const int id : points)
    ShowFittingMarkerGraphics(FindPoint(id), true, 1);
  points.clear();
  if (m_shown.m_markerPoints.empty())
    m_shown.m_markerPoints.swap(points);
  if (redraw)
    m_pPreview->update(0, 1);
  return true;
}

bool KyRouteManager::ShowPointAxes(bool show, bool redraw) {
  // The axes may now differ from what m_bShowAllUcs asks for, so the next ShowChanged must not
  // trust the recorded state.
  ForgetShownState();
  if (!m_pPreview)
    return false;
  ForEachValue(m_points, [&](int, KyRoutePoint& point) { ShowPointAxesGraphics(&point, show); });
  if (redraw)
    m_pPreview->update(0, 1);
  return true;
}

bool KyRouteManager::ShowFittingMarkers(bool show, bool redraw, int placementKind) {
  // The wish is kept even without a preview, while the marker state stays dropped, so a later call
  // does the full pass.
  m_bShowFittingMarkers = show;
  m_shown.DropMarkers();
  if (!m_pPreview)
    return false;
  ForEachValue(m_points, [&](int, KyRoutePoint& point) { ShowFittingMarkerGraphics(&point, show, placementKind); });
  // What was shown, and for which kind, is recorded for ShowChangedFittingMarkers to compare with.
  m_shown.m_bMarkers = true;
  m_shown.m_bMarkersShown = show;
  m_shown.m_nMarkerKind = placementKind;
  if (redraw)
    m_pPreview->update(0, 1);
  return true;
}

bool KyRouteManager::ShowPointFittingMarker(int pointId, bool show) {
  KyRoutePoint* point = FindPoint(pointId);
  if (!m_pPreview || !point)
    return false;
  // This marker may now depart from the recorded state. Noting the point makes the next partial
  // pass set it again by the general rule.
  NoteShownPoint(pointId);
  ShowFittingMarkerGraphics(point, show, 1);
  m_pPreview->update(0, 1);
  return true;
}

bool KyRouteManager::FindObjectByGraphics(const kyrWorkID& id, RouteGraphicsRef& ref) const {
  const RouteGraphicsRef* found = m_graphics.Lookup(id);
  // On a miss the caller's reference is left untouched, so its contents count only when the result
  // is true.
  if (!found)
    return false;
  ref = *found;
  return true;
}

// Applies changed display settings to the entities already there, without creating any or moving
// them. It does not update the preview itself.
bool KyRouteManager::UpdateTexts() {
  const double height = static_cast<double>(PipeDisplaySettings.routeTextHeight);
  auto labelHeight = [&](KyRouteObject& object) {
    if (!object.m_pLabel)
      return;
    kyrGeomEntArray& items = object.m_pLabel->geometry(true);
    if (items.GetSize() == 0)
      return;
    KyGePoint3d position;
    KyrStringW text;
    double old = 0.0;
    KyrEntityGeometry& item = items.GetData()[0];
    // The height can only be set along with the text, so the item's other properties are read
    // first and put back after setText.
    if (item.getText(position, text, old)) {
      KyGeVector3d direction;
      KyrStringW style;
      item.getTextDirection(direction);
      item.getTextStyle(style);
      const bool visible = item.isVisible();
      const DWORD colour = item.getColor();
      item.setText(position, text, height);
      item.setTextDirection(direction);
      item.setTextStyle(style);
      item.setVisible(visible);
      item.setColor(colour);
    }
  };
  ForEachValue(m_points, [&](int, KyRoutePoint& point) {
    // The colours come before the label height, because the height step reads the label's colour
    // and writes it back; it must find the new one.
    UpdateObjectColour(&point);
    UpdateFittingMarkerColour(&point);
    labelHeight(point);
  });
  ForEachValue(m_segments, [&](int id, KyRouteSegment& segment) {
    UpdateObjectColour(&segment);
    UpdateDimensionColour(id);
    if (segment.m_pDimGraphics) {
      kyrGeomEntArray& items = segment.m_pDimGraphics->geometry(true);
      if (items.GetSize() > 0)
        items.GetData()[0].setDimTextHeight(static_cast<BYTE>(PipeDisplaySettings.routeTextHeight));
    }
    labelHeight(segment);
  });
  // Dimensions held in their own table are handled apart from the segments' own, and an entry with
  // no entity yet is passed over.
  ForEachValue(m_dimensions, [&](const DimensionKey&, RouteDimension& dimension) {
    if (!dimension.m_pGraphics)
      return;
    kyrGeomEntArray& items = dimension.m_pGraphics->geometry(true);
    items.setColor(static_cast<DWORD>(PipeDisplaySettings.routeTextColor));
    if (items.GetSize() > 0)
      items.GetData()[0].setDimTextHeight(static_cast<BYTE>(PipeDisplaySettings.routeTextHeight));
  });
  return true;
}
