// Placeholders of the settings pages' steps until their own file lands: each answers as a
// page with nothing to apply.
#include "RouteCmd/kyrCmdPiping.h"

bool kyrCmdPiping::LoadSettingsPage() { return true; }
bool kyrCmdPiping::RefreshPartCatalogue() { return true; }
bool kyrCmdPiping::ApplyPipelineType(bool) { return true; }
bool kyrCmdPiping::ApplyPipelineSizes(bool) { return true; }
bool kyrCmdPiping::ApplyRouteHeader(bool) { return true; }
bool kyrCmdPiping::ApplyPointFlags() { return true; }
int kyrCmdPiping::EditRouteSettings() { return 2; }
