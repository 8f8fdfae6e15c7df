// The route module's reactor for its messages in the host's message list. The routing command
// queues a record for each warning of a build that has objects to show; when the user
// selects the message, the host calls OnNotification with its handle and the reactor shows
// what the message concerns: a fitting's host object brought into view and marked, or the
// route segments flashed in the running command's preview. One instance, made by KYRInit and
// released by KYRUnInit.
#pragma once

#include <KYRTypes.h>
#include <KyrPtr.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

#include "RouteTypes/RouteImportRecords.h"

class KyRouteNotificationReactor : public IKyNotifyReactor {
public:
  DECLARE_KYRMEM_OPERATORS()

  KyRouteNotificationReactor() noexcept = default; // reference count 1, the holder's
  ~KyRouteNotificationReactor() override;

  // Appends a copy.
  void QueueNotification(const RouteNotification& notification);
  // Empties the queue (before the warnings of a new build are reported).
  void ClearNotifications();
  const KyrArray<RouteNotification, const RouteNotification&>& GetQueue() const { return m_queue; }

  // Shows the objects of the first record of that handle; nothing for a handle never
  // queued. Always true.
  bool OnNotification(LONGLONG handle) override;
  bool _notifyOp2(LONGLONG) override { return false; }
  bool _notifyOp6(LONGLONG) override { return false; }

private:
  KyrArray<RouteNotification, const RouteNotification&> m_queue;
};

// The module's reactor, which KYRInit creates while it is empty and KYRUnInit releases.
extern MObjPtr<KyRouteNotificationReactor> gRouteNotificationReactor;
