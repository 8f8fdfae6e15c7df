// RouteProbe's routing command: one kyrCmdPiping with the wizard's recording double (shown),
// whose route manager is the probe's route while it lives (RP_Print prints it).
//
//   RP_Command [straight radius]     a new command: minimal straight length (40) and bend
//                                    radius (50, also the command's bend radius), mode 6,
//                                    orthogonal input, the world UCS at the origin, its
//                                    preview made and the candidate arrays prepared
//   RP_CmdSet "name" value           a routing state field: "mode", "previous", "axis" (the
//                                    direction constraint), "plane" (base plane),
//                                    "orthogonal", "polar", "bending", "snapped" (point id);
//                                    "radius" (the command's bend radius), "straight" and
//                                    "minradius" (the pipeline's minima), "visible" (the
//                                    wizard), "popup" (its value, shown), "grid" (the
//                                    host's snap step, 0 off), "ticks" (the compass's tick
//                                    angle; the compass is drawn at the current point)
//   RP_CmdSet "button"|"edit" id value   a routing page button (0|1) or edit value
//   RP_CmdMove point vector [item]   the candidate for the cursor, view direction and the
//                                    preview item under the cursor; prints the candidate
//   RP_CmdClick                      commits the candidate in one undo step
//   RP_CmdTyped x y z length degrees typed coordinates applied at once
//   RP_CmdUcs "align"                the UCS along the current segment's end
//   RP_CmdUcs "point" id 0|1         the UCS of a route point (at its position when 1)
//   RP_CmdUcs "line" vector vector   X along the picked line in the plane of the normal
//   RP_CmdUcs "store"                X along the candidate, Z the compass axis
//   RP_CmdUcs "switch" plane axis    the compass for the base plane and constraint
//   RP_CmdUndo, RP_CmdRedo           the command's undo and redo
//   RP_CmdStack                      the undo stack and the routing state
// Each answers 1 when done, 2 when refused, 0 for arguments it does not take.
#include "PipeSettings.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteDlg/RouteWizardRecorder.h"

#include <KyrHostUtils.h>

#include <cmath>
#include <cstdio>
#include <string>

kyrCmdPiping* RouteProbeNewCommand();
kyrCmdPiping* RouteProbeCommand();
void RouteProbeLog(const std::string& line);
void RegisterRouteProbeCommandFunctions();

