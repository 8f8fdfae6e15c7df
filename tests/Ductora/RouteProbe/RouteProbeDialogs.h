// RouteProbe's part dialogs of the route builder on their records (RouteProbeDialogs.cpp).
#pragma once

// Registers RP_BendDialog and RP_JointDialog.
void RegisterRouteProbeDialogs();
