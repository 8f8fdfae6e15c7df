// Alignments of dialog 1000's current segment driven by bytes, on path Q ((0,0,0); (300,0,0) r 50
// link 1; (300,300,0) r 50 link 2; (600,300,0) r 50 link 5; (600,300,300)) or path T (the same
// with (400,300,0) and (900,300,0) / (900,300,300) for points 3 to 5).
#include "../FuzzShape.h"
#include "../pipe_edit/FuzzPipe.h"
#include "PipeSettings.h"
#include "Commands/kyrCmd4Inv_Pipe.h"
#include "DuctoraModule.h"
#include "PathBlockWriter.h"
#include "Pipe2DDlg/Pipe3DModifyDialog.h"
#include "resource.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>
#include <kywin/testing.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe3d_align {

namespace {

using namespace fuzzpipe;

PathVertex V(double x, double y, double z, double r, int link) {
  PathVertex v;
  v.x = x, v.y = y, v.z = z, v.radius = r, v.ucsLink = link;
  return v;
}

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::SetHostKind(1);
    kytyp::SetHostType(8192);
    HostKind = 1;
    HostSubtype = 8192;
    ModuleInstance = GetModuleHandleW(nullptr);
    kytyp::NewDocument(u"fuzz");
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, Pipe());
    PathInput in;
    in.diameter = 20;
    in.wall = 2;
    IDuctoraExDataManager* manager = nullptr;
    CreateIExDataManager(&manager);
    Check(manager != nullptr);
    in.vertices = {V(0, 0, 0, 0, 0), V(300, 0, 0, 50, 1), V(300, 300, 0, 50, 2), V(600, 300, 0, 50, 5),
                   V(600, 300, 300, 0, 0)};
    Check(WritePath(*manager, 4, in, paths[0]) == S_OK);
    in.vertices = {V(0, 0, 0, 0, 0), V(300, 0, 0, 50, 1), V(400, 300, 0, 50, 2), V(900, 300, 0, 50, 5),
                   V(900, 300, 300, 0, 0)};
    Check(WritePath(*manager, 4, in, paths[1]) == S_OK);
    manager->release();
  }
  kyrWorkID pipe;
  std::vector<BYTE> paths[2];
};

