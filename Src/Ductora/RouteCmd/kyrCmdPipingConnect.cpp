// The routing command's connection parts and route-end links: the nuts, rings and nipples a
// pipeline's joint kind puts between a fitting (or an outside part a route end meets) and the
// tube, each bound to the part before it; the links of route ends to ports of outside parts;
// and, after a build, the fixes of bends and joints of tubes and the re-binding of connections
// and cutting-ins to the tubes now built.
#include "PipeTools/PipeTemplate.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteObj/RouteManagerUtil.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteCmd/kyrCmdPipingInternal.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <3dRoute.h>
#include <KyConnectionService.h>
#include <KyrDebug.h>
#include <KyrWorkId.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr DWORD kPartsAdded = 0x200;
constexpr int kVirtualKind = 27;
constexpr int kFlangeKind = 40;
constexpr int kTubeKind = 1;
// The connection kind a branch route keeps for the cutting-in it starts from.
constexpr int kCuttingInKind = 41;
// A conic-nipple pipeline binds its sleeve nut to the nipple, not to the rubber ring between.
constexpr int kConicPipeline = 8;
constexpr int kConicNipple = 35;
constexpr int kRubberRing = 33;
constexpr int kSleeveNut = 8;
// The host's query of objects placed in a box.
constexpr int kBoxQuery = 19;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingConnect", line);
}
void TraceBreak(int line) { Trace(u"ERRBREAK : ", line); }

bool IsNull(const kyrWorkID& id) { return kyrIsNullWorkID(id) != 0; }

struct IdLess {
  bool operator()(const kyrWorkID& a, const kyrWorkID& b) const { return std::memcmp(&a.id, &b.id, sizeof(a.id)) < 0; }
};

bool ObjectExists(const kyrWorkID& id) {
  if (IsNull(id) || !gpKyObjManager)
    return false;
  MObjPtr<IKyObject> object;
  return SUCCEEDED(gpKyObjManager->getObject(object, id)) && object;
}

kyrWorkID IdOf(IKyPartObject* part) {
  IKyObject* object = nullptr;
  if (!part || FAILED(part->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object))) || !object)
    return kyrWorkID();
  const kyrWorkID id = object->getWorkId();
  object->Release();
  return id;
}

kyrWorkID AttachedOfKind(const RouteElementPort& port, int kind) {
  for (int i = 0; i < port.m_objects.GetSize(); ++i)
    if (port.m_objects[i].m_nValue == kind)
      return port.m_objects[i].m_idObject;
  return kyrWorkID();
}

// The kind after the kind in its joint chain; 0 when none follows or the chains do not know it.
int KindAfter(const PipelineSettings& settings, int kind) {
  int before = 0, after = 0;
  return GetElementPorts(settings, kind, before, after) ? after : 0;
}

// Whether the port point lies on the segment's line: the vectors to the segment's ends are
// parallel, or one of them has no length.
bool OnLine(const KyGePoint3d& port, const KyGePoint3d& start, const KyGePoint3d& end) {
  const KyGeVector3d toStart = start - port;
  const KyGeVector3d toEnd = end - port;
  if (toStart.isZeroLength(gModuleTol) || toEnd.isZeroLength(gModuleTol))
    return true;
  return toStart.isParallelTo(toEnd, gModuleTol);
}

} // namespace

// The chain of connection parts that follows `next` at a port, starting from `previous`.
// Parts already listed at the port are walked over. Answers whether a part was placed.
static bool PlaceChain(kyrCmdPiping& command, RouteElementPort& port, int next, kyrWorkID previous, bool beforeTubes);

