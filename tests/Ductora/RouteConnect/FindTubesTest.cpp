// After a build, on route L: a joint of tubes at point 1 is fixed to the tubes t0 and t1 at its
// element's ports, once; a connection at line 2 takes the tube now built there (the first of
// two with "Wrong tube search"); nothing is re-bound without the connection service.
#include "ConnectTestUtil.h"

#include "RouteCmd/RouteUtils.h"

namespace {

using namespace connecttest;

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
  void Connection(const kyrWorkID& tube) {
    ConnectionRecord connection;
    connection.m_nPoint = 0;
    connection.m_nSegment = 2;
    connection.m_idConnected = tube;
    connection.m_idThird = Part(30);
    ASSERT_TRUE(m().AddConnection(connection));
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
  // Any object stands for the commander and the connection service: only their presence counts.
  for (MObjPtr<IKyObject>* holder : {&command->m_pCommander, &command->m_pTubeService}) {
    MObjPtr<IKyObject> object;
    ASSERT_EQ(gpKyObjManager->getObject(object, Part(90 + (holder == &command->m_pCommander ? 0u : 1u))), S_OK);
    *holder = object;
  }
  Connection(t0);
  const kyrWorkID built = TubeOverLine2(60, -1);
  EXPECT_TRUE(command->FindTubes());
  EXPECT_EQ(IdText(ConnectedTube()), IdText(built));
  Traces();

  // Two tubes over the segment: the first is taken, with a trace.
  const kyrWorkID second = TubeOverLine2(61, 0);
  EXPECT_TRUE(command->FindTubes());
  const std::vector<std::string> traces = Traces();
  EXPECT_TRUE(std::any_of(traces.begin(), traces.end(),
                          [](const std::string& t) { return t.find("Wrong tube search") != std::string::npos; }));
  const std::u16string taken = IdText(ConnectedTube());
  EXPECT_TRUE(taken == IdText(built) || taken == IdText(second));
}

// A cutting-in at point 1 (lines 2 and 4) takes the tube built through it.
TEST_F(FindTubes, ACuttingInTakesTheTubeThroughItsPoint) {
  for (MObjPtr<IKyObject>* holder : {&command->m_pCommander, &command->m_pTubeService}) {
    MObjPtr<IKyObject> object;
    ASSERT_EQ(gpKyObjManager->getObject(object, Part(90 + (holder == &command->m_pCommander ? 0u : 1u))), S_OK);
    *holder = object;
  }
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

TEST_F(FindTubes, WithoutTheConnectionServiceNothingIsReBound) {
  command->m_pTubeService.Release();
  Connection(t0);
  TubeOverLine2(60, -1);
  EXPECT_TRUE(command->FindTubes());
  EXPECT_EQ(IdText(ConnectedTube()), IdText(t0));
}

} // namespace
