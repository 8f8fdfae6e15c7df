// RouteProbe's connection parts, route-end links, point fittings and joints of tubes, on the
// route of the probe's routing command (RP_Command):
//
//   RP_PartsBefore ["kind:key"]...   each kind's catalogue part (key hexadecimal) made the
//                                    chosen entry of its category (once) with its description
//                                    read, then the parts between fittings and tubes placed;
//                                    logs the answer and every port's and end link's parts
//   RP_PartsAfter ["kind:key"]...    the same for the parts that follow the tubes
//   RP_ConnectEnds                   the route ends linked to outside parts; logs the answer
//                                    and the links (point, kind, port, part, where, parts, tube)
//   RP_PointFittings ["kind:key"]... the point kinds refreshed, then a fitting at every point
//                                    that needs one; logs the answer and each point's fitting
//                                    bits with its element
//   RP_JointEntry kind state wall gap length   a joint-of-tubes entry (kind 0: an empty
//                                    stream) appended to the kind-39 category
//   RP_TubeJoints                    a joint of tubes at every split point; logs the answer and
//                                    each point's fitting bits
//   RP_FindTubes                     the fixes and re-binding after a build; logs the answer,
//                                    the joints' fixes (each side's in brackets) and the
//                                    connections' and cutting-ins' tubes
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeConnect();

