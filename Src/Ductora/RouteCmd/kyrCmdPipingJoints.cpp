// The routing command's joints at a straight-through route point: the joint of tubes (a weld
// of two tube ends, with a butt strap, an insert or a flared end), the flange joint made by
// the host's flange-joint editor, and the cutting-in, a branch welded into a built tube from
// which a new route starts.
#include "RouteCmd/kyrCmdPipingJoints.h"

#include "PipeVocabulary.h"
#include "PipeTools/PipeTools.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/TubeRunPath.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "RouteTools/TubeJointDialog.h"
#include "resource.h"

#include <3dRoute.h>
#include <KyConnectionService.h>
#include <KyFlangeData.h>
#include <KyManagers.h>
#include <KyPreviewView.h>
#include <KyrDebug.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 1e-4;
constexpr DWORD kFittingBits = 0x23F40;
constexpr DWORD kCuttingInClears = 0x3BF40;
constexpr DWORD kVirtualFitting = 0x40;
constexpr DWORD kSimpleJoint = 0x400;
constexpr DWORD kPartJoint = 0x1000;
constexpr DWORD kFlangeJoint = 0x2000;
constexpr DWORD kCuttingIn = 0x8004;
constexpr DWORD kCutSegment = 4;
constexpr DWORD kPartsAdded = 0x200;
constexpr DWORD kTubeBound = 0x3001;
constexpr DWORD kAllParameters = 0x1FF;
constexpr int kFromVertices = 2;
constexpr int kTubeJointKind = 39;
constexpr int kFlangeJointKind = 40;
constexpr int kCuttingInKind = 41;

TubeJointDialogRunner gJointDialogRunner = RunTubeJointDialogWindow;
BranchRouteFactory gBranchRouteFactory = MakeRoutingBranchCommand;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingJoints", line);
}
void TraceBreak(int line) { Trace(u"ERRBREAK : ", line); }

bool IsNull(const kyrWorkID& id) { return kyrIsNullWorkID(id) != 0; }

PipePartPtr PartOf(const kyrWorkID& id) {
  IKyObject* object = nullptr;
  if (IsNull(id) || !gpKyObjManager || FAILED(gpKyObjManager->getObject(&object, id)) || !object)
    return PipePartPtr();
  PipePartPtr part(object);
  object->Release();
  return part;
}

kyrWorkID IdOf(IKyPartObject* part) {
  IKyObject* object = nullptr;
  if (!part || FAILED(part->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object))) || !object)
    return kyrWorkID();
  const kyrWorkID id = object->getWorkId();
  object->Release();
  return id;
}

// Erases a part the placement made; the builder relies only on it being gone afterwards.
void EraseMade(const kyrWorkID& id) {
  if (!IsNull(id) && gpKyObjManager)
    gpKyObjManager->regenerateObject(id);
}

bool SetNumber(EntityParamArray& params, const WCHAR* name, double value) {
  int index = -1;
  if (!params.FindIndex(name, index))
    return false;
  params[index].SetDouble(value);
  return true;
}

HRESULT SetPartNumber(IKyPartObject* part, const WCHAR* name, double value) {
  EntityParam param;
  param.SetName(name);
  param.SetDouble(value);
  return part->setParam(param);
}

bool Finite(double value) { return std::isfinite(value); }

// A straight-through point: the point, its segments (incoming first), P, the unit directions
// to the far ends of the first and second segment (with one segment u1 = -u0) and the
// shorter segment's length.
struct StraightPoint {
  KyRoutePoint point;
  KyRouteSegmentArray segments;
  KyGePoint3d at;
  KyGeVector3d u0;
  KyGeVector3d u1;
  KyGePoint3d far0;
  KyGePoint3d far1;
  double shorter = 0.0;
  int Segment(int i) const { return i < segments.GetSize() ? segments[i].m_nId : -1; }
};

bool ReadStraightPoint(const KyRouteManager& manager, int pointId, int minSegments, int maxSegments,
                       StraightPoint& sp) {
  KyRouteSegmentArray all;
  if (!manager.GetPointWithSegments(pointId, sp.point, all))
    return false;
  sp.segments.RemoveAll();
  for (const bool ending : {true, false})
    for (int i = 0; i < all.GetSize(); ++i)
      if ((all[i].m_nEnd == pointId) == ending)
        sp.segments.Add(all[i]);
  const int count = sp.segments.GetSize();
  if (count < minSegments || count > maxSegments || !sp.point.m_geometry.getPoint(sp.at))
    return false;
  KyGePoint3d fars[2];
  double lengths[2] = {0.0, 0.0};
  for (int i = 0; i < count; ++i) {
    const KyRouteSegment& segment = sp.segments[i];
    KyRoutePoint far;
    const int farId = segment.m_nStart == pointId ? segment.m_nEnd : segment.m_nStart;
    if (!manager.GetPoint(farId, far) || !far.m_geometry.getPoint(fars[i]))
      return false;
    lengths[i] = sp.at.distanceTo(fars[i]);
    if (!(lengths[i] > kTolerance))
      return false;
  }
  sp.far0 = fars[0];
  sp.u0 = (fars[0] - sp.at).normal();
  if (count == 2) {
    sp.far1 = fars[1];
    sp.u1 = (fars[1] - sp.at).normal();
    sp.shorter = lengths[0] < lengths[1] ? lengths[0] : lengths[1];
  } else {
    sp.u1 = -sp.u0;
    sp.far1 = sp.at;
    sp.shorter = lengths[0];
  }
  return std::fabs(sp.u0.angleTo(sp.u1) - kPi) <= kTolerance;
}

HWND WizardWindow(kyrCmdPiping& command) { return command.Wizard() ? command.Wizard()->GetWizardWindow() : nullptr; }

