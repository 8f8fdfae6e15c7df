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

struct RouteNotification {
  DECLARE_KYRMEM_OPERATORS()

  RouteNotification() = default;
  RouteNotification(const RouteNotification& src) : RouteNotification() { *this = src; }
  RouteNotification& operator=(const RouteNotification& src);

  // The item's message handle is the given one.
  static bool HasHandle(const RouteNotification* item, const RouteNotification* probe);
  bool operator==(const RouteNotification& probe) const { return HasHandle(this, &probe); }

  LONGLONG m_llHandle = 0;
  int m_nWarning = 0; // 0x80000000, 0x10000000 or 0x4000000
  int m_nKind = 0;    // element kind of the part
  kyrWorkID m_idPart;
  KyrIntArray m_segments;
};

// Deletes an item allocated on its own.
void FreeRouteNotification(RouteNotification* item);
