// The input: a flags byte (bits 0-1 the path version: 0 version 2, 1 version 3, else 4; bit
// 2 the old end was linked; bit 3 the 3D host; bit 4 the first and last records forced plain),
// six int16 of the port point and direction, six of the pipe's "pntEnd" and "vecEnd", then
// the records: x, y, z (int16), radius (uint8) and UCS link (int8) for point paths, and also
// bulge (int8 / 64) and centre (3 x int16) for arc paths. The second pipe's start is refitted
// to the port. The refit never reads outside the records; one it refuses leaves the pipe's
// bytes and placement as they were, and one it makes leaves a block that the path block
// manager finds sound and whose path passes the store's test of the whole shape. From a path
// that passes that test, the refit is never refused by the store's test of what it made.

#include "Commands/InsertNode.h"
#include "PipeSettings.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_insert_node_refit {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

kytyp::ParamImage Number(const char16_t* name, double value) {
  kytyp::ParamImage p;
  p.name = name;
  p.number = value;
  return p;
}
kytyp::ParamImage Text(const char16_t* name, const char16_t* text) {
  kytyp::ParamImage p;
  p.name = name;
  p.type = KYRPARAM_TEXT;
  p.text = text;
  return p;
}

// Reads the input front to back; past its end everything reads as 0.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  int16_t Int16() {
    const uint16_t lo = Byte(), hi = Byte();
    return static_cast<int16_t>(lo | (hi << 8));
  }
  bool More() const { return at < size; }
};

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::NewDocument(u"fuzz");
    kytyp::ParamImage end;
    end.name = u"pntEnd";
    end.type = KYRPARAM_POINT;
    kytyp::ParamImage vec;
    vec.name = u"vecEnd";
    vec.type = KYRPARAM_VECTOR;
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                                {Text(u"strTheName", u"PipeWithExternalCone"), Text(u"strTheType", u"Pipe"),
                                 Text(u"strTheSubType", u"Standard"), Number(u"rDn", 20), Number(u"rW", 2),
                                 Number(u"rD", 24), end, vec});
    CreateIExDataManager(&manager);
    Check(manager != nullptr);
  }
  kyrWorkID pipe;
  IDuctoraExDataManager* manager = nullptr;
};

bool Sound(IDuctoraExDataManager* manager, std::vector<BYTE> bytes) {
  BYTE* p = bytes.data();
  return !bytes.empty() && SUCCEEDED(manager->SetExDataPtr(&p, -1, bytes.size())) && manager->IsValid();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_insert_node_refit, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  kytyp::ClearHostCalls(); // the host's call record would only grow
  Reader in{data, size};
  const uint8_t flags = in.Byte();
  const int version = (flags & 3) == 0 ? 2 : ((flags & 3) == 1 ? 3 : 4);
  kytyp::SetHostKind(1);
  kytyp::SetHostType((flags & 8) ? 0x2000 : 0x1000);
  KyGePoint3d port(in.Int16(), in.Int16(), in.Int16());
  KyGeVector3d portDir(in.Int16(), in.Int16(), in.Int16());
  const KyGePoint3d end(in.Int16(), in.Int16(), in.Int16());
  const KyGeVector3d into(in.Int16(), in.Int16(), in.Int16());

  std::vector<PathVertex> vertices;
  std::vector<PathArcVertex> arcs;
  while (in.More() && vertices.size() + arcs.size() < 32) {
    const double x = in.Int16(), y = in.Int16(), z = in.Int16(), radius = in.Byte();
    const int32_t link = static_cast<int8_t>(in.Byte());
    if (version == 3) {
      PathArcVertex a;
      a.x = x, a.y = y, a.z = z, a.radius = radius, a.ucsLink = link;
      a.bulge = static_cast<int8_t>(in.Byte()) / 64.0;
      a.cx = in.Int16(), a.cy = in.Int16(), a.cz = in.Int16();
      arcs.push_back(a);
    } else {
      PathVertex v;
      v.x = x, v.y = y, v.z = z, v.radius = radius, v.ucsLink = link;
      vertices.push_back(v);
    }
  }
  if (flags & 16) {
    if (!arcs.empty())
      arcs.front().bulge = arcs.back().bulge = arcs.front().radius = arcs.back().radius = 0;
    if (!vertices.empty())
      vertices.front().radius = vertices.back().radius = 0;
  }

  // The block as the manager writes it; one it cannot write is no input.
  const UINT n = static_cast<UINT>(version == 3 ? arcs.size() : vertices.size());
  int blockSize = 0;
  if (FAILED(host.manager->GetBlockSize(version, n, &blockSize)) || blockSize <= 0)
    return 0;
  std::vector<BYTE> block(static_cast<size_t>(blockSize));
  BYTE* bytes = block.data();
  IDuctoraExDataManager& m = *host.manager;
  if (FAILED(m.SetExDataPtr(&bytes, version, block.size())) || FAILED(m.SetVersion(version)) ||
      FAILED(m.SetEndCode(1, 1)) || FAILED(m.SetEndCode(2, 1)) || FAILED(m.SetCount(n)) || FAILED(m.SetDiameter(20)) ||
      FAILED(m.SetWallThickness(2)))
    return 0;
  for (UINT i = 0; i < n; ++i)
    if (FAILED(version == 3 ? m.SetArcVertex(i, arcs[i]) : m.SetVertex(i, vertices[i])))
      return 0;
  if (FAILED(m.UpdateSize()))
    return 0;

  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.extData = block;
    image.connections.clear();
    for (kytyp::ParamImage& p : image.params) {
      if (p.name == u"pntEnd")
        p.point[0] = end.x, p.point[1] = end.y, p.point[2] = end.z;
      if (p.name == u"vecEnd")
        p.vector[0] = into.x, p.vector[1] = into.y, p.vector[2] = into.z;
    }
    const double origin[3] = {0, 0, 0}, x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    std::memcpy(image.part->origin, origin, sizeof origin);
    std::memcpy(image.part->direction, x, sizeof x);
    std::memcpy(image.part->normal, y, sizeof y);
  });
  const kytyp::EntityImage before = *kytyp::HostObjectImage(host.pipe);

  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, host.pipe);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  if (FAILED(tools->SetupCoordinateSystem()) || FAILED(tools->ReadPipeParameters(0, 0, 0)))
    return 0;
  const fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
  const bool sound = fuzzshape::StoredPathSound(host.pipe);
  kyrCmd_InsertNodeIntoPipe command;
  command.secondPipe = host.pipe;
  command.secondTools = tools;
  command.extCone = 1;
  command.endConnected = (flags & 4) ? 1 : 0;
  const HRESULT hr = command.RefitSecondStart(port, portDir);
  const kytyp::EntityImage after = *kytyp::HostObjectImage(host.pipe);
  if (FAILED(hr)) {
    Check(after.extData == before.extData);
    Check(std::memcmp(after.part->origin, before.part->origin, sizeof before.part->origin) == 0);
    Check(std::memcmp(after.part->direction, before.part->direction, sizeof before.part->direction) == 0);
    Check(std::memcmp(after.part->normal, before.part->normal, sizeof before.part->normal) == 0);
  } else {
    Check(Sound(host.manager, after.extData));
  }
  fuzzshape::RequireSoundNewPaths(stored);
  Check(!sound || !fuzzshape::ShapeRefusal(hr));
  return 0;
}

} // namespace fuzz_insert_node_refit
