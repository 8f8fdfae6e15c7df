// RouteProbe: a test plug-in over one route manager attached to a host preview, so that
// kyhost sessions reach the manager's operations end to end. It sets the module's
// tolerances and display settings up as the pipe plug-in's start-up does.
//
// Script functions (they answer 1 when done, 2 when the manager refused, 0 for arguments
// they do not take; ids come back in their last argument):
//   RP_Reset                         a new empty manager on a new preview
//   RP_Base point vector vector vector
//   RP_AddPoint point -> id          RP_AddLine id id -> id
//   RP_AddArc id point-on-arc id -> id
//   RP_SetPoint id point             RP_SetLine id point point
//   RP_Lock id 0|1                   RP_Delete id (a point or a segment)
//   RP_Merge id id -> kept id        RP_Split id [segment ids] -> new id
//   RP_Begin 0|1 (tentative)         RP_Commit, RP_Rollback, RP_Undo, RP_Redo
//   RP_Show 0|1                      shows or hides everything and redraws
//   RP_Print                         the route as host log lines
//   RP_Length                        the route's length (lines and arcs), "%.3f"
// Fittings (every element kind is available; RP_Reset type diameter sets the pipeline):
//   RP_Kinds                         each point's admissible kinds and the points that
//                                    still need a fitting, as log lines
//   RP_Runs                          the tube runs as log lines
//   RP_SetFlags id flags             a point's or segment's flag word
//   RP_AddElement point kind "part" [end "object"]...   an element with its part record
//                                    and objects at its ends
//   RP_AddPartLink "tube" first last first-segment last-segment first-end last-end
//                                    a tube between two points: the link, its reverse
//                                    entry, its resolved run and the tube at the elements' ends
//   RP_DeleteElement point           RP_AddPort point "part" kind port
//   RP_CheckEnds                     checks the port connections and logs those kept
// Dimensions and subroutes (a key is the dimension's three ids):
//   RP_ShowDims 0|1                  shows or hides every dimension and redraws
//   RP_SelectSegment id mode 0|1     the segment's subroute in the mode (cycled when 1)
//   RP_SelectDim id id id mode 0|1   the angle dimension's subroute in the mode
//   RP_FlipSide id id id             the angle's active mode to the other side
//   RP_FlipSide id                   the end of an arc that a new radius moves
//   RP_Highlight id 0|1              highlights a segment (and selects its subroute)
//   RP_Highlight id id id 0|1        highlights an angle dimension
//   RP_Chains                        the subroute mode and ids, and each chain's point
//                                    ids, segment ids, direction flags and pattern
//   RP_Minimums straight radius      the pipeline's minimal straight length and bending radius
//   RP_SetLength id mode value       a new length or radius of the segment in the mode
//   RP_SetAngle id id id mode degrees  a new angle of the dimension in the mode
//                                    (each in an undo step of its own, committed when
//                                    the value applies and rolled back when refused)
// The tube-joint catalogue:
//   RP_Catalogue [0|1]               loads the catalogue from the host database (the
//                                    probe keeps its own process-wide copy) and logs the
//                                    result, then (unless 0) each joint kind, category
//                                    and entry
//   RP_Ports type kind environment shape design   the kind's neighbours in the joint
//   RP_Matches type diameter wall passage size portwall   whether a port of that size
//                                    suits a pipeline of the type and sizes
//   RP_FitParams "part" type kind mode diameter wall   (RouteProbeFitParams.cpp)
// Storage (the route entity comes from the pipe plug-in, which is loaded first):
//   RP_Sketch "id"                   the route's 3D sketch (its header's object id)
//   RP_SaveEntity ["part"]           the route into a new route entity of the active
//                                    document (the host gives it a new id each run); the
//                                    part's "widRoute" then names the entity
//   RP_Routes                        every route entity of the active document read back and
//                                    logged (RouteProbeRoutes.cpp)
//   RP_LoadEntity ["id"]             reads the route entity (that one, or the first of the
//                                    active document) into a new manager: header, geometry,
//                                    settings, extra, fittings; logs each result, then the
//                                    pipeline type, sizes and chosen tube
// The routing command's preview (one command, with the wizard's recording double):
//   RP_CmdGraphics "init"|"clear"|"colours"  makes, takes down or recolours its items
//   RP_CmdGraphics "show" 0|1                shows or hides everything and redraws
//   RP_CmdGraphics "mode" n                  the routing mode's preview items
//   RP_CmdGraphics "compass" point diameter angle   the compass about +Z from +X, labels on
//   RP_CmdGraphics "ucs" point buttons       the UCS glyph on the world axes in mode 6; the
//                                            routing page's buttons 1061 to 1066 checked by
//                                            the bits 1 to 32 of buttons
//   RP_CmdGraphics "grid" z offset point point  the plane z (normal +Z) moved by offset, the
//                                            picked block between the two points
//   RP_CmdGraphics "picture" point vector s1 s2 kind short   the fitting picture
// Part descriptions, tube types and the touch test: see RouteProbeParts.cpp.
// Fittings at a point (RP_Place, RP_Trim, RP_FixJoint, RP_ClearPoint): see RouteProbePlace.cpp.
// Tubes built along the route and re-pathed: see RouteProbeTubes.cpp.
// The whole build and the edits of placed fittings: see RouteProbeBuild.cpp.
// The wizard's settings pages applied to the command's route: see RouteProbeSettings.cpp.
// The fitting types page and the fitting preview window: see RouteProbeFittingPages.cpp.
#include "DuctoraModule.h"
#include "RouteProbeParts.h"
#include "RouteProbeDialogs.h"
#include "RouteProbeFitParams.h"
#include "RouteProbePlace.h"
#include "PipeSettings.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "kyrCmdPipingTestAccess.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "RouteDlg/RouteWizardRecorder.h"
#include "RouteObj/RouteEntity.h"
#include "RouteObj/RouteManager.h"
#include "RouteObj/RouteManagerUtil.h"

