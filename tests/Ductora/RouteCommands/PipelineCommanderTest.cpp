// The pipeline commander: its class, the start operations' checks and answers, the
// connections and cutting-ins of stored routes, the route's main sizes and placement read and
// changed, and routes whose chunks do not read left as they were.

#include "RouteCommandsTestUtil.h"

#include <KyTypHostParts.h>
#include <kywin/testing.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

namespace pipelinecommander {

using namespace routecmdtest;

// Ids differ in Data1 alone: ObjectId(1) carries 0xC001 and ObjectId(10) 0xC00A. The same n gives
// an equal id again, so a test compares by calling this once more instead of keeping the id.
kyrWorkID ObjectId(ULONG n) {
  kyrWorkID id{};
  id.id.Data1 = 0xC000 + n;
  return id;
}

// One reference to a commander made through the host's object manager.
class Commander {
public:
  // Creation hands back a plain IKyObject reference. QueryInterface adds a second one for the
  // commander's interface, and the first is released at once, so p_ ends up holding exactly one
  // reference. If a step fails, found stays null and so does p_, which the destructor allows for.
  Commander() {
    IKyObject* object = nullptr;
    EXPECT_EQ(gpKyObjManager->createObject(&object, CLSID_KyPipelineCommander, 0), S_OK);
    void* found = nullptr;
    if (object) {
      EXPECT_EQ(object->getClassId(), CLSID_KyPipelineCommander);
      EXPECT_EQ(object->QueryInterface(IID_IKyPipelineCommander, &found), S_OK);
      object->Release();
    }
    p_ = static_cast<IKyPipelineCommander*>(found);
  }
  // A copy would hold the same pointer without a reference of its own, and both destructors would
  // release it.
  Commander(const Commander&) = delete;
  Commander& operator=(const Commander&) = delete;
  ~Commander() {
    if (p_)
      p_->Release();
  }
  // No reference is added for the caller, so the pointer is good just as long as this Commander
  // lives.
  IKyPipelineCommander* operator->() const { return p_; }

private:
  IKyPipelineCommander* p_ = nullptr;
};

// Parameters that pass the checks of both start operations: the first length 100 is well above the
// wall 2. Tests take a fresh set and change one field, so a refusal can be put down to that field.
RouteStartParameters ValidStart() {
  RouteStartParameters p;
  p.m_nPipelineType = 4;
  p.m_dDiameter = 20.0;
  p.m_dWall = 2.0;
  p.m_dFirstLength = 100.0;
  p.m_start = P(1, 2, 3);
  return p;
}

class PipelineCommanderTest : public CommandsHost {
protected:
  // A later clock, so that a header written again differs from the stored one.
  static void LaterClock() {
    SYSTEMTIME t{};
    t.wYear = 2025;
    t.wMonth = 6;
    t.wDay = 1;
    kywin::SetClock(t);
  }
  static std::vector<std::string> StandInCalls() { return RoutingCommandStandIn().calls; }
  static bool Called(const std::string& operation) {
    const auto& calls = RoutingCommandStandIn().calls;
    return std::find(calls.begin(), calls.end(), operation) != calls.end();
  }
};

// ---- Start operations ----

TEST_F(PipelineCommanderTest, StartParametersOutsideTheirRangeStartNothing) {
  Commander commander;
  RouteStreamHolder settings = StreamWith({1, 2, 3});
  // Each row spoils one field of a fresh ValidStart(). The lambdas capture nothing, so they
  // convert to plain function pointers and the table can stay a simple array.
  const struct {
    const char* name;
    void (*change)(RouteStartParameters&);
  } cases[] = {
      {"pipeline type 0", [](RouteStartParameters& p) { p.m_nPipelineType = 0; }},
      {"pipeline type 11", [](RouteStartParameters& p) { p.m_nPipelineType = 11; }},
      {"diameter 0.00005", [](RouteStartParameters& p) { p.m_dDiameter = 0.00005; }},
      {"wall 0.0001", [](RouteStartParameters& p) { p.m_dWall = 0.0001; }},
  };
  for (const auto& c : cases) {
    RouteStartParameters p = ValidStart();
    c.change(p);
    EXPECT_EQ(commander->startRoute(p), E_INVALIDARG) << c.name;
    EXPECT_EQ(commander->startRouteFromPipe(p, ObjectId(1), settings), E_INVALIDARG) << c.name;
  }
  // The first length is tested on the start from a pipe alone. With a wall of 2.0, a length of 2.0
  // is refused and so is 2.00005, because the length must exceed the wall by more than the
  // tolerance.
  RouteStartParameters p = ValidStart();
  p.m_dFirstLength = p.m_dWall;
  EXPECT_EQ(commander->startRouteFromPipe(p, ObjectId(1), settings), E_INVALIDARG) << "length equal to the wall";
  p.m_dFirstLength = p.m_dWall + 0.00005;
  EXPECT_EQ(commander->startRouteFromPipe(p, ObjectId(1), settings), E_INVALIDARG) << "within the tolerance";
  EXPECT_EQ(commander->startRouteFromPipe(ValidStart(), ObjectId(1), nullptr), E_INVALIDARG) << "no settings";
  // Checked after all the refused calls together: a refusal has to come before a routing command
  // is run, not out of one.
  EXPECT_TRUE(RoutingCommandStandIn().runs.empty());
}

TEST_F(PipelineCommanderTest, AStartFromAPipeRunsModeTwoWithItsOwnCopyOfTheSettings) {
  Commander commander;
  RoutingCommandStandIn().loopResult = 0;
  const std::vector<BYTE> bytes = {9, 8, 7, 6};
  RouteStreamHolder settings = StreamWith(bytes);
  EXPECT_EQ(commander->startRouteFromPipe(ValidStart(), ObjectId(1), settings), S_OK);
  const auto& runs = RoutingCommandStandIn().runs;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].m_nMode, 2);
  EXPECT_EQ(runs[0].m_idTube, ObjectId(1));
  EXPECT_EQ(runs[0].m_params.m_dFirstLength, 100.0);
  EXPECT_TRUE(Same(runs[0].m_params.m_start, P(1, 2, 3)));
  ASSERT_TRUE(runs[0].m_pSettings);
  // A different pointer with equal bytes is what proves a copy. Both sides are cast to the raw
  // interface, so addresses are compared and not the holders.
  EXPECT_NE(static_cast<IKyrStream*>(runs[0].m_pSettings), static_cast<IKyrStream*>(settings));
  EXPECT_EQ(BytesOf(runs[0].m_pSettings), bytes);
}

