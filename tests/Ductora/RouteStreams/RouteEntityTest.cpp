// The route entity: its stored chunk (round trip, old and newer versions, damaged data),
// the stream copies it hands out and takes in, its property, its interface look-up through
// the assembly and its edit request.

#include "RouteManagerTestUtil.h"

#include "RouteCmd/RouteCommands.h"
#include "RouteObj/RouteEntity.h"

#include <KYRVariant.h>
#include <KyManagers.h>
#include <KyTypHost.h>
#include <KyrStream.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace routeentity {

using namespace routetest;

std::vector<BYTE> EntityBytes(IKyrStream* stream) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
  return bytes;
}

RouteStreamHolder NewEntityStream(const std::vector<BYTE>& bytes = {}) {
  RouteStreamHolder s;
  EXPECT_EQ(kyrCreateStream(s, 0), S_OK);
  if (!bytes.empty()) {
    EXPECT_EQ(kytyp::StreamSetBytes(s, bytes.data(), bytes.size()), S_OK);
  }
  return s;
}

// One reference to a new route entity, released at the end of the scope.
class EntityRef {
public:
  EntityRef() {
    IUnknown* object = nullptr;
    EXPECT_EQ(CreateRouteEntity(&object), S_OK);
    p_ = dynamic_cast<CKyRouteEntity*>(static_cast<IKyObject*>(object));
    EXPECT_NE(p_, nullptr);
  }
  EntityRef(const EntityRef&) = delete;
  EntityRef& operator=(const EntityRef&) = delete;
  ~EntityRef() {
    if (p_)
      static_cast<IKyObject*>(p_)->Release();
  }
  CKyRouteEntity* operator->() const { return p_; }
  CKyRouteEntity* get() const { return p_; }

private:
  CKyRouteEntity* p_ = nullptr;
};

using StreamGetter = HRESULT (CKyRouteEntity::*)(RouteStreamHolder&);
using StreamSetter = HRESULT (CKyRouteEntity::*)(IKyrStream*);
const StreamGetter kGetters[5] = {&CKyRouteEntity::getHeaderStream, &CKyRouteEntity::getGeometryStream,
                                  &CKyRouteEntity::getSettingsStream, &CKyRouteEntity::getFittingsStream,
                                  &CKyRouteEntity::getExtraStream};
const StreamSetter kSetters[5] = {&CKyRouteEntity::setHeaderStream, &CKyRouteEntity::setGeometryStream,
                                  &CKyRouteEntity::setSettingsStream, &CKyRouteEntity::setFittingsStream,
                                  &CKyRouteEntity::setExtraStream};

kyrWorkID EntityRouteId() {
  kyrWorkID id{};
  id.id.Data1 = 0x103;
  id.id.Data4[7] = 9;
  return id;
}

class RouteEntityTest : public RouteHost {
protected:
  void SetUp() override {
    RouteHost::SetUp();
    kywin::SetClock(Time());
  }
  void TearDown() override {
    gpActiveRoutingCommand = nullptr;
    kywin::UseRealClock();
    RouteHost::TearDown();
  }
  static SYSTEMTIME Time() {
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    t.wHour = 10;
    t.wMinute = 20;
    t.wSecond = 30;
    t.wMilliseconds = 400;
    return t;
  }

  // The five chunks and the displayed geometry of LBL, written by a route manager, put
  // into the entity the way the routing command saves a route.
  std::vector<std::vector<BYTE>> FillEntity(CKyRouteEntity* entity) {
    KyRouteManager m;
    BuildLBL(m);
    m.GetHeader().m_idSketch = EntityRouteId();
    m.GetPipelineSettings().m_dDiameter = 20;
    kyrGeomEntArray shown;
    std::vector<std::vector<BYTE>> chunks;
    for (int n = 0; n < 5; ++n) {
      RouteStreamHolder s = NewEntityStream();
      switch (n) {
      case 0: EXPECT_EQ(m.WriteHeader(s), S_OK); break;
      case 1: EXPECT_EQ(m.WriteGeometry(s, shown), S_OK); break;
      case 2: EXPECT_EQ(m.WritePipelineSettings(s), S_OK); break;
      case 3: EXPECT_EQ(m.WriteFittings(s), S_OK); break;
      default: EXPECT_EQ(m.WriteExtra(s), S_OK); break;
      }
      chunks.push_back(EntityBytes(s));
      EXPECT_EQ((entity->*kSetters[n])(s), S_OK);
    }
    EXPECT_EQ(entity->setGeometry(shown), S_OK);
    return chunks;
  }