// The wizard window is disabled while a host tool runs over it.
class WizardDisabled {
public:
  explicit WizardDisabled(HWND window) : m_window(window) {
    if (m_window)
      EnableWindow(m_window, FALSE);
  }
  ~WizardDisabled() {
    if (m_window)
      EnableWindow(m_window, TRUE);
  }
  WizardDisabled(const WizardDisabled&) = delete;
  WizardDisabled& operator=(const WizardDisabled&) = delete;

private:
  HWND m_window;
};

// A straight path from start to end written into the part's pipe.
bool WriteStraightPath(IKyPartObject* part, const KyGePoint3d& start, const KyGePoint3d& end,
                       const KyGeVector3d& direction) {
  MObjPtr<CManipulationTools> engine;
  engine.Attach(new CManipulationTools(part));
  if (!engine || !engine->m_pPipe || !engine->m_pExDataMgr || FAILED(engine->ReadPipeParameters(0.0, 0.0, 0.0)))
    return false;
  engine->m_startPoint = start;
  engine->m_startDir = direction;
  engine->m_endPoint = end;
  engine->m_endDir = direction;
  engine->ClearPath();
  if (FAILED(engine->SetupCoordinateSystem()))
    return false;
  KyrEntityGeometry line;
  line.setLine(start, end);
  KyrArray<PathArcVertex> arcs;
  if (!BuildTubeRunPath(start, end, {TubeRunLeg{start, line}}, arcs))
    return false;
  engine->m_vertices.RemoveAll();
  return SUCCEEDED(engine->m_pExDataMgr->ConvertToVertices(&arcs, &engine->m_vertices)) &&
         SUCCEEDED(engine->SavePath(kFromVertices, 0));
}

// The origin and normal of the flange's workplane.
bool Workplane(IKyPartObject* flange, const WCHAR* name, KyGePoint3d& origin, KyGeVector3d& normal) {
  EntityParamArray params;
  EntityParam plane;
  if (!flange || FAILED(flange->getParameters(params, 0)) || !params.Lookup(name, plane) ||
      plane.m_nType != KYRPARAM_POINT_DIRECTION)
    return false;
  origin = plane.m_point;
  normal = plane.m_vector;
  return true;
}

bool IsFlat(IKyPartObject* flange) {
  EntityParamArray params;
  return flange && SUCCEEDED(flange->getParameters(params, 0)) && IsFlatFlange(params);
}

// What the flange-joint editor made, erased when the joint is not taken.
void EraseFlanges(const FlangeJointData& data) {
  EraseMade(data.m_idFlange1);
  EraseMade(data.m_idFlange2);
  for (int i = 0; i < data.m_ids1.GetSize(); ++i)
    EraseMade(data.m_ids1[i]);
}

} // namespace

int RunTubeJointDialogWindow(TubeJointDialog& dialog, HWND parent, const KyGePoint3d& point,
                             const KyGeVector3d& direction) {
  // The joint is also drawn in the model while the user edits it; without a 3D model the
  // dialog still works on its own preview.
  IKyModelObject* model = nullptr;
  if (gp3dSite && SUCCEEDED(gp3dSite->getModelObject(&model)) && model) {
    dialog.SetPlacement(model, point, direction);
    model->Release();
  }
  return dialog.Run(parent, nullptr);
}

void SetTubeJointDialogRunner(TubeJointDialogRunner runner) { gJointDialogRunner = runner; }
TubeJointDialogRunner GetTubeJointDialogRunner() { return gJointDialogRunner; }
void SetBranchRouteFactory(BranchRouteFactory factory) { gBranchRouteFactory = factory; }
BranchRouteFactory GetBranchRouteFactory() { return gBranchRouteFactory; }

IKyConnectionService* kyrCmdPiping::connectionService() {
  IKyConnectionService* service = nullptr;
  if (!m_pTubeService ||
      FAILED(m_pTubeService->QueryInterface(IID_IKyConnectionService, reinterpret_cast<void**>(&service))) || !service)
    return nullptr;
  // The command holds the object for its life.
  service->Release();
  return service;
}

// ---- Joint of tubes ----