// One connection part of the kind at the port, bound to previous: listed at the port only
// once it is copied, sized, committed and bound; erased again on any failure.
static bool PlaceConnectionPart(kyrCmdPiping& command, int kind, RouteElementPort& port, const kyrWorkID& previous,
                                kyrWorkID& placed) {
  kyrCmdPipingFields& fields = PipingState(command);
  const PipelineSettings& settings = fields.m_routeManager.GetPipelineSettings();
  KyrArray<DbId, const DbId&> ids;
  DbId key;
  if (FindCategoryEntries(settings, kind, 1, ids) && ids.GetSize() > 0)
    key = ids[0];
  PartInfo info;
  if (!fields.m_partInfos.GetAt(fields.m_partInfos.IndexOf(key), info) || !info.m_pPart) {
    TraceBreak(__LINE__);
    return false;
  }
  KyGeVector3d direction = port.m_direction;
  if (direction.isZeroLength(gModuleTol)) {
    TraceBreak(__LINE__);
    return false;
  }
  direction.normalize();
  PipePartPtr part;
  if (FAILED(CopyPipeToPlacement(PipePartPtr(static_cast<IKyObject*>(info.m_pPart)), port.m_position, direction,
                                 direction.perpVector(), part)) ||
      !part) {
    TraceBreak(__LINE__);
    return false;
  }
  const kyrWorkID id = IdOf(part);
  bool kept = false;
  do {
    EntityParamArray params;
    ERRBREAK_IF(!command.SetFittingParameters(part, params, kind, 1));
    MObjPtr<IKyObject> object;
    ERRBREAK_IF(!gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object);
    ERRBREAK_IF(FAILED(gpKyObjManager->updateObject(object, 0)));
    kyrWorkIDArray references;
    references.Add(previous);
    ERRBREAK(part->setPartReferences(references, 0, nullptr));
    kept = true;
  } while (false);
  if (!kept) {
    part.Release();
    if (gpKyObjManager && !IsNull(id))
      gpKyObjManager->eraseObjectById(id);
    return false;
  }
  fields.m_routeManager.GetHeader().m_dwFlags |= kPartsAdded;
  WarningEntry entry;
  entry.m_idObject = id;
  entry.m_nValue = kind;
  port.m_objects.Add(entry);
  placed = id;
  return true;
}

static bool PlaceChain(kyrCmdPiping& command, RouteElementPort& port, int next, kyrWorkID previous, bool beforeTubes) {
  const PipelineSettings& settings = PipingState(command).m_routeManager.GetPipelineSettings();
  const bool conic = beforeTubes && settings.m_nPipelineType == kConicPipeline;
  // A chain never takes a kind twice: stored chains that loop end there.
  std::vector<int> seen;
  kyrWorkID nipple;
  bool any = false;
  while (next != 0 && std::find(seen.begin(), seen.end(), next) == seen.end()) {
    seen.push_back(next);
    const int kind = next;
    kyrWorkID part = AttachedOfKind(port, kind);
    if (IsNull(part)) {
      if (!PlaceConnectionPart(command, kind, port, previous, part))
        break;
      any = true;
    }
    next = KindAfter(settings, kind);
    previous = part;
    if (conic) {
      if (kind == kConicNipple && next == kRubberRing) {
        nipple = part;
      } else if (kind == kRubberRing && next == kSleeveNut && !IsNull(nipple)) {
        previous = nipple;
        nipple = kyrWorkID();
      }
    }
  }
  return any;
}

