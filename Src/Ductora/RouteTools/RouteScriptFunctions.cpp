#include "RouteTools/RouteScriptFunctions.h"

#include "DuctoraModule.h"
#include "PipeTools/PipeTools.h"
#include "RouteObj/RoutingCommandAccess.h"
#include "RouteTypes/RouteRecordUtils.h"
#include "RouteTools/PendingPipeChange.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyPartObject.h>
#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cmath>
#include <limits>
#include <memory>

PendingPipeChangeArray& PendingPipeChanges() {
  static PendingPipeChangeArray changes;
  return changes;
}

namespace {

const char kSource[] = "Src/Ductora/RouteTools";
constexpr double kTol = 1e-4;
constexpr DWORD kEndsComputed = 0x2000;
constexpr DWORD kParametersChanged = 0x2001;
constexpr DWORD kEndsMoved = 0x2003;

void TraceError(int line) { KyrTraceW(u"ERRRET : ", KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, kSource, line); }

// A number argument as the integer it stands for; anything out of range is -1, which is no
// joint kind.
int Truncated(double value) {
  if (!std::isfinite(value) || value <= std::numeric_limits<int>::min() - 1.0 ||
      value >= std::numeric_limits<int>::max() + 1.0)
    return -1;
  return static_cast<int>(value);
}

bool Differs(double a, double b) { return IsNotEqualTol(a, b, kTol); }
bool Differs(const KyGePoint3d& a, const KyGePoint3d& b) {
  return Differs(a.x, b.x) || Differs(a.y, b.y) || Differs(a.z, b.z);
}
bool Differs(const KyGeVector3d& a, const KyGeVector3d& b) {
  return Differs(a.x, b.x) || Differs(a.y, b.y) || Differs(a.z, b.z);
}

// The part of that id when it is a pipe part of a route; null otherwise.
PipePartPtr RoutePipePart(const kyrWorkID& id) {
  if (kyrIsNullWorkID(id) || !gpKyObjManager)
    return PipePartPtr();
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  PipePartPtr part(static_cast<IKyObject*>(object));
  ULONGLONG type = 0;
  if (!part || FAILED(part->getPartType(&type)) || type != kRoutePipePartType)
    return PipePartPtr();
  return part;
}

// The named values of a pipe part that the functions read.
struct PipeValues {
  KyrNamedValueList params;
  KyrStringW route;
  int pipelineType = 0;
  int tubeType = 0;
  int series = 0;
  double dn = 0.0;
  double wall = 0.0;
  double d = 0.0;
  double passage = 0.0;
  EntityParam wp1, wp2;
};

bool ReadPipeValues(IKyPartObject* part, PipeValues& v) {
  if (FAILED(part->getParams(v.params, 1)))
    return false;
  EntityParam p;
  const auto number = [&](const WCHAR* name, double& out) {
    if (!v.params.Lookup(name, p))
      return false;
    out = p.m_dValue;
    return true;
  };
  double type = 0.0, tubeType = 0.0, series = 0.0;
  if (!v.params.Lookup(u"widRoute", p))
    return false;
  v.route = p.m_strText;
  if (!v.params.Lookup(u"uidReferencePipe", p) || !number(u"PipelineType", type) || !number(u"Tube_Type", tubeType) ||
      !number(u"Tube_Series", series) || !number(u"Dn", v.dn) || !number(u"s", v.wall) || !number(u"D", v.d) ||
      !number(u"Passage", v.passage) || !v.params.Lookup(u"pntEnd", p) || !v.params.Lookup(u"vecEnd", p) ||
      !v.params.Lookup(u"WP1", v.wp1) || !v.params.Lookup(u"WP2", v.wp2))
    return false;
  v.pipelineType = Truncated(type);
  v.tubeType = Truncated(tubeType);
  v.series = Truncated(series);
  return true;
}

// The id the "widRoute" text names; the null id for a text that names none.
kyrWorkID RouteIdOf(const KyrStringW& text) {
  kyrWorkID id;
  if (text.IsEmpty() || !id.fromString(text))
    id.setNull();
  return id;
}

// The stored parameter of that name with a new number, point or vector.
HRESULT WriteNumber(IKyPartObject* part, const KyrNamedValueList& params, const WCHAR* name, double value) {
  EntityParam param;
  if (!params.Lookup(name, param))
    param.SetName(name);
  param.SetDouble(value);
  return part->setParam(param);
}

HRESULT WritePointAndVector(IKyPartObject* part, const KyrNamedValueList& params, const WCHAR* pointName,
                            const KyGePoint3d& point, const WCHAR* vectorName, const KyGeVector3d& vector) {
  EntityParam param;
  if (!params.Lookup(pointName, param))
    param.SetName(pointName);
  param.SetPoint(point);
  HRESULT hr = part->setParam(param);
  if (FAILED(hr))
    return hr;
  EntityParam direction;
  if (!params.Lookup(vectorName, direction))
    direction.SetName(vectorName);
  direction.m_vector = vector;
  direction.m_nType = KYRPARAM_VECTOR;
  return part->setParam(direction);
}

// The new sizes a change takes from the catalogue tube, worked out before anything is
// written.
struct TubeSizes {
  KyrStringW name;
  double dn = 0.0;
  double wall = 0.0;
  double d = 0.0;
  double passage = 0.0;
};

// The catalogue key of the part's reference pipe: the number the route builder wrote into
// "uidReferencePipe" (the tube type's database id, bit for bit); none for any other value.
bool ReferencePipeKey(const KyrNamedValueList& params, DbId& key) {
  EntityParam p;
  if (!params.Lookup(u"uidReferencePipe", p) || p.m_nType != KYRPARAM_NUMBER)
    return false;
  key.SetFromDouble(p.m_dValue);
  return true;
}

// The template part made for the look-up leaves the document again.
void EraseTemplate(IKyPartObject* part) {
  if (!part || !gpKyObjManager)
    return;
  IKyObject* object = nullptr;
  if (SUCCEEDED(part->QueryInterface(IID_IKyObject, reinterpret_cast<void**>(&object))) && object) {
    gpKyObjManager->eraseObject(object);
    object->Release();
  }
}

// Looks the tube up in the catalogue with the requested sizes (the reference pipe's element
// made with the part's pipeline type, tube type and series) and runs the tests of a size
// change: the tube's "B", "s" and "Passage" must be what was asked for (for joint kind 4 the
// ring test of the requested Dn and s against the tube's "B" and "s" stands in for the first
// two). The outer diameter comes from the tube's "D" or, without one, from the command.
bool CheckTube(RoutingCommandAccess& command, const PipeValues& v, double dn, double wall, double passage, bool dnAsked,
               bool wallAsked, bool passageAsked, TubeSizes& out) {
  DbId key;
  if (!ReferencePipeKey(v.params, key))
    return false;
  MObjPtr<IDBElement> element;
  PipePartPtr templ;
  EntityParamArray tube;
  double foundDn = dn, foundWall = wall, foundPassage = passage;
  const bool found = command.ReadTubeTypeParameters(key, element, templ, v.pipelineType, v.tubeType, v.series, foundDn,
                                                    foundWall, foundPassage, tube);
  EraseTemplate(templ);
  if (!found)
    return false;
  EntityParam p;
  if (!tube.Lookup(u"B", p) || !tube.Lookup(u"s", p) || !tube.Lookup(u"Passage", p))
    return false;
  out.dn = foundDn;
  out.wall = foundWall;
  out.passage = foundPassage;
  out.name = tube.Lookup(u"strTheName", p) ? p.m_strText : KyrStringW();
  out.d = tube.Lookup(u"D", p) ? p.m_dValue : command.GetTubeDiameter(v.pipelineType, out.dn);
  if (v.pipelineType == 4) {
    if (!TubeWallsOverlap(dn, wall, out.dn, out.wall))
      return false;
  } else {
    if (dnAsked && Differs(out.dn, dn))
      return false;
    if (wallAsked && Differs(out.wall, wall))
      return false;
  }
  return !(passageAsked && Differs(out.passage, passage));
}

HRESULT WriteSizes(IKyPartObject* part, const PipeValues& v, const TubeSizes& sizes) {
  HRESULT hr = WriteNumber(part, v.params, u"Dn", sizes.dn);
  if (SUCCEEDED(hr))
    hr = WriteNumber(part, v.params, u"s", sizes.wall);
  if (SUCCEEDED(hr))
    hr = WriteNumber(part, v.params, u"D", sizes.d);
  if (SUCCEEDED(hr))
    hr = WriteNumber(part, v.params, u"Passage", sizes.passage);
  if (SUCCEEDED(hr))
    hr = part->setPartName(sizes.name);
  if (SUCCEEDED(hr))
    part->getFlags() |= kParametersChanged;
  return hr;
}

// The pipe's path ends for the new work points: inside the fittings for the external-cone
// kinds, else the work points themselves.
void PathEnds(int kind, double d, double wall, KyGePoint3d& first, const KyGeVector3d& firstDir, KyGePoint3d& second,
              const KyGeVector3d& secondDir) {
  const double shift = ExternalConeShift(kind, d, wall);
  first -= firstDir * shift;
  second -= secondDir * shift;
}

// The pipe engine on the part, its coordinate system and parameters read.
HRESULT OpenPipeTools(IKyPartObject* part, MObjPtr<CManipulationTools>& tools) {
  tools.Attach(new CManipulationTools(part));
  if (!tools || !tools->m_pPipe || tools->m_version == -1)
    return E_FAIL;
  HRESULT hr = tools->SetupCoordinateSystem();
  if (SUCCEEDED(hr))
    hr = tools->ReadPipeParameters(0.0, 0.0, 0.0);
  return hr;
}

// The route entity id the command edits; the null id for a command without an entity.
kyrWorkID CommandRouteId(RoutingCommandAccess& command) {
  IKyRouteEntity* entity = command.RouteEntity();
  return entity ? entity->getWorkId() : kyrWorkID();
}

} // namespace