  static std::vector<BYTE> Stored(CKyRouteEntity* entity, int n) {
    RouteStreamHolder copy;
    EXPECT_EQ((entity->*kGetters[n])(copy), S_OK);
    return copy ? EntityBytes(copy) : std::vector<BYTE>();
  }

  // An entity chunk of the version with the given streams, geometry and caption.
  static std::vector<BYTE> HandChunk(WORD major, WORD minor, const std::vector<std::vector<BYTE>>& streams,
                                     const WCHAR* caption) {
    RouteStreamHolder s = NewEntityStream();
    EXPECT_EQ(s->beginChunk(major, minor, 0), S_OK);
    for (const auto& bytes : streams) {
      RouteStreamHolder sub = NewEntityStream(bytes);
      EXPECT_EQ(s->writeStream(sub), S_OK);
    }
    EXPECT_EQ(s->writeGeometryArray(kyrGeomEntArray()), S_OK);
    EXPECT_EQ(s->writeText(caption), S_OK);
    EXPECT_EQ(s->endChunk(), S_OK);
    return EntityBytes(s);
  }
};

TEST_F(RouteEntityTest, SaveAndLoadGiveBackStreamsGeometryAndCaption) {
  EntityRef entity;
  EXPECT_EQ(entity->getClassId(), CLSID_KyRouteEntity);
  EXPECT_EQ(entity->GetCaption(), KyrStringW(u"Route"));
  const auto chunks = FillEntity(entity.get());
  ASSERT_EQ(entity->GetPreviewGeometry().GetSize(), 3);
  EXPECT_EQ(entity->getDisplayedGeometry().GetSize(), 3);
  EXPECT_EQ(entity->SetProperty(u"Name", KYRVariant(u"Line 7")), S_OK);

  RouteStreamHolder saved = NewEntityStream();
  ASSERT_EQ(entity->SaveData(saved), S_OK);
  const std::vector<BYTE> bytes = EntityBytes(saved);
  // Chunk tag, major 4, minor 1, then a nested stream holding the header chunk.
  ASSERT_GT(bytes.size(), 10u);
  EXPECT_EQ(bytes[0], 0x0B);
  EXPECT_EQ(bytes[1] | bytes[2] << 8, 4);
  EXPECT_EQ(bytes[3] | bytes[4] << 8, 1);
  EXPECT_EQ(bytes[9], 0x0A);

  EntityRef back;
  RouteStreamHolder in = NewEntityStream(bytes);
  ASSERT_EQ(back->LoadData(in, 0), S_OK);
  for (int n = 0; n < 5; ++n)
    EXPECT_EQ(Stored(back.get(), n), chunks[n]) << "stream " << n + 1;
  ASSERT_EQ(back->GetPreviewGeometry().GetSize(), 3);
  EXPECT_EQ(back->getDisplayedGeometry().GetSize(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back->GetPreviewGeometry()[i].getType(), entity->GetPreviewGeometry()[i].getType());
    EXPECT_EQ(back->GetPreviewGeometry()[i].getColor(), 0x404080u);
  }
  EXPECT_EQ(back->GetCaption(), KyrStringW(u"Line 7"));
  // Saving what was loaded gives the same bytes.
  RouteStreamHolder again = NewEntityStream();
  ASSERT_EQ(back->SaveData(again), S_OK);
  EXPECT_EQ(EntityBytes(again), bytes);
}

