// The "route" handler (its arguments, the run while another runs, follow-up routes, the
// active-command global), "testStartPL" and "ImportPDMStubes".

#include "RouteCommandsTestUtil.h"

#include "RouteDlg/PdmsImport.h"

#include <kywin/testing.h>
#include <objbase.h>

#include <cmath>
#include <cstring>

namespace routecommand {

using namespace routecmdtest;

class RouteCommandTest : public CommandsHost {};

// A fixed id that is not null, so a run on this route can be told from a run on a default record,
// whose entity id is null.
kyrWorkID RouteX() {
  kyrWorkID id{};
  id.id.Data1 = 0x5151;
  return id;
}

TEST_F(RouteCommandTest, WithoutArgumentOrWithAnEmptyOneRunsOnceFromADefaultRecord) {
  RoutingCommandScript& script = RoutingCommandStandIn();
  kyrCmdPiping* seen = nullptr;
  // The active-command global is looked at from inside the run, the one moment at which it should
  // point to this command. seen stays null if it points elsewhere.
  script.duringExecute = [&](kyrCmdPiping& command) { seen = gpActiveRoutingCommand == &command ? &command : nullptr; };
  KYRVariant empty;
  for (KYRVariant* argument : {static_cast<KYRVariant*>(nullptr), &empty}) {
    script.runs.clear();
    seen = nullptr;
    EXPECT_EQ(RunRouteCommandWithResult(argument), S_OK);
    ASSERT_EQ(script.runs.size(), 1u);
    EXPECT_EQ(script.runs[0].m_nMode, 1);
    EXPECT_TRUE(kyrIsNullWorkID(script.runs[0].m_idEntity));
    EXPECT_NE(seen, nullptr) << "the running command is the active one";
    EXPECT_EQ(gpActiveRoutingCommand, nullptr);
  }
  std::vector<std::string> lines = DebugLines();
  // Other debug lines are dropped; the two that are left are one per round of the loop, which
  // shows that neither argument led to a second run.
  std::erase_if(lines, [](const std::string& line) { return line.find("RunRouting") == std::string::npos; });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "kyrCmdPiping stand-in: RunRouting mode 1 entity {00000000-0000-0000-0000-000000000000}\n");
}

// Only a live handle of the registry names a record; numbers and texts are refused before
// anything runs.
TEST_F(RouteCommandTest, ArgumentsOtherThanALiveHandleAreRefused) {
  RouteStartRecord probe;
  // Registered and taken out again, so this is a number that really was a handle once and not
  // merely an invented one.
  const LONGLONG dead = RegisterRouteStartRecord(&probe);
  UnregisterRouteStartRecord(dead);
  struct Case {
    const char* name;
    KYRVariant value;
  };
  KYRVariant text;
  text.SetString(u"123");
  // The rows come close to a valid argument: the address of a real record, digits as text, and an
  // integer of the wrong width, since a handle is a LONGLONG.
  const Case cases[] = {
      {"a number that is no handle", KYRVariant(static_cast<LONGLONG>(12345))},
      {"an address", KYRVariant(static_cast<LONGLONG>(reinterpret_cast<intptr_t>(&probe)))},
      {"a handle no longer registered", KYRVariant(dead)},
      {"a text", text},
      {"a 32-bit integer", KYRVariant(1)},
  };
  for (const Case& c : cases) {
    KYRVariant argument = c.value;
    EXPECT_EQ(RunRouteCommandWithResult(&argument), E_INVALIDARG) << c.name;
    EXPECT_TRUE(RoutingCommandStandIn().runs.empty()) << c.name;
    const std::vector<std::string> lines = DebugLines();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0], "Ductora: the command \"route\" takes no argument but a start record's handle\n");
  }
}

TEST_F(RouteCommandTest, ALiveHandleRunsACopyOfItsRecord) {
  RouteStartRecord start;
  start.m_nMode = 3;
  start.m_params.m_nPipelineType = 4;
  start.m_idEntity = RouteX();
  const LONGLONG handle = RegisterRouteStartRecord(&start);
  KYRVariant argument(handle);
  RoutingCommandStandIn().cancelAtOnce = true;
  // The run on a named entity ends after it: no follow-up was set.
  EXPECT_EQ(RunRouteCommandWithResult(&argument), S_OK);
  // The registry is given the address of a local record, so the handle has to go before the record
  // leaves its scope.
  UnregisterRouteStartRecord(handle);
  const auto& runs = RoutingCommandStandIn().runs;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].m_nMode, 3);
  EXPECT_EQ(runs[0].m_params.m_nPipelineType, 4);
  EXPECT_EQ(runs[0].m_idEntity, RouteX());
  EXPECT_EQ(start.m_idEntity, RouteX()) << "the caller's record stays as it was";
}

TEST_F(RouteCommandTest, RouteInsideARunDoesNothing) {
  RoutingCommandScript& script = RoutingCommandStandIn();
  // Starts as a failure, so the S_FALSE expected below can only come from the inner call and also
  // proves that the callback ran.
  HRESULT inner = E_FAIL;
  // Both forms of the command are called from within the run. Were either to start a run of its
  // own, the count of runs would be above one.
  script.duringExecute = [&](kyrCmdPiping&) {
    KYRVariant none;
    inner = RunRouteCommandWithResult(&none);
    RunRouteCommand(nullptr);
  };
  RunRouteCommand(nullptr);
  EXPECT_EQ(inner, S_FALSE);
  EXPECT_EQ(script.runs.size(), 1u);
  EXPECT_EQ(gpActiveRoutingCommand, nullptr);
}

