// Handlers of the route module's commands "route" and "testStartPL". Not built yet:
// each writes a debug line saying so and does nothing else.
#pragma once

class KYRVariant;

void RunRouteCommand(KYRVariant* pArg);
void TestStartPipeline(KYRVariant* pArg);
