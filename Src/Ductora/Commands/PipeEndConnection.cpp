/*
 * Judges a picked object as the place for a pipe's end, then writes the result to the pipe. The
 * picked fitting, its port and the pipe all come from the shared CManipulationTools, so its pick
 * fields must be filled first. The classification and the size check only read; ChooseEndKit and
 * LinkPipeEnd change the pipe.
 */
#include "Commands/PipeEndConnection.h"

#include <KyrTolerance.h>

#include "Commands/PipeScriptFunctions.h"
#include "PipeVocabulary.h"
#include "resource.h"

namespace {

constexpr double kTol = 1e-4;

// Sets a parameter of the pipe only when the pipe has it already.
void SetExisting(IKyPartObject* pipe, const WCHAR* name, const KyGePoint3d* point, const KyGeVector3d* vector) {
  KyrNamedValueList list;
  if (FAILED(pipe->getParams(list, 1)))
    return;
  // Lookup fills param with the stored entry, so writing it back changes just the point or vector.
  EntityParam param;
  if (!list.Lookup(name, param))
    return;
  if (point)
    param.m_point = *point;
  if (vector)
    param.m_vector = *vector;
  pipe->setParam(param);
}

} // namespace

EndConnectionKind ClassifyEndConnection(CManipulationTools& t) {
  EndConnectionKind kind;
  const WCHAR* type = t.m_fitType;
  const WCHAR* name = t.m_fitName;
  kind.isPipe = t.m_fitType == kTypePipe;
  if (!IsAngleFitting(type) && !IsNippleOrChokeKit(type, name) && !kind.isPipe && !IsPipeConnectionKind(type))
    return kind;
  const bool extCone = t.m_pipeKind == PIPE_KIND_EXTERNAL_CONE && IsExternalConeFitting(name);
  bool kitEnd = t.m_pipeKind == PIPE_KIND_INTERNAL_CONE && IsNippleOrChokeKit(type, name);
  if (t.m_pipeKind == PIPE_KIND_INTERNAL_CONE && t.m_pPipe) {
    KyrNamedValueList params;
    t.m_pPipe->getParams(params, 1);
    const auto integer = [&](const WCHAR* n) {
      EntityParam p;
      // -1 marks a missing setting; it matches none of the values tested below.
      return params.Lookup(n, p) ? static_cast<int>(p.m_dValue) : -1;
    };
    const int selected = integer(kPrmKitSelected), action2 = integer(kPrmKitAction2);
    // With selected 1 and action2 0, an internal-cone angle fitting gets the kit and a nipple does
    // not. With selected 1 and action2 2 it is the reverse. With selected 0 neither does, so the
    // angle fitting is refused below.
    if (selected == 1 && (action2 == 0 || action2 == 1))
      kitEnd = IsInternalConeFitting(name) && IsAngleFitting(type);
    else
      kitEnd = kitEnd && selected == 1;
  }
  // An angle fitting takes only a pipe whose cone fits it.
  if (IsAngleFitting(type) && !extCone && !kitEnd)
    return kind;
  kind.connectable = true;
  kind.kitEnd = kitEnd;
  return kind;
}

UINT NodeSizeRefusal(const CManipulationTools& t) {
  if (IsEmptyWorkID(t.m_startLink))
    return 0;
  // Diameter is tested before series, so a port wrong in both is reported for its diameter.
  if (!IsNearlyEqual(t.m_diameter, t.m_portDiameter, kTol))
    return IDS_NODE_DIFFERENT_DIAMETER;
  if (t.m_pipeKind == PIPE_KIND_VOSS && t.m_fitSeries != t.m_pipeSeries)
    return IDS_NODE_DIFFERENT_SERIES;
  return 0;
}

HRESULT ChooseEndKit(CManipulationTools& t, int flags, bool noKitIsFine) {
  IKyPartObject* pipe = t.m_pPipe;
  if (!pipe)
    return E_POINTER;
  // Must be read before the port overwrites the two parameters, as the restore below relies on it.
  KyrNamedValueList before;
  pipe->getParams(before, 1);
  SetExisting(pipe, kPrmKitPoint2, &t.m_portPoint, nullptr);
  SetExisting(pipe, kPrmKitVector2, nullptr, &t.m_portDir);
  const HRESULT kit = t.ChooseKit(nullptr, t.m_endLink, flags, -1);
  // A result of 1 passes FAILED, hence the separate test against 0.
  if (FAILED(kit) || (kit != 0 && !noKitIsFine)) {
    // No kit, no connection: the end's kit point and direction stay as they were.
    EntityParam old;
    for (const WCHAR* name : {kPrmKitPoint2, kPrmKitVector2})
      if (before.Lookup(name, old))
        pipe->setParam(old);
  }
  return kit;
}

HRESULT LinkPipeEnd(IKyPartObject* pipe, const kyrWorkID& object, const KyGePoint3d& at) {
  kyrWorkIDArray ids;
  ids.Add(object);
  KyrNamedValueList values;
  EntityParam part, connect, point;
  part.m_strName = kPrmPart;
  part.m_nType = KYRPARAM_NUMBER;
  part.m_dValue = 1.0;
  connect.m_strName = kPrmConnect;
  connect.m_nType = KYRPARAM_NUMBER;
  connect.m_dValue = 1.0;
  point.m_strName = kPrmConnectPoint;
  point.m_nType = KYRPARAM_POINT;
  point.m_point = at;
  values.Add(part);
  values.Add(connect);
  values.Add(point);
  MComQIPtr<IKyParamObject, &IID_IKyParamObject> paramPipe(pipe);
  // A pipe without the parameter interface gives E_NOINTERFACE and no link is made.
  return paramPipe ? paramPipe->connectObjects(ids, 0, values) : E_NOINTERFACE;
}