#include <KYRVariant.h>
#include <KyPartObject.h>
#include <KyrHostUtils.h>
#include <KyrTolerance.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {
namespace probe_plugin {

KyRouteManager* gManager = nullptr;
IKyPreview* gPreview = nullptr;
RoutingState gState;
kyrCmdPiping* gCommand = nullptr;
bool gCommandRoute = false; // the command's route is the probe's (RP_Command)

void Drop() {
  gCommandRoute = false;
  delete gCommand;
  gCommand = nullptr;
  delete gManager;
  gManager = nullptr;
  if (gPreview)
    gPreview->Release();
  gPreview = nullptr;
}

KyRouteManager& Manager() {
  if (gCommandRoute && gCommand)
    return TestFields(gCommand).m_routeManager;
  if (!gManager) {
    gManager = new KyRouteManager();
    for (int kind = 1; kind <= 41; ++kind)
      gManager->GetPipelineSettings().m_elementKinds.Add(kind);
    if (gpKyContext && SUCCEEDED(gpKyContext->createPreview(&gPreview, nullptr)) && gPreview)
      gManager->AttachGraphics(gPreview);
  }
  return *gManager;
}

int Done(bool ok) { return ok ? 1 : 2; }

bool Numbers(int argc, const EntityParam* args, int from, int to) {
  for (int i = from; i < to && i < argc; ++i)
    if (args[i].m_nType != KYRPARAM_NUMBER)
      return false;
  return argc >= to;
}

int Id(const EntityParam& arg) { return static_cast<int>(arg.m_dValue); }

KyGePoint3d PointOf(const KyRouteManager& m, int id) {
  KyRoutePoint point;
  KyGePoint3d at;
  if (m.GetPoint(id, point))
    point.m_geometry.getPoint(at);
  return at;
}

int RP_CmdGraphics(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc < 1 || args[0].m_nType != KYRPARAM_TEXT)
    return 0;
  const std::u16string verb = static_cast<const WCHAR*>(args[0].m_strText);
  if (!gCommand) {
    InstallRouteWizardRecorder(true);
    gCommand = new kyrCmdPiping;
  }
  kyrCmdPiping& c = *gCommand;
  const auto number = [&](int i) { return args[i].m_dValue; };
  if (verb == u"init" && argc == 1)
    return Done(SUCCEEDED(c.InitGraphics()));
  if (verb == u"clear" && argc == 1)
    return Done(SUCCEEDED(c.ClearGraphics()));
  if (verb == u"colours" && argc == 1)
    return Done(SUCCEEDED(c.ApplyPreviewColours()));
  if (verb == u"show" && argc == 2 && Numbers(argc, args, 1, 2))
    return Done(SUCCEEDED(c.ShowAllPreview(number(1) != 0)));
  if (verb == u"mode" && argc == 2 && Numbers(argc, args, 1, 2)) {
    TestFields(c).m_state.m_nMode = static_cast<int>(number(1));
    c.UpdateModePreview();
    return Done(TestFields(c).m_pPreview && SUCCEEDED(TestFields(c).m_pPreview->update(0, 1)));
  }
  if (verb == u"compass" && argc == 4 && args[1].m_nType == KYRPARAM_POINT && Numbers(argc, args, 2, 4)) {
    CompassPreview& compass = TestFields(c).m_state.m_compass;
    compass.m_origin = args[1].m_point;
    compass.m_normal = KyGeVector3d(0, 0, 1);
    compass.m_xAxis = KyGeVector3d(1, 0, 0);
    compass.m_dDiameter = number(2);
    compass.m_dTickAngle = number(3);
    compass.m_bEnabled = true;
    compass.m_bShowText = true;
    return Done(SUCCEEDED(c.RebuildCompass(true)));
  }
  if (verb == u"ucs" && argc == 3 && args[1].m_nType == KYRPARAM_POINT && Numbers(argc, args, 2, 3)) {
    const int mask = static_cast<int>(number(2));
    RouteWizardRecording().buttons.clear();
    for (int bit = 0; bit < 6; ++bit)
      RouteWizardRecording().buttons[RWC_SQUARE_XY + bit] = (mask >> bit & 1) != 0;
    TestFields(c).m_state.m_ucsOrigin = args[1].m_point;
    TestFields(c).m_state.m_ucsX = KyGeVector3d(1, 0, 0);
    TestFields(c).m_state.m_ucsY = KyGeVector3d(0, 1, 0);
    TestFields(c).m_state.m_ucsZ = KyGeVector3d(0, 0, 1);
    TestFields(c).m_state.m_nMode = 6;
    return Done(SUCCEEDED(c.DrawUcsGlyph(true)));
  }
  if (verb == u"grid" && argc == 5 && Numbers(argc, args, 1, 3) && args[3].m_nType == KYRPARAM_POINT &&
      args[4].m_nType == KYRPARAM_POINT) {
    TestFields(c).m_planeOrigin = KyGePoint3d(0, 0, number(1));
    TestFields(c).m_planeNormal = KyGeVector3d(0, 0, 1);
    TestFields(c).m_pickedBlock.set(args[3].m_point, args[4].m_point);
    return Done(SUCCEEDED(c.DrawPlaneGrid(number(2), true)));
  }
  if (verb == u"picture" && argc == 7 && args[1].m_nType == KYRPARAM_POINT && args[2].m_nType == KYRPARAM_VECTOR &&
      Numbers(argc, args, 3, 7)) {
    TestFields(c).m_pictureAnchor = args[1].m_point;
    TestFields(c).m_pictureDirection = args[2].m_vector;
    TestFields(c).m_dPictureSize1 = number(3);
    TestFields(c).m_dPictureSize2 = number(4);
    TestFields(c).m_nPictureKind = static_cast<int>(number(5));
    TestFields(c).m_bPictureShort = number(6) != 0 ? 1 : 0;
    return Done(SUCCEEDED(c.ShowFittingImage(true, true)));
  }
  return 0;
}

int RP_Reset(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 0 && (argc != 2 || !Numbers(argc, args, 0, 2)))
    return 0;
  Drop();
  gState = RoutingState();
  PipelineSettings& settings = Manager().GetPipelineSettings();
  if (argc == 2) {
    settings.m_nPipelineType = Id(args[0]);
    settings.m_dDiameter = args[1].m_dValue;
  }
  return 1;
}

int RP_Base(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 4 || args[0].m_nType != KYRPARAM_POINT)
    return 0;
  for (int i = 1; i < 4; ++i)
    if (args[i].m_nType != KYRPARAM_VECTOR)
      return 0;
  return Done(Manager().SetBaseCoordinateSystem(args[0].m_point, args[1].m_vector, args[2].m_vector, args[3].m_vector));
}

int RP_AddPoint(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2 || args[0].m_nType != KYRPARAM_POINT)
    return 0;
  KyRoutePoint point;
  point.m_geometry.setPoint(args[0].m_point);
  if (!Manager().AddPoint(point))
    return 2;
  args[1].SetDouble(point.m_nId);
  return 1;
}

int AddSegment(KyrEntityGeometry geometry, int start, int end, EntityParam& out) {
  KyRouteSegment segment;
  segment.m_nStart = start;
  segment.m_nEnd = end;
  segment.m_geometry = geometry;
  if (!Manager().AddSegment(segment))
    return 2;
  out.SetDouble(segment.m_nId);
  return 1;
}

