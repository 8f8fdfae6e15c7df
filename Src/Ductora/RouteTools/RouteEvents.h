// The route module's host event sink. One instance, made and registered by KYRInit and
// unregistered and freed by KYRUnInit. It hears of two events and leaves the others at the
// default answer; while a routing command runs it leaves the stored routes alone.
//
// An entity event on the running command's preview container takes the command's preview
// down. The host command "edit" or "matchProperties" applies the pending pipe changes
// (PendingPipeChanges), each through a temporary routing command, and empties the list; a
// change its route did not take (a failure, or a rollback) is reported in the host log, so
// that none is lost unseen. "update" on the 3D modelling host brings the fittings of every
// route of the active document in step with the parts the user changed in the assembly.
// Failures are traced and the walk goes on with the next record, element or route.
#pragma once

#include <KYRTypes.h>

class KyRouteEvents final : public IKyEventsSink {
public:
  KyRouteEvents() noexcept = default;
  ~KyRouteEvents() = default;

  // 1 while no routing command runs; E_INVALIDARG for a null object; else 0.
  HRESULT OnEntityEvent(IKyObject* pObject, LONG_PTR nEvent, LONG_PTR lParam) override;
  // The names compare without regard to case; a set flag means none of them applies. 1 while
  // a routing command runs, for a null name and for "update" without an active document;
  // else 0.
  HRESULT OnHostCommand(const WCHAR* pszCommand, int nFlag) override;
};
