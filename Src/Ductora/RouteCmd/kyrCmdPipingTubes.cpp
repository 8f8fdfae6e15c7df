// The routing command's tubes: one tube part per run of route segments between fittings (or
// route ends), made from the straight-tube template, bound to what it ends at, given the run's
// path through the pipe engine and recorded in the route's part links; and the new path of a
// built tube after the route was edited.
#include "PipeTools/PipeTools.h"
#include "PipeVocabulary.h"
#include "RouteCmd/RouteUtils.h"
#include "RouteCmd/TubeRunPath.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "resource.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>
#include <KyrWorkId.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// Point flags of the fittings whose element ports the tube ends at.
constexpr DWORD kElementEndFlags = 0x3A00;
// An assembled bend (0x100) or a joint of tubes (0x400) without a part of its own.
constexpr DWORD kJointEndFlags = 0x100 | 0x400;
// The fittings whose port a re-pathed tube ends at: a catalogue fitting (0x800) too, else the
// tube would run on into the fitting up to its route point.
constexpr DWORD kRepathEndFlags = 0x3F00;
// The route header's "parts added" bit.
constexpr DWORD kPartsAdded = 0x200;
// The tube's changed bits set before it is bound or rebuilt.
constexpr DWORD kTubeChanged = 0x2001;
constexpr DWORD kRegenerating = 0x200;
// The end code of a flared (expanded) tube end.
constexpr int kFlaredEndCode = 8;
constexpr DWORD kAllParameters = 0x1FF;
// The path block written from corner vertices.
constexpr int kFromVertices = 2;

void Trace(const WCHAR* text, int line) {
  KyrTraceW(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, "kyrCmdPipingTubes", line);
}
void TraceContinue(int line) { Trace(u"ERRCONTINUE : ", line); }

// One end of a run as the tube sees it.
struct TubeEnd {
  KyGePoint3d point;
  KyGeVector3d direction; // from the end into the run
  kyrWorkID object;       // what the tube is bound to there (null: nothing)
  int index = -1;         // the element port or joint side the tube ends at
  int kind = 0;           // 4 or 5: a flared joint of tubes meets this end
  double flare = 0.0;     // its flare length
  bool element = false;   // the end is at a fitting element: its port takes the tube id
  int endLink = -1;       // the route-end link of the point, when one was found
};

KyGePoint3d PositionOf(const KyRoutePoint& point) {
  KyGePoint3d at;
  point.m_geometry.getPoint(at);
  return at;
}

// Step 1 of an end: the point's position and the segment's direction away from the point (a
// bend's tangent there, when the run begins or ends with its bend). A segment too short to give
// a direction keeps its own (short) vector, which Placeable refuses.
void PlainEnd(const KyRoutePoint& point, const KyRouteSegment& segment, TubeEnd& end) {
  end.point = PositionOf(point);
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  if (segment.m_geometry.getLine(a, b)) {
    const KyGeVector3d along = (b - a).normal();
    end.direction = segment.m_nStart == point.m_nId ? along : -along;
  } else if (segment.m_geometry.getArc(arc)) {
    // Into the run: along the arc from its start, back along it from its end.
    const bool atStart = segment.m_nStart == point.m_nId;
    const KyGePoint3d on = atStart ? arc.startPoint() : arc.endPoint();
    const KyGeVector3d tangent = arc.normal().crossProduct(on - arc.center()).normal();
    end.direction = atStart ? tangent : -tangent;
  } else {
    end.direction = KyGeVector3d(0, 0, 0);
  }
}

// The port (0 or 1) of a two-sided element that meets the segment; -1 for none.
int SideOf(const RouteElement& element, int segment) {
  for (int side = 0; side < 2; ++side)
    if (element.m_ends[side].m_nValue == segment)
      return side;
  return -1;
}

// The part of the port's attached list of that element kind; null when none is.
kyrWorkID AttachedPartOfKind(const RouteElementPort& port, int kind) {
  for (int i = 0; i < port.m_objects.GetSize(); ++i)
    if (port.m_objects[i].m_nValue == kind)
      return port.m_objects[i].m_idObject;
  return kyrWorkID();
}

void TakePort(const RouteElementPort& port, int index, TubeEnd& end) {
  end.point = port.m_position;
  end.direction = port.m_direction.normal();
  end.index = index;
}

KyrStringW Reason(UINT id) {
  KyrStringW text;
  LoadResString(text, id);
  return text;
}

KyrStringW Reason(UINT id, int value) {
  KyrStringW format, text;
  LoadResString(format, id);
  text.Format(format, value);
  return text;
}

