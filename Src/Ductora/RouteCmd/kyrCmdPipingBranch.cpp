// The second routing command of a cutting-in: a command of its own that starts the branch route
// from the cut tube (the route from a tube) and answers the new route's ids.
#include "RouteCmd/kyrCmdPiping.h"
#include "RouteCmd/kyrCmdPipingJoints.h"

namespace {

class RoutingBranchCommand final : public BranchRouteCommand {
public:
  HRESULT Execute(RouteStartRecord& start) override {
    RouteStartRecord record = start;
    record.m_nMode = 2;
    record.m_idNewRoute = kyrWorkID();
    record.m_idBuiltPart = kyrWorkID();
    kyrCmdPiping command;
    const int result = command.Execute(&record);
    // Only a route that was written back exists: a cancelled or failed run erased its entity.
    if (result != S_OK)
      return FAILED(result) ? static_cast<HRESULT>(result) : E_FAIL;
    if (kyrIsNullWorkID(command.StartRecord().m_idNewRoute))
      return E_FAIL;
    start.m_idNewRoute = command.StartRecord().m_idNewRoute;
    start.m_idBuiltPart = command.StartRecord().m_idBuiltPart;
    return S_OK;
  }
  void ApplySettingsPage(kyrCmdPiping& owner) override { owner.ApplySettingsPage(); }
};

} // namespace

std::unique_ptr<BranchRouteCommand> MakeRoutingBranchCommand(kyrCmdPiping&) {
  return std::make_unique<RoutingBranchCommand>();
}
