// The input is a header of 14 bytes and then the extended data of a pipe. Header: byte 0
// the selector (bit 0 an end reset rather than a grip move, bit 1 the finish rather than
// the start, bit 2 the 3D modelling host rather than the 2D drafting host, bit 3 the start
// linked to a fitting); byte 1 the grip; six little-endian 16-bit numbers, a quarter each,
// the point and the vector of the edit. A refused edit leaves the bytes as they were; an
// edit that is saved leaves a block the path block manager finds sound and that loads.

#include "FuzzPipe.h"
#include "PipeTools/PipeTools.h"

#include "PipeSettings.h"

#include <KyTypHost.h>
#include <KyrTolerance.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe_edit {

namespace {

using namespace fuzzpipe;

struct Host {
  Host() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    InitPipeSettings();
    kytyp::NewDocument(u"fuzz");
    pipe = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, Pipe());
    fitting = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, Pipe());
  }
  kyrWorkID pipe;
  kyrWorkID fitting;
};

double Quarter(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)) / 4.0; }

MObjPtr<CManipulationTools> Engine(const kyrWorkID& id) {
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, id);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  Check(tools);
  return tools;
}

// The saved block: sound for the manager, and it loads again.
void CheckSaved(const kyrWorkID& id) {
  std::vector<BYTE> bytes = kytyp::HostObjectImage(id)->extData;
  IDuctoraExDataManager* manager = nullptr;
  CreateIExDataManager(&manager);
  Check(manager);
  BYTE* block = bytes.data();
  Check(!bytes.empty() && manager->SetExDataPtr(&block, -1, bytes.size()) == S_OK && manager->IsValid());
  manager->release();
  MObjPtr<CManipulationTools> again = Engine(id);
  again->SetupCoordinateSystem();
  Check(again->ReadPipeParameters(0, 0, 0) == S_OK);
  Check(again->LoadPath() == S_OK);
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe_edit, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Host host;
  if (size < 14)
    return 0;
  const uint8_t selector = data[0];
  const int grip = data[1];
  const KyGePoint3d point(Quarter(data + 2), Quarter(data + 4), Quarter(data + 6));
  const KyGeVector3d vector(Quarter(data + 8), Quarter(data + 10), Quarter(data + 12));
  kytyp::SetHostKind(1);
  kytyp::SetHostType((selector & 4) ? 0x2000 : 0x1000);
  kytyp::EditHostObject(host.pipe, [&](kytyp::EntityImage& image) {
    image.extData.assign(data + 14, data + size);
    image.connections.clear();
    if (selector & 8)
      image.connections.push_back(host.fitting);
    image.part->origin[0] = image.part->origin[1] = image.part->origin[2] = 0;
    image.part->direction[0] = 1, image.part->direction[1] = 0, image.part->direction[2] = 0;
    image.part->normal[0] = 0, image.part->normal[1] = 1, image.part->normal[2] = 0;
  });
  const std::vector<BYTE> before = kytyp::HostObjectImage(host.pipe)->extData;

  MObjPtr<CManipulationTools> tools = Engine(host.pipe);
  tools->SetupCoordinateSystem();
  if (tools->ReadPipeParameters(0, 0, 0) == S_OK) {
    if (selector & 1) {
      if (tools->ResetPathEnd((selector & 2) ? 2 : 1, point, vector) == S_OK)
        CheckSaved(host.pipe);
      else
        Check(kytyp::HostObjectImage(host.pipe)->extData == before);
    } else if (tools->LoadPath() == S_OK) {
      const KyrArray<PathArcVertex> sections = tools->m_sections;
      const HRESULT moved = tools->MoveSegment(grip, vector, nullptr);
      if (moved == S_OK) {
        if (tools->RebuildPath() == S_OK && tools->SavePath(0, 1) == S_OK)
          CheckSaved(host.pipe);
      } else {
        Check(tools->m_sections.GetSize() == sections.GetSize());
        for (int i = 0; i < sections.GetSize(); ++i)
          Check(std::memcmp(&tools->m_sections[i], &sections[i], sizeof(PathArcVertex)) == 0);
      }
      Check(kytyp::HostObjectImage(host.pipe)->extData == before || moved == S_OK);
    }
  }
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_pipe_edit