// Where a tube that runs along the segment ends at the point: false (traced, why said) when the
// run gets no tube. direct: the tube attaches to fittings themselves, else to the part of kind
// `before` at their ports.
bool WorkOutEnd(KyRouteManager& m, const KyRoutePoint& point, const KyRouteSegment& segment, bool direct, int before,
                TubeEnd& end, KyrStringW& why) {
  end = TubeEnd();
  PlainEnd(point, segment, end);
  const int id = point.m_nId;
  const int segmentId = segment.m_nId;
  if (point.m_dwFlags & kElementEndFlags) {
    RouteElement element;
    if (!m.GetElement(id, element, true) || kyrIsNullWorkID(element.m_part.m_idObject)) {
      TraceContinue(__LINE__);
      why = Reason(IDS_GAP_FITTING_NO_PART, id);
      return false;
    }
    const int kind = element.m_part.m_nKind;
    end.element = true;
    if (kind == 38 || kind == 39 || kind == 40) {
      AssembledBendRecord bend;
      TubeJointRecord joint;
      FlangeJointRecord flange;
      const bool found = kind == 38   ? m.GetAssembledBend(id, bend) && bend.m_sections.GetSize() > 0
                         : kind == 39 ? m.GetTubeJoint(id, joint)
                                      : m.GetFlangeJoint(id, flange);
      const int side = found ? SideOf(element, segmentId) : -1;
      if (side < 0) {
        TraceContinue(__LINE__);
        why = Reason(IDS_GAP_NO_PORT, id);
        return false;
      }
      TakePort(element.m_ends[side], side, end);
      // Bends and joints of tubes fix the tube end themselves later.
      if (kind == 40)
        end.object = side == 0 ? flange.m_data.m_idFlange1 : flange.m_data.m_idFlange2;
    } else {
      end.object = element.m_part.m_idObject;
      const int ports = std::min(GetElementPortCount(kind), 4);
      int port = -1;
      for (int i = 0; i < ports && port < 0; ++i)
        if (element.m_ends[i].m_nValue == segmentId)
          port = i;
      if (port < 0) {
        TraceContinue(__LINE__);
        why = Reason(IDS_GAP_NO_PORT, id);
        return false;
      }
      TakePort(element.m_ends[port], port, end);
      if (!direct) {
        const kyrWorkID attached = AttachedPartOfKind(element.m_ends[port], before);
        if (!kyrIsNullWorkID(attached))
          end.object = attached;
      }
    }
  } else if (point.m_dwFlags & kJointEndFlags) {
    RouteElement element;
    const bool elementRead = m.GetElement(id, element, true);
    AssembledBendRecord bend;
    TubeJointRecord joint;
    const bool hasBend = (point.m_dwFlags & 0x100) && m.GetAssembledBend(id, bend);
    const bool hasJoint = (point.m_dwFlags & 0x400) && m.GetTubeJoint(id, joint);
    if (hasBend || hasJoint) {
      const int side = elementRead ? SideOf(element, segmentId) : -1;
      if (side < 0) {
        TraceContinue(__LINE__);
        why = Reason(IDS_GAP_NO_PORT, id);
        return false;
      }
      TakePort(element.m_ends[side], side, end);
      const int jointKind = hasJoint ? joint.m_nValue : 0;
      end.kind = (side == 0 && jointKind == 4) || (side == 1 && jointKind == 5) ? jointKind : 0;
      end.flare = hasJoint ? joint.m_dValues[2] : 0.0;
      const int kind = element.m_part.m_nKind;
      end.element = !kyrIsNullWorkID(element.m_part.m_idObject) || (kind >= 38 && kind <= 40);
    }
  }
  if (kyrIsNullWorkID(end.object)) {
    const auto& links = m.GetFittingData().m_ports;
    for (int i = 0; i < links.GetSize(); ++i) {
      const RouteEndLink& link = links[i];
      if (link.m_nPoint != id)
        continue;
      end.endLink = i;
      end.object = link.m_idPart;
      end.point = link.m_end.m_position;
      end.direction = link.m_end.m_direction.normal();
      if (!direct) {
        const kyrWorkID attached = AttachedPartOfKind(link.m_end, before);
        if (!kyrIsNullWorkID(attached))
          end.object = attached;
      }
      break;
    }
  }
  return true;
}

