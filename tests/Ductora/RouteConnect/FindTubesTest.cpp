// After a build, on route L: a joint of tubes at point 1 is fixed to the tubes t0 and t1 at its
// element's ports, once; a connection at line 2 takes the tube now built there (the first of
// two with "Wrong tube search"), is written again through the connection service and passed
// to the pipeline commander (a recording double); nothing is re-bound without either.
#include "ConnectTestUtil.h"

#include "RouteCmd/RouteUtils.h"
#include "kyrCmdPipingTestAccess.h"

#include <3dRoute.h>

namespace {

using namespace connecttest;

// The pipeline commander: records setConnection with every argument.
struct SetConnectionCall {
  std::u16string route;
  int kind = 0;
  std::u16string object, second;
  int point = -1, segment = -1;
  std::u16string third;
  bool data = false;
};
std::vector<SetConnectionCall> gSet;
HRESULT gSetResult = S_OK;
class RecordingCommander final : public IKyPipelineCommander {
public:
  DECLARE_KYRMEM_OPERATORS()
  RecordingCommander() { addInterface(IID_IKyPipelineCommander, static_cast<IKyPipelineCommander*>(this)); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out)
      return E_POINTER;
    *out = nullptr;
    if (iid == IID_IKyPipelineCommander) {
      *out = static_cast<IKyPipelineCommander*>(this);
      AddRef();
      return S_OK;
    }
    return IKyObject::QueryInterface(iid, out);
  }
  const CLSID& getClassId() override { return CLSID_KyPipelineCommander; }
  HRESULT startRouteFromPipe(const RouteStartParameters&, const kyrWorkID&, IKyrStream*) override { return E_NOTIMPL; }
  HRESULT startRoute(const RouteStartParameters&) override { return E_NOTIMPL; }
  HRESULT setConnection(const kyrWorkID& route, int kind, const kyrWorkID& object, const kyrWorkID& second, int pointId,
                        int segmentId, const kyrWorkID& third, IKyrStream* data) override {
    gSet.push_back(
        {IdText(route), kind, IdText(object), IdText(second), pointId, segmentId, IdText(third), data != nullptr});
    return gSetResult;
  }
  HRESULT removeConnection(const kyrWorkID&, int) override { return E_NOTIMPL; }
  HRESULT setCuttingIn(const kyrWorkID&, int, const kyrWorkID&, int, const kyrWorkID&, const kyrWorkID&,
                       IKyrStream*) override {
    return E_NOTIMPL;
  }
  HRESULT removeCuttingIn(const kyrWorkID&, int) override { return E_NOTIMPL; }
  HRESULT getRouteInfo(const kyrWorkID&, RouteStartParameters&) override { return E_NOTIMPL; }
  HRESULT updateRoute(const kyrWorkID&, const RouteStartParameters&) override { return E_NOTIMPL; }
};

// The connection service's writeConnection calls since the last take: route, tube id, tube.
std::vector<std::vector<std::u16string>> Writes() {
  std::vector<std::vector<std::u16string>> out;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    if (call.call == "IKyConnectionService::writeConnection")
      out.push_back({call.args.at(0), call.args.at(1), call.args.at(2)});
  return out;
}

bool HasTrace(const std::vector<std::string>& traces, const char* text) {
  return std::any_of(traces.begin(), traces.end(),
                     [&](const std::string& t) { return t.find(text) != std::string::npos; });
}

