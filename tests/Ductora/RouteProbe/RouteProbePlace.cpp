// RouteProbe's fittings at a point, on the route of the probe's routing command (RP_Command):
//
//   RP_Pipeline type diameter wall [design]   the pipeline of the command's route: the joint
//                                    kind's defaults with that outer diameter, wall and design
//   RP_Place kind point "key" interactive   places the catalogue fitting (key hexadecimal)
//                                    of that element kind at the point, its description
//                                    read first as the catalogue refresh reads it; logs the
//                                    answer, the element's ports (point, direction, size,
//                                    segment) and the point's fitting bits
//   RP_Trim point kind start end apply   the cuts and fixes of an assembled bend of that
//                                    kind at the point (the route's bend record there, or a
//                                    new one between the element's two port segments, cut
//                                    at the ports square to them, its one section the
//                                    element's part), start and end angle in degrees;
//                                    applied (1) or removed (0), the record stored again;
//                                    logs the answer and the cut and fix ids
//   RP_FixJoint point kind apply     the same for the fixes of a joint of tubes (its own
//                                    part the element's part)
//   RP_ClearPoint point              removes the tubes built through the point; logs the
//                                    answer and the part links left
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "RouteProbePlace.h"

#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);

namespace {
namespace probe_place {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Within 1e-9 of zero prints as 0: what is left of a turned axis is no part of the result.
std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", std::fabs(value) < 1e-9 ? 0.0 : value);
  return text;
}
std::string Pt(double x, double y, double z) { return "(" + Num(x) + " " + Num(y) + " " + Num(z) + ")"; }

// Assembly ids are numbered by the host since its reset: {A55E0000-...-N} prints as "#N".
std::string Id(const kyrWorkID& id) {
  if (kyrIsNullWorkID(id))
    return "-";
  char text[48];
  std::snprintf(text, sizeof text, "#%u", static_cast<unsigned>(id.id.Data4[7]));
  return id.id.Data1 == 0xA55E0000u ? text : "part";
}

std::string Ids(const kyrWorkIDArray& ids) {
  std::string out = "[";
  for (int i = 0; i < ids.GetSize(); ++i)
    out += (i ? " " : "") + Id(ids[i]);
  return out + "]";
}

bool Numbers(int argc, const EntityParam* args, int from, int to) {
  for (int i = from; i < to && i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return argc >= to;
}

int Int(const EntityParam& arg) { return static_cast<int>(arg.m_dValue); }

bool KeyOf(const EntityParam& arg, DbId& key) {
  if (arg.m_nType != KYRPARAM_TEXT)
    return false;
  std::string text;
  for (const WCHAR* p = arg.m_strText; p && *p; ++p)
    text += static_cast<char>(*p);
  char* end = nullptr;
  const unsigned long long bits = std::strtoull(text.c_str(), &end, 16);
  if (text.empty() || !end || *end)
    return false;
  double value = 0.0;
  std::memcpy(&value, &bits, sizeof(value));
  key.SetFromDouble(value);
  return true;
}

int Done(bool ok) { return ok ? 1 : 2; }

void LogElement(kyrCmdPiping& c, int pointId) {
  RouteElement element;
  if (!TestFields(c).m_routeManager.GetElement(pointId, element, true)) {
    RouteProbeLog("  no element");
    return;
  }
  for (int i = 0; i < 4; ++i) {
    const RouteElementEnd& end = element.m_ends[i];
    if (end.m_nValue == -1 && end.m_dValue == 0.0)
      continue;
    RouteProbeLog("  port " + std::to_string(i) + " " + Pt(end.m_position.x, end.m_position.y, end.m_position.z) +
                  " facing " + Pt(end.m_direction.x, end.m_direction.y, end.m_direction.z) + " size " +
                  Num(end.m_dValue) + " segment " + std::to_string(end.m_nValue));
  }
  RouteProbeLog("  constraints " + Ids(element.m_ids));
}

int RP_Pipeline(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || (argc != 3 && argc != 4) || !Numbers(argc, args, 0, argc))
    return 0;
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  if (!FillJointDefaults(Int(args[0]), settings))
    return 2;
  settings.m_dDiameter = args[1].m_dValue;
  settings.m_dWall = args[2].m_dValue;
  if (argc == 4)
    settings.m_nDesign = Int(args[3]);
  return 1;
}

int RP_Place(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  DbId key;
  if (!c || argc != 4 || !Numbers(argc, args, 0, 2) || !KeyOf(args[2], key) || args[3].m_nType != KYRPARAM_NUMBER)
    return 0;
  const int kind = Int(args[0]);
  const int pointId = Int(args[1]);
  if (kind != 27)
    c->FindPartInfo(key, kind, false);
  const bool ok = c->PlaceFitting(key, kind, pointId, args[3].m_dValue != 0.0);
  KyRoutePoint point;
  const unsigned bits = TestFields(c).m_routeManager.GetPoint(pointId, point) ? point.m_dwFlags & 0x23F40 : 0u;
  char flags[64];
  std::snprintf(flags, sizeof flags, "point flags 0x%X header 0x%X", bits,
                static_cast<unsigned>(TestFields(c).m_routeManager.GetHeader().m_dwFlags));
  RouteProbeLog(std::string("place: ") + (ok ? "true " : "false ") + flags);
  LogElement(*c, pointId);
  return Done(ok);
}

void LogCutsAndFixes(const char* what, bool ok, const kyrWorkID& cut0, const kyrWorkID& cut1,
                     const kyrWorkIDArray& fix0, const kyrWorkIDArray& fix1) {
  RouteProbeLog(std::string(what) + ": " + (ok ? "true" : "false") + " cuts " + Id(cut0) + " " + Id(cut1) + " fixes " +
                Ids(fix0) + " " + Ids(fix1));
}

int RP_Trim(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 5 || !Numbers(argc, args, 0, 5))
    return 0;
  const int pointId = Int(args[0]);
  KyRouteManager& m = TestFields(c).m_routeManager;
  AssembledBendRecord bend;
  if (!m.GetAssembledBend(pointId, bend)) {
    RouteElement element;
    if (!m.GetElement(pointId, element, true))
      return 2;
    bend.m_nIds[0] = pointId;
    bend.m_nIds[1] = element.m_ends[0].m_nValue;
    bend.m_nIds[2] = element.m_ends[1].m_nValue;
    bend.m_planes[0] = KyGePlane(element.m_ends[0].m_position, element.m_ends[0].m_direction);
    bend.m_planes[1] = KyGePlane(element.m_ends[1].m_position, element.m_ends[1].m_direction);
    BendSectionRecord section;
    section.m_idSecond = element.m_part.m_idObject;
    bend.m_sections.Add(section);
    bend.m_nSections = 1;
  }
  bend.m_nValue = Int(args[1]);
  bend.m_dValues[4] = args[2].m_dValue * kDeg;
  bend.m_dValues[5] = args[3].m_dValue * kDeg;
  const bool ok = c->TrimAndFix(&bend, args[4].m_dValue != 0.0);
  if (ok)
    m.AddAssembledBend(bend);
  LogCutsAndFixes("trim", ok, bend.m_idObjects[0], bend.m_idObjects[1], bend.m_ids1, bend.m_ids2);
  return Done(ok);
}

