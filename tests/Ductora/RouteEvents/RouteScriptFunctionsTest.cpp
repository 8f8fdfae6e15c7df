// The four route script functions on a pipe part of the stored L route: what they refuse,
// what they write and the pending changes they leave.

#include "RouteEventsTestUtil.h"

#include "PipeTools/PipeTools.h"
#include "kyrCmdPipingTestAccess.h"

#include <cmath>
#include <memory>

namespace routescript {

using namespace routeeventstest;

class ScriptFunctions : public RouteEventsHost {
protected:
  void SetUp() override {
    RouteEventsHost::SetUp();
    m_route = StoreRoute(BuildL);
    m_routeText = IdText(m_route);
    m_pipe = AddPipe(m_routeText);
    kytyp::ClearHostCalls();
  }

  static int SetParamCalls() {
    int n = 0;
    for (const kytyp::HostCall& call : kytyp::HostCalls())
      n += call.call == "IKyPartObject::setParam" || call.call == "IKyPartObject::setPartName" ? 1 : 0;
    return n;
  }
  // A tube type of one size in the host database, named after its size ("Tube B" and the
  // last digit of B), and the pipe's reference pipe pointed at it. D 0 is a tube type
  // without "D".
  static void AddTube(const kyrWorkID& pipe, double b, double s, double d, double passage) {
    const std::u16string name = u"Tube B" + std::u16string(1, static_cast<char16_t>(u'0' + static_cast<int>(b) % 10));
    SetReferencePipe(pipe, PutTubeType(name, {TubeRow{b, s, passage, d}}, d != 0.0));
  }

