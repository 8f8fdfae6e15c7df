// A new pipeline size carried into what was built on route L: the elbow at the corner and the
// two tubes. A size every fitting takes clears the size warning; a fitting made in one size
// only is listed, flagged and reported by its category and name; the check mode answers
// whether everything took the size. Weld pipelines also get the new wall in every port wall
// ("rS1", "rS2") of fittings and bend sections, and the sleeve of a sleeve joint fits inside.
#include "SyncTestUtil.h"

#include "RouteTools/AssembledBendDialog.h"
#include "RouteTools/TubeJointDialog.h"

namespace {

using namespace synctest;

class SizeChange : public SyncHost {
protected:
  // Route L of the pipeline, the elbow (in one size only when fixed) at the corner and the tubes.
  void Build(int type, double diameter, double wall, const char16_t* sizeKey, bool fixed) {
    TubePipeline(type, diameter, wall);
    Catalogue(0x41, 4, Elbow90(sizeKey, diameter));
    if (fixed) {
      const std::u16string key(sizeKey);
      kytyp::SetFixedPartParams({key + u"1", key + u"2"});
    }
    PlaceAt(0x41, 4, 1);
    BuildTubesAndKeep();
    RouteElement element;
    ASSERT_TRUE(m().GetElement(1, element, true));
    elbow = element.m_part.m_idObject;
  }
  void SetSize(double diameter, double wall) {
    m().GetPipelineSettings().m_dDiameter = diameter;
    m().GetPipelineSettings().m_dWall = wall;
  }
  kyrWorkID elbow;
};

// 10/1 to 12/1.5: the elbow's ports, both tubes and the elbow's place follow; nothing is
// listed and a warning left from before is cleared.
TEST_F(SizeChange, ASizeEveryFittingTakesClearsTheWarning) {
  Build(1, 10, 1, u"rDnE", false);
  m().GetHeader().m_dwFlags |= 0x80000000;
  SetSize(12, 1.5);
  EXPECT_TRUE(command->UpdateFittings(true)) << "the check mode answers that all took it";
  EXPECT_TRUE(command->UpdateFittings(false));
  EXPECT_EQ(Header() & 0x80000000, 0u);
  EXPECT_TRUE(List(0).empty());
  EXPECT_TRUE(List(1).empty());
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE1"), 12.0);
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE2"), 12.0);
  for (int segment : {2, 4}) {
    SCOPED_TRACE(segment);
    const TubeView tube = Tube(TubeOn(segment));
    EXPECT_DOUBLE_EQ(tube.dn, 12.0);
    EXPECT_DOUBLE_EQ(tube.s, 1.5);
  }
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_TRUE(Near(element.m_ends[0].m_position, P(1000, 40)));
  EXPECT_TRUE(Near(element.m_ends[1].m_position, P(960, 0)));
}

// An elbow made in 10 only: the new size 12 lists it (first list, with its kind), sets the
// warning and the check mode answers false; the report names the category and the part.
TEST_F(SizeChange, AFittingInOneSizeOnlyIsListedFlaggedAndReported) {
  Build(1, 10, 1, u"rDnE", true);
  SetSize(12, 1);
  EXPECT_FALSE(command->UpdateFittings(true));
  EXPECT_EQ(Header() & 0x80000000, 0u) << "the check mode sets no flag";
  EXPECT_TRUE(command->UpdateFittings(false));
  EXPECT_EQ(Header() & 0x80000000, 0x80000000u);
  ASSERT_EQ(List(0).size(), 1u);
  EXPECT_EQ(List(0)[0].m_idObject, elbow);
  EXPECT_EQ(List(0)[0].m_nValue, 4);
  EXPECT_DOUBLE_EQ(Param(elbow, u"rDnE1"), 10.0) << "it keeps its size";

  for (int i = 0; i < m().GetPipelineSettings().m_categories.GetSize(); ++i)
    if (m().GetPipelineSettings().m_categories[i].m_nId == 4)
      m().GetPipelineSettings().m_categories[i].m_strName = u"Bends";
  kytyp::TakeHostCalls();
  command->ReportWarnings();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"4|top|New pipeline diameter is not supported by some fittings",
                                                  "-1|child|Bends", "1|child|Elbow 90"}));
  ASSERT_EQ(gRouteNotificationReactor->GetQueue().GetSize(), 1);
  EXPECT_EQ(gRouteNotificationReactor->GetQueue()[0].m_idObject, elbow);
  EXPECT_EQ(gRouteNotificationReactor->GetQueue()[0].m_dwKind, 0x80000000u);
}

// A pipeline that sizes its tubes by the passage gives them the passage as "Dn"; they are
// checked against the passage, so no warning follows.
TEST_F(SizeChange, TubesSizedByThePassageAreNotFalselyReported) {
  Build(9, 10, 1, u"DN", false);
  m().GetPipelineSettings().m_referencePipe.m_dPassage = 8.0;
  EXPECT_TRUE(command->UpdateFittings(true));
  EXPECT_TRUE(command->UpdateFittings(false));
  EXPECT_EQ(Header() & 0x80000000, 0u);
  EXPECT_DOUBLE_EQ(Tube(TubeOn(2)).dn, 8.0);
}