int RP_FixJoint(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 3 || !Numbers(argc, args, 0, 3))
    return 0;
  const int pointId = Int(args[0]);
  KyRouteManager& m = TestFields(c).m_routeManager;
  TubeJointRecord joint;
  if (!m.GetTubeJoint(pointId, joint)) {
    RouteElement element;
    if (!m.GetElement(pointId, element, true))
      return 2;
    joint.m_nIds[0] = pointId;
    joint.m_idJoint = element.m_part.m_idObject;
  }
  joint.m_nValue = Int(args[1]);
  const bool ok = c->FixObjects(&joint, args[2].m_dValue != 0.0);
  if (ok)
    m.AddTubeJoint(joint);
  LogCutsAndFixes("joint", ok, kyrWorkID(), kyrWorkID(), joint.m_ids1, joint.m_ids2);
  return Done(ok);
}

int RP_ClearPoint(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 1 || !Numbers(argc, args, 0, 1))
    return 0;
  const bool ok = c->FixPlacedPart(Int(args[0]), 0);
  kyrWorkIDArray tubes;
  TestFields(c).m_routeManager.CollectPartLinkObjects(tubes);
  RouteProbeLog(std::string("clear: ") + (ok ? "true" : "false") + " part links left " +
                std::to_string(tubes.GetSize()));
  return Done(ok);
}

} // namespace probe_place
} // namespace

void RegisterRouteProbePlace() {
  using namespace probe_place;
  RegisterParserFunction(RP_Pipeline, u"RP_Pipeline");
  RegisterParserFunction(RP_Place, u"RP_Place");
  RegisterParserFunction(RP_Trim, u"RP_Trim");
  RegisterParserFunction(RP_FixJoint, u"RP_FixJoint");
  RegisterParserFunction(RP_ClearPoint, u"RP_ClearPoint");
}