int RP_AddLine(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 3 || !Numbers(argc, args, 0, 2))
    return 0;
  KyRouteManager& m = Manager();
  KyrEntityGeometry line;
  line.setLine(PointOf(m, Id(args[0])), PointOf(m, Id(args[1])));
  return AddSegment(line, Id(args[0]), Id(args[1]), args[2]);
}

int RP_AddArc(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 4 || args[0].m_nType != KYRPARAM_NUMBER || args[1].m_nType != KYRPARAM_POINT ||
      args[2].m_nType != KYRPARAM_NUMBER)
    return 0;
  KyRouteManager& m = Manager();
  KyGeCircArc3d arc;
  KyGe::ErrorCondition error = KyGe::kOk;
  arc.set(PointOf(m, Id(args[0])), args[1].m_point, PointOf(m, Id(args[2])), error);
  if (error != KyGe::kOk)
    return 2;
  KyrEntityGeometry geometry;
  geometry.setArc(arc);
  return AddSegment(geometry, Id(args[0]), Id(args[2]), args[3]);
}

int RP_SetPoint(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2 || args[0].m_nType != KYRPARAM_NUMBER || args[1].m_nType != KYRPARAM_POINT)
    return 0;
  KyRouteManager& m = Manager();
  KyRoutePoint point;
  if (!m.GetPoint(Id(args[0]), point))
    return 2;
  point.m_geometry.setPoint(args[1].m_point);
  return Done(m.SetPoint(Id(args[0]), point));
}

int RP_SetLine(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 3 || args[0].m_nType != KYRPARAM_NUMBER || args[1].m_nType != KYRPARAM_POINT ||
      args[2].m_nType != KYRPARAM_POINT)
    return 0;
  KyRouteManager& m = Manager();
  KyRouteSegment segment;
  if (!m.GetSegment(Id(args[0]), segment))
    return 2;
  segment.m_geometry.setLine(args[1].m_point, args[2].m_point);
  return Done(m.SetSegment(Id(args[0]), segment));
}

int RP_Lock(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2 || !Numbers(argc, args, 0, 2))
    return 0;
  KyRouteManager& m = Manager();
  const int id = Id(args[0]);
  const bool lock = args[1].m_dValue != 0.0;
  return Done(m.FindPoint(id) ? m.SetPointLocked(id, lock) : m.SetSegmentLocked(id, lock));
}

int RP_Delete(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 1 || !Numbers(argc, args, 0, 1))
    return 0;
  KyRouteManager& m = Manager();
  const int id = Id(args[0]);
  return Done(m.FindPoint(id) ? m.DeletePoint(id) : m.DeleteSegment(id));
}

int RP_Merge(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 3 || !Numbers(argc, args, 0, 2))
    return 0;
  const int kept = Manager().MergePoints(Id(args[0]), Id(args[1]));
  args[2].SetDouble(kept);
  return Done(kept != -1);
}

int RP_Split(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc < 2 || !Numbers(argc, args, 0, argc - 1))
    return 0;
  KyrIntArray segments;
  for (int i = 1; i < argc - 1; ++i)
    segments.Add(Id(args[i]));
  int created = -1;
  const bool ok = Manager().SplitPoint(Id(args[0]), created, segments);
  args[argc - 1].SetDouble(created);
  return Done(ok);
}

int RP_Begin(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 1 || !Numbers(argc, args, 0, 1))
    return 0;
  return Done(Manager().BeginUndoStep(gState, args[0].m_dValue != 0.0));
}

int RP_Commit(int argc, EntityParam*, const kyrWorkID&, void*) {
  return argc != 0 ? 0 : Done(Manager().CommitUndoStep());
}
int RP_Rollback(int argc, EntityParam*, const kyrWorkID&, void*) {
  return argc != 0 ? 0 : Done(Manager().RollbackUndoStep(gState));
}
int RP_Undo(int argc, EntityParam*, const kyrWorkID&, void*) { return argc != 0 ? 0 : Done(Manager().Undo(gState)); }
int RP_Redo(int argc, EntityParam*, const kyrWorkID&, void*) { return argc != 0 ? 0 : Done(Manager().Redo(gState)); }

int RP_Show(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 1 || !Numbers(argc, args, 0, 1))
    return 0;
  KyRouteManager& m = Manager();
  const bool ok = m.ShowAll(args[0].m_dValue != 0.0);
  if (ok && m.GetPreview())
    m.GetPreview()->update(0, 1);
  return Done(ok);
}

// ---- Printing ----

std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}
std::string Pt(const KyGePoint3d& p) { return "(" + Num(p.x) + " " + Num(p.y) + " " + Num(p.z) + ")"; }
std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
  return text;
}
std::string List(const KyrIntArray& ids) {
  if (ids.GetSize() == 0)
    return "-";
  std::string text;
  for (int i = 0; i < ids.GetSize(); ++i)
    text += (i ? "," : "") + std::to_string(ids.GetData()[i]);
  return text;
}

void Log(const std::string& line) {
  std::u16string text(line.begin(), line.end());
  gpKyContext->logMessage(reinterpret_cast<const WCHAR*>(text.c_str()));
}

int RP_Print(int argc, EntityParam*, const kyrWorkID&, void*) {
  if (argc != 0 || !gpKyContext)
    return 0;
  KyRouteManager& m = Manager();
  Log("route: flags " + Hex(m.GetHeader().m_dwFlags) + ", next id " + std::to_string(m.GetIdCounter()) + ", history " +
      std::to_string(m.GetUndoPosition()) + "/" + std::to_string(m.GetUndoStepCount()) +
      (m.IsStepOpen() ? (m.IsTentativeStep() ? ", tentative step open" : ", step open") : ""));
  KyRoutePointArray points;
  m.GetAllPoints(points);
  std::vector<int> order;
  for (int i = 0; i < points.GetSize(); ++i)
    order.push_back(i);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return points.GetData()[a].m_nId < points.GetData()[b].m_nId; });
  for (int i : order) {
    const KyRoutePoint& point = points.GetData()[i];
    Log("point " + std::to_string(point.m_nId) + " " + Pt(PointOf(m, point.m_nId)) + " flags " + Hex(point.m_dwFlags) +
        " out " + List(point.m_outgoing) + " in " + List(point.m_incoming));
  }
  KyRouteSegmentArray segments;
  m.GetAllSegments(segments);
  order.clear();
  for (int i = 0; i < segments.GetSize(); ++i)
    order.push_back(i);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return segments.GetData()[a].m_nId < segments.GetData()[b].m_nId; });
  for (int i : order) {
    KyRouteSegment segment;
    m.GetSegment(segments.GetData()[i].m_nId, segment);
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    std::string shape;
    if (segment.m_geometry.getLine(a, b))
      shape = "line " + Pt(a) + " " + Pt(b);
    else if (segment.m_geometry.getArc(arc))
      shape = "arc " + Pt(arc.startPoint()) + " " + Pt(arc.endPoint()) + " centre " + Pt(arc.center()) + " radius " +
              Num(arc.radius());
    Log("segment " + std::to_string(segment.m_nId) + " " + std::to_string(segment.m_nStart) + "->" +
        std::to_string(segment.m_nEnd) + " " + shape + " flags " + Hex(segment.m_dwFlags));
  }
  return 1;
}