namespace {

// Step 1 of a joint of tubes: an edit's record, or a build's kind and sizes, with the point, its
// segments and the tube's sizes written over; the joint's own part is made anew.
TubeJointRecord NewTubeJointRecord(int pointId, const StraightPoint& sp, const PipelineSettings& settings,
                                   const TubeJointRecord* joint, bool edit) {
  TubeJointRecord r;
  if (edit) {
    r = *joint;
  } else if (joint) {
    r.m_nValue = joint->m_nValue;
    for (int i = 0; i < 3; ++i)
      r.m_dValues[i] = joint->m_dValues[i];
  }
  r.m_idJoint = kyrWorkID();
  r.m_nIds[0] = pointId;
  r.m_nIds[1] = sp.Segment(0);
  r.m_nIds[2] = sp.Segment(1);
  const double t = settings.m_dWall;
  r.m_dValues[kJointTubeD] = settings.GetOuterDiameter();
  r.m_dValues[kJointTubeWall] = t;
  r.m_dValues[5] = 3.0 * t;
  r.m_dValues[6] = sp.shorter - settings.m_dMinStraight;
  return r;
}

// Step 2: the kind and sizes through the joint-of-tubes dialog's record work; interactive, the
// user chooses them in the dialog (the point's marker hidden meanwhile). False when the user
// cancels.
bool ChooseTubeJoint(kyrCmdPiping& command, int pointId, const StraightPoint& sp, bool interactive,
                     TubeJointRecord& r) {
  TubeJointDialog dialog;
  dialog.SetRecord(r);
  if (interactive) {
    KyRouteManager& manager = command.RouteManager();
    manager.ShowPointFittingMarker(pointId, false);
    const int answer = gJointDialogRunner ? gJointDialogRunner(dialog, WizardWindow(command), sp.at, sp.u0) : IDCANCEL;
    manager.ShowPointFittingMarker(pointId, true);
    if (answer != IDOK)
      return false;
  }
  dialog.GetRecord(r);
  return true;
}

// Step 4: a butt strap (kind 2) or an insert (kind 3) is a tube part centred on the point along
// u0, sized against the tube (D, t) and given a straight path; the record takes its id. One that
// cannot be made fails the joint, and what was made of it goes.
bool MakeJointPart(kyrCmdPiping& command, const StraightPoint& sp, double D, double t, TubeJointRecord& r) {
  const int kind = r.m_nValue;
  const double s = r.m_dValues[kJointStripWall];
  const double L = r.m_dValues[kJointPartLength];
  const KyGePoint3d start = sp.at - sp.u0 * (L / 2.0);
  const KyGePoint3d end = start + sp.u0 * L;
  PipePartPtr part;
  bool made = false;
  do {
    if (!(L > kTolerance) || !(s > 0.0)) {
      Trace(u"The butt strap or insert has no length or wall", __LINE__);
      break;
    }
    const bool referenced = command.SetReferencePipeParameters(start, sp.u0, part);
    if (!referenced || !part) {
      TraceBreak(__LINE__);
      break;
    }
    EntityParamArray params;
    if (FAILED(part->getParameters(params, 0))) {
      TraceBreak(__LINE__);
      break;
    }
    SetNumber(params, u"Dn", kind == 2 ? D + 2.0 * s : D - 2.0 * t);
    SetNumber(params, u"s", s);
    int index = -1;
    if (params.FindIndex(u"pntEnd", index))
      params[index].SetPoint(end);
    if (params.FindIndex(u"vecEnd", index)) {
      params[index].m_vector = sp.u0;
      params[index].m_nType = KYRPARAM_VECTOR;
    }
    if (FAILED(part->setParameters(params, 1)) || !WriteStraightPath(part, start, end, sp.u0)) {
      TraceBreak(__LINE__);
      break;
    }
    IKyObject* object = nullptr;
    part->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object));
    const HRESULT committed = FAILED(part->fireScriptEvent(u"OnMakeParameters", nullptr, kAllParameters)) ? E_FAIL
                              : object && gpKyObjManager ? gpKyObjManager->updateObject(object, 0)
                                                         : E_FAIL;
    if (object)
      object->Release();
    if (FAILED(committed)) {
      TraceBreak(__LINE__);
      break;
    }
    r.m_idJoint = IdOf(part);
    made = !IsNull(r.m_idJoint);
  } while (false);
  if (!made) {
    const kyrWorkID id = IdOf(part);
    part.Release();
    EraseMade(id);
  }
  return made;
}

// Step 5: the element, its object the joint's own part, its ports on the two segments: at the
// gap from the point, or, on a flared side, past the flare's transition (a rise of t over a run
// of 2 t).
RouteElement TubeJointElement(int pointId, const StraightPoint& sp, const TubeJointRecord& r, double D, double t) {
  const int kind = r.m_nValue;
  const double gap = r.m_dValues[kJointGap];
  RouteElement el;
  el.m_part.m_nKind = kTubeJointKind;
  el.m_part.m_nPoint = pointId;
  el.m_part.m_idObject = r.m_idJoint;
  const double flared = std::sqrt(5.0) * t;
  const double d0 = kind == 4 ? flared : gap;
  const double d1 = kind == 5 ? flared : gap;
  RouteElementEnd& port0 = el.m_ends[0];
  RouteElementEnd& port1 = el.m_ends[1];
  port0.m_position = sp.at + sp.u0 * d0;
  port0.m_direction = sp.u0;
  port0.m_dValue = D;
  port0.m_nValue = sp.Segment(0);
  port1.m_position = sp.at + sp.u1 * d1;
  port1.m_direction = sp.u1;
  port1.m_dValue = D;
  port1.m_nValue = sp.Segment(1);
  return el;
}

} // namespace

bool kyrCmdPiping::PlaceTubeJoint(int pointId, RouteElement* element, TubeJointRecord* joint, bool rebuild) {
  ClearUndoStack();
  gFittingPositionFailed = false;
  StraightPoint sp;
  if (!ReadStraightPoint(m_routeManager, pointId, 2, 2, sp))
    return false;
  const bool edit = element && joint;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  const double D = settings.GetOuterDiameter();
  const double t = settings.m_dWall;

  // 1. A fresh record.
  TubeJointRecord r = NewTubeJointRecord(pointId, sp, settings, joint, edit);

  // 2. The kind and sizes: from the record, or chosen by the user (a new joint offered as a
  // simple one).
  const bool interactive = !rebuild && !edit;
  if (interactive && !joint)
    r.m_nValue = 1;
  if (!ChooseTubeJoint(*this, pointId, sp, interactive, r))
    return false;
  const int kind = r.m_nValue;
  if (kind < 1 || kind > 5 || !Finite(r.m_dValues[kJointStripWall]) || !Finite(r.m_dValues[kJointGap]) ||
      !Finite(r.m_dValues[kJointPartLength]) || !Finite(D) || !Finite(t)) {
    Trace(u"The joint of tubes has no kind or sizes that are no numbers", __LINE__);
    return false;
  }

  // 3.-4. A butt strap or an insert has a part of its own.
  if ((kind == 2 || kind == 3) && !MakeJointPart(*this, sp, D, t, r))
    return false;

  // 5. The element and its ports.
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  RouteElement el = TubeJointElement(pointId, sp, r, D, t);

  // 6. The point's flag and the joint's own part.
  KyRoutePoint point = sp.point;
  point.m_dwFlags = (point.m_dwFlags & ~kFittingBits) | (kind == 2 || kind == 3 ? kPartJoint : kSimpleJoint);
  if (!IsNull(r.m_idJoint)) {
    RoutePartRecord record;
    record.m_idObject = r.m_idJoint;
    record.m_nKind = kTubeJointKind;
    record.m_nPoint = pointId;
    m_routeManager.AddPartRecord(record);
  }

  // 7. Into the route.
  if (edit) {
    *joint = r;
    *element = el;
  } else {
    m_routeManager.AddElement(el, true);
    FixObjects(&r, true);
    m_routeManager.AddTubeJoint(r);
    m_routeManager.SetPoint(pointId, point);
    m_routeManager.ShowChangedFittingMarkers(true);
    FixPlacedPart(pointId, kTubeJointKind);
  }
  m_routeManager.GetHeader().m_dwFlags |= kPartsAdded;
  return true;
}

