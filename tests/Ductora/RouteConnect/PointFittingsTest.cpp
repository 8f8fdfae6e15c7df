// What goes at the route points: on route L (its corner, point 1, turns 90 degrees) the first
// suitable elbow of the catalogue (the fixture's elbow: WP1 (40,0,0) facing +X, WP2 (0,40,0)
// facing +Y, told apart by "tag"), chosen entries before user-added ones, a virtual fitting when
// none can be placed; and a joint of tubes at every split point (flag 0x20000), lowest id first,
// from the first chosen joint entry whose record reads, or virtual fittings without one.
#include "ConnectTestUtil.h"

#include <cmath>

namespace {

using namespace connecttest;

std::vector<kytyp::ParamImage> ElbowParams(double size, double tag) {
  return {Plane(u"WP1", P(40, 0), KyGeVector3d(1, 0, 0)), Plane(u"WP2", P(0, 40), KyGeVector3d(0, 1, 0)),
          Num(u"rDnE1", size), Num(u"rDnE2", size), Num(u"tag", tag)};
}

class PointFittings : public ConnectHost {
protected:
  void SetUp() override {
    ConnectHost::SetUp();
    Pipeline(1, 10);
    kytyp::SetFixedPartParams({u"rDnE1", u"rDnE2"});
  }
  void Kinds() { ASSERT_TRUE(m().UpdatePointFittingKinds()); }
  DWORD Flags(int id) { return m().FindPoint(id)->m_dwFlags; }
  // The "tag" of the part placed at the point; 0 without one.
  double PlacedTag(int point) {
    RouteElement element;
    if (!m().GetElement(point, element, true))
      return 0.0;
    EntityParamArray params;
    PipePartPtr part = PartOf(element.m_part.m_idObject);
    EntityParam tag;
    return part && SUCCEEDED(part->getParameters(params, 0)) && params.Lookup(u"tag", tag) ? tag.m_dValue : -1.0;
  }
};

// The user-added elbow comes first in the list, the chosen one is placed.
TEST_F(PointFittings, ChosenEntriesComeBeforeUserAddedOnes) {
  Catalogue(0x41, 4, ElbowParams(10, 2), 2);
  Catalogue(0x42, 4, ElbowParams(10, 1), 1);
  Kinds();
  EXPECT_TRUE(command->PlacePointFittings());
  EXPECT_EQ(PlacedTag(1), 1.0);
  EXPECT_EQ(Flags(1) & 0x23F40, 0x800u);
  EXPECT_EQ(Flags(0) & 0x23F40, 0u) << "route ends are left to the end links";
  EXPECT_EQ(Flags(3) & 0x23F40, 0u);

  // A second call finds the corner served.
  const std::vector<std::u16string> before = DocumentIds();
  EXPECT_TRUE(command->PlacePointFittings());
  EXPECT_EQ(DocumentIds(), before);
}

// An elbow of 12 suits the corner's angle but not the pipeline: its placement fails and the
// next chosen elbow is placed.
TEST_F(PointFittings, AnEntryThatCannotBePlacedGivesWayToTheNext) {
  Catalogue(0x43, 4, ElbowParams(12, 1), 1);
  Catalogue(0x44, 4, ElbowParams(10, 2), 1);
  Kinds();
  const std::vector<std::u16string> before = DocumentIds();
  EXPECT_TRUE(command->PlacePointFittings());
  EXPECT_EQ(PlacedTag(1), 2.0);
  EXPECT_EQ(DocumentIds().size(), before.size() + 1) << "the failed copy is gone";
}

// Nothing in the catalogue for the corner, or a 30-degree turn that no bend suits: the point
// gets a virtual fitting, so the tube is still broken there.
TEST_F(PointFittings, APointNothingSuitsGetsAVirtualFitting) {
  Kinds();
  EXPECT_TRUE(command->PlacePointFittings());
  EXPECT_EQ(Flags(1) & 0x23F40, 0x40u);
  EXPECT_EQ(PlacedTag(1), 0.0);

  command = std::make_unique<kyrCmdPiping>();
  Pipeline(1, 10);
  auto& kinds = m().GetPipelineSettings().m_elementKinds;
  for (int i = kinds.GetSize() - 1; i >= 0; --i)
    if (kinds[i] == 38)
      kinds.RemoveAt(i);
  const double a = 30.0 * 3.14159265358979323846 / 180.0;
  AddPointAt(m(), P(0, 0));
  AddPointAt(m(), P(1000, 0));
  AddLine(m(), 0, 1);
  AddPointAt(m(), P(1000 + 1000 * std::cos(a), 1000 * std::sin(a)));
  AddLine(m(), 1, 3);
  Kinds();
  ASSERT_GT(m().FindPoint(1)->m_fittingKinds.GetSize(), 0);
  EXPECT_EQ(m().FindPoint(1)->m_fittingKinds[0], 26);
  EXPECT_TRUE(command->PlacePointFittings());
  EXPECT_EQ(Flags(1) & 0x23F40, 0x40u);
}

// A weld route (57 x 3) turning 30 degrees at point 1: no bend in the catalogue suits it, so the
// tubes are cut to meet at the point (an assembled bend of kind 3 with no sections, no part and
// no dialog). The cut planes lie at 15 degrees, so each port lies 28.5 tan 15 = 7.6366 beyond P
// along its tube: (1007.6366, 0) and P - 7.6366 (cos 30, sin 30) = (993.3865, -3.8183). Without
// 38 among the allowed kinds, or without the section template the placement needs, the point
// gets a virtual fitting.
TEST_F(PointFittings, AWeldRouteTurnNoBendSuitsGetsAMitre) {
  constexpr ULONGLONG kSectionTemplate = 0x55B54AE73CF29752ull;
  const double a = 30.0 * 3.14159265358979323846 / 180.0;
  const double f = 28.5 * std::tan(a / 2);
  const struct {
    const char* name;
    bool allowed, templ;
    DWORD flag;
  } cases[] = {
      {"mitre", true, true, 0x100},
      {"38 not allowed", false, true, 0x40},
      {"no section template", true, false, 0x40},
  };
  int shown = 0;
  AssembledBendDialogRunner() = [&](kyrCmdPiping&, AssembledBendDialog&, const KyGePoint3d&, const KyGeVector3d&,
                                    const KyGeVector3d&, HWND) {
    ++shown;
    return IDCANCEL;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    ConnectHost::SetUp();
    command = std::make_unique<kyrCmdPiping>();
    Pipeline(4, 57, 3);
    if (!c.allowed) {
      auto& kinds = m().GetPipelineSettings().m_elementKinds;
      for (int i = kinds.GetSize() - 1; i >= 0; --i)
        if (kinds[i] == 38)
          kinds.RemoveAt(i);
    }
    if (c.templ)
      kytyp::AddBrowserNode(u"Bend section", Key(kSectionTemplate),
                            {Num(u"Dn", 57), Num(u"S", 3), Num(u"H", 10), Num(u"ang1", 0), Num(u"ang2", 0)});
    AddPointAt(m(), P(0, 0));
    AddPointAt(m(), P(1000, 0));
    AddLine(m(), 0, 1);
    AddPointAt(m(), P(1000 + 1000 * std::cos(a), 1000 * std::sin(a)));
    AddLine(m(), 1, 3);
    Kinds();
    ASSERT_GT(m().FindPoint(1)->m_fittingKinds.GetSize(), 0);
    EXPECT_EQ(m().FindPoint(1)->m_fittingKinds[0], 26);
    const std::vector<std::u16string> before = DocumentIds();
    EXPECT_TRUE(command->PlacePointFittings());
    EXPECT_EQ(Flags(1) & 0x23F40, c.flag);
    AssembledBendRecord bend;
    ASSERT_EQ(m().GetAssembledBend(1, bend), c.flag == 0x100);
    if (c.flag == 0x100) {
      EXPECT_EQ(bend.m_nValue, 3);
      EXPECT_EQ(bend.m_sections.GetSize(), 0);
      EXPECT_EQ(DocumentIds(), before) << "a mitre makes no part";
      RouteElement element;
      ASSERT_TRUE(m().GetElement(1, element, true));
      EXPECT_TRUE(Near(element.m_ends[0].m_position, P(1000 + f, 0), 1e-4));
      EXPECT_TRUE(Near(element.m_ends[1].m_position, P(1000 - f * std::cos(a), -f * std::sin(a)), 1e-4));
      EXPECT_NEAR(f, 7.6366, 1e-4);
    }
    // A second call adds nothing.
    const std::vector<std::u16string> after = DocumentIds();
    EXPECT_TRUE(command->PlacePointFittings());
    EXPECT_EQ(DocumentIds(), after);
    EXPECT_EQ(Flags(1) & 0x23F40, c.flag);
  }
  EXPECT_EQ(shown, 0) << "the build asks nothing";
  AssembledBendDialogRunner() = nullptr;
}

class TubeJoints : public PointFittings {
protected:
  // A chosen (or other state) joint entry holding the record of that kind, or the bytes given.
  void JointEntry(int kind, int state = 1, bool garbage = false) {
    FittingEntry entry;
    entry.m_nState = state;
    entry.m_idReference = Key(0x390 + static_cast<ULONGLONG>(m().GetPipelineSettings().m_categories.GetSize()));
    if (garbage) {
      ASSERT_EQ(entry.m_pParams->writeInt(12345), S_OK);
    } else if (kind > 0) {
      TubeJointRecord record;
      record.m_nValue = kind;
      record.m_dValues[1] = 2.0;
      ASSERT_EQ(record.Write(entry.m_pParams), S_OK);
    }
    auto& categories = m().GetPipelineSettings().m_categories;
    int found = -1;
    for (int i = 0; i < categories.GetSize(); ++i)
      if (categories[i].m_nId == 39)
        found = i;
    if (found < 0) {
      FittingCategory category;
      category.m_nId = 39;
      found = categories.Add(category);
    }
    categories[found].m_entries.Add(entry);
  }
  void Split(std::initializer_list<int> points) {
    for (int id : points)
      m().FindPoint(id)->m_dwFlags |= 0x20000;
  }
};

// Every split point is handed to the joint placement with the same record and loses its marker;
// an empty chosen entry, one whose record does not read and a user-added one are passed over.
TEST_F(TubeJoints, SplitPointsGetJointsFromTheFirstReadableChosenEntry) {
  JointEntry(0);
  JointEntry(0, 1, true);
  JointEntry(2, 2);
  JointEntry(4);
  JointEntry(3);
  Split({3, 0, 1});
  // A readable chosen entry is found past the empty, unreadable and user-added ones; the L's
  // split points (its ends and its corner) are no straight points, so none takes a joint, and
  // each loses its marker.
  EXPECT_TRUE(command->PlaceTubeJoints());
  for (int id : {0, 1, 3}) {
    TubeJointRecord joint;
    EXPECT_FALSE(m().GetTubeJoint(id, joint)) << id;
    EXPECT_EQ(Flags(id) & 0x23F40, 0u) << id;
  }
}

// On a straight chain (points 0 (0,0,0), 1 (1000,0,0), 3 (2000,0,0), 5 (3000,0,0); lines 2,
// 4, 6) the split points 1 and 3 both take a simple joint from the one readable chosen entry
// (gap 2): each port 2 from its point along the line, u0 = (-1,0,0), flag 0x400 in place of the
// split marker. Point 5 is a route end: its marker goes and it takes nothing.
TEST_F(TubeJoints, StraightSplitPointsEachTakeAJointFromTheSameRecord) {
  command = std::make_unique<kyrCmdPiping>();
  Pipeline(4, 57, 3);
  BuildChain(m());
  AddPointAt(m(), P(3000, 0));
  AddLine(m(), 3, 5);
  JointEntry(0);
  JointEntry(1);
  JointEntry(3);
  Split({5, 3, 1});
  EXPECT_TRUE(command->PlaceTubeJoints());
  for (const int id : {1, 3}) {
    SCOPED_TRACE(id);
    const double x = id == 1 ? 1000 : 2000;
    TubeJointRecord joint;
    ASSERT_TRUE(m().GetTubeJoint(id, joint));
    EXPECT_EQ(joint.m_nValue, 1);
    EXPECT_DOUBLE_EQ(joint.m_dValues[1], 2.0);
    RouteElement element;
    ASSERT_TRUE(m().GetElement(id, element, true));
    EXPECT_EQ(element.m_part.m_nKind, 39);
    EXPECT_TRUE(Near(element.m_ends[0].m_position, P(x - 2, 0), 1e-6));
    EXPECT_TRUE(Near(element.m_ends[1].m_position, P(x + 2, 0), 1e-6));
    EXPECT_TRUE(Near(element.m_ends[0].m_direction, KyGeVector3d(-1, 0, 0)));
    EXPECT_EQ(Flags(id) & 0x23F40, 0x400u);
  }
  TubeJointRecord none;
  EXPECT_FALSE(m().GetTubeJoint(5, none));
  EXPECT_EQ(Flags(5) & 0x23F40, 0u);
}

// Without a chosen joint entry that reads, the split points are broken by virtual fittings.
TEST_F(TubeJoints, WithoutAJointEntryTheSplitPointsGetVirtualFittings) {
  const struct {
    const char* name;
    std::vector<std::tuple<int, int, bool>> entries; // kind, state, garbage
  } cases[] = {
      {"no category", {}},
      {"only empty entries", {{0, 1, false}}},
      {"only a record that does not read", {{0, 1, true}}},
      {"only a user-added entry", {{1, 2, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m().GetPipelineSettings().m_categories.RemoveAll();
    for (const auto& [kind, state, garbage] : c.entries)
      JointEntry(kind, state, garbage);
    for (int id : {0, 1, 3})
      m().FindPoint(id)->m_dwFlags = 0;
    Split({1, 3});
    EXPECT_FALSE(command->PlaceTubeJoints());
    for (int id : {1, 3}) {
      TubeJointRecord joint;
      EXPECT_FALSE(m().GetTubeJoint(id, joint)) << id;
    }
    EXPECT_EQ(Flags(1) & 0x23F40, 0x40u);
    EXPECT_EQ(Flags(3) & 0x23F40, 0x40u);
    EXPECT_EQ(Flags(0) & 0x23F40, 0u);
  }
}

} // namespace
