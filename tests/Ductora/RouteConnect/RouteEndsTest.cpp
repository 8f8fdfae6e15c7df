// Route-end links on route L of a weld pipeline 57/3 (ends: point 0 at (0,0,0) running +X
// into the route, point 3 at (1000,1000,0) running -Y into it): a flanged valve
// ("vaPipeFlange") whose WP2 lies on the end segment's line facing into the route is linked
// as kind 40 by port 1, when a workplane lies within twice the outer diameter (114) of the
// end; parts of other sizes, directions, lines, port counts or kinds are not; the route's own
// parts never are; a rebuilt link keeps what the old one had while it exists.
#include "ConnectTestUtil.h"

namespace {

using namespace connecttest;

struct Valve {
  const char* name;
  KyGePoint3d wp2;
  KyGeVector3d facing;
  double size, wall; // 0: no size parameters
  bool withWp2;
  const char16_t* subType;
  bool linked;
};

class RouteEnds : public ConnectHost {
protected:
  void SetUp() override {
    ConnectHost::SetUp();
    Pipeline(4, 57, 3);
  }
  // A valve part of the document: WP1 100 behind WP2, its sizes of port 2.
  kyrWorkID AddValve(unsigned n, const Valve& v) {
    std::vector<kytyp::ParamImage> params = {Txt(u"strTheSubType", v.subType),
                                             Plane(u"WP1", v.wp2 - v.facing * 100.0, -v.facing)};
    if (v.withWp2)
      params.push_back(Plane(u"WP2", v.wp2, v.facing));
    if (v.size > 0.0) {
      params.push_back(Num(u"rdE2", v.size));
      params.push_back(Num(u"rS2", v.wall));
    }
    return kytyp::AddHostObject(Object(n), CLSID_KyPartObject, params);
  }
  const KyrArray<PortConnection, const PortConnection&>& Links() { return m().GetFittingData().m_ports; }
};

TEST_F(RouteEnds, AFlangedValveFacingIntoTheRouteIsLinkedByItsSecondPort) {
  const KyGeVector3d in(0, -1, 0);
  const Valve cases[] = {
      {"on the line, facing in", P(1000, 1050), in, 57, 3, true, u"vaPipeFlange", true},
      {"at the end itself", P(1000, 1000), in, 57, 3, true, u"vaPipeFlange", true},
      {"113 out, inside the box", P(1000, 1113), in, 57, 3, true, u"vaPipeFlange", true},
      {"115 out, outside the box", P(1000, 1115), in, 57, 3, true, u"vaPipeFlange", false},
      {"facing away", P(1000, 1050), -in, 57, 3, true, u"vaPipeFlange", false},
      {"beside the line", P(1010, 1050), in, 57, 3, true, u"vaPipeFlange", false},
      {"another size", P(1000, 1050), in, 40, 2, true, u"vaPipeFlange", false},
      {"no sizes", P(1000, 1050), in, 0, 0, true, u"vaPipeFlange", false},
      {"one workplane", P(1000, 1050), in, 57, 3, false, u"vaPipeFlange", false},
      {"not a flange", P(1000, 1050), in, 57, 3, true, u"vaValve", false},
  };
  unsigned n = 70;
  for (const Valve& v : cases) {
    SCOPED_TRACE(v.name);
    const kyrWorkID valve = AddValve(++n, v);
    EXPECT_TRUE(command->ConnectRouteEnds());
    ASSERT_EQ(Links().GetSize(), v.linked ? 1 : 0);
    if (v.linked) {
      const RouteEndLink& link = Links()[0];
      EXPECT_EQ(IdText(link.m_idPart), IdText(valve));
      EXPECT_EQ(link.m_nKind, 40);
      EXPECT_EQ(link.m_nPoint, 3);
      EXPECT_EQ(link.m_nPort, 1);
      EXPECT_TRUE(Near(link.m_end.m_position, v.wp2));
      EXPECT_TRUE(Near(link.m_end.m_direction, in));
      EXPECT_TRUE(link.m_end.m_objects.GetSize() == 0);
    }
    ASSERT_EQ(gpKyObjManager->eraseObjectById(valve), S_OK);
  }
}

// The host is asked for the part objects in the end's box, kind 19.
TEST_F(RouteEnds, TheQueryIsOfPartsInABoxAroundTheEnd) {
  AddValve(71, {"", P(1000, 1050), KyGeVector3d(0, -1, 0), 57, 3, true, u"vaPipeFlange", true});
  kytyp::ClearHostCalls();
  EXPECT_TRUE(command->ConnectRouteEnds());
  int queries = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    if (call.call == "IKyObjManager::queryObjects") {
      ++queries;
      EXPECT_EQ(call.args.at(0), u"19");
      EXPECT_EQ(call.args.at(1), u"[" + kytyp::ArgGuid(CLSID_KyPartObject) + u"]");
    }
  EXPECT_EQ(queries, 2) << "one per route end";
}

TEST_F(RouteEnds, TheRoutesOwnPartIsNeverLinked) {
  const kyrWorkID valve = AddValve(71, {"", P(1000, 1050), KyGeVector3d(0, -1, 0), 57, 3, true, u"vaPipeFlange", true});
  PartRecord record;
  record.m_idObject = valve;
  record.m_nKind = 40;
  record.m_nPoint = 3;
  ASSERT_TRUE(m().AddPartRecord(record));
  EXPECT_TRUE(command->ConnectRouteEnds());
  EXPECT_EQ(Links().GetSize(), 0);
}

// An end on an arc is no route end for a link: the valve at the arc's end stays unlinked.
TEST_F(RouteEnds, AnArcEndGetsNoLink) {
  command = std::make_unique<kyrCmdPiping>();
  Pipeline(4, 57, 3);
  AddPointAt(m(), P(0, 0));
  AddPointAt(m(), P(900, 0));
  AddLine(m(), 0, 1);
  AddPointAt(m(), P(1000, 100));
  AddArc(m(), 1, LblArc(), 3);
  AddValve(71, {"", P(1000, 150), KyGeVector3d(0, -1, 0), 57, 3, true, u"vaPipeFlange", false});
  AddValve(72, {"", P(-50, 0), KyGeVector3d(1, 0, 0), 57, 3, true, u"vaPipeFlange", true});
  EXPECT_TRUE(command->ConnectRouteEnds());
  ASSERT_EQ(Links().GetSize(), 1);
  EXPECT_EQ(Links()[0].m_nPoint, 0);
}

// Without an active document the old links are gone and nothing is linked.
TEST_F(RouteEnds, WithoutADocumentTheRouteHasNoLinks) {
  AddValve(71, {"", P(1000, 1050), KyGeVector3d(0, -1, 0), 57, 3, true, u"vaPipeFlange", true});
  ASSERT_TRUE(command->ConnectRouteEnds());
  ASSERT_EQ(Links().GetSize(), 1);
  kytyp::CloseAllDocuments();
  ASSERT_FALSE(kytyp::ActiveDocument().has_value());
  EXPECT_FALSE(command->ConnectRouteEnds());
  EXPECT_EQ(Links().GetSize(), 0);
}

// A link found again at the same point and port (or where the old one had no port) keeps the
// old one's parts and tube that still exist; at another port it keeps nothing.
TEST_F(RouteEnds, ARebuiltLinkKeepsWhatStillExists) {
  const kyrWorkID valve = AddValve(71, {"", P(1000, 1050), KyGeVector3d(0, -1, 0), 57, 3, true, u"vaPipeFlange", true});
  const kyrWorkID nipple = Part(81);
  const kyrWorkID tube = Part(82);
  const struct {
    int oldPort;
    bool kept;
  } cases[] = {{1, true}, {-1, true}, {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.oldPort);
    m().GetFittingData().m_ports.RemoveAll();
    RouteEndLink old;
    old.m_idPart = valve;
    old.m_nKind = 40;
    old.m_nPoint = 3;
    old.m_nPort = c.oldPort;
    for (const kyrWorkID& id : {nipple, Object(99)}) {
      WarningEntry entry;
      entry.m_idObject = id;
      entry.m_nValue = 7;
      old.m_end.m_objects.Add(entry);
    }
    old.m_end.m_idObject = tube;
    m().GetFittingData().m_ports.Add(old);
    EXPECT_TRUE(command->ConnectRouteEnds());
    ASSERT_EQ(Links().GetSize(), 1);
    const RouteEndLink& link = Links()[0];
    EXPECT_EQ(link.m_nPort, 1);
    if (c.kept) {
      ASSERT_EQ(link.m_end.m_objects.GetSize(), 1) << "the part that is gone is dropped";
      EXPECT_EQ(IdText(link.m_end.m_objects[0].m_idObject), IdText(nipple));
      EXPECT_EQ(IdText(link.m_end.m_idObject), IdText(tube));
    } else {
      EXPECT_EQ(link.m_end.m_objects.GetSize(), 0);
      EXPECT_TRUE(IsNullId(link.m_end.m_idObject));
    }
  }
}

} // namespace
