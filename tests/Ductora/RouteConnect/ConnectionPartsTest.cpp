// Connection parts on route L with its elbow at point 1 (port 0 at (1000,40,0) facing +Y on
// line 4, port 1 at (960,0,0) facing -X on line 2): what the joint kind puts between the
// elbow and the tube before the tubes are built, what follows the tube after, each part bound
// to the one before it; a second pass that finds the chains complete; and failures at every
// step of a part's placement that leave no part unknown to the route.
#include "ConnectTestUtil.h"

namespace {

using namespace connecttest;

class ConnectionParts : public ConnectHost {
protected:
  // The two tubes of the L at the elbow's ports.
  void TubesAtElbow() {
    tubes[0] = Part(50);
    tubes[1] = Part(51);
    RouteElement element = Element();
    element.m_ends[0].m_idObject = tubes[0];
    element.m_ends[1].m_idObject = tubes[1];
    ASSERT_TRUE(m().SetElement(1, element, true));
  }
  static KyGePoint3d Origin(const kyrWorkID& id) {
    const auto image = kytyp::HostObjectImage(id);
    EXPECT_TRUE(image && image->part);
    return image && image->part ? P(image->part->origin[0], image->part->origin[1], image->part->origin[2]) : P(0, 0);
  }
  static KyGeVector3d Direction(const kyrWorkID& id) {
    const auto image = kytyp::HostObjectImage(id);
    return image && image->part
               ? KyGeVector3d(image->part->direction[0], image->part->direction[1], image->part->direction[2])
               : KyGeVector3d();
  }
  kyrWorkID tubes[2];
};

// Type 1 (chain fitting, tube, nipple 7, nut 8): the tube follows the elbow directly, so
// nothing goes before it; after it the nipple is bound to the tube and the nut to the nipple,
// both at the port, facing out of the elbow.
TEST_F(ConnectionParts, APlainPipelinePutsNippleAndNutAfterTheTubeOnly) {
  Pipeline(1, 10);
  Catalogue(0x707, 7);
  Catalogue(0x708, 8);
  const kyrWorkID elbow = Elbow();
  std::vector<std::u16string> before = DocumentIds();
  EXPECT_TRUE(command->PlaceJointPartsBeforeTubes());
  EXPECT_EQ(DocumentIds(), before);
  EXPECT_TRUE(KindsAt(Element().m_ends[0]).empty());
  EXPECT_FALSE(m().GetHeader().m_dwFlags & 0x200);

  TubesAtElbow();
  before = DocumentIds();
  EXPECT_TRUE(command->PlaceJointPartsAfterTubes());
  EXPECT_EQ(DocumentIds().size(), before.size() + 4);
  const RouteElement element = Element();
  for (int port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    const RouteElementEnd& end = element.m_ends[port];
    ASSERT_EQ(KindsAt(end), (std::vector<int>{7, 8}));
    const kyrWorkID nipple = PartAt(end, 7);
    const kyrWorkID nut = PartAt(end, 8);
    EXPECT_EQ(LinksOf(nipple), (std::vector<std::u16string>{IdText(tubes[port])}));
    EXPECT_EQ(LinksOf(nut), (std::vector<std::u16string>{IdText(nipple)}));
    EXPECT_TRUE(Near(Origin(nipple), end.m_position));
    EXPECT_TRUE(Near(Direction(nipple), end.m_direction));
  }
  EXPECT_TRUE(m().GetHeader().m_dwFlags & 0x200);
  EXPECT_TRUE(LinksOf(elbow).empty()) << "nothing is bound to the elbow";

  // A second pass finds every chain complete.
  before = DocumentIds();
  EXPECT_TRUE(command->PlaceJointPartsAfterTubes());
  EXPECT_TRUE(command->PlaceJointPartsBeforeTubes());
  EXPECT_EQ(DocumentIds(), before);
  EXPECT_EQ(KindsAt(Element().m_ends[1]), (std::vector<int>{7, 8}));
}

// Type 8, design 2 (conical nipple 35, rubber ring 33, sleeve nut 8): the chain goes before
// the tube at the elbow's ports and at a route end linked to a flange; the ring is bound to
// the nipple and so is the nut; nothing follows the tube.
TEST_F(ConnectionParts, AConicNipplePipelineBindsTheNutToTheNipple) {
  Pipeline(8, 10);
  m().GetPipelineSettings().m_nDesign = 2;
  Catalogue(0x735, 35);
  Catalogue(0x733, 33);
  Catalogue(0x708, 8);
  const kyrWorkID elbow = Elbow();
  RouteEndLink link;
  link.m_idPart = Part(60);
  link.m_nKind = 40;
  link.m_nPoint = 0;
  link.m_nPort = 1;
  link.m_end.m_position = P(0, 0);
  link.m_end.m_direction = KyGeVector3d(1, 0, 0);
  m().GetFittingData().m_ports.Add(link);

  std::vector<std::u16string> before = DocumentIds();
  EXPECT_TRUE(command->PlaceJointPartsBeforeTubes());
  EXPECT_EQ(DocumentIds().size(), before.size() + 9);
  const RouteElement element = Element();
  const RouteElementEnd* ends[3] = {&element.m_ends[0], &element.m_ends[1], &m().GetFittingData().m_ports[0].m_end};
  const kyrWorkID firsts[3] = {elbow, elbow, link.m_idPart};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(KindsAt(*ends[i]), (std::vector<int>{35, 33, 8}));
    const kyrWorkID nipple = PartAt(*ends[i], 35);
    EXPECT_EQ(LinksOf(nipple), (std::vector<std::u16string>{IdText(firsts[i])}));
    EXPECT_EQ(LinksOf(PartAt(*ends[i], 33)), (std::vector<std::u16string>{IdText(nipple)}));
    EXPECT_EQ(LinksOf(PartAt(*ends[i], 8)), (std::vector<std::u16string>{IdText(nipple)}));
    EXPECT_TRUE(Near(Origin(nipple), ends[i]->m_position));
  }
  EXPECT_TRUE(Unrecorded(before).empty());