// The points and segments of a run; false when one is missing.
bool ReadRun(const KyRouteManager& m, const TubeRun& run, std::vector<KyRoutePoint>& points,
             std::vector<KyRouteSegment>& segments) {
  points.assign(static_cast<size_t>(run.m_points.GetSize()), KyRoutePoint());
  segments.assign(static_cast<size_t>(run.m_segments.GetSize()), KyRouteSegment());
  for (int i = 0; i < run.m_points.GetSize(); ++i)
    if (!m.GetPoint(run.m_points[i], points[static_cast<size_t>(i)]))
      return false;
  for (int i = 0; i < run.m_segments.GetSize(); ++i)
    if (!m.GetSegment(run.m_segments[i], segments[static_cast<size_t>(i)]))
      return false;
  return true;
}

// A run a tube can follow: a point more than it has segments. A bend at either end is the
// tube's own end, as the path store holds it (a bend begun or ended with a straight of no
// length), not a part of the route left out.
bool Buildable(const std::vector<KyRoutePoint>& points, const std::vector<KyRouteSegment>& segments) {
  return !segments.empty() && points.size() == segments.size() + 1;
}

// Why the run's path cannot be made, naming the run's point at fault.
KyrStringW PathReason(const TubeRunPathFault& fault, const std::vector<KyRoutePoint>& points) {
  const size_t leg = fault.leg < 0 ? 0 : static_cast<size_t>(fault.leg);
  const int at = points.empty() ? -1 : points[std::min(leg, points.size() - 1)].m_nId;
  switch (fault.error) {
  case TubeRunPathError::EndOffBend:
    return Reason(IDS_GAP_BEND_OFF_END, fault.leg == 0 ? at : (points.empty() ? -1 : points.back().m_nId));
  case TubeRunPathError::HalfCircleTooSmall: return Reason(IDS_GAP_HALF_CIRCLE, at);
  case TubeRunPathError::FoldsBack: return Reason(IDS_GAP_FOLDS_BACK, at);
  case TubeRunPathError::NotTangent: return Reason(IDS_GAP_NOT_TANGENT, at);
  case TubeRunPathError::NotFinite: return Reason(IDS_GAP_NOT_FINITE);
  default: return Reason(IDS_GAP_BAD_GEOMETRY);
  }
}

// The arc records of the run's path from start to end; false, why said, when the run has none.
bool RunArcs(const std::vector<KyRoutePoint>& points, const std::vector<KyRouteSegment>& segments,
             const KyGePoint3d& start, const KyGePoint3d& end, KyrArray<PathArcVertex>& arcs, KyrStringW* why) {
  std::vector<TubeRunLeg> legs;
  legs.reserve(segments.size());
  for (size_t i = 0; i < segments.size(); ++i)
    legs.push_back({i < points.size() ? PositionOf(points[i]) : KyGePoint3d(), segments[i].m_geometry});
  TubeRunPathFault fault;
  if (BuildTubeRunPath(start, end, legs, arcs, nullptr, &fault))
    return true;
  if (why)
    *why = PathReason(fault, points);
  return false;
}

// Why the pipe's store refused the path: the point of the path at fault and the rule.
KyrStringW StoreReason(HRESULT stored, const CManipulationTools& engine) {
  if (stored == kPathTooManyRows)
    return Reason(IDS_GAP_TOO_MANY_POINTS, kShortBlockRows);
  UINT shape = 0;
  if (stored == kPathBendCollapsed)
    shape = IDS_GAP_SHAPE_COLLAPSED;
  else if (stored == kPathPointsTogether)
    shape = IDS_GAP_SHAPE_TOGETHER;
  else if (stored == kPathBendMisshapen)
    shape = IDS_GAP_SHAPE_MISSHAPEN;
  else if (stored == kPathMalformed)
    shape = IDS_GAP_SHAPE_MALFORMED;
  else if (stored == kPathBeyondReach)
    shape = IDS_GAP_SHAPE_BEYOND_REACH;
  else if (stored == kPathBendTooTight)
    shape = IDS_GAP_SHAPE_TIGHT;
  if (!shape) {
    // The store's own words, without their full stop: the line that names the run ends it.
    KyrStringW text = Reason(IDS_PIPE_PATH_NOT_STORED);
    text.TrimRight(u".");
    return text;
  }
  KyrStringW format, text;
  LoadResString(format, IDS_GAP_PATH_REFUSED);
  text.Format(format, engine.m_shapeFault.code == stored ? engine.m_shapeFault.point : 0,
              static_cast<const WCHAR*>(Reason(shape)));
  return text;
}

// The arc records as corner vertices written into the engine's pipe.
HRESULT WriteArcs(CManipulationTools& engine, const KyrArray<PathArcVertex>& arcs) {
  if (!engine.m_pExDataMgr)
    return E_FAIL;
  engine.m_vertices.RemoveAll();
  HRESULT hr = engine.m_pExDataMgr->ConvertToVertices(&arcs, &engine.m_vertices);
  if (SUCCEEDED(hr))
    hr = engine.SavePath(kFromVertices, 0);
  return hr;
}

