// RouteProbe's fittings at a point: placing, cuts and fixes, clearing (RouteProbePlace.cpp).
#pragma once

// Registers RP_Pipeline, RP_Place, RP_Trim, RP_FixJoint and RP_ClearPoint.
void RegisterRouteProbePlace();
