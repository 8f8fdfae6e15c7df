// The input's first byte picks the commander's operation (by its value modulo 6: route info,
// update with the start moved and a new diameter, removeConnection of point 3, removeCuttingIn
// of point 1, setConnection of point 3, setCuttingIn of point 1); the rest holds the route
// entity's five chunks (header, geometry, settings, fittings, extra), each behind its length
// as two bytes, low byte first (cut short where the input ends). The entity lies in the
// active document. An operation that fails must leave all five chunks as they were; each point
// and segment an operation stored anew passes the store's test of the whole shape.

#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteObj/PipelineCommander.h"
#include "RouteObj/RouteEntity.h"

#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrStream.h>
#include <kywin/testing.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../FuzzShape.h"
#include "FuzzHost.h"
#include "../../FuzzTarget.h"

// The target's own names, kept apart from those of the targets it shares a program with.
namespace fuzz_route_commander {

namespace {

void Check(bool ok) {
  if (!ok)
    std::abort();
}

typedef HRESULT (IKyRouteEntity::*Getter)(RouteStreamHolder&);
typedef HRESULT (IKyRouteEntity::*Setter)(IKyrStream*);
const Getter kGetters[5] = {&IKyRouteEntity::getHeaderStream, &IKyRouteEntity::getGeometryStream,
                            &IKyRouteEntity::getSettingsStream, &IKyRouteEntity::getFittingsStream,
                            &IKyRouteEntity::getExtraStream};
const Setter kSetters[5] = {&IKyRouteEntity::setHeaderStream, &IKyRouteEntity::setGeometryStream,
                            &IKyRouteEntity::setSettingsStream, &IKyRouteEntity::setFittingsStream,
                            &IKyRouteEntity::setExtraStream};

std::vector<std::vector<BYTE>> Stored(IKyRouteEntity* entity) {
  std::vector<std::vector<BYTE>> chunks;
  for (const Getter getter : kGetters) {
    RouteStreamHolder copy;
    Check((entity->*getter)(copy) == S_OK && copy);
    std::vector<BYTE> bytes;
    Check(SUCCEEDED(kytyp::StreamGetBytes(copy, bytes)));
    chunks.push_back(bytes);
  }
  return chunks;
}

// The route the geometry chunk holds, read into a manager of its own (empty when it does not read).
std::unique_ptr<KyRouteManager> RouteOf(const std::vector<BYTE>& chunk) {
  auto route = std::make_unique<KyRouteManager>();
  IKyrStream* stream = nullptr;
  Check(SUCCEEDED(kyrCreateStream(&stream, 0)));
  Check(SUCCEEDED(kytyp::StreamSetBytes(stream, chunk.data(), chunk.size())));
  route->ReadGeometry(stream);
  stream->Release();
  return route;
}

kyrWorkID Object(ULONG n) {
  kyrWorkID id{};
  id.id.Data1 = 0xC000 + n;
  return id;
}

} // namespace

KY_FUZZ_TEST_ONE_INPUT(fuzz_route_commander, data, size) {
  const kyfuzz::HostRecordsClear clearRecords;
  if (size == 0)
    return 0;
  static const bool once = [] {
    // The module's start-up installs the routing command the route model reaches; here the
    // target links the plug-in's objects and installs it itself.
    InstallRoutingCommand(true);
    kytyp::ResetHost();
    kytyp::NewDocument(u"Model");
    gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, u"Route", 62, u"RouteEntity", 0);
    kytyp::AddHostObject(Object(1), CLSID_KyPipelineCommander, {});
    SYSTEMTIME clock{};
    clock.wYear = 2024;
    clock.wMonth = 3;
    clock.wDay = 5;
    kywin::SetClock(clock);
    return true;
  }();
  (void)once;
  // A route header may name the object, which removing the route's last segment erases.
  IKyObject* named = nullptr;
  if (FAILED(gpKyObjManager->getObject(&named, Object(1))) || !named)
    kytyp::AddHostObject(Object(1), CLSID_KyPipelineCommander, {});
  else
    named->Release();

  IKyObject* object = nullptr;
  Check(gpKyObjManager->createObject(&object, CLSID_KyRouteEntity, 0) == S_OK && object);
  void* found = nullptr;
  Check(object->QueryInterface(IID_IKyRouteEntity, &found) == S_OK);
  IKyRouteEntity* entity = static_cast<IKyRouteEntity*>(found);
  size_t at = 1;
  for (const Setter setter : kSetters) {
    size_t length = 0;
    if (at + 2 <= size) {
      length = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
      at += 2;
    } else {
      at = size;
    }
    if (length > size - at)
      length = size - at;
    IKyrStream* stream = nullptr;
    Check(SUCCEEDED(kyrCreateStream(&stream, 0)));
    Check(SUCCEEDED(kytyp::StreamSetBytes(stream, data + at, length)));
    at += length;
    Check((entity->*setter)(stream) == S_OK);
    stream->Release();
  }
  Check(gpKyObjManager->addObject(object) == S_OK);
  const kyrWorkID route = object->getWorkId();
  const std::vector<std::vector<BYTE>> before = Stored(entity);

  CKyPipelineCommander* commander = new CKyPipelineCommander;
  RouteStartParameters info;
  HRESULT hr = S_OK;
  switch (data[0] % 6) {
  case 0: hr = commander->getRouteInfo(route, info); break;
  case 1:
    commander->getRouteInfo(route, info);
    info.m_start.x += 10.0;
    info.m_dDiameter += 1.0;
    hr = commander->updateRoute(route, info);
    break;
  case 2: hr = commander->removeConnection(route, 3); break;
  case 3: hr = commander->removeCuttingIn(route, 1); break;
  case 4: hr = commander->setConnection(route, 1, Object(1), Object(1), 3, 4, kyrWorkID(), nullptr); break;
  default: hr = commander->setCuttingIn(route, 1, Object(1), 2, kyrWorkID(), Object(1), nullptr); break;
  }
  static_cast<IKyObject*>(commander)->Release();
  const std::vector<std::vector<BYTE>> after = Stored(entity);
  if (FAILED(hr))
    Check(after == before);
  // Each point and segment the operation stored anew passes the store's test of the whole shape;
  // what it left as the input planted it may stay as it was read.
  if (after[1] != before[1]) {
    const std::unique_ptr<KyRouteManager> old = RouteOf(before[1]);
    fuzzshape::RequireSoundNewShapes(*RouteOf(after[1]), fuzzshape::StoredShapes(*old));
  }

  entity->Release();
  object->Release();
  gpKyObjManager->eraseObjectById(route);
  RoutingCommandStandIn().Reset();
  kywin::ClearDebugOutput();
  kytyp::ClearHostCalls();
  return 0;
}

} // namespace fuzz_route_commander
