// Lining up the balloons of position leaders ("PosAlign"): in a column or a row from a picked
// point, evenly along a line, or along the edges of a rectangle. Only balloon points move. The box
// sink (KyrBoxSink.h) shows the line or rectangle being dragged.
#pragma once

#include "KYRSpcLeader/KYRSpcLeader.h"
#include "Export/KyrBoxSink.h"

#include <KYRTypes.h>
#include <KyManagers.h>
#include <KyrPtr.h>

#include <vector>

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
