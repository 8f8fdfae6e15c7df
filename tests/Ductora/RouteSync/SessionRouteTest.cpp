// Route edits and size changes carried into a whole built route: a weld pipeline (type 4) of
// 57 x 3, A (0,0,0), G (500,0,0), B (1000,0,0), F (1000,600,0), C (1000,1200,0),
// E (1000,1200,800), a flanged valve whose WP2 lies at A facing +X, a flange joint at F placed
// first and the catalogue bend "Bend 57" ("Ug" 90, its ports 85.5 from the corner) chosen for
// the corners. The build gives bends at B and C and the tubes (0,0,0)-(914.5,0,0),
// (1000,85.5,0)-(1000,550,0), (1000,650,0)-(1000,1114.5,0) and (1000,1200,85.5)-
// (1000,1200,800). The expected values below are worked out from that geometry by hand.
#include "SyncTestUtil.h"

#include "PipeTools/PipeTools.h"

#include <KyFlangeData.h>

#include <optional>

namespace {

using namespace synctest;

constexpr ULONGLONG kBend = 0x2601;
constexpr ULONGLONG kFlange = 0xF1;

// Point and segment ids as the route hands them out: A 0, G 1, B 3, F 5, C 7, E 9; the lines
// A-G 2, G-B 4, B-F 6, F-C 8, C-E 10.
constexpr int kA = 0, kG = 1, kB = 3, kF = 5, kC = 7, kE = 9;
constexpr int kGB = 4, kBF = 6, kFC = 8, kCE = 10;

class SessionRoute : public SyncHost {
protected:
  void SetUp() override {
    SyncHost::SetUp();
    command = std::make_unique<kyrCmdPiping>();
    TubePipeline(4, 57, 3);
    // The weld pipeline's own fitting kinds and the routing command's minima.
    PipelineSettings& settings = m().GetPipelineSettings();
    ASSERT_TRUE(GetJointElementKinds(4, settings.m_elementKinds));
    settings.m_dMinStraight = 40;
    settings.m_dMinBendRadius = 50;
    Catalogue(kBend, 26,
              {Txt(u"strTheName", u"Bend 57"), Num(u"Ug", 90), Plane(u"WP1", P(85.5, 0), KyGeVector3d(1, 0, 0)),
               Plane(u"WP2", P(0, 85.5), KyGeVector3d(0, 1, 0)), Num(u"rdE1", 57), Num(u"rdE2", 57), Num(u"rS1", 3),
               Num(u"rS2", 3)});
    kytyp::AddBrowserNode(u"Flange 57", Key(kFlange),
                          {Txt(u"strTheType", u"vaPipeFlange"), Plane(u"WP1", P(0, 0), KyGeVector3d(-1, 0, 0)),
                           Plane(u"WP2", P(50, 0), KyGeVector3d(1, 0, 0)), Num(u"rdE2", 57), Num(u"rS2", 3)});
    valve = kytyp::AddHostObject(Object(0xE2), CLSID_KyPartObject,
                                 {Txt(u"strTheName", u"Valve 57"), Txt(u"strTheSubType", u"vaPipeFlange"),
                                  Plane(u"WP1", P(-150, 0), KyGeVector3d(-1, 0, 0)),
                                  Plane(u"WP2", P(0, 0), KyGeVector3d(1, 0, 0)), Num(u"dn", 57)});
    const KyGePoint3d at[] = {P(0, 0), P(500, 0), P(1000, 0), P(1000, 600), P(1000, 1200), P(1000, 1200, 800)};
    int previous = -1;
    for (const KyGePoint3d& p : at) {
      const int id = AddPointAt(m(), p);
      if (previous >= 0)
        AddLine(m(), previous, id);
      previous = id;
    }
    ASSERT_EQ(previous, kE);
    ASSERT_TRUE(m().UpdatePointFittingKinds());
    kytyp::PushFlangeAnswer(kytyp::FlangeAnswer{Key(kFlange), std::nullopt, 1});
    ASSERT_TRUE(command->PlaceFlangeJoint(kF, nullptr, nullptr));
    ASSERT_TRUE(command->BuildAll());
    command->KeepRouteState();
    bendB = Element(kB).m_part.m_idObject;
    bendC = Element(kC).m_part.m_idObject;
    kytyp::TakeHostCalls();
  }
  RouteElement Element(int point) {
    RouteElement element;
    EXPECT_TRUE(m().GetElement(point, element, true)) << point;
    return element;
  }
  // The element's port that lies on the segment.
  KyGePoint3d PortOn(int point, int segment) {
    const RouteElement element = Element(point);
    for (const RouteElementEnd& end : element.m_ends)
      if (end.m_nValue == segment)
        return end.m_position;
    ADD_FAILURE() << "no port of point " << point << " on segment " << segment;
    return P(-1, -1, -1);
  }
  // The tube's path, as the pipe engine reads it back, is the straight line a-b.
  void ExpectTube(int segment, const KyGePoint3d& a, const KyGePoint3d& b) {
    SCOPED_TRACE(segment);
    PipePartPtr part = PartOf(TubeOn(segment));
    ASSERT_TRUE(part);
    MObjPtr<CManipulationTools> tools;
    tools.Attach(new CManipulationTools(part));
    ASSERT_TRUE(SUCCEEDED(tools->SetupCoordinateSystem()) && SUCCEEDED(tools->LoadPath()));
    ASSERT_EQ(tools->m_points.GetSize(), 2);
    const KyGePoint3d start = tools->m_points[0], end = tools->m_points[1];
    EXPECT_TRUE(Near(start, a) && Near(end, b))
        << "(" << start.x << " " << start.y << " " << start.z << ")-(" << end.x << " " << end.y << " " << end.z << ")";
  }
  void SetSize(double diameter, double wall) {
    m().GetPipelineSettings().m_dDiameter = diameter;
    m().GetPipelineSettings().m_dWall = wall;
  }
  FlangeJointRecord Flanges() {
    FlangeJointRecord flange;
    EXPECT_TRUE(m().GetFlangeJoint(kF, flange));
    return flange;
  }

