// RouteProbe's synchronisation of built parts with the probe command's route (RP_Command):
//
//   RP_Sync                          the command's synchronisation: the first keeps the route
//                                    as it lies, later ones carry the changes since into the
//                                    built parts; logs the changes, the elements and tubes
//   RP_SizeChange D s check          the pipeline's diameter and wall, then the size update
//                                    (check 1: the check mode); logs the answer, the size
//                                    warning, the first two lists, the elements and tubes
//   RP_UpdateWalls s                 the pipeline's wall, then the wall update; logs as above
//   RP_Reposition                    every fitting back onto the route; logs the answer and
//                                    the elements
//   RP_Warnings                      the route's warnings into the host's message list
//   RP_FixedParams "name" ...        parameter names every part keeps (a catalogue part made
//                                    in one size only); none turns it off
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"

#include <KyTypHostParts.h>
#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeSync();

namespace {
namespace probe_sync {

std::string Num(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", value);
  std::string out = text;
  while (!out.empty() && out.back() == '0')
    out.pop_back();
  if (!out.empty() && out.back() == '.')
    out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string Pt(const KyGePoint3d& p) { return "(" + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + ")"; }

std::string Utf8(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += static_cast<char>(*p);
  return out;
}

std::string Ids(const std::vector<int>& ids) {
  std::string out;
  for (int id : ids)
    out += (out.empty() ? "" : " ") + std::to_string(id);
  return out.empty() ? "-" : out;
}

PipePartPtr PartById(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (kyrIsNullWorkID(id) || !gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return PipePartPtr();
  return PipePartPtr(static_cast<IKyObject*>(object));
}

std::string Param(IKyPartObject* part, const WCHAR* name) {
  EntityParamArray params;
  EntityParam p;
  if (!part || FAILED(part->getParameters(params, 0)) || !params.Lookup(name, p))
    return "-";
  return p.m_nType == KYRPARAM_TEXT ? Utf8(p.m_strText) : Num(p.m_dValue);
}

// The elements (kind, name, ports and their sizes, walls where the part has them) and the
// tubes (their ends, "Dn" and "s") in key order; the warning bits and lists.
void LogParts(kyrCmdPiping& c) {
  std::vector<std::pair<int, RouteElement>> elements;
  TestFields(c).m_routeManager.GetFittingData().m_elements.ForEachAhead(
      [&](int point, const RouteElement&) { elements.emplace_back(point, RouteElement()); });
  std::sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [point, element] : elements) {
    TestFields(c).m_routeManager.GetElement(point, element, true);
    PipePartPtr part = PartById(element.m_part.m_idObject);
    std::string line = "  point " + std::to_string(point) + " kind " + std::to_string(element.m_part.m_nKind) + " " +
                       (part ? Param(part, u"strTheName") : std::string("(gone)"));
    for (int i = 0; i < 2; ++i)
      line += " port " + Pt(element.m_ends[i].m_position) + " on " + std::to_string(element.m_ends[i].m_nValue) +
              " size " + Num(element.m_ends[i].m_dValue);
    if (const KyRoutePoint* at = TestFields(c).m_routeManager.FindPoint(point)) {
      line += " kinds";
      for (int k = 0; k < at->m_fittingKinds.GetSize(); ++k)
        line += " " + std::to_string(at->m_fittingKinds[k]);
    }
    if (part && Param(part, u"rS1") != "-")
      line += " rS1 " + Param(part, u"rS1") + " rS2 " + Param(part, u"rS2");
    RouteProbeLog(line);
  }
  std::vector<std::pair<std::string, kyrWorkID>> links;
  TestFields(c).m_routeManager.GetFittingData().m_partLinks.ForEachAhead(
      [&](const KyrStringW& key, const PartLinkRecord& link) { links.emplace_back(Utf8(key), link.m_idTube); });
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [key, id] : links) {
    PipePartPtr tube = PartById(id);
    if (!tube) {
      RouteProbeLog("  tube " + key + ": gone");
      continue;
    }
    KyGePoint3d start;
    KyGeVector3d direction, normal;
    tube->getPlacement(start, direction, normal);
    EntityParamArray params;
    EntityParam end;
    tube->getParameters(params, 0);
    params.Lookup(u"pntEnd", end);
    RouteProbeLog("  tube " + key + ": " + Pt(start) + "-" + Pt(end.m_point) + " Dn " + Param(tube, u"Dn") + " s " +
                  Param(tube, u"s"));
  }
  const DWORD flags = TestFields(c).m_routeManager.GetHeader().m_dwFlags;
  char bits[32];
  std::snprintf(bits, sizeof bits, "0x%08X", static_cast<unsigned>(flags & 0xFC000000u));
  const RouteWarningLists& lists = TestFields(c).m_routeManager.GetWarningLists();
  RouteProbeLog("  warnings " + std::string(bits) + " lists " + std::to_string(lists.m_lists[0].GetSize()) + " " +
                std::to_string(lists.m_lists[1].GetSize()) + " " + std::to_string(lists.m_lists[2].GetSize()));
}

int RP_Sync(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (argc != 0)
    return 0;
  if (!c)
    return 2;
  const bool first = !TestFields(c).m_changes.m_bTaken;
  const HRESULT hr = c->SyncWithHost();
  const RouteChangeSet& s = TestFields(c).m_changes;
  if (first) {
    RouteProbeLog(std::string("sync: ") + (SUCCEEDED(hr) ? "state kept" : "failed"));
    return SUCCEEDED(hr) ? 1 : 2;
  }
  RouteProbeLog(std::string("sync: ") + (SUCCEEDED(hr) ? "done" : "failed") + "; points moved " + Ids(s.m_movedPoints) +
                " added " + Ids(s.m_addedPoints) + " removed " + Ids(s.m_removedPoints) + "; segments changed " +
                Ids(s.m_changedSegments) + " added " + Ids(s.m_addedSegments) + " removed " + Ids(s.m_removedSegments));
  LogParts(*c);
  return SUCCEEDED(hr) ? 1 : 2;
}

int RP_SizeChange(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (argc != 3 || args[0].m_nType != KYRPARAM_NUMBER || args[1].m_nType != KYRPARAM_NUMBER ||
      args[2].m_nType != KYRPARAM_NUMBER)
    return 0;
  if (!c)
    return 2;
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  settings.m_dDiameter = args[0].m_dValue;
  settings.m_dWall = args[1].m_dValue;
  const bool check = args[2].m_dValue != 0.0;
  const bool answer = c->UpdateFittings(check);
  RouteProbeLog("size " + Num(args[0].m_dValue) + "/" + Num(args[1].m_dValue) + (check ? " check: " : ": ") +
                (answer ? "yes" : "no"));
  LogParts(*c);
  return 1;
}

int RP_UpdateWalls(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (argc != 1 || args[0].m_nType != KYRPARAM_NUMBER)
    return 0;
  if (!c)
    return 2;
  TestFields(c).m_routeManager.GetPipelineSettings().m_dWall = args[0].m_dValue;
  RouteProbeLog(std::string("walls ") + Num(args[0].m_dValue) + ": " + (c->UpdateReferencePipes() ? "yes" : "no"));
  LogParts(*c);
  return 1;
}

int RP_Reposition(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (argc != 0)
    return 0;
  if (!c)
    return 2;
  RouteProbeLog(std::string("reposition: ") + (c->RepositionAllFittings() ? "yes" : "no"));
  LogParts(*c);
  return 1;
}

int RP_Warnings(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (argc != 0)
    return 0;
  if (!c)
    return 2;
  c->ReportWarnings();
  return 1;
}

int RP_FixedParams(int argc, EntityParam* args, const kyrWorkID&, void*) {
  std::vector<std::u16string> names;
  for (int i = 0; i < argc; ++i) {
    if (args[i].m_nType != KYRPARAM_TEXT)
      return 0;
    names.emplace_back(static_cast<const WCHAR*>(args[i].m_strText));
  }
  kytyp::SetFixedPartParams(names);
  return 1;
}

} // namespace probe_sync
} // namespace

void RegisterRouteProbeSync() {
  using namespace probe_sync;
  RegisterParserFunction(RP_Sync, u"RP_Sync");
  RegisterParserFunction(RP_SizeChange, u"RP_SizeChange");
  RegisterParserFunction(RP_UpdateWalls, u"RP_UpdateWalls");
  RegisterParserFunction(RP_Reposition, u"RP_Reposition");
  RegisterParserFunction(RP_Warnings, u"RP_Warnings");
  RegisterParserFunction(RP_FixedParams, u"RP_FixedParams");
}