TEST_F(PipelineCommanderTest, StartsAnswerWhatTheRunDid) {
  Commander commander;
  RoutingCommandStandIn().cancelAtOnce = true;
  EXPECT_EQ(commander->startRoute(ValidStart()), S_OK);
  // A start without a pipe runs in mode 3, while the start from a pipe in the test above runs in
  // mode 2.
  EXPECT_EQ(RoutingCommandStandIn().runs.back().m_nMode, 3);
  RoutingCommandStandIn().loopResult = 1;
  EXPECT_EQ(commander->startRoute(ValidStart()), S_OK) << "1 is a successful run";
  // The loop's result is an int, so the HRESULT is cast to travel through it and must come back as
  // the same failure code from both start operations.
  RoutingCommandStandIn().loopResult = static_cast<int>(E_NOTIMPL);
  EXPECT_EQ(commander->startRoute(ValidStart()), E_NOTIMPL);
  RouteStreamHolder settings = StreamWith({1});
  EXPECT_EQ(commander->startRouteFromPipe(ValidStart(), ObjectId(1), settings), E_NOTIMPL);
  // Counted before the blocked starts, so that the comparison at the end shows they added no run.
  const size_t runs = RoutingCommandStandIn().runs.size();
  // While a routing command runs, nothing starts.
  std::unique_ptr<kyrCmdPiping> running(new kyrCmdPiping);
  // The global alone marks a command as running; nothing is executed. It must be null again before
  // the unique_ptr deletes the command at the end of the test, or it would point at freed memory.
  gpActiveRoutingCommand = running.get();
  EXPECT_EQ(commander->startRoute(ValidStart()), S_FALSE);
  EXPECT_EQ(commander->startRouteFromPipe(ValidStart(), ObjectId(1), settings), S_FALSE);
  gpActiveRoutingCommand = nullptr;
  EXPECT_EQ(RoutingCommandStandIn().runs.size(), runs);
}

// ---- Operations on stored routes ----

TEST_F(PipelineCommanderTest, AnIdThatIsNoRouteEntityIsInvalid) {
  Commander commander;
  // Two ways of being no route: ObjectId(2) exists but has another class, ObjectId(3) has no
  // object here at all. Both must give E_INVALIDARG from all six operations.
  kytyp::AddHostObject(ObjectId(2), CLSID_KyPipelineCommander, {});
  RouteStartParameters info;
  for (const kyrWorkID& id : {ObjectId(2), ObjectId(3)}) {
    EXPECT_EQ(commander->setConnection(id, 1, ObjectId(4), kyrWorkID(), 3, 4, kyrWorkID(), nullptr), E_INVALIDARG);
    EXPECT_EQ(commander->removeConnection(id, 3), E_INVALIDARG);
    EXPECT_EQ(commander->setCuttingIn(id, 3, ObjectId(4), 1, kyrWorkID(), kyrWorkID(), nullptr), E_INVALIDARG);
    EXPECT_EQ(commander->removeCuttingIn(id, 3), E_INVALIDARG);
    EXPECT_EQ(commander->getRouteInfo(id, info), E_INVALIDARG);
    EXPECT_EQ(commander->updateRoute(id, ValidStart()), E_INVALIDARG);
  }
  EXPECT_TRUE(HasTrace(MonitorTraces(), "ERRRET : "));
}