// A pipe engine on the tube with its coordinate system and parameters read; null on failure.
MObjPtr<CManipulationTools> OpenEngine(IKyPartObject* tube) {
  MObjPtr<CManipulationTools> engine;
  engine.Attach(new CManipulationTools(tube));
  if (!engine || !engine->m_pPipe || FAILED(engine->SetupCoordinateSystem()) ||
      FAILED(engine->ReadPipeParameters(0.0, 0.0, 0.0)))
    return MObjPtr<CManipulationTools>();
  return engine;
}

kyrWorkID IdOf(IKyPartObject* part) {
  IKyObject* object = nullptr;
  if (!part || FAILED(part->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object))) || !object)
    return kyrWorkID();
  const kyrWorkID id = object->getWorkId();
  object->Release();
  return id;
}

HRESULT SetNumber(IKyPartObject* part, const WCHAR* name, double value) {
  EntityParam param;
  param.SetName(name);
  param.SetDouble(value);
  return part->setParam(param);
}

HRESULT SetPoint(IKyPartObject* part, const WCHAR* name, const KyGePoint3d& point) {
  EntityParam param;
  param.SetName(name);
  param.SetPoint(point);
  return part->setParam(param);
}

HRESULT SetVector(IKyPartObject* part, const WCHAR* name, const KyGeVector3d& vector) {
  EntityParam param;
  param.SetName(name);
  param.m_vector = vector;
  param.m_nType = KYRPARAM_VECTOR;
  return part->setParam(param);
}

// Binds the tube's end (0 start, 1 end) to the object; the end also takes the point.
HRESULT Bind(IKyPartObject* tube, const kyrWorkID& object, int which, const KyGePoint3d* endPoint) {
  tube->getFlags() |= kTubeChanged;
  kyrWorkIDArray ids;
  ids.Add(object);
  EntityParamArray params;
  EntityParam part;
  part.SetName(u"rPart");
  part.SetDouble(which);
  params.Add(part);
  if (endPoint) {
    EntityParam end;
    end.SetName(u"pntEnd");
    end.SetPoint(*endPoint);
    params.Add(end);
  }
  return tube->setPartReferences(ids, 0, &params);
}

// Cylinder-thread pipelines thread the tube's ends that reference a part.
void SetThreads(IKyPartObject* tube, const PipelineSettings& settings) {
  const kyrWorkIDArray& links = tube->getLinks();
  const bool atStart = links.GetSize() > 0 && !kyrIsNullWorkID(links[0]);
  const bool atEnd = links.GetSize() > 1 && !kyrIsNullWorkID(links[1]);
  if (!atStart && !atEnd)
    return;
  const KyrArray<double, double>& thread = settings.m_referencePipe.m_values;
  const double length1 = thread.GetSize() > 1 ? thread[1] : 0.0;
  const double length2 = thread.GetSize() > 2 ? thread[2] : 0.0;
  SetNumber(tube, u"Thread1_On", atStart ? 1.0 : 0.0);
  SetNumber(tube, u"Thread2_On", atEnd ? 1.0 : 0.0);
  SetNumber(tube, u"Thread1_Length", length1);
  SetNumber(tube, u"Thread2_Length", length2);
}

bool IsFlared(int kind) { return kind == 4 || kind == 5; }

bool AllFinite(const KyrArray<KyGePoint3d>& points) {
  for (int i = 0; i < points.GetSize(); ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y) || !std::isfinite(points[i].z))
      return false;
  return true;
}

// An end the tube can be placed at: a finite point and a direction of unit length (a stored
// port may hold anything). The tube's frame is built on the start direction: one next to
// nothing in size, which normalising leaves as it is, makes a frame that turns the path into
// numbers that are not finite.
bool Placeable(const TubeEnd& end) {
  const KyGePoint3d& p = end.point;
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && end.direction.isUnitLength();
}

} // namespace

// A tube made for a run that does not get its part link is erased again: the next build would
// make a second one beside it.
namespace {
struct UnboundTube {
  PipePartPtr& tube;
  bool recorded = false;
  ~UnboundTube() {
    if (recorded || !tube || !gpKyObjManager)
      return;
    const kyrWorkID id = IdOf(tube);
    if (!kyrIsNullWorkID(id))
      gpKyObjManager->regenerateObject(id);
  }
};
} // namespace

