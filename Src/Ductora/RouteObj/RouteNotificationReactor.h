// The route module's reactor for queued host notifications: the host calls it when the
// user selects one of the route module's messages. One instance, made by KYRInit and
// released by KYRUnInit. It has no notifications to act on yet, so every operation keeps
// the default answer.
#pragma once

#include <KYRTypes.h>

class KyRouteNotificationReactor : public IKyNotifyReactor {
public:
  DECLARE_KYRMEM_OPERATORS()

  KyRouteNotificationReactor() noexcept = default; // reference count 1, the holder's
};
