// RouteChangeRecord: a pending change of one pipe part of a route (its new sizes, its moved
// ends), as the route script function queues it and the route events apply it. A value that
// stays valid when an array moves its bytes.
#pragma once

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyrArray.h>
#include <kyrWorkID.h>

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
// the first change's). Answers whether a record was appended.
bool QueueRouteChange(PendingRouteChanges& pending, const RouteChangeRecord& change);