namespace {

// The two-vertex path from start to end written, so that the tube can be bound at its start;
// the tube's origin after the binding is the start point from then on, and the engine reads the
// tube again for the path. False (traced) when the path is not stored, the binding fails or the
// tube cannot be read again: a tube is not bound on a path its store refused.
bool BindStart(IKyPartObject* tube, MObjPtr<CManipulationTools>& engine, TubeEnd& start, const TubeEnd& end) {
  engine->m_vertices.RemoveAll();
  PathVertex a, b;
  a.x = start.point.x, a.y = start.point.y, a.z = start.point.z;
  b.x = end.point.x, b.y = end.point.y, b.z = end.point.z;
  engine->m_vertices.Add(a);
  engine->m_vertices.Add(b);
  if (FAILED(engine->SavePath(kFromVertices, 0))) {
    TraceContinue(__LINE__);
    return false;
  }
  if (FAILED(Bind(tube, start.object, 0, nullptr))) {
    TraceContinue(__LINE__);
    return false;
  }
  KyGeVector3d direction, normal;
  tube->getPlacement(start.point, direction, normal);
  engine = OpenEngine(tube);
  if (!engine) {
    TraceContinue(__LINE__);
    return false;
  }
  engine->m_startPoint = start.point;
  engine->m_startDir = start.direction;
  engine->m_endPoint = end.point;
  return true;
}

// The end codes the path keeps: what the bindings gave, a flared end 8. False when the path
// reads back as not finite (it reaches farther from the tube's origin than its frame can hold:
// stored ports far beyond any model), or reads back as no path the store writes (its reader
// refuses it), or its store refuses the codes: such a tube is not kept, a flared end would be
// stored plain. A path that cannot be read again for another reason is traced and kept.
bool KeepEndCodes(IKyPartObject* tube, const TubeEnd& start, const TubeEnd& end) {
  MObjPtr<CManipulationTools> codes = OpenEngine(tube);
  if (!codes) {
    TraceContinue(__LINE__);
    return true;
  }
  const int startCode = IsFlared(start.kind) ? kFlaredEndCode : codes->m_startCode;
  const int endCode = IsFlared(end.kind) ? kFlaredEndCode : codes->m_endCode;
  if (FAILED(codes->LoadPath())) {
    if (FAILED(codes->m_loadFault.fault.code))
      return false;
    TraceContinue(__LINE__);
  } else if (!AllFinite(codes->m_points)) {
    return false;
  } else if (codes->m_startCode != startCode || codes->m_endCode != endCode) {
    codes->m_startCode = startCode;
    codes->m_endCode = endCode;
    if (FAILED(codes->SavePath(kFromVertices, 0)))
      return false;
  }
  return true;
}

// The pipeline's parameters of the tube's ends: threads (type 9) and flare lengths (type 4).
void SetEndParameters(IKyPartObject* tube, const PipelineSettings& settings, const TubeEnd& start, const TubeEnd& end) {
  if (settings.m_nPipelineType == 9)
    SetThreads(tube, settings);
  if (settings.m_nPipelineType == 4) {
    if (IsFlared(start.kind))
      SetNumber(tube, u"ExFlare1_Length", start.flare);
    if (IsFlared(end.kind))
      SetNumber(tube, u"ExFlare2_Length", end.flare);
  }
}

// The tube's id into what it ends at: the fitting element's port, or the route-end link.
void StoreTubeAtEnds(KyRouteManager& m, const PartLinkRecord& link, const TubeEnd& start, const TubeEnd& end) {
  const std::pair<const TubeEnd*, int> ends[2] = {{&start, link.m_nFirstPoint}, {&end, link.m_nLastPoint}};
  for (const auto& [at, pointId] : ends) {
    if (at->element && at->index >= 0 && at->index < 4) {
      RouteElement element;
      if (m.GetElement(pointId, element, true)) {
        element.m_ends[at->index].m_idObject = link.m_idTube;
        m.SetElement(pointId, element, true);
      }
    } else if (at->endLink >= 0) {
      RouteEndLink& endLink = m.GetFittingData().m_ports[at->endLink];
      if (!kyrIsNullWorkID(endLink.m_idPart))
        endLink.m_end.m_idObject = link.m_idTube;
    }
  }
}

// One BuildTubes call: how tubes attach at fittings (directly, or to the part of kind `before`
// at their ports), the route's id for the tubes, the run being built, and the runs left without
// a tube with why.
class RunTubeBuilder {
public:
  RunTubeBuilder(kyrCmdPiping& command, KyRouteManager& manager, bool direct, int before, const KyrStringW& routeId,
                 std::vector<BuildGap>& gaps)
      : m_command(command), m_manager(manager), m_direct(direct), m_before(before), m_routeId(routeId), m_gaps(gaps) {}

