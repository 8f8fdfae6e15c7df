// RP_Routes: every route entity of the active document read into a fresh route manager and
// logged: its name, pipeline type, diameter and wall, base system, points (with their X and Y
// axes), segments (lines and arcs) and the states of its stored catalogue entries. An entity
// whose streams do not read says so.
#include "RouteObj/RouteEntity.h"
#include "RouteObj/RouteManager.h"

#include <KYRPropNames.h>
#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyrStream.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
namespace probe_routes {

// Ten significant digits with no trailing zeros: 1000.0 logs as 1000 and 0.1 + 0.2 as 0.3, so
// noise in the last bits of a double stays out of the log.
std::string Num(double value) {
  char text[32];
  // -0 prints as 0: a sign of zero is no part of the route.
  std::snprintf(text, sizeof text, "%.10g", value == 0.0 ? 0.0 : value);
  return text;
}
std::string Pt(double x, double y, double z) { return "(" + Num(x) + " " + Num(y) + " " + Num(z) + ")"; }
std::string Pt(const KyGePoint3d& p) { return Pt(p.x, p.y, p.z); }
std::string Vec(const KyGeVector3d& v) { return Pt(v.x, v.y, v.z); }

std::string Narrow(const WCHAR* text) {
  std::string out;
  // A null text gives an empty string. Each unit from 0x80 up becomes one '?', which keeps the
  // result plain ASCII, as Log needs.
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

std::string Bits(ULONGLONG value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

void Log(const std::string& line) {
  // Widens char by char, which is right for ASCII only; other text has to pass through Narrow
  // first. gpKyContext must be set, which RP_Routes checks before its first line.
  std::u16string text(line.begin(), line.end());
  gpKyContext->logMessage(reinterpret_cast<const WCHAR*>(text.c_str()));
}

// Reads the five streams in the readers' order; the first failure, or S_OK.
HRESULT ReadRoute(IKyRouteEntity* entity, KyRouteManager& m) {
  using Getter = HRESULT (IKyRouteEntity::*)(RouteStreamHolder&);
  using Reader = HRESULT (KyRouteManager::*)(IKyrStream*);
  // Each row pairs a getter with the reader of the same chunk, so the loop below can treat all of
  // them alike.
  const struct {
    Getter get;
    Reader read;
  } chunks[5] = {{&IKyRouteEntity::getHeaderStream, &KyRouteManager::ReadHeader},
                 {&IKyRouteEntity::getGeometryStream, &KyRouteManager::ReadGeometry},
                 {&IKyRouteEntity::getSettingsStream, &KyRouteManager::ReadPipelineSettings},
                 {&IKyRouteEntity::getExtraStream, &KyRouteManager::ReadExtra},
                 {&IKyRouteEntity::getFittingsStream, &KyRouteManager::ReadFittings}};
  for (const auto& chunk : chunks) {
    RouteStreamHolder stream;
    HRESULT hr = (entity->*chunk.get)(stream);
    // The reader runs only on a stream that was obtained; otherwise hr still holds the getter's
    // failure. A failure midway leaves the manager partly filled, so the caller must not print it.
    if (SUCCEEDED(hr))
      hr = (m.*chunk.read)(stream);
    if (FAILED(hr))
      return hr;
  }
  return S_OK;
}

void LogRoute(KyRouteManager& m) {
  const PipelineSettings& s = m.GetPipelineSettings();
  // The stored settings keep no name: the entity's name is the route's.
  Log("  pipeline type " + std::to_string(s.m_nPipelineType) + " D " + Num(s.m_dDiameter) + " s " + Num(s.m_dWall));
  KyGePoint3d origin;
  KyGeVector3d x, y, z;
  m.GetBaseCoordinateSystem(origin, x, y, z);
  Log("  base " + Pt(origin) + " X " + Vec(x) + " Y " + Vec(y) + " Z " + Vec(z));
  std::vector<int> points;
  std::vector<int> segments;
  // Points and segments are looked up in one id range, and ids that find neither are passed over.
  // Two lists put the points first, each in ascending order: points 0, 1, 3 and segments 2, 4 log
  // as 0, 1, 3, 2, 4.
  for (int id = 0; id < m.GetIdCounter(); ++id) {
    if (m.FindPoint(id))
      points.push_back(id);
    if (m.FindSegment(id))
      segments.push_back(id);
  }
  for (int id : points) {
    KyRoutePoint point;
    KyGePoint3d at;
    m.GetPoint(id, point);
    point.m_geometry.getPoint(at);
    Log("  point " + std::to_string(id) + " " + Pt(at) + " X " + Vec(point.m_xAxis) + " Y " + Vec(point.m_yAxis));
  }
  for (int id : segments) {
    KyRouteSegment segment;
    m.GetSegment(id, segment);
    // Stays "?" for a geometry that is neither a line nor an arc, so the segment and its end
    // points are still logged.
    std::string shape = "?";
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (segment.m_geometry.getLine(a, b))
      shape = "line " + Pt(a) + " " + Pt(b);
    else if (segment.m_geometry.getArc(arc))
      shape = "arc centre " + Pt(arc.center()) + " normal " + Vec(arc.normal()) + " reference " + Vec(arc.refVec()) +
              " radius " + Num(arc.radius()) + " sweep " + Num(arc.endAng() - arc.startAng());
    Log("  segment " + std::to_string(id) + " " + std::to_string(segment.m_nStart) + "->" +
        std::to_string(segment.m_nEnd) + " " + shape);
  }
  // Entries print as reference=state, the reference in hexadecimal: bits 31 with state 2 give
  // "1f=2". A category without entries still gets its line.
  for (int c = 0; c < s.m_categories.GetSize(); ++c) {
    const FittingCategory& category = s.m_categories[c];
    std::string line = "  category " + std::to_string(category.m_nId) + ":";
    for (int e = 0; e < category.m_entries.GetSize(); ++e)
      line += " " + Bits(category.m_entries[e].m_idReference.AsBits()) + "=" +
              std::to_string(category.m_entries[e].m_nState);
    Log(line);
  }
}

} // namespace probe_routes
} // namespace

// Answers 0 when given arguments or when the host's context or object manager is absent, otherwise
// 1, even if some routes fail to read: those failures show only in the log.
int RP_Routes(int argc, EntityParam*, const kyrWorkID&, void*) {
  using namespace probe_routes;
  if (argc != 0 || !gpKyContext || !gpKyObjManager)
    return 0;
  ObjectQuery query;
  query.m_classIds.Add(CLSID_KyRouteEntity);
  kyrWorkIDArray ids;
  // A failed query counts as an empty one and logs "routes: 0".
  if (FAILED(gpKyObjManager->queryObjects(query, ids)))
    ids.RemoveAll();
  Log("routes: " + std::to_string(ids.GetSize()));
  for (int i = 0; i < ids.GetSize(); ++i) {
    IKyObject* object = nullptr;
    gpKyObjManager->getObject(&object, ids[i]);
    void* found = nullptr;
    if (object) {
      // On success this adds a reference of its own, so the object's can be released at once;
      // without the interface, found stays null and the entity is logged as no route.
      object->QueryInterface(IID_IKyRouteEntity, &found);
      object->Release();
    }
    IKyRouteEntity* entity = static_cast<IKyRouteEntity*>(found);
    if (!entity) {
      Log("route " + std::to_string(i + 1) + ": no route entity");
      continue;
    }
    KYRVariant name;
    entity->GetProperty(kyrPropName, name);
    // A new manager for each entity, so nothing of an earlier or half-read route shows up in this
    // one.
    KyRouteManager manager;
    const HRESULT hr = ReadRoute(entity, manager);
    entity->Release();
    char result[16];
    // The cast prints the HRESULT's bits: S_OK as 0x0, E_FAIL as 0x80004005.
    std::snprintf(result, sizeof result, "0x%X", static_cast<unsigned>(hr));
    Log("route " + std::to_string(i + 1) + " \"" + Narrow(name.ToString()) + "\": read " + result);
    if (SUCCEEDED(hr))
      LogRoute(manager);
  }
  return 1;
}
