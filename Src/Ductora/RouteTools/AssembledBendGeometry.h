// Where the parts of an assembled welded bend go: the section frames one after the other
// around the bend, moved as a whole so that its ends lie on the two route segments, the two
// cut planes of the adjacent tubes and the bend's two port points. Pure geometry of the route
// point, its two directions and the record's sizes and angles.
#pragma once

#include "RouteTypes/RouteTypes.h"

#include <vector>

struct BendSectionFrame {
  KyGePoint3d origin;
  KyGeVector3d xAxis;
  KyGeVector3d yAxis;
};

struct BendPlacement {
  std::vector<BendSectionFrame> sections;
  KyGePlane startCut;
  KyGePlane endCut;
  KyGePoint3d ports[2];
  DWORD pointFlag = 0; // 0x200 with sections, 0x100 without
};

// The placement at route point p, with u0 and u1 the unit directions from p towards the far
// ends of the first and second segment, for a bend of outer diameter d with the tube cut
// angles a1, a2 (radians) and the record's sections (each its length H and cut angles). False
// when the directions are parallel or two lines that must meet do not.
bool ComputeBendPlacement(const KyGePoint3d& p, const KyGeVector3d& u0, const KyGeVector3d& u1, double d, double a1,
                          double a2, const KyrArray<BendSection, const BendSection&>& sections,
                          BendPlacement& placement);
