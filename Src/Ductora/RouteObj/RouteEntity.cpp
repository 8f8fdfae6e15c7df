#include "RouteObj/RouteEntity.h"

#include "DuctoraModule.h"

HRESULT CreateRouteEntity(IUnknown** ppObject) {
  if (ppObject)
    *ppObject = nullptr;
  return DuctoraNotImplemented("the route entity");
}

HRESULT CreatePipelineCommander(IUnknown** ppObject) {
  if (ppObject)
    *ppObject = nullptr;
  return DuctoraNotImplemented("the pipeline commander");
}
