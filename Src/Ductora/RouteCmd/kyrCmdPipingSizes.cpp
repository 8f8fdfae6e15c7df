// The routing command after a change of pipeline size: every placed part takes the new outer
// diameter and wall, the fittings that cannot are listed, and every fitting is moved back
// onto the route.
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteObj/RouteManagerUtil.h"
#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "RouteTools/TubeJointDialog.h"

#include <KyFlangeData.h>
#include <KyrDebug.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kTolerance = 1e-4;
// The tube's changed bits before its script makes its parameters again.
constexpr DWORD kTubeChanged = 0x2001;
constexpr DWORD kAllParameters = 511;
constexpr int kWeldPipeline = 4;
typedef KyrArray<KyGePoint3d, const KyGePoint3d&> PointArray;
typedef KyrArray<KyGeVector3d, const KyGeVector3d&> VectorArray;

PipePartPtr PartById(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (kyrIsNullWorkID(id) || !gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return PipePartPtr();
  return PipePartPtr(static_cast<IKyObject*>(object));
}

// Writes the number when the list has the name and its value differs; answers whether it did.
bool WriteNumber(EntityParamArray& params, const WCHAR* name, double value) {
  int index = -1;
  if (!params.FindIndex(name, index) || std::fabs(params[index].m_dValue - value) <= kTolerance)
    return false;
  params[index].SetDouble(value);
  return true;
}

template <class V> std::vector<int> SortedKeys(const KyrMap<int, V>& map) {
  std::vector<int> keys;
  ForEachValue(map, [&](int key, const V&) { keys.push_back(key); });
  std::sort(keys.begin(), keys.end());
  return keys;
}

} // namespace

// The tube takes the values given (a null diameter keeps its own), its script makes its
// parameters again, and it is named after its reference pipe.
static void RefreshTube(kyrCmdPiping& command, IKyPartObject* tube, const double* diameter, double wall) {
  EntityParamArray params;
  if (FAILED(tube->getParameters(params, 0))) {
    KyrTraceW(u"ERRBREAK : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingSizes", __LINE__);
    return;
  }
  if (diameter)
    WriteNumber(params, u"Dn", *diameter);
  WriteNumber(params, u"s", wall);
  tube->setParameters(params, 1);
  tube->getFlags() |= kTubeChanged;
  tube->fireScriptEvent(u"OnMakeParameters", nullptr, kAllParameters);
  tube->update(0);
  KyrStringW name;
  command.ReadReferencePipe(name, tube);
  if (name.GetLength() > 0)
    tube->setPartName(name);
}

bool kyrCmdPiping::UpdateElementObjects() {
  if (!m_p3dAssembly)
    return true;
  RouteFittingData& data = m_routeManager.GetFittingData();
  for (int key : SortedKeys(data.m_elements)) {
    RouteElement element;
    if (m_routeManager.GetElement(key, element, true) && element.m_ids.GetSize() > 0)
      m_p3dAssembly->notifyRoutePart(element.m_ids);
  }
  ForEachValue(data.m_partLinks, [&](const KyrStringW&, const PartLinkRecord& link) {
    if (link.m_ids.GetSize() > 0)
      m_p3dAssembly->notifyRoutePart(link.m_ids);
  });
  return true;
}

