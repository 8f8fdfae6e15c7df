// CKyPipelineCommander: the route module's programmatic face. Other modules make it by class
// id to start a route at a given place or from a tube, to attach route ends to equipment, to
// mark cutting-ins, to read a stored route's sizes and placement and to change them. It holds
// no route: each operation on a stored route loads the entity's streams into a temporary
// routing command and writes what it changed back; a stream that does not read ends the
// operation before anything is written.
#pragma once

#include <windows.h>

#include "RouteTypes/RouteTypes.h"

#include <3dRoute.h>
#include <KyrAlloc.h>

class RoutingCommandAccess;

class CKyPipelineCommander final : public IKyPipelineCommander {
public:
  DECLARE_KYRMEM_OPERATORS()

  CKyPipelineCommander();
  ~CKyPipelineCommander() override = default;
  CKyPipelineCommander(const CKyPipelineCommander&) = delete;
  CKyPipelineCommander& operator=(const CKyPipelineCommander&) = delete;

  // IKyObject
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  const CLSID& getClassId() override { return CLSID_KyPipelineCommander; }

  // IKyPipelineCommander
  HRESULT startRouteFromPipe(const RouteStartParameters& params, const kyrWorkID& tube, IKyrStream* settings) override;
  HRESULT startRoute(const RouteStartParameters& params) override;
  HRESULT setConnection(const kyrWorkID& route, int kind, const kyrWorkID& object, const kyrWorkID& second, int pointId,
                        int segmentId, const kyrWorkID& third, IKyrStream* data) override;
  HRESULT removeConnection(const kyrWorkID& route, int pointId) override;
  HRESULT setCuttingIn(const kyrWorkID& route, int pointId, const kyrWorkID& object, int value, const kyrWorkID& second,
                       const kyrWorkID& third, IKyrStream* data) override;
  HRESULT removeCuttingIn(const kyrWorkID& route, int pointId) override;
  HRESULT getRouteInfo(const kyrWorkID& route, RouteStartParameters& out) override;
  HRESULT updateRoute(const kyrWorkID& route, const RouteStartParameters& params) override;

private:
  // Hands the start record to the "route" handler by handle and maps its answer.
  HRESULT RunStartRecord();
  // The new length of the first straight segment (segment 2) applied as a dimension value
  // inside an undo step; false when it could not be applied.
  bool ApplyRouteLengthChange(RoutingCommandAccess& command, double length);

  RouteStartRecord m_startRecord;
};

// The class factory registered with the host: a new commander through ppObject; 0.
HRESULT CreatePipelineCommander(IUnknown** ppObject);