// The objects that connections and cutting-ins name exist: a record naming a gone second
// (or third) object is dropped when read.
void AddNamedObjects() {
  // Ten objects are enough for the tests that use them: the highest id named is ObjectId(10), the
  // third object of the second setCuttingIn call.
  for (ULONG n = 1; n <= 10; ++n)
    kytyp::AddHostObject(ObjectId(n), CLSID_KyPipelineCommander, {});
}

TEST_F(PipelineCommanderTest, SetConnectionAddsOrReplacesOnlyObjectAndData) {
  AddNamedObjects();
  Commander commander;
  const kyrWorkID route = StoreRoute(BuildL);
  RouteStreamHolder first = StreamWith({1, 1});
  // The arguments after the route are kind, connected object, second object, point, segment, third
  // object and data, as the fields read back below show. Point 3 is the key under which the record
  // is found again.
  ASSERT_EQ(commander->setConnection(route, 7, ObjectId(1), ObjectId(2), 3, 4, ObjectId(3), first), S_OK);
  KyRouteManager added;
  ASSERT_TRUE(ReadBack(route, added));
  ConnectionRecord c;
  ASSERT_TRUE(added.GetConnection(3, c));
  EXPECT_EQ(c.m_nKind, 7);
  EXPECT_EQ(c.m_idConnected, ObjectId(1));
  EXPECT_EQ(c.m_idSecond, ObjectId(2));
  EXPECT_EQ(c.m_nSegment, 4);
  EXPECT_EQ(c.m_idThird, ObjectId(3));
  EXPECT_EQ(BytesOf(c.m_pData), (std::vector<BYTE>{1, 1}));

  RouteStreamHolder second = StreamWith({2, 2, 2});
  // Everything but the route and point 3 differs from the first call, so each field read back
  // tells which call it came from. Kind 7, segment 4 and objects 2 and 3 stay; the connected
  // object goes from 1 to 5 and the data is exchanged.
  ASSERT_EQ(commander->setConnection(route, 9, ObjectId(5), ObjectId(6), 3, 2, ObjectId(7), second), S_OK);
  KyRouteManager replaced;
  ASSERT_TRUE(ReadBack(route, replaced));
  ASSERT_TRUE(replaced.GetConnection(3, c));
  EXPECT_EQ(c.m_nKind, 7);
  EXPECT_EQ(c.m_idConnected, ObjectId(5));
  EXPECT_EQ(c.m_idSecond, ObjectId(2));
  EXPECT_EQ(c.m_nSegment, 4);
  EXPECT_EQ(c.m_idThird, ObjectId(3));
  EXPECT_EQ(BytesOf(c.m_pData), (std::vector<BYTE>{2, 2, 2}));
}

TEST_F(PipelineCommanderTest, SetCuttingInAddsOrReplacesOnlySecondObjectAndData) {
  AddNamedObjects();
  Commander commander;
  const kyrWorkID route = StoreRoute(BuildL);
  ASSERT_EQ(commander->setCuttingIn(route, 1, ObjectId(1), 5, ObjectId(2), ObjectId(3), nullptr), S_OK);
  RouteStreamHolder data = StreamWith({4});
  // A cutting-in exchanges another field than a connection does. Here the main object stays 1 and
  // the second goes from 2 to 9, whereas a repeated setConnection exchanges the main object and
  // keeps the second. Value 5 and third object 3 stay, and the data, absent at first, is filled
  // in.
  ASSERT_EQ(commander->setCuttingIn(route, 1, ObjectId(8), 6, ObjectId(9), ObjectId(10), data), S_OK);
  KyRouteManager m;
  ASSERT_TRUE(ReadBack(route, m));
  CuttingInRecord r;
  ASSERT_TRUE(m.GetCuttingIn(1, r));
  EXPECT_EQ(r.m_idObject, ObjectId(1));
  EXPECT_EQ(r.m_nValue, 5);
  EXPECT_EQ(r.m_idSecond, ObjectId(9));
  EXPECT_EQ(r.m_idThird, ObjectId(3));
  EXPECT_EQ(BytesOf(r.m_pData), (std::vector<BYTE>{4}));
}

// L with a connection at its end point 3 (segment 4) and an element at point 1.
kyrWorkID StoreConnectedL() {
  // Points and segments of a route draw their ids from one count: L has points 0, 1 and 3, with
  // segment 2 between 0 and 1 and segment 4 between 1 and 3. The tests rely on these numbers.
  KyRouteManager m;
  BuildL(m);
  SteelPipeline(m);
  ConnectionRecord c;
  c.m_nKind = 1;
  c.m_idConnected = ObjectId(1);
  c.m_nPoint = 3;
  c.m_nSegment = 4;
  // EXPECT and not ASSERT, because ASSERT leaves with a plain return, which a function that
  // returns an id cannot do.
  EXPECT_TRUE(m.AddConnection(c));
  // The element sits at the near end of segment 4, away from the connection, so that a removal at
  // point 3 can be seen to reach the segment's other end.
  RouteElement element;
  element.m_part.m_nKind = 4;
  element.m_part.m_nPoint = 1;
  EXPECT_TRUE(m.AddElement(element, true));
  return StoreChunks(ChunksOf(m));
}

