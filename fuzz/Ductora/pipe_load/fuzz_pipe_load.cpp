// The input is the extended data of a pipe part object; its first byte picks the host
// (low two bits: the 3D host, the two 2D drafting hosts, another host). The engine is
// built as its callers build it and loads the path; a path it loads must save and load
// again to the very same working arrays. A coordinate that is not finite stays not finite:
// an infinity taken through the pipe's placement may come back as not-a-number, and the
// drawing refuses both alike. A stored path is judged as it is read, by the store's own rules:
// one whose block holds sizes no pipe has, or whose whole shape the store's test refuses (beyond
// the drawing's reach, a bend at one point, one that is no arc of its radius ...), is not read,
// the fault kept for the reader to say and the stored bytes as they were; the block read here on
// its own and judged by those rules says the same. One that is read is saved back and passes the
// test again as a new engine reads it.

#include "PipeTools/PipeGeometry.h"
#include "PipeTools/PipeTools.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe_load {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

bool Same(double a, double b) { return a == b || (!std::isfinite(a) && !std::isfinite(b)); }

struct Arrays {
  std::vector<double> numbers;
  std::vector<int> ints;
};

Arrays Snapshot(const CManipulationTools& t) {
  Arrays a;
  for (int i = 0; i < t.m_rows.GetSize(); ++i) {
    const PathRow& r = t.m_rows[i];
    a.numbers.insert(a.numbers.end(), {r.x, r.y, r.z, r.radius});
    a.ints.insert(a.ints.end(), {r.number, r.ucsLink, r.flags});
  }
  for (int i = 0; i < t.m_points.GetSize(); ++i)
    a.numbers.insert(a.numbers.end(), {t.m_points[i].x, t.m_points[i].y, t.m_points[i].z});
  for (int i = 0; i < t.m_vertices.GetSize(); ++i) {
    const PathVertex& v = t.m_vertices[i];
    a.numbers.insert(a.numbers.end(), {v.x, v.y, v.z, v.radius});
    a.ints.push_back(v.ucsLink);
  }
  for (const KyrArray<PathArcVertex>* records : {&t.m_arcVertices, &t.m_sections}) {
    a.ints.push_back(records->GetSize());
    for (int i = 0; i < records->GetSize(); ++i) {
      const PathArcVertex& r = (*records)[i];
      a.numbers.insert(a.numbers.end(), {r.x, r.y, r.z, r.radius, r.bulge, r.cx, r.cy, r.cz});
      a.ints.push_back(r.ucsLink);
    }
  }
  a.ints.insert(a.ints.end(), {t.m_startCode, t.m_endCode});
  return a;
}

// The stored block read through a manager of its own and judged by the store's rules, apart
// from LoadPath: 1 a path the store would write (sizes of a pipe, the whole shape sound where the
// block holds it, its reach in the world), 0 not, -1 a block the manager reads not.
int JudgedOnItsOwn(const CManipulationTools& t, const uint8_t* data, size_t size) {
  IDuctoraExDataManager* manager = nullptr;
  CreateIExDataManager(&manager);
  if (!manager)
    return -1;
  std::vector<BYTE> bytes(data, data + size);
  BYTE* block = bytes.data();
  int verdict = -1;
  int version = 0;
  UINT count = 0;
  double dn = 0.0, wall = 0.0;
  if (!bytes.empty() && SUCCEEDED(manager->SetExDataPtr(&block, -1, bytes.size())) && manager->IsValid() &&
      SUCCEEDED(manager->GetVersion(&version)) && SUCCEEDED(manager->GetCount(&count)) &&
      SUCCEEDED(manager->GetDiameter(&dn)) && SUCCEEDED(manager->GetWallThickness(&wall))) {
    KyrArray<PathVertex> vertices;
    KyrArray<PathArcVertex> records;
    bool read = true;
    for (UINT i = 0; i < count && read; ++i) {
      if (version == 3) {
        PathArcVertex r;
        read = SUCCEEDED(manager->GetArcVertex(i, &r));
        records.Add(r);
      } else {
        PathVertex v;
        read = SUCCEEDED(manager->GetVertex(i, &v));
        vertices.Add(v);
      }
    }
    if (read)
      verdict = PipeSizesSound(dn, wall) && t.CheckStoredPath(vertices, records, dn).code == S_OK ? 1 : 0;
  }
  manager->release();
  return verdict;
}

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    kytyp::NewDocument(u"fuzz");
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  }
  kyrWorkID pipe;
};

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe_load, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  static const int kHostTypes[4] = {0x2000, 0x1000, 0x4000, 0x800};
  kytyp::SetHostType(size ? kHostTypes[data[0] & 3] : 0x2000);
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) { image.extData.assign(data, data + size); });

  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, host.pipe);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  Check(tools);
  tools->SetupCoordinateSystem();
  // The part carries no pipe parameters: a pipe of sizes the store takes, so that only the path
  // decides what it writes.
  tools->m_diameter = 57.0;
  tools->m_wall = 3.0;
  const HRESULT loaded = tools->LoadPath();
  const int judged = JudgedOnItsOwn(*tools, data, size);
  if (loaded != S_OK) {
    // Refused as a stored path the store would not write: the block judged on its own says so,
    // nothing is read and the bytes stay. (A block the manager cannot read, or a plan path whose
    // bends the edits could not keep, is refused too, without a stored path's fault.)
    if (FAILED(tools->m_loadFault.fault.code)) {
      Check(loaded == tools->m_loadFault.fault.code);
      Check(judged != 1);
      Check(tools->m_vertices.GetSize() == 0 && tools->m_arcVertices.GetSize() == 0 &&
            tools->m_sections.GetSize() == 0);
    }
    Check(kytyp::HostObjectImage(host.pipe)->extData == std::vector<BYTE>(data, data + size));
  } else {
    Check(judged == 1);
    const Arrays loaded = Snapshot(*tools);
    const bool arcs = tools->m_arcVertices.GetSize() > 0;
    const PathShapeFault shape =
        tools->CheckWorldPath(tools->m_vertices, tools->m_arcVertices, tools->m_loadFault.diameter);
    Check(shape.code == S_OK);
    // What was read is what the store writes back, with the block's own sizes (a pipe of a larger
    // Dn may find a stored bend too tight for it).
    tools->m_diameter = tools->m_loadFault.diameter;
    tools->m_wall = tools->m_loadFault.wall;
    Check(tools->SavePath(arcs ? 3 : 0, arcs ? 1 : 0) == S_OK);
    fuzzshape::RequireSoundPath(host.pipe);
    Check(tools->LoadPath() == S_OK);
    const Arrays again = Snapshot(*tools);
    Check(loaded.ints == again.ints && loaded.numbers.size() == again.numbers.size());
    for (size_t i = 0; i < loaded.numbers.size(); ++i)
      Check(Same(loaded.numbers[i], again.numbers[i]));
  }
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_pipe_load
