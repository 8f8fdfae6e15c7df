// A size change made outside the routing command applied to a stored route: route L with the
// elbow at its corner and its two tubes, built at 10/1 and stored in a route entity, then
// handed to a fresh command as a pending pipe change. Sizes the fittings take rewrite the
// header and settings streams only; sizes they do not take are rolled back with the streams
// untouched; a rollback that fails too is answered E_FAIL with a host log line.
#include "SyncTestUtil.h"

#include "RouteObj/RouteEntity.h"
#include "RouteTools/TubeJointCatalogue.h"
#include "RouteTools/PendingPipeChange.h"
#include "kyrCmdPipingTestAccess.h"

namespace {

using namespace synctest;

typedef std::vector<std::vector<BYTE>> Chunks;

std::vector<BYTE> BytesOf(IKyrStream* stream) {
  std::vector<BYTE> bytes;
  EXPECT_EQ(kytyp::StreamGetBytes(stream, bytes), S_OK);
  return bytes;
}

using Getter = HRESULT (IKyRouteEntity::*)(RouteStreamHolder&);
using Setter = HRESULT (IKyRouteEntity::*)(IKyrStream*);
const Getter kGetters[5] = {&IKyRouteEntity::getHeaderStream, &IKyRouteEntity::getGeometryStream,
                            &IKyRouteEntity::getSettingsStream, &IKyRouteEntity::getFittingsStream,
                            &IKyRouteEntity::getExtraStream};
const Setter kSetters[5] = {&IKyRouteEntity::setHeaderStream, &IKyRouteEntity::setGeometryStream,
                            &IKyRouteEntity::setSettingsStream, &IKyRouteEntity::setFittingsStream,
                            &IKyRouteEntity::setExtraStream};

IKyRouteEntity* EntityOf(const kyrWorkID& id) {
  IKyObject* object = nullptr;
  if (FAILED(gpKyObjManager->getObject(&object, id)) || !object)
    return nullptr;
  void* entity = nullptr;
  object->QueryInterface(IID_IKyRouteEntity, &entity);
  object->Release();
  return static_cast<IKyRouteEntity*>(entity);
}

Chunks Stored(const kyrWorkID& id) {
  Chunks chunks;
  IKyRouteEntity* entity = EntityOf(id);
  if (!entity)
    return chunks;
  for (const Getter getter : kGetters) {
    RouteStreamHolder copy;
    EXPECT_EQ((entity->*getter)(copy), S_OK);
    chunks.push_back(copy ? BytesOf(copy) : std::vector<BYTE>());
  }
  entity->Release();
  return chunks;
}

class NewDiameter : public SyncHost {
protected:
  void SetUp() override {
    SyncHost::SetUp();
    // The fresh command reads an empty tube-joint catalogue.
    ASSERT_TRUE(kytyp::AddDbFolder(u"KYR System", u"KYR System", 0));
    ASSERT_TRUE(kytyp::AddDbFolder(u"KYR System/Pipe_Route_Fittings_References", u"Pipe route fittings", 0));
    kytyp::SetHostKind(1);
    gpKyObjManager->registerClass(CLSID_KyRouteEntity, CreateRouteEntity, u"Route", 62, u"RouteEntity", 0);
    FreeProcessTubeJointCatalogue();
  }
  void TearDown() override {
    FreeProcessTubeJointCatalogue();
    SyncHost::TearDown();
  }
  // Route L built at the size with the elbow (made in that size only when fixed), stored with
  // the settings' diameter stored (when given), passage 8.
  void BuildAndStore(double built, bool fixed, double stored = 0.0) {
    TubePipeline(1, built, 1);
    Catalogue(0x41, 4, Elbow90(u"rDnE", built));
    if (fixed)
      kytyp::SetFixedPartParams({u"rDnE1", u"rDnE2"});
    PlaceAt(0x41, 4, 1);
    ASSERT_TRUE(command->BuildTubes());
    RouteElement element;
    ASSERT_TRUE(m().GetElement(1, element, true));
    elbow = element.m_part.m_idObject;
    m().GetPipelineSettings().m_referencePipe.m_dPassage = 8;
    if (stored > 0)
      m().GetPipelineSettings().m_dDiameter = stored;
    IKyObject* object = nullptr;
    ASSERT_EQ(gpKyObjManager->createObject(&object, CLSID_KyRouteEntity, 0), S_OK);
    void* found = nullptr;
    object->QueryInterface(IID_IKyRouteEntity, &found);
    IKyRouteEntity* entity = static_cast<IKyRouteEntity*>(found);
    kyrGeomEntArray preview;
    for (int n = 0; n < 5; ++n) {
      RouteStreamHolder s;
      ASSERT_EQ(kyrCreateStream(s, 0), S_OK);
      switch (n) {
      case 0: ASSERT_EQ(m().WriteHeader(s), S_OK); break;
      case 1: ASSERT_EQ(m().WriteGeometry(s, preview), S_OK); break;
      case 2: ASSERT_EQ(m().WritePipelineSettings(s), S_OK); break;
      case 3: ASSERT_EQ(m().WriteFittings(s), S_OK); break;
      default: ASSERT_EQ(m().WriteExtra(s), S_OK); break;
      }
      ASSERT_EQ((entity->*kSetters[n])(s), S_OK);
    }
    ASSERT_EQ(gpKyObjManager->addObject(object), S_OK);
    route = object->getWorkId();
    entity->Release();
    object->Release();
    RoutingCommandStandIn().Reset();
    kytyp::TakeHostMessages();
    monitor::Take();
  }
  PendingPipeChange Change(int flags, double d, double s, double passage) const {
    PendingPipeChange change;
    change.m_idRoute = route;
    change.m_nFlags = flags;
    change.m_dDiameter = d;
    change.m_dWall = s;
    change.m_dPassage = passage;
    return change;
  }
  int Apply(const PendingPipeChange& change, int hostKind = 1) {
    kyrCmdPiping fresh;
    TestFields(fresh).m_nHostKind = hostKind;
    return fresh.ApplyNewDiameter(&change);
  }
  // The stored pipeline settings.
  PipelineSettings StoredSettings() {
    KyRouteManager reader;
    const Chunks chunks = Stored(route);
    RouteStreamHolder s;
    EXPECT_EQ(kyrCreateStream(s, 0), S_OK);
    EXPECT_EQ(kytyp::StreamSetBytes(s, chunks[2].data(), chunks[2].size()), S_OK);
    EXPECT_EQ(reader.ReadPipelineSettings(s), S_OK);
    return reader.GetPipelineSettings();
  }
  int Calls(const std::string& name) {
    const auto& calls = RoutingCommandStandIn().calls;
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
  }
  std::vector<std::u16string> LogLines() {
    std::vector<std::u16string> lines;
    for (const kytyp::HostMessage& m : kytyp::TakeHostMessages())
      if (m.kind == "log")
        lines.push_back(m.text);
    return lines;
  }
  bool Traced(const char16_t* text) {
    for (const ReceivedRecord& r : monitor::Take())
      if (r.text == text)
        return true;
    return false;
  }

