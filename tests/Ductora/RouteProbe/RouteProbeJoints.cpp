// RouteProbe's joints at a straight-through point of the probe command's route (RP_Command):
//
//   RP_PlaceJoint point kind s gap L "key"   a joint of tubes of that kind and sizes placed as
//                                    the build places it (no dialog), the pipeline's tube of
//                                    that key (hexadecimal) chosen first; logs the answer, the
//                                    ports, the point's fitting bits and the joint's own part
//                                    ("Dn", "s" and its path). Kind 0: placed by the user in
//                                    the dialog installed (the dialog's window, played by
//                                    kyhost's "ui" actions). Kind -1: the dialog answered by
//                                    kyhost "answer dialog ok "K"" (kind K chosen, its default
//                                    sizes) or "answer dialog cancel" instead; it logs what it
//                                    was given
//   RP_PlaceFlange point             a flange joint made by the host's flange-joint editor
//                                    (kyhost "answer flange ..."); logs the answer, the ports,
//                                    the bits and the flanges
//   RP_RebuildFlange point diameter wall new   the stored flange joint with those sizes; new 1:
//                                    other flanges made by the editor first; logs as above
//   RP_CuttingIn point [1]           a new cutting-in (or the stored one edited); the branch
//                                    route is made by RouteProbe's own second command, which
//                                    gives the route {0B1EC746-...} and logs the start (with 1:
//                                    by the module's second routing command, a route from the
//                                    cut tube); logs the answer, the record and the bits
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteCmd/kyrCmdPipingJoints.h"
#include "PipeTools/PipeTools.h"
#include "RouteTools/TubeJointDialog.h"

#include <KyFlangeData.h>
#include <KyrHostUtils.h>
#include <kyrparser.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeJoints();