TEST_F(PipelineCommanderTest, RemoveConnectionOfAnUnknownPointWritesNothing) {
  Commander commander;
  const kyrWorkID route = StoreConnectedL();
  const auto before = StoredChunks(route);
  // With the clock moved on, even a write of unchanged content would show in the stored chunks.
  LaterClock();
  // 1 is S_FALSE, a success code: point 1 carries an element but no connection, so there is
  // nothing to remove.
  EXPECT_EQ(commander->removeConnection(route, 1), 1);
  EXPECT_EQ(StoredChunks(route), before);
}

TEST_F(PipelineCommanderTest, RemoveConnectionDropsTheEndAndRewritesThreeStreams) {
  kytyp::Set3dSiteAvailable(true);
  ASSERT_TRUE(kytyp::AddAssemblySketch(SketchId()));
  Commander commander;
  const kyrWorkID route = StoreConnectedL();
  const auto before = StoredChunks(route);
  LaterClock();
  // Drops what storing the route recorded, so that the sketch call looked for below can come from
  // the removal alone.
  kytyp::ClearHostCalls();
  EXPECT_EQ(commander->removeConnection(route, 3), S_OK);
  const auto after = StoredChunks(route);
  // The size is asserted before the chunks are indexed. Chunk 1 holds the geometry, 2 the
  // settings, 3 the fittings and 4 the extra data.
  ASSERT_EQ(after.size(), 5u);
  EXPECT_NE(after[0], before[0]);
  EXPECT_NE(after[1], before[1]);
  EXPECT_NE(after[3], before[3]);
  EXPECT_EQ(after[2], before[2]) << "settings untouched";
  EXPECT_EQ(after[4], before[4]) << "extra untouched";
  KyRouteManager m;
  ASSERT_TRUE(ReadBack(route, m));
  KyRoutePoint point;
  KyRouteSegment segment;
  ConnectionRecord c;
  RouteElement element;
  // Removing the connection takes the whole end with it: point 3, segment 4, the connection record
  // and the element at point 1. Segment 2 has to survive, so the route is shortened and not
  // emptied.
  EXPECT_FALSE(m.GetPoint(3, point));
  EXPECT_FALSE(m.GetSegment(4, segment));
  EXPECT_FALSE(m.GetConnection(3, c));
  EXPECT_FALSE(m.GetElement(1, element, false)) << "the element at the segment's other end";
  EXPECT_TRUE(m.GetSegment(2, segment));
  IKyRouteEntity* entity = FindRouteEntity(route);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(entity->getDisplayedGeometry().GetSize(), 1) << "the preview of what is left";
  const auto display = kytyp::EntityDisplayState(entity);
  ASSERT_TRUE(display.has_value());
  EXPECT_EQ(display->redraws, 1);
  // FindRouteEntity hands over a reference that the test has to give back, here once its display
  // state has been read.
  entity->Release();
  const auto shown = CallsNamed(kytyp::TakeHostCalls(), "IKy3dAssembly::setSketchShown");
  // The last call decides how the sketch is left, so that one is checked; its second argument must
  // be 1.
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().args[1], kytyp::ArgInt(1));
  EXPECT_TRUE(Called("SyncWithHost"));
}

// In a document of a scaled model the sketch snapshot is taken at a tenth, else as it is,
// sorted by id.
TEST_F(PipelineCommanderTest, RemoveConnectionTakesTheSnapshotAtTheSketchScale) {
  for (const bool scaled : {false, true}) {
    kytyp::SetScaledModels(scaled);
    Commander commander;
    const kyrWorkID route = StoreConnectedL();
    EXPECT_EQ(commander->removeConnection(route, 3), S_OK);
    const auto& synced = RoutingCommandStandIn().syncedPoints;
    ASSERT_EQ(synced.size(), 3u) << "taken before the end point went";
    const double f = scaled ? 0.1 : 1.0;
    // With scaled models the corner at (1000,0) is expected at (100,0) and the end at (100,100);
    // unscaled, they keep their 1000.
    const std::pair<int, KyGePoint3d> expected[] = {{0, P(0, 0)}, {1, P(1000 * f, 0)}, {3, P(1000 * f, 1000 * f)}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(synced[i].first, expected[i].first);
      EXPECT_TRUE(Near(synced[i].second, expected[i].second)) << scaled << " " << i;
    }
  }
  // The setting belongs to the host and not to this test, so it is put back to true for the tests
  // that follow.
  kytyp::SetScaledModels(true);
}