  before = DocumentIds();
  EXPECT_TRUE(command->PlaceJointPartsBeforeTubes()) << "a second pass";
  TubesAtElbow();
  before = DocumentIds();
  EXPECT_TRUE(command->PlaceJointPartsAfterTubes()) << "nothing follows the tube";
  EXPECT_EQ(DocumentIds(), before);
}

// The tubes built after the conic chains are bound to the nipples: line 2 runs from the
// valve's nipple to the nipple of the elbow's port 1, line 4 from the nipple of port 0 to the
// free end.
TEST_F(ConnectionParts, TheTubesOfAConicNipplePipelineAreBoundToTheNipples) {
  Pipeline(8, 10, 1);
  m().GetPipelineSettings().m_nDesign = 2;
  Catalogue(0x735, 35);
  Catalogue(0x733, 33);
  Catalogue(0x708, 8);
  kytyp::DbElementImage element;
  element.id = 0x901;
  element.folder = u"Parts";
  element.name = u"Tube";
  element.stamp = 1;
  ASSERT_TRUE(kytyp::AddDbElement(element));
  ASSERT_TRUE(kytyp::AddDbTable(0x901, 2));
  ASSERT_TRUE(kytyp::SetDbTableColumns(0x901, {u"Dn", u"s"}));
  kytyp::DbCell dn, s;
  dn.number = 10;
  s.number = 1;
  ASSERT_TRUE(kytyp::AddDbTableRow(0x901, {dn, s}));
  const std::vector<kytyp::ParamImage> straight = {Txt(u"strTheName", u"Tube"), Txt(u"strTheType", u"Tube"),
                                                   Txt(u"strTheSubType", u"Round")};
  std::vector<kytyp::ParamImage> tube = straight;
  tube.push_back(Num(u"B", 10));
  tube.push_back(Num(u"s", 1));
  kytyp::AddBrowserNode(u"Tube", Key(0x901), tube);
  std::vector<kytyp::ParamImage> templ = straight;
  kytyp::ParamImage end;
  end.name = u"pntEnd";
  end.type = KYRPARAM_POINT;
  kytyp::ParamImage back;
  back.name = u"vecEnd";
  back.type = KYRPARAM_VECTOR;
  back.vector[0] = -1;
  templ.push_back(end);
  templ.push_back(back);
  kytyp::AddBrowserNode(u"Straight tube", Key(kStraightTubeTemplateId), templ);
  AddEntry(1, Key(0x901), 1);
  ASSERT_GE(command->FindTubeType(Key(0x901)), 0);

  Elbow();
  m().FindPoint(1)->m_dwFlags |= 0x800;
  RouteEndLink link;
  link.m_idPart = Part(60);
  link.m_nKind = 40;
  link.m_nPoint = 0;
  link.m_nPort = 1;
  link.m_end.m_position = P(0, 0);
  link.m_end.m_direction = KyGeVector3d(1, 0, 0);
  m().GetFittingData().m_ports.Add(link);
  ASSERT_TRUE(command->PlaceJointPartsBeforeTubes());
  ASSERT_TRUE(command->BuildTubes());

  const RouteElement built = Element();
  const kyrWorkID valveNipple = PartAt(m().GetFittingData().m_ports[0].m_end, 35);
  const struct {
    const RouteElementEnd& port;
    std::u16string otherEnd;
  } tubes[] = {{built.m_ends[1], IdText(valveNipple)}, {built.m_ends[0], u""}};
  for (const auto& t : tubes) {
    ASSERT_FALSE(IsNullId(t.port.m_idObject));
    const std::vector<std::u16string> links = LinksOf(t.port.m_idObject);
    const std::u16string nipple = IdText(PartAt(t.port, 35));
    EXPECT_NE(std::find(links.begin(), links.end(), nipple), links.end()) << "bound to the port's nipple";
    EXPECT_EQ(std::find(links.begin(), links.end(), IdText(built.m_part.m_idObject)), links.end())
        << "not to the elbow";
    if (!t.otherEnd.empty()) {
      EXPECT_NE(std::find(links.begin(), links.end(), t.otherEnd), links.end()) << "and to the valve's nipple";
    }
  }
}

