// The route interface shared by the pipe plug-in and its callers: the records the host's
// 3D assembly exchanges (KyRouteAssembly.h), the start parameters of a routing run and the
// pipeline commander through which other modules start routes and change stored ones.
#pragma once

#include <KYRTypes.h>
#include <KyGePoint3d.h>
#include <KyGeVector3d.h>
#include <KyRouteAssembly.h>
#include <KyrWorkId.h>
#include <KyrStream.h>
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

// {00000002-0015-AAAA-AAAA-050B00000000}: the pipeline commander's class, and its interface.
inline constexpr CLSID CLSID_KyPipelineCommander = {0x00000002, 0x0015, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
inline constexpr IID IID_IKyPipelineCommander = CLSID_KyPipelineCommander;

// The pipeline commander: made by class id through the host's object manager. Route ids name
// route entities of the active document. Every operation answers a 32-bit result.
class IKyPipelineCommander : public virtual IKyObject {
public:
  // Starts a route from a tube (mode 2) with a copy of the pipeline settings stream; S_FALSE
  // when a routing command runs already (nothing started), else the run's failure or 0.
  virtual HRESULT startRouteFromPipe(const RouteStartParameters& params, const kyrWorkID& tube,
                                     IKyrStream* settings) = 0;
  // Starts a route at the given place (mode 3); answers as startRouteFromPipe.
  virtual HRESULT startRoute(const RouteStartParameters& params) = 0;
  virtual HRESULT setConnection(const kyrWorkID& route, int kind, const kyrWorkID& object, const kyrWorkID& second,
                                int pointId, int segmentId, const kyrWorkID& third, IKyrStream* data) = 0;
  virtual HRESULT removeConnection(const kyrWorkID& route, int pointId) = 0;
  virtual HRESULT setCuttingIn(const kyrWorkID& route, int pointId, const kyrWorkID& object, int value,
                               const kyrWorkID& second, const kyrWorkID& third, IKyrStream* data) = 0;
  virtual HRESULT removeCuttingIn(const kyrWorkID& route, int pointId) = 0;
  virtual HRESULT getRouteInfo(const kyrWorkID& route, RouteStartParameters& out) = 0;
  virtual HRESULT updateRoute(const kyrWorkID& route, const RouteStartParameters& params) = 0;
};
