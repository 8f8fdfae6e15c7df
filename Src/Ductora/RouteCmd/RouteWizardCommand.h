// All the routing command's roles (RouteCmd/RouteCommandRoles.h) in one: what the route wizard
// dialog holds, since it hands each of its pages and its popup the roles they use. The command
// (kyrCmdPiping) implements it; pages and the popup never see it.
#pragma once

#include "RouteCmd/RouteCommandRoles.h"

class RouteWizardCommand : public RouteSession,
                           public RouteLoopControl,
                           public RoutePartCatalogue,
                           public RouteTubeCatalogue,
                           public RouteHeaderSettings,
                           public RouteInputFrame,
                           public RouteSteps,
                           public RoutePreviewControl,
                           public RouteDimensionValues,
                           public RouteBuiltState,
                           public RouteFittingEdits,
                           public RoutePipelineSetup,
                           public RouteWizardFlow {
public:
  RouteWizardCommand(const RouteWizardCommand&) = delete;
  RouteWizardCommand& operator=(const RouteWizardCommand&) = delete;

protected:
  RouteWizardCommand() = default;
  ~RouteWizardCommand() = default;
};
