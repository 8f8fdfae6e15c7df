// The small value records that neighbours of the route builder keep in arrays: the queued
// notifications of the route command and the pending changes of a route's pipe parts (the
// PDMS import keeps its own records, RouteDlg/PdmsImport.h). Every record is a value
// that stays valid when an array moves its bytes: the copy constructor is the default
// construction followed by the assignment, and lists are copied deep.
#pragma once

#include <windows.h>

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyrAlloc.h>
#include <KyrArray.h>
#include <KyrString.h>
#include <kyrWorkID.h>

#include "RouteTypes/RouteChangeRecord.h"

// ---------------------------------------------------------------------------------
// Route command notifications

// One queued message of the route command: what the route notification reactor shows when the
// user selects the message (RouteObj/RouteNotificationReactor.h). The one definition of the
// record for the whole plug-in.
struct RouteNotification {
  DECLARE_KYRMEM_OPERATORS()

  RouteNotification() = default;
  RouteNotification(const RouteNotification& src) : RouteNotification() { *this = src; }
  RouteNotification& operator=(const RouteNotification& src);

  // The item's message handle is the given one.
  static bool HasHandle(const RouteNotification* item, const RouteNotification* probe);
  bool operator==(const RouteNotification& probe) const { return HasHandle(this, &probe); }

  LONGLONG m_llHandle = 0; // the message's handle (IKyNotificator::addMessage), the lookup key
  // The route warning bit: 0x80000000, 0x10000000 or 0x4000000. Unsigned, so the top bit
  // compares as the bit it is.
  DWORD m_dwKind = 0;
  int m_nElementKind = 0; // the fitting's element kind (the first two kinds)
  kyrWorkID m_idObject;   // the host object concerned
  KyrIntArray m_segments; // the route segments concerned (kind 0x4000000)
};

// Deletes an item allocated on its own.
void FreeRouteNotification(RouteNotification* item);