TEST_F(RouteCommandTest, AFollowUpRouteRunsNextInModeOneThenTheLoopEnds) {
  RoutingCommandScript& script = RoutingCommandStandIn();
  // One follow-up is queued: the first run hands on RouteX, the second finds none left, and the
  // loop ends after two runs.
  script.followUps.push_back(RouteX());
  script.loopResult = 0; // the route from a tube succeeds
  RouteStartRecord start;
  // Mode 2 and diameter 30 are values that a default record does not have, so anything carried
  // over from the first run to the second would show.
  start.m_nMode = 2;
  start.m_params.m_dDiameter = 30.0;
  const LONGLONG handle = RegisterRouteStartRecord(&start);
  KYRVariant argument(handle);
  EXPECT_EQ(RunRouteCommandWithResult(&argument), S_OK);
  UnregisterRouteStartRecord(handle);
  ASSERT_EQ(script.runs.size(), 2u);
  EXPECT_EQ(script.runs[0].m_nMode, 2);
  EXPECT_EQ(script.runs[1].m_nMode, 1);
  EXPECT_EQ(script.runs[1].m_idEntity, RouteX());
  EXPECT_EQ(script.runs[1].m_params.m_dDiameter, 0.0) << "the follow-up starts from a default record";
  EXPECT_EQ(gpActiveRoutingCommand, nullptr);
}

// The inner form answers the first run's failure; a success of 1 is a success.
TEST_F(RouteCommandTest, TheInnerFormAnswersTheFirstRunsFailure) {
  // Success is flattened: a result of 1 comes back as S_OK and not as S_FALSE, which this command
  // keeps for a call made while another run is active. Failure codes pass through unchanged.
  const struct {
    int result;
    HRESULT expected;
  } cases[] = {{0, S_OK}, {1, S_OK}, {static_cast<int>(E_NOTIMPL), E_NOTIMPL}, {static_cast<int>(E_FAIL), E_FAIL}};
  for (const auto& c : cases) {
    RoutingCommandStandIn().loopResult = c.result;
    EXPECT_EQ(RunRouteCommandWithResult(nullptr), c.expected) << c.result;
  }
}

TEST_F(RouteCommandTest, TestStartPLStartsARouteInModeThreeWithTheFixedValues) {
  EXPECT_TRUE(TestStartPipeline());
  const auto& runs = RoutingCommandStandIn().runs;
  ASSERT_EQ(runs.size(), 1u);
  const RouteStartRecord& r = runs[0];
  EXPECT_EQ(r.m_nMode, 3);
  EXPECT_TRUE(kyrIsNullWorkID(r.m_idEntity));
  const RouteStartParameters& p = r.m_params;
  EXPECT_EQ(p.m_nPipelineType, 4);
  EXPECT_EQ(p.m_dDiameter, 20.0);
  EXPECT_EQ(p.m_dWall, 2.0);
  EXPECT_EQ(p.m_dFirstLength, 0.0);
  EXPECT_EQ(p.m_tubeKey.AsBits(), 0x52645C4596D2EF80ull);
  EXPECT_TRUE(Same(p.m_start, P(57.943, -3.106, 318.452)));
  EXPECT_TRUE(Near(p.m_firstDirection, KyGeVector3d(0, 0, 1), 0.0));
  EXPECT_TRUE(Near(p.m_secondDirection, KyGeVector3d(1, 0, 0), 1e-12)) << "perpendicular to Z";
  const GUID reference = {0x20DB7644, 0xA4DA, 0x4825, {0x9B, 0x5A, 0xDF, 0xAA, 0xC3, 0x2B, 0x63, 0x8D}};
  EXPECT_EQ(p.m_idReference.id, reference);
  // The command goes through the host's object manager to the commander's class.
  const auto made = CallsNamed(kytyp::HostCalls(), "IKyObjManager::createObject");
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made[0].args[0], kytyp::ArgGuid(CLSID_KyPipelineCommander));
}

TEST_F(RouteCommandTest, TestStartPLWithoutTheCommanderClassDoesNothing) {
  // After the reset the host has a new document but no commander class, so the object cannot be
  // made and the command has to answer false without a run.
  kytyp::ResetHost();
  kytyp::NewDocument(u"Model");
  EXPECT_FALSE(TestStartPipeline());
  EXPECT_TRUE(RoutingCommandStandIn().runs.empty());
}

TEST_F(RouteCommandTest, ImportPdmsTubesTellsOfAFileThatDoesNotLoad) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  kywin::ClearMessageBoxLog();
  // One answer is queued for the file dialog and the first import uses it up. The second import
  // therefore finds none, which counts as a cancel and must show no message.
  kywin::PushAnswer(kywin::AnswerKind::FileDialog, IDOK, u"/data/plant.xml");
  ImportPdmsTubes(nullptr);
  const std::vector<kywin::MessageBoxCall> boxes = kywin::MessageBoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  // A find result of 0 means that the message starts with this text; the reason that follows the
  // colon is left open.
  EXPECT_EQ(boxes[0].text.find(u"The file /data/plant.xml was not imported: "), 0u);
  EXPECT_TRUE(DebugLines().empty()) << "nothing built";
  // No answer is a cancel: nothing imported.
  kywin::ClearMessageBoxLog();
  ImportPdmsTubes(nullptr);
  EXPECT_TRUE(kywin::MessageBoxLog().empty());
  EXPECT_TRUE(DebugLines().empty());
  CoUninitialize();
}

} // namespace routecommand