// The length along every segment: a line's chord, an arc's radius times its sweep.
int RP_Length(int argc, EntityParam*, const kyrWorkID&, void*) {
  if (argc != 0 || !gpKyContext)
    return 0;
  KyRouteManager& m = Manager();
  KyRouteSegmentArray segments;
  m.GetAllSegments(segments);
  double length = 0.0;
  for (int i = 0; i < segments.GetSize(); ++i) {
    KyGePoint3d a, b;
    KyGeCircArc3d arc;
    if (segments.GetData()[i].m_geometry.getLine(a, b))
      length += a.distanceTo(b);
    else if (segments.GetData()[i].m_geometry.getArc(arc))
      length += arc.radius() * std::fabs(arc.endAng() - arc.startAng());
  }
  char text[64];
  std::snprintf(text, sizeof text, "route length %.3f", length);
  Log(text);
  return 1;
}

// ---- Fittings ----

// A work id from its braced text argument; false for anything else.
bool WorkId(const EntityParam& arg, kyrWorkID& id) {
  GUID guid;
  if (arg.m_nType != KYRPARAM_TEXT || FAILED(CLSIDFromString(arg.m_strText, &guid)))
    return false;
  id = kyrWorkID(guid);
  return true;
}

std::string IdText(const kyrWorkID& id) {
  KyrStringW text;
  GuidToText(id.id, text);
  std::string out;
  for (int i = 0; i < text.GetLength(); ++i)
    out += static_cast<char>(static_cast<const WCHAR*>(text)[i]);
  return out;
}

std::vector<int> SortedIds(KyRouteManager& m) {
  KyRoutePointArray points;
  m.GetAllPoints(points);
  std::vector<int> ids;
  for (int i = 0; i < points.GetSize(); ++i)
    ids.push_back(points.GetData()[i].m_nId);
  std::sort(ids.begin(), ids.end());
  return ids;
}

int RP_Kinds(int argc, EntityParam*, const kyrWorkID&, void*) {
  if (argc != 0 || !gpKyContext)
    return 0;
  KyRouteManager& m = Manager();
  m.UpdatePointFittingKinds();
  for (int id : SortedIds(m))
    Log("kinds " + std::to_string(id) + ": " + List(m.FindPoint(id)->m_fittingKinds));
  KyrIntArray open;
  m.CollectPointsWithoutFitting(open);
  std::sort(open.GetData(), open.GetData() + open.GetSize());
  Log("without fitting: " + List(open));
  return 1;
}

int RP_Runs(int argc, EntityParam*, const kyrWorkID&, void*) {
  if (argc != 0 || !gpKyContext)
    return 0;
  TubeRunArray runs;
  const bool ok = Manager().CollectTubeRuns(runs);
  for (int i = 0; i < runs.GetSize(); ++i)
    Log("run points " + List(runs.GetData()[i].m_points) + " segments " + List(runs.GetData()[i].m_segments));
  return Done(ok);
}

int RP_SetFlags(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2 || !Numbers(argc, args, 0, 2))
    return 0;
  KyRouteManager& m = Manager();
  const int id = Id(args[0]);
  const DWORD flags = static_cast<DWORD>(args[1].m_dValue);
  KyRoutePoint point;
  if (m.GetPoint(id, point)) {
    point.m_dwFlags = flags;
    return Done(m.SetPoint(id, point));
  }
  KyRouteSegment segment;
  if (!m.GetSegment(id, segment))
    return 2;
  segment.m_dwFlags = flags;
  return Done(m.SetSegment(id, segment));
}

int RP_AddElement(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc < 3 || argc % 2 == 0 || !Numbers(argc, args, 0, 2))
    return 0;
  RouteElement element;
  element.m_part.m_nPoint = Id(args[0]);
  element.m_part.m_nKind = Id(args[1]);
  if (!WorkId(args[2], element.m_part.m_idObject))
    return 0;
  for (int i = 3; i + 1 < argc; i += 2) {
    WarningEntry item;
    const int end = Id(args[i]);
    if (args[i].m_nType != KYRPARAM_NUMBER || end < 0 || end > 3 || !WorkId(args[i + 1], item.m_idObject))
      return 0;
    element.m_ends[end].m_objects.Add(item);
  }
  KyRouteManager& m = Manager();
  if (!m.FindPoint(element.m_part.m_nPoint))
    return 2;
  m.AddPartRecord(element.m_part);
  return Done(m.AddElement(element, true));
}

// The tube at an element's end, as a build leaves it.
void SetEndPart(KyRouteManager& m, int point, int end, const kyrWorkID& tube) {
  RouteElement element;
  if (end < 0 || end > 3 || !m.GetElement(point, element, false))
    return;
  element.m_ends[end].m_idObject = tube;
  m.SetElement(point, element, false);
}

int RP_AddPartLink(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 7 || !Numbers(argc, args, 1, 7))
    return 0;
  PartLinkRecord link;
  if (!WorkId(args[0], link.m_idTube))
    return 0;
  link.m_nFirstPoint = Id(args[1]);
  link.m_nLastPoint = Id(args[2]);
  link.m_nFirstSegment = Id(args[3]);
  link.m_nLastSegment = Id(args[4]);
  link.m_nFirstEnd = Id(args[5]);
  link.m_nLastEnd = Id(args[6]);
  KyRouteManager& m = Manager();
  if (!m.ResolvePartLinkRun(link))
    return 2;
  const KyrStringW key = FormatPartLinkKey(link);
  m.AddPartLink(key, link);
  m.AddPartLinkKey(link.m_idTube, key);
  SetEndPart(m, link.m_nFirstPoint, link.m_nFirstEnd, link.m_idTube);
  SetEndPart(m, link.m_nLastPoint, link.m_nLastEnd, link.m_idTube);
  return 1;
}