  kyrWorkID m_route;
  std::u16string m_routeText;
  kyrWorkID m_pipe;
};

TEST_F(ScriptFunctions, IsExternalConeByTheTruncatedKind) {
  const struct {
    std::vector<double> args;
    int result;
  } cases[] = {{{3.0}, 1}, {{1.7}, 1}, {{1.0}, 1}, {{2.0}, 0}, {{4.0}, 0}, {{0.9}, 0}, {{3.0, 3.0}, 0}, {{}, 0}};
  for (const auto& c : cases) {
    std::vector<EntityParam> args(c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i)
      args[i].SetDouble(c.args[i]);
    EXPECT_EQ(Call(URP_IsExternalCone, args, kyrWorkID()), c.result) << c.args.size() << " argument(s)";
  }
}

TEST_F(ScriptFunctions, ChangeWithAllValuesEqualWritesNothing) {
  const std::vector<kytyp::ParamImage> before = Params(m_pipe);
  EXPECT_EQ(Call(URP_ChangeParametersEx, ChangeArgs().Params(), m_pipe), 1);
  EXPECT_EQ(SetParamCalls(), 0);
  EXPECT_EQ(Params(m_pipe), before);
  EXPECT_EQ(Flags(m_pipe), 0u);
  EXPECT_EQ(PendingPipeChanges().GetSize(), 0);
}

TEST_F(ScriptFunctions, ChangeRefusals) {
  const kyrWorkID other = AddPipe(m_routeText, 4, false, 0x1234);
  const kyrWorkID missing = AddPipe(m_routeText);
  kytyp::EditHostObject(missing, [](kytyp::EntityImage& image) {
    std::erase_if(image.params, [](const kytyp::ParamImage& p) { return p.name == u"Passage"; });
  });
  ChangeArgs moved;
  moved.wp2 = KyGePoint3d(0, 0, 600);
  std::vector<EntityParam> six = moved.Params();
  six.pop_back();
  const struct {
    const char* name;
    std::vector<EntityParam> args;
    kyrWorkID part;
  } cases[] = {
      {"six arguments", six, m_pipe},
      {"a null part id", moved.Params(), kyrWorkID()},
      {"a part of another type", moved.Params(), other},
      {"a missing named value", moved.Params(), missing},
  };
  for (const auto& c : cases) {
    kytyp::ClearHostCalls();
    EXPECT_EQ(Call(URP_ChangeParametersEx, c.args, c.part), -1) << c.name;
    EXPECT_EQ(SetParamCalls(), 0) << c.name;
    EXPECT_EQ(PendingPipeChanges().GetSize(), 0) << c.name;
  }
}

TEST_F(ScriptFunctions, SecondWorkPointMovedWithoutACommandIsPending) {
  ChangeArgs args;
  args.wp2 = KyGePoint3d(0, 0, 600);
  const std::vector<kytyp::ParamImage> before = Params(m_pipe);
  EXPECT_EQ(Call(URP_ChangeParametersEx, args.Params(), m_pipe), 1);
  EXPECT_EQ(Params(m_pipe), before) << "Dn, s, D and Passage stay";
  ASSERT_EQ(PendingPipeChanges().GetSize(), 1);
  const PendingPipeChange& change = PendingPipeChanges()[0];
  EXPECT_EQ(change.m_idRoute, m_route);
  EXPECT_EQ(change.m_idPart, m_pipe);
  EXPECT_EQ(change.m_nFlags, 4);
  EXPECT_EQ(change.m_dDiameter, 20);
  EXPECT_EQ(change.m_dWall, 2);
  EXPECT_EQ(change.m_dPassage, 16);
}

// The pending list holds one record per route, and a later change of a route is taken into
// its record, not dropped: kept as first queued, the route would be rebuilt to the first
// change's sizes and ends while the part already holds the later ones (the later edit lost).
TEST_F(ScriptFunctions, ALaterChangeOfARouteIsMergedIntoItsPendingRecordNotLost) {
  // Two moves of the second end: the later end wins.
  for (double z : {600.0, 700.0}) {
    ChangeArgs args;
    args.wp2 = KyGePoint3d(0, 0, z);
    EXPECT_EQ(Call(URP_ChangeParametersEx, args.Params(), m_pipe), 1) << z;
  }
  ASSERT_EQ(PendingPipeChanges().GetSize(), 1);
  EXPECT_EQ(PendingPipeChanges()[0].m_idRoute, m_route);
  EXPECT_EQ(PendingPipeChanges()[0].m_nFlags, 4);
  EXPECT_EQ(PendingPipeChanges()[0].m_secondPoint.z, 700.0);

  // A new size after a moved end: both flags, the new sizes, the moved end kept.
  PendingPipeChanges().RemoveAll();
  ChangeArgs moved;
  moved.wp2 = KyGePoint3d(0, 0, 650);
  EXPECT_EQ(Call(URP_ChangeParametersEx, moved.Params(), m_pipe), 1);
  AddTube(m_pipe, 25, 2.5, 25, 20);
  ChangeArgs sized = moved;
  sized.dn = 25, sized.s = 2.5, sized.passage = 20;
  EXPECT_EQ(Call(URP_ChangeParametersEx, sized.Params(), m_pipe), 1);
  ASSERT_EQ(PendingPipeChanges().GetSize(), 1);
  const PendingPipeChange& change = PendingPipeChanges()[0];
  EXPECT_EQ(change.m_nFlags, 1 | 4);
  EXPECT_EQ(change.m_dDiameter, 25);
  EXPECT_EQ(change.m_dWall, 2.5);
  EXPECT_EQ(change.m_dPassage, 20);
  EXPECT_EQ(change.m_idPart, m_pipe);
}

// (20 - sin 57deg x 1.54 x 2) x 0.5 x tan 53deg = (20 - 0.8386706 x 3.08) x 0.5 x 1.3270448 = 11.5565.
TEST_F(ScriptFunctions, ExternalConeEndsLieInsideTheirFittings) {
  const struct {
    int type;
    double firstZ, secondZ;
  } cases[] = {{1, -11.5565, 588.4435}, {3, -11.5565, 588.4435}, {4, 0, 600}, {2, 0, 600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    PendingPipeChanges().RemoveAll();
    const kyrWorkID pipe = AddPipe(m_routeText, c.type);
    ChangeArgs args;
    args.wp2 = KyGePoint3d(0, 0, 600);
    ASSERT_EQ(Call(URP_ChangeParametersEx, args.Params(), pipe), 1);
    ASSERT_EQ(PendingPipeChanges().GetSize(), 1);
    const PendingPipeChange& change = PendingPipeChanges()[0];
    EXPECT_NEAR(change.m_firstPoint.z, c.firstZ, 5e-5);
    EXPECT_NEAR(change.m_secondPoint.z, c.secondZ, 5e-5);
    EXPECT_EQ(change.m_firstPoint.x, 0);
    EXPECT_EQ(change.m_secondPoint.y, 0);
    EXPECT_EQ(change.m_secondDirection.z, 1);
  }
  EXPECT_NEAR(ExternalConeShift(1, 20, 2), 11.5565, 5e-5);
  EXPECT_EQ(ExternalConeShift(5, 20, 2), 0.0);
}

TEST_F(ScriptFunctions, SizeChangeWithoutACommandTakesTheCatalogueTube) {
  AddTube(m_pipe, 25, 2.5, 25, 20);
  ChangeArgs args;
  args.dn = 25, args.s = 2.5, args.passage = 20;
  EXPECT_EQ(Call(URP_ChangeParametersEx, args.Params(), m_pipe), 1);
  EXPECT_EQ(Param(m_pipe, u"Dn")->number, 25);
  EXPECT_EQ(Param(m_pipe, u"s")->number, 2.5);
  EXPECT_EQ(Param(m_pipe, u"D")->number, 25);
  EXPECT_EQ(Param(m_pipe, u"Passage")->number, 20);
  EXPECT_EQ(PartName(m_pipe), u"Tube B5");
  EXPECT_EQ(Flags(m_pipe), 0x2001u);
  ASSERT_EQ(PendingPipeChanges().GetSize(), 1);
  EXPECT_EQ(PendingPipeChanges()[0].m_nFlags, 1);
  EXPECT_EQ(PendingPipeChanges()[0].m_dDiameter, 25);
  EXPECT_EQ(PendingPipeChanges()[0].m_dPassage, 20);
}

// The tube comes from the reference pipe's catalogue element: the part takes the row of the
// requested sizes, the element's name, and the row's "D"; the template part made for the
// look-up leaves the document again. A size that no row holds is refused.
TEST_F(ScriptFunctions, SizeChangeTakesTheCatalogueRowOfTheReferencePipe) {
  const ULONGLONG tubes = PutTubeType(u"Steel tube", {{20, 2, 16, 20}, {25, 2.5, 20, 25.4}, {32, 3, 26, 32.2}}, true);
  const struct {
    const char* name;
    double dn, s, passage;
    int result;
    double wantDn, wantS, wantD, wantPassage;
  } cases[] = {
      {"the third row", 32, 3, 26, 1, 32, 3, 32.2, 26},
      {"the second row", 25, 2.5, 20, 1, 25, 2.5, 25.4, 20},
      {"a Dn no row holds", 40, 3, 26, -1, 20, 2, 20, 16},
      {"a wall the row lacks", 32, 2.5, 26, -1, 20, 2, 20, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PendingPipeChanges().RemoveAll();
    const kyrWorkID pipe = AddPipe(m_routeText, 2);
    SetReferencePipe(pipe, tubes);
    ObjectQuery all;
    kyrWorkIDArray before, after;
    gpKyObjManager->queryObjects(all, before);
    ChangeArgs args;
    args.dn = c.dn, args.s = c.s, args.passage = c.passage;
    EXPECT_EQ(Call(URP_ChangeParametersEx, args.Params(), pipe), c.result);
    EXPECT_EQ(Param(pipe, u"Dn")->number, c.wantDn);
    EXPECT_EQ(Param(pipe, u"s")->number, c.wantS);
    EXPECT_EQ(Param(pipe, u"D")->number, c.wantD);
    EXPECT_EQ(Param(pipe, u"Passage")->number, c.wantPassage);
    if (c.result == 1) {
      EXPECT_EQ(PartName(pipe), u"Steel tube");
      ASSERT_EQ(PendingPipeChanges().GetSize(), 1);
      EXPECT_EQ(PendingPipeChanges()[0].m_dDiameter, c.wantDn);
    } else {
      EXPECT_EQ(PendingPipeChanges().GetSize(), 0);
    }
    gpKyObjManager->queryObjects(all, after);
    EXPECT_EQ(after.GetSize(), before.GetSize()) << "the look-up's template part is gone again";
  }
}

// Every test runs before the first value is written, so a refusal leaves every named value
// as it was (a tube whose Dn fits but whose passage does not once left "Dn" written).
TEST_F(ScriptFunctions, RefusedSizeChangeWritesNothing) {
  const struct {
    const char* name;
    int type;
    double b, s, passage;
    ChangeArgs args;
  } cases[] = {
      {"no tube", -1, 0, 0, 0, ChangeArgs{{0, 0, 0}, {0, 0, 1}, {0, 0, 500}, {0, 0, 1}, 25, 2, 16}},
      {"another passage", 4, 25, 2, 20, ChangeArgs{{0, 0, 0}, {0, 0, 1}, {0, 0, 500}, {0, 0, 1}, 25, 2, 21}},
      {"another wall (joint kind 1)", 1, 25, 3, 16,
       ChangeArgs{{0, 0, 0}, {0, 0, 1}, {0, 0, 500}, {0, 0, 1}, 25, 2.5, 16}},
      // Joint kind 4: the ring test of the part's own sizes against the tube passes.
      {"a kind-4 tube the part fits", 4, 21, 2, 17,
       ChangeArgs{{0, 0, 0}, {0, 0, 1}, {0, 0, 500}, {0, 0, 1}, 21, 2, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PendingPipeChanges().RemoveAll();
    const kyrWorkID pipe = AddPipe(m_routeText, c.type == 1 ? 1 : 4);
    if (c.type > 0)
      AddTube(pipe, c.b, c.s, c.b, c.passage);
    else
      SetReferencePipe(pipe, 0x9FFF); // no such element
    const std::vector<kytyp::ParamImage> before = Params(pipe);
    kytyp::ClearHostCalls();
    EXPECT_EQ(Call(URP_ChangeParametersEx, c.args.Params(), pipe), -1);
    EXPECT_EQ(SetParamCalls(), 0);
    EXPECT_EQ(Params(pipe), before);
    EXPECT_EQ(Flags(pipe), 0u);
    EXPECT_EQ(PendingPipeChanges().GetSize(), 0);
  }
}

TEST_F(ScriptFunctions, ChangeWhileACommandEditsAnotherRouteIsRefused) {
  const kyrWorkID other = StoreRoute([](KyRouteManager& m) { BuildLBL(m); });
  ChangeArgs args;
  args.wp2 = KyGePoint3d(0, 0, 600);
  for (bool withEntity : {true, false}) {
    SCOPED_TRACE(withEntity);
    auto command = std::make_unique<kyrCmdPiping>();
    if (withEntity) {
      IKyRouteEntity* entity = FindRouteEntity(other);
      TestFields(command).m_pRouteEntity = entity;
      entity->Release();
    }
    const std::vector<kytyp::ParamImage> before = Params(m_pipe);
    gpActiveRoutingCommand = command.get();
    EXPECT_EQ(Call(URP_ChangeParametersEx, args.Params(), m_pipe), -1);
    gpActiveRoutingCommand = nullptr;
    EXPECT_EQ(Params(m_pipe), before);
    EXPECT_EQ(PendingPipeChanges().GetSize(), 0);
  }
}

// While a command edits the part's route, joint kind 4 asks for the route's own sizes (D 20,
// s 2) and accepts a tube whose wall ring overlaps theirs.
TEST_F(ScriptFunctions, KindFourUnderACommandTakesATubeByTheRingTest) {
  const struct {
    double b, s;
    int result;
  } cases[] = {{18, 1.5, 1}, {22, 2, 1}, {30, 2, -1}, {15, 1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.b);
    const kyrWorkID pipe = AddPipe(m_routeText);
    AddTube(pipe, c.b, c.s, 0, 16);
    auto command = std::make_unique<kyrCmdPiping>();
    IKyRouteEntity* entity = FindRouteEntity(m_route);
    TestFields(command).m_pRouteEntity = entity;
    entity->Release();
    TestFields(command).m_routeManager.GetPipelineSettings().m_dDiameter = 20;
    TestFields(command).m_routeManager.GetPipelineSettings().m_dWall = 2;
    ChangeArgs args;
    args.dn = 25, args.s = 3;
    gpActiveRoutingCommand = command.get();
    EXPECT_EQ(Call(URP_ChangeParametersEx, args.Params(), pipe), c.result);
    gpActiveRoutingCommand = nullptr;
    if (c.result == 1) {
      EXPECT_EQ(Param(pipe, u"Dn")->number, c.b);
      EXPECT_EQ(Param(pipe, u"s")->number, c.s);
      // Joint kind 4 has no outer-diameter template: the nominal size plus 1.
      EXPECT_EQ(Param(pipe, u"D")->number, c.b + 1) << "a tube without D: the command's outer diameter";
      EXPECT_EQ(Flags(pipe), 0x2001u);
    } else {
      EXPECT_EQ(Param(pipe, u"Dn")->number, 20);
      EXPECT_EQ(Flags(pipe), 0u);
    }
    EXPECT_EQ(PendingPipeChanges().GetSize(), 0) << "a running command takes the change itself";
  }
}

// While a command edits the part's route, moved work points move the pipe's path at once.
TEST_F(ScriptFunctions, MovedEndsUnderACommandMoveThePath) {
  const kyrWorkID pipe = AddPipe(m_routeText, 4, true);
  auto command = std::make_unique<kyrCmdPiping>();
  IKyRouteEntity* entity = FindRouteEntity(m_route);
  TestFields(command).m_pRouteEntity = entity;
  entity->Release();
  ChangeArgs args;
  args.wp1 = KyGePoint3d(0, 0, 100);
  args.wp2 = KyGePoint3d(0, 0, 600);
  gpActiveRoutingCommand = command.get();
  EXPECT_EQ(Call(URP_ChangeParametersEx, args.Params(), pipe), 1);
  gpActiveRoutingCommand = nullptr;
  EXPECT_EQ(Flags(pipe), 0x2003u);
  EXPECT_EQ(PendingPipeChanges().GetSize(), 0);
  const kytyp::EntityImage image = *kytyp::HostObjectImage(pipe);
  EXPECT_NEAR(image.part->origin[2], 100, 1e-9) << "the placement follows the first end";
  EXPECT_NEAR(Param(pipe, u"pntEnd")->point[2], 600, 1e-9);
  EXPECT_NEAR(Param(pipe, u"vecEnd")->vector[2], 1, 1e-9);
  // The path now runs from 100 to 600 along Z: a tube of 500 ending at (0,0,600).
  MObjPtr<IKyObject> object;
  gpKyObjManager->getObject(object, pipe);
  MObjPtr<CManipulationTools> tools;
  tools.Attach(new CManipulationTools(static_cast<IKyObject*>(object)));
  ASSERT_EQ(tools->SetupCoordinateSystem(), S_OK);
  ASSERT_EQ(tools->ReadPipeParameters(0, 0, 0), S_OK);
  KyGePoint3d end;
  KyGeVector3d direction;
  double length = 0;
  ASSERT_EQ(tools->GetTubeEndAndLength(end, direction, length), S_OK);
  EXPECT_NEAR(end.z, 600, 1e-6);
  EXPECT_NEAR(length, 500, 1e-6);
}

TEST_F(ScriptFunctions, MakeParametersWritesTheTubeEnd) {
  EXPECT_EQ(Call(URP_MakeParameters, {}, m_pipe), 0) << "no path";
  EXPECT_EQ(Call(URP_MakeParameters, {}, AddPipe(m_routeText, 4, true, 0x99)), -1) << "another type";
  EXPECT_EQ(Call(URP_MakeParameters, {}, kyrWorkID()), -1);
  const kyrWorkID pipe = AddPipe(m_routeText, 4, true);
  EXPECT_EQ(Call(URP_MakeParameters, {}, pipe), 1);
  // The straight of 500 along the part's X axis (world Z) from the origin.
  const kytyp::ParamImage end = *Param(pipe, u"pntEnd");
  EXPECT_NEAR(end.point[2], 500, 1e-9);
  EXPECT_NEAR(std::hypot(end.point[0], end.point[1]), 0, 1e-9);
  EXPECT_NEAR(Param(pipe, u"vecEnd")->vector[2], -1, 1e-9);
  EXPECT_NEAR(Param(pipe, u"rPipeLen")->number, 500, 1e-9);
  EXPECT_EQ(Flags(pipe), 0x2000u);
  // A stored path the store would not write (its block stored for Dn 0) gives no end and no
  // length: -1, a box that says why, and no length written.
  const kyrWorkID unsound = AddPipe(m_routeText, 4, true);
  IDuctoraExDataManager* manager = nullptr;
  CreateIExDataManager(&manager);
  std::vector<BYTE> block = kytyp::HostObjectImage(unsound)->extData;
  BYTE* bytes = block.data();
  ASSERT_EQ(manager->SetExDataPtr(&bytes, -1, block.size()), S_OK);
  ASSERT_EQ(manager->SetDiameter(0.0), S_OK);
  manager->release();
  ASSERT_TRUE(kytyp::EditHostObject(unsound, [&](kytyp::EntityImage& image) { image.extData = block; }));
  kytyp::ClearHostCalls();
  EXPECT_EQ(Call(URP_MakeParameters, {}, unsound), -1);
  int boxes = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    boxes += call.call == "IKyContext::showMessage" ? 1 : 0;
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(Param(unsound, u"rPipeLen").has_value());
}

TEST_F(ScriptFunctions, ModifyRouteRunsTheRouteCommandOnThePipesRoute) {
  RoutingCommandScript& script = RoutingCommandStandIn();
  kyrCmdPiping running;
  gpActiveRoutingCommand = &running;
  EXPECT_EQ(Call(URP_ModifyRoute, {}, m_pipe), 0);
  gpActiveRoutingCommand = nullptr;
  EXPECT_TRUE(script.runs.empty());

  const kyrWorkID empty = AddPipe(u"");
  EXPECT_EQ(Call(URP_ModifyRoute, {}, empty), -1);
  EXPECT_EQ(Call(URP_ModifyRoute, {}, AddPipe(m_routeText, 4, false, 7)), -1);
  EXPECT_TRUE(script.runs.empty());
  EXPECT_EQ(Flags(empty), 0u);

  EXPECT_EQ(Call(URP_ModifyRoute, {}, m_pipe), 1);
  ASSERT_EQ(script.runs.size(), 1u);
  EXPECT_EQ(script.runs[0].m_nMode, 1);
  EXPECT_EQ(script.runs[0].m_idEntity, m_route);
  EXPECT_EQ(Flags(m_pipe), 0x2001u);
}

} // namespace routescript