  kyrWorkID route;
  kyrWorkID elbow;
};

// Flags 0 and flags 4 (only an end moved) change nothing; an id that names a part is no
// route; a host other than kind 1 is not served. No fitting is touched in any of them.
TEST_F(NewDiameter, RecordsThatChangeNothingOrCannotApply) {
  BuildAndStore(10, false);
  const Chunks before = Stored(route);
  const kyrWorkID part = Part(90);
  const struct {
    const char* name;
    PendingPipeChange change;
    int hostKind;
    int expected;
  } cases[] = {
      {"flags 0", Change(0, 25, 2.5, 20), 1, 0},
      {"not a route",
       [&] {
         PendingPipeChange c = Change(1, 25, 2.5, 20);
         c.m_idRoute = part;
         return c;
       }(),
       1, static_cast<int>(E_FAIL)},
      {"host kind 2", Change(1, 25, 2.5, 20), 2, static_cast<int>(E_NOTIMPL)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RoutingCommandStandIn().Reset();
    EXPECT_EQ(Apply(c.change, c.hostKind), c.expected);
    EXPECT_EQ(Calls("UpdateFittings"), 0);
    EXPECT_EQ(Stored(route), before);
    EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE1"), 10.0);
  }
  kyrCmdPiping fresh;
  TestFields(fresh).m_nHostKind = 1;
  EXPECT_EQ(fresh.ApplyNewDiameter(nullptr), static_cast<int>(E_POINTER));
}

// D 25, s 2.5, passage 20: the elbow and the tubes take them, the header and settings streams
// are written again with the new diameter and wall (the settings chunk keeps no passage), the
// geometry, fittings and extra streams stay byte for byte.
TEST_F(NewDiameter, SizesTheFittingsTakeRewriteTheHeaderAndSettingsOnly) {
  BuildAndStore(10, false);
  const Chunks before = Stored(route);
  EXPECT_EQ(Apply(Change(1, 25, 2.5, 20)), 0);
  const Chunks after = Stored(route);
  ASSERT_EQ(after.size(), 5u);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[3], before[3]);
  EXPECT_EQ(after[4], before[4]);
  EXPECT_NE(after[2], before[2]);
  const PipelineSettings settings = StoredSettings();
  EXPECT_DOUBLE_EQ(settings.m_dDiameter, 25.0);
  EXPECT_DOUBLE_EQ(settings.m_dWall, 2.5);
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE1"), 25.0);
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE2"), 25.0);
  EXPECT_EQ(Calls("UpdateFittings"), 1);
  EXPECT_TRUE(LogLines().empty());
}

// An elbow made in 10 only: 12 is refused, traced, 10 goes back into the fittings and the
// answer is 1 with every stream unchanged. An elbow fixed at 8 on a route stored at 10 takes
// neither: E_FAIL, a host log line naming the route, streams unchanged.
TEST_F(NewDiameter, SizesTheFittingsRefuseAreRolledBack) {
  BuildAndStore(10, true);
  const Chunks before = Stored(route);
  EXPECT_EQ(Apply(Change(1, 12, 1, 10)), 1);
  EXPECT_TRUE(Traced(u"Apply New Diameter from external action failed! Rollback to previous state!"));
  EXPECT_EQ(Stored(route), before);
  EXPECT_EQ(Calls("UpdateFittings"), 2);
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE1"), 10.0);
  EXPECT_DOUBLE_EQ(Tube(TubeOn(2)).dn, 10.0) << "the tubes have their old size back";
  EXPECT_TRUE(LogLines().empty());
}

TEST_F(NewDiameter, ARollbackThatFailsTooIsAnsweredAndLogged) {
  BuildAndStore(8, true, 10);
  const Chunks before = Stored(route);
  EXPECT_EQ(Apply(Change(1, 12, 1, 10)), static_cast<int>(E_FAIL));
  EXPECT_EQ(Stored(route), before);
  const std::vector<std::u16string> lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  const KyrStringW id = KYRVariant(route).ToString();
  EXPECT_NE(lines[0].find(static_cast<const WCHAR*>(id)), std::u16string::npos) << "the line names the route";
}

// Bit 2 alone repositions the fittings and answers 0 without writing; a stored fittings chunk
// newer than this version stops the load before anything is called.
TEST_F(NewDiameter, RepositionOnlyAndANewerFittingsChunk) {
  BuildAndStore(10, false);
  const Chunks before = Stored(route);
  EXPECT_EQ(Apply(Change(2, 25, 2.5, 20)), 0);
  EXPECT_EQ(Stored(route), before);
  EXPECT_EQ(Calls("UpdateFittings"), 0);
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE1"), 10.0);

  RouteStreamHolder newer;
  ASSERT_EQ(kyrCreateStream(newer, 0), S_OK);
  ASSERT_EQ(newer->beginChunk(3, 0, 0), S_OK);
  ASSERT_EQ(newer->writeInt(0), S_OK);
  ASSERT_EQ(newer->endChunk(), S_OK);
  IKyRouteEntity* entity = EntityOf(route);
  ASSERT_NE(entity, nullptr);
  ASSERT_EQ(entity->setFittingsStream(newer), S_OK);
  entity->Release();
  const Chunks stored = Stored(route);
  RoutingCommandStandIn().Reset();
  EXPECT_EQ(Apply(Change(1, 25, 2.5, 20)), static_cast<int>(E_FAIL));
  EXPECT_EQ(Calls("UpdateFittings"), 0);
  EXPECT_EQ(Stored(route), stored);
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE1"), 10.0);
}

} // namespace