bool kyrCmdPiping::ConnectRouteEnds() {
  KyrArray<PortConnection, const PortConnection&>& links = m_routeManager.GetFittingData().m_ports;
  const KyrArray<PortConnection, const PortConnection&> old = links;
  links.RemoveAll();

  std::set<kyrWorkID, IdLess> own;
  PartRecordArray records;
  m_routeManager.GetAllPartRecords(records);
  for (int i = 0; i < records.GetSize(); ++i)
    own.insert(records[i].m_idObject);

  KyRoutePointArray ends;
  KyrEntityGeometryArray lines;
  if (!m_routeManager.CollectRouteEnds(ends, lines))
    return true;
  if (m_pWizard && m_pWizard->GetWizardWindow())
    ReloadPartInfos();

  MObjPtr<IKyDocument> document;
  if (!gpKyDocManager || FAILED(gpKyDocManager->getActiveDocument(document)) || !document || !gpKyObjManager)
    return false;
  ObjectQuery query;
  query.m_nKind = kBoxQuery;
  query.m_classIds.Add(CLSID_KyPartObject);

  const double d = m_routeManager.GetMatchDistance();
  for (int e = 0; e < ends.GetSize(); ++e) {
    KyGePoint3d end, start, finish;
    ends[e].m_geometry.getPoint(end);
    if (!lines[e].getLine(start, finish))
      continue;
    const KyGeVector3d along = (finish - start).normal();
    query.m_box.reset();
    query.m_box.set(end - KyGeVector3d(d, d, d), end + KyGeVector3d(d, d, d));
    kyrWorkIDArray found;
    if (FAILED(gpKyObjManager->queryObjects(query, found)))
      continue;
    bool linked = false;
    for (int i = 0; i < found.GetSize() && !linked; ++i) {
      const kyrWorkID id = found[i];
      if (own.count(id))
        continue;
      MObjPtr<IKyObject> object;
      if (FAILED(gpKyObjManager->getObject(object, id)) || !object)
        continue;
      PipePartPtr part(static_cast<IKyObject*>(object));
      if (!part)
        continue;
      EntityParamArray params;
      if (FAILED(part->getParameters(params, 0)))
        continue;
      DbId key;
      part->getDbId(&key);
      int kind = 0;
      PartInfo info;
      if (!m_partInfos.GetAt(m_partInfos.IndexOf(key), info)) {
        if (!IsFlangePart(params))
          continue;
        kind = kFlangeKind;
      } else {
        if (!info.m_bFlag)
          continue;
        kind = info.m_nKind;
      }
      if (!IsMultiPortElement(kind))
        continue;
      KyrArray<KyGePoint3d, const KyGePoint3d&> points;
      KyrArray<KyGeVector3d, const KyGeVector3d&> directions;
      KyrArray<double, double> sizes, seconds;
      if (!GetFittingWorkplane(params, kind, points, directions) || !GetFittingPorts(params, kind, sizes, seconds))
        continue;
      const int count = GetElementPortCount(kind);
      if (count != points.GetSize() || count != sizes.GetSize())
        continue;
      for (int k = 0; k < std::min(count, 4) && !linked; ++k) {
        if (!MatchesPipelineDiameter(sizes[k], k < seconds.GetSize() ? seconds[k] : 0.0))
          continue;
        if (!OnLine(points[k], start, finish) || directions[k].isZeroLength(gModuleTol) ||
            !directions[k].normal().isEqualTo(along, gModuleTol))
          continue;
        RouteEndLink link;
        link.m_idPart = id;
        link.m_nKind = kind;
        link.m_nPoint = ends[e].m_nId;
        link.m_nPort = k;
        link.m_end.m_position = points[k];
        link.m_end.m_direction = directions[k];
        links.Add(link);
        linked = true;
      }
    }
  }

  // What a link at the same point and port had is kept while it exists.
  for (int n = 0; n < links.GetSize(); ++n) {
    RouteEndLink& link = links[n];
    for (int o = 0; o < old.GetSize(); ++o) {
      const RouteEndLink& was = old[o];
      if (was.m_nPoint != link.m_nPoint)
        continue;
      if (was.m_nPort == link.m_nPort || was.m_nPort == -1) {
        for (int i = 0; i < was.m_end.m_objects.GetSize(); ++i)
          if (ObjectExists(was.m_end.m_objects[i].m_idObject))
            link.m_end.m_objects.Add(was.m_end.m_objects[i]);
        if (ObjectExists(was.m_end.m_idObject))
          link.m_end.m_idObject = was.m_end.m_idObject;
      }
      break;
    }
  }
  return true;
}

bool kyrCmdPiping::PlaceJointPartsBeforeTubes() {
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  int before = 0, after = 0;
  if (!GetElementPorts(settings, kTubeKind, before, after))
    return false;
  if (IsMultiPortElement(before)) {
    int fittingBefore = 0, fittingAfter = 0;
    if (!GetElementPorts(settings, before, fittingBefore, fittingAfter))
      return false;
    if (fittingAfter == kTubeKind)
      return true;
  }

  PartRecordArray records;
  m_routeManager.GetAllPartRecords(records);
  for (int r = 0; r < records.GetSize(); ++r) {
    const int recordKind = records[r].m_nKind;
    if (recordKind >= 38 && recordKind <= 41)
      continue;
    const int pointId = records[r].m_nPoint;
    RouteElement element;
    if (!m_routeManager.GetElement(pointId, element, true) || element.m_part.m_nKind == kVirtualKind)
      continue;
    const int kind = element.m_part.m_nKind;
    const int ports = std::min(GetElementPortCount(kind), 4);
    bool placed = false;
    for (int p = 0; p < ports; ++p) {
      RouteElementPort& port = element.m_ends[p];
      if (port.m_nValue == -1)
        continue;
      placed = PlaceChain(*this, port, KindAfter(settings, kind), element.m_part.m_idObject, true) || placed;
    }
    if (placed)
      m_routeManager.SetElement(pointId, element, true);
  }

  KyrArray<PortConnection, const PortConnection&>& links = m_routeManager.GetFittingData().m_ports;
  for (int i = 0; i < links.GetSize(); ++i) {
    RouteEndLink& link = links[i];
    if (link.m_nPort == -1)
      continue;
    PlaceChain(*this, link.m_end, KindAfter(settings, link.m_nKind), link.m_idPart, true);
  }
  return true;
}

