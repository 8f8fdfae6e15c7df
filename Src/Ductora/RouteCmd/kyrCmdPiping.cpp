#include "RouteCmd/kyrCmdPiping.h"

#include "DuctoraModule.h"
#include "Commands/PipeVocabulary.h"
#include "resource.h"

#include <KYRVariant.h>
#include <KyManagers.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += static_cast<char>(*p);
  return out;
}

std::string IdText(const kyrWorkID& id) { return Narrow(KYRVariant(id).ToString()); }

// Writes the stand-in's line and answers the scripted failure of the operation, S_OK when none.
HRESULT StandIn(kyrCmdPiping& command, const std::string& operation, const std::string& detail = std::string()) {
  RoutingCommandScript& script = RoutingCommandStandIn();
  script.calls.push_back(operation);
  const std::string line =
      "kyrCmdPiping stand-in: " + operation + (detail.empty() ? std::string() : " " + detail) + "\n";
  OutputDebugStringA(line.c_str());
  if (script.onCall)
    script.onCall(command, operation);
  const auto it = script.failures.find(operation);
  return it == script.failures.end() ? S_OK : it->second;
}

} // namespace

namespace {

template <class Entry> void SortById(KyrArray<Entry, const Entry&>& entries) {
  std::vector<int> order(static_cast<size_t>(entries.GetSize()));
  for (size_t i = 0; i < order.size(); ++i)
    order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return entries[a].m_nId < entries[b].m_nId; });
  KyrArray<Entry, const Entry&> sorted;
  for (int index : order)
    sorted.Add(entries[index]);
  entries.RemoveAll();
  for (int i = 0; i < sorted.GetSize(); ++i)
    entries.Add(sorted[i]);
}

} // namespace

void SortRoutePoints(RoutePointEntryArray& points) { SortById(points); }
void SortRouteSegments(RouteSegmentEntryArray& segments) { SortById(segments); }

RoutingCommandScript& RoutingCommandStandIn() {
  static RoutingCommandScript script;
  return script;
}

kyrCmdPiping::kyrCmdPiping() {
  LoadResString(m_caption, IDS_ROUTE);
  if (gp3dSite) {
    IUnknown* assembly = nullptr;
    if (SUCCEEDED(gp3dSite->getActiveAssembly(&assembly)) && assembly) {
      m_p3dAssembly = assembly;
      assembly->Release();
    }
  }
}

kyrCmdPiping::~kyrCmdPiping() = default;

int kyrCmdPiping::Execute(const RouteStartRecord* start) {
  m_startRecord = start ? *start : RouteStartRecord();
  RoutingCommandScript& script = RoutingCommandStandIn();
  script.runs.push_back(m_startRecord);
  StandIn(*this, "Execute",
          "mode " + std::to_string(m_startRecord.m_nMode) + " entity " + IdText(m_startRecord.m_idEntity));
  if (script.duringExecute)
    script.duringExecute(*this);
  if (!script.followUps.empty()) {
    m_startRecord.m_idFollowUp = script.followUps.front();
    script.followUps.pop_front();
  }
  return script.executeResult;
}

HRESULT kyrCmdPiping::LoadJointCatalogue() {
  m_pCatalogue = &m_catalogue;
  m_catalogue.RemoveAll();
  return StandIn(*this, "LoadJointCatalogue");
}

HRESULT kyrCmdPiping::LoadRoute(IKyrStream*, IKyrStream*, IKyrStream*, IKyrStream*, IKyrStream*) {
  StandIn(*this, "LoadRoute");
  return S_OK;
}

bool kyrCmdPiping::MergePipelineSettings() { return SUCCEEDED(StandIn(*this, "MergePipelineSettings")); }

