// RouteProbe's picks through the routing command's input monitor and its shape edits, on the
// command RP_Command made.
//
//   RP_CmdPick mode                  one input with the command as the monitor's sink, in that
//                                    routing mode (cursor moves and the pick queued with
//                                    "answer move" / "answer pick"); prints the input's result,
//                                    the last accept byte and what the monitor kept
//   RP_CmdEdit "bend" point          MakeBending at the route point
//   RP_CmdEdit "unbend" arc          RemoveBending of the arc segment
//   RP_CmdEdit "combine" point       CombineCollinearSegments at the route point
//   RP_CmdEdit "split" segment point:X,Y,Z 0|1   SplitSegmentAt (1: as a branch)
//   RP_CmdEdit "erase"|"lock"|"unlock" "POINTS" "SEGMENTS"   ids separated by blanks
//   RP_CmdEdit "sketch"              BuildFromSketch of the object picked last
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"

#include <KyManagers.h>
#include <KyrHostUtils.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeMonitorFunctions();

namespace {
namespace probe_monitor {

std::string Num(double value) {
  if (!std::isfinite(value))
    return value != value ? "nan" : value > 0 ? "inf" : "-inf";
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
std::string Vec(const KyGeVector3d& v) { return "(" + Num(v.x) + " " + Num(v.y) + " " + Num(v.z) + ")"; }
std::string Narrow(const WCHAR* text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

bool IsText(const EntityParam& arg, const char16_t* text) {
  return arg.m_nType == KYRPARAM_TEXT && std::u16string(static_cast<const WCHAR*>(arg.m_strText)) == text;
}

// The command as the input's sink; keeps the last accept byte.
class CommandSink final : public IUniEntMonitorSink {
public:
  explicit CommandSink(kyrCmdPiping& command) : m_command(command) {}
  void OnMonitorInput(PickResult* pick, BYTE* accept) override {
    m_command.OnMonitorInput(pick, accept);
    m_lastAccept = accept ? *accept : 0;
  }
  bool OnMonitorCommand(int id, const WCHAR*) override { return m_command.OnMonitorCommand(id); }
  int m_lastAccept = -1;

private:
  kyrCmdPiping& m_command;
};

void PrintPick(kyrCmdPiping& c, HRESULT result, int accept) {
  const RoutingState& s = TestFields(c).m_state;
  RouteProbeLog("pick: result " + std::to_string(static_cast<long>(result)) + ", accept " + std::to_string(accept) +
                ", point " + std::to_string(s.m_nPickedPoint) + ", segment " + std::to_string(s.m_nPickedSegment) +
                ", axis " + std::to_string(TestFields(c).m_nChosenAxis) +
                (TestFields(c).m_bSnapped ? ", snapped" : ""));
  switch (s.m_nMode) {
  case 5:
    RouteProbeLog("  start " + Pt(TestFields(c).m_startPoint) +
                  (TestFields(c).m_bStartDirectionKnown ? " direction " + Vec(TestFields(c).m_startDirection)
                                                        : std::string(" no direction")));
    break;
  case 7:
    RouteProbeLog("  target " + Pt(TestFields(c).m_moveTarget) +
                  (TestFields(c).m_bPickValid ? " valid" : " not valid") +
                  (TestFields(c).m_bRoutePointPicked ? " route point" : ""));
    break;
  case 13:
  case 22: RouteProbeLog("  branch point " + Pt(s.m_branchPoint)); break;
  case 28:
    RouteProbeLog("  dimension " + std::to_string(s.m_dimension.m_nFirst) + " " +
                  std::to_string(s.m_dimension.m_nSecond) + " " + std::to_string(s.m_dimension.m_nThird));
    break;
  default: break;
  }
  if (!TestFields(c).m_popupText.IsEmpty())
    RouteProbeLog("  popup \"" + Narrow(TestFields(c).m_popupText) + "\"");
}

int RP_CmdPick(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 1 || args[0].m_nType != KYRPARAM_NUMBER || !gpKyContext)
    return 0;
  const int mode = static_cast<int>(args[0].m_dValue);
  TestFields(c).m_state.m_nMode = mode;
  TestFields(c).m_nRoutingState = mode == 5 ? 5 : 0;
  TestFields(c).m_popupText.Empty();
  IUnknown* unknown = nullptr;
  if (FAILED(gpKyContext->createInput(&unknown)) || !unknown)
    return 2;
  MObjPtr<IEntityMonitor> monitor;
  monitor = unknown;
  unknown->Release();
  if (!monitor)
    return 2;
  CommandSink sink(*c);
  monitor->setSink(&sink, nullptr);
  // The command keeps the monitor of its pick, as the routing loop does; the sketch import
  // asks it for the object picked last.
  TestFields(c).m_pMonitor = monitor;
  const std::string number = std::to_string(mode);
  const std::u16string prompt = u"Routing mode " + std::u16string(number.begin(), number.end());
  PickResult result;
  const HRESULT outcome = monitor->getInput(prompt.c_str(), 0, &result, 0, nullptr);
  monitor->setSink(nullptr, nullptr);
  if (outcome == S_OK)
    TestFields(c).m_idPicked = result.m_idObject;
  PrintPick(*c, outcome, sink.m_lastAccept);
  return outcome == S_OK ? 1 : 2;
}

bool Ids(const EntityParam& arg, KyrIntArray& ids) {
  if (arg.m_nType != KYRPARAM_TEXT)
    return false;
  std::istringstream in(Narrow(static_cast<const WCHAR*>(arg.m_strText)));
  int id = 0;
  while (in >> id)
    ids.Add(id);
  return in.eof();
}

int RP_CmdEdit(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc < 1)
    return 0;
  const bool number1 = argc >= 2 && args[1].m_nType == KYRPARAM_NUMBER;
  const int id = number1 ? static_cast<int>(args[1].m_dValue) : -1;
  bool done = false;
  if (IsText(args[0], u"bend") && argc == 2 && number1)
    done = c->MakeBending(id);
  else if (IsText(args[0], u"unbend") && argc == 2 && number1)
    done = c->RemoveBending(id);
  else if (IsText(args[0], u"combine") && argc == 2 && number1)
    done = c->CombineCollinearSegments(id);
  else if (IsText(args[0], u"split") && argc == 4 && number1 && args[2].m_nType == KYRPARAM_POINT &&
           args[3].m_nType == KYRPARAM_NUMBER) {
    done = c->SplitSegmentAt(id, args[2].m_point, args[3].m_dValue != 0.0);
    const CompassPreview& compass = TestFields(c).m_state.m_compass;
    RouteProbeLog("current point " + std::to_string(TestFields(c).m_state.m_nCurrentPoint) + " at " +
                  Pt(TestFields(c).m_state.m_ucsOrigin) +
                  (compass.m_bEnabled ? ", compass at " + Pt(compass.m_origin) + " axis " + Vec(compass.m_normal) +
                                            " reference " + Vec(compass.m_xAxis)
                                      : std::string()));
  } else if ((IsText(args[0], u"erase") || IsText(args[0], u"lock") || IsText(args[0], u"unlock")) && argc == 3) {
    KyrIntArray points, segments;
    if (!Ids(args[1], points) || !Ids(args[2], segments))
      return 0;
    done = IsText(args[0], u"erase") ? c->EraseSubroute(points, segments)
                                     : c->LockSubroute(IsText(args[0], u"lock"), points, segments);
    if (IsText(args[0], u"erase"))
      RouteProbeLog("current point " + std::to_string(TestFields(c).m_state.m_nCurrentPoint) + ", segment " +
                    std::to_string(TestFields(c).m_state.m_nCurrentSegment));
  } else if (IsText(args[0], u"sketch") && argc == 1)
    done = c->BuildFromSketch();
  else
    return 0;
  RouteProbeLog("edit: " + std::string(done ? "done" : "refused") + ", undo steps " +
                std::to_string(c->GetUndoStepCount()));
  return done ? 1 : 2;
}

} // namespace probe_monitor
} // namespace

void RegisterRouteProbeMonitorFunctions() {
  using namespace probe_monitor;
  RegisterParserFunction(RP_CmdPick, u"RP_CmdPick");
  RegisterParserFunction(RP_CmdEdit, u"RP_CmdEdit");
}
