// The interactive placing of a position leader: the user picks the origin point on a drawing
// object (highlighted while the cursor is over it), then the balloon point while the leader
// follows the cursor. In selection mode a leader under the cursor may be picked instead. The
// "Position" command runs it and opens the specification editor on the new leader.
#pragma once

#include "KYRSpcLeader/KYRSpcLeader.h"

#include <KYRTypes.h>
#include <KyManagers.h>
#include <KyrPtr.h>
#include <kyrWorkID.h>

class CSpcLeaderMaker : public IUniEntMonitorSink {
public:
  // A null id places a new leader; otherwise the leader of that id is placed again.
  explicit CSpcLeaderMaker(const kyrWorkID& leaderId);
  ~CSpcLeaderMaker();
  CSpcLeaderMaker(const CSpcLeaderMaker&) = delete;
  CSpcLeaderMaker& operator=(const CSpcLeaderMaker&) = delete;

  // Mode 0 places the leader; any other mode also lets the user pick an existing leader of the
  // same 3D kind. True when a leader was placed or picked (GetPickedId names it). A cancel
  // erases a leader made by the run; a leader placed again stays as it was.
  bool Run(int mode);
  const kyrWorkID& GetPickedId() const { return m_idResult; }

  void OnMonitorInput(PickResult* pick, BYTE* draw) override;

private:
  void HoldLeader(IKySpcLeader* leader);
  void Unhighlight();
  // Erases the maker's leader from the drawing and lets go of it and of the input.
  void DropLeader();
  void Finish();

  MObjPtr<IEntityMonitor> m_input;
  kyrWorkID m_idLeader;
  MObjPtr<IKySpcLeader> m_leader;
  kyrWorkID m_idCandidate;
  kyrWorkID m_idResult;
  int m_nMode = 0;
  int m_bFirstPick = 1;
  bool m_bCreated = false; // the leader was made by this run
};

// The handler of "Position": places a new leader and opens the specification editor on it.
void PositionCommand(KYRVariant* argument);