HRESULT kyrCmdPiping::SyncWithHost() {
  std::vector<std::pair<int, KyGePoint3d>>& synced = RoutingCommandStandIn().syncedPoints;
  synced.clear();
  for (int i = 0; i < m_pointsBefore.GetSize(); ++i)
    synced.emplace_back(m_pointsBefore[i].m_nId, m_pointsBefore[i].m_position);
  return StandIn(*this, "SyncWithHost");
}

bool kyrCmdPiping::TransformPointsAndSegments(const KyGeMatrix3d& matrix, RoutePointEntryArray& points,
                                              RouteSegmentEntryArray& segments) {
  if (points.GetSize() == 0 && segments.GetSize() == 0)
    return false;
  for (int i = 0; i < points.GetSize(); ++i)
    points[i].m_position.transformBy(matrix);
  for (int i = 0; i < segments.GetSize(); ++i)
    segments[i].m_geometry.transformBy(matrix);
  return true;
}

int kyrCmdPiping::FindTubeType(const DbId&) { return SUCCEEDED(StandIn(*this, "FindTubeType")) ? 0 : -1; }

bool kyrCmdPiping::BuildTubes() { return SUCCEEDED(StandIn(*this, "BuildTubes")); }

bool kyrCmdPiping::FindTubes() { return SUCCEEDED(StandIn(*this, "FindTubes")); }

bool kyrCmdPiping::UpdateFittings(bool reposition) {
  return SUCCEEDED(StandIn(*this, "UpdateFittings", reposition ? "true" : "false"));
}

bool kyrCmdPiping::UpdateReferencePipes() { return SUCCEEDED(StandIn(*this, "UpdateReferencePipes")); }

// ---- Route script functions, events sink and notification reactor ----

bool kyrCmdPiping::ReadTubeTypeParameters(const kyrWorkID&, KyrStringW& name, int pipelineType, int tubeType,
                                          int series, double& diameter, double& wall, double& passage,
                                          KyrNamedValueList& params) {
  StandIn(*this, "ReadTubeTypeParameters",
          std::to_string(pipelineType) + " " + std::to_string(tubeType) + " " + std::to_string(series));
  for (const RoutingCommandScript::Tube& tube : RoutingCommandStandIn().tubes) {
    if (tube.pipelineType != pipelineType || tube.tubeType != tubeType || tube.series != series)
      continue;
    name = tube.name.c_str();
    diameter = tube.B;
    wall = tube.s;
    passage = tube.passage;
    params.RemoveAll();
    const auto add = [&](const WCHAR* key, double value) {
      EntityParam param;
      param.SetName(key);
      param.SetDouble(value);
      params.Add(param);
    };
    add(u"B", tube.B);
    add(u"s", tube.s);
    if (tube.D != 0.0)
      add(u"D", tube.D);
    add(u"Passage", tube.passage);
    return true;
  }
  return false;
}

double kyrCmdPiping::GetTubeDiameter(int jointKind, double passage) {
  StandIn(*this, "GetTubeDiameter", std::to_string(jointKind));
  const double scripted = RoutingCommandStandIn().tubeDiameter;
  return scripted < 0.0 ? passage : scripted;
}

int kyrCmdPiping::ApplyNewDiameter(const PendingPipeChange* change) {
  RoutingCommandScript& script = RoutingCommandStandIn();
  if (change)
    script.appliedChanges.push_back(*change);
  StandIn(*this, "ApplyNewDiameter",
          change ? "route " + IdText(change->m_idRoute) + " flags " + std::to_string(change->m_nFlags) : "null");
  return script.applyNewDiameterResult;
}

void kyrCmdPiping::RecordPlacedParts() { StandIn(*this, "RecordPlacedParts"); }

HRESULT kyrCmdPiping::ClearGraphics() {
  StandIn(*this, "ClearGraphics");
  m_idPreviewContainer.setNull();
  m_idPreviewSpace.setNull();
  m_previewSpace.RemoveAll();
  m_pPreviewContainer = static_cast<IKyPreview*>(nullptr);
  return S_OK;
}
