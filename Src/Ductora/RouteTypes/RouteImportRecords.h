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

// ---------------------------------------------------------------------------------
// Pending changes of pipe parts

// Change flags of a pending record.
inline constexpr int kRouteChangeSize = 0x1;
inline constexpr int kRouteChangeFirstEnd = 0x2;
inline constexpr int kRouteChangeSecondEnd = 0x4;

struct RouteChangeRecord {
  RouteChangeRecord() = default;
  RouteChangeRecord(const RouteChangeRecord& src) : RouteChangeRecord() { *this = src; }
  RouteChangeRecord& operator=(const RouteChangeRecord& src);

  // The two route ids are equal (the trailing int aside).
  static bool IsSameRoute(const RouteChangeRecord* record, const RouteChangeRecord* other);
  bool operator==(const RouteChangeRecord& other) const { return IsSameRoute(this, &other); }

  kyrWorkID m_idRoute;
  kyrWorkID m_idPart;
  int m_nFlags = 0;
  double m_dDiameter = 0.0;
  double m_dWall = 0.0;
  double m_dPassage = 0.0;
  KyGePoint3d m_firstPoint;
  KyGeVector3d m_firstDirection;
  KyGePoint3d m_secondPoint;
  KyGeVector3d m_secondDirection;
};

typedef KyrArray<RouteChangeRecord, const RouteChangeRecord&> PendingRouteChanges;

// Queues a change: appended when its route has no pending record; otherwise the pending
// record takes it in, so the latest values win: flags ORed, sizes from a change with bit
// 1, the first end from one with bit 2, the second from one with bit 4 (the part id stays
// the first change's). Answers
// whether a record was appended.
bool QueueRouteChange(PendingRouteChanges& pending, const RouteChangeRecord& change);
