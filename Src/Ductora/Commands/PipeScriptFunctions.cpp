#include "Commands/PipeScriptFunctions.h"

#include "DuctoraModule.h"

#include <KyrDebug.h>

#include "Commands/PipeVocabulary.h"
#include "PipeTools/ChooseEquipmentIntConePipeDialog.h"
#include "resource.h"

#include <cmath>
#include <limits>

int ExecuteCreatePipeDialog(int, EntityParam*, const kyrWorkID&, void*) {
  return DuctoraNotImplemented("ExecuteCreatePipeDialog");
}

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

// A number argument as the int it stands for; out of range or not a number: -1, which no
// end or grip answers to.
int Truncated(double value) {
  if (!std::isfinite(value) || value <= std::numeric_limits<int>::min() - 1.0 ||
      value >= std::numeric_limits<int>::max() + 1.0)
    return -1;
  return static_cast<int>(value);
}

bool ThreeDimensionalHost() { return (HostKind == 1 && HostSubtype == 0x2000) || HostKind == 16; }

} // namespace

int ResetPipePathEnd(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object) || argc < 3 || !args)
    return 0;
  MObjPtr<IKyObject> pipe = GetPipeObject(object);
  if (!pipe)
    return E_POINTER;
  const int end = Truncated(args[0].m_dValue);
  if ((end != 1 && end != 2) || !HasPath(pipe))
    return 0;
  // Only an end that is connected to something is moved with it.
  PipePartPtr part(static_cast<IKyObject*>(pipe));
  const kyrWorkIDArray& links = part->getLinks();
  if (links.GetSize() < end || IsEmptyWorkID(links[end - 1]))
    return 0;
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(pipe)));
  if (!tools)
    return E_OUTOFMEMORY;
  // The engine traced a block it could not attach; a version-1 path has no ends to move.
  if (tools->m_version == -1 || tools->m_version == 1)
    return 0;
  const double diameter = argc > 3 ? args[3].m_dValue : 0.0;
  const double cone = argc > 4 ? args[4].m_dValue : 0.0;
  const double wall = argc > 5 ? args[5].m_dValue : 0.0;
  ERRRET(tools->SetupCoordinateSystem());
  ERRRET(tools->ReadPipeParameters(diameter, cone, wall));
  const KyGeVector3d direction = args[2].m_vector.normal(KyGeTol(1e-8, 1e-8));
  if (tools->ResetPathEnd(end, args[1].m_point, direction) != S_OK) {
    if (HostKind == 1 && HostSubtype == 0x2000)
      if (IKyDisplayObject* display = part->getDisplayObject())
        display->setDisplayValue(0.01);
    KyrStringW text;
    LoadResString(text, IDS_CANNOT_RESET_PATH);
    if (gpKyContext)
      gpKyContext->showMessage(text, 0);
    return -1;
  }
  if (IsDraftingHost())
    ERRRET(tools->BuildPipeDrawing(0));
  return 1;
}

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

int ChooseICEquipmentKit(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object) || argc != 4 || !args)
    return 0;
  int result = IDCANCEL;
  int aggressive = -1, spherical = -1, action = -1;
  {
    ModuleResourceScope resources;
    CWnd* parent = gpKyContext ? CWnd::FromHandle(gpKyContext->getMainWindow()) : nullptr;
    CChooseEquipmentIntConePipeDialog dialog(parent, 0, -1);
    result = static_cast<int>(dialog.DoModal());
    if (result == IDOK) {
      aggressive = dialog.m_aggressive ? 1 : 0;
      spherical = dialog.m_spherical ? 1 : 0;
      action = dialog.m_secondEndAction;
    } else {
      result = IDCANCEL;
    }
  }
  const int answers[4] = {result, aggressive, spherical, action};
  for (int i = 0; i < 4; ++i)
    args[i].SetDouble(answers[i]);
  return 1;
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

int MovePipePathPoint(int argc, EntityParam* args, const kyrWorkID& object, void*) {
  if (IsEmptyWorkID(object) || argc != 3 || !args)
    return 0;
  // The 3D hosts keep no drawing with grips for a pipe.
  if (ThreeDimensionalHost())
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
  const HRESULT moved = tools->MoveSegment(Truncated(args[0].m_dValue), args[1].m_vector, nullptr);
  ERRRET(moved);
  // A refused move leaves the pipe as it was; the host still has its answer.
  if (moved != S_OK)
    return 1;
  if (args[2].m_dValue != 0.0) {
    tools->m_selCount = 5;
  } else {
    tools->m_selFirst = -1;
    tools->m_selCount = 0;
  }
  ERRRET(tools->BuildPipeDrawing(0));
  ERRRET(tools->RebuildPath());
  ERRRET(tools->SavePath(0, 1));
  return 1;
}