  // The run's tube, when the run has none yet and one can be made, bound, laid along the run and
  // recorded; else the run is kept among the gaps with why.
  void Build(const TubeRun& run);

private:
  bool ReadEnds(const TubeRun& run, TubeEnd& start, TubeEnd& end, KyrStringW& why);
  bool MakeTube(const TubeEnd& start, PipePartPtr& tube, KyrStringW& why);
  void Gap(const TubeRun& run, const KyrStringW& why);

  kyrCmdPiping& m_command;
  KyRouteManager& m_manager;
  const bool m_direct;
  const int m_before;
  const KyrStringW& m_routeId;
  std::vector<BuildGap>& m_gaps;
  std::vector<KyRoutePoint> m_points;
  std::vector<KyRouteSegment> m_segments;
};

void RunTubeBuilder::Gap(const TubeRun& run, const KyrStringW& why) {
  BuildGap gap;
  if (run.m_points.GetSize() > 0) {
    gap.firstPoint = run.m_points[0];
    gap.lastPoint = run.m_points[run.m_points.GetSize() - 1];
  }
  gap.segments.assign(run.m_segments.GetData(), run.m_segments.GetData() + run.m_segments.GetSize());
  gap.reason = why;
  m_gaps.push_back(std::move(gap));
}

void RunTubeBuilder::Build(const TubeRun& run) {
  TubeEnd start, end;
  KyrStringW why;
  if (!ReadEnds(run, start, end, why)) {
    Gap(run, why);
    return;
  }
  PartLinkRecord link;
  link.m_nFirstPoint = m_points.front().m_nId;
  link.m_nLastPoint = m_points.back().m_nId;
  link.m_nFirstSegment = m_segments.front().m_nId;
  link.m_nLastSegment = m_segments.back().m_nId;
  link.m_nFirstEnd = start.index;
  link.m_nLastEnd = end.index;
  const KyrStringW key = FormatPartLinkKey(link);
  if (m_manager.HasPartLink(key))
    return;

  // The path first: a run that has none gets no tube made for it.
  KyrArray<PathArcVertex> arcs;
  if (!RunArcs(m_points, m_segments, start.point, end.point, arcs, &why)) {
    TraceContinue(__LINE__);
    Gap(run, why);
    return;
  }
  PipePartPtr tube;
  UnboundTube guard{tube};
  if (!MakeTube(start, tube, why)) {
    Gap(run, why);
    return;
  }
  MObjPtr<CManipulationTools> engine = OpenEngine(tube);
  if (!engine) {
    TraceContinue(__LINE__);
    Gap(run, Reason(IDS_GAP_NO_PARAMETERS));
    return;
  }
  engine->m_startPoint = start.point;
  engine->m_startDir = start.direction;
  engine->m_endPoint = end.point;
  if (!kyrIsNullWorkID(start.object) && !BindStart(tube, engine, start, end)) {
    Gap(run, Reason(IDS_GAP_NOT_BOUND, link.m_nFirstPoint));
    return;
  }
  // The start bound to its part may have moved to the part's port: the path begins there.
  if (!RunArcs(m_points, m_segments, start.point, end.point, arcs, &why)) {
    TraceContinue(__LINE__);
    Gap(run, why);
    return;
  }
  if (const HRESULT stored = WriteArcs(*engine, arcs); FAILED(stored)) {
    TraceContinue(__LINE__);
    Gap(run, StoreReason(stored, *engine));
    return;
  }
  if (!kyrIsNullWorkID(end.object) && FAILED(Bind(tube, end.object, 1, &end.point))) {
    TraceContinue(__LINE__);
    Gap(run, Reason(IDS_GAP_NOT_BOUND, link.m_nLastPoint));
    return;
  }
  if (!KeepEndCodes(tube, start, end)) {
    TraceContinue(__LINE__);
    Gap(run, Reason(IDS_GAP_END_CODES));
    return;
  }
  SetEndParameters(tube, m_manager.GetPipelineSettings(), start, end);
  tube->fireScriptEvent(u"OnMakeParameters", nullptr, kAllParameters);
  tube->update(-1);
  // The tube as stored follows its run, or it is not kept: route and tube never disagree.
  if (!TubeFollowsRun(m_manager, tube, run, &why)) {
    TraceContinue(__LINE__);
    KyrStringW format, text;
    LoadResString(format, IDS_GAP_OFF_ROUTE);
    text.Format(format, static_cast<const WCHAR*>(why));
    Gap(run, text);
    return;
  }

  link.m_idTube = IdOf(tube);
  link.m_run = run;
  m_manager.AddPartLink(key, link);
  m_manager.AddPartLinkKey(link.m_idTube, key);
  guard.recorded = true;
  StoreTubeAtEnds(m_manager, link, start, end);
}

// The run's points and segments and where its tube would end on both sides; false, why said,
// for a run that gets no tube.
bool RunTubeBuilder::ReadEnds(const TubeRun& run, TubeEnd& start, TubeEnd& end, KyrStringW& why) {
  if (!ReadRun(m_manager, run, m_points, m_segments) || !Buildable(m_points, m_segments)) {
    TraceContinue(__LINE__);
    why = Reason(IDS_GAP_RUN_MISSING);
    return false;
  }
  if (!WorkOutEnd(m_manager, m_points.front(), m_segments.front(), m_direct, m_before, start, why) ||
      !WorkOutEnd(m_manager, m_points.back(), m_segments.back(), m_direct, m_before, end, why))
    return false;
  // Nothing is made for ends the tube cannot be placed at.
  if (!Placeable(start) || !Placeable(end)) {
    TraceContinue(__LINE__);
    why = Reason(IDS_GAP_END_NOT_PLACEABLE, Placeable(start) ? m_points.back().m_nId : m_points.front().m_nId);
    return false;
  }
  return true;
}

// The tube made at the start from the straight-tube template, given the route's id and
// committed; false (traced, why said) when it cannot be made or committed.
bool RunTubeBuilder::MakeTube(const TubeEnd& start, PipePartPtr& tube, KyrStringW& why) {
  if (!m_command.SetReferencePipeParameters(start.point, start.direction, tube)) {
    TraceContinue(__LINE__);
    why = Reason(IDS_GAP_NO_TEMPLATE);
    return false;
  }
  if (!m_routeId.IsEmpty()) {
    EntityParam route;
    route.SetName(u"widRoute");
    route.SetText(m_routeId);
    tube->setParam(route);
  }
  IKyObject* object = nullptr;
  tube->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object));
  const HRESULT hr = gpKyObjManager && object ? gpKyObjManager->updateObject(object, 0) : E_FAIL;
  if (object)
    object->Release();
  if (FAILED(hr)) {
    TraceContinue(__LINE__);
    why = Reason(IDS_GAP_NOT_COMMITTED);
    return false;
  }
  m_manager.GetHeader().m_dwFlags |= kPartsAdded;
  return true;
}

} // namespace

