// The route events sink: the entity event on the running command's preview container, the
// host commands "edit" and "matchProperties" on the pending pipe changes, and "update" on the
// stored routes of the active document.

#include "RouteEventsTestUtil.h"

#include "RouteTools/RouteEvents.h"
#include "kyrCmdPipingTestAccess.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace routeeventssink {

using namespace routeeventstest;

class EventsSink : public RouteEventsHost {
protected:
  static PendingPipeChange Change(const kyrWorkID& route, int part) {
    PendingPipeChange change;
    change.m_idRoute = route;
    change.m_idPart.id.Data1 = static_cast<unsigned>(part);
    change.m_nFlags = 4;
    return change;
  }
  static std::vector<kytyp::HostMessage> LogLines() {
    std::vector<kytyp::HostMessage> lines;
    for (const kytyp::HostMessage& m : kytyp::HostMessages())
      if (m.kind == "log")
        lines.push_back(m);
    return lines;
  }

  KyRouteEvents m_sink;
};

TEST_F(EventsSink, EntityEvent) {
  const kyrWorkID containerId = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  const kyrWorkID otherId = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  MObjPtr<IKyObject> container, other;
  gpKyObjManager->getObject(container, containerId);
  gpKyObjManager->getObject(other, otherId);
  EXPECT_EQ(m_sink.OnEntityEvent(container, 0, 0), 1) << "no routing command";
  EXPECT_EQ(m_sink.OnEntityEvent(nullptr, 0, 0), 1);

  auto command = std::make_unique<kyrCmdPiping>();
  TestFields(command).m_previewIds[kRoutePreviewContainerId] = containerId;
  kyrGeomEntArray space;
  space.Add(KyrEntityGeometry());
  gp3dServer->showTransient(space, &TestFields(command).m_previewIds[kRoutePreviewSpaceId]);
  ASSERT_EQ(kytyp::TransientCount(), 1);
  gpActiveRoutingCommand = command.get();
  kytyp::ClearHostCalls();
  EXPECT_EQ(m_sink.OnEntityEvent(nullptr, 0, 0), E_INVALIDARG);
  EXPECT_EQ(m_sink.OnEntityEvent(other, 0, 0), 0);
  EXPECT_TRUE(RoutingCommandStandIn().calls.empty());
  EXPECT_TRUE(CallsNamed(kytyp::HostCalls(), "IKy3dServer::hideTransient").empty());

  EXPECT_EQ(m_sink.OnEntityEvent(container, 0, 0), 0);
  gpActiveRoutingCommand = nullptr;
  EXPECT_EQ(CallsNamed(kytyp::HostCalls(), "IKy3dServer::hideTransient").size(), 1u);
  EXPECT_EQ(kytyp::TransientCount(), 0);
  EXPECT_TRUE(kyrIsNullWorkID(TestFields(command).m_previewIds[kRoutePreviewContainerId])) << "the preview was cleared";
}

