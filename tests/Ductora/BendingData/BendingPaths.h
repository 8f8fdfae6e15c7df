// A path vertex written as a point and its bend radius.
#pragma once

#include "PipeTools/BendingData.h"

inline PathVertex V(double x, double y, double z, double r = 0.0) {
  PathVertex v;
  v.x = x, v.y = y, v.z = z, v.radius = r;
  return v;
}
