// Handlers of the route module's commands "route" and "testStartPL", the one global that
// says which routing command runs, and the registry through which a start record reaches
// the "route" handler.
#pragma once

#include <windows.h>

class KYRVariant;
struct RouteStartRecord;

class kyrCmdPiping;

// The routing command that is running, or null. At most one runs at a time: the route
// entity's edit request, the commander, the script functions and the events sink start
// nothing and leave stored routes alone while it is set.
extern kyrCmdPiping* gpActiveRoutingCommand;

// "route": runs the routing command, then each follow-up route it names, one command object
// per run. Without an argument, or with an empty one, the run starts from a default record
// (mode 1, no entity); otherwise the argument must be a 64-bit integer that is the handle of
// a registered start record (RegisterRouteStartRecord). Anything else is refused with a debug
// line and nothing runs.
void RunRouteCommand(KYRVariant* pArg);
// The same, answering: S_FALSE when a routing command is active already (nothing runs),
// E_INVALIDARG for a refused argument, else the first run's failure code, or S_OK for a run
// that succeeded (0 or 1).
HRESULT RunRouteCommandWithResult(KYRVariant* pArg);
// "testStartPL": starts a route through the pipeline commander with fixed values (mode 3).
// True when the commander was made.
bool TestStartPipeline();
void TestStartPipelineCommand(KYRVariant* pArg);

// Start records are handed to the "route" handler by handle, never by address: a number
// that arrives in a command argument (from a script, say) then finds a live record or
// nothing. A handle is never given out twice; 0 is no handle.
LONGLONG RegisterRouteStartRecord(RouteStartRecord* record);
// The record of the handle while it is registered; null otherwise.
RouteStartRecord* FindRouteStartRecord(LONGLONG handle);
void UnregisterRouteStartRecord(LONGLONG handle);
