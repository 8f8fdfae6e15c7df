// The import, notification and pending-change records: defaults, the node search within
// 1e-4, self-assignment, deep copies, the route comparison and the merge of pending
// changes, and a branch list that grows through many moves.
#include "RouteTypes/RouteImportRecords.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

bool AtOrigin(const KyGePoint3d& p) { return p.x == 0.0 && p.y == 0.0 && p.z == 0.0; }

kyrWorkID RouteId(BYTE last, LONG sub) {
  GUID guid{0x0A11CE00, 3, 4, {0, 0, 0, 0, 0, 0, 0, last}};
  kyrWorkID id(guid);
  id.subId = sub;
  return id;
}

PdmsNode NodeAt(double x, double y, double z) {
  PdmsNode node;
  node.m_point = KyGePoint3d(x, y, z);
  return node;
}

class ImportRecords : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
};

TEST_F(ImportRecords, NewRecordsHaveTheirDefaults) {
  const PdmsElement element;
  EXPECT_EQ(element.m_nKind, 0);
  EXPECT_TRUE(AtOrigin(element.m_start));
  EXPECT_TRUE(AtOrigin(element.m_end));
  const struct {
    int kind;
    int expected;
  } kinds[] = {{PdmsTube().m_nKind, 1}, {PdmsBend().m_nKind, 2}, {PdmsValve().m_nKind, 3},  {PdmsTee().m_nKind, 4},
               {PdmsCap().m_nKind, 5},  {PdmsOlet().m_nKind, 6}, {PdmsReducer().m_nKind, 7}};
  for (const auto& k : kinds)
    EXPECT_EQ(k.kind, k.expected);
  const PdmsReducer reducer;
  EXPECT_EQ(reducer.m_dInletDiameter + reducer.m_dInletWall + reducer.m_dOutletDiameter + reducer.m_dOutletWall, 0.0);
  const PdmsNode node;
  EXPECT_EQ(node.m_nRoutePoint, -1);
  EXPECT_EQ(node.m_refs.GetSize(), 0);
  EXPECT_TRUE(AtOrigin(node.m_point));
  const RouteNotification note;
  EXPECT_EQ(note.m_llHandle, 0);
  EXPECT_EQ(note.m_nWarning, 0);
  EXPECT_EQ(note.m_segments.GetSize(), 0);
  const RouteChangeRecord change;
  EXPECT_EQ(change.m_nFlags, 0);
  EXPECT_EQ(change.m_dDiameter + change.m_dWall + change.m_dPassage, 0.0);
}

TEST_F(ImportRecords, NodeMatchesAPointWithinATenThousandth) {
  const PdmsNode origin;
  const struct Case {
    double x, y, z;
    bool match;
  } cases[] = {
      {0.0001, 0, 0, true},   {0, -0.0001, 0, true},   {0, 0, 0.0001, true},
      {0.00011, 0, 0, false}, {0, 0, -0.00011, false}, {0.0001, 0.0001, 0.0002, false},
  };
  for (const Case& c : cases) {
    const PdmsNode probe = NodeAt(c.x, c.y, c.z);
    EXPECT_EQ(PdmsNode::HasPoint(&origin, &probe), c.match) << c.x << " " << c.y << " " << c.z;
  }
  KyrArray<PdmsNode, const PdmsNode&> nodes;
  nodes.Add(NodeAt(5, 0, 0));
  nodes.Add(NodeAt(10, 0, 0));
  int index = -1;
  EXPECT_TRUE(nodes.Find(NodeAt(10.00005, 0, 0), index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(nodes.Find(NodeAt(7, 0, 0), index));
}

PdmsBranch SampleBranch() {
  PdmsBranch branch;
  branch.m_strName = u"B-1";
  PdmsTube tube;
  tube.m_dDiameter = 57;
  tube.m_end = KyGePoint3d(100, 0, 0);
  branch.m_tubes.Add(tube);
  PdmsTee tee;
  tee.m_dOutletDiameter = 32;
  branch.m_tees.Add(tee);
  PdmsReducer reducer;
  reducer.m_dInletDiameter = 57;
  branch.m_reducers.Add(reducer);
  PdmsNode node = NodeAt(100, 0, 0);
  node.m_refs.Add(PdmsNodeRef{1, 0});
  node.m_refs.Add(PdmsNodeRef{4, 0});
  branch.m_nodes.Add(node);
  return branch;
}

TEST_F(ImportRecords, BranchCopiesAreDeepAndSelfAssignmentKeepsAll) {
  PdmsBranch branch = SampleBranch();
  PdmsBranch& alias = branch;
  branch = alias;
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(branch.m_strName)), u"B-1");
  ASSERT_EQ(branch.m_nodes.GetSize(), 1);
  EXPECT_EQ(branch.m_nodes[0].m_refs.GetSize(), 2);

  PdmsBranch copy;
  copy.m_caps.Add(PdmsCap());
  copy = branch;
  EXPECT_EQ(copy.m_caps.GetSize(), 0);
  EXPECT_EQ(copy.m_tubes[0].m_dDiameter, 57.0);
  EXPECT_EQ(copy.m_tees[0].m_dOutletDiameter, 32.0);
  EXPECT_EQ(copy.m_reducers[0].m_nKind, 7);
  // Changes to the source after the copy do not show in it.
  branch.m_tubes[0].m_dDiameter = 89;
  branch.m_nodes[0].m_refs[1].m_nIndex = 9;
  branch.m_nodes[0].m_refs.Add(PdmsNodeRef{2, 3});
  branch.m_strName = u"changed";
  EXPECT_EQ(copy.m_tubes[0].m_dDiameter, 57.0);
  EXPECT_EQ(copy.m_nodes[0].m_refs.GetSize(), 2);
  EXPECT_EQ(copy.m_nodes[0].m_refs[1].m_nIndex, 0);
  EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(copy.m_strName)), u"B-1");
  const PdmsBranch constructed(copy);
  EXPECT_EQ(constructed.m_nodes[0].m_refs[0].m_nKind, 1);
}

