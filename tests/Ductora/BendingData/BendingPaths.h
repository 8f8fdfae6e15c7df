// A path vertex written as a point and its bend radius; the debug monitor the cases keep running.
#pragma once

#include "PipeTools/BendingData.h"

#include "MonitorWindow.h"

// A trace entry point looks for the debug monitor at its first trace, and again only when the
// window it found is gone; finding none then silences it for the process. So every case of the
// program starts the monitor before it traces, and again after kywin::ResetAll takes it away:
// the cases pass in one process, in any order.
inline void StartMonitor() {
  if (!monitor::Running())
    monitor::Start();
}

inline PathVertex V(double x, double y, double z, double r = 0.0) {
  PathVertex v;
  v.x = x, v.y = y, v.z = z, v.radius = r;
  return v;
}
