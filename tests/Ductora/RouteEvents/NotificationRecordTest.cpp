// The route command's notification record is one type for the whole plug-in: the records the
// reactor queues are the ones the import records' value operations work on. Both headers are
// included here on purpose; two definitions of the record would not compile in one source.

#include "RouteObj/RouteNotificationReactor.h"
#include "RouteTypes/RouteImportRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

// The warning kind holds the top bit 0x80000000 as a positive 32-bit value.
static_assert(std::is_same_v<decltype(RouteNotification::m_dwKind), DWORD>);
static_assert(sizeof(RouteNotification::m_dwKind) == 4);
static_assert(std::is_unsigned_v<decltype(RouteNotification::m_dwKind)>);

TEST(NotificationRecord, TheReactorsQueueHoldsTheRecordItsSearchAndFreeWorkOn) {
  MObjPtr<KyRouteNotificationReactor> reactor;
  reactor.Attach(new KyRouteNotificationReactor);
  RouteNotification record;
  record.m_llHandle = 0x100000002LL; // above 32 bits
  record.m_dwKind = 0x80000000u;
  record.m_nElementKind = 3;
  record.m_idObject.id.Data1 = 0xA1;
  record.m_segments.Add(4);
  reactor->QueueNotification(record);
  record.m_segments.Add(5); // the queue keeps its own copy

  const auto& queue = reactor->GetQueue();
  ASSERT_EQ(queue.GetSize(), 1);
  const RouteNotification& queued = queue[0];
  EXPECT_EQ(queued.m_dwKind, 0x80000000u);
  EXPECT_GT(queued.m_dwKind, 0u);
  EXPECT_EQ(queued.m_nElementKind, 3);
  EXPECT_EQ(queued.m_idObject, record.m_idObject);
  ASSERT_EQ(queued.m_segments.GetSize(), 1);
  EXPECT_EQ(queued.m_segments[0], 4);

  RouteNotification probe;
  probe.m_llHandle = 0x100000002LL;
  EXPECT_TRUE(RouteNotification::HasHandle(&queued, &probe));
  probe.m_llHandle = 2; // only the low half equal
  EXPECT_FALSE(RouteNotification::HasHandle(&queued, &probe));
  FreeRouteNotification(new RouteNotification(queued));
  reactor->ClearNotifications();
  EXPECT_EQ(queue.GetSize(), 0);
}

} // namespace
