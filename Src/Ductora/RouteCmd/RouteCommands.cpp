#include "RouteCmd/RouteCommands.h"

#include "DuctoraModule.h"

void RunRouteCommand(KYRVariant*) { DuctoraNotImplemented("the command \"route\""); }

void TestStartPipeline(KYRVariant*) { DuctoraNotImplemented("the command \"testStartPL\""); }