bool kyrCmdPiping::RepositionElement(RouteElement& element) {
  PipePartPtr part = PartById(element.m_part.m_idObject);
  if (!part)
    return false;
  EntityParamArray params;
  if (FAILED(part->getParameters(params, 0)))
    return false;
  KyRoutePoint point;
  KyRouteSegmentArray segments;
  if (!m_routeManager.GetPointWithSegments(element.m_part.m_nPoint, point, segments) || segments.GetSize() == 0)
    return false;
  KyGePoint3d at;
  point.m_geometry.getPoint(at);
  const SegmentLineArray lines = SegmentLines(segments, at);
  if (lines.GetSize() != segments.GetSize())
    return false;
  const int kind = element.m_part.m_nKind;
  if (!RepositionFittingOnSegments(part, params, kind, lines, at)) {
    gFittingPositionFailed = false;
    params.RemoveAll();
    if (!RepositionFitting(part, params, kind, lines, at)) {
      gFittingPositionFailed = false;
      return false;
    }
  }

  // The ports as the part now lies; each keeps the tube and parts it had at the same segment.
  EntityParamArray read;
  PointArray points;
  VectorArray directions;
  KyrArray<double, double> sizes, seconds;
  const int ports = GetElementPortCount(kind);
  if (FAILED(part->getParameters(read, 0)) || !GetFittingWorkplane(read, kind, points, directions) ||
      !GetFittingPorts(read, kind, sizes, seconds) || points.GetSize() != ports || sizes.GetSize() != ports)
    return true; // moved; the stored ports stay as they were
  const RouteElement old = element;
  for (int i = 0; i < ports && i < 4; ++i) {
    RouteElementEnd& end = element.m_ends[i];
    end.m_position = points[i];
    end.m_direction = directions[i];
    end.m_dValue = sizes[i];
    int segment = -1;
    if (segments.GetSize() == 1)
      segment = segments[0].m_nId;
    for (int s = 0; s < lines.GetSize() && segment < 0; ++s)
      if (OnLineBetweenEnds(points[i], lines[s]))
        segment = segments[s].m_nId;
    if (segment < 0)
      continue;
    end.m_nValue = segment;
    for (const RouteElementEnd& before : old.m_ends)
      if (before.m_nValue == segment) {
        end.m_idObject = before.m_idObject;
        end.m_objects = before.m_objects;
      }
  }
  m_routeManager.SetElement(element.m_part.m_nPoint, element, true);
  return true;
}

bool kyrCmdPiping::RepositionAllFittings() {
  UpdateElementObjects();
  bool all = true;
  for (int key : SortedKeys(m_routeManager.GetFittingData().m_elements)) {
    RouteElement element;
    if (!m_routeManager.GetElement(key, element, true) || !RepositionElement(element)) {
      KyrTraceW(u"ERRCONTINUE : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingSizes", __LINE__);
      all = false;
    }
  }
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  return all;
}