// Weld pipeline 57/3 to the wall 4: the elbow's port walls, the sections of the bends (the
// one without sections between them does not stop the others), the joints' walls and the
// sleeve of a sleeve joint (D - 2s); a tube already at the wall is not touched.
TEST_F(SizeChange, AWeldPipelineTakesTheNewWallEverywhere) {
  TubePipeline(4, 57, 3);
  std::vector<kytyp::ParamImage> params = Elbow90(u"rdE", 57);
  params.push_back(Num(u"rS1", 3));
  params.push_back(Num(u"rS2", 3));
  Catalogue(0x41, 4, params);
  PlaceAt(0x41, 4, 1);
  BuildTubesAndKeep();
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  const kyrWorkID weldElbow = element.m_part.m_idObject;

  // Bends at three made-up points: sections, none, sections.
  std::vector<kyrWorkID> sections;
  for (int point : {100, 101, 102}) {
    AssembledBendRecord bend;
    bend.m_nIds[0] = point;
    bend.m_nValue = 3;
    bend.m_dValues[kBendD] = 57;
    bend.m_dValues[kBendWall] = 3;
    if (point != 101)
      for (int k = 0; k < 2; ++k) {
        BendSectionRecord section;
        section.m_idSecond = Part(static_cast<unsigned>(200 + point * 2 + k), {Num(u"rS1", 3), Num(u"rS2", 3)});
        sections.push_back(section.m_idSecond);
        bend.m_sections.Add(section);
      }
    ASSERT_TRUE(m().AddAssembledBend(bend));
  }
  TubeJointRecord sleeveJoint;
  sleeveJoint.m_nIds[0] = 110;
  sleeveJoint.m_nValue = 3;
  sleeveJoint.m_idJoint = Part(300, {Num(u"Dn", 51)});
  ASSERT_TRUE(m().AddTubeJoint(sleeveJoint));

  // The tube on line 4 already has the new wall.
  const kyrWorkID atWall = TubeOn(4);
  {
    PipePartPtr part = PartOf(atWall);
    EntityParamArray list;
    ASSERT_TRUE(SUCCEEDED(part->getParameters(list, 0)));
    int index = -1;
    ASSERT_TRUE(list.FindIndex(u"s", index));
    list[index].SetDouble(4.0);
    ASSERT_TRUE(SUCCEEDED(part->setParameters(list, 1)));
  }
  SetSize(57, 4);
  kytyp::TakeHostCalls();
  EXPECT_TRUE(command->UpdateReferencePipes());
  int eventsOnAtWall = 0, events = 0;
  for (const kytyp::HostCall& call : kytyp::TakeHostCalls())
    if (call.call == "IKyPartObject::fireScriptEvent") {
      ++events;
      for (const std::u16string& arg : call.args)
        eventsOnAtWall += arg == kytyp::ArgGuid(atWall.id);
    }
  EXPECT_EQ(events, 1) << "only the tube on line 2 made its parameters again";
  EXPECT_EQ(eventsOnAtWall, 0);
  EXPECT_DOUBLE_EQ(Tube(TubeOn(2)).s, 4.0);
  EXPECT_DOUBLE_EQ(Param(weldElbow, u"rS1"), 4.0);
  EXPECT_DOUBLE_EQ(Param(weldElbow, u"rS2"), 4.0);
  EXPECT_DOUBLE_EQ(Param(weldElbow, u"rdE1"), 57.0) << "the diameter is not the wall's business";
  for (const kyrWorkID& id : sections) {
    EXPECT_DOUBLE_EQ(Param(id, u"rS1"), 4.0);
    EXPECT_DOUBLE_EQ(Param(id, u"rS2"), 4.0);
  }
  for (int point : {100, 101, 102}) {
    AssembledBendRecord bend;
    ASSERT_TRUE(m().GetAssembledBend(point, bend));
    EXPECT_DOUBLE_EQ(bend.m_dValues[kBendWall], 4.0) << point;
  }
  TubeJointRecord joint;
  ASSERT_TRUE(m().GetTubeJoint(110, joint));
  EXPECT_DOUBLE_EQ(joint.m_dValues[kJointTubeWall], 4.0);
  EXPECT_DOUBLE_EQ(Param(sleeveJoint.m_idJoint, u"Dn"), 57.0 - 2 * 4.0);
}

// Every fitting back onto the route: true when all could be moved, false (the others still
// moved) when one has lost its part.
TEST_F(SizeChange, RepositioningAllAnswersWhetherEveryFittingWasMoved) {
  Build(1, 10, 1, u"rDnE", false);
  EXPECT_TRUE(command->RepositionAllFittings());
  RouteElement ghost;
  ghost.m_part.m_idObject = Object(77);
  ghost.m_part.m_nKind = 4;
  ghost.m_part.m_nPoint = 3;
  ASSERT_TRUE(m().AddElement(ghost, true));
  EXPECT_FALSE(command->RepositionAllFittings());
  RouteElement element;
  ASSERT_TRUE(m().GetElement(1, element, true));
  EXPECT_TRUE(Near(element.m_ends[1].m_position, P(960, 0)));
}

} // namespace
