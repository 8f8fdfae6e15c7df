// The input is the bytes of a pipe's extended data, attached to the path block manager
// with every type (detected and forced). The manager must stay inside those bytes for
// every read and write, whatever the header claims; a block it calls valid must read in
// full and be written back to the very same bytes by the writer sequence; the
// conversions and compares must cope with whatever numbers the records hold.

#include "PathBlockWriter.h"

#include <KyrTolerance.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_pipe_path_block {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

struct Manager {
  Manager() {
    gModuleTol = KyGeTol(1e-4, 1e-4);
    gModuleFineTol = KyGeTol(1e-8, 1e-8);
    CreateIExDataManager(&p);
    Check(p != nullptr);
  }
  IDuctoraExDataManager* p = nullptr;
};

// The bytes in an allocation of exactly their length, so a step past the end is caught.
std::unique_ptr<BYTE[]> Copy(const uint8_t* data, size_t size) {
  std::unique_ptr<BYTE[]> bytes(new BYTE[size ? size : 1]);
  if (size)
    std::memcpy(bytes.get(), data, size);
  return bytes;
}

void Convert(IDuctoraExDataManager& m, int version, const PathInput& path) {
  KyrArray<PathVertex> vertices;
  KyrArray<PathArcVertex> arcs;
  if (version == 3) {
    for (const PathArcVertex& r : path.arcs)
      arcs.Add(r);
    m.ConvertToVertices(&arcs, &vertices);
    return;
  }
  for (const PathVertex& v : path.vertices)
    vertices.Add(v);
  if (m.ConvertToArcs(&vertices, &arcs) == S_OK) {
    Check(arcs.GetSize() >= vertices.GetSize());
    KyrArray<PathVertex> back;
    m.ConvertToVertices(&arcs, &back);
  }
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_pipe_path_block, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  static Manager manager;
  IDuctoraExDataManager& m = *manager.p;

  for (int type : {-1, 1, 2, 3, 4}) {
    std::unique_ptr<BYTE[]> bytes = Copy(data, size);
    BYTE* block = bytes.get();
    const HRESULT attached = m.SetExDataPtr(&block, type, size);
    const bool valid = m.IsValid();
    Check(!valid || attached == S_OK);

    int version = 0;
    PathInput path;
    const HRESULT read = ReadPath(m, version, path);
    if (valid) {
      Check(read == S_OK && version >= 1 && version <= 4);
      // Written again through the manager, a sound block gives back its own bytes.
      std::vector<BYTE> again;
      Check(WritePath(m, version, path, again) == S_OK);
      Check(again.size() == size && std::memcmp(again.data(), data, size) == 0);
      Check(m.SetExDataPtr(&block, type, size) == S_OK && m.IsValid());
    }
    if (read == S_OK)
      Convert(m, version, path);

    // The compares read two given blocks, each within its own length.
    m.EqualGeometry(bytes.get(), size, data, size, 1e-4);
    if (size > 0) {
      std::unique_ptr<BYTE[]> shorter = Copy(data, size - 1);
      Check(!m.EqualGeometry(bytes.get(), size, shorter.get(), size - 1, 1e-4) || size - 1 >= 32);
      m.EqualPathOtherStamp(shorter.get(), size - 1, bytes.get(), size);
    }

    // Writes as a careless writer would do them, past what the header says.
    UINT count = 0;
    m.GetCount(&count);
    m.SetCount(count + 1);
    m.SetVertex(count, PathVertex());
    m.SetArcVertex(count, PathArcVertex());
    m.SetVertex(count - 1, PathVertex());
    m.SetArcVertex(count - 1, PathArcVertex());
    SYSTEMTIME stamp{};
    m.SetTimeStamp(stamp);
    m.SetEndCode(2, 9);
    m.SetVersion(type == -1 ? 3 : type);
    m.UpdateSize();
    m.SetCount(0xFFFFFFFFu);
    m.IsValid();
  }
  return 0;
}

} // namespace fuzz_pipe_path_block
