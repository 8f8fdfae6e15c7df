// The input: one byte of host and pipe kind, eight bytes of a distance, then the extended
// data of an internal-cone pipe (a path block of any version). The node goes at that
// distance along the path's points and the pipe is cut there. The cut never reads outside
// the block; one it refuses leaves the bytes as they were, and one it makes leaves a block
// that the path block manager finds sound. Every path the cut stored passes the store's test
// of the whole shape. (The point here lies anywhere along the path's points, inside a bend too,
// where the cut leaves that bend no room and the store refuses it; the command offers only points
// on a straight, at least the shortest straight from either end of it.)

#include "Commands/InsertNode.h"
#include "PipeTools/PipeGeometry.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_insert_node_cut {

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

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    kytyp::NewDocument(u"fuzz");
    kytyp::ParamImage end;
    end.name = u"pntEnd";
    end.type = KYRPARAM_POINT;
    kytyp::ParamImage vec;
    vec.name = u"vecEnd";
    vec.type = KYRPARAM_VECTOR;
    vec.vector[0] = 1.0;
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject,
                                {Text(u"strTheName", u"PipeWithInternalCone"), Text(u"strTheType", u"Pipe"),
                                 Text(u"strTheSubType", u"Standard"), Number(u"rDn", 20), Number(u"rW", 2), end, vec});
    node = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {Text(u"strTheName", u"2IntCone")});
  }
  kyrWorkID pipe, node;
};

std::vector<BYTE> Bytes(const kyrWorkID& id) { return kytyp::HostObjectImage(id)->extData; }

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_insert_node_cut, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  if (size < 9)
    return 0;
  static const int kHostTypes[2] = {0x2000, 0x1000};
  kytyp::SetHostType(kHostTypes[data[0] & 1]);
  double distance = 0.0;
  std::memcpy(&distance, data + 1, sizeof distance);
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.extData.assign(data + 9, data + size);
    image.connections.clear();
  });
  const std::vector<BYTE> before = Bytes(host.pipe);

  // The point at that distance along the path's points, as the jig would find it.
  KyGePoint3d at(distance, 0.0, 0.0);
  {
    MObjPtr<IKyObject> object;
    gpKyObjManager->getObject(object, host.pipe);
    MObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
    if (SUCCEEDED(tools->SetupCoordinateSystem()) && SUCCEEDED(tools->ReadPipeParameters(0, 0, 0)) &&
        SUCCEEDED(tools->LoadPath())) {
      KyrArray<KyGePoint3d> line;
      if (tools->m_version == 3)
        for (int i = 0; i < tools->m_arcVertices.GetSize(); ++i)
          line.Add(KyGePoint3d(tools->m_arcVertices[i].x, tools->m_arcVertices[i].y, tools->m_arcVertices[i].z));
      else
        line = tools->m_points;
      double left = distance;
      for (int i = 0; i + 1 < line.GetSize() && std::isfinite(left); ++i) {
        const double len = line[i].distanceTo(line[i + 1]);
        if (left <= len && len > 0.0) {
          at = line[i] + (line[i + 1] - line[i]) * (left / len);
          break;
        }
        left -= len;
      }
    }
  }

  const fuzzshape::PathBlocks stored = fuzzshape::StoredPaths();
  const KyGeTol tol = gModuleTol;
  kyrCmd_InsertNodeIntoPipe command;
  command.sourcePipe = host.pipe;
  command.node = host.node;
  command.intCone = 1;
  command.insertPoint = at;
  const HRESULT hr = command.CutSourcePipe();
  Check(gModuleTol.equalPoint() == tol.equalPoint() && gModuleTol.equalVector() == tol.equalVector());
  const std::vector<BYTE> after = Bytes(host.pipe);
  if (FAILED(hr)) {
    Check(after == before);
  } else if (!before.empty()) {
    IDuctoraExDataManager* manager = nullptr;
    CreateIExDataManager(&manager);
    Check(manager != nullptr);
    std::vector<BYTE> copy = after;
    BYTE* bytes = copy.data();
    Check(SUCCEEDED(manager->SetExDataPtr(&bytes, -1, copy.size())) && manager->IsValid());
    manager->release();
  }
  fuzzshape::RequireSoundNewPaths(stored);
  return 0;
}

} // namespace fuzz_insert_node_cut