bool kyrCmdPiping::PlaceJointPartsAfterTubes() {
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  int before = 0, after = 0;
  if (!GetElementPorts(settings, kTubeKind, before, after))
    return false;
  if (after == 0)
    return true;

  PartRecordArray records;
  m_routeManager.GetAllPartRecords(records);
  for (int r = 0; r < records.GetSize(); ++r) {
    const int recordKind = records[r].m_nKind;
    if (recordKind >= 38 && recordKind <= 41)
      continue;
    const int pointId = records[r].m_nPoint;
    RouteElement element;
    if (!m_routeManager.GetElement(pointId, element, true) || element.m_part.m_nKind == kVirtualKind)
      continue;
    const int ports = std::min(GetElementPortCount(element.m_part.m_nKind), 4);
    bool placed = false;
    for (int p = 0; p < ports; ++p) {
      RouteElementPort& port = element.m_ends[p];
      // A port without a tube has nothing to bind the chain to.
      if (port.m_nValue == -1 || IsNull(port.m_idObject))
        continue;
      placed = PlaceChain(*this, port, after, port.m_idObject, false) || placed;
    }
    if (placed)
      m_routeManager.SetElement(pointId, element, true);
  }

  KyrArray<PortConnection, const PortConnection&>& links = m_routeManager.GetFittingData().m_ports;
  for (int i = 0; i < links.GetSize(); ++i) {
    RouteEndLink& link = links[i];
    if (link.m_nPort == -1 || IsNull(link.m_end.m_idObject))
      continue;
    PlaceChain(*this, link.m_end, after, link.m_end.m_idObject, false);
  }
  return true;
}

namespace {

// The tube built along the segments: the first part link over them ("Wrong tube search" when
// there are more); false when none is.
bool TubeOf(const KyRouteManager& manager, const KyrIntArray& segments, PartLinkRecord& link, int line) {
  PartLinkKeyArray keys;
  if (!manager.CollectPartLinksOf(segments, keys) || keys.GetSize() == 0)
    return false;
  if (keys.GetSize() > 1)
    Trace(u"Wrong tube search", line);
  return manager.FindPartLink(keys[0], link) && !IsNull(link.m_idTube);
}

// The far end of a segment seen from one of its points.
bool FarEnd(const KyRouteManager& manager, const KyRouteSegment& segment, int pointId, KyGePoint3d& at) {
  KyRoutePoint far;
  return manager.GetPoint(segment.m_nStart == pointId ? segment.m_nEnd : segment.m_nStart, far) &&
         far.m_geometry.getPoint(at);
}

} // namespace