TEST_F(PipelineCommanderTest, RemoveConnectionOfAOneSegmentRouteErasesIt) {
  Commander commander;
  // Registered beforehand so that its disappearance can be seen: without an object under this id
  // the E_FAIL at the end would prove nothing.
  kytyp::AddHostObject(SketchId(), CLSID_KyPipelineCommander, {});
  KyRouteManager m;
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(500, 0));
  AddLine(m, 0, 1);
  SteelPipeline(m);
  // The points take ids 0 and 1 and the line id 2, so this connection hangs on the only segment.
  // Removing that end would leave no segment, and the route is erased instead of written back.
  ConnectionRecord c;
  c.m_nPoint = 1;
  c.m_nSegment = 2;
  ASSERT_TRUE(m.AddConnection(c));
  const kyrWorkID route = StoreChunks(ChunksOf(m));
  EXPECT_EQ(commander->removeConnection(route, 1), S_OK);
  IKyObject* object = nullptr;
  EXPECT_EQ(FindRouteEntity(route), nullptr);
  EXPECT_EQ(gpKyObjManager->getObject(&object, SketchId()), E_FAIL) << "the route's own object";
}

TEST_F(PipelineCommanderTest, RemoveCuttingInClearsThePointsFlag) {
  Commander commander;
  KyRouteManager m;
  BuildL(m);
  SteelPipeline(m);
  KyRoutePoint point;
  ASSERT_TRUE(m.GetPoint(1, point));
  // The locked flag is set as a control: the removal must clear the cutting-in bit and leave the
  // others in the word alone.
  point.m_dwFlags |= KYRROUTE_CUTTING_IN | KYRROUTE_LOCKED;
  // GetPoint filled a local copy, so the changed flags reach the route through this call. The flag
  // and the record added below are separate data, and both have to be gone after the removal.
  ASSERT_TRUE(m.SetPoint(1, point));
  CuttingInRecord r;
  r.m_nPoint = 1;
  r.m_idObject = ObjectId(1);
  ASSERT_TRUE(m.AddCuttingIn(r));
  const kyrWorkID route = StoreChunks(ChunksOf(m));
  EXPECT_EQ(commander->removeCuttingIn(route, 1), S_OK);
  KyRouteManager back;
  ASSERT_TRUE(ReadBack(route, back));
  ASSERT_TRUE(back.GetPoint(1, point));
  EXPECT_EQ(point.m_dwFlags & KYRROUTE_CUTTING_IN, 0u);
  EXPECT_NE(point.m_dwFlags & KYRROUTE_LOCKED, 0u);
  EXPECT_FALSE(back.GetCuttingIn(1, r));
  IKyRouteEntity* entity = FindRouteEntity(route);
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(kytyp::EntityDisplayState(entity)->redraws, 1);
  entity->Release();
}

// LBL in a frame of its own: origin (10,20,30), X along world Y.
kyrWorkID StoreFramedLBL(int pipelineType = 4) {
  KyRouteManager m;
  BuildLBL(m);
  SteelPipeline(m);
  m.GetPipelineSettings().m_nPipelineType = pipelineType;
  // The three axes form a right-handed frame: X along world Y, Y along world -X, Z unchanged. A
  // local point (900,0,0) thus lies at (10,920,30) in the world.
  EXPECT_TRUE(
      m.SetBaseCoordinateSystem(P(10, 20, 30), KyGeVector3d(0, 1, 0), KyGeVector3d(-1, 0, 0), KyGeVector3d(0, 0, 1)));
  return StoreChunks(ChunksOf(m));
}

TEST_F(PipelineCommanderTest, RouteInfoReportsSizesPlacementTubeAndFirstLength) {
  Commander commander;
  RouteStartParameters info;
  // A value that the route does not have, so a field left unfilled would show as 5 instead of 900.
  info.m_dFirstLength = 5.0;
  ASSERT_EQ(commander->getRouteInfo(StoreFramedLBL(), info), S_OK);
  EXPECT_EQ(info.m_nPipelineType, 4);
  EXPECT_EQ(info.m_dDiameter, 20.0);
  EXPECT_EQ(info.m_dWall, 2.0);
  EXPECT_NEAR(info.m_dFirstLength, 900.0, 1e-9);
  EXPECT_TRUE(Near(info.m_start, P(10, 20, 30)));
  EXPECT_TRUE(Near(info.m_firstDirection, KyGeVector3d(0, 1, 0)));
  EXPECT_TRUE(Near(info.m_secondDirection, KyGeVector3d(-1, 0, 0)));
  EXPECT_EQ(info.m_tubeKey, KeyOf(7)) << "the chosen entry of the tubes";
  EXPECT_TRUE(kyrIsNullWorkID(info.m_idReference));

  // A type 9 pipeline reports its passage, not its diameter 20: no reference pipe has been
  // read for it here, so that passage is 0.
  ASSERT_EQ(commander->getRouteInfo(StoreFramedLBL(9), info), S_OK);
  EXPECT_EQ(info.m_dDiameter, 0.0) << "type 9 reports the passage";
}

