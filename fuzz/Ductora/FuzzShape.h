// What every fuzz target of the pipe plug-in that writes a pipe's path or a route holds after
// each action: whatever the store took passes the store's own test of the whole shape
// (CheckWorldPath for a path, its shape judged where its block holds it; RouteGeometrySound for a
// route's points and segments, with the route's base and each segment's points). What an action
// left as the input planted it may stay unsound: a pipe's stored path that the store would not
// write is not read (its readers refuse it), and a route's stored geometry is read as it stands;
// only a new store is held to the shape.
#pragma once

#include "PipeTools/PipeTools.h"
#include "RouteObj/RouteManager.h"

#include <KyTypHost.h>

#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace fuzzshape {

inline void Require(bool ok) {
  if (!ok)
    std::abort();
}

// ---- Pipe paths ----

// The path block of every object of the active document that holds one, by object.
using PathBlocks = std::vector<std::pair<kyrWorkID, std::vector<BYTE>>>;

inline PathBlocks StoredPaths() {
  PathBlocks out;
  for (const kyrWorkID& id : kytyp::DocumentObjectIds())
    if (const std::optional<kytyp::EntityImage> image = kytyp::HostObjectImage(id); image && !image->extData.empty())
      out.emplace_back(id, image->extData);
  return out;
}

// The pipe's path as a new engine reads it (its coordinate system and parameters first, as its
// callers build it): it loads, and passes the store's test.
inline void RequireSoundPath(const kyrWorkID& pipe) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, pipe);
  Require(object != nullptr);
  MObjPtr<CManipulationTools> reader;
  reader.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  Require(reader != nullptr);
  reader->SetupCoordinateSystem();
  reader->ReadPipeParameters(0, 0, 0);
  Require(reader->LoadPath() == S_OK);
  Require(reader->CheckWorldPath(reader->m_vertices, reader->m_arcVertices, reader->m_loadFault.diameter).code == S_OK);
}

// Whether the pipe's path as stored loads and passes the store's test: the sound input from
// which no step of the product may make a path the store refuses.
inline bool StoredPathSound(const kyrWorkID& pipe) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, pipe);
  if (!object)
    return false;
  MObjPtr<CManipulationTools> reader;
  reader.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  reader->SetupCoordinateSystem();
  reader->ReadPipeParameters(0, 0, 0);
  return reader->LoadPath() == S_OK &&
         reader->CheckWorldPath(reader->m_vertices, reader->m_arcVertices, reader->m_loadFault.diameter).code == S_OK;
}

// The store's refusals of a path's shape (its refusal of a point beyond the reach aside, which
// the steps refuse on their own with their own answers, or pass on from a riser's rebuild).
inline bool ShapeRefusal(HRESULT result) {
  return result == kPathBendCollapsed || result == kPathPointsTogether || result == kPathBendMisshapen ||
         result == kPathMalformed;
}

// Whether the host was asked to show the store's refusal of a path's shape (every such text
// begins "The path was not stored:"); takes the host's record of calls.
inline bool ShapeRefusalShown() {
  bool shown = false;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    shown = shown || (call.call == "IKyContext::showMessage" && !call.args.empty() &&
                      call.args[0].find(u"The path was not stored:") != std::u16string::npos);
  return shown;
}

// Every path stored since `before` (a block that is new or whose bytes changed) is sound.
inline void RequireSoundNewPaths(const PathBlocks& before) {
  for (const auto& [id, bytes] : StoredPaths()) {
    bool kept = false;
    for (const auto& [oldId, oldBytes] : before)
      if (oldId == id) {
        kept = oldBytes == bytes;
        break;
      }
    if (!kept)
      RequireSoundPath(id);
  }
}

// ---- Routes ----

// The route's points and segments as stored (route coordinates), by id.
using RouteShapes = std::map<int, KyrEntityGeometry>;

inline RouteShapes StoredShapes(const KyRouteManager& route) {
  RouteShapes out;
  KyRoutePointArray points;
  route.GetAllPoints(points);
  for (int i = 0; i < points.GetSize(); ++i)
    out[points[i].m_nId] = points[i].m_geometry;
  KyRouteSegmentArray segments;
  route.GetAllSegments(segments);
  for (int i = 0; i < segments.GetSize(); ++i)
    out[segments[i].m_nId] = segments[i].m_geometry;
  return out;
}

// Where the route's store judges its segment (RouteGeometrySound): the route's base origin and
// the world positions of the segment's points; the base alone for a point.
inline RouteGeometryPlace PlaceOf(const KyRouteManager& route, const KyRouteSegment* segment) {
  RouteGeometryPlace place;
  KyGeVector3d x, y, z;
  route.GetBaseCoordinateSystem(place.base, x, y, z);
  if (!segment)
    return place;
  KyRoutePoint point;
  KyGePoint3d at;
  if (route.GetPoint(segment->m_nStart, point) && point.m_geometry.getPoint(at))
    place.start = at;
  if (route.GetPoint(segment->m_nEnd, point) && point.m_geometry.getPoint(at))
    place.end = at;
  return place;
}

// The object's geometry in world coordinates passes the store's test of the whole: within the
// reach with the route's base, and a segment with both its points there and its ends on them.
inline bool SoundInWorld(const KyRouteManager& route, int id) {
  KyRoutePoint point;
  if (route.GetPoint(id, point))
    return RouteGeometrySound(point.m_geometry, PlaceOf(route, nullptr));
  KyRouteSegment segment;
  if (!route.GetSegment(id, segment))
    return false;
  const RouteGeometryPlace place = PlaceOf(route, &segment);
  return place.start && place.end && RouteGeometrySound(segment.m_geometry, place);
}

// Every point and segment of the route is sound (a route the target built through the store).
inline void RequireSoundRoute(const KyRouteManager& route) {
  for (const auto& [id, geometry] : StoredShapes(route))
    Require(SoundInWorld(route, id));
}

// Every point and segment stored since `before` (new, or with another geometry: a point moved
// by more than 1e-4, which the store tells apart from one stored again where it was) is sound,
// and so is every segment one of whose points moved; the rest may be as the input planted them.
inline void RequireSoundNewShapes(const KyRouteManager& route, const RouteShapes& before) {
  const auto changed = [&before](int id, const KyrEntityGeometry& geometry) {
    const auto old = before.find(id);
    if (old == before.end())
      return true;
    KyGePoint3d was, now;
    if (old->second.getPoint(was) && geometry.getPoint(now))
      return !(was.distanceTo(now) <= 1e-4);
    return old->second != geometry;
  };
  const RouteShapes now = StoredShapes(route);
  for (const auto& [id, geometry] : now) {
    bool judged = changed(id, geometry);
    if (const KyRouteSegment* segment = route.FindSegment(id); segment && !judged)
      for (const int end : {segment->m_nStart, segment->m_nEnd})
        if (const auto point = now.find(end); point != now.end())
          judged = judged || changed(end, point->second);
    if (judged)
      Require(SoundInWorld(route, id));
  }
}

} // namespace fuzzshape