bool kyrCmdPiping::RebuildTubeJoint(TubeJointRecord* stored, const TubeJointRecord& values) {
  if (!stored)
    return false;
  const int pointId = stored->m_nIds[0];
  RouteElement element;
  KyRoutePoint point;
  if (!m_routeManager.GetElement(pointId, element, true) || !m_routeManager.GetPoint(pointId, point))
    return false;
  point.m_dwFlags = (point.m_dwFlags & ~kFittingBits) | kVirtualFitting;
  m_routeManager.SetPoint(pointId, point);
  FixObjects(stored, false);

  // The tubes at the ports take the pipeline's size and follow their runs.
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  std::vector<KyrStringW> keys;
  for (int i = 0; i < 2; ++i) {
    PipePartPtr tube = PartOf(element.m_ends[i].m_idObject);
    if (!tube)
      continue;
    SetPartNumber(tube, u"Dn", settings.GetOuterDiameter());
    SetPartNumber(tube, u"s", settings.m_dWall);
    KyrStringW key;
    if (m_routeManager.FindPartLinkKey(element.m_ends[i].m_idObject, key) && BuildTubeRun(key))
      keys.push_back(key);
  }

  const kyrWorkID oldPart = stored->m_idJoint;
  stored->m_nValue = values.m_nValue;
  for (int i = 0; i < 3; ++i)
    stored->m_dValues[i] = values.m_dValues[i];
  if (!PlaceTubeJoint(pointId, &element, stored, true))
    return false;
  m_routeManager.SetElement(pointId, element, true);
  m_routeManager.SetTubeJoint(pointId, *stored);
  // Placed again, the joint is no virtual fitting any more: route edits must see it.
  m_routeManager.GetPoint(pointId, point);
  point.m_dwFlags =
      (point.m_dwFlags & ~kFittingBits) | (stored->m_nValue == 2 || stored->m_nValue == 3 ? kPartJoint : kSimpleJoint);
  m_routeManager.SetPoint(pointId, point);
  for (const KyrStringW& key : keys)
    BuildTubeRun(key);
  if (!IsNull(oldPart) && oldPart != stored->m_idJoint)
    m_routeManager.EraseHostObject(oldPart);
  return true;
}

// ---- Flange joint ----

bool kyrCmdPiping::PlaceFlangeJoint(int pointId, RouteElement* element, FlangeJointRecord* flange) {
  ClearUndoStack();
  gFittingPositionFailed = false;
  IKyObject* made = nullptr;
  if (!gpKyObjManager || FAILED(gpKyObjManager->createObject(&made, CLSID_KyFlangeJoint, 0)) || !made)
    return false;
  MObjPtr<IKyObject> editorObject;
  editorObject.Attach(made);
  IKyFlangeJointEditor* editor = nullptr;
  if (FAILED(editorObject->QueryInterface(IID_IKyFlangeJointEditor, reinterpret_cast<void**>(&editor))) || !editor)
    return false;
  MObjPtr<IKyFlangeJointEditor> editorHeld;
  editorHeld.Attach(editor);

  StraightPoint sp;
  if (!ReadStraightPoint(m_routeManager, pointId, 1, 2, sp))
    return false;
  const bool edit = element && flange;
  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  FlangeJointRecord r;
  if (edit)
    r = *flange;
  r.m_nPoint = pointId;
  r.m_nValues[0] = sp.Segment(0);
  r.m_nValues[1] = sp.Segment(1);
  r.m_data.m_position = sp.at;
  r.m_data.m_direction = sp.u0;
  SetFlangeJointSizes(r.m_data, settings.m_dDiameter, settings.m_dWall);
  m_flangePoint = sp.at;
  m_flangeDirection = sp.u0;
  m_dFlangeDiameter = settings.m_dDiameter;
  m_dFlangeWall = settings.m_dWall;
  m_nFlangeSegments = sp.segments.GetSize();
  // An edit keeps its flanges unless the editor makes others.
  const kyrWorkID given1 = r.m_data.m_idFlange1;
  const kyrWorkID given2 = r.m_data.m_idFlange2;

  HRESULT hr = E_FAIL;
  m_routeManager.ShowPointFittingMarker(pointId, false);
  {
    const HWND wizard = WizardWindow(*this);
    WizardDisabled disabled(wizard);
    hr = editor->editFlangeJoint(r.m_data, sp.segments.GetSize() == 1, wizard);
  }
  ShowFittingImage(false, false);
  m_routeManager.ShowPointFittingMarker(pointId, true);
  if (FAILED(hr))
    return false;
  // What the editor made anew goes again when the joint is not taken.
  auto discard = [&]() {
    FlangeJointData fresh = r.m_data;
    if (fresh.m_idFlange1 == given1)
      fresh.m_idFlange1 = kyrWorkID();
    if (fresh.m_idFlange2 == given2)
      fresh.m_idFlange2 = kyrWorkID();
    if (edit)
      fresh.m_ids1.RemoveAll();
    EraseFlanges(fresh);
    return false;
  };
  if (IsNull(r.m_data.m_idFlange1) || IsNull(r.m_data.m_idFlange2))
    return discard();

  // 4. The element and its ports from the flanges' workplanes.
  gpKyObjManager->regenerateAll();
  RouteElement el;
  el.m_part.m_idObject = r.m_data.m_idFlange1;
  el.m_part.m_nKind = kFlangeJointKind;
  el.m_part.m_nPoint = pointId;
  el.m_ends[0].m_dValue = settings.m_dDiameter;
  el.m_ends[0].m_nValue = sp.Segment(0);
  el.m_ends[0].m_direction = sp.u0;
  el.m_ends[1].m_dValue = settings.m_dDiameter;
  el.m_ends[1].m_nValue = sp.Segment(1);
  el.m_ends[1].m_direction = sp.u1;
  PipePartPtr first = PartOf(r.m_data.m_idFlange1);
  PipePartPtr second = PartOf(r.m_data.m_idFlange2);
  if (!first || !second) {
    TraceBreak(__LINE__);
    return discard();
  }
  const WCHAR* plane = IsFlat(first) ? u"WP1" : u"WP2";
  KyGeVector3d normal;
  if (!Workplane(first, plane, el.m_ends[0].m_position, normal) ||
      !Workplane(second, plane, el.m_ends[1].m_position, normal)) {
    TraceBreak(__LINE__);
    return discard();
  }

  // 5. The point's flag and the flanges' records.
  KyRoutePoint point = sp.point;
  point.m_dwFlags = (point.m_dwFlags & ~kFittingBits) | kFlangeJoint;
  for (const kyrWorkID& id : {r.m_data.m_idFlange1, r.m_data.m_idFlange2}) {
    RoutePartRecord record;
    record.m_idObject = id;
    record.m_nKind = kFlangeJointKind;
    record.m_nPoint = pointId;
    m_routeManager.AddPartRecord(record);
  }

  // 6. Into the route.
  if (edit) {
    *flange = r;
    *element = el;
  } else {
    m_routeManager.AddElement(el, true);
    m_routeManager.AddFlangeJoint(r);
    m_routeManager.SetPoint(pointId, point);
    m_routeManager.ShowChangedFittingMarkers(true);
    FixPlacedPart(pointId, kFlangeJointKind);
  }
  m_routeManager.GetHeader().m_dwFlags |= kPartsAdded;
  return true;
}