TEST_F(EventsSink, EditAndMatchPropertiesInAnyCaseApplyThePendingChanges) {
  const kyrWorkID route = StoreRoute(BuildL);
  for (const char16_t* name : {u"Edit", u"EDIT", u"edit", u"matchproperties", u"MatchProperties"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    RoutingCommandStandIn().Reset();
    PendingPipeChanges().Add(Change(route, 1));
    EXPECT_EQ(m_sink.OnHostCommand(name, 0), 0);
    EXPECT_EQ(RoutingCommandStandIn().appliedChanges.size(), 1u);
    EXPECT_EQ(PendingPipeChanges().GetSize(), 0);
  }
  // With the flag set, or under another name, nothing applies and the list stays.
  for (const auto& [name, flag] : {std::pair{u"edit", 1}, std::pair{u"edits", 0}, std::pair{u"matchProp", 0}}) {
    RoutingCommandStandIn().Reset();
    PendingPipeChanges().Add(Change(route, 1));
    EXPECT_EQ(m_sink.OnHostCommand(name, flag), 0);
    EXPECT_TRUE(RoutingCommandStandIn().appliedChanges.empty());
    EXPECT_EQ(PendingPipeChanges().GetSize(), 1);
    PendingPipeChanges().RemoveAll();
  }
  // A running command or a null name: 1, nothing touched.
  PendingPipeChanges().Add(Change(route, 1));
  EXPECT_EQ(m_sink.OnHostCommand(nullptr, 0), 1);
  kyrCmdPiping running;
  gpActiveRoutingCommand = &running;
  EXPECT_EQ(m_sink.OnHostCommand(u"edit", 0), 1);
  gpActiveRoutingCommand = nullptr;
  EXPECT_EQ(PendingPipeChanges().GetSize(), 1);
}

// Two changes of the same route are both applied, in the order made: applying only the first
// would lose the later edit.
TEST_F(EventsSink, EachPendingChangeHasATemporaryCommandOfItsOwn) {
  const kyrWorkID route = StoreRoute(BuildL);
  PendingPipeChanges().Add(Change(route, 1));
  PendingPipeChanges().Add(Change(kyrWorkID(), 2)); // no route: skipped
  PendingPipeChanges().Add(Change(route, 3));
  std::vector<kyrCmdPiping*> commands;
  std::vector<bool> active;
  RoutingCommandStandIn().onCall = [&](kyrCmdPiping& command, const std::string& operation) {
    if (operation != "ApplyNewDiameter")
      return;
    commands.push_back(&command);
    active.push_back(gpActiveRoutingCommand == &command);
  };
  EXPECT_EQ(m_sink.OnHostCommand(u"matchProperties", 0), 0);
  const std::vector<PendingPipeChange>& applied = RoutingCommandStandIn().appliedChanges;
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].m_idPart.id.Data1, 1u);
  EXPECT_EQ(applied[1].m_idPart.id.Data1, 3u);
  EXPECT_EQ(active, (std::vector<bool>{true, true}));
  EXPECT_EQ(gpActiveRoutingCommand, nullptr);
  EXPECT_EQ(PendingPipeChanges().GetSize(), 0);
  EXPECT_TRUE(LogLines().empty()) << "both applied";
}

// A change its route did not take is written to the host log before the list is emptied: an
// id that names a part, not a route (E_FAIL), and a route whose settings chunk cannot be read
// (the reader's own code).
TEST_F(EventsSink, AChangeNotAppliedLeavesALogLine) {
  const kyrWorkID part = kytyp::AddHostObject(kyrWorkID(), CLSID_KyPartObject, {});
  std::vector<std::vector<BYTE>> chunks = StoredChunks(StoreRoute(BuildL));
  chunks[2] = {1, 2, 3};
  const kyrWorkID broken = StoreChunks(chunks);
  KyRouteManager reader;
  const HRESULT unreadable = reader.ReadPipelineSettings(StreamWith(chunks[2]));
  ASSERT_TRUE(FAILED(unreadable));
  for (const auto& [route, result] : {std::pair{part, E_FAIL}, std::pair{broken, unreadable}}) {
    SCOPED_TRACE(result);
    kytyp::TakeHostMessages();
    PendingPipeChange change = Change(route, 5);
    change.m_nFlags = 1;
    PendingPipeChanges().Add(change);
    EXPECT_EQ(m_sink.OnHostCommand(u"edit", 0), 0);
    EXPECT_EQ(PendingPipeChanges().GetSize(), 0);
    const std::vector<kytyp::HostMessage> lines = LogLines();
    ASSERT_EQ(lines.size(), 1u);
    char code[16];
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
    const std::u16string expected = u"Route " + IdText(route) + u": the change of pipe " + IdText(change.m_idPart) +
                                    u" was not applied (result " + std::u16string(code, code + std::strlen(code)) +
                                    u").";
    EXPECT_EQ(lines[0].text, expected);
  }
}

class RouteUpdate : public EventsSink {
protected:
  void SetUp() override {
    EventsSink::SetUp();
    kytyp::Set3dSiteAvailable(true);
    m_part.id.Data1 = 0xE1;
    kytyp::AddHostObject(m_part, CLSID_KyPartObject, {});
  }
  // L with an element at its corner (kind 4), LBL with one at its start (kind 30).
  static kyrWorkID StoreL(const kyrWorkID& part) {
    KyRouteManager m;
    BuildL(m);
    SteelPipeline(m);
    RouteElement element;
    element.m_part.m_nPoint = 1;
    element.m_part.m_nKind = 4;
    element.m_part.m_idObject = part;
    m.AddPartRecord(element.m_part);
    m.AddElement(element, true);
    return StoreChunks(ChunksOf(m));
  }
  static kyrWorkID StoreLblWithElement(const kyrWorkID& part) {
    KyRouteManager m;
    BuildLBL(m);
    SteelPipeline(m);
    RouteElement element;
    element.m_part.m_nPoint = 0;
    element.m_part.m_nKind = 30;
    element.m_part.m_idObject = part;
    m.AddPartRecord(element.m_part);
    m.AddElement(element, true);
    return StoreChunks(ChunksOf(m));
  }
  static int Redraws(const kyrWorkID& id) {
    IKyRouteEntity* entity = FindRouteEntity(id);
    const std::optional<kytyp::EntityDisplay> state = kytyp::EntityDisplayState(entity);
    entity->Release();
    return state ? state->redraws : 0;
  }

