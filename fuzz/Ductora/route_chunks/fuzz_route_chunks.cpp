// The input's first byte picks the reader (header, geometry, pipeline settings, extra,
// fittings, the route entity, by its value modulo 6); the rest is the stream. A fresh
// manager reads a chunk. A read that fails must leave the manager as new (it writes the
// same chunk as before); one that succeeds must write a chunk that reads again into as
// much data. (Maps write in their own order, which a second read may change, so the sizes
// are compared.) A fresh route entity loads the entity chunk; when that succeeds, what it
// saves must load again and save to the same size.

#include "RouteCmd/RouteCommands.h"
#include "RouteObj/RouteEntity.h"
#include "RouteObj/RouteManager.h"

#include <KyTypHost.h>
#include <KyrStream.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_route_chunks {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

HRESULT ReadChunk(KyRouteManager& m, int kind, IKyrStream* s) {
  switch (kind) {
  case 0: return m.ReadHeader(s);
  case 1: return m.ReadGeometry(s);
  case 2: return m.ReadPipelineSettings(s);
  case 3: return m.ReadExtra(s);
  default: return m.ReadFittings(s);
  }
}

HRESULT WriteChunk(KyRouteManager& m, int kind, IKyrStream* s) {
  kyrGeomEntArray shown;
  switch (kind) {
  case 0: return m.WriteHeader(s);
  case 1: return m.WriteGeometry(s, shown);
  case 2: return m.WritePipelineSettings(s);
  case 3: return m.WriteExtra(s);
  default: return m.WriteFittings(s);
  }
}

std::vector<BYTE> Written(KyRouteManager& m, int kind) {
  IKyrStream* s = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&s, 0)));
  Check(SUCCEEDED(WriteChunk(m, kind, s)));
  std::vector<BYTE> bytes;
  Check(SUCCEEDED(kytyp::StreamGetBytes(s, bytes)));
  s->Release();
  return bytes;
}

std::vector<BYTE> Saved(CKyRouteEntity* entity) {
  IKyrStream* s = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&s, 0)));
  Check(entity->SaveData(s) == S_OK);
  std::vector<BYTE> bytes;
  Check(SUCCEEDED(kytyp::StreamGetBytes(s, bytes)));
  s->Release();
  return bytes;
}

void LoadEntity(IKyrStream* stream) {
  CKyRouteEntity* entity = new CKyRouteEntity;
  if (entity->LoadData(stream, 0) == S_OK) {
    const std::vector<BYTE> first = Saved(entity);
    IKyrStream* again = nullptr;
    Check(SUCCEEDED(kyrCreateStream(&again, 0)));
    Check(SUCCEEDED(kytyp::StreamSetBytes(again, first.data(), first.size())));
    CKyRouteEntity* copy = new CKyRouteEntity;
    Check(copy->LoadData(again, 0) == S_OK);
    Check(Saved(copy).size() == first.size());
    static_cast<IKyObject*>(copy)->Release();
    again->Release();
  }
  static_cast<IKyObject*>(entity)->Release();
  kytyp::ClearHostCalls();
  kytyp::TakeHostMessages();
  kywin::ClearMessageBoxLog();
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_chunks, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size == 0)
    return 0;
  static const bool once = [] {
    // The module's start-up installs the routing command the route model reaches; here the
    // target links the plug-in's objects and installs it itself.
    InstallRoutingCommand(true);
    kytyp::ResetHost();
    SYSTEMTIME clock{};
    clock.wYear = 2024;
    clock.wMonth = 3;
    clock.wDay = 5;
    kywin::SetClock(clock);
    return true;
  }();
  (void)once;
  const int kind = data[0] % 6;
  IKyrStream* stream = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&stream, 0)));
  Check(SUCCEEDED(kytyp::StreamSetBytes(stream, data + 1, size - 1)));
  if (kind == 5) {
    LoadEntity(stream);
    stream->Release();
    return 0;
  }

  KyRouteManager fresh;
  const std::vector<BYTE> asNew = Written(fresh, kind);
  KyRouteManager m;
  if (FAILED(ReadChunk(m, kind, stream))) {
    Check(Written(m, kind) == asNew);
  } else {
    const std::vector<BYTE> first = Written(m, kind);
    IKyrStream* again = nullptr;
    Check(SUCCEEDED(kyrCreateStream(&again, 0)));
    Check(SUCCEEDED(kytyp::StreamSetBytes(again, first.data(), first.size())));
    KyRouteManager second;
    Check(SUCCEEDED(ReadChunk(second, kind, again)));
    Check(Written(second, kind).size() == first.size());
    again->Release();
  }
  stream->Release();
  return 0;
}

} // namespace fuzz_route_chunks