TEST_F(PipelineCommanderTest, UpdateWithTheRoutesOwnInfoChangesNothing) {
  Commander commander;
  // The framed route is used because its origin and axes differ from the default ones, so the
  // comparison of the placement is exercised with values that are not zero.
  const kyrWorkID route = StoreFramedLBL();
  RouteStartParameters info;
  ASSERT_EQ(commander->getRouteInfo(route, info), S_OK);
  const auto before = StoredChunks(route);
  LaterClock();
  RoutingCommandStandIn().calls.clear();
  // 1 is S_FALSE again: with no difference found, no builder step may run and no stream may be
  // written. The later clock would betray a write, and the cleared call list a step.
  EXPECT_EQ(commander->updateRoute(route, info), 1);
  EXPECT_EQ(StoredChunks(route), before);
  for (const char* step : {"SyncWithHost", "BuildTubes", "UpdateFittings", "UpdateReferencePipes"})
    EXPECT_FALSE(Called(step)) << step;
}

// A new length of the first straight moves everything after it along the straight (mode 5):
// L's line 2 from 1000 to 1200 takes points 1 and 3 by (200,0,0); point 0 stays.
TEST_F(PipelineCommanderTest, ANewFirstLengthMovesTheRestOfTheRoute) {
  kytyp::Set3dSiteAvailable(true); // the route is handed to the assembly's sketch
  Commander commander;
  const kyrWorkID route = StoreRoute(BuildL);
  RouteStartParameters info;
  ASSERT_EQ(commander->getRouteInfo(route, info), S_OK);
  EXPECT_DOUBLE_EQ(info.m_dFirstLength, 1000.0);
  info.m_dFirstLength = 1200.0;
  const auto before = StoredChunks(route);
  LaterClock();
  RoutingCommandStandIn().calls.clear();
  EXPECT_EQ(commander->updateRoute(route, info), S_OK);
  const auto after = StoredChunks(route);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_NE(after[1], before[1]) << "the geometry is written again";
  KyRouteManager m;
  ASSERT_TRUE(ReadBack(route, m));
  const std::map<int, KyGePoint3d> expected = {{0, P(0, 0)}, {1, P(1200, 0)}, {3, P(1200, 1000)}};
  for (const auto& [id, at] : expected)
    EXPECT_TRUE(Near(WorldPosition(m, id), at)) << id;
  KyRouteSegment line;
  KyGePoint3d a, b;
  ASSERT_TRUE(m.GetSegment(4, line));
  ASSERT_TRUE(line.m_geometry.getLine(a, b));
  EXPECT_TRUE(Near(a, P(1200, 0)));
  EXPECT_TRUE(Near(b, P(1200, 1000)));
  // The rebuild ran (the sketch handed over, then the tubes built and found for real).
  EXPECT_TRUE(Called("SyncWithHost"));
  RouteStartParameters again;
  ASSERT_EQ(commander->getRouteInfo(route, again), S_OK);
  EXPECT_NEAR(again.m_dFirstLength, 1200.0, 1e-9);
}

// A length the pipeline refuses leaves the geometry as it was.
TEST_F(PipelineCommanderTest, ARefusedFirstLengthLeavesTheGeometry) {
  Commander commander;
  const kyrWorkID route = StoreRoute(BuildL);
  RouteStartParameters info;
  ASSERT_EQ(commander->getRouteInfo(route, info), S_OK);
  info.m_dFirstLength = -5.0;
  // The answer is deliberately left out of the check; what counts is that points 1 and 3 are still
  // where they were stored.
  commander->updateRoute(route, info);
  KyRouteManager m;
  ASSERT_TRUE(ReadBack(route, m));
  EXPECT_TRUE(Near(WorldPosition(m, 1), P(1000, 0)));
  EXPECT_TRUE(Near(WorldPosition(m, 3), P(1000, 1000)));
}

TEST_F(PipelineCommanderTest, AMovedStartMovesEveryPointAndBuildsAgain) {
  kytyp::Set3dSiteAvailable(true);
  ASSERT_TRUE(kytyp::AddAssemblySketch(SketchId()));
  Commander commander;
  const kyrWorkID route = StoreRoute(BuildL);
  RouteStartParameters info;
  ASSERT_EQ(commander->getRouteInfo(route, info), S_OK);
  // The start goes from (0,0,0) to (10,0,0), so each point and the line's own end coordinates are
  // expected 10 further along X, for example the corner at 1010.
  info.m_start = P(10, 0, 0);
  kytyp::ClearHostCalls();
  RoutingCommandStandIn().calls.clear();
  EXPECT_EQ(commander->updateRoute(route, info), S_OK);
  KyRouteManager m;
  ASSERT_TRUE(ReadBack(route, m));
  const std::map<int, KyGePoint3d> expected = {{0, P(10, 0)}, {1, P(1010, 0)}, {3, P(1010, 1000)}};
  for (const auto& [id, at] : expected)
    EXPECT_TRUE(Near(WorldPosition(m, id), at)) << id;
  KyRouteSegment line;
  KyGePoint3d a, b;
  ASSERT_TRUE(m.GetSegment(4, line));
  ASSERT_TRUE(line.m_geometry.getLine(a, b));
  EXPECT_TRUE(Near(a, P(1010, 0)));
  EXPECT_TRUE(Near(b, P(1010, 1000)));
  // The route's start is the new one: the same answer again changes nothing.
  RouteStartParameters again;
  ASSERT_EQ(commander->getRouteInfo(route, again), S_OK);
  EXPECT_TRUE(Near(again.m_start, P(10, 0, 0)));
  EXPECT_EQ(commander->updateRoute(route, again), 1);
  // The tube type is looked up for real in between (no such element here: nothing found).
  // The tubes are built for real in between (BuildTubes is no scripted step).
  const std::vector<std::string> expectedSteps = {"SyncWithHost"};
  std::vector<std::string> steps = StandInCalls();
  steps.erase(std::remove(steps.begin(), steps.end(), "MergePipelineSettings"), steps.end());
  // With the settings merges removed, just the first remaining step is compared: the
  // synchronisation must lead. The min keeps resize from filling a shorter list up with empty
  // strings, so a missing step shows as a missing entry.
  steps.resize(std::min(steps.size(), expectedSteps.size()));
  EXPECT_EQ(steps, expectedSteps);
  const auto calls = kytyp::TakeHostCalls();
  EXPECT_FALSE(CallsNamed(calls, "IKyObjManager::regenerateAll").empty());
  EXPECT_FALSE(CallsNamed(calls, "IKy3dAssembly::setSketchShown").empty());
}