namespace {

// Step 3 of a flange joint's rebuild: the joint's sizes written on both flanges (the port size
// and wall of their second port, else "dn"), the flanges rebuilt and read again, and the tubes
// at the element's ports given the same sizes. False (traced) when a flange refuses them.
bool ResizeFlanges(PipePartPtr (&flanges)[2], EntityParamArray (&params)[2], int pipelineType, double diameter,
                   double wall, const RouteElement& element) {
  KyrStringW sizeName, wallName;
  sizeName.Format(u"%s%d", static_cast<const WCHAR*>(GetPortDiameterKey(pipelineType)), 2);
  wallName.Format(u"%s%d", static_cast<const WCHAR*>(GetWallKey(pipelineType)), 2);
  for (int i = 0; i < 2; ++i) {
    if (!SetNumber(params[i], sizeName, diameter) || !SetNumber(params[i], wallName, wall))
      SetNumber(params[i], u"dn", diameter);
    if (FAILED(flanges[i]->setParameters(params[i], 1)) || FAILED(flanges[i]->update(0)) ||
        FAILED(flanges[i]->getParameters(params[i], 0))) {
      TraceBreak(__LINE__);
      return false;
    }
  }
  for (int i = 0; i < 2; ++i) {
    PipePartPtr tube = PartOf(element.m_ends[i].m_idObject);
    if (!tube)
      continue;
    SetPartNumber(tube, u"Dn", diameter);
    SetPartNumber(tube, u"s", wall);
    tube->update(-1);
  }
  return true;
}

// Step 4: the flanges and the joint's other parts moved back onto the point and turned to face
// the route, measured on the first flange's workplanes; moved parts are rebuilt. False (traced)
// when the first flange has not both workplanes.
bool AlignFlanges(const StraightPoint& sp, const FlangeJointData& n, PipePartPtr (&flanges)[2], bool flat) {
  KyGePoint3d wp1, wp2;
  KyGeVector3d wp1Normal, wp2Normal;
  if (!Workplane(flanges[0], u"WP1", wp1, wp1Normal) || !Workplane(flanges[0], u"WP2", wp2, wp2Normal)) {
    TraceBreak(__LINE__);
    return false;
  }
  const KyGePoint3d reference = sp.segments.GetSize() == 1 && !flat ? wp2 : wp1;
  const double angle = (-sp.u0).angleTo(wp1Normal);
  std::vector<PipePartPtr> moved = {flanges[0], flanges[1]};
  for (int i = 0; i < n.m_ids1.GetSize(); ++i)
    if (PipePartPtr part = PartOf(n.m_ids1[i]))
      moved.push_back(part);
  bool anything = false;
  if (!reference.isEqualTo(sp.at, KyGeTol(kTolerance, kTolerance))) {
    const KyGeMatrix3d shift = KyGeMatrix3d::translation(sp.at - reference);
    for (PipePartPtr& part : moved)
      part->transformBy(shift);
    anything = true;
  }
  if (std::fabs(angle) > kTolerance) {
    KyGePoint3d origin;
    KyGeVector3d x, y;
    flanges[0]->getPlacement(origin, x, y);
    const KyGeVector3d axis = x.crossProduct(y).normal();
    // The sense that brings WP1's normal onto -u0.
    const double sense = wp1Normal.crossProduct(-sp.u0).dotProduct(axis) < 0.0 ? -1.0 : 1.0;
    const KyGeMatrix3d turn = KyGeMatrix3d::rotation(sense * angle, axis, sp.at);
    for (PipePartPtr& part : moved)
      part->transformBy(turn);
    anything = true;
  }
  if (anything)
    for (PipePartPtr& part : moved)
      part->update(0);
  return true;
}

// The tube lets go of the old flanges: its links to them emptied, its records of touching them
// dropped.
void ReleaseOldFlanges(IKyPartObject* tube, const kyrWorkID* const (&oldFlanges)[2]) {
  kyrWorkIDArray& links = tube->getLinks();
  for (int k = 0; k < links.GetSize(); ++k)
    if (!IsNull(links[k]) && (links[k] == *oldFlanges[0] || links[k] == *oldFlanges[1]))
      links[k] = kyrWorkID();
  KyrArray<KyPartLinkRecord>& touched = tube->getLinkRecords();
  for (int k = touched.GetSize() - 1; k >= 0; --k) {
    const KyPartLinkRecord& record = touched[k];
    for (const kyrWorkID* oldId : oldFlanges)
      if (!IsNull(*oldId) && (record.first == *oldId || record.second == *oldId)) {
        touched.RemoveAt(k);
        break;
      }
  }
}

// Step 6: the ports from the flanges as they now lie (workplane "WP1" of a flat flange, else
// "WP2"). False (traced) when a flange has not that workplane.
bool TakeFlangePorts(PipePartPtr (&flanges)[2], bool flat, double diameter, RouteElement& element) {
  const WCHAR* plane = flat ? u"WP1" : u"WP2";
  for (int i = 0; i < 2; ++i) {
    KyGePoint3d origin;
    KyGeVector3d normal;
    if (!Workplane(flanges[i], plane, origin, normal)) {
      TraceBreak(__LINE__);
      return false;
    }
    element.m_ends[i].m_position = origin;
    element.m_ends[i].m_direction = normal;
    element.m_ends[i].m_dValue = diameter;
  }
  return true;
}

} // namespace