namespace {
namespace probe_command {

constexpr double kPi = 3.14159265358979323846;

int Done(bool ok) { return ok ? 1 : 2; }

bool Numbers(int argc, const EntityParam* args, int from, int to) {
  for (int i = from; i < to && i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return argc >= to;
}

bool IsText(const EntityParam& arg, const char16_t* text) {
  return arg.m_nType == KYRPARAM_TEXT && std::u16string(static_cast<const WCHAR*>(arg.m_strText)) == text;
}

// Three decimals, so that the last bits of a computation do not show.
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

void PrintCandidate(kyrCmdPiping& c) {
  const kyrGeomEntArray* lines = c.PreviewArray(RPI_SEGMENT_LINES, false);
  const kyrGeomEntArray* arcs = c.PreviewArray(RPI_SEGMENT_ARCS, false);
  if (!lines || !arcs)
    return;
  RouteProbeLog("candidate: " + std::to_string(lines->GetSize()) + " lines, " + std::to_string(arcs->GetSize()) +
                " arcs, direction " + Vec(TestFields(c).m_state.m_currentDirection) +
                (TestFields(c).m_bSnapped ? ", snapped" : ""));
  for (int i = 0; i < lines->GetSize(); ++i) {
    KyGePoint3d a, b;
    if ((*lines)[i].getLine(a, b))
      RouteProbeLog("  line " + Pt(a) + " " + Pt(b) + " length " + Num(a.distanceTo(b)));
  }
  for (int i = 0; i < arcs->GetSize(); ++i) {
    KyGeCircArc3d arc;
    if ((*arcs)[i].getArc(arc))
      RouteProbeLog("  arc " + Pt(arc.startPoint()) + " " + Pt(arc.endPoint()) + " centre " + Pt(arc.center()) +
                    " radius " + Num(arc.radius()));
  }
}

void PrintUcs(kyrCmdPiping& c) {
  const RoutingState& s = TestFields(c).m_state;
  RouteProbeLog("ucs: origin " + Pt(s.m_ucsOrigin) + " X " + Vec(s.m_ucsX) + " Y " + Vec(s.m_ucsY) + " Z " +
                Vec(s.m_ucsZ));
}

int RP_Command(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 0 && (argc != 2 || !Numbers(argc, args, 0, 2)))
    return 0;
  const double straight = argc == 2 ? args[0].m_dValue : 40.0;
  const double radius = argc == 2 ? args[1].m_dValue : 50.0;
  PipeDisplaySettings.routingSwitch = false;
  PipeDisplaySettings.routingStep = 0.0;
  RouteWizardRecording().Reset();
  kyrCmdPiping& c = *RouteProbeNewCommand();
  if (!TestFields(c).m_pWizard || !TestFields(c).m_pWizard->CreateWizard(nullptr, 0) || FAILED(c.InitGraphics()))
    return 2;
  PipelineSettings& settings = TestFields(c).m_routeManager.GetPipelineSettings();
  settings.m_dMinStraight = straight;
  settings.m_dMinBendRadius = radius;
  TestFields(c).m_dBendRadius = radius;
  RoutingState& s = TestFields(c).m_state;
  s.m_nMode = 6;
  s.m_bOrthogonalInput = 1;
  s.m_ucsOrigin = KyGePoint3d(0, 0, 0);
  s.m_ucsX = KyGeVector3d(1, 0, 0);
  s.m_ucsY = KyGeVector3d(0, 1, 0);
  s.m_ucsZ = KyGeVector3d(0, 0, 1);
  c.UpdateStepDialog();
  return 1;
}

int RP_CmdSet(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* command = RouteProbeCommand();
  if (!command || argc < 2 || args[0].m_nType != KYRPARAM_TEXT)
    return 0;
  kyrCmdPiping& c = *command;
  RoutingState& s = TestFields(c).m_state;
  RouteWizardLog& page = RouteWizardRecording();
  if (argc == 3 && Numbers(argc, args, 1, 3)) {
    const int id = static_cast<int>(args[1].m_dValue);
    if (IsText(args[0], u"button")) {
      page.buttons[id] = args[2].m_dValue != 0.0;
      return 1;
    }
    if (IsText(args[0], u"edit")) {
      page.values[id] = args[2].m_dValue;
      return 1;
    }
    return 0;
  }
  if (argc != 2 || !Numbers(argc, args, 1, 2))
    return 0;
  const double value = args[1].m_dValue;
  const int n = static_cast<int>(value);
  const BYTE on = value != 0.0 ? 1 : 0;
  if (IsText(args[0], u"mode"))
    s.m_nMode = n;
  else if (IsText(args[0], u"previous"))
    s.m_nPreviousMode = n;
  else if (IsText(args[0], u"axis"))
    s.m_nAxisChoice = n;
  else if (IsText(args[0], u"plane"))
    s.m_nBasePlane = n;
  else if (IsText(args[0], u"orthogonal"))
    s.m_bOrthogonalInput = on;
  else if (IsText(args[0], u"polar"))
    s.m_bPolarInput = on;
  else if (IsText(args[0], u"bending"))
    s.m_bBendingOn = on;
  else if (IsText(args[0], u"snapped"))
    s.m_nSnappedPoint = n;
  else if (IsText(args[0], u"radius"))
    TestFields(c).m_dBendRadius = value;
  else if (IsText(args[0], u"straight"))
    TestFields(c).m_routeManager.GetPipelineSettings().m_dMinStraight = value;
  else if (IsText(args[0], u"minradius"))
    TestFields(c).m_routeManager.GetPipelineSettings().m_dMinBendRadius = value;
  else if (IsText(args[0], u"visible"))
    page.hidden = !on;
  else if (IsText(args[0], u"popup")) {
    page.popupShown = true;
    page.values[RWC_POPUP_VALUE] = value;
  } else if (IsText(args[0], u"grid")) {
    PipeDisplaySettings.routingSwitch = value > 0.0;
    PipeDisplaySettings.routingStep = value;
  } else if (IsText(args[0], u"ticks")) {
    CompassPreview& compass = s.m_compass;
    compass.m_origin = s.m_ucsOrigin;
    compass.m_dTickAngle = value;
    return Done(SUCCEEDED(c.RebuildCompass(false)));
  } else
    return 0;
  c.UpdateStepDialog();
  return 1;
}

int RP_CmdMove(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc < 2 || argc > 3 || args[0].m_nType != KYRPARAM_POINT || args[1].m_nType != KYRPARAM_VECTOR ||
      (argc == 3 && !Numbers(argc, args, 2, 3)))
    return 0;
  kyrWorkID object;
  if (argc == 3) {
    const int item = static_cast<int>(args[2].m_dValue);
    if (item < 0 || item >= RPI_COUNT || !TestFields(c).m_previewItems[item])
      return 0;
    object = TestFields(c).m_previewItems[item]->getWorkId();
  }
  const bool built = c->ComputeNextSegment(args[0].m_point, args[1].m_vector, object);
  // As the input monitor does at the end of a move.
  if (TestFields(c).m_pPreview)
    TestFields(c).m_pPreview->update(0, 1);
  if (built)
    PrintCandidate(*c);
  else
    RouteProbeLog("candidate: none");
  return Done(built);
}

int RP_CmdClick(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 0)
    return 0;
  return Done(c->RunEditStep());
}