// A flange joint at a point: its two flanges and a text; the data is stored through the
// host's flange serializer with the fittings.
int RP_AddFlangeJoint(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 4 || !Numbers(argc, args, 0, 1) || args[3].m_nType != KYRPARAM_TEXT)
    return 0;
  FlangeJointRecord joint;
  if (!WorkId(args[1], joint.m_data.m_idFlange1) || !WorkId(args[2], joint.m_data.m_idFlange2))
    return 0;
  KyRouteManager& m = Manager();
  joint.m_nPoint = Id(args[0]);
  if (!m.FindPoint(joint.m_nPoint))
    return 2;
  joint.m_data.m_strText1 = args[3].m_strText;
  joint.m_data.m_position = PointOf(m, joint.m_nPoint);
  return Done(m.AddFlangeJoint(joint));
}

// Each flange joint: point, flanges, text, position, and the part records of its flanges.
int RP_FlangeJoints(int argc, EntityParam*, const kyrWorkID&, void*) {
  if (argc != 0 || !gpKyContext)
    return 0;
  const RouteFittingData& f = Manager().GetFittingData();
  std::vector<int> points;
  ForEachValue(f.m_flangeJoints, [&](int point, const FlangeJointRecord&) { points.push_back(point); });
  std::sort(points.begin(), points.end());
  for (int point : points) {
    const FlangeJointData& data = f.m_flangeJoints.Lookup(point)->m_data;
    std::string text;
    for (int i = 0; i < data.m_strText1.GetLength(); ++i)
      text += static_cast<char>(static_cast<const WCHAR*>(data.m_strText1)[i]);
    Log("flange joint " + std::to_string(point) + ": " + IdText(data.m_idFlange1) + " " + IdText(data.m_idFlange2) +
        " \"" + text + "\" at " + Pt(data.m_position));
    for (const kyrWorkID& flange : {data.m_idFlange1, data.m_idFlange2}) {
      const PartRecord* part = f.m_partRecords.Lookup(flange);
      Log(part ? "  part " + IdText(flange) + " kind " + std::to_string(part->m_nKind) + " point " +
                     std::to_string(part->m_nPoint)
               : "  no part record for " + IdText(flange));
    }
  }
  return 1;
}

int RP_DeleteElement(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 1 || !Numbers(argc, args, 0, 1))
    return 0;
  return Done(Manager().DeleteElement(Id(args[0])));
}

int RP_AddPort(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 4 || !Numbers(argc, args, 0, 1) || !Numbers(argc, args, 2, 4))
    return 0;
  PortConnection port;
  port.m_nPoint = Id(args[0]);
  if (!WorkId(args[1], port.m_idPart))
    return 0;
  port.m_nKind = Id(args[2]);
  port.m_nPort = Id(args[3]);
  KyRouteManager& m = Manager();
  if (!m.FindPoint(port.m_nPoint))
    return 2;
  m.GetFittingData().m_ports.Add(port);
  return 1;
}

int RP_CheckEnds(int argc, EntityParam*, const kyrWorkID&, void*) {
  if (argc != 0 || !gpKyContext)
    return 0;
  KyRouteManager& m = Manager();
  const bool ok = m.CheckEndConnections();
  const auto& ports = m.GetFittingData().m_ports;
  for (int i = 0; i < ports.GetSize(); ++i) {
    const PortConnection& port = ports.GetData()[i];
    Log("port connection: point " + std::to_string(port.m_nPoint) + " part " + IdText(port.m_idPart) + " kind " +
        std::to_string(port.m_nKind) + " port " + std::to_string(port.m_nPort));
  }
  return Done(ok);
}

// ---- Dimensions and subroutes ----

DimensionKey KeyOf(const EntityParam* args) { return DimensionKey{Id(args[0]), Id(args[1]), Id(args[2])}; }

int RP_ShowDims(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 1 || !Numbers(argc, args, 0, 1))
    return 0;
  // The routing state keeps the toggle, as the routing command's does: an undo step
  // started later shows the dimensions by it.
  gState.m_bShowAllDimensions = args[0].m_dValue != 0.0;
  return Done(Manager().ShowDimensions(args[0].m_dValue != 0.0, true));
}

int RP_SelectSegment(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 3 || !Numbers(argc, args, 0, 3))
    return 0;
  KyRouteManager& m = Manager();
  const int id = Id(args[0]), mode = Id(args[1]);
  const bool cycle = args[2].m_dValue != 0.0;
  if (mode != m.GetSubrouteMode() && !m.SetSubrouteMode(mode, id))
    return 2;
  return Done(m.SelectSegmentSubroute(id, cycle));
}

int RP_SelectDim(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 5 || !Numbers(argc, args, 0, 5))
    return 0;
  KyRouteManager& m = Manager();
  const DimensionKey key = KeyOf(args);
  const int mode = Id(args[3]);
  const bool cycle = args[4].m_dValue != 0.0;
  if (mode != m.GetSubrouteMode())
    return Done(m.SetDimensionEditMode(mode, key) && (!cycle || m.SelectDimensionSubroute(key, true)));
  return Done(m.SelectDimensionSubroute(key, cycle));
}

int RP_FlipSide(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if ((argc != 1 && argc != 3) || !Numbers(argc, args, 0, argc))
    return 0;
  KyRouteManager& m = Manager();
  return Done(argc == 1 ? m.FlipArcDimension(Id(args[0])) : m.FlipDimensionSide(KeyOf(args)));
}

int RP_Highlight(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if ((argc != 2 && argc != 4) || !Numbers(argc, args, 0, argc))
    return 0;
  KyRouteManager& m = Manager();
  const bool on = args[argc - 1].m_dValue != 0.0;
  return Done(argc == 2 ? m.HighlightSegment(Id(args[0]), on) : m.HighlightDimension(KeyOf(args), on));
}

int RP_Chains(int argc, EntityParam*, const kyrWorkID&, void*) {
  if (argc != 0 || !gpKyContext)
    return 0;
  KyRouteManager& m = Manager();
  Log("subroute mode " + std::to_string(m.GetSubrouteMode()) + ", ids " + List(m.GetSubrouteIds()));
  SubrouteChainArray& chains = m.GetSubrouteChains();
  for (int c = 0; c < chains.GetSize(); ++c) {
    const SubrouteChain& chain = chains.GetData()[c];
    KyrIntArray points, segments;
    for (int i = 0; i < chain.m_points.GetSize(); ++i)
      points.Add(chain.m_points.GetData()[i].m_nId);
    for (int i = 0; i < chain.m_segments.GetSize(); ++i)
      segments.Add(chain.m_segments.GetData()[i].m_nId);
    std::string pattern;
    for (int i = 0; i < chain.m_strPattern.GetLength(); ++i)
      pattern += static_cast<char>(static_cast<const WCHAR*>(chain.m_strPattern)[i]);
    Log("chain " + std::to_string(c) + ": points " + List(points) + " segments " + List(segments) + " flags " +
        List(chain.m_directions) + " pattern " + (pattern.empty() ? "-" : pattern));
  }
  return 1;
}