TEST_F(RouteEntityTest, OldAndNewerVersions) {
  EntityRef entity;
  const auto chunks = FillEntity(entity.get());

  // Version 3: four streams, the fifth stays empty.
  {
    EntityRef three;
    RouteStreamHolder in = NewEntityStream(HandChunk(3, 0, {chunks[0], chunks[1], chunks[2], chunks[3]}, u"R3"));
    ASSERT_EQ(three->LoadData(in, 0), S_OK);
    for (int n = 0; n < 4; ++n)
      EXPECT_EQ(Stored(three.get(), n), chunks[n]);
    EXPECT_TRUE(Stored(three.get(), 4).empty());
    EXPECT_EQ(three->GetCaption(), KyrStringW(u"R3"));
  }

  // Version 5 minor 2, then a good entity in the same stream: reported, refused with the
  // entity unchanged, the chunk closed so that the next one reads.
  {
    RouteStreamHolder good = NewEntityStream();
    ASSERT_EQ(entity->SaveData(good), S_OK);
    std::vector<BYTE> both = HandChunk(5, 2, {chunks[0]}, u"future");
    const std::vector<BYTE> goodBytes = EntityBytes(good);
    both.insert(both.end(), goodBytes.begin(), goodBytes.end());
    RouteStreamHolder in = NewEntityStream(both);
    kytyp::ClearHostCalls();
    kytyp::TakeHostMessages();
    EXPECT_EQ(entity->LoadData(in, 0), static_cast<HRESULT>(0x8004BA10));
    bool reported = false;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::reportNewerVersion") {
        reported = true;
        ASSERT_EQ(call.args.size(), 2u);
        EXPECT_EQ(call.args[0], kytyp::ArgText(u"Route"));
        EXPECT_EQ(call.args[1], kytyp::ArgHex(327682));
      }
    EXPECT_TRUE(reported);
    const auto messages = kytyp::TakeHostMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().kind, "note");
    for (int n = 0; n < 5; ++n)
      EXPECT_EQ(Stored(entity.get(), n), chunks[n]);
    EntityRef next;
    ASSERT_EQ(next->LoadData(in, 0), S_OK);
    EXPECT_EQ(Stored(next.get(), 3), chunks[3]);
  }

  // Version 2: the message, E_FAIL, every stream emptied.
  {
    RouteStreamHolder in = NewEntityStream(HandChunk(2, 0, {chunks[0]}, u"old"));
    kytyp::ClearHostCalls();
    EXPECT_EQ(entity->LoadData(in, 0), E_FAIL);
    bool shown = false;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      if (call.call == "IKyContext::showMessage")
        shown = call.args[0] == kytyp::ArgText(u"Трасса создана в отладочной версии. Отныне недоступна!");
    EXPECT_TRUE(shown);
    for (int n = 0; n < 5; ++n)
      EXPECT_TRUE(Stored(entity.get(), n).empty());
    EXPECT_EQ(entity->GetPreviewGeometry().GetSize(), 0);
    EXPECT_TRUE(in->isEnd());
  }
}

