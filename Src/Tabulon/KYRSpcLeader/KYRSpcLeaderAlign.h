// Lining up the balloons of position leaders ("PosAlign"): in a column or a row from a picked
// point, evenly along a line, or along the edges of a rectangle. Only balloon points move. The box
// sink shows the line or rectangle being dragged; the drawing-table export uses it for its box.
#pragma once

#include "KYRSpcLeader/KYRSpcLeader.h"

#include <KYRTypes.h>
#include <KyManagers.h>
#include <KyrPtr.h>

#include <vector>

class KyrBoxSink : public IUniEntMonitorSink {
public:
  KyrBoxSink() = default;
  ~KyrBoxSink();
  KyrBoxSink(const KyrBoxSink&) = delete;
  KyrBoxSink& operator=(const KyrBoxSink&) = delete;

  // A new host input with this sink registered (empty without one); a preview over the active
  // document's view when there is one. Starts inactive, drawing a rectangle.
  void StartMonitor(MObjPtr<IEntityMonitor>& input);
  void OnMonitorInput(PickResult* pick, BYTE* draw) override;

  BYTE m_bActive = 0; // the preview follows the cursor
  KyGePoint3d m_first;
  KyGePoint3d m_second;
  MObjPtr<IKyPreview> m_preview;
  int m_bRectangle = 1; // 0: an axis-parallel line from the first corner
};

// The leaders being arranged, in their order.
using PosAlignList = std::vector<IKySpcLeader*>;

// What to add to an arrangement point to get the leader's balloon point, so that the balloon's
// far side rather than its attachment sits on the row.
KyGeVector3d PosAlignOffset(const KyGePoint3d& target, IKySpcLeader* leader, bool vertical);
// From index first on, each leader's balloon goes to the point, which then moves on by the
// leader's height (down) or width (right) and the gap.
void ArrangeLeaders(const PosAlignList& list, size_t first, KyGePoint3d point, double gap, bool vertical);
// Swaps balloons of leaders whose lines cross until none do (at most one pass per leader); true
// when any were swapped.
bool UntangleLeaders(PosAlignList& list, double gap);

// The handler of "PosAlign".
void PosAlignCommand(KYRVariant* argument);
