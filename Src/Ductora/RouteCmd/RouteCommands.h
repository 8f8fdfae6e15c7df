// Handlers of the route module's commands "route" and "testStartPL", the one global that
// says which routing command runs, and the registry through which a start record reaches
// the "route" handler.
#pragma once

#include <windows.h>

class KYRVariant;
struct RouteStartRecord;

// The interactive routing command. Declared here for the global below; its run is built
// with the routing command itself.
class kyrCmdPiping;

// The routing command that is running, or null. At most one runs at a time: the route
// entity's edit request, the commander, the script functions and the events sink start
// nothing and leave stored routes alone while it is set.
extern kyrCmdPiping* gpActiveRoutingCommand;

// "route": the argument, when given, holds a start record's handle as a 64-bit integer
// (RegisterRouteStartRecord); an unknown handle counts as no record. The run itself is not
// built yet: the handler names the start record in a debug line and does nothing else.
void RunRouteCommand(KYRVariant* pArg);
// "testStartPL": not built yet; writes a debug line saying so.
void TestStartPipeline(KYRVariant* pArg);

// Start records are handed to the "route" handler by handle, never by address: a number
// that arrives in a command argument (from a script, say) then finds a live record or
// nothing. A handle is never given out twice; 0 is no handle.
LONGLONG RegisterRouteStartRecord(RouteStartRecord* record);
// The record of the handle while it is registered; null otherwise.
RouteStartRecord* FindRouteStartRecord(LONGLONG handle);
void UnregisterRouteStartRecord(LONGLONG handle);
