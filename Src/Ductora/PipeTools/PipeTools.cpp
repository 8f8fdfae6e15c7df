// The pipe engine: binding, parameters, coordinate system, end codes and fitting ports.
#include "PipeTools/PipeTools.h"

#include <KyrDebug.h>
#include <KyrTolerance.h>

#include <cmath>
#include <numbers>

#include "PipeSettings.h"
#include "PipeVocabulary.h"
#include "PipeTools/PipeGeometry.h"

namespace {

// __FILE__ expands here, so the helper suits this file alone; the line has to come from the
// caller's own __LINE__.
void Trace(const char* text, int line) {
  KyrTraceA(text, KYR_TRACE_ERROR_FLAGS, KYR_TRACE_ERROR_COLOR, __FILE__, line);
}

double Deg(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Each component within 1e-4.
bool SameDirection(const KyGeVector3d& a, const KyGeVector3d& b) {
  // Length counts as well as direction: (0, 0, 2) does not match (0, 0, 1), so unit vectors are
  // expected.
  return IsNearlyEqual(a.x, b.x, 1e-4) && IsNearlyEqual(a.y, b.y, 1e-4) && IsNearlyEqual(a.z, b.z, 1e-4);
}

// Infinity would pass the comparison alone, so the finite test is needed; NaN fails both.
bool IsFiniteNonNegative(double v) { return std::isfinite(v) && v >= 0.0; }

bool Contains(const KyrStringW& text, const WCHAR* part) { return text.Find(part) >= 0; }

// A text parameter; false when it is missing.
bool GetText(const EntityParamArray& params, const WCHAR* name, KyrStringW& text) {
  EntityParam param;
  // On a miss the caller's text stays as it was. The parameter's type is not looked at.
  if (!params.Lookup(name, param))
    return false;
  text = param.m_strText;
  return true;
}

// A missing parameter leaves value untouched, and callers use that for defaults: kitSelected stays
// -1.0 in ReadFittingPort. The type is not tested, so a parameter holding a text still yields its
// m_dValue; FindSizeNotNumber is the method that tells the two apart.
bool GetNumber(const EntityParamArray& params, const WCHAR* name, double& value) {
  EntityParam param;
  if (!params.Lookup(name, param))
    return false;
  value = param.m_dValue;
  return true;
}

} // namespace

// Works from half the difference of the two diameters and fixed angles; scale enters the inset
// alone. For diameter 20, cone 26, wall 2 and scale 1 the half difference is 3: slant 3 / sin 33 =
// 5.51, shoulder 0.84, length 3 / tan 33 + 0.84 = 5.46 and inset 15.54. Equal diameters give slant
// 0 and a length of just the shoulder.
ConeEndGeometry ComputeConeEndGeometry(double diameter, double coneDiameter, double wall, double scale) {
  ConeEndGeometry g;
  g.inset =
      (coneDiameter - std::sin(Deg(57.0)) * 1.54 * wall) * 0.5 * std::sin(Deg(53.0)) / std::cos(Deg(53.0)) * scale;
  g.shoulder = std::cos(Deg(57.0)) * 0.77 * wall;
  g.slant = (coneDiameter - diameter) * 0.5 / std::sin(Deg(33.0));
  g.length = (coneDiameter - diameter) * 0.5 / std::tan(Deg(33.0)) + g.shoulder;
  return g;
}

// ---------------------------------------------------------------------------------
// Construction

CManipulationTools::CManipulationTools(IUnknown* pipe) {
  // The plug-in's own export: nothing is looked up or loaded by file name, so no other
  // library of that name can stand in for it.
  IDuctoraExDataManager* manager = nullptr;
  CreateIExDataManager(&manager);
  m_pExDataMgr.Attach(manager);

  m_pPipe = pipe;
  if (!m_pPipe)
    return;
  m_pPipe->getParams(m_params, 1);

  KyrArray<BYTE>& data = m_pPipe->getExData();
  // A stored block decides the version by itself. When it cannot be bound or read, the constructor
  // returns with m_version at its initial value and does not fall back on the host's default
  // below.
  if (data.GetSize() > 0) {
    if (!m_pExDataMgr)
      return;
    BYTE* bytes = data.GetData();
    if (FAILED(m_pExDataMgr->SetExDataPtr(&bytes, -1, static_cast<size_t>(data.GetSize())))) {
      Trace("m_pExDataMgr->SetExDataPtr failed!", __LINE__);
      return;
    }
    // Read into a local, so m_version changes only after the call has succeeded.
    int version = -1;
    if (m_pExDataMgr->GetVersion(&version) != S_OK) {
      Trace("m_pExDataMgr->GetVersion failed!", __LINE__);
      return;
    }
    m_version = version;
    return;
  }
  if (!gpKyContext)
    return;
  // With no stored block the host type gives the version; a type not listed here leaves m_version
  // at its initial value.
  const int hostType = gpKyContext->getHostType();
  if (hostType == 0x1000 || hostType == 0x4000) {
    m_version = 3;
  } else if (hostType == 0x2000) {
    // Without the native gate the host is taken as a current one.
    const DWORD native = gpKyNativeGate ? gpKyNativeGate->getNativeVersion() : 0x0B000000;
    m_version = native < 0x0B000000 ? 2 : 4;
  }
}

CManipulationTools::~CManipulationTools() { ClearPath(); }

// Host kind 16 is enough by itself, while kind 1 counts only together with host type 0x2000. The
// answer selects how SetupCoordinateSystem builds its matrices and whether ComputeEndCodes looks
// at up and down directions.
bool CManipulationTools::Is3DHost() const {
  if (!gpKyContext)
    return false;
  const int kind = gpKyContext->getHostKind();
  return (kind == 1 && gpKyContext->getHostType() == 0x2000) || kind == 16;
}

// Depends on m_pipeKind and m_pipelineType, so it answers for the pipe only after
// ReadPipeParameters has committed both.
bool CManipulationTools::IsConePipe() const {
  return m_pipeKind == PIPE_KIND_EXTERNAL_CONE ||
         (m_pipeKind == PIPE_KIND_ROUTE_REFERENCE && (m_pipelineType == 1 || m_pipelineType == 3));
}

// ---------------------------------------------------------------------------------
// Parameters

namespace {

// The pipe's kind from its parameters and name; PIPE_KIND_UNKNOWN for none of the known.
int PipeKindOf(const KyrNamedValueList& params, const KyrStringW& name) {
  int dummy;
  // Tested before the names: a pipe that holds all four reference parameters is a route reference
  // whatever it is called. The index itself is not used.
  if (params.FindIndex(kPrmReferencePipe, dummy) && params.FindIndex(kPrmRefPipeName, dummy) &&
      params.FindIndex(kPrmRefPipeType, dummy) && params.FindIndex(kPrmRefPipeSubType, dummy))
    return PIPE_KIND_ROUTE_REFERENCE;
  if (name == kTypePipeWithExternalCone)
    return PIPE_KIND_EXTERNAL_CONE;
  if (name == kTypePipeWithInternalCone)
    return PIPE_KIND_INTERNAL_CONE;
  if (name == kTypePipeVOSS)
    return PIPE_KIND_VOSS;
  return PIPE_KIND_UNKNOWN;
}

// The sizes a pipe of the kind holds; false when a required one is missing.
bool ReadSizeParams(const KyrNamedValueList& params, int kind, double& diameter, double& wall, double& cone,
                    double& pipelineType, KyrStringW& series) {
  // Values the kind does not have are left unwritten, and each chain stops at the first missing
  // parameter, so callers set every output to a default beforehand.
  switch (kind) {
  case PIPE_KIND_EXTERNAL_CONE:
    return GetNumber(params, kPrmDn, diameter) && GetNumber(params, kPrmWallW, wall) &&
           GetNumber(params, kPrmDiameterR, cone);
  case PIPE_KIND_INTERNAL_CONE: return GetNumber(params, kPrmDn, diameter) && GetNumber(params, kPrmWallW, wall);
  case PIPE_KIND_VOSS:
    return GetNumber(params, kPrmTubeDiameter, diameter) && GetNumber(params, kPrmWallS, wall) &&
           GetText(params, kPrmSeries, series);
  default: { // route reference pipe
    const bool ok = GetNumber(params, kPrmDnPlain, diameter) && GetNumber(params, kPrmWallS, wall) &&
                    GetNumber(params, kPrmPipelineType, pipelineType);
    // The cone diameter is optional for this kind: its result is ignored and a missing one leaves
    // the caller's value, 0.0 in the callers here.
    GetNumber(params, kPrmDiameterD, cone);
    return ok;
  }
  }
}

} // namespace

// Reads the pipe afresh instead of m_params and changes nothing in the engine. On false an output
// may still have been written: with the diameter present and the wall missing, diameter already
// holds the new value.
bool CManipulationTools::ReadNominalSizes(double& diameter, double& wall) const {
  KyrNamedValueList params;
  KyrStringW name, series;
  if (!m_pPipe || FAILED(m_pPipe->getParams(params, 1)) || !GetText(params, kPrmTheName, name))
    return false;
  const int kind = PipeKindOf(params, name);
  double cone = 0.0, pipelineType = 0.0;
  return kind != PIPE_KIND_UNKNOWN && ReadSizeParams(params, kind, diameter, wall, cone, pipelineType, series);
}

// True means a size is unusable and name says which. False covers both a pipe with two numeric
// sizes and one whose parameters or kind cannot be determined, so it does not prove the sizes
// usable.
bool CManipulationTools::FindSizeNotNumber(KyrStringW& name, EntityParam& held, bool& missing) const {
  missing = false;
  KyrNamedValueList params;
  KyrStringW pipeName;
  if (!m_pPipe || FAILED(m_pPipe->getParams(params, 1)) || !GetText(params, kPrmTheName, pipeName))
    return false;
  // The diameter and wall ReadSizeParams reads for each kind.
  const WCHAR* names[2] = {kPrmDnPlain, kPrmWallS};
  switch (PipeKindOf(params, pipeName)) {
  case PIPE_KIND_UNKNOWN: return false;
  case PIPE_KIND_EXTERNAL_CONE:
  case PIPE_KIND_INTERNAL_CONE:
    names[0] = kPrmDn;
    names[1] = kPrmWallW;
    break;
  // Only the diameter's name differs from the defaults above; the wall of this kind is kPrmWallS
  // as well.
  case PIPE_KIND_VOSS: names[0] = kPrmTubeDiameter; break;
  default: break;
  }
  // The diameter comes first, so when both sizes are unusable the diameter is the one reported.
  for (const WCHAR* size : names) {
    if (!params.Lookup(size, held)) {
      // A size the pipe does not hold at all is as unusable as one that holds a text.
      name = size;
      missing = true;
      return true;
    }
    if (held.m_nType != KYRPARAM_NUMBER) {
      name = size;
      return true;
    }
  }
  return false;
}

// The three arguments override the pipe's own sizes, and a value within 1e-4 of zero means no
// override. The commit block takes over the accepted values and then derives the cone geometry,
// the minimum lengths and the end codes from them.
HRESULT CManipulationTools::ReadPipeParameters(double diameter, double coneDiameter, double wall) {
  if (!m_pPipe)
    return E_POINTER;
  // Everything is read into locals first: a failure leaves the engine as it was.
  KyrNamedValueList params;
  ERRRET(m_pPipe->getParams(params, 1));

  KyrStringW name, type, subType, series;
  if (!GetText(params, kPrmTheName, name) || !GetText(params, kPrmTheType, type) ||
      !GetText(params, kPrmTheSubType, subType))
    return E_FAIL;

  const int kind = PipeKindOf(params, name);
  if (kind == PIPE_KIND_UNKNOWN) {
    Trace(kUnknownPipeTypeText, __LINE__);
    return E_FAIL;
  }

  KyGePoint3d startPoint;
  KyGeVector3d startDir, normal;
  ERRRET(m_pPipe->getPlacement(startPoint, startDir, normal));
  EntityParam endPoint, endDir;
  if (!params.Lookup(kPrmPipeEnd, endPoint) || !params.Lookup(kPrmEndVector, endDir))
    return E_FAIL;

  // Starting from the current links lets a pipe without link entries keep what the engine already
  // had, such as an end link set by ReadFittingPort.
  kyrWorkID startLink = m_startLink, endLink = m_endLink;
  const kyrWorkIDArray& links = m_pPipe->getLinks();
  if (links.GetSize() > 0)
    startLink = links[0];
  if (links.GetSize() > 1)
    endLink = links[1];

  double pipeDiameter = 0.0, pipeWall = 0.0, pipeCone = 0.0, pipelineType = 0.0;
  if (!ReadSizeParams(params, kind, pipeDiameter, pipeWall, pipeCone, pipelineType, series))
    return E_FAIL;

  // Keeps the pipe's own diameter beside the one in use. With 20 stored, an argument of 25 gives
  // m_diameter 25, m_storedDiameter 20 and the changed flag 1; 20.00005 is within the tolerance
  // and leaves 20 and 0.
  const double stored = pipeDiameter;
  BYTE changed = 0;
  if (!IsNearlyEqual(diameter, 0.0, 1e-4) && !IsNearlyEqual(diameter, pipeDiameter, 1e-4)) {
    pipeDiameter = diameter;
    changed = 1;
  }
  if (!IsNearlyEqual(coneDiameter, 0.0, 1e-4))
    pipeCone = coneDiameter;
  if (!IsNearlyEqual(wall, 0.0, 1e-4))
    pipeWall = wall;

  // Sizes that would make every derived length meaningless are refused here, before any
  // of them reaches the path or the drawing.
  const double scale = m_pPipe->getScale();
  if (!IsFiniteNonNegative(pipeDiameter) || !IsFiniteNonNegative(pipeWall) || !IsFiniteNonNegative(pipeCone) ||
      !std::isfinite(scale) || !(scale > 0.0)) {
    Trace("Bad pipe diameter, wall or scale!", __LINE__);
    return E_FAIL;
  }

  // The view mode, and the new view name when the old one only has the short form.
  KyrStringW view;
  m_pPipe->getViewName(view);
  int viewMode = m_viewMode;
  // Full names are tested before the short forms, so a view that already has a full name is not
  // renamed. A name that matches none keeps the current mode.
  const WCHAR* rename = nullptr;
  if (Contains(view, u"Front"))
    viewMode = 0;
  else if (Contains(view, u"Section view"))
    viewMode = 1;
  else if (Contains(view, u"Fill"))
    viewMode = 2;
  else if (Contains(view, u"V-"))
    viewMode = 0, rename = u"Front";
  else if (Contains(view, u"S-"))
    viewMode = 1, rename = u"Section view";
  else if (Contains(view, u"F-"))
    viewMode = 2, rename = u"Fill";

  // ---- Commit ----
  m_params = params;
  m_pipeName = name;
  m_pipeType = type;
  m_pipeSubType = subType;
  m_pipeKind = kind;
  // Other kinds read no series, so the member keeps its earlier value for them.
  if (kind == PIPE_KIND_VOSS)
    m_pipeSeries = series;
  m_startPoint = startPoint;
  m_startDir = startDir;
  m_endPoint = endPoint.m_point;
  m_endDir = endDir.m_vector;
  m_startLink = startLink;
  m_endLink = endLink;
  m_pipelineType = kind == PIPE_KIND_ROUTE_REFERENCE ? static_cast<int>(pipelineType) : 0;
  m_diameter = pipeDiameter;
  m_storedDiameter = stored;
  m_diameterChanged = changed;
  m_wall = pipeWall;
  m_coneDiameter = pipeCone;
  // IsConePipe reads the kind and pipeline type, so this test has to follow their assignment
  // above.
  if (IsConePipe()) {
    const ConeEndGeometry cone = ComputeConeEndGeometry(m_diameter, m_coneDiameter, m_wall, scale);
    m_coneInset = cone.inset;
    m_coneShoulder = cone.shoulder;
    m_coneSlant = cone.slant;
    m_coneLength = cone.length;
  } else {
    // Zeroing also drops a cone diameter passed as an argument. With m_coneInset at 0,
    // ReadFittingPort leaves the port point on the fitting's working point.
    m_coneDiameter = m_coneInset = m_coneShoulder = m_coneSlant = m_coneLength = 0.0;
  }
  m_viewMode = viewMode;
  if (rename) {
    m_pPipe->setViewName(rename);
    m_pPipe->getFlags() |= KYPART_FLAG_CHANGED;
  }
  m_minStraight = PipeDisplaySettings.minStraightRatio * m_diameter * scale;
  // This is the smallest bend radius at the inside of the tube; the next line adds half the
  // diameter to reach the centre line. A ratio of 1.5 with diameter 20 and scale 1 gives 30 inside
  // and 40 at the centre line.
  m_minBendInner = PipeDisplaySettings.minBendRatio * m_diameter * scale;
  m_minBendRadius = m_diameter / 2.0 + m_minBendInner;
  // Comes last because the end codes need the committed kind and m_endDir.
  ComputeEndCodes();
  return S_OK;
}

// ---------------------------------------------------------------------------------
// Coordinates and end codes

HRESULT CManipulationTools::ComputeEndCodes() {
  // 1 is the code of an end without a link, and it stays unless a branch below replaces it.
  m_startCode = 1;
  m_endCode = 1;
  if (!m_pPipe)
    return S_OK;
  const bool cone = IsConePipe();
  // Codes for connected, up and down are 2, 6 and 4 with cones and 1, 7 and 5 without. In the
  // second case a connected end has the same code as a free one, so code 1 alone does not show
  // whether there is a link.
  const int connected = cone ? 2 : 1;
  const int up = cone ? 6 : 7;
  const int down = cone ? 4 : 5;
  const bool host3d = Is3DHost();
  const KyGeVector3d plusZ(0.0, 0.0, 1.0);
  const KyGeVector3d minusZ(0.0, 0.0, -1.0);

  KyGePoint3d origin;
  KyGeVector3d direction, normal;
  // The start direction is taken from the pipe's placement, while the end direction is m_endDir,
  // which ReadPipeParameters must have filled.
  m_pPipe->getPlacement(origin, direction, normal);
  const kyrWorkIDArray& links = m_pPipe->getLinks();
  // Linked means that the entry exists and its id is not empty; the size test keeps the index
  // within the array.
  const bool startLinked = links.GetSize() > 0 && !IsEmptyWorkID(links[0]);
  const bool endLinked = links.GetSize() > 1 && !IsEmptyWorkID(links[1]);

  if (startLinked) {
    // Outside a 3D host a start along Z gets its own code, and the pipe is changed too: direction
    // (0, 0, -1) on a cone pipe gives code 4, the down marker and the changed flag.
    if (host3d || !direction.isParallelTo(plusZ, gPipeTol)) {
      m_startCode = connected;
    } else if (SameDirection(direction, plusZ)) {
      m_startCode = up;
      m_pPipe->getEndMarker() = KYPART_MARKER_UP;
      m_pPipe->getFlags() |= KYPART_FLAG_CHANGED;
    } else if (SameDirection(direction, minusZ)) {
      m_startCode = down;
      m_pPipe->getEndMarker() = KYPART_MARKER_DOWN;
      m_pPipe->getFlags() |= KYPART_FLAG_CHANGED;
    }
  }
  // The second end sets its code only; the pipe's marker describes the start and is not touched
  // here.
  if (endLinked) {
    if (host3d)
      m_endCode = connected;
    else if (SameDirection(m_endDir, plusZ))
      m_endCode = up;
    else if (SameDirection(m_endDir, minusZ))
      m_endCode = down;
    else
      m_endCode = connected;
  }

  // An end whose link entry is there but empty keeps what the block says.
  const bool startEmpty = links.GetSize() > 0 && !startLinked;
  const bool endEmpty = links.GetSize() > 1 && !endLinked;
  // The block is bound again from the pipe's present data before reading. When that fails or the
  // block is not valid, the empty ends keep code 1.
  if ((startEmpty || endEmpty) && m_pExDataMgr) {
    KyrArray<BYTE>& data = m_pPipe->getExData();
    BYTE* bytes = data.GetData();
    if (data.GetSize() > 0 && m_pExDataMgr->SetExDataPtr(&bytes, -1, static_cast<size_t>(data.GetSize())) == S_OK &&
        m_pExDataMgr->IsValid()) {
      if (startEmpty)
        m_pExDataMgr->GetEndCode(1, &m_startCode);
      if (endEmpty)
        m_pExDataMgr->GetEndCode(2, &m_endCode);
    }
  }

  // Read after the branches above, which may just have set it. A pipe standing along Z uses its
  // own direction as the plane normal; otherwise direction (1, 0, 0) with normal (0, 1, 0) gives
  // (0, 0, 1).
  const DWORD marker = m_pPipe->getEndMarker();
  m_planeNormal =
      (marker == KYPART_MARKER_UP || marker == KYPART_MARKER_DOWN) ? direction : direction.crossProduct(normal);
  return S_OK;
}

// Fills the two matrices that the Transform methods use, so it has to run before them and again
// after the pipe's placement changes.
HRESULT CManipulationTools::SetupCoordinateSystem() {
  if (!m_pPipe)
    return E_POINTER;
  if (Is3DHost()) {
    KyGePoint3d origin;
    KyGeVector3d xAxis, yAxis;
    m_pPipe->getPlacement(origin, xAxis, yAxis);
    const KyGeVector3d zAxis = xAxis.crossProduct(yAxis);
    // The same two frames are passed in opposite order to the two calls, which makes each matrix
    // the inverse of the other.
    m_worldToLocal = KyGeMatrix3d::alignCoordSys(origin, xAxis, yAxis, zAxis, KyGePoint3d::kOrigin,
                                                 KyGeVector3d::kXAxis, KyGeVector3d::kYAxis, KyGeVector3d::kZAxis);
    m_localToWorld = KyGeMatrix3d::alignCoordSys(KyGePoint3d::kOrigin, KyGeVector3d::kXAxis, KyGeVector3d::kYAxis,
                                                 KyGeVector3d::kZAxis, origin, xAxis, yAxis, zAxis);
    return S_OK;
  }
  // Outside a 3D host the codes, the end marker and the plane normal are refreshed before the
  // pipe's own matrix is fetched.
  ComputeEndCodes();
  m_pPipe->getMatrix(m_localToWorld);
  m_worldToLocal = m_localToWorld.inverse();
  return S_OK;
}

// Direction 1 goes from local to world, 0 from world to local; any other value leaves the point as
// it is.
void CManipulationTools::TransformPoint(int direction, KyGePoint3d& point) const {
  if (direction == 1)
    point.transformBy(m_localToWorld);
  else if (direction == 0)
    point.transformBy(m_worldToLocal);
}

void CManipulationTools::TransformRows(int direction, KyrArray<PathRow>* rows) const {
  if (!rows || (direction != 0 && direction != 1))
    return;
  for (int i = 0; i < rows->GetSize(); ++i) {
    PathRow& row = (*rows)[i];
    KyGePoint3d p(row.x, row.y, row.z);
    TransformPoint(direction, p);
    row.x = p.x, row.y = p.y, row.z = p.z;
  }
}

// Needs no check of direction, because TransformPoint ignores unknown values.
void CManipulationTools::TransformPoints(int direction, KyrArray<KyGePoint3d>* points) const {
  if (!points)
    return;
  for (int i = 0; i < points->GetSize(); ++i)
    TransformPoint(direction, (*points)[i]);
}

void CManipulationTools::TransformArcVertices(int direction, KyrArray<PathArcVertex>* records) const {
  if (!records || (direction != 0 && direction != 1))
    return;
  for (int i = 0; i < records->GetSize(); ++i) {
    PathArcVertex& r = (*records)[i];
    KyGePoint3d p(r.x, r.y, r.z);
    TransformPoint(direction, p);
    r.x = p.x, r.y = p.y, r.z = p.z;
    // Only a record with a radius above 0 has a centre to move along. The radius itself is not
    // changed.
    if (r.radius > 0.0) {
      KyGePoint3d c(r.cx, r.cy, r.cz);
      TransformPoint(direction, c);
      r.cx = c.x, r.cy = c.y, r.cz = c.z;
    }
  }
}

void CManipulationTools::TransformVertices(int direction, KyrArray<PathVertex>* vertices) const {
  if (!vertices || (direction != 0 && direction != 1))
    return;
  for (int i = 0; i < vertices->GetSize(); ++i) {
    PathVertex& v = (*vertices)[i];
    KyGePoint3d p(v.x, v.y, v.z);
    TransformPoint(direction, p);
    v.x = p.x, v.y = p.y, v.z = p.z;
  }
}

// ---------------------------------------------------------------------------------
// Fitting ports

bool CManipulationTools::IsFlippedTwoPortNode(IKyObject* node) {
  // The question arises for internal-cone pipes alone; for any other kind, or a node lacking what
  // is needed below, the answer is false and ReadFittingPort picks the nearest port.
  if (!node || m_pipeKind != PIPE_KIND_INTERNAL_CONE)
    return false;
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> params(node);
  PipePartPtr part(node);
  if (!params || !part)
    return false;
  KyrNamedValueList values;
  params->getParams(values, 1);
  KyrStringW name;
  if (!GetText(values, kPrmTheName, name) || !(name == u"2IntCone"))
    return false;
  EntityParam wp1, wp2;
  if (!values.Lookup(u"WP1", wp1) || !values.Lookup(u"WP2", wp2) || wp1.m_nType != KYRPARAM_POINT_DIRECTION ||
      wp2.m_nType != KYRPARAM_POINT_DIRECTION)
    return false;
  KyGePoint3d origin;
  KyGeVector3d direction, normal;
  part->getPlacement(origin, direction, normal);
  // Flipped means that WP1 lies farther from the node's origin than WP2, WP2 points along the
  // node's direction and WP1 points against it. With the origin at 0 and direction +X, WP1 at 50
  // facing -X and WP2 at 10 facing +X qualify.
  return wp1.m_point.distanceTo(origin) > wp2.m_point.distanceTo(origin) &&
         wp2.m_vector.isCodirectionalTo(direction, gPipeTol) && wp1.m_vector.isParallelTo(direction, gPipeTol) &&
         !wp1.m_vector.isCodirectionalTo(direction, gPipeTol);
}

// Takes one of three routes by what was picked: a working point of an angle fitting or pipe
// connection, the end of a pipe of the same name, or WP2 of a nipple or choke kit. The route names
// the size parameter, which is read at the end. Members are written along the way, so an error can
// leave some of them changed and connectable already true; callers must look at the result code
// first.
HRESULT CManipulationTools::ReadFittingPort(IEntityMonitor*, const PickResult& pick, bool& connectable) {
  if (!gpKyObjManager)
    return E_POINTER;
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, pick.m_idObject);
  if (!object)
    return E_POINTER;
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> paramObject(static_cast<IKyObject*>(object));
  if (!paramObject)
    return E_FAIL;
  KyrNamedValueList fit;
  paramObject->getParams(fit, 1);
  if (!GetText(fit, kPrmTheType, m_fitType) || !GetText(fit, kPrmTheName, m_fitName) ||
      !GetText(fit, kPrmTheSubType, m_fitSubType))
    return E_FAIL;
  if (m_pipeKind == PIPE_KIND_VOSS && !GetText(fit, kPrmSeries, m_fitSeries))
    return E_FAIL;
  connectable = false;