bool kyrCmdPiping::RebuildFlangeJoint(FlangeJointRecord* stored, const FlangeJointRecord& values) {
  if (!stored)
    return false;
  const int pointId = stored->m_nPoint;
  RouteElement element;
  StraightPoint sp;
  if (!m_routeManager.GetElement(pointId, element, true) || !ReadStraightPoint(m_routeManager, pointId, 1, 2, sp))
    return false;
  const FlangeJointData& n = values.m_data;
  const FlangeJointData& old = stored->m_data;
  PipePartPtr flanges[2] = {PartOf(n.m_idFlange1), PartOf(n.m_idFlange2)};
  if (!flanges[0] || !flanges[1])
    return false;
  EntityParamArray params[2];
  for (int i = 0; i < 2; ++i)
    if (FAILED(flanges[i]->getParameters(params[i], 0)))
      return false;
  const bool changed = n.m_idFlange1 != old.m_idFlange1 || n.m_idFlange2 != old.m_idFlange2;
  const double diameter = FlangeJointDiameter(n);
  const double wall = FlangeJointWall(n);
  if (!Finite(diameter) || !Finite(wall))
    return false;

  // 3. New sizes into the flanges and the tubes at the ports. Other flanges take the joint's
  // sizes too: the editor made them in its own.
  const bool resized = std::fabs(diameter - FlangeJointDiameter(old)) > kTolerance ||
                       std::fabs(wall - FlangeJointWall(old)) > kTolerance;
  if ((resized || changed) &&
      !ResizeFlanges(flanges, params, m_routeManager.GetPipelineSettings().m_nPipelineType, diameter, wall, element))
    return false;

  // 4. The flanges back onto the point, facing the route.
  const bool flat = IsFlatFlange(params[0]);
  if (!AlignFlanges(sp, n, flanges, flat))
    return false;

  // 5. Other flanges: the tubes let go of the old ones and are bound to the new.
  if (changed)
    RebindFlangeTubes(pointId, values, old, element);

  // 6. The ports from the flanges as they now lie.
  if (!TakeFlangePorts(flanges, flat, diameter, element))
    return false;
  m_routeManager.SetElement(pointId, element, true);
  const int keepPoint = stored->m_nPoint;
  *stored = values;
  if (stored->m_nPoint == -1)
    stored->m_nPoint = keepPoint;
  FlangeJointRecord kept;
  if (m_routeManager.GetFlangeJoint(pointId, kept))
    m_routeManager.SetFlangeJoint(pointId, *stored);
  return true;
}