// The routing command's way with a typed value: an undo step around it, committed when
// the value applies and rolled back when it is refused.
template <class Apply> int InUndoStep(KyRouteManager& m, Apply apply) {
  if (!m.BeginUndoStep(gState, false))
    return 2;
  const bool ok = apply();
  if (ok)
    m.CommitUndoStep();
  else
    m.RollbackUndoStep(gState);
  return Done(ok);
}

int RP_Minimums(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 2 || !Numbers(argc, args, 0, 2))
    return 0;
  PipelineSettings& settings = Manager().GetPipelineSettings();
  settings.m_dMinStraight = args[0].m_dValue;
  settings.m_dMinBendRadius = args[1].m_dValue;
  return 1;
}

int RP_SetLength(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 3 || !Numbers(argc, args, 0, 3))
    return 0;
  KyRouteManager& m = Manager();
  const int id = Id(args[0]), mode = Id(args[1]);
  const double value = args[2].m_dValue;
  return InUndoStep(m, [&] {
    const bool selected =
        mode == m.GetSubrouteMode() ? m.SelectSegmentSubroute(id, false) : m.SetSubrouteMode(mode, id);
    return selected && m.SetSegmentDimensionValue(id, value);
  });
}

int RP_SetAngle(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 5 || !Numbers(argc, args, 0, 5))
    return 0;
  KyRouteManager& m = Manager();
  const DimensionKey key = KeyOf(args);
  const int mode = Id(args[3]);
  const double degrees = args[4].m_dValue;
  return InUndoStep(m, [&] {
    const bool selected =
        mode == m.GetSubrouteMode() ? m.SelectDimensionSubroute(key, false) : m.SetDimensionEditMode(mode, key);
    return selected && m.SetDimensionValue(key, degrees);
  });
}

// ---- Storage ----

// The route entity interface of an object, with a reference; null for any other object.
IKyRouteEntity* AsRouteEntity(IKyObject* object) {
  void* entity = nullptr;
  if (!object || FAILED(object->QueryInterface(IID_IKyRouteEntity, &entity)))
    return nullptr;
  return static_cast<IKyRouteEntity*>(entity);
}

int RP_Sketch(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrWorkID id;
  if (argc != 1 || !WorkId(args[0], id))
    return 0;
  Manager().GetHeader().m_idSketch = id;
  return 1;
}

// The part's "widRoute" names the route entity.
HRESULT NameRoute(const kyrWorkID& part, const kyrWorkID& route) {
  IKyObject* object = nullptr;
  if (FAILED(gpKyObjManager->getObject(&object, part)) || !object)
    return E_INVALIDARG;
  void* found = nullptr;
  object->QueryInterface(IID_IKyPartObject, &found);
  object->Release();
  if (!found)
    return E_NOINTERFACE;
  IKyPartObject* partObject = static_cast<IKyPartObject*>(found);
  EntityParam param;
  param.SetName(u"widRoute");
  param.SetText(KYRVariant(route).ToString());
  const HRESULT hr = partObject->setParam(param);
  partObject->Release();
  return hr;
}

int RP_SaveEntity(int argc, EntityParam* args, const kyrWorkID&, void*) {
  kyrWorkID pipe;
  if (argc > 1 || (argc == 1 && !WorkId(args[0], pipe)) || !gpKyObjManager || !gpKyContext)
    return 0;
  KyRouteManager& m = Manager();
  IKyObject* object = nullptr;
  if (FAILED(gpKyObjManager->createObject(&object, CLSID_KyRouteEntity, 0)) || !object) {
    Log("save: no route entity");
    return 2;
  }
  IKyRouteEntity* entity = AsRouteEntity(object);
  HRESULT hr = entity ? S_OK : E_NOINTERFACE;
  kyrGeomEntArray shown;
  using Writer = HRESULT (*)(KyRouteManager&, IKyrStream*, kyrGeomEntArray&);
  const Writer writers[5] = {
      [](KyRouteManager& r, IKyrStream* s, kyrGeomEntArray&) { return r.WriteHeader(s); },
      [](KyRouteManager& r, IKyrStream* s, kyrGeomEntArray& g) { return r.WriteGeometry(s, g); },
      [](KyRouteManager& r, IKyrStream* s, kyrGeomEntArray&) { return r.WritePipelineSettings(s); },
      [](KyRouteManager& r, IKyrStream* s, kyrGeomEntArray&) { return r.WriteFittings(s); },
      [](KyRouteManager& r, IKyrStream* s, kyrGeomEntArray&) { return r.WriteExtra(s); }};
  using Setter = HRESULT (IKyRouteEntity::*)(IKyrStream*);
  const Setter setters[5] = {&IKyRouteEntity::setHeaderStream, &IKyRouteEntity::setGeometryStream,
                             &IKyRouteEntity::setSettingsStream, &IKyRouteEntity::setFittingsStream,
                             &IKyRouteEntity::setExtraStream};
  for (int n = 0; n < 5 && SUCCEEDED(hr); ++n) {
    RouteStreamHolder stream;
    hr = kyrCreateStream(stream, 0);
    if (SUCCEEDED(hr))
      hr = writers[n](m, stream, shown);
    if (SUCCEEDED(hr))
      hr = (entity->*setters[n])(stream);
  }
  if (SUCCEEDED(hr))
    hr = entity->setGeometry(shown);
  if (SUCCEEDED(hr))
    hr = gpKyObjManager->addObject(object);
  if (SUCCEEDED(hr) && argc == 1)
    hr = NameRoute(pipe, object->getWorkId());
  if (SUCCEEDED(hr))
    Log("save: route entity added");
  else
    Log("save: failed " + Hex(static_cast<DWORD>(hr)));
  if (entity)
    entity->Release();
  object->Release();
  return Done(SUCCEEDED(hr));
}

std::string Bits(ULONGLONG value);