namespace {
namespace probe_connect {

// Fixed to four decimals so that rounding noise does not reach the compared output. Zeros are
// trimmed only back to the decimal point: 12.5000 gives 12.5 and 100.0000 gives 100, its own zeros
// kept because the point stops the loop. A tiny negative such as -0.00001 prints as -0.0000, trims
// to -0 and comes out as 0.
std::string Num(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string out = text;
  while (!out.empty() && out.back() == '0')
    out.pop_back();
  if (!out.empty() && out.back() == '.')
    out.pop_back();
  return out == "-0" ? "0" : out;
}

std::string Pt(double x, double y, double z) { return "(" + Num(x) + " " + Num(y) + " " + Num(z) + ")"; }

// Each 16-bit unit is cast to one char, so the result is exact only for ASCII, which is enough for
// id texts and "kind:key" arguments. A null pointer gives an empty string.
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

// What a part is bound to.
std::string BoundTo(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  // A missing object manager, a failed lookup and a null object all print the same word, so the
  // log tells a part that cannot be found from an object that is found but is not a part.
  if (!gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return "gone";
  PipePartPtr part(static_cast<IKyObject*>(object));
  if (!part)
    return "no part";
  // The links keep the order the part holds them in, so a change of that order shows in the log. A
  // part with no links prints an empty pair of brackets.
  std::string out = "[";
  const kyrWorkIDArray& links = part->getLinks();
  for (int i = 0; i < links.GetSize(); ++i)
    out += (i ? " " : "") + IdText(links[i]);
  return out + "]";
}

// A port without parts logs nothing, not even its heading, so every heading in the log has at
// least one part line below it.
void LogPort(const std::string& where, const RouteElementPort& port) {
  if (port.m_objects.GetSize() == 0)
    return;
  RouteProbeLog(where);
  for (int i = 0; i < port.m_objects.GetSize(); ++i)
    RouteProbeLog("    kind " + std::to_string(port.m_objects[i].m_nValue) + " " +
                  IdText(port.m_objects[i].m_idObject) + " bound to " + BoundTo(port.m_objects[i].m_idObject));
}

// Logs the parts on the ports of the route's elements first, then those on the end links. Both
// placing commands call it whatever the answer was, so a refusal still shows what had been
// attached by then.
void LogAttached(kyrCmdPiping& c) {
  std::vector<std::pair<int, RouteElement>> elements;
  // The elements are copied out and sorted by point number, so that the log does not depend on the
  // order in which the container walks them.
  TestFields(c).m_routeManager.GetFittingData().m_elements.ForEachAhead(
      [&](int point, const RouteElement& element) { elements.emplace_back(point, element); });
  std::sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [point, element] : elements)
    for (int port = 0; port < 4; ++port)
      LogPort("  point " + std::to_string(point) + " port " + std::to_string(port) + ":", element.m_ends[port]);
  const auto& links = TestFields(c).m_routeManager.GetFittingData().m_ports;
  for (int i = 0; i < links.GetSize(); ++i)
    LogPort("  end link at point " + std::to_string(links[i].m_nPoint) + ":", links[i].m_end);
}

// "kind:key" texts: each key (hexadecimal) the chosen entry of its kind, its description read.
bool TakeEntries(kyrCmdPiping& c, int argc, const EntityParam* args) {
  // Arguments are taken one at a time: a malformed one ends the loop with false, but the entries
  // added for those before it stay in the settings. With no arguments the answer is true, and the
  // caller works with the entries already there.
  for (int i = 0; i < argc; ++i) {
    if (args[i].m_nType != KYRPARAM_TEXT)
      return false;
    const std::string text = Utf8(args[i].m_strText);
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
      return false;
    char* end = nullptr;
    const long kind = std::strtol(text.c_str(), &end, 10);
    // The number must end exactly at the colon: "39:1A" passes with kind 39, while "39x:1A" is
    // refused because the parse stops at the x.
    if (end != text.c_str() + colon)
      return false;
    const std::string hex = text.substr(colon + 1);
    const unsigned long long bits = std::strtoull(hex.c_str(), &end, 16);
    if (hex.empty() || !end || *end)
      return false;
    // The hexadecimal digits are the bit pattern of a double, not its numeric value, so the bits
    // are copied rather than converted: 3FF0000000000000 becomes 1.0, and the key is then set from
    // that double.
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    DbId key;
    key.SetFromDouble(value);
    PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
    KyrArray<DbId, const DbId&> ids;
    FindCategoryEntries(settings, static_cast<int>(kind), 1, ids);
    // A key already listed for its kind is skipped, so repeating a command with the same texts
    // neither adds a second entry nor reads the description again.
    bool known = false;
    for (int k = 0; k < ids.GetSize(); ++k)
      known = known || ids[k] == key;
    if (known)
      continue;
    int category = -1;
    for (int k = 0; k < settings.m_categories.GetSize(); ++k)
      if (settings.m_categories[k].m_nId == kind)
        category = k;
    // A kind without a category gets an empty one first. Add returns the index of the new
    // category, which the code below uses to append the entry.
    if (category < 0) {
      FittingCategory added;
      added.m_nId = static_cast<int>(kind);
      category = settings.m_categories.Add(added);
    }
    FittingEntry entry;
    entry.m_idReference = key;
    entry.m_nState = 1;
    settings.m_categories[category].m_entries.Add(entry);
    // The entry is already in the settings when its description is read.
    c.FindPartInfo(key, static_cast<int>(kind), false);
  }
  return true;
}

int RP_PartsBefore(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || !TakeEntries(*c, argc, args))
    return 0;
  // Reached only when every argument was accepted, so a malformed text answers 0 with nothing
  // placed or logged.
  const bool ok = c->PlaceJointPartsBeforeTubes();
  RouteProbeLog(std::string("parts before tubes: ") + (ok ? "true" : "false"));
  LogAttached(*c);
  return ok ? 1 : 2;
}

int RP_PartsAfter(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  // Entries taken by an earlier command are still in the same pipeline settings, so only further
  // parts need naming here.
  if (!c || !TakeEntries(*c, argc, args))
    return 0;
  const bool ok = c->PlaceJointPartsAfterTubes();
  RouteProbeLog(std::string("parts after tubes: ") + (ok ? "true" : "false"));
  LogAttached(*c);
  return ok ? 1 : 2;
}

int RP_ConnectEnds(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  const bool ok = c->ConnectRouteEnds();
  const auto& links = TestFields(c).m_routeManager.GetFittingData().m_ports;
  RouteProbeLog(std::string("connect ends: ") + (ok ? "true " : "false ") + std::to_string(links.GetSize()) + " links");
  for (int i = 0; i < links.GetSize(); ++i) {
    const RouteEndLink& l = links[i];
    const KyGePoint3d& p = l.m_end.m_position;
    const KyGeVector3d& d = l.m_end.m_direction;
    RouteProbeLog("  point " + std::to_string(l.m_nPoint) + " kind " + std::to_string(l.m_nKind) + " port " +
                  std::to_string(l.m_nPort) + " part " + IdText(l.m_idPart) + " at " + Pt(p.x, p.y, p.z) + " facing " +
                  Pt(d.x, d.y, d.z) + " parts " + std::to_string(l.m_end.m_objects.GetSize()) + " tube " +
                  IdText(l.m_end.m_idObject));
  }
  return ok ? 1 : 2;
}

// Shared by the point fittings and tube joints commands. Ids are collected and sorted first, then
// each point is read again by its id, so the lines come in ascending order of id.
void LogPointFlags(kyrCmdPiping& c) {
  KyRoutePointArray points;
  TestFields(c).m_routeManager.GetAllPoints(points);
  std::vector<int> ids;
  for (int i = 0; i < points.GetSize(); ++i)
    ids.push_back(points[i].m_nId);
  std::sort(ids.begin(), ids.end());
  for (int id : ids) {
    KyRoutePoint point;
    TestFields(c).m_routeManager.GetPoint(id, point);
    char flags[32];
    // The mask keeps bits 6, 8 to 13 and 17 and drops the others, so unrelated flags cannot change
    // the expected text: 0x141 prints as 0x140.
    std::snprintf(flags, sizeof flags, "0x%X", static_cast<unsigned>(point.m_dwFlags & 0x23F40));
    std::string line = "  point " + std::to_string(id) + " flags " + flags;
    RouteElement element;
    // The element is added to the line only when the route manager has one for this point;
    // otherwise the line ends after the flags.
    if (TestFields(c).m_routeManager.GetElement(id, element, true))
      line += " element kind " + std::to_string(element.m_part.m_nKind) + " part " + IdText(element.m_part.m_idObject);
    RouteProbeLog(line);
  }
}

int RP_PointFittings(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || !TakeEntries(*c, argc, args))
    return 0;
  // Runs after the entries are taken, so both the refresh and the placing work with the new
  // entries already in the settings.
  TestFields(c).m_routeManager.UpdatePointFittingKinds();
  const bool ok = c->PlacePointFittings();
  RouteProbeLog(std::string("point fittings: ") + (ok ? "true" : "false"));
  LogPointFlags(*c);
  return ok ? 1 : 2;
}

