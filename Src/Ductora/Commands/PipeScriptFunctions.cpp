#include "Commands/PipeScriptFunctions.h"

#include "DuctoraModule.h"

#include <KyrDebug.h>

#include "Commands/PipeVocabulary.h"

int ExecuteCreatePipeDialog(int, EntityParam*, const kyrWorkID&, void*) {
  return DuctoraNotImplemented("ExecuteCreatePipeDialog");
}

int ResetPipePathEnd(int, EntityParam*, const kyrWorkID&, void*) { return DuctoraNotImplemented("ResetPipePathEnd"); }

namespace {

// The pipe object of the active document; null when there is none.
MObjPtr<IKyObject> GetPipeObject(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  if (gpKyObjManager)
    gpKyObjManager->getObject(object, id);
  return object;
}

// Whether the part holds path data.
bool HasPath(IKyObject* object) {
  PipePartPtr part(object);
  return part && part->getExData().GetSize() > 0;
}

} // namespace

int GetPipeEnd(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object) || argc != 2 || !args)
    return 0;
  MObjPtr<IKyObject> pipe = GetPipeObject(object);
  if (!pipe)
    return E_POINTER;
  if (!HasPath(pipe))
    return 0;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  ERRRET(tools->SetupCoordinateSystem());
  ERRRET(tools->ReadPipeParameters(0.0, 0.0, 0.0));
  KyGePoint3d point = args[0].m_point;
  KyGeVector3d direction = args[1].m_vector;
  ERRRET(tools->GetPathEnd(point, direction));
  args[0].m_point = point;
  args[0].m_nType = KYRPARAM_POINT;
  args[1].m_vector = direction;
  args[1].m_nType = KYRPARAM_VECTOR;
  return 1;
}

HRESULT FillPathFromEntity(const kyrWorkID& id, KyrArray<PathVertex>* vertices, KyrArray<PathArcVertex>* arcs,
                           kyrWorkID* startLink) {
  if (vertices)
    vertices->RemoveAll();
  if (arcs)
    arcs->RemoveAll();
  MObjPtr<IKyObject> pipe = GetPipeObject(id);
  if (!pipe)
    return E_POINTER;
  if (!HasPath(pipe))
    return S_OK;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  ERRRET(tools->SetupCoordinateSystem());
  ERRRET(tools->ReadPipeParameters(0.0, 0.0, 0.0));
  ERRRET(tools->LoadPath());
  if (vertices)
    *vertices = tools->m_vertices;
  if (arcs)
    *arcs = tools->m_arcVertices;
  const kyrWorkIDArray& links = tools->m_pPipe->getLinks();
  if (startLink && links.GetSize() > 0)
    *startLink = links[0];
  return S_OK;
}

int ChooseICEquipmentKit(int, EntityParam*, const kyrWorkID&, void*) {
  return DuctoraNotImplemented("ChooseICEquipmentKit");
}

int UpdatePipeDraw(int, EntityParam*, const kyrWorkID& object, void*) {
  // The 3D hosts keep no drawing of their own for a pipe.
  if ((HostKind == 1 && HostSubtype == 0x2000) || HostKind == 16)
    return 1;
  MObjPtr<IKyObject> pipe = GetPipeObject(object);
  if (!pipe)
    return E_POINTER;
  if (!HasPath(pipe))
    return 0;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  ERRRET(tools->SetupCoordinateSystem());
  ERRRET(tools->ReadPipeParameters(0.0, 0.0, 0.0));
  ERRRET(tools->LoadPath());
  ERRRET(tools->BuildPipeDrawing(0));
  // Nothing to rebuild (no plan path): the stored path stays as it is.
  const HRESULT rebuilt = tools->RebuildPath();
  ERRRET(rebuilt);
  if (rebuilt != S_OK)
    return 1;
  ERRRET(tools->SavePath(0, 1));
  return 1;
}

int MovePipePathPoint(int, EntityParam*, const kyrWorkID&, void*) { return DuctoraNotImplemented("MovePipePathPoint"); }