namespace {
namespace probe_joints {

bool Numbers(int argc, const EntityParam* args, int from, int to) {
  for (int i = from; i < to && i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return argc >= to;
}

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

std::string Pt(const KyGePoint3d& p) { return "(" + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + ")"; }
std::string Vc(const KyGeVector3d& v) { return "(" + Num(v.x) + " " + Num(v.y) + " " + Num(v.z) + ")"; }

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

int Int(const EntityParam& arg) { return static_cast<int>(arg.m_dValue); }
int Done(bool ok) { return ok ? 1 : 2; }

PipePartPtr PartOf(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (kyrIsNullWorkID(id) || !gpKyObjManager || FAILED(gpKyObjManager->getObject(object, id)) || !object)
    return PipePartPtr();
  return PipePartPtr(static_cast<IKyObject*>(object));
}

std::string NumberOf(const kyrWorkID& id, const WCHAR* name) {
  PipePartPtr part = PartOf(id);
  EntityParamArray params;
  EntityParam param;
  if (!part || FAILED(part->getParameters(params, 0)) || !params.Lookup(name, param))
    return "-";
  return Num(param.m_dValue);
}

void LogPoint(kyrCmdPiping& c, const std::string& what, bool ok, int pointId) {
  KyRoutePoint point;
  const unsigned bits = TestFields(c).m_routeManager.GetPoint(pointId, point) ? point.m_dwFlags & 0x3BF44 : 0u;
  char flags[64];
  std::snprintf(flags, sizeof flags, "point flags 0x%X", bits);
  RouteProbeLog(what + ": " + (ok ? "true " : "false ") + flags);
  RouteElement element;
  if (!TestFields(c).m_routeManager.GetElement(pointId, element, true))
    return;
  RouteProbeLog("  element kind " + std::to_string(element.m_part.m_nKind) + " object " +
                IdText(element.m_part.m_idObject));
  for (int i = 0; i < 2; ++i) {
    const RouteElementEnd& end = element.m_ends[i];
    RouteProbeLog("  port " + std::to_string(i) + " " + Pt(end.m_position) + " facing " + Vc(end.m_direction) +
                  " size " + Num(end.m_dValue) + " segment " + std::to_string(end.m_nValue));
  }
}

void LogFlanges(kyrCmdPiping& c, int pointId) {
  FlangeJointRecord flange;
  if (!TestFields(c).m_routeManager.GetFlangeJoint(pointId, flange))
    return;
  const FlangeJointData& d = flange.m_data;
  RouteProbeLog("  flanges " + IdText(d.m_idFlange1) + " " + IdText(d.m_idFlange2) + ", " +
                std::to_string(d.m_ids1.GetSize()) + " other parts, diameter " + Num(FlangeJointDiameter(d)) +
                " wall " + Num(FlangeJointWall(d)));
  for (const kyrWorkID& id : {d.m_idFlange1, d.m_idFlange2})
    RouteProbeLog("  flange " + IdText(id) + " rdE2 " + NumberOf(id, u"rdE2") + " rS2 " + NumberOf(id, u"rS2"));
}

// The joint dialog as the user answers it: OK with the kind written in the answer's text.
int ProbeJointDialog(TubeJointDialog& dialog, HWND, const KyGePoint3d& point, const KyGeVector3d& direction) {
  TubeJointRecord given;
  dialog.GetRecord(given);
  RouteProbeLog("  joint dialog: kind " + std::to_string(given.m_nValue) + " tube " +
                Num(given.m_dValues[kJointTubeD]) + " x " + Num(given.m_dValues[kJointTubeWall]) + " at " + Pt(point) +
                " along " + Vc(direction));
  const std::optional<kywin::Answer> answer = kywin::TakeAnswer(kywin::AnswerKind::Dialog);
  if (!answer || answer->value != IDOK)
    return IDCANCEL;
  int kind = 0;
  for (const char16_t c : answer->text)
    kind = c >= u'0' && c <= u'9' ? kind * 10 + (c - u'0') : kind;
  dialog.ChangeKind(kind);
  return IDOK;
}

int RP_PlaceJoint(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  DbId key;
  if (!c || argc != 6 || !Numbers(argc, args, 0, 5) || !KeyOf(args[5], key))
    return 0;
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  bool chosen = false;
  for (int i = 0; i < settings.m_categories.GetSize() && !chosen; ++i)
    chosen = settings.m_categories[i].m_nId == 1;
  if (!chosen) {
    FittingCategory tubes;
    tubes.m_nId = 1;
    FittingEntry entry;
    entry.m_idReference = key;
    entry.m_nState = 1;
    tubes.m_entries.Add(entry);
    settings.m_categories.Add(tubes);
  }
  if (c->FindTubeType(key) < 0) {
    RouteProbeLog("joint: no tube type");
    return 2;
  }
  const int pointId = Int(args[0]);
  TubeJointRecord joint;
  joint.m_nValue = Int(args[1]);
  joint.m_dValues[kJointStripWall] = args[2].m_dValue;
  joint.m_dValues[kJointGap] = args[3].m_dValue;
  joint.m_dValues[kJointPartLength] = args[4].m_dValue;
  const bool scripted = joint.m_nValue == -1;
  const bool interactive = joint.m_nValue == 0 || scripted;
  const TubeJointDialogRunner installed = GetTubeJointDialogRunner();
  if (scripted)
    SetTubeJointDialogRunner(ProbeJointDialog);
  const bool ok = c->PlaceTubeJoint(pointId, nullptr, interactive ? nullptr : &joint, !interactive);
  SetTubeJointDialogRunner(installed);
  LogPoint(*c, "joint", ok, pointId);
  TubeJointRecord stored;
  if (ok && TestFields(c).m_routeManager.GetTubeJoint(pointId, stored) && !kyrIsNullWorkID(stored.m_idJoint)) {
    std::string path;
    if (PipePartPtr part = PartOf(stored.m_idJoint)) {
      MObjPtr<CManipulationTools> tools;
      tools.Attach(new CManipulationTools(part));
      if (SUCCEEDED(tools->SetupCoordinateSystem()) && SUCCEEDED(tools->LoadPath()))
        for (int i = 0; i < tools->m_points.GetSize(); ++i)
          path += " " + Pt(tools->m_points[i]);
    }
    RouteProbeLog("  own part " + IdText(stored.m_idJoint) + " Dn " + NumberOf(stored.m_idJoint, u"Dn") + " s " +
                  NumberOf(stored.m_idJoint, u"s") + " path" + path);
  }
  return Done(ok);
}

int RP_PlaceFlange(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 1 || !Numbers(argc, args, 0, 1))
    return 0;
  const int pointId = Int(args[0]);
  const bool ok = c->PlaceFlangeJoint(pointId, nullptr, nullptr);
  LogPoint(*c, "flange joint", ok, pointId);
  if (ok)
    LogFlanges(*c, pointId);
  return Done(ok);
}

int RP_RebuildFlange(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 4 || !Numbers(argc, args, 0, 4))
    return 0;
  const int pointId = Int(args[0]);
  FlangeJointRecord stored;
  RouteElement element;
  if (!TestFields(c).m_routeManager.GetFlangeJoint(pointId, stored) ||
      !TestFields(c).m_routeManager.GetElement(pointId, element, true)) {
    RouteProbeLog("rebuild flange: no flange joint");
    return 2;
  }
  FlangeJointRecord values = stored;
  if (Int(args[3]) != 0 && !c->PlaceFlangeJoint(pointId, &element, &values)) {
    RouteProbeLog("rebuild flange: no new flanges");
    return 2;
  }
  SetFlangeJointSizes(values.m_data, args[1].m_dValue, args[2].m_dValue);
  const bool ok = c->RebuildFlangeJoint(&stored, values);
  LogPoint(*c, "rebuild flange", ok, pointId);
  if (ok)
    LogFlanges(*c, pointId);
  return Done(ok);
}

// The branch route's command of the probe: the route it "makes" has a fixed id.
class ProbeBranch : public BranchRouteCommand {
public:
  HRESULT Execute(RouteStartRecord& start) override {
    RouteProbeLog("  branch from " + Pt(start.m_params.m_start) + " along " + Vc(start.m_params.m_firstDirection) +
                  " size " + Num(start.m_params.m_dDiameter) + " x " + Num(start.m_params.m_dWall));
    start.m_idNewRoute = kyrWorkID(GUID{0x0B1EC746u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}});
    return S_OK;
  }
  void ApplySettingsPage(kyrCmdPiping&) override { RouteProbeLog("  settings page applied"); }
};
std::unique_ptr<BranchRouteCommand> MakeProbeBranch(kyrCmdPiping&) { return std::make_unique<ProbeBranch>(); }

