// The notification and pending-change records: defaults, deep copies, the route comparison
// and the merge of pending changes.
#include "RouteTypes/RouteImportRecords.h"

#include <KyTypHost.h>
#include <kywin/testing.h>

#include <gtest/gtest.h>

#include <string>

namespace {

kyrWorkID RouteId(BYTE last, LONG sub) {
  GUID guid{0x0A11CE00, 3, 4, {0, 0, 0, 0, 0, 0, 0, last}};
  kyrWorkID id(guid);
  id.subId = sub;
  return id;
}

class ImportRecords : public ::testing::Test {
protected:
  void SetUp() override {
    kywin::ResetAll();
    kytyp::ResetHost();
  }
};

TEST_F(ImportRecords, NewRecordsHaveTheirDefaults) {
  const RouteNotification note;
  EXPECT_EQ(note.m_llHandle, 0);
  EXPECT_EQ(note.m_dwKind, 0u);
  EXPECT_EQ(note.m_nElementKind, 0);
  EXPECT_TRUE(kyrIsNullWorkID(note.m_idObject));
  EXPECT_EQ(note.m_segments.GetSize(), 0);
  const RouteChangeRecord change;
  EXPECT_EQ(change.m_nFlags, 0);
  EXPECT_EQ(change.m_dDiameter + change.m_dWall + change.m_dPassage, 0.0);
}

TEST_F(ImportRecords, NotificationsAreFoundByHandleAndCopiedDeep) {
  RouteNotification note;
  note.m_llHandle = 0x1234567890LL;
  note.m_dwKind = 0x80000000u;
  note.m_segments.Add(4);
  RouteNotification copy(note);
  note.m_segments.Add(5);
  EXPECT_EQ(copy.m_segments.GetSize(), 1);
  EXPECT_EQ(copy.m_dwKind, 0x80000000u);
  RouteNotification probe;
  probe.m_llHandle = 0x1234567890LL;
  EXPECT_TRUE(RouteNotification::HasHandle(&copy, &probe));
  probe.m_llHandle = 0x1234567891LL;
  EXPECT_FALSE(RouteNotification::HasHandle(&copy, &probe));
  FreeRouteNotification(new RouteNotification(note));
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

// One record per route, but a later change of a route is merged into its pending record, not
// dropped: dropped, the route would be updated to the first change's sizes and ends and the
// later edit lost.
TEST_F(ImportRecords, ALaterChangeOfARouteIsMergedIntoItsPendingRecordNotLost) {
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