// The tubes at the element's ports let go of the old flanges; a tube whose part link ends at
// this point on one of the joint's segments is bound to the new flange of its side. The old
// flanges leave the route's built objects, the new ones are recorded and become the element's
// object.
void kyrCmdPiping::RebindFlangeTubes(int pointId, const FlangeJointRecord& values, const FlangeJointData& old,
                                     RouteElement& element) {
  const FlangeJointData& n = values.m_data;
  const kyrWorkID* const oldFlanges[2] = {&old.m_idFlange1, &old.m_idFlange2};
  const kyrWorkID newFlanges[2] = {n.m_idFlange1, n.m_idFlange2};
  for (int i = 0; i < 2; ++i) {
    const kyrWorkID tubeId = element.m_ends[i].m_idObject;
    PipePartPtr tube = PartOf(tubeId);
    if (!tube)
      continue;
    ReleaseOldFlanges(tube, oldFlanges);
    KyrStringW key;
    PartLinkRecord link;
    if (!m_routeManager.FindPartLinkKey(tubeId, key) || !m_routeManager.FindPartLink(key, link))
      continue;
    const bool onSegment = (link.m_nFirstPoint == pointId && (link.m_nFirstSegment == values.m_nValues[0] ||
                                                              link.m_nFirstSegment == values.m_nValues[1])) ||
                           (link.m_nLastPoint == pointId &&
                            (link.m_nLastSegment == values.m_nValues[0] || link.m_nLastSegment == values.m_nValues[1]));
    if (!onSegment)
      continue;
    kyrWorkIDArray ids;
    ids.Add(newFlanges[i]);
    EntityParamArray refs;
    EntityParam which;
    which.SetName(u"rPart");
    which.SetDouble(link.m_nFirstPoint == pointId ? 0.0 : 1.0);
    refs.Add(which);
    tube->getFlags() |= kTubeBound;
    if (FAILED(tube->setPartReferences(ids, 0, &refs)))
      TraceBreak(__LINE__);
    tube->update(-1);
  }
  for (const kyrWorkID* oldId : oldFlanges)
    if (!IsNull(*oldId) && *oldId != newFlanges[0] && *oldId != newFlanges[1])
      m_routeManager.EraseHostObject(*oldId);
  for (const kyrWorkID& id : newFlanges) {
    RoutePartRecord record;
    record.m_idObject = id;
    record.m_nKind = kFlangeJointKind;
    record.m_nPoint = pointId;
    m_routeManager.AddPartRecord(record);
  }
  element.m_part.m_idObject = n.m_idFlange1;
}

// ---- Cutting-in ----

namespace {

// Step 1 of a cutting-in: the branch starts at the point, across the tube, with the pipeline's
// sizes (the reference pipe is the caller's to find).
KyCuttingInValues BranchStartValues(const PipelineSettings& settings, const StraightPoint& sp) {
  KyCuttingInValues values;
  values.m_nMode = 2;
  values.m_nPipelineType = settings.m_nPipelineType;
  values.m_dDiameter = settings.GetOuterDiameter();
  values.m_dWall = settings.m_dWall;
  values.m_dMinStraight = settings.m_dMinStraight;
  values.m_point = sp.at;
  values.m_firstDirection = sp.u0.perpVector().normal();
  values.m_secondDirection = sp.u0;
  return values;
}

// Step 2: the tube built along the point's first segment (its part link's tube id), and step 3:
// the tube at the point as the assembly sees it. False when there is none (with a message when
// no tube was built), or more than one.
bool FindCutTube(kyrCmdPiping& command, const StraightPoint& sp, kyrWorkID& tubeId, kyrWorkID& tube) {
  KyRouteManager& manager = command.RouteManager();
  KyrIntArray first;
  first.Add(sp.Segment(0));
  PartLinkKeyArray keys;
  manager.CollectPartLinksOf(first, keys);
  if (keys.GetSize() == 0) {
    KyrStringW text;
    LoadResString(text, IDS_CUTTING_IN_NEEDS_TUBE);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return false;
  }
  PartLinkRecord link;
  if (keys.GetSize() > 1 || !manager.FindPartLink(keys[0], link))
    return false;
  tubeId = link.m_idTube;
  kyrWorkIDArray objects;
  KyrArray<KyGePoint3d> points;
  IKy3dAssembly* assembly = command.Assembly();
  if (!assembly || assembly->findTubeAtPoint(link, sp.at, KyGeLineSeg3d(sp.far0, sp.far1), objects, points) != S_OK ||
      objects.GetSize() == 0)
    return false;
  tube = objects[0];
  return true;
}

// Step 4 of an edit: the branch route's start as the pipeline commander knows it, taken into the
// values; false when the commander cannot tell.
bool ReadBranchStart(IKyPipelineCommander* commander, const kyrWorkID& route, KyCuttingInValues& values,
                     RouteStartParameters& branch) {
  if (!commander || FAILED(commander->getRouteInfo(route, branch)))
    return false;
  values.m_nPipelineType = branch.m_nPipelineType;
  values.m_dDiameter = branch.m_dDiameter;
  values.m_dWall = branch.m_dWall;
  values.m_point = branch.m_start;
  values.m_firstDirection = branch.m_firstDirection;
  return true;
}

// Step 5: the host's cutting-in dialog, the point's marker hidden and the wizard disabled
// meanwhile; whether the user took it.
bool RunCuttingInDialog(kyrCmdPiping& command, IKyConnectionService* service, int pointId, KyCuttingInValues& values,
                        const kyrWorkID& tubeId, const kyrWorkID& tube, StreamPtr& stream) {
  HRESULT answer = E_FAIL;
  command.RouteManager().ShowPointFittingMarker(pointId, false);
  {
    WizardDisabled disabled(WizardWindow(command));
    answer = service->runCuttingInDialog(values, tubeId, tube, stream);
  }
  command.RouteManager().ShowPointFittingMarker(pointId, true);
  return answer == S_OK;
}

// The branch route's start record from the cutting-in's values.
void FillBranchStart(RouteStartRecord& start, const KyCuttingInValues& values, const kyrWorkID& tubeId) {
  start.m_params.m_nPipelineType = values.m_nPipelineType;
  start.m_params.m_dDiameter = values.m_dDiameter;
  start.m_params.m_dWall = values.m_dWall;
  start.m_params.m_dFirstLength = values.m_dMinStraight;
  start.m_params.m_tubeKey = values.m_referencePipe;
  start.m_params.m_start = values.m_point;
  start.m_params.m_firstDirection = values.m_firstDirection;
  start.m_params.m_secondDirection = values.m_secondDirection;
  start.m_idTube = tubeId;
}

// Whether the user moved the branch's start or changed its sizes.
bool BranchStartChanged(const KyCuttingInValues& values, const KyCuttingInValues& before) {
  return !values.m_point.isEqualTo(before.m_point, KyGeTol(kTolerance, kTolerance)) ||
         !values.m_firstDirection.isEqualTo(before.m_firstDirection, KyGeTol(kTolerance, kTolerance)) ||
         std::fabs(values.m_dDiameter - before.m_dDiameter) > kTolerance ||
         std::fabs(values.m_dWall - before.m_dWall) > kTolerance ||
         std::fabs(values.m_dMinStraight - before.m_dMinStraight) > kTolerance;
}

// Step 6 of an edit: the commander rebuilds the branch route from its start with the new values.
void UpdateBranchRoute(IKyPipelineCommander* commander, const kyrWorkID& route, RouteStartParameters branch,
                       const KyCuttingInValues& values) {
  branch.m_nPipelineType = values.m_nPipelineType;
  branch.m_dDiameter = values.m_dDiameter;
  branch.m_dWall = values.m_dWall;
  branch.m_start = values.m_point;
  branch.m_firstDirection = values.m_firstDirection;
  if (FAILED(commander->updateRoute(route, branch)))
    TraceBreak(__LINE__);
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
}

// Step 8 of a new cutting-in: its record into the route, the point's flag and the cut tube's two
// segments locked.
void RecordCuttingIn(KyRouteManager& manager, const StraightPoint& sp, const CuttingInRecord& record) {
  KyRoutePoint point = sp.point;
  point.m_dwFlags = (point.m_dwFlags & ~kCuttingInClears) | kCuttingIn;
  manager.AddCuttingIn(record);
  manager.SetPoint(record.m_nPoint, point);
  for (int i = 0; i < 2; ++i) {
    KyRouteSegment segment = sp.segments[i];
    segment.m_dwFlags |= kCutSegment;
    manager.SetSegment(segment.m_nId, segment);
  }
}

} // namespace