TEST_F(ImportRecords, AThousandBranchesSurviveTheArrayGrowing) {
  KyrArray<PdmsBranch, const PdmsBranch&> branches;
  for (int i = 0; i < 1000; ++i) {
    PdmsBranch branch = SampleBranch();
    branch.m_tubes[0].m_dDiameter = i;
    branch.m_nodes[0].m_nRoutePoint = i;
    branches.Add(branch);
  }
  ASSERT_EQ(branches.GetSize(), 1000);
  for (int i = 0; i < 1000; i += 111) {
    EXPECT_EQ(branches[i].m_tubes[0].m_dDiameter, i);
    EXPECT_EQ(branches[i].m_nodes[0].m_nRoutePoint, i);
    EXPECT_EQ(branches[i].m_nodes[0].m_refs.GetSize(), 2);
  }
}

TEST_F(ImportRecords, NotificationsAreFoundByHandleAndCopiedDeep) {
  RouteNotification note;
  note.m_llHandle = 0x1234567890LL;
  note.m_nWarning = static_cast<int>(0x80000000u);
  note.m_segments.Add(4);
  RouteNotification copy(note);
  note.m_segments.Add(5);
  EXPECT_EQ(copy.m_segments.GetSize(), 1);
  EXPECT_EQ(copy.m_nWarning, note.m_nWarning);
  RouteNotification probe;
  probe.m_llHandle = 0x1234567890LL;
  EXPECT_TRUE(RouteNotification::HasHandle(&copy, &probe));
  probe.m_llHandle = 0x1234567891LL;
  EXPECT_FALSE(RouteNotification::HasHandle(&copy, &probe));
  FreeRouteNotification(new RouteNotification(note));
  void* block = NewPdmsElement(sizeof(PdmsTee));
  ASSERT_NE(block, nullptr);
  FreePdmsElement(block);
}

RouteChangeRecord Change(BYTE route, int flags, double diameter, double x) {
  RouteChangeRecord change;
  change.m_idRoute = RouteId(route, 0);
  change.m_idPart = RouteId(static_cast<BYTE>(route + 100), 0);
  change.m_nFlags = flags;
  change.m_dDiameter = diameter;
  change.m_dWall = diameter / 10;
  change.m_firstPoint = KyGePoint3d(x, 0, 0);
  change.m_secondPoint = KyGePoint3d(0, x, 0);
  return change;
}

TEST_F(ImportRecords, SameRouteIgnoresTheTrailingInt) {
  RouteChangeRecord a;
  RouteChangeRecord b;
  a.m_idRoute = RouteId(1, 5);
  b.m_idRoute = RouteId(1, 9);
  EXPECT_TRUE(RouteChangeRecord::IsSameRoute(&a, &b));
  b.m_idRoute = RouteId(2, 5);
  EXPECT_FALSE(RouteChangeRecord::IsSameRoute(&a, &b));
}

TEST_F(ImportRecords, PendingChangesKeepOnePerRouteWithTheLatestValues) {
  PendingRouteChanges pending;
  EXPECT_TRUE(QueueRouteChange(pending, Change(1, kRouteChangeSize, 57, 10)));
  EXPECT_TRUE(QueueRouteChange(pending, Change(2, kRouteChangeFirstEnd, 32, 20)));
  // A later diameter of route 1 replaces the pending one.
  EXPECT_FALSE(QueueRouteChange(pending, Change(1, kRouteChangeSize, 76, 30)));
  ASSERT_EQ(pending.GetSize(), 2);
  EXPECT_EQ(pending[0].m_dDiameter, 76.0);
  EXPECT_DOUBLE_EQ(pending[0].m_dWall, 7.6);
  EXPECT_EQ(pending[0].m_firstPoint.x, 10.0); // no end moved in the later change
  // A moved second end adds its flag and its end only.
  EXPECT_FALSE(QueueRouteChange(pending, Change(1, kRouteChangeSecondEnd, 999, 40)));
  EXPECT_EQ(pending[0].m_nFlags, kRouteChangeSize | kRouteChangeSecondEnd);
  EXPECT_EQ(pending[0].m_dDiameter, 76.0);
  EXPECT_EQ(pending[0].m_firstPoint.x, 10.0);
  EXPECT_EQ(pending[0].m_secondPoint.y, 40.0);
  EXPECT_EQ(pending[0].m_idPart, RouteId(101, 0));
  // Route 2 in its place, unchanged.
  EXPECT_EQ(pending[1].m_dDiameter, 32.0);
  EXPECT_EQ(pending[1].m_nFlags, kRouteChangeFirstEnd);
}

} // namespace
