// The route interface shared by the pipe plug-in and its callers: the records the host's
// 3D assembly exchanges (KyRouteAssembly.h) and the start parameters of a routing run.
#pragma once

#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyRouteAssembly.h>
#include <KyrWorkId.h>
#include <kyrWorkID.h>

// Where and how a routing run of mode 3 starts: the pipeline type and sizes, the tube
// key, the start point and the two directions, and the object whose touch test may
// pick the starting tube.
struct RouteStartParameters {
  int m_nPipelineType = 0;
  double m_dDiameter = 0.0; // the passage for pipeline type 9
  double m_dWall = 0.0;
  double m_dFirstLength = 0.0; // of the first straight segment
  DbId m_tubeKey;
  KyGePoint3d m_start;
  KyGeVector3d m_firstDirection{1.0, 0.0, 0.0};
  KyGeVector3d m_secondDirection{0.0, 1.0, 0.0};
  kyrWorkID m_idReference;
};
