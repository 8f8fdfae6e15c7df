#include "RouteObj/RoutingCommandAccess.h"

#include <map>

kyrCmdPiping* gpActiveRoutingCommand = nullptr;

namespace {

std::map<LONGLONG, RouteStartRecord*>& StartRecords() {
  static std::map<LONGLONG, RouteStartRecord*> records;
  return records;
}

LONGLONG gLastStartHandle = 0;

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

void UnregisterRouteStartRecord(LONGLONG handle) { StartRecords().erase(handle); }