  bool extCone = m_pipeKind == PIPE_KIND_EXTERNAL_CONE && IsExternalConeFitting(m_fitName);
  bool intCone = m_pipeKind == PIPE_KIND_INTERNAL_CONE && IsNippleOrChokeKit(m_fitType, m_fitName);
  // -1.0 stands for not set and matches neither 0 nor 1 in the tests below.
  double kitSelected = -1.0, kitAction2 = -1.0;
  if (m_pipeKind == PIPE_KIND_INTERNAL_CONE) {
    GetNumber(m_params, kPrmKitSelected, kitSelected);
    GetNumber(m_params, kPrmKitAction2, kitAction2);
    // Once the pipe has a kit selected and its second action is 0 or 1, the pick must be an
    // internal-cone angle fitting; a kit is no longer accepted.
    if (kitSelected == 1.0 && (kitAction2 == 0.0 || kitAction2 == 1.0))
      intCone = IsInternalConeFitting(m_fitName) && IsAngleFitting(m_fitType);
  }
  // For pipes of other kinds kitAction2 is still -1.0, so this is false and the route for picking
  // another pipe stays open.
  const bool kitAction01 = kitAction2 == 0.0 || kitAction2 == 1.0;

  KyrStringW sizeName;
  if ((IsAngleFitting(m_fitType) && (extCone || intCone)) || IsPipeConnectionKind(m_fitType)) {
    const bool flipped = IsFlippedTwoPortNode(object);
    int best = 0;
    double bestDistance = 0.0;
    EntityParam winner;
    for (int i = 1; i <= 4; ++i) {
      KyrStringW wpName;
      wpName.Format(kPrmWorkPlane, i);
      EntityParam wp;
      if (!fit.Lookup(wpName, wp) || wp.m_nType != KYRPARAM_POINT_DIRECTION)
        continue;
      const double distance = wp.m_point.distanceTo(pick.m_pntPick);
      // The first usable point is taken unconditionally, then strictly nearer ones replace it, so
      // a tie keeps the lower number. Distances 12, 5 and 5 choose port 2; for a flipped node the
      // farthest wins, here port 1.
      if (best == 0 || (flipped ? distance > bestDistance : distance < bestDistance)) {
        best = i;
        bestDistance = distance;
        winner = wp;
      }
    }
    // Without a working point there is no port: nothing is taken from a size parameter
    // of no port.
    if (best == 0)
      return E_FAIL;
    connectable = true;
    m_endLink = pick.m_idObject;
    m_portIndex = best;
    m_portDir = winner.m_vector;
    // Steps back from the working point against its direction by the cone inset: point (100, 0,
    // 0), direction (1, 0, 0) and inset 15 give (85, 0, 0). The inset comes from
    // ReadPipeParameters, which must have run.
    m_portPoint = winner.m_point - m_portDir.normal() * m_coneInset;
    // The name carries the port number, so the diameter read below belongs to the chosen port.
    sizeName.Format(IsPipeConnectionKind(m_fitType) ? kPrmTubeDiameterAtEnd : kPrmDnAtEnd, m_portIndex);
  } else if (m_fitType == kTypePipe && m_fitName == m_pipeName && !kitAction01) {
    double item = 0.0;
    if (!GetNumber(fit, kPrmIOItem2, item))
      return E_FAIL;
    // A value above 0 leaves connectable false, yet the diameter is still read and the method can
    // return S_OK, so callers need both answers.
    if (item <= 0.0) {
      connectable = true;
      m_endLink = pick.m_idObject;
      EntityParam value;
      if (fit.Lookup(kPrmPipeEnd, value))
        m_portPoint = value.m_point;
      // The port faces against the other pipe's end vector.
      if (fit.Lookup(kPrmEndVector, value))
        m_portDir = -value.m_vector;
    }
    sizeName = kPrmDn;
  } else {
    // An accepted angle fitting has already taken the first route, so what passes this test is a
    // nipple or choke kit.
    if (!intCone)
      return E_FAIL;
    connectable = true;
    m_endLink = pick.m_idObject;
    if (!IsNippleOrChokeKit(m_fitType, m_fitName))
      return E_FAIL;
    EntityParam wp;
    if (fit.Lookup(u"WP2", wp) && wp.m_nType == KYRPARAM_POINT_DIRECTION) {
      m_portPoint = wp.m_point;
      m_portDir = wp.m_vector;
    }
    m_portIndex = 1;
    sizeName = kPrmDn;
  }
  if (!GetNumber(fit, sizeName, m_portDiameter))
    return E_FAIL;

  // One port of a node cannot take both ends of the pipe.
  const kyrWorkIDArray* links = m_pPipe ? &m_pPipe->getLinks() : nullptr;
  // When the pipe's start is linked to the same object, the port stored for the start must differ
  // from the new one: stored 2 and chosen 2 fail, stored 2 and chosen 3 pass. A missing stored
  // port is refused as well.
  if (links && links->GetSize() > 0 && !IsEmptyWorkID((*links)[0]) && (*links)[0] == pick.m_idObject) {
    double item1 = 0.0;
    if (!GetNumber(m_params, kPrmIOItem1, item1) || static_cast<int>(item1) == m_portIndex)
      return E_FAIL;
  }
  return S_OK;
}