int RP_LoadEntity(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc > 1 || !gpKyObjManager || !gpKyContext)
    return 0;
  kyrWorkID id;
  if (argc == 1) {
    if (!WorkId(args[0], id))
      return 0;
  } else {
    ObjectQuery query;
    query.m_classIds.Add(CLSID_KyRouteEntity);
    kyrWorkIDArray ids;
    if (FAILED(gpKyObjManager->queryObjects(query, ids)) || ids.GetSize() == 0) {
      Log("load: no route entity");
      return 2;
    }
    id = ids[0];
  }
  IKyObject* object = nullptr;
  gpKyObjManager->getObject(&object, id);
  IKyRouteEntity* entity = AsRouteEntity(object);
  if (object)
    object->Release();
  if (!entity) {
    Log("load: " + IdText(id) + " is no route entity");
    return 2;
  }
  Drop();
  KyRouteManager& m = Manager();
  using Getter = HRESULT (IKyRouteEntity::*)(RouteStreamHolder&);
  using Reader = HRESULT (KyRouteManager::*)(IKyrStream*);
  const struct {
    const char* name;
    Getter get;
    Reader read;
  } chunks[5] = {{"header", &IKyRouteEntity::getHeaderStream, &KyRouteManager::ReadHeader},
                 {"geometry", &IKyRouteEntity::getGeometryStream, &KyRouteManager::ReadGeometry},
                 {"settings", &IKyRouteEntity::getSettingsStream, &KyRouteManager::ReadPipelineSettings},
                 {"extra", &IKyRouteEntity::getExtraStream, &KyRouteManager::ReadExtra},
                 {"fittings", &IKyRouteEntity::getFittingsStream, &KyRouteManager::ReadFittings}};
  bool ok = true;
  for (const auto& chunk : chunks) {
    RouteStreamHolder stream;
    HRESULT hr = (entity->*chunk.get)(stream);
    if (SUCCEEDED(hr))
      hr = (m.*chunk.read)(stream);
    ok = ok && SUCCEEDED(hr);
    Log(std::string("load: ") + chunk.name + " " + Hex(static_cast<DWORD>(hr)));
  }
  entity->Release();
  // The settings as the wizard's first page leaves them: type, sizes and the chosen tube.
  const PipelineSettings& s = m.GetPipelineSettings();
  std::string tube = "none";
  for (int c = 0; c < s.m_categories.GetSize(); ++c)
    for (int e = 0; s.m_categories[c].m_nId == 1 && e < s.m_categories[c].m_entries.GetSize(); ++e)
      if (s.m_categories[c].m_entries[e].m_nState == 1)
        tube = Bits(s.m_categories[c].m_entries[e].m_idReference.AsBits());
  Log("load: settings: type " + std::to_string(s.m_nPipelineType) + ", D " + Num(s.m_dDiameter) + ", s " +
      Num(s.m_dWall) + ", R " + Num(s.m_dMinBendRadius) + ", straight " + Num(s.m_dMinStraight) + ", pipe " +
      Num(s.m_dMinPipeLength) + " to " + Num(s.m_dMaxPipeLength) + ", tube " + tube);
  return Done(ok);
}

std::string Narrow(const KyrStringW& text) {
  std::string out;
  for (const WCHAR* p = text; p && *p; ++p)
    out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

std::string Bits(ULONGLONG value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

// The probe's own catalogue, as a routing command keeps one.
JointCatalogue* gCatalogue = nullptr;

int RP_Catalogue(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc > 1 || !Numbers(argc, args, 0, argc) || !gpKyContext)
    return 0;
  const bool full = argc == 0 || Id(args[0]) != 0;
  if (!gCatalogue)
    gCatalogue = new JointCatalogue;
  JointCatalogue& catalogue = *gCatalogue;
  JointCatalogue* holder = nullptr;
  const HRESULT hr = LoadTubeJointCatalogueChecked(&holder, &catalogue);
  Log("catalogue: " + Hex(static_cast<DWORD>(hr)) + ", " + std::to_string(catalogue.GetSize()) + " joint kinds");
  for (int i = 0; full && i < catalogue.GetSize(); ++i) {
    const PipelineSettings& s = catalogue[i];
    Log("joint " + std::to_string(s.m_nPipelineType) + " \"" + Narrow(s.m_strName) + "\" [" +
        Narrow(GetJointKindName(s.m_nPipelineType)) + "] value " + std::to_string(s.m_nReserved) + " mask " +
        Hex(s.m_dwParamFlags) + " kinds " + List(s.m_elementKinds) + " chains " +
        std::to_string(s.m_kindCombinations.GetSize()));
    for (int c = 0; c < s.m_categories.GetSize(); ++c) {
      const FittingCategory& category = s.m_categories[c];
      Log("  category " + std::to_string(category.m_nId) + " \"" + Narrow(category.m_strName) + "\" [" +
          Narrow(GetElementKindName(category.m_nId)) + "] value " + std::to_string(category.m_nTrailing));
      for (int e = 0; e < category.m_entries.GetSize(); ++e) {
        const FittingEntry& entry = category.m_entries[e];
        Log("    entry \"" + Narrow(entry.m_strName) + "\" text \"" + Narrow(entry.m_strSecond) + "\" id " +
            Bits(entry.m_idReference.AsBits()) + " state " + std::to_string(entry.m_nState) + " stamp " +
            Bits(entry.m_ullHandle) + " picture " + std::to_string(entry.m_picture.GetWidth()) + "x" +
            std::to_string(entry.m_picture.GetHeight()));
      }
    }
  }
  return SUCCEEDED(hr) ? 1 : 2;
}

int RP_Ports(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 5 || !Numbers(argc, args, 0, 5) || !gpKyContext)
    return 0;
  PipelineSettings settings;
  FillJointDefaults(Id(args[0]), settings);
  settings.m_nEnvironment = Id(args[2]);
  settings.m_nNippleShape = Id(args[3]);
  settings.m_nDesign = Id(args[4]);
  int before = 0;
  int after = 0;
  const bool found = GetElementPorts(settings, Id(args[1]), before, after);
  Log("ports " + std::to_string(Id(args[0])) + " " + std::to_string(Id(args[1])) + ": before " +
      std::to_string(before) + " after " + std::to_string(after) + (found ? "" : " (in no chain)") +
      (IsElementAllowed(settings, Id(args[1])) ? "" : ", not allowed"));
  return 1;
}

