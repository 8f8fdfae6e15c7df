// The route entity (one stored 3D pipeline route) and the pipeline commander (the route
// module's programmatic face): their classes and the factories registered with the host.
#pragma once

#include <windows.h>

#include <unknwn.h>

// {00000001-0015-AAAA-AAAA-050B00000000}
inline constexpr CLSID CLSID_KyRouteEntity = {0x00000001, 0x0015, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};
// {00000002-0015-AAAA-AAAA-050B00000000}
inline constexpr CLSID CLSID_KyPipelineCommander = {0x00000002, 0x0015, 0xAAAA, {0xAA, 0xAA, 0x05, 0x0B, 0, 0, 0, 0}};

// Factories of the two classes: a new object's interface through ppObject. Not built yet:
// ppObject gets null and the answer is E_NOTIMPL.
HRESULT CreateRouteEntity(IUnknown** ppObject);
HRESULT CreatePipelineCommander(IUnknown** ppObject);
