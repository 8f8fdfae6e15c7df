#include "RouteCmd/RouteCommands.h"

#include "DuctoraModule.h"
#include "RouteTypes/RouteTypes.h"

#include <KYRVariant.h>

#include <map>
#include <string>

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

void RunRouteCommand(KYRVariant* pArg) {
  if (gpActiveRoutingCommand)
    return;
  RouteStartRecord start;
  bool given = false;
  if (pArg && pArg->GetType() == KYRVT_INT64) {
    if (const RouteStartRecord* record = FindRouteStartRecord(pArg->GetInt64())) {
      start = *record;
      given = true;
    }
  }
  std::string what = "the command \"route\" (";
  if (given) {
    const KYRVariant entity(start.m_idEntity);
    const KyrStringW id = entity.ToString();
    what += "start record of mode " + std::to_string(start.m_nMode) + " for ";
    for (const WCHAR* p = id; *p; ++p)
      what += static_cast<char>(*p);
  } else {
    what += "no start record";
  }
  what += ")";
  DuctoraNotImplemented(what.c_str());
}

void TestStartPipeline(KYRVariant*) { DuctoraNotImplemented("the command \"testStartPL\""); }
