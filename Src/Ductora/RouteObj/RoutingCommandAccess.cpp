/*
 * Hands out numeric handles for route start records and forwards command creation, access and runs
 * to one replaceable service, without which creation and access yield null and a run fails.
 */
#include "RouteObj/RoutingCommandAccess.h"

#include <map>
#include <memory>

kyrCmdPiping* gpActiveRoutingCommand = nullptr;

namespace {

// Built on the first call, so it is usable even from another file's static initialisation.
std::map<LONGLONG, RouteStartRecord*>& StartRecords() {
  static std::map<LONGLONG, RouteStartRecord*> records;
  return records;
}

// Incremented before use: the first handle is 1, 0 stays the failure value, and erased handles are
// not reissued.
LONGLONG gLastStartHandle = 0;

RoutingCommandService* gService = nullptr;

} // namespace

LONGLONG RegisterRouteStartRecord(RouteStartRecord* record) {
  if (!record)
    return 0;
  const LONGLONG handle = ++gLastStartHandle;
  StartRecords()[handle] = record;
  return handle;
}

RouteStartRecord* FindRouteStartRecord(LONGLONG handle) {
  const auto it = StartRecords().find(handle);
  return it == StartRecords().end() ? nullptr : it->second;
}

// Drops only the map entry; the record itself is not deleted here.
void UnregisterRouteStartRecord(LONGLONG handle) { StartRecords().erase(handle); }

// Returns the previous service so that a caller can restore it.
RoutingCommandService* SetRoutingCommandService(RoutingCommandService* service) {
  RoutingCommandService* const old = gService;
  gService = service;
  return old;
}

RoutingCommandService* GetRoutingCommandService() { return gService; }

std::unique_ptr<RoutingCommandAccess> NewRoutingCommand() { return gService ? gService->NewCommand() : nullptr; }

std::unique_ptr<RoutingCommandAccess> AccessRoutingCommand(kyrCmdPiping& command) {
  return gService ? gService->Access(command) : nullptr;
}

HRESULT RunRouteCommandWithResult(KYRVariant* pArg) {
  if (!gService) {
    // Before start-up or after unload: there is no command to run.
    OutputDebugStringA("Ductora: the command \"route\" runs only while the module is loaded\n");
    return E_UNEXPECTED;
  }
  return gService->Run(pArg);
}

void RunRouteCommand(KYRVariant* pArg) { RunRouteCommandWithResult(pArg); }
