// RouteProbe's part descriptions, tube types and the touch test (RouteProbeParts.cpp).
#pragma once

// Registers RP_PartInfo, RP_TubeType, RP_TubeWalls and RP_Touch, and makes the module's
// process-wide description caches when the probe's start-up has none.
void RegisterRouteProbeParts();
// Drops the probe's command and the caches (the probe's end).
void DropRouteProbeParts();