int RP_CmdTyped(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc != 5 || !Numbers(argc, args, 0, 5))
    return 0;
  return Done(c->ApplyTypedCoordinates(args[0].m_dValue, args[1].m_dValue, args[2].m_dValue, args[3].m_dValue,
                                       args[4].m_dValue * kPi / 180.0));
}

int RP_CmdUcs(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  if (!c || argc < 1)
    return 0;
  bool done = false;
  if (IsText(args[0], u"align") && argc == 1) {
    done = c->AlignUcsToSegment(true);
  } else if (IsText(args[0], u"point") && argc == 3 && Numbers(argc, args, 1, 3)) {
    TestFields(c).m_state.m_nPickedPoint = static_cast<int>(args[1].m_dValue);
    done = c->TakeUcsFromPoint(args[2].m_dValue != 0.0);
  } else if (IsText(args[0], u"line") && argc == 3 && args[1].m_nType == KYRPARAM_VECTOR &&
             args[2].m_nType == KYRPARAM_VECTOR) {
    TestFields(c).m_pickedLineDirection = args[1].m_vector;
    TestFields(c).m_planeNormal = args[2].m_vector;
    done = c->SetAxisFromLine();
  } else if (IsText(args[0], u"store") && argc == 1) {
    done = c->StoreUcsAtPoint();
  } else if (IsText(args[0], u"switch") && argc == 3 && Numbers(argc, args, 1, 3)) {
    TestFields(c).m_state.m_nBasePlane = static_cast<int>(args[1].m_dValue);
    TestFields(c).m_state.m_nAxisChoice = static_cast<int>(args[2].m_dValue);
    done = SUCCEEDED(c->SwitchCoordinateMode(false, true));
    const CompassPreview& compass = TestFields(c).m_state.m_compass;
    RouteProbeLog("compass: centre " + Pt(compass.m_origin) + " reference " + Vec(compass.m_xAxis) + " axis " +
                  Vec(compass.m_normal));
    return Done(done);
  } else {
    return 0;
  }
  PrintUcs(*c);
  return Done(done);
}

int RP_CmdUndo(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  return !c || argc != 0 ? 0 : Done(c->Undo());
}

int RP_CmdRedo(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* c = RouteProbeCommand();
  return !c || argc != 0 ? 0 : Done(c->Redo());
}

int RP_CmdStack(int argc, EntityParam*, const kyrWorkID&, void*) {
  kyrCmdPiping* command = RouteProbeCommand();
  if (!command || argc != 0)
    return 0;
  kyrCmdPiping& c = *command;
  RouteProbeLog("stack: size " + std::to_string(c.GetUndoStepCount()) + ", position " +
                std::to_string(c.GetUndoPosition()) + (TestFields(c).m_bStepOpen ? ", step open" : ""));
  for (int i = 0; i < TestFields(c).m_undoStack.GetSize(); ++i) {
    const RoutingEditStep& entry = TestFields(c).m_undoStack[i];
    RouteProbeLog("  entry " + std::to_string(i) + ": history " + std::to_string(entry.m_nValues[0]) + "->" +
                  std::to_string(entry.m_nValues[1]) + ", mode " + std::to_string(entry.m_before.m_nMode) + "->" +
                  std::to_string(entry.m_after.m_nMode) + ", point " + std::to_string(entry.m_before.m_nCurrentPoint) +
                  "->" + std::to_string(entry.m_after.m_nCurrentPoint));
  }
  const RoutingState& s = TestFields(c).m_state;
  RouteProbeLog("state: mode " + std::to_string(s.m_nMode) + ", point " + std::to_string(s.m_nCurrentPoint) +
                ", segment " + std::to_string(s.m_nCurrentSegment) + ", at " + Pt(s.m_ucsOrigin) + ", X " +
                Vec(s.m_ucsX) + ", Y " + Vec(s.m_ucsY));
  return 1;
}

} // namespace probe_command
} // namespace

void RegisterRouteProbeCommandFunctions() {
  using namespace probe_command;
  struct Entry {
    KyrStdFunction2 function;
    const WCHAR* name;
  } const functions[] = {
      {RP_Command, u"RP_Command"},   {RP_CmdSet, u"RP_CmdSet"},     {RP_CmdMove, u"RP_CmdMove"},
      {RP_CmdClick, u"RP_CmdClick"}, {RP_CmdTyped, u"RP_CmdTyped"}, {RP_CmdUcs, u"RP_CmdUcs"},
      {RP_CmdUndo, u"RP_CmdUndo"},   {RP_CmdRedo, u"RP_CmdRedo"},   {RP_CmdStack, u"RP_CmdStack"},
  };
  for (const Entry& entry : functions)
    RegisterParserFunction(entry.function, entry.name);
}