bool kyrCmdPiping::InsertCuttingIn(int pointId, CuttingInRecord* stored) {
  IKyConnectionService* service = connectionService();
  if (!service)
    return false;
  ClearUndoStack();
  gFittingPositionFailed = false;
  StraightPoint sp;
  if (!ReadStraightPoint(m_routeManager, pointId, 2, 2, sp))
    return false;

  // 1. Where the branch starts.
  RouteStartRecord start;
  start.m_nMode = 2;
  if (FAILED(kyrCreateStream(start.m_pSettings, 0)))
    return false;
  KyCuttingInValues values = BranchStartValues(m_routeManager.GetPipelineSettings(), sp);
  FindCategoryFittings(values.m_referencePipe);

  // 2.-3. The tube built through the point, as the assembly sees it.
  kyrWorkID tubeId;
  kyrWorkID tube;
  if (!FindCutTube(*this, sp, tubeId, tube))
    return false;

  // 4. An edit starts from the branch as it is.
  MComQIPtr<IKyPipelineCommander, &IID_IKyPipelineCommander> commander(static_cast<IKyObject*>(m_pCommander));
  StreamPtr stream;
  RouteStartParameters branch;
  bool branchKnown = false;
  if (stored) {
    branchKnown = ReadBranchStart(commander, stored->m_idSecond, values, branch);
    tubeId = stored->m_idObject;
    CopyStreamContent(stream, stored->m_pData);
    if (!stream)
      return false;
    RewindStream(stream);
  } else if (FAILED(kyrCreateStream(stream, 0))) {
    return false;
  }
  const KyCuttingInValues before = values;

  // 5. The user's cutting-in.
  if (!RunCuttingInDialog(*this, service, pointId, values, tubeId, tube, stream))
    return false;

  // 6. The branch route: rebuilt when its start changed, or made.
  kyrWorkID route;
  kyrWorkID routeSecond;
  std::unique_ptr<BranchRouteCommand> branchCommand;
  FillBranchStart(start, values, tubeId);
  if (stored) {
    route = stored->m_idSecond;
    routeSecond = stored->m_idThird;
    if (BranchStartChanged(values, before) && commander)
      UpdateBranchRoute(commander, route, branchKnown ? branch : start.m_params, values);
  } else {
    branchCommand = gBranchRouteFactory ? gBranchRouteFactory(*this) : nullptr;
    const HRESULT ran = branchCommand ? branchCommand->Execute(start) : E_NOTIMPL;
    if (FAILED(ran) || IsNull(start.m_idNewRoute)) {
      TraceBreak(__LINE__);
      return false;
    }
    route = start.m_idNewRoute;
    routeSecond = start.m_idBuiltPart;
  }

  // 7. The connection of the branch with the tube.
  if (gpKyObjManager)
    gpKyObjManager->regenerateAll();
  StreamPtr second;
  if (FAILED(kyrCreateStream(second, 0)) || FAILED(service->writeConnection(route, tubeId, tube, stream, second))) {
    TraceBreak(__LINE__);
    return false;
  }
  RewindStream(stream);

  // 8. Into the route.
  if (stored) {
    stored->m_pData = stream;
    CuttingInRecord kept;
    if (m_routeManager.GetCuttingIn(pointId, kept))
      m_routeManager.SetCuttingIn(pointId, *stored);
  } else {
    CuttingInRecord record;
    record.m_nPoint = pointId;
    record.m_idObject = tubeId;
    record.m_nValue = 0;
    record.m_idSecond = route;
    record.m_idThird = routeSecond;
    record.m_pData = stream;
    RecordCuttingIn(m_routeManager, sp, record);
    if (commander && FAILED(commander->setConnection(route, kCuttingInKind, tubeId, m_startRecord.m_idEntity, pointId,
                                                     -1, kyrWorkID(), stream)))
      Trace(u"Save CuttingIn-data in new route failed!", __LINE__);
  }

  // 9. Done.
  m_routeManager.GetHeader().m_dwFlags |= kPartsAdded;
  if (!stored) {
    m_idBranchRoute = route;
    branchCommand->ApplySettingsPage(*this);
  }
  return true;
}
