// RouteProbe's tubes: the probe command's route (RP_Command) built into tube parts and a
// built tube re-pathed, with what a fitting's placement leaves in its element's ports.
//
//   RP_ElementPort point port position direction segment   port 0 to 3 of the element at the
//                                    point: where it lies, which way it faces and the segment
//                                    it meets (what a placement leaves there)
//   RP_BuildTubes type diameter wall "key" [design]   the command's pipeline of that type,
//                                    sizes (and design) with the tube of that key
//                                    (hexadecimal) chosen, then its tubes built; logs the
//                                    answer and every part link in key order: the tube's
//                                    path, end codes and what each end is bound to, and the
//                                    tube in each element port
//   RP_TubeRun "key"                 the tube of that part link along its run again; logs the
//                                    answer and the tube as above
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "PipeTools/PipeTools.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeTubes();

namespace {
namespace probe_tubes {

bool Numbers(int argc, const EntityParam* args, int from, int to) {
  for (int i = from; i < to && i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return argc >= to;
}

std::string Num(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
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

std::string IdText(const kyrWorkID& id) {
  if (kyrIsNullWorkID(id))
    return "-";
  KyrStringW text;
  GuidToText(id.id, text);
  return Utf8(text);
}

// A database id written in hexadecimal; false for another text.
bool KeyOf(const EntityParam& arg, DbId& key) {
  if (arg.m_nType != KYRPARAM_TEXT)
    return false;
  const std::string text = Utf8(arg.m_strText);
  char* end = nullptr;
  const unsigned long long bits = std::strtoull(text.c_str(), &end, 16);
  if (text.empty() || !end || *end)
    return false;
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof(value));
  key.SetFromDouble(value);
  return true;
}

// The tube: its path as the pipe engine reads it back, its end codes and what its two ends
// are bound to.
void LogTube(const std::string& key, const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object) {
    RouteProbeLog("  tube " + key + ": " + IdText(id) + " is gone");
    return;
  }
  PipePartPtr part(static_cast<IKyObject*>(object));
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(part));
  std::string path;
  if (part && SUCCEEDED(tools->SetupCoordinateSystem()) && SUCCEEDED(tools->LoadPath()))
    for (int i = 0; i < tools->m_points.GetSize(); ++i)
      path += (i ? " " : "") + Pt(tools->m_points[i]);
  else
    path = "none";
  kyrWorkID ends[2];
  if (part) {
    const kyrWorkIDArray& links = part->getLinks();
    for (int i = 0; i < 2 && i < links.GetSize(); ++i)
      ends[i] = links[i];
  }
  RouteProbeLog("  tube " + key + ": " + IdText(id) + " path " + path + " codes " + std::to_string(tools->m_startCode) +
                " " + std::to_string(tools->m_endCode) + " start " + IdText(ends[0]) + " end " + IdText(ends[1]));
}

void LogPartLinks(kyrCmdPiping& c) {
  std::vector<std::pair<std::string, kyrWorkID>> links;
  TestFields(c).m_routeManager.GetFittingData().m_partLinks.ForEachAhead(
      [&](const KyrStringW& key, const PartLinkRecord& link) { links.emplace_back(Utf8(key), link.m_idTube); });
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  RouteProbeLog("  " + std::to_string(links.size()) + " part links");
  for (const auto& [key, id] : links)
    LogTube(key, id);
  std::vector<std::pair<int, RouteElement>> elements;
  TestFields(c).m_routeManager.GetFittingData().m_elements.ForEachAhead(
      [&](int point, const RouteElement& element) { elements.emplace_back(point, element); });
  std::sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [point, element] : elements)
    for (int port = 0; port < 4; ++port)
      if (!kyrIsNullWorkID(element.m_ends[port].m_idObject))
        RouteProbeLog("  point " + std::to_string(point) + " port " + std::to_string(port) + ": tube " +
                      IdText(element.m_ends[port].m_idObject));
}

int RP_ElementPort(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 5 || !Numbers(argc, args, 0, 2) || args[2].m_nType != KYRPARAM_POINT ||
      args[3].m_nType != KYRPARAM_VECTOR || args[4].m_nType != KYRPARAM_NUMBER)
    return 0;
  kyrCmdPiping* command = RouteProbeCommand();
  const int point = static_cast<int>(args[0].m_dValue);
  const int port = static_cast<int>(args[1].m_dValue);
  RouteElement element;
  if (!command || port < 0 || port > 3 || !TestFields(command).m_routeManager.GetElement(point, element, true))
    return 2;
  element.m_ends[port].m_position = args[2].m_point;
  element.m_ends[port].m_direction = args[3].m_vector;
  element.m_ends[port].m_nValue = static_cast<int>(args[4].m_dValue);
  return TestFields(command).m_routeManager.SetElement(point, element, true) ? 1 : 2;
}

int RP_BuildTubes(int argc, EntityParam* args, const kyrWorkID&, void*) {
  DbId key;
  if ((argc != 4 && argc != 5) || !Numbers(argc, args, 0, 3) || !KeyOf(args[3], key) ||
      (argc == 5 && args[4].m_nType != KYRPARAM_NUMBER))
    return 0;
  kyrCmdPiping* command = RouteProbeCommand();
  if (!command) {
    RouteProbeLog("build tubes: no command");
    return 2;
  }
  kyrCmdPiping& c = *command;
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  FillJointDefaults(static_cast<int>(args[0].m_dValue), settings);
  settings.m_dDiameter = args[1].m_dValue;
  settings.m_dWall = args[2].m_dValue;
  if (argc == 5)
    settings.m_nDesign = static_cast<int>(args[4].m_dValue);
  FittingCategory tubes;
  tubes.m_nId = 1;
  FittingEntry entry;
  entry.m_idReference = key;
  entry.m_nState = 1;
  tubes.m_entries.Add(entry);
  settings.m_categories.Add(tubes);
  if (c.FindTubeType(key) < 0) {
    RouteProbeLog("build tubes: no tube type");
    return 2;
  }
  const bool built = c.BuildTubes();
  RouteProbeLog(std::string("build tubes: ") + (built ? "yes" : "no"));
  LogPartLinks(c);
  return built ? 1 : 2;
}

int RP_TubeRun(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 1 || args[0].m_nType != KYRPARAM_TEXT)
    return 0;
  kyrCmdPiping* command = RouteProbeCommand();
  if (!command)
    return 2;
  const bool done = command->BuildTubeRun(args[0].m_strText);
  RouteProbeLog("tube run " + Utf8(args[0].m_strText) + ": " + (done ? "yes" : "no"));
  PartLinkRecord link;
  if (done && TestFields(command).m_routeManager.FindPartLink(args[0].m_strText, link))
    LogTube(Utf8(args[0].m_strText), link.m_idTube);
  return done ? 1 : 2;
}

} // namespace probe_tubes
} // namespace

void RegisterRouteProbeTubes() {
  using namespace probe_tubes;
  RegisterParserFunction(RP_ElementPort, u"RP_ElementPort");
  RegisterParserFunction(RP_BuildTubes, u"RP_BuildTubes");
  RegisterParserFunction(RP_TubeRun, u"RP_TubeRun");
}