bool kyrCmdPiping::BuildTubeRuns() {
  m_buildGaps.clear();
  TubeRunArray runs;
  m_routeManager.CollectTubeRuns(runs);
  PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  int before = 0, after = 0;
  if (!GetElementPorts(settings, 1, before, after)) {
    // No tube in the pipeline's joints: every run that has none is named.
    std::unordered_set<int> linked;
    m_routeManager.CollectLinkedSegments(linked);
    for (int r = 0; r < runs.GetSize(); ++r) {
      const TubeRun& run = runs[r];
      if (std::any_of(run.m_segments.GetData(), run.m_segments.GetData() + run.m_segments.GetSize(),
                      [&](int id) { return linked.count(id) != 0; }))
        continue;
      BuildGap gap;
      gap.firstPoint = run.m_points.GetSize() ? run.m_points[0] : -1;
      gap.lastPoint = run.m_points.GetSize() ? run.m_points[run.m_points.GetSize() - 1] : -1;
      gap.segments.assign(run.m_segments.GetData(), run.m_segments.GetData() + run.m_segments.GetSize());
      gap.reason = Reason(IDS_GAP_NO_TUBE_KIND);
      m_buildGaps.push_back(std::move(gap));
    }
    return false;
  }
  const bool direct = IsMultiPortElement(before);
  KyrStringW routeId;
  if (IKyRouteEntity* entity = m_pRouteEntity)
    GuidToText(entity->getWorkId().id, routeId);
  RunTubeBuilder builder(*this, m_routeManager, direct, before, routeId, m_buildGaps);
  for (int r = 0; r < runs.GetSize(); ++r)
    builder.Build(runs[r]);
  return true;
}

bool kyrCmdPiping::BuildTubes() {
  // A build of tubes alone places no fitting: what it leaves out are its runs.
  m_buildFailedPoints.RemoveAll();
  m_buildFaults.clear();
  m_bareCorners.clear();
  const bool built = BuildTubeRuns();
  AccountForBuild();
  if (m_bReportBuild)
    ReportBuildGaps();
  return built;
}