int RP_CuttingIn(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc < 1 || argc > 2 || !Numbers(argc, args, 0, argc))
    return 0;
  const int pointId = Int(args[0]);
  const bool moduleBranch = argc == 2 && Int(args[1]) == 1;
  CuttingInRecord stored;
  const bool editing = TestFields(c).m_routeManager.GetCuttingIn(pointId, stored);
  const BranchRouteFactory installed = GetBranchRouteFactory();
  SetBranchRouteFactory(moduleBranch ? MakeRoutingBranchCommand : MakeProbeBranch);
  const bool ok = c->InsertCuttingIn(pointId, editing ? &stored : nullptr);
  SetBranchRouteFactory(installed);
  LogPoint(*c, "cutting-in", ok, pointId);
  CuttingInRecord record;
  if (ok && TestFields(c).m_routeManager.GetCuttingIn(pointId, record))
    RouteProbeLog("  record point " + std::to_string(record.m_nPoint) + " tube " + IdText(record.m_idObject) +
                  " route " + IdText(record.m_idSecond) + " data " +
                  (record.m_pData && !record.m_pData->isEmpty() ? "kept" : "none"));
  return Done(ok);
}

} // namespace probe_joints
} // namespace

void RegisterRouteProbeJoints() {
  using namespace probe_joints;
  RegisterParserFunction(RP_PlaceJoint, u"RP_PlaceJoint");
  RegisterParserFunction(RP_PlaceFlange, u"RP_PlaceFlange");
  RegisterParserFunction(RP_RebuildFlange, u"RP_RebuildFlange");
  RegisterParserFunction(RP_CuttingIn, u"RP_CuttingIn");
}