// A chain the joint chains do not know is refused; a virtual fitting or a port without a
// segment (before) or without a tube (after) gets nothing.
TEST_F(ConnectionParts, UnknownChainsAndPortsWithoutSegmentOrTubeGetNothing) {
  Pipeline(1, 10);
  Catalogue(0x707, 7);
  Catalogue(0x708, 8);
  m().GetPipelineSettings().m_kindCombinations.RemoveAll();
  EXPECT_FALSE(command->PlaceJointPartsBeforeTubes());
  EXPECT_FALSE(command->PlaceJointPartsAfterTubes());

  Pipeline(1, 10);
  AddEntry(7, Key(0x707), 1);
  AddEntry(8, Key(0x708), 1);
  Elbow();
  TubesAtElbow();
  RouteElement element = Element();
  element.m_ends[0].m_nValue = -1;
  element.m_ends[1].m_idObject = kyrWorkID();
  ASSERT_TRUE(m().SetElement(1, element, true));
  const std::vector<std::u16string> before = DocumentIds();
  EXPECT_TRUE(command->PlaceJointPartsAfterTubes());
  EXPECT_EQ(DocumentIds(), before);
}

// A failure at the copy, the parameters, the commit or the bind of the first nipple ends
// that port's chain with the part erased and unlisted; the other port is complete, and the
// next pass completes the first.
struct Failure {
  const char* call;
  const char* step;
};

class ConnectionPartFailure : public ConnectionParts, public ::testing::WithParamInterface<Failure> {};

TEST_P(ConnectionPartFailure, LeavesNoPartUnknownToTheRoute) {
  Pipeline(1, 10);
  Catalogue(0x707, 7);
  Catalogue(0x708, 8);
  Elbow();
  TubesAtElbow();
  const std::vector<std::u16string> before = DocumentIds();
  Traces();
  kytyp::FailCall(GetParam().call, 1, E_FAIL);
  EXPECT_TRUE(command->PlaceJointPartsAfterTubes());
  kytyp::FailCall(GetParam().call, 0, E_FAIL);
  EXPECT_TRUE(Unrecorded(before).empty());
  RouteElement element = Element();
  const int failed = KindsAt(element.m_ends[0]).empty() ? 0 : 1;
  EXPECT_TRUE(KindsAt(element.m_ends[failed]).empty());
  EXPECT_EQ(KindsAt(element.m_ends[1 - failed]), (std::vector<int>{7, 8}));
  EXPECT_EQ(DocumentIds().size(), before.size() + 2);
  const std::vector<std::string> traces = Traces();
  EXPECT_TRUE(std::any_of(traces.begin(), traces.end(),
                          [](const std::string& t) { return t.find("ERRBREAK") != std::string::npos; }));

  EXPECT_TRUE(command->PlaceJointPartsAfterTubes());
  element = Element();
  EXPECT_EQ(KindsAt(element.m_ends[failed]), (std::vector<int>{7, 8}));
  EXPECT_EQ(LinksOf(PartAt(element.m_ends[failed], 7)), (std::vector<std::u16string>{IdText(tubes[failed])}));
  EXPECT_TRUE(Unrecorded(before).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ConnectionPartFailure,
                         ::testing::Values(Failure{"IKyPartObject::LoadData", "copy"},
                                           Failure{"IKyPartObject::getParameters", "parameters"},
                                           Failure{"IKyObjManager::updateObject", "commit"},
                                           Failure{"IKyPartObject::setPartReferences", "bind"}),
                         [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.step); });

} // namespace
