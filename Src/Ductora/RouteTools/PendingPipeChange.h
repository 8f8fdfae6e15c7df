// PendingPipeChange: a change of a built pipe part (new sizes, moved ends) that the user made
// with the host's own tools while no routing command ran. "URP_ChangeParametersEx" queues one
// in the module's list; the route events sink applies the list to the stored routes on the
// host's "edit" and "matchProperties" and empties it.
#pragma once

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

#include "RouteTypes/RouteChangeRecord.h"

#include <cstddef>

// The change flags.
enum PendingPipeChangeFlag : int {
  KYRPIPE_CHANGED_SIZE = 1, // the diameter or the wall
  KYRPIPE_MOVED_FIRST = 2,  // the first work point
  KYRPIPE_MOVED_SECOND = 4, // the second work point
};

// The pending record is the route's change record; the list keeps one per route (a later
// change of a route is taken into its pending record: QueueRouteChange).
using PendingPipeChange = RouteChangeRecord;
static_assert(KYRPIPE_CHANGED_SIZE == kRouteChangeSize && KYRPIPE_MOVED_FIRST == kRouteChangeFirstEnd &&
                  KYRPIPE_MOVED_SECOND == kRouteChangeSecondEnd,
              "one set of change flags");
static_assert(sizeof(PendingPipeChange) == 168, "two ids, the flags, three sizes, two ends");
static_assert(offsetof(PendingPipeChange, m_dDiameter) == 48 && offsetof(PendingPipeChange, m_firstPoint) == 72,
              "the record's layout");

typedef PendingRouteChanges PendingPipeChangeArray;

// The module's list of pending changes, one per route, in the order the routes first changed.
PendingPipeChangeArray& PendingPipeChanges();