bool kyrCmdPiping::UpdateFittings(bool checkOnly) {
  RecordRoutingCall(*this, "UpdateFittings");
  RouteWarningLists& lists = m_routeManager.GetWarningLists();
  lists.m_lists[0].RemoveAll();
  lists.m_lists[1].RemoveAll();
  UpdateElementObjects();

  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const int type = settings.m_nPipelineType;
  const double outer = settings.GetOuterDiameter();
  const double wall = settings.m_dWall;
  RouteFittingData& data = m_routeManager.GetFittingData();

  // The fittings: the pipeline's values and port sizes, then back onto the route.
  for (int key : SortedKeys(data.m_elements)) {
    RouteElement element;
    if (!m_routeManager.GetElement(key, element, true))
      continue;
    const int kind = element.m_part.m_nKind;
    if (kind >= 38 && kind <= 41)
      continue;
    bool done = false;
    do {
      PipePartPtr part = PartById(element.m_part.m_idObject);
      ERRBREAK_PTR(part);
      EntityParamArray params;
      ERRBREAK(part->getParameters(params, 0));
      ERRBREAK_IF(!SetFittingParameters(part, params, kind, 1));
      ERRBREAK_IF(!SetFittingParameters(part, params, kind, 2));
      ERRBREAK_IF(!RepositionElement(element));
      done = true;
    } while (false);
    if (!done) {
      WarningEntry entry;
      entry.m_idObject = element.m_part.m_idObject;
      entry.m_nValue = kind;
      lists.m_lists[0].Add(entry);
    }
  }

  // The outside parts linked at the route ends take the port sizes.
  for (int i = 0; i < data.m_ports.GetSize(); ++i) {
    const RouteEndLink& link = data.m_ports[i];
    PipePartPtr part = PartById(link.m_idPart);
    EntityParamArray params;
    if (!part || !SetFittingParameters(part, params, link.m_nKind, 2))
      KyrTraceW(u"ERRCONTINUE : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingSizes", __LINE__);
  }

  // Weld pipelines: bends and joints are made for the pipe's size, so they are made again.
  if (type == kWeldPipeline) {
    for (int key : SortedKeys(data.m_bends)) {
      AssembledBendRecord stored, changed;
      if (!m_routeManager.GetAssembledBend(key, stored))
        continue;
      changed = stored;
      changed.m_dValues[kBendD] = outer;
      changed.m_dValues[kBendWall] = wall;
      if (!RebuildAssembledBend(&stored, &changed))
        KyrTraceW(u"ERRCONTINUE : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingSizes", __LINE__);
    }
    for (int key : SortedKeys(data.m_tubeJoints)) {
      TubeJointRecord stored;
      if (!m_routeManager.GetTubeJoint(key, stored))
        continue;
      TubeJointRecord values = stored;
      values.m_dValues[kJointTubeD] = outer;
      values.m_dValues[kJointTubeWall] = wall;
      if (RebuildTubeJoint(&stored, values))
        m_routeManager.SetTubeJoint(key, stored);
    }
    for (int key : SortedKeys(data.m_flangeJoints)) {
      FlangeJointRecord stored;
      if (!m_routeManager.GetFlangeJoint(key, stored))
        continue;
      FlangeJointRecord values = stored;
      SetFlangeJointSizes(values.m_data, outer, wall);
      if (RebuildFlangeJoint(&stored, values))
        m_routeManager.SetFlangeJoint(key, stored);
    }
  }

  // The tubes.
  std::vector<kyrWorkID> tubes;
  ForEachValue(data.m_partLinks, [&](const KyrStringW&, const PartLinkRecord& link) {
    if (!kyrIsNullWorkID(link.m_idTube))
      tubes.push_back(link.m_idTube);
  });
  for (const kyrWorkID& id : tubes)
    if (PipePartPtr tube = PartById(id))
      RefreshTube(*this, tube, &outer, wall);

  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  if (type == kWeldPipeline)
    FindTubes();

  // A tube is checked against the size it was given: the passage for pipelines that size
  // their tubes by it, else the diameter.
  bool mismatch = false;
  for (const kyrWorkID& id : tubes) {
    PipePartPtr tube = PartById(id);
    EntityParamArray params;
    EntityParam dn;
    if (tube && SUCCEEDED(tube->getParameters(params, 0)) && params.Lookup(u"Dn", dn) &&
        std::fabs(dn.m_dValue - outer) > kTolerance) {
      mismatch = true;
      break;
    }
  }

  const bool failed = mismatch || lists.m_lists[0].GetSize() > 0;
  if (checkOnly)
    return !failed;
  RouteHeader& header = m_routeManager.GetHeader();
  if (!failed) {
    header.m_dwFlags &= ~static_cast<DWORD>(KYRROUTE_WARN_DIAMETER);
    return true;
  }
  header.m_dwFlags |= KYRROUTE_WARN_DIAMETER;
  if (m_partInfos.GetSize() == 0)
    ReloadPartInfos();
  LoadCategoryParts(true);
  // The connection parts whose description does not suit the new size.
  for (int key : SortedKeys(data.m_elements)) {
    RouteElement element;
    if (!m_routeManager.GetElement(key, element, true))
      continue;
    for (const RouteElementEnd& end : element.m_ends)
      for (int i = 0; i < end.m_objects.GetSize(); ++i) {
        PipePartPtr part = PartById(end.m_objects[i].m_idObject);
        DbId id;
        PartInfo info;
        if (part && SUCCEEDED(part->getDbId(&id)) && m_partInfos.GetAt(m_partInfos.IndexOf(id), info) && !info.m_bFlag)
          lists.m_lists[1].Add(end.m_objects[i]);
      }
  }
  return true;
}