TEST_F(PipelineCommanderTest, AFailingSynchronisationIsAnsweredBeforeAnythingIsWritten) {
  kytyp::Set3dSiteAvailable(true); // the route is handed to the assembly's sketch
  Commander commander;
  const kyrWorkID route = StoreRoute(BuildL);
  RouteStartParameters info;
  ASSERT_EQ(commander->getRouteInfo(route, info), S_OK);
  info.m_start = P(0, 5, 0);
  const auto before = StoredChunks(route);
  // The scripted failure hits the hand-over of the sketch. updateRoute has to pass this very code
  // on, and as the stored chunks stay equal, the hand-over must come before the write.
  kytyp::SetAssemblyAnswer("syncRouteSketch", std::nullopt, E_ACCESSDENIED);
  EXPECT_EQ(commander->updateRoute(route, info), E_ACCESSDENIED);
  EXPECT_EQ(StoredChunks(route), before);
}

TEST_F(PipelineCommanderTest, SizeAndDirectionChanges) {
  // Diameter and wall lead to different builder steps, so each row names the step it needs and one
  // that would mean the wrong branch was taken. The direction row needs none.
  const struct {
    const char* name;
    void (*change)(RouteStartParameters&);
    double diameter, wall;
    const char* step;    // the builder step it calls, or null
    const char* notStep; // a step it must not call
  } cases[] = {
      {"a new diameter", [](RouteStartParameters& p) { p.m_dDiameter = 25.0; }, 25.0, 2.0, "UpdateFittings",
       "UpdateReferencePipes"},
      {"a new wall", [](RouteStartParameters& p) { p.m_dWall = 3.0; }, 20.0, 3.0, "UpdateReferencePipes",
       "UpdateFittings"},
      {"a first direction alone", [](RouteStartParameters& p) { p.m_firstDirection = KyGeVector3d(0, 1, 0); }, 20.0,
       2.0, nullptr, "UpdateFittings"},
  };
  for (const auto& c : cases) {
    RoutingCommandStandIn().Reset();
    // The round before left the clock in June 2025. Set back to March 2024, it lets the route be
    // stored with an earlier time than its update, so that the first chunk differs after the
    // write.
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 5;
    kywin::SetClock(t);
    Commander commander;
    const kyrWorkID route = StoreRoute(BuildL);
    RouteStartParameters info;
    ASSERT_EQ(commander->getRouteInfo(route, info), S_OK);
    c.change(info);
    const auto before = StoredChunks(route);
    LaterClock();
    kywin::TakeDebugOutput();
    EXPECT_EQ(commander->updateRoute(route, info), S_OK) << c.name;
    const auto after = StoredChunks(route);
    EXPECT_NE(after[0], before[0]) << c.name << ": the streams are written again";
    KyRouteManager m;
    ASSERT_TRUE(ReadBack(route, m));
    EXPECT_EQ(m.GetPipelineSettings().m_dDiameter, c.diameter) << c.name;
    EXPECT_EQ(m.GetPipelineSettings().m_dWall, c.wall) << c.name;
    // The end point stays put in all three cases: even a new first direction given alone is
    // written without turning the points.
    EXPECT_TRUE(Near(WorldPosition(m, 3), P(1000, 1000))) << c.name;
    if (c.step) {
      EXPECT_TRUE(Called(c.step)) << c.name;
    }
    EXPECT_FALSE(Called(c.notStep)) << c.name;
    EXPECT_FALSE(Called("BuildTubes")) << c.name;
    if (c.step && std::string(c.step) == "UpdateFittings") {
      // The size update ran for real: the route has nothing that could not take the size.
      EXPECT_EQ(m.GetHeader().m_dwFlags & 0x80000000u, 0u) << c.name;
    }
  }
}

