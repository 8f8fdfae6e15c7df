// PendingPipeChange: a change of a built pipe part (new sizes, moved ends) that the user made
// with the host's own tools while no routing command ran. "URP_ChangeParametersEx" appends one
// to the module's list; the route events sink applies the list to the stored routes on the
// host's "edit" and "matchProperties" and empties it.
#pragma once

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <kyrWorkID.h>
#include <kyrtempl.h>

#include <cstddef>

// The change flags.
enum PendingPipeChangeFlag : int {
  KYRPIPE_CHANGED_SIZE = 1, // the diameter or the wall
  KYRPIPE_MOVED_FIRST = 2,  // the first work point
  KYRPIPE_MOVED_SECOND = 4, // the second work point
};

struct PendingPipeChange {
  kyrWorkID m_idRoute; // the route entity, from the part's "widRoute"
  kyrWorkID m_idPart;  // the pipe part that changed
  int m_nFlags = 0;
  double m_dDiameter = 0.0; // the new nominal outer diameter
  double m_dWall = 0.0;
  double m_dPassage = 0.0;
  KyGePoint3d m_firstPoint; // the new start of the pipe path and its direction
  KyGeVector3d m_firstDirection;
  KyGePoint3d m_secondPoint; // the new end of the pipe path and its direction
  KyGeVector3d m_secondDirection;
};
static_assert(sizeof(PendingPipeChange) == 168, "two ids, the flags, three sizes, two ends");
static_assert(offsetof(PendingPipeChange, m_dDiameter) == 48 && offsetof(PendingPipeChange, m_firstPoint) == 72,
              "the record's layout");

typedef KyrArray<PendingPipeChange, const PendingPipeChange&> PendingPipeChangeArray;

// The module's list of pending changes, in the order they were made.
PendingPipeChangeArray& PendingPipeChanges();