int RP_Matches(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 6 || !Numbers(argc, args, 0, 6) || !gpKyContext)
    return 0;
  kyrCmdPiping* command = new kyrCmdPiping;
  PipelineSettings& settings = TestFields(command).m_routeManager.GetPipelineSettings();
  FillJointDefaults(Id(args[0]), settings);
  settings.m_dDiameter = args[1].m_dValue;
  settings.m_dWall = args[2].m_dValue;
  settings.m_referencePipe.m_dPassage = args[3].m_dValue;
  const bool match = command->MatchesPipelineDiameter(args[4].m_dValue, args[5].m_dValue);
  delete command;
  char text[96];
  std::snprintf(text, sizeof text, "matches type %d size %.10g wall %.10g: %s", Id(args[0]), args[4].m_dValue,
                args[5].m_dValue, match ? "yes" : "no");
  Log(text);
  return 1;
}

} // namespace probe_plugin
} // namespace

// The routing command's functions (RouteProbeCommand.cpp): a new command whose route then
// is the probe's, the command while it is, and the probe's log.
kyrCmdPiping* RouteProbeNewCommand() {
  using namespace probe_plugin;
  Drop();
  gState = RoutingState();
  InstallRouteWizardRecorder(true);
  gCommand = new kyrCmdPiping;
  gCommandRoute = true;
  return gCommand;
}
kyrCmdPiping* RouteProbeCommand() { return probe_plugin::gCommandRoute ? probe_plugin::gCommand : nullptr; }
KyRouteManager& RouteProbeManager() { return probe_plugin::Manager(); }
void RegisterRouteProbeSketch();
void RouteProbeLog(const std::string& line) { probe_plugin::Log(line); }
void RegisterRouteProbeCommandFunctions();
void RegisterRouteProbeTubes();
void RegisterRouteProbeSync();
void RegisterRouteProbeConnect();
void RegisterRouteProbeJoints();
void RegisterRouteProbeMonitorFunctions();
void RegisterRouteProbeBend();
void RegisterRouteProbeBuild();
void RegisterRouteProbeSettings();
void RegisterRouteProbeFittingPages();
void DropRouteProbeFittingPages();
void RegisterRouteProbeWizard();
void RegisterRouteProbePopup();
// RouteProbeRoutes.cpp
int RP_Routes(int argc, EntityParam* args, const kyrWorkID& object, void* extra);

extern "C" __declspec(dllexport) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The plug-in's string table is linked into this module.
  ModuleInstance = reason == DLL_PROCESS_ATTACH ? instance : nullptr;
  return TRUE;
}

extern "C" __declspec(dllexport) void KYRInit() {
  using namespace probe_plugin;
  // The pipe plug-in's start-up: the module tolerances and the display settings.
  alignas(ModuleGraphicsHolder) static unsigned char place[sizeof(ModuleGraphicsHolder)];
  DestroyModuleGraphics(CreateModuleGraphics(place));
  InitPipeSettings();
  struct Entry {
    KyrStdFunction2 function;
    const WCHAR* name;
  } const functions[] = {
      {RP_Reset, u"RP_Reset"},
      {RP_Base, u"RP_Base"},
      {RP_AddPoint, u"RP_AddPoint"},
      {RP_AddLine, u"RP_AddLine"},
      {RP_AddArc, u"RP_AddArc"},
      {RP_SetPoint, u"RP_SetPoint"},
      {RP_SetLine, u"RP_SetLine"},
      {RP_Lock, u"RP_Lock"},
      {RP_Delete, u"RP_Delete"},
      {RP_Merge, u"RP_Merge"},
      {RP_Split, u"RP_Split"},
      {RP_Begin, u"RP_Begin"},
      {RP_Commit, u"RP_Commit"},
      {RP_Rollback, u"RP_Rollback"},
      {RP_Undo, u"RP_Undo"},
      {RP_Redo, u"RP_Redo"},
      {RP_Show, u"RP_Show"},
      {RP_Print, u"RP_Print"},
      {RP_Length, u"RP_Length"},
      {RP_Kinds, u"RP_Kinds"},
      {RP_Runs, u"RP_Runs"},
      {RP_SetFlags, u"RP_SetFlags"},
      {RP_AddElement, u"RP_AddElement"},
      {RP_AddPartLink, u"RP_AddPartLink"},
      {RP_DeleteElement, u"RP_DeleteElement"},
      {RP_AddPort, u"RP_AddPort"},
      {RP_CheckEnds, u"RP_CheckEnds"},
      {RP_Sketch, u"RP_Sketch"},
      {RP_SaveEntity, u"RP_SaveEntity"},
      {RP_LoadEntity, u"RP_LoadEntity"},
      {RP_AddFlangeJoint, u"RP_AddFlangeJoint"},
      {RP_FlangeJoints, u"RP_FlangeJoints"},
      {RP_ShowDims, u"RP_ShowDims"},
      {RP_SelectSegment, u"RP_SelectSegment"},
      {RP_SelectDim, u"RP_SelectDim"},
      {RP_FlipSide, u"RP_FlipSide"},
      {RP_Highlight, u"RP_Highlight"},
      {RP_Chains, u"RP_Chains"},
      {RP_Minimums, u"RP_Minimums"},
      {RP_SetLength, u"RP_SetLength"},
      {RP_SetAngle, u"RP_SetAngle"},
      {RP_Catalogue, u"RP_Catalogue"},
      {RP_Ports, u"RP_Ports"},
      {RP_Matches, u"RP_Matches"},
      {RP_CmdGraphics, u"RP_CmdGraphics"},
      {RP_Routes, u"RP_Routes"},
  };
  for (const Entry& entry : functions)
    RegisterParserFunction(entry.function, entry.name);
  RegisterRouteProbeCommandFunctions();
  RegisterRouteProbeMonitorFunctions();
  RegisterRouteProbeParts();
  RegisterFitParamsProbe();
  RegisterRouteProbePlace();
  RegisterRouteProbeTubes();
  RegisterRouteProbeSync();
  RegisterRouteProbeConnect();
  RegisterRouteProbeJoints();
  RegisterRouteProbeDialogs();
  RegisterRouteProbeBend();
  RegisterRouteProbeBuild();
  RegisterRouteProbeSettings();
  RegisterRouteProbeWizard();
  RegisterRouteProbePopup();
  RegisterRouteProbeSketch();
  RegisterRouteProbeFittingPages();
}

extern "C" __declspec(dllexport) void KYRUnInit() {
  using namespace probe_plugin;
  DropRouteProbeFittingPages();
  Drop();
  DropRouteProbeParts();
  delete gCatalogue;
  gCatalogue = nullptr;
  FreeProcessTubeJointCatalogue();
  delete TubeJointCatalogue;
  TubeJointCatalogue = nullptr;
  InstallRouteWizardRecorder(false);
  UnregisterPipeParamReactor();
}