  kyrWorkID m_part;
};

TEST_F(RouteUpdate, OnlyOnTheModellingHostWithADocument) {
  StoreL(m_part);
  kytyp::SetAssemblyAnswer("isObjectCurrent", std::nullopt, 0);
  HostSubtype = 4096;
  kytyp::ClearHostCalls();
  EXPECT_EQ(m_sink.OnHostCommand(u"update", 0), 0);
  EXPECT_TRUE(RoutingCommandStandIn().calls.empty()) << "nothing read";
  EXPECT_TRUE(CallsNamed(kytyp::HostCalls(), "IKy3dAssembly::isObjectCurrent").empty());
  HostSubtype = 8192;
  kytyp::CloseAllDocuments();
  EXPECT_EQ(m_sink.OnHostCommand(u"UPDATE", 0), 1);
  EXPECT_TRUE(RoutingCommandStandIn().calls.empty());
}

TEST_F(RouteUpdate, ARouteWithAPartNotCurrentIsRewritten) {
  // A route that fails to read comes first; the others are still handled.
  std::vector<std::vector<BYTE>> broken(5);
  broken[0] = {1, 2, 3};
  StoreChunks(broken);
  const kyrWorkID l = StoreL(m_part);
  kyrWorkID current;
  current.id.Data1 = 0xE3;
  kytyp::AddHostObject(current, CLSID_KyPartObject, {});
  const kyrWorkID lbl = StoreLblWithElement(current);
  const std::vector<std::vector<BYTE>> lBefore = StoredChunks(l), lblBefore = StoredChunks(lbl);
  kytyp::SetAssemblyAnswer("isObjectCurrent", m_part, 0);
  kytyp::ClearHostCalls();
  monitor::Take();

  EXPECT_EQ(m_sink.OnHostCommand(u"update", 0), 0);
  const std::vector<kytyp::HostCall> calls = kytyp::TakeHostCalls();
  const std::vector<kytyp::HostCall> updates = CallsNamed(calls, "IKy3dAssembly::updateElementParts");
  ASSERT_EQ(updates.size(), 1u);
  // The element's part, the route's sketch, the two segments at the corner, its object list.
  EXPECT_EQ(updates[0].args,
            (std::vector<std::u16string>{kytyp::ArgGuid(m_part.id), kytyp::ArgGuid(SketchId().id), u"2", u"0"}));
  EXPECT_EQ(CallsNamed(calls, "IKy3dAssembly::isObjectCurrent").size(), 2u);
  EXPECT_EQ(Redraws(l), 1);
  EXPECT_EQ(Redraws(lbl), 0);
  EXPECT_EQ(StoredChunks(lbl), lblBefore) << "read, not written";
  const std::vector<std::vector<BYTE>> lAfter = StoredChunks(l);
  EXPECT_EQ(lAfter[0], lBefore[0]) << "only the fittings stream is written";
  // Recording the placed parts is the command's own work now (no stand-in call); it is tested
  // with the route builder.
  EXPECT_TRUE(RoutingCommandStandIn().calls.empty());
  EXPECT_TRUE(RouteToolsErrorTraced());
}

TEST_F(RouteUpdate, AFailedUpdateIsTracedAndTheRouteNotWritten) {
  const kyrWorkID l = StoreL(m_part);
  kytyp::SetAssemblyAnswer("isObjectCurrent", m_part, 0);
  kytyp::SetAssemblyAnswer("updateElementParts", std::nullopt, static_cast<long>(E_FAIL));
  const std::vector<std::vector<BYTE>> before = StoredChunks(l);
  monitor::Take();
  EXPECT_EQ(m_sink.OnHostCommand(u"update", 0), 0);
  EXPECT_EQ(Redraws(l), 0);
  EXPECT_EQ(StoredChunks(l), before);
  EXPECT_TRUE(RouteToolsErrorTraced());
}

} // namespace routeeventssink
