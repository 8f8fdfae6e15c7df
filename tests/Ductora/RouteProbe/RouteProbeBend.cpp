// RouteProbe's assembled welded bend, on the route of the probe's routing command (RP_Command):
//
//   RP_PlaceBend point 0 kind count   places the bend as the build does, without a dialog,
//                                     from a record of that kind and section count
//   RP_PlaceBend point 1              places it interactively in the dialog installed (the
//                                     dialog's window, played by kyhost's "ui" actions)
//   RP_PlaceBend point 2 [step...]    places it interactively, the dialog answered by the
//                                     steps instead: "ROW=TEXT" (a typed edit), "type=N",
//                                     "count=N", then "ok" or "cancel" (the last counts; ok
//                                     when none)
//   RP_RebuildBend point kind count   rebuilds the placed bend with that kind and count
//
// Each logs the answer, the point's fitting bits and the header, the bend record (kind,
// name, sizes, sections with their length and cut angles, the ids of the sub-assembly and
// of each section inside it and in the assembly) and the element (ports and cut planes).
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/AssembledBendDialog.h"

#include <KyrHostUtils.h>
#include <kyrparser.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);

namespace {
namespace probe_bend {

constexpr double kPi = 3.14159265358979323846;

std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", std::fabs(value) < 1e-9 ? 0.0 : value);
  return text;
}
std::string Pt(const KyGePoint3d& p) { return "(" + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + ")"; }
std::string Vec(const KyGeVector3d& v) { return "(" + Num(v.x) + " " + Num(v.y) + " " + Num(v.z) + ")"; }
std::string Deg(double radians) { return Num(std::round(radians * 180.0 / kPi * 1e6) / 1e6); }

std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

// Assembly ids print as "#N" (the host numbers them since its reset), document ids as they are.
std::string Id(const kyrWorkID& id) {
  if (kyrIsNullWorkID(id))
    return "-";
  if (id.id.Data1 == 0xA55E0000u)
    return "#" + std::to_string(static_cast<unsigned>(id.id.Data4[7]));
  return Narrow(kyrWorkIDToString(id));
}

int Done(bool ok) { return ok ? 1 : 2; }

void LogBend(kyrCmdPiping& c, const char* what, bool ok, int pointId) {
  KyRoutePoint point;
  const unsigned bits = TestFields(c).m_routeManager.GetPoint(pointId, point) ? point.m_dwFlags & 0x23F40 : 0u;
  char flags[64];
  std::snprintf(flags, sizeof flags, "point flags 0x%X header 0x%X", bits,
                static_cast<unsigned>(TestFields(c).m_routeManager.GetHeader().m_dwFlags));
  RouteProbeLog(std::string(what) + ": " + (ok ? "true " : "false ") + flags);
  AssembledBendRecord bend;
  if (!TestFields(c).m_routeManager.GetAssembledBend(pointId, bend)) {
    RouteProbeLog("  no bend");
    return;
  }
  RouteProbeLog("  bend kind " + std::to_string(bend.m_nValue) + " \"" + Narrow(bend.m_strName) + "\" D " +
                Num(bend.m_dValues[kBendD]) + " s " + Num(bend.m_dValues[kBendWall]) + " R " +
                Num(bend.m_dValues[kBendRadius]) + " angle " + Deg(bend.m_dValues[kBendAngle]) + " trims " +
                Deg(bend.m_dValues[kBendTrim1]) + " " + Deg(bend.m_dValues[kBendTrim2]) + " object " +
                Id(bend.m_idBend));
  for (int k = 0; k < bend.m_sections.GetSize(); ++k) {
    const BendSectionRecord& s = bend.m_sections[k];
    RouteProbeLog("  section " + std::to_string(k + 1) + " H " +
                  Num(std::round(s.m_dValues[kSectionLength] * 1e4) / 1e4) + " ang1 " +
                  Deg(s.m_dValues[kSectionStartCut]) + " ang2 " + Deg(s.m_dValues[kSectionEndCut]) + " inside " +
                  Id(s.m_idSection) + " part " + Id(s.m_idSecond));
  }
  for (int i = 0; i < 2; ++i)
    RouteProbeLog("  cut plane " + std::to_string(i) + " " + Pt(bend.m_planes[i].pointOnPlane()) + " normal " +
                  Vec(bend.m_planes[i].normal()));
  RouteElement element;
  if (!TestFields(c).m_routeManager.GetElement(pointId, element, true))
    return;
  RouteProbeLog("  element kind " + std::to_string(element.m_part.m_nKind) + " object " +
                Id(element.m_part.m_idObject));
  for (int i = 0; i < 2; ++i) {
    const RouteElementEnd& end = element.m_ends[i];
    RouteProbeLog("  port " + std::to_string(i) + " " + Pt(end.m_position) + " facing " + Vec(end.m_direction) +
                  " size " + Num(end.m_dValue) + " segment " + std::to_string(end.m_nValue));
  }
}

bool Numbers(int argc, const EntityParam* args, int count) {
  if (argc < count)
    return false;
  for (int i = 0; i < count; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return true;
}

int Int(const EntityParam& arg) { return static_cast<int>(arg.m_dValue); }

int RP_PlaceBend(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || !Numbers(argc, args, 2))
    return 0;
  const int pointId = Int(args[0]);
  if (args[1].m_dValue == 0.0) {
    if (argc != 4 || !Numbers(argc, args, 4))
      return 0;
    AssembledBendRecord record;
    record.m_nValue = Int(args[2]);
    record.m_nSections = Int(args[3]);
    const bool ok = c->PlaceAssembledBend(pointId, nullptr, &record, true);
    LogBend(*c, "place bend", ok, pointId);
    return Done(ok);
  }
  if (args[1].m_dValue == 1.0) {
    if (argc != 2)
      return 0;
    const bool ok = c->PlaceAssembledBend(pointId, nullptr, nullptr, false);
    LogBend(*c, "place bend", ok, pointId);
    return Done(ok);
  }
  if (args[1].m_dValue != 2.0)
    return 0;
  // The steps, each "NAME=VALUE", "ok" or "cancel".
  std::vector<std::pair<std::u16string, std::u16string>> steps;
  int answer = IDOK;
  for (int i = 2; i < argc; ++i) {
    if (args[i].m_nType != KYRPARAM_TEXT || !args[i].m_strText)
      return 0;
    const std::u16string text(args[i].m_strText);
    if (text == u"ok" || text == u"cancel") {
      answer = text == u"ok" ? IDOK : IDCANCEL;
      continue;
    }
    const size_t at = text.find(u'=');
    if (at == std::u16string::npos)
      return 0;
    steps.emplace_back(text.substr(0, at), text.substr(at + 1));
  }
  const BendDialogRunner installed = AssembledBendDialogRunner();
  AssembledBendDialogRunner() = [&](kyrCmdPiping&, AssembledBendDialog& dialog, const KyGePoint3d& p,
                                    const KyGeVector3d& u0, const KyGeVector3d& u1, HWND) {
    RouteProbeLog("  dialog at " + Pt(p) + " towards " + Vec(u0) + " and " + Vec(u1) + ", kind " +
                  std::to_string(dialog.Record().m_nValue) + " sections " +
                  std::to_string(dialog.Record().m_sections.GetSize()));
    for (const auto& [name, value] : steps) {
      const std::string number = Narrow(value.c_str());
      if (name == u"type")
        dialog.ChangeType(std::atoi(number.c_str()));
      else if (name == u"count")
        dialog.ChangeCount(std::atoi(number.c_str()));
      else
        dialog.ApplyEdit(std::atoi(Narrow(name.c_str()).c_str()), value.c_str());
    }
    RouteProbeLog(std::string("  dialog ") + (answer == IDOK ? "OK" : "Cancel") +
                  (dialog.AllValid() ? "" : " (invalid)"));
    return answer;
  };
  const bool ok = c->PlaceAssembledBend(pointId, nullptr, nullptr, false);
  AssembledBendDialogRunner() = installed;
  LogBend(*c, "place bend", ok, pointId);
  return Done(ok);
}

int RP_RebuildBend(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 3 || !Numbers(argc, args, 3))
    return 0;
  const int pointId = Int(args[0]);
  AssembledBendRecord stored;
  if (!TestFields(c).m_routeManager.GetAssembledBend(pointId, stored)) {
    RouteProbeLog("rebuild bend: no bend");
    return 2;
  }
  AssembledBendRecord changed = stored;
  changed.m_nValue = Int(args[1]);
  changed.m_nSections = Int(args[2]);
  const bool ok = c->RebuildAssembledBend(&stored, &changed);
  LogBend(*c, "rebuild bend", ok, pointId);
  return Done(ok);
}

} // namespace probe_bend
} // namespace

void RegisterRouteProbeBend() {
  using namespace probe_bend;
  RegisterParserFunction(RP_PlaceBend, u"RP_PlaceBend");
  RegisterParserFunction(RP_RebuildBend, u"RP_RebuildBend");
}