double ExternalConeShift(int kind, double d, double wall) {
  if (kind != 1 && kind != 3)
    return 0.0;
  const double degree = std::acos(-1.0) / 180.0;
  return (d - std::sin(57.0 * degree) * 1.54 * wall) * 0.5 * std::tan(53.0 * degree);
}

int URP_ChangeParametersEx(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (kyrIsNullWorkID(object) || argc < 7 || !args)
    return -1;
  PipePartPtr part = RoutePipePart(object);
  if (!part)
    return -1;
  PipeValues v;
  if (!ReadPipeValues(part, v))
    return -1;
  const double dn = args[4].m_dValue, wall = args[5].m_dValue, passage = args[6].m_dValue;
  const bool dnAsked = Differs(dn, v.dn), passageAsked = Differs(passage, v.passage);
  const bool sizeChanged = dnAsked || passageAsked || Differs(wall, v.wall);
  const bool wallAsked = Differs(wall, v.wall);
  const bool firstMoved = Differs(args[0].m_point, v.wp1.m_point) || Differs(args[1].m_vector, v.wp1.m_vector);
  const bool secondMoved = Differs(args[2].m_point, v.wp2.m_point) || Differs(args[3].m_vector, v.wp2.m_vector);
  if (!sizeChanged && !firstMoved && !secondMoved)
    return 1;

  // Every test runs before the first value is written: a refusal leaves the part as it was.
  KyGePoint3d first = args[0].m_point, second = args[2].m_point;
  const KyGeVector3d firstDir = args[1].m_vector, secondDir = args[3].m_vector;
  TubeSizes sizes;
  if (gpActiveRoutingCommand) {
    const std::unique_ptr<RoutingCommandAccess> command = AccessRoutingCommand(*gpActiveRoutingCommand);
    if (!command || !(CommandRouteId(*command) == RouteIdOf(v.route)))
      return -1;
    if (sizeChanged) {
      double askedDn = dn, askedWall = wall;
      if (v.pipelineType == 4) {
        const PipelineSettings& settings = command->RouteManager().GetPipelineSettings();
        askedDn = settings.m_dDiameter;
        askedWall = settings.m_dWall;
      }
      if (!CheckTube(*command, v, askedDn, askedWall, passage, dnAsked, wallAsked, passageAsked, sizes))
        return -1;
    }
    if (firstMoved || secondMoved) {
      // The ends lie inside the fittings by the sizes the part is to have.
      PathEnds(v.pipelineType, sizeChanged ? sizes.d : v.d, sizeChanged ? sizes.wall : v.wall, first, firstDir, second,
               secondDir);
      MObjPtr<CManipulationTools> tools;
      if (FAILED(OpenPipeTools(part, tools)) ||
          FAILED(tools->MovePathEnds(firstMoved, first, firstDir, secondMoved, second))) {
        TraceError(__LINE__);
        return -1;
      }
      if (firstMoved) {
        KyGePoint3d point;
        KyGeVector3d direction, normal;
        part->getPlacement(point, direction, normal);
        if (FAILED(part->setPlacement(first, firstDir, normal))) {
          TraceError(__LINE__);
          return -1;
        }
      }
      if (secondMoved && FAILED(WritePointAndVector(part, v.params, u"pntEnd", second, u"vecEnd", secondDir))) {
        TraceError(__LINE__);
        return -1;
      }
      part->getFlags() |= kEndsMoved;
    }
    if (sizeChanged && FAILED(WriteSizes(part, v, sizes))) {
      TraceError(__LINE__);
      return -1;
    }
    return 1;
  }

  if (sizeChanged) {
    std::unique_ptr<RoutingCommandAccess> command = NewRoutingCommand();
    if (!command || !CheckTube(*command, v, dn, wall, passage, dnAsked, wallAsked, passageAsked, sizes))
      return -1;
    // A tube of joint kind 4 that the part's own sizes fit already is no change of size.
    if (v.pipelineType == 4 && !firstMoved && !secondMoved && TubeWallsOverlap(v.dn, v.wall, sizes.dn, sizes.wall))
      return -1;
  }
  PendingPipeChange change;
  change.m_idRoute = RouteIdOf(v.route);
  change.m_idPart = object;
  change.m_nFlags = (sizeChanged ? KYRPIPE_CHANGED_SIZE : 0) | (firstMoved ? KYRPIPE_MOVED_FIRST : 0) |
                    (secondMoved ? KYRPIPE_MOVED_SECOND : 0);
  change.m_dDiameter = sizeChanged ? sizes.dn : v.dn;
  change.m_dWall = sizeChanged ? sizes.wall : v.wall;
  change.m_dPassage = sizeChanged ? sizes.passage : v.passage;
  PathEnds(v.pipelineType, sizeChanged ? sizes.d : v.d, sizeChanged ? sizes.wall : v.wall, first, firstDir, second,
           secondDir);
  change.m_firstPoint = first;
  change.m_firstDirection = firstDir;
  change.m_secondPoint = second;
  change.m_secondDirection = secondDir;
  if (sizeChanged && FAILED(WriteSizes(part, v, sizes))) {
    TraceError(__LINE__);
    return -1;
  }
  QueueRouteChange(PendingPipeChanges(), change);
  return 1;
}