bool kyrCmdPiping::FindTubes() {
  RouteFittingData& data = m_routeManager.GetFittingData();
  KyrIntArray ids;
  ForEachValue(data.m_bends, [&](int id, const auto&) { ids.Add(id); });
  for (int i = 0; i < ids.GetSize(); ++i) {
    AssembledBendRecord bend;
    if (m_routeManager.GetAssembledBend(ids[i], bend) && TrimAndFix(&bend, true))
      m_routeManager.SetAssembledBend(ids[i], bend);
  }
  ids.RemoveAll();
  ForEachValue(data.m_tubeJoints, [&](int id, const auto&) { ids.Add(id); });
  for (int i = 0; i < ids.GetSize(); ++i) {
    TubeJointRecord joint;
    if (m_routeManager.GetTubeJoint(ids[i], joint) && FixObjects(&joint, true))
      m_routeManager.SetTubeJoint(ids[i], joint);
  }
  MComQIPtr<IKyPipelineCommander, &IID_IKyPipelineCommander> commander(static_cast<IKyObject*>(m_pCommander));
  IKyConnectionService* service = connectionService();
  if (!commander || !service)
    return true;

  // Connections: the tube built at the connection's segment. The record names the other
  // route (second id) and its object (third id); its kind is the port index there.
  ids.RemoveAll();
  ForEachValue(data.m_connections, [&](int id, const auto&) { ids.Add(id); });
  for (int i = 0; i < ids.GetSize(); ++i) {
    ConnectionRecord connection;
    if (!m_routeManager.GetConnection(ids[i], connection))
      continue;
    KyrIntArray segments;
    segments.Add(connection.m_nSegment);
    PartLinkRecord link;
    if (!TubeOf(m_routeManager, segments, link, __LINE__))
      continue;
    const kyrWorkID tube = link.m_idTube;
    if (tube != connection.m_idConnected) {
      connection.m_idConnected = tube;
      m_routeManager.SetConnection(ids[i], connection);
    }
    if (!ObjectExists(tube) || !ObjectExists(connection.m_idThird))
      continue;
    StreamPtr written;
    if (connection.m_pData)
      RewindStream(connection.m_pData);
    if (FAILED(kyrCreateStream(written, 0)) ||
        FAILED(
            service->writeConnection(connection.m_idSecond, tube, connection.m_idThird, connection.m_pData, written))) {
      TraceBreak(__LINE__);
      continue;
    }
    if (IsNull(connection.m_idSecond) || connection.m_nKind == -1)
      continue;
    if (FAILED(commander->setConnection(connection.m_idSecond, connection.m_nKind, tube, m_startRecord.m_idEntity,
                                        connection.m_nPoint, connection.m_nSegment, connection.m_idThird,
                                        connection.m_pData)))
      TraceBreak(__LINE__);
  }

  // Cutting-ins: the tube through the point of two segments. The record names the branch
  // route (second id), the part the branch starts with (third id) and its index (value).
  ids.RemoveAll();
  ForEachValue(data.m_cuttingIns, [&](int id, const auto&) { ids.Add(id); });
  for (int i = 0; i < ids.GetSize(); ++i) {
    CuttingInRecord cuttingIn;
    KyRoutePoint point;
    KyRouteSegmentArray segments;
    if (!m_routeManager.GetCuttingIn(ids[i], cuttingIn) ||
        !m_routeManager.GetPointWithSegments(cuttingIn.m_nPoint, point, segments) || segments.GetSize() != 2)
      continue;
    KyrIntArray segmentIds;
    segmentIds.Add(segments[0].m_nId);
    segmentIds.Add(segments[1].m_nId);
    PartLinkRecord link;
    if (!TubeOf(m_routeManager, segmentIds, link, __LINE__))
      continue;
    const kyrWorkID tubeId = link.m_idTube;
    if (tubeId != cuttingIn.m_idObject) {
      cuttingIn.m_idObject = tubeId;
      m_routeManager.SetCuttingIn(ids[i], cuttingIn);
    }
    if (!ObjectExists(tubeId) || !ObjectExists(cuttingIn.m_idThird))
      continue;
    // The line runs as the insertion saw it: from the incoming segment's far end.
    const int first = segments[0].m_nEnd != cuttingIn.m_nPoint && segments[1].m_nEnd == cuttingIn.m_nPoint ? 1 : 0;
    KyGePoint3d at, far0, far1;
    kyrWorkIDArray objects;
    KyrArray<KyGePoint3d> points;
    if (!point.m_geometry.getPoint(at) || !FarEnd(m_routeManager, segments[first], cuttingIn.m_nPoint, far0) ||
        !FarEnd(m_routeManager, segments[1 - first], cuttingIn.m_nPoint, far1) || !m_p3dAssembly ||
        FAILED(m_p3dAssembly->findTubeAtPoint(link, at, KyGeLineSeg3d(far0, far1), objects, points)) ||
        objects.GetSize() == 0) {
      TraceBreak(__LINE__);
      continue;
    }
    StreamPtr written;
    if (cuttingIn.m_pData)
      RewindStream(cuttingIn.m_pData);
    if (FAILED(kyrCreateStream(written, 0)) ||
        FAILED(service->writeConnection(cuttingIn.m_idSecond, tubeId, objects[0], cuttingIn.m_pData, written))) {
      TraceBreak(__LINE__);
      continue;
    }
    if (IsNull(cuttingIn.m_idSecond) || cuttingIn.m_nValue == -1)
      continue;
    if (FAILED(commander->setConnection(cuttingIn.m_idSecond, kCuttingInKind, tubeId, m_startRecord.m_idEntity,
                                        cuttingIn.m_nPoint, -1, kyrWorkID(), cuttingIn.m_pData)))
      TraceBreak(__LINE__);
  }
  return true;
}