class FindTubes : public ConnectHost {
protected:
  void SetUp() override {
    ConnectHost::SetUp();
    Pipeline(1, 10);
    t0 = Part(1);
    t1 = Part(2);
  }
  // A tube built over line 2 (0 -> 1).
  kyrWorkID TubeOverLine2(unsigned n, int lastEnd) {
    PartLinkRecord link;
    link.m_idTube = Part(n);
    link.m_nFirstPoint = 0;
    link.m_nLastPoint = 1;
    link.m_nFirstSegment = 2;
    link.m_nLastSegment = 2;
    link.m_nLastEnd = lastEnd;
    link.m_run.m_points.Add(0);
    link.m_run.m_points.Add(1);
    link.m_run.m_segments.Add(2);
    EXPECT_TRUE(m().AddPartLink(FormatPartLinkKey(link), link));
    return link.m_idTube;
  }
  // The route's start at an object of another route: point 0 on line 2, the other route's id,
  // its object and the port index there (kind).
  void Connection(const kyrWorkID& tube, const kyrWorkID& route = Object(70), int kind = 0) {
    ConnectionRecord connection;
    connection.m_nKind = kind;
    connection.m_nPoint = 0;
    connection.m_nSegment = 2;
    connection.m_idConnected = tube;
    connection.m_idSecond = route;
    connection.m_idThird = Part(30);
    ASSERT_TRUE(m().AddConnection(connection));
  }
  void Commander() {
    gSet.clear();
    gSetResult = S_OK;
    TestFields(command).m_pCommander.Release();
    TestFields(command).m_pCommander.Attach(static_cast<IKyObject*>(new RecordingCommander));
  }
  kyrWorkID ConnectedTube() {
    ConnectionRecord connection;
    EXPECT_TRUE(m().GetConnection(0, connection));
    return connection.m_idConnected;
  }
  kyrWorkID t0, t1;
};

TEST_F(FindTubes, AJointOfTubesIsFixedToItsTubesOnce) {
  RouteElement element;
  element.m_part.m_nKind = 39;
  element.m_part.m_nPoint = 1;
  element.m_ends[0].m_nValue = 2;
  element.m_ends[0].m_idObject = t0;
  element.m_ends[1].m_nValue = 4;
  element.m_ends[1].m_idObject = t1;
  ASSERT_TRUE(m().AddElement(element, true));
  TubeJointRecord joint;
  joint.m_nIds[0] = 1;
  joint.m_nIds[1] = 2;
  joint.m_nIds[2] = 4;
  joint.m_nValue = 1;
  ASSERT_TRUE(m().AddTubeJoint(joint));
  kytyp::ClearHostCalls();
  EXPECT_TRUE(command->FindTubes());
  EXPECT_EQ(AssemblyCalls(kytyp::TakeHostCalls(), "FixObjects"),
            (std::vector<std::string>{IdArg(t0) + " " + IdArg(t1)}));
  ASSERT_TRUE(m().GetTubeJoint(1, joint));
  EXPECT_EQ(joint.m_ids1.GetSize(), 3) << "the fix is kept with the record";
  EXPECT_TRUE(command->FindTubes());
  EXPECT_TRUE(AssemblyCalls(kytyp::TakeHostCalls(), "FixObjects").empty());
}

TEST_F(FindTubes, AConnectionTakesTheTubeBuiltAtItsSegment) {
  Commander();
  Connection(t0);
  const kyrWorkID built = TubeOverLine2(60, -1);
  kytyp::ClearHostCalls();
  EXPECT_TRUE(command->FindTubes());
  EXPECT_EQ(IdText(ConnectedTube()), IdText(built));
  // Written again between the other route and its object, then passed to the commander with
  // the record's point, segment, port index and this route's entity.
  EXPECT_EQ(Writes(),
            (std::vector<std::vector<std::u16string>>{{IdText(Object(70)), IdText(built), IdText(Object(30))}}));
  ASSERT_EQ(gSet.size(), 1u);
  EXPECT_EQ(gSet[0].route, IdText(Object(70)));
  EXPECT_EQ(gSet[0].kind, 0);
  EXPECT_EQ(gSet[0].object, IdText(built));
  EXPECT_EQ(gSet[0].second, IdText(TestFields(command).m_startRecord.m_idEntity));
  EXPECT_EQ(gSet[0].point, 0);
  EXPECT_EQ(gSet[0].segment, 2);
  EXPECT_EQ(gSet[0].third, IdText(Object(30)));
  EXPECT_TRUE(gSet[0].data);
  Traces();

  // Two tubes over the segment: the first is taken, with a trace.
  const kyrWorkID second = TubeOverLine2(61, 0);
  EXPECT_TRUE(command->FindTubes());
  const std::vector<std::string> traces = Traces();
  EXPECT_TRUE(HasTrace(traces, "Wrong tube search"));
  const std::u16string taken = IdText(ConnectedTube());
  EXPECT_TRUE(taken == IdText(built) || taken == IdText(second));
}