TEST_F(PipelineCommanderTest, UpdateOfARouteWithoutItsFirstStraightFails) {
  Commander commander;
  // Two points and no line between them: the route itself can be read, but there is no first
  // straight to measure. The parameters are valid, so E_FAIL comes from the route and not from the
  // argument checks.
  KyRouteManager m;
  AddPointAt(m, P(0, 0));
  AddPointAt(m, P(10, 0));
  SteelPipeline(m);
  const kyrWorkID route = StoreChunks(ChunksOf(m));
  RouteStartParameters info = ValidStart();
  EXPECT_EQ(commander->updateRoute(route, info), E_FAIL);
}

// A route whose fittings chunk this version cannot read (a newer major): every operation that
// would write it back answers the reader's failure and leaves all five streams as they were.
TEST_F(PipelineCommanderTest, ARouteWithANewerFittingsChunkIsLeftByteForByte) {
  KyRouteManager m;
  BuildL(m);
  SteelPipeline(m);
  std::vector<std::vector<BYTE>> chunks = ChunksOf(m);
  RouteStreamHolder newer = StreamWith({});
  // A well-formed chunk with major version 3 and a single int inside. It replaces the fittings at
  // index 3 while the other four chunks stay readable, so the failure can be put down to this
  // chunk.
  ASSERT_EQ(newer->beginChunk(3, 0, 0), S_OK);
  ASSERT_EQ(newer->writeInt(1), S_OK);
  ASSERT_EQ(newer->endChunk(), S_OK);
  chunks[3] = BytesOf(newer);
  Commander commander;
  const kyrWorkID route = StoreChunks(chunks);
  LaterClock();
  RouteStartParameters moved = ValidStart();
  // 30 differs from the diameter 20 of the other valid parameters, so updateRoute is not asked for
  // a mere repetition of them.
  moved.m_dDiameter = 30.0;
  // The five operations run while the table is being filled, in the order written, as a braced
  // list guarantees. All work on the same stored route, so one comparison after the loop catches a
  // write by any of them.
  const struct {
    const char* name;
    HRESULT hr;
  } cases[] = {
      {"setConnection", commander->setConnection(route, 1, ObjectId(1), kyrWorkID(), 3, 4, kyrWorkID(), nullptr)},
      {"setCuttingIn", commander->setCuttingIn(route, 1, ObjectId(1), 1, kyrWorkID(), kyrWorkID(), nullptr)},
      {"removeConnection", commander->removeConnection(route, 3)},
      {"removeCuttingIn", commander->removeCuttingIn(route, 1)},
      {"updateRoute", commander->updateRoute(route, moved)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.hr, E_FAIL) << c.name;
  EXPECT_EQ(StoredChunks(route), chunks);
  EXPECT_TRUE(HasTrace(MonitorTraces(), "ERRRET : "));
}

// The fuzz target's seeds: L with a connection at point 3 and a cutting-in at point 1, its five
// chunks each behind its two-byte length, behind the byte that picks the operation.
// KY_UPDATE_SEEDS=1 writes them afresh.
TEST_F(PipelineCommanderTest, FuzzSeedsAreTheWritersChunks) {
  KyRouteManager m;
  BuildL(m);
  SteelPipeline(m);
  ConnectionRecord c;
  c.m_nPoint = 3;
  c.m_nSegment = 4;
  c.m_idConnected = ObjectId(1);
  ASSERT_TRUE(m.AddConnection(c));
  CuttingInRecord cut;
  cut.m_nPoint = 1;
  cut.m_idObject = ObjectId(1);
  ASSERT_TRUE(m.AddCuttingIn(cut));
  const std::vector<std::vector<BYTE>> chunks = ChunksOf(m);
  std::vector<BYTE> body;
  for (const auto& chunk : chunks) {
    // The length goes into two bytes, low byte first, so it must stay below 65536. A chunk of 300
    // bytes (0x012C) is preceded by 2C and then 01.
    ASSERT_LT(chunk.size(), 0x10000u);
    body.push_back(static_cast<BYTE>(chunk.size() & 0xFF));
    body.push_back(static_cast<BYTE>(chunk.size() >> 8));
    body.insert(body.end(), chunk.begin(), chunk.end());
  }
  // The position in this list is the operation byte as well as the choice of file: "info" is 0 and
  // "cut" is 5. A reordering would change the seeds' first bytes.
  const char* names[] = {"info", "update", "disconnect", "uncut", "connect", "cut"};
  const std::string folder = std::string(KY_SOURCE_DIR) + "/fuzz/corpus/fuzz_route_commander/";
  const bool update = std::getenv("KY_UPDATE_SEEDS") != nullptr;
  for (BYTE op = 0; op < 6; ++op) {
    SCOPED_TRACE(names[op]);
    std::vector<BYTE> seed{op};
    seed.insert(seed.end(), body.begin(), body.end());
    const std::string path = folder + names[op];
    // In update mode the files are written and the comparison is skipped, so such a run does not
    // test the seeds; a run without the variable does.
    if (update) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
      continue;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::vector<BYTE> stored((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, seed);
  }
}

} // namespace pipelinecommander