// All five arguments must be numbers even for kind 0, where wall, gap and length are then ignored.
int RP_JointEntry(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 5)
    return 0;
  for (int i = 0; i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return 0;
  FittingEntry entry;
  entry.m_nState = static_cast<int>(args[1].m_dValue);
  const int kind = static_cast<int>(args[0].m_dValue);
  // For kind 0 nothing is written and the entry's parameters stay as constructed. Otherwise wall,
  // gap and length go into values 0, 1 and 2 of the record, in that order.
  if (kind != 0) {
    TubeJointRecord record;
    record.m_nValue = kind;
    record.m_dValues[0] = args[2].m_dValue;
    record.m_dValues[1] = args[3].m_dValue;
    record.m_dValues[2] = args[4].m_dValue;
    // A failed write leaves before the settings are touched, so no half-made entry or empty
    // category remains.
    if (FAILED(record.Write(entry.m_pParams)))
      return 2;
  }
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  int category = -1;
  for (int k = 0; k < settings.m_categories.GetSize(); ++k)
    if (settings.m_categories[k].m_nId == 39)
      category = k;
  if (category < 0) {
    FittingCategory added;
    added.m_nId = 39;
    category = settings.m_categories.Add(added);
  }
  // Unlike the "kind:key" entries, these are not checked for duplicates: each call appends another
  // one, even with the same numbers.
  settings.m_categories[category].m_entries.Add(entry);
  return 1;
}

int RP_TubeJoints(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  const bool ok = c->PlaceTubeJoints();
  RouteProbeLog(std::string("tube joints: ") + (ok ? "true" : "false"));
  LogPointFlags(*c);
  return ok ? 1 : 2;
}

int RP_FindTubes(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  const bool ok = c->FindTubes();
  RouteProbeLog(std::string("find tubes: ") + (ok ? "true" : "false"));
  RouteFittingData& data = TestFields(c).m_routeManager.GetFittingData();
  // Lines from three containers are gathered with their point number, so that they can be put in
  // one order before any is logged.
  std::vector<std::pair<int, std::string>> lines;
  data.m_tubeJoints.ForEachAhead([&](int point, const TubeJointRecord& joint) {
    std::string ids;
    // Each side of the joint that has fixes gets its own brackets and an empty side is left out,
    // so a single pair does not tell which side it belongs to.
    for (const kyrWorkIDArray* fixes : {&joint.m_ids1, &joint.m_ids2}) {
      if (fixes->GetSize() == 0)
        continue;
      ids += " [";
      for (int i = 0; i < fixes->GetSize(); ++i)
        ids += (i ? " " : "") + IdText((*fixes)[i]);
      ids += "]";
    }
    lines.emplace_back(point, "  joint at point " + std::to_string(point) + " fixes" + ids);
  });
  data.m_cuttingIns.ForEachAhead([&](int point, const CuttingInRecord& cuttingIn) {
    lines.emplace_back(point,
                       "  cutting-in at point " + std::to_string(point) + " tube " + IdText(cuttingIn.m_idObject));
  });
  data.m_connections.ForEachAhead([&](int point, const ConnectionRecord& connection) {
    lines.emplace_back(point,
                       "  connection at point " + std::to_string(point) + " tube " + IdText(connection.m_idConnected));
  });
  // Pairs sort by point number, then by text, so at one point a connection comes before a
  // cutting-in and that before a joint.
  std::sort(lines.begin(), lines.end());
  for (const auto& line : lines)
    RouteProbeLog(line.second);
  return 1;
}

} // namespace probe_connect
} // namespace

// The registered texts are the names by which session scripts call these functions, so renaming
// one breaks the scripts that use it.
void RegisterRouteProbeConnect() {
  using namespace probe_connect;
  RegisterParserFunction(RP_PartsBefore, u"RP_PartsBefore");
  RegisterParserFunction(RP_PartsAfter, u"RP_PartsAfter");
  RegisterParserFunction(RP_ConnectEnds, u"RP_ConnectEnds");
  RegisterParserFunction(RP_PointFittings, u"RP_PointFittings");
  RegisterParserFunction(RP_JointEntry, u"RP_JointEntry");
  RegisterParserFunction(RP_TubeJoints, u"RP_TubeJoints");
  RegisterParserFunction(RP_FindTubes, u"RP_FindTubes");
}