bool kyrCmdPiping::BuildTubeRun(const KyrStringW& key, KyrStringW* why) {
  KyrStringW said;
  const auto fail = [&](const KyrStringW& reason) {
    if (why)
      *why = reason;
    return false;
  };
  PartLinkRecord link;
  if (!m_routeManager.FindPartLink(key, link) || kyrIsNullWorkID(link.m_idTube) || !gpKyObjManager)
    return fail(Reason(IDS_REPATH_TUBE_GONE));
  MObjPtr<IKyObject> object;
  if (FAILED(gpKyObjManager->getObject(object, link.m_idTube)) || !object)
    return fail(Reason(IDS_REPATH_TUBE_GONE));
  PipePartPtr tube(static_cast<IKyObject*>(object));
  if (!tube)
    return fail(Reason(IDS_REPATH_TUBE_GONE));
  if (link.m_run.m_points.GetSize() == 0 && !m_routeManager.ResolvePartLinkRun(link))
    return fail(Reason(IDS_GAP_RUN_MISSING));
  std::vector<KyRoutePoint> points;
  std::vector<KyRouteSegment> segments;
  if (!ReadRun(m_routeManager, link.m_run, points, segments) || !Buildable(points, segments))
    return fail(Reason(IDS_GAP_RUN_MISSING));

  TubeEnd start, end;
  PlainEnd(points.front(), segments.front(), start);
  PlainEnd(points.back(), segments.back(), end);
  if (points.front().m_dwFlags & kRepathEndFlags)
    StoreElementEnd(points.front().m_nId, segments.front().m_nId, start.point);
  if (points.back().m_dwFlags & kRepathEndFlags)
    StoreElementEnd(points.back().m_nId, segments.back().m_nId, end.point);
  if (!Placeable(start) || !Placeable(end))
    return fail(Reason(IDS_GAP_END_NOT_PLACEABLE, Placeable(start) ? points.back().m_nId : points.front().m_nId));

  // A run without a path leaves the tube as it is.
  KyrArray<PathArcVertex> arcs;
  if (!RunArcs(points, segments, start.point, end.point, arcs, &said))
    return fail(said);
  MObjPtr<CManipulationTools> engine = OpenEngine(tube);
  if (!engine)
    return fail(Reason(IDS_GAP_NO_PARAMETERS));
  // A stored path the store would not write is not re-pathed over unseen: the box says why.
  if (FAILED(engine->LoadPath())) {
    if (FAILED(engine->m_loadFault.fault.code))
      engine->ShowStoredPathRefusal();
    return fail(Reason(IDS_REPATH_STORED_PATH));
  }
  // The codes the tube's ends had before: a flared end stays flared. They are written with the
  // path, in one store.
  const int startCode = engine->m_startCode;
  const int endCode = engine->m_endCode;
  // Where the tube stood, for a path its store refuses: the tube keeps its earlier path.
  KyGePoint3d oldOrigin;
  KyGeVector3d oldDirection, oldNormal;
  EntityParamArray oldParams;
  tube->getPlacement(oldOrigin, oldDirection, oldNormal);
  tube->getParameters(oldParams, 0);
  const auto restore = [&] {
    tube->setPlacement(oldOrigin, oldDirection, oldNormal);
    for (const WCHAR* name : {u"pntEnd", u"vecEnd"})
      if (EntityParam old; oldParams.Lookup(name, old))
        tube->setParam(old);
  };

  tube->writeEnabled(0);
  const KyGeVector3d normal = start.direction.perpVector();
  tube->setPlacement(start.point, start.direction, normal);
  SetPoint(tube, u"pntEnd", end.point);
  SetVector(tube, u"vecEnd", end.direction);

  engine->m_startPoint = start.point;
  engine->m_startDir = start.direction;
  engine->m_endPoint = end.point;
  engine->ClearPath();
  engine->SetupCoordinateSystem();
  engine->m_startCode = startCode;
  engine->m_endCode = endCode;
  if (const HRESULT stored = WriteArcs(*engine, arcs); FAILED(stored)) {
    restore();
    engine->ShowPathRefusal(stored);
    return fail(StoreReason(stored, *engine));
  }
  tube->getFlags() |= kTubeChanged;

  const PipelineSettings& settings = m_routeManager.GetPipelineSettings();
  if (settings.m_nPipelineType == 9)
    SetThreads(tube, settings);
  DWORD& flags = tube->getFlags();
  flags |= kTubeChanged;
  const bool regenerating = (flags & kRegenerating) != 0;
  flags &= ~kRegenerating;
  tube->fireScriptEvent(u"OnMakeParameters", nullptr, kAllParameters);
  tube->update(-1);
  if (regenerating)
    tube->getFlags() |= kRegenerating;
  return true;
}
