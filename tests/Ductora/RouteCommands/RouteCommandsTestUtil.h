// The route commands' tests: the route manager's host with a stand-in debug monitor, the two
// route classes registered as the plug-in's start-up does, a fixed clock, the routing command's
// stand-in reset, and routes kept in route entities of the active document.
//
// Stored routes: L or LBL (RouteManagerTestUtil.h) of pipeline type 4 "Steel tube", diameter
// 20, wall 2, sketch {00000A00-...-01}, with category 1 (tubes) holding key 5 (not chosen) and
// key 7 (chosen).
#pragma once

#include "MonitorWindow.h"
#include "RouteManagerTestUtil.h"

#include "RouteCmd/RouteCommands.h"
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteObj/PipelineCommander.h"
#include "RouteObj/RouteEntity.h"
#include "RouteTools/TubeJointCatalogue.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrStream.h>

#include <string>
#include <vector>

namespace routecmdtest {

using namespace routetest;

inline kyrWorkID SketchId() {
  kyrWorkID id{};
  id.id.Data1 = 0xA00;
  id.id.Data4[7] = 1;
  return id;
}

inline std::vector<std::string> MonitorTraces() {
  std::vector<std::string> texts;
  for (const ReceivedRecord& r : monitor::Take())
    texts.emplace_back(r.text.begin(), r.text.end());
  return texts;
}

inline bool HasTrace(const std::vector<std::string>& traces, const std::string& text) {
  for (const std::string& line : traces)
    if (line.find(text) != std::string::npos)
      return true;
  return false;
}

inline std::vector<std::string> DebugLines() {
  std::vector<std::string> lines;
  for (const std::u16string& line : kywin::TakeDebugOutput())
    lines.push_back(std::string(line.begin(), line.end()));
  return lines;
}

inline std::vector<BYTE> BytesOf(IKyrStream* stream) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
  return bytes;
}

inline RouteStreamHolder StreamWith(const std::vector<BYTE>& bytes) {
  RouteStreamHolder s;
  EXPECT_EQ(kyrCreateStream(s, 0), S_OK);
  if (!bytes.empty()) {
    EXPECT_EQ(kytyp::StreamSetBytes(s, bytes.data(), bytes.size()), S_OK);
  }
  return s;
}

inline DbId KeyOf(int n) { return DbId(static_cast<double>(n)); }

// The pipeline of the stored routes.
inline void SteelPipeline(KyRouteManager& m) {
  PipelineSettings& s = m.GetPipelineSettings();
  s.m_nPipelineType = 4;
  s.m_strName = u"Steel tube";
  s.m_dDiameter = 20.0;
  s.m_dWall = 2.0;
  FittingCategory tubes;
  tubes.m_nId = 1;
  tubes.m_strName = u"Tubes";
  FittingEntry first, second;
  first.m_nCategory = 1;
  first.m_idReference = KeyOf(5);
  first.m_nState = 0;
  second.m_nCategory = 1;
  second.m_idReference = KeyOf(7);
  second.m_nState = 1;
  tubes.m_entries.Add(first);
  tubes.m_entries.Add(second);
  s.m_categories.Add(tubes);
  m.GetHeader().m_idSketch = SketchId();
}

// The five chunks of a manager, in the entity's order.
inline std::vector<std::vector<BYTE>> ChunksOf(KyRouteManager& m, kyrGeomEntArray* shown = nullptr) {
  kyrGeomEntArray geometry;
  std::vector<std::vector<BYTE>> chunks;
  for (int n = 0; n < 5; ++n) {
    RouteStreamHolder s = StreamWith({});
    switch (n) {
    case 0: EXPECT_EQ(m.WriteHeader(s), S_OK); break;
    case 1: EXPECT_EQ(m.WriteGeometry(s, geometry), S_OK); break;
    case 2: EXPECT_EQ(m.WritePipelineSettings(s), S_OK); break;
    case 3: EXPECT_EQ(m.WriteFittings(s), S_OK); break;
    default: EXPECT_EQ(m.WriteExtra(s), S_OK); break;
    }
    chunks.push_back(BytesOf(s));
  }
  if (shown)
    *shown = geometry;
  return chunks;
}

using EntityStreamGetter = HRESULT (IKyRouteEntity::*)(RouteStreamHolder&);
using EntityStreamSetter = HRESULT (IKyRouteEntity::*)(IKyrStream*);
inline const EntityStreamGetter kEntityGetters[5] = {
    &IKyRouteEntity::getHeaderStream, &IKyRouteEntity::getGeometryStream, &IKyRouteEntity::getSettingsStream,
    &IKyRouteEntity::getFittingsStream, &IKyRouteEntity::getExtraStream};
inline const EntityStreamSetter kEntitySetters[5] = {
    &IKyRouteEntity::setHeaderStream, &IKyRouteEntity::setGeometryStream, &IKyRouteEntity::setSettingsStream,
    &IKyRouteEntity::setFittingsStream, &IKyRouteEntity::setExtraStream};