int URP_MakeParameters(int, EntityParam*, const kyrWorkID& object, void*) {
  PipePartPtr part = RoutePipePart(object);
  if (!part)
    return -1;
  if (part->getExData().GetSize() == 0)
    return 0;
  MObjPtr<CManipulationTools> tools;
  KyGePoint3d end;
  KyGeVector3d direction;
  double length = 0.0;
  if (FAILED(OpenPipeTools(part, tools)) || FAILED(tools->GetTubeEndAndLength(end, direction, length))) {
    // A stored path the store would not write gives no end and no length: its reader says why.
    if (tools && FAILED(tools->m_loadFault.fault.code))
      tools->ShowStoredPathRefusal();
    TraceError(__LINE__);
    return -1;
  }
  KyrNamedValueList params;
  part->getParams(params, 1);
  if (FAILED(WritePointAndVector(part, params, u"pntEnd", end, u"vecEnd", direction)) ||
      FAILED(WriteNumber(part, params, u"rPipeLen", length))) {
    TraceError(__LINE__);
    return -1;
  }
  part->getFlags() |= kEndsComputed;
  return 1;
}

int URP_IsExternalCone(int argc, EntityParam* args, const kyrWorkID&, void*) {
  if (argc != 1 || !args)
    return 0;
  const int kind = Truncated(args[0].m_dValue);
  return kind == 1 || kind == 3 ? 1 : 0;
}

int URP_ModifyRoute(int, EntityParam*, const kyrWorkID& object, void*) {
  if (gpActiveRoutingCommand)
    return 0;
  PipePartPtr part = RoutePipePart(object);
  if (!part)
    return -1;
  KyrNamedValueList params;
  EntityParam route;
  if (FAILED(part->getParams(params, 1)) || !params.Lookup(u"widRoute", route))
    return -1;
  const kyrWorkID id = RouteIdOf(route.m_strText);
  if (kyrIsNullWorkID(id))
    return -1;
  // The record reaches the "route" handler by its registered handle, never by its address.
  RouteStartRecord start;
  start.m_nMode = 1;
  start.m_idEntity = id;
  const LONGLONG handle = RegisterRouteStartRecord(&start);
  KYRVariant argument;
  argument.SetInt64(handle);
  RunRouteCommand(&argument);
  UnregisterRouteStartRecord(handle);
  part->getFlags() |= kParametersChanged;
  return 1;
}