// Every cut of a saved entity fails with a stream error and no crash.
TEST_F(RouteEntityTest, DamagedChunksFail) {
  EntityRef entity;
  FillEntity(entity.get());
  RouteStreamHolder saved = NewEntityStream();
  ASSERT_EQ(entity->SaveData(saved), S_OK);
  const std::vector<BYTE> bytes = EntityBytes(saved);
  for (size_t cut = 1; cut < bytes.size(); cut += (cut < 64 || bytes.size() - cut < 64) ? 1 : 17) {
    EntityRef target;
    RouteStreamHolder in = NewEntityStream(std::vector<BYTE>(bytes.begin(), bytes.begin() + cut));
    EXPECT_TRUE(FAILED(target->LoadData(in, 0))) << "cut at " << cut;
  }
  EntityRef target;
  EXPECT_EQ(target->LoadData(nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(target->SaveData(nullptr), E_INVALIDARG);
}

TEST_F(RouteEntityTest, GettersGiveIndependentRewoundCopiesAndSettersCopyIn) {
  EntityRef entity;
  const auto chunks = FillEntity(entity.get());
  RouteStreamHolder a;
  RouteStreamHolder b;
  ASSERT_EQ(entity->getHeaderStream(a), S_OK);
  ASSERT_EQ(entity->getHeaderStream(b), S_OK);
  ASSERT_NE(static_cast<IKyrStream*>(a), static_cast<IKyrStream*>(b));
  WORD major = 0;
  ASSERT_EQ(a->readChunk(&major, nullptr, nullptr), S_OK);
  EXPECT_EQ(major, 1);
  // b did not move, and a change to a reaches neither b nor the entity.
  WORD majorB = 0;
  EXPECT_EQ(b->readChunk(&majorB, nullptr, nullptr), S_OK);
  EXPECT_EQ(majorB, 1);
  a->clear(0);
  EXPECT_EQ(Stored(entity.get(), 0), chunks[0]);

  // A setter keeps a copy: changing the given stream afterwards changes nothing stored.
  RouteStreamHolder given = NewEntityStream(chunks[4]);
  ASSERT_EQ(entity->setHeaderStream(given), S_OK);
  given->clear(0);
  EXPECT_EQ(Stored(entity.get(), 0), chunks[4]);
  for (const StreamSetter setter : kSetters)
    EXPECT_EQ((entity.get()->*setter)(nullptr), E_INVALIDARG);
  EXPECT_EQ(Stored(entity.get(), 0), chunks[4]);
}

TEST_F(RouteEntityTest, NameProperty) {
  EntityRef entity;
  KYRVariant value(LONG{5});
  EXPECT_EQ(entity->GetProperty(u"Name", value), S_OK);
  EXPECT_EQ(value.ToString(), KyrStringW(u"Route"));
  EXPECT_EQ(entity->GetProperty(u"name", value), E_NOTIMPL);
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(entity->SetProperty(u"NAME", KYRVariant(u"x")), E_NOTIMPL);
  EXPECT_EQ(entity->SetProperty(u"Name", KYRVariant(u"Main line")), S_OK);
  EXPECT_EQ(entity->GetProperty(u"Name", value), S_OK);
  EXPECT_EQ(value.ToString(), KyrStringW(u"Main line"));
}

TEST_F(RouteEntityTest, UnknownInterfacesAreAskedOfTheAssemblyWithTheRouteId) {
  kytyp::Set3dSiteAvailable(true);
  const IID other = {0x1234, 0x5, 0x6, {1, 2, 3, 4, 5, 6, 7, 8}};
  auto asked = [] {
    std::vector<kytyp::HostCall> calls;
    for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
      if (call.call == "IKy3dAssembly::queryObjectInterface")
        calls.push_back(call);
    return calls;
  };
  EntityRef entity;
  void* out = reinterpret_cast<void*>(1);
  kytyp::ClearHostCalls();
  // Stream 1 empty: the assembly is not asked.
  EXPECT_EQ(entity->QueryInterface(other, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(asked().empty());
  // Own interfaces need no assembly.
  EXPECT_EQ(entity->QueryInterface(IID_IKyRouteEntity, &out), S_OK);
  EXPECT_EQ(out, static_cast<void*>(static_cast<IKyRouteEntity*>(entity.get())));
  static_cast<IKyRouteEntity*>(out)->Release();
  EXPECT_EQ(entity->QueryInterface(IID_IKyEntity, &out), S_OK);
  static_cast<IKyEntity*>(out)->Release();
  EXPECT_TRUE(asked().empty());

  FillEntity(entity.get());
  kytyp::ClearHostCalls();
  kytyp::SetAssemblyAnswer("queryObjectInterface", EntityRouteId(), E_FAIL);
  EXPECT_EQ(entity->QueryInterface(other, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  auto calls = asked();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], kytyp::ArgGuid(EntityRouteId().id));
  EXPECT_EQ(calls[0].args[1], kytyp::ArgGuid(other));
}

TEST_F(RouteEntityTest, EditHandsTheStartRecordByHandleForTheCallOnly) {
  EntityRef entity;
  // While a routing command runs, nothing starts.
  gpActiveRoutingCommand = reinterpret_cast<kyrCmdPiping*>(entity.get());
  kywin::ClearDebugOutput();
  EXPECT_EQ(entity->onEdit(KyGePoint3d(), 0), 1);
  EXPECT_TRUE(kywin::DebugOutput().empty());
  gpActiveRoutingCommand = nullptr;

  // The next handle given out is the one after this probe's.
  RouteStartRecord probe;
  const LONGLONG before = RegisterRouteStartRecord(&probe);
  UnregisterRouteStartRecord(before);
  EXPECT_EQ(FindRouteStartRecord(before), nullptr);
  kytyp::ClearHostCalls();
  EXPECT_EQ(entity->onEdit(KyGePoint3d(1, 2, 3), 0), S_OK);
  EXPECT_TRUE(kywin::TakeDebugOutput().empty());
  // The handler found the record during the call and ran a command on it (which, with no 3D
  // document and no catalogue folders, ends when its catalogue cannot be read) ...
  const std::vector<kytyp::HostCall> calls = kytyp::HostCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().call, "IKyBrowser::openPath");
  // ... and nothing under that handle after it.
  EXPECT_EQ(FindRouteStartRecord(before + 1), nullptr);

  // A number that is no live handle (an address, say) is refused.
  KYRVariant forged(static_cast<LONGLONG>(reinterpret_cast<intptr_t>(&probe)));
  RunRouteCommand(&forged);
  const auto forgedLines = kywin::TakeDebugOutput();
  ASSERT_EQ(forgedLines.size(), 1u);
  EXPECT_NE(forgedLines[0].find(u"takes no argument but a start record's handle"), std::u16string::npos);
}

} // namespace routeentity
