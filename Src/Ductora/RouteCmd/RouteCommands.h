// Handlers of the route module's commands "route" and "testStartPL", and the routing command
// service. The "route" handler, the global that says which routing command runs and the
// registry through which a start record reaches the handler are declared with the route
// model, which uses them too (RouteObj/RoutingCommandAccess.h); the handler forwards to the
// service installed here.
#pragma once

#include <windows.h>

#include "RouteObj/RoutingCommandAccess.h"

#include <memory>

class KYRVariant;

// Installs the routing command as the route model's service (RoutingCommandService), or with
// false takes it away when it is the one installed. The module does it at load and unload.
void InstallRoutingCommand(bool install);

// A new command of its own, wrapped; and an existing one, which stays the caller's.
std::unique_ptr<RoutingCommandAccess> NewPipingCommandAccess();
std::unique_ptr<RoutingCommandAccess> PipingCommandAccessOf(kyrCmdPiping& command);

// "testStartPL": starts a route through the pipeline commander with fixed values (mode 3).
// True when the commander was made.
bool TestStartPipeline();
void TestStartPipelineCommand(KYRVariant* pArg);
