// The route module's host event sink. One instance, made and registered by KYRInit and
// unregistered and freed by KYRUnInit. It handles no event yet: every event keeps the
// default answer.
#pragma once

#include <KYRTypes.h>

class KyRouteEvents final : public IKyEventsSink {
public:
  KyRouteEvents() noexcept = default;
  ~KyRouteEvents() = default;
};