bool Finite(const KyGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The input: a header of 4 bytes (path Q or T, current segment, alignment mode, aligned end),
// then steps of 8 bytes: a kind and seven bytes of values (signed, coordinates in steps of 50).
//   0 a face through a point with a normal, 1 an edge direction, 2 a cursor move with a view
//   direction, 3 the last five bytes typed as the offset and Enter, 4 the offset as a number,
//   5 a UCS line and plane normal, 6 a point pick that ends a distance entry, 7 an offset of up
//   to 127 times a power of ten up to 1e15.
// After every step rows and points agree in number and are finite; a refused offset or UCS
// change leaves rows, points and axes as they were. Then the path is stored as OK stores it: a
// store that fails leaves the pipe's bytes as they were, and what the pipe holds is a path no
// point of which lies beyond the drawing's reach and no bend of which has its rows at one point.

struct Snapshot {
  std::vector<KyGePoint3d> points;
  std::vector<double> offsets;
  KyGeVector3d x, y, z;
  bool operator==(const Snapshot& o) const {
    if (points.size() != o.points.size() || offsets != o.offsets || !(x == o.x) || !(y == o.y) || !(z == o.z))
      return false;
    for (size_t i = 0; i < points.size(); ++i)
      if (points[i].x != o.points[i].x || points[i].y != o.points[i].y || points[i].z != o.points[i].z)
        return false;
    return true;
  }
};

Snapshot Take(const CPipe3DModifyDlg& dialog, const CManipulationTools& tools) {
  Snapshot s;
  for (int i = 0; i < tools.m_points.GetSize(); ++i)
    s.points.push_back(tools.m_points[i]);
  for (int i = 0; i < tools.m_rows.GetSize(); ++i) {
    const PathRow& r = tools.m_rows[i];
    s.offsets.insert(s.offsets.end(), {r.x, r.y, r.z, r.distance});
  }
  s.x = dialog.m_editX, s.y = dialog.m_editY, s.z = dialog.m_editZ;
  return s;
}

double Signed(uint8_t b, double scale) { return static_cast<int8_t>(b) * scale; }

std::vector<BYTE> Bytes(const kyrWorkID& id) { return kytyp::HostObjectImage(id)->extData; }

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe3d_align, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  if (size < 4 || size > 4 + 8 * 16)
    return 0;
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.extData = host.paths[data[0] % 2];
    image.connections.clear();
    image.part->origin[0] = image.part->origin[1] = image.part->origin[2] = 0;
    image.part->direction[0] = 1, image.part->direction[1] = 0, image.part->direction[2] = 0;
    image.part->normal[0] = 0, image.part->normal[1] = 1, image.part->normal[2] = 0;
  });
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, host.pipe);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  tools->SetupCoordinateSystem();
  Check(tools->ReadPipeParameters(0, 0, 0) == S_OK);
  ModuleResourceScope resources;
  gPipe3DCommand.tools = tools;
  gPipe3DCommand.distanceOrAlign = 0;
  {
    CPipe3DModifyDlg dialog(nullptr, false);
    Check(dialog.Create(IDD_PIPE3D_MODIFY, nullptr) != FALSE);
    Check(dialog.Initialize(tools->m_startDir, tools->m_endDir, tools->m_startPoint, tools->m_endPoint));
    dialog.m_segment = data[1] % 6;
    dialog.m_alignMode = data[2] % 5;
    if (data[3] % 2)
      dialog.ToggleAlignEnd();
    for (size_t at = 4; at + 8 <= size; at += 8) {
      const uint8_t* s = data + at;
      const KyGePoint3d p(Signed(s[1], 50), Signed(s[2], 50), Signed(s[3], 50));
      const KyGeVector3d v(Signed(s[4], 0.01), Signed(s[5], 0.01), Signed(s[6], 0.01));
      const Snapshot before = Take(dialog, *tools);
      switch (s[0] % 8) {
      case 0: dialog.AlignToFace(KyGePlane(p, v), {}, p); break;
      case 1: dialog.AlignToFace(KyGePlane(), v, p); break;
      case 2: dialog.OnPickInput(p, v); break;
      case 3: {
        WCHAR text[6] = {};
        for (int i = 0; i < 5; ++i)
          text[i] = s[3 + i];
        if (!dialog.ApplyTypedOffset(text))
          Check(Take(dialog, *tools) == before);
        break;
      }
      case 4:
        if (dialog.ApplyAlignOffset(Signed(s[1], 10) + Signed(s[2], 0.1)) != 0)
          Check(Take(dialog, *tools) == before);
        break;
      case 5:
        if (dialog.SetUcsAxes(v, KyGeVector3d(Signed(s[1], 0.01), Signed(s[2], 0.01), Signed(s[3], 0.01))) != 0)
          Check(Take(dialog, *tools) == before);
        break;
      case 6:
        gPipe3DCommand.distanceOrAlign = 0;
        dialog.CheckAlignButton();
        break;
      default:
        if (dialog.ApplyAlignOffset(Signed(s[1], 1) * std::pow(10.0, s[2] % 16)) != 0)
          Check(Take(dialog, *tools) == before);
        break;
      }
      Check(tools->m_points.GetSize() == tools->m_rows.GetSize());
      Check(dialog.List()->RowCount() == tools->m_rows.GetSize());
      for (int i = 0; i < tools->m_rows.GetSize(); ++i) {
        const PathRow& r = tools->m_rows[i];
        Check(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z) && std::isfinite(r.distance));
        Check(Finite(tools->m_points[i]));
      }
      const std::vector<BYTE> stored = Bytes(host.pipe);
      if (dialog.SavePathToPipe() != 0)
        Check(Bytes(host.pipe) == stored);
      // The path stored after every step passes the store's test of the whole shape.
      fuzzshape::RequireSoundPath(host.pipe);
    }
    dialog.DestroyWindow();
  }
  gPipe3DCommand.tools.Release();
  gPipe3DCommand.distanceOrAlign = 0;
  gPipe3DCommand.restart = 0;
  gPipe3DCommand.pickMode = 1;
  // What the windows and the host recorded is kept for tests; a run of many inputs drops it.
  kywin::ClearAnswers();
  kywin::ClearUiLog();
  kywin::ClearMessageBoxLog();
  kywin::ClearDebugOutput();
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_pipe3d_align
