// The input is a selector byte and then the extended data of a pipe on a 2D drafting host
// (a version-3 block with its end codes). Selector: low two bits the view ("Front",
// "Section view", "Fill", no view name), bit 2 an external-cone pipe (cone ends), bit 3 the
// drawing flag. The engine loads the path, draws it, collects and locates every grip and
// rebuilds the risers. Whatever the bytes, nothing the pipe receives has a coordinate that
// is not finite, and every finite grip is placed.

#include "PipeTools/PipeTools.h"

#include "PipeSettings.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe_draw {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool FinitePolyline(const kyrPline3d& pline) {
  for (int i = 0; i < pline.numVerts(); ++i)
    if (!Finite(pline.vertexAt(i)) || !std::isfinite(pline.bulgeAt(i)))
      return false;
  return true;
}

bool FiniteItem(const KyrEntityGeometry& item) {
  KyGePoint3d a, b;
  KyGeCircArc3d arc;
  kyrHatch hatch;
  kyrPline3d pline;
  if (item.getLine(a, b))
    return Finite(a) && Finite(b);
  if (item.getArc(arc))
    return Finite(arc.center()) && std::isfinite(arc.radius()) && Finite(arc.startPoint()) && Finite(arc.endPoint());
  if (item.getHatch(hatch))
    return FinitePolyline(hatch.boundary());
  if (item.getPolyline(pline))
    return FinitePolyline(pline);
  return false; // nothing else is ever handed over
}

kytyp::ParamImage Text(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_TEXT;
  p.text = text;
  return p;
}
kytyp::ParamImage Num(const char16_t* name, double value) {
  kytyp::ParamImage p;
  p.name = name;
  p.number = value;
  return p;
}

std::vector<kytyp::ParamImage> Pipe(bool externalCone) {
  kytyp::ParamImage end;
  end.name = u"pntEnd";
  end.type = KYRPARAM_POINT;
  kytyp::ParamImage vec;
  vec.name = u"vecEnd";
  vec.type = KYRPARAM_VECTOR;
  vec.vector[0] = 1;
  std::vector<kytyp::ParamImage> p = {
      Text(u"strTheName", externalCone ? u"PipeWithExternalCone" : u"PipeWithInternalCone"),
      Text(u"strTheType", u"Pipe"),
      Text(u"strTheSubType", u"Standard"),
      end,
      vec,
      Num(u"rDn", 20),
      Num(u"rW", 2)};
  if (externalCone)
    p.push_back(Num(u"rD", 24));
  return p;
}

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(0x1000);
    kytyp::NewDocument(u"fuzz");
    pipes[0] = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, Pipe(false));
    pipes[1] = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, Pipe(true));
  }
  kyrWorkID pipes[2];
};

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe_draw, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  if (size < 1)
    return 0;
  static const char16_t* const kViews[4] = {u"Front", u"Section view", u"Fill", u""};
  const uint8_t selector = data[0];
  const kyrWorkID& id = host.pipes[(selector >> 2) & 1];
  kytyp::EditHostObject(id, [&](kytyp::EntityImage& image) {
    image.extData.assign(data + 1, data + size);
    image.part->viewName = kViews[selector & 3];
    image.part->entityGeometry.clear();
    image.part->geometry.clear();
    image.part->outlines.clear();
    image.part->grips.clear();
  });

  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  Check(tools);
  tools->SetupCoordinateSystem();
  if (tools->ReadPipeParameters(0, 0, 0) == S_OK && tools->LoadPath() == S_OK) {
    tools->BuildPipeDrawing((selector >> 3) & 1);
    const kytyp::PartImage part = *kytyp::HostObjectImage(id)->part;
    for (const auto* list : {&part.entityGeometry, &part.geometry, &part.outlines})
      for (const KyrEntityGeometry& item : *list)
        Check(FiniteItem(item));
    for (const KyGePoint3d& grip : part.grips)
      Check(Finite(grip));

    KyrArray<KyGePoint3d> grips;
    if (tools->CollectGripPoints(grips) == S_OK) {
      for (int i = 0; i < grips.GetSize(); ++i) {
        int straight = -1, kind = -1;
        const HRESULT hr = tools->LocateGripPoint(i, straight, kind);
        if (Finite(grips[i]))
          Check(hr == S_OK && kind >= 0 && kind <= 2);
      }
      int straight = 0, kind = 0;
      Check(tools->LocateGripPoint(grips.GetSize(), straight, kind) == E_INVALIDARG);
    }
    tools->RebuildPath();
  }
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_pipe_draw