bool kyrCmdPiping::UpdateReferencePipes() {
  RecordRoutingCall(*this, "UpdateReferencePipes");
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const double outer = settings.GetOuterDiameter();
  const double wall = settings.m_dWall;
  RouteFittingData& data = m_routeManager.GetFittingData();

  // Tubes already at the wall are left alone: no script event, no regeneration.
  std::vector<kyrWorkID> tubes;
  ForEachValue(data.m_partLinks, [&](const KyrStringW&, const PartLinkRecord& link) {
    if (!kyrIsNullWorkID(link.m_idTube))
      tubes.push_back(link.m_idTube);
  });
  for (const kyrWorkID& id : tubes) {
    PipePartPtr tube = PartById(id);
    EntityParamArray params;
    EntityParam s;
    if (tube && SUCCEEDED(tube->getParameters(params, 0)) && params.Lookup(u"s", s) &&
        std::fabs(s.m_dValue - wall) > kTolerance)
      RefreshTube(*this, tube, nullptr, wall);
  }

  if (settings.m_nPipelineType == kWeldPipeline) {
    const KyrStringW key = GetWallKey(kWeldPipeline);
    const auto wallName = [&](int port) {
      KyrStringW name;
      name.Format(u"%s%d", static_cast<const WCHAR*>(key), port);
      return name;
    };
    // Fittings: every port's wall.
    for (int point : SortedKeys(data.m_elements)) {
      RouteElement element;
      if (!m_routeManager.GetElement(point, element, true))
        continue;
      const int kind = element.m_part.m_nKind;
      if (kind == 38 || kind == 39)
        continue;
      PipePartPtr part = PartById(element.m_part.m_idObject);
      EntityParamArray params;
      if (!part || FAILED(part->getParameters(params, 0)))
        continue;
      bool written = false;
      for (int port = 1; port <= GetElementPortCount(kind); ++port)
        written |= WriteNumber(params, wallName(port), wall);
      if (written)
        part->setParameters(params, 1);
    }
    // Bend sections. A bend without sections has nothing to write; the bends after it and
    // the joints of tubes are still brought to the new wall.
    for (int point : SortedKeys(data.m_bends)) {
      AssembledBendRecord bend;
      if (!m_routeManager.GetAssembledBend(point, bend) || std::fabs(bend.m_dValues[kBendWall] - wall) <= kTolerance)
        continue;
      bend.m_dValues[kBendWall] = wall;
      m_routeManager.SetAssembledBend(point, bend);
      for (int i = 0; i < bend.m_sections.GetSize(); ++i) {
        PipePartPtr section = PartById(bend.m_sections[i].m_idSecond);
        if (!section)
          section = PartById(bend.m_sections[i].m_idSection);
        EntityParamArray params;
        if (!section || FAILED(section->getParameters(params, 0)))
          continue;
        const bool first = WriteNumber(params, wallName(1), wall);
        const bool second = WriteNumber(params, wallName(2), wall);
        if (first || second)
          section->setParameters(params, 1);
      }
    }
    // Joints of tubes; the sleeve of a sleeve joint fits over the pipe's inside.
    for (int point : SortedKeys(data.m_tubeJoints)) {
      TubeJointRecord joint;
      if (!m_routeManager.GetTubeJoint(point, joint))
        continue;
      joint.m_dValues[kJointTubeWall] = wall;
      m_routeManager.SetTubeJoint(point, joint);
      if (joint.m_nValue != 3)
        continue;
      PipePartPtr sleeve = PartById(joint.m_idJoint);
      EntityParamArray params;
      if (sleeve && SUCCEEDED(sleeve->getParameters(params, 0)) && WriteNumber(params, u"Dn", outer - 2.0 * wall))
        sleeve->setParameters(params, 1);
    }
  }
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  return true;
}