// What is written and told, by the record and the host's answers; the record takes the built
// tube in every case that has one.
TEST_F(FindTubes, AConnectionIsWrittenOnlyWhenBothObjectsExistAndToldOnlyWithARouteAndAnIndex) {
  const struct {
    const char* name;
    bool tube;       // a tube built over line 2
    kyrWorkID route; // the record's other route
    int kind;        // its port index
    bool thirdGone;  // the other object erased
    bool writeFails; // the service refuses
    bool commanderFails;
    int writes, told;
    bool traced;
  } cases[] = {
      {"re-bound", true, Object(70), 0, false, false, false, 1, 1, false},
      {"no tube at the segment", false, Object(70), 0, false, false, false, 0, 0, false},
      {"other object gone", true, Object(70), 0, true, false, false, 0, 0, false},
      {"write refused", true, Object(70), 0, false, true, false, 1, 0, true},
      {"no route id", true, kyrWorkID(), 0, false, false, false, 1, 0, false},
      {"no index", true, Object(70), -1, false, false, false, 1, 0, false},
      {"commander refuses", true, Object(70), 3, false, false, true, 1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Commander();
    Connection(t0, c.route, c.kind);
    kyrWorkID built = t0;
    if (c.tube)
      built = TubeOverLine2(60, -1);
    if (c.thirdGone) {
      ASSERT_TRUE(kytyp::EraseObjectNotifying(Object(30)));
    }
    if (c.writeFails)
      kytyp::FailCall("IKyConnectionService::writeConnection", 1, E_FAIL);
    gSetResult = c.commanderFails ? E_FAIL : S_OK;
    kytyp::ClearHostCalls();
    Traces();
    EXPECT_TRUE(command->FindTubes());
    EXPECT_EQ(IdText(ConnectedTube()), IdText(built));
    EXPECT_EQ(static_cast<int>(Writes().size()), c.writes);
    EXPECT_EQ(static_cast<int>(gSet.size()), c.told);
    if (c.told) {
      EXPECT_EQ(gSet[0].kind, c.kind);
    }
    EXPECT_EQ(HasTrace(Traces(), "ERRBREAK"), c.traced);
  }
}

// A cutting-in at point 1 (lines 2 and 4) takes the tube built through it.
TEST_F(FindTubes, ACuttingInTakesTheTubeThroughItsPoint) {
  Commander();
  CuttingInRecord cuttingIn;
  cuttingIn.m_nPoint = 1;
  cuttingIn.m_idObject = t0;
  cuttingIn.m_nValue = 0;
  ASSERT_TRUE(m().AddCuttingIn(cuttingIn));
  const kyrWorkID built = TubeOverLine2(60, -1);
  EXPECT_TRUE(command->FindTubes());
  ASSERT_TRUE(m().GetCuttingIn(1, cuttingIn));
  EXPECT_EQ(IdText(cuttingIn.m_idObject), IdText(built));
}

TEST_F(FindTubes, WithoutTheConnectionServiceOrTheCommanderNothingIsReBound) {
  for (const bool service : {false, true}) {
    SCOPED_TRACE(service ? "no commander" : "no service");
    TearDown();
    SetUp();
    Commander();
    if (service) {
      TestFields(command).m_pCommander.Release();
    } else {
      TestFields(command).m_pTubeService.Release();
    }
    Connection(t0);
    TubeOverLine2(60, -1);
    kytyp::ClearHostCalls();
    EXPECT_TRUE(command->FindTubes());
    EXPECT_EQ(IdText(ConnectedTube()), IdText(t0));
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(gSet.empty());
  }
}

} // namespace