  kyrWorkID valve, bendB, bendC;
};

// What the build left, the ground every row below starts from.
TEST_F(SessionRoute, TheBuildLeavesBendsAtTheCornersAndFourTubes) {
  EXPECT_EQ(Element(kB).m_part.m_nKind, 26);
  EXPECT_EQ(Element(kC).m_part.m_nKind, 26);
  EXPECT_EQ(Element(kF).m_part.m_nKind, 40);
  RouteElement none;
  EXPECT_FALSE(m().GetElement(kG, none, true)) << "G is straight through";
  EXPECT_TRUE(Near(PortOn(kC, kFC), P(1000, 1114.5)));
  EXPECT_TRUE(Near(PortOn(kC, kCE), P(1000, 1200, 85.5)));
  ExpectTube(2, P(0, 0), P(914.5, 0));
  ExpectTube(kBF, P(1000, 85.5), P(1000, 550));
  ExpectTube(kFC, P(1000, 650), P(1000, 1114.5));
  ExpectTube(kCE, P(1000, 1200, 85.5), P(1000, 1200, 800));
  EXPECT_NE(Header() & 0x200, 0u);
  (void)kA;
}

// Route edits. C and E moved by (0,-100,0): C's corner stays square, its bend follows to
// (1000,1100,0) with its ports 85.5 from it on both lines, and the tubes of the two changed
// lines end there. C alone to (1000,1300,0): the line C-E leaves C along (0,-100,800), which
// turns cos⁻¹(100/√(100² + 800²)) = 97.125 degrees from F-C; no 90-degree bend takes it, so the
// bend stays at its old ports, bound to nothing, listed with its kind and reported once under
// the misplaced group. B, its bend and the tube over G are untouched in both.
TEST_F(SessionRoute, RouteEditsAreCarriedIntoTheBendsAndTubes) {
  const struct {
    const char* name;
    std::vector<std::pair<int, KyGePoint3d>> moves;
    bool follows;                                                      // the bend at C is back on the route
    KyGePoint3d portFC, portCE;                                        // C's ports on F-C and on C-E afterwards
    std::optional<std::pair<KyGePoint3d, KyGePoint3d>> tubeFC, tubeCE; // when re-pathed to known ends
    std::vector<std::string> messages;
  } cases[] = {
      {"C and E by (0,-100,0)",
       {{kC, P(1000, 1100)}, {kE, P(1000, 1100, 800)}},
       true,
       P(1000, 1014.5),
       P(1000, 1100, 85.5),
       std::pair{P(1000, 650), P(1000, 1014.5)},
       std::pair{P(1000, 1100, 85.5), P(1000, 1100, 800)},
       {}},
      {"C alone to (1000,1300,0)",
       {{kC, P(1000, 1300)}},
       false,
       P(1000, 1114.5),
       P(1000, 1200, 85.5),
       std::nullopt,
       std::nullopt,
       // The tube laid from the bend left at its old place is off its run: the update's check says so.
       {"4|top|Some fittings have been stay at incorrect position:", "4|child|Can not reposition fitting <Bend 57>",
        "1|top|Some tubes do not follow the edited route",
        "1|child|The build does not follow the route: the tube recorded as 7 9 10 10 0 -1 does not follow its run: "
        "its straight 1 is off the run's line.",
        "1|child|The build does not follow the route: no tube follows segment 10 and no reason is given."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    for (const auto& [point, to] : c.moves)
      Move(point, to);
    Sync();
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(Element(kC).m_part.m_idObject, bendC) << "the same part";
    EXPECT_TRUE(Near(PortOn(kC, kFC), c.portFC));
    EXPECT_TRUE(Near(PortOn(kC, kCE), c.portCE));
    if (c.tubeFC)
      ExpectTube(kFC, c.tubeFC->first, c.tubeFC->second);
    if (c.tubeCE)
      ExpectTube(kCE, c.tubeCE->first, c.tubeCE->second);
    if (c.follows) {
      EXPECT_TRUE(List(2).empty());
      EXPECT_EQ(Header() & 0x10000000, 0u);
      EXPECT_FALSE(LinksOf(TubeOn(kFC)).empty());
    } else {
      ASSERT_EQ(List(2).size(), 1u);
      EXPECT_EQ(List(2)[0].m_idObject, bendC);
      EXPECT_EQ(List(2)[0].m_nValue, 26);
      EXPECT_EQ(Header() & 0x10000000, 0x10000000u);
      EXPECT_TRUE(LinksOf(bendC).empty()) << "detached";
    }
    EXPECT_EQ(Element(kB).m_part.m_idObject, bendB);
    EXPECT_TRUE(Near(PortOn(kB, kGB), P(914.5, 0)));
    EXPECT_TRUE(Near(PortOn(kB, kBF), P(1000, 85.5)));
    ExpectTube(2, P(0, 0), P(914.5, 0));
    EXPECT_FALSE(command->ComputeRouteChanges()) << "the kept state is the new one";
  }
}

// Size changes. 60/3: both bends and both flanges take 60 (the flanges stay at F, their faces
// 50 apart as placed), the tubes "Dn" 60 "s" 3, nothing listed, the size warning cleared. 76/4
// with bends made in 57 only: the check mode answers false, then both bends are listed with
// their kind, the size warning is set and the report names the category and both bends; the
// tubes still take 76/4.
TEST_F(SessionRoute, SizeChangesAreCarriedIntoBendsFlangesAndTubes) {
  const struct {
    const char* name;
    double diameter, wall;
    bool bendsFixed;
    double bendSize; // the bends' port diameters afterwards
    bool listed;     // both bends in the first list
    std::vector<std::string> report;
  } cases[] = {
      {"60/3", 60, 3, false, 60, false, {}},
      {"76/4, bends in 57 only",
       76,
       4,
       true,
       57,
       true,
       {"4|top|New pipeline diameter is not supported by some fittings", "-1|child|Bends", "1|child|Bend 57",
        "1|child|Bend 57"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (&c != cases) {
      TearDown();
      SetUp();
    }
    for (int i = 0; i < m().GetPipelineSettings().m_categories.GetSize(); ++i)
      if (m().GetPipelineSettings().m_categories[i].m_nId == 26)
        m().GetPipelineSettings().m_categories[i].m_strName = u"Bends";
    m().GetHeader().m_dwFlags |= 0x80000000;
    if (c.bendsFixed)
      kytyp::SetFixedPartParams({u"rdE1", u"rdE2"});
    SetSize(c.diameter, c.wall);
    EXPECT_EQ(command->UpdateFittings(true), !c.listed) << "the check mode";
    EXPECT_TRUE(command->UpdateFittings(false));
    for (const kyrWorkID& bend : {bendB, bendC}) {
      EXPECT_DOUBLE_EQ(Param(bend, u"rdE1"), c.bendSize);
      EXPECT_DOUBLE_EQ(Param(bend, u"rdE2"), c.bendSize);
    }
    const FlangeJointRecord flange = Flanges();
    EXPECT_DOUBLE_EQ(FlangeJointDiameter(flange.m_data), c.bendsFixed ? 76 : 60);
    if (!c.bendsFixed) {
      for (const kyrWorkID& id : {flange.m_data.m_idFlange1, flange.m_data.m_idFlange2})
        EXPECT_DOUBLE_EQ(Param(id, u"rdE2"), c.diameter);
    }
    EXPECT_TRUE(Near(PortOn(kF, kBF), P(1000, 550)));
    EXPECT_TRUE(Near(PortOn(kF, kFC), P(1000, 650)));
    for (int segment : {2, kBF, kFC, kCE}) {
      SCOPED_TRACE(segment);
      EXPECT_DOUBLE_EQ(Tube(TubeOn(segment)).dn, c.diameter);
      EXPECT_DOUBLE_EQ(Tube(TubeOn(segment)).s, c.wall);
    }
    const std::vector<kyrWorkID> listed = c.listed ? std::vector<kyrWorkID>{bendB, bendC} : std::vector<kyrWorkID>{};
    ASSERT_EQ(List(0).size(), listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(List(0)[i].m_idObject, listed[i]);
      EXPECT_EQ(List(0)[i].m_nValue, 26);
    }
    EXPECT_TRUE(List(1).empty());
    EXPECT_EQ(Header() & 0x80000000, c.listed ? 0x80000000u : 0u);
    kytyp::TakeHostCalls();
    command->ReportWarnings();
    EXPECT_EQ(Messages(), c.report);
  }
}

} // namespace