// The route entity of the id in the active document, with a reference (null when none).
inline IKyRouteEntity* FindRouteEntity(const kyrWorkID& id) {
  IKyObject* object = nullptr;
  if (FAILED(gpKyObjManager->getObject(&object, id)) || !object)
    return nullptr;
  void* entity = nullptr;
  object->QueryInterface(IID_IKyRouteEntity, &entity);
  object->Release();
  return static_cast<IKyRouteEntity*>(entity);
}

// The entity's five streams as they are stored; empty when the entity is gone.
inline std::vector<std::vector<BYTE>> StoredChunks(const kyrWorkID& id) {
  std::vector<std::vector<BYTE>> chunks;
  IKyRouteEntity* entity = FindRouteEntity(id);
  if (!entity)
    return chunks;
  for (const EntityStreamGetter getter : kEntityGetters) {
    RouteStreamHolder copy;
    EXPECT_EQ((entity->*getter)(copy), S_OK);
    chunks.push_back(copy ? BytesOf(copy) : std::vector<BYTE>());
  }
  entity->Release();
  return chunks;
}

// A new route entity of the active document holding the chunks; its id.
inline kyrWorkID StoreChunks(const std::vector<std::vector<BYTE>>& chunks) {
  IKyObject* object = nullptr;
  EXPECT_EQ(gpKyObjManager->createObject(&object, CLSID_KyRouteEntity, 0), S_OK);
  if (!object)
    return kyrWorkID();
  void* found = nullptr;
  object->QueryInterface(IID_IKyRouteEntity, &found);
  IKyRouteEntity* entity = static_cast<IKyRouteEntity*>(found);
  for (int n = 0; n < 5; ++n) {
    RouteStreamHolder s = StreamWith(chunks[static_cast<size_t>(n)]);
    EXPECT_EQ((entity->*kEntitySetters[n])(s), S_OK);
  }
  EXPECT_EQ(gpKyObjManager->addObject(object), S_OK);
  const kyrWorkID id = object->getWorkId();
  entity->Release();
  object->Release();
  return id;
}

// The route built by build, with the steel pipeline, stored in a new route entity.
inline kyrWorkID StoreRoute(void (*build)(KyRouteManager&)) {
  KyRouteManager m;
  build(m);
  SteelPipeline(m);
  return StoreChunks(ChunksOf(m));
}

// A route manager that read the entity's five chunks (header, geometry, settings, extra,
// fittings).
inline bool ReadBack(const kyrWorkID& id, KyRouteManager& m) {
  const std::vector<std::vector<BYTE>> chunks = StoredChunks(id);
  if (chunks.size() != 5)
    return false;
  return m.ReadHeader(StreamWith(chunks[0])) == S_OK && m.ReadGeometry(StreamWith(chunks[1])) == S_OK &&
         m.ReadPipelineSettings(StreamWith(chunks[2])) == S_OK && m.ReadExtra(StreamWith(chunks[4])) == S_OK &&
         m.ReadFittings(StreamWith(chunks[3])) == S_OK;
}

// The database folders the routing commands read their tube-joint catalogue from, with no
// joint kind in them: every command loads an empty catalogue (S_OK).
inline void AddEmptyJointCatalogue() {
  EXPECT_TRUE(kytyp::AddDbFolder(u"KYR System", u"KYR System", 0));
  EXPECT_TRUE(kytyp::AddDbFolder(u"KYR System/Pipe_Route_Fittings_References", u"Pipe route fittings", 0));
}

class CommandsHost : public ::testing::Test {
protected:
  void SetUp() override {
    if (!monitor::Running())
      monitor::Start();
    kywin::TakeLeftoverUi();
    kytyp::ResetHost();
    m_document = kytyp::NewDocument(u"Model");
    gModuleTol = KyGeTol(1e-4, 1e-4);
    InitPipeSettings();
    gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, u"Route", 62, u"RouteEntity", 0);
    gpKyObjManager->registerClass(CLSID_KyPipelineCommander, CreatePipelineCommander, nullptr, -1, nullptr, 0);
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 10;
    kywin::SetClock(t);
    RoutingCommandStandIn().Reset();
    gpActiveRoutingCommand = nullptr;
    // As the module's start-up does: the route model reaches the routing command through it.
    InstallRoutingCommand(true);
    FreeProcessTubeJointCatalogue();
    AddEmptyJointCatalogue();
    monitor::Take();
    kywin::TakeDebugOutput();
    kytyp::ClearHostCalls();
  }
  void TearDown() override {
    RoutingCommandStandIn().Reset();
    gpActiveRoutingCommand = nullptr;
    InstallRoutingCommand(false);
    FreeProcessTubeJointCatalogue();
    UnregisterPipeParamReactor();
    kytyp::ResetHost();
    kywin::UseRealClock();
    gModuleTol = KyGeTol();
    monitor::Take();
  }

  // The host calls of that name since the last take.
  static std::vector<kytyp::HostCall> CallsNamed(const std::vector<kytyp::HostCall>& calls, const std::string& name) {
    std::vector<kytyp::HostCall> found;
    for (const kytyp::HostCall& call : calls)
      if (call.call == name)
        found.push_back(call);
    return found;
  }

  kyrWorkID m_document;
};

} // namespace routecmdtest
