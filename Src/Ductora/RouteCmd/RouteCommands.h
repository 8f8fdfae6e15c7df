// Handlers of the route module's commands "route" and "testStartPL". The "route" handler,
// the global that says which routing command runs and the registry through which a start
// record reaches the handler are declared with the route model, which uses them too
// (RouteObj/RoutingCommandAccess.h).
#pragma once

#include <windows.h>

#include "RouteObj/RoutingCommandAccess.h"

class KYRVariant;

// "testStartPL": starts a route through the pipeline commander with fixed values (mode 3).
// True when the commander was made.
bool TestStartPipeline();
void TestStartPipelineCommand(KYRVariant* pArg);
